// The demo data set: the base group vask3d_demo.grp that play.sh starts the
// game on, built entirely by our own generators. Its last entry forges the
// group's CRC-32 to DEMOGRPCRC so the game identifies it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "grpwriter.h"
#include "mapbuild.h"
#include "shell/grpsearch.h"   // DEMOGRPCRC, the CRC the game knows the demo set by

inline constexpr const char* DEMOGRPNAME = "vask3d_demo.grp";

// Tiles the demo map uses (drawn by the demo texture generator).
namespace demotile {
inline constexpr int16_t BRICK = 0, STONE = 1, FLOOR = 2, CEILING = 3, WOOD = 4, SKY = 5, GRASS = 6,
                         METAL = 7, LIGHT = 8, WATER = 9;
// The floor and ceiling of a transporter's pad (14: 13 is the view's own tile).
inline constexpr int16_t PAD = 14;
}

// The first map, several rooms: a hall with a pillar, a corridor, a room with a
// sloped floor, a courtyard under the sky and a raised platform.
mapbuilder build_demo_map();
// Every entry of the demo group, without the CRC pad.
std::vector<grp_entry> demo_group_entries();
// Writes <dir>/vask3d_demo.grp; false with a message in *err on failure.
bool write_demo_data(const std::string& dir, std::string* err);
// The group bytes with the CRC pad entry appended so the whole file's CRC-32 is `target`.
std::vector<uint8_t> build_forged_group(std::vector<grp_entry> entries, uint32_t target);
