// The HUD in the real program's window: vask3d runs on the generated demo data
// (its level held still) under a private Xvfb at 640 x 480 and at 1920 x 1080, and its screenshot must
// equal, pixel for pixel, the frame drawn here in memory by the same code; the
// status bar lies on its layer's rectangle (bottom, centred, its preset's
// size). Skips only when Xvfb is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "cache1d.h"
#include "config/config.h"
#include "demodata.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "hud/hud_layers.h"
#include "render/render.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "shell/program.h"
#include "net/mmulti.h"
#include "sim/ticrunner.h"
#include "shell/pacing.h"
#include "sim/levelentry.h"
#include "tables.h"
#include "tiles.h"
#include "view/view.h"
#include "world.h"
#include "still_demo.h"
#include "xvfb_util.h"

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
    std::string grp = (dir / DEMOGRPNAME).string();
    if (load_group_file(grp.c_str()) < 0) return false;
    // the settings the program reads (shadows, detail, the HUD's background)
    snprintf(setupfilename, sizeof setupfilename, "%s", (dir / "vask3d.cfg").c_str());
    CONFIG_ReadSetup();
    reset_script_data();   // the script's numbers (maximum ammunition) show on the status bar
    compile_game_script("GAME.CON", 0);
    if (init_math_tables() < 0 || read_palette_file() < 0 || load_art_files() < 0) return false;
    // the level entered as the program enters it; the view from the local player's place
    genspriteremaps();
    enter_first_level();
    // the window has run many tics with no input by the time it is read: the
    // player has settled on its feet and the level's note has gone
    for (int t = 0; t < 150; t++) {
        inputring[inputringplay & (INPUTRINGSIZE - 1)][myconnectindex] = inputrec{};
        inputringend[myconnectindex] = inputringplay + 1;
        run_game_tic();
    }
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
    out.rgb.resize(out.withhud.size());
    for (size_t i = 0; i < out.withhud.size(); i++) {
        const uint8_t* c = &basepalette[out.withhud[i] * 3];
        // the default ScreenGamma (16) gives brightness level 16 / 4
        const uint8_t* ramp = brightnesstable[16 / 4];
        uint32_t r = expand6(ramp[c[0] & 63]), g = expand6(ramp[c[1] & 63]), b = expand6(ramp[c[2] & 63]);
        out.rgb[i] = r << 16 | g << 8 | b;
    }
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
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        int in = open("/dev/null", O_RDONLY);
        int out = open((dir / "game.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        setenv("DISPLAY", server.display().c_str(), 1);
        unsetenv("SDL_VIDEODRIVER");
        unsetenv("STRUX_USERSCREENRES");
        execl(game.c_str(), "vask3d", (char*)nullptr);
        _exit(127);
    }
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
        size_t mismatches = 0, first = 0;
        for (size_t i = want.rgb.size(); i-- > 0;)
            if (img.rgb[i] != want.rgb[i]) {
                mismatches++;
                first = i;
            }
        matched = mismatches == 0;
        char detail[160];
        snprintf(detail, sizeof detail, " pixels differ; first at (%zu, %zu): %06X, want %06X", first % w, first / w,
                 img.rgb[first], want.rgb[first]);
        why = std::to_string(mismatches) + detail;
    }
    stop_child(pid, SIGINT);
    std::ifstream logfile(dir / "game.log");
    std::string log((std::istreambuf_iterator<char>(logfile)), std::istreambuf_iterator<char>());
    fs::remove_all(dir);
    EXPECT_TRUE(matched) << why << "\ngame log:\n" << log;
}

}  // namespace

TEST(HudWindow, StatusBarAt640x480) { run_at(640, 480); }
TEST(HudWindow, StatusBarAt1920x1080) { run_at(1920, 1080); }
