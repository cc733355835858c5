// The 3D renderer's public interface: binding a frame, the view window and
// aspect, render targets (frame or tile), and drawing one view. The display
// driver binds the frame after every new surface; the game's player view draws.
//
// One frame of the game:
//   set_render_frame(pixels, width, height, pitch);   // once per new surface
//   render_view(x, y, z, angle, horizon, sector);     // walls, ceilings, floors
//   ... the game adjusts drawnsprites ...
//   render_sprites_and_masks();                        // sprites and masked walls
// Views are drawn one after another, never nested. Nothing here is re-entrant.
#pragma once
#include <cstdint>

#include "world.h"

// Largest frame the renderer's fixed tables hold (the driver's mode ceiling).
inline constexpr int32_t MAXXDIM = 4096;
inline constexpr int32_t MAXYDIM = 2160;
inline constexpr int32_t MAXDRAWNSPRITES = 1024;

// ---- render target (program state; rebound by set_render_frame) ----
extern uint8_t* drawtarget;           // first byte of the current target
extern int32_t bytesperline;          // pitch of the current target
extern int32_t rowoffsets[MAXYDIM + 2];  // byte offset of each row of the target
extern int32_t framewidth, frameheight;  // the engine's copy of the screen size
extern int32_t displaykind;           // 1 the frame, 2 a tile (during a redirection)
extern uint8_t pageshown;             // 0 while a view is being drawn; set by the frame end

// Binds the renderer to a frame of 8-bit pixels: the display driver calls it
// after every new surface, tests and tools call it with a memory buffer. Sets
// the row table, forces the view tables to be rebuilt, and sets the view window
// to the whole frame. Returns 0, or -1 (nothing changed) for a null buffer or a
// size outside 1..MAXXDIM x 1..MAXYDIM or a pitch smaller than the width.
int set_render_frame(uint8_t* pixels, int32_t width, int32_t height, int32_t pitch);

// ---- view window and projection (program state) ----
extern int32_t viewleft, viewtop, viewright, viewbottom;  // inclusive frame coordinates
extern int32_t viewwidth, viewheight, halfviewwidth;
extern int32_t viewrange, viewyaspect;  // 16.16
extern int32_t invviewrange, invviewyaspect;  // 2^32 / viewrange, 2^32 / viewyaspect
extern int32_t rowscale, invrowscale;
// 2D clip bounds of the line drawer, in 1/4096 pixel.
extern int32_t clip2dleft, clip2dtop, clip2dright, clip2dbottom;

// Sets the view window (inclusive, clamped to the frame) and the default aspect.
void set_view_window(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void set_view_aspect(int32_t range, int32_t yaspect);
// Closes the view columns left of x1 and from x2 on (view-relative) for every
// view until the window is set again: a view turned a quarter shows only the
// middle of its square.
void close_view_columns_outside(int32_t x1, int32_t x2);
// Fills the view window with colour 0, then polls input. Only once a frame is bound.
void clear_view_window();

// Makes a loaded tile the target: the view becomes ysize columns by xsize rows
// and lands transposed in the column-major tile. One redirection at a time; a
// second one, an unloaded tile or sizes beyond the tables are refused (-1).
int redirect_rendering_to_tile(int16_t tile, int32_t xsize, int32_t ysize);
// Returns to the frame; nothing when no redirection is active.
void restore_rendering_target();

// ---- settings the game changes (program state, start values as at engine reset) ----
extern int32_t distanceshade;     // distance-shading strength, 512
extern int32_t skyshadefactor;    // sky shading strength, 512
extern uint8_t skykind;           // 0, 1 or 2 (how skies pick columns), 2
extern int32_t skyscale;          // 16.16 vertical scale of skies, 65536
extern int16_t skybits;           // log2 of the sky tile slots around a turn (0..8)
extern int16_t skyoffsets[256];   // tile offset of each sky slot
extern uint8_t mirrorviewflag;    // set by the game before a mirror view; cleared by it
extern int32_t mirrorleft, mirrorright, mirrortop, mirrorbottom;

// ---- per view ----
extern spriterec drawnsprites[MAXDRAWNSPRITES];  // sprite copies, parent = source sprite
extern int32_t drawnspritecount;

// Draws walls, ceilings and floors of the view from (x, y, z). A sector of
// 1024 or more is sector - 1024 used directly; otherwise the sector holding the
// point is looked up starting at `sector`. With no valid sector nothing is drawn.
void render_view(int32_t x, int32_t y, int32_t z, int16_t angle, int32_t horizon, int16_t sector);
// The mask pass of the current view (masks.cpp): sprites and masked walls.
void render_sprites_and_masks();
