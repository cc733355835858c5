// The held weapon's sequences: the start of a firing sequence when fire goes
// down and each following frame, with shots, casings, the thrown bomb, the
// detonator, the trip mine and the reloads. Called by the player tic as its
// last step; weapon drawing reads the same frames. A few shots a tic at most.
#pragma once
#include <cstdint>

inline constexpr int16_t WEAPON_KICK = 0, WEAPON_PISTOL = 1, WEAPON_SHOTGUN = 2, WEAPON_CHAINGUN = 3,
                         WEAPON_ROCKET = 4, WEAPON_BOMB = 5, WEAPON_SIX = 6, WEAPON_SEVEN = 7,
                         WEAPON_TRIPMINE = 8, WEAPON_FREEZER = 9, WEAPON_DETONATOR = 10, WEAPON_ELEVEN = 11;

// Tiles the sequences fire or spawn.
inline constexpr int16_t TILE_KICKSHOT = 2521, TILE_PISTOLSHOT = 2595, TILE_SHOTGUNSHOT = 2613,
                         TILE_CHAINGUNSHOT = 2536, TILE_ROCKET = 2605, TILE_THROWNBOMB = 26,
                         TILE_WEAPON6SHOT = 2556, TILE_TRIPMINESHOT = 2563, TILE_TRIPMINE = 2566,
                         TILE_FREEZERSHOT = 1641, TILE_WEAPON11SHOT = 2448, TILE_CASING = 2533,
                         TILE_SHELLCASING = 2535;

// One tic of the player's held weapon (the player tic's last step).
void run_player_weapon_sequence(int16_t player);

// True when the wall in front of the player's eye can take a trip mine: a
// wall (no sprite) within 290, in a sector of lotag 2 or less, not a force
// field or masked wall, a portal only into a sector of lotag 2 or less, and no
// placed mine within 290 and 3072 in z of the hit point.
bool trip_mine_spot_is_valid(int16_t player);

// The fire button of the player's record of this tic (none while a cheat is typed).
bool player_fire_held(int16_t player);

// A shot of tile t from the player's sprite, through this pointer: its
// default is the shots module's fire_weapon_shot; tests install a recorder
// (null: no shot).
extern void (*hook_fire_weapon_shot)(int16_t sprite, int16_t tile);
void fire_player_weapon_shot(int16_t player, int16_t tile);

// Local and view-only: the muzzle flash lights the view until timerclock reaches this.
extern int32_t muzzleflashuntil;
