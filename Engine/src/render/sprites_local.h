// The mask pass's own state, shared by the pass (masks.cpp) and the sprite
// drawer (sprites.cpp). View state: rebuilt by every render_sprites_and_masks.
#pragma once
#include <algorithm>
#include <cstdint>

#include "render_local.h"

// Screen x x 256 of a wall or floor sprite nearer than the face-sprite limit:
// not projected, so it counts as lying within every masked wall's columns.
inline constexpr int32_t SPRITESCREENXUNKNOWN = INT32_MIN;
// Face sprites nearer than this depth are not drawn.
inline constexpr int32_t MINSPRITEDEPTH = 1025;

// The collected sprites in drawing order (nearest first, drawn from the last):
// the index of each copy in drawnsprites, its depth and its screen x x 256.
extern int16_t maskspriteorder[MAXDRAWNSPRITES];
extern int32_t maskspritedepth[MAXDRAWNSPRITES];
extern int32_t maskspritescreenx[MAXDRAWNSPRITES];
extern int32_t maskspritecount;

// Per sprite-clip record of the view, its wall's columns, nearest and
// farthest depth, the wall's two points and the sector beyond it, gathered
// once per mask pass so the many sprites that scan the records read one small
// table instead of following each record to its projected wall and the wall's
// two map walls.
struct clipspanrec {
    int16_t x1, x2;
    int32_t zmin, zmax;
    int32_t wx1, wy1, wx2, wy2;
    int32_t othersector;
};
extern clipspanrec clipspans[MAXSPRITECLIPS];

// Depth order of a masked wall against the walls of the clip records, as
// compare_wall_depth gives it, without following each record to its map walls
// again: each record keeps the side of the camera to its wall's line
// (clipcameraside, filled by index_sprite_clips), and the masked wall's own
// points and camera side are read once (set_depth_line) for the 20 to 30
// records it meets.
struct depthline {
    depthpoints points;
    int64_t cameraside;   // side of the camera to the line
};
extern int64_t clipcameraside[MAXSPRITECLIPS];
depthline set_depth_line(int32_t projwall);
// compare_wall_depth(spriteclips[r].projwall, q) for the projected wall q
// whose line is `b` (set_depth_line(q)); inline, as the masked walls call it
// for every record in front of them. clipspans holds the record's wall's
// point and its next wall's point, as walltab gives them, and the two camera
// sides were worked out with the same camera, which stays fixed through the
// view and its mask pass.
inline int compare_clip_depth(int32_t r, const depthline& b) {
    const clipspanrec& a = clipspans[r];
    return order_depth_lines({a.wx1, a.wy1, a.wx2, a.wy2}, b.points, [r] { return clipcameraside[r]; },
                             [&b] { return b.cameraside; });
}

// The sprite-clip records by view column, so that a sprite or masked wall
// visits only the records near its own columns (the cost per sprite follows
// its width, not the number of walls in view): bit r of clipbins[b] is set
// when record r covers a column of bin b, columns b << clipbinshift onwards.
// Bins are 8 columns wide or wider, so that a view has at most
// MAXVIEWCLIPBINS of them: narrow bins leave fewer records that share a bin
// with an element but miss its columns (each one a test whose outcome the
// processor cannot predict), and a bounded count keeps the bins an element
// merges, and the table, small in wide views.
inline constexpr int32_t MINCLIPBINSHIFT = 3;
inline constexpr int32_t MAXVIEWCLIPBINS = 64;
inline constexpr int32_t CLIPBINS = MAXXDIM >> MINCLIPBINSHIFT;
inline constexpr int32_t CLIPWORDS = MAXSPRITECLIPS / 64;
static_assert(MAXXDIM % (1 << MINCLIPBINSHIFT) == 0 && MAXSPRITECLIPS % 64 == 0);
extern uint64_t clipbins[CLIPBINS][CLIPWORDS];
extern int32_t clipwordcount;   // words of each bin in use this view
extern int32_t clipbincount;    // bins over the view's width
extern int32_t clipbinshift;    // log2 of the bin width this view
// The bin of view column x; columns outside the view go to its end bins.
inline int32_t clip_bin(int32_t x) {
    const int32_t b = x < 0 ? 0 : x >> clipbinshift;
    return b < clipbincount ? b : clipbincount - 1;
}
// Per view column, the depth beyond which every sprite is hidden there by a
// wall in front of it: the least far-end depth of the column's kind-0 records,
// INT32_MAX when there is none or when the column's first open row lies above
// the view (see columns_hidden_beyond for why that matters).
extern int32_t hiddenbeyond[MAXXDIM];
// Fills clipspans, clipbins and hiddenbeyond from the view's sprite-clip records.
void index_sprite_clips();
// Is every column x1..x2 (within the view) hidden for an element whose
// nearest depth is `depth`? Then the full clipping would close every column
// and draw nothing.
//
// Why that is exact, for a face or floor sprite at depth d (clip_by_walls) and
// a wall sprite whose nearer clipped depth is d (the scan in draw_wall_sprite):
// a kind-0 record covering column x with zmax < d has zmin <= zmax < d, so it
// is not skipped, and being wholly nearer it is applied without a side test
// (the kind-1/kind-2 "done" skips never apply to kind 0). Applying it sets
// maskbottomrow[x] = 0 (or ends the scan with "nothing left" when it covers
// every column); later records only lower bottom rows or raise top rows. The
// top row of every element starts at or below columnstarttop - viewtop, which
// hiddenbeyond requires to be >= 0, and only rises. So every column ends with
// top >= 0 >= bottom: the element is found hidden and not drawn, which is what
// the caller then does without the clipping. (Depths are compared limited to
// INT32_MAX, so INT32_MAX never hides anything and a lesser value hides only
// what lies truly beyond it.)
bool columns_hidden_beyond(int32_t x1, int32_t x2, int64_t depth);
// Cleared by tests to compare the shortcut above with the full clipping.
extern bool hiddenspriteshortcut;
// Calls visit(r) for every record r that may cover a column of x1..x2, from
// the last record to the first (the order of a scan of all records); stops
// when visit returns false. Returns false when it was stopped.
template <class Visit>
bool visit_clips_near(int32_t x1, int32_t x2, Visit visit) {
    uint64_t near[CLIPWORDS];
    const int32_t b1 = clip_bin(x1), b2 = clip_bin(x2);
    for (int32_t k = 0; k < clipwordcount; k++) near[k] = 0;
    for (int32_t b = b1; b <= b2; b++)
        for (int32_t k = 0; k < clipwordcount; k++) near[k] |= clipbins[b][k];
    for (int32_t k = clipwordcount - 1; k >= 0; k--)
        for (uint64_t m = near[k]; m != 0;) {
            const int bit = 63 - __builtin_clzll(m);
            m &= ~((uint64_t)1 << bit);
            if (!visit(k * 64 + bit)) return false;
        }
    return true;
}

// rows[i] raised (RAISE) or lowered to other[i] for i < n, eight columns a
// step: every sprite and masked wall merges the rows of each wall in front of
// it this way, as int16 lanes (render_local.h). The last columns of a run of
// eight or more are merged as the eight that end it: merging a column twice leaves what merging it once does (max and min are
// idempotent; the two arrays never overlap), and the merge stays free of
// branches that depend on the rows, which would be mispredicted at random.
template <bool RAISE>
inline void merge_rows(int16_t* rows, const int16_t* other, int32_t n) {
    auto merge8 = [&](int32_t i) {
        const i16x8 a = load_lanes(rows + i), b = load_lanes(other + i);
        store_lanes(rows + i, RAISE ? max_lanes(a, b) : min_lanes(a, b));
    };
    if (n >= 8) {
        int32_t i = 0;
        for (; i + 8 <= n; i += 8) merge8(i);
        if (i < n) merge8(n - 8);
        return;
    }
    for (int32_t i = 0; i < n; i++) rows[i] = RAISE ? std::max(rows[i], other[i]) : std::min(rows[i], other[i]);
}

// Applies sprite-clip record r to masktoprow / maskbottomrow over view
// columns lo..hi of an element spanning x1..x2. Returns false when a hiding
// record covers all of x1..x2 (nothing of the element can show). Inline: every
// element calls it for each record in front of it, most over a few columns.
// The record's rows start at its wall's first column, clipspans[r].x1: the
// projected wall's x1 itself, which lies in 0 .. MAXXDIM - 1 and so fits the
// int16 (add_sprite_clip copied the rows from column x1 of a column array).
inline bool apply_sprite_clip(int32_t r, int32_t lo, int32_t hi, int32_t x1, int32_t x2) {
    const spritecliprec& rec = spriteclips[r];
    if (rec.kind == CLIP_HIDDEN) {
        if (lo <= x1 && hi >= x2) return false;
        std::fill(maskbottomrow + lo, maskbottomrow + hi + 1, (int16_t)0);
        return true;
    }
    const int16_t* rows = spritecliprows + rec.offset + (lo - clipspans[r].x1);
    if (rec.kind == CLIP_TOPROWS) merge_rows<true>(masktoprow + lo, rows, hi - lo + 1);
    else merge_rows<false>(maskbottomrow + lo, rows, hi - lo + 1);
    return true;
}
// Draws the sprite at sorted position i (sprites.cpp).
void render_view_sprite(int32_t i);
// Draws maskedwalls[maskedwallcount]; the caller has already lowered the count.
void draw_pending_masked_wall();
// The floor sprite's columns x1..x2 (rows masktoprow .. maskbottomrow - 1)
// turned into row spans, each drawn by draw_floor_sprite_row.
void draw_floor_sprite_spans(int32_t x1, int32_t x2);
void draw_floor_sprite_row(int32_t x, int32_t row);
