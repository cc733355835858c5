// Tables of the game's network layer that the rest of the game reads: the
// players' names (filled by the name packets, the setup file's PlayerName for
// the local player, and the new game for computer players). Program state.
#pragma once
#include <cstdint>

inline constexpr int NETNAMELEN = 32;

extern char playernames[16][NETNAMELEN];
