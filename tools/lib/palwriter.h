// Writers of palette.dat, tables.dat and lookup.dat, with content of our own:
// a test palette whose shade and blend tables are simple formulas, a demo
// palette of colour ramps with real darkening and translucency, the sine and
// arctangent tables from their formulas, our tiny font and brightness ramps.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

struct palette_dat {
    std::vector<uint8_t> palette;   // 768 bytes: 6-bit R, G, B per colour
    int16_t shadecount = 32;
    std::vector<uint8_t> shades;    // shadecount rows of 256 colours
    std::vector<uint8_t> blend;     // 65536: [a * 256 + b]
};
std::vector<uint8_t> build_palette_dat(const palette_dat& p);

// Test palette: colour c is (c >> 2, (c * 3) & 63, 63 - (c >> 2)); shade row s
// maps c to (c + s) & 255 (row 0 is the identity); blend [a * 256 + b] is
// (a + 2 b) & 255, so the order of the two colours shows.
palette_dat test_palette(int16_t shadecount = 32);

// Demo palette: 16 ramps of 16 levels, colour ramp * 16 + level (level 0 the
// darkest). Colour 255 (the last magenta) is the transparent key. Shade row s
// of n darkens each colour within its ramp to (n - s) / n of its brightness;
// blending picks the colour nearest the mean of the two.
enum demo_ramp : int {
    RAMP_GREY, RAMP_BRICK, RAMP_WOOD, RAMP_SAND, RAMP_GRASS, RAMP_OLIVE, RAMP_SKY, RAMP_STEEL,
    RAMP_GOLD, RAMP_ORANGE, RAMP_PURPLE, RAMP_SKIN, RAMP_MOSS, RAMP_CYAN, RAMP_RED, RAMP_MAGENTA,
};
inline constexpr uint8_t DEMO_TRANSPARENT = 255;
palette_dat demo_palette(int16_t shadecount = 32);
// Colour index of a ramp level (level clamped to 0..15; magenta stops at 254).
uint8_t demo_colour(int ramp, int level);

// tables.dat (8448 bytes): sine = round(16384 sin(2 pi i / 2048)); arctangent
// entry k = round(131072 / (2 pi) * atan((k - 639.25) / 160)) for k < 640, so
// that entry 640 (the mirror of 639) still gives angle 0 for a level vector;
// the tiny font; brightness row 0 the identity, row L = 63 (c / 63)^(8 / (8 + L)).
std::vector<uint8_t> build_tables_dat();
// The tiny font alone (128 glyphs x 8 rows; columns in bits 0x40, 0x20, 0x10).
std::array<uint8_t, 1024> tiny_font();

// lookup.dat: remap entries (palette number, 256 colours) and five palettes
// (water, night, title 2, title 1, end) of 768 bytes.
struct lookup_remap {
    uint8_t palette;
    std::array<uint8_t, 256> remap;
};
std::vector<uint8_t> build_lookup_dat(const std::vector<lookup_remap>& remaps,
                                      const std::array<std::vector<uint8_t>, 5>& palettes);
// Demo remaps for palette numbers 1..8 (ramp swaps: blue, red, green, gold,
// purple, grey, orange, cyan versions of the brick, wood and skin ramps) and
// tinted palettes (water blue, night green, titles and end as the base).
std::vector<uint8_t> demo_lookup_dat();
