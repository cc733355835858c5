// The end screens' and the map's costs: decoding the demo's animations at
// 320 x 200 in frames a second against the cutscene's own rate (a ratio), and
// the overhead map (lines over the textured floor map, every sector seen) on
// the second demo level at 1920x1080 (zoom 1024: the level fills the screen) against the plain textured loop (every
// pixel of the frame written once from a texture through a shade table).
// Figures are printed after the run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cache1d.h"
#include "demodata.h"
#include "demoscreens.h"
#include "render/render.h"
#include "render/screen.h"
#include "screens/anim_decoder.h"
#include "screens/cutscene.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "tables.h"
#include "tiles.h"
#include "view/overview_map.h"
#include "world.h"

namespace fs = std::filesystem;

namespace {
constexpr int W = 1920, H = 1080;
std::vector<uint8_t> framebuf;
// Zero means no result: a benchmark that is skipped or filtered out leaves its figure at zero, and
// main then prints no line for it. Each call of a benchmark overwrites its figure, so the last
// call's value is the one printed.
double decodefps = 0, animationrate = 0, mapfps = 0, plainfps = 0;

double seconds_since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Loads the level once for the two benchmarks that draw on it. The state is 0 before the first
// try, -1 after a failure and 1 after success. It is set to -1 before any work, so each early
// return records the failure and later calls return false without trying again.
bool load_second_level() {
    static int state = 0;
    if (state) return state > 0;
    state = -1;
    // The process id in the folder name keeps two runs at the same time from writing over each
    // other's demo data.
    fs::path dir = fs::temp_directory_path() / ("vask_screens_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string err;
    if (!write_demo_data(dir.string(), &err)) return false;
    if (load_group_file((dir / DEMOGRPNAME).string().c_str()) < 0) return false;
    reset_script_data();
    compile_game_script("GAME.CON", 0);
    if (init_math_tables() < 0 || read_palette_file() < 0 || load_art_files() < 0) return false;
    int32_t x, y, z;
    int16_t a, s;
    if (load_map_file("E1L2.MAP", &x, &y, &z, &a, &s) < 0) return false;
    // The buffer gets its full size before its address is handed over. Resizing it later could
    // move the pixels and leave that address stale.
    framebuf.assign((size_t)W * H, 0);
    if (set_render_frame(framebuf.data(), W, H, W) < 0) return false;
    screenwidth = W;
    screenheight = H;
    set_view_window(0, 0, W - 1, H - 1);
    state = 1;
    return true;
}

void BM_AnimationDecode(benchmark::State& st) {
    const std::vector<uint8_t> file = demo_animation("logo.anm");
    auto s = std::make_unique<anmstaterec>();
    // The timed loop starts at frame 1 and stops below recordcount, so with fewer than two records
    // it would decode nothing.
    if (anm_load_image(*s, file) < 0 || s->recordcount < 2) {
        st.SkipWithError("the demo animation did not load");
        return;
    }
    int64_t frames = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) {
        s->lastframe = -1;   // every pass decodes the whole animation from its first record
        for (int32_t f = 1; f < s->recordcount; f++) {
            anm_advance_to(*s, f);
            frames++;
        }
        benchmark::DoNotOptimize(s->frameimage);
    }
    // One iteration is a whole pass, so the rate comes from the frames counted: 10 records give 9
    // frames a pass.
    decodefps = (double)frames / seconds_since(t0);
    // Ticks run at 120 a second, so a frame held for 10 ticks would give 12 frames a second.
    animationrate = 120.0 / cutscene_frame_ticks(5);
    st.counters["fps"] = decodefps;
}

void BM_OverheadMap(benchmark::State& st) {
    if (!load_second_level()) {
        st.SkipWithError("demo data did not load");
        return;
    }
    std::memset(sectorseenbits, 0xFF, sizeof sectorseenbits);
    // The first wall's corner serves as the view centre, which needs no knowledge of the level's
    // layout.
    const int32_t x = walltab[0].locx, y = walltab[0].locy;
    int16_t angle = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) {
        draw_overhead_floor_map(x, y, 1024, angle);
        draw_overview_map(x, y, 1024, angle);
        // The mask wraps the angle at 2048: 2035 + 37 = 2072 becomes 24. As 37 is odd, all 2048
        // angles come up before one repeats, so the cost is averaged over many directions.
        angle = (int16_t)((angle + 37) & 2047);
        benchmark::DoNotOptimize(framebuf.data());
    }
    mapfps = (double)st.iterations() / seconds_since(t0);
    st.counters["fps"] = mapfps;
}

void BM_PlainTexturedLoop(benchmark::State& st) {
    if (!load_second_level()) {
        st.SkipWithError("demo data did not load");
        return;
    }
    const int16_t tex = 0;
    // The tile is cached before its pixel pointer is read and before the clock starts, so loading
    // is not timed.
    cache_tile(tex);
    const uint8_t* px = tilepixels[tex];
    const int tw = tilewidth[tex], th = tileheight[tex];
    // A shade row has 256 entries, one for each pixel value, so this is row 4, 1024 bytes in.
    const uint8_t* shade = shadetables[0] + 256 * 4;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : st) {
        for (int y = 0; y < H; y++) {
            uint8_t* row = framebuf.data() + (size_t)y * W;
            // Texels are stored column by column: in a tile 64 high, column 2, row 5 is at 2 * 64
            // + 5 = 133. The remainders repeat the tile across the frame.
            for (int x = 0; x < W; x++) row[x] = shade[px[(x % tw) * th + (y % th)]];
        }
        benchmark::DoNotOptimize(framebuf.data());
    }
    plainfps = (double)st.iterations() / seconds_since(t0);
    st.counters["fps"] = plainfps;
}

BENCHMARK(BM_AnimationDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainTexturedLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverheadMap)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (decodefps > 0)
        std::printf("animation decoding: %.0f frames a second at 320x200 against the cutscene's %.1f, ratio %.0f\n",
                    decodefps, animationrate, decodefps / animationrate);
    // The ratio needs both figures. It is plain over map, so 2.00 means a map frame takes twice as
    // long as a plain one.
    if (mapfps > 0 && plainfps > 0)
        std::printf("overhead map at %dx%d: %.1f fps, plain textured loop %.1f fps, ratio %.2f\n", W, H, mapfps,
                    plainfps, plainfps / mapfps);
    benchmark::Shutdown();
    return 0;
}
