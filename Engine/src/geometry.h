// Geometry queries over the world records: which sector holds a point, vector
// angles, rotation, sloped floor and ceiling heights, floor tilting, and the
// world's random generator. Exact integer arithmetic (64-bit where a product
// can leave 32 bits), so every machine of a network game gets the same bits.
// Called every tic by the simulation, the collision code and the renderer.
#pragma once
#include <cstdint>

#include "world.h"

// State of engine_random; saved in saved games and part of the sync byte.
extern uint32_t gamerandstate;

// 1 inside, 0 outside, -1 for a sector outside 0..sectorcount-1.
int point_in_sector(int32_t x, int32_t y, int sector);
// The same parity test over walls first..first+count-1 of any wall array whose
// nextpoint indices point into it (map tools use it on maps being built).
int point_in_walls(const wallrec* walls, int first, int count, int32_t x, int32_t y);
// One wall a -> b of point_in_walls' parity: does it flip "inside" for (x, y)?
inline bool wall_flips_inside(const wallrec& a, const wallrec& b, int32_t x, int32_t y) {
    const int64_t x1 = (int64_t)a.locx - x, y1 = (int64_t)a.locy - y;
    const int64_t x2 = (int64_t)b.locx - x, y2 = (int64_t)b.locy - y;
    if ((y1 ^ y2) >= 0) return false;
    if ((x1 ^ x2) >= 0) return x1 < 0;
    const __int128 cross = (__int128)x1 * y2 - (__int128)x2 * y1;
    return (cross < 0) != (y2 < 0);
}
// Leaves *sector alone when it holds the point; else tries the sectors behind
// its portals in wall order, then every sector from the last down. Writes the
// first that holds the point, or -1.
void find_point_sector(int32_t x, int32_t y, int16_t* sector);
// Angle 0..2047 of the vector (0 along +x, 512 along +y). Reads arctanlookup.
int32_t vector_angle(int32_t dx, int32_t dy);
// Angle of wall w toward its next point (wrapped coordinate differences); a
// wall whose next point is outside the wall table counts as a point (angle 0).
// w must be a wall of the map.
int32_t wall_angle(int32_t w);
// Rotates (x, y) about the pivot by angle (2048 a turn). Reads sinelookup.
void rotate_around_pivot(int32_t pivotx, int32_t pivoty, int32_t x, int32_t y, int32_t angle, int32_t* outx,
                         int32_t* outy);
// 0..65535; advances gamerandstate.
int32_t engine_random();
// Plane heights at (x, y); sloped planes (flag 0x2) rise by slope/256 per unit
// of distance from the sector's first wall. Sector must be valid.
int32_t ceiling_height_at(int sector, int32_t x, int32_t y);
int32_t floor_height_at(int sector, int32_t x, int32_t y);
void plane_heights_at(int sector, int32_t x, int32_t y, int32_t* ceilz, int32_t* floorz);
// Sets the floor slope (and its 0x2 flag) so the floor passes through (x, y, z).
void tilt_floor_through_point(int sector, int32_t x, int32_t y, int32_t z);
