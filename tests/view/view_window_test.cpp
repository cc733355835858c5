// Walking in the real program: vask3d runs on the generated demo data (its
// level held still) under a private Xvfb, the forward key is held through
// the X server's test extension (xdotool), and once the player has come to rest the window must
// show the view from where the same game, run here tic by tic with the same
// key held for some number of tics, puts the player; and not the start view.
// Skips only when Xvfb or xdotool is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "hud/hud_layers.h"
#include "player/player.h"
#include "render/render.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "shell/program.h"
#include "sim/levelentry.h"
#include "still_demo.h"
#include "view/view.h"
#include "window_game.h"

using namespace xvfbtest;
namespace fs = std::filesystem;

namespace {
constexpr int WIDTH = 640, HEIGHT = 480;
constexpr int SETTLETICS = 150;    // the player lands and the level's note goes
constexpr int RESTTICS = 80;       // a walk glides to a stop within this many tics
constexpr int MAXWALKTICS = 60;    // a press of the key lasts a few tics
// The world's sprites may move or animate while the program runs more (or
// fewer) tics than the game here: a picture "matches" when all but this
// share of the compared pixels agree (one tic of walking changes far more).
constexpr int TOLERANCE = 50;      // 1 / 50 of the compared pixels

struct inmemory {
    int32_t upkey = 0;
    std::vector<uint8_t> frame;
    int32_t comparedrows = 0;   // the view's rows above the held weapon
};

using windowgame::run_tics;

// The demo data loaded as the program loads it, with its setup file.
bool load_game(const fs::path& dir, inmemory& m) {
    if (!windowgame::load_demo_in_process(dir)) return false;
    screenwidth = WIDTH;
    screenheight = HEIGHT;
    make_hud_preset_list_for(WIDTH, HEIGHT);
    hud_reset_layers();
    hud_update_layouts();
    m.upkey = config_key_number("Up");
    return m.upkey > 0;
}

// The record the input layer makes while the forward key is held (its
// velocity follows the player's facing).
inputrec forward_record(const inmemory& m) {
    reset_local_controls();
    keystate[m.upkey] = 1;
    read_local_controls();
    keystate[m.upkey] = 0;
    return localinput;
}

// The frame after the forward key was held for `walk` tics, as RGB.
std::vector<uint32_t> frame_after_walk(inmemory& m, int walk) {
    enter_first_level();
    run_tics(SETTLETICS, inputrec{});
    run_tics(walk, forward_record(m));
    run_tics(RESTTICS, inputrec{});
    m.frame.assign(size_t(WIDTH) * HEIGHT, 0);
    std::vector<uint32_t> rgb;
    if (set_render_frame(m.frame.data(), WIDTH, HEIGHT, WIDTH) < 0) return rgb;
    apply_view_window_size();
    draw_game_frame(65536);
    m.comparedrows = viewtop + viewheight / 2;
    return windowgame::frame_rgb(m.frame);
}

// Pixels that differ in the upper half of the view (above the held weapon
// and the crosshair's centre).
size_t differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int rows) {
    size_t n = 0;
    for (size_t i = 0; i < size_t(rows) * WIDTH && i < a.size() && i < b.size(); i++) n += a[i] != b[i];
    return n;
}

bool shoot(const std::string& xwd, const std::string& display, const fs::path& path, std::vector<uint32_t>& rgb) {
    xwdimage img;
    std::string why;
    if (!capture_window(xwd, display, nullptr, path.string(), img, why)) return false;
    if (img.width != uint32_t(WIDTH) || img.height != uint32_t(HEIGHT)) return false;
    rgb = std::move(img.rgb);
    return true;
}
}  // namespace

TEST(ViewWindow, WalkingForwardShowsTheViewFromWhereTheGameMovedThePlayer) {
    std::string xvfb = find_program("Xvfb"), xdotool = find_program("xdotool");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (xdotool.empty()) GTEST_SKIP() << "xdotool is not installed (scripts/install_deps.sh installs it)";
    std::string xwd = find_program("xwd");
    ASSERT_FALSE(xwd.empty()) << "xwd (x11-apps) is missing";
    const char* bindir = getenv("VASK_BIN_DIR");
    ASSERT_TRUE(bindir);
    std::string game = std::string(bindir) + "/vask3d";

    fs::path dir = fs::temp_directory_path() / ("vask_view_window_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string err;
    // the demo level held still: only the player's walk changes the view
    ASSERT_TRUE(stilldemo::write_still_demo_data(dir.string(), &err)) << err;
    std::ofstream(dir / "vask3d.cfg") << "[Misc]\nShowCinematics = 0\n";
    inmemory m;
    ASSERT_TRUE(load_game(dir, m)) << "the demo data did not load in process";
    const std::vector<uint32_t> start = frame_after_walk(m, 0);
    ASSERT_FALSE(start.empty());
    const int rows = m.comparedrows;
    const size_t area = size_t(rows) * WIDTH;

    xvfbserver server;
    ASSERT_TRUE(server.start(xvfb, "640x480x24")) << server.error;
    std::map<int, std::vector<uint32_t>> walks;   // in-process frames by tics walked
    auto walked = [&](int walk) -> const std::vector<uint32_t>& {
        auto it = walks.find(walk);
        if (it == walks.end()) it = walks.emplace(walk, frame_after_walk(m, walk)).first;
        return it->second;
    };
    const std::string key = "'" + xdotool + "' ";
    const std::string env = "DISPLAY=" + server.display() + " ";
    const fs::path shotpath = dir / "shot.xwd";

    // A walk that meets the level's moving parts (a long one, when a loaded
    // machine draws slowly and the key stays down for many tics) depends on
    // how long the program ran before it: such a walk is tried again in a
    // fresh program.
    std::string failure;
    for (int run = 0; run < 3; run++) {
        const pid_t pid = windowgame::start_game_window(game, dir, server.display());
        ASSERT_GE(pid, 0);
        auto gamelog = [&dir] { return windowgame::game_log(dir); };

        // 1. the game shows the start view at rest
        std::vector<uint32_t> shot;
        bool atstart = false;
        for (int attempt = 0; attempt < 300 && !atstart; attempt++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            atstart = shoot(xwd, server.display(), shotpath, shot) && differences(shot, start, rows) <= area / TOLERANCE;
        }
        if (!atstart) {
            stop_child(pid, SIGINT);
            FAIL() << "the window never showed the start view\n" << gamelog();
        }

        // 2. the forward key pressed briefly, again while the program has not
        // seen it (a press shorter than a frame of a slow program is missed);
        // 3. then at rest again: two equal pictures a moment apart
        bool still = false, moved = false;
        for (int press = 0; press < 20 && !moved; press++) {
            ASSERT_EQ(system((env + key + "keydown Up").c_str()), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            ASSERT_EQ(system((env + key + "keyup Up").c_str()), 0);
            std::vector<uint32_t> previous;
            still = false;
            for (int attempt = 0; attempt < 50 && !still; attempt++) {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                if (!shoot(xwd, server.display(), shotpath, shot)) continue;
                still = !previous.empty() && differences(shot, previous, rows) <= area / (4 * TOLERANCE);
                previous = shot;
            }
            moved = still && differences(shot, start, rows) > area / TOLERANCE;
        }
        stop_child(pid, SIGINT);
        if (!still) FAIL() << "the view did not come to rest\n" << gamelog();

        // 4. the view moved, and it is the view from one of the places the
        // game here reaches by holding the key for some tics
        const size_t fromstart = differences(shot, start, rows);
        size_t best = SIZE_MAX;
        int bestwalk = -1;
        for (int walk = 0; walk <= MAXWALKTICS && best > 0; walk++) {
            const size_t d = differences(shot, walked(walk), rows);
            if (d < best) best = d, bestwalk = walk;
        }
        if (fromstart > area / 10 && bestwalk > 0 && best <= area / TOLERANCE) {
            failure.clear();
            break;
        }
        failure = "run " + std::to_string(run) + ": " + std::to_string(fromstart) + " pixels moved from the start view; " +
                  "nearest in-process walk: " + std::to_string(bestwalk) + " tics, " + std::to_string(best) + " of " +
                  std::to_string(area) + " pixels differ";
    }
    fs::remove_all(dir);
    EXPECT_TRUE(failure.empty()) << failure;
}
