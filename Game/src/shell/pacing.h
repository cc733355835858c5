// Tic pacing: the input rings that hold every player's input record per tic,
// the sampler that turns the local controls into one record per tic of clock
// time (averaged over `ticsperpacket` tics), the sync-byte rings and their
// comparison, and the quick-exit chord. Called from the frame loop and from
// every drawing and waiting loop (net_sample_and_send_input), once per frame
// (net_check_sync), and by the tic runner, which consumes the rings.
//
// Invariants (tics are counted from 0 at level entry):
//  1. inputringplay <= inputringend[p] for every linked player p: a tic runs
//     only when every linked player's record for it is present.
//  2. inputringend[myconnectindex] - inputringplay <= 256: the local sampler
//     stalls 200 tics ahead of any other player, so no unrun record is ever
//     overwritten (ring slot = tic & 255).
//  3. A record is complete once stored: the sampler writes tic E and then
//     moves inputringend past it; nothing writes a stored record again.
// Transitions: net_sample_and_send_input appends (local records, computer
// players' records; peers' records arrive through the packet receiver);
// run_pending_tics / run_game_tic consume (inputringplay); the level entry's
// clear_input_fifos empties everything.
#pragma once
#include <cstdint>

#include "net/mmulti.h"
#include "shell/inputrec.h"

inline constexpr int INPUTRINGSIZE = 256;             // slot = tic & 255
inline constexpr int SYNCRINGSIZE = 256;
inline constexpr int32_t TICKSPERFRAME = 26;          // start value of `ticksperframe`: tickrate / 26 = 4 clock ticks a tic
// The console variable "ticksperframe"; the console keeps tickrate / ticksperframe at 1 or more.
extern int32_t ticksperframe;
inline constexpr int32_t STALLTICS = 200;             // local lead over the slowest player that stops sampling
// The local records' lead over the tics this machine has run that stops
// sampling, and the largest buffer depth: the other machines sample at most
// STALLTICS past this machine's records, so every record they send still
// fits the 256-tic ring before this machine runs it (a record beyond it would
// be dropped, and the game would wait for it for good).
inline constexpr int32_t OWNLEADTICS = 40;
inline constexpr int32_t MAXBUFFERDEPTH = 32;
inline constexpr int32_t LAGWINDOW = 32;              // tics per lag window (depth and clock correction)
inline constexpr int32_t NOLAG = 2147483647;          // `peerminlag` before any lag is seen

// Button bits the pacing and the tic runner read (the input layer owns the rest).
inline constexpr uint32_t BUTTON_NETSAVE = 1u << 17;  // network save/load request
inline constexpr uint32_t BUTTON_NETSAVEISSAVE = 1u << 18;
inline constexpr int BUTTON_NETSAVESLOTSHIFT = 19;    // bits 19..22: slot
inline constexpr uint32_t BUTTON_NETSAVEBITS = 0x3Fu << 17;   // the request, its kind and slot
// The buttons of a record repeated over the later tics of its packet: a save or
// load request is not asked again; any other record repeats whole (bits 18..22
// are then Center_View, Holster, Inventory_Left, Pause and Quick_Kick).
inline constexpr uint32_t repeated_buttons(uint32_t b) {
    return (b & BUTTON_NETSAVE) ? b & ~BUTTON_NETSAVEBITS : b;
}
inline constexpr uint32_t BUTTON_QUIT = 1u << 26;

// Scan codes of the quick-exit chord (keyboard layer codes).
inline constexpr int KEY_LEFTCTRL = 0x1d, KEY_LEFTALT = 0x38, KEY_DELETE = 0x5f;

// ---- rings and counters (level state: emptied by clear_input_fifos) ----
extern inputrec inputring[INPUTRINGSIZE][MAXNETPLAYERS];
extern int32_t inputringend[MAXNETPLAYERS];    // next free tic per player
extern int32_t inputringplay;                  // next tic to run
extern uint8_t syncrings[MAXNETPLAYERS][SYNCRINGSIZE];
extern int32_t syncringend[MAXNETPLAYERS];
extern int32_t syncsent;                       // own sync bytes already sent
extern int32_t syncchecked;                    // positions already compared
extern uint8_t outofsync;
extern int32_t accxvel, accyvel, accturn, acchorizchange;   // sums since the last stored record
extern uint32_t accbuttons;                    // OR of the bits since the last stored record
extern int32_t ticbufferdepth;                 // local records the tic runner leaves unrun
extern int32_t peerminlag[MAXNETPLAYERS];      // smallest lag of each player in the window
extern int32_t peermaxlag;                     // largest lag of any player in the window
extern int32_t clockcorrection;                // sum of the corrections applied to the clock
extern int32_t mastersendpos;                  // next tic the master broadcasts
extern uint8_t playeractive[MAXNETPLAYERS];    // players the master still serves
extern int32_t mapcrcs[MAXNETPLAYERS];         // each player's map checksum

// ---- sampling state (program state) ----
extern int32_t lastticclock;    // timerclock of the last sampled tic
extern uint8_t inputsampling;   // a level runs and nothing else owns the input
extern uint8_t quickexit;       // the quick-exit chord was taken (the quit path reads it)

// Level entry (clear_input_fifos): every ring and counter of the pacing
// empty, the local record and accumulators zero, `ticbufferdepth` = 1, and
// the records of the tic being run (`ticinputs`) zero.
void pacing_clear_rings();

// Clock ticks per game tic: tickrate / ticksperframe (4).
int32_t ticclockticks();

// Samples and stores at most one tic of local input when one is due; safe to
// call any number of times per frame, also re-entrantly from drawing loops.
// The engine's net_sample_and_send_input reaches it once the shell installs it
// as the engine's input poll (engine_hooks.sample_input); game code calls
// net_sample_and_send_input like the engine does.
void pacing_sample_and_send_input();
// The quick-exit chord (left Ctrl, left Alt, Delete): quits once, from any loop.
void check_quick_exit_chord();
// Compares the players' sync bytes once per frame and draws the warning.
void net_check_sync();
// Draws every player's name and map checksum (the warning's table).
void net_draw_map_crc_table();

// The source of the local record. The sampler calls it once per tic to fill
// `localinput` (the input layer's read_local_controls); tests install their
// own (null restores the input layer).
using control_reader_fn = void (*)();
void pacing_set_control_reader(control_reader_fn fn);
