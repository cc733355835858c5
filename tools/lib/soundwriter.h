// Our own sounds: synthesised tones, noise and sweeps, written as WAV files
// (8 or 16 bits, mono or stereo, any rate) and as VOC files block by block
// (every block type, and damaged variants for the reader tests). Used by the
// sound tests, the fuzz seeds and the demo data set.
//
//   std::vector<int16_t> tone = synth_sine(440, 22050, 4410, 0.5);
//   std::vector<uint8_t> wav = build_wav(tone, 1, 16, 22050);
//   voc_writer voc;
//   voc.sound(voc_time_constant(11025), to_unsigned8(tone));
//   voc.terminator();
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "grpwriter.h"

// ---- synthesis (amplitude 0..1 of full scale; deterministic) ----
std::vector<int16_t> synth_sine(double frequency, uint32_t rate, uint32_t count, double amplitude);
std::vector<int16_t> synth_sweep(double from, double to, uint32_t rate, uint32_t count, double amplitude);
std::vector<int16_t> synth_noise(uint32_t count, uint32_t seed, double amplitude);
// Multiplies by a ramp from 1 to 0 over the whole sound (a decaying hit).
void apply_decay(std::vector<int16_t>& samples);
// 16-bit samples as 8-bit unsigned (s >> 8) + 128, and as little-endian bytes.
std::vector<uint8_t> to_unsigned8(std::span<const int16_t> samples);
std::vector<uint8_t> to_bytes16(std::span<const int16_t> samples);

// ---- WAV ----
// Canonical PCM file: "RIFF", "WAVE", a 16-byte "fmt " chunk, then "data".
// `samples` are interleaved frames; 8-bit output takes them through to_unsigned8.
std::vector<uint8_t> build_wav(std::span<const int16_t> samples, uint16_t channels, uint16_t bits, uint32_t rate);

// ---- VOC ----
// Time constant of the classic sound block for a rate: 256 - 1000000 / rate.
uint8_t voc_time_constant(uint32_t rate);
// The rate the mixer derives from that time constant: 256000000 / (65536 - tc x 256).
uint32_t voc_rate_of_time_constant(uint8_t tc);

struct voc_writer {
    std::vector<uint8_t> bytes;
    // The 26-byte header ("Creative Voice File", 0x1A, header size, version, check).
    explicit voc_writer(uint16_t headersize = 26);
    void block(uint8_t type, std::span<const uint8_t> contents);   // any block, as given
    void sound(uint8_t timeconstant, std::span<const uint8_t> samples8, uint8_t packing = 0);   // type 1
    void continuation(std::span<const uint8_t> samples);                                        // type 2
    void silence(uint16_t frames, uint8_t timeconstant);                                         // type 3
    void marker(uint16_t value);                                                                 // type 4
    void text(const std::string& s);                                                             // type 5
    void repeat(uint16_t count);                                                                 // type 6
    void repeat_end();                                                                           // type 7
    void extended(uint16_t timeconstant, uint8_t packing, uint8_t channelsminus1);               // type 8
    void sound9(uint32_t rate, uint8_t bits, uint8_t channels, uint16_t format,
                std::span<const uint8_t> data);                                                  // type 9
    void terminator();                                                                           // type 0
};

// ---- the demo set ----
// The sample files the demo script's sound definitions name.
std::vector<grp_entry> demo_sound_files();
// Seed corpora for the VOC and WAV reader fuzz targets (voc_fuzz, wav_fuzz).
std::vector<std::vector<uint8_t>> voc_fuzz_seeds();
std::vector<std::vector<uint8_t>> wav_fuzz_seeds();
bool write_sound_seeds(const std::string& dir);
