// Title pictures of the demo data set, drawn by our own code at the tiles the
// intro shows: the first title screen (2492), the second title screen's
// backdrop (2493) and the three pictures that grow onto it (2497, 2498, 2502).
// Colour 255 is transparent.
#pragma once
#include "artwriter.h"

namespace titletile {
inline constexpr int32_t TITLE1 = 2492, TITLE2 = 2493, WORD1 = 2497, WORD2 = 2498, EDITION = 2502;
}

void tools_write_demo_titles(art_set& set);
