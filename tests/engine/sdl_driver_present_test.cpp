// The polled clock, palette upload, frame presentation and the frame cap, run
// on the platform's virtual clock so every tick and wait is exact.
#include <SDL/SDL.h>

#include <vector>

#include "engine/sdl_driver_test_util.h"
#include "platform/platform.h"
#include "sdl_driver.h"
#include "timer.h"

using namespace drivertest;

namespace {
constexpr uint64_t MS = 1000000ull;   // counter units (ns) per millisecond
uint64_t fakenow = 0;
uint64_t readstep = 0;                // time that passes on each counter read
int sleeps = 0, samples = 0;

void use_virtual_clock(uint64_t start, uint64_t step) {
    fakenow = start;
    readstep = step;
    sleeps = samples = 0;
    plat_set_clock_source([] {
        fakenow += readstep;
        return fakenow;
    });
    plat_set_sleep_hook([](uint32_t ms) {
        sleeps++;
        fakenow += ms * MS;
    });
    engine_hooks h{};
    h.sample_input = [] { samples++; };
    engine_set_hooks(h);
}

void restore_clock() {
    plat_set_clock_source(nullptr);
    plat_set_sleep_hook(nullptr);
    engine_reset_hooks();
    stop_timer_clock();
    maxfps = 0;
    framedeadline = 0;
}
}  // namespace

TEST(PolledClock, TickNumberOfACounterValue) {
    struct c {
        int64_t q, f, r, ticks;
    } cases[] = {
        {0, 1000000000, 120, 0},
        {1000000000, 1000000000, 120, 120},
        {8333333, 1000000000, 120, 0},         // just short of the first tick
        {8333334, 1000000000, 120, 1},
        {int64_t(1) << 62, 1000000000, 120, 553402322211},   // q x r would overflow 64 bits
        {12345, 0, 120, 0},                    // no frequency
    };
    for (const c& k : cases) EXPECT_EQ(ticks_of_count(k.q, k.f, k.r), k.ticks) << k.q;
}

TEST(PolledClock, AdvancesOnlyWhenPolled) {
    use_virtual_clock(5000 * MS, 0);
    timerclock = 0;
    start_timer_clock();
    EXPECT_EQ(qpcfrequency, 1000000000);
    EXPECT_EQ(timerrate, 120);
    fakenow += 1000 * MS / 120 * 5 + 1000;   // five ticks and a little
    EXPECT_EQ(timerclock, 0);
    poll_timer();
    EXPECT_EQ(timerclock, 5);
    poll_timer();
    EXPECT_EQ(timerclock, 5);
    fakenow += 10 * 1000 * MS;                // ten seconds
    poll_timer();
    EXPECT_EQ(timerclock, 1205);
    // a second start while running changes nothing
    int64_t last = lasttickcount;
    start_timer_clock();
    EXPECT_EQ(lasttickcount, last);

    stop_timer_clock();
    EXPECT_EQ(qpcfrequency, 0);
    fakenow += 1000 * MS;
    poll_timer();
    EXPECT_EQ(timerclock, 1205);
    EXPECT_EQ(tick_fraction(), 0);
    restore_clock();
}

TEST(PolledClock, FractionInsideTheCurrentTick) {
    use_virtual_clock(120 * 1000 * MS, 0);   // exactly on a tick
    start_timer_clock();
    EXPECT_EQ(tick_fraction(), 0);
    fakenow += 1000 * MS / 240;               // half a tick
    EXPECT_NEAR(tick_fraction(), 32768, 8);
    fakenow += 1000 * MS / 120;               // into a tick nobody has polled
    EXPECT_EQ(tick_fraction(), 65535);
    poll_timer();
    EXPECT_NEAR(tick_fraction(), 32768, 8);
    restore_clock();
}

TEST(FrameCap, LimitIsClampedAndClearsTheDeadline) {
    struct c {
        int32_t ask, got;
    } cases[] = {{5, 15}, {14, 15}, {15, 15}, {60, 60}, {1000, 1000}, {5000, 1000}, {1, 15}, {0, 0}, {-3, 0}};
    for (const c& k : cases) {
        framedeadline = 12345;
        set_frame_rate_limit(k.ask);
        EXPECT_EQ(maxfps, k.got) << k.ask;
        EXPECT_EQ(framedeadline, 0);
    }
}

TEST(FrameCap, HoldsFramesToThePeriodAndKeepsTicsGoing) {
    use_virtual_clock(1000 * MS, 10000);   // each counter read takes 10 microseconds
    start_timer_clock();
    timerclock = 0;
    set_frame_rate_limit(100);             // 10 ms a frame
    const int64_t period = 10 * int64_t(MS);

    present_frame();                       // first frame: no deadline yet, goes out at once
    EXPECT_EQ(sleeps, 0);
    int64_t first = framedeadline;
    EXPECT_NEAR(double(first), double(1000 * MS + period), 100000.0);

    present_frame();                       // waits for the deadline
    EXPECT_GE(int64_t(fakenow), first);
    EXPECT_LT(int64_t(fakenow), first + int64_t(MS));   // within a millisecond
    EXPECT_EQ(framedeadline, first + period);
    // slept in 1 ms steps until 2 ms before the deadline, then spun
    EXPECT_GE(sleeps, 7);
    EXPECT_LE(sleeps, 9);
    EXPECT_GT(samples, sleeps);            // input sampled on every pass
    EXPECT_EQ(timerclock, 1);              // 10 ms is one tick at 120 Hz

    // a frame that is due but less than two periods late goes at once and keeps the pace
    fakenow += uint64_t(period) + uint64_t(period) / 2;
    sleeps = 0;
    present_frame();
    EXPECT_EQ(sleeps, 0);
    EXPECT_EQ(framedeadline, first + 2 * period);

    // more than two periods late: start again from now instead of catching up
    fakenow += 5 * uint64_t(period);
    present_frame();
    EXPECT_EQ(sleeps, 0);
    EXPECT_NEAR(double(framedeadline), double(fakenow) + double(period), 100000.0);
    restore_clock();
}

TEST(FrameCap, OffOrStoppedClockNeverWaits) {
    use_virtual_clock(1000 * MS, 0);
    set_frame_rate_limit(0);
    start_timer_clock();
    present_frame();
    present_frame();
    EXPECT_EQ(sleeps, 0);
    stop_timer_clock();
    set_frame_rate_limit(30);
    present_frame();
    present_frame();
    EXPECT_EQ(sleeps, 0);
    EXPECT_EQ(framedeadline, 0);
    restore_clock();
}

// ---- with a dummy screen ---------------------------------------------------------

namespace {
class DummyScreen : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("STRUX_USERSCREENRES", "1366x768", 1);
        setenv("STRUX_HALLOFMIRRORS", "", 1);
        capture_console();
        driver_startup(0, nullptr);
        init_keyboard_tables();
    }
    static void TearDownTestSuite() {
        close_video();
        SDL_Quit();
        engine_reset_hooks();
        unsetenv("STRUX_HALLOFMIRRORS");
    }
};
}  // namespace

TEST_F(DummyScreen, PaletteValuesWidenToEightBits) {
    ASSERT_EQ(change_video_mode(640, 480), 0);
    uint8_t pal[256 * 4] = {};
    const uint8_t values[][2] = {{63, 255}, {32, 129}, {1, 4}, {0, 0}, {200, 255}};
    for (int i = 0; i < 5; i++) {
        pal[i * 4 + 0] = values[i][0];   // blue
        pal[i * 4 + 1] = uint8_t(i);     // green
        pal[i * 4 + 2] = 63 - values[i][0] % 64;   // red
    }
    upload_palette(pal);
    const SDL_Palette* p = screensurface->format->palette;
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->ncolors, 256);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(p->colors[i].b, values[i][1]) << i;
        EXPECT_EQ(p->colors[i].g, uint8_t(i * 255 / 63)) << i;
        EXPECT_EQ(p->colors[i].r, uint8_t(double(float(63 - values[i][0] % 64)) / 63.0 * 255.0)) << i;
    }
}

TEST_F(DummyScreen, HallOfMirrorsFillsEveryByteWithACyclingColour) {
    ASSERT_EQ(change_video_mode(1366, 768), 0);
    ASSERT_TRUE(hallofmirrors);
    ASSERT_GT(bytesperline, 1366);
    hallofmirrorscolour = 255;
    present_frame();
    const uint8_t* px = frameplace;
    size_t bytes = size_t(bytesperline) * 768;
    EXPECT_EQ(size_t(std::count(px, px + bytes, uint8_t(255))), bytes);
    EXPECT_EQ(hallofmirrorscolour, 0);   // wrapped
    present_frame();
    EXPECT_EQ(size_t(std::count(px, px + bytes, uint8_t(0))), bytes);
    EXPECT_EQ(hallofmirrorscolour, 1);
}

TEST_F(DummyScreen, PresentPumpsQueuedInput) {
    ASSERT_EQ(change_video_mode(640, 480), 0);
    clear_key_states();
    SDL_Event e{};
    e.type = e.key.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_SPACE;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
    present_frame();
    EXPECT_EQ(keystate[0x39], 1);
}
