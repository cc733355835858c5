// libFuzzer target: the ENet transport's event handler fed synthetic events
// (connects, disconnects, packets of any size from players and strangers) in
// every state, then the receive call drained. Nothing may be read or written
// out of bounds and every packet handed out fits the buffer.
//
// Input: [state] then records of [type][peer][length lo][length hi][bytes].
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine_hooks.h"
#include "net/enetnet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        engine_hooks h{};
        h.log = [](const char*) {};
        engine_set_hooks(h);
        return true;
    }();
    (void)quiet;
    if (size < 1) return 0;
    const uint32_t hosts[3] = {ENET_HOST_TO_NET_32(0x7F000001), ENET_HOST_TO_NET_32(0x7F000001),
                               ENET_HOST_TO_NET_32(0x0A000001)};
    const uint16_t ports[3] = {3001, 3002, 1635};
    enet_state_reset(hosts, ports, 3, 3000, 0);
    ENetPeer peers[5];
    memset(peers, 0, sizeof peers);
    for (int i = 0; i < 5; i++) {
        peers[i].address.host = hosts[i % 3];
        peers[i].address.port = uint16_t(i < 3 ? ports[i] : 4000 + i);   // 3 and 4: strangers
    }
    enetstate = data[0] & 3;
    myconnectindex = 3;
    uint8_t buf[NET_BUFFER_SIZE];
    size_t i = 1;
    while (i + 4 <= size) {
        ENetEvent e{};
        e.type = ENetEventType(data[i] % 4);   // none, connect, disconnect, receive
        e.peer = &peers[data[i + 1] % 5];
        size_t len = size_t(data[i + 2] | data[i + 3] << 8);
        i += 4;
        if (len > size - i) len = size - i;
        if (e.type == ENET_EVENT_TYPE_RECEIVE) e.packet = enet_packet_create(data + i, len, ENET_PACKET_FLAG_RELIABLE);
        i += len;
        HandleEnetEvent(e);
        if (data[i - 1] & 1) {
            int16_t s;
            int32_t n;
            while ((n = ReceiveEnetPacket(&s, buf)) > 0)
                if (n > NET_BUFFER_SIZE || s < 0 || s > 3) abort();
        }
        if (enetstate < ENET_GAME && (i & 7) == 0 && enet_sort_players() >= 0) enetstate = ENET_GAME;
    }
    EnetTransportAtExit();
    return 0;
}
