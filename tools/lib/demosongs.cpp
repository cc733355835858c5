// The demo data set's songs: short General MIDI pieces of our own, one for
// the titles and menus, one for each demo level and one spare, written as
// Standard MIDI Files. Each has several tracks and a tempo change and uses
// the song-command controllers the player understands: song or track loop
// points, a track left out by controller 110, a context mark and jump.
#include "demosongs.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "midiwriter.h"

namespace {
constexpr uint16_t DIVISION = 96;
constexpr uint32_t BEAT = DIVISION, BAR = DIVISION * 4, BODY = 8 * BAR;
constexpr int CONDUCTOR = 15, BASS = 1, PAD = 2, LEAD = 3, DRUMS = 9, UNUSED = 4;
// Notes end a little before the next bar line, so a loop point at a bar line
// never jumps away before a note's end was read.
constexpr uint32_t GAP = 6;

struct chord {
    int root;    // semitones above the key
    bool minor;
};

struct songplan {
    const char* name;
    int key;                    // MIDI note of the key's root (bass octave)
    uint32_t tempo, bridgetempo;
    int bassprogram, padprogram, leadprogram;
    chord bars[8];
    int motif[16];              // lead, two bars of eighth notes: semitones above the key + 24, -1 rest
    bool songloop;              // 118/119 around the body; otherwise track loops (116/117)
};

// Events at absolute times, written out in time order (stable, so events of
// one time keep the order they were added in).
struct timeline {
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> events;
    void add(uint32_t at, std::vector<uint8_t> bytes) { events.emplace_back(at, std::move(bytes)); }
    void cc(uint32_t at, int ch, int n, int v) { add(at, {uint8_t(0xB0 | ch), uint8_t(n), uint8_t(v)}); }
    void note(uint32_t at, int ch, int key, int vel, uint32_t len) {
        add(at, {uint8_t(0x90 | ch), uint8_t(key), uint8_t(vel)});
        add(at + len - GAP, {uint8_t(0x80 | ch), uint8_t(key), 0});
    }
    std::vector<uint8_t> write(uint32_t endat) {
        std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        midi_track t;
        uint32_t now = 0;
        for (const auto& [at, bytes] : events) {
            t.delta(at - now);
            t.bytes.insert(t.bytes.end(), bytes.begin(), bytes.end());
            now = at;
        }
        t.end(endat > now ? endat - now : 0);
        return t.bytes;
    }
};

std::vector<uint8_t> tempo_meta(uint32_t us) { return {0xFF, 0x51, 3, uint8_t(us >> 16), uint8_t(us >> 8), uint8_t(us)}; }

std::vector<std::vector<uint8_t>> compose(const songplan& p) {
    const uint32_t length = p.songloop ? BODY + 2 * BAR : BODY;   // a coda after a song loop
    std::vector<std::vector<uint8_t>> tracks;

    timeline cond;
    cond.add(0, {0xFF, 0x58, 4, 4, 2, 24, 8});
    cond.add(0, tempo_meta(p.tempo));
    if (p.songloop) cond.cc(0, CONDUCTOR, 118, 1);            // the body plays twice
    cond.add(4 * BAR, tempo_meta(p.bridgetempo));              // the second half is a little slower
    cond.add(7 * BAR, tempo_meta(p.tempo));
    if (p.songloop) cond.cc(BODY - 1, CONDUCTOR, 119, 127);
    // a device reset of our own is dropped by the player; the reverb choice is kept
    cond.add(0, {0xF0, 10, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7});
    cond.add(0, {0xF0, 10, 0x41, 0x10, 0x42, 0x12, 0x40, 0x01, 0x30, 0x04, 0x0B, 0xF7});
    tracks.push_back(cond.write(length));

    timeline bass;
    bass.add(0, {uint8_t(0xC0 | BASS), uint8_t(p.bassprogram)});
    bass.cc(0, BASS, 7, 100);
    for (uint32_t b = 0; b * BAR < length; b++) {
        const int root = p.key + p.bars[b % 8].root;
        static const int steps[4] = {0, 7, 12, 7};
        for (int q = 0; q < 4; q++) bass.note(b * BAR + uint32_t(q) * BEAT, BASS, root + steps[q], q == 0 ? 104 : 88, BEAT);
    }
    tracks.push_back(bass.write(length));

    // The pad: a context mark (114) at the bridge and a jump (115) after it;
    // the jump is taken only when the song is told to change context.
    timeline pad;
    pad.add(0, {uint8_t(0xC0 | PAD), uint8_t(p.padprogram)});
    pad.cc(0, PAD, 7, 70);
    pad.cc(0, PAD, 91, 80);
    for (uint32_t b = 0; b * BAR < length; b++) {
        const chord& c = p.bars[b % 8];
        const int root = p.key + 12 + c.root;
        if (b == 4) pad.cc(b * BAR, PAD, 114, 1);
        for (int n : {0, c.minor ? 3 : 4, 7}) pad.note(b * BAR, PAD, root + n, 64, BAR);
        if (b == 6) pad.cc(b * BAR + BAR - GAP, PAD, 115, 0);
    }
    tracks.push_back(pad.write(length));

    // The lead: a two-bar motif, written four times or looped by 116/117.
    timeline lead;
    lead.add(0, {uint8_t(0xC0 | LEAD), uint8_t(p.leadprogram)});
    lead.cc(0, LEAD, 7, 96);
    const uint32_t written = p.songloop ? length : 2 * BAR;
    if (!p.songloop) lead.cc(0, LEAD, 116, 3);   // three more times: eight bars
    for (uint32_t at = 0; at < written; at += 2 * BAR)
        for (int i = 0; i < 16; i++)
            if (p.motif[i] >= 0 && at + uint32_t(i) * BEAT / 2 < written)
                lead.note(at + uint32_t(i) * BEAT / 2, LEAD, p.key + 24 + p.motif[i], 100, BEAT / 2 + GAP / 2);
    if (!p.songloop) lead.cc(2 * BAR - 1, LEAD, 117, 127);
    tracks.push_back(lead.write(p.songloop ? length : 2 * BAR));

    // Drums: one bar, looped by 116/117 without a song loop.
    timeline drums;
    const uint32_t drumbars = p.songloop ? length / BAR : 1;
    if (!p.songloop) drums.cc(0, DRUMS, 116, 7);
    for (uint32_t b = 0; b < drumbars; b++) {
        const uint32_t at = b * BAR;
        drums.note(at, DRUMS, 36, 110, BEAT);               // kick
        drums.note(at + 2 * BEAT, DRUMS, 38, 96, BEAT);     // snare
        drums.note(at + 2 * BEAT + BEAT / 2, DRUMS, 36, 90, BEAT / 2);
        for (int e = 0; e < 8; e++) drums.note(at + uint32_t(e) * BEAT / 2, DRUMS, 42, e % 2 ? 50 : 72, BEAT / 2);
    }
    if (!p.songloop) drums.cc(BAR - 1, DRUMS, 117, 127);
    tracks.push_back(drums.write(drumbars * BAR));

    // A sketch track switched off by controller 110: never heard.
    timeline off;
    off.cc(0, UNUSED, 110, 0);
    off.add(0, {uint8_t(0xC0 | UNUSED), 56});
    for (uint32_t b = 0; b < 8; b++) off.note(b * BAR, UNUSED, 84, 127, BAR);
    tracks.push_back(off.write(BODY));
    return tracks;
}

const songplan plans[] = {
    {"TITLE.MID", 45, 600000, 666667, 33, 89, 81,
     {{0, true}, {8, false}, {3, false}, {10, false}, {0, true}, {5, true}, {7, false}, {7, false}},
     {0, -1, 3, 7, 12, -1, 10, 7, 5, -1, 7, 3, 2, -1, 0, -1},
     true},
    {"STREETS.MID", 40, 461538, 500000, 38, 50, 80,
     {{0, false}, {5, false}, {7, false}, {5, false}, {0, false}, {9, true}, {5, false}, {7, false}},
     {12, 11, 12, 7, 4, -1, 7, -1, 9, 7, 5, 4, 2, -1, -1, -1},
     false},
    {"GALLERY.MID", 43, 545455, 600000, 35, 88, 73,
     {{0, true}, {3, false}, {8, false}, {7, true}, {0, true}, {10, false}, {8, false}, {7, false}},
     {7, -1, 10, 12, 15, -1, 12, 10, 7, -1, 5, 3, 2, 3, 5, -1},
     true},
    {"FANFARE.MID", 48, 428571, 500000, 34, 61, 56,
     {{0, false}, {0, false}, {5, false}, {7, false}, {0, false}, {9, true}, {5, false}, {7, false}},
     {0, 4, 7, 12, -1, 12, 11, 12, 7, -1, 9, 7, 4, -1, 0, -1},
     false},
};
}  // namespace

std::vector<uint8_t> build_demo_song(const char* name) {
    for (const songplan& p : plans)
        if (std::string_view(p.name) == name) return build_midi_file(1, DIVISION, compose(p));
    return {};
}

std::vector<grp_entry> demo_song_files() {
    std::vector<grp_entry> e;
    for (const songplan& p : plans) e.push_back({p.name, build_midi_file(1, DIVISION, compose(p))});
    return e;
}
