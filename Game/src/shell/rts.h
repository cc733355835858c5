// The remote-sound (RTS) file: voice taunts stored as numbered lumps of an
// "IWAD" lump file, loaded once at start-up into the lump table, read into
// the cache on demand (RTS_GetSound) and played on every machine by the
// Alt+F keys and the remote-sound packet. Program state: the table and the
// file stay for the whole run; the cache may evict a lump whose lock was
// lowered, and the next request reads it again.
#pragma once
#include <cstdint>

// Lumps from all files together; the table is fixed so the cache's owner
// pointers and lock bytes never move.
inline constexpr int32_t MAXRTSLUMPS = 1024;
inline constexpr int32_t RTSHEADERBYTES = 12, RTSDIRENTRYBYTES = 16;
inline constexpr int32_t RTSPATHLEN = 256;
// Tics after a remote sound before the keys may play another.
inline constexpr uint8_t RTSCOOLDOWNTICS = 7;

struct rtslumprec {
    char name[8];       // not necessarily terminated
    int32_t handle;     // the file's descriptor
    int32_t position;   // file offset of the lump's data
    int32_t size;       // bytes, more than 0
};
static_assert(sizeof(rtslumprec) == 20);

extern rtslumprec rtslumps[MAXRTSLUMPS];
extern int32_t numlumps;
extern uint8_t* rtslumpdata[MAXRTSLUMPS];   // cache pointer per lump, null when not loaded
// Cache lock of every lump (200 and up in use, 199 evictable); it stays at
// 255 however often a cached lump is asked for, so it never wraps to "free".
extern uint8_t rtslocks[MAXRTSLUMPS];

// Adds every lump of the file at `path` to the table; a file that cannot be
// opened or read, lacks the "IWAD" id, or whose directory or lumps lie outside
// it ends the program with a message naming the file.
void RTS_LoadLumpFile(const char* path);
// The bytes of lump n + 1, read into the cache when needed and locked; a
// lump the table does not hold is fatal (callers check with rts_sound_exists).
uint8_t* RTS_GetSound(int32_t n);
// True when remote sound n (1-based, as the keys and the packet number them) is a lump of the table.
bool rts_sound_exists(int32_t n);
// Lowers every remote-sound lock above 199 to 199 (level start, menus, loads).
void rts_unlock_sounds();
// Remote sound n (1-based) started through the FX layer as VOC or WAV; the
// voice's handle, or 0 when there is no such lump or it does not start.
int32_t play_remote_sound(int32_t n);
// A peer's remote-sound packet: sound n plays only when remote sounds are
// loaded, SoundToggle is on, the parental lock is off and an FX device is in
// use; then the keys' cooldown starts as for a key. The voice, or 0.
int32_t play_remote_sound_packet(int32_t n);
// The start-up step: "RTS Manager Started.", then the file of the RTSName
// setting when it can be opened for reading and writing.
void start_remote_sounds();
// Closes the files and empties the table (tests).
void rts_reset();
