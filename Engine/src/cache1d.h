// File layer (loose files and group files, 64 open-file slots), the engine's
// checksums, and the cache allocator. Program state: groups stay open until
// close_group_files; the cache lives until engine shutdown.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int MAXGROUPFILES = 4;
inline constexpr int MAXOPENFILES = 64;     // slot numbers are kept in 16 bits by callers
inline constexpr int GROUPNAMELEN = 12;

// ---- group files ----
extern int32_t groupcount;
extern uint32_t grpcrcs[MAXGROUPFILES];
// Why the last load_group_file failed ("not a group file", "directory larger than the file", ...).
extern char grouperror[160];

int load_group_file(const char* path);        // OS handle or -1
void close_group_files();
int group_entry_count(int group);             // entries of an open group, 0 otherwise
const char* group_entry_name(int group, int entry);   // NUL-terminated, at most 12 characters
int32_t group_entry_size(int group, int entry);

// ---- open-file slots ----
int file_open(const char* name, int groupsonly);      // slot 0..63 or -1
int32_t file_read(int slot, void* buffer, int32_t length);
int32_t file_length(int slot);
int32_t file_seek_relative(int slot, int32_t delta);  // new position within the file, or -1
int32_t file_tell(int slot);
void file_close(int slot);
// Game folder first (when set and not groups-only), then file_open.
int open_game_file(const char* name, int groupsonly);
extern char gamedir[256];          // the -game_dir folder, "" when none
extern int32_t debugfileaccess;    // console variable: log each open_game_file
// Test aids: OS seeks made by the file layer so far, and fault injection
// (the nth OS read from now fails as an I/O error; 0 turns it off).
extern int64_t filelayerseeks;
void file_inject_read_failure(int nth);

// ---- checksums ----
uint32_t crc32_update(const void* data, size_t length, uint32_t previous);
uint16_t crc16_block(const void* data, size_t length);
