// The game's sound glue over a real mixer (no device: the test pulls the
// output) in a generated map: placement by angle and distance, occlusion,
// re-panning of a moving sprite, under-water and random pitch, refusals, the
// recorded voices and cache locks, missing samples, and the level precache.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../engine/game_folder_fixture.h"
#include "actors/actor.h"
#include "config/config.h"
#include "hud/hud_messages.h"
#include "mapbuild.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "shell/gameoptions.h"
#include "sim/ticrunner.h"
#include "sound/soundglue.h"
#include "sound_test_util.h"
#include "soundwriter.h"
#include "testtables.h"

namespace {

using bytes = std::vector<uint8_t>;

constexpr int32_t RATE = 22050;
constexpr double TONE = 0.5 * 32767;   // amplitude of the test tone
enum : int32_t { S_TONE = 1, S_LOOP = 2, S_VOC = 3, S_VOICE = 4, S_VOICE2 = 5, S_MISSING = 6, S_UNDEFINED = 8,
                 S_NINE = 9, S_GLOBAL = 10, S_FLAT = 11 };

class SoundGlue : public GameFolderTest {
protected:
    int16_t room = 0, water = 0;
    int16_t ahead = -1, left = -1, right = -1, hidden = -1, clear = -1, self = -1, ambient = -1;
    int16_t amb[5] = {};   // more ambient sprites, beside the first

    void SetUp() override {
        GameFolderTest::SetUp();
        fill_math_tables_from_generator();
        ASSERT_EQ(cache_start_sized(8 << 20), 0);
        reset_script_data();
        // A big room with a pillar just above the x axis (it hides (8000, 1000)
        // from the origin but not (8000, -1000)), and a separate under-water room.
        mapbuilder b;
        room = int16_t(b.add_sector(mapbuilder::rect(-40000, -40000, 40000, 40000), 0, -65536));
        b.add_loop(room, mapbuilder::rect(4000, 500, 5000, 1500));
        water = int16_t(b.add_sector(mapbuilder::rect(50000, 0, 60000, 10000), 0, -65536));
        b.sector(water).lotag = 2;
        ahead = int16_t(b.add_sprite(room, 3000, 0, 0, 1));
        left = int16_t(b.add_sprite(room, 0, -3000, 0, 1));     // angles grow clockwise: -y is on the left
        right = int16_t(b.add_sprite(room, 0, 3000, 0, 1));
        hidden = int16_t(b.add_sprite(room, 8000, 1000, 0, 1));
        clear = int16_t(b.add_sprite(room, 8000, -1000, 0, 1));
        self = int16_t(b.add_sprite(room, 0, 0, 0, PLAYERSPRITETILE));
        ambient = int16_t(b.add_sprite(room, -3000, 0, 0, AMBIENTSOUNDTILE));
        b.sprite(ambient).hitag = 16383;   // scale 16384 / 16384: distances as they are
        for (int16_t& a : amb) {
            a = int16_t(b.add_sprite(room, -3000, 0, 0, AMBIENTSOUNDTILE));
            b.sprite(a).hitag = 16383;
        }
        ASSERT_EQ(b.load_into_world(), 0);
        memset(playertab, 0, sizeof playertab);
        memset(actortab, 0, sizeof actortab);
        playertab[0].cursector = room;
        playertab[0].spriteindex = self;
        viewedplayer = 0;
        myconnectindex = 0;
        gameoptions.viewcamera = -1;
        gameoptions.parentallock = 0;
        gameoptions.gameplayercount = 1;
        gameoptions.showmessages = 1;
        fxdevice = 8;
        soundtoggle = voicetoggle = opponentsoundtoggle = 1;
        memset(soundslots, 0, sizeof soundslots);
        memset(soundlength, 0, sizeof soundlength);

        put("TONE.WAV", build_wav(synth_sine(441, RATE, RATE * 3, 0.5), 1, 16, RATE));
        put("LOOP.WAV", build_wav(synth_sine(441, RATE, RATE / 2, 0.5), 1, 16, RATE));
        voc_writer v;
        v.sound9(RATE, 16, 1, 4, to_bytes16(synth_sine(441, RATE, RATE * 3, 0.5)));
        v.terminator();
        put("TONE.VOC", v.bytes);
        define(S_TONE, "TONE.WAV", 50, 0);
        define(S_LOOP, "LOOP.WAV", 50, SOUND_LOOP);
        define(S_VOC, "TONE.VOC", 50, 0);
        define(S_VOICE, "TONE.WAV", 50, SOUND_VOICELINE);
        define(S_VOICE2, "TONE.WAV", 50, SOUND_VOICELINE);
        define(S_MISSING, "NOPE.WAV", 50, 0);
        define(S_NINE, "TONE.WAV", 50, 0);
        define(S_GLOBAL, "TONE.WAV", 50, SOUND_GLOBAL);
        define(S_FLAT, "TONE.WAV", 50, SOUND_NOATTENUATION);

        audiooutput = AUDIO_OUTPUT_NONE;
        fxdevicetype = 8;
        ASSERT_EQ(FX_OpenDevice(8, 2, 16, RATE), FX_Ok);
        MV_SetVoiceDoneHook(on_sound_voice_done);
    }
    void TearDown() override {
        FX_CloseDevice();
        process_ended_sound_voices();
        audiooutput = AUDIO_OUTPUT_SDL;
        cache_free();
        GameFolderTest::TearDown();
    }
    void define(int32_t n, const char* name, uint8_t priority, uint8_t flags, int16_t pitchlo = 0, int16_t pitchhi = 0) {
        snprintf(soundfilenames[n], SOUNDNAMELEN, "%s", name);
        soundpriority[n] = priority;
        soundflags[n] = flags;
        soundpitchlow[n] = pitchlo;
        soundpitchhigh[n] = pitchhi;
        soundvolbias[n] = 0;
    }
    // left and right channels of the next `frames` frames
    static std::pair<std::vector<double>, std::vector<double>> render(size_t frames) {
        std::vector<uint8_t> raw(frames * 4);
        audio_driver_stream_fill(0, raw.data(), int(raw.size()), nullptr);
        std::vector<double> l, r;
        for (size_t i = 0; i + 3 < raw.size(); i += 4) {
            l.push_back(int16_t(raw[i] | raw[i + 1] << 8));
            r.push_back(int16_t(raw[i + 2] | raw[i + 3] << 8));
        }
        return {l, r};
    }
    static std::pair<double, double> levels() {
        render(512);   // past the block the voice started in
        auto [l, r] = render(4096);
        return {measure_amplitude(l), measure_amplitude(r)};
    }
    // The tone's amplitude for a voice placed at distance d and angle a: the
    // pan table entry of the row a >> 6 and the column of max(d, 6720) >> 8.
    static std::pair<double, double> placed(int32_t d, int32_t a) {
        const int32_t v = std::max(d, MINSOUNDDISTANCE);
        const panrec pan = mvpantable[(a >> 6) & 31][std::min(v >> 6, 255) >> 2];
        return {TONE * ((pan.left * 64) >> 8) / 63, TONE * ((pan.right * 64) >> 8) / 63};
    }
    // the measure of a windowed tone is good to a few parts in ten thousand;
    // one column of the pan table is 1/63 of the level
    static testing::AssertionResult close_to(double got, double want) {
        if (std::abs(got - want) <= std::max(2.0, want * 0.003)) return testing::AssertionSuccess();
        return testing::AssertionFailure() << got << " is not " << want;
    }
    void move(int16_t s, int32_t x, int32_t y) {
        spritetab[s].locx = x;
        spritetab[s].locy = y;
    }
};

TEST_F(SoundGlue, LeftRightAndAhead) {
    const struct {
        int16_t sprite;
        const char* what;
        int sign;   // -1 louder on the left, 1 on the right, 0 equal
    } cases[] = {{left, "left", -1}, {right, "right", 1}, {ahead, "ahead", 0}};
    for (const auto& c : cases) {
        const int32_t h = emit_sound_at_sprite(S_TONE, c.sprite);
        ASSERT_GT(h, 0) << c.what;
        auto [l, r] = levels();
        if (c.sign < 0) {
            EXPECT_GT(l, 2 * r + 100) << c.what;
        } else if (c.sign > 0) {
            EXPECT_GT(r, 2 * l + 100) << c.what;
        } else {
            EXPECT_NEAR(l, r, 1) << c.what;
            EXPECT_GT(l, 1000);
        }
        halt_sound(S_TONE);
    }
}

TEST_F(SoundGlue, DistanceFollowsThePanTable) {
    // sprites straight ahead: approx_distance_3d(dx, 0, 0) = dx - dx / 16
    double last = 1e9;
    for (int32_t dx : {1000, 7200, 12000, 20000, 28000, 33540}) {
        move(ahead, dx, 0);
        ASSERT_GT(emit_sound_at_sprite(S_TONE, ahead), 0) << dx;
        auto [l, r] = levels();
        const auto [wl, wr] = placed(dx - (dx >> 4), 0);
        EXPECT_TRUE(close_to(l, wl)) << dx;
        EXPECT_TRUE(close_to(r, wr)) << dx;
        EXPECT_LE(l, last) << dx;
        last = l;
        halt_sound(S_TONE);
    }
    // 31444 plays, 31445 is refused; sound 9 is never refused for distance
    move(ahead, 33541, 0);
    EXPECT_EQ(emit_sound_at_sprite(S_TONE, ahead), -1);
    EXPECT_GT(emit_sound_at_sprite(S_NINE, ahead), 0);
    auto [l, r] = levels();
    EXPECT_TRUE(close_to(l, placed(6720, 0).first));   // capped at 6144, then raised to the 6720 floor
    (void)r;
}

TEST_F(SoundGlue, VolumeBiasAndFlatSounds) {
    move(ahead, 20000, 0);
    const int32_t d = 20000 - (20000 >> 4);
    soundvolbias[S_TONE] = 4000;
    ASSERT_GT(emit_sound_at_sprite(S_TONE, ahead), 0);
    EXPECT_TRUE(close_to(levels().first, placed(d + 4000, 0).first));
    halt_sound(S_TONE);
    soundvolbias[S_TONE] = -30000;   // never below 0
    ASSERT_GT(emit_sound_at_sprite(S_TONE, ahead), 0);
    EXPECT_TRUE(close_to(levels().first, placed(0, 0).first));
    halt_sound(S_TONE);
    ASSERT_GT(emit_sound_at_sprite(S_FLAT, ahead), 0);   // no attenuation: as if next to the listener
    EXPECT_TRUE(close_to(levels().first, placed(0, 0).first));
}

TEST_F(SoundGlue, OccludedSoundsAreQuieter) {
    // the same distance on either side of the axis; only one is behind the pillar
    const int32_t d = approx_distance_3d(8000, 1000, 0);
    ASSERT_GT(emit_sound_at_sprite(S_TONE, clear), 0);
    const double open = levels().first;
    halt_sound(S_TONE);
    ASSERT_GT(emit_sound_at_sprite(S_TONE, hidden), 0);
    const double hid = levels().first;
    EXPECT_TRUE(close_to(open, placed(d, 0).first));
    EXPECT_TRUE(close_to(hid, placed(d + (d >> 5), 0).first));
    EXPECT_LT(hid, open);
}

TEST_F(SoundGlue, RepanningFollowsAMovingSprite) {
    ASSERT_GT(emit_sound_at_sprite(S_TONE, left), 0);
    auto [l1, r1] = levels();
    EXPECT_GT(l1, 2 * r1 + 100);
    move(left, 0, 3000);   // now on the right
    refresh_sound_panning();
    auto [l2, r2] = levels();
    EXPECT_GT(r2, 2 * l2 + 100);
    move(left, 20000, 0);   // far ahead: quieter, centred
    refresh_sound_panning();
    auto [l3, r3] = levels();
    EXPECT_NEAR(l3, r3, 1);
    EXPECT_TRUE(close_to(l3, placed(20000 - (20000 >> 4), 0).first));
    move(left, 36000, 0);   // out of range: stopped
    refresh_sound_panning();
    EXPECT_EQ(sound_voice_count(S_TONE), 0);
    EXPECT_EQ(levels().first, 0);
}

TEST_F(SoundGlue, LoopedSoundsStartPlacedAndRepan) {
    // a looped sound far away starts as quiet as a placed one would
    move(ahead, 28000, 0);
    const int32_t h = emit_sound_at_sprite(S_LOOP, ahead);
    ASSERT_GT(h, 0);
    auto [l, r] = levels();
    const auto want = placed(28000 - (28000 >> 4), 0);
    EXPECT_TRUE(close_to(l, want.first));
    EXPECT_TRUE(close_to(r, want.second));
    render(RATE * 2);   // longer than the sample: it loops
    EXPECT_EQ(sound_voice_count(S_LOOP), 1);
    // a second start is refused and leaves the lock as it was
    const uint8_t lock = soundslots[S_LOOP].lock;
    EXPECT_EQ(emit_sound_at_sprite(S_LOOP, right), -1);
    EXPECT_EQ(soundslots[S_LOOP].lock, lock);
}

TEST_F(SoundGlue, OwnSoundsPlayCentredAtTheNearestColumn) {
    ASSERT_GT(emit_sound_at_sprite(S_TONE, self), 0);
    auto [l, r] = levels();
    EXPECT_NEAR(l, r, 1);
    EXPECT_TRUE(close_to(l, placed(0, 0).first));   // row 0, column 6720 >> 8 = 26
    EXPECT_EQ(std::min(MINSOUNDDISTANCE >> 6, 255) >> 2, 26);
}

TEST_F(SoundGlue, UnderWaterPitch) {
    // frequency of the 441 Hz tone: a non-voice sound under water plays at
    // exactly -768 cents; sounds 9, 14 and 17 at their own pitch - 1024
    define(S_TONE, "TONE.WAV", 50, 0, 200, 200);
    define(S_NINE, "TONE.WAV", 50, 0, 300, 300);
    define(S_VOICE, "TONE.WAV", 50, SOUND_VOICELINE, 150, 150);
    const struct {
        int32_t sound;
        bool underwater;
        int32_t cents;
    } cases[] = {{S_TONE, false, 200}, {S_TONE, true, -768}, {S_NINE, false, 300},
                 {S_NINE, true, 300 - 1024}, {S_VOICE, true, 150}};
    for (const auto& c : cases) {
        playertab[0].cursector = c.underwater ? water : room;
        ASSERT_GT(emit_sound_at_sprite(c.sound, self), 0) << c.sound;
        render(512);
        const double want = 441.0 * MV_PitchScale(c.cents) / 65536.0;
        EXPECT_NEAR(measure_frequency(render(8192).first, RATE), want, want * 0.003) << c.sound << " " << c.underwater;
        halt_sound(c.sound);
    }
}

TEST_F(SoundGlue, RandomPitchStaysInItsRange) {
    define(S_TONE, "TONE.WAV", 50, 0, 400, -400);   // the range either way round
    double lo = 1e9, hi = 0;
    for (int i = 0; i < 12; i++) {
        ASSERT_GT(emit_sound_at_sprite(S_TONE, self), 0);
        render(512);
        const double f = measure_frequency(render(4096).first, RATE);
        lo = std::min(lo, f);
        hi = std::max(hi, f);
        halt_sound(S_TONE);
    }
    EXPECT_GE(lo, 441.0 * std::exp2(-400 / 1200.0) * 0.995);
    EXPECT_LE(hi, 441.0 * std::exp2(400 / 1200.0) * 1.005);
    EXPECT_GT(hi - lo, 20);
}

TEST_F(SoundGlue, Refusals) {
    struct refusal {
        const char* what;
        void (*set)();
        void (*unset)();
    };
    const refusal cases[] = {
        {"no sound device", [] { fxdevice = 13; }, [] { fxdevice = 8; }},
        {"sound off", [] { soundtoggle = 0; }, [] { soundtoggle = 1; }},
        {"parental lock", [] { soundflags[S_TONE] |= SOUND_PARENTAL, gameoptions.parentallock = 1; },
         [] { soundflags[S_TONE] &= uint8_t(~SOUND_PARENTAL), gameoptions.parentallock = 0; }},
        {"menu open", [] { playertab[0].modebits = MODE_MENU; }, [] { playertab[0].modebits = 0; }},
        {"game ending", [] { playertab[0].endgametimer = 40; }, [] { playertab[0].endgametimer = 0; }},
        {"no voice fits", [] { soundpriority[S_TONE] = 0; }, [] { soundpriority[S_TONE] = 50; }},
    };
    // fill the eight voices with priority-1 sounds, so a priority-0 sound cannot steal
    define(S_UNDEFINED, "TONE.WAV", 1, 0);
    for (int i = 0; i < 8; i++) ASSERT_GT(emit_sound_global(S_UNDEFINED), 0);
    for (const auto& c : cases) {
        c.set();
        EXPECT_EQ(emit_sound_at_sprite(S_TONE, ahead), -1) << c.what;
        EXPECT_EQ(soundslots[S_TONE].lock, 0) << c.what;   // nothing loaded or locked
        c.unset();
    }
    playertab[0].endgametimer = 79;   // only 1..78 refuses
    EXPECT_GT(emit_sound_at_sprite(S_TONE, ahead), 0);
    // numbers and sprites from scripts out of range
    for (int32_t n : {-1, -450, 450, 100000}) {
        EXPECT_EQ(emit_sound_at_sprite(n, ahead), -1) << n;
        EXPECT_EQ(emit_sound_from(n, ahead, 0, 0, 0), -1) << n;
        EXPECT_EQ(emit_sound_global(n), 0) << n;
        halt_sound(n);
        halt_sound_of_sprite(n, ahead);
        EXPECT_EQ(load_sound_sample(n), 0);
        on_sound_voice_done(n, 1);
    }
    EXPECT_EQ(emit_sound_at_sprite(S_TONE, -1), -1);
    EXPECT_EQ(emit_sound_at_sprite(S_TONE, MAXSPRITES), -1);
}

TEST_F(SoundGlue, VoiceLines) {
    ASSERT_GT(emit_sound_at_sprite(S_VOICE, ahead), 0);
    EXPECT_EQ(emit_sound_at_sprite(S_VOICE2, ahead), -1);   // one voice line at a time
    EXPECT_GT(emit_sound_at_sprite(S_TONE, ahead), 0);      // other sounds go on
    halt_sound(S_VOICE);
    voicetoggle = 0;
    EXPECT_EQ(emit_sound_at_sprite(S_VOICE2, ahead), -1);
    EXPECT_EQ(emit_sound_global(S_VOICE2), 0);
    voicetoggle = 1;
    // an opponent's voice line in a game of several players, with opponents' sounds off
    spritetab[right].tile = PLAYERSPRITETILE;
    spritetab[right].vely = 1;
    gameoptions.gameplayercount = 2;
    opponentsoundtoggle = 0;
    EXPECT_EQ(emit_sound_at_sprite(S_VOICE2, right), -1);
    EXPECT_GT(emit_sound_at_sprite(S_VOICE2, self), 0);
}

TEST_F(SoundGlue, RecordedVoicesAndLocks) {
    // two voices of one sound from two sprites: both recorded, one lock level each
    const int32_t a = emit_sound_at_sprite(S_TONE, ahead);
    const int32_t b = emit_sound_at_sprite(S_TONE, left);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    EXPECT_EQ(sound_voice_count(S_TONE), 2);
    EXPECT_EQ(soundslots[S_TONE].lock, 201);
    EXPECT_TRUE(sprite_has_sound(ahead));
    EXPECT_FALSE(sprite_has_sound(left));   // only the first recorded voice counts
    // a global voice of the same sound ending books off nothing recorded
    const int32_t g = emit_sound_global(S_TONE);
    ASSERT_GT(g, 0);
    EXPECT_EQ(soundslots[S_TONE].lock, 202);
    EXPECT_EQ(FX_HaltVoice(g), FX_Ok);
    EXPECT_EQ(sound_voice_count(S_TONE), 2);
    EXPECT_EQ(soundslots[S_TONE].lock, 201);
    // halt_sound stops the most recent and lowers count and lock by exactly one
    halt_sound(S_TONE);
    EXPECT_EQ(sound_voice_count(S_TONE), 1);
    EXPECT_EQ(soundslots[S_TONE].lock, 200);
    EXPECT_EQ(soundvoices[S_TONE][0].handle, a);
    EXPECT_EQ(MV_StopHandle(b), MV_Error);   // b was the one stopped
    // a third start from the same sprite as the first recorded voice stops that one first
    const int32_t c = emit_sound_at_sprite(S_TONE, ahead);
    EXPECT_EQ(sound_voice_count(S_TONE), 1);
    EXPECT_EQ(soundvoices[S_TONE][0].handle, c);
    // finishing on its own (the audio side) books off on the next call
    render(RATE * 4);
    EXPECT_EQ(sound_voice_count(S_TONE), 0);
    EXPECT_EQ(soundslots[S_TONE].lock, 199);
    EXPECT_FALSE(sound_sample_in_use(S_TONE));
    EXPECT_NE(soundslots[S_TONE].sample, nullptr);   // stays cached
}

TEST_F(SoundGlue, AmbientSpritesKeepFourVoicesAndTheirFlag) {
    // ambient sprites are not stopped by a new start of their sound: four voices, not a fifth
    for (int16_t a : amb) actortab[a].counter = 1;
    for (int i = 0; i < 4; i++) ASSERT_GT(emit_sound_at_sprite(S_TONE, amb[i]), 0) << i;
    EXPECT_EQ(emit_sound_at_sprite(S_TONE, amb[4]), -1);
    refresh_sound_panning();
    EXPECT_EQ(ambientvoices, 4);
    halt_sound_of_sprite(S_TONE, amb[1]);
    EXPECT_EQ(actortab[amb[1]].counter, 0);   // its playing flag cleared when the voice ended
    EXPECT_EQ(actortab[amb[0]].counter, 1);
    EXPECT_EQ(sound_voice_count(S_TONE), 3);
    // an ambient sprite is not refused for distance
    move(amb[4], 36000, 0);
    EXPECT_GT(emit_sound_at_sprite(S_TONE, amb[4]), 0);
}

TEST_F(SoundGlue, VocSamplesPlay) {
    ASSERT_GT(emit_sound_at_sprite(S_VOC, ahead), 0);
    auto [l, r] = levels();
    EXPECT_TRUE(close_to(l, placed(3000 - (3000 >> 4), 0).first));
    EXPECT_NEAR(r, l, 1);
}

TEST_F(SoundGlue, MissingAndUndefinedSamples) {
    EXPECT_EQ(emit_sound_at_sprite(S_MISSING, ahead), 0);
    EXPECT_STREQ(quotetexts[113], "Sound NOPE.WAV(#6) not found.");
    EXPECT_EQ(playertab[0].quotenumber, 113);
    EXPECT_EQ(soundslots[S_MISSING].lock, 0);
    EXPECT_EQ(levels().first, 0);
    // an undefined sound has no name: it must not pick up whatever the group holds
    ASSERT_TRUE(write_group_file((dir / "sounds.grp").string(), std::vector<grp_entry>{{"TONE.WAV", build_wav(synth_sine(441, RATE, 100, 0.5), 1, 16, RATE)}}));
    ASSERT_GE(load_group_file((dir / "sounds.grp").string().c_str()), 0);
    quotetexts[113][0] = 0;
    EXPECT_EQ(load_sound_sample(S_UNDEFINED), 0);
    EXPECT_EQ(soundslots[S_UNDEFINED].sample, nullptr);
    EXPECT_STREQ(quotetexts[113], "");   // silent: the script never named a file
    close_group_files();
}

TEST_F(SoundGlue, UnlockAndPrecache) {
    ASSERT_GT(emit_sound_at_sprite(S_TONE, ahead), 0);
    ASSERT_GT(emit_sound_at_sprite(S_TONE, left), 0);
    unlock_sound_cache();
    EXPECT_EQ(soundslots[S_TONE].lock, 199);
    soundslots[S_TONE].lock = 1;   // aged by the cache while the voices play
    halt_sound(S_TONE);
    halt_sound(S_TONE);
    EXPECT_EQ(soundslots[S_TONE].lock, 1);   // never 0: the cache would forget to clear `sample`
    quiet_sound_for_level();
    EXPECT_EQ(sound_voice_count(S_TONE), 0);
    EXPECT_EQ(echosize, 0);

    // the precache takes small files with lock 2, big ones only where the first level needs them
    put("SMALL.WAV", build_wav(std::vector<int16_t>(1000, 5), 1, 16, RATE));
    define(20, "SMALL.WAV", 1, 0);
    define(17, "TONE.WAV", 1, 0);
    define(21, "LOOP.WAV", 1, 0);
    gameoptions.gamevolume = 0;
    gameoptions.gamelevel = 1;
    precache_level_sounds();
    EXPECT_NE(soundslots[20].sample, nullptr);
    EXPECT_EQ(soundslots[20].lock, 2);
    EXPECT_EQ(soundslots[17].sample, nullptr);
    EXPECT_EQ(soundslots[21].sample, nullptr);
    EXPECT_EQ(soundlength[21], int32_t(build_wav(synth_sine(441, RATE, RATE / 2, 0.5), 1, 16, RATE).size()));
    gameoptions.gamelevel = 0;
    precache_level_sounds();
    EXPECT_NE(soundslots[17].sample, nullptr);
    EXPECT_EQ(soundslots[21].sample, nullptr);
    EXPECT_EQ(std::string(logged).find("not found"), std::string::npos);
}

}  // namespace
