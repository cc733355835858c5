// Game packets: the tables the peers fill (names, versions, data checks,
// weapon orders), the movement records' delta coding, the dispatcher that
// drains and handles every packet that has arrived, the senders of the
// movement packets and of the quit sequence. Called from every waiting and
// drawing loop (net_receive_game_packets), by the tic pacing (movement
// packets), the handshake, level entry, menus, console and keys (senders).
//
// Every packet is outside input: its sender must be another player of the
// link list, its length must fit its type and every index it carries is
// checked before use; anything else is dropped. Packets that start a level or
// load a game are not carried out where they arrive (any loop may receive
// them): they wait for the frame loop (net_run_deferred_start).
#pragma once
#include <cstdint>
#include <span>

#include "shell/inputrec.h"

inline constexpr int NETNAMELEN = 32;
inline constexpr int NETNAMECHARS = 10;        // a name on the wire: at most 10 characters
inline constexpr int NETPACKETMAX = 2048;
inline constexpr int NETVERSIONLEN = 10;
inline constexpr int NETUSERMAPCHARS = 127;    // a peer's user map name: at most 127 characters

// Packet types.
enum : uint8_t {
    PACKET_MASTERRECORDS = 0, PACKET_SLAVERECORD = 1, PACKET_CHAT = 4, PACKET_STARTGAME = 5, PACKET_NAME = 6,
    PACKET_REMOTESOUND = 7, PACKET_USERMAPSTART = 8, PACKET_WEAPONORDER = 9, PACKET_MOUSEAIM = 10,
    PACKET_FIRSTRECORD = 16, PACKET_RECORD = 17, PACKET_LOADGAME = 126, PACKET_WAIT = 127, PACKET_VERSION = 131,
    PACKET_MAPCRC = 132, PACKET_NOAUTOAIM = 133, PACKET_DATACHECK = 134, PACKET_LOADRESULT = 135, PACKET_READY = 250,
    PACKET_INVALID = 253,
    PACKET_LEAVE = 255,
};

// ---- tables filled from packets (program state) ----
extern char playernames[16][NETNAMELEN];
extern uint8_t versionrecs[16][NETVERSIONLEN];
extern uint32_t peergrpcrcs[16][4];
extern int16_t peerscriptcodesize[16];
extern uint32_t peerscriptcrc[16];
extern uint32_t peerprogramcrc[16];

// ---- where packets come from and go to ----
// A source returns the length of one waiting packet (copied into buf, at
// most `capacity` bytes) and its sender, or a value below 1 when none waits.
using net_packet_source_fn = int32_t (*)(int16_t* sender, uint8_t* buf, int32_t capacity);
using net_packet_sink_fn = void (*)(int16_t player, const uint8_t* data, int32_t length);
// Null restores the transport in use.
void net_set_packet_source(net_packet_source_fn fn);
void net_set_packet_sink(net_packet_sink_fn fn);
net_packet_source_fn net_packet_source();
net_packet_sink_fn net_packet_sink();
// One packet to one player (0-based).
void net_send_packet(int16_t player, std::span<const uint8_t> data);
// One packet to every other player of the link list.
void net_send_packet_to_others(std::span<const uint8_t> data);

// ---- record delta coding ----
// Flags byte and present fields of `cur` against `prev`; returns the bytes written (1..11).
int32_t net_encode_record_delta(const inputrec& prev, const inputrec& cur, uint8_t* out);
// Reads a flags byte and its fields at `pos` into `out` (absent fields from
// `prev`); returns the position after them, or -1 when they reach beyond `length`.
int32_t net_decode_record_delta(const uint8_t* data, int32_t length, int32_t pos, const inputrec& prev,
                                inputrec* out);
// Stores a received record for `player` and its `ticsperpacket` - 1 copies;
// false (nothing stored) when the ring cannot hold them before they run.
bool net_store_received_record(int16_t player, const inputrec& rec);

// ---- receiving ----
void net_receive_game_packets();
// Handles one packet from `sender` (what the receiver does with one packet).
void net_dispatch_game_packet(int16_t sender, const uint8_t* data, int32_t length);
// Packets dropped since start-up (bad sender, length or index): for the log and tests.
extern int32_t netdroppedpackets;

// A start (5, 8) or load (126) received in any loop waits here; the frame
// loop carries it out. Returns true when a level was started or a game loaded.
bool net_run_deferred_start();
bool net_deferred_start_waiting();
// Forgets a waiting start (a new game or level entry of this machine's own).
void net_clear_deferred_start();

// A network load's agreement: this machine's result (0 loaded and checked,
// else refused) goes to every other player (packet 135: [1] 0 or 1), and the
// call waits, receiving packets, for every player's. Returns 0 only when every
// machine can load, so none replaces its world while another keeps its own;
// else this machine's own refusal, or 1 for another's. One machine: `result`.
int net_agree_on_load(int result);

// ---- sending ----
// The movement packet of the local record of `tic` (tic pacing, step 11).
void net_send_input_packets(int32_t tic);
void net_send_quit_packets();
// Packet 5 to every other player; `skill` as the game counts it (1..4, 0 none).
void net_send_start_game_packet(int32_t level, int32_t volume, int32_t skill);
// Packet 8: as packet 5 without friendly fire, then the user map's name.
void net_send_user_map_start_packet(int32_t level, int32_t volume, int32_t skill, const char* mapname);
void net_send_load_game_packet(int32_t slot);
void net_send_chat_packet(int16_t player, const char* text);   // player -1: every other player
void net_send_map_crc_packet(uint16_t crc);
void net_send_remote_sound_packet(int32_t n);
void net_send_name_packet();

// Reduces a peer's user map name to a bare map file name (no folder, no
// drive, at most 127 characters, ending ".map"); false when nothing is left.
bool net_clean_user_map_name(const char* text, int32_t length, char* out, int32_t outsize);
// A name from a peer: printable characters only, at most 10, terminated.
void net_clean_player_name(const uint8_t* text, int32_t length, char* out);

// ---- the handshake ----
void exchange_versions_with_peers();
// Hands `text` to the transport's text command (UDP, two or more players).
// That command (5) only marks that no peer is meant: nothing reaches the
// peers, so the lines it is given (the frag line, the end screens' stats)
// stay on this machine.
void send_text_to_peers(const char* text);
