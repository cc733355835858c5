// The overhead map's lines and player pictures: the explored part of the
// level (sectors marked in sectorseenbits) as boundary lines, blocking
// sprites and solid walls, with the players on top, over the view (map mode
// 1) or over the engine's textured floor map (mode 2). Called by the frame
// overlays once a frame while the map is shown. Costs O(walls + sprites of
// the seen sectors) 2D lines.
#pragma once
#include <cstdint>

inline constexpr uint8_t MAPCOLOUR_WALL = 24;       // solid walls and boundaries to unseen sectors
inline constexpr uint8_t MAPCOLOUR_BLOCKING = 234;  // sprites that block movement (cstat 0x1)
inline constexpr uint8_t MAPCOLOUR_HITSCAN = 71;    // sprites that only stop shots (cstat 0x100)
inline constexpr int16_t MAPTILE_PLAYER = 1400;     // 1400..1403: the walking frames
inline constexpr int16_t MAPTILE_WALLSPRITE = 2567; // the one wall-aligned sprite drawn on the map
inline constexpr int32_t MAPPLAYERZOOMMIN = 22000, MAPPLAYERZOOMMAX = 131072;

// x, y: the world point at the screen centre; zoom: the viewed player's
// mapzoom; angle: the direction that points up on the screen (0..2047).
void draw_overview_map(int32_t x, int32_t y, int32_t zoom, int16_t angle);

// The map's projection of a world point into 1/4096 pixel (for tests and the
// players' pictures).
struct mapprojection {
    int32_t x, y;
    int32_t f, g, f2, g2;   // zoom x sine terms, the second pair through the view's y aspect
};
mapprojection map_projection(int32_t x, int32_t y, int32_t zoom, int16_t angle);
void map_project(const mapprojection& m, int32_t px, int32_t py, int32_t* sx, int32_t* sy);
// The zoom of a player's picture: ((|floor - eye| >> 8) + yscale) x zoom x
// yaspect >> 16 held within 22000..131072.
int32_t map_player_zoom(int32_t floorheight, int32_t eyez, uint8_t yscale, int32_t zoom);
