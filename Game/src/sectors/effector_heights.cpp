// The effector kinds that move a sector's floor or ceiling height: exploding
// and collapsing sectors, the reactor and piston ceilings, rising, dropping
// and following heights, lifts, elevator cars with their hand-over, the wave
// floor with its closing tilt and the crushing ceiling. Called by the light
// kinds' dispatcher in the effector pass; each costs a few sector writes and,
// for the kinds that carry, a walk of the sector's sprites.
#include <cstdint>

#include "actors/actor_move.h"
#include "fixmath.h"
#include "geometry.h"
#include "hud/hud_messages.h"
#include "sectors/effector_local.h"
#include "sectors/sectorops.h"
#include "tables.h"

namespace fxlocal {

namespace {

constexpr uint32_t CLIP_SPRITE_MOVE = 0x10001;

// Moves *h toward goal by step (> 0); true when it got there (a step that
// would pass the goal stops on it).
bool approach(int32_t* h, int32_t goal, int64_t step) {
    const int64_t gap = (int64_t)goal - *h;
    if (abs64(gap) <= step) {
        *h = goal;
        return true;
    }
    *h = (int32_t)(*h + (gap > 0 ? step : -step));
    return false;
}

// A sprite the moving floors carry: not an effector, not a projectile, not
// moving up or down on its own.
bool rides_floor(const spriterec& s) {
    return s.velz == 0 && s.status != STAT_EFFECTOR && s.status != STAT_PROJECTILE;
}

// The floor of the effector's sector moved by d: players standing on it
// (a live player's sprite in the sector, its player on the ground) and the
// sprites resting in it go along.
void carry_on_floor(int16_t sector, int32_t d) {
    each_sector_sprite(sector, [&](int16_t k) {
        spriterec& s = spritetab[k];
        const int p = live_player_of_sprite(k);
        if (p >= 0 && playertab[p].onground != 0) {
            playerrec& pl = playertab[p];
            pl.locz = wadd(pl.locz, d);
            pl.prevz = wadd(pl.prevz, d);
            pl.floorheight = wadd(pl.floorheight, d);
        }
        if (!rides_floor(s)) return;
        s.locz = wadd(s.locz, d);
        actortab[k].prevz = wadd(actortab[k].prevz, d);
        actortab[k].floorheight = wadd(actortab[k].floorheight, d);
    });
}

// Moves the floor toward goal by step, carrying; true when it got there.
bool move_floor_carrying(int16_t sector, int32_t goal, int64_t step) {
    sectorrec& sec = sectortab[sector];
    const int32_t before = sec.floorheight;
    const bool done = approach(&sec.floorheight, goal, step);
    carry_on_floor(sector, wsub(sec.floorheight, before));
    return done;
}

bool has_reactor(int16_t sector) {
    bool found = false;
    each_sector_sprite(sector, [&](int16_t k) {
        if (spritetab[k].tile == 1088 || spritetab[k].tile == 578) found = true;
    });
    return found;
}

int32_t clamp_step(int64_t v) { return (int32_t)(v > INT32_MAX ? INT32_MAX : v < -INT32_MAX ? -INT32_MAX : v); }

}  // namespace

// ---- kind 13: exploding floor and ceiling ----
void kind13_exploding(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    if (a.actioncount == 0) return;
    const int64_t m = (int64_t)e.vely * 32 + 1;
    if (m > 0) {
        if (e.angle == 512) {
            if (e.parent != 0) approach(&sec.ceilheight, a.counter, m);
            else approach(&sec.floorheight, a.movepointer, m);
        } else {
            approach(&sec.floorheight, a.movepointer, m);
            approach(&sec.ceilheight, a.counter, m);
        }
    }
    if (a.actionframe == 1) {
        sec.ceilflags ^= SECTOR_PARALLAX;
        a.actionframe = 2;
        if (e.angle == 512) {
            for (int32_t w = first_wall(sec); w < end_wall(sec); w++) walltab[w].shadelevel = e.shadelevel;
            sec.floorshadelevel = e.shadelevel;
            const int16_t sky = playertab[0].skysector;
            if (sky != -1 && sector_in_map(sky)) {
                sec.ceiltile = sectortab[sky].ceiltile;
                sec.ceilshadelevel = sectortab[sky].ceilshadelevel;
            }
        }
    }
    // past 256 it ends; tested before the count so a saved word at its end
    // cannot overflow
    if (a.actioncount >= 256) {
        remove_sprite(i);
        return;
    }
    a.actioncount++;
    if (a.actioncount == 4 && e.angle != 512)
        for (int k = 0; k < 7; k++) spawn_effector_debris(i);
}

// ---- kind 16: reactor ceiling ----
void kind16_reactor(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    a.actioncount = wadd(a.actioncount, 32);
    if (sec.floorheight < sec.ceilheight) {
        e.shadelevel = 0;
    } else if (sec.ceilheight < a.actionframe) {
        if (!has_reactor(e.sector)) {
            remove_sprite(i);
            return;
        }
        e.shadelevel = 1;
    }
    // a map's other shade is no direction: the ceiling waits for a turn
    if (e.shadelevel == 0) sec.ceilheight = wsub(sec.ceilheight, 512);
    else if (e.shadelevel == 1) sec.ceilheight = wadd(sec.ceilheight, 1024);
    // the effector stays where it is and keeps its sector (one on the
    // sector's edge could test as lying in the neighbour)
    move_effector_sector(i);
}

// ---- kind 17: elevator car ----
namespace {

// The next car of the same channel whose sector is the next stop (sector
// hitag one along in the travel direction), or -1.
int16_t elevator_partner(int16_t i, int32_t dir) {
    const spriterec& e = spritetab[i];
    const int32_t want = (int32_t)sectortab[e.sector].hitag - dir;
    for (int16_t j = statlisthead[STAT_EFFECTOR]; j >= 0; j = statlistnext[j]) {
        const spriterec& o = spritetab[j];
        if (j == i || o.lotag != 17 || o.hitag != e.hitag || !sector_in_map(o.sector) || o.sector == e.sector) continue;
        if (sectortab[o.sector].hitag == want) return j;
    }
    return -1;
}

// Everything in the car's sector moves to the partner's sector: by the
// offset between the two effectors and the difference of the two floors.
void hand_over_car(int16_t i, int16_t j) {
    const spriterec& e = spritetab[i];
    const spriterec& o = spritetab[j];
    const int16_t to = o.sector;
    const sectorrec& dest = sectortab[to];
    const int32_t dx = wsub(o.locx, e.locx), dy = wsub(o.locy, e.locy);
    const int32_t dz = wsub(dest.floorheight, sectortab[e.sector].floorheight);
    each_sector_sprite(e.sector, [&](int16_t k) {
        spriterec& s = spritetab[k];
        const int p = live_player_of_sprite(k);
        if (p >= 0) {
            playerrec& pl = playertab[p];
            pl.locx = wadd(pl.locx, dx);
            pl.locy = wadd(pl.locy, dy);
            pl.locz = wadd(pl.locz, dz);
            pl.prevx = pl.stepfromx = pl.locx;
            pl.prevy = pl.stepfromy = pl.locy;
            pl.prevz = pl.locz;
            pl.floorheight = dest.floorheight;
            pl.ceilheight = dest.ceilheight;
            pl.weaponswaycounter = 0;
            relink_sprite_sector(k, to);
            pl.cursector = to;
            return;
        }
        if (s.status == STAT_EFFECTOR) return;
        const int32_t nx = wadd(s.locx, dx), ny = wadd(s.locy, dy), nz = wadd(s.locz, dz);
        actortab[k].prevx = nx;
        actortab[k].prevy = ny;
        actortab[k].prevz = nz;
        relink_sprite_sector(k, to);
        move_sprite_to(k, nx, ny, nz);
        actortab[k].floorheight = dest.floorheight;
        actortab[k].ceilheight = dest.ceilheight;
    });
}

}  // namespace

void kind17_elevator_car(int16_t i) {
    const spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    const int32_t delta = clamp_step((int64_t)e.vely * 4 * a.counter);
    sec.ceilheight = wadd(sec.ceilheight, delta);
    sec.floorheight = wadd(sec.floorheight, delta);
    const bool multi = netplayercount > 1;
    each_sector_sprite(e.sector, [&](int16_t k) {
        spriterec& s = spritetab[k];
        const int p = live_player_of_sprite(k);
        if (p >= 0) {
            playerrec& pl = playertab[p];
            if (!multi) pl.prevz = pl.locz;
            pl.locz = wadd(pl.locz, delta);
            pl.floorheight = wadd(pl.floorheight, delta);
            pl.ceilheight = wadd(pl.ceilheight, delta);
            if (multi) pl.prevz = pl.locz;
        }
        if (s.status != STAT_EFFECTOR) {
            actortab[k].prevz = s.locz;
            s.locz = wadd(s.locz, delta);
        }
        actortab[k].floorheight = sec.floorheight;
        actortab[k].ceilheight = sec.ceilheight;
    });
    if (a.counter == 0) return;
    if (abs64((int64_t)sec.floorheight - a.actioncount) <= e.vely) {
        activate_linked_elevators(i, 0);
        return;
    }
    const bool handing = (a.counter == -1 && sec.floorheight <= a.actionframe) ||
                         (a.counter == 1 && sec.ceilheight >= a.actionpointer);
    if (!handing || a.movepointer == 0) return;
    a.movepointer = 0;
    const int16_t j = elevator_partner(i, a.counter);
    if (j >= 0) hand_over_car(i, j);
}

// ---- kind 18: rising or falling floor or ceiling ----
void kind18_rising(int16_t i) {
    const spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    if (a.counter == 0) return;
    const int32_t speed = sec.extravalue;
    bool done = false;
    if (speed > 0) {
        const int32_t goal = e.palette == 0 ? e.locz : a.movepointer;
        if (e.angle == 512) done = approach(&sec.ceilheight, goal, speed);
        else done = move_floor_carrying(e.sector, goal, speed);
    }
    if (done) {
        remove_sprite(i);
        return;
    }
    a.actioncount = wadd(a.actioncount, 1);
    if (a.actioncount == e.hitag) {
        a.actioncount = 0;
        a.counter = 0;
    }
}

// ---- kind 19: collapsing ceiling ----
void kind19_collapsing(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    if (a.counter == 0) {
        // armed: an explosion piece lying in the sector starts the channel
        if (find_sector_sprite_1890(e.sector) < 0) return;
        player_set_quote(8, myconnectindex, 0);
        for (int16_t j = statlisthead[STAT_EFFECTOR]; j >= 0; j = statlistnext[j]) {
            spriterec& o = spritetab[j];
            if (o.hitag != e.hitag) continue;
            if (o.lotag == 0 && sprite_in_use(o.parent) && sector_in_map(o.sector)) {
                const spriterec& pivot = spritetab[o.parent];
                sectorrec& os = sectortab[o.sector];
                os.ceilshadelevel = os.floorshadelevel = pivot.shadelevel;
                os.ceilpalette = os.floorpalette = pivot.palette;
            }
            const int kind = o.lotag & 0x7FFF;
            if ((kind == 1 || kind == 12 || kind == 19) && actortab[j].counter == 0) {
                actortab[j].counter = 1;
                o.parent = i;
            }
        }
    }
    if (a.counter == 1) {
        a.counter = 2;
        for (int32_t w = first_wall(sec); w < end_wall(sec); w++) {
            if (walltab[w].overtile != 230) continue;
            walltab[w].overtile = 0;
            walltab[w].cstat &= 0x00AE;
            const int16_t ow = walltab[w].otherwall;
            if (wall_ok(ow)) {
                walltab[ow].overtile = 0;
                walltab[ow].cstat &= 0x00AE;
            }
        }
    }
    if (a.counter == 0) return;
    if (sec.ceilheight < sec.floorheight) {
        if (e.vely <= 0) return;
        sec.ceilheight = clamp_step((int64_t)sec.ceilheight + e.vely);
        if (sec.ceilheight < sec.floorheight) return;
    }
    sec.ceilheight = sec.floorheight;
    for (int16_t j = statlisthead[STAT_EFFECTOR]; j >= 0; j = statlistnext[j]) {
        const spriterec& o = spritetab[j];
        if (o.lotag != 0 || o.hitag != e.hitag || !sprite_in_use(o.parent) || !sector_in_map(o.sector)) continue;
        const int16_t ps = spritetab[o.parent].sector;
        if (!sector_in_map(ps)) continue;
        sectorrec& os = sectortab[o.sector];
        os.ceilpalette = os.floorpalette = sectortab[ps].floorpalette;
        os.ceilshadelevel = os.floorshadelevel = sectortab[ps].floorshadelevel;
        actortab[o.parent].counter = 2;
    }
    remove_sprite(i);
}

// ---- kind 21: dropping floor or ceiling ----
void kind21_dropping(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    if (a.counter == 0) return;
    int32_t* h = e.angle == 1536 ? &sec.ceilheight : &sec.floorheight;
    if (a.counter == 1) {
        // the sign of the full difference (a wrapped one could point away)
        const int64_t gap = (int64_t)e.locz - *h;
        const int64_t v = (gap > 0 ? 1 : gap < 0 ? -1 : 0) * (int64_t)e.vely * 16;
        e.velz = (int16_t)(v > 32767 ? 32767 : v < -32767 ? -32767 : v);
        a.counter = 2;
    }
    if (sec.extravalue != 0) {
        sec.extravalue--;
        return;
    }
    const int64_t before = (int64_t)e.locz - *h;
    *h = clamp32((int64_t)*h + e.velz);
    const int64_t after = (int64_t)e.locz - *h;
    // a step that passes the goal ends there too (a huge speed would run on)
    const bool passed = (before > 0 && after < 0) || (before < 0 && after > 0);
    if (abs64(after) < 1024 || passed) {
        *h = e.locz;
        remove_sprite(i);
    }
}

// ---- kind 22: ceiling following another sector's animation ----
void kind22_following(int16_t i) {
    const spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    if (a.movepointer == 0) return;
    if (sector_in_map(a.counter) && find_animation_slot(ceilz_ref(a.counter)) >= 0)
        sec.ceilheight = wadd(sec.ceilheight, 9 * (int32_t)sec.extravalue);
    else
        a.movepointer = 0;
}

// ---- kind 25: piston ceiling ----
void kind25_piston(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    // a negative speed would run the ceiling away past both its limits
    if (a.actionpointer == 0 || e.vely < 0) return;
    if (sec.ceilheight < sec.floorheight && sec.ceilheight <= a.actionframe) e.shadelevel = 1;
    else if (sec.ceilheight >= sec.floorheight) e.shadelevel = 0;
    const int64_t step = (int64_t)e.vely * 16;
    if (e.shadelevel == 0) {
        const int64_t c = (int64_t)sec.ceilheight - step;
        sec.ceilheight = c < a.actionframe ? a.actionframe : (int32_t)c;
    } else if (e.shadelevel == 1) {
        const int64_t c = (int64_t)sec.ceilheight + step;
        sec.ceilheight = c > sec.floorheight ? sec.floorheight : (int32_t)c;
    }
}

// ---- kind 29: wave floor ----
void kind29_wave(int16_t i) {
    spriterec& e = spritetab[i];
    sectorrec& sec = sectortab[e.sector];
    e.hitag = (int16_t)(e.hitag + 64);
    sec.floorheight = wadd(e.locz, mul_shift12(e.vely, sinelookup[e.hitag & 2047]));
}

// After the pass: a wave floor of four walls tilts so that it passes through
// its third wall's point at the floor height of the sector behind that wall.
void tilt_wave_floors() {
    for (int16_t i = statlisthead[STAT_EFFECTOR]; i >= 0; i = statlistnext[i]) {
        const spriterec& e = spritetab[i];
        if (e.lotag != 29 || !sector_in_map(e.sector)) continue;
        const sectorrec& sec = sectortab[e.sector];
        if (sec.walls != 4) continue;
        const int32_t w = sec.firstwall + 2;
        if (!wall_ok(w) || !sector_in_map(walltab[w].othersector)) continue;
        tilt_floor_through_point(e.sector, walltab[w].locx, walltab[w].locy,
                                 sectortab[walltab[w].othersector].floorheight);
    }
}

// ---- kinds 31 and 32: floor and ceiling lifts ----
void kind31_floor_lift(int16_t i) {
    const spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    if (a.counter != 1) return;
    if (a.actionframe > 0) {
        a.actionframe--;
        return;
    }
    const bool alt = a.actioncount == 0 ? (e.angle & 2047) == 1536 : e.angle == 1536;
    const int32_t goal = a.actioncount == 0 ? (alt ? e.locz : a.movepointer) : (alt ? a.movepointer : e.locz);
    const int64_t gap = (int64_t)goal - sec.floorheight;
    if (e.vely <= 0) return;
    if (abs64(gap) < e.vely) {
        if (a.actioncount == 0) {
            a.actioncount = 1;
        } else {
            carry_on_floor(e.sector, wsub(goal, sec.floorheight));
            sec.floorheight = goal;
            a.actioncount = 0;
        }
        a.counter = 0;
        a.actionframe = e.hitag;
        trigger_sector_sound(e.sector, i);
        return;
    }
    const int32_t d = gap > 0 ? e.vely : -e.vely;
    sec.floorheight = wadd(sec.floorheight, d);
    carry_on_floor(e.sector, d);
}

void kind32_ceiling_lift(int16_t i) {
    const spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    if (a.counter != 1) return;
    const bool first = a.actioncount == 0;
    bool snaps = true;
    int32_t goal;
    if (first) {
        const bool alt = (e.angle & 2047) == 1536;
        goal = alt ? e.locz : a.movepointer;
        snaps = alt;
    } else {
        goal = e.angle == 1536 ? a.movepointer : e.locz;
    }
    if (e.vely <= 0) return;
    const int64_t gap = (int64_t)goal - sec.ceilheight;
    if (abs64(gap) < 2 * (int64_t)e.vely) {
        if (snaps) sec.ceilheight = goal;
        a.counter = 0;
        a.actioncount = first ? 1 : 0;
        trigger_sector_sound(e.sector, i);
        return;
    }
    sec.ceilheight = wadd(sec.ceilheight, gap > 0 ? e.vely : -e.vely);
}

// ---- kind 35: crushing ceiling ----
void kind35_crushing(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    if (e.locz < sec.ceilheight) {
        for (int n = 0; n < 8; n++) {
            e.angle = (int16_t)((e.angle + (engine_random() & 511)) & 2047);
            const int16_t k = spawn_sprite(i, 2329);
            const int32_t vx = 96 + (engine_random() & 127);
            if (sprite_in_use(k)) {
                spritetab[k].velx = (int16_t)vx;
                step_sprite_along_angle(k, CLIP_SPRITE_MOVE);
                if (sprite_in_use(k)) move_sprite_to(k, spritetab[k].locx, spritetab[k].locy, spritetab[k].locz);
            }
            if ((engine_random() >> 8) > 0xEE) spawn_sprite(i, 1890);
            if (!sprite_in_use(i)) return;
        }
    }
    if (a.counter == 0) {
        sec.ceilheight = clamp_step((int64_t)sec.ceilheight + e.vely);
        if (sec.ceilheight > sec.floorheight) sec.floorheight = sec.ceilheight;
        if ((int64_t)sec.ceilheight > (int64_t)e.locz + 8192) a.counter = 1;
    } else if (a.counter == 1) {
        // w4 is the top it returns to; nothing sets it for a map's crusher,
        // so an unset top is the effector's height, where set-up put the
        // ceiling (a top of z 0 would pull it anywhere in the map)
        const int32_t top = a.actionpointer != 0 ? a.actionpointer : e.locz;
        const int64_t c = (int64_t)sec.ceilheight - 4 * (int64_t)e.vely;
        if (c <= top) {
            sec.ceilheight = top;
            a.counter = 0;
        } else {
            sec.ceilheight = clamp_step(c);
        }
    }
}

}  // namespace fxlocal
