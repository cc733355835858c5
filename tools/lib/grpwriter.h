// Group-file writer for tests, fuzz seeds and the demo data set. Builds the
// "Velmorathian" container from (name, bytes) lists, well-formed or with a
// chosen fault, in memory or on disk.
//
//   std::vector<grp_entry> e = {{"PALETTE.DAT", pal}, {"E1L1.MAP", map}};
//   write_group_file(dir + "/vask3d_demo.grp", e);
//   grp_faults f; f.sizeoverride = {{1, 1 << 30}};          // entry 1 claims 1 GiB
//   std::vector<uint8_t> bad = build_group(e, f);
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

struct grp_entry {
    std::string name;            // at most 12 characters are stored (longer names are cut)
    std::vector<uint8_t> data;
};

// Faults to build into a group (all off by default).
struct grp_faults {
    bool badmagic = false;                                  // "Velmorathiam" instead of the magic
    bool overridecount = false;                             // store `count` as N instead of the entry count
    int32_t count = 0;
    std::vector<std::pair<int, int32_t>> sizeoverride;      // (entry, size stored in the directory)
    int64_t truncate = -1;                                  // cut the file to this many bytes when >= 0
    std::vector<uint8_t> tail;                              // bytes appended after the last entry
};

std::vector<uint8_t> build_group(std::span<const grp_entry> entries, const grp_faults& faults = {});
// Writes bytes to a file; false when the file cannot be written.
bool write_file_bytes(const std::string& path, std::span<const uint8_t> bytes);
bool write_group_file(const std::string& path, std::span<const grp_entry> entries,
                      const grp_faults& faults = {});
