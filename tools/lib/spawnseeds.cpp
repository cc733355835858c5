// Seeds for spawn_fuzz (see spawnseeds.h). The first byte of an input holds
// the player count and match mode, the second the skill and switches; the
// rest is the map image.
#include "spawnseeds.h"

#include <algorithm>

#include <sys/stat.h>

#include "demodata.h"
#include "demolevel2.h"
#include "grpwriter.h"
#include "mapbuild.h"
#include "movermap.h"

namespace {
// Rooms joined by portals with a sprite of every kind the set-up knows.
mapbuilder kinds_map() {
    mapbuilder b;
    const mappoint hall[] = {{0, 0}, {4096, 0}, {4096, 1024}, {4096, 2048}, {4096, 4096}, {0, 4096}};
    int h = b.add_sector(hall, 0, -16384);
    int side = b.add_sector(mapbuilder::rect(4096, 1024, 6144, 2048), 512, -12288);
    b.link_portals();
    b.sector(side).lotag = 30;
    const int16_t tiles[] = {2,    3,    4,    5,    6,    8,    9,    13,   21,   26,   40,   60,   100,
                             130,  132,  142,  160,  255,  342,  499,  546,  550,  554,  563,  568,  578,
                             603,  622,  634,  660,  661,  675,  762,  901,  904,  940,  952,  1062, 1079,
                             1221, 1222, 1226, 1233, 1250, 1261, 1267, 1272, 1346, 1360, 1380, 1405, 1420,
                             1518, 1550, 1620, 1647, 1680, 1820, 1960, 2200, 2296, 2300, 2420, 2533, 2566,
                             2567, 2590, 2630, 3190, 3400, 3999, 4359, 4890, 3600, 3610, 3620};
    int k = 0;
    for (int16_t t : tiles) {
        int s = b.add_sprite(h, 256 + (k % 14) * 256, 256 + (k / 14) * 512, 0, t);
        b.sprite(s).lotag = (int16_t)(k % 3);
        b.sprite(s).hitag = (int16_t)(k % 2);
        b.sprite(s).palette = (uint8_t)(k % 4 == 0 ? 1 : 0);
        if (t == 132 || t == 130) b.sprite(s).cstat = 0x10;
        k++;
    }
    // effectors: a turning sector with its pivot, a train without locators,
    // transporters, lights, an elevator car
    const int16_t kinds[] = {0, 1, 3, 4, 7, 7, 8, 9, 12, 13, 17, 18, 20, 23, 24, 25, 26, 31, 32, 35};
    k = 0;
    for (int16_t kind : kinds) {
        int s = b.add_sprite(side, 4200 + k * 90, 1500, 0, 1);
        b.sprite(s).lotag = kind;
        b.sprite(s).hitag = 4;
        k++;
    }
    b.set_start(2048, 3500, -8192, 0);
    return b;
}

std::vector<uint8_t> with_options(uint8_t players, uint8_t skill, const std::vector<uint8_t>& map) {
    std::vector<uint8_t> v(map.size() + 2);
    v[0] = players;
    v[1] = skill;
    std::copy(map.begin(), map.end(), v.begin() + 2);
    return v;
}
}  // namespace

std::vector<std::vector<uint8_t>> spawn_fuzz_seeds() {
    std::vector<uint8_t> kinds = kinds_map().serialize();
    std::vector<uint8_t> demo = build_demo_map().serialize();
    return {with_options(0x00, 0x02, kinds), with_options(0x13, 0x03, kinds), with_options(0x21, 0x81, kinds),
            with_options(0x00, 0x02, demo), with_options(0x33, 0x40, demo),
            // the gallery of every effector kind, and a world of moving sectors
            with_options(0x00, 0x02, build_demo_level2_map().serialize()),
            with_options(0x13, 0x02, mover_world_map(nullptr, true).serialize())};
}

bool write_spawn_seeds(const std::string& dir) {
    const std::string d = dir + "/spawn_fuzz";
    mkdir(d.c_str(), 0755);
    bool ok = true;
    int n = 0;
    for (const std::vector<uint8_t>& s : spawn_fuzz_seeds()) ok &= write_file_bytes(d + "/seed" + std::to_string(n++), s);
    return ok;
}
