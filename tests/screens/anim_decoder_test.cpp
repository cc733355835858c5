// The animation decoder: every code form on a known image, the flag with
// extra bytes, delta records keeping skipped pixels, page lookup across
// pages, and a table of damaged files that must be refused with a reason
// (the sanitizer build catches any read or write out of bounds on the way).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "anmwriter.h"
#include "screens/anim_decoder.h"

namespace {
using bytes = std::vector<uint8_t>;

// Pre-fills the picture with 7, so a pixel that no code wrote still reads 7. That works only
// because loading leaves the picture alone, which the rows expecting 7 depend on.
std::unique_ptr<anmstaterec> fresh_state() {
    auto s = std::make_unique<anmstaterec>();
    std::memset(s->frameimage, 7, sizeof s->frameimage);
    return s;
}

bytes one_record_file(const bytes& record) { return anm_pack_file({}, {record}); }

// The marker byte 0x80, then a 16-bit word with its low byte first: long_code(300) gives 0x80,
// 0x2C, 0x01. As used here, a word below 0x8000 skips, 0x8000 + n copies n bytes and 0xC000 + n
// fills n pixels.
bytes long_code(uint16_t w) { return {0x80, (uint8_t)w, (uint8_t)(w >> 8)}; }

bytes skip(int32_t n) {
    bytes out;
    anm_code_skip(out, n);
    return out;
}

bytes cat(std::initializer_list<bytes> parts) {
    bytes out;
    for (const bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A long code whose word is 0 ends the record.
const bytes END = {0x80, 0, 0};
}  // namespace

TEST(AnimDecoder, EachCodeForm) {
    bytes long200(200);
    for (int i = 0; i < 200; i++) long200[i] = (uint8_t)(i + 1);
    // Each row pairs codes with the pixels to check, including one just past the run, so a count
    // that is one too high shows up. A fill of 0 must still consume its value byte: the copy after
    // it then lands on pixel 0.
    struct row {
        const char* what;
        bytes codes;
        std::vector<std::pair<int, uint8_t>> expect;   // (image offset, byte)
    } rows[] = {
        {"short copy", cat({{3, 'a', 'b', 'c'}, END}), {{0, 'a'}, {1, 'b'}, {2, 'c'}, {3, 7}}},
        {"short fill", cat({{0, 5, 9}, END}), {{0, 9}, {4, 9}, {5, 7}}},
        {"fill of 0", cat({{0, 0, 5}, {1, 8}, END}), {{0, 8}, {1, 7}}},
        {"short skip", cat({{0x85, 2, 1, 2}, END}), {{0, 7}, {4, 7}, {5, 1}, {6, 2}, {7, 7}}},
        {"long skip", cat({long_code(300), {1, 4}, END}), {{299, 7}, {300, 4}, {301, 7}}},
        {"long copy", cat({long_code(0x8000 + 200), long200, END}), {{0, 1}, {199, 200}, {200, 7}}},
        {"long fill", cat({long_code(0xC000 + 1000), {42}, END}), {{0, 42}, {999, 42}, {1000, 7}}},
        {"end at once", END, {{0, 7}, {63999, 7}}},
        {"up to the last pixel", cat({skip(63999), {1, 3}, END}), {{63998, 7}, {63999, 3}}},
    };
    for (const row& r : rows) {
        bytes file = one_record_file(anm_make_record(r.codes));
        auto s = fresh_state();
        ASSERT_EQ(anm_load_image(*s, file), 0) << r.what << ": " << s->error;
        ASSERT_EQ(anm_decode_frame(*s, 0), 0) << r.what << ": " << s->error;
        for (auto [at, v] : r.expect) EXPECT_EQ(s->frameimage[at], v) << r.what << " at " << at;
    }
}

TEST(AnimDecoder, FlagWithExtraBytesSkipsThemRoundedToEven) {
    // built by hand: byte 0 unused, flag 1, 3 extra bytes (+1 pad), then codes
    const bytes record = {0, 1, 3, 0, 0x01, 0x41, 0x42, 0x00, 2, 'x', 'y', 0x80, 0, 0};
    // The codes start at byte 8: four header bytes, three extra and one pad. If the pad were not
    // skipped, its 0 would start a fill of two 'x' pixels, and 'y' would then be taken for a copy
    // count.
    auto s = fresh_state();
    bytes file = one_record_file(record);
    ASSERT_EQ(anm_load_image(*s, file), 0);
    ASSERT_EQ(anm_decode_frame(*s, 0), 0) << s->error;
    EXPECT_EQ(s->frameimage[0], 'x');
    EXPECT_EQ(s->frameimage[1], 'y');
    EXPECT_EQ(s->frameimage[2], 7);
    // the writer lays records out the same way
    EXPECT_EQ(anm_make_record(bytes{2, 'x', 'y', 0x80, 0, 0}, 1, bytes{0x01, 0x41, 0x42}), record);
    // with the flag at 0 the count is there but no extra bytes follow
    const bytes plain = {0, 0, 3, 0, 1, 'z', 0x80, 0, 0};
    // Here the codes start at byte 4. Skipping four bytes as above would swallow the copy of 'z'
    // and leave a lone 0.
    bytes file2 = one_record_file(plain);
    auto s2 = fresh_state();
    ASSERT_EQ(anm_load_image(*s2, file2), 0);
    ASSERT_EQ(anm_decode_frame(*s2, 0), 0) << s2->error;
    EXPECT_EQ(s2->frameimage[0], 'z');
}

TEST(AnimDecoder, DeltaFramesKeepSkippedPixelsAcrossPages) {
    std::vector<bytes> frames;
    bytes f(ANMFRAMEBYTES);
    // The background stays within 0 to 63, so the patches of 101 to 111 drawn over it stand out.
    for (int i = 0; i < ANMFRAMEBYTES; i++) f[i] = (uint8_t)((i / 320 + i % 320) & 0x3F);
    frames.push_back(f);
    for (int k = 1; k < 12; k++) {
        for (int y = 10 * k; y < 10 * k + 30; y++)
            for (int x = 20 * k; x < 20 * k + 40; x++) f[y * 320 + x] = (uint8_t)(100 + k);
        // Changing the last pixel makes each delta reach the end of the picture, past long
        // stretches that must stay as they were.
        f[63999] = (uint8_t)k;
        // Pushes a copy while f keeps its patches, so each frame builds on the one before.
        frames.push_back(f);
    }
    anm_layout layout;
    // Twelve records at five to a page split as 5, 5 and 2.
    layout.maxrecordsperpage = 5;   // three pages
    bytes file = anm_build_file({}, frames, layout);
    auto s = fresh_state();
    ASSERT_EQ(anm_load_image(*s, file), 0);
    EXPECT_EQ(s->pagecount, 3);
    EXPECT_EQ(s->recordcount, 12);
    for (int k = 0; k < 12; k++) {
        // The argument counts records applied, so k + 1 leaves frame k in the picture. Pages
        // change at k = 5 and k = 10.
        ASSERT_EQ(anm_advance_to(*s, k + 1), 0) << s->error;
        ASSERT_EQ(0, std::memcmp(s->frameimage, frames[k].data(), ANMFRAMEBYTES)) << "frame " << k;
    }
    // stepping back decodes again from the first record
    ASSERT_EQ(anm_advance_to(*s, 4), 0);
    EXPECT_EQ(0, std::memcmp(s->frameimage, frames[3].data(), ANMFRAMEBYTES));
    // the palette comes out as red, green, blue from the file's blue, green, red
    bytes pal(768);
    // Colour 5 sits at bytes 15 to 17. Three different values make a swapped channel visible.
    pal[3 * 5] = 10, pal[3 * 5 + 1] = 20, pal[3 * 5 + 2] = 30;
    bytes file2 = anm_build_file(pal, {frames[0]});
    ASSERT_EQ(anm_load_image(*s, file2), 0);
    EXPECT_EQ(s->palette[15], 10);
    EXPECT_EQ(s->palette[16], 20);
    EXPECT_EQ(s->palette[17], 30);
}

TEST(AnimDecoder, DamagedFilesAreRefusedWithAReason) {
    // a valid three-record file to damage: page 0 at 2816, its size table at 2824
    bytes fill;
    // Record 0 paints the picture with 1, record 1 sets pixels 0 and 1 to 5 and 6, and record 2
    // skips one pixel and writes 9.
    anm_code_fill(fill, 64000, 1);
    const bytes r0 = anm_make_record(cat({fill, END}));
    const bytes r1 = anm_make_record(cat({{2, 5, 6}, END}));
    const bytes r2 = anm_make_record(cat({{0x81, 1, 9}, END}));
    const bytes good = anm_pack_file({}, {r0, r1, r2});
    // The page header takes 8 bytes and the three 16-bit sizes take 6, so record 0 starts at 2830.
    constexpr size_t PAGE = 2816, SIZES = PAGE + 8, RECORDS = SIZES + 6;
    auto put16 = [](bytes& f, size_t at, uint16_t v) {
        f[at] = (uint8_t)v;
        f[at + 1] = (uint8_t)(v >> 8);
    };
    // Record 0 stays valid, so decoding has to get through it before it meets the damaged codes.
    auto with_record1 = [&](const bytes& codes) { return anm_pack_file({}, {r0, anm_make_record(codes), r2}); };
    struct row {
        const char* what;
        bytes file;
    };
    std::vector<row> rows;
    rows.push_back({"shorter than its tables", bytes(good.begin(), good.begin() + 2000)});
    {
        bytes f = good;
        put16(f, 6, 300);
        rows.push_back({"more than 256 pages", f});
    }
    {
        bytes f = good;
        f[8] = f[9] = f[10] = f[11] = 0xFF;
        rows.push_back({"negative record count", f});
    }
    {
        bytes f = good;
        // Claims nine records where the page holds three, so the first three are still good.
        f[8] = 9;
        rows.push_back({"records no page holds", f});
    }
    rows.push_back({"page cut short", bytes(good.begin(), good.end() - 5)});
    rows.push_back({"page header cut", bytes(good.begin(), good.begin() + PAGE + 4)});
    {
        bytes f = good;
        put16(f, PAGE + 4, 65000);
        rows.push_back({"page body larger than a page", f});
    }
    {
        bytes f = good;
        put16(f, PAGE, 2);   // the page's own header says it starts at record 2
        rows.push_back({"page header disagrees with the table", f});
    }
    {
        bytes f = good;
        put16(f, SIZES, 60000);   // record 1 would start far past the body
        rows.push_back({"record offset past the body", f});
    }
    {
        bytes f = good;
        f[RECORDS + r0.size() + 1] = 1;   // record 1 flagged with a huge extra count
        put16(f, RECORDS + r0.size() + 2, 40000);
        rows.push_back({"extra bytes past the body", f});
    }
    // Ten pixels are left for a copy of 20. The source bytes are all there, so the picture's end
    // is the limit under test. The parentheses matter: bytes(20, 1) is twenty ones, while braces
    // would give two bytes.
    rows.push_back({"copy past the image", with_record1(cat({skip(63990), {20}, bytes(20, 1), END}))});
    rows.push_back({"long copy past the image", with_record1(cat({skip(63990), long_code(0x8000 + 20), bytes(20, 1), END}))});
    rows.push_back({"fill past the image", with_record1(cat({skip(63990), {0, 20, 1}, END}))});
    // Each fill covers 16383 pixels: three reach 49149 and the fourth would end at 65532, past
    // 64000.
    rows.push_back({"long fill past the image", with_record1(cat({long_code(0xC000 + 0x3FFF), {1}, long_code(0xC000 + 0x3FFF), {1}, long_code(0xC000 + 0x3FFF), {1}, long_code(0xC000 + 0x3FFF), {1}, END}))});
    // The second skip already lands at 65534.
    rows.push_back({"skip past the image", with_record1(cat({long_code(0x7FFF), long_code(0x7FFF), {0xFF}, END}))});
    rows.push_back({"no end code", with_record1({2, 1, 2})});
    // The count asks for 100 bytes and three follow.
    rows.push_back({"copy reads past the body", with_record1({100, 1, 2, 3})});
    rows.push_back({"long code cut", with_record1({0x80, 0x00})});
    rows.push_back({"fill cut", with_record1({0x00, 0x05})});

    for (const row& r : rows) {
        auto s = fresh_state();
        int result = anm_load_image(*s, r.file);
        // Some damage shows only when a record is decoded, so a successful load is followed by
        // decoding in order until something fails. The limit of 16 keeps a false record count from
        // making the loop long.
        for (int32_t f = 0; result == 0 && f < s->recordcount && f < 16; f++) result = anm_decode_frame(*s, f);
        EXPECT_EQ(result, -1) << r.what;
        EXPECT_NE(s->error[0], 0) << r.what;
    }
    // the undamaged file decodes whole
    auto s = fresh_state();
    ASSERT_EQ(anm_load_image(*s, good), 0);
    ASSERT_EQ(anm_advance_to(*s, 3), 0) << s->error;
    // Pixel 0 keeps record 1's 5, pixel 1 has its 6 replaced by 9, and pixel 2 still shows the
    // fill.
    EXPECT_EQ(s->frameimage[0], 5);
    EXPECT_EQ(s->frameimage[1], 9);
    EXPECT_EQ(s->frameimage[2], 1);
}
