// The HUD's calls into shell modules that are still to come (console, chat,
// menus) and the one call tests record (the menu's opening
// sound): one table of entry points that the program's wiring installs as those
// modules arrive. A null member is skipped, or gives the single-player answer
// written beside it. Program state; costs one indirect call per use.
#pragma once
#include <cstdint>

struct hud_hooks {
    // ---- state of other modules ----
    int (*console_open)();                      // consoleopen; null: closed
    int32_t (*shown_menu)();                    // shownmenu; null: -1 (no menu screen)
    int32_t (*menu_row)();                      // menurow; null: 0
    // ---- calls at their written places ----
    void (*run_chat_frame)();                   // chat line while typing (local keys)
    void (*run_console_keys)();                 // console keys (console)
    void (*run_menu_frame)();                   // the menus' frame (menu engine)
    void (*draw_console)();                     // console drawing (console)
    void (*select_menu)(int32_t menu);          // opens a menu (menu engine)
    void (*menu_opened_in_level)();             // in-game menu at its remembered row, shown slot cleared
    int32_t (*play_sound)(int32_t sound);       // a sound without a source sprite: emit_sound_global (tests record)
};

extern hud_hooks hudhooks;
void hud_set_hooks(const hud_hooks& hooks);

// The answers of the table with their single-player defaults, and the
// transport's player list checked for range.
int32_t hud_local_player();
int32_t hud_viewed_player();
int32_t hud_first_player();
int32_t hud_next_player(int32_t player);
// Highest player number of the player link list, 0 when it is empty.
int32_t hud_highest_player();
const char* hud_player_name(int32_t player);
int hud_console_open();
int32_t hud_shown_menu();
int32_t hud_menu_row();
int32_t hud_turn_input(int32_t player);   // the tic input's turn byte, 0 without one
const char* hud_user_map_name();
