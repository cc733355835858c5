// Vector angles, rotation about a pivot, sloped plane heights and floor tilting:
// the geometry queries that read the math tables (sinelookup, arctanlookup,
// table_sqrt). Called every tic by the simulation, collision and renderer.
#include "fixmath.h"
#include "geometry.h"
#include "tables.h"
#include "world.h"

namespace {
// The line of a sector's first wall, which sloped planes are measured from.
struct firstwallline {
    int32_t x1, y1, dx, dy;
};
firstwallline first_wall_line(const sectorrec& sec) {
    const wallrec& a = walltab[sec.firstwall];
    const wallrec& b = walltab[a.nextpoint];
    return {a.locx, a.locy, wsub(b.locx, a.locx), wsub(b.locy, a.locy)};
}

// dx dx + dy dy in 32-bit unsigned arithmetic, as table_sqrt takes it.
uint32_t squared_length(const firstwallline& l) {
    return (uint32_t)l.dx * (uint32_t)l.dx + (uint32_t)l.dy * (uint32_t)l.dy;
}

// Distance term j of (x, y) from the line: the 64-bit sum shifted right by 3
// and cut to 32 bits. Only bits 3..34 of the sum survive, so a wrapping
// 64-bit sum gives them exactly even where the true sum needs 66 bits.
int32_t line_distance_j(const firstwallline& l, int32_t x, int32_t y) {
    uint64_t a = (uint64_t)l.dx * (uint64_t)((int64_t)y - l.y1);
    uint64_t b = (uint64_t)l.dy * (uint64_t)((int64_t)x - l.x1);
    return (int32_t)(uint32_t)((a - b) >> 3);
}

int32_t sloped(int32_t plain, int32_t j, int16_t slope, int32_t len) {
    return wadd(plain, (int32_t)(uint32_t)(((int64_t)j * slope) / len));
}

}  // namespace

int32_t vector_angle(int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0) return 0;
    if (dx == 0) return dy > 0 ? 512 : 1536;
    if (dy == 0) return dx > 0 ? 0 : 1024;
    if (dx == dy) return dx > 0 ? 256 : 1280;
    if ((int64_t)dx == -(int64_t)dy) return dx > 0 ? 1792 : 768;
    const int64_t ax = dx < 0 ? -(int64_t)dx : dx, ay = dy < 0 ? -(int64_t)dy : dy;
    if (ax > ay) {
        const int64_t q = (160 * (int64_t)dy) / dx;   // |q| < 160
        return ((arctanlookup[640 + q] >> 6) - (dx < 0 ? 1024 : 0)) & 2047;
    }
    const int64_t q = (160 * (int64_t)dx) / dy;
    return ((arctanlookup[640 - q] >> 6) - (dy < 0 ? 1024 : 0) + 512) & 2047;
}

int32_t wall_angle(int32_t w) {
    const wallrec& a = walltab[w];
    const int32_t n = a.nextpoint >= 0 && a.nextpoint < wallcount ? a.nextpoint : w;
    return vector_angle(wsub(walltab[n].locx, a.locx), wsub(walltab[n].locy, a.locy));
}

void rotate_around_pivot(int32_t pivotx, int32_t pivoty, int32_t x, int32_t y, int32_t angle, int32_t* outx,
                         int32_t* outy) {
    const int64_t c = sinelookup[(angle + 512) & 2047], s = sinelookup[angle & 2047];
    const int64_t ddx = (int64_t)x - pivotx, ddy = (int64_t)y - pivoty;
    *outx = wadd((int32_t)(uint32_t)(uint64_t)((ddx * c - ddy * s) >> 14), pivotx);
    *outy = wadd((int32_t)(uint32_t)(uint64_t)((ddx * s + ddy * c) >> 14), pivoty);
}

int32_t ceiling_height_at(int sector, int32_t x, int32_t y) {
    int32_t c, f;
    plane_heights_at(sector, x, y, &c, &f);
    return c;
}

int32_t floor_height_at(int sector, int32_t x, int32_t y) {
    int32_t c, f;
    plane_heights_at(sector, x, y, &c, &f);
    return f;
}

void plane_heights_at(int sector, int32_t x, int32_t y, int32_t* ceilz, int32_t* floorz) {
    if (!sector_in_map(sector)) {   // no sector: no planes to stand on
        *ceilz = *floorz = 0;
        return;
    }
    const sectorrec& sec = sectortab[sector];
    *ceilz = sec.ceilheight;
    *floorz = sec.floorheight;
    const bool cs = sec.ceilflags & SECTOR_SLOPED, fs = sec.floorflags & SECTOR_SLOPED;
    if (!cs && !fs) return;
    const firstwallline l = first_wall_line(sec);
    const int32_t len = wmul(table_sqrt(squared_length(l)), 32);
    if (len == 0) return;
    const int32_t j = line_distance_j(l, x, y);
    if (cs) *ceilz = sloped(sec.ceilheight, j, sec.ceilslope, len);
    if (fs) *floorz = sloped(sec.floorheight, j, sec.floorslope, len);
}

void tilt_floor_through_point(int sector, int32_t x, int32_t y, int32_t z) {
    if (!sector_in_map(sector)) return;
    sectorrec& sec = sectortab[sector];
    const firstwallline l = first_wall_line(sec);
    // Exact: coordinates relative to the wall can need 33 bits, so 128-bit products.
    const __int128 i = (__int128)((int64_t)y - l.y1) * l.dx - (__int128)((int64_t)x - l.x1) * l.dy;
    if (i == 0) return;
    const __int128 num = (__int128)(((int64_t)z - sec.floorheight) * 256) * table_sqrt(squared_length(l));
    const int16_t slope = (int16_t)(uint16_t)(uint64_t)(num / i);
    sec.floorslope = slope;
    if (slope)
        sec.floorflags |= SECTOR_SLOPED;
    else
        sec.floorflags &= (uint16_t)~SECTOR_SLOPED;
}
