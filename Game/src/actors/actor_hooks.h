// Entry points from the actor library and actor movement into game modules
// that do not exist yet (hit effects, shots, the player tic, the sound glue,
// spawning). Each is called at its written place through the pointer below;
// a null pointer skips the call. The module that builds the callee replaces
// the call by a direct one and removes its pointer; tests install recorders.
// Program state: set once, read every tic.
#pragma once
#include <cstdint>

// Hit effects on ceilings, walls and sprites.
extern bool (*hook_handle_ceiling_hit)(int16_t sector);
extern void (*hook_handle_wall_hit)(int16_t sprite, int16_t wall, int32_t x, int32_t y, int32_t z,
                                    int16_t tile);
extern void (*hook_handle_sprite_hit)(int16_t hit, int16_t hitter);
// The player tic: choose the view palette again.
// Shots: distance to what a level ray along the sprite's angle hits. The
// default is the shots module's own rule (see actor_hooks.cpp).
extern int32_t (*hook_probe_sprite_hit_distance)(int16_t sprite);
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
