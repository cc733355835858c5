// Fuzzes the palette.dat reader and the brightness table lookup: the input
// after its first byte becomes palette.dat; the first byte picks the level.
#include <cstdint>

#include "fuzz_game_folder.h"
#include "tables.h"

uint32_t palette_fuzz_sink;   // keeps the table reads

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz_put_file("palette.dat", data + 1, size - 1);
    if (read_palette_file() == 0) {
        uint32_t sum = blendtable[65535];
        for (int32_t i = 0; i < 256 * shadecount; i++) sum += shadetables[0][i];
        palette_fuzz_sink = sum;
        apply_brightness((int8_t)data[0], basepalette);
    }
    return 0;
}
