// The demo level beyond the first map's five rooms: rooms south of the hall
// (a vestibule, a ceiling door with its closer, a switch room with enemies of
// the script and of the game's own tiles, items, locators and a cycling
// light, a secret alcove), a transporter pair, an ambient sound, starts for
// four players, and an east wing that leads to the exit: a floor door, a lift
// up to a gallery with a key card and a switch, a key-card door, a split door,
// a sliding door, a swinging door and the far door the gallery's switch opens,
// then the exit room with its button; and the pictures of every tile these
// use that the other demo art does not draw.
#pragma once
#include "artwriter.h"
#include "mapbuild.h"

namespace demolevel {
// Tiles of the game's fixed vocabulary the demo level uses.
inline constexpr int16_t DOORTILE = 150, SWITCHOFF = 132, SWITCHON = 133, EXITBUTTON = 142;
inline constexpr int16_t ITEMBOX = 21, ITEMSMALL = 40, ITEMHEALTH = 100, ITEMGADGET = 53;
inline constexpr int16_t ENEMYA = 1680, ENEMYB = 1820, PLAYERTILE = 1405;
inline constexpr int16_t KEYCARD = 60, CARDREADER = 130;
inline constexpr int16_t SWITCHCHANNEL = 5, TRANSPORTCHANNEL = 9, KEYCHANNEL = 6, FARCHANNEL = 7;
// Where the rooms are (z grows downward).
inline constexpr int32_t VESTIBULE_Y = -512, DOOR_Y = -1024, ROOM_Y = -4096;
// The east wing: its rooms and doors follow one another along a band
// between y BAND_S and BAND_N; the gallery and everything after it stand
// UPPER high (the lift's travel).
inline constexpr int32_t BAND_S = -3072, BAND_N = -2048, UPPER = -8192;
inline constexpr int32_t FLOORDOOR_X = 4096, LIFTROOM_X = 4352, LIFT_X = 5376, GALLERY_X = 5888, KEYDOOR_X = 7424,
                         SPLITROOM_X = 7680, SPLITDOOR_X = 8704, SLIDEROOM_X = 8960, SLIDER_X = 9536,
                         SWINGROOM_X = 10240, SWINGHINGE_X = 10560, FARDOOR_X = 11776, EXITROOM_X = 12032,
                         EXITROOM_END = 13056;
inline constexpr int32_t LIFT_S = -2816, LIFT_N = -2304;
// Where the key card lies, the gallery's switch and the card reader.
inline constexpr int32_t KEYCARD_X = 6656, KEYCARD_Y = -1536, FARSWITCH_X = 6656, READER_Y = -1536;
}  // namespace demolevel

// Adds the rooms and things to the first map (built up to its five rooms);
// links the new portals. The map's start stays as the caller sets it.
void add_demo_level(mapbuilder& b);
// Pictures of the demo level's tiles that the set does not hold yet.
void tools_write_demo_level_art(art_set& set);
