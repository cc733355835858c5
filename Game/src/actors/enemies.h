// The two enemies that run by code instead of a script: the flying enemy of
// tile 1960, which tours the locator sprites and fires at players, and the
// clinger of tiles 2370-2377, which crawls, leaps to the ceiling, eats small
// enemies and clings to players. Called by the actor pass once per tic for
// each such sprite on the active list; a tic costs one nearest-player
// search, at most one line of sight and one clipped step.
#pragma once
#include <cstdint>

inline constexpr int16_t TILE_FLYER = 1960;
inline constexpr int16_t TILE_CLINGER = 2370;        // 2370..2377 are its frames
inline constexpr int16_t TILE_CLINGER_LAST = 2377;

// Each may delete the sprite or move it to the dormant list.
void tick_flyer(int16_t sprite);
void tick_clinger(int16_t sprite);
