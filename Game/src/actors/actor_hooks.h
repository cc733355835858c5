// Entry points from the actor library and actor movement into game modules
// that do not exist yet (hit effects, shots, the player tic, the sound glue,
// spawning). Each is called at its written place through the pointer below;
// a null pointer skips the call. The module that builds the callee replaces
// the call by a direct one and removes its pointer; tests install recorders.
// Program state: set once, read every tic.
#pragma once
#include <cstdint>

// Sound glue (the defaults are the glue's own entry points).
extern int32_t (*hook_emit_sound_at_sprite)(int32_t sound, int16_t sprite);
extern int32_t (*hook_emit_sound_from)(int32_t sound, int16_t sprite, int32_t x, int32_t y, int32_t z);
extern int32_t (*hook_emit_sound_global)(int32_t sound);
extern void (*hook_halt_sound_of_sprite)(int32_t sound, int16_t sprite);
extern void (*hook_halt_sound)(int32_t sound);
extern bool (*hook_sound_is_playing)(int32_t sound);   // any recorded voice of the sound
extern void (*hook_stop_all_sounds)();                 // every voice stops and the sound cache is unlocked

// Every pointer back to its default.
void reset_actor_hooks();
