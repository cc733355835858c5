// The network configuration file (texts against the parsed configuration and
// the exact log lines), the argument scan and the backwards datagram checksum.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_hooks.h"
#include "log_capture.h"
#include "net/mmulti.h"
#include "net/netconfig.h"

namespace {

// The parser takes a writable char pointer, so it gets a copy that lives only for this call.
// Nothing in the returned configuration may point into that copy, since allowedtext is read after
// it is gone.
netconfig parse(const std::string& text, netconfig_flavour f = netconfig_flavour::udp) {
    std::string t = text;
    netconfig c;
    parse_net_config(t.data(), &c, f);
    return c;
}
}  // namespace

TEST(NetConfig, TextsGiveConfigurationAndMessages) {
    struct Case {
        const char* text;
        uint32_t iface;
        uint16_t ifport;
        int32_t mode;
        int32_t broadcast;
        std::vector<netaddr> allowed;
        const char* log;
    };
    const Case cases[] = {
        {"", 0, 1635, NETMODE_PEER, 0, {}, ""},
        {"interface 127.0.0.1:2000\nmode peer\nallow 10.0.0.2\nallow 10.0.0.3:any\nallow any:77",
         0x7F000001, 2000, NETMODE_PEER, 0, {{0x0A000002, 1635}, {0x0A000003, 0}, {0, 77}},
         "Interface 127.0.0.1:2000 chosen.\nYou want to be in [peer] mode\n"},
        {"INTERFACE any:any\tMoDe SeRvEr  Allow 1.2.3.4:5", 0, 0, NETMODE_SERVER, 0, {{0x01020304, 5}},
         "Interface 0.0.0.0:0 chosen.\nYou want to be in [SeRvEr] mode\n"},
        {"allow 10.0.0 allow 1.1.1.1", 0, 1635, NETMODE_PEER, 0, {{0x01010101, 1635}},
         "\"10.0.0\" is not a valid IP address.\nbogus token! [10.0.0]\n"},
        {"frob allow 2.2.2.2 mode client", 0, 1635, NETMODE_CLIENT, 0, {{0x02020202, 1635}},
         "bogus token! [frob]\nYou want to be in [client] mode\n"},
        {"mode sideways mode client", 0, 1635, NETMODE_CLIENT, 0, {}, "bogus token! [sideways]\nYou want to be in [client] mode\n"},
        {"broadcast 3", 0, 1635, NETMODE_PEER, 3, {}, ""},
        {"broadcast 40", 0, 1635, NETMODE_PEER, 15, {}, "WARNING: Too many broadcast players.\n"},
        {"broadcast x3", 0, 1635, NETMODE_PEER, 0, {}, "bogus token! [x3]\n"},
        {"allow", 0, 1635, NETMODE_PEER, 0, {}, "bogus token! [allow]\n"},
        // numbers that do not fit an address byte or a port are refused
        {"allow 10.0.0.256 allow 10.0.0.1:70000", 0, 1635, NETMODE_PEER, 0, {},
         "\"10.0.0.256\" is not a valid IP address.\nbogus token! [10.0.0.256]\n"
         "\"10.0.0.1:70000\" is not a valid port.\nbogus token! [10.0.0.1:70000]\n"},
        {"allow 1.2.3.4.5 allow 1..2.3", 0, 1635, NETMODE_PEER, 0, {},
         "\"1.2.3.4.5\" is not a valid IP address.\nbogus token! [1.2.3.4.5]\n"
         "\"1..2.3\" is not a valid IP address.\nbogus token! [1..2.3]\n"},
    };
    for (const Case& c : cases) {
        // The constructor empties net_logged, so it must run before the parse; each case then sees
        // just its own lines.
        NetLogCapture cap;
        netconfig got = parse(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(got.interface.host, c.iface);
        EXPECT_EQ(got.interface.port, c.ifport);
        EXPECT_EQ(got.mode, c.mode);
        EXPECT_EQ(got.broadcastcount, c.broadcast);
        // A wrong count ends the test here, because the loop below uses the expected size to index
        // the parsed array.
        ASSERT_EQ(got.allowedcount, int32_t(c.allowed.size()));
        for (size_t i = 0; i < c.allowed.size(); i++) {
            EXPECT_EQ(got.allowed[i].host, c.allowed[i].host);
            EXPECT_EQ(got.allowed[i].port, c.allowed[i].port);
        }
        // The whole text is compared, so order, spelling and extra lines count. An empty
        // expectation means the parse must stay silent.
        EXPECT_EQ(net_logged, c.log);
    }
}

TEST(NetConfig, SixteenAllowLinesKeepFifteenPerTransport) {
    std::string text;
    // The trailing space keeps one address from running into the next "allow".
    for (int i = 1; i <= 16; i++) text += "allow 10.0.0." + std::to_string(i) + " ";
    {
        NetLogCapture cap;
        netconfig c = parse(text, netconfig_flavour::udp);
        EXPECT_EQ(c.allowedcount, 15);
        EXPECT_EQ(c.allowed[14].host, 0x0A00000Fu);
        EXPECT_EQ(net_logged, "WARNING: Too many allowed IP addresses.\nbogus token! [10.0.0.16]\n");
    }
    {
        NetLogCapture cap;
        netconfig c = parse(text, netconfig_flavour::enet);
        EXPECT_EQ(c.allowedcount, 15);
        // This flavour also logs addresses it accepts, so single lines are searched for instead of
        // comparing the whole log.
        EXPECT_NE(net_logged.find("Adding: 10.0.0.15:1635 to the list of allowed addresses.\n"), std::string::npos);
        EXPECT_NE(net_logged.find("WARNING: Too many allowed IP addresses.\n"), std::string::npos);
        EXPECT_EQ(net_logged.find("bogus token!"), std::string::npos);
        EXPECT_STREQ(c.allowedtext[2], "10.0.0.3");
    }
    {
        NetLogCapture cap;
        netconfig c = parse("broadcast 4", netconfig_flavour::enet);
        EXPECT_EQ(c.broadcastcount, 0);   // the ENet transport only tests it
    }
}

TEST(NetConfig, MissingFileIsReported) {
    NetLogCapture cap;
    std::string text;
    EXPECT_EQ(read_net_config_file("no_such_net.cfg", &text), 0);
    EXPECT_EQ(net_logged, "ERROR: Failed to open config file [no_such_net.cfg].\n");
}

TEST(NetConfig, ArgumentScanFromTheEnd) {
    struct Case {
        std::vector<const char*> args;
        // Index of the file name that follows the deciding "-net", or -1 for none. With "-net
        // a.cfg -net" the scan meets index 3 first, finds nothing after it and gives -1, although
        // index 1 has a file.
        int want;
    };
    const Case cases[] = {
        {{"vask3d"}, -1},
        {{"vask3d", "-net"}, -1},                        // a final "-net" is single player
        {{"vask3d", "-net", "a.cfg"}, 2},
        {{"vask3d", "/NET", "a.cfg", "-x"}, 2},
        {{"vask3d", "-Net", "a.cfg", "-net", "b.cfg"}, 4},   // the later one wins
        {{"vask3d", "-net", "a.cfg", "-net"}, -1},       // the first match from the end decides
        {{"-net", "prog"}, -1},                          // the program name is not looked at
        {{"vask3d", "net", "a.cfg"}, -1},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        // The cast only satisfies the char** parameter: these are string literals, so the scan
        // must not write to them. No null pointer ends the array either, so argc is the only
        // bound.
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        EXPECT_EQ(net_find_config_argument(int(argv.size()), argv.data()), c.want) << c.args.size();
    }
}

TEST(NetConfig, ChecksumRunsBackwards) {
    // The usual forward CRC-16 (polynomial 0x1021, initial 0) for comparison.
    auto forward = [](std::vector<uint8_t> d) {
        uint16_t crc = 0;
        for (uint8_t b : d) {
            // The byte enters at the top of the register and the loop shifts it out high bit
            // first, applying the polynomial whenever a set bit leaves.
            crc ^= uint16_t(b << 8);
            for (int i = 0; i < 8; i++) crc = (crc & 0x8000) ? uint16_t((crc << 1) ^ 0x1021) : uint16_t(crc << 1);
        }
        return crc;
    };
    const uint8_t d[2] = {0x01, 0x02};
    transportmode = 0;
    // The two orders give different values, 0x7643 for 02 01 and 0x1373 for 01 02, so this pair of
    // checks pins the direction.
    EXPECT_EQ(net_packet_crc(d, 2), forward({0x02, 0x01}));
    EXPECT_NE(net_packet_crc(d, 2), forward({0x01, 0x02}));
    // Stored last digit first, so that a backwards run reads "123456789".
    const uint8_t check[9] = {'9', '8', '7', '6', '5', '4', '3', '2', '1'};
    EXPECT_EQ(net_packet_crc(check, 9), 0x31C3);   // XMODEM check value of "123456789"
    transportmode = 1;
    EXPECT_EQ(net_packet_crc(d, 2), forward({0x02, 0x01}));   // the table exists in either transport
    transportmode = 2;
    // Any checksum of these bytes under modes 0 and 1 is nonzero, so 0 here shows that the mode is
    // consulted.
    EXPECT_EQ(net_packet_crc(d, 2), 0);
    // The mode is a global shared by the tests in this process, so it is put back to 0.
    transportmode = 0;
}

TEST(NetConfig, SinglePlayerCallsDoNothing) {
    net_reset_single_player();
    uint8_t buf[NET_BUFFER_SIZE];
    // Starts at a value other than -1, so the check below proves that the receive call wrote it
    // even with no packet to return.
    int16_t sender = 5;
    const uint8_t p[1] = {1};
    EXPECT_EQ(net_send_to_player(0, p, 1), 0);
    EXPECT_EQ(net_receive_packet(&sender, buf), 0);
    EXPECT_EQ(sender, -1);
    char prog[] = "vask3d";
    char* argv[] = {prog};
    // Without a "-net" argument no transport starts. The globals must then describe one player:
    // index 0 heads the player list and its next link, -1, ends it.
    EXPECT_EQ(net_start_transport(1, argv, 0), 0);
    EXPECT_EQ(netplayercount, 1);
    EXPECT_EQ(myconnectindex, 0);
    EXPECT_EQ(playerlinkfirst, 0);
    EXPECT_EQ(playerlinknext[0], -1);
    EXPECT_EQ(gcom, nullptr);
}
