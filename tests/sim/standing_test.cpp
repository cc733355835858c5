// Standing objects through the harness: each object's state over tics in a
// plain room (player 0 in the middle at 2048, 2048) or, for the crane, the
// tall "standing" hall; the lists stay whole.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "actors/actor.h"
#include "actors/spawn.h"
#include "demoscript.h"
#include "geometry.h"
#include "player/player.h"
#include "sectors/effector_setup.h"
#include "sectors/standing.h"
#include "sim/ticrunner.h"
#include "sim_harness.h"
#include "tables.h"
#include "world.h"

namespace {

void start_room() {
    simsetup s;
    s.map = sim_named_map("room");
    ASSERT_EQ(sim_start(s), 0) << simerror;
    sim_run(2);
}

int16_t add(int16_t tile, int32_t x, int32_t y, int32_t z = 0) {
    return insert_actor_sprite(0, x, y, z, tile, 0, 32, 32, 0, 0, 0, -1, 6);
}

bool gone(int16_t i) { return spritetab[i].status == MAXSTATUS; }

// Puts player p on the floor of the map at (x, y) (its eye 40 units of 256 up).
void put_player(int p, int32_t x, int32_t y) {
    playerrec& pl = playertab[p];
    pl.locx = pl.prevx = pl.stepfromx = x;
    pl.locy = pl.prevy = pl.stepfromy = y;
    pl.locz = pl.prevz = -10240;
    move_sprite_to(pl.spriteindex, x, y, 0);
    pl.cursector = spritetab[pl.spriteindex].sector;
}

int16_t first_of_tile(int status, int16_t lo, int16_t hi) {
    for (int j : sim_status_sprites(status))
        if (spritetab[j].tile >= lo && spritetab[j].tile <= hi) return (int16_t)j;
    return -1;
}

// ---- the crane of the "standing" hall: rest point (1536, 2048), its pole in
// the pad at (6144, 2048) ----
constexpr int32_t RESTX = 1536, RESTY = 2048;

struct cranefixture {
    int16_t crane = -1, pole = -1;
    bool started = false;
};

cranefixture start_crane(int players = 1) {
    cranefixture f;
    simsetup s;
    s.map = sim_named_map("standing");
    s.players = players;
    if (sim_start(s) != 0) {
        ADD_FAILURE() << simerror;
        return f;
    }
    f.crane = first_of_tile(STAT_STANDING, 1222, 1225);
    f.pole = first_of_tile(STAT_PLAIN, 1221, 1221);
    f.started = f.crane >= 0 && f.pole >= 0;
    EXPECT_TRUE(f.started);
    return f;
}

// Runs until the crane's state is w0 (at most `limit` tics); false when it never got there.
bool run_crane_to(const cranefixture& f, int32_t w0, int limit = 400) {
    for (int t = 0; t < limit; t++) {
        if (actortab[f.crane].counter == w0) return true;
        sim_run(1);
    }
    return actortab[f.crane].counter == w0;
}

int32_t cos_of(int32_t a) { return sinelookup[(a + 512) & 2047]; }
int32_t sin_of(int32_t a) { return sinelookup[a & 2047]; }

}  // namespace

TEST(StandingObjects, FountainRunsTwentyTicsThenStopsWhenNobodyIsNear) {
    struct row {
        const char* name;
        int32_t x;
        bool keepsrunning;
    };
    const row rows[] = {{"player far away", 200, false}, {"player beside it", 2300, true}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        start_room();
        int16_t f = add(563, r.x, 2048);
        actortab[f].counter = 1;   // started by the use key
        std::vector<int16_t> tiles;
        for (int t = 0; t < 4; t++) sim_run(1), tiles.push_back(spritetab[f].tile);
        EXPECT_EQ(tiles, (std::vector<int16_t>{564, 565, 564, 565}));
        sim_run(15);   // w0 reaches 20 on the 19th tic
        EXPECT_EQ(actortab[f].counter, 20);
        sim_run(1);
        if (r.keepsrunning) {
            EXPECT_EQ(actortab[f].counter, 1);
        } else {
            EXPECT_EQ(actortab[f].counter, 0);
            EXPECT_EQ(spritetab[f].tile, 563);
        }
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

TEST(StandingObjects, LitChainExplosivesGoOffOnTime) {
    struct row {
        const char* name;
        int16_t tile;
        int16_t lotag;
        int removedat;                 // tic after lighting at which the object is gone
        std::vector<int16_t> lotags;   // lotag after each of the first tics
    };
    const row rows[] = {
        {"1079 with lotag 0", 1079, 0, 4, {0, 0, 0}},
        {"1079 with lotag 7 burns three tics more", 1079, 7, 7, {4, 1, -99, -99}},
        {"1247 steps through 1248 and 1249", 1247, 0, 10, {0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        start_room();
        int16_t c = add(r.tile, 1024, 1024);
        spritetab[c].lotag = r.lotag;
        spritetab[c].hitag = 5;
        spritetab[c].shadelevel = -32;   // lit
        int removed = 0;
        std::vector<int16_t> lotags, tiles;
        for (int t = 1; t <= 20 && removed == 0; t++) {
            sim_run(1);
            if (gone(c)) {
                removed = t;
                break;
            }
            lotags.push_back(spritetab[c].lotag);
            tiles.push_back(spritetab[c].tile);
            EXPECT_EQ(check_sprite_lists(), 0);
        }
        EXPECT_EQ(removed, r.removedat);
        for (size_t k = 0; k < r.lotags.size() && k < lotags.size(); k++) EXPECT_EQ(lotags[k], r.lotags[k]) << k;
        if (r.tile == 1247) {
            ASSERT_GE(tiles.size(), 7u);
            EXPECT_EQ(tiles[3], 1248);
            EXPECT_EQ(tiles[6], 1249);
        }
        EXPECT_GT(sim_status_sprites(5).size(), 0u);   // scrap thrown
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

TEST(StandingObjects, MasterSwitchCountsDownThenLightsItsSectorsChain) {
    start_room();
    int16_t m = add(8, 512, 512);
    int16_t c = add(1079, 3500, 3500);
    spritetab[c].xscale = 32;
    spritetab[m].hitag = 3;
    sim_run(2);
    EXPECT_EQ(spritetab[m].hitag, 3);   // not armed: waits
    spritetab[m].vely = 1;
    sim_run(2);
    EXPECT_FALSE(gone(m));
    EXPECT_EQ(spritetab[m].hitag, 1);
    sim_run(1);
    EXPECT_TRUE(gone(m));
    EXPECT_EQ(spritetab[c].shadelevel, -31);
    sim_run(1);
    EXPECT_EQ(spritetab[c].shadelevel, -32);   // -31 lights the chain
    EXPECT_EQ(actortab[c].actionframe, 1);
    EXPECT_EQ(check_sprite_lists(), 0);
}

TEST(StandingObjects, DripWaitsFallsAndEitherReturnsOrVanishes) {
    struct row {
        const char* name;
        bool ownparent;
    };
    const row rows[] = {{"placed in the map keeps dripping", true}, {"thrown by another sprite", false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        start_room();
        int16_t other = add(160, 3000, 3000);
        int16_t d = add(660, 1024, 1024, -12288);
        spritetab[d].parent = r.ownparent ? d : other;
        spritetab[d].cstat = 0x8000;
        actortab[d].counter = -12288;
        actortab[d].movepointer = 3;
        sim_run(2);
        EXPECT_NE(spritetab[d].cstat & 0x8000, 0);
        sim_run(1);
        EXPECT_EQ(spritetab[d].cstat & 0x8000, 0);
        int t = 0;
        while (t < 200 && !gone(d) && actortab[d].movepointer == 0) sim_run(1), t++;
        ASSERT_LT(t, 200);
        if (r.ownparent) {
            ASSERT_FALSE(gone(d));
            EXPECT_EQ(spritetab[d].locz, -12288);
            EXPECT_NE(spritetab[d].cstat & 0x8000, 0);
            EXPECT_GE(actortab[d].movepointer, 48);
            EXPECT_LT(actortab[d].movepointer, 80);
        } else {
            EXPECT_TRUE(gone(d));
        }
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

TEST(StandingObjects, ColumnSpansItsSector) {
    start_room();
    int16_t c = add(160, 1024, 1024, -5000);
    sim_run(1);
    EXPECT_EQ(spritetab[c].locz, 0);
    EXPECT_EQ(spritetab[c].xscale, 16);
    EXPECT_EQ(spritetab[c].yscale, (16384 >> 9) + 4);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// The crane's round: it waits at rest while its pole's pad is empty, then goes
// to the pad, comes down, grabs what stands there (a player on the ground
// first, else a standing object or actor), carries it back to its rest point,
// lets it go, rises again and waits; the pole hangs under it all the way.
TEST(StandingObjects, CraneCarriesWhatStandsAtItsPoleToItsRestPoint) {
    struct row {
        const char* name;
        bool player;
    };
    const row rows[] = {{"a player on the pad", true}, {"an object on the pad", false}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        cranefixture f = start_crane();
        ASSERT_TRUE(f.started);
        spriterec& c = spritetab[f.crane];
        sim_run(20);
        EXPECT_EQ(actortab[f.crane].counter, 0);
        EXPECT_EQ(c.locx, RESTX);
        EXPECT_EQ(c.locy, RESTY);
        int16_t load = -1;
        if (r.player) put_player(0, 6144, 2300);
        else load = insert_actor_sprite(1, 6400, 2300, 0, 999, 0, 32, 32, 0, 0, 0, -1, STAT_STANDING);
        const playerrec& pl = playertab[0];
        std::vector<int32_t> states;
        bool grabbed = false, carried = true, polefollows = true;
        for (int t = 0; t < 400; t++) {
            sim_run(1);
            int32_t w0 = actortab[f.crane].counter;
            if (states.empty() || states.back() != w0) states.push_back(w0);
            if (w0 == 4 && !grabbed) {
                grabbed = true;
                EXPECT_EQ(c.tile, 1224);
                if (r.player) {
                    EXPECT_EQ(c.parent, -2);
                    EXPECT_EQ(pl.heldbysprite, f.crane);
                    EXPECT_EQ(pl.angle, (c.angle + 1024) & 2047);
                } else {
                    EXPECT_EQ(c.parent, load);
                }
            }
            if (w0 >= 5 && w0 <= 7 && c.parent != -1) {
                if (r.player)
                    carried &= pl.locx == c.locx - (cos_of(pl.angle) >> 6) &&
                               pl.locy == c.locy - (sin_of(pl.angle) >> 6) && pl.locz == c.locz + 512 &&
                               spritetab[pl.spriteindex].locx == pl.locx;
                else
                    carried &= spritetab[load].locx == c.locx && spritetab[load].locy == c.locy &&
                               spritetab[load].locz == c.locz && actortab[load].prevz == c.locz;
            }
            if (w0 >= 5 && w0 <= 8)
                polefollows &= spritetab[f.pole].locx == c.locx && spritetab[f.pole].locy == c.locy &&
                               spritetab[f.pole].locz == c.locz - 8704;
            if (states.size() == 10) break;
        }
        EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0}));
        sim_run(20);   // what it let go of lies at its rest point, not on the pad
        EXPECT_EQ(actortab[f.crane].counter, 0);
        EXPECT_TRUE(grabbed);
        EXPECT_TRUE(carried);
        EXPECT_TRUE(polefollows);
        EXPECT_EQ(c.parent, -1);
        EXPECT_EQ(pl.heldbysprite, -1);
        // let go at the rest point
        int32_t lx = r.player ? pl.locx : spritetab[load].locx, ly = r.player ? pl.locy : spritetab[load].locy;
        EXPECT_LT(std::abs(lx - RESTX) + std::abs(ly - RESTY), 128 + 256);
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

TEST(StandingObjects, ACraneThatIsHitDropsItsLoad) {
    cranefixture f = start_crane();
    ASSERT_TRUE(f.started);
    put_player(0, 6144, 2300);
    ASSERT_TRUE(run_crane_to(f, 6));
    ASSERT_EQ(playertab[0].heldbysprite, f.crane);
    actortab[f.crane].pendingdamage = 1;
    actortab[f.crane].hittile = 1;
    actortab[f.crane].hitby = playertab[0].spriteindex;
    sim_run(1);
    EXPECT_EQ(spritetab[f.crane].parent, -1);
    EXPECT_EQ(spritetab[f.crane].tile, 1222);
    EXPECT_EQ(playertab[0].heldbysprite, -1);
    EXPECT_TRUE(run_crane_to(f, 0));   // the round goes on empty
    EXPECT_EQ(check_sprite_lists(), 0);
}

// With two players the crane carries the one it holds, not whichever is
// nearest, and letting go frees it even when another player is nearer.
TEST(StandingObjects, CraneCarriesAndFreesTheHeldPlayerNotTheNearest) {
    cranefixture f = start_crane(2);
    ASSERT_TRUE(f.started);
    put_player(0, 6144, 2300);
    put_player(1, 3000, 3500);
    ASSERT_TRUE(run_crane_to(f, 6));
    ASSERT_EQ(playertab[0].heldbysprite, f.crane);
    ASSERT_EQ(playertab[1].heldbysprite, -1);
    sim_run(5);
    const spriterec& c = spritetab[f.crane];
    put_player(1, c.locx, c.locy);   // player 1 right under the crane: the nearer one
    playertab[1].locz = playertab[1].prevz = c.locz - 7168;
    sim_run(1);
    EXPECT_EQ(playertab[0].locx, c.locx - (cos_of(playertab[0].angle) >> 6));
    EXPECT_EQ(playertab[0].locz, c.locz + 512);
    EXPECT_NE(playertab[1].locz, c.locz + 512);
    ASSERT_TRUE(run_crane_to(f, 7));
    put_player(1, c.locx, c.locy);
    ASSERT_TRUE(run_crane_to(f, 8, 40));
    EXPECT_EQ(playertab[0].heldbysprite, -1);
    EXPECT_EQ(playertab[1].heldbysprite, -1);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// The crane's point-table index, pole sector, pole sprite and load come back
// from saved games: any of them naming nothing is harmless. Bad points or
// sector stop the crane (and free its player); a bad pole or load is left
// alone while the crane goes on.
TEST(StandingObjects, BadStoredCraneStateIsHarmless) {
    enum what { POINTS_PAST_END, POINTS_NEGATIVE, NO_SECTOR, POLE_PAST_TABLE, POLE_NOT_A_POLE, LOAD_FREE_SLOT };
    struct row {
        const char* name;
        what w;
        bool stops;
    };
    const row rows[] = {
        {"point index past the table", POINTS_PAST_END, true},
        {"negative point index", POINTS_NEGATIVE, true},
        {"pole sector outside the map", NO_SECTOR, true},
        {"pole index past the sprite table", POLE_PAST_TABLE, false},
        {"pole index naming another sprite", POLE_NOT_A_POLE, false},
        {"load naming a free slot", LOAD_FREE_SLOT, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        cranefixture f = start_crane();
        ASSERT_TRUE(f.started);
        put_player(0, 6144, 2300);
        int16_t other = insert_actor_sprite(0, 3000, 3000, -2048, 999, 0, 32, 32, 0, 0, 0, -1, STAT_PLAIN);
        ASSERT_TRUE(run_crane_to(f, 6));
        actorrec& a = actortab[f.crane];
        const int32_t n = a.actionpointer;
        switch (r.w) {
        case POINTS_PAST_END: a.actionpointer = MAXSECTORPOINTS - 2; break;
        case POINTS_NEGATIVE: a.actionpointer = -3; break;
        case NO_SECTOR: a.movepointer = 4000; break;
        case POLE_PAST_TABLE: sectorpointdy[n + 2] = 70000; break;
        case POLE_NOT_A_POLE: sectorpointdy[n + 2] = other; break;
        case LOAD_FREE_SLOT:
            playertab[0].heldbysprite = -1;
            spritetab[f.crane].parent = MAXSPRITES - 1;
            break;
        }
        const int32_t x = spritetab[f.crane].locx;
        sim_run(2);
        if (r.stops) {
            EXPECT_EQ(spritetab[f.crane].locx, x);
            EXPECT_EQ(playertab[0].heldbysprite, -1);
            EXPECT_EQ(spritetab[f.crane].parent, -1);
        } else {
            EXPECT_NE(spritetab[f.crane].locx, x);
            EXPECT_TRUE(run_crane_to(f, 0));
        }
        EXPECT_EQ(spritetab[other].locx, 3000);
        EXPECT_EQ(spritetab[other].locz, -2048);
        sim_run(50);
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// ---- the laser mine: on the room's west wall at (16, 1024), 4096 up, facing
// east along its w5; armed at w0 32, its beam crosses the room ----
int16_t add_mine(int32_t w0) {
    int16_t m = insert_actor_sprite(0, 16, 1024, -4096, 2566, -16, 4, 5, 0, 0, 0, -1, STAT_STANDING);
    spritetab[m].hitag = m;
    actortab[m].counter = w0;
    actortab[m].aipointer = 0;
    return m;
}

std::vector<int16_t> beam_of(int16_t mine) {
    std::vector<int16_t> out;
    for (int j : sim_status_sprites(STAT_EFFECT))
        if (spritetab[j].tile == 2567 && spritetab[j].hitag == mine) out.push_back((int16_t)j);
    return out;
}

TEST(StandingObjects, MineArmsOnlyWhileNobodyIsCloseThenLaysItsBeam) {
    struct row {
        const char* name;
        int32_t playerx;   // player 0 at (playerx, 1100)
        int32_t w0;        // the mine's starting w0
        int32_t after10;   // w0 after ten tics
    };
    const row rows[] = {
        {"player beside a new mine: it waits", 300, 0, 0},
        {"player far away: it arms", 3000, 0, 10},
        {"past 16 it arms with the player beside it", 300, 17, 27},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        start_room();
        put_player(0, r.playerx, 1100);
        int16_t m = add_mine(r.w0);
        sim_run(10);
        EXPECT_EQ(actortab[m].counter, r.after10);
        EXPECT_TRUE(beam_of(m).empty());
    }

    // the beam: one segment per 1024 of the probe's length, the last one cut
    // to the remainder, each at the beam's height 768 up; the mine goes back
    start_room();
    int16_t m = add_mine(30);
    sim_run(1);
    EXPECT_EQ(actortab[m].counter, 31);
    sim_run(1);
    EXPECT_EQ(actortab[m].counter, 33);
    const int32_t len = actortab[m].lastseenx;
    EXPECT_GT(len, 3800);   // to the east wall 4048 away, by the probe's estimate
    EXPECT_LT(len, 4200);
    std::vector<int16_t> beam = beam_of(m);
    ASSERT_EQ((int32_t)beam.size(), (len + 1023) / 1024);
    int16_t last = beam[0];
    for (int16_t j : beam) {
        EXPECT_EQ(spritetab[j].locz, -4096 - 768);
        EXPECT_EQ(actortab[j].movepointer, -4096 - 768);
        EXPECT_EQ(spritetab[j].angle, 512);
        if (spritetab[j].locx > spritetab[last].locx) last = j;
    }
    EXPECT_EQ(spritetab[last].xscale, (len - 1024 * ((int32_t)beam.size() - 1)) >> 5);
    EXPECT_EQ(spritetab[m].locx, 16);
    EXPECT_EQ(spritetab[m].locy, 1024);
    EXPECT_EQ(spritetab[m].locz, -4096);
    EXPECT_EQ(actortab[m].actioncount, 0);   // nothing in the beam
    sim_run(10);
    EXPECT_FALSE(gone(m));   // an empty beam keeps it waiting
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Crossed, the mine goes off when its countdown from 13 reaches 8; shot, from
// 16. A countdown once started runs out, whatever then stands in the beam or
// however the arming goes on.
TEST(StandingObjects, MineGoesOffAfterItsCountdown) {
    enum how { CROSSED_AND_GONE, STANDS_IN_BEAM, SHOT, SHOT_WHILE_ARMING };
    struct row {
        const char* name;
        how h;
        int goesat;   // tics after the trigger tic (the tic that set the countdown)
    };
    const row rows[] = {
        {"crossed, the crosser leaves", CROSSED_AND_GONE, 4},
        {"crossed, the crosser stays in the beam", STANDS_IN_BEAM, 4},
        {"shot", SHOT, 7},
        {"shot just before its beam is laid", SHOT_WHILE_ARMING, 7},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        start_room();
        int16_t m = add_mine(r.h == SHOT_WHILE_ARMING ? 30 : 31);
        if (r.h != SHOT_WHILE_ARMING) {
            sim_run(2);
            ASSERT_EQ(actortab[m].counter, 33);
        }
        int16_t crosser = -1;
        if (r.h == CROSSED_AND_GONE || r.h == STANDS_IN_BEAM) {
            crosser = insert_actor_sprite(0, 2048, 1024, 0, demoscript::TILE_DRONE, 0, 32, 32, 0, 0, 0, -1, STAT_PLAIN);
            spritetab[crosser].cstat = 0x101;
        } else {
            actortab[m].pendingdamage = 5;
            actortab[m].hittile = 1;
            actortab[m].hitby = playertab[0].spriteindex;
        }
        sim_run(1);
        EXPECT_EQ(actortab[m].actioncount, r.h == CROSSED_AND_GONE || r.h == STANDS_IN_BEAM ? 12 : 15);
        if (r.h == CROSSED_AND_GONE) remove_sprite(crosser);
        std::vector<int16_t> beam;
        int t = 0;
        while (!gone(m) && t < 30) beam = beam_of(m), sim_run(1), t++;
        EXPECT_EQ(t, r.goesat);
        ASSERT_FALSE(beam.empty());
        for (int16_t j : beam) {
            EXPECT_EQ(spritetab[j].xscale, 0);
            EXPECT_EQ(spritetab[j].yscale, 0);
        }
        EXPECT_GE(first_of_tile(STAT_EFFECT, 1890, 1890), 0);   // the explosion
        int scrap = 0;
        for (int j : sim_status_sprites(STAT_EFFECT))
            if (spritetab[j].tile >= 2390 && spritetab[j].tile < 2406 && spritetab[j].parent == m) scrap++;
        EXPECT_EQ(scrap, 5);
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// A flame that hides with ticrandom & 4 clear goes round again and draws
// again: it keeps hiding and drawing until a draw has bit 3, then steps its
// frame (and draws once more for its sound). Run straight through the pass so
// the tic's random values are the test's.
TEST(StandingObjects, HiddenFlameDrawsAgainUntilItSteps) {
    auto next = [](uint32_t s) { return s * 27584621u + 1u; };
    for (int misses : {0, 3, 6}) {
        SCOPED_TRACE(misses);
        // a state whose next `misses` draws lack bit 3 and whose following one has it
        uint32_t seed = 1;
        for (;; seed++) {
            uint32_t s = seed;
            int k = 0;
            for (; k < misses; k++)
                if (((s = next(s)) >> 16) & 8) break;
            if (k == misses && (((s = next(s)) >> 16) & 8)) break;
        }
        start_room();
        int16_t f = add(4525, 2300, 2048);
        spritetab[f].xscale = 20;
        spritetab[f].yscale = 24;
        ticrandom = 0;   // every hide leaves w2 at 0: the loop goes round
        gamerandstate = seed;
        tick_standing_objects();
        EXPECT_EQ(spritetab[f].tile, 4526);
        EXPECT_EQ(spritetab[f].xscale, 20);
        EXPECT_EQ(spritetab[f].yscale, 24);
        EXPECT_EQ(actortab[f].actioncount, 0);
        uint32_t after = seed;
        for (int k = 0; k < misses + 2; k++) after = next(after);
        EXPECT_EQ(gamerandstate, after);   // the misses, the step and the sound's draw
    }
}

// Burning objects step every fourth tic of w1: at the step a shade above 63
// or a size shrinking past its floor removes the object (a small size is never
// wrapped round to a large one); tile 990 at w1 32 turns solid off and throws
// its flame instead.
TEST(StandingObjects, BurningObjectStepsEveryFourthTic) {
    struct row {
        const char* name;
        int16_t tile;
        int8_t shade;
        uint8_t xscale;
        int32_t w1;
        bool removed;
    };
    const row rows[] = {
        {"shade rises", 908, 10, 40, 3, false},
        {"shade past 63 goes", 908, 64, 40, 3, true},
        {"a size shrinking below 10 goes", 910, 10, 0, 3, true},
        {"990 at 32 throws its flame", 990, 10, 40, 31, false},
        {"not a fourth tic: nothing", 908, 64, 5, 4, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        start_room();
        int16_t b = add(r.tile, 1024, 1024);
        spritetab[b].shadelevel = r.shade;
        spritetab[b].xscale = r.xscale;
        spritetab[b].yscale = 40;
        spritetab[b].cstat = 0x101;
        actortab[b].counter = 1;
        actortab[b].movepointer = r.w1;
        sim_run(1);
        EXPECT_EQ(gone(b), r.removed);
        if (!r.removed && (r.w1 + 1) % 4 == 0) {
            EXPECT_LE(spritetab[b].xscale, r.xscale);
            EXPECT_GE(spritetab[b].xscale, r.xscale - 7);
            if (r.tile == 990) {
                EXPECT_EQ(spritetab[b].cstat, 0);
                int16_t flame = first_of_tile(STAT_EFFECT, 1226, 1226);
                if (flame < 0) flame = first_of_tile(STAT_STANDING, 1226, 1226);
                ASSERT_GE(flame, 0);
                EXPECT_EQ(spritetab[flame].shadelevel, 127);
            } else {
                EXPECT_EQ(spritetab[b].shadelevel, r.shade + 1);
            }
        }
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// State words restored from a saved game at the ends of their range count on
// without a signed overflow (the sanitizer build checks).
TEST(StandingObjects, StoredWordsAtTheirLimitsAreHarmless) {
    start_room();
    int16_t drip = add(660, 1024, 1024, -8192);
    actortab[drip].movepointer = INT32_MIN;
    int16_t chain = add(1079, 1500, 1500);
    spritetab[chain].shadelevel = -33;
    spritetab[chain].xscale = 32;
    actortab[chain].actioncount = INT32_MAX;
    int16_t burn = add(908, 2500, 2500);
    actortab[burn].counter = 1;
    actortab[burn].movepointer = INT32_MAX;
    sim_run(3);
    EXPECT_FALSE(gone(drip));
    EXPECT_TRUE(gone(chain));   // a count already past 3 goes off at once
    EXPECT_EQ(check_sprite_lists(), 0);

    cranefixture f = start_crane();
    ASSERT_TRUE(f.started);
    put_player(0, 6144, 2300);   // on the pad: the crane comes for him
    ASSERT_TRUE(run_crane_to(f, 4));
    actortab[f.crane].actioncount = INT32_MAX;
    sim_run(1);
    EXPECT_EQ(actortab[f.crane].counter, 5);   // a wait already past 10 ends at once
    EXPECT_EQ(check_sprite_lists(), 0);
}
