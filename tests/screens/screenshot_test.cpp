// Screenshots on SDL's dummy screen: an 8-bit BMP that reads back to the
// frame and its palette, a second shot in the same second refused without
// touching the first file, a folder that cannot be made reported as a
// failure, and the name's characters (players' names from peers reduced to
// safe ones).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "SDL.h"
#include "cache1d.h"
#include "engine/sdl_driver_test_util.h"
#include "hud/hud_messages.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "player/player.h"
#include "screens/screenshot.h"
#include "script/script_data.h"
#include "render/screen.h"
#include "sdl_driver.h"
#include "shell/rts.h"
#include "shell/gameoptions.h"

namespace fs = std::filesystem;

namespace {
time_t fixedtime() { return 1797537600; }   // a fixed second; the name uses the local time of TZ=UTC

class Screenshot : public ::testing::Test {
protected:
    fs::path dir, old;
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("TZ", "UTC", 1);
        tzset();
        drivertest::capture_console();
        driver_startup(0, nullptr);
    }
    static void TearDownTestSuite() {
        close_video();
        SDL_Quit();
        engine_reset_hooks();
    }
    void SetUp() override {
        dir = fs::temp_directory_path() / ("vask_shot_" + std::to_string(getpid()));
        fs::create_directories(dir);
        old = fs::current_path();
        fs::current_path(dir);
        gamedir[0] = 0;
        screenshotclock = fixedtime;
        gameoptions = gameoptionsrec{};
        gameoptions.gameplayercount = 1;
        memset(playertab, 0, sizeof playertab);
        net_reset_single_player();
    }
    void TearDown() override {
        screenshotclock = nullptr;
        fs::current_path(old);
        fs::remove_all(dir);
    }
};
}  // namespace

TEST_F(Screenshot, AnEightBitBmpThatReadsBackToTheFrame) {
    ASSERT_EQ(change_video_mode(320, 200), 0);
    uint8_t pal[256 * 4] = {};
    for (int i = 0; i < 256; i++) {
        pal[4 * i] = (uint8_t)(i & 63);
        pal[4 * i + 1] = (uint8_t)((i * 3) & 63);
        pal[4 * i + 2] = (uint8_t)(63 - (i & 63));
    }
    upload_palette(pal);
    const int w = screenwidth, h = screenheight;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) frameplace[y * bytesperline + x] = (uint8_t)(x * 7 + y * 3);
    save_screenshot_bmp();
    EXPECT_STREQ(quotetexts[QUOTE_SCREENSHOT], "SCREEN SAVED");
    EXPECT_EQ(playertab[0].quotenumber, QUOTE_SCREENSHOT);
    const std::string name = "screenshots/xVask(v19.8) 2026.12.17 20h00m00s.bmp";
    ASSERT_TRUE(fs::exists(name)) << "files: " << [&] {
        std::string s;
        for (auto& e : fs::directory_iterator("screenshots")) s += e.path().string() + " ";
        return s;
    }();
    SDL_Surface* back = SDL_LoadBMP(name.c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->format->BitsPerPixel, 8);
    ASSERT_EQ(back->w, w);
    ASSERT_EQ(back->h, h);
    int off = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            off += ((uint8_t*)back->pixels)[y * back->pitch + x] != frameplace[y * bytesperline + x];
    EXPECT_EQ(off, 0);
    const SDL_Color& c = back->format->palette->colors[5];
    EXPECT_EQ(c.r, screensurface->format->palette->colors[5].r);
    EXPECT_EQ(c.b, screensurface->format->palette->colors[5].b);
    SDL_FreeSurface(back);

    // the same second again: refused, the first file untouched
    const auto size = fs::file_size(name);
    memset(frameplace, 0, 320);
    save_screenshot_bmp();
    EXPECT_STREQ(quotetexts[QUOTE_SCREENSHOT], "CAN'T WRITE FILE!");
    EXPECT_EQ(fs::file_size(name), size);
}

TEST_F(Screenshot, AFolderThatCannotBeMadeIsAFailure) {
    ASSERT_EQ(change_video_mode(320, 200), 0);
    std::ofstream("blocker") << "x";
    snprintf(gamedir, sizeof gamedir, "%s", "blocker");   // a file where the folder should be
    save_screenshot_bmp();
    EXPECT_STREQ(quotetexts[QUOTE_SCREENSHOT], "CAN'T WRITE FILE!");
    gamedir[0] = 0;
}

TEST_F(Screenshot, NamesOfSeveralPlayersHoldOnlySafeCharacters) {
    struct tm when {};
    when.tm_year = 126, when.tm_mon = 11, when.tm_mday = 17, when.tm_hour = 9, when.tm_min = 5, when.tm_sec = 7;
    char name[1200];
    screenshot_file_name(when, name, sizeof name);
    EXPECT_STREQ(name, "xVask(v19.8) 2026.12.17 09h05m07s.bmp");

    gameoptions.gameplayercount = 2;
    netplayercount = 2;
    playerlinkfirst = 0;
    playerlinknext[0] = 1;
    playerlinknext[1] = -1;
    snprintf(playernames[0], sizeof playernames[0], "%s", "../Al/ice");
    snprintf(playernames[1], sizeof playernames[1], "%s", "B:o\\b\x01");
    playertab[0].frags = 5, playertab[0].suicides = 2;
    playertab[1].frags = 0, playertab[1].suicides = 1;
    gameoptions.matchmodesel = 0;
    screenshot_file_name(when, name, sizeof name);
    EXPECT_STREQ(name, "xVask(v19.8) 2026.12.17 09h05m07s [.._Al_ice(3) vs B_o_b_(-1)].bmp");
    gameoptions.matchmodesel = 1;
    playernames[1][0] = 0;
    screenshot_file_name(when, name, sizeof name);
    EXPECT_STREQ(name, "xVask(v19.8) 2026.12.17 09h05m07s [.._Al_ice vs NoName].bmp");
    net_reset_single_player();
}

namespace {
std::vector<std::pair<int32_t, int32_t>> tinylines;   // (y, width) of each text shown
}  // namespace

// The cache debug list: a line for each cache object locked at 200 or more,
// 6 pixels apart, then an empty line and one for each remote sound locked
// above 199.
TEST_F(Screenshot, LockedResourcesListLockedObjectsThenRemoteSounds) {
    ASSERT_EQ(change_video_mode(320, 200), 0);
    ASSERT_EQ(cache_start_sized(1 << 20), 0);
    uint8_t fixed = 200, evictable = 199, top = 255;
    void *a = nullptr, *b = nullptr, *c = nullptr;
    allocache(&a, 1000, &fixed);      // object 0: 1008 bytes
    allocache(&b, 1000, &evictable);  // object 1: not listed
    allocache(&c, 32, &top);          // object 2
    const int32_t lumps = numlumps;
    numlumps = 4;
    rtslocks[2] = 200;
    rtslocks[3] = 199;
    tinylines.clear();
    auto* const oldrect = tinytext_update_rect;
    tinytext_update_rect = [](int32_t, int32_t y, int32_t w, int32_t) { tinylines.push_back({y, w}); };
    debug_draw_locked_resources();
    tinytext_update_rect = oldrect;
    numlumps = lumps;
    rtslocks[2] = rtslocks[3] = 0;
    cache_free();
    const auto width = [](const char* text) { return (int32_t)(4 * strlen(text)); };
    EXPECT_EQ(tinylines, (std::vector<std::pair<int32_t, int32_t>>{{0, width("Locked- 0: Leng:1008, Lock:200")},
                                                                   {6, width("Locked- 2: Leng:32, Lock:255")},
                                                                   {18, width("RTS Locked 2:")}}));
}
