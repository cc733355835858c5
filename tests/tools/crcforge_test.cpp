/*
 * Appends the forged suffix to buffers of four lengths and checks that the CRC-32 of the whole,
 * run from 0, is the target.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "cache1d.h"
#include "crcforge.h"

TEST(CrcForge, SuffixGivesTheTargetCrc) {
    const uint32_t targets[] = {0, 0xFFFFFFFFu, 0x56A5D3D0u, 0x12345678u};
    // Length 0 leaves the suffix alone to give the target.
    for (size_t len : {0u, 1u, 17u, 4096u}) {
        std::vector<uint8_t> data(len);
        for (size_t i = 0; i < len; i++) data[i] = (uint8_t)(i * 7 + 3);
        for (uint32_t target : targets) {
            auto suffix = crc32_forge_suffix(crc32_update(data.data(), data.size(), 0), target);
            std::vector<uint8_t> all = data;
            all.insert(all.end(), suffix.begin(), suffix.end());
            EXPECT_EQ(crc32_update(all.data(), all.size(), 0), target) << "len " << len;
        }
    }
}
