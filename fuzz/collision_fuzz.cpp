// Fuzzes the collision and ray queries on any map the loader accepts: the
// first 24 bytes choose the move, the ray and the wall to drag, the rest is the
// map image. Every query must stay in bounds and report in-range results.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "collision/clipmove.h"
#include "collision/hitscan.h"
#include "fixmath.h"
#include "geometry.h"
#include "testtables.h"
#include "world.h"

namespace {

// -1 is accepted as "in no sector"; any other value must index a loaded sector.
void check_sector(int s) {
    if (s < -1 || s >= sectorcount) abort();
}

// Zero means nothing was hit. Any other code holds a kind and an index, and the index is checked
// against the table of its kind.
void check_move_code(int32_t code) {
    if (code == 0) return;
    int32_t i = hit_index(code);
    switch (hit_kind(code)) {
    case HIT_WALL: if (i >= wallcount) abort(); break;
    case HIT_SPRITE: if (i >= MAXSPRITES) abort(); break;
    default: abort();   // clipped movement reports walls and sprites only
    }
}

// Floor and ceiling codes may name a sector or a sprite. The final true in the chain makes any
// other kind abort.
void check_range_code(int32_t code) {
    int32_t i = hit_index(code);
    if (hit_kind(code) == HIT_SECTOR ? i >= sectorcount : hit_kind(code) == HIT_SPRITE ? i >= MAXSPRITES : true)
        abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    struct {
        int32_t xvel, yvel, vz;
        int16_t angle, wall;
        int32_t walldist, zoff;
    } q;
    // Three 4-byte fields, two of 2 and two of 4 make 24 bytes without padding, so the copy fills
    // every field and the map image starts right after.
    static_assert(sizeof q == 24);
    fill_math_tables_from_generator();
    if (size < sizeof q) return 0;
    memcpy(&q, data, sizeof q);
    int32_t x, y, z;
    int16_t angle, sector;
    if (load_map_from_memory(data + sizeof q, size - sizeof q, &x, &y, &z, &angle, &sector) != 0) return 0;
    // The mask keeps the distance within 0 to 1023, even for negative input: -1 becomes 1023.
    int32_t walldist = q.walldist & 1023;
    z = wadd(z, q.zoff >> 8);

    // The move works on copies, since the ray, sight and tag queries below still start from the
    // loaded position.
    int32_t mx = x, my = y;
    int16_t ms = sector;
    int32_t code = move_with_clipping(&mx, &my, z, &ms, q.xvel, q.yvel, walldist, 1024, 1024, CLIPMASK_MOVE);
    check_move_code(code);
    check_sector(ms);
    // Position and sector must agree after a move, unless it ended in no sector.
    if (ms >= 0 && point_in_sector(mx, my, ms) != 1) abort();

    push_out_of_walls(&mx, &my, z, &ms, walldist, 1024, 1024);
    check_sector(ms);

    int32_t cz, ch, fz, fh;
    find_floor_ceiling_range(mx, my, z, ms, &cz, &ch, &fz, &fh, walldist, CLIPMASK_MOVE);
    // The push may have changed ms, so it is tested again; with no sector the two codes are not
    // checked.
    if (ms >= 0) {
        check_range_code(ch);
        check_range_code(fh);
    }

    int16_t hs, hw, hsp;
    int32_t hx, hy, hz;
    int rc = trace_hit_ray(x, y, z, sector, q.xvel >> 8, q.yvel >> 8, q.vz >> 12, &hs, &hw, &hsp, &hx, &hy, &hz,
                           CLIPMASK_SHOT);
    if (rc != 0 && rc != -1) abort();
    check_sector(hs);
    if (hw < -1 || hw >= wallcount || hsp < -1 || hsp >= MAXSPRITES) abort();

    if (line_of_sight(x, y, z, sector, mx, my, z, ms) > 1) abort();

    find_nearest_tagged(x, y, z, sector, q.angle, 1280, 3);
    check_sector(nearhitsector);
    if (nearhitwall < -1 || nearhitwall >= wallcount || nearhitsprite < -1 || nearhitsprite >= MAXSPRITES) abort();

    // The drag comes last because it changes the map the queries above rely on. The unsigned cast
    // keeps the index from going negative: with 100 walls, -1 becomes 65535 and picks wall 35. The
    // count test prevents a division by zero.
    if (wallcount > 0) move_wall_vertex((int16_t)((uint16_t)q.wall % wallcount), x, y);
    return 0;
}
