// The command line: the program's arguments turned into start options (how
// the game begins, level, skill, modes, demo, extra groups, script file...)
// and the help page. Called once by program entry after the base group is
// identified; some switches end the program. The options live in gameoptions.h.
#pragma once
#include <cstdint>

// Resets the options the command line owns and applies every argument.
// Help, "/j", an unknown slash switch and a refused file name or number end
// the program through fatal_error_exit.
void parse_command_line(int argc, char** argv);
// The help page, with the program's name (argv[0]) in its first line.
void print_command_line_help(char** argv);
// The standard decimal reading of the switches' and the console's numbers:
// leading blanks, a sign, the leading digits (0 without any; *hasdigits
// tells), held within int32 instead of overflowing.
int32_t read_decimal(const char* s, bool* hasdigits = nullptr);

// The fake-multiplayer limit of "/q": the input ring and demos hold 16 players.
inline constexpr int32_t MAXFAKEPLAYERS = 16;
inline constexpr int32_t MAXFRAGLIMIT = 9999;
