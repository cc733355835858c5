// The cutscene player on a virtual clock into a memory frame: frame count and
// pacing (the last record never shown), the picture landing upright on the
// screen, a key ending it, missing and damaged files, and the cache slot
// reused or given back safely when a file of another length or kind comes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "anmwriter.h"
#include "cache1d.h"
#include "engine/render2_fixture.h"
#include "engine_hooks.h"
#include "grpwriter.h"
#include "net/mmulti.h"
#include "platform/platform.h"
#include "player/player.h"
#include "screens/anim_decoder.h"
#include "screens/cutscene.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "tiles.h"
#include "timer.h"

namespace fs = std::filesystem;

namespace {
constexpr uint64_t MS = 1000000ull;
uint64_t fakenow = 0;
int64_t keyatms = -1;
std::vector<int32_t> frametimes;   // timerclock at each frame shown
int lastframes = 0;
std::string logtext;

std::vector<std::vector<uint8_t>> numbered_frames(int n) {
    std::vector<std::vector<uint8_t>> frames;
    for (int k = 0; k < n; k++) {
        std::vector<uint8_t> f(ANMFRAMEBYTES);
        for (int i = 0; i < ANMFRAMEBYTES; i++) f[i] = (uint8_t)(((i % 320) / 40 + (i / 320) / 25 * 8 + k) & 0x7F);
        frames.push_back(f);
    }
    return frames;
}

class Cutscene : public ::testing::Test {
protected:
    r2test::memframe frame;
    fs::path dir, old;
    void SetUp() override {
        r2test::init_tables();
        frame.bind(640, 480, 0);
        screenwidth = 640;
        screenheight = 480;
        net_reset_single_player();
        memset(playertab, 0, sizeof playertab);
        gameoptions = gameoptionsrec{};
        ASSERT_EQ(cache_start_sized(8 << 20), 0);
        anmstate = nullptr;
        dir = fs::temp_directory_path() / ("vask_cutscene_" + std::to_string(getpid()));
        fs::create_directories(dir);
        old = fs::current_path();
        fs::current_path(dir);
        fakenow = 0;
        keyatms = -1;
        frametimes.clear();
        lastframes = 0;
        logtext.clear();
        engine_hooks h{};
        h.log = [](const char* t) { logtext += t; };
        engine_set_hooks(h);
        plat_set_clock_source([] { return fakenow; });
        plat_set_sleep_hook([](uint32_t ms) {
            fakenow += ms * MS;
            if (cutsceneframesshown != lastframes) {
                lastframes = cutsceneframesshown;
                frametimes.push_back((int32_t)timerclock);
            }
            if (keyatms >= 0 && int64_t(fakenow / MS) >= keyatms) {
                anykeyflag = 1;
                keyatms = -1;
            }
        });
        start_timer_clock();
        logtext.clear();
    }
    void TearDown() override {
        stop_timer_clock();
        plat_set_clock_source(nullptr);
        plat_set_sleep_hook(nullptr);
        engine_reset_hooks();
        clear_key_states();
        fs::current_path(old);
        fs::remove_all(dir);
        cache_free();
        anmstate = nullptr;
    }
    static void write(const char* name, const std::vector<uint8_t>& bytes) {
        ASSERT_TRUE(write_file_bytes(name, bytes));
    }
};
}  // namespace

TEST_F(Cutscene, SixtyRecordsShowFiftyNineFramesAtTheKindsRate) {
    const auto frames = numbered_frames(60);
    write("logo.anm", anm_build_file({}, frames));
    play_cutscene_anm("logo.anm", 5);
    EXPECT_EQ(cutscenelastend, CUTSCENE_DONE);
    EXPECT_EQ(cutsceneframesshown, 59);
    ASSERT_GE(frametimes.size(), 2u);
    // the first frame 10 ticks after the start, then one every 9
    EXPECT_NEAR(frametimes[0], 10, 1);
    EXPECT_NEAR(frametimes[1] - frametimes[0], 9, 1);
    EXPECT_NEAR(frametimes.back() - frametimes[0], 9 * 57, 2);
    // the screen (4:3, design space over all of it) shows record 58 upright;
    // record 59 never showed. Sampled at the middle of each 40 x 25 block.
    int off = 0;
    for (int by = 0; by < 8; by++)
        for (int bx = 0; bx < 8; bx++) {
            const int ix = 40 * bx + 20, iy = 25 * by + 12;
            off += frame.get(ix * 2, iy * 480 / 200) != frames[58][iy * 320 + ix];
        }
    EXPECT_EQ(off, 0);
    EXPECT_EQ(anmready, 0);
    EXPECT_EQ(tilelock[ANMTILEBASE - 5], 1);
    int32_t s[4];
    ASSERT_EQ(cutscene_frame_sounds(5, 1, s), 1);
    EXPECT_EQ(s[0], 244);
}

TEST_F(Cutscene, AKeyEndsItAndAKeyAlreadyDownSkipsTheRest) {
    write("vol41a.anm", anm_build_file({}, numbered_frames(40)));
    write("vol42a.anm", anm_build_file({}, numbered_frames(40)));
    keyatms = 1000;
    play_cutscene_anm("vol41a.anm", 6);
    EXPECT_EQ(cutscenelastend, CUTSCENE_KEY);
    EXPECT_LT(cutsceneframesshown, 10);
    // the next kind of the sequence does not clear the keys: it ends at once
    play_cutscene_anm("vol42a.anm", 7);
    EXPECT_EQ(cutscenelastend, CUTSCENE_KEY);
    EXPECT_EQ(cutsceneframesshown, 0);
}

TEST_F(Cutscene, MissingAndDamagedFiles) {
    play_cutscene_anm("nothere.anm", 5);
    EXPECT_EQ(cutscenelastend, CUTSCENE_MISSING);
    EXPECT_TRUE(logtext.empty()) << "a missing animation is skipped silently: " << logtext;

    std::vector<uint8_t> bad = anm_build_file({}, numbered_frames(5));
    bad[8] = 50;   // records no page holds
    write("bad.anm", bad);
    play_cutscene_anm("bad.anm", 5);
    EXPECT_EQ(cutscenelastend, CUTSCENE_DAMAGED);
    EXPECT_EQ(cutsceneframesshown, 5);
    EXPECT_NE(logtext.find("bad.anm: damaged animation (record 5"), std::string::npos) << logtext;
    EXPECT_EQ(anmready, 0);

    write("short.anm", std::vector<uint8_t>(100, 0));
    logtext.clear();
    play_cutscene_anm("short.anm", 5);
    EXPECT_EQ(cutscenelastend, CUTSCENE_DAMAGED);
    EXPECT_NE(logtext.find("short.anm"), std::string::npos);
}

TEST_F(Cutscene, TheCacheSlotIsReusedOrGivenBack) {
    write("a.anm", anm_build_file({}, numbered_frames(3)));
    write("b.anm", anm_build_file({}, numbered_frames(8)));
    auto owned = [] {
        int n = 0;
        for (int32_t i = 0; i < cacnum; i++)
            if (cacheobjects[i].owner == reinterpret_cast<void**>(&anmstate) && cacheobjects[i].lock != &freelock) n++;
        return n;
    };
    play_cutscene_anm("b.anm", 5);
    anmstaterec* first = anmstate;
    ASSERT_NE(first, nullptr);
    play_cutscene_anm("a.anm", 5);   // shorter: fits the same allocation
    EXPECT_EQ(anmstate, first);
    play_cutscene_anm("b.anm", 6);   // another kind: the old object is given back
    EXPECT_EQ(owned(), 1);
    play_cutscene_anm("b.anm", 5);
    EXPECT_EQ(owned(), 1);
    // filling the cache evicts what is left; the owner pointer never dangles
    static uint8_t* blocks[64];
    static uint8_t locks[64];
    for (int i = 0; i < 64; i++) {
        locks[i] = 1;
        allocache(&blocks[i], 1 << 20, &locks[i]);
    }
    EXPECT_TRUE(anmstate == nullptr || owned() == 1);
    write("c.anm", anm_build_file({}, numbered_frames(4)));
    play_cutscene_anm("c.anm", 5);
    EXPECT_EQ(cutscenelastend, CUTSCENE_DONE);
    EXPECT_EQ(cutsceneframesshown, 3);
}
