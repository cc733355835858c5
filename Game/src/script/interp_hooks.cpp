// Default entry points of interp_hooks.h: each call applies its stated
// default until the module that owns the callee fills it.
#include "script/interp_hooks.h"

#include "shell/cheats.h"

#include "menus/menus.h"
#include "sim/newgame.h"
#include "sim/pending.h"
#include "weapons/shots.h"

namespace {
int32_t last_save_slot() { return lastsaveslot; }
}  // namespace

int32_t (*hook_script_probe_sprite_hit_target)(int16_t, int16_t*) = probe_sprite_hit_target;
// Starts null, unlike the other pointers here, because script_noclipping itself reads the
// `noclipping` flag when no function is installed.
bool (*hook_script_noclipping)();
void set_game_end_flag() { gameendflag = 1; }
void (*hook_script_set_game_end)() = set_game_end_flag;
int32_t (*hook_script_last_loaded_slot)() = last_save_slot;
void (*hook_script_open_load_menu)(int16_t) = open_load_menu_for_player;

// `hitsprite` must point to valid storage, since -1 is written through it before the pointer is
// tested; with a null hook the caller therefore gets -1 both as distance and as sprite.
int32_t script_probe_sprite_hit_target(int16_t sprite, int16_t* hitsprite) {
    *hitsprite = -1;
    return hook_script_probe_sprite_hit_target ? hook_script_probe_sprite_hit_target(sprite, hitsprite) : -1;
}

bool script_noclipping() { return hook_script_noclipping ? hook_script_noclipping() : noclipping != 0; }

// A null pointer makes this a no-op that leaves `gameendflag` as it was.
void script_set_game_end() {
    if (hook_script_set_game_end) hook_script_set_game_end();
}
// In a game of one player, reset_player takes a negative slot as nothing to load and sets
// MODE_RESTART instead of opening the load menu.
int32_t script_last_loaded_slot() { return hook_script_last_loaded_slot ? hook_script_last_loaded_slot() : -1; }
void script_open_load_menu(int16_t player) {
    if (hook_script_open_load_menu) hook_script_open_load_menu(player);
}

// Keep these values equal to the initialisers above, or a reset would leave different hooks from
// those at program start.
void reset_script_hooks() {
    hook_script_probe_sprite_hit_target = probe_sprite_hit_target;
    hook_script_noclipping = nullptr;
    hook_script_set_game_end = set_game_end_flag;
    hook_script_last_loaded_slot = last_save_slot;
    hook_script_open_load_menu = open_load_menu_for_player;
}
