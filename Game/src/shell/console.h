// The in-game console: the program's log (every console_log line, kept for
// the console to show), the drop-down window with its keys, history and
// scrolling, and the table of console commands and variables with the line
// executor. Program state: the lists live from start-up to exit (the output
// list is capped at MAXCONSOLELINES, the oldest line going first); the table
// is filled once at start-up. Called by start-up (commands, "startup.cfg"),
// the frame overlays and demo playback (keys, drawing) and every module (log).
#pragma once
#include <cstdint>

inline constexpr int CONSOLELINECHARS = 70;   // 69 characters and a terminator
inline constexpr int CONSOLEINPUTMAX = 30;    // characters of a typed line
inline constexpr int MAXCONSOLEARGS = 10;
inline constexpr int MAXCONSOLECMDS = 32;
inline constexpr int CONSOLENAMELEN = 64;
// A long session must not grow the lists without bound: past this many lines
// the oldest output line (or history entry) is freed.
inline constexpr int MAXCONSOLELINES = 1000;
inline constexpr int16_t TILE_CONSOLEBACK = 1141, TILE_CONSOLEEDGE = 2494;

struct consolelinerec {
    char text[CONSOLELINECHARS];
    consolelinerec* newer;
    consolelinerec* older;
};

struct consolecmdrec;
using consolecmdhandler = void (*)(consolecmdrec* cmd);
struct consolecmdrec {
    char name[CONSOLENAMELEN];
    char help[CONSOLENAMELEN];
    int32_t* variable;   // null for a plain command
    consolecmdhandler handler;
};

extern consolelinerec* consoleoutput;    // newest output line, null when empty
extern consolelinerec* consolescroll;    // line shown on the bottom row, null = none
extern int32_t consolepagelines;         // rows shown minus 1 (set by each drawing)
extern consolelinerec* consolehistory;   // newest history entry
extern consolelinerec* consolehistorypos;   // the entry being browsed, null when not browsing
extern char consoleinput[CONSOLELINECHARS];   // the line being typed (upper case)
extern char consoleargs[MAXCONSOLEARGS][CONSOLELINECHARS];
extern int32_t consoleargcount;
extern int32_t consoleopen;
extern int32_t cmdlisthint;
extern consolecmdrec consolecmds[MAXCONSOLECMDS];
extern int32_t consolecmdcount;
// The last line entered; the chat takes its text from here. One byte more
// than a typed line, so a full line keeps its terminator.
extern char consolelastline[CONSOLEINPUTMAX + 1];
extern int32_t transconsole, debugjoystick, debugsound;

// ---- the log ----
// console_log's handler (the wiring installs it): one logged text, already
// formatted, to standard output and the output list.
void console_log_text(const char* text);
void console_clear_output();
int console_output_count();
int console_history_count();
void console_free_history();

// ---- commands ----
void console_register_commands();
// Runs one command line (a command word and up to ten arguments).
void console_execute_line(const char* line);
// Start-up: each line of "startup.cfg" (127 characters a piece) through the executor.
void console_run_startup_file(const char* path = "startup.cfg");

// ---- the window ----
void console_handle_keys();   // once a frame (frame overlays, demo playback)
void console_draw();          // once a frame after the keys
int console_is_open();
