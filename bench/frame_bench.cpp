// The whole frame on the demo level: the 3D view with its sprites, then the
// HUD (full status bar redrawn, messages, crosshair), the held weapon firing
// and the screen splats, at 640x480 and 1920x1080; the player view alone
// (camera between tics, the sprite adjustment over the spawned level, masks),
// at full and low detail; against the one baseline of every frame figure, the
// plain textured loop of plain_loop.h (every pixel of the frame written once
// from a texture through a shade row). The ratios to it are printed after the
// run with their targets; --benchmark_repetitions=3 gives medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cache1d.h"
#include "demodata.h"
#include "hud/hud_layers.h"
#include "hud/hud_messages.h"
#include "hud/overlays.h"
#include "plain_loop.h"
#include "player/player.h"
#include "render/render.h"
#include "shell/program.h"
#include "sim/levelentry.h"
#include "view/view.h"
#include "sdl_driver.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "shell/gameoptions.h"
#include "tables.h"
#include "tiles.h"
#include "world.h"

namespace fs = std::filesystem;

namespace {
struct level {
    bool loaded = false;
    int32_t x, y, z;
    int16_t angle, sector;
};

level& demo_level() {
    static level l;
    static bool tried = false;
    if (tried) return l;
    tried = true;
    fs::path dir = fs::temp_directory_path() / ("vask_frame_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    std::string err;
    if (!write_demo_data(dir.string(), &err)) return l;
    if (load_group_file((dir / DEMOGRPNAME).string().c_str()) < 0) return l;
    reset_script_data();
    compile_game_script("GAME.CON", 0);
    if (init_math_tables() < 0 || read_palette_file() < 0 || load_art_files() < 0) return l;
    l.loaded = load_map_file("E1L1.MAP", &l.x, &l.y, &l.z, &l.angle, &l.sector) >= 0;
    return l;
}

// A player in the level: pistol firing, hurt (splats), a quote and a message.
void set_player(const level& l) {
    playerrec& p = playertab[0];
    p = playerrec{};
    p.spriteindex = 0;
    p.cursector = l.sector;
    p.lasthealth = 87;
    p.armour = 40;
    p.heldweapon = 2;
    p.lastweapon = -1;
    p.camerasprite = -1;
    p.ammo[2] = 48;
    p.ownedweapons[1] = p.ownedweapons[2] = 1;
    p.curinvitem = 1;
    p.firstaid = 60;
    p.screensplattimer = 20;
    p.screensplatcount = 4;
    for (int i = 0; i < 4; i++) {
        p.screensplatx[i] = 60 + 60 * i;
        p.screensplaty[i] = 40 + 10 * i;
    }
    p.modebits = 0x04;
    spritetab[0].extravalue = 87;
    spritetab[0].xscale = 42;
    gameoptions.screensize = 8;
    gameoptions.crosshairs = 1;
    gameoptions.viewcamera = -1;
    gameoptions.gameplayercount = 1;
    static bool pushed = false;
    if (!pushed) hud_push_message("PICKED UP A FIRST AID KIT");
    pushed = true;
}

std::vector<uint8_t> framebuf;
void bind(int w, int h) {
    framebuf.assign((size_t)w * h, 0);
    set_render_frame(framebuf.data(), w, h, w);
    screenwidth = w;
    screenheight = h;
    make_hud_preset_list_for(w, h);
    hud_reset_layers();
    hud_update_layouts();
}

void BM_PlainTexturedLoop(benchmark::State& st) {
    const level& l = demo_level();
    if (!l.loaded || shadecount < 16) {
        st.SkipWithError("demo data did not load");
        return;
    }
    plainloop::run(st, (int)st.range(0), (int)st.range(1), shadetables[0]);
}

void BM_WholeFrame(benchmark::State& st) {
    const int w = (int)st.range(0), h = (int)st.range(1);
    const level& l = demo_level();
    if (!l.loaded) {
        st.SkipWithError("demo data did not load");
        return;
    }
    bind(w, h);
    set_player(l);
    int frame = 0;
    for (auto _ : st) {
        playertab[0].weaponframe = (int16_t)(frame++ % 30);
        render_view(l.x, l.y, l.z, l.angle, 100, l.sector);
        render_sprites_and_masks();
        redrawstatusbar = 1;   // the view covers the bar each frame: the whole bar is drawn
        draw_frame_overlays(65536);
        benchmark::DoNotOptimize(framebuf.data());
    }
}

// The level entered as the program enters it (spawned sprites and actors),
// the player between two tics a step apart.
void BM_PlayerView(benchmark::State& st) {
    const int w = (int)st.range(0), h = (int)st.range(1);
    const int32_t detail = (int32_t)st.range(2);
    const level& l = demo_level();
    if (!l.loaded) {
        st.SkipWithError("demo data did not load");
        return;
    }
    static bool entered = false;
    if (!entered) {
        genspriteremaps();
        enter_first_level();
        entered = true;
    }
    bind(w, h);
    gameoptions.screensize = 0;
    gameoptions.detail = detail;
    gameoptions.shadows = 1;
    apply_view_window_size();
    playerrec& p = playertab[0];
    p.prevx = p.locx - 200;
    p.prevangle = (int16_t)((p.angle - 16) & 2047);
    int32_t ratio = 0;
    for (auto _ : st) {
        draw_player_view(0, ratio);
        ratio = (ratio + 6151) & 65535;
        benchmark::DoNotOptimize(framebuf.data());
    }
}

BENCHMARK(BM_PlainTexturedLoop)->Args({320, 200})->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeFrame)->Args({320, 200})->Args({640, 480})->Args({1920, 1080})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlayerView)
    ->Args({320, 200, 1})
    ->Args({640, 480, 1})
    ->Args({1920, 1080, 1})
    ->Args({640, 480, 0})
    ->Args({1920, 1080, 0})
    ->Unit(benchmark::kMillisecond);

// Targets against the plain loop: those of the view with its sprites and
// windows in render_bench (the frame adds the HUD, the weapon and the splats).
struct sizetarget {
    int w, h;
    double target;
};
constexpr sizetarget targets[] = {{320, 200, 4.0}, {640, 480, 3.0}, {1920, 1080, 2.5}};
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    plainloop::timesreporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    for (const sizetarget& t : targets) {
        const std::string a = "/" + std::to_string(t.w) + "/" + std::to_string(t.h);
        const double plain = rep.time("BM_PlainTexturedLoop" + a);
        if (plain <= 0) continue;
        std::printf("%dx%d: plain loop %.3f ms per frame\n", t.w, t.h, plain);
        const struct {
            const char* what;
            std::string name;
        } figures[] = {{"whole frame", "BM_WholeFrame" + a},
                       {"player view", "BM_PlayerView" + a + "/1"},
                       {"player view at low detail", "BM_PlayerView" + a + "/0"}};
        for (const auto& f : figures) {
            const double ms = rep.time(f.name);
            if (ms > 0)
                std::printf("%dx%d: %s %.3f ms, ratio to the plain loop %.2f (target %.1f)\n", t.w, t.h, f.what, ms,
                            ms / plain, t.target);
        }
    }
    benchmark::Shutdown();
    return 0;
}
