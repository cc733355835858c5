// The body shared by the VOC and WAV fuzz targets: the mixer is started once
// with no output device; each input image is started once plain and once with
// a loop from `loopstart` to past its end, then rendered for a few blocks at
// a pitch and in the resampling mode that the image's length picks.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio_driver.h"
#include "multivoc.h"

using mixer_fuzz_start = decltype(&MV_StartVocVoice);

inline int mixer_fuzz_one(const uint8_t* data, size_t size, mixer_fuzz_start start, int32_t loopstart) {
    static const bool started = [] {
        audiooutput = AUDIO_OUTPUT_NONE;
        mvmixrate = 22050;
        return MV_Startup(0, 4, 2, 16) == MV_Ok;
    }();
    static uint8_t sink[4096];
    if (!started) return 0;
    std::span<const uint8_t> image(data, size);
    cubicinterpolation = size & 1;
    const int32_t pitch = int32_t(size % 7) * 700 - 2100;
    start(image, -1, 0, pitch, 255, 255, 100, 1, 0);
    start(image, loopstart, loopstart + int32_t(size), pitch, 255, 0, 255, 1, 1);
    for (int i = 0; i < 8; i++) audio_driver_stream_fill(0, sink, sizeof sink, nullptr);
    MV_StopAllVoices();
    return 0;
}
