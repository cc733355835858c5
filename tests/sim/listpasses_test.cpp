// The passes over player sprites, falling objects, effects and ambient
// sprites, through the harness: holograms, space sectors, a dead player's
// turn toward the killer, falling groups, short-lived effects and respawn
// markers. The lists stay whole after every tic.
#include <gtest/gtest.h>

#include "actors/actor.h"
#include "actors/listpasses.h"
#include "actors/spawn.h"
#include "config/config.h"
#include "player/actionkeys.h"
#include "player/player.h"
#include "sectors/switches.h"
#include "script/script_data.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "sim/ticrunner.h"
#include "sim_harness.h"
#include "world.h"

namespace {

void start_room() {
    simsetup s;
    s.map = sim_named_map("room");
    ASSERT_EQ(sim_start(s), 0) << simerror;
    sim_run(5);
}

int16_t add(int16_t tile, int status, int32_t x = 1024, int32_t y = 1024, int32_t z = 0) {
    return insert_actor_sprite(0, x, y, z, tile, 0, 32, 32, 0, 0, 0, -1, (int8_t)status);
}

}  // namespace

TEST(ListPasses, HologramGrowsSlidesAndVanishesWithItsPlayer) {
    start_room();
    playerrec& pl = playertab[0];
    pl.holoitem = 400;   // the item timers spend it while the hologram is out
    sim_set_inputs([](int tic, int) {
        inputrec r{};
        if (tic == 6) r.buttons = BIT_HOLO;
        return r;
    });
    int16_t h = -1;
    for (int t = 0; t < 6 && h < 0; t++) {
        sim_run(1);
        h = pl.holosprite;
    }
    ASSERT_GE(h, 0);
    int32_t x0 = spritetab[h].locx;
    int grown = 0;
    while (spritetab[h].xscale < 42 && grown < 20) sim_run(1), grown++;
    EXPECT_LE(grown, 11);   // 4 a tic from nothing: 42 x 36 in about ten tics
    sim_run(2);
    EXPECT_EQ(spritetab[h].xscale, 42);
    EXPECT_EQ(spritetab[h].yscale, 36);
    EXPECT_EQ(spritetab[h].extravalue, 8);      // slid for its first 8 tics, then stands
    EXPECT_NE(spritetab[h].locx, x0);
    pl.holosprite = -1;
    sim_run(1);
    EXPECT_EQ(spritetab[h].status, MAXSTATUS);
    EXPECT_EQ(check_sprite_lists(), 0);
}

TEST(ListPasses, SpaceSectorsKillUnlessInvulnerable) {
    for (int inv : {0, 1}) {
        start_room();
        sectortab[0].ceilflags |= SECTOR_PARALLAX;
        sectortab[0].ceiltile = 84;
        invulnerable = (uint8_t)inv;
        sim_run(1);
        EXPECT_EQ(spritetab[playertab[0].spriteindex].extravalue < 1, inv == 0);
        invulnerable = 0;
    }
}

TEST(ListPasses, ADeadPlayerTurnsHalfwayTowardTheKillerTheShortWay) {
    start_room();
    playerrec& pl = playertab[0];
    int16_t killer = add(100, STAT_PLAIN, pl.locx + 1000, pl.locy - 10);   // just clockwise of angle 0
    pl.angle = 1600;
    pl.lasthitsprite = killer;
    spritetab[pl.spriteindex].extravalue = 0;
    sim_run(1);
    // b is about 2045 taken as -3, a = 1600 taken as -448: half of 445 one way
    int32_t first = pl.angle;
    EXPECT_GT(first, 1600);
    EXPECT_LT(first, 2047);
    sim_run(6);
    EXPECT_GT(pl.angle, 2020);
}

TEST(ListPasses, FallingGroupsKeepTheirStrengthAgainstOtherHitsAndShatter) {
    start_room();
    int16_t a = add(1250, STAT_FALLING, 1000, 1000, -12000);
    int16_t b = add(1255, STAT_FALLING, 1200, 1000, -12000);
    spritetab[a].hitag = spritetab[b].hitag = 4;
    spritetab[a].extravalue = 0;
    actortab[a].pendingdamage = 30;
    actortab[a].hittile = 999;   // not a releasing tile
    sim_run(1);
    EXPECT_EQ(actortab[a].counter, 0);
    EXPECT_EQ(spritetab[a].extravalue, 0);
    // a releasing tile that leaves strength keeps its damage but releases nothing
    spritetab[a].extravalue = 100;
    actortab[a].pendingdamage = 30;
    actortab[a].hittile = 2605;
    sim_run(1);
    EXPECT_EQ(actortab[a].counter, 0);
    EXPECT_EQ(spritetab[a].extravalue, 70);
    spritetab[a].extravalue = 0;
    actortab[a].pendingdamage = 30;
    actortab[a].hittile = 1670;
    sim_run(1);
    EXPECT_EQ(actortab[a].counter, 1);
    EXPECT_EQ(actortab[b].counter, 1);
    EXPECT_NE(spritetab[b].cstat & SPRITE_INVISIBLE, 0);
    for (int t = 0; t < 200 && spritetab[a].status != MAXSTATUS; t++) sim_run(1);
    EXPECT_EQ(spritetab[a].status, MAXSTATUS);   // shattered
    size_t pieces = 0;
    for (int j : sim_status_sprites(STAT_EFFECT))
        if (spritetab[j].tile >= 2390 && spritetab[j].tile <= 2405) pieces++;
    EXPECT_GE(pieces, 1u);                      // 1 to 8 pieces of tiles 2390-2405 for each of the group
    EXPECT_LE(pieces, 16u);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// A falling object that lands on a floor at the top of the coordinate range
// (a map may put one there) shatters into pieces above it with wrapped sums,
// never an overflow.
TEST(ListPasses, AFallingObjectShattersAtTheTopOfTheRange) {
    start_room();
    const int32_t floorz = sectortab[0].floorheight;
    sectortab[0].floorheight = INT32_MIN + 1000;
    int16_t a = add(1250, STAT_FALLING, 1000, 1000, INT32_MIN + 900);
    actortab[a].counter = 1;   // released
    tick_falling_objects();
    EXPECT_EQ(spritetab[a].status, MAXSTATUS);
    size_t pieces = 0;
    for (int j : sim_status_sprites(STAT_EFFECT))
        if (spritetab[j].tile >= 2390 && spritetab[j].tile <= 2405) pieces++;
    EXPECT_GE(pieces, 1u);
    EXPECT_EQ(check_sprite_lists(), 0);
    sectortab[0].floorheight = floorz;
}

TEST(ListPasses, ShortLivedEffectsEnd) {
    struct row { int16_t tile; int tics; };
    for (row r : {row{1647, 1}, row{1625, 2}}) {
        start_room();
        int16_t e = add(r.tile, STAT_EFFECT);
        sim_run(r.tics - 1);
        if (r.tics > 1) { EXPECT_NE(spritetab[e].status, MAXSTATUS) << r.tile; }
        sim_run(1);
        EXPECT_EQ(spritetab[e].status, MAXSTATUS) << r.tile;
    }
    start_room();
    int16_t z = add(100, STAT_EFFECT);
    spritetab[z].xscale = 0;   // no size: gone at once
    sim_run(1);
    EXPECT_EQ(spritetab[z].status, MAXSTATUS);
}

TEST(ListPasses, FlickeringLightsByTicRandomAndLotag) {
    struct row { int16_t lotag; uint16_t random; int8_t shade; };
    // (random / (lotag + 1)) & 31 at most 4 gives 127; a lotag of -1 flickers as 0 does
    for (row r : {row{0, 64, 127}, row{3, 64, -127}, row{-1, 64, 127}, row{-1, 65, 127}, row{-1, 70, -127},
                  row{-5, 64, -127}}) {
        SCOPED_TRACE(r.lotag);
        start_room();
        int16_t e = add(925, STAT_EFFECT);
        spritetab[e].lotag = r.lotag;
        ticrandom = r.random;
        tick_effect_sprites();
        EXPECT_EQ(spritetab[e].shadelevel, r.shade) << r.random;
    }
}

TEST(ListPasses, RandomAmbienceWaitsByTheTicRandomRemainder) {
    start_room();
    const int sound = 30;
    const uint8_t flags = soundflags[sound];
    soundflags[sound] = 0x10;
    ambiencetoggle = 1;
    int16_t a = add(5, STAT_AMBIENT);
    spritetab[a].lotag = sound;
    actortab[a].movepointer = soundtoggle;
    // the hitag is the map's range of sounds after the lotag: -1 and below
    // (one sound) must not divide by zero
    for (int16_t range : {int16_t{0}, int16_t{3}, int16_t{-1}, int16_t{-32768}, int16_t{32767}}) {
        spritetab[a].hitag = range;
        for (uint16_t r : {uint16_t{1000}, uint16_t{40000}}) {
            actortab[a].actionpointer = 0;
            ticrandom = r;
            tick_ambient_sprites();
            EXPECT_EQ(actortab[a].actionpointer, 1040 + r % 1040) << r << " range " << range;
        }
    }
    soundflags[sound] = flags;
}

TEST(ListPasses, DebrisInTheAirAdvancesItsFrameEverySecondTic) {
    start_room();
    int16_t d = add(2390, STAT_EFFECT, 1024, 1024, -12000);
    const int32_t want[] = {0, 1, 1, 2, 2, 3};   // the frame after each tic
    for (int32_t frame : want) {
        tick_effect_sprites();
        ASSERT_NE(spritetab[d].status, MAXSTATUS);
        EXPECT_EQ(actortab[d].counter, frame);
    }
}

TEST(ListPasses, RespawnMarkerCountsTwelvePassesThenSpawns) {
    start_room();
    int16_t m = add(TILE_RESPAWN, STAT_AMBIENT);
    spritetab[m].hitag = 100;
    spritetab[m].extravalue = 54;
    size_t plain = sim_status_sprites(STAT_PLAIN).size();
    sim_run(12);
    EXPECT_EQ(spritetab[m].extravalue, 66);
    EXPECT_EQ(spritetab[m].status, STAT_AMBIENT);
    sim_run(1);
    EXPECT_EQ(spritetab[m].status, MAXSTATUS);
    EXPECT_GE(sim_status_sprites(STAT_PLAIN).size() + sim_status_sprites(STAT_ACTOR).size(), plain + 1);
    EXPECT_EQ(check_sprite_lists(), 0);

    // a marker at the top of the z range: its spark is raised with a wrap, not an overflow
    int16_t top = add(TILE_RESPAWN, STAT_AMBIENT, 1024, 1024, INT32_MIN + 100);
    spritetab[top].lotag = 12;
    operate_respawn_markers(12);
    EXPECT_EQ(spritetab[top].extravalue, 54);
    bool spark = false;
    for (int j : sim_sector_sprites(0))
        spark = spark || (spritetab[j].tile == 1630 && spritetab[j].locz == (int32_t)((uint32_t)INT32_MIN + 100u - 8192u));
    EXPECT_TRUE(spark);
}
