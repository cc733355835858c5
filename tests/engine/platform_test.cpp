#include <gtest/gtest.h>
#include <fstream>
#include <filesystem>
#include "platform/platform.h"
#include "fixmath.h"

namespace fs = std::filesystem;

TEST(Platform, CaseInsensitiveLookupAndSearch) {
    fs::path dir = fs::temp_directory_path() / "vask_plat_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "PALETTE.DAT") << "x";
    std::ofstream(dir / "Vask3D_demo.GRP") << "xy";
    std::ofstream(dir / "vask3d.cfg") << "z";
    std::ofstream(dir / "other.grp") << "z";
    EXPECT_EQ(plat_find_file_nocase((dir / "palette.dat").string()), (dir / "PALETTE.DAT").string());
    EXPECT_EQ(plat_find_file_nocase((dir / "PALETTE.DAT").string()), (dir / "PALETTE.DAT").string());
    EXPECT_EQ(plat_find_file_nocase((dir / "missing.dat").string()), "");
    auto m = plat_find_matching(dir.string(), "vask3d", ".grp");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(plat_file_size(m[0]), 2);
    fs::remove_all(dir);
}

static uint64_t fakeclock = 0;
TEST(Platform, VirtualClockAndSleep) {
    plat_set_clock_source([] { return fakeclock; });
    plat_set_sleep_hook([](uint32_t ms) { fakeclock += ms * 1000000ull; });
    fakeclock = 5;
    plat_sleep_ms(3);
    EXPECT_EQ(plat_counter_ns(), 5 + 3000000ull);
    plat_set_clock_source(nullptr);
    plat_set_sleep_hook(nullptr);
    EXPECT_GT(plat_counter_ns(), 0u);
}

TEST(FixMath, WideProductsWrapLikeThirtyTwoBits) {
    EXPECT_EQ(mulscale16(65536, 65536), 65536);
    EXPECT_EQ(mulscale16(-65536, 3), -3);
    EXPECT_EQ(mulscale(0x40000000, 4, 0), 0);   // wraps instead of overflowing
    EXPECT_EQ(dmulscale(1 << 20, 1 << 20, 1 << 20, 1 << 20, 30), 2048);
    EXPECT_EQ(divscale(1, 0, 16), INT32_MAX);
    EXPECT_EQ(scale(1 << 30, 4, 8), 1 << 29);
    EXPECT_EQ(wadd(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(klabs(INT32_MIN), INT32_MIN);
}
