// Default upward calls of the engine and the switch that lets the shell replace them.
#include "engine_hooks.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {
void default_log(const char* text) {
    fputs(text, stdout);
    fflush(stdout);
}
[[noreturn]] void default_fatal(int code, const char* text) {
    fputs(text, stdout);
    fflush(stdout);
    exit(code);
}
[[noreturn]] void default_quit(const char* message) {
    if (message && message[0] && !(message[0] == ' ' && message[1] == 0)) printf("\n%s", message);
    fflush(stdout);
    exit(0);
}
void default_sample() {}

engine_hooks hooks = {default_log, default_fatal, default_quit, default_sample};
}  // namespace

void engine_set_hooks(const engine_hooks& h) {
    if (h.log) hooks.log = h.log;
    if (h.fatal) hooks.fatal = h.fatal;
    if (h.quit) hooks.quit = h.quit;
    if (h.sample_input) hooks.sample_input = h.sample_input;
}

void engine_reset_hooks() { hooks = {default_log, default_fatal, default_quit, default_sample}; }

engine_hooks engine_get_hooks() { return hooks; }

void console_log(const char* fmt, ...) {
    char buf[2048];
    va_list ap, again;
    va_start(ap, fmt);
    va_copy(again, ap);
    int len = vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (len < (int)sizeof buf) {
        va_end(again);
        hooks.log(buf);
        return;
    }
    // A longer text (a group file's list, a long path) reaches the handler
    // whole; only the in-game console's list keeps a short line of it.
    std::vector<char> big((size_t)len + 1);
    vsnprintf(big.data(), big.size(), fmt, again);
    va_end(again);
    hooks.log(big.data());
}

void fatal_error_exit(int code, const char* fmt, ...) {
    char buf[4096];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    hooks.fatal(code, buf);
    abort();   // a handler that returns would break every caller's assumption
}

void quit_program(const char* message) {
    hooks.quit(message);
    abort();
}

void net_sample_and_send_input() { hooks.sample_input(); }
