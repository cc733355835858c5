// Fuzz helper: a game folder of the process's own (gamedir points at it), a
// writer for the data files a reader will find there, and a silent log.
#pragma once
#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "cache1d.h"
#include "engine_hooks.h"

// Removes a folder of plain files (the fuzz targets make no sub-folders).
inline void fuzz_remove_folder(const char* dir) {
    if (DIR* d = opendir(dir)) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") unlink((std::string(dir) + "/" + n).c_str());
        }
        closedir(d);
    }
    rmdir(dir);
}

inline std::string fuzz_game_folder() {
    // the name outlives every static object, so the exit handler may use it
    static char made[32];
    static std::string dir = [] {
        snprintf(made, sizeof made, "%s", "/tmp/vask_fuzz_XXXXXX");
        if (!mkdtemp(made)) abort();   // never write into /tmp itself
        atexit([] { fuzz_remove_folder(made); });
        return std::string(made);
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
