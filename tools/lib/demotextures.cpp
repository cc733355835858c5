// Demo textures (see demotextures.h): procedural pictures from a hash noise,
// in sizes the flat drawers can tile (powers of two).
#include "demotextures.h"

#include <cmath>
#include <cstdint>

#include "demodata.h"
#include "palwriter.h"

namespace {

uint32_t hash(int32_t x, int32_t y, uint32_t seed) {
    uint32_t h = (uint32_t)x * 0x9E3779B1u ^ (uint32_t)y * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}
// -range..range around a level, from the noise.
int jitter(int32_t x, int32_t y, uint32_t seed, int range) {
    return (int)(hash(x, y, seed) % (uint32_t)(2 * range + 1)) - range;
}

// Smooth noise 0..1 on a lattice of `cell` pixels, repeating every `period` cells across x.
double value_noise(double x, double y, int cell, int period, uint32_t seed) {
    double fx = x / cell, fy = y / cell;
    int ix = (int)std::floor(fx), iy = (int)std::floor(fy);
    double tx = fx - ix, ty = fy - iy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    auto at = [&](int cx, int cy) { return (hash(((cx % period) + period) % period, cy, seed) & 1023) / 1023.0; };
    double a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
    double b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
    return a + (b - a) * ty;
}

art_tile brick() {
    return make_tile(64, 64, [](int32_t x, int32_t y) {
        int row = y / 16, bx = (x + (row & 1) * 16) % 64;
        bool mortar = y % 16 >= 14 || bx % 32 >= 30;
        if (mortar) return demo_colour(RAMP_GREY, 6 + jitter(x, y, 1, 1));
        int brickid = row * 4 + (x + (row & 1) * 16) / 32;
        int level = 9 + jitter(brickid, 0, 2, 2) + jitter(x, y, 3, 1);
        if (y % 16 == 0) level += 2;   // lit top edge
        return demo_colour(RAMP_BRICK, level);
    });
}

art_tile stone() {
    // Blocks of uneven widths per row, dark joints and speckled faces.
    return make_tile(64, 64, [](int32_t x, int32_t y) {
        int row = y / 21;
        int shift = (int)(hash(row, 0, 7) % 24);
        int bx = (x + shift) % 64;
        int width = 20 + (int)(hash(row, 1, 7) % 12);
        bool joint = y % 21 >= 19 || y >= 63 || bx % width >= width - 2;
        if (joint) return demo_colour(RAMP_GREY, 3);
        int block = row * 8 + bx / width;
        return demo_colour(RAMP_GREY, 9 + jitter(block, 0, 8, 2) + jitter(x, y, 9, 1));
    });
}

art_tile floor_tiles() {
    return make_tile(64, 64, [](int32_t x, int32_t y) {
        if (x % 32 == 0 || y % 32 == 0) return demo_colour(RAMP_GREY, 4);
        bool dark = ((x / 32) ^ (y / 32)) & 1;
        return dark ? demo_colour(RAMP_STEEL, 7 + jitter(x, y, 11, 1)) : demo_colour(RAMP_SAND, 11 + jitter(x, y, 12, 1));
    });
}

art_tile ceiling_panels() {
    return make_tile(64, 64, [](int32_t x, int32_t y) {
        int px = x % 32, py = y % 32;
        if (px == 0 || py == 0) return demo_colour(RAMP_STEEL, 3);
        if ((px == 3 || px == 28) && (py == 3 || py == 28)) return demo_colour(RAMP_STEEL, 13);   // rivets
        return demo_colour(RAMP_STEEL, 8 + (px < 2 || py < 2 ? 2 : 0) + jitter(x, y, 13, 1));
    });
}

art_tile wood() {
    return make_tile(64, 64, [](int32_t x, int32_t y) {
        int plank = x / 16, px = x % 16;
        if (px == 15) return demo_colour(RAMP_WOOD, 3);
        double grain = std::sin((px + plank * 5) * 0.9 + std::sin((y + plank * 17) * 0.2) * 2.0);
        int level = 9 + (int)std::lround(grain * 1.5) + jitter(plank, 0, 14, 1);
        if ((y + plank * 23) % 64 == 40 && px > 5 && px < 9) level -= 4;   // a knot
        return demo_colour(RAMP_WOOD, level);
    });
}

art_tile sky() {
    // The renderer puts a sky tile's middle row (64 of 128) at the horizon:
    // dark blue at the top to pale at row 63, with clouds that thin out
    // toward the top and clear before the horizon haze; below the horizon the
    // haze goes on, darkening slowly, so no row change shows above the walls.
    // Repeats seamlessly around the 256 columns.
    return make_tile(256, 128, [](int32_t x, int32_t y) {
        if (y >= 64) return demo_colour(RAMP_SKY, 15 - (y - 64) / 16);
        int level = 5 + y * 10 / 63;
        double n = value_noise(x, y * 4.0, 32, 8, 21) * 0.65 + value_noise(x, y * 4.0, 8, 32, 22) * 0.35;
        double cloud = n - 0.62 + (y - 32) * 0.003;
        if (y > 10 && y < 56 && cloud > 0)
            return demo_colour(RAMP_GREY, 11 + (cloud > 0.06 ? 2 : cloud > 0.03 ? 1 : 0) + (y > 35));
        return demo_colour(RAMP_SKY, level);
    });
}

art_tile grass() {
    return make_tile(64, 64, [](int32_t x, int32_t y) {
        uint32_t h = hash(x, y, 16);
        if (h % 23 == 0) return demo_colour(RAMP_GOLD, 9);   // a few flowers
        return demo_colour(h % 5 == 0 ? RAMP_OLIVE : RAMP_GRASS, 8 + jitter(x, y, 17, 3));
    });
}

art_tile metal() {
    // Diamond plate: raised diagonal bumps on a plain steel sheet.
    return make_tile(64, 64, [](int32_t x, int32_t y) {
        int cx = x % 16, cy = y % 16;
        bool flip = ((x / 16) ^ (y / 16)) & 1;
        int d = flip ? cx - cy : cx + cy - 15;
        if (std::abs(d) <= 1 && cx > 3 && cx < 12) return demo_colour(RAMP_STEEL, 13 + (d < 0 ? 1 : 0));
        return demo_colour(RAMP_STEEL, 9 + jitter(x, y, 18, 1));
    });
}

art_tile light() {
    return make_tile(32, 32, [](int32_t x, int32_t y) {
        int dx = x - 16, dy = y - 16;
        int r2 = dx * dx + dy * dy;
        if (x == 0 || y == 0 || x == 31 || y == 31) return demo_colour(RAMP_STEEL, 5);
        if (r2 < 100) return demo_colour(RAMP_GOLD, 15 - r2 / 25);
        return demo_colour(RAMP_GOLD, 7 + jitter(x, y, 19, 1));
    });
}

art_tile water() {
    return make_tile(64, 64, [](int32_t x, int32_t y) {
        double w = std::sin((x + y) * 2 * 3.14159265 / 32) + std::sin((x - 2 * y) * 2 * 3.14159265 / 64);
        return demo_colour(RAMP_CYAN, 7 + (int)std::lround(w * 1.5));
    });
}

// A transporter pad: glowing rings round a bright core inside a hazard
// border. The pads are 512 units across, centred on a 1024-unit grid point,
// so the middle 32 pixels of the tile show: the rings fit inside them.
art_tile pad() {
    return make_tile(64, 64, [](int32_t x, int32_t y) {
        double dx = x - 31.5, dy = y - 31.5, r = std::sqrt(dx * dx + dy * dy);
        if (r < 4) return demo_colour(RAMP_CYAN, 15);
        if (r < 6) return demo_colour(RAMP_CYAN, 11);
        if ((r > 8 && r < 9.5) || (r > 12 && r < 13.5)) return demo_colour(RAMP_CYAN, 13);
        if (std::abs(dx) < 15.5 && std::abs(dy) < 15.5) return demo_colour(RAMP_STEEL, 4 + jitter(x, y, 23, 1));
        return ((x + y) / 4) % 2 ? demo_colour(RAMP_GOLD, 12) : demo_colour(RAMP_GREY, 2);
    });
}

}  // namespace

void tools_write_demo_textures(art_set& set) {
    set.tiles[demotile::BRICK] = brick();
    set.tiles[demotile::STONE] = stone();
    set.tiles[demotile::FLOOR] = floor_tiles();
    set.tiles[demotile::CEILING] = ceiling_panels();
    set.tiles[demotile::WOOD] = wood();
    set.tiles[demotile::SKY] = sky();
    set.tiles[demotile::GRASS] = grass();
    set.tiles[demotile::METAL] = metal();
    set.tiles[demotile::LIGHT] = light();
    set.tiles[demotile::WATER] = water();
    set.tiles[demotile::PAD] = pad();
}

std::vector<grp_entry> demo_engine_files() {
    return {{"PALETTE.DAT", build_palette_dat(demo_palette(32))},
            {"TABLES.DAT", build_tables_dat()},
            {"LOOKUP.DAT", demo_lookup_dat()}};
}
