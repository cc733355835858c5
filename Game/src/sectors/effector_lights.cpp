// Light and timed effector kinds, the door closer and the dispatcher of the
// light, height and timed kinds with the closing slope step (see
// effector_lights.h; the height kinds live in effector_heights.cpp). Called
// by the effector pass; costs a few sector and wall writes per effector, a
// walk of list 3 for the channel kinds.
#include "sectors/effector_lights.h"

#include "actors/actor_move.h"
#include "collision/hitscan.h"
#include "fixmath.h"
#include "geometry.h"
#include "script/script_data.h"
#include "sectors/effector_local.h"
#include "sectors/sectorops.h"
#include "sectors/switches.h"
#include "shell/gameoptions.h"
#include "sim/ticrunner.h"
#include "sound/soundglue.h"
#include "tiles.h"
#include "weapons/shots.h"

namespace fxlocal {

// Throws one debris sprite from around the effector, used by kinds 13 and 33. Heights grow
// downward, so the piece starts 2048 to 10239 units above the effector, within -128 to +127 of it
// in x and y, and its velz of -512 to -2559 carries it further up. The draws sit in separate
// statements to fix their order; folded into the call's arguments, their order would be
// unspecified.
void spawn_effector_debris(int16_t i) {
    const spriterec& e = spritetab[i];
    // draw order x, y, z, tile, angle, velx, velz
    const int32_t x = wadd(wadd(e.locx, -128), engine_random() & 255);
    const int32_t y = wadd(wadd(e.locy, -128), engine_random() & 255);
    const int32_t z = wsub(wsub(e.locz, 2048), engine_random() & 8191);
    const int32_t tile = 2390 + (engine_random() & 15);
    const int32_t ang = engine_random() & 2047;
    const int32_t vx = 64 + (engine_random() & 63);
    const int32_t vz = -512 - (engine_random() & 2047);
    insert_actor_sprite(e.sector, x, y, z, (int16_t)tile, -8, 48, 48, (int16_t)ang, (int16_t)vx, (int16_t)vz, i,
                        STAT_EFFECT);
}

}  // namespace fxlocal

namespace {

using namespace fxlocal;

constexpr uint32_t CLIP_SPRITE_MOVE = 0x10001;

// Shades are bytes: a value beyond them stays at the nearest end instead of
// wrapping round to the other (a darkest flicker would flash brightest).
int8_t shade_of(int64_t v) { return (int8_t)(v < -128 ? -128 : v > 127 ? 127 : v); }

// The flicker test of kinds 3 and 4 on this tic's random value; a channel
// rate of -1 (a divisor of 0) counts as 0.
int32_t flicker_phase(int16_t rate) {
    // The rate is widened before the 1 is added, so 32767 cannot overflow. The result is 0 to 31,
    // and callers flicker on 0 to 3. With rate 3 and a random value of 1000, 1000 / 4 is 250 and
    // 250 & 31 is 26, which means steady light.
    int32_t d = (int32_t)rate + 1;
    if (d == 0) d = 1;
    return ((int32_t)ticrandom / d) & 31;
}

// Sprites drawn flat against walls (cstat 0x10) take the sector's light: the
// ceiling's shade under a parallaxed sky, else the floor's.
void sprites_follow_light(int16_t sector) {
    const sectorrec& sec = sectortab[sector];
    const int8_t shade = (sec.ceilflags & SECTOR_PARALLAX) ? sec.ceilshadelevel : sec.floorshadelevel;
    each_sector_sprite(sector, [&](int16_t k) {
        if (spritetab[k].cstat & 0x10) spritetab[k].shadelevel = shade;
    });
}

// Walls with hitag 1 keep their own light.
bool wall_keeps_light(int32_t w) { return walltab[w].hitag == 1; }

// A wall's shade, and that of the wall behind it when its bottom is swapped.
void shade_wall_pair(int32_t w, int8_t shade) {
    walltab[w].shadelevel = shade;
    const int16_t ow = walltab[w].otherwall;
    if ((walltab[w].cstat & WALL_BOTTOMSWAP) && wall_ok(ow)) walltab[ow].shadelevel = shade;
}

// The parent field of a flicker effector holds two palettes: the high byte for the ceiling, the
// low byte for the floor. A parent of 0x0203 gives ceiling 2 and floor 3. The cast to unsigned
// keeps a negative parent from shifting in sign bits.
uint8_t high_palette(int16_t parent) { return (uint8_t)((uint16_t)parent >> 8); }
uint8_t low_palette(int16_t parent) { return (uint8_t)((uint16_t)parent & 255); }

// ---- kind 3: flickering light ----
void kind3_flicker(int16_t i) {
    const spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    // While actionpointer is 0 the light is off and the sector keeps whatever shade and palette it
    // had last.
    if (a.actionpointer == 0) return;
    int32_t value;
    // A nonzero actioncount holds the light at its steady shade in actionframe, whatever the
    // phase. Unlike kind 4, this kind leaves the wall palettes alone.
    if (flicker_phase(e.hitag) < 4 && a.actioncount == 0) {
        value = e.shadelevel + (ticrandom & 15);
        sec.ceilpalette = high_palette(e.parent);
        sec.floorpalette = low_palette(e.parent);
    } else {
        value = a.actionframe;
        sec.ceilpalette = sec.floorpalette = e.palette;
    }
    a.counter = value;
    sec.floorshadelevel = sec.ceilshadelevel = shade_of(value);
    for (int32_t w = first_wall(sec); w < end_wall(sec); w++)
        if (!wall_keeps_light(w)) shade_wall_pair(w, shade_of(value));
}

// ---- kind 4: flickering light with its own palette ----
void kind4_flicker(int16_t i) {
    const spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    // Steady light has separate shades: actioncount for floor and ceiling, actionframe for the
    // walls. A flicker uses one random shade, 0 to 15 above the effector's own, for both.
    // movepointer and counter carry the two results to the writes below.
    const bool steady = flicker_phase(e.hitag) > 3;
    if (steady) {
        a.movepointer = a.actioncount;
        a.counter = a.actionframe;
        sec.ceilpalette = sec.floorpalette = e.palette;
    } else {
        a.movepointer = a.counter = e.shadelevel + (ticrandom & 15);
        sec.ceilpalette = high_palette(e.parent);
        sec.floorpalette = low_palette(e.parent);
    }
    sec.floorshadelevel = sec.ceilshadelevel = shade_of(a.movepointer);
    const uint8_t pal = steady ? e.palette : low_palette(e.parent);
    for (int32_t w = first_wall(sec); w < end_wall(sec); w++) {
        // The palette goes on every wall of the sector, even those with hitag 1; only the shade
        // respects that mark.
        walltab[w].palette = pal;
        if (!wall_keeps_light(w)) shade_wall_pair(w, shade_of(a.counter));
    }
    // This reads the sector's new shades, so it has to come after they are written.
    sprites_follow_light(e.sector);
    // A nonzero actionpointer makes this the last pass: the light is applied once more, then the
    // effector goes.
    if (a.actionpointer != 0) remove_sprite(i);
}

// ---- kinds 8 and 9: light ramps of a channel ----
int64_t limit_shade(int64_t v, int32_t lo, int32_t hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

void kind8_light_ramp(int16_t i) {
    const spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    const int16_t kind = e.lotag, channel = e.hitag;
    // Two ways to run. With actionpointer 0 the ramp steps only while this sector's ceiling is
    // animating, so the effector in the moving door drives the whole channel. Otherwise
    // actionpointer counts up and the effector is removed on reaching 8: starting from 1 it makes
    // seven steps.
    if (a.actionpointer == 0) {
        if (find_animation_slot(ceilz_ref(e.sector)) < 0) return;
    } else {
        // tested before the count so a saved word at its end cannot overflow
        if (a.actionpointer >= 8) {
            remove_sprite(i);
            return;
        }
        a.actionpointer++;
    }
    // An open sector, or a counted run, reverses the step, and kind 9 reverses it again. With
    // actionframe 3 and the sector open, kind 8 steps by -3 (brighter) and kind 9 by +3 (darker).
    int32_t step = a.actionframe;
    if (((uint16_t)sectortab[e.sector].lotag & SECTOR_OPEN) || a.actionpointer != 0) step = wsub(0, step);
    if (kind == 9) step = wsub(0, step);
    for (int16_t j = statlisthead[STAT_EFFECTOR]; j >= 0; j = statlistnext[j]) {
        const spriterec& o = spritetab[j];
        if (o.lotag != kind || o.hitag != channel || !sector_in_map(o.sector)) continue;
        const actorrec& oa = actortab[j];
        sectorrec& sec = sectortab[o.sector];
        for (int32_t w = first_wall(sec); w < end_wall(sec); w++) {
            if (wall_keeps_light(w)) continue;
            // The limits come from the listed effector, not the one driving the ramp: its own
            // shade is the lower end, and its actioncount, counter and movepointer are the upper
            // ends for walls, floor and ceiling. A wall at 10 with step -3 and lower end 8 stops
            // at 8.
            const int8_t shade = shade_of(limit_shade(walltab[w].shadelevel + (int64_t)step, o.shadelevel, oa.actioncount));
            walltab[w].shadelevel = shade;
            const int16_t ow = walltab[w].otherwall;
            if (wall_ok(ow) && !wall_keeps_light(ow)) walltab[ow].shadelevel = shade;
        }
        sec.floorshadelevel = shade_of(limit_shade(sec.floorshadelevel + (int64_t)step, o.shadelevel, oa.counter));
        sec.ceilshadelevel = shade_of(limit_shade(sec.ceilshadelevel + (int64_t)step, o.shadelevel, oa.movepointer));
    }
}

// ---- kind 10: door auto-closer ----
// Closes an open door sector `hitag` tics after it opened, unless a player
// stands in it or its ceiling is still moving.
void kind10_door_closer(int16_t i) {
    const spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    const sectorrec& sec = sectortab[e.sector];
    const uint16_t lotag = (uint16_t)sec.lotag;
    const uint16_t low = lotag & 0xFF;
    // Decides whether the door counts as open; if not, the count starts over. A sector whose low
    // byte is 23 counts as open only when its lotag is exactly 0x8017, whatever its heights, while
    // 27 always counts as open.
    if (!(low == 27 || (sec.floorheight > sec.ceilheight && low != 23) || lotag == 0x8017)) {
        a.counter = 0;
        return;
    }
    // A player inside pauses the count without clearing it, so the wait resumes where it stopped.
    // Sectors with lotag 0, 30 or 31, or low byte 27, do not wait for players.
    if (low != 27 && lotag != 0 && lotag != 30 && lotag != 31 && player_in_sector(e.sector)) return;
    // With hitag 100 the count climbs to 101 and the pass after that operates the door. If the
    // ceiling is still animating, the return leaves the count in place, so the next pass tries
    // again.
    if (a.counter > e.hitag) {
        if ((lotag == 20 || lotag == 21 || lotag == 22 || lotag == 26) &&
            find_animation_slot(ceilz_ref(e.sector)) >= 0)
            return;
        operate_by_sector_touch(e.sector, i);
        a.counter = 0;
    } else {
        a.counter++;
    }
}

// ---- kind 12: light switch fade ----
void kind12_light_fade(int16_t i) {
    const spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    // Restores the unlit state: movepointer is the shade for walls and floor, actioncount the one
    // for the ceiling. A counter of 3 asks for this once; actionframe 1 also removes the effector,
    // but only after the light is back.
    if (a.counter == 3 || a.actionframe == 1) {
        sec.floorpalette = sec.ceilpalette = 0;
        for (int32_t w = first_wall(sec); w < end_wall(sec); w++) {
            if (wall_keeps_light(w)) continue;
            walltab[w].shadelevel = shade_of(a.movepointer);
            walltab[w].palette = 0;
        }
        sec.floorshadelevel = shade_of(a.movepointer);
        sec.ceilshadelevel = shade_of(a.actioncount);
        a.counter = 0;
        sprites_follow_light(e.sector);
        if (a.actionframe == 1) {
            remove_sprite(i);
            return;
        }
    }
    // Fades by 2 per pass until the floor is no longer above the effector's shade, then rests at
    // 2. The floor alone decides when to stop, and it may overshoot by one: from 20 toward 15 it
    // goes 18, 16, 14. kind19_collapsing starts this fade by setting counter to 1.
    if (a.counter == 1) {
        if (e.shadelevel < sec.floorshadelevel) {
            sec.ceilshadelevel = shade_of(sec.ceilshadelevel - 2);
            sec.floorshadelevel = shade_of(sec.floorshadelevel - 2);
            sec.ceilpalette = sec.floorpalette = e.palette;
            for (int32_t w = first_wall(sec); w < end_wall(sec); w++) {
                if (wall_keeps_light(w)) continue;
                walltab[w].shadelevel = shade_of(walltab[w].shadelevel - 2);
                walltab[w].palette = e.palette;
            }
        } else {
            a.counter = 2;
        }
        sprites_follow_light(e.sector);
    }
}

// ---- kind 27: demo camera ----
void kind27_demo_camera(int16_t i) {
    if (gameoptions.demomode != 0) actortab[i].savedangle = spritetab[i].angle;
}

// ---- kind 28: lightning ----
bool player_ok(int32_t p) { return p >= 0 && p < MAXPLAYERS; }

// Every waiting lightning sprite of the channel: status 0, tile 4890.
template <typename F> void each_bolt(int16_t channel, F&& visit) {
    // The next link is read before the visit, so the walk survives a visitor that moves k to
    // another list. A visitor returning false ends the walk.
    for (int16_t k = statlisthead[STAT_PLAIN]; k >= 0;) {
        const int16_t next = statlistnext[k];
        if (spritetab[k].tile == 4890 && spritetab[k].hitag == channel && !visit(k)) return;
        k = next;
    }
}

void strike_near_player(int16_t i, int16_t bolt) {
    int32_t dist = 0;
    // The player is chosen by nearness to the effector, but the hit depends on the distance from
    // the bolt, which must be under 768.
    const int16_t p = find_nearest_player(i, &dist);
    if (!player_ok(p)) return;
    playerrec& pl = playertab[p];
    if (!sprite_in_use(pl.spriteindex) || sprite_distance_2d(pl.spriteindex, bolt) >= 768) return;
    if (sound_voice_count(211) == 0) emit_sound_at_sprite(211, pl.spriteindex);
    emit_sound_at_sprite(21, pl.spriteindex);
    pl.tintred = 16;
    pl.tintgreen = 0;
    pl.tintblue = 0;
    pl.tintamount = 32;
    spriterec& ps = spritetab[pl.spriteindex];
    // Takes 8 to 15 off the player sprite's extravalue.
    ps.extravalue = (int16_t)(ps.extravalue - (8 + (engine_random() & 7)));
}

void kind28_lightning(int16_t i) {
    const spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    if (a.aipointer > 0) a.aipointer--;
    // Idle until the nearest player is within 15500, then picks a length of 64 to 575 passes for
    // the storm.
    if (a.counter == 0) {
        int32_t dist = 0;
        find_nearest_player(i, &dist);
        if (dist > 15500) return;
        a.counter = 1;
        a.movepointer = 64 + (engine_random() & 511);
        a.actioncount = 0;
        return;
    }
    // The length sets the timetable. For 256: sound 351 at 32, flashes from 33 to 63, all bolts
    // hidden at 64, sound 352 at 128, and the end once 256 is passed.
    const int32_t len = a.movepointer;
    const int16_t vp = player_ok(viewedplayer) ? viewedplayer : 0;
    // the count passes the length with this tic's step (tested before the
    // step so a saved count at its end cannot overflow)
    if (a.actioncount >= len) {
        a.actioncount = wadd(a.actioncount, 1);
        a.counter = 0;
        // A flash late in the window can leave visibility at 0, so the end of the storm puts the
        // default back.
        playertab[vp].visibility = defaultvisibility;
        return;
    }
    a.actioncount++;
    if (a.actioncount == len >> 1) {
        emit_sound_at_sprite(352, i);
        return;
    }
    if (a.actioncount == len >> 3) {
        emit_sound_at_sprite(351, i);
        return;
    }
    if (a.actioncount == len >> 2) {
        each_bolt(e.hitag, [](int16_t k) {
            spritetab[k].cstat |= SPRITE_INVISIBLE;
            return true;
        });
        return;
    }
    if (a.actioncount <= len >> 3 || a.actioncount >= len >> 2) return;
    const playerrec& view = playertab[vp];
    const int seen = sector_in_map(view.cursector) &&
                     line_of_sight(e.locx, e.locy, e.locz, e.sector, view.locx, view.locy, view.locz, view.cursector);
    // Drawn whether or not the viewer sees the effector, so the viewpoint does not change how many
    // random numbers are used here. Only odd counts can set the flash.
    const int32_t r = engine_random();
    if ((r >> 8) < 0x3F || (a.actioncount & 1) == 0) {
        if (seen) playertab[vp].visibility = defaultvisibility;
    } else if (seen) {
        playertab[vp].visibility = 0;
    }
    each_bolt(e.hitag, [&](int16_t k) {
        const int32_t rr = engine_random();
        // At most one bolt strikes per pass, since returning false stops the walk; the bolts
        // visited before it have been hidden.
        if ((rr >> 8) >= 0xDF && (a.actioncount & 1)) {
            spritetab[k].cstat &= (uint16_t)~SPRITE_INVISIBLE;
            spawn_sprite(k, 2329);
            strike_near_player(i, k);
            return false;
        }
        spritetab[k].cstat |= SPRITE_INVISIBLE;
        return true;
    });
}

// ---- kind 33: earthquake debris ----
void kind33_quake_debris(int16_t i) {
    // The timer is tested first, so no random number is drawn outside a quake. During one, about
    // one pass in eight throws a piece.
    if (quaketimer != 0 && (engine_random() & 7) == 0) spawn_effector_debris(i);
}

// ---- kind 36: shooter ----
void kind36_shooter(int16_t i) {
    actorrec& a = actortab[i];
    if (a.counter == 0) return;
    // Fires at count 1, then counts to 130 and wraps to 1, giving one shot every 130 passes. Zero
    // means switched off.
    if (a.counter == 1) {
        // the fired tile is a map value
        const int32_t tile = sectortab[spritetab[i].sector].extravalue;
        if (tile >= 0 && tile < MAXTILES) fire_weapon_shot(i, (int16_t)tile);
        // The shot may have removed the effector itself, in which case its record must not be
        // written.
        if (!sprite_in_use(i)) return;
    }
    a.counter = a.counter >= 130 ? 1 : a.counter + 1;
}

// ---- kind 128: breaking glass wall ----
void kind128_glass(int16_t i) {
    actorrec& a = actortab[i];
    const int32_t w = a.actioncount;
    if (!wall_ok(w)) {
        remove_sprite(i);
        return;
    }
    wallrec& wall = walltab[w];
    const int16_t ow = wall.otherwall;
    // The masks for the two sides differ but end alike: bit 0x10 set, bit 0x20 clear and nothing
    // kept above the low byte.
    wall.cstat = (uint16_t)((wall.cstat & 0x00CF) | 0x10);
    wall.overtile = (int16_t)(wall.overtile + 1);
    if (wall_ok(ow)) {
        walltab[ow].cstat = (uint16_t)((walltab[ow].cstat & 0x00DF) | 0x10);
        walltab[ow].overtile = (int16_t)(walltab[ow].overtile + 1);
    }
    // Each pass, including the last, advances the overlay picture on both sides. With movepointer
    // 5 and counter starting at 0, that makes six pictures before the wall is cleared.
    if (a.counter < a.movepointer) {
        a.counter++;
        return;
    }
    wall.cstat &= 0x00AE;
    if (wall_ok(ow)) walltab[ow].cstat &= 0x00AE;
    remove_sprite(i);
}

// ---- kinds 130 and 131: explosion debris ----
void kind130_debris(int16_t i) {
    const spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    const bool big = e.lotag == 130;
    // From a zero counter, kind 130 lasts 81 passes and kind 131 lasts 41.
    if (big ? a.counter > 80 : a.counter >= 41) {
        remove_sprite(i);
        return;
    }
    a.counter++;
    if ((engine_random() >> 8) < (big ? 0xBF : 0xDF)) return;
    const int16_t k = spawn_sprite(i, 1890);
    // draw order size, z, angle, velx
    const int32_t size = 2 + (engine_random() & (big ? 7 : 3));
    const sectorrec& sec = sectortab[e.sector];
    const int64_t gap = (int64_t)sec.floorheight - sec.ceilheight;
    const int32_t rz = engine_random();
    // a closed sector (no gap) puts the piece on the floor
    const int32_t z = gap > 0 ? (int32_t)(sec.floorheight - rz % gap) : sec.floorheight;
    const int32_t turn = 256 - engine_random() % 511;
    const int32_t vx = engine_random() & 127;
    // Checked only after all the draws, so a failed spawn uses as many random numbers here as a
    // successful one.
    if (!sprite_in_use(k)) return;
    spriterec& s = spritetab[k];
    s.xscale = s.yscale = (uint8_t)size;
    s.locz = z;
    s.angle = (int16_t)((s.angle + turn) & 2047);
    s.velx = (int16_t)vx;
    step_sprite_along_angle(k, CLIP_SPRITE_MOVE);
}

}  // namespace

// Runs one effector by its lotag and returns true if the kind belongs to this group, false for
// other kinds or an unusable sprite or sector. The handlers index the sector table without
// checking, so they rely on the test made here. True does not mean the effector still exists: many
// kinds remove themselves, so a caller must test the sprite again before using it.
bool tick_effector_light_kind(int16_t i) {
    if (!sprite_in_use(i) || !sector_in_map(spritetab[i].sector)) return false;
    switch (spritetab[i].lotag) {
    case 3: kind3_flicker(i); return true;
    case 4: kind4_flicker(i); return true;
    case 8: case 9: kind8_light_ramp(i); return true;
    case 10: kind10_door_closer(i); return true;
    case 12: kind12_light_fade(i); return true;
    case 13: kind13_exploding(i); return true;
    case 16: kind16_reactor(i); return true;
    case 17: kind17_elevator_car(i); return true;
    case 18: kind18_rising(i); return true;
    case 19: kind19_collapsing(i); return true;
    case 21: kind21_dropping(i); return true;
    case 22: kind22_following(i); return true;
    case 25: kind25_piston(i); return true;
    case 27: kind27_demo_camera(i); return true;
    case 28: kind28_lightning(i); return true;
    case 29: kind29_wave(i); return true;
    case 31: kind31_floor_lift(i); return true;
    case 32: kind32_ceiling_lift(i); return true;
    case 33: kind33_quake_debris(i); return true;
    case 35: kind35_crushing(i); return true;
    case 36: kind36_shooter(i); return true;
    case 128: kind128_glass(i); return true;
    case 130: case 131: kind130_debris(i); return true;
    default: return false;
    }
}

// Has to run after the effectors have moved their floors: the tilt reads the floor height of the
// neighbouring sector and would otherwise follow a height from before the move.
void tick_effector_slopes() { fxlocal::tilt_wave_floors(); }
