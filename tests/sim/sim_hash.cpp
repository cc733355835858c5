// The world hash: everything a game tic can change, folded in a fixed order
// with integer arithmetic only, so every build of every compiler computes
// the same value from the same world. About 0.6 MB of tables per call.
#include "actors/actor.h"
#include "geometry.h"
#include "player/player.h"
#include "sectors/effector_setup.h"
#include "sectors/sectorops.h"
#include "sim/newgame.h"
#include "sim/ticrunner.h"
#include "sim_harness.h"
#include "world.h"

namespace {
uint64_t hash_world(bool smoothing) {
    simhasher x;
    // the world records and the sprite lists
    x.value(sectorcount);
    x.value(wallcount);
    x.bytes(sectortab, sizeof(sectorrec) * (size_t)sectorcount);
    x.bytes(walltab, sizeof(wallrec) * (size_t)wallcount);
    x.bytes(spritetab, sizeof spritetab);
    x.bytes(sectlisthead, sizeof sectlisthead);
    x.bytes(sectlistprev, sizeof sectlistprev);
    x.bytes(sectlistnext, sizeof sectlistnext);
    x.bytes(statlisthead, sizeof statlisthead);
    x.bytes(statlistprev, sizeof statlistprev);
    x.bytes(statlistnext, sizeof statlistnext);
    // the game's records
    x.bytes(actortab, sizeof actortab);
    x.bytes(playertab, sizeof playertab);
    // the tic runner's own state and the random generator
    x.value(gamerandstate);
    x.value(ticrandom);
    x.value(gametics);
    x.value(ticcounter8);
    x.value(quaketimer);
    x.value(rtscooldown);
    // the level scan's tables that tics change
    x.value(cyclercount);
    x.bytes(lightcyclerecs, sizeof lightcyclerecs);
    // floor and ceiling animations and the animated walls
    x.value(movercount);
    x.bytes(moversector, sizeof moversector);
    x.bytes(moverpointer, sizeof moverpointer);
    x.bytes(movergoal, sizeof movergoal);
    x.bytes(moverspeed, sizeof moverspeed);
    x.value(skipsectorsound);
    x.value(animwallcount);
    x.bytes(animwalls, sizeof animwalls);
    // the actor library: smoothing list and body ring
    if (smoothing) {
        x.value(interpcount);
        x.value(interpkeep);
        x.bytes(interpaddrs, sizeof interpaddrs);
        x.bytes(interpprev, sizeof interpprev);
    }
    x.value(bodyringpos);
    x.bytes(bodyring, sizeof bodyring);
    // effector set-up: the sector points that moving sectors turn around
    x.value(sectorpointcount);
    x.bytes(sectorpointdx, sizeof sectorpointdx);
    x.bytes(sectorpointdy, sizeof sectorpointdy);
    // ---- state of later modules: add each table here as its module lands ----
    // (the effector pass's tables, switches and activators, standing objects, ...)
    return x.h;
}
}  // namespace

uint64_t sim_world_hash() { return hash_world(true); }
uint64_t sim_game_state_hash() { return hash_world(false); }
