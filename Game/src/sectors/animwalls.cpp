// Steps the animated walls: one pass over `animwalls` in record order, with
// the game's random draws where a screen may break or a field may restart.
#include "sectors/animwalls.h"

#include "geometry.h"
#include "sim/newgame.h"
#include "world.h"

namespace {

bool is_screen_tile(int t) {
    return (t >= 263 && t <= 267) || (t >= 271 && t <= 275) || t == 4120 || t == 4123 || t == 4125 ||
           (t >= 4127 && t <= 4129);
}

// The game's random generator, drawn only where the walls say.
int32_t draw() { return engine_random(); }

}  // namespace

void animate_wall_tiles() {
    int count = animwallcount < MAXANIMWALLS ? animwallcount : MAXANIMWALLS;
    for (int i = 0; i < count; i++) {
        int w = animwalls[i].wall;
        if (w < 0 || w >= wallcount) continue;
        wallrec& wall = walltab[w];
        int32_t& s = animwalls[i].state;
        int t = wall.tile;
        if (is_screen_tile(t)) {
            if ((draw() & 255) < 16) {
                s = t;
                wall.tile = 268;
            }
        } else if (t >= 268 && t <= 270) {
            if (s < 0 || wall.extravalue == 1289 || wall.extravalue == 1298)
                wall.tile = (int16_t)(t == 270 ? 268 : t + 1);
            else
                wall.tile = (int16_t)s;
        } else if ((wall.cstat & WALL_MASKED) && wall.overtile >= 663 && wall.overtile <= 665 &&
                   (wall.cstat & 0xFE) != 0) {
            wall.xpan = (uint8_t)(wall.xpan - (s >> 10));
            wall.ypan = (uint8_t)(wall.ypan - (s >> 10));
            if (wall.extravalue == 1) {
                wall.extravalue = 0;
                s = 0;
                wall.overtile = 664;
            } else {
                s += 128;
                if (s < 2048) {
                    wall.overtile = (s & 128) ? 663 : 664;
                } else if ((draw() & 255) < 32) {
                    s = 128 << (draw() & 3);
                } else {
                    wall.overtile = 664;
                }
            }
        }
    }
}
