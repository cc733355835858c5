// The real program in a real window: vask3d runs on the generated demo data
// (its level held still) under a private Xvfb, and a screenshot of its window
// must show, pixel for pixel, the frame that the same drawing code produces
// here in memory, seen through the game's palette. Skips only when Xvfb is
// not installed.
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
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "render/render.h"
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
constexpr int WIDTH = 640, HEIGHT = 480;   // the set-up size, full screen on a screen of that size, so the screen is the frame

// The frame of the start view, drawn in memory from the demo group.
std::vector<uint32_t> expected_frame(const fs::path& dir) {
    std::vector<uint32_t> rgb;
    std::string grp = (dir / DEMOGRPNAME).string();
    if (load_group_file(grp.c_str()) < 0) return rgb;
    // the settings the program reads (shadows, detail, the HUD's background)
    snprintf(setupfilename, sizeof setupfilename, "%s", (dir / "vask3d.cfg").c_str());
    CONFIG_ReadSetup();
    reset_script_data();   // the script's numbers (maximum ammunition) show on the status bar
    compile_game_script("GAME.CON", 0);
    if (init_math_tables() < 0 || read_palette_file() < 0 || load_art_files() < 0) return rgb;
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
    if (playertab[myconnectindex].cursector < 0) return rgb;
    // the HUD as the program lays it out and shows it by default
    screenwidth = WIDTH;
    screenheight = HEIGHT;
    make_hud_preset_list_for(WIDTH, HEIGHT);
    hud_reset_layers();
    hud_update_layouts();
    gameoptions.screensize = 8;
    gameoptions.crosshairs = 1;
    std::vector<uint8_t> frame(size_t(WIDTH) * HEIGHT, 0);
    if (set_render_frame(frame.data(), WIDTH, HEIGHT, WIDTH) < 0) return rgb;
    apply_view_window_size();   // as the level entry does
    draw_game_frame(65536);
    // the default ScreenGamma (16) gives brightness level 16 / 4: each 6-bit
    // channel goes through that row
    const uint8_t* ramp = brightnesstable[16 / 4];
    rgb.resize(frame.size());
    for (size_t i = 0; i < frame.size(); i++) {
        const uint8_t* c = &basepalette[frame[i] * 3];
        uint32_t r = expand6(ramp[c[0] & 63]), g = expand6(ramp[c[1] & 63]), b = expand6(ramp[c[2] & 63]);
        rgb[i] = r << 16 | g << 8 | b;
    }
    return rgb;
}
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
    std::vector<uint32_t> want = expected_frame(dir);
    ASSERT_EQ(want.size(), size_t(WIDTH) * HEIGHT) << "the demo data did not load in process";

    xvfbserver server;
    ASSERT_TRUE(server.start(xvfb, "640x480x24")) << server.error;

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
        unsetenv("SDL_VIDEODRIVER");   // the driver chooses x11 because DISPLAY is set
        unsetenv("STRUX_USERSCREENRES");
        execl(game.c_str(), "vask3d", (char*)nullptr);
        _exit(127);
    }

    xwdimage img;
    std::string why = "no screenshot taken";
    size_t mismatches = 0;
    bool matched = false;
    // the window takes a moment to open and show its first frames
    for (int attempt = 0; attempt < 120 && !matched; attempt++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!capture_window(xwd, server.display(), nullptr, (dir / "shot.xwd").string(), img, why)) continue;
        if (img.width != uint32_t(WIDTH) || img.height != uint32_t(HEIGHT)) {
            why = "window is " + std::to_string(img.width) + "x" + std::to_string(img.height);
            continue;
        }
        mismatches = 0;
        size_t first = 0;
        for (size_t i = want.size(); i-- > 0;)
            if (img.rgb[i] != want[i]) {
                mismatches++;
                first = i;
            }
        matched = mismatches == 0;
        char detail[160];
        snprintf(detail, sizeof detail, " pixels differ from the frame drawn in memory; first at (%zu, %zu): %06X, want %06X",
                 first % WIDTH, first / WIDTH, img.rgb[first], want[first]);
        why = std::to_string(mismatches) + detail;
    }
    stop_child(pid, SIGINT);   // an ordinary quit
    std::ifstream logfile(dir / "game.log");
    std::string log((std::istreambuf_iterator<char>(logfile)), std::istreambuf_iterator<char>());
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
