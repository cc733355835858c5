// The demo level beyond the first map's five rooms: rooms south of the hall
// (a vestibule, a ceiling door with its closer, a switch room with enemies of
// the script and of the game's own tiles, items, locators and a cycling
// light, a secret alcove and an exit room with its button), a transporter
// pair, an ambient sound and starts for four players; and the pictures of
// every tile these use that the other demo art does not draw.
#pragma once
#include "artwriter.h"
#include "mapbuild.h"

namespace demolevel {
// Tiles of the game's fixed vocabulary the demo level uses.
inline constexpr int16_t DOORTILE = 150, SWITCHOFF = 132, SWITCHON = 133, EXITBUTTON = 142;
inline constexpr int16_t ITEMBOX = 21, ITEMSMALL = 40, ITEMHEALTH = 100, ITEMGADGET = 53;
inline constexpr int16_t ENEMYA = 1680, ENEMYB = 1820, PLAYERTILE = 1405;
inline constexpr int16_t SWITCHCHANNEL = 5, TRANSPORTCHANNEL = 9;
// Where the rooms are (z grows downward).
inline constexpr int32_t VESTIBULE_Y = -512, DOOR_Y = -1024, ROOM_Y = -4096;
}  // namespace demolevel

// Adds the rooms and things to the first map (built up to its five rooms);
// links the new portals. The map's start stays as the caller sets it.
void add_demo_level(mapbuilder& b);
// Pictures of the demo level's tiles that the set does not hold yet.
void tools_write_demo_level_art(art_set& set);
