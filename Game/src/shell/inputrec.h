// One player's input for one tic: the same 10 bytes in memory, in demos and
// at the base of the movement packets, so its layout is a stored format.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct inputrec {
    int8_t turn;          // the player tic doubles it
    int8_t horizchange;   // mouse aiming; the player tic takes half
    int16_t xvel;         // along world x
    int16_t yvel;         // along world y
    uint32_t buttons;     // button bits of the input layer; bits 8-11 weapon number
};
#pragma pack(pop)
static_assert(sizeof(inputrec) == 10);
static_assert(offsetof(inputrec, xvel) == 2);
static_assert(offsetof(inputrec, buttons) == 6);
