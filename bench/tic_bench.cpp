// Cost of one game tic on the demo map and of sampling the local controls
// into an input record, per tic, with the share of the 33.3 ms a tic lasts
// at 30 tics a second (counters us_per_tic and budget_percent). Later modules add their
// actors and players to the same set-up.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "../tests/sim/sim_harness.h"
#include "actorworld.h"
#include "demoscript.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/pacing.h"
#include "sim/ticrunner.h"

namespace {

constexpr double TICBUDGETUS = 1000000.0 / 30.0;

using clock = std::chrono::steady_clock;

// Microseconds per call and their share of a tic, from the loop's own wall time.
void report(benchmark::State& state, clock::time_point began) {
    double us = std::chrono::duration<double, std::micro>(clock::now() - began).count();
    double per = state.iterations() ? us / (double)state.iterations() : 0.0;
    state.counters["us_per_tic"] = per;
    state.counters["budget_percent"] = per * 100.0 / TICBUDGETUS;
}

void BM_GameTicDemoMapOnePlayer(benchmark::State& state) {
    simsetup s;
    if (sim_start(s) != 0) {
        state.SkipWithError(simerror.c_str());
        return;
    }
    int32_t tic = 0;
    clock::time_point began = clock::now();
    for (auto _ : state) {
        // walk back and forth, turning, firing every eighth tic
        int32_t t = inputringend[0];
        inputrec& r = inputring[t & (INPUTRINGSIZE - 1)][0];
        r.xvel = (int16_t)((tic & 63) < 32 ? 2560 : -2560);
        r.turn = 8;
        r.buttons = (tic & 7) == 0 ? 4u : 0u;
        inputringend[0] = t + 1;
        run_game_tic();
        tic++;
    }
    report(state, began);
}
BENCHMARK(BM_GameTicDemoMapOnePlayer)->Unit(benchmark::kMicrosecond);

// The game tic with 300 scripted actors of the demo script on a five-room
// level (rovers that walk, fall and look for the player, drones that chase
// and dodge, beacons and orbs that animate and test the player), run by the
// stand-in actor pass after each tic until the game's own pass runs them.
void BM_GameTicThreeHundredActors(benchmark::State& state) {
    simsetup s;
    s.map = [] {
        actorworldsetup a;
        a.tiles = {demoscript::TILE_ROVER, demoscript::TILE_DRONE, demoscript::TILE_ROVER, demoscript::TILE_BEACON,
                   demoscript::TILE_ORB};
        a.count = 300;
        a.seed = 11;
        return actor_world_map(a);
    };
    if (sim_start(s) != 0) {
        state.SkipWithError(simerror.c_str());
        return;
    }
    setup_map_sprites();
    int32_t tic = 0;
    clock::time_point began = clock::now();
    for (auto _ : state) {
        int32_t t = inputringend[0];
        inputrec& r = inputring[t & (INPUTRINGSIZE - 1)][0];
        r.xvel = (int16_t)((tic & 127) < 64 ? 1500 : -1500);
        r.turn = 4;
        inputringend[0] = t + 1;
        run_game_tic();
        run_scripted_actor_pass();
        wake_all_dormant();   // every actor stays awake, as when the player is among them
        tic++;
    }
    report(state, began);
    state.counters["actors"] = (double)sim_status_sprites(1).size();
}
BENCHMARK(BM_GameTicThreeHundredActors)->Unit(benchmark::kMicrosecond);

// A moving mouse and no joystick: the whole sampling road but the SDL event pump's real events.
void BM_ReadLocalControls(benchmark::State& state) {
    controls_devices d{};
    d.read_mouse = [](int32_t* dx, int32_t* dy, uint32_t* buttons) {
        *dx = 24;
        *dy = -8;
        *buttons = 1;
    };
    d.read_joystick = [](joystickstate* j) { *j = joystickstate{}; };
    controls_set_devices(d);
    reset_local_controls();
    memset(keystate, 0, sizeof keystate);
    keystate[0x11] = 1;   // W held
    clock::time_point began = clock::now();
    for (auto _ : state) {
        read_local_controls();
        benchmark::DoNotOptimize(localinput);
    }
    report(state, began);
    controls_set_devices(controls_devices{});
}
BENCHMARK(BM_ReadLocalControls)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
