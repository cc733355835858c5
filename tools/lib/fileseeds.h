// Fuzz seed corpora for the group-file reader and the map loader: writes
// <dir>/group_fuzz/* and <dir>/map_fuzz/*. Called by `vaskgen seeds`.
// Returns false when a file cannot be written.
#pragma once
#include <string>

bool write_group_map_seeds(const std::string& dir);
