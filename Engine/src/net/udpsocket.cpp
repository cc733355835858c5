// The live UDP transport: one udpnet over a non-blocking POSIX UDP socket,
// its start-up (configuration, socket, greeting loop) and shutdown.
// Called by the transport interface (mmulti.cpp).
#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>

#include "SDL.h"

#include "engine_hooks.h"
#include "net/udpnet.h"
#include "platform/platform.h"
#include "platform/sockets.h"
#include "sdl_driver.h"
#include "timer.h"

namespace {
// Minus one means no socket is open; close_socket tests for it and restores it, so a descriptor is
// closed once.
int udpsocket = -1;
// Owns the whole protocol state. After a successful start gcom points into its record, so that
// pointer must be dropped before this one is reset.
std::unique_ptr<udpnet> live;

const char* socket_error_text() { return plat_socket_error_text(); }

// Only a full-length send counts as success: if 40 of 60 bytes are reported, the result is 0, as
// with an error.
int send_datagram(void*, uint32_t host, uint16_t port, const uint8_t* data, int32_t length) {
    int32_t rc = plat_socket_sendto(udpsocket, host, port, data, length);
    if (rc == length) return 1;
    console_log("sendto err rc==%d when sending %d to %s:%d [%s].\n", rc, length, format_ipv4(host), port,
                socket_error_text());
    return 0;
}

int32_t receive_datagram(void*, uint32_t* host, uint16_t* port, uint8_t* buffer, int32_t size) {
    int32_t rc = plat_socket_recvfrom(udpsocket, host, port, buffer, size);
    if (rc < 0)
        console_log("recvfrom err rc==%d when getting %d from %s:%d [%s].\n", rc, size, format_ipv4(*host), *port,
                    socket_error_text());
    return rc;
}

// The timer is polled before the clock is read, so the protocol needs no poll of its own.
int32_t live_ticks(void*) {
    poll_timer();
    return timerclock;
}
uint32_t live_ms(void*) { return uint32_t(plat_counter_ns() / 1000000u); }

// Turns the platform's 0 for success into the 1 that udp_wire promises.
int set_broadcast(void*, int on) {
    if (plat_socket_set_broadcast(udpsocket, on != 0) == 0) return 1;
    console_log("%sset SO_BROADCAST failed: %s\n", on ? "" : "un", socket_error_text());
    return 0;
}

// Initialisers follow the field order of udp_wire. The context is null because the callbacks use
// udpsocket directly.
const udp_wire socketwire = {nullptr, send_datagram, receive_datagram, live_ticks, live_ms, set_broadcast};

// The handler only sets this flag, which is all a signal handler needs to do here; the greeting
// loop passes it on.
volatile sig_atomic_t interrupted = 0;
void udp_sigint_handler(int) { interrupted = 1; }

// Returns 1 once bound. A failure after creation leaves the descriptor in udpsocket, and
// fail_start releases it through shutdown_udp_transport.
int open_socket(const netconfig& c) {
    console_log("Setting up UDP interface %s:%d...\n", format_ipv4(c.interface.host), c.interface.port);
    udpsocket = plat_udp_socket();
    if (udpsocket < 0) {
        console_log("socket creation failed: %s\n", socket_error_text());
        return 0;
    }
    // A blocking socket would hold up the greeting loop inside a receive, stopping resends, event
    // handling and the interrupt check.
    if (plat_socket_set_nonblocking(udpsocket, true) < 0) {
        console_log("set socket %sblocking failed: %s\n", "non-", socket_error_text());
        return 0;
    }
    // The result is ignored, so start-up goes on with whatever buffer sizes the system grants.
    plat_socket_set_buffers(udpsocket, 262144);
    if (plat_socket_bind(udpsocket, c.interface.host, c.interface.port) < 0) {
        console_log("socket binding failed: %s\n", socket_error_text());
        return 0;
    }
    return 1;
}

void close_socket() {
    if (udpsocket < 0) return;
    console_log("  ...closing socket...\n");
    if (plat_socket_set_nonblocking(udpsocket, false) < 0)
        console_log("set socket %sblocking failed: %s\n", "", socket_error_text());
    plat_socket_close(udpsocket);
    udpsocket = -1;
}

[[noreturn]] void fail_start() {
    shutdown_udp_transport();
    fatal_error_exit(1,
                     "Network transport initialization failed!\nBe sure you have closed *all* the previous instances "
                     "of\nthe xVask and that no other application is using the\nsame port# as Vask. If you can't "
                     "solve this problem, try\nchanging the port# or reboot.\n");
}

// The configuration and the greeting; 1 when every player is known.
int udp_read_config_and_greet(const char* filename, int stun) {
    std::string text;
    if (!read_net_config_file(filename, &text)) return 0;
    netconfig c;
    parse_net_config(text.data(), &c, netconfig_flavour::udp);
    console_log("Stun is currently %s\n", stun ? "Enabled" : "Disabled");
    if (!open_socket(c)) return 0;
    uint16_t id;
    // Zero is not a valid greeting id, so it is drawn again: 0x12345 is masked to 0x2345 and kept,
    // while 0x10000 is masked to 0 and rejected.
    do id = uint16_t(rand() & 0xFFFF);
    while (id == 0);
    if (udp_greet_begin(live.get(), c, id, stun) < 0) return 0;
    for (;;) {
        // Copied before each step, so an interrupt reaches the protocol on the next pass.
        live->abortflag = interrupted;
        int r = udp_greet_step(live.get());
        if (r < 0) return 0;
        if (r > 0) return 1;
        if (SDL_WasInit(SDL_INIT_VIDEO)) pump_sdl_events();
        plat_sleep_ms(1);
    }
}
}  // namespace

// Returns 0 for single player when no configuration argument is found, or 1 when the network game
// is ready. A failed start does not return, as fail_start ends the program.
int init_udp_transport(int argc, char* const* argv, int stun) {
    const int arg = net_find_config_argument(argc, argv);
    if (arg < 0) {
        net_reset_single_player();
        return 0;
    }
    console_log("UDP NETWORK TRANSPORT INITIALIZING...\n");
    interrupted = 0;
    console_log("initializing WinSock...\n");
    console_log("WinSock initialized.\n");
    console_log("  - Caller uses version %d.%d, highest supported is %d.%d.\n", 1, 1, 2, 2);
    console_log("  - Implementation description: [%s].\n", "BSD sockets");
    console_log("  - System status: [%s].\n", "Running");
    console_log("  - Max sockets: %d.\n", 1024);
    console_log("  - Max UDP datagram size: %d.\n", 65507);
    // The state holds a ring of 1 MiB plus per-player tables, too large to put on the stack.
    live = std::make_unique<udpnet>();
    udp_state_reset(live.get(), socketwire);
    struct sigaction sa{}, old{};
    sa.sa_handler = udp_sigint_handler;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &old);
    const int ok = udp_read_config_and_greet(argv[arg], stun);
    // The previous SIGINT handling comes back before the result is tested, so it also applies on
    // the failure path.
    sigaction(SIGINT, &old, nullptr);
    if (!ok) fail_start();
    gcom = &live->record;
    // The record counts players from 1 and the engine from 0, so a recorded 3 becomes 2 here.
    myconnectindex = udp_my_index(live.get());
    net_set_player_links(udp_player_count(live.get()));
    return 1;
}

int32_t udp_send_game_packet(int16_t player, const uint8_t* data, int32_t length) {
    if (!live) return 0;
    return udp_queue_packet(live.get(), player, data, length);
}

int32_t udp_receive_packet(int16_t* sender, uint8_t* buffer) {
    *sender = -1;
    // With fewer than two players the socket is not read, and the caller gets sender -1 and length
    // 0.
    if (!live || netplayercount < 2) return 0;
    return udp_receive(live.get(), sender, buffer);
}

// Also runs after a failed start and tolerates repeated calls, since both the state and the socket
// are tested before release.
void shutdown_udp_transport() {
    console_log("UDP NETWORK TRANSPORT DEINITIALIZING...\n");
    if (live) {
        console_log("  ...freeing gcom structure...\n");
        // Must come before the reset, which frees the record; a gcom that points elsewhere is left
        // alone.
        if (gcom == &live->record) gcom = nullptr;
        live.reset();
    }
    close_socket();
    console_log("UDP net deinitialized successfully.\n");
}
