// Actors in a running game through the simulation harness: the demo script's
// drone, run with its compiled move records tic after tic by the actor pass,
// patrols inside the map, keeps every sprite list sound, and gives the same
// world twice from the same start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "actors/actor.h"
#include "actors/actor_move.h"
#include "actors/spawn.h"
#include "demoscript.h"
#include "player/player.h"
#include "script/interp.h"
#include "sim_harness.h"
#include "world.h"

namespace {

struct droneworld {
    std::vector<int32_t> xs;
    std::vector<uint64_t> hashes;
};

// Starts the room with the demo script, puts a drone 1500 west of the player
// and runs n tics.
droneworld run_drone(int tics) {
    droneworld w;
    simsetup s;
    s.map = sim_named_map("room");
    EXPECT_EQ(sim_start(s), 0) << simerror;
    const playerrec& p = playertab[0];
    int16_t ps = p.spriteindex;
    int16_t drone = insert_actor_sprite(spritetab[ps].sector, p.locx - 1500, p.locy, spritetab[ps].locz,
                                        demoscript::TILE_DRONE, 0, 32, 32, 0, 0, 0, ps, 1);
    for (int t = 0; t < tics; t++) {
        sim_run(1);
        if (spritetab[drone].status == MAXSTATUS) break;
        EXPECT_EQ(check_sprite_lists(), 0) << "tic " << t;
        w.xs.push_back(spritetab[drone].locx);
        w.hashes.push_back(sim_world_hash());
    }
    return w;
}

TEST(ActorSim, ScriptedDronePatrolsInsideTheMapAndRepeats) {
    droneworld a = run_drone(90);
    ASSERT_EQ(a.xs.size(), 90u);
    const playerrec& p = playertab[0];
    int16_t drone = -1;
    for (int i : sim_status_sprites(1))
        if (spritetab[i].tile == demoscript::TILE_DRONE) drone = (int16_t)i;
    ASSERT_GE(drone, 0);
    EXPECT_GT(actortab[drone].movepointer, 0);             // its ai gave it a compiled move record
    int32_t farthest = 0;
    for (int32_t x : a.xs) farthest = std::max(farthest, std::abs(x - (p.locx - 1500)));
    EXPECT_GT(farthest, 300);                              // it walked
    EXPECT_GE(spritetab[drone].sector, 0);
    EXPECT_LT(spritetab[drone].sector, sectorcount);
    droneworld b = run_drone(90);
    EXPECT_EQ(a.hashes, b.hashes);
}

}  // namespace
