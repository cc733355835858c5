// Level entry: begin_level, the one road into a level (options into force,
// map load, level scan and player placement, precache, the local view and
// clocks); the precache routines that read a level's tiles before play; and
// genspriteremaps, which reads lookup.dat into the shade tables of the extra
// palette numbers and the five extra palettes. Called by the frame loop,
// the menus, network start packets and demo playback; genspriteremaps once
// at start-up.
#pragma once
#include <cstddef>
#include <cstdint>

#include "tables.h"

// The five extra palettes of lookup.dat (6-bit R, G, B), in the file's order.
// Program state: read once at start-up.
extern uint8_t waterpalette[PALETTEBYTES];
extern uint8_t nightpalette[PALETTEBYTES];
extern uint8_t titlepalette2[PALETTEBYTES];
extern uint8_t titlepalette1[PALETTEBYTES];
extern uint8_t endpalette[PALETTEBYTES];
// The palette a player's palptr index names (basepalette for an unknown one).
const uint8_t* palette_for_palptr(uint32_t palptr);

inline constexpr int32_t LOOKUPPALETTES = 5;
inline constexpr int32_t LOOKUPENTRYBYTES = 257;
// Why the last lookup image was refused ("LOOKUP.DAT: ..."), empty when accepted.
extern char lookuperror[200];

// Reads lookup.dat; a missing file ends the program with
// "\nERROR: File 'LOOKUP.DAT' not found.", a damaged one with its fault.
void genspriteremaps();
// The same from an image of the file: 0, or -1 with lookuperror set and no
// table or palette changed.
int load_lookup_image(const uint8_t* data, size_t length);

// How begin_level reads the level's map: load_map_file (a null pointer
// restores it). Tests that build their maps in memory install their own.
using level_map_loader_fn = int (*)(const char* path, int32_t* x, int32_t* y, int32_t* z, int16_t* angle,
                                    int16_t* sector);
extern level_map_loader_fn levelmaploader;

// begin_level flags: see LEVEL_* in newgame.h.
void begin_level(uint8_t flags);
// Marks the tiles the loaded map needs (and precaches the sounds).
void precache_level_sounds_and_tiles();
// Reads every marked tile that is not loaded, then clears the marks.
void load_marked_tiles();
void precache_sprite_tiles(int16_t sprite);
void precache_fixed_tiles();
// The level file of an episode and level, checked: the file name, or null
// when the numbers name no level.
const char* level_file_name(int32_t volume, int32_t level);
