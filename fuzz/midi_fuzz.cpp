// Fuzzes the MIDI song reader and a few hundred ticks of play, including the
// song-command controllers, into an output that hands every buffer back at once.
#include <cstdint>
#include <span>

#include "instantmidi.h"
#include "midi_song.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (use_instant_midi_output(), true);
    (void)ready;
    if (song_start(std::span<const uint8_t>(data, size)) == SONG_OK) {
        songcontextindex = int32_t(size % SONG_CONTEXTS);   // let context jumps happen too
        for (int i = 0; i < 400; i++) song_tick();
        song_keep_stream_fed();
    }
    song_halt();
    return 0;
}
