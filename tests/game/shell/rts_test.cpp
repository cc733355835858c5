// The remote-sound file from generated files: 0, 1 and 11 lumps with VOC and
// WAV sounds, the cached access with its locks, damaged headers, directories
// and lumps, and a remote sound heard through the mixer.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "cache1d.h"
#include "engine_hooks.h"
#include "grpwriter.h"
#include "rtswriter.h"
#include "config/config.h"
#include "shell/gameoptions.h"
#include "shell/program.h"
#include "shell/rts.h"
#include "shell/wiring.h"
#include "sim/ticrunner.h"
#include "sound/sound_test_util.h"
#include "soundwriter.h"

namespace fs = std::filesystem;

namespace {
// The folder is made on the first call and kept in a static, so later calls return the same path.
// The process id in its name keeps two runs at the same time apart.
fs::path folder() {
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("vask_rts_" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Checks the write with EXPECT rather than ASSERT, since ASSERT needs a function that returns void
// and this one returns the path.
std::string write_rts(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = (folder() / name).string();
    EXPECT_TRUE(write_file_bytes(path, bytes));
    return path;
}

// Writes x little-endian over four bytes that must already exist; the vector does not grow. The
// cast to unsigned makes a negative value shift as plain bits: -20 becomes EC FF FF FF.
void put32(std::vector<uint8_t>& v, size_t at, int32_t x) {
    for (int i = 0; i < 4; i++) v[at + i] = (uint8_t)((uint32_t)x >> (8 * i));
}

// One cache of 4 MiB (1 << 22) serves the whole suite, while the remote-sound state is reset
// before each test. At the end rts_reset comes before cache_free, while the cache still exists.
class Rts : public ::testing::Test {
protected:
    static void SetUpTestSuite() { cache_start_sized(1 << 22); }
    static void TearDownTestSuite() {
        rts_reset();
        cache_free();
        fs::remove_all(folder());
    }
    void SetUp() override {
        rts_reset();
        engine_hooks h{};
        h.log = [](const char*) {};
        engine_set_hooks(h);
    }
    void TearDown() override { engine_reset_hooks(); }
};
}  // namespace

TEST_F(Rts, FilesOfZeroOneAndElevenLumps) {
    struct row {
        const char* name;
        std::vector<rts_lump> lumps;
    } const rows[] = {
        {"zero.rts", {}},
        {"one.rts", {{"ONLY", {1, 2, 3, 4, 5}}}},
        {"eleven.rts", demo_rts_lumps()},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        rts_reset();
        RTS_LoadLumpFile(write_rts(r.name, build_rts(r.lumps)).c_str());
        ASSERT_EQ(numlumps, (int32_t)r.lumps.size());
        // A name of eight characters may fill its field without a terminator, hence strnlen. The
        // expected name is cut to eight characters to match.
        for (int32_t i = 0; i < numlumps; i++) {
            EXPECT_EQ(rtslumps[i].size, (int32_t)r.lumps[i].bytes.size());
            EXPECT_EQ(std::string(rtslumps[i].name, strnlen(rtslumps[i].name, 8)), r.lumps[i].name.substr(0, 8));
        }
        // RTS_GetSound counts from 0 but skips lump 0, so sound n - 1 is lump n. With no lump or
        // one lump the loop has nothing to fetch.
        for (int32_t n = 1; n < numlumps; n++) {
            const uint8_t* p = RTS_GetSound(n - 1);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(memcmp(p, r.lumps[n].bytes.data(), r.lumps[n].bytes.size()), 0) << n;
        }
    }
    // the demo file: odd keys VOC (first byte 0x43), even keys WAV
    EXPECT_EQ(RTS_GetSound(0)[0], 0x43);
    // 'R' is the first letter of the RIFF tag that opens a WAV file.
    EXPECT_EQ(RTS_GetSound(1)[0], 'R');
    // rts_sound_exists takes the lump number itself. With eleven lumps it accepts 10, the last
    // one, and refuses 0, 11 and negative numbers.
    EXPECT_FALSE(rts_sound_exists(0));
    EXPECT_TRUE(rts_sound_exists(10));
    EXPECT_FALSE(rts_sound_exists(11));
    EXPECT_FALSE(rts_sound_exists(-3));
}

TEST_F(Rts, LocksRiseOnceCachedAndNeverWrap) {
    RTS_LoadLumpFile(write_rts("locks.rts", build_rts(demo_rts_lumps())).c_str());
    const uint8_t* first = RTS_GetSound(2);
    // The lock belongs to the lump, so sound 2 uses rtslocks[3]. Loading sets it to 200 and a
    // further request adds one.
    EXPECT_EQ(rtslocks[3], 200);
    EXPECT_EQ(RTS_GetSound(2), first);   // cached: not read again
    EXPECT_EQ(rtslocks[3], 201);
    // A hundred more requests on 201 would make 301, which the lock cannot hold, so it stops at
    // 255.
    for (int i = 0; i < 100; i++) RTS_GetSound(2);
    EXPECT_EQ(rtslocks[3], 255);   // a wrap to 0 would free the data a voice plays
    rts_unlock_sounds();
    // Unlocking brings even a full lock down to 199 but leaves the data cached: the next request
    // returns the same pointer and raises the lock to 200.
    EXPECT_EQ(rtslocks[3], 199);
    EXPECT_EQ(RTS_GetSound(2), first);
    EXPECT_EQ(rtslocks[3], 200);
}

TEST_F(Rts, DamagedFilesEndWithAMessage) {
    std::vector<uint8_t> good = build_rts({{"A", {1, 2, 3}}, {"B", {4, 5, 6, 7}}});
    // Each call damages a fresh copy of the good file, so a row has one fault. Offset 4 holds the
    // lump count and offset 8 the directory's position.
    auto with = [&](size_t at, int32_t v) {
        std::vector<uint8_t> b = good;
        put32(b, at, v);
        return b;
    };
    std::vector<uint8_t> pwad = good;
    memcpy(pwad.data(), "PWAD", 4);
    // The directory ends the file with two entries of 16 bytes, each starting with the lump's
    // position and then its size. So dirpos + 16 + 4 is the size of lump 1.
    const int32_t dirpos = (int32_t)good.size() - 32;
    struct row {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* text;
    } const rows[] = {
        {"pwad.rts", pwad, "RTS file .*pwad.rts doesn't have IWAD id"},
        {"short.rts", std::vector<uint8_t>(good.begin(), good.begin() + 8), "File read failure reading 12 bytes"},
        {"count.rts", with(4, 100000), "its directory \\(100000 lumps at"},
        {"negative.rts", with(4, -1), "its directory \\(-1 lumps"},
        {"dirpast.rts", with(8, 4000), "lies outside the file"},
        {"lumppast.rts", with((size_t)dirpos + 16 + 4, 5000), "lump 1 \\(5000 bytes at"},
        {"lumpneg.rts", with((size_t)dirpos, -20), "lump 0 \\(3 bytes at -20\\)"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = write_rts(r.name, r.bytes);
        // The child sends standard output to standard error, where the pattern is matched. Exit
        // code 77 marks a load that returned, which cannot pass for the expected status 1.
        EXPECT_EXIT(
            {
                dup2(2, 1);
                wire_program_modules();
                RTS_LoadLumpFile(path.c_str());
                exit(77);
            },
            testing::ExitedWithCode(1), r.text);
    }
    EXPECT_EXIT(
        {
            dup2(2, 1);
            wire_program_modules();
            RTS_LoadLumpFile((folder() / "missing.rts").c_str());
        },
        testing::ExitedWithCode(1), "Error opening .*missing.rts: No such file");
    // a path longer than the loader's buffer is refused, not cut to the name of another file
    const fs::path deep = folder() / std::string(200, 'd');
    // The directory name of 200 characters and the file name of 84 are each legal on their own;
    // only the whole path passes 255.
    fs::create_directories(deep);
    const std::string longpath = (deep / (std::string(80, 'x') + ".rts")).string();
    ASSERT_GT(longpath.size(), 255u);
    ASSERT_TRUE(write_file_bytes(longpath, good));
    // A valid file stands at the path cut to 255 characters, so a loader that cut the path would
    // succeed and leave with 77.
    ASSERT_TRUE(write_file_bytes(longpath.substr(0, 255), build_rts({{"C", {9}}})));
    EXPECT_EXIT(
        {
            dup2(2, 1);
            wire_program_modules();
            RTS_LoadLumpFile(longpath.c_str());
            exit(77);
        },
        testing::ExitedWithCode(1), "Error opening .*: File name too long");
    // Loaded in the parent and inherited by the child. Sound 1 means lump 2, one past the last
    // lump of a file with two.
    RTS_LoadLumpFile(write_rts("two.rts", good).c_str());
    EXPECT_EXIT(
        {
            dup2(2, 1);
            wire_program_modules();
            RTS_GetSound(1);
        },
        testing::ExitedWithCode(1), "RTS_GetSound: 2 >= 2");
}

TEST_F(Rts, RemoteSoundIsHeardThroughTheMixer) {
    RTS_LoadLumpFile(write_rts("heard.rts", build_rts(demo_rts_lumps())).c_str());
    mixer_session m(11025, 1, 16, 4);
    for (int32_t n : {1, 2}) {   // a VOC lump and a WAV lump
        SCOPED_TRACE(n);
        const int32_t handle = play_remote_sound(n);
        ASSERT_GT(handle, 0);
        std::vector<int32_t> out = render_frames(m, 1024);
        // The peak is the largest distance from zero, so silence gives 0 and a swing to either
        // side counts.
        int32_t peak = 0;
        for (int32_t s : out) peak = std::max(peak, s < 0 ? -s : s);
        EXPECT_GT(peak, 2000);
        // The voice is stopped before the next lump starts, so each peak is measured from one
        // sound alone.
        FX_HaltVoice(handle);
    }
    EXPECT_EQ(play_remote_sound(11), 0);   // no such lump: nothing, and no end of the program
    EXPECT_EQ(play_remote_sound(0), 0);
}

// A peer's remote-sound packet plays only as the settings allow, and starts
// the keys' cooldown as a key does.
TEST_F(Rts, PacketSoundFollowsTheSettings) {
    RTS_LoadLumpFile(write_rts("packet.rts", build_rts(demo_rts_lumps())).c_str());
    mixer_session m(11025, 1, 16, 4);
    // Only the first row plays. Each other row changes one value of it: sound off, parental lock
    // on, no device, or a number without a sound.
    struct row {
        int32_t sound, lock, device, n;
        bool plays;
    } const rows[] = {
        {1, 0, FXDEVICE_DEFAULT, 1, true},  {0, 0, FXDEVICE_DEFAULT, 1, false}, {1, 1, FXDEVICE_DEFAULT, 1, false},
        {1, 0, FXDEVICE_NONE, 1, false},    {1, 0, FXDEVICE_DEFAULT, 11, false}, {1, 0, FXDEVICE_DEFAULT, 0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.sound << " " << r.lock << " " << r.device << " " << r.n);
        soundtoggle = r.sound;
        gameoptions.parentallock = r.lock;
        fxdevice = r.device;
        // Starting from 0 shows that a refused packet leaves the cooldown alone.
        rtscooldown = 0;
        const int32_t handle = play_remote_sound_packet(r.n);
        EXPECT_EQ(handle > 0, r.plays);
        EXPECT_EQ(rtscooldown, r.plays ? RTSCOOLDOWNTICS : 0);
        if (handle > 0) FX_HaltVoice(handle);
    }
    // These settings are globals shared with the other tests in the program, so they are put back.
    soundtoggle = 1;
    gameoptions.parentallock = 0;
    fxdevice = FXDEVICE_DEFAULT;
    rtscooldown = 0;
}
