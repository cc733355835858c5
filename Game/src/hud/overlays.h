// Everything drawn over the 3D view in one frame, in a fixed order, with the
// frame's menu, chat and console handling; the help pages, the camera-screen
// overlay, the cloud panning of sky sectors, the view tints and the palette
// fade. Called once per drawn frame by the frame loop and demo playback,
// after the player view; the fade also by the intro, end screens and level
// start. Costs the HUD's pictures plus a 768-byte blend while a tint shows.
#pragma once
#include <cstdint>


inline constexpr int CLOUDPANS = 128;   // one per entry of the level scan's cloudsectors
inline constexpr int MENUOPENSOUNDS = 17;
inline constexpr int16_t menuopensounds[MENUOPENSOUNDS] = {17, 38, 200, 6, 69, 0, 1, 2, 3, 109, 156, 9, 13, 14, 213, 7, 219};
inline constexpr int16_t TILE_HELPPAGE1 = 3280, TILE_HELPPAGE2 = 2445, TILE_CROSSHAIR = 2523;
inline constexpr int16_t TILE_STATIC = 351, TILE_CAMERAFRAME = 2482, TILE_CAMERACORNER = 2483, TILE_CAMERALIGHT = 2484;
inline constexpr int32_t MENU_MAIN = 0, MENU_INGAME = 50;

extern uint8_t helppage;        // 0 none, 1 or 2 a help picture (local keys set it)
extern uint8_t palettetinted;   // a tint palette is installed
extern uint8_t menuopensoundindex;
// Cloud panning of the level's sky sectors (cloudsectors, cloudcount of the level scan).
extern int16_t cloudpanx[CLOUDPANS], cloudpany[CLOUDPANS];
extern int32_t cloudpanclock;

// ratio: the frame's interpolation, 16.16 (65536 = a whole tic).
void draw_frame_overlays(int32_t ratio);
void draw_camera_view_overlay(int16_t camera);
// Installs the local player's palette blended toward (red, green, blue) by
// (amount & 127) / 64; colours and results stay within 0..63.
void fade_palette_toward_color(int32_t red, int32_t green, int32_t blue, int32_t amount);
// The blend alone, into `out` (768 bytes).
void blend_palette_toward_color(const uint8_t* palette, int32_t red, int32_t green, int32_t blue, int32_t amount,
                                uint8_t* out);
// Level start, new game: no tint installed, clouds at rest.
void reset_overlay_state();
// The player record's resets (playerresethooks.palette_reset): the player's own
// palette is installed again at the next frame and the status bar redrawn.
void hud_request_palette_reset();
