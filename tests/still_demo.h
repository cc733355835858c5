// The demo data set with a still first level, for the tests that compare a
// window of the real program with a frame drawn in memory: the level without
// the sprites that move or animate by themselves (the script's actors and the
// game's enemies), so the picture is the same whichever tic the running
// program has reached. Everything else is the demo set byte for byte.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "demodata.h"
#include "demoenemies.h"
#include "demolevel.h"
#include "demoscript.h"
#include "world.h"

namespace stilldemo {

inline bool moves_by_itself(int16_t tile) {
    const int16_t movers[] = {demoscript::TILE_DRONE, demoscript::TILE_BEACON, demoscript::TILE_ORB,
                              demoscript::TILE_ROVER, demolevel::ENEMYA,    demolevel::ENEMYB,
                              demoenemies::FLYER,     demoenemies::CLINGER};
    for (int16_t t : movers)
        if (t == tile) return true;
    return false;
}

// The map image without the sprites that move; the image is the one the map
// writer made, so its counts are right.
inline std::vector<uint8_t> without_movers(const std::vector<uint8_t>& map) {
    size_t pos = 4 + 12 + 2 + 2;   // version, start x, y, z, angle, sector
    int16_t n;
    memcpy(&n, &map[pos], 2);
    pos += 2 + sizeof(sectorrec) * (size_t)n;
    memcpy(&n, &map[pos], 2);
    pos += 2 + sizeof(wallrec) * (size_t)n;
    memcpy(&n, &map[pos], 2);
    std::vector<uint8_t> out(map.begin(), map.begin() + (long)pos + 2);
    int16_t kept = 0;
    for (int i = 0; i < n; i++) {
        spriterec s;
        memcpy(&s, &map[pos + 2 + sizeof(spriterec) * (size_t)i], sizeof s);
        if (moves_by_itself(s.tile)) continue;
        const uint8_t* b = reinterpret_cast<const uint8_t*>(&s);
        out.insert(out.end(), b, b + sizeof s);
        kept++;
    }
    memcpy(&out[pos], &kept, 2);
    out.insert(out.end(), map.begin() + (long)(pos + 2 + sizeof(spriterec) * (size_t)n), map.end());
    return out;
}

inline bool write_still_demo_data(const std::string& dir, std::string* err) {
    std::vector<grp_entry> entries = demo_group_entries();
    for (grp_entry& e : entries)
        if (e.name == "E1L1.MAP") e.data = without_movers(e.data);
    std::vector<uint8_t> bytes = build_forged_group(entries, DEMOGRPCRC);
    std::string path = dir + "/" + DEMOGRPNAME;
    FILE* f = fopen(path.c_str(), "wb");
    bool ok = f && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f && fclose(f) != 0) ok = false;
    if (!ok && err) *err = "cannot write " + path;
    return ok;
}

}  // namespace stilldemo
