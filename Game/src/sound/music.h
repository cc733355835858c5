// Music control: what plays when the game asks for a song by name (a
// replacement music file beside the game through SDL_mixer's music player,
// or the MIDI song from the group files through the song player), the music
// level, halt, pause, resume and the per-frame feed. Main thread.
#pragma once
#include <cstdint>
#include <string>

#include "SDL_mixer.h"

inline constexpr int MUSICPATHMAX = 255;
extern Mix_Music* mixermusic;   // the replacement file playing, or none
// Volume x 11 + level of the level song playing (kept with the saved game,
// which holds it; the song keys step it).
extern uint8_t songindex;

// The MIDI output devices at start-up: lists them, checks MusicDevice and sets
// the song volume (nothing when MusicDevice is 13 or in the slow-link mode).
void init_midi_output_devices();
// Plays `name` (a song file name of the scripts): 0, or -1 when it is not
// found or cannot play (with a console line saying why).
int32_t start_music_track(const char* name);
void soundtrack_level(int32_t volume);
int32_t soundtrack_halt();
void soundtrack_pause();    // the pause key
void soundtrack_resume();
void soundtrack_pump();     // once a frame, and from the game's wait loops
// Starts the current level's song again (songindex), or the title song
// outside a level or while a demo plays back; used when music is switched
// back on (menus, console).
void restart_current_music();
// At shutdown: halts the music and frees the synthesizer.
void shutdown_music();

// The replacement file for a song stem ("" when none): the -game_dir folder,
// else "tunes" then the current folder, in the extension order.
std::string find_music_replacement(const char* stem);
// The fixed bytes of the two known songs that need them (by CRC-32).
void patch_known_song(uint8_t* image, int32_t length);
// True while music may play (MusicToggle on, a music device, not the slow link).
bool music_enabled();
