// The mixer rendered in process, without a device: samples reproduced exactly,
// frequency and level of a tone measured from the output, pitch ratios,
// left/right levels and the stereo swap, 8- and 16-bit outputs, priorities and
// stealing, the done hook, loops, the cubic interpolation, the echo and the
// output feed (also from a second thread, as SDL's audio thread calls it).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <chrono>
#include <thread>

#include "multivoc_local.h"
#include "sound_test_util.h"
#include "soundwriter.h"

namespace {

using bytes = std::vector<uint8_t>;

std::vector<int16_t> ramp16(size_t n) {
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; i++) s[i] = int16_t(int32_t((i * 7919) % 60000) - 30000);
    return s;
}

int32_t start_wav(const bytes& img, int32_t pitch = 0, int32_t left = 255, int32_t right = 255,
                  int32_t priority = 1, int32_t caller = 0, int32_t loopstart = -1, int32_t loopend = 0) {
    return MV_StartWavVoice(img, loopstart, loopend, pitch, 255, left, right, priority, caller);
}

TEST(MixerPitch, ScaleTable) {
    const struct {
        int32_t pitch;
        uint32_t scale;
    } cases[] = {
        {0, 65536},        {1200, 131072}, {-1200, 32768},       {100, 69432},      {3, 65536},
        {4, 65687},        {-100, 123715 >> 1}, {1196, 130769},  {2400, 262144},    {-2400, 16384},
        {INT32_MAX, UINT32_MAX}, {INT32_MIN, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(MV_PitchScale(c.pitch), c.scale) << c.pitch;
}

TEST(Mixer, ReproducesSamplesExactly) {
    // at the mix rate with full levels the output is the input, across the
    // 0x8000-sample runs a long voice is fetched in, in every output layout
    const std::vector<int16_t> s = ramp16(40000);
    const bytes img = build_wav(s, 1, 16, 22050);
    for (int channels : {1, 2}) {
        mixer_session m(22050, channels, 16);
        ASSERT_GT(start_wav(img), 0);
        const std::vector<int32_t> out = render_frames(m, s.size() + 512);
        for (int c = 0; c < channels; c++) {
            const std::vector<double> ch = channel_of(out, channels, c);
            for (size_t i = 0; i < s.size(); i++) ASSERT_EQ(ch[i], s[i]) << "channel " << c << " sample " << i;
            for (size_t i = s.size(); i < ch.size(); i++) ASSERT_EQ(ch[i], 0) << i;
        }
        EXPECT_EQ(debugactivesounds, 0);   // finished and retired
    }
}

TEST(Mixer, EightBitSamplesEnterAsSignedWords) {
    const bytes u = {128, 255, 0, 1, 127};
    bytes img = build_wav(std::vector<int16_t>(u.size()), 1, 8, 11025);
    std::copy(u.begin(), u.end(), img.end() - long(u.size()));
    mixer_session m(11025, 1, 16);
    ASSERT_GT(start_wav(img), 0);
    const std::vector<int32_t> out = render_frames(m, 8);
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + 6), (std::vector<int32_t>{0, 32512, -32768, -32512, -256, 0}));
}

TEST(Mixer, ToneFrequencyAndLevelFollowPitch) {
    // a 441 Hz tone sampled at 22050 Hz, mixed at 44100 Hz: the measured
    // frequency is 441 x 2^(pitch / 1200) (within a step of the table), the
    // level stays the tone's, with nearest-sample and with cubic resampling
    const bytes img = build_wav(synth_sine(441, 22050, 22050, 0.5), 1, 16, 22050);
    for (int cubic : {0, 1}) {
        for (int32_t pitch : {-1200, -700, -100, 0, 100, 400, 1200}) {
            mixer_session m(44100, 2, 16);
            cubicinterpolation = cubic;
            ASSERT_GT(start_wav(img, pitch), 0);
            render_frames(m, 1024);
            const std::vector<int32_t> out = render_frames(m, 8192);
            cubicinterpolation = 0;
            const std::vector<double> left = channel_of(out, 2, 0), right = channel_of(out, 2, 1);
            const double want = 441.0 * std::exp2(pitch / 1200.0);
            EXPECT_NEAR(measure_frequency(left, 44100), want, want * 0.002) << pitch << " cubic " << cubic;
            EXPECT_NEAR(measure_amplitude(left), 0.5 * 32767, 0.5 * 32767 * 0.02) << pitch << " cubic " << cubic;
            EXPECT_EQ(left, right);
        }
    }
}

TEST(Mixer, HighPitchStillSounds) {
    // more than three source samples per output frame (a 44.1 kHz sample at
    // an 8 kHz mix): the tone comes out, not the stale last sample
    const bytes img = build_wav(synth_sine(200, 44100, 44100, 0.5), 1, 16, 44100);
    mixer_session m(8000, 1, 16);
    ASSERT_GT(start_wav(img), 0);
    const std::vector<double> x = channel_of(render_frames(m, 4000), 1, 0);
    EXPECT_NEAR(measure_frequency(x, 8000), 200, 1);
    EXPECT_NEAR(measure_amplitude(x), 0.5 * 32767, 0.5 * 32767 * 0.02);
}

TEST(Mixer, LeftRightLevelsAndSwap) {
    const bytes img = build_wav(synth_sine(441, 44100, 8820, 0.5), 1, 16, 44100);
    const double a = 0.5 * 32767;
    const struct {
        int32_t left, right, swap, master;
        double wantleft, wantright;   // fractions of the tone's amplitude
    } cases[] = {
        {255, 255, 0, 255, 1, 1},
        {255, 0, 0, 255, 1, 0},
        {0, 255, 0, 255, 0, 1},
        {128, 64, 0, 255, 32 / 63.0, 16 / 63.0},
        {255, 0, 1, 255, 0, 1},
        {64, 255, 1, 255, 1, 16 / 63.0},
        {255, 255, 0, 128, (63 * 128 / 255) / 63.0, (63 * 128 / 255) / 63.0},
    };
    for (const auto& c : cases) {
        mixer_session m(44100, 2, 16);
        FX_SetSwapChannels(c.swap);
        FX_SetMasterLevel(c.master);
        ASSERT_GT(start_wav(img, 0, c.left, c.right), 0);
        const std::vector<int32_t> out = render_frames(m, 4096);
        EXPECT_NEAR(measure_amplitude(channel_of(out, 2, 0)), a * c.wantleft, 40) << c.left << "/" << c.right;
        EXPECT_NEAR(measure_amplitude(channel_of(out, 2, 1)), a * c.wantright, 40) << c.left << "/" << c.right;
        if (c.wantleft == 0) {
            EXPECT_EQ(measure_amplitude(channel_of(out, 2, 0)), 0);
        }
        if (c.wantright == 0) {
            EXPECT_EQ(measure_amplitude(channel_of(out, 2, 1)), 0);
        }
    }
}

TEST(Mixer, OutputFormatsAgree) {
    // 8-bit output is the 16-bit output to within one 8-bit step; mono is the
    // left channel of stereo
    const bytes img = build_wav(synth_sweep(100, 3000, 22050, 6000, 0.7), 1, 16, 22050);
    std::vector<int32_t> out[2][2];   // [bits 8/16][mono/stereo]
    for (int b = 0; b < 2; b++)
        for (int c = 0; c < 2; c++) {
            mixer_session m(22050, c + 1, b ? 16 : 8);
            ASSERT_GT(start_wav(img), 0);
            out[b][c] = render_frames(m, 6400);
        }
    for (size_t i = 0; i < out[1][0].size(); i++) {
        ASSERT_LE(std::abs(out[0][0][i] * 256 - out[1][0][i]), 256) << i;
        ASSERT_EQ(out[1][0][i], out[1][1][2 * i]) << i;
        ASSERT_EQ(out[0][0][i], out[0][1][2 * i]) << i;
    }
}

TEST(Mixer, OutputClampsAtFullScale) {
    const bytes full = build_wav(std::vector<int16_t>{32767, -32768, 0, 32767, -32768}, 1, 16, 11025);
    for (int bits : {8, 16}) {
        mixer_session m(11025, 1, bits);
        ASSERT_GT(start_wav(full), 0);
        ASSERT_GT(start_wav(full), 0);   // two voices: twice full scale
        const std::vector<int32_t> out = render_frames(m, 5);
        if (bits == 16) EXPECT_EQ(out, (std::vector<int32_t>{32767, -32768, 0, 32767, -32768}));
        else EXPECT_EQ(out, (std::vector<int32_t>{127, -128, 0, 127, -128}));   // bytes 255, 0, 128
    }
    mixer_session m(11025, 1, 8);   // one voice: just below full scale still gives 255
    ASSERT_GT(start_wav(full), 0);
    EXPECT_EQ(render_frames(m, 2), (std::vector<int32_t>{127, -128}));
}

TEST(Mixer, PrioritiesStealTheFirstLowestVoice) {
    const bytes img = build_wav(std::vector<int16_t>(44100, 1000), 1, 16, 44100);
    const struct {
        std::vector<int32_t> playing;   // priorities of the four voices, in start order
        int32_t request;
        int stolen;                     // index into playing, -1 none
        bool started;
    } cases[] = {
        {{60, 50, 70, 50}, 50, 1, true},     // equal: the earlier of the two lowest goes
        {{60, 50, 70, 50}, 100, 1, true},
        {{60, 50, 70, 50}, 49, -1, false},   // all above the request: no voice
        {{60, 70, 80, 90}, 50, -1, false},
        {{10, 10, 10, 10}, 10, 0, true},
    };
    for (const auto& c : cases) {
        mixer_session m(44100, 2, 16, 4);
        donecalls.clear();
        MV_SetVoiceDoneHook(record_done);
        std::vector<int32_t> handles;
        for (size_t i = 0; i < c.playing.size(); i++) handles.push_back(start_wav(img, 0, 255, 255, c.playing[i], int32_t(i)));
        EXPECT_EQ(FX_PriorityFits(c.request), c.started ? 1 : 0);
        const int32_t h = start_wav(img, 0, 255, 255, c.request, 99);
        if (!c.started) {
            EXPECT_EQ(h, -1);
            EXPECT_EQ(mverror, MV_NoVoices);
            EXPECT_TRUE(donecalls.empty());
            continue;
        }
        ASSERT_GT(h, 0);
        for (int32_t old : handles) EXPECT_NE(h, old);   // a live handle is never given twice
        ASSERT_EQ(donecalls.size(), 1u);
        EXPECT_EQ(donecalls[0].callervalue, c.stolen);
        EXPECT_EQ(donecalls[0].handle, handles[size_t(c.stolen)]);
        EXPECT_EQ(MV_StopHandle(handles[size_t(c.stolen)]), MV_Error);
        EXPECT_EQ(MV_StopHandle(h), MV_Ok);
    }
}

TEST(Mixer, DoneHookOncePerVoiceWithItsCallerValue) {
    mixer_session m(22050, 2, 16, 3);
    donecalls.clear();
    MV_SetVoiceDoneHook(record_done);
    const bytes shortone = build_wav(std::vector<int16_t>(300, 500), 1, 16, 22050);
    const bytes longone = build_wav(std::vector<int16_t>(22050, 500), 1, 16, 22050);
    const int32_t finishes = start_wav(shortone, 0, 255, 255, 5, 11);
    const int32_t stopped = start_wav(longone, 0, 255, 255, 5, 22);
    const int32_t stolen = start_wav(longone, 0, 255, 255, 1, 33);
    render_frames(m, 1024);
    ASSERT_EQ(donecalls.size(), 1u);
    EXPECT_EQ(donecalls[0].callervalue, 11);
    EXPECT_EQ(donecalls[0].handle, finishes);
    EXPECT_EQ(MV_StopHandle(stopped), MV_Ok);
    EXPECT_EQ(MV_StopHandle(stopped), MV_Error);   // a second stop finds nothing
    EXPECT_EQ(mverror, MV_VoiceNotFound);
    const int32_t a = start_wav(longone, 0, 255, 255, 9, 44);
    const int32_t b = start_wav(longone, 0, 255, 255, 9, 55);
    const int32_t c = start_wav(longone, 0, 255, 255, 9, 66);   // steals the priority-1 voice
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    ASSERT_GT(c, 0);
    MV_Teardown();   // the three left playing end here
    const std::vector<std::pair<int32_t, int32_t>> want = {{11, finishes}, {22, stopped}, {33, stolen},
                                                           {44, a},         {55, b},       {66, c}};
    ASSERT_EQ(donecalls.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(donecalls[i].callervalue, want[i].first) << i;
        EXPECT_EQ(donecalls[i].handle, want[i].second) << i;
    }
    EXPECT_EQ(debugallocatecalls, debugdeallocatecalls);
}

TEST(Mixer, WavLoopPointsLoop) {
    // loop 100..200 plays 0..199 once, then 100..199 for ever
    std::vector<int16_t> s(300);
    for (size_t i = 0; i < s.size(); i++) s[i] = int16_t(i * 100);
    const bytes img = build_wav(s, 1, 16, 11025);
    mixer_session m(11025, 1, 16);
    const int32_t h = start_wav(img, 0, 255, 255, 1, 0, 100, 200);
    ASSERT_GT(h, 0);
    const std::vector<int32_t> out = render_frames(m, 200 + 100 * 50);
    for (size_t i = 0; i < out.size(); i++) {
        const size_t want = i < 200 ? i : 100 + (i - 200) % 100;
        ASSERT_EQ(out[i], s[want]) << i;
    }
    EXPECT_EQ(MV_StopHandle(h), MV_Ok);   // still playing
}

TEST(Mixer, ChangeVolumesOfAPlayingVoice) {
    const bytes img = build_wav(synth_sine(441, 22050, 22050, 0.5), 1, 16, 22050);
    mixer_session m(22050, 2, 16);
    const int32_t h = start_wav(img);
    render_frames(m, 512);
    EXPECT_EQ(MV_ChangeHandleVolumes(h, 255, 0, 255), MV_Ok);
    const std::vector<int32_t> out = render_frames(m, 2048);
    EXPECT_EQ(measure_amplitude(channel_of(out, 2, 0)), 0);
    EXPECT_NEAR(measure_amplitude(channel_of(out, 2, 1)), 0.5 * 32767, 200);
    EXPECT_EQ(MV_ChangeHandleVolumes(h + 1, 255, 255, 255), MV_Warning);
    EXPECT_EQ(mverror, MV_VoiceNotFound);
}

TEST(MixerCubic, MatchesTheCubicInReals) {
    // the integer form against the same cubic in real numbers: through the
    // oldest two history samples, with the first and second differences and
    // half the third-difference term of the Newton form; full-scale input
    // must not overflow
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32_t> sample(-32768, 32767);
    voicerec v{};
    for (int trial = 0; trial < 2000; trial++) {
        int32_t h[4];
        for (int32_t& x : h) x = sample(rng);
        if (trial < 4) {   // alternating full scale: the largest differences
            h[0] = h[2] = trial & 1 ? 32767 : -32768;
            h[1] = h[3] = trial & 1 ? -32768 : 32767;
        }
        v.ringindex = trial & 3;
        for (int k = 0; k < 4; k++) v.history[(v.ringindex + k) & 3] = h[k];
        const uint32_t position = uint32_t(rng()) & 0xFFFF;
        const double t = ((position >> 1) & 0x7FFF) / 32768.0;
        const double a = h[0], b = h[1], c = h[2], d = h[3];
        const double d1 = b - a, d2 = c - 2 * b + a, d3 = d - 3 * c + 3 * b - a;
        const double want = a + t * (d1 + (t - 1) / 2 * (d2 + (t - 2) * d3 / 6));
        ASSERT_NEAR(MV_CubicSample(&v, position), want, 8) << trial;
    }
}

TEST(MixerCubic, FollowsTheVoiceThreeSamplesLate) {
    const std::vector<int16_t> s = ramp16(2000);
    const bytes img = build_wav(s, 1, 16, 22050);
    mixer_session m(22050, 1, 16);
    cubicinterpolation = 1;
    ASSERT_GT(start_wav(img), 0);
    const std::vector<int32_t> out = render_frames(m, 1500);
    cubicinterpolation = 0;
    for (size_t i = 3; i < out.size(); i++) ASSERT_EQ(out[i], s[i - 3]) << i;
}

// The echo network written out again from its cell formulas, in the plainest
// form, to check the mixer's version against.
struct reference_echo {
    std::vector<double> buf;
    int64_t p = 0, n;
    int64_t d[4000] = {};
    explicit reference_echo(int64_t rate) : buf(size_t(rate * 14320 / 22050)), n(rate * 14320 / 22050) {
        for (int k : {170, 169, 227, 340, 568, 796, 797, 978, 1200, 1513, 1514, 1775, 2028, 2265, 2266, 2419, 2620,
                      2904, 2905, 3033, 3337, 3579})
            d[k] = rate * k / 22050;
    }
    double& X(int k) { return buf[size_t((p + 4 * d[k]) % n)]; }
    double& Y(int k) { return buf[size_t((p + 4 * d[k] + 1) % n)]; }
    double& XD(int k, int j) { return buf[size_t((p + 4 * (d[k] - d[j])) % n)]; }
    void step(double L, double R, double* lo, double* ro) {
        const double g1 = 0.8701171875, c0 = -0.69921875, ci = -2.0, ga = 0.67578125, gb = 0.646484375;
        const double f[4] = {0.622314453125, -0.5244140625, 0.53955078125, -0.50830078125};
        double y[4] = {g1 * (c0 * X(2905) + ci * L) + (1 - g1) * X(3579), g1 * (c0 * X(2266) + ci * R) + (1 - g1) * X(2904),
                       g1 * (c0 * X(797) + ci * L) + (1 - g1) * X(2265), g1 * (c0 * X(1514) + ci * R) + (1 - g1) * X(1513)};
        Y(3579) = y[0];
        Y(2904) = y[1];
        Y(2265) = y[2];
        Y(1513) = y[3];
        const double m1 = f[0] * X(2620) + f[1] * X(2419) + f[2] * X(1200) + f[3] * X(978);
        const double m2 = f[0] * X(3337) + f[1] * X(3033) + f[2] * X(2028) + f[3] * X(1775);
        const double a = XD(568, 227), b = XD(796, 227), c = XD(170, 169), e = XD(340, 169);
        X(568) = m1 - ga * a;
        X(796) = m2 - ga * b;
        X(170) = ga * m1 + (1 - ga) * a - gb * c;
        X(340) = ga * m2 + (1 - ga) * b - gb * e;
        *lo = (X(796) + X(340)) / 3;
        *ro = (X(568) + X(170)) / 3;
        p = (p + 1) % n;
    }
};

TEST(MixerEcho, MatchesTheCellFormulas) {
    for (int32_t rate : {22050, 44100}) {
        std::vector<int16_t> s(300, 0);
        s[0] = 20000;
        s[1] = -12000;
        s[150] = 9000;
        const bytes img = build_wav(s, 1, 16, rate);
        mixer_session m(rate, 2, 16);
        FX_SetEchoLevel(252);
        EXPECT_EQ(echoactive, 63);
        ASSERT_GT(MV_StartWavVoice(img, -1, 0, 0, 255, 255, 128, 1, 0), 0);
        const size_t frames = size_t(rate) / 2;
        const std::vector<int32_t> out = render_frames(m, frames);
        EXPECT_EQ(echosize, rate * 14320 / 22050);
        reference_echo ref(rate);
        const double kr = ((128 * 64) >> 8) / 63.0;
        double maxecho = 0;
        for (size_t i = 0; i < frames; i++) {
            const double dl = i < s.size() ? s[i] / 32768.0 : 0, dr = i < s.size() ? s[i] * kr / 32768.0 : 0;
            double el, er;
            ref.step(dl, dr, &el, &er);
            if (i == 0) {
                EXPECT_EQ(el, 0);   // every output reads a delayed cell
            }
            const double wl = (dl + el) * 32768, wr = (dr + er) * 32768;
            ASSERT_NEAR(out[2 * i], std::clamp(wl, -32768.0, 32767.0), 1.01) << rate << " " << i;
            ASSERT_NEAR(out[2 * i + 1], std::clamp(wr, -32768.0, 32767.0), 1.01) << rate << " " << i;
            if (i >= s.size()) maxecho = std::max(maxecho, std::abs(wl));
        }
        EXPECT_GT(maxecho, 100);   // the tail really is there
    }
}

TEST(MixerEcho, LevelsAndSwitchingOff) {
    mixer_session m(22050, 2, 16);
    const struct {
        int32_t level, active;
        bool buffer;   // the buffer survives the call (after a block has used it)
    } cases[] = {{255, 63, true}, {254, 63, true}, {4, 1, true}, {3, 0, true}, {-5, 0, true}, {0, 0, false}};
    for (const auto& c : cases) {
        FX_SetEchoLevel(255);
        render_frames(m, 256);
        ASSERT_GT(echosize, 0);
        FX_SetEchoLevel(c.level);
        EXPECT_EQ(echoactive, c.active) << c.level;
        EXPECT_EQ(echolevel, c.active * mastervolume / 255) << c.level;
        EXPECT_EQ(echosize > 0, c.buffer) << c.level;
    }
    FX_SetEchoLevel(255);
    render_frames(m, 256);
    MV_SwitchEchoOff();
    EXPECT_EQ(echosize, 0);
    EXPECT_EQ(echoactive, 0);
    EXPECT_EQ(echolevel, 0);
}

TEST(MixerFeed, PartBlocksCarryOver) {
    // a device that asks for lengths that are not whole blocks gets the same
    // stream as one that asks for whole blocks
    const bytes img = build_wav(synth_sweep(200, 4000, 22050, 20000, 0.6), 1, 16, 22050);
    std::vector<uint8_t> whole, pieces;
    {
        mixer_session m(22050, 2, 16);
        ASSERT_GT(start_wav(img), 0);
        whole.resize(40 * 1024);
        audio_driver_stream_fill(0, whole.data(), int(whole.size()), nullptr);
    }
    {
        mixer_session m(22050, 2, 16);
        ASSERT_GT(start_wav(img), 0);
        const int sizes[] = {1, 37, 1000, 4096, 3, 1024, 511, 2};
        while (pieces.size() < whole.size()) {
            for (int n : sizes) {
                const size_t at = pieces.size();
                const size_t len = std::min(size_t(n), whole.size() - at);
                pieces.resize(at + len);
                audio_driver_stream_fill(0, pieces.data() + at, int(len), nullptr);
            }
        }
    }
    EXPECT_EQ(whole, pieces);
}

TEST(MixerFeed, SilenceWhenNotStarted) {
    std::vector<uint8_t> b(512, 0x55);
    audio_driver_stream_fill(0, b.data(), int(b.size()), nullptr);
    EXPECT_EQ(b, std::vector<uint8_t>(512, 0));
    EXPECT_EQ(MV_StartWavVoice(build_wav(std::vector<int16_t>(10), 1, 16, 8000), -1, 0, 0, 255, 255, 255, 1, 0), MV_Error);
    EXPECT_EQ(mverror, MV_NotInstalled);
    EXPECT_EQ(MV_Teardown(), MV_Error);
}

TEST(MixerThreads, FeedOnItsOwnThreadWhileVoicesChange) {
    // the feed runs on another thread while the main thread starts, stops and
    // re-levels voices; every voice ends exactly once (run under the thread
    // sanitizer by check.sh)
    const bytes tone = build_wav(synth_sine(300, 22050, 2000, 0.3), 1, 16, 22050);
    const bytes looped = build_wav(synth_sine(500, 22050, 2000, 0.3), 1, 16, 22050);
    mixer_session m(22050, 2, 16, 8);
    static std::atomic<int> ended;
    ended = 0;
    MV_SetVoiceDoneHook([](int32_t, int32_t) { ended++; });
    std::atomic<bool> stop{false};
    std::thread feed([&] {
        std::vector<uint8_t> buf(2304 * 4);
        // a device asks at its own pace; a feed that takes the mixer's lock
        // again at once can starve the main thread's calls for ever
        while (!stop) {
            audio_driver_stream_fill(0, buf.data(), int(buf.size()), nullptr);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    int started = 0;
    std::mt19937 rng(1);
    std::vector<int32_t> handles;
    for (int i = 0; i < 3000; i++) {
        const int32_t h = (rng() & 1) ? MV_StartWavVoice(tone, -1, 0, int32_t(rng() % 2400) - 1200, 255, 200, 100, int32_t(rng() % 50), i)
                                      : MV_StartWavVoice(looped, 0, 2000, 0, 255, 100, 200, int32_t(rng() % 50), i);
        if (h > 0) {
            started++;
            handles.push_back(h);
        }
        std::this_thread::yield();
        if (!handles.empty() && rng() % 3 == 0) {
            const size_t k = rng() % handles.size();
            MV_ChangeHandleVolumes(handles[k], 255, int32_t(rng() % 256), int32_t(rng() % 256));
            std::this_thread::yield();   // let the feed in between the calls
            if (rng() & 1) MV_StopHandle(handles[k]);
            handles.erase(handles.begin() + long(k));
        }
        if (i % 500 == 0) FX_SetEchoLevel(i % 1000 ? 0 : 200);
    }
    stop = true;
    feed.join();
    MV_StopAllVoices();
    EXPECT_EQ(ended.load(), started);
    EXPECT_EQ(debugactivesounds, 0);
}

}  // namespace
