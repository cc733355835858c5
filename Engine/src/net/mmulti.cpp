// The transport interface: the player state the game sees, the argument scan,
// and the neutral calls that pass to the UDP transport (udpnet.cpp) or the
// ENet transport (enetnet.cpp). Called by the game shell.
#include "net/mmulti.h"

#include <array>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "engine_hooks.h"
#include "net/enetnet.h"
#include "net/udpnet.h"

// Keeps the player index, count and link list the game reads, and routes start, send, receive and
// shutdown to one of two transports. The choice is read from transportmode on each call, 1 for
// ENet and otherwise UDP, so it must be set before the start and stay unchanged until shutdown.
// Send and receive return 0 while netplayercount is below 2, so the links have to be set before
// packets can flow.
int16_t myconnectindex = 0;
int16_t netplayercount = 1;
int16_t playerlinkfirst = 0;
int16_t playerlinknext[MAXNETPLAYERS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
gcomtype* gcom = nullptr;

void net_reset_single_player() {
    myconnectindex = 0;
    net_set_player_links(1);
}

// Clamps n to 1..MAXNETPLAYERS so that a walk over the links stays inside the array and ends. With
// n = 3 the links become 1, 2, -1, and the unused entries are -1 too.
void net_set_player_links(int16_t n) {
    if (n < 1) n = 1;
    if (n > MAXNETPLAYERS) n = MAXNETPLAYERS;
    netplayercount = n;
    playerlinkfirst = 0;
    for (int i = 0; i < MAXNETPLAYERS; i++) playerlinknext[i] = int16_t(i + 1 < n ? i + 1 : -1);
}

int net_find_config_argument(int argc, char* const* argv) {
    for (int i = argc - 1; i >= 1; i--) {
        const char* a = argv[i];
        if (!a || (a[0] != '-' && a[0] != '/')) continue;
        if (strcasecmp(a + 1, "net") != 0) continue;
        // The last match decides: when no file name follows it, the scan stops with -1 and does
        // not try an earlier "-net".
        return i + 1 < argc && argv[i + 1] ? i + 1 : -1;
    }
    return -1;
}

int net_start_transport(int argc, char* const* argv, int stun) {
    if (transportmode == 1) return InitEnetTransport(argc, argv);
    return init_udp_transport(argc, argv, stun);
}

int32_t net_send_to_player(int16_t player, const uint8_t* data, int32_t length) {
    if (netplayercount < 2) return 0;
    if (player < 0 || player >= netplayercount) {
        console_log("NET TRANSPORT ERROR: send to player out of range\n");
        return 0;
    }
    if (!data || length < 1 || length > NET_MAX_GAME_PACKET) {
        console_log("NET TRANSPORT ERROR: game packet of %d bytes not sent (1 to %d)\n", length,
                    NET_MAX_GAME_PACKET);
        return 0;
    }
    if (transportmode == 1) return SendEnetPacket(player, data, length);
    return udp_send_game_packet(player, data, length);
}

int32_t net_receive_packet(int16_t* sender, uint8_t* buffer) {
    *sender = -1;
    if (netplayercount < 2) return 0;
    if (transportmode == 1) return ReceiveEnetPacket(sender, buffer);
    return udp_receive_packet(sender, buffer);
}

void net_shutdown() {
    if (transportmode == 1) EnetTransportAtExit();
    else shutdown_udp_transport();
    // Cleared after the transport has ended, so that the game no longer reaches its record through
    // this pointer.
    gcom = nullptr;
}

void net_send_leave_notice() {
    const uint8_t packet[2] = {NET_LEAVE_NOTICE, uint8_t(myconnectindex)};
    for (int16_t p = playerlinkfirst; p >= 0 && p < MAXNETPLAYERS; p = playerlinknext[p])
        if (p != myconnectindex) net_send_to_player(p, packet, 2);
}

namespace {
constexpr auto crc_table = [] {
    std::array<uint16_t, 256> t{};
    for (uint32_t i = 0; i < 256; i++) {
        uint32_t c = i << 8;
        // For i = 1, c starts at 0x100, reaches 0x8000 after seven shifts, and the eighth gives
        // 0x10000 ^ 0x1021 = 0x11021; the cast below keeps 0x1021.
        for (int b = 0; b < 8; b++) c = (c & 0x8000) ? (c << 1) ^ 0x1021 : c << 1;
        t[i] = uint16_t(c);
    }
    return t;
}();
}  // namespace

uint16_t net_crc16_backwards(std::span<const uint8_t> d) {
    uint32_t crc = 0;
    // Masking to 16 bits keeps crc >> 8 within a byte for the table index. An empty span skips the
    // loop and gives 0.
    for (size_t i = d.size(); i-- > 0;) crc = crc_table[(d[i] ^ (crc >> 8)) & 255] ^ ((crc << 8) & 0xFFFF);
    return uint16_t(crc);
}

uint16_t net_packet_crc(const uint8_t* data, int32_t length) {
    if (transportmode != 0 && transportmode != 1) return 0;
    if (!data || length <= 0) return 0;
    return net_crc16_backwards({data, size_t(length)});
}
