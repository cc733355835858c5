// Fuzz target: console lines (one a line) through the line executor, over
// every command and variable. "quit" returns here through the quit hook; the
// variables that pace the game are restored after each run.
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine_hooks.h"
#include "multivoc.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "sdl_driver.h"
#include "shell/console.h"
#include "shell/pacing.h"
#include "timer.h"

namespace {
std::jmp_buf ended;
void quiet_log(const char* t) { console_log_text(t); }
[[noreturn]] void back_fatal(int, const char*) { std::longjmp(ended, 1); }
[[noreturn]] void back_quit(const char*) { std::longjmp(ended, 1); }
bool started = false;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!started) {
        freopen("/dev/null", "w", stdout);
        console_register_commands();
        started = true;
    }
    engine_hooks h{};
    h.log = quiet_log;
    h.fatal = back_fatal;
    h.quit = back_quit;
    engine_set_hooks(h);
    net_reset_single_player();
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    if (setjmp(ended) == 0) {
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            // static: "quit" jumps out of the loop, past any local's destructor
            static std::string line;
            line.assign(text, start, end - start);
            console_execute_line(line.c_str());
            if (consoleargcount < 0 || consoleargcount > MAXCONSOLEARGS) __builtin_trap();
            if (ticclockticks() < 1) __builtin_trap();
            start = end + 1;
        }
    }
    tickrate = 120;
    ticksperframe = TICKSPERFRAME;
    cubicinterpolation = 0;
    maxfps = 0;
    playertab[0].modebits = 0;
    console_clear_output();
    return 0;
}
