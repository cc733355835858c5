// The laser mine's beam segment (tile 2567) for the demo art: a thin red line
// with a bright core. The renderer draws a wall-aligned 2567 as one line whose
// length is the tile's width x xscale / 4, so 128 texels make a full segment
// (xscale 32) exactly the mine's 1024-unit spacing. Costs one small tile.
#include "demostanding.h"

#include "palwriter.h"

namespace {
constexpr int16_t BEAMSEGMENT = 2567;

art_tile beam_segment() {
    return make_tile(128, 4, [](int32_t, int32_t y) -> uint8_t {
        return demo_colour(RAMP_RED, y == 1 || y == 2 ? 15 : 10);
    });
}
}  // namespace

void tools_write_demo_standing_art(art_set& set) {
    if (!set.tiles.count(BEAMSEGMENT)) set.tiles[BEAMSEGMENT] = beam_segment();
}
