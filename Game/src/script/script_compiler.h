// Behaviour-script compiler: turns GAME.CON and its includes into `scriptcode`
// and the per-tile actor tables, and fills the data tables of script_data.h.
// Called once at start-up by the shell (compile_game_script); tests and the
// fuzzer call compile_script_text / compile_script_file, which never end the
// program and report through return codes and the diagnostics table.
//
// Script addresses are word indices into `scriptcode` (0 = none; code starts at
// word 1), never raw pointers. `scriptrelocflags` marks every word that holds
// such an address, so a saved game can store it as the byte offset 4 * index.
#pragma once
#include <cstdint>
#include <string_view>

inline constexpr int MAXSCRIPTSIZE = 20460;     // words of `scriptcode`, word 0 included
inline constexpr int MAXACTORTILES = 9216;      // tiles that can carry an actor
inline constexpr int MAXLABELS = 2816;
inline constexpr int MAXLABELLEN = 63;          // label names: 63 characters and the terminator
inline constexpr int SCRIPTTEXTSIZE = 294912;   // main text and the includes being compiled
inline constexpr int MAXCOMPILEERRORS = 12;     // more errors stop the compile
inline constexpr int MAXSTATEMENTDEPTH = 256;   // nested blocks and ifs
inline constexpr int MAXINCLUDEDEPTH = 16;

// ---- compiled area (program state; replaced by a saved-game load) ----
extern int32_t scriptcode[MAXSCRIPTSIZE];        // word 0: index just past the last compiled word
extern uint8_t scriptrelocflags[MAXSCRIPTSIZE];  // 1 = the word is a script address
extern int32_t tileactorentry[MAXACTORTILES];    // index of the tile's actorheaderrec, 0 none
extern uint8_t tileactortype[MAXACTORTILES];     // type given by useractor, 0 otherwise
extern int16_t scriptcodesize;                   // compiled words (word 0 not counted); compared with peers
extern uint32_t scriptcrc;                       // CRC-32 of the main text then each include, in order met
extern uint8_t scriptversion;                    // 13, 14 or 15

// Record layouts inside `scriptcode` (word offsets from the record's address).
inline constexpr int ACTION_STARTFRAME = 0, ACTION_FRAMES = 1, ACTION_VIEWKIND = 2,
                     ACTION_INCREMENT = 3, ACTION_DELAY = 4, ACTIONRECWORDS = 5;
inline constexpr int AI_ACTION = 0, AI_MOVE = 1, AI_MOVEFLAGS = 2, AIRECWORDS = 3;
inline constexpr int MOVE_HVEL = 0, MOVE_VVEL = 1, MOVERECWORDS = 2;
inline constexpr int HEADER_STRENGTH = 0, HEADER_ACTION = 1, HEADER_MOVE = 2, HEADER_MOVEFLAGS = 3,
                     ACTORHEADERWORDS = 4;   // an actor's code starts 4 words after its entry

// ---- labels of the last compile (kept for tests and tools) ----
enum scriptlabelkind : uint8_t { LABEL_DEFINE = 0, LABEL_ACTION, LABEL_AI, LABEL_MOVE, LABEL_STATE };
extern char labelnames[MAXLABELS][MAXLABELLEN + 1];
extern int32_t labelvalues[MAXLABELS];
extern uint8_t labelkinds[MAXLABELS];
extern uint8_t labeladdress[MAXLABELS];          // 1 = the value is a script address
extern int32_t labelcount;
// Index of the label (oldest first) or -1.
int find_script_label(std::string_view name);

// ---- diagnostics of the last compile ----
inline constexpr int MAXSCRIPTDIAGS = 256;
struct scriptdiagrec {
    int32_t line;        // line in `file`, 0 when the message has none
    uint8_t iserror;     // 1 error, 0 warning
    char file[64];       // file being compiled
    char text[200];      // the logged line, as printed
};
extern scriptdiagrec scriptdiags[MAXSCRIPTDIAGS];   // the first MAXSCRIPTDIAGS messages
extern int32_t scriptdiagcount;
extern int32_t compileerrors, compilewarnings;
extern int32_t compiletotallines;

enum scriptcompileresult {
    SCRIPT_OK = 0,
    SCRIPT_ERRORS = 1,            // errors were reported: "ERROR in CON(%s)"
    SCRIPT_MAIN_MISSING = 2,      // "ERROR: CON(%s) not found."
    SCRIPT_INCLUDE_MISSING = 3,   // an include could not be opened (both messages logged)
};

// Compiles `text`, the raw contents of the main file `name` (its final line
// end is cut here). Includes are read through the include reader below.
// Logs every message; never ends the program.
int compile_script_text(const char* name, std::string_view text, int groupsonly);
// Opens `name` through the file layer (open_game_file) and compiles it.
int compile_script_file(const char* name, int groupsonly);
// Start-up entry: compiles, ends the program through fatal_error_exit on a
// missing main file or script errors and through quit_program_error on a
// missing include, then runs the edition prompt.
void compile_game_script(const char* name, int groupsonly);

// Checks the compiled area after it was replaced from outside (a saved game):
// word 0 within the area, every flagged word an address inside the code, and
// every tile entry leaving room for its header. 0 when sound, -1 otherwise.
// A compile always passes.
int check_script_area();

// Include files are read through this function: the whole file into `dest`
// (at most `capacity` bytes). Returns the length, -1 when the file cannot be
// opened, -2 when it is larger than `capacity`. The default reads through the
// file layer; the fuzzer installs an in-memory set. nullptr restores the default.
using scriptfilereader = int32_t (*)(const char* name, int groupsonly, char* dest, int32_t capacity);
void set_script_file_reader(scriptfilereader reader);
// Console key source of the edition prompt (default plat_console_getkey; -1 = end of input).
using scriptkeyreader = int (*)();
void set_script_key_reader(scriptkeyreader reader);
