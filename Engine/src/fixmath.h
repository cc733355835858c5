// Integer helpers for the engine's and the game's fixed-point arithmetic.
// Every product that can leave 32 bits is taken in 64 bits, and results wrap
// or shift exactly as the 32-bit arithmetic of the original formulas did, so
// every machine in a network game computes the same bits. Signed overflow is
// never relied on.
#pragma once
#include <cstdint>

// a * b >> 16, wrapped to 32 bits (two's complement)
constexpr int32_t mulscale16(int32_t a, int32_t b) { return (int32_t)(uint32_t)(((int64_t)a * b) >> 16); }
// a * b >> n for 0 <= n < 64, wrapped to 32 bits
constexpr int32_t mulscale(int32_t a, int32_t b, int n) { return (int32_t)(uint32_t)(((int64_t)a * b) >> n); }
// (a * b + c * d) >> n
constexpr int32_t dmulscale(int32_t a, int32_t b, int32_t c, int32_t d, int n) {
    return (int32_t)(uint32_t)(((int64_t)a * b + (int64_t)c * d) >> n);
}
// (a << n) / b with a 64-bit dividend; b == 0 gives the saturated sign of a
constexpr int32_t divscale(int32_t a, int32_t b, int n) {
    if (b == 0) return a < 0 ? INT32_MIN : INT32_MAX;
    int64_t q = ((int64_t)a * ((int64_t)1 << n)) / b;
    return (int32_t)(uint32_t)q;
}
// a * b / c in 64 bits; c == 0 gives the saturated sign of the product
constexpr int32_t scale(int32_t a, int32_t b, int32_t c) {
    int64_t p = (int64_t)a * b;
    if (c == 0) return p < 0 ? INT32_MIN : INT32_MAX;
    return (int32_t)(uint32_t)(p / c);
}
// 32-bit wrapping add, sub and multiply without signed overflow
constexpr int32_t wadd(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
constexpr int32_t wsub(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }
constexpr int32_t wmul(int32_t a, int32_t b) { return (int32_t)((uint32_t)a * (uint32_t)b); }
// arithmetic right shift of a signed value (defined in C++20)
constexpr int32_t sar(int32_t a, int n) { return a >> n; }
// left shift of a signed value without overflow UB
constexpr int32_t shl(int32_t a, int n) { return (int32_t)((uint32_t)a << n); }
constexpr int32_t klabs(int32_t a) { return a < 0 ? (int32_t)(0u - (uint32_t)a) : a; }
constexpr int32_t ksgn(int32_t a) { return (a > 0) - (a < 0); }
constexpr int32_t clamp32(int64_t v) { return v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : (int32_t)v; }

// ---- exact wide products for map geometry ----
// A difference of two int32 coordinates needs 33 bits, so a cross or dot
// product of two differences (or a sum of two such products) can need 67
// bits. The collision and ray queries and the renderer take them in 128
// bits: results equal the 64-bit ones wherever those do not overflow, and
// never overflow at all. Where the renderer keeps such a result in a 32-bit
// table it saturates it (clamp32s), so coordinates anywhere in the int32
// range draw without undefined behaviour, and ordinary maps exactly as the
// 64-bit formulas do.
__extension__ typedef __int128 int128_t;
constexpr int128_t wide_mul(int64_t a, int64_t b) { return (int128_t)a * b; }
// a * b - c * d, exactly
constexpr int128_t wide_cross(int64_t a, int64_t b, int64_t c, int64_t d) {
    return (int128_t)a * b - (int128_t)c * d;
}
// n / d truncating toward zero; d == 0 gives the saturated sign of n
constexpr int128_t wide_div(int128_t n, int128_t d) {
    if (d == 0) return n < 0 ? (int128_t)INT64_MIN : (int128_t)INT64_MAX;
    return n / d;
}
constexpr int64_t clamp64(int128_t v) {
    return v < (int128_t)INT64_MIN ? INT64_MIN : v > (int128_t)INT64_MAX ? INT64_MAX : (int64_t)v;
}
constexpr int32_t clamp32w(int128_t v) { return clamp32(clamp64(v)); }
// Saturation to -INT32_MAX..INT32_MAX: a value held this way can be negated.
constexpr int32_t clamp32s(int128_t v) { return v < -(int128_t)INT32_MAX ? -INT32_MAX : v > INT32_MAX ? INT32_MAX : (int32_t)v; }
// 64-bit product and sum that wrap, for values of which only the low bits
// are kept (texture coordinates): the low bits equal the exact result's.
constexpr int64_t wmul64(int64_t a, int64_t b) { return (int64_t)((uint64_t)a * (uint64_t)b); }
constexpr int64_t wadd64(int64_t a, int64_t b) { return (int64_t)((uint64_t)a + (uint64_t)b); }
constexpr int64_t wsub64(int64_t a, int64_t b) { return (int64_t)((uint64_t)a - (uint64_t)b); }
