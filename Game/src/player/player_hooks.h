// Entry points from the player tic into game modules that do not exist yet
// (items and weapon choice, weapon sequences, hit effects). Each is called at
// its written place through the pointer below; a null pointer skips the call.
// The module that builds the callee replaces the call by a direct one and
// removes its pointer; tests install recorders. Program state.
#pragma once
#include <cstdint>

// Item timers of the tic; true ends the player's tic.
extern bool (*hook_player_item_timers)(int16_t player);
// The held weapon's sequence of the tic.
extern void (*hook_player_weapon_sequence)(int16_t player);
// Takes a weapon into the player's hand.
extern void (*hook_give_player_weapon)(int16_t player, int16_t weapon);

void reset_player_hooks();
