// The built-in enemy machines: the flyer (tile 1960) and the clinger (tiles
// 2370-2377). Called by the actor pass once per tic for each such sprite on
// the active list, in place of a script. State lives in the actor's six
// words, `savedangle`, `sleeptimer` and the sprite's own fields:
//
// Flyer, w0: 0 wants a new locator -> 1 flies to it (arrived: 0; near a
// player after a while: 2 or 4); 2 climbs or sinks to the player's height ->
// 3 fires from where it hovers (-> 1 when out of sight or tired); 4 fires
// while flying on (arrived: 5 -> 4 with a new locator; out of sight or
// tired: 0); -1 spirals down and blows up. w2 counts tics in a state, w3
// holds the last turn, w5 the locator tag to start the tour again from; the
// `parent` is the locator flown to and `hitag` the tag of the next one.
//
// Clinger, w0: 0 crawls on the floor -> 1 leaps -> 2 crawls on the ceiling
// -> 3 drops -> 0; -2 eats the sprite in w5 -> -1 shrinks back -> 0; -4
// clings to a player (w2 its height on the player's view, w3 its bite
// frame); -5 frozen (w3 counts the thaw). w1 drives its breathing size.
//
// Every sprite deletion ends the sprite's tic at once.
#include "actors/enemies.h"

#include "actors/actor.h"
#include "actors/actor_hooks.h"
#include "actors/actor_move.h"
#include "actors/actorpass.h"
#include "actors/spawn.h"
#include "collision/clipmove.h"
#include "collision/hitscan.h"
#include "fixmath.h"
#include "geometry.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "player/weapons.h"
#include "sectors/sectorops.h"
#include "shell/gameoptions.h"
#include "sim/ticrunner.h"
#include "tables.h"
#include "weapons/shots.h"

namespace {

constexpr uint32_t BUTTON_FIRE = 1u << 2;
constexpr uint32_t FLYERCLIP = 0x10001;

bool player_slot(int32_t p) { return p >= 0 && p < MAXPLAYERS; }

int32_t cos_of(int32_t a) { return sinelookup[(a + 512) & 2047]; }
int32_t sin_of(int32_t a) { return sinelookup[a & 2047]; }
int32_t along(int32_t speed, int32_t trig) { return clamp32(((int64_t)speed * trig) >> 14); }

void sound_at(int32_t sound, int16_t sprite) {
    if (hook_emit_sound_at_sprite) hook_emit_sound_at_sprite(sound, sprite);
}

int16_t spawn_at(int16_t parent, int16_t tile) {
    if (!sprite_in_use(parent) || !sector_in_map(spritetab[parent].sector)) return -1;
    return spawn_sprite(parent, tile);
}

void fire_shot(int16_t sprite, int16_t tile) {
    fire_weapon_shot(sprite, tile);
}

int16_t player_sprite(int32_t p) {
    if (!player_slot(p)) return -1;
    int16_t s = playertab[p].spriteindex;
    return sprite_in_use(s) ? s : -1;
}

// The enemy switch of the cheat keys, as both machines apply it first. True
// when the enemy is hidden and its tic ends.
bool hidden_by_enemy_switch(spriterec& s) {
    if (gameoptions.gameplayercount >= 2) return false;
    if (enemymode == 1) {
        s.cstat = SPRITE_INVISIBLE;
        return true;
    }
    if (enemymode == 2) s.cstat = 0x101;
    return false;
}

// A line of sight from 4096 above the sprite to player p's eye.
bool sees_player_eye(const spriterec& s, const playerrec& pl) {
    if (!sector_in_map(pl.cursector)) return false;
    return line_of_sight(s.locx, s.locy, wsub(s.locz, 4096), s.sector, pl.locx, pl.locy, pl.locz, pl.cursector);
}

int32_t direction_to(const spriterec& s, int32_t x, int32_t y) {
    return vector_angle(wsub(x, s.locx), wsub(y, s.locy));
}

// Who gets the kill of a flyer: the player whose shot or blast last hit it,
// else its nearest player. (Not this machine's own player: every machine of
// a network game must count the same kills.)
int16_t kill_credit_player(int16_t i, int16_t nearest) {
    int16_t h = actortab[i].hitby;
    if (sprite_in_use(h) && spritetab[h].tile == TILE_PLAYER && player_slot(spritetab[h].vely))
        return spritetab[h].vely;
    return nearest;
}

void add_kill(int16_t p) {
    if (player_slot(p)) playertab[p].kills = (uint8_t)(playertab[p].kills + 1);
}

// ---------------------------------------------------------------- flyer

void flyer_fire(int16_t i, bool atsavedangle) {
    spriterec& s = spritetab[i];
    const int16_t angle = s.angle;
    if (atsavedangle) s.angle = actortab[i].savedangle;
    sound_at(127, i);
    fire_shot(i, 1625);
    if (sprite_in_use(i)) s.angle = angle;
}

// Step 7c: the next locator of the tour, or the tour's start. False when
// there is none at all and the flyer was deleted.
bool flyer_next_locator(int16_t i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    a.counter = a.counter == 0 ? 1 : 4;
    int16_t l = find_locator_by_tag(s.hitag, -1);
    if (l >= 0) {
        s.hitag = (int16_t)(s.hitag + 1);
        s.parent = l;
        return true;
    }
    s.hitag = (int16_t)a.aipointer;
    l = find_locator_by_tag(s.hitag, -1);
    if (l >= 0) {
        s.parent = l;
        return true;
    }
    s.parent = -1;
    remove_sprite(i);
    return false;
}

}  // namespace

void tick_flyer(int16_t i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];

    // 1. light and ceiling
    update_actor_floor_ceiling(i);
    s.shadelevel = (int8_t)(s.shadelevel + ((sector_light_shade(s.sector) - s.shadelevel) >> 1));
    // kept below its own sector's ceiling (the looked-up one may be a neighbour's)
    if (sector_in_map(s.sector)) {
        const int32_t ceiling = sectortab[s.sector].ceilheight;
        if (s.locz < wadd(ceiling, 8192)) s.locz = wadd(ceiling, 8192);
    }

    // 2.
    if (hidden_by_enemy_switch(s)) return;

    // 3. hits
    if (take_pending_hit(i) >= 0) {
        if (s.extravalue < 0 && a.counter != -1) {
            a.counter = -1;
            s.extravalue = 0;
        }
        sound_at(128, i);
        throw_actor_pieces(i, 1);
    }

    // 4. dying: a spiral down until it meets something
    if (a.counter == -1) {
        a.actioncount = wadd(a.actioncount, 1);
        s.locz = wadd(s.locz, 1024);
        if ((a.actioncount & 3) == 0) spawn_at(i, 1890);
        update_actor_floor_ceiling(i);
        s.angle = (int16_t)((s.angle + 96) & 2047);
        s.velx = 128;
        int32_t hit = step_sprite_with_collision(i, along(128, cos_of(s.angle)), along(128, sin_of(s.angle)), s.velz,
                                                 FLYERCLIP);
        if (!sprite_in_use(i) || spritetab[i].status != STAT_ACTOR) return;
        if (hit != 0 || s.locz > a.floorheight) {
            int32_t d;
            int16_t p = find_nearest_player(i, &d);
            throw_actor_pieces(i, 16);
            sound_at(17, i);
            spawn_at(i, 2000);
            add_kill(kill_credit_player(i, p));
            remove_sprite(i);
        }
        return;
    }

    // 5.
    if (s.locz > wsub(a.floorheight, 12288)) s.locz = wsub(a.floorheight, 12288);
    int32_t d;
    const int16_t p = find_nearest_player(i, &d);
    const playerrec& pl = playertab[player_slot(p) ? p : 0];
    const int32_t topl = direction_to(s, pl.locx, pl.locy);

    // 6. firing
    if (a.counter >= 4) {
        a.actioncount = wadd(a.actioncount, 1);
        if ((a.actioncount & 15) == 0) {
            flyer_fire(i, true);
            if (!sprite_in_use(i) || spritetab[i].status != STAT_ACTOR) return;
        }
        if (a.actioncount > 78) {
            a.counter = 0;
            a.actioncount = 0;
        } else if (sees_player_eye(s, pl)) {
            a.savedangle = (int16_t)(a.savedangle + angle_difference(a.savedangle & 2047, topl) / 3);
        } else {
            a.counter = 0;
            a.actioncount = 0;
        }
    } else if (a.counter == 2 || a.counter == 3) {
        a.actionframe = 0;
        if (s.velx > 0) s.velx = (int16_t)(s.velx - 16);
        else s.velx = 0;
        if (a.counter == 2) {
            int64_t dz = (int64_t)pl.locz - s.locz;
            if (dz >= 12288) s.locz = wadd(s.locz, 1024);
            else if (dz <= -12288) s.locz = wsub(s.locz, 1024);
            else a.counter = 3;
        } else {
            a.actioncount = wadd(a.actioncount, 1);
            if (a.actioncount > 78 || !sees_player_eye(s, pl)) {
                a.counter = 1;
                a.actioncount = 0;
            } else if ((a.actioncount & 15) == 0) {
                flyer_fire(i, false);
                if (!sprite_in_use(i) || spritetab[i].status != STAT_ACTOR) return;
            }
        }
        s.angle = (int16_t)((s.angle + (angle_difference(s.angle & 2047, topl) >> 2)) & 2047);
    }

    // 7. the locator tour
    if (a.counter != 2 && a.counter != 3) {
        int16_t l = s.parent;
        int32_t aim = s.angle;
        if (sprite_in_use(l)) {
            const spriterec& L = spritetab[l];
            if ((int64_t)approx_distance_2d(wsub(L.locx, s.locx), wsub(L.locy, s.locy)) + 1 > 1524) {
                aim = direction_to(s, L.locx, L.locy);
            } else {
                s.velx = (int16_t)(s.velx / 2);
            }
            if (a.counter == 1 || a.counter == 4) {
                int32_t d3 = approx_distance_3d(wsub(L.locx, s.locx), wsub(L.locy, s.locy), wsub(L.locz, s.locz) >> 4);
                if (d3 > 1524) {
                    if (s.velx < 256) s.velx = (int16_t)(s.velx + 32);
                } else {
                    a.counter = a.counter == 1 ? 0 : 5;
                }
                if (a.counter < 2) {
                    a.actioncount = wadd(a.actioncount, 1);
                    if (d < 6144 && a.actioncount > 104) {
                        a.actioncount = 0;
                        a.counter = (engine_random() & 2) + 2;
                        a.savedangle = s.angle;
                    }
                }
            }
        } else if (a.counter == 1 || a.counter == 4) {
            // the locator left the world: look for the next one
            a.counter = a.counter == 1 ? 0 : 5;
        }
        if (a.counter == 0 || a.counter == 5) {
            if (!flyer_next_locator(i)) return;
        }
        a.actionframe = angle_difference(s.angle & 2047, aim & 2047);
        s.angle = (int16_t)((s.angle + (a.actionframe >> 3)) & 2047);
        if (sprite_in_use(s.parent)) {
            if (s.locz < spritetab[s.parent].locz) s.locz = wadd(s.locz, 1024);
            else s.locz = wsub(s.locz, 1024);
        }
    }

    // 8. its hum and its flight
    if (!(hook_sound_is_playing && hook_sound_is_playing(125))) sound_at(125, i);
    step_sprite_with_collision(i, along(s.velx, cos_of(s.angle)), along(s.velx, sin_of(s.angle)), s.velz, FLYERCLIP);
}

// ---------------------------------------------------------------- clinger

namespace {

constexpr int16_t clingbiteframes[8] = {5, 5, 6, 6, 7, 7, 6, 5};
constexpr int16_t clingerprey[] = {1680, 2000, 2120, 4610};

// The 8 pieces a clinger falls apart into.
void clinger_pieces(int16_t i) {
    const spriterec& s = spritetab[i];
    for (int n = 0; n < 8; n++) {
        int32_t tile = 2408 + (engine_random() & 3);
        int32_t angle = engine_random() & 2047;
        int32_t velx = (engine_random() & 63) + 64;
        int32_t velz = -((engine_random() & 4095) + (s.velz >> 2));
        int16_t k = insert_actor_sprite(s.sector, s.locx, s.locy, wsub(s.locz, 2048), (int16_t)tile, -8, 48, 48,
                                        (int16_t)angle, (int16_t)velx, (int16_t)velz, i, STAT_EFFECT);
        spritetab[k].palette = 6;
    }
}

void clinger_splat(int16_t i) {
    if ((engine_random() & 255) < 32) {
        int16_t k = spawn_at(i, 1226);
        if (k >= 0) spritetab[k].palette = 0;
    }
}

void let_go_of(int16_t p, int16_t i) {
    if (player_slot(p) && playertab[p].attachedsprite == i) playertab[p].attachedsprite = -1;
}

// The 17 glass pieces of a frozen clinger that shatters.
void clinger_shatter(int16_t i) {
    const spriterec& s = spritetab[i];
    for (int k = 16; k >= 0; k--) {
        int32_t angle = engine_random() & 2047;
        int32_t velx = (engine_random() & 63) + 32;
        int32_t velz = 1024 - (engine_random() & 1023);
        int16_t n = insert_actor_sprite(s.sector, s.locx, s.locy, s.locz, (int16_t)(1031 + k % 3), -32, 36, 36,
                                        (int16_t)angle, (int16_t)velx, (int16_t)velz, i, STAT_EFFECT);
        spritetab[n].palette = 1;
    }
    sound_at(19, i);
}

bool faces_within(const playerrec& pl, const spriterec& s, int32_t limit) {
    int32_t diff = angle_difference(pl.angle, vector_angle(wsub(s.locx, pl.locx), wsub(s.locy, pl.locy)));
    return diff >= -limit && diff <= limit;
}

int32_t clamp_size(int32_t v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Step 6: clinging to player p. False when the clinger was thrown off (deleted).
bool cling(int16_t i, int16_t p) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    playerrec& pl = playertab[p];
    const int16_t ps = player_sprite(p);
    move_sprite_to(i, s.locx, s.locy, s.locz);
    s.angle = pl.angle;
    const spriterec& body = spritetab[ps];
    const bool kicking = pl.quickkickcounter > 0;
    const bool firing = (ticinputs[p].buttons & BUTTON_FIRE) != 0;
    const int16_t w = pl.heldweapon;
    const bool weaponok = w >= 0 && w < MAXWEAPONS && w != 5 && w != 8 && w != 10 && pl.ammo[w] >= 0;
    if ((firing || kicking) && body.extravalue > 0 && (kicking || weaponok)) {
        clinger_pieces(i);
        sound_at(149, i);
        sound_at(69, i);
        clinger_splat(i);
        a.counter = -3;
        add_kill(p);
        let_go_of(p, i);
        remove_sprite(i);
        return false;
    }
    s.locz = (int32_t)((int64_t)pl.locz + pl.bobheight + (228 - (int64_t)pl.horizon) * 16 - a.actioncount);
    if (a.actioncount > 512) a.actioncount -= 128;
    if (a.actioncount < 348) a.actioncount += 128;
    player_leave_camera_view(p);
    if (a.actionframe > 0) {
        const int32_t f = a.actionframe & 7;
        s.tile = (int16_t)(TILE_CLINGER + clingbiteframes[f]);
        if (f == 5) {
            spritetab[ps].extravalue = (int16_t)(spritetab[ps].extravalue - (5 + (engine_random() & 3)));
            sound_at(34, i);
        }
        a.actionframe = f >= 7 ? 0 : f + 1;
    } else {
        s.tile = 2375;
        if ((engine_random() >> 8) >= 223) a.actionframe = 1;
    }
    const int32_t c = sin_of(a.movepointer) >> 13;
    s.xscale = (uint8_t)clamp_size(20 + c);
    s.yscale = (uint8_t)clamp_size(15 + c);
    s.locx = wadd(pl.locx, cos_of(pl.angle) >> 7);
    s.locy = wadd(pl.locy, sin_of(pl.angle) >> 7);
    return true;
}

// Step 9 for states 0..3: true when the clinger found prey (its tic ends).
bool look_for_prey(int16_t i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    if ((engine_random() >> 8) < 223) return false;
    for (int16_t k = sectlisthead[s.sector]; k >= 0; k = sectlistnext[k]) {
        const spriterec& o = spritetab[k];
        bool prey = false;
        for (int16_t t : clingerprey) prey |= o.tile == t;
        if (!prey) continue;
        if ((int64_t)approx_distance_2d(wsub(o.locx, s.locx), wsub(o.locy, s.locy)) + 1 >= 768) continue;
        int64_t dz = (int64_t)o.locz - s.locz;
        if (dz <= -8192 || dz >= 8192) continue;
        a.aipointer = k;
        a.counter = -2;
        a.movepointer = 0;
        return true;
    }
    return false;
}

void crawl(int16_t i, const playerrec& pl) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    s.tile = TILE_CLINGER;
    if ((engine_random() & 511) == 0) sound_at(163, i);
    if (a.counter == 2) {
        s.cstat &= (uint16_t)~SPRITE_YFLIP;
        s.velz = 0;
        if ((sectortab[s.sector].ceilflags & SECTOR_PARALLAX) || (int64_t)s.locz - a.ceilheight > 6144) {
            s.locz = wadd(s.locz, 2048);
            a.counter = 3;
            return;
        }
    } else {
        s.cstat |= SPRITE_YFLIP;
        apply_actor_gravity(i);
    }
    if (ticcounter8 & 1) {
        step_sprite_with_collision(i, along(s.velx, cos_of(s.angle)), along(s.velx, sin_of(s.angle)), s.velz,
                                   FLYERCLIP);
        if (!sprite_in_use(i) || spritetab[i].status != STAT_ACTOR) return;
    }
    if (s.velx > 96) {
        s.velx = (int16_t)(s.velx - 2);
        return;
    }
    const int32_t sn = sin_of(a.movepointer + 512);
    s.velx = (int16_t)(64 - (sn >> 9));
    s.angle = (int16_t)((s.angle + (angle_difference(s.angle & 2047, direction_to(s, pl.locx, pl.locy)) >> 3)) & 2047);
    s.xscale = (uint8_t)clamp_size(36 + (sn >> 11));
    s.yscale = (uint8_t)clamp_size(16 + (sin_of(a.movepointer) >> 13));
    const bool room = !(sectortab[s.sector].ceilflags & SECTOR_PARALLAX) &&
                      (int64_t)a.floorheight - a.ceilheight < 49152;
    if ((engine_random() >> 8) >= 251 && room) {
        a.counter += 1;
        s.velz = 0;
    }
}

}  // namespace

void tick_clinger(int16_t i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    int32_t d;
    const int16_t p = find_nearest_player(i, &d);
    const int16_t pp = player_slot(p) ? p : 0;
    playerrec& pl = playertab[pp];

    // 1.
    if (hidden_by_enemy_switch(s)) return;

    // 2.
    a.movepointer = wadd(a.movepointer, 128);
    if (sectortab[s.sector].floorflags & SECTOR_PARALLAX) {
        remove_sprite(i);
        return;
    }

    // 3. far from every player it falls asleep
    if (d > 20480) {
        a.sleeptimer = (int16_t)(a.sleeptimer + 1);
        if (a.sleeptimer > 1536) {
            a.sleeptimer = 0;
            if (s.status != STAT_DORMANT) relink_sprite_status(i, STAT_DORMANT);
            return;
        }
    }

    // 4. frozen
    if (a.counter == -5) {
        a.actionframe = wadd(a.actionframe, 1);
        if (a.actionframe >= 280) {
            s.palette = 0;
            a.counter = 0;
            return;
        }
        apply_actor_gravity(i);
        s.cstat = 0x101;
        s.tile = 2372;
        s.extravalue = 1;
        s.palette = 1;
        int32_t hit = take_pending_hit(i);
        if (hit >= 0 && hit != 1641) {
            clinger_shatter(i);
            remove_sprite(i);
            return;
        }
        if (hit < 0 && d < 1024 && pl.quickkickcounter == 0 && faces_within(pl, s, 127)) pl.quickkickcounter = 14;
        return;
    }

    // 5.
    s.cstat = d < 1596 ? 0 : 0x101;

    // 6.
    if (a.counter == -4) {
        int16_t ps = player_sprite(pp);
        if (ps < 0 || spritetab[ps].extravalue < 1) {
            // a dead player is let go, so the next life starts free
            a.counter = 0;
            let_go_of(pp, i);
        } else {
            cling(i, pp);
            return;
        }
    }

    // 7. latching on (to a living player: a dead one was just let go)
    const int16_t body = player_sprite(pp);
    if (s.velx < 64 && d < 768 && pl.attachedsprite == -1 && body >= 0 && spritetab[body].extravalue > 0) {
        pl.attachedsprite = i;
        a.actioncount = (a.counter == 2 || a.counter == 3) ? 3072 : -3328;
        a.counter = -4;
    }

    // 8. hits
    int32_t hit = take_pending_hit(i);
    if (hit >= 0) {
        sound_at(149, i);
        add_kill(pp);
        let_go_of(pp, i);
        if (hit == 1641) {
            sound_at(303, i);
            a.counter = -5;
            a.actionframe = 0;
            return;
        }
        clinger_splat(i);
        clinger_pieces(i);
        a.counter = -3;
        remove_sprite(i);
        return;
    }

    // 9. by state
    switch (a.counter) {
    case -1:
        apply_actor_gravity(i);
        s.cstat &= (uint16_t)~SPRITE_YFLIP;
        s.tile = 2374;
        if (s.xscale > 32) s.xscale = (uint8_t)clamp_size(s.xscale - (engine_random() & 7));
        if (s.yscale > 16) s.yscale = (uint8_t)clamp_size(s.yscale - (engine_random() & 7));
        if (s.yscale <= 16) {
            s.xscale = 40;
            s.yscale = 16;
            a.aipointer = -1;
            a.counter = 0;
        }
        return;
    case -2: {
        const int16_t k = (int16_t)a.aipointer;
        if (!sprite_in_use(k)) {   // the prey left the world
            a.counter = -1;
            return;
        }
        spriterec& prey = spritetab[k];
        apply_actor_gravity(i);
        prey.velx = 0;
        s.locz = prey.locz;
        s.locx = wadd(prey.locx, cos_of(prey.angle) >> 11);
        s.locy = wadd(prey.locy, sin_of(prey.angle) >> 11);
        s.tile = (int16_t)(2372 + (ticrandom & 1));
        if (s.yscale < 64) {
            s.yscale = (uint8_t)clamp_size(s.yscale + 2);
        } else if (s.xscale < 32) {
            s.xscale = (uint8_t)clamp_size(s.xscale + 4);
        } else {
            a.counter = -1;
            if ((int64_t)approx_distance_2d(wsub(prey.locx, s.locx), wsub(prey.locy, s.locy)) + 1 < 768)
                prey.xscale = 0;
        }
        return;
    }
    case 0: case 1: case 2: case 3:
        update_actor_floor_ceiling(i);
        if (look_for_prey(i)) return;
        if (a.counter == 0 || a.counter == 2) {
            crawl(i, pl);
        } else if (a.counter == 1) {
            s.tile = TILE_CLINGER;
            if (s.yscale < 40) s.yscale = (uint8_t)(s.yscale + 8);
            if (s.xscale > 8) s.xscale = (uint8_t)clamp_size(s.xscale - 4);
            if (s.velz > -3072) s.velz = (int16_t)(s.velz - 348);
            s.locz = wadd(s.locz, s.velz);
            if (s.locz < wadd(a.ceilheight, 4096)) {
                s.locz = wadd(a.ceilheight, 4096);
                s.velx = 0;
                a.counter = 2;
            }
        } else {
            s.tile = 2371;
            apply_actor_gravity(i);
            if (s.locz > wsub(a.floorheight, 2048)) {
                s.locz = wsub(a.floorheight, 2048);
                s.xscale = (uint8_t)clamp_size(s.xscale + 2);
                s.yscale = (uint8_t)clamp_size(s.yscale - 4);
                a.counter = 0;
                s.velx = 0;
            } else {
                if (s.yscale < 36) s.yscale = (uint8_t)(s.yscale + 8);
                if (s.xscale > 8) s.xscale = (uint8_t)clamp_size(s.xscale - 4);
            }
        }
        return;
    default:
        return;
    }
}
