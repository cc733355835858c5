// Math tables for tests, benchmarks and fuzz targets without a tables.dat on
// disk: the root tables from init_math_tables, and sine and arctangent copied
// from our tables.dat generator, so nothing reads the current folder.
#pragma once

// Idempotent; logs nothing.
void fill_math_tables_from_generator();
