// Blast damage and pending hits of the actor library. Called by the script's
// hitradius and ifhitweapon, the passes and the effectors. A blast walks the
// sectors in reach once (a visited bit per sector) and seven status lists,
// with a line of sight per target in reach.
#include <cstring>
#include <initializer_list>

#include "actors/actor.h"
#include "actors/actor_hooks.h"
#include "player/playertic.h"
#include "collision/hitscan.h"
#include "fixmath.h"
#include "geometry.h"
#include "player/player.h"
#include "shell/gameoptions.h"
#include "tables.h"
#include "weapons/hiteffects.h"

namespace {

bool sprite_slot(int32_t s) { return s >= 0 && s < MAXSPRITES; }

// The player whose sprite this is, or -1 when it is none (a tile-1405 sprite
// whose `vely` is no player number, as a map may place one).
int player_of_sprite(int32_t s) {
    if (!sprite_slot(s) || spritetab[s].tile != 1405) return -1;
    int p = spritetab[s].vely;
    return p >= 0 && p < MAXPLAYERS ? p : -1;
}

int64_t manhattan(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int64_t dx = (int64_t)x1 - x2, dy = (int64_t)y1 - y2;
    return (dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy);
}

// A fresh draw in [a, b). A range of width 0 is widened to [a, a + 1); a
// reversed range (falling damage values from a script or from negative
// health) keeps the plain arithmetic, which C++ defines for a negative
// divisor. Either way the draw is made and nothing divides by zero.
int32_t draw_in_range(int32_t a, int32_t b) {
    int64_t w = (int64_t)b - a;
    if (w == 0) w = 1;
    int64_t r = engine_random();
    return (int32_t)(uint32_t)((int64_t)a + r % w);
}

bool tile_in(int32_t tile, std::initializer_list<int32_t> tiles) {
    for (int32_t t : tiles)
        if (t == tile) return true;
    return false;
}

bool touch_target(int32_t tile) { return tile_in(tile, {908, 910, 951, 978, 990}); }

// Phase 1 of a blast: ceilings and walls within reach, breadth first from the
// blast's sector.
void blast_sectors_and_walls(int16_t s, int32_t radius) {
    static int16_t list[MAXSECTORS];
    static uint8_t listed[MAXSECTORS / 8];
    const spriterec& src = spritetab[s];
    if (!sector_in_map(src.sector)) return;
    memset(listed, 0, sizeof listed);
    int32_t count = 0;
    list[count++] = src.sector;
    set_seen_bit(listed, src.sector);
    for (int32_t k = 0; k < count; k++) {
        int32_t sect = list[k];
        const sectorrec& sec = sectortab[sect];
        int32_t first = sec.firstwall, last = sec.firstwall + sec.walls;
        if (first < 0 || last > wallcount || first >= last) continue;
        if ((((int64_t)sec.ceilheight - spritetab[s].locz) >> 8) < radius) {
            int32_t w0 = first;
            int32_t w1 = walltab[w0].nextpoint;
            int32_t w2 = w1 >= 0 && w1 < wallcount ? walltab[w1].nextpoint : -1;
            bool near = manhattan(walltab[w0].locx, walltab[w0].locy, spritetab[s].locx, spritetab[s].locy) < radius;
            if (!near && w2 >= 0 && w2 < wallcount)
                near = manhattan(walltab[w2].locx, walltab[w2].locy, spritetab[s].locx, spritetab[s].locy) < radius;
            if (near) handle_ceiling_hit((int16_t)sect);
        }
        for (int32_t w = first; w < last; w++) {
            const wallrec& wal = walltab[w];
            if (manhattan(wal.locx, wal.locy, spritetab[s].locx, spritetab[s].locy) >= radius) continue;
            int32_t other = wal.othersector;
            if (sector_in_map(other) && !seen_bit(listed, other)) {
                set_seen_bit(listed, other);
                list[count++] = (int16_t)other;
            }
            int32_t nw = wal.nextpoint;
            if (nw < 0 || nw >= wallcount) continue;
            int32_t mx = (int32_t)(((int64_t)wal.locx + walltab[nw].locx) >> 1);
            int32_t my = (int32_t)(((int64_t)wal.locy + walltab[nw].locy) >> 1);
            int32_t hx = (int32_t)(((int64_t)spritetab[s].locx + mx) >> 1);
            int32_t hy = (int32_t)(((int64_t)spritetab[s].locy + my) >> 1);
            int16_t hsect = (int16_t)sect;
            find_point_sector(hx, hy, &hsect);
            if (hsect < 0) continue;
            const spriterec& now = spritetab[s];
            if (!sector_in_map(now.sector)) continue;
            if (line_of_sight(hx, hy, now.locz, hsect, now.locx, now.locy, now.locz, now.sector))
                handle_wall_hit(s, (int16_t)w, wal.locx, wal.locy, now.locz, now.tile);
        }
    }
}

}  // namespace

void player_leave_camera_view(int player) {
    if (player < 0 || player >= MAXPLAYERS) return;
    playerrec& p = playertab[player];
    if (p.camerasprite < 0) return;
    p.camerasprite = -1;
    p.locx = p.prevx;
    p.locy = p.prevy;
    p.locz = p.prevz;
    p.angle = p.prevangle;
    find_point_sector(p.locx, p.locy, &p.cursector);
    pick_player_view_palette((int16_t)player);
    for (int32_t i = statlisthead[1]; i >= 0; i = statlistnext[i])
        if (spritetab[i].tile == 621) spritetab[i].vely = 0;
}

namespace {

// Phase 2 of a blast for one sprite j of status list `list`.
void blast_sprite(int16_t s, int32_t j, int32_t list, int32_t q, int32_t radius, int32_t d1, int32_t d2,
                  int32_t d3, int32_t d4) {
    spriterec& t = spritetab[j];
    const spriterec& src = spritetab[s];
    if (list == 0 || list == 2 || list == 5 || touch_target(t.tile)) {
        if (src.tile == 1646 && !(t.cstat & 0x101)) return;
        int32_t d = approx_distance_3d(wsub(t.locx, src.locx), wsub(t.locy, src.locy), wsub(t.locz, src.locz) >> 4);
        if (d >= radius) return;
        if (sprite_is_enemy(t) && !line_of_sight(t.locx, t.locy, wadd(t.locz, q), t.sector, src.locx, src.locy,
                                                 wadd(src.locz, q), src.sector))
            return;
        handle_sprite_hit((int16_t)j, s);
        return;
    }
    if (t.extravalue < 0 || j == s) return;
    if (t.tile != 2566 && !sprite_is_enemy(t) && !tile_in(t.tile, {901, 902, 1518}) && !(t.cstat & 0x101)) return;
    if (src.tile == 1646 && (j == src.parent || (t.xscale < 24 && t.tile != 1550))) return;
    if (src.tile == 1650 && j == src.parent) return;

    int32_t tz = t.tile == 1405 ? wsub(t.locz, 9728) : t.locz;
    int32_t d = approx_distance_3d(wsub(t.locx, src.locx), wsub(t.locy, src.locy), wsub(tz, src.locz) >> 4);
    if (d >= radius) return;
    if (!line_of_sight(t.locx, t.locy, wsub(t.locz, 2048), t.sector, src.locx, src.locy, wsub(src.locz, 3072),
                       src.sector))
        return;
    actorrec& act = actortab[j];
    act.hitangle = (int16_t)vector_angle(wsub(t.locx, src.locx), wsub(t.locy, src.locy));
    if (src.tile == 1646) {
        // a shrinking blast marks its targets but neither hurts nor pushes them
        act.hittile = 1646;
        if (src.extravalue == 0) act.pendingdamage = 0;
    } else {
        act.hittile = src.tile == 2605 && t.extravalue > 0 ? 2605 : 1670;
        if (d < (int64_t)radius / 3) act.pendingdamage = (int16_t)draw_in_range(d3, d4);
        else if (d < (int64_t)radius * 2 / 3) act.pendingdamage = (int16_t)draw_in_range(d2, d3);
        else act.pendingdamage = (int16_t)draw_in_range(d1, d2);
        if (!tile_in(t.tile, {1960, 1975, 2360, 2630, 2710, 2760, 4740})) {
            if (t.velx < 0) t.velx = 0;
            t.velx = (int16_t)wadd(t.velx, wmul(4, src.extravalue));
        }
    }
    if (tile_in(t.tile, {753, 869, 901, 902, 1294, 1312, 1317, 1321, 1323, 1325, 1334, 1336, 1353, 1395, 3450, 4864}))
        handle_sprite_hit((int16_t)j, s);
    if (t.tile != 1670 && sprite_in_use(src.parent)) {
        int p = player_of_sprite(j);
        if (p >= 0) player_leave_camera_view(p);
        act.hitby = src.parent;
    }
}

}  // namespace

void blast_damage(int16_t s, int32_t radius, int32_t d1, int32_t d2, int32_t d3, int32_t d4) {
    if (!sprite_slot(s)) return;
    if (!(spritetab[s].tile == 1646 || (spritetab[s].tile == 2605 && spritetab[s].xscale < 11)))
        blast_sectors_and_walls(s, radius);

    const int32_t q = (engine_random() & 8191) - 4096;
    static constexpr int16_t lists[] = {0, 1, 6, 10, 12, 2, 5};
    for (int16_t list : lists) {
        for (int32_t j = statlisthead[list]; j >= 0;) {
            int32_t next = statlistnext[j];
            blast_sprite(s, j, list, q, radius, d1, d2, d3, d4);
            // A hit handler may delete sprites; when it took the next one off
            // this list, the walk would run on through the free list.
            if (next >= 0 && spritetab[next].status != list) break;
            j = next;
        }
    }
}

int32_t take_pending_hit(int16_t sprite) {
    if (!sprite_slot(sprite)) return -1;
    spriterec& spr = spritetab[sprite];
    actorrec& act = actortab[sprite];
    const int32_t damage = act.pendingdamage;
    if (damage < 0 || spr.extravalue < 0) {
        act.pendingdamage = -1;
        return -1;
    }
    const int32_t hitter = act.hitby;
    const int player = player_of_sprite(sprite);
    if (player >= 0) {
        playerrec& p = playertab[player];
        if (invulnerable && act.hittile != 1646) return -1;
        if (sprite_slot(hitter) && spritetab[hitter].tile == 1405 && gameoptions.matchmode == 1 &&
            gameoptions.friendlyfire == 0)
            return -1;
        spr.extravalue = (int16_t)wsub(spr.extravalue, damage);
        if (sprite_slot(hitter) && spr.extravalue <= 0 && act.hittile != 1641) {
            spr.extravalue = 0;
            p.lasthitsprite = (int16_t)hitter;
            int other = player_of_sprite(hitter);
            if (other >= 0 && other != player) p.lastattacker = (int16_t)other;
            act.hitby = p.spriteindex;
        }
        int32_t k = tile_in(act.hittile, {26, 981, 1079, 1238, 1247, 1670, 2605}) ? 4 : 2;
        int64_t push = (int64_t)damage * k;
        p.velx = (int32_t)(uint32_t)((int64_t)p.velx + sinelookup[(act.hitangle + 512) & 2047] * push);
        p.vely = (int32_t)(uint32_t)((int64_t)p.vely + sinelookup[act.hitangle & 2047] * push);
    } else {
        if (damage == 0 && act.hittile == 1646 && spr.xscale < 24) return -1;
        spr.extravalue = (int16_t)wsub(spr.extravalue, damage);
        if (spr.tile != 1960 && sprite_in_use(spr.parent)) spr.parent = act.hitby;
    }
    act.pendingdamage = -1;
    return act.hittile;
}
