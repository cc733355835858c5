// libFuzzer target: the UDP transport's receiver fed arbitrary datagrams from
// a player, from a stranger and from itself, between real packets from the
// other player. Nothing may be read or written out of bounds, every packet
// handed out fits the buffer, and the channel's counters stay ordered.
//
// Input: records of [kind][length lo][length hi][bytes]; kind & 3 picks the
// sender (0 the other player, 1 a stranger, 2 itself, 3 a real packet sent by
// the other player with `length` & 63 + 1 bytes, no datagram bytes follow).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine_hooks.h"
#include "netsimwire.h"

namespace {
std::unique_ptr<simwire> wire;
std::unique_ptr<udpnet> fresh[2];

void setup() {
    engine_hooks h{};
    h.log = [](const char*) {};
    engine_set_hooks(h);
    wire = std::make_unique<simwire>();
    wire->add_node(4000);
    wire->add_node(4001);
    if (!sim_greet_all(wire.get(), {100, 200}, {}, 20000)) abort();
    for (int i = 0; i < 2; i++) fresh[i] = std::make_unique<udpnet>(*wire->nodes[size_t(i)]->u);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!wire) setup();
    for (int i = 0; i < 2; i++) *wire->nodes[size_t(i)]->u = *fresh[i];
    wire->flight.clear();
    udpnet* a = wire->nodes[0]->u.get();
    udpnet* b = wire->nodes[1]->u.get();
    uint8_t buf[NET_BUFFER_SIZE];
    size_t i = 0;
    while (i + 3 <= size) {
        const uint8_t kind = data[i] & 3;
        size_t len = size_t(data[i + 1] | data[i + 2] << 8);
        i += 3;
        if (kind == 3) {
            uint8_t p[64];
            memset(p, int(len), sizeof p);
            udp_queue_packet(a, 1, p, int32_t(len & 63) + 1);
        } else {
            if (len > size - i) len = size - i;
            const uint16_t port = kind == 0 ? 4000 : kind == 1 ? 4999 : 4001;
            wire->flight.push_back({wire->now_ms, 0x7F000001, 0x7F000001, port, 4001,
                                    std::vector<uint8_t>(data + i, data + i + len)});
            i += len;
        }
        wire->advance(3);
        int16_t s;
        int32_t n;
        while ((n = udp_receive(b, &s, buf)) > 0)
            if (n > NET_BUFFER_SIZE || s < 0 || s >= 2) abort();
        // Player 0 hears player 1's answers, so requests and go-backs run too.
        while ((n = udp_receive(a, &s, buf)) > 0)
            if (n > NET_BUFFER_SIZE) abort();
        for (udpnet* u : {a, b})
            for (int p = 0; p < 2; p++)
                if (u->outsent[p] > u->outseq[p] || u->outacked[p] > u->outseq[p] || u->outsent[p] < 0) abort();
    }
    return 0;
}
