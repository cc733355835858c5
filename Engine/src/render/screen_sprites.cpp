// Screen sprites and the frame end. show_screen_sprite is the one call through
// which the game draws its 2D pictures (status bar, fonts, menus, weapons, the
// view border); finish_frame ends every frame. Cost: one quad clip per picture,
// then per column a set-up and a fixed-step walk of the tile, no division per pixel.
#include "render/screen.h"

#include <algorithm>

#include "cache1d.h"
#include "engine_hooks.h"
#include "fixmath.h"
#include "render/render_local.h"
#include "sdl_driver.h"
#include "tables.h"
#include "tiles.h"

int32_t screenquadx[SCREENQUADMAX], screenquady[SCREENQUADMAX];
int32_t framecounter;

namespace {

// The fixed aspect pairs (vertical factor A, horizontal factor R), lowest flag first.
struct aspectpair {
    uint32_t flag;
    int32_t a, r;
};
constexpr aspectpair fixedaspects[] = {
    {SS_ASPECT1, 65536, 65536},
    {SS_ASPECT2, 78643, 54613},
    {SS_ASPECT3, 83886, 51200},
    {SS_ASPECT4, 58982, 72818},
};
static_assert(std::size(fixedaspects) == 4);

// Per screen column of the picture: first row and the row after the last.
int32_t spritecoltop[MAXXDIM], spritecolbottom[MAXXDIM];

enum class pixelmode { opaque, masked, blend, blendreverse };

// One clipped side of the Sutherland-Hodgman pass: keeps the points with
// inside(p) and adds the crossing of each edge that changes sides.
template <class Inside, class Cross>
int clip_polygon_side(int32_t* px, int32_t* py, int n, Inside inside, Cross cross) {
    int32_t ox[SCREENQUADMAX], oy[SCREENQUADMAX];
    int m = 0;
    for (int i = 0; i < n; i++) {
        int j = i + 1 < n ? i + 1 : 0;
        bool ini = inside(px[i], py[i]), inj = inside(px[j], py[j]);
        if (ini && m < SCREENQUADMAX) { ox[m] = px[i]; oy[m] = py[i]; m++; }
        if (ini != inj && m < SCREENQUADMAX) {
            cross(px[i], py[i], px[j], py[j], ox[m], oy[m]);
            m++;
        }
    }
    std::copy(ox, ox + m, px);
    std::copy(oy, oy + m, py);
    return m;
}

// The crossing of segment a-b with the line where the first coordinate equals
// `bound`; the other coordinate interpolated in 64 bits.
inline int32_t cross_at(int32_t a1, int32_t a2, int32_t b1, int32_t b2, int32_t bound) {
    int64_t d = (int64_t)b1 - a1;
    if (d == 0) return a2;
    return (int32_t)((int64_t)a2 + ((int64_t)b2 - a2) * ((int64_t)bound - a1) / d);
}

// Draws rows [top, bottom) of one column with texel coordinates stepping in
// 16.16; u and v are clamped into the tile when an end of the run leaves it.
template <pixelmode mode>
void draw_sprite_column(uint8_t* dest, int32_t pitch, int32_t rows, int32_t u, int32_t v, int32_t du, int32_t dv,
                        const uint8_t* texels, int32_t w, int32_t h, const uint8_t* shade, const uint8_t* blend) {
    auto put = [&](uint8_t* p, uint8_t t) {
        if constexpr (mode == pixelmode::opaque) {
            *p = shade[t];
        } else {
            if (t == 255) return;
            if constexpr (mode == pixelmode::masked) *p = shade[t];
            else if constexpr (mode == pixelmode::blend) *p = blend[(*p << 8) | shade[t]];
            else *p = blend[(shade[t] << 8) | *p];
        }
    };
    int64_t ulast = (int64_t)u + (int64_t)du * (rows - 1), vlast = (int64_t)v + (int64_t)dv * (rows - 1);
    int64_t wlim = (int64_t)w << 16, hlim = (int64_t)h << 16;
    bool inside = u >= 0 && u < wlim && ulast >= 0 && ulast < wlim && v >= 0 && v < hlim && vlast >= 0 && vlast < hlim;
    if (inside && du == 0) {
        const uint8_t* col = texels + (int64_t)(u >> 16) * h;
        for (int32_t r = 0; r < rows; r++, dest += pitch, v += dv) put(dest, col[v >> 16]);
    } else if (inside) {
        for (int32_t r = 0; r < rows; r++, dest += pitch, u += du, v += dv)
            put(dest, texels[(int64_t)(u >> 16) * h + (v >> 16)]);
    } else {
        // the run leaves the tile at an edge (rounding) or wraps: clamp per pixel
        uint32_t uu = (uint32_t)u, vv = (uint32_t)v;
        for (int32_t r = 0; r < rows; r++, dest += pitch, uu += (uint32_t)du, vv += (uint32_t)dv) {
            int32_t tu = std::clamp((int32_t)uu >> 16, 0, w - 1), tv = std::clamp((int32_t)vv >> 16, 0, h - 1);
            put(dest, texels[(int64_t)tu * h + tv]);
        }
    }
}

using columnloop = void (*)(uint8_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const uint8_t*, int32_t,
                           int32_t, const uint8_t*, const uint8_t*);
// indexed by pixelmode
constexpr columnloop columnloops[] = {draw_sprite_column<pixelmode::opaque>, draw_sprite_column<pixelmode::masked>,
                                      draw_sprite_column<pixelmode::blend>, draw_sprite_column<pixelmode::blendreverse>};
static_assert(std::size(columnloops) == (int)pixelmode::blendreverse + 1);

}  // namespace

int clip_quad_to_rect(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax) {
    int n = 4;
    n = clip_polygon_side(screenquadx, screenquady, n, [=](int32_t x, int32_t) { return x >= xmin; },
                          [=](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t& ox, int32_t& oy) {
                              ox = xmin; oy = cross_at(x1, y1, x2, y2, xmin);
                          });
    n = clip_polygon_side(screenquadx, screenquady, n, [=](int32_t x, int32_t) { return x <= xmax; },
                          [=](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t& ox, int32_t& oy) {
                              ox = xmax; oy = cross_at(x1, y1, x2, y2, xmax);
                          });
    if (n < 3) return 0;
    n = clip_polygon_side(screenquadx, screenquady, n, [=](int32_t, int32_t y) { return y >= ymin; },
                          [=](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t& ox, int32_t& oy) {
                              oy = ymin; ox = cross_at(y1, x1, y2, x2, ymin);
                          });
    n = clip_polygon_side(screenquadx, screenquady, n, [=](int32_t, int32_t y) { return y <= ymax; },
                          [=](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t& ox, int32_t& oy) {
                              oy = ymax; ox = cross_at(y1, x1, y2, x2, ymax);
                          });
    return n;
}

void show_screen_sprite(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int32_t shade,
                        uint8_t palette, uint32_t flags, int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2) {
    if (cx1 > cx2 || cy1 > cy2 || zoom <= 16) return;
    if (tile < 0 || tile >= MAXTILES) return;
    if (tileanim[tile] & 192) {
        int32_t t = tile + tile_anim_offset(tile);
        if (t >= 0 && t < MAXTILES) tile = (int16_t)t;   // a frame outside the tiles keeps the base tile
    }
    if (tilewidth[tile] <= 0 || tileheight[tile] <= 0) return;
    draw_screen_sprite(x, y, zoom, angle, tile, shade, palette, flags, cx1, cy1, cx2, cy2);
}

void draw_screen_sprite(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int32_t shade,
                        uint8_t palette, uint32_t flags, int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2) {
    if (tile < 0 || tile >= MAXTILES) return;
    const int32_t w = tilewidth[tile], h = tileheight[tile];
    if (w <= 0 || h <= 0 || cx1 > cx2 || cy1 > cy2 || zoom <= 16) return;
    // the target: the frame, or during a redirection the tile's view
    const int32_t targetw = displaykind == 2 ? viewright + 1 : framewidth;
    const int32_t targeth = displaykind == 2 ? viewbottom + 1 : frameheight;
    if (targetw <= 0 || targeth <= 0) return;

    // Aspect pair (A vertical, R horizontal).
    int32_t aspa = viewyaspect, aspr = invviewyaspect;
    for (const aspectpair& p : fixedaspects)
        if (flags & p.flag) { aspa = p.a; aspr = p.r; break; }

    // Placement.
    int64_t X = x, Y = y, Z = zoom;
    if (flags & SS_DESIGNSPACE) {
        const int64_t sw = framewidth, sh = frameheight;
        const int64_t dx = (int64_t)x - 160 * 65536, dy = (int64_t)y - 100 * 65536;
        int64_t s;
        if (!(flags & SS_NOVIEWCLIP)) {
            if (3 * sw < 4 * sh) {
                s = rowscale;
                X = dx * viewwidth / 320;
            } else {
                int64_t q = sw != 0 ? (int64_t)viewwidth * sh / sw : viewheight;
                s = (int64_t)viewyaspect * q / 240;
                X = dx * q / 240;
            }
            X += ((int64_t)cx1 + cx2 + 2) * 32768;
            Y = ((dy * s) >> 16) + ((int64_t)cy1 + cy2 + 2) * 32768;
        } else {
            if (flags & SS_ASPECTMASK) {
                int64_t k = sw * 200 != 0 ? sh * 320 * 65536 / (sw * 200) : 65536;
                s = k * sw / 320;
                X = dx * sw / 320;
            } else if (3 * sw < 4 * sh) {
                s = sw * viewyaspect / 320;
                X = dx * sw / 320;
            } else {
                s = sh * viewyaspect / 240;
                X = dx * sh / 240;
            }
            X += (sw + 1) * 32768;
            Y = ((dy * s) >> 16) + (sh + 1) * 32768;
        }
        Z = (s * zoom) >> 16;
        // A tiny scale makes Z 0 or less: the picture has no size, and 2^32 / Z
        // below must not divide by zero.
        if (Z <= 0 || Z > INT32_MAX) return;
    }
    const int32_t sx = (int32_t)X, sy = (int32_t)Y, sz = (int32_t)Z;

    // The rectangle is never outside the target, whatever the caller passes.
    cx1 = std::max(cx1, 0); cy1 = std::max(cy1, 0);
    cx2 = std::min(cx2, targetw - 1); cy2 = std::min(cy2, targeth - 1);
    if (cx1 > cx2 || cy1 > cy2) return;

    // Picture quad.
    int32_t xo = 0, yo = 0;
    if (!(flags & SS_TOPLEFT)) {
        xo = (int8_t)((tileanim[tile] >> 8) & 255) + (w >> 1);
        yo = (int8_t)((tileanim[tile] >> 16) & 255) + (h >> 1);
    }
    if (flags & SS_YFLIP) yo = h - yo;
    const int32_t cosa = sinelookup[(angle + 512) & 2047], sina = sinelookup[angle & 2047];
    const int32_t cz = mulscale(cosa, sz, 14), szz = mulscale(sina, sz, 14);
    const bool screenaspect = (flags & SS_NOVIEWCLIP) && !(flags & SS_DESIGNSPACE);
    const int32_t cxx = screenaspect ? cz : mulscale16(cz, aspr), sxx = screenaspect ? szz : mulscale16(szz, aspr);
    int32_t* qx = screenquadx;
    int32_t* qy = screenquady;
    qy[0] = wsub(wsub(sy, wmul(yo, cz)), wmul(xo, szz));
    qy[1] = wadd(qy[0], wmul(w, szz));
    qy[3] = wadd(qy[0], wmul(h, cz));
    qy[2] = wadd(qy[1], wmul(h, cz));
    qx[0] = wsub(wadd(sx, wmul(yo, sxx)), wmul(xo, cxx));
    qx[1] = wadd(qx[0], wmul(w, cxx));
    qx[3] = wsub(qx[0], wmul(h, sxx));
    qx[2] = wsub(qx[1], wmul(h, sxx));
    const int32_t x0 = qx[0], y0 = qy[0];

    // Drawing step 1: wholly outside the rectangle.
    {
        const int64_t l = (int64_t)cx1 << 16, r = (int64_t)cx2 << 16, t = (int64_t)cy1 << 16, b = (int64_t)cy2 << 16;
        bool allabove = true, allbelow = true, allleft = true, allright = true;
        for (int i = 0; i < 4; i++) {
            allabove &= qy[i] < t; allbelow &= qy[i] > b;
            allleft &= qx[i] < l; allright &= qx[i] > r;
        }
        if (allabove || allbelow || allleft || allright) return;
    }
    // Step 2: clip (the bounds fit in 32 bits: the target is at most MAXXDIM x MAXYDIM).
    const int n = clip_quad_to_rect(cx1 << 16, cy1 << 16, (cx2 + 1) << 16, (cy2 + 1) << 16);
    if (n < 3) return;

    // Step 3: columns and their row ranges from the polygon's edges.
    int32_t lo = INT32_MAX, hi = INT32_MIN;
    for (int i = 0; i < n; i++) { lo = std::min(lo, qx[i]); hi = std::max(hi, qx[i]); }
    const int32_t minx = lo >> 16, maxx = hi >> 16;
    if (minx >= maxx) return;
    for (int32_t c = minx; c < maxx; c++) spritecoltop[c] = spritecolbottom[c] = 0;
    for (int i = 0; i < n; i++) {
        const int j = i + 1 < n ? i + 1 : 0;
        const int32_t ca = qx[i] >> 16, cb = qx[j] >> 16;
        if (ca == cb) continue;
        // walk from the left end; the sample point is the last sub-unit of each column
        const bool rightward = cb > ca;
        const int32_t lx = rightward ? qx[i] : qx[j], ly = rightward ? qy[i] : qy[j];
        const int32_t rx = rightward ? qx[j] : qx[i], ry = rightward ? qy[j] : qy[i];
        const int32_t c0 = std::min(ca, cb), c1 = std::max(ca, cb);
        const int64_t slope = ((int64_t)ry - ly) * 65536 / ((int64_t)rx - lx);
        int64_t yy = ly + ((((int64_t)c0 << 16) + 65535 - lx) * slope >> 16);
        int32_t* edge = rightward ? spritecoltop : spritecolbottom;
        for (int32_t c = c0; c < c1; c++, yy += slope) edge[c] = (int32_t)std::clamp<int64_t>(yy >> 16, cy1, cy2 + 1);
    }

    // Step 4: the tile, loaded and kept.
    const uint8_t* texels = prepare_draw_tile(tile);
    if (!texels) return;

    // Step 5: shade row; a palette without shade tables uses palette 0.
    const uint8_t* shaderow = shade_row(palette, shade);
    if (!shaderow) return;
    if ((flags & SS_TRANSLUCENT) && !blendtable) return;

    // Step 6: texture walk.
    const int64_t d = ((int64_t)1 << 32) / sz;
    const int32_t si = (int32_t)((d * sina) >> 14), co = (int32_t)((d * cosa) >> 14);
    const int32_t cop = screenaspect ? co : mulscale16(co, aspa), sip = screenaspect ? si : mulscale16(si, aspa);
    const int64_t rowterm = 65535 - (int64_t)y0, colterm = ((int64_t)minx << 16) - x0 - 1;
    const int32_t ustart = (int32_t)(uint32_t)((rowterm * si + colterm * cop) >> 16);
    int32_t vstart = (int32_t)(uint32_t)((rowterm * co - colterm * sip) >> 16);
    int32_t ducol = cop, durow = si, dvcol = wsub(0, sip), dvrow = co;
    if (flags & SS_YFLIP) {
        vstart = wsub(wsub(shl(h, 16), vstart), 1);
        dvcol = sip; dvrow = wsub(0, co);
    }

    // Step 7: pixels.
    pixelmode mode = pixelmode::masked;
    if (flags & SS_TRANSLUCENT) mode = (flags & SS_TRANSREVERSE) ? pixelmode::blendreverse : pixelmode::blend;
    else if (flags & SS_OPAQUE) mode = pixelmode::opaque;
    const bool viewclip = !(flags & SS_NOVIEWCLIP);
    const int32_t pitch = bytesperline;
    for (int32_t c = minx; c < maxx; c++) {
        int32_t top = spritecoltop[c], bottom = spritecolbottom[c];
        if (viewclip) {
            top = std::max<int32_t>(top, columnstarttop[c]);
            bottom = std::min<int32_t>(bottom, columnstartbottom[c]);
        }
        if (top < bottom) {
            const uint32_t k = (uint32_t)(c - minx + 1);
            const int32_t u = (int32_t)((uint32_t)ustart + k * (uint32_t)ducol + (uint32_t)top * (uint32_t)durow);
            const int32_t v = (int32_t)((uint32_t)vstart + k * (uint32_t)dvcol + (uint32_t)top * (uint32_t)dvrow);
            uint8_t* dest = drawtarget + rowoffsets[top] + c;
            columnloops[(int)mode](dest, pitch, bottom - top, u, v, durow, dvrow, texels, w, h, shaderow, blendtable);
        }
        // long pictures must not starve the network
        if (((c - minx) & 3) == 3) net_sample_and_send_input();
    }
    net_sample_and_send_input();
}

void clear_screen_sprite_queue() {}

void finish_frame() {
    present_frame();
    net_sample_and_send_input();
    agecache();
    framecounter++;
    pageshown = 1;
}
