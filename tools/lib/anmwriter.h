// Animation writer (.anm large-page files, 320 x 200) for tests, fuzz seeds
// and the demo data set: frames coded as run-length delta records (every code
// form: short and long copies, fills and skips, the end code), records packed
// into pages, the palette and the page table. Hand-built records and damaged
// files can be written through the same packer.
//
//   std::vector<std::vector<uint8_t>> frames = ...;   // 64000 bytes each, rows
//   std::vector<uint8_t> file = anm_build_file(palette, frames);
#pragma once
#include <cstdint>
#include <span>
#include <vector>

inline constexpr int ANMW_FRAMEBYTES = 320 * 200;

// Pixel codes taking `prev` to `cur` (64000 bytes each), ended by the end
// code. With prev null every pixel is written (the first record of a file).
std::vector<uint8_t> anm_encode_delta(const uint8_t* prev, const uint8_t* cur);

// The code forms one at a time (each appends to `out`).
void anm_code_copy(std::vector<uint8_t>& out, std::span<const uint8_t> bytes);   // 1..127, or 0x80 long form
void anm_code_fill(std::vector<uint8_t>& out, int32_t count, uint8_t value);     // 0 n v, or 0x80 long form
void anm_code_skip(std::vector<uint8_t>& out, int32_t count);                    // 0x81..0xFF, or 0x80 long form
void anm_code_end(std::vector<uint8_t>& out);                                    // 0x80 0 0

// A whole record: 4-byte header (flag, extra count), extra bytes (padded to
// even when the flag is set), then the codes.
std::vector<uint8_t> anm_make_record(std::span<const uint8_t> codes, uint8_t flag = 0,
                                     std::span<const uint8_t> extra = {});

// Page layout and header values the packer writes; tests damage them.
struct anm_layout {
    int32_t maxrecordsperpage = 0;   // 0: as many as fit
    int64_t recordcountoverride = -1;   // store this record count instead (may be negative)
    int32_t pagecountoverride = -1;     // store this page count instead
};

// The file: header, palette (256 x RGB, 8-bit), page table and pages holding
// the records in order.
std::vector<uint8_t> anm_pack_file(std::span<const uint8_t> palette768,
                                   const std::vector<std::vector<uint8_t>>& records, const anm_layout& layout = {});
// Frames to records (the first full, the rest deltas) and the file.
std::vector<uint8_t> anm_build_file(std::span<const uint8_t> palette768,
                                    const std::vector<std::vector<uint8_t>>& frames, const anm_layout& layout = {});
