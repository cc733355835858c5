// Ray and segment queries over the sector and portal graph: line of sight,
// the hit scan, the nearest tagged thing in front of a viewer, and dragging a
// shared wall vertex. Called by the game (shots, aiming, sight, the use key)
// and by moving sector effects.
#pragma once
#include <cstdint>

// 1 when point 1 sees point 2 through portals, else 0.
int line_of_sight(int32_t x1, int32_t y1, int32_t z1, int16_t sector1, int32_t x2, int32_t y2,
                  int32_t z2, int16_t sector2);

// 1 and the hit point when the ray from (x, y, z) along (vx, vy, vz) crosses
// the segment (x1, y1)-(x2, y2) (its first point counts, its second does not),
// else 0 with the outputs untouched.
int ray_segment_intersect(int32_t x, int32_t y, int32_t z, int32_t vx, int32_t vy, int32_t vz,
                          int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* hx, int32_t* hy,
                          int32_t* hz);

// What a ray first hits: sector (a floor or ceiling, or the sector of the wall
// or sprite hit), wall and sprite, -1 for none; the point is (0x1fffffff,
// 0x1fffffff, 0x1fffffff) when nothing is hit. Planes are found only within twice the
// velocity. 0 after a trace, -1 for a negative sector.
int trace_hit_ray(int32_t x, int32_t y, int32_t z, int16_t sector, int32_t vx, int32_t vy,
                  int32_t vz, int16_t* hitsector, int16_t* hitwall, int16_t* hitsprite,
                  int32_t* hitx, int32_t* hity, int32_t* hitz, uint32_t clipmask);

// The nearest tagged sector (through a portal), wall and sprite in front of a
// viewer within range. tagflags bit 0: a nonzero lotag tags; bit 1: a nonzero
// hitag tags. Results in the nearhit globals below.
inline constexpr int32_t TAG_LOTAG = 1, TAG_HITAG = 2;
void find_nearest_tagged(int32_t x, int32_t y, int32_t z, int16_t sector, int16_t angle,
                         int32_t range, int32_t tagflags);
extern int16_t nearhitsector, nearhitwall, nearhitsprite;
extern int32_t nearhitdist;   // along the facing direction; 0 when nothing was found

// Moves the first point of the wall and of every wall that starts at the same
// vertex to (x, y).
void move_wall_vertex(int16_t wall, int32_t x, int32_t y);
