// Start-up and the intro: the setup file's name, the pictures of the second
// title screen over time, and the whole intro run on a virtual clock into a
// memory frame (how long each title shows, what a key skips, no titles
// without cinematics).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "cache1d.h"
#include "config/config.h"
#include "engine/render2_fixture.h"
#include "engine_hooks.h"
#include "net/mmulti.h"
#include "platform/platform.h"
#include "player/player.h"
#include "script/script_compiler.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "shell/grpsearch.h"
#include "shell/startup.h"
#include "timer.h"

namespace fs = std::filesystem;

TEST(Startup, SetupFileNameFromTheGameFolder) {
    std::string logtext;
    static std::string* sink;
    sink = &logtext;
    engine_hooks h{};
    h.log = [](const char* t) { *sink += t; };
    engine_set_hooks(h);
    fs::path dir = fs::temp_directory_path() / ("vask_startup_" + std::to_string(getpid()));
    fs::create_directories(dir);
    char saved[sizeof gamedir];
    memcpy(saved, gamedir, sizeof gamedir);

    gamedir[0] = 0;
    choose_setup_file_name();
    EXPECT_STREQ(setupfilename, "vask3d.cfg");
    EXPECT_NE(logtext.find("Using Setup file: 'vask3d.cfg'\n"), std::string::npos);

    snprintf(gamedir, sizeof gamedir, "%s", dir.c_str());
    logtext.clear();
    choose_setup_file_name();   // the folder has no setup file
    EXPECT_STREQ(setupfilename, "vask3d.cfg");
    EXPECT_NE(logtext.find("Config file: " + (dir / "vask3d.cfg").string() + " does not exist, using main config.\n"),
              std::string::npos);
    std::ofstream(dir / "vask3d.cfg") << "[Misc]\n";
    choose_setup_file_name();
    EXPECT_EQ(std::string(setupfilename), (dir / "vask3d.cfg").string());

    // a folder whose joined name does not fit is not cut into another name
    std::string longdir(sizeof setupfilename, 'd');
    snprintf(gamedir, sizeof gamedir, "%s", longdir.c_str());
    choose_setup_file_name();
    EXPECT_STREQ(setupfilename, "vask3d.cfg");

    memcpy(gamedir, saved, sizeof gamedir);
    fs::remove_all(dir);
    engine_reset_hooks();
}

TEST(Startup, SecondTitlePicturesOverTime) {
    struct timecase {
        int32_t t;
        bool edition;
        std::vector<titlepicture> pics;
        uint32_t sounds;   // started at this pass, the earlier passes' sounds already played
    };
    const timecase cases[] = {
        {120, true, {}, 0},
        {121, true, {{TILE_TITLEWORD1, 160, 104, 1024}}, 1},
        {179, true, {{TILE_TITLEWORD1, 160, 104, 59 * 1024}}, 0},
        {180, true, {{TILE_TITLEWORD1, 160, 104, 61440}}, 0},
        {221, true, {{TILE_TITLEWORD1, 160, 104, 61440}, {TILE_TITLEWORD2, 160, 129, 2048}}, 2},
        {279, true, {{TILE_TITLEWORD1, 160, 104, 61440}, {TILE_TITLEWORD2, 160, 129, 61440}}, 0},
        {280, true,
         {{TILE_TITLEWORD1, 160, 104, 61440}, {TILE_TITLEWORD2, 160, 129, 61440}, {TILE_TITLEEDITION, 160, 151, 130 * 4096}},
         4},
        {395, true,
         {{TILE_TITLEWORD1, 160, 104, 61440}, {TILE_TITLEWORD2, 160, 129, 61440}, {TILE_TITLEEDITION, 160, 151, 61440}},
         8},
        {395, false, {{TILE_TITLEWORD1, 160, 104, 61440}, {TILE_TITLEWORD2, 160, 129, 61440}}, 0},
    };
    for (const timecase& c : cases) {
        SCOPED_TRACE(c.t);
        titlepicture out[3];
        // every sound of an earlier time has been played
        uint32_t played = 0, now = 0;
        for (int32_t t = 0; t < c.t; t++) title2_pictures(t, c.edition, out, &played, &now);
        int32_t n = title2_pictures(c.t, c.edition, out, &played, &now);
        ASSERT_EQ(n, (int32_t)c.pics.size());
        for (int32_t i = 0; i < n; i++) {
            EXPECT_EQ(out[i].tile, c.pics[i].tile);
            EXPECT_EQ(out[i].x, c.pics[i].x);
            EXPECT_EQ(out[i].y, c.pics[i].y);
            EXPECT_EQ(out[i].zoom, c.pics[i].zoom);
        }
        EXPECT_EQ(now, c.sounds);
    }
    // a slow frame that jumps over the growing window still plays each sound once
    uint32_t played = 0, now = 0;
    titlepicture out[3];
    title2_pictures(100, true, out, &played, &now);
    title2_pictures(500, true, out, &played, &now);
    EXPECT_EQ(now, 1u | 2u | 8u);
    title2_pictures(501, true, out, &played, &now);
    EXPECT_EQ(now, 0u);
}

TEST(Startup, EditionPictureByGroupAndScript) {
    uint32_t savedcrc = grpcrcs[0];
    uint8_t savedversion = scriptversion;
    struct editioncase {
        uint32_t crc;
        uint8_t version;
        bool shown;
    } const cases[] = {
        {grpeditions[2].crc, 13, true},    // 1.4
        {grpeditions[3].crc, 13, true},    // 1.5
        {grpeditions[1].crc, 15, false},   // 1.3D full
        {grpeditions[0].crc, 14, false},   // 1.3D shareware
        {DEMOGRPCRC, 15, true},
        {DEMOGRPCRC, 13, false},
        {0x12345678, 14, true},
    };
    for (const editioncase& c : cases) {
        grpcrcs[0] = c.crc;
        scriptversion = c.version;
        EXPECT_EQ(title_shows_edition(), c.shown) << std::hex << c.crc << " v" << int(c.version);
    }
    grpcrcs[0] = savedcrc;
    scriptversion = savedversion;
}

namespace {
constexpr uint64_t MS = 1000000ull;
constexpr uint8_t C_TITLE1 = 11, C_TITLE2 = 22, C_WORD1 = 33, C_WORD2 = 44, C_EDITION = 55;
uint64_t fakenow = 0;
int64_t keyat = -1;   // virtual ms at which a key goes down during the first title, -1 never
r2test::memframe* shownframe = nullptr;

struct sample {
    uint64_t ms;
    uint8_t corner, word1, edition;
};
std::vector<sample> trace;

class Intro : public ::testing::Test {
protected:
    r2test::testtiles tiles;
    r2test::memframe frame;
    void SetUp() override {
        r2test::init_tables();
        tiles.clear();
        tiles.uniform(TILE_TITLE1, 320, 200, C_TITLE1);
        tiles.uniform(TILE_TITLE2, 320, 200, C_TITLE2);
        tiles.uniform(TILE_TITLEWORD1, 64, 16, C_WORD1);
        tiles.uniform(TILE_TITLEWORD2, 64, 16, C_WORD2);
        tiles.uniform(TILE_TITLEEDITION, 64, 16, C_EDITION);
        frame.bind(640, 480, 0);   // 4:3: the design space covers the whole frame
        shownframe = &frame;
        net_reset_single_player();
        memset(playertab, 0, sizeof playertab);
        gameoptions.showcinematics = 1;
        introseen = 1;
        grpcrcs[0] = DEMOGRPCRC;
        scriptversion = 15;
        fakenow = 0;
        keyat = -1;
        trace.clear();
        plat_set_clock_source([] { return fakenow; });
        // every wait of the intro sleeps: the frame it shows is sampled there
        plat_set_sleep_hook([](uint32_t ms) {
            fakenow += ms * MS;
            const r2test::memframe& f = *shownframe;
            trace.push_back({fakenow / MS, f.get(2, 2), f.get(320, 104 * 12 / 5), f.get(320, 151 * 12 / 5)});
            if (keyat >= 0 && int64_t(fakenow / MS) >= keyat && f.get(2, 2) == C_TITLE1) {
                anykeyflag = 1;
                keyat = -1;
            }
        });
        start_timer_clock();
    }
    void TearDown() override {
        stop_timer_clock();
        plat_set_clock_source(nullptr);
        plat_set_sleep_hook(nullptr);
        clear_key_states();
        tiles.clear();
    }
    // First and last sample (ms) showing colour c in the corner, or in the centre with `centre`.
    static std::pair<uint64_t, uint64_t> span(uint8_t c, int where = 0) {
        uint64_t first = UINT64_MAX, last = 0;
        for (const sample& s : trace) {
            uint8_t v = where == 0 ? s.corner : where == 1 ? s.word1 : s.edition;
            if (v != c) continue;
            if (first == UINT64_MAX) first = s.ms;
            last = s.ms;
        }
        return {first, last};
    }
};
}  // namespace

TEST_F(Intro, TitlesShowForTheirTimesAndGrow) {
    play_intro_sequence();
    auto t1 = span(C_TITLE1), t2 = span(C_TITLE2), w1 = span(C_WORD1, 1), ed = span(C_EDITION, 2);
    ASSERT_NE(t1.first, UINT64_MAX) << "the first title was never shown";
    ASSERT_NE(t2.first, UINT64_MAX) << "the second title was never shown";
    // 840 and 980 ticks of 120 a second, plus the fades around them
    EXPECT_NEAR(double(t1.second - t1.first), 7000, 400);
    EXPECT_NEAR(double(t2.second - t2.first), 980 * 1000 / 120, 400);
    EXPECT_GT(t2.first, t1.second);
    // the first word grows from 1 s into the second title, the edition from about 2.3 s
    ASSERT_NE(w1.first, UINT64_MAX);
    EXPECT_NEAR(double(w1.first - t2.first), 1000 + 300, 400);
    ASSERT_NE(ed.first, UINT64_MAX);
    EXPECT_NEAR(double(ed.first - t2.first), 2333 + 300, 400);
    EXPECT_EQ(playertab[0].palptr, PALPTR_BASE);
}

TEST_F(Intro, AKeyEndsOnlyTheTitleItFalls) {
    keyat = 2000;
    play_intro_sequence();
    auto t1 = span(C_TITLE1), t2 = span(C_TITLE2);
    ASSERT_NE(t1.first, UINT64_MAX);
    EXPECT_LT(t1.second, 2000u + 300);   // its fade-out follows the key
    EXPECT_NEAR(double(t2.second - t2.first), 980 * 1000 / 120, 400);
}

TEST_F(Intro, NoTitlesWithoutCinematics) {
    gameoptions.showcinematics = 0;
    play_intro_sequence();
    EXPECT_EQ(span(C_TITLE1).first, UINT64_MAX);
    EXPECT_EQ(span(C_TITLE2).first, UINT64_MAX);
    EXPECT_LT(fakenow / MS, 100u);
}
