// Platform layer: UDP sockets (BSD sockets), the only place that includes the
// system's socket headers. Addresses and ports in host byte order.
// Called by the UDP transport's live layer (net/udpsocket.cpp).
#pragma once
#include <cstdint>

int plat_udp_socket();                                     // a descriptor, or -1
int plat_socket_set_nonblocking(int fd, bool on);          // 0, or -1
void plat_socket_set_buffers(int fd, int bytes);           // receive and send sizes; failures ignored
int plat_socket_bind(int fd, uint32_t host, uint16_t port);   // 0, or -1
int plat_socket_set_broadcast(int fd, bool on);            // 0, or -1
// Bytes sent, or -1.
int32_t plat_socket_sendto(int fd, uint32_t host, uint16_t port, const uint8_t* data, int32_t length);
// One waiting datagram: up to `size` bytes copied and its REAL length returned
// (larger than `size` when it was cut); 0 when nothing waits; -1 on an error.
int32_t plat_socket_recvfrom(int fd, uint32_t* host, uint16_t* port, uint8_t* buffer, int32_t size);
void plat_socket_close(int fd);                            // both directions shut, then closed
// The system's text for the last socket error, its first line break a space.
const char* plat_socket_error_text();
