// Collision queries over the world records: clipped movement, push-out, the
// floor and ceiling range, the box tests they share, and the engine's hit-code
// and clip-mask conventions. Called by the game's movement code every tic.
#pragma once
#include <cstdint>

#include "world.h"

// ---- hit codes ----
// 16-bit values: sector + 16384, wall + 32768, sprite + 49152; 0 from
// move_with_clipping means nothing was hit. Callers that keep a code in a
// signed 16-bit field must test it with code & 0xC000 only.
inline constexpr int32_t HIT_NOTHING = 0;
inline constexpr int32_t HIT_SECTOR = 0x4000, HIT_WALL = 0x8000, HIT_SPRITE = 0xC000;
inline constexpr int32_t HIT_KINDMASK = 0xC000;
inline constexpr int32_t hit_kind(int32_t code) { return code & HIT_KINDMASK; }
// the sector or sprite index of a sector or sprite code, the wall of a wall code
inline constexpr int32_t hit_index(int32_t code) {
    return (code & HIT_KINDMASK) == HIT_WALL ? (code & 0x7FFF) : (code & 0x3FFF);
}

// ---- clip masks ----
// low 16 bits are AND-ed with a wall's cstat, high 16 bits with a sprite's;
// a non-zero result blocks.
inline constexpr uint32_t CLIPMASK_MOVE = 0x00010001;   // walls and sprites with bit 0x1
inline constexpr uint32_t CLIPMASK_SHOT = 0x01000040;   // wall bit 0x40, sprite bit 0x100

// ---- sector search list ----
// The breadth-first list of sectors a query walks through, start sector first;
// a sector enters at most once. Shared by every collision and ray query, so
// those queries must never run nested.
extern int16_t sectorsearchlist[MAXSECTORS];
extern int32_t sectorsearchcount;

// ---- clip lines of the last move_with_clipping call ----
// Every blocking wall adds 5 lines, every sprite at most 2; each wall and each
// sprite is visited at most once per call, so this capacity is never reached
// by a well-formed world.
inline constexpr int MAXCLIPLINES = 5 * MAXWALLS + 2 * MAXSPRITES;
struct cliplinerec {
    int32_t x1, y1, x2, y2;
};
extern cliplinerec cliplines[MAXCLIPLINES];
extern uint16_t clipobjects[MAXCLIPLINES];   // hit code of what made each line
extern int32_t clipcount;
extern int16_t slidehits[4];                 // clip lines hit by the slides of the call

// Whether the segment (x1, y1)-(x2, y2) touches the square of half-size r
// around (cx, cy): 0 no, 1 yes with the centre on its front side, 2 yes with
// the centre behind it.
int segment_touches_box(int32_t cx, int32_t cy, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                        int32_t r);
// The same test for a wall (its first point and its nextpoint's first point).
int wall_touches_box(int32_t x, int32_t y, int wall, int32_t r);

// Moves (x, y) by (xvel >> 14, yvel >> 14), stopping at blocking walls, high
// steps, low ceilings and blocking sprites and sliding along them up to three
// times. Updates x, y and sector; returns the first hit code or 0. ceildist
// has no effect (the ceiling clearance is a fixed 1024).
int32_t move_with_clipping(int32_t* x, int32_t* y, int32_t z, int16_t* sector, int32_t xvel,
                           int32_t yvel, int32_t walldist, int32_t ceildist, int32_t floordist,
                           uint32_t clipmask);

// Pushes (x, y) out of blocking walls along their normals. 0 when the point is
// clear, -1 for a negative sector or after 32 pushes (stuck). ceildist has no
// effect (the ceiling rule uses 1023).
int push_out_of_walls(int32_t* x, int32_t* y, int32_t z, int16_t* sector, int32_t walldist,
                      int32_t ceildist, int32_t floordist);

// The lowest ceiling and the highest floor within walldist of (x, y), from the
// sector, the neighbours whose portals the point overlaps and blocking sprites
// (cstat 0x1), with sector or sprite hit codes. clipmask has no effect.
void find_floor_ceiling_range(int32_t x, int32_t y, int32_t z, int16_t sector, int32_t* ceilz,
                              int32_t* ceilhit, int32_t* florz, int32_t* florhit,
                              int32_t walldist, uint32_t clipmask);
