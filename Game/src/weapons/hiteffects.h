// Hit effects: what a shot, a projectile, a blast or a player's touch does to
// a wall, a ceiling or a sprite (glass and lights break, pictures change,
// debris and shards fly, lights go out), and the damage recorded on a hit
// actor for its script to take later. Called by the shots, the projectile
// pass, the blast and the player tic; costs per hit only (a broken ceiling
// light spawns ten pieces per wall).
#pragma once
#include <cstdint>

// `sprite` is the shot (or the player's sprite), `tile` the hitting tile or -1
// for a player's touch.
void handle_wall_hit(int16_t sprite, int16_t wall, int32_t x, int32_t y, int32_t z, int16_t tile);
// True when the sector's ceiling was a breakable light.
bool handle_ceiling_hit(int16_t sector);
void handle_sprite_hit(int16_t hit, int16_t hitter);
// The player tic's blocked move: `hit` is the clipped move's hit code.
void handle_player_wall_contact(int16_t player, int32_t hit);
// The wall takes tile `newtile`; glass sounds and ten shards from `sprite`.
void break_glass_wall(int16_t newtile, int16_t sprite, int16_t wall);
