// Saved games and demos: a save and a load of the demo level with 300 more
// actors around the player (milliseconds each, and the file's size), and
// demo playback headless (tics a second, as a ratio to the game's 30).
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cache1d.h"
#include "demodata.h"
#include "demoscript.h"
#include "saves/demo.h"
#include "saves/savegame.h"
#include "shell/gameoptions.h"
#include "player/player.h"
#include "sim/newgame.h"
#include "sim/ticrunner.h"
#include "sim_harness.h"

namespace {
// A folder of the benchmark's own, the game folder while it runs.
const std::string& bench_folder() {
    static const std::string dir = [] {
        char t[] = "/tmp/vask_savebench_XXXXXX";
        return std::string(mkdtemp(t));
    }();
    if (cacnum == 0 && cache_start_sized(8 << 20) != 0) abort();
    snprintf(gamedir, sizeof gamedir, "%s", dir.c_str());
    return dir;
}

// The player's start on the demo level, found by starting it once.
struct startplace {
    int32_t x, y, z;
    int16_t sector;
};
startplace demo_start() {
    static const startplace at = [] {
        simsetup s;
        if (sim_start(s) != 0) abort();
        const playerrec& p = playertab[0];
        return startplace{p.locx, p.locy, p.locz + (38 << 8), p.cursector};
    }();
    return at;
}

// The demo level with 300 drones and rovers beside the player's start.
mapbuilder crowded_demo_map() {
    const startplace at = demo_start();
    mapbuilder b = build_demo_map();
    uint32_t r = 7;
    for (int n = 0; n < 300; n++) {
        r = r * 1103515245u + 12345u;
        const int32_t dx = (int32_t)((r >> 8) % 1400) - 700, dy = (int32_t)((r >> 16) % 1400) - 700;
        const int16_t tile = n % 2 ? demoscript::TILE_DRONE : demoscript::TILE_ROVER;
        int s = b.add_sprite(at.sector, at.x + dx, at.y + dy, at.z, tile);
        b.sprite(s).angle = (int16_t)(r & 2047);
    }
    return b;
}

void start_crowded_level() {
    demo_start();
    simsetup s;
    s.map = crowded_demo_map;
    if (sim_start(s) != 0) abort();
    sim_set_inputs([](int tic, int) {
        inputrec r{};
        r.xvel = (int16_t)((tic & 63) < 32 ? 2000 : -2000);
        r.buttons = (tic & 7) == 0 ? 4u : 0u;
        return r;
    });
    sim_run(60);
}

void BM_SaveCrowdedDemoLevel(benchmark::State& state) {
    const std::string& dir = bench_folder();
    start_crowded_level();
    for (auto _ : state)
        if (save_game(0) != 0) state.SkipWithError(savemessage);
    struct stat st{};
    stat((dir + "/game0.sav").c_str(), &st);
    state.counters["file_bytes"] = (double)st.st_size;
    state.counters["sprites"] = (double)(4096 - sim_status_sprites(1024).size());
    gamedir[0] = 0;
}
BENCHMARK(BM_SaveCrowdedDemoLevel)->Unit(benchmark::kMillisecond);

void BM_LoadCrowdedDemoLevel(benchmark::State& state) {
    bench_folder();
    start_crowded_level();
    if (save_game(0) != 0) state.SkipWithError(savemessage);
    for (auto _ : state)
        if (load_saved_game(0) != 0) state.SkipWithError(savemessage);
    gamedir[0] = 0;
}
BENCHMARK(BM_LoadCrowdedDemoLevel)->Unit(benchmark::kMillisecond);

// Playback of a recorded minute (1800 tics) of the crowded level, headless:
// reading the blocks and running the tics. real_time_ratio: game seconds
// played per second.
void BM_DemoPlaybackCrowdedLevel(benchmark::State& state) {
    bench_folder();
    demo_start();
    simsetup s;
    s.map = crowded_demo_map;
    if (sim_start(s) != 0) abort();
    sim_set_inputs([](int tic, int) {
        inputrec r{};
        r.xvel = (int16_t)((tic & 63) < 32 ? 2000 : -2000);
        r.turn = 3;
        r.buttons = (tic & 7) == 0 ? 4u : 0u;
        return r;
    });
    gameoptions.demomode = 1;
    start_demo_recording();
    const int tics = 1800;
    sim_run(tics);
    finish_demo_recording();
    int64_t played = 0;
    for (auto _ : state) {
        state.PauseTiming();
        demonumber = 1;
        if (sim_start(s) != 0 || !open_demo_for_playback()) abort();
        gameoptions.demomode = 2;
        sim_begin_level(LEVEL_DEMOPLAYBACK);
        state.ResumeTiming();
        while (demo_feed_tic()) {
            run_game_tic();
            played++;
        }
        close_demo_playback();
        gameoptions.demomode = 0;
    }
    state.counters["real_time_ratio"] = benchmark::Counter((double)played / 30.0, benchmark::Counter::kIsRate);
    gamedir[0] = 0;
}
BENCHMARK(BM_DemoPlaybackCrowdedLevel)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

BENCHMARK_MAIN();
