// Level entry, shell side: the barrier that waits for every player, the
// loading screen, the reset of the input and sync rings before a level and
// the reset of the local movement prediction. Called by new game, level
// entry, saved-game loads and start-up; the barrier polls the network.
#pragma once
#include <cstdint>

// Barriers each player has reached (its packets 250; the local entry counts
// the local arrivals). Program state.
extern uint8_t playerready[16];

// Returns when every player of the link list has reached as many barriers as
// this machine; at once with fewer than two connected players.
void waitforeverybody();
// Draws the level-entry screen (tile 3281, "ENTERING" and the level's name).
void show_loading_screen();
// Zeroes every input and sync ring and counter; buffer depth 1.
void clear_input_fifos();
// Sets the predicted local movement from the local player's record.
void reset_local_prediction();
// The player record's level-start reset, shell side (playerresethooks.
// level_start_shell): no conveyor push on the local player, no help page.
void reset_shell_level_state();
