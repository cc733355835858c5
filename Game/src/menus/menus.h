// The menus: one state machine run once per drawn frame by run_menu_frame
// while the local player's menu bit is set. The engine (menu_engine.cpp) owns
// the frame around the screens, the remembered rows, the cursor probe with its
// key repeat, the slider, the save-slot frame and the program-quit start; the
// screens are menu_screens.cpp (title, game start, help, credits, quitting),
// menu_options.cpp, menu_saves.cpp and menu_netsetup.cpp.
// Called by the frame overlays, the attract loop, the local keys and the
// script's player reset. Program state; a frame costs a few dozen sprites.
#pragma once
#include <cstdint>

#include "saves/savegame.h"   // SAVESLOTS

// ---- menu numbers ----
inline constexpr int32_t MENU_TITLE = 0, MENU_GAME = 50, MENU_EPISODE = 100, MENU_SKILL = 110, MENU_OPTIONS = 200,
                         MENU_LOAD = 300, MENU_SAVEPICTURE = 350, MENU_SAVE = 351, MENU_SAVETITLE = 360,
                         MENU_HELP = 400, MENU_HELP2 = 401, MENU_QUIT = 500, MENU_QUITTITLE = 501,
                         MENU_QUITGAME = 502, MENU_QUITTOTITLE = 503, MENU_NETSETUP = 600, MENU_SOUND = 700,
                         MENU_MOUSE = 701, MENU_GAMEOPTIONS = 702, MENU_KEYBOARD = 703, MENU_MOUSEBUTTONS = 704,
                         MENU_DIGITALAXES = 705, MENU_VIDEO = 706, MENU_HUD = 707, MENU_CREDITS = 990,
                         MENU_CREDITSLAST = 997, MENU_LOADCONFIRM = 1000, MENU_LOADFAILED = 1010,
                         MENU_ABORTGAME = 1500, MENU_OVERWRITE = 2000, MENU_LOCK = 10000, MENU_LOCKPASSWORD = 10001,
                         MENU_QUICKLOAD = 15000, MENU_QUICKLOAD2 = 15001, MENU_QUICKHINT = 25000;

// ---- state (program lifetime) ----
extern int32_t shownmenu;
extern int16_t menurow;
extern int16_t menurowmain, menurowingame, menurowsaves;
extern int16_t menushownslot;     // slot whose header was read last, -1 none
extern int16_t menusideways;      // the current row changes a value with left and right
extern int16_t menubuttons;       // this frame's mouse-button word (a held button shifted up by 6)
extern int16_t menucursorshade;
extern int32_t menuupclock, menudownclock, menuupdelay, menudowndelay, menumousey;
extern int32_t quittimeout;       // timer clock at which a network quit gives up; quitrequested: controls.h
extern int16_t skillsound;        // sound of the skill chosen last, -1 none
// Set-up screens: the chosen resolution entry and whether it waits for Enter;
// the keyboard screen's key column (0, 1) and the function + 1 whose new key
// is awaited (0 none); the frame cap Enter turns back on.
extern int32_t menumodeindex, menumodepending, keycolumn, keywaiting, maxfpsremembered;

// The menus' sounds (a sound without a source); tests install a recorder.
extern int32_t (*menusoundhook)(int32_t sound);
void menu_sound(int32_t sound);

// shownmenu and menurow for the HUD's hooks.
int32_t menu_shown();
int32_t menu_row_shown();

// ---- engine ----
void run_menu_frame();
void select_menu(int32_t menu);
// This frame's mouse-button word from the driver's buttons (a held button
// shifted up by 6 so that it acts once; wheel steps counted once).
void menu_latch_mouse_buttons();
// The chosen row when confirmed (or, on a sideways row, pressed left or
// right); -1 when the user backs out; -(row + 2) while the user only moves.
int32_t menu_cursor(int32_t x, int32_t y, int32_t spacing, int32_t rows);
int32_t menu_cursor_scaled(int32_t x, int32_t y, int32_t spacing, int32_t rows, int32_t scale);
// A slider over *value (0..64); a negative step reverses it.
void draw_menu_slider(int32_t x, int32_t y, int32_t* value, int32_t step, bool active, uint8_t palette);
void draw_save_slot_list();
void begin_program_quit();
int32_t mul_div_64(int32_t a, int32_t b, int32_t c);

// The common step of a key that opens a menu: voices stopped, sound locks
// lowered, the menu bit set, the game held, menu `menu` on row `row` with no
// slot shown (local keys, the script's player reset).
void open_menu_from_key(int32_t menu, int16_t row);
// The script's player reset in single play: the quick-load menu (15000, row
// 0, Space released, no slot shown) for the local player.
void open_load_menu_for_player(int16_t player);
// Closing the menu in single play (fewer than 2 players, no demo playback)
// restarts input sampling with the clock set back, so the menu time is skipped.
void resume_single_play();
// Whether the base group and the script have a fourth episode.
bool fourth_episode_exists();
// The menu layer's drawing of a tile at a design position (16.16 mapping,
// the menu scale times `zoom` / 65536, the layer's aspect flag added).
void draw_menu_tile(int32_t x, int32_t y, int16_t tile, int32_t shade, uint8_t palette, uint32_t flags,
                    int16_t angle = 0, int32_t zoom = 65536);
// The skill sound has finished (new game waits for it); then no skill sound.
void wait_for_skill_sound();
// Packet 5 of the network set-up: level, episode, skill + 1, no monsters,
// respawn monsters, items and inventory, game type, markers, friendly fire.
inline constexpr int32_t STARTPACKETLEN = 11;
void build_start_packet(uint8_t packet[STARTPACKETLEN]);
// Program start values of every menu setting (tests).
void reset_menu_state();
