// Music's cost: the song player's sequencing (song_tick) per second of song,
// and the software synthesizer's rendering per second of 44.1 kHz stereo
// audio for a song that keeps all 16 channels busy, with reverb and chorus on
// as the device reset sets them. "core_%" is the share of one core while
// playing in real time (target for the synthesizer: at most 3%), from the
// thread's CPU time.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "SDL.h"
#include "SDL_mixer.h"
#include "demosongs.h"
#include "instantmidi.h"
#include "midi_output.h"
#include "midi_song.h"
#include "midi_synth.h"
#include "midiwriter.h"
#include "platform/platform.h"

namespace {

double cpu_seconds() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

// Sixteen channels of four-note chords changing every beat, for eight bars.
std::vector<uint8_t> busy_song() {
    std::vector<std::vector<uint8_t>> tracks;
    for (int c = 0; c < 16; c++) {
        midi_track t;
        t.program(0, c, (c * 8) % 128);
        for (int beat = 0; beat < 32; beat++) {
            const int root = 48 + (beat * 5 + c * 3) % 24;
            for (int n = 0; n < 4; n++) t.note_on(n == 0 && beat > 0 ? 6 : 0, c, root + n * 4, 70);
            for (int n = 0; n < 4; n++) t.note_off(n == 0 ? 90 : 0, c, root + n * 4);
        }
        t.end(6);
        tracks.push_back(t.bytes);
    }
    return build_midi_file(1, 96, tracks);
}

void BM_SongTickPerSecondOfSong(benchmark::State& state) {
    use_instant_midi_output();
    std::vector<uint8_t> song = state.range(0) ? busy_song() : build_demo_song("STREETS.MID");
    if (song_start(song) != SONG_OK) {
        state.SkipWithError("song did not start");
        return;
    }
    double busy = 0;
    for (auto _ : state) {
        const double t0 = cpu_seconds();
        // song time goes back at loop points: the second is summed here
        for (int64_t elapsed = 0; elapsed < 65536; elapsed += songpos.tickstep > 0 ? songpos.tickstep : 1) song_tick();
        busy += cpu_seconds() - t0;
    }
    state.counters["core_%"] = 100.0 * busy / double(state.iterations());
    song_halt();
    plat_set_sleep_hook(nullptr);
}
BENCHMARK(BM_SongTickPerSecondOfSong)->Arg(0)->Arg(1)->ArgName("busy16")->Unit(benchmark::kMicrosecond);

void BM_SynthesizerPerSecondOfAudio(benchmark::State& state) {
    if (SDL_Init(SDL_INIT_AUDIO) < 0 || Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) < 0) {
        state.SkipWithError("no audio device (SDL_AUDIODRIVER=dummy)");
        return;
    }
    midi_clear_devices();
    if (!midi_synth_register()) {
        state.SkipWithError("no sound font");
        Mix_CloseAudio();
        return;
    }
    use_only_midi_output(&midisynthsink);
    songmaxreverb = 1;
    std::vector<uint8_t> song = busy_song();
    if (song_start(song) != SONG_OK) {
        state.SkipWithError("song did not start");
        return;
    }
    Mix_HookMusic(nullptr, nullptr);   // this thread pulls the output instead of SDL's
    std::vector<uint8_t> out(44100 / 10 * 4);
    double busy = 0;
    for (auto _ : state) {
        const double t0 = cpu_seconds();
        for (int part = 0; part < 10; part++) {
            SDL_LockAudio();
            midi_synth_render(out.data(), int(out.size()));
            SDL_UnlockAudio();
            song_keep_stream_fed();
        }
        busy += cpu_seconds() - t0;
    }
    state.counters["core_%"] = 100.0 * busy / double(state.iterations());
    state.counters["target_%"] = 3;
    song_halt();
    midi_synth_shutdown();
    Mix_CloseAudio();
    plat_set_sleep_hook(nullptr);
}
BENCHMARK(BM_SynthesizerPerSecondOfAudio)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
