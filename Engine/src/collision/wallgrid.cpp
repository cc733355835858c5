// The walls of large sectors by cells of a grid over each sector's box, so
// that a clipped move looks only at the walls near it and its final point
// test only at the walls across its row: their cost follows the walls near
// the mover, not the walls of the sector. A sector's grid is built when a
// query first needs it and again after wallgeneration moved (world.h).
// Used by clipmove.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "collision/collision_local.h"

namespace collision {

namespace {

struct wallgrid {
    uint32_t generation = 0;   // 0: never built
    int16_t firstwall = 0, walls = 0;
    int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;   // the sector's box
    // Cells are powers of two wide and high, so a query finds its cells by
    // shifts: the divisions they replace were a third of a move's cost.
    int32_t shiftx = 0, shifty = 0;
    int32_t cols = 0, rows = 0;
    std::vector<int32_t> start;   // per cell, its first entry in `entries`; one more at the end
    std::vector<int16_t> entries;
};
std::vector<wallgrid> grids(MAXSECTORS);

// A query's stamp per wall, so a wall listed in several cells is taken once.
uint32_t seenstamp[MAXWALLS];
uint32_t stamp = 0;

struct wallbox {
    int64_t x0, y0, x1, y1;
};
wallbox box_of(int w) {
    const segment s = wall_segment(w);
    return {std::min(s.x1, s.x2), std::min(s.y1, s.y2), std::max(s.x1, s.x2), std::max(s.y1, s.y2)};
}

void build(wallgrid& g, int sect) {
    const sectorrec& sec = sectortab[sect];
    g.generation = wallgeneration;
    g.firstwall = sec.firstwall;
    g.walls = sec.walls;
    g.x0 = g.y0 = INT64_MAX;
    g.x1 = g.y1 = INT64_MIN;
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) {
        const wallbox b = box_of(w);
        g.x0 = std::min(g.x0, b.x0), g.y0 = std::min(g.y0, b.y0);
        g.x1 = std::max(g.x1, b.x1), g.y1 = std::max(g.y1, b.y1);
    }
    // about two walls a cell: at most `side` cells across each way
    const int32_t side = std::clamp((int32_t)std::sqrt((double)sec.walls / 2), 1, 64);
    auto cellshift = [&](int64_t extent) {
        int32_t s = 0;
        while ((extent >> s) >= side) s++;
        return s;
    };
    g.shiftx = cellshift(g.x1 - g.x0);
    g.shifty = cellshift(g.y1 - g.y0);
    g.cols = (int32_t)((g.x1 - g.x0) >> g.shiftx) + 1;
    g.rows = (int32_t)((g.y1 - g.y0) >> g.shifty) + 1;
    g.start.assign((size_t)g.cols * g.rows + 1, 0);
    auto cells = [&](const wallbox& b, auto each) {
        const int32_t c0 = (int32_t)((b.x0 - g.x0) >> g.shiftx), c1 = (int32_t)((b.x1 - g.x0) >> g.shiftx);
        const int32_t r0 = (int32_t)((b.y0 - g.y0) >> g.shifty), r1 = (int32_t)((b.y1 - g.y0) >> g.shifty);
        for (int32_t r = r0; r <= r1; r++)
            for (int32_t c = c0; c <= c1; c++) each(r * g.cols + c);
    };
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) cells(box_of(w), [&](int32_t c) { g.start[c + 1]++; });
    for (size_t c = 1; c < g.start.size(); c++) g.start[c] += g.start[c - 1];
    g.entries.assign((size_t)g.start.back(), 0);
    std::vector<int32_t> fill(g.start.begin(), g.start.end() - 1);
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++)
        cells(box_of(w), [&](int32_t c) { g.entries[(size_t)fill[c]++] = (int16_t)w; });
}

}  // namespace

int sector_walls_in_box(int sect, int64_t x0, int64_t y0, int64_t x1, int64_t y1, int16_t* out) {
    const sectorrec& sec = sectortab[sect];
    if (sec.walls < GRIDMINWALLS) return -1;
    wallgrid& g = grids[sect];
    if (g.generation != wallgeneration || g.firstwall != sec.firstwall || g.walls != sec.walls) build(g, sect);
    int n = 0;
    if (x1 >= g.x0 && x0 <= g.x1 && y1 >= g.y0 && y0 <= g.y1) {
        const int32_t c0 = x0 <= g.x0 ? 0 : (int32_t)((x0 - g.x0) >> g.shiftx);
        const int32_t c1 = x1 >= g.x1 ? g.cols - 1 : (int32_t)((x1 - g.x0) >> g.shiftx);
        const int32_t r0 = y0 <= g.y0 ? 0 : (int32_t)((y0 - g.y0) >> g.shifty);
        const int32_t r1 = y1 >= g.y1 ? g.rows - 1 : (int32_t)((y1 - g.y0) >> g.shifty);
        if (++stamp == 0) {   // the stamps wrapped: none may look seen
            std::fill(std::begin(seenstamp), std::end(seenstamp), 0);
            stamp = 1;
        }
        for (int32_t r = r0; r <= r1; r++)
            for (int32_t c = c0; c <= c1; c++) {
                const int32_t cell = r * g.cols + c;
                for (int32_t e = g.start[cell]; e < g.start[cell + 1]; e++) {
                    const int16_t w = g.entries[(size_t)e];
                    if (seenstamp[w] == stamp) continue;
                    seenstamp[w] = stamp;
                    out[n++] = w;
                }
            }
        // the callers' results depend on the order of the walls
        std::sort(out, out + n);
    }
#ifdef VASK_CHECK_COLLISION_INDEXES
    // The sanitizer builds check every query: each wall whose box meets the
    // query must be among those returned; a miss means wall coordinates
    // changed without a new wallgeneration.
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) {
        const wallbox b = box_of(w);
        if (b.x1 < x0 || b.x0 > x1 || b.y1 < y0 || b.y0 > y1) continue;
        if (!std::binary_search(out, out + n, (int16_t)w)) {
            fprintf(stderr, "wall grid of sector %d out of date: wall %d moved without a new wallgeneration\n", sect, w);
            abort();
        }
    }
#endif
    return n;
}

int point_in_sector_near(int32_t x, int32_t y, int sect) {
    int16_t near[MAXWALLS];
    // only walls whose ends are not both right of the point can flip it
    const int n = sector_walls_in_box(sect, INT64_MIN, y, x, y, near);
    if (n < 0) return point_in_sector(x, y, sect);
    bool inside = false;
    for (int i = 0; i < n; i++) inside ^= wall_flips_inside(walltab[near[i]], walltab[walltab[near[i]].nextpoint], x, y);
    return inside ? 1 : 0;
}

}  // namespace collision
