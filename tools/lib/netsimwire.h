// A simulated wire for the UDP protocol: several machines (udpnet states) in
// one process, a virtual clock, and a seeded fault schedule (drop, duplicate,
// reorder by delay, corrupt) plus a per-datagram hook for scripted faults.
// Used by the transport tests, the receiver fuzz target and the benchmark.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "net/udpnet.h"

struct simdatagram {
    uint64_t at_ms;        // when it reaches the receiver
    uint32_t fromhost, tohost;
    uint16_t fromport, toport;
    std::vector<uint8_t> bytes;
};

// What the hook does with one sent datagram.
enum class simfate { pass, drop, duplicate, corrupt, delay };

struct simwire {
    struct node {
        std::unique_ptr<udpnet> u;
        uint32_t host;
        uint16_t port;
        bool up;           // a machine not started yet has a closed port: datagrams to it are lost
        simwire* wire;
    };
    std::vector<std::unique_ptr<node>> nodes;
    uint64_t now_ms = 0;
    uint64_t latency_ms = 1;
    std::deque<simdatagram> flight;    // in sending order; delivered when due
    std::vector<simdatagram> sent;     // everything sent, for byte checks (when `record` is set)
    bool record = false;
    uint64_t sentcount = 0, sentbytes = 0;
    // Seeded faults, per datagram, in percent.
    uint32_t seed = 1;
    int droppct = 0, duppct = 0, corruptpct = 0, delaypct = 0;
    uint64_t maxdelay_ms = 40;
    // Scripted faults: called for each sent datagram (index from 0) before the seeded ones.
    std::function<simfate(uint64_t index, const simdatagram&)> hook;

    uint32_t rand_next();
    // Adds a machine at 127.0.0.1:port (not yet up).
    int add_node(uint16_t port);
    udp_wire wire_of(int n);
    netconfig config_of(int n) const;   // interface = own, allow = every other node
    void advance(uint64_t ms) { now_ms += ms; }
    int32_t ticks() const { return int32_t(now_ms * 120 / 1000); }
};

// Runs the greeting of every node (each with id `ids[i]`) until all are
// running or `limit_ms` passes; nodes become up at `start_ms[i]`. Returns 1
// when all run.
int sim_greet_all(simwire* w, const std::vector<uint16_t>& ids, const std::vector<uint64_t>& start_ms,
                  uint64_t limit_ms);
// Every packet each node received, per sender, in order.
struct simreceived {
    std::vector<std::vector<std::vector<uint8_t>>> from;   // [sender][k]
};
// Polls every node's receiver once, appending what came to `got[node]`.
void sim_poll_all(simwire* w, std::vector<simreceived>* got);
