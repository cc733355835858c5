// The MIDI song player: file reading, the per-track reader, the song-command
// controllers, the clock and the device reset. Every read is bounded by its
// track chunk: a track that runs past its end simply ends. Main thread.
#include "midi_song.h"

#include <cstring>

#include "midi_output.h"
#include "platform/platform.h"

songtrack songtracks[SONG_MAXTRACKS];
int32_t songtrackcount = 0, songactivetracks = 0, songdivision = 96;
int32_t songplaying = 0, songloaded = 0, songloop = 1, songstreamrunning = 0;
int32_t songvolume = 255;
uint8_t songchannelvolume[16] = {100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
uint8_t songprogrammap[128];
uint32_t songtickcount = 0;
songclock songpos;
int32_t songcontextindex = 0;
int32_t songmaxreverb = 1;
int32_t songdevicereset = 0;

namespace {
std::span<const uint8_t> image;
bool scanning = false;
bool restoredthistick = false;   // the first jump or return of a tick restores the song position
bool scandecided110 = false;     // the scan met this track's first controller 110

constexpr uint8_t gsreset[11] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
constexpr uint8_t gsreverb[11] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x33, 0x7F, 0x0D, 0xF7};

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// Byte reader of one track: false at the end of its chunk.
bool next_byte(songtrack& t, uint8_t& b) {
    if (t.position >= t.end) return false;
    b = image[size_t(t.position++)];
    return true;
}

// A variable-length quantity of at most four bytes.
bool read_vlq(songtrack& t, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; i++) {
        uint8_t b;
        if (!next_byte(t, b)) return false;
        value = value << 7 | (b & 0x7F);
        if (!(b & 0x80)) return true;
    }
    return true;   // a fifth continuation byte is the next item's; take the value as read
}

void end_track(songtrack& t) {
    if (t.active) {
        t.active = 0;
        songactivetracks--;
    }
}

void read_delta(songtrack& t) {
    uint32_t v;
    if (!read_vlq(t, v)) {
        end_track(t);
        return;
    }
    t.delay = int32_t(v & 0x0FFFFFFF);
}

void set_tick_step(int32_t bpm) {
    // ticks per second = bpm x division / 60; a song too slow for a whole tick a second takes one
    int64_t tps = int64_t(bpm) * songdivision / 60;
    if (tps < 1) tps = 1;
    songpos.tickstep = int32_t(65536 / tps);
}

void tempo_event(uint32_t microseconds) {
    if (microseconds == 0) microseconds = 1;
    int32_t bpm = int32_t(60000000u / microseconds);
    if (bpm < 1) bpm = 1;
    set_tick_step(bpm);
    // The stream's tempo is rounded to whole beats a minute, and changes at
    // this point of the stream, not when the player reads it ahead of time.
    if (!scanning) midi_out_put_tempo(60000000 / bpm);
}

void time_signature(uint8_t beats, uint8_t unitpower) {
    if (!(songpos.tick == 0 && songpos.beat == 1)) songpos.measure++;
    songpos.beatspermeasure = beats ? beats : 1;
    songpos.beatunit = 1 << (unitpower > 6 ? 6 : unitpower);
    songpos.beat = 1;
    songpos.tick = 0;
    songpos.ticksperbeat = songdivision * 4 / songpos.beatunit;
    if (songpos.ticksperbeat < 1) songpos.ticksperbeat = 1;
}

void meta_event(songtrack& t) {
    uint8_t type;
    uint32_t length;
    if (!next_byte(t, type) || !read_vlq(t, length)) {
        end_track(t);
        return;
    }
    const int32_t at = t.position;
    if (int64_t(at) + length > t.end) {
        end_track(t);
        return;
    }
    t.position = at + int32_t(length);
    const uint8_t* d = image.data() + at;
    switch (type) {
        case 0x2F: end_track(t); break;
        case 0x51:
            if (length >= 3) tempo_event(uint32_t(d[0]) << 16 | d[1] << 8 | d[2]);
            break;
        case 0x58:
            if (length >= 2) time_signature(d[0], d[1]);
            break;
        default: break;
    }
}

void sysex_event(songtrack& t, uint8_t status) {
    uint32_t length;
    if (!read_vlq(t, length) || int64_t(t.position) + length > t.end) {
        end_track(t);
        return;
    }
    const int32_t at = t.position;
    t.position = at + int32_t(length);
    // A message longer than the output's 128 bytes is skipped whole: a cut
    // one would be a different message.
    if (scanning || status != 0xF0 || length + 1 > MIDI_SYSEXMAX) return;
    uint8_t msg[MIDI_SYSEXMAX];
    msg[0] = 0xF0;
    memcpy(msg + 1, image.data() + at, length);
    const int32_t count = int32_t(length) + 1;
    if (count == int32_t(sizeof gsreset) && memcmp(msg, gsreset, sizeof gsreset) == 0) return;
    midi_out_put_message(msg, count);
}

void save_context(songtrack& t, int slot, int16_t loopcount) {
    songcontext& c = t.slots[slot];
    c.position = t.position;
    c.delay = t.delay;
    c.runningstatus = t.runningstatus;
    c.loopcount = loopcount;
    c.clock = songpos;
}

// Returns the track to its loop point (controllers 117 and 119).
bool loop_return(songtrack& t) {
    songcontext& c = t.slots[0];
    if (c.position < 0) return false;
    if (c.loopcount == 0) return false;     // the count has run out: go on
    if (c.loopcount > 0) c.loopcount--;
    t.position = c.position;
    t.delay = c.delay;
    t.runningstatus = c.runningstatus;
    if (!restoredthistick) {
        songpos = c.clock;
        restoredthistick = true;
    }
    return true;
}

void controller_event(songtrack& t, int32_t channel, int32_t number, int32_t value) {
    const int16_t count = int16_t(value == 0 ? -1 : value);
    if (scanning) {
        switch (number) {
            case 110:
                // 127 or 1 includes the track; another value excludes it only
                // when no earlier 110 of the track has decided
                if (value == 127 || value == 1)
                    t.include = 1;
                else if (!scandecided110)
                    t.include = 0;
                scandecided110 = true;
                break;
            case 111:
                if (value == 127 || value == 1) t.include = 0;
                break;
            case 112: t.programoverride = 1; break;
            case 113: t.volumeoverride = 1; break;
            case 114:
                if (value >= 1 && value <= 6) save_context(t, value, 0);
                break;
            case 116:
            case 118:   // the scan walks one track at a time: the song-wide point is set in play
                save_context(t, 0, count);
                break;
            case 117:
            case 119:
                if (value == 127) t.slots[0].position = -1;
                break;
            default: break;
        }
        return;
    }
    if (number < 7 || number > 126) {
        mididriverops.control_change(channel, number, value);
        return;
    }
    switch (number) {
        case 7:
            if (!t.volumeoverride) song_channel_volume(channel, value);
            break;
        case 110:
        case 111:
        case 114: break;
        case 112:
            if (t.programoverride) mididriverops.program_change(channel, songprogrammap[value & 0x7F]);
            break;
        case 113:
            if (t.volumeoverride) song_channel_volume(channel, value);
            break;
        case 115:
            if (t.context != songcontextindex && songcontextindex >= 0 && songcontextindex < SONG_CONTEXTS &&
                t.slots[songcontextindex].position >= 0) {
                const songcontext& c = t.slots[songcontextindex];
                t.position = c.position;
                t.runningstatus = c.runningstatus;
                t.slots[0].loopcount = c.loopcount;
                t.context = int16_t(songcontextindex);
                if (!restoredthistick) {
                    songpos = c.clock;
                    restoredthistick = true;
                }
            }
            break;
        case 116: save_context(t, 0, count); break;
        case 117:
            if (value == 127) loop_return(t);
            break;
        case 118:
            for (int i = 0; i < songtrackcount; i++) save_context(songtracks[i], 0, count);
            break;
        case 119:
            if (value == 127) {
                for (int i = 0; i < songtrackcount; i++) {
                    songtrack& o = songtracks[i];
                    if (loop_return(o) && o.include) o.active = 1;
                }
                songactivetracks = 0;
                for (int i = 0; i < songtrackcount; i++) songactivetracks += songtracks[i].active != 0;
            }
            break;
        case 126: t.delay++; break;
        default: mididriverops.control_change(channel, number, value); break;
    }
}

int data_bytes(uint8_t status) {
    switch (status >> 4) {
        case 0xC:
        case 0xD: return 1;
        default: return 2;
    }
}

// Reads and handles one event of a track (its delta already taken).
void read_event(songtrack& t) {
    uint8_t b;
    if (!next_byte(t, b)) {
        end_track(t);
        return;
    }
    if (b == 0xF0 || b == 0xF7) {
        sysex_event(t, b);
        if (t.active) read_delta(t);
        return;
    }
    if (b == 0xFF) {
        meta_event(t);
        if (t.active) read_delta(t);
        return;
    }
    if (b > 0xF0) {   // other system messages carry nothing here
        if (t.active) read_delta(t);
        return;
    }
    uint8_t data[2] = {0, 0};
    int have = 0;
    if (b >= 0x80) {
        t.runningstatus = b;
    } else {
        if (t.runningstatus < 0x80) {   // data with no status yet: the track is damaged
            end_track(t);
            return;
        }
        data[have++] = b;
    }
    const uint8_t status = uint8_t(t.runningstatus);
    const int need = data_bytes(status);
    while (have < need) {
        if (!next_byte(t, data[have])) {
            end_track(t);
            return;
        }
        have++;
    }
    const int32_t channel = status & 15;
    const uint8_t d1 = data[0] & 0x7F, d2 = data[1] & 0x7F;
    if (!scanning) {
        switch (status >> 4) {
            case 0x8: mididriverops.note_off(channel, d1, d2); break;
            case 0x9: mididriverops.note_on(channel, d1, d2); break;
            case 0xA: mididriverops.poly_pressure(channel, d1, d2); break;
            case 0xB: controller_event(t, channel, d1, d2); break;
            case 0xC:
                if (!t.programoverride) mididriverops.program_change(channel, songprogrammap[d1]);
                break;
            case 0xD: mididriverops.channel_pressure(channel, d1); break;
            case 0xE: mididriverops.pitch_bend(channel, d1, d2); break;
        }
    } else if ((status >> 4) == 0xB) {
        controller_event(t, channel, d1, d2);
    }
    if (t.active) read_delta(t);
}

void reset_clock() {
    songpos = songclock{};
    songpos.ticksperbeat = songdivision;
    set_tick_step(120);
}

bool have_output() { return mididriverops.note_on != nullptr; }
}  // namespace

const char* song_error_text(int32_t code) {
    switch (code) {
        case SONG_OK: return "Song ok.";
        case SONG_NO_OUTPUT: return "No MIDI output is installed.";
        case SONG_NOT_MIDI: return "Not a MIDI song (no MThd header).";
        case SONG_BAD_FORMAT: return "MIDI song format not supported.";
        case SONG_NO_TRACKS: return "MIDI song has no tracks.";
        case SONG_BAD_TRACK: return "MIDI song track damaged (no MTrk chunk).";
        case SONG_NO_MEMORY: return "Out of memory for the MIDI song.";
        default: return "Unknown MIDI song error.";
    }
}

void song_clock_step() {
    // wraps after about nine hours of play (sooner at a very slow tempo): only a position to show
    songpos.songtime = int32_t(uint32_t(songpos.songtime) + uint32_t(songpos.tickstep));
    if (++songpos.tick >= songpos.ticksperbeat) {
        songpos.tick = 0;
        if (++songpos.beat > songpos.beatspermeasure) {
            songpos.beat = 1;
            songpos.measure++;
        }
    }
}

void song_rewind_tracks() {
    songactivetracks = 0;
    for (int i = 0; i < songtrackcount; i++) {
        songtrack& t = songtracks[i];
        t.position = t.start;
        t.runningstatus = 0;
        t.active = t.include;
        if (t.active) songactivetracks++;
        read_delta(t);
    }
    reset_clock();
    songtickcount = 0;
    songcontextindex = 0;
}

void song_scan_markers() {
    scanning = true;
    for (int i = 0; i < songtrackcount; i++) {
        songtrack& t = songtracks[i];
        t.include = 1;
        scandecided110 = false;
        reset_clock();
        t.position = t.start;
        t.runningstatus = 0;
        t.active = 1;
        songactivetracks = 1;
        read_delta(t);
        // walk every event, the clock advancing by each delta
        int32_t guard = 0;
        while (t.active && guard++ < (1 << 24)) {
            for (int32_t d = 0; d < t.delay && d < 65536; d++) song_clock_step();
            read_event(t);
        }
    }
    scanning = false;
    song_rewind_tracks();
}

void song_tick() {
    if (!songplaying) return;
    restoredthistick = false;
    for (int i = 0; i < songtrackcount; i++) {
        songtrack& t = songtracks[i];
        int32_t events = 0;
        while (t.active && t.delay == 0) {
            read_event(t);
            // a track of endless zero-delay events (or loops) yields after a
            // bounded number in one tick
            if (++events > 4096) break;
        }
        if (t.delay > 0) t.delay--;
    }
    if (songactivetracks <= 0) {
        song_rewind_tracks();
        if (!songloop) songplaying = 0;
    }
    song_clock_step();
    songtickcount++;
    midistreamtick++;
}

void song_keep_stream_fed() {
    if (!songplaying) return;
    midi_stream_poll();
    if (!songstreamrunning) return;
    // A song with few events fills buffers slowly: at most two seconds of song
    // are run per call, and what is written by then is handed over, so the
    // stream never waits on a half-filled buffer and an empty song cannot spin.
    // (song time itself goes back at loop points, so the stretch is summed here)
    int64_t elapsed = 0;
    int32_t ticks = 0;
    while (songplaying && midiqueued.load() < SONG_QUEUEAHEAD) {
        song_tick();
        elapsed += songpos.tickstep > 0 ? songpos.tickstep : 1;
        if (++ticks >= 200000 || elapsed >= 2 * 65536) {
            midi_out_hand_over();
            break;
        }
    }
}

int32_t song_start(std::span<const uint8_t> songimage) {
    if (songplaying) song_halt();
    if (!have_output()) return SONG_NO_OUTPUT;
    const size_t size = songimage.size();
    if (size > size_t(INT32_MAX)) return SONG_NO_MEMORY;   // positions are 32-bit offsets
    if (size < 14 || memcmp(songimage.data(), "MThd", 4) != 0) return SONG_NOT_MIDI;
    const uint32_t headerlength = be32(songimage.data() + 4);
    if (headerlength < 6 || headerlength > size - 8) return SONG_NOT_MIDI;
    if (be16(songimage.data() + 8) > 1) return SONG_BAD_FORMAT;
    const int32_t count = be16(songimage.data() + 10);
    if (count == 0) return SONG_NO_TRACKS;
    if (count > SONG_MAXTRACKS) return SONG_NO_MEMORY;
    int32_t division = be16(songimage.data() + 12);
    if (division & 0x8000) division = 96;
    if (division < 1) division = 1;

    // every track chunk, each bounded by its length and the file's end
    int32_t starts[SONG_MAXTRACKS], ends[SONG_MAXTRACKS];
    size_t at = 8 + size_t(headerlength);
    for (int i = 0; i < count; i++) {
        if (at + 8 > size || memcmp(songimage.data() + at, "MTrk", 4) != 0) return SONG_BAD_TRACK;
        const uint32_t length = be32(songimage.data() + at + 4);
        starts[i] = int32_t(at + 8);
        ends[i] = int32_t(length > size - at - 8 ? size : at + 8 + length);
        at = size_t(ends[i]);
    }

    if (!songdevicereset) song_device_reset();
    mididirectmode = 0;
    if (midi_out_open_port(midiselecteddevice) != 0) return SONG_NO_OUTPUT;
    songloop = 1;
    image = songimage;
    songdivision = division;
    songtrackcount = count;
    for (int i = 0; i < count; i++) {
        songtracks[i] = songtrack{};
        songtracks[i].start = starts[i];
        songtracks[i].end = ends[i];
    }
    song_scan_markers();
    midi_stream_set_division(songdivision);
    midi_stream_set_tempo(500000);
    songplaying = 1;
    songloaded = 1;
    songdevicereset = 0;
    songstreamrunning = 1;
    midilasteventtick = midistreamtick;
    song_keep_stream_fed();
    midi_stream_restart();
    return SONG_OK;
}

void song_halt() {
    if (!songplaying) return;
    songplaying = 0;
    songstreamrunning = 0;
    midi_stream_stop();
    midi_out_close_port();
    song_device_reset();
    // the song is forgotten: its tracks go first, so the rewind reads
    // nothing from an image the caller may already have freed
    songtrackcount = 0;
    song_rewind_tracks();
    songactivetracks = 0;
    songloaded = 0;
    image = {};
}

void song_stream_pause() {
    if (!songloaded || !songstreamrunning) return;
    songstreamrunning = 0;
    midi_stream_stop();
}

void song_stream_resume() {
    if (!songloaded || songstreamrunning) return;
    songstreamrunning = 1;
    if (midistreamopen) midi_stream_restart();
}

void song_channel_volume(int32_t channel, int32_t volume) {
    channel &= 15;
    volume = volume < 0 ? 0 : volume > 127 ? 127 : volume;
    songchannelvolume[channel] = uint8_t(volume);
    if (mididriverops.control_change)
        mididriverops.control_change(channel, 7, (volume * 256 * songvolume / 255) >> 8);
}

void song_volume(int32_t volume) {
    songvolume = volume < 0 ? 0 : volume > 255 ? 255 : volume;
    for (int c = 0; c < 16; c++) song_channel_volume(c, songchannelvolume[c]);
}

void song_device_reset() {
    if (!have_output()) return;
    mididirectmode = 1;
    if (midi_out_open_port(midiselecteddevice) != 0) {
        mididirectmode = 0;
        return;
    }
    for (int c = 0; c < 16; c++) {
        static constexpr uint8_t controls[][2] = {{120, 0}, {121, 0}, {123, 0}, {100, 0}, {101, 0}, {6, 2},
                                                  {38, 0},  {7, 100}, {10, 64}, {91, 40}, {93, 0},  {0, 0}, {32, 0}};
        for (const auto& cc : controls) mididriverops.control_change(c, cc[0], cc[1]);
        songchannelvolume[c] = 100;
        mididriverops.program_change(c, 0);
    }
    midi_out_put_message(gsreset, sizeof gsreset);
    plat_sleep_ms(50);
    if (songmaxreverb) midi_out_put_message(gsreverb, sizeof gsreverb);
    for (int c = 0; c < 16; c++) song_channel_volume(c, songchannelvolume[c]);
    midi_out_close_port();
    mididirectmode = 0;
    songdevicereset = 1;
}
