// World records of a level: sectors, walls, sprites, the sprite lists by sector
// and by status, the overhead map's seen bits and the map checksum.
// Level state: wiped by load_map_file. Only the list operations below may
// change a sprite's `sector` or `status` field or the lists.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr int MAXSECTORS = 1024;   // sector numbers are int16 in the map file; 1024 marks a free slot
inline constexpr int MAXWALLS = 8192;
inline constexpr int MAXSPRITES = 4096;
inline constexpr int MAXSTATUS = 1024;    // status list numbers; 1024 marks a free slot
inline constexpr int MAPVERSION = 7;

#pragma pack(push, 1)
struct sectorrec {
    int16_t firstwall;
    int16_t walls;
    int32_t ceilheight;
    int32_t floorheight;
    uint16_t ceilflags;
    uint16_t floorflags;
    int16_t ceiltile;
    int16_t ceilslope;
    int8_t ceilshadelevel;
    uint8_t ceilpalette;
    uint8_t ceilxpan;
    uint8_t ceilypan;
    int16_t floortile;
    int16_t floorslope;
    int8_t floorshadelevel;
    uint8_t floorpalette;
    uint8_t floorxpan;
    uint8_t floorypan;
    uint8_t visfactor;
    uint8_t spare;
    int16_t lotag;
    int16_t hitag;
    int16_t extravalue;
};
struct wallrec {
    int32_t locx;
    int32_t locy;
    int16_t nextpoint;
    int16_t otherwall;
    int16_t othersector;
    uint16_t cstat;
    int16_t tile;
    int16_t overtile;
    int8_t shadelevel;
    uint8_t palette;
    uint8_t xscale;
    uint8_t yscale;
    uint8_t xpan;
    uint8_t ypan;
    int16_t lotag;
    int16_t hitag;
    int16_t extravalue;
};
struct spriterec {
    int32_t locx;
    int32_t locy;
    int32_t locz;
    uint16_t cstat;
    int16_t tile;
    int8_t shadelevel;
    uint8_t palette;
    uint8_t clipdist;
    uint8_t spare;
    uint8_t xscale;
    uint8_t yscale;
    int8_t xshift;
    int8_t yshift;
    int16_t sector;
    int16_t status;
    int16_t angle;
    int16_t parent;
    int16_t velx;
    int16_t vely;
    int16_t velz;
    int16_t lotag;
    int16_t hitag;
    int16_t extravalue;
};
#pragma pack(pop)
static_assert(sizeof(sectorrec) == 40 && offsetof(sectorrec, visfactor) == 32 && offsetof(sectorrec, lotag) == 34);
static_assert(sizeof(wallrec) == 32 && offsetof(wallrec, cstat) == 14 && offsetof(wallrec, lotag) == 26);
static_assert(sizeof(spriterec) == 44 && offsetof(spriterec, sector) == 24 && offsetof(spriterec, extravalue) == 42);

// sector ceiling and floor flag bits
inline constexpr uint16_t SECTOR_PARALLAX = 0x1, SECTOR_SLOPED = 0x2, SECTOR_SWAPXY = 0x4,
                          SECTOR_DOUBLESCALE = 0x8, SECTOR_XFLIP = 0x10, SECTOR_YFLIP = 0x20,
                          SECTOR_ALIGNFIRSTWALL = 0x40, SECTOR_MASKED = 0x80,
                          SECTOR_TRANSLUCENT = 0x100;
// wall cstat bits
inline constexpr uint16_t WALL_BLOCK = 0x1, WALL_BOTTOMSWAP = 0x2, WALL_ALIGNOTHEREND = 0x4,
                          WALL_XFLIP = 0x8, WALL_MASKED = 0x10, WALL_ONEWAY = 0x20,
                          WALL_HITSCAN = 0x40, WALL_TRANSLUCENT = 0x80, WALL_YFLIP = 0x100,
                          WALL_TRANSREVERSE = 0x200;
// sprite cstat bits
inline constexpr uint16_t SPRITE_BLOCK = 0x1, SPRITE_TRANSLUCENT = 0x2, SPRITE_XFLIP = 0x4,
                          SPRITE_YFLIP = 0x8, SPRITE_KINDMASK = 0x30, SPRITE_FACE = 0x00,
                          SPRITE_WALL = 0x10, SPRITE_FLOOR = 0x20, SPRITE_ONESIDED = 0x40,
                          SPRITE_CENTRED = 0x80, SPRITE_HITSCAN = 0x100,
                          SPRITE_TRANSREVERSE = 0x200, SPRITE_INVISIBLE = 0x8000;

// ---- level state (wiped by load_map_file) ----
extern sectorrec sectortab[MAXSECTORS];
extern wallrec walltab[MAXWALLS];
extern spriterec spritetab[MAXSPRITES];
extern int16_t sectorcount, wallcount;
// Moves on whenever wall coordinates or the wall table change (world resets
// and loads, move_wall_vertex, restored games): the collision code's wall
// grids are rebuilt after it. Whatever writes wall coordinates otherwise must
// raise it too.
extern uint32_t wallgeneration;

extern int16_t sectlisthead[MAXSECTORS + 1], sectlistprev[MAXSPRITES], sectlistnext[MAXSPRITES];
extern int16_t statlisthead[MAXSTATUS + 1], statlistprev[MAXSPRITES], statlistnext[MAXSPRITES];

extern uint8_t sectorseenbits[MAXSECTORS / 8];
extern uint8_t wallseenbits[MAXWALLS / 8];
extern uint8_t spriteseenbits[MAXSPRITES / 8];
extern uint16_t mapchecksum;

// The reason the last load_map_file returned -1, for the caller's message
// ("version 6 (expected 7)", "wall 12: nextpoint 9000 outside its sector", ...).
extern char maploaderror[160];

int load_map_file(const char* name, int32_t* x, int32_t* y, int32_t* z, int16_t* angle, int16_t* sector);
// Same checks and effects, from a map image in memory (the file layer reads into it).
int load_map_from_memory(const uint8_t* data, size_t size, int32_t* x, int32_t* y, int32_t* z,
                         int16_t* angle, int16_t* sector);
// Empties the world: zero records, counts 0, both free lists full, seen bits clear.
void reset_world();

int move_sprite_to(int sprite, int32_t x, int32_t y, int32_t z);
int alloc_sprite_in_sector(int sector);
int alloc_sprite_in_status(int status);
// Called with every slot that alloc_sprite_in_status hands out, so the game
// can forget what it kept about the slot's previous sprite (nullptr: none).
// Program state: a relink takes its slot back without calling it.
void set_sprite_slot_reused_hook(void (*hook)(int sprite));
int unlink_sprite_from_sector(int sprite);
int unlink_sprite_from_status(int sprite);
void remove_sprite(int sprite);
int relink_sprite_sector(int sprite, int sector);
int relink_sprite_status(int sprite, int status);

// The records of the sprites of a sector (0..1023) in the order of its list,
// head first, as one dense array (a sprite's number is its record's distance
// from spritetab): the collision queries scan it instead of following the
// links, so the loads of the records can run in parallel. The list operations
// above keep it; it is valid until the next one. Code that replaces the lists
// wholesale (a restored game) calls rebuild_sector_sprite_index after.
std::span<const spriterec* const> sector_sprites(int sector);
// Makes every sector's array again from the lists (it walks at most every slot
// once, so broken lists make a wrong index, never a hang; check_sprite_lists
// reports both).
void rebuild_sector_sprite_index();

// A debugging and test aid: 0 when every invariant of the lists holds, and
// every sector's array of sector_sprites matches its list, else a code naming
// the first broken one.
int check_sprite_lists();

// Indices from maps, scripts, saved games and packets are checked with these
// before they index the tables: a sector of the loaded map; a sprite slot in
// use (on a status list).
inline bool sector_in_map(int32_t s) { return s >= 0 && s < sectorcount; }
inline bool sprite_in_use(int32_t s) {
    return s >= 0 && s < MAXSPRITES && spritetab[s].status >= 0 && spritetab[s].status < MAXSTATUS;
}

inline bool seen_bit(const uint8_t* bits, int n) { return (bits[n >> 3] >> (n & 7)) & 1; }
inline void set_seen_bit(uint8_t* bits, int n) { bits[n >> 3] |= (uint8_t)(1 << (n & 7)); }
