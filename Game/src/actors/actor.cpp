// The actor records and the small shared routines of the actor library: the
// smoothing list, the dead-body ring, floor and ceiling look-up with gravity,
// the space-tile and enemy tests, sighting sounds and the fast arithmetic.
// Called every tic by the passes, the script and the effectors; everything
// here is constant work per call except the smoothing list (linear in its
// entries) and interp_track's duplicate search.
#include "actors/actor.h"

#include <cstring>

#include "actors/actor_hooks.h"
#include "actors/actor_move.h"
#include "collision/clipmove.h"
#include "fixmath.h"
#include "collision/hitscan.h"
#include "geometry.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "sectors/effector_setup.h"
#include "tables.h"

// Keeps actor state in a table indexed by sprite slot, and works directly on the engine's wall,
// sector and sprite records. Smoothing depends on call order: interp_save_previous records the old
// values, the world moves, interp_blend writes in-between values into the live tables, and
// interp_restore must put the true ones back before the world moves again. The body ring relies on
// the engine's slot-reuse hook to drop slot numbers that now mean another sprite. Gravity first
// refreshes the heights in actortab, then settles the sprite against them.
actorrec actortab[MAXACTORS];

// This and the next two arrays are parallel: entry i of each belongs to one reference, and entries
// 0 to interpcount - 1 are live.
worldref interpaddrs[MAXINTERP];
int32_t interpprev[MAXINTERP];
int32_t interpsaved[MAXINTERP];
int32_t interpcount;
// interp_untrack leaves entries below this index alone, so they stay until interp_reset.
int32_t interpkeep;

// Sprite slots of queued bodies, with -1 for an empty entry; bodyringpos is the entry to be
// overwritten next.
int16_t bodyring[MAXBODYRING];
int16_t bodyringpos;

namespace {

bool sprite_slot(int32_t s) { return s >= 0 && s < MAXSPRITES; }

// How many ring entries name each sprite slot, so forgetting a slot that was
// never queued costs one load.
uint8_t bodyringrefs[MAXSPRITES];

// Runs whenever alloc_sprite_in_status hands out a slot. Without it the ring would later shrink
// the new, unrelated sprite to nothing when its entry came round.
void body_ring_slot_reused(int sprite) { forget_body_sprite((int16_t)sprite); }

}  // namespace

// ---------------------------------------------------------------- smoothing

int32_t* worldref_value(worldref ref) {
    // The upper 16 bits choose the field and the lower 16 the index. The bounds are the fixed
    // table sizes, not the loaded map's counts, so whether a reference resolves never depends on
    // the map.
    uint32_t kind = ref >> 16;
    int32_t index = (int32_t)(ref & 0xFFFFu);
    switch (kind) {
    case WORLDREF_WALLX: return index < MAXWALLS ? &walltab[index].locx : nullptr;
    case WORLDREF_WALLY: return index < MAXWALLS ? &walltab[index].locy : nullptr;
    case WORLDREF_CEILZ: return index < MAXSECTORS ? &sectortab[index].ceilheight : nullptr;
    case WORLDREF_FLOORZ: return index < MAXSECTORS ? &sectortab[index].floorheight : nullptr;
    default: return nullptr;
    }
}

// A full list, an unresolvable reference and a duplicate are all dropped silently. Refusing the
// unresolvable ones here is what lets the blend, restore and save loops dereference without a null
// test.
void interp_track(worldref ref) {
    if (interpcount >= MAXINTERP) return;
    const int32_t* v = worldref_value(ref);
    if (!v) return;
    for (int32_t i = interpcount - 1; i >= 0; i--)
        if (interpaddrs[i] == ref) return;
    interpaddrs[interpcount] = ref;
    // Previous and saved both start at the current value, so a new entry shows no movement until
    // the value changes.
    interpprev[interpcount] = *v;
    interpsaved[interpcount] = *v;
    interpcount++;
}

void interp_untrack(worldref ref) {
    // The last entry fills the gap, so list order is not kept. Walking downwards means the entry
    // moved into place has already been examined.
    for (int32_t i = interpcount - 1; i >= interpkeep; i--) {
        if (interpaddrs[i] != ref) continue;
        interpcount--;
        interpaddrs[i] = interpaddrs[interpcount];
        interpprev[i] = interpprev[interpcount];
        interpsaved[i] = interpsaved[interpcount];
    }
}

// Fraction is in 65536ths of the way from the previous value to the current one. With previous
// 1000, current 1100 and fraction 32768, the difference 100 gives 50, so the table holds 1050
// while interpsaved keeps 1100.
void interp_blend(int32_t fraction) {
    // Neighbouring entries (the points of one moving sector) usually moved by
    // the same amount, so the product is reused while the difference repeats.
    int32_t lastdiff = 0, lastdelta = 0;
    for (int32_t i = interpcount - 1; i >= 0; i--) {
        int32_t* v = worldref_value(interpaddrs[i]);
        // The true value must be saved before it is overwritten. A second blend without a restore
        // between them would save the blended value as the true one.
        interpsaved[i] = *v;
        int32_t diff = wsub(*v, interpprev[i]);
        if (diff != lastdiff) {
            lastdiff = diff;
            lastdelta = mulscale16(diff, fraction);
        }
        *v = wadd(interpprev[i], diff == 0 ? 0 : lastdelta);
    }
}

void interp_restore() {
    for (int32_t i = interpcount - 1; i >= 0; i--) *worldref_value(interpaddrs[i]) = interpsaved[i];
}

void interp_save_previous() {
    for (int32_t i = interpcount - 1; i >= 0; i--) interpprev[i] = *worldref_value(interpaddrs[i]);
}

void interp_reset() {
    interpcount = 0;
    interpkeep = 0;
    // a level starts from a clean list: nothing of an earlier level lingers in the unused slots
    memset(interpaddrs, 0, sizeof interpaddrs);
    memset(interpprev, 0, sizeof interpprev);
    memset(interpsaved, 0, sizeof interpsaved);
}

// Tracks both coordinates of the sector's wall points and, across each shared border, those of the
// partner wall and the point after it. Wall records hold their own copies of a position, so
// leaving the partners out would open gaps while drawing. Points reached twice are dropped by
// interp_track.
void interp_track_sector_walls(int16_t sprite) {
    if (!sprite_slot(sprite)) return;
    int32_t sect = spritetab[sprite].sector;
    if (!sector_in_map(sect)) return;
    const sectorrec& sec = sectortab[sect];
    for (int32_t w = sec.firstwall; w < sec.firstwall + sec.walls && w < wallcount; w++) {
        if (w < 0) break;
        interp_track(wallx_ref(w));
        interp_track(wally_ref(w));
        int32_t k = walltab[w].otherwall;
        if (k < 0 || k >= wallcount) continue;
        interp_track(wallx_ref(k));
        interp_track(wally_ref(k));
        int32_t k2 = walltab[k].nextpoint;
        if (k2 < 0 || k2 >= wallcount) continue;
        interp_track(wallx_ref(k2));
        interp_track(wally_ref(k2));
    }
}

// ---------------------------------------------------------------- body ring

void reset_body_ring() {
    for (int16_t& e : bodyring) e = -1;
    memset(bodyringrefs, 0, sizeof bodyringrefs);
    bodyringpos = 0;
    set_sprite_slot_reused_hook(body_ring_slot_reused);
}

void forget_body_sprite(int16_t sprite) {
    // The count spares the ring scan for slots that were never queued, so it must not read 0 while
    // an entry still names the slot.
    if (!sprite_slot(sprite) || bodyringrefs[sprite] == 0) return;
    for (int16_t& e : bodyring)
        if (e == sprite) e = -1;
    bodyringrefs[sprite] = 0;
}

// Puts the sprite in the current entry and makes the body it displaces invisible by zeroing its
// width; the displaced sprite is not removed. With a ring size of 3 and position 2, entry 2 is
// replaced and the position wraps to 0.
void queue_body_sprite(int16_t sprite) {
    if (!sprite_slot(sprite)) return;
    // The ring must forget a slot as soon as the engine hands it to a new
    // sprite; installing the hook here keeps that true whoever filled the ring.
    set_sprite_slot_reused_hook(body_ring_slot_reused);
    // With no ring there is nowhere to wait, so the body vanishes at once.
    if (bodyringsize <= 0) {
        spritetab[sprite].xscale = spritetab[sprite].yscale = 0;
        return;
    }
    int32_t size = bodyringsize > MAXBODYRING ? MAXBODYRING : bodyringsize;
    // The configured size may have shrunk since the last call, leaving the position past the end.
    if (bodyringpos < 0 || bodyringpos >= size) bodyringpos = 0;
    int16_t old = bodyring[bodyringpos];
    if (sprite_slot(old)) {
        spritetab[old].xscale = 0;
        if (bodyringrefs[old] > 0) bodyringrefs[old]--;
    }
    bodyring[bodyringpos] = sprite;
    // Stops at 255 because wrapping to 0 would make forget_body_sprite skip a slot still in the
    // ring.
    if (bodyringrefs[sprite] < 255) bodyringrefs[sprite]++;
    bodyringpos = (int16_t)((bodyringpos + 1) % size);
}

// Brings size and position into range, empties entries that lie past the size or name no slot, and
// recounts bodyringrefs from what remains, so the counts need not be right beforehand.
void check_body_ring() {
    if (bodyringsize < 0) bodyringsize = 0;
    if (bodyringsize > MAXBODYRING) bodyringsize = MAXBODYRING;
    if (bodyringpos < 0 || bodyringpos >= (bodyringsize > 0 ? bodyringsize : 1)) bodyringpos = 0;
    memset(bodyringrefs, 0, sizeof bodyringrefs);
    for (int32_t i = 0; i < MAXBODYRING; i++) {
        if (i >= bodyringsize || !sprite_slot(bodyring[i])) bodyring[i] = -1;
        else if (bodyringrefs[bodyring[i]] < 255) bodyringrefs[bodyring[i]]++;
    }
    set_sprite_slot_reused_hook(body_ring_slot_reused);
}

// ---------------------------------------------------------------- floors, gravity

bool ceiling_shows_space_tile(int16_t sector) {
    if (!sector_in_map(sector)) return false;
    const sectorrec& s = sectortab[sector];
    return (s.ceilflags & SECTOR_PARALLAX) && s.ceilpalette == 0 && (s.ceiltile == 80 || s.ceiltile == 84);
}

bool floor_shows_space_tile(int16_t sector) {
    if (!sector_in_map(sector)) return false;
    const sectorrec& s = sectortab[sector];
    return (s.floorflags & SECTOR_PARALLAX) && s.floorpalette == 0 &&
           (s.floortile == 80 || s.floortile == 84);
}

// Sprites on status lists 1, 2, 4, 6 and 10 get a real probe that can find other sprites to stand
// on; the rest take the plain heights of their sector.
void update_actor_floor_ceiling(int16_t sprite) {
    if (!sprite_slot(sprite)) return;
    spriterec& spr = spritetab[sprite];
    actorrec& act = actortab[sprite];
    if (!sector_in_map(spr.sector)) return;
    const int32_t list = spr.status;
    if (list != 1 && list != 2 && list != 4 && list != 6 && list != 10) {
        act.ceilheight = sectortab[spr.sector].ceilheight;
        act.floorheight = sectortab[spr.sector].floorheight;
        return;
    }
    int32_t ceilz, ceilhit, florz, florhit;
    // A sprite never stands on itself: a blocking sprite whose tile has no
    // height would be its own floor, and one that keeps its height above its
    // floor would then climb for ever.
    const uint16_t cstat = spr.cstat;
    // The flag is cleared only for the probe and must be put back straight after it.
    spr.cstat &= (uint16_t)~SPRITE_BLOCK;
    find_floor_ceiling_range(spr.locx, spr.locy, wsub(spr.locz, 256), spr.sector, &ceilz, &ceilhit, &florz,
                             &florhit, list == 4 ? 4 : 127, CLIPMASK_MOVE);
    spr.cstat = cstat;
    act.ceilheight = ceilz;
    act.floorheight = florz;
    // From here on only a sprite underfoot matters, and only one of the face kind.
    if (florhit < 0 || hit_kind(florhit) != HIT_SPRITE) return;
    int32_t under = hit_index(florhit);
    if (!sprite_slot(under)) return;
    const spriterec& u = spritetab[under];
    if ((u.cstat & SPRITE_KINDMASK) != SPRITE_FACE) return;
    if (list == 4) {
        // a shot resting on the player that fired it must not ride on him
        if (u.tile == 1405 && spr.parent == under) {
            act.ceilheight = sectortab[spr.sector].ceilheight;
            act.floorheight = sectortab[spr.sector].floorheight;
        }
        return;
    }
    // An actor on top of an enemy, unless that enemy has palette 1, or an enemy on top of tile
    // 1405, is pushed off with a negative speed instead of resting there.
    bool onenemy = sprite_is_enemy(u) && u.palette != 1;
    bool enemyonplayer = sprite_is_enemy(spr) && u.tile == 1405;
    if (onenemy || enemyonplayer) {
        act.aux16 = -4;
        spr.velx = -256;
        step_sprite_along_angle(sprite, CLIPMASK_MOVE);
    }
}

// Heights grow downwards: falling adds to locz, and the resting height is 256 above the floor.
// With the floor at 8192 rest is 7936, so a sprite at 7900 falling by 100 would reach 8000 and is
// set to 7936 with no speed.
void apply_actor_gravity(int16_t sprite) {
    if (!sprite_slot(sprite)) return;
    spriterec& spr = spritetab[sprite];
    actorrec& act = actortab[sprite];
    if (!sector_in_map(spr.sector)) return;
    const sectorrec& sec = sectortab[spr.sector];
    int32_t g;
    // The floor test comes first, so a sector with space tiles both above and below has no gravity
    // at all.
    if (floor_shows_space_tile(spr.sector)) g = 0;
    else if (ceiling_shows_space_tile(spr.sector) || sec.lotag == 2) g = gravity / 6;
    else g = gravity;

    int32_t list = spr.status;
    if (list == 1 || list == 2 || list == 6 || list == 10) {
        update_actor_floor_ceiling(sprite);
        if (!sector_in_map(spr.sector)) return;   // the push-off step cannot leave the map, but stay safe
    } else {
        act.ceilheight = sec.ceilheight;
        act.floorheight = sec.floorheight;
    }
    int32_t rest = wsub(act.floorheight, 256);
    if (spr.locz < rest) {
        // The sector is looked up again rather than through sec, since the push-off may have
        // changed it. Speed is reset before gravity is added, so in a lotag 2 sector it stays near
        // 3144.
        if (sectortab[spr.sector].lotag == 2 && spr.velz > 3122) spr.velz = 3144;
        // The cap is tested before adding, so speed can pass 6144 for one call: 6100 with g at 176
        // gives 6276, and the next call sets 6144.
        if (spr.velz < 6144) spr.velz = (int16_t)wadd(spr.velz, g);
        else spr.velz = 6144;
        spr.locz = wadd(spr.locz, spr.velz);
        if (spr.locz >= rest) {
            spr.locz = rest;
            spr.velz = 0;
        }
    } else {
        spr.locz = rest;
        spr.velz = 0;
    }
}

// ---------------------------------------------------------------- kinds

namespace {

// Tiles that are enemies whatever the script says.
constexpr int16_t builtinenemies[] = {675,  1267, 1550, 1680, 1681, 1682, 1715, 1725, 1741, 1742, 1744,
                                      1820, 1880, 1920, 1921, 1960, 2000, 2001, 2045, 2120, 2150, 2160,
                                      2165, 2360, 2370, 2371, 2372, 2373, 2374, 2375, 2376, 2377, 2420,
                                      2630, 2710, 2760, 4740};
static_assert(sizeof builtinenemies / sizeof builtinenemies[0] == 37);

// One bit per tile, filled at compile time, so a test costs one load instead of a search. Tile 675
// is byte 84, bit 3. A listed tile beyond the table would fail to compile.
struct enemybits {
    uint8_t bits[MAXACTORTILES / 8] = {};
    constexpr enemybits() {
        for (int16_t t : builtinenemies) bits[t >> 3] |= (uint8_t)(1 << (t & 7));
    }
};
constexpr enemybits builtinenemyset;

}  // namespace

bool tile_is_enemy(int32_t tile) {
    if (tile < 0 || tile >= MAXACTORTILES) return false;
    return ((builtinenemyset.bits[tile >> 3] >> (tile & 7)) & 1) || tileactortype[tile] != 0;
}

bool sprite_is_enemy(const spriterec& spr) { return tile_is_enemy(spr.tile); }

namespace {

void sighting_at(int32_t sound, int16_t sprite) {
    if (hook_emit_sound_at_sprite) hook_emit_sound_at_sprite(sound, sprite);
}
void sighting_global(int32_t sound) {
    if (hook_emit_sound_global) hook_emit_sound_global(sound);
}

}  // namespace

// Sprites with extravalue below 1 make no sound, nor do enemy tiles without a case here. An unset
// hook also means silence.
void play_enemy_sighting_sound(int16_t sprite) {
    if (!sprite_slot(sprite)) return;
    const spriterec& spr = spritetab[sprite];
    if (spr.extravalue < 1) return;
    switch (spr.tile) {
    case 1680: case 1681: case 1715: case 1725: case 1741: case 1742: case 1744: sighting_at(111, sprite); break;
    case 1820: case 1821: sighting_at(141, sprite); break;
    case 1880: sighting_at(131, sprite); break;
    case 1920: case 1921: sighting_at(136, sprite); break;
    case 1960:
        if (hook_emit_sound_from) hook_emit_sound_from(126, sprite, spr.locx, spr.locy, spr.locz);
        break;
    case 2000: case 2045: sighting_at(121, sprite); break;
    case 2120: case 2150: case 2160: case 2165: sighting_at(117, sprite); break;
    case 2370: sighting_at(26, sprite); break;
    case 2420: sighting_at(146, sprite); break;
    case 2630: sighting_global(97); break;
    case 2710: sighting_global(spr.palette == 1 ? 102 : 294); break;
    case 2760: sighting_global(spr.palette == 1 ? 151 : 284); break;
    case 4740: case 4741:
        // Palette 1 plays its own sound in addition to the common one, not in its place.
        if (spr.palette == 1) sighting_global(342);
        sighting_global(371);
        break;
    default: break;
    }
}

// ---------------------------------------------------------------- arithmetic

int16_t angle_difference(int32_t a, int32_t b) {
    a &= 2047;
    b &= 2047;
    if (klabs(a - b) < 1024) return (int16_t)(b - a);
    if (a > 1024) a -= 2048;
    if (b > 1024) b -= 2048;
    return (int16_t)(b - a);
}

// Avoids a square root by weighting the longer and shorter sides. For 300 and -400: h is 450, and
// 400 - 12 - 3 + 112 + 7 gives 504 against a true 500. The 64-bit steps allow negating the lowest
// int32.
int32_t approx_distance_2d(int32_t dx, int32_t dy) {
    int64_t x = dx < 0 ? -(int64_t)dx : dx, y = dy < 0 ? -(int64_t)dy : dy;
    int64_t mx = x > y ? x : y, mn = x > y ? y : x;
    int64_t h = mn + (mn >> 1);
    return clamp32(mx - (mx >> 5) - (mx >> 7) + (h >> 2) + (h >> 6));
}

// The largest side loses a sixteenth and gains three eighths of the other two summed: 300, 400 and
// 1200 give 1200 - 75 + 87 + 175 = 1387, against a true 1300. All three sides carry equal weight,
// so dz must be in the same units.
int32_t approx_distance_3d(int32_t dx, int32_t dy, int32_t dz) {
    int64_t v[3] = {dx < 0 ? -(int64_t)dx : dx, dy < 0 ? -(int64_t)dy : dy, dz < 0 ? -(int64_t)dz : dz};
    int64_t mx = v[0];
    if (v[1] > mx) mx = v[1];
    if (v[2] > mx) mx = v[2];
    int64_t s = v[0] + v[1] + v[2] - mx;
    return clamp32(mx - (mx >> 4) + (s >> 3) + (s >> 2));
}

// Searches status list 5 from its head, so with several matches the one linked most recently wins;
// -1 means none.
int16_t find_sector_sprite_1890(int16_t sector) {
    for (int32_t i = statlisthead[5]; i >= 0; i = statlistnext[i])
        if (spritetab[i].tile == 1890 && spritetab[i].sector == sector) return (int16_t)i;
    return -1;
}

// Moves the effector sprite along its angle, then places the sector's walls around it from stored
// offsets turned by the current angle. Starting from the offsets rather than the last positions
// keeps rounding errors from building up.
void move_effector_sector(int16_t sprite) {
    if (!sprite_slot(sprite)) return;
    spriterec& spr = spritetab[sprite];
    const actorrec& act = actortab[sprite];
    if (!sector_in_map(spr.sector)) return;
    // Adding 512, a quarter circle, turns the sine lookup into a cosine; the shift by 14 removes
    // the table's scale.
    spr.locx = wadd(spr.locx, mulscale(spr.velx, sinelookup[(spr.angle + 512) & 2047], 14));
    spr.locy = wadd(spr.locy, mulscale(spr.velx, sinelookup[spr.angle & 2047], 14));
    const int32_t turn = act.actioncount;   // state word 2
    const int32_t c = sinelookup[wadd(turn, 512) & 2047], sn = sinelookup[turn & 2047];
    const sectorrec& sec = sectortab[spr.sector];
    int32_t point = act.movepointer;        // state word 1: the sector's first offset
    for (int32_t w = sec.firstwall; w < sec.firstwall + sec.walls; w++, point++) {
        // the index is effector state, which a saved game supplies
        if (point < 0 || point >= MAXSECTORPOINTS || w < 0 || w >= wallcount) break;
        int32_t dx = sectorpointdx[point], dy = sectorpointdy[point];
        // A plain rotation: at a quarter turn, an offset of (100, 0) becomes (0, 100). Going
        // through move_wall_vertex also raises wallgeneration, which the collision grids depend
        // on.
        move_wall_vertex((int16_t)w, wadd(spr.locx, dmulscale(dx, c, dy, -sn, 14)),
                         wadd(spr.locy, dmulscale(dx, sn, dy, c, 14)));
    }
}
