// Saved-game and demo file writer (see savewriter.h). Used by tests, the
// fuzz seeds and vaskgen; the coding is the game's own stream coder.
#include "savewriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cache1d.h"
#include "compress.h"

namespace {
// Element size and count of items 1..75, in order (0 count: see item 29).
struct shape {
    int32_t size, count;
};
// Entry n - 1 describes item n, and the order is the order in the file. Adding or moving a row
// shifts every later item, including the numbers 28 and 29 used in the code below.
constexpr shape shapes[SAVEITEMCOUNT] = {
    {4, 1}, {4, 1}, {19, 1}, {4, 1}, {4, 1}, {4, 1}, {160, 100}, {2, 1}, {32, 8192}, {2, 1},
    {40, 1024}, {44, 4096}, {2, 1025}, {2, 4096}, {2, 4096}, {2, 1025}, {2, 4096}, {2, 4096}, {2, 1}, {12, 256},
    {14912, 1}, {256, 1}, {2, 1}, {4096, 1}, {4, 2048}, {4, 2048}, {2, 1}, {2, 1}, {2, 0}, {2, 1},
    {2, 64}, {2, 64}, {1, 128}, {1, 9216}, {128, 1}, {2, 1}, {256, 1}, {256, 1}, {256, 1}, {1, 20460},
    {4, 20460}, {4, 9216}, {1, 4096}, {72, 4096}, {4, 1}, {2, 1}, {2, 256}, {4, 1}, {2, 64}, {4, 64},
    {4, 64}, {4, 64}, {1, 1}, {2, 1}, {2, 1}, {4, 1}, {4, 1}, {4, 1}, {1, 1}, {4, 1},
    {4, 1}, {4, 1}, {2, 1}, {1, 1}, {4, 1}, {4, 1}, {4, 1}, {2, 1}, {2, 1}, {32, 1},
    {1, 1}, {512, 1}, {4, 1}, {2, 1}, {4, 1},
};

// Low byte first, keeping only the lowest bytes of v, so negative values come out in two's
// complement. The vector must already be long enough.
void put(std::vector<uint8_t>& out, size_t at, int64_t v, int bytes) {
    for (int i = 0; i < bytes; i++) out[at + i] = (uint8_t)((uint64_t)v >> (8 * i));
}
}  // namespace

// item must be 1 to 75, as it is not checked; bodyringsize matters only for item 29.
void save_item_shape(int item, int32_t bodyringsize, int32_t* size, int32_t* count) {
    *size = shapes[item - 1].size;
    *count = item == 29 ? bodyringsize : shapes[item - 1].count;
}

// Items are decoded strictly in order, each with a shape known beforehand. On failure the list
// keeps the items decoded so far; bytes after item 75 are not looked at.
int split_save_file(const std::vector<uint8_t>& file, std::vector<saveitem>* items) {
    items->clear();
    FILE* f = fmemopen(const_cast<uint8_t*>(file.data()), file.size(), "rb");
    if (!f) return -1;
    int32_t ring = 0;
    for (int n = 1; n <= SAVEITEMCOUNT; n++) {
        saveitem it;
        save_item_shape(n, ring, &it.size, &it.count);
        // Only the buffer is widened to one element; it.count stays 0, so join_save_items codes
        // the item with the count it was read with.
        it.bytes.assign((size_t)it.size * (size_t)(it.count > 0 ? it.count : 1), 0);
        // a count of 0 holds one element as written; read it as one element
        if (read_compressed_stream(it.bytes.data(), it.size, it.count > 0 ? it.count : 1, f) < 0) {
            fclose(f);
            return -1;
        }
        // Signed 16-bit, low byte first: 2C 01 gives 300. It must be read before the move below
        // takes the bytes away, and before the next pass asks for item 29's shape.
        if (n == 28) ring = (int16_t)(it.bytes[0] | it.bytes[1] << 8);
        items->push_back(std::move(it));
    }
    fclose(f);
    return 0;
}

std::vector<uint8_t> join_save_items(const std::vector<saveitem>& items) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    for (const saveitem& it : items) write_compressed(it.bytes.data(), it.size, it.count, f);
    // buf and len are only final once the stream is closed; the buffer is then ours to free.
    fclose(f);
    std::vector<uint8_t> out(buf, buf + len);
    free(buf);
    return out;
}

// Writes one element's width, at most 4 bytes: 9000 into a 2-byte item becomes 28 23. offset
// counts bytes, not elements.
void set_item_int(saveitem& item, int64_t value, size_t offset) {
    const size_t width = item.size >= 4 ? 4 : (size_t)item.size;
    put(item.bytes, offset, value, (int)width);
}

int64_t get_item_int(const saveitem& item, size_t offset) {
    const size_t width = item.size >= 4 ? 4 : (size_t)item.size;
    uint64_t v = 0;
    for (size_t i = 0; i < width; i++) v |= (uint64_t)item.bytes[offset + i] << (8 * i);
    // The casts restore the sign: FF FF in a 2-byte item reads as -1, not 65535.
    if (width == 2) return (int16_t)v;
    if (width == 1) return (int8_t)v;
    return (int32_t)v;
}

// Lays out a fixed header, then a block of bytes per player, then the coded records. Counts and
// lengths in d need not agree, which lets a test build inconsistent files.
std::vector<uint8_t> build_demo_file(const demospec& d) {
    const bool hascrc = d.version == 119;
    const int32_t players = d.players;
    const int32_t recordsize = 10;
    const int32_t records = (int32_t)(d.records.size() / recordsize);
    // Version 119 has four 4-byte CRCs more, 674 + 16 = 690. They move o from 5 to 21, and all
    // later fields are placed relative to o.
    std::vector<uint8_t> h(hascrc ? 690 : 674, 0);
    put(h, 0, d.recordcount != INT32_MIN ? d.recordcount : records, 4);
    h[4] = d.version;
    size_t o = 5;
    if (hascrc)
        for (int i = 0; i < 4; i++, o += 4) put(h, o, d.crcs[i], 4);
    h[o] = d.episode;
    h[o + 1] = d.level;
    h[o + 2] = d.skill;
    h[o + 3] = d.mode;
    h[o + 4] = d.friendlyfire;
    put(h, o + 5, players, 2);
    put(h, o + 7, d.nomonsters, 2);
    // A name of 32 characters or more fills its field without a terminator; shorter ones are
    // followed by the zeros already there.
    for (int p = 0; p < 16; p++) memcpy(&h[o + 25 + 32 * p], d.names[p].data(), std::min<size_t>(32, d.names[p].size()));
    memcpy(&h[o + 541], d.usermap.data(), std::min<size_t>(128, d.usermap.size()));
    // A player count outside 1 to 16 gets no per-player bytes, though the header still states it.
    // Version 119 adds 1 + 12 * 4 = 49 bytes for each player.
    for (int p = 0; p < (players > 0 && players <= 16 ? players : 0); p++) {
        h.push_back(0);
        if (hascrc)
            for (int k = 0; k < 12; k++)
                for (int b = 0; b < 4; b++) h.push_back((uint8_t)((uint32_t)d.weaponorder >> (8 * b)));
    }
    // Leaves before the divisions by players below; such a file is the header alone.
    if (players <= 0) return h;
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    // Records that do not fill a whole tic for all players are dropped.
    const int32_t tics = records / players;
    // With 16 players a block is 2520 / 16 = 157 tics, so 200 tics are coded as blocks of 157 and
    // 43.
    const int32_t perblock = d.tics_per_block > 0 ? d.tics_per_block : 2520 / players;
    for (int32_t t = 0; t < tics; t += perblock) {
        int32_t n = tics - t < perblock ? tics - t : perblock;
        // One element is a whole tic, 10 bytes for each player, so the coder sees the same
        // player's fields at the same place in every element.
        write_compressed(&d.records[(size_t)t * players * recordsize], players * recordsize, n, f);
    }
    fclose(f);
    h.insert(h.end(), buf, buf + len);
    free(buf);
    return h;
}

namespace {
bool write_seed(const std::string& path, const std::vector<uint8_t>& b) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    return fclose(f) == 0 && ok;
}
}  // namespace

bool write_save_demo_seeds(const std::string& dir) {
    // the demo writer's stream coder takes its buffers from the cache
    const bool started = cacnum == 0;
    if (started && cache_start_sized(8 << 20) != 0) return false;
    const std::string saves = dir + "/savegame_fuzz", demos = dir + "/demo_fuzz";
    mkdir(saves.c_str(), 0755);
    mkdir(demos.c_str(), 0755);
    // edit lists: none (the base file), a count, a link, a cut
    const std::vector<std::vector<uint8_t>> edits = {
        {1},
        {1, 7, 0, 0, 2, 0x28, 0x23},
        {1, 47, 0, 0, 4, 5, 0, 0, 0},
        {1, 14, 3, 0, 2, 0xFF, 0x7F},
        {1, 0xFF, 40, 0, 0},
    };
    for (size_t i = 0; i < edits.size(); i++)
        if (!write_seed(saves + "/edit" + std::to_string(i), edits[i])) return false;
    for (int players : {1, 3, 16}) {
        demospec d;
        d.players = (int16_t)players;
        // 200 tics for each player count, enough for 16 players to need a second block.
        d.records.assign((size_t)players * 10 * 200, 0);
        // A fixed pattern of values 0 to 22, so the seeds come out the same on every run.
        for (size_t k = 0; k < d.records.size(); k++) d.records[k] = (uint8_t)(k * 7 % 23);
        if (!write_seed(demos + "/v119_" + std::to_string(players), build_demo_file(d))) return false;
    }
    // raw records the demo target codes itself: one walking, firing player;
    // four players turning and switching weapons
    for (int players : {1, 4}) {
        // The second byte is the player count less one: 3 for four players.
        std::vector<uint8_t> raw = {0xFF, (uint8_t)(players - 1), 0};
        for (int k = 0; k < 60 * players; k++) {
            // k counts records, not tics. The seventh byte switches between 0 and 4 every four
            // records, and the eighth steps through 1 to 10, changing every eight.
            const uint8_t rec[10] = {(uint8_t)(k % 7), 0, 0x00, 0x08, 0x80, 0x00,
                                     (uint8_t)(k & 4), (uint8_t)(k / 8 % 10 + 1), 0, 0};
            raw.insert(raw.end(), rec, rec + 10);
        }
        if (!write_seed(demos + "/raw_" + std::to_string(players), raw)) return false;
    }
    demospec old;
    // Any version but 119 takes the 674-byte header without CRCs or weapon-order words.
    old.version = 117;
    old.records.assign(10 * 50, 1);
    const bool ok = write_seed(demos + "/v117", build_demo_file(old));
    if (started) cache_free();
    return ok;
}
