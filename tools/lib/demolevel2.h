// The demo's second level, E1L2.MAP: a long gallery with a room of its own for
// each moving, light and timed effect and each standing object of the game
// (turntable, sliding and swinging doors, train, conveyor, lift car, lights,
// light ramps, earthquake, explosives with falling debris and a blasted
// passage to a vault behind a laser mine, rising floor, crane, respawning
// item, a wave pool with a moving step and floor and ceiling lifts, an
// elevator to an observation deck with a view screen and a fountain), and the
// pictures they need.
// Used by the demo group builder and the simulation tests; our own design.
#pragma once
#include "artwriter.h"
#include "mapbuild.h"

namespace demolevel2 {
// Channels of the touch plates in the gallery, one per room that waits to be started.
inline constexpr int16_t CH_DOORS = 21, CH_LIGHTS = 22, CH_RAMPS = 23, CH_QUAKE = 24, CH_LIFT = 25,
                         CH_BLAST = 26, CH_RESPAWN = 27, CH_LIFTS = 28;
// Effector and object groups (effector hitags, crane and camera links).
inline constexpr int16_t TURN_GROUP = 50, TRAIN_GROUP = 0, ELEVATOR_GROUP = 40, BLAST_GROUP = 31,
                         CRANE_GROUP = 70, CAMERA_LINK = 80, RAMP_GROUP = 33, DEBRIS_GROUP = 7;
// Tiles of the game's vocabulary used here beyond the first level's.
inline constexpr int16_t VIEWSCREEN = 499, FOUNTAIN = 563, CAMERA = 621, CHARGE = 1079, CHARGE2 = 1247,
                         CRANE = 1222, CRANEPOLE = 1221, CRANELOAD = 4580, HANGING = 3650,
                         LASERMINE = 2566;
// The gallery runs along x in y 0..GALLERY_W; the player starts at its west
// end looking east; the elevator car closes its east end at x = GALLERY_END.
inline constexpr int32_t GALLERY_W = 2048, GALLERY_END = 49152;
}  // namespace demolevel2

// The whole second map; start at the gallery's west end facing east.
mapbuilder build_demo_level2_map();
// Pictures of the tiles the second level uses that the set does not hold yet.
void tools_write_demo_level2_art(art_set& set);
