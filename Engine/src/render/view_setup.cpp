// View window, projection constants and frame binding. The display driver
// binds each new surface; the game sets the window when the view is resized,
// and the tile redirection (render_target.cpp) moves both to a tile.
#include <cstring>

#include "engine_hooks.h"
#include "render_local.h"

namespace {
constexpr int32_t MINASPECT = 4096, MAXASPECT = 1 << 22;  // keeps every derived value in 32 bits

int32_t clamp_i(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }
}  // namespace

// Arguments are checked before anything is stored, so a call that returns -1 leaves the previous
// binding as it was.
int set_render_frame(uint8_t* pixels, int32_t width, int32_t height, int32_t pitch) {
    if (pixels == nullptr || width < 1 || width > MAXXDIM || height < 1 || height > MAXYDIM ||
        pitch < width || pitch > 4 * MAXXDIM)
        return -1;
    forget_render_redirection();
    drawtarget = pixels;
    bytesperline = pitch;
    // The target size and pitch must be set before set_view_window below, which clamps to the one
    // and computes viewoffset from the other.
    framewidth = targetwidth = width;
    frameheight = targetheight = height;
    displaykind = 1;
    for (int32_t i = 0; i <= MAXYDIM + 1; i++) rowoffsets[i] = i * pitch;
    // No real width, range or reciprocal is -1, so the next render_view rebuilds its column angles
    // and row tables.
    lastangleviewwidth = lastangleviewrange = lastrowinvyaspect = -1;
    renderframebound = 1;
    set_view_window(0, 0, width - 1, height - 1);
    return 0;
}

// Each far edge is clamped against its already clamped near edge, so a reversed or outlying window
// shrinks to at least one pixel.
void set_view_window(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t tw = targetwidth > 0 ? targetwidth : 1, th = targetheight > 0 ? targetheight : 1;
    x1 = clamp_i(x1, 0, tw - 1);
    x2 = clamp_i(x2, x1, tw - 1);
    y1 = clamp_i(y1, 0, th - 1);
    y2 = clamp_i(y2, y1, th - 1);
    viewleft = x1;
    viewtop = y1;
    viewright = x2;
    viewbottom = y2;
    viewwidth = x2 - x1 + 1;
    viewheight = y2 - y1 + 1;
    halfviewwidth = viewwidth >> 1;
    viewoffset = x1 + y1 * bytesperline;
    clip2dleft = x1 << 12;
    clip2dtop = y1 << 12;
    clip2dright = (x2 + 1) << 12;
    clip2dbottom = (y2 + 1) << 12;

    int32_t closeto = framewidth > tw ? framewidth : tw;
    if (closeto > MAXXDIM) closeto = MAXXDIM;
    // Top 1 with bottom 0 marks a closed column; open ones hold an exclusive bottom, in target
    // rows.
    for (int32_t i = 0; i < x1; i++) columnstarttop[i] = 1, columnstartbottom[i] = 0;
    for (int32_t i = x1; i <= x2; i++) columnstarttop[i] = (int16_t)y1, columnstartbottom[i] = (int16_t)(y2 + 1);
    for (int32_t i = x2 + 1; i < closeto; i++) columnstarttop[i] = 1, columnstartbottom[i] = 0;

    int32_t fw = framewidth > 0 ? framewidth : 320, fh = frameheight > 0 ? frameheight : 200;
    // 16.16 ratio taken from the frame, not the window: 320x200 gives 78643 (1.2), 640x480 gives
    // 65536. Resizing the window therefore replaces any aspect set earlier.
    int64_t range = (((int64_t)fw * 240) << 16) / ((int64_t)fh * 320);
    set_view_aspect((int32_t)(range > MAXASPECT ? MAXASPECT : range), 78643);
}

// x1 and x2 count from the view's left edge, x2 exclusive. The closing lasts until set_view_window
// reopens the columns.
void close_view_columns_outside(int32_t x1, int32_t x2) {
    for (int32_t i = 0; i < viewwidth && viewleft + i < MAXXDIM; i++)
        if (i < x1 || i >= x2) columnstarttop[viewleft + i] = 1, columnstartbottom[viewleft + i] = 0;
}

void set_view_aspect(int32_t range, int32_t yaspect) {
    viewrange = clamp_i(range, MINASPECT, MAXASPECT);
    viewyaspect = clamp_i(yaspect, MINASPECT, MAXASPECT);
    invviewrange = (int32_t)(((int64_t)1 << 32) / viewrange);
    invviewyaspect = (int32_t)(((int64_t)1 << 32) / viewyaspect);
    // Depends on viewwidth, so the width must be current: 320 columns at 78643 give rowscale 78643
    // and invrowscale 54613.
    rowscale = (int32_t)((int64_t)viewwidth * viewyaspect / 320);
    invrowscale = (int32_t)((int64_t)invviewyaspect * 320 / (viewwidth > 0 ? viewwidth : 1));
}

void clear_view_window() {
    if (!renderframebound || drawtarget == nullptr) return;
    // Cleared row by row, since the pitch may exceed the view's width.
    for (int32_t y = viewtop; y <= viewbottom; y++)
        memset(drawtarget + rowoffsets[y] + viewleft, 0, (size_t)viewwidth);
    net_sample_and_send_input();
}
