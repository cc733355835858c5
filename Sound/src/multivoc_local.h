// The mixer's own records and routines, shared by its voice pool
// (multivoc.cpp), the image readers (mv_formats.cpp) and the arithmetic
// (mv_mix.cpp). Nothing outside Sound/src includes this.
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>

#include "multivoc.h"

static_assert(std::endian::native == std::endian::little, "samples are read as little-endian words");

inline constexpr int32_t VOICE_VOC = 1, VOICE_WAV = 3;

struct voicerec;
// Gives the voice its next run of samples: 1 while there is sound, 0 at the end.
using fetchfunc = int (*)(voicerec* v);
// Adds `count` frames of the current run into the accumulator at *out, from
// 16.16 `position` by `step`; returns the new position and advances *out.
using mixfunc = uint32_t (*)(voicerec* v, uint32_t position, uint32_t step, uint32_t count, double** out);

struct voicerec {
    voicerec* next;
    voicerec* prev;
    int32_t kind;            // VOICE_VOC or VOICE_WAV
    uint8_t bits;            // 8 or 16 for the run being played
    fetchfunc fetch;         // null only for the list heads
    mixfunc mix;
    // The image and offsets into it. Every offset that a run reads from has
    // been checked against `imagesize` by the fetchers.
    const uint8_t* image;
    uint32_t imagesize;
    uint32_t nextdata;       // VOC: next block header; WAV: next sample to fetch
    // Caller's loop: offsets in samples from the first sound data until
    // resolved (VOC: against the first block played), then image offsets.
    int32_t callerloop;      // 1 when the caller asked for a loop
    int32_t loopresolved;
    uint32_t loopstart, loopend;
    int32_t loopcount;       // VOC repeat blocks
    uint32_t repeatstart;    // VOC: block after the repeat start, 0 = none
    int32_t loopsize;        // samples
    uint32_t remaining;      // samples of the current block not yet handed out
    uint32_t pitchscale;     // 16.16
    uint64_t runthreshold;   // step x 255 (64 bits: high steps must not wrap)
    uint32_t runstart;       // image offset of the current run's first sample
    uint32_t runlength;      // samples in the run << 16
    uint32_t samplingrate;
    uint32_t step;           // 16.16
    uint32_t position;       // 16.16 relative to the run start
    int32_t playing;
    int32_t handle;
    int32_t priority;
    int32_t leftlevel, rightlevel;   // 0..63 x master / 255
    // History for the cubic interpolation (and the nearest sample): indices
    // are relative to the current run; a jump sets lastfed to -1.
    int32_t lastfed;
    int32_t ringindex;
    int32_t history[4];
    int32_t callervalue;
    // VOC parse state: an extended block's settings for the next sound block,
    // and the type of the block parsed last.
    int32_t extpending;
    uint32_t exttimeconstant;
    int32_t extpacking, extchannels;
    int32_t lastblocktype;
};

// ---- mv_mix.cpp ----
// Sets step and run threshold from the rate and the voice's pitch scale.
void mv_set_rate(voicerec* v, uint32_t rate);
mixfunc mv_pick_mix_routine(int bits, int both, int cubic);
void mv_reset_history(voicerec* v);
// The echo pass over the accumulator (channels x 256 doubles), under soundmutex.
void mv_apply_echo(double* accumulator, int channels);
int32_t MV_CubicSample(const voicerec* v, uint32_t position);
double MV_EchoSample(double left, double right, double* rightout);

// ---- mv_formats.cpp ----
int MV_ReadVocChunk(voicerec* v);
int MV_ReadRawChunk(voicerec* v);
// Checks an image and fills the voice's image fields; MV_Ok or the error code.
int32_t mv_open_voc(voicerec* v, const uint8_t* image, uint32_t size, int32_t loopstart, int32_t loopend);
int32_t mv_open_wav(voicerec* v, const uint8_t* image, uint32_t size, int32_t loopstart, int32_t loopend,
                    uint32_t* rate);

// ---- multivoc.cpp ----
void MV_PickMixer(voicerec* v);

inline uint16_t mv_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t mv_u24(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16); }
inline uint32_t mv_u32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16) | uint32_t(p[3]) << 24; }
inline int16_t mv_s16(const uint8_t* p) {
    int16_t s;
    memcpy(&s, p, 2);
    return s;
}
