// Generated levels full of scripted actors, for the script fuzz target, the
// actor benchmark and the determinism scenario: a few rooms of the kinds the
// script's conditions tell apart, player 0, and sprites of chosen tiles set
// up as level entry sets up map sprites (spawn_sprite); and the game's passes
// of the lists that run scripts, for such a world outside a full game tic.
// Costs: building is a map load; a pass is one script run per listed actor.
#pragma once
#include <cstdint>
#include <vector>

#include "mapbuild.h"
#include "movermap.h"

struct actorworldsetup {
    std::vector<int16_t> tiles;   // sprite tiles, used in turn
    int count = 0;                // sprites placed
    uint32_t seed = 1;            // fields of the sprites when `anyfields` is set, and gamerandstate
    bool anyfields = false;       // any cstat, palette, size, angle, tags, speeds, health, as a map may hold
    // Set up every sprite as a plain scripted actor (its header's strength,
    // action, move and flags; every fourth on the standing-object list, the
    // rest on the actor list) instead of by its tile's level-entry rules,
    // which may refuse a level (a fuzzed script can give any tile an actor).
    bool plainactors = false;
};

// The map alone: a large room (4096 x 8192), a wading pool (lotag 1), an
// underwater room (lotag 2), a low room and a sky room, joined by portals;
// start in the large room facing east.
mapbuilder actor_world_map();

// The map with the setup's sprites spread over its rooms (not loaded).
mapbuilder actor_world_map(const actorworldsetup& setup);

// The crowd hall: 24576 x 16384 with six pillars, the player in its middle,
// and 300 actors around him, all within reach of his sight (so they wake as
// they see him): drones and rovers of the demo script, the game's flyers
// touring eight locators, clingers and crawlers; hundreds of sprites in one
// sector. With movers, a second hall of the same size beside it (not joined:
// the actors stay in theirs) holds 50 moving sectors in 16 of its 4096-square
// cells: 4 trains with a car each (one under an open sky), 2 lifts and 10
// cells of four small movers (turning floors, sliding wall pairs, sliding and
// swinging doors, moving steps); their records go to *placed.
mapbuilder crowd_hall_map(bool withmovers = false, std::vector<moverplaced>* placed = nullptr);
// The crowd's 300 actors (drones, rovers, flyers, clingers and crawlers in a
// fixed rotation, each kind at its height), spread by a generator started
// from seed over [x0, x0 + w) x [y0, y0 + h) in the sector (-1: the builder
// finds it); nudge, when given, may move each point's x (off an obstacle).
void add_crowd_actors(mapbuilder& b, int sector, int32_t x0, int32_t y0, int32_t w, int32_t h, uint32_t seed,
                      int32_t (*nudge)(int32_t x, int32_t y) = nullptr);

// Builds and loads the map with the setup's sprites spread over its rooms,
// places player 0 at the start with a fresh record, and sets every sprite up
// through spawn_sprite. The script must be compiled already. 0, or -1 when the
// map did not load.
int build_actor_world(const actorworldsetup& setup);

// Sets every map sprite except player sprites up as level entry does
// (spawn_sprite); dormant actors are woken at once, as when the player is among them.
void setup_map_sprites();
// Moves every dormant actor (status list 2) back to the actor list.
void wake_all_dormant();
// Sets every map sprite except player sprites up as a plain scripted actor (see above).
void setup_plain_actors();

// The nearest player of the sprite and its distance, as the actor pass
// measures it (players' previous-tic positions).
int16_t nearest_player(int16_t sprite, int32_t* distance);

// The passes of a game tic that run scripts, for a world built here: the
// dormant pass, the actor pass and the standing-object pass, in the tic's order.
void run_actor_world_tic();
