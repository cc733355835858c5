// Seed inputs for the art, palette, tables and stream fuzzers (see engineseeds.h).
#include "engineseeds.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "cache1d.h"
#include "compress.h"
#include "artwriter.h"
#include "grpwriter.h"
#include "palwriter.h"
#include "tiles.h"

namespace {

// A stream_fuzz input: element size (uint16), count, round-trip record size, then the stream.
std::vector<uint8_t> stream_seed(const std::vector<uint8_t>& src, int32_t size, int32_t count) {
    // The element size is stored less one, low byte first, so size 60 with count 10 begins 59, 0,
    // 10, 9. The count has a single byte, which the counts used below (1, 10 and 100) fit.
    std::vector<uint8_t> out = {(uint8_t)((size - 1) & 0xFF), (uint8_t)((size - 1) >> 8), (uint8_t)count, 9};
    FILE* f = tmpfile();
    // Without a temporary file the seed is just these four bytes, not a failure.
    if (!f) return out;
    write_compressed(src.data(), size, count, f);
    // The position after writing is the length of the compressed stream; the rewind must follow
    // it, before the same handle is read.
    long len = ftell(f);
    rewind(f);
    std::vector<uint8_t> s((size_t)len);
    // A short read drops the stream whole, so a seed never carries a partly filled buffer.
    if (fread(s.data(), 1, s.size(), f) != s.size()) s.clear();
    fclose(f);
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

bool write_stream_seeds(const std::string& dir) {
    // A cache is started, and freed at the end, only when none is in use; one that the caller
    // already set up is left alone.
    bool started = cacnum == 0;
    if (started && cache_start_sized(1 << 20) != 0) return false;
    std::vector<uint8_t> zeros(64, 0), text, random(600);
    // The literal has 38 characters before its terminator, so the modulus repeats it without a
    // zero byte. 700 bytes make the 100 records of 7 written below.
    for (int i = 0; i < 700; i++) text.push_back((uint8_t)"a stream of records, records, records "[i % 38]);
    uint32_t r = 12345;
    // The fixed start value gives the same 600 bytes on every run, 10 records of 60.
    for (auto& b : random) b = (uint8_t)((r = r * 1103515245 + 12345) >> 16);
    // The chain stops at the first failed write, but the cache is still released below.
    bool ok = write_file_bytes(dir + "/zeros64", stream_seed(zeros, 64, 1)) &&
              write_file_bytes(dir + "/zeros4", stream_seed(zeros, 4, 1)) &&
              write_file_bytes(dir + "/text", stream_seed(text, 7, 100)) &&
              write_file_bytes(dir + "/random", stream_seed(random, 60, 10));
    if (started) cache_free();
    return ok;
}

// art_fuzz input: byte 0 odd when a second file follows at the split point in bytes 1-2.
bool write_art_seeds(const std::string& dir) {
    std::vector<art_tile> a = {make_tile(4, 8, coordinate_colour, anim_word(3, ANIM_FORWARD, 2, -1, 1)),
                               art_tile{}, make_tile(1, 1, coordinate_colour), make_tile(3, 3, coordinate_colour),
                               make_tile(16, 2, coordinate_colour, anim_word(5, ANIM_OSCILLATE))};
    std::vector<art_tile> b = {make_tile(2, 5, coordinate_colour, anim_word(2, ANIM_BACKWARD)),
                               make_tile(6, 6, coordinate_colour)};
    std::vector<uint8_t> one = {0, 0, 0}, two;
    std::vector<uint8_t> f0 = build_art_file(10, a), f1 = build_art_file(12, b);
    one.insert(one.end(), f0.begin(), f0.end());
    // The split is the length of the first file, low byte first, not counting these three bytes: a
    // length of 300 would be stored as 44, 1.
    two = {1, (uint8_t)f0.size(), (uint8_t)(f0.size() >> 8)};
    two.insert(two.end(), f0.begin(), f0.end());
    two.insert(two.end(), f1.begin(), f1.end());
    std::vector<uint8_t> high = {0, 0, 0};
    std::vector<art_tile> c = {make_tile(2, 2, coordinate_colour), make_tile(8, 1, coordinate_colour)};
    std::vector<uint8_t> f2 = build_art_file(9214, c);
    high.insert(high.end(), f2.begin(), f2.end());
    return write_file_bytes(dir + "/one", one) && write_file_bytes(dir + "/two", two) &&
           write_file_bytes(dir + "/high", high);
}

// palette_fuzz input: brightness level, then palette.dat.
bool write_palette_seeds(const std::string& dir) {
    // The first byte is the brightness level, 3 for the one-shade palette and 20 for the 32-shade
    // one.
    std::vector<uint8_t> small = {3}, test = {20};
    auto s = build_palette_dat(test_palette(1));
    auto t = build_palette_dat(test_palette(32));
    small.insert(small.end(), s.begin(), s.end());
    test.insert(test.end(), t.begin(), t.end());
    return write_file_bytes(dir + "/shades1", small) && write_file_bytes(dir + "/shades32", test);
}

// The table file is the whole input here, with no selector bytes ahead of it as in the other
// seeds.
bool write_tables_seeds(const std::string& dir) { return write_file_bytes(dir + "/tables", build_tables_dat()); }

}  // namespace

bool write_tile_table_stream_seeds(const std::string& dir) {
    const std::pair<const char*, bool (*)(const std::string&)> targets[] = {
        {"stream_fuzz", write_stream_seeds},
        {"art_fuzz", write_art_seeds},
        {"palette_fuzz", write_palette_seeds},
        {"tables_fuzz", write_tables_seeds},
    };
    for (const auto& [name, fn] : targets) {
        std::string s = dir + "/" + name;
        // The result is ignored because the folder may be left from an earlier run; if it is
        // really absent, the writer's fopen fails instead. Only one level is made, so `dir` must
        // exist.
        mkdir(s.c_str(), 0755);
        if (!fn(s)) return false;
    }
    return true;
}
