// The mixer's cost on the audio thread: one second of 44.1 kHz 16-bit stereo
// output with 32 voices playing at pitch offsets, with the echo on (and the
// variants: cubic resampling, no echo, 8-bit mono). Each iteration mixes one
// second of audio through the output feed; "core_%" is the share of one core
// that the mixing takes while playing in real time (target: at most 0.5%),
// from the thread's CPU time.
#include <benchmark/benchmark.h>

#include <ctime>
#include <vector>

#include "audio_driver.h"
#include "fx_man.h"
#include "multivoc.h"
#include "soundwriter.h"

namespace {

void mix_one_second(benchmark::State& state, int channels, int bits, bool echo, bool cubic) {
    constexpr int32_t RATE = 44100, VOICES = 32;
    audiooutput = AUDIO_OUTPUT_NONE;
    mvmixrate = RATE;
    if (MV_Startup(0, VOICES, channels, bits) != MV_Ok) {
        state.SkipWithError("mixer did not start");
        return;
    }
    // looped sounds of both widths and several rates, so every voice plays all the time
    std::vector<std::vector<uint8_t>> sounds;
    for (int i = 0; i < 4; i++) {
        const uint32_t rate = i % 2 ? 22050 : 11025;
        sounds.push_back(build_wav(synth_sine(200 + 90 * i, rate, rate, 0.2), 1, uint16_t(i < 2 ? 16 : 8), rate));
    }
    for (int v = 0; v < VOICES; v++) {
        const std::vector<uint8_t>& s = sounds[size_t(v) % sounds.size()];
        const int32_t pitch = (v * 137) % 1600 - 800;
        MV_StartWavVoice(s, 0, int32_t(s.size()), pitch, 255, 40 + v * 6, 230 - v * 5, 1, v);
    }
    cubicinterpolation = cubic;
    FX_SetEchoLevel(echo ? 160 : 0);
    const size_t bytes = size_t(RATE) * size_t(channels) * size_t(bits / 8);
    std::vector<uint8_t> out(bytes);
    // the thread's own CPU time, so other load on the machine does not count
    auto cpu_seconds = [] {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return double(ts.tv_sec) + ts.tv_nsec * 1e-9;
    };
    double busy = 0;
    for (auto _ : state) {
        const double t0 = cpu_seconds();
        audio_driver_stream_fill(0, out.data(), int(bytes), nullptr);
        benchmark::DoNotOptimize(out.data());
        busy += cpu_seconds() - t0;
    }
    // each iteration is one second of audio: seconds per iteration x 100 = % of a core
    state.counters["ms_per_audio_s"] = 1000.0 * busy / double(state.iterations());
    state.counters["core_%"] = 100.0 * busy / double(state.iterations());
    cubicinterpolation = 0;
    MV_Teardown();
}

void BM_Mix32VoicesStereo16Echo(benchmark::State& state) { mix_one_second(state, 2, 16, true, false); }
void BM_Mix32VoicesStereo16EchoCubic(benchmark::State& state) { mix_one_second(state, 2, 16, true, true); }
void BM_Mix32VoicesStereo16NoEcho(benchmark::State& state) { mix_one_second(state, 2, 16, false, false); }
void BM_Mix32VoicesMono8Echo(benchmark::State& state) { mix_one_second(state, 1, 8, true, false); }

BENCHMARK(BM_Mix32VoicesStereo16Echo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix32VoicesStereo16EchoCubic)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix32VoicesStereo16NoEcho)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mix32VoicesMono8Echo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
