// Shared set-up of the screen-sprite, 2D and sprite renderer tests: decodable
// tables (an exact sine, shade rows that add the shade to the colour, an
// asymmetric blend table), tiles held in test memory, and a memory frame with
// guard bytes all around so that any write outside the frame is seen.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "engine_hooks.h"
#include "render/render.h"
#include "tables.h"
#include "tiles.h"

namespace r2test {

inline constexpr int SHADES = 32;
inline constexpr uint8_t GUARD = 0xA5;

// shade row s maps colour c to (c + s) & 255, so the drawn pixel shows the shade
inline std::vector<uint8_t>& shade_storage() { static std::vector<uint8_t> v; return v; }
inline std::vector<uint8_t>& shade_storage2() { static std::vector<uint8_t> v; return v; }
inline std::vector<uint8_t>& blend_storage() { static std::vector<uint8_t> v; return v; }
// asymmetric, so the operand order shows: blend(a, b) = table[a * 256 + b]
inline uint8_t blend_of(int a, int b) { return (uint8_t)((a * 3 + b * 7 + 1) & 255); }

inline void init_tables() {
    for (int i = 0; i < 2048; i++) sinelookup[i] = (int16_t)std::lround(16384.0 * std::sin(i * M_PI / 1024.0));
    shade_storage().assign(256 * SHADES, 0);
    for (int s = 0; s < SHADES; s++)
        for (int c = 0; c < 256; c++) shade_storage()[s * 256 + c] = (uint8_t)((c + s) & 255);
    // palette 1: every colour through row s becomes 200 + s (tells palettes apart)
    shade_storage2().assign(256 * SHADES, 0);
    for (int s = 0; s < SHADES; s++)
        for (int c = 0; c < 256; c++) shade_storage2()[s * 256 + c] = (uint8_t)(200 + s);
    for (auto& t : shadetables) t = nullptr;
    shadetables[0] = shade_storage().data();
    shadetables[1] = shade_storage2().data();
    shadecount = SHADES;
    blend_storage().resize(65536);
    for (int a = 0; a < 256; a++)
        for (int b = 0; b < 256; b++) blend_storage()[a * 256 + b] = blend_of(a, b);
    blendtable = blend_storage().data();
    for (int i = 0; i < 128; i++)
        for (int j = 0; j < 8; j++) tinyfont[i * 8 + j] = 0;
}

// L(s): the largest k in 2..15 with 2^k <= s, 1 for s < 4
inline uint8_t size_log2(int s) {
    if (s < 4) return 1;
    int k = 2;
    while (k < 15 && (1 << (k + 1)) <= s) k++;
    return (uint8_t)k;
}

// Tiles whose pixels live in the test: locked fixed so the cache never moves them.
struct testtiles {
    std::vector<std::vector<uint8_t>> store;
    void clear() {
        for (int t = 0; t < MAXTILES; t++) {
            tilewidth[t] = tileheight[t] = 0;
            tileanim[t] = 0;
            tilepixels[t] = nullptr;
            tilelock[t] = 0;
            tilesizelog2[t] = 0;
        }
        store.clear();
    }
    // texel(u, v) gives column u, row v
    void set(int tile, int w, int h, const std::function<uint8_t(int, int)>& texel, int32_t anim = 0) {
        store.emplace_back((size_t)w * h);
        auto& px = store.back();
        for (int u = 0; u < w; u++)
            for (int v = 0; v < h; v++) px[(size_t)u * h + v] = texel(u, v);
        tilewidth[tile] = (int16_t)w;
        tileheight[tile] = (int16_t)h;
        tileanim[tile] = anim;
        tilepixels[tile] = px.data();
        tilelock[tile] = 255;
        tilesizelog2[tile] = (uint8_t)(size_log2(w) | (size_log2(h) << 4));
    }
    void uniform(int tile, int w, int h, uint8_t colour) { set(tile, w, h, [=](int, int) { return colour; }); }
};

// A frame of w x h pixels inside a larger buffer; the border holds GUARD.
struct memframe {
    static constexpr int B = 16;   // guard width in bytes and rows
    int w = 0, h = 0, pitch = 0;
    std::vector<uint8_t> buf;
    void bind(int width, int height, uint8_t fill = 0) {
        w = width; h = height; pitch = width + 2 * B;
        buf.assign((size_t)pitch * (height + 2 * B), GUARD);
        for (int y = 0; y < h; y++) std::memset(&at(0, y), fill, (size_t)w);
        ASSERT_EQ(set_render_frame(&at(0, 0), w, h, pitch), 0);
    }
    uint8_t& at(int x, int y) { return buf[(size_t)(y + B) * pitch + B + x]; }
    uint8_t get(int x, int y) const { return buf[(size_t)(y + B) * pitch + B + x]; }
    void fill(uint8_t c) {
        for (int y = 0; y < h; y++) std::memset(&at(0, y), c, (size_t)w);
    }
    // every byte outside the frame still holds GUARD
    bool guards_intact() const {
        for (int y = -B; y < h + B; y++)
            for (int x = -B; x < w + B; x++) {
                bool inside = x >= 0 && x < w && y >= 0 && y < h;
                if (!inside && buf[(size_t)(y + B) * pitch + B + x] != GUARD) return false;
            }
        return true;
    }
    // bounding box of pixels differing from `background`; false when none
    bool bbox(uint8_t background, int& x1, int& y1, int& x2, int& y2) const {
        x1 = y1 = INT32_MAX; x2 = y2 = INT32_MIN;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (get(x, y) != background) {
                    x1 = std::min(x1, x); y1 = std::min(y1, y);
                    x2 = std::max(x2, x); y2 = std::max(y2, y);
                }
        return x1 != INT32_MAX;
    }
    // Writes the frame as a binary PGM (palette indices as grey levels): a
    // picture of a failing frame for the developer.
    void dump(const char* path) const {
        FILE* f = std::fopen(path, "wb");
        if (!f) return;
        std::fprintf(f, "P5\n%d %d\n255\n", w, h);
        for (int y = 0; y < h; y++) std::fwrite(&buf[(size_t)(y + B) * pitch + B], 1, (size_t)w, f);
        std::fclose(f);
    }
    int count(uint8_t c) const {
        int n = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) n += get(x, y) == c;
        return n;
    }
};

// Counts the input polls the drawers make.
inline int& poll_count() { static int n = 0; return n; }
inline void count_poll() { poll_count()++; }
inline void install_poll_counter() {
    engine_hooks h{};
    h.sample_input = count_poll;
    engine_set_hooks(h);
    poll_count() = 0;
}

}  // namespace r2test
