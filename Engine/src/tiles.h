// Art tiles: the tile tables (sizes, animation words, where each tile's pixels
// lie), the art-file header loader, on-demand pixel reads into the cache, and
// tile animation. Program state: headers loaded once at start-up; pixels come
// and go with the cache. Pixels are stored column by column (x * height + y).
#pragma once
#include <cstdint>

inline constexpr int32_t MAXTILES = 9216;
inline constexpr int32_t MAXARTFILES = 256;      // tileartfile is a byte
inline constexpr uint8_t TILECACHELOCK = 199;    // lock of a tile in use; the drawers raise it back to this

extern int16_t tilewidth[MAXTILES];     // 0 = no tile
extern int16_t tileheight[MAXTILES];
extern int32_t tileanim[MAXTILES];      // animation word (below)
extern uint8_t* tilepixels[MAXTILES];   // in the cache, null when not loaded (the cache owner)
extern uint8_t tilelock[MAXTILES];      // the cache lock byte of each tile
extern uint8_t tileartfile[MAXTILES];
extern int32_t tileartoffset[MAXTILES];
extern uint8_t tilesizelog2[MAXTILES];  // low nibble L(width), high nibble L(height)
extern uint8_t tilemarkbits[MAXTILES / 8];   // level precache marks, bit t & 7 of byte t >> 3

// The open art file: at most one, kept open between reads.
extern int32_t artfilenum;     // -1 none
extern int32_t artfileslot;    // file-layer slot, -1 none
extern int32_t artfilepos;     // where its read position stands
extern char artfilename[16];   // "tiles000.art", digits rewritten per file
extern int32_t animclock;      // the renderer copies timerclock here at the start of each view
extern char arterror[200];     // why load_art_files returned -1, naming the file

// Animation word: bits 0-5 frames, 6-7 kind, 8-15 x offset, 16-23 y offset, 24-27 speed.
inline constexpr int32_t ANIM_NONE = 0, ANIM_OSCILLATE = 1, ANIM_FORWARD = 2, ANIM_BACKWARD = 3;
inline int32_t tile_anim_frames(int32_t anim) { return anim & 63; }
inline int32_t tile_anim_kind(int32_t anim) { return (anim >> 6) & 3; }
inline int32_t tile_xoffset(int32_t anim) { return (int8_t)(anim >> 8); }
inline int32_t tile_yoffset(int32_t anim) { return (int8_t)(anim >> 16); }
inline int32_t tile_anim_speed(int32_t anim) { return (anim >> 24) & 15; }

// Reads the headers of tiles000.art upward until a number is missing, then
// starts the cache with their summed size. 0, or -1 (message in arterror and
// the log) for a file whose version is not 1 or whose header does not fit the
// tables or the file, or when no cache memory can be had.
int load_art_files();
// Reads a tile's pixels into the cache at lock 199 (callers call it when
// tilepixels[tile] is null). Numbers outside 0..9215 and empty tiles are
// ignored; a tile whose art file cannot be opened again stays unloaded.
void cache_tile(int32_t tile);
// Number to add to the tile number for the current frame, from animclock;
// 0 when the sum would leave 0..9215.
int32_t tile_anim_offset(int32_t tile);
// L(s): the largest k in 2..15 with 2^k <= s, 1 for s < 4.
int32_t tile_size_log2(int32_t s);
void close_art_file();
