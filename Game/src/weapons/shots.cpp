// Shots and auto-aim: fire_weapon_shot by shot tile (hit scans, projectile
// inserts, lobbed actors), auto-aim and the level-ray probes. Called by the
// weapon sequences, the script, the effectors and the hit effects. A shot
// costs one trace (the ray clip of the engine) and, for a player, one walk
// over lists 10, 13, 1 and 2 with a line of sight per nearer candidate. The
// random draws are made in the order written, each on its own statement.
#include "weapons/shots.h"

#include "actors/actor.h"
#include "actors/actor_move.h"
#include "actors/spawn.h"
#include "collision/clipmove.h"
#include "collision/hitscan.h"
#include "fixmath.h"
#include "script/script_data.h"
#include "sectors/sectorops.h"
#include "sectors/switches.h"
#include "shell/gameoptions.h"
#include "weapons/hiteffects.h"
#include "weapons/weapons_local.h"

using namespace weapons_local;

namespace {

// Start of a shot, built once by fire_weapon_shot. Helpers that shift the height take it by value,
// so their change to z ends with the call and never touches the shooter.
struct origin {
    int32_t x, y, z;
    int32_t angle;
    int16_t sector;
    int player;   // -1 for every other shooter
};

// Result of run_trace. An index is -1 when that kind of thing was not hit; sector set with wall
// and sprite both -1 means the ray ended on a floor or ceiling.
struct trace {
    int16_t sector, wall, sprite;
    int32_t x, y, z;
};

// A value of a 64-bit quotient kept in the 32 bits the sprite fields take.
int32_t div32(int64_t n, int64_t d) {
    // Shooter and target on the same spot give a distance of 0; dividing by 1 instead yields a
    // very steep slope rather than a crash.
    if (d == 0) d = 1;
    return clamp32(n / d);
}

// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give -25536 and
// send a falling shot upwards.
int16_t s16(int64_t v) { return (int16_t)(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }

// Zero for a level view. z grows downwards, so looking up must give a negative slope: horizon 120
// with no shift gives -20, which a bullet turns into -20 * 32 = -640.
int32_t horizon_aim(const playerrec& p) { return 100 - p.horizonshift - p.horizon; }

// The trace of a shot; the shooter's blocking bits are cleared around it when
// `clearshooter` so the ray does not meet the shooter itself.
trace run_trace(int16_t shooter, const origin& o, int32_t angle, int32_t vz, bool clearshooter) {
    trace t{-1, -1, -1, 0, 0, 0};
    // The whole flag word is saved and put back after the ray, because the shooter may have had
    // just one of the two bits set.
    uint16_t saved = spritetab[shooter].cstat;
    if (clearshooter) spritetab[shooter].cstat &= (uint16_t)~0x0101;
    trace_hit_ray(o.x, o.y, o.z, o.sector, cosine(angle), sine(angle), vz, &t.sector, &t.wall, &t.sprite, &t.x,
                  &t.y, &t.z, CLIPMASK_SHOT);
    if (clearshooter) spritetab[shooter].cstat = saved;
    // Indexes out of range become -1 here, so callers can index the tables after a plain sign
    // test.
    if (!sector_in_map(t.sector)) t.sector = -1;
    if (!wall_in_map(t.wall)) t.wall = -1;
    if (!sprite_in_use(t.sprite)) t.sprite = -1;
    return t;
}

// A hit below the far floor of a wall whose lower part is drawn from the
// other wall counts as a hit on that other wall.
int16_t lower_part_wall(int16_t w, int32_t z) {
    const wallrec& wal = walltab[w];
    // Greater z is lower, so a hit at 9000 against a far floor at 8192 is on the lower part and
    // yields the other wall. Both links are checked first because a one-sided wall has none.
    if ((wal.cstat & WALL_BOTTOMSWAP) && sector_in_map(wal.othersector) && wall_in_map(wal.otherwall) &&
        z >= sectortab[wal.othersector].floorheight)
        return wal.otherwall;
    return w;
}

bool switch_wall_tile(int32_t tile) { return tile_in(tile, {162, 163, 164, 165, 168, 169, 1111, 1112}); }

// Walks the sector's sprite list for an effector with lotag 13. An invalid sector answers false,
// so callers may pass the far side of a one-sided wall unchecked.
bool effector13_in(int16_t sector) {
    if (!sector_in_map(sector)) return false;
    for (int32_t k = sectlisthead[sector]; k >= 0; k = sectlistnext[k])
        if (spritetab[k].status == STAT_EFFECTOR && spritetab[k].lotag == 13) return true;
    return false;
}

// False only in match mode 1 with friendlyfire other than 1.
bool players_hurt_each_other() { return gameoptions.matchmode != 1 || gameoptions.friendlyfire == 1; }

// The nearest player's sprite and the 2D distance to it (never 0).
int16_t nearest_player(int16_t shooter, int32_t* dist) {
    // Callers divide by the distance, so it is 1 both when no player is found and when the shooter
    // stands on the player. The returned index is -1 in the first case and must be tested before
    // playertab is read.
    int32_t d = 0;
    int16_t p = find_nearest_player(shooter, &d);
    if (p < 0 || p >= MAXPLAYERS || !sprite_in_use(playertab[p].spriteindex)) {
        *dist = 1;
        return -1;
    }
    *dist = sprite_distance_2d(shooter, playertab[p].spriteindex);
    if (*dist <= 0) *dist = 1;
    return p;
}

// Trail of a bullet under water: bubbles in water, smoke elsewhere.
void water_trail(const origin& o, const trace& t) {
    // The differences are taken in 64 bits, since two far-apart 32-bit coordinates could overflow,
    // and so could the product with k below.
    int64_t dx = (int64_t)t.x - o.x, dy = (int64_t)t.y - o.y, dz = (int64_t)t.z - o.z;
    if (abs64(dx) + abs64(dy) <= 3083) return;
    // More players mean fewer trail sprites per bullet: 1 player gives 8, 4 give 6, and 16 give
    // none.
    int32_t n = 8 - gameoptions.gameplayercount / 2;
    if (n <= 0) return;
    int16_t owner = playertab[0].spriteindex;
    for (int32_t k = 1; k <= n; k++) {
        // Dividing by n + 1 keeps the sprites strictly between the two ends: with n = 8 they sit
        // at 1/9 to 8/9 of the path, none in the muzzle or on the impact.
        int32_t x = (int32_t)(o.x + dx * k / (n + 1)), y = (int32_t)(o.y + dy * k / (n + 1));
        int32_t z = (int32_t)(o.z + dz * k / (n + 1));
        // The search starts from the hit sector for each point; points that resolve to no sector
        // are skipped, as a sprite needs a valid one.
        int16_t sect = t.sector;
        find_point_sector(x, y, &sect);
        if (!sector_in_map(sect)) continue;
        if (sectortab[sect].lotag == 2) {
            // Size and angle are drawn in separate statements because C++ does not fix the order
            // in which call arguments are evaluated, and the sequence of draws must not vary.
            int32_t size = 4 + (rnd() & 3);
            int32_t angle = rnd() & 2047;
            insert_actor_sprite(sect, x, y, z, 661, 0, (uint8_t)size, (uint8_t)size, (int16_t)angle, 0, 0, owner,
                                STAT_EFFECT);
        } else {
            insert_actor_sprite(sect, x, y, z, 2329, -32, 14, 14, 0, 0, 0, owner, STAT_EFFECT);
        }
    }
}

// True when a bullet hole (tile 952) lies closer than limit. The height difference is divided by
// 16 to bring it to the scale of x and y, so 160 units of z count as 10.
bool hole_near(int32_t x, int32_t y, int32_t z, int32_t limit) {
    for (int32_t k = statlisthead[STAT_EFFECT]; k >= 0; k = statlistnext[k]) {
        const spriterec& s = spritetab[k];
        if (s.tile != 952) continue;
        if (approx_distance_3d(wsub(s.locx, x), wsub(s.locy, y), wsub(s.locz, z) >> 4) < limit) return true;
    }
    return false;
}

// A player's bullet on a wall: switches, the bullet hole, the hit effect.
void player_bullet_on_wall(int player, int16_t impact, const trace& t) {
    // From here on w, not t.wall, is the wall that was struck; the tile, the hole's angle and the
    // hit effect must agree on it.
    int16_t w = lower_part_wall(t.wall, t.z);
    spawn_sprite(impact, 2329);
    const wallrec& wal = walltab[w];
    // A switch takes the bullet and returns, so it gets neither a hole nor a wall hit. A tile that
    // is also a door goes on to both.
    if (switch_wall_tile(wal.tile) && !is_door_tile(wal.tile)) {
        activate_switch((int16_t)player, w, 0);
        return;
    }
    const sectorrec& hs = sectortab[t.sector];
    int16_t far = sector_in_map(wal.othersector) ? wal.othersector : -1;
    // A hole is left only on plain, fixed walls: no tags on either side of the wall or in either
    // sector, no masked wall, no overtile 230, and no effector 13 beyond. A hole is a separate
    // sprite and would stay in the air if the wall moved away.
    bool ok = wal.hitag == 0 && (!wall_in_map(wal.otherwall) || walltab[wal.otherwall].hitag == 0) &&
              hs.lotag == 0 && wal.overtile != 230 && (far < 0 || sectortab[far].lotag == 0) &&
              !(wal.cstat & WALL_MASKED) && !effector13_in(far);
    if (ok) {
        // Minimum spacing to other holes, 12 to 19 units. The draw happens only for walls that
        // qualify, so moving it above the test would shift the random sequence.
        int32_t limit = (rnd() & 7) + 12;
        if (!hole_near(t.x, t.y, t.z, limit)) {
            int16_t k = spawn_sprite(impact, 952);
            // The angle is set perpendicular to the wall (512 is a quarter of the 2048 circle) and
            // the speed is negative, so the step backs the hole one unit along that line. Both
            // must be set before the step.
            spritetab[k].velx = -1;
            spritetab[k].angle = (int16_t)((wall_angle(w) - 512) & 2047);
            step_sprite_along_angle(k, CLIPMASK_MOVE);
        }
    }
    handle_wall_hit(impact, w, t.x, t.y, t.z, 2595);
}

// Puts a sprite at the hit point and passes it to the hit handlers as the carrier of the damage.
// Its extravalue must therefore be set before any handler runs. Non-player shots carry the plain
// tile strength, player shots 0 to 5 more.
void bullet_impact(int16_t shooter, int16_t tile, const origin& o, int32_t angle, int32_t vz, const trace& t) {
    if (t.sector < 0) return;
    int16_t k;
    if (o.player < 0) {
        k = insert_actor_sprite(t.sector, t.x, t.y, t.z, 2595, -15, 24, 24, (int16_t)angle, 0, 0, shooter,
                                STAT_PROJECTILE);
        spritetab[k].extravalue = (int16_t)tile_strength(tile);
    } else {
        k = insert_actor_sprite(t.sector, t.x, t.y, t.z, 2595, -15, 10, 10, (int16_t)angle, 0, 0, shooter,
                                STAT_PROJECTILE);
        spritetab[k].extravalue = (int16_t)(tile_strength(tile) + rnd() % 6);
    }
    // One bullet in sixteen leaves a trail, and the draw is made only when the hit sector has
    // lotag 2.
    if (sectortab[t.sector].lotag == 2 && (rnd() & 15) == 0) water_trail(o, t);

    if (o.player < 0) {
        if (t.sprite >= 0) {
            handle_sprite_hit(t.sprite, k);
            // A hit on a player hides the impact sprite by zeroing its width; the sprite itself
            // stays, since its damage has to be carried.
            if (spritetab[t.sprite].tile == 1405 && spritetab[t.sprite].status == STAT_PLAYER) spritetab[k].xscale = 0;
            else spawn_sprite(k, 2329);
        } else if (t.wall >= 0) {
            handle_wall_hit(k, t.wall, t.x, t.y, t.z, 2595);
        }
    } else if (t.sprite >= 0) {
        int16_t hit = t.sprite;
        handle_sprite_hit(hit, k);
        if (spritetab[hit].tile == 1405 && spritetab[hit].status == STAT_PLAYER && players_hurt_each_other()) {
            // Turns the spawned sprite by -63 to 64 from its own angle, on top of lowering it by
            // 1024.
            int32_t turn = 64 - (rnd() & 127);
            int16_t b = spawn_sprite(k, 2286);
            spritetab[b].locz += 1024;
            spritetab[b].velx = 16;
            spritetab[b].xscale = spritetab[b].yscale = 24;
            spritetab[b].angle = (int16_t)((spritetab[b].angle + turn) & 2047);
            spritetab[k].xscale = 0;
        } else {
            spawn_sprite(k, 2329);
        }
        // The hit handler may have removed the sprite, so it is checked again before its tile is
        // read for a switch.
        if (sprite_in_use(hit) && switch_wall_tile(spritetab[hit].tile)) activate_switch((int16_t)o.player, hit, 1);
    } else if (t.wall >= 0) {
        player_bullet_on_wall(o.player, k, t);
    } else {
        // Neither wall nor sprite was met, so the sign of the slope tells ceiling (negative) from
        // floor.
        if (vz < 0) {
            // A parallax ceiling is open sky: the impact is hidden and the return skips the smoke
            // and the sound draw.
            if (sectortab[t.sector].ceilflags & SECTOR_PARALLAX) {
                spritetab[k].xscale = 0;
                return;
            }
            handle_ceiling_hit(t.sector);
        }
        spawn_sprite(k, 2329);
    }
    // Four values in 256, so about one impact in 64 makes the sound.
    if ((rnd() & 255) <= 3) sound_at(1, k);
}

// Works out angle and slope, traces once and hands the result to bullet_impact. Players use
// auto-aim or their view; others shoot at the nearest player's height, mostly along their own
// facing.
void fire_bullet(int16_t shooter, int16_t tile, origin o) {
    int32_t angle = o.angle, vz;
    if (o.player >= 0) {
        const playerrec& p = playertab[o.player];
        int16_t target = find_autoaim_target(shooter, 1);
        if (target >= 0) {
            const spriterec& ts = spritetab[target];
            // Slope is height over distance, scaled by 256: a target 2048 lower at distance 1024
            // gives 512.
            vz = div32(((int64_t)ts.locz - o.z) * 256, sprite_distance_2d(target, shooter));
            angle = vector_angle(wsub(ts.locx, o.x), wsub(ts.locy, o.y));
        } else if (tile == 2595) {
            // Gives the same range as the other formula, since 4 * 32 = 128: a level view yields a
            // slope from -127 to 128.
            vz = (104 - p.horizonshift - p.horizon) * 32 - (rnd() & 255);
        } else {
            vz = horizon_aim(p) * 32 + 128 - (rnd() & 255);
        }
        // Adds -15 to 16 of sideways spread. Tile 2595 with a target goes in exactly on the
        // target's angle, and then no draw is made.
        if (tile != 2595 || target < 0) angle += 16 - (rnd() & 31);
    } else {
        int32_t dist;
        int16_t pl = nearest_player(shooter, &dist);
        o.z = wsub(o.z, 1024);
        // Without a player the aim height equals the muzzle height, which makes the slope 0 before
        // the spread.
        int32_t eye = pl >= 0 ? playertab[pl].locz : o.z;
        vz = div32(((int64_t)eye - o.z) * 256, dist);
        vz += 128 - (rnd() & 255);
        // Tile 2630 turns its shot straight at the player, give or take 64. The others keep the
        // direction they face, give or take 32, so they miss if they have not turned to the
        // player.
        if (spritetab[shooter].tile == 2630 && pl >= 0)
            angle = vector_angle(wsub(playertab[pl].locx, o.x), wsub(playertab[pl].locy, o.y)) - (rnd() & 127) + 64;
        else
            angle += 32 - (rnd() & 63);
    }
    // Spread can push the angle below 0 or past 2047; the mask wraps it, so -5 becomes 2043.
    angle &= 2047;
    trace t = run_trace(shooter, o, angle, vz, true);
    bullet_impact(shooter, tile, o, angle, vz, t);
}

// A melee hit: the same kind of trace as a bullet, thrown away when it ends too far off, then a
// short-lived projectile sprite that carries the damage to the hit handlers.
void fire_kick(int16_t shooter, origin o) {
    int32_t angle = o.angle, vz = 0;
    if (o.player >= 0) {
        angle += 15;
        vz = horizon_aim(playertab[o.player]) * 32;
        o.z = wadd(o.z, 1536);
    } else {
        int32_t dist;
        int16_t pl = nearest_player(shooter, &dist);
        if (pl >= 0) {
            int16_t ps = playertab[pl].spriteindex;
            // The added 1 comes on top of a distance that is already at least 1.
            vz = div32(((int64_t)spritetab[ps].locz - o.z) * 256, (int64_t)dist + 1);
        }
    }
    angle &= 2047;
    trace t = run_trace(shooter, o, angle, vz, false);
    if (t.sector < 0) return;
    // Reach is the sum of the x and y distances, so it is shorter on a diagonal: 600 by 600 is
    // refused although it is only about 849 away.
    if (abs64((int64_t)t.x - o.x) + abs64((int64_t)t.y - o.y) > 1024) return;
    // Kicking down at the floor of a sector with lotag 1 makes a tile 1380 sprite at the hit point
    // and returns before any damage sprite exists.
    if (t.wall < 0 && t.sprite < 0 && o.player >= 0 && sectortab[t.sector].lotag == 1 && vz > 0) {
        int16_t ps = playertab[o.player].spriteindex;
        int16_t k = spawn_sprite(ps, 1380);
        move_sprite_to(k, t.x, t.y, t.z);
        // The move can leave the sprite listed under the player's sector, so it is relinked before
        // the step, which works from the sprite's own sector.
        if (sector_in_map(t.sector) && spritetab[k].sector != t.sector) relink_sprite_sector(k, t.sector);
        spritetab[k].angle = playertab[o.player].angle;
        spritetab[k].velx = 32;
        step_sprite_along_angle(k, CLIPMASK_MOVE);
        // The speed served for the one step; cleared, it does not carry on.
        spritetab[k].velx = 0;
        return;
    }
    int16_t k = insert_actor_sprite(t.sector, t.x, t.y, t.z, 2521, -15, 0, 0, (int16_t)angle, 32, 0, shooter,
                                    STAT_PROJECTILE);
    spritetab[k].extravalue = (int16_t)(spritetab[k].extravalue + (rnd() & 7));
    if (o.player >= 0) {
        int16_t smoke = spawn_sprite(k, 2329);
        spritetab[smoke].locz -= 2048;
        sound_at(0, k);
        const playerrec& p = playertab[o.player];
        // The bonus applies while the counter runs from 1 to 399: with a maximum health of 100 it
        // adds 25.
        if (p.steroids > 0 && p.steroids < 400)
            spritetab[k].extravalue = s16((int64_t)spritetab[k].extravalue + maxplayerhealth / 4);
    }
    if (t.sprite >= 0) {
        if (!tile_in(spritetab[t.sprite].tile, {130, 170})) {
            int16_t hit = t.sprite;
            handle_sprite_hit(hit, k);
            // Runs after the damage, so the sprite may be gone by now.
            if (o.player >= 0 && sprite_in_use(hit)) activate_switch((int16_t)o.player, hit, 1);
        }
    } else if (t.wall >= 0) {
        // The lower-part wall is used for both the hit and the switch, so a switch below the far
        // floor responds too.
        int16_t w = lower_part_wall(t.wall, t.z);
        if (!tile_in(walltab[w].tile, {130, 170})) {
            handle_wall_hit(k, w, t.x, t.y, t.z, 2521);
            if (o.player >= 0) activate_switch((int16_t)o.player, w, 0);
        }
    }
}

// Leaves a mark on a nearby wall. For a non-player the direction is turned by 1024, half a circle,
// so the mark lands behind the shooter. Anything but a plain wall within reach makes it return
// with no sprite.
void fire_splat(int16_t shooter, int16_t tile, const origin& o) {
    int32_t angle = o.angle - (rnd() & 127) + 64;
    int32_t vz = 1024 - (rnd() & 2047);
    if (o.player < 0) angle += 1024;
    angle &= 2047;
    trace t = run_trace(shooter, o, angle, vz, false);
    if (t.sector < 0 || t.wall < 0) return;
    int32_t d = probe_distance(t.x - o.x, t.y - o.y);
    // The distance is approximate and reads slightly low straight along an axis: 1024 units
    // measure as 984, so the real reach there is a little longer.
    if (d >= 1024) return;
    const wallrec& wal = walltab[t.wall];
    if (wal.overtile == 230) return;
    const sectorrec& hs = sectortab[t.sector];
    if (sector_in_map(wal.othersector)) {
        const sectorrec& fs = sectortab[wal.othersector];
        if (hs.lotag != 0 || fs.lotag != 0) return;
        // An opening has solid wall only where the far floor is higher. It must rise by more than
        // 4096 (floors at 8192 and 2048 differ by 6144 and pass), or the mark could hang in the
        // gap.
        if (hs.floorheight - fs.floorheight <= 4096) return;
    } else if (hs.lotag != 0) {
        return;
    }
    if ((wal.cstat & WALL_MASKED) || effector13_in(wal.othersector) || wal.hitag != 0 ||
        (wall_in_map(wal.otherwall) && walltab[wal.otherwall].hitag != 0))
        return;
    int16_t k = spawn_sprite(shooter, tile);
    // The mark spawns at the shooter and is then moved, so its sector link must follow before the
    // step away from the wall uses it.
    move_sprite_to(k, t.x, t.y, t.z);
    if (spritetab[k].sector != t.sector) relink_sprite_sector(k, t.sector);
    spritetab[k].velx = -12;
    spritetab[k].angle = (int16_t)((wall_angle(t.wall) - 512) & 2047);
    // Masking the draw with the flag mirrors about half the marks.
    spritetab[k].cstat |= (uint16_t)(rnd() & SPRITE_XFLIP);
    step_sprite_along_angle(k, CLIPMASK_MOVE);
    if (tile_in(spritetab[shooter].tile, {1079, 4610})) spritetab[k].palette = 6;
}

// Aims like fire_bullet, but the angle is spread only when there is no target, and the impact
// sprite joins the actor list instead of the projectile list.
void fire_spark(int16_t shooter, origin o) {
    int32_t angle = o.angle, vz;
    if (o.player >= 0) {
        const playerrec& p = playertab[o.player];
        int16_t target = find_autoaim_target(shooter, 1);
        if (target >= 0) {
            const spriterec& ts = spritetab[target];
            vz = div32(((int64_t)ts.locz - o.z) * 256, sprite_distance_2d(target, shooter));
            angle = vector_angle(wsub(ts.locx, o.x), wsub(ts.locy, o.y));
        } else {
            vz = (104 - p.horizonshift - p.horizon) * 32 - (rnd() & 255);
            angle += 16 - (rnd() & 31);
        }
    } else {
        int32_t dist;
        int16_t pl = nearest_player(shooter, &dist);
        o.z = wsub(o.z, 1024);
        int32_t eye = pl >= 0 ? playertab[pl].locz : o.z;
        vz = div32(((int64_t)eye - o.z) * 256, dist);
        vz += 128 - (rnd() & 255);
        angle += 32 - (rnd() & 63);
    }
    angle &= 2047;
    trace t = run_trace(shooter, o, angle, vz, true);
    if (t.sector < 0) return;
    int16_t k = insert_actor_sprite(t.sector, t.x, t.y, t.z, 2448, -16, 28, 28, (int16_t)angle, 0, 0, shooter,
                                    STAT_ACTOR);
    spritetab[k].cstat |= 0x82;
    spritetab[k].palette = 2;
    // Overrides the size of 28 given at the insert, so the sprite starts at the smallest visible
    // scale.
    spritetab[k].xscale = spritetab[k].yscale = 1;
    if (t.sprite >= 0) {
        handle_sprite_hit(t.sprite, k);
    } else if (t.wall >= 0) {
        if (!tile_in(walltab[t.wall].tile, {130, 170})) handle_wall_hit(k, t.wall, t.x, t.y, t.z, 2448);
    } else if (vz < 0 && !(sectortab[t.sector].ceilflags & SECTOR_PARALLAX)) {
        handle_ceiling_hit(t.sector);
    }
}

// Places a mine on a wall straight ahead. The checks come before the insert and the ammo, so a
// refused placement costs nothing.
void place_trip_mine(int16_t shooter, origin o) {
    int32_t vz = 0;
    if (o.player >= 0) {
        vz = horizon_aim(playertab[o.player]) * 32;
        // Takes out the bob that fire_weapon_shot added to the muzzle height, so walking does not
        // shift the mine.
        o.z = wsub(o.z, playertab[o.player].bobheight);
    }
    trace t = run_trace(shooter, o, o.angle & 2047, vz, false);
    if (t.sector < 0 || t.wall < 0 || t.sprite >= 0) return;
    int64_t dx = (int64_t)t.x - o.x, dy = (int64_t)t.y - o.y;
    // Squares are compared to avoid a root: 84100 is 290 squared, so the wall must be nearer than
    // 290 units.
    if (dx * dx + dy * dy >= 84100) return;
    const wallrec& wal = walltab[t.wall];
    if (sectortab[t.sector].lotag > 2) return;
    if (sector_in_map(wal.othersector) && sectortab[wal.othersector].lotag > 2) return;
    int16_t k = insert_actor_sprite(t.sector, t.x, t.y, t.z, 2566, -16, 4, 5, (int16_t)(o.angle & 2047), 0, 0,
                                    shooter, STAT_STANDING);
    // The mine's tag is its own sprite index, which no other live sprite shares.
    spritetab[k].hitag = k;
    sound_at(15, k);
    // The sprite still has the shooter's angle here, so a negative speed backs it 20 units towards
    // the shooter. The wall-based angle is set only after this step.
    spritetab[k].velx = -20;
    step_sprite_along_angle(k, CLIPMASK_MOVE);
    spritetab[k].cstat = SPRITE_WALL;
    int32_t a = (wall_angle(t.wall) - 512) & 2047;
    spritetab[k].angle = (int16_t)a;
    actortab[k].aipointer = a;
    if (o.player >= 0 && playertab[o.player].ammo[8] > 0) playertab[o.player].ammo[8]--;
}

// Height term of a target used by the projectile aims.
int32_t sprite_tile_height(const spriterec& s) { return tile_height(s.tile) * s.yscale * 2; }

// Launches a slow projectile instead of tracing; tick_projectiles moves it afterwards.
void fire_shrinker(int16_t shooter, const origin& o) {
    int32_t angle = o.angle, vz;
    if (o.player >= 0) {
        const playerrec& p = playertab[o.player];
        int16_t target = find_autoaim_target(shooter, p.autoaimreach == 2);
        if (target >= 0) {
            const spriterec& ts = spritetab[target];
            // The factor 768 equals the projectile's forward speed, so the height is covered in
            // the time the distance takes: 2048 lower at distance 1536 is two tics away and gives
            // 1024 per tic.
            vz = div32(((int64_t)ts.locz - sprite_tile_height(ts) - o.z - 1024) * 768,
                       sprite_distance_2d(target, shooter));
            angle = vector_angle(wsub(ts.locx, o.x), wsub(ts.locy, o.y));
        } else {
            vz = horizon_aim(p) * 98;
        }
    } else if (spritetab[shooter].status == STAT_EFFECTOR) {
        // An effector has no aim of its own and fires level along its angle.
        vz = 0;
    } else {
        int32_t dist;
        int16_t pl = nearest_player(shooter, &dist);
        vz = pl >= 0 ? div32(((int64_t)playertab[pl].prevz - o.z) * 512, dist) : 0;
    }
    angle &= 2047;
    // Sine and cosine peak at 16384, so this starts the shot 4 units ahead of the origin and 512
    // lower.
    int16_t k = insert_actor_sprite(o.sector, wadd(o.x, cosine(angle) / 4096), wadd(o.y, sine(angle) / 4096), wadd(o.z, 512), 1646,
                                    -16, 28, 28, (int16_t)angle, 768, s16(vz), shooter, STAT_PROJECTILE);
    spritetab[k].cstat = 128;
    spritetab[k].clipdist = 32;
}

void fire_rocket(int16_t shooter, int16_t tile, origin o) {
    int32_t angle = o.angle, vz, speed = 644;
    int16_t target = -1;
    int32_t stile = spritetab[shooter].tile;
    if (o.player >= 0) {
        const playerrec& p = playertab[o.player];
        target = find_autoaim_target(shooter, p.autoaimreach == 2);
        if (target >= 0) {
            const spriterec& ts = spritetab[target];
            vz = div32(((int64_t)ts.locz - sprite_tile_height(ts) - o.z - 2048) * 644,
                       sprite_distance_2d(target, shooter));
            // Tile 1960 gets only its height aimed at; the shot keeps the shooter's own direction.
            if (ts.tile != 1960) angle = vector_angle(wsub(ts.locx, o.x), wsub(ts.locy, o.y));
        } else {
            vz = horizon_aim(p) * 81;
        }
        if (tile == 2605) sound_at(7, shooter);
    } else {
        if (stile == 2710) speed = 772;
        if (stile == 2760) o.z = wsub(o.z, 8192);
        if (stile == 2710) o.z = wadd(o.z, 6144);
        int32_t dist;
        int16_t pl = nearest_player(shooter, &dist);
        if (pl >= 0) {
            // Uses the same speed the sprite is given, so the climb still fits the faster 772 of
            // tile 2710.
            vz = div32(((int64_t)playertab[pl].prevz - o.z) * speed, dist);
            angle = vector_angle(wsub(playertab[pl].locx, o.x), wsub(playertab[pl].locy, o.y));
        } else {
            vz = 0;
        }
        if (spritetab[shooter].hitag & 0x40) angle += (rnd() & 31) - 16;
    }
    angle &= 2047;
    // The sprite goes in first, along the aimed angle and with its damage
    // drawn; the shooter's turns and spreads follow, each with its own draws.
    const int32_t x = wadd(o.x, sine(angle + 860) / 448), y = wadd(o.y, sine(angle + 348) / 448);
    const int32_t z = wadd(wsub(o.z, 256), tile == 1641 ? 768 : 0);
    int16_t k = insert_actor_sprite(o.sector, x, y, z, tile, 0, 14, 14, (int16_t)angle, (int16_t)speed, s16(vz),
                                    shooter, STAT_PROJECTILE);
    spriterec& s = spritetab[k];
    s.extravalue = (int16_t)(s.extravalue + (rnd() & 7));
    if (o.player < 0) {
        if (stile == 2760) {
            // One draw decides both the shift and the turn: 256 units forward with the angle less
            // 8, or 256 back with the angle plus 4. The two must stay paired.
            const int32_t side = rnd() & 1;
            s.locx = wadd(s.locx, (side ? 1 : -1) * (sine(angle + 512) / 64));
            s.locy = wadd(s.locy, (side ? 1 : -1) * (sine(angle) / 64));
            s.angle = (int16_t)((angle + (side ? -8 : 4)) & 2047);
            s.xscale = s.yscale = 42;
        } else if (stile == 2710) {
            s.locx = wsub(s.locx, sine(angle + 512) / 56);
            s.locy = wsub(s.locy, sine(angle) / 56);
            // The turn runs from -135 to 120, so these shots fan out widely around the aim.
            s.angle = (int16_t)((angle + 120 - (rnd() & 255)) & 2047);
            s.xscale = s.yscale = 24;
        } else if (tile != 1641) {
            s.xscale = s.yscale = 30;
            // Quarter damage, the random part included: 143 becomes 35.
            s.extravalue = (int16_t)(s.extravalue >> 2);
        }
    } else if (playertab[o.player].heldweapon == 7) {
        s.extravalue = (int16_t)(s.extravalue >> 2);
        s.angle = (int16_t)((angle + 16 - (rnd() & 31)) & 2047);
        s.velz = s16((int64_t)s.velz + 256 - (rnd() & 511));
        s.xscale = s.yscale = 7;
        // the barrel's offset follows the aimed angle, not the spread one
        if (playertab[o.player].weaponaux) {
            s.locx = wadd(s.locx, -sine(angle) / 644);
            s.locy = wadd(s.locy, -sine(angle - 512) / 644);
        } else {
            s.locx = wadd(s.locx, sine(angle) / 256);
            s.locy = wadd(s.locy, sine(angle - 512) / 256);
        }
    }
    if (tile == 1641) {
        // For tile 1641 vely holds a set value; for the other tile it holds the target's sprite
        // index, or -1 for none. Code that reads it must look at the tile first.
        s.vely = (int16_t)shot1641vely;
        // Halves whatever size was chosen above, so it has to come after those branches: 14
        // becomes 7, 24 becomes 12.
        s.xscale = (uint8_t)(s.xscale >> 1);
        s.yscale = (uint8_t)(s.yscale >> 1);
        s.velz = s16((int64_t)s.velz - 32);
    } else {
        s.vely = target;
    }
    s.cstat = 128;
    s.clipdist = tile == 2605 ? 4 : 40;
}

void fire_enemy_projectile(int16_t shooter, int16_t tile, origin o) {
    int32_t angle = o.angle, vz;
    int32_t stile = spritetab[shooter].tile;
    // Speed depends on the shot tile, but shooter tile 2710 overrides it below. The slopes that
    // aim at something use this same value, so the two cannot drift apart.
    int32_t speed = tile == 1636 ? 292 : tile == 1625 ? 840 : 348;
    if (stile == 2710) speed = 644;
    if (tile == 1625 || tile == 1360) o.z = wsub(o.z, 512);
    if (tile == 1636) o.z = wsub(o.z, 2560);
    if (o.player >= 0) {
        const playerrec& p = playertab[o.player];
        int16_t target = find_autoaim_target(shooter, p.autoaimreach == 2);
        if (target >= 0) {
            const spriterec& ts = spritetab[target];
            // Multiplied out, this aims 3072 below the top of the target's sprite.
            vz = div32(((int64_t)ts.locz + (1536 - tile_height(ts.tile) * ts.yscale) * 2 - o.z) * speed,
                       sprite_distance_2d(target, shooter));
            angle = vector_angle(wsub(ts.locx, o.x), wsub(ts.locy, o.y));
        } else {
            vz = horizon_aim(p) * 98;
        }
    } else {
        angle += 16 - (rnd() & 31);
        int32_t dist;
        int16_t pl = nearest_player(shooter, &dist);
        vz = pl >= 0 ? div32(((int64_t)playertab[pl].prevz - o.z + 768) * speed, dist) : 0;
    }
    angle &= 2047;
    uint8_t size = o.player >= 0 ? 7 : 18;
    int16_t k = insert_actor_sprite(o.sector, o.x, o.y, o.z, tile, -127, size, size, (int16_t)angle, (int16_t)speed,
                                    s16(vz), shooter, STAT_PROJECTILE);
    spriterec& s = spritetab[k];
    s.extravalue = (int16_t)(s.extravalue + (rnd() & 7));
    s.cstat = 128;
    s.clipdist = 4;
    if (tile == 1360) {
        s.shadelevel = 0;
        if (stile == 2710) {
            // The first move follows the aimed angle and the spread of -127 to 128 is applied
            // afterwards, so the shot leaves the shooter straight and only then veers.
            step_sprite_with_collision(k, cosine(angle) / 16, sine(angle) / 16, s.velz, CLIPMASK_SHOT);
            s.angle = (int16_t)((s.angle + 128 - (rnd() & 255)) & 2047);
        }
    }
}

void fire_lobbed(int16_t shooter, int16_t tile, const origin& o) {
    int32_t dist;
    // The index is not needed: without a player the distance is 1, and both speed and climb come
    // out as 0.
    nearest_player(shooter, &dist);
    int32_t speed = dist / 16, vz = -(dist / 2);
    // Long throws are made flatter, not capped: distance 8000 climbs at -4000, but 10000 would
    // give -5000 and gets -2048.
    if (vz < -4096) vz = -2048;
    const spriterec& sh = spritetab[shooter];
    // Starts 64 units to the side of the shooter's sprite, from its own position rather than from
    // the origin passed in.
    insert_actor_sprite(o.sector, wadd(sh.locx, sine(sh.angle + 1024) >> 8), wadd(sh.locy, sine(sh.angle + 512) >> 8),
                        wadd(sh.locz, 1536), tile, -64, 32, 32, sh.angle, s16(speed), s16(vz), shooter, STAT_ACTOR);
}

}  // namespace

// Length of a 2D vector without a root: the longer side less about 4 percent, plus roughly 0.4 of
// the shorter. For 3000 by 4000 it gives 3844 + 1195 = 5039 against a true 5000. The 64-bit sums
// let extreme inputs saturate instead of overflowing.
int32_t probe_distance(int32_t dx, int32_t dy) {
    int64_t ax = abs64(dx), ay = abs64(dy);
    int64_t mx = ax > ay ? ax : ay, mn = ax > ay ? ay : ax;
    int64_t m = mn + (mn >> 1);
    int64_t d = mx - (mx >> 7) - (mx >> 5) + (m >> 2) + (m >> 6);
    return d > INT32_MAX ? INT32_MAX : (int32_t)d;
}

// Builds the origin from the player record or the sprite, then hands it to the helper for the
// tile. An unused shooter, one outside the map, or an unlisted tile fires nothing.
void fire_weapon_shot(int16_t shooter, int16_t tile) {
    if (!sprite_in_use(shooter)) return;
    spriterec& sh = spritetab[shooter];
    if (!sector_in_map(sh.sector)) return;
    origin o{};
    o.player = -1;
    o.sector = sh.sector;
    if (sh.tile == 1405) {
        int p = player_of_sprite(shooter);
        // A sprite with the player tile but no player behind it has no view to aim with.
        if (p < 0) return;
        playerrec& pl = playertab[p];
        o.player = p;
        o.x = pl.locx;
        o.y = pl.locy;
        o.z = wadd(wadd(pl.locz, pl.bobheight), 1024);
        o.angle = pl.angle;
        // The player's own sector is preferred because x, y and z come from the player record too;
        // the sprite's sector is the fallback.
        if (sector_in_map(pl.cursector)) o.sector = pl.cursector;
        pl.idletimer = 777;
    } else {
        o.x = sh.locx;
        o.y = sh.locy;
        // Measured from the top of the sprite, so the muzzle follows the shooter's drawn height.
        o.z = wsub(sh.locz, sprite_tile_height(sh));
        o.z = wadd(o.z, sh.tile == 2360 ? 1024 : -768);
        o.angle = sh.angle;
        if (sprite_is_enemy(sh) && sh.tile != 1920) {
            // Moves the muzzle 128 units to the side and slightly back, at 608 units (about 107
            // degrees) from the facing.
            o.x = wadd(o.x, sine(sh.angle - 928) / 128);
            o.y = wadd(o.y, sine(sh.angle + 608) / 128);
        }
    }
    bool projectile = tile_in(tile, {2556, 2605, 1641, 1360, 1625, 1636, 940, 1650});
    bool bullet = tile_in(tile, {2595, 2613, 2536});
    // Brightens the shooter for the shot, unless its extravalue is negative.
    if ((projectile || bullet) && sh.extravalue >= 0) sh.shadelevel = -96;
    switch (tile) {
    case 2595: case 2613: case 2536: fire_bullet(shooter, tile, o); return;
    case 2521: fire_kick(shooter, o); return;
    case 2296: case 2297: case 2298: case 2299: fire_splat(shooter, tile, o); return;
    case 2448: fire_spark(shooter, o); return;
    case 2556: fire_shrinker(shooter, o); return;
    case 2563: place_trip_mine(shooter, o); return;
    case 2605: case 1641: fire_rocket(shooter, tile, o); return;
    case 1360: case 1625: case 1636: fire_enemy_projectile(shooter, tile, o); return;
    case 940: case 1650: fire_lobbed(shooter, tile, o); return;
    default: return;
    }
}

// Returns the nearest fitting sprite in a narrow wedge ahead of the shooter, or -1. The lists are
// tried in order, and the first with a candidate wins even if a later one holds something closer.
int16_t find_autoaim_target(int16_t shooter, int32_t allowed) {
    if (!sprite_in_use(shooter)) return -1;
    if (allowed == 0 || autoaimauth) {
        // demos of the oldest versions were recorded with auto-aim always on
        uint8_t v = gameoptions.demoversion;
        bool olddemo = gameoptions.demomode == 2 && (v == 27 || v == 28 || v == 116 || v == 117);
        if (!olddemo) return -1;
    }
    const spriterec& sh = spritetab[shooter];
    int pl = player_of_sprite(shooter);
    int32_t weapon = pl >= 0 ? playertab[pl].heldweapon : -1;
    int32_t a = sh.angle;
    // Edges of the wedge, 48 units (about 8 degrees) to each side, computed once for the whole
    // walk.
    int32_t ca1 = cosine(a - 48), sa1 = sine(a - 48), ca2 = cosine(a + 48), sa2 = sine(a + 48);
    int32_t ca = cosine(a), sa = sine(a);
    static constexpr int16_t lists[] = {STAT_PLAYER, 13, STAT_ACTOR, STAT_DORMANT};
    for (int16_t list : lists) {
        int16_t best = -1;
        int64_t bestd = INT64_MAX;
        for (int32_t i = statlisthead[list]; i >= 0; i = statlistnext[i]) {
            const spriterec& c = spritetab[i];
            if (i == shooter) continue;
            // Both blocking bits must be set and 0x8000 clear; hidden sprites of zero width and
            // those with negative extravalue are passed over.
            if (c.xscale == 0 || c.extravalue < 0 || (c.cstat & 0x8101) != 0x0101) continue;
            if (weapon == 6 && c.xscale < 30 && !(c.tile >= 2370 && c.tile <= 2377)) continue;
            if (weapon == 9 && c.palette == 1) continue;
            bool enemy = sprite_is_enemy(c);
            if ((list == STAT_ACTOR || list == STAT_DORMANT) && !enemy) continue;
            // Plain sprites skip the pitch and line-of-sight tests below, so one can be chosen
            // even behind a wall.
            bool plain = (list == STAT_PLAYER || list == 13) && !enemy && c.tile != 1405 && c.tile != 1550;
            if (!plain && gameoptions.matchmode == 1 && pl >= 0 && c.tile == 1405) continue;
            int64_t dx = (int64_t)c.locx - sh.locx, dy = (int64_t)c.locy - sh.locy;
            // Two cross products keep points between the wedge's edges without computing an angle.
            // The products need the 64-bit dx and dy.
            if (dy * ca1 < dx * sa1 || dx * sa2 < dy * ca2) continue;
            int64_t d = (dy * sa + dx * ca) / 16384;
            // The distance is measured along the facing. Ties keep the earlier sprite, and
            // rejecting farther ones here saves their costly sight check. It also ensures that d
            // is above 512 when it divides below.
            if (d <= 512 || d >= bestd) continue;
            if (!plain) {
                if (pl >= 0) {
                    const playerrec& p = playertab[pl];
                    int64_t dz = (int64_t)c.locz - sh.locz;
                    // Compares the target's slope with the view's pitch. With a level view, a
                    // target 4096 lower at distance 2048 gives 20 and passes; 100 or more either
                    // way does not.
                    int64_t v = 10 * dz / d - (p.horizon + p.horizonshift - 100);
                    if (v <= -100 || v >= 100) continue;
                }
                // Sight is tested from 8192 above the base of both sprites, so low ledges do not
                // block it; the two tiles named are tested at their base.
                int32_t cz = wsub(c.locz, (c.tile == 2420 || c.tile == 2360) ? 0 : 8192);
                if (!line_of_sight(c.locx, c.locy, cz, c.sector, sh.locx, sh.locy, wsub(sh.locz, 8192), sh.sector)) continue;
            }
            best = (int16_t)i;
            bestd = d;
        }
        if (best >= 0) return best;
    }
    return -1;
}

namespace {

// Casts a level ray along the sprite's angle from height z and returns the 2D distance to the hit.
// Either output pointer may be null.
int32_t probe_from(int16_t sprite, int32_t z, uint32_t clipmask, int16_t* hitwall, int16_t* hitsprite) {
    const spriterec& s = spritetab[sprite];
    int16_t hs = -1, hw = -1, hsp = -1;
    // Preset to the start, so a ray that leaves them untouched measures 0.
    int32_t hx = s.locx, hy = s.locy, hz = z;
    trace_hit_ray(s.locx, s.locy, z, s.sector, cosine(s.angle), sine(s.angle), 0, &hs, &hw, &hsp, &hx, &hy, &hz,
                  clipmask);
    if (hitwall) *hitwall = hw;
    if (hitsprite) *hitsprite = hsp;
    return probe_distance(wsub(hx, s.locx), wsub(hy, s.locy));
}

}  // namespace

// Returns 0 for an unusable sprite, which a caller cannot tell from a hit right in front. Tile
// 1405 casts from 10240 above its base.
int32_t probe_sprite_hit_distance(int16_t sprite) {
    if (!sprite_in_use(sprite) || !sector_in_map(spritetab[sprite].sector)) return 0;
    const spriterec& s = spritetab[sprite];
    return probe_from(sprite, wsub(s.locz, s.tile == 1405 ? 10240 : 0), CLIPMASK_SHOT, nullptr, nullptr);
}

// Also reports the sprite hit, set to -1 before any early return so the caller never reads a stale
// index.
int32_t probe_sprite_hit_target(int16_t sprite, int16_t* hitsprite) {
    if (hitsprite) *hitsprite = -1;
    if (!sprite_in_use(sprite) || !sector_in_map(spritetab[sprite].sector)) return 0;
    const spriterec& s = spritetab[sprite];
    bool enemy = sprite_is_enemy(s);
    int32_t raise = enemy ? 10752 : s.tile == 1405 ? 9984 : 0;
    int16_t w = -1, hs = -1;
    int32_t d = probe_from(sprite, wsub(s.locz, raise), CLIPMASK_SHOT, &w, &hs);
    if (hitsprite) *hitsprite = hs;
    // For an enemy, a masked wall counts as very far away, so it does not register as a near
    // obstacle. The sprite output has already been written.
    if (enemy && wall_in_map(w) && (walltab[w].cstat & WALL_MASKED)) return 0x40000000;
    return d;
}

// Casts from the player record with the movement mask, so it finds what stops walking, whereas the
// sprite probes above use the shot mask. The wall may be -1 even on success.
int32_t probe_player_wall_distance(int16_t player, int16_t* hitwall) {
    if (hitwall) *hitwall = -1;
    if (player < 0 || player >= MAXPLAYERS) return 0;
    const playerrec& p = playertab[player];
    if (!sector_in_map(p.cursector)) return 0;
    int16_t hs = -1, hw = -1, hsp = -1;
    int32_t hx = p.locx, hy = p.locy, hz = p.locz;
    trace_hit_ray(p.locx, p.locy, p.locz, p.cursector, cosine(p.angle), sine(p.angle), 0, &hs, &hw, &hsp, &hx, &hy,
                  &hz, CLIPMASK_MOVE);
    if (hitwall) *hitwall = hw;
    return probe_distance(wsub(hx, p.locx), wsub(hy, p.locy));
}
