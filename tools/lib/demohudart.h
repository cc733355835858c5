// HUD pictures of the demo data set, drawn by our own code at the tile numbers
// the HUD draws: the big, small and menu fonts (from our tiny font's glyphs),
// the status bar with its digits, icons and frames, the mini HUD, the frag
// bar, the crosshair, the camera overlay, and the hands, feet
// and weapons in their firing frames. Colour 255 is transparent.
#pragma once
#include "artwriter.h"

void tools_write_demo_hud_art(art_set& set);

// The glyph bits of a character in our tiny font: row 0..4, column 0..2.
bool demo_glyph_bit(char c, int row, int col);
