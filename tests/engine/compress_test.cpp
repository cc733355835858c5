// Compressed element streams: the stored byte format, round trips through
// stdio streams and file-layer slots, and refusal of damaged streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <unistd.h>
#include <random>
#include <string>
#include <vector>

#include "cache1d.h"
#include "compress.h"

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

namespace {

// Every test gets a fresh 1 MiB cache, because the stream code keeps its work buffers there. A
// failed assertion in SetUp keeps the test body from running without a cache.
class Stream : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(cache_start_sized(1 << 20), 0); }
    void TearDown() override { cache_free(); }
};

// The temporary file starts empty, so the position after writing is the length of the item. The
// reread bytes can then be compared one by one or damaged in memory.
bytes write_item(const void* src, int32_t size, int32_t count) {
    FILE* f = tmpfile();
    EXPECT_EQ(write_compressed(src, size, count, f), 0);
    bytes out((size_t)ftell(f));
    rewind(f);
    EXPECT_EQ(fread(out.data(), 1, out.size(), f), out.size());
    fclose(f);
    return out;
}

// Rewound so that reading starts at the first byte. The caller closes the stream, which also
// deletes the temporary file.
FILE* memstream(const bytes& b) {
    FILE* f = tmpfile();
    fwrite(b.data(), 1, b.size(), f);
    rewind(f);
    return f;
}

// L counts the bytes that follow its own field, so it includes the four bytes of n and c. n is the
// decoded length, and c is zero for a stored block.
struct blockinfo {
    int32_t L, n, c;
    size_t at;   // offset of the L field
};
std::vector<blockinfo> blocks_of(const bytes& b) {
    std::vector<blockinfo> v;
    // Needs a whole six-byte header before reading one. The step is 2 + L: a block with L = 18 at
    // offset 0 puts the next header at 20.
    for (size_t p = 0; p + 6 <= b.size();) {
        int32_t L = b[p] | b[p + 1] << 8;
        v.push_back({L, (int16_t)(b[p + 2] | b[p + 3] << 8), (int16_t)(b[p + 4] | b[p + 5] << 8), p});
        p += 2 + (size_t)L;
    }
    return v;
}

// The generator has a fixed seed, so two calls with the same arguments give the same bytes. An
// unknown name gives zeros, because the vector starts out cleared.
bytes pattern(const char* kind, size_t len) {
    bytes b(len);
    std::mt19937 rng(7);
    for (size_t i = 0; i < len; i++) {
        std::string k = kind;
        if (k == "zero") b[i] = 0;
        else if (k == "equal10") b[i] = (uint8_t)(i % 10 * 7 + 3);          // 10-byte records all equal
        else if (k == "random") b[i] = (uint8_t)rng();
        else if (k == "ramp") b[i] = (uint8_t)(i * 3);
        else if (k == "abab") b[i] = "ab"[i % 2];                          // strings that refer to themselves
        else if (k == "text") b[i] = "the quick brown fox jumps over the lazy dog "[i % 44];
        else if (k == "sparse") b[i] = rng() % 97 == 0 ? (uint8_t)rng() : 0;
    }
    return b;
}

}  // namespace

// Pins the bytes on disk, which a round trip can't do: a change made to writer and reader alike
// would still pass there.
TEST_F(Stream, WorkedExamplesByteForByte) {
    bytes zeros(64, 0);
    EXPECT_EQ(write_item(zeros.data(), 64, 1),
              (bytes{0x12, 0x00, 0x40, 0x00, 0x0B, 0x01, 0x00, 0x00, 0x03, 0x0A, 0x1C, 0x48, 0xB0, 0xA0, 0xC1,
                     0x83, 0x08, 0x0F, 0x1E, 0x04}));
    // Four bytes are too few to gain from coding, so the block is stored: L = 4 + 4 = 8, n = 4, c
    // = 0, then the data.
    EXPECT_EQ(write_item(zeros.data(), 4, 1), (bytes{0x08, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}));
    // 64 one-byte elements of zero are the same block: deltas of zeros are zeros
    EXPECT_EQ(write_item(zeros.data(), 1, 64), write_item(zeros.data(), 64, 1));
}

TEST_F(Stream, RoundTripsAndBlockLayout) {
    struct tcase {
        const char* pat;
        int32_t size, count;
        std::vector<int32_t> blockn;   // decoded length of each block
        bool coded;                    // first block LZW-coded (else stored)
    };
    // A block holds as many whole elements as fit in 16384 bytes. For size 3 that is 5461 elements
    // or 16383 bytes, so the 5462nd goes into a second block of 3. Two elements of 9000 don't fit
    // together, and an element over 16384 is cut up as single bytes: 20000 = 16384 + 3616.
    const tcase cases[] = {
        {"equal10", 10, 100, {1000}, true},            // element 0 raw, 990 zero deltas
        {"random", 9000, 3, {9000, 9000, 9000}, false},   // one element per block
        {"zero", 20000, 1, {16384, 3616}, true},       // one-byte elements over a block
        {"random", 100, 50, {5000}, false},            // does not shrink: stored
        {"zero", 1, 16385, {16384, 1}, true},
        {"abab", 1, 5000, {5000}, true},
        {"text", 7, 1000, {7000}, true},
        {"sparse", 16384, 2, {16384, 16384}, true},
        {"ramp", 3, 5462, {16383, 3}, true},
        {"random", 1, 1, {1}, false},
        {"zero", 16384, 1, {16384}, true},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(std::string(tc.pat) + " " + std::to_string(tc.size) + "x" + std::to_string(tc.count));
        bytes src = pattern(tc.pat, (size_t)tc.size * tc.count);
        bytes s = write_item(src.data(), tc.size, tc.count);
        auto bl = blocks_of(s);
        ASSERT_EQ(bl.size(), tc.blockn.size());
        size_t end = 0;
        for (size_t i = 0; i < bl.size(); i++) {
            EXPECT_EQ(bl[i].n, tc.blockn[i]);
            EXPECT_LE(bl[i].L, STREAMCODEDMAX);
            // A stored block carries its n bytes plus the n and c fields. A coded one has to come
            // out smaller than the data itself, header fields included.
            if (bl[i].c == 0) EXPECT_EQ(bl[i].L, bl[i].n + 4);
            else EXPECT_LT(bl[i].L, bl[i].n);
            end = bl[i].at + 2 + bl[i].L;
        }
        // The last block must end where the file ends, so no stray bytes follow the item.
        EXPECT_EQ(end, s.size());
        EXPECT_EQ(bl[0].c != 0, tc.coded);

        // Filled with a value other than zero, so that bytes the reader fails to write show up
        // even where the source is all zeros.
        bytes back(src.size(), 0xEE);
        FILE* f = memstream(s);
        // The result is the decoded length of the last block, not the total: 20000 bytes in two
        // blocks give 3616.
        EXPECT_EQ(read_compressed_stream(back.data(), tc.size, tc.count, f), tc.blockn.back());
        // The reader must stop right behind the item, since the next item in a file starts there.
        EXPECT_EQ(ftell(f), (long)s.size());
        fclose(f);
        EXPECT_EQ(back, src);
    }
}

TEST_F(Stream, CountZeroWritesTheFirstElement) {
    // element sizes of one block and of several (a 20000-byte element is
    // written as two blocks of one-byte elements): the reader must consume
    // exactly what was written, so the next item reads whole
    for (int32_t size : {12, 16384, 20000, 40000}) {
        SCOPED_TRACE(size);
        bytes a = pattern("ramp", (size_t)size), b = pattern("text", 30);
        FILE* f = tmpfile();
        ASSERT_EQ(write_compressed(a.data(), size, 0, f), 0);
        ASSERT_EQ(write_compressed(b.data(), 10, 3, f), 0);
        rewind(f);
        bytes first(12);
        EXPECT_EQ(read_compressed_element(first.data(), 12, f), 12);
        // The element reader hands out the block as decoded and does not add the deltas up again.
        // For the ramp 0, 3, 6, 9 of an oversized element it therefore gives 0, 3, 3, 3. The loop
        // below runs downwards so that each subtraction still sees the unchanged byte before it.
        bytes want(a.begin(), a.begin() + 12);   // elements over a block are delta-coded bytes
        if (size > STREAMBLOCKSIZE)
            for (size_t i = 11; i > 0; i--) want[i] = (uint8_t)(want[i] - want[i - 1]);
        EXPECT_EQ(first, want);
        // With count zero the destination may be null. The expected lengths are 12, 16384, 3616
        // for 20000 and 7232 for 40000 (two full blocks and the rest).
        rewind(f);
        // consumed, nothing copied; the length of the last block read
        EXPECT_EQ(read_compressed_stream(nullptr, size, 0, f), size <= STREAMBLOCKSIZE ? size : size % STREAMBLOCKSIZE);
        bytes back(30);
        EXPECT_EQ(read_compressed_stream(back.data(), 10, 3, f), 30);
        EXPECT_EQ(back, b);
        fclose(f);
    }
}

// Asks for 100 bytes from a block of 40: the result is the number copied, and the byte just past
// them keeps its fill value.
TEST_F(Stream, ElementReaderCopiesAtMostTheBlock) {
    bytes src = pattern("text", 40);
    bytes s = write_item(src.data(), 40, 1);
    FILE* f = memstream(s);
    bytes out(100, 0xAA);
    EXPECT_EQ(read_compressed_element(out.data(), 100, f), 40);
    EXPECT_TRUE(std::equal(src.begin(), src.end(), out.begin()));
    EXPECT_EQ(out[40], 0xAA);
    fclose(f);
}

TEST_F(Stream, ReadsItemsFromAFileLayerSlot) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    fs::path dir = fs::temp_directory_path() / ("vask_stream_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string path = (dir / "game0.sav").string();
    bytes a = pattern("sparse", 44 * 300), b = pattern("random", 9000 * 2);
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_EQ(write_compressed(a.data(), 44, 300, f), 0);
    ASSERT_EQ(write_compressed(b.data(), 9000, 2, f), 0);
    fclose(f);
    int slot = file_open(path.c_str(), 0);
    ASSERT_GE(slot, 0);
    bytes ra(a.size()), rb(b.size());
    // 44 x 300 = 13200 bytes fit in one block, while the second item takes two. Both are read from
    // one slot in the order written, each read going on where the last one stopped.
    EXPECT_GT(read_compressed(ra.data(), 44, 300, slot), 0);
    EXPECT_EQ(read_compressed(rb.data(), 9000, 2, slot), 9000);
    // Compared before the read past the end below, which reuses ra as its destination; a refused
    // read may clear it.
    EXPECT_EQ(ra, a);
    EXPECT_EQ(rb, b);
    EXPECT_EQ(read_compressed(ra.data(), 44, 1, slot), -1);   // past the end
    file_close(slot);
    fs::remove_all(dir);
}

// Writes to /dev/full fail as on a full disk.
TEST_F(Stream, WriteFailureIsReported) {
    FILE* f = fopen("/dev/full", "wb");
    ASSERT_NE(f, nullptr);
    // Without buffering the failure reaches the write call itself. Otherwise these few bytes could
    // wait in the stdio buffer and the error would first appear at fclose, after the result was
    // returned. It has to be set before the first write.
    setvbuf(f, nullptr, _IONBF, 0);
    bytes src = pattern("text", 500);
    EXPECT_EQ(write_compressed(src.data(), 500, 1, f), -1);
    fclose(f);
}

TEST_F(Stream, WorkBuffersSurviveEvictionBetweenCalls) {
    bytes src = pattern("text", 3000);
    bytes s1 = write_item(src.data(), 30, 100);
    // Between calls the buffers sit at lock 1: a request of the whole cache evicts them.
    void* big = nullptr;
    uint8_t lk = 199;
    // The cache clears the owner's pointer when it evicts a block, which is how the next two
    // checks see that the buffers are gone.
    allocache(&big, cachesize, &lk);
    EXPECT_EQ(streamblock, nullptr);
    EXPECT_EQ(streamtable2, nullptr);
    // Lets go of the large block; the next write needs its space to allocate the work buffers
    // anew.
    lk = 1;
    EXPECT_EQ(write_item(src.data(), 30, 100), s1);
    // Null shows that the write evicted the large block, so its buffers were really allocated
    // again.
    EXPECT_EQ(big, nullptr);
}

// A refused stream must return -1, keep the elements decoded before the damage and zero the rest
// of the destination.
TEST_F(Stream, DamagedStreamsAreRefused) {
    // Three one-element blocks; the second is damaged in each case.
    bytes src = pattern("text", 9000 * 3);
    for (size_t i = 9000; i < 18000; i++) src[i] ^= (uint8_t)(i * 13);
    const bytes good = write_item(src.data(), 9000, 3);
    const auto bl = blocks_of(good);
    ASSERT_EQ(bl.size(), 3u);
    ASSERT_NE(bl[1].c, 0);   // coded, so code damage can be tried
    const size_t b1 = bl[1].at;
    // Overwrites a little-endian header field: L is at b1, n at b1 + 2 and c at b1 + 4, with the
    // data from b1 + 6. The value 0x8000 is read back as a negative n.
    auto set16 = [](bytes& b, size_t at, int v) {
        b[at] = (uint8_t)v;
        b[at + 1] = (uint8_t)(v >> 8);
    };
    struct mutation {
        const char* name;
        std::function<void(bytes&)> apply;
    };
    // Each entry breaks one rule between the fields. For example, every code yields at least one
    // byte, so 9001 codes can't belong to n = 9000, and c = 0 calls for L = 9004, which a coded
    // block does not have.
    const mutation muts[] = {
        {"L above the largest block", [&](bytes& b) { set16(b, b1, 16389); }},
        {"L below the header", [&](bytes& b) { set16(b, b1, 3); }},
        {"n of zero", [&](bytes& b) { set16(b, b1 + 2, 0); }},
        {"n above a block", [&](bytes& b) { set16(b, b1 + 2, 16385); }},
        {"n negative", [&](bytes& b) { set16(b, b1 + 2, 0x8000); }},
        {"n not whole elements", [&](bytes& b) { set16(b, b1 + 2, 8999); }},
        {"c between 1 and 256", [&](bytes& b) { set16(b, b1 + 4, 200); }},
        {"c of exactly 256", [&](bytes& b) { set16(b, b1 + 4, 256); }},
        {"more codes than bytes", [&](bytes& b) { set16(b, b1 + 4, 256 + 9001); }},
        {"too few codes", [&](bytes& b) { set16(b, b1 + 4, bl[1].c - 1); }},
        {"stored with a wrong L", [&](bytes& b) { set16(b, b1 + 4, 0); }},
        {"code bits cut short", [&](bytes& b) { set16(b, b1, bl[1].L - 8); }},
        {"truncated file", [&](bytes& b) { b.resize(b1 + 100); }},
        {"truncated length field", [&](bytes& b) { b.resize(b1 + 1); }},
        {"flipped code bits", [&](bytes& b) {
             for (size_t i = b1 + 6; i < b1 + 40; i++) b[i] ^= 0xFF;
         }},
    };
    for (const auto& m : muts) {
        SCOPED_TRACE(m.name);
        bytes bad = good;
        m.apply(bad);
        bytes back(src.size(), 0xEE);
        FILE* f = memstream(bad);
        int32_t r = read_compressed_stream(back.data(), 9000, 3, f);
        fclose(f);
        // Changed codes may still decode to the right length, and then the damage goes unnoticed.
        // The content is not compared in that case; 9000 is the length of the third block.
        if (std::string(m.name) == "flipped code bits" && r != -1) {
            // damage that happens to decode still yields exactly the block's length
            EXPECT_EQ(r, 9000);
            continue;
        }
        EXPECT_EQ(r, -1);
        EXPECT_TRUE(std::equal(src.begin(), src.begin() + 9000, back.begin()));
        EXPECT_TRUE(std::all_of(back.begin() + 9000, back.end(), [](uint8_t x) { return x == 0; }));
    }
}

// Flips one to four random bits anywhere in the stream, header fields included. Flips that hit the
// same bit twice cancel out, so a full read is a valid result too. The fixed seed makes a failing
// round repeatable.
TEST_F(Stream, RandomDamageNeverEscapesTheBuffers) {
    bytes src = pattern("text", 4000);
    const bytes good = write_item(src.data(), 4000, 1);
    std::mt19937 rng(11);
    bytes back(4000);
    for (int round = 0; round < 2000; round++) {
        bytes bad = good;
        int flips = 1 + (int)(rng() % 4);
        for (int i = 0; i < flips; i++) bad[rng() % bad.size()] ^= (uint8_t)(1u << (rng() % 8));
        FILE* f = memstream(bad);
        int32_t r = read_compressed_stream(back.data(), 4000, 1, f);
        fclose(f);
        EXPECT_TRUE(r == -1 || r == 4000);
    }
}
