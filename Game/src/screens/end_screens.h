// The screens that end a level or a game: the episode endings (pictures,
// animations, sound chains and closing texts), the multiplayer frag totals
// (also sent to the peers as text), and the single-player level statistics
// with their timed rows and closing picture. Called by the frame loop when a
// level ends, and with totals only when a game in progress is left. Main
// thread; every wait is bounded and sleeps (screen_wait.h).
#pragma once
#include <cstddef>
#include <cstdint>

// Tiles.
inline constexpr int16_t ENDTILE_EP1BACKDROP = 3260, ENDTILE_EP1FINAL = 3292, ENDTILE_EP2FINAL = 3293;
inline constexpr int16_t STATSTILE_BACKDROP = 3240, STATSTILE_EP2BACKDROP = 3245;
inline constexpr int16_t TOTALSTILE_BACKDROP = 2456, TOTALSTILE_TITLE = 2499, TOTALSTILE_LOGO = 2503;
inline constexpr int32_t CLOSINGPICTURESTART = 1000000000;   // statistics clock value of the closing picture
inline constexpr int32_t CLOSINGPICTURETICKS = 320;
inline constexpr uint8_t SCANCODE_F12 = 0x58;
inline constexpr int32_t FXDEVICE_NOSOUND = 13;

// totalsonly: 1 when a game in progress is left (quit, new game); 0 at a level's end.
void show_episode_end_and_level_stats(uint8_t totalsonly);

// ---- parts, for the frame loop's callers and the tests ----
void show_episode_ending(int32_t episode);   // 0..3
void show_multiplayer_totals();
void show_level_statistics();

// One item of the statistics screen at a time t: text at design (x, y).
struct statsitem {
    int16_t x, y;
    char text[32];
};
inline constexpr int STATSITEMS = 16;
// The rows shown at statistics time t, with the sounds that their steps start
// (into sounds, up to 6); `state` advances as the Part's state machine does.
// Returns the item count.
int32_t statistics_rows(int32_t t, int32_t* state, statsitem* items, int32_t* sounds, int32_t* soundcount);
// A time in par-time units (26 a second) as "MM:SS".
void format_level_time(int32_t v, char* out, size_t size);
// The player's level time (game tics, 30 a second) in par-time units.
int32_t level_time_in_par_units(int32_t tics);
// Index of the level just played into the level tables, -1 when there is none.
int32_t played_level_index();

// The text each cell of the totals sends to the peers ("stats %ld killed %ld %ld\n").
void format_totals_peer_text(int32_t i, int32_t j, int32_t frags, char* out, size_t size);
// Where the totals' peer texts go: the game packets' text sender (tests record them).
extern void (*endscreens_send_text)(const char* text);
// Statistics: the closing picture's random voice (the run-time generator).
extern int (*endscreens_random)();
