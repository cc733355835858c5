// Point-in-sector, sector search and the world's random generator: the
// geometry queries that need no math tables (the map loader uses them).
// The plane and angle queries are in geometry_planes.cpp.
#include "geometry.h"

#include "world.h"

uint32_t gamerandstate;

int point_in_walls(const wallrec* walls, int first, int count, int32_t x, int32_t y) {
    // Crossing parity: each wall that crosses the point's horizontal line to
    // its right flips the result. A wall whose ends lie on one side of the
    // point in x decides by x alone; otherwise by the sign of the cross
    // product against y2. Coordinates relative to the point can need 33 bits,
    // so the cross product is taken exactly in 128 bits.
    bool inside = false;
    for (int w = first; w < first + count; w++) inside ^= wall_flips_inside(walls[w], walls[walls[w].nextpoint], x, y);
    return inside ? 1 : 0;
}

int point_in_sector(int32_t x, int32_t y, int sector) {
    if (sector < 0 || sector >= sectorcount) return -1;
    return point_in_walls(walltab, sectortab[sector].firstwall, sectortab[sector].walls, x, y);
}

void find_point_sector(int32_t x, int32_t y, int16_t* sector) {
    int s = *sector;
    if (s >= 0 && s < sectorcount) {
        if (point_in_sector(x, y, s) == 1) return;
        const sectorrec& sec = sectortab[s];
        for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) {
            int n = walltab[w].othersector;
            if (n >= 0 && point_in_sector(x, y, n) == 1) {
                *sector = (int16_t)n;
                return;
            }
        }
    }
    for (int i = sectorcount - 1; i >= 0; i--) {
        if (point_in_sector(x, y, i) == 1) {
            *sector = (int16_t)i;
            return;
        }
    }
    *sector = -1;
}

int32_t engine_random() {
    gamerandstate = gamerandstate * 27584621u + 1u;
    return (int32_t)(gamerandstate >> 16);
}
