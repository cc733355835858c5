// Calls of the tic runner and the tic pacing into modules that are still to
// come. Each is called at its written place; until its module exists it does
// nothing (or reports the failure written beside it). The module that builds
// a call removes its stub from pending.cpp (and its line here) and defines it,
// or fills the body with a call into its own function. Costs nothing.
#pragma once
#include <cstdint>

#include "net/netgame.h"   // net_receive_game_packets, net_send_input_packets (built)
#include "saves/demo.h"       // finish_demo_recording, demo_write_block
#include "saves/savegame.h"   // save_game, load_saved_game

struct inputrec;

// ---- named by the Parts that build them ----
// The shared text buffer of the line editor's screens (the password entry).
inline constexpr int SHAREDTEXTLEN = 128;
extern char sharedtext[SHAREDTEXTLEN];

// ---- calls whose callee has its own name or needs a few lines around it ----
void tic_message_countdown();            // messages: the four message timers and the message area's position
void tic_interpolation_snapshot();       // actor library: previous-tic copies of the registered values
void tic_throw_player_pieces(int16_t sprite);   // actor library: 8 pieces of tile 2286 from a leaving player
void tic_player_left_shell(int16_t player);     // frag bar, sound 177, redraws, view window, " is history!" message
void tic_request_status_redraw();        // HUD: redraw of the status bar and the border
void tic_refresh_sound_panning();        // sound glue: re-pan the playing voices
void draw_sync_text(int32_t x, int32_t y, const char* text, int32_t palette);   // small font, shade 23, flags 0x401a
