// Fuzzes the art loader and the tile reader: the input becomes tiles000.art
// (and, when its first byte is odd, tiles001.art from a split point), loaded
// from a game folder of its own, then every tile is read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "cache1d.h"
#include "engine_hooks.h"
#include "tiles.h"

namespace {
std::string folder() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/vask_art_fuzz_XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    return dir;
}
void quiet(const char*) {}
void put(const std::string& path, const uint8_t* data, size_t size) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    fwrite(data, 1, size, f);
    fclose(f);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    engine_hooks h{};
    h.log = quiet;
    engine_set_hooks(h);
    const std::string dir = folder();
    snprintf(gamedir, sizeof gamedir, "%s", dir.c_str());
    const uint8_t* body = data + 3;
    size_t len = size - 3;
    size_t split = len;
    if (data[0] & 1) split = ((size_t)data[1] | (size_t)data[2] << 8) % (len + 1);
    put(dir + "/tiles000.art", body, split);
    if (split < len) put(dir + "/tiles001.art", body + split, len - split);
    else unlink((dir + "/tiles001.art").c_str());

    if (load_art_files() == 0) {
        for (int32_t t = 0; t < MAXTILES; t++) {
            if (tilewidth[t] <= 0 || tileheight[t] <= 0) continue;
            if (!tilepixels[t]) cache_tile(t);
            (void)tile_anim_offset(t);
        }
    }
    close_art_file();
    cache_free();
    return 0;
}
