// Vertical texture drawers: opaque wall parts, masked (texel 255 transparent)
// and translucent columns, and their inner loops (one column, four adjacent
// columns). Wall groups, skies, masked walls, sprites and screen sprites call
// them with the wall-part state set.

#include "engine_hooks.h"
#include "render_local.h"
#include "tables.h"

namespace {

// The texture, shade and vertical position of one column of the current part.
struct columnsetup {
    const uint8_t* texels;
    const uint8_t* shade;
    int32_t step;
    uint32_t v;  // at the column's first drawn row
};

walltexture parttexture;
const uint8_t* partshadebase;

int32_t wrap_column(int32_t c, int32_t width) {
    if (c >= 0 && c < width) return c;
    if ((width & (width - 1)) == 0) return c & (width - 1);
    int32_t m = c % width;
    return m < 0 ? m + width : m;
}

inline columnsetup setup_column(int32_t x, int32_t toprow, const int32_t* depth, const int32_t* texcol) {
    columnsetup c;
    int32_t d = depth[x];
    int64_t s = (int64_t)partshade + (((int64_t)partvisibility * d) >> 24);
    int32_t maxshade = shadecount > 0 ? shadecount - 1 : 0;
    if (s < 0) s = 0;
    if (s > maxshade) s = maxshade;
    c.shade = partshadebase + 256 * s;
    int32_t col = wrap_column(wadd(texcol[x], partxpan), parttexture.width);
    c.texels = wall_texture_column(parttexture, col);
    c.step = wmul(d, partvstep);
    c.v = (uint32_t)wadd(partvorigin, wmul(wadd(wsub(toprow, horizonrow), 1), c.step));
    return c;
}

// Tile and shade tables of the current part; false when nothing can be drawn.
bool setup_part_texture() {
    if (!setup_wall_texture(parttexture, parttile)) return false;
    partshadebase = palette_shade_tables(partpalette);
    return partshadebase != nullptr;
}

uint8_t* column_dest(int32_t x, int32_t row) { return viewpixels + rowoffsets[row] + x; }

// What a column drawer does with a texel: writes it, writes it unless it is
// 255, or blends it with the screen unless it is 255.
enum class columnkind { plain, masked, translucent };

void draw_columns4_translucent(int32_t rows, uint8_t* dest);

template <columnkind K>
uint32_t column_loop(int32_t step, const uint8_t* shade, int32_t n, uint32_t v, const uint8_t* texels, uint8_t* dest) {
    if constexpr (K == columnkind::plain) return draw_column(step, shade, n, v, texels, dest);
    else if constexpr (K == columnkind::masked) return draw_column_masked(step, shade, n, v, texels, dest);
    else return draw_column_translucent(step, shade, n, v, texels, dest);
}

template <columnkind K>
void columns4_loop_of(int32_t rows, uint8_t* dest) {
    if constexpr (K == columnkind::plain) draw_columns4(rows, dest);
    else if constexpr (K == columnkind::masked) draw_columns4_masked(rows, dest);
    else draw_columns4_translucent(rows, dest);
}

// Columns x1..x2 of kind K between per-column row limits [top(x),
// bottom(x)), four at a time where the four share rows.
template <columnkind K, typename Limits>
void draw_columns_range(int32_t x, int32_t x2, Limits limits, const int32_t* depth, const int32_t* texcol) {
    auto one = [&](int32_t cx) {
        int32_t t, b;
        limits(cx, t, b);
        if (b <= t) return;
        columnsetup c = setup_column(cx, t, depth, texcol);
        column_loop<K>(c.step, c.shade, b - t - 1, c.v, c.texels, column_dest(cx, t));
    };
    if (singlecolumnloops) {
        for (; x <= x2; x++) one(x);
        return;
    }
    while (x <= x2 && ((uintptr_t)(viewpixels + x) & 3) != 0) one(x++);
    for (; x <= x2 - 3; x += 4) {
        int32_t t[4], b[4];
        int empty = 0;
        for (int i = 0; i < 4; i++) {
            limits(x + i, t[i], b[i]);
            b[i]--;  // last row
            if (b[i] < t[i]) empty |= 1 << i;
        }
        if (empty == 15) continue;
        int32_t hi = t[0], lo = b[0];
        for (int i = 1; i < 4; i++) {
            if (t[i] > hi) hi = t[i];
            if (b[i] < lo) lo = b[i];
        }
        if (empty != 0 || hi > lo) {
            for (int i = 0; i < 4; i++)
                if (!(empty & (1 << i))) one(x + i);
            continue;
        }
        for (int i = 0; i < 4; i++) {
            columnsetup c = setup_column(x + i, t[i], depth, texcol);
            uint32_t v = c.v;
            if (hi > t[i]) v = column_loop<K>(c.step, c.shade, hi - t[i] - 1, v, c.texels, column_dest(x + i, t[i]));
            column4texels[i] = c.texels;
            column4v[i] = v;
            column4step[i] = c.step;
            column4shade[i] = c.shade;
        }
        columns4_loop_of<K>(lo - hi + 1, column_dest(x, hi));
        for (int i = 0; i < 4; i++) {
            if (b[i] > lo)
                column_loop<K>(column4step[i], column4shade[i], b[i] - lo - 1, column4v[i], column4texels[i],
                               column_dest(x + i, lo + 1));
        }
    }
    for (; x <= x2; x++) one(x);
}

// Row limits of a masked column: its mask rows within the view's start limits.
// A function object, not a function, so the column walk inlines it instead
// of calling it through a pointer for every column.
constexpr auto mask_limits = [](int32_t x, int32_t& t, int32_t& b) {
    int32_t st = columnstarttop[viewleft + x] - viewtop, sb = columnstartbottom[viewleft + x] - viewtop;
    t = masktoprow[x] > st ? masktoprow[x] : st;
    b = maskbottomrow[x] < sb ? maskbottomrow[x] : sb;
};

}  // namespace

uint32_t draw_column(int32_t step, const uint8_t* shade, int32_t n, uint32_t v, const uint8_t* texels, uint8_t* dest) {
    const int sh = partheightshift & 31;
    const intptr_t pitch = bytesperline;
    for (int32_t i = 0; i <= n; i++) {
        *dest = shade[texels[v >> sh]];
        v += (uint32_t)step;
        dest += pitch;
    }
    return v;
}

uint32_t draw_column_masked(int32_t step, const uint8_t* shade, int32_t n, uint32_t v, const uint8_t* texels,
                            uint8_t* dest) {
    const int sh = partheightshift & 31;
    const intptr_t pitch = bytesperline;
    for (int32_t i = 0; i <= n; i++) {
        uint8_t t = texels[v >> sh];
        if (t != 255) *dest = shade[t];
        v += (uint32_t)step;
        dest += pitch;
    }
    return v;
}

namespace {
// The translucent column in one blend order: the new colour's index is the
// high byte (NEWHIGH) or the low one. A constant order keeps the two shifts by
// a register out of every pixel.
template <bool NEWHIGH>
uint32_t translucent_column(int32_t step, const uint8_t* shade, int32_t n, uint32_t v, const uint8_t* texels,
                            uint8_t* dest, const uint8_t* blend) {
    const int sh = partheightshift & 31;
    const intptr_t pitch = bytesperline;
    for (int32_t i = 0; i <= n; i++) {
        uint8_t t = texels[v >> sh];
        if (t != 255) {
            const uint32_t c = shade[t], screen = *dest;
            *dest = blend[NEWHIGH ? (c << 8) | screen : (screen << 8) | c];
        }
        v += (uint32_t)step;
        dest += pitch;
    }
    return v;
}
}  // namespace

uint32_t draw_column_translucent(int32_t step, const uint8_t* shade, int32_t n, uint32_t v, const uint8_t* texels,
                                 uint8_t* dest) {
    const uint8_t* blend = blendtable;
    if (blend == nullptr) return draw_column_masked(step, shade, n, v, texels, dest);
    return blendorder ? translucent_column<true>(step, shade, n, v, texels, dest, blend)
                      : translucent_column<false>(step, shade, n, v, texels, dest, blend);
}

namespace {
// The four positions and steps of the column4 registers as vectors, for the
// loops below.
typedef uint32_t u32x4 __attribute__((vector_size(16)));
inline u32x4 column4_positions() { return u32x4{column4v[0], column4v[1], column4v[2], column4v[3]}; }
inline u32x4 column4_steps() {
    return u32x4{(uint32_t)column4step[0], (uint32_t)column4step[1], (uint32_t)column4step[2],
                 (uint32_t)column4step[3]};
}
inline void keep_column4_positions(u32x4 v) {
    column4v[0] = v[0], column4v[1] = v[1], column4v[2] = v[2], column4v[3] = v[3];
}

// The plain four-column loop (the masked ones follow below). Four
// texture columns, positions, steps and shade rows do not fit in the general
// registers together: spilled, they cost a stack load each per row. So the
// four positions and steps advance as one vector of four (one add and one
// shift a row, in a vector register), which leaves the general registers to
// the texture columns; with SHARED, the four columns use one shade row (the
// common case: neighbouring columns lie at nearly the same depth). The
// registers are copied to locals: a store through dest may alias any global,
// so the compiler would reload them for each pixel. Out of line and aligned to
// a cache line, so the loop lies the same way in every build (see
// draw_span_backward).
template <bool SHARED>
[[gnu::noinline, gnu::aligned(64)]] void columns4_loop(int32_t rows, uint8_t* dest) {
    const int sh = partheightshift & 31;
    const intptr_t pitch = bytesperline;
    const uint8_t *t0 = column4texels[0], *t1 = column4texels[1], *t2 = column4texels[2], *t3 = column4texels[3];
    const uint8_t* s0 = column4shade[0];
    const uint8_t* s1 = SHARED ? s0 : column4shade[1];
    const uint8_t* s2 = SHARED ? s0 : column4shade[2];
    const uint8_t* s3 = SHARED ? s0 : column4shade[3];
    u32x4 v = column4_positions();
    const u32x4 d = column4_steps();
    for (int32_t i = 0; i < rows; i++) {
        const u32x4 r = v >> sh;
        const uint8_t a = t0[r[0]], b = t1[r[1]], c = t2[r[2]], e = t3[r[3]];
        dest[0] = s0[a], dest[1] = s1[b], dest[2] = s2[c], dest[3] = s3[e];
        v += d;
        dest += pitch;
    }
    keep_column4_positions(v);
}

bool column4_shade_shared() {
    return column4shade[0] == column4shade[1] && column4shade[0] == column4shade[2] &&
           column4shade[0] == column4shade[3];
}
}  // namespace

void draw_columns4(int32_t rows, uint8_t* dest) {
    if (column4_shade_shared()) columns4_loop<true>(rows, dest);
    else columns4_loop<false>(rows, dest);
}

namespace {
// The masked and translucent four-column loops (texel 255 leaves the pixel;
// BLEND 0 writes the texel, 1 blends it as the low byte of the blend index, 2
// as the high byte), pinned and vectored as the plain one. Each column's texel
// is fetched and stored before the next one's: one scratch register for all
// four, which leaves room for the blend table and four shade rows.
template <bool SHARED, int BLEND>
[[gnu::noinline, gnu::aligned(64)]] void columns4_masked_loop(int32_t rows, uint8_t* dest, const uint8_t* blend) {
    const int sh = partheightshift & 31;
    const intptr_t pitch = bytesperline;
    const uint8_t *t0 = column4texels[0], *t1 = column4texels[1], *t2 = column4texels[2], *t3 = column4texels[3];
    const uint8_t* s0 = column4shade[0];
    const uint8_t* s1 = SHARED ? s0 : column4shade[1];
    const uint8_t* s2 = SHARED ? s0 : column4shade[2];
    const uint8_t* s3 = SHARED ? s0 : column4shade[3];
    u32x4 v = column4_positions();
    const u32x4 step = column4_steps();
    auto put = [blend](uint8_t* p, uint32_t c) {
        if (BLEND == 0) *p = (uint8_t)c;
        else *p = blend[BLEND == 2 ? (c << 8) | *p : ((uint32_t)*p << 8) | c];
    };
    for (; rows > 0; rows--) {
        const u32x4 at = v >> sh;
        uint8_t t = t0[at[0]];
        if (t != 255) put(dest, s0[t]);
        t = t1[at[1]];
        if (t != 255) put(dest + 1, s1[t]);
        t = t2[at[2]];
        if (t != 255) put(dest + 2, s2[t]);
        t = t3[at[3]];
        if (t != 255) put(dest + 3, s3[t]);
        v += step;
        dest += pitch;
    }
    keep_column4_positions(v);
}

template <int BLEND>
void columns4_masked_kind(int32_t rows, uint8_t* dest, const uint8_t* blend) {
    if (column4_shade_shared()) columns4_masked_loop<true, BLEND>(rows, dest, blend);
    else columns4_masked_loop<false, BLEND>(rows, dest, blend);
}

// Where a clear texel's pixel goes in columns4_masked_select; nothing reads it.
uint8_t clearsink;

// The masked four-column loop without a branch per texel: every texel's
// shaded colour is stored, to the screen when the texel is not 255 and to
// clearsink when it is (the address is picked by a conditional move). The
// screen gets the same pixels as from columns4_masked_loop, read and written
// in the same order (each column's texel fetched and its pixel stored before
// the next one's); shade[255] lies in the 256-byte shade row. Where texels
// span only a few rows, clear and opaque texels change every few rows down a
// column and the branch of columns4_masked_loop mispredicts at each change;
// where they span many rows it predicts them, and costs less than the extra
// stores (see draw_columns4_masked).
template <bool SHARED>
[[gnu::noinline, gnu::aligned(64)]] void columns4_masked_select(int32_t rows, uint8_t* dest) {
    const int sh = partheightshift & 31;
    const intptr_t pitch = bytesperline;
    const uint8_t *t0 = column4texels[0], *t1 = column4texels[1], *t2 = column4texels[2], *t3 = column4texels[3];
    const uint8_t* s0 = column4shade[0];
    const uint8_t* s1 = SHARED ? s0 : column4shade[1];
    const uint8_t* s2 = SHARED ? s0 : column4shade[2];
    const uint8_t* s3 = SHARED ? s0 : column4shade[3];
    uint8_t* const sink = &clearsink;
    u32x4 v = column4_positions();
    const u32x4 step = column4_steps();
    for (; rows > 0; rows--) {
        const u32x4 at = v >> sh;
        uint32_t t = t0[at[0]];
        *(t != 255 ? dest : sink) = s0[t];
        t = t1[at[1]];
        *(t != 255 ? dest + 1 : sink) = s1[t];
        t = t2[at[2]];
        *(t != 255 ? dest + 2 : sink) = s2[t];
        t = t3[at[3]];
        *(t != 255 ? dest + 3 : sink) = s3[t];
        v += step;
        dest += pitch;
    }
    keep_column4_positions(v);
}

void draw_columns4_translucent(int32_t rows, uint8_t* dest) {
    const uint8_t* blend = blendtable;
    if (blend == nullptr) columns4_masked_kind<0>(rows, dest, nullptr);
    else if (blendorder) columns4_masked_kind<2>(rows, dest, blend);
    else columns4_masked_kind<1>(rows, dest, blend);
}
}  // namespace

void draw_columns4_masked(int32_t rows, uint8_t* dest) {
    // Texels spanning fewer than 4 rows (by the first column's step, the
    // four being nearly alike): the loop without a branch per texel. Only
    // speed depends on the choice; both loops draw the same pixels.
    const int64_t step = column4step[0];
    if ((step < 0 ? -step : step) * 4 > ((int64_t)1 << (partheightshift & 31))) {
        if (column4_shade_shared()) columns4_masked_select<true>(rows, dest);
        else columns4_masked_select<false>(rows, dest);
    } else {
        columns4_masked_kind<0>(rows, dest, nullptr);
    }
}

void draw_wall_columns(int32_t x1, int32_t x2, const int16_t* topedge, const int16_t* bottomedge,
                       const int32_t* depth, const int32_t* texcol) {
    bool ok = setup_part_texture();  // marks the tile even when nothing shows
    if (ok && x1 <= x2 && !((topedge[x1] > viewheight && topedge[x2] > viewheight) ||
                            (bottomedge[x1] < 0 && bottomedge[x2] < 0))) {
        // columns without open rows draw nothing (where the four-column groups
        // start follows the screen address, not the first column)
        while (x1 <= x2 && columntop[x1] >= columnbottom[x1]) x1++;
        while (x2 >= x1 && columntop[x2] >= columnbottom[x2]) x2--;
        auto limits = [&](int32_t x, int32_t& t, int32_t& b) {
            t = topedge[x] > columntop[x] ? topedge[x] : columntop[x];
            b = bottomedge[x] < columnbottom[x] ? bottomedge[x] : columnbottom[x];
        };
        draw_columns_range<columnkind::plain>(x1, x2, limits, depth, texcol);
    }
    net_sample_and_send_input();
}

void draw_masked_columns(int32_t x1, int32_t x2) {
    bool ok = setup_part_texture();
    if (ok && x1 <= x2 && !((masktoprow[x1] > viewheight && masktoprow[x2] > viewheight) ||
                            (maskbottomrow[x1] < 0 && maskbottomrow[x2] < 0))) {
        while (x1 <= x2 && columnstarttop[viewleft + x1] > columnstartbottom[viewleft + x1]) x1++;
        draw_columns_range<columnkind::masked>(x1, x2, mask_limits, columnwalldepth, columntexcol);
    }
    net_sample_and_send_input();
}

void draw_translucent_columns(int32_t x1, int32_t x2) {
    bool ok = setup_part_texture();
    if (ok) {
        while (x1 <= x2 && columnstarttop[viewleft + x1] > columnstartbottom[viewleft + x1]) x1++;
        draw_columns_range<columnkind::translucent>(x1, x2, mask_limits, columnwalldepth, columntexcol);
    }
    net_sample_and_send_input();
}
