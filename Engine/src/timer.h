// The 120 Hz tick counter shared by the whole program. The display driver's
// polled clock advances it; the game's tic pacing reads it.
#pragma once
#include <cstdint>

inline constexpr int32_t TIMERRATE = 120;
extern volatile int32_t timerclock;
