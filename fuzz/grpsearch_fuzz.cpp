// Fuzzes the base group search: the input holds up to 12 files for one game
// folder (name, size, bytes: group files good and bad, names that match the
// search or not) followed by the keys typed at its questions. The search,
// the choice, loading and identification must end in one of their results,
// with the chosen group open only on success.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cache1d.h"
#include "fuzz_game_folder.h"
#include "shell/grpsearch.h"

namespace {
const uint8_t* keys;
size_t keycount;
int fuzz_key() {
    if (keycount == 0) return -1;
    keycount--;
    return *keys++;
}

// Names the search must find (any case) and names it must pass over.
const char* const names[] = {"vask3d.grp",   "VASK3D_A.GRP", "vask3d_b.grp", "Vask3D_demo.Grp", "vask3d_c.grp",
                             "vask3d_d.grp", "vask3d_e.grp", "vask3d_f.grp", "vask3d_g.grp",    "vask3d_h.grp",
                             "other.grp",    "vask3d.grp.bak"};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string dir = fuzz_game_folder();   // gamedir points at it
    for (const char* n : names) fuzz_put_file(n, nullptr, 0);
    size_t at = 0;
    int files = size > 0 ? data[at++] % 13 : 0;
    for (int f = 0; f < files && at + 3 <= size; f++) {
        int which = data[at] % 12;
        size_t len = data[at + 1] | (size_t)data[at + 2] << 8;
        at += 3;
        if (len > size - at) len = size - at;
        // (a length of 0 leaves the name absent)
        fuzz_put_file(names[which], data + at, len);
        at += len;
    }
    keys = data + at;
    keycount = size - at;

    int r = search_base_group(fuzz_key);
    if (r == GRPSEARCH_OK) {
        if (groupcount != 1 || basegrpname[0] == 0) abort();
    } else if (r == GRPSEARCH_FAILED) {
        if (grpsearchfatal[0] == 0) abort();   // every failure says why
    } else if (r != GRPSEARCH_REFUSED) {
        abort();
    }
    close_group_files();
    for (uint32_t& c : grpcrcs) c = 0;
    return 0;
}
