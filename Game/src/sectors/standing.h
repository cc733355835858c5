// The pass over status list 6: standing objects that act on their own each
// tic (touch plates, master switches, explosives, lamps, drips, screens...).
// Called once per tic by the tic runner, after the sector-effector pass.
#pragma once
#include <cstdint>

void tick_standing_objects();
// The shared end of the explosives: quake, effectors of the object's hitag
// started, blast and scrap, the object removed.
void standing_explosion_tail(int16_t sprite);
