// Sound synthesis and the WAV and VOC writers (see soundwriter.h). Tools and
// tests only; every sound of the demo set is made here.
#include "soundwriter.h"

#include "demosongs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Generates sounds as 16-bit samples and packs them into WAV or VOC images held in memory. The
// synth functions, mix and apply_decay produce and shape the samples; to_unsigned8 and to_bytes16
// turn them into file bytes. build_wav emits a whole file at once, whereas a voc_writer grows its
// bytes with each call, so blocks appear in call order and the terminator goes last. The demo set
// feeds its VOC files into the fuzz seeds, and write_sound_seeds saves those together with the WAV
// and song seeds.
constexpr double TWO_PI = 6.283185307179586;

// Clamping comes before rounding, so 40000 becomes 32767 instead of wrapping to a negative sample.
int16_t clamp16(double v) { return int16_t(std::lround(std::clamp(v, -32768.0, 32767.0))); }

// Low byte first, ignoring bits above 16: 0x1234 is stored as 34 12. put24 and put32 rely on this
// to write their lower half.
void put16(std::vector<uint8_t>& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put24(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v);
    b.push_back(uint8_t(v >> 16));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v);
    put16(b, v >> 16);
}
void puttag(std::vector<uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; i++) b.push_back(uint8_t(tag[i]));
}

// The shorter input counts as silence past its end. Sums are formed in double and then clamped, so
// 30000 + 10000 saturates at 32767.
std::vector<int16_t> mix(std::span<const int16_t> a, std::span<const int16_t> b) {
    std::vector<int16_t> out(std::max(a.size(), b.size()));
    for (size_t i = 0; i < out.size(); i++)
        out[i] = clamp16(double(i < a.size() ? a[i] : 0) + double(i < b.size() ? b[i] : 0));
    return out;
}

}  // namespace

std::vector<int16_t> synth_sine(double frequency, uint32_t rate, uint32_t count, double amplitude) {
    std::vector<int16_t> s(count);
    for (uint32_t i = 0; i < count; i++) s[i] = clamp16(amplitude * 32767.0 * std::sin(TWO_PI * frequency * i / rate));
    return s;
}

std::vector<int16_t> synth_sweep(double from, double to, uint32_t rate, uint32_t count, double amplitude) {
    std::vector<int16_t> s(count);
    double phase = 0;
    for (uint32_t i = 0; i < count; i++) {
        const double f = from + (to - from) * i / std::max<uint32_t>(count, 1);
        s[i] = clamp16(amplitude * 32767.0 * std::sin(phase));
        // The phase is accumulated because the frequency changes at each sample; computing it as
        // frequency times elapsed time would bend the sweep away from the requested range.
        phase += TWO_PI * f / rate;
    }
    return s;
}

std::vector<int16_t> synth_noise(uint32_t count, uint32_t seed, double amplitude) {
    std::vector<int16_t> s(count);
    uint32_t state = seed;
    for (uint32_t i = 0; i < count; i++) {
        // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same noise everywhere. The
        // upper 16 bits are used because the low bits of such a generator repeat quickly.
        state = state * 1664525u + 1013904223u;
        s[i] = clamp16(amplitude * (int32_t(state >> 16) - 32768));
    }
    return s;
}

void apply_decay(std::vector<int16_t>& samples) {
    const size_t n = samples.size();
    // The last factor is 1/n, not 0: four samples are scaled by 1, 0.75, 0.5 and 0.25. With no
    // samples the loop, and so the division, is skipped.
    for (size_t i = 0; i < n; i++) samples[i] = clamp16(samples[i] * double(n - i) / double(n));
}

std::vector<uint8_t> to_unsigned8(std::span<const int16_t> samples) {
    std::vector<uint8_t> out(samples.size());
    // The shift keeps the sign, so -32768 maps to 0, 0 to 128 and 32767 to 255.
    for (size_t i = 0; i < samples.size(); i++) out[i] = uint8_t((samples[i] >> 8) + 128);
    return out;
}

std::vector<uint8_t> to_bytes16(std::span<const int16_t> samples) {
    std::vector<uint8_t> out;
    out.reserve(samples.size() * 2);
    for (int16_t s : samples) put16(out, uint16_t(s));
    return out;
}

std::vector<uint8_t> build_wav(std::span<const int16_t> samples, uint16_t channels, uint16_t bits, uint32_t rate) {
    // Must be 8 or 16: another value would get 16-bit data under a header that states that value.
    const std::vector<uint8_t> data = bits == 8 ? to_unsigned8(samples) : to_bytes16(samples);
    std::vector<uint8_t> b;
    puttag(b, "RIFF");
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for the
    // data header make 36. With 3600 data bytes it is 3636.
    put32(b, uint32_t(36 + data.size()));
    puttag(b, "WAVE");
    puttag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);
    put16(b, channels);
    put32(b, rate);
    // Bytes per second, then bytes per frame: 22050 Hz mono at 16 bits gives 44100 and 2.
    put32(b, rate * channels * (bits / 8));
    put16(b, uint16_t(channels * (bits / 8)));
    put16(b, bits);
    puttag(b, "data");
    put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

// The rate must not be zero. Integer division makes this approximate: 11025 gives 90, hence 166.
uint8_t voc_time_constant(uint32_t rate) { return uint8_t(256 - 1000000 / rate); }

// 166 comes back as 256000000 / 23040 = 11111, not 11025. The divisor is at least 256, as tc stops
// at 255.
uint32_t voc_rate_of_time_constant(uint8_t tc) { return 256000000u / (65536u - tc * 256u); }

voc_writer::voc_writer(uint16_t headersize) {
    const char sig[] = "Creative Voice File\x1A";
    // Takes 19 letters and the 0x1A but not the literal's closing NUL; three 16-bit words then
    // complete the 26 bytes.
    bytes.assign(sig, sig + 20);
    put16(bytes, headersize);
    put16(bytes, 0x010A);
    // The check word is the complemented version plus 0x1234, cut to 16 bits: 0x1129 here.
    put16(bytes, uint16_t(~0x010A + 0x1234));
    // A larger header size is padded with zeros so that the first block starts at the offset the
    // header states.
    bytes.resize(std::max<size_t>(bytes.size(), headersize), 0);
}

void voc_writer::block(uint8_t type, std::span<const uint8_t> contents) {
    bytes.push_back(type);
    // The size covers the contents only, not the type and size bytes, and has 24 bits, so contents
    // must stay below 16 MiB.
    put24(bytes, uint32_t(contents.size()));
    bytes.insert(bytes.end(), contents.begin(), contents.end());
}

void voc_writer::sound(uint8_t timeconstant, std::span<const uint8_t> samples8, uint8_t packing) {
    std::vector<uint8_t> c = {timeconstant, packing};
    c.insert(c.end(), samples8.begin(), samples8.end());
    block(1, c);
}

void voc_writer::continuation(std::span<const uint8_t> samples) { block(2, samples); }

void voc_writer::silence(uint16_t frames, uint8_t timeconstant) {
    std::vector<uint8_t> c;
    // The format stores the length less one: 200 frames become 199, and 0 would wrap to 65535.
    put16(c, uint16_t(frames - 1));
    c.push_back(timeconstant);
    block(3, c);
}

void voc_writer::marker(uint16_t value) {
    std::vector<uint8_t> c;
    put16(c, value);
    block(4, c);
}

void voc_writer::text(const std::string& s) {
    std::vector<uint8_t> c(s.begin(), s.end());
    // The closing NUL counts towards the block size, so "thud" takes 5 bytes.
    c.push_back(0);
    block(5, c);
}

void voc_writer::repeat(uint16_t count) {
    std::vector<uint8_t> c;
    put16(c, count);
    block(6, c);
}

void voc_writer::repeat_end() { block(7, {}); }

void voc_writer::extended(uint16_t timeconstant, uint8_t packing, uint8_t channelsminus1) {
    std::vector<uint8_t> c;
    put16(c, timeconstant);
    c.push_back(packing);
    c.push_back(channelsminus1);
    block(8, c);
}

void voc_writer::sound9(uint32_t rate, uint8_t bits, uint8_t channels, uint16_t format,
                        std::span<const uint8_t> data) {
    std::vector<uint8_t> c;
    put32(c, rate);
    c.push_back(bits);
    c.push_back(channels);
    put16(c, format);
    // Four reserved bytes complete the 12 that precede the samples.
    put32(c, 0);
    c.insert(c.end(), data.begin(), data.end());
    block(9, c);
}

// A lone type byte without a size, which is why it bypasses block().
void voc_writer::terminator() { bytes.push_back(0); }

std::vector<grp_entry> demo_sound_files() {
    std::vector<grp_entry> files;
    {   // a short high blip
        std::vector<int16_t> s = synth_sine(880, 22050, 1800, 0.6);
        apply_decay(s);
        files.push_back({"BLIP.WAV", build_wav(s, 1, 16, 22050)});
    }
    {   // a low thud: a falling sweep under noise, as a VOC of a sound block,
        // a short silence and a continuation
        std::vector<int16_t> s = mix(synth_sweep(140, 40, 11025, 3000, 0.8), synth_noise(3000, 7, 0.25));
        apply_decay(s);
        const std::vector<uint8_t> u = to_unsigned8(s);
        voc_writer v;
        v.text("thud");
        v.sound(voc_time_constant(11025), std::span(u).first(2000));
        // A continuation has no rate of its own, so it must follow the sound block it extends.
        v.continuation(std::span(u).subspan(2000));
        v.silence(200, voc_time_constant(11025));
        v.terminator();
        files.push_back({"THUD.VOC", v.bytes});
    }
    {   // a falling zap
        std::vector<int16_t> s = synth_sweep(1800, 300, 22050, 5000, 0.5);
        apply_decay(s);
        files.push_back({"ZAP.WAV", build_wav(s, 1, 16, 22050)});
    }
    {   // a two-tone chime, 8-bit
        std::vector<int16_t> s = mix(synth_sine(660, 11025, 6600, 0.35), synth_sine(990, 11025, 6600, 0.3));
        apply_decay(s);
        files.push_back({"CHIME.WAV", build_wav(s, 1, 8, 11025)});
    }
    {   // a click: a few milliseconds of noise
        std::vector<int16_t> s = synth_noise(160, 3, 0.7);
        apply_decay(s);
        files.push_back({"CLICK.WAV", build_wav(s, 1, 8, 8000)});
    }
    {   // a whoosh: noise under a rising sweep
        std::vector<int16_t> s = mix(synth_noise(12000, 11, 0.3), synth_sweep(200, 900, 44100, 12000, 0.15));
        apply_decay(s);
        files.push_back({"WHOOSH.WAV", build_wav(s, 1, 16, 44100)});
    }
    {   // a growl: low tones with noise, as a VOC of an extended block and a
        // 16-bit sound block
        std::vector<int16_t> s = mix(mix(synth_sine(85, 16000, 8000, 0.4), synth_sine(127, 16000, 8000, 0.25)),
                                     synth_noise(8000, 5, 0.15));
        apply_decay(s);
        voc_writer v;
        const std::vector<uint8_t> u = to_unsigned8(std::span(s).first(4000));
        // The extended block's constant has 16 bits: 65536 - 16000 = 49536. It takes precedence
        // over the one in the next sound block, which can therefore be 0.
        v.extended(uint16_t(65536 - 256000000 / 16000), 0, 0);
        v.sound(0, u);
        v.marker(1);
        v.sound9(16000, 16, 1, 4, to_bytes16(std::span(s).subspan(4000)));
        v.terminator();
        files.push_back({"GROWL.VOC", v.bytes});
    }
    {   // a steady hum that loops without a click: whole periods of 120 Hz
        // One second holds 120 full periods, so the end meets the start. A decay would break that.
        files.push_back({"HUM.WAV", build_wav(synth_sine(120, 22050, 22050, 0.3), 1, 16, 22050)});
    }
    return files;
}

std::vector<std::vector<uint8_t>> voc_fuzz_seeds() {
    std::vector<std::vector<uint8_t>> seeds;
    for (const grp_entry& e : demo_sound_files())
        if (e.name.ends_with(".VOC")) seeds.push_back(e.data);
    const std::vector<uint8_t> u = to_unsigned8(synth_sine(500, 8000, 300, 0.5));
    voc_writer v;
    v.repeat(2);
    v.sound(voc_time_constant(8000), u);
    v.repeat_end();
    v.extended(60000, 0, 1);   // stereo: skipped
    v.sound(0, u);
    v.sound9(8000, 8, 1, 0, u);
    // 0xFFFF is the format's value for endless repetition.
    v.repeat(0xFFFF);
    v.continuation(u);
    v.repeat_end();
    v.terminator();
    seeds.push_back(v.bytes);
    return seeds;
}

std::vector<std::vector<uint8_t>> wav_fuzz_seeds() {
    const std::vector<int16_t> tone = synth_sine(440, 11025, 400, 0.5);
    // The tone isn't resampled: the same 400 samples play faster at higher rates, and in stereo
    // they form 200 frames.
    return {build_wav(tone, 1, 8, 11025), build_wav(tone, 1, 16, 22050), build_wav(tone, 2, 16, 44100)};
}

bool write_sound_seeds(const std::string& dir) {
    std::vector<std::vector<uint8_t>> songs;
    for (const grp_entry& f : demo_song_files()) songs.push_back(f.data);
    const std::pair<const char*, std::vector<std::vector<uint8_t>>> sets[] = {
        {"voc_fuzz", voc_fuzz_seeds()}, {"wav_fuzz", wav_fuzz_seeds()}, {"midi_fuzz", songs}};
    for (const auto& [target, seeds] : sets) {
        const std::string sub = dir + "/" + target;
        mkdir(sub.c_str(), 0755);
        for (size_t i = 0; i < seeds.size(); i++) {
            char name[32];
            snprintf(name, sizeof name, "/seed%02zu", i);
            // Stops at the first failure, leaving later seeds and folders unwritten.
            if (!write_file_bytes(sub + name, seeds[i])) return false;
        }
    }
    return true;
}
