// Start-up and shutdown of the subsystems, and the intro: the operating-system
// line of the log, the fixed order in which the setup file, script, engine,
// clock, art, network and sound start, the exit hook that stops them, and the
// title screens shown before the game. Called once each by program entry.
// Costs: start-up is dominated by the script compile and the art headers; the
// intro runs about 15 seconds unless a key ends its waits.
#pragma once
#include <cstdint>

// Title pictures and their timing (timer ticks, 120 a second).
inline constexpr int16_t TILE_TITLE1 = 2492, TILE_TITLE2 = 2493, TILE_TITLEWORD1 = 2497, TILE_TITLEWORD2 = 2498,
                         TILE_TITLEEDITION = 2502;
inline constexpr int32_t TITLE1TICKS = 840, TITLE2TICKS = 980;
inline constexpr int32_t FINALTITLEZOOM = 61440;
inline constexpr int32_t SETUPWAITMS = 750;   // a setup tool of the player's may still be writing the file

// Platform flags of the display driver; always 0 here (they name Windows versions).
extern int32_t osvistaorlater, osvista, oswindows7;
// One cycle of the attract loop ended: the intro skips its logo animation.
extern uint8_t introseen;

void identify_operating_system();
// The setup file's name: "<game folder>/vask3d.cfg" when a game folder is set
// and that file opens, else "vask3d.cfg"; logs which one is used.
void choose_setup_file_name();
void init_game_subsystems();
// The exit hook: run once by quit_program.
void shutdown_subsystems();
// The logo and the title screens (or the network waiting screen), ending at
// the start barrier.
void play_intro_sequence();

// What one pass of the second title screen draws at time t: tile, centre
// (design pixels), zoom; count of pictures over the backdrop. Also which
// sounds start at this pass (bits: 1 the first word's, 2 the second word's,
// 4 the edition's growing, 8 the edition's arrival), given those already played.
struct titlepicture {
    int16_t tile;
    int32_t x, y, zoom;
};
int32_t title2_pictures(int32_t t, bool showedition, titlepicture out[3], uint32_t* soundsplayed,
                        uint32_t* startnow);
// True when the base group and the script ask for the edition picture (2502).
bool title_shows_edition();
