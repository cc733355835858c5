// Shared by the sound tests: a mixer session without a device (the test pulls
// the output through the same feed SDL's audio thread calls), and measures of
// frequency and level taken from the rendered samples.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio_driver.h"
#include "fx_man.h"
#include "multivoc.h"

// The mixer started on the "none" output; torn down at the end of the scope.
struct mixer_session {
    int32_t channels, bits;
    mixer_session(int32_t rate, int32_t ch, int32_t b, int32_t voices = 8) : channels(ch), bits(b) {
        audiooutput = AUDIO_OUTPUT_NONE;
        mvmixrate = rate;
        EXPECT_EQ(MV_Startup(0, voices, ch, b), MV_Ok) << MV_DescribeError(MV_Error);
    }
    ~mixer_session() {
        MV_SetVoiceDoneHook(nullptr);
        MV_Teardown();
        audiooutput = AUDIO_OUTPUT_SDL;
    }
    mixer_session(const mixer_session&) = delete;
    mixer_session& operator=(const mixer_session&) = delete;
};

// Pulls `frames` frames through the output feed; the samples come back as
// signed values of the output's width (8-bit output re-centred on 0),
// interleaved as the output is.
inline std::vector<int32_t> render_frames(const mixer_session& s, size_t frames) {
    const size_t bytes = frames * size_t(s.channels) * size_t(s.bits / 8);
    std::vector<uint8_t> raw(bytes);
    audio_driver_stream_fill(0, raw.data(), int(bytes), nullptr);
    std::vector<int32_t> out;
    out.reserve(frames * size_t(s.channels));
    if (s.bits == 16) {
        for (size_t i = 0; i + 1 < bytes; i += 2) out.push_back(int16_t(raw[i] | raw[i + 1] << 8));
    } else {
        for (uint8_t b : raw) out.push_back(int32_t(b) - 128);
    }
    return out;
}

// One channel of interleaved samples.
inline std::vector<double> channel_of(const std::vector<int32_t>& x, int channels, int which) {
    std::vector<double> out;
    for (size_t i = size_t(which); i < x.size(); i += size_t(channels)) out.push_back(x[i]);
    return out;
}

// Frequency from the first and last rising zero crossings (interpolated).
inline double measure_frequency(const std::vector<double>& x, double rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); i++) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double at = double(i - 1) + (-x[i - 1]) / (x[i] - x[i - 1]);
            if (first < 0) first = at;
            last = at;
            crossings++;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) * rate / (last - first);
}

// Amplitude of a sine: sqrt(2) x the RMS.
inline double measure_amplitude(const std::vector<double>& x) {
    if (x.empty()) return 0;
    double sum = 0;
    for (double v : x) sum += v * v;
    return std::sqrt(2.0 * sum / double(x.size()));
}

// Records every call of the voice-done hook.
// Level (RMS) of the left channel of 16-bit stereo bytes, one value a window
// of `frames` sample frames.
inline std::vector<double> left_channel_levels(const std::vector<uint8_t>& raw, size_t frames) {
    std::vector<double> e;
    const size_t window = frames * 4;
    for (size_t at = 0; at + window <= raw.size(); at += window) {
        double sum = 0;
        for (size_t i = at; i < at + window; i += 4) {
            const double v = int16_t(raw[i] | raw[i + 1] << 8);
            sum += v * v;
        }
        e.push_back(std::sqrt(sum / double(frames)));
    }
    return e;
}

struct donecall {
    int32_t callervalue, handle;
};
inline std::vector<donecall> donecalls;
inline void record_done(int32_t callervalue, int32_t handle) { donecalls.push_back({callervalue, handle}); }
