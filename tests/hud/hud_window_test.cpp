// The HUD in the real program's window: vask3d runs on the generated demo data
// (its level held still) under a private Xvfb at 640 x 480 and at 1920 x 1080, and its screenshot must
// equal, pixel for pixel, the frame drawn here in memory by the same code; the
// status bar lies on its layer's rectangle (bottom, centred, its preset's
// size). Skips only when Xvfb is not installed.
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

struct drawn {
    std::vector<uint8_t> withhud, without;
    std::vector<uint32_t> rgb;
    int32_t viewbottom = 0;
};

// The frame as the program draws it at w x h, and the view alone in the same window.
bool draw_in_memory(const fs::path& dir, int w, int h, drawn& out) {
    if (!windowgame::load_demo_in_process(dir)) return false;
    // the level entered as the program enters it; the view from the local player's place
    enter_first_level();
    // the window has run many tics with no input by the time it is read: the
    // player has settled on its feet and the level's note has gone
    windowgame::run_tics(150, inputrec{});
    if (playertab[myconnectindex].cursector < 0) return false;
    screenwidth = w;
    screenheight = h;
    make_hud_preset_list_for(w, h);
    hud_reset_layers();
    hud_update_layouts();
    for (int pass = 0; pass < 2; pass++) {
        std::vector<uint8_t>& frame = pass == 0 ? out.withhud : out.without;
        frame.assign(size_t(w) * h, 0);
        if (set_render_frame(frame.data(), w, h, w) < 0) return false;
        apply_view_window_size();   // as the level entry does
        if (pass == 0)
            draw_game_frame(65536);
        else
            draw_player_view(viewedplayer, 65536);
        out.viewbottom = viewbottom;
    }
    out.rgb = windowgame::frame_rgb(out.withhud);
    return true;
}

void run_at(int w, int h) {
    std::string xvfb = find_program("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    std::string xwd = find_program("xwd");
    ASSERT_FALSE(xwd.empty()) << "xwd (x11-apps) is missing";
    const char* bindir = getenv("VASK_BIN_DIR");
    ASSERT_TRUE(bindir);
    std::string game = std::string(bindir) + "/vask3d";

    fs::path dir = fs::temp_directory_path() / ("vask_hud_window_" + std::to_string(getpid()) + "_" + std::to_string(w));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string err;
    // the demo level held still, so every tic shows the same picture
    ASSERT_TRUE(stilldemo::write_still_demo_data(dir.string(), &err)) << err;
    drawn want;
    std::ofstream(dir / "vask3d.cfg") << "[Misc]\nShowCinematics = 0\n";   // no title screens
    ASSERT_TRUE(draw_in_memory(dir, w, h, want)) << "the demo data did not load in process";

    // the status bar is where its layer says, below the view: bottom rows,
    // centred, the preset's width
    int x1 = w, y1 = h, x2 = -1, y2 = -1;
    for (int y = want.viewbottom + 1; y < h; y++)
        for (int x = 0; x < w; x++)
            if (want.withhud[size_t(y) * w + x] != want.without[size_t(y) * w + x]) {
                x1 = std::min(x1, x); y1 = std::min(y1, y);
                x2 = std::max(x2, x); y2 = std::max(y2, y);
            }
    EXPECT_EQ(x1, statusbarleft) << w;
    EXPECT_EQ(x2, statusbarright - 1) << w;
    EXPECT_NEAR(y1, statusbartop, 1) << w;
    EXPECT_EQ(y2, h - 1) << w;

    xvfbserver server;
    ASSERT_TRUE(server.start(xvfb, (std::to_string(w) + "x" + std::to_string(h) + "x24").c_str())) << server.error;
    const pid_t pid = windowgame::start_game_window(game, dir, server.display());
    ASSERT_GE(pid, 0);
    xwdimage img;
    std::string why = "no screenshot taken";
    bool matched = false;
    for (int attempt = 0; attempt < 120 && !matched; attempt++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!capture_window(xwd, server.display(), nullptr, (dir / "shot.xwd").string(), img, why)) continue;
        if (img.width != uint32_t(w) || img.height != uint32_t(h)) {
            why = "window is " + std::to_string(img.width) + "x" + std::to_string(img.height);
            continue;
        }
        matched = windowgame::compare_frames(img.rgb, want.rgb, w, &why) == 0;
    }
    stop_child(pid, SIGINT);
    const std::string log = windowgame::game_log(dir);
    fs::remove_all(dir);
    EXPECT_TRUE(matched) << why << "\ngame log:\n" << log;
}

}  // namespace

TEST(HudWindow, StatusBarAt640x480) { run_at(640, 480); }
TEST(HudWindow, StatusBarAt1920x1080) { run_at(1920, 1080); }
