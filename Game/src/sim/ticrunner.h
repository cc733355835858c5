// The tic runner: how many game tics may run this frame (run_pending_tics)
// and one game tic (run_game_tic) with every pass in its fixed order.
// Called by the frame loop once per frame and by demo playback. A game tic
// reads nothing but the world, the player records and the input records.
#pragma once
#include <cstddef>
#include <cstdint>

#include "shell/controls.h"   // netsavestate, netsaveop, netsaveslot
#include "shell/inputrec.h"
#include "sim/newgame.h"        // lightcyclerecs, cyclercount (the level scan fills them)

inline constexpr int DEMOBUFFERRECORDS = 2520;   // input records per demo block at most
inline constexpr int NETSAVESLOTS = 10;          // saved-game slots game0.sav .. game9.sav

// ---- level state ----
extern inputrec ticinputs[16];        // the records of the tic being run, one per player
extern int32_t gametics;              // game clock, 4 per tic
extern uint8_t ticcounter8;           // +1 per tic; even values run the every-second-tic work
extern uint16_t ticrandom;            // gamerandstate >> 16 of this tic
extern uint8_t quaketimer;
extern uint8_t rtscooldown;
extern int16_t viewedplayer;          // the player whose view is drawn
// network save/load request being carried out (netsavestate 2, netsaveop, netsaveslot)
extern int16_t netsaveplayer;
extern uint8_t thumbnailwanted;       // the player view draws the save thumbnail into tile 9215
// demo recording: records not yet written (their count is gameoptions.demorecordcount)
extern inputrec demowritebuffer[DEMOBUFFERRECORDS];
extern int32_t demorecordtotal;

// Runs every tic whose records are all present, leaving `ticbufferdepth`
// local records unrun. True when a tic loaded a saved game (the frame loop
// then skips drawing for this pass).
bool run_pending_tics();
// One game tic. True only after a network load request was carried out.
bool run_game_tic();

// Test and tool aid: called after every game tic (null: nothing). The
// program never sets it; the network test peer writes its world hashes here.
extern void (*ticwatch)();

// The sync byte of the current world: low byte of the random state plus the
// low bytes of every linked player's position, horizon and angle.
uint8_t world_sync_byte();
