// Fuzzes the map loader with arbitrary images; a map that loads must leave
// consistent sprite lists and must be safe for the sector and plane queries.
#include <cstdint>
#include <cstdlib>

#include "engine_hooks.h"
#include "fixmath.h"
#include "geometry.h"
#include "tables.h"
#include "world.h"

namespace {
void quiet_log(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        engine_hooks h{};
        h.log = quiet_log;
        engine_set_hooks(h);
        init_math_tables();   // the root tables are built even without tables.dat
        ready = true;
    }
    int32_t x, y, z;
    int16_t angle, sector;
    if (load_map_from_memory(data, size, &x, &y, &z, &angle, &sector) != 0) {
        if (maploaderror[0] == 0) abort();   // every refusal says why
        return 0;
    }
    if (check_sprite_lists() != 0) abort();
    if (sector < -1 || sector >= sectorcount) abort();
    if (sector >= 0 && point_in_sector(x, y, sector) != 1) abort();

    // the sector queries at every wall corner and the start point
    for (int w = 0; w < wallcount && w < 512; w++) {
        int16_t s = (int16_t)(w % (sectorcount + 1)) - 1;
        find_point_sector(wadd(walltab[w].locx, 1), wadd(walltab[w].locy, 1), &s);
        if (s < -1 || s >= sectorcount) abort();
    }
    for (int s = 0; s < sectorcount; s++) {
        point_in_sector(x, y, s);
        int32_t cz, fz;
        plane_heights_at(s, x, y, &cz, &fz);
        tilt_floor_through_point(s, x, y, z);
        floor_height_at(s, walltab[sectortab[s].firstwall].locx, y);
    }
    vector_angle(x, y);

    // move a few sprites to the start point and back
    for (int i = 0; i < 8 && i < MAXSPRITES; i++) {
        if (spritetab[i].status == MAXSTATUS) break;
        move_sprite_to(i, x, y, z);
        // a sprite may lie in a sector past the count (it has a list head)
        if (spritetab[i].sector < 0 || spritetab[i].sector >= MAXSECTORS) abort();
    }
    if (check_sprite_lists() != 0) abort();
    return 0;
}
