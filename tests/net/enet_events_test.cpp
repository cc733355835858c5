// The ENet transport's event handling with synthetic events (no network):
// player order from ids, greetings and READY in every state before the game,
// early packets kept for their senders, the self loopback, strangers and
// oversized packets dropped.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "log_capture.h"
#include "net/enetnet.h"

namespace {
struct EnetFixture : ::testing::Test {
    NetLogCapture capture;
    ENetPeer peers[4]{};
    void SetUp() override {
        // Two allowed players on one host, told apart by port; this machine on 3000.
        const uint32_t hosts[2] = {ENET_HOST_TO_NET_32(0x7F000001), ENET_HOST_TO_NET_32(0x7F000001)};
        const uint16_t ports[2] = {3001, 3002};
        enet_state_reset(hosts, ports, 2, 3000, ENET_HOST_TO_NET_32(0x7F000001));
        for (int i = 0; i < 4; i++) {
            memset(&peers[i], 0, sizeof peers[i]);
            peers[i].address.host = ENET_HOST_TO_NET_32(0x7F000001);
            peers[i].address.port = uint16_t(3001 + i);   // peers[2] and [3]: no players
        }
    }
    void TearDown() override {
        EnetTransportAtExit();
    }
    void receive(int peer, std::vector<uint8_t> bytes) {
        ENetEvent e{};
        e.type = ENET_EVENT_TYPE_RECEIVE;
        e.peer = &peers[peer];
        e.packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
        HandleEnetEvent(e);
    }
    void connect(int peer) {
        ENetEvent e{};
        e.type = ENET_EVENT_TYPE_CONNECT;
        e.peer = &peers[peer];
        HandleEnetEvent(e);
    }
    static std::vector<uint8_t> greeting(uint16_t id) { return {0, 0, 0, 0xF5, uint8_t(id & 255), uint8_t(id >> 8)}; }
};
}  // namespace

TEST_F(EnetFixture, PeersAreMatchedByHostAndPortAndStrangersAreRefused) {
    EXPECT_EQ(GetOtherIndex(&peers[0]), 0);
    EXPECT_EQ(GetOtherIndex(&peers[1]), 1);
    EXPECT_EQ(GetOtherIndex(&peers[2]), -1);   // port 3003: nobody's
    connect(2);
    EXPECT_NE(net_logged.find("is not an allowed player"), std::string::npos);
    EXPECT_EQ(enetplayers[0].connected + enetplayers[1].connected, 0);
    receive(2, {7, 7, 7});
    EXPECT_EQ(enet_early_packet_count(), 0);
    connect(0);
    connect(1);
    EXPECT_NE(net_logged.find("All Players Connected...\n"), std::string::npos);
    EXPECT_EQ(enetplayers[1].peer, &peers[1]);
}

TEST_F(EnetFixture, OrderFromIdsLargestFirst) {
    connect(0);
    connect(1);
    enetstate = ENET_IDS;
    receive(0, greeting(12));
    receive(1, greeting(345));
    EXPECT_NE(net_logged.find("Received greeting from (100007f)...\n"), std::string::npos);
    EXPECT_EQ(net_logged.find("Invalid greeting!!!!\n"), std::string::npos);
    enetplayers[2].id = 700;   // this machine
    ASSERT_EQ(enet_sort_players(), 1);
    EXPECT_EQ(enetplayers[0].id, 700);
    EXPECT_TRUE(enetplayers[0].self);
    EXPECT_EQ(enetplayers[1].id, 345);
    EXPECT_EQ(enetplayers[1].port, 3002);
    EXPECT_EQ(enetplayers[2].id, 12);
    EXPECT_EQ(GetOtherIndex(&peers[0]), 2);
}

TEST_F(EnetFixture, EqualIdsAreToldApartByPortOrRefused) {
    enetplayers[0].id = 50;
    enetplayers[1].id = 50;
    enetplayers[2].id = 50;
    ASSERT_EQ(enet_sort_players(), 1);
    EXPECT_EQ(enetplayers[0].port, 3000);
    EXPECT_EQ(enetplayers[1].port, 3001);
    EXPECT_EQ(enetplayers[2].port, 3002);
    // Same port on another host, and our own address unknown (bound to any):
    // no machine could order these two the same way as the other.
    const uint32_t hosts[1] = {ENET_HOST_TO_NET_32(0x0A000002)};
    const uint16_t ports[1] = {1635};
    enet_state_reset(hosts, ports, 1, 1635, 0);
    enetplayers[0].id = enetplayers[1].id = 9;
    EXPECT_EQ(enet_sort_players(), 0);
}

TEST_F(EnetFixture, EverythingBeforeTheGameIsKeptForItsSender) {
    // A faster peer's greeting, READY and first game packet arrive while we connect.
    receive(1, greeting(900));
    receive(1, {0xF4});
    receive(1, {16, 1, 2, 3});
    receive(0, {17, 9});
    EXPECT_EQ(enetplayers[1].id, 900);
    EXPECT_TRUE(enetplayers[1].ready);
    EXPECT_EQ(enet_early_packet_count(), 2);   // the greeting is no game packet
    receive(0, greeting(5));
    enetplayers[2].id = 100;
    ASSERT_EQ(enet_sort_players(), 1);   // 900 (port 3002), 100 (me), 5 (port 3001)
    enetstate = ENET_GAME;
    myconnectindex = 1;
    uint8_t buf[NET_BUFFER_SIZE];
    int16_t sender;
    ASSERT_EQ(ReceiveEnetPacket(&sender, buf), 4);
    EXPECT_EQ(sender, 0);   // the packet follows its sender to the sorted index
    EXPECT_EQ(buf[0], 16);
    ASSERT_EQ(ReceiveEnetPacket(&sender, buf), 2);
    EXPECT_EQ(sender, 2);
    EXPECT_EQ(ReceiveEnetPacket(&sender, buf), 0);
}

TEST_F(EnetFixture, OversizedAndEmptyPacketsAreDropped) {
    enetstate = ENET_GAME;
    receive(0, std::vector<uint8_t>(NET_BUFFER_SIZE + 1, 3));
    receive(0, {});
    uint8_t buf[NET_BUFFER_SIZE];
    int16_t sender;
    EXPECT_EQ(ReceiveEnetPacket(&sender, buf), 0);
    EXPECT_EQ(enet_early_packet_count(), 0);
}

TEST_F(EnetFixture, PacketsToSelfComeBackInOrder) {
    enetstate = ENET_GAME;
    myconnectindex = 2;   // the own entry before any sort
    const uint8_t a[3] = {1, 2, 3}, b[2] = {4, 5};
    EXPECT_EQ(SendEnetPacket(2, a, 3), 1);
    EXPECT_EQ(SendEnetPacket(2, b, 2), 1);
    uint8_t buf[NET_BUFFER_SIZE];
    int16_t sender;
    ASSERT_EQ(ReceiveEnetPacket(&sender, buf), 3);
    EXPECT_EQ(sender, 2);
    EXPECT_EQ(buf[2], 3);
    ASSERT_EQ(ReceiveEnetPacket(&sender, buf), 2);
    EXPECT_EQ(buf[1], 5);
    EXPECT_EQ(ReceiveEnetPacket(&sender, buf), 0);
    // A player with no connection is an error, never a null peer used.
    EXPECT_EQ(SendEnetPacket(0, a, 3), 0);
    EXPECT_NE(net_logged.find("no connection to player 0"), std::string::npos);
}

TEST_F(EnetFixture, ADroppedConnectionHandsSendingToThePairsOtherOne) {
    // Both sides of a pair dial, so player 0 has two connections; the one we
    // send on drops while the other stays up.
    ASSERT_EQ(enet_initialize(), 0);
    enethost = enet_host_create(nullptr, 3, 1, 0, 0);
    ASSERT_NE(enethost, nullptr);
    ENetPeer* conn = enethost->peers;
    for (int k = 0; k < 2; k++) {
        conn[k].address = peers[0].address;
        conn[k].state = ENET_PEER_STATE_CONNECTED;
    }
    enetstate = ENET_GAME;
    enetplayers[0].peer = &conn[0];
    enetplayers[0].connected = 1;
    auto drop = [](ENetPeer* p) {
        p->state = ENET_PEER_STATE_DISCONNECTED;
        ENetEvent e{};
        e.type = ENET_EVENT_TYPE_DISCONNECT;
        e.peer = p;
        HandleEnetEvent(e);
    };
    const uint8_t a[3] = {1, 2, 3};
    drop(&conn[0]);
    EXPECT_EQ(enetplayers[0].peer, &conn[1]);
    EXPECT_NE(net_logged.find("A connection to player 0 dropped"), std::string::npos);
    EXPECT_EQ(SendEnetPacket(0, a, 3), 1);
    // The last one gone: sending is refused with a message, never lost quietly.
    drop(&conn[1]);
    EXPECT_EQ(enetplayers[0].peer, nullptr);
    EXPECT_NE(net_logged.find("Every connection to player 0 is closed"), std::string::npos);
    EXPECT_EQ(SendEnetPacket(0, a, 3), 0);
}
