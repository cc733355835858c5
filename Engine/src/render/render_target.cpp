// Render targets: drawing a view into a tile (the picture lands transposed in
// the column-major tile) and back to the frame. One redirection at a time.
// Called by the game's mirror, camera-screen, thumbnail and rolled views.
#include <cstring>

#include "render_local.h"
#include "tiles.h"

namespace {
struct savedtarget {
    int32_t displaykind;
    uint8_t* drawtarget;
    int32_t bytesperline;
    int32_t viewleft, viewtop, viewright, viewbottom;
    int32_t targetwidth, targetheight;
    int32_t xsize, ysize;
    int16_t starttop[MAXXDIM], startbottom[MAXXDIM];
};
// The only save slot, which is why a second redirection is refused while one is active: it would
// overwrite the frame's values.
savedtarget saved;
bool redirected = false;

// Rounds down and keeps the result within 1 to 15: 64 and 100 both give 6, and 1 gives 1.
int32_t size_log2(int32_t s) {
    int32_t k = 1;
    for (int32_t i = 2; i <= 15; i++)
        if ((1 << i) <= s) k = i;
    return k;
}
}  // namespace

// Drops the redirection without putting the saved state back; a later restore_rendering_target
// then does nothing.
void forget_render_redirection() { redirected = false; }

int redirect_rendering_to_tile(int16_t tile, int32_t xsize, int32_t ysize) {
    if (redirected || tile < 0 || tile >= RENDER_MAXTILES || tilepixels[tile] == nullptr) return -1;
    // The limits are crossed because the picture is transposed: the tile's width becomes the
    // number of rows and its height the number of columns.
    if (xsize < 1 || xsize > MAXYDIM || ysize < 1 || ysize > MAXXDIM) return -1;
    redirected = true;
    saved.displaykind = displaykind;
    saved.drawtarget = drawtarget;
    saved.bytesperline = bytesperline;
    saved.viewleft = viewleft, saved.viewtop = viewtop, saved.viewright = viewright, saved.viewbottom = viewbottom;
    saved.targetwidth = targetwidth, saved.targetheight = targetheight;
    saved.xsize = xsize, saved.ysize = ysize;
    memcpy(saved.starttop, columnstarttop, sizeof columnstarttop);
    memcpy(saved.startbottom, columnstartbottom, sizeof columnstartbottom);

    tilewidth[tile] = (int16_t)xsize;
    tileheight[tile] = (int16_t)ysize;
    // Width exponent in the low four bits, height exponent in the high four: 64 x 128 gives 6 | 7
    // << 4 = 118. tile_height_bits reads the high part.
    tilesizelog2[tile] = (uint8_t)(size_log2(xsize) | (size_log2(ysize) << 4));
    drawtarget = tilepixels[tile];
    displaykind = 2;
    // One picture row fills one tile column. With ysize 128, the pixel at column 5, row 2 lands at
    // byte 2 * 128 + 5, which is row 5 of tile column 2.
    bytesperline = ysize;
    for (int32_t r = 0; r <= MAXYDIM + 1; r++) rowoffsets[r] = r * ysize;
    targetwidth = ysize;
    targetheight = xsize;
    set_view_window(0, 0, ysize - 1, xsize - 1);
    set_view_aspect(65536, 65536);
    return 0;
}

void restore_rendering_target() {
    if (!redirected) return;
    redirected = false;
    displaykind = saved.displaykind;
    drawtarget = saved.drawtarget;
    bytesperline = saved.bytesperline;
    targetwidth = saved.targetwidth;
    targetheight = saved.targetheight;
    // The offsets aren't saved; they follow from the pitch, which must be restored first.
    for (int32_t r = 0; r <= MAXYDIM + 1; r++) rowoffsets[r] = r * bytesperline;
    set_view_window(saved.viewleft, saved.viewtop, saved.viewright, saved.viewbottom);
    // Copied after set_view_window so that the saved limits replace whatever that call leaves in
    // these arrays.
    memcpy(columnstarttop, saved.starttop, sizeof columnstarttop);
    memcpy(columnstartbottom, saved.startbottom, sizeof columnstartbottom);
}
