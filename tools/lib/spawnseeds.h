// Seeds for spawn_fuzz: an options byte pair, then a map whose sprites carry
// the tiles of every set-up kind (items, enemies, switches, effectors with
// and without partners, starts, markers).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The seed images (options and map), each a complete fuzz input.
std::vector<std::vector<uint8_t>> spawn_fuzz_seeds();
// Writes them into <dir>/spawn_fuzz; false when a file cannot be written.
bool write_spawn_seeds(const std::string& dir);
