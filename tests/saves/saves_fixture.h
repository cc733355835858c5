// Shared by the saved-game and demo tests: a game folder of the test's own
// (removed after it), file reads and writes, and this program's own path for
// the tests that run a child process.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "cache1d.h"
#include "shell/gameoptions.h"

struct gamefolder {
    std::string path;
    gamefolder() {
        char t[] = "/tmp/vask_saves_XXXXXX";
        path = mkdtemp(t);
        if (cacnum == 0 && cache_start_sized(8 << 20) != 0) abort();   // the stream coder's buffers
        snprintf(gamedir, sizeof gamedir, "%s", path.c_str());
    }
    ~gamefolder() {
        gamedir[0] = 0;
        demofilename[0] = 0;
        std::string cmd = "rm -rf '" + path + "'";
        if (system(cmd.c_str()) != 0) {}
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
};

// This test program's own path (the shell that runs the child is not it).
inline std::string self_path() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, (size_t)n) : std::string();
}

inline std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
inline void write_bytes(const std::string& path, const std::vector<uint8_t>& b) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
}
// The child's log, for a failure message.
inline std::string read_text(const std::string& path) {
    std::vector<uint8_t> b = read_bytes(path);
    return std::string(b.begin(), b.end());
}
