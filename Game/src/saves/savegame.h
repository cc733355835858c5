// Saved games: the save file (75 compressed items), its single and network
// file names, the network request, the slot header and thumbnail for the
// menus, the slot titles and the thumbnail scratch file "vask3d.tmp".
// Called by the tic runner (network requests), the menus, the local keys,
// the game packets (load outside a level) and start-up (titles, slot start).
#pragma once
#include <cstdint>
#include <cstdio>


inline constexpr int SAVESLOTS = 10;
inline constexpr int SAVETITLELEN = 22;        // bytes of each title in `savetitles`
inline constexpr int SAVETITLECHARS = 19;      // characters used, and stored in the file
inline constexpr int32_t SAVEVERSION = 119;
inline constexpr int32_t SAVETHUMBBYTES = 160 * 100;    // rows of 160
inline constexpr int16_t THUMBNAILVIEWTILE = 9215;       // the current view, drawn before a save
inline constexpr int16_t THUMBNAILSLOTTILE = 9213;   // the picture of a slot read back
inline constexpr const char* THUMBNAILTEMPNAME = "vask3d.tmp";

// ---- program state ----
extern char savetitles[SAVESLOTS][SAVETITLELEN];       // "" = empty slot
extern int32_t headerplayers, headervolume, headerlevel, headerskill;   // the slot read by read_save_header
extern char saveheadertitle[SAVETITLECHARS + 1];           // its title (the menus show it)
extern int16_t lastsaveslot;                             // slot loaded or saved last, -1 none
extern uint8_t songindex;                                // volume * 11 + level of the song playing
extern char savemessage[400];                            // why the last save or load failed ("" when none)

// 0 saved; -1 when the file could not be written whole (the old file of the
// slot is kept) or when the call only posted a network request (slot with
// bit 7 set: the one's complement of the slot).
int save_game(int32_t slot);
// 0 loaded; 1 refused (version, player count or a damaged file: the world is
// untouched and a quote says why); -1 missing, or a network request posted.
int load_saved_game(int32_t slot);
// 0 read (headerplayers.. and the thumbnail in tile 9213); 1 wrong version or
// damaged; -1 missing.
int read_save_header(int32_t slot);
// Fills `savetitles` from game0.sav .. game9.sav (start-up).
void read_save_slot_titles();
// Writes the 16000 thumbnail bytes to "vask3d.tmp" (owner read and write;
// never through a link). 0, or -1 with a console line.
int write_thumbnail_temp(const uint8_t* pixels);

// The file name of a slot as this machine uses it now: "game<slot>.sav", or
// in a network game "gameA_NN.sav" style (NN this machine's player). Joined
// to the game folder when one is set. Returns false for a slot outside 0..9
// or a name that does not fit.
bool save_file_name(int32_t slot, char* out, size_t size);
// The bare name a save or load uses now (no folder).
void current_save_name(int32_t slot, char out[16]);
// The bare names alone (no folder): single player and network.
void single_save_name(int32_t slot, char out[16]);
void network_save_name(int32_t slot, int32_t player, int32_t playercount, char out[16]);

// ---- for tests, tools and the fuzzer ----
// Writes the whole world to an open stream as a save file with this title;
// 0, or -1 when a write failed.
int write_save_stream(FILE* stream, const char* title);
// Reads a save file from an open file-layer slot into the staging area and
// checks it; 0 when it could replace the world, else 1 with `savemessage`
// naming the fault. Nothing of the world is changed.
int stage_save_from_slot(int fileslot);
// Replaces the world with the staging area (after stage_save_from_slot
// returned 0) and makes the global checks; 0, or 1 with the world restored.
int commit_staged_save();
