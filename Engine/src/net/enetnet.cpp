// The ENet transport (see enetnet.h): start-up, connection phase, ids and
// READY barrier, event handling, sending and receiving.
// Called by mmulti.cpp; HandleEnetEvent also by tests and the fuzz target.
//
// States: CONNECTING (until every allowed peer is connected) -> IDS (greeting
// sent, waiting for every id) -> WAIT_READY (own index known, READY sent) ->
// GAME (every READY heard). Before GAME a greeting stores its id and a READY
// marks its sender whatever the state (peers move through the states at their
// own pace), and a game packet goes to the early list, so nothing a faster
// peer sends is lost or taken for something else.
// Peers are known by host AND port; a peer that is no player is disconnected.
// Both sides of a pair dial each other, so a pair has two connections; either
// carries packets both ways, and a player's `peer` is the one we send on.
// When that one drops while the other is up, sending moves to the other.
#include "net/enetnet.h"

#include <csignal>
#include <cstring>
#include <random>
#include <deque>
#include <string>

#include "engine_hooks.h"
#include "net/netconfig.h"
#include "timer.h"

int32_t enetstate = ENET_CONNECTING;
uint16_t enetmyid = 0;
enetplayer enetplayers[MAXNETPLAYERS];
int32_t enetplayertotal = 0;
ENetHost* enethost = nullptr;
int32_t enetpeertimeout = ENET_DEFAULT_PEER_TIMEOUT_MS;

namespace {
int32_t enetallconnected = 0;
int32_t allowedcount = 0;
uint16_t ownport = NET_DEFAULT_PORT;
uint32_t ownhost = 0;
gcomtype* record = nullptr;
bool enetstarted = false;
volatile sig_atomic_t enetinterruptflag = 0;
std::deque<netpacketrec> earlypackets;

struct {
    int16_t flag = 0;
    int16_t length = 0;
    uint8_t data[NET_BUFFER_SIZE];
} enetloopback;

// The packet the last receive event carried (state GAME).
int32_t recvlength = 0;
int16_t recvsender = -1;
uint8_t recvbuffer[NET_BUFFER_SIZE];

void EnetSigintHandler(int) { enetinterruptflag = 1; }

const char* peer_text(const ENetAddress& a) {
    static char text[64];
    if (enet_address_get_host_ip(&a, text, sizeof text) != 0) text[0] = 0;
    return text;
}

void add_early_packet(int32_t sender, const uint8_t* data, int32_t length) {
    if (int32_t(earlypackets.size()) >= ENET_MAX_EARLY_PACKETS) {
        console_log("Too many early packets: one dropped.\n");
        return;
    }
    netpacketrec& r = earlypackets.emplace_back();
    r.sender = sender;
    r.length = length;
    memcpy(r.data, data, size_t(length));
    console_log("Saving early packet...\n");
}

void send_raw(ENetPeer* peer, const uint8_t* data, int32_t length) {
    ENetPacket* packet = enet_packet_create(data, size_t(length), ENET_PACKET_FLAG_RELIABLE);
    if (!packet) abort();   // out of memory
    if (enet_peer_send(peer, 0, packet) < 0) enet_packet_destroy(packet);
}

// To every other player, each through its own connection (so a greeting
// cannot overtake or follow a duplicate on a second connection).
void send_to_all_others(const uint8_t* data, int32_t length) {
    for (int i = 0; i < enetplayertotal; i++) {
        if (enetplayers[i].self) continue;
        if (enetplayers[i].peer) send_raw(enetplayers[i].peer, data, length);
        else console_log("NET TRANSPORT ERROR: no connection to player %d\n", i);
    }
    if (enethost) enet_host_flush(enethost);
}

void apply_peer_timeout(ENetPeer* peer) {
    int32_t ms = enetpeertimeout;
    if (ms < ENET_MIN_PEER_TIMEOUT_MS) ms = ENET_MIN_PEER_TIMEOUT_MS;
    if (ms > ENET_MAX_PEER_TIMEOUT_MS) ms = ENET_MAX_PEER_TIMEOUT_MS;
    // 0: ENet's own count of resends; the minimum and the maximum both ours.
    enet_peer_timeout(peer, 0, enet_uint32(ms), enet_uint32(ms));
}

// Another connection to the same player that is up, or null.
ENetPeer* other_connection(const ENetPeer* lost) {
    if (!enethost) return nullptr;
    for (size_t k = 0; k < enethost->peerCount; k++) {
        ENetPeer* p = &enethost->peers[k];
        if (p != lost && p->state == ENET_PEER_STATE_CONNECTED && p->address.host == lost->address.host &&
            p->address.port == lost->address.port)
            return p;
    }
    return nullptr;
}

int player_of_peer(const ENetPeer* peer) {
    for (int i = 0; i < enetplayertotal; i++)
        if (!enetplayers[i].self && enetplayers[i].host == peer->address.host &&
            enetplayers[i].port == peer->address.port)
            return i;
    return -1;
}

void check_all_connected() {
    for (int i = 0; i < enetplayertotal; i++)
        if (!enetplayers[i].self && !enetplayers[i].connected) return;
    if (!enetallconnected) {
        enetallconnected = 1;
        console_log("All Players Connected...\n");
    }
}

void dial(int i) {
    ENetAddress a;
    a.host = enetplayers[i].host;
    a.port = enetplayers[i].port;
    console_log("Creating peer: %s:%d\n", peer_text(a), a.port);
    ENetPeer* p = enet_host_connect(enethost, &a, 1, 0);
    if (p) apply_peer_timeout(p);
    else console_log("Error creating peer! \n");
    enetplayers[i].peerslot = int16_t(i);
}

bool all_ids_known() {
    for (int i = 0; i < enetplayertotal; i++)
        if (!enetplayers[i].self && enetplayers[i].id == 0) return false;
    return true;
}

int ready_count() {
    int n = 0;
    for (int i = 0; i < enetplayertotal; i++) n += !enetplayers[i].self && enetplayers[i].ready;
    return n;
}

// Strict order: larger id first; equal ids by port, then host. 0 when equal
// and the order cannot be known the same way on every machine.
int compare_players(const enetplayer& a, const enetplayer& b, bool* undecidable) {
    if (a.id != b.id) return a.id > b.id ? -1 : 1;
    if (a.port != b.port) return a.port < b.port ? -1 : 1;
    // Our own host is unknown when we bound to any address.
    if ((a.self || b.self) && ownhost == 0) *undecidable = true;
    uint32_t ha = ENET_NET_TO_HOST_32(a.host), hb = ENET_NET_TO_HOST_32(b.host);
    if (ha != hb) return ha < hb ? -1 : 1;
    *undecidable = true;
    return 0;
}
}  // namespace

void enet_state_reset(const uint32_t* hosts, const uint16_t* ports, int allowed, uint16_t port, uint32_t host) {
    if (allowed < 0) allowed = 0;
    if (allowed > NET_MAX_ALLOWED) allowed = NET_MAX_ALLOWED;
    enetstate = ENET_CONNECTING;
    enetmyid = 0;
    enetallconnected = 0;
    allowedcount = allowed;
    ownport = port;
    ownhost = host;
    memset(enetplayers, 0, sizeof enetplayers);
    for (int i = 0; i < allowed; i++) {
        enetplayers[i].host = hosts[i];
        enetplayers[i].port = ports[i];
        enetplayers[i].peerslot = int16_t(i);
    }
    enetplayertotal = allowed + 1;
    enetplayers[allowed].self = 1;
    enetplayers[allowed].host = host;
    enetplayers[allowed].port = port;
    earlypackets.clear();
    enetloopback.flag = 0;
    recvlength = 0;
    recvsender = -1;
}

int GetOtherIndex(const ENetPeer* peer) { return peer ? player_of_peer(peer) : -1; }

int enet_sort_players() {
    enetplayer before[MAXNETPLAYERS];
    memcpy(before, enetplayers, sizeof before);
    bool undecidable = false;
    for (int i = 1; i < enetplayertotal; i++)
        for (int j = i; j > 0 && compare_players(enetplayers[j - 1], enetplayers[j], &undecidable) > 0; j--)
            std::swap(enetplayers[j - 1], enetplayers[j]);
    for (int i = 1; i < enetplayertotal; i++) compare_players(enetplayers[i - 1], enetplayers[i], &undecidable);
    for (int i = 0; i < enetplayertotal; i++) enetplayers[i].peerslot = int16_t(i);
    // Packets kept before the order was known follow their senders.
    for (netpacketrec& r : earlypackets)
        for (int i = 0; i < enetplayertotal; i++)
            if (r.sender >= 0 && r.sender < enetplayertotal && !enetplayers[i].self &&
                enetplayers[i].host == before[r.sender].host && enetplayers[i].port == before[r.sender].port) {
                r.sender = i;
                break;
            }
    return undecidable ? 0 : 1;
}

int32_t enet_early_packet_count() { return int32_t(earlypackets.size()); }

void HandleEnetEvent(const ENetEvent& e) {
    switch (e.type) {
        case ENET_EVENT_TYPE_CONNECT: {
            console_log("Connection Established with: (%s)\n", peer_text(e.peer->address));
            const int i = player_of_peer(e.peer);
            if (i < 0) {
                // Not a player: a stranger's packets must never count as anyone's.
                console_log("%s:%d is not an allowed player.\n", peer_text(e.peer->address), e.peer->address.port);
                enet_peer_disconnect_now(e.peer, 0);
                return;
            }
            apply_peer_timeout(e.peer);   // a connection the other side dialed
            enetplayers[i].connected = 1;
            if (!enetplayers[i].peer) enetplayers[i].peer = e.peer;
            check_all_connected();
            return;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
            console_log("DISCONNECT: someone left!\n");
            const int i = player_of_peer(e.peer);
            if (i >= 0 && enetplayers[i].peer == e.peer) {
                if (ENetPeer* other = other_connection(e.peer)) {
                    // What was still queued on the lost one is gone with it.
                    console_log("A connection to player %d dropped: its other connection carries the packets "
                                "from now on.\n", i);
                    enetplayers[i].peer = other;
                    return;
                }
                if (enetstate != ENET_CONNECTING)
                    console_log("Every connection to player %d is closed.\n", i);
                enetplayers[i].peer = nullptr;
                enetplayers[i].connected = 0;
                // Still connecting: that peer may start later, so dial again.
                if (enetstate == ENET_CONNECTING && enethost) dial(i);
            }
            return;
        }
        case ENET_EVENT_TYPE_RECEIVE:
            break;
        default:
            console_log("Error: unknown event! : %d\n", int(e.type));
            return;
    }
    ENetPacket* packet = e.packet;
    const int i = player_of_peer(e.peer);
    const uint8_t* d = packet ? packet->data : nullptr;
    const int32_t len = packet ? int32_t(packet->dataLength) : 0;
    if (i < 0 || !d || len < 1 || len > NET_BUFFER_SIZE) {
        // Unknown sender, empty or too long for every buffer: dropped whole.
        if (packet) enet_packet_destroy(packet);
        return;
    }
    // A peer that connected to us first may still lack its send connection.
    if (!enetplayers[i].peer) {
        enetplayers[i].peer = e.peer;
        enetplayers[i].connected = 1;
        check_all_connected();
    }
    const bool greeting = len == 6 && d[3] == 0xF5;
    if (enetstate != ENET_GAME) {
        if (enetstate == ENET_IDS || greeting) console_log("Received greeting from (%x)...\n", e.peer->address.host);
        if (greeting) {
            enetplayers[i].id = uint16_t(d[4] | d[5] << 8);
        } else if (len == 1 && d[0] == ENET_READY_MARK) {
            enetplayers[i].ready = 1;
        } else {
            if (enetstate == ENET_IDS) console_log("Invalid greeting!!!!\n");
            add_early_packet(i, d, len);
        }
    } else {
        if (d[0] == 16) console_log("PACKET 16: len:[%d]\n", len);
        memcpy(recvbuffer, d, size_t(len));
        recvlength = len;
        recvsender = int16_t(i);
    }
    enet_packet_destroy(packet);
}

// ---- start-up ------------------------------------------------------------------

namespace {
[[noreturn]] void fail_start(const char* why) {
    EnetTransportAtExit();
    fatal_error_exit(1, "%sNetwork transport initialization error!\n", why);
}

// Waits for one event up to `ms` and handles it; 1 when one came.
int service(uint32_t ms) {
    ENetEvent e;
    int r = enet_host_service(enethost, &e, ms);
    if (r > 0) HandleEnetEvent(e);
    return r > 0;
}

int ReadEnetConfig(const char* filename) {
    std::string text;
    if (!read_net_config_file(filename, &text)) return 0;
    netconfig c;
    parse_net_config(text.data(), &c, netconfig_flavour::enet);
    uint32_t hosts[NET_MAX_ALLOWED];
    uint16_t ports[NET_MAX_ALLOWED];
    int n = 0;
    for (int i = 0; i < c.allowedcount; i++) {
        ENetAddress a;
        if (enet_address_set_host(&a, c.allowedtext[i]) != 0) {
            console_log("\"%s\" is not a valid IP address.\n", c.allowedtext[i]);
            continue;
        }
        hosts[n] = a.host;
        ports[n++] = c.allowed[i].port;
    }
    enet_state_reset(hosts, ports, n, c.interface.port, ENET_HOST_TO_NET_32(c.interface.host));
    console_log("Creating server of %d players on port %d.\n", n, c.interface.port);
    ENetAddress bindaddr;
    bindaddr.host = ENET_HOST_ANY;
    bindaddr.port = c.interface.port;
    // Both sides of every pair dial each other: two slots per peer, so the
    // incoming connect always finds one.
    enethost = enet_host_create(&bindaddr, size_t(2 * (n > 0 ? n : 1)), 1, 0, 0);
    if (!enethost) {
        console_log("Error creating server!\n");
        return 0;
    }
    return 1;
}

void NegotiatePlayerIds() {
    enetstate = ENET_IDS;
    // A random 16-bit id: the millisecond of the clock (0..999) is the same on
    // every machine that finishes connecting at the same moment, which they
    // all do on one host. Peers only compare ids, so any value speaks to them.
    std::random_device rd;
    do enetmyid = uint16_t(rd() & 0xFFFF);
    while (enetmyid == 0);
    console_log("My client id is %d\n", enetmyid);
    // Ids that came early (greetings handled while connecting) are kept.
    const uint8_t g[6] = {0, 0, 0, 0xF5, uint8_t(enetmyid & 255), uint8_t(enetmyid >> 8)};
    console_log("Broadcasting Greating...\n");
    send_to_all_others(g, 6);
    while (!all_ids_known()) service(3000);
    for (int i = 0; i < enetplayertotal; i++)
        if (enetplayers[i].self) enetplayers[i].id = enetmyid;
    console_log("Sorting player IDs...\n");
    if (!enet_sort_players())
        fail_start("ERROR!!!!! Two players with the same Unique ID found, please restart...\n");
    console_log("Finding our player index...\n");
    for (int i = 0; i < enetplayertotal; i++) {
        console_log("Index[%d] = %d\n", i, enetplayers[i].id);
        if (enetplayers[i].self) {
            record->myconnectindex = int16_t(i);
            console_log("You are player #%d\n", i);
            break;
        }
    }
    enetstate = ENET_WAIT_READY;
}

void ConnectEnetPeers() {
    bool first = true;
    while (!enetallconnected) {
        console_log("Waiting for connections...\n");
        service(first ? 50 : 3000);
        if (first)
            for (int i = 0; i < enetplayertotal; i++)
                if (!enetplayers[i].self) dial(i);
        first = false;
    }
    console_log("Negotiating connection order...\n");
    NegotiatePlayerIds();
    const uint8_t ready = ENET_READY_MARK;
    console_log("Broadcasting Ready Packet...\n");
    send_to_all_others(&ready, 1);
    while (ready_count() < enetplayertotal - 1) service(3000);
    console_log("All players are ready. Start sending game data...\n");
    enetstate = ENET_GAME;
}
}  // namespace

int InitEnetTransport(int argc, char* const* argv) {
    const int arg = net_find_config_argument(argc, argv);
    if (arg < 0) {
        net_reset_single_player();
        return 0;
    }
    if (enet_initialize() != 0) fail_start("Error initializing ENet\n");
    enetstarted = true;
    record = new gcomtype{};
    struct sigaction sa{}, old{};
    sa.sa_handler = EnetSigintHandler;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &old);
    const int ok = ReadEnetConfig(argv[arg]);
    sigaction(SIGINT, &old, nullptr);
    if (!ok) fail_start("");
    record->playertotal = int16_t(enetplayertotal);
    if (enetplayertotal < 2) fail_start("Hmmm...don't have time to play with myself.\n");
    gcom = record;
    netplayercount = int16_t(enetplayertotal);
    ConnectEnetPeers();
    net_set_player_links(int16_t(enetplayertotal));
    myconnectindex = record->myconnectindex;
    return 1;
}

int32_t SendEnetPacket(int16_t player, const uint8_t* data, int32_t length) {
    if (player < 0 || player >= enetplayertotal || length < 1 || length > NET_BUFFER_SIZE) return 0;
    if (enetplayers[player].self) {
        // One slot: a second packet before the first is read would be lost,
        // so the earlier one moves to the front of the early list.
        if (enetloopback.flag) add_early_packet(player, enetloopback.data, enetloopback.length);
        memcpy(enetloopback.data, data, size_t(length));
        enetloopback.length = int16_t(length);
        enetloopback.flag = 1;
        return 1;
    }
    ENetPeer* peer = enetplayers[player].peer;
    if (!peer) {
        console_log("NET TRANSPORT ERROR: no connection to player %d\n", player);
        return 0;
    }
    send_raw(peer, data, length);
    enet_host_flush(enethost);
    return 1;
}

int32_t ReceiveEnetPacket(int16_t* sender, uint8_t* buffer) {
    *sender = -1;
    if (!earlypackets.empty()) {
        const netpacketrec& r = earlypackets.front();
        const int32_t len = r.length;
        *sender = int16_t(r.sender);
        memcpy(buffer, r.data, size_t(len));
        earlypackets.pop_front();
        return len;
    }
    if (enethost) {
        ENetEvent e;
        if (enet_host_service(enethost, &e, 0) > 0) {
            recvlength = 0;
            HandleEnetEvent(e);
            if (e.type != ENET_EVENT_TYPE_RECEIVE || recvlength <= 0) return 0;
            *sender = recvsender;
            memcpy(buffer, recvbuffer, size_t(recvlength));
            return recvlength;
        }
    }
    if (enetloopback.flag) {
        enetloopback.flag = 0;
        *sender = myconnectindex;
        memcpy(buffer, enetloopback.data, size_t(enetloopback.length));
        return enetloopback.length;
    }
    return 0;
}

void EnetTransportAtExit() {
    earlypackets.clear();
    if (enethost) {
        // Tell the others at once instead of letting them time out.
        for (size_t i = 0; i < enethost->peerCount; i++)
            if (enethost->peers[i].state == ENET_PEER_STATE_CONNECTED) enet_peer_disconnect_now(&enethost->peers[i], 0);
        enet_host_flush(enethost);
        enet_host_destroy(enethost);
        enethost = nullptr;
    }
    if (gcom == record) gcom = nullptr;
    delete record;
    record = nullptr;
    if (enetstarted) enet_deinitialize();
    enetstarted = false;
}
