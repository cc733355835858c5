// Sector-effector set-up at spawn: the tile-1 branch of spawn_sprite. Runs
// once per effector at level set-up; the partner searches walk all sprite
// slots (4096) per effector, the wall walks the driven sector's walls.
#include "sectors/effector_setup.h"

#include <cstdarg>
#include <cstdio>

#include "actors/actor.h"
#include "actors/spawn.h"
#include "engine_hooks.h"
#include "fixmath.h"
#include "net/mmulti.h"
#include "sectors/sectorops.h"
#include "shell/gameoptions.h"
#include "shell/program.h"
#include "sim/waiting_calls.h"
#include "world.h"

// Turns sector effectors from plain map sprites into the starting state that the per-tic pass
// works from. setup_sector_effector fills the fields common to all kinds, branches on the lotag,
// and finally links the sprite onto the status list that decides which pass will step it. Kinds
// that move or shade a sector save its map values in the actor record before overwriting them.
// Moving kinds also append one offset per wall to these shared tables. The tables only grow here,
// so the count must be reset before a level's first effector, and the train report belongs after
// the last one.
int32_t sectorpointdx[MAXSECTORPOINTS], sectorpointdy[MAXSECTORPOINTS];
int32_t sectorpointcount;

namespace {

// Text beyond the 160-byte buffer is cut off by vsnprintf. Because this does not return, callers
// go on to use the index they have just tested without another check.
[[noreturn, gnu::format(printf, 1, 2)]] void refuse_level(const char* fmt, ...) {
    char msg[160];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(msg, sizeof msg, fmt, ap);
    va_end(ap);
    quit_program_error(msg);
}

int32_t iabs(int32_t v) { return klabs(v); }

// First sprite slot in use, other than `self`, of tile 1 with one of the
// kinds and the given hitag; -1 when none.
int16_t find_effector(int16_t self, int16_t kind1, int16_t kind2, int16_t hitag) {
    // The lowest matching slot wins, so duplicates with the same hitag are ignored. Passing -1 as
    // self excludes nothing, because slots start at 0.
    for (int16_t k = 0; k < MAXSPRITES; k++) {
        const spriterec& s = spritetab[k];
        if (k == self || s.status == MAXSTATUS || s.tile != TILE_EFFECTOR) continue;
        if ((s.lotag == kind1 || s.lotag == kind2) && s.hitag == hitag) return k;
    }
    return -1;
}

// The result is never below start, so the caller's value acts as a lower bound: start 0 with walls
// of -5 and 12 gives 12, and with walls of -5 alone gives 0.
int8_t largest_wall_shade(const sectorrec& sec, int32_t start) {
    int32_t m = start;
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++)
        if (walltab[w].shadelevel > m) m = walltab[w].shadelevel;
    return (int8_t)m;
}

// The steps depend on their order: a turning sector is first moved onto its pivot, then the wall
// offsets are taken from that position, and only then are the kind's own fields filled.
void moving_sector_group(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    const int16_t kind = e.lotag;

    if (kind == 0) {
        if (sec.lotag == 30) {
            // The turning step reads clipdist as the direction of rotation, and actionframe as the
            // floor height to return to when the sector swings back.
            e.clipdist = e.palette != 0 ? 1 : 0;
            sec.hitag = i;
            a.actionframe = sec.floorheight;
        }
        int16_t pivot = find_effector(-1, 1, 1, e.hitag);
        if (pivot < 0) refuse_level("Found lonely Sector Effector (lotag 0) at (%d,%d)\n", e.locx, e.locy);
        // This must precede the offset loop below, since the offsets have to be measured from the
        // pivot the sector will turn about. At other angles they are measured from the effector's
        // own map position.
        if (e.angle == 512) {
            e.locx = spritetab[pivot].locx;
            e.locy = spritetab[pivot].locy;
        }
        e.parent = pivot;
    }

    // Keeps the index of this sector's first entry. The entries follow in wall order, so wall
    // firstwall + n owns entry movepointer + n, and the block must stay contiguous.
    a.movepointer = sectorpointcount;
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) {
        // Room is claimed before every write, so a full table ends the program instead of being
        // overrun, and the message gives the wall that did not fit.
        claim_sector_points(1, walltab[w].locx, walltab[w].locy);
        sectorpointdx[sectorpointcount] = wsub(walltab[w].locx, e.locx);
        sectorpointdy[sectorpointcount] = wsub(walltab[w].locy, e.locy);
        sectorpointcount++;
    }

    if (kind == 5 || kind == 6 || kind == 14 || kind == 30) {
        // The sector's hitag has to be read before the next line replaces it with the effector's
        // index. For a train car a nonzero extravalue reverses the speed correction that keeps its
        // distance to the engine.
        e.extravalue = sec.hitag != -1 ? 1 : 0;
        sec.hitag = i;
        int16_t found = -1;
        for (int w = sec.firstwall; w < sec.firstwall + sec.walls && found < 0; w++) {
            int16_t n = walltab[w].othersector;
            // The first neighbour in wall order with hitag 0 and a lotag below 3 becomes the
            // locator sector, so wall order decides when several qualify.
            if (n >= 0 && sectortab[n].hitag == 0 && sectortab[n].lotag < 3) found = n;
        }
        if (found < 0)
            refuse_level("Subway found no zero'd sectors with locators\nat (%d,%d).\n", e.locx, e.locy);
        a.counter = found;
        // A parent of -1 makes the first step look for a goal locator. For trains actionframe is
        // the number of the locator to look for, so the hitag picks the starting one. The lift car
        // is left out because its step flips that field between 0 and 1.
        e.parent = -1;
        if (kind != 30) a.actionframe = e.hitag;
    }

    if (kind == 16) {
        a.actionframe = sec.ceilheight;
    } else if (kind == 26) {
        // The moving steps return to this stored position on every eighth tic.
        a.actionframe = e.locx;
        a.actionpointer = e.locy;
        // The shade chooses the floor's direction and must be read before it is cleared, because
        // the step then uses the same field as its tic counter. At 256 a tic the floor travels 7 *
        // 256 = 1792 before it springs back.
        e.velz = e.shadelevel == sec.floorshadelevel ? -256 : 256;
        e.shadelevel = 0;
    } else if (kind == 2) {
        // The map's slope becomes the earthquake's goal and the floor starts flat. The quake then
        // moves it by 16 a tic, so a slope of 160 is reached after ten tics.
        a.aipointer = sec.floorslope;
        sec.floorslope = 0;
    }
}

void setup_kind13(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    // Both map heights are saved, and both distances measured, before either plane moves.
    a.counter = sec.ceilheight;
    a.movepointer = sec.floorheight;
    const int32_t ca = iabs(wsub(sec.ceilheight, e.locz)), fb = iabs(wsub(sec.floorheight, e.locz));
    // 1 means the ceiling is the nearer plane; a tie counts as the floor. With the ceiling at
    // -8192, the floor at 0 and the effector at -6144, the distances are 2048 and 6144, so at
    // angle 512 only the ceiling moves, to -6144.
    e.parent = ca < fb ? 1 : 0;
    if (e.angle == 512) {
        if (ca < fb) sec.ceilheight = e.locz;
        else sec.floorheight = e.locz;
    } else {
        // Both planes meet at the effector's height, which leaves the sector closed.
        sec.ceilheight = sec.floorheight = e.locz;
    }
    if (sec.ceilflags & SECTOR_PARALLAX) {
        const uint16_t oldflags = sec.ceilflags;
        sec.ceilflags &= (uint16_t)~SECTOR_PARALLAX;
        // Records that the sky flag was taken off the ceiling. If only the floor moved, the
        // ceiling is still open, so the flags are put back and the record is cleared.
        a.actionframe = 1;
        if (e.angle == 512 && ca >= fb) {
            a.actionframe = 0;
            sec.ceilflags = oldflags;
            sec.ceilshadelevel = sec.floorshadelevel;
        } else {
            sec.ceilshadelevel = sec.floorshadelevel;
            if (e.angle == 512) {
                // The ceiling now shows as a surface, so the first neighbour without a sky lends
                // its tile and shade. If there is none, the floor's shade set above stays.
                for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) {
                    int16_t n = walltab[w].othersector;
                    if (n >= 0 && !(sectortab[n].ceilflags & SECTOR_PARALLAX)) {
                        sec.ceiltile = sectortab[n].ceiltile;
                        sec.ceilshadelevel = sectortab[n].ceilshadelevel;
                        break;
                    }
                }
            }
        }
    }
}

// Elevator car: the neighbour ceiling above the floor that is lowest, and the
// neighbour floor below the ceiling that is highest. Without such a
// neighbour the car keeps its own height as that stop.
void setup_kind17(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    a.actioncount = sec.floorheight;
    // The flags let the first valid neighbour replace the car's own height whatever its value.
    // Without them, a car ceiling at -8192 would reject a neighbour's at -32768, because only
    // larger values replace the current one.
    bool haveceil = false, havefloor = false;
    int32_t ceil = sec.ceilheight, floor = sec.floorheight;
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) {
        int16_t n = walltab[w].othersector;
        if (n < 0) continue;
        const sectorrec& o = sectortab[n];
        if (o.ceilheight < sec.floorheight && (!haveceil || o.ceilheight > ceil)) {
            ceil = o.ceilheight;
            haveceil = true;
        }
        if (o.floorheight > sec.ceilheight && (!havefloor || o.floorheight < floor)) {
            floor = o.floorheight;
            havefloor = true;
        }
    }
    a.actionframe = ceil;
    a.actionpointer = floor;
    if (netplayercount <= 1) {
        interp_track(floorz_ref(e.sector));
        interp_track(ceilz_ref(e.sector));
    }
}

// Sliding wall pair: the nearest wall start point, then the nearest of the others.
void setup_kind20(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    const sectorrec& sec = sectortab[e.sector];
    // An index of -1 means no wall chosen yet. The comparisons are strict, so of two equally near
    // walls the lower index is kept.
    int32_t best1 = -1, best2 = -1, d1 = 0, d2 = 0;
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) {
        int32_t d = approx_distance_2d(wsub(walltab[w].locx, e.locx), wsub(walltab[w].locy, e.locy));
        if (best1 < 0 || d < d1) best1 = w, d1 = d;
    }
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) {
        if (w == best1) continue;
        int32_t d = approx_distance_2d(wsub(walltab[w].locx, e.locx), wsub(walltab[w].locy, e.locy));
        if (best2 < 0 || d < d2) best2 = w, d2 = d;
    }
    a.movepointer = best1;
    // Stays -1 when the sector has no second wall; the sliding step tests both indices against the
    // sector's wall range before moving anything.
    a.actioncount = best2;
}

void shade_walls_kind3(int16_t i) {
    const spriterec& e = spritetab[i];
    const sectorrec& sec = sectortab[e.sector];
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) {
        // An odd wall hitag exempts that wall from the effector's shade.
        if (walltab[w].hitag & 1) continue;
        walltab[w].shadelevel = e.shadelevel;
        if ((walltab[w].cstat & WALL_BOTTOMSWAP) && walltab[w].otherwall >= 0)
            walltab[walltab[w].otherwall].shadelevel = e.shadelevel;
    }
}

// Only zero hitags change, so tags set in the map survive and a second call on the same sector
// does nothing.
void mark_untagged_walls(const sectorrec& sec) {
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++)
        if (walltab[w].hitag == 0) walltab[w].hitag = 9999;
}

}  // namespace

// This only checks for room; the caller advances the count itself. With 2040 entries in use, n = 8
// still fits and n = 9 ends the program.
void claim_sector_points(int32_t n, int32_t x, int32_t y) {
    if (sectorpointcount < 0 || sectorpointcount + n > MAXSECTORPOINTS)
        refuse_level("Too many moving sectors at (%d,%d).\n", x, y);
}

void setup_sector_effector(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    const int16_t kind = e.lotag;

    e.xscale = e.yscale = 0;
    // The sector's extravalue becomes the effector's working speed or travel, for instance the
    // limit of a sliding door or wall pair. Kinds that need another value change it in their case
    // below.
    e.vely = sec.extravalue;
    e.cstat |= 0x8000;

    switch (kind) {
    case 1:
        e.parent = -1;
        // A counter of 1 lets the sectors turning about this pivot run at once. The parent of -1
        // makes the pivot's first step run one time, and that step sets the counter to 0 if a kind
        // 19 effector shares the hitag.
        a.counter = 1;
        break;
    case 3:
        a.actionframe = sec.floorshadelevel;
        sec.floorshadelevel = sec.ceilshadelevel = e.shadelevel;
        // Packs both palettes into one field, ceiling in the high byte: ceiling 2 and floor 5 give
        // 0x0205, or 517.
        e.parent = (int16_t)((sec.ceilpalette << 8) | sec.floorpalette);
        shade_walls_kind3(i);
        break;
    case 4:
        a.actioncount = sec.floorshadelevel;
        e.parent = (int16_t)((sec.ceilpalette << 8) | sec.floorpalette);
        a.actionframe = largest_wall_shade(sec, a.actionframe);
        break;
    case 7:
    case 23: {
        if (kind == 23) {
            // Kind 23 is its own partner, while kind 7 looks for another 7 or 23 with its hitag
            // and keeps its parent unchanged if none exists.
            e.parent = i;
        } else {
            int16_t partner = find_effector(i, 7, 23, e.hitag);
            if (partner >= 0) e.parent = partner;
        }
        e.cstat = 0;
        a.actionpointer = sec.floorheight == e.locz ? 1 : 0;
        relink_sprite_status(i, STAT_TRANSPORTER);
        // Returning here skips the relink at the end, which would otherwise move the sprite from
        // the transporter list to the effector list.
        return;
    }
    case 8:
    case 9:
        // Setting the top bit makes the lotag negative while keeping its low bits: 20 becomes
        // -32748. The unsigned casts keep sign extension out of the operation.
        if (kind == 9 && sec.lotag != 0 && iabs(wsub(sec.ceilheight, e.locz)) > 1024)
            sec.lotag = (int16_t)(uint16_t)((uint16_t)sec.lotag | 0x8000u);
        a.counter = sec.floorshadelevel;
        a.movepointer = sec.ceilshadelevel;
        a.actioncount = largest_wall_shade(sec, a.actioncount);
        a.actionframe = 1;
        break;
    case 11:
        // Sign and factor of the door's swing, multiplied by vely >> 3 in its step: a vely of 32
        // gives 8 angle units a tic, so 512 units take 64 tics.
        a.actionframe = e.angle > 1024 ? 2 : -2;
        moving_sector_group(i);
        break;
    case 0: case 2: case 5: case 6: case 14: case 15: case 16: case 26: case 30:
        moving_sector_group(i);
        break;
    case 12:
        a.movepointer = sec.floorshadelevel;
        a.actioncount = sec.ceilshadelevel;
        break;
    case 13:
        setup_kind13(i);
        break;
    case 17:
        setup_kind17(i);
        break;
    case 18:
        if (e.angle == 512) {
            // The map height is saved first; a nonzero palette then starts the plane at the
            // effector's height instead.
            a.movepointer = sec.ceilheight;
            if (e.palette) sec.ceilheight = e.locz;
        } else {
            a.movepointer = sec.floorheight;
            if (e.palette) sec.floorheight = e.locz;
        }
        e.hitag = (int16_t)(e.hitag * 4);
        break;
    case 19:
        e.parent = -1;
        break;
    case 20:
        setup_kind20(i);
        break;
    case 24:
        // Kind 34 shares the conveyor step but has no case here, so it runs at the undoubled
        // value.
        e.vely = (int16_t)(sec.extravalue * 2);
        break;
    case 25:
        a.actionframe = sec.ceilheight;
        a.actionpointer = 1;
        sec.ceilheight = e.locz;
        interp_track(ceilz_ref(e.sector));
        break;
    case 27:
        if (gameoptions.demomode == 1) {
            e.xscale = e.yscale = 64;
            e.cstat &= (uint16_t)~0x8000;
        }
        break;
    case 28:
        a.aipointer = 65;
        break;
    case 31:
        a.movepointer = sec.floorheight;
        // At angle 1536 the floor starts at its map height; at other angles it starts at the
        // effector's. The map height is in movepointer either way.
        if (e.angle != 1536) sec.floorheight = e.locz;
        mark_untagged_walls(sec);
        interp_track(floorz_ref(e.sector));
        break;
    case 32:
        a.movepointer = sec.ceilheight;
        a.actioncount = e.hitag;
        if (e.angle != 1536) sec.ceilheight = e.locz;
        mark_untagged_walls(sec);
        interp_track(ceilz_ref(e.sector));
        break;
    case 35:
        sec.ceilheight = e.locz;
        break;
    default:
        break;
    }

    if (kind == 6 || kind == 14) {
        int32_t snd = trigger_sector_sound(e.sector, i);
        // Stores the train's rolling sound, which its step later starts and halts by this number;
        // 75 is used when the sector yields none.
        a.lastseenx = snd == -1 ? 75 : snd;
    }
    switch (kind) {
    case 6: case 14: case 30:
        // Trains and lift cars have their walls interpolated only in a game of one player; the
        // kinds below are tracked in every game.
        if (netplayercount > 1) break;
        [[fallthrough]];
    case 0: case 1: case 5: case 11: case 15: case 16: case 26:
        interp_track_sector_walls(i);
        break;
    default:
        break;
    }
    switch (kind) {
    // These kinds leave the effector list, so the sector-effector pass does not step them.
    case 40: case 41: case 43: case 44: case 45:
        relink_sprite_status(i, STAT_LINKEDVIEW);
        break;
    default:
        relink_sprite_status(i, STAT_EFFECTOR);
        break;
    }
}

void report_trains_without_locators() {
    for (int16_t i = statlisthead[STAT_EFFECTOR]; i >= 0; i = statlistnext[i]) {
        const spriterec& e = spritetab[i];
        if (e.tile != 1 || (e.lotag != 6 && e.lotag != 14)) continue;
        const int32_t sector = actortab[i].counter;
        // The counter is used as a sector number, so a value outside the map is passed over rather
        // than reported.
        if (sector < 0 || sector >= sectorcount) continue;
        bool any = false;
        // One locator of any number in the sector is enough, and the walk stops at the first.
        // Finding none is only logged, so the level still runs.
        for (int16_t l = statlisthead[STAT_LOCATOR]; l >= 0 && !any; l = statlistnext[l])
            any = spritetab[l].sector == sector;
        if (!any)
            console_log("Train effector %d (lotag %d, hitag %d) at (%d,%d) has no locators in sector %d: it stands "
                        "still.\n",
                        (int)i, (int)e.lotag, (int)e.hitag, (int)e.locx, (int)e.locy, (int)sector);
    }
}
