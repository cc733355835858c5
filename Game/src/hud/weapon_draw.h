// First-person pictures of the viewed player: the weapon in hand with its
// firing frames and bobbing, the hands of the level-end, idle, hand-gesture
// and access-card sequences, the stomping and kicking feet, the hands of a
// shrunk player, the screen splats and the breathing-gear mask. Only
// positions and frames are decided here (the player tic advances the
// counters). Called once a frame by the frame overlays; a handful of screen
// sprites.
#pragma once
#include <cstdint>

inline constexpr int16_t TILE_HAND = 1640, TILE_SPLAT = 1637, TILE_SCUBAMASK = 2581;
// The level-end hand's zoom stays between these.
inline constexpr int32_t LEVELENDZOOM_LOW = 40600, LEVELENDZOOM_HIGH = 90612;

extern int16_t handswingphase;   // the shrunk player's hand swing (frame state)

void draw_held_weapon(int32_t player);
int draw_timed_overlay_2576(int32_t shade, int32_t player);
int draw_timed_overlay_2563(int32_t shade, int32_t player);
void draw_mask_corner_overlay();
// One picture in the view window: flags = orientation | 2, mirrored left to right with orientation bit 4.
void draw_weapon_tile(int32_t x, int32_t y, int16_t tile, int32_t shade, uint32_t orientation, uint8_t palette);
// Tile 1640 in the floor palette of the viewed player's sector.
void draw_weapon_tile_fixed(int32_t x, int32_t y, int32_t shade, uint32_t orientation);
