// The actor record (the game's state of every sprite slot, parallel to
// `spritetab`) and the actor library that the script, the status-list passes,
// the hit code and the effectors share: the smoothing list, blast damage,
// pending hits, the dead-body ring, debris, floor and ceiling look-up with
// gravity, the space-tile and enemy tests, sighting sounds, fast distances.
// Level state: each record is initialised when its sprite is created; the
// smoothing list and the body ring are emptied at level start.
#pragma once
#include <cstddef>
#include <cstdint>

#include "world.h"

inline constexpr int MAXACTORS = 4096;       // one per sprite slot
static_assert(MAXACTORS == MAXSPRITES);

// The last six words are the script's state words, numbered 0..5; kinds that
// run no script use them as plain signed 32-bit state. The three script
// fields hold word indices into `scriptcode` (0 none), never pointers.
struct actorrec {
    uint8_t floorchecktimer;
    uint8_t pad1;                            // alignment; 0 between tics (the actor pass marks its turns here)
    int16_t hittile;
    int16_t hitangle;
    int16_t pendingdamage;                   // -1 none
    int16_t hitby;
    int16_t moveresult;
    int16_t savedangle;
    int16_t homesector;                      // -1 none
    int16_t aux16;
    int16_t sleeptimer;
    int32_t floorheight;
    int32_t ceilheight;
    int32_t lastseenx;
    int32_t lastseeny;
    int32_t prevx, prevy, prevz;
    int32_t counter;                         // state word 0
    int32_t movepointer;                     // state word 1
    int32_t actioncount;                     // state word 2
    int32_t actionframe;                     // state word 3
    int32_t actionpointer;                   // state word 4
    int32_t aipointer;                       // state word 5
};
static_assert(sizeof(actorrec) == 72);
static_assert(offsetof(actorrec, hittile) == 2);
static_assert(offsetof(actorrec, hitangle) == 4);
static_assert(offsetof(actorrec, pendingdamage) == 6);
static_assert(offsetof(actorrec, hitby) == 8);
static_assert(offsetof(actorrec, moveresult) == 10);
static_assert(offsetof(actorrec, savedangle) == 12);
static_assert(offsetof(actorrec, homesector) == 14);
static_assert(offsetof(actorrec, aux16) == 16);
static_assert(offsetof(actorrec, sleeptimer) == 18);
static_assert(offsetof(actorrec, floorheight) == 20);
static_assert(offsetof(actorrec, ceilheight) == 24);
static_assert(offsetof(actorrec, lastseenx) == 28);
static_assert(offsetof(actorrec, prevx) == 36);
static_assert(offsetof(actorrec, prevz) == 44);
static_assert(offsetof(actorrec, counter) == 48);
static_assert(offsetof(actorrec, movepointer) == 52);
static_assert(offsetof(actorrec, actionpointer) == 64);
static_assert(offsetof(actorrec, aipointer) == 68);

extern actorrec actortab[MAXACTORS];

// ---- smoothing list ----
// A tracked world value is named by a reference, never by its address, so a
// saved game (or anything else that must rebuild the list) can store it:
// kind in bits 16..18, the wall or sector index in bits 0..15.
using worldref = uint32_t;
inline constexpr uint32_t WORLDREF_WALLX = 1, WORLDREF_WALLY = 2, WORLDREF_CEILZ = 3,
                          WORLDREF_FLOORZ = 4;
constexpr worldref make_worldref(uint32_t kind, int index) {
    return (kind << 16) | ((uint32_t)index & 0xFFFFu);
}
constexpr worldref wallx_ref(int wall) { return make_worldref(WORLDREF_WALLX, wall); }
constexpr worldref wally_ref(int wall) { return make_worldref(WORLDREF_WALLY, wall); }
constexpr worldref ceilz_ref(int sector) { return make_worldref(WORLDREF_CEILZ, sector); }
constexpr worldref floorz_ref(int sector) { return make_worldref(WORLDREF_FLOORZ, sector); }
// The value a reference names, or nullptr for an unknown kind or an index
// outside the table.
int32_t* worldref_value(worldref ref);

inline constexpr int MAXINTERP = 2048;
extern worldref interpaddrs[MAXINTERP];
extern int32_t interpprev[MAXINTERP];     // each value at the start of the tic
extern int32_t interpsaved[MAXINTERP];    // the true value while a blended one is drawn
extern int32_t interpcount;
extern int32_t interpkeep;                // entries below it are never removed (level start)

// Ignored when the list is full, the value is already listed or the reference
// names nothing.
void interp_track(worldref ref);
void interp_untrack(worldref ref);
// Places every listed value at prev + (current - prev) * fraction >> 16.
void interp_blend(int32_t fraction);
void interp_restore();
void interp_track_sector_walls(int16_t sprite);
// The tic runner's per-tic step: every listed value's previous copy = its value.
void interp_save_previous();
// Level start and saved-game load: an empty list, keep count 0.
void interp_reset();

// ---- dead-body ring (`bodyringsize` is a script constant, script_data.h) ----
extern int16_t bodyring[1024];
extern int16_t bodyringpos;
void queue_body_sprite(int16_t sprite);
// Level start: every entry empty, position 0.
void reset_body_ring();
// Clears every ring entry that names the sprite: called when its slot is
// taken for a new sprite, so a stale entry can never hide a live one.
void forget_body_sprite(int16_t sprite);
// After a saved game replaced the ring: size clamped to 0..1024, position
// into the ring, entries to -1 or a sprite slot.
void check_body_ring();

// ---- hits and damage ----
// Damage ranges [d1, d2), [d2, d3), [d3, d4) by distance band.
void blast_damage(int16_t sprite, int32_t radius, int32_t d1, int32_t d2, int32_t d3, int32_t d4);
// Applies the pending hit; the hit tile, or -1 when none was applied.
int32_t take_pending_hit(int16_t sprite);
// Ends the player's camera view (as a hit or a health pick-up does).
void player_leave_camera_view(int player);

// ---- debris (all on status list 5) ----
void spawn_money_pieces(int16_t sprite, int32_t count);
void spawn_guts_pieces(int16_t sprite, int16_t tile, int32_t count, int32_t player);
void spawn_tile_2286_pieces(int16_t sprite, int32_t count);
// wall: a wall index, or negative / bit 0x8000 for "around the sprite".
void spawn_glass_shards(int16_t sprite, int32_t wall, int32_t count);
void spawn_tinted_glass_shards(int16_t sprite, int32_t wall, int32_t count);

// ---- floor, ceiling and gravity ----
void update_actor_floor_ceiling(int16_t sprite);
void apply_actor_gravity(int16_t sprite);
bool ceiling_shows_space_tile(int16_t sector);
bool floor_shows_space_tile(int16_t sector);

// ---- tests of kind ----
bool tile_is_enemy(int32_t tile);
bool sprite_is_enemy(const spriterec& spr);
void play_enemy_sighting_sound(int16_t sprite);

// ---- arithmetic ----
int16_t angle_difference(int32_t a, int32_t b);
int32_t approx_distance_2d(int32_t dx, int32_t dy);
int32_t approx_distance_3d(int32_t dx, int32_t dy, int32_t dz);
void move_effector_sector(int16_t sprite);
int16_t find_sector_sprite_1890(int16_t sector);
constexpr int32_t mul_shift12(int32_t a, int32_t b) {
    return (int32_t)(uint32_t)(((int64_t)a * b) >> 12);
}
constexpr int32_t sign_of(int32_t a) { return (a > 0) - (a < 0); }
constexpr int32_t abs_of(int32_t a) { return a < 0 ? (int32_t)(0u - (uint32_t)a) : a; }
