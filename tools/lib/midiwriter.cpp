// Standard MIDI File writer (see midiwriter.h).
#include "midiwriter.h"

// Seven-bit groups come off the low end, so tmp holds them backwards and the second loop emits the
// most significant first. Each byte but the last carries 0x80. 200 gives 0x48, then 0x81, written
// as 81 48; zero still yields one byte, and five groups cover all 32 bits.
std::vector<uint8_t> midi_vlq(uint32_t value) {
    uint8_t tmp[5];
    int n = 0;
    tmp[n++] = uint8_t(value & 0x7F);
    while ((value >>= 7) != 0 && n < 5) tmp[n++] = uint8_t(0x80 | (value & 0x7F));
    std::vector<uint8_t> out;
    while (n > 0) out.push_back(tmp[--n]);
    return out;
}

void midi_track::delta(uint32_t ticks) {
    for (uint8_t b : midi_vlq(ticks)) bytes.push_back(b);
}

void midi_track::raw(uint32_t dt, std::initializer_list<uint8_t> event) {
    delta(dt);
    bytes.insert(bytes.end(), event);
}

// Masking keeps data bytes below 0x80, where they can't be read as a status byte. Out-of-range
// arguments wrap: channel 16 becomes 0.
void midi_track::note_on(uint32_t dt, int c, int k, int v) {
    raw(dt, {uint8_t(0x90 | (c & 15)), uint8_t(k & 0x7F), uint8_t(v & 0x7F)});
}
void midi_track::note_off(uint32_t dt, int c, int k) { raw(dt, {uint8_t(0x80 | (c & 15)), uint8_t(k & 0x7F), 0}); }
void midi_track::controller(uint32_t dt, int c, int n, int v) {
    raw(dt, {uint8_t(0xB0 | (c & 15)), uint8_t(n & 0x7F), uint8_t(v & 0x7F)});
}
void midi_track::program(uint32_t dt, int c, int p) { raw(dt, {uint8_t(0xC0 | (c & 15)), uint8_t(p & 0x7F)}); }
// Low seven bits go first: the centre, 8192, becomes 00 40.
void midi_track::pitch_bend(uint32_t dt, int c, int v) {
    raw(dt, {uint8_t(0xE0 | (c & 15)), uint8_t(v & 0x7F), uint8_t((v >> 7) & 0x7F)});
}

// The tempo has three bytes, high first: 500000 is written as 07 A1 20.
void midi_track::tempo(uint32_t dt, uint32_t us) {
    meta(dt, 0x51, {uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)});
}

// The unit is a power of two, so 6/8 is beats 6, unitpower 3.
void midi_track::time_signature(uint32_t dt, int beats, int unitpower) {
    meta(dt, 0x58, {uint8_t(beats), uint8_t(unitpower), 24, 8});
}

void midi_track::meta(uint32_t dt, uint8_t type, const std::vector<uint8_t>& data) {
    raw(dt, {0xFF, type});
    for (uint8_t b : midi_vlq(uint32_t(data.size()))) bytes.push_back(b);
    bytes.insert(bytes.end(), data.begin(), data.end());
}

void midi_track::sysex(uint32_t dt, const std::vector<uint8_t>& data) {
    raw(dt, {0xF0});
    for (uint8_t b : midi_vlq(uint32_t(data.size()))) bytes.push_back(b);
    bytes.insert(bytes.end(), data.begin(), data.end());
}

void midi_track::end(uint32_t dt) { meta(dt, 0x2F, {}); }

// Header numbers are big-endian. Tracks are copied as they are with only their length computed, so
// each must already finish with its own end event.
std::vector<uint8_t> build_midi_file(int format, uint16_t division, const std::vector<std::vector<uint8_t>>& tracks) {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    auto put16 = [&](uint32_t v) {
        out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    };
    put16(uint32_t(format));
    put16(uint32_t(tracks.size()));
    put16(division);
    for (const auto& t : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        const uint32_t n = uint32_t(t.size());
        out.insert(out.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}
