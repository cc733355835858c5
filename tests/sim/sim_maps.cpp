// Named maps of the scripted runs. A scenario that needs a map of its own
// adds a builder and one row to the table.
#include <iterator>
#include <vector>

#include "actorworld.h"
#include "demodata.h"
#include "demolevel2.h"
#include "demoscript.h"
#include "demosprites.h"
#include "movermap.h"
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

// A hall of the game's own enemies and things among the demo script's: the
// flyer with its tour of three locators, the clinger, a crawler, a rolling
// object, explosives (a mine and a bomb), a sweeping camera, a machine, two
// targets of one channel with a master switch, two sleeping enemies of the
// script-driven kind, drones and rovers. They sleep until they see the
// player, who starts at the hall's west end facing east.
mapbuilder enemies_map() {
    mapbuilder b;
    int hall = b.add_sector(mapbuilder::rect(0, 0, 16384, 8192), 0, -16384);
    b.add_loop(hall, mapbuilder::rect(7000, 3600, 7600, 4600));   // a pillar to hide behind
    auto put = [&](int32_t x, int32_t y, int32_t z, int16_t tile, int16_t lotag = 0, int16_t hitag = 0) {
        int s = b.add_sprite(hall, x, y, z, tile);
        b.sprite(s).lotag = lotag;
        b.sprite(s).hitag = hitag;
        b.sprite(s).xscale = b.sprite(s).yscale = 32;
        return s;
    };
    put(9000, 1500, -8192, 6, 0);
    put(13000, 4000, -8192, 6, 1);
    put(9000, 6500, -8192, 6, 2);
    put(11000, 6500, -8192, 1960);
    put(6000, 5500, 0, 2370);
    put(5000, 2500, 0, 1267);
    put(2600, 4096, 0, 901);
    put(4000, 6500, 0, 940);
    put(3000, 1500, 0, 26);
    put(2000, 7900, -8192, 621, 0, 16);
    put(14500, 7000, 0, 578);
    put(15500, 1000, 0, 4359, 40);
    put(15500, 2000, 0, 4361, 40);
    put(15000, 6000, 0, 8, 40);
    put(12000, 6000, 0, 1680);
    put(12500, 2000, 0, 1820);
    put(8000, 7000, -4096, demoscript::TILE_DRONE);
    put(10000, 1000, -4096, demoscript::TILE_DRONE);
    put(4500, 4000, 0, demoscript::TILE_ROVER);
    put(10500, 7000, 0, demoscript::TILE_ROVER);
    b.set_start(1024, 4096, -9728, 0);
    return b;
}

// A hall of square rooms, each driven by a light, height or timed effector
// that runs on its own: a flickering light, a piston, a reactor ceiling with
// its reactor, a wave floor, lightning with its bolts, debris spawners, a
// crushing ceiling, a light fade on a lit switch's channel, an open door
// with its closer, and two elevator cars; the player starts in the low car,
// which he operates by standing in it, and walks out east.
mapbuilder effector_kinds_map() {
    mapbuilder b;
    int hall = b.add_sector(mapbuilder::rect(0, 0, 24576, 8192), 0, -32768);
    struct room {
        int16_t kind, hitag;
        int32_t floorz, ceilz, fxz;
        int16_t lotag, sectorhitag, speed;
    };
    const room rooms[] = {
        {17, 3, 0, -10240, 0, 15, 1, 256},         // the low car the player stands in
        {4, 2, 0, -16384, 0, 0, 0, 0},
        {25, 0, 0, -16384, -8192, 0, 0, 64},
        {16, 0, 0, -16384, 0, 0, 0, 0},
        {29, 0, 0, -16384, -1024, 0, 0, 512},
        {28, 7, 0, -16384, -8192, 0, 0, 0},
        {130, 0, 0, -16384, -4096, 0, 0, 0},
        {131, 0, 0, -16384, -4096, 0, 0, 0},
        {35, 0, -12288, -16384, -16384, 0, 0, 512},
        {12, 9, 0, -16384, 0, 0, 0, 0},
        {10, 40, 0, -16384, 0, (int16_t)(20 | 0x8000), 0, 512},
        {17, 3, -2048, -12288, 0, 15, 2, 256},     // the next car up
    };
    std::vector<int> sectors;
    for (size_t k = 0; k < std::size(rooms); k++) {
        const int32_t x0 = 1024 + 2048 * (int32_t)k, y0 = 3072;
        b.add_loop(hall, mapbuilder::rect(x0, y0, x0 + 1024, y0 + 1024));
    }
    for (size_t k = 0; k < std::size(rooms); k++) {
        const room& r = rooms[k];
        const int32_t x0 = 1024 + 2048 * (int32_t)k, y0 = 3072;
        int s = b.add_sector(mapbuilder::rect(x0, y0, x0 + 1024, y0 + 1024), r.floorz, r.ceilz);
        b.sector(s).lotag = r.lotag;
        b.sector(s).hitag = r.sectorhitag;
        b.sector(s).floorshadelevel = b.sector(s).ceilshadelevel = 20;
        sectors.push_back(s);
    }
    b.link_portals();
    for (size_t k = 0; k < std::size(rooms); k++) {
        const room& r = rooms[k];
        const int32_t cx = 1536 + 2048 * (int32_t)k, cy = 3584;
        int e = b.add_sprite(sectors[k], cx, cy, r.fxz, 1);
        b.sprite(e).lotag = r.kind;
        b.sprite(e).hitag = r.hitag;
        b.sprite(e).shadelevel = r.kind == 16 ? 0 : 4;   // a reactor's shade is its direction: 0 starts it up
        if (r.speed != 0) b.sprite(b.add_sprite(sectors[k], cx + 128, cy + 128, r.floorz, 10)).lotag = r.speed;
        if (r.kind == 16) b.add_sprite(sectors[k], cx - 256, cy, 0, 1088);
        if (r.kind == 28)
            for (int n = 0; n < 3; n++) b.sprite(b.add_sprite(hall, cx - 512 + 512 * n, cy + 2048, -12000, 4890)).hitag = 7;
        if (r.kind == 12) b.sprite(b.add_sprite(hall, cx, cy - 1500, -4096, 133)).lotag = 9;   // a lit switch
    }
    b.set_start(1536, 3584, -9728, 0);
    return b;
}

// A tall hall (ceiling 40960 above the floor) with a square pad in its east
// half: a crane (hitag 7) hangs over (1536, 2048) with its pole in the pad,
// and a laser mine on the south wall faces north, an emblem in its beam.
// Start in the west.
mapbuilder standing_map() {
    mapbuilder b;
    int hall = b.add_sector(mapbuilder::rect(0, 0, 8192, 4096), 0, -40960);
    b.add_loop(hall, mapbuilder::rect(5632, 1536, 6656, 2560));
    int pad = b.add_sector(mapbuilder::rect(5632, 1536, 6656, 2560), 0, -40960);
    b.link_portals();
    int crane = b.add_sprite(hall, 1536, 2048, 0, 1222);
    b.sprite(crane).hitag = 7;
    int pole = b.add_sprite(pad, 6144, 2048, 0, 1221);
    b.sprite(pole).hitag = 7;
    int mine = b.add_sprite(hall, 3072, 4080, -4096, 2566);
    b.sprite(mine).angle = 1536;
    int emblem = b.add_sprite(hall, 3072, 2600, 0, demotile::EMBLEM);   // in the mine's beam
    b.sprite(emblem).cstat = 0x100;   // hit by rays, passed by movers
    b.set_start(1024, 1024, -8192, 0);
    add_starts_east(b, hall, 1024, 1024, -8192);
    return b;
}

// A room whose east wall, 600 east of the start (facing it), is a
// four-position switch on channel 20; four ceiling doors on the north wall
// open by activators on channels 20 to 23.
mapbuilder switches_map() {
    mapbuilder b;
    const int32_t east = 2648;
    std::vector<mappoint> pts = {{0, 0}, {east, 0}, {east, 4096}};
    for (int k = 3; k >= 0; k--) {
        pts.push_back({128 + 640 * k + 512, 4096});
        pts.push_back({128 + 640 * k, 4096});
    }
    pts.push_back({0, 4096});
    int room = b.add_sector(pts, 0, -16384);
    for (int k = 0; k < 4; k++) {
        const int32_t x0 = 128 + 640 * k;
        int d = b.add_sector(mapbuilder::rect(x0, 4096, x0 + 512, 4608), 0, 0);
        b.sector(d).lotag = 20;
        b.sector(d).extravalue = 256;
        b.sprite(b.add_sprite(d, x0 + 256, 4352, 0, 2, 8)).lotag = (int16_t)(20 + k);
    }
    b.link_portals();
    for (int w : b.walls_of(room))
        if (b.wall(w).locx == east && b.wall(w).locy == 0) b.wall(w).tile = 146, b.wall(w).lotag = 20;
    b.set_start(2048, 2048, -10240, 0);
    add_starts_east(b, room, 2048, 2048, -10240);
    return b;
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
    {"enemies", enemies_map},
    {"level2", build_demo_level2_map},
    {"effector-kinds", effector_kinds_map},
    {"standing", standing_map},
    {"movers", [] { return mover_world_map(nullptr, true); }},
    {"switches", switches_map},
    {"crowd", [] { return crowd_hall_map(); }},
};
}  // namespace

std::function<mapbuilder()> sim_named_map(const std::string& name) {
    for (const namedmap& m : maps)
        if (name == m.name) return m.build;
    return {};
}
