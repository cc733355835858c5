// Forging a CRC-32: the four bytes that, appended to data whose CRC-32 is
// `crcsofar`, make the CRC-32 of the whole equal `target`. The demo data set
// uses it so its group file has a fixed, known CRC whatever it holds.
#pragma once
#include <array>
#include <cstdint>

std::array<uint8_t, 4> crc32_forge_suffix(uint32_t crcsofar, uint32_t target);
