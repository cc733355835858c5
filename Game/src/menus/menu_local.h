// What the menu files share and nobody else uses: the screen dispatch, the
// common drawing of a screen's backdrop and title, the yes/no keys and the
// screens of each file. Program state lives in menus.h.
#pragma once
#include <cstdint>
#include <string_view>

#include "render/screen.h"

inline constexpr uint32_t MENUFLAGS = SS_DESIGNSPACE | SS_NOVIEWCLIP;   // 0x0A
inline constexpr int16_t TILE_MENUBACKDROP = 2456, TILE_MENUTITLE = 2457, TILE_TITLEPICTURE = 2499,
                         TILE_EDITIONLOGO = 2503, TILE_KEYPANEL = 3026, TILE_CREDITPAGE = 2504;
inline constexpr uint8_t KEY_Y = 0x15, KEY_N = 0x31, KEY_Q = 0x10, KEY_KP9 = 0x49;

// Runs the screen of `shownmenu` (menu_screens.cpp).
void run_menu_screen();
// Screens of the other files; each returns false when it does not own the menu number.
bool run_options_screen(int32_t menu);
bool run_saves_screen(int32_t menu);
bool run_netsetup_screen(int32_t menu);

// Backdrop 2457 at (160, 19) with shade 16 and the title in the menu font at (160, 24).
void draw_menu_title(std::string_view title);
// A yes/no screen's answer this frame: 1 yes, 0 no, -1 none yet (keys of a yes are left for the caller).
int menu_yes_no();
// A player who may not start, save or load (ticsperpacket 4, not the first of the link list).
bool restricted_player();
// The local player is in a level (mode bit 0x04).
bool in_level();
// Closes the menu (menu bit cleared) and resumes single play.
void close_menu_and_resume();
// Each screen file's start values.
void menu_reset_screen_state();
void menu_reset_options_state();
void menu_reset_saves_state();
