// Group-file writer (see grpwriter.h). Used by tests, vaskgen seeds and the demo data builder.
#include "grpwriter.h"

#include <cstdio>
#include <cstring>

namespace {
void put32(std::vector<uint8_t>& out, int32_t v) {
    uint32_t u = (uint32_t)v;
    for (int i = 0; i < 4; i++) out.push_back((uint8_t)(u >> (8 * i)));
}
}  // namespace

std::vector<uint8_t> build_group(std::span<const grp_entry> entries, const grp_faults& faults) {
    std::vector<uint8_t> out;
    const char* magic = faults.badmagic ? "Velmorathiam" : "Velmorathian";
    out.insert(out.end(), magic, magic + 12);
    put32(out, faults.overridecount ? faults.count : (int32_t)entries.size());
    for (size_t i = 0; i < entries.size(); i++) {
        char name[12] = {};
        memcpy(name, entries[i].name.data(), entries[i].name.size() < 12 ? entries[i].name.size() : 12);
        out.insert(out.end(), name, name + 12);
        int32_t size = (int32_t)entries[i].data.size();
        for (const auto& [e, s] : faults.sizeoverride)
            if (e == (int)i) size = s;
        put32(out, size);
    }
    for (const grp_entry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
    out.insert(out.end(), faults.tail.begin(), faults.tail.end());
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
