// Regression lock of whole views over the renderer benchmark's level (many
// thin rooms seen through every portal, pillars, slopes, sky, and in its
// second form about 420 sprites of the three kinds and windows, some
// translucent), which the demo levels do not reach: frame checksums at three
// sizes and three horizons against render_bench_frames.txt, and of views as
// wide as the renderer's column arrays against render_bench_wide_frames.txt.
// A faster renderer must draw every pixel as before. A file is rewritten only
// when the level in bench/bench_level.h changes on purpose, from an unchanged
// renderer, with
//   VASK_WRITE_BENCH_FRAME_CHECKSUMS=1 ./build/render_bench_frames_test
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "../../bench/bench_level.h"
#include "cache1d.h"
#include "frame_checksum_file.h"
#include "render/render.h"

namespace {

std::string golden_path(const char* name) { return std::string(VASK_SOURCE_DIR) + "/tests/engine/" + name; }

struct framesize {
    int w, h, views;
};
constexpr int HORIZONS[] = {40, 100, 160};

// Draws the first `views` views of the level, plain and with its sprites, at
// each size and horizon, and compares their checksums with the file's (or
// writes the file).
void check_frames(const char* file, std::span<const framesize> sizes) {
    const std::string path = golden_path(file);
    // "plain|sprites WxH hHORIZON" -> the checksums of its views in order
    std::map<std::string, std::vector<uint32_t>> recorded = read_frame_checksums(path).frames;
    const bool rewrite = getenv("VASK_WRITE_BENCH_FRAME_CHECKSUMS") != nullptr;
    if (!rewrite) {
        ASSERT_FALSE(recorded.empty()) << "no checksums in " << path;
    }

    benchlevel::build_tables();
    // The recorded views were placed over an empty world, so no floor lifts
    // their eyes: each stands at the same height whatever a test before this
    // one left built.
    reset_world();
    const std::vector<benchlevel::view> views = benchlevel::views();
    std::ostringstream out;
    char buf[64];
    std::vector<uint8_t> pixels;
    int differing = 0, withsprites = 0;
    for (const bool sprites : {false, true}) {
        benchlevel::build_level(sprites);
        for (const auto& size : sizes) {
            pixels.assign((size_t)size.w * size.h, 0);
            ASSERT_EQ(set_render_frame(pixels.data(), size.w, size.h, size.w), 0);
            for (const int horizon : HORIZONS) {
                snprintf(buf, sizeof buf, "%s %dx%d h%d", sprites ? "sprites" : "plain", size.w, size.h, horizon);
                const std::string key = buf;
                out << key;
                const std::vector<uint32_t>& want = recorded[key];
                for (int k = 0; k < size.views && k < (int)views.size(); k++) {
                    const benchlevel::view& v = views[(size_t)k];
                    std::fill(pixels.begin(), pixels.end(), 0);
                    render_view(v.x, v.y, v.z, v.angle, horizon, 0);
                    if (sprites) {
                        withsprites += drawnspritecount > 0;
                        render_sprites_and_masks();
                    }
                    const uint32_t crc = crc32_update(pixels.data(), pixels.size(), 0);
                    snprintf(buf, sizeof buf, " %08x", crc);
                    out << buf;
                    if (!rewrite && ((size_t)k >= want.size() || want[(size_t)k] != crc) && ++differing <= 10)
                        ADD_FAILURE() << key << ", view " << k << " (" << v.x << ", " << v.y << ", " << v.z
                                      << ", angle " << v.angle << ") draws differently";
                }
                out << "\n";
            }
        }
    }
    EXPECT_EQ(differing, 0) << "views drawn differently";
    // the lock covers the mask pass: every view of the second form has sprites
    int spriteframes = 0;
    for (const auto& size : sizes) spriteframes += size.views * (int)std::size(HORIZONS);
    EXPECT_EQ(withsprites, spriteframes);
    if (rewrite) {
        ASSERT_TRUE(write_frame_checksums(path, out.str())) << path;
    }
}

// The largest size draws a few of the views only: its frames cost most, and
// the smaller sizes already walk every view through the same passes.
constexpr framesize SIZES[] = {{320, 200, 16}, {640, 480, 16}, {1920, 1080, 4}};

TEST(BenchLevelFrames, EveryViewDrawsAsRecorded) { check_frames("render_bench_frames.txt", SIZES); }

// The column walks take eight columns a step; in a view as wide as the column
// arrays the last step's eight columns must be pulled back to end at the
// arrays' last column (a step reaching past them stops the sanitizer build).
// A low frame keeps it cheap.
constexpr framesize WIDESIZES[] = {{MAXXDIM, 48, 8}};

TEST(BenchLevelFrames, ViewsAsWideAsTheColumnArraysDrawAsRecorded) {
    check_frames("render_bench_wide_frames.txt", WIDESIZES);
}

}  // namespace
