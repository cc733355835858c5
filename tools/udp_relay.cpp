// A lossy UDP relay for network tests on loopback: it stands between N peers
// and forwards their datagrams with seeded drops, duplicates, delays (which
// reorder) and damage. Test-only; loopback only.
//
// Peer i listens on 127.0.0.1:P_i. The relay opens one socket per peer,
// 127.0.0.1:R_i, that stands for peer i towards everyone else: peer j's
// configuration allows 127.0.0.1:R_i for every other peer i (not P_i). A
// datagram from P_j arriving on R_i goes to P_i, sent from R_j, so every peer
// sees each other peer at one stable address and port.
//
//   udp_relay --peers P0,P1,... --relays R0,R1,... [--drop PCT] [--dup PCT]
//             [--delay PCT] [--maxdelay MS] [--corrupt PCT] [--seed N] [--seconds S]
//
// Percentages may be fractional (0.5). Damage flips one byte of a datagram
// and spares 6-byte greetings, which have no checksum of their own. Prints one summary line at the end
// (SIGTERM or --seconds): datagrams and bytes forwarded, dropped, duplicated, delayed, damaged.
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {
volatile sig_atomic_t stop = 0;
void on_signal(int) { stop = 1; }

uint64_t now_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

std::vector<int> parse_list(const char* text) {
    std::vector<int> v;
    for (const char* p = text; *p;) {
        v.push_back(atoi(p));
        const char* c = strchr(p, ',');
        if (!c) break;
        p = c + 1;
    }
    return v;
}

uint64_t rngstate = 1;
double chance() {   // 0 <= x < 100
    rngstate = rngstate * 6364136223846793005ull + 1442695040888963407ull;
    return double(rngstate >> 11) / double(1ull << 53) * 100.0;
}

struct held {
    uint64_t at;
    int fromsock;   // relay socket to send from
    int toport;
    std::vector<uint8_t> bytes;
};
}  // namespace

int main(int argc, char** argv) {
    std::vector<int> peers, relays;
    double drop = 0, dup = 0, delay = 0, corrupt = 0;
    int maxdelay = 40, seconds = 600;
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* k = argv[i];
        const char* v = argv[i + 1];
        if (!strcmp(k, "--peers")) peers = parse_list(v);
        else if (!strcmp(k, "--relays")) relays = parse_list(v);
        else if (!strcmp(k, "--drop")) drop = atof(v);
        else if (!strcmp(k, "--dup")) dup = atof(v);
        else if (!strcmp(k, "--delay")) delay = atof(v);
        else if (!strcmp(k, "--maxdelay")) maxdelay = atoi(v) > 0 ? atoi(v) : 1;
        else if (!strcmp(k, "--corrupt")) corrupt = atof(v);
        else if (!strcmp(k, "--seed")) rngstate = strtoull(v, nullptr, 10) | 1;
        else if (!strcmp(k, "--seconds")) seconds = atoi(v);
        else {
            fprintf(stderr, "udp_relay: unknown option %s\n", k);
            return 2;
        }
    }
    if (peers.empty() || peers.size() != relays.size()) {
        fprintf(stderr, "udp_relay: --peers and --relays must name the same number of ports\n");
        return 2;
    }
    signal(SIGTERM, on_signal);
    signal(SIGINT, on_signal);
    const size_t n = peers.size();
    std::vector<pollfd> fds(n);
    for (size_t i = 0; i < n; i++) {
        int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(relays[i]));
        if (s < 0 || bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0) {
            fprintf(stderr, "udp_relay: cannot bind 127.0.0.1:%d: %s\n", relays[i], strerror(errno));
            return 1;
        }
        fds[i] = {s, POLLIN, 0};
    }
    auto send_from = [&](int sock, int port, const std::vector<uint8_t>& b) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port));
        sendto(sock, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    };
    std::vector<held> queue;
    long forwarded = 0, forwardedbytes = 0, dropped = 0, duplicated = 0, delayed = 0, damaged = 0, strangers = 0;
    const uint64_t end = now_ms() + uint64_t(seconds) * 1000u;
    std::vector<uint8_t> buf(65536);
    while (!stop && now_ms() < end) {
        poll(fds.data(), fds.size(), 1);
        const uint64_t t = now_ms();
        for (size_t i = 0; i < n; i++) {
            if (!(fds[i].revents & POLLIN)) continue;
            for (;;) {
                sockaddr_in from{};
                socklen_t fl = sizeof from;
                ssize_t r = recvfrom(fds[i].fd, buf.data(), buf.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fl);
                if (r < 0) break;
                // Which peer sent it: its listening port.
                int j = -1;
                for (size_t k = 0; k < n; k++)
                    if (ntohs(from.sin_port) == peers[k]) j = int(k);
                if (j < 0 || size_t(j) == i) {
                    strangers++;
                    continue;
                }
                held h{t, fds[size_t(j)].fd, peers[i], std::vector<uint8_t>(buf.begin(), buf.begin() + r)};
                double c = chance();
                if (c < drop) {
                    dropped++;
                    continue;
                }
                if ((c -= drop) < dup) {
                    duplicated++;
                    queue.push_back(h);
                } else if ((c -= dup) < delay) {
                    delayed++;
                    h.at += 1 + uint64_t(chance() * maxdelay / 100.0);
                } else if ((c -= delay) < corrupt && h.bytes.size() != 6) {
                    // A 6-byte greeting carries no checksum of its own (on a real
                    // wire the UDP checksum guards it), so damage spares it.
                    damaged++;
                    h.bytes[size_t(chance() * double(h.bytes.size()) / 100.0) % h.bytes.size()] ^= 0x5A;
                }
                queue.push_back(std::move(h));
            }
        }
        for (size_t q = 0; q < queue.size();) {
            if (queue[q].at <= t) {
                send_from(queue[q].fromsock, queue[q].toport, queue[q].bytes);
                forwarded++;
                forwardedbytes += long(queue[q].bytes.size());
                queue.erase(queue.begin() + long(q));
            } else {
                q++;
            }
        }
    }
    printf("udp_relay: forwarded=%ld bytes=%ld dropped=%ld duplicated=%ld delayed=%ld damaged=%ld strangers=%ld\n",
           forwarded, forwardedbytes, dropped, duplicated, delayed, damaged, strangers);
    for (pollfd& f : fds) close(f.fd);
    return 0;
}
