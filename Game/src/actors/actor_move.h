// Actor movement: the per-tic turn, speed and clipped step of a scripted
// actor after its script ran, the clipped step that every status-list pass
// uses, and the ray searches for dodging and finding open space.
// The running actor, its player and that player's distance are passed in
// (the interpreter passes its current sprite, player and distance), so these
// routines hold no context of their own.
#pragma once
#include <cstdint>

// Move flags (the sprite's `hitag`; -1 counts as 0).
inline constexpr int32_t MOVE_FACEPLAYER = 0x1, MOVE_GETV = 0x2, MOVE_GETVZ = 0x4,
                         MOVE_RANDOMANGLE = 0x8, MOVE_TURNTOPLAYER = 0x10, MOVE_WOBBLE = 0x20,
                         MOVE_FACEPREDICTED = 0x40, MOVE_FARTHEST = 0x80, MOVE_JUMP = 0x100,
                         MOVE_SEEK = 0x200, MOVE_FLEE = 0x400, MOVE_DODGE = 0x1000;

// One movement tic of `sprite` (the running actor) toward or away from
// `player`, who is `playerdist` away; writes the actor's `moveresult`.
void run_actor_movement(int16_t sprite, int16_t player, int32_t playerdist);
// The seek/flee steering step of run_actor_movement.
void steer_actor_by_move_flags(int16_t sprite, int16_t player, int32_t flags);
// Clipped step by (dx, dy, dz) in speed units (a tic moves dx / 2 world units):
// 0 moved freely, 16384 + sector (floor, ceiling, or undone), 32768 + wall,
// 49152 + sprite.
int32_t step_sprite_with_collision(int16_t sprite, int32_t dx, int32_t dy, int32_t dz, uint32_t clipmask);
// Steps by `velx` along the sprite's angle and by `velz`; true when free.
bool step_sprite_along_angle(int16_t sprite, uint32_t clipmask);
// Turns `actor` away from a projectile flying at it; true when it turned.
bool dodge_incoming_projectile(int16_t actor);
// Angle (0..2047) of the farthest open direction from the sprite in n steps,
// or simply the reverse of its angle on most tics; `sprite` is the running actor.
int32_t find_farthest_open_angle(int16_t sprite, int32_t n);
// A point near `target` that `actor` can see: not negative and (*x, *y) set
// when found, -1 otherwise.
int32_t pick_dodge_point(int16_t actor, int16_t target, int32_t* x, int32_t* y);
