// Drawing one wall group: the plane edges along each wall (flat and sloped),
// the group's ceiling and floor, each wall's solid, upper and lower parts with
// the narrowing of the open column rows, the mask pass's masked-wall list and
// sprite-clip records, and the scan of the sector beyond open portals.
// Called by render_view's group loop; the mask pass reuses the edge routines.
#include <cstring>

#include "geometry.h"
#include "render_local.h"
#include "tables.h"

namespace {

int32_t clamp_row(int64_t v) {
    return v < 0 ? 0 : v > viewheight ? viewheight : (int32_t)v;
}

void fill_edge_const(int16_t* edge, int32_t a, int32_t b, int32_t value) {
    for (int32_t x = a; x <= b; x++) edge[x] = (int16_t)value;
}

// edge[L..R] = (pos + (x - L) × step) >> 16, for rows that all lie within
// the view: 32 bits hold them (a view is at most MAXYDIM rows), so four rows
// take one vector add and shift. The plane edges fill every column of every
// wall of every drawn group this way.
void fill_edge_rows(int16_t* edge, int32_t L, int32_t R, int32_t pos, int32_t step) {
    static_assert(((int64_t)MAXYDIM << 16) < INT32_MAX / 2);
    typedef int32_t i32x4 __attribute__((vector_size(16)));
    typedef int16_t i16x4 __attribute__((vector_size(8)));
    int32_t x = L;
    if (R - L >= 3) {
        i32x4 p = {pos, pos + step, pos + 2 * step, pos + 3 * step};
        for (; x + 3 <= R; x += 4, p += 4 * step) {
            const i16x4 rows = __builtin_convertvector(p >> 16, i16x4);
            memcpy(edge + x, &rows, sizeof rows);
        }
        pos = p[0];
    }
    for (; x <= R; x++, pos += step) edge[x] = (int16_t)(pos >> 16);
}

// Steps 4-7 of the plane edge: given the plane's height relative to the camera
// (times 128) at the wall's two ends, fill the rows where it meets the wall.
int plane_edge_rows(int16_t* edge, int32_t pw, int64_t hl, int64_t hr) {
    // heights beyond 2^60 lie far outside every view; the limit keeps the
    // differences below within 64 bits
    const int64_t hlim = (int64_t)1 << 60;
    hl = hl < -hlim ? -hlim : hl > hlim ? hlim : hl;
    hr = hr < -hlim ? -hlim : hr > hlim ? hlim : hr;
    const projwallrec& p = projwalls[pw];
    int64_t z1 = p.z1, z2 = p.z2;
    int64_t bt1 = ((int64_t)planetopfactor * z1) >> 20, bt2 = ((int64_t)planetopfactor * z2) >> 20;
    int64_t bb1 = (z1 * planebottomfactor) >> 20, bb2 = (z2 * planebottomfactor) >> 20;
    int bits = (hl < bt1) | ((hr < bt2) << 1) | ((bb1 < hl) << 2) | ((bb2 < hr) << 3);
    int32_t x1 = p.x1, x2 = p.x2;
    if ((bits & 3) == 3) {
        fill_edge_const(edge, x1, x2, 0);
        return bits;
    }
    if ((bits & 12) == 12) {
        fill_edge_const(edge, x1, x2, viewheight);
        return bits;
    }
    int32_t L = x1, R = x2;
    int64_t zl = z1, zr = z2, hL = hl, hR = hr;
    // One end beyond the top (or bottom) edge: find the column where the plane
    // crosses that edge, perspective-correctly, and fill beyond it.
    auto crossing = [&](int64_t b1, int64_t b2, int32_t fillvalue, int mask) {
        int64_t num = hl - b1, den = (hl - b1) - (hr - b2);
        if (den == 0) return;
        int64_t f = clamp64(div_wide64(wide_mul(num, (int64_t)1 << 30), den));
        if (f < 0) f = 0;
        if (f > ((int64_t)1 << 30)) f = (int64_t)1 << 30;
        int64_t zc = z1 + (((z2 - z1) * f) >> 30);
        int64_t c = x1;
        if (zc > 0) c = x1 + ((int64_t)(x2 - x1) * ((f * z2) >> 30)) / zc;
        if (c < x1) c = x1;
        if (c > x2) c = x2;
        int64_t hc = hl + (int64_t)(wide_mul(hr - hl, f) >> 30);
        if ((bits & mask) == (mask & 0xA)) {  // the right end is beyond
            fill_edge_const(edge, (int32_t)c + 1, x2, fillvalue);
            if (c < R) R = (int32_t)c, zr = zc, hR = hc;
        } else {
            fill_edge_const(edge, x1, (int32_t)c, fillvalue);
            if (c > L) L = (int32_t)c, zl = zc, hL = hc;
        }
    };
    if (bits & 3) crossing(bt1, bt2, 0, 3);
    if (bits & 12) crossing(bb1, bb2, viewheight, 12);
    if (L > R) return bits;
    if (zl <= 0) zl = 1;
    if (zr <= 0) zr = 1;
    int64_t u = clamp64(div_wide64(wide_mul(rowscale, hL), zl));
    int64_t v = clamp64(div_wide64(wide_mul(rowscale, hR), zr));
    // clamp to what a 16.16 row can hold; such rows lie far outside the view
    const int64_t lim = (int64_t)1 << 26;
    u = u < -lim ? -lim : u > lim ? lim : u;
    v = v < -lim ? -lim : v > lim ? lim : v;
    int64_t pos = ((int64_t)horizonrow << 16) + u * 16;
    int64_t step = (v * 16 - u * 16) / (R - L + 1);
    // The rows step linearly: when both ends lie within the view, so does
    // every row between them, and the loop needs no clamp.
    const int64_t endpos = pos + (R - L) * step;
    const int64_t lowpos = pos < endpos ? pos : endpos, highpos = pos < endpos ? endpos : pos;
    if (lowpos >= 0 && (highpos >> 16) <= viewheight) {
        // every row between lies between the two ends, within 32 bits (with
        // one column the step is never taken)
        fill_edge_rows(edge, L, R, (int32_t)pos, R > L ? (int32_t)step : 0);
        return bits;
    }
    for (int32_t x = L; x <= R; x++, pos += step) edge[x] = (int16_t)clamp_row(pos >> 16);
    return bits;
}

void add_sprite_clip(int32_t pw, uint8_t kind, const int16_t* rows) {
    if (spriteclipcount >= MAXSPRITECLIPS) return;
    const projwallrec& p = projwalls[pw];
    int32_t n = p.x2 - p.x1 + 1;
    spritecliprec& r = spriteclips[spriteclipcount];
    r.projwall = pw;
    r.kind = kind;
    r.offset = spriteclipfill;
    if (kind != CLIP_HIDDEN) {
        if (spriteclipfill + n >= SPRITECLIPROWS) return;
        // rows is a column array (columntop or columnbottom), never the record rows
        memcpy(spritecliprows + spriteclipfill, rows + p.x1, sizeof(int16_t) * (size_t)n);
        spriteclipfill += n;
    }
    spriteclipcount++;
}

// ---- narrowing the open rows of a wall's columns ----
// The column limits of a wall's columns move eight columns a step, as lanes
// (render_local.h): a branch per column (open or not, raised or not)
// mispredicts wherever walls cut columns unevenly, and the scalar walks were a
// third of draw_wall_group's own time. Every lane does what the scalar step did:
//   open column (top <= bottom): the new limit replaces the old one when it
//   narrows it, and the column closes (counted) when it passes the other;
//   closed column (top > bottom): left as it is.

// Runs step(at, in) over the windows of eight columns at..at + 7 that cover
// x1..x2, `in` masking the lanes inside x1..x2 not yet visited (a window
// pulled back to end at the arrays' last column has its lanes before x masked
// out). step returns the mask of lanes it closed; opencolumns loses them.
// step writes lanes outside `in` back unchanged: every window lies inside
// the column arrays.
template <typename Step>
void narrow_columns(int32_t x1, int32_t x2, Step step) {
    i16x8 closed = {};  // minus the columns closed, per lane (at most MAXXDIM / 8 + 1 each)
    for (int32_t x = x1; x <= x2;) {
        const int32_t at = lane_window(x);
        closed += step(at, lanes_within(at, x, x2));
        x = at + LANES;
    }
    for (int i = 0; i < LANES; i++) opencolumns += closed[i];
}

// Moves one row limit of x1..x2's open columns inwards: with TOP, raises the
// top row to max(a[x], b[x]); otherwise lowers the bottom row to
// min(a[x], b[x]). A column whose limit passes the other one closes.
template <bool TOP>
void narrow_limits(int32_t x1, int32_t x2, const int16_t* a, const int16_t* b) {
    narrow_columns(x1, x2, [a, b](int32_t at, i16x8 in) {
        const i16x8 top = load_lanes(columntop + at), bottom = load_lanes(columnbottom + at);
        const i16x8 ea = load_lanes(a + at), eb = load_lanes(b + at);
        const i16x8 open = in & (top <= bottom);
        if constexpr (TOP) {
            const i16x8 t = max_lanes(ea, eb);
            store_lanes(columntop + at, select_lanes(open & (t > top), t, top));
            return open & (t > bottom);
        } else {
            const i16x8 e = min_lanes(ea, eb);
            store_lanes(columnbottom + at, select_lanes(open & (e < bottom), e, bottom));
            return open & (e < top);
        }
    });
}

// Closes x1..x2's open columns (rows 1, 0: nothing open).
void close_columns(int32_t x1, int32_t x2) {
    narrow_columns(x1, x2, [](int32_t at, i16x8 in) {
        const i16x8 top = load_lanes(columntop + at), bottom = load_lanes(columnbottom + at);
        const i16x8 open = in & (top <= bottom);
        store_lanes(columntop + at, select_lanes(open, splat_lanes(1), top));
        store_lanes(columnbottom + at, select_lanes(open, splat_lanes(0), bottom));
        return open;
    });
}

bool any_open_rows(int32_t x1, int32_t x2) {
    for (int32_t x = x1; x <= x2; x++)
        if (columntop[x] < columnbottom[x]) return true;
    return false;
}

}  // namespace

// Wall-part state for one part: tile, flags, pans, shade and palette from
// `src`; the vertical repeat `yscale` (from the drawn wall); the anchor z
// where texture row 0 (plus panning) meets the wall.
void set_wall_part(const wallrec& src, int32_t tile, int32_t yscale, int32_t anchorz, int32_t sector) {
    parttile = resolve_draw_tile(tile);
    partflags = src.cstat;
    partxpan = src.xpan;
    partypan = src.ypan;
    partshade = src.shadelevel;
    partpalette = src.palette;
    partvisibility = scale_visibility(wallshadescale, sector);
    int32_t h = tile_height_bits(parttile);
    partheightshift = (int16_t)(32 - h);
    partvstep = shift_signed(yscale, 13 - h);
    uint64_t o = (uint64_t)((int64_t)((int64_t)cameraz - anchorz) * partvstep) << 8;
    partvorigin = wadd((int32_t)(uint32_t)o, shl(partypan, 24));
    if (partflags & WALL_YFLIP) {
        partvstep = wsub(0, partvstep);
        partvorigin = wsub(0, partvorigin);
    }
}

int32_t scale_visibility(int32_t scale, int32_t sector) {
    int32_t v = sectortab[sector].visfactor;
    if (v == 0) return scale;
    return clamp32(((int64_t)((v + 16) & 255) * scale) >> 4);
}

int clip_plane_rows(int16_t* edge, int32_t pw, int32_t height) {
    int64_t a = (int64_t)height * 128;
    return plane_edge_rows(edge, pw, a, a);
}

int project_plane_edge(int16_t* edge, int32_t pw, int32_t sector, int32_t isfloor) {
    const sectorrec& sec = sectortab[sector];
    uint16_t flags = isfloor ? sec.floorflags : sec.ceilflags;
    int32_t z0 = isfloor ? sec.floorheight : sec.ceilheight;
    const projwallrec& p = projwalls[pw];
    if (!(flags & SECTOR_SLOPED) || p.wall == sec.firstwall)
        return clip_plane_rows(edge, pw, clamp32((int64_t)z0 - cameraz));
    int32_t slope = isfloor ? sec.floorslope : sec.ceilslope;

    const wallrec& w = walltab[p.wall];
    const wallrec& w2 = walltab[w.nextpoint];
    const wallrec& f = walltab[sec.firstwall];
    const wallrec& f2 = walltab[f.nextpoint];
    int64_t wx = w.locx, wy = w.locy, dxw = (int64_t)w2.locx - wx, dyw = (int64_t)w2.locy - wy;
    int64_t fx = f.locx, fy = f.locy, dxf = (int64_t)f2.locx - fx, dyf = (int64_t)f2.locy - fy;
    int128_t len2 = wide_mul(dxf, dxf) + wide_mul(dyf, dyf);
    int32_t r = approx_reciprocal(table_sqrt((uint32_t)(len2 > 0xffffffffLL ? 0xffffffffLL : len2)));
    int64_t e = ((int64_t)slope * r) >> 15;
    int128_t edx = (int128_t)e * dxf, edy = (int128_t)e * dyf;

    // In 128 bits: coordinates near the ends of the int32 range make 34-bit
    // differences, and products of two of them (bounded again by the ray
    // parameter and the slope's reciprocal length) stay far below 2^127.
    auto height_on_ray = [&](int64_t rx, int64_t ry) -> int64_t {
        int128_t i = wide_cross(wy - cameray, rx, wx - camerax, ry);
        int128_t j = wide_cross(dxw, ry, dyw, rx);
        int128_t ai = (i >> 3) < 0 ? -(i >> 3) : (i >> 3), aj = j < 0 ? -j : j;
        int64_t t;
        if (ai < aj) {
            t = (int64_t)((i * ((int128_t)1 << 28)) / j);   // |t| < 2^31
        } else {
            // nearly parallel to the wall: the meeting point is far away
            t = clamp32w(i);
        }
        int128_t X = (wide_mul(dxw, t) >> 20) + ((wx - fx) << 8);
        int128_t Y = (wide_mul(dyw, t) >> 20) + ((wy - fy) << 8);
        return clamp64(((edx * Y - edy * X) >> 24) + (((int64_t)z0 - cameraz) << 7));
    };
    int64_t hl, hr;
    if (p.x1 == 0)
        hl = height_on_ray((int64_t)viewcosine + rangesine, (int64_t)viewsine - rangecosine);
    else
        hl = height_on_ray(wx - camerax, wy - cameray);
    if (p.x2 == viewwidth - 1)
        hr = height_on_ray((int64_t)viewcosine - rangesine, (int64_t)viewsine + rangecosine);
    else
        hr = height_on_ray((int64_t)w2.locx - camerax, (int64_t)w2.locy - cameray);
    return plane_edge_rows(edge, pw, hl, hr);
}

void compute_wall_texcols(int32_t pw, const wallrec* wall) {
    const projwallrec& p = projwalls[pw];
    int64_t t = (int64_t)wall->xscale << 3;
    int64_t f = p.x1 - halfviewwidth;
    int64_t topinc = -(int64_t)(p.y1v >> 2);
    int64_t botinc = ((int64_t)p.y2v - p.y1v) >> 8;
    int64_t num = (((int64_t)viewwidth * p.x1v) >> 5) + ((topinc * f) >> 2);
    int64_t den = ((((int64_t)p.x1v - p.x2v) * viewwidth) >> 11) + ((botinc * f) >> 2);
    int64_t zb = ((int64_t)p.y1v * invrowscale) >> 19;
    int64_t dz = (((int64_t)p.y2v - p.y1v) * invrowscale) >> 16;

    // The exact wall parameter (18 fractional bits) times the texture width,
    // and the depth, at a column; den 0 keeps the previous exact values.
    int64_t a = 0, d = zb;
    auto exact = [&](int64_t n, int64_t dd) {
        if (dd == 0) return;
        int64_t s = (n * 4096) / dd;
        // far outside the wall (rounding at its ends): keep the products finite
        const int64_t lim = (int64_t)1 << 40, dlim = (int64_t)1 << 61;
        s = s < -lim ? -lim : s > lim ? lim : s;
        a = s * t;
        d = clamp64((wide_mul(s, dz) >> 21) + zb);
        d = d < -dlim ? -dlim : d > dlim ? dlim : d;   // the averages below add two
    };
    auto store = [&](int32_t x, int64_t col, int64_t depth) {
        columntexcol[x] = clamp32(col);
        columnwalldepth[x] = clamp32(depth);
    };
    int32_t x = p.x1;
    exact(num, den);
    store(x, a >> 18, d);
    while (x + 4 <= p.x2) {
        num += topinc, den += botinc;
        int64_t oa = a, od = d;
        exact(num, den);
        int64_t mid = (oa + a) >> 1;
        store(x + 4, a >> 18, d);
        store(x + 2, mid >> 18, (od + d) >> 1);
        store(x + 1, (oa + mid) >> 19, (od + ((od + d) >> 1)) >> 1);
        store(x + 3, (a + mid) >> 19, (d + ((od + d) >> 1)) >> 1);
        x += 4;
    }
    if (x + 2 <= p.x2) {
        num += topinc >> 1, den += botinc >> 1;
        int64_t oa = a, od = d;
        exact(num, den);
        store(x + 2, a >> 18, d);
        store(x + 1, (oa + a) >> 19, (od + d) >> 1);
        x += 2;
    }
    if (x + 1 <= p.x2) {
        den += botinc >> 2;
        exact(num + (topinc >> 2), den);
        store(x + 1, a >> 18, d);
    }
    if (columntexcol[p.x1] < 0) columntexcol[p.x1] = 0;
    if (t != 0 && columntexcol[p.x2] >= t) columntexcol[p.x2] = (int32_t)(t - 1);
    if (wall->cstat & WALL_XFLIP)
        for (int32_t i = p.x1; i <= p.x2; i++) columntexcol[i] = (int32_t)(t - 1 - columntexcol[i]);
}

void draw_wall_group(int32_t g) {
    int32_t first = groupfirst[g], last = grouplast[g];
    int32_t s = projwalls[first].sector;
    const sectorrec& S = sectortab[s];

    int andc = 15, andf = 15;
    for (int32_t z = first; z >= 0; z = projwalls[z].next) {
        andc &= project_plane_edge(ceilingedge, z, s, 0);
        andf &= project_plane_edge(flooredge, z, s, 1);
        if (z == last) break;
    }
    int32_t gx1 = projwalls[first].x1, gx2 = projwalls[last].x2;
    if ((andc & 3) != 3) {
        if ((S.ceilflags & 3) == SECTOR_SLOPED) draw_sloped_flat(gx1, gx2, s, 0);
        else if (S.ceilflags & SECTOR_PARALLAX) draw_sky_columns(S.ceilflags, 0, g);
        else draw_flat_ceiling(gx1, gx2, s);
    }
    if ((andf & 12) != 12) {
        if ((S.floorflags & 3) == SECTOR_SLOPED) draw_sloped_flat(gx1, gx2, s, 1);
        else if (S.floorflags & SECTOR_PARALLAX) draw_sky_columns(S.floorflags, 1, g);
        else draw_flat_floor(gx1, gx2, s);
    }

    for (int32_t pw = first; pw >= 0; pw = (pw == last) ? -1 : projwalls[pw].next) {
        // a copy: the scan of a sector beyond appends to projwalls
        const projwallrec p = projwalls[pw];
        int32_t x1 = p.x1, x2 = p.x2;
        const wallrec& w = walltab[p.wall];
        if (!any_open_rows(x1, x2)) {
            add_sprite_clip(pw, CLIP_HIDDEN, nullptr);
            continue;
        }
        bool texcols = false;
        int32_t n = w.othersector;
        if (n >= 0 && n < sectorcount) {
            const sectorrec& N = sectortab[n];
            const wallrec& w2 = walltab[w.nextpoint];
            int32_t c1, f1, c2, f2, nc1, nf1, nc2, nf2, ncc, nfc;
            if (!((S.ceilflags | S.floorflags | N.ceilflags | N.floorflags) & SECTOR_SLOPED)) {
                // both sectors flat: every point's heights are the sectors'
                // own, as plane_heights_at gives them for sectors in the map
                // (s holds projected walls, n was checked above)
                c1 = c2 = S.ceilheight, f1 = f2 = S.floorheight;
                nc1 = nc2 = ncc = N.ceilheight, nf1 = nf2 = nfc = N.floorheight;
            } else {
                plane_heights_at(s, w.locx, w.locy, &c1, &f1);
                plane_heights_at(s, w2.locx, w2.locy, &c2, &f2);
                plane_heights_at(n, w.locx, w.locy, &nc1, &nf1);
                plane_heights_at(n, w2.locx, w2.locy, &nc2, &nf2);
                plane_heights_at(n, camerax, cameray, &ncc, &nfc);
            }
            if ((w.cstat & 0x30) == WALL_MASKED && maskedwallcount < MAXMASKEDWALLS)
                maskedwalls[maskedwallcount++] = (int16_t)pw;
            int32_t clipcount = spriteclipcount, clipfill = spriteclipfill;

            if (!((S.ceilflags & SECTOR_PARALLAX) && (N.ceilflags & SECTOR_PARALLAX))) {
                if (nc1 > c1 || nc2 > c2) {
                    project_plane_edge(nextceilingedge, pw, n, 0);
                    if (nc1 > f1 || nc2 > f2)
                        for (int32_t x = x1; x <= x2; x++)
                            if (nextceilingedge[x] > flooredge[x]) nextceilingedge[x] = flooredge[x];
                    set_wall_part(w, w.tile, w.yscale, (w.cstat & WALL_ALIGNOTHEREND) ? S.ceilheight : N.ceilheight, s);
                    compute_wall_texcols(pw, &w);
                    texcols = true;
                    draw_wall_columns(x1, x2, ceilingedge, nextceilingedge, columnwalldepth, columntexcol);
                    bool below = nc1 >= c1 && nc2 >= c2;
                    narrow_limits<true>(x1, x2, below ? nextceilingedge : ceilingedge, nextceilingedge);
                } else if (cameraunderceiling) {
                    narrow_limits<true>(x1, x2, ceilingedge, ceilingedge);
                }
                if (nc1 < c1 || nc2 < c2 || cameraz < ncc) add_sprite_clip(pw, CLIP_TOPROWS, columntop);
            }

            if (!((S.floorflags & SECTOR_PARALLAX) && (N.floorflags & SECTOR_PARALLAX))) {
                if (nf1 < f1 || nf2 < f2) {
                    project_plane_edge(nextflooredge, pw, n, 1);
                    if (nf1 < c1 || nf2 < c2)
                        for (int32_t x = x1; x <= x2; x++)
                            if (nextflooredge[x] < ceilingedge[x]) nextflooredge[x] = ceilingedge[x];
                    const wallrec& src = (w.cstat & WALL_BOTTOMSWAP) && w.otherwall >= 0 && w.otherwall < wallcount
                                             ? walltab[w.otherwall] : w;
                    set_wall_part(src, src.tile, w.yscale,
                                  (src.cstat & WALL_ALIGNOTHEREND) ? S.ceilheight : N.floorheight, s);
                    if (!texcols) compute_wall_texcols(pw, &w), texcols = true;
                    draw_wall_columns(x1, x2, nextflooredge, flooredge, columnwalldepth, columntexcol);
                    bool above = f1 < nf1 || f2 < nf2;
                    narrow_limits<false>(x1, x2, above ? flooredge : nextflooredge, nextflooredge);
                } else if (cameraabovefloor) {
                    narrow_limits<false>(x1, x2, flooredge, flooredge);
                }
                if (nf1 > f1 || nf2 > f2 || cameraz > nfc) add_sprite_clip(pw, CLIP_BOTTOMROWS, columnbottom);
            }

            if (!(w.cstat & WALL_ONEWAY) && !seen_bit(sectordrawnbits, n)) {
                if (any_open_rows(x1, x2)) {
                    gather_sector_walls(n);
                } else {
                    spriteclipcount = clipcount;
                    spriteclipfill = clipfill;
                    add_sprite_clip(pw, CLIP_HIDDEN, nullptr);
                }
            }
            note_masked_wall(pw, texcols);
            if (!(w.cstat & WALL_ONEWAY)) continue;
        }

        // solid wall, or a one-way portal drawn with its overtile
        bool portal = n >= 0 && n < sectorcount;
        int32_t anchor;
        if (portal)
            anchor = (w.cstat & WALL_ALIGNOTHEREND) ? S.ceilheight : sectortab[n].ceilheight;
        else
            anchor = (w.cstat & WALL_ALIGNOTHEREND) ? S.floorheight : S.ceilheight;
        set_wall_part(w, portal ? w.overtile : w.tile, w.yscale, anchor, s);
        if (!texcols) compute_wall_texcols(pw, &w);
        draw_wall_columns(x1, x2, ceilingedge, flooredge, columnwalldepth, columntexcol);
        close_columns(x1, x2);
        add_sprite_clip(pw, CLIP_HIDDEN, nullptr);
    }
}
