// Ceilings and floors of one wall group: flat planes as row spans mapped by
// row depth, parallax skies as texture columns chosen by view angle, and
// sloped planes column by column with perspective-correct texture
// coordinates. draw_wall_group calls them before the group's walls.
#include <cstring>

#include "engine_hooks.h"
#include "geometry.h"
#include "render_local.h"
#include "tables.h"
#include "tiles.h"

namespace {

// x << n for n >= 0, x >> -n otherwise, on 64-bit values (texture scale
// shifts go negative for tiles wider or higher than 256 texels).
inline int64_t shift64(int64_t x, int32_t n) {
    if (n >= 0) return n >= 63 ? 0 : (int64_t)((uint64_t)x << n);
    return -n >= 63 ? (x < 0 ? -1 : 0) : x >> -n;
}
inline int32_t lo32(int64_t x) { return (int32_t)(uint32_t)(uint64_t)x; }

// Flat texture mapping state of the plane being drawn.
// The mapping at column x is flatUa0 + x × flatUx (and the same for V), in
// wrapping 32-bit arithmetic: the very bits of stepping it column by column,
// computed once per span instead of once per column of the scan.
int32_t flatU0, flatV0, flatUx, flatVx, flatUa0, flatVa0;
inline int32_t flat_ua(int32_t x) { return wadd(flatUa0, wmul(x, flatUx)); }
inline int32_t flat_va(int32_t x) { return wadd(flatVa0, wmul(x, flatVx)); }
const uint8_t* flatshades;
int32_t flatmasked;  // 0 plain, else the plane's flags (0x80 / 0x100 / 0x180)

// Prepares a plane's tile: range checks, animation, lock, mark, load.
// Returns the texels, or null when there is nothing to draw.
const uint8_t* prepare_plane_tile(int32_t tile, int32_t& xb, int32_t& yb) {
    int16_t t = resolve_draw_tile(tile);
    const uint8_t* px = prepare_draw_tile(t);
    if (px == nullptr) return nullptr;
    parttile = t;
    xb = tilesizelog2[t] & 15;
    yb = tilesizelog2[t] >> 4;
    if (xb < 1) xb = 1;
    if (yb < 1) yb = 1;
    return flat_texels(px, tilewidth[t], tileheight[t], xb, yb);
}

// Span scan: columns x1..x2 cover rows [top(x), bottom(x)); each row's span
// opens at the first column that covers it and is drawn when it closes.
// Neighbouring columns mostly cover the same rows (a plane's edge moves
// slowly across the screen): such a column opens and closes nothing.
// The columns at either end that cover no rows (closed, or the plane lies
// outside their open rows) open and close nothing: the scan runs from the
// first column with rows to the last.
// rows(at, t, e) gives the rows of the eight columns at..at + 7 (inside the
// column arrays) as lanes, clamped to 0 <= t <= e <= viewheight. The scan
// takes eight columns a step: half the columns of a group lie at its ends
// without rows, and only about one in three of the others changes rows, so
// the columns that do something are found by lane compares, without a branch
// per column.
template <typename Rows, typename Draw>
void scan_spans(int32_t x1, int32_t x2, Rows rows, Draw draw) {
    i16x8 t, e;
    while (x1 <= x2) {
        const int32_t at = lane_window(x1);
        rows(at, t, e);
        const i16x8 some = (t != e) & lanes_within(at, x1, x2);
        if (any_lane(some)) {
            x1 = at + first_lane(some);
            break;
        }
        x1 = at + LANES;
    }
    while (x2 >= x1) {
        const int32_t at = x2 >= LANES - 1 ? x2 - (LANES - 1) : 0;
        rows(at, t, e);
        const i16x8 some = (t != e) & lanes_within(at, x1, x2);
        if (any_lane(some)) {
            x2 = at + last_lane(some);
            break;
        }
        x2 = at - 1;
    }
    int32_t pt = 0, pe = 0;  // rows of the previous column
    // column x's rows [ct, ce) differ from the previous column's [pt, pe);
    // rows are never negative (clamped lanes), which the unsigned type says
    auto change = [&](int32_t x, uint16_t ct, uint16_t ce) {
        // rows the previous column had and this one lacks: their spans end at x - 1
        for (int32_t r = pt, end = pe < ct ? pe : ct; r < end; r++) draw(x - 1, r);
        for (int32_t r = ce > pt ? ce : pt; r < pe; r++) draw(x - 1, r);
        // rows this column has and the previous lacks: their spans start at x
        for (int32_t r = ct, end = ce < pt ? ce : pt; r < end; r++) rowstartcolumn[r] = x;
        for (int32_t r = ct > pe ? ct : pe; r < ce; r++) rowstartcolumn[r] = x;
        pt = ct, pe = ce;
    };
    if (x1 > x2) return;
    // The first column has rows (t != e), so it differs from no rows at all.
    {
        const int32_t at = lane_window(x1);
        rows(at, t, e);
        change(x1, (uint16_t)t[x1 - at], (uint16_t)e[x1 - at]);
    }
    // Each later window compares its columns with the columns one to the left
    // (read at at - 1 >= 0: at is x >= 1, or MAXXDIM - 8). A lane that is a
    // column c of x..x2 has its left neighbour c - 1 in x1..x2, scanned just
    // before it, so [pt, pe) hold the rows of c - 1 when c's turn comes: a
    // lane that changes sets them to its own rows, a lane that does not
    // change has the rows they already hold.
    for (int32_t x = x1 + 1; x <= x2;) {
        const int32_t at = lane_window(x);
        i16x8 lt, le;
        rows(at, t, e);
        rows(at - 1, lt, le);
        const lanewords changed = mask_words(((t != lt) | (e != le)) & lanes_within(at, x, x2));
        for (int h = 0; h < 2; h++) {
            for (uint64_t w = changed.w[h]; w != 0;) {
                const int32_t bit = __builtin_ctzll(w);
                const int32_t i = 4 * h + bit / 16;
                w &= ~((uint64_t)0xffff << bit);
                change(at + i, (uint16_t)t[i], (uint16_t)e[i]);
            }
        }
        x = at + LANES;
    }
    for (int32_t r = pt; r < pe; r++) draw(x2, r);
}

// Aligned to a cache line, as the span loop: the span scan inlined here then
// lies the same way in every build.
[[gnu::aligned(64)]] void draw_flat(int32_t x1, int32_t x2, int32_t sector, bool isfloor) {
    const sectorrec& sec = sectortab[sector];
    int64_t b = isfloor ? (int64_t)cameraz - sec.floorheight : (int64_t)sec.ceilheight - cameraz;
    if (b > 0) return;
    int32_t flags = isfloor ? sec.floorflags : sec.ceilflags;
    int32_t xb, yb;
    const uint8_t* tex = prepare_plane_tile(isfloor ? sec.floortile : sec.ceiltile, xb, yb);
    if (tex == nullptr) return;
    flatshades = palette_shade_tables(isfloor ? sec.floorpalette : sec.ceilpalette);
    if (flatshades == nullptr) return;
    if (b < -(1 << 28)) b = -(1 << 28);  // keeps the mapping products in 64 bits
    partshade = isfloor ? sec.floorshadelevel : sec.ceilshadelevel;
    int64_t c = scale_visibility(flatshadescale, sector);
    int64_t vis = (c * b) >> 10;
    partvisibility = clamp32(vis < 0 ? -vis : vis);
    partflags = flags;

    int64_t s = viewsine, k = viewcosine;
    int64_t e, h, g, f, l, m;
    if (!(flags & SECTOR_ALIGNFIRSTWALL)) {
        e = k, h = s, g = s, f = k;
        l = -((int64_t)cameray << 20);
        m = (int64_t)camerax << 20;
    } else {
        const wallrec& w = walltab[sec.firstwall];
        const wallrec& w2 = walltab[w.nextpoint];
        int64_t dx = (int64_t)w2.locx - w.locx, dy = (int64_t)w2.locy - w.locy;
        int128_t len2 = wide_mul(dx, dx) + wide_mul(dy, dy);
        int32_t L = table_sqrt((uint32_t)(len2 > 0xffffffffLL ? 0xffffffffLL : len2));
        int64_t r = L == 0 ? 1024 : ((int64_t)1 << 20) / L;
        int64_t B = (-dy * k + s * dx) >> 10;
        h = (B * r) >> 10;
        g = -h;
        int64_t T = (k * dx + s * dy) >> 10;
        f = (T * r) >> 10;
        e = -f;
        int64_t o = ((int64_t)w.locx - camerax) << 6, p = ((int64_t)w.locy - cameray) << 6;
        int64_t D = (o * k + p * s) >> 14;
        int64_t o2 = (p * k - o * s) >> 14;
        l = lo32(wadd64(wmul64(g, D), wmul64(e, o2)));
        m = lo32(wsub64(wmul64(h, o2), wmul64(f, D)));
    }
    // The texture mapping keeps only low bits (lo32): from here its products
    // wrap, which leaves those bits as the exact products' wherever a wall
    // lies far enough out for the exact ones to pass 64 bits.
    int64_t v = wmul64((int64_t)(uint32_t)invviewrange, g) >> 16;
    int64_t wv = wmul64((int64_t)(uint32_t)invviewrange, f) >> 16;
    if (flags & SECTOR_SWAPXY) {
        int64_t t = e; e = h; h = t;
        t = v; v = -wv; wv = -t;
        t = l; l = m; m = t;
    }
    int32_t sx = 8 - xb, sy = 8 - yb;
    if (flags & SECTOR_DOUBLESCALE) sx++, sy++;
    if (flags & SECTOR_XFLIP) m = -m, h = -h, wv = -wv;
    if (flags & SECTOR_YFLIP) l = -l, e = -e, v = -v;

    int32_t xpan = isfloor ? sec.floorxpan : sec.ceilxpan, ypan = isfloor ? sec.floorypan : sec.ceilypan;
    flatU0 = wadd(lo32(shift64(m, sx)), shl(xpan, 24));
    flatV0 = wadd(lo32(shift64(l, sy)), shl(ypan, 24));
    int64_t hs = shift64(h, sx), es = shift64(e, sy), ws = shift64(wv, sx), vs = shift64(v, sy);
    flatUx = lo32(wmul64(hs, b) >> 16);
    flatVx = lo32(wmul64(es, b) >> 16);
    const int32_t ua = lo32(wmul64(wsub64(wmul64(hs, x1 - 1), wmul64(wadd64(hs, ws), halfviewwidth)), b) >> 16);
    const int32_t va = lo32(wmul64(wadd64(wmul64(es, x1 - 1), wmul64(wsub64(vs, es), halfviewwidth)), b) >> 16);
    flatUa0 = wsub(ua, wmul(x1 - 1, flatUx));  // ua is the mapping at column x1 - 1
    flatVa0 = wsub(va, wmul(x1 - 1, flatVx));
    flatmasked = flags & (SECTOR_MASKED | SECTOR_TRANSLUCENT);
    // the span loops' texture and shade tables, the same for every row
    spantexels = tex;
    spanxbits = xb;
    spanybits = yb;
    spanshadebase = flatshades;

    auto draw = [](int32_t x, int32_t row) {
        if (flatmasked) draw_flat_row_masked(x, row);
        else draw_flat_row(x, row);
    };
    // the plane's rows in a column, clamped to the view
    auto clamped = [](i16x8& t, i16x8& e) {
        t = max_lanes(t, splat_lanes(0));
        e = max_lanes(min_lanes(e, splat_lanes(viewheight)), t);
    };
    if (isfloor) {
        scan_spans(x1, x2, [&](int32_t at, i16x8& t, i16x8& e) {
            t = max_lanes(load_lanes(flooredge + at), load_lanes(columntop + at));
            e = load_lanes(columnbottom + at);
            clamped(t, e);
        }, draw);
    } else {
        scan_spans(x1, x2, [&](int32_t at, i16x8& t, i16x8& e) {
            t = load_lanes(columntop + at);
            e = min_lanes(load_lanes(ceilingedge + at), load_lanes(columnbottom + at));
            clamped(t, e);
        }, draw);
    }
    net_sample_and_send_input();
}

// Span set-up shared by the plain and masked rows: depth, shade, steps.
struct rowsetup {
    int32_t d;
    int32_t shade;
};
rowsetup setup_row(int32_t row) {
    rowsetup r;
    r.d = flatrowdepth[row_table_index(row, horizonrow)];
    int64_t s = (int64_t)partshade + (((int64_t)partvisibility * r.d) >> 24);
    int32_t maxshade = shadecount > 0 ? shadecount - 1 : 0;
    r.shade = (int32_t)(s < 0 ? 0 : s > maxshade ? maxshade : s);
    spanustep = (uint32_t)wmul(r.d, flatUx);
    spanvstep = (uint32_t)wmul(r.d, flatVx);
    return r;
}

}  // namespace

void draw_flat_ceiling(int32_t x1, int32_t x2, int32_t sector) { draw_flat(x1, x2, sector, false); }
void draw_flat_floor(int32_t x1, int32_t x2, int32_t sector) { draw_flat(x1, x2, sector, true); }

void draw_flat_row(int32_t x, int32_t row) {
    int32_t start = rowstartcolumn[row];
    if (x < start) return;
    rowsetup r = setup_row(row);
    uint32_t u = (uint32_t)wadd(wmul(r.d, flat_ua(x)), flatU0);
    uint32_t v = (uint32_t)wadd(wmul(r.d, flat_va(x)), flatV0);
    draw_span_backward(x - start, 256 * r.shade, v, u, viewpixels + rowoffsets[row] + x);
}

void draw_flat_row_masked(int32_t x, int32_t row) {
    int32_t start = rowstartcolumn[row];
    if (x < start) return;
    rowsetup r = setup_row(row);
    int32_t n = x - start;
    uint32_t u = (uint32_t)wadd(flatU0, wmul(r.d, flat_ua(start)));
    uint32_t v = (uint32_t)wadd(flatV0, wmul(r.d, flat_va(start)));
    uint8_t* dest = viewpixels + rowoffsets[row] + start;
    const uint8_t* shade = flatshades + 256 * r.shade;
    if (flatmasked & SECTOR_TRANSLUCENT) {
        blendorder = (flatmasked & SECTOR_MASKED) ? 1 : 0;
        draw_span_translucent(u, n + 1, v, dest, shade);
    } else {
        draw_span_masked(u, n + 1, v, dest, shade);
    }
}

// ---- sky ----

namespace {
int32_t skydepth[MAXXDIM], skytexcol[MAXXDIM];

// Draws sky columns x1..x2 (texture columns and depths already in the sky
// arrays), cut where the slot tile changes.
void draw_sky_run(int32_t x1, int32_t x2, int32_t basetile, int32_t xb, const int16_t* top, const int16_t* bottom,
                  const sectorrec& sec, bool isfloor) {
    int32_t bits = skybits < 0 ? 0 : skybits > 8 ? 8 : skybits;
    int32_t ypan = isfloor ? sec.floorypan : sec.ceilypan;
    int32_t x = x1;
    while (x <= x2) {
        int32_t slot = (skytexcol[x] >> xb) & ((1 << bits) - 1);
        int32_t tile = basetile + skyoffsets[slot];
        int32_t end = x;
        while (end < x2) {
            int32_t ns = (skytexcol[end + 1] >> xb) & ((1 << bits) - 1);
            if (basetile + skyoffsets[ns] != tile) break;
            end++;
        }
        parttile = (tile >= 0 && tile < RENDER_MAXTILES) ? (int16_t)tile : 0;
        // the vertical repeat follows the tile actually drawn, so a slot tile
        // of another height never reads past its data
        int32_t h = tile_height_bits(parttile);
        partheightshift = (int16_t)(32 - h);
        partvorigin = wadd(shl(tileheight[parttile] / 2, 32 - h), shl(ypan, 24));
        partvstep = shift_signed(8, 13 - h);
        draw_wall_columns(x, end, top, bottom, skydepth, skytexcol);
        x = end + 1;
    }
}
}  // namespace

void draw_sky_columns(int32_t flags, int32_t isfloor, int32_t group) {
    (void)flags;
    int32_t first = groupfirst[group], last = grouplast[group];
    int32_t sector = projwalls[first].sector;
    const sectorrec& sec = sectortab[sector];
    int32_t savedhorizon = horizonrow;
    if (skyscale != 65536)
        horizonrow = clamp32((((int64_t)horizonrow - viewheight / 2) * skyscale >> 16) + viewheight / 2);

    int16_t basetile = resolve_draw_tile(isfloor ? sec.floortile : sec.ceiltile);
    partflags = 0;
    partxpan = isfloor ? sec.floorxpan : sec.ceilxpan;
    partypan = isfloor ? sec.floorypan : sec.ceilypan;
    partshade = isfloor ? sec.floorshadelevel : sec.ceilshadelevel;
    partpalette = isfloor ? sec.floorpalette : sec.ceilpalette;
    partvisibility = scale_visibility(skyshadescale, sector);
    int32_t xb = tilesizelog2[basetile] & 15;
    int32_t bits = skybits < 0 ? 0 : skybits > 8 ? 8 : skybits;
    // slot bits above xb: a negative shift widens the angle instead of
    // wrapping to a shift of 20-odd bits
    int32_t shift = 11 - xb - bits;
    int32_t depth = clamp32(((int64_t)invrowscale * viewrange) >> 16);
    int64_t colstep = ((((int64_t)1 << 32) / viewwidth) * viewrange) >> 16;

    const int16_t* top = isfloor ? flooredge : columntop;
    const int16_t* bottom = isfloor ? columnbottom : ceilingedge;
    int32_t runstart = -1, runend = -1;
    auto flush = [&]() {
        if (runstart >= 0) draw_sky_run(runstart, runend, basetile, xb, top, bottom, sec, isfloor);
        runstart = -1;
    };
    for (int32_t pw = first; pw >= 0; pw = (pw == last) ? -1 : projwalls[pw].next) {
        const projwallrec& p = projwalls[pw];
        const wallrec& w = walltab[p.wall];
        int32_t n = w.othersector;
        bool own = n < 0 || n >= sectorcount || (w.cstat & WALL_ONEWAY) ||
                   !((isfloor ? sectortab[n].floorflags : sectortab[n].ceilflags) & SECTOR_PARALLAX);
        if (!own) {
            flush();
            continue;
        }
        for (int32_t j = p.x1; j <= p.x2; j++) {
            int32_t a;
            if (skykind == 0)
                a = (int32_t)((((int64_t)(j - halfviewwidth) * colstep) >> 23) + cameraangle);
            else
                a = cameraangle + columnangle[j];
            a &= 2047;
            skytexcol[j] = shift >= 0 ? (a >> shift) : (a << -shift);
            if (skykind == 2)
                skydepth[j] = (int32_t)(((int64_t)sinelookup[(columnangle[j] + 512) & 2047] * depth) >> 14);
            else
                skydepth[j] = depth;
        }
        if (runstart < 0) runstart = p.x1;
        runend = p.x2;
    }
    flush();
    horizonrow = savedhorizon;
}

// ---- sloped planes ----

namespace {
// approx_reciprocal with its final shift three less: about 8 / x, three more bits.
int32_t reciprocal8(float x) {
    uint32_t w;
    memcpy(&w, &x, 4);
    if ((w & 0x7fffffff) == 0) return 1 << 29;  // as approx_reciprocal(0)
    int32_t j = (int32_t)((w >> 12) & 0x7ff);
    int32_t s = (int32_t)(((w + 0x800000) >> 23) & 31) - 3;
    int64_t t = reciprocaltable[j];
    int32_t r = (int32_t)(s >= 0 ? t >> s : clamp32(t << -s));
    return (int32_t)(w & 0x80000000u) ? ~r : r;
}

// Per-row shade of the sloped plane, by shade-cache index.
struct slopeshade {
    int64_t zt, zr;
    int32_t k0;
    int32_t filledlo, filledhi;  // filled cache indices [lo, hi)
    const uint8_t* shades;
    const uint8_t* row(int32_t k) const {
        int64_t w = zt + ((int64_t)k - k0 + 1) * zr;
        int64_t prod = (int64_t)approx_reciprocal(clamp32(w)) * partvisibility;
        int32_t t = (int32_t)((uint32_t)((uint64_t)prod >> 32) << 8) >> 8;  // bits 32..55, signed
        int64_t s = (int64_t)partshade + t;
        int32_t maxshade = shadecount > 0 ? shadecount - 1 : 0;
        s = s < 0 ? 0 : s > maxshade ? maxshade : s;
        return shades + 256 * s;
    }
    // The cached row of index k, filling the cache; indices outside the
    // cache are computed directly.
    const uint8_t* get(int32_t k) {
        if (k < 0 || k >= SLOPESHADECACHESIZE) return row(k);
        if (filledlo >= filledhi) {
            slopeshadecache[k] = row(k);
            filledlo = k, filledhi = k + 1;
        }
        while (k >= filledhi) slopeshadecache[filledhi] = row(filledhi), filledhi++;
        while (k < filledlo) filledlo--, slopeshadecache[filledlo] = row(filledlo);
        return slopeshadecache[k];
    }
    // The shade rows of indices lo..hi, filled in the cache, or null when they
    // do not all fit in it (the caller then asks get for each).
    const uint8_t* const* span(int64_t lo, int64_t hi) {
        if (lo < 0 || hi >= SLOPESHADECACHESIZE) return nullptr;
        get((int32_t)hi);
        get((int32_t)lo);
        return slopeshadecache;
    }
};
}  // namespace

// Aligned to a cache line, so its column loop lies the same way in every build.
[[gnu::aligned(64)]] void draw_sloped_flat(int32_t x1, int32_t x2, int32_t sector, int32_t isfloor) {
    const sectorrec& sec = sectortab[sector];
    int32_t cz, fz;
    plane_heights_at(sector, camerax, cameray, &cz, &fz);
    if (isfloor ? !(cameraz < fz) : !(cameraz > cz)) return;

    int32_t z0 = isfloor ? sec.floorheight : sec.ceilheight;
    int32_t flags = isfloor ? sec.floorflags : sec.ceilflags;
    int32_t slope = isfloor ? sec.floorslope : sec.ceilslope;
    partflags = flags;
    partshade = isfloor ? sec.floorshadelevel : sec.ceilshadelevel;
    partpalette = isfloor ? sec.floorpalette : sec.ceilpalette;
    int32_t xb, yb;
    const uint8_t* tex = prepare_plane_tile(isfloor ? sec.floortile : sec.ceiltile, xb, yb);
    if (tex == nullptr) return;
    const uint8_t* shades = palette_shade_tables(partpalette);
    if (shades == nullptr) return;

    const wallrec& fw = walltab[sec.firstwall];
    const wallrec& fw2 = walltab[fw.nextpoint];
    int64_t wx = fw.locx, wy = fw.locy;
    int64_t dx = (int64_t)fw2.locx - wx, dy = (int64_t)fw2.locy - wy;
    int128_t len2 = wide_mul(dx, dx) + wide_mul(dy, dy);
    int64_t r = approx_reciprocal(table_sqrt((uint32_t)(len2 > 0xffffffffLL ? 0xffffffffLL : len2)));
    int32_t i = (int32_t)((r * slope) >> 21);
    int64_t gx = wmul(i, (int32_t)dx), gy = wmul(i, (int32_t)dy);

    int64_t n = ((int64_t)1 << 32) / viewwidth;
    int64_t q = (uint32_t)invviewrange;
    int64_t ax = -((viewsine * n) >> 19), ay = (viewcosine * n) >> 19;
    int64_t ox = (int64_t)camerax << 8, oy = -((int64_t)cameray << 8);
    int64_t c = ((int64_t)x1 - halfviewwidth) * n;
    int64_t bx = ((((int64_t)viewcosine << 4) * q) >> 16) - ((viewsine * c) >> 27);
    int64_t by = ((((int64_t)viewsine << 4) * q) >> 16) + ((viewcosine * c) >> 27);

    int64_t zd = (int64_t)invrowscale << 9;
    // depths decide rows and shades: exact, held within 2^60 so that the
    // per-column steps below stay in 64 bits
    const int64_t zlim = (int64_t)1 << 60;
    auto zclamp = [&](int128_t v) { return (int64_t)(v < -zlim ? -zlim : v > zlim ? zlim : v); };
    int64_t zx = zclamp(((int128_t)(1 - (int64_t)horizonrow) * zd >> 10) - (wide_cross(by, gx, bx, gy) >> 17));
    int64_t zs = zclamp(-(wide_cross(ay, gx, ax, gy) >> 25));

    if (flags & SECTOR_ALIGNFIRSTWALL) {
        int64_t ddx = (dx * r) >> 14, ddy = (dy * r) >> 14;
        int64_t k = table_sqrt((uint32_t)((int64_t)slope * slope + (1 << 24)));
        auto turn = [&](int64_t& a, int64_t& b) {
            int64_t na = (a * ddx + b * ddy) >> 16;
            int64_t nb = (((a * ddy - b * ddx) >> 16) * k) >> 12;
            a = na, b = nb;
        };
        turn(ax, ay);
        turn(bx, by);
        // texture origins: only their low bits are kept, so they may wrap
        int64_t px = (wx - camerax) << 8, py = ((int64_t)cameray - wy) << 8;
        ox = wsub64(wmul64(py, ddy), wmul64(px, ddx)) >> 16;
        oy = wmul64(wadd64(wmul64(px, ddy), wmul64(py, ddx)) >> 16, k) >> 12;
    }
    if (flags & SECTOR_SWAPXY) {
        int64_t t = ax; ax = -ay; ay = -t;
        t = bx; bx = -by; by = -t;
        t = ox; ox = oy; oy = t;
    }
    if (flags & SECTOR_XFLIP) ax = -ax, bx = -bx, ox = -ox;
    if (flags & SECTOR_YFLIP) ay = -ay, by = -by, oy = -oy;

    // the plane's height over the camera: exact for the shade, its low 64
    // bits (wrapping) for the texture steps
    const int128_t dexact = (wide_cross((int64_t)cameray - wy, gx, (int64_t)camerax - wx, gy) >> 9) +
                            ((int128_t)((int64_t)z0 - cameraz) << 8);
    const int64_t d = (int64_t)dexact, negd = wsub64(0, d);
    int32_t hx = 8 - xb, hy = 8 - yb;
    if (flags & SECTOR_DOUBLESCALE) hx++, hy++;
    int64_t ux = shift64(wmul64(bx, d) >> 20, hx), uxs = shift64(wmul64(ax, d) >> 28, hx);
    int64_t vy = shift64(wmul64(negd, by) >> 20, hy), vys = shift64(wmul64(negd, ay) >> 28, hy);
    int32_t xpan = isfloor ? sec.floorxpan : sec.ceilxpan, ypan = isfloor ? sec.floorypan : sec.ceilypan;
    uint32_t U0 = (uint32_t)wadd(lo32(shift64(ox, hx + 12)), shl(xpan, 24));
    uint32_t V0 = (uint32_t)wadd(lo32(shift64(oy, hy + 12)), shl(ypan, 24));

    int64_t cs = scale_visibility(wallshadescale, sector);
    partvisibility = clamp32w((clamp64(dexact * cs >> 13) * (int128_t)invrowscale) >> 16);

    auto rows = [&](int32_t x, int32_t& t, int32_t& b) {
        if (isfloor) {
            t = flooredge[x] > columntop[x] ? flooredge[x] : columntop[x];
            b = columnbottom[x];
        } else {
            t = columntop[x];
            b = ceilingedge[x] < columnbottom[x] ? ceilingedge[x] : columnbottom[x];
        }
    };
    int64_t rs = clamp64(wide_mul(rowscale, zs) >> 16);
    int64_t s = rs > 0 ? (int64_t)4 * 32768 : ((int64_t)16380 - viewheight) * 32768;
    slopeshade cache;
    cache.shades = shades;
    cache.zr = zd >> 16;
    {
        int32_t t0, b0;
        rows(x1, t0, b0);
        cache.k0 = clamp32(t0 + (s >> 15));
        cache.zt = ((zd * t0) >> 16) + (zx >> 6);
        cache.filledlo = cache.filledhi = 0;
    }
    const int32_t xs = 32 - yb - xb, ys = 32 - yb;
    const uint32_t umask = (uint32_t)((1 << xb) - 1) << yb;
    const float fstep = (float)(zd >> 13);
    for (int32_t x = x1; x <= x2; x++) {
        int32_t t, b;
        rows(x, t, b);
        if (t < 0) t = 0;
        if (b > viewheight) b = viewheight;
        if (t <= b - 1) {
            int32_t kofs = clamp32(s >> 15);
            int32_t u10 = lo32(ux >> 10), v10 = lo32(vy >> 10);
            int64_t zlast = ((zd * (b - 1)) >> 16) + (zx >> 6);
            int32_t pa = wmul(8, approx_reciprocal(clamp32(zlast >> 3)));
            float F = (float)zlast;
            uint8_t* dest = viewpixels + rowoffsets[b - 1] + x;
            const intptr_t pitch = bytesperline;
            int32_t y = b - 1;
            // the column's shade rows are filled once, not looked up per pixel
            const uint8_t* const* rowshades = cache.span((int64_t)t + kofs, (int64_t)b - 1 + kofs);
            // Up to eight rows between two exact values of P. U and V are
            // linear in P, and their 32-bit products wrap: stepping them by
            // dp × u10 and dp × v10 gives the very bits of U0 + P × u10 and
            // V0 + P × v10, without two multiplications per pixel.
            auto rows8 = [&](int32_t n, uint32_t U, uint32_t V, uint32_t dU, uint32_t dV, auto shaderow) {
                for (int32_t kk = 0; kk < n; kk++, y--) {
                    *dest = shaderow(y + kofs)[tex[((U >> xs) & umask) + (V >> ys)]];
                    dest -= pitch;
                    U += dU, V += dV;
                }
            };
            while (y >= t) {
                F -= fstep;
                int32_t pb = wmul(8, reciprocal8(F));
                int32_t dp = sar(wsub(pb, pa), 3);
                uint32_t U = (uint32_t)wadd((int32_t)U0, wmul(pa, u10));
                uint32_t V = (uint32_t)wadd((int32_t)V0, wmul(pa, v10));
                uint32_t dU = (uint32_t)wmul(dp, u10), dV = (uint32_t)wmul(dp, v10);
                int32_t n = y - t + 1 < 8 ? y - t + 1 : 8;
                if (rowshades && n == 8) {
                    // a whole block: two turns of four rows, the four rows' U
                    // and V as lanes of two vectors (as in the span loop)
                    typedef uint32_t u32x4 __attribute__((vector_size(16)));
                    u32x4 Uv = {U, U + dU, U + 2 * dU, U + 3 * dU}, Vv = {V, V + dV, V + 2 * dV, V + 3 * dV};
                    for (int turn = 0; turn < 2; turn++, Uv += 4 * dU, Vv += 4 * dV) {
                        const u32x4 at = ((Uv >> xs) & umask) + (Vv >> ys);
                        const int32_t k = y + kofs;
                        dest[0] = rowshades[k][tex[at[0]]];
                        dest[-pitch] = rowshades[k - 1][tex[at[1]]];
                        dest[-2 * pitch] = rowshades[k - 2][tex[at[2]]];
                        dest[-3 * pitch] = rowshades[k - 3][tex[at[3]]];
                        dest -= 4 * pitch;
                        y -= 4;
                    }
                } else if (rowshades) {
                    rows8(n, U, V, dU, dV, [&](int32_t k) { return rowshades[k]; });
                } else {
                    rows8(n, U, V, dU, dV, [&](int32_t k) { return cache.get(k); });
                }
                pa = pb;
            }
        }
        ux = wadd64(ux, uxs), vy = wadd64(vy, vys), zx = zclamp((int128_t)zx + zs), s = clamp64((int128_t)s + rs);
        if (((x - x1) & 15) == 15) net_sample_and_send_input();
    }
    net_sample_and_send_input();
}
