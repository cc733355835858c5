// The demo data set's actors run through the simulation harness with the
// game's actor passes: rovers walk and animate, every actor keeps to its lists
// tic after tic, and the same inputs give the same world hashes.
#include <gtest/gtest.h>

#include <cstdlib>

#include "actors/actor.h"
#include "actorworld.h"
#include "demoscript.h"
#include "script/script_compiler.h"
#include "sim_harness.h"
#include "world.h"

namespace {

simscript actors_scenario(const char* map) {
    simscript s;
    s.name = map;
    s.map = map;
    s.actors = 1;
    s.tics = 90;
    s.inputs = {std::vector<inputrec>(90, inputrec{0, 0, 1500, 600, 0})};
    return s;
}

std::vector<int> sprites_of(int16_t tile) {
    std::vector<int> out;
    for (int i = 0; i < MAXSPRITES; i++)
        if (spritetab[i].status < MAXSTATUS && spritetab[i].tile == tile) out.push_back(i);
    return out;
}

TEST(InterpSim, RoversWalkAndAnimateOnTheDemoMaps) {
    for (const char* map : {"demo", "actors"}) {
        SCOPED_TRACE(map);
        simscript s = actors_scenario(map);
        simsetup setup;
        setup.map = sim_named_map(s.map);
        ASSERT_EQ(sim_start(setup), 0) << simerror;
        wake_all_dormant();
        simaftertic = [] { ASSERT_EQ(check_sprite_lists(), 0); };
        std::vector<int> rovers = sprites_of(demoscript::TILE_ROVER);
        ASSERT_FALSE(rovers.empty());
        std::vector<int32_t> x0, y0;
        for (int r : rovers) {
            x0.push_back(spritetab[r].locx);
            y0.push_back(spritetab[r].locy);
        }
        std::vector<bool> framesseen(4, false);
        sim_set_input_table(s.inputs);
        for (int t = 0; t < s.tics; t++) {
            sim_run(1);
            for (int r : rovers) framesseen[actortab[r].actionframe & 3] = true;
        }
        int walked = 0;
        for (size_t k = 0; k < rovers.size(); k++) {
            int r = rovers[k];
            EXPECT_EQ(spritetab[r].status, 1);
            EXPECT_NE(actortab[r].aipointer, 0);   // the rover chose its behaviour
            walked += std::abs(spritetab[r].locx - x0[k]) + std::abs(spritetab[r].locy - y0[k]) > 256;
        }
        EXPECT_GT(walked, 0);
        for (int f = 0; f < 4; f++) EXPECT_TRUE(framesseen[f]) << "walking frame " << f;
    }
}

TEST(InterpSim, TheSameInputsGiveTheSameHashes) {
    for (const char* map : {"demo", "actors"}) {
        SCOPED_TRACE(map);
        simscript s = actors_scenario(map);
        std::vector<uint64_t> a, b;
        ASSERT_EQ(sim_run_script(s, &a), 0) << simerror;
        ASSERT_EQ(sim_run_script(s, &b), 0) << simerror;
        EXPECT_EQ(a, b);
        // the actors change the world: the same run with every actor taken
        // out before the first tic hashes differently
        simsetup setup;
        setup.map = sim_named_map(s.map);
        ASSERT_EQ(sim_start(setup), 0) << simerror;
        for (int list : {1, 2})
            while (statlisthead[list] >= 0) remove_sprite(statlisthead[list]);
        sim_set_input_table(s.inputs);
        sim_run(s.tics);
        EXPECT_NE(a.back(), simhashes.back());
    }
}

}  // namespace
