// Walls that change their picture on their own: screens that break into
// static, static that runs until the screen is restored, and flickering,
// scrolling force fields. The level scan lists them; the tic runner steps
// them on every second tic.
#pragma once
#include <cstdint>

inline constexpr int MAXANIMWALLS = 512;

struct animwallrec {
    int16_t wall;
    int16_t spare;
    int32_t state;   // screen: the tile to return to (-1 = static from the start); force field: strength
};
static_assert(sizeof(animwallrec) == 8);

// ---- level state (filled by the level scan, saved with games) ----
extern animwallrec animwalls[MAXANIMWALLS];
extern int16_t animwallcount;

void animate_wall_tiles();
