// Compressed element streams: the delta-coded, LZW-coded blocks in which
// saved games and demos are written. Each call writes or reads one item, an
// array of `count` elements of `size` bytes, as blocks of at most 16384 bytes:
//   uint16 L, then L bytes of coded block: int16 n (decoded bytes, 1..16384),
//   int16 c (0 stored, else 256 + number of codes), then the n bytes or the codes.
// Streams are files players exchange: readers refuse any block the writer
// cannot have made (lengths, counts, codes) and never decode out of bounds.
#pragma once
#include <cstdint>
#include <cstdio>

inline constexpr int32_t STREAMBLOCKSIZE = 16384;          // decoded bytes per block at most
inline constexpr int32_t STREAMCODEDMAX = STREAMBLOCKSIZE + 4;   // largest L a writer makes
inline constexpr int32_t STREAMCODEDSIZE = 17408;           // coded buffer and string tables
inline constexpr int32_t STREAMFIRSTCODE = 256;             // first string number after the bytes
static_assert(STREAMFIRSTCODE + STREAMBLOCKSIZE <= STREAMCODEDSIZE, "string tables hold one string per code");
static_assert(STREAMCODEDSIZE <= 32767, "string numbers are kept in int16 tables");

// Writes one item. A count of 0 writes the first element as for a count of 1.
// Returns 0, or -1 when the stream refused a write (the caller must not report
// the file as written).
int write_compressed(const void* source, int32_t size, int32_t count, FILE* stream);

// Reads one item (size x count bytes) from an open file-layer slot. Returns
// the decoded length of the last block read, or -1 for a truncated or damaged
// stream, in which case the rest of the destination is zeroed. A count of 0
// consumes what the writer wrote for it (the first element, in as many blocks
// as it takes) and copies nothing.
int32_t read_compressed(void* destination, int32_t size, int32_t count, int slot);
// The same from a standard-library stream.
int32_t read_compressed_stream(void* destination, int32_t size, int32_t count, FILE* stream);

// Reads one block and copies its first `length` decoded bytes (no delta
// decoding). Returns the bytes copied (at most the block's length) or -1.
int32_t read_compressed_element(void* destination, int32_t length, FILE* stream);

// The work buffers: cache objects, locked 200 during a call and 1 between
// calls, so the cache may evict them (they are allocated again when needed).
extern uint8_t* streamblock;     // STREAMBLOCKSIZE decoded bytes
extern uint8_t* streamcoded;     // STREAMCODEDSIZE coded bytes
extern uint8_t* streamlastbyte;  // STREAMCODEDSIZE: each string's last byte
extern int16_t* streamtable1;    // STREAMCODEDSIZE: first child (coding) or prefix (decoding)
extern int16_t* streamtable2;    // STREAMCODEDSIZE: next sibling (coding)
void stream_buffers_acquire();   // allocates what the cache evicted, locks all at 200
void stream_buffers_release();   // locks all at 1

// Codes the n bytes of streamblock into streamcoded; returns L (bytes of the
// coded block including its 4-byte header). Buffers must be acquired.
int32_t lzw_compress_block(int32_t n);
// Decodes the L bytes of streamcoded into streamblock; returns n, or -1 when
// the block is not one a writer can make.
int32_t lzw_expand_block(int32_t L);
