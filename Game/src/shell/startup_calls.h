// Calls of start-up, shutdown and the intro into Parts of the program that do
// not exist yet. Each entry point stands at its written place in startup.cpp;
// its body here does what can be done without the callee (mostly nothing)
// and becomes a call into the callee when that arrives. One place, so the
// list of waiting steps is easy to read. The packet receiver is the tic
// runner's waiting call (sim/pending.h).
#pragma once
#include <cstdint>

// ---- program entry ----

// ---- saved games ----
void call_read_save_slot_titles();

// ---- network ----
// Starts the transport chosen by `transportmode` (0 UDP, 1 ENet).
void call_start_network_transport();

// ---- sound and music ----
// Opens the FX device with the sound settings (slow-link form in a network
// game with -8), sets the master level and the stereo swap and installs the
// voice-done hook; fatal on failure.
void call_open_sound_device();
void call_close_sound_device();
void call_init_midi_output_devices();
// Halts and frees the playing music (SDL_mixer music or the MIDI song).
void call_stop_music();
// Stops every voice and lowers the fixed sound and remote-sound locks to 199.
void call_stop_voices_and_unlock_sounds();
void call_start_intro_song();
void call_emit_sound_global(int32_t sound);

// ---- screens ----
void call_play_logo_animation();   // "logo.anm", kind 5
