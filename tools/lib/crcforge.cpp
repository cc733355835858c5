// CRC-32 forging for generated group files (see crcforge.h).
#include "crcforge.h"

namespace {
struct crctable {
    uint32_t t[256];
    constexpr crctable() : t{} {
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
    }
};
constexpr crctable table;
}  // namespace

std::array<uint8_t, 4> crc32_forge_suffix(uint32_t crcsofar, uint32_t target) {
    // Processing four data bytes B from register r equals processing four zero
    // bytes from r ^ B, and each zero step is invertible because the top bytes
    // of the table entries are all different.
    uint32_t reg = ~target;
    for (int step = 0; step < 4; step++) {
        uint32_t k = 0;
        while ((table.t[k] >> 24) != (reg >> 24)) k++;
        reg = ((reg ^ table.t[k]) << 8) | k;
    }
    uint32_t b = reg ^ ~crcsofar;
    return {(uint8_t)b, (uint8_t)(b >> 8), (uint8_t)(b >> 16), (uint8_t)(b >> 24)};
}
