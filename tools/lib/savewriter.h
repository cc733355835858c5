// Saved-game and demo file writer for tests, fuzz seeds and tools: splits a
// save file into its 75 items (decoded), lets a test change or drop items,
// and codes them again; writes demo files of any version, player count and
// header fields.
//
//   std::vector<saveitem> items;
//   split_save_file(bytes, &items);          // items[0] is the version
//   set_item_int(items[7], 9000);            // wall count past its table
//   std::vector<uint8_t> bad = join_save_items(items);
#pragma once
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

struct saveitem {
    int32_t size = 0, count = 0;     // as written: element size and count
    std::vector<uint8_t> bytes;      // size x count decoded bytes (one element for a count of 0)
};

inline constexpr int SAVEITEMCOUNT = 75;
// Element size and count of item n (1-based) of the format; item 29's count
// is the value of item 28 and is passed in.
void save_item_shape(int item, int32_t bodyringsize, int32_t* size, int32_t* count);

// 0, or -1 when the file is not a whole save file of the current layout.
int split_save_file(const std::vector<uint8_t>& file, std::vector<saveitem>* items);
// Codes the items in order (a shorter list makes a truncated file).
std::vector<uint8_t> join_save_items(const std::vector<saveitem>& items);
// Little-endian integer fields inside an item.
void set_item_int(saveitem& item, int64_t value, size_t offset = 0);
int64_t get_item_int(const saveitem& item, size_t offset = 0);

// ---- demos ----
struct demospec {
    int32_t recordcount = INT32_MIN; // INT32_MIN: the number of records given
    uint8_t version = 119;
    uint32_t crcs[4] = {0, 0, 0, 0};
    uint8_t episode = 0, level = 0, skill = 2, mode = 0, friendlyfire = 0;
    int16_t players = 1;
    int16_t nomonsters = 0;
    std::string names[16];
    std::string usermap;
    int32_t weaponorder = 0;         // every weapon-order word
    std::vector<uint8_t> records;    // players x 10 bytes per tic, in tic order
    int32_t tics_per_block = 0;      // 0: 2520 / players
};
std::vector<uint8_t> build_demo_file(const demospec& spec);

// Seed corpora of savegame_fuzz (edit lists over the base save) and
// demo_fuzz (demo files of several versions and player counts). Called by
// `vaskgen seeds`; false when a file cannot be written.
bool write_save_demo_seeds(const std::string& dir);
