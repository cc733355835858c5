// Computer players: the input records of the players the program drives in a
// game of several players on one machine. Called by the input sampling
// (shell/pacing.cpp) once per tic and computer player; it reads the world and
// writes only the record it is given and its own tables below, so a game with
// computer players records, replays and hashes like any other. Costs a sector
// search, a few rays and two trial moves per player and tic.
#pragma once
#include <cstdint>

#include "player/player.h"

struct inputrec;

// Fills the record of computer player `player` for the tic being sampled.
void make_computer_player_input(int16_t player, inputrec* record);
// How much the player wants an item of `tile`: 0 when not at all.
int32_t rate_item_for_computer_player(int16_t player, int16_t tile);

// The computer players' own random source. Unseeded, the first decision seeds
// it from the high-resolution counter; tests and the harness fix it here.
void seed_computer_players(uint32_t seed);
// Forgets every computer player's prey and goals (a new level's sectors and
// sprites mean something else). Called by the player-start placement.
void reset_computer_players();

// ---- per computer player state: kept across tics, never saved ----
extern int16_t cpuenemy[MAXPLAYERS];        // the player it hunts; itself for none
extern int16_t cpugoalsect[MAXPLAYERS];     // first sector of the path to the prey, -1 none
extern int16_t cpugoalwall[MAXPLAYERS];     // the wall it leaves its sector by, -1 none
extern int16_t cpugoalsprite[MAXPLAYERS];   // an item it walks to without a path, -1 none
extern int32_t cpugoalx[MAXPLAYERS], cpugoaly[MAXPLAYERS], cpugoalz[MAXPLAYERS];
extern int32_t cpublocked[MAXPLAYERS];      // tics its move has been blocked in a row

// Distance kept to the prey by own weapon (row) and the prey's (column); a
// value below 128 counts as 128.
extern const int32_t weapondistance[MAXWEAPONS][MAXWEAPONS];

// Button bits a computer player uses (the input layer's numbering).
inline constexpr uint32_t CPU_JUMP = 1u << 0, CPU_CROUCH = 1u << 1, CPU_FIRE = 1u << 2,
                          CPU_FIRSTAID = 1u << 16, CPU_KICK = 1u << 22, CPU_MOUSEAIM = 1u << 23,
                          CPU_OPEN = 1u << 29;
inline constexpr int CPU_WEAPONSHIFT = 8;   // bits 8-11: a weapon key
inline constexpr uint32_t CPU_BUTTONS = CPU_JUMP | CPU_CROUCH | CPU_FIRE | (0xFu << CPU_WEAPONSHIFT) | CPU_FIRSTAID |
                                        CPU_KICK | CPU_MOUSEAIM | CPU_OPEN;
