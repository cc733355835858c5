// Named maps of the scripted runs. A scenario that needs a map of its own
// adds a builder and one row to the table.
#include "actorworld.h"
#include "demodata.h"
#include "demoscript.h"
#include "sim_harness.h"

namespace {
// Player starts for players 1..3 in a row east of the map's start, 256 apart.
// The placement walks the starts newest first, so they are added farthest first.
void add_starts_east(mapbuilder& b, int sector, int32_t x, int32_t y, int32_t z) {
    for (int k = 3; k >= 1; k--) b.add_sprite(sector, x + 256 * k, y, z, 1405);
}

// One room 4096 units square, floor 0, ceiling 16384 above; start in the middle facing east.
mapbuilder room_map() {
    mapbuilder b;
    int room = b.add_sector(mapbuilder::rect(0, 0, 4096, 4096), 0, -16384);
    b.set_start(2048, 2048, -8192, 0);
    add_starts_east(b, room, 2048, 2048, -8192);
    return b;
}

// The room with a wading pool to the east (lotag 1, floor 1024 lower).
mapbuilder water_map() {
    mapbuilder b;
    const mappoint roompts[] = {{0, 0}, {4096, 0}, {4096, 1024}, {4096, 3072}, {4096, 4096}, {0, 4096}};
    b.add_sector(roompts, 0, -16384);
    int pool = b.add_sector(mapbuilder::rect(4096, 1024, 6144, 3072), 1024, -16384);
    b.sector(pool).lotag = 1;
    b.link_portals();
    b.set_start(2048, 2048, -8192, 0);
    add_starts_east(b, 0, 2048, 2048, -8192);
    return b;
}

// A room, a ceiling door to the east (lotag 20, speed 64, shut), a second
// room, a secret sector and an exit sector, in a row along x.
mapbuilder doors_map() {
    mapbuilder b;
    const mappoint room1[] = {{0, 0}, {4096, 0}, {4096, 1024}, {4096, 3072}, {4096, 4096}, {0, 4096}};
    b.add_sector(room1, 0, -16384);
    int door = b.add_sector(mapbuilder::rect(4096, 1024, 4608, 3072), 0, 0);
    b.sector(door).lotag = 20;
    b.sector(door).extravalue = 64;
    const mappoint room2[] = {{4608, 0}, {6656, 0}, {6656, 4096}, {4608, 4096}, {4608, 3072}, {4608, 1024}};
    b.add_sector(room2, 0, -16384);
    int secret = b.add_sector(mapbuilder::rect(6656, 0, 7680, 4096), 0, -16384);
    b.sector(secret).lotag = 32767;
    int exit = b.add_sector(mapbuilder::rect(7680, 0, 8704, 4096), 0, -16384);
    b.sector(exit).lotag = -1;
    b.link_portals();
    b.set_start(2048, 2048, -8192, 0);
    add_starts_east(b, 0, 2048, 2048, -8192);
    return b;
}

// Five rooms of different kinds (actor_world_map) with forty of the demo
// script's actors: drones, beacons, orbs and rovers.
mapbuilder actors_map() {
    actorworldsetup setup;
    setup.tiles = {demoscript::TILE_ROVER, demoscript::TILE_DRONE, demoscript::TILE_BEACON, demoscript::TILE_ORB,
                   demoscript::TILE_ROVER};
    setup.count = 40;
    setup.seed = 7;
    return actor_world_map(setup);
}

struct namedmap {
    const char* name;
    mapbuilder (*build)();
};
const namedmap maps[] = {
    {"demo", build_demo_map},
    {"room", room_map},
    {"water", water_map},
    {"doors", doors_map},
    {"actors", actors_map},
};
}  // namespace

std::function<mapbuilder()> sim_named_map(const std::string& name) {
    for (const namedmap& m : maps)
        if (name == m.name) return m.build;
    return {};
}
