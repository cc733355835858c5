// Fuzzes the tables.dat reader and the table lookups that use its contents.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine_hooks.h"
#include "tables.h"
#include "cache1d.h"

namespace {
void quiet(const char*) {}
}  // namespace
uint32_t tables_fuzz_sink;   // keeps the table reads

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string dir = [] {
        char tmpl[] = "/tmp/vask_tab_fuzz_XXXXXX";
        const char* d = mkdtemp(tmpl);
        return std::string(d ? d : "/tmp");
    }();
    engine_hooks h{};
    h.log = quiet;
    engine_set_hooks(h);
    snprintf(gamedir, sizeof gamedir, "%s", dir.c_str());
    FILE* f = fopen((dir + "/tables.dat").c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    init_math_tables();
    if (read_tables_file() == 0) {
        uint8_t pal[768];
        for (int i = 0; i < 768; i++) pal[i] = data[i % size];
        apply_brightness(size > 0 ? data[0] : 0, pal);
        uint32_t s = 0;
        for (int a = 0; a < 1280; a++) s += arctanlookup[a] >> 6;
        for (uint32_t v = 1; v; v <<= 1) s += table_sqrt(v) + approx_reciprocal((int32_t)v);
        tables_fuzz_sink = s;
    }
    return 0;
}
