// Default entry points of interp_hooks.h: each call applies its stated
// default until the module that owns the callee fills it.
#include "script/interp_hooks.h"

int32_t (*hook_script_probe_sprite_hit_target)(int16_t, int16_t*);
bool (*hook_script_noclipping)();

int32_t script_probe_sprite_hit_target(int16_t sprite, int16_t* hitsprite) {
    *hitsprite = -1;
    return hook_script_probe_sprite_hit_target ? hook_script_probe_sprite_hit_target(sprite, hitsprite) : -1;
}

bool script_noclipping() { return hook_script_noclipping ? hook_script_noclipping() : false; }

void reset_script_hooks() {
    hook_script_probe_sprite_hit_target = nullptr;
    hook_script_noclipping = nullptr;
}
