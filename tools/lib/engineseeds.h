// Fuzz seed corpora for the art, palette, tables and stream readers: one
// sub-folder per fuzz target under `dir` (art_fuzz, palette_fuzz, tables_fuzz,
// stream_fuzz). Called by `vaskgen seeds`. Returns false when a file cannot be written.
#pragma once
#include <string>

bool write_tile_table_stream_seeds(const std::string& dir);
