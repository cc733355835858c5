// Geometry queries: point in sector over convex, concave and holed sectors,
// the sector search order, and the world's random generator.
#include <gtest/gtest.h>

#include "geometry.h"
#include "mapbuild.h"
#include "world.h"

namespace {
// Sector 0: an L (concave); sector 1: a square with a square hole, beside it;
// sector 2: the square in the hole; portals between 0/1 and 1/2.
mapbuilder shapes(int32_t ox = 0, int32_t oy = 0) {
    mapbuilder b;
    std::vector<mappoint> ell = {{0, 0}, {2048, 0}, {2048, 1024}, {1024, 1024}, {1024, 2048}, {0, 2048}};
    for (auto& p : ell) p = {p.x + ox, p.y + oy};
    b.add_sector(ell, 0, -8192);
    // (2048, 1024) splits its west edge so the shared part matches the L's edge
    std::vector<mappoint> sq = {{2048, 0}, {4096, 0}, {4096, 2048}, {2048, 2048}, {2048, 1024}};
    for (auto& p : sq) p = {p.x + ox, p.y + oy};
    b.add_sector(sq, 0, -8192);
    b.add_loop(1, mapbuilder::rect(ox + 2560, oy + 512, ox + 3584, oy + 1536));
    b.add_sector(mapbuilder::rect(ox + 2560, oy + 512, ox + 3584, oy + 1536), 512, -8192);
    EXPECT_EQ(b.link_portals(), 5);
    return b;
}
}  // namespace

TEST(Geometry, PointInSectorOverConcaveAndHoledSectors) {
    struct {
        int32_t x, y;
        int sector;   // the one sector that holds the point, -1 for none
    } cases[] = {
        {100, 100, 0},   {1500, 500, 0},  {500, 1500, 0},  {1500, 1500, -1},   // the L's notch is outside
        {2300, 300, 1},  {3000, 1000, 2}, {2300, 1800, 1}, {5000, 1000, -1},
        {-1, 100, -1},   {2048, 500, -1}, // on the shared edge: exactly one of the two
    };
    for (int32_t off : {0, 3000000, -2000000000}) {   // far from the origin the products need 64 bits
        ASSERT_EQ(shapes(off, off / 2).load_into_world(), 0);
        for (auto& c : cases) {
            int32_t x = c.x + off, y = c.y + off / 2;
            int holders = 0, holder = -1;
            for (int s = 0; s < sectorcount; s++)
                if (point_in_sector(x, y, s) == 1) holders++, holder = s;
            if (c.x == 2048) {
                EXPECT_EQ(holders, 1) << "shared edge at offset " << off;
            } else {
                EXPECT_EQ(holder, c.sector) << c.x << "," << c.y << " offset " << off;
                EXPECT_LE(holders, 1);
            }
        }
    }
    // walls a billion units from the point (the left edge passes x = -2^28 at
    // y = 2^29): the cross products need 64 bits
    mapbuilder big;
    big.add_sector(std::vector<mappoint>{{-1 << 30, -1 << 30}, {1 << 30, -1 << 30}, {0, 1 << 30}}, 0, -8192);
    ASSERT_EQ(big.load_into_world(), 0);
    EXPECT_EQ(point_in_sector(0, 0, 0), 1);
    EXPECT_EQ(point_in_sector(-(1 << 28) + 1000, 1 << 29, 0), 1);
    EXPECT_EQ(point_in_sector(-(1 << 28) - 1000, 1 << 29, 0), 0);
    EXPECT_EQ(point_in_sector(INT32_MAX, INT32_MIN, 0), 0);
    EXPECT_EQ(point_in_sector(100, 100, -1), -1);
    EXPECT_EQ(point_in_sector(100, 100, sectorcount), -1);
}

TEST(Geometry, FindPointSectorTriesItselfThenNeighboursThenAll) {
    mapbuilder b = shapes();
    // sector 3 overlaps sector 1's corner; sector 1's neighbour 2 comes first in its walls
    b.add_sector(mapbuilder::rect(2100, 100, 2400, 400), 0, -1000);
    ASSERT_EQ(b.load_into_world(), 0);
    struct {
        int32_t x, y;
        int16_t from, want;
    } cases[] = {
        {2300, 300, 1, 1},    // already there: unchanged even though sector 3 also holds it
        {2300, 300, 0, 1},    // neighbour of 0 before the full scan (which would give 3)
        {2300, 300, 2, 1},
        {2300, 300, -1, 3},   // full scan from the last sector down
        {2300, 300, 900, 3},  // out of range: no neighbour step
        {3000, 1000, 0, 2},
        {9000, 9000, 1, -1},
    };
    for (auto& c : cases) {
        int16_t s = c.from;
        find_point_sector(c.x, c.y, &s);
        EXPECT_EQ(s, c.want) << c.x << "," << c.y << " from " << c.from;
    }
}

TEST(Geometry, RandomGeneratorSequence) {
    gamerandstate = 0;
    EXPECT_EQ(engine_random(), 0);
    EXPECT_EQ(engine_random(), 420);
    EXPECT_EQ(gamerandstate, 27584621u + 1u);
    gamerandstate = 0xFFFFFFFFu;   // wraps modulo 2^32
    EXPECT_EQ(engine_random(), (int32_t)((0xFFFFFFFFu * 27584621u + 1u) >> 16));
}
