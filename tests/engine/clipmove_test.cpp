// Clipped movement: a table of moves in generated maps (walls, portals with
// steps and ceiling drops, slopes, pillars, face, wall and floor sprites),
// each run at the origin and at an offset where products leave 32 bits; the
// box test; the acute corner; and a property test over random moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include "collision_fixture.h"

using namespace collision_test;

namespace {

constexpr int32_t WALLDIST = 128, CEILDIST = 1024, FLOORDIST = 1024;

// The open rooms of the fixture, the east sector's floor flags and slope set.
openrooms build_step_map(mapbuilder& b, int32_t o, int32_t eastfloor, int32_t eastceil,
                         uint16_t eastfloorflags = 0, int16_t eastslope = 0) {
    openrooms m = build_open_rooms(b, o, eastfloor, eastceil);
    b.sector(m.east).floorflags = eastfloorflags;
    if (eastslope) b.set_floor_slope(m.east, eastslope);
    return m;
}

enum class expect_kind { nothing, wall, sprite };

struct move_case {
    const char* name;
    // builds the map; returns the start sector and fills the expected wall or sprite
    std::function<int(mapbuilder&, int32_t o, int* expectindex)> build;
    int32_t x, y, z;        // start, relative to the offset
    int32_t mx, my;         // move in world units (velocity = move << 14)
    int32_t ex, ey;         // expected end, relative to the offset
    expect_kind kind;
    int expectsector;       // -2: the start sector, else the map's sector index
};

int wall_at(mapbuilder& b, int sector, int32_t x, int32_t y, int32_t o) {
    int w = b.find_wall(sector, x + o, y + o);
    if (w < 0) ADD_FAILURE() << "no wall at " << x << "," << y;
    return w;
}

auto step_map(int32_t eastfloor, int32_t eastceil, int32_t wx, int32_t wy, uint16_t flags = 0,
              int16_t slope = 0) {
    return [=](mapbuilder& b, int32_t o, int* idx) {
        openrooms m = build_step_map(b, o, eastfloor, eastceil, flags, slope);
        *idx = wall_at(b, m.room, wx, wy, o);
        return m.room;
    };
}

// A room with one sprite at (2500, 2048); cstat, kind and height by the caller.
auto sprite_map(uint16_t cstat, int32_t locz, int16_t angle = 0) {
    return [=](mapbuilder& b, int32_t o, int* idx) {
        int room = b.add_sector(rect(0, 0, 4096, 4096, o), 0, -32768);
        int s = b.add_sprite(room, 2500 + o, 2048 + o, locz, TILE_PLAIN);
        b.sprite(s).cstat = cstat;
        b.sprite(s).angle = angle;
        *idx = s;
        return room;
    };
}

const move_case move_cases[] = {
    // straight into a solid wall: stops one unit in front of the wall pushed out by walldist
    {"solid wall ahead", step_map(0, -32768, 4096, 4096), 2048, 2048, -4096, 0, 3000, 2048, 3967,
     expect_kind::wall, -2},
    // diagonal: the first slide shortens, the second runs along the wall to the goal's x
    {"slide along wall", step_map(0, -32768, 4096, 4096), 1000, 3000, -4096, 2000, 2000, 3000, 3967,
     expect_kind::wall, -2},
    {"step of 256 is climbed", step_map(-256, -32768, 0, 0), 3000, 2048, -1000, 2000, 0, 5000, 2048,
     expect_kind::nothing, 1},
    {"step of 257 blocks", step_map(-257, -32768, 4096, 1024), 3000, 2048, -1000, 2000, 0, 3967, 2048,
     expect_kind::wall, -2},
    {"step of 257 at z = floor - floordist + 1 blocks", step_map(-257, -32768, 4096, 1024), 3000, 2048,
     -1280, 2000, 0, 3967, 2048, expect_kind::wall, -2},
    {"step of 257 passed from floordist above", step_map(-257, -32768, 0, 0), 3000, 2048, -1281, 2000,
     0, 5000, 2048, expect_kind::nothing, 1},
    {"parallax floor never blocks", step_map(-8192, -32768, 0, 0, SECTOR_PARALLAX), 3000, 2048, -1000,
     2000, 0, 5000, 2048, expect_kind::nothing, 1},
    {"ceiling drop of 257 blocks within 1023", step_map(0, -32768 + 257, 4096, 1024), 3000, 2048,
     -32511 + 1023, 2000, 0, 3967, 2048, expect_kind::wall, -2},
    {"ceiling drop of 257 passed further down", step_map(0, -32768 + 257, 0, 0), 3000, 2048,
     -32511 + 1024, 2000, 0, 5000, 2048, expect_kind::nothing, 1},
    // sloped floor (-65/256 per unit from the east sector's first wall at y = 1024): the
    // step at the crossing point decides: -260 at y = 2048 blocks, -70 at y = 1300 does not
    {"sloped step blocks where it is high", step_map(0, -32768, 4096, 1024, 0, -65), 3000, 2048, -1000,
     2000, 0, 3967, 2048, expect_kind::wall, -2},
    {"sloped step passed where it is low", step_map(0, -32768, 0, 0, 0, -65), 3000, 1300, -1000, 2000,
     0, 5000, 1300, expect_kind::nothing, 1},
    // less than a unit: nothing moves; the arithmetic shift makes -1 a move of -1
    {"velocity below one unit", step_map(0, -32768, 0, 0), 2048, 2048, -4096, 0, 0, 2048, 2048,
     expect_kind::nothing, -2},
    {"pillar", [](mapbuilder& b, int32_t o, int* idx) {
         int room = b.add_sector(rect(0, 0, 4096, 4096, o), 0, -32768);
         b.add_loop(room, rect(2400, 1800, 2800, 2300, o));
         // the inner loop is stored turned: its west face runs (2400,1800)-(2400,2300)
         *idx = wall_at(b, room, 2400, 1800, o);
         return room;
     },
     1000, 2048, -4096, 2000, 0, 2271, 2048, expect_kind::wall, -2},
    // face sprite: clip box of walldist + 4 clipdist = 256 around it
    {"blocking face sprite", sprite_map(SPRITE_BLOCK, 0), 1000, 2048, -4096, 2000, 0, 2243, 2048,
     expect_kind::sprite, -2},
    {"face sprite without the mask bits", sprite_map(SPRITE_HITSCAN, 0), 1000, 2048, -4096, 2000, 0,
     3000, 2048, expect_kind::nothing, -2},
    {"invisible face sprite still blocks", sprite_map(SPRITE_BLOCK | SPRITE_INVISIBLE, 0), 1000, 2048,
     -4096, 2000, 0, 2243, 2048, expect_kind::sprite, -2},
    {"face sprite far below passes", sprite_map(SPRITE_BLOCK, 30000), 1000, 2048, -4096, 2000, 0, 3000,
     2048, expect_kind::nothing, -2},
    // wall sprite at angle 0: a segment along y, 1024 long; the clip line lies
    // (sin 768 x walldist) >> 14 = 90 in front of it
    {"wall sprite from behind", sprite_map(SPRITE_BLOCK | SPRITE_WALL, 0), 1000, 2048, -4096, 2000, 0,
     2409, 2048, expect_kind::sprite, -2},
    {"one-sided wall sprite from behind passes",
     sprite_map(SPRITE_BLOCK | SPRITE_WALL | SPRITE_ONESIDED, 0), 1000, 2048, -4096, 2000, 0, 3000, 2048,
     expect_kind::nothing, -2},
    // beyond the sprite's end (y > 2560) the end cap (2410, 2650)-(2590, 2650) blocks,
    // from behind a one-sided sprite too
    {"one-sided wall sprite's end cap blocks from behind",
     sprite_map(SPRITE_BLOCK | SPRITE_WALL | SPRITE_ONESIDED, 0), 2450, 3000, -4096, 0, -2000, 2450,
     2651, expect_kind::sprite, -2},
    {"one-sided wall sprite from its front", sprite_map(SPRITE_BLOCK | SPRITE_WALL | SPRITE_ONESIDED, 0),
     4000, 2048, -4096, -2000, 0, 2591, 2048, expect_kind::sprite, -2},
    // floor sprite 1024 square at z -2048: blocks movers within (locz - floordist, locz + 1024)
    {"floor sprite at mover height", sprite_map(SPRITE_BLOCK | SPRITE_FLOOR, -2048), 1000, 2048, -2048,
     2000, 0, 1897, 2048, expect_kind::sprite, -2},
    {"floor sprite below the mover's reach", sprite_map(SPRITE_BLOCK | SPRITE_FLOOR, -2048), 1000, 2048,
     -4096, 2000, 0, 3000, 2048, expect_kind::nothing, -2},
    {"one-sided floor sprite seen from below passes",
     sprite_map(SPRITE_BLOCK | SPRITE_FLOOR | SPRITE_ONESIDED, -2048), 1000, 2048, -1500, 2000, 0, 3000,
     2048, expect_kind::nothing, -2},
    {"y-flipped one-sided floor sprite blocks from below",
     sprite_map(SPRITE_BLOCK | SPRITE_FLOOR | SPRITE_ONESIDED | SPRITE_YFLIP, -2048), 1000, 2048, -1500,
     2000, 0, 1897, 2048, expect_kind::sprite, -2},
};

class MoveTable : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override { setup_tables(); }
};

TEST_P(MoveTable, EndPositionsAndHitCodes) {
    const int32_t o = GetParam();
    for (const move_case& c : move_cases) {
        SCOPED_TRACE(c.name);
        mapbuilder b;
        int idx = -1;
        int start = c.build(b, o, &idx);
        ASSERT_EQ(load(b), 0) << maploaderror;
        int32_t x = c.x + o, y = c.y + o;
        int16_t sect = (int16_t)start;
        int32_t xvel = c.mx * 16384, yvel = c.my * 16384;
        if (std::string(c.name) == "velocity below one unit") xvel = 16383;
        int32_t code = move_with_clipping(&x, &y, c.z, &sect, xvel, yvel, WALLDIST, CEILDIST,
                                          FLOORDIST, CLIPMASK_MOVE);
        EXPECT_EQ(x - o, c.ex);
        EXPECT_EQ(y - o, c.ey);
        switch (c.kind) {
        case expect_kind::nothing: EXPECT_EQ(code, 0); break;
        case expect_kind::wall: EXPECT_EQ(code, HIT_WALL + idx); break;
        case expect_kind::sprite: EXPECT_EQ(code, HIT_SPRITE + idx); break;
        }
        EXPECT_EQ(sect, c.expectsector == -2 ? start : c.expectsector);
        EXPECT_EQ(point_in_sector(x, y, sect), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Offsets, MoveTable, ::testing::Values(0, BIGOFFSET, -BIGOFFSET));

class ClipMove : public ::testing::Test {
protected:
    void SetUp() override { setup_tables(); }
};

TEST_F(ClipMove, NegativeVelocityOfOneUnitMovesOneUnit) {
    mapbuilder b;
    build_step_map(b, 0, 0, -32768);
    ASSERT_EQ(load(b), 0);
    int32_t x = 2048, y = 2048;
    int16_t s = 0;
    EXPECT_EQ(move_with_clipping(&x, &y, -4096, &s, -1, 0, WALLDIST, CEILDIST, FLOORDIST, CLIPMASK_MOVE), 0);
    EXPECT_EQ(x, 2047);
    EXPECT_EQ(y, 2048);
}

TEST_F(ClipMove, NothingToDoForZeroVelocityOrNoSector) {
    mapbuilder b;
    build_step_map(b, 0, 0, -32768);
    ASSERT_EQ(load(b), 0);
    int32_t x = 2048, y = 2048;
    int16_t s = 0;
    EXPECT_EQ(move_with_clipping(&x, &y, -4096, &s, 0, 0, WALLDIST, CEILDIST, FLOORDIST, CLIPMASK_MOVE), 0);
    s = -1;
    EXPECT_EQ(move_with_clipping(&x, &y, -4096, &s, 1 << 20, 0, WALLDIST, CEILDIST, FLOORDIST, CLIPMASK_MOVE), 0);
    EXPECT_EQ(s, -1);
    EXPECT_EQ(x, 2048);
}

TEST_F(ClipMove, SubUnitMoveStillFindsTheSector) {
    // a mover standing in the east sector but told it is in the room gets the east sector
    mapbuilder b;
    openrooms m = build_step_map(b, 0, 0, -32768);
    ASSERT_EQ(load(b), 0);
    int32_t x = 5000, y = 2048;
    int16_t s = (int16_t)m.room;
    EXPECT_EQ(move_with_clipping(&x, &y, -4096, &s, 100, 0, WALLDIST, CEILDIST, FLOORDIST, CLIPMASK_MOVE), 0);
    EXPECT_EQ(s, m.east);
}

TEST_F(ClipMove, AcuteCornerStopsTheMover) {
    // a thin wedge pointing west with its apex at the origin
    mapbuilder b;
    int s = b.add_sector(std::vector<mappoint>{{0, 0}, {8192, -1024}, {8192, 1024}}, 0, -32768);
    ASSERT_EQ(load(b), 0);
    int32_t x = 6000, y = 0;
    int16_t sect = (int16_t)s;
    int32_t code = move_with_clipping(&x, &y, -4096, &sect, -8000 << 14, 0, WALLDIST, CEILDIST,
                                      FLOORDIST, CLIPMASK_MOVE);
    EXPECT_EQ(hit_kind(code), HIT_WALL);
    EXPECT_EQ(sect, s);
    // stopped where the two walls pushed out by walldist meet, not at the apex:
    // at x the wedge is x / 8 wide each side, so walldist needs x >= 8 x 128
    EXPECT_GT(x, 900);
    EXPECT_LT(x, 6000);
    EXPECT_LE(std::abs(y), x / 8);
}

TEST_F(ClipMove, HitCodesAreSixteenBit) {
    EXPECT_EQ(hit_kind(HIT_SPRITE + 4095), HIT_SPRITE);
    EXPECT_EQ(hit_index(HIT_SPRITE + 4095), 4095);
    EXPECT_EQ(hit_index(HIT_WALL + 8191), 8191);
    EXPECT_EQ(hit_kind(HIT_SECTOR + 1023), HIT_SECTOR);
    EXPECT_EQ(hit_index(HIT_SECTOR + 1023), 1023);
    // a code kept in a signed 16-bit field still tells its kind
    int16_t stored = (int16_t)(HIT_SPRITE + 7);
    EXPECT_EQ(hit_kind(stored), HIT_SPRITE);
    EXPECT_EQ(hit_index(stored), 7);
}

// The box test: a square of half-size 100 around (1000, 1000).
TEST(SegmentTouchesBox, Table) {
    struct row {
        int32_t x1, y1, x2, y2, expect;
    };
    const row rows[] = {
        {800, 1000, 850, 1000, 0},      // entirely left of the square
        {1200, 500, 1200, 1500, 0},     // right of it
        {500, 1050, 1500, 1050, 2},     // through it, the centre behind the line
        {1500, 1050, 500, 1050, 1},     // the same line reversed: the centre in front
        {500, 950, 1500, 950, 1},       // the centre in front of a line going +x
        {500, 1099, 1500, 1099, 2},     // just inside the top edge
        {500, 1100, 1500, 1100, 0},     // on the top edge: outside (half-open square)
        {500, 900, 1500, 900, 0},       // along the bottom edge: not counted either
        {500, 901, 1500, 901, 1},       // just inside it
        {1000, 1210, 1210, 1000, 0},    // diagonal that misses the corner
        {850, 1140, 1140, 850, 1},      // diagonal that cuts the square, centre in front
        {1140, 850, 850, 1140, 2},      // the same, reversed
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.x1 << "," << r.y1 << " - " << r.x2 << "," << r.y2);
        EXPECT_EQ(segment_touches_box(1000, 1000, r.x1, r.y1, r.x2, r.y2, 100), r.expect);
        // far from the origin the answer is the same
        EXPECT_EQ(segment_touches_box(1000 + BIGOFFSET, 1000 - BIGOFFSET, r.x1 + BIGOFFSET,
                                      r.y1 - BIGOFFSET, r.x2 + BIGOFFSET, r.y2 - BIGOFFSET, 100),
                  r.expect);
    }
    // a long segment whose 32-bit products would wrap
    EXPECT_EQ(segment_touches_box(0, 0, -2000000000, 50, 2000000000, 60, 100), 2);
}

// ---- property: random moves never end inside a wall or outside every sector ----

struct lcg {
    uint32_t s;
    uint32_t next() { return (s = s * 1103515245u + 12345u) >> 8; }
    int32_t range(int32_t lo, int32_t hi) { return lo + (int32_t)(next() % (uint32_t)(hi - lo + 1)); }
};

// Euclidean distance from (x, y) to the segment, as a double.
double segment_distance(double x, double y, const wallrec& a, const wallrec& b) {
    double dx = b.locx - a.locx, dy = b.locy - a.locy;
    double t = ((x - a.locx) * dx + (y - a.locy) * dy) / (dx * dx + dy * dy);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    double px = a.locx + t * dx - x, py = a.locy + t * dy - y;
    return std::sqrt(px * px + py * py);
}

// Distance to the nearest wall of the map that a mover at z -512 may not
// pass: solid walls and portals into raised blocks.
double blocking_wall_distance(int32_t x, int32_t y) {
    double best = 1e30;
    for (int w = 0; w < wallcount; w++) {
        const wallrec& a = walltab[w];
        if (a.othersector >= 0 && sectortab[a.othersector].floorheight == 0) continue;
        best = std::min(best, segment_distance(x, y, a, walltab[a.nextpoint]));
    }
    return best;
}

// A 5 x 5 grid of 2048-unit rooms joined by portals; floors 0 except raised
// blocks (floor -4096) that a mover at z -512 must never enter; a pillar and
// an angled pillar in some rooms.
void build_grid(mapbuilder& b, int32_t o) {
    for (int gy = 0; gy < 5; gy++)
        for (int gx = 0; gx < 5; gx++) {
            int32_t x0 = gx * 2048, y0 = gy * 2048;
            bool raised = (gx * 7 + gy * 3) % 5 == 0;
            int s = b.add_sector(rect(x0, y0, x0 + 2048, y0 + 2048, o), raised ? -4096 : 0, -32768);
            if ((gx + gy) % 3 == 1) b.add_loop(s, rect(x0 + 800, y0 + 800, x0 + 1100, y0 + 1300, o));
            if ((gx + gy) % 3 == 2)
                b.add_loop(s, shifted({{x0 + 1024, y0 + 700}, {x0 + 1400, y0 + 1024}, {x0 + 1024, y0 + 1350},
                                       {x0 + 650, y0 + 1024}},
                                      o));
        }
    b.link_portals();
}

class RandomMoves : public ::testing::TestWithParam<int32_t> {
protected:
    void SetUp() override { setup_tables(); }
};

TEST_P(RandomMoves, NeverInsideAWallOrOutsideEverySector) {
    const int32_t o = GetParam();
    mapbuilder b;
    build_grid(b, o);
    ASSERT_EQ(load(b), 0) << maploaderror;
    lcg rng{12345};
    const int32_t z = -512;
    for (int mover = 0; mover < 200; mover++) {
        // start in a room that is not raised, clear of its walls
        int32_t x, y;
        int16_t s;
        do {
            x = rng.range(0, 5 * 2048 - 1) + o;
            y = rng.range(0, 5 * 2048 - 1) + o;
            s = -1;
            find_point_sector(x, y, &s);
        } while (s < 0 || sectortab[s].floorheight != 0 || blocking_wall_distance(x, y) <= 2 * WALLDIST);
        for (int step = 0; step < 100; step++) {
            int32_t xvel = rng.range(-600, 600) * 16384 + rng.range(0, 16383);
            int32_t yvel = rng.range(-600, 600) * 16384 + rng.range(0, 16383);
            int32_t px = x, py = y;
            move_with_clipping(&x, &y, z, &s, xvel, yvel, WALLDIST, CEILDIST, FLOORDIST, CLIPMASK_MOVE);
            ASSERT_GE(s, 0) << "from " << px - o << "," << py - o << " to " << x - o << "," << y - o;
            ASSERT_EQ(point_in_sector(x, y, s), 1);
            ASSERT_EQ(sectortab[s].floorheight, 0) << "climbed a raised block at " << x - o << "," << y - o << " from " << px - o << ","
                << py - o;
            ASSERT_GE(blocking_wall_distance(x, y), WALLDIST - 2)
                << "from " << px - o << "," << py - o << " to " << x - o << "," << y - o;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Offsets, RandomMoves, ::testing::Values(0, BIGOFFSET));

}  // namespace
