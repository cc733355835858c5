// Game packets (see netgame.h): the delta coding of movement records, the
// dispatcher of every packet type with its checks, the deferred level start,
// the movement-packet senders of the three topologies and the quit sequence.
// Called from every loop that waits or draws; a few hundred bytes a call.
#include "net/netgame.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "config/config.h"
#include "engine_hooks.h"
#include "hud/hud_layers.h"
#include "hud/hud_messages.h"
#include "menus/menus.h"
#include "net/mmulti.h"
#include "platform/platform.h"
#include "player/player.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "shell/grpsearch.h"
#include "shell/levelentry_shell.h"
#include "shell/pacing.h"
#include "sim/levelentry.h"
#include "sim/newgame.h"
#include "sim/pending.h"
#include "sim/prediction.h"
#include "sim/ticrunner.h"
#include "sim/waiting_calls.h"
#include "sound/soundglue.h"
#include "timer.h"

// Peers exchange movement records as differences from the record before, and a packet does not say
// which tic it covers, so sender and receiver must hold the same ring history and the same
// positions (inputringend, mastersendpos). net_receive_game_packets drains the packet source into
// net_dispatch_game_packet, which checks the sender and hands the bytes to the handler for their
// type. Starts and loads only fill `pending`; net_run_deferred_start carries them out later. On
// the way out net_send_input_packets reads the same rings and passes records and sync bytes to the
// sink, which is the transport unless another one was set.
char playernames[16][NETNAMELEN];
// Each row keeps the whole version packet, with the type byte in [0].
uint8_t versionrecs[16][NETVERSIONLEN];
uint32_t peergrpcrcs[16][4];
int16_t peerscriptcodesize[16];
uint32_t peerscriptcrc[16];
uint32_t peerprogramcrc[16];
int32_t netdroppedpackets = 0;

namespace {

constexpr int32_t RECORDDELTAMAX = 11;   // flags + 2 + 2 + 1 + 4 + 1
// The type byte, nine settings in [1] to [9] and friendly fire in [10]. A user map start shares
// the first ten bytes, but its map name begins at [10].
constexpr int32_t STARTGAMELEN = 11;
constexpr int32_t QUITPACKETS = 8;
// Movement packets for a tic divisible by this carry lag bytes as well. It is a multiple of 2 and
// 4, so a position that advances by 2 or 4 tics a packet still lands on it.
constexpr int32_t LAGBYTEWINDOW = 32;
constexpr int16_t CHATSOUND = 243;
constexpr uint8_t RTSRECEIVEDCOOLDOWN = 7;   // tics before this machine's own remote-sound key works again

void transport_send(int16_t player, const uint8_t* data, int32_t length) { net_send_to_player(player, data, length); }
// net_receive_packet is not told the buffer's size, so a buffer smaller than NET_BUFFER_SIZE is
// refused here. The 0 then reads as "no packet waiting" to the receive loop.
int32_t transport_receive(int16_t* sender, uint8_t* buf, int32_t capacity) {
    if (capacity < NET_BUFFER_SIZE) return 0;
    return net_receive_packet(sender, buf);
}

net_packet_source_fn packetsource = nullptr;
net_packet_sink_fn packetsink = nullptr;

// The receive buffer: one byte more than a packet so a text can be terminated.
uint8_t netrecvbuf[NETPACKETMAX + 1];

// A start or load that arrived in some loop, kept for the frame loop.
struct deferredstart {
    uint8_t kind;                        // 0 none, else the packet type
    int16_t sender;
    // Keeps the packet's own offsets, so net_run_deferred_start reads a setting from the index it
    // had on the wire. For a load only [1], the slot, is filled.
    uint8_t bytes[STARTGAMELEN];
    char mapname[NETUSERMAPCHARS + 1];
};
// There is a single place: a later start or load replaces one that is still waiting.
deferredstart pending{};

// Each player's result of the network load under way: 0 not yet, 1 loaded, 2 refused.
uint8_t loadresults[MAXNETPLAYERS];

// Returns void so that a handler can refuse a packet with `return drop(...)`. An empty packet is
// logged as type -1, because there is no first byte to read.
void drop(const char* why, int16_t sender, const uint8_t* data, int32_t length) {
    netdroppedpackets++;
    console_log("Dropped game packet %d (%d bytes) from player %d: %s\n", length > 0 ? data[0] : -1, (int)length,
                (int)sender, why);
}

// Walks the list instead of only testing the range, since a number in range need not belong to a
// player in the game. The guard ends the walk after MAXNETPLAYERS steps even if the links form a
// loop.
bool in_link_list(int16_t p) {
    if (p < 0 || p >= MAXNETPLAYERS) return false;
    int guard = 0;
    for (int16_t q = playerlinkfirst; q >= 0 && q < MAXNETPLAYERS && guard < MAXNETPLAYERS; q = playerlinknext[q], guard++)
        if (q == p) return true;
    return false;
}

// Tics covered by one movement packet. Only 2 and 4 are accepted; a ticsperpacket of 0 or 3 counts
// as 1, so the positions always advance.
int packet_tics() { return (ticsperpacket == 2 || ticsperpacket == 4) ? ticsperpacket : 1; }

// Lag travels as one signed byte: 200 is sent as 127 and -300 as -128, and the receiver casts the
// byte back to int8_t.
int8_t clamp_lag(int32_t lag) { return (int8_t)(lag < -128 ? -128 : lag > 127 ? 127 : lag); }

uint8_t byte_of(uint32_t v, int shift) { return (uint8_t)(v >> shift); }
uint32_t read_u32(const uint8_t* d) { return d[0] | (uint32_t)d[1] << 8 | (uint32_t)d[2] << 16 | (uint32_t)d[3] << 24; }

// Appends sync bytes from a packet to player p's ring; bytes that would run
// more than a ring ahead of the comparison are dropped (they could only wrap
// over bytes not yet compared).
void append_sync_bytes(int p, const uint8_t* d, int32_t n) {
    for (int32_t i = 0; i < n; i++) {
        if (syncringend[p] - syncchecked >= SYNCRINGSIZE) return;
        // syncringend counts up without wrapping and the mask picks the slot, so SYNCRINGSIZE must
        // be a power of two.
        syncrings[p][syncringend[p] & (SYNCRINGSIZE - 1)] = d[i];
        syncringend[p]++;
    }
}

// The record that the next delta from p is based on. At inputringend 0 the index -1 masks to the
// last slot; the sender's (tic - 1) does the same at tic 0, so both ends start from the same slot.
const inputrec& previous_record(int p) { return inputring[(inputringend[p] - 1) & (INPUTRINGSIZE - 1)][p]; }

// ---- movement packets ----

void receive_peer_record(int16_t sender, const uint8_t* d, int32_t len) {
    if (nettopology != 1) return drop("peer-to-peer record outside peer-to-peer mode", sender, d, len);
    if (d[0] == PACKET_FIRSTRECORD) {
        // the reset runs the tics again from 0: the other players' records
        // must still lie within one ring of it (they do at a level's start)
        for (int16_t q = playerlinkfirst; q >= 0 && q < MAXNETPLAYERS; q = playerlinknext[q])
            if (q != sender && inputringend[q] > INPUTRINGSIZE - 1 - packet_tics())
                return drop("first record after the game ran past a ring", sender, d, len);
        // With the sender's position back at 0, the record below lands in slot 0 and its lag bytes
        // are expected, as 0 is divisible by LAGBYTEWINDOW. The other players' positions stay,
        // because their first records may have arrived already.
        predictpos = 0;
        mastersendpos = 0;
        inputringplay = 0;
        syncchecked = 0;
        inputringend[sender] = 0;
        syncringend[sender] = 0;
    }
    int32_t pos = 1;
    // inputringend[sender] is the tic this record will get, so the test matches the sender's `tic
    // % LAGBYTEWINDOW`. There is one byte for each player after the first, in list order: with
    // players 0, 1 and 2 they are d[1] and d[2], and the record's flags follow at d[3]. This
    // machine takes only its own.
    if (sender == playerlinkfirst && inputringend[sender] % LAGBYTEWINDOW == 0) {
        for (int16_t q = playerlinknext[playerlinkfirst]; q >= 0; q = playerlinknext[q], pos++) {
            if (pos >= len) break;
            if (q == myconnectindex) clockcorrection = (int8_t)d[pos];
        }
    }
    inputrec rec;
    int32_t end = pos < len ? net_decode_record_delta(d, len, pos, previous_record(sender), &rec) : -1;
    if (end < 0) {
        // the record is not stored: half a record would put the peers out of step
        console_log("INVALID GAME PACKET!!! (%ld too many bytes) (j= %d, packbuflen= %d, type: %d)\n",
                    (long)(pos >= len ? 1 : pos + 1 - len), (int)pos, (int)len, (int)d[0]);
        netdroppedpackets++;
        return;
    }
    if (!net_store_received_record(sender, rec)) return drop("record beyond the ring", sender, d, len);
    // Sync bytes have no count of their own: whatever follows the record is taken as sync bytes.
    append_sync_bytes(sender, d + end, len - end);
}

// Only the master takes these. A quit button in the record is not acted on here: the player stays
// active until net_send_input_packets has passed that record on to the others.
void receive_slave_record(int16_t sender, const uint8_t* d, int32_t len) {
    if (myconnectindex != playerlinkfirst) return drop("slave record to a slave", sender, d, len);
    inputrec rec;
    int32_t end = net_decode_record_delta(d, len, 1, previous_record(sender), &rec);
    if (end < 0) return drop("record reaches beyond the packet", sender, d, len);
    if (!net_store_received_record(sender, rec)) return drop("record beyond the ring", sender, d, len);
    append_sync_bytes(sender, d + end, len - end);
}

// The packet holds lag bytes (on every 32nd tic), one flags byte per active player, all their
// fields, then sync bytes. With three active players at tic 32 the lags are d[1] and d[2], the
// flags d[3] to d[5], and the fields start at d[6]. Nothing in it names the players, so
// playeractive must match the master's or every later byte is misread.
void receive_master_records(int16_t sender, const uint8_t* d, int32_t len) {
    if (sender != playerlinkfirst) return drop("master records from a player who is not the master", sender, d, len);
    int16_t active[MAXNETPLAYERS];
    int n = 0;
    for (int16_t q = playerlinkfirst; q >= 0 && n < MAXNETPLAYERS; q = playerlinknext[q])
        if (playeractive[q]) active[n++] = q;
    int32_t pos = 1;
    int8_t mylag = 0;
    bool haslag = false;
    if (mastersendpos % LAGBYTEWINDOW == 0) {
        if (len < pos + n - 1) return drop("lag bytes reach beyond the packet", sender, d, len);
        for (int i = 1; i < n; i++, pos++)
            if (active[i] == myconnectindex) mylag = (int8_t)d[pos], haslag = true;
    }
    if (len < pos + n) return drop("flags reach beyond the packet", sender, d, len);
    // every record is decoded before any is stored: a packet is taken whole or not at all
    inputrec recs[MAXNETPLAYERS];
    int32_t fieldpos = pos + n;
    // This machine's own record is decoded too, though it is not stored: its fields must be
    // stepped over to find those of the next player.
    for (int i = 0; i < n; i++) {
        // the flags stand together, the fields after them: decode each from a joined copy
        int32_t fields = 0;
        for (int b = 0; b < 8; b++)
            if (d[pos + i] & (1 << b)) fields += (b < 2) ? 2 : 1;
        if (fieldpos + fields > len) return drop("fields reach beyond the packet", sender, d, len);
        uint8_t joined[RECORDDELTAMAX];
        joined[0] = d[pos + i];
        memcpy(joined + 1, d + fieldpos, (size_t)fields);
        // The result needs no check, since `joined` holds exactly as many field bytes as the flags
        // ask for.
        net_decode_record_delta(joined, fields + 1, 0, previous_record(active[i]), &recs[i]);
        fieldpos += fields;
    }
    for (int i = 0; i < n; i++) {
        int16_t q = active[i];
        if (q == myconnectindex) continue;
        // The same limit as in net_store_received_record, tested for every player first so that
        // none of the stores below can fail halfway through the packet.
        if (inputringend[q] + packet_tics() - inputringplay > INPUTRINGSIZE - 1)
            return drop("record beyond the ring", sender, d, len);
    }
    if (haslag) clockcorrection = mylag;
    for (int i = 0; i < n; i++) {
        int16_t q = active[i];
        if (q == myconnectindex) continue;
        net_store_received_record(q, recs[i]);
        // Done after the record is stored, just as the master does it after sending. Both sides
        // then leave the player out of the next packet's layout.
        if (recs[i].buttons & BUTTON_QUIT) playeractive[q] = 0;
    }
    // The master adds only its own sync bytes, so the one set goes into the ring of every player
    // but this machine's.
    for (int16_t q = playerlinkfirst; q >= 0; q = playerlinknext[q])
        if (q != myconnectindex) append_sync_bytes(q, d + fieldpos, len - fieldpos);
    // On a slave this counts the tics received from the master. It advances by the same step as on
    // the master, which keeps the lag bytes expected on the right packets.
    mastersendpos += packet_tics();
}

// ---- the other packets ----

void receive_name(int16_t sender, const uint8_t* d, int32_t len) {
    // The type byte, one more byte, up to 10 characters and a terminator make 13 bytes at most.
    if (len < 2 || len > 3 + NETNAMECHARS) return drop("name packet length", sender, d, len);
    if (d[1] == 27 || d[1] == 117)
        fatal_error_exit(0, "STOP: Your opponent is using an obsolete version\nPlease ask him to update to xVask v%d.%d!\n",
                         19, 8);
    net_clean_player_name(d + 2, len - 2, playernames[sender]);
}

// Covers [1] to [9], which both start packets share. Byte [10] is a switch in one and the first
// letter of a name in the other, so the caller deals with it.
bool valid_start_bytes(const uint8_t* d) {
    // level, volume, skill, game mode index tables; the switches are 0 or 1
    if (d[1] >= LEVELSPERVOLUME || d[2] >= MAXVOLUMES || d[3] > 4 || d[8] > 2) return false;
    for (int i : {4, 5, 6, 7, 9}) if (d[i] > 1) return false;
    return true;
}

void receive_start(int16_t sender, const uint8_t* d, int32_t len) {
    if (d[0] == PACKET_STARTGAME) {
        if (len != STARTGAMELEN) return drop("start packet length", sender, d, len);
        if (!valid_start_bytes(d) || d[10] > 1) return drop("start values out of range", sender, d, len);
    } else {
        if (len < 11 || len > 10 + NETUSERMAPCHARS) return drop("user map packet length", sender, d, len);
        if (!valid_start_bytes(d)) return drop("start values out of range", sender, d, len);
    }
    // Built aside and copied to `pending` only when complete, so a refused packet leaves an
    // earlier waiting start as it was.
    deferredstart next{};
    if (d[0] == PACKET_USERMAPSTART &&
        !net_clean_user_map_name((const char*)d + 10, len - 10, next.mapname, sizeof next.mapname))
        return drop("user map name is no map file name", sender, d, len);
    next.kind = d[0];
    next.sender = sender;
    // For a user map start the copy is cut at 11 bytes. The full name is already in mapname, and
    // bytes[10] is then not read.
    memcpy(next.bytes, d, (size_t)(len < STARTGAMELEN ? len : STARTGAMELEN));
    pending = next;
}

void receive_remote_sound(int16_t sender, const uint8_t* d, int32_t len) {
    if (len != 2) return drop("remote sound packet length", sender, d, len);
    int32_t n = d[1];
    // the lock table holds lumps 1..11, and the lump must be in this machine's file
    if (n < 1 || n > 11 || n >= call_remote_sound_lump_count()) return;
    if (gameoptions.parentallock || !soundtoggle) return;
    call_play_remote_sound(n);
    rtscooldown = RTSRECEIVEDCOOLDOWN;
}

void receive_weapon_order(int16_t sender, const uint8_t* d, int32_t len) {
    if (len != 1 + MAXWEAPONCHOICE) return drop("weapon order packet length", sender, d, len);
    // All entries are checked before the first is written, so a bad packet cannot leave a
    // half-replaced order.
    for (int i = 0; i < MAXWEAPONCHOICE; i++)
        if (d[1 + i] > 9) return drop("weapon order entry out of range", sender, d, len);
    for (int i = 0; i < MAXWEAPONCHOICE; i++) gameoptions.weaponorder[sender][i] = d[1 + i];
}

// The packet carries no terminator. The longest one, 2048 bytes, gives 2047 characters plus the
// zero. A packet of the type byte alone still pushes an empty message and plays the sound.
void receive_chat(const uint8_t* d, int32_t len) {
    char text[NETPACKETMAX + 1];
    memcpy(text, d + 1, (size_t)(len - 1));
    text[len - 1] = 0;
    hud_push_message(text);
    emit_sound_global(CHATSOUND);
    redrawstatusbar = redrawborder = 1;
}

}  // namespace

// ---- sources and sinks ----

void net_set_packet_source(net_packet_source_fn fn) { packetsource = fn; }
void net_set_packet_sink(net_packet_sink_fn fn) { packetsink = fn; }
net_packet_source_fn net_packet_source() { return packetsource ? packetsource : transport_receive; }
net_packet_sink_fn net_packet_sink() { return packetsink ? packetsink : transport_send; }

// Data that is empty or longer than NET_MAX_GAME_PACKET is discarded without a log line or a
// return value, so callers must keep within the limit themselves.
void net_send_packet(int16_t player, std::span<const uint8_t> data) {
    if (data.empty() || data.size() > NET_MAX_GAME_PACKET) return;
    net_packet_sink()(player, data.data(), (int32_t)data.size());
}

void net_send_packet_to_others(std::span<const uint8_t> data) {
    for (int16_t p = playerlinkfirst; p >= 0 && p < MAXNETPLAYERS; p = playerlinknext[p])
        if (p != myconnectindex) net_send_packet(p, data);
}

// ---- delta coding ----

int32_t net_encode_record_delta(const inputrec& prev, const inputrec& cur, uint8_t* out) {
    uint8_t flags = 0;
    int32_t n = 1;
    auto put16 = [&](int16_t v) { out[n++] = (uint8_t)v, out[n++] = (uint8_t)((uint16_t)v >> 8); };
    if (cur.xvel != prev.xvel) flags |= 0x01, put16(cur.xvel);
    if (cur.yvel != prev.yvel) flags |= 0x02, put16(cur.yvel);
    if (cur.turn != prev.turn) flags |= 0x04, out[n++] = (uint8_t)cur.turn;
    for (int b = 0; b < 4; b++)
        if (byte_of(cur.buttons, 8 * b) != byte_of(prev.buttons, 8 * b))
            flags |= (uint8_t)(0x08 << b), out[n++] = byte_of(cur.buttons, 8 * b);
    if (cur.horizchange != prev.horizchange) flags |= 0x80, out[n++] = (uint8_t)cur.horizchange;
    out[0] = flags;
    return n;
}

// The length needed is added up from the flags before any field is read: flags 0x05 need 3 bytes,
// two for xvel and one for turn. On -1 `out` is untouched.
int32_t net_decode_record_delta(const uint8_t* d, int32_t length, int32_t pos, const inputrec& prev, inputrec* out) {
    if (pos < 0 || pos >= length) return -1;
    const uint8_t flags = d[pos++];
    int32_t need = 0;
    for (int b = 0; b < 8; b++)
        if (flags & (1 << b)) need += b < 2 ? 2 : 1;
    if (pos + need > length) return -1;
    inputrec r = prev;
    if (flags & 0x01) r.xvel = (int16_t)(d[pos] | d[pos + 1] << 8), pos += 2;
    if (flags & 0x02) r.yvel = (int16_t)(d[pos] | d[pos + 1] << 8), pos += 2;
    if (flags & 0x04) r.turn = (int8_t)d[pos++];
    for (int b = 0; b < 4; b++)
        if (flags & (0x08 << b)) r.buttons = (r.buttons & ~(0xFFu << (8 * b))) | (uint32_t)d[pos++] << (8 * b);
    if (flags & 0x80) r.horizchange = (int8_t)d[pos++];
    *out = r;
    return pos;
}

// With 4 tics a packet and inputringend at 40, the record goes to tic 40, its copies to 41, 42 and
// 43, and the position becomes 44. The copies differ from the record only in their buttons, which
// pass through repeated_buttons.
bool net_store_received_record(int16_t p, const inputrec& rec) {
    if (p < 0 || p >= MAXNETPLAYERS) return false;
    const int copies = packet_tics();
    // the ring keeps the tics from the one before inputringplay (its save
    // requests run next) to the last stored; a record may not wrap over them
    if (inputringend[p] + copies - inputringplay > INPUTRINGSIZE - 1) return false;
    inputring[inputringend[p] & (INPUTRINGSIZE - 1)][p] = rec;
    inputringend[p]++;
    for (int i = 1; i < copies; i++) {
        inputrec& c = inputring[inputringend[p] & (INPUTRINGSIZE - 1)][p];
        c = rec;
        c.buttons = repeated_buttons(c.buttons);
        inputringend[p]++;
    }
    return true;
}

// ---- receiving ----

void net_dispatch_game_packet(int16_t sender, const uint8_t* d, int32_t len) {
    if (len < 1 || len > NETPACKETMAX) return;
    // this machine's own packets come back only where a sender includes itself
    const bool selfallowed = d[0] == PACKET_STARTGAME || d[0] == PACKET_NOAUTOAIM;
    if ((sender == myconnectindex && !selfallowed) || !in_link_list(sender))
        return drop("sender not another player", sender, d, len);
    switch (d[0]) {
    case PACKET_MASTERRECORDS: return receive_master_records(sender, d, len);
    case PACKET_SLAVERECORD: return receive_slave_record(sender, d, len);
    case PACKET_FIRSTRECORD:
    case PACKET_RECORD:
        if (len < 2) return drop("record packet length", sender, d, len);
        return receive_peer_record(sender, d, len);
    case PACKET_CHAT: {
        // the text ends with the packet: copy it out so it can be terminated
        return receive_chat(d, len);
    }
    case PACKET_STARTGAME:
    case PACKET_USERMAPSTART: return receive_start(sender, d, len);
    case PACKET_NAME: return receive_name(sender, d, len);
    case PACKET_REMOTESOUND: return receive_remote_sound(sender, d, len);
    case PACKET_WEAPONORDER: return receive_weapon_order(sender, d, len);
    case PACKET_LOADGAME:
        if (len != 2) return drop("load packet length", sender, d, len);
        if (d[1] > 9) return drop("save slot out of range", sender, d, len);
        pending = deferredstart{};
        pending.kind = PACKET_LOADGAME;
        pending.sender = sender;
        pending.bytes[1] = d[1];
        return;
    case PACKET_VERSION:
        if (len != NETVERSIONLEN) return drop("version packet length", sender, d, len);
        memcpy(versionrecs[sender], d, NETVERSIONLEN);
        return;
    // Low byte first, as net_send_map_crc_packet writes it.
    case PACKET_MAPCRC:
        if (len != 3) return drop("map checksum packet length", sender, d, len);
        mapcrcs[sender] = d[1] + 256 * d[2];
        return;
    // There is no return after the call: the case relies on fatal_error_exit not coming back, or
    // it would run on into the data check below.
    case PACKET_NOAUTOAIM:
        fatal_error_exit(0, "One or more players refused to play with AutoAim OFF because this breaks\nthe official "
                            "Vask's gameplay. Please restart without this option...\n");
    case PACKET_DATACHECK:
        // One type byte, four 32-bit checksums, a 16-bit size and two more 32-bit checksums: 1 +
        // 16 + 2 + 4 + 4 = 27. All values have their low byte first.
        if (len != 27) return drop("data check packet length", sender, d, len);
        for (int i = 0; i < 4; i++) peergrpcrcs[sender][i] = read_u32(d + 1 + 4 * i);
        peerscriptcodesize[sender] = (int16_t)(d[17] | d[18] << 8);
        peerscriptcrc[sender] = read_u32(d + 19);
        peerprogramcrc[sender] = read_u32(d + 23);
        return;
    case PACKET_LOADRESULT:
        if (len != 2 || d[1] > 1) return drop("load result packet", sender, d, len);
        // The 0 or 1 on the wire is stored as 1 or 2, so that 0 can go on meaning that no result
        // has come from this player.
        loadresults[sender] = (uint8_t)(d[1] + 1);
        return;
    case PACKET_READY:
        if (len != 1) return drop("ready packet length", sender, d, len);
        playerready[sender]++;
        console_log("Player %d '%s' is ready...\n", (int)sender, playernames[sender]);
        return;
    case PACKET_INVALID: console_log("Invalid Packet: %d\n", 253); return;
    case PACKET_LEAVE:
        if (len > 2) return drop("leave packet length", sender, d, len);
        begin_program_quit();
        return;
    default: return;   // 2, 3, 10, 127 and every unknown type
    }
}

// Music, timer and the quit chord are served before the player count is tested, so loops that call
// this keep them running in a single-player game too. It returns once the source has nothing more.
void net_receive_game_packets() {
    call_feed_music_stream();
    poll_timer();
    check_quick_exit_chord();
    if (netplayercount < 2) return;
    const net_packet_source_fn source = net_packet_source();
    for (;;) {
        int16_t sender = -1;
        int32_t len = source(&sender, netrecvbuf, NETPACKETMAX);
        if (len < 1) return;
        // Guards against a source that reports more than it was given room for; the terminator
        // below then lands at most in the buffer's extra last byte.
        if (len > NETPACKETMAX) len = NETPACKETMAX;
        netrecvbuf[len] = 0;
        net_dispatch_game_packet(sender, netrecvbuf, len);
    }
}

bool net_deferred_start_waiting() { return pending.kind != 0; }
void net_clear_deferred_start() { pending = deferredstart{}; }

bool net_run_deferred_start() {
    if (!pending.kind) return false;
    // Taken out of `pending` before anything is run, so a start that arrives while this one is
    // carried out is kept and not wiped afterwards.
    const deferredstart s = pending;
    pending = deferredstart{};
    gameoptionsrec& o = gameoptions;
    if (s.kind == PACKET_LOADGAME) {
        netsaveplayer = s.sender;
        netsavestate = 2;
        netsaveop = 0;
        netsaveslot = s.bytes[1];
        load_saved_game(netsaveslot);
        netsavestate = 0;
        return true;
    }
    const uint8_t* d = s.bytes;
    o.gamelevel = o.menulevel = d[1];
    o.gamevolume = o.menuvolume = d[2];
    o.skill = o.menuskill = d[3];
    o.nomonsters = o.activenomonsters = d[4];
    o.monsterrespawn = o.activemonsterrespawn = d[5];
    o.itemrespawn = o.activeitemrespawn = d[6];
    o.inventoryrespawn = o.activeinventoryrespawn = d[7];
    o.matchmodesel = d[8];
    o.markerssel = o.markers = d[9];
    if (s.kind == PACKET_STARTGAME) {
        o.friendlyfiresel = o.friendlyfire = d[10];
    } else {
        o.matchmode = o.matchmodesel;
        snprintf(usermapname, sizeof usermapname, "%s", s.mapname);
    }
    // Every player in the list is reset, not only the local one, so that all machines begin the
    // level with the same weapons and inventories.
    for (int16_t p = playerlinkfirst; p >= 0 && p < MAXNETPLAYERS; p = playerlinknext[p]) {
        reset_player_weapons(p);
        reset_player_inventory(p);
    }
    start_new_game((uint8_t)o.gamevolume, (uint8_t)o.gamelevel, (uint8_t)o.skill);
    // Set again after start_new_game, so that begin_level sees the mode chosen in the packet. For
    // a start without a user map this is the first place where it is set.
    o.matchmode = o.matchmodesel;
    begin_level(LEVEL_NEW);
    return true;
}

// Each machine sends its result once and then waits for an entry from every listed player. If this
// one loaded (0) but another refused, the call returns 1; if this one failed with -3, it returns
// -3. Should the game shrink to one player during the wait, the local result alone decides.
int net_agree_on_load(int result) {
    if (netplayercount < 2) return result;
    const uint8_t mine = result == 0 ? 0 : 1;
    const uint8_t b[2] = {PACKET_LOADRESULT, mine};
    net_send_packet_to_others(b);
    loadresults[myconnectindex & (MAXNETPLAYERS - 1)] = (uint8_t)(mine + 1);
    for (;;) {
        bool all = true, refused = false;
        for (int16_t p = playerlinkfirst; p >= 0 && p < MAXNETPLAYERS; p = playerlinknext[p]) {
            if (!loadresults[p]) all = false;
            refused |= loadresults[p] == 2;
        }
        if (all) {
            // the next load's results come only after its barrier, which waits for this machine
            memset(loadresults, 0, sizeof loadresults);
            return !refused ? 0 : result != 0 ? result : 1;
        }
        net_receive_game_packets();
        if (netplayercount < 2) return result;
        plat_sleep_ms(1);
    }
}

// ---- sending ----

void net_send_input_packets(int32_t tic) {
    if (netplayercount < 2) return;
    const int16_t me = myconnectindex, first = playerlinkfirst;
    uint8_t buf[NETPACKETMAX];
    // Appends the local sync bytes not sent yet. syncsent moves on with each byte, so none is sent
    // twice, and those that do not fit wait for the next packet.
    auto add_sync = [&](int32_t n) {
        while (syncsent < syncringend[me] && n < NETPACKETMAX) buf[n++] = syncrings[me][syncsent++ & (SYNCRINGSIZE - 1)];
        return n;
    };
    const inputrec& cur = inputring[tic & (INPUTRINGSIZE - 1)][me];
    const inputrec& prev = inputring[(tic - 1) & (INPUTRINGSIZE - 1)][me];
    if (nettopology == 1) {
        int32_t n = 0;
        buf[n++] = tic == 0 ? PACKET_FIRSTRECORD : PACKET_RECORD;
        // Only the first player in the list adds lag bytes, in the order in which
        // receive_peer_record reads them.
        if (me == first && tic % LAGBYTEWINDOW == 0)
            for (int16_t q = playerlinknext[first]; q >= 0; q = playerlinknext[q]) buf[n++] = (uint8_t)clamp_lag(peerminlag[q]);
        n += net_encode_record_delta(prev, cur, buf + n);
        n = add_sync(n);
        net_send_packet_to_others({buf, (size_t)n});
        return;
    }
    if (me != first) {
        int32_t n = 0;
        buf[n++] = PACKET_SLAVERECORD;
        n += net_encode_record_delta(prev, cur, buf + n);
        n = add_sync(n);
        net_send_packet(first, {buf, (size_t)n});
        return;
    }
    // the master: every active player's record of each tic it has
    for (int16_t q = first; q >= 0; q = playerlinknext[q])
        if (playeractive[q] && inputringend[q] <= mastersendpos) {
            // Some active player's record for the next tic is still missing. The others get this
            // one-byte packet, which their dispatcher ignores, in place of records.
            const uint8_t wait = PACKET_WAIT;
            net_send_packet_to_others({&wait, 1});
            return;
        }
    // Catches up on all the tics that are complete. With mastersendpos at 8, every position at 12
    // and 2 tics a packet, it sends the packets for 8 and 10 and then stops, because 12 has not
    // been stored. Tics 9 and 11 are not sent: the receivers fill them with copies.
    for (;;) {
        // stops at the first missing record, and when nobody is left to serve
        bool anyactive = false;
        for (int16_t q = first; q >= 0; q = playerlinknext[q]) {
            if (playeractive[q] && inputringend[q] <= mastersendpos) return;
            anyactive |= playeractive[q] != 0;
        }
        if (!anyactive) return;
        int32_t n = 0;
        buf[n++] = PACKET_MASTERRECORDS;
        const int32_t t = mastersendpos;
        if (t % LAGBYTEWINDOW == 0) {
            for (int16_t q = playerlinknext[first]; q >= 0; q = playerlinknext[q])
                if (playeractive[q]) buf[n++] = (uint8_t)clamp_lag(peerminlag[q]);
            // Cleared once reported, so the next lag bytes tell only of what was measured since.
            for (int32_t& lag : peerminlag) lag = NOLAG;
        }
        uint8_t fields[MAXNETPLAYERS * RECORDDELTAMAX];
        int32_t nf = 0;
        // Flags go straight into the packet and fields into a side buffer, which is appended
        // afterwards. This gives the layout in which receive_master_records finds all flags
        // together.
        for (int16_t q = first; q >= 0; q = playerlinknext[q]) {
            if (!playeractive[q]) continue;
            uint8_t one[RECORDDELTAMAX];
            int32_t k = net_encode_record_delta(inputring[(t - 1) & (INPUTRINGSIZE - 1)][q],
                                                inputring[t & (INPUTRINGSIZE - 1)][q], one);
            buf[n++] = one[0];
            memcpy(fields + nf, one + 1, (size_t)(k - 1));
            nf += k - 1;
        }
        memcpy(buf + n, fields, (size_t)nf);
        n += nf;
        n = add_sync(n);
        for (int16_t q = first; q >= 0; q = playerlinknext[q])
            if (q != me && playeractive[q]) net_send_packet(q, {buf, (size_t)n});
        // Must come after the send: the leaving player's last record still goes out, to that
        // player as well, and only the following packets leave the player out.
        for (int16_t q = first; q >= 0; q = playerlinknext[q])
            if (playeractive[q] && (inputring[t & (INPUTRINGSIZE - 1)][q].buttons & BUTTON_QUIT)) playeractive[q] = 0;
        mastersendpos += packet_tics();
    }
}

// Sends eight one-byte packets, each after a wait of ticclockticks() timer ticks in which incoming
// packets are still handled. Key 0x01 cuts a wait short but does not skip its packet.
void net_send_quit_packets() {
    inputsampling = 0;
    const uint8_t wait = PACKET_WAIT;
    for (int i = 0; i < QUITPACKETS; i++) {
        poll_timer();
        const int32_t until = timerclock + ticclockticks();
        while ((int64_t)timerclock < until) {
            net_receive_game_packets();
            if (keystate[0x01]) break;
            plat_sleep_ms(1);
            poll_timer();
        }
        net_send_packet_to_others({&wait, 1});
    }
}

namespace {
// Fills [1] to [9] only; the caller sets the type in [0] and whatever begins at [10]. The order
// must match valid_start_bytes and net_run_deferred_start, which read by index.
void send_start_bytes(uint8_t* b, int32_t level, int32_t volume, int32_t skill) {
    const gameoptionsrec& o = gameoptions;
    b[1] = (uint8_t)level;
    b[2] = (uint8_t)volume;
    b[3] = (uint8_t)skill;
    b[4] = (uint8_t)o.nomonsters;
    b[5] = (uint8_t)o.monsterrespawn;
    b[6] = (uint8_t)o.itemrespawn;
    b[7] = (uint8_t)o.inventoryrespawn;
    b[8] = (uint8_t)o.matchmodesel;
    b[9] = (uint8_t)o.markerssel;
}
}  // namespace

void net_send_start_game_packet(int32_t level, int32_t volume, int32_t skill) {
    uint8_t b[STARTGAMELEN];
    b[0] = PACKET_STARTGAME;
    send_start_bytes(b, level, volume, skill);
    b[10] = (uint8_t)gameoptions.friendlyfiresel;
    net_send_packet_to_others(b);
}

// The name is sent without a terminator, its end being the end of the packet, and is cut at 127
// characters. An empty name makes a packet of 10 bytes, which receivers drop as too short.
void net_send_user_map_start_packet(int32_t level, int32_t volume, int32_t skill, const char* mapname) {
    uint8_t b[10 + NETUSERMAPCHARS];
    b[0] = PACKET_USERMAPSTART;
    send_start_bytes(b, level, volume, skill);
    size_t n = strnlen(mapname, NETUSERMAPCHARS);
    memcpy(b + 10, mapname, n);
    net_send_packet_to_others({b, 10 + n});
}

// A slot outside 0 to 9 sends nothing, the same range the dispatcher accepts.
void net_send_load_game_packet(int32_t slot) {
    const uint8_t b[2] = {PACKET_LOADGAME, (uint8_t)slot};
    if (slot >= 0 && slot <= 9) net_send_packet_to_others(b);
}

// The text is cut so that with its type byte it just fits the limit of net_send_packet; a longer
// packet would be discarded whole. A message to this machine's own player is not sent.
void net_send_chat_packet(int16_t player, const char* text) {
    uint8_t b[NETPACKETMAX];
    b[0] = PACKET_CHAT;
    size_t n = strnlen(text, NET_MAX_GAME_PACKET - 1);
    memcpy(b + 1, text, n);
    if (player < 0) net_send_packet_to_others({b, n + 1});
    else if (player != myconnectindex) net_send_packet(player, {b, n + 1});
}

void net_send_map_crc_packet(uint16_t crc) {
    const uint8_t b[3] = {PACKET_MAPCRC, (uint8_t)crc, (uint8_t)(crc >> 8)};
    net_send_packet_to_others(b);
}

void net_send_remote_sound_packet(int32_t n) {
    const uint8_t b[2] = {PACKET_REMOTESOUND, (uint8_t)n};
    if (n >= 1 && n <= 11) net_send_packet_to_others(b);
}

// The terminator is sent too, so ten characters make 13 bytes, the most receive_name accepts.
void net_send_name_packet() {
    uint8_t b[3 + NETNAMECHARS];
    b[0] = PACKET_NAME;
    b[1] = editionkind;
    size_t n = strnlen(playernames[myconnectindex & 15], NETNAMECHARS);
    memcpy(b + 2, playernames[myconnectindex & 15], n);
    b[2 + n] = 0;
    net_send_packet_to_others({b, n + 3});
}

// ---- peers' names ----

bool net_clean_user_map_name(const char* text, int32_t length, char* out, int32_t outsize) {
    if (outsize < 1) return false;
    out[0] = 0;
    // the name ends with the packet or at a terminator; only its last path part counts
    int32_t end = 0;
    while (end < length && text[end]) end++;
    int32_t start = end;
    while (start > 0 && text[start - 1] != '/' && text[start - 1] != '\\' && text[start - 1] != ':') start--;
    int32_t n = end - start;
    // `n >= outsize` keeps one place for the terminator: a buffer of 128 takes the full 127
    // characters.
    if (n < 1 || n > NETUSERMAPCHARS || n >= outsize) return false;
    for (int32_t i = 0; i < n; i++) {
        unsigned char c = (unsigned char)text[start + i];
        if (c < 0x20 || c > 0x7e) return false;
    }
    // The length is tested first, so that the comparison four characters before the end stays
    // within the name. It also refuses a bare ".map".
    if (n < 5 || strncasecmp(text + end - 4, ".map", 4) != 0) return false;
    if (text[start] == '.') return false;   // "..map" and hidden files
    memcpy(out, text + start, (size_t)n);
    out[n] = 0;
    return true;
}

// Unprintable bytes are skipped and do not count towards the ten, and letters become capitals:
// "Bo", a byte of 7 and "b" give "BOB". `out` needs 11 places, and a name with nothing printable
// becomes empty.
void net_clean_player_name(const uint8_t* text, int32_t length, char* out) {
    int n = 0;
    for (int32_t i = 0; i < length && text[i] && n < NETNAMECHARS; i++)
        if (text[i] >= 0x20 && text[i] <= 0x7e) out[n++] = (char)toupper(text[i]);
    out[n] = 0;
}
