// The instant MIDI output (see instantmidi.h).
#include "instantmidi.h"

#include <cstdint>

#include "midi_output.h"
#include "midi_song.h"
#include "platform/platform.h"

namespace {
// Provides a MIDI sink whose calls do nothing, except that a queued buffer is reported done at
// once, and a setup routine that empties the device list before registering the given sink.
int q_open(int) { return 0; }
void q_close() {}
void q_send(const uint8_t*, int) {}
void q_int(int32_t) {}
void q_queue(int b, const uint8_t*, int32_t) { midi_out_buffer_done(b); }
void q_void() {}
void no_sleep(uint32_t) {}
}  // namespace

const midisink instantmidisink = {"instant", q_open, q_close, q_send, q_int, q_int, q_queue, q_void, q_void, q_void};

void use_only_midi_output(const midisink* sink) {
    plat_set_sleep_hook(no_sleep);
    midi_clear_devices();
    midi_register_device(sink->name, sink);
    int32_t device = -1;
    midi_list_devices(&device);
    // Identity map: each program number plays as itself.
    for (int i = 0; i < 128; i++) songprogrammap[i] = uint8_t(i);
}
