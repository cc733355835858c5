// The program's clock: `timerclock` counts `timerrate` (120) ticks a second.
// Nothing interrupts it; it advances only when polled (frame loop, packet
// receiver, wait loops, the frame cap), from the platform's high-resolution
// counter, which tests replace with a virtual one.
#pragma once
#include <cstdint>

inline constexpr int32_t TIMERRATE = 120;
extern volatile int32_t timerclock;   // ticks since the game last reset it
extern int32_t tickrate;              // configured ticks per second (120)
extern int32_t timerrate;             // rate in force; 0 while stopped
extern int64_t qpcfrequency;          // counter counts per second; 0 while stopped
extern int64_t lasttickcount;         // absolute tick number of the last poll
extern int32_t timerperiodset;        // the system timer period was begun

// Absolute tick number of counter value q at frequency f and rate r, split so
// that q x r cannot overflow.
int64_t ticks_of_count(int64_t q, int64_t f, int64_t r);
// Clock start (shell start-up): once, while stopped. Logs "Initialising timer".
void start_timer_clock();
// Clock stop (exit hook): ends the timer period and stops the clock.
void stop_timer_clock();
void end_timer_period_at_exit();
void poll_timer();
// Position inside the current tick, 0..65535 (0 while stopped).
int32_t tick_fraction();
