// Standing objects: one pass over status list 6 per tic, each object acting by
// its tile. Linear in the list; each armed object costs a few look-ups, the
// explosives a blast. Every random draw is part of the synchronised state.
#include "sectors/standing.h"

#include "actors/actor.h"
#include "actors/actor_move.h"
#include "actors/spawn.h"
#include "fixmath.h"
#include "geometry.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "script/interp.h"
#include "script/script_data.h"
#include "sectors/effector_setup.h"
#include "sectors/sectorops.h"
#include "sectors/switches.h"
#include "sim/ticrunner.h"
#include "sound/soundglue.h"
#include "tables.h"
#include "tiles.h"
#include "view/view.h"
#include "weapons/shots.h"
#include "world.h"

namespace {

constexpr uint32_t CLIPMASK = 0x10001;

int32_t sine(int32_t a) { return sinelookup[a & 2047]; }
int32_t cosine(int32_t a) { return sinelookup[(a + 512) & 2047]; }
int32_t draw() { return engine_random(); }
bool in_use(int i) { return sprite_in_use(i); }
bool player_ok(int p) { return p >= 0 && p < MAXPLAYERS; }

// First player of the link list whose sprite is in the sector, or -1.
int16_t first_player_in_sector(int16_t sector) {
    int guard = 0;
    for (int16_t p = playerlinkfirst; player_ok(p) && guard < MAXPLAYERS; p = playerlinknext[p], guard++) {
        int16_t s = playertab[p].spriteindex;
        if (in_use(s) && spritetab[s].sector == sector) return p;
    }
    return -1;
}

int16_t nearest_player(int i, int32_t* dist) {
    int32_t d = 0;
    int16_t p = find_nearest_player(i, &d);
    if (dist) *dist = d;
    return p;
}

void sound_at(int32_t sound, int i) { emit_sound_at_sprite(sound, (int16_t)i); }

// Every standing object of the hitag with tile 1079 or 1247 and a shade other
// than `except` gets shade `shade`.
void light_chain(int16_t hitag, int8_t shade, bool skiplit) {
    for (int j = statlisthead[6]; j >= 0; j = statlistnext[j]) {
        spriterec& t = spritetab[j];
        if (t.hitag != hitag || (t.tile != 1079 && t.tile != 1247)) continue;
        if (skiplit && t.shadelevel == -32) continue;
        t.shadelevel = shade;
    }
}

int16_t spawn_at(int i, int16_t tile) { return spawn_sprite((int16_t)i, tile); }

// ---- explosives ----

// One scrap piece thrown by the object: its seven random fields are drawn in
// the caller's order, named by letter (x, y, z, t tile, a angle, v velx,
// w velz), because the order of the draws is part of the shared state.
void scrap_piece(int i, const char (&order)[8]) {
    const spriterec& s = spritetab[i];
    int32_t x = 0, y = 0, z = 0, tile = 0, ang = 0, vx = 0, vz = 0;
    for (int k = 0; k < 7; k++) {
        int32_t r = draw();
        switch (order[k]) {
        case 'x': x = wadd(wadd(s.locx, -128), r & 255); break;
        case 'y': y = wadd(wadd(s.locy, -128), r & 255); break;
        case 'z': z = wadd(wadd(s.locz, -2048), -(r & 8191)); break;
        case 't': tile = 2390 + (r & 15); break;
        case 'a': ang = r & 2047; break;
        case 'v': vx = 64 + (r & 63); break;
        case 'w': vz = -512 - (r & 2047); break;
        default: break;
        }
    }
    insert_actor_sprite(s.sector, x, y, z, (int16_t)tile, -8, 48, 48, (int16_t)ang, (int16_t)vx, (int16_t)vz,
                        (int16_t)i, 5);
}

int32_t quarter(int32_t v) { return v >> 2; }

void blast_standard(int i, int32_t radius) {
    int32_t st = spritetab[i].extravalue;
    // "strength - strength >> n" is read as strength - (strength >> n)
    blast_damage((int16_t)i, radius, quarter(st), st - (st >> 1), st - (st >> 2), st);
}

void blast_proof(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    if (s.hitag <= 0) return;
    a.counter = s.cstat;
    a.movepointer = s.angle;
    int32_t hit = take_pending_hit((int16_t)i);
    if (hit == 916 || hit == 1079 || hit == 1247 || hit == 1670 || hit == 2605) {
        light_chain(s.hitag, -32, true);
        standing_explosion_tail((int16_t)i);
        return;
    }
    s.cstat = (uint16_t)a.counter;
    s.angle = (int16_t)a.movepointer;
    s.extravalue = 0;
}

void canister(int i) {
    spriterec& s = spritetab[i];
    if (take_pending_hit((int16_t)i) < 0) return;
    for (int k = 0; k < 16; k++) {
        // draw order tile, z, angle, velx, velz
        int32_t tile = 2408 + (draw() & 3);
        int32_t z = wadd(s.locz, -(int32_t)((uint32_t)draw() % 12288u));
        int32_t ang = draw() & 2047;
        int32_t vx = 64 + (draw() & 63);
        int32_t vz = -(s.velz >> 2) - (draw() & 4095);
        int16_t p = insert_actor_sprite(s.sector, s.locx, s.locy, z, (int16_t)tile, -8, 48, 48, (int16_t)ang,
                                        (int16_t)vx, (int16_t)vz, (int16_t)i, 5);
        spritetab[p].palette = 2;
    }
    spawn_at(i, 1890);
    sound_at(14, i);
    sound_at(20, i);
    if (s.hitag > 0) {
        light_chain(s.hitag, -32, true);
        spawn_at(i, 1890);
        blast_standard(i, blastradius26);
        sound_at(14, i);
        standing_explosion_tail((int16_t)i);
        return;
    }
    blast_damage((int16_t)i, standingblastradius2, 10, 15, 20, 25);
    remove_sprite(i);
}

void chain_explosive(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    if (s.shadelevel == -32) {
        if (s.lotag < 1) {
            s.shadelevel = -33;
        } else {
            s.lotag = (int16_t)(s.lotag - 3);
            if (s.lotag < 1) s.lotag = -99;
        }
        return;
    }
    if (s.shadelevel == -33) {
        if (s.xscale == 0) {
            standing_explosion_tail((int16_t)i);
            return;
        }
        // w2 counts to 3; a stored count already there (or past it) goes at once
        if (a.actioncount < 2) {
            a.actioncount++;
            return;
        }
        a.actioncount = 3;
        if (s.tile == 1079) {
            a.actioncount = 0;
            standing_explosion_tail((int16_t)i);
        } else if (s.tile == 1249) {
            standing_explosion_tail((int16_t)i);
        } else {
            s.tile = (int16_t)(s.tile + 1);
            a.actioncount = 0;
        }
        return;
    }
    bool lit = false;
    if (take_pending_hit((int16_t)i) >= 0 && s.xscale != 0) {
        s.lotag = 0;
        lit = true;
    }
    if (s.shadelevel == -31) lit = true;
    if (lit) {
        a.actionframe = 1;
        light_chain(s.hitag, -32, false);
    }
}

// ---- switches and plates ----

void master_switch(int i) {
    spriterec& s = spritetab[i];
    if (s.vely != 1) return;
    s.hitag = (int16_t)(s.hitag - 1);
    if (s.hitag >= 1) return;
    int16_t sect = s.sector;
    operate_sector(sect, (int16_t)i);
    if (!in_use(i) || !sector_in_map(sect)) return;
    for (int j = sectlisthead[sect]; j >= 0; j = sectlistnext[j]) {
        spriterec& t = spritetab[j];
        if (t.status == 3) {
            uint16_t kind = (uint16_t)t.lotag;
            if (kind == 2 || kind == 21 || kind == 31 || kind == 32 || kind == 36) actortab[j].counter = 1;
            else if (kind == 3) actortab[j].actionpointer = 1;
        } else if (t.status == 6 && (t.tile == 1079 || t.tile == 1247)) {
            t.shadelevel = -31;
        }
    }
    remove_sprite(i);
}

void ride_floor(int16_t player, int32_t dz) {
    if (!player_ok(player)) return;
    playerrec& pl = playertab[player];
    pl.locz = wadd(pl.locz, dz);
    pl.prevz = wadd(pl.prevz, dz);   // no blending across the plate's own step
    int16_t ps = pl.spriteindex;
    if (in_use(ps)) spritetab[ps].locz = wadd(spritetab[ps].locz, dz);
}

void touch_plate(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    sectorrec& sec = sectortab[s.sector];
    int32_t step = sec.extravalue;
    if (a.movepointer == 1 && s.hitag >= 0) {
        int16_t p = first_player_in_sector(s.sector);
        if (a.actionframe == 1) {
            if (sec.floorheight < a.actioncount) {
                sec.floorheight = wadd(sec.floorheight, step);
                ride_floor(p, step);
            } else {
                a.movepointer = 0;
            }
        } else {
            if (sec.floorheight > s.locz) {
                int32_t d = -step;
                if (wadd(sec.floorheight, d) < s.locz) d = wsub(s.locz, sec.floorheight);
                sec.floorheight = wadd(sec.floorheight, d);
                ride_floor(p, d);
            }
            if (sec.floorheight <= s.locz) {
                sec.floorheight = s.locz;
                a.movepointer = 0;
            }
        }
    } else if (a.aipointer != 1) {
        int16_t p = first_player_in_sector(s.sector);
        if (p >= 0) {
            if (!playertab[p].onground && s.angle != 512) {
                a.counter = 0;
            } else if (a.counter == 0 && !activator_is_busy(s.lotag)) {
                a.counter = 1;
                a.movepointer = 1;
                a.actionframe = !a.actionframe;
                operate_master_switches_by_tag(s.lotag);
                operate_activators_by_tag(s.lotag, p);
                if (in_use(i) && s.hitag > 0) {
                    s.hitag = (int16_t)(s.hitag - 1);
                    if (s.hitag == 0) a.aipointer = 1;
                }
            }
        } else {
            a.counter = 0;
        }
    }
    if (!in_use(i) || a.movepointer != 1) return;
    for (int j = statlisthead[6]; j >= 0; j = statlistnext[j]) {
        if (j == i || spritetab[j].tile != 3 || spritetab[j].lotag != s.lotag) continue;
        actortab[j].movepointer = 1;
        actortab[j].actionframe = a.actionframe;
    }
}

// ---- small objects ----

void fountain(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    if (a.counter <= 0) return;
    if (a.counter < 20) {
        a.counter++;
        s.tile = (int16_t)(s.tile + 1);
        if (s.tile >= 566) s.tile = 564;
        return;
    }
    int32_t d = 0;
    nearest_player(i, &d);
    if (d < 512) {
        a.counter = 1;
    } else {
        a.counter = 0;
        s.tile = 563;
    }
}

void burning(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    if (a.counter == 1) {
        a.movepointer = wadd(a.movepointer, 1);   // a stored word: never a signed overflow
        if ((a.movepointer & 3) != 0) return;
        if (s.tile == 990 && a.movepointer == 32) {
            s.cstat = 0;
            int16_t f = spawn_at(i, 1226);
            if (in_use(f)) spritetab[f].shadelevel = 127;
        } else if (s.shadelevel > 63) {
            remove_sprite(i);
            return;
        } else {
            s.shadelevel = (int8_t)(s.shadelevel + 1);
        }
        // the sizes shrink as numbers: a small one is removed, never wrapped round to a large one
        int32_t xs = s.xscale - (draw() & 7);
        if (xs < 10) {
            remove_sprite(i);
            return;
        }
        s.xscale = (uint8_t)xs;
        int32_t ys = s.yscale - (draw() & 7);
        if (ys < 4) {
            remove_sprite(i);
            return;
        }
        s.yscale = (uint8_t)ys;
    }
    if (s.tile == 951) {
        apply_actor_gravity((int16_t)i);
        if (in_use(i) && sector_in_map(s.sector)) actortab[i].ceilheight = sectortab[s.sector].ceilheight;
    }
}

void column(int i) {
    spriterec& s = spritetab[i];
    const sectorrec& sec = sectortab[s.sector];
    s.xscale = 16;
    s.locz = sec.floorheight;
    int64_t h = (int64_t)sec.ceilheight - sec.floorheight;
    if (h < 0) h = -h;
    int64_t y = (h >> 9) + 4;
    s.yscale = (uint8_t)(y > 255 ? 255 : y);
}

void view_screen(int i) {
    spriterec& s = spritetab[i];
    if (s.xscale == 0) {
        if (viewscreensprite == i) viewscreensprite = -1;
        remove_sprite(i);
        return;
    }
    int32_t d = 0;
    nearest_player(i, &d);
    if (d < 2047) {
        if (s.vely == 1) viewscreensprite = (int16_t)i;
    } else if (viewscreensprite != -1 && actortab[i].counter == 1) {
        viewscreensprite = -1;
        actortab[i].counter = 0;
        cache_tile(s.tile);
    }
}

void lamp_step(int i) {
    spriterec& s = spritetab[i];
    sectorrec& sec = sectortab[s.sector];
    int16_t from = s.tile;
    s.tile = (int16_t)(s.tile + 1);
    s.xscale = (uint8_t)((ticrandom & 7) | 8);
    if (ticrandom & 1) s.cstat ^= 2;
    if (from == 634) {
        int32_t r = draw();
        if ((r & 7) == 0 && sec.floortile == 859) sound_at(21, i);
    }
    if (s.tile == 638) s.tile = 634;
    int8_t level = (s.tile & 1) ? 0 : 20;
    sec.floorshadelevel = level;
    sec.ceilshadelevel = level;
}

// A flickering lamp or flame goes dark: its sizes are kept in w0/w1 and it
// stays hidden for 4 tics or, when the tic random says 0, tries again now.
bool hide_for_a_while(spriterec& s, actorrec& a) {
    a.counter = s.xscale;
    a.movepointer = s.yscale;
    s.xscale = s.yscale = 0;
    a.actioncount = ticrandom & 4;
    return a.actioncount != 0;
}

void lamp(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    int32_t d = 0;
    nearest_player(i, &d);
    if (d >= 20480) return;
    if (a.actioncount > 0) {
        a.actioncount--;
        sectortab[s.sector].floorshadelevel = 20;
        sectortab[s.sector].ceilshadelevel = 20;
        return;
    }
    // Each hide sets w2 to 0 or 4; at 0 the loop goes round again, bounded
    // because the second round finds both sizes 0 and steps.
    for (int round = 0; round < 3; round++) {
        if (s.xscale == 0 && s.yscale == 0) {
            s.yscale = (uint8_t)a.movepointer;
            lamp_step(i);
            return;
        }
        if (gamerandstate & 0x80000) {
            lamp_step(i);
            return;
        }
        if (hide_for_a_while(s, a)) return;
    }
}

void flame(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    int32_t d = 0;
    nearest_player(i, &d);
    if (d >= 20480) return;
    if (a.actioncount > 0) {
        a.actioncount--;
        return;
    }
    // Unlike the lamp, a hidden flame draws again every round, so the loop
    // ends only with a draw that has bit 3. The random sequence never gives
    // more than 21 draws in a row without it; the guard only bounds the loop.
    for (int round = 0; round < 1024; round++) {
        if (s.xscale == 0 && s.yscale == 0) {
            s.xscale = (uint8_t)a.counter;
            s.yscale = (uint8_t)a.movepointer;
        }
        if (draw() & 8) {
            s.tile = (int16_t)(s.tile + 1);
            if (ticrandom & 1) s.cstat ^= 2;
            if ((draw() & 1) && sectortab[s.sector].floortile == 859) sound_at(21, i);
            if (s.tile == 4529) s.tile = 4525;
            return;
        }
        if (hide_for_a_while(s, a)) return;
    }
}

void drip(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    if (a.movepointer != 0) {
        a.movepointer = wsub(a.movepointer, 1);
        if (a.movepointer == 0) s.cstat &= 0x7FFF;
        return;
    }
    apply_actor_gravity((int16_t)i);
    if (!in_use(i)) return;
    step_sprite_with_collision((int16_t)i, mulscale(cosine(s.angle), s.velx, 14), mulscale(sine(s.angle), s.velx, 14),
                               s.velz, CLIPMASK);
    if (!in_use(i)) return;
    if (s.velx > 0) s.velx = (int16_t)(s.velx - 2);
    if (s.velz != 0) return;
    s.cstat |= 0x8000;
    if (s.palette != 2 && s.hitag == 0) sound_at(92, i);
    if (in_use(s.parent) && spritetab[s.parent].tile == 660) {
        s.locz = a.counter;
        a.prevz = a.counter;
        a.movepointer = 48 + (draw() & 31);
    } else {
        remove_sprite(i);
    }
}

void tumbling_piece(int i) {
    spriterec& s = spritetab[i];
    if (s.velx == 0) s.velx = 1;
    int32_t hit = step_sprite_with_collision((int16_t)i, mulscale(cosine(s.angle), s.velx, 14),
                                             mulscale(sine(s.angle), s.velx, 14), s.velz, CLIPMASK);
    if (!in_use(i)) return;
    if (hit != 0) {
        remove_sprite(i);
        return;
    }
    apply_actor_gravity((int16_t)i);
    if (!in_use(i)) return;
    if (draw() & 1) s.velz = (int16_t)(s.velz - 256);
    if (abs_of(s.velx) < 48) s.velx = (int16_t)(s.velx + (draw() & 3));
}

void scrap_object(int i) {
    spriterec& s = spritetab[i];
    apply_actor_gravity((int16_t)i);
    if (!in_use(i)) return;
    if (take_pending_hit((int16_t)i) < 0) return;
    sound_at(18, i);
    for (int k = 0; k < 10; k++) scrap_piece(i, "xyztavw");
    if (s.lotag > 0 && s.lotag < MAXTILES) spawn_at(i, s.lotag);
    remove_sprite(i);
}

// ---- crane ----
// The spawn set-up gave the crane three point-table entries from w4 = n: n
// its rest point, n + 1 the pick-up point, n + 2 the travel height (dx) and
// the pole sprite (dy); w1 is the pole's sector. A saved game restores all of
// them, so each is checked before it indexes anything.

constexpr int16_t CRANE_OPEN = 1222, CRANE_SHUT = 1224, CRANE_POLE = 1221;
constexpr int16_t LOAD_NONE = -1, LOAD_PLAYER = -2;

struct craneparts {
    int32_t n;
    int16_t polesector;
    int16_t pole;   // -1 when the stored index names no pole
};

bool crane_parts(int i, craneparts* c) {
    const actorrec& a = actortab[i];
    if (a.actionpointer < 0 || a.actionpointer > MAXSECTORPOINTS - 3 || !sector_in_map(a.movepointer)) return false;
    c->n = a.actionpointer;
    c->polesector = (int16_t)a.movepointer;
    int32_t k = sectorpointdy[c->n + 2];
    c->pole = in_use(k) && spritetab[k].tile == CRANE_POLE ? (int16_t)k : -1;
    return true;
}

// Every player the crane holds goes free: the one it carries need not be the
// nearest when the load is let go, and a player left held could never walk.
void crane_release_players(int i) {
    for (int p = 0; p < MAXPLAYERS; p++)
        if (playertab[p].heldbysprite == i) playertab[p].heldbysprite = -1;
}

// The player the crane carries: the first of the link list it holds, or -1.
int16_t crane_held_player(int i) {
    int guard = 0;
    for (int16_t p = playerlinkfirst; player_ok(p) && guard < MAXPLAYERS; p = playerlinknext[p], guard++)
        if (playertab[p].heldbysprite == i) return p;
    return -1;
}

int64_t squared_distance(int32_t dx, int32_t dy) { return (int64_t)dx * dx + (int64_t)dy * dy; }

void crane_step(int i) {
    spriterec& s = spritetab[i];
    step_sprite_with_collision((int16_t)i, mulscale(cosine(s.angle), s.velx, 14), mulscale(sine(s.angle), s.velx, 14),
                               s.velz, CLIPMASK);
}

void crane_turn_to(int i, int32_t x, int32_t y) {
    spriterec& s = spritetab[i];
    s.angle = (int16_t)vector_angle(wsub(x, s.locx), wsub(y, s.locy));
}

// Rises by 1536 a tic to the travel height; there it stops and goes to `next`.
void crane_rise(int i, const craneparts& c, int32_t next) {
    spriterec& s = spritetab[i];
    if (s.locz >= sectorpointdx[c.n + 2]) {
        s.locz = wsub(s.locz, 1536);
    } else {
        actortab[i].counter = next;
        s.velx = 0;
    }
}

// The first player of the link list standing on the ground in the sector.
int16_t player_on_ground_in_sector(int16_t sector) {
    int guard = 0;
    for (int16_t p = playerlinkfirst; player_ok(p) && guard < MAXPLAYERS; p = playerlinknext[p], guard++) {
        int16_t ps = playertab[p].spriteindex;
        if (in_use(ps) && spritetab[ps].sector == sector && playertab[p].onground) return p;
    }
    return -1;
}

void crane_grab(int i, const craneparts& c) {
    spriterec& s = spritetab[i];
    int16_t p = player_on_ground_in_sector(c.polesector);
    if (p >= 0) {
        s.parent = LOAD_PLAYER;
        playertab[p].heldbysprite = (int16_t)i;
        sound_at(38, playertab[p].spriteindex);
        playertab[p].angle = (int16_t)((s.angle + 1024) & 2047);
        return;
    }
    // The crane hangs in that sector itself by now; it never carries itself.
    for (int j = sectlisthead[c.polesector]; j >= 0; j = sectlistnext[j]) {
        int8_t st = spritetab[j].status;
        if (j != i && (st == 1 || st == 6)) s.parent = (int16_t)j;
    }
}

// The load follows the crane, or a hit makes the crane drop it.
void crane_carry(int i) {
    spriterec& s = spritetab[i];
    int32_t d = 0;
    nearest_player(i, &d);
    if (take_pending_hit((int16_t)i) >= 0) {
        crane_release_players(i);
        s.parent = LOAD_NONE;
        s.tile = CRANE_OPEN;
        return;
    }
    if (s.parent == LOAD_PLAYER) {
        int16_t p = crane_held_player(i);
        if (p < 0) return;   // let go elsewhere (a new life): nobody to carry
        playerrec& pl = playertab[p];
        pl.locx = pl.prevx = wsub(s.locx, cosine(pl.angle) >> 6);
        pl.locy = pl.prevy = wsub(s.locy, sine(pl.angle) >> 6);
        pl.locz = pl.prevz = wadd(s.locz, 512);
        int16_t ps = pl.spriteindex;
        if (in_use(ps)) {
            move_sprite_to(ps, pl.locx, pl.locy, pl.locz);
            pl.cursector = spritetab[ps].sector;
        }
        return;
    }
    int16_t j = s.parent;
    if (!in_use(j)) {   // a load that is gone, or a stored index naming nothing
        s.parent = LOAD_NONE;
        return;
    }
    move_sprite_to(j, s.locx, s.locy, s.locz);
    actortab[j].prevx = s.locx;
    actortab[j].prevy = s.locy;
    actortab[j].prevz = s.locz;
    s.velz = 0;
}

void crane(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    craneparts c;
    if (!crane_parts(i, &c)) {
        // Stored state that names no points or sector: the crane stands still
        // and lets go of whatever it held.
        if (s.parent != LOAD_NONE) crane_release_players(i);
        s.parent = LOAD_NONE;
        return;
    }
    if (s.velx != 0) update_actor_floor_ceiling((int16_t)i);
    const int32_t below = wsub(a.floorheight, s.locz);   // the floor's depth under the crane
    switch (a.counter) {
    case 0:
        // The crane waits at rest until something stands in its pole's sector.
        for (int j = sectlisthead[c.polesector]; j >= 0; j = sectlistnext[j]) {
            int8_t st = spritetab[j].status;
            if (st == 1 || st == 2 || st == 6 || st == 10) {
                move_sprite_to(j, sectorpointdx[c.n + 1], sectorpointdy[c.n + 1], spritetab[j].locz);
                crane_turn_to(i, sectorpointdx[c.n + 1], sectorpointdy[c.n + 1]);
                a.counter = 1;
                return;
            }
        }
        break;
    case 1: {
        if (s.velx < 184) {
            s.velx = (int16_t)(s.velx + 8);
            s.tile = 1223;
        }
        const int16_t from = s.sector;
        crane_step(i);
        if (from == c.polesector) a.counter = 2;
        break;
    }
    case 2:
        s.locz = wadd(s.locz, 1536);
        if (wsub(a.floorheight, s.locz) < 16384) {
            if (s.tile > CRANE_OPEN) s.tile = (int16_t)(s.tile - 1);
            if (wsub(a.floorheight, s.locz) < 5120) a.counter = 3;
        }
        break;
    case 3:
        s.tile = (int16_t)(s.tile + 1);
        if (s.tile == CRANE_SHUT) {
            crane_grab(i, c);
            a.counter = 4;
            a.actioncount = 0;
            return;
        }
        break;
    case 4:
        // w2 counts past 10 (a stored count already there goes at once)
        if (a.actioncount >= 10) a.counter = 5;
        a.actioncount = wadd(a.actioncount, 1);
        break;
    case 5:
        crane_rise(i, c, 6);
        break;
    case 6:
        if (s.velx < 192) s.velx = (int16_t)(s.velx + 8);
        crane_turn_to(i, sectorpointdx[c.n], sectorpointdy[c.n]);
        crane_step(i);
        if (squared_distance(wsub(s.locx, sectorpointdx[c.n]), wsub(s.locy, sectorpointdy[c.n])) < 16384)
            a.counter = 7;
        break;
    case 7:
        s.locz = wadd(s.locz, 1536);
        if (wsub(a.floorheight, s.locz) < 16384) {
            if (s.tile > CRANE_OPEN) {
                s.tile = (int16_t)(s.tile - 1);
            } else {
                if (s.parent == LOAD_PLAYER) {
                    int16_t p = nearest_player(i, nullptr);
                    if (player_ok(p)) sound_at(38, playertab[p].spriteindex);
                }
                crane_release_players(i);
                a.counter = 8;
                s.parent = LOAD_NONE;
            }
        }
        break;
    case 8:
        if (s.tile < CRANE_SHUT && below > 8192) s.tile = (int16_t)(s.tile + 1);
        crane_rise(i, c, 9);
        break;
    case 9:
        a.counter = 0;
        break;
    default:
        break;
    }
    if (c.pole >= 0) move_sprite_to(c.pole, s.locx, s.locy, wsub(s.locz, 8704));
    if (s.parent != LOAD_NONE) crane_carry(i);
}

// ---- laser mine ----
// w0 arms it (to 32, then 33 with the beam laid), w2 counts down to the blast
// at 8, w3/w4 keep its place while the beam is measured, w5 is its facing;
// `lastseenx` the beam's length when laid.

// One beam never takes more segments than a map's width can need, so a
// probe through a huge map cannot fill the sprite table.
constexpr int MAXBEAMSEGMENTS = 256;

// Moves the mine to the beam's start (32 out along w5 and 768 up) and probes
// along w5 from there; the length, the sprite met (or -1) in *met.
int32_t mine_lift_and_probe(int i, int16_t* met) {
    spriterec& s = spritetab[i];
    const int32_t w5 = actortab[i].aipointer;
    move_sprite_to(i, wadd(s.locx, cosine(w5) >> 9), wadd(s.locy, sine(w5) >> 9), wsub(s.locz, 768));
    const int16_t angle = s.angle;
    s.angle = (int16_t)(w5 & 2047);
    int32_t len = probe_sprite_hit_target((int16_t)i, met);
    s.angle = angle;
    return len;
}

// A crossing (or a hit) starts the countdown; one under way is not started
// again, so a mine goes off even while something stays in its beam.
void mine_trip(int i) {
    actorrec& a = actortab[i];
    if (a.actioncount >= 1) return;
    a.actioncount = 13;
    sound_at(16, i);
}

void mine_lay_beam(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    const int32_t w5 = a.aipointer, z = s.locz;
    a.actionframe = s.locx;
    a.actionpointer = s.locy;
    int16_t met = -1;
    a.lastseenx = mine_lift_and_probe(i, &met);
    int32_t left = a.lastseenx;
    for (int k = 0; left > 0 && k < MAXBEAMSEGMENTS && statlisthead[MAXSTATUS] >= 0; k++) {
        int16_t j = spawn_at(i, 2567);
        move_sprite_to(j, s.locx, s.locy, s.locz);
        spritetab[j].hitag = s.hitag;
        actortab[j].movepointer = spritetab[j].locz;
        move_sprite_to(i, wadd(s.locx, cosine(w5) >> 4), wadd(s.locy, sine(w5) >> 4), s.locz);
        if (left < 1024) spritetab[j].xscale = (uint8_t)(left >> 5);
        left -= 1024;
    }
    move_sprite_to(i, a.actionframe, a.actionpointer, z);
    a.actionframe = 0;
    a.counter = 33;
    if (met >= 0) mine_trip(i);
    else if (a.actioncount < 1) a.actioncount = 0;
}

void mine_explode(int i) {
    spriterec& s = spritetab[i];
    sound_at(17, i);
    for (int k = 0; k < 5; k++) scrap_piece(i, "yawvtzx");
    const int32_t st = s.extravalue;
    blast_damage((int16_t)i, standingblastradius, st >> 2, st >> 1, st - (st >> 2), st);
    if (!in_use(i)) return;
    int16_t e = spawn_at(i, 1890);
    if (in_use(e)) {
        spritetab[e].angle = s.angle;
        spritetab[e].velx = 348;
        step_sprite_along_angle(e, CLIPMASK);
    }
    for (int j = statlisthead[5]; j >= 0; j = statlistnext[j]) {
        if (spritetab[j].tile != 2567 || spritetab[j].hitag != s.hitag) continue;
        spritetab[j].xscale = 0;
        spritetab[j].yscale = 0;
    }
    remove_sprite(i);
}

void laser_mine(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    if (a.actioncount < 1) {
        // a hit is taken as if the mine had 1 point left: any hit sets it off
        const int16_t strength = s.extravalue, angle = s.angle;
        s.extravalue = 1;
        int32_t hit = take_pending_hit((int16_t)i);
        s.extravalue = strength;
        s.angle = angle;
        if (hit >= 0) a.actioncount = 16;
    }
    if (a.counter < 32) {
        int32_t d = 0;
        nearest_player(i, &d);
        if (d > 768 || a.counter > 16) a.counter++;
    }
    if (a.counter == 32) {
        mine_lay_beam(i);
    } else if (a.counter == 33) {
        a.movepointer = wadd(a.movepointer, 1);
        const int32_t x = s.locx, y = s.locy, z = s.locz;
        int32_t len = mine_lift_and_probe(i, nullptr);
        move_sprite_to(i, x, y, z);
        if (len != a.lastseenx) mine_trip(i);
    }
    if (a.actioncount >= 1) {
        a.actioncount--;
        if (a.actioncount == 8) mine_explode(i);
    }
}

void script_run(int i) {
    int32_t d = 0;
    int16_t p = nearest_player(i, &d);
    run_actor_script(i, p, d);
}

// The standing objects by tile, one row per kind, in the order of the
// written table; tiles without a row do nothing.
struct objectkind {
    int16_t first, last;   // a range of tiles, both included
    void (*run)(int i);
};
constexpr objectkind objectkinds[] = {
    {1222, 1225, crane},
    {563, 566, fountain},
    {951, 951, burning}, {908, 908, burning}, {910, 910, burning}, {990, 990, burning}, {978, 978, burning},
    {2566, 2566, laser_mine},
    {546, 549, blast_proof},
    {916, 916, canister},
    {1079, 1079, chain_explosive}, {1247, 1249, chain_explosive},
    {8, 8, master_switch},
    {3, 3, touch_plate},
    {160, 160, column},
    {499, 499, view_screen}, {502, 502, view_screen},
    {634, 637, lamp},
    {4525, 4528, flame},
    {660, 660, drip},
    {1272, 1272, tumbling_piece},
    {1232, 1232, scrap_object}, {4580, 4582, scrap_object},
    {662, 662, script_run}, {904, 904, script_run}, {921, 921, script_run}, {1026, 1026, script_run},
    {1062, 1062, script_run}, {1227, 1229, script_run}, {1238, 1238, script_run}, {1240, 1240, script_run},
    {1250, 1250, script_run}, {1255, 1255, script_run}, {1390, 1390, script_run}, {2333, 2333, script_run},
};

void run_object(int i) {
    const int16_t t = spritetab[i].tile;
    for (const objectkind& k : objectkinds)
        if (t >= k.first && t <= k.last) return k.run(i);
}

}  // namespace

void standing_explosion_tail(int16_t i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    quaketimer = 16;
    for (int j = statlisthead[3]; j >= 0; j = statlistnext[j]) {
        if (spritetab[j].hitag != s.hitag) continue;
        actorrec& e = actortab[j];
        switch ((uint16_t)spritetab[j].lotag) {
        case 13: if (e.actioncount == 0) e.actioncount = 1; break;
        case 8: e.actionpointer = 1; break;
        case 18: if (e.counter == 0) e.counter = 1; break;
        case 21: e.counter = 1; break;
        default: break;
        }
    }
    s.locz = wadd(s.locz, -8192);
    if ((a.actionframe == 1 && s.xscale != 0) || s.lotag == -99) {
        spawn_at(i, 1890);
        blast_standard(i, standingblastradius2);
        sound_at(14, i);
    }
    if (in_use(i) && s.xscale != 0)
        for (int k = 0; k < 8; k++) scrap_piece(i, "vatzyxw");
    if (in_use(i)) remove_sprite(i);
}

void tick_standing_objects() {
    int i = statlisthead[6];
    int guard = 0;
    while (i >= 0 && guard++ < MAXSPRITES) {
        int next = statlistnext[i];
        spriterec& s = spritetab[i];
        if (!sector_in_map(s.sector)) {
            remove_sprite(i);
        } else {
            actortab[i].prevx = s.locx;
            actortab[i].prevy = s.locy;
            actortab[i].prevz = s.locz;
            run_object(i);
        }
        i = next;
    }
}
