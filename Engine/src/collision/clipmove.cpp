// Clipped movement: collects clip lines from blocking walls, high steps, low
// ceilings and blocking sprites around a move, then slides the mover along
// them. Called by the game for players, actors and projectiles every tic.
#include "collision/clipmove.h"

#include <algorithm>

#include "collision/collision_local.h"
#include "collision/hitscan.h"

using namespace collision;

cliplinerec cliplines[MAXCLIPLINES];
uint16_t clipobjects[MAXCLIPLINES];
int32_t clipcount;
int16_t slidehits[4];

namespace {

constexpr int MAXKEEPAWAY = 1 << 16;
constexpr int MAXSLIDETRIES = 256;   // back-off tries per crossed line

void add_clip_line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int32_t code) {
    // Only a malformed world (sectors sharing walls) can fill the table;
    // collecting then stops instead of writing past it.
    if (clipcount >= MAXCLIPLINES) return;
    cliplines[clipcount] = {clamp32(x1), clamp32(y1), clamp32(x2), clamp32(y2)};
    clipobjects[clipcount] = (uint16_t)code;
    clipcount++;
}

// Front-side value of (px, py) against a line: > 0 strictly in front.
inline int128_t front_value(const cliplinerec& l, int64_t px, int64_t py) {
    return wide_cross(py - l.y1, (int64_t)l.x2 - l.x1, px - l.x1, (int64_t)l.y2 - l.y1);
}

// For q(n) = v n / b truncated toward zero, with n > 0: the largest n' < n at
// which q changes, or a value below every n when q is 0 and stays 0.
int128_t next_truncation_change(int64_t v, int128_t n, int128_t b) {
    int128_t a = v < 0 ? -(int128_t)v : v, bb = b < 0 ? -b : b;
    int128_t m = a * n / bb;   // |q(n)|
    if (m == 0) return -((int128_t)1 << 100);
    return (m * bb - 1) / a;   // largest n' with a n' < m |b|
}

// Shortens the move (x, y) -> goal to just in front of the nearest clip line
// it crosses and returns that line, or -1 with the goal unchanged.
int slide_off_clip_lines(int32_t x, int32_t y, int32_t* gx, int32_t* gy) {
    int hit = -1;
    for (int j = clipcount - 1; j >= 0; j--) {
        const cliplinerec& l = cliplines[j];
        // a crossed line meets the move, so their bounding boxes meet
        if (std::max(l.x1, l.x2) < std::min(x, *gx) || std::min(l.x1, l.x2) > std::max(x, *gx) ||
            std::max(l.y1, l.y2) < std::min(y, *gy) || std::min(l.y1, l.y2) > std::max(y, *gy))
            continue;
        int64_t dx = (int64_t)l.x2 - l.x1, dy = (int64_t)l.y2 - l.y1;
        int128_t n = front_value(l, x, y);
        if (n <= 0) continue;
        if (front_value(l, *gx, *gy) > 0) continue;
        int64_t vx = (int64_t)*gx - x, vy = (int64_t)*gy - y;
        if (wide_mul((int64_t)l.y1 - y, vx) > wide_mul((int64_t)l.x1 - x, vy)) continue;
        if (wide_mul((int64_t)l.y2 - y, vx) <= wide_mul((int64_t)l.x2 - x, vy)) continue;
        int128_t b = wide_cross(vx, dy, vy, dx);
        if (b == 0) continue;
        // Back off from the crossing: try n, n - 1, ... (256 tries) until the
        // truncated point lies strictly in front. Runs of n that truncate to
        // the same point are skipped whole; they would all fail alike.
        int64_t nx = 0, ny = 0;
        const int128_t lastn = n - (MAXSLIDETRIES - 1);
        for (;;) {
            nx = clamp64(wide_div(vx * n, b));
            ny = clamp64(wide_div(vy * n, b));
            if (front_value(l, (int64_t)x + nx, (int64_t)y + ny) > 0) break;
            n = std::max(next_truncation_change(vx, n, b), next_truncation_change(vy, n, b));
            if (n < lastn) {
                *gx = x;
                *gy = y;
                return j;
            }
        }
        int64_t dnew = (nx < 0 ? -nx : nx) + (ny < 0 ? -ny : ny);
        int64_t dold = (vx < 0 ? -vx : vx) + (vy < 0 ? -vy : vy);
        if (dnew < dold) {
            *gx = clamp32((int64_t)x + nx);
            *gy = clamp32((int64_t)y + ny);
            hit = j;
        }
    }
    return hit;
}

// Nudges the goal off line j until it lies strictly in front of it. Each step
// raises the goal's front value by |ly| or |lx|, one of which is not 0, so a
// goal that projection left on or just behind the line needs a few steps; the
// bound only matters for coordinates clamped at the int32 limits, where the
// shortened goal (strictly in front) is taken instead.
void keep_away(int32_t* gx, int32_t* gy, int j, int32_t ix, int32_t iy) {
    const cliplinerec& l = cliplines[j];
    int64_t lx = (int64_t)l.x2 - l.x1, ly = (int64_t)l.y2 - l.y1;
    int32_t ox = ly < 0 ? 1 : ly > 0 ? -1 : 0;   // sign(-ly)
    int32_t oy = lx > 0 ? 1 : lx < 0 ? -1 : 0;   // sign(lx)
    bool ystep = (lx < 0 ? -lx : lx) <= (ly < 0 ? -ly : ly);
    for (int n = 0; front_value(l, *gx, *gy) <= 0; n++) {
        if (n == MAXKEEPAWAY) {
            *gx = ix;
            *gy = iy;
            return;
        }
        if (ystep)
            *gy = wadd(*gy, oy);
        else
            *gx = wadd(*gx, ox);
        ystep = !ystep;
    }
}

// Sign of (ly yvel + lx xvel) >> 6 for the corner check; the arithmetic shift
// keeps the sign, and the full width keeps long lines and fast moves right.
bool corner_value_negative(int j, int32_t xvel, int32_t yvel) {
    const cliplinerec& l = cliplines[j];
    int64_t lx = (int64_t)l.x2 - l.x1, ly = (int64_t)l.y2 - l.y1;
    return wide_mul(ly, yvel) + wide_mul(lx, xvel) < 0;
}

void collect_wall_lines(int sect, int32_t x, int32_t y, int32_t z, int64_t cx, int64_t cy,
                        int64_t rad, int32_t mx, int32_t my, int32_t walldist, int32_t floordist,
                        uint32_t clipmask) {
    const sectorrec& sec = sectortab[sect];
    // the walls whose boxes meet the move's box, from the grid of a large sector
    int16_t near[MAXWALLS];
    const int n = sector_walls_in_box(sect, cx - rad, cy - rad, cx + rad, cy + rad, near);
    for (int i = 0; i < (n < 0 ? sec.walls : n); i++) {
        const int w = n < 0 ? sec.firstwall + i : near[i];
        segment s = wall_segment(w);
        if (!segment_reaches_box(s, x, y, cx, cy, rad)) continue;
        const wallrec& wal = walltab[w];
        bool blocks = wal.othersector < 0 || (wal.cstat & (clipmask & 0xFFFF)) != 0;
        if (!blocks) {
            int32_t px = x, py = y, pz;
            if (!ray_segment_intersect(x, y, 0, mx, my, 0, s.x1, s.y1, s.x2, s.y2, &px, &py, &pz)) {
                px = x;
                py = y;
            }
            blocks = portal_step_blocks(sect, wal.othersector, px, py, z, floordist);
        }
        if (!blocks) {
            search_add(wal.othersector);
            continue;
        }
        int32_t code = w + HIT_WALL;
        int64_t rx = mx >= 0 ? walldist : -(int64_t)walldist;
        int64_t ry = my >= 0 ? walldist : -(int64_t)walldist;
        add_clip_line(s.x1 - rx, s.y1 - rx, s.x1 - rx, s.y1 + rx, code);
        add_clip_line(s.x2 - rx, s.y2 - rx, s.x2 - rx, s.y2 + rx, code);
        add_clip_line(s.x1 + ry, s.y1 - ry, s.x1 - ry, s.y1 - ry, code);
        add_clip_line(s.x2 + ry, s.y2 - ry, s.x2 - ry, s.y2 - ry, code);
        int64_t dx = (int64_t)s.x2 - s.x1, dy = (int64_t)s.y2 - s.y1;
        int64_t ox = dy > 0 ? -(int64_t)walldist : walldist;
        int64_t oy = dx >= 0 ? walldist : -(int64_t)walldist;
        add_clip_line(s.x1 + ox, s.y1 + oy, s.x2 + ox, s.y2 + oy, code);
    }
}

void collect_sprite_lines(int sect, int32_t x, int32_t y, int32_t z, int64_t cx, int64_t cy,
                          int64_t rad, int32_t mx, int32_t my, int32_t walldist, int32_t floordist,
                          uint32_t clipmask) {
    uint16_t spritemask = (uint16_t)(clipmask >> 16);
    // the dense array rather than the links: nearly every sprite is rejected by
    // its first tests, and without a chain of loads those run in parallel
    for (const spriterec* sp : sprites_in_sector(sect)) {
        const spriterec& spr = *sp;
        if ((spr.cstat & spritemask) == 0) continue;
        int32_t code = (int32_t)(sp - spritetab) + HIT_SPRITE;
        int64_t sx = spr.locx, sy = spr.locy;
        switch (spr.cstat & SPRITE_KINDMASK) {
        case SPRITE_FACE: {
            if (sx < cx - rad || sx > cx + rad || sy < cy - rad || sy > cy + rad) break;
            int64_t top, bottom;
            sprite_z_extent(spr, &top, &bottom);
            if (!(z < bottom + 1024 && z > top - floordist)) break;
            int64_t r = (int64_t)walldist + 4 * spr.clipdist;
            int64_t rx = mx >= 0 ? r : -r, ry = my >= 0 ? r : -r;
            add_clip_line(sx - rx, sy - rx, sx - rx, sy + rx, code);
            add_clip_line(sx + ry, sy - ry, sx - ry, sy - ry, code);
            break;
        }
        case SPRITE_WALL: {
            int64_t top, bottom;
            sprite_z_extent(spr, &top, &bottom);
            if (!(z < bottom + 1024 && z > top - floordist)) break;
            segment e = wall_sprite_ends(spr);
            if (touches_box(cx, cy, e.x1, e.y1, e.x2, e.y2, rad) == 0) break;
            int64_t u = ((int64_t)sine(spr.angle + 768) * walldist) >> 14;
            int64_t v = ((int64_t)sine(spr.angle + 256) * walldist) >> 14;
            int64_t x1 = e.x1, y1 = e.y1, x2 = e.x2, y2 = e.y2;
            if (wide_mul(y2 - y, x1 - x) >= wide_mul(y1 - y, x2 - x)) {
                add_clip_line(x1 + u, y1 + v, x2 + v, y2 - u, code);
            } else if (!(spr.cstat & SPRITE_ONESIDED)) {
                add_clip_line(x2 - u, y2 - v, x1 - v, y1 + u, code);
            }
            // one end cap, at the end the mover is beyond; a one-sided sprite
            // keeps it too, so it is passed from behind but not slipped around
            if (wide_mul(y - y1, y2 - y1) + wide_mul(x - x1, x2 - x1) < 0)
                add_clip_line(x1 - v, y1 + u, x1 + u, y1 + v, code);
            else if (wide_mul(y - y2, y1 - y2) + wide_mul(x - x2, x1 - x2) < 0)
                add_clip_line(x2 + v, y2 - u, x2 - u, y2 - v, code);
            break;
        }
        case SPRITE_FLOOR: {
            if (!(z < (int64_t)spr.locz + 1024 && z > (int64_t)spr.locz - floordist)) break;
            if (!floor_sprite_faces(spr, z)) break;
            int64_t px[4], py[4];
            floor_sprite_corners(spr, px, py);
            int64_t a = ((int64_t)sine(spr.angle + 256) * walldist) >> 14;
            int64_t b = ((int64_t)sine(spr.angle - 256) * walldist) >> 14;
            int64_t ox[4] = {px[0] + a, px[1] - b, px[2] - a, px[3] + b};
            int64_t oy[4] = {py[0] + b, py[1] + a, py[2] - b, py[3] - a};
            // edges as (start, end): E1 = P1-P0, E2 = P3-P2, E3 = P2-P1, E4 = P0-P3
            auto in_front = [&](int s, int e) {
                return wide_mul(py[s] - y, px[e] - x) < wide_mul(py[e] - y, px[s] - x);
            };
            auto try_edge = [&](int s, int e) {
                if (touches_box(cx, cy, px[s], py[s], px[e], py[e], rad) != 0)
                    add_clip_line(ox[s], oy[s], ox[e], oy[e], code);
            };
            if (in_front(1, 0))
                try_edge(1, 0);
            else if (in_front(3, 2))
                try_edge(3, 2);
            if (in_front(2, 1))
                try_edge(2, 1);
            else if (in_front(0, 3))
                try_edge(0, 3);
            break;
        }
        default:
            break;   // kind 0x30 is not a sprite kind and never blocks
        }
    }
}

// The sector that holds (x, y) after the move: the first listed one, else
// the one whose floor and ceiling best enclose z.
int16_t final_sector(int32_t x, int32_t y, int32_t z) {
    for (int32_t i = 0; i < sectorsearchcount; i++)
        if (point_in_sector_near(x, y, sectorsearchlist[i]) == 1) return sectorsearchlist[i];
    int16_t best = -1;
    int64_t bestd = INT32_MAX;
    for (int s = sectorcount - 1; s >= 0; s--) {
        if (point_in_sector(x, y, s) != 1) continue;
        int32_t c, f;
        plane_heights_at(s, x, y, &c, &f);
        int64_t d = (int64_t)c - z;
        if (d <= 0) {
            d = (int64_t)z - f;
            if (d <= 0) return (int16_t)s;
        }
        if (d < bestd) {
            bestd = d;
            best = (int16_t)s;
        }
    }
    return best;
}

}  // namespace

int segment_touches_box(int32_t cx, int32_t cy, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t r) {
    return touches_box(cx, cy, x1, y1, x2, y2, r);
}

int wall_touches_box(int32_t x, int32_t y, int wall, int32_t r) {
    if (wall < 0 || wall >= wallcount) return 0;
    segment s = wall_segment(wall);
    return touches_box(x, y, s.x1, s.y1, s.x2, s.y2, r);
}

int32_t move_with_clipping(int32_t* x, int32_t* y, int32_t z, int16_t* sector, int32_t xvel,
                           int32_t yvel, int32_t walldist, int32_t ceildist, int32_t floordist,
                           uint32_t clipmask) {
    (void)ceildist;   // the ceiling clearance is the fixed 1024
    if ((xvel | yvel) == 0 || !sector_valid(*sector)) return HIT_NOTHING;
    int32_t result = HIT_NOTHING;
    int32_t mx = xvel >> 14, my = yvel >> 14;
    int32_t goalx = wadd(*x, mx), goaly = wadd(*y, my);
    int64_t cx = ((int64_t)*x + goalx) >> 1, cy = ((int64_t)*y + goaly) >> 1;
    // a move longer than 65535 units saturates the root instead of wrapping
    int64_t len2 = (int64_t)mx * mx + (int64_t)my * my;
    uint32_t sq = len2 > (int64_t)UINT32_MAX ? UINT32_MAX : (uint32_t)len2;
    int64_t rad = (int64_t)table_sqrt(sq) + walldist + 1032;

    clipcount = 0;
    search_reset(*sector);
    for (int32_t i = 0; i < sectorsearchcount; i++) {
        int sect = sectorsearchlist[i];
        collect_wall_lines(sect, *x, *y, z, cx, cy, rad, mx, my, walldist, floordist, clipmask);
        collect_sprite_lines(sect, *x, *y, z, cx, cy, rad, mx, my, walldist, floordist, clipmask);
    }

    int slides = 0;
    int count = 3;
    int hit;
    bool moving;   // rest of the move left after the slide
    do {
        int32_t ix = goalx, iy = goaly;   // the goal shortened by the nearest crossed line
        hit = slide_off_clip_lines(*x, *y, &ix, &iy);
        moving = false;
        if (hit >= 0) {
            const cliplinerec& l = cliplines[hit];
            int64_t lx = (int64_t)l.x2 - l.x1, ly = (int64_t)l.y2 - l.y1;
            int128_t ll = wide_mul(lx, lx) + wide_mul(ly, ly);
            if (ll > 0) {
                // project the rest of the move onto the line
                int128_t t = wide_mul((int64_t)goalx - ix, lx) + wide_mul((int64_t)goaly - iy, ly);
                int128_t abst = t < 0 ? -t : t;
                int64_t f = (abst >> 11) < ll ? (int64_t)wide_div(t * ((int128_t)1 << 20), ll) : 0;
                goalx = clamp32w((int128_t)ix + (wide_mul(lx, f) >> 20));
                goaly = clamp32w((int128_t)iy + (wide_mul(ly, f) >> 20));
            }
            // corner check: a line that faces the original move the other way
            // from a line of an earlier slide means a corner; stay put
            bool neg = corner_value_negative(hit, xvel, yvel);
            for (int k = 0; k < slides; k++) {
                if (corner_value_negative(slidehits[k], xvel, yvel) != neg) {
                    find_point_sector(*x, *y, sector);
                    return result;
                }
            }
            keep_away(&goalx, &goaly, hit, ix, iy);
            // the rest as a velocity would be (goal - shortened goal) << 14;
            // only whether it is zero matters, and the shift could wrap to 0
            moving = goalx != ix || goaly != iy;
            if (slides == 0) result = clipobjects[hit];
            slidehits[slides++] = (int16_t)hit;
        }
        *x = ix;
        *y = iy;
        count--;
    } while (moving && hit >= 0 && count > 0);

    *sector = final_sector(*x, *y, z);
    return result;
}
