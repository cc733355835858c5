// Game packets: every type against hand-built bytes, the checks that drop a
// packet (sender, length, index), the delta coding round trip, the copies of
// ticsperpacket, the movement packets of the three topologies from sender to
// receiver, the deferred start and the handshake's checks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <random>
#include <vector>

#include "cache1d.h"
#include "config/config.h"
#include "script/script_data.h"
#include "engine_hooks.h"
#include "hud/hud_messages.h"
#include "menus/menus.h"
#include "saves/demo.h"
#include "rtswriter.h"
#include "timer.h"
#include "grpwriter.h"
#include "shell/rts.h"
#include "cache1d.h"
#include "player/player.h"
#include "shell/console.h"
#include "net/handshake.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "shell/levelentry_shell.h"
#include "shell/pacing.h"
#include "sim/prediction.h"
#include "sim/ticrunner.h"
#include "../sim/sim_harness.h"

namespace {

struct sentpacket {
    int16_t to;
    std::vector<uint8_t> bytes;
};
std::vector<sentpacket> sent;
void capture(int16_t to, const uint8_t* d, int32_t n) { sent.push_back({to, std::vector<uint8_t>(d, d + n)}); }

struct queued {
    int16_t from;
    std::vector<uint8_t> bytes;
};
std::vector<queued> inbox;
int32_t from_inbox(int16_t* sender, uint8_t* buf, int32_t cap) {
    if (inbox.empty()) return 0;
    queued q = inbox.front();
    inbox.erase(inbox.begin());
    *sender = q.from;
    int32_t n = (int32_t)q.bytes.size() < cap ? (int32_t)q.bytes.size() : cap;
    memcpy(buf, q.bytes.data(), (size_t)n);
    return n;
}

void link_players(int n, int me) {
    netplayercount = (int16_t)n;
    myconnectindex = (int16_t)me;
    playerlinkfirst = 0;
    for (int i = 0; i < MAXNETPLAYERS; i++) playerlinknext[i] = (int16_t)(i + 1 < n ? i + 1 : -1);
}

class NetPackets : public ::testing::Test {
protected:
    void SetUp() override {
        sent.clear();
        inbox.clear();
        net_set_packet_sink(capture);
        net_set_packet_source(from_inbox);
        pacing_clear_rings();
        link_players(4, 1);
        nettopology = 1;
        ticsperpacket = 1;
        memset(playernames, 0, sizeof playernames);
        memset(versionrecs, 0, sizeof versionrecs);
        memset(playerready, 0, sizeof playerready);
        memset(mapcrcs, 0, sizeof mapcrcs);
        for (uint8_t& a : playeractive) a = 1;
        net_run_deferred_start_clear();
    }
    void TearDown() override {
        net_set_packet_sink(nullptr);
        net_set_packet_source(nullptr);
        net_reset_single_player();
        nettopology = 255;
        ticsperpacket = 1;
    }
    static void net_run_deferred_start_clear() { net_clear_deferred_start(); }
    static void feed(int16_t from, std::vector<uint8_t> bytes) { net_dispatch_game_packet(from, bytes.data(), (int32_t)bytes.size()); }
};

TEST_F(NetPackets, EachTypeFillsItsTable) {
    feed(2, {6, 0, 'J', 'A', 'N', 'E', 0});
    EXPECT_STREQ(playernames[2], "JANE");
    feed(3, {6, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 0});   // lower case, 10 characters
    EXPECT_STREQ(playernames[3], "ABCDEFGHIJ");
    feed(2, {6, 0, 'A', 0x1b, '\n', 'B', 0});   // control characters never reach the screen or a file name
    EXPECT_STREQ(playernames[2], "AB");

    feed(0, {9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0});
    for (int i = 0; i < 10; i++) EXPECT_EQ(gameoptions.weaponorder[0][i], (i + 1) % 10);

    feed(3, {131, 2, 19, 8, 0, 0, 7, 7, 7, 0});
    EXPECT_EQ(versionrecs[3][0], 131);
    EXPECT_EQ(versionrecs[3][2], 19);
    EXPECT_EQ(versionrecs[3][6], 7);

    feed(2, {132, 0x34, 0x12});
    EXPECT_EQ(mapcrcs[2], 0x1234);

    feed(0, {134, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0x44, 0x33, 0x22, 0x11, 0x10, 0x27, 0xEF, 0xBE, 0xAD, 0xDE,
             0x78, 0x56, 0x34, 0x12});
    EXPECT_EQ(peergrpcrcs[0][0], 1u);
    EXPECT_EQ(peergrpcrcs[0][3], 0x11223344u);
    EXPECT_EQ(peerscriptcodesize[0], 10000);
    EXPECT_EQ(peerscriptcrc[0], 0xDEADBEEFu);
    EXPECT_EQ(peerprogramcrc[0], 0x12345678u);

    feed(2, {250});
    feed(2, {250});
    EXPECT_EQ(playerready[2], 2);

    int before = netdroppedpackets;
    feed(2, {127});
    feed(2, {10, 1});
    feed(2, {3, 1, 2});
    feed(2, {253});
    EXPECT_EQ(netdroppedpackets, before);   // ignored, not dropped as faulty
}

TEST_F(NetPackets, BadPacketsAreDroppedWithoutEffect) {
    struct badcase {
        const char* why;
        int16_t from;
        std::vector<uint8_t> bytes;
    };
    const badcase cases[] = {
        {"from this machine", 1, {250}},
        {"sender outside the table", 16, {250}},
        {"sender -1", -1, {250}},
        {"sender not linked", 5, {250}},
        {"long barrier", 2, {250, 0}},
        {"short map crc", 2, {132, 1}},
        {"long map crc", 2, {132, 1, 2, 3}},
        {"short version", 2, {131, 2, 19, 8}},
        {"short data check", 2, {134, 1, 2, 3}},
        {"long data check", 2, std::vector<uint8_t>(28, 134)},
        {"short weapon order", 2, {9, 1, 2}},
        {"weapon out of range", 2, {9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"long name", 2, {6, 0, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 0}},
        {"short start", 2, {5, 0, 0, 2, 0, 0, 1, 1, 0, 0}},
        {"long start", 2, {5, 0, 0, 2, 0, 0, 1, 1, 0, 0, 0, 0}},
        {"level out of range", 2, {5, 11, 0, 2, 0, 0, 1, 1, 0, 0, 0}},
        {"volume out of range", 2, {5, 0, 4, 2, 0, 0, 1, 1, 0, 0, 0}},
        {"skill out of range", 2, {5, 0, 0, 5, 0, 0, 1, 1, 0, 0, 0}},
        {"mode out of range", 2, {5, 0, 0, 2, 0, 0, 1, 1, 3, 0, 0}},
        {"user map without name", 2, {8, 0, 0, 2, 0, 0, 1, 1, 0, 0}},
        {"user map with a folder only", 2, {8, 0, 0, 2, 0, 0, 1, 1, 0, 0, '.', '.', '/'}},
        {"user map not a map", 2, {8, 0, 0, 2, 0, 0, 1, 1, 0, 0, 'g', 'a', 'm', 'e', '0', '.', 's', 'a', 'v'}},
        {"load slot 10", 2, {126, 10}},
        {"short load", 2, {126}},
        {"long leave", 2, {255, 2, 0}},
        {"short peer record", 2, {17}},
        {"slave record to a slave", 2, {1, 0}},
        {"master records from a slave", 2, {0, 0, 0, 0, 0}},
    };
    for (const badcase& c : cases) {
        SCOPED_TRACE(c.why);
        const int before = netdroppedpackets;
        feed(c.from, c.bytes);
        EXPECT_EQ(netdroppedpackets, before + 1);
        EXPECT_FALSE(net_deferred_start_waiting());
        for (int p = 0; p < 16; p++) EXPECT_EQ(playerready[p], 0);
        EXPECT_EQ(inputringend[2], 0);
    }
    EXPECT_EQ(mapcrcs[2], 0);
    EXPECT_EQ(versionrecs[2][0], 0);
    EXPECT_EQ(peergrpcrcs[2][0], 0u);
}

TEST_F(NetPackets, UserMapNamesBecomeBareMapFileNames) {
    struct namecase {
        const char* in;
        const char* out;   // null: refused
    };
    const namecase cases[] = {
        {"castle.map", "castle.map"},
        {"CASTLE.MAP", "CASTLE.MAP"},
        {"../../etc/passwd.map", "passwd.map"},
        {"maps\\sub\\keep.map", "keep.map"},
        {"C:keep.map", "keep.map"},
        {"/abs/path/x.map", "x.map"},
        {"readme.txt", nullptr},
        {".map", nullptr},
        {"..map", nullptr},
        {"dir/", nullptr},
        {"bad\x01name.map", nullptr},
    };
    for (const namecase& c : cases) {
        SCOPED_TRACE(c.in);
        char out[128];
        bool ok = net_clean_user_map_name(c.in, (int32_t)strlen(c.in), out, sizeof out);
        EXPECT_EQ(ok, c.out != nullptr);
        if (c.out) {
            EXPECT_STREQ(out, c.out);
        }
    }
    std::string longname(140, 'a');
    longname += ".map";
    char out[128];
    EXPECT_FALSE(net_clean_user_map_name(longname.c_str(), (int32_t)longname.size(), out, sizeof out));
    std::string justfits(123, 'b');
    justfits += ".map";
    EXPECT_TRUE(net_clean_user_map_name(justfits.c_str(), (int32_t)justfits.size(), out, sizeof out));
    EXPECT_EQ(strlen(out), 127u);
}

TEST_F(NetPackets, DeltaCodingRoundTripsRandomRecords) {
    std::mt19937 rng(27);
    inputrec prev{};
    int32_t total = 0;
    for (int i = 0; i < 5000; i++) {
        inputrec cur = prev;
        // records change a few fields at a time, as controls do
        switch (rng() % 6) {
        case 0: cur.xvel = (int16_t)rng(); break;
        case 1: cur.yvel = (int16_t)rng(); break;
        case 2: cur.turn = (int8_t)rng(); break;
        case 3: cur.buttons ^= 1u << (rng() % 32); break;
        case 4: cur.horizchange = (int8_t)rng(); break;
        default: cur = inputrec{(int8_t)rng(), (int8_t)rng(), (int16_t)rng(), (int16_t)rng(), (uint32_t)rng()}; break;
        }
        uint8_t buf[16];
        int32_t n = net_encode_record_delta(prev, cur, buf);
        total += n;
        inputrec back{};
        ASSERT_EQ(net_decode_record_delta(buf, n, 0, prev, &back), n);
        ASSERT_EQ(memcmp(&back, &cur, sizeof cur), 0) << i;
        // every shorter packet is refused, never read past its end
        for (int32_t k = 1; k < n; k++) ASSERT_EQ(net_decode_record_delta(buf, k, 0, prev, &back), -1);
        prev = cur;
    }
    EXPECT_LT(total, 5000 * 5);   // a change of one field costs a few bytes, not the whole record

    // hand-built: xvel 0x0102 and button byte 1 = 0x05 over an empty record
    const uint8_t bytes[] = {0x11, 0x02, 0x01, 0x05};
    inputrec r{};
    ASSERT_EQ(net_decode_record_delta(bytes, 4, 0, inputrec{}, &r), 4);
    EXPECT_EQ(int(r.xvel), 0x0102);
    EXPECT_EQ(uint32_t(r.buttons), 0x0500u);
    EXPECT_EQ(int(r.yvel), 0);
}

TEST_F(NetPackets, ReceivedRecordsFillTicsperpacketTics) {
    for (int tpp : {1, 2, 4}) {
        SCOPED_TRACE(tpp);
        pacing_clear_rings();
        ticsperpacket = (uint8_t)tpp;
        // the first record after a reset: xvel 7, a save request in slot 3
        const uint32_t save = BUTTON_NETSAVE | BUTTON_NETSAVEISSAVE | (3u << BUTTON_NETSAVESLOTSHIFT);
        feed(2, {16, 0x01 | 0x20 | 0x40, 7, 0, (uint8_t)(save >> 16), (uint8_t)(save >> 24), 0xAB});
        ASSERT_EQ(inputringend[2], tpp);
        for (int t = 0; t < tpp; t++) {
            EXPECT_EQ(int(inputring[t][2].xvel), 7);
            // the request is carried out once: its copies do not ask again
            EXPECT_EQ(uint32_t(inputring[t][2].buttons), t == 0 ? save : 0u);
        }
        EXPECT_EQ(syncringend[2], 1);
        EXPECT_EQ(syncrings[2][0], 0xAB);
        // Holster and Pause share the request's bits: without a request they repeat
        feed(2, {17, 0x02 | 0x20, 9, 0, 0x28});
        ASSERT_EQ(inputringend[2], 2 * tpp);
        EXPECT_EQ(int(inputring[tpp][2].xvel), 7);   // absent fields come from the tic before
        EXPECT_EQ(int(inputring[tpp][2].yvel), 9);
        for (int t = tpp; t < 2 * tpp; t++) EXPECT_EQ(uint32_t(inputring[t][2].buttons), 0x280000u) << t;
    }
}

TEST_F(NetPackets, TruncatedRecordIsNotStored) {
    feed(2, {16, 0x00});
    ASSERT_EQ(inputringend[2], 1);
    const int before = netdroppedpackets;
    feed(2, {17, 0x03, 1, 0, 2});   // yvel's second byte is missing
    EXPECT_EQ(inputringend[2], 1);
    EXPECT_EQ(netdroppedpackets, before + 1);
}

TEST_F(NetPackets, PeerCannotPushRecordsBeyondTheRing) {
    feed(2, {16, 0});
    int stored = 1;
    for (int i = 0; i < 300; i++) {
        feed(2, {17, 0});
        stored = inputringend[2];
    }
    EXPECT_EQ(stored, INPUTRINGSIZE - 1);   // the slot before the next tic to run is kept
    inputringplay = 10;                      // ten tics run: room for ten more
    for (int i = 0; i < 20; i++) feed(2, {17, 0x04, (uint8_t)i});
    EXPECT_EQ(inputringend[2], INPUTRINGSIZE - 1 + 10);
    // a first record (16) sets the tic to run back to 0: once the others'
    // records reach past a ring from there, it would run over slots long
    // reused, so it is dropped
    for (int p : {0, 3}) inputringend[p] = inputringplay = 300;
    const int32_t dropped = netdroppedpackets;
    feed(2, {16, 0});
    EXPECT_EQ(netdroppedpackets, dropped + 1);
    EXPECT_EQ(inputringplay, 300);
    EXPECT_EQ(inputringend[2], INPUTRINGSIZE - 1 + 10);
}

// Records travel from the sender's ring to the receiver's ring in each topology.
TEST_F(NetPackets, MovementPacketsCarryRecordsBetweenMachines) {
    std::mt19937 rng(5);
    std::vector<inputrec> recs(80);
    for (inputrec& r : recs) {
        r = inputrec{};
        if (rng() % 2) r.xvel = (int16_t)(rng() % 2000);
        if (rng() % 3 == 0) r.turn = (int8_t)(rng() % 20);
        r.buttons = rng() % 4 == 0 ? (uint32_t)rng() & ~(BUTTON_NETSAVEBITS | BUTTON_QUIT) : 0;
    }
    // peer to peer: player 2 sends, player 1 receives
    link_players(3, 2);
    nettopology = 1;
    for (int t = 0; t < (int)recs.size(); t++) {
        inputring[t & 255][2] = recs[t];
        inputringend[2] = t + 1;
        syncrings[2][t & 255] = (uint8_t)(t * 3);
        syncringend[2] = t + 1;
        net_send_input_packets(t);
    }
    ASSERT_EQ(sent.size(), 2 * recs.size());   // to players 0 and 1
    EXPECT_EQ(sent[0].bytes[0], 16);
    EXPECT_EQ(sent[2].bytes[0], 17);
    std::vector<sentpacket> wire = sent;
    pacing_clear_rings();
    link_players(3, 1);
    for (const sentpacket& s : wire)
        if (s.to == 1) feed(2, s.bytes);
    ASSERT_EQ(inputringend[2], (int)recs.size());
    for (int t = 0; t < (int)recs.size(); t++) EXPECT_EQ(memcmp(&inputring[t][2], &recs[t], 10), 0) << t;
    EXPECT_EQ(syncringend[2], (int)recs.size());
    EXPECT_EQ(syncrings[2][5], 15);

    // master and slave: slave 1 sends its records to the master ...
    sent.clear();
    pacing_clear_rings();
    nettopology = 0;
    link_players(3, 1);
    for (int t = 0; t < 40; t++) {
        inputring[t][1] = recs[t];
        inputringend[1] = t + 1;
        net_send_input_packets(t);
    }
    ASSERT_EQ(sent.size(), 40u);
    for (const sentpacket& s : sent) EXPECT_EQ(s.to, 0);
    wire = sent;
    sent.clear();
    // ... the master stores them and, having every record, sends every tic to both slaves
    pacing_clear_rings();
    link_players(3, 0);
    for (const sentpacket& s : wire) feed(1, s.bytes);
    ASSERT_EQ(inputringend[1], 40);
    for (int t = 0; t < 40; t++) {
        inputring[t][0] = recs[79 - t];
        inputring[t][2] = recs[t / 2];
    }
    inputringend[0] = inputringend[2] = 40;
    net_send_input_packets(39);
    EXPECT_EQ(mastersendpos, 40);
    std::vector<sentpacket> broadcast = sent;
    // slave 2 receives the master's packets: records of players 0 and 1
    pacing_clear_rings();
    link_players(3, 2);
    for (const sentpacket& s : broadcast)
        if (s.to == 2) feed(0, s.bytes);
    ASSERT_EQ(inputringend[0], 40);
    ASSERT_EQ(inputringend[1], 40);
    EXPECT_EQ(inputringend[2], 0);   // its own records are its own
    for (int t = 0; t < 40; t++) {
        EXPECT_EQ(memcmp(&inputring[t][0], &recs[79 - t], 10), 0) << t;
        EXPECT_EQ(memcmp(&inputring[t][1], &recs[t], 10), 0) << t;
    }
    // a master missing a record asks the slaves to wait
    sent.clear();
    pacing_clear_rings();
    link_players(3, 0);
    inputringend[0] = inputringend[1] = 1;
    net_send_input_packets(0);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].bytes, std::vector<uint8_t>{127});
}

TEST_F(NetPackets, LeavingPlayerIsNoLongerServed) {
    link_players(3, 0);
    nettopology = 0;
    inputrec quit{};
    quit.buttons = BUTTON_QUIT;
    inputring[0][1] = quit;
    inputringend[0] = inputringend[1] = inputringend[2] = 1;
    net_send_input_packets(0);
    EXPECT_EQ(playeractive[1], 0);
    EXPECT_EQ(playeractive[2], 1);
    // the slave that receives it clears the same flag
    std::vector<sentpacket> wire = sent;
    pacing_clear_rings();
    for (uint8_t& a : playeractive) a = 1;
    link_players(3, 2);
    for (const sentpacket& s : wire)
        if (s.to == 2) feed(0, s.bytes);
    EXPECT_EQ(playeractive[1], 0);
}

TEST_F(NetPackets, DispatcherDrainsTheSourceAndTerminatesChat) {
    inbox.push_back({2, {250}});
    inbox.push_back({3, {4, 'h', 'i'}});
    inbox.push_back({0, {132, 9, 0}});
    net_receive_game_packets();
    EXPECT_TRUE(inbox.empty());
    EXPECT_EQ(playerready[2], 1);
    EXPECT_EQ(mapcrcs[0], 9);
    EXPECT_STREQ(messagelines[0], "hi");
    inbox.push_back({3, {4}});   // an empty line
    net_receive_game_packets();
    EXPECT_STREQ(messagelines[0], "");
}

// A peer's remote sound plays only when this machine's file holds it (a
// bigger file on the sender once ended the receiver's program) and its sound
// is on; a played one holds this machine's own key back a few tics.
TEST_F(NetPackets, RemoteSoundNumbersOutsideTheLoadedFileAreDropped) {
    // no remote-sound file is loaded: every number is dropped
    for (int n : {0, 1, 10, 11, 12, 255}) feed(2, {7, (uint8_t)n});
    const auto dir = std::filesystem::temp_directory_path() / ("vask_net_rts_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<rts_lump> lumps = demo_rts_lumps();
    lumps.resize(5);   // lumps 0..4: sounds 1..4
    const std::string path = (dir / "SHORT.RTS").string();
    ASSERT_TRUE(write_file_bytes(path, build_rts(lumps)));
    cache_start_sized(1 << 21);
    rts_reset();
    RTS_LoadLumpFile(path.c_str());
    struct row {
        uint8_t n;
        int32_t sound, lock;
        bool plays;
    } const rows[] = {{4, 1, 0, true}, {5, 1, 0, false}, {11, 1, 0, false}, {0, 1, 0, false},
                      {4, 0, 0, false}, {4, 1, 1, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << (int)r.n << " sound " << r.sound << " lock " << r.lock);
        soundtoggle = r.sound;
        gameoptions.parentallock = r.lock;
        rtscooldown = 0;
        feed(2, {7, r.n});
        EXPECT_EQ(rtscooldown != 0, r.plays);
    }
    gameoptions.parentallock = 0;
    soundtoggle = 1;
    rtscooldown = 0;
    rts_reset();
    std::filesystem::remove_all(dir);
}

TEST_F(NetPackets, SendersBuildTheirLayouts) {
    gameoptions.nomonsters = 0;
    gameoptions.monsterrespawn = 1;
    gameoptions.itemrespawn = 1;
    gameoptions.inventoryrespawn = 1;
    gameoptions.matchmodesel = 2;
    gameoptions.markerssel = 0;
    gameoptions.friendlyfiresel = 1;
    net_send_start_game_packet(3, 1, 4);
    ASSERT_EQ(sent.size(), 3u);   // to the three other players
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{5, 3, 1, 4, 0, 1, 1, 1, 2, 0, 1}));
    sent.clear();
    net_send_user_map_start_packet(7, 0, 2, "keep.map");
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{8, 7, 0, 2, 0, 1, 1, 1, 2, 0, 'k', 'e', 'e', 'p', '.', 'm', 'a', 'p'}));
    sent.clear();
    net_send_load_game_packet(12);
    EXPECT_TRUE(sent.empty());
    net_send_load_game_packet(4);
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{126, 4}));
    sent.clear();
    net_send_map_crc_packet(0xBEEF);
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{132, 0xEF, 0xBE}));
    sent.clear();
    net_send_chat_packet(-1, "yo");
    EXPECT_EQ(sent[0].bytes, (std::vector<uint8_t>{4, 'y', 'o'}));
}

TEST_F(NetPackets, HandshakeChecksFindTheDifferingPlayer) {
    link_players(2, 0);
    net_fill_local_check_values();
    feed(1, {131, 2, 19, 8, 0, 0, 0, 0, 0, 0});
    std::vector<uint8_t> data(27, 0);
    data[0] = 134;
    for (int i = 0; i < 4; i++)
        for (int b = 0; b < 4; b++) data[1 + 4 * i + b] = (uint8_t)(peergrpcrcs[0][i] >> (8 * b));
    data[17] = (uint8_t)peerscriptcodesize[0];
    data[18] = (uint8_t)(peerscriptcodesize[0] >> 8);
    data[19] = 0x55;   // another script CRC and program CRC alone do not stop the game
    data[23] = 0x66;
    feed(1, data);
    EXPECT_FALSE(net_versions_differ());
    EXPECT_FALSE(net_data_differs());
    data[17] ^= 1;   // another script size does
    feed(1, data);
    EXPECT_TRUE(net_data_differs());
    feed(1, {131, 2, 19, 7, 0, 0, 0, 0, 0, 0});
    EXPECT_TRUE(net_versions_differ());

    // the local check values stay this machine's: player 0's packet does not overwrite them
    link_players(2, 1);
    net_fill_local_check_values();
    const int16_t mine = peerscriptcodesize[1];
    data[17] = (uint8_t)(mine + 1);
    feed(0, data);
    EXPECT_EQ(peerscriptcodesize[1], mine);
    EXPECT_TRUE(net_data_differs());
}

TEST_F(NetPackets, HandshakeSendsItsPacketsInOrder) {
    link_players(2, 0);
    snprintf(setupplayername, sizeof setupplayername, "%s", "verylongname");
    for (int i = 0; i < 10; i++) gameoptions.weaponchoice[i] = 9 - i;
    net_fill_local_check_values();
    EXPECT_STREQ(playernames[0], "VERYLONGNA");
    net_send_handshake_packets();
    ASSERT_EQ(sent.size(), 5u);
    const uint8_t types[] = {6, 131, 9, 134, 10};
    for (int i = 0; i < 5; i++) EXPECT_EQ(sent[i].bytes[0], types[i]);
    EXPECT_EQ(sent[0].bytes.size(), 13u);
    EXPECT_EQ(sent[1].bytes.size(), 10u);
    EXPECT_EQ(sent[2].bytes.size(), 11u);
    EXPECT_EQ(sent[2].bytes[1], 9);
    EXPECT_EQ(sent[3].bytes.size(), 27u);
    EXPECT_EQ(gameoptions.weaponorder[0][0], 9);
}

TEST(NetPacketsDeath, PeerEndedGames) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    link_players(2, 0);
    uint8_t obsolete[] = {6, 27, 'A', 0};
    EXPECT_EXIT(net_dispatch_game_packet(1, obsolete, 4), ::testing::ExitedWithCode(0), "");
    uint8_t refused[] = {133, 0, 0};
    EXPECT_EXIT(net_dispatch_game_packet(1, refused, 3), ::testing::ExitedWithCode(0), "");
    net_reset_single_player();
}

// A start received inside another loop waits for the frame loop, then starts
// the level with the packet's options; a user map is looked up under its bare name.
TEST_F(NetPackets, StartPacketWaitsForTheFrameLoop) {
    simsetup s;
    s.players = 2;
    ASSERT_EQ(sim_start(s), 0) << simerror;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vask_netstart_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    snprintf(gamedir, sizeof gamedir, "%s", dir.string().c_str());
    snprintf(levelfilenames[0], LEVELFILENAMELEN, "E1L1.MAP");
    ASSERT_TRUE(sim_named_map("room")().write((dir / "E1L1.MAP").string()));
    ASSERT_TRUE(sim_named_map("room")().write((dir / "keep.map").string()));
    link_players(2, 1);
    gameoptions.friendlyfiresel = 0;
    feed(0, {5, 0, 0, 3, 1, 0, 1, 1, 1, 0, 1});
    EXPECT_TRUE(net_deferred_start_waiting());
    EXPECT_EQ(gameoptions.skill, 2);   // nothing changes where it arrived
    netplayercount = 1;                // the level entry's barrier would wait for the peer
    gameoptions.levelentered = -1;     // and the scores of the level left would wait in real time
    EXPECT_TRUE(net_run_deferred_start());
    EXPECT_FALSE(net_deferred_start_waiting());
    EXPECT_EQ(gameoptions.skill, 3);
    EXPECT_EQ(gameoptions.menuskill, 3);
    uint8_t again[STARTPACKETLEN];
    build_start_packet(again);
    EXPECT_EQ(again[3], 3) << "this machine's next start from the menu keeps the skill";
    EXPECT_EQ(gameoptions.nomonsters, 1);
    EXPECT_EQ(gameoptions.activenomonsters, 1);
    EXPECT_EQ(gameoptions.matchmode, 1);
    EXPECT_EQ(gameoptions.friendlyfire, 1);
    EXPECT_FALSE(net_run_deferred_start());

    netplayercount = 2;
    const char name[] = "../../elsewhere/keep.map";
    std::vector<uint8_t> um = {8, 7, 0, 2, 0, 0, 1, 1, 0, 0};
    um.insert(um.end(), name, name + strlen(name));
    feed(0, um);
    netplayercount = 1;
    gameoptions.levelentered = -1;
    EXPECT_TRUE(net_run_deferred_start());
    EXPECT_STREQ(usermapname, "keep.map");
    EXPECT_EQ(gameoptions.gamelevel, 7);
    EXPECT_EQ(gameoptions.friendlyfire, 1);   // packet 8 leaves friendly fire alone
    gamedir[0] = 0;
    usermapname[0] = 0;
    std::filesystem::remove_all(dir);
}

// The skill byte of a start packet counts as the game does (1..4, 0 with no
// monsters) from every sender: the network menu and the console's "level"
// (the menu once sent its own count plus one, so the two started different
// skills, and a receiver's next start from the menu ran one skill higher).
TEST_F(NetPackets, EverySenderPutsTheGamesSkillInTheStartPacket) {
    link_players(2, 0);
    console_register_commands();
    for (int32_t skill = 1; skill <= 4; skill++) {
        SCOPED_TRACE(skill);
        gameoptions.menuskill = skill;   // as the skill menu, "/s" or a received start left it
        gameoptions.nomonsters = 0;
        uint8_t menu[STARTPACKETLEN];
        build_start_packet(menu);
        EXPECT_EQ(menu[3], skill) << "network menu";
        sent.clear();
        playertab[0].modebits = MODE_LEVELRUNNING;
        console_execute_line("level 1 2");
        ASSERT_FALSE(sent.empty()) << "console";
        EXPECT_EQ(sent.back().bytes[0], PACKET_STARTGAME);
        EXPECT_EQ(sent.back().bytes[3], skill) << "console";
    }
}

// A start from a peer that arrives while this machine stands at the title
// (its demo loop receives packets) ends that loop, so the frame loop can
// carry the start out; the loop once went on and the peers never met.
TEST_F(NetPackets, TitleLoopLeavesForAStartFromAPeer) {
    static int calls;
    calls = 0;
    link_players(2, 1);
    net_set_packet_source([](int16_t* sender, uint8_t* buf, int32_t) -> int32_t {
        if (++calls > 40) playertab[1].modebits = MODE_QUIT;   // the test's own way out
        if (calls != 1) return 0;
        const uint8_t start[] = {5, 0, 0, 2, 0, 0, 1, 1, 0, 0, 0};
        memcpy(buf, start, sizeof start);
        *sender = 0;
        return (int32_t)sizeof start;
    });
    playertab[1].modebits = MODE_MENU;
    inputsampling = 0;
    EXPECT_EQ(playback(), 0);
    EXPECT_TRUE(net_deferred_start_waiting());
    EXPECT_LE(calls, 3) << "the title loop went on after the start arrived";
}

// A network load goes ahead only when every machine can load: each sends its
// result (135) and takes every other's; one refusal refuses it everywhere.
TEST_F(NetPackets, NetworkLoadNeedsEveryMachinesResult) {
    struct row {
        int mine;
        uint8_t player0, player2;
        bool agreed;
    } const rows[] = {{0, 0, 0, true}, {0, 0, 1, false}, {0, 1, 0, false}, {-1, 0, 0, false}};
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.mine << " " << (int)r.player0 << " " << (int)r.player2);
        link_players(3, 1);
        sent.clear();
        inbox = {{2, {135, r.player2}}, {0, {135, 7}}, {0, {135, r.player0}}};   // 7: no result, dropped
        const int rc = net_agree_on_load(r.mine);
        EXPECT_EQ(rc == 0, r.agreed);
        if (r.mine) {
            EXPECT_EQ(rc, r.mine) << "this machine's own reason stands";
        }
        ASSERT_EQ(sent.size(), 2u);
        for (const sentpacket& p : sent) EXPECT_EQ(p.bytes, (std::vector<uint8_t>{135, (uint8_t)(r.mine ? 1 : 0)}));
    }
    link_players(1, 0);
    EXPECT_EQ(net_agree_on_load(-3), -3);   // one machine: its own result
}

// A machine whose tics fall behind its own records (a slow or busy machine,
// or one catching up after a long load) stops sampling, so the other
// machines, which sample at most a stall's length past its records, never
// send a record its ring cannot hold yet (such records were dropped and the
// game waited for them for good).
TEST_F(NetPackets, SamplingWaitsForThisMachinesTics) {
    link_players(2, 0);
    pacing_set_control_reader([] { localinput = inputrec{}; });
    inputsampling = 1;
    inputringplay = 0;
    inputringend[0] = inputringend[1] = OWNLEADTICS;
    lastticclock = timerclock - ticclockticks();
    pacing_sample_and_send_input();
    EXPECT_EQ(inputringend[0], OWNLEADTICS) << "sampled past the lead";
    inputringplay = 1;   // a tic ran
    lastticclock = timerclock - ticclockticks();
    pacing_sample_and_send_input();
    EXPECT_EQ(inputringend[0], OWNLEADTICS + 1);
    // the lead and the stall together stay inside the ring
    EXPECT_LE(OWNLEADTICS + STALLTICS + 4, INPUTRINGSIZE - 1);
    EXPECT_LT(MAXBUFFERDEPTH + 4, OWNLEADTICS);
    pacing_set_control_reader(nullptr);
    inputsampling = 0;
}

}  // namespace
