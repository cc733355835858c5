// Fuzzes the tables.dat reader and the table lookups that use its contents.
#include <cstdint>

#include "fuzz_game_folder.h"
#include "tables.h"

uint32_t tables_fuzz_sink;   // keeps the table reads

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz_put_file("tables.dat", data, size);
    init_math_tables();
    if (read_tables_file() == 0) {
        uint8_t pal[768];
        for (int i = 0; i < 768; i++) pal[i] = data[i % size];
        apply_brightness(data[0], pal);
        uint32_t s = 0;
        for (int a = 0; a < 1280; a++) s += arctanlookup[a] >> 6;
        for (uint32_t v = 1; v; v <<= 1) s += table_sqrt(v) + approx_reciprocal((int32_t)v);
        tables_fuzz_sink = s;
    }
    return 0;
}
