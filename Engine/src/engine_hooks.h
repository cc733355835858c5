// The engine's few calls upward. The engine defines the entry points; the game
// shell installs its own handlers at start-up, tests may install theirs. With
// nothing installed, log lines go to standard output and a fatal error prints
// its message and exits with its code, so engine tests link without the game.
#pragma once
#include <cstdarg>
#include <cstdint>

[[gnu::format(printf, 1, 2)]] void console_log(const char* fmt, ...);
[[noreturn, gnu::format(printf, 2, 3)]] void fatal_error_exit(int code, const char* fmt, ...);
[[noreturn]] void quit_program(const char* message);
// Input poll called by long drawing routines and wait loops so that tics keep their pace.
void net_sample_and_send_input();

struct engine_hooks {
    void (*log)(const char* text);                          // one formatted line (or part)
    void (*fatal)(int code, const char* text);  // must not return
    void (*quit)(const char* message);          // must not return
    void (*sample_input)();
};
// Installs handlers; a null member keeps the default for that call.
void engine_set_hooks(const engine_hooks& hooks);
void engine_reset_hooks();
// The handlers in force (the program's wiring test reads them).
engine_hooks engine_get_hooks();
