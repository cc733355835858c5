// Writers of remote-sound lump files (see rtswriter.h). Called by vaskgen and
// the RTS tests; the taunts are synthesized here.
#include "rtswriter.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "grpwriter.h"
#include "soundwriter.h"

namespace {
// Low byte first: 100000 (0x186A0) is stored as A0 86 01 00. The vector must already reach at + 4.
void put32(std::vector<uint8_t>& v, size_t at, int32_t x) {
    for (int i = 0; i < 4; i++) v[at + i] = (uint8_t)((uint32_t)x >> (8 * i));
}
}  // namespace

// The 12 header bytes are reserved first and filled in last, when the directory position is known.
// Lumps of 3 and 4 bytes land at 12 and 15, the directory at 19, and the file is 19 + 2 * 16 = 51
// bytes long.
std::vector<uint8_t> build_rts(const std::vector<rts_lump>& lumps) {
    std::vector<uint8_t> out(12, 0);
    memcpy(out.data(), "IWAD", 4);
    std::vector<int32_t> offsets;
    for (const rts_lump& l : lumps) {
        offsets.push_back((int32_t)out.size());
        out.insert(out.end(), l.bytes.begin(), l.bytes.end());
    }
    // Taken before the loop below makes the file longer.
    const int32_t dirpos = (int32_t)out.size();
    for (size_t i = 0; i < lumps.size(); i++) {
        const size_t at = out.size();
        // The zero fill pads short names; a name of 8 or more characters fills its field with no
        // terminator.
        out.resize(at + 16, 0);
        put32(out, at, offsets[i]);
        put32(out, at + 4, (int32_t)lumps[i].bytes.size());
        memcpy(&out[at + 8], lumps[i].name.data(), lumps[i].name.size() < 8 ? lumps[i].name.size() : 8);
    }
    put32(out, 4, (int32_t)lumps.size());
    put32(out, 8, dirpos);
    return out;
}

std::vector<rts_lump> demo_rts_lumps() {
    std::vector<rts_lump> lumps;
    lumps.push_back({"RTSHEAD", {'V', 'A', 'S', 'K'}});   // lump 0 is never played
    for (int i = 1; i <= 10; i++) {
        // a rising or falling two-part call, a little different for each key
        const double base = 300 + 60 * i;
        // Odd keys rise, even ones fall: 360 to 648 for i = 1, 420 to 231 for i = 2.
        std::vector<int16_t> s = synth_sweep(base, base * (i % 2 ? 1.8 : 0.55), 11025, 2600 + 200 * i, 0.55);
        std::vector<int16_t> tail = synth_sine(base * 1.5, 11025, 1500, 0.4);
        s.insert(s.end(), tail.begin(), tail.end());
        // Applied after joining, so both parts share one decay.
        apply_decay(s);
        char name[9];
        snprintf(name, sizeof name, "TAUNT%02d", i);
        // Odd keys become 8-bit VOC, even ones 16-bit WAV, so the set holds both formats.
        if (i % 2) {
            const std::vector<uint8_t> u = to_unsigned8(s);
            voc_writer v;
            v.sound(voc_time_constant(11025), u);
            v.terminator();
            lumps.push_back({name, v.bytes});
        } else {
            lumps.push_back({name, build_wav(s, 1, 16, 11025)});
        }
    }
    return lumps;
}

bool write_demo_rts(const std::string& dir) { return write_file_bytes(dir + "/" + DEMORTSNAME, build_rts(demo_rts_lumps())); }

bool write_rts_seeds(const std::string& dir) {
    const std::string d = dir + "/rts_fuzz";
    mkdir(d.c_str(), 0755);
    std::vector<rts_lump> small = {{"ZERO", {1, 2, 3}}, {"ONE", {0x43, 'r', 'e', 'a'}}};
    std::vector<uint8_t> damaged = build_rts(small);
    // Replaces the 2 that build_rts put there; the directory itself still has two entries.
    put32(damaged, 4, 100000);   // a count the file cannot hold
    // && stops at the first file that fails, and the later ones are not written.
    return write_file_bytes(d + "/empty.rts", build_rts({})) && write_file_bytes(d + "/small.rts", build_rts(small)) &&
           write_file_bytes(d + "/demo.rts", build_rts(demo_rts_lumps())) &&
           write_file_bytes(d + "/damaged.rts", damaged);
}
