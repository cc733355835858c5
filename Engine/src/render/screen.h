// Public 2D drawing of the engine: screen sprites (every HUD, font, menu and
// weapon picture), the frame end, the 2D line, the tiny debug text and the
// textured overhead map. All draw into the current render target at once.
//
// The end of a frame of the game:
//   render_view(...); (the game adjusts drawnsprites) render_sprites_and_masks();
//   // a picture designed for 320 x 200, its top-left corner at design (x, y),
//   // scaled to the whole screen (4:3 screens; add SS_ASPECT1 on 16:10 ones):
//   show_screen_sprite(x << 16, y << 16, 65536, 0, tile, 0, 0,
//                      SS_DESIGNSPACE | SS_NOVIEWCLIP | SS_TOPLEFT, 0, 0, screenwidth - 1, screenheight - 1);
//   // the same tile at screen pixel (px, py), 1:1: flags SS_TOPLEFT | SS_NOVIEWCLIP
//   finish_frame();   // shows the frame, polls input, ages the cache
#pragma once
#include <cstdint>
#include <string_view>

// ---- screen sprites ----
// show_screen_sprite flags
inline constexpr uint32_t SS_TRANSLUCENT = 0x1;   // blend through blendtable; 255 transparent
inline constexpr uint32_t SS_DESIGNSPACE = 0x2;   // 320 x 200 design space onto the view (or the screen with 0x8)
inline constexpr uint32_t SS_YFLIP = 0x4;
inline constexpr uint32_t SS_NOVIEWCLIP = 0x8;    // no view column limits; with 0x2 the whole screen
inline constexpr uint32_t SS_TOPLEFT = 0x10;      // the position is the top-left corner
inline constexpr uint32_t SS_TRANSREVERSE = 0x20; // translucency with swapped operands
inline constexpr uint32_t SS_OPAQUE = 0x40;       // colour 255 drawn like any other
inline constexpr uint32_t SS_PERMANENT = 0x80;    // accepted, no effect (single page)
inline constexpr uint32_t SS_ASPECT1 = 0x100;     // aspect pair 65536 / 65536
inline constexpr uint32_t SS_ASPECT2 = 0x200;     // 78643 / 54613
inline constexpr uint32_t SS_ASPECT3 = 0x400;     // 83886 / 51200
inline constexpr uint32_t SS_ASPECT4 = 0x800;     // 58982 / 72818
inline constexpr uint32_t SS_ASPECTMASK = 0xF00;

// Draws tile at (x, y) (16.16; design space with 0x2, else screen pixels),
// zoom 16.16 (65536 = 1:1), angle 2048 a turn, shaded by row `shade` of the
// palette's shade tables, clipped to the inclusive pixel rectangle
// (cx1, cy1)-(cx2, cy2), which is also limited to the render target. Nothing is
// drawn for an empty rectangle, zoom <= 16, a tile outside 0..9215 or of size 0.
void show_screen_sprite(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int32_t shade,
                        uint8_t palette, uint32_t flags, int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2);
// The drawer behind show_screen_sprite (same arguments, same effect).
void draw_screen_sprite(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int32_t shade,
                        uint8_t palette, uint32_t flags, int32_t cx1, int32_t cy1, int32_t cx2, int32_t cy2);

// The engine's polygon for screen sprites: four corners in, up to eight after
// clipping (each of the four bounds can add one point).
inline constexpr int SCREENQUADMAX = 8;
extern int32_t screenquadx[SCREENQUADMAX], screenquady[SCREENQUADMAX];
// Keeps the part of the four-point polygon within [xmin, xmax] x [ymin, ymax]
// (inclusive), x first, then y. Returns the point count; 0 when fewer than 3
// remain after the x pass.
int clip_quad_to_rect(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax);

// The display keeps no pictures between frames: nothing to clear.
void clear_screen_sprite_queue();

// ---- frame end ----
extern int32_t framecounter;   // frames finished since start-up
// Ends a frame: present_frame, the input poll, cache ageing, framecounter + 1,
// pageshown = 1.
void finish_frame();

// ---- 2D lines and tiny text ----
// A one-pixel line in 1/4096 pixel, clipped to the view window and its column
// limits; the colour goes through row 0 of palette 0's shade table.
void draw_line_2d(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour);
// Writes text in the 4 x 8 tiny font at screen pixel (x, y) in colour 31,
// clipped to the frame, and shows the rectangle (x, y, 4 x length, 8) (clipped)
// at once. The game passes its scratch buffer.
void draw_tiny_text_direct(int32_t x, int32_t y, std::string_view text);
// Where draw_tiny_text_direct sends its rectangle: the display's update call;
// tests may replace it.
extern void (*tinytext_update_rect)(int32_t x, int32_t y, int32_t w, int32_t h);

// ---- overhead floor map ----
// Draws the floors of every seen sector (sectorseenbits) and the floor sprites
// on them, from above around (camx, camy), into the view window. Clears
// pageshown and rebuilds sectordrawnbits from the sectors it considered.
void draw_overhead_floor_map(int32_t camx, int32_t camy, int32_t zoom, int16_t angle);
