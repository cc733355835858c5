// Music end to end through SDL's disk audio driver: a demo song played by the
// music control into the same device as the effects, written to a file by the
// driver; the file holds the song's rhythm (its envelope repeats every beat).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "SDL.h"
#include "SDL_mixer.h"
#include "config/config.h"
#include "demosongs.h"
#include "fx_man.h"
#include "midi_song.h"
#include "sound_test_util.h"
#include "sound/music.h"

namespace fs = std::filesystem;

namespace {

double autocorrelation(const std::vector<double>& e, size_t lag) {
    double mean = 0;
    for (double v : e) mean += v;
    mean /= double(e.size());
    double num = 0, den = 0;
    for (size_t i = 0; i + lag < e.size(); i++) num += (e[i] - mean) * (e[i + lag] - mean);
    for (double v : e) den += (v - mean) * (v - mean);
    return den > 0 ? num / den : 0;
}

TEST(MusicAudio, ASongThroughTheDiskDriverHasItsRhythm) {
    const fs::path dir = fs::temp_directory_path() / ("vask_music_audio_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path old = fs::current_path();
    fs::current_path(dir);
    {
        std::vector<uint8_t> song = build_demo_song("STREETS.MID");
        std::ofstream(dir / "STREETS.MID", std::ios::binary).write(reinterpret_cast<const char*>(song.data()), long(song.size()));
    }
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir / "audio.raw").c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "10", 1);   // about five times real time
    fxdevicetype = 0;
    ASSERT_EQ(FX_OpenDevice(8, 2, 16, 44100), FX_Ok) << FX_DescribeError(FX_Error);
    musicdevice = -1;
    musictoggle = 1;
    init_midi_output_devices();
    ASSERT_EQ(start_music_track("STREETS.MID"), 0);
    // the song starts at once: feed it while the driver writes twenty seconds (the synthesizer may take seconds to load its font on a busy machine)
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < until) {
        soundtrack_pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::error_code ec;
        if (fs::file_size(dir / "audio.raw", ec) > 20u * 44100 * 4) break;
    }
    soundtrack_halt();
    shutdown_music();
    FX_CloseDevice();
    std::vector<uint8_t> raw;
    {
        std::ifstream f(dir / "audio.raw", std::ios::binary);
        raw.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }
    fs::current_path(old);
    fs::remove_all(dir);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // the device writes silence while the synthesizer loads its sound font
    size_t start = 0;
    while (start + 1 < raw.size() && raw[start] == 0 && raw[start + 1] == 0) start += 2;
    start -= start % 4;
    ASSERT_GT(raw.size(), start + 7u * 44100 * 4);
    // seconds 1 to 6 of the song: 130 beats a minute, a beat every 46 windows
    const std::vector<uint8_t> part(raw.begin() + long(start + 44100 * 4), raw.begin() + long(start + 6 * 44100 * 4));
    const std::vector<double> e = left_channel_levels(part, 441);
    double level = 0;
    for (double v : e) level += v;
    EXPECT_GT(level / double(e.size()), 300) << "the song is heard";
    double onbeat = -1, offbeat = 0;
    for (size_t lag = 45; lag <= 47; lag++) onbeat = std::max(onbeat, autocorrelation(e, lag));
    for (size_t lag : {11, 12, 13, 33, 34, 35}) offbeat += autocorrelation(e, lag) / 6;
    EXPECT_GT(onbeat, 0.3);
    EXPECT_GT(onbeat, offbeat + 0.2);
}

}  // namespace
