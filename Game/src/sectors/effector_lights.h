// The effector kinds that change a sector's light, move its floor or ceiling
// height or run a timed one-shot effect, and the slope step that ends the
// effector pass. Called by the effector pass (effectors.cpp) once per tic.
#pragma once
#include <cstdint>

// Runs effector i's step when its kind is one of the light, height or timed
// kinds; false (nothing done) for any other kind.
bool tick_effector_light_kind(int16_t i);
// The slope step, after every effector of the pass has run.
void tick_effector_slopes();
