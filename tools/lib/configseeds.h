// Setup-file fixtures for tests and the fuzzer: a text form of every setting
// the setup file reads (to compare two reads), and the fuzz seed corpus of
// setup files. Called by tests, fuzz/config_fuzz.cpp and `vaskgen seeds`.
#pragma once
#include <string>

// One line per setting ("name=value"), every key of the setup file's tables,
// the key bindings and the device bindings included.
std::string setup_settings_text();
// Writes <dir>/config_fuzz/*: setup files of every line form. False when a file cannot be written.
bool write_config_seeds(const std::string& dir);
// A setup file naming every key the reader takes, with values unlike the defaults.
std::string full_setup_file_text();
