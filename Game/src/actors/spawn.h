// Spawning: the one road by which a sprite joins the game. insert_actor_sprite
// creates a sprite with a fresh actor record; spawn_sprite creates one at a
// parent or adopts a map sprite, then sets it up by its tile (status list,
// flags, size, starting state, presence for the skill, player count and
// no-monsters switch). Called by level set-up for every map sprite and by the
// script, the passes, the players and the hit code during tics.
#pragma once
#include <cstdint>

// Status lists (the passes that walk them live with their kinds).
inline constexpr int16_t STAT_PLAIN = 0, STAT_ACTOR = 1, STAT_DORMANT = 2, STAT_EFFECTOR = 3,
                         STAT_PROJECTILE = 4, STAT_EFFECT = 5, STAT_STANDING = 6, STAT_LOCATOR = 7,
                         STAT_ACTIVATOR = 8, STAT_TRANSPORTER = 9, STAT_PLAYER = 10, STAT_AMBIENT = 11,
                         STAT_FALLING = 12, STAT_FOLLOWER = 13, STAT_LINKEDVIEW = 15;

// Tiles with a fixed meaning that other modules name.
inline constexpr int16_t TILE_EFFECTOR = 1, TILE_LOCATOR = 6, TILE_CYCLER = 7, TILE_RESPAWN = 9,
                         TILE_SPEED = 10, TILE_PLAYER = 1405;

// Creates a sprite in `sector` at (x, y, z) on list `status` and resets its
// actor record (strength, action, move and move flags from the tile's actor
// header). `parent` should be a sprite in use; an invalid one is taken as
// none. No free slot, or a sector outside the map, ends the program.
int16_t insert_actor_sprite(int16_t sector, int32_t x, int32_t y, int32_t z, int16_t tile, int8_t shade,
                            uint8_t xscale, uint8_t yscale, int16_t angle, int16_t velx, int16_t velz,
                            int16_t parent, int8_t status);
// parent >= 0: creates a sprite of tile t at the parent; parent -1: sets up
// the map sprite t. Returns the sprite in every case, also when hidden.
int16_t spawn_sprite(int16_t parent, int16_t t);
// True when the sprite's tile is one of the switch tiles.
bool tile_is_switch(int16_t sprite);
// First sprite of the locator list with `lotag` tag (in `sector` unless it is
// -1), or -1.
int16_t find_locator_by_tag(int16_t tag, int16_t sector);

// The reset every new or adopted sprite's actor record gets: a zero record
// with positions, hitter, floor and ceiling filled in.
void reset_actor_record(int16_t i, int16_t hitby, int16_t hittile, int32_t floorz, int32_t ceilz);
