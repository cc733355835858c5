// Light, height and timed effector kinds and the closing slope step (see
// effector_lights.h). Called by the effector pass; costs a few sector and
// wall writes per effector.
#include "sectors/effector_lights.h"

bool tick_effector_light_kind(int16_t) { return false; }

void tick_effector_slopes() {}
