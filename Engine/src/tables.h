// Math tables (sine, arctangent, square roots, reciprocals), the tiny font,
// the palette with its shade and translucency tables, brightness, and the
// engine's video-mode entry and shutdown. Program state: filled once at
// start-up (init_math_tables, read_palette_file), read by the renderer, the
// geometry queries and the game.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int32_t SINETABLESIZE = 2048;        // angle units per turn
inline constexpr int32_t ARCTANTABLESIZE = 1280;
inline constexpr int32_t ARCTANSTORED = 640;          // entries 0..639 stored, the rest mirrored
inline constexpr int32_t TABLESDATSIZE = 8448;
inline constexpr int32_t PALETTEBYTES = 768;          // 256 colours of 6-bit R, G, B
inline constexpr int32_t BLENDTABLESIZE = 65536;
inline constexpr int32_t MAXPALOOKUPS = 256;          // palette numbers of the shade tables
inline constexpr int32_t BRIGHTNESSLEVELS = 16;

extern int16_t sinelookup[SINETABLESIZE];       // amplitude 16384; cosine(a) = sinelookup[(a + 512) & 2047]
extern int16_t arctanlookup[ARCTANTABLESIZE];   // entry 1279 - k = -(entry k)
extern uint16_t sqrtroots[4096];
extern uint16_t sqrtshift[4352];                // low byte: argument shift, high byte: root shift
extern int32_t reciprocaltable[2048];           // 2^41 / (2048 + j)
extern uint8_t tinyfont[1024];                  // 128 glyphs of 8 rows, columns in bits 0x40..0x08
extern uint8_t brightnesstable[BRIGHTNESSLEVELS][64];
extern uint8_t basepalette[PALETTEBYTES];
extern int16_t shadecount;                      // rows per shade table
extern uint8_t* shadetables[MAXPALOOKUPS];      // shadecount rows of 256 colours; [0] from palette.dat
extern uint8_t* blendtable;                     // [a * 256 + b]
extern uint8_t paletteloaded;
extern int32_t brightnesslevel;
// The hardware palette last built by apply_brightness: 256 x {blue, green, red, 0}, values 0..63.
extern uint8_t brightnesspalette[256 * 4];
// Why the last read of tables.dat or palette.dat failed, naming the file.
extern char tableserror[200];

// Reads tables.dat, once per run (the root and reciprocal tables are built
// when the program loads).
// Returns 0, or -1 (message in tableserror and the log) when tables.dat is
// missing or too short; the tables it would have filled stay zero.
int init_math_tables();
// Reads tables.dat (game folder first); the part of init_math_tables that
// tests and tools may repeat.
int read_tables_file();
// Takes the tables from an image of tables.dat (at least 8448 bytes);
// -1 with tableserror set when it is too short.
int load_tables_image(const uint8_t* data, size_t length);
// Reads palette.dat: palette, shade table of palette 0, translucency table.
// Returns 0, or -1 with tableserror set (missing, short, or a shade count
// below 1); nothing is changed then.
int read_palette_file();
// Engine reset of these tables: no shade tables, no palette, no tile pixels.
void reset_engine_tables();

// Square root from the tables: within 9 of the exact root.
inline int32_t table_sqrt(uint32_t v) {
    uint16_t s = v < (1u << 24) ? sqrtshift[v >> 12] : sqrtshift[4096 + (v >> 24)];
    return sqrtroots[v >> (s & 0xFF)] >> (s >> 8);
}
// About 2^30 / x from the float form of x (2^29 for 0).
int32_t approx_reciprocal(int32_t x);

// Level 0..15 (taken as an unsigned byte, limited to 15) applied to a 6-bit
// palette of 768 bytes; builds brightnesspalette and uploads it.
void apply_brightness(int32_t level, const uint8_t* palette);
// apply_brightness(brightnesslevel, basepalette): the display driver's hook after a mode change.
void apply_base_brightness();
// Sets the video mode through the display driver; its result.
int32_t enter_video_mode(int32_t width, int32_t height);
// Frees the palette tables and the cache, closes the art file, ends video.
void engine_shutdown();
