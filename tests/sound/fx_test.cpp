// The FX front: placement through the pan table, device types, error texts,
// and the whole output path through SDL and SDL_mixer with SDL's disk audio
// driver (the stream written to a file, read back and measured).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "sound_test_util.h"
#include "soundwriter.h"

namespace {

using bytes = std::vector<uint8_t>;

// Rows are angle steps and columns distance steps. Rows 0 and 16 lie on the centre line, so both
// sides get the same level there.
TEST(FxPanTable, RowsAndDistances) {
    mixer_session m(22050, 2, 16);
    for (int d = 0; d < 64; d++) {
        // The level falls linearly and truncates to an integer: 255 at d = 0, 129 at d = 31 (8160
        // / 63) and 0 at d = 63.
        const int level = 255 * (63 - d) / 63;
        EXPECT_EQ(mvpantable[0][d].left, level);
        EXPECT_EQ(mvpantable[0][d].right, level);
        EXPECT_EQ(mvpantable[16][d].left, level);
        EXPECT_EQ(mvpantable[16][d].right, level);
        EXPECT_EQ(mvpantable[8][d].left, 0);       // to the right: nothing on the left
        EXPECT_EQ(mvpantable[8][d].right, level);
        EXPECT_EQ(mvpantable[23][d].right, 0);     // to the left: nothing on the right
        EXPECT_EQ(mvpantable[24][d].right, 0);
        EXPECT_EQ(mvpantable[24][d].left, level);
        // Row 4 is halfway between centre and full right, so the left side has lost half its
        // level: at d = 0 it is 255 - 1020 / 8 = 128.
        EXPECT_EQ(mvpantable[4][d].left, level - (4 * level) / 8);
    }
}

TEST(FxPlaced, AngleAndDistanceGiveLevels) {
    // stereo levels come from the pan entry; mono takes the volume 255 - distance
    const bytes tone = build_wav(synth_sine(441, 22050, 22050, 0.5), 1, 16, 22050);
    const double a = 0.5 * 32767;
    // Angles wrap at 32, so 40 reads row 8. A negative distance turns the sound by half a circle
    // and counts as positive: angle 3 at -40 reads row 3 + 16 = 19. Columns are distance / 4, so
    // 100 gives 25, and 300 stops at the last column, 63.
    const struct {
        int32_t angle, distance;
        int row, column;
    } cases[] = {{0, 0, 0, 0}, {8, 0, 8, 0}, {24, 0, 24, 0}, {3, -40, 19, 10}, {40, 100, 8, 25}, {5, 300, 5, 63}, {0, 255, 0, 63}};
    for (const auto& c : cases) {
        // The entry is returned by value, and this session ends with the lambda, before the loop
        // below opens its own.
        const panrec want = [&] {
            mixer_session m(22050, 2, 16);
            return mvpantable[c.row][c.column];
        }();
        for (int channels : {1, 2}) {
            mixer_session m(22050, channels, 16);
            ASSERT_GT(FX_StartWavPlaced(tone, 0, c.angle, c.distance, 1, 0), 0);
            const std::vector<int32_t> out = render_frames(m, 4096);
            if (channels == 2) {
                // Levels of 0..255 are reduced to 0..63 before they scale the tone. For angle 40
                // at distance 100 the right entry is 255 * 38 / 63 = 153, which becomes 38, so
                // 38/63 of the amplitude is expected.
                EXPECT_NEAR(measure_amplitude(channel_of(out, 2, 0)), a * ((want.left * 64) >> 8) / 63, 40)
                    << c.angle << " " << c.distance;
                EXPECT_NEAR(measure_amplitude(channel_of(out, 2, 1)), a * ((want.right * 64) >> 8) / 63, 40)
                    << c.angle << " " << c.distance;
            } else {
                // Mono ignores the angle: distance -40 gives volume 215, and 300 is held at 0
                // instead of going negative.
                const int volume = std::max(0, 255 - std::abs(c.distance));
                EXPECT_NEAR(measure_amplitude(channel_of(out, 1, 0)), a * ((volume * 64) >> 8) / 63, 40)
                    << c.angle << " " << c.distance;
            }
        }
    }
    // a voice too far to hear still takes a voice
    mixer_session m(22050, 2, 16, 1);
    // The session has a single voice, now held at priority 50. A request at 49 cannot displace it,
    // while an equal one can.
    ASSERT_GT(FX_StartWavPlaced(tone, 0, 0, 300, 50, 0), 0);
    EXPECT_EQ(FX_PriorityFits(49), 0);
    EXPECT_EQ(FX_PriorityFits(50), 1);
}

TEST(FxDevice, TypesOpenAndClose) {
    // The checks in this test are all EXPECTs, so a failure still reaches the last line, which
    // restores the SDL output for later tests.
    audiooutput = AUDIO_OUTPUT_NONE;
    const bytes tone = build_wav(std::vector<int16_t>(100, 1), 1, 16, 22050);
    // The accepted types are not one range: 3 and 7 are refused although they lie between accepted
    // ones.
    const struct {
        int32_t type;
        bool opens;
    } cases[] = {{0, true}, {1, true}, {2, true}, {3, false}, {6, true}, {7, false},
                 {8, true}, {11, true}, {12, false}, {13, false}, {-1, false}};
    for (const auto& c : cases) {
        fxdevicetype = c.type;
        EXPECT_EQ(FX_OpenDevice(8, 2, 16, 22050), c.opens ? FX_Ok : FX_Error) << c.type;
        if (c.opens) {
            EXPECT_GT(FX_StartWavPlaced(tone, 0, 0, 0, 1, 0), 0);
        } else {
            EXPECT_EQ(fxerror, FX_InvalidCard) << c.type;
            EXPECT_STREQ(FX_DescribeError(FX_Error), "Invalid Sound Fx device.\n");
            EXPECT_EQ(FX_StartWavPlaced(tone, 0, 0, 0, 1, 0), FX_Warning);   // nothing opened: every start fails
            EXPECT_EQ(FX_StartVocLooping(tone, 0, 10, 0, 255, 255, 255, 1, 0), FX_Warning);
            EXPECT_EQ(mverror, MV_NotInstalled);
        }
        // Closing must succeed after a refused open too, and leaves the same uninstalled state.
        EXPECT_EQ(FX_CloseDevice(), FX_Ok);
        EXPECT_EQ(fxinstalled, 0);
    }
    // Type 8 opened in the loop above, so the refusals below come from the one bad value in each
    // call: 12 bits, 3 channels or a rate of 0.
    fxdevicetype = 8;
    // a mode the mixer cannot make is refused with its own text
    EXPECT_EQ(FX_OpenDevice(8, 2, 12, 22050), FX_Error);
    EXPECT_STREQ(FX_DescribeError(FX_Error), "Invalid mix mode request in Multivoc.\n");
    EXPECT_EQ(FX_OpenDevice(8, 3, 16, 22050), FX_Error);
    EXPECT_EQ(FX_OpenDevice(8, 2, 16, 0), FX_Error);
    audiooutput = AUDIO_OUTPUT_SDL;
}

TEST(FxErrors, Texts) {
    const struct {
        int32_t code;
        const char* text;
    } fx[] = {{FX_Ok, "Fx ok\n"},
              {2, "Unknown Fx error code.\n"},
              {FX_InvalidCard, "Invalid Sound Fx device.\n"},
              {FX_DPMI_Error, "DPMI Error in FX_MAN.\n"},
              {99, "Unknown Fx error code.\n"}};
    for (const auto& c : fx) EXPECT_STREQ(FX_DescribeError(c.code), c.text) << c.code;
    // Position 0 means the text starts with this name; whatever follows it is left unchecked.
    EXPECT_EQ(std::string(FX_DescribeError(FX_ASSVersion)).find("Orvale Sound System Version 1.12"), 0u);
    // The text for a sound card error depends on this global status, so the test sets it by hand
    // and clears it afterwards.
    audiodriverstatus = 3;
    EXPECT_STREQ(FX_DescribeError(FX_SoundCardError), "SDL Mixer initialization failed.");
    EXPECT_STREQ(audio_driver_error_text(-1), "SDL Mixer initialization failed.");
    EXPECT_STREQ(audio_driver_error_text(9), "Unknown SDL Driver error.");
    audiodriverstatus = 0;
    const struct {
        int32_t code;
        const char* text;
    } mv[] = {{MV_Ok, "Multivoc ok.\n"},
              {MV_NoVoices, "No free voices available to Multivoc.\n"},
              {MV_DriverError, "Unknown Multivoc error code.\n"},   // the driver's failure has no text of its own
              {MV_InvalidVOCFile, "Invalid VOC file passed in to Multivoc.\n"},
              {MV_DMA16Failure,
               "Playback failed, possibly due to an invalid or conflicting DMA channel.  \n"
               "Make sure the 16-bit DMA channel is correct.\n"},
              {MV_NullRecordFunction, "Null record function passed to MV_StartRecording.\n"},
              {7, "Unknown Multivoc error code.\n"}};
    for (const auto& c : mv) EXPECT_STREQ(MV_DescribeError(c.code), c.text) << c.code;
    // FX_Warning has no text of its own: it leads to fxerror, and FX_MultiVocError there leads on
    // to the text for mverror.
    mverror = MV_VoiceNotFound;
    fxerror = FX_MultiVocError;
    EXPECT_STREQ(FX_DescribeError(FX_Warning), "No voice with matching handle found.\n");
}

// Each expected size is the smallest multiple of 256 frames that covers a twentieth of a second:
// 44100 / 20 = 2205 needs 9 blocks, or 2304 frames.
TEST(FxSdl, ChunksAreWholeBlocks) {
    EXPECT_EQ(audio_driver_chunk_frames(44100), 2304);
    EXPECT_EQ(audio_driver_chunk_frames(22050), 1280);
    EXPECT_EQ(audio_driver_chunk_frames(8000), 512);
    EXPECT_EQ(audio_driver_chunk_frames(1000), 256);
}

TEST(FxSdl, NoAudioDeviceFailsWithTheMixersText) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    fxdevicetype = 8;
    EXPECT_EQ(FX_OpenDevice(8, 2, 16, 22050), FX_Error);
    EXPECT_EQ(fxerror, FX_MultiVocError);
    EXPECT_STREQ(FX_DescribeError(FX_Error), "Unknown Multivoc error code.\n");
    EXPECT_TRUE(audiodriverstatus == 1 || audiodriverstatus == 3) << audiodriverstatus;
    EXPECT_EQ(MV_Installed(), 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

TEST(FxSdl, PlaysThroughSdlMixerToTheDiskDriver) {
    // SDL's disk driver writes the stream SDL_mixer hands it to a file: the
    // file holds the tone, at its frequency and level, on the placed side
    const std::string path = std::filesystem::temp_directory_path() / ("vask_disk_audio_" + std::to_string(getpid()));
    // SDL reads these variables when audio is opened, so they must be set before FX_OpenDevice.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    setenv("SDL_DISKAUDIODELAY", "5", 1);
    const bytes tone = build_wav(synth_sine(1000, 22050, 6615, 0.5), 1, 16, 22050);
    fxdevicetype = 8;
    ASSERT_EQ(FX_OpenDevice(8, 2, 16, 22050), FX_Ok) << FX_DescribeError(FX_Error);
    const int32_t h = FX_StartWavPlaced(tone, 0, 24, 0, 1, 0);   // to the left
    ASSERT_GT(h, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (;;) {
        {
            // The mixer runs on SDL's audio thread, so the counter is read under its lock. The
            // inner block releases the lock before the sleep, letting the mixer go on.
            std::lock_guard<std::recursive_mutex> lock(soundmutex);
            if (debugactivesounds == 0) break;
        }
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the voice never finished";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));   // the tail reaches the file
    EXPECT_EQ(FX_CloseDevice(), FX_Ok);
    setenv("SDL_AUDIODRIVER", "dummy", 1);

    std::ifstream f(path, std::ios::binary);
    const bytes raw((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    std::vector<int32_t> samples;
    // Samples are little-endian pairs, and the cast restores the sign: bytes 0x00, 0x80 give
    // -32768. An odd last byte is dropped.
    for (size_t i = 0; i + 1 < raw.size(); i += 2) samples.push_back(int16_t(raw[i] | raw[i + 1] << 8));
    size_t first = 0;
    while (first < samples.size() && samples[first] == 0) first++;
    // Rounding down to an even index keeps the left sample first. Without it, a tone wrongly
    // placed on the right would start at an odd index and be read as the left channel.
    first -= first % 2;
    ASSERT_GT(samples.size(), first + 2 * 6615) << "the file holds " << raw.size() << " bytes";
    // Only 6000 of the tone's 6615 frames are measured, so the window ends before the tone does
    // and no silence lowers the result.
    const std::vector<int32_t> part(samples.begin() + long(first), samples.begin() + long(first + 2 * 6000));
    const std::vector<double> left = channel_of(part, 2, 0), right = channel_of(part, 2, 1);
    EXPECT_NEAR(measure_frequency(left, 22050), 1000, 1);
    EXPECT_NEAR(measure_amplitude(left), 0.5 * 32767, 300);
    EXPECT_EQ(measure_amplitude(right), 0);
}

}  // namespace
