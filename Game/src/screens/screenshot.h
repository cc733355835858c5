// Screenshots and the locked-resources debug list. save_screenshot_bmp writes
// the screen as a new 8-bit BMP in the "screenshots" folder (never over an
// existing file) and tells the player whether it worked; called by the local
// F12 key and the end screens. debug_draw_locked_resources is drawn by the
// frame loop while the cache debug cheat is on.
#pragma once
#include <cstddef>
#include <ctime>

inline constexpr int QUOTE_SCREENSHOT = 103;
inline constexpr int SOUND_SCREENSHOT = 243;

void save_screenshot_bmp();
// The file name (without folder) for the local time `when`: version, date,
// time and, in a game of several players, the players; only safe characters.
void screenshot_file_name(const struct tm& when, char* out, size_t size);
// The path the next screenshot would take (folder created); false when it does not fit.
bool screenshot_path(const struct tm& when, char* out, size_t size);
// The local time used for the name (tests fix it); null: the system clock.
extern time_t (*screenshotclock)();

void debug_draw_locked_resources();
