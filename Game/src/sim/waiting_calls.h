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
// The console's and the local keys' music calls (music control).
int32_t call_start_music_track(const char* name);
void call_soundtrack_resume();
// `songindex`: volume x 11 + level of the level song playing.
int32_t call_song_index();
void call_set_song_index(int32_t index);
// The MIDI output devices (count 0: none).
int32_t call_midi_device_count();
const char* call_midi_device_name(int32_t device);
// The sound menu turned the music on: the level's song in a level, else the
// title song, and resumed; and the music level from the menu's slider.
void call_resume_menu_music();
void call_set_music_volume(int32_t volume);

// ---- shell screens, view and HUD ----
void call_show_episode_end_and_level_stats(int32_t multiplayer);
void call_play_volume4_cutscenes();

// ---- demos and network ----
void call_start_demo_recording();
// One game packet to one player (the transport's net_send_to_player).
void call_net_send_to_player(int16_t player, const uint8_t* data, int32_t length);
// The leave notice to the peers before this machine quits (transport).
void call_net_send_leave_notice();
// A network load: this machine's result (0 staged and checked, else refused)
// against every other machine's; 0 only when every machine can load, so no
// machine replaces its world while another keeps its own. One machine: its own.
int call_net_agree_on_load(int result);
// The transport's text command (UDP, two or more players): carries nothing.
void call_net_send_text(const char* text, int32_t length);
// Remote sounds: lumps in the loaded file (0 without one), and the start of
// sound n's lump through the FX layer (`remotesoundptr`, `rtscooldown` = 7),
// when sound is on and an FX device is in use.
int32_t call_remote_sound_lump_count();
void call_play_remote_sound(int32_t n);
// Keeps the MIDI stream fed.
void call_feed_music_stream();

// ---- screenshots (F12), the menus' fourth episode, remote-sound locks ----
void call_save_screenshot_bmp();
bool call_fourth_episode_exists();
// The cache lock of remote sound n (1..10), 0 when none is loaded.
int32_t call_remote_sound_lock(int32_t n);
