// The sector-effector pass (status list 3): turning, sliding, swinging and
// travelling sectors, conveyors and lift cars, with what stands on them.
// Called once per tic by the tic runner; costs the walls and sprites of each
// moving sector per effector.
#pragma once
#include <cstdint>

void tick_sector_effectors();
