// Storage of the predicted local movement state (see prediction.h).
#include "sim/prediction.h"

int32_t predx, predy, predz;
int32_t predoldx, predoldy, predoldz;
int32_t predvelx, predvely, predvelz;
int16_t predang, predoldang;
int16_t predsector;
int16_t predhoriz, predoldhoriz;
int16_t predhorizonshift, predoldhorizonshift;
int16_t predjumpcounter;
uint8_t predjumpkeyheld, predonground, predlanddip, predrecentertimer;

int32_t predictpos;
int32_t predringx[PREDRINGSIZE], predringy[PREDRINGSIZE], predringz[PREDRINGSIZE];
int32_t predringhoriz[PREDRINGSIZE];
int16_t predringang[PREDRINGSIZE];
