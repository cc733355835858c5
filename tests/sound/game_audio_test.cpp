// The real program's sound, end to end: vask3d runs on the generated demo data
// with SDL's disk audio driver, which writes what SDL_mixer plays into a file.
// The title screen's hit sound of the demo script (an 880 Hz blip) must be in
// it, at its frequency, centred. Without an audio device the program ends with the
// mixer's message; a setup file with FXDevice 13 opens no device at all.
#include <gtest/gtest.h>

#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "demodata.h"
#include "sound_test_util.h"
#include "xvfb_util.h"

namespace fs = std::filesystem;

namespace {

struct gamerun {
    std::vector<uint8_t> audio;
    std::string log;
};

// Runs the game in a folder of its own until `done` says the audio file holds
// enough (or 20 s pass), then interrupts it as Ctrl-C does. `level` starts
// the first level at once; without it the game opens on its title screens.
gamerun run_game(const std::string& cfg, const std::function<bool(const gamerun&)>& done, const char* driver = "disk",
                 bool level = true) {
    gamerun r;
    const char* bindir = getenv("VASK_BIN_DIR");
    EXPECT_TRUE(bindir);
    if (!bindir) return r;
    const std::string game = std::string(bindir) + "/vask3d";
    const fs::path dir = fs::temp_directory_path() / ("vask_game_audio_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string err;
    EXPECT_TRUE(write_demo_data(dir.string(), &err)) << err;
    std::ofstream(dir / "vask3d.cfg") << cfg;
    const fs::path audiofile = dir / "audio.raw";
    const pid_t pid = fork();
    EXPECT_GE(pid, 0);
    if (pid == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int in = open("/dev/null", O_RDONLY);
        const int out = open((dir / "game.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) _exit(126);
        dup2(in, 0);
        dup2(out, 1);
        dup2(out, 2);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", driver, 1);
        setenv("SDL_DISKAUDIOFILE", audiofile.c_str(), 1);
        // about the pace of a real device: a shorter delay fills the file many times
        // faster than real time, and a slow (sanitizer) build then reads for ever
        setenv("SDL_DISKAUDIODELAY", "40", 1);
        execl(game.c_str(), "vask3d", level ? "/l1" : (const char*)nullptr, (char*)nullptr);
        _exit(127);
    }
    auto read = [&] {
        // a bound on the work of one read, whatever the driver's pace
        constexpr size_t MAXAUDIOBYTES = 64u << 20;
        std::ifstream f(audiofile, std::ios::binary), logfile(dir / "game.log");
        r.audio.resize(MAXAUDIOBYTES);
        f.read(reinterpret_cast<char*>(r.audio.data()), (std::streamsize)r.audio.size());
        r.audio.resize(f ? r.audio.size() : (size_t)f.gcount());
        r.log.assign(std::istreambuf_iterator<char>(logfile), std::istreambuf_iterator<char>());
    };
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (read(); std::chrono::steady_clock::now() < until && !done(r); read())
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xvfbtest::stop_child(pid, SIGINT);
    read();
    fs::remove_all(dir);
    return r;
}

// 16-bit stereo samples of the file, and where the first sound begins.
std::vector<int32_t> samples_of(const std::vector<uint8_t>& raw) {
    std::vector<int32_t> s;
    for (size_t i = 0; i + 1 < raw.size(); i += 2) s.push_back(int16_t(raw[i] | raw[i + 1] << 8));
    return s;
}
size_t first_sound(const std::vector<int32_t>& s) {
    size_t i = 0;
    while (i < s.size() && s[i] == 0) i++;
    return i - i % 2;
}

TEST(GameAudio, TheTitleSoundReachesTheDevice) {
    // the default sound settings: 44.1 kHz, 16-bit stereo; no music over the blip
    const gamerun r = run_game("[Sound Setup]\nMusicDevice = 13\n", [](const gamerun& now) {
        const std::vector<int32_t> s = samples_of(now.audio);
        return first_sound(s) + 2 * 3000 < s.size();
    }, "disk", false);
    const std::vector<int32_t> s = samples_of(r.audio);
    const size_t at = first_sound(s);
    ASSERT_LT(at + 2 * 3000, s.size()) << "no sound in " << r.audio.size() << " bytes\n" << r.log;
    const std::vector<int32_t> part(s.begin() + long(at), s.begin() + long(at + 2 * 3000));
    const std::vector<double> left = channel_of(part, 2, 0), right = channel_of(part, 2, 1);
    EXPECT_NEAR(measure_frequency(left, 44100), 880, 5);
    EXPECT_EQ(left, right);   // a global sound: centred
    EXPECT_GT(measure_amplitude(left), 2000);
    EXPECT_NE(r.log.find("Checking sound inits."), std::string::npos);
}

TEST(GameAudio, NoSoundDeviceWithFxDevice13) {
    const gamerun r = run_game("[Misc]\nShowCinematics = 0\n[Sound Setup]\nFXDevice = 13\n",
                               [](const gamerun& now) { return now.log.find("E1L1.MAP") != std::string::npos; });
    EXPECT_TRUE(r.audio.empty()) << r.audio.size() << " bytes written";
    EXPECT_NE(r.log.find("E1L1.MAP"), std::string::npos) << r.log;
}

TEST(GameAudio, NoAudioDeviceEndsWithTheMixersMessage) {
    const gamerun r = run_game(
        "[Misc]\nShowCinematics = 0\n",
        [](const gamerun& now) { return now.log.find("Press any key to continue...") != std::string::npos; },
        "no-such-audio-driver");
    EXPECT_NE(r.log.find("Checking sound inits."), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("Unknown Multivoc error code."), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("E1L1.MAP"), std::string::npos) << r.log;
}

// Windows of 100 ms (of the left channel) with next to no sound.
size_t quiet_windows(const std::vector<uint8_t>& raw) {
    size_t quiet = 0;
    for (double level : left_channel_levels(raw, 4410)) quiet += level < 50;
    return quiet;
}

// Runs the first level until `seconds` of audio after its start are written;
// `mark` is where the level (and its song) began.
gamerun run_level(const char* cfg, size_t seconds, size_t& mark) {
    mark = 0;
    return run_game(cfg, [&](const gamerun& now) {
        if (!mark && now.log.find("E1L1.MAP") != std::string::npos) mark = (now.audio.size() + 4) & ~size_t(3);
        return mark && now.audio.size() > mark + seconds * 44100 * 4;
    });
}

TEST(GameAudio, LevelMusicPlaysThroughout) {
    // the level's effects come and go; its song (bass and held chords) never stops
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizer build's synthesizer cannot keep the real-time pace this measures";
#endif
    size_t mark;
    const gamerun r = run_level("[Misc]\nShowCinematics = 0\n", 6, mark);
    ASSERT_NE(r.log.find("Available MIDI devices found:"), std::string::npos) << r.log;
    ASSERT_TRUE(mark) << r.log;
    ASSERT_GT(r.audio.size(), mark + 6 * 44100 * 4) << r.log;
    const std::vector<uint8_t> song(r.audio.begin() + long(mark + 44100 * 4), r.audio.begin() + long(mark + 6 * 44100 * 4));
    EXPECT_EQ(quiet_windows(song), 0u) << r.log;
}

TEST(GameAudio, MusicDevice13LeavesOnlyTheEffects) {
    size_t mark;
    const gamerun r = run_level("[Misc]\nShowCinematics = 0\n[Sound Setup]\nMusicDevice = 13\n", 6, mark);
    EXPECT_EQ(r.log.find("Available MIDI devices found:"), std::string::npos) << r.log;
    ASSERT_TRUE(mark) << r.log;
    ASSERT_GT(r.audio.size(), mark + 6 * 44100 * 4) << r.log;
    // the level has silent stretches between its effects: no song under them
    const std::vector<uint8_t> level(r.audio.begin() + long(mark + 44100 * 4), r.audio.begin() + long(mark + 6 * 44100 * 4));
    EXPECT_GT(quiet_windows(level), 10u);
}

}  // namespace
