// Program entry, frame loop and exit. Program state: lives from main to exit.
#pragma once
#include <cstdint>
#include <cstddef>

#include "player/player.h"   // the mode bits (MODE_*) of `modebits`

inline constexpr int QUITMESSAGELEN = 256;   // messages are cut to 255 characters

extern void (*exithook)();
extern int16_t levelentered;
// Players at the start of the game when more than one, else 0 (the totals and quitting read it).
extern uint8_t startplayercount;
extern uint32_t programcrc;
extern char supportaddress[128];

extern int quitexitcode;   // 1 once an error decided the quit
// quit_program for an end caused by an error: the same orderly path, exit status 1.
[[noreturn]] void quit_program_error(const char* message);
// A fatal end that start-up and the command line make with code 0 (the support
// text, no error header) but that an error caused: exit status 1.
[[noreturn, gnu::format(printf, 1, 2)]] void fatal_code0_as_error(const char* fmt, ...);

int program_main(int argc, char** argv);   // never returns normally
// Ctrl-C or a termination request arrived: waits end and the frame loop quits.
bool program_interrupted();
// True when one of the program's arguments (after its name) is `word`, ignoring case.
bool program_argument_given(const char* word);
// The program's arguments as main received them.
extern int programargc;
extern char** programargv;
// The video mode of the setup file, 320 x 200 when the driver refuses it.
void set_start_video_mode(int32_t width, int32_t height);
void run_exit_hook_once();
bool file_is_accessible(const char* path);
// Reads `count` bytes from an OS file descriptor in pieces of at most 32768;
// a short piece is fatal.
void read_file_in_chunks(int fd, void* buffer, size_t count);
// The engine's fatal_error_exit and quit_program as the program ends them
// (installed by the wiring): the fatal text with its header, the orderly quit.
[[noreturn]] void shell_fatal(int code, const char* text);
[[noreturn]] void shell_quit(const char* message);
// A new game entered on the data set's first level through the level entry
// (tests that draw the start view; the remap tables are read before).
void enter_first_level();
// One frame's picture: the viewed player's view at the smoothing ratio
// (0..65536 between the last two tics) and the HUD over it.
void draw_game_frame(int32_t ratio);
// The frame loop's smoothing ratio: the part of a tic since the last one ran,
// or a whole tic while a single-player game stands under the menu or help.
int32_t frame_smoothing_ratio();
// CRC-32 of the running program's file, 0 when it cannot be read.
uint32_t compute_program_crc(const char* argv0);
// The outer loop: how each game begins (start mode), then the frame loop.
[[noreturn]] void run_outer_loop();
