// Entry points from the player tic into game modules that do not exist yet
// (hit effects). Each is called at
// its written place through the pointer below; a null pointer skips the call.
// The module that builds the callee replaces the call by a direct one and
// removes its pointer; tests install recorders. Program state.
#pragma once
#include <cstdint>

// A blocked move: the hit code of the clipped move.
extern void (*hook_player_wall_contact)(int16_t player, int32_t hit);

void reset_player_hooks();
