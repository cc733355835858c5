// The console and a cheat in the real program: vask3d runs on the generated
// demo data (its level held still) under a private Xvfb; keys go in through
// the X server's test extension (xdotool). The console key opens the console
// over the top half of the window, a typed command's answer is logged and
// drawn on its rows, Escape closes it, and a cheat typed after its prefix
// keys shows its quote (the first prefix key is also a control the tic
// sampler takes, which must not hide it from the cheat). Skips only when
// Xvfb or xdotool is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "sim/levelentry.h"
#include "still_demo.h"
#include "window_game.h"

using namespace xvfbtest;
namespace fs = std::filesystem;

namespace {
constexpr int WIDTH = 640, HEIGHT = 480;

size_t differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int row0, int row1) {
    size_t n = 0;
    for (size_t i = size_t(row0) * WIDTH; i < size_t(row1) * WIDTH && i < a.size() && i < b.size(); i++)
        n += a[i] != b[i];
    return n;
}

struct window {
    std::string xwd, xdotool, display;
    fs::path shotpath;
    bool shoot(std::vector<uint32_t>& rgb) const {
        xwdimage img;
        std::string why;
        if (!capture_window(xwd, display, nullptr, shotpath.string(), img, why)) return false;
        if (img.width != uint32_t(WIDTH) || img.height != uint32_t(HEIGHT)) return false;
        rgb = std::move(img.rgb);
        return true;
    }
    // The picture once two shots a moment apart agree below `rows` (the
    // console's blinking cursor is left out by the caller's rows).
    bool settled(std::vector<uint32_t>& rgb, int row0, int row1) const {
        std::vector<uint32_t> previous;
        for (int attempt = 0; attempt < 100; attempt++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (!shoot(rgb)) continue;
            if (!previous.empty() && differences(rgb, previous, row0, row1) == 0) return true;
            previous = rgb;
        }
        return false;
    }
    // One key, held long enough for a frame of a slow program to see it.
    void key(const char* name) const {
        const std::string cmd = "DISPLAY=" + display + " '" + xdotool + "' keydown " + name + " && sleep 0.25 && DISPLAY=" +
                                display + " '" + xdotool + "' keyup " + name;
        ASSERT_EQ(system(cmd.c_str()), 0) << name;
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
    }
};
}  // namespace

TEST(ConsoleWindow, CommandAnswerAndCheatQuoteAreDrawn) {
    window w;
    std::string xvfb = find_program("Xvfb");
    w.xdotool = find_program("xdotool");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    if (w.xdotool.empty()) GTEST_SKIP() << "xdotool is not installed (scripts/install_deps.sh installs it)";
    w.xwd = find_program("xwd");
    ASSERT_FALSE(w.xwd.empty()) << "xwd (x11-apps) is missing";
    const char* bindir = getenv("VASK_BIN_DIR");
    ASSERT_TRUE(bindir);
    const std::string game = std::string(bindir) + "/vask3d";
    ASSERT_TRUE(fs::exists(game)) << game << " is missing: build the vask3d target";

    fs::path dir = fs::temp_directory_path() / ("vask_console_window_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string err;
    ASSERT_TRUE(stilldemo::write_still_demo_data(dir.string(), &err)) << err;
    std::ofstream(dir / "vask3d.cfg") << "[Misc]\nShowCinematics = 0\n";
    w.shotpath = dir / "shot.xwd";

    xvfbserver server;
    ASSERT_TRUE(server.start(xvfb, "640x480x24")) << server.error;
    w.display = server.display();
    const pid_t pid = windowgame::start_game_window(game, dir, server.display());
    ASSERT_GE(pid, 0);
    auto log = [&] { return windowgame::game_log(dir); };
    auto fail = [&](const char* what) {
        stop_child(pid, SIGINT);
        const std::string text = log();
        fs::remove_all(dir);
        return std::string(what) + "\ngame log:\n" + text;
    };

    // 1. the view at rest
    std::vector<uint32_t> view;
    if (!w.settled(view, 0, HEIGHT)) FAIL() << fail("the view never came to rest");
    // wait for the level's start message to go (it sits in the quote rows)
    std::this_thread::sleep_for(std::chrono::seconds(4));
    if (!w.settled(view, 0, HEIGHT)) FAIL() << fail("the view never came to rest");

    // 2. the console key drops the console over the top half
    std::vector<uint32_t> open;
    bool opened = false;
    for (int tries = 0; tries < 5 && !opened; tries++) {
        w.key("grave");
        opened = w.settled(open, 0, HEIGHT / 2 - 40) && differences(open, view, 0, HEIGHT / 2 - 40) > WIDTH * 100;
    }
    if (!opened) FAIL() << fail("the console did not open");

    // 3. a command typed and entered: its answer is logged and drawn on the console's rows
    for (const char* k : {"h", "e", "l", "p", "space", "q", "u", "i", "t"}) w.key(k);
    w.key("Return");
    bool answered = false;
    for (int attempt = 0; attempt < 50 && !answered; attempt++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        answered = log().find("]HELP QUIT\nQuit game\n") != std::string::npos;
    }
    if (!answered) FAIL() << fail("the typed command was not answered");
    std::vector<uint32_t> answer;
    if (!w.settled(answer, 0, HEIGHT / 2 - 40)) FAIL() << fail("the console did not settle");
    EXPECT_GT(differences(answer, open, 0, HEIGHT / 2 - 40), 200u) << "the answer's rows were not drawn";

    // 4. Escape closes it: the view is back below the top rows
    w.key("Escape");
    std::vector<uint32_t> closed;
    if (!w.settled(closed, 0, HEIGHT)) FAIL() << fail("the view did not settle after the console");
    EXPECT_LT(differences(closed, view, HEIGHT / 2, HEIGHT), size_t(WIDTH)) << "the console did not close";

    // 5. a cheat after its prefix keys: its quote appears over the view. V is
    // the auto-aim key too, and the auto-aim quote it shows sits in the same
    // rows: it must come and go before the word is typed, so that only the
    // cheat's quote can be what is seen after the word.
    std::vector<uint32_t> shot;
    auto quote_shown = [&](bool wanted, int attempts) {
        for (int attempt = 0; attempt < attempts; attempt++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            if (w.shoot(shot) && (differences(shot, closed, 0, HEIGHT) > 100) == wanted) return true;
        }
        return false;
    };
    w.key("v");
    if (!quote_shown(true, 60)) FAIL() << fail("the auto-aim key's quote was not drawn");
    w.key("t");
    if (!quote_shown(false, 100)) FAIL() << fail("the auto-aim key's quote did not go");
    for (const char* k : {"w", "e", "m", "b"}) w.key(k);
    const bool seen = quote_shown(true, 60);
    stop_child(pid, SIGINT);
    const std::string text = log();
    fs::remove_all(dir);
    EXPECT_TRUE(seen) << "the cheat's quote was not drawn\ngame log:\n" << text;
}
