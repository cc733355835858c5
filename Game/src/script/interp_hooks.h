// Entry points from the script interpreter into game modules that do not
// exist yet (shots, cheats). Each is called at its written place through the
// pointer below; a null pointer gives the stated default. The module that builds the callee replaces the
// call by a direct one and removes its pointer; tests install recorders.
// Program state: set once, read every tic.
#pragma once
#include <cstdint>

// Shots: distance a level ray along the sprite's angle travels and the sprite
// it meets (`ifcanshoottarget`). Default: -1, no probe, so the condition is
// false beyond point-blank range.
extern int32_t (*hook_script_probe_sprite_hit_target)(int16_t sprite, int16_t* hitsprite);
// Cheats: walking through walls is on (`ifsquished` spares a player sprite). Default: off.
extern bool (*hook_script_noclipping)();

// The calls the interpreter makes; each applies its default for a null pointer.
int32_t script_probe_sprite_hit_target(int16_t sprite, int16_t* hitsprite);
bool script_noclipping();

// Every pointer back to its default.
void reset_script_hooks();
