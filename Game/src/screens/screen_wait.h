// The waits of the cutscenes and end screens: each pumps events, keeps the
// network alive, sleeps a millisecond a pass instead of spinning, ends at a
// key and has a time-out, so no picture or sound can hang the program (a
// stopped clock, a sound whose lock never drops, no window to send keys).
// Called by the cutscene player and the end screens. Main thread only.
#pragma once
#include <cstdint>

// Upper bound of a wait for a key on an end picture, in timer ticks
// (120 a second); a setting so tests and kiosks can shorten it.
extern int32_t screenkeytimeout;   // 120 * 120: two minutes

// One pass of every wait: events pumped, packets received.
void screen_wait_pass();
// Waits until timerclock reaches `tick`. Returns 1 when a key was flagged
// (the wait ends there), else 0. Ends after the time the ticks should take
// plus a second even when the clock does not advance.
int screen_wait_until(int32_t tick);
// Waits for a key (any key flagged) or `timeout` ticks. Returns 1 for a key.
int screen_wait_for_key(int32_t timeout);
// Waits while `busy()` holds, at most `timeout` ticks; 1 when a key ended it.
int screen_wait_while(bool (*busy)(int32_t), int32_t arg, int32_t timeout);
