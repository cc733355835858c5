// Menu pictures of the demo data set, drawn by our own code at the tiles the
// menus draw: the full-screen backdrop, the title bar, the title logo and its
// edition badge, the spinning cursor's seven frames, the slider, the save-slot
// frames, the keyboard panel, the help and credits pages and the loading
// backdrop. Colour 255 is transparent.
#pragma once
#include "artwriter.h"

namespace menutile {
inline constexpr int32_t BACKDROP = 2456, TITLEBAR = 2457, LOGO = 2499, EDITION = 2503, CURSOR = 2813,
                         CURSORWIDTH = 2820, SLIDERBAR = 2489, SLIDERKNOB = 2490, SLOT = 2495, FRAMESIDE = 2496,
                         FRAMEEDGE = 2494, KEYPANEL = 3026, HELP1 = 3280, HELP2 = 2445, CREDITS = 2504,
                         LOADING = 3281;
}

void tools_write_demo_menu_art(art_set& set);
