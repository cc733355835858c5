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
#include "movermap.h"
#include "sectors/effector_setup.h"
#include "sectors/sectorops.h"
#include "script/interp_hooks.h"
#include "shell/gameoptions.h"
#include "sim/ticrunner.h"
#include "tables.h"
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
    // level entry gives every sector speed 256; a speed marker sets another
    int m = b.add_sprite(mover, CX - 128, CY - 128, 0, 10);
    b.sprite(m).lotag = spec.sectorextra;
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
    s.map = [] { return mover_map({0, 7, 512, 0, 256, 0x40, true}); };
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
    if (barrel >= 0 && spritetab[barrel].status == STAT_DORMANT) {
        EXPECT_EQ(spritetab[barrel].locx, bx);
    }
    EXPECT_EQ(sectortab[sec].floorxpan, (uint8_t)(pan0 + 4 * (vely >> 7)));
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Bad map data: a turning sector without a pivot refuses the level at
// set-up; zero and huge speeds, odd commands and bad partners run without a
// crash and keep the lists whole.
TEST(Effectors, ATrainWithoutLocatorsIsNamedInTheLog) {
    // the room around the moving square is its locator sector, with no locator in it
    const effectorspec train{6, 5, 0, 0, 256, 0, false};
    simsetup s;
    s.map = [&] { return mover_map(train); };
    ASSERT_EQ(sim_start(s), 0) << simerror;
    const int16_t e = effector_of_kind(6);
    ASSERT_GE(e, 0);
    char line[160];
    snprintf(line, sizeof line, "Train effector %d (lotag 6, hitag 5) at (%d,%d) has no locators in sector %d", e,
             CX, CY, actortab[e].counter);
    EXPECT_NE(simlog.find(line), std::string::npos) << simlog;
    // with a locator in that sector nothing is said
    simsetup t;
    t.map = [&] {
        mapbuilder b = mover_map(train);
        int l = b.add_sprite(0, 2048, 2048, 0, 6);
        b.sprite(l).lotag = 0;
        return b;
    };
    ASSERT_EQ(sim_start(t), 0) << simerror;
    EXPECT_EQ(simlog.find("Train effector"), std::string::npos) << simlog;
}

TEST(Effectors, BadEffectorDataIsHarmless) {
    const effectorspec rows[] = {
        {15, 0, 0, 0, 0, 0, false},        // no travel
        {15, 0, 0, 0, 32767, 0, false},    // huge travel
        {0, 3, 0, 0, 32767, 0x40, true},   // huge turn speed
        {0, 3, 0, 30, 200, 0x40, true},    // turning door
        {11, 0, 0, 0, 32767, 0, false},    // swinging door, huge speed
        {24, 0, 0, 0, -32768, 0, false},   // conveyor, huge negative speed
        {30, 0, 0, 0, 0, 0, false},        // lift car without locators
        {2, 32767, 0, 0, 0, 0, false},     // earthquake, endless length
        {5, 0, 0, 0, 256, 0, false},       // flying sector without locators
        {20, 0, 0, 27, 32767, 0, false},   // sliding wall pair, huge travel
        {20, 0, 0, 27, 0, 0, false},       // sliding wall pair, no travel
        {26, 0, 0, 0, -32768, 0, false},   // moving steps
        {6, 0, 0, 0, 32767, 0, false},     // train without locators, huge speed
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
        // state words as a damaged saved game could give them: partner
        // sector and sprite outside the map, wall-point start past the table
        const int16_t f = effector_of_kind(r.kind);
        if (f >= 0) {
            actortab[f].counter = 30000;
            actortab[f].movepointer = 5000;
            actortab[f].actioncount = -70000;
            spritetab[f].parent = 4000;
        }
        sim_run(50);
        EXPECT_EQ(check_sprite_lists(), 0);
        // and at their limits: counters and wall numbers at the top of their
        // range, a command, the effector its own partner (so trains reach
        // their "locator" and lift cars arrive at once)
        const int16_t g = effector_of_kind(r.kind);
        if (g >= 0) {
            actortab[g].counter = INT32_MAX;
            actortab[g].movepointer = INT32_MAX;
            actortab[g].actioncount = INT32_MAX;
            actortab[g].actionframe = INT32_MAX;
            actortab[g].actionpointer = 2;
            actortab[g].aipointer = 0;
            spritetab[g].parent = g;
            spritetab[g].hitag = 100;
            spritetab[g].velx = 0;
        }
        sim_run(50);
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

namespace {

// The 12288-square room with one fixture mover at its centre (a barrel 100
// units south of the centre when asked) and the player in a corner.
mapbuilder room_with_mover(moverkind kind, bool barrel = true) {
    mapbuilder b;
    int room = b.add_sector(mapbuilder::rect(0, 0, 12288, 12288), 0, -16384);
    moverplaced m = add_mover(b, room, kind, CX, CY, 9);
    if (barrel) b.add_sprite(m.sector, CX, CY + 100, 0, 1228);
    b.link_portals();
    b.set_start(1024, 1024, -8192, 0);
    return b;
}

bool same_points(const std::vector<mappoint>& a, const std::vector<mappoint>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); k++)
        if (a[k].x != b[k].x || a[k].y != b[k].y) return false;
    return true;
}

void expect_shifted(const std::vector<mappoint>& now, const std::vector<mappoint>& rest, int32_t dx, int32_t dy) {
    ASSERT_EQ(now.size(), rest.size());
    for (size_t k = 0; k < rest.size(); k++) {
        EXPECT_EQ(now[k].x, rest[k].x + dx) << k;
        EXPECT_EQ(now[k].y, rest[k].y + dy) << k;
    }
}

}  // namespace

// Earthquake: started (w4 = 1) it waits until w4 reaches its length (hitag),
// then for 95 tics drifts the sector 3 units a tic along its angle with what
// stands in it, steps the floor slope by 16 toward the stored slope, sets the
// quake timer when its count is 8 (mod 32), and ends at 97.
TEST(Effectors, EarthquakeShakesDriftsAndEnds) {
    simsetup s;
    s.map = [] {
        mapbuilder b = mover_map({2, 4, 0, 0, 256, 0, false});
        int16_t sec = -1;
        for (int k = 0; k < b.sector_count(); k++)
            if (b.sector(k).walls == 4 && b.sector(k).firstwall > 0) sec = (int16_t)k;
        b.set_floor_slope(sec, 256);
        return b;
    };
    ASSERT_EQ(sim_start(s), 0) << simerror;
    const int16_t sec = mover_sector(), e = effector_of_kind(2);
    ASSERT_GE(e, 0);
    EXPECT_EQ(sectortab[sec].floorslope, 0);   // set-up keeps the slope as the goal
    const std::vector<mappoint> rest = square_points(sec);
    const int16_t barrel = sprite_of_tile(sec, 1228);
    ASSERT_GE(barrel, 0);
    const int32_t bx = spritetab[barrel].locx;

    sim_run(20);
    EXPECT_TRUE(same_points(square_points(sec), rest));   // not started: nothing moves
    actortab[e].actionpointer = 1;
    sim_run(9);
    EXPECT_NE(quaketimer, 48);
    sim_run(1);   // its count reaches 8
    EXPECT_EQ(quaketimer, 48);
    expect_shifted(square_points(sec), rest, 7 * 3, 0);
    EXPECT_EQ(sectortab[sec].floorslope, 7 * 16);
    sim_run(68);
    EXPECT_EQ(sectortab[sec].floorslope, 256);
    sim_run(20);   // the 98th tic: the last shift
    EXPECT_EQ(effector_of_kind(2), e);
    sim_run(1);
    EXPECT_EQ(effector_of_kind(2), -1);
    expect_shifted(square_points(sec), rest, 95 * 3, 0);
    EXPECT_EQ(spritetab[barrel].locx, bx + 95 * 3);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Sliding wall pair: the two wall points nearest the effector (the east
// corners) slide 8 a tic while the travel (256, rounded down to 64s) is not
// reached: 31 steps out, and back to the exact rest on the reverse command.
// The barrel goes along, the floor pans back.
TEST(Effectors, SlidingWallPairStretchesAndComesBack) {
    simsetup s;
    s.map = [] { return room_with_mover(moverkind::slidingwalls); };
    ASSERT_EQ(sim_start(s), 0) << simerror;
    const int16_t sec = mover_sector(), e = effector_of_kind(20);
    ASSERT_GE(e, 0);
    const std::vector<mappoint> rest = square_points(sec);
    const int16_t barrel = sprite_of_tile(sec, 1228);
    ASSERT_GE(barrel, 0);
    const int32_t bx = spritetab[barrel].locx;
    actortab[e].counter = 1;
    sim_run(40);
    EXPECT_EQ(actortab[e].counter, 0);
    const std::vector<mappoint> out = square_points(sec);
    for (size_t k = 0; k < rest.size(); k++) {
        const bool east = rest[k].x == CX + 256;
        EXPECT_EQ(out[k].x, rest[k].x + (east ? 31 * 8 : 0)) << k;
        EXPECT_EQ(out[k].y, rest[k].y) << k;
    }
    EXPECT_EQ(spritetab[barrel].locx, bx + 31 * 8);
    EXPECT_EQ(sectortab[sec].floorxpan, (uint8_t)(0 - 31));
    actortab[e].counter = 2;
    sim_run(40);
    EXPECT_EQ(actortab[e].counter, 0);
    EXPECT_TRUE(same_points(square_points(sec), rest));
    EXPECT_EQ(spritetab[barrel].locx, bx);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Moving floor steps: 32 units a tic along the angle while the floor steps
// by velz (-256: the effector's shade is the floor's) for seven tics; on the
// eighth both spring back and the sector starts again from its rest.
TEST(Effectors, MovingFloorStepsCycleEveryEightTics) {
    simsetup s;
    s.map = [] { return room_with_mover(moverkind::steps); };
    ASSERT_EQ(sim_start(s), 0) << simerror;
    const int16_t sec = mover_sector(), e = effector_of_kind(26);
    ASSERT_GE(e, 0);
    ASSERT_EQ(spritetab[e].velz, -256);
    const std::vector<mappoint> rest = square_points(sec);
    const int32_t floor0 = sectortab[sec].floorheight;
    const int16_t barrel = sprite_of_tile(sec, 1228);
    ASSERT_GE(barrel, 0);
    const int32_t bx = spritetab[barrel].locx;
    sim_run(7);
    expect_shifted(square_points(sec), rest, 7 * 32, 0);
    EXPECT_EQ(sectortab[sec].floorheight, floor0 - 7 * 256);
    EXPECT_EQ(spritetab[barrel].locx, bx + 7 * 32);
    sim_run(1);
    expect_shifted(square_points(sec), rest, 32, 0);
    EXPECT_EQ(sectortab[sec].floorheight, floor0);
    EXPECT_EQ(spritetab[e].locx, CX + 32);
    sim_run(8 * 10);
    expect_shifted(square_points(sec), rest, 32, 0);
    EXPECT_EQ(sectortab[sec].floorheight, floor0);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Flying sector: heads for the locator nearest the player at 256 a tic, its
// walls following the effector turned by its own turn w2; its ceiling and
// that of its neighbour move by velz; near the goal it picks another; the
// fifth hit makes it climb fast and tells the player.
TEST(Effectors, FlyingSectorHuntsAndClimbsAfterFiveHits) {
    simsetup s;
    s.map = [] {
        mapbuilder b = mover_map({5, 0, 0, 0, 256, 0, false});
        int l0 = b.add_sprite(0, 11000, 1200, -4096, 6);   // nearer the player
        b.sprite(l0).lotag = 0;
        int l1 = b.add_sprite(0, 11000, 11000, 4096, 6);
        b.sprite(l1).lotag = 1;
        b.set_start(11500, 600, -8192, 0);
        return b;
    };
    ASSERT_EQ(sim_start(s), 0) << simerror;
    const int16_t sec = mover_sector(), e = effector_of_kind(5);
    ASSERT_GE(e, 0);
    const int32_t room0 = sectortab[0].ceilheight, ceil0 = sectortab[sec].ceilheight;
    for (int t = 0; t < 12; t++) {
        const int32_t x0 = spritetab[e].locx, y0 = spritetab[e].locy;
        sim_run(1);
        const spriterec& f = spritetab[e];
        ASSERT_GE(f.parent, 0);
        EXPECT_EQ(spritetab[f.parent].lotag, 0);
        EXPECT_EQ(f.velz, -16);   // the goal is higher
        EXPECT_EQ(f.locx, x0 + (int32_t)(((int64_t)256 * sinelookup[(f.angle + 512) & 2047]) >> 14)) << t;
        EXPECT_EQ(f.locy, y0 + (int32_t)(((int64_t)256 * sinelookup[f.angle & 2047]) >> 14)) << t;
        const int32_t w2 = actortab[e].actioncount;
        const int64_t c = sinelookup[(w2 + 512) & 2047], sn = sinelookup[w2 & 2047];
        const sectorrec& m = sectortab[sec];
        for (int k = 0; k < m.walls; k++) {
            const int64_t dx = sectorpointdx[actortab[e].movepointer + k], dy = sectorpointdy[actortab[e].movepointer + k];
            EXPECT_EQ(walltab[m.firstwall + k].locx, f.locx + (int32_t)((dx * c - dy * sn) >> 14));
            EXPECT_EQ(walltab[m.firstwall + k].locy, f.locy + (int32_t)((dx * sn + dy * c) >> 14));
        }
    }
    EXPECT_EQ(sectortab[sec].ceilheight, ceil0 - 12 * 16);
    EXPECT_EQ(sectortab[0].ceilheight, room0 - 12 * 16);
    gameoptions.showmessages = 1;
    // a hit is taken on a tic the sector flies on (not while it picks a goal)
    for (int t = 0; t < 40 && actortab[e].actionframe < 5; t++) {
        if (actortab[e].pendingdamage < 0) {
            actortab[e].pendingdamage = 0;
            actortab[e].hittile = 2536;
            actortab[e].hitby = playertab[0].spriteindex;
        }
        sim_run(1);
    }
    EXPECT_EQ(actortab[e].actionframe, 5);
    EXPECT_EQ(spritetab[e].velz, 1024 - 16);
    EXPECT_EQ(playertab[0].quotenumber, 7);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// A train engine at full speed under an open sky fires rockets (tile 2605) at a
// player within reach now and then; under a roof it never does.
TEST(Effectors, TrainFiresAtPlayersOnlyUnderOpenSky) {
    for (bool sky : {true, false}) {
        SCOPED_TRACE(sky);
        simsetup s;
        s.map = [sky] {
            mapbuilder b;
            int room = b.add_sector(mapbuilder::rect(0, 0, 12288, 12288), 0, -16384);
            add_mover(b, room, moverkind::train, CX, CY, 3, sky);
            b.link_portals();
            b.set_start(CX + 2500, CY + 2500, -8192, 0);
            return b;
        };
        ASSERT_EQ(sim_start(s), 0) << simerror;
        // without its car the engine keeps its full speed (a car's spacing nudges it)
        remove_sprite(effector_of_kind(14));
        invulnerable = 1;
        int fired = 0;
        for (int t = 0; t < 600 && fired == 0; t++) {
            sim_run(1);
            for (int k : sim_status_sprites(STAT_PROJECTILE)) fired += spritetab[k].tile == 2605;
        }
        invulnerable = 0;
        EXPECT_EQ(fired > 0, sky);
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// The many-movers world for 10,000 tics: trains with cars (one firing under
// an open sky), lifts called back and forth, turning floors, sliding wall
// pairs, sliding and swinging doors operated now and then, moving steps. The
// sprite lists stay whole every tic, every wall point and sprite stays inside
// the map, and the player riding the first train is never outside every
// sector: he is still on it at the end.
TEST(Effectors, ManyMoversKeepTheWorldWholeFor10000Tics) {
    std::vector<moverplaced> placed;
    simsetup s;
    s.map = [&] { return mover_world_map(&placed); };
    ASSERT_EQ(sim_start(s), 0) << simerror;
    ASSERT_FALSE(placed.empty());
    const int16_t train = placed[0].sector;
    ASSERT_EQ(placed[0].kind, moverkind::train);
    ASSERT_EQ(playertab[0].cursector, train);
    invulnerable = 1;   // the sky train's rockets would end the ride
    int failures = 0;
    for (int t = 0; t < 10000 && failures == 0; t++) {
        if (t % 150 == 0) {
            for (const moverplaced& m : placed) {
                if (m.kind == moverkind::slidingwalls || m.kind == moverkind::slidingdoor ||
                    m.kind == moverkind::swingingdoor)
                    operate_sector((int16_t)m.sector, playertab[0].spriteindex);
            }
            for (int e : sim_status_sprites(STAT_EFFECTOR))
                if (spritetab[e].lotag == 30 && actortab[e].actionpointer == 0 && spritetab[e].velx == 0)
                    actortab[e].actionpointer = 1;
        }
        sim_run(1);
        if (check_sprite_lists() != 0) {
            ADD_FAILURE() << "sprite lists broken at tic " << t;
            failures++;
        }
        for (int w = 0; w < wallcount; w++) {
            const wallrec& wl = walltab[w];
            if (wl.locx < 0 || wl.locx > MOVERWORLDW || wl.locy < 0 || wl.locy > MOVERWORLDH) {
                ADD_FAILURE() << "wall " << w << " at (" << wl.locx << "," << wl.locy << ") at tic " << t;
                failures++;
            }
        }
        for (int k = 0; k < MAXSPRITES; k++) {
            const spriterec& sp = spritetab[k];
            if (sp.status == MAXSTATUS) continue;
            if (sp.sector < 0 || sp.sector >= sectorcount || sp.locx < 0 || sp.locx > MOVERWORLDW || sp.locy < 0 ||
                sp.locy > MOVERWORLDH) {
                ADD_FAILURE() << "sprite " << k << " tile " << sp.tile << " at (" << sp.locx << "," << sp.locy
                              << ") sector " << sp.sector << " at tic " << t;
                failures++;
            }
        }
        int16_t at = playertab[0].cursector;
        find_point_sector(playertab[0].locx, playertab[0].locy, &at);
        if (at < 0) {
            ADD_FAILURE() << "player outside every sector at tic " << t;
            failures++;
        }
    }
    invulnerable = 0;
    EXPECT_EQ(playertab[0].cursector, train);
    int16_t at = train;
    find_point_sector(playertab[0].locx, playertab[0].locy, &at);
    EXPECT_EQ(at, train);
}

// A turning door (sector lotag 30): command 1 turns it a quarter (its counter
// climbs by 4 to 256 while the turn steps by extravalue >> 5), one way with a
// palette on the effector and the other way without; its floor rises to the
// effector's height by 512 a tic. Command 3 brings points and floor back.
TEST(Effectors, TurningDoorTurnsByItsPaletteAndComesBack) {
    for (uint8_t palette : {(uint8_t)0, (uint8_t)1}) {
        SCOPED_TRACE(palette);
        simsetup s;
        s.map = [palette] {
            mapbuilder b = mover_map({0, 7, 0, 30, 256, 0, true});
            for (int k = 0; k < b.sprite_count(); k++)
                if (b.sprite(k).tile == 1 && b.sprite(k).lotag == 0) {
                    b.sprite(k).palette = palette;
                    b.sprite(k).locz = -2048;
                }
            return b;
        };
        ASSERT_EQ(sim_start(s), 0) << simerror;
        const int16_t sec = mover_sector(), e = effector_of_kind(0);
        ASSERT_GE(e, 0);
        const std::vector<mappoint> rest = square_points(sec);
        const int32_t floor0 = sectortab[sec].floorheight, ex = spritetab[e].locx, ey = spritetab[e].locy;
        const int32_t dir = palette != 0 ? 1 : -1;
        spritetab[e].extravalue = 1;
        sim_run(70);
        EXPECT_EQ(actortab[e].savedangle, 256);
        EXPECT_EQ(actortab[e].actioncount, dir * 512);
        EXPECT_EQ(sectortab[sec].floorheight, -2048);
        const std::vector<mappoint> open = square_points(sec);
        for (size_t k = 0; k < rest.size(); k++) {   // (dx, dy) turned a quarter: (-dy, dx) or (dy, -dx)
            EXPECT_EQ(open[k].x, ex - dir * (rest[k].y - ey)) << k;
            EXPECT_EQ(open[k].y, ey + dir * (rest[k].x - ex)) << k;
        }
        spritetab[e].extravalue = 3;
        sim_run(70);
        EXPECT_EQ(actortab[e].savedangle, 0);
        EXPECT_EQ(actortab[e].actioncount, 0);
        EXPECT_EQ(sectortab[sec].floorheight, floor0);
        EXPECT_TRUE(same_points(square_points(sec), rest));
    }
}

// A player standing in a train is carried with it, unless the train's sector
// is under water (lotag 2): then neither he nor the barrel go along.
TEST(Effectors, TrainCarriesItsRidersExceptUnderWater) {
    for (int16_t lotag : {(int16_t)0, (int16_t)2}) {
        SCOPED_TRACE(lotag);
        simsetup s;
        s.map = [lotag] {
            mapbuilder b = mover_map({6, 0, 0, lotag, 16, 0, false});
            int l0 = b.add_sprite(0, CX + 4096, CY, 0, 6);
            b.sprite(l0).lotag = 0;
            b.set_start(CX - 256, CY, -1024, 0);
            return b;
        };
        ASSERT_EQ(sim_start(s), 0) << simerror;
        const int16_t sec = mover_sector();
        ASSERT_EQ(playertab[0].cursector, sec);
        const int16_t barrel = sprite_of_tile(sec, 1228);
        ASSERT_GE(barrel, 0);
        const int32_t px = playertab[0].locx, bx = spritetab[barrel].locx;
        sim_run(40);
        const int32_t carried = lotag == 2 ? 0 : 40 * 16;
        EXPECT_EQ(playertab[0].locx, px + carried);
        EXPECT_EQ(spritetab[barrel].locx, bx + carried);
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// A fast train (speed 256) in a low sector runs into a player standing just
// ahead of it: the player, now inside the train's sector while his own is the
// room, is put at the engine and killed; with walk-through-walls on he is
// never crushed.
TEST(Effectors, FastLowTrainCrushesUnlessWalkThroughWalls) {
    for (bool noclip : {false, true}) {
        SCOPED_TRACE(noclip);
        simsetup s;
        s.map = [] {
            mapbuilder b = mover_map({6, 0, 0, 0, 256, 0, false});
            int l0 = b.add_sprite(0, CX + 4096, CY, 0, 6);
            b.sprite(l0).lotag = 0;
            b.set_start(CX + HALF + 100, CY, -1024, 0);
            return b;
        };
        ASSERT_EQ(sim_start(s), 0) << simerror;
        hook_script_noclipping = noclip ? +[] { return true; } : nullptr;
        const int16_t sec = mover_sector(), e = effector_of_kind(6), ps = playertab[0].spriteindex;
        ASSERT_NE(playertab[0].cursector, sec);
        ASSERT_GT(spritetab[ps].extravalue, 0);
        sim_run(1);
        hook_script_noclipping = nullptr;
        if (noclip) {
            EXPECT_GT(spritetab[ps].extravalue, 0);
        } else {
            EXPECT_EQ(spritetab[ps].extravalue, 0);
            EXPECT_EQ(playertab[0].cursector, sec);
            EXPECT_EQ(spritetab[ps].locx, spritetab[e].locx);
        }
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// An effector drives the sector it was set up in. A swinging door hinged on
// its panel's edge ends its swing with the hinge on that edge; the effector
// must still drive the panel, not the room around it: after opening and
// closing twice the panel is back at rest and no wall of the room has moved.
TEST(Effectors, EffectorOnItsSectorsEdgeKeepsDrivingItsSector) {
    const mappoint hinges[] = {{CX, CY - 256}, {CX, CY + 256}, {CX - 32, CY - 256}, {CX + 32, CY + 256},
                               {CX - 32, CY}, {CX + 32, CY}};
    for (const mappoint& h : hinges) {
        SCOPED_TRACE(testing::Message() << h.x << "," << h.y);
        simsetup s;
        s.map = [&h] {
            mapbuilder b = room_with_mover(moverkind::swingingdoor, false);
            for (int k = 0; k < b.sprite_count(); k++)
                if (b.sprite(k).tile == 1 && b.sprite(k).lotag == 11) {
                    b.sprite(k).locx = h.x;
                    b.sprite(k).locy = h.y;
                }
            return b;
        };
        ASSERT_EQ(sim_start(s), 0) << simerror;
        const int16_t e = effector_of_kind(11);
        ASSERT_GE(e, 0);
        const int16_t door = spritetab[e].sector;
        const std::vector<mappoint> rest = square_points(door);
        std::vector<mappoint> room;
        for (int w = 0; w < wallcount; w++)
            if (w < sectortab[door].firstwall || w >= sectortab[door].firstwall + sectortab[door].walls)
                room.push_back({walltab[w].locx, walltab[w].locy});
        for (int swing = 0; swing < 4; swing++) {
            operate_sector(door, playertab[0].spriteindex);
            ASSERT_NE(actortab[e].actionpointer, 0) << swing;
            sim_run(80);
            EXPECT_EQ(actortab[e].actionpointer, 0) << swing;
            EXPECT_EQ(spritetab[e].sector, door) << swing;
        }
        EXPECT_TRUE(same_points(square_points(door), rest));
        std::vector<mappoint> now;
        for (int w = 0; w < wallcount; w++)
            if (w < sectortab[door].firstwall || w >= sectortab[door].firstwall + sectortab[door].walls)
                now.push_back({walltab[w].locx, walltab[w].locy});
        EXPECT_TRUE(same_points(now, room));
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// A lift car whose goal a damaged saved game names as a sprite that is not
// in use forgets that goal: it picks its other locator and comes to rest in
// its track room instead of running on out of the map.
TEST(Effectors, LiftCarWithABadGoalComesToRest) {
    simsetup s;
    s.map = [] { return room_with_mover(moverkind::lift, false); };
    ASSERT_EQ(sim_start(s), 0) << simerror;
    const int16_t e = effector_of_kind(30);
    ASSERT_GE(e, 0);
    actortab[e].actionpointer = 1;   // called
    sim_run(20);
    ASSERT_GT(spritetab[e].velx, 0);
    int16_t unused = MAXSPRITES - 1;
    while (spritetab[unused].status != MAXSTATUS) unused--;
    spritetab[e].parent = unused;
    sim_run(300);
    EXPECT_EQ(spritetab[e].velx, 0);
    EXPECT_TRUE(spritetab[e].locx > CX - 2000 && spritetab[e].locx < CX + 2000) << spritetab[e].locx;
    const sectorrec& car = sectortab[spritetab[e].sector];
    for (int w = car.firstwall; w < car.firstwall + car.walls; w++)
        EXPECT_TRUE(walltab[w].locx > CX - 2000 && walltab[w].locx < CX + 2000) << walltab[w].locx;
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Locators a map puts across the whole coordinate range, where the distance
// estimate is at its ceiling: still the farthest, never "arrived". A flying
// sector heads for the near locator, a train does not step past a far one.
TEST(Effectors, LocatorsAtTheEdgeOfTheRangeAreFar) {
    for (int16_t kind : {(int16_t)5, (int16_t)6}) {
        SCOPED_TRACE(kind);
        simsetup s;
        s.map = [kind] {
            mapbuilder b = mover_map({kind, 0, 0, 0, 64, 0, false});
            int far = b.add_sprite(0, -2000000000, -2000000000, 0, 6);
            b.sprite(far).lotag = 0;
            int near = b.add_sprite(0, 1500, 1500, 0, 6);
            b.sprite(near).lotag = 1;
            b.set_start(1024, 1024, -8192, 0);
            return b;
        };
        ASSERT_EQ(sim_start(s), 0) << simerror;
        const int16_t e = effector_of_kind(kind);
        ASSERT_GE(e, 0);
        sim_run(1);
        ASSERT_GE(spritetab[e].parent, 0);
        if (kind == 5) {
            EXPECT_EQ(spritetab[spritetab[e].parent].lotag, 1);
        } else {
            EXPECT_EQ(actortab[e].actionframe, 0);   // still heading for locator 0
            EXPECT_EQ(spritetab[spritetab[e].parent].lotag, 0);
        }
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}
