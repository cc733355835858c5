// The local player's predicted movement state: the values the view draws the
// local player from in a network game, advanced from the local input records
// ahead of the real tics. Level state: reset from the player record at level
// entry (reset_local_prediction) and re-seeded after a mismatch.
#pragma once
#include <cstdint>

inline constexpr int PREDRINGSIZE = 256;   // slot = tic & 255

extern int32_t predx, predy, predz;
extern int32_t predoldx, predoldy, predoldz;
extern int32_t predvelx, predvely, predvelz;
extern int16_t predang, predoldang;
extern int16_t predsector;
extern int16_t predhoriz, predoldhoriz;
extern int16_t predhorizonshift, predoldhorizonshift;
extern int16_t predjumpcounter;
extern uint8_t predjumpkeyheld, predonground, predlanddip, predrecentertimer;

extern int32_t predictpos;                 // number of the next tic to predict
extern int32_t predringx[PREDRINGSIZE], predringy[PREDRINGSIZE], predringz[PREDRINGSIZE];
extern int32_t predringhoriz[PREDRINGSIZE];
extern int16_t predringang[PREDRINGSIZE];

// The predicted values from the local player's record: at a reset (level
// entry, loads) the previous values equal the current ones and the
// velocities are 0; a re-seed after a mismatch takes both from the record.
void seed_local_prediction(bool reset);
// One predicted tic: tic `predictpos` from the local player's record in the
// input ring; its result goes to the rings; `predictpos` advances.
void predict_local_player_tic();
// The re-seed after a mismatch (the tic runner's step).
void tic_reseed_prediction();
