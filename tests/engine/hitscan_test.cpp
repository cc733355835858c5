// Line of sight, the hit scan, the nearest-tag search and the vertex drag in
// generated maps: portals with steps, solid and masked walls, flat and sloped
// planes, face, wall and floor sprites, tags; at the origin and at an offset
// where products leave 32 bits.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "collision_fixture.h"

using namespace collision_test;

namespace {

// The open rooms of the fixture with the east floor a step up (-2048) and its
// ceiling at -20000.
struct twomap {
    // Sector numbers as the builder gives them. The tests compare them with what the engine
    // reports after loading.
    int room, east;
    int roomportal;   // the room's wall (4096,1024)-(4096,3072)
};
// Shifts x and y by o and leaves z alone. z grows downward, so a floor at -2048 lies above the
// room's floor at 0. find_wall looks a wall up by its first point within one sector, which is why
// the portal is the room's own side of the opening and not the east sector's.
twomap build_two(mapbuilder& b, int32_t o) {
    openrooms r = build_open_rooms(b, o, -2048, -20000);
    return {r.room, r.east, b.find_wall(r.room, 4096 + o, 1024 + o)};
}

// One fixture under three alias names. TEST_P registers a test under the name it is given, so each
// alias becomes a suite of its own and can be instantiated with its own list of offsets.
class Offsets : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override { setup_tables(); }
};

// ---- line of sight ----

using LineOfSight = Offsets;

// The map is rebuilt for each row because the portal's flags differ between rows and are set in
// the builder before loading.
TEST_P(LineOfSight, Table) {
    const int32_t o = GetParam();
    struct row {
        const char* name;
        int32_t x1, y1, z1, x2, y2, z2;
        bool east2;        // point 2 in the east sector, else in the room
        uint16_t portalcstat;
        int expect;
    };
    // With z growing downward, -1000 lies under the east floor at -2048 and is blocked, while
    // -19999 is one unit below the ceiling and passes. The two end point rows are diagonals: from
    // (3096, 24), 1000 steps in both axes reach (4096, 1024), the portal's first point; from
    // (3096, 4072), 1000 right and 1000 back in y reach (4096, 3072), its second.
    const row rows[] = {
        {"through the portal", 1000, 2048, -8192, 5000, 2048, -8192, true, 0, 1},
        {"over the step is blocked", 1000, 2048, -1000, 5000, 2048, -1000, true, 0, 0},
        {"height equal to the east ceiling is blocked", 1000, 2048, -20000, 5000, 2048, -20000, true, 0, 0},
        {"just below the east ceiling", 1000, 2048, -19999, 5000, 2048, -19999, true, 0, 1},
        {"a solid wall blocks", 1000, 500, -8192, 5000, 500, -8192, true, 0, 0},
        {"wall flag 0x20 blocks", 1000, 2048, -8192, 5000, 2048, -8192, true, WALL_ONEWAY, 0},
        {"inside one sector", 100, 100, 0, 4000, 4000, -30000, false, 0, 1},
        // the portal's first point (4096, 1024) counts as crossing it
        {"through a wall's first point", 3096, 24, -8192, 5096, 2024, -8192, true, 0, 1},
        // the portal's second point (4096, 3072) does not; the solid wall starting there does
        {"through a wall's second point", 3096, 4072, -8192, 5096, 2072, -8192, true, 0, 0},
        {"same x and y, same sector", 2000, 2000, 0, 2000, 2000, -32000, false, 0, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        mapbuilder b;
        twomap m = build_two(b, o);
        b.wall(m.roomportal).cstat = r.portalcstat;
        ASSERT_EQ(load(b), 0) << maploaderror;
        // line_of_sight is told the sector of both points, so the row has to name the sector that
        // holds point 2.
        int16_t s2 = (int16_t)(r.east2 ? m.east : m.room);
        EXPECT_EQ(line_of_sight(r.x1 + o, r.y1 + o, r.z1, (int16_t)m.room, r.x2 + o, r.y2 + o, r.z2, s2),
                  r.expect);
    }
}

// The point (4096, 2000) lies on the portal itself, yet two different sectors give 0, while the
// table's same-sector row gives 1. Equal sector numbers alone are not enough either: -1 for both
// also gives 0.
TEST_P(LineOfSight, SamePointInDifferentSectorsAndNoSector) {
    const int32_t o = GetParam();
    mapbuilder b;
    twomap m = build_two(b, o);
    ASSERT_EQ(load(b), 0);
    EXPECT_EQ(line_of_sight(4096 + o, 2000 + o, 0, (int16_t)m.room, 4096 + o, 2000 + o, 0, (int16_t)m.east), 0);
    EXPECT_EQ(line_of_sight(1000 + o, 2000 + o, 0, -1, 1000 + o, 2000 + o, 0, -1), 0);
}

INSTANTIATE_TEST_SUITE_P(Offsets, LineOfSight, ::testing::Values(0, BIGOFFSET, -BIGOFFSET));

// ---- ray against segment ----

TEST(RaySegment, EndPointsAndDirections) {
    // The 7s are markers that no expected hit produces, so an output that was left alone can be
    // told from one that was written.
    int32_t hx = 7, hy = 7, hz = 7;
    // the segment's first point counts, its second does not
    EXPECT_EQ(ray_segment_intersect(0, 0, 0, 100, 0, 0, 50, 0, 50, 100, &hx, &hy, &hz), 1);
    EXPECT_EQ(hx, 50);
    EXPECT_EQ(hy, 0);
    // A corner joining two consecutive walls is the second point of one and the first point of the
    // next. Counting only first points makes a ray through the corner meet one of the two instead
    // of both.
    EXPECT_EQ(ray_segment_intersect(0, 100, 0, 100, 0, 0, 50, 0, 50, 100, &hx, &hy, &hz), 0);
    // behind the start: no hit, outputs untouched
    hx = hy = hz = 7;
    EXPECT_EQ(ray_segment_intersect(0, 50, 0, -100, 0, 0, 50, 0, 50, 100, &hx, &hy, &hz), 0);
    EXPECT_EQ(hx, 7);
    // parallel
    EXPECT_EQ(ray_segment_intersect(0, 0, 0, 0, 100, 0, 50, 0, 50, 100, &hx, &hy, &hz), 0);
    // z follows the ray; the ray runs forward without limit
    EXPECT_EQ(ray_segment_intersect(0, 50, 1000, 10, 0, -20, 500, 0, 500, 100, &hx, &hy, &hz), 1);
    // At 10 x units a step the ray needs 50 steps to reach x = 500, and z goes from 1000 down by
    // 50 x 20 to 0.
    EXPECT_EQ(hx, 500);
    EXPECT_EQ(hy, 50);
    EXPECT_EQ(hz, 0);
    // far from the origin
    const int32_t o = BIGOFFSET;
    // 1000000 / 16 is exactly 62500 steps, so this hit loses nothing to rounding and checks the
    // large coordinates alone.
    EXPECT_EQ(ray_segment_intersect(o, o + 50, 0, 16, 0, 0, o + 1000000, o - 100, o + 1000000, o + 900, &hx,
                                    &hy, &hz),
              1);
    EXPECT_EQ(hx, o + 1000000);
    EXPECT_EQ(hy, o + 50);
    // the 16.16 ray parameter truncates: 1000000 / 3 steps of 3 land one short
    EXPECT_EQ(ray_segment_intersect(o, o + 50, 0, 3, 0, 0, o + 1000000, o - 100, o + 1000000, o + 900, &hx,
                                    &hy, &hz),
              1);
    // 1000000 / 3 is kept as 333333 + 21845/65536. Times 3 that is 999999 + 65535/65536, and
    // dropping the fraction leaves 999999.
    EXPECT_EQ(hx, o + 999999);
}

// ---- hit scan ----

using HitScan = Offsets;

struct trace_result {
    // -1 stands for nothing of that kind. A sector with both wall and sprite at -1 means that a
    // floor or ceiling was hit.
    int16_t sector, wall, sprite;
    int32_t x, y, z;
};
// Expects the return value 0, so it suits only a valid start sector. The negative sector case
// calls trace_hit_ray directly, because that returns -1 and leaves the x output as it was.
trace_result trace(int32_t x, int32_t y, int32_t z, int16_t s, int32_t vx, int32_t vy, int32_t vz,
                   uint32_t mask = CLIPMASK_SHOT) {
    trace_result r;
    EXPECT_EQ(trace_hit_ray(x, y, z, s, vx, vy, vz, &r.sector, &r.wall, &r.sprite, &r.x, &r.y, &r.z, mask), 0);
    return r;
}

TEST_P(HitScan, WallsPlanesAndPortals) {
    const int32_t o = GetParam();
    mapbuilder b;
    twomap m = build_two(b, o);
    ASSERT_EQ(load(b), 0);
    const int16_t room = (int16_t)m.room;
    // The solid piece of the room's east side, from y = 0 up to the portal's start at 1024. The
    // shot at y = 500 meets it.
    const int eastwall = b.find_wall(m.room, 4096 + o, 0 + o);
    const int farwall = b.find_wall(m.east, 6144 + o, 1024 + o);

    trace_result r = trace(1000 + o, 500 + o, -8192, room, 16384, 0, 0);
    EXPECT_EQ(r.sector, room);
    EXPECT_EQ(r.wall, eastwall);
    EXPECT_EQ(r.sprite, -1);
    EXPECT_EQ(r.x, 4096 + o);
    EXPECT_EQ(r.y, 500 + o);
    EXPECT_EQ(r.z, -8192);

    // through the portal to the east sector's far wall
    r = trace(1000 + o, 2048 + o, -8192, room, 16384, 0, 0);
    EXPECT_EQ(r.sector, m.east);
    EXPECT_EQ(r.wall, farwall);
    EXPECT_EQ(r.x, 6144 + o);

    // below the east floor: the portal wall is hit
    r = trace(1000 + o, 2048 + o, -1000, room, 16384, 0, 0);
    EXPECT_EQ(r.sector, room);
    EXPECT_EQ(r.wall, m.roomportal);
    EXPECT_EQ(r.x, 4096 + o);

    // straight up and down
    r = trace(2048 + o, 2048 + o, -8192, room, 0, 0, -16384);
    EXPECT_EQ(r.sector, room);
    EXPECT_EQ(r.wall, -1);
    // The ceiling is 24576 above the start, 1.5 times the velocity of 16384, which is within the
    // reach of two velocities tested further down.
    EXPECT_EQ(r.z, -32768);
    EXPECT_EQ(r.x, 2048 + o);
    r = trace(2048 + o, 2048 + o, -8192, room, 0, 0, 16384);
    EXPECT_EQ(r.sector, room);
    EXPECT_EQ(r.z, 0);

    // a ceiling more than twice the velocity away is not found
    r = trace(2048 + o, 2048 + o, -8192, room, 0, 0, -8192);
    EXPECT_EQ(r.sector, -1);
    EXPECT_EQ(r.wall, -1);
    EXPECT_EQ(r.sprite, -1);
    // With nothing hit, x and y hold this value whatever the offset is. A caller has to look at
    // the sector before using the position.
    EXPECT_EQ(r.x, 0x1fffffff);
    EXPECT_EQ(r.y, 0x1fffffff);

    // slanting down onto the east sector's raised floor
    r = trace(3000 + o, 2048 + o, -8192, room, 16384, 0, 65536);
    EXPECT_EQ(r.sector, m.east);
    EXPECT_EQ(r.wall, -1);
    EXPECT_EQ(r.z, -2048);
    EXPECT_EQ(r.x, 3000 + 1536 + o);   // 6144 z units down at 4 z per unit

    // a negative start sector
    int16_t hs = 5, hw = 5, hsp = 5;
    // The seeds differ from the expected results: the three index outputs must turn to -1 while hx
    // keeps its 1.
    int32_t hx = 1, hy = 2, hz = 3;
    EXPECT_EQ(trace_hit_ray(0, 0, 0, -1, 1, 0, 0, &hs, &hw, &hsp, &hx, &hy, &hz, CLIPMASK_SHOT), -1);
    EXPECT_EQ(hs, -1);
    EXPECT_EQ(hw, -1);
    EXPECT_EQ(hsp, -1);
    EXPECT_EQ(hx, 1);
}

TEST_P(HitScan, MaskedAndOneWayPortals) {
    const int32_t o = GetParam();
    // The cast gives all three list elements the same type, without which the loop over the braced
    // list would not compile.
    for (uint16_t cstat : {(uint16_t)0, WALL_HITSCAN, WALL_ONEWAY}) {
        SCOPED_TRACE(cstat);
        mapbuilder b;
        twomap m = build_two(b, o);
        b.wall(m.roomportal).cstat = cstat;
        ASSERT_EQ(load(b), 0);
        trace_result r = trace(1000 + o, 2048 + o, -8192, (int16_t)m.room, 16384, 0, 0);
        if (cstat == WALL_HITSCAN) {
            EXPECT_EQ(r.wall, m.roomportal);   // the shot mask's wall bit 0x40
            // a mask without that bit passes it
            r = trace(1000 + o, 2048 + o, -8192, (int16_t)m.room, 16384, 0, 0, 0);
            EXPECT_EQ(r.sector, m.east);
        } else {
            EXPECT_EQ(r.sector, m.east);   // 0x20 blocks sight only
        }
    }
}

TEST_P(HitScan, SlopedCeiling) {
    const int32_t o = GetParam();
    mapbuilder b;
    int room = b.add_sector(rect(0, 0, 4096, 4096, o), 0, -32768);
    b.set_ceiling_slope(room, 1024);   // 4 z units per unit away from y = 0
    ASSERT_EQ(load(b), 0);
    for (int32_t y : {100, 1000, 1500}) {
        SCOPED_TRACE(y);
        // Away from y = 0 this ceiling comes down to meet the rising ray. From y = 100 they meet
        // near y = 3086, where the ceiling is 4 x 3086 below -32768, at about -20424. The start at
        // y = 1500 still meets it before the wall at y = 4096.
        trace_result r = trace(2048 + o, y + o, -8192, (int16_t)room, 0, 4000, -16384);
        ASSERT_EQ(r.sector, room);
        EXPECT_EQ(r.wall, -1);
        int32_t planez = ceiling_height_at(room, r.x, r.y);
        // The hit position is in whole units, and one unit of y already changes the ceiling by 4,
        // hence the tolerance.
        EXPECT_NEAR(r.z, planez, 8) << "hit at y " << r.y - o;
        EXPECT_GT(r.y, y + o);
    }
}

struct sprite_case {
    const char* name;
    uint16_t cstat;
    // The offset is added to sx and sy when the map is built; locz is used as it stands.
    int32_t sx, sy, locz;
    int16_t angle;
    int32_t x, y, z, vx, vy, vz;   // the shot
    bool hit;
};

TEST_P(HitScan, Sprites) {
    const int32_t o = GetParam();
    // The bit that makes a sprite visible to the default shot mask. The row that carries
    // SPRITE_BLOCK in its place is missed on the same line of fire.
    const uint16_t S = SPRITE_HITSCAN;
    // Angle 0 faces +x, so the one-sided wall sprite is hit by the shot coming from x = 3900 and
    // missed by the one from x = 1000. The one-sided floor sprite is hit from above only.
    // Unrotated, the floor sprite is missed 652 units to the side; turned by 256 of 2048 angle
    // units, an eighth of a circle, it reaches further along x towards its corner and is hit at
    // 650.
    const sprite_case cases[] = {
        {"face sprite", S, 3000, 2048, 0, 0, 1000, 2048, -8192, 16384, 0, 0, true},
        {"face sprite missed beside", S, 3000, 2448, 0, 0, 1000, 2048, -8192, 16384, 0, 0, false},
        {"face sprite missed above", S, 3000, 2048, 0, 0, 1000, 2048, -17000, 16384, 0, 0, false},
        {"face sprite without bit 0x100", SPRITE_BLOCK, 3000, 2048, 0, 0, 1000, 2048, -8192, 16384, 0, 0, false},
        {"face sprite behind", S, 500, 2048, 0, 0, 1000, 2048, -8192, 16384, 0, 0, false},
        {"wall sprite", S | SPRITE_WALL, 3000, 2048, 0, 0, 1000, 2048, -8192, 16384, 0, 0, true},
        {"one-sided wall sprite from behind", S | SPRITE_WALL | SPRITE_ONESIDED, 3000, 2048, 0, 0, 1000, 2048,
         -8192, 16384, 0, 0, false},
        {"one-sided wall sprite from its front", S | SPRITE_WALL | SPRITE_ONESIDED, 3000, 2048, 0, 0, 3900,
         2048, -8192, -16384, 0, 0, true},
        {"floor sprite from above", S | SPRITE_FLOOR, 2048, 2048, -4096, 0, 2048, 2048, -8192, 0, 0, 16384, true},
        {"floor sprite from below", S | SPRITE_FLOOR, 2048, 2048, -4096, 0, 2048, 2048, -1000, 0, 0, -16384,
         true},
        {"one-sided floor sprite from above", S | SPRITE_FLOOR | SPRITE_ONESIDED, 2048, 2048, -4096, 0, 2048,
         2048, -8192, 0, 0, 16384, true},
        {"one-sided floor sprite from below", S | SPRITE_FLOOR | SPRITE_ONESIDED, 2048, 2048, -4096, 0, 2048,
         2048, -1000, 0, 0, -16384, false},
        {"floor sprite missed beside", S | SPRITE_FLOOR, 2048, 2048, -4096, 0, 2700, 2048, -8192, 0, 0, 16384,
         false},
        {"rotated floor sprite", S | SPRITE_FLOOR, 2048, 2048, -4096, 256, 2048 + 650, 2048, -8192, 0, 0, 16384,
         true},
    };
    for (const sprite_case& c : cases) {
        SCOPED_TRACE(c.name);
        mapbuilder b;
        int room = b.add_sector(rect(0, 0, 4096, 4096, o), 0, -32768);
        int s = b.add_sprite(room, c.sx + o, c.sy + o, c.locz, TILE_PLAIN);
        b.sprite(s).cstat = c.cstat;
        b.sprite(s).angle = c.angle;
        ASSERT_EQ(load(b), 0);
        trace_result r = trace(c.x + o, c.y + o, c.z, (int16_t)room, c.vx, c.vy, c.vz);
        if (c.hit) {
            EXPECT_EQ(r.sprite, s);
            EXPECT_EQ(r.sector, room);
            EXPECT_EQ(r.wall, -1);
        } else {
            // Only the sprite is checked after a miss, since the ray goes on to whatever wall lies
            // behind.
            EXPECT_EQ(r.sprite, -1);
        }
    }
}

TEST_P(HitScan, SpriteWinsATieWithAWall) {
    const int32_t o = GetParam();
    mapbuilder b;
    twomap m = build_two(b, o);
    // The sprite stands exactly on the solid wall's line, so both are 3096 units from the start.
    // The sprite has to win, or one placed flat against a wall could not be hit.
    int s = b.add_sprite(m.room, 4096 + o, 500 + o, 0, TILE_PLAIN);
    b.sprite(s).cstat = SPRITE_HITSCAN;
    ASSERT_EQ(load(b), 0);
    trace_result r = trace(1000 + o, 500 + o, -8192, (int16_t)m.room, 16384, 0, 0);
    EXPECT_EQ(r.sprite, s);
    EXPECT_EQ(r.wall, -1);
    EXPECT_EQ(r.x, 4096 + o);
}

TEST_P(HitScan, SpriteWithPictureOffsetAndCentring) {
    // tile 2: 128 high, y offset -8 raises nothing: bottom = locz + 8 x yscale x 4
    const int32_t o = GetParam();
    mapbuilder b;
    int room = b.add_sector(rect(0, 0, 4096, 4096, o), 0, -32768);
    int s = b.add_sprite(room, 3000 + o, 2048 + o, -10000, TILE_OFFSET);
    b.sprite(s).cstat = SPRITE_HITSCAN;
    ASSERT_EQ(load(b), 0);
    // With a yscale of 64 this gives bottom = -10000 + 2048 = -7952 and top = -7952 - 32768 =
    // -40720. The top is above the room's ceiling, but a level ray crosses no flat plane, so the
    // sprite's own limits decide.
    const int32_t bottom = -10000 + 8 * 64 * 4, top = bottom - 128 * 64 * 4;
    for (int32_t z : {bottom, bottom + 1, top, top - 1}) {
        SCOPED_TRACE(z);
        trace_result r = trace(1000 + o, 2048 + o, z, (int16_t)room, 16384, 0, 0);
        // Both limits belong to the sprite: bottom and top themselves hit, one unit beyond either
        // misses.
        EXPECT_EQ(r.sprite == s, z <= bottom && z >= top);
    }
    // centred: half the height lower
    spritetab[s].cstat |= SPRITE_CENTRED;
    // Half the height is 16384, which moves the bottom edge from -7952 to 8432. The shot goes
    // exactly there, where the uncentred sprite would be missed.
    trace_result r = trace(1000 + o, 2048 + o, bottom + 64 * 64 * 4, (int16_t)room, 16384, 0, 0);
    EXPECT_EQ(r.sprite, s);
}

INSTANTIATE_TEST_SUITE_P(Offsets, HitScan, ::testing::Values(0, BIGOFFSET, -BIGOFFSET));

// ---- nearest tagged thing ----

using NearestTagged = Offsets;

TEST_P(NearestTagged, WallsSectorsAndSprites) {
    const int32_t o = GetParam();
    struct row {
        const char* name;
        int16_t eastlotag, portallotag, portalhitag, spritelotag;
        // range is in x and y units. flags choose which tag fields count, so a hitag goes
        // unnoticed under TAG_LOTAG alone.
        int32_t range, z, flags;
        bool sector, wall, sprite;
        // One distance serves all three results and belongs to the nearest: with a wall at 1095
        // and a sprite at 500 both are reported and this is 500. It is 0 when nothing is found.
        int32_t dist;
    };
    // viewer at (3000, 2048) facing +x; the portal is 1096 ahead (1095 after the
    // 24-bit crossing fraction truncates), the sprite 500
    const row rows[] = {
        {"tagged sector beyond a portal", 5, 0, 0, 0, 1280, -8192, TAG_LOTAG, true, false, false, 1095},
        {"tagged portal wall", 0, 7, 0, 0, 1280, -8192, TAG_LOTAG, false, true, false, 1095},
        {"hitag needs flag 2", 0, 0, 9, 0, 1280, -8192, TAG_LOTAG, false, false, false, 0},
        {"hitag with flag 2", 0, 0, 9, 0, 1280, -8192, TAG_LOTAG | TAG_HITAG, false, true, false, 1095},
        {"out of range", 5, 7, 0, 0, 768, -8192, TAG_LOTAG, false, false, false, 0},
        {"wall and a nearer sprite", 0, 7, 0, 3, 1280, -8192, TAG_LOTAG, false, true, true, 500},
        {"sprite out of its height", 0, 0, 0, 3, 1280, -20000, TAG_LOTAG, false, false, false, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        mapbuilder b;
        twomap m = build_two(b, o);
        b.sector(m.east).lotag = r.eastlotag;
        b.wall(m.roomportal).lotag = r.portallotag;
        b.wall(m.roomportal).hitag = r.portalhitag;
        // The sprite stands in front of the portal in every row. With a lotag of 0 it is neither
        // reported nor in the way of the tagged wall or sector behind it.
        int s = b.add_sprite(m.room, 3500 + o, 2048 + o, 0, TILE_PLAIN);
        b.sprite(s).lotag = r.spritelotag;
        ASSERT_EQ(load(b), 0);
        find_nearest_tagged(3000 + o, 2048 + o, r.z, (int16_t)m.room, 0, r.range, r.flags);
        EXPECT_EQ(nearhitsector, r.sector ? m.east : -1);
        EXPECT_EQ(nearhitwall, r.wall ? m.roomportal : -1);
        EXPECT_EQ(nearhitsprite, r.sprite ? s : -1);
        EXPECT_EQ(nearhitdist, r.dist);
    }
}

TEST_P(NearestTagged, FacingAwayAndNoSector) {
    const int32_t o = GetParam();
    mapbuilder b;
    twomap m = build_two(b, o);
    b.sector(m.east).lotag = 5;
    ASSERT_EQ(load(b), 0);
    find_nearest_tagged(3000 + o, 2048 + o, -8192, (int16_t)m.room, 1024, 1280, TAG_LOTAG);
    EXPECT_EQ(nearhitsector, -1);
    // Besides turning the viewer round to face the tag, this call leaves a hit in the nearhit
    // globals, so the next one has to clear them to pass.
    find_nearest_tagged(3000 + o, 2048 + o, -8192, (int16_t)m.room, 0, 1280, TAG_LOTAG);
    EXPECT_EQ(nearhitsector, m.east);
    find_nearest_tagged(3000 + o, 2048 + o, -8192, -1, 0, 1280, TAG_LOTAG);
    EXPECT_EQ(nearhitsector, -1);
    EXPECT_EQ(nearhitdist, 0);
}

INSTANTIATE_TEST_SUITE_P(Offsets, NearestTagged, ::testing::Values(0, BIGOFFSET));

// ---- vertex drag ----

class VertexDrag : public ::testing::Test {
protected:
    void SetUp() override {
        setup_tables();
        // 2 x 2 rooms of 2048 sharing the vertex (2048, 2048)
        for (int gy = 0; gy < 2; gy++)
            for (int gx = 0; gx < 2; gx++)
                b.add_sector(mapbuilder::rect(gx * 2048, gy * 2048, gx * 2048 + 2048, gy * 2048 + 2048), 0, -32768);
        // Links the rooms before loading, so that a drag begun on one room's wall can reach the
        // walls of its neighbours at the same vertex.
        b.link_portals();
        ASSERT_EQ(load(b), 0);
        std::memcpy(before, walltab, sizeof before);
    }
    // walls whose first point differs from before the drag
    std::vector<int> moved() const {
        std::vector<int> out;
        // Whole records are compared, so a change to any other field of a wall is reported as
        // well. Both lists run in rising wall order and can be compared directly.
        for (int w = 0; w < wallcount; w++)
            if (std::memcmp(&walltab[w], &before[w], sizeof(wallrec)) != 0) out.push_back(w);
        return out;
    }
    // Searches the copy taken before the drag, so the answer stays the same after walls have
    // moved.
    std::vector<int> starting_at(int32_t x, int32_t y) const {
        std::vector<int> out;
        for (int w = 0; w < wallcount; w++)
            if (before[w].locx == x && before[w].locy == y) out.push_back(w);
        return out;
    }
    mapbuilder b;
    wallrec before[MAXWALLS];
};

TEST_F(VertexDrag, InnerVertexMovesEveryWallStartingThere) {
    std::vector<int> expect = starting_at(2048, 2048);
    ASSERT_EQ(expect.size(), 4u);
    // Each of the four rooms has one wall starting at the shared vertex, and the result must not
    // depend on which of them is dragged.
    for (int start : expect) {
        // Puts the vertex back first. Otherwise later rounds would drag to where it already is,
        // and moved() would pass on the first round's work.
        std::memcpy(walltab, before, sizeof before);
        move_wall_vertex((int16_t)start, 2100, 2000);
        EXPECT_EQ(moved(), expect);
        for (int w : expect) {
            EXPECT_EQ(walltab[w].locx, 2100);
            EXPECT_EQ(walltab[w].locy, 2000);
        }
    }
}

TEST_F(VertexDrag, OutlineVertexWalksBothWays) {
    std::vector<int> expect = starting_at(2048, 0);
    ASSERT_EQ(expect.size(), 2u);
    // Only two rooms meet here and the outline interrupts the circle around the vertex. From one
    // of the two starts the other wall can be reached only by going round the other way.
    for (int start : expect) {
        std::memcpy(walltab, before, sizeof before);
        move_wall_vertex((int16_t)start, 2000, -50);
        EXPECT_EQ(moved(), expect);
    }
}

TEST_F(VertexDrag, CornerOfWallZero) {
    // wall 0 starts at a corner of the outline: the backward walk must not look before wall 0
    std::vector<int> expect = starting_at(walltab[0].locx, walltab[0].locy);
    ASSERT_EQ(expect, std::vector<int>{0});
    move_wall_vertex(0, -10, -10);
    EXPECT_EQ(moved(), expect);
    move_wall_vertex(-1, 0, 0);   // no wall: nothing happens
    move_wall_vertex((int16_t)wallcount, 0, 0);
    // Wall 0 began at (0, 0), so a call that wrongly moved it there would restore its record and
    // empty the list.
    EXPECT_EQ(moved(), expect);
}

}  // namespace
