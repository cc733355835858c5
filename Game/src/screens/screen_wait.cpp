// Bounded, sleeping waits of the cutscenes and end screens (see screen_wait.h).
#include "screens/screen_wait.h"

#include "platform/platform.h"
#include "sdl_driver.h"
#include "sim/pending.h"
#include "timer.h"

// Each wait repeats the same pass: pump events and packets, look at the key flag, read the clock,
// test the limits, sleep. The clock decides the normal end, and a count of passes runs down beside
// it. None of the waits clears anykeyflag itself, so a key flagged before the call can end it on
// the first pass.
int32_t screenkeytimeout = 120 * 120;

namespace {
// Sleep passes (1 ms each) that `ticks` of the clock should take, plus a second.
int64_t pass_budget(int64_t ticks) {
    if (ticks < 0) ticks = 0;
    // At 120 ticks a second, 240 ticks give 2000 + 1000 = 3000 passes.
    return ticks * 1000 / TIMERRATE + 1000;
}
}  // namespace

void screen_wait_pass() {
    pump_sdl_events();
    net_receive_game_packets();
}

int screen_wait_until(int32_t tick) {
    poll_timer();
    int64_t budget = pass_budget((int64_t)tick - timerclock);
    for (;;) {
        screen_wait_pass();
        if (anykeyflag) return 1;
        poll_timer();
        if (timerclock >= tick || budget-- <= 0) return 0;
        plat_sleep_ms(1);
    }
}

int screen_wait_for_key(int32_t timeout) {
    poll_timer();
    const int32_t start = timerclock;
    int64_t budget = pass_budget(timeout);
    for (;;) {
        screen_wait_pass();
        if (anykeyflag) return 1;
        poll_timer();
        // A clock set back below start also ends the wait, since the elapsed time would turn
        // negative and stretch it.
        if (timerclock - start >= timeout || timerclock < start || budget-- <= 0) return 0;
        plat_sleep_ms(1);
    }
}

int screen_wait_while(bool (*busy)(int32_t), int32_t arg, int32_t timeout) {
    poll_timer();
    const int32_t start = timerclock;
    int64_t budget = pass_budget(timeout);
    while (busy(arg)) {
        screen_wait_pass();
        if (anykeyflag) return 1;
        poll_timer();
        if (timerclock - start >= timeout || timerclock < start || budget-- <= 0) return 0;
        plat_sleep_ms(1);
    }
    return 0;
}
