// The UDP protocol over the in-process wire: CPU per delivered game packet and
// packets per second, with 0% and 5% loss, for the movement packet sizes the
// game sends (10 to 40 bytes); and the bytes on the wire per game packet
// ("wire_bytes_per_packet", with the framing, resends and keep-alives of both
// directions) as a ratio to the payload ("overhead_ratio").
// Two players; each iteration is one game tic: one packet each way, both
// receivers drained, 8 ms of virtual time. The start-up time of a 16-process
// mesh on loopback is measured by bench/net_mesh_startup.sh.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine_hooks.h"
#include "netsimwire.h"

namespace {

void udp_channel(benchmark::State& state) {
    const int payload = int(state.range(0));
    const int loss = int(state.range(1));
    engine_hooks h{};
    h.log = [](const char*) {};
    engine_set_hooks(h);
    auto w = std::make_unique<simwire>();
    w->add_node(4000);
    w->add_node(4001);
    if (!sim_greet_all(w.get(), {1, 2}, {}, 20000)) {
        state.SkipWithError("greeting failed");
        return;
    }
    w->flight.clear();
    w->droppct = loss;
    w->sentbytes = 0;
    udpnet* a = w->nodes[0]->u.get();
    udpnet* b = w->nodes[1]->u.get();
    std::vector<uint8_t> p(size_t(payload), 0);
    uint8_t buf[NET_BUFFER_SIZE];
    int64_t delivered = 0, queued = 0, k = 0;
    for (auto _ : state) {
        p[0] = uint8_t(k);
        p[1] = uint8_t(k++ >> 8);
        queued += udp_queue_packet(a, 1, p.data(), payload);
        queued += udp_queue_packet(b, 0, p.data(), payload);
        int16_t s;
        while (udp_receive(b, &s, buf) > 0) delivered++;
        while (udp_receive(a, &s, buf) > 0) delivered++;
        w->advance(8);
    }
    engine_reset_hooks();
    state.SetItemsProcessed(delivered);
    state.counters["packets_per_s"] = benchmark::Counter(double(delivered), benchmark::Counter::kIsRate);
    state.counters["delivered_%"] = queued ? 100.0 * double(delivered) / double(queued) : 0;
    state.counters["wire_bytes_per_packet"] = delivered ? double(w->sentbytes) / double(delivered) : 0;
    state.counters["overhead_ratio"] =
        delivered ? (double(w->sentbytes) - double(delivered) * payload) / (double(delivered) * payload) : 0;
}

}  // namespace

BENCHMARK(udp_channel)
    ->ArgNames({"payload", "loss_%"})
    ->Args({10, 0})
    ->Args({20, 0})
    ->Args({40, 0})
    ->Args({10, 5})
    ->Args({20, 5})
    ->Args({40, 5});

BENCHMARK_MAIN();
