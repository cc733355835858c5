// The VOC and WAV readers: every VOC block type, repeats and the caller's
// loop, WAV widths and rates, and damaged images refused or ended without a
// read outside the image. Fixtures come from the sound writer; the mix rate
// equals the sample rate so the output is the samples themselves.
#include <gtest/gtest.h>

#include "demoscript.h"
#include "sound_test_util.h"
#include "soundwriter.h"

namespace {

using bytes = std::vector<uint8_t>;

constexpr uint8_t TC8000 = 131;   // time constant of 8000 Hz: 256000000 / (65536 - 131 x 256)
static_assert(256000000 / (65536 - TC8000 * 256) == 8000);

// n distinct 8-bit samples starting at `first`, and what the mixer makes of them.
bytes run8(size_t n, int first) {
    bytes b(n);
    for (size_t i = 0; i < n; i++) b[i] = uint8_t(first + int(i) * 3);
    return b;
}
std::vector<int32_t> as16(const bytes& u) {
    std::vector<int32_t> out;
    for (uint8_t b : u) out.push_back((int32_t(b) - 128) * 256);
    return out;
}
void append(std::vector<int32_t>& to, const std::vector<int32_t>& more) { to.insert(to.end(), more.begin(), more.end()); }

// Plays a VOC at 8000 Hz mono 16-bit; returns the first `frames` samples and
// whether the voice was still playing after them.
std::vector<int32_t> play_voc(const bytes& voc, size_t frames, bool* playing = nullptr, int32_t loopstart = -1,
                              int32_t loopend = 0) {
    mixer_session m(8000, 1, 16);
    const int32_t h = MV_StartVocVoice(voc, loopstart, loopend, 0, 255, 255, 255, 1, 0);
    EXPECT_GT(h, 0) << MV_DescribeError(MV_Error);
    std::vector<int32_t> out = render_frames(m, frames);
    if (playing) *playing = MV_StopHandle(h) == MV_Ok;
    return out;
}

TEST(VocReader, EveryBlockType) {
    const bytes a = run8(300, 10), b = run8(200, 40), c = run8(100, 90), d = run8(150, 7);
    std::vector<int16_t> w16(120);
    for (size_t i = 0; i < w16.size(); i++) w16[i] = int16_t(i * 250 - 15000);
    voc_writer v;
    v.text("made by a test");                 // 5: skipped
    v.sound(TC8000, a);                       // 1
    v.marker(7);                              // 4: skipped
    v.continuation(b);                        // 2: at the same rate
    v.silence(400, TC8000);                   // 3: skipped
    v.extended(65536 - 32000, 0, 0);          // 8: 8000 Hz mono for the next 1
    v.sound(0, c);                            //    (its own time constant is ignored)
    v.sound9(8000, 8, 1, 0, d);               // 9: 8-bit
    v.sound9(8000, 16, 1, 4, to_bytes16(w16));   // 9: 16-bit
    v.extended(65536 - 32000, 0, 1);          // 8: stereo, so the next 1 is skipped
    v.sound(0, run8(50, 1));
    v.sound9(8000, 8, 2, 0, run8(50, 1));     // 9: stereo: skipped
    v.sound9(8000, 16, 1, 0, run8(50, 1));    // 9: 16 bits with the 8-bit format: skipped
    v.sound(TC8000, run8(50, 1), 1);          // packed: skipped
    v.terminator();                           // 0
    v.sound(TC8000, run8(50, 1));             // never reached
    std::vector<int32_t> want;
    append(want, as16(a));
    append(want, as16(b));
    append(want, as16(c));
    append(want, as16(d));
    for (int16_t s : w16) want.push_back(s);
    bool playing = true;
    const std::vector<int32_t> out = play_voc(v.bytes, want.size() + 600, &playing);
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + long(want.size())), want);
    EXPECT_EQ(std::vector<int32_t>(out.begin() + long(want.size()), out.end()), std::vector<int32_t>(600, 0));
    EXPECT_FALSE(playing);
}

TEST(VocReader, UnknownBlockTypeEndsTheSound) {
    const bytes a = run8(100, 10);
    voc_writer v;
    v.sound(TC8000, a);
    v.block(42, run8(8, 0));
    v.sound(TC8000, run8(100, 50));
    v.terminator();
    bool playing = true;
    const std::vector<int32_t> out = play_voc(v.bytes, 400, &playing);
    EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + 100), as16(a));
    EXPECT_EQ(std::vector<int32_t>(out.begin() + 100, out.end()), std::vector<int32_t>(300, 0));
    EXPECT_FALSE(playing);
}

TEST(VocReader, RepeatBlocks) {
    const bytes head = run8(40, 5), body = run8(60, 100), tail = run8(30, 200);
    const struct {
        uint16_t count;
        int plays;   // times the body plays; 0 = for ever
        bool emptyfirst;   // an empty repeat for ever comes first
    } cases[] = {{0, 1, false}, {1, 2, false}, {3, 4, false}, {0xFFFF, 0, false}, {1, 2, true}};
    for (const auto& c : cases) {
        voc_writer v;
        v.sound(TC8000, head);
        if (c.emptyfirst) {   // a repeat end right after its start repeats nothing
            v.repeat(0xFFFF);
            v.repeat_end();
        }
        v.repeat(c.count);
        v.continuation(body);
        v.repeat_end();
        v.continuation(tail);
        v.terminator();
        std::vector<int32_t> want = as16(head);
        const int plays = c.plays ? c.plays : 20;
        for (int i = 0; i < plays; i++) append(want, as16(body));
        if (c.plays) append(want, as16(tail));
        if (c.plays) want.resize(want.size() + 300, 0);   // then silence: the voice has ended
        bool playing = false;
        const std::vector<int32_t> out = play_voc(v.bytes, want.size(), &playing);
        EXPECT_EQ(out, want) << c.count;
        EXPECT_EQ(playing, c.plays == 0) << c.count;
    }
}

TEST(VocReader, OpenRepeatLoopsAtTheTerminator) {
    const bytes body = run8(70, 20);
    voc_writer v;
    v.repeat(2);
    v.sound(TC8000, body);
    v.terminator();
    std::vector<int32_t> want;
    for (int i = 0; i < 10; i++) append(want, as16(body));
    bool playing = false;
    EXPECT_EQ(play_voc(v.bytes, want.size(), &playing), want);
    EXPECT_TRUE(playing);
}

TEST(VocReader, SilentEndlessRepeatEndsTheVoice) {
    // a repeat for ever over blocks without sound would spin the audio thread
    voc_writer v;
    v.repeat(0xFFFF);
    v.silence(100, TC8000);
    v.marker(1);
    v.repeat_end();
    v.terminator();
    bool playing = true;
    EXPECT_EQ(play_voc(v.bytes, 512, &playing), std::vector<int32_t>(512, 0));
    EXPECT_FALSE(playing);
}

TEST(VocReader, CallerLoopWithinTheFirstBlock) {
    // the game loops a VOC from 26 samples in (its header size) to the end of
    // the first sound block; the repeat blocks are then ignored
    const bytes a = run8(100, 3);
    voc_writer v;
    v.repeat(3);
    v.sound(TC8000, a);
    v.repeat_end();
    v.sound(TC8000, run8(50, 200));
    v.terminator();
    std::vector<int32_t> want = as16(a);
    for (int i = 0; i < 5; i++) append(want, as16(bytes(a.begin() + 26, a.end())));
    bool playing = false;
    EXPECT_EQ(play_voc(v.bytes, want.size(), &playing, 26, 26 + int32_t(v.bytes.size())), want);
    EXPECT_TRUE(playing);
}

TEST(VocReader, BlockRateSetsThePitch) {
    // a type 9 block at 11025 Hz into a 22050 Hz mix: every sample twice
    const bytes u = run8(50, 60);
    voc_writer v;
    v.sound9(11025, 8, 1, 0, u);
    v.terminator();
    mixer_session m(22050, 1, 16);
    ASSERT_GT(MV_StartVocVoice(v.bytes, -1, 0, 0, 255, 255, 255, 1, 0), 0);
    const std::vector<int32_t> out = render_frames(m, 100);
    for (size_t i = 0; i < out.size(); i++) ASSERT_EQ(out[i], (int32_t(u[i / 2]) - 128) * 256) << i;
}

TEST(VocReader, DamagedImagesRefused) {
    voc_writer good;
    good.sound(TC8000, run8(40, 1));
    good.sound9(8000, 8, 1, 0, run8(40, 1));
    good.terminator();
    auto with = [](auto change) {
        voc_writer v;
        change(v);
        return v.bytes;
    };
    bytes badsig = good.bytes;
    badsig[3] = 'X';
    bytes bigheader = good.bytes;
    bigheader[20] = 0xFF;
    bigheader[21] = 0x7F;
    bytes cut = good.bytes;
    cut.resize(cut.size() - 10);   // the last sound block runs past the end
    bytes cutheader = good.bytes;
    cutheader.resize(26 + 2);      // a block header cut short
    bytes longer = good.bytes;
    longer[27] = 0x7F;             // first block's length claims 8 MB
    const struct {
        const char* what;
        bytes image;
    } cases[] = {
        {"empty", {}},
        {"signature", badsig},
        {"too short for a header", bytes(good.bytes.begin(), good.bytes.begin() + 21)},
        {"header size past the end", bigheader},
        {"truncated block", cut},
        {"truncated block header", cutheader},
        {"block length past the end", longer},
        {"sound block without its fields", with([](voc_writer& v) { v.block(1, bytes{TC8000}); })},
        {"extended block too short", with([](voc_writer& v) { v.block(8, bytes{1, 2}); })},
        {"repeat block too short", with([](voc_writer& v) { v.block(6, bytes{1}); })},
        {"new-format block too short", with([](voc_writer& v) { v.block(9, bytes(11, 1)); })},
        {"zero rate", with([](voc_writer& v) { v.sound9(0, 8, 1, 0, run8(20, 1)); })},
    };
    mixer_session m(8000, 1, 16, 1);
    const bytes wav = build_wav(std::vector<int16_t>(4000, 100), 1, 16, 8000);
    const int32_t playing = MV_StartWavVoice(wav, -1, 0, 0, 255, 255, 255, 1, 0);
    for (const auto& c : cases) {
        EXPECT_EQ(MV_StartVocVoice(c.image, -1, 0, 0, 255, 255, 255, 100, 0), MV_Error) << c.what;
        EXPECT_EQ(mverror, MV_InvalidVOCFile) << c.what;
    }
    EXPECT_EQ(MV_StopHandle(playing), MV_Ok);   // no refused image took the one voice
    EXPECT_GT(MV_StartVocVoice(good.bytes, -1, 0, 0, 255, 255, 255, 1, 0), 0);
}

TEST(WavReader, WidthsAndRates) {
    // 8- and 16-bit mono files at several rates, each into a mix at its own
    // rate (sample for sample) and into a 44.1 kHz mix (the tone's frequency)
    for (uint16_t bits : {8, 16})
        for (uint32_t rate : {8000u, 11025u, 22050u, 44100u}) {
            const std::vector<int16_t> tone = synth_sine(300, rate, rate / 2, 0.5);
            const bytes img = build_wav(tone, 1, bits, rate);
            {
                mixer_session m(int32_t(rate), 1, 16);
                ASSERT_GT(MV_StartWavVoice(img, -1, 0, 0, 255, 255, 255, 1, 0), 0);
                const std::vector<int32_t> out = render_frames(m, 200);
                for (size_t i = 0; i < out.size(); i++)
                    ASSERT_EQ(out[i], bits == 16 ? tone[i] : (tone[i] >> 8) * 256) << bits << " " << rate << " " << i;
            }
            mixer_session m(44100, 2, 16);
            ASSERT_GT(MV_StartWavVoice(img, -1, 0, 0, 255, 255, 255, 1, 0), 0);
            const std::vector<double> left = channel_of(render_frames(m, 8192), 2, 0);
            EXPECT_NEAR(measure_frequency(left, 44100), 300, 0.6) << bits << " " << rate;
        }
}

TEST(WavReader, DamagedImagesRefused) {
    const bytes good = build_wav(std::vector<int16_t>(100, 1000), 1, 16, 22050);
    auto changed = [&](size_t at, std::initializer_list<uint8_t> v) {
        bytes b = good;
        std::copy(v.begin(), v.end(), b.begin() + long(at));
        return b;
    };
    bytes cut = good;
    cut.resize(good.size() - 1);
    bytes longfmt = changed(16, {18, 0, 0, 0});   // fmt chunk of 18 bytes: "data" is not where it says
    const struct {
        const char* what;
        bytes image;
    } cases[] = {
        {"empty", {}},
        {"no RIFF", changed(0, {'R', 'I', 'F', 'X'})},
        {"no WAVE", changed(8, {'W', 'A', 'V', 'X'})},
        {"no fmt", changed(12, {'f', 'm', 't', 'X'})},
        {"fmt too short", changed(16, {14, 0, 0, 0})},
        {"fmt past the end", changed(16, {0xF0, 0xFF, 0xFF, 0xFF})},
        {"compressed", changed(20, {2, 0})},
        {"stereo", build_wav(std::vector<int16_t>(100, 1000), 2, 16, 22050)},
        {"12 bits", changed(34, {12, 0})},
        {"zero rate", changed(24, {0, 0, 0, 0})},
        {"data not after fmt", longfmt},
        {"no data chunk", changed(36, {'d', 'a', 't', 'X'})},
        {"data past the end", cut},
        {"data size huge", changed(40, {0xFF, 0xFF, 0xFF, 0xFF})},
        {"header only", bytes(good.begin(), good.begin() + 30)},
    };
    mixer_session m(22050, 1, 16);
    for (const auto& c : cases) {
        EXPECT_EQ(MV_StartWavVoice(c.image, -1, 0, 0, 255, 255, 255, 1, 0), MV_Error) << c.what;
        EXPECT_EQ(mverror, MV_InvalidWAVFile) << c.what;
    }
    EXPECT_GT(MV_StartWavVoice(good, -1, 0, 0, 255, 255, 255, 1, 0), 0);
}

TEST(WavReader, LoopsThatCannotLoopPlayOnce) {
    // a loop starting at or past the end, or ending where it starts, plays
    // the sound once and ends (instead of holding a silent voice for ever)
    std::vector<int16_t> s(100);
    for (size_t i = 0; i < s.size(); i++) s[i] = int16_t(i * 50 + 1);
    const bytes img = build_wav(s, 1, 16, 11025);
    const int32_t loops[][2] = {{100, 200}, {500, 600}, {40, 40}, {40, 10}, {0, 0}, {-1, 50}};
    for (const auto& l : loops) {
        mixer_session m(11025, 1, 16);
        const int32_t h = MV_StartWavVoice(img, l[0], l[1], 0, 255, 255, 255, 1, 0);
        ASSERT_GT(h, 0);
        const std::vector<int32_t> out = render_frames(m, 300);
        for (size_t i = 0; i < 100; i++) ASSERT_EQ(out[i], s[i]) << l[0] << " " << l[1];
        EXPECT_EQ(MV_StopHandle(h), MV_Error) << l[0] << " " << l[1];
    }
}

TEST(WavReader, EightBitLoopAndLoopEndPastTheData) {
    // the game's loop of a WAV: from sample 1 (the format tag at offset 20) to
    // beyond the data, so the loop runs to the data's end
    std::vector<int16_t> s(60);
    for (size_t i = 0; i < s.size(); i++) s[i] = int16_t((int(i) * 4 - 120) * 256);
    const bytes img = build_wav(s, 1, 8, 11025);
    mixer_session m(11025, 1, 16);
    ASSERT_GT(MV_StartWavVoice(img, 1, 1 + int32_t(img.size()), 0, 255, 255, 255, 1, 0), 0);
    const std::vector<int32_t> out = render_frames(m, 60 + 59 * 3);
    for (size_t i = 0; i < out.size(); i++) {
        const size_t k = i < 60 ? i : 1 + (i - 60) % 59;
        ASSERT_EQ(out[i], s[k]) << i;
    }
}

TEST(DemoSounds, EveryNamedSampleExistsAndPlays) {
    // the demo script names these files; each starts as the game starts it (VOC
    // by its first byte), sounds, and ends on its own
    const std::vector<grp_entry> files = demo_sound_files();
    const std::vector<std::string> names = demoscript::sound_file_names();
    ASSERT_EQ(files.size(), names.size());
    for (size_t i = 0; i < files.size(); i++) {
        EXPECT_EQ(files[i].name, names[i]);
        mixer_session m(22050, 2, 16);
        const bytes& img = files[i].data;
        const int32_t h = img[0] == 0x43 ? MV_StartVocVoice(img, -1, 0, 0, 255, 255, 255, 1, 0)
                                         : MV_StartWavVoice(img, -1, 0, 0, 255, 255, 255, 1, 0);
        ASSERT_GT(h, 0) << files[i].name << ": " << MV_DescribeError(MV_Error);
        EXPECT_GT(measure_amplitude(channel_of(render_frames(m, 2048), 2, 0)), 1000) << files[i].name;
        render_frames(m, 22050 * 2);
        EXPECT_EQ(MV_StopHandle(h), MV_Error) << files[i].name << " still playing";
    }
}

}  // namespace
