// Fuzzes the group-file reader: the input is written as a group file, loaded,
// and every entry is opened by name and read whole, in pieces and interleaved.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cache1d.h"
#include "engine_hooks.h"

namespace {
void quiet_log(const char*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path;
    if (path.empty()) {
        engine_hooks h{};
        h.log = quiet_log;
        engine_set_hooks(h);
        path = "/tmp/vask_group_fuzz_" + std::to_string(getpid()) + ".grp";
        atexit([] { unlink(path.c_str()); });
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);

    if (load_group_file(path.c_str()) < 0) {
        if (grouperror[0] == 0) abort();   // every refusal says why
        return 0;
    }
    const int n = group_entry_count(0);
    int64_t total = 0;
    for (int e = 0; e < n; e++) {
        const int32_t size_e = group_entry_size(0, e);
        if (size_e < 0) abort();
        total += size_e;
    }
    if (total + 16 + 16 * (int64_t)n > (int64_t)size) abort();   // the directory fits the file

    std::vector<uint8_t> buf(4096);
    for (int e = 0; e < n && e < 32; e++) {
        int slot = file_open(group_entry_name(0, e), 1);
        if (slot < 0) continue;   // an empty name matches nothing useful; fine
        const int32_t len = file_length(slot);
        int32_t got = 0;
        for (int32_t r; (r = file_read(slot, buf.data(), 1 + e * 97 % 4000)) > 0;) got += r;
        if (got != len) abort();
        // move back and read again, interleaved with another entry
        if (file_seek_relative(slot, -(len / 2)) != len - len / 2) abort();
        int other = file_open(group_entry_name(0, (e + 1) % n), 1);
        file_read(other, buf.data(), 100);
        if (file_read(slot, buf.data(), (int32_t)buf.size()) != (len / 2 < 4096 ? len / 2 : 4096)) abort();
        file_close(other);
        file_close(slot);
    }
    close_group_files();
    return 0;
}
