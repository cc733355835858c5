// The one-line text editor: chat messages, save titles and the parental-lock
// password. Called once a frame by the chat and the menus while a line is
// typed; reads the keys that arrived and draws the line with its cursor.
#pragma once
#include <cstdint>

extern int16_t typedlength;   // characters typed so far into the edited line

// Modes besides a shade: no drawing, or a password shown as '*'.
inline constexpr int32_t TEXTENTRY_NODRAW = 999, TEXTENTRY_PASSWORD = 998;
inline constexpr int16_t TILE_TEXTCURSOR = 2813;   // 7 frames

// Reads the pending keys into `buffer` (at most `limit` characters, upper
// case; the buffer holds limit + 1 bytes) and draws it at design row `y`.
// Returns 1 for Enter (either Enter key), -1 for Escape, 0 while typing.
int16_t text_entry_line(int32_t y, char* buffer, int32_t limit, int32_t mode);
