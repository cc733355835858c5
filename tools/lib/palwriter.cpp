// Writers of palette.dat, tables.dat and lookup.dat (see palwriter.h). Used by
// tests, vaskgen seeds and the demo data builder.
#include "palwriter.h"

#include <cmath>
#include <cstring>

namespace {

// Low byte first; negative values come out as two's complement, so -16384 becomes 00 C0.
void put16(std::vector<uint8_t>& out, int32_t v) {
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}

// Full-brightness colour of each demo ramp, 6-bit R, G, B.
constexpr uint8_t RAMPBASE[16][3] = {
    {63, 63, 63}, {58, 22, 14}, {46, 30, 14}, {60, 52, 34}, {20, 50, 14}, {42, 44, 18}, {24, 40, 63}, {36, 44, 52},
    {63, 56, 12}, {63, 36, 8},  {40, 20, 52}, {63, 46, 36}, {10, 40, 34}, {16, 56, 60}, {63, 8, 8},   {63, 0, 63},
};

// Green differences weigh most and blue least. Both ends of the range are included, and on a tie
// the lowest index wins because only a smaller distance replaces the best. With 6-bit components
// the distance is at most 35721, far below the starting value.
int nearest_colour(const std::vector<uint8_t>& pal, int r, int g, int b, int from, int to) {
    int best = from, bestd = 1 << 30;
    for (int c = from; c <= to; c++) {
        int dr = pal[c * 3] - r, dg = pal[c * 3 + 1] - g, db = pal[c * 3 + 2] - b;
        int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < bestd) {
            bestd = d;
            best = c;
        }
    }
    return best;
}

// Glyphs of 3 x 5 pixels for characters 32..95; lower case uses upper case.
constexpr const char* GLYPHS[64][5] = {
    {"...", "...", "...", "...", "..."}, {".X.", ".X.", ".X.", "...", ".X."}, {"X.X", "X.X", "...", "...", "..."},
    {"X.X", "XXX", "X.X", "XXX", "X.X"}, {".XX", "XX.", ".X.", ".XX", "XX."}, {"X.X", "..X", ".X.", "X..", "X.X"},
    {".X.", "X.X", ".X.", "X.X", ".XX"}, {".X.", ".X.", "...", "...", "..."}, {"..X", ".X.", ".X.", ".X.", "..X"},
    {"X..", ".X.", ".X.", ".X.", "X.."}, {"...", "X.X", ".X.", "X.X", "..."}, {"...", ".X.", "XXX", ".X.", "..."},
    {"...", "...", "...", ".X.", "X.."}, {"...", "...", "XXX", "...", "..."}, {"...", "...", "...", "...", ".X."},
    {"..X", "..X", ".X.", "X..", "X.."}, {"XXX", "X.X", "X.X", "X.X", "XXX"}, {".X.", "XX.", ".X.", ".X.", "XXX"},
    {"XXX", "..X", "XXX", "X..", "XXX"}, {"XXX", "..X", ".XX", "..X", "XXX"}, {"X.X", "X.X", "XXX", "..X", "..X"},
    {"XXX", "X..", "XXX", "..X", "XXX"}, {"XXX", "X..", "XXX", "X.X", "XXX"}, {"XXX", "..X", ".X.", ".X.", ".X."},
    {"XXX", "X.X", "XXX", "X.X", "XXX"}, {"XXX", "X.X", "XXX", "..X", "XXX"}, {"...", ".X.", "...", ".X.", "..."},
    {"...", ".X.", "...", ".X.", "X.."}, {"..X", ".X.", "X..", ".X.", "..X"}, {"...", "XXX", "...", "XXX", "..."},
    {"X..", ".X.", "..X", ".X.", "X.."}, {"XXX", "..X", ".X.", "...", ".X."}, {"XXX", "X.X", "XXX", "X..", "XXX"},
    {".X.", "X.X", "XXX", "X.X", "X.X"}, {"XX.", "X.X", "XX.", "X.X", "XX."}, {".XX", "X..", "X..", "X..", ".XX"},
    {"XX.", "X.X", "X.X", "X.X", "XX."}, {"XXX", "X..", "XX.", "X..", "XXX"}, {"XXX", "X..", "XX.", "X..", "X.."},
    {".XX", "X..", "X.X", "X.X", ".XX"}, {"X.X", "X.X", "XXX", "X.X", "X.X"}, {"XXX", ".X.", ".X.", ".X.", "XXX"},
    {"..X", "..X", "..X", "X.X", ".X."}, {"X.X", "X.X", "XX.", "X.X", "X.X"}, {"X..", "X..", "X..", "X..", "XXX"},
    {"X.X", "XXX", "XXX", "X.X", "X.X"}, {"XX.", "X.X", "X.X", "X.X", "X.X"}, {".X.", "X.X", "X.X", "X.X", ".X."},
    {"XX.", "X.X", "XX.", "X..", "X.."}, {".X.", "X.X", "X.X", "XX.", ".XX"}, {"XX.", "X.X", "XX.", "X.X", "X.X"},
    {".XX", "X..", ".X.", "..X", "XX."}, {"XXX", ".X.", ".X.", ".X.", ".X."}, {"X.X", "X.X", "X.X", "X.X", "XXX"},
    {"X.X", "X.X", "X.X", "X.X", ".X."}, {"X.X", "X.X", "XXX", "XXX", "X.X"}, {"X.X", "X.X", ".X.", "X.X", "X.X"},
    {"X.X", "X.X", ".X.", ".X.", ".X."}, {"XXX", "..X", ".X.", "X..", "XXX"}, {"XX.", "X..", "X..", "X..", "XX."},
    {"X..", "X..", ".X.", "..X", "..X"}, {".XX", "..X", "..X", "..X", ".XX"}, {".X.", "X.X", "...", "...", "..."},
    {"...", "...", "...", "...", "XXX"},
};

}  // namespace

// The palette is cut or zero-filled to 768 bytes so that the shade count lands at a fixed offset.
// Shades and blend are copied as given, so the caller must keep the shades at 256 bytes per
// counted row. With 32 shades and a full blend table the result is 74498 bytes.
std::vector<uint8_t> build_palette_dat(const palette_dat& p) {
    std::vector<uint8_t> out(p.palette.begin(), p.palette.end());
    out.resize(768);
    put16(out, p.shadecount);
    out.insert(out.end(), p.shades.begin(), p.shades.end());
    out.insert(out.end(), p.blend.begin(), p.blend.end());
    return out;
}

// Contents follow simple formulas, so a test can work out the expected value for an index. Colour
// 100 is red 25, green 44 (300 wrapped at 64) and blue 38.
palette_dat test_palette(int16_t shadecount) {
    palette_dat p;
    p.shadecount = shadecount;
    p.palette.resize(768);
    for (int c = 0; c < 256; c++) {
        p.palette[c * 3] = (uint8_t)(c >> 2);
        p.palette[c * 3 + 1] = (uint8_t)((c * 3) & 63);
        p.palette[c * 3 + 2] = (uint8_t)(63 - (c >> 2));
    }
    // A negative count gives an empty table, while the count itself is still stored as passed. In
    // the rows below, c + s wraps at 256: colour 255 in shade 1 is 0.
    p.shades.resize((size_t)256 * (shadecount > 0 ? shadecount : 0));
    for (int s = 0; s < shadecount; s++)
        for (int c = 0; c < 256; c++) p.shades[(size_t)s * 256 + c] = (uint8_t)(c + s);
    // The blend formula is deliberately not symmetric in effect: (1, 2) gives 5 and (2, 1) gives
    // 4, so swapped operands show up in a comparison.
    p.blend.resize(65536);
    for (int a = 0; a < 256; a++)
        for (int b = 0; b < 256; b++) p.blend[a * 256 + b] = (uint8_t)(a + 2 * b);
    return p;
}

uint8_t demo_colour(int ramp, int level) {
    // The ramp wraps but the level is clamped: ramp 17 is ramp 1, and level 20 is level 15.
    ramp &= 15;
    level = level < 0 ? 0 : level > 15 ? 15 : level;
    int c = ramp * 16 + level;
    // The transparent index is never handed out; its neighbour one below stands in for it.
    return (uint8_t)(c == DEMO_TRANSPARENT ? DEMO_TRANSPARENT - 1 : c);
}

// Builds the colours first, then derives shades and blend by searching them, so the palette,
// including the transparent key, must be final before the shade loop starts.
palette_dat demo_palette(int16_t shadecount) {
    palette_dat p;
    p.shadecount = shadecount;
    p.palette.resize(768);
    for (int r = 0; r < 16; r++)
        for (int l = 0; l < 16; l++) {
            // Level 15 is the ramp's colour; the top three levels lift toward white.
            double f = (l + 1) / 16.0;
            // Levels 13, 14 and 15 move 8, 16 and 24 percent of the way to 63. A red of 20 at
            // level 15 becomes 20 + 43 * 0.24, rounded to 30.
            double lift = l >= 13 ? (l - 12) * 0.08 : 0;
            for (int k = 0; k < 3; k++) {
                double v = RAMPBASE[r][k] * f;
                v += (63 - v) * lift;
                p.palette[(r * 16 + l) * 3 + k] = (uint8_t)std::lround(v > 63 ? 63 : v);
            }
        }
    // grey level 0 is pure black, the transparent key pure magenta
    p.palette[DEMO_TRANSPARENT * 3] = 63;
    p.palette[DEMO_TRANSPARENT * 3 + 1] = 0;
    p.palette[DEMO_TRANSPARENT * 3 + 2] = 63;

    p.shades.resize((size_t)256 * (shadecount > 0 ? shadecount : 0));
    for (int s = 0; s < shadecount; s++) {
        // Shade 0 has full brightness and the last one 1 / shadecount, so no row is scaled to
        // zero.
        double f = (double)(shadecount - s) / shadecount;
        for (int c = 0; c < 256; c++) {
            int ramp = c / 16;
            int r = (int)std::lround(p.palette[c * 3] * f), g = (int)std::lround(p.palette[c * 3 + 1] * f),
                b = (int)std::lround(p.palette[c * 3 + 2] * f);
            // The search stays within the colour's own ramp, so darkening can't shift it to
            // another hue. The last ramp stops short of the transparent key, or a shaded colour
            // could turn into a hole.
            int to = ramp == 15 ? DEMO_TRANSPARENT - 1 : ramp * 16 + 15;
            int near = nearest_colour(p.palette, r, g, b, ramp * 16, to);
            // the darkest shades of every ramp end in black
            if (f < 0.5 / 16) near = 0;
            // The key maps to itself in each shade, so transparent pixels stay transparent however
            // dark the row.
            p.shades[(size_t)s * 256 + c] = c == DEMO_TRANSPARENT ? DEMO_TRANSPARENT : (uint8_t)near;
        }
    }
    p.blend.resize(65536);
    for (int a = 0; a < 256; a++)
        for (int b = a; b < 256; b++) {
            // Each component is the average of the two, rounded up: 10 and 13 give 12. The key is
            // left out of the search so a blend can't come out transparent.
            int m = nearest_colour(p.palette, (p.palette[a * 3] + p.palette[b * 3] + 1) / 2,
                                   (p.palette[a * 3 + 1] + p.palette[b * 3 + 1] + 1) / 2,
                                   (p.palette[a * 3 + 2] + p.palette[b * 3 + 2] + 1) / 2, 0, DEMO_TRANSPARENT - 1);
            // The average doesn't depend on order, so one search fills both cells and b can start
            // at a.
            p.blend[a * 256 + b] = p.blend[b * 256 + a] = (uint8_t)m;
        }
    return p;
}

// Each character has eight bytes, one per row. The glyph takes rows 1 to 5 and bits 6 to 4, which
// leaves a blank margin around it. The top row of A, .X., is 0x20 at offset 65 * 8 + 1 = 521.
std::array<uint8_t, 1024> tiny_font() {
    std::array<uint8_t, 1024> font{};
    for (int ch = 32; ch < 128; ch++) {
        int g = ch;
        if (g >= 'a' && g <= 'z') g -= 32;
        // After lower case is folded, this skips 96 and 123 to 127, which have no glyph and stay
        // blank.
        if (g < 32 || g > 95) continue;
        for (int row = 0; row < 5; row++) {
            uint8_t bits = 0;
            for (int col = 0; col < 3; col++)
                if (GLYPHS[g - 32][row][col] == 'X') bits |= (uint8_t)(0x40 >> col);
            font[ch * 8 + 1 + row] = bits;
        }
    }
    return font;
}

// The parts are written back to back with no headers, so order and sizes are the format: 4096
// bytes of sines, 1280 of angles, 1024 of zeros, 1024 of font and 1024 of brightness tables, 8448
// in all.
std::vector<uint8_t> build_tables_dat() {
    std::vector<uint8_t> out;
    out.reserve(8448);
    const double pi = 3.14159265358979323846;
    // 2048 steps make a full turn, so entry 512 is the peak, 16384, which fits a signed 16-bit
    // value.
    for (int i = 0; i < 2048; i++) put16(out, (int32_t)std::lround(16384.0 * std::sin(2 * pi * i / 2048)));
    // The factor scales a full turn to 131072 units. The offset of 639.25 keeps all 640 entries
    // negative, the last being -33.
    for (int k = 0; k < 640; k++) put16(out, (int32_t)std::lround(131072.0 / (2 * pi) * std::atan((k - 639.25) / 160)));
    out.resize(out.size() + 1024, 0);
    auto font = tiny_font();
    out.insert(out.end(), font.begin(), font.end());
    // Sixteen curves of 64 entries, each brighter than the one before. Curve 0 has exponent 1 and
    // changes nothing; curve 8 is a square root, lifting 16 to 32. The ends 0 and 63 stay put in
    // each curve.
    for (int L = 0; L < 16; L++)
        for (int c = 0; c < 64; c++)
            out.push_back((uint8_t)std::lround(63.0 * std::pow(c / 63.0, 8.0 / (8.0 + L))));
    return out;
}

// The remap count is one byte, so at most 255 can be described. Each remap is its palette number
// followed by its table, and the five palettes come last.
std::vector<uint8_t> build_lookup_dat(const std::vector<lookup_remap>& remaps,
                                      const std::array<std::vector<uint8_t>, 5>& palettes) {
    std::vector<uint8_t> out;
    out.push_back((uint8_t)remaps.size());
    for (const auto& r : remaps) {
        out.push_back(r.palette);
        out.insert(out.end(), r.remap.begin(), r.remap.end());
    }
    for (const auto& p : palettes) {
        // Resized as a copy, so the caller's palette is untouched; an empty one becomes 768 zero
        // bytes.
        std::vector<uint8_t> pal = p;
        pal.resize(768);
        out.insert(out.end(), pal.begin(), pal.end());
    }
    return out;
}

std::vector<uint8_t> demo_lookup_dat() {
    // Palette numbers 1..8 move the brick, wood and skin ramps (clothing and
    // skins of sprites) onto another ramp, level for level; 9..16 are the
    // players' colours, 22 the default of one enemy family. Keys and locks
    // are blue (the sky ramp) at palette 0; palettes 21 and 23, the red and
    // yellow keys, move the sky ramp too, so a card, its lock and its status
    // bar icon show one colour.
    struct swap {
        uint8_t palette;
        int ramp;
    };
    const swap targets[] = {{1, RAMP_SKY},     {2, RAMP_RED},    {3, RAMP_GRASS},  {4, RAMP_GOLD},
                            {5, RAMP_PURPLE},  {6, RAMP_GREY},   {7, RAMP_ORANGE}, {8, RAMP_CYAN},
                            {9, RAMP_SKY},     {10, RAMP_RED},   {11, RAMP_GRASS}, {12, RAMP_GOLD},
                            {13, RAMP_PURPLE}, {14, RAMP_ORANGE}, {15, RAMP_CYAN}, {16, RAMP_GREY},
                            {21, RAMP_RED},    {22, RAMP_OLIVE}, {23, RAMP_GOLD}};
    std::vector<lookup_remap> remaps;
    for (const swap& t : targets) {
        lookup_remap r{t.palette, {}};
        // Only the two key palettes also move the sky ramp; in the others, sky colours map to
        // themselves.
        const bool key = t.palette == 21 || t.palette == 23;
        for (int c = 0; c < 256; c++) {
            int ramp = c / 16, level = c % 16;
            bool moved = ramp == RAMP_BRICK || ramp == RAMP_WOOD || (key && ramp == RAMP_SKY);
            // The level is kept, so shading within a sprite survives the change of ramp.
            // demo_colour also makes sure that a moved colour doesn't land on the transparent
            // index.
            r.remap[c] = moved ? demo_colour(t.ramp, level) : (uint8_t)c;
        }
        remaps.push_back(r);
    }
    // The colours don't depend on the shade count, so a single shade keeps the unused part of the
    // work small.
    const std::vector<uint8_t> base = demo_palette(1).palette;
    std::array<std::vector<uint8_t>, 5> pals;
    // Multipliers are in eighths, so 8 leaves a component as it is, and `add` lifts green and blue
    // but not red. For water, a grey of 40 becomes 20, 36, 46. Results are capped at 63, the 6-bit
    // maximum, which the night vision green needs: 60 would reach 79.
    auto tint = [&](int rm, int gm, int bm, int add) {
        std::vector<uint8_t> p = base;
        for (int c = 0; c < 256; c++) {
            int v[3] = {base[c * 3] * rm / 8, base[c * 3 + 1] * gm / 8 + add, base[c * 3 + 2] * bm / 8 + add};
            for (int k = 0; k < 3; k++) p[c * 3 + k] = (uint8_t)(v[k] > 63 ? 63 : v[k]);
        }
        return p;
    };
    pals[0] = tint(4, 6, 8, 6);    // water: blue-green
    pals[1] = tint(2, 10, 2, 4);   // night vision: green
    // The last three palettes are plain copies of the base, since the file has room for exactly
    // five.
    pals[2] = base;
    pals[3] = base;
    pals[4] = base;
    return build_lookup_dat(remaps, pals);
}
