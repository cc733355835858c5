// Demo sprite pictures (see demosprites.h): shapes from distance fields,
// shaded from the demo palette's ramps.
#include "demosprites.h"

#include <cmath>

#include "demodata.h"
#include "demoscript.h"
#include "palwriter.h"

namespace {
constexpr uint8_t CLEAR = DEMO_TRANSPARENT;

// A hovering drone: a round body with a glowing eye and two side fins.
// frame 0-1 flying (fins up/down), 2 hurt (red), 3 wrecked.
art_tile drone(int frame) {
    return make_tile(48, 48, [frame](int32_t x, int32_t y) -> uint8_t {
        double dx = x - 23.5, dy = y - 22.0;
        double r = std::sqrt(dx * dx + dy * dy);
        int body = frame == 2 ? RAMP_RED : RAMP_STEEL;
        if (frame == 3) {
            if (y < 30) return CLEAR;
            double d = std::abs(dx) * 0.5 + (47 - y);
            return d < 14 ? demo_colour(RAMP_GREY, 4 + (int)(x * 7 + y * 3) % 5) : CLEAR;
        }
        if (r < 14) {
            double ex = dx - 3, ey = dy + 2;
            if (ex * ex + ey * ey < 16) return demo_colour(RAMP_CYAN, 15 - (int)(ex * ex + ey * ey) / 3);
            return demo_colour(body, 12 - (int)((dx + dy + 20) / 5));
        }
        int finy = frame == 0 ? 14 : 22;
        if (std::abs(dx) > 13 && std::abs(dx) < 23 && y >= finy && y < finy + 6) return demo_colour(body, 7);
        return CLEAR;
    });
}

// A beacon: a post with a light whose glow grows and fades over four frames.
art_tile beacon(int frame) {
    static constexpr int glow[4] = {4, 7, 10, 7};
    return make_tile(24, 64, [frame](int32_t x, int32_t y) -> uint8_t {
        double dx = x - 11.5, dy = y - 10.0;
        double r = std::sqrt(dx * dx + dy * dy);
        if (r < 4) return demo_colour(RAMP_GOLD, 15);
        if (r < glow[frame]) return demo_colour(RAMP_ORANGE, 14 - (int)r);
        if (y > 16 && std::abs(dx) < 3) return demo_colour(RAMP_GREY, 8 + (x & 1));
        if (y > 58 && std::abs(dx) < 9) return demo_colour(RAMP_GREY, 6);
        return CLEAR;
    });
}

// A healing orb: a green sphere with a highlight that moves around it.
art_tile orb(int frame) {
    return make_tile(24, 24, [frame](int32_t x, int32_t y) -> uint8_t {
        double dx = x - 11.5, dy = y - 11.5;
        double r = std::sqrt(dx * dx + dy * dy);
        if (r > 11) return CLEAR;
        double a = frame * 1.5708;
        double hx = dx - 5 * std::cos(a), hy = dy - 5 * std::sin(a) * 0.4 + 3;
        if (hx * hx + hy * hy < 9) return demo_colour(RAMP_GRASS, 15);
        return demo_colour(RAMP_GRASS, 12 - (int)(r / 2));
    });
}

// A rover: a box body on two legs that swing over four walking frames.
art_tile rover(int frame) {
    static constexpr int stride[4] = {0, 3, 0, -3};
    return make_tile(32, 32, [frame](int32_t x, int32_t y) -> uint8_t {
        if (y >= 6 && y < 20 && x >= 6 && x < 26) {
            if (y >= 9 && y < 13 && x >= 17 && x < 23) return demo_colour(RAMP_CYAN, 14);
            return demo_colour(RAMP_ORANGE, 12 - (y - 6) / 3);
        }
        int s = stride[frame];
        if (y >= 20 && ((x >= 9 + s && x < 13 + s) || (x >= 19 - s && x < 23 - s))) return demo_colour(RAMP_STEEL, 7);
        return CLEAR;
    });
}

art_tile wall_lamp() {
    return make_tile(32, 32, [](int32_t x, int32_t y) -> uint8_t {
        double dx = x - 15.5, dy = y - 15.5;
        double r = std::sqrt(dx * dx + dy * dy);
        if (r < 8) return demo_colour(RAMP_GOLD, 15 - (int)r / 2);
        if (r < 12) return demo_colour(RAMP_STEEL, 6);
        return CLEAR;
    });
}

art_tile rug() {
    return make_tile(64, 64, [](int32_t x, int32_t y) -> uint8_t {
        int d = std::max(std::abs(x - 32), std::abs(y - 32));
        if (d > 30) return CLEAR;
        if (d > 27 || d % 8 == 0) return demo_colour(RAMP_GOLD, 10);
        return demo_colour(RAMP_PURPLE, 6 + ((x + y) / 4) % 3);
    });
}

// The emblem drawn over the view: a ring with a "V" inside.
art_tile emblem() {
    return make_tile(64, 64, [](int32_t x, int32_t y) -> uint8_t {
        double dx = x - 31.5, dy = y - 31.5;
        double r = std::sqrt(dx * dx + dy * dy);
        if (r > 30) return CLEAR;
        if (r > 26) return demo_colour(RAMP_GOLD, 12 + (int)(dx - dy) / 20);
        double vy = y - 14.0;
        if (vy >= 0 && vy <= 36) {
            double half = 16 - vy * 16 / 36;
            if (std::abs(std::abs(dx) - half) < 3) return demo_colour(RAMP_RED, 13);
        }
        return CLEAR;
    });
}
}  // namespace

void tools_write_demo_sprites(art_set& set) {
    for (int f = 0; f < 4; f++) {
        set.tiles[demoscript::TILE_DRONE + f] = drone(f);
        set.tiles[demoscript::TILE_BEACON + f] = beacon(f);
        set.tiles[demoscript::TILE_ORB + f] = orb(f);
        set.tiles[demoscript::TILE_ROVER + f] = rover(f);
    }
    set.tiles[demotile::WALLLAMP] = wall_lamp();
    set.tiles[demotile::RUG] = rug();
    set.tiles[demotile::EMBLEM] = emblem();
}
