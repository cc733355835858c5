// The sector-effector pass (status list 3): turning, sliding, swinging and
// travelling sectors, conveyors and lift cars, with what stands on them.
// Called once per tic by the tic runner; costs the walls and sprites of each
// moving sector per effector.
#include "sectors/effectors.h"

#include <initializer_list>

#include "actors/actor.h"
#include "actors/spawn.h"
#include "collision/clipmove.h"
#include "collision/hitscan.h"
#include "fixmath.h"
#include "geometry.h"
#include "tables.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "player/playertic.h"
#include "script/interp_hooks.h"
#include "sectors/effector_lights.h"
#include "sectors/effector_local.h"
#include "sectors/effector_setup.h"
#include "sectors/sectorops.h"
#include "sectors/switches.h"
#include "hud/hud_messages.h"
#include "sim/ticrunner.h"
#include "weapons/shots.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "sim/newgame.h"
#include "sound/soundglue.h"
#include "world.h"

namespace {

constexpr int16_t TILE_LOCATOR = 6, TILE_EFFECTOR1 = 1, TILE_PLAYER = 1405;
constexpr int32_t LOW_SECTOR = 27648;

int32_t cos_of(int32_t a) { return sinelookup[wadd(a, 512) & 2047]; }
int32_t sin_of(int32_t a) { return sinelookup[a & 2047]; }

using fxlocal::each_player;
using fxlocal::each_sector_sprite;

// A carried player moves by (dx, dy) with its step origin; in a game of more
// than one player its previous position follows, so the picture does not
// smear the jump.
void shift_player(playerrec& pl, int32_t dx, int32_t dy, bool multi) {
    pl.locx = wadd(pl.locx, dx);
    pl.locy = wadd(pl.locy, dy);
    pl.stepfromx = wadd(pl.stepfromx, dx);
    pl.stepfromy = wadd(pl.stepfromy, dy);
    if (multi) {
        pl.prevx = pl.locx;
        pl.prevy = pl.locy;
    }
}

void sprite_prev_here(int16_t k) {
    actortab[k].prevx = spritetab[k].locx;
    actortab[k].prevy = spritetab[k].locy;
}

// A player left outside every sector, or pushed into the moving sector from
// another, is put at the effector and killed.
void crush_check(int16_t i, bool setprev) {
    const spriterec& e = spritetab[i];
    if (script_noclipping()) return;
    each_player([&](int16_t p) {
        playerrec& pl = playertab[p];
        if (!sprite_in_use(pl.spriteindex) || spritetab[pl.spriteindex].extravalue <= 0) return;
        int16_t s = pl.cursector;
        find_point_sector(pl.locx, pl.locy, &s);
        if (s != -1 && !(s == e.sector && pl.cursector != e.sector)) return;
        pl.locx = e.locx;
        pl.locy = e.locy;
        if (setprev) {
            pl.prevx = e.locx;
            pl.prevy = e.locy;
        }
        pl.cursector = e.sector;
        move_sprite_to(pl.spriteindex, e.locx, e.locy, e.locz);
        kill_player_instantly(p);
    });
}

void enemy_squash(int16_t i, int32_t count) {
    const spriterec& e = spritetab[i];
    if (!sprite_in_use(e.parent) || !sector_in_map(spritetab[e.parent].sector)) return;
    for (int16_t k = statlisthead[STAT_ACTOR]; k >= 0;) {
        const int16_t next = statlistnext[k];
        const spriterec& s = spritetab[k];
        if (s.sector == spritetab[e.parent].sector && sprite_is_enemy(s) && s.tile != TILE_EFFECTOR1 &&
            s.tile != TILE_LOCATOR && s.extravalue >= 0) {
            int16_t at = s.sector;
            find_point_sector(s.locx, s.locy, &at);
            if (at == e.sector) {
                spawn_tile_2286_pieces(k, count);
                emit_sound_at_sprite(69, i);
                remove_sprite(k);
            }
        }
        k = next;
    }
}

// An effector drives the sector it was set up in. Its sector moves with it,
// but one standing on the sector's edge (a hinge, rounding after a turn) can
// test as lying in the neighbour; relinked there it would re-place the
// neighbour's walls with its own sector's offsets and wreck the map. So an
// effector takes its new position and keeps its sector: no move_sprite_to.
void place_effector(int16_t i, int32_t x, int32_t y, int32_t z) {
    spriterec& e = spritetab[i];
    e.locx = x;
    e.locy = y;
    e.locz = z;
}

// move_effector_sector has already put the effector at its new position.
void move_sector_and_self(int16_t i) { move_effector_sector(i); }

// Turning floors (kind 0): players standing on the floor and the sprites in
// the sector turn by d about the effector and rise with the floor.
void carry_turning_floor(int16_t i, int32_t d, int32_t zstep) {
    const spriterec& e = spritetab[i];
    if (d == 0 || !(sectortab[e.sector].floorflags & 0x40)) return;
    each_player([&](int16_t p) {
        playerrec& pl = playertab[p];
        if (pl.cursector != e.sector || pl.onground != 1) return;
        pl.angle = (int16_t)((pl.angle + d) & 2047);
        pl.locz = wadd(pl.locz, zstep);
        int32_t nx, ny;
        rotate_around_pivot(e.locx, e.locy, pl.locx, pl.locy, d, &nx, &ny);
        pl.stepfromx = wadd(pl.stepfromx, wsub(nx, pl.locx));
        pl.stepfromy = wadd(pl.stepfromy, wsub(ny, pl.locy));
        pl.locx = nx;
        pl.locy = ny;
        if (sprite_in_use(pl.spriteindex) && spritetab[pl.spriteindex].extravalue < 1)
            move_sprite_to(pl.spriteindex, nx, ny, spritetab[pl.spriteindex].locz);
    });
    each_sector_sprite(e.sector, [&](int16_t k) {
        spriterec& s = spritetab[k];
        if (s.status == STAT_EFFECTOR || s.status == STAT_PROJECTILE || s.tile == 2567) return;
        if (s.tile == TILE_PLAYER && s.parent >= 0) return;
        s.angle = (int16_t)((s.angle + d) & 2047);
        int32_t nx, ny;
        rotate_around_pivot(e.locx, e.locy, s.locx, s.locy, d, &nx, &ny);
        move_sprite_to(k, nx, ny, wadd(s.locz, zstep));
    });
}

void kind0_turning(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    if (!sprite_in_use(e.parent)) return;
    const int16_t pivot = e.parent;
    if (spritetab[pivot].lotag == -1) {
        remove_sprite(i);
        return;
    }
    int32_t q = sec.extravalue >> 3;
    int32_t dir = 0, zstep = 0;
    if (sec.lotag == 30) {
        q = sec.extravalue >> 5;
        if (e.extravalue == 1 || e.extravalue == 3) {
            if (e.extravalue == 1) {
                if (a.savedangle < 256) {
                    a.savedangle = (int16_t)(a.savedangle + 4);
                    if (a.savedangle > 255) trigger_sector_sound(e.sector, i);
                    dir = e.clipdist != 0 ? 1 : -1;
                }
            } else if (a.savedangle >= 1) {
                a.savedangle = (int16_t)(a.savedangle - 4);
                if (a.savedangle < 1) trigger_sector_sound(e.sector, i);
                dir = e.clipdist != 0 ? -1 : 1;
            }
            const int32_t goal = e.extravalue == 1 ? e.locz : a.actionframe;
            const int64_t gap = (int64_t)goal - sec.floorheight;
            if (gap != 0) {
                zstep = gap > 0 ? 512 : -512;
                sec.floorheight = gap > 512 || gap < -512 ? wadd(sec.floorheight, zstep) : goal;
            }
        }
    } else {
        const int32_t state = actortab[pivot].counter;
        if (state == 0) return;
        if (state == 2) {
            remove_sprite(i);
            return;
        }
        dir = spritetab[pivot].angle <= 1024 ? 1 : -1;
        if (a.actionframe == 0) a.actionframe = sprite_distance_2d(i, pivot);
        e.velx = (int16_t)a.actionframe;
        e.locx = spritetab[pivot].locx;
        e.locy = spritetab[pivot].locy;
    }
    e.angle = (int16_t)((e.angle + dir * q) & 2047);
    a.actioncount = wadd(a.actioncount, dir * q);
    carry_turning_floor(i, dir * q, zstep);
    move_sector_and_self(i);
}

void kind1_pivot(int16_t i) {
    spriterec& e = spritetab[i];
    if (e.parent != -1) return;
    e.parent = i;
    for (int16_t k = statlisthead[STAT_EFFECTOR]; k >= 0; k = statlistnext[k])
        if (spritetab[k].lotag == 19 && spritetab[k].hitag == e.hitag) {
            actortab[i].counter = 0;
            break;
        }
}

void kind11_swinging_door(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    const sectorrec& sec = sectortab[e.sector];
    if (a.aipointer > 0) {
        a.aipointer--;
        return;
    }
    if (a.actionpointer == 0) return;
    const int32_t k = wmul(e.vely >> 3, a.actionframe);   // w3 is saved state: any value
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls && w < wallcount; w++) {
        for (int16_t s = statlisthead[STAT_ACTOR]; s >= 0; s = statlistnext[s]) {
            const spriterec& m = spritetab[s];
            if (m.extravalue > 0 && sprite_is_enemy(m) && wall_touches_box(m.locx, m.locy, w, 256) == 1) return;
        }
        for (int16_t s = statlisthead[STAT_PLAYER]; s >= 0; s = statlistnext[s]) {
            const spriterec& m = spritetab[s];
            if (m.parent >= 0 && wall_touches_box(m.locx, m.locy, w, 144) == 1) {
                a.aipointer = 8;
                a.actioncount = wsub(a.actioncount, k);
                a.actionpointer = wsub(a.actionpointer, k);
                move_sector_and_self(i);
                return;
            }
        }
    }
    a.actioncount = wadd(a.actioncount, k);
    a.actionpointer = wadd(a.actionpointer, k);
    move_sector_and_self(i);
    if (a.actionpointer <= -511 || a.actionpointer >= 512) {
        a.actionpointer = 0;
        a.actioncount &= ~0xFF;
        move_sector_and_self(i);
    }
}

void kind15_sliding_door(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    if (a.actionpointer == 0) return;
    e.velx = 16;
    if (a.actionpointer == 1) {
        if (a.actionframe < (e.vely >> 3)) {
            a.actionframe++;
            move_sector_and_self(i);
        } else {
            a.actionpointer = 0;
            trigger_sector_sound(e.sector, i);
        }
    } else if (a.actionpointer == 2) {
        if (a.actionframe > 0) {
            a.actionframe--;
            move_sector_and_self(i);
        } else {
            a.actionpointer = 0;
            trigger_sector_sound(e.sector, i);
        }
    } else {
        move_sector_and_self(i);
    }
}

bool conveyor_skips(int16_t k) {
    const int16_t t = spritetab[k].tile;
    if ((t >= 634 && t <= 637) || (t >= 4525 && t <= 4528) || (t >= 1222 && t <= 1225)) return true;
    return tile_is_switch(k);
}

void kind24_conveyor(int16_t i) {
    spriterec& e = spritetab[i];
    sectorrec& sec = sectortab[e.sector];
    if (actortab[i].actionpointer != 0) return;
    const int32_t dx = mulscale(cos_of(e.angle), e.vely, 18), dy = mulscale(sin_of(e.angle), e.vely, 18);
    each_sector_sprite(e.sector, [&](int16_t k) {
        spriterec& s = spritetab[k];
        if (s.velz < 0) return;
        bool push = false;
        switch (s.status) {
        case STAT_PLAIN: case STAT_ACTOR: push = true; break;
        case 5:
            switch (s.tile) {
            case 550: case 672: case 673: case 674: case 952: case 1226:
            case 2296: case 2297: case 2298: case 2299: case 4389:
                s.xscale = s.yscale = 0;
                return;
            case 2567: return;
            default: push = s.tile != 2566; break;
            }
            break;
        case 6: push = s.tile != 2566; break;
        default: break;
        }
        if (!push || conveyor_skips(k)) return;
        if ((int64_t)actortab[k].floorheight - s.locz >= 4096) return;
        sprite_prev_here(k);
        move_sprite_to(k, wadd(s.locx, dx >> 2), wadd(s.locy, dy >> 2), s.locz);
        if (s.status == STAT_DORMANT && sector_in_map(s.sector) && (sectortab[s.sector].floorflags & SECTOR_SLOPED))
            apply_actor_gravity(k);
    });
    if (myconnectindex >= 0 && myconnectindex < MAXNETPLAYERS) {
        const playerrec& pl = playertab[myconnectindex];
        if (pl.cursector == e.sector && pl.onground && (int64_t)pl.floorheight - pl.locz < 12032) {
            conveyorpushx = wadd(conveyorpushx, dx * 8);
            conveyorpushy = wadd(conveyorpushy, dy * 8);
        }
    }
    sec.floorxpan = (uint8_t)(sec.floorxpan + (e.vely >> 7));
}

// Shift of trains and lift cars: players whose sprite is in the sector,
// their starts, and the sector's sprites go along by (dx, dy).
void carry_along(int16_t i, int32_t dx, int32_t dy) {
    const spriterec& e = spritetab[i];
    const bool multi = netplayercount > 1;
    for (int n = 0; n < playerstartcount && n < MAXPLAYERSTARTS; n++)
        if (playerstarts[n].sector == e.sector) {
            playerstarts[n].x = wadd(playerstarts[n].x, dx);
            playerstarts[n].y = wadd(playerstarts[n].y, dy);
        }
    each_player([&](int16_t p) {
        playerrec& pl = playertab[p];
        if (!sprite_in_use(pl.spriteindex) || spritetab[pl.spriteindex].sector != e.sector) return;
        shift_player(pl, dx, dy, multi);
    });
    each_sector_sprite(e.sector, [&](int16_t k) {
        spriterec& s = spritetab[k];
        if (s.tile == TILE_EFFECTOR1 || s.tile == TILE_LOCATOR) return;
        if (!multi) sprite_prev_here(k);
        move_sprite_to(k, wadd(s.locx, dx), wadd(s.locy, dy), s.locz);
        if (multi) sprite_prev_here(k);
    });
}

void kind30_lift_car(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    const sectorrec& sec = sectortab[e.sector];
    // a goal that is no sprite (a damaged saved game) is no goal: without
    // one the states never run and the car would move on for ever
    if (!sprite_in_use(e.parent)) e.parent = -1;
    if (e.parent == -1) {
        a.actionframe = a.actionframe == 0 ? 1 : 0;
        e.parent = find_locator_by_tag((int16_t)a.actionframe, (int16_t)a.counter);
    } else {
        if (a.actionpointer == 1) {
            if (sprite_distance_2d(e.parent, i) < 1920) {
                a.actionpointer = 2;
            } else {
                if (e.velx == 0) operate_activators_by_tag((int16_t)wadd(e.hitag, a.actionframe == 0 ? 1 : 0), -1);
                if (e.velx < 256) e.velx = (int16_t)(e.velx + 16);
            }
        }
        if (a.actionpointer == 2) {
            const spriterec& g = spritetab[e.parent];
            if (approx_distance_2d(wsub(g.locx, e.locx), wsub(g.locy, e.locy)) < 129) e.velx = 0;
            if (e.velx < 1) {
                e.velx = 0;
                operate_activators_by_tag((int16_t)wadd(e.hitag, a.actionframe), -1);
                e.angle = (int16_t)((e.angle + 1024) & 2047);
                e.parent = -1;
                a.actionpointer = 0;
                toggle_force_fields_by_tag(i, e.hitag);
                each_sector_sprite(e.sector, [&](int16_t k) {
                    if (spritetab[k].tile != TILE_EFFECTOR1 && spritetab[k].tile != TILE_LOCATOR) sprite_prev_here(k);
                });
            } else {
                e.velx = (int16_t)(e.velx - 16);
            }
        }
    }
    if (e.velx == 0) return;
    const bool low = (int64_t)sec.floorheight - sec.ceilheight < LOW_SECTOR;
    if (low) crush_check(i, false);
    const int32_t dx = mulscale(cos_of(e.angle), e.velx, 14), dy = mulscale(sin_of(e.angle), e.velx, 14);
    carry_along(i, dx, dy);
    move_sector_and_self(i);
    if (low) {
        crush_check(i, true);
        enemy_squash(i, 24);
    }
}


// Fires `tile` from effector i with its angle turned toward player p for the
// shot only.
void fire_at_player(int16_t i, int16_t p, int16_t tile) {
    if (p < 0 || p >= MAXNETPLAYERS) return;
    spriterec& e = spritetab[i];
    const int16_t keep = e.angle;
    e.angle = (int16_t)vector_angle(wsub(playertab[p].locx, e.locx), wsub(playertab[p].locy, e.locy));
    fire_weapon_shot(i, tile);
    e.angle = keep;
}

// The shift of quakes: in a network game the sprites' previous positions are
// the new ones, so the picture does not smear.
void shift_sprite(int16_t k, int32_t dx, int32_t dy) {
    const spriterec& s = spritetab[k];
    move_sprite_to(k, wadd(s.locx, dx), wadd(s.locy, dy), s.locz);
    if (netplayercount > 1) sprite_prev_here(k);
}

// Earthquake: after its start delay it shakes the floor toward its stored
// slope and drifts the sector and what stands in it for 96 tics, then ends.
void kind2_earthquake(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    if (a.actionpointer > 0 && a.counter == 0) {
        if (a.actionpointer < e.hitag) a.actionpointer++;
        else a.counter = 1;
    }
    if (a.counter < 1) return;
    // a count past 96 (a saved game may hold any) ends it without wrapping
    a.counter = a.counter > 96 ? 97 : a.counter + 1;
    e.velx = 3;
    if (a.counter > 96) {
        a.counter = -1;
        a.actionpointer = -1;
        remove_sprite(i);
        return;
    }
    if ((a.counter & 31) == 8) {
        quaketimer = 48;
        if (viewedplayer >= 0 && viewedplayer < MAXNETPLAYERS && sprite_in_use(playertab[viewedplayer].spriteindex))
            emit_sound_at_sprite(81, playertab[viewedplayer].spriteindex);
    }
    const int32_t goal = a.aipointer, slope = sec.floorslope;
    int32_t next = klabs(wsub(slope, goal)) > 7 ? slope + (goal > slope ? 16 : -16) : goal;
    sec.floorslope = (int16_t)(next < INT16_MIN ? INT16_MIN : next > INT16_MAX ? INT16_MAX : next);
    const int32_t dx = mulscale(cos_of(e.angle), e.velx, 14), dy = mulscale(sin_of(e.angle), e.velx, 14);
    const bool multi = netplayercount > 1;
    each_player([&](int16_t p) {
        playerrec& pl = playertab[p];
        if (pl.cursector != e.sector || !pl.onground) return;
        shift_player(pl, dx, dy, multi);
    });
    each_sector_sprite(e.sector, [&](int16_t k) {
        if (k != i && spritetab[k].tile != TILE_EFFECTOR1) shift_sprite(k, dx, dy);
    });
    move_sector_and_self(i);
}

// Flying sector: hunts the nearest player from locator to locator, firing
// when close, turning its own face toward the player, and rising after its
// fifth hit. Its ceiling and that of sector w0 move with it.
void kind5_flying_sector(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    int32_t dist = 0;
    const int16_t p = find_nearest_player(i, &dist);
    const bool haveplayer = p >= 0 && p < MAXNETPLAYERS;
    if (haveplayer && dist < 8192) fire_at_player(i, p, 1625);
    if (e.status != STAT_EFFECTOR) return;
    if (e.parent == -1) {
        a.actionpointer = 0;
        int64_t bestd = INT64_MAX;   // the estimate may sit at INT32_MAX: its + 1 must not wrap
        int16_t best = -1;
        const spriterec* target = haveplayer && sprite_in_use(playertab[p].spriteindex) ? &spritetab[playertab[p].spriteindex] : &e;
        // locators numbered 0, 1, 2 ... in any sector; the count is bounded by the sprite table
        for (int32_t n = 0; n < MAXSPRITES; n++) {
            const int16_t l = find_locator_by_tag((int16_t)n, -1);
            if (l < 0) break;
            a.actionpointer = n + 1;
            const int64_t d = (int64_t)approx_distance_2d(wsub(spritetab[l].locx, target->locx), wsub(spritetab[l].locy, target->locy)) + 1;
            if (d < bestd) bestd = d, best = l;
        }
        if (best < 0) {
            e.velx = 0;   // no locators: it hovers where it is
            return;
        }
        e.parent = best;
        e.velz = (int16_t)(sign_of(wsub(spritetab[best].locz, e.locz)) * 16);
    }
    if (!sprite_in_use(e.parent)) {
        e.parent = -1;
        return;
    }
    const spriterec& goal = spritetab[e.parent];
    if (sprite_distance_2d(e.parent, i) < 1024) {
        e.parent = -1;
        return;
    }
    e.velx = 256;
    const int32_t turn = angle_difference(e.angle, vector_angle(wsub(goal.locx, e.locx), wsub(goal.locy, e.locy))) >> 3;
    e.angle = (int16_t)((e.angle + turn) & 2047);
    sectorrec& sec = sectortab[e.sector];
    if ((engine_random() & 0xFF00) <= 0xDE00) {
        const int32_t face = haveplayer ? vector_angle(wsub(playertab[p].locx, e.locx), wsub(playertab[p].locy, e.locy)) : wadd(a.actioncount, 512);
        a.actioncount = wadd(a.actioncount, angle_difference(wadd(a.actioncount, 512), face) >> 2);
        sec.ceilshadelevel = 0;
    } else {
        a.actioncount = wadd(a.actioncount, turn);
        sec.ceilshadelevel = 127;
    }
    if (take_pending_hit(i) >= 0) {
        a.actionframe = wadd(a.actionframe, 1);
        if (a.actionframe == 5) {
            e.velz = (int16_t)wadd(e.velz, 1024);
            player_set_quote(7, myconnectindex, 0);
        }
    }
    sec.ceilheight = wadd(sec.ceilheight, e.velz);
    e.locz = wadd(e.locz, e.velz);
    if (sector_in_map(a.counter) && a.counter != e.sector)
        sectortab[a.counter].ceilheight = wadd(sectortab[a.counter].ceilheight, e.velz);
    move_sector_and_self(i);
}

// Sliding wall pair: the first points of two walls slide along the angle
// (out for command 1, back for any other) while the sector's sprites and
// grounded players go along, until the travel (vely) or the rest is reached.
void kind20_sliding_walls(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    if (a.counter == 0) return;
    e.velx = a.counter == 1 ? 8 : -8;
    a.actionframe = wadd(a.actionframe, e.velx);
    const int32_t dx = mulscale(cos_of(e.angle), e.velx, 14), dy = mulscale(sin_of(e.angle), e.velx, 14);
    if (a.actionframe <= 0 || (e.vely & ~63) <= (a.actionframe & ~63)) {
        a.counter = 0;
        trigger_sector_sound(e.sector, i);
        return;
    }
    place_effector(i, wadd(e.locx, dx), wadd(e.locy, dy), e.locz);
    each_sector_sprite(e.sector, [&](int16_t k) {
        const spriterec& s = spritetab[k];
        if (s.status == STAT_EFFECTOR || s.velz != 0) return;
        move_sprite_to(k, wadd(s.locx, dx), wadd(s.locy, dy), s.locz);
        if (s.status == STAT_DORMANT && sector_in_map(s.sector) && (sectortab[s.sector].floorflags & SECTOR_SLOPED))
            apply_actor_gravity(k);
    });
    // the two wall indices are effector state (a saved game restores them): only walls of this sector move
    for (const int32_t w : {a.movepointer, a.actioncount})
        if (w >= sec.firstwall && w < sec.firstwall + sec.walls && w < wallcount)
            move_wall_vertex((int16_t)w, wadd(walltab[w].locx, dx), wadd(walltab[w].locy, dy));
    each_player([&](int16_t p) {
        playerrec& pl = playertab[p];
        if (pl.cursector != e.sector || !pl.onground) return;
        pl.locx = wadd(pl.locx, dx);
        pl.locy = wadd(pl.locy, dy);
        pl.prevx = wadd(pl.prevx, dx);
        pl.prevy = wadd(pl.prevy, dy);
        if (sprite_in_use(pl.spriteindex)) move_sprite_to(pl.spriteindex, pl.locx, pl.locy, wadd(pl.locz, 9728));
    });
    sec.floorxpan = (uint8_t)(sec.floorxpan - (dx >> 3));
    sec.ceilxpan = (uint8_t)(sec.ceilxpan - (dx >> 3));
    sec.floorypan = (uint8_t)(sec.floorypan - (dy >> 3));
    sec.ceilypan = (uint8_t)(sec.ceilypan - (dy >> 3));
}

// Moving floor steps: the sector slides 32 units a tic along its angle and
// its floor moves by velz for seven tics, then both spring back on the eighth.
void kind26_moving_steps(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[e.sector];
    e.velx = 32;
    e.shadelevel = (int8_t)(e.shadelevel + 1);
    const int32_t dx = mulscale(cos_of(e.angle), 32, 14), dy = mulscale(sin_of(e.angle), 32, 14);
    if (e.shadelevel < 8) {
        sec.floorheight = wadd(sec.floorheight, e.velz);
    } else {
        e.shadelevel = 0;
        e.locx = a.actionframe;
        e.locy = a.actionpointer;
        sec.floorheight = wsub(sec.floorheight, 7 * e.velz);
    }
    // unlike the other carried sprites, these keep their previous position in
    // every game: the sector springs back every eighth tic
    each_sector_sprite(e.sector, [&](int16_t k) {
        const spriterec& sp = spritetab[k];
        if (sp.status != STAT_EFFECTOR && sp.status != STAT_PLAYER)
            move_sprite_to(k, wadd(sp.locx, dx), wadd(sp.locy, dy), wadd(sp.locz, e.velz));
    });
    if (myconnectindex >= 0 && myconnectindex < MAXNETPLAYERS) {
        const playerrec& pl = playertab[myconnectindex];
        if (sprite_in_use(pl.spriteindex) && spritetab[pl.spriteindex].sector == e.sector && pl.onground) {
            conveyorpushx = wadd(conveyorpushx, dx * 32);
            conveyorpushy = wadd(conveyorpushy, dy * 32);
        }
    }
    each_player([&](int16_t p) {
        playerrec& pl = playertab[p];
        if (pl.onground && sprite_in_use(pl.spriteindex) && spritetab[pl.spriteindex].sector == e.sector)
            pl.locz = wadd(pl.locz, e.velz);
    });
    move_sector_and_self(i);
}

// A train at full speed under an open sky may fire at the nearest player;
// elsewhere it keeps its rolling sound going, and stops it when slow.
void train_fire_and_sound(int16_t i) {
    const spriterec& e = spritetab[i];
    const sectorrec& sec = sectortab[e.sector];
    const int32_t sound = actortab[i].lastseenx;
    const bool sky = (sec.floorflags & SECTOR_PARALLAX) || (sec.ceilflags & SECTOR_PARALLAX);
    if (e.velx == sec.extravalue) {
        if (sky) {
            if (gameoptions.activenomonsters == 0 && sec.floorpalette == 0 && (sec.floorflags & SECTOR_PARALLAX) &&
                (engine_random() & 0xFF00) > 0xF600) {
                int32_t dist = 0;
                const int16_t p = find_nearest_player(i, &dist);
                if (dist < 20480) fire_at_player(i, p, 2605);
            }
        } else if (sound_voice_count(sound) == 0) {
            emit_sound_at_sprite(sound, i);
        }
    } else if (e.velx <= 64 && !sky) {
        halt_sound(sound);
    }
}

// Trains (kind 6 the engine, 14 its cars) run from locator to locator of
// their locator sector w0; a missing locator stops the train (a map fault).
void kind6_train(int16_t i) {
    spriterec& e = spritetab[i];
    actorrec& a = actortab[i];
    const sectorrec& sec = sectortab[e.sector];
    if (e.lotag == 6) {
        const int32_t d = sec.extravalue;
        if (a.actionpointer < 1) {
            e.velx = (int16_t)d;
        } else {
            const int32_t c = --a.actionpointer;
            if (c >= d - (d >> 3)) e.velx = (int16_t)(e.velx - (d >> 5));
            if (c > (d >> 1) - 1 && c < d - (d >> 3)) e.velx = 0;
            if (c < (d >> 1)) e.velx = (int16_t)(e.velx + (d >> 5));
            if (c < (d >> 1) - (d >> 3)) {
                a.actionpointer = 0;
                e.velx = (int16_t)d;
            }
        }
        for (int16_t j = statlisthead[STAT_EFFECTOR]; j >= 0; j = statlistnext[j]) {
            spriterec& car = spritetab[j];
            if (car.lotag != 14 || car.hitag != e.hitag || actortab[j].counter != a.counter) continue;
            car.velx = e.velx;
            const int32_t gap = sprite_distance_3d(j, i);
            if (actortab[j].aipointer == 0) actortab[j].aipointer = gap;
            int32_t sgn = gap > actortab[j].aipointer ? 1 : gap < actortab[j].aipointer ? -1 : 0;
            if (car.extravalue != 0) sgn = -sgn;
            e.velx = (int16_t)(e.velx + sgn);
            actortab[j].actionpointer = a.actionpointer;
        }
    }
    if (e.parent == -1) e.parent = find_locator_by_tag((int16_t)a.actionframe, (int16_t)a.counter);
    if (!sprite_in_use(e.parent)) {
        e.parent = -1;
        e.velx = 0;
        return;
    }
    {
        const spriterec& loc = spritetab[e.parent];
        if ((int64_t)approx_distance_2d(wsub(loc.locx, e.locx), wsub(loc.locy, e.locy)) + 1 < 1024) {
            if (e.lotag == 6 && (loc.hitag & 1)) a.actionpointer = sec.extravalue;
            a.actionframe = wadd(a.actionframe, 1);
            e.parent = find_locator_by_tag((int16_t)a.actionframe, (int16_t)a.counter);
            if (e.parent == -1) {
                a.actionframe = 0;
                e.parent = find_locator_by_tag(0, (int16_t)a.counter);
            }
            if (e.parent == -1) return;
        }
    }
    if (e.velx == 0) return;
    const spriterec& loc = spritetab[e.parent];
    const int32_t d = angle_difference(e.angle, vector_angle(wsub(loc.locx, e.locx), wsub(loc.locy, e.locy))) >> 3;
    a.actioncount = wadd(a.actioncount, d);
    e.angle = (int16_t)((e.angle + d) & 2047);
    train_fire_and_sound(i);
    if (spritetab[i].status != STAT_EFFECTOR) return;
    const bool low = (int64_t)sec.floorheight - sec.ceilheight < LOW_SECTOR;
    if (e.velx > 191 && low) crush_check(i, false);
    const int32_t dx = mulscale(cos_of(e.angle), e.velx, 14), dy = mulscale(sin_of(e.angle), e.velx, 14);
    const bool multi = netplayercount > 1;
    each_player([&](int16_t p) {
        playerrec& pl = playertab[p];
        if (sector_in_map(pl.cursector) && sectortab[pl.cursector].lotag == 2) return;
        for (int n = 0; n < playerstartcount && n < MAXPLAYERSTARTS; n++)
            if (n == p && playerstarts[n].sector == e.sector) {
                playerstarts[n].x = wadd(playerstarts[n].x, dx);
                playerstarts[n].y = wadd(playerstarts[n].y, dy);
            }
        if (!sprite_in_use(pl.spriteindex) || spritetab[pl.spriteindex].sector != e.sector) return;
        int32_t nx, ny;
        rotate_around_pivot(e.locx, e.locy, pl.locx, pl.locy, d, &nx, &ny);
        pl.locx = nx;
        pl.locy = ny;
        shift_player(pl, dx, dy, multi);
        pl.angle = (int16_t)((pl.angle + d) & 2047);
        if (spritetab[pl.spriteindex].extravalue <= 0)
            move_sprite_to(pl.spriteindex, pl.locx, pl.locy, spritetab[pl.spriteindex].locz);
    });
    each_sector_sprite(e.sector, [&](int16_t k) {
        spriterec& s = spritetab[k];
        if (s.status == STAT_PLAYER || s.tile == TILE_EFFECTOR1 || s.tile == TILE_LOCATOR) return;
        if (sectortab[s.sector].lotag == 2) return;
        int32_t nx, ny;
        rotate_around_pivot(e.locx, e.locy, s.locx, s.locy, d, &nx, &ny);
        s.angle = (int16_t)((s.angle + d) & 2047);
        move_sprite_to(k, wadd(nx, dx), wadd(ny, dy), s.locz);
        if (multi) sprite_prev_here(k);
    });
    move_sector_and_self(i);
    if (low) {
        if (e.velx > 191) crush_check(i, true);
        enemy_squash(i, 72);
    }
}

}  // namespace

void tick_sector_effectors() {
    conveyorpushx = conveyorpushy = 0;
    for (int16_t i = statlisthead[STAT_EFFECTOR]; i >= 0;) {
        const int16_t next = statlistnext[i];
        const spriterec& e = spritetab[i];
        // a negative kind compares as a huge one and has no step
        if (sector_in_map(e.sector) && (uint32_t)(int32_t)e.lotag <= 131) {
            switch (e.lotag) {
            case 0: kind0_turning(i); break;
            case 1: kind1_pivot(i); break;
            case 2: kind2_earthquake(i); break;
            case 5: kind5_flying_sector(i); break;
            case 6: case 14: kind6_train(i); break;
            case 11: kind11_swinging_door(i); break;
            case 15: kind15_sliding_door(i); break;
            case 20: kind20_sliding_walls(i); break;
            case 24: case 34: kind24_conveyor(i); break;
            case 26: kind26_moving_steps(i); break;
            case 30: kind30_lift_car(i); break;
            default: tick_effector_light_kind(i); break;
            }
        }
        i = next;
    }
    tick_effector_slopes();
}
