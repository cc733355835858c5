// MIDI output: device list, operation table, the six event buffers and their
// hand-over to a sink, the stream walker the sinks share, and the timed
// silent sink. Called by the song player (midi_song.cpp) on the main thread;
// midi_out_buffer_done comes from the sink's thread.
#include "midi_output.h"

#include <cstdio>
#include <cstring>

#include "engine_hooks.h"
#include "platform/platform.h"

char mididevicenames[MIDI_MAXDEVICES][64];
int32_t mididevicecount = 0;
int32_t midiselecteddevice = MIDI_DEVICE_DEFAULT;
const midisink* mididevicesinks[MIDI_MAXDEVICES];

uint8_t midibuffers[MIDI_BUFFERS][MIDI_BUFFERBYTES];
std::atomic<int32_t> midibufferfill[MIDI_BUFFERS];
std::atomic<int32_t> midiqueued{0};
int32_t midifillbuffer = 0;
uint32_t midistreamtick = 0;
uint32_t midilasteventtick = 0;
int32_t mididirectmode = 0;
int32_t midistreamopen = 0;
int32_t mididroppedevents = 0;
mididriverops_t mididriverops{};

namespace {
const midisink* activesink = nullptr;

const midisink* sink() { return activesink ? activesink : &midinullsink; }

void put_word(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t get_word(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// Makes room for `size` bytes in the buffer being filled: when it would pass
// 512 bytes, the first free buffer takes over and the full one is submitted.
// Returns false when all six are in use (the event is dropped).
// Submits the buffer being filled and continues in the first free one;
// false (and nothing submitted) when no other buffer is free.
bool move_to_free_buffer() {
    for (int i = 0; i < MIDI_BUFFERS; i++) {
        if (i == midifillbuffer || midibufferfill[i].load() != 0) continue;
        midi_out_submit_buffer();
        midifillbuffer = i;
        return true;
    }
    return false;
}

bool reserve(int32_t size) {
    if (midibufferfill[midifillbuffer].load() + size <= MIDI_BUFFERBYTES) return true;
    if (move_to_free_buffer()) return true;
    mididroppedevents++;
    return false;
}

void write_event(uint32_t word, const uint8_t* extra, int32_t extracount) {
    const int32_t padded = (extracount + 3) & ~3;
    const int32_t size = MIDI_SHORTEVENTBYTES + padded;
    if (!reserve(size)) return;
    const int32_t fill = midibufferfill[midifillbuffer].load();
    uint8_t* p = midibuffers[midifillbuffer] + fill;
    put_word(p, midistreamtick - midilasteventtick);
    put_word(p + 4, 0);
    put_word(p + 8, word);
    if (extracount > 0) {
        memcpy(p + 12, extra, size_t(extracount));
        memset(p + 12 + extracount, 0, size_t(padded - extracount));
    }
    midibufferfill[midifillbuffer].store(fill + size);
    midilasteventtick = midistreamtick;
}

// A short message: at once in direct mode, else a stream event.
void short_message(uint8_t status, int32_t d1, int32_t d2, int count) {
    const uint8_t bytes[3] = {status, uint8_t(d1 & 0x7F), uint8_t(d2 & 0x7F)};
    if (mididirectmode) {
        sink()->send_now(bytes, count);
        return;
    }
    if (!midistreamopen) return;   // nothing plays: a stream opened later starts from a reset
    uint32_t word = bytes[0];
    if (count > 1) word |= uint32_t(bytes[1]) << 8;
    if (count > 2) word |= uint32_t(bytes[2]) << 16;
    write_event(word, nullptr, 0);
}
}  // namespace

void midi_register_device(const char* name, const midisink* s) {
    if (mididevicecount >= MIDI_MAXDEVICES || !s) return;
    snprintf(mididevicenames[mididevicecount], sizeof mididevicenames[0], "%s", name ? name : s->name);
    mididevicesinks[mididevicecount++] = s;
}

void midi_clear_devices() {
    mididevicecount = 0;
    activesink = nullptr;
}

const midisink* midi_active_sink() { return sink(); }

void midi_select_device(int32_t device) {
    midiselecteddevice = device;
    // The system's default output is the first device.
    const int index = midiselecteddevice < 0 ? 0 : midiselecteddevice;
    activesink = index < mididevicecount ? mididevicesinks[index] : nullptr;
}

const midisink* midi_list_devices(int32_t* musicdevice) {
    if (mididevicecount > 0) {
        console_log("Available MIDI devices found:\n");
        for (int i = 0; i < mididevicecount; i++) console_log("Device %d: %s\n", i, mididevicenames[i]);
    } else {
        console_log("Could not find any MIDI device available\n");
    }
    if (*musicdevice < -1 || *musicdevice >= mididevicecount) {
        console_log("The selected MIDI device is out of range\n");
        console_log("You can use the '\\selectmididevice' cmd\n");
        *musicdevice = -1;
    }
    if (*musicdevice == -1)
        console_log("Using MIDI device selected in Windows\n");
    else
        console_log("Using: %s\n", mididevicenames[*musicdevice]);
    midi_select_device(*musicdevice);
    mididriverops = {midi_out_note_off,  midi_out_note_on,         midi_out_poly_pressure,
                     midi_out_control_change, midi_out_program_change, midi_out_channel_pressure,
                     midi_out_pitch_bend, nullptr, nullptr, nullptr, nullptr};
    return activesink;
}

int midi_out_open_port(int32_t /*device*/) {
    for (auto& f : midibufferfill) f.store(0);
    midiqueued.store(0);
    midifillbuffer = 0;
    midilasteventtick = midistreamtick;
    if (sink()->open(mididirectmode) != 0) {
        // A sink that cannot play leaves the silent one keeping time.
        activesink = &midinullsink;
        if (sink()->open(mididirectmode) != 0) return -1;
    }
    if (!mididirectmode) midistreamopen = 1;
    return 0;
}

void midi_out_close_port() {
    sink()->close();
    midistreamopen = 0;
    for (auto& f : midibufferfill) f.store(0);
    midiqueued.store(0);
}

void midi_out_note_off(int32_t c, int32_t k, int32_t v) { short_message(uint8_t(0x80 | (c & 15)), k, v, 3); }
void midi_out_note_on(int32_t c, int32_t k, int32_t v) { short_message(uint8_t(0x90 | (c & 15)), k, v, 3); }
void midi_out_poly_pressure(int32_t c, int32_t k, int32_t p) { short_message(uint8_t(0xA0 | (c & 15)), k, p, 3); }
void midi_out_control_change(int32_t c, int32_t n, int32_t v) { short_message(uint8_t(0xB0 | (c & 15)), n, v, 3); }
void midi_out_program_change(int32_t c, int32_t p) { short_message(uint8_t(0xC0 | (c & 15)), p, 0, 2); }
void midi_out_channel_pressure(int32_t c, int32_t p) { short_message(uint8_t(0xD0 | (c & 15)), p, 0, 2); }
void midi_out_pitch_bend(int32_t c, int32_t lo, int32_t hi) { short_message(uint8_t(0xE0 | (c & 15)), lo, hi, 3); }

void midi_out_put_message(const uint8_t* bytes, int32_t count) {
    if (!bytes || count <= 0) return;
    if (count <= 3) {
        // only the bytes of the message count; the rest of the word stays zero
        uint32_t word = 0;
        for (int i = 0; i < count; i++) word |= uint32_t(bytes[i]) << (8 * i);
        if (mididirectmode) {
            sink()->send_now(bytes, count);
            return;
        }
        if (midistreamopen) write_event(word, nullptr, 0);
        return;
    }
    if (count > MIDI_SYSEXMAX) return;
    // A long message in direct mode goes out at once (the device reset's
    // system-exclusive messages would otherwise wait in a stream that is
    // never played).
    if (mididirectmode) {
        sink()->send_now(bytes, count);
        return;
    }
    if (midistreamopen) write_event(MIDI_EVENT_LONG | uint32_t(count), bytes, count);
}

void midi_out_put_tempo(int32_t us) {
    if (mididirectmode || !midistreamopen) return;
    write_event(MIDI_EVENT_TEMPO | (uint32_t(us) & 0xFFFFFF), nullptr, 0);
}

void midi_out_submit_buffer() {
    const int32_t fill = midibufferfill[midifillbuffer].load();
    if (fill == 0) return;
    midiqueued.fetch_add(1);
    sink()->queue(midifillbuffer, midibuffers[midifillbuffer], fill);
}

void midi_out_hand_over() {
    if (midibufferfill[midifillbuffer].load() != 0) move_to_free_buffer();
}

void midi_out_buffer_done(int32_t buffer) {
    if (buffer < 0 || buffer >= MIDI_BUFFERS) return;
    midiqueued.fetch_sub(1);
    midibufferfill[buffer].store(0);
}

void midi_stream_set_division(int32_t d) { sink()->set_division(d < 1 ? 1 : d); }
void midi_stream_set_tempo(int32_t us) { sink()->set_tempo(us < 1 ? 1 : us); }
void midi_stream_restart() { sink()->restart(); }
void midi_stream_stop() { sink()->stop(); }
void midi_stream_poll() { sink()->poll(); }

// ---- stream walker ----

void midi_walker_reset(midistreamwalker& w) {
    w.count = 0;
    w.offset = 0;
    w.ticksdue = 0;
    w.fraction = 0;
}

void midi_walker_queue(midistreamwalker& w, int buffer, const uint8_t* events, int32_t bytes) {
    if (w.count >= MIDI_BUFFERS) {   // cannot happen with six buffers; hand it back unplayed
        midi_out_buffer_done(buffer);
        return;
    }
    w.order[w.count] = buffer;
    w.data[w.count] = events;
    w.bytes[w.count] = bytes;
    w.count++;
}

namespace {
void retire_first(midistreamwalker& w) {
    const int32_t done = w.order[0];
    for (int i = 1; i < w.count; i++) {
        w.order[i - 1] = w.order[i];
        w.data[i - 1] = w.data[i];
        w.bytes[i - 1] = w.bytes[i];
    }
    w.count--;
    w.offset = 0;
    midi_out_buffer_done(done);
}

void set_walker_tempo(midistreamwalker& w, int32_t tempo, uint32_t rate) {
    if (tempo < 1) tempo = 1;
    // keep the part of a tick already elapsed in proportion
    const uint64_t oldlen = uint64_t(rate) * uint64_t(w.tempo);
    const uint64_t newlen = uint64_t(rate) * uint64_t(tempo);
    if (oldlen) w.fraction = uint64_t((unsigned __int128)w.fraction * newlen / oldlen);
    w.tempo = tempo;
}
}  // namespace

void midi_walker_release_all(midistreamwalker& w) {
    while (w.count > 0) retire_first(w);
    midi_walker_reset(w);
}

void midi_walker_advance(midistreamwalker& w, uint64_t frames, uint32_t rate,
                         void (*dispatch)(uint32_t, const uint8_t*, int32_t, void*),
                         void (*render)(uint32_t, void*), void* user) {
    if (rate == 0) rate = 1;
    for (;;) {
        // every event that is due now
        uint64_t nextdelta = 0;
        bool waiting = false;
        while (w.count > 0) {
            if (w.offset + MIDI_SHORTEVENTBYTES > w.bytes[0]) {
                retire_first(w);
                continue;
            }
            const uint8_t* e = w.data[0] + w.offset;
            const uint32_t delta = get_word(e);
            if (delta > w.ticksdue) {
                nextdelta = delta;
                waiting = true;
                break;
            }
            w.ticksdue -= delta;
            const uint32_t word = get_word(e + 8);
            int32_t size = MIDI_SHORTEVENTBYTES;
            if (word & MIDI_EVENT_LONG) {
                const int32_t len = int32_t(word & 0xFFFFFF);
                size += (len + 3) & ~3;
                if (len <= MIDI_SYSEXMAX && w.offset + size <= w.bytes[0] && dispatch)
                    dispatch(word, e + 12, len, user);
            } else if ((word >> 24) == (MIDI_EVENT_TEMPO >> 24)) {
                set_walker_tempo(w, int32_t(word & 0xFFFFFF), rate);
            } else if (dispatch) {
                dispatch(word, nullptr, 0, user);
            }
            w.offset += size;
        }
        if (frames == 0) return;
        // frames until the next event is due (or all of them)
        const uint64_t perframe = uint64_t(w.division < 1 ? 1 : w.division) * 1000000u;
        const uint64_t ticklen = uint64_t(rate) * uint64_t(w.tempo < 1 ? 1 : w.tempo);
        uint64_t n = frames;
        if (waiting) {
            const unsigned __int128 need = (unsigned __int128)(nextdelta - w.ticksdue) * ticklen - w.fraction;
            const unsigned __int128 f = (need + perframe - 1) / perframe;
            if (f < n) n = uint64_t(f);
            if (n == 0) n = 1;
        }
        if (render) render(uint32_t(n), user);
        const unsigned __int128 acc = (unsigned __int128)n * perframe + w.fraction;
        const unsigned __int128 ticks = acc / ticklen;
        w.fraction = uint64_t(acc % ticklen);
        // ticks keep counting while the queue is empty, so an event that
        // arrives late still plays at its time relative to the last one
        const uint64_t room = UINT64_MAX - w.ticksdue;
        w.ticksdue += ticks > room ? room : uint64_t(ticks);
        frames -= n;
    }
}

// ---- the timed silent sink ----

namespace {
midistreamwalker nullwalker;
int nullrunning = 0;
uint64_t nulllastns = 0;

int null_open(int) { return 0; }
void null_close() {
    midi_walker_release_all(nullwalker);
    nullrunning = 0;
}
void null_send_now(const uint8_t*, int) {}
void null_set_division(int32_t d) { nullwalker.division = d; }
void null_set_tempo(int32_t t) { nullwalker.tempo = t; }
void null_queue(int b, const uint8_t* e, int32_t n) { midi_walker_queue(nullwalker, b, e, n); }
void null_restart() {
    nullrunning = 1;
    nulllastns = plat_counter_ns();
}
void null_stop() { nullrunning = 0; }
void null_poll() {
    if (!nullrunning) return;
    const uint64_t now = plat_counter_ns();
    const uint64_t us = (now - nulllastns) / 1000;
    nulllastns += us * 1000;
    midi_walker_advance(nullwalker, us, 1000000, nullptr, nullptr, nullptr);
}
}  // namespace

const midisink midinullsink = {"silent", null_open,     null_close,   null_send_now, null_set_division,
                               null_set_tempo, null_queue, null_restart, null_stop,     null_poll};
