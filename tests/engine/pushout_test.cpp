// Push-out of walls and the floor and ceiling range: corners, stuck points,
// portals within reach, the 768 rule, and face, wall and floor sprites above
// and below the point; at the origin and at a large offset.
#include <gtest/gtest.h>

#include "collision_fixture.h"

using namespace collision_test;

namespace {

constexpr int32_t WALLDIST = 128, FLOORDIST = 1024;

class PushOut : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override { setup_tables(); }
};

bool touches_any_wall(int32_t x, int32_t y, int sector, int32_t r) {
    const sectorrec& s = sectortab[sector];
    for (int w = s.firstwall; w < s.firstwall + s.walls; w++)
        if (wall_touches_box(x, y, w, r) != 0) return true;
    return false;
}

TEST_P(PushOut, OutOfACorner) {
    const int32_t o = GetParam();
    mapbuilder b;
    int room = b.add_sector(rect(0, 0, 4096, 4096, o), 0, -32768);
    ASSERT_EQ(load(b), 0);
    struct row {
        int32_t x, y;
    };
    const row rows[] = {{50, 60}, {4000, 4050}, {10, 2048}, {4095, 1}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x << "," << r.y);
        int32_t x = r.x + o, y = r.y + o;
        int16_t s = (int16_t)room;
        EXPECT_EQ(push_out_of_walls(&x, &y, -4096, &s, WALLDIST, 1024, FLOORDIST), 0);
        EXPECT_EQ(s, room);
        EXPECT_FALSE(touches_any_wall(x, y, room, WALLDIST - 4)) << x - o << "," << y - o;
        // pushed along the normals, never further than 16 steps of 8 from each wall
        EXPECT_LE(std::abs(x - o - r.x), 2 * 16 * 8);
        EXPECT_LE(std::abs(y - o - r.y), 2 * 16 * 8);
    }
}

TEST_P(PushOut, ClearPointIsLeftAlone) {
    const int32_t o = GetParam();
    mapbuilder b;
    b.add_sector(rect(0, 0, 4096, 4096, o), 0, -32768);
    ASSERT_EQ(load(b), 0);
    int32_t x = 2048 + o, y = 2048 + o;
    int16_t s = 0;
    EXPECT_EQ(push_out_of_walls(&x, &y, -4096, &s, WALLDIST, 1024, FLOORDIST), 0);
    EXPECT_EQ(x, 2048 + o);
    EXPECT_EQ(y, 2048 + o);
}

TEST_P(PushOut, StuckInARoomSmallerThanTheMover) {
    const int32_t o = GetParam();
    mapbuilder b;
    int room = b.add_sector(rect(0, 0, 200, 200, o), 0, -32768);
    ASSERT_EQ(load(b), 0);
    int32_t x = 100 + o, y = 100 + o;
    int16_t s = (int16_t)room;
    EXPECT_EQ(push_out_of_walls(&x, &y, -4096, &s, WALLDIST, 1024, FLOORDIST), -1);
    // the sector always follows the point, also on the stuck return
    int16_t found = s;
    find_point_sector(x, y, &found);
    EXPECT_EQ(s, found);
}

TEST_P(PushOut, PortalsBlockByTheStepRule) {
    const int32_t o = GetParam();
    for (int32_t eastfloor : {-256, -2048}) {
        SCOPED_TRACE(eastfloor);
        mapbuilder b;
        int room = build_open_rooms(b, o, eastfloor, -32768).room;
        ASSERT_EQ(load(b), 0);
        int32_t x = 4050 + o, y = 2048 + o;
        int16_t s = (int16_t)room;
        EXPECT_EQ(push_out_of_walls(&x, &y, -1000, &s, WALLDIST, 1024, FLOORDIST), 0);
        if (eastfloor == -256) {
            EXPECT_EQ(x, 4050 + o);   // an open portal does not push
        } else {
            EXPECT_LE(x, 4096 - (WALLDIST - 4) + o);   // pushed back from the high step
            EXPECT_EQ(s, room);
        }
    }
}

TEST(PushOutErrors, NegativeSector) {
    int32_t x = 0, y = 0;
    int16_t s = -1;
    EXPECT_EQ(push_out_of_walls(&x, &y, 0, &s, WALLDIST, 1024, FLOORDIST), -1);
}

INSTANTIATE_TEST_SUITE_P(Offsets, PushOut, ::testing::Values(0, BIGOFFSET));

// ---- floor and ceiling range ----

class FloorCeilingRange : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override { setup_tables(); }
};

struct range_result {
    int32_t ceilz, ceilhit, florz, florhit;
};
range_result range_at(int32_t x, int32_t y, int32_t z, int16_t s, int32_t walldist = WALLDIST) {
    range_result r;
    find_floor_ceiling_range(x, y, z, s, &r.ceilz, &r.ceilhit, &r.florz, &r.florhit, walldist,
                             CLIPMASK_MOVE);
    return r;
}

TEST(FloorCeilingRangeErrors, NegativeSector) {
    range_result r = range_at(0, 0, 0, -1);
    EXPECT_EQ(r.ceilz, INT32_MIN);
    EXPECT_EQ(r.ceilhit, -1);
    EXPECT_EQ(r.florz, INT32_MAX);
    EXPECT_EQ(r.florhit, -1);
}

TEST_P(FloorCeilingRange, PortalsWithinReach) {
    const int32_t o = GetParam();
    // room floor 0, ceiling -32768; east sector floor -2048 (higher), ceiling -20000 (lower)
    mapbuilder b;
    auto [room, east] = build_open_rooms(b, o, -2048, -20000);
    ASSERT_EQ(load(b), 0);
    struct row {
        const char* name;
        int32_t x, y, z;
        int32_t ceilz, ceilhit, florz, florhit;   // hits as sector indices (sector + 16384)
    };
    const row rows[] = {
        {"middle of the room", 2048, 2048, -8192, -32768, room, 0, room},
        // within walldist + 1 of the portal, z more than 768 above the east floor
        {"near the portal", 4096 - WALLDIST, 2048, -8192, -20000, east, -2048, east},
        {"one unit too far", 4096 - WALLDIST - 1, 2048, -8192, -32768, room, 0, room},
        // z within 768 of the east floor: the portal is skipped
        {"too close to the east floor", 4000, 2048, -2048 - 768, -32768, room, 0, room},
        {"just over 768 above it", 4000, 2048, -2048 - 769, -20000, east, -2048, east},
        // z within 768 below the east ceiling: skipped too
        {"too close to the east ceiling", 4000, 2048, -20000 + 768, -32768, room, 0, room},
        // beside the opening, the corner is out of reach
        {"beside the opening", 4000, 500, -8192, -32768, room, 0, room},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        range_result got = range_at(r.x + o, r.y + o, r.z, (int16_t)room);
        EXPECT_EQ(got.ceilz, r.ceilz);
        EXPECT_EQ(got.ceilhit, r.ceilhit + HIT_SECTOR);
        EXPECT_EQ(got.florz, r.florz);
        EXPECT_EQ(got.florhit, r.florhit + HIT_SECTOR);
    }
}

TEST_P(FloorCeilingRange, SlopedNeighbourGivesItsHeightAtThePoint) {
    const int32_t o = GetParam();
    mapbuilder b;
    auto [room, east] = build_open_rooms(b, o, -2048, -32768);
    b.set_floor_slope(east, 512);   // the east floor goes down away from y = 1024
    ASSERT_EQ(load(b), 0);
    int32_t x = 4000 + o, y = 1500 + o;
    range_result got = range_at(x, y, -8192, (int16_t)room);
    EXPECT_EQ(got.florz, floor_height_at(east, x, y));
    EXPECT_EQ(got.florhit, east + HIT_SECTOR);
    EXPECT_LT(got.florz, 0);
}

struct sprite_row {
    const char* name;
    uint16_t cstat;
    int32_t sx, sy, locz;   // sprite position relative to the point (2048, 2048)
    int32_t z;              // the point's z
    bool ceiling;           // expected to give the ceiling, else the floor
    int32_t expectz;
};

TEST_P(FloorCeilingRange, Sprites) {
    const int32_t o = GetParam();
    // tile 1 at yscale 64: 64 x 64 x 4 = 16384 high; clipdist 32 -> reach 128 + 1 + 128
    const sprite_row rows[] = {
        {"face sprite below", SPRITE_BLOCK, 200, 0, 0, -20000, false, -16384},
        {"face sprite above", SPRITE_BLOCK, 0, 200, -20000, -1000, true, -20000},
        {"centred face sprite below", SPRITE_BLOCK | SPRITE_CENTRED, 0, 0, 0, -20000, false, -8192},
        {"face sprite out of reach", SPRITE_BLOCK, 258, 0, 0, -20000, false, 0},
        {"face sprite without bit 0x1", SPRITE_HITSCAN, 0, 0, 0, -20000, false, 0},
        // wall sprite at angle 0 spans y +-512 at its x; reach walldist + 1
        {"wall sprite below", SPRITE_BLOCK | SPRITE_WALL, 128, 0, 0, -20000, false, -16384},
        {"wall sprite out of reach", SPRITE_BLOCK | SPRITE_WALL, 129, 0, 0, -20000, false, 0},
        // floor sprite 1024 square, reach walldist + 4 beyond its edges
        {"floor sprite below", SPRITE_BLOCK | SPRITE_FLOOR, 600, 0, -3000, -4000, false, -3000},
        {"floor sprite above", SPRITE_BLOCK | SPRITE_FLOOR, 0, 0, -3000, -1000, true, -3000},
        {"floor sprite out of reach", SPRITE_BLOCK | SPRITE_FLOOR, 700, 0, -3000, -4000, false, 0},
        {"one-sided floor sprite from above", SPRITE_BLOCK | SPRITE_FLOOR | SPRITE_ONESIDED, 0, 0, -3000,
         -4000, false, -3000},
        {"one-sided floor sprite from below", SPRITE_BLOCK | SPRITE_FLOOR | SPRITE_ONESIDED, 0, 0, -3000,
         -1000, true, -32768},
    };
    for (const sprite_row& r : rows) {
        SCOPED_TRACE(r.name);
        mapbuilder b;
        int room = b.add_sector(rect(0, 0, 4096, 4096, o), 0, -32768);
        int s = b.add_sprite(room, 2048 + r.sx + o, 2048 + r.sy + o, r.locz, TILE_PLAIN);
        b.sprite(s).cstat = r.cstat;
        ASSERT_EQ(load(b), 0);
        range_result got = range_at(2048 + o, 2048 + o, r.z, (int16_t)room);
        bool sprite_expected = r.ceiling ? r.expectz != -32768 : r.expectz != 0;
        if (r.ceiling) {
            EXPECT_EQ(got.ceilz, r.expectz);
            EXPECT_EQ(got.ceilhit, sprite_expected ? HIT_SPRITE + s : HIT_SECTOR + room);
            EXPECT_EQ(got.florhit, HIT_SECTOR + room);
        } else {
            EXPECT_EQ(got.florz, r.expectz);
            EXPECT_EQ(got.florhit, sprite_expected ? HIT_SPRITE + s : HIT_SECTOR + room);
            EXPECT_EQ(got.ceilhit, HIT_SECTOR + room);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Offsets, FloorCeilingRange, ::testing::Values(0, BIGOFFSET));

}  // namespace
