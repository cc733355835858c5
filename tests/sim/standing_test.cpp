// Standing objects through the harness: each object's state over tics in a
// plain room (player 0 in the middle at 2048, 2048); the lists stay whole.
#include <gtest/gtest.h>

#include <vector>

#include "actors/actor.h"
#include "actors/spawn.h"
#include "player/player.h"
#include "sim/ticrunner.h"
#include "sim_harness.h"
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
