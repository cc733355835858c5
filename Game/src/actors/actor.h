// The actor record: the game's state of every sprite slot, parallel to
// `spritetab`, and (declared by the actor library) the helpers that the
// script, the passes, the hit code and the effectors share.
// Level state: each record is initialised when its sprite is created.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int MAXACTORS = 4096;       // one per sprite slot

// The last six words are the script's state words, numbered 0..5; kinds that
// run no script use them as plain signed 32-bit state. The three script
// fields hold word indices into `scriptcode` (0 none), never pointers.
struct actorrec {
    uint8_t floorchecktimer;
    uint8_t pad1;                            // natural alignment of the stored record
    int16_t hittile;
    int16_t hitangle;
    int16_t pendingdamage;                   // -1 none
    int16_t hitby;
    int16_t moveresult;
    int16_t savedangle;
    int16_t homesector;                      // -1 none
    int16_t aux16;
    int16_t sleeptimer;
    int32_t floorheight;
    int32_t ceilheight;
    int32_t lastseenx;
    int32_t lastseeny;
    int32_t prevx, prevy, prevz;
    int32_t counter;                         // state word 0
    int32_t movepointer;                     // state word 1
    int32_t actioncount;                     // state word 2
    int32_t actionframe;                     // state word 3
    int32_t actionpointer;                   // state word 4
    int32_t aipointer;                       // state word 5
};
static_assert(sizeof(actorrec) == 72);
static_assert(offsetof(actorrec, hittile) == 2);
static_assert(offsetof(actorrec, sleeptimer) == 18);
static_assert(offsetof(actorrec, floorheight) == 20);
static_assert(offsetof(actorrec, prevx) == 36);
static_assert(offsetof(actorrec, counter) == 48);
static_assert(offsetof(actorrec, aipointer) == 68);

extern actorrec actortab[MAXACTORS];
