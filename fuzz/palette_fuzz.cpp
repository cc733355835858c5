// Fuzzes the palette.dat reader and the brightness table lookup: the input
// becomes palette.dat in a game folder of its own; its first byte picks the level.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "cache1d.h"
#include "engine_hooks.h"
#include "tables.h"

namespace {
void quiet(const char*) {}
}  // namespace
uint32_t palette_fuzz_sink;   // keeps the table reads

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static std::string dir = [] {
        char tmpl[] = "/tmp/vask_pal_fuzz_XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    engine_hooks h{};
    h.log = quiet;
    engine_set_hooks(h);
    snprintf(gamedir, sizeof gamedir, "%s", dir.c_str());
    FILE* f = fopen((dir + "/palette.dat").c_str(), "wb");
    if (!f) return 0;
    fwrite(data + 1, 1, size - 1, f);
    fclose(f);
    if (read_palette_file() == 0) {
        uint32_t sum = blendtable[65535];
        for (int32_t i = 0; i < 256 * shadecount; i++) sum += shadetables[0][i];
        palette_fuzz_sink = sum;
        apply_brightness((int8_t)data[0], basepalette);
    }
    return 0;
}
