// Program entry: hands the process to the shell.
#include "shell/program.h"

int main(int argc, char** argv) { return program_main(argc, argv); }
