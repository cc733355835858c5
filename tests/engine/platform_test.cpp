// Platform layer: file look-ups, the clock, console answers and signals at
// prompts; the wide-product helpers; the log's long texts.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <filesystem>
#include <string>

#include "engine_hooks.h"
#include "fixmath.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

TEST(Platform, CaseInsensitiveLookupAndSearch) {
    fs::path dir = fs::temp_directory_path() / "vask_plat_test";
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "PALETTE.DAT") << "x";
    std::ofstream(dir / "Vask3D_demo.GRP") << "xy";
    std::ofstream(dir / "vask3d.cfg") << "z";
    std::ofstream(dir / "other.grp") << "z";
    EXPECT_EQ(plat_find_file_nocase((dir / "palette.dat").string()), (dir / "PALETTE.DAT").string());
    EXPECT_EQ(plat_find_file_nocase((dir / "PALETTE.DAT").string()), (dir / "PALETTE.DAT").string());
    EXPECT_EQ(plat_find_file_nocase((dir / "missing.dat").string()), "");
    auto m = plat_find_matching(dir.string(), "vask3d", ".grp");
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(plat_file_size(m[0]), 2);
    fs::remove_all(dir);
}

static uint64_t fakeclock = 0;
TEST(Platform, VirtualClockAndSleep) {
    plat_set_clock_source([] { return fakeclock; });
    plat_set_sleep_hook([](uint32_t ms) { fakeclock += ms * 1000000ull; });
    fakeclock = 5;
    plat_sleep_ms(3);
    EXPECT_EQ(plat_counter_ns(), 5 + 3000000ull);
    plat_set_clock_source(nullptr);
    plat_set_sleep_hook(nullptr);
    EXPECT_GT(plat_counter_ns(), 0u);
}

TEST(FixMath, WideProductsWrapLikeThirtyTwoBits) {
    EXPECT_EQ(mulscale16(65536, 65536), 65536);
    EXPECT_EQ(mulscale16(-65536, 3), -3);
    EXPECT_EQ(mulscale(0x40000000, 4, 0), 0);   // wraps instead of overflowing
    EXPECT_EQ(dmulscale(1 << 20, 1 << 20, 1 << 20, 1 << 20, 30), 2048);
    EXPECT_EQ(divscale(1, 0, 16), INT32_MAX);
    EXPECT_EQ(scale(1 << 30, 4, 8), 1 << 29);
    EXPECT_EQ(wadd(INT32_MAX, 1), INT32_MIN);
    EXPECT_EQ(klabs(INT32_MIN), INT32_MIN);
}

namespace {
// Runs `body` with standard input read from a pipe holding `text` (closed after it).
template <class F>
void with_stdin_text(const std::string& text, F body) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(write(p[1], text.data(), text.size()), (ssize_t)text.size());
    close(p[1]);
    int saved = dup(STDIN_FILENO);
    dup2(p[0], STDIN_FILENO);
    close(p[0]);
    body();
    dup2(saved, STDIN_FILENO);
    close(saved);
}

const char* scripted = nullptr;
int scripted_key() { return *scripted ? (unsigned char)*scripted++ : -1; }
}  // namespace

TEST(PlatformConsole, AnswersFromAPipeAndFromAKeySource) {
    struct acase {
        const char* input;
        bool keysource;   // through a key source (counts as a terminal) instead of standard input
        int want, refused;
    } cases[] = {
        {"2", false, '2', 0},
        {"", false, PLAT_ANSWER_END, 0},
        {"x2", false, PLAT_ANSWER_INVALID, 'x'},   // a pipe: a wrong byte is a refusal
        {"yyyy", false, PLAT_ANSWER_INVALID, 'y'}, // as from `yes y |`: no endless loop
        {"\n1", false, PLAT_ANSWER_INVALID, '\n'},
        {"x2", true, '2', 0},                      // a terminal ignores wrong keys
        {"xy", true, PLAT_ANSWER_END, 0},
    };
    for (const acase& c : cases) {
        SCOPED_TRACE(c.input);
        int refused = 0, got = 0;
        if (c.keysource) {
            scripted = c.input;
            got = plat_console_answer("12", &refused, scripted_key);
        } else {
            with_stdin_text(c.input, [&] { got = plat_console_answer("12", &refused); });
        }
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(refused, c.refused);
    }
}

namespace {
volatile sig_atomic_t flagged = 0;
void flag_only(int) { flagged = 1; }
}  // namespace

TEST(PlatformConsole, SignalAtAPromptEndsTheProgram) {
    // The program's own handlers only set a flag (and signal() restarts the
    // read): a prompt must still end at once, by the signal.
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        int p[2], ready[2];
        ASSERT_EQ(pipe(p), 0);   // the write end stays open: the read blocks
        ASSERT_EQ(pipe(ready), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            dup2(p[0], STDIN_FILENO);
            signal(SIGINT, flag_only);
            signal(SIGTERM, flag_only);
            if (write(ready[1], "r", 1) != 1) _exit(6);
            plat_console_getkey();
            _exit(flagged ? 3 : 4);
        }
        close(p[0]);
        close(ready[1]);
        char r;
        ASSERT_EQ(read(ready[0], &r, 1), 1);   // the child's own handlers are in place
        close(ready[0]);
        // repeat the signal: the first may come before the child waits at the prompt
        int status = 0;
        pid_t done = 0;
        for (int i = 0; i < 100 && done == 0; i++) {
            kill(child, sig);
            usleep(50000);
            done = waitpid(child, &status, WNOHANG);
        }
        if (done == 0) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            ADD_FAILURE() << "the prompt did not end on the signal";
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "status " << status;
        }
        close(p[1]);
    }
}

TEST(PlatformConsole, AnIgnoredSignalStaysIgnoredAtAPrompt) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(p[0], STDIN_FILENO);
        signal(SIGTERM, SIG_IGN);
        int c = plat_console_getkey();
        _exit(c == 'k' ? 0 : 5);
    }
    close(p[0]);
    usleep(100000);
    kill(child, SIGTERM);
    usleep(100000);
    ASSERT_EQ(write(p[1], "k", 1), 1);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    close(p[1]);
}

TEST(ConsoleLog, LongTextsReachTheLogWhole) {
    static std::string got;
    got.clear();
    engine_hooks h{};
    h.log = [](const char* t) { got += t; };
    engine_set_hooks(h);
    std::string text(5000, 'a');
    text += "end";
    console_log("%s|%d\n", text.c_str(), 42);
    engine_reset_hooks();
    EXPECT_EQ(got, text + "|42\n");
}
