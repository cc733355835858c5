// Drawn-sprite adjustment: after the renderer's sector scan has copied the
// sprites that may be seen into `drawnsprites` and before the mask pass draws
// them, the copies are rewritten for this one picture: sector light, positions
// between tics, animation frames by the angle they are seen from, built-in
// animations, shadows and other players' weapons (appended copies), night
// vision, the parental lock and the viewer's own sprite hidden.
// Called by the player view once per render_view. One pass over at most
// MAXDRAWNSPRITES copies; no allocation.
#pragma once
#include <cstdint>

inline constexpr int16_t ADDEDCOPYSTATUS = 99;   // a shadow or weapon copy appended by the adjustment
inline constexpr int32_t MAXSHADOWCOPIES = 1022;  // shadows are appended only below this many copies

// camx, camy, camangle: the camera of the picture; smoothratio 0..65536.
void adjust_drawn_sprites(int32_t camx, int32_t camy, int16_t camangle, int32_t smoothratio);

