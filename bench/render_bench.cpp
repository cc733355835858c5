// Renderer speed: a generated level of about 200 sectors (a grid of rooms
// joined by portals, with steps, pillars, sloped floors and a parallax sky)
// drawn at 320x200, 640x480 and 1920x1080, against a plain loop that writes
// every pixel of the frame once from a texture through a shade table (the one
// baseline, plain_loop.h). The ratios to it are printed after the run with
// their targets; --benchmark_repetitions=3 gives medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_level.h"
#include "plain_loop.h"
#include "render/render_local.h"

namespace {

using namespace benchlevel;

// The level variant now in the world arrays: -1 none, 0 plain, 1 with sprites.
int builtlevel = -1;
void use_level(bool withsprites) {
    static bool tablesready = false;
    if (!tablesready) build_tables(), tablesready = true;
    if (builtlevel != (int)withsprites) build_level(withsprites), builtlevel = (int)withsprites;
}

struct framebuf {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
};

void bind(framebuf& f, int w, int h) {
    f.w = w, f.h = h;
    f.px.assign((size_t)w * h, 0);
    set_render_frame(f.px.data(), w, h, w);
}

void BM_RenderView(benchmark::State& state) {
    int w = (int)state.range(0), h = (int)state.range(1);
    use_level(false);
    framebuf f;
    bind(f, w, h);
    std::vector<view> vs = views();
    // every view covers the whole frame: two pre-fills give the same picture
    for (const view& v : vs) {
        std::fill(f.px.begin(), f.px.end(), 1);
        render_view(v.x, v.y, v.z, v.angle, 100, 0);
        std::vector<uint8_t> a = f.px;
        std::fill(f.px.begin(), f.px.end(), 2);
        render_view(v.x, v.y, v.z, v.angle, 100, 0);
        if (a != f.px) {
            state.SkipWithError("a view leaves pixels undrawn");
            return;
        }
    }
    size_t i = 0;
    long groups = 0;
    for (auto _ : state) {
        const view& v = vs[i++ % vs.size()];
        render_view(v.x, v.y, v.z, v.angle, 100, 0);
        groups += projwallcount;
        benchmark::DoNotOptimize(f.px.data());
    }
    state.counters["walls"] = benchmark::Counter((double)groups / (double)state.iterations());
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}

// The whole view with its mask pass: about 420 collected sprites of the three
// kinds (those of the scanned sectors are drawn) and the windows in sight.
void BM_RenderViewWithSprites(benchmark::State& state) {
    int w = (int)state.range(0), h = (int)state.range(1);
    use_level(true);
    framebuf f;
    bind(f, w, h);
    std::vector<view> vs = views();
    size_t i = 0;
    long sprites = 0;
    for (auto _ : state) {
        const view& v = vs[i++ % vs.size()];
        render_view(v.x, v.y, v.z, v.angle, 100, 0);
        sprites += drawnspritecount;
        render_sprites_and_masks();
        benchmark::DoNotOptimize(f.px.data());
    }
    state.counters["sprites"] = benchmark::Counter((double)sprites / (double)state.iterations());
    state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
}

void BM_PlainLoop(benchmark::State& state) {
    static bool ready = false;
    if (!ready) build_tables(), ready = true;
    plainloop::run(state, (int)state.range(0), (int)state.range(1), shadebuf.data());
}

const std::vector<std::pair<int64_t, int64_t>> sizes = {{320, 200}, {640, 480}, {1920, 1080}};

// Targets of the view against the plain loop, without and with the sprites.
struct sizetarget {
    int w, h;
    double view, withsprites;
};
constexpr sizetarget targets[] = {{320, 200, 3.0, 4.0}, {640, 480, 2.2, 3.0}, {1920, 1080, 1.8, 2.5}};

}  // namespace

BENCHMARK(BM_RenderView)->Args({320, 200})->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RenderViewWithSprites)->Args({320, 200})->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainLoop)->Args({320, 200})->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    plainloop::timesreporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    for (const sizetarget& t : targets) {
        const std::string a = "/" + std::to_string(t.w) + "/" + std::to_string(t.h);
        const double plain = rep.time("BM_PlainLoop" + a), view = rep.time("BM_RenderView" + a),
                     sprites = rep.time("BM_RenderViewWithSprites" + a);
        if (plain <= 0) continue;
        std::printf("%dx%d: plain loop %.1f us per frame\n", t.w, t.h, plain);
        if (view > 0)
            std::printf("%dx%d: render_view %.1f us, ratio to the plain loop %.2f (target %.1f)\n", t.w, t.h, view,
                        view / plain, t.view);
        if (sprites > 0)
            std::printf("%dx%d: with sprites and windows %.1f us, ratio %.2f (target %.1f)\n", t.w, t.h, sprites,
                        sprites / plain, t.withsprites);
    }
    benchmark::Shutdown();
    return 0;
}
