// Seed inputs for the art, palette, tables and stream fuzzers (see engineseeds.h).
#include "engineseeds.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "cache1d.h"
#include "compress.h"
#include "grpwriter.h"

namespace {

// A stream_fuzz input: element size (uint16), count, round-trip record size, then the stream.
std::vector<uint8_t> stream_seed(const std::vector<uint8_t>& src, int32_t size, int32_t count) {
    std::vector<uint8_t> out = {(uint8_t)((size - 1) & 0xFF), (uint8_t)((size - 1) >> 8), (uint8_t)count, 9};
    FILE* f = tmpfile();
    if (!f) return out;
    write_compressed(src.data(), size, count, f);
    long len = ftell(f);
    rewind(f);
    std::vector<uint8_t> s((size_t)len);
    if (fread(s.data(), 1, s.size(), f) != s.size()) s.clear();
    fclose(f);
    out.insert(out.end(), s.begin(), s.end());
    return out;
}

bool write_stream_seeds(const std::string& dir) {
    bool started = cacnum == 0;
    if (started && cache_start_sized(1 << 20) != 0) return false;
    std::vector<uint8_t> zeros(64, 0), text, random(600);
    for (int i = 0; i < 700; i++) text.push_back((uint8_t)"a stream of records, records, records "[i % 38]);
    uint32_t r = 12345;
    for (auto& b : random) b = (uint8_t)((r = r * 1103515245 + 12345) >> 16);
    bool ok = write_file_bytes(dir + "/zeros64", stream_seed(zeros, 64, 1)) &&
              write_file_bytes(dir + "/zeros4", stream_seed(zeros, 4, 1)) &&
              write_file_bytes(dir + "/text", stream_seed(text, 7, 100)) &&
              write_file_bytes(dir + "/random", stream_seed(random, 60, 10));
    if (started) cache_free();
    return ok;
}

}  // namespace

bool write_tile_table_stream_seeds(const std::string& dir) {
    std::string s = dir + "/stream_fuzz";
    mkdir(s.c_str(), 0755);
    return write_stream_seeds(s);
}
