// The player view: what the game draws of the 3D world each frame for the
// viewed player. The camera (eyes, chase camera, a camera sprite, a security
// camera) interpolated between two tics, the earthquake shake, the views
// through linked floors and ceilings, the nearest mirror, the rolled and
// low-detail views drawn through a tile, the save thumbnail, the view-screen
// camera tile, the view window size and the backdrop and frame around it.
// Called once a frame by the frame loop (and by the tic runner for the save
// thumbnail). Costs one to four renders of the world a frame.
#pragma once
#include <cstdint>

struct playerrec;

// Reserved tiles of the view.
inline constexpr int16_t TILE_ROLLEDVIEW = 9214;     // rolled or low-detail view, 320 x 320 at most
inline constexpr int16_t TILE_THUMBNAIL = 9215;      // save thumbnail, 160 x 100 (stored 100 x 160)
inline constexpr int16_t TILE_MIRROR = 560;          // a mirror wall's over-tile
inline constexpr int16_t TILE_LINKEDVIEW = 13;       // the see-through floor or ceiling of linked sectors
inline constexpr int16_t TILE_BACKDROP = 1141;       // around a small view window
inline constexpr int16_t TILE_VIEWFRAME = 3250, TILE_VIEWFRAMECORNER = 3251;
inline constexpr int32_t ROLLEDVIEWBYTES = 320 * 320;
inline constexpr int32_t THUMBNAILWIDTH = 160, THUMBNAILHEIGHT = 100;
inline constexpr int32_t THUMBNAILBYTES = THUMBNAILWIDTH * THUMBNAILHEIGHT;
inline constexpr int32_t VIEWSCREENRANGE = 2048;     // a view screen shows its camera to a player this near
inline constexpr int32_t VIEWSCREENPERIOD = 12;      // frames between two pictures of the view screen

// ---- level state (reset by reset_view_state at level start) ----
extern int32_t chasecamdist;        // 16.16 fraction of the full chase distance
extern int32_t chasecamclock;       // timerclock at the last chase-camera update
extern uint8_t drawingsecondaryview;   // a mirror or view-screen picture is being adjusted
extern int16_t viewscreensprite;    // the view screen whose tile shows its camera, -1 none

// The camera of the last main view drawn (for tests and the overhead map).
struct viewcamera {
    int32_t x, y, z;
    int16_t angle;
    int32_t horizon;
    int16_t sector;
};
extern viewcamera lastviewcamera;

// Draws the view of `player`; smoothratio 0..65536 is the position between
// the previous and the current tic.
void draw_player_view(int16_t player, int32_t smoothratio);
// The view window from `screensize` and the HUD layers; asks for a border and
// status-bar redraw.
void apply_view_window_size();
// The backdrop and frame around the view window.
void draw_view_border();
// The views through linked floors and ceilings seen by the viewed player.
void draw_linked_sector_views(int32_t x, int32_t y, int32_t z, int16_t angle, int32_t horizon, int32_t smoothratio);
// Moves the camera back from the eye along the view, stopping short of walls.
void place_chase_camera(playerrec* player, int32_t* x, int32_t* y, int32_t* z, int16_t* sector, int16_t angle,
                        int32_t horizon);
// The sector whose area holds (x, y) and whose ceiling and floor enclose z
// (inclusive): *sector itself, then its neighbours through portals, then every
// sector from the last down. Sets *sector (-1 when none).
void find_sector_of_point(int32_t x, int32_t y, int32_t z, int16_t* sector);
// Every twelfth call, the view screen's camera picture into the screen's tile.
void render_view_screen_camera();
// Level start: no secondary view, no view screen, the chase camera at rest.
void reset_view_state();
