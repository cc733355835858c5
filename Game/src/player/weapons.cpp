// The held weapon's sequences frame by frame, and the trip-mine spot test.
// Called by the player tic once a tic per living player; at most seven shots
// (the shotgun) and one trace (a trip-mine start) a tic.
#include "player/weapons.h"

#include "actors/actor.h"
#include "actors/actor_hooks.h"
#include "actors/actor_move.h"
#include "actors/spawn.h"
#include "collision/clipmove.h"
#include "collision/hitscan.h"
#include "fixmath.h"
#include "geometry.h"
#include "hud/hud_layers.h"
#include "hud/hud_messages.h"
#include "player/items.h"
#include "player/player.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "sim/ticrunner.h"
#include "tables.h"
#include "timer.h"
#include "weapons/shots.h"
#include "world.h"

void (*hook_fire_weapon_shot)(int16_t, int16_t) = fire_weapon_shot;
int32_t muzzleflashuntil;

namespace {

// Compared with squared horizontal distances, so no square root is needed; 290 * 290 is 84100.
constexpr int32_t TRIPMINEREACH2 = 290 * 290;   // squared reach of the mine placement

// A full turn is 2048 units. The mask wraps angles from either side, so -1 reads entry 2047, and
// cosine is the same table read a quarter turn (512) further on.
int32_t sine(int32_t a) { return sinelookup[a & 2047]; }
int32_t cosine(int32_t a) { return sinelookup[(a + 512) & 2047]; }

void sound_at(int sound, int sprite) {
    if (hook_emit_sound_at_sprite && sprite_in_use(sprite)) hook_emit_sound_at_sprite(sound, (int16_t)sprite);
}

void flash(playerrec& pl) {
    pl.visibility = 0;
    muzzleflashuntil = timerclock + 32;
}

// Sequences test ammo when they start, not at each shot, so the count is held at 0 here instead of
// going negative.
void spend(playerrec& pl, int w) {
    if (pl.ammo[w] > 0) pl.ammo[w]--;
}

// Saturates instead of wrapping: 40000 becomes 32767, where a bare cast would turn it into a
// negative speed.
int16_t clamp16(int64_t v) { return (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }

// Frame 0 means ready: run_player_weapon_sequence starts a sequence from 0 and advances one from
// any frame above it.
void end_sequence(playerrec& pl) { pl.weaponframe = 0; }

// A casing thrown from the player: turned, stepped once along its angle.
int16_t spawn_casing(const playerrec& pl, int16_t tile) {
    // Gives -1 when the player has no live sprite. The shotgun and chaingun test for that before
    // using the result as an index into spritetab.
    if (!sprite_in_use(pl.spriteindex)) return -1;
    return spawn_sprite(pl.spriteindex, tile);
}

// Throw speed grows by 32 for each count in weaponaux, the frames fire was held. With 5 counts a
// standing throw gets 5 * 32 + 140 = 300 and a crouched one 175. With a look of 100, vz is 1488 -
// 2000 = -512 standing and 0 crouched.
void throw_bomb(int16_t p, playerrec& pl, bool crouched) {
    spend(pl, WEAPON_BOMB);
    int32_t look = pl.horizon + pl.horizonshift;
    int32_t base, vz;
    if (crouched) {
        base = 15;
        vz = (look - 100) * 20;
    } else {
        base = 140;
        vz = 1488 - look * 20;
    }
    // Without a valid sector or owner sprite no bomb is inserted, but the round is already spent
    // and bombsout is still set, so the sequence runs on to the detonator as after a normal throw.
    if (!sector_in_map(pl.cursector) || !sprite_in_use(pl.spriteindex)) {
        pl.bombsout = 1;
        return;
    }
    int32_t x = wadd(pl.locx, cosine(pl.angle) / 64);
    int32_t y = wadd(pl.locy, sine(pl.angle) / 64);
    int32_t z = crouched ? wadd(pl.locz, 2048) : pl.locz;
    int16_t i = insert_actor_sprite(pl.cursector, x, y, z, TILE_THROWNBOMB, -16, 9, 9, pl.angle,
                                    clamp16((int64_t)pl.weaponaux * 32 + base), clamp16(vz), pl.spriteindex,
                                    STAT_ACTOR);
    if (crouched) spritetab[i].vely = 3;
    int32_t room = probe_sprite_hit_distance(pl.spriteindex);
    // Too little room ahead: the bomb is turned half a circle and keeps a third of its speed, so
    // 300 becomes 100 back towards the thrower.
    if (room < 512) {
        spritetab[i].angle = (int16_t)((spritetab[i].angle + 1024) & 2047);
        spritetab[i].velx = (int16_t)(spritetab[i].velx / 3);
        spritetab[i].velz = (int16_t)(spritetab[i].velz / 3);
    }
    (void)p;
    pl.bombsout = 1;
}

// The start of a sequence by the held weapon (fire just pressed, weapon ready).
void start_sequence(int16_t p, playerrec& pl) {
    // Each case leaves weaponframe at 0 when its condition fails, so nothing runs this tic and a
    // held fire button tries again on the next one.
    int16_t s = pl.spriteindex;
    switch (pl.heldweapon) {
    case WEAPON_KICK:
        if (pl.quickkickcounter == 0) pl.weaponframe = 1;
        break;
    case WEAPON_PISTOL:
        // The pistol pays for its round here, one tic before the shot leaves. The reload test in
        // advance_sequence therefore sees the count after this shot.
        if (pl.ammo[1] > 0) {
            pl.ammo[1]--;
            pl.weaponframe = 1;
        }
        break;
    case WEAPON_SHOTGUN:
        if (pl.ammo[2] > 0 && pl.weaponanimclock == 0) pl.weaponframe = 1;
        break;
    case WEAPON_CHAINGUN:
    case WEAPON_ROCKET:
        if (pl.ammo[pl.heldweapon] > 0) pl.weaponframe = 1;
        break;
    case WEAPON_BOMB:
        // Cleared for each throw, because advance_sequence counts the held frames in it and
        // throw_bomb turns them into speed.
        pl.weaponaux = 0;
        if (pl.ammo[5] > 0) pl.weaponframe = 1;
        break;
    case WEAPON_SIX:
        if (pl.ammo[6] > 0) {
            pl.weaponframe = 1;
            sound_at(11, s);
        }
        break;
    case WEAPON_SEVEN:
        if (pl.ammo[7] > 0) {
            pl.weaponframe = 1;
            // Flips between 0 and 1 at each start; any other value left in the field counts as set
            // and becomes 0.
            pl.weaponaux = (int16_t)(pl.weaponaux ? 0 : 1);
            sound_at(10, s);
        }
        break;
    case WEAPON_TRIPMINE:
        if (pl.ammo[8] > 0 && trip_mine_spot_is_valid(p)) {
            // Pins the player's height and stops vertical motion. advance_sequence repeats this on
            // each frame up to the one that fires, so the player does not drift off the tested
            // spot.
            pl.locz = pl.prevz;
            pl.velz = 0;
            pl.weaponframe = 1;
        }
        break;
    case WEAPON_FREEZER:
        if (pl.ammo[9] > 0) {
            pl.weaponframe = 1;
            sound_at(10, s);
        }
        break;
    case WEAPON_DETONATOR:
        pl.weaponaux = 0;
        pl.weaponframe = 1;
        break;
    case WEAPON_ELEVEN:
        if (pl.ammo[11] > 0) {
            pl.weaponframe = 1;
            sound_at(388, s);
        }
        break;
    default:
        break;
    }
}

// One frame of the running sequence; n is the frame before this tic.
void advance_sequence(int16_t p, playerrec& pl, bool fire) {
    // n is the frame being left and m the one being entered, so a test on n == 3 and one on m == 4
    // name the same tic. A sequence starts at frame 1, which makes m == 2 its first step.
    int16_t n = pl.weaponframe;
    int16_t m = (int16_t)(n + 1);
    int16_t s = pl.spriteindex;
    switch (pl.heldweapon) {
    case WEAPON_KICK:
        pl.weaponframe = m;
        if (m == 7) fire_player_weapon_shot(p, TILE_KICKSHOT);
        // With fire held the kick restarts at a random frame from 1 to 4, so the next hit at frame
        // 7 comes 3 to 6 tics later.
        if (m == 14) pl.weaponframe = fire ? (int16_t)((engine_random() & 3) + 1) : 0;
        if (pl.queuedweapon >= 0) switch_to_usable_weapon(p);
        break;

    case WEAPON_PISTOL:
        if (n == 1) {
            fire_player_weapon_shot(p, TILE_PISTOLSHOT);
            sound_at(3, s);
            flash(pl);
        } else if (n == 2) {
            spawn_casing(pl, TILE_CASING);
        }
        pl.weaponframe = m;
        if (m >= 5) {
            // The count left decides the ending. With 23 rounds the sequence stops at frame 5;
            // with 24, a multiple of 12, it runs on to frame 27 as a reload, with sounds at 5 and
            // 8. An empty pistol skips the reload.
            if (pl.ammo[1] < 1 || pl.ammo[1] % 12 != 0) {
                end_sequence(pl);
                switch_to_usable_weapon(p);
            } else if (m == 5) {
                sound_at(4, s);   // a clip emptied: the reload
            } else if (m == 8) {
                sound_at(5, s);
            } else if (m >= 27) {
                end_sequence(pl);
                switch_to_usable_weapon(p);
            }
        }
        break;

    case WEAPON_SHOTGUN:
        pl.weaponframe = m;
        if (n == 3) {
            // All seven shots leave in the same tic and cost one round together.
            for (int k = 0; k < 7; k++) fire_player_weapon_shot(p, TILE_SHOTGUNSHOT);
            spend(pl, 2);
            sound_at(109, s);
            flash(pl);
        }
        if (m == 13) switch_to_usable_weapon(p);
        // The switch above can change the held weapon or reset the frame; the shotgun's later
        // frames must not run on another weapon's counter.
        if (pl.heldweapon != WEAPON_SHOTGUN || pl.weaponframe == 0) break;
        if (m == 15) sound_at(169, s);
        // Frames 17, 20 and 24 each step the counter once more, so the steps to 18, 21 and 25 take
        // no tic of their own and the sequence ends after 27 tics instead of 30.
        if (m == 17 || m == 20) pl.weaponframe++;
        if (m == 24) {
            int16_t c = spawn_casing(pl, TILE_SHELLCASING);
            if (c >= 0) {
                // Turned round for one step and then turned back: the casing is moved backwards
                // but keeps its original facing.
                spritetab[c].angle = (int16_t)((spritetab[c].angle + 1024) & 2047);
                step_sprite_along_angle(c, CLIPMASK_MOVE);
                spritetab[c].angle = (int16_t)((spritetab[c].angle + 1024) & 2047);
            }
            pl.weaponframe++;
        }
        if (m >= 31) end_sequence(pl);
        break;

    case WEAPON_CHAINGUN:
        pl.weaponframe = m;
        // Shots fall on frames 3, 6, 9 and 12. Frame 13 goes straight back to 1 while fire is
        // held, so the next shot at 3 again comes three tics after the last.
        if (m <= 12) {
            if (m % 3 == 0) {
                spend(pl, 3);
                int16_t c = spawn_casing(pl, TILE_CASING);
                if (c >= 0) {
                    spritetab[c].angle = (int16_t)((spritetab[c].angle - 1024) & 2047);
                    spritetab[c].velx = (int16_t)(spritetab[c].velx + 32);
                    spritetab[c].locz = wadd(spritetab[c].locz, 768);
                    step_sprite_along_angle(c, CLIPMASK_MOVE);
                }
                sound_at(6, s);
                fire_player_weapon_shot(p, TILE_CHAINGUNSHOT);
                flash(pl);
                switch_to_usable_weapon(p);
                // Inside the burst, release is looked at on the shot frames, so a short tap still
                // fires once.
                if (!fire) end_sequence(pl);
            }
        } else {
            pl.weaponframe = fire ? 1 : 0;
        }
        break;

    case WEAPON_ROCKET:
        pl.weaponframe = m;
        if (m == 4) {
            // The round is taken off before switch_to_usable_weapon runs, so that call works with
            // the new count.
            spend(pl, 4);
            flash(pl);
            fire_player_weapon_shot(p, TILE_ROCKET);
            switch_to_usable_weapon(p);
        }
        if (m >= 20) end_sequence(pl);
        break;

    case WEAPON_BOMB:
        // Still holding at frame 6 sets the latch and leaves the frame where it is.
        // run_player_weapon_sequence then returns early until fire is released, so the counter
        // stays at 5 however long the button is down.
        if (n == 6 && fire) {
            pl.firelatch = 1;
            break;
        }
        pl.weaponframe = m;
        if (m < 12 && fire) pl.weaponaux++;
        if (m == 12) {
            // Crouching is read at the moment of the throw, not when fire was pressed.
            bool crouched = (ticinputs[p].buttons & BIT_CROUCH) && pl.onground;
            throw_bomb(p, pl, crouched);
        }
        if (m > 19) {
            end_sequence(pl);
            // The detonator replaces the bomb directly. With weaponchange at 10, a weapon that is
            // not holstered cannot start a sequence until that count is back at 0.
            pl.heldweapon = WEAPON_DETONATOR;
            pl.lastweapon = -1;
            pl.weaponchange = 10;
        }
        break;

    case WEAPON_SIX:
        if (n < 11) {
            pl.weaponframe = m;
        } else {
            // The shot comes at the end of the sequence, after frame 11, and the frame is cleared
            // before the switch so that no old frame carries over.
            end_sequence(pl);
            spend(pl, 6);
            fire_player_weapon_shot(p, TILE_WEAPON6SHOT);
            flash(pl);
            switch_to_usable_weapon(p);
        }
        break;

    case WEAPON_SEVEN:
        pl.weaponframe = m;
        // Two shots per press, at frames 3 and 5, each paying its own round.
        if (m == 3 || m == 5) {
            flash(pl);
            fire_player_weapon_shot(p, TILE_ROCKET);
            spend(pl, 7);
            switch_to_usable_weapon(p);
        }
        if (m > 5) end_sequence(pl);
        break;

    case WEAPON_TRIPMINE:
        if (n < 4) {
            pl.locz = pl.prevz;
            pl.velz = 0;
            if (n == 3) fire_player_weapon_shot(p, TILE_TRIPMINESHOT);
        }
        if (n < 16) {
            pl.weaponframe = m;
        } else {
            end_sequence(pl);
            switch_to_usable_weapon(p);
            // Set after the switch so that it replaces whatever value the call left in
            // weaponchange. The holster branch of run_player_weapon_sequence looks for this same
            // -9.
            pl.weaponchange = -9;
        }
        break;

    case WEAPON_FREEZER:
        if (n < 4) {
            pl.weaponframe = m;
            if (m == 3) {
                spend(pl, 9);
                flash(pl);
                fire_player_weapon_shot(p, TILE_FREEZERSHOT);
                switch_to_usable_weapon(p);
            }
            if (sprite_in_use(s) && spritetab[s].xscale < 32) end_sequence(pl);
        } else if (fire) {
            // Holding fire loops back to frame 1 without start_sequence, so the start sound is
            // played again here.
            pl.weaponframe = 1;
            sound_at(10, s);
        } else {
            end_sequence(pl);
        }
        break;

    case WEAPON_DETONATOR:
        pl.weaponframe = m;
        if (m == 2) pl.bombsout = 0;
        if (m >= 10) {
            end_sequence(pl);
            // With bombs left the player gets the bomb back in hand; otherwise another usable
            // weapon is chosen.
            if (pl.ammo[5] > 0) give_player_weapon(p, WEAPON_BOMB);
            else switch_to_usable_weapon(p);
        }
        break;

    case WEAPON_ELEVEN:
        if (n < 4) {
            pl.weaponframe = m;
        } else {
            end_sequence(pl);
            if (p == viewedplayer) redrawstatusbar = 1;
            spend(pl, 11);
            fire_player_weapon_shot(p, TILE_WEAPON11SHOT);
            flash(pl);
            switch_to_usable_weapon(p);
        }
        break;

    default:
        break;
    }
}

}   // namespace

bool player_fire_held(int16_t p) {
    if (p < 0 || p >= MAXPLAYERS || playertab[p].cheatstate > 0) return false;
    return (ticinputs[p].buttons & BIT_FIRE) != 0;
}

void fire_player_weapon_shot(int16_t p, int16_t tile) {
    if (p < 0 || p >= MAXPLAYERS) return;
    int16_t s = playertab[p].spriteindex;
    if (hook_fire_weapon_shot && sprite_in_use(s)) hook_fire_weapon_shot(s, tile);
}

bool trip_mine_spot_is_valid(int16_t p) {
    if (p < 0 || p >= MAXPLAYERS) return false;
    const playerrec& pl = playertab[p];
    if (!sector_in_map(pl.cursector)) return false;
    int16_t hsect = -1, hwall = -1, hsprite = -1;
    int32_t hx = 0, hy = 0, hz = 0;
    // Slope of the view ray: horizon 100 with no shift gives 0, a level ray, and horizon 120 gives
    // -640.
    int32_t vz = (100 - pl.horizonshift - pl.horizon) * 32;
    trace_hit_ray(pl.locx, pl.locy, pl.locz, pl.cursector, cosine(pl.angle), sine(pl.angle), vz, &hsect, &hwall,
                  &hsprite, &hx, &hy, &hz, CLIPMASK_SHOT);
    if (hwall < 0 || hwall >= wallcount || hsprite >= 0 || !sector_in_map(hsect)) return false;
    // Differences are taken in 64 bits, since two 32-bit coordinates can lie further apart than 32
    // bits hold and the squares are larger still. A distance of exactly 290 is refused.
    int64_t dx = (int64_t)hx - pl.locx, dy = (int64_t)hy - pl.locy;
    if (dx * dx + dy * dy >= TRIPMINEREACH2) return false;
    if (sectortab[hsect].lotag > 2) return false;
    const wallrec& w = walltab[hwall];
    if (w.overtile == 230 || (w.cstat & 0x10)) return false;
    if (w.othersector >= 0 && (!sector_in_map(w.othersector) || sectortab[w.othersector].lotag > 2)) return false;
    for (int i = 0; i < MAXSPRITES; i++) {
        const spriterec& m = spritetab[i];
        if (m.status == MAXSTATUS || m.tile != TILE_TRIPMINE) continue;
        // Measured from the ray's hit point, not from the player. A mine exactly 3072 above or
        // below does not block the spot.
        int64_t mx = (int64_t)m.locx - hx, my = (int64_t)m.locy - hy, mz = (int64_t)m.locz - hz;
        if (mx * mx + my * my < TRIPMINEREACH2 && mz > -3072 && mz < 3072) return false;
    }
    return true;
}

void run_player_weapon_sequence(int16_t p) {
    if (p < 0 || p >= MAXPLAYERS) return;
    playerrec& pl = playertab[p];
    if (pl.heldweapon < 0 || pl.heldweapon >= MAXWEAPONS) return;
    bool fire = player_fire_held(p);
    // Runs ahead of the early returns below, so this clock keeps turning while a sequence is held
    // up. The unsigned addition wraps: 32704 + 64 becomes -32768.
    if (pl.heldweapon == WEAPON_SIX || pl.heldweapon == WEAPON_ELEVEN)
        pl.weaponanimclock = (int16_t)(uint16_t)((uint16_t)pl.weaponanimclock + 64);
    if (pl.firelatch) {
        if (fire) return;
        pl.firelatch = 0;
    }
    int16_t s = pl.spriteindex;
    // These conditions pause a sequence without resetting it; weaponframe is kept and goes on from
    // there once they pass.
    if ((sprite_in_use(s) && spritetab[s].yscale < 32) || pl.tiptimer > 0 || pl.cardanimcounter != 0) return;

    if (fire && pl.weaponframe == 0 && pl.levelendcounter == 0 && pl.lastweapon == -1 &&
        (pl.weaponchange == 0 || pl.weaponholstered)) {
        pl.idletimer = 777;
        // With the weapon holstered the press can draw it but does not fire. The message is held
        // back while quote 115 or 116 is still showing.
        if (pl.weaponholstered) {
            if (pl.fixtureusetimer <= 5668 && pl.weaponchange == -9) {
                pl.weaponholstered = 0;
                pl.weaponchange = 10;
                bool killquote = pl.quotetimer > 0 && (pl.quotenumber == 115 || pl.quotenumber == 116);
                if (gameoptions.showmessages && !killquote) player_set_quote(74, p, 0);
            }
            return;
        }
        start_sequence(p, pl);
        // Returning here leaves the first advance_sequence call to the next tic, which then sees n
        // == 1.
        return;
    }
    if (pl.weaponframe > 0) advance_sequence(p, pl, fire);
}
