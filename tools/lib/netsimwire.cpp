// The simulated wire (see netsimwire.h). Used by tests, fuzz and bench.
#include "netsimwire.h"

#include <algorithm>
#include <cstring>

namespace {
simwire::node* node_of(void* ctx) { return static_cast<simwire::node*>(ctx); }

// The datagram is stamped with its due time, counted, recorded if asked, given a fate and queued
// in `flight` for sim_recv. Counts and recording come before the fate, so they include dropped
// datagrams and show the bytes before corruption. The result is 1 even for a drop, as a UDP sender
// doesn't learn of a loss.
int sim_send(void* ctx, uint32_t host, uint16_t port, const uint8_t* data, int32_t length) {
    simwire::node* n = node_of(ctx);
    simwire* w = n->wire;
    simdatagram d{w->now_ms + w->latency_ms, n->host, host, n->port, port, std::vector<uint8_t>(data, data + length)};
    const uint64_t index = w->sentcount++;
    w->sentbytes += uint64_t(length);
    if (w->record) w->sent.push_back(d);
    simfate fate = w->hook ? w->hook(index, d) : simfate::pass;
    // A hook that answers pass still leaves the datagram open to the seeded faults; another
    // verdict is final and skips this roll. One roll is compared with running sums: with droppct
    // 10 and duppct 5, 0 to 9 drops and 10 to 14 duplicates.
    if (fate == simfate::pass) {
        uint32_t r = w->rand_next() % 100;
        int lim = w->droppct;
        if (int(r) < lim) fate = simfate::drop;
        else if (int(r) < (lim += w->duppct)) fate = simfate::duplicate;
        else if (int(r) < (lim += w->corruptpct)) fate = simfate::corrupt;
        else if (int(r) < (lim += w->delaypct)) fate = simfate::delay;
    }
    switch (fate) {
        case simfate::drop:
            return 1;
        case simfate::duplicate:
            // The first copy keeps its due time; the second, queued below, arrives 1 ms later.
            w->flight.push_back(d);
            d.at_ms += 1;
            break;
        case simfate::corrupt:
            // The mask is 1 to 255, never 0, so the chosen byte really changes.
            if (!d.bytes.empty()) d.bytes[w->rand_next() % d.bytes.size()] ^= uint8_t(1 + w->rand_next() % 255);
            break;
        case simfate::delay:
            // Adds 1 to maxdelay_ms milliseconds, so later datagrams can overtake this one.
            // maxdelay_ms must not be 0 because it is the divisor.
            d.at_ms += 1 + w->rand_next() % w->maxdelay_ms;
            break;
        case simfate::pass:
            break;
    }
    w->flight.push_back(std::move(d));
    return 1;
}

int32_t sim_recv(void* ctx, uint32_t* host, uint16_t* port, uint8_t* buffer, int32_t size) {
    simwire::node* n = node_of(ctx);
    simwire* w = n->wire;
    // The earliest due datagram for this machine (a delayed one lets later ones pass).
    auto best = w->flight.end();
    // The comparison is strict, so among equal due times the one sent first wins, as `flight` is
    // in sending order.
    for (auto it = w->flight.begin(); it != w->flight.end(); ++it)
        if (it->tohost == n->host && it->toport == n->port && it->at_ms <= w->now_ms &&
            (best == w->flight.end() || it->at_ms < best->at_ms))
            best = it;
    if (best == w->flight.end()) return 0;
    simdatagram d = std::move(*best);
    w->flight.erase(best);
    *host = d.fromhost;
    *port = d.fromport;
    // The full length is returned even when `size` is smaller; only what fits is copied, and the
    // rest goes with the datagram.
    const int32_t len = int32_t(d.bytes.size());
    if (len > 0) memcpy(buffer, d.bytes.data(), size_t(std::min(len, size)));
    return len;
}

int32_t sim_ticks(void* ctx) { return node_of(ctx)->wire->ticks(); }
uint32_t sim_ms(void* ctx) { return uint32_t(node_of(ctx)->wire->now_ms); }
// Reports success and changes nothing on the wire.
int sim_broadcast(void*, int) { return 1; }
}  // namespace

uint32_t simwire::rand_next() {
    // The seed is also the generator's state, so the same seed and the same sequence of calls
    // repeat a run exactly. The low eight bits are dropped because they repeat with short periods
    // in this kind of generator.
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
}

// Nodes are held by pointer because each one's address is the context of its wire callbacks and
// must survive growth of the vector. They also point back at this simwire, which must therefore
// stay where it is. The node is stored before the reset, since wire_of looks it up by index.
int simwire::add_node(uint16_t port) {
    auto n = std::make_unique<node>();
    n->u = std::make_unique<udpnet>();
    n->host = 0x7F000001;
    n->port = port;
    n->up = false;
    n->wire = this;
    nodes.push_back(std::move(n));
    const int i = int(nodes.size()) - 1;
    udp_state_reset(nodes[size_t(i)]->u.get(), wire_of(i));
    return i;
}

udp_wire simwire::wire_of(int n) {
    return udp_wire{nodes[size_t(n)].get(), sim_send, sim_recv, sim_ticks, sim_ms, sim_broadcast};
}

// Lists the nodes present at the time of the call, so all machines must be added before the
// greeting starts.
netconfig simwire::config_of(int n) const {
    netconfig c;
    c.interface = {nodes[size_t(n)]->host, nodes[size_t(n)]->port};
    for (size_t i = 0; i < nodes.size(); i++)
        if (int(i) != n) c.allowed[c.allowedcount++] = {nodes[i]->host, nodes[i]->port};
    return c;
}

// Each round gives every started node its turn, discards datagrams to closed ports, then moves the
// clock 1 ms. Nothing really sleeps, so runs are repeatable. `ids` needs an entry per node, while
// a node without a start_ms entry begins at once. A failed greeting ends the run with 0, just as
// the time limit does.
int sim_greet_all(simwire* w, const std::vector<uint16_t>& ids, const std::vector<uint64_t>& start_ms,
                  uint64_t limit_ms) {
    const size_t n = w->nodes.size();
    std::vector<int> begun(n, 0);
    const uint64_t end = w->now_ms + limit_ms;
    while (w->now_ms < end) {
        size_t running = 0;
        for (size_t i = 0; i < n; i++) {
            simwire::node& nd = *w->nodes[i];
            if (!begun[i]) {
                if (w->now_ms < (i < start_ms.size() ? start_ms[i] : 0)) continue;
                nd.up = true;
                if (udp_greet_begin(nd.u.get(), w->config_of(int(i)), ids[i], 0) < 0) return 0;
                begun[i] = 1;
            }
            // Nodes that are done must still be polled, or a slower machine would get no answer to
            // its greeting. What they receive here is thrown away.
            if (nd.u->state == UDP_RUNNING) {
                // A running machine's game polls its receiver (late greetings are answered there).
                uint8_t buf[NET_BUFFER_SIZE];
                int16_t s;
                while (udp_receive(nd.u.get(), &s, buf) > 0) {
                }
                running++;
                continue;
            }
            // Drain what waits, as the greeting loop does between its 1 ms sleeps.
            for (int k = 0; k < 8; k++) {
                // Negative means failure and positive means finished; on 0 it tries again, up to
                // eight times per millisecond.
                int r = udp_greet_step(nd.u.get());
                if (r < 0) return 0;
                if (r > 0) break;
            }
            running += nd.u->state == UDP_RUNNING;
        }
        // Datagrams to a machine whose port is not open yet are lost.
        for (auto it = w->flight.begin(); it != w->flight.end();) {
            bool closed = false;
            // Checked whatever the due time, so a datagram sent to a closed port is lost even if
            // the port would open before it arrives.
            for (auto& nd : w->nodes)
                if (nd->host == it->tohost && nd->port == it->toport && !nd->up) closed = true;
            it = closed ? w->flight.erase(it) : it + 1;
        }
        // Tested before the clock moves, so now_ms is left at the millisecond in which the last
        // node got running.
        if (running == n) return 1;
        w->advance(1);
    }
    return 0;
}

// Each receiver is read until it has nothing more to give. `got` must already have an entry per
// node; the per-sender lists are sized here. Packets are appended, so repeated calls build up the
// history.
void sim_poll_all(simwire* w, std::vector<simreceived>* got) {
    uint8_t buf[NET_BUFFER_SIZE];
    for (size_t i = 0; i < w->nodes.size(); i++) {
        udpnet* u = w->nodes[i]->u.get();
        simreceived& r = (*got)[i];
        if (r.from.size() < size_t(MAXNETPLAYERS)) r.from.resize(MAXNETPLAYERS);
        int16_t sender;
        int32_t len;
        while ((len = udp_receive(u, &sender, buf)) > 0)
            if (sender >= 0 && sender < MAXNETPLAYERS) r.from[size_t(sender)].emplace_back(buf, buf + len);
    }
}
