// The projectile pass (status list 4) and the transporter pass (list 9), run
// once a tic by the tic runner. A flying shot costs one clipped move a tic;
// an explosion costs a blast. Each pass fetches the next sprite of its list
// before it handles one, so a handled sprite may be deleted. The random draws
// are made in the order written, each on its own statement.
#include "weapons/projectiles.h"

#include "actors/actor.h"
#include "actors/actor_move.h"
#include "actors/spawn.h"
#include "collision/clipmove.h"
#include "fixmath.h"
#include "player/playertic.h"
#include "script/interp.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "sectors/sectorops.h"
#include "sim/ticrunner.h"
#include "sound/soundglue.h"
#include "weapons/hiteffects.h"
#include "weapons/weapons_local.h"

using namespace weapons_local;

namespace {

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give a negative
// speed and reverse the direction.
int16_t s16v(int64_t v) { return (int16_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// The kinds of a hit code; the index of what was hit is added to them.
constexpr int32_t HIT_SECTOR = 16384, HIT_WALL = 32768, HIT_SPRITE = 49152;

bool is_mirror_wall(int16_t w) { return walltab[w].tile == 560 || walltab[w].overtile == 560; }

void freezer_dies(int16_t i) {
    // The new sprite is spawned from the shot, so the shot goes last.
    int16_t k = spawn_sprite(i, 1630);
    spritetab[k].palette = 1;
    spritetab[k].xscale = spritetab[k].yscale = 32;
    delete_sprite(i);
}

// A tic of a player's screen splats from a 1636 shot (positions are screen
// pixels of this machine's screen; only the drawing reads them).
void splat_player(int p) {
    playerrec& pl = playertab[p];
    // The view is jolted by each hit, but new splats wait until the running ones have timed out.
    pl.horizon += 32;
    pl.recentertimer = 8;
    if (pl.screensplattimer != 0) return;
    if (sound_voice_count(211) == 0) sound_from(211, pl.spriteindex);
    pl.screensplattimer = 96;
    pl.screensplatcount = 3 + (rnd() & 3);
    // The fallback of 1 prevents a division by zero. The screen size changes only where the splats
    // land, not how many draws are made, so peers with other screens keep the same generator
    // state.
    int32_t w = screenwidth > 0 ? screenwidth : 1, h = screenheight > 0 ? screenheight : 1;
    for (int32_t n = 0; n < pl.screensplatcount && n < MAXSPLATS; n++) {
        pl.screensplatx[n] = rnd() % w;
        pl.screensplaty[n] = rnd() % h;
    }
}

// Step 15: the end of a shot by its tile. Returns true when the shot is gone.
bool end_of_shot(int16_t i, int32_t hit, int32_t x0, int32_t y0, int32_t z0) {
    spriterec& s = spritetab[i];
    switch (s.tile) {
    case 2605: {
        int16_t e = spawn_sprite(i, 1890);
        // The explosion goes back to where the shot stood before this tic's step.
        move_sprite_to(e, x0, y0, z0);
        // A shot narrower than 10 makes a small explosion with half the radius, and gets no
        // treatment for floor or ceiling.
        bool small = s.xscale < 10;
        if (small) {
            spritetab[e].xscale = spritetab[e].yscale = 6;
        } else if ((hit & 0xC000) == HIT_SECTOR) {
            // The sign of velz tells floor from ceiling; fly forces it to 1 or -1 when it finds a
            // crossing itself. At a ceiling the explosion is flipped and hung 12288 lower.
            if (s.velz > 0) {
                spawn_sprite(i, 2219);
            } else {
                spritetab[e].cstat |= SPRITE_YFLIP;
                spritetab[e].locz = z0 + 12288;
            }
        }
        sound_from(9, i);
        int32_t d = s.extravalue, r = blastradius2605;
        if (small) {
            d = s.extravalue + (ticrandom & 3);
            r = blastradius2605 / 2;
        }
        // The four damages rise in quarters: 140 gives 35, 70, 105 and 140.
        blast_damage(i, r, d >> 2, d >> 1, d - (d >> 2), d);
        break;
    }
    case 1646:
        spawn_sprite(i, 1656);
        sound_from(246, i);
        // All four damages are zero.
        blast_damage(i, blastradius1646, 0, 0, 0, 0);
        break;
    case 1360:
        return false;   // stopped; it fades on the following tics
    default:
        break;
    }
    delete_sprite(i);
    return true;
}

void fly(int16_t i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    if (s.tile == 1360 && sound_voice_count(160) == 0) sound_from(160, i);
    int32_t sp = s.velx, vz = s.velz;
    // Only the local copies are halved, so the shot has its full speed again once it leaves a
    // sector of lotag 2.
    if (s.tile == 2605 && sector_in_map(s.sector) && sectortab[s.sector].lotag == 2) {
        sp >>= 1;
        vz >>= 1;
    }
    int32_t x0 = s.locx, y0 = s.locy, z0 = s.locz;
    // Must come before the step, because the floor and ceiling tests after it read these heights.
    update_actor_floor_ceiling(i);
    if (s.tile == 2605 && a.hittile != 2710 && s.xscale >= 10 && sectortab[s.sector].lotag != 2) {
        int16_t k = spawn_sprite(i, 2329);
        spritetab[k].locz += 256;
    }
    // Cosine and sine carry 14 fraction bits, and the product is made in 64 bits before the shift.
    int32_t h = step_sprite_with_collision(i, (int32_t)(((int64_t)cosine(s.angle) * sp) >> 14),
                                           (int32_t)(((int64_t)sine(s.angle) * sp) >> 14), vz, CLIPMASK_SHOT);
    // For tile 2605 vely holds the index of a target sprite, negative for none. Coming within 256
    // units of it counts as a hit even if the step met nothing.
    if (s.tile == 2605 && s.vely >= 0 && sprite_in_use(s.vely) &&
        approx_distance_2d(wsub(s.locx, spritetab[s.vely].locx), wsub(s.locy, spritetab[s.vely].locy)) < 256)
        h = HIT_SPRITE + s.vely;
    // The step may have left the map; the lines below index the sector table without further
    // checks.
    if (!sector_in_map(s.sector)) {
        delete_sprite(i);
        return;
    }
    // A sprite hit takes precedence over these surface tests, and tile 1641 relies on the step's
    // own result.
    if (s.tile != 1641 && (h & 0xC000) != HIT_SPRITE) {
        if (s.locz < a.ceilheight) {
            h = HIT_SECTOR + s.sector;
            // The sign is what later selects the ceiling branch, and 1 does the same for the
            // floor.
            s.velz = -1;
        } else if (sectortab[s.sector].lotag == 1) {
            // In a sector of lotag 1 the shot may sink 4096 below the floor before it counts as a
            // hit, which leaves room for transport_object to carry it through.
            if (s.locz > a.floorheight + 4096) h = HIT_SECTOR + s.sector;
        } else if (s.locz > a.floorheight) {
            h = HIT_SECTOR + s.sector;
            s.velz = 1;
        }
    }
    if (s.tile == 1625) {
        // Five short-lived pieces line the path from 96 units behind the shot to 32 ahead, with
        // shades from -52 to -36.
        for (int32_t k = -3; k <= 1; k++) {
            int16_t t = insert_actor_sprite(s.sector, wadd(s.locx, (k * cosine(s.angle)) >> 9),
                                            wadd(s.locy, (k * sine(s.angle)) >> 9), wadd(s.locz, k * (s.velz / 24)), 1625,
                                            (int8_t)((k - 10) * 4), s.xscale, s.yscale, s.angle, 0, 0, s.parent,
                                            STAT_EFFECT);
            spritetab[t].cstat = 128;
            spritetab[t].palette = s.palette;
        }
    } else if (s.tile == 1636) {
        // The shot gains falling speed until it reaches 6144.
        if (s.velz < 6144) s.velz = (int16_t)(s.velz + gravity - 112);
    }
    if (h == 0) {
        if (s.tile == 1360) {
            // In free flight the shade rises by one a tic, and the shot is removed when it reaches
            // 40.
            s.shadelevel = (int8_t)(s.shadelevel + 1);
            if (s.shadelevel >= 40) delete_sprite(i);
            return;
        }
        if (s.tile == 2605 && sectortab[s.sector].lotag == 2 && s.xscale >= 10) {
            // The draw is made for its effect on the state, whose top byte then decides: 115 to
            // 255 spawns the sprite, 141 of 256 values.
            rnd();
            if ((gamerandstate >> 24) >= 115) spawn_sprite(i, 661);
        }
        return;
    }
    if (s.tile == 1360) {
        // Returning here keeps the speed, so 1360 carries on past other sprites and stops at tile
        // 1405, walls and sectors.
        if ((h & 0xC000) == HIT_SPRITE && spritetab[h & 4095].tile != 1405) return;
        s.velx = s.velz = 0;
    }
    if ((h & 0xC000) == HIT_SPRITE) {
        int16_t j = (int16_t)(h & 4095);
        // Against an enemy or a 1405 sprite in palette 1 the shot ends without recording any
        // damage.
        if (s.tile == 1641 && spritetab[j].palette == 1 &&
            (sprite_is_enemy(spritetab[j]) || spritetab[j].tile == 1405)) {
            freezer_dies(i);
            return;
        }
        handle_sprite_hit(j, i);
        // The hit may have deleted the sprite, so it is checked again before use.
        if (sprite_in_use(j) && spritetab[j].tile == 1405 && spritetab[j].status == STAT_PLAYER) {
            sound_from(2, j);
            int p = player_of_sprite(j);
            if (s.tile == 1636 && p >= 0) splat_player(p);
        }
    } else if ((h & 0xC000) == HIT_WALL) {
        int16_t w = (int16_t)(h & 8191);
        if (!wall_in_map(w)) {
            delete_sprite(i);
            return;
        }
        if (!tile_in(s.tile, {1636, 1641, 2605}) && is_mirror_wall(w)) {
            // Becoming its own parent makes the shot a stranger to its shooter, so record_hit no
            // longer spares him.
            s.parent = i;
            // Mirrors the direction about the wall: a wall at 512 turns a shot at 100 to 924.
            s.angle = (int16_t)((2 * wall_angle(w) - s.angle) & 2047);
            spawn_sprite(i, 1630);
            return;
        }
        // Stepping back first gives the wall hit a point on the near side, where a sector can be
        // found.
        move_sprite_to(i, x0, y0, z0);
        handle_wall_hit(i, w, s.locx, s.locy, s.locz, s.tile);
        if (s.tile == 1641) {
            // A bounce costs half the damage and one of the bounces counted in vely, but a mirror
            // costs neither. Damage of 20 goes 10, 5, 2, 1, and at 1 tick_projectiles ends the
            // shot.
            if (!is_mirror_wall(w)) {
                s.extravalue = (int16_t)(s.extravalue >> 1);
                s.vely = (int16_t)(s.vely - 1);
            }
            s.angle = (int16_t)((2 * wall_angle(w) - s.angle) & 2047);
            return;
        }
    } else {
        move_sprite_to(i, x0, y0, z0);
        if (s.velz < 0) {
            const sectorrec& sec = sectortab[s.sector];
            // A shot that reaches an open sky in palette 0 vanishes without an explosion.
            if ((sec.ceilflags & SECTOR_PARALLAX) && sec.ceilpalette == 0) {
                delete_sprite(i);
                return;
            }
            handle_ceiling_hit(s.sector);
        }
        if (s.tile == 1641) {
            // The bounce is followed by a second step in the same tic, which takes the shot away
            // from the surface along its new direction.
            reflect_off_slope(i);
            step_sprite_with_collision(i, (int32_t)(((int64_t)cosine(s.angle) * s.velx) >> 14),
                                       (int32_t)(((int64_t)sine(s.angle) * s.velx) >> 14), s.velz, CLIPMASK_SHOT);
            s.extravalue = (int16_t)(s.extravalue >> 1);
            if (s.xscale > 8) s.xscale = (uint8_t)(s.xscale - 2);
            if (s.yscale > 8) s.yscale = (uint8_t)(s.yscale - 2);
            s.vely = (int16_t)(s.vely - 1);
            return;
        }
    }
    // What gets this far has struck something and does not bounce. The result is not needed, since
    // nothing touches the shot afterwards.
    end_of_shot(i, h, x0, y0, z0);
}

// The shrinker beam: a growing and shrinking row of pieces from its parent.
void beam(int16_t i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    // The phase advances by 32 a tic and ends the beam above 2047, so from 0 it lasts 64 tics. The
    // length follows the sine of the old phase: it grows until 512, shrinks until 1024 and is
    // negative after that, when only the head is drawn.
    int32_t oldf = a.movepointer;
    int32_t n = sine(oldf) >> 9;
    a.counter = n;
    a.movepointer = oldf + 32;
    int16_t par = s.parent;
    // A parent on the free list ends the beam unless its sprite is still an enemy's.
    bool parentgone = !sprite_slot(par) || (spritetab[par].status == MAXSTATUS && !sprite_is_enemy(spritetab[par]));
    if (a.movepointer > 2047 || parentgone) {
        delete_sprite(i);
        return;
    }
    s.angle = spritetab[par].angle;
    s.locx = spritetab[par].locx;
    s.locy = spritetab[par].locy;
    // The height follows a 1405 parent alone; with another parent the beam keeps its own.
    if (spritetab[par].tile == 1405) s.locz = wsub(spritetab[par].locz, 8704);
    int32_t made = 0;
    // A sine above 511 means a length of at least one. The pieces stand 32 units apart and grow
    // darker by 2 from -40.
    if (sine(oldf) > 511) {
        for (int32_t k = 0; k < n; k++) {
            int16_t t = insert_actor_sprite(s.sector, wadd(s.locx, (k * cosine(s.angle)) >> 9),
                                            wadd(s.locy, (k * sine(s.angle)) >> 9), wadd(s.locz, k * (s.velz / 12)), 1647,
                                            (int8_t)(2 * k - 40), 8, 8, 0, 0, 0, i, STAT_EFFECT);
            spritetab[t].cstat = 128;
            spritetab[t].palette = 8;
        }
        made = n > 0 ? n : 0;
    }
    int32_t f = a.movepointer;
    // The head sits where the row stops, or at the beam's origin when there is no row. It uses the
    // new phase, so its tile is 1861 strictly between 512 and 1024.
    int16_t head = insert_actor_sprite(s.sector, wadd(s.locx, (made * cosine(s.angle)) >> 9),
                                       wadd(s.locy, (made * sine(s.angle)) >> 9), wadd(s.locz, made * (s.velz / 12)),
                                       (int16_t)(f > 512 && f < 1024 ? 1861 : 1860), -40, 32, 32, 0, 0, 0, i,
                                       STAT_EFFECT);
    spritetab[head].cstat = 128;
}

}  // namespace

void tick_projectiles() {
    int32_t i = statlisthead[STAT_PROJECTILE];
    while (i >= 0) {
        int32_t next = statlistnext[i];
        spriterec& s = spritetab[i];
        if (!sector_in_map(s.sector)) {
            delete_sprite(i);
            i = next;
            continue;
        }
        actorrec& a = actortab[i];
        // The position is saved before any movement, so drawing can blend between the two tics.
        a.prevx = s.locx;
        a.prevy = s.locy;
        a.prevz = s.locz;
        switch (s.tile) {
        case 1670:
        case 2521:
            delete_sprite(i);
            break;
        case 2595: {
            int32_t dist = 0;
            int16_t p = find_nearest_player(i, &dist);
            run_actor_script(i, p, dist);
            break;
        }
        case 1647:
            beam((int16_t)i);
            break;
        case 1641:
            // The shot ends when its bounces are used up, its damage has dwindled to 1 or it
            // stands still.
            if (s.vely <= 0 || s.extravalue <= 1 || (s.velx == 0 && s.velz == 0)) {
                freezer_dies((int16_t)i);
                break;
            }
            fly((int16_t)i);
            break;
        case 1360: case 1625: case 1636: case 1646: case 2605:
            fly((int16_t)i);
            break;
        default:
            break;
        }
        i = next;
    }
}

void reflect_off_slope(int16_t i) {
    if (!sprite_in_use(i) || !sector_in_map(spritetab[i].sector)) return;
    spriterec& s = spritetab[i];
    const sectorrec& sec = sectortab[s.sector];
    // The shift by 10 instead of 14 makes the horizontal parts sixteen times larger, to match the
    // finer units of z.
    int64_t vx = ((int64_t)cosine(s.angle) * s.velx) >> 10;
    int64_t vy = ((int64_t)sine(s.angle) * s.velx) >> 10;
    int64_t vz = s.velz;
    int16_t w = sec.firstwall;
    if (!wall_in_map(w)) return;
    int32_t m = wall_angle(w);
    const actorrec& a = actortab[i];
    // The nearer surface is chosen by the middle of the space: at or below it the floor's slope
    // counts, above it the ceiling's.
    int32_t hslope = (int64_t)s.locz >= (((int64_t)a.floorheight + a.ceilheight) >> 1) ? sec.floorslope : sec.ceilslope;
    int64_t nx = ((int64_t)sine(m) * hslope) >> 14, ny = ((int64_t)sine(m - 512) * hslope) >> 14;
    // The surface normal is (nx, ny, 4096), b is its product with the velocity and q its squared
    // length, 4096 squared being 16777216.
    int64_t b = vx * nx + vy * ny + vz * 4096;
    int64_t q = nx * nx + ny * ny + 16777216;
    // Leaves the velocity alone when the factor k would not fit in 32 bits.
    if (abs64(b) >> 14 < q) {
        // Removes twice the part of the velocity along the normal, with k as 2b/q in 16.16. On a
        // flat floor at vz 500, b is 2048000 and k 16000, so vz loses 1000 and becomes -500. The
        // 128-bit product keeps b * 131072 from overflowing.
        int64_t k = (int64_t)(((__int128)b * 131072) / q);
        vx -= (nx * k) >> 16;
        vy -= (ny * k) >> 16;
        vz -= k >> 4;
    }
    s.velz = s16v(vz);
    // Shifting by 8 divides the squared sum by 16 squared and undoes the scale above: a speed of
    // 100 is 1600 there, and 2560000 >> 8 is 10000, whose root is 100.
    uint64_t sum = (uint64_t)(vx * vx + vy * vy) >> 8;
    s.velx = (int16_t)table_sqrt((uint32_t)(sum > 0xFFFFFFFFu ? 0xFFFFFFFFu : sum));
    s.angle = (int16_t)(vector_angle(clamp32(vx), clamp32(vy)) & 2047);
}

namespace {

void flash_at(int16_t at) {
    int16_t f = spawn_sprite(at, 1261);
    sound_from(70, f);
}

void move_to_sector_of(int16_t j, int16_t sect) {
    if (sector_in_map(sect) && spritetab[j].sector != sect) relink_sprite_sector(j, sect);
}

// Returns false when the transporter's work for this tic ends (an object holds
// the pad's cool-down).
bool transport_player(int16_t t, int16_t j) {
    spriterec& tr = spritetab[t];
    const spriterec& P = spritetab[tr.parent];
    int p = player_of_sprite(j);
    if (p < 0) return true;
    playerrec& pl = playertab[p];
    int32_t L = sectortab[tr.sector].lotag;
    int32_t W = actortab[t].actionpointer;
    // A partner that is its own parent is an exit only: tick_transporters skips it, so nothing can
    // be sent back and no cool-down is needed.
    bool paired = P.parent != tr.parent;
    pl.teleported = 1;
    // A standing player on a pad with a nonzero actionpointer is moved outright. With a zero
    // actionpointer the pad works as a passage that keeps his offset, handled below.
    if (pl.controllock == 0 && pl.jumpcounter == 0 && pl.onground && L == 0 && W != 0) {
        if (pl.jetpackon) return true;
        if (tr.palette == 0) flash_at(t);
        // Other players standing in the target sector are killed, with the arriving one as their
        // attacker.
        for (int q = 0; q < MAXPLAYERS; q++) {
            if (q == p || playertab[q].cursector != P.sector || !sprite_in_use(playertab[q].spriteindex)) continue;
            if (spritetab[playertab[q].spriteindex].status != STAT_PLAYER) continue;
            playertab[q].lastattacker = (int16_t)p;
            spritetab[playertab[q].spriteindex].extravalue = 0;
        }
        pl.angle = P.angle;
        if (paired) {
            // Both pads and the player are held for 13, so he is not sent straight back from the
            // pad he lands on.
            actortab[t].counter = 13;
            actortab[tr.parent].counter = 13;
            pl.controllock = 13;
        }
        // Old and new positions are set alike, or the view would glide across the map between the
        // two tics.
        pl.locx = pl.prevx = pl.stepfromx = P.locx;
        pl.locy = pl.prevy = pl.stepfromy = P.locy;
        pl.locz = pl.prevz = wsub(P.locz, 9728);
        move_to_sector_of(j, P.sector);
        pl.cursector = spritetab[j].sector;
        if (tr.palette == 0) flash_at(tr.parent);
        return true;
    }
    if ((pl.controllock != 0 || pl.jumpcounter != 0) && !(L == 1 && pl.onground)) return true;
    int32_t buttons = ticinputs[p].buttons;
    if (W == 0) {
        // A flying player passes only while pressing button bit 1 or 2.
        if (abs64((int64_t)tr.locz - pl.locz) < 6144 && (!pl.jetpackon || (buttons & 3))) {
            pl.locx = wadd(pl.locx, wsub(P.locx, tr.locx));
            pl.locy = wadd(pl.locy, wsub(P.locy, tr.locy));
            pl.prevx = pl.locx;
            pl.prevy = pl.locy;
            // He arrives exactly 6144 from the partner's height, and since the test above needs
            // less than 6144, the partner does not return him in the same tic.
            if (pl.jetpackon && ((buttons & 1) || pl.jetpackon < 11)) pl.locz = wsub(P.locz, 6144);
            else pl.locz = wadd(P.locz, 6144);
            pl.prevz = pl.locz;
            actortab[j].prevx = pl.locx;
            actortab[j].prevy = pl.locy;
            actortab[j].prevz = pl.locz;
            move_to_sector_of(j, P.sector);
            pl.cursector = P.sector;
        }
        return true;
    }
    bool viewed = p == viewedplayer;
    if (L == 1) {
        // Going down from lotag 1 takes a player on the ground, within 4096 of the floor, who
        // presses button bit 2 or falls faster than 2048.
        if (!(pl.onground && (int64_t)pl.locz > (int64_t)sectortab[tr.sector].floorheight - 4096 && ((buttons & 2) || pl.velz > 2048)))
            return true;
        if (viewed && hook_stop_all_sounds) hook_stop_all_sounds();
        if (spritetab[j].extravalue > 0) sound_from(48, j);
        // Placed 1792 below the ceiling, beyond the 1536 at which the lotag 2 branch would lift
        // him out again.
        pl.locz = pl.prevz = wadd(sectortab[P.sector].ceilheight, 1792);
        pl.velx = 4096 - (rnd() & 8192);
        pl.vely = 4096 - (rnd() & 8192);
    } else if (L == 2) {
        if (!((int64_t)pl.locz < (int64_t)sectortab[tr.sector].ceilheight + 1536)) return true;
        if (viewed && hook_stop_all_sounds) hook_stop_all_sounds();
        sound_from(25, j);
        pl.locz = pl.prevz = wsub(sectortab[P.sector].floorheight, 1792);
        pl.jumpkeyheld = 1;
        pl.jumpcounter = 0;
    } else {
        return true;
    }
    pl.locx = wadd(pl.locx, wsub(P.locx, tr.locx));
    pl.locy = wadd(pl.locy, wsub(P.locy, tr.locy));
    pl.prevx = pl.locx;
    pl.prevy = pl.locy;
    // A nonzero lock holds off the next crossing.
    if (paired) pl.controllock = -2;
    pl.cursector = P.sector;
    move_to_sector_of(j, P.sector);
    // The sprite stands 9728 below the player's own position.
    move_sprite_to(j, pl.locx, pl.locy, wadd(pl.locz, 9728));
    pick_player_view_palette((int16_t)p);
    // One time in eight.
    if ((rnd() & 255) < 32) spawn_sprite(j, 1380);
    if (L == 1)
        for (int32_t k = 0; k < 9; k++) {
            int16_t b = spawn_sprite(pl.spriteindex, 661);
            spritetab[b].locz += rnd() & 16383;
        }
    return true;
}

bool transport_object(int16_t t, int16_t j) {
    spriterec& tr = spritetab[t];
    const spriterec& P = spritetab[tr.parent];
    spriterec& o = spritetab[j];
    int32_t L = sectortab[tr.sector].lotag;
    int32_t W = actortab[t].actionpointer;
    bool paired = P.parent != tr.parent;
    // These actors are not carried while they have health left. Returning true only passes on to
    // the next sprite of the sector.
    if (o.status == STAT_ACTOR && tile_in(o.tile, {1550, 1820, 1920, 2370, 2371, 2372, 2373, 2374, 2375, 2376, 2377}) &&
        o.extravalue > 0)
        return true;
    int32_t v = o.velz < 0 ? -o.velz : o.velz;
    if (v > 0 && (L == 1 || L == 2)) {
        // A sprite crosses when it is within one tic's travel of the surface: moving at -800 under
        // a ceiling at 0, it goes from z 799 upwards. A motionless sprite in such a sector ends in
        // the last branch and stays.
        bool cross = L == 2 ? o.locz < sectortab[tr.sector].ceilheight + v : o.locz > sectortab[tr.sector].floorheight - v;
        if (!cross) return true;
    } else if (L == 0) {
        if (W == 0 && abs64((int64_t)o.locz - tr.locz) >= 4096) return true;
        // The count just lowered is raised again and the pad's work ends for this tic, so a pad
        // stays closed as long as something rests on it. Effects do not hold it.
        if (paired && W != 0 && actortab[t].counter > 0) {
            if (o.status != STAT_EFFECT) {
                actortab[t].counter++;
                return false;
            }
        }
    } else {
        return true;
    }
    if (tile_in(o.tile, {921, 952, 1261, 1380, 1630, 2270, 2271, 2310, 2311, 2566, 2567})) return true;
    if (o.tile == 1420) {
        if (sectortab[o.sector].lotag == 2) o.cstat &= (uint16_t)~SPRITE_INVISIBLE;
        return true;
    }
    // Effects pass through lotag 1 and 2 only, apart from tile 661.
    if (o.tile != 661 && o.status == STAT_EFFECT && L != 1 && L != 2) return true;
    if (L == 1 || L == 2) {
        // Spawned before the move, so it appears where the object leaves. Behind a projectile
        // going down it drifts along at half speed.
        int16_t sp = spawn_sprite(j, 1380);
        if (o.status == STAT_PROJECTILE && L == 1) {
            spriterec& s = spritetab[sp];
            s.velx = (int16_t)(o.velx >> 1);
            s.angle = o.angle;
            step_sprite_with_collision(sp, (int32_t)(((int64_t)cosine(s.angle) * s.velx) >> 14),
                                       (int32_t)(((int64_t)sine(s.angle) * s.velx) >> 14), s.velz, CLIPMASK_MOVE);
        }
    }
    int32_t x = wadd(o.locx, wsub(P.locx, tr.locx)), y = wadd(o.locy, wsub(P.locy, tr.locy)), z = o.locz;
    if (L == 2) {
        // The object comes out one tic's travel inside the far surface, and the strict comparison
        // above then does not count it as crossing back.
        z = wsub(sectortab[P.sector].floorheight, v);
    } else if (L == 1) {
        z = wadd(sectortab[P.sector].ceilheight, v);
    } else if (W == 0) {
        // At exactly 4096 from the partner's height it is outside that pad's reach too.
        z = wadd(P.locz, 4096);
    } else {
        // Anything but a projectile waits while a player stands in either sector.
        if (o.status != STAT_PROJECTILE)
            for (int32_t k = statlisthead[STAT_PLAYER]; k >= 0; k = statlistnext[k])
                if (spritetab[k].sector == tr.sector || spritetab[k].sector == P.sector) return true;
        z = wsub(wadd(o.locz, sectortab[P.sector].floorheight), tr.locz);
        o.angle = P.angle;
        if (tr.palette == 0) {
            flash_at(t);
            flash_at(tr.parent);
        }
        if (paired) {
            actortab[t].counter = 13;
            actortab[tr.parent].counter = 13;
        }
    }
    o.locx = x;
    o.locy = y;
    o.locz = z;
    actortab[j].prevx = x;
    actortab[j].prevy = y;
    actortab[j].prevz = z;
    move_to_sector_of(j, P.sector);
    return true;
}

}  // namespace

void tick_transporters() {
    for (int32_t t = statlisthead[STAT_TRANSPORTER]; t >= 0;) {
        int32_t nextt = statlistnext[t];
        spriterec& tr = spritetab[t];
        // Skips exits that are their own parent and pads whose partner or sectors are not valid,
        // so the two handlers can index both ends freely.
        if (tr.parent == t || !sprite_in_use(tr.parent) || !sector_in_map(tr.sector) ||
            !sector_in_map(spritetab[tr.parent].sector)) {
            t = nextt;
            continue;
        }
        // Lowered once a tic, before the sprites are handled, which transport_object counts on
        // when it raises it again.
        if (actortab[t].counter > 0) actortab[t].counter--;
        for (int32_t j = sectlisthead[tr.sector]; j >= 0;) {
            // Fetched first because a carried sprite moves to the list of another sector, and its
            // link would lead the loop there.
            int32_t nextj = sectlistnext[j];
            int16_t st = spritetab[j].status;
            bool go = true;
            if (st == STAT_PLAYER) {
                if (spritetab[j].parent != -1) go = transport_player((int16_t)t, (int16_t)j);
            } else if (st == STAT_ACTOR || st == STAT_PROJECTILE || st == STAT_EFFECT || st == STAT_FALLING || st == 13) {
                go = transport_object((int16_t)t, (int16_t)j);
            }
            if (!go) break;
            j = nextj;
        }
        t = nextt;
    }
}
