// A row-major picture of the demo data set's generators (titles, end screens,
// animation frames): pixels, text in the tiny font's glyphs scaled up with a
// shadow, and conversion to an art tile. Used by the demo generators only.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "artwriter.h"
#include "demohudart.h"

struct demo_picture {
    int w, h;
    std::vector<uint8_t> px;
    demo_picture(int width, int height, uint8_t fill) : w(width), h(height), px((size_t)width * height, fill) {}
    void set(int x, int y, uint8_t c) {
        if (x >= 0 && x < w && y >= 0 && y < h) px[(size_t)y * w + x] = c;
    }
    void fill_rect(int x0, int y0, int x1, int y1, uint8_t c) {
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) set(x, y, c);
    }
    // Text in the tiny font's glyphs, each bit sx x sy pixels, 1 bit of space
    // between letters, centred on cx; a shadow one bit down and right.
    void text(const char* s, int cx, int y, int sx, int sy, uint8_t colour, uint8_t shadow) {
        int n = (int)strlen(s);
        int width = n * 4 * sx - sx;
        for (int pass = 0; pass < 2; pass++) {
            int ox = pass == 0 ? sx / 2 + 1 : 0, oy = pass == 0 ? sy / 2 + 1 : 0;
            uint8_t c = pass == 0 ? shadow : colour;
            for (int i = 0; i < n; i++) {
                int x0 = cx - width / 2 + i * 4 * sx;
                for (int r = 0; r < 5; r++)
                    for (int k = 0; k < 3; k++)
                        if (demo_glyph_bit(s[i], r, k))
                            for (int yy = 0; yy < sy; yy++)
                                for (int xx = 0; xx < sx; xx++) set(x0 + k * sx + xx + ox, y + r * sy + yy + oy, c);
            }
        }
    }
    art_tile tile() const {
        return make_tile(w, h, [this](int32_t x, int32_t y) { return px[(size_t)y * w + x]; });
    }
};
