// The mask pass's own state, shared by the pass (masks.cpp) and the sprite
// drawer (sprites.cpp). View state: rebuilt by every render_sprites_and_masks.
#pragma once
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

// Per sprite-clip record of the view, its wall's columns and nearest and
// farthest depth, gathered once per mask pass so the many sprites that scan
// the records read one small table instead of the projected walls.
struct clipspanrec {
    int16_t x1, x2;
    int32_t zmin, zmax;
};
extern clipspanrec clipspans[MAXSPRITECLIPS];

// Applies one sprite-clip record to masktoprow / maskbottomrow over view
// columns lo..hi of an element spanning x1..x2. Returns false when a hiding
// record covers all of x1..x2 (nothing of the element can show).
bool apply_sprite_clip(const spritecliprec& rec, int32_t lo, int32_t hi, int32_t x1, int32_t x2);
// Draws the sprite at sorted position i (sprites.cpp).
void render_view_sprite(int32_t i);
// Draws maskedwalls[maskedwallcount]; the caller has already lowered the count.
void draw_pending_masked_wall();
// The floor sprite's columns x1..x2 (rows masktoprow .. maskbottomrow - 1)
// turned into row spans, each drawn by draw_floor_sprite_row.
void draw_floor_sprite_spans(int32_t x1, int32_t x2);
void draw_floor_sprite_row(int32_t x, int32_t row);
