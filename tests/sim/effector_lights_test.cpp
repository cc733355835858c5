// The light, height and timed effector kinds through the harness, on small
// generated maps: a room with an inner square sector driven by one effector.
// Shade sequences, heights reached and the tics taken, the door closer, the
// elevator cars and their hand-over, one-shot kinds removing themselves, and
// bad map data running harmlessly with the sprite lists whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "actors/actor.h"
#include "actors/spawn.h"
#include "geometry.h"
#include "player/player.h"
#include "script/script_data.h"
#include "tables.h"
#include "sectors/sectorops.h"
#include "sim/ticrunner.h"
#include "sim_harness.h"
#include "world.h"

namespace {

constexpr int32_t CX = 6144, CY = 6144, HALF = 512;

struct fxspec {
    int16_t kind = 0, hitag = 0, angle = 0;
    int16_t sectorlotag = 0, sectorhitag = 0, sectorextra = 0;
    int32_t floorz = 0, ceilz = -16384;   // the inner sector
    int32_t fxz = 0;                      // the effector's z
    int32_t fxdx = 0;                     // the effector's x from the inner sector's centre
    int8_t shade = 0;                     // the effector's shade level
    uint8_t palette = 0;
    int8_t sectorshade = 0;               // the inner sector's floor, ceiling and wall shades
    bool startinside = false;             // the player starts in the inner sector
    bool speedmarker = false;             // a speed marker even for a speed of 0
};

// A 12288-square room (floor 0, ceiling -16384) and the inner square in the
// middle with its effector at the centre; the player in the room's corner.
mapbuilder fx_map(const fxspec& spec) {
    mapbuilder b;
    int room = b.add_sector(mapbuilder::rect(0, 0, 12288, 12288), 0, -16384);
    b.add_loop(room, mapbuilder::rect(CX - HALF, CY - HALF, CX + HALF, CY + HALF));
    int inner = b.add_sector(mapbuilder::rect(CX - HALF, CY - HALF, CX + HALF, CY + HALF), spec.floorz, spec.ceilz);
    b.sector(inner).lotag = spec.sectorlotag;
    b.sector(inner).hitag = spec.sectorhitag;
    b.sector(inner).floorshadelevel = b.sector(inner).ceilshadelevel = spec.sectorshade;
    for (int w : b.walls_of(inner)) b.wall(w).shadelevel = spec.sectorshade;
    b.link_portals();
    if (spec.sectorextra != 0 || spec.speedmarker) {   // a speed marker: level start sets the sector's extravalue from it
        int m = b.add_sprite(inner, CX + 64, CY + 64, spec.floorz, 10);
        b.sprite(m).lotag = spec.sectorextra;
    }
    int e = b.add_sprite(inner, CX + spec.fxdx, CY, spec.fxz, 1);
    b.sprite(e).lotag = spec.kind;
    b.sprite(e).hitag = spec.hitag;
    b.sprite(e).angle = spec.angle;
    b.sprite(e).shadelevel = spec.shade;
    b.sprite(e).palette = spec.palette;
    if (spec.startinside) b.set_start(CX, CY, spec.floorz - 8192, 0);
    else b.set_start(1024, 1024, -8192, 0);
    return b;
}

int16_t effector_of_kind(int kind) {
    for (int s : sim_status_sprites(STAT_EFFECTOR))
        if (spritetab[s].lotag == kind) return (int16_t)s;
    return -1;
}

int16_t inner_sector() {
    int16_t s = -1;
    find_point_sector(CX, CY, &s);
    return s;
}

bool is_open(int16_t sector) { return ((uint16_t)sectortab[sector].lotag & SECTOR_OPEN) != 0; }

}  // namespace

// Door closer on a ceiling door (type 20): opened, the door is closed again
// once the closer has counted past its delay, never while a player stands in
// it, and a door still closing is not operated again (it would reopen).
TEST(EffectorLights, DoorCloserClosesAfterItsDelay) {
    constexpr int16_t DELAY = 20;
    simsetup s;
    s.map = [] {
        fxspec f;
        f.kind = 10;
        f.hitag = DELAY;
        f.sectorlotag = 20;
        f.sectorextra = 512;
        f.ceilz = 0;   // shut
        return fx_map(f);
    };
    ASSERT_EQ(sim_start(s), 0) << simerror;
    const int16_t door = inner_sector(), e = effector_of_kind(10);
    ASSERT_GE(door, 0);
    ASSERT_GE(e, 0);
    sim_run(3);
    EXPECT_EQ(actortab[e].counter, 0);   // a shut door: nothing counts

    operate_sector(door, -1);
    ASSERT_TRUE(is_open(door));
    int closedat = -1;
    for (int t = 1; t <= 200 && closedat < 0; t++) {
        sim_run(1);
        if (!is_open(door)) closedat = t;
    }
    // the ceiling moves after the effector pass: the closer first sees the
    // door open on tic 2, counts 1..DELAY + 1 and operates on the next tic
    EXPECT_EQ(closedat, DELAY + 3);
    sim_run(100);
    EXPECT_FALSE(is_open(door));
    EXPECT_EQ(sectortab[door].ceilheight, sectortab[door].floorheight);
    EXPECT_EQ(actortab[e].counter, 0);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// A slow door with a short delay: the closer shuts it, and while the ceiling
// is still coming down the closer waits instead of operating it again.
TEST(EffectorLights, DoorCloserWaitsForTheClosingCeiling) {
    simsetup s;
    s.map = [] {
        fxspec f;
        f.kind = 10;
        f.hitag = 2;
        f.sectorlotag = 20;
        f.sectorextra = 16;   // 64 units a tic: 256 tics to travel
        f.ceilz = 0;
        return fx_map(f);
    };
    ASSERT_EQ(sim_start(s), 0) << simerror;
    const int16_t door = inner_sector();
    ASSERT_GE(door, 0);
    operate_sector(door, -1);
    int toggles = 0;
    bool open = true;
    for (int t = 0; t < 400; t++) {
        sim_run(1);
        if (is_open(door) != open) open = !open, toggles++;
    }
    EXPECT_EQ(toggles, 1);   // closed once, never reopened
    EXPECT_EQ(sectortab[door].ceilheight, sectortab[door].floorheight);
}

// A player standing in an open door keeps it open (type 20); in a sector of
// lotag 0 the closer counts and resets whoever stands there.
TEST(EffectorLights, DoorCloserNeverClosesOnAPlayer) {
    struct row {
        int16_t lotag;
        bool countsup;
    };
    const row rows[] = {{(int16_t)(20 | 0x8000), false}, {0, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.lotag);
        simsetup s;
        s.map = [&] {
            fxspec f;
            f.kind = 10;
            f.hitag = 5;
            f.sectorlotag = r.lotag;
            f.sectorextra = 512;
            f.startinside = true;
            return fx_map(f);
        };
        ASSERT_EQ(sim_start(s), 0) << simerror;
        const int16_t door = inner_sector(), e = effector_of_kind(10);
        ASSERT_GE(e, 0);
        ASSERT_EQ(spritetab[playertab[0].spriteindex].sector, door);
        int most = 0;
        for (int t = 0; t < 60; t++) {
            sim_run(1);
            most = std::max<int>(most, actortab[e].counter);
        }
        EXPECT_EQ(sectortab[door].lotag, r.lotag);
        EXPECT_EQ(sectortab[door].ceilheight, -16384);
        EXPECT_EQ(most, r.countsup ? 6 : 0);
    }
}

namespace {

// Two elevator cars of one channel: car A (sector hitag 1) in the middle of
// the room, car B (sector hitag 2) in the room's north-east, 2048 higher.
// The cars are tall: a player in a low car would operate it by standing there.
mapbuilder two_cars_map(bool startinside) {
    mapbuilder b;
    constexpr int32_t BX = 10240, BY = 10240;
    int room = b.add_sector(mapbuilder::rect(0, 0, 12288, 12288), 0, -32768);
    b.add_loop(room, mapbuilder::rect(CX - HALF, CY - HALF, CX + HALF, CY + HALF));
    b.add_loop(room, mapbuilder::rect(BX - HALF, BY - HALF, BX + HALF, BY + HALF));
    int a = b.add_sector(mapbuilder::rect(CX - HALF, CY - HALF, CX + HALF, CY + HALF), 0, -16384);
    int c = b.add_sector(mapbuilder::rect(BX - HALF, BY - HALF, BX + HALF, BY + HALF), -2048, -18432);
    b.sector(a).hitag = 1;
    b.sector(c).hitag = 2;
    b.link_portals();
    for (auto [s, x, y] : {std::tuple{a, CX, CY}, std::tuple{c, BX, BY}}) {
        b.sector(s).lotag = 15;
        int m = b.add_sprite(s, x + 64, y + 64, 0, 10);   // speed 512
        b.sprite(m).lotag = 512;
        int e = b.add_sprite(s, x, y, 0, 1);
        b.sprite(e).lotag = 17;
        b.sprite(e).hitag = 9;
    }
    if (startinside) b.set_start(CX + 128, CY, -9728, 0);
    else b.set_start(1024, 1024, -8192, 0);
    return b;
}

int16_t car_in(int16_t sector) {
    for (int s : sim_status_sprites(STAT_EFFECTOR))
        if (spritetab[s].lotag == 17 && spritetab[s].sector == sector) return (int16_t)s;
    return -1;
}

}  // namespace

// A car moves floor and ceiling by 4 * speed a tic, carries what stands in
// it (previous z = the old z), and stops when its floor is back at its stop
// height.
TEST(EffectorLights, ElevatorCarMovesAndArrives) {
    simsetup s;
    s.map = [] { return two_cars_map(false); };
    ASSERT_EQ(sim_start(s), 0) << simerror;
    int16_t a = -1;
    find_point_sector(CX, CY, &a);
    const int16_t e = car_in(a);
    ASSERT_GE(e, 0);
    EXPECT_EQ(actortab[e].actioncount, 0);        // its stop: its own floor
    EXPECT_EQ(actortab[e].actionframe, -32768);   // the room's ceiling
    EXPECT_EQ(actortab[e].actionpointer, 0);      // the room's floor
    const int16_t thing = insert_actor_sprite(a, CX - 128, CY, 0, 100, 0, 32, 32, 0, 0, 0, -1, 0);
    ASSERT_GE(thing, 0);

    // going up without the hand-over flag: 4 tics of -2048
    actortab[e].counter = -1;
    actortab[e].movepointer = 0;
    sim_run(4);
    EXPECT_EQ(sectortab[a].floorheight, -8192);
    EXPECT_EQ(sectortab[a].ceilheight, -16384 - 8192);
    EXPECT_EQ(spritetab[thing].locz, -8192);
    EXPECT_EQ(actortab[thing].prevz, -6144);
    EXPECT_EQ(actortab[thing].floorheight, -8192);
    EXPECT_EQ(spritetab[e].locz, 0);   // the effector stays

    // back down: arrives at its stop and every car of the channel stops
    actortab[e].counter = 1;
    sim_run(4);
    EXPECT_EQ(sectortab[a].floorheight, 0);
    EXPECT_EQ(actortab[e].counter, 0);
    sim_run(3);
    EXPECT_EQ(sectortab[a].floorheight, 0);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Going up with the hand-over flag, once the car's floor reaches the
// neighbour ceiling, the player and the sprites in it move to the next car
// (sector hitag one higher) by the offset between the two effectors and the
// two floors.
TEST(EffectorLights, ElevatorCarHandsOverToTheNextCar) {
    simsetup s;
    s.map = [] { return two_cars_map(true); };
    ASSERT_EQ(sim_start(s), 0) << simerror;
    int16_t a = -1, b = -1;
    find_point_sector(CX, CY, &a);
    find_point_sector(10240, 10240, &b);
    const int16_t ea = car_in(a), eb = car_in(b);
    ASSERT_GE(ea, 0);
    ASSERT_GE(eb, 0);
    const int16_t ps = playertab[0].spriteindex;
    ASSERT_EQ(spritetab[ps].sector, a);
    const int16_t thing = insert_actor_sprite(a, CX - 128, CY + 64, 0, 100, 0, 32, 32, 0, 0, 0, -1, 0);

    actortab[ea].counter = -1;
    actortab[ea].movepointer = 1;
    // A's floor reaches the room's ceiling after 16 tics; B stands still (its w0 is 0)
    sim_run(15);
    EXPECT_EQ(spritetab[thing].sector, a);
    EXPECT_EQ(sectortab[a].floorheight, -15 * 2048);
    EXPECT_EQ(actortab[ea].counter, -1);
    sim_run(1);
    EXPECT_EQ(actortab[ea].movepointer, 0);
    EXPECT_EQ(spritetab[thing].sector, b);
    EXPECT_EQ(spritetab[thing].locx, 10240 - 128);
    EXPECT_EQ(spritetab[thing].locy, 10240 + 64);
    EXPECT_EQ(spritetab[thing].locz, sectortab[b].floorheight);
    EXPECT_EQ(actortab[thing].floorheight, sectortab[b].floorheight);
    EXPECT_EQ(playertab[0].cursector, b);
    EXPECT_EQ(spritetab[ps].sector, b);
    EXPECT_EQ(playertab[0].locx, 10240 + 128);
    EXPECT_EQ(playertab[0].floorheight, sectortab[b].floorheight);
    EXPECT_EQ(check_sprite_lists(), 0);
    sim_run(5);   // A goes on rising, empty
    EXPECT_EQ(spritetab[thing].sector, b);
    EXPECT_EQ(check_sprite_lists(), 0);
}

namespace {

// Starts the fixture for one effector; the effector and the inner sector.
bool start_fx(const fxspec& spec, int16_t* e, int16_t* sec) {
    simsetup s;
    s.map = [spec] { return fx_map(spec); };
    if (sim_start(s) != 0) {
        ADD_FAILURE() << simerror;
        return false;
    }
    *e = effector_of_kind(spec.kind);
    *sec = inner_sector();
    return *e >= 0 && *sec >= 0;
}

std::vector<int> inner_walls(int16_t sec) {
    std::vector<int> out;
    for (int w = sectortab[sec].firstwall; w < sectortab[sec].firstwall + sectortab[sec].walls; w++) out.push_back(w);
    return out;
}

}  // namespace

// Flickering light (kind 3): while running, each tic the sector and its
// walls show either the steady shade or a bright flash drawn from the tic's
// random value, with the palettes that go with each; a wall of hitag 1 keeps
// its shade; the block word holds it steady.
TEST(EffectorLights, FlickerFollowsTheTicsRandomValue) {
    for (bool blocked : {false, true}) {
        SCOPED_TRACE(blocked);
        fxspec f;
        f.kind = 3;
        f.hitag = 0;
        f.shade = -20;
        f.palette = 2;
        f.sectorshade = 12;
        int16_t e, sec;
        ASSERT_TRUE(start_fx(f, &e, &sec));
        const int keep = inner_walls(sec)[1];
        walltab[keep].hitag = 1;
        walltab[keep].shadelevel = 40;
        EXPECT_EQ(actortab[e].actionframe, 12);   // the steady shade, from the map
        actortab[e].actionpointer = 1;
        actortab[e].actioncount = blocked ? 1 : 0;
        int flashes = 0;
        for (int t = 0; t < 120; t++) {
            sim_run(1);
            const bool flash = !blocked && ((ticrandom / 1) & 31) < 4;
            flashes += flash;
            const int8_t want = flash ? (int8_t)(-20 + (ticrandom & 15)) : 12;
            ASSERT_EQ(sectortab[sec].floorshadelevel, want) << t;
            ASSERT_EQ(sectortab[sec].ceilshadelevel, want) << t;
            ASSERT_EQ(sectortab[sec].floorpalette, flash ? 0 : 2) << t;
            for (int w : inner_walls(sec)) ASSERT_EQ(walltab[w].shadelevel, w == keep ? 40 : want) << t;
        }
        if (!blocked) { EXPECT_GT(flashes, 0); }
        // stopped: the light stays as it was
        actortab[e].actionpointer = 0;
        const int8_t last = sectortab[sec].floorshadelevel;
        sim_run(20);
        EXPECT_EQ(sectortab[sec].floorshadelevel, last);
    }
}

// Flickering light with its own palette (kind 4) flickers from the start and
// removes itself after the tic it was triggered on; flat wall sprites take
// the sector's light.
TEST(EffectorLights, OneShotFlickerRemovesItself) {
    fxspec f;
    f.kind = 4;
    f.hitag = 3;
    f.shade = -10;
    f.palette = 5;
    f.sectorshade = 8;
    int16_t e, sec;
    ASSERT_TRUE(start_fx(f, &e, &sec));
    const int16_t flat = insert_actor_sprite(sec, CX - 200, CY, -4096, 100, 30, 32, 32, 0, 0, 0, -1, 0);
    spritetab[flat].cstat = 0x10;
    for (int t = 0; t < 60; t++) {
        sim_run(1);
        const bool steady = ((ticrandom / 4) & 31) > 3;
        const int8_t want = steady ? 8 : (int8_t)(-10 + (ticrandom & 15));
        ASSERT_EQ(sectortab[sec].floorshadelevel, want) << t;
        ASSERT_EQ(sectortab[sec].floorpalette, steady ? 5 : 0) << t;
        ASSERT_EQ(walltab[inner_walls(sec)[0]].palette, steady ? 5 : 0) << t;
        ASSERT_EQ(spritetab[flat].shadelevel, want) << t;
    }
    ASSERT_NE(spritetab[e].status, MAXSTATUS);
    actortab[e].actionpointer = 1;
    sim_run(1);
    EXPECT_EQ(spritetab[e].status, MAXSTATUS);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Light ramps of a channel (kinds 8 and 9): once triggered (w4 set) they run
// seven steps and remove themselves; every sector of the channel steps, and
// no shade ever leaves its own [brightest, darkest] range whatever the step.
TEST(EffectorLights, LightRampStaysInItsRange) {
    struct row {
        int16_t kind;
        int32_t step;
        int8_t floorafter;
    };
    const row rows[] = {
        {8, 1, 30 - 7},     // brightens one a tic
        {8, 100, 4},        // a huge step stops at the brightest
        {9, 1, 30},         // the reverse darkens, held at the darkest
        {9, -100, 4},       // a negative step turns it round
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.kind << " " << r.step);
        fxspec f;
        f.kind = r.kind;
        f.hitag = 6;
        f.shade = 4;   // brightest
        f.sectorshade = 30;
        int16_t e, sec;
        ASSERT_TRUE(start_fx(f, &e, &sec));
        EXPECT_EQ(actortab[e].counter, 30);
        EXPECT_EQ(actortab[e].actioncount, 30);
        actortab[e].actionframe = r.step;
        sim_run(5);
        EXPECT_EQ(sectortab[sec].floorshadelevel, 30);   // idle without a moving ceiling
        actortab[e].actionpointer = 1;
        for (int t = 0; t < 7; t++) {
            sim_run(1);
            for (int8_t sh : {sectortab[sec].floorshadelevel, sectortab[sec].ceilshadelevel,
                              walltab[inner_walls(sec)[2]].shadelevel}) {
                ASSERT_GE(sh, 4) << t;
                ASSERT_LE(sh, 30) << t;
            }
        }
        EXPECT_EQ(sectortab[sec].floorshadelevel, r.floorafter);
        EXPECT_NE(spritetab[e].status, MAXSTATUS);
        sim_run(1);
        EXPECT_EQ(spritetab[e].status, MAXSTATUS);
        EXPECT_EQ(sectortab[sec].floorshadelevel, r.floorafter);
    }
}

// Light switch fade (kind 12): fading in drops the shades by 2 a tic to the
// effector's level, then reports done; a reset restores the map's shades;
// the end word removes it.
TEST(EffectorLights, LightFadeInResetAndEnd) {
    fxspec f;
    f.kind = 12;
    f.shade = 10;
    f.palette = 3;
    f.sectorshade = 20;
    int16_t e, sec;
    ASSERT_TRUE(start_fx(f, &e, &sec));
    actortab[e].counter = 1;
    std::vector<int> shades;
    for (int t = 0; t < 8; t++) {
        sim_run(1);
        shades.push_back(sectortab[sec].floorshadelevel);
    }
    EXPECT_EQ(shades, (std::vector<int>{18, 16, 14, 12, 10, 10, 10, 10}));
    EXPECT_EQ(actortab[e].counter, 2);
    EXPECT_EQ(sectortab[sec].floorpalette, 3);
    EXPECT_EQ(walltab[inner_walls(sec)[0]].shadelevel, 10);
    actortab[e].counter = 3;
    sim_run(1);
    EXPECT_EQ(sectortab[sec].floorshadelevel, 20);
    EXPECT_EQ(sectortab[sec].ceilshadelevel, 20);
    EXPECT_EQ(sectortab[sec].floorpalette, 0);
    EXPECT_EQ(walltab[inner_walls(sec)[0]].shadelevel, 20);
    EXPECT_EQ(actortab[e].counter, 0);
    actortab[e].actionframe = 1;
    sim_run(1);
    EXPECT_EQ(spritetab[e].status, MAXSTATUS);
    EXPECT_EQ(check_sprite_lists(), 0);
}

namespace {

enum class plane { floor, ceiling };

int32_t height_of(int16_t sec, plane p) {
    return p == plane::floor ? sectortab[sec].floorheight : sectortab[sec].ceilheight;
}

}  // namespace

// One-shot height kinds: started through their state word they move their
// plane to its goal and remove themselves on the tic they get there.
TEST(EffectorLights, HeightKindsReachTheirGoalAndEnd) {
    struct row {
        const char* what;
        fxspec spec;
        void (*start)(actorrec&);
        plane probe;
        int32_t goal;
        int tics;
    };
    auto fx = [](int16_t kind, int16_t angle, uint8_t palette, int32_t fxz, int16_t speed, int16_t hitag = 100) {
        fxspec f;
        f.kind = kind;
        f.angle = angle;
        f.palette = palette;
        f.fxz = fxz;
        f.sectorextra = speed;
        f.hitag = hitag;
        return f;
    };
    const row rows[] = {
        {"18 floor rises to the effector", fx(18, 0, 0, -4096, 256), [](actorrec& a) { a.counter = 1; }, plane::floor,
         -4096, 16},
        {"18 ceiling comes down to the effector", fx(18, 512, 0, -8192, 256), [](actorrec& a) { a.counter = 1; },
         plane::ceiling, -8192, 32},
        {"18 floor set at the effector goes back down", fx(18, 0, 1, -4096, 256), [](actorrec& a) { a.counter = 1; },
         plane::floor, 0, 16},
        {"18 ceiling set at the effector goes back up", fx(18, 512, 1, -8192, 512),
         [](actorrec& a) { a.counter = 1; }, plane::ceiling, -16384, 16},
        // 64 tics of delay (the sector's extravalue), then 1024 a tic
        {"21 floor drops", fx(21, 0, 0, 8192, 64), [](actorrec& a) { a.counter = 1; }, plane::floor, 8192, 72},
        {"21 ceiling rises", fx(21, 1536, 0, -24576, 64), [](actorrec& a) { a.counter = 1; }, plane::ceiling, -24576,
         72},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        int16_t e, sec;
        ASSERT_TRUE(start_fx(r.spec, &e, &sec));
        sim_run(3);
        const int32_t rest = height_of(sec, r.probe);
        EXPECT_NE(rest, r.goal);   // idle until started
        r.start(actortab[e]);
        int reached = -1;
        for (int t = 1; t <= 400 && reached < 0; t++) {
            sim_run(1);
            if (height_of(sec, r.probe) == r.goal) reached = t;
            if (reached < 0) { ASSERT_NE(spritetab[e].status, MAXSTATUS) << t; }
        }
        EXPECT_EQ(reached, r.tics);
        EXPECT_EQ(spritetab[e].status, MAXSTATUS);
        sim_run(5);
        EXPECT_EQ(height_of(sec, r.probe), r.goal);
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// A rising floor moves for its run length (hitag * 4 tics), pauses until
// started again, and carries a sprite resting on it.
TEST(EffectorLights, RisingFloorPausesAfterItsRunAndCarries) {
    fxspec f;
    f.kind = 18;
    f.hitag = 2;   // 8 tics a run
    f.fxz = -4096;
    f.sectorextra = 128;
    int16_t e, sec;
    ASSERT_TRUE(start_fx(f, &e, &sec));
    const int16_t thing = insert_actor_sprite(sec, CX - 200, CY, 0, 100, 0, 32, 32, 0, 0, 0, -1, 0);
    actortab[thing].floorheight = 0;
    actortab[e].counter = 1;
    sim_run(12);
    EXPECT_EQ(sectortab[sec].floorheight, -8 * 128);
    EXPECT_EQ(actortab[e].counter, 0);
    EXPECT_EQ(spritetab[thing].locz, -8 * 128);
    EXPECT_EQ(actortab[thing].floorheight, -8 * 128);
    actortab[e].counter = 1;
    sim_run(8);
    EXPECT_EQ(sectortab[sec].floorheight, -16 * 128);
}

// Exploding floor and ceiling (kind 13): both planes start at the effector
// and, once started, part at vely * 32 + 1 a tic to their map heights; seven
// pieces fly on the fourth tic; the effector ends after 256 tics.
TEST(EffectorLights, ExplodingSectorPartsAndEnds) {
    fxspec f;
    f.kind = 13;
    f.fxz = -8192;
    f.sectorextra = 8;   // 257 a tic
    int16_t e, sec;
    ASSERT_TRUE(start_fx(f, &e, &sec));
    EXPECT_EQ(sectortab[sec].floorheight, -8192);
    EXPECT_EQ(sectortab[sec].ceilheight, -8192);
    auto pieces = [] {
        int n = 0;
        for (int s : sim_status_sprites(STAT_EFFECT)) n += spritetab[s].tile >= 2390 && spritetab[s].tile < 2406;
        return n;
    };
    actortab[e].actioncount = 1;
    sim_run(2);
    EXPECT_EQ(pieces(), 0);
    sim_run(1);
    EXPECT_EQ(pieces(), 7);
    EXPECT_EQ(sectortab[sec].floorheight, -8192 + 3 * 257);
    EXPECT_EQ(sectortab[sec].ceilheight, -8192 - 3 * 257);
    sim_run(29);
    EXPECT_EQ(sectortab[sec].floorheight, 0);
    EXPECT_EQ(sectortab[sec].ceilheight, -16384);
    sim_run(255 - 32);
    EXPECT_NE(spritetab[e].status, MAXSTATUS);
    sim_run(1);
    EXPECT_EQ(spritetab[e].status, MAXSTATUS);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Lifts (kinds 31 and 32): the first leg stops where it is once closer than
// the threshold; the way back snaps to its goal. The floor lift carries what
// rests on it and pauses hitag tics before a new leg.
TEST(EffectorLights, LiftFirstLegStopsShortWayBackSnaps) {
    struct row {
        int16_t kind;
        plane probe;
        int32_t fxz, mapheight;
        int32_t firststop;   // where the first leg ends
        int firsttics, backtics;
    };
    // floor: -4000 -> 0 by 384: stops at -160 after 10 tics (160 < 384)
    // ceiling: -12000 -> -16384 by 384: stops at -15840 after 10 tics (544 < 768)
    const row rows[] = {
        {31, plane::floor, -4000, 0, -160, 10, 10},
        {32, plane::ceiling, -12000, -16384, -15840, 10, 9},   // back: 9 steps to within 768
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.kind);
        fxspec f;
        f.kind = r.kind;
        f.fxz = r.fxz;
        f.hitag = 5;
        f.sectorextra = 384;
        int16_t e, sec;
        ASSERT_TRUE(start_fx(f, &e, &sec));
        EXPECT_EQ(height_of(sec, r.probe), r.fxz);
        EXPECT_EQ(actortab[e].movepointer, r.mapheight);
        if (r.kind == 32) actortab[e].actioncount = 0;   // set-up leaves the channel in w2
        const int16_t thing = insert_actor_sprite(sec, CX - 200, CY, r.fxz, 100, 0, 32, 32, 0, 0, 0, -1, 0);
        actortab[e].counter = 1;
        int stopped = -1;
        for (int t = 1; t <= 60 && stopped < 0; t++) {
            sim_run(1);
            if (actortab[e].counter == 0) stopped = t;
        }
        EXPECT_EQ(stopped, r.firsttics + 1);
        EXPECT_EQ(height_of(sec, r.probe), r.firststop);
        EXPECT_EQ(actortab[e].actioncount, 1);
        if (r.kind == 31) EXPECT_EQ(spritetab[thing].locz, r.firststop);
        else EXPECT_EQ(spritetab[thing].locz, r.fxz);

        actortab[e].counter = 1;
        stopped = -1;
        for (int t = 1; t <= 60 && stopped < 0; t++) {
            sim_run(1);
            if (actortab[e].counter == 0) stopped = t;
        }
        const int pause = r.kind == 31 ? 5 : 0;
        EXPECT_EQ(stopped, pause + r.backtics + 1);
        EXPECT_EQ(height_of(sec, r.probe), r.fxz);
        EXPECT_EQ(actortab[e].actioncount, 0);
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// Piston ceiling (kind 25): set-up closes it at the effector; it then runs
// down to the floor and back up to the map's ceiling at vely * 16 a tic,
// never past either; a stopped piston stays.
TEST(EffectorLights, PistonRunsBetweenTheFloorAndItsTop) {
    fxspec f;
    f.kind = 25;
    f.fxz = -8192;
    f.sectorextra = 64;   // 1024 a tic
    int16_t e, sec;
    ASSERT_TRUE(start_fx(f, &e, &sec));
    EXPECT_EQ(sectortab[sec].ceilheight, -8192);
    bool top = false, bottom = false;
    for (int t = 0; t < 100; t++) {
        sim_run(1);
        const int32_t c = sectortab[sec].ceilheight;
        ASSERT_GE(c, -16384) << t;
        ASSERT_LE(c, 0) << t;
        top |= c == -16384;
        bottom |= c == 0;
    }
    EXPECT_TRUE(top);
    EXPECT_TRUE(bottom);
    actortab[e].actionpointer = 0;
    const int32_t c = sectortab[sec].ceilheight;
    sim_run(10);
    EXPECT_EQ(sectortab[sec].ceilheight, c);
}

// Reactor ceiling (kind 16): without a reactor in the sector it rises past
// its top and ends; with one it keeps running between the floor and the top.
TEST(EffectorLights, ReactorCeilingEndsWithoutItsReactor) {
    for (bool reactor : {false, true}) {
        SCOPED_TRACE(reactor);
        fxspec f;
        f.kind = 16;
        int16_t e, sec;
        ASSERT_TRUE(start_fx(f, &e, &sec));
        if (reactor) insert_actor_sprite(sec, CX + 200, CY, 0, 1088, 0, 32, 32, 0, 0, 0, -1, 0);
        sim_run(2);
        EXPECT_EQ(spritetab[e].status == MAXSTATUS, !reactor);
        if (!reactor) continue;
        int32_t lo = INT32_MAX, hi = INT32_MIN;
        for (int t = 0; t < 200; t++) {
            sim_run(1);
            lo = std::min(lo, sectortab[sec].ceilheight);
            hi = std::max(hi, sectortab[sec].ceilheight);
        }
        EXPECT_GE(lo, -16384 - 1024);
        EXPECT_LE(hi, 1024);
        EXPECT_GT(hi, 0);   // it went below the floor once and turned
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// Wave floor (kind 29): the floor follows the effector's z plus a sine of
// amplitude vely; after the pass a four-wall sector tilts its floor through
// its third wall's point at the neighbour's floor height.
TEST(EffectorLights, WaveFloorFollowsItsSineAndTilts) {
    fxspec f;
    f.kind = 29;
    f.fxz = -1024;
    f.sectorextra = 512;
    int16_t e, sec;
    ASSERT_TRUE(start_fx(f, &e, &sec));
    for (int t = 1; t <= 40; t++) {
        sim_run(1);
        const int32_t phase = (int16_t)(64 * t);
        ASSERT_EQ(spritetab[e].hitag, phase) << t;
        ASSERT_EQ(sectortab[sec].floorheight, -1024 + (int32_t)(((int64_t)512 * sinelookup[phase & 2047]) >> 12)) << t;
        const wallrec& third = walltab[sectortab[sec].firstwall + 2];
        ASSERT_NEAR(floor_height_at(sec, third.locx, third.locy), 0, 4) << t;   // the room's floor, within the slope's rounding
    }
    EXPECT_TRUE(sectortab[sec].floorflags & SECTOR_SLOPED);
}

// Collapsing ceiling (kind 19): armed, it waits; a piece of debris in its
// sector starts its channel (the flicker word of a kind-12 partner too) and
// the ceiling comes down to the floor, then the effector ends.
TEST(EffectorLights, CollapsingCeilingWaitsForDebris) {
    fxspec f;
    f.kind = 19;
    f.hitag = 4;
    f.sectorextra = 1024;
    int16_t e, sec;
    ASSERT_TRUE(start_fx(f, &e, &sec));
    sim_run(10);
    EXPECT_EQ(sectortab[sec].ceilheight, -16384);
    EXPECT_EQ(actortab[e].counter, 0);
    insert_actor_sprite(sec, CX, CY, -2048, 1890, 0, 8, 8, 0, 0, 0, -1, STAT_EFFECT);
    sim_run(1);
    EXPECT_EQ(actortab[e].counter, 2);
    EXPECT_EQ(sectortab[sec].ceilheight, -16384 + 1024);
    sim_run(14);
    EXPECT_NE(spritetab[e].status, MAXSTATUS);
    sim_run(1);
    EXPECT_EQ(sectortab[sec].ceilheight, sectortab[sec].floorheight);
    EXPECT_EQ(spritetab[e].status, MAXSTATUS);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Shooter (kind 36): fires the sector's tile on its first running tic and
// every 130 tics after; stopped, it is silent.
TEST(EffectorLights, ShooterFiresEvery130Tics) {
    fxspec f;
    f.kind = 36;
    f.fxz = -8192;
    f.sectorextra = 1625;   // the tile fired
    int16_t e, sec;
    ASSERT_TRUE(start_fx(f, &e, &sec));
    auto shots = [] {
        std::vector<int> out;
        for (int s : sim_status_sprites(STAT_PROJECTILE))
            if (spritetab[s].tile == 1625) out.push_back(s);
        return out;
    };
    sim_run(5);
    EXPECT_TRUE(shots().empty());
    actortab[e].counter = 1;
    std::vector<int> fired;
    std::vector<int> before = shots();
    for (int t = 1; t <= 300; t++) {
        sim_run(1);
        std::vector<int> now = shots();
        for (int s : now)
            if (std::find(before.begin(), before.end(), s) == before.end()) fired.push_back(t);
        before = now;
    }
    EXPECT_EQ(fired, (std::vector<int>{1, 131, 261}));
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Breaking glass (kind 128): the wall and its other side turn masked and
// step their overlay each tic for the glass's length, then lose the mask and
// the effector ends.
TEST(EffectorLights, GlassWallBreaksOverItsLength) {
    fxspec f;
    f.kind = 128;
    int16_t e, sec;
    ASSERT_TRUE(start_fx(f, &e, &sec));
    const int w = inner_walls(sec)[0];
    const int16_t ow = walltab[w].otherwall;
    ASSERT_GE(ow, 0);
    walltab[w].overtile = 503;
    walltab[w].cstat = 0x31;
    actortab[e].actioncount = w;
    actortab[e].movepointer = 3;
    sim_run(1);
    EXPECT_EQ(walltab[w].cstat, 0x11);
    EXPECT_EQ(walltab[ow].cstat & 0x10, 0x10);
    EXPECT_EQ(walltab[w].overtile, 504);
    sim_run(3);
    EXPECT_EQ(walltab[w].overtile, 507);
    EXPECT_EQ(walltab[w].cstat, 0);   // the broken glass no longer blocks
    EXPECT_EQ(walltab[ow].cstat & 0x10, 0);
    EXPECT_EQ(spritetab[e].status, MAXSTATUS);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Explosion debris (kinds 130 and 131): they count to their limit, throw
// pieces of tile 1890 between floor and ceiling, and end.
TEST(EffectorLights, DebrisSpawnersCountAndEnd) {
    struct row {
        int16_t kind;
        int tics;   // tics until removed
    };
    for (const row& r : {row{130, 82}, row{131, 42}}) {
        SCOPED_TRACE(r.kind);
        fxspec f;
        f.kind = r.kind;
        f.fxz = -4096;
        int16_t e, sec;
        ASSERT_TRUE(start_fx(f, &e, &sec));
        sim_run(r.tics - 1);
        EXPECT_NE(spritetab[e].status, MAXSTATUS);
        int pieces = 0;
        for (int s : sim_status_sprites(STAT_EFFECT)) pieces += spritetab[s].tile == 1890;
        EXPECT_GT(pieces, 0);
        sim_run(1);
        EXPECT_EQ(spritetab[e].status, MAXSTATUS);
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// Lightning (kind 28): a player near starts a storm of 64..575 tics; the
// view flashes, a bolt beside the player strikes him, the bolts hide at a
// quarter of the storm, and it ends with the view's visibility restored.
TEST(EffectorLights, LightningRunsItsLengthAndRestoresTheView) {
    fxspec f;
    f.kind = 28;
    f.hitag = 2;
    f.startinside = true;
    f.fxz = -8192;
    int16_t e, sec;
    ASSERT_TRUE(start_fx(f, &e, &sec));
    for (int k = 0; k < 3; k++) {
        int b = insert_actor_sprite(sec, CX - 300 + 300 * k, CY, -12000, 4890, 0, 32, 32, 0, 0, 0, -1, STAT_PLAIN);
        spritetab[b].hitag = 2;
    }
    sim_run(1);
    ASSERT_EQ(actortab[e].counter, 1);
    const int32_t len = actortab[e].movepointer;
    EXPECT_GE(len, 64);
    EXPECT_LE(len, 575);
    const int16_t ps = playertab[0].spriteindex;
    bool flashed = false, struck = false, hidden = false;
    for (int t = 2; t <= len + 1; t++) {
        const int16_t health = spritetab[ps].extravalue;
        sim_run(1);
        flashed |= playertab[0].visibility == 0;
        // a bolt within 768 of the player hurts him by 8..15 and tints his view
        if (spritetab[ps].extravalue < health) {
            struck = true;
            EXPECT_GE(health - spritetab[ps].extravalue, 8);
            EXPECT_LE(health - spritetab[ps].extravalue, 15);
            EXPECT_EQ(playertab[0].tintamount, 32);
        }
        if (t - 1 == (len >> 2)) {   // the storm counter is one behind the tic
            hidden = true;
            for (int b : sim_status_sprites(STAT_PLAIN))
                if (spritetab[b].tile == 4890) { EXPECT_TRUE(spritetab[b].cstat & SPRITE_INVISIBLE); }
        }
    }
    EXPECT_TRUE(flashed);
    EXPECT_TRUE(struck);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(actortab[e].counter, 1);
    sim_run(1);
    EXPECT_EQ(actortab[e].counter, 0);
    EXPECT_EQ(playertab[0].visibility, defaultvisibility);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Crushing ceiling (kind 35): starting at the effector it comes down by vely
// a tic, pushing the floor before it, turns 8192 below the effector and
// rises by 4 * vely back to its top.
TEST(EffectorLights, CrushingCeilingComesDownAndGoesBack) {
    fxspec f;
    f.kind = 35;
    f.fxz = -16384;
    f.floorz = -12288;
    f.sectorextra = 512;
    int16_t e, sec;
    ASSERT_TRUE(start_fx(f, &e, &sec));
    EXPECT_EQ(actortab[e].actionpointer, 0);   // no top set: it returns to the effector
    EXPECT_EQ(sectortab[sec].ceilheight, -16384);
    int32_t lowest = INT32_MIN;
    for (int t = 0; t < 17; t++) {
        sim_run(1);
        lowest = std::max(lowest, sectortab[sec].ceilheight);
        ASSERT_GE(sectortab[sec].floorheight, sectortab[sec].ceilheight) << t;
    }
    EXPECT_EQ(lowest, -16384 + 17 * 512);
    EXPECT_EQ(actortab[e].counter, 1);
    EXPECT_EQ(sectortab[sec].floorheight, -16384 + 17 * 512);   // pushed down
    sim_run(5);
    EXPECT_EQ(sectortab[sec].ceilheight, -16384);
    EXPECT_EQ(actortab[e].counter, 0);
    // a top set in its state word is where it returns to
    actortab[e].actionpointer = -14336;
    sim_run(21);   // 17 tics down, 4 up
    EXPECT_EQ(sectortab[sec].ceilheight, -14336);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Ceiling that follows another sector's animation (kind 22): while the
// named sector's ceiling moves, this ceiling moves by 9 * its speed a tic;
// when that animation ends, it stops for good.
TEST(EffectorLights, FollowingCeilingMovesWhileTheOtherMoves) {
    fxspec f;
    f.kind = 22;
    f.sectorextra = 16;
    int16_t e, sec;
    ASSERT_TRUE(start_fx(f, &e, &sec));
    const int16_t room = 0;
    ASSERT_NE(room, sec);
    actortab[e].counter = room;
    actortab[e].movepointer = 1;
    ASSERT_GE(start_floor_ceiling_animation(room, ceilz_ref(room), -16384 - 4 * 256, 64), 0);   // 4 tics of 256
    sim_run(2);
    EXPECT_EQ(sectortab[sec].ceilheight, -16384 + 2 * 9 * 16);
    sim_run(10);
    EXPECT_EQ(actortab[e].movepointer, 0);
    const int32_t c = sectortab[sec].ceilheight;
    start_floor_ceiling_animation(room, ceilz_ref(room), -16384, 64);
    sim_run(5);
    EXPECT_EQ(sectortab[sec].ceilheight, c);
}

// Map and state values that make no sense run harmlessly: a flicker rate
// of -1 (a divisor of 0), zero, negative and huge speeds, state words naming
// no sector or wall, closed sectors, stray command words; nothing crashes or
// loops and the sprite lists stay whole.
TEST(EffectorLights, BadEffectorDataIsHarmless) {
    struct row {
        const char* what;
        int16_t kind, hitag, speed;
        int32_t floorz, ceilz;
        void (*poke)(actorrec&);
    };
    auto none = [](actorrec&) {};
    const row rows[] = {
        {"flicker rate -1", 3, -1, 0, 0, -16384, [](actorrec& a) { a.actionpointer = 1; }},
        {"one-shot flicker rate -1", 4, -1, 0, 0, -16384, none},
        {"ramp with inverted limits", 8, 0, 0, 0, -16384, [](actorrec& a) { a.counter = -100, a.actionframe = 100000, a.actionpointer = 1; }},
        {"exploding, negative speed", 13, 0, -32768, 0, -16384, [](actorrec& a) { a.actioncount = 1; }},
        {"reactor in a closed sector", 16, 0, 0, 0, 0, none},
        {"car with an odd direction and huge speed", 17, 0, 32767, 0, -16384, [](actorrec& a) { a.counter = 5, a.movepointer = 1; }},
        {"rising floor without speed or run length", 18, 0, 0, 0, -16384, [](actorrec& a) { a.counter = 1; }},
        {"rising floor, negative speed", 18, 1, -32768, 0, -16384, [](actorrec& a) { a.counter = 1; }},
        {"collapse without speed", 19, 0, 0, 0, -16384, [](actorrec& a) { a.counter = 1; }},
        {"drop at a huge speed", 21, 0, 32767, 0, -16384, [](actorrec& a) { a.counter = 1; }},
        {"drop without speed", 21, 0, 0, 0, -16384, [](actorrec& a) { a.counter = 1; }},
        {"follower of no sector", 22, 0, 0, 0, -16384, [](actorrec& a) { a.counter = 30000, a.movepointer = 1; }},
        {"follower of a negative sector", 22, 0, 0, 0, -16384, [](actorrec& a) { a.counter = -5, a.movepointer = 1; }},
        {"piston at a huge speed", 25, 0, 32767, 0, -16384, none},
        {"lightning with a negative length", 28, 0, 0, 0, -16384, [](actorrec& a) { a.counter = 1, a.movepointer = -5; }},
        {"wave at a huge amplitude", 29, 0, 32767, 0, -16384, none},
        {"floor lift without speed", 31, 0, 0, 0, -16384, [](actorrec& a) { a.counter = 1; }},
        {"floor lift, negative speed", 31, 0, -300, 0, -16384, [](actorrec& a) { a.counter = 1; }},
        {"ceiling lift, negative speed", 32, 0, -300, 0, -16384, [](actorrec& a) { a.counter = 1; }},
        {"crusher without speed", 35, 0, 0, 0, -16384, none},
        {"shooter of no tile", 36, 0, 30000, 0, -16384, [](actorrec& a) { a.counter = 1; }},
        {"shooter of a negative tile", 36, 0, -5, 0, -16384, [](actorrec& a) { a.counter = 1; }},
        {"glass of no wall", 128, 0, 0, 0, -16384, [](actorrec& a) { a.actioncount = 99999, a.movepointer = 5; }},
        {"glass of a negative wall", 128, 0, 0, 0, -16384, [](actorrec& a) { a.actioncount = -3; }},
        {"debris in a closed sector", 130, 0, 0, 0, 0, none},
        {"small debris in an inverted sector", 131, 0, 0, -4096, 0, none},
        {"quake debris", 33, 0, 0, 0, -16384, none},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fxspec f;
        f.kind = r.kind;
        f.hitag = r.hitag;
        f.sectorextra = r.speed;
        f.speedmarker = true;
        f.floorz = r.floorz;
        f.ceilz = r.ceilz;
        f.fxz = -4096;
        int16_t e, sec;
        ASSERT_TRUE(start_fx(f, &e, &sec));
        r.poke(actortab[e]);
        quaketimer = 48;
        sim_run(300);
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// The hall of the scripted run "effector-kinds": every kind runs on its own
// for the scenario's length; the closer shuts the open door, the debris
// spawners end, the player's car was operated by his standing in it.
TEST(EffectorLights, EffectorKindsHallRunsWhole) {
    simscript hall;
    std::string err;
    ASSERT_EQ(sim_named_script("effector-kinds", &hall, &err), 0) << err;
    const simscript* sc = &hall;
    std::vector<uint64_t> hashes;
    ASSERT_EQ(sim_run_script(*sc, &hashes), 0) << simerror;
    EXPECT_EQ(hashes.size(), 300u);
    std::vector<int> kinds;
    for (int s : sim_status_sprites(STAT_EFFECTOR)) {
        const spriterec& e = spritetab[s];
        kinds.push_back(e.lotag);
        const sectorrec& sec = sectortab[e.sector];
        if (e.lotag == 10) {   // the door was shut by its closer
            EXPECT_EQ((uint16_t)sec.lotag, 20);
            EXPECT_EQ(sec.ceilheight, sec.floorheight);
        }
        if (e.lotag == 16) {   // the reactor runs: its shade holds a direction
            EXPECT_TRUE(e.shadelevel == 0 || e.shadelevel == 1) << (int)e.shadelevel;
        }
        if (e.lotag == 12) {   // faded in on its lit channel
            EXPECT_EQ(actortab[s].counter, 2);
            EXPECT_EQ(sec.floorshadelevel, 4);
        }
    }
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int>{4, 10, 12, 16, 17, 17, 25, 28, 29, 35}));   // the debris spawners ended
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Shades stay bytes without wrapping: a flicker from the darkest level never
// flashes brightest, and a fade to the brightest level ends there.
TEST(EffectorLights, ShadesStopAtTheirEnds) {
    {
        fxspec f;
        f.kind = 3;
        f.shade = 127;
        f.sectorshade = 100;
        int16_t e, sec;
        ASSERT_TRUE(start_fx(f, &e, &sec));
        actortab[e].actionpointer = 1;
        for (int t = 0; t < 200; t++) {
            sim_run(1);
            ASSERT_GE(sectortab[sec].floorshadelevel, 100) << t;
        }
    }
    {
        fxspec f;
        f.kind = 12;
        f.shade = -128;
        f.sectorshade = -127;   // one step of 2 would pass the end
        int16_t e, sec;
        ASSERT_TRUE(start_fx(f, &e, &sec));
        actortab[e].counter = 1;
        sim_run(10);
        EXPECT_EQ(sectortab[sec].floorshadelevel, -128);
        EXPECT_EQ(actortab[e].counter, 2);
    }
}

// Reactor ceiling (kind 16): its shade is its direction, 0 up and 1 down; a
// map's other shade moves nothing until the ceiling's place turns it.
TEST(EffectorLights, ReactorMovesOnlyInItsTwoDirections) {
    const std::tuple<int8_t, int32_t> rows[] = {{0, -16384 - 512}, {1, -16384 + 1024}, {5, -16384}};
    for (const auto& [shade, after] : rows) {
        SCOPED_TRACE(shade);
        fxspec f;
        f.kind = 16;
        f.shade = shade;
        int16_t e, sec;
        ASSERT_TRUE(start_fx(f, &e, &sec));
        insert_actor_sprite(sec, CX + 200, CY, 0, 1088, 0, 32, 32, 0, 0, 0, -1, 0);
        ASSERT_EQ(spritetab[e].shadelevel, shade);
        sim_run(1);
        EXPECT_EQ(sectortab[sec].ceilheight, after);
        if (shade != 5) continue;
        sim_run(50);
        EXPECT_EQ(sectortab[sec].ceilheight, -16384);
        EXPECT_NE(spritetab[e].status, MAXSTATUS);
    }
}

// A reactor effector standing on its sector's edge keeps driving its own
// sector (turning it about itself): re-found from its place it would test as
// lying in the room around, and move the room's walls by its own sector's
// offsets.
TEST(EffectorLights, ReactorOnItsSectorsEdgeKeepsItsSector) {
    fxspec f;
    f.kind = 16;
    f.fxdx = -HALF;   // on the inner square's west wall
    int16_t e, sec;
    ASSERT_TRUE(start_fx(f, &e, &sec));
    insert_actor_sprite(sec, CX + 200, CY, 0, 1088, 0, 32, 32, 0, 0, 0, -1, 0);
    std::vector<std::pair<int32_t, int32_t>> before;
    for (int w = 0; w < wallcount; w++) before.emplace_back(walltab[w].locx, walltab[w].locy);
    for (int t = 0; t < 20; t++) {
        sim_run(1);
        ASSERT_EQ(spritetab[e].sector, sec) << "tic " << t;
    }
    // the inner square's points (shared by the room's loop around it) turn;
    // nothing else moves
    const int first = sectortab[sec].firstwall, end = first + sectortab[sec].walls;
    for (int w = 0; w < wallcount; w++) {
        if ((w >= first && w < end) || walltab[w].othersector == sec) continue;
        EXPECT_EQ(walltab[w].locx, before[w].first) << w;
        EXPECT_EQ(walltab[w].locy, before[w].second) << w;
    }
}

// State words read back from a saved game at the end of their range: each
// kind ends its run as it would one step past its limit, without counting
// over the end of the word (the sanitizer build checks the arithmetic).
TEST(EffectorLights, SavedCountsAtTheirEndsStopCleanly) {
    struct row {
        const char* what;
        int16_t kind;
        void (*poke)(actorrec&);
        bool removed;                   // the effector ends on the first tic
        bool (*check)(const actorrec&);  // else what holds after it
    };
    const row rows[] = {
        {"light ramp run-out", 8, [](actorrec& a) { a.actionpointer = INT32_MAX; }, true, nullptr},
        {"exploding sector's run", 13, [](actorrec& a) { a.actioncount = INT32_MAX; }, true, nullptr},
        {"lightning's count", 28, [](actorrec& a) { a.counter = 1, a.movepointer = INT32_MAX, a.actioncount = INT32_MAX; },
         false, [](const actorrec& a) { return a.counter == 0; }},
        {"rising floor's run", 18, [](actorrec& a) { a.counter = 1, a.actioncount = INT32_MAX; }, false,
         [](const actorrec& a) { return a.counter == 1; }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        fxspec f;
        f.kind = r.kind;
        f.sectorextra = 16;
        f.fxz = -4096;
        int16_t e, sec;
        ASSERT_TRUE(start_fx(f, &e, &sec));
        r.poke(actortab[e]);
        sim_run(1);
        EXPECT_EQ(spritetab[e].status == MAXSTATUS, r.removed);
        if (!r.removed) { EXPECT_TRUE(r.check(actortab[e])); }
        sim_run(20);
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// Dropping floor (kind 21) with its goal and its floor at opposite ends of
// the height range: the floor still drops toward the goal, not away.
TEST(EffectorLights, DropHeadsForAGoalAcrossTheWholeRange) {
    fxspec f;
    f.kind = 21;
    f.floorz = -2000000000;
    f.ceilz = -2000016384;
    f.fxz = 2000000000;
    f.sectorextra = 4;   // 4 tics of delay, then 64 a tic
    int16_t e, sec;
    ASSERT_TRUE(start_fx(f, &e, &sec));
    ASSERT_EQ(spritetab[e].locz, 2000000000);
    actortab[e].counter = 1;
    sim_run(10);
    EXPECT_GT(sectortab[sec].floorheight, -2000000000);
    EXPECT_GT(spritetab[e].velz, 0);
}

// Piston ceiling (kind 25) given a negative speed by its map: it stays where
// set-up put it instead of running off past its top and the floor.
TEST(EffectorLights, PistonWithANegativeSpeedStaysPut) {
    fxspec f;
    f.kind = 25;
    f.fxz = -8192;
    f.sectorextra = -300;
    f.speedmarker = true;
    int16_t e, sec;
    ASSERT_TRUE(start_fx(f, &e, &sec));
    ASSERT_LT(spritetab[e].vely, 0);
    sim_run(50);
    EXPECT_EQ(sectortab[sec].ceilheight, -8192);
}
