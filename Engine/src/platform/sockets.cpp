// Platform layer: UDP sockets over the POSIX calls (see sockets.h).
#include "platform/sockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Wraps UDP over IPv4 so that callers pass host-order numbers and get plain integers back. A
// socket is opened, given its options, bound, used to send and receive, then closed. Binding and
// sending share the address built here, and receiving converts the sender's address the other way.
sockaddr_in make_address(uint32_t host, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(host);
    a.sin_port = htons(port);
    return a;
}
}  // namespace

int plat_udp_socket() { return socket(AF_INET, SOCK_DGRAM, 0); }

int plat_socket_set_nonblocking(int fd, bool on) {
    int fl = fcntl(fd, F_GETFL, 0);
    if (fl < 0) return -1;
    // The flags read above are written back with one bit changed, so the others survive.
    return fcntl(fd, F_SETFL, on ? fl | O_NONBLOCK : fl & ~O_NONBLOCK) < 0 ? -1 : 0;
}

void plat_socket_set_buffers(int fd, int bytes) {
    // The system may cap these (net.core.rmem_max): that is fine.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

// Host 0 binds to all local interfaces, and port 0 lets the system choose a free port.
int plat_socket_bind(int fd, uint32_t host, uint16_t port) {
    sockaddr_in a = make_address(host, port);
    return bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 ? -1 : 0;
}

int plat_socket_set_broadcast(int fd, bool on) {
    int v = on ? 1 : 0;
    return setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &v, sizeof v) < 0 ? -1 : 0;
}

int32_t plat_socket_sendto(int fd, uint32_t host, uint16_t port, const uint8_t* data, int32_t length) {
    sockaddr_in a = make_address(host, port);
    return int32_t(sendto(fd, data, size_t(length), 0, reinterpret_cast<sockaddr*>(&a), sizeof a));
}

int32_t plat_socket_recvfrom(int fd, uint32_t* host, uint16_t* port, uint8_t* buffer, int32_t size) {
    sockaddr_in a{};
    socklen_t alen = sizeof a;
    // MSG_TRUNC: the real length, so a datagram cut by the buffer is known as such.
    ssize_t rc = recvfrom(fd, buffer, size_t(size), MSG_TRUNC, reinterpret_cast<sockaddr*>(&a), &alen);
    // A wait that would block or was interrupted counts as no data; host and port are then left
    // unwritten.
    if (rc < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR ? 0 : -1;
    *host = ntohl(a.sin_addr.s_addr);
    *port = ntohs(a.sin_port);
    // With a 1024-byte buffer, a 1500-byte datagram returns 1500, so compare with size before
    // reading that far.
    return int32_t(rc);
}

void plat_socket_close(int fd) {
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

// Call it before anything else changes errno; the next call overwrites the returned text.
const char* plat_socket_error_text() {
    static char text[256];
    snprintf(text, sizeof text, "%s", strerror(errno));
    if (char* nl = strchr(text, '\n')) *nl = ' ';
    return text;
}
