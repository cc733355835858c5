// Walls that change their picture on their own: screens that break into
// static, static that runs until the screen is restored, and flickering,
// scrolling force fields. The level scan lists them; the tic runner steps
// them on every second tic.
#pragma once
#include <cstdint>

// The records live with the level scan that fills them (sim/newgame.h).
void animate_wall_tiles();
