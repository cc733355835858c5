// Seeds of the game-packet dispatcher's fuzz target (see gamepacketseeds.h).
#include "gamepacketseeds.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

namespace {
using bytes = std::vector<uint8_t>;

// Builds runs of packets in memory and writes each run as one seed file. A record is a sender
// byte, a 16-bit length with the low byte first, and the packet itself. Each run starts with two
// bytes of its own, placed before any record is added.
void add(bytes& run, int sender, const bytes& packet) {
    run.push_back((uint8_t)sender);
    run.push_back((uint8_t)packet.size());
    run.push_back((uint8_t)(packet.size() >> 8));
    run.insert(run.end(), packet.begin(), packet.end());
}

bool write(const std::string& dir, const char* name, const bytes& b) {
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(b.data(), 1, b.size(), f) == b.size();
    // The file is closed even after a short write, and a failing close counts as failure because
    // buffered bytes may only reach the disk then.
    return fclose(f) == 0 && ok;
}
}  // namespace

bool write_gamepacket_seeds(const std::string& root) {
    const std::string dir = root + "/netpacket_fuzz";
    mkdir(dir.c_str(), 0755);
    const bytes all[] = {
        {16, 0x07, 1, 0, 2, 0, 5, 0xAA},
        {17, 0xFF, 1, 0, 2, 0, 3, 4, 5, 6, 7, 8, 0xBB, 0xCC},
        {0, 3, 2, 1, 0, 0x01, 0x04, 0x80, 5, 0, 9, 1},
        {1, 0x01, 7, 0, 0x11},
        {4, 'h', 'e', 'l', 'l', 'o'},
        {5, 1, 0, 2, 0, 0, 1, 1, 0, 0, 1},
        {6, 0, 'P', 'L', 'A', 'Y', 'E', 'R', 0},
        {7, 3},
        {8, 7, 0, 2, 0, 0, 1, 1, 0, 0, 'k', 'e', 'e', 'p', '.', 'm', 'a', 'p'},
        {9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0},
        {126, 4},
        {127},
        {131, 2, 19, 8, 0, 0, 0, 0, 0, 0},
        {132, 0x34, 0x12},
        {134, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 0, 0, 0, 0x10, 0x27, 1, 2, 3, 4, 5, 6, 7, 8},
        {250},
        {253},
        {255, 1},
    };
    bytes everything = {0x05, 0};
    // Each of the 18 packets is sent by each of 4 senders, giving 72 records.
    for (int s = 0; s < 4; s++)
        for (const bytes& p : all) add(everything, s, p);
    if (!write(dir, "every_type", everything)) return false;
    bytes cut = {0x0A, 3};
    // One-byte packets are skipped, as nothing would be left of them. The stored length is that of
    // the shortened packet, so the records after it still line up.
    for (const bytes& p : all)
        if (p.size() > 1) add(cut, 2, bytes(p.begin(), p.end() - 1));
    if (!write(dir, "cut_short", cut)) return false;
    bytes records = {0x04, 0};
    // Senders cycle through 1, 2 and 3. Only the first record has type 16; the others carry the
    // low byte of t, which wraps to 0 at t = 256.
    for (int t = 0; t < 300; t++) add(records, 1 + t % 3, t == 0 ? bytes{16, 0} : bytes{17, 0x04, (uint8_t)t});
    return write(dir, "many_records", records);
}
