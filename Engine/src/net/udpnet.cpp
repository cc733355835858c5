// The UDP protocol: greeting and player order, queueing, framing, the
// go-back-N receiver and the resend timer, on one `udpnet` over its wire.
// Called by the live transport (udpsocket.cpp) and by tests.
//
// Design note (per peer p):
//  - outacked <= outsent <= outseq and outseq - outacked <= UDP_MAX_OUTSTANDING (223): every packet
//    from outacked on still has its slot and its ring payload (the last one
//    always does, because the keep-alive sends it again).
//  - inseq counts packets delivered from p; only sequence inseq & 255 is taken.
//  - request/requestheard/obeyed are 3-bit counters on the wire: when my
//    request differs from what p says it obeyed, p goes back to my ack.
// States: IDLE -> GREETING (udp_greet_begin) -> RUNNING (udp_greet_step) or
// FAILED. In RUNNING a greeting from a known peer is answered again, so one
// lost answer cannot hang that peer's start.
#include "net/udpnet.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine_hooks.h"

namespace {

void send_greeting(udpnet* u, uint32_t host, uint16_t port) {
    const uint8_t g[UDP_GREETING_SIZE] = {0, 0, 0, UDP_GREETING_MARK, uint8_t(u->myid & 255), uint8_t(u->myid >> 8)};
    u->wire.send(u->wire.ctx, host, port, g, UDP_GREETING_SIZE);
}

bool is_greeting(const uint8_t* d, int32_t len) {
    return len == UDP_GREETING_SIZE && d[3] == UDP_GREETING_MARK;
}

// Entry 1..playertotal with this exact address and port, or -1.
int find_player_entry(const udpnet* u, uint32_t host, uint16_t port) {
    for (int i = 1; i <= u->record.playertotal && i <= MAXNETPLAYERS; i++)
        if (u->peeraddr[i].host == host && u->peeraddr[i].port == port) return i;
    return -1;
}

int32_t now_ticks(const udpnet* u) { return u->wire.ticks(u->wire.ctx); }

// Oldest packet for p whose payload must stay: the first one p has not
// acknowledged, and the last one queued (the keep-alive resends it).
int32_t kept_from(const udpnet* u, int p) { return std::min(u->outacked[p], u->outseq[p] - 1); }

void copy_from_ring(const udpnet* u, int64_t pos, uint8_t* out, int32_t len) {
    for (int32_t i = 0; i < len; i++) out[i] = u->ring[(pos + i) & (UDP_RING_SIZE - 1)];
}

bool ring_equals(const udpnet* u, int64_t pos, const uint8_t* data, int32_t len) {
    for (int32_t i = 0; i < len; i++)
        if (u->ring[(pos + i) & (UDP_RING_SIZE - 1)] != data[i]) return false;
    return true;
}

// The packet number whose low byte is `ack`, counting back from the last
// packet transmitted (no peer can acknowledge more). Counting from outseq, as
// a sender with a backlog would, takes an ack from a late datagram for one
// 256 packets further on.
int32_t packet_of_ack(const udpnet* u, int p, uint8_t ack) {
    int32_t s = u->outsentmax[p];
    int32_t a = (s & ~255) | ack;
    if (a > s) a -= 256;
    return a;
}

int greet_finish(udpnet* u);

}  // namespace

void udp_state_reset(udpnet* u, const udp_wire& wire) {
    u->wire = wire;
    u->state = UDP_IDLE;
    memset(&u->record, 0, sizeof u->record);
    u->mode = NETMODE_PEER;
    u->ownhost = 0;
    u->ownport = NET_DEFAULT_PORT;
    u->abortflag = 0;
    for (int i = 0; i <= MAXNETPLAYERS; i++) {
        u->peeraddr[i] = {};
        u->peerid[i] = 0;
        u->heard[i] = 0;
    }
    u->myid = 0;
    u->broadcastcount = u->others = u->towait = u->stun = u->stunindex = u->greetrounds = 0;
    u->nextgreetms = 0;
    for (int p = 0; p < MAXNETPLAYERS; p++) {
        u->outseq[p] = u->outsent[p] = u->outacked[p] = u->outsentmax[p] = u->inseq[p] = 0;
        u->request[p] = u->requestheard[p] = u->obeyed[p] = 0;
        u->lastsend[p] = 0;
        u->gotdata[p] = 0;
        u->stalled[p] = 0;
        u->greetanswered[p] = INT32_MIN / 2;
        for (int s = 0; s < 256; s++) {
            u->outlen[p][s] = 0;
            u->outpos[p][s] = 0;
        }
        u->outlen[p][255] = -1;
    }
    u->ringwrite = 0;
    u->inboxcount = 0;
}

// ---- greeting ---------------------------------------------------------------------

int udp_greet_begin(udpnet* u, const netconfig& c, uint16_t id, int stun) {
    u->mode = c.mode;
    u->ownhost = c.interface.host;
    u->ownport = c.interface.port;
    u->stun = stun;
    u->record.playertotal = int16_t(c.allowedcount + 1);
    for (int i = 0; i < c.allowedcount && i < NET_MAX_ALLOWED; i++) u->peeraddr[i] = c.allowed[i];
    if (c.mode == NETMODE_SERVER) {
        console_log("Server code NOT implemented!\n");
        u->state = UDP_FAILED;
        return -1;
    }
    if (c.mode == NETMODE_CLIENT) {
        console_log("Client code NOT implemented!\n");
        u->state = UDP_FAILED;
        return -1;
    }
    console_log("peer-to-peer init. CTRL-C to abort...\n");
    u->broadcastcount = c.broadcastcount;
    if (c.broadcastcount) {
        if (c.allowedcount) {
            console_log("ERROR: Can't do both 'broadcast' and 'allow'.\n");
            u->state = UDP_FAILED;
            return -1;
        }
        if (u->wire.set_broadcast && !u->wire.set_broadcast(u->wire.ctx, 1)) {
            u->state = UDP_FAILED;
            return -1;
        }
        u->record.playertotal = int16_t(c.broadcastcount + 1);
    }
    u->myid = id ? id : 1;
    console_log("(This client's ID for this round is 0x%X.)\n\n", u->myid);
    u->others = u->towait = u->record.playertotal - 1;
    console_log("Waiting for %d player%s...\n", u->others, u->others == 1 ? "" : "s");
    if (u->others < 1) {
        console_log("Hmmm...don't have time to play with myself.\n");
        u->state = UDP_FAILED;
        return -1;
    }
    u->greetrounds = 0;
    u->nextgreetms = u->wire.ms(u->wire.ctx);
    u->stunindex = 0;
    u->state = UDP_GREETING;
    return 0;
}

int udp_greet_step(udpnet* u) {
    if (u->state == UDP_RUNNING) return 1;
    if (u->state != UDP_GREETING) return -1;
    if (u->abortflag) {
        console_log("Connection attempt aborted.\n");
        u->state = UDP_FAILED;
        return -1;
    }
    uint32_t ms = u->wire.ms(u->wire.ctx);
    if (int32_t(ms - u->nextgreetms) >= 0) {
        const bool first = u->greetrounds++ == 0;
        if (u->broadcastcount) {
            console_log("%sroadcasting greeting...\n", first ? "B" : "Reb");
            send_greeting(u, 0xFFFFFFFFu, u->ownport);
        } else {
            for (int i = 0; i < u->others; i++) {
                if (u->heard[i] || (u->stun && i != u->stunindex)) continue;
                console_log("%sending greeting to %s:%d...\n", first ? "S" : "Res", format_ipv4(u->peeraddr[i].host),
                            u->peeraddr[i].port);
                send_greeting(u, u->peeraddr[i].host, u->peeraddr[i].port);
            }
        }
        u->nextgreetms = ms + UDP_GREET_RESEND_MS;
    }

    uint8_t d[UDP_GREETING_SIZE];
    uint32_t host = 0;
    uint16_t port = 0;
    int32_t len = u->wire.recv(u->wire.ctx, &host, &port, d, UDP_GREETING_SIZE);
    if (len < 1 || host == 0) return 0;
    if (host == u->ownhost && port == u->ownport) return 0;
    // Our own broadcast echoed back by the kernel (with "any" the own address
    // is 0, so the address test above cannot see it).
    if (u->broadcastcount && is_greeting(d, len) && uint16_t(d[4] | d[5] << 8) == u->myid) return 0;

    // Exact address and port first; then, outside stun mode, the one unheard
    // entry on that address moves to the new port; with broadcast an empty entry.
    int e = -1;
    for (int i = 0; i < u->others && e < 0; i++)
        if (u->peeraddr[i].host == host && u->peeraddr[i].port == port) e = i;
    if (e < 0 && !u->stun && !u->broadcastcount) {
        int cand = -1, count = 0;
        for (int i = 0; i < u->others; i++)
            if (!u->heard[i] && u->peeraddr[i].host == host) cand = i, count++;
        if (count == 1) {
            console_log("Different player Port Number detected. %s:%i\n", format_ipv4(host),
                        u->peeraddr[cand].port);
            u->peeraddr[cand].port = port;
            console_log("Changed to %s:%i, player may be behind a firewall.\n", format_ipv4(host), port);
            e = cand;
        }
    }
    if (e < 0 && u->broadcastcount)
        for (int i = 0; i < u->others && e < 0; i++)
            if (u->peeraddr[i].host == 0 && !u->heard[i]) e = i;
    if (e < 0) {
        console_log("%s:%d is not an allowed player.\n", format_ipv4(host), port);
        return 0;
    }
    if (u->stun && e != u->stunindex) return 0;
    if (len != UDP_GREETING_SIZE) {
        console_log("Missized packet/packet fragment from %s:%i\n", format_ipv4(host), port);
        return 0;
    }
    if (!is_greeting(d, len)) {
        console_log("Unexpected packet type from %s:%i\n", format_ipv4(host), port);
        return 0;
    }
    if (u->heard[e]) {
        // Our answer may have been lost: answer again, or that peer waits for ever.
        send_greeting(u, host, port);
        return 0;
    }
    u->peeraddr[e] = {host, port};
    u->peerid[e] = uint16_t(d[4] | d[5] << 8);
    u->heard[e] = 1;
    u->towait--;
    console_log("Heard from %s:%i (id 0x%X). %d player%s to go.\n", format_ipv4(host), port, u->peerid[e], u->towait,
                u->towait == 1 ? "" : "s");
    send_greeting(u, host, port);
    if (u->stun) {
        u->stunindex++;
        u->nextgreetms = ms;   // greet the next entry at once
    }
    if (u->towait > 0) return 0;
    return greet_finish(u);
}

namespace {
int greet_finish(udpnet* u) {
    if (u->abortflag) {
        console_log("Connection attempt aborted.\n");
        u->state = UDP_FAILED;
        return -1;
    }
    const int n = u->record.playertotal;
    u->peeraddr[u->others] = {u->ownhost, u->ownport};
    u->peerid[u->others] = u->myid;
    // Sort by id, ascending (unsigned); the table is tiny.
    for (int i = 1; i < n; i++)
        for (int j = i; j > 0 && u->peerid[j - 1] > u->peerid[j]; j--) {
            std::swap(u->peerid[j - 1], u->peerid[j]);
            std::swap(u->peeraddr[j - 1], u->peeraddr[j]);
        }
    for (int i = 1; i < n; i++)
        if (u->peerid[i] == u->peerid[i - 1]) {
            console_log("ERROR: Two players have the same random ID!\n");
            console_log("ERROR: Please restart the game to generate new IDs.\n");
            u->state = UDP_FAILED;
            return -1;
        }
    for (int i = n; i >= 1; i--) {
        u->peeraddr[i] = u->peeraddr[i - 1];
        u->peerid[i] = u->peerid[i - 1];
    }
    u->peeraddr[0] = {u->ownhost, u->ownport};
    u->peerid[0] = u->myid;
    u->record.myconnectindex = 0;
    for (int i = 1; i <= n; i++) {
        // The own entry is the one with the own id: with "any" several copies
        // on one host share address 0 in their own view.
        if (u->peerid[i] == u->myid) u->record.myconnectindex = int16_t(i);
        console_log("%s:%i is player #%i.\n", format_ipv4(u->peeraddr[i].host), u->peeraddr[i].port, i - 1);
    }
    if (u->record.myconnectindex == 0) {
        console_log("NET TRANSPORT ERROR: this machine is missing from its own player table\n");
        u->state = UDP_FAILED;
        return -1;
    }
    console_log("Everyone ready! We are player #%i\n", u->record.myconnectindex - 1);
    if (u->broadcastcount && u->wire.set_broadcast && !u->wire.set_broadcast(u->wire.ctx, 0)) {
        // not fatal: the layer printed it
    }
    u->record.linkkind = 3;
    const int32_t t = now_ticks(u);
    for (int p = 0; p < MAXNETPLAYERS; p++) u->lastsend[p] = t;
    u->state = UDP_RUNNING;
    return 1;
}
}  // namespace

// ---- sending ----------------------------------------------------------------------

int32_t udp_queue_packet(udpnet* u, int16_t p, const uint8_t* data, int32_t length) {
    if (u->state != UDP_RUNNING || p < 0 || p >= u->record.playertotal) return 0;
    if (length < 1 || length > NET_MAX_GAME_PACKET) return 0;
    const int32_t s = u->outseq[p];
    if (s - u->outacked[p] >= UDP_MAX_OUTSTANDING) {
        if (!u->stalled[p])
            console_log("NET TRANSPORT ERROR: player %d has not acknowledged %d packets; packets not sent\n", p,
                        s - u->outacked[p]);
        u->stalled[p] = 1;
        return 0;
    }
    const int prev = (s - 1) & 255;
    int64_t pos;
    if (u->outlen[p][prev] == length && s > 0 && ring_equals(u, u->outpos[p][prev], data, length)) {
        pos = u->outpos[p][prev];
    } else {
        // The ring must not overwrite a payload some player still needs.
        for (int q = 0; q < u->record.playertotal; q++) {
            if (u->outseq[q] == 0) continue;
            const int32_t k = kept_from(u, q);
            if (u->ringwrite + length - u->outpos[q][k & 255] > UDP_RING_SIZE) {
                if (!u->stalled[p]) console_log("NET TRANSPORT ERROR: send ring full (player %d is behind); packets not sent\n", q);
                u->stalled[p] = 1;
                return 0;
            }
        }
        pos = u->ringwrite;
        for (int32_t i = 0; i < length; i++) u->ring[(pos + i) & (UDP_RING_SIZE - 1)] = data[i];
        u->ringwrite += length;
    }
    u->stalled[p] = 0;
    u->outlen[p][s & 255] = int16_t(length);
    u->outpos[p][s & 255] = pos;
    u->outseq[p] = s + 1;
    u->lastsend[p] = now_ticks(u);
    udp_transmit_pending(u, p);
    return 1;
}

void udp_transmit_pending(udpnet* u, int16_t p) {
    if (u->outsent[p] >= u->outseq[p]) return;
    const int32_t t = u->outsent[p];
    uint8_t* b = u->record.buffer;
    b[0] = uint8_t(t & 255);
    b[1] = uint8_t(((u->obeyed[p] & 7) << 3) | (u->request[p] & 7));
    b[2] = uint8_t(u->inseq[p] & 255);
    const int32_t l1 = u->outlen[p][t & 255];
    const int32_t l2 = t + 1 < u->outseq[p] ? u->outlen[p][(t + 1) & 255] : -1;
    int32_t n;
    // Two packets only when both fit the datagram buffer.
    if (l2 > 0 && l1 + l2 + UDP_DOUBLE_FRAMING <= NET_BUFFER_SIZE) {
        b[1] |= 0x80;
        b[3] = uint8_t(l1 & 255);
        b[4] = uint8_t(l1 >> 8);
        copy_from_ring(u, u->outpos[p][t & 255], b + 5, l1);
        copy_from_ring(u, u->outpos[p][(t + 1) & 255], b + 5 + l1, l2);
        n = 5 + l1 + l2;
        u->outsent[p] = t + 2;
    } else {
        copy_from_ring(u, u->outpos[p][t & 255], b + 3, l1);
        n = 3 + l1;
        u->outsent[p] = t + 1;
    }
    u->outsentmax[p] = std::max(u->outsentmax[p], u->outsent[p]);
    const uint16_t crc = net_crc16_backwards({b, size_t(n)});
    b[n] = uint8_t(crc & 255);
    b[n + 1] = uint8_t(crc >> 8);
    u->record.length = int16_t(n + 2);
    u->record.peer = int16_t(p + 1);
    u->record.request = 1;
    run_gcom_command(u);
}

void run_gcom_command(udpnet* u) {
    gcomtype& g = u->record;
    auto send_entry = [&](int e) {
        if (u->peeraddr[e].host == 0) return;   // nothing is sent to address 0
        if (!u->wire.send(u->wire.ctx, u->peeraddr[e].host, u->peeraddr[e].port, g.buffer, g.length))
            console_log("NET TRANSPORT ERROR: send failed to %s:%d\n", format_ipv4(u->peeraddr[e].host),
                        u->peeraddr[e].port);
    };
    switch (g.request) {
        case 1:
            if (g.peer < 0 || g.peer > g.playertotal || g.peer > MAXNETPLAYERS) {
                console_log("NET TRANSPORT ERROR: send to player out of range\n");
                return;
            }
            send_entry(g.peer);
            return;
        case 2: {
            uint32_t host = 0;
            uint16_t port = 0;
            int32_t len = u->wire.recv(u->wire.ctx, &host, &port, g.buffer, NET_BUFFER_SIZE);
            u->lastrecv = len;
            g.length = 0;
            g.peer = -1;
            if (len <= 0) return;
            if (len > NET_BUFFER_SIZE) return;   // cut by the buffer: not whole, dropped
            g.length = int16_t(len);
            g.peer = int16_t(find_player_entry(u, host, port));
            return;
        }
        case 3:
        case 4:
            for (int e = 1; e <= g.playertotal && e <= MAXNETPLAYERS; e++)
                if (g.request == 3 || e != g.myconnectindex) send_entry(e);
            return;
        case 5:
            g.peer = -1;
            return;
        default:
            console_log("NET TRANSPORT ERROR: Unknown command %d\n", g.request);
            g.peer = -1;
    }
}

// ---- receiving ----------------------------------------------------------------------

namespace {
void resend_timer(udpnet* u) {
    const int32_t t = now_ticks(u);
    for (int p = 0; p < u->record.playertotal; p++) {
        if (p == udp_my_index(u)) continue;
        if (t < u->lastsend[p]) u->lastsend[p] = t;
        if (t > u->lastsend[p] + UDP_KEEPALIVE_TICKS) {
            u->request[p] = uint8_t(u->requestheard[p] + 1);
            if (u->outsent[p] == u->outseq[p] && u->outseq[p] > 0) {
                u->outsent[p]--;
                u->lastsend[p] = t;
            } else {
                u->lastsend[p] += 4;
            }
            udp_transmit_pending(u, int16_t(p));
        }
    }
}

void hold(udpnet* u, int16_t sender, const uint8_t* data, int32_t len) {
    udp_inbox_packet& h = u->inbox[u->inboxcount++];
    h.sender = sender;
    h.length = int16_t(len);
    memcpy(h.data, data, size_t(len));
}

// One datagram from the socket: 1 when it left packets in the inbox, 0 when
// it did not, -1 when the socket had nothing.
int take_datagram(udpnet* u) {
    gcomtype& g = u->record;
    g.request = 2;
    run_gcom_command(u);
    if (u->lastrecv <= 0) return -1;
    if (g.peer < 1) return 0;   // not a player: dropped
    const int16_t s = int16_t(g.peer - 1);
    const uint8_t* d = g.buffer;
    const int32_t len = g.length;
    if (len < UDP_SINGLE_FRAMING) return 0;
    const uint16_t crc = net_crc16_backwards({d, size_t(len - 2)});
    if (crc != uint16_t(d[len - 2] | d[len - 1] << 8)) {
        if (is_greeting(d, len)) {
            // A peer still greeting that lost our answer. Two running machines
            // must not answer each other for ever: only until data flows, and
            // at most once a half second.
            const int32_t t = now_ticks(u);
            if (uint16_t(d[4] | d[5] << 8) != u->myid && !u->gotdata[s] && t - u->greetanswered[s] >= UDP_KEEPALIVE_TICKS) {
                u->greetanswered[s] = t;
                send_greeting(u, u->peeraddr[g.peer].host, u->peeraddr[g.peer].port);
            }
            return 0;
        }
        u->request[s] = uint8_t(u->requestheard[s] + 1);
        return 0;
    }
    const uint8_t flags = d[1];
    const bool dbl = flags & 0x80;
    int32_t l1 = 0, l2 = 0;
    if (dbl) {
        if (len < UDP_DOUBLE_FRAMING) return 0;
        l1 = d[3] | d[4] << 8;
        l2 = len - UDP_DOUBLE_FRAMING - l1;
        if (l1 < 1 || l2 < 1) return 0;   // lengths that do not add up: never read past the datagram
    } else {
        l1 = len - UDP_SINGLE_FRAMING;
        if (l1 < 1) return 0;
    }
    u->gotdata[s] = 1;
    // The 3-bit counters heal themselves: a late datagram's old counters may
    // move these, but the next fresh datagram sets them right again.
    while ((u->requestheard[s] & 7) != ((flags >> 3) & 7)) u->requestheard[s]++;
    const int32_t acked = packet_of_ack(u, s, d[2]);
    if (acked > u->outacked[s] && acked <= u->outsentmax[s]) u->outacked[s] = acked;
    if ((flags & 7) != (u->obeyed[s] & 7)) {
        u->obeyed[s]++;
        u->outsent[s] = std::max(packet_of_ack(u, s, d[2]), u->outacked[s]);
    }
    const uint8_t seq = d[0];
    if (seq == (u->inseq[s] & 255)) {
        if (dbl) {
            hold(u, s, d + 5, l1);
            hold(u, s, d + 5 + l1, l2);
            u->inseq[s] += 2;
        } else {
            hold(u, s, d + 3, l1);
            u->inseq[s] += 1;
        }
        return 1;
    }
    if (((u->inseq[s] - seq) & 255) <= UDP_DUPLICATE_WINDOW) return 0;   // a duplicate of something delivered
    u->request[s] = uint8_t(u->requestheard[s] + 1);
    return 0;
}
}  // namespace

int32_t udp_receive(udpnet* u, int16_t* sender, uint8_t* buffer) {
    *sender = -1;
    if (u->state != UDP_RUNNING || u->record.playertotal < 2) return 0;
    resend_timer(u);
    // Datagrams behind a dropped one need not wait for the next call.
    for (int budget = 64; u->inboxcount == 0 && budget > 0; budget--)
        if (take_datagram(u) < 0) break;
    if (u->inboxcount == 0) return 0;
    const udp_inbox_packet& h = u->inbox[0];
    *sender = h.sender;
    const int32_t len = h.length;
    memcpy(buffer, h.data, size_t(len));
    if (--u->inboxcount > 0) u->inbox[0] = u->inbox[1];
    return len;
}
