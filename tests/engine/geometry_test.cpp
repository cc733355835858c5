// Geometry queries: point in sector over convex, concave and holed sectors,
// the sector search order, the random generator, vector angles, rotation,
// sloped plane heights and floor tilting.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/game_folder_fixture.h"
#include "geometry.h"
#include "palwriter.h"
#include "tables.h"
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

namespace {
// Math tables from our own tables.dat, read once per program through a game folder.
class GeometryTables : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        put("tables.dat", build_tables_dat());
        ASSERT_EQ(init_math_tables(), 0) << tableserror;
        ASSERT_EQ(read_tables_file(), 0) << tableserror;
    }
};

// The angle the arctangent table itself gives, for comparing generic vectors.
int32_t expected_angle(int32_t dx, int32_t dy) {
    double a = std::atan2((double)dy, (double)dx) * 1024.0 / M_PI;
    return (int32_t)std::lround(a < 0 ? a + 2048 : a) & 2047;
}
}  // namespace

TEST_F(GeometryTables, VectorAngle) {
    struct {
        int32_t dx, dy, angle;
    } cases[] = {
        {0, 0, 0},         {1, 0, 0},        {0, 1, 512},      {-1, 0, 1024},     {0, -1, 1536},
        {5, 5, 256},       {-5, 5, 768},     {5, -5, 1792},    {-5, -5, 1280},    {INT32_MIN, 0, 1024},
        {0, INT32_MIN, 1536}, {INT32_MIN, INT32_MIN, 1280},
    };
    for (auto& c : cases) EXPECT_EQ(vector_angle(c.dx, c.dy), c.angle) << c.dx << "," << c.dy;
    // extremes just off the diagonals: 160 dx / dy needs 64 bits
    EXPECT_NEAR(vector_angle(INT32_MAX, INT32_MIN), 1792, 2);
    EXPECT_NEAR(vector_angle(INT32_MIN, INT32_MAX), 768, 2);
    // generic vectors in every octant follow the table within its resolution
    for (int32_t a = 0; a < 2048; a += 37) {
        int32_t dx = (int32_t)std::lround(100000 * std::cos(a * M_PI / 1024));
        int32_t dy = (int32_t)std::lround(100000 * std::sin(a * M_PI / 1024));
        int32_t got = vector_angle(dx, dy), want = expected_angle(dx, dy);
        int32_t diff = ((got - want + 1024) & 2047) - 1024;
        EXPECT_LE(std::abs(diff), 3) << "angle " << a << ": " << got << " vs " << want;
    }
}

TEST_F(GeometryTables, RotateAroundPivot) {
    int32_t x, y;
    rotate_around_pivot(1000, -2000, 1100, -2000, 512, &x, &y);
    EXPECT_EQ(x, 1000);
    EXPECT_EQ(y, -1900);
    rotate_around_pivot(1000, -2000, 1100, -2000, 1024, &x, &y);
    EXPECT_EQ(x, 900);
    EXPECT_EQ(y, -2000);
    rotate_around_pivot(0, 0, 100, 0, 0, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 0);
    // far from the pivot the products pass 32 bits
    rotate_around_pivot(0, 0, 1000000000, 0, 512, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1000000000);
}

TEST_F(GeometryTables, SlopedHeightsAndTilting) {
    mapbuilder b;
    // first wall (0,0)->(1024,0): heights change with y
    int flat = b.add_sector(mapbuilder::rect(0, 0, 1024, 1024), 8192, -8192);
    int diag = b.add_sector(std::vector<mappoint>{{2000, 0}, {3000, 700}, {2600, 1800}, {1700, 900}}, 4096, -4096);
    b.set_floor_slope(flat, 256);    // one z unit per unit of y
    b.set_ceiling_slope(flat, -512);
    ASSERT_EQ(b.load_into_world(), 0);

    struct {
        int32_t x, y, ceil, floor;
    } cases[] = {
        {0, 0, -8192, 8192},   {500, 0, -8192, 8192},  {0, 512, -9216, 8704},
        {700, 1024, -10240, 9216}, {0, -100, -7992, 8092},   // outside the sector the planes go on
    };
    for (auto& c : cases) {
        int32_t cz, fz;
        plane_heights_at(flat, c.x, c.y, &cz, &fz);
        EXPECT_EQ(cz, c.ceil) << c.x << "," << c.y;
        EXPECT_EQ(fz, c.floor) << c.x << "," << c.y;
        EXPECT_EQ(ceiling_height_at(flat, c.x, c.y), c.ceil);
        EXPECT_EQ(floor_height_at(flat, c.x, c.y), c.floor);
    }
    // without the 0x2 flag the slope value is ignored
    sectortab[flat].floorflags &= (uint16_t)~SECTOR_SLOPED;
    EXPECT_EQ(floor_height_at(flat, 0, 512), 8192);

    // tilting through a point, then reading the height there
    struct {
        int sector;
        int32_t x, y, z;
    } tilts[] = {{flat, 512, 512, 8192 + 1000}, {flat, 100, 900, 8192 - 3000}, {diag, 2500, 800, 4096 + 777},
                 {diag, 2300, 700, 4096 - 2500}};
    for (auto& t : tilts) {
        tilt_floor_through_point(t.sector, t.x, t.y, t.z);
        EXPECT_TRUE(sectortab[t.sector].floorflags & SECTOR_SLOPED);
        EXPECT_NEAR(floor_height_at(t.sector, t.x, t.y), t.z, 8) << t.x << "," << t.y;
    }
    EXPECT_EQ(sectortab[flat].floorslope, -(3000 * 256 * 1024) / (900 * 1024));
    // a point on the first wall's line changes nothing; a level target clears the flag
    int16_t before = sectortab[diag].floorslope;
    tilt_floor_through_point(diag, 2500, 350, 0);
    EXPECT_EQ(sectortab[diag].floorslope, before);
    tilt_floor_through_point(diag, 2500, 800, 4096);
    EXPECT_EQ(sectortab[diag].floorslope, 0);
    EXPECT_FALSE(sectortab[diag].floorflags & SECTOR_SLOPED);
    EXPECT_EQ(floor_height_at(diag, 2500, 800), 4096);
}
