// Seeds for group_fuzz and map_fuzz (see fileseeds.h): small valid groups and
// maps of each shape the readers handle, plus a few near misses.
#include "fileseeds.h"

#include <sys/stat.h>

#include <vector>

#include "grpwriter.h"
#include "mapbuild.h"

namespace {
// Writes small group files and maps to disk, some well-formed and some with one chosen fault. The
// same sample map serves as an entry of the groups and as the base of most map seeds, so a change
// to its walls or sectors alters both sets. Faults are passed to the writers or set on a record
// just before writing. A failed write is remembered while the remaining files are still attempted.
std::vector<uint8_t> bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) v[i] = (uint8_t)(seed + i * 13);
    return v;
}

// Two rooms joined by a portal, a pillar, a sloped hall and a few sprites.
mapbuilder sample_map() {
    mapbuilder b;
    int room = b.add_sector(mapbuilder::rect(0, 0, 2048, 2048), 0, -16384);
    b.add_loop(room, mapbuilder::rect(900, 900, 1100, 1100));
    // The closing edge, (2048, 2048) to (2048, 0), runs opposite to the room's right-hand edge,
    // which is what link_portals needs to join them.
    int hall = b.add_sector(std::vector<mappoint>{{2048, 0}, {4096, 512}, {4096, 1536}, {2048, 2048}}, 2048, -12288);
    b.link_portals();
    b.set_floor_slope(hall, 300);
    b.sector(hall).lotag = 1;
    b.add_sprite(room, 500, 500, 0, 1405, 10);
    b.add_sprite(hall, 3000, 1000, 2048, 20, 1);
    b.add_sprite(room, 1500, 1500, 0, 30, 3);
    b.set_start(500, 500, -4096, 512);
    return b;
}
}  // namespace

bool write_group_map_seeds(const std::string& dir) {
    const std::string g = dir + "/group_fuzz", m = dir + "/map_fuzz";
    mkdir(g.c_str(), 0755);
    mkdir(m.c_str(), 0755);
    bool ok = true;

    // The order matters, since the size fault below names entry 1, the map. The list also covers a
    // repeated name, a name that fills all 12 bytes and an entry without data.
    std::vector<grp_entry> e = {{"PALETTE.DAT", bytes(300, 1)}, {"E1L1.MAP", sample_map().serialize()},
                                {"DUP.DAT", bytes(10, 2)},      {"DUP.DAT", bytes(20, 3)},
                                {"TWELVECHARS1", bytes(1, 4)},  {"EMPTY.DAT", {}}};
    ok &= write_group_file(g + "/valid.grp", e);
    ok &= write_group_file(g + "/empty.grp", {});
    grp_faults tail;
    tail.tail = {1, 2, 3, 4};
    ok &= write_group_file(g + "/tail.grp", e, tail);
    grp_faults past;
    past.sizeoverride = {{1, 100000}};
    ok &= write_group_file(g + "/sizepastend.grp", e, past);

    mapbuilder b = sample_map();
    ok &= b.write(m + "/sample.map");
    mapbuilder one;
    one.add_sector(mapbuilder::rect(-1000, -1000, 1000, 1000), 0, -8192);
    one.set_start(0, 0, 0, 0);
    ok &= one.write(m + "/oneroom.map");
    map_faults cut;
    cut.truncate = 200;
    ok &= b.write(m + "/truncated.map", cut);
    mapbuilder spoiled = sample_map();
    // Wall 3 closes the room's outer loop and normally leads back to wall 0. Wall 7 belongs to the
    // pillar, so the index stays within the sector's walls 0 to 7 but the outer loop no longer
    // closes.
    spoiled.wall(3).nextpoint = 7;
    ok &= spoiled.write(m + "/badnextpoint.map");
    return ok;
}
