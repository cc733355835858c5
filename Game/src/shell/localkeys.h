// Keys that act on this machine only and never travel in the input records:
// screen size, help pages, the menus behind the function keys, quick save and
// load, chase view, messages, music, brightness, the overhead map's modes,
// chat macros and remote sounds. Called once a frame by the frame loop (and
// demo playback) after the cheats, unless the console is open.
#pragma once
#include <cstdint>

inline constexpr uint8_t KEY_F1 = 0x3B, KEY_F10 = 0x44, KEY_F11 = 0x57, KEY_F12 = 0x58;
inline constexpr int32_t MINMAPZOOM = 48, MAXMAPZOOM = 2048;

extern uint8_t lastmapmode;     // overhead-map mode remembered when the map was closed
extern int32_t maplastclock;    // timerclock at the last map zoom step

void handle_local_keys();
// The screen-size keys' step (enlarge: +1, shrink: -1) on screensize and
// extscreensize, with the view and the frag bar laid out again.
void step_screen_size(int32_t direction);
// Holds a single-player game while a screen opened by a key is shown.
void hold_single_player_game();
// Remote sound u (1..10) from the keys: played here and sent to the peers.
void play_remote_sound_key(int32_t u);
