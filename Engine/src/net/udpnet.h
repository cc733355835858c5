// The UDP transport: greeting, player order and a go-back-N reliable channel
// per peer over one non-blocking UDP socket. The protocol runs on a `udpnet`
// state over an injected datagram layer and clock (`udp_wire`), so tests and
// the fuzz target drive several machines in one process over a simulated
// wire; the live transport is one such state over a POSIX socket.
// Called by the transport interface (mmulti.cpp) and by tests.
#pragma once
#include <cstdint>
#include <span>

#include "net/mmulti.h"
#include "net/netconfig.h"

// ---- the datagram layer -------------------------------------------------------
struct udp_wire {
    void* ctx = nullptr;
    // 1 when the whole datagram went out, 0 otherwise (the layer prints why).
    int (*send)(void* ctx, uint32_t host, uint16_t port, const uint8_t* data, int32_t length) = nullptr;
    // One waiting datagram: up to `size` bytes copied, the datagram's REAL length
    // returned (it may exceed `size`), 0 when nothing waits, -1 on an error.
    int32_t (*recv)(void* ctx, uint32_t* host, uint16_t* port, uint8_t* buffer, int32_t size) = nullptr;
    int32_t (*ticks)(void* ctx) = nullptr;   // the program's clock (120 a second)
    uint32_t (*ms)(void* ctx) = nullptr;     // milliseconds, for the greeting's resend
    int (*set_broadcast)(void* ctx, int on) = nullptr;   // 1 on success
};

inline constexpr uint8_t UDP_GREETING_MARK = 0xF5;
inline constexpr int UDP_GREETING_SIZE = 6;
inline constexpr int UDP_SINGLE_FRAMING = 5;    // seq, flags, ack, CRC
inline constexpr int UDP_DOUBLE_FRAMING = 7;    // plus the first length
inline constexpr int32_t UDP_KEEPALIVE_TICKS = 60;
inline constexpr uint32_t UDP_GREET_RESEND_MS = 3000;
// The payload ring is ours alone (nothing on the wire depends on its size):
// large enough that the 255 outstanding packets per peer bind first.
inline constexpr int32_t UDP_RING_SIZE = 1 << 20;
static_assert((UDP_RING_SIZE & (UDP_RING_SIZE - 1)) == 0, "the ring wraps with a mask");
// Sequence numbers travel as one byte and a receiver takes 1..32 behind as a
// duplicate: with more than 256 - 33 packets unacknowledged, a resent packet
// would look like an old one and the channel would stall.
inline constexpr int32_t UDP_DUPLICATE_WINDOW = 32;
inline constexpr int32_t UDP_MAX_OUTSTANDING = 256 - UDP_DUPLICATE_WINDOW - 1;
// Packets a receive call may hold for later (the second packet of a double).
inline constexpr int UDP_INBOX_SIZE = 2;

enum udpstate : int32_t { UDP_IDLE = 0, UDP_GREETING = 1, UDP_RUNNING = 2, UDP_FAILED = -1 };

struct udp_inbox_packet {
    int16_t sender;
    int16_t length;
    uint8_t data[NET_BUFFER_SIZE];
};

// One machine's whole UDP state. Reset at start; the live transport's lives
// from init_udp_transport to shutdown_udp_transport.
struct udpnet {
    udp_wire wire;
    int32_t state = UDP_IDLE;
    gcomtype record{};
    int32_t mode = NETMODE_PEER;
    uint32_t ownhost = 0;          // the interface address (0 = any)
    uint16_t ownport = NET_DEFAULT_PORT;
    volatile int abortflag = 0;    // set by the console interrupt during set-up

    // Address table: during the greeting entries 0..n-1 are the allowed peers;
    // afterwards entry 0 is this machine and entries 1..playertotal the players
    // (entry k = player k - 1). One more entry than players, so 16 players fit.
    netaddr peeraddr[MAXNETPLAYERS + 1];
    uint16_t peerid[MAXNETPLAYERS + 1];
    uint8_t heard[MAXNETPLAYERS + 1];

    // Greeting state.
    uint16_t myid = 0;
    int32_t broadcastcount = 0;
    int32_t others = 0;            // other players to hear from
    int32_t towait = 0;
    int32_t stun = 0;
    int32_t stunindex = 0;         // entry being greeted in stun mode
    int32_t greetrounds = 0;       // greetings sent so far ("S"/"Res")
    uint32_t nextgreetms = 0;

    // Per player (0-based).
    int32_t outseq[MAXNETPLAYERS];
    int32_t outsent[MAXNETPLAYERS];
    int32_t outacked[MAXNETPLAYERS];   // packets the player has acknowledged (ring guard)
    int32_t outsentmax[MAXNETPLAYERS]; // packets transmitted at least once (no ack can pass it)
    int16_t outlen[MAXNETPLAYERS][256];
    int64_t outpos[MAXNETPLAYERS][256];  // absolute ring position of the payload
    int32_t inseq[MAXNETPLAYERS];
    uint8_t request[MAXNETPLAYERS];
    uint8_t requestheard[MAXNETPLAYERS];
    uint8_t obeyed[MAXNETPLAYERS];
    int32_t lastsend[MAXNETPLAYERS];
    uint8_t stalled[MAXNETPLAYERS];        // a send was refused (reported once per stall)
    uint8_t gotdata[MAXNETPLAYERS];        // a valid data datagram came from the player
    int32_t greetanswered[MAXNETPLAYERS];  // clock of the last late greeting answered

    int64_t ringwrite = 0;
    uint8_t ring[UDP_RING_SIZE];

    udp_inbox_packet inbox[UDP_INBOX_SIZE];
    int32_t inboxcount = 0;
    int32_t lastrecv = 0;   // what the layer returned for the last receive command
};

// ---- protocol over a udpnet (tests drive these directly) ----------------------
void udp_state_reset(udpnet* u, const udp_wire& wire);
// Starts the greeting from a parsed configuration. `id` is the random greeting
// id (never 0). Returns 0, or -1 after printing why (the state is then FAILED).
int udp_greet_begin(udpnet* u, const netconfig& config, uint16_t id, int stun);
// One pass of the greeting loop: 0 while waiting, 1 when every player is
// known and numbered (state RUNNING), -1 on failure.
int udp_greet_step(udpnet* u);
// The player count and this machine's 0-based index once running.
inline int16_t udp_player_count(const udpnet* u) { return u->record.playertotal; }
inline int16_t udp_my_index(const udpnet* u) { return int16_t(u->record.myconnectindex - 1); }
int32_t udp_queue_packet(udpnet* u, int16_t player, const uint8_t* data, int32_t length);
void udp_transmit_pending(udpnet* u, int16_t player);
int32_t udp_receive(udpnet* u, int16_t* sender, uint8_t* buffer);
void run_gcom_command(udpnet* u);

// ---- the live transport (one udpnet over the POSIX socket) ----------------------
int init_udp_transport(int argc, char* const* argv, int stun);
int32_t udp_send_game_packet(int16_t player, const uint8_t* data, int32_t length);
int32_t udp_receive_packet(int16_t* sender, uint8_t* buffer);
void shutdown_udp_transport();
