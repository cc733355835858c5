// Regression lock of whole views over the demo levels: frame checksums from a
// few hundred viewpoints per level at four sizes, sprites and masked walls
// included, against render_demo_frames.txt. A faster renderer must draw every
// pixel as before. When the demo data or the pictures change on purpose, the
// file is rewritten from an unchanged renderer with
//   VASK_WRITE_FRAME_CHECKSUMS=1 ./build/render_demo_frames_test
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cache1d.h"
#include "demodata.h"
#include "frame_checksum_file.h"
#include "geometry.h"
#include "render/render.h"
#include "tables.h"
#include "tiles.h"
#include "world.h"

namespace fs = std::filesystem;

namespace {

constexpr int VIEWSPERLEVEL = 96;
constexpr int PERLINE = 8;   // checksums per line of the file
// Each level as made, and with windows (see add_windows).
const struct {
    const char* map;
    bool windows;
} LEVELS[] = {{"E1L1.MAP", false}, {"E1L2.MAP", false}, {"E1L1.MAP", true}, {"E1L2.MAP", true}};
const struct {
    int w, h;
} SIZES[] = {{320, 200}, {640, 480}, {1024, 768}, {1920, 1080}};

std::string golden_path() { return std::string(VASK_SOURCE_DIR) + "/tests/engine/render_demo_frames.txt"; }

struct viewpoint {
    int32_t x, y, z, horizon;
    int16_t angle, sector;
};

// Places spread over the level by area, at heights between floor and ceiling,
// looking every way, the horizon raised and lowered.
std::vector<viewpoint> viewpoints() {
    int32_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
    for (int w = 0; w < wallcount; w++) {
        x0 = std::min(x0, walltab[w].locx), x1 = std::max(x1, walltab[w].locx);
        y0 = std::min(y0, walltab[w].locy), y1 = std::max(y1, walltab[w].locy);
    }
    uint32_t rng = 2718281u;
    auto next = [&](uint32_t n) { return rng = rng * 1103515245u + 12345u, (rng >> 8) % n; };
    std::vector<viewpoint> v;
    for (int tries = 0; (int)v.size() < VIEWSPERLEVEL && tries < 100000; tries++) {
        viewpoint p{};
        p.x = x0 + (int32_t)next((uint32_t)(x1 - x0));
        p.y = y0 + (int32_t)next((uint32_t)(y1 - y0));
        p.sector = -1;
        find_point_sector(p.x, p.y, &p.sector);
        if (p.sector < 0) continue;
        const int32_t c = ceiling_height_at(p.sector, p.x, p.y), f = floor_height_at(p.sector, p.x, p.y);
        if (f - c < 4096) continue;
        p.z = c + 1024 + (int32_t)next((uint32_t)(f - c - 2048));
        p.angle = (int16_t)next(2048);
        p.horizon = 40 + (int32_t)next(121);
        v.push_back(p);
    }
    return v;
}

// The demo levels have no masked walls and no translucent sprites: this
// variant gives every fourth portal a masked layer (every third of those
// translucent, every other of those blended the other way) in the picture of
// the first face sprite, and makes every fifth sprite translucent.
void add_windows() {
    int16_t glass = 0;
    for (int i = 0; i < MAXSPRITES && glass == 0; i++)
        if (sprite_in_use(i) && (spritetab[i].cstat & SPRITE_KINDMASK) == SPRITE_FACE) glass = spritetab[i].tile;
    for (int w = 0, portal = 0; w < wallcount; w++) {
        wallrec& wall = walltab[w];
        if (wall.othersector < 0 || w > wall.otherwall || portal++ % 4 != 0) continue;
        for (int side : {w, (int)wall.otherwall}) {
            walltab[side].cstat |= WALL_MASKED;
            if (portal % 3 == 0) walltab[side].cstat |= WALL_TRANSLUCENT | (portal % 2 ? WALL_TRANSREVERSE : 0);
            walltab[side].overtile = glass;
        }
    }
    for (int i = 0, k = 0; i < MAXSPRITES; i++)
        if (sprite_in_use(i) && k++ % 5 == 0) spritetab[i].cstat |= SPRITE_TRANSLUCENT;
}

struct DemoFrames : ::testing::Test {
    fs::path dir;
    uint32_t datacrc = 0;   // of the demo group file: tells a data change from a renderer change

    void SetUp() override {
        dir = fs::temp_directory_path() / ("vask_demo_frames_" + std::to_string(getpid()));
        fs::create_directories(dir);
        std::string err;
        ASSERT_TRUE(write_demo_data(dir.string(), &err)) << err;
        const fs::path grp = dir / DEMOGRPNAME;
        std::ifstream in(grp, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        datacrc = crc32_update(bytes.data(), bytes.size(), 0);
        ASSERT_GE(load_group_file(grp.string().c_str()), 0);
        ASSERT_EQ(init_math_tables(), 0);
        ASSERT_EQ(read_palette_file(), 0);
        ASSERT_EQ(load_art_files(), 0);
    }
    void TearDown() override { fs::remove_all(dir); }
};

TEST_F(DemoFrames, EveryViewDrawsAsRecorded) {
    // "LEVEL WxH FIRST" -> the checksums of views FIRST .. FIRST + PERLINE - 1
    frame_checksum_file file = read_frame_checksums(golden_path());
    std::map<std::string, std::vector<uint32_t>>& recorded = file.frames;
    const bool rewrite = getenv("VASK_WRITE_FRAME_CHECKSUMS") != nullptr;
    if (!rewrite) {
        ASSERT_FALSE(recorded.empty()) << "no checksums in " << golden_path();
        ASSERT_EQ(file.data, datacrc)
            << "the demo data changed since the checksums were recorded: rewrite them with an unchanged renderer "
               "(VASK_WRITE_FRAME_CHECKSUMS=1 ./build/render_demo_frames_test)";
    }

    std::ostringstream out;
    char buf[64];
    snprintf(buf, sizeof buf, "data %08x\n", datacrc);
    out << buf;
    std::vector<uint8_t> pixels;
    int differing = 0, withsprites = 0;
    for (const auto& lv : LEVELS) {
        int32_t sx, sy, sz;
        int16_t sa, ss;
        ASSERT_GE(load_map_file(lv.map, &sx, &sy, &sz, &sa, &ss), 0) << lv.map;
        if (lv.windows) add_windows();
        const std::string level = std::string(lv.map) + (lv.windows ? "+windows" : "");
        const std::vector<viewpoint> views = viewpoints();
        ASSERT_EQ((int)views.size(), VIEWSPERLEVEL) << level;
        for (const auto& size : SIZES) {
            pixels.assign((size_t)size.w * size.h, 0);
            ASSERT_EQ(set_render_frame(pixels.data(), size.w, size.h, size.w), 0);
            for (int first = 0; first < VIEWSPERLEVEL; first += PERLINE) {
                snprintf(buf, sizeof buf, "%s %dx%d %d", level.c_str(), size.w, size.h, first);
                const std::string key = buf;
                out << key;
                const std::vector<uint32_t>& want = recorded[key];
                for (int k = first; k < first + PERLINE && k < VIEWSPERLEVEL; k++) {
                    const viewpoint& p = views[k];
                    std::fill(pixels.begin(), pixels.end(), 0);
                    render_view(p.x, p.y, p.z, p.angle, p.horizon, p.sector);
                    withsprites += drawnspritecount > 0;
                    render_sprites_and_masks();
                    const uint32_t crc = crc32_update(pixels.data(), pixels.size(), 0);
                    snprintf(buf, sizeof buf, " %08x", crc);
                    out << buf;
                    const size_t i = (size_t)(k - first);
                    if (!rewrite && (i >= want.size() || want[i] != crc) && ++differing <= 10)
                        ADD_FAILURE() << level << " at " << size.w << "x" << size.h << ", view " << k << " (" << p.x
                                      << ", " << p.y << ", " << p.z << ", angle " << p.angle << ", horizon "
                                      << p.horizon << ", sector " << p.sector << ") draws differently";
                }
                out << "\n";
            }
        }
    }
    EXPECT_EQ(differing, 0) << "views drawn differently";
    // the lock covers the mask pass: most views have sprites to sort and clip
    EXPECT_GT(withsprites, (int)(std::size(LEVELS) * std::size(SIZES)) * VIEWSPERLEVEL / 2);
    if (rewrite) {
        ASSERT_TRUE(write_frame_checksums(golden_path(), out.str())) << golden_path();
    }
}

}  // namespace
