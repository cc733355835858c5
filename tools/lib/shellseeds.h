// Seed corpora for sdl_event_fuzz (runs of SDL event records: keys with
// modifiers and the window chords, mouse motion and buttons, joystick events)
// and grpsearch_fuzz (folders of group files, good and damaged, and the keys
// typed at the questions). Called by `vaskgen seeds`; false when a file cannot
// be written.
#pragma once
#include <string>

bool write_event_and_group_search_seeds(const std::string& dir);
// Seed corpora for cmdline_fuzz (argument vectors, words separated by NUL
// bytes) and console_fuzz (console lines, one a line).
bool write_shell_command_seeds(const std::string& dir);
