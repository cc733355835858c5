// The transport interface: what the game sees of the network. This machine's
// player index, the player count and link list, the communication record, and
// the transport-neutral calls (start, send, receive, leave notice, shutdown,
// the datagram checksum). One of two transports does the work underneath: the
// UDP transport with its own reliable protocol (transportmode 0) or ENet
// (transportmode 1, "-netmode_stable"). Main thread only; nothing runs by itself.
// Called by the game shell (start-up, packet senders and receiver, quit).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr int MAXNETPLAYERS = 16;
inline constexpr int NET_BUFFER_SIZE = 2048;        // receive buffer the caller passes (netrecvbuf)
// Largest game packet net_send_to_player takes: the UDP single framing
// (3 header bytes, 2 CRC bytes) must fit the 2048-byte datagram buffer.
inline constexpr int NET_MAX_GAME_PACKET = NET_BUFFER_SIZE - 5;
inline constexpr uint16_t NET_DEFAULT_PORT = 1635;
inline constexpr uint8_t NET_LEAVE_NOTICE = 255;    // first byte of the leave notice {255, player}

// ---- game-visible state (program state: set once by the transport start) ----
extern int16_t myconnectindex;                    // this machine's player, 0-based; 0 in single player
extern int16_t netplayercount;                    // players in the game including this one; 1 in single player
extern int16_t playerlinkfirst;                   // first player of the link list
extern int16_t playerlinknext[MAXNETPLAYERS];     // next player after each player, -1 after the last
extern int32_t transportmode;                     // 0 UDP, 1 ENet (set by the driver's argument scan)

// The communication record: the same 2068 bytes in both transports.
struct gcomtype {
    int16_t unused0;
    int16_t request;         // UDP command: 1 send to peer, 2 receive, 3 send to all, 4 all but me, 5 nothing
    int16_t peer;            // UDP: 1-based table entry sent to / received from; -1 none
    int16_t length;          // bytes in buffer
    int16_t myconnectindex;  // UDP: 1-based; ENet: 0-based
    int16_t playertotal;     // players including this one
    int16_t linkkind;        // 3 after a successful UDP start
    int16_t filler;
    uint8_t buffer[NET_BUFFER_SIZE];
    uint8_t unused_tail[4];
};
static_assert(sizeof(gcomtype) == 2068);
static_assert(offsetof(gcomtype, buffer) == 16);

extern gcomtype* gcom;   // the active transport's record; null in single player

// The single-player state: one player, index 0, the list {0}.
void net_reset_single_player();
// The player link list 0 -> 1 -> ... -> n-1 and the player count n.
void net_set_player_links(int16_t playercount);

// ---- start-up ----
// The argument scan: "-net" or "/net" (any case after the first character),
// from the last argument back; returns the index of the file name after the
// match, or -1 (no match, or the match is the last argument: single player).
int net_find_config_argument(int argc, char* const* argv);
// Starts the transport chosen by `transportmode`. Without a "-net" file this
// is single player and returns 0. A UDP start that fails ends the program with
// the fatal text; an ENet start that fails ends it too (an orderly stop with
// the printed reason). Returns 1 when a network game is set up.
// `stun` is the command line's "-stun" (ordered greeting, UDP only).
int net_start_transport(int argc, char* const* argv, int stun);

// ---- the neutral calls ----
// Sends one game packet (1..NET_MAX_GAME_PACKET bytes) reliably and in order to
// `player` (0-based). Nothing happens in single player. A packet to this
// machine itself comes back through net_receive_packet. Returns 1 when queued,
// 0 when refused (bad player, bad length, no transport, queue full: all logged).
int32_t net_send_to_player(int16_t player, const uint8_t* data, int32_t length);
// One received game packet: its bytes go into `buffer` (NET_BUFFER_SIZE bytes),
// the sender's 0-based index into `sender`. Returns the length, 0 when nothing
// is waiting. Also drives resends and keep-alives: call it often (the shell's
// receiver calls it in a loop until it returns 0).
int32_t net_receive_packet(int16_t* sender, uint8_t* buffer);
// Ends the transport (quit): frees the record, closes the socket or host.
void net_shutdown();
// Sends {255, myconnectindex} to every other player of the link list.
void net_send_leave_notice();
// The datagram checksum: CRC-16 with polynomial 0x1021, initial 0, run from
// the LAST byte to the first. 0 when transportmode is neither 0 nor 1.
uint16_t net_packet_crc(const uint8_t* data, int32_t length);
// The same sum regardless of transportmode (the UDP framing uses this one).
uint16_t net_crc16_backwards(std::span<const uint8_t> data);
