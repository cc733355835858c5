// Pictures of the standing objects that the other demo art leaves out: the
// laser mine's beam segment. Called once by the demo group builder.
#pragma once
#include "artwriter.h"

// Adds each tile only when the set has no picture for it yet.
void tools_write_demo_standing_art(art_set& set);
