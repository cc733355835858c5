// See testtables.h.
#include "testtables.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "palwriter.h"
#include "tables.h"

// Builds the tables image in memory and loads it once; later calls return at the static flag.
void fill_math_tables_from_generator() {
    static bool filled = false;
    if (filled) return;
    filled = true;
    std::vector<uint8_t> t = build_tables_dat();
    load_tables_image(t.data(), t.size());
}
