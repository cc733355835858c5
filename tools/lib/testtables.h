// Math tables for tests, benchmarks and fuzz targets without a tables.dat on
// disk: the image of our tables.dat generator goes through the engine's own
// reader, so nothing reads the current folder.
#pragma once

// Idempotent; logs nothing.
void fill_math_tables_from_generator();
