// The sector-effector pass through the harness: a room with a square inner
// sector driven by one effector kind. After N tics the sector's wall points
// are where the movement puts them, what stands on it goes along, and the
// sprite lists stay whole. Bad effector data from a map is harmless.
#include <gtest/gtest.h>

#include <vector>

#include "actors/actor.h"
#include "actors/spawn.h"
#include "geometry.h"
#include "player/player.h"
#include "sim_harness.h"
#include "world.h"

namespace {

constexpr int32_t CX = 6144, CY = 6144, HALF = 512;

struct effectorspec {
    int16_t kind, hitag, angle;
    int16_t sectorlotag, sectorextra;
    uint16_t floorflags;
    bool pivot;   // a kind-1 pivot at the centre with the same channel
};

// A 12288-square room, the player in its corner, and the moving square in
// the middle with its effector at the centre (and a barrel 256 east of it).
mapbuilder mover_map(const effectorspec& spec) {
    mapbuilder b;
    int room = b.add_sector(mapbuilder::rect(0, 0, 12288, 12288), 0, -16384);
    b.add_loop(room, mapbuilder::rect(CX - HALF, CY - HALF, CX + HALF, CY + HALF));
    int mover = b.add_sector(mapbuilder::rect(CX - HALF, CY - HALF, CX + HALF, CY + HALF), 0, -16384);
    b.sector(mover).lotag = spec.sectorlotag;
    b.sector(mover).extravalue = spec.sectorextra;
    b.sector(mover).floorflags |= spec.floorflags;
    b.link_portals();
    int e = b.add_sprite(mover, CX, CY, 0, 1);
    b.sprite(e).lotag = spec.kind;
    b.sprite(e).hitag = spec.hitag;
    b.sprite(e).angle = spec.angle;
    if (spec.pivot) {
        int p = b.add_sprite(mover, CX, CY, 0, 1);
        b.sprite(p).lotag = 1;
        b.sprite(p).hitag = spec.hitag;
    }
    b.add_sprite(mover, CX + 256, CY, 0, 1228);
    b.set_start(1024, 1024, -8192, 0);
    return b;
}

int16_t effector_of_kind(int kind) {
    for (int s : sim_status_sprites(STAT_EFFECTOR))
        if (spritetab[s].lotag == kind) return (int16_t)s;
    return -1;
}

int16_t mover_sector() {
    int16_t s = -1;
    find_point_sector(CX, CY, &s);
    return s;
}

// The corner points of the moving square, in wall order.
std::vector<mappoint> square_points(int16_t sector) {
    std::vector<mappoint> out;
    const sectorrec& sec = sectortab[sector];
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) out.push_back({walltab[w].locx, walltab[w].locy});
    return out;
}

int16_t sprite_of_tile(int16_t sector, int16_t tile) {
    for (int s : sim_sector_sprites(sector))
        if (spritetab[s].tile == tile) return (int16_t)s;
    return -1;
}

}  // namespace

// Sliding door: opened, it slides 16 units a tic along its angle until it has
// slid its travel (sector extravalue >> 3 steps), then stays; closed, it comes
// back to the exact rest points.
TEST(Effectors, SlidingDoorOpensAndClosesToExactPoints) {
    struct row { int16_t angle; int32_t ux, uy; };
    const row rows[] = {{0, 16, 0}, {512, 0, 16}, {1024, -16, 0}, {1536, 0, -16}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.angle);
        simsetup s;
        s.map = [&] { return mover_map({15, 5, r.angle, 0, 80, 0, false}); };
        ASSERT_EQ(sim_start(s), 0) << simerror;
        const int16_t sec = mover_sector(), e = effector_of_kind(15);
        ASSERT_GE(sec, 0);
        ASSERT_GE(e, 0);
        const std::vector<mappoint> rest = square_points(sec);
        const int16_t barrel = sprite_of_tile(sec, 1228);
        ASSERT_GE(barrel, 0);
        const int32_t bx = spritetab[barrel].locx, by = spritetab[barrel].locy;

        const int32_t steps = spritetab[e].vely >> 3;
        ASSERT_GT(steps, 0);
        actortab[e].actionpointer = 1;
        sim_run(steps + 5);
        std::vector<mappoint> open = square_points(sec);
        for (size_t k = 0; k < rest.size(); k++) {
            EXPECT_EQ(open[k].x, rest[k].x + steps * r.ux);
            EXPECT_EQ(open[k].y, rest[k].y + steps * r.uy);
        }
        EXPECT_EQ(actortab[e].actionpointer, 0);   // finished
        EXPECT_EQ(spritetab[barrel].locx, bx);   // a door carries nothing
        EXPECT_EQ(spritetab[barrel].locy, by);
        EXPECT_EQ(check_sprite_lists(), 0);

        // the operator turns the door round as it gives the command
        spritetab[e].angle = (int16_t)((spritetab[e].angle + 1024) & 2047);
        actortab[e].actionpointer = 2;
        sim_run(steps + 5);
        std::vector<mappoint> shut = square_points(sec);
        for (size_t k = 0; k < rest.size(); k++) {
            EXPECT_EQ(shut[k].x, rest[k].x);
            EXPECT_EQ(shut[k].y, rest[k].y);
        }
    }
}

// Turning sector about a pivot: a quarter turn takes every corner offset
// (dx, dy) to (-dy, dx), a whole turn brings every corner home; a sprite on
// a carrying floor (flag 0x40) turns with it.
TEST(Effectors, TurningSectorQuarterAndWholeTurn) {
    simsetup s;
    s.map = [] { return mover_map({0, 7, 512, 0, 16, 0x40, true}); };
    ASSERT_EQ(sim_start(s), 0) << simerror;
    const int16_t sec = mover_sector();
    ASSERT_GE(sec, 0);
    ASSERT_GE(effector_of_kind(0), 0);
    const std::vector<mappoint> rest = square_points(sec);
    const int16_t barrel = sprite_of_tile(sec, 1228);
    ASSERT_GE(barrel, 0);
    const int32_t q = sectortab[sec].extravalue >> 3;
    ASSERT_TRUE(q > 0 && 512 % q == 0) << q;
    sim_run(512 / q);
    // the effector rides w3 units out from the pivot along its angle
    const int16_t e = effector_of_kind(0);
    const int32_t ex = spritetab[e].locx, ey = spritetab[e].locy;
    std::vector<mappoint> qp = square_points(sec);
    for (size_t k = 0; k < rest.size(); k++) {
        EXPECT_EQ(qp[k].x, ex - (rest[k].y - CY)) << k;
        EXPECT_EQ(qp[k].y, ey + (rest[k].x - CX)) << k;
    }
    // the barrel turns a step at a time, so it gathers rounding
    EXPECT_NEAR(spritetab[barrel].locx, CX, 16);
    EXPECT_NEAR(spritetab[barrel].locy, CY + 256, 16);
    EXPECT_EQ(check_sprite_lists(), 0);
    sim_run(3 * 512 / q);
    std::vector<mappoint> whole = square_points(sec);
    for (size_t k = 0; k < rest.size(); k++) {
        EXPECT_EQ(whole[k].x, rest[k].x + spritetab[e].locx - CX) << k;
        EXPECT_EQ(whole[k].y, rest[k].y + spritetab[e].locy - CY) << k;
    }
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Conveyor: a sprite on it is pushed along the angle, the floor pans.
TEST(Effectors, ConveyorPushesSpritesAlongItsAngle) {
    simsetup s;
    s.map = [] { return mover_map({24, 0, 0, 0, 64, 0, false}); };
    ASSERT_EQ(sim_start(s), 0) << simerror;
    const int16_t sec = mover_sector(), e = effector_of_kind(24);
    ASSERT_GE(e, 0);
    // a plain sprite is pushed; a dormant one (the barrel) is not
    const int16_t plain = insert_actor_sprite(sec, CX, CY - 256, 0, 1228, 0, 32, 32, 0, 0, 0, -1, 0);
    const int16_t barrel = sprite_of_tile(sec, 1228) == plain ? -1 : sprite_of_tile(sec, 1228);
    ASSERT_GE(plain, 0);
    const int32_t bx = barrel >= 0 ? spritetab[barrel].locx : 0;
    const int32_t vely = spritetab[e].vely;
    const uint8_t pan0 = sectortab[sec].floorxpan;
    sim_run(4);
    const int32_t dx = (16384 * vely) >> 18;
    EXPECT_EQ(spritetab[plain].locx, CX + 4 * (dx >> 2));
    EXPECT_EQ(spritetab[plain].locy, CY - 256);
    if (barrel >= 0 && spritetab[barrel].status == STAT_DORMANT) EXPECT_EQ(spritetab[barrel].locx, bx);
    EXPECT_EQ(sectortab[sec].floorxpan, (uint8_t)(pan0 + 4 * (vely >> 7)));
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Bad map data: a turning sector without a pivot refuses the level at
// set-up; zero and huge speeds, odd commands and bad partners run without a
// crash and keep the lists whole.
TEST(Effectors, BadEffectorDataIsHarmless) {
    const effectorspec rows[] = {
        {15, 0, 0, 0, 0, 0, false},        // no travel
        {15, 0, 0, 0, 32767, 0, false},    // huge travel
        {0, 3, 0, 0, 32767, 0x40, true},   // huge turn speed
        {0, 3, 0, 30, 200, 0x40, true},    // turning door
        {11, 0, 0, 0, 32767, 0, false},    // swinging door, huge speed
        {24, 0, 0, 0, -32768, 0, false},   // conveyor, huge negative speed
        {30, 0, 0, 0, 0, 0, false},        // lift car without locators
    };
    for (const effectorspec& r : rows) {
        SCOPED_TRACE(r.kind);
        simsetup s;
        s.map = [&] { return mover_map(r); };
        if (sim_start(s) != 0) continue;   // refused at set-up with a message
        const int16_t e = effector_of_kind(r.kind);
        if (e >= 0) {
            actortab[e].actionpointer = 7;   // odd command word
            spritetab[e].extravalue = 1;
        }
        sim_run(200);
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// Train engine: runs toward its first locator at the sector's full speed,
// carrying the sector's sprites; with its locators gone it stops.
TEST(Effectors, TrainRunsTowardItsLocatorCarryingSprites) {
    simsetup s;
    s.map = [] {
        mapbuilder b = mover_map({6, 0, 0, 0, 64, 0, false});
        int l0 = b.add_sprite(0, CX + 4096, CY, 0, 6);
        b.sprite(l0).lotag = 0;
        int l1 = b.add_sprite(0, CX - 4096, CY, 0, 6);
        b.sprite(l1).lotag = 1;
        return b;
    };
    ASSERT_EQ(sim_start(s), 0) << simerror;
    const int16_t sec = mover_sector(), e = effector_of_kind(6);
    ASSERT_GE(e, 0);
    const int16_t barrel = sprite_of_tile(sec, 1228);
    ASSERT_GE(barrel, 0);
    const std::vector<mappoint> rest = square_points(sec);
    const int32_t bx = spritetab[barrel].locx, speed = sectortab[sec].extravalue;
    ASSERT_GT(speed, 0);
    const int tics = (4096 - 1024) / speed - 1;
    ASSERT_GT(tics, 0);
    sim_run(tics);
    std::vector<mappoint> moved = square_points(sec);
    for (size_t k = 0; k < rest.size(); k++) {
        EXPECT_EQ(moved[k].x, rest[k].x + tics * speed) << k;
        EXPECT_EQ(moved[k].y, rest[k].y) << k;
    }
    EXPECT_EQ(spritetab[barrel].locx, bx + tics * speed);
    EXPECT_EQ(check_sprite_lists(), 0);

    for (int l : sim_status_sprites(STAT_LOCATOR)) remove_sprite(l);
    spritetab[e].parent = -1;
    sim_run(10);
    EXPECT_EQ(spritetab[e].velx, 0);
    EXPECT_EQ(check_sprite_lists(), 0);
}
