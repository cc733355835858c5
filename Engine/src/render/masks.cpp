// The mask pass, the second half of a view: the collected sprites and the
// masked layers of portal walls, back to front, each clipped against the walls
// in front of it. Called by the game after render_view and its sprite
// adjustment. Cost: one depth sort of at most 1024 sprites, then a line-side
// test per sprite and masked wall; no allocation.
#include <algorithm>
#include <cstring>

#include "engine_hooks.h"
#include "sprites_local.h"
#include "tables.h"
#include "tiles.h"

int16_t maskspriteorder[MAXDRAWNSPRITES];
int32_t maskspritedepth[MAXDRAWNSPRITES];
int32_t maskspritescreenx[MAXDRAWNSPRITES];
int32_t maskspritecount;
clipspanrec clipspans[MAXSPRITECLIPS];
int64_t clipcameraside[MAXSPRITECLIPS];
uint64_t clipbins[CLIPBINS][CLIPWORDS];
int32_t clipwordcount;

int32_t clipbincount;
int32_t clipbinshift = MINCLIPBINSHIFT;
int32_t hiddenbeyond[MAXXDIM];

void index_sprite_clips() {
    clipwordcount = (spriteclipcount + 63) / 64;
    clipbinshift = MINCLIPBINSHIFT;
    while ((viewwidth >> clipbinshift) > MAXVIEWCLIPBINS) clipbinshift++;
    clipbincount = std::clamp<int32_t>(((viewwidth - 1) >> clipbinshift) + 1, 1, CLIPBINS);
    for (int32_t b = 0; b < clipbincount; b++)
        for (int32_t k = 0; k < clipwordcount; k++) clipbins[b][k] = 0;
    for (int32_t r = 0; r < spriteclipcount; r++) {
        const projwallrec& cw = projwalls[spriteclips[r].projwall];
        const wallrec& w = walltab[cw.wall];
        const wallrec& w2 = walltab[w.nextpoint];
        clipspans[r] = {(int16_t)cw.x1, (int16_t)cw.x2, std::min(cw.z1, cw.z2), std::max(cw.z1, cw.z2),
                        w.locx, w.locy, w2.locx, w2.locy, w.othersector};
        clipcameraside[r] = depth_line_side(w.locx, w.locy, w2.locx, w2.locy, camerax, cameray);
        if (cw.x1 > cw.x2) continue;   // no column: no scan would apply it
        const int32_t b2 = clip_bin(cw.x2);
        for (int32_t b = clip_bin(cw.x1); b <= b2; b++) clipbins[b][r >> 6] |= (uint64_t)1 << (r & 63);
    }

    const int32_t width = std::clamp<int32_t>(viewwidth, 0, MAXXDIM);
    for (int32_t x = 0; x < width; x++) hiddenbeyond[x] = INT32_MAX;
    for (int32_t r = 0; r < spriteclipcount; r++) {
        if (spriteclips[r].kind != CLIP_HIDDEN) continue;
        const clipspanrec& span = clipspans[r];
        const int32_t x2 = std::min<int32_t>(span.x2, width - 1);
        for (int32_t x = std::max<int32_t>(span.x1, 0); x <= x2; x++)
            hiddenbeyond[x] = std::min(hiddenbeyond[x], span.zmax);
    }
    // a column whose first open row lies above the view can be left with its
    // top row above a closing bottom row of 0: not provably hidden
    for (int32_t x = 0; x < width; x++)
        if (columnstarttop[viewleft + x] < viewtop) hiddenbeyond[x] = INT32_MAX;
}

depthline set_depth_line(int32_t projwall) {
    const wallrec& w = walltab[projwalls[projwall].wall];
    const wallrec& w2 = walltab[w.nextpoint];
    const depthpoints l = {w.locx, w.locy, w2.locx, w2.locy};
    return {l, depth_line_side(l.x1, l.y1, l.x2, l.y2, camerax, cameray)};
}

// ---- what the wall pass keeps of each masked wall ----
// View state: entry k describes maskedwalls[k] of the view being drawn.
// draw_wall_group lists a masked wall and calls note_masked_wall for it in the
// same pass over that wall (no path between the two leaves the loop body), so
// every listed wall of the view has its entry written in that view, after the
// entries of the walls listed before it; the columns of entry k follow those
// of entry k - 1 in the tables below.
//
// Why the kept values are the ones the mask pass would compute:
//   plane edges: draw_wall_group fills ceilingedge and flooredge by
//   project_plane_edge(edge, pw, s, 0 / 1) for every wall pw of the group
//   before drawing any of them, s being the group's sector, which is every one
//   of its walls' sector (a group is formed from the walls of one sector).
//   The walls of a group cover disjoint columns (a run continues only into a
//   wall starting right of the previous one's last column) and nothing else
//   writes the two arrays, so at the note columns x1..x2 hold pw's own
//   edges. project_plane_edge writes every column x1..x2 and reads only the
//   projected wall, the sector, the wall's points and the view's constants,
//   none of which change before the mask pass (which writes only the
//   wall-sprite slot of projwalls): the mask pass's own call for sector
//   pw.sector gives the same rows.
//   the other sector's edges: bit 1 (2) of `rawnext` says the wall pass
//   projected nextceilingedge (nextflooredge) for pw and the sector beyond,
//   project_plane_edge(edge, pw, othersector, 0 / 1), and left it as it came
//   (it narrows the projected rows to the other edge only when it leaves the
//   bit clear); nothing else writes those arrays in the pass over pw, so at
//   the note they hold the rows the mask pass's call for the same wall and
//   sector gives, by the same argument. The ceiling kept is then the two
//   ceilings' rows merged with max, the floor the floors' merged with min,
//   column by column: what merge_rows makes of them (a column merged twice in
//   its overlapping last step is merged alike).
//   texture columns: `texcols` says compute_wall_texcols(pw, &wall) ran in
//   this pass over pw; what it wrote to columns x1..x2 (all of them, and only
//   them) is not written again before the note (the other walls of the group
//   come later, the sector scan writes no column array). It reads the
//   projected wall, the wall's x-scale and flags and the view's constants,
//   as the mask pass's call for the same wall does.
namespace {
inline constexpr int32_t MAXKEPTCOLUMNS = 8 * MAXXDIM;   // beyond it, the mask pass computes them again
struct maskedkeeprec {
    int32_t projwall;   // the masked wall the entry was noted for
    int32_t at;         // its first column's index in the tables below; -1: nothing kept
    int32_t end;        // the first index after its columns
    bool texcols;       // texture columns and depths kept too
    int merged;         // bit 1 (2): the ceiling (floor) rows kept are already merged with the other sector's
};
maskedkeeprec maskedkept[MAXMASKEDWALLS];
int16_t keptceiling[MAXKEPTCOLUMNS], keptfloor[MAXKEPTCOLUMNS];
int32_t kepttexcol[MAXKEPTCOLUMNS], keptdepth[MAXKEPTCOLUMNS];
}  // namespace

void note_masked_wall(int32_t pw, bool texcols, int rawnext) {
    const int32_t k = maskedwallcount - 1;
    // listed in this pass over pw: each wall is drawn once a view, and only
    // draw_wall_group lists walls
    if (k < 0 || maskedwalls[k] != pw) return;
    const projwallrec& p = projwalls[pw];
    const int32_t start = k > 0 ? maskedkept[k - 1].end : 0, n = p.x2 - p.x1 + 1;
    maskedkeeprec& m = maskedkept[k];
    m = {pw, -1, start, false, 0};
    if (n <= 0 || n > MAXKEPTCOLUMNS - start) return;
    memcpy(keptceiling + start, ceilingedge + p.x1, sizeof(int16_t) * (size_t)n);
    memcpy(keptfloor + start, flooredge + p.x1, sizeof(int16_t) * (size_t)n);
    if (rawnext & 1) merge_rows<true>(keptceiling + start, nextceilingedge + p.x1, n);
    if (rawnext & 2) merge_rows<false>(keptfloor + start, nextflooredge + p.x1, n);
    if (texcols) {
        memcpy(kepttexcol + start, columntexcol + p.x1, sizeof(int32_t) * (size_t)n);
        memcpy(keptdepth + start, columnwalldepth + p.x1, sizeof(int32_t) * (size_t)n);
    }
    m = {pw, start, start + n, texcols, rawnext & 3};
}

bool hiddenspriteshortcut = true;

bool columns_hidden_beyond(int32_t x1, int32_t x2, int64_t depth) {
    if (!hiddenspriteshortcut) return false;
    const int32_t d = (int32_t)std::min<int64_t>(depth, INT32_MAX);
    for (int32_t x = x1; x <= x2; x++)
        if (hiddenbeyond[x] >= d) return false;
    return true;
}

namespace {

// Height key of an equal-depth tie: the sprite's vertical middle, pinned to
// the camera height when the camera lies within half its height of it.
int64_t sprite_height_key(const spriterec& s) {
    int64_t key = s.locz;
    if ((s.cstat & SPRITE_KINDMASK) != SPRITE_FLOOR) {
        const int16_t tile = resolve_draw_tile(s.tile);
        const int32_t yoff = (int8_t)((tileanim[tile] >> 16) & 255);
        key -= (int64_t)(yoff + s.yshift) * s.yscale * 4;
        const int64_t half = (int64_t)tileheight[tile] * s.yscale * 4 / 2;
        if (!(s.cstat & SPRITE_CENTRED)) key -= half;
        if (key - cameraz < half && cameraz - key < half) key = cameraz;
    }
    return key;
}

void swap_positions(int32_t a, int32_t b) {
    std::swap(maskspriteorder[a], maskspriteorder[b]);
    std::swap(maskspritedepth[a], maskspritedepth[b]);
    std::swap(maskspritescreenx[a], maskspritescreenx[b]);
}

// Orders a run of equal depths: lower status lists first (so drawn last), and
// within one status the sprite whose middle is nearer the camera height first.
// A stable insertion by both keys at once, so runs of any length keep both rules.
void order_equal_depths(int32_t first, int32_t end) {
    int64_t keys[MAXDRAWNSPRITES];
    for (int32_t k = first; k < end; k++) {
        const spriterec& s = drawnsprites[maskspriteorder[k]];
        int64_t d = sprite_height_key(s) - cameraz;
        keys[k] = d < 0 ? -d : d;
    }
    auto before = [&](int32_t a, int32_t b) {   // does position a belong before position b?
        const int16_t sa = drawnsprites[maskspriteorder[a]].status, sb = drawnsprites[maskspriteorder[b]].status;
        return sa != sb ? sa < sb : keys[a] < keys[b];
    };
    for (int32_t k = first + 1; k < end; k++)
        for (int32_t l = k; l > first && before(l, l - 1); l--) {
            swap_positions(l, l - 1);
            std::swap(keys[l], keys[l - 1]);
        }
}

// Is the sprite at (sx, sy) behind wall w's line (on the side away from the camera)?
bool behind_wall_line(const spriterec& s, const wallrec& w) {
    const wallrec& w2 = walltab[w.nextpoint];
    const int128_t side = wide_mul((int64_t)s.locy - w.locy, (int64_t)w2.locx - w.locx) +
                          wide_mul((int64_t)w.locx - s.locx, (int64_t)w2.locy - w.locy);
    return side < 0;
}

void draw_sorted_sprite(int32_t i) { render_view_sprite(i); }

}  // namespace

void render_sprites_and_masks() {
    index_sprite_clips();
    // 1. depth and screen x of every copy; near face sprites are dropped
    maskspritecount = std::clamp<int32_t>(drawnspritecount, 0, MAXDRAWNSPRITES);
    for (int32_t i = 0; i < maskspritecount; i++) maskspriteorder[i] = (int16_t)i;
    for (int32_t i = maskspritecount - 1; i >= 0; i--) {
        const spriterec& s = drawnsprites[maskspriteorder[i]];
        const int64_t dx = (int64_t)s.locx - camerax, dy = (int64_t)s.locy - cameray;
        const int32_t depth = clamp32s((wide_mul(dy, rangesine) + wide_mul(dx, rangecosine)) >> 6);
        maskspritedepth[i] = depth;
        if (depth >= MINSPRITEDEPTH) {
            const int64_t lateral = (dy * viewcosine - dx * viewsine) >> 6;
            maskspritescreenx[i] = clamp32w(div_wide64(wide_mul(lateral + depth, (int64_t)viewwidth * 128), depth));
        } else if ((s.cstat & SPRITE_KINDMASK) != SPRITE_FACE) {
            maskspritescreenx[i] = SPRITESCREENXUNKNOWN;
        } else {
            maskspritecount--;
            maskspriteorder[i] = maskspriteorder[maskspritecount];
            maskspritedepth[i] = maskspritedepth[maskspritecount];
            maskspritescreenx[i] = maskspritescreenx[maskspritecount];
        }
    }

    // 2. depth order, nearest first: gap insertion sort with gaps 2^k - 1
    int32_t gap = 1;
    while (gap * 2 + 1 < maskspritecount) gap = gap * 2 + 1;
    for (; gap > 0; gap >>= 1)
        for (int32_t i = gap; i < maskspritecount; i++)
            for (int32_t j = i - gap; j >= 0 && maskspritedepth[j] > maskspritedepth[j + gap]; j -= gap)
                swap_positions(j, j + gap);

    // 3. runs of equal depth
    for (int32_t first = 0; first < maskspritecount;) {
        int32_t end = first + 1;
        while (end < maskspritecount && maskspritedepth[end] == maskspritedepth[first]) end++;
        if (end - first > 1) order_equal_depths(first, end);
        first = end;
    }

    // 4. sprites and masked walls, farthest first
    while (maskspritecount > 0) {
        if (maskedwallcount <= 0) {
            for (int32_t i = maskspritecount - 1; i >= 0; i--) draw_sorted_sprite(i);
            maskspritecount = 0;
            break;
        }
        const projwallrec& pw = projwalls[maskedwalls[maskedwallcount - 1]];
        const wallrec& wall = walltab[pw.wall];
        const int32_t last = maskspritecount - 1;
        if (behind_wall_line(drawnsprites[maskspriteorder[last]], wall)) {
            draw_sorted_sprite(last);
            maskspritecount--;
            continue;
        }
        // the farthest sprite is in front of the wall: first draw every other
        // sprite that lies behind it within its columns, then the wall
        bool removed = false;
        // x1 <= column <= x2 as one unsigned comparison, and no branch until
        // the whole test is known: the sprites lie at random on either side of
        // the wall's columns, and most lie outside them
        const bool anycolumns = pw.x1 <= pw.x2;
        const uint32_t columnspan = (uint32_t)(pw.x2 - pw.x1);
        for (int32_t i = last - 1; i >= 0; i--) {
            const int32_t sx = maskspritescreenx[i];
            const bool incolumns = (sx == SPRITESCREENXUNKNOWN) | (anycolumns & ((uint32_t)((sx >> 8) - pw.x1) <= columnspan));
            if (!incolumns) continue;
            spriterec& s = drawnsprites[maskspriteorder[i]];
            if (s.parent >= 0 && behind_wall_line(s, wall)) {
                draw_sorted_sprite(i);
                s.parent = -1;
                removed = true;
            }
        }
        if (removed) {
            int32_t n = 0;
            for (int32_t i = 0; i < maskspritecount; i++) {
                if (drawnsprites[maskspriteorder[i]].parent == -1) continue;
                maskspriteorder[n] = maskspriteorder[i];
                maskspritedepth[n] = maskspritedepth[i];
                maskspritescreenx[n] = maskspritescreenx[i];
                n++;
            }
            maskspritecount = n;
        }
        maskedwallcount--;
        draw_pending_masked_wall();
    }

    // 5. the masked walls still left
    while (maskedwallcount > 0) {
        maskedwallcount--;
        draw_pending_masked_wall();
    }
}

void draw_pending_masked_wall() {
    const int32_t pwi = maskedwalls[maskedwallcount];
    const projwallrec& pw = projwalls[pwi];
    const wallrec& w = walltab[pw.wall];
    const int32_t S = pw.sector, N = w.othersector;
    if (N < 0 || N >= sectorcount || pw.x1 > pw.x2) return;
    const int32_t x1 = pw.x1, x2 = pw.x2;

    // 1. between the lower ceiling and the higher floor of the two sectors;
    // the edges the wall pass kept (see maskedkept), merged already with the
    // other sector's where it had projected them
    const maskedkeeprec& kept = maskedkept[maskedwallcount];
    const bool haskept = kept.projwall == pwi && kept.at >= 0;
    const int merged = haskept ? kept.merged : 0;
    const size_t n = (size_t)(x2 - x1 + 1);
    if (haskept) {
        memcpy(masktoprow + x1, keptceiling + kept.at, sizeof(int16_t) * n);
        memcpy(maskbottomrow + x1, keptfloor + kept.at, sizeof(int16_t) * n);
    } else {
        project_plane_edge(masktoprow, pwi, S, 0);
        project_plane_edge(maskbottomrow, pwi, S, 1);
    }
    if (!(merged & 1)) {
        project_plane_edge(nextceilingedge, pwi, N, 0);
        merge_rows<true>(masktoprow + x1, nextceilingedge + x1, x2 - x1 + 1);
    }
    if (!(merged & 2)) {
        project_plane_edge(nextflooredge, pwi, N, 1);
        merge_rows<false>(maskbottomrow + x1, nextflooredge + x1, x2 - x1 + 1);
    }

    // 2. texture columns and depths
    if (haskept && kept.texcols) {
        memcpy(columntexcol + x1, kepttexcol + kept.at, sizeof(int32_t) * n);
        memcpy(columnwalldepth + x1, keptdepth + kept.at, sizeof(int32_t) * n);
    } else {
        compute_wall_texcols(pwi, &w);
    }

    // 3. wall-part state of the masked layer
    const sectorrec &ss = sectortab[S], &ns = sectortab[N];
    const int32_t anchorz = (w.cstat & WALL_ALIGNOTHEREND) ? std::min(ss.floorheight, ns.floorheight)
                                                           : std::max(ss.ceilheight, ns.ceilheight);
    set_wall_part(w, w.overtile, w.yscale, anchorz, S);

    // 4. the walls in front of it
    const depthline line = set_depth_line(pwi);
    int32_t lastwall = -1, lastorder = 0;  // a portal's two records name one wall: one comparison
    const bool left = visit_clips_near(x1, x2, [&](int32_t r) {
        const int32_t lo = std::max<int32_t>(clipspans[r].x1, x1), hi = std::min<int32_t>(clipspans[r].x2, x2);
        if (lo > hi) return true;
        const spritecliprec& rec = spriteclips[r];
        if (rec.projwall != lastwall) lastwall = rec.projwall, lastorder = compare_clip_depth(r, line);
        if (lastorder != 0) return true;
        return apply_sprite_clip(r, lo, hi, x1, x2);
    });
    if (!left) return;

    // 5. draw
    if (w.cstat & WALL_TRANSLUCENT) {
        blendorder = (w.cstat & WALL_TRANSREVERSE) ? 1 : 0;
        draw_translucent_columns(x1, x2);
    } else {
        draw_masked_columns(x1, x2);
    }
}
