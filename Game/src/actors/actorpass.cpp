// The dormant pass (list 2) and the actor pass (list 1) with the built-in
// behaviours of the game's own explosives, machines, objects and effects.
// Called once per tic each by the tic runner. Dormant sprites cost one
// nearest-player search a tic and, now and then, a line of sight; awake
// actors cost their behaviour, their script and their movement.
//
// The actor pass walks the sprites that were on list 1 when it began, in list
// order, each at most once: a sprite deleted or moved to another list before
// its turn is passed over, and sprites that join list 1 during the pass (new
// or woken ones) wait for the next tic. That is what a walk of the linked
// list gives when nothing but the running sprite leaves the list; here it
// also holds when a behaviour, a script or a hit handler deletes other
// sprites, the next one included, so the walk never follows a freed slot.
#include "actors/actorpass.h"

#include <cstring>

#include "actors/actor.h"
#include "actors/actor_hooks.h"
#include "actors/actor_move.h"
#include "actors/enemies.h"
#include "actors/spawn.h"
#include "collision/clipmove.h"
#include "collision/hitscan.h"
#include "fixmath.h"
#include "geometry.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "player/items.h"
#include "player/weapons.h"
#include "script/interp.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "sectors/sectorops.h"
#include "sectors/switches.h"
#include "shell/gameoptions.h"
#include "sim/ticrunner.h"
#include "tables.h"
#include "weapons/hiteffects.h"

uint8_t enemymode;

namespace {

// Timer ticks per game tic: `tickrate` / `ticksperframe` = 120 / 26.
constexpr int32_t TICTICKS = 4;
constexpr int32_t WAKEDISTANCE = 30000;
constexpr uint32_t BUTTON_OPEN = 1u << 29;

// Tiles that wake to the standing-object list instead of the actor list.
constexpr int16_t wakestandingtiles[] = {904, 1026, 1062, 1227, 1228, 1229, 1232, 1238, 1240, 1390, 2566,
                                         4580, 4581, 4582};

bool player_slot(int32_t p) { return p >= 0 && p < MAXPLAYERS; }

int32_t cos_of(int32_t a) { return sinelookup[(a + 512) & 2047]; }
int32_t sin_of(int32_t a) { return sinelookup[a & 2047]; }
int32_t along(int32_t speed, int32_t trig) { return clamp32(((int64_t)speed * trig) >> 14); }

bool tile_in(int32_t tile, std::initializer_list<int32_t> tiles) {
    for (int32_t t : tiles)
        if (t == tile) return true;
    return false;
}

void sound_at(int32_t sound, int16_t sprite) {
    if (hook_emit_sound_at_sprite) hook_emit_sound_at_sprite(sound, sprite);
}

// The sprite of a player, or -1 when the player has none in the world.
int16_t player_sprite(int32_t p) {
    if (!player_slot(p)) return -1;
    int16_t s = playertab[p].spriteindex;
    return sprite_in_use(s) ? s : -1;
}


bool voice_playing(int32_t sound) { return hook_sound_is_playing && hook_sound_is_playing(sound); }

// Removes the sprite from both lists; its tic ends with the caller's return.
void delete_sprite(int16_t i) { remove_sprite(i); }

// A spawned sprite, or -1 when the parent has left the world.
int16_t spawn_at(int16_t parent, int16_t tile) {
    if (!sprite_in_use(parent) || !sector_in_map(spritetab[parent].sector)) return -1;
    return spawn_sprite(parent, tile);
}

// ---------------------------------------------------------------- 578, 1088

// The sprite of the machine's sector that its blow-up takes with it: the
// first one that is neither the machine nor a player, nor a sprite that
// drives the level (effectors, locators, activators, transporters, ambient
// sounds and respawn markers).
int16_t machine_victim(int16_t i) {
    for (int16_t k = sectlisthead[spritetab[i].sector]; k >= 0; k = sectlistnext[k]) {
        const spriterec& s = spritetab[k];
        if (k == i || s.tile == TILE_PLAYER) continue;
        if (tile_in(s.status, {STAT_EFFECTOR, STAT_LOCATOR, STAT_ACTIVATOR, STAT_TRANSPORTER, STAT_PLAYER,
                               STAT_AMBIENT}))
            continue;
        return k;
    }
    return -1;
}

void tick_machine(int16_t i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    if (a.actionpointer == 1) {   // w4: spent
        for (int16_t k = sectlisthead[s.sector]; k >= 0; k = sectlistnext[k]) {
            spriterec& o = spritetab[k];
            if (o.tile == 1 && o.lotag == 1) o.lotag = o.hitag = -1;
            else if (o.tile == 578) o.tile = 579;
            else if (o.tile == 1088) o.tile = 1096;
            else if (o.tile == 580 || o.tile == 1092) o.cstat = SPRITE_INVISIBLE;
        }
        return;
    }
    if (a.movepointer < 20) {   // w1
        a.actioncount = (a.actioncount + 1) & 3;
        int32_t d;
        int16_t p = find_nearest_player(i, &d);
        if (d < 4096) {
            a.counter = wadd(a.counter, 128);
            a.actionframe = 1;
            if ((engine_random() & 255) < 16) {
                int16_t ps = player_sprite(p);
                if (ps >= 0) {
                    if (!voice_playing(211)) sound_at(211, ps);
                    sound_at(21, i);
                    playerrec& pl = playertab[p];
                    pl.tintamount = 32;
                    pl.tintred = 32;
                    pl.tintgreen = pl.tintblue = 0;
                    spritetab[ps].extravalue = (int16_t)(spritetab[ps].extravalue - 1);
                }
            }
        } else {
            a.actionframe = 0;
        }
        if (a.movepointer != 0) {
            const int32_t old = a.movepointer;
            a.movepointer = old + 1;
            a.actionpointer = s.locz;
            const sectorrec& sec = sectortab[s.sector];
            int64_t room = (int64_t)sec.floorheight - sec.ceilheight;
            int32_t r = engine_random();
            s.locz = room > 0 ? (int32_t)(sec.ceilheight + r % room) : sec.ceilheight;
            if (old == 2) {
                int32_t dmg = wmul(4, impactdamage);
                blast_damage(i, 4096, dmg, dmg, dmg, dmg);
                for (int16_t k = statlisthead[STAT_STANDING]; k >= 0; k = statlistnext[k])
                    if (spritetab[k].tile == 8 && spritetab[k].hitag == s.hitag && spritetab[k].vely == 0)
                        spritetab[k].vely = 1;
            } else if (old == 3 || old == 6 || old == 9 || old == 14) {
                int16_t k = machine_victim(i);
                if (k >= 0) delete_sprite(k);
            }
            throw_actor_pieces(i, 16);
            s.locz = a.actionpointer;
        } else if (take_pending_hit(i) >= 0) {
            throw_actor_pieces(i, 32);
            if (s.extravalue < 0) a.movepointer = 1;
        }
    }
    if (a.movepointer >= 20) a.actionpointer = 1;
}

// ---------------------------------------------------------------- 621

// The sweep runs over 4h steps of w1: +8 a tic below h, -8 below 3h, +8
// below 4h, then back to 8 with a +16. From the second sweep on the turns
// add up to nothing, so the camera keeps its heading.
void tick_camera(int16_t i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    if (a.counter != 0) return;
    a.movepointer = wadd(a.movepointer, 8);
    if (tile621takeshits && a.pendingdamage >= 0) {
        if (take_pending_hit(i) >= 0) {
            a.counter = 1;
            s.cstat = SPRITE_INVISIBLE;
            throw_actor_pieces(i, 5);
        }
        return;
    }
    const int32_t h = s.hitag;
    if (h < 1) return;
    const int32_t w1 = a.movepointer;
    int32_t turn;
    if (w1 < h) turn = 8;
    else if (w1 < 3 * h) turn = -8;
    else if (w1 < 4 * h) turn = 8;
    else {
        a.movepointer = 8;
        turn = 16;
    }
    s.angle = (int16_t)((s.angle + turn) & 2047);
}

// ---------------------------------------------------------------- 901, 902

// Distance and bearing from player p's position to the sprite.
int32_t player_distance(const playerrec& pl, const spriterec& s) {
    return approx_distance_2d(wsub(s.locx, pl.locx), wsub(s.locy, pl.locy));
}
int32_t bearing_from_player(const playerrec& pl, const spriterec& s) {
    return vector_angle(wsub(s.locx, pl.locx), wsub(s.locy, pl.locy));
}

// True when another rolling object on list 1 lies nearer to the player in
// the direction the player faces.
bool other_roller_in_the_way(int16_t i, const playerrec& pl, int32_t dist) {
    for (int16_t k = statlisthead[STAT_ACTOR]; k >= 0; k = statlistnext[k]) {
        const spriterec& o = spritetab[k];
        if (k == i || (o.tile != 901 && o.tile != 902)) continue;
        int32_t diff = angle_difference(pl.angle, bearing_from_player(pl, o));
        if (diff >= -63 && diff <= 63 && player_distance(pl, o) < dist) return true;
    }
    return false;
}

// False when the object was swallowed (deleted).
bool tick_roller(int16_t i) {
    spriterec& s = spritetab[i];
    if (s.velx > 0) {
        for (int16_t k = statlisthead[STAT_PLAIN]; k >= 0; k = statlistnext[k]) {
            const spriterec& o = spritetab[k];
            if (o.tile == 903 && (int64_t)approx_distance_2d(wsub(o.locx, s.locx), wsub(o.locy, s.locy)) + 1 < 52) {
                delete_sprite(i);
                return false;
            }
        }
        int32_t xv = wmul((int32_t)(((int64_t)s.velx * cos_of(s.angle)) >> 3) & ~2047, TICTICKS);
        int32_t yv = wmul((int32_t)(((int64_t)s.velx * sin_of(s.angle)) >> 3) & ~2047, TICTICKS);
        int32_t x = s.locx, y = s.locy;
        int16_t sect = s.sector;
        int32_t hit = move_with_clipping(&x, &y, s.locz, &sect, xv, yv, 24, 1024, 1024, 0x1000040);
        s.locx = x;
        s.locy = y;
        if (sector_in_map(sect) && sect != s.sector) relink_sprite_sector(i, sect);
        if (hit != 0 && hit_kind(hit) == HIT_WALL) {
            int32_t w = hit_index(hit);
            if (w >= 0 && w < wallcount) {
                // a wall without a next point turns nothing
                if (walltab[w].nextpoint >= 0 && walltab[w].nextpoint < wallcount)
                    s.angle = (int16_t)((2 * wall_angle(w) - s.angle) & 2047);
            }
        } else if (hit != 0 && hit_kind(hit) == HIT_SPRITE) {
            handle_sprite_hit((int16_t)hit_index(hit), i);
            if (!sprite_in_use(i) || spritetab[i].status != STAT_ACTOR) return false;
        }
        s.velx = (int16_t)(s.velx > 0 ? s.velx - 1 : 0);
        if (s.tile == 901) s.cstat = (uint16_t)((s.velx & 0xC) | 0x101);
        return true;
    }
    // At rest: the first player of the game who kicks it, else the first who pushes it.
    for (int p = playerlinkfirst; p >= 0 && p < MAXPLAYERS; p = playerlinknext[p]) {
        playerrec& pl = playertab[p];
        if (player_sprite(p) < 0) continue;
        int32_t dist = player_distance(pl, s);
        int32_t diff = angle_difference(pl.angle, bearing_from_player(pl, s));
        if (dist < 1596 && diff >= -63 && diff <= 63 && (ticinputs[p].buttons & BUTTON_OPEN) && pl.usekeystate == 1 &&
            !other_roller_in_the_way(i, pl, dist)) {
            s.velx = s.palette == 12 ? 164 : 140;
            s.angle = pl.angle;
            pl.usekeystate = 2;
            return true;
        }
    }
    for (int p = playerlinkfirst; p >= 0 && p < MAXPLAYERS; p = playerlinknext[p]) {
        const playerrec& pl = playertab[p];
        if (player_sprite(p) < 0) continue;
        if (player_distance(pl, s) < 512 && pl.cursector == s.sector) {
            s.angle = (int16_t)(bearing_from_player(pl, s) & 2047);
            s.velx = 48;
            return true;
        }
    }
    return true;
}

// ---------------------------------------------------------------- 26, 940, 1650

int32_t explosive_radius(int16_t tile) {
    if (tile == 940) return blastradius940;
    if (tile == 1650) return blastradius1650;
    return blastradius26;
}

// The health an explosive has when it appears: what spawning gives it.
int16_t explosive_start_health(int16_t tile) {
    if (tile == 940) return (int16_t)wmul(4, impactdamage);
    int32_t h = tile >= 0 && tile < MAXACTORTILES ? tileactorentry[tile] : 0;
    return h > 0 && h + HEADER_STRENGTH < script_code_end() ? (int16_t)scriptcode[h + HEADER_STRENGTH] : 0;
}

// A map item (its own parent) waits hidden for the respawn time when items
// respawn; anything else is deleted. False when it was deleted.
bool vanish_or_wait(int16_t i) {
    spriterec& s = spritetab[i];
    if (s.parent == i && gameoptions.activeitemrespawn == 1) {
        spawn_at(i, 3190);
        s.cstat = SPRITE_INVISIBLE;
        actortab[i].actioncount = itemrespawntime;   // w2
        return true;
    }
    delete_sprite(i);
    return false;
}

void arm(actorrec& a) {
    a.actionframe = 1;     // w3
    a.actionpointer = 0;   // w4
}

void detonate(int16_t i) {
    spriterec& s = spritetab[i];
    const int32_t h = s.extravalue;
    blast_damage(i, explosive_radius(s.tile), h / 4, h / 2, h - h / 4, h);
    if (!sprite_in_use(i)) return;
    spawn_at(i, 1890);
    if (s.velz == 0) spawn_at(i, 2219);
    sound_at(14, i);
    throw_actor_pieces(i, 8);
    vanish_or_wait(i);
}

bool player_already_took(const playerrec& pl, int16_t tile) {
    int n = pl.gotweapononcecount < MAXGOTWEAPONONCE ? pl.gotweapononcecount : MAXGOTWEAPONONCE;
    for (int k = 0; k < n; k++)
        if (pl.gotweapononce[k] == tile) return true;
    return false;
}

// A resting bomb picked up by its nearest player; false when it was deleted.
bool pick_up_bomb(int16_t i, int16_t p, int32_t d) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    int16_t ps = player_sprite(p);
    if (ps < 0 || d >= 788 || a.counter <= 7) return true;
    playerrec& pl = playertab[p];
    if (pl.ammo[5] >= maxammo[5] || !sector_in_map(pl.cursector)) return true;
    if (!line_of_sight(pl.locx, pl.locy, pl.locz, pl.cursector, s.locx, s.locy, wsub(s.locz, 2048), s.sector))
        return true;
    const bool match = gameoptions.matchmode >= 1 && gameoptions.gameplayercount > 1;
    const bool mapbomb = s.parent == i;
    if (match && mapbomb) {
        if (player_already_took(pl, s.tile)) return true;
        // the list has room for 16 tiles; a full list takes no more
        if (pl.gotweapononcecount < 0 || pl.gotweapononcecount >= MAXGOTWEAPONONCE) return true;
        pl.gotweapononce[pl.gotweapononcecount++] = s.tile;
    }
    give_player_ammo(5, p, 1);
    sound_at(210, ps);
    if (!pl.ownedweapons[5] || s.parent == ps) give_player_weapon(p, 5);
    return vanish_or_wait(i);
}

void tick_explosive(int16_t i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    if (s.cstat & SPRITE_INVISIBLE) {   // waiting to respawn
        a.actioncount = wsub(a.actioncount, 1);
        if (a.actioncount <= 0) {
            sound_at(70, i);
            spawn_at(i, 1630);
            s.cstat = 0x101;
            s.extravalue = explosive_start_health(s.tile);
            s.velx = 0;
            a.counter = 0;
            a.actionframe = a.actionpointer = a.aipointer = 0;
            a.pendingdamage = -1;
        }
        return;
    }
    if (s.tile == 940 || s.tile == 1650) {
        int16_t k = spawn_at(i, 4095);
        if (k >= 0) actortab[k].counter = 3;
    }
    if (a.actionframe == 1) {   // armed: goes off on the second tic after
        a.actionpointer = wadd(a.actionpointer, 1);
        if (a.actionpointer >= 2) {
            detonate(i);
            return;
        }
    }
    int32_t d;
    int16_t p = find_nearest_player(i, &d);
    if (d < 1220) s.cstat &= (uint16_t)~0x101;
    else s.cstat |= 0x101;
    if (take_pending_hit(i) >= 0) {
        arm(a);
        s.velx = 0;
    }
    if (a.actionframe != 1) {
        const sectorrec& sec = sectortab[s.sector];
        if (s.tile == 26 || s.tile == 1650) {
            const int16_t before = s.velz;
            apply_actor_gravity(i);
            if (before > 0 && s.velz == 0 && sectortab[s.sector].lotag != 1 && s.vely < 3) {
                sound_at(13, i);
                int32_t v = (s.vely - 4) * 256;
                if (sectortab[s.sector].lotag == 2) v /= 4;
                s.velz = (int16_t)v;
                s.vely = (int16_t)(s.vely + 1);
            }
            if (s.locz < a.ceilheight) s.locz = wadd(a.ceilheight, 768);
        }
        int32_t hit = 0;
        if (s.velx != 0) {
            hit = step_sprite_with_collision(i, along(s.velx, cos_of(s.angle)), along(s.velx, sin_of(s.angle)), 0,
                                             CLIPMASK_MOVE);
            if (!sprite_in_use(i) || spritetab[i].status != STAT_ACTOR) return;
        }
        const sectorrec& now = sectortab[s.sector];
        if (now.lotag == 1) {
            if (a.aipointer == 0) {
                spawn_at(i, 1380);
                a.aipointer = 1;
            }
            s.locz = wadd(floor_height_at(s.sector, s.locx, s.locy), 8192);
        }
        (void)sec;
        s.velx = (int16_t)(s.velx - (now.lotag == 2 ? 15 : 5));
        if (s.velx < 0) s.velx = 0;
        if (s.velx & 8) s.cstat ^= SPRITE_XFLIP;
        if (hit_kind(hit) == HIT_WALL) {
            int32_t w = hit_index(hit);
            if (w >= 0 && w < wallcount) {
                handle_wall_hit(i, (int16_t)w, s.locx, s.locy, s.locz, s.tile);
                if (!sprite_in_use(i) || spritetab[i].status != STAT_ACTOR) return;
                // a wall without a next point turns nothing
                if (walltab[w].nextpoint >= 0 && walltab[w].nextpoint < wallcount)
                    s.angle = (int16_t)((2 * wall_angle(w) - s.angle) & 2047);
                s.velx = (int16_t)(s.velx >> 1);
            }
        }
        if ((s.tile == 940 || s.tile == 1650) && (hit != 0 || d < 844)) arm(a);
    }
    if (s.tile == 26 && a.actionframe != 1) {
        const int16_t thrower = s.parent;
        const bool thrown = thrower != i && sprite_in_use(thrower) && spritetab[thrower].tile == TILE_PLAYER;
        const int32_t tp = thrown ? spritetab[thrower].vely : -1;
        if (thrown && player_slot(tp) && playertab[tp].bombsout == 0) {
            arm(a);
        } else if (s.velx == 0 && s.velz == 0) {
            // a resting bomb, thrown or laid in the map, may be picked up
            if (!pick_up_bomb(i, p, d)) return;
            if (s.cstat & SPRITE_INVISIBLE) return;
        }
    }
    if (a.counter < 8) a.counter++;
}

// ---------------------------------------------------------------- the others

// False when the crawler was deleted.
bool tick_crawler(int16_t i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    apply_actor_gravity(i);
    int32_t hit = step_sprite_with_collision(i, along(s.velx, cos_of(s.angle)), along(s.velx, sin_of(s.angle)), 0,
                                             CLIPMASK_MOVE);
    if (!sprite_in_use(i) || spritetab[i].status != STAT_ACTOR) return false;
    if (hit != 0) {
        a.counter = wadd(a.counter, 1);
        if (a.counter >= 2) {
            delete_sprite(i);
            return false;
        }
        s.angle = (int16_t)(engine_random() & 2047);
    } else {
        if ((engine_random() & 255) < 3) sound_at(247, i);
        int32_t wiggle = sinelookup[a.counter & 7] + (engine_random() & 31) - 15;
        s.angle = (int16_t)((s.angle + wiggle) & 2047);
    }
    if (s.velx < 128) s.velx = (int16_t)(s.velx + 2 > 128 ? 128 : s.velx + 2);
    s.angle = (int16_t)((s.angle + (engine_random() & 3) - 6) & 2047);
    return true;
}

// False when the object blew up and was deleted.
bool tick_riser(int16_t i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    a.counter = wadd(a.counter, 1);
    s.locz = wadd(s.locz, s.velz);
    if (a.counter == 3) sound_at(232, i);
    if ((a.counter & 3) == 0) spawn_at(i, 1890);
    step_sprite_with_collision(i, along(s.velx, cos_of(s.angle)), along(s.velx, sin_of(s.angle)), 0, CLIPMASK_MOVE);
    if (!sprite_in_use(i) || spritetab[i].status != STAT_ACTOR) return false;
    if (a.counter >= 208) {
        if (hook_emit_sound_global) hook_emit_sound_global(9);
        throw_actor_pieces(i, 32);
        quaketimer = 16;
        delete_sprite(i);
        return false;
    }
    return true;
}

void tick_beam(int16_t i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    update_actor_floor_ceiling(i);
    int64_t d = ((int64_t)a.floorheight - a.ceilheight) >> 9;
    if (d > 255) d = 255;
    if (d < 0) d = 0;
    s.yscale = (uint8_t)d;
    s.locz = a.floorheight;
    int64_t x = 25 - d / 2;
    if (x > 48) x = 48;
    if (x < 8) x = 8;
    s.xscale = (uint8_t)x;
}

// The burst's children: 8 rings of 16, the rings from 448 below the level
// to 448 above it in steps of 128 (a sphere), each ring's 16 around.
void burst(int16_t i) {
    for (int ring = 0; ring < 8; ring++) {
        const int32_t up = ring * 128 - 448;
        for (int32_t around = 0; around < 2048; around += 128) {
            int16_t k = spawn_at(i, 2590);
            if (k < 0) return;
            spriterec& c = spritetab[k];
            c.angle = (int16_t)around;
            c.cstat = 385;
            c.velz = (int16_t)(sin_of(up) >> 5);
            c.velx = (int16_t)(cos_of(up) >> 9);
            c.clipdist = 64;
            c.parent = i;
        }
    }
}

// False when the burst ended and was deleted.
bool tick_burst(int16_t i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    if (s.vely == 0) {
        // once: the children are thrown on the first tic only
        s.vely = 1;
        burst(i);
    }
    if (a.movepointer < 1) {
        a.counter = wadd(a.counter, 1);
        if (a.counter >= 11) {
            for (int16_t k = statlisthead[STAT_EFFECT]; k >= 0; k = statlistnext[k])
                if (spritetab[k].tile == 2590 && spritetab[k].parent == i)
                    actortab[k].movepointer = (engine_random() & 63) + 1;
            a.movepointer = 64;
        }
        return true;
    }
    s.velz = (int16_t)(s.velz + 192 > 6144 ? 6144 : s.velz + 192);
    s.locz = wadd(s.locz, s.velz);
    int32_t floorz = floor_height_at(s.sector, s.locx, s.locy);
    if (s.locz > floorz) s.locz = floorz;
    a.movepointer -= 1;
    if (a.movepointer <= 0) {
        delete_sprite(i);
        return false;
    }
    return true;
}

// False when the effect ended and was deleted.
bool tick_respawn_effect(int16_t i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    a.counter = wadd(a.counter, 1);
    if (a.counter >= itemrespawntime) {
        delete_sprite(i);
        return false;
    }
    if (a.counter >= itemrespawntime - itemrespawntime / 4) s.tile = 3210;
    else if (a.counter >= itemrespawntime / 2) s.tile = 3200;
    apply_actor_gravity(i);
    return true;
}

void tick_target(int16_t i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    if (s.cstat & 0x20) {   // knocked down
        a.counter = wadd(a.counter, 1);
        if (a.counter >= 60) {
            a.counter = 0;
            s.cstat = 401;
            s.extravalue = 1;
        }
        return;
    }
    if (take_pending_hit(i) < 0) return;
    s.cstat = 160;
    for (int16_t k = statlisthead[STAT_ACTOR]; k >= 0; k = statlistnext[k]) {
        const spriterec& o = spritetab[k];
        if (k != i && o.tile == s.tile && o.lotag == s.lotag && !(o.cstat & 0x20)) return;
    }
    operate_activators_by_tag(s.lotag, -1);
    toggle_force_fields_by_tag(i, s.lotag);
    operate_master_switches_by_tag(s.lotag);
}

// The built-in behaviour of the sprite's tile. True when the common tail
// (the script) follows.
bool run_builtin(int16_t i) {
    const int16_t t = spritetab[i].tile;
    switch (t) {
    case 579: case 1096: return false;
    case 578: case 1088: tick_machine(i); return false;
    case 621: tick_camera(i); return false;
    case 901: case 902: return tick_roller(i);
    case 26: case 940: case 1650: tick_explosive(i); return false;
    case 1267: return tick_crawler(i);
    case 1346: case 2491: return tick_riser(i);
    case TILE_FLYER: tick_flyer(i); return false;
    case 2300: case 2309: tick_beam(i); return false;
    case 2590: tick_burst(i); return false;
    case 3190: case 3200: case 3210: return tick_respawn_effect(i);
    case 4359: case 4361: tick_target(i); return false;
    default:
        if (t >= TILE_CLINGER && t <= TILE_CLINGER_LAST) {
            tick_clinger(i);
            return false;
        }
        return true;
    }
}

// ---------------------------------------------------------------- the pass's walk

// Sprites of list 1 when the pass began, in list order. A sprite waits for
// its turn while its actor record's spare byte (`pad1`) is 1: the pass sets
// it at the start and clears it at each turn and at the end, so between tics
// it is always 0, as stored records keep it. Every new sprite's record starts
// from zero, so a slot freed and taken again during the pass holds a new
// sprite that is not run this tic.
int16_t passorder[MAXSPRITES];
int32_t passcount;

bool is_wake_standing(int16_t tile) {
    for (int16_t t : wakestandingtiles)
        if (t == tile) return true;
    return false;
}

}  // namespace

int8_t sector_light_shade(int16_t sector) {
    if (!sector_in_map(sector)) return 0;
    const sectorrec& sec = sectortab[sector];
    return (sec.ceilflags & SECTOR_PARALLAX) ? sec.ceilshadelevel : sec.floorshadelevel;
}

void throw_actor_pieces(int16_t sprite, int32_t count) {
    if (!sprite_in_use(sprite) || !sector_in_map(spritetab[sprite].sector)) return;
    const spriterec& s = spritetab[sprite];
    for (int32_t n = 0; n < count; n++) {
        int32_t tile = 2390 + (engine_random() & 15);
        int32_t x = wadd(s.locx, (engine_random() & 255) - 128);
        int32_t y = wadd(s.locy, (engine_random() & 255) - 128);
        int32_t z = wsub(wsub(s.locz, engine_random() & 8191), 2048);
        int32_t angle = engine_random() & 2047;
        int32_t velx = (engine_random() & 63) | 64;
        int32_t velz = -(engine_random() & 2047) - 512;
        insert_actor_sprite(s.sector, x, y, z, (int16_t)tile, -8, 48, 48, (int16_t)angle, (int16_t)velx,
                            (int16_t)velz, sprite, STAT_EFFECT);
    }
}

void wake_dormant_actors() {
    for (int16_t i = statlisthead[STAT_DORMANT], next; i >= 0; i = next) {
        next = statlistnext[i];
        spriterec& s = spritetab[i];
        int32_t d;
        int16_t p = find_nearest_player(i, &d);
        int16_t ps = player_sprite(p);
        const bool enemy = sprite_is_enemy(s);
        // a skipped sprite still takes its sector's light (an enemy's, below)
        const bool skip = ps < 0 || spritetab[ps].extravalue <= 0;
        if (!skip && d < WAKEDISTANCE && sector_in_map(s.sector)) {
            const playerrec& pl = playertab[p];
            actorrec& a = actortab[i];
            a.sleeptimer = (int16_t)(a.sleeptimer + 1);
            if (a.sleeptimer >= (d >> 8)) {
                bool seen;
                if (enemy) {
                    // a jittered point near the player, looked for twice
                    int32_t px = 0, py = 0;
                    int16_t psect = -1;
                    for (int tries = 0; tries < 2 && psect < 0; tries++) {
                        px = wadd(wsub(pl.prevx, engine_random() & 127), 64);
                        py = wadd(wsub(pl.prevy, engine_random() & 127), 64);
                        psect = pl.cursector;
                        find_point_sector(px, py, &psect);
                    }
                    if (psect < 0) {
                        s.shadelevel = sector_light_shade(s.sector);
                        continue;
                    }
                    int32_t sx = wadd(wsub(s.locx, engine_random() & 127), 64);
                    int32_t sy = wadd(wsub(s.locy, engine_random() & 127), 64);
                    int32_t sz = wsub(s.locz, engine_random() % 13312);
                    int32_t pz = wsub(pl.prevz, engine_random() & 8191);
                    seen = sector_in_map(pl.cursector) &&
                           line_of_sight(sx, sy, sz, s.sector, px, py, pz, pl.cursector);
                } else {
                    int32_t sz = wsub(s.locz, (engine_random() & 31) * 256);
                    int32_t pz = wsub(pl.prevz, (engine_random() & 31) * 256);
                    seen = sector_in_map(pl.cursector) &&
                           line_of_sight(s.locx, s.locy, sz, s.sector, pl.prevx, pl.prevy, pz, pl.cursector);
                }
                a.sleeptimer = 0;
                if (seen) {
                    if (is_wake_standing(s.tile)) {
                        s.shadelevel = sector_light_shade(s.sector);
                        relink_sprite_status(i, STAT_STANDING);
                    } else {
                        play_enemy_sighting_sound(i);
                        relink_sprite_status(i, STAT_ACTOR);
                    }
                }
            }
        }
        if (enemy) s.shadelevel = sector_light_shade(s.sector);
    }
}

bool run_actor_common_tail(int16_t i) {
    spriterec& s = spritetab[i];
    if (gameoptions.gameplayercount < 2 && sprite_is_enemy(s)) {
        if (enemymode == 1) {
            s.cstat = SPRITE_INVISIBLE;
            return false;
        }
        if (enemymode == 2) s.cstat = 0x101;
    }
    int32_t d;
    int16_t p = find_nearest_player(i, &d);
    run_actor_script(i, p, d);
    return true;
}

void tick_actors() {
    passcount = 0;
    for (int16_t i = statlisthead[STAT_ACTOR]; i >= 0 && passcount < MAXSPRITES; i = statlistnext[i]) {
        passorder[passcount++] = i;
        actortab[i].pad1 = 1;
    }
    for (int32_t n = 0; n < passcount; n++) {
        const int16_t i = passorder[n];
        if (actortab[i].pad1 != 1) continue;
        actortab[i].pad1 = 0;
        spriterec& s = spritetab[i];
        if (s.status != STAT_ACTOR) continue;
        if (s.xscale == 0 || !sector_in_map(s.sector)) {
            delete_sprite(i);
            continue;
        }
        actorrec& a = actortab[i];
        a.prevx = s.locx;
        a.prevy = s.locy;
        a.prevz = s.locz;
        if (!run_builtin(i)) continue;
        if (!sprite_in_use(i) || spritetab[i].status != STAT_ACTOR) continue;
        run_actor_common_tail(i);
    }
    // sprites that left list 1 before their turn
    for (int32_t n = 0; n < passcount; n++) actortab[passorder[n]].pad1 = 0;
}
