// The polled 120 Hz clock over the platform's high-resolution counter.
// Started and stopped by the shell; polled by the frame loop, the frame cap,
// the packet receiver and every wait loop.
#include "timer.h"

#include <cstdlib>

#include "engine_hooks.h"
#include "platform/platform.h"

volatile int32_t timerclock = 0;
int32_t tickrate = TIMERRATE;
int32_t timerrate = 0;
int64_t qpcfrequency = 0;
int64_t lasttickcount = 0;
int32_t timerperiodset = 0;

namespace {
int32_t atexitregistered = 0;
int64_t counter_now() { return int64_t(plat_counter_ns()); }
}  // namespace

int64_t ticks_of_count(int64_t q, int64_t f, int64_t r) {
    if (f <= 0) return 0;
    return (q / f) * r + ((q % f) * r) / f;
}

void end_timer_period_at_exit() {
    // The 1 ms system timer period is a Windows notion; nanosleep needs none.
    // The flag is kept so start and stop pair up the same way.
    timerperiodset = 0;
}

void start_timer_clock() {
    if (qpcfrequency != 0) return;
    console_log("Initialising timer\n");
    if (!timerperiodset) {
        timerperiodset = 1;
        if (!atexitregistered) {
            atexit(end_timer_period_at_exit);
            atexitregistered = 1;
        }
    }
    int64_t f = int64_t(plat_counter_frequency);
    if (f <= 0) {
        console_log("Failed fetching timer frequency\n");
        return;
    }
    qpcfrequency = f;
    timerrate = tickrate;
    lasttickcount = ticks_of_count(counter_now(), qpcfrequency, timerrate);
}

void stop_timer_clock() {
    if (timerperiodset) end_timer_period_at_exit();
    if (qpcfrequency != 0) {
        timerrate = 0;
        qpcfrequency = 0;
    }
}

void poll_timer() {
    if (qpcfrequency <= 0 || timerrate <= 0) return;
    // Kept in 64 bits: tick_fraction compares against the exact count.
    int64_t n = ticks_of_count(counter_now(), qpcfrequency, timerrate) - lasttickcount;
    if (n <= 0) return;
    lasttickcount += n;
    timerclock = int32_t(uint32_t(timerclock) + uint32_t(n));
}

int32_t tick_fraction() {
    if (qpcfrequency <= 0 || timerrate <= 0) return 0;
    int64_t q = counter_now();
    int64_t t = ticks_of_count(q, qpcfrequency, timerrate);
    if (t > lasttickcount) return 65535;
    if (t < lasttickcount) return 0;
    int64_t part = ((q % qpcfrequency) * timerrate) % qpcfrequency;
    return int32_t(part * 65536 / qpcfrequency);
}
