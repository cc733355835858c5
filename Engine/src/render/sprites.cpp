// Sprite drawing for the mask pass: face sprites (upright, turned to the
// camera), wall sprites (a flat picture standing along a line) and floor
// sprites (a flat picture lying at the sprite's z), each clipped against the
// view, its sector and the walls in front of it through the sprite-clip
// records. Called by render_sprites_and_masks. Cost: face sprites two
// divisions, wall sprites a reciprocal per four columns, floor sprites one
// table reciprocal per row; the pixels go through the column and span loops.
#include <algorithm>

#include "engine_hooks.h"
#include "render/sprites.h"
#include "sprites_local.h"
#include "tables.h"
#include "tiles.h"

uint8_t automapmarking;

namespace {

// (a * b) >> n without overflow for the products that can pass 63 bits
inline int64_t mul_shr(int64_t a, int64_t b, int n) { return (int64_t)(((__int128)a * b) >> n); }
inline int16_t clamp16(int64_t v) { return (int16_t)std::clamp<int64_t>(v, -32768, 32767); }

// The sprite being drawn.
struct spritedraw {
    const spriterec* s;
    int16_t tile;
    int32_t width, height;
    int32_t xoff, yoff;   // picture offsets plus the sprite's shifts
    int32_t depth;
    int32_t screenx;
};

// Side of P to the line A->B, exact: the differences of coordinates near the
// ends of the int32 range need 34 bits, their products 68.
int128_t side_of(int64_t px, int64_t py, int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    return wide_cross(py - ay, bx - ax, px - ax, by - ay);
}

// Is every column x1..x2 closed for good? Records only raise top rows, lower
// bottom rows or set bottom rows to 0, so a column whose top row is at or
// below both its bottom row and row 0 stays closed whatever records follow.
// A sprite whose columns are all closed so is hidden, and the records not yet
// visited need not be: in the benchmark view about half of the face and floor
// sprites are found hidden so, and a fifth of all the records the sprites
// visited came after that point.
bool all_columns_closed(int32_t x1, int32_t x2) {
    for (int32_t x = x1; x <= x2; x++)
        if (masktoprow[x] < maskbottomrow[x] || masktoprow[x] < 0) return false;
    return true;
}

// Clipping of a face or floor sprite by the walls in front of it. Returns
// false when nothing of the sprite is left.
bool clip_by_walls(const spritedraw& d, int32_t x1, int32_t x2, bool onlineopens) {
    const spriterec& s = *d.s;
    bool topdone = false, bottomdone = false;
    const bool left = visit_clips_near(x1, x2, [&](int32_t r) {
        const clipspanrec& span = clipspans[r];
        if (span.zmin >= d.depth) return true;
        const int32_t lo = std::max<int32_t>(span.x1, x1), hi = std::min<int32_t>(span.x2, x2);
        if (lo > hi) return true;
        const spritecliprec& rec = spriteclips[r];
        if ((rec.kind == CLIP_TOPROWS && topdone) || (rec.kind == CLIP_BOTTOMROWS && bottomdone)) return true;
        // a wall wholly nearer than the sprite applies without the side test
        if (span.zmax >= d.depth) {
            const int128_t side = side_of(s.locx, s.locy, span.wx1, span.wy1, span.wx2, span.wy2);
            const bool apply = side < 0 || (onlineopens && side == 0 && span.othersector == s.sector);
            if (!apply) return true;
        }
        if (!apply_sprite_clip(r, lo, hi, x1, x2)) return false;
        // a farther record of the same kind that covers every column makes the
        // nearer ones (whose rows can only be less tight) pointless
        if (lo <= x1 && hi >= x2) {
            if (rec.kind == CLIP_TOPROWS) topdone = true;
            if (rec.kind == CLIP_BOTTOMROWS) bottomdone = true;
            // (at most twice a sprite: once per kind)
            if (all_columns_closed(x1, x2)) return false;
        }
        return true;
    });
    if (!left) return false;
    for (int32_t x = x1; x <= x2; x++)
        if (masktoprow[x] < maskbottomrow[x]) return true;
    return false;
}

// Vertical texture state shared by face and wall sprites; returns the
// picture's bottom z and top z.
void set_sprite_part(const spritedraw& d, int32_t& bottomz, int32_t& topz) {
    const spriterec& s = *d.s;
    int64_t bz = s.locz;
    if (s.cstat & SPRITE_CENTRED) {
        bz += (int64_t)d.height * s.yscale * 2;
        if (d.height & 1) bz += 2 * s.yscale;
    }
    bz -= (int64_t)d.yoff * s.yscale * 4;
    const int64_t tz = bz - (int64_t)d.height * s.yscale * 4;
    bottomz = clamp32(bz);
    topz = clamp32(tz);
    const int32_t h = tile_height_bits(d.tile);
    parttile = d.tile;
    partflags = 0;
    partxpan = partypan = 0;
    partshade = s.shadelevel;
    partpalette = shadetables[s.palette] ? s.palette : 0;
    partvisibility = scale_visibility(wallshadescale, s.sector);
    partheightshift = (int16_t)(32 - h);
    const int32_t step = ((int32_t)1 << (22 - h)) / s.yscale;
    if (s.cstat & SPRITE_YFLIP) {
        partvstep = wsub(0, step);
        partvorigin = (int32_t)(uint32_t)((uint64_t)(((int64_t)bottomz - cameraz) * step) << 8);
    } else {
        partvstep = step;
        partvorigin = (int32_t)(uint32_t)((uint64_t)(((int64_t)cameraz - topz) * step) << 8);
    }
}

void draw_sprite_columns(const spriterec& s, int32_t x1, int32_t x2) {
    if (s.cstat & SPRITE_TRANSLUCENT) {
        blendorder = (s.cstat & SPRITE_TRANSREVERSE) ? 1 : 0;
        draw_translucent_columns(x1, x2);
    } else {
        draw_masked_columns(x1, x2);
    }
}

// ---- face sprites ----

bool draw_face_sprite(const spritedraw& d) {
    const spriterec& s = *d.s;
    const int64_t z = d.depth;
    if (z < MINSPRITEDEPTH) return false;
    const int64_t L = ((int64_t)rowscale << 19) / z;
    const int64_t Mx = (int64_t)invviewyaspect * s.xscale;
    const int64_t W = mul_shr(Mx * d.width, L, 30);
    const int64_t H = (L * s.yscale * d.height) >> 14;
    if ((d.width >> 11) >= W || d.height >= (H >> 1)) return false;

    int64_t left = (int64_t)d.screenx - W / 2;
    if (d.width & 1) left += mul_shr(L, Mx, 31);
    const int64_t offset = mul_shr(L * Mx, d.xoff, 30);
    left += (s.cstat & SPRITE_XFLIP) ? offset : -offset;

    int64_t T = mul_shr(L, (int64_t)s.locz - cameraz, 16) + (int64_t)horizonrow * 256 -
                ((L * s.yscale * d.yoff) >> 14) - H;
    if (s.cstat & SPRITE_CENTRED) {
        T += H / 2;
        if (d.height & 1) T += (s.yscale * L) >> 15;
    }
    if ((T | 255) >= ((T + H - 1) | 255)) return false;

    const int64_t first = left < -256 ? 0 : (left >> 8) + 1;
    const int64_t last = std::min<int64_t>((left + W - 1) >> 8, viewwidth - 1);
    if (first > last || first >= viewwidth) return false;
    int64_t top = T >> 8, bottom = (T + H - 1) >> 8;

    const sectorrec& sec = sectortab[s.sector];
    if (!(sec.ceilflags & (SECTOR_PARALLAX | SECTOR_SLOPED)))
        top = std::max<int64_t>(top, horizonrow + mul_shr(L, (int64_t)sec.ceilheight - cameraz, 24) - 1);
    if (!(sec.floorflags & (SECTOR_PARALLAX | SECTOR_SLOPED)))
        bottom = std::min<int64_t>(bottom, horizonrow + mul_shr(L, (int64_t)sec.floorheight - cameraz, 24) + 1);
    top = std::clamp<int64_t>(top, -32768, 32767);
    bottom = std::clamp<int64_t>(bottom, -32768, 32767);
    if (top >= bottom) return false;

    const int32_t x1 = (int32_t)first, x2 = (int32_t)last;
    if (columns_hidden_beyond(x1, x2, d.depth)) return false;   // what clip_by_walls would find
    for (int32_t x = x1; x <= x2; x++) {
        masktoprow[x] = clamp16(std::max<int64_t>(top, columnstarttop[viewleft + x] - viewtop));
        maskbottomrow[x] = clamp16(std::min<int64_t>(bottom, columnstartbottom[viewleft + x] - viewtop));
    }
    if (!clip_by_walls(d, x1, x2, false)) return false;

    // texture columns stepped across the picture, one depth for all
    int64_t E = ((int64_t)d.width << 24) / W;
    int64_t start = (int64_t)x1 * 256 - left;
    if (s.cstat & SPRITE_XFLIP) {
        E = -E;
        start = (int64_t)x1 * 256 - (left + W - 1);
    }
    const int64_t base = mul_shr(start, E, 8);
    const int32_t coldepth = clamp32(((int64_t)invrowscale * z) >> 19);
    for (int32_t x = x1; x <= x2; x++) {
        columntexcol[x] = clamp32((base + (int64_t)(x - x1) * E) >> 16);
        columnwalldepth[x] = coldepth;
    }
    int32_t bottomz, topz;
    set_sprite_part(d, bottomz, topz);
    draw_sprite_columns(s, x1, x2);
    return true;
}

// ---- wall sprites ----

bool draw_wall_sprite(const spritedraw& d) {
    const spriterec& s = *d.s;
    int32_t k = d.xoff;
    if (s.cstat & SPRITE_XFLIP) k = -k;
    k += d.width >> 1;
    const int64_t sa = (int64_t)s.xscale * sinelookup[s.angle & 2047];
    const int64_t ca = (int64_t)s.xscale * sinelookup[(s.angle - 512) & 2047];
    int64_t e1x = s.locx - ((k * sa) >> 16), e1y = s.locy - ((k * ca) >> 16);
    int64_t e2x = e1x + ((d.width * sa) >> 16), e2y = e1y + ((d.width * ca) >> 16);
    int32_t x1v, y1v, x2v, y2v;
    view_space_point(clamp32(e1x), clamp32(e1y), x1v, y1v);
    view_space_point(clamp32(e2x), clamp32(e2y), x2v, y2v);
    if (y1v <= 0 && y2v <= 0) return false;
    bool mirrored = (s.cstat & SPRITE_XFLIP) != 0;
    if ((int64_t)x1v * y2v - (int64_t)x2v * y1v >= 0) {
        if (s.cstat & SPRITE_ONESIDED) return false;
        std::swap(x1v, x2v); std::swap(y1v, y2v);
        std::swap(e1x, e2x); std::swap(e1y, e2y);
        mirrored = !mirrored;
    }

    // columns and clipped depths as for walls
    int64_t cx1, cx2, z1, z2;
    if (x1v < -y1v) {
        if (x2v < -y2v) return false;
        cx1 = 0;
        const int64_t den = (int64_t)y1v - y2v - x2v + x1v;
        if (den == 0) return false;
        z1 = ((int64_t)y1v + x1v) * ((int64_t)y2v - y1v) / den + y1v;
    } else {
        if (x1v > y1v || y1v == 0) return false;
        cx1 = (int64_t)x1v * halfviewwidth / y1v + halfviewwidth;
        if (x1v >= 0) cx1++;
        cx1 = std::min<int64_t>(cx1, viewwidth - 1);
        z1 = y1v;
    }
    if (x2v > y2v) {
        if (x1v > y1v) return false;
        cx2 = viewwidth - 1;
        const int64_t den = (int64_t)y1v - x1v - y2v + x2v;
        if (den == 0) return false;
        z2 = ((int64_t)y1v - x1v) * ((int64_t)y2v - y1v) / den + y1v;
    } else {
        if (x2v < -y2v || y2v == 0) return false;
        const int64_t t = (int64_t)x2v * halfviewwidth / y2v + halfviewwidth;
        cx2 = x2v >= 0 ? t : t - 1;
        cx2 = std::min<int64_t>(cx2, viewwidth - 1);
        z2 = y2v;
    }
    if (z1 < NEARPLANE || z2 < NEARPLANE || cx2 < cx1 || cx1 < 0) return false;
    const int32_t x1 = (int32_t)cx1, x2 = (int32_t)cx2;
    const int64_t lo_z = std::min(z1, z2), hi_z = std::max(z1, z2);
    // hidden by walls wholly nearer than the sprite's nearer end: the scan of
    // the records below would close every column. (The wall-part state and
    // the projected-wall slot written from here on are scratch that every
    // element writes afresh before it draws.)
    if (columns_hidden_beyond(x1, x2, lo_z)) return false;

    // heights, kept within the sector's flat ceiling and floor
    int32_t bottomz, topz;
    set_sprite_part(d, bottomz, topz);
    const sectorrec& sec = sectortab[s.sector];
    if (!(sec.ceilflags & SECTOR_PARALLAX)) topz = std::max(topz, sec.ceilheight);
    if (!(sec.floorflags & SECTOR_PARALLAX)) bottomz = std::min(bottomz, sec.floorheight);
    projwallrec& slot = projwalls[SPRITEWALLSLOT];
    slot = projwallrec{};
    slot.wall = -1;
    slot.sector = s.sector;
    slot.x1 = x1; slot.x2 = x2;
    slot.z1 = (int32_t)z1; slot.z2 = (int32_t)z2;
    slot.x1v = x1v; slot.y1v = y1v; slot.x2v = x2v; slot.y2v = y2v;
    slot.next = -1;
    clip_plane_rows(masktoprow, SPRITEWALLSLOT, clamp32((int64_t)topz - cameraz));
    clip_plane_rows(maskbottomrow, SPRITEWALLSLOT, clamp32((int64_t)bottomz - cameraz));
    for (int32_t x = x1; x <= x2; x++) {
        masktoprow[x] = std::max<int16_t>(masktoprow[x], (int16_t)(columnstarttop[viewleft + x] - viewtop));
        maskbottomrow[x] = std::min<int16_t>(maskbottomrow[x], (int16_t)(columnstartbottom[viewleft + x] - viewtop));
    }

    // the walls in front, split where the sprite crosses one
    const bool left = visit_clips_near(x1, x2, [&](int32_t r) {
        const clipspanrec& span = clipspans[r];
        if (span.zmin >= hi_z) return true;
        int32_t lo = std::max<int32_t>(span.x1, x1), hi = std::min<int32_t>(span.x2, x2);
        if (lo > hi) return true;
        if (span.zmax >= lo_z) {
            const int64_t w1x = span.wx1, w1y = span.wy1, w2x = span.wx2, w2y = span.wy2;
            const int128_t s1s = side_of(e1x, e1y, w1x, w1y, w2x, w2y);
            const int128_t s2s = side_of(e2x, e2y, w1x, w1y, w2x, w2y);
            if ((s1s >= 0) == (s2s >= 0)) {
                if (s1s + s2s >= 0) return true;
            } else {
                const int128_t t1 = side_of(w1x, w1y, e1x, e1y, e2x, e2y);
                const int128_t t2 = side_of(w2x, w2y, e1x, e1y, e2x, e2y);
                if ((t1 >= 0) == (t2 >= 0)) {
                    if (t1 + t2 <= 0) return true;
                } else if (side_of(s.locx, s.locy, w1x, w1y, w2x, w2y) == 0) {
                    if (span.othersector != s.sector) return true;
                } else {
                    // the crossing point, its depth and its column; the depth
                    // is range-scaled as in every other projection, so the
                    // column matches the walls' columns on any aspect
                    const int64_t cx = w1x + (int64_t)(((int128_t)w2x - w1x) * t1 / (t1 - t2));
                    const int64_t cy = w1y + (int64_t)(((int128_t)w2y - w1y) * t1 / (t1 - t2));
                    const int64_t dx = cx - camerax, dy = cy - cameray;
                    const int64_t depth = clamp64((wide_mul(dy, rangesine) + wide_mul(dx, rangecosine)) >> 14);
                    if (depth < 1) return true;
                    const int64_t lateral = (dy * viewcosine - dx * viewsine) >> 14;
                    int64_t c = halfviewwidth * lateral / depth + halfviewwidth;
                    if (lateral >= 0) c++;
                    if (t1 >= 0) hi = (int32_t)std::min<int64_t>(hi, c - 1);
                    else lo = (int32_t)std::max<int64_t>(lo, c);
                    if (lo > hi) return true;
                }
            }
        }
        return apply_sprite_clip(r, lo, hi, x1, x2);
    });
    if (!left) return false;
    bool open = false;
    for (int32_t x = x1; x <= x2 && !open; x++) open = masktoprow[x] < maskbottomrow[x];
    if (!open) return false;

    // texture columns and depths only now: a sprite hidden by the walls in
    // front needs neither. Texture columns: exact every fourth column,
    // averaged between.
    const int64_t f = x1 - halfviewwidth;
    const int32_t denstep = (y2v - y1v) >> 8;
    const int32_t numstep = (int32_t)(((int64_t)y1v * d.width) >> 10);
    int32_t den = (int32_t)((((int64_t)x1v - x2v) * viewwidth >> 11) + ((f * denstep) >> 2));
    int32_t num = (int32_t)(((((int64_t)x1v * viewwidth) >> 10) - ((f * y1v) >> 9)) * d.width >> 3);
    auto exact = [&]() { return ((int64_t)approx_reciprocal(den) * num) >> 20; };
    int64_t a = exact();
    for (int32_t x = x1; x <= x2; x += 4) {
        den = wadd(den, denstep);
        num = wsub(num, numstep);
        const int64_t b = exact();
        const int64_t m = (a + b) >> 1;
        columntexcol[x] = clamp32(a >> 8);
        if (x + 1 <= x2) columntexcol[x + 1] = clamp32((a + m) >> 9);
        if (x + 2 <= x2) columntexcol[x + 2] = clamp32(m >> 8);
        if (x + 3 <= x2) columntexcol[x + 3] = clamp32((b + m) >> 9);
        a = b;
    }
    if (columntexcol[x1] < 0) columntexcol[x1] = 0;
    if (columntexcol[x2] >= d.width) columntexcol[x2] = d.width - 1;
    if (mirrored)
        for (int32_t x = x1; x <= x2; x++) columntexcol[x] = d.width - columntexcol[x] - 1;

    // depth per column through the reciprocal of the scale
    const int64_t s1 = ((int64_t)rowscale << 19) / z1, s2 = ((int64_t)rowscale << 19) / z2;
    const int64_t step = (s2 - s1) / (x2 - x1 + 1);
    for (int32_t x = x1; x <= x2; x++)
        columnwalldepth[x] = wmul(4, approx_reciprocal(clamp32(s1 + (int64_t)(x - x1) * step)));

    draw_sprite_columns(s, x1, x2);
    return true;
}

// ---- floor sprites ----

// Texture walk of the floor sprite being drawn.
struct floorspritestate {
    const uint8_t* texels;
    int32_t width, height;
    int colbits, rowbits;           // Y and hb of the texel rule
    uint32_t u0, v0;
    int64_t gul, gvl, cu, cv, k;
    const uint8_t* shadebase;
    int32_t shade;
    bool translucent;
} fs;

struct viewpoint {
    int64_t depth, lateral, z;
};

// Clips the polygon against one edge; inside when test(p) >= 0.
template <class Test>
int clip_floor_polygon(viewpoint* p, int n, viewpoint* out, Test test) {
    int m = 0;
    for (int i = 0; i < n; i++) {
        const viewpoint& a = p[i];
        const viewpoint& b = p[i + 1 < n ? i + 1 : 0];
        const int64_t ea = test(a), eb = test(b);
        if (ea >= 0) out[m++] = a;
        if ((ea >= 0) != (eb >= 0)) {
            const int64_t t = (int64_t)div_wide64((__int128)ea << 30, ea - eb);
            out[m++] = {a.depth + mul_shr(b.depth - a.depth, t, 30), a.lateral + mul_shr(b.lateral - a.lateral, t, 30),
                        a.z + mul_shr(b.z - a.z, t, 30)};
        }
    }
    return m;
}

bool draw_floor_sprite(const spritedraw& d) {
    const spriterec& s = *d.s;
    if (s.cstat & SPRITE_ONESIDED) {
        const bool below = s.locz < cameraz;   // the camera is under the sprite
        if ((s.cstat & SPRITE_YFLIP) ? !below : below) return false;
    }
    const int64_t dx = (int64_t)s.locx - camerax, dy = (int64_t)s.locy - cameray;
    const int64_t d0 = (dy * viewsine + dx * viewcosine) >> 10;
    const int64_t l0 = (dy * viewcosine - dx * viewsine) >> 10;
    const int32_t r = (s.angle - cameraangle) & 2047;
    const int64_t co = sinelookup[(r + 512) & 2047], si = sinelookup[r];
    int64_t ox = d.xoff, oy = d.yoff;
    if (s.cstat & SPRITE_XFLIP) ox = -ox;
    if (s.cstat & SPRITE_YFLIP) oy = -oy;
    ox = (ox + (d.width >> 1)) * s.xscale;
    oy = (oy + (d.height >> 1)) * s.yscale;
    const int64_t w = (int64_t)d.width * s.xscale, h = (int64_t)d.height * s.yscale;
    viewpoint c[4];
    c[0] = {d0 + ((co * oy + si * ox) >> 12), l0 + ((si * oy - co * ox) >> 12), 0};
    c[1] = {c[0].depth - ((si * w) >> 12), c[0].lateral + ((co * w) >> 12), 0};
    c[2] = {c[1].depth - ((co * h) >> 12), c[1].lateral - ((si * h) >> 12), 0};
    c[3] = {c[0].depth - ((co * h) >> 12), c[0].lateral - ((si * h) >> 12), 0};

    const int64_t a = ((int64_t)s.locz - cameraz) * viewyaspect / 81920;
    if (a == 0) return false;
    for (viewpoint& p : c) p.z = a;

    // texture axes from the unscaled corners
    const viewpoint O = (s.cstat & SPRITE_XFLIP) ? c[1] : c[0];
    const viewpoint U = (s.cstat & SPRITE_XFLIP) ? c[0] : c[1];
    const viewpoint V = (s.cstat & SPRITE_XFLIP) ? c[2] : c[3];
    int64_t gud, gul, gvd, gvl;
    auto axis = [](const viewpoint& o, const viewpoint& e, int64_t& gd, int64_t& gl) {
        const int64_t du = e.depth - o.depth, dl = e.lateral - o.lateral;
        const int64_t n = (dl * dl + du * du) >> 8;
        if ((std::abs(du) >> 13) >= n || (std::abs(dl) >> 13) >= n) return false;
        gd = (du << 18) / n;
        gl = (dl << 18) / n;
        return true;
    };
    if (!axis(O, U, gud, gul) || !axis(O, V, gvd, gvl)) return false;

    for (viewpoint& p : c) p.depth = (viewrange * p.depth) >> 16;
    if (a < 0) std::swap(c[1], c[3]);

    viewpoint pa[16], pb[16];
    std::copy(c, c + 4, pa);
    int n = 4;
    const int64_t hw = halfviewwidth, hr = horizonrow, vh = viewheight;
    n = clip_floor_polygon(pa, n, pb, [](const viewpoint& p) { return p.lateral + p.depth; });
    if (n < 3) return false;
    n = clip_floor_polygon(pb, n, pa, [](const viewpoint& p) { return p.depth - p.lateral; });
    if (n < 3) return false;
    n = clip_floor_polygon(pa, n, pb, [&](const viewpoint& p) { return p.z * hw + p.depth * hr; });
    if (n < 3) return false;
    n = clip_floor_polygon(pb, n, pa, [&](const viewpoint& p) { return -((hr - vh) * p.depth + p.z * hw); });
    if (n < 3) return false;

    // projection to 16.16 screen columns and rows
    int64_t px[16], py[16];
    auto project = [](int64_t v, int64_t depth) {
        const __int128 q = div_wide64((__int128)viewwidth * v * 32768, depth);
        const __int128 lim = (__int128)1 << 40;   // far outside the view; clamped below
        return (int64_t)(q < -lim ? -lim : q > lim ? lim : q);
    };
    for (int i = 0; i < n; i++) {
        const int64_t depth = std::max<int64_t>(pa[i].depth, 1);
        px[i] = std::clamp<int64_t>(project(pa[i].lateral, depth) + ((int64_t)viewwidth << 15), 0,
                                    (int64_t)viewwidth << 16);
        py[i] = std::clamp<int64_t>(project(pa[i].z, depth) + ((int64_t)horizonrow << 16), 0,
                                    (int64_t)viewheight << 16);
    }
    int L = 0, R = 0;
    for (int i = 1; i < n; i++) {
        if (px[i] < px[L]) L = i;
        if (px[i] > px[R]) R = i;
    }
    auto ceil16 = [](int64_t v) { return (v + 65535) >> 16; };
    auto walk = [&](int p, int q, int16_t* edge) {
        if (px[p] > px[q]) std::swap(p, q);
        const int64_t c0 = ceil16(px[p]), c1 = ceil16(px[q]);
        if (c0 >= c1) return;
        const int64_t step = ((py[q] - py[p]) << 16) / (px[q] - px[p]);
        int64_t v = py[p] + mul_shr((c0 << 16) - px[p], step, 16);
        for (int64_t x = c0; x < c1 && x < viewwidth; x++, v += step) edge[x] = clamp16(v >> 16);
    };
    const int32_t x1 = (int32_t)ceil16(px[L]), x2 = (int32_t)std::min<int64_t>(ceil16(px[R]) - 1, viewwidth - 1);
    if (x1 > x2) return false;
    if (columns_hidden_beyond(x1, x2, d.depth)) return false;   // what clip_by_walls would find
    // (the edges only fill the row arrays, read from here on)
    for (int i = L; i != R; i = (i + 1) % n) walk(i, (i + 1) % n, masktoprow);
    for (int i = R; i != L; i = (i + 1) % n) walk(i, (i + 1) % n, maskbottomrow);
    for (int32_t x = x1; x <= x2; x++) {
        masktoprow[x] = std::max<int16_t>(masktoprow[x], (int16_t)(columnstarttop[viewleft + x] - viewtop));
        maskbottomrow[x] = std::min<int16_t>(maskbottomrow[x], (int16_t)(columnstartbottom[viewleft + x] - viewtop));
    }
    if (!clip_by_walls(d, x1, x2, true)) return false;

    // texture state
    const uint8_t* pixels = prepare_draw_tile(d.tile);
    const uint8_t* shadebase = palette_shade_tables(s.palette);
    if (!pixels || !shadebase) return false;
    if ((s.cstat & SPRITE_TRANSLUCENT) && !blendtable) return false;
    partvisibility = scale_visibility((int32_t)(((int64_t)spriteshadescale * viewrange) >> 16), s.sector);
    int Y = 0;
    while (Y < 15 && ((int32_t)1 << Y) < d.width) Y++;
    if (((int32_t)1 << Y) != d.width) {
        gud = (d.width * gud) >> Y;
        gul = (d.width * gul) >> Y;
    }
    const __int128 F = (__int128)O.depth << 12, G = (__int128)O.lateral << 12;
    fs.u0 = (uint32_t)(uint64_t)(-((gud * F + gul * G) >> 6));
    fs.v0 = (uint32_t)(uint64_t)(-((gvd * F + gvl * G) >> 6));
    fs.gul = (gul * viewrange) >> 16;
    fs.gvl = (gvl * viewrange) >> 16;
    fs.cu = (gud - fs.gul) * halfviewwidth;
    fs.cv = (gvd - fs.gvl) * halfviewwidth;
    fs.k = mul_shr(((int64_t)1 << 32) / std::max(viewrange, 1), a << 12, 16);
    fs.texels = pixels;
    fs.width = d.width;
    fs.height = d.height;
    fs.colbits = Y;
    fs.rowbits = std::min<int>(tilesizelog2[d.tile] >> 4, 15);
    while (fs.rowbits > 0 && ((int32_t)1 << fs.rowbits) > d.height) fs.rowbits--;
    fs.shadebase = shadebase;
    fs.shade = s.shadelevel;
    fs.translucent = (s.cstat & SPRITE_TRANSLUCENT) != 0;
    blendorder = (s.cstat & SPRITE_TRANSREVERSE) ? 1 : 0;
    draw_floor_sprite_spans(x1, x2);
    return true;
}

// n pixels of a floor-sprite span from dest; BLEND as in the four-column
// loops (0 writes the texel, 1 and 2 blend it in either order). The walk's
// state is copied to locals: a store through dest may alias any global, so
// the compiler would reload it for every pixel.
template <int BLEND>
void floor_sprite_pixels(uint8_t* dest, int32_t n, uint32_t u, uint32_t v, uint32_t ustep, uint32_t vstep,
                         const uint8_t* shade, const uint8_t* blend) {
    const uint8_t* const texels = fs.texels;
    const size_t height = (size_t)fs.height;
    // the top bits of u and v by a 64-bit shift, which gives 0 for no bits
    // without a test
    const int colshift = 32 - fs.colbits, rowshift = 32 - fs.rowbits;
    const uint32_t lastcol = (uint32_t)fs.width - 1;
    for (; n > 0; n--, dest++, u += ustep, v += vstep) {
        // columns through the tile's real column length, so heights that are not
        // a power of two show unsheared
        const uint32_t col = std::min((uint32_t)((uint64_t)u >> colshift), lastcol);
        const uint8_t t = texels[col * height + (uint32_t)((uint64_t)v >> rowshift)];
        if (t == 255) continue;
        if (BLEND == 0) *dest = shade[t];
        else if (BLEND == 2) *dest = blend[(shade[t] << 8) | *dest];
        else *dest = blend[(*dest << 8) | shade[t]];
    }
}
}  // namespace

void draw_floor_sprite_row(int32_t x, int32_t row) {
    const int32_t p = rowstartcolumn[row];
    if (x < p) return;
    // all texture arithmetic wraps at 32 bits; the products go through 128 bits
    const __int128 c = ((__int128)fs.k * rowinverse[row_table_index(row, horizonrow)]) >> 20;
    const uint32_t ustep = (uint32_t)(uint64_t)((fs.gul * c) >> 14), vstep = (uint32_t)(uint64_t)((fs.gvl * c) >> 14);
    const unsigned __int128 lit = ((unsigned __int128)(c < 0 ? -c : c) * (uint32_t)std::max(partvisibility, 0)) >> 36;
    const int32_t light = (int32_t)(((uint32_t)(uint64_t)lit & 0xFFFFFF) ^ 0x800000) - 0x800000;
    const int32_t maxshade = shadecount > 0 ? shadecount - 1 : 0;
    const uint8_t* shade = fs.shadebase + 256 * std::clamp(fs.shade + light, 0, maxshade);
    uint32_t u = fs.u0 + (uint32_t)(uint64_t)((c * ((__int128)p * fs.gul + fs.cu)) >> 14);
    uint32_t v = fs.v0 + (uint32_t)(uint64_t)((c * ((__int128)p * fs.gvl + fs.cv)) >> 14);
    uint8_t* dest = viewpixels + rowoffsets[row] + p;
    if (!fs.translucent) floor_sprite_pixels<0>(dest, x - p + 1, u, v, ustep, vstep, shade, nullptr);
    else if (blendorder) floor_sprite_pixels<2>(dest, x - p + 1, u, v, ustep, vstep, shade, blendtable);
    else floor_sprite_pixels<1>(dest, x - p + 1, u, v, ustep, vstep, shade, blendtable);
}

void draw_floor_sprite_spans(int32_t x1, int32_t x2) {
    // rows [t, b) of each column; rows entering start a span, rows leaving end
    // one. Only the rows above and below the overlap of two neighbouring
    // columns change, so each column costs what its edges move.
    int32_t pt = 0, pb = 0;
    for (int32_t x = x1; x <= x2; x++) {
        const int32_t t = std::max<int32_t>(masktoprow[x], 0), b = std::min<int32_t>(maskbottomrow[x], viewheight);
        const int32_t nt = t < b ? t : 0, nb = t < b ? b : 0;
        for (int32_t row = pt, end = std::min(pb, nt); row < end; row++) draw_floor_sprite_row(x - 1, row);
        for (int32_t row = std::max(pt, nb); row < pb; row++) draw_floor_sprite_row(x - 1, row);
        for (int32_t row = nt, end = std::min(nb, pt); row < end; row++) rowstartcolumn[row] = x;
        for (int32_t row = std::max(nt, pb); row < nb; row++) rowstartcolumn[row] = x;
        pt = nt; pb = nb;
    }
    for (int32_t row = pt; row < pb; row++) draw_floor_sprite_row(x2, row);
    net_sample_and_send_input();
}

void render_view_sprite(int32_t i) {
    if (i < 0 || i >= maskspritecount) return;
    const spriterec& s = drawnsprites[maskspriteorder[i]];
    const uint16_t kind = s.cstat & SPRITE_KINDMASK;
    if (kind == SPRITE_KINDMASK || s.parent < 0 || s.xscale == 0 || s.yscale == 0) return;
    if (s.tile < 0 || s.tile >= RENDER_MAXTILES) return;
    if (s.sector < 0 || s.sector >= sectorcount) return;
    spritedraw d;
    d.s = &s;
    d.tile = resolve_draw_tile(s.tile);
    d.width = tilewidth[d.tile];
    d.height = tileheight[d.tile];
    if (d.width < 1 || d.height < 1) return;
    if (!prepare_draw_tile(d.tile)) return;
    d.xoff = (int8_t)((tileanim[d.tile] >> 8) & 255) + s.xshift;
    d.yoff = (int8_t)((tileanim[d.tile] >> 16) & 255) + s.yshift;
    d.depth = maskspritedepth[i];
    d.screenx = maskspritescreenx[i];
    bool drawn;
    if (kind == SPRITE_FACE) drawn = draw_face_sprite(d);
    else if (kind == SPRITE_WALL) drawn = draw_wall_sprite(d);
    else drawn = draw_floor_sprite(d);
    if (drawn && automapmarking == 1 && s.parent < MAXSPRITES) set_seen_bit(spriteseenbits, s.parent);
}
