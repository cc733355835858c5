// Actor movement and dodging: the movement tic of a scripted actor, the
// clipped step shared by every status-list pass, and the ray searches for
// dodging and open space. Called once per actor per tic after its script;
// the clipped move is the costly part (enemies make it every 2nd or 4th tic),
// the ray scans run on a few tics out of 64.
#include "actors/actor_move.h"

#include "actors/actor.h"
#include "actors/actor_hooks.h"
#include "collision/clipmove.h"
#include "collision/hitscan.h"
#include "fixmath.h"
#include "geometry.h"
#include "player/player.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "shell/gameoptions.h"
#include "tables.h"
#include "weapons/shots.h"

namespace {

// Timer ticks per game tic: `tickrate` / `ticksperframe` = 120 / 26.
constexpr int32_t TICTICKS = 4;

// This tests the range only: a slot that passes may still hold no live sprite.
bool sprite_slot(int32_t s) { return s >= 0 && s < MAXSPRITES; }

// A full turn is 2048 units, so adding 512 (a quarter turn) reads the cosine from the sine table.
// The mask wraps negative and oversized angles, which lets callers add turns without normalising
// first.
int32_t cos_of(int32_t a) { return sinelookup[(a + 512) & 2047]; }
int32_t sin_of(int32_t a) { return sinelookup[a & 2047]; }

// speed x cos(a) >> 14 without overflow; the result is a position step.
int32_t along(int32_t speed, int32_t trig) { return clamp32(((int64_t)speed * trig) >> 14); }

// The cast through uint16_t keeps a set top bit from sign-extending into the upper flag bits.
// Without the special case, -1 would read as every flag set.
int32_t move_flags(const spriterec& spr) { return spr.hitag == -1 ? 0 : (uint16_t)spr.hitag; }

// The move record at a script address, when the address leaves room for one
// inside the compiled code (the address comes from a script or a saved game).
bool move_record(int32_t address, int32_t* speed, int32_t* vspeed) {
    // Word 0 of the code array is taken as the end of the compiled code, capped at the array size
    // so that a bad value cannot widen the range.
    int32_t end = scriptcode[0] < MAXSCRIPTSIZE ? scriptcode[0] : MAXSCRIPTSIZE;
    // The last address accepted is end - MOVERECWORDS, where a whole record still fits. On failure
    // the two outputs are left as they were.
    if (address < 1 || address > end - MOVERECWORDS) return false;
    *speed = scriptcode[address + MOVE_HVEL];
    *vspeed = scriptcode[address + MOVE_VVEL];
    return true;
}

// An index out of range falls back to player 0, so the reference can be used without a check.
const playerrec& player_at(int32_t player) {
    return playertab[player >= 0 && player < MAXPLAYERS ? player : 0];
}

// The player's position as actors see it: where the player stood before
// looking through a camera, else where it stands.
void player_position(const playerrec& p, int32_t* x, int32_t* y) {
    *x = p.camerasprite >= 0 ? p.prevx : p.locx;
    *y = p.camerasprite >= 0 ? p.prevy : p.locy;
}

// A quarter of the turn toward (x, y), except that small turns to the left
// are dropped (the quarter of -4..-31 rounds to -1..-7).
void face_point(spriterec& spr, int32_t x, int32_t y) {
    int32_t want = vector_angle(wsub(x, spr.locx), wsub(y, spr.locy));
    // The shift rounds down: a difference of -28 gives -7 and is dropped, -29 gives -8 and is
    // applied, and 3 gives 0 and changes nothing.
    int32_t q = angle_difference(spr.angle, want) >> 2;
    if (q < -7 || q > -1) spr.angle = (int16_t)(spr.angle + q);
}

// Widening before the subtraction keeps the distance between two far apart 32-bit positions from
// overflowing.
int64_t manhattan(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int64_t dx = (int64_t)x1 - x2, dy = (int64_t)y1 - y2;
    return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
}

bool tile_keeps_height_alone(int32_t tile) { return tile == 2360; }

}  // namespace

// ---------------------------------------------------------------- clipped step

int32_t step_sprite_with_collision(int16_t sprite, int32_t dx, int32_t dy, int32_t dz, uint32_t clipmask) {
    // An unusable slot or sector returns 0, the same value as a free move.
    if (!sprite_slot(sprite)) return 0;
    spriterec& spr = spritetab[sprite];
    actorrec& act = actortab[sprite];
    if (!sector_in_map(spr.sector)) return 0;
    const bool enemy = sprite_is_enemy(spr);

    // These sprites skip clipping and cover the full distance: dx = 100 moves 100 units here (4 *
    // 100 >> 2) but 50 on the clipped path below. Only enemies also go through move_sprite_to; for
    // the others the coordinates change and the sector field stays as it is.
    if (spr.status == 5 || (enemy && spr.xscale < 4)) {
        spr.locx = wadd(spr.locx, (int32_t)(((int64_t)TICTICKS * dx) >> 2));
        spr.locy = wadd(spr.locy, (int32_t)(((int64_t)TICTICKS * dy) >> 2));
        spr.locz = wadd(spr.locz, (int32_t)(((int64_t)TICTICKS * dz) >> 2));
        if (enemy) move_sprite_to(sprite, spr.locx, spr.locy, spr.locz);
        return 0;
    }

    int32_t clipdist;
    if (enemy) {
        // The order decides: an enemy of tile 2120 with xscale 64 gets 1024, not 292, because size
        // is tested first.
        if (spr.xscale > 60) clipdist = 1024;
        else if (spr.tile == 2120) clipdist = 292;
        else if (spr.tile >= 0 && spr.tile < MAXACTORTILES && (tileactortype[spr.tile] & 3)) clipdist = spr.clipdist * 4;
        else clipdist = 192;
    } else {
        clipdist = spr.status == 4 ? 8 : spr.clipdist * 4;
    }

    // The move works on local copies, so the sprite keeps its old place until the enemy checks
    // below have accepted or undone the step.
    const int32_t oldx = spr.locx, oldy = spr.locy;
    int32_t x = oldx, y = oldy;
    int16_t sect = spr.sector;
    // The 64-bit product is clamped, so a huge speed saturates instead of wrapping round to the
    // opposite direction.
    int32_t xvel = clamp32((int64_t)dx * TICTICKS * 2048), yvel = clamp32((int64_t)dy * TICTICKS * 2048);
    int32_t result = move_with_clipping(&x, &y, spr.locz, &sect, xvel, yvel, clipdist, 1024, 1024, clipmask);

    if (enemy) {
        const sectorrec* to = sector_in_map(sect) ? &sectortab[sect] : nullptr;
        bool water = to && to->lotag == 1;
        // `!to` must stay the first test, since the later ones read through the pointer. An
        // enemy's step is refused when it leaves the map, leaves a home sector that is set (not
        // negative), or puts certain tiles in a sector whose lotag does not suit them.
        bool undo = !to || (act.homesector >= 0 && sect != act.homesector) ||
                    (spr.tile == 2710 && spr.palette == 0 && to->lotag != 3) ||
                    ((spr.tile == 2630 || spr.tile == 2710) && water) || (spr.tile == 2120 && water) ||
                    (spr.tile == 1680 && water && spr.velz == 0);
        if (undo) {
            x = oldx;
            y = oldy;
            // Built before `sect` is put back, so the result names the sector that was refused, or
            // 0 when the step ended outside the map.
            result = HIT_SECTOR + (to ? sect : 0);
            // Tile 2120 picks a new heading every time a lotag 1 sector stops it. Other tiles do
            // so on one tic in four, and 1920 keeps its heading.
            if (spr.tile == 2120 && water) spr.angle = (int16_t)(engine_random() & 2047);
            else if ((act.counter & 3) == 1 && spr.tile != 1920) spr.angle = (int16_t)(engine_random() & 2047);
            sect = spr.sector;
        } else if ((hit_kind(result) == HIT_WALL || hit_kind(result) == HIT_SPRITE) && act.floorchecktimer == 0) {
            // A turn of 768 is 135 degrees. The angle may run past 2047 here; the table lookups
            // mask it.
            spr.angle = (int16_t)(spr.angle + 768);
        }
    }
    spr.locx = x;
    spr.locy = y;
    // Relinking keeps the per-sector sprite list in step with the position just written.
    if (sector_in_map(sect) && sect != spr.sector) relink_sprite_sector(sprite, sect);

    int32_t nz = wadd(spr.locz, (int32_t)(((int64_t)TICTICKS * dz) >> 3));
    // Heights grow downward, so the new one must lie below the ceiling and at or above the floor.
    // Both limits are the ones stored in the actor record; they are not measured here, so they
    // must be current before the call.
    if (act.ceilheight < nz && nz <= act.floorheight) {
        spr.locz = nz;
    } else if (result == 0) {
        // A blocked vertical move is reported only when the horizontal part was free, so a wall or
        // sprite hit is never overwritten.
        result = HIT_SECTOR + spr.sector;
    }
    return result;
}

bool step_sprite_along_angle(int16_t sprite, uint32_t clipmask) {
    if (!sprite_slot(sprite)) return false;
    const spriterec& spr = spritetab[sprite];
    int32_t dx = along(spr.velx, cos_of(spr.angle)), dy = along(spr.velx, sin_of(spr.angle));
    return step_sprite_with_collision(sprite, dx, dy, spr.velz, clipmask) == 0;
}

// ---------------------------------------------------------------- searches

bool dodge_incoming_projectile(int16_t actor) {
    if (!sprite_slot(actor)) return false;
    spriterec& spr = spritetab[actor];
    const int64_t ca = cos_of(spr.angle), sa = sin_of(spr.angle);
    for (int32_t j = statlisthead[4]; j >= 0; j = statlistnext[j]) {
        const spriterec& shot = spritetab[j];
        // Shots that are their own parent and shots in another sector are ignored.
        if (shot.parent == j || shot.sector != spr.sector) continue;
        int64_t dx = (int64_t)shot.locx - spr.locx, dy = (int64_t)shot.locy - spr.locy;
        int64_t cb = cos_of(shot.angle), sb = sin_of(shot.angle);
        bool infront = dx * ca + dy * sa >= 0;
        // A negative dot product of the shot's heading with the line from actor to shot means that
        // the shot is closing in.
        bool coming = dx * cb + dy * sb < 0;
        // The cross product is the shot line's sideways distance from the actor times 16384, so
        // the limit of 4194304 stands for 256 units.
        int64_t side = dy * cb - dx * sb;
        if (infront && coming && (side < 0 ? -side : side) < 4194304) {
            // The random bit makes the turn 512 or 1536, a quarter turn to one side or the other.
            // The first matching shot ends the search.
            spr.angle = (int16_t)(spr.angle - 512 - (engine_random() & 1024));
            return true;
        }
    }
    return false;
}

int32_t find_farthest_open_angle(int16_t sprite, int32_t n) {
    if (!sprite_slot(sprite)) return 0;
    const spriterec& spr = spritetab[sprite];
    // The rays are cast only while the low six bits of the counter are 0 to 2. On the other 61
    // tics of 64 the answer is the reverse heading, except for tile 1405, which scans on every
    // call.
    if (spr.tile != 1405 && (actortab[sprite].counter & 63) > 2) return (spr.angle + 1024) & 2047;
    if (!sector_in_map(spr.sector) || n < 1) return spr.angle & 2047;
    // The floor of 1 keeps the loop advancing when n exceeds 2048. With n = 2 the step is 1024, so
    // only straight ahead and straight behind are tried.
    const int32_t step = 2048 / n > 0 ? 2048 / n : 1;
    // Starting at -1 lets the first ray win even at distance 0; later rays must be strictly
    // farther, so ties keep the earlier angle.
    int64_t best = -1;
    int32_t bestangle = spr.angle;
    for (int32_t a = spr.angle; a < spr.angle + 2048; a += step) {
        int16_t hs, hw, hsp;
        int32_t hx, hy, hz;
        trace_hit_ray(spr.locx, spr.locy, wsub(spr.locz, 2048), spr.sector, cos_of(a), sin_of(a), 0, &hs, &hw, &hsp,
                      &hx, &hy, &hz, CLIPMASK_SHOT);
        int64_t d = manhattan(hx, hy, spr.locx, spr.locy);
        if (d > best) {
            best = d;
            bestangle = a;
        }
    }
    return bestangle & 2047;
}

int32_t pick_dodge_point(int16_t actor, int16_t target, int32_t* x, int32_t* y) {
    if (!sprite_slot(actor) || !sprite_slot(target)) return -1;
    // The search runs on one tic in 64; on the others the caller gets -1.
    if ((actortab[actor].counter & 63) != 0) return -1;
    const spriterec& me = spritetab[actor];
    const spriterec& t = spritetab[target];
    if (!sector_in_map(t.sector) || !sector_in_map(me.sector)) return -1;
    int32_t step = 1024;
    // The random bit picks a step of 2048 or 1024. As each advance is shortened by up to 511, a
    // step of 1024 casts two to four rays and 2048 only one or two.
    if (gameoptions.gameplayercount > 1 || gameoptions.skill >= 3) step = 2048 / (1 + (engine_random() & 1));
    for (int32_t turned = 0, a = t.angle; turned < 2048;) {
        int16_t hs, hw, hsp;
        int32_t hx, hy, hz;
        // The vertical slope is random, from -16383 to 16384, so rays go both up and down.
        int32_t slope = 16384 - (engine_random() & 32767);
        trace_hit_ray(t.locx, t.locy, wsub(t.locz, 4096), t.sector, cos_of(a), sin_of(a), slope, &hs, &hw, &hsp, &hx,
                      &hy, &hz, CLIPMASK_SHOT);
        // The hit point must lie nearer to the target than to the actor, and the actor must see
        // it. `hs` is tested first because the sight test uses it as a sector.
        if (hs >= 0 && manhattan(hx, hy, t.locx, t.locy) < manhattan(hx, hy, me.locx, me.locy) &&
            line_of_sight(hx, hy, hz, hs, me.locx, me.locy, wsub(me.locz, 4096), me.sector)) {
            *x = hx;
            *y = hy;
            return hs;
        }
        int32_t advance = step - (engine_random() & 511);
        a += advance;
        turned += advance;
    }
    return -1;
}

// ---------------------------------------------------------------- steering

void steer_actor_by_move_flags(int16_t sprite, int16_t player, int32_t flags) {
    if (!sprite_slot(sprite)) return;
    spriterec& spr = spritetab[sprite];
    actorrec& act = actortab[sprite];
    int32_t speed, vspeed;
    if (!move_record(act.movepointer, &speed, &vspeed)) return;
    const playerrec& p = player_at(player);
    // The low five bits of the counter form a 32-tic cycle that decides which steering steps run.
    const int32_t c = act.counter & 31;

    // Each call closes a fifth of the gap: velx 100 with speed 200 becomes 120. Division
    // truncates, so a gap of 4 or less stays open.
    spr.velx = (int16_t)(spr.velx + (speed - spr.velx) / 5);
    if (spr.velz < 648) spr.velz = (int16_t)(spr.velz + (int32_t)(((int64_t)16 * vspeed - spr.velz) / 5));

    if (flags & MOVE_SEEK) {
        int32_t target = p.spriteindex;
        // A holosprite that has a clear line to the actor replaces the player as target.
        if (sprite_slot(p.holosprite) && sector_in_map(spritetab[p.holosprite].sector) && sector_in_map(spr.sector)) {
            const spriterec& h = spritetab[p.holosprite];
            if (line_of_sight(h.locx, h.locy, h.locz, h.sector, spr.locx, spr.locy, spr.locz, spr.sector))
                target = p.holosprite;
        }
        spr.parent = (int16_t)target;
        // The last seen position is the fallback, used when the target slot is unusable or the
        // target has tile 1405.
        int32_t aimx = act.lastseenx, aimy = act.lastseeny;
        if (sprite_slot(target) && spritetab[target].tile != 1405) {
            aimx = spritetab[target].locx;
            aimy = spritetab[target].locy;
        }
        int32_t aimangle = vector_angle(wsub(aimx, spr.locx), wsub(aimy, spr.locy));
        if (spr.velx == 0 || spr.tile == 1880) {
            spr.angle = (int16_t)aimangle;
        } else {
            int32_t d = angle_difference(spr.angle, aimangle);
            // On these seven tics the actor turns firmly: a difference of 400 gives 100 and snaps
            // to the aim, while 800 gives 200 and turns by that much.
            if (c >= 19 && c <= 25) {
                if (klabs(d >> 2) < 128) spr.angle = (int16_t)aimangle;
                else spr.angle = (int16_t)(spr.angle + (d >> 2));
                return;
            }
            // Leaving here also skips the block at the end, which loses nothing because that block
            // needs c to be 0.
            if (c >= 2) return;
            if (klabs(d) < 256) {
                // The turn is +128 or -128. The probe takes only the sprite, so the angle must be
                // set before it and taken back if there is less than 844 of room.
                int32_t turn = 128 - (engine_random() & 256);
                spr.angle = (int16_t)(spr.angle + turn);
                int32_t room = probe_sprite_hit_distance(sprite);
                if (room < 844) spr.angle = (int16_t)(spr.angle - turn);
            }
        }
    }
    if (c == 0) {
        // The cycle starts when the counter's low six bits are 0 or 32, so for tiles other than
        // 1405 the search alternates between casting rays and simply reversing. With both flags
        // set, the second search starts from the angle the first one chose.
        if (flags & MOVE_FLEE) {
            spr.angle = (int16_t)find_farthest_open_angle(sprite, 2);
            spr.parent = p.spriteindex;
        }
        if (flags & MOVE_FARTHEST) spr.angle = (int16_t)find_farthest_open_angle(sprite, 2);
    }
}

// ---------------------------------------------------------------- movement tic

void run_actor_movement(int16_t sprite, int16_t player, int32_t playerdist) {
    if (!sprite_slot(sprite)) return;
    spriterec& spr = spritetab[sprite];
    actorrec& act = actortab[sprite];
    if (!sector_in_map(spr.sector)) return;
    playerrec& p = playertab[player >= 0 && player < MAXPLAYERS ? player : 0];
    const int32_t flags = move_flags(spr);
    const bool enemy = sprite_is_enemy(spr);
    // Counted up before anything else, so the steering, dodge and search timing below all work
    // from the new value.
    act.counter = wadd(act.counter, 1);

    int32_t px, py;
    player_position(p, &px, &py);
    if (flags & MOVE_FACEPLAYER) face_point(spr, px, py);
    // The index runs through the whole sine table once in 256 tics.
    if (flags & MOVE_WOBBLE) spr.angle = (int16_t)(spr.angle + (sinelookup[(act.counter & 255) * 8] >> 6));
    if (flags & MOVE_TURNTOPLAYER) {
        int32_t d = angle_difference(spr.angle, vector_angle(wsub(px, spr.locx), wsub(py, spr.locy)));
        spr.angle = (int16_t)(spr.angle + 32 * sign_of(d));
    }
    // Upward is negative. Over counters 1 to 15 the index goes from 528 to 752, past the sine's
    // peak, so the push weakens tic by tic.
    if ((flags & (MOVE_FACEPLAYER | MOVE_JUMP)) == (MOVE_FACEPLAYER | MOVE_JUMP) && act.counter < 16)
        spr.velz = (int16_t)(spr.velz - (sinelookup[((act.counter + 32) * 16) & 2047] >> 5));
    if (flags & MOVE_FACEPREDICTED) face_point(spr, wadd(px, p.velx / 768), wadd(py, p.vely / 768));

    int32_t speed = 0, vspeed = 0;
    if (flags == 0 || !move_record(act.movepointer, &speed, &vspeed)) {
        // Without movement the sprite is placed again only if its position differs from the one
        // tick_actors stored before the script, or if it is an enemy with no health left.
        if ((enemy && spr.extravalue <= 0) || spr.locx != act.prevx || spr.locy != act.prevy) {
            act.prevx = spr.locx;
            act.prevy = spr.locy;
            move_sprite_to(sprite, spr.locx, spr.locy, spr.locz);
        }
        return;
    }

    // This halves the gap and the steering step then closes a fifth of the rest: from 0 toward
    // 200, velx becomes 100 and then 120.
    if (flags & MOVE_GETV) spr.velx = (int16_t)(spr.velx + ((speed - spr.velx) >> 1));
    if (flags & MOVE_GETVZ) spr.velz = (int16_t)(spr.velz + (int32_t)(((int64_t)16 * vspeed - spr.velz) >> 1));
    if (flags & MOVE_DODGE) dodge_incoming_projectile(sprite);
    if (spr.tile != 1405) steer_actor_by_move_flags(sprite, player, flags);

    if (spr.velx > -6 && spr.velx < 6) spr.velx = 0;
    // With both speeds zero the clipped step is skipped and `moveresult` keeps its earlier value.
    if (spr.velx != 0 || spr.velz != 0) {
        // Height keeping.
        if (enemy && !tile_keeps_height_alone(spr.tile)) {
            // This tile is held at least 2048 above the floor and 20480 below the ceiling. The
            // ceiling is applied last, so it wins where the room is too low for both.
            if (spr.tile == 1920 && spr.extravalue > 0) {
                act.floorheight = floor_height_at(spr.sector, spr.locx, spr.locy);
                if (spr.locz > wsub(act.floorheight, 2048)) {
                    spr.locz = wsub(act.floorheight, 2048);
                    spr.velz = 0;
                }
                act.ceilheight = ceiling_height_at(spr.sector, spr.locx, spr.locy);
                if (spr.locz < wadd(act.ceilheight, 20480)) {
                    spr.locz = wadd(act.ceilheight, 20480);
                    spr.velz = 0;
                }
            } else if (spr.tile == 1880 && spr.extravalue > 0) {
                // Only the limit in the direction of travel is measured again, so the other stored
                // height may be from an earlier tic.
                if (spr.velz > 0) {
                    act.floorheight = floor_height_at(spr.sector, spr.locx, spr.locy);
                    if (spr.locz > wsub(act.floorheight, 7680)) spr.locz = wsub(act.floorheight, 7680);
                } else if (spr.velz < 0) {
                    act.ceilheight = ceiling_height_at(spr.sector, spr.locx, spr.locy);
                    if (spr.locz < wadd(act.ceilheight, 12800)) {
                        spr.locz = wadd(act.ceilheight, 12800);
                        spr.velz = 0;
                    }
                }
            } else if (spr.tile != 2420) {
                if (spr.velz > 0) {
                    if (spr.locz > act.floorheight) spr.locz = act.floorheight;
                } else if (spr.velz < 0) {
                    // The ceiling is measured afresh here, while the falling case above relies on
                    // the stored floor height.
                    int32_t ceilz = ceiling_height_at(spr.sector, spr.locx, spr.locy);
                    if ((int64_t)spr.locz - ceilz < 16896) {
                        spr.locz = wadd(ceilz, 16896);
                        spr.velz = (int16_t)(spr.velz >> 1);
                    }
                }
            }
        } else if (!enemy && spr.tile == 1405) {
            if (spr.locz < wadd(act.ceilheight, 8192)) spr.locz = wadd(act.ceilheight, 8192);
        }

        // Speed.
        int32_t s = spr.velx;
        // Speed and angle are copied so that backing off and the step rhythm below do not alter
        // the sprite's own values.
        int32_t angle = spr.angle;
        if (enemy && !tile_keeps_height_alone(spr.tile)) {
            if (playerdist < 960 && spr.xscale > 16) {
                // too close: back off and slow the player down
                s = playerdist - 1024;
                // The angle points at the player and the speed is negative, so the actor moves
                // backward: a distance of 600 gives -424.
                angle = vector_angle(wsub(px, spr.locx), wsub(py, spr.locy));
                if (playerdist < 512) {
                    p.velx = p.vely = 0;
                } else {
                    p.velx = (int32_t)(((int64_t)p.velx * (runningspeed - 8192)) >> 16);
                    p.vely = (int32_t)(((int64_t)p.vely * (runningspeed - 8192)) >> 16);
                }
            }
            if (spr.tile != 1880 && spr.tile != 1550 && spr.tile != 1920) {
                // Horizontal steps are bunched to save clipping work: four times the speed every
                // fourth tic or twice the speed every second, the same on average. The vertical
                // part still runs on every tic.
                bool level = spr.locz == act.prevz;
                if (level && (gameoptions.gameplayercount > 1 || gameoptions.skill >= 2))
                    s = (act.counter & 3) == 0 ? 4 * s : 0;
                else
                    s = (act.counter & 1) == 0 ? 2 * s : 0;
                if (p.stomptarget == sprite) s = 0;
            }
        }
        // The result is stored in 16 bits, so wall and sprite hits, which start at 32768, read
        // back as negative numbers.
        act.moveresult = (int16_t)step_sprite_with_collision(sprite, along(s, cos_of(angle)), along(s, sin_of(angle)),
                                                             spr.velz, CLIPMASK_MOVE);
    }

    if (enemy && sector_in_map(spr.sector)) {
        const sectorrec& sec = sectortab[spr.sector];
        // Under a parallax ceiling the light comes from the ceiling's shade, else from the
        // floor's. The sprite moves halfway to it each tic, which softens the change between
        // sectors.
        int32_t shade = (sec.ceilflags & SECTOR_PARALLAX) ? sec.ceilshadelevel : sec.floorshadelevel;
        spr.shadelevel = (int8_t)(spr.shadelevel + ((shade - spr.shadelevel) >> 1));
        // Removal comes last because nothing after it here uses the slot; callers must check that
        // the sprite still exists.
        if (sec.floortile == 560) remove_sprite(sprite);
    }
}
