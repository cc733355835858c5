// The demo data set's behaviour script, written for this project: game
// constants, volume/skill/level names, quotes, sound definitions and a few
// actors of our own (a drone enemy, a pulsing beacon, a healing orb, a
// walking rover).
// Used by the demo group builder (GAME.CON and its includes go into the
// group as they are), by the script tests and by the fuzz seeds.
#pragma once
#include <string>
#include <vector>

struct demoscriptfile {
    std::string name;   // group entry name (at most 12 characters)
    std::string text;   // CR LF line ends, as script files have
};

// GAME.CON first (the main file), then every file it includes.
std::vector<demoscriptfile> demo_script_files();

// Tiles of the demo actors (the demo art must draw them) and the sample files
// that the script's sound definitions name (the demo sound generator writes them).
namespace demoscript {
inline constexpr int TILE_DRONE = 3600;     // 4 frames: fly 0-1, hurt 2, dead 3
inline constexpr int TILE_BEACON = 3610;    // 4 frames of a pulsing light
inline constexpr int TILE_ORB = 3620;       // 4 frames of a spinning orb
inline constexpr int TILE_ROVER = 3630;     // 4 frames of a walking rover
inline constexpr int TILE_FINALE = 3660;    // 4 frames of the last level's goal (ends the episode)
std::vector<std::string> sound_file_names();
}  // namespace demoscript
