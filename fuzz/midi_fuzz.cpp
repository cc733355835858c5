// Fuzzes the MIDI song reader and a few hundred ticks of play, including the
// song-command controllers, into an output that hands every buffer back at once.
#include <cstdint>
#include <span>

#include "midi_output.h"
#include "midi_song.h"
#include "platform/platform.h"

namespace {
int q_open(int) { return 0; }
void q_close() {}
void q_send(const uint8_t*, int) {}
void q_int(int32_t) {}
void q_queue(int b, const uint8_t*, int32_t) { midi_out_buffer_done(b); }
void q_void() {}
const midisink instantsink = {"instant", q_open, q_close, q_send, q_int, q_int, q_queue, q_void, q_void, q_void};
void no_sleep(uint32_t) {}

bool set_up() {
    plat_set_sleep_hook(no_sleep);
    midi_clear_devices();
    midi_register_device("instant", &instantsink);
    int32_t device = -1;
    midi_list_devices(&device);
    for (int i = 0; i < 128; i++) songprogrammap[i] = uint8_t(i);
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = set_up();
    (void)ready;
    if (song_start(std::span<const uint8_t>(data, size)) == SONG_OK) {
        songcontextindex = int32_t(size % SONG_CONTEXTS);   // let context jumps happen too
        for (int i = 0; i < 400; i++) song_tick();
        song_keep_stream_fed();
    }
    song_halt();
    return 0;
}
