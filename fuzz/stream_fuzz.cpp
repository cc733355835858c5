// Fuzzes the compressed-stream reader with arbitrary streams, and checks that
// anything written reads back exactly.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cache1d.h"
#include "compress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    if (cacnum == 0 && cache_start_sized(1 << 20) != 0) abort();
    // header: element size (1..20000) and count (0..63), then the stream
    int32_t esize = 1 + (int32_t)((data[0] | data[1] << 8) % 20000);
    int32_t count = data[2] & 63;
    const uint8_t* body = data + 4;
    size_t len = size - 4;

    std::vector<uint8_t> dest((size_t)esize * (count ? count : 1));
    if (FILE* f = fmemopen((void*)body, len ? len : 1, "rb")) {
        int32_t r = read_compressed_stream(dest.data(), esize, count, f);
        if (r < -1 || r > STREAMBLOCKSIZE) abort();
        fclose(f);
    }
    if (FILE* f = fmemopen((void*)body, len ? len : 1, "rb")) {
        read_compressed_element(dest.data(), esize, f);
        fclose(f);
    }

    // round trip of the body as records of (data[3] % 32 + 1) bytes
    if (len == 0) return 0;
    int32_t k = data[3] % 32 + 1;
    int32_t n = (int32_t)(len / k);
    if (n == 0) return 0;
    FILE* f = tmpfile();
    if (!f) return 0;
    if (write_compressed(body, k, n, f) != 0) abort();
    rewind(f);
    std::vector<uint8_t> back((size_t)k * n);
    if (read_compressed_stream(back.data(), k, n, f) < 0) abort();
    if (memcmp(back.data(), body, back.size()) != 0) abort();
    fclose(f);
    return 0;
}
