// The projectile pass (status list 4: flying shots, one-tic impacts, the
// shrinker beam, the scripted bullet impact) and the transporter pass (list
// 9: walk-in teleports, water crossings, shafts). Called once a tic by the
// tic runner, in that order; one clipped move per flying shot.
#pragma once
#include <cstdint>

void tick_projectiles();
void tick_transporters();
// Mirrors the sprite's velocity off its sector's floor or ceiling plane.
void reflect_off_slope(int16_t sprite);
