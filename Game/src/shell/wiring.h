// The program's one wiring place: every hook table, callback and entry point
// that one module leaves for another is installed here at start-up. Called by
// program_main (and by the wiring test, which checks each target). Runs once.
#pragma once

// Installs every hook whose target module is in the program. A module added
// later installs its hooks here and adds a line to the wiring test.
void wire_program_modules();
