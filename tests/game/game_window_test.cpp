// The real program in a real window: vask3d runs on the generated demo data
// (its level held still) under a private Xvfb, and a screenshot of its window
// must show, pixel for pixel, the frame that the same drawing code produces
// here in memory, seen through the game's palette. Skips only when Xvfb is
// not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "hud/hud_layers.h"
#include "render/render.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "shell/program.h"
#include "sim/levelentry.h"
#include "view/view.h"
#include "world.h"
#include "still_demo.h"
#include "window_game.h"

using namespace xvfbtest;
namespace fs = std::filesystem;

namespace {
constexpr int WIDTH = 640, HEIGHT = 480;   // the set-up size, full screen on a screen of that size, so the screen is the frame

}  // namespace

TEST(GameWindow, ShowsTheStartViewPixelForPixel) {
    std::string xvfb = find_program("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    std::string xwd = find_program("xwd");
    ASSERT_FALSE(xwd.empty()) << "xwd (x11-apps) is missing; scripts/install_deps.sh installs it";
    const char* bindir = getenv("VASK_BIN_DIR");
    ASSERT_TRUE(bindir) << "VASK_BIN_DIR is not set";
    std::string game = std::string(bindir) + "/vask3d";

    fs::path dir = fs::temp_directory_path() / ("vask_game_window_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string err;
    // the demo level held still, so every tic shows the same picture
    ASSERT_TRUE(stilldemo::write_still_demo_data(dir.string(), &err)) << err;
    // the title screens off, every other setting at its default
    std::ofstream(dir / "vask3d.cfg") << "[Misc]\nShowCinematics = 0\n";
    std::vector<uint32_t> want = windowgame::start_view_frame(dir, WIDTH, HEIGHT);
    ASSERT_EQ(want.size(), size_t(WIDTH) * HEIGHT) << "the demo data did not load in process";

    xvfbserver server;
    ASSERT_TRUE(server.start(xvfb, "640x480x24")) << server.error;

    const pid_t pid = windowgame::start_game_window(game, dir, server.display());
    ASSERT_GE(pid, 0);

    xwdimage img;
    std::string why = "no screenshot taken";
    bool matched = false;
    // the window takes a moment to open and show its first frames
    for (int attempt = 0; attempt < 120 && !matched; attempt++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!capture_window(xwd, server.display(), nullptr, (dir / "shot.xwd").string(), img, why)) continue;
        if (img.width != uint32_t(WIDTH) || img.height != uint32_t(HEIGHT)) {
            why = "window is " + std::to_string(img.width) + "x" + std::to_string(img.height);
            continue;
        }
        matched = windowgame::compare_frames(img.rgb, want, WIDTH, &why) == 0;
    }
    stop_child(pid, SIGINT);   // an ordinary quit
    const std::string log = windowgame::game_log(dir);
    fs::remove_all(dir);
    EXPECT_TRUE(matched) << why << "\ngame log:\n" << log;
    // the frame is a real picture, not one colour
    size_t distinct = 0;
    std::vector<uint32_t> seen;
    for (size_t i = 0; i < want.size() && distinct < 16; i += 97)
        if (std::find(seen.begin(), seen.end(), want[i]) == seen.end()) {
            seen.push_back(want[i]);
            distinct++;
        }
    EXPECT_GE(distinct, 16u);
}
