// Seed corpus of the script compiler's fuzz target (fuzz/script_fuzz.cpp):
// the demo script with its includes and small scripts that reach every
// keyword, the data keywords and the error paths. Called by `vaskgen seeds`.
//
// Input format of the target: the main file's text, then for each include
// file a NUL byte, its name, a line feed and its text.
#pragma once
#include <string>
#include <vector>

std::vector<std::string> script_fuzz_seeds();
// Writes the seeds into <dir>/script_fuzz/; false when a file cannot be written.
bool write_script_seeds(const std::string& dir);
