// The renderer's own state and internal calls, shared by its passes: the view
// scan and groups (view_scan.cpp, wall_groups.cpp), the column and span loops
// (walls.cpp, spanloops.cpp), flats, skies and slopes (flats.cpp), the mask and
// sprite passes (masks.cpp, sprites.cpp), screen sprites and the 2D map.
// Nothing outside Engine/src/render includes this header.
//
// Lifetimes:
//   program  - set by set_render_frame / set_view_window / set_view_aspect,
//              kept between views (view window, aspect, persistent tables);
//   view     - reset at the start of every render_view and read by the mask
//              pass that follows it (camera, column limits, scan lists);
//   part     - set for one wall part, plane or sprite and read by the column
//              and span loops it calls.
// All column arrays are indexed by view column (0 .. viewwidth - 1) and hold
// rows relative to viewtop, unless said otherwise.
#pragma once
#include <cstdint>
#include <cstring>

#include "render.h"
#include "fixmath.h"
#include "world.h"

// ---- limits ----
inline constexpr int32_t MAXPROJWALLS = 2048;
inline constexpr int32_t SPRITEWALLSLOT = MAXPROJWALLS - 1;  // reserved for wall sprites; the scan stops at 2047
inline constexpr int32_t MAXWALLGROUPS = 2048;
inline constexpr int32_t SCANSTACKSIZE = 256;
inline constexpr int32_t MAXMASKEDWALLS = 2048;
inline constexpr int32_t MAXSPRITECLIPS = 2048;
inline constexpr int32_t SPRITECLIPROWS = 131072;
inline constexpr int32_t SLOPESHADECACHESIZE = 16384;
// Rows of any target: the frame, or a tile view of up to MAXYDIM rows.
inline constexpr int32_t MAXVIEWROWS = MAXYDIM + 1;
// flatrowdepth and rowinverse: fixed size, centre fixed, so tile views taller
// than the screen and extreme horizons stay inside them.
inline constexpr int32_t ROWTABLESIZE = 4 * MAXVIEWROWS;
inline constexpr int32_t ROWTABLECENTRE = 2 * MAXVIEWROWS;
inline constexpr int32_t NEARPLANE = 256;
inline constexpr int32_t RENDER_MAXTILES = 9216;  // tile numbers outside 0..9215 draw tile 0
static_assert(SPRITECLIPROWS >= 32 * MAXXDIM);

// ---- program state: target, view window and persistent tables ----
extern int32_t targetwidth, targetheight;   // the frame's size, or a tile view's during a redirection
extern uint8_t renderframebound;            // set once set_render_frame succeeded
// Drops an active tile redirection without restoring it (a new frame was bound).
void forget_render_redirection();
extern int32_t viewoffset;                  // byte offset of the view's top-left pixel in the target
extern int16_t columnstarttop[MAXXDIM];     // per frame column: first open row (absolute)
extern int16_t columnstartbottom[MAXXDIM];  // per frame column: last open row + 1 (absolute)
extern int16_t columnangle[MAXXDIM];        // angle of each view column relative to the view direction
extern int32_t flatrowdepth[ROWTABLESIZE];
extern int32_t rowinverse[ROWTABLESIZE];
// Inputs of the last rebuild of columnangle (width, range) and the row tables
// (2^32 / viewyaspect); -1 forces a rebuild.
extern int32_t lastangleviewwidth, lastangleviewrange, lastrowinvyaspect;

// n / d, truncating toward zero, for a wide n and a nonzero 64-bit d: one
// 64-bit division when n fits in 64 bits (nearly always), the 128-bit library
// division, many times slower, only when it does not.
inline int128_t div_wide64(int128_t n, int64_t d) {
    if (n == (int64_t)n && !(n == INT64_MIN && d == -1)) return (int64_t)n / d;
    return n / d;
}

// Clamped index into flatrowdepth / rowinverse for a view row.
inline int32_t row_table_index(int32_t row, int32_t horizon) {
    int64_t i = (int64_t)ROWTABLECENTRE + row - horizon;
    return i < 0 ? 0 : i >= ROWTABLESIZE ? ROWTABLESIZE - 1 : (int32_t)i;
}

// ---- view state (reset by render_view) ----
extern int32_t camerax, cameray, cameraz;
extern int16_t cameraangle, camerasector;
extern int32_t camerahorizon;
extern int32_t viewsine, viewcosine, rangesine, rangecosine;
extern int32_t horizonrow;          // row of the horizon relative to viewtop
extern int32_t planetopfactor, planebottomfactor;  // the plane factors of clip_plane_rows
extern int32_t wallshadescale, spriteshadescale, flatshadescale, skyshadescale;
extern uint8_t* viewpixels;         // drawtarget + viewoffset
extern uint8_t cameraunderceiling, cameraabovefloor;

extern int16_t columntop[MAXXDIM], columnbottom[MAXXDIM];  // open rows [top, bottom); closed: 1, 0
extern int32_t opencolumns;
extern uint8_t sectordrawnbits[MAXSECTORS / 8];
extern int16_t scanstack[SCANSTACKSIZE];
extern int32_t scanstackcount;

// A wall of a scanned sector turned to view space, clipped and projected.
struct projwallrec {
    int16_t wall, sector;
    int32_t x1, x2;           // first and last view column, inclusive
    int32_t z1, z2;           // depths at x1 and x2 after clipping
    int32_t x1v, y1v, x2v, y2v;  // unclipped view-space ends
    int16_t next;             // next projected wall of the run, -1 ends it
};
extern projwallrec projwalls[MAXPROJWALLS];
extern int32_t projwallcount;
extern int16_t groupfirst[MAXWALLGROUPS], grouplast[MAXWALLGROUPS];
extern int32_t wallgroupcount;

extern int16_t maskedwalls[MAXMASKEDWALLS];  // projected walls with a masked layer, front to back
extern int16_t maskedwallcount;

// Sprite-clip record kinds: the wall hides everything behind it in its
// columns; its columns' top rows are stored; its columns' bottom rows are stored.
inline constexpr uint8_t CLIP_HIDDEN = 0, CLIP_TOPROWS = 1, CLIP_BOTTOMROWS = 2;
struct spritecliprec {
    int32_t projwall;
    uint8_t kind;
    int32_t offset;  // into spritecliprows, entries for columns x1..x2 of the wall
};
extern spritecliprec spriteclips[MAXSPRITECLIPS];
extern int32_t spriteclipcount;
extern int16_t spritecliprows[SPRITECLIPROWS];
extern int32_t spriteclipfill;

// ---- per-column scratch of the wall and mask passes ----
extern int16_t ceilingedge[MAXXDIM], flooredge[MAXXDIM];
extern int16_t nextceilingedge[MAXXDIM], nextflooredge[MAXXDIM];
extern int32_t columnwalldepth[MAXXDIM], columntexcol[MAXXDIM];
extern int16_t masktoprow[MAXXDIM], maskbottomrow[MAXXDIM];  // rows [top, bottom) of masked columns

// ---- wall-part state (read by the column loops) ----
extern int16_t parttile;        // animated, range-checked
extern int32_t partflags, partxpan, partypan, partshade, partpalette, partvisibility;
extern int16_t partheightshift;
extern int32_t partvstep, partvorigin;
extern int32_t blendorder;      // 0: blendtable[screen << 8 | new], 1: [new << 8 | screen]

// ---- four-column loop registers ----
extern const uint8_t* column4texels[4];
extern uint32_t column4v[4];
extern int32_t column4step[4];
extern const uint8_t* column4shade[4];

// ---- flat state ----
extern int32_t rowstartcolumn[MAXVIEWROWS];
extern const uint8_t* slopeshadecache[SLOPESHADECACHESIZE];

// Span loop state shared by the three span loops: the texels of a flat stored
// column by column, 2^spanxbits columns of 2^spanybits texels (the texel of
// (u, v) is ((u >> (32 - xbits)) << ybits) | (v >> (32 - ybits))), the steps
// of u and v per pixel, and the palette's shade tables.
extern const uint8_t* spantexels;
extern int32_t spanxbits, spanybits;
extern uint32_t spanustep, spanvstep;
extern const uint8_t* spanshadebase;

// ---- eight columns as lanes ----
// Column walks that test or narrow row limits take eight columns a step as
// lanes of int16 vectors (one compare and select for eight data-dependent
// branches). Every row value they handle is an int16 already (column limits,
// plane edges, rows 0..viewheight <= MAXVIEWROWS), and column numbers fit too.
typedef int16_t i16x8 __attribute__((vector_size(16)));
inline constexpr int32_t LANES = 8;
static_assert(MAXXDIM >= LANES && MAXXDIM <= INT16_MAX && MAXVIEWROWS <= INT16_MAX);
inline const i16x8 lanenumbers = {0, 1, 2, 3, 4, 5, 6, 7};
inline i16x8 load_lanes(const int16_t* p) {
    i16x8 v;
    memcpy(&v, p, sizeof v);
    return v;
}
inline void store_lanes(int16_t* p, i16x8 v) { memcpy(p, &v, sizeof v); }
// Lanes of a where the mask lane is all ones, of b where it is zero.
inline i16x8 select_lanes(i16x8 mask, i16x8 a, i16x8 b) { return (mask & a) | (~mask & b); }
inline i16x8 max_lanes(i16x8 a, i16x8 b) { return select_lanes(a > b, a, b); }
inline i16x8 min_lanes(i16x8 a, i16x8 b) { return select_lanes(a < b, a, b); }
inline i16x8 splat_lanes(int32_t v) { return i16x8{} + (int16_t)v; }
// The first column of the eight at..at + 7 that start at x, pulled back so
// that all eight lie inside a column array (x < MAXXDIM).
inline int32_t lane_window(int32_t x) { return x <= MAXXDIM - LANES ? x : MAXXDIM - LANES; }
// The lanes of the window at `at` that are columns x1..x2.
inline i16x8 lanes_within(int32_t at, int32_t x1, int32_t x2) {
    const i16x8 col = lanenumbers + (int16_t)at;
    return (col >= (int16_t)x1) & (col <= (int16_t)x2);
}
// A mask (lanes all ones or zero) as two words of four lanes each.
struct lanewords {
    uint64_t w[2];
};
inline lanewords mask_words(i16x8 m) {
    lanewords l;
    memcpy(l.w, &m, sizeof m);
    return l;
}
inline bool any_lane(i16x8 m) {
    const lanewords l = mask_words(m);
    return (l.w[0] | l.w[1]) != 0;
}
inline int32_t first_lane(i16x8 m) {
    const lanewords l = mask_words(m);
    return l.w[0] ? __builtin_ctzll(l.w[0]) / 16 : 4 + __builtin_ctzll(l.w[1]) / 16;
}
inline int32_t last_lane(i16x8 m) {
    const lanewords l = mask_words(m);
    return l.w[1] ? 4 + (63 - __builtin_clzll(l.w[1])) / 16 : (63 - __builtin_clzll(l.w[0])) / 16;
}

// ---- helpers shared by the passes (render_util.cpp) ----
// Shift left by n, or right by -n when n is negative (texture scale shifts
// that the formulas can drive below zero for large tiles).
inline int32_t shift_signed(int32_t v, int32_t n) {
    if (n >= 0) return n >= 32 ? 0 : shl(v, n);
    return -n >= 32 ? (v < 0 ? -1 : 0) : sar(v, -n);
}
// The tile a wall, plane or sprite draws: animated by animclock, and tile 0
// when the number lies outside 0..9215 before or after the animation.
int16_t resolve_draw_tile(int32_t tile);
// Prepares a tile for drawing: raises its lock to 199, marks it in
// tilemarkbits, loads it. Returns its pixels, or null when it has no size or
// cannot be loaded.
const uint8_t* prepare_draw_tile(int16_t tile);
// First shade row of a palette: palette 0's when that palette has no tables.
const uint8_t* palette_shade_tables(int32_t palette);
// Shade row for shade level s (clamped to 0 .. shadecount - 1) of a palette.
const uint8_t* shade_row(int32_t palette, int32_t s);
// log2 of a tile height rounded up, from tilesizelog2 (>= 1): the vertical
// wrap of wall and sky textures is 2^h rows.
int32_t tile_height_bits(int16_t tile);
// Texels of texture column c (0 <= c < width) of a tile whose columns are
// read 2^h rows deep: rows past the tile's data wrap to its start, so the last
// columns never read outside it. Valid until the next call with another tile.
struct walltexture {
    const uint8_t* pixels;
    int32_t width, height, hbits;
    int32_t safecolumns;       // columns that can be read 2^h deep in place
    const uint8_t* tail;       // copy of the end of the tile plus its wrap
    int32_t tailstart;         // offset in the tile of tail[0]
};
int setup_wall_texture(walltexture& t, int16_t tile);
inline const uint8_t* wall_texture_column(const walltexture& t, int32_t c) {
    return c < t.safecolumns ? t.pixels + (int64_t)c * t.height
                             : t.tail + ((int64_t)c * t.height - t.tailstart);
}
// Texels of a flat (or floor sprite) addressed by xb, yb bits: the tile
// itself, or a wrapped copy when 2^(xb+yb) exceeds its size.
const uint8_t* flat_texels(const uint8_t* pixels, int32_t width, int32_t height, int32_t xb, int32_t yb);

// ---- view scan (view_scan.cpp) ----
void gather_sector_walls(int32_t sector);

// Side of (px, py) to the line (x1, y1)->(x2, y2), scaled down by 4: its sign
// is what counts (exact, saturated to 64 bits, which keeps the sign).
inline int64_t depth_line_side(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int32_t px, int32_t py) {
    return clamp64((wide_mul((int64_t)py - y1, x1 - x2) + wide_mul((int64_t)px - x1, y2 - y1)) >> 2);
}
// A wall's line for depth ordering: its first point and the first point of
// the next wall.
struct depthpoints {
    int32_t x1, y1, x2, y2;
};
// Depth order of wall a against wall b: 1 when a is nearer the camera, 0 when
// b is, -1 when the two lie on one line, -2 when each crosses the other's
// line. camera_a() and camera_b() give the camera's side to each line, asked
// only when needed: the wall pass works them out, the mask pass keeps them
// per record.
template <typename CameraA, typename CameraB>
inline int order_depth_lines(const depthpoints& a, const depthpoints& b, CameraA camera_a, CameraB camera_b) {
    int64_t s1 = depth_line_side(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1);
    int64_t s2 = depth_line_side(a.x1, a.y1, a.x2, a.y2, b.x2, b.y2);
    if (s1 == 0 && s2 == 0) return -1;
    if (s1 == 0) s1 = s2;
    if (s2 == 0) s2 = s1;
    if ((s1 ^ s2) >= 0) return ((~camera_a()) ^ s1) < 0 ? 1 : 0;
    int64_t t1 = depth_line_side(b.x1, b.y1, b.x2, b.y2, a.x1, a.y1);
    int64_t t2 = depth_line_side(b.x1, b.y1, b.x2, b.y2, a.x2, a.y2);
    if (t1 == 0 && t2 == 0) return -1;
    if (t1 == 0) t1 = t2;
    if (t2 == 0) t2 = t1;
    if ((t1 ^ t2) < 0) return -2;
    return (camera_b() ^ t1) < 0 ? 1 : 0;
}
int compare_wall_depth(int32_t p, int32_t q);
int compare_group_depth(int32_t a, int32_t b);
// View-space lateral x and depth y of a world point.
void view_space_point(int32_t px, int32_t py, int32_t& x, int32_t& y);

// ---- wall groups and plane edges (wall_groups.cpp) ----
void draw_wall_group(int32_t g);
int clip_plane_rows(int16_t* edge, int32_t pw, int32_t height);
int project_plane_edge(int16_t* edge, int32_t pw, int32_t sector, int32_t isfloor);
void compute_wall_texcols(int32_t pw, const wallrec* wall);
// Sets partvisibility from a shading scale and a sector's visfactor.
int32_t scale_visibility(int32_t scale, int32_t sector);
// Wall-part state for drawing one part of a wall (walls and masked walls):
// tile, flags, pans, shade and palette from `src`, the vertical repeat of the
// drawn wall, and the z where texture row 0 (plus panning) meets the wall.
void set_wall_part(const wallrec& src, int32_t tile, int32_t yscale, int32_t anchorz, int32_t sector);

// ---- the mask pass's store of masked walls (masks.cpp) ----
// Called by draw_wall_group at the end of a portal wall's drawing: when the
// wall was just listed in maskedwalls, keeps its plane edges (ceilingedge,
// flooredge), the other sector's where `rawnext` says nextceilingedge (bit 1)
// or nextflooredge (bit 2) holds them as projected, and, when `texcols`, its
// texture columns and depths for the mask pass, which would otherwise compute
// them again.
void note_masked_wall(int32_t pw, bool texcols, int rawnext);

// ---- column drawers (walls.cpp) ----
void draw_wall_columns(int32_t x1, int32_t x2, const int16_t* topedge, const int16_t* bottomedge,
                       const int32_t* depth, const int32_t* texcol);
void draw_masked_columns(int32_t x1, int32_t x2);
void draw_translucent_columns(int32_t x1, int32_t x2);
// Inner loops: n + 1 pixels down from dest, texel row v >> (partheightshift & 31).
uint32_t draw_column(int32_t step, const uint8_t* shade, int32_t n, uint32_t v, const uint8_t* texels,
                     uint8_t* dest);
uint32_t draw_column_masked(int32_t step, const uint8_t* shade, int32_t n, uint32_t v,
                            const uint8_t* texels, uint8_t* dest);
uint32_t draw_column_translucent(int32_t step, const uint8_t* shade, int32_t n, uint32_t v,
                                 const uint8_t* texels, uint8_t* dest);
// Four adjacent columns from dest for `rows` rows, from the column4 registers
// (whose v values advance).
void draw_columns4(int32_t rows, uint8_t* dest);
void draw_columns4_masked(int32_t rows, uint8_t* dest);
// Set when the four-column loops are replaced by one-column loops (tests
// compare the two paths).
extern bool singlecolumnloops;

// ---- flats, sky, slopes (flats.cpp) ----
void draw_flat_ceiling(int32_t x1, int32_t x2, int32_t sector);
void draw_flat_floor(int32_t x1, int32_t x2, int32_t sector);
void draw_sky_columns(int32_t flags, int32_t isfloor, int32_t group);
void draw_sloped_flat(int32_t x1, int32_t x2, int32_t sector, int32_t isfloor);
void draw_flat_row(int32_t x, int32_t row);
void draw_flat_row_masked(int32_t x, int32_t row);

// ---- span loops and buffer routines (spanloops.cpp) ----
// n + 1 pixels leftward from dest; u and v fall by the span steps per pixel;
// the pixel is spanshadebase[shadeoffset + texel].
void draw_span_backward(int32_t n, int32_t shadeoffset, uint32_t v, uint32_t u, uint8_t* dest);
// count pixels rightward from dest; u and v rise by the span steps; texel 255
// leaves the pixel; the translucent loop blends in the order of blendorder.
void draw_span_masked(uint32_t u, int32_t count, uint32_t v, uint8_t* dest, const uint8_t* shade);
void draw_span_translucent(uint32_t u, int32_t count, uint32_t v, uint8_t* dest, const uint8_t* shade);
void fill_pattern32(uint8_t* dest, int32_t nbytes, uint32_t value);
void fill_shorts_stepped(int16_t* dest, int32_t n, int32_t start, int32_t step);
void copy_bytes_forward(const uint8_t* src, uint8_t* dest, int32_t n);
