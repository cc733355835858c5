// Seeds for collision_fuzz (see collisionseeds.h).
#include "collisionseeds.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "mapbuild.h"

namespace {

// A room with a pillar, a stepped and sloped hall beyond a portal, a wedge,
// and face, wall and floor sprites that block and take shots.
mapbuilder collision_map() {
    mapbuilder b;
    // The east side is split at y 1024 and 3072 so that its middle piece has the same corners as
    // the hall's west side and link_portals can pair them. Move one and the other must follow.
    int room = b.add_sector(std::vector<mappoint>{{0, 0}, {4096, 0}, {4096, 1024}, {4096, 3072}, {4096, 4096}, {0, 4096}},
                            0, -32768);
    b.add_loop(room, mapbuilder::rect(1000, 1000, 1400, 1500));
    int hall = b.add_sector(mapbuilder::rect(4096, 1024, 6144, 3072), -512, -20000);
    b.set_floor_slope(hall, -40);
    b.add_sector(std::vector<mappoint>{{6144, 1024}, {9000, 2048}, {6144, 3072}}, -512, -20000);
    b.link_portals();
    b.sector(hall).lotag = 3;
    const uint16_t kinds[] = {0x101, 0x111, 0x121, 0x161, 0x1e1};
    for (int i = 0; i < 5; i++) {
        // z grows down, so each sprite sits 2048 higher than the last: sprite 3 is at x 2900, z
        // -6144, with angle 900 and lotag 3.
        int s = b.add_sprite(room, 2000 + 300 * i, 2500, -2048 * i, (int16_t)(1 + i), 0);
        b.sprite(s).cstat = kinds[i];
        b.sprite(s).angle = (int16_t)(300 * i);
        b.sprite(s).lotag = (int16_t)i;
    }
    b.set_start(500, 2048, -4096, 0);
    return b;
}

bool write_seed(const std::string& path, int32_t xvel, int32_t yvel, int32_t vz, const std::vector<uint8_t>& map) {
    std::vector<uint8_t> out(24);
    int32_t q[6] = {xvel, yvel, vz, 0, 128, 0};
    memcpy(out.data(), q, 24);
    out.insert(out.end(), map.begin(), map.end());
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first so the file is closed even after a short write; its result catches data
    // that failed to flush.
    return fclose(f) == 0 && ok;
}

}  // namespace

bool write_collision_seeds(const std::string& dir) {
    const std::string d = dir + "/collision_fuzz";
    mkdir(d.c_str(), 0755);
    std::vector<uint8_t> map = collision_map().serialize();
    bool ok = true;
    // &= does not short-circuit, so the later seeds are still written when this one fails.
    ok &= write_seed(d + "/east.bin", 4000 << 14, 0, 0, map);
    ok &= write_seed(d + "/diagonal.bin", 3000 << 14, 2500 << 14, 1 << 20, map);
    ok &= write_seed(d + "/west.bin", -600 << 14, 100 << 14, -(1 << 22), map);
    return ok;
}
