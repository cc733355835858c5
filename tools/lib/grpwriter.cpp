// Group-file writer (see grpwriter.h). Used by tests, vaskgen seeds and the demo data builder.
#include "grpwriter.h"

#include <cstdio>
#include <cstring>

namespace {
// Lays out a group in memory as a header, a directory and the entries' data back to back, then
// writes it to a file if asked. Faults change the stored fields or the end of the image, while the
// data keeps its true layout.
void put32(uint8_t* p, int32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)((uint32_t)v >> (8 * i));
}
}  // namespace

std::vector<uint8_t> build_group(std::span<const grp_entry> entries, const grp_faults& faults) {
    // 12 bytes of magic and 4 of count, then 12 of name and 4 of size per entry: with two entries
    // the data starts at byte 48.
    size_t total = 16 + 16 * entries.size() + faults.tail.size();
    for (const grp_entry& e : entries) total += e.data.size();
    std::vector<uint8_t> out(total, 0);
    memcpy(out.data(), faults.badmagic ? "Velmorathiam" : "Velmorathian", 12);
    put32(&out[12], faults.overridecount ? faults.count : (int32_t)entries.size());
    size_t pos = 16 + 16 * entries.size();
    for (size_t i = 0; i < entries.size(); i++) {
        const grp_entry& e = entries[i];
        // Shorter names stay padded with the zeros `out` was filled with; a 12-character name has
        // no terminator.
        memcpy(&out[16 + 16 * i], e.name.data(), e.name.size() < 12 ? e.name.size() : 12);
        int32_t size = (int32_t)e.data.size();
        // If an entry is listed twice, the last size wins.
        for (const auto& [k, s] : faults.sizeoverride)
            if (k == (int)i) size = s;
        put32(&out[16 + 16 * i + 12], size);
        if (!e.data.empty()) memcpy(&out[pos], e.data.data(), e.data.size());
        pos += e.data.size();
    }
    if (!faults.tail.empty()) memcpy(&out[pos], faults.tail.data(), faults.tail.size());
    // Cutting comes last, so it can remove any part, even the header.
    if (faults.truncate >= 0 && (size_t)faults.truncate < out.size()) out.resize((size_t)faults.truncate);
    return out;
}

bool write_file_bytes(const std::string& path, std::span<const uint8_t> bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

bool write_group_file(const std::string& path, std::span<const grp_entry> entries, const grp_faults& faults) {
    return write_file_bytes(path, build_group(entries, faults));
}
