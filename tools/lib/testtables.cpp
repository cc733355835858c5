// See testtables.h.
#include "testtables.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine_hooks.h"
#include "palwriter.h"
#include "tables.h"

void fill_math_tables_from_generator() {
    static bool filled = false;
    if (filled) return;
    filled = true;
    engine_hooks quiet{};
    quiet.log = [](const char*) {};   // "tables.dat: not found" is expected here
    engine_set_hooks(quiet);
    init_math_tables();
    engine_reset_hooks();
    std::vector<uint8_t> t = build_tables_dat();
    auto le16 = [&](size_t at) { return (int16_t)(t[at] | t[at + 1] << 8); };
    for (int i = 0; i < SINETABLESIZE; i++) sinelookup[i] = le16(2 * i);
    for (int k = 0; k < ARCTANSTORED; k++) {
        arctanlookup[k] = le16(4096 + 2 * k);
        arctanlookup[ARCTANTABLESIZE - 1 - k] = (int16_t)-arctanlookup[k];
    }
}
