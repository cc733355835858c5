// The mixer's image readers: checks of VOC and WAV images when a voice starts,
// and the fetch routines that hand a voice its runs of samples (VOC blocks with
// repeats and extended settings, raw WAV data with a loop). Images are outside
// input: every offset is checked against the image size before it is read.
// Cost: a start walks the VOC block chain once; a fetch is O(blocks skipped).
#include <algorithm>

#include "multivoc_local.h"

namespace {

constexpr char VOCSIGNATURE[] = "Creative Voice File";   // 19 characters
constexpr uint32_t VOCHEADEROFFSET = 20;                 // 16-bit header size
// A fetch that parses this many blocks without finding sound ends the voice:
// a repeat or terminator loop over silent blocks would otherwise spin the
// audio thread for ever.
constexpr int MAXVOCPARSE = 65536;

// Smallest contents of the block types that carry fields.
uint32_t voc_min_length(uint8_t type) {
    switch (type) {
    case 1: return 2;   // time constant, packing
    case 6: return 2;   // repeat count
    case 8: return 4;   // time constant, packing, channels
    case 9: return 12;  // rate, bits, channels, format, reserved
    default: return 0;
    }
}

void hand_out_run(voicerec* v) {
    const uint32_t run = std::min(v->remaining, MAXRUNSAMPLES);
    v->runlength = run << 16;
    v->remaining -= run;
}

// The history indices follow the run: the next run of the same data carries on
// from the last index fed (clamped so a long gap still refills).
void continue_history(voicerec* v) {
    v->lastfed = std::max<int32_t>(-4, v->lastfed - int32_t(v->runlength >> 16));
}

}  // namespace

int32_t mv_open_voc(voicerec* v, const uint8_t* image, uint32_t size, int32_t loopstart, int32_t loopend) {
    if (!image || size < VOCHEADEROFFSET + 2 || memcmp(image, VOCSIGNATURE, 19) != 0) return MV_InvalidVOCFile;
    const uint32_t header = mv_u16(image + VOCHEADEROFFSET);
    if (header > size) return MV_InvalidVOCFile;
    // The chain must stay inside the image up to its end (a terminator, an
    // unknown type or the image's last byte), and the fixed fields must fit.
    for (uint32_t at = header; at < size;) {
        const uint8_t type = image[at];
        if (type == 0 || type > 9) break;
        if (size - at < 4) return MV_InvalidVOCFile;
        const uint32_t len = mv_u24(image + at + 1);
        if (len > size - at - 4 || len < voc_min_length(type)) return MV_InvalidVOCFile;
        if (type == 9 && mv_u32(image + at + 4) == 0) return MV_InvalidVOCFile;
        at += 4 + len;
    }
    v->kind = VOICE_VOC;
    v->bits = 8;
    v->image = image;
    v->imagesize = size;
    v->nextdata = header;
    v->loopcount = 0;
    v->repeatstart = 0;
    v->remaining = 0;
    v->runlength = 0;
    v->position = 0;
    v->samplingrate = 0;
    v->callerloop = loopstart >= 0 && loopend > loopstart;
    v->loopresolved = 0;
    v->loopstart = v->callerloop ? uint32_t(loopstart) : 0;
    v->loopend = v->callerloop ? uint32_t(loopend) : 0;
    v->loopsize = 0;
    v->extpending = 0;
    v->lastblocktype = -1;
    v->fetch = MV_ReadVocChunk;
    return MV_Ok;
}

int32_t mv_open_wav(voicerec* v, const uint8_t* image, uint32_t size, int32_t loopstart, int32_t loopend,
                    uint32_t* rate) {
    if (!image || size < 36 || memcmp(image, "RIFF", 4) != 0 || memcmp(image + 8, "WAVE", 4) != 0 ||
        memcmp(image + 12, "fmt ", 4) != 0)
        return MV_InvalidWAVFile;
    const uint64_t fmtsize = mv_u32(image + 16);
    const uint64_t datahdr = 20 + fmtsize;   // the data chunk follows the fmt chunk directly
    if (fmtsize < 16 || datahdr + 8 > size) return MV_InvalidWAVFile;
    const uint16_t tag = mv_u16(image + 20), channels = mv_u16(image + 22), bits = mv_u16(image + 34);
    const uint32_t samplerate = mv_u32(image + 24);
    if (tag != 1 || channels != 1 || (bits != 8 && bits != 16) || samplerate == 0) return MV_InvalidWAVFile;
    if (memcmp(image + datahdr, "data", 4) != 0) return MV_InvalidWAVFile;
    uint32_t datasize = mv_u32(image + datahdr + 4);
    const uint32_t datastart = uint32_t(datahdr + 8);
    if (datasize > size - datastart) return MV_InvalidWAVFile;
    const uint32_t bps = bits / 8;
    datasize -= datasize % bps;
    const uint32_t n = datasize / bps;

    v->kind = VOICE_WAV;
    v->bits = uint8_t(bits);
    v->image = image;
    v->imagesize = size;
    v->fetch = MV_ReadRawChunk;
    v->callerloop = 0;
    v->loopsize = 0;
    v->loopstart = v->loopend = 0;
    uint32_t firstpass = n;
    if (loopstart >= 0 && uint32_t(loopstart) < n) {
        const uint32_t s = uint32_t(loopstart);
        const uint32_t e = std::min<uint32_t>(uint32_t(std::max(loopend, 0)), n);
        // a loop that ends where it starts would hold a silent voice for ever
        if (e > s) {
            v->callerloop = 1;
            v->loopstart = datastart + s * bps;
            v->loopend = datastart + e * bps;
            v->loopsize = int32_t(e - s);
            firstpass = e;
        }
    }
    v->loopresolved = v->callerloop;
    v->remaining = firstpass;
    v->playing = 1;
    v->position = 0;
    v->runlength = 0;
    v->nextdata = datastart;
    *rate = samplerate;
    return MV_Ok;
}

int MV_ReadRawChunk(voicerec* v) {
    const uint32_t bps = v->bits / 8u;
    if (v->remaining == 0) {
        if (v->loopsize <= 0) {
            v->playing = 0;
            return 0;
        }
        v->remaining = uint32_t(v->loopsize);
        v->nextdata = v->loopstart;
        v->position = 0;
        v->runlength = 0;
        v->lastfed = -1;   // a jump: the history starts again at the loop start
    } else {
        continue_history(v);
    }
    v->position -= v->runlength;
    v->runstart = v->nextdata;
    const uint32_t run = std::min(v->remaining, MAXRUNSAMPLES);
    v->nextdata += run * bps;
    v->runlength = run << 16;
    v->remaining -= run;
    return 1;
}

int MV_ReadVocChunk(voicerec* v) {
    if (v->remaining > 0) {
        v->position -= v->runlength;
        v->runstart += (v->runlength >> 16) * (v->bits / 8u);
        continue_history(v);
        hand_out_run(v);
        return 1;
    }
    if (v->callerloop && v->loopresolved && v->runlength != 0) {
        v->runstart = v->loopstart;
        v->remaining = uint32_t(v->loopsize);
        v->position = 0;
        v->runlength = 0;
        v->lastfed = -1;
        hand_out_run(v);
        return 1;
    }

    v->playing = 1;
    const uint8_t* image = v->image;
    const uint32_t size = v->imagesize;
    for (int budget = MAXVOCPARSE; budget > 0; budget--) {
        const uint32_t at = v->nextdata;
        const uint8_t type = at < size ? image[at] : 0;   // the image's end acts as a terminator
        if (type == 0) {
            // an open repeat before the terminator plays again from its start
            if (v->repeatstart != 0 && v->repeatstart <= at) {
                v->nextdata = v->repeatstart;
                v->lastblocktype = 0;
                continue;
            }
            break;
        }
        if (type > 9 || size - at < 4) break;
        const uint32_t len = mv_u24(image + at + 1);
        if (len > size - at - 4 || len < voc_min_length(type)) break;
        const uint8_t* b = image + at;
        const uint32_t end = at + 4 + len;
        v->nextdata = end;
        const int32_t prevtype = v->lastblocktype;
        v->lastblocktype = type;

        uint32_t rate = 0, datastart = 0, databytes = 0;
        int bits = 8;
        switch (type) {
        case 1: {
            uint32_t packing, channels;
            if (v->extpending) {
                rate = 256000000u / (65536u - v->exttimeconstant);
                packing = uint32_t(v->extpacking);
                channels = uint32_t(v->extchannels);
                v->extpending = 0;
            } else {
                rate = 256000000u / (65536u - uint32_t(b[4]) * 256u);
                packing = b[5];
                channels = 1;
            }
            if (packing != 0 || channels != 1) continue;
            datastart = at + 6;
            databytes = len - 2;
            break;
        }
        case 2:
            if (v->samplingrate == 0) continue;   // nothing to continue from
            datastart = at + 4;
            databytes = len;
            bits = v->bits;
            rate = v->samplingrate;
            break;
        case 6:
            if (!v->callerloop) {
                v->loopcount = mv_u16(b + 4);
                v->repeatstart = end;
            }
            continue;
        case 7:
            if (prevtype == 6) {
                // an empty repeat would loop over nothing
                v->loopcount = 0;
                v->repeatstart = 0;
            } else if (v->loopcount != 0 && v->repeatstart != 0) {
                v->nextdata = v->repeatstart;
                if (v->loopcount < 0xFFFF && --v->loopcount == 0) v->repeatstart = 0;
            } else {
                // a spent count clears the loop start, so the terminator ends the sound
                v->repeatstart = 0;
            }
            continue;
        case 8:
            v->exttimeconstant = mv_u16(b + 4);
            v->extpacking = b[6];
            v->extchannels = b[7] + 1;
            v->extpending = 1;
            continue;
        case 9: {
            rate = mv_u32(b + 4);
            const uint32_t format = mv_u16(b + 10);
            bits = b[8];
            if (b[9] != 1 || rate == 0 || !((bits == 8 && format == 0) || (bits == 16 && format == 4))) continue;
            datastart = at + 16;
            databytes = len - 12;
            break;
        }
        default:   // 3 silence, 4 marker, 5 text
            continue;
        }

        const uint32_t bps = uint32_t(bits) / 8u;
        uint32_t samples = databytes / bps;
        if (samples == 0) continue;
        v->bits = uint8_t(bits);
        v->runstart = datastart;
        mv_set_rate(v, rate);
        if (v->callerloop && !v->loopresolved) {
            // the caller's loop offsets count from this block's first sample
            v->loopresolved = 1;
            const uint32_t s = v->loopstart, e = std::min(v->loopend, samples);
            if (s < e) {
                samples = e;
                v->loopstart = datastart + s * bps;
                v->loopend = datastart + e * bps;
                v->loopsize = int32_t(e - s);
            } else {
                v->callerloop = 0;
            }
        }
        v->position = 0;
        v->runlength = 0;
        v->remaining = samples;
        v->lastfed = -1;
        hand_out_run(v);
        MV_PickMixer(v);
        return 1;
    }
    v->playing = 0;
    return 0;
}
