// Full-screen animations (.anm): the opening logo, the fourth episode's
// openings, the episode endings and the maker's logo. play_cutscene_anm loads
// a file into the cache, shows its frames at its kind's rate as a reserved
// tile over the whole screen, plays the kind's sounds at fixed frames and
// stops at a key. Called by the intro, new game (episode 4) and the end
// screens. Main thread; one animation at a time.
#pragma once
#include <cstdint>

inline constexpr int32_t ANMKINDS = 11;            // kinds 1..11
inline constexpr int16_t ANMTILEBASE = 9213;       // the picture tile is 9213 - kind
inline constexpr uint8_t ANMLOCKBASE = 219;        // cache lock while playing: 219 + kind

// Plays one animation to its end or until a key is pressed. A missing file is
// skipped silently; a damaged one ends with a message in the log.
void play_cutscene_anm(const char* name, int32_t kind);
// Timer ticks per frame of a kind (the episode decides for some kinds).
int32_t cutscene_frame_ticks(int32_t kind);
// The sounds of a kind at a frame, in order, into `out` (up to 4); the count.
// -1 stands for "all voices stopped".
int32_t cutscene_frame_sounds(int32_t kind, int32_t frame, int32_t* out);
// Frames shown by the last animation, and the reason it stopped.
extern int32_t cutsceneframesshown;
enum cutscene_end : int32_t { CUTSCENE_DONE, CUTSCENE_KEY, CUTSCENE_MISSING, CUTSCENE_DAMAGED };
extern int32_t cutscenelastend;
// The start-up animation (kind 5) and the three openings of the fourth episode.
void play_logo_animation();
void play_volume4_cutscenes();
