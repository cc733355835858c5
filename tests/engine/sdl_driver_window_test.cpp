// A real window: starts a private Xvfb server, opens the game window through
// the driver in a child process, shows a frame of four known colours, takes a
// screenshot of the window with xwd and checks the colours where the frame has
// them. Skips only when Xvfb is not installed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/sdl_driver_test_util.h"
#include "xvfb_util.h"
#include "sdl_driver.h"

using namespace drivertest;
using namespace xvfbtest;

namespace {
// a width whose lines the surface pads (pitch 1368), as a real mode may
constexpr int WIDTH = 1366, HEIGHT = 768;
// 6-bit palette entries {blue, green, red} of the four quadrants, and the
// 8-bit colours they must show as
struct quadrant {
    int x, y;
    uint8_t b6, g6, r6;
    uint8_t r8, g8, b8;
} const quadrants[] = {
    {WIDTH / 4, HEIGHT / 4, 0, 0, 63, 255, 0, 0},
    {3 * WIDTH / 4, HEIGHT / 4, 0, 63, 0, 0, 255, 0},
    {WIDTH / 4, 3 * HEIGHT / 4, 63, 0, 0, 0, 0, 255},
    {3 * WIDTH / 4, 3 * HEIGHT / 4, 1, 32, 63, 255, 129, 4},
};

// The window's side: never returns.
[[noreturn]] void run_window(const std::string& display, int readyfd) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("STRUX_USERSCREENRES");
    fullscreen = 0;
    driver_startup(0, nullptr);
    init_keyboard_tables();
    if (change_video_mode(WIDTH, HEIGHT) != 0 || screenwidth != WIDTH || screenheight != HEIGHT) _exit(3);
    if (bytesperline == WIDTH) _exit(5);   // the case under test is a padded line
    uint8_t pal[256 * 4] = {};
    for (int i = 0; i < 4; i++) {
        pal[(i + 1) * 4 + 0] = quadrants[i].b6;
        pal[(i + 1) * 4 + 1] = quadrants[i].g6;
        pal[(i + 1) * 4 + 2] = quadrants[i].r6;
    }
    upload_palette(pal);
    for (int y = 0; y < screenheight; y++) {
        for (int x = 0; x < screenwidth; x++)
            frameplace[rowoffsets[y] + x] = uint8_t(1 + (x >= WIDTH / 2) + 2 * (y >= HEIGHT / 2));
        for (int x = screenwidth; x < bytesperline; x++) frameplace[rowoffsets[y] + x] = 5;   // never shown
    }
    present_frame();
    if (write(readyfd, "ready\n", 6) != 6) _exit(4);
    for (;;) {   // keep the window drawn until the test ends this process
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        present_frame();
    }
}

}  // namespace

TEST(RealWindow, ShowsTheFrameColoursUnderXvfb) {
    std::string xvfb = find_program("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    std::string xwd = find_program("xwd");
    ASSERT_FALSE(xwd.empty()) << "xwd (x11-apps) is missing; scripts/install_deps.sh installs it";
    auto dir = temp_dir("window");

    xvfbserver server;
    ASSERT_TRUE(server.start(xvfb, "1920x1200x24")) << server.error;
    std::string display = server.display();

    int readypipe[2];
    ASSERT_EQ(pipe(readypipe), 0);
    pid_t window = fork();
    ASSERT_GE(window, 0);
    if (window == 0) {
        close(readypipe[0]);
        run_window(display, readypipe[1]);
    }
    close(readypipe[1]);
    std::string ready = read_line(readypipe[0], 15000);
    close(readypipe[0]);

    xwdimage img;
    std::string why = "window on " + display + " never reported ready";
    bool matched = false;
    if (ready == "ready") {
        // the window may take a moment to be mapped and drawn: try a few times
        for (int attempt = 0; attempt < 25 && !matched; attempt++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (!capture_window(xwd, display, "Vask Torvo 3D", (dir / "window.xwd").string(), img, why)) continue;
            if (img.width != uint32_t(WIDTH) || img.height != uint32_t(HEIGHT)) {
                why = "window is " + std::to_string(img.width) + "x" + std::to_string(img.height);
                continue;
            }
            matched = true;
            for (const quadrant& q : quadrants) {
                uint32_t want = uint32_t(q.r8) << 16 | uint32_t(q.g8) << 8 | q.b8;
                if (img.rgb[size_t(q.y) * img.width + size_t(q.x)] != want) matched = false;
            }
            if (!matched) why = "colours not (yet) as drawn";
        }
    }
    stop_child(window);
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(matched) << why;
    for (const quadrant& q : quadrants) {
        uint32_t want = uint32_t(q.r8) << 16 | uint32_t(q.g8) << 8 | q.b8;
        EXPECT_EQ(img.rgb[size_t(q.y) * img.width + size_t(q.x)], want) << q.x << "," << q.y;
        // the whole quadrant, corners included, has the colour
        int x0 = q.x - WIDTH / 4, y0 = q.y - HEIGHT / 4;
        EXPECT_EQ(img.rgb[size_t(y0) * img.width + size_t(x0)], want);
        EXPECT_EQ(img.rgb[size_t(y0 + HEIGHT / 2 - 1) * img.width + size_t(x0 + WIDTH / 2 - 1)], want);
    }
}
