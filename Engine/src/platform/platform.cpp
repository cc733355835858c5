// Platform layer for Linux: monotonic clock, nanosleep, raw console keys,
// case-insensitive file lookup. Called from every subsystem; holds no game state.
#include "platform/platform.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <ctime>

namespace {
// Gives the rest of the program time, sleep, console keys and file lookup over POSIX calls. The
// clock and the sleep each go through a replaceable function pointer first, and fall back to the
// system when it is null. A console question reads key by key, and each read borrows the terminal
// mode and two signal handlers and puts them back before it returns. The file lookups scan one
// folder and compare names without regard to case.
plat_clock_fn clocksource = nullptr;
plat_sleep_fn sleephook = nullptr;

bool iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // tolower needs an unsigned char value: a plain char above 127 may be negative, which is
    // undefined there.
    for (size_t i = 0; i < a.size(); i++)
        if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
    return true;
}
}  // namespace

uint64_t plat_counter_ns() {
    if (clocksource) return clocksource();
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Seconds are widened before the multiplication: 2 s and 5 ns give 2000000005.
    return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

void plat_set_clock_source(plat_clock_fn fn) { clocksource = fn; }
void plat_set_sleep_hook(plat_sleep_fn fn) { sleephook = fn; }

void plat_sleep_ms(uint32_t ms) {
    if (sleephook) {
        sleephook(ms);
        return;
    }
    // nanosleep refuses a nanosecond part of a full second or more, so 1500 ms becomes 1 s and
    // 500000000 ns.
    timespec ts{(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    // The time left is written back into ts, so a sleep broken by a signal goes on with the rest
    // instead of starting over.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

namespace {
// The terminal mode to restore when a signal ends the program at a prompt.
termios promptterm;
volatile sig_atomic_t prompttermsaved = 0;

// Only async-signal-safe calls: restore the terminal, then end by the signal
// itself so the parent sees how the program ended.
void end_at_prompt(int sig) {
    if (prompttermsaved) tcsetattr(STDIN_FILENO, TCSANOW, &promptterm);
    signal(sig, SIG_DFL);
    // The signal is blocked while its own handler runs, so it stays pending and takes its default
    // action on return.
    raise(sig);
}

// While a prompt waits, SIGINT and SIGTERM end the program: a handler that
// only sets a flag would never be looked at, since the read is restarted.
struct prompt_signals {
    struct sigaction oldint{}, oldterm{};
    prompt_signals() {
        struct sigaction end{};
        end.sa_handler = end_at_prompt;
        sigemptyset(&end.sa_mask);
        install(SIGINT, end, oldint);
        install(SIGTERM, end, oldterm);
    }
    ~prompt_signals() {
        sigaction(SIGINT, &oldint, nullptr);
        sigaction(SIGTERM, &oldterm, nullptr);
        prompttermsaved = 0;
    }
    static void install(int sig, const struct sigaction& end, struct sigaction& old) {
        // The old action is read before anything is replaced, so the destructor has a valid one to
        // put back even for an ignored signal.
        sigaction(sig, nullptr, &old);
        if (old.sa_handler != SIG_IGN) sigaction(sig, &end, nullptr);
    }
};
}  // namespace

int plat_console_getkey() {
    prompt_signals during;
    unsigned char c;
    if (isatty(STDIN_FILENO)) {
        termios old{}, raw{};
        if (tcgetattr(STDIN_FILENO, &old) == 0) {
            // The copy comes before the flag, since the handler writes promptterm back once it
            // sees the flag set.
            promptterm = old;
            prompttermsaved = 1;
            raw = old;
            // Without ICANON a key arrives before Enter is pressed. ISIG is left alone, so Ctrl-C
            // still raises SIGINT.
            raw.c_lflag &= ~(ICANON | ECHO);
            raw.c_cc[VMIN] = 1;
            raw.c_cc[VTIME] = 0;
            tcsetattr(STDIN_FILENO, TCSANOW, &raw);
            ssize_t n;
            do n = read(STDIN_FILENO, &c, 1);
            while (n < 0 && errno == EINTR);
            tcsetattr(STDIN_FILENO, TCSANOW, &old);
            // c is unsigned, so byte 255 returns as 255 and can't be mistaken for the -1 of end of
            // input.
            return n == 1 ? c : -1;
        }
    }
    // Serves pipes and files, and also a terminal whose mode could not be read.
    for (;;) {
        ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n == 1) return c;
        if (n < 0 && errno == EINTR) continue;
        return -1;
    }
}

bool plat_console_is_terminal() { return isatty(STDIN_FILENO) == 1; }

int plat_console_answer(const char* accepted, int* refused, int (*getkey)()) {
    const bool terminal = getkey != nullptr || plat_console_is_terminal();
    for (;;) {
        int c = getkey ? getkey() : plat_console_getkey();
        if (c < 0) return PLAT_ANSWER_END;
        // The scan stops at the terminator, so a zero byte never matches and an empty list accepts
        // nothing.
        for (const char* a = accepted; *a; a++)
            if (c == (unsigned char)*a) return c;
        if (!terminal) {
            if (refused) *refused = c;
            return PLAT_ANSWER_INVALID;
        }
    }
}

std::string plat_join_path(std::string_view dir, std::string_view name) {
    // An empty folder must not yield a leading slash, which would make the name absolute. It also
    // keeps back() below off an empty string.
    if (dir.empty()) return std::string(name);
    std::string p(dir);
    if (p.back() != '/') p += '/';
    p += name;
    return p;
}

std::string plat_find_file_nocase(std::string_view path) {
    std::string p(path);
    std::replace(p.begin(), p.end(), '\\', '/');
    struct stat st;
    if (stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return p;
    size_t slash = p.rfind('/');
    // A file directly under the root needs "/" as its folder, because the text before its slash is
    // empty.
    std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    std::string base = slash == std::string::npos ? p : p.substr(slash + 1);
    if (base.empty()) return "";
    DIR* d = opendir(dir.c_str());
    if (!d) return "";
    std::string found;
    while (dirent* e = readdir(d)) {
        if (iequal(e->d_name, base)) {
            // A request without a folder gets a bare name back, not one under "./".
            std::string cand = slash == std::string::npos ? std::string(e->d_name)
                                                          : plat_join_path(dir, e->d_name);
            if (stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                // several case variants: take the smallest name for a stable choice
                if (found.empty() || cand < found) found = cand;
            }
        }
    }
    closedir(d);
    return found;
}

std::vector<std::string> plat_find_matching(std::string_view dir, std::string_view prefix,
                                            std::string_view suffix) {
    std::vector<std::string> out;
    std::string d = dir.empty() ? "." : std::string(dir);
    DIR* h = opendir(d.c_str());
    if (!h) return out;
    while (dirent* e = readdir(h)) {
        std::string_view n = e->d_name;
        // Prefix and suffix may not overlap: "abc" fails for "ab" and "bc", as 3 < 4. This also
        // keeps the substr start below from wrapping.
        if (n.size() < prefix.size() + suffix.size()) continue;
        if (!iequal(n.substr(0, prefix.size()), prefix)) continue;
        if (!iequal(n.substr(n.size() - suffix.size()), suffix)) continue;
        std::string full = dir.empty() ? std::string(n) : plat_join_path(dir, n);
        struct stat st;
        if (stat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) out.push_back(full);
    }
    closedir(h);
    // readdir promises no order, so the sort makes the result repeatable; it goes by byte value,
    // capitals before small letters.
    std::sort(out.begin(), out.end());
    return out;
}

bool plat_file_exists_rw(std::string_view path) {
    std::string p(path);
    // access checks the rights of the real user ID, not the effective one.
    return access(p.c_str(), R_OK | W_OK) == 0;
}

int64_t plat_file_size(std::string_view path) {
    struct stat st;
    std::string p(path);
    if (stat(p.c_str(), &st) != 0) return -1;
    return (int64_t)st.st_size;
}

std::string plat_os_description() {
    utsname u;
    if (uname(&u) != 0) return "Unknown system";
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}
