// The engine's 2D services: the one-pixel line of the line map, the tiny debug
// text, and the textured overhead map (seen floors and their floor sprites from
// above). Called by the game's overhead map and debug screens. Cost: per map
// polygon one clip and a row scan with two additions per pixel.
#include <SDL/SDL.h>

#include <algorithm>
#include <cstring>

#include "engine_hooks.h"
#include "fixmath.h"
#include "render/render_local.h"
#include "render/screen.h"
#include "sdl_driver.h"
#include "tables.h"
#include "tiles.h"
#include "world.h"

namespace {

// ---- 2D line ----

// The line stepper in 1/4096 pixel: sets (x >> 12, row) for each row (or
// column) centre it passes, within the column limits of that screen column.
inline void line_pixel(int64_t col, int64_t row, uint8_t colour) {
    if (col < 0 || col >= framewidth || col >= MAXXDIM) return;   // the right bound maps to one column past the window
    if (row < columnstarttop[col] || row >= columnstartbottom[col]) return;
    drawtarget[rowoffsets[row] + col] = colour;
}

}  // namespace

void draw_line_2d(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour) {
    if (!drawtarget || !shadetables[0]) return;
    const int64_t left = (int64_t)viewleft << 12, right = ((int64_t)viewright + 1) << 12;
    const int64_t top = (int64_t)viewtop << 12, bottom = ((int64_t)viewbottom + 1) << 12;
    int64_t ax = x1, ay = y1, bx = x2, by = y2;
    if ((ax < left && bx < left) || (ax > right && bx > right)) return;
    if ((ay < top && by < top) || (ay > bottom && by > bottom)) return;
    const int64_t dx = bx - ax, dy = by - ay;
    // clip each end beyond an x bound to it, then likewise in y
    auto clipx = [&](int64_t& px, int64_t& py, int64_t bound) { py += dy * (bound - px) / dx; px = bound; };
    auto clipy = [&](int64_t& px, int64_t& py, int64_t bound) { px += dx * (bound - py) / dy; py = bound; };
    if (dx != 0) {
        if (ax < left) clipx(ax, ay, left); else if (ax > right) clipx(ax, ay, right);
        if (bx < left) clipx(bx, by, left); else if (bx > right) clipx(bx, by, right);
    }
    if (dy != 0) {
        if (ay < top) clipy(ax, ay, top); else if (ay > bottom) clipy(ax, ay, bottom);
        if (by < top) clipy(bx, by, top); else if (by > bottom) clipy(bx, by, bottom);
    }
    const uint8_t c = shadetables[0][colour];
    if ((dx < 0 ? -dx : dx) < (dy < 0 ? -dy : dy)) {
        if (ay > by) { std::swap(ax, bx); std::swap(ay, by); }
        const int64_t s = dx * 4096 / dy;
        int64_t x = ax + (((2047 - ay) & 4095) * s >> 12);
        for (int64_t row = (ay + 2048) >> 12, end = (by + 2048) >> 12; row < end; row++, x += s)
            line_pixel(x >> 12, row, c);
    } else if (dx != 0) {
        if (ax > bx) { std::swap(ax, bx); std::swap(ay, by); }
        const int64_t s = dy * 4096 / dx;
        int64_t y = ay + (((2047 - ax) & 4095) * s >> 12);
        for (int64_t col = (ax + 2048) >> 12, end = (bx + 2048) >> 12; col < end; col++, y += s)
            line_pixel(col, y >> 12, c);
    }
}

// ---- tiny text ----

// Shows the rectangle on the screen surface at once (nothing to show while a
// tile is the target or for an empty rectangle, which SDL would take as the whole screen).
static void tinytext_default_update(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (screensurface && displaykind != 2 && w > 0 && h > 0) SDL_UpdateRect(screensurface, x, y, (Uint32)w, (Uint32)h);
}
void (*tinytext_update_rect)(int32_t x, int32_t y, int32_t w, int32_t h) = tinytext_default_update;

void draw_tiny_text_direct(int32_t x, int32_t y, std::string_view text) {
    if (!drawtarget) return;
    const int64_t len = (int64_t)text.size();
    // Glyph columns start at x, so the text lies inside the rectangle that is
    // shown and a text at x = 0 never writes before the frame.
    for (int64_t i = 0; i < len; i++) {
        const uint8_t ch = (uint8_t)text[i] & 127;   // the font has 128 glyphs
        for (int j = 0; j < 8; j++) {
            const int64_t row = (int64_t)y + j;
            if (row < 0 || row >= frameheight) continue;
            const uint8_t bits = tinyfont[ch * 8 + j];
            for (int k = 0; k < 4; k++) {
                const int64_t col = (int64_t)x + 4 * i + k;
                if ((bits & (0x40 >> k)) && col >= 0 && col < framewidth) drawtarget[rowoffsets[row] + col] = 31;
            }
        }
    }
    // the shown rectangle, cut to the screen
    int64_t rx1 = std::max<int64_t>(x, 0), ry1 = std::max<int64_t>(y, 0);
    int64_t rx2 = std::min<int64_t>((int64_t)x + 4 * len, framewidth), ry2 = std::min<int64_t>((int64_t)y + 8, frameheight);
    if (rx2 < rx1) rx2 = rx1;
    if (ry2 < ry1) ry2 = ry1;
    if (rx1 > framewidth || ry1 > frameheight) return;
    if (tinytext_update_rect) tinytext_update_rect((int32_t)rx1, (int32_t)ry1, (int32_t)(rx2 - rx1), (int32_t)(ry2 - ry1));
}

// ---- overhead floor map ----

namespace {

// Points of the polygon being drawn: each with the index of the next point of
// its loop, so inner loops (pillars) stay separate. Clipping can add points;
// a polygon that would outgrow the table loses its extra points.
constexpr int MAXMAPPOINTS = 4 * MAXWALLS;
int32_t mapx[MAXMAPPOINTS], mapy[MAXMAPPOINTS], mapnext[MAXMAPPOINTS];
int32_t clipx[MAXMAPPOINTS], clipy[MAXMAPPOINTS], clipnext[MAXMAPPOINTS];
int32_t mappoints;

// Span crossings per row; the map allows more than the 21 a row of the old
// fill held, and a row beyond that drops its extra crossings.
constexpr int MAXCROSSINGS = 64;
int16_t rowstarts[MAXYDIM][MAXCROSSINGS], rowends[MAXYDIM][MAXCROSSINGS];
uint8_t rowstartcount[MAXYDIM], rowendcount[MAXYDIM];

int16_t mapsprites[MAXSPRITES];
int32_t mapspritecount;

// window of the map in 1/4096 pixel (inclusive)
int32_t winleft, winright, wintop, winbottom;

inline int outcode(int32_t x, int32_t y) {
    return (x > winright ? 1 : 0) | (x < winleft ? 2 : 0) | (y < wintop ? 4 : 0) | (y > winbottom ? 8 : 0);
}

// Clips the loops of mapx/mapy/mapnext against one window edge into
// clipx/clipy/clipnext, then copies back. Returns the new point count.
template <class Inside, class Cross>
int32_t clip_loops(int32_t n, Inside inside, Cross cross) {
    int32_t m = 0;
    static uint8_t done[MAXMAPPOINTS];
    std::memset(done, 0, (size_t)n);
    for (int32_t start = 0; start < n; start++) {
        if (done[start]) continue;
        const int32_t first = m;
        int32_t i = start;
        // walk one loop (bounded by n steps in case a link is broken)
        for (int32_t steps = 0; steps < n && !done[i]; steps++) {
            done[i] = 1;
            const int32_t j = mapnext[i];
            const bool ini = inside(mapx[i], mapy[i]), inj = inside(mapx[j], mapy[j]);
            if (ini && m < MAXMAPPOINTS) { clipx[m] = mapx[i]; clipy[m] = mapy[i]; clipnext[m] = m + 1; m++; }
            if (ini != inj && m < MAXMAPPOINTS) {
                cross(mapx[i], mapy[i], mapx[j], mapy[j], clipx[m], clipy[m]);
                clipnext[m] = m + 1;
                m++;
            }
            i = j;
        }
        if (m - first < 3) m = first;            // a loop cut to a sliver draws nothing
        else clipnext[m - 1] = first;
    }
    std::copy(clipx, clipx + m, mapx);
    std::copy(clipy, clipy + m, mapy);
    std::copy(clipnext, clipnext + m, mapnext);
    return m;
}

inline int32_t lerp_at(int32_t a1, int32_t a2, int32_t b1, int32_t b2, int32_t bound) {
    const int64_t d = (int64_t)b1 - a1;
    if (d == 0) return a2;
    return (int32_t)((int64_t)a2 + ((int64_t)b2 - a2) * ((int64_t)bound - a1) / d);
}

// Clips the current polygon against the window edges named in `codes`.
int32_t clip_overhead_polygon(int32_t n, int codes) {
    if (codes & 2) n = clip_loops(n, [](int32_t x, int32_t) { return x >= winleft; },
                                  [](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t& ox, int32_t& oy) {
                                      ox = winleft; oy = lerp_at(x1, y1, x2, y2, winleft); });
    if (codes & 1) n = clip_loops(n, [](int32_t x, int32_t) { return x <= winright; },
                                  [](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t& ox, int32_t& oy) {
                                      ox = winright; oy = lerp_at(x1, y1, x2, y2, winright); });
    if (codes & 4) n = clip_loops(n, [](int32_t, int32_t y) { return y >= wintop; },
                                  [](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t& ox, int32_t& oy) {
                                      oy = wintop; ox = lerp_at(y1, x1, y2, x2, wintop); });
    if (codes & 8) n = clip_loops(n, [](int32_t, int32_t y) { return y <= winbottom; },
                                  [](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t& ox, int32_t& oy) {
                                      oy = winbottom; ox = lerp_at(y1, x1, y2, x2, winbottom); });
    return n;
}

// Tests the polygon against the window and clips it. Returns false when nothing of it is left.
bool clip_map_polygon() {
    int all = 15, any = 0;
    for (int32_t i = 0; i < mappoints; i++) {
        const int c = outcode(mapx[i], mapy[i]);
        all &= c;
        any |= c;
    }
    if (mappoints < 3 || all) return false;
    if (any) mappoints = clip_overhead_polygon(mappoints, any);
    return mappoints >= 3;
}

// The texture walk of one polygon: U = Xr + dx X1 and V = dx Y1 - Yr per
// pixel, Xr and Yr stepping by X2' and Y2' per row. The texel is found from the
// top bits of U (column) and V (row).
struct mapspan {
    int32_t x0, y0, x1, y1, x2, y2;   // origins and vectors, 32-bit fractions
    const uint8_t* texels;
    int32_t tw, th;                   // tile size
    int colbits, rowbits;             // bits of U and V that select the texel
    const uint8_t* shade;
    int kind;                         // 0 opaque floor, 1 masked sprite, 2 translucent, 3 translucent reversed
};

inline uint32_t topbits(uint32_t v, int n) { return n > 0 ? v >> (32 - n) : 0; }

void draw_map_span(const mapspan& s, int32_t row, int32_t xa, int32_t xb, int32_t xr, int32_t yr) {
    uint8_t* dest = drawtarget + rowoffsets[row];
    const int32_t cx = (framewidth >> 1) - 1;
    for (int32_t x = xa; x <= xb; x++) {
        const int32_t dx = x - cx;
        const uint32_t u = (uint32_t)xr + (uint32_t)dx * (uint32_t)s.x1;
        const uint32_t v = (uint32_t)dx * (uint32_t)s.y1 - (uint32_t)yr;
        const uint32_t col = std::min<uint32_t>(topbits(u, s.colbits), (uint32_t)s.tw - 1);
        const uint32_t r = std::min<uint32_t>(topbits(v, s.rowbits), (uint32_t)s.th - 1);
        const uint8_t t = s.texels[(size_t)col * (size_t)s.th + r];
        if (s.kind == 0) { dest[x] = s.shade[t]; continue; }
        if (t == 255) continue;
        if (s.kind == 1) dest[x] = s.shade[t];
        else if (s.kind == 2) dest[x] = blendtable[(dest[x] << 8) | s.shade[t]];
        else dest[x] = blendtable[(s.shade[t] << 8) | dest[x]];
    }
}

// Fills the current polygon (fill_overhead_polygon): per row, the crossings of
// upward edges start spans and those of downward edges end them.
void fill_overhead_polygon(const mapspan& s) {
    int32_t ylo = INT32_MAX, yhi = INT32_MIN;
    for (int32_t i = 0; i < mappoints; i++) { ylo = std::min(ylo, mapy[i]); yhi = std::max(yhi, mapy[i]); }
    const int32_t rowlimit = std::min<int32_t>(frameheight, MAXYDIM) - 1;
    const int32_t r0 = std::max(ylo >> 12, 0), r1 = std::min(yhi >> 12, rowlimit);
    if (r0 > r1) return;
    for (int32_t r = r0; r <= r1; r++) rowstartcount[r] = rowendcount[r] = 0;
    for (int32_t i = 0; i < mappoints; i++) {
        const int32_t j = mapnext[i];
        int32_t xa = mapx[i], ya = mapy[i], xb = mapx[j], yb = mapy[j];
        if ((ya >> 12) == (yb >> 12)) continue;
        const bool upward = ya > yb;   // from a lower to a higher point on the screen
        if (upward) { std::swap(xa, xb); std::swap(ya, yb); }
        const int64_t step = ((int64_t)xb - xa) * 4096 / ((int64_t)yb - ya);
        const int32_t ra = ya >> 12, rb = yb >> 12;
        int64_t x = xa + ((((int64_t)ra << 12) + 4095 - ya) * step >> 12);
        for (int32_t r = ra; r < rb; r++, x += step) {
            if (r < r0 || r > r1) continue;
            const int16_t col = (int16_t)std::clamp<int64_t>(x >> 12, viewleft, (int64_t)viewright + 1);
            if (upward) { if (rowstartcount[r] < MAXCROSSINGS) rowstarts[r][rowstartcount[r]++] = col; }
            else if (rowendcount[r] < MAXCROSSINGS) rowends[r][rowendcount[r]++] = col;
        }
    }
    const int32_t x2p = mulscale16(s.x2, invviewyaspect), y2p = mulscale16(s.y2, invviewyaspect);
    const int32_t cy = (frameheight >> 1) - 1;
    for (int32_t r = r0; r <= r1; r++) {
        const int n = std::min(rowstartcount[r], rowendcount[r]);
        if (n == 0) continue;
        std::sort(rowstarts[r], rowstarts[r] + rowstartcount[r]);
        std::sort(rowends[r], rowends[r] + rowendcount[r]);
        const int32_t dy = r - cy;
        const int32_t xr = wadd(s.x0, wmul(dy, x2p)), yr = wadd(s.y0, wmul(dy, y2p));
        for (int k = 0; k < n; k++) {
            const int32_t xa = std::max<int32_t>(rowstarts[r][k], viewleft);
            const int32_t xb = std::min<int32_t>(rowends[r][k] - 1, viewright);
            if (xa <= xb) draw_map_span(s, r, xa, xb, xr, yr);
        }
    }
}

// 2^n's largest n with 2^n <= s (0 for s < 2): the texel bits that stay inside the tile.
int bits_within(int32_t s) {
    int n = 0;
    while (n < 15 && ((int32_t)1 << (n + 1)) <= s) n++;
    return n;
}

}  // namespace

void draw_overhead_floor_map(int32_t camx, int32_t camy, int32_t zoom, int16_t angle) {
    pageshown = 0;
    std::memset(sectordrawnbits, 0, sizeof(sectordrawnbits));
    const int32_t Z = wmul(zoom, 256);
    if (Z == 0 || !drawtarget || viewyaspect <= 0) return;
    const int32_t sinu = sinelookup[(-512 - angle) & 2047], sinv = sinelookup[(-angle) & 2047];
    const int32_t pu = (int32_t)(((int64_t)Z * sinu) >> 8), pv = (int32_t)(((int64_t)Z * sinv) >> 8);
    const int32_t pu2 = mulscale16(viewyaspect, pu), pv2 = mulscale16(viewyaspect, pv);
    const int64_t midx = (int64_t)framewidth * 2048, midy = (int64_t)frameheight * 2048;
    auto project = [&](int32_t wx, int32_t wy, int32_t& sx, int32_t& sy) {
        const int64_t dx = (int64_t)wx - camx, dy = (int64_t)wy - camy;
        sx = (int32_t)(midx + ((dx * pv - dy * pu) >> 16));
        sy = (int32_t)(midy + ((dx * pu2 + dy * pv2) >> 16));
    };
    winleft = viewleft * 4096; winright = viewright * 4096 + 4095;
    wintop = viewtop * 4096; winbottom = viewbottom * 4096 + 4095;
    const int32_t recip = invviewyaspect;
    const int32_t za = (int32_t)(((int64_t)sinu << 28) / Z), zb = (int32_t)(((int64_t)sinv << 28) / Z);

    mapspritecount = 0;
    for (int sec = 0; sec < sectorcount; sec++) {
        if (!seen_bit(sectorseenbits, sec)) continue;
        const sectorrec& S = sectortab[sec];
        const int32_t fw = S.firstwall, nw = S.walls;
        if (fw < 0 || nw < 3 || fw + nw > wallcount) continue;
        for (int32_t i = 0; i < nw; i++) {
            project(walltab[fw + i].locx, walltab[fw + i].locy, mapx[i], mapy[i]);
            const int32_t np = walltab[fw + i].nextpoint - fw;
            mapnext[i] = (np >= 0 && np < nw) ? np : i;   // a broken link closes the loop at once
        }
        mappoints = nw;
        const int32_t firstpx = mapx[0], firstpy = mapy[0], firstnext = mapnext[0];
        if (!clip_map_polygon()) continue;

        for (int16_t sp = sectlisthead[sec]; sp >= 0 && mapspritecount < MAXSPRITES; sp = sectlistnext[sp]) {
            const uint16_t cs = spritetab[sp].cstat;
            if ((cs & SPRITE_KINDMASK) != SPRITE_FLOOR) continue;
            if ((cs & SPRITE_ONESIDED) && (cs & SPRITE_YFLIP)) continue;
            mapsprites[mapspritecount++] = sp;
        }
        set_seen_bit(sectordrawnbits, sec);
        if (S.floorflags & SECTOR_PARALLAX) continue;

        const int16_t tile = resolve_draw_tile(S.floortile);
        const uint8_t* pixels = prepare_draw_tile(tile);
        const uint8_t* shade = shade_row(S.floorpalette, S.floorshadelevel);
        if (!pixels || !shade) continue;
        const int xb = tilesizelog2[tile] & 15, yb = tilesizelog2[tile] >> 4;
        int32_t l, m, v, u, h, t;
        if (!(S.floorflags & SECTOR_ALIGNFIRSTWALL)) {
            l = zb; m = za; v = za; u = zb; h = camx; t = camy;
        } else {
            const wallrec& w0 = walltab[fw];
            const wallrec& w1 = walltab[fw + firstnext];
            const int64_t dx = (int64_t)w1.locx - w0.locx, dy = (int64_t)w1.locy - w0.locy;
            const int32_t n = table_sqrt((uint32_t)(dx * dx + dy * dy));
            if (n == 0) continue;
            const int32_t r = 0x100000 / n;
            const int32_t a = (int32_t)((zb * dx - za * dy) >> 10), c = (int32_t)((zb * dy + za * dx) >> 10);
            l = mulscale(a, r, 10); v = mulscale(c, r, 10);
            const int32_t q = mulscale16((int32_t)((int64_t)firstpy - midy), recip) >> 4;
            const int32_t M = -(int32_t)(((int64_t)firstpx - midx) >> 4);
            h = dmulscale(M, l, -q, v, 28);
            const int32_t e = dmulscale(M, v, q, l, 28);
            const int32_t k = table_sqrt((uint32_t)((int64_t)S.floorslope * S.floorslope + (1 << 24)));
            m = mulscale(wsub(0, v), k, 12); u = mulscale(wsub(0, l), k, 12); t = mulscale(e, k, 12);
        }
        int sx = 8 - xb, sy = 8 - yb;
        if (S.floorflags & SECTOR_DOUBLESCALE) { sx++; sy++; }
        if (S.floorflags & SECTOR_SWAPXY) {
            const int32_t ol = l, om = m, oh = h, ot = t, ov = v, ou = u;
            l = om; m = ol; h = wsub(0, ot); t = wsub(0, oh); v = wsub(0, ou); u = wsub(0, ov);
        }
        if (S.floorflags & SECTOR_XFLIP) { l = wsub(0, l); h = wsub(0, h); v = wsub(0, v); }
        if (S.floorflags & SECTOR_YFLIP) { m = wsub(0, m); t = wsub(0, t); u = wsub(0, u); }
        mapspan span{};
        span.x1 = shift_signed(l, sx); span.y1 = shift_signed(m, sy);
        span.x2 = shift_signed(v, sx); span.y2 = shift_signed(u, sy);
        span.x0 = wadd(shift_signed(h, sx + 20), shl(S.floorxpan, 24));
        span.y0 = wsub(shift_signed(t, sy + 20), shl(S.floorypan, 24));
        // the flat wraps at 2^xb x 2^yb texels, packed column by column
        span.texels = flat_texels(pixels, tilewidth[tile], tileheight[tile], xb, yb);
        span.tw = 1 << xb; span.th = 1 << yb;
        span.colbits = xb; span.rowbits = yb;
        span.shade = shade;
        span.kind = 0;
        fill_overhead_polygon(span);
        net_sample_and_send_input();
    }

    // Floor sprites, lowest first so that higher ones cover them.
    for (int gap = mapspritecount >> 1; gap > 0; gap >>= 1)
        for (int i = 0; i < mapspritecount - gap; i++)
            for (int j = i; j >= 0 && spritetab[mapsprites[j]].locz > spritetab[mapsprites[j + gap]].locz; j -= gap)
                std::swap(mapsprites[j], mapsprites[j + gap]);
    for (int n = mapspritecount - 1; n >= 0; n--) {
        const spriterec& sp = spritetab[mapsprites[n]];
        if (sp.xscale == 0 || sp.yscale == 0) continue;
        const int16_t tile = resolve_draw_tile(sp.tile);
        const uint8_t* pixels = prepare_draw_tile(tile);
        if (!pixels) continue;
        const sectorrec& S = sectortab[sp.sector];
        const int base = (S.floorflags & SECTOR_PARALLAX) ? S.ceilshadelevel : S.floorshadelevel;
        const uint8_t* shade = shade_row(sp.palette, base + sp.shadelevel + 6);
        if (!shade) continue;
        const int32_t w = tilewidth[tile], h = tileheight[tile];
        const int32_t cs = sinelookup[(sp.angle + 512) & 2047], sn = sinelookup[sp.angle & 2047];
        int32_t ox = sp.xshift + (int8_t)((tileanim[tile] >> 8) & 255);
        int32_t oy = sp.yshift + (int8_t)((tileanim[tile] >> 16) & 255);
        if (sp.cstat & SPRITE_XFLIP) ox = -ox;
        if (sp.cstat & SPRITE_YFLIP) oy = -oy;
        const int32_t a = sp.xscale * (ox + w / 2), b = sp.yscale * (oy + h / 2);
        const int32_t W = w * sp.xscale, H = h * sp.yscale;
        int32_t cxw[4], cyw[4];
        cxw[0] = wadd(wadd(sp.locx, mulscale16(cs, b)), mulscale16(sn, a));
        cyw[0] = wsub(wadd(sp.locy, mulscale16(sn, b)), mulscale16(cs, a));
        const int32_t ex = -mulscale16(sn, W), ey = mulscale16(cs, W);
        const int32_t fx = -mulscale16(cs, H), fy = -mulscale16(sn, H);
        cxw[1] = wadd(cxw[0], ex); cyw[1] = wadd(cyw[0], ey);
        cxw[2] = wadd(cxw[1], fx); cyw[2] = wadd(cyw[1], fy);
        cxw[3] = wadd(cxw[0], fx); cyw[3] = wadd(cyw[0], fy);
        const int64_t elen = (int64_t)ex * ex + (int64_t)ey * ey, flen = (int64_t)fx * fx + (int64_t)fy * fy;
        if (elen == 0 || flen == 0) continue;
        for (int i = 0; i < 4; i++) { project(cxw[i], cyw[i], mapx[i], mapy[i]); mapnext[i] = (i + 1) & 3; }
        mappoints = 4;
        const int32_t c0x = mapx[0], c0y = mapy[0];
        if (!clip_map_polygon()) continue;
        const int64_t gE = 0x40000000 / elen, gF = 0x40000000 / flen;
        int32_t X1 = (int32_t)((((zb * (int64_t)ex - za * (int64_t)ey) >> 10) * gE) >> 10);
        int32_t X2 = (int32_t)((((zb * (int64_t)ey + za * (int64_t)ex) >> 10) * gE) >> 10);
        const int32_t Y1 = (int32_t)((((za * (int64_t)fy - zb * (int64_t)fx) >> 10) * gF) >> 10);
        const int32_t Y2 = (int32_t)((((za * (int64_t)fx + zb * (int64_t)fy) >> 10) * gF) >> 10);
        int xb = tilesizelog2[tile] & 15;
        const int yb = std::min<int>(tilesizelog2[tile] >> 4, bits_within(tileheight[tile]));
        int f = xb;
        if (w != (1 << xb)) {
            f = xb + 1;
            X1 = (int32_t)(((int64_t)X1 * w) >> f);
            X2 = (int32_t)(((int64_t)X2 * w) >> f);
        }
        const int32_t g = (int32_t)(((int64_t)c0x - midx) >> 4);
        const int32_t q = mulscale16((int32_t)((int64_t)c0y - midy), recip) >> 4;
        int32_t P = dmulscale(-g, X1, -q, X2, 28);
        const int32_t Q = dmulscale(g, Y1, -q, Y2, 28);
        if (sp.cstat & SPRITE_XFLIP) { X1 = wsub(0, X1); X2 = wsub(0, X2); P = wsub(0, P); }
        mapspan span{};
        span.x1 = shl(X1, 2); span.x2 = shl(X2, 2); span.y1 = shl(Y1, 2); span.y2 = shl(Y2, 2);
        span.x0 = shl(P, 22); span.y0 = shl(Q, 22);
        // columns are read with the tile's real column length, so a height
        // that is not a power of two does not shear the picture
        span.texels = pixels;
        span.tw = w; span.th = h;
        span.colbits = f; span.rowbits = yb;
        span.shade = shade;
        span.kind = (sp.cstat & SPRITE_TRANSLUCENT) ? ((sp.cstat & SPRITE_TRANSREVERSE) ? 3 : 2) : 1;
        if (span.kind >= 2 && !blendtable) continue;
        fill_overhead_polygon(span);
        net_sample_and_send_input();
    }
}
