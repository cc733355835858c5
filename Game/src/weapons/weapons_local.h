// Helpers shared by the shots, the hit effects and the projectile pass:
// checked access to the world tables by indices that scripts and maps supply,
// the game's random draws and the sine table. Costs nothing beyond a check.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "actors/actor_hooks.h"
#include "fixmath.h"
#include "geometry.h"
#include "player/player.h"
#include "script/script_compiler.h"
#include "tables.h"
#include "tiles.h"
#include "world.h"

namespace weapons_local {

inline bool wall_in_map(int32_t w) { return w >= 0 && w < wallcount; }
inline bool sprite_slot(int32_t s) { return s >= 0 && s < MAXSPRITES; }
inline bool tile_valid(int32_t t) { return t >= 0 && t < MAXTILES; }

// The player whose sprite this is, or -1 (a tile-1405 sprite whose vely is no
// player number, as a map may place one).
inline int player_of_sprite(int32_t s) {
    if (!sprite_slot(s) || spritetab[s].tile != 1405) return -1;
    int p = spritetab[s].vely;
    return p >= 0 && p < MAXPLAYERS ? p : -1;
}

inline int32_t sine(int32_t a) { return sinelookup[a & 2047]; }
inline int32_t cosine(int32_t a) { return sinelookup[(a + 512) & 2047]; }

// A fresh value of the game's generator (state >> 16, 0..65535).
inline int32_t rnd() { return engine_random(); }

inline bool tile_in(int32_t tile, std::initializer_list<int32_t> tiles) {
    for (int32_t t : tiles)
        if (t == tile) return true;
    return false;
}

inline int32_t tile_height(int32_t t) { return tile_valid(t) ? tileheight[t] : 0; }

// The script's strength of a tile (its actor header), 0 when it has none.
inline int32_t tile_strength(int32_t tile) {
    if (tile < 0 || tile >= MAXACTORTILES) return 0;
    int32_t h = tileactorentry[tile];
    if (h <= 0 || h + ACTORHEADERWORDS > MAXSCRIPTSIZE) return 0;
    return scriptcode[h + HEADER_STRENGTH];
}

// Removes a sprite from its status and sector lists.
inline void delete_sprite(int32_t s) {
    if (sprite_in_use(s)) remove_sprite(s);
}

inline void sound_at(int32_t sound, int32_t sprite) {
    if (hook_emit_sound_at_sprite && sprite_slot(sprite)) hook_emit_sound_at_sprite(sound, (int16_t)sprite);
}
inline void sound_from(int32_t sound, int32_t sprite) {
    if (hook_emit_sound_from && sprite_slot(sprite))
        hook_emit_sound_from(sound, (int16_t)sprite, spritetab[sprite].locx, spritetab[sprite].locy,
                             spritetab[sprite].locz);
}

inline int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

}  // namespace weapons_local
