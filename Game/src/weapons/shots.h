// Shots and auto-aim: every weapon tile fired by a player, an enemy, a turret
// or the quick kick goes through fire_weapon_shot, as a hit scan that damages
// at once or as a projectile sprite that tick_projectiles moves later. Also
// the three level-ray probes of the player code and the computer players.
// Called from the player's weapon sequences, the script's shoot command, the
// effector pass and the hit effects; one shot costs a trace or two (seven for
// the shotgun's caller) and an auto-aim walk over lists 10, 13, 1 and 2.
#pragma once
#include <cstdint>

// One shot of `tile` from `shooter` (a sprite; tile 1405 is a player whose
// number is its vely). Unknown tiles, a shooter outside the sprite table or
// in no sector, and a player number outside 0..15 end the shot without effect.
void fire_weapon_shot(int16_t shooter, int16_t tile);

// The sprite a player's shot aims at, or -1. `allowed` 0 means no auto-aim;
// 1 for bullets and the expander spark, the player's autoaimreach == 2 for
// projectiles.
int16_t find_autoaim_target(int16_t shooter, int32_t allowed);

// Approximate 2D distance to whatever a level ray along the sprite's facing
// direction hits (the ray starts 10240 higher for a player sprite).
int32_t probe_sprite_hit_distance(int16_t sprite);
// The same from the sprite's z raised by 10752 for an enemy, 9984 for a
// player sprite; 0x40000000 when an enemy's ray meets a masked wall. The
// sprite hit (or -1) goes to *hitsprite.
int32_t probe_sprite_hit_target(int16_t sprite, int16_t* hitsprite);
// From player p's eye along its angle through walls that block movement
// (clip mask 0x10001); the wall hit (or -1) goes to *hitwall.
int32_t probe_player_wall_distance(int16_t player, int16_t* hitwall);

// The probes' distance approximation for the differences dx, dy.
int32_t probe_distance(int32_t dx, int32_t dy);
