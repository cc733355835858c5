// The wall grids of large sectors: a box query returns, in ascending order,
// every wall whose box meets the query box; the grid follows walls moved by
// move_wall_vertex and a newly loaded map; the point test through the grid
// answers as the test over every wall; moves among many pillars never end
// inside one. At the origin and where products leave 32 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "collision/collision_local.h"
#include "collision_fixture.h"

using namespace collision_test;

namespace {

struct lcg {
    uint32_t s;
    uint32_t next() { return (s = s * 1103515245u + 12345u) >> 8; }
    int32_t range(int32_t lo, int32_t hi) { return lo + (int32_t)(next() % (uint32_t)(hi - lo + 1)); }
};

// A hall 16384 x 8192 with 12 x 6 pillars of 200 x 200 (292 walls).
constexpr int32_t HALLW = 16384, HALLH = 8192;
void load_pillared_hall(int32_t o) {
    mapbuilder b;
    const int s = b.add_sector(rect(0, 0, HALLW, HALLH, o), 0, -16384);
    for (int i = 0; i < 12; i++)
        for (int j = 0; j < 6; j++) {
            const int32_t x = 600 + i * 1300, y = 500 + j * 1300;
            b.add_loop(s, rect(x, y, x + 200, y + 200, o));
        }
    ASSERT_EQ(b.load_into_world(), 0) << maploaderror;
    ASSERT_GE(sectortab[0].walls, collision::GRIDMINWALLS);
}

// Every wall of sector 0 whose box meets the box, by looking at each.
std::vector<int16_t> walls_meeting(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    std::vector<int16_t> v;
    for (int w = sectortab[0].firstwall; w < sectortab[0].firstwall + sectortab[0].walls; w++) {
        const wallrec &a = walltab[w], &b = walltab[a.nextpoint];
        if (std::max(a.locx, b.locx) < x0 || std::min(a.locx, b.locx) > x1 || std::max(a.locy, b.locy) < y0 ||
            std::min(a.locy, b.locy) > y1)
            continue;
        v.push_back((int16_t)w);
    }
    return v;
}

void expect_queries_complete(lcg& rng, int32_t o, const char* when) {
    int16_t out[MAXWALLS];
    for (int q = 0; q < 300; q++) {
        const int64_t x0 = o + rng.range(-1000, HALLW + 1000), y0 = o + rng.range(-1000, HALLH + 1000);
        const int64_t x1 = x0 + rng.range(0, q % 10 == 0 ? 20000 : 3000), y1 = y0 + rng.range(0, 3000);
        const int n = collision::sector_walls_in_box(0, x0, y0, x1, y1, out);
        ASSERT_GE(n, 0);
        const std::vector<int16_t> got(out, out + n);
        ASSERT_TRUE(std::is_sorted(got.begin(), got.end()) && std::adjacent_find(got.begin(), got.end()) == got.end())
            << when;
        for (int16_t w : walls_meeting(x0, y0, x1, y1))
            ASSERT_TRUE(std::binary_search(got.begin(), got.end(), w))
                << when << ": wall " << w << " missing from the box " << x0 - o << "," << y0 - o << " .. " << x1 - o
                << "," << y1 - o;
    }
}

class WallGrid : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override { setup_tables(); }
};

TEST_P(WallGrid, BoxQueriesReturnEveryWallNearInOrderAndFollowMovedWalls) {
    const int32_t o = GetParam();
    load_pillared_hall(o);
    lcg rng{31337};
    expect_queries_complete(rng, o, "as loaded");
    // a pillar's corner dragged across the hall, as a moving sector does
    const int corner = sectortab[0].firstwall + 4;
    move_wall_vertex((int16_t)corner, o + HALLW - 300, o + HALLH - 300);
    expect_queries_complete(rng, o, "after a moved vertex");
    // another map in the same sector slot
    mapbuilder b;
    b.add_sector(rect(0, 0, 4096, 4096, o), 0, -16384);
    ASSERT_EQ(b.load_into_world(), 0);
    int16_t out[MAXWALLS];
    EXPECT_EQ(collision::sector_walls_in_box(0, o, o, o + 4096, o + 4096, out), -1) << "a small sector is scanned whole";
    load_pillared_hall(o);
    expect_queries_complete(rng, o, "reloaded");
}

TEST_P(WallGrid, PointTestAnswersAsEveryWall) {
    const int32_t o = GetParam();
    load_pillared_hall(o);
    lcg rng{4711};
    for (int k = 0; k < 3000; k++) {
        // points anywhere, and on the pillars' edges and corners
        int32_t x = o + rng.range(-500, HALLW + 500), y = o + rng.range(-500, HALLH + 500);
        if (k % 3 == 0) {
            const wallrec& w = walltab[sectortab[0].firstwall + 4 + rng.range(0, sectortab[0].walls - 5)];
            x = w.locx + (k % 2 ? 0 : rng.range(-1, 1));
            y = w.locy + rng.range(-150, 150) * (k % 2);
        }
        ASSERT_EQ(collision::point_in_sector_near(x, y, 0), point_in_sector(x, y, 0)) << x - o << "," << y - o;
    }
}

TEST_P(WallGrid, MovesAmongPillarsNeverEndInsideOne) {
    const int32_t o = GetParam();
    load_pillared_hall(o);
    lcg rng{2024};
    for (int mover = 0; mover < 60; mover++) {
        int32_t x = o + rng.range(300, HALLW - 300), y = o + rng.range(300, HALLH - 300);
        int16_t s = 0;
        if (point_in_sector(x, y, 0) != 1) continue;   // inside a pillar
        for (int step = 0; step < 60; step++) {
            const int32_t xvel = rng.range(-500, 500) * 16384, yvel = rng.range(-500, 500) * 16384;
            move_with_clipping(&x, &y, -512, &s, xvel, yvel, 128, 1024, 1024, CLIPMASK_MOVE);
            ASSERT_EQ(s, 0);
            ASSERT_EQ(point_in_sector(x, y, 0), 1) << "inside a pillar at " << x - o << "," << y - o;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Offsets, WallGrid, ::testing::Values(0, BIGOFFSET));

}  // namespace
