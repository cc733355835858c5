// Entry points from the script interpreter into game modules that do not
// exist yet (shots, cheats, menus, saved games, the program). Each is called at its written place through the
// pointer below; a null pointer gives the stated default. The module that builds the callee replaces the
// call by a direct one and removes its pointer; tests install recorders.
// Program state: set once, read every tic.
#pragma once
#include <cstdint>

// Shots: distance a level ray along the sprite's angle travels and the sprite
// it meets (`ifcanshoottarget`). Default: the shots module's
// probe_sprite_hit_target; tests install their own (null: -1, no probe).
extern int32_t (*hook_script_probe_sprite_hit_target)(int16_t sprite, int16_t* hitsprite);
// Cheats: walking through walls is on (`ifsquished` spares a player sprite). Default (null): the cheat's `noclipping`.
extern bool (*hook_script_noclipping)();

// Program: the level that ends now ends the game. Default: `gameendflag` = 1.
extern void (*hook_script_set_game_end)();
// Saved games: the slot loaded last, or -1 when none (`resetplayer`). Default: `lastsaveslot`.
extern int32_t (*hook_script_last_loaded_slot)();
// Menus: the load-game menu opens for the player (menu 15000, row 0, the
// space key released, no slot shown). Default: the menus' open_load_menu_for_player.
extern void (*hook_script_open_load_menu)(int16_t player);

// The calls the interpreter makes; each applies its default for a null pointer.
int32_t script_probe_sprite_hit_target(int16_t sprite, int16_t* hitsprite);
bool script_noclipping();
void script_set_game_end();
int32_t script_last_loaded_slot();
void script_open_load_menu(int16_t player);

// Every pointer back to its default.
void reset_script_hooks();
