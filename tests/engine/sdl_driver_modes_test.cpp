// Display start-up and video modes: the three size lists as pure functions,
// then start-up, mode sets, substitutions and the failure paths under SDL's
// dummy driver.
#include <SDL/SDL.h>

#include <vector>

#include "engine_hooks.h"
#include "engine/sdl_driver_test_util.h"
#include "sdl_driver.h"
#include "tables.h"

using namespace drivertest;

namespace {
// Points the driver's log stream at a file in a fresh temporary folder for as long as the object
// lives, so a test can read back what the list builders wrote. One object per case keeps lines
// from an earlier case out of the search.
struct loggedlist {
    std::filesystem::path path;
    loggedlist() {
        path = temp_dir("modes") / "driver.log";
        driverlogfile = fopen(path.c_str(), "w");
    }
    std::string text() {
        // The stream is buffered by stdio, so without this flush the file could still lack the
        // newest lines when it is read through its path.
        fflush(driverlogfile);
        return read_file(path);
    }
    ~loggedlist() {
        fclose(driverlogfile);
        // The driver shares this global pointer, so it is cleared once the file is closed;
        // otherwise a later log write would go to a closed stream.
        driverlogfile = nullptr;
        std::filesystem::remove_all(path.parent_path());
    }
};

// Copies the first validmodecnt entries of the two parallel arrays into one vector, so that a test
// compares length, order and contents in a single expectation.
std::vector<modesize> valid_list() {
    std::vector<modesize> v;
    for (int32_t i = 0; i < validmodecnt; i++) v.push_back({validmodewidth[i], validmodeheight[i]});
    return v;
}
std::vector<modesize> menu_list() {
    std::vector<modesize> v;
    for (int32_t i = 0; i < menumodecount; i++) v.push_back({menumodes[i].width, menumodes[i].height});
    return v;
}
}  // namespace
// found by argument lookup, so beside modesize
bool operator==(const modesize& a, const modesize& b) { return a.width == b.width && a.height == b.height; }
// GoogleTest calls this when an expectation on sizes fails, so the message shows 1366x768 instead
// of the raw bytes of the struct.
void PrintTo(const modesize& m, std::ostream* os) { *os << m.width << "x" << m.height; }

// A result of 0 means the text was accepted and -1 that it was refused. Either case of the x is
// accepted, and 2 is a valid side while 1 is not. Signs, trailing characters and a number too
// large for 32 bits are refused.
TEST(ScreenResText, ParsesOnlyPlainSizes) {
    struct c {
        const char* text;
        int ok;
        int32_t w = 0, h = 0;
    } cases[] = {
        {"800x600", 0, 800, 600}, {"1920X1080", 0, 1920, 1080}, {"2x2", 0, 2, 2},
        {"800x", -1}, {"x600", -1}, {"800x600junk", -1}, {"800x600 ", -1}, {"1x600", -1},
        {"800x1", -1}, {"", -1}, {"-800x600", -1}, {"+800x600", -1}, {"800*600", -1},
        {"99999999999x600", -1},
    };
    for (const c& k : cases) {
        int32_t w = 0, h = 0;
        EXPECT_EQ(parse_screen_res(k.text, &w, &h), k.ok) << k.text;
        // The output values are compared for accepted text only, so nothing is promised here about
        // what a refused text leaves in them.
        if (k.ok == 0) {
            EXPECT_EQ(w, k.w);
            EXPECT_EQ(h, k.h);
        }
    }
    // Left uninitialised because only the return value is checked for a null text.
    int32_t w, h;
    EXPECT_EQ(parse_screen_res(nullptr, &w, &h), -1);
}

// Each row gives the sources of the list (physical sizes, desktop, user text, ceiling text), the
// sorted result and some log lines. A null or bogus ceiling falls back to 4096x2160. The limits
// let 320x200 in but keep a 300x200 desktop out, which leaves an empty list.
TEST(ValidModeList, CombinesSdlDesktopAndUserSizesWithinLimits) {
    struct c {
        const char* what;
        std::vector<modesize> physical;
        bool anysize;
        modesize desk;
        const char* user;
        const char* ceiling;
        std::vector<modesize> expect;
        // The # numbers in the removal lines are positions before sorting. In the first row six
        // physical sizes survive as #0 to #5, so the desktop's second 1920x1080 is #6. In the
        // ceiling row 1920x1080 goes from #0, 1024x768 moves up into its place, and it is removed
        // as #0 as well.
        std::vector<const char*> logged;
    } cases[] = {
        {"physical list, portrait and oversize refused, desktop duplicate removed",
         {{1920, 1080}, {1280, 1024}, {1024, 768}, {800, 600}, {640, 480}, {320, 200}, {5000, 3000}, {1080, 1920}},
         false, {1920, 1080}, "1366x768", nullptr,
         {{320, 200}, {640, 480}, {800, 600}, {1024, 768}, {1280, 1024}, {1366, 768}, {1920, 1080}},
         {"Highest physical resolution is (1920x1080).", "Adding physical resolution (1280x1024).",
          "Adding user defined resolution (1366x768).", "Setting resolution ceiling to (4096x2160).",
          "Removing resolution #6, 1920x1080 [duplicate].",
          "Final sorted modelist: (320x200) (640x480) (800x600) (1024x768) (1280x1024) (1366x768) (1920x1080)"}},
        {"any size: desktop and user size", {}, true, {640, 480}, "800x600", "1024x768",
         {{640, 480}, {800, 600}},
         {"Couldn't get any physical resolutions.", "Adding desktop resolution (640x480).",
          "Setting resolution ceiling to (1024x768)."}},
        {"ceiling removes larger modes", {{1920, 1080}, {1024, 768}, {800, 600}}, false, {1920, 1080}, nullptr,
         "800x600", {{800, 600}},
         {"Removing resolution #0, 1920x1080 [above resolution ceiling].",
          "Removing resolution #0, 1024x768 [above resolution ceiling]."}},
        {"bogus variables are logged and ignored", {}, true, {640, 480}, "800x", "huge", {{640, 480}},
         {"User defined resolution [800x] is bogus!", "User's resolution ceiling [huge] is bogus!",
          "Setting resolution ceiling to (4096x2160)."}},
        {"a desktop below the limits adds nothing", {}, true, {300, 200}, nullptr, nullptr, {}, {}},
    };
    for (c& k : cases) {
        loggedlist log;
        make_valid_mode_list(k.physical, k.anysize, k.desk.width, k.desk.height, k.user, k.ceiling);
        EXPECT_EQ(valid_list(), k.expect) << k.what;
        std::string text = log.text();
        // The prefix and the newline are part of the search, so a message with extra text at its
        // end does not match. Lines that are not listed in the row are ignored.
        for (const char* line : k.logged) EXPECT_TRUE(contains(text, std::string("STRUXSDL: ") + line + "\n")) << k.what << ": " << line << "\n" << text;
    }
}

TEST(ValidModeList, LongListIsCutInTheLogAndCappedAt256) {
    std::vector<modesize> many;
    // Widths run from 1000 to 1299, so no two sizes are equal and removing duplicates cannot bring
    // the count below the cap by itself.
    for (int i = 0; i < 300; i++) many.push_back({1000 + i, 700});
    loggedlist log;
    make_valid_mode_list(many, false, 640, 480, nullptr, nullptr);
    EXPECT_EQ(validmodecnt, MAXVALIDMODES);
    std::string text = log.text();
    size_t at = text.find("Final sorted modelist:");
    // Stops the test here if the line is absent, since substr with npos as its start would throw.
    ASSERT_NE(at, std::string::npos);
    std::string line = text.substr(at, text.find('\n', at) - at);
    // One entry such as " (1000x700)" takes 11 characters, so 256 of them would need 2816. The
    // text after the 22-character heading may take at most 255, and the closing dots show that it
    // was cut.
    EXPECT_LE(line.size(), 255u + strlen("Final sorted modelist:"));
    EXPECT_TRUE(line.ends_with(" ..."));
}

// The first argument of make_menu_mode_list is 0 for windowed and 1 for full screen. The windowed
// list holds sizes such as 800x600 that are not in the valid list built here, while the
// full-screen list repeats the valid list exactly.
TEST(MenuModeList, WindowedOffersOnlySizesSmallerThanTheDesktop) {
    make_valid_mode_list(std::vector<modesize>{{1920, 1080}, {1280, 1024}, {640, 480}}, false, 1920, 1080, nullptr,
                         nullptr);
    make_menu_mode_list(0, 1920, 1080);
    std::vector<modesize> expect = {{640, 480},  {800, 600},  {960, 540},   {1024, 768}, {1280, 720},
                                    {1280, 800}, {1280, 960}, {1280, 1024}, {1366, 768}, {1440, 900},
                                    {1600, 900}, {1680, 1050}};
    EXPECT_EQ(menu_list(), expect);

    make_menu_mode_list(1, 1920, 1080);
    EXPECT_EQ(menu_list(), (std::vector<modesize>{{640, 480}, {1280, 1024}, {1920, 1080}}));
    // The NATIVE suffix marks the entry that equals the desktop size passed in, here 1920x1080.
    // The 1280x1024 entry differs from the desktop and carries the plain name.
    EXPECT_STREQ(menumodes[2].name, "16:9 WIDESCREEN RESOLUTION (NATIVE)");
    EXPECT_STREQ(menumodes[1].name, "5:4 STANDARD RESOLUTION");
    EXPECT_EQ(menumodes[1].aspectclass, 1024);
    for (int32_t i = 0; i < menumodecount; i++) EXPECT_EQ(menumodes[i].usable, 1);

    // a small desktop leaves nothing smaller: the window falls back to 640 x 480
    make_valid_mode_list(std::vector<modesize>{}, true, 640, 480, nullptr, nullptr);
    // 640x480 is not smaller than this desktop, yet it is still offered so the windowed menu has
    // an entry. Being equal to the desktop, it also gets the NATIVE suffix.
    make_menu_mode_list(0, 640, 480);
    EXPECT_EQ(menu_list(), (std::vector<modesize>{{640, 480}}));
    EXPECT_STREQ(menumodes[0].name, "4:3 STANDARD RESOLUTION (NATIVE)");
}

// The three widest shapes share class 2048 and differ in name alone. The last two rows sit close
// to a boundary: 1.29 still counts as 5:4, and 1.461 already counts as 16:10, although by plain
// difference it is nearer to 4:3 (0.128 against 0.139).
TEST(MenuModeList, AspectClassesAndNames) {
    struct c {
        int32_t w, h;
        int16_t cls;
        const char* name;
    } cases[] = {
        {1280, 1024, 1024, "5:4 STANDARD RESOLUTION"},     {640, 480, 512, "4:3 STANDARD RESOLUTION"},
        {1680, 1050, 256, "16:10 WIDESCREEN RESOLUTION"},  {1920, 1080, 2048, "16:9 WIDESCREEN RESOLUTION"},
        {2560, 1080, 2048, "21:9 ULTRAWIDE RESOLUTION"},   {3840, 1080, 2048, "SUPER-ULTRAWIDE RESOLUTION"},
        {1290, 1000, 1024, "5:4 STANDARD RESOLUTION"},     {1461, 1000, 256, "16:10 WIDESCREEN RESOLUTION"},
    };
    for (const c& k : cases) {
        EXPECT_EQ(menu_aspect_class(k.w, k.h), k.cls) << k.w << "x" << k.h;
        EXPECT_STREQ(menu_aspect_name(k.w, k.h), k.name) << k.w << "x" << k.h;
    }
}

// The last entry comes from the largest 4:3 box on the screen. For 800x500 that is 500 * 4 / 3 =
// 666.7, rounded to 667x500, and it is added under its own name. For 1280x1024 the width is the
// limit, giving 1280x960, which is already a standard size. On 330x210 the box would be 280 wide,
// below the smallest standard size, so the screen itself becomes the single entry.
TEST(HudPresets, FourThreeSizesThatFitPlusTheLargestBox) {
    struct c {
        int32_t sw, sh;
        int32_t count;
        modesize last;
        const char* lastname;
        int16_t lastkind;
    } cases[] = {
        {320, 200, 1, {320, 200}, "ORIGINAL 320x200 RESOLUTION", 256},
        {1920, 1080, 12, {1440, 1080}, "4:3 PROPER ASPECT HUD", 512},          // box is a duplicate
        {1280, 1024, 10, {1280, 960}, "4:3 PROPER ASPECT HUD", 512},           // narrower than 4:3
        {1366, 768, 7, {1024, 768}, "4:3 PROPER ASPECT HUD", 512},
        {800, 500, 5, {667, 500}, "4:3 FULL HEIGHT (PROPER ASPECT)", 512},
        {330, 210, 1, {330, 210}, "NATIVE HUD", 512},                           // nothing fits
        {4096, 2160, 17, {2880, 2160}, "4:3 PROPER ASPECT HUD", 512},
    };
    for (const c& k : cases) {
        make_hud_preset_list_for(k.sw, k.sh);
        // Must stop the test on a mismatch, because the count is used as an index on the next
        // line.
        ASSERT_EQ(hudpresetcount, k.count) << k.sw << "x" << k.sh;
        const hudpresetrec& last = hudpresets[hudpresetcount - 1];
        EXPECT_EQ(last.width, k.last.width) << k.sw << "x" << k.sh;
        EXPECT_EQ(last.height, k.last.height) << k.sw << "x" << k.sh;
        EXPECT_STREQ(last.name, k.lastname);
        EXPECT_EQ(last.kind, k.lastkind);
        // Heights must not decrease along the list, so the last entry is also the tallest. The
        // later mode tests depend on this order when they name presets by index.
        for (int32_t i = 1; i < hudpresetcount; i++) {
            EXPECT_LE(hudpresets[i - 1].height, hudpresets[i].height);
            EXPECT_LE(hudpresets[i].width, k.sw);
        }
    }
    make_hud_preset_list_for(1920, 1080);
    EXPECT_EQ(hudpresets[0].width, 320);
    EXPECT_EQ(hudpresets[0].height, 240);
}

// ---- the driver under SDL's dummy video driver -----------------------------------

namespace {
// These counters and the values below sit at namespace scope because the hooks are lambdas without
// captures. SetUp does not reset the counters, so a test that checks one sets it to 0 first.
int layoutcalls = 0, viewcalls = 0;
// The driver is given pointers to these five values, reads the current choices from them and
// writes new indices back during a mode set.
int32_t presets[5];
std::vector<modesize> refusedsizes;
bool refuseall = false;

// Stands in for SDL_SetVideoMode and fails on demand. A listed size is refused whatever its depth
// or flags, so it fails both windowed and in full screen. Other sizes reach SDL, which gives the
// driver a real surface.
SDL_Surface* refusing_setmode(int w, int h, int bpp, uint32_t flags) {
    if (refuseall) return nullptr;
    for (const modesize& m : refusedsizes)
        if (m.width == w && m.height == h) {
            // The driver quotes the SDL error in its console message, so this text lets a test see
            // that the reason is passed on.
            SDL_SetError("refused by the test");
            return nullptr;
        }
    return SDL_SetVideoMode(w, h, bpp, flags);
}

// Start-up runs once for the whole suite, and the screen mode carries over from one test to the
// next. A test that depends on the previous mode therefore sets that mode itself first.
class DummyDisplay : public ::testing::Test {
protected:
    static inline std::filesystem::path dir;
    static void SetUpTestSuite() {
        // The environment has to be in place before driver_startup runs. The user size puts
        // 1366x768 on the full-screen list, which then holds 640x480 and 1366x768; most tests
        // below switch between these two.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("STRUX_USERSCREENRES", "1366x768", 1);
        dir = temp_dir("dummydisplay");
        setenv("STRUX_SDLDEBUG", (dir / "sdl.log").c_str(), 1);
        capture_console();
        // Writable arrays are used because argv takes char pointers that are not const, and a
        // string literal does not convert to one.
        char prog[] = "vask3d", net[] = "-NETMODE_STABLE";
        char* argv[] = {prog, net, nullptr};
        driver_startup(2, argv);
        display_hooks h{};
        h.hud_update_layouts = [] { layoutcalls++; };
        h.apply_view_window_size = [] { viewcalls++; };
        for (int i = 0; i < 5; i++) h.layerpreset[i] = &presets[i];
        display_set_hooks(h);
    }
    static void TearDownTestSuite() {
        display_reset_hooks();
        display_set_setmode_hook(nullptr);
        close_video();
        SDL_Quit();
        engine_reset_hooks();
        // Goes last, since the driver's log file is in this folder.
        std::filesystem::remove_all(dir);
    }
    // Restores the starting conditions a test may have changed. The console text is cleared
    // because the tests search it for messages, and one left by an earlier test would match. The
    // presets become -1, which is not the index of any entry.
    void SetUp() override {
        console_text().clear();
        fullscreen = 1;
        refusedsizes.clear();
        refuseall = false;
        display_set_setmode_hook(nullptr);
        for (int32_t& p : presets) p = -1;
    }
};
}  // namespace

TEST_F(DummyDisplay, StartUpKeepsTheUsersVideoDriverAndLogs) {
    EXPECT_STREQ(getenv("SDL_VIDEODRIVER"), "dummy");
    EXPECT_STREQ(getenv("SDL_VIDEO_CENTERED"), "1");
    EXPECT_EQ(transportmode, 1);
    std::string log = read_file(dir / "sdl.log");
    EXPECT_TRUE(contains(log, "STRUXSDL: SDL display driver for the STRUX engine initializing.\n"));
    EXPECT_TRUE(contains(log, "STRUXSDL: Using STRUX renderer \"RENDERER_SOFTWARE\".\n"));
    EXPECT_TRUE(contains(log, "STRUXSDL: Using SDL video driver \"dummy\".\n"));
    EXPECT_TRUE(contains(log, "STRUXSDL: Linked SDL version is 1.2."));
    // a re-run without arguments leaves the transport choice alone
    driver_startup(0, nullptr);
    // SetUp emptied the console text before this test, so the driver line expected next must come
    // from this second start-up.
    EXPECT_EQ(transportmode, 1);
    EXPECT_TRUE(contains(console_text(), "Using the \"dummy\" video driver\n"));
}

TEST_F(DummyDisplay, ModeSetPointsTheEngineAtTheSurface) {
    layoutcalls = 0;
    // an identity ramp at level 3 and a palette of known colours
    for (int c = 0; c < 64; c++) brightnesstable[3][c] = uint8_t(c);
    brightnesslevel = 3;
    // With the identity ramp the 6-bit values reach the upload unchanged and are widened as v *
    // 255 / 63, cut to a whole number. Entry 1 holds red 1, green 62 and blue 32, which become 4,
    // 250 and 129; entry 63 has red 63, which becomes 255.
    for (int i = 0; i < 256; i++) {
        basepalette[i * 3 + 0] = uint8_t(i % 64);         // red
        basepalette[i * 3 + 1] = uint8_t(63 - i % 64);    // green
        basepalette[i * 3 + 2] = 32;                      // blue
    }
    ASSERT_EQ(change_video_mode(1366, 768), 0);
    ASSERT_NE(screensurface, nullptr);
    EXPECT_EQ(screenwidth, 1366);
    EXPECT_EQ(screenheight, 768);
    EXPECT_EQ(bytesperline, screensurface->pitch);
    // Rows must be addressed through bytesperline and not through the width. A width of 1366 shows
    // the difference because it is not a multiple of four.
    EXPECT_GT(bytesperline, 1366);   // the surface's lines are padded
    EXPECT_EQ(frameplace, screensurface->pixels);
    EXPECT_EQ(drawtarget, frameplace);
    EXPECT_EQ(rowoffsets[0], 0);
    EXPECT_EQ(rowoffsets[767], 767 * bytesperline);
    // The table has one entry past the last row, the offset just after the end of the frame.
    EXPECT_EQ(rowoffsets[768], 768 * bytesperline);
    EXPECT_EQ(videomodemarker, VIDEOMODE_3D);
    // the renderer is bound to the new frame with the whole screen as its view
    EXPECT_EQ(framewidth, 1366);
    EXPECT_EQ(frameheight, 768);
    // The view edges are inclusive, so they are one less than the width and height.
    EXPECT_EQ(viewright, 1365);
    EXPECT_EQ(viewbottom, 767);
    // the palette is uploaded again for the new surface
    const SDL_Color* pal = screensurface->format->palette->colors;
    EXPECT_EQ(pal[1].r, 4);
    EXPECT_EQ(pal[1].g, 250);
    EXPECT_EQ(pal[1].b, 129);
    EXPECT_EQ(pal[63].r, 255);
    EXPECT_EQ(layoutcalls, 1);
    EXPECT_EQ(hudpresetcount, 7);
    EXPECT_EQ(framedeadline, 0);
    EXPECT_EQ(mouseready, 1);
    EXPECT_TRUE(contains(console_text(), "init_new_res_vars 1366 768\n"));
    std::string log = read_file(dir / "sdl.log");
    EXPECT_TRUE(contains(log, "STRUXSDL: Final sorted modelist: (640x480) (1366x768)\n"));
    EXPECT_TRUE(contains(log, "STRUXSDL: screen surface is (1366x768x8bpp).\n"));
    EXPECT_TRUE(contains(log, "STRUXSDL: New vidmode flags:"));
    EXPECT_TRUE(contains(log, "STRUXSDL: accelerated color fills: {false}\n"));
    // the surface starts cleared to colour 0, padding included
    auto* px = static_cast<uint8_t*>(screensurface->pixels);
    EXPECT_EQ(std::count(px, px + size_t(bytesperline) * 768, 0), int64_t(bytesperline) * 768);
}

// Replacing a size counts as success, so the call returns 0 and the caller has to read screenwidth
// and screenheight. The nearest size is not sought: 1360x768 becomes 640x480 although 1366x768 is
// listed. The list depends on the window mode, so 1366x768 is accepted in full screen and replaced
// in a window.
TEST_F(DummyDisplay, UnlistedSizesAreReplacedFromTheMenuList) {
    struct c {
        int32_t fs;
        modesize ask;
        modesize got;
        const char* line;
    } cases[] = {
        {1, {5000, 3000}, {640, 480}, "4096 x 2160 unsupported in fullscreen mode. Using 640 x 480\n"},
        {1, {1360, 768}, {640, 480}, "1360 x 768 unsupported in fullscreen mode. Using 640 x 480\n"},
        {0, {1366, 768}, {640, 480}, "1366 x 768 unsupported in windowed mode. Using 640 x 480\n"},
        {1, {1366, 768}, {1366, 768}, "init_new_res_vars 1366 768\n"},
    };
    for (const c& k : cases) {
        console_text().clear();
        fullscreen = k.fs;
        EXPECT_EQ(change_video_mode(k.ask.width, k.ask.height), 0);
        EXPECT_EQ(screenwidth, k.got.width);
        EXPECT_EQ(screenheight, k.got.height);
        EXPECT_TRUE(contains(console_text(), k.line)) << console_text();
    }
    console_text().clear();
    fullscreen = 1;
    // Clamping comes before the lookup. That is why the first row's message names 4096 x 2160 and
    // not the size that was asked for, and this call checks the separate line about the clamp.
    change_video_mode(5000, 3000);
    EXPECT_TRUE(contains(console_text(), "5000 x 3000 is too big. Clamped to 4096 x 2160\n"));
}

TEST_F(DummyDisplay, HudLayerChoicesFollowTheirSizeAcrossModes) {
    ASSERT_EQ(change_video_mode(1366, 768), 0);
    ASSERT_EQ(hudpresetcount, 7);   // 320x240 .. 1024x768
    presets[0] = 3;                 // 640x480
    presets[1] = 6;                 // 1024x768
    presets[2] = 0;
    presets[3] = 4;                 // 800x600
    presets[4] = 5;                 // 960x720
    // Choices are carried over by size, not by index. The list now ends at index 3, so 640x480
    // keeps its place, while 800x600, 960x720 and 1024x768 no longer fit and become the last
    // entry.
    ASSERT_EQ(change_video_mode(640, 480), 0);
    ASSERT_EQ(hudpresetcount, 4);   // 320x240 .. 640x480
    EXPECT_EQ(presets[0], 3);
    EXPECT_EQ(presets[1], 3);
    EXPECT_EQ(presets[2], 0);
    EXPECT_EQ(presets[3], 3);
    EXPECT_EQ(presets[4], 3);
    // an invalid choice anywhere means nothing is remembered
    presets[2] = 9;
    // The list has four entries at this point, so the 9 in another layer is out of range. The mode
    // set then leaves this 1 as it is.
    presets[0] = 1;
    ASSERT_EQ(change_video_mode(1366, 768), 0);
    EXPECT_EQ(presets[0], 1);
}

TEST_F(DummyDisplay, RefusedModeRestoresThePreviousOne) {
    ASSERT_EQ(change_video_mode(640, 480), 0);
    // Installed after the first mode set, so there is a working 640x480 mode to return to.
    // Restoring it goes through the same hook, which lets that size pass.
    display_set_setmode_hook(refusing_setmode);
    refusedsizes = {{1366, 768}};
    // The result is -1 even though a usable screen is back. The pointers and sizes below must
    // describe the restored surface, because a mode set can replace the old one and its pixels.
    EXPECT_EQ(change_video_mode(1366, 768), -1);
    EXPECT_EQ(screenwidth, 640);
    ASSERT_NE(screensurface, nullptr);
    EXPECT_EQ(screensurface->w, 640);
    EXPECT_EQ(frameplace, screensurface->pixels);
    EXPECT_EQ(drawtarget, frameplace);
    EXPECT_EQ(frameheight, 480);
    EXPECT_EQ(videomodemarker, VIDEOMODE_3D);
    EXPECT_TRUE(contains(console_text(), "STRUXSDL: Failed to set 1366x768 (fullscreen): refused by the test\n"));
}

TEST_F(DummyDisplay, FallsBackToAWindowAndSetsTheFrameUp) {
    ASSERT_EQ(change_video_mode(640, 480), 0);
    display_set_setmode_hook(refusing_setmode);
    // neither the new nor the old mode, nor the first two windowed fallbacks
    refusedsizes = {{1366, 768}, {640, 480}, {1280, 720}, {1024, 768}};
    // The order of attempts is the new mode, the old mode, then windowed 1280x720, 1024x768 and
    // 800x600. Unlike a restored mode, a fallback returns 0, and it leaves fullscreen at 0. The
    // frame must be set up for 800x600 just as after a normal mode set.
    EXPECT_EQ(change_video_mode(1366, 768), 0);
    EXPECT_EQ(fullscreen, 0);
    EXPECT_EQ(screenwidth, 800);
    EXPECT_EQ(screenheight, 600);
    ASSERT_NE(screensurface, nullptr);
    EXPECT_EQ(frameplace, screensurface->pixels);
    EXPECT_EQ(drawtarget, frameplace);
    EXPECT_EQ(rowoffsets[600], 600 * bytesperline);
    EXPECT_EQ(framewidth, 800);
    EXPECT_TRUE(contains(console_text(), "STRUXSDL: Fell back to windowed 800x600\n"));
}

TEST_F(DummyDisplay, NoModeAtAllIsFatal) {
    display_set_setmode_hook(refusing_setmode);
    refuseall = true;
    fatal_to_stderr();
    // The call runs in a child process, so its exit does not end the test run. The expected text
    // is a regular expression matched against stderr, hence the escaped parentheses. It stops
    // before the error text, because refuseall sets none.
    EXPECT_EXIT(change_video_mode(1366, 768), ::testing::ExitedWithCode(1),
                "Failed to set 1366x768 video mode!\nSTRUXSDL: SDL_Error\\(\\) says");
}

TEST_F(DummyDisplay, FullScreenToggleKeepsTheSizeWhereTheListAllows) {
    ASSERT_EQ(change_video_mode(640, 480), 0);
    viewcalls = 0;
    flip_fullscreen_mode();
    EXPECT_EQ(fullscreen, 0);
    EXPECT_EQ(screenwidth, 640);
    // Checks the surface itself, so that the fullscreen variable cannot change without SDL having
    // made a window.
    EXPECT_EQ(screensurface->flags & SDL_FULLSCREEN, 0u);
    EXPECT_EQ(viewcalls, 1);
    flip_fullscreen_mode();
    EXPECT_EQ(fullscreen, 1);
    // a failed toggle keeps the old window mode
    display_set_setmode_hook([](int w, int h, int bpp, uint32_t flags) -> SDL_Surface* {
        // Refuses by flag and not by size, so the switch to a window fails while the return to
        // full screen at the same 640x480 succeeds.
        if (!(flags & SDL_FULLSCREEN)) return nullptr;   // windows refused
        return SDL_SetVideoMode(w, h, bpp, flags);
    });
    flip_fullscreen_mode();
    EXPECT_EQ(fullscreen, 1);
    EXPECT_EQ(screenwidth, 640);
}

// The environment changes are made inside the child process and so do not reach the tests that
// follow.
TEST(DisplayStartUp, OtherRendererIsRefused) {
    EXPECT_EXIT(
        {
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            setenv("STRUX_RENDERER", "opengl", 1);
            driver_startup(0, nullptr);
        },
        ::testing::ExitedWithCode(1), "STRUXSDL: \"opengl\" in the STRUX_RENDERER environment var is not available.");
}

// fopen does not create missing folders, so opening the log fails. Start-up must go on without a
// log, leaving the pointer null. This test runs in the main process and therefore undoes the log
// setting and shuts SDL down itself.
TEST(DisplayStartUp, UnwritableLogIsOneWarning) {
    capture_console();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("STRUX_SDLDEBUG", "/nonexistent-folder/x/sdl.log", 1);
    driver_startup(0, nullptr);
    EXPECT_EQ(driverlogfile, nullptr);
    EXPECT_TRUE(contains(console_text(), "STRUXSDL: -WARNING- Could not open debug file!\n"));
    unsetenv("STRUX_SDLDEBUG");
    close_video();
    SDL_Quit();
    engine_reset_hooks();
}

// The log hook writes to stderr because that is the stream the expected text is matched against.
// The child exits with 0 if start-up itself put "dummy" into SDL_VIDEODRIVER and with 2 if not,
// which keeps a wrong choice apart from the driver's own fatal exit code of 1.
TEST(DisplayStartUp, WithoutAChosenDriverOrDisplayRunsHeadless) {
    EXPECT_EXIT(
        {
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("DISPLAY");
            unsetenv("STRUX_SDLDEBUG");
            engine_hooks h{};
            h.log = [](const char* t) { fputs(t, stderr); };
            engine_set_hooks(h);
            driver_startup(0, nullptr);
            const char* chosen = getenv("SDL_VIDEODRIVER");
            exit(chosen && strcmp(chosen, "dummy") == 0 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "No X display found, using \"dummy\" ...\nUsing the \"dummy\" video driver\n");
}
