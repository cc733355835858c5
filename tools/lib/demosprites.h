// Sprite pictures of the demo data set, drawn by our own code: the demo
// script's actors (drone, beacon, orb, four frames each), decorations (a lamp
// for walls, a floor emblem) and the emblem. Colour 255 is
// transparent.
#pragma once
#include "artwriter.h"

namespace demotile {
// Outside the tiles the game gives a meaning (1..10 are markers).
inline constexpr int16_t WALLLAMP = 3640, RUG = 11;
inline constexpr int16_t EMBLEM = 12;   // a picture of the data set's emblem
}

void tools_write_demo_sprites(art_set& set);
