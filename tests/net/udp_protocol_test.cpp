// The UDP protocol over the simulated wire: the bytes it sends, exactly-once
// in-order delivery through drops, duplicates, reordering, damage and delay,
// the greeting (order, late starts, a lost answer, 16 players), and datagrams
// that must be dropped unread.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_hooks.h"
#include "log_capture.h"
#include "net/udpnet.h"
#include "netsimwire.h"

namespace {

// The usual forward CRC-16 (0x1021, initial 0) of the bytes in reverse order:
// what a peer must compute over a datagram.
uint16_t crc_reversed(const std::vector<uint8_t>& d) {
    uint16_t crc = 0;
    for (size_t i = d.size(); i-- > 0;) {
        crc ^= uint16_t(d[i] << 8);
        for (int b = 0; b < 8; b++) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
    }
    return crc;
}
std::vector<uint8_t> with_crc(std::vector<uint8_t> d) {
    uint16_t c = crc_reversed(d);
    d.push_back(uint8_t(c & 255));
    d.push_back(uint8_t(c >> 8));
    return d;
}

// n machines greeted with ids 100, 200, ... (so machine i is player i).
std::unique_ptr<simwire> greeted(int n, uint32_t seed = 1) {
    auto w = std::make_unique<simwire>();
    w->seed = seed;
    std::vector<uint16_t> ids;
    for (int i = 0; i < n; i++) {
        w->add_node(uint16_t(4000 + i));
        ids.push_back(uint16_t(100 * (i + 1)));
    }
    EXPECT_EQ(sim_greet_all(w.get(), ids, {}, 20000), 1);
    w->flight.clear();
    return w;
}

std::vector<uint8_t> numbered_packet(int from, int to, int k) {
    // 10 to 40 bytes, as the game's movement packets are.
    std::vector<uint8_t> p(size_t(10 + (k * 7 + from * 3 + to) % 31));
    for (size_t i = 0; i < p.size(); i++) p[i] = uint8_t(k * 31 + from * 7 + to + int(i));
    p[0] = uint8_t(k & 255);
    p[1] = uint8_t(k >> 8);
    return p;
}

// Every machine sends `count` numbered packets to every other, one per 8 ms
// tic, polling all receivers; then polls until quiet. Checks that each
// machine got every packet from every other exactly once and in order.
void exchange_and_check(simwire* w, int count, uint64_t settle_ms = 60000) {
    const int n = int(w->nodes.size());
    std::vector<simreceived> got(static_cast<size_t>(n));
    std::vector<int16_t> player;
    for (int i = 0; i < n; i++) player.push_back(udp_my_index(w->nodes[size_t(i)]->u.get()));
    // One packet a tic to each player; a packet the send window refuses goes
    // again next tic, as a caller must.
    std::vector<int> next(size_t(n * n), 0);
    for (int tic = 0, more = 1; more; tic++) {
        more = 0;
        for (int a = 0; a < n; a++)
            for (int b = 0; b < n; b++)
                if (a != b && next[size_t(a * n + b)] < count) {
                    auto p = numbered_packet(a, b, next[size_t(a * n + b)]);
                    if (udp_queue_packet(w->nodes[size_t(a)]->u.get(), player[size_t(b)], p.data(), int32_t(p.size())))
                        next[size_t(a * n + b)]++;
                    more |= next[size_t(a * n + b)] < count;
                }
        sim_poll_all(w, &got);
        w->advance(8);
        ASSERT_LT(tic, count * 20) << "sending never finished";
    }
    auto complete = [&] {
        for (int b = 0; b < n; b++)
            for (int a = 0; a < n; a++)
                if (a != b && got[size_t(b)].from[size_t(player[size_t(a)])].size() < size_t(count)) return false;
        return true;
    };
    for (uint64_t t = 0; t < settle_ms && !complete(); t += 8) {
        sim_poll_all(w, &got);
        w->advance(8);
    }
    for (int b = 0; b < n; b++)
        for (int a = 0; a < n; a++) {
            if (a == b) continue;
            const auto& g = got[size_t(b)].from[size_t(player[size_t(a)])];
            ASSERT_EQ(g.size(), size_t(count)) << "from " << a << " to " << b;
            for (int k = 0; k < count; k++) ASSERT_EQ(g[size_t(k)], numbered_packet(a, b, k)) << "packet " << k;
        }
}
}  // namespace

TEST(UdpProtocol, DeliversOnceAndInOrderThroughEveryFault) {
    struct Case {
        const char* name;
        int players, drop, dup, corrupt, delay;
        uint64_t maxdelay = 40;
    };
    const Case cases[] = {
        {"clean", 3, 0, 0, 0, 0},     {"drop 10%", 3, 10, 0, 0, 0},  {"duplicate 20%", 3, 0, 20, 0, 0},
        {"corrupt 10%", 3, 0, 0, 10, 0}, {"reorder 30%", 3, 0, 0, 0, 30}, {"all at once", 4, 8, 8, 5, 20},
        // Delays past the keep-alive: old counters arrive after new ones.
        {"late stragglers", 3, 5, 5, 0, 30, 900},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetLogCapture q;
        auto w = greeted(c.players, 7);
        w->droppct = c.drop;
        w->duppct = c.dup;
        w->corruptpct = c.corrupt;
        w->delaypct = c.delay;
        w->maxdelay_ms = c.maxdelay;
        exchange_and_check(w.get(), 400);
    }
}

TEST(UdpProtocol, SingleAndDoubleDatagramBytes) {
    NetLogCapture q;
    auto w = greeted(2);
    udpnet* a = w->nodes[0]->u.get();
    w->record = true;
    const std::vector<uint8_t> p0 = {1, 2, 3}, p1 = {4, 5}, p2 = {6};
    udp_queue_packet(a, 1, p0.data(), 3);
    udp_queue_packet(a, 1, p1.data(), 2);
    udp_queue_packet(a, 1, p2.data(), 1);
    ASSERT_EQ(w->sent.size(), 3u);
    EXPECT_EQ(w->sent[0].bytes, with_crc({0, 0, 0, 1, 2, 3}));
    // Three packets queued, none sent: one double (0 and 1), then 2 alone.
    w->sent.clear();
    a->outsent[1] = 0;
    udp_transmit_pending(a, 1);
    udp_transmit_pending(a, 1);
    udp_transmit_pending(a, 1);
    ASSERT_EQ(w->sent.size(), 2u);
    EXPECT_EQ(w->sent[0].bytes, with_crc({0, 0x80, 0, 3, 0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(w->sent[1].bytes, with_crc({2, 0, 0, 6}));
    EXPECT_EQ(w->sent[1].toport, 4001);
}

TEST(UdpProtocol, DoubleOnlyWhenItFitsAndGamePacketsAreCapped) {
    NetLogCapture q;
    auto w = greeted(2);
    udpnet* a = w->nodes[0]->u.get();
    w->record = true;
    std::vector<uint8_t> big(1500, 7), max(NET_MAX_GAME_PACKET, 9);
    udp_queue_packet(a, 1, big.data(), 1500);
    udp_queue_packet(a, 1, big.data(), 1499);
    w->sent.clear();
    a->outsent[1] = 0;
    udp_transmit_pending(a, 1);
    udp_transmit_pending(a, 1);
    ASSERT_EQ(w->sent.size(), 2u);
    EXPECT_EQ(w->sent[0].bytes.size(), 1505u);   // two singles: 1500 + 1499 + 7 would not fit
    EXPECT_EQ(w->sent[1].bytes.size(), 1504u);
    EXPECT_EQ(udp_queue_packet(a, 1, max.data(), NET_MAX_GAME_PACKET), 1);
    EXPECT_EQ(w->sent.back().bytes.size(), size_t(NET_BUFFER_SIZE));
    EXPECT_EQ(udp_queue_packet(a, 1, max.data(), NET_MAX_GAME_PACKET + 1), 0);
    EXPECT_EQ(udp_queue_packet(a, 1, max.data(), 0), 0);
}

TEST(UdpProtocol, IdenticalPacketsShareOneRingCopy) {
    NetLogCapture q;
    auto w = greeted(2);
    udpnet* a = w->nodes[0]->u.get();
    const uint8_t p[4] = {9, 8, 7, 6}, r[4] = {9, 8, 7, 5};
    udp_queue_packet(a, 1, p, 4);
    const int64_t after1 = a->ringwrite;
    udp_queue_packet(a, 1, p, 4);
    EXPECT_EQ(a->ringwrite, after1);
    EXPECT_EQ(a->outpos[1][0], a->outpos[1][1]);
    udp_queue_packet(a, 1, r, 4);
    EXPECT_EQ(a->ringwrite, after1 + 4);
}

TEST(UdpProtocol, RequestsAndDuplicateWindow) {
    // From B's side: what A's datagrams with a given sequence do to B's request counter.
    struct Case {
        const char* name;
        int expected_in;   // B's inseq from A before the datagram
        int seq;
        bool corrupt;
        bool request;      // B's next datagram asks A to go back
    };
    const Case cases[] = {
        {"in order", 50, 50, false, false}, {"5 behind", 50, 45, false, false}, {"32 behind", 50, 18, false, false},
        {"40 behind", 50, 10, false, true}, {"1 ahead", 50, 51, false, true},   {"bad CRC", 50, 50, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetLogCapture q;
        auto w = greeted(2);
        udpnet* b = w->nodes[1]->u.get();
        b->inseq[0] = c.expected_in;
        std::vector<uint8_t> d = with_crc({uint8_t(c.seq), 0, 0, 42});
        if (c.corrupt) d[3] ^= 1;
        w->flight.push_back({w->now_ms, 0x7F000001, 0x7F000001, 4000, 4001, d});
        uint8_t buf[NET_BUFFER_SIZE];
        int16_t s;
        const int32_t len = udp_receive(b, &s, buf);
        EXPECT_EQ(len, c.seq == c.expected_in && !c.corrupt ? 1 : 0);
        EXPECT_EQ(b->request[0] != b->requestheard[0], c.request);
    }
}

TEST(UdpProtocol, ADatagramWithOldCountersArrivingLateCannotSilenceRequests) {
    NetLogCapture q;
    auto w = greeted(2);
    udpnet* b = w->nodes[1]->u.get();
    // B asked six times and A obeyed all six; then A's datagram from before its
    // last obey (obeyed 5) arrives late, in order by sequence.
    b->request[0] = b->requestheard[0] = 6;
    udpnet* a = w->nodes[0]->u.get();
    a->obeyed[1] = 6;
    w->flight.push_back({w->now_ms, 0x7F000001, 0x7F000001, 4000, 4001, with_crc({0, 5 << 3, 0, 1})});
    uint8_t buf[NET_BUFFER_SIZE];
    int16_t s;
    EXPECT_EQ(udp_receive(b, &s, buf), 1);
    // Now a gap: B's next request must be one A takes as new.
    w->flight.push_back({w->now_ms, 0x7F000001, 0x7F000001, 4000, 4001, with_crc({9, 6 << 3, 0, 1})});
    EXPECT_EQ(udp_receive(b, &s, buf), 0);
    EXPECT_EQ((b->request[0] - a->obeyed[1]) & 7, 1);
}

TEST(UdpProtocol, GoBackOnANewRequestAndKeepAliveAfterSilence) {
    NetLogCapture q;
    auto w = greeted(2);
    udpnet* a = w->nodes[0]->u.get();
    udpnet* b = w->nodes[1]->u.get();
    for (int k = 0; k < 5; k++) {
        auto p = numbered_packet(0, 1, k);
        udp_queue_packet(a, 1, p.data(), int32_t(p.size()));
    }
    // Everything lost; B (expecting 0) asks, with request 1 and ack 0.
    w->flight.clear();
    w->record = true;
    const std::vector<uint8_t> ask = with_crc({0, 1, 0, 77});
    w->flight.push_back({w->now_ms, 0x7F000001, 0x7F000001, 4001, 4000, ask});
    uint8_t buf[NET_BUFFER_SIZE];
    int16_t s;
    EXPECT_EQ(udp_receive(a, &s, buf), 1);
    EXPECT_EQ(a->outsent[1], 0);   // gone back to B's ack
    EXPECT_EQ(a->obeyed[1], 1);
    (void)b;
    // Silence: after 60 ticks the next datagram goes out with the counters.
    w->advance(600);
    udp_receive(a, &s, buf);
    ASSERT_FALSE(w->sent.empty());
    EXPECT_EQ(w->sent.back().bytes[0], 0);                 // packet 0 again
    EXPECT_EQ((w->sent.back().bytes[1] >> 3) & 7, 1);      // obeyed 1
    // With all sent, silence resends the last packet alone.
    a->outsent[1] = a->outseq[1];
    w->sent.clear();
    w->advance(600);
    udp_receive(a, &s, buf);
    ASSERT_EQ(w->sent.size(), 1u);
    EXPECT_EQ(w->sent[0].bytes[0], 4);
}

TEST(UdpProtocol, DatagramsThatDoNotAddUpAreDroppedUnread) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;   // CRC appended unless raw
        bool raw;
        uint16_t fromport;
    };
    std::vector<uint8_t> huge(3000, 1);
    const Case cases[] = {
        {"empty", {}, true, 4000},
        {"one byte", {0}, true, 4000},
        {"framing only", {0, 0, 0}, false, 4000},
        {"double shorter than its framing", {0, 0x80, 0}, false, 4000},
        {"first length past the datagram", {0, 0x80, 0, 0xFF, 0x7F, 1, 2}, false, 4000},
        {"first length leaves nothing", {0, 0x80, 0, 2, 0, 1, 2}, false, 4000},
        {"over 2048 bytes", huge, false, 4000},
        {"unknown sender", {0, 0, 0, 5}, false, 5999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetLogCapture q;
        auto w = greeted(2);
        udpnet* b = w->nodes[1]->u.get();
        std::vector<uint8_t> d = c.raw ? c.bytes : with_crc(c.bytes);
        w->flight.push_back({w->now_ms, 0x7F000001, 0x7F000001, c.fromport, 4001, d});
        uint8_t buf[NET_BUFFER_SIZE];
        int16_t s;
        EXPECT_EQ(udp_receive(b, &s, buf), 0);
        EXPECT_EQ(b->inseq[0], 0);
        // The channel still works afterwards.
        const uint8_t p[2] = {3, 4};
        udp_queue_packet(w->nodes[0]->u.get(), 1, p, 2);
        w->advance(2);
        EXPECT_EQ(udp_receive(b, &s, buf), 2);
        EXPECT_EQ(s, 0);
    }
}

TEST(UdpProtocol, GreetingOrderLateStartsAndLostAnswers) {
    struct Case {
        const char* name;
        std::vector<uint16_t> ids;
        std::vector<uint64_t> start;
        int dropfirst;   // drop this many greetings answered to machine 0
        std::vector<int> order;   // player index of each machine
    };
    const Case cases[] = {
        {"ascending ids", {300, 100, 200}, {0, 0, 0}, 0, {2, 0, 1}},
        {"late start", {5, 9, 7}, {0, 7000, 2000}, 0, {0, 2, 1}},
        // Machine 1 hears 0 and answers; the answer is lost. Without a second
        // answer machine 0 would wait for ever.
        {"lost answer", {1, 2}, {0, 0}, 3, {0, 1}},
        {"unsigned order", {0xFFFF, 0x8000, 1}, {0, 0, 0}, 0, {2, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetLogCapture q;
        simwire w;
        for (size_t i = 0; i < c.ids.size(); i++) w.add_node(uint16_t(5000 + i));
        int dropped = 0;
        if (c.dropfirst)
            w.hook = [&](uint64_t, const simdatagram& d) {
                if (d.toport == 5000 && d.fromport == 5001 && dropped < c.dropfirst) {
                    dropped++;
                    return simfate::drop;
                }
                return simfate::pass;
            };
        ASSERT_EQ(sim_greet_all(&w, c.ids, c.start, 60000), 1);
        for (size_t i = 0; i < c.ids.size(); i++) {
            EXPECT_EQ(udp_my_index(w.nodes[i]->u.get()), c.order[i]);
            EXPECT_EQ(udp_player_count(w.nodes[i]->u.get()), int16_t(c.ids.size()));
        }
        EXPECT_EQ(net_logged.find("Two players"), std::string::npos);
        w.flight.clear();
        if (c.dropfirst) {
            w.hook = nullptr;
            exchange_and_check(&w, 20);
        }
    }
}

TEST(UdpProtocol, SixteenPlayersFitTheTable) {
    NetLogCapture q;
    simwire w;
    std::vector<uint16_t> ids;
    for (int i = 0; i < MAXNETPLAYERS; i++) {
        w.add_node(uint16_t(6000 + i));
        ids.push_back(uint16_t(1000 - i));
    }
    ASSERT_EQ(sim_greet_all(&w, ids, {}, 60000), 1);
    for (int i = 0; i < MAXNETPLAYERS; i++) {
        udpnet* u = w.nodes[size_t(i)]->u.get();
        EXPECT_EQ(udp_my_index(u), MAXNETPLAYERS - 1 - i);
        EXPECT_EQ(u->peeraddr[MAXNETPLAYERS].port, 6000);   // the last player: the smallest id
    }
    w.flight.clear();
    exchange_and_check(&w, 10);
}

TEST(UdpProtocol, GreetingFailures) {
    struct Case {
        const char* name;
        const char* message;
    };
    {
        NetLogCapture q;
        simwire w;
        w.add_node(7000);
        netconfig c = w.config_of(0);
        c.broadcastcount = 2;
        c.allowed[c.allowedcount++] = {0x0A000001, 1635};
        EXPECT_EQ(udp_greet_begin(w.nodes[0]->u.get(), c, 5, 0), -1);
        EXPECT_NE(net_logged.find("ERROR: Can't do both 'broadcast' and 'allow'.\n"), std::string::npos);
    }
    {
        NetLogCapture q;
        simwire w;
        w.add_node(7000);
        EXPECT_EQ(udp_greet_begin(w.nodes[0]->u.get(), w.config_of(0), 5, 0), -1);
        EXPECT_NE(net_logged.find("Hmmm...don't have time to play with myself.\n"), std::string::npos);
    }
    {
        NetLogCapture q;
        simwire w;
        w.add_node(7000);
        w.add_node(7001);
        EXPECT_EQ(sim_greet_all(&w, {44, 44}, {}, 10000), 0);
        EXPECT_NE(net_logged.find("ERROR: Two players have the same random ID!\n"), std::string::npos);
    }
    {
        NetLogCapture q;
        simwire w;
        w.add_node(7000);
        netconfig c = w.config_of(0);
        c.mode = NETMODE_SERVER;
        EXPECT_EQ(udp_greet_begin(w.nodes[0]->u.get(), c, 5, 0), -1);
        EXPECT_NE(net_logged.find("Server code NOT implemented!\n"), std::string::npos);
    }
}

TEST(UdpProtocol, OwnBroadcastEchoIsNotAPlayer) {
    NetLogCapture q;
    simwire w;
    w.add_node(7100);
    w.add_node(7101);
    for (int i = 0; i < 2; i++) {
        netconfig c;
        c.interface = {0, w.nodes[size_t(i)]->port};
        c.broadcastcount = 1;
        w.nodes[size_t(i)]->up = true;
        ASSERT_EQ(udp_greet_begin(w.nodes[size_t(i)]->u.get(), c, uint16_t(10 + i), 0), 0);
    }
    // The kernel loops our broadcast back from our real address.
    const uint8_t own[6] = {0, 0, 0, 0xF5, 10, 0};
    w.flight.push_back({0, 0x7F000001, 0x7F000001, 7100, 7100, {own, own + 6}});
    const uint8_t other[6] = {0, 0, 0, 0xF5, 11, 0};
    w.flight.push_back({0, 0x7F000001, 0x7F000001, 7101, 7100, {other, other + 6}});
    udpnet* a = w.nodes[0]->u.get();
    int r = 0;
    for (int k = 0; k < 4 && r == 0; k++) r = udp_greet_step(a);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(a->peerid[1], 10);
    EXPECT_EQ(a->peerid[2], 11);
    EXPECT_EQ(a->peeraddr[2].port, 7101);
}

TEST(UdpProtocol, APeerThatNeverAcknowledgesCannotMakeTheRingOverwrite) {
    NetLogCapture q;
    auto w = greeted(2);
    udpnet* a = w->nodes[0]->u.get();
    std::vector<uint8_t> p(40);
    int queued = 0;
    for (int k = 0; k < 400; k++) {
        p[0] = uint8_t(k);
        queued += udp_queue_packet(a, 1, p.data(), 40);
    }
    EXPECT_EQ(queued, UDP_MAX_OUTSTANDING);
    EXPECT_NE(net_logged.find("has not acknowledged"), std::string::npos);
    // Once B catches up (everything delivered and acknowledged), sending resumes.
    w->flight.clear();
    std::vector<simreceived> got(2);
    for (int t = 0; t < 2000 && (got[1].from.empty() || got[1].from[0].size() < size_t(queued)); t++) {
        sim_poll_all(w.get(), &got);
        w->advance(8);
        const uint8_t tick[1] = {1};
        if (t % 10 == 0) udp_queue_packet(w->nodes[1]->u.get(), 0, tick, 1);   // B's traffic carries its acks
    }
    ASSERT_EQ(got[1].from[0].size(), size_t(queued));
    for (int k = 0; k < queued; k++) EXPECT_EQ(got[1].from[0][size_t(k)][0], uint8_t(k));
    EXPECT_EQ(udp_queue_packet(a, 1, p.data(), 40), 1);
}
