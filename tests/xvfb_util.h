// Helpers for tests that need a real X window: a private Xvfb server on a free
// display, child-process control, and a parser for xwd screenshots. Tests skip
// when Xvfb is not installed.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace xvfbtest {

inline std::string find_program(const char* name) {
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
inline std::string read_line(int fd, int ms) {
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

inline void stop_child(pid_t pid, int sig = SIGTERM) {
    if (pid <= 0) return;
    kill(pid, sig);
    for (int i = 0; i < 100; i++) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Waits until the server accepts connections on its local socket.
inline bool wait_for_server(const std::string& number, int ms) {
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

// A private X server. display() is ":N" once start() returned true.
struct xvfbserver {
    pid_t pid = -1;
    std::string number;
    std::string error;
    std::string display() const { return ":" + number; }

    bool start(const std::string& xvfb, const char* screen) {
        int displaypipe[2];
        if (pipe(displaypipe) != 0) return error = "pipe failed", false;
        pid = fork();
        if (pid < 0) return error = "fork failed", false;
        if (pid == 0) {
            close(displaypipe[0]);
            std::string fd = std::to_string(displaypipe[1]);
            int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            // -noreset: the readiness probe is the server's first client, and a
            // server that resets when it leaves refuses connections for a moment.
            execl(xvfb.c_str(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                  "-noreset", (char*)nullptr);
            _exit(127);
        }
        close(displaypipe[1]);
        number = read_line(displaypipe[0], 15000);
        close(displaypipe[0]);
        if (number.empty()) return error = "Xvfb did not report a display", false;
        if (!wait_for_server(number, 15000)) return error = "Xvfb on " + display() + " does not accept connections", false;
        return true;
    }
    ~xvfbserver() { stop_child(pid); }
};

struct xwdimage {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> rgb;   // 0xRRGGBB per pixel
};

inline uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Parses an X window dump of a TrueColor visual (the header is big-endian).
inline bool parse_xwd(const std::vector<uint8_t>& d, xwdimage& img, std::string& why) {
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

// Dumps the window with this title on `display` into `path` and parses it; a
// null title dumps the whole screen (a full-screen game draws in a window of
// its own above the titled one).
inline bool capture_window(const std::string& xwd, const std::string& display, const char* title,
                           const std::string& path, xwdimage& img, std::string& why) {
    std::string which = title ? std::string(" -name '") + title + "'" : std::string(" -root");
    std::string cmd = "'" + xwd + "' -silent -display " + display + which + " -out '" + path + "' 2>/dev/null";
    if (system(cmd.c_str()) != 0) return why = "xwd could not find or dump the window", false;
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse_xwd(data, img, why);
}

// The 8-bit level the display driver gives a 6-bit palette value.
inline uint32_t expand6(uint32_t c) { return uint32_t(double(c > 63 ? 63 : c) / 63.0 * 255.0); }

}  // namespace xvfbtest
