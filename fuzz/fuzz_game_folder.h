// Fuzz helper: a game folder of the process's own (gamedir points at it), a
// writer for the data files a reader will find there, and a silent log.
#pragma once
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "cache1d.h"
#include "engine_hooks.h"

inline std::string fuzz_game_folder() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/vask_fuzz_XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    snprintf(gamedir, sizeof gamedir, "%s", dir.c_str());
    engine_hooks h{};
    h.log = [](const char*) {};
    engine_set_hooks(h);
    return dir;
}

// Writes the bytes as the named file of the game folder; an empty range removes it.
inline void fuzz_put_file(const char* name, const uint8_t* data, size_t size) {
    std::string path = fuzz_game_folder() + "/" + name;
    if (size == 0) {
        unlink(path.c_str());
        return;
    }
    if (FILE* f = fopen(path.c_str(), "wb")) {
        fwrite(data, 1, size, f);
        fclose(f);
    }
}
