// Seed corpus for collision_fuzz: 24 bytes of query parameters followed by a
// map image, for maps with portals, steps, slopes, pillars and every sprite
// kind. Called by `vaskgen seeds`. Returns false when a file cannot be written.
#pragma once
#include <string>

bool write_collision_seeds(const std::string& dir);
