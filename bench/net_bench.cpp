// The UDP protocol over the in-process wire: CPU per delivered game packet and
// packets per second, with 0% and 5% loss, for the movement packet sizes the
// game sends (10 to 40 bytes); and the bytes on the wire per game packet
// ("wire_bytes_per_packet", with the framing, resends and keep-alives of both
// directions) as a ratio to the payload ("overhead_ratio").
// Two players; each iteration is one game tic: one packet each way, both
// receivers drained, 8 ms of virtual time. The start-up time of a 16-process
// mesh on loopback is measured by bench/net_mesh_startup.sh.
// Game packets: the dispatcher's cost per movement packet
// ("game_packet_dispatch"), and the movement packets' bytes per player per
// second in a 4- and a 16-player game of moving players ("movement_bytes",
// the game packets each player sends to all others at 30 tics a second; the
// transport's framing comes on top, see wire_bytes_per_packet above, and
// bench/net_wire_bytes.sh measures the whole wire between processes).
// Key press to view ("key_to_view"): in a two-player game whose other
// player's records arrive `delay` tics late, the frames from the tic a
// forward key is first sampled until the local view moves, drawn from the
// prediction (as the game does) and from the real tics (as without it).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine_hooks.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "netsimwire.h"
#include "shell/gameoptions.h"
#include "player/player.h"
#include "shell/controls.h"
#include "shell/pacing.h"
#include "shell/levelentry_shell.h"
#include "sim/prediction.h"
#include "sim/ticrunner.h"
#include "sim_harness.h"
#include "timer.h"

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

void quiet(const char*) {}
void count_sent(int16_t, const uint8_t*, int32_t n);
int64_t sentbytes = 0;
void count_sent(int16_t, const uint8_t*, int32_t n) { sentbytes += n; }

void link_players(int n, int me) {
    netplayercount = int16_t(n);
    myconnectindex = int16_t(me);
    playerlinkfirst = 0;
    for (int i = 0; i < MAXNETPLAYERS; i++) playerlinknext[i] = int16_t(i + 1 < n ? i + 1 : -1);
    for (uint8_t& a : playeractive) a = 1;
}

// A moving player's record of tic t: walking and strafing in runs, turning,
// now and then a button (the kind of sequence the network test scripts drive).
inputrec moving_record(int p, int32_t t) {
    inputrec r{};
    const int phase = (t / 20 + p) % 4;
    r.xvel = int16_t(phase == 0 ? 1500 : phase == 1 ? -900 : phase == 2 ? 0 : 2000);
    r.yvel = int16_t(phase == 1 ? 600 : phase == 3 ? -400 : 0);
    r.turn = int8_t(phase == 2 ? 3 + p % 4 : (t % 7 == 0 ? -2 : 0));
    r.buttons = (t % 45 < 3 ? 0x1u : 0) | (phase == 3 ? 0x20u : 0);
    return r;
}

void game_packet_dispatch(benchmark::State& state) {
    engine_hooks h{};
    h.log = quiet;
    engine_set_hooks(h);
    pacing_clear_rings();
    link_players(4, 1);
    nettopology = 1;
    ticsperpacket = 1;
    // one record packet of a moving player: flags, x and y velocity, turn, a sync byte
    uint8_t packets[64][12];
    int32_t lengths[64];
    for (int i = 0; i < 64; i++) {
        const inputrec prev = moving_record(2, i - 1), cur = moving_record(2, i);
        packets[i][0] = PACKET_RECORD;
        lengths[i] = 1 + net_encode_record_delta(prev, cur, packets[i] + 1);
        packets[i][lengths[i]++] = uint8_t(i);
    }
    int64_t n = 0;
    for (auto _ : state) {
        net_dispatch_game_packet(2, packets[n & 63], lengths[n & 63]);
        if (++n % 128 == 0) inputringplay = syncchecked = inputringend[2];   // the tics ran
    }
    state.SetItemsProcessed(n);
    engine_reset_hooks();
    net_reset_single_player();
}

void movement_bytes(benchmark::State& state) {
    const int players = int(state.range(0));
    engine_hooks h{};
    h.log = quiet;
    engine_set_hooks(h);
    net_set_packet_sink(count_sent);
    constexpr int32_t TICS = 30 * 60;   // one minute of play
    int64_t bytes = 0;
    for (auto _ : state) {
        pacing_clear_rings();
        sentbytes = 0;
        int32_t syncsentof[MAXNETPLAYERS] = {};   // each machine's own count of sync bytes sent
        for (int32_t t = 0; t < TICS; t++) {
            for (int p = 0; p < players; p++) {
                link_players(players, p);
                syncsent = syncsentof[p];
                nettopology = 1;
                ticsperpacket = 1;
                inputring[t & (INPUTRINGSIZE - 1)][p] = moving_record(p, t);
                inputringend[p] = t + 1;
                syncrings[p][syncringend[p]++ & (SYNCRINGSIZE - 1)] = uint8_t(t * 7 + p);
                net_send_input_packets(t);
                syncsentof[p] = syncsent;
            }
            inputringplay = syncchecked = t;
        }
        bytes = sentbytes;
    }
    state.counters["bytes_per_player_per_s"] = double(bytes) / players / (TICS / 30.0);
    state.counters["bytes_per_packet"] = double(bytes) / (double(TICS) * players * (players - 1));
    net_set_packet_sink(nullptr);
    engine_reset_hooks();
    net_reset_single_player();
}

inputrec heldkeys;
void held_controls() { localinput = heldkeys; }
int32_t no_packets(int16_t*, uint8_t*, int32_t) { return 0; }
void drop_packets(int16_t, const uint8_t*, int32_t) {}

void key_to_view(benchmark::State& state) {
    const int delay = int(state.range(0));
    engine_hooks h{};
    h.log = quiet;
    engine_set_hooks(h);
    int predicted = -1, real = -1;
    for (auto _ : state) {
        simsetup s;
        s.players = 2;
        s.connected = 2;
        if (sim_start(s) != 0) {
            state.SkipWithError(simerror.c_str());
            break;
        }
        net_set_packet_source(no_packets);
        net_set_packet_sink(drop_packets);
        pacing_set_control_reader(held_controls);
        reset_local_prediction();
        heldkeys = inputrec{};
        inputsampling = 1;
        lastticclock = timerclock;
        constexpr int PRESS = 10;
        predicted = real = -1;
        const int32_t startx = playertab[0].locx;
        for (int frame = 0; frame < PRESS + 40 && real < 0; frame++) {
            if (frame == PRESS) heldkeys.xvel = 2560;   // the forward key goes down
            timerclock = timerclock + ticclockticks();
            pacing_sample_and_send_input();
            // the other machine's record of each tic comes `delay` tics later
            const int32_t t = inputringend[0] - 1 - delay;
            if (t >= 0) {
                inputring[t & (INPUTRINGSIZE - 1)][1] = inputrec{};
                inputringend[1] = t + 1;
            }
            run_pending_tics();
            // frames counted from the key's frame: 1 is the frame it went down in
            if (predicted < 0 && predx != startx) predicted = frame - PRESS + 1;
            if (real < 0 && playertab[0].locx != startx) real = frame - PRESS + 1;
        }
        net_set_packet_source(nullptr);
        net_set_packet_sink(nullptr);
        pacing_set_control_reader(nullptr);
    }
    state.counters["frames_to_view_predicted"] = predicted;
    state.counters["frames_to_view_without_prediction"] = real;
    state.counters["ms_predicted_at_30_tics"] = predicted * 1000.0 / 30;
    engine_reset_hooks();
    net_reset_single_player();
}

}  // namespace

BENCHMARK(key_to_view)->ArgName("delay")->Arg(0)->Arg(2)->Arg(6)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(game_packet_dispatch);
BENCHMARK(movement_bytes)->ArgName("players")->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

BENCHMARK(udp_channel)
    ->ArgNames({"payload", "loss_%"})
    ->Args({10, 0})
    ->Args({20, 0})
    ->Args({40, 0})
    ->Args({10, 5})
    ->Args({20, 5})
    ->Args({40, 5});

BENCHMARK_MAIN();
