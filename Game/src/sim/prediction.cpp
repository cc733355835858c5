// The local player's predicted movement (see prediction.h): one predicted tic
// runs the player tic's own movement steps on a copy of the local player's
// record carrying the predicted values, so a prediction that nothing else
// disturbs equals the real tic. Called by the tic runner before it runs tics
// and after a mismatch; level entry resets it.
#include "sim/prediction.h"

#include "net/mmulti.h"
#include "player/player.h"
#include "player/playertic.h"
#include "shell/pacing.h"
#include "sim/pending.h"

// Moves a private copy of this machine's player ahead of the real game, one input at a time.
// seed_local_prediction loads the pred values from the real record; predict_local_player_tic lays
// them over a copy of that record, runs the movement, takes them back and logs the result in the
// rings. The real record is only read here. The input for the tic at predictpos must be in
// inputring before the call.
int32_t predx, predy, predz;
int32_t predoldx, predoldy, predoldz;
int32_t predvelx, predvely, predvelz;
int16_t predang, predoldang;
int16_t predsector;
int16_t predhoriz, predoldhoriz;
int16_t predhorizonshift, predoldhorizonshift;
int16_t predjumpcounter;
uint8_t predjumpkeyheld, predonground, predlanddip, predrecentertimer;

// Counts predicted tics and is masked only at use. Seeding leaves it alone, so a caller that goes
// back to an earlier tic must set it as well.
int32_t predictpos;
int32_t predringx[PREDRINGSIZE], predringy[PREDRINGSIZE], predringz[PREDRINGSIZE];
int32_t predringhoriz[PREDRINGSIZE];
int16_t predringang[PREDRINGSIZE];

void seed_local_prediction(bool reset) {
    const playerrec& p = playertab[myconnectindex & (MAXPLAYERS - 1)];
    predx = p.locx;
    predy = p.locy;
    predz = p.locz;
    predang = p.angle;
    predhoriz = (int16_t)p.horizon;
    predhorizonshift = p.horizonshift;
    predsector = p.cursector;
    predjumpcounter = p.jumpcounter;
    predjumpkeyheld = p.jumpkeyheld;
    predonground = p.onground;
    predlanddip = p.landdip;
    predrecentertimer = p.recentertimer;
    if (reset) {
        // Old values equal the new ones and speed is zero, so no movement carries over from before
        // the reset.
        predoldx = predx, predoldy = predy, predoldz = predz;
        predoldang = predang;
        predoldhoriz = predhoriz;
        predoldhorizonshift = predhorizonshift;
        predvelx = predvely = predvelz = 0;
    } else {
        // Without a reset the real record's previous position and speed are kept, so the next
        // predicted tic continues its motion.
        predoldx = p.prevx, predoldy = p.prevy, predoldz = p.prevz;
        predoldang = p.prevangle;
        predoldhoriz = (int16_t)p.prevhorizon;
        predoldhorizonshift = (int16_t)p.prevhorizonshift;
        predvelx = p.velx, predvely = p.vely, predvelz = p.velz;
    }
}

void tic_reseed_prediction() { seed_local_prediction(false); }

void predict_local_player_tic() {
    const int16_t me = (int16_t)(myconnectindex & (MAXPLAYERS - 1));
    // Fields without a pred value come from the real record on each call, and changes to them are
    // dropped with the copy. A field that must carry on between predicted tics needs a pred value
    // in the seeding, here and in the copy back.
    playerrec r = playertab[me];
    r.locx = predx, r.locy = predy, r.locz = predz;
    r.prevx = predoldx, r.prevy = predoldy, r.prevz = predoldz;
    r.velx = predvelx, r.vely = predvely, r.velz = predvelz;
    r.angle = predang, r.prevangle = predoldang;
    r.cursector = predsector;
    r.horizon = predhoriz, r.prevhorizon = predoldhoriz;
    r.horizonshift = predhorizonshift, r.prevhorizonshift = predoldhorizonshift;
    r.jumpcounter = predjumpcounter;
    r.jumpkeyheld = predjumpkeyheld;
    r.onground = predonground;
    r.landdip = predlanddip;
    r.recentertimer = predrecentertimer;

    predict_player_movement(r, me, inputring[predictpos & (INPUTRINGSIZE - 1)][me]);

    predx = r.locx, predy = r.locy, predz = r.locz;
    predoldx = r.prevx, predoldy = r.prevy, predoldz = r.prevz;
    predvelx = r.velx, predvely = r.vely, predvelz = r.velz;
    predang = r.angle, predoldang = r.prevangle;
    predsector = r.cursector;
    predhoriz = (int16_t)r.horizon, predoldhoriz = (int16_t)r.prevhorizon;
    predhorizonshift = r.horizonshift, predoldhorizonshift = (int16_t)r.prevhorizonshift;
    predjumpcounter = r.jumpcounter;
    predjumpkeyheld = r.jumpkeyheld;
    predonground = r.onground;
    predlanddip = r.landdip;
    predrecentertimer = r.recentertimer;

    // The rings keep the last PREDRINGSIZE tics: position PREDRINGSIZE falls on slot 0 again and
    // overwrites the oldest entry. The mask needs a size that is a power of two.
    const int32_t slot = predictpos & (PREDRINGSIZE - 1);
    predringx[slot] = predx;
    predringy[slot] = predy;
    predringz[slot] = predz;
    predringang[slot] = predang;
    predringhoriz[slot] = predhoriz;
    predictpos++;
}
