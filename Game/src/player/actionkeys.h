// Action keys, sector checks and the use action: the tic runner calls the
// first before each player's tic and the second after it. The first turns the
// action buttons of the tic's input record into pause, items, weapon choice,
// holstering, the quick kick, the hologram, first aid, the jetpack and the
// turn-around; the second reacts to the sector under the player (exits,
// secrets, one-shot sounds) and carries out the open key.
#pragma once
#include <cstdint>

inline constexpr uint32_t ACTIONBITS = 0xfb799f00u;   // the bits that act on the tic they go down

void process_player_action_keys(int16_t player);
void check_player_sector_and_use(int16_t player);
// Back to the player's own eyes from a camera view.
void leave_camera_view(int16_t player);
// Selects the first inventory item the player holds (0 when none).
void select_first_held_item(int16_t player);
