// Short texts over the view: the four-line message queue (chat, notices, key
// feedback), each player's quote (numbered texts of the behaviour scripts),
// the level and frame-rate line with the held-weapon icon, the debug
// coordinates and the winner text. Level-independent program state; the tic
// runner ages the queue, the frame overlays draw it (a few glyphs a frame).
#pragma once
#include <cstdint>

inline constexpr int MESSAGELINES = 4;
inline constexpr int MESSAGELEN = 128;          // 127 characters and a terminator
inline constexpr int16_t MESSAGETICS = 180;
inline constexpr int16_t QUOTETICS = 100;
inline constexpr int WINNERMESSAGELEN = 128;
// Quotes that stay until their time is up (kill messages), and the one that
// always redraws the status bar.
inline constexpr int16_t QUOTE_KILLEDBY = 115, QUOTE_KILLED = 116, QUOTE_ALWAYSREDRAW = 26;

extern char messagelines[MESSAGELINES][MESSAGELEN];   // line 0 the newest
extern int16_t messagetimers[MESSAGELINES];           // tics left, 0 empty
extern int32_t messagebottomrow, messagebottomgoal;   // design row of the newest line, and its goal
extern int32_t fpsclockring[16];
extern int32_t fpsringindex, fpsaverage, fpsshown;
extern uint8_t fpsholdflag;

// Pushes a line (cut to 127 characters): older lines move up, the fourth is lost.
void hud_push_message(const char* text);
// Sets a player's quote (0..191) for 100 tics; numbers or players out of range are refused.
// Returns 1 when the quote was taken (timer restarted), 0 when refused.
int player_set_quote(int32_t quote, int32_t player, int32_t force);
// Once a game tic (tic runner): ages the lines and slides the bottom row.
void hud_tick_messages();
void hud_draw_messages();
// The level line, frame rate and held-weapon icon; advances *y by *step per line.
void hud_draw_fps_and_level(int32_t* x, int32_t* y, int32_t* step);
void debug_draw_coordinates();
// The dark panel behind the map-checksum table: tile 3026 with shade 8 in the
// messages layer at 32 times the layer's zoom, centred, `rows` design rows
// high (57 up to four players, else 77), ending above the out-of-sync warning
// lines at row 95.
void draw_map_crc_backdrop(int32_t rows);
inline constexpr int16_t TILE_DARKPANEL = 3026;
// "Player %s has won the match." into a buffer of WINNERMESSAGELEN bytes.
void format_winner_message(int32_t player, char* buffer);
// Program start: empty queue, fresh frame-rate ring.
void hud_reset_messages();
