// The demo's enemies: behaviour for the game's enemy tiles that the demo level
// places (they sleep until they see the player, then chase him, strike when
// close and fall when hurt enough), the game's built-in clinger in the sloped
// room, and the pictures of all of them (the built-in flyer's too) and of
// what they throw.
// Used by the demo script, map and art builders; our own design throughout.
#pragma once
#include <string>

#include "artwriter.h"
#include "mapbuild.h"

namespace demoenemies {
inline constexpr int16_t BRUTE = 1680, BOSS = 1820, SMALL = 2000;   // script-driven enemies
inline constexpr int16_t FLYER = 1960, CLINGER = 2370;              // built-in enemies
}

// ENEMIES.CON, included by the demo's GAME.CON (lines end in LF).
std::string demo_enemies_script();
// The built-in enemies in the demo map (the rooms of the first map and the
// demo level must be in place).
void add_demo_enemies(mapbuilder& b);
// Pictures of the enemy tiles, their shots and the pieces they break into,
// where the set does not hold them yet.
void tools_write_demo_enemy_art(art_set& set);
