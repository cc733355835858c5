// Cost of the mask pass: a textured room scene drawn with and without a few
// hundred face, wall and floor sprites and a row of masked windows, each
// against a plain textured loop over the same frame (one texel fetch, one shade
// look-up and one store per pixel). The ratio renderer / plain loop is the
// figure to watch: it says how many "plain pixels" a frame costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "mapbuild.h"
#include "render/render_local.h"
#include "tables.h"
#include "tiles.h"
#include "world.h"

namespace {

// Owns the texels that tilepixels points into, so a pixel buffer must not be resized while the
// renderer may still draw from it.
std::vector<std::vector<uint8_t>> tilestore;
std::vector<uint8_t> shades, blend, framebuf;

// Stores texels column by column, (u, v) at u * h + v, and packs both size codes into one byte:
// width in the low four bits, height in the high four.
void set_tile(int t, int w, int h, uint8_t (*texel)(int, int)) {
    tilestore.emplace_back((size_t)w * h);
    auto& px = tilestore.back();
    for (int u = 0; u < w; u++)
        for (int v = 0; v < h; v++) px[(size_t)u * h + v] = texel(u, v);
    tilewidth[t] = (int16_t)w;
    tileheight[t] = (int16_t)h;
    tilepixels[t] = px.data();
    tilelock[t] = 255;
    tilesizelog2[t] = (uint8_t)(tile_size_log2(w) | (tile_size_log2(h) << 4));
}

// The three sprite tiles are consecutive because build_scene picks one as TFACE + kind.
constexpr int TWALL = 1, TFLOOR = 2, TCEIL = 3, TWINDOW = 4, TFACE = 5, TWALLSPR = 6, TFLOORSPR = 7;

// A hall of 16 x 16 k units cut by a wall of windows, with `sprites` sprites spread over it.
void build_scene(int sprites, bool windows) {
    init_math_tables();
    // 2048 steps make a full turn, so entry 512, a quarter turn, holds 16384.
    for (int i = 0; i < 2048; i++) sinelookup[i] = (int16_t)std::lround(16384.0 * std::sin(i * M_PI / 1024.0));
    // A full turn is 131072 here, 64 per step of the sine table. The upper half mirrors the lower
    // with its sign flipped: entry 639 is -33 and entry 640 is 33.
    for (int k = 0; k < 640; k++) {
        arctanlookup[k] = (int16_t)std::lround(131072.0 / (2 * M_PI) * std::atan((k - 639.25) / 160.0));
        arctanlookup[1279 - k] = (int16_t)-arctanlookup[k];
    }
    // Row 0 leaves a colour unchanged and later rows scale it down: colour 200 in row 16 becomes
    // 200 * 16 / 32 = 100.
    shades.assign(32 * 256, 0);
    for (int s = 0; s < 32; s++)
        for (int c = 0; c < 256; c++) shades[s * 256 + c] = (uint8_t)((c * (32 - s)) >> 5);
    shadetables[0] = shades.data();
    shadecount = 32;
    blend.resize(65536);
    // Averages the two bytes of the index, so 200 and 100 give 150 whichever comes first.
    for (int i = 0; i < 65536; i++) blend[i] = (uint8_t)(((i >> 8) + (i & 255)) >> 1);
    blendtable = blend.data();
    tilestore.clear();
    tilestore.reserve(16);
    // The wall tile must be stored first: plain_textured_loop reads it as tilestore[0].
    set_tile(TWALL, 64, 64, [](int u, int v) { return (uint8_t)((u ^ v) | 1); });
    set_tile(TFLOOR, 64, 64, [](int u, int v) { return (uint8_t)(u * 4 + (v & 3)); });
    set_tile(TCEIL, 64, 64, [](int u, int v) { return (uint8_t)(v * 4 + (u & 3)); });
    set_tile(TWINDOW, 64, 64, [](int u, int v) { return (uint8_t)(((u / 8 + v / 8) & 1) ? 255 : 90); });
    set_tile(TFACE, 32, 64, [](int u, int v) { return (uint8_t)((u - 16) * (u - 16) + (v - 32) * (v - 32) < 200 ? 200 : 255); });
    set_tile(TWALLSPR, 64, 32, [](int u, int v) { return (uint8_t)(u < 4 || v < 4 ? 255 : 120 + u); });
    set_tile(TFLOORSPR, 32, 32, [](int u, int v) { return (uint8_t)((u + v) & 8 ? 255 : 60); });

    mapbuilder b;
    const int a = b.add_sector(mapbuilder::rect(0, 0, 16384, 8192), 8192, -8192);
    const int c = b.add_sector(mapbuilder::rect(0, 8192, 16384, 16384), 8192, -8192);
    b.add_loop(a, mapbuilder::rect(4000, 3000, 4600, 3600));
    b.add_loop(c, mapbuilder::rect(11000, 12000, 11600, 12600));
    b.link_portals();
    for (int s : {a, c}) {
        b.sector(s).floortile = TFLOOR;
        b.sector(s).ceiltile = TCEIL;
    }
    for (int w = 0; w < b.wall_count(); w++) b.wall(w).tile = TWALL;
    if (windows) {
        // Runs after link_portals, since the walls to mask are recognised by their othersector.
        for (int w = 0; w < b.wall_count(); w++)
            if (b.wall(w).othersector >= 0) {
                b.wall(w).cstat = WALL_MASKED;
                b.wall(w).overtile = TWINDOW;
            }
    }
    // The fixed seed restarts with each build, so every run and frame size gets the same sprites.
    uint32_t seed = 99;
    auto rnd = [&](uint32_t n) { seed = seed * 1103515245u + 12345u; return (seed >> 8) % n; };
    for (int i = 0; i < sprites; i++) {
        // Both coordinates fall in 500..15883, which keeps sprites 500 units off the outer walls;
        // y alone then decides the sector.
        const int32_t x = 500 + (int32_t)rnd(15384), y = 500 + (int32_t)rnd(15384);
        const int sec = y < 8192 ? a : c;
        const int kind = i % 3;
        // Floor sprites sit at 8190, two units off the 8192 plane, so they don't coincide with it.
        const int s = b.add_sprite(sec, x, y, kind == 2 ? 8190 : 8192, (int16_t)(TFACE + kind));
        spriterec& sp = b.sprite(s);
        sp.cstat = kind == 0 ? 0 : kind == 1 ? SPRITE_WALL : SPRITE_FLOOR;
        // With 300 sprites this picks 43, spread over all three kinds because 7 and 3 share no
        // factor.
        if (i % 7 == 0) sp.cstat |= SPRITE_TRANSLUCENT;
        sp.angle = (int16_t)rnd(2048);
        sp.xscale = sp.yscale = 48;
    }
    b.load_into_world();
}

void bind_frame(int w, int h) {
    // Resize first, then hand over the pointer: assign may move the buffer.
    framebuf.assign((size_t)w * h, 0);
    set_render_frame(framebuf.data(), w, h, w);
}

void draw_frame() {
    // The viewpoint is fixed, so iterations repeat the same picture; the mask pass follows the
    // view it belongs to.
    render_view(2000, 4096, 0, 300, 100, 0);
    render_sprites_and_masks();
}

// The reference: every pixel of the view through one texel and one shade look-up.
void plain_textured_loop() {
    const uint8_t* tex = tilestore[0].data();
    // Shade row 4, which turns colour 200 into 175.
    const uint8_t* shade = shades.data() + 256 * 4;
    for (int y = 0; y < viewheight; y++) {
        uint8_t* row = drawtarget + rowoffsets[y];
        // The texel index is in the top 12 bits of u. Each pixel adds 3/64 of a texel and each row
        // starts a quarter texel further on, so row 4 begins at texel 1.
        uint32_t u = (uint32_t)y << 18, du = 3 << 14;
        for (int x = 0; x < viewwidth; x++, u += du) row[x] = shade[tex[(u >> 20) & 4095]];
    }
}

void BM_PlainTexturedLoop(benchmark::State& state) {
    // The plain loop needs the scene only for its tile and shade table; building it stays outside
    // the timed loop.
    build_scene(0, false);
    bind_frame((int)state.range(0), (int)state.range(1));
    for (auto _ : state) {
        plain_textured_loop();
        benchmark::DoNotOptimize(framebuf.data());
    }
}
void BM_SceneWithoutSprites(benchmark::State& state) {
    build_scene(0, false);
    bind_frame((int)state.range(0), (int)state.range(1));
    for (auto _ : state) {
        draw_frame();
        benchmark::DoNotOptimize(framebuf.data());
    }
}
void BM_SceneWithWindows(benchmark::State& state) {
    // Same scene and view as without sprites, so the difference in time is the cost of the
    // windows.
    build_scene(0, true);
    bind_frame((int)state.range(0), (int)state.range(1));
    for (auto _ : state) {
        draw_frame();
        benchmark::DoNotOptimize(framebuf.data());
    }
}
void BM_SceneWithSpritesAndWindows(benchmark::State& state) {
    build_scene(300, true);
    bind_frame((int)state.range(0), (int)state.range(1));
    for (auto _ : state) {
        draw_frame();
        benchmark::DoNotOptimize(framebuf.data());
    }
    // Read once after the loop: the count left by the last frame, not a sum over iterations.
    state.counters["sprites"] = drawnspritecount;
}

}  // namespace

// All four run at the same sizes, so a ratio to the plain loop compares equal pixel counts.
BENCHMARK(BM_PlainTexturedLoop)->Args({320, 200})->Args({640, 480})->Args({1920, 1080});
BENCHMARK(BM_SceneWithoutSprites)->Args({320, 200})->Args({640, 480})->Args({1920, 1080});
BENCHMARK(BM_SceneWithWindows)->Args({320, 200})->Args({640, 480})->Args({1920, 1080});
BENCHMARK(BM_SceneWithSpritesAndWindows)->Args({320, 200})->Args({640, 480})->Args({1920, 1080});
BENCHMARK_MAIN();
