// The renderer benchmark's level and views, shared with the test that locks
// its frames: a grid of about 200 rooms joined by portals, its tiles, shade
// and blend tables, and sixteen views spread over it. Used by render_bench and
// tests/engine/render_bench_frames_test.cpp; a change here changes what both see.
#pragma once
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "geometry.h"
#include "mapbuild.h"
#include "render/render_local.h"
#include "tables.h"
#include "tiles.h"

namespace benchlevel {

constexpr int GRIDX = 15, GRIDY = 14, ROOM = 1024;
constexpr int SHADES = 32;

inline std::vector<uint8_t> shadebuf, blendbuf;
inline std::map<int, std::vector<uint8_t>> tiles;

inline void set_tile(int t, int w, int h, uint8_t seed) {
    auto& px = tiles[t];
    px.resize((size_t)w * h);
    for (int x = 0; x < w; x++)
        for (int y = 0; y < h; y++) px[(size_t)x * h + y] = (uint8_t)(seed + ((x / 4) ^ (y / 4)) * 3 + (x & 1));
    tilewidth[t] = (int16_t)w;
    tileheight[t] = (int16_t)h;
    tilepixels[t] = px.data();
    tilelock[t] = 255;
    tilesizelog2[t] = (uint8_t)(tile_size_log2(w) | (tile_size_log2(h) << 4));
}

inline void build_tables() {
    init_math_tables();
    for (int i = 0; i <= 512; i++) {
        int16_t s = (int16_t)std::lround(16384.0 * std::sin(i * M_PI / 1024.0));
        sinelookup[i] = sinelookup[1024 - i] = s;
        sinelookup[(1024 + i) & 2047] = sinelookup[(2048 - i) & 2047] = (int16_t)-s;
    }
    for (int k = 0; k < 640; k++) {
        arctanlookup[k] = (int16_t)std::lround(std::atan((k - 639.5) / 160.0) * 2048.0 / (2 * M_PI) * 64.0);
        arctanlookup[1279 - k] = (int16_t)-arctanlookup[k];
    }
    shadebuf.resize(256 * SHADES);
    for (int s = 0; s < SHADES; s++)
        for (int c = 0; c < 256; c++) shadebuf[256 * s + c] = (uint8_t)(c * (SHADES - s) / SHADES);
    shadetables[0] = shadebuf.data();
    shadecount = SHADES;
    blendbuf.resize(65536);
    for (int i = 0; i < 65536; i++) blendbuf[i] = (uint8_t)(((i >> 8) + (i & 255)) / 2);
    blendtable = blendbuf.data();
}

// Tiles of the mask pass: a round face picture with a transparent surround, a
// framed wall picture, a floor decal with holes, and a window grille.
inline void set_mask_tiles() {
    auto make = [](int t, int w, int h, auto texel) {
        auto& px = tiles[t];
        px.resize((size_t)w * h);
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++) px[(size_t)x * h + y] = texel(x, y);
        tilewidth[t] = (int16_t)w;
        tileheight[t] = (int16_t)h;
        tilepixels[t] = px.data();
        tilelock[t] = 255;
        tilesizelog2[t] = (uint8_t)(tile_size_log2(w) | (tile_size_log2(h) << 4));
    };
    make(30, 32, 64, [](int x, int y) { return (uint8_t)((x - 16) * (x - 16) + (y - 32) * (y - 32) / 4 < 250 ? 200 + (y & 15) : 255); });
    make(31, 64, 32, [](int x, int y) { return (uint8_t)(x < 3 || y < 3 ? 255 : 120 + (x & 31)); });
    make(32, 32, 32, [](int x, int y) { return (uint8_t)(((x + y) & 8) ? 255 : 60 + x); });
    make(33, 64, 64, [](int x, int y) { return (uint8_t)(((x / 8 + y / 8) & 1) ? 255 : 90); });
}

// The level: a grid of rooms; heights step from room to room, every third
// room has a pillar, every fifth a sloped floor, one band of rooms is open to
// the sky. With sprites: two sprites per room (face, wall and floor sprites in
// turn, every seventh translucent) and every fourth portal a window (a masked
// layer, every third of those translucent).
inline void build_level(bool withsprites = false) {
    reset_world();
    mapbuilder b;
    for (int j = 0; j < GRIDY; j++)
        for (int i = 0; i < GRIDX; i++) {
            int32_t x0 = i * ROOM, y0 = j * ROOM;
            int n = i + j * GRIDX;
            int32_t floorz = ((i * 7 + j * 3) % 5) * 1024;
            int32_t ceilz = -20480 + ((i * 5 + j * 11) % 4) * 1536;
            int s = b.add_sector(mapbuilder::rect(x0, y0, x0 + ROOM, y0 + ROOM), floorz, ceilz);
            if (n % 3 == 1) b.add_loop(s, mapbuilder::rect(x0 + 400, y0 + 400, x0 + 600, y0 + 600));
            if (n % 5 == 2) b.set_floor_slope(s, (int16_t)(n % 2 ? 600 : -600));
            sectorrec& sec = b.sector(s);
            sec.floortile = (int16_t)(10 + n % 3);
            sec.ceiltile = (int16_t)(13 + n % 2);
            sec.floorshadelevel = (int8_t)(n % 4);
            if (j >= 5 && j <= 7) {
                sec.ceiltile = 20;
                sec.ceilflags |= SECTOR_PARALLAX;
            }
        }
    b.link_portals();
    for (int w = 0; w < b.wall_count(); w++) {
        b.wall(w).tile = (int16_t)(1 + w % 4);
        b.wall(w).xscale = 8;
        b.wall(w).yscale = 8;
    }
    if (withsprites) {
        int portal = 0;
        for (int w = 0; w < b.wall_count(); w++) {
            wallrec& wall = b.wall(w);
            if (wall.othersector < 0 || w > wall.otherwall || portal++ % 4 != 0) continue;
            for (int side : {w, (int)wall.otherwall}) {
                b.wall(side).cstat |= WALL_MASKED | (portal % 3 == 0 ? WALL_TRANSLUCENT : 0);
                b.wall(side).overtile = 33;
            }
        }
        for (int s = 0, k = 0; s < b.sector_count(); s++)
            for (int n = 0; n < 2; n++, k++) {
                const sectorrec& sec = b.sector(s);
                const wallrec& corner = b.wall(sec.firstwall);
                int32_t x = corner.locx + 150 + (k * 397) % 700, y = corner.locy + 150 + (k * 613) % 700;
                if (x > corner.locx + 350 && x < corner.locx + 650 && y > corner.locy + 350 && y < corner.locy + 650) x += 300;
                const int kind = k % 3;
                int i = b.add_sprite(s, x, y, sec.floorheight - (kind == 2 ? 64 : 0), (int16_t)(30 + kind));
                spriterec& sp = b.sprite(i);
                sp.cstat = kind == 0 ? 0 : kind == 1 ? SPRITE_WALL : SPRITE_FLOOR;
                if (k % 7 == 0) sp.cstat |= SPRITE_TRANSLUCENT;
                sp.angle = (int16_t)((k * 211) & 2047);
                sp.xscale = sp.yscale = 40;
            }
    }
    b.load_into_world();
    for (int t = 1; t <= 4; t++) set_tile(t, 64, 64 + (t == 3), (uint8_t)(t * 40));
    for (int t = 10; t <= 14; t++) set_tile(t, 64, 64, (uint8_t)(t * 13));
    for (int t = 20; t < 24; t++) set_tile(t, 256, 128, (uint8_t)(t * 9));
    set_mask_tiles();
    skybits = 2;
    for (int i = 0; i < 4; i++) skyoffsets[i] = (int16_t)i;
}

struct view {
    int32_t x, y, z;
    int16_t angle;
};
inline std::vector<view> views() {
    std::vector<view> v;
    for (int k = 0; k < 16; k++) {
        int32_t x = 300 + (k * 3371) % (GRIDX * ROOM - 600), y = 300 + (k * 2917) % (GRIDY * ROOM - 600);
        int16_t s = -1;
        find_point_sector(x, y, &s);
        int32_t f = s >= 0 ? floor_height_at(s, x, y) : 0;
        v.push_back({x, y, f - 6000, (int16_t)((k * 331) & 2047)});
    }
    return v;
}

}  // namespace benchlevel
