// Calls from spawning, effector set-up, new game and level entry into Parts
// of the game that are not in the program yet. Each entry point stands at its
// written place in the callers; its body here does what can be done without
// the callee (usually nothing) and becomes a call into the callee when that
// arrives. One place, so the list of waiting steps is easy to read.
#pragma once
#include <cstdint>

// ---- sector operations ----
// Level start of the effector pass's state (quake timer, game-end flag, sky kind).
void call_reset_sector_operation_state();

// ---- sound and music ----
// Waits until the skill-choice sound has finished; then no skill sound.
void call_wait_for_skill_sound();
// Stops every voice, lowers the fixed sound and remote-sound locks to 199,
// switches the echo off and frees its buffer.
void call_quiet_sound_for_level();
// Sound precache of every defined sound not yet cached (network kept alive).
void call_precache_level_sounds();
void call_soundtrack_halt();
void call_start_level_music(int32_t songindex);

// ---- shell screens, view and HUD ----
void call_show_episode_end_and_level_stats(int32_t multiplayer);
void call_play_volume4_cutscenes();
void call_fade_palette_toward_color(int32_t red, int32_t green, int32_t blue, int32_t amount);
void call_apply_view_window_size();
void call_draw_view_border();
// Level start of the view's state: viewed player, secondary views, screen sprite.
void call_reset_view_state();

// ---- demos and network ----
void call_start_demo_recording();
// 1 when player p has sent its version record.
int call_player_sent_version(int16_t player);
void call_net_send_to_player(int16_t player, const uint8_t* data, int32_t length);
void call_net_receive_game_packets();
void call_record_map_crc(int16_t player, uint16_t crc);

// ---- tic pacing ----
void call_set_input_sampling(int32_t on);
// Zeroes every input and sync ring of the pacing and sets the buffer depth to 1.
void call_clear_pacing_rings();
// Level start of the tic runner's counters (random tic, tic counter, clocks).
void call_reset_tic_clocks();

// ---- level entry odds and ends ----
// Stores a player's name (a computer player's handle).
void call_set_player_name(int16_t player, const char* name);
const char* call_player_name(int16_t player);
// Chooses the player's palette by the view rule (night vision or ceiling
// tile 200..202: night; a sector of lotag 2: water; else base).
void call_pick_player_view_palette(int16_t player);
// Makes the frame overlays install the local player's palette.
void call_mark_palette_tinted();
// playeractive all 1, the frag table cleared, the cloud panning clock 0.
void call_reset_match_state();
void call_set_automap_marking(int32_t on);
