// Horizontal span loops of flats, floor sprites and the overhead map, and the
// small buffer routines (pattern fill, stepped int16 fill, forward copy).
#include <cassert>

#include "render_local.h"
#include "tables.h"

namespace {
inline uint32_t span_texel_index(uint32_t u, uint32_t v) {
    return ((u >> (32 - spanxbits)) << spanybits) | (v >> (32 - spanybits));
}
}  // namespace

// Aligned to a cache line, so the loop lies the same way in every build: its
// cost moved by a fifth between builds that changed only unrelated code.
[[gnu::aligned(64)]] void draw_span_backward(int32_t n, int32_t shadeoffset, uint32_t v, uint32_t u, uint8_t* dest) {
    const uint8_t* shade = spanshadebase + shadeoffset;
    const uint8_t* tex = spantexels;
    const uint32_t du = spanustep, dv = spanvstep;
    // The texel ((u >> (32 - xbits)) << ybits) | (v >> (32 - ybits)), with u's
    // top bits masked in place and moved by one shift (xbits + ybits <= 30):
    // two shifts by a register per pixel instead of three.
    assert(spanxbits >= 1 && spanybits >= 1 && spanxbits + spanybits <= 30);
    const int ys = 32 - spanybits, us = 32 - spanxbits - spanybits;
    const uint32_t umask = ~(uint32_t)0 << (32 - spanxbits);
    // Four pixels a turn: a quarter of the loop branches, four independent
    // texel fetches in flight. The four pixels' u and v are lanes of two
    // vectors, so their steps, masks and shifts take one vector operation
    // each instead of four scalar ones juggling the shift register.
    typedef uint32_t u32x4 __attribute__((vector_size(16)));
    u32x4 U = {u, u - du, u - 2 * du, u - 3 * du}, V = {v, v - dv, v - 2 * dv, v - 3 * dv};
    const u32x4 dU = {4 * du, 4 * du, 4 * du, 4 * du}, dV = {4 * dv, 4 * dv, 4 * dv, 4 * dv};
    int32_t i = 0;
    for (; i + 3 <= n; i += 4) {
        const u32x4 t = ((U & umask) >> us) | (V >> ys);
        dest[0] = shade[tex[t[0]]], dest[-1] = shade[tex[t[1]]], dest[-2] = shade[tex[t[2]]],
        dest[-3] = shade[tex[t[3]]];
        U -= dU, V -= dV;
        dest -= 4;
    }
    u = U[0], v = V[0];
    for (; i <= n; i++) {
        *dest-- = shade[tex[((u & umask) >> us) | (v >> ys)]];
        u -= du;
        v -= dv;
    }
}

void draw_span_masked(uint32_t u, int32_t count, uint32_t v, uint8_t* dest, const uint8_t* shade) {
    for (int32_t i = 0; i < count; i++, dest++) {
        uint8_t t = spantexels[span_texel_index(u, v)];
        if (t != 255) *dest = shade[t];
        u += spanustep;
        v += spanvstep;
    }
}

void draw_span_translucent(uint32_t u, int32_t count, uint32_t v, uint8_t* dest, const uint8_t* shade) {
    const uint8_t* blend = blendtable;
    if (blend == nullptr) {
        draw_span_masked(u, count, v, dest, shade);
        return;
    }
    for (int32_t i = 0; i < count; i++, dest++) {
        uint8_t t = spantexels[span_texel_index(u, v)];
        if (t != 255) {
            uint32_t c = shade[t];
            *dest = blendorder ? blend[(c << 8) | *dest] : blend[((uint32_t)*dest << 8) | c];
        }
        u += spanustep;
        v += spanvstep;
    }
}

void fill_pattern32(uint8_t* dest, int32_t nbytes, uint32_t value) {
    for (int32_t i = 0; i < nbytes; i++) dest[i] = (uint8_t)(value >> (8 * (i & 3)));
}

void fill_shorts_stepped(int16_t* dest, int32_t n, int32_t start, int32_t step) {
    for (int32_t i = 0; i < n; i++) dest[i] = (int16_t)(wadd(start, wmul(i, step)) >> 16);
}

void copy_bytes_forward(const uint8_t* src, uint8_t* dest, int32_t n) {
    // one byte at a time: an overlapping forward copy repeats the source
    for (int32_t i = 0; i < n; i++) dest[i] = src[i];
}
