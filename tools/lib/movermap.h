// Moving-sector fixtures: islands of sector effectors (turning floors,
// sliding wall pairs, sliding and swinging doors, moving floor steps, trains
// with a car, lift cars) placed in a room of a map being built, and a world
// of many of them. Used by the effector tests, the scripted runs and the tic
// benchmark; building costs a few walls and sprites per mover.
#pragma once
#include <cstdint>
#include <vector>

#include "mapbuild.h"

enum class moverkind {
    turning,        // kind 0 about a kind-1 pivot at its centre, floor carries (0x40)
    slidingwalls,   // kind 20 near its east side, sector type 27
    slidingdoor,    // kind 15, sector type 25
    steps,          // kind 26, sliding east and stepping its floor
    swingingdoor,   // kind 11 hinged at the door's south end, sector type 23
    train,          // kind 6 engine and a kind-14 car in a track room with four locators (one a station)
    lift,           // kind 30 in a track room with its two locators
    flying,         // kind 5 (its locators are any in the map)
    conveyor,       // kind 24
    earthquake,     // kind 2, idle until something sets its start delay
};

// Cell sizes: small kinds keep within a 2048 square around their centre,
// trains and lifts within 4096.
inline constexpr int32_t MOVERCELL = 2048, MOVERTRACKCELL = 4096;

struct moverplaced {
    moverkind kind;
    int sector;        // the moving sector (for trains the engine's)
    int effector;      // the builder's sprite index of its effector
    int32_t x, y;      // the cell centre
};

// Adds one mover centred at (x, y) as an island of sector `room`. `channel`
// is the effector's hitag where the kind pairs by channel (pivots) and must
// differ between turning movers. `sky` gives trains a parallaxed floor (they
// fire at players there). Call link_portals after the last mover.
moverplaced add_mover(mapbuilder& b, int room, moverkind kind, int32_t x, int32_t y, int16_t channel, bool sky = false);

// The many-movers world: a hall of 4 x 4 track cells; the first three rows
// hold trains (one under an open sky), lifts, and cells of four small movers
// of every kind; the start stands on the first train. With `extras` the last
// row gets a flying sector, a conveyor with a barrel, an idle earthquake, and
// the start moves to the last cell, facing east a sliding door, with a
// sliding wall pair to its north and a swinging door to its west (both
// worked by switches in front of them), all within reach of the use key. The movers placed go to *placed when given.
mapbuilder mover_world_map(std::vector<moverplaced>* placed = nullptr, bool extras = false);
inline constexpr int32_t MOVERWORLDW = 4 * MOVERTRACKCELL, MOVERWORLDH = 4 * MOVERTRACKCELL;
