// Fuzzes the WAV reader and the mixer behind it: the input is a WAV image,
// started once plain and once with the game's loop (from sample 1 to past its
// end), then rendered for a few blocks at a pitch and in the resampling mode
// that the image's length picks.
#include <cstdint>

#include "audio_driver.h"
#include "multivoc.h"

namespace {
bool started = [] {
    audiooutput = AUDIO_OUTPUT_NONE;
    mvmixrate = 22050;
    return MV_Startup(0, 4, 2, 16) == MV_Ok;
}();
uint8_t sink[4096];
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!started) return 0;
    std::span<const uint8_t> image(data, size);
    cubicinterpolation = size & 1;
    const int32_t pitch = int32_t(size % 7) * 700 - 2100;
    MV_StartWavVoice(image, -1, 0, pitch, 255, 255, 100, 1, 0);
    MV_StartWavVoice(image, 1, 1 + int32_t(size), pitch, 255, 0, 255, 1, 1);
    for (int i = 0; i < 8; i++) audio_driver_stream_fill(0, sink, sizeof sink, nullptr);
    MV_StopAllVoices();
    return 0;
}
