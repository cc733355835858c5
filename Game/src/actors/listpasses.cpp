// The passes over lists 10, 12, 5 and 11: player sprites and holograms,
// falling objects, effects and debris, ambient sounds and respawn markers.
// Linear in the sprites of each list; the random draws of the first three
// passes are part of the synchronised state.
#include "actors/listpasses.h"

#include "actors/actor.h"
#include "actors/actor_move.h"
#include "actors/spawn.h"
#include "config/config.h"
#include "fixmath.h"
#include "fx_man.h"
#include "geometry.h"
#include "multivoc.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "player/playertic.h"
#include "script/interp.h"
#include "script/script_data.h"
#include "sectors/sectorops.h"
#include "shell/gameoptions.h"
#include "sim/ticrunner.h"
#include "sound/soundglue.h"
#include "tables.h"
#include "tiles.h"
#include "world.h"

namespace {

// The guard caps the walk at MAXPLAYERS steps, so a link chain that loops back on itself still
// ends.
bool any_player_in_sector(int16_t sector) {
    for (int p = playerlinkfirst, guard = 0; p >= 0 && p < MAXPLAYERS && guard < MAXPLAYERS; p = playerlinknext[p], guard++)
        if (playertab[p].cursector == sector) return true;
    return false;
}

constexpr uint32_t CLIPMASK = 0x10001;

// Angles run 2048 to the circle. The mask wraps negative and large angles into the table, and
// cosine reads the same table a quarter turn (512) ahead.
int32_t sine(int32_t a) { return sinelookup[a & 2047]; }
int32_t cosine(int32_t a) { return sinelookup[(a + 512) & 2047]; }
// Takes the next value of the shared random sequence. Adding, dropping or reordering a call in the
// synchronised passes shifts the values that later callers get.
int32_t draw() { return engine_random(); }

bool in_use(int i) { return i >= 0 && i < MAXSPRITES && spritetab[i].status != MAXSTATUS; }
bool valid_player(int p) { return p >= 0 && p < MAXPLAYERS; }
// A sector off the map reads as lotag 0, so callers can test for water and the like without
// checking first.
int lotag_of_sector(int s) { return sector_in_map(s) ? sectortab[s].lotag : 0; }

void keep_previous(int i) {
    actortab[i].prevx = spritetab[i].locx;
    actortab[i].prevy = spritetab[i].locy;
    actortab[i].prevz = spritetab[i].locz;
}

// A player whose sprite slot is free counts as having no health, which opponent_of treats the same
// as dead.
int16_t health_of(int player) {
    int s = playertab[player].spriteindex;
    return in_use(s) ? spritetab[s].extravalue : 0;
}

// Advances x, y along the angle by velx and z by velz, without clipping.
void drift(spriterec& s) {
    // velx is speed along the angle in 14-bit fixed point: at angle 0 nearly all of velx goes to
    // x, at angle 512 to y. The sector link is not updated here, so callers re-link separately.
    s.locx = wadd(s.locx, mulscale(cosine(s.angle), s.velx, 14));
    s.locy = wadd(s.locy, mulscale(sine(s.angle), s.velx, 14));
    s.locz = wadd(s.locz, s.velz);
}

// ---- list 10 ----

void hologram(int i, int p) {
    spriterec& s = spritetab[i];
    const playerrec& pl = playertab[p];
    if (pl.holosprite == -1) {
        remove_sprite(i);
        return;
    }
    keep_previous(i);
    s.cstat = 0;
    // Growth goes by 4 and may overshoot for one tic: 40 becomes 44, and the next tic sets 42.
    if (s.xscale < 42) s.xscale = (uint8_t)(s.xscale + 4), s.cstat = 2;
    else s.xscale = 42;
    if (s.yscale < 36) {
        s.yscale = (uint8_t)(s.yscale + 4);
    } else {
        s.yscale = 36;
        // Gravity starts only at full height, so the figure rises in place before it can fall.
        // Sector lotag 2 gets no gravity.
        if (lotag_of_sector(s.sector) != 2) apply_actor_gravity((int16_t)i);
        if (s.velz == 0 && lotag_of_sector(s.sector) == 1) s.locz = wadd(s.locz, 8192);
    }
    // extravalue counts eight tics of walking ahead along the player's angle. After that the
    // hologram stays put and turns opposite to the player, as in a mirror.
    if (s.extravalue < 8) {
        s.extravalue++;
        s.angle = pl.angle;
        s.velx = 128;
        step_sprite_with_collision((int16_t)i, cosine(s.angle) >> 7, sine(s.angle) >> 7, s.velz, CLIPMASK);
    } else {
        s.angle = (int16_t)(2047 - pl.angle);
        move_sprite_to(i, s.locx, s.locy, s.locz);
    }
}

// The living player other than p nearest to p, by the players' previous positions.
int16_t opponent_of(int p, int32_t* distance) {
    const playerrec& pl = playertab[p];
    if (gameoptions.gameplayercount < 2) {
        *distance = 0;
        // Alone, a player is its own opponent at distance 0. With several players but none other
        // alive, the result is also p, but the distance stays INT32_MAX; callers test for p
        // itself.
        return (int16_t)p;
    }
    int16_t best = (int16_t)p;
    int64_t bestd = INT32_MAX;
    for (int q = playerlinkfirst; q >= 0; q = playerlinknext[q]) {
        if (q == p || health_of(q) <= 0) continue;
        const playerrec& o = playertab[q];
        // The other player's previous position is measured against p's current one. Heights use
        // units sixteen times finer than x and y, hence the division, and 64 bits keep the sum of
        // three differences from overflowing.
        int64_t d = llabs((int64_t)o.prevx - pl.locx) + llabs((int64_t)o.prevy - pl.locy) +
                    llabs((int64_t)o.prevz - pl.locz) / 16;
        if (d < bestd) bestd = d, best = (int16_t)q;
    }
    *distance = (int32_t)(bestd > INT32_MAX ? INT32_MAX : bestd);
    return best;
}

// Runs the player's actor script, then applies the results in order: stomp start, invulnerability,
// then death or survival. The script may change health, so the death test has to come after it.
void player_sprite(int i, int p) {
    playerrec& pl = playertab[p];
    spriterec& s = spritetab[i];
    // While the player looks through a camera, the sprite is held at the player's previous
    // position and its script is skipped for the tic.
    if (pl.camerasprite >= 0) {
        s.locx = pl.prevx;
        s.locy = pl.prevy;
        s.locz = wadd(pl.prevz, 9728);
        actortab[i].prevz = s.locz;
        s.angle = pl.prevangle;
        move_sprite_to(i, s.locx, s.locy, s.locz);
        return;
    }
    int32_t dist;
    int16_t opp = opponent_of(p, &dist);
    playerspritetarget = opp;
    run_actor_script(i, p, dist);
    // The script can delete the sprite or move it to another list, after which the slot no longer
    // belongs to this pass.
    if (!in_use(i) || spritetab[i].status != STAT_PLAYER) return;

    if (gameoptions.gameplayercount > 1 && opp != p) {
        int os = playertab[opp].spriteindex;
        // A stomp begins when a living opponent is shrunk below 32 while this player is taller
        // than 32 and nearer than 1400. Setting stompcounter to 1 also blocks a second start while
        // one is under way.
        if (in_use(os) && spritetab[os].extravalue > 0 && spritetab[os].yscale < 32 && s.yscale > 32 && dist < 1400 &&
            pl.stompcounter == 0) {
            pl.weaponchange = -1;
            pl.stompcounter = 1;
            pl.stomptarget = (int16_t)os;
        }
    }
    // Health is refilled before the death test below, so damage done by the script in this tic
    // does not count.
    if (invulnerable) {
        s.extravalue = (int16_t)maxplayerhealth;
        s.cstat = 0x101;
        pl.jetpack = 1599;
    }
    // A dead player's view is tied to the body, 5120 above it, since z grows downward. Any camera
    // view is dropped.
    if (s.extravalue < 1) {
        pl.locx = s.locx;
        pl.locy = s.locy;
        pl.locz = wsub(s.locz, 5120);
        pl.camerasprite = -1;
        int h = pl.lasthitsprite;
        if (h >= 0 && h < MAXSPRITES && spritetab[h].status < MAXSTATUS) {
            int32_t a = pl.angle & 2047;
            int32_t b = vector_angle(wsub(spritetab[h].locx, s.locx), wsub(spritetab[h].locy, s.locy)) & 2047;
            // Turns the view half of the way to the last attacker, by the shorter side. With angle
            // 100 and target 1900 the gap is 1800, so the target becomes -148, half the difference
            // is -124, and the new angle is 2024.
            if ((a > b ? a - b : b - a) >= 1024) {
                if (a > 1024) a -= 2048;
                if (b > 1024) b -= 2048;
            }
            pl.angle = (int16_t)((pl.angle + ((b - a) >> 1)) & 2047);
        }
    } else {
        // Alive, the sprite's hitby is reset to its own index each tic.
        actortab[i].hitby = (int16_t)i;
        if (!invulnerable && sector_in_map(s.sector) &&
            (ceiling_shows_space_tile(s.sector) || floor_shows_space_tile(s.sector)))
            kill_player_instantly((int16_t)p);
    }
    s.angle = pl.angle;
}

// Moves the shade half of the remaining way per tic, towards the ceiling's shade under a parallax
// sky and the floor's otherwise. The shift rounds down: rising from 0 to 8 gives 4, 6, 7 and stops
// at 7, while falling from 8 to 0 reaches 0.
void ease_shade(int i) {
    spriterec& s = spritetab[i];
    if (!sector_in_map(s.sector)) return;
    const sectorrec& sec = sectortab[s.sector];
    int8_t target = (sec.ceilflags & SECTOR_PARALLAX) ? sec.ceilshadelevel : sec.floorshadelevel;
    s.shadelevel = (int8_t)(s.shadelevel + ((target - s.shadelevel) >> 1));
}

// ---- list 12 ----

bool releasing_tile(int t) { return t == 916 || t == 1079 || t == 1247 || t == 1670 || t == 2605; }

// An object goes through three stages: it hangs while counter is 0, waits out its lotag once
// released, then falls and bursts near the floor.
void falling_object(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    int startsector = s.sector;
    if (a.counter == 0) {
        // The object is lifted by 4096 just while the hit is taken, and its angle is kept in
        // movepointer, so that neither the lift nor a turn caused by the hit remains.
        s.locz = wsub(s.locz, 4096);
        a.movepointer = s.angle;
        int16_t strength = s.extravalue;
        int32_t hit = take_pending_hit((int16_t)i);
        if (hit >= 0 && releasing_tile(hit)) {
            if (s.extravalue <= 0) {
                a.counter = 1;
                // When one object gives way, the whole group with its hitag is released. Members
                // further down the list start their delay in this same tic; earlier ones start in
                // the next.
                for (int j = statlisthead[STAT_FALLING]; j >= 0; j = statlistnext[j]) {
                    if (spritetab[j].hitag != s.hitag) continue;
                    actortab[j].counter = 1;
                    spritetab[j].cstat &= (uint16_t)~0x40;
                    if (spritetab[j].tile == 1250 || spritetab[j].tile == 1255) spritetab[j].cstat |= SPRITE_INVISIBLE;
                }
            }
        } else if (hit >= 0) {
            // A hit by some other tile is undone: the health from before the hit returns and the
            // stored damage is dropped.
            s.extravalue = strength;
            a.pendingdamage = 0;
        }
        s.locz = wadd(s.locz, 4096);
        s.angle = (int16_t)a.movepointer;
        return;
    }
    if (s.lotag > 0) {
        // The delay falls by 3 a tic, so lotag 10 takes four tics (7, 4, 1, -2). The last one
        // gives a small push sideways and an upward kick of 1024 to 2047. An object released with
        // lotag 0 gets no kick.
        s.lotag = (int16_t)(s.lotag - 3);
        if (s.lotag <= 0) {
            s.velx = (int16_t)((draw() - 32) & 63);
            s.velz = (int16_t)(-1024 - (draw() & 1023));
        }
        return;
    }
    if (s.velx > 0) {
        s.velx = (int16_t)(s.velx - 8);
        step_sprite_with_collision((int16_t)i, mulscale(cosine(s.angle), s.velx, 14), mulscale(sine(s.angle), s.velx, 14),
                                   s.velz, CLIPMASK);
        if (!in_use(i)) return;
    }
    int32_t g = gravity;
    // A space tile on the floor means no gravity; one on the ceiling alone leaves a sixth of it.
    if (sector_in_map(s.sector) && floor_shows_space_tile(s.sector)) g = 0;
    else if (sector_in_map(s.sector) && ceiling_shows_space_tile(s.sector)) g = gravity / 6;
    if (!sector_in_map(startsector)) {
        remove_sprite(i);
        return;
    }
    // The floor is that of the sector the object was in when the tic began, because the clipped
    // step above may have carried it into another.
    int32_t F = sectortab[startsector].floorheight;
    if ((int64_t)s.locz < (int64_t)F - 256) {
        int32_t v = s.velz + g;
        s.velz = (int16_t)(v > 6144 ? 6144 : v);
        s.locz = wadd(s.locz, s.velz);
    }
    if ((int64_t)F - s.locz < 4096) {
        int n = 1 + (draw() & 7);
        for (int k = 0; k < n; k++) {
            // Seven separate variables fix the order of the draws, which function arguments would
            // not. They are taken even if no piece can be placed, so the sequence advances by the
            // same amount.
            int32_t r1 = draw(), r2 = draw(), r3 = draw(), r4 = draw(), r5 = draw(), r6 = draw(), r7 = draw();
            int16_t velz = (int16_t)(-(r1 & 2047) - 512);
            int16_t velx = (int16_t)((r2 & 63) | 64);
            int16_t ang = (int16_t)(r3 & 2047);
            int16_t tile = (int16_t)(2390 + (r4 & 15));
            int32_t z = wsub(wsub(s.locz, r5 & 8191), 2048);
            int32_t y = wsub(wadd(s.locy, r6 & 255), 128);
            int32_t x = wsub(wadd(s.locx, r7 & 255), 128);
            if (sector_in_map(s.sector))
                insert_actor_sprite(s.sector, x, y, z, tile, -8, 48, 48, ang, velx, velz, (int16_t)i, STAT_EFFECT);
        }
        remove_sprite(i);
    }
}

// ---- list 5 ----

bool body_piece(int t) {
    switch (t) {
    case 1520: case 1528: case 1536: case 1768: case 1772: case 1776: case 2201: case 2205: case 2209:
    case 2245: case 2250: case 2255: case 2260: case 2265: case 2286: return true;
    default: return false;
    }
}

// Shared by body pieces and debris: slow down and re-link by vertical speed.
void slow_and_relink(int i) {
    spriterec& s = spritetab[i];
    if (s.velx > 0) s.velx--;
    // Drifting does not update the sector link. Re-linking only within this narrow band of fall
    // speeds does it on a few tics of an accelerating fall instead of on each one.
    if (s.velz >= 1025 && s.velz <= 1279) move_sprite_to(i, s.locx, s.locy, s.locz);
}

void body_piece_tic(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    slow_and_relink(i);
    // aipointer is the total age, so a piece that never lands still goes away after 300 tics.
    if (++a.aipointer >= 300) {   // w5
        remove_sprite(i);
        return;
    }
    if (!sector_in_map(s.sector)) {
        remove_sprite(i);
        return;
    }
    int32_t F = floor_height_at(s.sector, s.locx, s.locy), H = ceiling_height_at(s.sector, s.locx, s.locy);
    // A closed sector, where floor and ceiling meet, has no room for the piece.
    if (F == H) {
        remove_sprite(i);
        return;
    }
    bool water = lotag_of_sector(s.sector) == 2;
    if ((int64_t)s.locz < (int64_t)F - 512) {
        // In air the frame advances every second tic. In water movepointer is not reset and the
        // frame stays frozen.
        if (++a.movepointer >= 2) {   // w1
            if (!water) {
                a.movepointer = 0;
                int frames = (s.tile == 1520 || s.tile == 1528 || s.tile == 1536) ? 8 : 4;
                a.counter = (a.counter + 1) % frames;
            }
        }
        if (s.velz < 6144) {
            // Under water the speed grows by 48 a tic and settles at 1024, against a limit near
            // 6144 in air.
            if (water) s.velz = s.velz > 1023 ? 1024 : (int16_t)(s.velz + 48);
            else s.velz = (int16_t)(s.velz + gravity - 50);
        }
        drift(s);
        return;
    }
    // The slope test is made once, on first contact, as the flat splat would not fit a sloped
    // floor.
    if (a.actioncount == 0) {   // w2
        if (sectortab[s.sector].floorflags & SECTOR_SLOPED) {
            remove_sprite(i);
            return;
        }
        a.actioncount = 1;
    }
    s.locz = wsub(F, 512);
    s.velx = 0;
    if (s.tile != 2286) {
        s.tile = 2286;
        a.counter = a.movepointer = 0;
        return;
    }
    a.movepointer++;
    // The splat advances a frame every fourth tic and is removed on the 21st, having reached frame
    // 5.
    if ((a.movepointer & 3) == 0 && a.counter < 7) a.counter++;
    if (a.movepointer > 20) remove_sprite(i);
}

void debris_tic(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    slow_and_relink(i);
    if (!sector_in_map(s.sector)) {
        remove_sprite(i);
        return;
    }
    if ((int64_t)s.locz < (int64_t)sectortab[s.sector].floorheight - 512) {
        if (a.movepointer > 0) {   // w1 alternates: a positive count restarts and the frame advances
            a.movepointer = 0;
            int frames = s.tile > 2397 ? 4 : 8;
            a.counter = (a.counter + 1) % frames;
        } else {
            a.movepointer = 1;
        }
        if (s.velz < 4096) s.velz = (int16_t)(s.velz + gravity - 50);
        drift(s);
        return;
    }
    // A piece of tile 2400 carries in vely the tile it leaves behind on landing. The new sprite's
    // tags are cleared so that it starts without a group or delay.
    if (s.tile == 2400 && s.vely > 0) {
        int16_t k = spawn_sprite((int16_t)i, s.vely);
        if (in_use(k)) {
            move_sprite_to(k, s.locx, s.locy, s.locz);
            update_actor_floor_ceiling(k);
            spritetab[k].lotag = spritetab[k].hitag = 0;
        }
    }
    remove_sprite(i);
}

// Keeps a pool on the floor, lets it spread, and affects the nearest player who stands in it.
// actioncount is the growth age, and movepointer remembers that the player is already inside.
void puddle(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    if (a.counter == 0) {
        a.counter = 1;
        if (sector_in_map(s.sector) && (sectortab[s.sector].floorflags & SECTOR_SLOPED)) {
            remove_sprite(i);
            return;
        }
        queue_body_sprite((int16_t)i);
    }
    apply_actor_gravity((int16_t)i);
    if (!in_use(i)) return;
    s.locz = wsub(a.floorheight, 256);
    int32_t d;
    int16_t q = find_nearest_player(i, &d);
    if (a.actioncount < 32) {
        a.actioncount++;
        // Spreads for 32 tics by 0 to 3 per axis, up to about 64 if tile 990 made it and about 32
        // otherwise. Growth stops on both axes once either one reaches the limit.
        int limit = a.hittile == 990 ? 64 : 32;
        if (s.xscale < limit && s.yscale < limit) {
            s.xscale = (uint8_t)(s.xscale + (draw() & 3));
            s.yscale = (uint8_t)(s.yscale + (draw() & 3));
        }
    }
    // Leaving the pool, or a pool worn down below 7, clears the mark, so the next step into it
    // counts as a new visit.
    if (d > 843 || s.xscale < 7 || s.yscale < 7) {
        a.movepointer = 0;
        return;
    }
    if (!valid_player(q)) return;
    playerrec& pl = playertab[q];
    // About one tic in sixteen harms, and boots take the harm while they last. The draw is made
    // only for pools that pass the two tests before it.
    if (s.palette == 0 && s.tile != 4389 && (draw() & 255) < 16) {
        if (pl.boots > 0) {
            pl.boots--;
        } else {
            if (sound_voice_count(211) == 0) emit_sound_at_sprite(211, pl.spriteindex);
            pl.tintamount = 32;
            pl.tintred = 16, pl.tintgreen = 0, pl.tintblue = 0;
            if (in_use(pl.spriteindex)) spritetab[pl.spriteindex].extravalue--;
        }
    }
    // What follows happens once per visit: the player gets a few footprints, and a fully spread
    // pool loses 6 in size, from 32 to 26 for example.
    if (a.movepointer == 1) return;
    a.movepointer = 1;
    pl.footprintcount = a.hittile == 990 ? 10 : 3;
    pl.footprintpal = s.palette;
    pl.footprintshade = s.shadelevel;
    if (a.actioncount == 32) {
        s.xscale = (uint8_t)(s.xscale > 6 ? s.xscale - 6 : 0);
        s.yscale = (uint8_t)(s.yscale > 6 ? s.yscale - 6 : 0);
    }
}

void falling_drop(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    // The sideways speed swings with a sine of the phase in counter, and the fall speeds up only
    // in the middle part of that phase, so the drop sinks in glides.
    s.velx = (int16_t)((draw() & 7) + (sine(a.counter) >> 9));
    a.counter += draw() & 63;
    int32_t ph = a.counter & 2047;
    bool water = lotag_of_sector(s.sector) == 2;
    if (ph >= 513 && ph <= 1595 && s.velz < (water ? 64 : 144)) s.velz = (int16_t)(s.velz + (gravity >> 5) + (draw() & 7));
    step_sprite_with_collision((int16_t)i, mulscale(cosine(s.angle), s.velx, 14), mulscale(sine(s.angle), s.velx, 14),
                               s.velz, CLIPMASK);
    if (!in_use(i)) return;
    if ((draw() & 3) == 0) move_sprite_to(i, s.locx, s.locy, s.locz);
    if (!sector_in_map(s.sector)) {
        remove_sprite(i);
        return;
    }
    int32_t F = floor_height_at(s.sector, s.locx, s.locy);
    if (F < s.locz) {
        s.locz = F;
        queue_body_sprite((int16_t)i);
        // The next tile up is the resting form, which effect_sprite handles by keeping it on the
        // floor: 1233 becomes 1234, and 4410 becomes 4411.
        s.tile = (int16_t)(s.tile + 1);
        for (int j = statlisthead[STAT_EFFECT]; j >= 0; j = statlistnext[j]) {
            if (spritetab[j].tile != 1226) continue;
            if (approx_distance_2d(wsub(spritetab[j].locx, s.locx), wsub(spritetab[j].locy, s.locy)) + 1 < 348) {
                s.palette = 2;
                break;
            }
        }
    }
}

// On dry ground velx is also the lifetime: it falls by one a tic, and the casing is removed once
// it is 0. In water the casing slows down but stays until it is more than 6144 below the floor.
void casing(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    step_sprite_with_collision((int16_t)i, mulscale(cosine(s.angle), s.velx, 14), mulscale(sine(s.angle), s.velx, 14),
                               s.velz, CLIPMASK);
    if (!in_use(i)) return;
    if (!sector_in_map(s.sector) || (int64_t)s.locz > (int64_t)sectortab[s.sector].floorheight + 6144) {
        remove_sprite(i);
        return;
    }
    if (lotag_of_sector(s.sector) == 2) {
        if (++a.movepointer > 8) a.movepointer = 0, a.counter = (a.counter + 1) & 3;
        s.velz = (int16_t)(s.velz > 127 ? s.velz - 64 : s.velz + gravity / 13);
        s.velx = (int16_t)(s.velx > 4 ? s.velx - 4 : 0);
    } else {
        if (++a.movepointer > 3) a.movepointer = 0, a.counter = (a.counter + 1) & 3;
        if (s.velz < 512) s.velz = (int16_t)(s.velz + gravity / 3);
        if (s.velx > 0) {
            s.velx--;
        } else {
            remove_sprite(i);
        }
    }
}

// Picks the behaviour by tile; tiles not listed are left as they are. Several handlers can delete
// the sprite, so code after a move or gravity call checks the slot again.
void effect_sprite(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    if (s.sector < 0 || s.xscale == 0) {
        remove_sprite(i);
        return;
    }
    keep_previous(i);
    int t = s.tile;
    switch (t) {
    case 142: case 143: case 144: case 145:
        // Nothing moves until something else sets counter above 0. The parent's vely is the player
        // number, and tile 144 starts that player's level-end count, whose value 26 brings the
        // last tile.
        if (a.counter > 0) {
            int32_t old = a.counter++;
            if (old == 7) s.tile = 143;
            if (old == 15) {
                s.tile = 144;
                int pp = in_use(s.parent) ? spritetab[s.parent].vely : -1;
                if (valid_player(pp)) playertab[pp].levelendcounter = 1;
            }
            int pp = in_use(s.parent) ? spritetab[s.parent].vely : -1;
            if (valid_player(pp) && playertab[pp].levelendcounter == 26) s.tile = 145;
        }
        return;
    case 661: case 1261: case 1620: case 1630: case 1656: case 1671: case 1890: case 2200: case 2219:
    case 2270: case 2310: case 2329: case 2612: {
        int32_t d;
        int16_t q = find_nearest_player(i, &d);
        run_actor_script(i, q, d);
        return;
    }
    case 925: case 926: case 1007: case 1008: case 1009: case 1046: {
        // a map lotag of -1 would divide by zero: it flickers as lotag 0 does
        int32_t divisor = s.lotag + 1 != 0 ? s.lotag + 1 : 1;
        // Dark on 5 of 32 results and bright on the rest. No random draw is made, so lights with
        // the same lotag flicker together.
        s.shadelevel = (int8_t)((((int32_t)ticrandom / divisor) & 31) <= 4 ? 127 : -127);
        return;
    }
    case 1031: case 1032: case 1033: {
        apply_actor_gravity((int16_t)i);
        if (!in_use(i)) return;
        if (s.velz > 4096) s.velz = 4096;
        if (a.floorheight == wadd(s.locz, 256) && a.counter < 3) {
            // Each of three bounces is weaker: upward speeds of 768 to 1279, then 512 to 1023,
            // then 256 to 767, halved under water. The size halves each time, and the third bounce
            // ends the piece in the same tic.
            int32_t v = 256 * a.counter - (draw() & 511) - 768;
            if (lotag_of_sector(s.sector) == 2) v /= 2;
            s.velz = (int16_t)v;
            s.xscale >>= 1;
            s.yscale >>= 1;
            if ((draw() >> 8) > 158) move_sprite_to(i, s.locx, s.locy, s.locz);
            a.counter++;
        }
        if (a.counter == 3) {
            remove_sprite(i);
            return;
        }
        if (s.velx > 0) {
            // Maps the low two bits of velx to a flip setting: 0, 1, 2, 3 give 8, 12, 0, 4. As
            // velx drops by 2 a tic, an even speed alternates between 8 and 0, which makes the
            // piece tumble.
            int two = s.velx & 3;
            if (two >= 2) two -= 4;
            s.cstat = (uint16_t)((two + 2) * 4);
            s.velx = (int16_t)(s.velx - 2);
        } else {
            s.velx = 0;
        }
        step_sprite_with_collision((int16_t)i, mulscale(cosine(s.angle), s.velx, 14),
                                   mulscale(sine(s.angle), s.velx, 14), s.velz, CLIPMASK);
        return;
    }
    case 1226: case 4389:
        puddle(i);
        return;
    case 1233: case 4410: case 4460:
        falling_drop(i);
        return;
    case 1234: case 4411: case 4461:
        if (sector_in_map(s.sector)) s.locz = a.floorheight = floor_height_at(s.sector, s.locx, s.locy);
        return;
    case 1380:
        // Both counters are 0 only on the first tic, so the water check and the sound happen once.
        // Five steps of three tics then make a life of 15 tics.
        if (a.counter == 0 && a.movepointer == 0) {
            int lt = lotag_of_sector(s.sector);
            if (lt != 1 && lt != 2) {
                remove_sprite(i);
                return;
            }
            if (sound_voice_count(22) == 0) emit_sound_at_sprite(22, (int16_t)i);
        }
        if (++a.counter >= 3) {
            a.counter = 0;
            if (++a.movepointer == 5) remove_sprite(i);
        }
        return;
    case 1647:
        remove_sprite(i);
        return;
    case 1860: case 1861: {
        int32_t d;
        int16_t q = find_nearest_player(i, &d);
        if (valid_player(q) && d < 512) {
            playerrec& pl = playertab[q];
            pl.tintamount = 32;
            pl.tintred = 32, pl.tintgreen = 0, pl.tintblue = 0;
            if (in_use(pl.spriteindex)) spritetab[pl.spriteindex].extravalue -= 4;
        }
    }
        [[fallthrough]];
    case 1625:
        // The first tic marks the sprite with 999 and the second removes it. The two burning tiles
        // fall through to here, so they can hurt a nearby player on both tics.
        if (s.extravalue != 999) s.extravalue = 999;
        else remove_sprite(i);
        return;
    case 2296: case 2297: case 2298: case 2299:
        if (a.counter < 182) {
            if (a.counter == 0) a.lastseenx = s.locz;   // the start z
            // The jitter of 16 to 31 is added to the stored start height, so it does not build up
            // over the 182 tics.
            s.locz = a.lastseenx + (16 | (draw() & 15));
            a.counter++;
            if (a.counter % 9 == 0) s.yscale++;
        }
        return;
    case 2533: case 2535:
        casing(i);
        return;
    case 2590: {
        if (a.movepointer > 0 && --a.movepointer == 0) {
            remove_sprite(i);
            return;
        }
        int P = s.parent;
        if (!in_use(P)) return;
        int32_t n = s.xscale;
        // The parent's movepointer sets the direction: nonzero draws the sprite in and shrinks it,
        // zero sends it out and enlarges it, with counter as the distance in steps.
        if (actortab[P].movepointer && a.counter > 64) a.counter--, n = s.xscale - 3;
        else if (!actortab[P].movepointer && a.counter < 64) a.counter++, n = s.xscale + 3;
        s.locx = spritetab[P].locx;
        s.locy = spritetab[P].locy;
        s.locz = spritetab[P].locz;
        s.angle = (int16_t)(s.angle + (int16_t)actortab[P].counter);
        n = n < 1 ? 1 : n > 64 ? 64 : n;
        s.xscale = s.yscale = (uint8_t)n;
        s.shadelevel = (int8_t)(n / 2 - 48);
        // Starting again from the parent, the sprite walks outward counter steps along its turning
        // angle. Because each step is clipped, a wall holds it short of its full distance.
        for (int k = 0; k < a.counter && in_use(i); k++)
            step_sprite_with_collision((int16_t)i, mulscale(cosine(s.angle), s.velx, 14),
                                       mulscale(sine(s.angle), s.velx, 14), s.velz, CLIPMASK);
        return;
    }
    case 3999: case 4095:
        if (!in_use(s.parent)) return;
        a.counter++;
        if (a.counter > 7) {
            remove_sprite(i);
            return;
        }
        if (a.counter > 4) s.cstat |= 0x202;
        else if (a.counter > 2) s.cstat |= 0x2;
        s.xshift = spritetab[s.parent].xshift;
        s.yshift = spritetab[s.parent].yshift;
        return;
    default:
        if (body_piece(t)) body_piece_tic(i);
        else if (t >= 2390 && t <= 2419) debris_tic(i);
        return;
    }
}

// ---- list 11 ----

void ambient_sprite(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    // Switching sound on or off clears the started mark, so a listener already in range sets the
    // sound off again.
    if (soundtoggle != a.movepointer) a.movepointer = soundtoggle, a.counter = 0;
    int vp = viewedplayer;
    if (!valid_player(vp) || !in_use(playertab[vp].spriteindex)) return;
    const spriterec& v = spritetab[playertab[vp].spriteindex];
    if (s.lotag >= 1000 && s.lotag <= 1999) {
        int32_t d = approx_distance_2d(wsub(v.locx, s.locx), wsub(v.locy, s.locy)) + 1;
        // Lotag 1000 to 1999 marks an echo zone of radius hitag: 1100 sets echo level 100. counter
        // makes the change happen once on entering and once on leaving.
        if (d < s.hitag && a.counter == 0) {
            FX_SetEchoLevel(s.lotag - 1000);
            a.counter = 1;
        } else if (d >= s.hitag && a.counter == 1) {
            MV_SwitchEchoOff();
            a.counter = 0;
        }
        return;
    }
    if (s.lotag < 0 || s.lotag > 998 || !sector_in_map(s.sector)) return;
    const sectorrec& sec = sectortab[s.sector];
    // The cast turns a negative sector lotag into a large value, so it is refused along with 9 and
    // above.
    if ((uint16_t)sec.lotag >= 9 || !ambiencetoggle || sec.floorheight == sec.ceilheight) return;
    uint8_t flags = s.lotag < MAXSOUNDDEFS ? soundflags[s.lotag] : 0;
    if (flags & 0x2) {
        int32_t d = approx_distance_3d(wsub(v.locx, s.locx), wsub(v.locy, s.locy), wsub(v.locz, s.locz) >> 4);
        if (d < s.hitag && a.counter == 0) {
            if (!FX_PriorityFits((s.lotag < MAXSOUNDDEFS ? soundpriority[s.lotag] : 0) - 1)) return;
            // With all voices taken, the first playing ambient sound farther from the listener
            // than this one is stopped to make room. If there is none, this sound waits and tries
            // again next tic.
            if (ambientvoices == numvoices) {
                int quiet = -1;
                for (int j = statlisthead[STAT_AMBIENT]; j >= 0; j = statlistnext[j]) {
                    if (j == i || spritetab[j].lotag >= 999 || actortab[j].counter != 1) continue;
                    int32_t dj = approx_distance_3d(wsub(v.locx, spritetab[j].locx), wsub(v.locy, spritetab[j].locy),
                                                    wsub(v.locz, spritetab[j].locz) >> 4);
                    if (dj > d) { quiet = j; break; }
                }
                if (quiet < 0) return;
                halt_sound_of_sprite(spritetab[quiet].lotag, (int16_t)quiet);
            }
            if (s.lotag < MAXSOUNDDEFS) emit_sound_from(s.lotag, (int16_t)i, s.locx, s.locy, s.locz);
            a.counter = 1;
        } else if (d >= s.hitag && a.counter == 1) {
            a.counter = 0;
            halt_sound_of_sprite(s.lotag, (int16_t)i);
        }
    } else if (flags & 0x10) {
        // The pause runs down even when nobody is near. Once over, it waits for a player in the
        // sector, then plays one of the sounds from lotag to lotag plus hitag.
        if (a.actionpointer > 0) {
            a.actionpointer--;
        } else if (any_player_in_sector(s.sector)) {
            // the timer runs alike on every machine; only the sound is this machine's
            if (valid_player(myconnectindex) && playertab[myconnectindex].cursector == s.sector)
                emit_sound_global(s.lotag + (int32_t)((uint32_t)ticrandom % (uint32_t)(s.hitag + 1 > 0 ? s.hitag + 1 : 1)));
            a.actionpointer = 1040 + (int32_t)ticrandom % 1040;
        }
    }
}

}  // namespace

// vely holds the player number, and a negative parent marks a hologram. The next link is read
// first because a handler may remove the sprite; the other passes here do the same.
void tick_player_sprites() {
    for (int i = statlisthead[STAT_PLAYER]; i >= 0;) {
        int next = statlistnext[i];
        int p = spritetab[i].vely;
        if (valid_player(p)) {
            if (spritetab[i].parent < 0) hologram(i, p);
            else player_sprite(i, p);
            if (in_use(i) && spritetab[i].status == STAT_PLAYER) ease_shade(i);
        }
        i = next;
    }
}

void tick_falling_objects() {
    for (int i = statlisthead[STAT_FALLING]; i >= 0;) {
        int next = statlistnext[i];
        falling_object(i);
        i = next;
    }
}

void tick_effect_sprites() {
    for (int i = statlisthead[STAT_EFFECT]; i >= 0;) {
        int next = statlistnext[i];
        effect_sprite(i);
        i = next;
    }
}

void tick_ambient_sprites() {
    for (int i = statlisthead[STAT_AMBIENT]; i >= 0;) {
        int next = statlistnext[i];
        spriterec& s = spritetab[i];
        if (s.tile == TILE_RESPAWN) {
            // Above 53 the marker counts up one a tic, and at 66 it creates the tile in its hitag
            // and removes itself. From 54 that takes twelve tics of counting; at 53 or less it
            // stays idle.
            if (s.extravalue == 66) {
                if (s.hitag >= 0 && s.hitag < MAXTILES) spawn_sprite((int16_t)i, s.hitag);
                remove_sprite(i);
            } else if (s.extravalue > 53) {
                s.extravalue++;
            }
        } else if (s.tile == 5) {
            ambient_sprite(i);
        }
        i = next;
    }
}
