// The checksum files of the frame lock tests (render_demo_frames_test,
// render_bench_frames_test): lines of a three-word key and the hexadecimal
// checksums of its frames in order; a "data X" line holds the checksum of the
// data the frames were drawn from.
#pragma once
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct frame_checksum_file {
    std::map<std::string, std::vector<uint32_t>> frames;   // "A B C" -> checksums
    uint32_t data = 0;
};

inline frame_checksum_file read_frame_checksums(const std::string& path) {
    frame_checksum_file f;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream l(line);
        std::string a, b, c;
        if (!(l >> a)) continue;
        if (a == "data") {
            l >> std::hex >> f.data;
            continue;
        }
        if (!(l >> b >> c)) continue;
        std::vector<uint32_t>& v = f.frames[a + " " + b + " " + c];
        uint32_t x;
        while (l >> std::hex >> x) v.push_back(x);
    }
    return f;
}

// Replaces the file with `text`; false when it cannot be written whole.
inline bool write_frame_checksums(const std::string& path, const std::string& text) {
    std::ofstream f(path);
    f << text;
    if (!f.good()) return false;
    printf("rewrote %s\n", path.c_str());
    return true;
}
