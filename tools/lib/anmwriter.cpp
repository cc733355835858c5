// Animation writer: delta coding of frames into every code form, records,
// page packing and the file's header, palette and page table.
#include "anmwriter.h"

#include <cstring>

namespace {
// Turns 320 x 200 frames into a paged animation file. anm_build_file codes each frame against the
// one before it, wraps the codes in a record and hands all records to anm_pack_file, which groups
// them into 64 KB pages and writes header, palette and page table. The code writers append to a
// shared output vector and split long counts themselves, so the delta coder never has to care
// about length limits. Callers can also pass their own records straight to the packer.
constexpr int32_t PAGESOFFSET = 2816, PAGEBYTES = 65536, PAGEBODYMAX = PAGEBYTES - 8;

// Low byte first; bits above 16 are dropped. Both bytes must already exist, unlike push16, which
// grows the vector.
void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    v[at] = (uint8_t)x;
    v[at + 1] = (uint8_t)(x >> 8);
}
void push16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back((uint8_t)x);
    v.push_back((uint8_t)(x >> 8));
}

// Length of the run of equal bytes at cur[i..).
int32_t run_length(const uint8_t* cur, int32_t i) {
    // Starts at 1, so i must lie inside the frame. Bytes 7 7 7 2 give 3.
    int32_t n = 1;
    while (i + n < ANMW_FRAMEBYTES && cur[i + n] == cur[i]) n++;
    return n;
}
}  // namespace

void anm_code_copy(std::vector<uint8_t>& out, std::span<const uint8_t> bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        size_t n = bytes.size() - at;
        // The short form is the bare count, which must not be 0 because that byte opens a short
        // fill. The loop condition rules this out.
        if (n <= 127) {
            out.push_back((uint8_t)n);
        } else {
            // The top two bits of the word name the form (10 here), leaving 14 for the length.
            // 20000 bytes become a chunk of 16383 (80 FF BF) and one of 3617 (80 21 8E).
            if (n > 0x3FFF) n = 0x3FFF;
            out.push_back(0x80);
            push16(out, (uint32_t)(0x8000 + n));
        }
        out.insert(out.end(), bytes.begin() + (ptrdiff_t)at, bytes.begin() + (ptrdiff_t)(at + n));
        at += n;
    }
}

void anm_code_fill(std::vector<uint8_t>& out, int32_t count, uint8_t value) {
    while (count > 0) {
        int32_t n = count;
        if (n <= 255) {
            out.push_back(0);
            out.push_back((uint8_t)n);
        } else {
            // Top bits 11 mark a long fill, again with 14 bits of length: a count of 300 gives 80
            // 2C C1 and then the value.
            if (n > 0x3FFF) n = 0x3FFF;
            out.push_back(0x80);
            push16(out, (uint32_t)(0xC000 + n));
        }
        out.push_back(value);
        count -= n;
    }
}

void anm_code_skip(std::vector<uint8_t>& out, int32_t count) {
    // A zero count must write nothing, because a long skip of 0 is the end code.
    while (count > 0) {
        int32_t n = count;
        if (n <= 127) {
            out.push_back((uint8_t)(0x80 | n));
        } else {
            // A clear top bit marks a skip, so 15 bits are left for its length.
            if (n > 0x7FFF) n = 0x7FFF;
            out.push_back(0x80);
            push16(out, (uint32_t)n);
        }
        count -= n;
    }
}

void anm_code_end(std::vector<uint8_t>& out) {
    out.push_back(0x80);
    push16(out, 0);
}

std::vector<uint8_t> anm_encode_delta(const uint8_t* prev, const uint8_t* cur) {
    std::vector<uint8_t> out;
    int32_t i = 0;
    std::vector<uint8_t> literal;
    // Pending literals must go out before any skip or fill, or the pixels would be coded out of
    // order.
    auto flush = [&] {
        if (!literal.empty()) anm_code_copy(out, literal);
        literal.clear();
    };
    while (i < ANMW_FRAMEBYTES) {
        if (prev && prev[i] == cur[i]) {
            int32_t n = 1;
            while (i + n < ANMW_FRAMEBYTES && prev[i + n] == cur[i + n]) n++;
            // Leaves any pending literals to the flush after the loop. Two identical frames
            // produce only the three-byte end code.
            if (i + n == ANMW_FRAMEBYTES) break;   // the rest is unchanged: the end code will do
            // Breaking into a literal costs a skip byte and a new copy byte, so one or two
            // unchanged pixels are cheaper, or no dearer, when copied along. They then fall
            // through to the run test.
            if (n >= 3 || literal.empty()) {
                flush();
                anm_code_skip(out, n);
                i += n;
                continue;
            }
        }
        const int32_t r = run_length(cur, i);
        // A fill takes three bytes and may force a new copy code after it, so runs shorter than
        // four gain nothing.
        if (r >= 4) {
            flush();
            anm_code_fill(out, r, cur[i]);
            i += r;
            continue;
        }
        literal.push_back(cur[i]);
        i++;
    }
    flush();
    anm_code_end(out);
    return out;
}

std::vector<uint8_t> anm_make_record(std::span<const uint8_t> codes, uint8_t flag, std::span<const uint8_t> extra) {
    std::vector<uint8_t> r{0, flag, 0, 0};
    put16(r, 2, (uint32_t)extra.size());
    if (flag) {
        r.insert(r.end(), extra.begin(), extra.end());
        // The stored count stays unpadded: three extra bytes are stored as count 3 but occupy
        // four, and the codes start at offset 8.
        if (extra.size() & 1) r.push_back(0);
    }
    r.insert(r.end(), codes.begin(), codes.end());
    return r;
}

std::vector<uint8_t> anm_pack_file(std::span<const uint8_t> palette768, const std::vector<std::vector<uint8_t>>& records,
                                   const anm_layout& layout) {
    // Records into pages: a page body holds 2 bytes of size and the record per record.
    struct page {
        // first is an index into records, and bytes includes the two-byte size entry of each
        // record.
        size_t first = 0, count = 0, bytes = 0;
    };
    std::vector<page> pages;
    for (size_t r = 0; r < records.size(); r++) {
        const size_t need = records[r].size() + 2;
        if (pages.empty() || pages.back().bytes + need > (size_t)PAGEBODYMAX ||
            (layout.maxrecordsperpage > 0 && pages.back().count >= (size_t)layout.maxrecordsperpage) ||
            pages.size() == 0) {
            pages.push_back({r, 0, 0});
        }
        pages.back().count++;
        pages.back().bytes += need;
    }
    if (pages.size() > 256) pages.resize(256);   // the table's size; the rest of the records are dropped

    size_t length = PAGESOFFSET;
    // Every page but the last takes a full 65536 bytes; the last ends with its data. Two pages,
    // the second holding 100 bytes, give 2816 + 65536 + 8 + 100 = 68460.
    if (!pages.empty()) length = PAGESOFFSET + (pages.size() - 1) * PAGEBYTES + 8 + pages.back().bytes;
    std::vector<uint8_t> f(length, 0);
    std::memcpy(&f[0], "LPF ", 4);
    put16(f, 6, layout.pagecountoverride >= 0 ? (uint32_t)layout.pagecountoverride : (uint32_t)pages.size());
    // -1 means no override, so any other negative count can be stored, but not -1 itself.
    const int64_t rc = layout.recordcountoverride != -1 ? layout.recordcountoverride : (int64_t)records.size();
    for (int i = 0; i < 4; i++) f[8 + i] = (uint8_t)((uint64_t)rc >> (8 * i));
    put16(f, 12, 320);
    put16(f, 14, 200);
    for (int i = 0; i < 256; i++) {
        // Entries are stored blue, green, red and a fourth byte left at 0, while the input is red
        // first. A palette shorter than 768 bytes gives all black.
        f[256 + 4 * i] = palette768.size() >= 768 ? palette768[3 * i + 2] : 0;
        f[256 + 4 * i + 1] = palette768.size() >= 768 ? palette768[3 * i + 1] : 0;
        f[256 + 4 * i + 2] = palette768.size() >= 768 ? palette768[3 * i] : 0;
    }
    for (size_t p = 0; p < pages.size(); p++) {
        const page& pg = pages[p];
        // The size entries are taken off again: three records of 100 bytes make bytes 306 and this
        // 300.
        const size_t bytecount = pg.bytes - 2 * pg.count;
        put16(f, 1280 + 6 * p, (uint32_t)pg.first);
        put16(f, 1280 + 6 * p + 2, (uint32_t)pg.count);
        put16(f, 1280 + 6 * p + 4, (uint32_t)bytecount);
        const size_t at = PAGESOFFSET + p * PAGEBYTES;
        // The page header repeats the page's table entry, so both must be written from the same
        // values.
        put16(f, at, (uint32_t)pg.first);
        put16(f, at + 2, (uint32_t)pg.count);
        put16(f, at + 4, (uint32_t)bytecount);
        // Two cursors: all the sizes come first, then the record bodies back to back.
        size_t sizes = at + 8, body = sizes + 2 * pg.count;
        for (size_t r = pg.first; r < pg.first + pg.count; r++) {
            put16(f, sizes, (uint32_t)records[r].size());
            sizes += 2;
            std::memcpy(&f[body], records[r].data(), records[r].size());
            body += records[r].size();
        }
    }
    return f;
}

std::vector<uint8_t> anm_build_file(std::span<const uint8_t> palette768, const std::vector<std::vector<uint8_t>>& frames,
                                    const anm_layout& layout) {
    std::vector<std::vector<uint8_t>> records;
    for (size_t i = 0; i < frames.size(); i++) {
        // Only pointers are passed, so each frame must hold at least ANMW_FRAMEBYTES bytes.
        std::vector<uint8_t> codes = anm_encode_delta(i == 0 ? nullptr : frames[i - 1].data(), frames[i].data());
        records.push_back(anm_make_record(codes));
    }
    return anm_pack_file(palette768, records, layout);
}
