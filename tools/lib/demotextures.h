// The demo data set's first textures, drawn by our own code in the demo
// palette's ramps (palwriter.h): walls, floors, ceiling, sky, light and water
// at the tile numbers the demo map uses (demotile in demodata.h), plus the
// engine data files that go with them.
#pragma once
#include <vector>

#include "artwriter.h"
#include "grpwriter.h"

// Adds the demo textures to the set (tiles demotile::BRICK .. demotile::WATER).
void tools_write_demo_textures(art_set& set);
// PALETTE.DAT (demo palette, 32 shades), TABLES.DAT and LOOKUP.DAT of the demo set.
std::vector<grp_entry> demo_engine_files();
