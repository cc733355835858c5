// Fuzzes the WAV reader and the mixer behind it (loop from sample 1; see
// mixer_fuzz_body.h).
#include "mixer_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return mixer_fuzz_one(data, size, MV_StartWavVoice, 1);
}
