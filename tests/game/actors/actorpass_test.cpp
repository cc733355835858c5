// The dormant pass and the actor pass in a running game: when dormant
// sprites wake and where they go; deletions inside the actor pass (the
// sprite itself, another one, the next one in the list) keep the lists whole
// and run every other actor once; and the game's built-in behaviours of the
// pass, each against a table of situations.
#include "game/actors/actorpass_fixture.h"

#include <cstdlib>
#include <cstring>

using namespace passtest;

namespace {

class DormantPass : public PassTest {};

// A dormant sprite is looked at when its timer reaches its nearest player's
// distance / 256, and wakes only when the player can be seen from it.
TEST_F(DormantPass, WakesExactlyWhenTheTimerReachesTheDistanceAndThePlayerIsSeen) {
    struct wakecase {
        const char* name;
        int16_t tile;
        int32_t x, y;           // where the sprite lies (z on the floor)
        bool playerdead;
        int wakelist;           // the list it wakes to, or -1 for never
        int32_t sighting;       // sighting sound, or -1
    };
    const wakecase cases[] = {
        {"an enemy 25600 away in sight", 1680, STARTX + 25440, STARTY, false, STAT_ACTOR, 111},
        {"an enemy 3000 away in sight", 1820, STARTX + 2840, STARTY, false, STAT_ACTOR, 141},
        {"an enemy 30000 away never wakes", 1680, STARTX + 29840, STARTY, false, -1, -1},
        {"an enemy out of sight never wakes", 1680, BOXX, BOXY, false, -1, -1},
        {"nothing wakes for a dead player", 1680, STARTX + 2840, STARTY, true, -1, -1},
        {"a standing object wakes to its list without a sound", 904, STARTX + 2840, STARTY, false, STAT_STANDING, -1},
    };
    for (const wakecase& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        int16_t i = put(c.tile, c.x, c.y, 0, STAT_DORMANT);
        spritetab[i].extravalue = 20;
        if (c.playerdead) pspr().extravalue = 0;
        int32_t d;
        find_nearest_player(i, &d);
        const int due = d >> 8;   // the tic of the first look
        if (c.wakelist < 0) {
            run(450);
            EXPECT_EQ(spritetab[i].status, STAT_DORMANT);
            if (c.playerdead) {
                EXPECT_EQ(actortab[i].sleeptimer, 0);
            }
            EXPECT_TRUE(sounds_at(i).empty());
            continue;
        }
        run(due - 1);
        EXPECT_EQ(spritetab[i].status, STAT_DORMANT) << "awake before its first look";
        EXPECT_EQ(actortab[i].sleeptimer, due - 1);
        run(1);
        EXPECT_EQ(spritetab[i].status, c.wakelist);   // (its script may have set the timer again since)
        if (c.sighting >= 0) EXPECT_EQ(sounds_at(i), (std::vector<int32_t>{c.sighting}));
        else EXPECT_TRUE(sounds_at(i).empty());
    }
}

TEST_F(DormantPass, SleepingEnemiesTakeTheirSectorsLight) {
    sectortab[0].floorshadelevel = 9;
    int16_t i = put(1680, STARTX + 29840, STARTY, 0, STAT_DORMANT);
    int16_t j = put(904, STARTX + 29840, STARTY + 512, 0, STAT_DORMANT);
    run(1);
    EXPECT_EQ(spritetab[i].shadelevel, 9);
    EXPECT_EQ(spritetab[j].shadelevel, 0);
    // with the player dead the sight test is skipped, the light is not
    sectortab[0].floorshadelevel = 14;
    pspr().extravalue = 0;
    run(1);
    EXPECT_EQ(spritetab[i].shadelevel, 14);
}

class ActorPass : public PassTest {};

TEST_F(ActorPass, AnActorOfNoSizeIsDeletedWithoutItsScript) {
    int16_t i = put(PROBE7, STARTX + 2000, STARTY, 0, STAT_ACTOR);
    int16_t j = put(PROBE8, STARTX + 2200, STARTY, 0, STAT_ACTOR);
    spritetab[i].xscale = 0;
    run(1);
    EXPECT_EQ(spritetab[i].status, MAXSTATUS);
    EXPECT_EQ(logged_numbers(), (std::vector<long>{8}));
    EXPECT_TRUE(alive(j, PROBE8));
}

// Three actors in pass order M, A, B: the blowing-up machine M deletes A (the
// first other sprite of its sector) and throws pieces into the freed slots;
// B still runs this tic, A and the pieces do not run as actors.
TEST_F(ActorPass, AMachineThatDeletesTheNextActorLeavesTheRestOfThePassWhole) {
    int16_t b = put(PROBE8, STARTX + 2200, STARTY, 0, STAT_ACTOR);
    int16_t a = put(PROBE7, STARTX + 2100, STARTY, 0, STAT_ACTOR);
    int16_t m = put(578, STARTX + 2000, STARTY, 0, STAT_ACTOR);
    ASSERT_EQ(statlisthead[STAT_ACTOR], m);
    ASSERT_EQ(statlistnext[m], a);
    actortab[m].movepointer = 3;   // w1: the blow-up has begun; at 3 it takes a sprite of its sector
    run(1);
    EXPECT_NE(spritetab[a].tile == PROBE7 && spritetab[a].status == STAT_ACTOR, true);
    EXPECT_EQ(times_logged(7), 0);
    EXPECT_EQ(times_logged(8), 1);
    EXPECT_EQ(count_range(2390, 2405, STAT_EFFECT), 16);
    EXPECT_TRUE(alive(b, PROBE8));
    run(3);
    EXPECT_EQ(times_logged(8), 4);
}

// The same with the machine's victim further down the list than the next:
// pass order M, B1, V, B2, and V first in the machine's sector.
TEST_F(ActorPass, AMachineThatDeletesALaterActorLeavesThePassWhole) {
    int16_t b2 = put(PROBE8, STARTX + 3000, STARTY, 0, STAT_ACTOR);
    int16_t v = put(PROBE7, STARTX + 2900, STARTY, 0, STAT_ACTOR);
    int16_t b1 = put(PROBE8, STARTX + 2800, STARTY, 0, STAT_ACTOR);
    int16_t m = put(1088, STARTX + 2000, STARTY, 0, STAT_ACTOR);
    relink_sprite_sector(v, 1);   // out and back: V heads the hall's sprite list
    relink_sprite_sector(v, 0);
    ASSERT_EQ(sectlisthead[0], v);
    actortab[m].movepointer = 6;
    run(1);
    EXPECT_FALSE(spritetab[v].tile == PROBE7 && spritetab[v].status == STAT_ACTOR);
    EXPECT_EQ(times_logged(7), 0);
    EXPECT_EQ(times_logged(8), 2);
    EXPECT_TRUE(alive(b1, PROBE8));
    EXPECT_TRUE(alive(b2, PROBE8));
}

// Sprites that end their own tic by leaving the world: nothing of them runs
// afterwards, and a vanishing enemy counts no kill.
TEST_F(ActorPass, SpritesThatDeleteThemselvesEndTheirTic) {
    // a crawler boxed in by walls: blocked twice, it is gone
    int16_t c = put(1267, BOXX, BOXY, 0, STAT_ACTOR, 1024);
    spritetab[c].velx = 2000;
    spritetab[c].locx = 64;   // against the box's west wall
    int16_t r = put(1346, STARTX + 4000, STARTY, -4096, STAT_ACTOR);
    actortab[r].counter = 207;   // its last tic comes next
    const uint8_t kills = player().kills;
    run(12);
    EXPECT_EQ(spritetab[c].status, MAXSTATUS);
    EXPECT_EQ(spritetab[r].status, MAXSTATUS);
    EXPECT_EQ(player().kills, kills);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 10009), 1);   // the riser's last blast
}

TEST_F(ActorPass, TheEnemySwitchHidesAndStopsEnemiesInAOnePlayerGame) {
    int16_t e = put(1680, STARTX + 2000, STARTY, 0, STAT_ACTOR);
    int16_t p = put(PROBE7, STARTX + 2200, STARTY, 0, STAT_ACTOR);
    spritetab[e].cstat = 0x101;
    enemymode = 1;
    const int32_t x = spritetab[e].locx;
    run(5);
    EXPECT_EQ(spritetab[e].cstat, SPRITE_INVISIBLE);
    EXPECT_EQ(spritetab[e].locx, x);
    EXPECT_EQ(times_logged(7), 5);   // not an enemy: runs on
    enemymode = 2;
    run(1);
    EXPECT_EQ(spritetab[e].cstat, 0x101);
    (void)p;
}

// ---- the built-in behaviours ----

TEST_F(ActorPass, TheCameraSweepsBackAndForth) {
    int16_t cam = put(621, STARTX + 2000, STARTY, -8192, STAT_ACTOR);
    spritetab[cam].hitag = 16;
    spritetab[cam].angle = 1000;
    std::vector<int> turns;
    for (int t = 0; t < 16; t++) {
        int16_t before = spritetab[cam].angle;
        run(1);
        turns.push_back(((spritetab[cam].angle - before + 1024) & 2047) - 1024);
    }
    // w1 runs 8, 16, ..., 64 and back to 8: the first sweep starts half way
    EXPECT_EQ(turns, (std::vector<int>{8, -8, -8, -8, -8, 8, 8, 16, -8, -8, -8, -8, 8, 8, 16, -8}));
}

TEST_F(ActorPass, AHitCameraGoesDarkWhenCamerasTakeHits) {
    for (uint8_t takes : {0, 1}) {
        SCOPED_TRACE((int)takes);
        start();
        tile621takeshits = takes;
        int16_t cam = put(621, STARTX + 2000, STARTY, -8192, STAT_ACTOR);
        spritetab[cam].hitag = 16;
        actortab[cam].pendingdamage = 5;
        run(1);
        EXPECT_EQ(actortab[cam].counter, takes);
        EXPECT_EQ(spritetab[cam].cstat == SPRITE_INVISIBLE, takes == 1);
        EXPECT_EQ(count_range(2390, 2405, STAT_EFFECT), takes ? 5 : 0);
    }
    tile621takeshits = 0;
}

// The burst throws its 128 children on its first tic only.
TEST_F(ActorPass, ABurstThrowsItsChildrenOnce) {
    int16_t b = put(2590, STARTX + 2000, STARTY, -4096, STAT_ACTOR);
    run(3);
    EXPECT_EQ(count(2590, STAT_EFFECT), 128);
    run(8);
    EXPECT_EQ(count(2590, STAT_EFFECT), 128);
    EXPECT_EQ(actortab[b].movepointer, 64);   // it fell into its second phase after 11 tics
    run(70);
    EXPECT_EQ(spritetab[b].status, MAXSTATUS);
}

TEST_F(ActorPass, TheRespawnEffectChangesPictureAndEnds) {
    itemrespawntime = 40;
    int16_t e = put(3190, STARTX + 2000, STARTY, 0, STAT_ACTOR);
    std::vector<int16_t> tiles;
    for (int t = 0; t < 40; t++) {
        run(1);
        tiles.push_back(spritetab[e].status == STAT_ACTOR ? spritetab[e].tile : -1);
    }
    itemrespawntime = 768;
    EXPECT_EQ(tiles[18], 3190);
    EXPECT_EQ(tiles[19], 3200);   // from half the time
    EXPECT_EQ(tiles[28], 3200);
    EXPECT_EQ(tiles[29], 3210);   // from three quarters
    EXPECT_EQ(tiles[38], 3210);
    EXPECT_EQ(tiles[39], -1);
}

TEST_F(ActorPass, ABeamStretchesFromFloorToCeiling) {
    int16_t b = put(2300, STARTX + 2000, STARTY, -4000, STAT_ACTOR);
    run(1);
    EXPECT_EQ(spritetab[b].yscale, 32);    // 16384 >> 9
    EXPECT_EQ(spritetab[b].xscale, 9);     // 25 - 16
    EXPECT_EQ(spritetab[b].locz, 0);
}

// Two targets of one channel: the channel operates when the last one falls,
// and each stands up again 60 tics later.
TEST_F(ActorPass, TargetsOperateTheirChannelWhenTheLastFalls) {
    int16_t t1 = put(4359, STARTX + 2000, STARTY, 0, STAT_ACTOR);
    int16_t t2 = put(4361, STARTX + 2000, STARTY + 600, 0, STAT_ACTOR);
    int16_t t3 = put(4359, STARTX + 2000, STARTY + 1200, 0, STAT_ACTOR);
    int16_t sw = put(8, STARTX + 3000, STARTY, 0, STAT_STANDING);   // a master switch of channel 33
    for (int16_t t : {t1, t2, t3}) spritetab[t].lotag = 33;
    spritetab[t2].lotag = 34;
    spritetab[sw].lotag = 33;
    spritetab[sw].vely = 0;
    actortab[t1].pendingdamage = 1;
    run(1);
    EXPECT_EQ(spritetab[t1].cstat, 160);
    EXPECT_EQ(spritetab[sw].vely, 0);   // t3 still stands
    actortab[t3].pendingdamage = 1;
    run(1);
    EXPECT_EQ(spritetab[sw].vely, 1);
    run(60);
    EXPECT_EQ(spritetab[t1].cstat, 401);
    EXPECT_EQ(spritetab[t1].extravalue, 1);
    EXPECT_EQ(spritetab[t2].cstat & 0x20, 0);
}

// The destructible machine: a hit that leaves it with negative health starts
// the blow-up, which blasts at the second step and is spent after twenty.
TEST_F(ActorPass, TheMachineBlowsUpInStepsAndIsSpent) {
    int16_t m = put(578, STARTX + 6000, STARTY, 0, STAT_ACTOR);
    int16_t part = put(580, STARTX + 6100, STARTY, 0, STAT_PLAIN);
    int16_t fx = put(1, STARTX + 6200, STARTY, 0, STAT_PLAIN);
    spritetab[fx].lotag = 1;
    spritetab[m].extravalue = 3;
    actortab[m].pendingdamage = 5;
    actortab[m].hitby = m;
    run(1);
    EXPECT_EQ(actortab[m].movepointer, 1);
    EXPECT_EQ(count_range(2390, 2405), 32);
    run(1);
    EXPECT_EQ(spritetab[m].locz, 0);   // back at its place after the pieces flew
    run(25);
    EXPECT_EQ(spritetab[m].tile, 579);
    EXPECT_EQ(spritetab[part].cstat, SPRITE_INVISIBLE);
    EXPECT_EQ(spritetab[fx].lotag, -1);
    EXPECT_EQ(spritetab[fx].hitag, -1);
}

// Explosives: a hit arms one, which goes off on the second tic after; a map
// explosive waits hidden and comes back when items respawn, and can be hit
// again then.
TEST_F(ActorPass, AHitExplosiveGoesOffOnTheSecondTicAndComesBack) {
    for (int respawn : {0, 1}) {
        SCOPED_TRACE(respawn);
        start();
        gameoptions.activeitemrespawn = respawn;
        itemrespawntime = 30;
        int16_t e = put(940, STARTX + 6000, STARTY, 0, STAT_ACTOR);
        spritetab[e].extravalue = 40;
        actortab[e].pendingdamage = 1;
        actortab[e].hitby = e;
        run(1);
        EXPECT_EQ(actortab[e].actionframe, 1);   // armed
        run(1);
        EXPECT_EQ(count(1890), 0);
        run(1);
        EXPECT_EQ(count(1890), 1);
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 14), 1);
        if (!respawn) {
            EXPECT_EQ(spritetab[e].status, MAXSTATUS);
            continue;
        }
        EXPECT_EQ(spritetab[e].cstat, SPRITE_INVISIBLE);
        run(31);
        EXPECT_EQ(spritetab[e].cstat, 0x101);
        EXPECT_GT(spritetab[e].extravalue, 0);
        actortab[e].pendingdamage = 1;
        actortab[e].hitby = e;
        run(1);
        EXPECT_EQ(actortab[e].actionframe, 1);   // armed again
    }
    gameoptions.activeitemrespawn = 0;
    itemrespawntime = 768;
}

TEST_F(ActorPass, AThrownBombAtRestIsPickedUpByItsThrower) {
    // a bomb the player threw, lying still while its detonator waits
    int16_t b = put(26, STARTX + 500, STARTY, 0, STAT_ACTOR);
    spritetab[b].parent = player().spriteindex;
    player().bombsout = 1;
    player().ammo[5] = 0;
    player().ownedweapons[5] = 0;
    run(12);
    EXPECT_EQ(spritetab[b].status, MAXSTATUS);   // taken, not left for ever
    EXPECT_EQ(player().ammo[5], 1);
    EXPECT_TRUE(player().ownedweapons[5]);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 210), 1);
    // with the detonator released the same bomb goes off instead
    start();
    b = put(26, STARTX + 500, STARTY, 0, STAT_ACTOR);
    spritetab[b].parent = player().spriteindex;
    player().bombsout = 0;
    run(1);
    EXPECT_EQ(actortab[b].actionframe, 1);
}

TEST_F(ActorPass, ARollingObjectIsKickedAndSlowsDown) {
    int16_t r = put(901, STARTX + 1000, STARTY, 0, STAT_ACTOR);
    player().angle = 0;
    player().usekeystate = 1;
    run(1, 1u << 29);
    EXPECT_EQ(spritetab[r].velx, 140);
    EXPECT_EQ(player().usekeystate == 2 || player().usekeystate == 0, true);
    const int32_t x = spritetab[r].locx;
    run(20);
    EXPECT_GT(spritetab[r].locx, x);
    EXPECT_EQ(spritetab[r].velx, 140 - 20);
}

}  // namespace
