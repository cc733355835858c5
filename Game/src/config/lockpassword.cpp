// The parental-lock password as the setup file keeps it: a salted SHA-256
// digest in a printable form (see config.h). Used by the setup reader and the
// parental-lock screens. Cost: one hash of a short text.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <random>

#include "config/config.h"

namespace {
constexpr const char* DIGESTPREFIX = "$s1$";
constexpr size_t SALTBYTES = 8;
// 4 + 16 + 1 + 64 = 85 characters without the terminator, so buffers for the text add one.
constexpr size_t DIGESTTEXTLEN = 4 + SALTBYTES * 2 + 1 + 64;   // "$s1$" salt "$" hash

constexpr uint32_t K[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// n must stay within 1..31: with 0 the left shift would be by 32, which is undefined for a 32-bit
// value.
uint32_t rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Folds one 64-byte block into the running state h, so blocks must be passed in message order.
void sha256_block(uint32_t h[8], const uint8_t* p) {
    uint32_t w[64];
    for (int i = 0; i < 16; i++)
        w[i] = uint32_t(p[i * 4]) << 24 | uint32_t(p[i * 4 + 1]) << 16 | uint32_t(p[i * 4 + 2]) << 8 | p[i * 4 + 3];
    // Each new word draws on words 2, 7, 15 and 16 places back, so the schedule has to be filled
    // upward.
    for (int i = 16; i < 64; i++) {
        uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
    for (int i = 0; i < 64; i++) {
        uint32_t t1 = k + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
        uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // The shift runs from the last variable to the first, so each one takes its neighbour's
        // value from before this round.
        k = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    h[5] += f;
    h[6] += g;
    h[7] += k;
}

// Upper-case digits are refused because the digest is written with "%02x" and later compared as
// exact text.
bool is_lower_hex(const char* s, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (!((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'a' && s[i] <= 'f'))) return false;
    return true;
}

// "$s1$" + salt hex + "$" + hex of SHA-256(salt bytes + upper-cased password).
void digest_with_salt(const char* password, const uint8_t salt[SALTBYTES], char* out, size_t outsize) {
    uint8_t buf[SALTBYTES + LOCKPASSWORDLEN];
    // At most 127 characters enter the hash, so salt and password take up to 135 of the 136 bytes
    // in buf.
    size_t n = strnlen(password, LOCKPASSWORDLEN - 1);
    memcpy(buf, salt, SALTBYTES);
    for (size_t i = 0; i < n; i++) buf[SALTBYTES + i] = uint8_t(toupper((unsigned char)password[i]));
    uint8_t hash[32];
    sha256(buf, SALTBYTES + n, hash);
    char text[DIGESTTEXTLEN + 1];
    // pos goes 4, 20, 21, 85 as prefix, salt, separator and hash are added; out needs 86 bytes to
    // receive the whole text.
    int pos = snprintf(text, sizeof text, "%s", DIGESTPREFIX);
    for (size_t i = 0; i < SALTBYTES; i++) pos += snprintf(text + pos, sizeof text - size_t(pos), "%02x", salt[i]);
    pos += snprintf(text + pos, sizeof text - size_t(pos), "$");
    for (int i = 0; i < 32; i++) pos += snprintf(text + pos, sizeof text - size_t(pos), "%02x", hash[i]);
    snprintf(out, outsize, "%s", text);
}
}  // namespace

// Hashes the full 64-byte blocks straight from data, then one or two padded blocks built in tail.
void sha256(const uint8_t* data, size_t size, uint8_t digest[32]) {
    uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    size_t whole = size / 64 * 64;
    for (size_t i = 0; i < whole; i += 64) sha256_block(h, data + i);
    uint8_t tail[128] = {};
    size_t rest = size - whole;
    memcpy(tail, data + whole, rest);
    tail[rest] = 0x80;
    // The padding needs 9 bytes, the 0x80 mark and an 8-byte length: a rest of 55 fits one block,
    // 56 needs two.
    size_t tailsize = rest + 9 <= 64 ? 64 : 128;
    uint64_t bits = uint64_t(size) * 8;
    // The length is in bits with the highest byte first: 13 bytes give 104, so the final byte is
    // 0x68 and the seven before it are 0.
    for (int i = 0; i < 8; i++) tail[tailsize - 1 - i] = uint8_t(bits >> (8 * i));
    sha256_block(h, tail);
    if (tailsize == 128) sha256_block(h, tail + 64);
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 4; j++) digest[i * 4 + j] = uint8_t(h[i] >> (24 - 8 * j));
}

bool lock_password_is_digest(const char* text) {
    // The exact length is checked first, which keeps the fixed offsets below inside the text: salt
    // at 4..19, separator at 20, hash at 21..84.
    if (strlen(text) != DIGESTTEXTLEN || strncmp(text, DIGESTPREFIX, 4) != 0) return false;
    const char* salt = text + 4;
    return is_lower_hex(salt, SALTBYTES * 2) && salt[SALTBYTES * 2] == '$' &&
           is_lower_hex(salt + SALTBYTES * 2 + 1, 64);
}

// The random salt gives the same password a different text on each call, so two results can't be
// compared directly; lock_password_matches reuses the stored salt instead.
void lock_password_digest(const char* password, char* out, size_t outsize) {
    uint8_t salt[SALTBYTES];
    std::random_device rd;
    for (size_t i = 0; i < SALTBYTES; i++) salt[i] = uint8_t(rd());
    digest_with_salt(password, salt, out, outsize);
}

bool lock_password_matches(const char* typed, const char* stored) {
    // Has to come before the form check, which an empty text fails.
    if (!stored[0]) return !typed[0];
    if (!lock_password_is_digest(stored)) return false;
    uint8_t salt[SALTBYTES];
    for (size_t i = 0; i < SALTBYTES; i++) {
        unsigned v = 0;
        // The width of 2 stops each read after one byte's digits: "0a3f" gives 0x0a, then 0x3f.
        sscanf(stored + 4 + i * 2, "%2x", &v);
        salt[i] = uint8_t(v);
    }
    char mine[DIGESTTEXTLEN + 1];
    digest_with_salt(typed, salt, mine, sizeof mine);
    return strcmp(mine, stored) == 0;
}
