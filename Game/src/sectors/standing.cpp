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
#include "sectors/sectorops.h"
#include "sectors/switches.h"
#include "sim/ticrunner.h"
#include "sound/soundglue.h"
#include "tables.h"
#include "tiles.h"
#include "view/view.h"
#include "world.h"

namespace {

constexpr uint32_t CLIPMASK = 0x10001;

int32_t sine(int32_t a) { return sinelookup[a & 2047]; }
int32_t cosine(int32_t a) { return sinelookup[(a + 512) & 2047]; }
int32_t draw() { return engine_random(); }
bool in_use(int i) { return i >= 0 && i < MAXSPRITES && spritetab[i].status != MAXSTATUS; }
bool sector_ok(int s) { return s >= 0 && s < sectorcount; }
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

void scrap_tail_piece(int i) {
    const spriterec& s = spritetab[i];
    // draw order velx, angle, tile, z, y, x, velz
    int32_t vx = 64 + (draw() & 63);
    int32_t ang = draw() & 2047;
    int32_t tile = 2390 + (draw() & 15);
    int32_t z = wadd(wadd(s.locz, -2048), -(draw() & 8191));
    int32_t y = wadd(wadd(s.locy, -128), draw() & 255);
    int32_t x = wadd(wadd(s.locx, -128), draw() & 255);
    int32_t vz = -512 - (draw() & 2047);
    insert_actor_sprite(s.sector, x, y, z, (int16_t)tile, -8, 48, 48, (int16_t)ang, (int16_t)vx, (int16_t)vz,
                        (int16_t)i, 5);
}

int32_t quarter(int32_t v) { return v >> 2; }

void blast_standard(int i, int32_t radius) {
    int32_t st = spritetab[i].extravalue;
    // "strength - strength >> n" is read as strength - (strength >> n)
    blast_damage((int16_t)i, radius, quarter(st), st - (st >> 1), st - (st >> 2), st);
}

bool is_explosive_chain_tile(int16_t t) { return t == 1079 || t == 1247 || t == 1248 || t == 1249; }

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
        if (++a.actioncount < 3) return;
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
    if (!in_use(i) || !sector_ok(sect)) return;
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
                if (wadd(sec.floorheight, d) < s.locz) d = s.locz - sec.floorheight;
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
        a.movepointer++;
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
        s.xscale = (uint8_t)(s.xscale - (draw() & 7));
        if (s.xscale < 10) {
            remove_sprite(i);
            return;
        }
        s.yscale = (uint8_t)(s.yscale - (draw() & 7));
        if (s.yscale < 4) {
            remove_sprite(i);
            return;
        }
    }
    if (s.tile == 951) {
        apply_actor_gravity((int16_t)i);
        if (in_use(i) && sector_ok(s.sector)) actortab[i].ceilheight = sectortab[s.sector].ceilheight;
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
    if (d < 2048) {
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
        a.counter = s.xscale;
        a.movepointer = s.yscale;
        s.xscale = s.yscale = 0;
        a.actioncount = ticrandom & 4;
        if (a.actioncount != 0) return;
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
    for (int round = 0; round < 3; round++) {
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
        a.counter = s.xscale;
        a.movepointer = s.yscale;
        s.xscale = s.yscale = 0;
        a.actioncount = ticrandom & 4;
        if (a.actioncount != 0) return;
    }
}

void drip(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    if (a.movepointer != 0) {
        if (--a.movepointer == 0) s.cstat &= 0x7FFF;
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
    for (int k = 0; k < 10; k++) {
        // draw order x, y, z, tile, angle, velx, velz
        int32_t x = wadd(wadd(s.locx, -128), draw() & 255);
        int32_t y = wadd(wadd(s.locy, -128), draw() & 255);
        int32_t z = wadd(wadd(s.locz, -2048), -(draw() & 8191));
        int32_t tile = 2390 + (draw() & 15);
        int32_t ang = draw() & 2047;
        int32_t vx = 64 + (draw() & 63);
        int32_t vz = -512 - (draw() & 2047);
        insert_actor_sprite(s.sector, x, y, z, (int16_t)tile, -8, 48, 48, (int16_t)ang, (int16_t)vx, (int16_t)vz,
                            (int16_t)i, 5);
    }
    if (s.lotag > 0 && s.lotag < MAXTILES) spawn_at(i, s.lotag);
    remove_sprite(i);
}

bool is_script_run(int16_t t) {
    switch (t) {
    case 662: case 904: case 921: case 1026: case 1062: case 1227: case 1228: case 1229:
    case 1238: case 1240: case 1250: case 1255: case 1390: case 2333:
        return true;
    default:
        return false;
    }
}

void run_object(int i) {
    spriterec& s = spritetab[i];
    int16_t t = s.tile;
    if (t >= 563 && t <= 566) return fountain(i);
    if (t == 951 || t == 908 || t == 910 || t == 990 || t == 978) return burning(i);
    if (t >= 546 && t <= 549) return blast_proof(i);
    if (t == 916) return canister(i);
    if (is_explosive_chain_tile(t)) return chain_explosive(i);
    if (t >= 634 && t <= 637) return lamp(i);
    if (t >= 4525 && t <= 4528) return flame(i);
    if (t == 1232 || (t >= 4580 && t <= 4582)) return scrap_object(i);
    switch (t) {
    case 3: return touch_plate(i);
    case 8: return master_switch(i);
    case 160: return column(i);
    case 499: case 502: return view_screen(i);
    case 660: return drip(i);
    case 1272: return tumbling_piece(i);
    default: break;
    }
    if (is_script_run(t)) {
        int32_t d = 0;
        int16_t p = nearest_player(i, &d);
        run_actor_script(i, p, d);
    }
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
        for (int k = 0; k < 8; k++) scrap_tail_piece(i);
    if (in_use(i)) remove_sprite(i);
}

void tick_standing_objects() {
    int i = statlisthead[6];
    int guard = 0;
    while (i >= 0 && guard++ < MAXSPRITES) {
        int next = statlistnext[i];
        spriterec& s = spritetab[i];
        if (!sector_ok(s.sector)) {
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
