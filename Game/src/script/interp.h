// Behaviour-script interpreter: runs one actor's compiled script for one tic
// (action timing, the statements, then movement and the sleep rules) and holds
// the current-actor context that every script command works on.
// Called by the status-list passes once per scripted sprite per tic; the cost
// is one switch per executed instruction plus whatever the commands query.
//
// Invariants:
//  1. The context below is valid only inside run_actor_script; the interpreter
//     is not re-entrant (no command runs another actor's script).
//  2. Every code word is read through script_word(), every record through
//     script_record(): an address outside the compiled code stops the actor
//     (it is deleted, as for a word that is not a command) instead of reading
//     outside `scriptcode`.
//  3. Jump words and state targets are followed only when the compiler marked
//     them as addresses (`scriptrelocflags`).
#pragma once
#include <cstdint>

#include "actors/actor.h"
#include "world.h"

// `scriptstop` values.
inline constexpr uint8_t SCRIPT_RUN = 0;
inline constexpr uint8_t SCRIPT_DELETE = 1;   // delete the actor after this tic's script
inline constexpr uint8_t SCRIPT_HALT = 2;     // end the script for this tic; the actor stays and moves

// Timer ticks that one game tic adds to the frame tic counter (the sprite's
// `lotag`): the clock's 120 ticks a second over 26 tics, in integer division.
inline constexpr int32_t ACTIONTICKSPERTIC = 120 / 26;

// Guards against scripts that never end. Compiled code jumps only forward, so
// only state calls can repeat code: a recursive state stops at the depth limit,
// a tree of state calls that would run for ever stops at the instruction limit.
// Either deletes the actor and logs once per run.
inline constexpr int32_t MAXSCRIPTNESTING = 1024;         // nested blocks, ifs and state calls
inline constexpr int32_t MAXSCRIPTSTEPS = 1 << 16;        // instructions of one actor in one tic

// Standing-object tiles (status list 6) that may fall asleep.
inline constexpr int16_t sleepingstandingtiles[] = {675, 904, 1026, 1062, 1227, 1228, 1229, 1232, 1238, 1240, 2566};

// ---- current-actor context (valid during one run_actor_script) ----
extern int32_t scriptip;            // word being executed
extern uint8_t scriptstop;          // SCRIPT_RUN, SCRIPT_DELETE or SCRIPT_HALT
extern int16_t curplayer;           // the player the actor reacts to
extern int16_t cursprite;           // the sprite being run
extern spriterec* curspriteptr;     // its sprite record
extern actorrec* curstate;          // its actor record (the six script words and the rest)
extern int32_t curplayerdist;       // distance to curplayer as the calling pass measured it
// Set by the player-sprite pass before it runs a player sprite's script: the
// player that script treats as its opponent (curplayer is the sprite's own).
extern int16_t playerspritetarget;

// Runs the script of the sprite's tile for one tic. Returns at once when the
// tile has no actor. May delete the sprite or move it to status list 2.
void run_actor_script(int sprite, int player, int32_t distance);
// Executes the instruction at scriptip; true when the enclosing sequence ends
// (enda, ends, break, a closing brace) or when scriptstop was already set.
bool execute_script_op();
// Common tail of every if-command; scriptip is on the command's last
// parameter word (on the opcode when it has none).
void branch_on_condition(bool condition);

// ---- checked access to the compiled code ----
// End of the compiled code: scriptcode[0] clamped to the code area.
int32_t script_code_end();
// The code word at `address`; out of the code it stops the actor (SCRIPT_DELETE) and gives 0.
int32_t script_word(int32_t address);
// The record of `words` words at `address` (an action, ai or move record)
// when it lies wholly inside the compiled code, else nullptr. Every reader of
// the actor's action, move and ai fields goes through this.
const int32_t* script_record(int32_t address, int words);
