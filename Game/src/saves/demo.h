// Demos: recording a game as its starting options plus every player's input
// record of every tic ("demo1.dmo"), the file's header, its compressed
// blocks of whole tics, the reader with its version and data checks, and the
// attract loop that plays demo1.dmo .. demo9.dmo under the menus. Called by
// level entry (start), the tic runner (blocks, finish), the program's outer
// loop (playback) and the command line (/r, /d).
#pragma once
#include <cstdint>
#include <cstdio>

inline constexpr uint8_t DEMOVERSION = 119;
inline constexpr int32_t DEMOHEADERSIZE = 690;          // up to the per-player bytes (version 119)
inline constexpr int32_t DEMOPLAYERBYTES = 49;          // mouse aim and 12 weapon-order words (version 119)
inline constexpr int32_t DEMOOLDCRCBYTES = 16;          // older versions lack the CRC field
inline constexpr const char* DEMORECORDNAME = "demo1.dmo";

// ---- program state ----
extern uint8_t demonumber;          // the attract loop's next demo, 1..9
extern int32_t demorecordsleft;     // records of the demo being played not yet given out
extern char demoerror[400];         // why the last demo was refused ("" when none)

// Level entry with recording requested: creates "demo1.dmo" (in the game
// folder when one is set) and writes its header. Nothing is recorded when it
// cannot be created.
void start_demo_recording();
// The tic runner's block: `count` elements of `elementsize` bytes (whole tics).
void demo_write_block(const void* records, int32_t elementsize, int32_t count);
// Writes what is buffered, the record count, and closes. Safe when not recording.
void finish_demo_recording();
// Opens demo `demonumber` (or the /d name for demo 1), checks it and starts
// its game (start_new_game). True when it was opened, accepted and started.
bool open_demo_for_playback();
// The attract loop: 0 when a game started or quit was chosen, 1 when a demo
// ended with the menu closed.
int playback();

// Gives every linked player its next record from the demo being played (the
// next block read when the last is used up). False when the demo has no
// records left or its next block is damaged (the demo ends there).
bool demo_feed_tic();
// Closes the demo being played (if any); demoversion = 0.
void close_demo_playback();

// ---- for tests and tools ----
// Writes the header of the game in force with record count 0.
int write_demo_header(FILE* stream);
