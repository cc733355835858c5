// Sprite pictures of the demo data set, drawn by our own code: the demo
// script's actors (drone, beacon, orb, four frames each), decorations (a lamp
// for walls, a floor emblem) and the emblem drawn over the view. Colour 255 is
// transparent.
#pragma once
#include "artwriter.h"

namespace demotile {
inline constexpr int16_t WALLLAMP = 10, RUG = 11, EMBLEM = 12;
}

void tools_write_demo_sprites(art_set& set);
