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
#include "sdl_driver.h"

using namespace drivertest;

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

std::string find_program(const char* name) {
    const char* path = getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        if (end == std::string::npos) end = p.size();
        std::string candidate = p.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return "";
}

// Reads one line from fd within `ms` milliseconds.
std::string read_line(int fd, int ms) {
    std::string line;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char c;
        if (read(fd, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    return line;
}

void stop_child(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100; i++) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Waits until the server accepts connections on its local socket.
bool wait_for_server(const std::string& number, int ms) {
    std::string path = "/tmp/.X11-unix/X" + number;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        int s = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        snprintf(addr.sun_path, sizeof addr.sun_path, "%s", path.c_str());
        bool ok = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (s >= 0) close(s);
        if (ok) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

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

struct xwdimage {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> rgb;   // 0xRRGGBB per pixel
};

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

// Parses an X window dump of a TrueColor visual (the header is big-endian).
bool parse_xwd(const std::vector<uint8_t>& d, xwdimage& img, std::string& why) {
    if (d.size() < 100) return why = "dump too short", false;
    uint32_t h[25];
    for (int i = 0; i < 25; i++) h[i] = be32(d.data() + i * 4);
    uint32_t headersize = h[0], version = h[1], width = h[4], height = h[5], byteorder = h[7];
    uint32_t bpp = h[11], bytesperrow = h[12], visualclass = h[13];
    uint32_t masks[3] = {h[14], h[15], h[16]}, ncolors = h[19];
    if (version != 7) return why = "not an xwd version 7 dump", false;
    if (visualclass != 4 && visualclass != 5) return why = "visual is not TrueColor", false;
    if (bpp != 32 && bpp != 24) return why = "unsupported bits per pixel " + std::to_string(bpp), false;
    if (width == 0 || height == 0 || width > 8192 || height > 8192 || bytesperrow < width * bpp / 8)
        return why = "bad image size", false;
    size_t offset = size_t(headersize) + size_t(ncolors) * 12;
    if (offset + size_t(bytesperrow) * height > d.size()) return why = "image data cut short", false;
    img.width = width;
    img.height = height;
    img.rgb.resize(size_t(width) * height);
    for (uint32_t y = 0; y < height; y++)
        for (uint32_t x = 0; x < width; x++) {
            const uint8_t* p = d.data() + offset + size_t(y) * bytesperrow + size_t(x) * (bpp / 8);
            uint32_t v = 0;
            for (uint32_t b = 0; b < bpp / 8; b++)
                v |= uint32_t(p[b]) << (byteorder == 0 ? 8 * b : 8 * (bpp / 8 - 1 - b));
            uint32_t out = 0;
            for (int c = 0; c < 3; c++) {
                uint32_t m = masks[c];
                if (!m) continue;
                int shift = __builtin_ctz(m);
                uint32_t maxv = m >> shift;
                uint32_t val = (v & m) >> shift;
                out |= (val * 255 / maxv) << (16 - 8 * c);
            }
            img.rgb[size_t(y) * width + x] = out;
        }
    return true;
}
}  // namespace

TEST(RealWindow, ShowsTheFrameColoursUnderXvfb) {
    std::string xvfb = find_program("Xvfb");
    if (xvfb.empty()) GTEST_SKIP() << "Xvfb is not installed";
    std::string xwd = find_program("xwd");
    ASSERT_FALSE(xwd.empty()) << "xwd (x11-apps) is missing; scripts/install_deps.sh installs it";
    auto dir = temp_dir("window");

    int displaypipe[2];
    ASSERT_EQ(pipe(displaypipe), 0);
    pid_t server = fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        close(displaypipe[0]);
        std::string fd = std::to_string(displaypipe[1]);
        int devnull = open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        // -noreset: the readiness probe is the server's first client, and a
        // server that resets when it leaves refuses connections for a moment.
        execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
              "-noreset", (char*)nullptr);
        _exit(127);
    }
    close(displaypipe[1]);
    std::string number = read_line(displaypipe[0], 15000);
    close(displaypipe[0]);
    if (number.empty()) {
        stop_child(server);
        FAIL() << "Xvfb did not report a display";
    }
    std::string display = ":" + number;
    if (!wait_for_server(number, 15000)) {
        stop_child(server);
        FAIL() << "Xvfb on " << display << " does not accept connections";
    }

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
            std::filesystem::path shot = dir / "window.xwd";
            std::string cmd = "'" + xwd + "' -silent -display " + display + " -name 'Vask Torvo 3D' -out '" +
                              shot.string() + "' 2>/dev/null";
            if (system(cmd.c_str()) != 0) {
                why = "xwd could not find or dump the window";
                continue;
            }
            std::ifstream in(shot, std::ios::binary);
            std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!parse_xwd(data, img, why)) continue;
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
    stop_child(server);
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
