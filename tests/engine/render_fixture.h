// Test fixture of the renderer tests: decodable engine tables filled in
// memory (exact sine and arctangent tables, identity or shade-encoding shade
// rows, an asymmetric blend table), tiles held by the test, a memory frame,
// and frame utilities (CRC-32, colour counts, PPM dump for failures).
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "geometry.h"
#include "mapbuild.h"
#include "render/render_local.h"
#include "tables.h"
#include "tiles.h"
#include "timer.h"
#include "world.h"

namespace renderfix {

inline constexpr int32_t SHADES = 32;

// Sine table exactly periodic and antisymmetric (built from one quarter), so
// views turned by 512 see exactly turned worlds; arctangent table whose mirror
// rule holds exactly: entry k is the angle of slope (k - 639.5) / 160, times 64.


inline void fill_trig_tables() {
    init_math_tables();  // root and reciprocal tables; tables.dat is absent
    for (int i = 0; i <= 512; i++) {
        int16_t s = (int16_t)std::lround(16384.0 * std::sin(i * M_PI / 1024.0));
        sinelookup[i] = s;
        sinelookup[1024 - i] = s;
        sinelookup[(1024 + i) & 2047] = (int16_t)-s;
        sinelookup[(2048 - i) & 2047] = (int16_t)-s;
    }
    for (int k = 0; k < 640; k++) {
        double a = std::atan((k - 639.5) / 160.0) * 2048.0 / (2 * M_PI) * 64.0;
        arctanlookup[k] = (int16_t)std::lround(a);
        arctanlookup[1279 - k] = (int16_t)-arctanlookup[k];
    }
}

// Shade tables: kind 0 maps every colour to itself in every row (the frame
// shows texels); kind 1 maps every colour of row s to s (the frame shows shades).
inline std::vector<uint8_t>& shade_buffer() {
    static std::vector<uint8_t> b;
    return b;
}
inline std::vector<uint8_t>& blend_buffer() {
    static std::vector<uint8_t> b;
    return b;
}
inline void set_shading(int kind) {
    auto& b = shade_buffer();
    b.assign(256 * SHADES, 0);
    for (int s = 0; s < SHADES; s++)
        for (int c = 0; c < 256; c++) b[256 * s + c] = (uint8_t)(kind == 0 ? c : s);
    for (auto& t : shadetables) t = nullptr;
    shadetables[0] = b.data();
    shadecount = SHADES;
    auto& bl = blend_buffer();
    bl.resize(65536);
    for (int a = 0; a < 256; a++)
        for (int c = 0; c < 256; c++) bl[a * 256 + c] = (uint8_t)((3 * a + c) & 255);
    blendtable = bl.data();
}

// Tiles owned by the test: each pixel buffer has exactly width * height bytes
// (so the sanitizer sees any read past a tile's end).
inline std::map<int, std::vector<uint8_t>>& tile_store() {
    static std::map<int, std::vector<uint8_t>> s;
    return s;
}
inline void set_tile(int t, int w, int h, const std::function<uint8_t(int, int)>& colour, int32_t anim = 0) {
    auto& px = tile_store()[t];
    px.assign((size_t)w * h, 0);
    for (int x = 0; x < w; x++)
        for (int y = 0; y < h; y++) px[(size_t)x * h + y] = colour(x, y);
    tilewidth[t] = (int16_t)w;
    tileheight[t] = (int16_t)h;
    tileanim[t] = anim;
    tilepixels[t] = px.data();
    tilelock[t] = 255;  // never handed to the cache
    tilesizelog2[t] = (uint8_t)(tile_size_log2(w) | (tile_size_log2(h) << 4));
}
inline void set_uniform_tile(int t, int w, int h, uint8_t colour, int32_t anim = 0) {
    set_tile(t, w, h, [colour](int, int) { return colour; }, anim);
}
inline void clear_tiles() {
    for (auto& [t, v] : tile_store()) {
        tilewidth[t] = tileheight[t] = 0;
        tilepixels[t] = nullptr;
        tileanim[t] = 0;
    }
    tile_store().clear();
    memset(tilemarkbits, 0, sizeof tilemarkbits);
}

struct frame {
    int32_t width = 0, height = 0, pitch = 0;
    std::vector<uint8_t> pixels;
    uint8_t at(int x, int y) const { return pixels[(size_t)y * pitch + x]; }
    void fill(uint8_t c) { std::fill(pixels.begin(), pixels.end(), c); }
    // Binds the renderer to this frame.
    void bind(int32_t w, int32_t h, int32_t p = 0) {
        width = w, height = h, pitch = p ? p : w;
        pixels.assign((size_t)pitch * h, 0);
        ASSERT_EQ(set_render_frame(pixels.data(), w, h, pitch), 0);
    }
    // Only the visible width of each row.
    std::vector<uint8_t> visible() const {
        std::vector<uint8_t> v;
        for (int y = 0; y < height; y++) v.insert(v.end(), &pixels[(size_t)y * pitch], &pixels[(size_t)y * pitch] + width);
        return v;
    }
    uint32_t crc() const {
        uint32_t c = 0xFFFFFFFFu;
        for (uint8_t b : visible()) {
            c ^= b;
            for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return ~c;
    }
    int count(uint8_t colour) const {
        int n = 0;
        for (uint8_t b : visible()) n += b == colour;
        return n;
    }
    // Greyscale-ish PPM for looking at a failing frame (colour index spread over hues).
    void dump(const std::string& path) const {
        FILE* f = fopen(path.c_str(), "wb");
        if (!f) return;
        fprintf(f, "P6\n%d %d\n255\n", width, height);
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++) {
                uint8_t c = at(x, y);
                uint8_t rgb[3] = {(uint8_t)(c * 37), (uint8_t)(c * 91), (uint8_t)(c * 151)};
                fwrite(rgb, 1, 3, f);
            }
        fclose(f);
    }
};

// Common set-up: tables, identity shading, no tiles, an empty world.
inline void reset_renderer_fixture() {
    fill_trig_tables();
    set_shading(0);
    clear_tiles();
    reset_world();
    distanceshade = 512;
    skyshadefactor = 512;
    skykind = 2;
    skyscale = 65536;
    skybits = 0;
    memset(skyoffsets, 0, sizeof skyoffsets);
    mirrorviewflag = 0;
    singlecolumnloops = false;
}

}  // namespace renderfix
