// Tic pacing on a virtual clock: tics per clock time, missing records and the
// buffer depth, the averaging of samples into records, the lag bookkeeping
// that adapts the depth and the clock, the sync check and the quit chord.
#include <gtest/gtest.h>

#include <cstring>

#include "net/mmulti.h"
#include "engine_hooks.h"
#include "platform/platform.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "sim/ticrunner.h"
#include "sim_harness.h"
#include "timer.h"

namespace {

uint64_t fakens = 0;
std::vector<inputrec> samples;   // what the local controls give, one per sample
size_t nextsample = 0;

void sample_from_table() {
    localinput = nextsample < samples.size() ? samples[nextsample] : inputrec{};
    nextsample++;
}

class Pacing : public ::testing::Test {
protected:
    void SetUp() override {
        samples.clear();
        nextsample = 0;
        pacing_set_control_reader(sample_from_table);
        memset(keystate, 0, sizeof keystate);
        ticsperpacket = 1;
    }
    void TearDown() override {
        pacing_set_control_reader(nullptr);
        stop_timer_clock();
        plat_set_clock_source(nullptr);
        ticsperpacket = 1;
    }
    static void start(simsetup s = {}) {
        ASSERT_EQ(sim_start(s), 0) << simerror;
        lastticclock = 0;
        timerclock = 0;
        inputsampling = 1;
    }
    // One tic of clock time is due for the next sampler call.
    static void one_tic_due() { timerclock = lastticclock + ticclockticks(); }
};

TEST_F(Pacing, ThirtyTicsRunInOneHundredTwentyClockTicks) {
    struct framecase {
        int ticksperframe;   // clock ticks between frames
        int samplercalls;    // sampler calls per frame (drawing loops add calls)
        int32_t tics;        // tics run after 120 clock ticks
    };
    const framecase cases[] = {
        {1, 1, 30},    // fast frames
        {4, 1, 30},    // one frame per tic
        {12, 1, 10},   // a slow frame takes one tic per call: the machine falls behind...
        {12, 3, 30},   // ...and catches up through the calls of its drawing loops
        {12, 8, 30},   // extra calls take nothing that is not due
    };
    for (const framecase& c : cases) {
        SCOPED_TRACE(c.ticksperframe * 10 + c.samplercalls);
        start();
        stop_timer_clock();
        fakens = 0;
        plat_set_clock_source([] { return fakens; });
        start_timer_clock();
        for (int k = c.ticksperframe; k <= 120; k += c.ticksperframe) {
            fakens = ((uint64_t)k * 1000000000ull + 119) / 120;
            poll_timer();
            for (int n = 0; n < c.samplercalls; n++) net_sample_and_send_input();
            EXPECT_FALSE(run_pending_tics());
        }
        EXPECT_EQ(timerclock, 120);
        EXPECT_EQ(inputringplay, c.tics);
        EXPECT_EQ(gametics, 4 * c.tics);
        EXPECT_EQ(ticbufferdepth, 0);   // one player leaves nothing unrun
    }
}

TEST_F(Pacing, TicsRunOnlyWithEveryRecordAndLeaveTheDepthUnrun) {
    struct ringcase {
        const char* what;
        int connected;
        int32_t depth, localend, peerend;
        int32_t played;
    };
    const ringcase cases[] = {
        {"depth 0 runs every record", 2, 0, 10, 10, 10},
        {"depth 1 leaves one", 2, 1, 10, 10, 9},
        {"depth 3 leaves three", 2, 3, 10, 10, 7},
        {"the peer's missing record stops the loop", 2, 1, 20, 5, 5},
        {"stops at the missing record even within the depth", 2, 3, 10, 4, 4},
        {"one connected player: no depth", 1, 3, 10, 10, 10},
    };
    for (const ringcase& c : cases) {
        SCOPED_TRACE(c.what);
        simsetup s;
        s.players = 2;
        s.connected = c.connected;
        start(s);
        ticbufferdepth = c.depth;
        inputringend[0] = c.localend;
        inputringend[1] = c.peerend;
        EXPECT_FALSE(run_pending_tics());   // returns at once, without waiting
        EXPECT_EQ(inputringplay, c.played);
        // the records arrive: the next frame runs on
        inputringend[1] = c.localend;
        run_pending_tics();
        EXPECT_EQ(inputringplay, c.localend - (c.connected >= 2 ? c.depth : 0));
    }
}

inputrec rec(int8_t turn, int16_t xvel, uint32_t buttons) {
    inputrec r{};
    r.turn = turn;
    r.xvel = xvel;
    r.yvel = (int16_t)-xvel;
    r.horizchange = (int8_t)-turn;
    r.buttons = buttons;
    return r;
}

TEST_F(Pacing, SamplesAreAveragedOverTheTicsOfAPacket) {
    struct packetcase {
        uint8_t perpacket;
        std::vector<inputrec> stored;   // records of tics 0.. from the samples below
    };
    constexpr uint32_t SAVE = BUTTON_NETSAVE | BUTTON_NETSAVEISSAVE | 5u << BUTTON_NETSAVESLOTSHIFT;
    const packetcase cases[] = {
        {1, {rec(-3, 100, 1 | SAVE), rec(5, 200, 2), rec(-7, -300, 4), rec(1, 400, 8), rec(0, 500, 16)}},
        // records 0 and 2 from one and two samples, odd records repeat the even one
        // without its save request; division goes toward zero
        {2, {rec(-1, 50, 1 | SAVE), rec(-1, 50, 1), rec(-1, -50, 6), rec(-1, -50, 6), rec(0, 450, 24)}},
        {4, {rec(0, 25, 1 | SAVE), rec(0, 25, 1), rec(0, 25, 1), rec(0, 25, 1), rec(0, 200, 30)}},
    };
    for (const packetcase& c : cases) {
        SCOPED_TRACE((int)c.perpacket);
        start();
        ticsperpacket = c.perpacket;
        nextsample = 0;
        samples = {rec(-3, 100, 1 | SAVE), rec(5, 200, 2), rec(-7, -300, 4), rec(1, 400, 8), rec(0, 500, 16)};
        for (size_t k = 0; k < c.stored.size(); k++) {
            one_tic_due();
            pacing_sample_and_send_input();
        }
        ASSERT_EQ(inputringend[0], (int32_t)c.stored.size());
        for (size_t t = 0; t < c.stored.size(); t++) {
            const inputrec& got = inputring[t][0];
            const inputrec& want = c.stored[t];
            EXPECT_EQ(got.turn, want.turn) << "tic " << t;
            EXPECT_EQ(got.horizchange, want.horizchange) << "tic " << t;
            EXPECT_EQ(got.xvel, want.xvel) << "tic " << t;
            EXPECT_EQ(got.yvel, want.yvel) << "tic " << t;
            EXPECT_EQ((uint32_t)got.buttons, (uint32_t)want.buttons) << "tic " << t;
        }
    }
}

TEST_F(Pacing, ASaveOrLoadRequestKeepsItsKindAndSlotInAPacketOfSeveralSamples) {
    // Bits 18..22 are the request's kind and slot, and also Center_View, Holster,
    // Inventory_Left, Pause and Quick_Kick: held in the same packet they must not
    // turn a load into a save or change the slot, and without a request they repeat.
    constexpr uint32_t LOAD3 = BUTTON_NETSAVE | 3u << BUTTON_NETSAVESLOTSHIFT;
    constexpr uint32_t SAVE5 = BUTTON_NETSAVE | BUTTON_NETSAVEISSAVE | 5u << BUTTON_NETSAVESLOTSHIFT;
    constexpr uint32_t KEYS = 0x3Fu << 18;   // Center_View .. Mouse_Aiming held
    struct requestcase {
        const char* what;
        uint8_t perpacket;
        std::vector<inputrec> samples;
        std::vector<uint32_t> stored;   // buttons of tics 0..
    };
    const requestcase cases[] = {
        {"load, then keys held", 2, {rec(0, 0, 0), rec(0, 0, LOAD3), rec(0, 0, KEYS | 1)},
         {0, 0, LOAD3 | (1u << 23) | 1}},
        {"keys held, then a save", 2, {rec(0, 0, 0), rec(0, 0, KEYS | 4), rec(0, 0, SAVE5)},
         {0, 0, SAVE5 | (1u << 23) | 4}},
        {"a load among four samples", 4, {rec(0, 0, 0), rec(0, 0, 1u << 19), rec(0, 0, LOAD3), rec(0, 0, 1u << 22), rec(0, 0, 0)},
         {0, 0, 0, 0, LOAD3}},
        {"keys repeat over the packet", 2, {rec(0, 0, KEYS), rec(0, 0, 0)}, {KEYS, KEYS}},
        {"a request is not repeated", 2, {rec(0, 0, LOAD3), rec(0, 0, 0)}, {LOAD3, 0}},
    };
    for (const requestcase& c : cases) {
        SCOPED_TRACE(c.what);
        start();
        ticsperpacket = c.perpacket;
        nextsample = 0;
        samples = c.samples;
        for (size_t k = 0; k < c.stored.size(); k++) {
            one_tic_due();
            pacing_sample_and_send_input();
        }
        ASSERT_EQ(inputringend[0], (int32_t)c.stored.size());
        for (size_t t = 0; t < c.stored.size(); t++)
            EXPECT_EQ((uint32_t)inputring[t][0].buttons, c.stored[t]) << "tic " << t;
    }
}

TEST_F(Pacing, OneSamplePerTicOfClockTimeAndNoneWhileSamplingIsOff) {
    start();
    timerclock = 40;   // ten tics due
    pacing_sample_and_send_input();
    EXPECT_EQ(inputringend[0], 1);   // one per call: the rest on later calls
    EXPECT_EQ(lastticclock, 4);
    for (int i = 0; i < 20; i++) pacing_sample_and_send_input();
    EXPECT_EQ(inputringend[0], 10);
    inputsampling = 0;
    timerclock = 80;
    pacing_sample_and_send_input();
    EXPECT_EQ(inputringend[0], 10);
}

TEST_F(Pacing, ComputerPlayersGetARecordForEveryLocalTic) {
    for (uint8_t perpacket : {1, 2, 4}) {
        SCOPED_TRACE((int)perpacket);
        simsetup s;
        s.players = 3;
        start(s);
        ticsperpacket = perpacket;
        for (int k = 0; k < 9; k++) {
            one_tic_due();
            pacing_sample_and_send_input();
        }
        EXPECT_EQ(inputringend[0], 9);
        EXPECT_EQ(inputringend[1], 9);
        EXPECT_EQ(inputringend[2], 9);
        EXPECT_FALSE(run_pending_tics());
        EXPECT_EQ(inputringplay, 9);
    }
}

// With the computer-player option the sampler has the computer players make
// their records (they turn toward their prey and run); without it their
// records stay empty.
TEST_F(Pacing, TheComputerPlayersMakeTheirRecordsOnlyWithTheOption) {
    for (int option : {0, 1}) {
        SCOPED_TRACE(option);
        simsetup s;
        s.players = 2;
        s.computerplayers = option;
        start(s);
        for (int k = 0; k < 6; k++) {
            one_tic_due();
            pacing_sample_and_send_input();
        }
        ASSERT_EQ(inputringend[1], 6);
        bool acted = false;
        for (int t = 0; t < 6; t++) {
            const inputrec& r = inputring[t][1];
            acted |= r.turn != 0 || r.xvel != 0 || r.yvel != 0 || r.buttons != 0;
        }
        EXPECT_EQ(acted, option == 1);
    }
}

TEST_F(Pacing, SamplingStallsWhileAnotherPlayerIsTwoHundredTicsBehind) {
    simsetup s;
    s.players = 2;
    s.connected = 2;
    start(s);
    inputringend[0] = 250;
    inputringend[1] = 49;
    inputringplay = 249;   // this machine's tics keep up with its records
    one_tic_due();
    pacing_sample_and_send_input();
    EXPECT_EQ(inputringend[0], 250);   // the tic passed without a record
    inputringend[1] = 50;
    one_tic_due();
    pacing_sample_and_send_input();
    EXPECT_EQ(inputringend[0], 251);
}

TEST_F(Pacing, LagsOfAWindowSetTheDepthAndNudgeTheClockTowardTheFirstPlayer) {
    struct lagcase {
        int32_t lag;                 // the first player's records behind ours
        int32_t depth;               // after the window
        int32_t correction;          // clock correction after the window
    };
    const lagcase cases[] = {
        {4, 2, 1},     // 3 above the depth: +1; 4 behind: corrected by one tic
        {0, 1, 0},     // 1 below the depth: kept; within 2 tics: no correction
        {5, 2, 1},
        {12, 4, 6},    // far behind: half the gap at once
        {-10, 1, -5},  // the first player is ahead: the largest lag starts the window at 0
    };
    for (const lagcase& c : cases) {
        SCOPED_TRACE(c.lag);
        simsetup s;
        s.players = 2;
        s.connected = 2;
        s.myconnectindex = 1;
        start(s);
        nettopology = 1;
        inputringend[0] = 100;
        inputringend[1] = 0;
        for (int32_t& l : peerminlag) l = NOLAG;
        // tic 0 closes the first window
        inputringend[0] = inputringend[1] - c.lag;
        one_tic_due();
        pacing_sample_and_send_input();
        EXPECT_EQ(ticbufferdepth, c.depth);
        EXPECT_EQ(clockcorrection, c.correction);
        EXPECT_EQ(timerclock - lastticclock, -4 * c.correction);   // the clock moved by whole tics
        EXPECT_EQ(peerminlag[0], NOLAG);                             // a new window
    }
    // a steady 5-tic gap closes one tic per window
    simsetup s;
    s.players = 2;
    s.connected = 2;
    s.myconnectindex = 1;
    start(s);
    for (int k = 0; k <= 64; k++) {
        inputringend[0] = inputringend[1] - 5;
        inputringplay = inputringend[0];   // the tics run as the records come
        one_tic_due();
        pacing_sample_and_send_input();
    }
    // windows close at tics 0, 32 and 64; the first still holds the 0 that
    // level entry leaves in the smallest lags
    EXPECT_EQ(clockcorrection, 2);
}

TEST_F(Pacing, SyncBytesAreComparedOncePerNewBatch) {
    simsetup s;
    s.players = 3;
    s.connected = 3;
    start(s);
    auto put = [](int p, std::vector<uint8_t> bytes) {
        for (uint8_t b : bytes) syncrings[p][syncringend[p]++ & 255] = b;
    };
    put(0, {1, 2, 3});
    put(1, {1, 2, 3});
    put(2, {1, 2});
    net_check_sync();
    EXPECT_EQ(outofsync, 0);
    EXPECT_EQ(syncchecked, 2);   // up to the shortest
    put(2, {9});                 // differs at position 2
    net_check_sync();
    EXPECT_EQ(outofsync, 1);
    EXPECT_EQ(syncchecked, 3);
    // nothing new from player 1: the warning stays
    put(0, {4});
    put(2, {4});
    net_check_sync();
    EXPECT_EQ(outofsync, 1);
    EXPECT_EQ(syncchecked, 3);
    put(1, {4});
    net_check_sync();
    EXPECT_EQ(outofsync, 0);
    EXPECT_EQ(syncchecked, 4);
    // one player: never out of sync
    s.players = s.connected = 1;
    start(s);
    outofsync = 1;
    net_check_sync();
    EXPECT_EQ(outofsync, 0);
}

TEST_F(Pacing, TheQuitChordQuitsOnce) {
    start();
    keystate[KEY_LEFTCTRL] = keystate[KEY_LEFTALT] = keystate[KEY_DELETE] = 1;
    EXPECT_EXIT(
        {
            quickexit = 0;
            pacing_sample_and_send_input();
        },
        testing::ExitedWithCode(0), "");
    quickexit = 1;   // already taken: the sampler goes on
    one_tic_due();
    pacing_sample_and_send_input();
    EXPECT_EQ(inputringend[0], 1);
    quickexit = 0;
}

}  // namespace
