// Compressed element streams: item writer and readers, block coder and
// decoder. Called by the demo recorder and player, the saved-game writer and
// reader, and the save-slot lister. Work buffers live in the cache.
#include "compress.h"

#include <cstring>

#include "cache1d.h"

uint8_t* streamblock = nullptr;
uint8_t* streamcoded = nullptr;
uint8_t* streamlastbyte = nullptr;
int16_t* streamtable1 = nullptr;
int16_t* streamtable2 = nullptr;

namespace {

uint8_t streamlocks[5];

int16_t rd16(const uint8_t* p) { return (int16_t)(uint16_t)(p[0] | (p[1] << 8)); }
void wr16(uint8_t* p, int32_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

// Appends code v at bitpos, in w - 1 bits when the reader can tell it apart.
void put_code(uint8_t* out, int32_t& bitpos, int32_t v, int32_t s, int32_t m, int32_t w) {
    int32_t half = m / 2 - 1;
    int32_t bits = (v & half) > ((s - 1) & half) ? w - 1 : w;
    uint32_t shifted = (uint32_t)v << (bitpos & 7);
    int32_t first = bitpos >> 3, last = (bitpos + bits - 1) >> 3;
    for (int32_t b = first; b <= last; b++) out[b] |= (uint8_t)(shifted >> (8 * (b - first)));
    bitpos += bits;
}

// Where blocks come from: a file-layer slot or a standard-library stream.
struct byte_source {
    int slot;
    FILE* stream;
    bool read(void* buf, int32_t len) const {
        if (stream) return fread(buf, 1, (size_t)len, stream) == (size_t)len;
        return file_read(slot, buf, len) == len;
    }
};

// Reads and decodes one block into streamblock; -1 when short or damaged.
int32_t read_block(const byte_source& src) {
    uint8_t hdr[2];
    if (!src.read(hdr, 2)) return -1;
    int32_t L = hdr[0] | (hdr[1] << 8);
    if (L < 4 || L > STREAMCODEDMAX) return -1;
    if (!src.read(streamcoded, L)) return -1;
    return lzw_expand_block(L);
}

bool flush_block(int32_t fill, FILE* stream) {
    int32_t L = lzw_compress_block(fill);
    uint8_t hdr[2];
    wr16(hdr, L);
    return fwrite(hdr, 1, 2, stream) == 2 && fwrite(streamcoded, 1, (size_t)L, stream) == (size_t)L;
}

// Element size and count as stored: records over a block are single bytes.
void element_shape(int32_t size, int64_t count, int64_t& k, int64_t& t) {
    k = size;
    t = count;
    if (size > STREAMBLOCKSIZE) {
        k = 1;
        t = (int64_t)size * count;
    }
}

int32_t read_item(void* destination, int32_t size, int32_t count, const byte_source& src) {
    if (size < 0 || count < 0) return -1;
    // A count of 0 was written as a count of 1 (every block of the first
    // element, several when it is larger than a block): consume all of it and
    // copy nothing.
    const bool copy = count > 0;
    int64_t k, t;
    element_shape(size, copy ? count : 1, k, t);
    if (k == 0) return 0;
    uint8_t* dst = (uint8_t*)destination;
    stream_buffers_acquire();
    int64_t i = 0;
    int32_t n = read_block(src);
    int64_t pos = 0;
    if (n < 0 || n % k != 0) goto fail;
    if (copy) memcpy(dst, streamblock, (size_t)k);
    pos = k;
    for (i = 1; i < t; i++) {
        if (pos >= n) {
            n = read_block(src);
            if (n < 0 || n % k != 0) goto fail;
            pos = 0;
        }
        if (copy) {
            uint8_t* e = dst + i * k;
            const uint8_t* prev = e - k;
            const uint8_t* delta = streamblock + pos;
            for (int64_t j = 0; j < k; j++) e[j] = (uint8_t)(prev[j] + delta[j]);
        }
        pos += k;
    }
    stream_buffers_release();
    return n;
fail:
    if (copy) memset(dst + i * k, 0, (size_t)((t - i) * k));
    stream_buffers_release();
    return -1;
}

}  // namespace

void stream_buffers_acquire() {
    // Lock all five first, so allocating one cannot evict another.
    for (uint8_t& l : streamlocks) l = CACHELOCKFIXED;
    if (!streamblock) allocache(&streamblock, STREAMBLOCKSIZE, &streamlocks[0]);
    if (!streamcoded) allocache(&streamcoded, STREAMCODEDSIZE, &streamlocks[1]);
    if (!streamlastbyte) allocache(&streamlastbyte, STREAMCODEDSIZE, &streamlocks[2]);
    if (!streamtable1) allocache(&streamtable1, STREAMCODEDSIZE * 2, &streamlocks[3]);
    if (!streamtable2) allocache(&streamtable2, STREAMCODEDSIZE * 2, &streamlocks[4]);
}

void stream_buffers_release() {
    for (uint8_t& l : streamlocks) l = 1;
}

int32_t lzw_compress_block(int32_t n) {
    const uint8_t* in = streamblock;
    uint8_t* out = streamcoded;
    int16_t* child = streamtable1;
    int16_t* sibling = streamtable2;
    uint8_t* last = streamlastbyte;
    memset(out, 0, STREAMCODEDSIZE);
    for (int32_t b = 0; b < STREAMFIRSTCODE; b++) {
        child[b] = -1;
        last[b] = (uint8_t)b;
    }
    int32_t s = STREAMFIRSTCODE, w = 8, m = 256, bitpos = 32, i = 0, cur = 0;
    do {
        cur = in[i++];
        child[s] = -1;
        sibling[s] = -1;
        // Longest known string, then link string s = it + the next byte. At the
        // end of the input s stays unlinked (its byte would lie past the block).
        while (i < n) {
            uint8_t b = in[i];
            int32_t c = child[cur], prev = -1;
            while (c >= 0 && last[c] != b) {
                prev = c;
                c = sibling[c];
            }
            if (c >= 0) {
                cur = c;
                i++;
                continue;
            }
            last[s] = b;
            if (prev < 0)
                child[cur] = (int16_t)s;
            else
                sibling[prev] = (int16_t)s;
            break;
        }
        put_code(out, bitpos, cur, s, m, w);
        if (++s > m) {
            m <<= 1;
            w++;
        }
    } while (i < n && bitpos < 8 * n);
    put_code(out, bitpos, cur, s, m, w);   // the last code once more; readers never reach it
    int32_t coded = (bitpos + 7) >> 3;
    wr16(out, n);
    if (coded < n) {
        wr16(out + 2, s);
        return coded;
    }
    wr16(out + 2, 0);
    memcpy(out + 4, in, (size_t)n);
    return n + 4;
}

int32_t lzw_expand_block(int32_t L) {
    const uint8_t* in = streamcoded;
    uint8_t* out = streamblock;
    if (L < 4 || L > STREAMCODEDMAX) return -1;
    int32_t n = rd16(in), c = rd16(in + 2);
    if (n < 1 || n > STREAMBLOCKSIZE) return -1;
    if (c == 0) {
        if (L != n + 4) return -1;
        memcpy(out, in + 4, (size_t)n);
        return n;
    }
    // each code yields at least one byte
    if (c <= STREAMFIRSTCODE || c - STREAMFIRSTCODE > n) return -1;
    int16_t* prefix = streamtable1;
    uint8_t* last = streamlastbyte;
    const int64_t limit = 8 * (int64_t)L;
    int32_t s = STREAMFIRSTCODE, w = 8, m = 256, bitpos = 32, done = 0;
    while (s < c) {
        if (bitpos + w > limit) return -1;
        uint32_t raw = 0;
        int32_t first = bitpos >> 3, lastbyte = (bitpos + w - 1) >> 3;
        for (int32_t b = first; b <= lastbyte; b++) raw |= (uint32_t)in[b] << (8 * (b - first));
        int32_t v = (int32_t)((raw >> (bitpos & 7)) & ((1u << w) - 1));
        int32_t half = m / 2 - 1;
        if ((v & half) > ((s - 1) & half)) {
            v &= half;
            bitpos += w - 1;
        } else {
            bitpos += w;
        }
        if (v >= s) return -1;   // not yet defined: a writer never sends it
        prefix[s] = (int16_t)v;
        // Spell v: its length first, then its bytes from the end backwards.
        int32_t len = 1;
        for (int32_t x = v; x >= STREAMFIRSTCODE; x = prefix[x]) len++;
        if (len > n - done) return -1;
        int32_t p = done + len - 1, x = v;
        for (; x >= STREAMFIRSTCODE; x = prefix[x]) out[p--] = last[x];
        out[p] = (uint8_t)x;
        uint8_t head = out[done];
        if (s - 1 >= STREAMFIRSTCODE) last[s - 1] = head;
        last[s] = head;   // for a next code of s itself
        done += len;
        if (++s > m) {
            m <<= 1;
            w++;
        }
    }
    if (done != n) return -1;
    return n;
}

int write_compressed(const void* source, int32_t size, int32_t count, FILE* stream) {
    if (!stream || size < 0 || count < 0) return -1;
    int64_t k, t;
    element_shape(size, count < 1 ? 1 : count, k, t);
    if (k == 0) return 0;
    const uint8_t* src = (const uint8_t*)source;
    bool ok = true;
    stream_buffers_acquire();
    memcpy(streamblock, src, (size_t)k);
    int64_t fill = k;
    if (fill > STREAMBLOCKSIZE - k) {
        ok = flush_block((int32_t)fill, stream) && ok;
        fill = 0;
    }
    for (int64_t i = 1; i < t; i++) {
        const uint8_t* e = src + i * k;
        const uint8_t* prev = e - k;
        uint8_t* d = streamblock + fill;
        for (int64_t j = 0; j < k; j++) d[j] = (uint8_t)(e[j] - prev[j]);
        fill += k;
        if (fill > STREAMBLOCKSIZE - k) {
            ok = flush_block((int32_t)fill, stream) && ok;
            fill = 0;
        }
    }
    if (fill > 0) ok = flush_block((int32_t)fill, stream) && ok;
    stream_buffers_release();
    return ok && !ferror(stream) ? 0 : -1;
}

int32_t read_compressed(void* destination, int32_t size, int32_t count, int slot) {
    if (slot < 0) return -1;
    return read_item(destination, size, count, byte_source{slot, nullptr});
}

int32_t read_compressed_stream(void* destination, int32_t size, int32_t count, FILE* stream) {
    if (!stream) return -1;
    return read_item(destination, size, count, byte_source{-1, stream});
}

int32_t read_compressed_element(void* destination, int32_t length, FILE* stream) {
    if (!stream || length < 0) return -1;
    stream_buffers_acquire();
    int32_t n = read_block(byte_source{-1, stream});
    int32_t copied = -1;
    if (n >= 0) {
        copied = length < n ? length : n;
        memcpy(destination, streamblock, (size_t)copied);
    }
    stream_buffers_release();
    return copied;
}
