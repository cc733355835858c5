// The player tic: one tic of one player's movement, damage and death, from
// the player's input record of the tic. Called once a tic for every player by
// the tic runner, between the player's action keys and its sector checks.
// The movement core (turning, velocity, the clipped move) is one function so
// the local prediction can run the very same rules.
#pragma once
#include <cstdint>

#include "player/player.h"
#include "shell/inputrec.h"

void process_player_tic(int16_t player);

// Sets `palptr` from night vision and the player's sector and asks the frame
// overlays to install it.
void pick_player_view_palette(int16_t player);
extern uint8_t installplayerpalette;   // set by pick_player_view_palette, cleared by the overlays

// Grey tint, health 0, invisible sprite and (unless invulnerable) 8 pieces.
void kill_player_instantly(int16_t player);

// Turning, velocity with friction and the clipped move of steps 21 and 23-24,
// on a player record (the real one, or the prediction's copy). Returns the
// hit code of the clipped move (0 none).
int32_t player_movement_core(playerrec& pl, int16_t player, const inputrec& in, uint32_t buttons,
                             int32_t sectorkind);

// One tic of the player's movement alone (floor, walking, falling, jumping,
// swimming, the clipped move, the push-out and the pitch) on a copy of a
// player record: the very steps of process_player_tic, with nothing else in
// the world touched. The local prediction runs it on its predicted values.
void predict_player_movement(playerrec& pl, int16_t player, const inputrec& in);

// Look keys held on this machine (the input layer sets them every tic); they
// are not carried in the input record.
extern uint8_t locallookleft, locallookright;
