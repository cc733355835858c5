// Shared set-up of the collision tests and benchmark: math and tile tables
// filled in memory, and small generated maps placed at a chosen offset so the
// same case runs with coordinates whose products leave 32 bits.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "collision/clipmove.h"
#include "collision/hitscan.h"
#include "geometry.h"
#include "mapbuild.h"
#include "testtables.h"
#include "tables.h"
#include "tiles.h"
#include "world.h"

namespace collision_test {

// Large enough that every cross product of two coordinates leaves 32 bits.
inline constexpr int32_t BIGOFFSET = 150000000;

// Tiles the tests use: 1 is 64 x 64 without offsets, 2 is 32 x 128 with
// picture offsets (x +4, y -8) in its animation word.
inline constexpr int16_t TILE_PLAIN = 1, TILE_OFFSET = 2;

inline void setup_tables() {
    fill_math_tables_from_generator();
    for (int t = 0; t < MAXTILES; t++) tilewidth[t] = tileheight[t] = 0, tileanim[t] = 0;
    tilewidth[TILE_PLAIN] = 64;
    tileheight[TILE_PLAIN] = 64;
    tilewidth[TILE_OFFSET] = 32;
    tileheight[TILE_OFFSET] = 128;
    tileanim[TILE_OFFSET] = (int32_t)((uint32_t)(uint8_t)4 << 8 | (uint32_t)(uint8_t)-8 << 16);
}

// Points shifted by the offset.
inline std::vector<mappoint> shifted(std::vector<mappoint> pts, int32_t o) {
    for (auto& p : pts) p.x += o, p.y += o;
    return pts;
}
inline std::vector<mappoint> rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t o) {
    return shifted(mapbuilder::rect(x0, y0, x1, y1), o);
}

// Room (0,0)-(4096,4096), floor 0, ceiling -32768, with an opening on its
// east side (y 1024..3072) into a second sector (4096,1024)-(6144,3072) of the
// given floor and ceiling; the portals linked.
struct openrooms {
    int room = -1, east = -1;
};
inline openrooms build_open_rooms(mapbuilder& b, int32_t o, int32_t eastfloor, int32_t eastceil) {
    openrooms m;
    m.room = b.add_sector(shifted({{0, 0}, {4096, 0}, {4096, 1024}, {4096, 3072}, {4096, 4096}, {0, 4096}}, o), 0,
                          -32768);
    m.east = b.add_sector(rect(4096, 1024, 6144, 3072, o), eastfloor, eastceil);
    b.link_portals();
    return m;
}

inline int load(const mapbuilder& b) {
    int rc = b.load_into_world();
    return rc;
}

}  // namespace collision_test
