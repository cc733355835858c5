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
extern char grouperror[400];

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

// ---- cache allocator ----
// One block allocated at start-up (by load_art_files) and never grown. Each
// object has an owner (a pointer variable the cache sets to the object and
// clears when it evicts it) and a lock byte the owner keeps: 0 free (the
// memory may be reused at any time; the owner's pointer is then not cleared),
// 1..199 evictable (cheaper the lower), 200..255 fixed. Every failure of
// allocache is fatal with a dump of the object list. Main thread only.
inline constexpr int MAXCACHEOBJECTS = 9216;
inline constexpr int32_t CACHEMINSIZE = 0x100000;    // the art loader asks for at least 1 MB
inline constexpr int32_t CACHESTEP = 0x10000;        // and steps down by 64 KB while malloc refuses
inline constexpr uint8_t CACHELOCKFIXED = 200;       // lock levels from here up are never evicted

struct cacheobjectrec {
    void** owner;        // the owner's pointer variable; meaningless for a free object
    int32_t length;      // bytes, a multiple of 16
    uint8_t* lock;       // the owner's lock byte; &freelock for a free object
};

extern uint8_t* cachebase;                    // 16-aligned start of the cache memory
extern int32_t cachesize;                     // usable bytes, a multiple of 16
extern cacheobjectrec cacheobjects[MAXCACHEOBJECTS];   // address order, no gaps
extern int32_t cacnum;                        // entries in use
extern int32_t lockweights[200];              // [L] = 0x10000000 / (200 - L)
extern int32_t agecount, lastageclock;        // ageing sweep position and clock
extern uint8_t freelock;                      // always 0

// Rounds bytes up to 16 and places the object, evicting the cheapest run of
// neighbours; sets *owner. Returns only on success. *lock must be non-zero.
void allocache(void** owner, int64_t bytes, uint8_t* lock);
template <class T>
inline void allocache(T** owner, int64_t bytes, uint8_t* lock) {
    allocache(reinterpret_cast<void**>(owner), bytes, lock);
}
// Gives an object back at once: the object starting at `object` becomes free
// (its owner is not cleared, it is the caller's to forget). An owner that
// allocates again with another lock byte must release the old object first,
// or the old one's eviction would clear the owner pointer of the new one.
// Unknown addresses are ignored.
void cache_release(const void* object);
// Art loader's start-up rule: max(need, 1 MB) bytes, 64 KB less while the
// allocation fails; -1 when even 64 KB cannot be had. Restarting evicts all.
int cache_start(int64_t need);
// Starts the cache at exactly `bytes` (rounded down to 16), for tests and tools.
int cache_start_sized(int32_t bytes);
// Clears every owner still in the cache and frees the memory (engine shutdown).
void cache_free();
// Once a frame: lowers about a sixteenth of the locks 2..199 by one.
void agecache();
// Called before the fatal dump so the video mode is closed first; the display
// driver installs its close_video here.
extern void (*cache_fatal_close_video)();
