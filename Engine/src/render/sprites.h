// What the game sets for the sprite drawer.
#pragma once
#include <cstdint>

// 1: every sprite drawn in a view sets its source sprite's bit in
// spriteseenbits (the overhead map's record). The game's level entry sets 0.
extern uint8_t automapmarking;
