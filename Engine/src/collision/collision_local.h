// Pieces shared by the collision and ray queries: the sector search list, tile
// sizes and offsets of sprites, the geometry of wall and floor sprites, the
// portal step rule and the wall-against-box test. Internal to collision/.
#pragma once
#include <cstdint>
#include <span>

#include "fixmath.h"
#include "geometry.h"
#include "tables.h"
#include "tiles.h"
#include "world.h"

// The sanitizer builds (g++ and clang) check every look-up in the derived
// indexes (the wall grids, the sectors' sprite arrays) against the records.
#if defined(__SANITIZE_ADDRESS__)
#define VASK_CHECK_COLLISION_INDEXES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VASK_CHECK_COLLISION_INDEXES 1
#endif
#endif

namespace collision {

inline bool sector_valid(int s) { return s >= 0 && s < sectorcount; }

// ---- sector search list ----
// The list itself is the public sectorsearchlist; a bit per sector answers
// "already listed?" in constant time, with the same result as searching the
// list. Every query starts with search_reset.
void search_reset(int16_t start);
// Appends the sector unless listed; false when it was already there.
bool search_add(int16_t sector);
bool search_holds(int16_t sector);

// ---- tiles ----
// A sprite's tile number comes from the map, so look-ups outside the tile
// tables read as an empty tile.
inline bool tile_valid(int t) { return t >= 0 && t < MAXTILES; }
inline int32_t tile_w(int t) { return tile_valid(t) ? tilewidth[t] : 0; }
inline int32_t tile_h(int t) { return tile_valid(t) ? tileheight[t] : 0; }
// picture offsets: signed bytes 8-15 (x) and 16-23 (y) of the animation word
inline int32_t tile_xoff(int t) { return tile_valid(t) ? tile_xoffset(tileanim[t]) : 0; }
inline int32_t tile_yoff(int t) { return tile_valid(t) ? tile_yoffset(tileanim[t]) : 0; }

inline int32_t sine(int32_t angle) { return sinelookup[angle & 2047]; }

// ---- walls ----
struct segment {
    int32_t x1, y1, x2, y2;
};
inline segment wall_segment(int w) {
    const wallrec& a = walltab[w];
    const wallrec& b = walltab[a.nextpoint];
    return {a.locx, a.locy, b.locx, b.locy};
}

// ---- sprites ----
// The sprites of sector sect in the order of its list (sector_sprites). The
// checked builds compare it with the links on every call: a mismatch means
// the lists were replaced without rebuild_sector_sprite_index.
std::span<const spriterec* const> sprites_in_sector(int sect);
// Vertical extent of a face or wall sprite: bottom = locz, lowered by half
// the height when centred, raised by the tile's y offset; top = bottom - height.
void sprite_z_extent(const spriterec& s, int64_t* top, int64_t* bottom);
// The two end points of a wall sprite.
segment wall_sprite_ends(const spriterec& s);
// The four corners P0..P3 of a floor sprite, in world coordinates.
void floor_sprite_corners(const spriterec& s, int64_t px[4], int64_t py[4]);
// A one-sided floor sprite blocks and is hit only from the side it faces:
// from above (z <= locz) unless y-flipped, from below when y-flipped.
inline bool floor_sprite_faces(const spriterec& s, int32_t z) {
    if (!(s.cstat & SPRITE_ONESIDED)) return true;
    return (z <= s.locz) == !(s.cstat & SPRITE_YFLIP);
}
// Crossing parity along the +x axis from the origin for the quadrilateral
// q0-q1-q2-q3 (coordinates relative to the tested point).
bool origin_in_quad(const int64_t qx[4], const int64_t qy[4]);

// segment_touches_box on 64-bit inputs: floor sprite corners and the boxes of
// large moves may leave the int32 range before they are compared.
int touches_box(int64_t cx, int64_t cy, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t r);

// ---- the walls of large sectors by grid cells (wallgrid.cpp) ----
// Sectors with fewer walls are scanned whole: their scan costs less than a look-up.
inline constexpr int GRIDMINWALLS = 64;
// Writes to out (room for MAXWALLS) the walls of sector sect, in ascending
// order, that may have their box meet [x0, x1] x [y0, y1]: at least every
// one whose box does. Returns their count, or -1 for a sector below
// GRIDMINWALLS walls (the caller scans them all).
int sector_walls_in_box(int sect, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int16_t* out);
// point_in_sector through the grid: the same answer from the walls across the
// point's row only.
int point_in_sector_near(int32_t x, int32_t y, int sect);

// ---- portals ----
// The step rule at (px, py) for a portal from sector sect to sector other: the
// other floor more than 256 above this floor, not parallax, and z at most
// floordist - 1 above it; or the other ceiling more than 256 below this
// ceiling, not parallax, and z within 1023 below it.
bool portal_step_blocks(int sect, int other, int32_t px, int32_t py, int32_t z, int32_t floordist);

// The wall tests of the collision queries against the square [bx - r, bx + r]
// x [by - r, by + r]: the wall's bounding box meets the square, (px, py) is on
// the wall's front side or its line, and the square reaches behind the wall.
// Inline: the clipped move asks it of every wall of a sector near the mover,
// and most walls fail the first comparisons.
inline bool segment_reaches_box(const segment& w, int32_t px, int32_t py, int64_t bx, int64_t by,
                                int64_t r) {
    int64_t xmin = bx - r, xmax = bx + r, ymin = by - r, ymax = by + r;
    if (w.x1 < xmin && w.x2 < xmin) return false;
    if (w.x1 > xmax && w.x2 > xmax) return false;
    if (w.y1 < ymin && w.y2 < ymin) return false;
    if (w.y1 > ymax && w.y2 > ymax) return false;
    int64_t dx = (int64_t)w.x2 - w.x1, dy = (int64_t)w.y2 - w.y1;
    // (px, py) on the front side or on the line
    if (wide_mul((int64_t)py - w.y1, dx) < wide_mul((int64_t)px - w.x1, dy)) return false;
    // the square's corner furthest behind the wall lies behind it
    int64_t cx = dy > 0 ? xmax : xmin;
    int64_t cy = dx > 0 ? ymin : ymax;
    return wide_mul(cy - w.y1, dx) < wide_mul(cx - w.x1, dy);
}

}  // namespace collision
