// Fuzz seeds of the network transports (see netseeds.h).
#include "netseeds.h"

#include <cstdint>
#include <cstdio>
#include <sys/stat.h>
#include <vector>

#include "net/mmulti.h"

namespace {
using bytes = std::vector<uint8_t>;

// Seeds are named by their position, so reordering a list renames its files. mkdir's result is not
// looked at: an existing directory is fine, and a missing one shows when fopen fails. Only the
// last path level is created, so `dir` must exist.
bool write_all(const std::string& dir, const char* target, const std::vector<bytes>& seeds) {
    std::string out = dir + "/" + target;
    mkdir(out.c_str(), 0755);
    for (size_t i = 0; i < seeds.size(); i++) {
        std::string path = out + "/seed" + std::to_string(i);
        FILE* f = fopen(path.c_str(), "wb");
        if (!f) return false;
        fwrite(seeds[i].data(), 1, seeds[i].size(), f);
        // Buffered data may not reach the disk until the close, so a full disk can first show up
        // here.
        if (fclose(f) != 0) return false;
    }
    return true;
}

// The terminating zero is left out, so the seed holds only the text.
bytes text(const char* t) { return bytes(t, t + std::string(t).size()); }

// The checksum is taken before it is appended, so it covers the payload alone, and it follows low
// byte first.
bytes framed(bytes d) {
    uint16_t c = net_crc16_backwards(d);
    d.push_back(uint8_t(c & 255));
    d.push_back(uint8_t(c >> 8));
    return d;
}

// One receiver-fuzz record: sender kind, then the datagram.
void record(bytes* out, uint8_t kind, const bytes& d) {
    // The 16-bit length lets the reader split the stream into datagrams again: three bytes precede
    // each one, even an empty one.
    out->push_back(kind);
    out->push_back(uint8_t(d.size() & 255));
    out->push_back(uint8_t(d.size() >> 8));
    out->insert(out->end(), d.begin(), d.end());
}
}  // namespace

bool write_net_seeds(const std::string& dir) {
    // The first is well formed; the later ones mix in broken input such as an octet of 300, a port
    // of 99999 and keywords with no value.
    const std::vector<bytes> configs = {
        text("interface 127.0.0.1:2000\nmode peer\nallow 127.0.0.1:2001\nallow 10.0.0.2\n"),
        text("INTERFACE any:any MODE server broadcast 3\n"),
        text("allow 10.0.0 allow 1.2.3.4:any allow any:77 frob mode\n"),
        text("broadcast 99 allow 300.1.1.1 allow 1.1.1.1:99999 interface"),
    };
    bytes udp1, udp2, udp3;
    record(&udp1, 0, framed({0, 0, 0, 16, 1, 2}));                      // packet 0, single
    // With 0x80 set, a low-first length follows the header: 2 covers 17, 3, and the remaining 18,
    // 4, 5 are the second packet.
    record(&udp1, 0, framed({1, 0x80, 0, 2, 0, 17, 3, 18, 4, 5}));       // packets 1 and 2, double
    record(&udp1, 0, framed({1, 0, 0, 9}));                             // a duplicate
    record(&udp1, 0, framed({9, 1, 0, 9}));                             // a gap, with a request
    record(&udp2, 1, framed({0, 0, 0, 7}));                             // a stranger
    // Greetings go out without framed(), so this record has no checksum.
    record(&udp2, 0, {0, 0, 0, 0xF5, 200, 0});                          // a late greeting
    // The length here reads 32767, though a single payload byte follows it.
    record(&udp2, 0, framed({0, 0x80, 0, 0xFF, 0x7F, 1}));              // first length past the end
    record(&udp2, 3, {});
    record(&udp2, 3, {});
    record(&udp3, 2, framed({0, 0, 0, 1}));                             // from itself
    for (int k = 0; k < 40; k++) record(&udp3, 3, {});
    record(&udp3, 0, framed({0, 3, 0, 1}));                             // ask for everything again
    // Each ENet seed starts with one byte of its own before the first event. An event is then
    // type, peer, a low-first 16-bit length and the data.
    bytes enet1 = {1}, enet2 = {0}, enet3 = {3};
    auto ev = [](bytes* out, uint8_t type, uint8_t peer, const bytes& d) {
        out->push_back(type);
        out->push_back(peer);
        out->push_back(uint8_t(d.size() & 255));
        out->push_back(uint8_t(d.size() >> 8));
        out->insert(out->end(), d.begin(), d.end());
    };
    ev(&enet1, 1, 0, {});                                    // connect
    ev(&enet1, 3, 0, {0, 0, 0, 0xF5, 44, 1});                // greeting
    ev(&enet1, 3, 1, {0xF4});                                // READY
    ev(&enet1, 3, 2, {16, 1, 2, 3});                         // an early game packet
    ev(&enet2, 1, 3, {});                                    // a stranger connects
    ev(&enet2, 3, 4, {5, 5});                                // and sends
    ev(&enet2, 2, 0, {});                                    // disconnect
    // Parentheses matter: this is 2100 bytes of value 7, with the length stored as 34 08.
    ev(&enet3, 3, 0, bytes(2100, 7));                        // too long
    ev(&enet3, 3, 1, {16, 9, 9, 9, 9});
    // The chain stops at the first failure, leaving the later targets unwritten.
    return write_all(dir, "netconfig_fuzz", configs) && write_all(dir, "udp_receive_fuzz", {udp1, udp2, udp3}) &&
           write_all(dir, "enet_event_fuzz", {enet1, enet2, enet3});
}
