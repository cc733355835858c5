// Collision and ray queries in a generated map of 196 sectors (a 14 x 14 grid
// of rooms with steps, raised blocks, pillars and sprites): clipped movement,
// the floor and ceiling range, hit scans and line of sight, in calls per second.
// Then the clipped move in one large hall, alone and with 400 or 1600 pillar
// walls far from the movers: the ratios are printed with their targets (the
// cost follows the walls near the mover, not the walls of the sector).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "../tests/engine/collision_fixture.h"
#include "plain_loop.h"

using namespace collision_test;

namespace {

constexpr int GRID = 14, ROOM = 1024;

struct lcg {
    uint32_t s;
    uint32_t next() { return (s = s * 1103515245u + 12345u) >> 8; }
    int32_t range(int32_t lo, int32_t hi) { return lo + (int32_t)(next() % (uint32_t)(hi - lo + 1)); }
};

// The world now loaded: 0 the grid, 1 the hall alone, 2 the hall with pillars.
int loadedworld = -1;

void build_world() {
    if (loadedworld == 0) return;
    loadedworld = 0;
    setup_tables();
    mapbuilder b;
    lcg rng{777};
    for (int gy = 0; gy < GRID; gy++)
        for (int gx = 0; gx < GRID; gx++) {
            int32_t x0 = gx * ROOM, y0 = gy * ROOM;
            int32_t floor = (gx * 5 + gy * 3) % 11 == 0 ? -4096 : -rng.range(0, 3) * 64;
            int s = b.add_sector(mapbuilder::rect(x0, y0, x0 + ROOM, y0 + ROOM), floor, -24576);
            if ((gx + gy) % 4 == 1) b.add_loop(s, mapbuilder::rect(x0 + 400, y0 + 400, x0 + 560, y0 + 620));
            for (int k = 0; k < 3; k++) {
                int sp = b.add_sprite(s, x0 + rng.range(100, ROOM - 100), y0 + rng.range(100, ROOM - 100), floor,
                                      TILE_PLAIN);
                b.sprite(sp).cstat = (uint16_t)(SPRITE_BLOCK | SPRITE_HITSCAN | (k == 2 ? SPRITE_WALL : 0));
                b.sprite(sp).angle = (int16_t)rng.range(0, 2047);
                b.sprite(sp).clipdist = 16;
            }
        }
    b.link_portals();
    if (b.load_into_world() != 0) abort();
}

struct start {
    int32_t x, y;
    int16_t sector;
    int32_t vx, vy;
};

std::vector<start> make_starts(int n) {
    lcg rng{4242};
    std::vector<start> out;
    while ((int)out.size() < n) {
        start s{rng.range(200, GRID * ROOM - 200), rng.range(200, GRID * ROOM - 200), -1, 0, 0};
        find_point_sector(s.x, s.y, &s.sector);
        if (s.sector < 0 || sectortab[s.sector].floorheight == -4096) continue;
        int32_t a = rng.range(0, 2047);
        s.vx = sinelookup[(a + 512) & 2047] * rng.range(4, 40);
        s.vy = sinelookup[a] * rng.range(4, 40);
        out.push_back(s);
    }
    return out;
}

// Argument: the move in sixteenths of the starts' velocities (4: moves of 16
// to 160 units, a running player's; 16: 64 to 640 units).
void BM_MoveWithClipping(benchmark::State& state) {
    build_world();
    std::vector<start> starts = make_starts(1024);
    const int32_t scale = (int32_t)state.range(0);
    size_t i = 0;
    for (auto _ : state) {
        const start& s = starts[i++ & 1023];
        int32_t x = s.x, y = s.y;
        int16_t sect = s.sector;
        benchmark::DoNotOptimize(move_with_clipping(&x, &y, -1024, &sect, s.vx * scale, s.vy * scale, 164, 1024,
                                                    1024, CLIPMASK_MOVE));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MoveWithClipping)->Arg(4)->Arg(16);

void BM_FloorCeilingRange(benchmark::State& state) {
    build_world();
    std::vector<start> starts = make_starts(1024);
    size_t i = 0;
    for (auto _ : state) {
        const start& s = starts[i++ & 1023];
        int32_t cz, ch, fz, fh;
        find_floor_ceiling_range(s.x, s.y, -1024, s.sector, &cz, &ch, &fz, &fh, 164, CLIPMASK_MOVE);
        benchmark::DoNotOptimize(fz);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FloorCeilingRange);

void BM_TraceHitRay(benchmark::State& state) {
    build_world();
    std::vector<start> starts = make_starts(1024);
    size_t i = 0;
    for (auto _ : state) {
        const start& s = starts[i & 1023];
        int32_t vz = ((int32_t)(i * 97) & 2047) - 1024;
        i++;
        int16_t hs, hw, hsp;
        int32_t hx, hy, hz;
        trace_hit_ray(s.x, s.y, -8192, s.sector, s.vx, s.vy, vz, &hs, &hw, &hsp, &hx, &hy, &hz, CLIPMASK_SHOT);
        benchmark::DoNotOptimize(hx);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TraceHitRay);

void BM_LineOfSight(benchmark::State& state) {
    build_world();
    std::vector<start> starts = make_starts(1024);
    size_t i = 0;
    for (auto _ : state) {
        const start& a = starts[i & 1023];
        const start& b = starts[(i * 7 + 3) & 1023];
        i++;
        benchmark::DoNotOptimize(line_of_sight(a.x, a.y, -8192, a.sector, b.x, b.y, -8192, b.sector));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LineOfSight);

// A hall of 32768 x 16384; with pillars, 10 x 10 or 20 x 20 of 256 x 256 in
// its east half. The movers start in the west half and never reach the
// pillars, so every hall gives the same moves.
constexpr int32_t HALLW = 32768, HALLH = 16384;
void build_hall(int pillarsperside) {
    if (loadedworld == 1 + pillarsperside) return;
    loadedworld = 1 + pillarsperside;
    setup_tables();
    mapbuilder b;
    int s = b.add_sector(mapbuilder::rect(0, 0, HALLW, HALLH), 0, -24576);
    const int32_t stepx = (HALLW / 2 - 2048) / std::max(pillarsperside, 1), stepy = (HALLH - 1024) / std::max(pillarsperside, 1);
    for (int i = 0; i < pillarsperside; i++)
        for (int j = 0; j < pillarsperside; j++) {
            const int32_t x = HALLW / 2 + 1024 + i * stepx, y = 512 + j * stepy;
            b.add_loop(s, mapbuilder::rect(x, y, x + 256, y + 256));
        }
    if (b.load_into_world() != 0) abort();
}

void BM_MoveInHall(benchmark::State& state) {
    build_hall((int)state.range(0));
    lcg rng{99};
    std::vector<start> starts;
    for (int n = 0; n < 1024; n++) {
        start s{rng.range(1024, HALLW / 2 - 1024), rng.range(1024, HALLH - 1024), 0, 0, 0};
        const int32_t a = rng.range(0, 2047);
        s.vx = sinelookup[(a + 512) & 2047] * rng.range(16, 160);
        s.vy = sinelookup[a] * rng.range(16, 160);
        starts.push_back(s);
    }
    size_t i = 0;
    for (auto _ : state) {
        const start& s = starts[i++ & 1023];
        int32_t x = s.x, y = s.y;
        int16_t sect = s.sector;
        benchmark::DoNotOptimize(move_with_clipping(&x, &y, -1024, &sect, s.vx, s.vy, 164, 1024, 1024, CLIPMASK_MOVE));
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(state.range(0) ? std::to_string(4 * state.range(0) * state.range(0)) + " pillar walls" : "hall alone");
}
BENCHMARK(BM_MoveInHall)->Arg(0)->Arg(10)->Arg(20);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    plainloop::timesreporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    const double alone = rep.time("BM_MoveInHall/0"), pillars = rep.time("BM_MoveInHall/10"),
                 more = rep.time("BM_MoveInHall/20");
    if (alone > 0 && pillars > 0)
        std::printf("clipped move in a hall with 400 far walls: %.3f us, alone %.3f us, ratio %.2f (target 1.25)\n",
                    pillars * 1e-3, alone * 1e-3, pillars / alone);
    if (pillars > 0 && more > 0)
        std::printf("with 1600 far walls: %.3f us, ratio to 400 far walls %.2f (target 1.1)\n", more * 1e-3,
                    more / pillars);
    benchmark::Shutdown();
    return 0;
}
