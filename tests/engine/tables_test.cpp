// Math tables, tables.dat and palette.dat readers, brightness and shutdown.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "cache1d.h"
#include "engine_hooks.h"
#include "engine/game_folder_fixture.h"
#include "grpwriter.h"
#include "demotextures.h"
#include "palwriter.h"
#include "tables.h"
#include "tiles.h"

namespace fs = std::filesystem;

namespace {

// Writes generated table and palette files into a per-test game folder, runs the engine's readers
// on them and compares the resulting global arrays with worked values. Because those arrays are
// globals, the fixture resets them before the base class cleans up, so a test that needs tables
// must load them itself. Readers return 0 on success, or -1 with the reason in tableserror, and a
// refused file must leave earlier data in place. The one exception to free ordering is
// init_math_tables, which does its work a single time per process, so the test that watches its
// first call has to come first.
class TablesFiles : public GameFolderTest {
protected:
    void TearDown() override {
        reset_engine_tables();
        GameFolderTest::TearDown();
    }
};

// vector_angle of the geometry queries, on this table, for checking the generator.
int32_t model_vector_angle(int32_t dx, int32_t dy) {
    if ((dx | dy) == 0) return 0;
    // Straight up or down would divide by zero below, so it is answered here: dy > 0 gives 512, dy
    // < 0 gives 512 + 1024 = 1536, in a circle of 2048 units.
    if (dx == 0) return 512 + ((dy < 0) << 10);
    if (dy == 0) return (dx < 0) << 10;
    if (std::abs(dx) > std::abs(dy)) {
        // Dividing by the longer side keeps q within -159..159 around the table's middle, and the
        // 64-bit product cannot overflow. For (-1000, 1) q is 0, the table gives 0, and 0 - 1024
        // masked with 2047 is 1024.
        int32_t q = (int32_t)((int64_t)160 * dy / dx);
        return ((arctanlookup[640 + q] >> 6) - (dx < 0 ? 1024 : 0)) & 2047;
    }
    // Diagonals land here because the test above is strict. For (5, 5) q is 160, entry 480 shifted
    // down must be -256, and adding 512 gives the expected 256.
    int32_t q = (int32_t)((int64_t)160 * dx / dy);
    return ((arctanlookup[640 - q] >> 6) - (dy < 0 ? 1024 : 0) + 512) & 2047;
}

}  // namespace

// Runs first in this program: init_math_tables works once per run.
TEST_F(TablesFiles, InitOnceThenTablesFromTheFile) {
    put("TABLES.DAT", build_tables_dat());
    // With this flag on, file reads show up in the log, which is how the test tells a call that
    // reads from one that doesn't.
    debugfileaccess = 1;
    ASSERT_EQ(init_math_tables(), 0);
    EXPECT_NE(logged.find("FILE ACCESS: [read] File: ("), std::string::npos);
    logged.clear();
    // A marker the file could not have produced: its entry 0 is 0, so a repeated read would wipe
    // out the 77.
    sinelookup[0] = 77;
    EXPECT_EQ(init_math_tables(), 0);   // a second call reads nothing
    EXPECT_EQ(logged, "");
    EXPECT_EQ(sinelookup[0], 77);
    debugfileaccess = 0;

    // Unlike init_math_tables, this reader loads on every call, so the marker is replaced by the
    // file's 0.
    ASSERT_EQ(read_tables_file(), 0);
    EXPECT_EQ(sinelookup[0], 0);
    EXPECT_EQ(sinelookup[512], 16384);
    EXPECT_EQ(sinelookup[(0 + 512) & 2047], sinelookup[512]);   // cosine(0)
    EXPECT_EQ(sinelookup[1536], -16384);
    // The 1280 entries mirror around the middle with opposite sign, entry 0 against 1279 and 639
    // against 640, so the table has no single centre entry.
    for (int k = 0; k < 640; k++) ASSERT_EQ(arctanlookup[1279 - k], -arctanlookup[k]) << k;
    auto font = tiny_font();
    EXPECT_EQ(0, memcmp(tinyfont, font.data(), 1024));
    for (int c = 0; c < 64; c++) EXPECT_EQ(brightnesstable[0][c], c);
    // Brighter levels keep both ends of the 6-bit range fixed and may only raise what lies
    // between; entry 20 is the sample for that.
    for (int L = 1; L < 16; L++) {
        EXPECT_EQ(brightnesstable[L][0], 0);
        EXPECT_EQ(brightnesstable[L][63], 63);
        EXPECT_GE(brightnesstable[L][20], brightnesstable[L - 1][20]);
    }
    // the generated arctangent gives the geometry queries' example angles
    const int32_t ex[][3] = {{1, 0, 0},       {0, 1, 512},     {-1, 0, 1024},   {0, -1, 1536},
                             {5, 5, 256},     {-5, 5, 768},    {5, -5, 1792},   {-5, -5, 1280},
                             {1000, 1, 0},    {-1000, 1, 1024}};
    for (auto& e : ex) EXPECT_EQ(model_vector_angle(e[0], e[1]), e[2]) << e[0] << "," << e[1];
}

TEST(MathTables, SquareRootsAndReciprocals) {
    // This test has no game folder of its own, so a failed file read is accepted as long as it
    // left a message.
    ASSERT_EQ(init_math_tables() == 0 || tableserror[0] != 0, true);   // the root tables are built either way
    // Small roots are exact and rounded down, 1000 giving 31, but large ones are approximate: 1 <<
    // 30 gives 32774 where the true root is 32768. These values pin the approximation itself.
    const uint32_t roots[][2] = {{0, 0},         {16, 4},          {100, 10},        {1000, 31},
                                 {10000, 100},   {(1u << 24) - 1, 4095}, {1u << 24, 4096}, {1u << 30, 32774},
                                 {0xFFFFFFFFu, 65530}};
    for (auto& r : roots) EXPECT_EQ(table_sqrt(r[0]), (int32_t)r[1]) << r[0];
    // The counter is 64-bit so it can pass 0xFFFFFFFF and end the loop, and the step grows with v
    // to keep the number of samples small.
    for (uint64_t v = 0; v <= 0xFFFFFFFFull; v += 9973 + (v >> 6)) {
        int32_t exact = (int32_t)std::sqrt((double)v);
        ASSERT_LE(std::abs(table_sqrt((uint32_t)v) - exact), 9) << v;
    }
    EXPECT_EQ(reciprocaltable[0], 1 << 30);
    // Entry i holds 2^41 / (2048 + i), so the last one divides by 4095 and the first comes to
    // exactly 1 << 30.
    EXPECT_EQ(reciprocaltable[2047], (int32_t)((1ll << 41) / 4095));
    EXPECT_EQ(approx_reciprocal(1), 1 << 30);
    // A negative argument gives the bitwise complement of the positive result, not its negation,
    // hence the extra -1.
    EXPECT_EQ(approx_reciprocal(-1), -(1 << 30) - 1);
    // Zero has a defined answer, the same as for 2, so callers get a number instead of a division
    // fault.
    EXPECT_EQ(approx_reciprocal(0), 1 << 29);
    EXPECT_EQ(approx_reciprocal(2), 1 << 29);
    EXPECT_EQ(approx_reciprocal(1024), 1 << 20);
    for (int32_t x = 3; x < 2000000000; x += x / 3) {
        double want = 1073741824.0 / x;
        // The allowance is a tenth of a percent for the table's limited precision, plus 1 for
        // rounding once the results become small.
        EXPECT_NEAR(approx_reciprocal(x), want, want / 1000 + 1) << x;
        EXPECT_EQ(approx_reciprocal(-x), ~approx_reciprocal(x)) << x;
    }
}

TEST_F(TablesFiles, TablesFileFaults) {
    EXPECT_EQ(read_tables_file(), -1);
    EXPECT_STREQ(tableserror, "tables.dat: not found");
    std::vector<uint8_t> t = build_tables_dat();
    t.resize(8000);
    put("tables.dat", t);
    // A good file would put 16384 here, so a surviving 5 proves the size is checked before
    // anything is copied.
    sinelookup[512] = 5;
    EXPECT_EQ(read_tables_file(), -1);
    EXPECT_STREQ(tableserror, "tables.dat: 8000 bytes, expected 8448");
    EXPECT_EQ(sinelookup[512], 5);   // nothing taken from a short file
    EXPECT_NE(logged.find("tables.dat: 8000 bytes"), std::string::npos);
}

TEST_F(TablesFiles, PaletteFileReadAndRefused) {
    palette_dat p = test_palette(32);
    put("PALETTE.DAT", build_palette_dat(p));
    ASSERT_EQ(read_palette_file(), 0);
    EXPECT_EQ(paletteloaded, 1);
    EXPECT_EQ(shadecount, 32);
    EXPECT_EQ(0, memcmp(basepalette, p.palette.data(), 768));
    ASSERT_NE(shadetables[0], nullptr);
    // Shade rows are 256 bytes each, indexed by shade * 256 + colour. The test palette stores
    // their sum in a byte: 5 + 10 = 15, and 31 + 255 = 286 wraps to 30.
    EXPECT_EQ(shadetables[0][5 * 256 + 10], 15);
    EXPECT_EQ(shadetables[0][31 * 256 + 255], 30);
    ASSERT_NE(blendtable, nullptr);
    EXPECT_EQ(blendtable[3 * 256 + 7], 17);

    struct bad {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    auto with_count = [&](int16_t n) {
        auto b = build_palette_dat(p);
        // The shade count follows the 768 palette bytes, low byte first; -3 is stored as FD FF and
        // must be read back as signed.
        b[768] = (uint8_t)n;
        b[769] = (uint8_t)(n >> 8);
        return b;
    };
    auto cut = [&](size_t len) {
        auto b = build_palette_dat(p);
        b.resize(len);
        return b;
    };
    // Sizes follow from 768 + 2 + 256 per shade + 65536. 32 shades need 74498 bytes, so a claim of
    // 33 needs 74754 and a cut to 74497 is short by a single byte.
    const bad cases[] = {
        {"zero shades", with_count(0), "palette.dat: shade count 0, expected at least 1"},
        {"negative shades", with_count(-3), "palette.dat: shade count -3, expected at least 1"},
        {"more shades than the file holds", with_count(33),
         "palette.dat: 74498 bytes, 33 shade rows and the translucency table need 74754"},
        {"blend table cut", cut(74497), "palette.dat: 74497 bytes, 32 shade rows and the translucency table need 74498"},
        {"palette cut", cut(500), "palette.dat: 500 bytes, too short for the palette and shade count"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put("PALETTE.DAT", c.bytes);
        EXPECT_EQ(read_palette_file(), -1);
        EXPECT_STREQ(tableserror, c.message);
        // the tables read before stay in force
        EXPECT_EQ(shadecount, 32);
        EXPECT_EQ(shadetables[0][5 * 256 + 10], 15);
    }
    fs::remove(dir / "PALETTE.DAT");
    EXPECT_EQ(read_palette_file(), -1);
    EXPECT_STREQ(tableserror, "palette.dat: not found");
}

TEST_F(TablesFiles, BrightnessBuildsTheHardwarePalette) {
    put("TABLES.DAT", build_tables_dat());
    ASSERT_EQ(read_tables_file(), 0);
    uint8_t pal[768];
    // The remainder keeps the values in 0..63, and neighbouring components differ, so a swapped
    // channel would be noticed.
    for (int i = 0; i < 768; i++) pal[i] = (uint8_t)(i * 7 % 64);
    apply_brightness(0, pal);
    EXPECT_EQ(brightnesslevel, 0);
    // Level 0 changes no value, which leaves just the reordering visible: red, green, blue in
    // threes becomes blue, green, red, zero in fours.
    for (int c = 0; c < 256; c++) {
        ASSERT_EQ(brightnesspalette[c * 4 + 0], pal[c * 3 + 2]);
        ASSERT_EQ(brightnesspalette[c * 4 + 1], pal[c * 3 + 1]);
        ASSERT_EQ(brightnesspalette[c * 4 + 2], pal[c * 3 + 0]);
        ASSERT_EQ(brightnesspalette[c * 4 + 3], 0);
    }
    // The pairs fit a level cut to its low byte and then limited to 15: 259 becomes 3, while -1
    // becomes 255 and ends at 15.
    const int32_t levels[][2] = {{20, 15}, {-1, 15}, {7, 7}, {256 + 3, 3}, {15, 15}};
    for (auto& l : levels) {
        apply_brightness(l[0], pal);
        EXPECT_EQ(brightnesslevel, l[1]) << l[0];
        EXPECT_EQ(brightnesspalette[4 * 1 + 2], brightnesstable[l[1]][pal[3]]);
    }
    // a damaged palette (values above 63) stays inside the ramp and 6-bit
    uint8_t bright[768];
    memset(bright, 200, sizeof bright);
    apply_brightness(15, bright);
    // The value is clamped to 63, not masked; masking 200 with 63 would pick entry 8.
    EXPECT_EQ(brightnesspalette[0], brightnesstable[15][63]);
}

TEST_F(TablesFiles, ShutdownFreesTablesAndCache) {
    put("PALETTE.DAT", build_palette_dat(test_palette(4)));
    ASSERT_EQ(read_palette_file(), 0);
    ASSERT_EQ(cache_start_sized(1 << 16), 0);
    uint8_t* p = nullptr;
    uint8_t lk = 200;
    // The cache keeps the address of p, which lets shutdown clear the pointer itself. The lock
    // value of 200 must not prevent that.
    allocache(&p, 100, &lk);
    engine_shutdown();
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(cacnum, 0);
    EXPECT_EQ(blendtable, nullptr);
    EXPECT_EQ(shadetables[0], nullptr);
    EXPECT_EQ(paletteloaded, 0);
    EXPECT_EQ(artfileslot, -1);
}

TEST_F(TablesFiles, DemoEngineFilesRead) {
    for (const auto& e : demo_engine_files()) put(e.name.c_str(), e.data);
    ASSERT_EQ(read_palette_file(), 0);
    ASSERT_EQ(read_tables_file(), 0);
    EXPECT_EQ(shadecount, 32);
    for (int c = 0; c < 256; c++) {
        ASSERT_EQ(shadetables[0][c], c);   // row 0 leaves colours alone
        if (c == DEMO_TRANSPARENT) continue;
        ASSERT_LE(basepalette[c * 3], 63);
        int half = shadetables[0][16 * 256 + c];
        // Ramps are 16 colours long, so equal quotients mean the same ramp. The next check uses
        // green to confirm that shade 16 is no brighter than the original.
        ASSERT_EQ(half / 16, c / 16);       // shades stay in their ramp
        ASSERT_LE(basepalette[half * 3 + 1], basepalette[c * 3 + 1]);
        // a colour blended with itself keeps its look
        ASSERT_EQ(0, memcmp(&basepalette[blendtable[c * 256 + c] * 3], &basepalette[c * 3], 3)) << c;
    }
    // One count byte, then 19 remaps of a number and 256 entries, then 5 palettes of 768 bytes.
    EXPECT_EQ(demo_lookup_dat().size(), 1u + 19 * 257 + 5 * 768);   // palettes 1..16 and 21..23
}
