// Fuzz target of the animation decoder: any bytes as an .anm file image,
// every frame decoded in order (a damaged file must end with an error, never
// a read or write out of bounds).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "screens/anim_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto state = std::make_unique<anmstaterec>();
    if (anm_load_image(*state, {data, size}) < 0) return 0;
    const int32_t frames = state->recordcount < 512 ? state->recordcount : 512;
    for (int32_t f = 1; f <= frames; f++)
        if (anm_advance_to(*state, f) < 0) break;
    return 0;
}
