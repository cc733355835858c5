// A picture of the demo data set being drawn, row by row, with the shapes
// the art generators share (shaded panels, ellipses, glyphs of our tiny font,
// outlines); turned into a column-major tile at the end. Colour 255 is
// transparent.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>

#include "artwriter.h"
#include "palwriter.h"

bool demo_glyph_bit(char c, int row, int col);

namespace democanvas {
constexpr uint8_t CLEAR = DEMO_TRANSPARENT;

// A picture being drawn, row by row; turned into a column-major tile at the end.
struct canvas {
    int w, h;
    std::vector<uint8_t> px;
    canvas(int width, int height, uint8_t fill = CLEAR) : w(width), h(height), px((size_t)width * height, fill) {}
    void set(int x, int y, uint8_t c) {
        if (x >= 0 && x < w && y >= 0 && y < h) px[(size_t)y * w + x] = c;
    }
    uint8_t get(int x, int y) const { return px[(size_t)y * w + x]; }
    void rect(int x1, int y1, int x2, int y2, uint8_t c) {   // inclusive
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++) set(x, y, c);
    }
    // a rectangle shaded from its top-left (light) to bottom-right (dark) within a ramp
    void panel(int x1, int y1, int x2, int y2, int ramp, int level) {
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++) {
                int l = level;
                if (x == x1 || y == y1) l += 3;
                else if (x == x2 || y == y2) l -= 3;
                set(x, y, demo_colour(ramp, l));
            }
    }
    void ellipse(double cx, double cy, double rx, double ry, int ramp, int level, bool shaded = true) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
                double d = dx * dx + dy * dy;
                if (d > 1) continue;
                int l = shaded ? level + (int)std::lround(3 * (-dx - dy) * 0.5 - 2 * d) : level;
                set(x, y, demo_colour(ramp, l));
            }
    }
    // a glyph of the tiny font at (x, y), each bit sx x sy pixels
    void glyph(char ch, int x, int y, int sx, int sy, uint8_t c) {
        for (int r = 0; r < 5; r++)
            for (int k = 0; k < 3; k++)
                if (demo_glyph_bit(ch, r, k)) rect(x + k * sx, y + r * sy, x + k * sx + sx - 1, y + r * sy + sy - 1, c);
    }
    // one-pixel outline around every drawn pixel, in colour c
    void outline(uint8_t c) {
        std::vector<uint8_t> old = px;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                if (old[(size_t)y * w + x] != CLEAR) continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; dy++)
                    for (int dx = -1; dx <= 1 && !near; dx++) {
                        int nx = x + dx, ny = y + dy;
                        if (nx >= 0 && nx < w && ny >= 0 && ny < h && old[(size_t)ny * w + nx] != CLEAR) near = true;
                    }
                if (near) px[(size_t)y * w + x] = c;
            }
    }
    art_tile tile(int32_t anim = 0) const {
        return make_tile(w, h, [this](int32_t x, int32_t y) { return get(x, y); }, anim);
    }
};

}  // namespace democanvas
