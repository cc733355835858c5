// Entry points from the script interpreter into game modules that do not
// exist yet (the sound glue, shots, cheats); a sound at a sprite goes
// through the actor library's entry point (actors/actor_hooks.h). Each is
// called at its written place through the pointer below; a null pointer
// gives the stated default. The module that builds the callee replaces the
// call by a direct one and removes its pointer; tests install recorders.
// Program state: set once, read every tic.
#pragma once
#include <cstdint>

// Sound glue: whether any of sounds 1..449 has the sprite as the source of its
// first listed playing voice (`ifnosounds`). Default: none playing.
extern bool (*hook_script_sprite_has_sound)(int16_t sprite);
// Shots: distance a level ray along the sprite's angle travels and the sprite
// it meets (`ifcanshoottarget`). Default: -1, no probe, so the condition is
// false beyond point-blank range.
extern int32_t (*hook_script_probe_sprite_hit_target)(int16_t sprite, int16_t* hitsprite);
// Cheats: walking through walls is on (`ifsquished` spares a player sprite). Default: off.
extern bool (*hook_script_noclipping)();

// The calls the interpreter makes; each applies its default for a null pointer.
bool script_sprite_has_sound(int16_t sprite);
int32_t script_probe_sprite_hit_target(int16_t sprite, int16_t* hitsprite);
bool script_noclipping();

// Every pointer back to its default.
void reset_script_hooks();
