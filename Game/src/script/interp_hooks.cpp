// Default entry points of interp_hooks.h: each call applies its stated
// default until the module that owns the callee fills it.
#include "script/interp_hooks.h"

void (*hook_script_sound_at_sprite)(int32_t, int16_t);
bool (*hook_script_sprite_has_sound)(int16_t);
void (*hook_script_spawn_sprite)(int16_t, int16_t);
int32_t (*hook_script_probe_sprite_hit_target)(int16_t, int16_t*);
bool (*hook_script_noclipping)();
uint32_t (*hook_script_tic_buttons)(int16_t);

void script_sound_at_sprite(int32_t sound, int16_t sprite) {
    if (hook_script_sound_at_sprite) hook_script_sound_at_sprite(sound, sprite);
}

bool script_sprite_has_sound(int16_t sprite) {
    return hook_script_sprite_has_sound ? hook_script_sprite_has_sound(sprite) : false;
}

void script_spawn_sprite(int16_t parent, int16_t tile) {
    if (hook_script_spawn_sprite) hook_script_spawn_sprite(parent, tile);
}

int32_t script_probe_sprite_hit_target(int16_t sprite, int16_t* hitsprite) {
    *hitsprite = -1;
    return hook_script_probe_sprite_hit_target ? hook_script_probe_sprite_hit_target(sprite, hitsprite) : -1;
}

bool script_noclipping() { return hook_script_noclipping ? hook_script_noclipping() : false; }

uint32_t script_tic_buttons(int16_t player) { return hook_script_tic_buttons ? hook_script_tic_buttons(player) : 0; }

void reset_script_hooks() {
    hook_script_sound_at_sprite = nullptr;
    hook_script_sprite_has_sound = nullptr;
    hook_script_spawn_sprite = nullptr;
    hook_script_probe_sprite_hit_target = nullptr;
    hook_script_noclipping = nullptr;
    hook_script_tic_buttons = nullptr;
}
