// Fuzzes the VOC reader and the mixer behind it (loop from the header's size;
// see mixer_fuzz_body.h).
#include "mixer_fuzz_body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return mixer_fuzz_one(data, size, MV_StartVocVoice, 26);
}
