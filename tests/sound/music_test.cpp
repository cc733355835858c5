// The MIDI song player, its event stream and music control: songs written by
// the MIDI writer are played into a recording output, which decodes every
// buffer into (stream tick, message) and hands buffers back when asked.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cache1d.h"
#include "config/config.h"
#include "crcforge.h"
#include "demosongs.h"
#include "midi_output.h"
#include "midi_song.h"
#include "midiwriter.h"
#include "platform/platform.h"
#include "sound/music.h"

namespace fs = std::filesystem;

namespace {

struct recorded {
    uint32_t tick;               // stream tick: the sum of the deltas
    std::vector<uint8_t> bytes;  // the message; a tempo change is {0xFF, 0x51, t2, t1, t0}
};

// One global instance takes everything the sink gets. tick runs on across buffers, so an event's
// time does not depend on which buffer carried it, and a test that plays twice in one session must
// clear events and tick itself.
struct recorder {
    std::vector<recorded> events;    // stream events in order
    std::vector<std::vector<uint8_t>> direct;   // messages sent at once (device reset)
    std::vector<int> held;           // buffers not yet handed back
    std::vector<int32_t> sizes;      // bytes of each queued buffer
    uint32_t tick = 0;
    int tempo = 0, division = 0, restarts = 0, stops = 0;
    bool autoreturn = true;          // poll hands every held buffer back
};
recorder rec;

// Little-endian read. The top byte is made unsigned before the shift, because a value of 0x80 or
// more shifted by 24 would not fit a signed int.
uint32_t word_at(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

int r_open(int) { return 0; }
// Hands back what is still held, so the stream's count of queued buffers comes down again. A test
// also calls this directly to free its buffers in the middle of a run.
void r_close() {
    for (int b : rec.held) midi_out_buffer_done(b);
    rec.held.clear();
}
void r_send(const uint8_t* b, int n) { rec.direct.emplace_back(b, b + n); }
void r_division(int32_t d) { rec.division = d; }
void r_tempo(int32_t t) { rec.tempo = t; }
// Walks a buffer of packed events. Each has a 12-byte head: the delta at 0, a word that is not
// looked at, and at 8 a word with the message or the length of a long one. The deltas add up in
// rec.tick. The buffer stays in held until r_poll or r_close returns it.
void r_queue(int buffer, const uint8_t* e, int32_t n) {
    rec.sizes.push_back(n);
    for (int32_t at = 0; at + 12 <= n;) {
        rec.tick += word_at(e + at);
        const uint32_t w = word_at(e + at + 8);
        recorded r{rec.tick, {}};
        int32_t size = 12;
        // The long flag is tested first, because a long event's low 24 bits are a byte count and
        // not a message. Its data is padded to a multiple of four: 11 bytes take 12, so the event
        // takes 24 in all, while r.bytes keeps the true 11.
        if (w & MIDI_EVENT_LONG) {
            const int32_t len = int32_t(w & 0xFFFFFF);
            r.bytes.assign(e + at + 12, e + at + 12 + len);
            size += (len + 3) & ~3;
        } else if ((w >> 24) == 1) {
            r.bytes = {0xFF, 0x51, uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w)};
        } else {
            const int status = w & 0xFF;
            // Program change (0xC) and channel pressure (0xD) carry one data byte, other channel
            // messages two. The unused byte is left out so that whole messages can be compared.
            const int count = (status >> 4) == 0xC || (status >> 4) == 0xD ? 2 : 3;
            for (int i = 0; i < count; i++) r.bytes.push_back(uint8_t(w >> (8 * i)));
        }
        rec.events.push_back(r);
        at += size;
    }
    rec.held.push_back(buffer);
}
void r_restart() { rec.restarts++; }
void r_stop() { rec.stops++; }
// With autoreturn off the buffers stay out, which lets a test look at a full queue. With it on, a
// polled output behaves as if it played everything immediately.
void r_poll() {
    if (!rec.autoreturn) return;
    for (int b : rec.held) midi_out_buffer_done(b);
    rec.held.clear();
}
const midisink recordsink = {"recorder", r_open, r_close, r_send, r_division, r_tempo, r_queue, r_restart, r_stop, r_poll};

void no_sleep(uint32_t) {}

// A fresh output with the recorder as its only device.
struct player_session {
    // The running song is halted before rec is replaced, since rec.held is the list from which the
    // recorder returns its buffers. The program map is set to identity and the volume to its top
    // value, so neither setting alters what the tests record.
    player_session() {
        song_halt();
        rec = recorder{};
        plat_set_sleep_hook(no_sleep);
        midi_clear_devices();
        midi_register_device("recorder", &recordsink);
        int32_t device = -1;
        // The number returned is not used. The call is made after registering, so that the
        // recorder is there when the devices are listed.
        midi_list_devices(&device);
        for (int i = 0; i < 128; i++) songprogrammap[i] = uint8_t(i);
        songvolume = 255;
        songdevicereset = 0;
    }
    ~player_session() {
        song_halt();
        midi_clear_devices();
        mididriverops = {};
        plat_set_sleep_hook(nullptr);
    }
};

// Feeds the song `calls` times.
void feed(int calls) {
    // With autoreturn on, buffers come back as they are polled and each call can write more song.
    // Calls stand for game frames and not for a fixed number of ticks, so the tests ask for more
    // than they need and compare just the first notes.
    for (int i = 0; i < calls; i++) song_keep_stream_fed();
}

// Picks the note-on messages out of the stream in the order they were queued. A channel of -1, or
// any negative one, takes all sixteen.
std::vector<recorded> notes_on(int channel = -1) {
    std::vector<recorded> out;
    for (const recorded& r : rec.events)
        if (r.bytes.size() == 3 && (r.bytes[0] >> 4) == 0x9 && (channel < 0 || (r.bytes[0] & 15) == channel))
            out.push_back(r);
    return out;
}

std::vector<uint8_t> one_track_song(const midi_track& t, uint16_t division = 96) {
    return build_midi_file(0, division, {t.bytes});
}

// A track of `n` quarter notes 60, 62, ... on channel 0 (the notes' keys tell the loop passes apart).
void quarter_notes(midi_track& t, int first, int n, int channel = 0) {
    // Keys rise by one and a note starts on the tick where the one before it ends: first 60 and n
    // 3 give keys 60, 61, 62 at ticks 0, 96, 192, and the track stands at tick 288 afterwards.
    for (int i = 0; i < n; i++) {
        t.note_on(0, channel, first + i, 100);
        t.note_off(96, channel, first + i);
    }
}

TEST(SongFile, HeaderErrors) {
    player_session s;
    midi_track t;
    quarter_notes(t, 60, 2);
    t.end(0);
    std::vector<uint8_t> good = one_track_song(t);
    struct row {
        const char* what;
        std::vector<uint8_t> file;
        int32_t result;
    };
    // Every bad file is a copy of the good one with one thing changed, so the result can be blamed
    // on that. In a standard MIDI file byte 9 is the low byte of the format, 11 the low byte of
    // the track count, and 14 the first letter of the first track's chunk name.
    std::vector<uint8_t> format2 = good, notracks = good, badchunk = good, shortfile(good.begin(), good.begin() + 10);
    format2[9] = 2;
    notracks[11] = 0;
    badchunk[14] = 'X';
    std::vector<uint8_t> missing = good;
    missing[11] = 2;   // says two tracks, holds one
    std::vector<uint8_t> hugeheader = good;
    // This is the top byte of the header length, which becomes 0x7F000006: still positive as a
    // signed number, but far past the end of the file.
    hugeheader[4] = 0x7F;
    const row rows[] = {
        {"valid", good, SONG_OK},
        {"format 2", format2, SONG_BAD_FORMAT},
        {"no tracks", notracks, SONG_NO_TRACKS},
        {"chunk without MTrk", badchunk, SONG_BAD_TRACK},
        {"a track missing", missing, SONG_BAD_TRACK},
        {"too short", shortfile, SONG_NOT_MIDI},
        {"header length past the end", hugeheader, SONG_NOT_MIDI},
        {"not a song", std::vector<uint8_t>(64, 'x'), SONG_NOT_MIDI},
    };
    for (const row& r : rows) {
        EXPECT_EQ(song_start(r.file), r.result) << r.what;
        song_halt();
    }
    // With the driver's function table emptied, even the valid file must be refused, and with its
    // own error instead of one about the file.
    mididriverops = {};
    EXPECT_EQ(song_start(good), SONG_NO_OUTPUT);
}

TEST(SongFile, SmpteDivisionPlaysAt96) {
    player_session s;
    midi_track t;
    quarter_notes(t, 60, 2);
    t.end(0);
    // A division with its top bit set counts time in frames: 0xE7 is -25, for 25 frames a second,
    // and 0x28 is 40 ticks a frame. The player is expected to fall back to 96 ticks a quarter and
    // to tell the output the same.
    std::vector<uint8_t> song = one_track_song(t, 0xE728);
    ASSERT_EQ(song_start(song), SONG_OK);
    EXPECT_EQ(songdivision, 96);
    EXPECT_EQ(rec.division, 96);
}

TEST(SongPlayer, TempoAndDivisionArithmetic) {
    struct row {
        uint32_t microseconds;
        int32_t streamtempo, tickstep;
    };
    // 120 bpm at 96 ticks a quarter: 192 ticks a second, 65536 / 192 = 341
    const row rows[] = {{500000, 500000, 341}, {499999, 500000, 341}, {600000, 600000, 409}, {1, 1, 0}};
    // tickstep is 65536 divided by the ticks per second, fraction dropped. 600000 microseconds
    // give 160 ticks a second and 65536 / 160 = 409; 1 microsecond gives 96 million ticks a second
    // and a step of 0. 499999 reaches the stream as 500000, so the tempo sent is a rounded one.
    for (const row& r : rows) {
        player_session s;
        midi_track t;
        t.tempo(0, r.microseconds);
        quarter_notes(t, 60, 1);
        t.end(0);
        std::vector<uint8_t> song = one_track_song(t);
        ASSERT_EQ(song_start(song), SONG_OK);
        EXPECT_EQ(songpos.tickstep, r.tickstep) << r.microseconds;
        ASSERT_FALSE(rec.events.empty());
        bool found = false;
        for (const recorded& e : rec.events)
            if (e.bytes.size() == 5 && e.bytes[0] == 0xFF) {
                EXPECT_EQ(e.bytes[2] << 16 | e.bytes[3] << 8 | e.bytes[4], r.streamtempo) << r.microseconds;
                EXPECT_EQ(e.tick, rec.events.front().tick) << "the tempo changes at its place in the stream";
                found = true;
                // The first tempo event is enough, as the song loops and sends it again in later
                // passes.
                break;
            }
        EXPECT_TRUE(found) << r.microseconds;
    }
}

TEST(SongPlayer, SongTimeWrapsAfterHoursOfPlay) {
    // a looping song at a slow tempo passes the 32-bit song time; it wraps (the sanitizer build catches an overflow)
    songpos.songtime = INT32_MAX - 100;
    // The sum is 2147483547 + 65536, which is 65436 past INT32_MAX. Wrapped, that is INT32_MIN +
    // 65435. No session is needed, because the step works on songpos alone.
    songpos.tickstep = 65536;
    song_clock_step();
    EXPECT_EQ(songpos.songtime, INT32_MIN + 65435);
}

TEST(SongPlayer, NotesKeepTheirTimesAcrossTheSongsRestart) {
    player_session s;
    midi_track t;
    quarter_notes(t, 60, 3);
    t.end(0);
    std::vector<uint8_t> song = one_track_song(t);
    ASSERT_EQ(song_start(song), SONG_OK);
    feed(3);
    const std::vector<recorded> on = notes_on();
    // Seven notes are two full passes and the first note of a third. The last note of a pass
    // starts at tick 192, the song ends at 288 and the next pass begins at 289, hence 97 between
    // passes and 96 within one.
    ASSERT_GE(on.size(), 7u);
    // the song is 3 quarter notes long and starts again on the tick after its end
    for (size_t i = 1; i < 7; i++) {
        EXPECT_EQ(on[i].tick - on[i - 1].tick, i % 3 ? 96u : 97u) << "note " << i;
        EXPECT_EQ(on[i].bytes[1], 60 + i % 3) << "note " << i;
    }
}

// Loop points: 116 with a count, 117 with 127; the body is notes 70, 71.
std::vector<uint8_t> track_loop_song(int count) {
    // The note 60 before the loop and 80 after it mark its edges: 60 coming back means the whole
    // song restarted, 80 means the loop was left.
    midi_track t;
    t.note_on(0, 0, 60, 100);
    t.note_off(96, 0, 60);
    t.controller(0, 0, 116, count);
    quarter_notes(t, 70, 2);
    t.controller(0, 0, 117, 127);
    quarter_notes(t, 80, 1);
    t.end(0);
    return one_track_song(t);
}

// Puts a space after each key, the last one too, so expected strings end in a space. With fewer
// than n notes the string is shorter and the comparison fails instead of reading past the end.
std::string keys_of(const std::vector<recorded>& on, size_t n) {
    std::string s;
    for (size_t i = 0; i < on.size() && i < n; i++) s += std::to_string(on[i].bytes[1]) + " ";
    return s;
}

TEST(SongPlayer, TrackLoopWithACountPlaysTheBodyThatManyTimesMore) {
    player_session s;
    std::vector<uint8_t> song = track_loop_song(2);
    ASSERT_EQ(song_start(song), SONG_OK);
    feed(2);
    // A count of 2 means two repeats after the first pass, so 70 71 is heard three times. The last
    // 60 belongs to the song's restart.
    EXPECT_EQ(keys_of(notes_on(), 9), "60 70 71 70 71 70 71 80 60 ");
}

TEST(SongPlayer, TrackLoopWithCountZeroLoopsForEver) {
    player_session s;
    std::vector<uint8_t> song = track_loop_song(0);
    ASSERT_EQ(song_start(song), SONG_OK);
    feed(20);
    const std::vector<recorded> on = notes_on();
    ASSERT_GT(on.size(), 60u);
    for (size_t i = 1; i < on.size(); i++) ASSERT_NE(on[i].bytes[1], 80) << "the loop ended at note " << i;
    // Jumping back inside a track adds no time, so the spacing stays 96 across the loop, unlike
    // the extra tick at a song restart.
    for (size_t i = 1; i < 60; i++) EXPECT_EQ(on[i].tick - on[i - 1].tick, 96u);
}

// Only the first track holds the loop controllers, yet the second must go back with it. Its note
// 50 lies on tick 192, the same tick as the loop end, and is expected only after the second pass:
// the jump has to take effect before the second track is read on that tick.
TEST(SongPlayer, SongLoopReturnsEveryTrack) {
    player_session s;
    midi_track a, b;
    a.controller(0, 0, 118, 1);
    quarter_notes(a, 60, 2);
    a.controller(0, 0, 119, 127);
    quarter_notes(a, 90, 1);
    a.end(0);
    quarter_notes(b, 40, 2, 1);
    quarter_notes(b, 50, 1, 1);   // the second track's events after the loop end
    b.end(0);
    std::vector<uint8_t> song = build_midi_file(1, 96, {a.bytes, b.bytes});
    ASSERT_EQ(song_start(song), SONG_OK);
    feed(2);
    EXPECT_EQ(keys_of(notes_on(0), 6), "60 61 60 61 90 60 ");
    EXPECT_EQ(keys_of(notes_on(1), 6), "40 41 40 41 50 40 ");
}

TEST(SongPlayer, TrackInclusionByController110And111) {
    struct row {
        std::vector<int> values;   // controller 110 values in order (111 written as -1)
        bool heard;
    };
    const row rows[] = {
        {{}, true},
        {{0}, false},
        {{0, 127}, true},     // a later 127 includes it again
        {{127, 0}, true},     // a later other value changes nothing
        {{1}, true},
        {{-1}, false},        // 111 with 127
    };
    for (const row& r : rows) {
        player_session s;
        midi_track a, b;
        quarter_notes(a, 60, 4);
        a.end(0);
        // The controllers have delta 0 and stand before the note, so the choice is settled by the
        // time the note is reached.
        for (int v : r.values) b.controller(0, 1, v < 0 ? 111 : 110, v < 0 ? 127 : v);
        b.note_on(0, 1, 50, 100);
        b.note_off(96, 1, 50);
        b.end(0);
        std::vector<uint8_t> song = build_midi_file(1, 96, {a.bytes, b.bytes});
        ASSERT_EQ(song_start(song), SONG_OK);
        feed(1);
        EXPECT_EQ(!notes_on(1).empty(), r.heard) << testing::PrintToString(r.values);
        // The first track must be heard in every case, otherwise a song that did not play at all
        // would pass for an excluded track.
        EXPECT_FALSE(notes_on(0).empty());
    }
}

TEST(SongPlayer, ContextJumpGoesToTheMarkOfTheContextIndex) {
    player_session s;
    midi_track t;
    for (int i = 0; i < 100; i++) {   // more than the first fill takes
        t.note_on(0, 0, 30, 100);
        t.note_off(24, 0, 30);
    }
    t.controller(0, 0, 114, 2);   // mark context 2 here
    quarter_notes(t, 70, 2);
    t.controller(0, 0, 115, 0);   // continue at the context index's mark
    quarter_notes(t, 80, 1);
    t.end(0);
    std::vector<uint8_t> song = one_track_song(t);
    // Drops the lead-in notes of key 30 and keeps those around the mark.
    auto marked = [] {
        std::vector<recorded> out;
        for (const recorded& r : notes_on())
            if (r.bytes[1] != 30) out.push_back(r);
        return out;
    };
    // while the index is 0 nothing is marked there: the track goes straight on
    ASSERT_EQ(song_start(song), SONG_OK);
    feed(20);
    EXPECT_EQ(keys_of(marked(), 3), "70 71 80 ");
    // The same session plays the song twice, so the first play is halted before its events and
    // tick are cleared.
    song_halt();
    rec.events.clear();
    rec.tick = 0;
    // told to change to context 2 within the first pass, the track jumps back
    // to the mark once (its context is then 2)
    ASSERT_EQ(song_start(song), SONG_OK);
    // Checks that the lead-in really is longer than the first fill. If the mark had already been
    // passed, changing the index now would come too late for this pass.
    ASSERT_TRUE(marked().empty());
    songcontextindex = 2;
    feed(20);
    EXPECT_EQ(keys_of(marked(), 6), "70 71 70 71 80 70 ");
}

TEST(SongPlayer, GsResetFromTheSongIsDroppedOtherSysexIsSent) {
    player_session s;
    midi_track t;
    t.sysex(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
    t.sysex(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x04, 0x0B, 0xF7});
    // With 200 bytes the length needs two bytes in the file. If the skip were off by even a
    // little, the notes behind it would be misread.
    std::vector<uint8_t> longsysex(200, 0x11);
    longsysex.back() = 0xF7;
    t.sysex(0, longsysex);   // too long for the output: skipped whole
    quarter_notes(t, 60, 1);
    t.end(0);
    std::vector<uint8_t> song = one_track_song(t);
    ASSERT_EQ(song_start(song), SONG_OK);
    // The recorded message has 0xF0 in front, so a GS reset is 11 bytes long with 0x7F at index 7.
    // The second message has 0x30 there and counts as another.
    int resets = 0, others = 0;
    for (const recorded& r : rec.events)
        if (!r.bytes.empty() && r.bytes[0] == 0xF0) (r.bytes.size() == 11 && r.bytes[7] == 0x7F ? resets : others)++;
    EXPECT_EQ(resets, 0);
    EXPECT_GE(others, 1);
    EXPECT_FALSE(notes_on().empty()) << "the notes after the long message play";
    // the device reset's own GS reset goes out at once
    bool directreset = false;
    // Searched in direct and not in events, since the reset bypasses the stream and reaches the
    // output through r_send.
    for (const auto& m : rec.direct) directreset |= m.size() == 11 && m[0] == 0xF0 && m[7] == 0x7F;
    EXPECT_TRUE(directreset);
}

TEST(SongPlayer, DeviceResetSendsTheControllerSetAndReverb) {
    player_session s;
    songmaxreverb = 1;
    // The size test below counts everything sent directly since the session began: 16 * 14 = 224
    // channel messages at 0 to 223, the GS reset at 224, the reverb at 225 and the volumes from
    // 226, 242 in all. Without reverb it is 241.
    song_device_reset();
    // per channel: 13 controllers and a program change; then GS reset, reverb, 16 volumes
    ASSERT_EQ(rec.direct.size(), 16u * 14 + 2 + 16);
    EXPECT_EQ(rec.direct[0], (std::vector<uint8_t>{0xB0, 120, 0}));
    EXPECT_EQ(rec.direct[5], (std::vector<uint8_t>{0xB0, 6, 2}));
    EXPECT_EQ(rec.direct[13], (std::vector<uint8_t>{0xC0, 0}));
    EXPECT_EQ(rec.direct[16 * 14 + 1][7], 0x33);
    songmaxreverb = 0;
    rec.direct.clear();
    song_device_reset();
    EXPECT_EQ(rec.direct.size(), 16u * 14 + 1 + 16);
    // The session does not set this flag, so it is put back by hand for the tests that follow.
    songmaxreverb = 1;
}

TEST(SongPlayer, ChannelVolumeIsScaledBySongVolume) {
    player_session s;
    // Set before direct mode is switched on and before the list is cleared, so whatever it sends
    // does not count among the messages checked.
    song_volume(128);
    mididirectmode = 1;   // control changes then go out at once
    rec.direct.clear();
    song_channel_volume(3, 100);
    mididirectmode = 0;
    ASSERT_EQ(rec.direct.size(), 1u);
    // 100 * 256 * 128 / 255 is 12850, and shifted down by 8 it is 50: about half of 100, as 128 is
    // about half of 255. 0xB3 is a control change on channel 3 and 7 is the volume controller.
    EXPECT_EQ(rec.direct[0], (std::vector<uint8_t>{0xB3, 7, uint8_t((100 * 256 * 128 / 255) >> 8)}));
    song_volume(999);
    EXPECT_EQ(songvolume, 255);
}

TEST(SongPlayer, LongMetaEventsAndDamagedTracksAreBounded) {
    player_session s;
    midi_track t;
    // 300 needs a two-byte length, 0x82 0x2C, which is 2 * 128 + 44. Read as a single byte it
    // would put the player in the middle of the text.
    t.meta(0, 0x01, std::vector<uint8_t>(300, 'a'));   // a text longer than 127 bytes
    quarter_notes(t, 60, 2);
    t.end(0);
    std::vector<uint8_t> song = one_track_song(t);
    ASSERT_EQ(song_start(song), SONG_OK);
    EXPECT_EQ(keys_of(notes_on(), 2), "60 61 ");
    song_halt();
    // cut at every length: the player never reads past the file or spins
    for (size_t cut = 22; cut < song.size(); cut += 7) {
        std::vector<uint8_t> part(song.begin(), song.begin() + long(cut));
        if (song_start(part) == SONG_OK) feed(3);
        song_halt();
    }
    // data bytes with no status, a track of nothing but end
    midi_track bad;
    // Data bytes at the start of a track rely on a running status, and here there is none before
    // them.
    bad.raw(0, {0x40, 0x40});
    std::vector<uint8_t> nostatus = one_track_song(bad);
    if (song_start(nostatus) == SONG_OK) feed(3);
    song_halt();
    midi_track empty;
    empty.end(0);
    std::vector<uint8_t> emptysong = one_track_song(empty);
    ASSERT_EQ(song_start(emptysong), SONG_OK);
    // Such a song never fills a buffer, so a feed that ran until one was full would not return.
    feed(3);   // a song with no events runs a bounded stretch per feed
    EXPECT_TRUE(songplaying);
}

// A short event takes 12 bytes and 42 of them 504. Filling the buffer does not send it: the 43rd
// event finds no room, submits the full buffer and becomes the first 12 bytes of the next. The
// recorder keeps what it gets, so the queued count can be read.
TEST(MidiStream, FortyTwoShortEventsFillABufferTheNextSubmitsIt) {
    player_session s;
    rec.autoreturn = false;
    ASSERT_EQ(midi_out_open_port(-1), 0);
    for (int i = 0; i < 42; i++) midi_out_note_on(0, 60, 100);
    EXPECT_EQ(midiqueued.load(), 0);
    EXPECT_EQ(midibufferfill[midifillbuffer].load(), 504);
    midi_out_note_on(0, 61, 100);
    EXPECT_EQ(midiqueued.load(), 1);
    ASSERT_EQ(rec.sizes.size(), 1u);
    EXPECT_EQ(rec.sizes[0], 504);
    EXPECT_EQ(midibufferfill[midifillbuffer].load(), 12);
    midi_out_close_port();
}

TEST(MidiStream, AllBuffersBusyDropsEvents) {
    player_session s;
    rec.autoreturn = false;
    ASSERT_EQ(midi_out_open_port(-1), 0);
    mididroppedevents = 0;
    // Six buffers' worth of events: five buffers are queued and the sixth is full but not
    // submitted, so nothing is lost yet. One more event has nowhere to go and is dropped and
    // counted.
    for (int i = 0; i < 42 * 6; i++) midi_out_note_on(0, 60, 100);
    EXPECT_EQ(midiqueued.load(), 5);
    EXPECT_EQ(mididroppedevents, 0);
    midi_out_note_on(0, 60, 100);
    EXPECT_EQ(mididroppedevents, 1);
    // one buffer back: events flow again
    r_close();
    // The recorder has returned everything it held, so there is a free buffer again and the drop
    // count stays at 1.
    midi_out_note_on(0, 60, 100);
    EXPECT_EQ(mididroppedevents, 1);
    midi_out_close_port();
}

// The 12-byte head is followed by the 11 bytes padded to 12. The receiver must still get exactly
// 11, because the length is stored in the event apart from the padding.
TEST(MidiStream, ElevenByteSysexTakesTwentyFourBytes) {
    player_session s;
    ASSERT_EQ(midi_out_open_port(-1), 0);
    const uint8_t msg[11] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x33, 0x7F, 0x0D, 0xF7};
    midi_out_put_message(msg, 11);
    EXPECT_EQ(midibufferfill[midifillbuffer].load(), 24);
    midi_out_submit_buffer();
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].bytes, std::vector<uint8_t>(msg, msg + 11));
    midi_out_close_port();
}

// The walker dispatches each event at its frame: 96 ticks a quarter at 120
// bpm is 192 ticks a second, so at 48000 frames a second a tick is 250 frames.
std::vector<uint64_t> dispatchtimes;
uint64_t renderedframes;
// Records how many frames were rendered before the event. This gives its time because the walker
// renders up to an event before it dispatches it.
void note_dispatch(uint32_t, const uint8_t*, int32_t, void*) { dispatchtimes.push_back(renderedframes); }
void count_render(uint32_t n, void*) { renderedframes += n; }

TEST(MidiStream, WalkerDispatchesAtTheEventsFrames) {
    player_session s;
    rec.autoreturn = false;
    ASSERT_EQ(midi_out_open_port(-1), 0);
    // events at ticks 0, 96, 192, a tempo change to 60 bpm at 192, an event at 288
    midi_out_note_on(0, 60, 100);
    // No song is running to move the stream's clock, so the test does it. An event's delta comes
    // from how far this has moved since the one before.
    midistreamtick += 96;
    midi_out_note_on(0, 61, 100);
    midistreamtick += 96;
    // Put in before the note on the same tick, so it holds from tick 192 on. The next 96 ticks
    // take a second instead of half of one, which makes a tick 500 frames.
    midi_out_put_tempo(1000000);
    midi_out_note_on(0, 62, 100);
    midistreamtick += 96;
    midi_out_note_on(0, 63, 100);
    midistreamtick += 96;
    midi_out_submit_buffer();
    midistreamwalker w;
    w.division = 96;
    w.tempo = 500000;
    // This relies on midifillbuffer still naming the buffer just submitted, with its fill count
    // intact, so no event may be written between the submit and this line.
    midi_walker_queue(w, midifillbuffer, midibuffers[midifillbuffer], midibufferfill[midifillbuffer].load());
    dispatchtimes.clear();
    renderedframes = 0;
    // in uneven slices, as an audio callback would
    for (int i = 0; i < 200; i++) midi_walker_advance(w, 1000 + uint64_t(i % 7) * 13, 48000, note_dispatch, count_render, nullptr);
    // Four, not five: the walker uses the tempo change itself and does not pass it on. The 200
    // slices hold at least 200000 frames, well past the last note at 96000.
    ASSERT_EQ(dispatchtimes.size(), 4u);
    EXPECT_EQ(dispatchtimes[0], 0u);
    EXPECT_EQ(dispatchtimes[1], 24000u);
    EXPECT_EQ(dispatchtimes[2], 48000u);
    EXPECT_EQ(dispatchtimes[3], 48000u + 48000u);   // a quarter note at 60 bpm is a second
    EXPECT_EQ(w.count, 0) << "the played buffer went back";
    EXPECT_EQ(midiqueued.load(), 0);
    midi_out_close_port();
}

// Nanoseconds, moved by hand. Time stands still between changes, so the test decides how much has
// been played.
uint64_t fakens = 0;
uint64_t fake_clock() { return fakens; }

TEST(MidiStream, SilentSinkKeepsTimeOnTheClock) {
    // The setup is written out here because player_session would register the recorder. With no
    // device registered, the silent sink is what gets chosen. The clock, the sleep hook and the
    // driver table must therefore be undone by hand at the end.
    song_halt();
    plat_set_clock_source(fake_clock);
    plat_set_sleep_hook(no_sleep);
    midi_clear_devices();
    int32_t device = -1;
    midi_list_devices(&device);
    for (int i = 0; i < 128; i++) songprogrammap[i] = uint8_t(i);
    std::vector<uint8_t> song = build_demo_song("STREETS.MID");
    ASSERT_FALSE(song.empty());
    ASSERT_EQ(song_start(song), SONG_OK);
    EXPECT_EQ(midi_active_sink(), &midinullsink);
    // with no time passing, the feed runs ahead until four buffers wait
    for (int frame = 0; frame < 30 && midiqueued.load() < SONG_QUEUEAHEAD; frame++) song_keep_stream_fed();
    EXPECT_EQ(midiqueued.load(), SONG_QUEUEAHEAD);
    const uint32_t tickat = songtickcount;
    song_keep_stream_fed();
    EXPECT_EQ(songtickcount, tickat) << "no time passed, nothing played, nothing new written";
    fakens += 60ull * 1000000000ull;   // a minute later every queued buffer has played
    song_keep_stream_fed();
    EXPECT_GT(songtickcount, tickat);
    EXPECT_LT(midiqueued.load(), SONG_QUEUEAHEAD) << "at most two seconds of song are written per feed";
    for (int frame = 0; frame < 30 && midiqueued.load() < SONG_QUEUEAHEAD; frame++) song_keep_stream_fed();
    EXPECT_EQ(midiqueued.load(), SONG_QUEUEAHEAD);
    song_halt();
    plat_set_clock_source(nullptr);
    plat_set_sleep_hook(nullptr);
    mididriverops = {};
}

TEST(DemoSongs, EveryDemoSongPlaysAndLoops) {
    for (const grp_entry& f : demo_song_files()) {
        player_session s;
        ASSERT_EQ(song_start(f.data), SONG_OK) << f.name;
        // Enough feeds to gather more than 100 notes from each song. The order check at the end
        // also covers the loop, where a wrong delta would make time run backwards.
        feed(40);
        const std::vector<recorded> on = notes_on();
        EXPECT_GT(on.size(), 100u) << f.name;
        EXPECT_TRUE(notes_on(4).empty()) << f.name << ": the track switched off by 110 is never heard";
        EXPECT_FALSE(notes_on(9).empty()) << f.name << ": drums";
        int tempos = 0;
        for (const recorded& r : rec.events) tempos += r.bytes.size() == 5 && r.bytes[0] == 0xFF;
        EXPECT_GE(tempos, 3) << f.name;
        for (size_t i = 1; i < on.size(); i++) ASSERT_GE(on[i].tick, on[i - 1].tick) << f.name;
    }
}

// ---- music control ----

struct folder_session {
    fs::path dir, old;
    // The search returns paths relative to the current folder, so the test moves into an empty
    // folder of its own. The process id in the name keeps test runs side by side apart. gamedir is
    // global and is cleared both here and at the end.
    folder_session() {
        old = fs::current_path();
        dir = fs::temp_directory_path() / ("vask_music_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "tunes");
        fs::create_directories(dir / "game");
        fs::current_path(dir);
        gamedir[0] = 0;
    }
    ~folder_session() {
        gamedir[0] = 0;
        // The process leaves the folder before it is removed.
        fs::current_path(old);
        fs::remove_all(dir);
    }
    // The stream is a temporary, so the file is closed when the statement ends. The parent folder
    // must exist, which here means the root, tunes or game.
    void touch(const fs::path& p) { std::ofstream(dir / p) << "x"; }
};

TEST(MusicControl, ReplacementSearchOrder) {
    struct row {
        std::vector<const char*> files;
        bool usegamedir;
        const char* found;
    };
    const row rows[] = {
        {{"tunes/song.ogg", "song.mp3"}, false, "tunes/song.ogg"},
        {{"song.mp3"}, false, "song.mp3"},
        {{"song.mp3", "tunes/song.wav"}, false, "song.mp3"},   // the extension order comes first
        {{"tunes/song.xm"}, false, "tunes/song.xm"},
        {{"tunes/song.ogg", "song.ogg"}, true, ""},            // with a game folder only it is searched
        {{"game/song.it", "tunes/song.ogg"}, true, "game/song.it"},
        {{"song.mid"}, false, ""},
    };
    for (const row& r : rows) {
        folder_session f;
        for (const char* p : r.files) f.touch(p);
        // Set after the session is built, because its constructor clears gamedir.
        if (r.usegamedir) snprintf(gamedir, sizeof gamedir, "%s", "game");
        EXPECT_EQ(find_music_replacement("song"), r.found) << testing::PrintToString(r.files);
    }
}

TEST(MusicControl, ReadOnlyReplacementIsNotFound) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write any file";
    folder_session f;
    f.touch("tunes/song.ogg");
    // The file exists and can be read but not written, and the search is expected to pass over it.
    chmod((f.dir / "tunes/song.ogg").c_str(), 0444);
    EXPECT_EQ(find_music_replacement("song"), "");
}

TEST(MusicControl, LongGameFolderFindsNothingRatherThanACutPath) {
    folder_session f;
    // With a slash and song.ogg added this makes 259 characters. The answer must be empty, not a
    // shortened name that might belong to some other file.
    std::string longdir(250, 'd');
    snprintf(gamedir, sizeof gamedir, "%s", longdir.c_str());
    EXPECT_EQ(find_music_replacement("song"), "");
}

TEST(MusicControl, KnownSongsArePatchedByCrc) {
    for (uint32_t target : {0x15EBCEC3u, 0x26B4D403u}) {
        std::vector<uint8_t> song(24000, 0x55);
        // The CRC of all but the last four bytes is the starting point from which the four-byte
        // suffix is worked out, so that the whole buffer ends on the target. The buffer is long
        // enough to hold the highest patched index, 23125, and the 0x55 filling shows which bytes
        // were left alone.
        const uint32_t sofar = crc32_update(song.data(), song.size() - 4, 0);
        const auto suffix = crc32_forge_suffix(sofar, target);
        std::copy(suffix.begin(), suffix.end(), song.end() - 4);
        ASSERT_EQ(crc32_update(song.data(), song.size(), 0), target);
        patch_known_song(song.data(), int32_t(song.size()));
        if (target == 0x15EBCEC3u) {
            for (int at : {4249, 4252, 4255, 4258}) EXPECT_EQ(song[size_t(at)], 110);
            EXPECT_EQ(song[23125], 0x55);
        } else {
            EXPECT_EQ(song[4249], 0x55);
            EXPECT_EQ(song[23125], 0);
        }
    }
    // A song whose CRC is not known must stay as it is, though it is long enough to have a byte at
    // 4249.
    std::vector<uint8_t> other(5000, 0x55);
    patch_known_song(other.data(), int32_t(other.size()));
    EXPECT_EQ(other[4249], 0x55);
}

TEST(MusicControl, MusicDevice13AndMusicOffPlayNothing) {
    folder_session f;
    // A replacement is put where the search would find it, so silence shows that the settings
    // stopped the music and not that there was nothing to play.
    f.touch("tunes/song.wav");
    const int32_t olddevice = musicdevice, oldtoggle = musictoggle;
    musicdevice = MIDI_DEVICE_NONE;
    EXPECT_EQ(start_music_track("song.mid"), 0);
    EXPECT_EQ(mixermusic, nullptr);
    EXPECT_FALSE(songplaying);
    musicdevice = -1;
    musictoggle = 0;
    EXPECT_EQ(start_music_track("song.mid"), 0);
    EXPECT_EQ(mixermusic, nullptr);
    musictoggle = oldtoggle;
    musicdevice = olddevice;
    // Checked with the old settings back in place. Music that is switched off returns 0 as a
    // normal result, while a missing name is an error.
    EXPECT_EQ(start_music_track(""), -1) << "an empty name is no song";
}

}  // namespace
