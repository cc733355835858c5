// The actor pass and the dormant pass: every tic, wake_dormant_actors looks
// at the dormant list and wakes what a player can see, and tick_actors runs
// every active actor through its tile's built-in behaviour and then through
// its script. Called once per tic by the tic runner (dormant pass first);
// a tic costs one nearest-player search per listed sprite plus the script
// and movement of every awake actor.
#pragma once
#include <cstdint>

// The cheat's enemy switch (0 off, 1 enemies hidden and idle, 2 blocking
// again): set by the local cheat keys, read only in games of fewer than
// two players. Program state.
extern uint8_t enemymode;

void wake_dormant_actors();
void tick_actors();

// The common end of an active actor's tic: the cheat's enemy switch, then
// the sprite's script with its nearest player. False when the sprite was
// hidden by the switch and skipped.
bool run_actor_common_tail(int16_t sprite);

// Debris thrown by destructible things: `count` pieces of tile 2390..2405
// (shade -8, 48 x 48) around the sprite, flying up and out, on list 5. Each
// piece draws seven numbers in a fixed order (tile, x, y, z, angle, x speed,
// z speed).
void throw_actor_pieces(int16_t sprite, int32_t count);

// The sector's light as a sprite in it takes it: the ceiling's shade under a
// parallax ceiling, else the floor's.
int8_t sector_light_shade(int16_t sector);
