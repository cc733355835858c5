// Calls from spawning, effector set-up, new game and level entry into Parts
// of the game that are not in the program yet. Each entry point stands at its
// written place in the callers; its body here does what can be done without
// the callee (usually nothing) and becomes a call into the callee when that
// arrives. One place, so the list of waiting steps is easy to read.
#pragma once
#include <cstdint>

// ---- sector operations ----
// Level start of the effector pass's state (game-end flag).
void call_reset_sector_operation_state();

// ---- sound and music ----
void call_soundtrack_halt();
void call_start_level_music(int32_t songindex);
// The sound menu turned the music on: the level's song in a level, else the
// title song, and resumed; and the music level from the menu's slider.
void call_resume_menu_music();
void call_set_music_volume(int32_t volume);

// ---- shell screens, view and HUD ----
void call_show_episode_end_and_level_stats(int32_t multiplayer);
void call_play_volume4_cutscenes();

// ---- demos and network ----
void call_start_demo_recording();
// 1 when player p has sent its version record.
int call_player_sent_version(int16_t player);
void call_net_send_to_player(int16_t player, const uint8_t* data, int32_t length);
// A line of text to every peer (the totals' "stats ..." lines).
void call_send_text_to_peers(const char* text);
// A network load: this machine's result (0 staged and checked, else refused)
// against every other machine's; 0 only when every machine can load, so no
// machine replaces its world while another keeps its own. One machine: its own.
int call_net_agree_on_load(int result);

// ---- menus and remote sounds ----
// The base group and the script have a fourth episode.
bool call_fourth_episode_exists();
// The cache lock of remote sound n (1..10), 0 when none is loaded.
int32_t call_remote_sound_lock(int32_t n);

