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
#include "actors/actor.h"
#include "actors/spawn.h"
#include "player/player.h"
#include "weapons/shots.h"
#include "world.h"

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

// The 300-actor tic in a firefight: 64 enemy shots (tile 1636, falling) kept in
// flight by actors firing at the player, and a chaingun burst from the player
// every tic (hit scans onto walls, floors and actors, each leaving an impact
// that the projectile pass runs). Spent effects are swept when list 5 grows
// past 128 (smoke and holes of about the last sixty shots) so the sprite
// table never fills over a long run.
void BM_GameTicFirefight(benchmark::State& state) {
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
    int32_t tic = 0, flying = 0;
    clock::time_point began = clock::now();
    for (auto _ : state) {
        int32_t t = inputringend[0];
        inputrec& r = inputring[t & (INPUTRINGSIZE - 1)][0];
        r.xvel = (int16_t)((tic & 127) < 64 ? 1500 : -1500);
        r.turn = 4;
        inputringend[0] = t + 1;
        run_game_tic();
        run_scripted_actor_pass();
        wake_all_dormant();
        flying = 0;
        for (int i = statlisthead[STAT_PROJECTILE]; i >= 0; i = statlistnext[i]) flying += spritetab[i].tile == 1636;
        for (int i = statlisthead[STAT_ACTOR]; i >= 0 && flying < 64; i = statlistnext[i]) {
            fire_weapon_shot((int16_t)i, 1636);
            flying++;
        }
        // the demo script has no actor for the bullet impact yet: it leaves after
        // its tic here, as a script's killit would take it
        for (int i = statlisthead[STAT_PROJECTILE]; i >= 0;) {
            int next = statlistnext[i];
            if (spritetab[i].tile == 2595) remove_sprite(i);
            i = next;
        }
        fire_weapon_shot(playertab[0].spriteindex, 2536);
        int32_t effects = 0;
        for (int i = statlisthead[STAT_EFFECT]; i >= 0; i = statlistnext[i]) effects++;
        if (effects > 128)
            for (int i = statlisthead[STAT_EFFECT]; i >= 0;) {
                int next = statlistnext[i];
                remove_sprite(i);
                i = next;
            }
        tic++;
    }
    report(state, began);
    state.counters["shots_in_flight"] = (double)flying;
    state.counters["list4"] = (double)sim_status_sprites(STAT_PROJECTILE).size();
    state.counters["list5"] = (double)sim_status_sprites(STAT_EFFECT).size();
}
BENCHMARK(BM_GameTicFirefight)->Unit(benchmark::kMicrosecond);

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
