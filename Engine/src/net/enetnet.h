// The ENet transport: one ENet host, a connection to every allowed peer, an id
// greeting that orders the players, a READY barrier, a list of packets that
// arrived before the game reads packets, and a loopback for packets a machine
// sends itself. Reliable packets on channel 0. Called by the transport
// interface (mmulti.cpp); tests and the fuzz target drive HandleEnetEvent.
#pragma once
#include <cstdint>
#include <enet/enet.h>

#include "net/mmulti.h"

inline constexpr uint8_t ENET_READY_MARK = 0xF4;
// Packets that arrived before the game reads packets, kept at most (a peer
// flooding the start must not exhaust memory).
inline constexpr int ENET_MAX_EARLY_PACKETS = 4096;
// How long a connection may go without an acknowledgement before ENet drops
// it. ENet's own default (about 5 s) is shorter than a level load or a
// synthesizer start on a loaded machine, during which a machine does not
// answer; a connection dropped then takes the packets queued on it along,
// and the game waits for them for ever. A player that quits says so (leave
// packet, disconnect); this limit only catches one that vanished.
inline constexpr int32_t ENET_DEFAULT_PEER_TIMEOUT_MS = 60000;
inline constexpr int32_t ENET_MIN_PEER_TIMEOUT_MS = 5000;
inline constexpr int32_t ENET_MAX_PEER_TIMEOUT_MS = 3600000;

enum enetstateval : int32_t { ENET_CONNECTING = 0, ENET_IDS = 1, ENET_WAIT_READY = 2, ENET_GAME = 3 };

struct enetplayer {
    uint32_t host;       // network byte order
    uint16_t port;
    uint16_t id;         // greeting id, 0 = not heard yet
    int16_t peerslot;
    uint8_t connected;
    uint8_t ready;
    uint8_t self;        // this machine's own entry
    ENetPeer* peer;      // the connection packets to this player go through
};

struct netpacketrec {
    int32_t sender;
    int32_t length;
    uint8_t data[NET_BUFFER_SIZE];
};
static_assert(sizeof(netpacketrec) == 2056);

extern int32_t enetstate;
extern uint16_t enetmyid;
extern enetplayer enetplayers[MAXNETPLAYERS];
extern int32_t enetplayertotal;     // the record's playertotal
extern ENetHost* enethost;
// The connection timeout in milliseconds (the setup file's "NetTimeout", in
// seconds, sets it before the transport starts).
extern int32_t enetpeertimeout;

// ---- transport calls ----
int InitEnetTransport(int argc, char* const* argv);
int32_t SendEnetPacket(int16_t player, const uint8_t* data, int32_t length);
int32_t ReceiveEnetPacket(int16_t* sender, uint8_t* buffer);
void EnetTransportAtExit();

// ---- the pieces (tests and the fuzz target) ----
// Resets the state for `allowed` peers (host network order, port), this
// machine's own port and interface host (network order, 0 = any).
void enet_state_reset(const uint32_t* hosts, const uint16_t* ports, int allowed, uint16_t ownport, uint32_t ownhost);
void HandleEnetEvent(const ENetEvent& event);
// The player entry of a peer (matched on host AND port), or -1.
int GetOtherIndex(const ENetPeer* peer);
// Sorts the entries by id, largest first, equal ids by port then host; 0 when
// two players cannot be told apart (the start must fail), 1 otherwise.
int enet_sort_players();
int32_t enet_early_packet_count();
