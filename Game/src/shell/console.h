// The console's output list: every line the program logs, kept for the in-game
// console to show. Program state: filled by console_log from start-up on,
// emptied only by console_clear_output. Key handling, drawing and commands of
// the console are added with the in-game console.
#pragma once
#include <cstdint>

inline constexpr int CONSOLELINECHARS = 70;   // 69 characters and a terminator

struct consolelinerec {
    char text[CONSOLELINECHARS];
    consolelinerec* newer;
    consolelinerec* older;
};

extern consolelinerec* consoleoutput;    // newest output line, null when empty
extern consolelinerec* consolescroll;    // line shown on the bottom row, null = none
extern int32_t consolepagelines;

// console_log's handler (the wiring installs it): one logged text, already
// formatted, to standard output and the output list.
void console_log_text(const char* text);
void console_clear_output();
int console_output_count();
