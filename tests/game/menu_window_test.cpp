// The real program in a real window, driven by keys alone: it opens on the
// title menu (no level named), and Enter three times (NEW GAME, the first
// episode, the skill the menu offers first) starts the first level. The
// window must then show, pixel for pixel, the start view drawn in memory from
// the same data; before the keys it must show the menu, not the level.
// Skips only when Xvfb is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "hud/hud_layers.h"
#include "render/render.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "shell/program.h"
#include "sim/levelentry.h"
#include "still_demo.h"
#include "view/view.h"
#include "window_game.h"
#include "world.h"

using namespace xvfbtest;
namespace fs = std::filesystem;

namespace {
constexpr int WIDTH = 640, HEIGHT = 480;

bool run_command(const std::string& command) { return system(command.c_str()) == 0; }

// A screenshot of the display's window, or false.
bool shot(const std::string& xwd, const std::string& display, const fs::path& dir, xwdimage& img, std::string& why) {
    return capture_window(xwd, display, nullptr, (dir / "shot.xwd").string(), img, why) &&
           img.width == uint32_t(WIDTH) && img.height == uint32_t(HEIGHT);
}
}  // namespace

TEST(MenuWindow, KeysAloneGoFromTheTitleMenuToARunningLevel) {
    const windowgame::windowtools tools = windowgame::find_window_tools();
    if (!tools.skip.empty()) GTEST_SKIP() << tools.skip;
    ASSERT_TRUE(tools.missing.empty()) << tools.missing;
    const std::string &xvfb = tools.xvfb, &xwd = tools.xwd, &xdotool = tools.xdotool, &game = tools.game;

    fs::path dir = fs::temp_directory_path() / ("vask_menu_window_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string err;
    ASSERT_TRUE(stilldemo::write_still_demo_data(dir.string(), &err)) << err;
    // keyboard only: the pointer only gives the window the keys (no window
    // manager), and a stray motion event must not move the menu cursor
    std::ofstream(dir / "vask3d.cfg") << "[Misc]\nShowCinematics = 0\n[Controls]\nControllerType = 0\n";
    // the menus start the first level at the skill they offer first, the second: the same start view
    const std::vector<uint32_t> want = windowgame::start_view_frame(dir, WIDTH, HEIGHT);
    ASSERT_EQ(want.size(), size_t(WIDTH) * HEIGHT) << "the demo data did not load in process";

    xvfbserver server;
    ASSERT_TRUE(server.start(xvfb, "640x480x24")) << server.error;
    const pid_t pid = windowgame::start_game_window(game, dir, server.display(), false);
    ASSERT_GE(pid, 0);

    xwdimage img;
    std::string why = "no screenshot taken";
    // the title menu: a picture that is not the level
    bool menushown = false;
    for (int attempt = 0; attempt < 100 && !menushown; attempt++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!shot(xwd, server.display(), dir, img, why)) continue;
        menushown = windowgame::compare_frames(img.rgb, want, WIDTH, &why) > size_t(WIDTH) * HEIGHT / 4 &&
                    windowgame::game_log(dir).find("genspriteremaps()") != std::string::npos;
    }
    EXPECT_TRUE(menushown) << "the program did not stand on its title menu: " << why;
    EXPECT_EQ(windowgame::game_log(dir).find("filename="), std::string::npos) << "a level loaded before any key";

    // Enter: NEW GAME, the first episode, the skill the menu opens on. Each
    // key waits for the screen to change under the one before, so a loaded
    // machine that draws a menu late does not lose a key; a key the game did
    // not take (no change within ten seconds) is pressed once more.
    EXPECT_TRUE(run_command("DISPLAY=" + server.display() + " " + xdotool + " mousemove 320 240"));
    for (int press = 0; press < 3; press++) {
        xwdimage before;
        for (int attempt = 0; attempt < 50 && !shot(xwd, server.display(), dir, before, why); attempt++)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        bool changed = false;
        for (int tries = 0; tries < 2 && !changed; tries++) {
            // held for a quarter second: a loaded machine's frame still sees it down
            EXPECT_TRUE(run_command("DISPLAY=" + server.display() + " " + xdotool +
                                    " keydown Return sleep 0.25 keyup Return"));
            for (int attempt = 0; attempt < 50 && !changed; attempt++) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                changed = shot(xwd, server.display(), dir, img, why) && before.rgb.size() == img.rgb.size() &&
                          windowgame::compare_frames(img.rgb, before.rgb, WIDTH, &why) > size_t(WIDTH) * HEIGHT / 50;
            }
        }
        EXPECT_TRUE(changed) << "Enter " << press + 1 << " changed nothing on the screen";
    }

    bool matched = false;
    for (int attempt = 0; attempt < 120 && !matched; attempt++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!shot(xwd, server.display(), dir, img, why)) continue;
        matched = windowgame::compare_frames(img.rgb, want, WIDTH, &why) == 0;
    }
    stop_child(pid, SIGINT);
    const std::string log = windowgame::game_log(dir);
    fs::remove_all(dir);
    EXPECT_TRUE(matched) << why << "\ngame log:\n" << log;
    EXPECT_NE(log.find("filename="), std::string::npos) << "the level's map was never loaded";
}
