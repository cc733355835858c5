// Fuzzes the art loader and the tile reader: the input becomes tiles000.art
// (and, when its first byte is odd, tiles001.art from the split point in bytes
// 1-2), then every tile is read.
#include <cstdint>

#include "fuzz_game_folder.h"
#include "tiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    const uint8_t* body = data + 3;
    size_t len = size - 3;
    size_t split = len;
    if (data[0] & 1) split = ((size_t)data[1] | (size_t)data[2] << 8) % (len + 1);
    fuzz_put_file("tiles000.art", body, split);
    fuzz_put_file("tiles001.art", body + split, len - split);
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
