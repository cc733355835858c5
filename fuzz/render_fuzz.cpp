// Fuzzes the 3D renderer: the first bytes (renderfuzzhead) choose the frame,
// the view window, the camera, four tile sizes, sky and shading settings and a
// screen sprite; the rest is a map image. Every map the loader accepts is
// drawn with render_view, the mask pass and the screen sprite, into a frame
// and tiles of exactly their own size, so the sanitizers see every stray
// read or write and every overflow.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine_hooks.h"
#include "fixmath.h"
#include "render/render.h"
#include "render/render_local.h"
#include "render/screen.h"
#include "renderseeds.h"
#include "tables.h"
#include "testtables.h"
#include "tiles.h"
#include "world.h"

namespace {

constexpr int FUZZTILES = 6;          // tiles 0..5; tile 5 is the redirection target
constexpr int32_t MAXFUZZWIDTH = 800;  // frames up to 800 x 600: wide and narrow aspects, quick runs
constexpr int32_t MAXFUZZHEIGHT = 600;
constexpr int32_t SHADES = 32;

std::vector<uint8_t> shades, shades3, blend, frame;
std::vector<uint8_t> tiledata[FUZZTILES];

void set_tables() {
    fill_math_tables_from_generator();
    shades.resize(256 * SHADES);
    for (int s = 0; s < SHADES; s++)
        for (int c = 0; c < 256; c++) shades[256 * s + c] = (uint8_t)(c ^ s);
    for (auto& t : shadetables) t = nullptr;
    shadetables[0] = shades.data();
    // a second palette with every row, as the game's tables have them
    shades3.resize(256 * SHADES);
    for (int s = 0; s < SHADES; s++)
        for (int c = 0; c < 256; c++) shades3[256 * s + c] = (uint8_t)(c ^ (s + 1));
    shadetables[3] = shades3.data();
    shadecount = SHADES;
    blend.resize(65536);
    for (int i = 0; i < 65536; i++) blend[i] = (uint8_t)(i * 7 >> 3);
    blendtable = blend.data();
}

void set_tile(int t, int32_t w, int32_t h, uint8_t seed, int32_t anim) {
    tiledata[t].assign((size_t)w * h, 0);
    for (size_t i = 0; i < tiledata[t].size(); i++) tiledata[t][i] = (uint8_t)(i * 13 + seed);
    if (!tiledata[t].empty()) tiledata[t][0] = 255;   // a transparent texel for the masked loops
    tilewidth[t] = (int16_t)w;
    tileheight[t] = (int16_t)h;
    tileanim[t] = anim;
    tilepixels[t] = tiledata[t].data();
    tilelock[t] = 255;
    tilesizelog2[t] = (uint8_t)(tile_size_log2(w) | (tile_size_log2(h) << 4));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        engine_hooks h{};
        h.log = [](const char*) {};
        engine_set_hooks(h);
        set_tables();
        ready = true;
    }
    renderfuzzhead q;
    if (size < sizeof q) return 0;
    memcpy(&q, data, sizeof q);
    int32_t x, y, z;
    int16_t angle, sector;
    if (load_map_from_memory(data + sizeof q, size - sizeof q, &x, &y, &z, &angle, &sector) != 0) return 0;

    for (int t = 0; t < FUZZTILES; t++) {
        int32_t w = 1 + q.tilesize[t][0] % 512, h = 1 + q.tilesize[t][1] % 512;
        // tile 2 may carry an animation of up to 7 frames through tiles 2..8
        set_tile(t, w, h, (uint8_t)(t * 41), t == 2 ? (int32_t)(q.tileanim & 0xff3f) : 0);
    }
    distanceshade = q.distanceshade;
    skyshadefactor = q.skyshade;
    skykind = (uint8_t)(q.sky % 3);
    skybits = (int16_t)(q.skybits % 9);
    for (int i = 0; i < 256; i++) skyoffsets[i] = (int16_t)((i * q.skystep) & 7);
    skyscale = q.skyscale;

    int32_t fw = 1 + q.width % MAXFUZZWIDTH, fh = 1 + q.height % MAXFUZZHEIGHT;
    frame.assign((size_t)fw * fh, 0);
    if (set_render_frame(frame.data(), fw, fh, fw) != 0) abort();
    if (q.flags & 4) set_view_window(q.window[0] % fw, q.window[1] % fh, q.window[2] % fw, q.window[3] % fh);
    // the game's rolled view and tile views: aspects from a quarter to four times the usual
    if (q.flags & 32) set_view_aspect(16384 + (int32_t)((uint32_t)q.range % 245761), 16384 + (int32_t)((uint32_t)q.yaspect % 245761));
    bool redirected = (q.flags & 8) && redirect_rendering_to_tile(5, tilewidth[5], tileheight[5]) == 0;

    int32_t cx = q.dx, cy = q.dy, cz = q.dz;
    if (!(q.flags & 1)) cx = wadd(x, q.dx >> 8), cy = wadd(y, q.dy >> 8), cz = wadd(z, q.dz >> 4);
    int16_t cs = (q.flags & 16) ? q.sector : sector;
    if (q.flags & 2) mirrorviewflag = 1;
    clear_view_window();
    render_view(cx, cy, cz, (int16_t)(angle + q.angle), q.horizon, cs);
    // the game's adjustment of the copies may change any field; pass a few on
    for (int32_t i = 0; i < drawnspritecount && i < 4; i++) drawnsprites[i].cstat ^= q.spriteflip;
    render_sprites_and_masks();
    if (redirected) restore_rendering_target();
    show_screen_sprite(q.sx, q.sy, q.szoom, q.sangle, (int16_t)(q.stile % 8), q.sshade, q.spalette, q.sflags,
                       q.clip[0], q.clip[1], q.clip[2], q.clip[3]);
    if (q.flags & 64) draw_overhead_floor_map(cx, cy, q.szoom, (int16_t)(angle + q.angle));
    if (mirrorviewflag != 0) abort();   // every view clears it
    return 0;
}
