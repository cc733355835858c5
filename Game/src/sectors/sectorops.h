// Sector operations: doors, lifts and elevators driven by a sector's lotag,
// the table of running floor/ceiling/wall-point animations that moves them,
// the sector's ambient-sound toggle and the small queries used around them.
// Called by the use action, switches, activators, effectors and the script;
// the animation pass runs once per tic from the tic runner.
#pragma once
#include <cstdint>

#include "actors/actor.h"

inline constexpr int MAXMOVERS = 64;         // at most MAXMOVERS - 1 run at once
inline constexpr uint16_t SECTOR_LOCKED = 0x4000;
inline constexpr uint16_t SECTOR_OPEN = 0x8000;

// ---- level state (cleared at level start, saved with games) ----
// An animated value is named by a world reference (actors/actor.h), never by
// its address, so saved games can store it.
extern int32_t movercount;
extern int16_t moversector[MAXMOVERS];
extern worldref moverpointer[MAXMOVERS];
extern int32_t movergoal[MAXMOVERS];
extern int32_t moverspeed[MAXMOVERS];
extern uint8_t skipsectorsound;

void clear_floor_ceiling_animations();
int32_t start_floor_ceiling_animation(int16_t sector, worldref ref, int32_t goal, int32_t speed);
int32_t find_animation_slot(worldref ref);
void run_floor_ceiling_animations();

void operate_sector(int16_t sector, int16_t sprite);
int16_t trigger_sector_sound(int16_t sector, int16_t sprite);
bool activate_linked_elevators(int16_t effector, int16_t direction);

bool is_door_tile(int16_t tile);
bool sector_type_operable_inside(uint16_t lotag);
bool sector_type_operable_nearby(uint16_t lotag);
int32_t sprite_distance_2d(int a, int b);
int32_t sprite_distance_3d(int a, int b);
int16_t find_nearest_player(int sprite, int32_t* distance);
