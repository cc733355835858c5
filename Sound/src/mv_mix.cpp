// The mixer's arithmetic: the pitch table, the per-frame mix routines (nearest
// sample or 4-point cubic) and the echo network. Runs on the audio thread under
// soundmutex, except MV_PitchScale which starts also use. Per frame and voice:
// one sample read and one or two multiply-adds (plus the history in cubic mode).
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine_hooks.h"
#include "multivoc_local.h"

int32_t cubicinterpolation = 0;
int32_t echosize = 0;

namespace {

// [semitone 0..11][step of 4 cents 0..24] = 65536 x 2^((100 n + 4 f) / 1200), integer part.
struct pitchtablerec {
    uint32_t v[12][25];
    pitchtablerec() {
        for (int n = 0; n < 12; n++)
            for (int f = 0; f < 25; f++) v[n][f] = uint32_t(std::floor(65536.0 * std::exp2((100.0 * n + 4.0 * f) / 1200.0)));
    }
};
const pitchtablerec pitchtable;

// A step above 2^31 could wrap a 16.16 position that sits just below a run's
// end (runs are at most 2^31 in 16.16); a step of 0 would never end a voice.
constexpr uint32_t MAXSTEP = 0x7FFFFFFF;

// ---- echo state (audio thread, under soundmutex) ----
constexpr int ECHODELAYS = 22;
constexpr int32_t echodelayunits[ECHODELAYS] = {170,  169,  227,  340,  568,  796,  797,  978,  1200, 1513, 1514,
                                                1775, 2028, 2265, 2266, 2419, 2620, 2904, 2905, 3033, 3337, 3579};
enum : int {
    D170, D169, D227, D340, D568, D796, D797, D978, D1200, D1513, D1514,
    D1775, D2028, D2265, D2266, D2419, D2620, D2904, D2905, D3033, D3337, D3579,
};
static_assert(sizeof echodelayunits / sizeof echodelayunits[0] == ECHODELAYS);
constexpr double g1 = 0.8701171875, c0 = -0.69921875, ci = -2.0;
constexpr double f1 = 0.622314453125, f2 = -0.5244140625, f3 = 0.53955078125, f4 = -0.50830078125;
constexpr double ga = 0.67578125, gb = 0.646484375;

double* echobuffer = nullptr;
int32_t echopos = 0;
int32_t echorate = 0;            // mix rate the delays were computed for
double echolastright = 0.0;
// Cell offsets from the write position, already reduced modulo the buffer size:
// X(k) at 4 Dk, Y(k) at 4 Dk + 1, and the differences X(k - j) at 4 (Dk - Dj).
struct echooffsets {
    int32_t x2905, x2266, x797, x1514, x3579, x2904, x2265, x1513;
    int32_t y3579, y2904, y2265, y1513;
    int32_t x2620, x2419, x1200, x978, x3337, x3033, x2028, x1775;
    int32_t x568, x796, x170, x340;
    int32_t x568m227, x796m227, x170m169, x340m169;
} eo;

int32_t echo_buffer_size(int32_t rate) { return int32_t(int64_t(rate) * 14320 / 22050); }

inline double& cell(int32_t off) {
    int32_t at = echopos + off;
    if (at >= echosize) at -= echosize;
    return echobuffer[at];
}

// ---- history and sample reads ----
template <bool SIXTEEN>
inline int32_t sample_at(const uint8_t* base, int32_t i) {
    if constexpr (SIXTEEN) return mv_s16(base + 2 * i);
    else return (int32_t(base[i]) - 128) * 256;
}

// Brings the history up to sample i of the current run: the samples after the
// last one fed, or, after a jump (or a step of more than three samples), the
// last four up to i. The newest entry is then always sample i.
template <bool SIXTEEN>
inline void feed_history(voicerec* v, const uint8_t* base, int32_t i) {
    if (i == v->lastfed) return;
    int32_t from = (i < v->lastfed || i - v->lastfed > 3) ? i - 3 : v->lastfed + 1;
    if (from < 0) from = 0;
    for (int32_t j = from; j <= i; j++) {
        v->history[v->ringindex] = sample_at<SIXTEEN>(base, j);
        v->ringindex = (v->ringindex + 1) & 3;
    }
    v->lastfed = i;
}

// Newton's form of the cubic through a (oldest) .. d (newest), evaluated
// between a and b at the position's fraction; products in 64 bits (full-scale
// input would overflow 32), shifts arithmetic.
inline int32_t cubic_value(int64_t a, int64_t b, int64_t c, int64_t d, uint32_t position) {
    const int64_t t = (position >> 1) & 0x7FFF;
    const int64_t e1 = d + 3 * (b - c) - a;
    const int64_t q = (t - 65536) / 6;
    const int64_t e2 = (e1 * q) >> 15;
    const int64_t e3 = e2 - 2 * b + a + c;
    const int64_t e4 = (e3 * ((t - 32768) >> 1)) >> 15;
    const int64_t e5 = e4 - a + b;
    return int32_t(a + ((t * e5) >> 15));
}

template <bool SIXTEEN, bool BOTH, bool CUBIC>
uint32_t mix_frames(voicerec* v, uint32_t position, uint32_t step, uint32_t count, double** outp) {
    const uint8_t* base = v->image + v->runstart;
    double* out = *outp;
    const int stride = mvchannels;
    // one-channel routines write the one side that has a level
    const int32_t onelevel = v->leftlevel ? v->leftlevel : v->rightlevel;
    const double kl = (BOTH ? v->leftlevel : onelevel) / 63.0 / 32768.0;
    const double kr = v->rightlevel / 63.0 / 32768.0;
    if constexpr (CUBIC) {
        // From the fourth sample of a run on, the history holds samples
        // i - 3 .. i of the run itself, so they are read directly; the
        // history is brought up to date once at the end.
        for (uint32_t k = 0; k < count; k++) {
            const int32_t i = int32_t(position >> 16);
            double s;
            if (i >= 3) {
                s = cubic_value(sample_at<SIXTEEN>(base, i - 3), sample_at<SIXTEEN>(base, i - 2),
                                sample_at<SIXTEEN>(base, i - 1), sample_at<SIXTEEN>(base, i), position);
            } else {
                feed_history<SIXTEEN>(v, base, i);
                s = MV_CubicSample(v, position);
            }
            out[0] += s * kl;
            if constexpr (BOTH) out[1] += s * kr;
            out += stride;
            position += step;
        }
        if (count) feed_history<SIXTEEN>(v, base, int32_t((position - step) >> 16));
    } else {
        // the newest history entry is sample i itself, so read it directly and
        // bring the history up to date once at the end
        for (uint32_t k = 0; k < count; k++) {
            const double s = sample_at<SIXTEEN>(base, int32_t(position >> 16));
            out[0] += s * kl;
            if constexpr (BOTH) out[1] += s * kr;
            out += stride;
            position += step;
        }
        if (count) feed_history<SIXTEEN>(v, base, int32_t((position - step) >> 16));
    }
    *outp = out;
    return position;
}

}  // namespace

uint32_t MV_PitchScale(int32_t pitch) {
    if (pitch == 0) return 0x10000;
    int64_t r = int64_t(pitch) % 1200;
    if (r < 0) r += 1200;
    const int64_t octave = (int64_t(pitch) - r) / 1200;
    uint64_t value = pitchtable.v[r / 100][(r % 100) / 4];
    if (octave > 0) value = octave >= 16 ? UINT32_MAX : std::min<uint64_t>(value << octave, UINT32_MAX);
    else if (octave < 0) value = -octave >= 32 ? 0 : value >> -octave;
    return uint32_t(value);
}

void mv_set_rate(voicerec* v, uint32_t rate) {
    v->samplingrate = rate;
    uint64_t step = mvmixrate > 0 ? uint64_t(rate) * v->pitchscale / uint32_t(mvmixrate) : 0;
    v->step = uint32_t(std::clamp<uint64_t>(step, 1, MAXSTEP));
    v->runthreshold = uint64_t(v->step) * 255;
}

void mv_reset_history(voicerec* v) {
    v->lastfed = -1;
    v->ringindex = 0;
    for (int32_t& h : v->history) h = 0;
}

mixfunc mv_pick_mix_routine(int bits, int both, int cubic) {
    static constexpr mixfunc table[2][2][2] = {
        {{mix_frames<false, false, false>, mix_frames<false, false, true>},
         {mix_frames<false, true, false>, mix_frames<false, true, true>}},
        {{mix_frames<true, false, false>, mix_frames<true, false, true>},
         {mix_frames<true, true, false>, mix_frames<true, true, true>}},
    };
    return table[bits == 16][both != 0][cubic != 0];
}

int32_t MV_CubicSample(const voicerec* v, uint32_t position) {
    const int k = v->ringindex;
    return cubic_value(v->history[k], v->history[(k + 1) & 3], v->history[(k + 2) & 3], v->history[(k + 3) & 3],
                       position);
}

void MV_SetupEcho() {
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    const int32_t n = echo_buffer_size(mvmixrate);
    if (echobuffer && echorate == mvmixrate && echosize == n) return;
    MV_FreeEcho();
    if (n <= 0) return;
    echobuffer = static_cast<double*>(calloc(size_t(n), sizeof(double)));
    if (!echobuffer) return;   // no echo rather than no sound
    echosize = n;
    echorate = mvmixrate;
    echopos = 0;
    echolastright = 0.0;
    int32_t dk[ECHODELAYS];
    for (int i = 0; i < ECHODELAYS; i++) dk[i] = int32_t(int64_t(mvmixrate) * echodelayunits[i] / 22050);
    auto x = [&](int k) { return (4 * dk[k]) % n; };
    auto y = [&](int k) { return (4 * dk[k] + 1) % n; };
    auto xd = [&](int k, int j) { return (4 * (dk[k] - dk[j])) % n; };
    eo = {x(D2905), x(D2266), x(D797),  x(D1514), x(D3579), x(D2904), x(D2265), x(D1513),
          y(D3579), y(D2904), y(D2265), y(D1513), x(D2620), x(D2419), x(D1200), x(D978),
          x(D3337), x(D3033), x(D2028), x(D1775), x(D568),  x(D796),  x(D170),  x(D340),
          xd(D568, D227), xd(D796, D227), xd(D170, D169), xd(D340, D169)};
}

void MV_FreeEcho() {
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    free(echobuffer);
    echobuffer = nullptr;
    echosize = 0;
    echorate = 0;
    echopos = 0;
    echolastright = 0.0;
}

void MV_SwitchEchoOff() {
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    echoactive = 0;
    echolevel = 0;
    MV_FreeEcho();
}

double MV_EchoSample(double left, double right, double* rightout) {
    // four damped delay units: every right-hand cell is read before any is written
    const double a = g1 * (c0 * cell(eo.x2905) + ci * left) + (1 - g1) * cell(eo.x3579);
    const double b = g1 * (c0 * cell(eo.x2266) + ci * right) + (1 - g1) * cell(eo.x2904);
    const double c = g1 * (c0 * cell(eo.x797) + ci * left) + (1 - g1) * cell(eo.x2265);
    const double d = g1 * (c0 * cell(eo.x1514) + ci * right) + (1 - g1) * cell(eo.x1513);
    cell(eo.y3579) = a;
    cell(eo.y2904) = b;
    cell(eo.y2265) = c;
    cell(eo.y1513) = d;
    const double m1 = f1 * cell(eo.x2620) + f2 * cell(eo.x2419) + f3 * cell(eo.x1200) + f4 * cell(eo.x978);
    const double m2 = f1 * cell(eo.x3337) + f2 * cell(eo.x3033) + f3 * cell(eo.x2028) + f4 * cell(eo.x1775);
    // four diffusers, again reading before writing
    const double r568 = cell(eo.x568m227), r796 = cell(eo.x796m227);
    const double r170 = cell(eo.x170m169), r340 = cell(eo.x340m169);
    const double w568 = m1 - ga * r568;
    const double w796 = m2 - ga * r796;
    const double w170 = ga * m1 + (1 - ga) * r568 - gb * r170;
    const double w340 = ga * m2 + (1 - ga) * r796 - gb * r340;
    cell(eo.x568) = w568;
    cell(eo.x796) = w796;
    cell(eo.x170) = w170;
    cell(eo.x340) = w340;
    if (++echopos == echosize) echopos = 0;
    *rightout = (w568 + w170) / 3;
    return (w796 + w340) / 3;
}

void mv_apply_echo(double* acc, int channels) {
    MV_SetupEcho();
    if (!echobuffer || echosize == 0) {
        console_log("Error! MV_FPReverb() delay==0\n");
        return;
    }
    const double level = echolevel / 63.0;
    if (channels == 1) {
        for (int i = 0; i < MIXBLOCKFRAMES; i++) {
            double right;
            const double left = MV_EchoSample(acc[i], acc[i], &right);
            acc[i] += 0.5 * (left + echolastright) * level;
            echolastright = right;
        }
    } else {
        for (int i = 0; i < MIXBLOCKFRAMES; i++) {
            double right;
            const double left = MV_EchoSample(acc[2 * i], acc[2 * i + 1], &right);
            acc[2 * i] += left * level;
            acc[2 * i + 1] += right * level;
        }
    }
}
