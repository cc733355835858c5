// Hit effects on walls, ceilings and sprites, and a player's touch of force
// fields and electrified walls. Called by the shots, the projectile pass, the
// blast and the player tic; per hit only. Every random draw is a draw of the
// game's generator in the order written here (each on its own line, so the
// order never depends on how a compiler evaluates arguments).
#include "weapons/hiteffects.h"

#include "actors/actor.h"
#include "actors/spawn.h"
#include "collision/clipmove.h"
#include "player/playertic.h"
#include "script/script_data.h"
#include "net/mmulti.h"
#include "shell/gameoptions.h"
#include "sim/ticrunner.h"
#include "sound/soundglue.h"
#include "weapons/shots.h"
#include "weapons/weapons_local.h"

using namespace weapons_local;

namespace {

// Debris thrown around a sprite as a breaking-glass effector throws it.
void debris_around(int16_t i, int32_t count, int32_t tilebase) {
    // Each piece starts in a box around the sprite: x and y from 128 below to 127 above its own, z
    // from 2048 to 10239 higher up, since z grows downwards. With a tile base of 2390 the pieces
    // take tiles 2390 to 2405.
    const spriterec& s = spritetab[i];
    // A sprite outside the map leaves before the first draw, so the generator does not advance for
    // it.
    if (!sector_in_map(s.sector)) return;
    for (int32_t k = 0; k < count; k++) {
        int32_t x = wadd(wsub(s.locx, 128), rnd() & 255);
        int32_t y = wadd(wsub(s.locy, 128), rnd() & 255);
        int32_t z = wsub(wsub(s.locz, 2048), rnd() & 8191);
        int32_t tile = tilebase + (rnd() & 15);
        int32_t angle = rnd() & 2047;
        int32_t velx = 64 + (rnd() & 63);
        int32_t velz = -512 - (rnd() & 2047);
        insert_actor_sprite(s.sector, x, y, z, (int16_t)tile, -8, 48, 48, (int16_t)angle, (int16_t)velx,
                            (int16_t)velz, i, STAT_EFFECT);
    }
}

// The wall's far side: the same cstat bits on both walls of a portal.
void set_wall_cstat_both(int16_t w, uint16_t clear, bool zero) {
    // With zero set, the clear mask is ignored and the whole cstat goes. A wall without a portal
    // partner changes on its near side alone.
    wallrec& wal = walltab[w];
    if (zero) wal.cstat = 0;
    else wal.cstat &= (uint16_t)~clear;
    if (wall_in_map(wal.otherwall)) {
        if (zero) walltab[wal.otherwall].cstat = 0;
        else walltab[wal.otherwall].cstat &= (uint16_t)~clear;
    }
}

// Every effector of kind 3 with hitag `tag` starts flickering: w4 = 1, w2 a
// random bit; w3 = `shade` when it is not negative.
void start_flicker_lights(int32_t tag, int32_t shade) {
    // Each matching effector takes one draw, so the order of the status list decides which light
    // gets which bit.
    for (int32_t k = statlisthead[STAT_EFFECTOR]; k >= 0; k = statlistnext[k]) {
        if (spritetab[k].lotag != 3 || spritetab[k].hitag != tag) continue;
        actortab[k].actionpointer = 1;
        actortab[k].actioncount = rnd() & 1;
        // A negative shade keeps the value already there; handle_ceiling_hit relies on this
        // because it may just have written the same field.
        if (shade >= 0) actortab[k].actionframe = shade;
    }
}

// Gives -1 when the player list is empty, so a caller that indexes with the result must test it
// first.
int16_t first_player_sprite() {
    int32_t p = playerlinkfirst;
    if (p < 0 || p >= MAXPLAYERS) return -1;
    return playertab[p].spriteindex;
}

}  // namespace

// The tile changes whether or not the sprite is in use; the shards alone need a live sprite to
// come from.
void break_glass_wall(int16_t newtile, int16_t sprite, int16_t wall) {
    if (!wall_in_map(wall)) return;
    walltab[wall].tile = newtile;
    sound_from(18, sprite);
    sound_from(20, sprite);
    if (sprite_in_use(sprite)) spawn_glass_shards(sprite, wall, 10);
}

// The tests run from the front of the wall to its back: a mirror first, then the over-tile of an
// open portal, then the wall's own tile. The first match returns, and an over-tile without a case
// falls through to the wall's own tile.
void handle_wall_hit(int16_t s, int16_t w, int32_t x, int32_t y, int32_t z, int16_t tile) {
    if (!wall_in_map(w) || !sprite_in_use(s)) return;
    wallrec& wal = walltab[w];
    // Mirrors give way to these hitting tiles alone. A player's touch passes -1 and can never
    // match, so it goes on to the tests below.
    if (wal.overtile == 560 && tile_in(tile, {26, 981, 1079, 1238, 1247, 1670, 2605})) {
        spawn_glass_shards(s, w, 70);
        // Dropping the masked bit and replacing the over-tile keep a later hit from matching the
        // mirror again.
        wal.cstat &= (uint16_t)~WALL_MASKED;
        wal.overtile = 70;
        sound_from(20, s);
        return;
    }
    // The over-tile counts only where there is an opening to fill: the hit must lie above the far
    // floor and the far sector must not be shut. With the far floor at 8192, a hit at z 4096
    // strikes the over-tile, while one at 12288 strikes the step below it and is judged by the
    // wall's own tile.
    if (((wal.cstat & WALL_MASKED) || wal.overtile == 230) && sector_in_map(wal.othersector) &&
        z < sectortab[wal.othersector].floorheight &&
        sectortab[wal.othersector].floorheight != sectortab[wal.othersector].ceilheight) {
        int16_t sect = -1;
        switch (wal.overtile) {
        case 407:
            wal.overtile = 411;
            // Only the blocking bits go, on both sides, so the wall can be passed and shot through
            // but keeps its masked picture, now 411.
            set_wall_cstat_both(w, WALL_BLOCK | WALL_HITSCAN, false);
            sound_at(18, s);
            sound_at(19, s);
            return;
        case 503:
            // The sector is looked up before the wall is touched, so a point outside the map
            // leaves this glass whole.
            find_point_sector(x, y, &sect);
            if (sect < 0) return;
            wal.overtile = 504;
            spawn_glass_shards(s, w, 10);
            set_wall_cstat_both(w, 0, true);
            {
                // The angle comes from the first player of the link list, not from this machine's
                // viewed player, so peers insert the same effector. Without players it is 0.
                int16_t first = first_player_sprite();
                int16_t e = insert_actor_sprite(sect, x, y, z, TILE_EFFECTOR, 0, 0, 0,
                                                first >= 0 ? spritetab[first].angle : 0, 0, 0, s, STAT_EFFECTOR);
                spritetab[e].lotag = 128;
                actortab[e].actioncount = w;   // w2: the wall
                actortab[e].movepointer = 5;   // w1
                sound_at(19, e);
            }
            return;
        case 510:
            find_point_sector(x, y, &sect);
            if (sect < 0) return;
            spawn_tinted_glass_shards(s, w, 80);
            // The over-tile stays 510, but with cstat zero the masked test above fails, so the
            // glass cannot break twice.
            set_wall_cstat_both(w, 0, true);
            sound_at(18, s);
            sound_at(19, s);
            return;
        case 663:
        case 664:
        case 665:
        case 230:
            // Set before the sector lookup, so the wall is marked even when the hit point turns
            // out to lie outside the map. Tile 230 shares the spark but not the mark.
            if (wal.overtile != 230) wal.extravalue = 1;
            find_point_sector(x, y, &sect);
            if (sect < 0) return;
            {
                int16_t k = insert_actor_sprite(sect, x, y, z, 1671, -127, 8, 8, 0, 0, 0, s, STAT_EFFECT);
                spriterec& spark = spritetab[k];
                // A touch passes -1 and keeps the 8 by 8 spark, while a shot gets 32 by 32. Tile
                // 2536 goes by the shot's own size instead: a shot of scale 18 gives a spark of
                // 34.
                if (tile >= 0) spark.xscale = spark.yscale = 32;
                if (tile == 2536) {
                    spark.xscale = (uint8_t)(spritetab[s].xscale + 16);
                    spark.yscale = (uint8_t)(spritetab[s].yscale + 16);
                }
                spark.cstat |= 0x92;
                // The spark is turned a quarter circle, 512 of 2048, from the line between the
                // wall's two points, so it lies square to the wall's direction.
                int16_t n = wal.nextpoint;
                if (wall_in_map(n))
                    spark.angle = (int16_t)((vector_angle(wsub(wal.locx, walltab[n].locx), wsub(wal.locy, walltab[n].locy)) - 512) & 2047);
                sound_at(35, k);
            }
            return;
        default:
            break;
        }
    }
    int32_t t = wal.tile;
    // Each of these lights has its broken picture at the next tile, as 120 becomes 121. The broken
    // tiles are in none of the lists here, so a second hit does nothing.
    if (tile_in(t, {120, 122, 124, 701, 703, 705})) {
        sound_at((rnd() >> 8) < 127 ? 19 : 20, s);
        spawn_glass_shards(s, w, 30);
        wal.tile = (int16_t)(t + 1);
        if (wal.lotag != 0 && sector_in_map(wal.othersector)) {
            const sectorrec& os = sectortab[wal.othersector];
            // The flicker shade is the highest shade among the far sector's walls, starting from
            // 0. Shades of -5, 12 and 8 give 12; when all are negative the result is 0, which
            // still counts as a shade to write.
            int32_t shade = 0;
            for (int32_t k = os.firstwall; k < os.firstwall + os.walls; k++)
                if (wall_in_map(k) && walltab[k].shadelevel > shade) shade = walltab[k].shadelevel;
            start_flicker_lights(wal.lotag, shade);
        }
        return;
    }
    if ((t >= 263 && t <= 275) || tile_in(t, {806, 1289, 1298, 3370, 4120, 4123, 4125, 4127, 4128, 4129})) {
        spawn_glass_shards(s, w, 30);
        // One draw picks among the three broken pictures 357, 358 and 359.
        wal.tile = (int16_t)(357 + rnd() % 3);
        sound_from(20, s);
        return;
    }
    // The remaining tiles have fixed broken pictures. None of the new tiles is itself a case, so
    // each wall breaks once.
    switch (t) {
    case 293: break_glass_wall(363, s, w); return;
    case 297: break_glass_wall(362, s, w); return;
    case 299: break_glass_wall(4147, s, w); return;
    case 301: break_glass_wall(360, s, w); return;
    case 305: break_glass_wall(361, s, w); return;
    case 306: break_glass_wall(4145, s, w); return;
    case 307: break_glass_wall(4144, s, w); return;
    case 4130: case 4131: case 4132: case 4133: break_glass_wall(363, s, w); return;
    case 4134: case 4136: case 4138: case 4140: case 4142: break_glass_wall((int16_t)(t + 1), s, w); return;
    case 4181: break_glass_wall(4203, s, w); return;
    case 1212:
    case 1215:
        break_glass_wall((int16_t)(t + 2), s, w);
        sound_at(18, s);
        return;
    case 867:
        wal.tile = 888;
        // One to eight pieces.
        spawn_money_pieces(s, 1 + (rnd() & 7));
        sound_at(20, s);
        return;
    default:
        return;
    }
}

// Everything the hit does hangs on the ceiling tile: when it is not one of these lights, nothing
// changes and no random number is drawn.
bool handle_ceiling_hit(int16_t sector) {
    if (!sector_in_map(sector)) return false;
    sectorrec& sec = sectortab[sector];
    if (!tile_in(sec.ceiltile, {120, 122, 124, 701, 703, 705})) return false;
    // The pieces' owner is the game's first player on every machine (this
    // machine's own player would make the pieces differ between peers).
    int16_t owner = first_player_sprite();
    // The sector's last wall is left out, because its successor k + 1 would belong to another
    // sector. A room of four walls thus throws thirty pieces.
    for (int32_t k = sec.firstwall; k < sec.firstwall + sec.walls - 1; k++) {
        if (!wall_in_map(k) || !wall_in_map(k + 1)) break;
        int32_t x1 = walltab[k].locx, y1 = walltab[k].locy;
        // The difference is taken in 64 bits so that far-apart points cannot overflow it. Cutting
        // the wall into eleven steps places ten pieces strictly between the corners: a wall 1100
        // long gets them at 100, 200 and so on up to 1000.
        int32_t dx = (int32_t)(((int64_t)walltab[k + 1].locx - x1) / 11);
        int32_t dy = (int32_t)(((int64_t)walltab[k + 1].locy - y1) / 11);
        for (int32_t n = 10; n > 0; n--) {
            int32_t x = x1 + dx * (11 - n), y = y1 + dy * (11 - n);
            int32_t angle = rnd() & 2047;
            // Pieces start at the ceiling or up to 3840 below it, in steps of 256.
            int32_t z = sec.ceilheight + ((rnd() & 15) << 8);
            int32_t velx = rnd() & 31;
            insert_actor_sprite(sector, x, y, z, (int16_t)(1031 + n % 3), -32, 36, 36, (int16_t)angle,
                                (int16_t)velx, 0, owner, STAT_EFFECT);
        }
    }
    // The sound follows the player viewed on this machine, falling back to player 0 when the index
    // is out of range. Nothing in the game state is chosen by it.
    int32_t vp = viewedplayer >= 0 && viewedplayer < MAXPLAYERS ? viewedplayer : 0;
    sound_from(19, playertab[vp].spriteindex);
    // The next tile is the broken light, which the test at the top no longer accepts, so a second
    // hit returns false.
    sec.ceiltile = (int16_t)(sec.ceiltile + 1);
    // Without a tag of its own the sector borrows one: the first effector of kind 12 inside it
    // gives its hitag, and every effector with that hitag, whatever its kind, gets actionframe 1.
    // The search stops there, so further effectors of kind 12 in the sector are not consulted.
    if (sec.hitag == 0) {
        for (int32_t k = sectlisthead[sector]; k >= 0; k = sectlistnext[k]) {
            if (spritetab[k].tile != TILE_EFFECTOR || spritetab[k].status != STAT_EFFECTOR || spritetab[k].lotag != 12)
                continue;
            int32_t c = spritetab[k].hitag;
            for (int32_t e = statlisthead[STAT_EFFECTOR]; e >= 0; e = statlistnext[e])
                if (spritetab[e].hitag == c) actortab[e].actionframe = 1;
            break;
        }
    }
    // The -1 leaves actionframe alone, so a value set just above survives.
    start_flicker_lights(sec.hitag, -1);
    return true;
}

namespace {

// Fifteen pieces of a shattered crate-like sprite, from its floor upwards.
void shatter_pieces(int16_t i) {
    const spriterec& s = spritetab[i];
    if (!sector_in_map(s.sector)) return;
    // Heights are measured from the sector's floor, not from the sprite: the first piece starts
    // 3072 above it and the fifteenth 10240 above it.
    int32_t floorz = sectortab[s.sector].floorheight;
    for (int32_t k = 0; k < 15; k++) {
        int32_t tile = 2400 + (rnd() & 15);
        int32_t angle = rnd() & 2047;
        int32_t velx = 64 + (rnd() & 127);
        int32_t velz = -256 - (rnd() & 511);
        insert_actor_sprite(s.sector, s.locx, s.locy, floorz - 512 * k - 3072, (int16_t)tile, -8, 64, 64,
                            (int16_t)angle, (int16_t)velx, (int16_t)velz, i, STAT_EFFECT);
    }
}

// Sprites that a bomb, rocket or similar heavy hitter sets off.
bool heavy_hitter(int32_t tile) { return tile_in(tile, {26, 981, 1625, 1670, 2605}); }

// The generic part: the hit recorded on `i` (the hit sprite or the parent of a
// wading marker) for its script to take later.
void record_hit(int16_t i, int16_t j) {
    spriterec& t = spritetab[i];
    spriterec& hitter = spritetab[j];
    // An untagged wall sprite on status list 0 is mere decoration and records nothing.
    if ((t.cstat & SPRITE_KINDMASK) == SPRITE_WALL && t.hitag == 0 && t.lotag == 0 && t.status == 0) return;
    // A shooter is not hit by its own shot, except that tile 1641 passes here and is judged
    // further down by ownshotshurt. Sprites of the projectile list never record a hit.
    if ((hitter.parent == i && hitter.tile != 1641) || t.status == STAT_PROJECTILE) return;
    if (sprite_is_enemy(t)) {
        // The doubling is written into the hitter itself, so it lasts beyond this hit: a 2605 shot
        // of 140 leaves here with 280, and end_of_shot then takes its blast damage from 280.
        if (hitter.tile == 2605) hitter.extravalue = (int16_t)(hitter.extravalue * 2);
        bool hastype = t.tile >= 0 && t.tile < MAXACTORTILES && tileactortype[t.tile] != 0;
        if (!tile_in(t.tile, {1880, 1920, 2360, 2370, 2371, 2372, 2373, 2374, 2375, 2376, 2377}) && hitter.tile != 1641 &&
            !hastype && sector_in_map(hitter.sector)) {
            // The piece flies along the hitter's angle, turned by -31 to 32.
            int32_t turn = 32 - (rnd() & 63);
            int16_t b = insert_actor_sprite(hitter.sector, hitter.locx, hitter.locy, wadd(hitter.locz, 1024), 2286, 0, 24, 24,
                                            (int16_t)((hitter.angle + turn) & 2047), 16, 0, j, STAT_EFFECT);
            if (hitter.palette == 6) spritetab[b].palette = 6;
        }
        int pl = player_of_sprite(hitter.parent);
        // When the hitter belongs to a player holding weapon 2, four extra shots are fired from
        // the enemy that was hit, not from the player.
        if (pl >= 0 && playertab[pl].heldweapon == 2 && t.tile != 2360 && t.tile != 1880) {
            fire_weapon_shot(i, 2297);
            fire_weapon_shot(i, 2296);
            fire_weapon_shot(i, 2298);
            fire_weapon_shot(i, 2299);
        }
        if (!tile_in(t.tile, {1960, 1975, 2360, 2630, 2710, 2760, 4740})) {
            // A face sprite is turned half a circle to look back along the shot. The negative
            // speed on the next line then drives it away from the hitter: damage 10 gives a speed
            // of -40.
            if ((t.cstat & SPRITE_KINDMASK) == SPRITE_FACE) t.angle = (int16_t)((hitter.angle + 1024) & 2047);
            t.velx = (int16_t)(-4 * hitter.extravalue);
            // The new sector goes into a local copy because the sprite's list links must change
            // together with its sector field, and the relink call does both.
            int16_t sect = t.sector;
            push_out_of_walls(&t.locx, &t.locy, t.locz, &sect, 128, 4 << 8, 4 << 8);
            if (sect != t.sector && sector_in_map(sect)) relink_sprite_sector(i, sect);
        }
        // Waking comes before the dormant test below, so a sleeping enemy still records this hit,
        // while any other dormant sprite is left alone.
        if (t.status == STAT_DORMANT) {
            relink_sprite_status(i, STAT_ACTOR);
            actortab[i].sleeptimer = 1536;
        }
        // Tile 1646 does no damage to an enemy already smaller than 24 or to tile 1550, yet the
        // push and the waking above have taken place.
        if ((t.xscale < 24 || t.tile == 1550) && hitter.tile == 1646) return;
    }
    if (t.status == STAT_DORMANT) return;
    if (hitter.tile == 1641) {
        // A 1405 sprite in palette 1 takes no further damage from 1641.
        if (t.tile == 1405 && t.palette == 1) return;
        if (ownshotshurt == 0 && hitter.parent == i) return;
    }
    actorrec& a = actortab[i];
    // Damage adds up until the script takes it, while the tile, angle and attacker are those of
    // the latest hit. Hits of 10 and then 25 leave 35, credited to the second.
    a.hittile = hitter.tile;
    a.pendingdamage = (int16_t)(a.pendingdamage + hitter.extravalue);
    a.hitangle = hitter.angle;
    a.hitby = hitter.parent;
    if (t.status == STAT_PLAYER) {
        int p = player_of_sprite(i);
        if (p >= 0 && playertab[p].camerasprite >= 0) player_leave_camera_view(p);
        // This hit is already recorded, so the increase by half reaches whatever reads the hitter
        // next, such as the blast of the same shot: 20 becomes 30.
        if (!(t.xscale < 24 && hitter.tile == 1646) && player_of_sprite(hitter.parent) < 0 &&
            gameoptions.skill >= 3) {
            // Saturated: a blast recording on many players must never wrap the
            // damage round to a negative value (a hit that heals).
            int32_t grown = hitter.extravalue + (hitter.extravalue >> 1);
            hitter.extravalue = (int16_t)(grown > 32767 ? 32767 : grown < -32768 ? -32768 : grown);
        }
    }
}

}  // namespace

void handle_sprite_hit(int16_t i, int16_t j) {
    if (!sprite_in_use(i) || !sprite_in_use(j)) return;
    spriterec& t = spritetab[i];
    spriterec& hitter = spritetab[j];
    // The tile is copied first because many cases overwrite it and still need the old value. Tiles
    // without a case record damage for their script.
    int32_t tile = t.tile;
    switch (tile) {
    case 342: case 343:
        t.tile = 341;
        // The mask keeps all bits but 1 and 256.
        t.cstat &= 0xFEFE;
        sound_at(18, i);
        return;
    case 595: case 1113: case 4099:
        t.tile = (int16_t)(tile + 1);
        t.cstat &= 0xFEFE;
        sound_at(18, i);
        return;
    case 407:
        t.tile = 411;
        t.cstat &= 0xFEFE;
        // A floor of tile 412 under the sprite changes together with it.
        if (sector_in_map(t.sector) && sectortab[t.sector].floortile == 412) sectortab[t.sector].floortile = 416;
        sound_at(20, i);
        debris_around(i, 16, 2390);
        return;
    case 556: case 557:
        t.cstat = 0;
        t.tile = 559;
        return;
    case 563: case 564: case 565: case 566:
        // Tile 567 has a case of its own further down, so a second hit removes what is left.
        t.tile = 567;
        spawn_sprite(i, 921);
        return;
    case 569: case 571:
        t.tile = tile == 569 ? 615 : 573;
        t.cstat = (uint16_t)((t.cstat | (rnd() & SPRITE_XFLIP)) & ~(SPRITE_BLOCK | SPRITE_HITSCAN));
        spawn_sprite(i, 921);
        sound_at(tile == 569 ? 19 : 20, i);
        return;
    case 602: case 607: case 516: case 517:
        // The test goes by strength, not by tile: a hitter whose damage equals that of tile 2595
        // is ignored, whatever it is.
        if (hitter.extravalue == tile_strength(2595)) return;
        // The pieces read the sprite's position, so it must be deleted last; the other breaking
        // cases keep the same order.
        shatter_pieces(i);
        spawn_sprite(i, 1890);
        delete_sprite(i);
        return;
    case 616: case 618: case 619: case 994: case 995: case 996: {
        static constexpr int16_t from[] = {616, 618, 619, 994, 995, 996}, to[] = {633, 700, 617, 1005, 1260, 997};
        // The comparison uses the saved tile, so a replacement can never match a later entry of
        // the table.
        for (int k = 0; k < 6; k++)
            if (from[k] == tile) t.tile = to[k];
        int16_t k = spawn_sprite(i, 1250);
        if (sector_in_map(t.sector)) spritetab[k].locz = sectortab[t.sector].floorheight - 8192;
        return;
    }
    case 669: case 678: case 680: case 685: case 686: case 689: case 694: case 695: case 697: case 4444:
        sound_at(20, i);
        debris_around(i, 16, 2390);
        delete_sprite(i);
        return;
    case 979: case 4465:
        if (sector_in_map(t.sector))
            for (int32_t k = 0; k < 6; k++) {
                int32_t dt = rnd() & 15;
                int32_t angle = rnd() & 2047;
                int32_t velx = 64 + (rnd() & 63);
                // A quarter of the sprite's own vertical speed is turned round and added to the
                // throw: falling at 1024 gives -256, less 0 to 4095.
                int32_t velz = -(t.velz >> 2) - (rnd() & 4095);
                insert_actor_sprite(t.sector, t.locx, t.locy, wsub(t.locz, 2048), (int16_t)(2400 + dt), -8, 48, 48,
                                    (int16_t)angle, (int16_t)velx, (int16_t)velz, i, STAT_EFFECT);
            }
        sound_at(20, i);
        delete_sprite(i);
        return;
    case 551: case 567: case 716: case 753: case 765: case 768: case 769: case 774: case 779: case 792: case 869:
    case 954: case 955: case 956: case 957: case 1012: case 1013: case 1014: case 1157:
    case 1158: case 1159: case 1160: case 1161: case 1162: case 1163: case 1164: case 1165: case 1166:
        // Some tiles throw extra pieces first, then all of the group share the sound, eight shards
        // and the deletion. The wall argument -1 means that no wall is involved.
        if (tile == 753 || tile == 869) {
            spawn_tinted_glass_shards(i, -1, 40);
            sound_at(20, i);
        } else if (tile == 765) {
            spawn_glass_shards(i, -1, 40);
        } else if (tile == 1157) {
            spawn_money_pieces(i, 4 + (rnd() & 3));
        }
        sound_from(19, i);
        t.angle = (int16_t)(rnd() & 2047);
        spawn_glass_shards(i, -1, 8);
        delete_sprite(i);
        return;
    case 901: case 902:
        // When two of these meet, the hitter leaves with three quarters of the struck one's speed,
        // so 100 gives 50 + 25 = 75, and the struck one is turned by the line between them.
        // Another hitter sends it off at 164 in three cases of four and breaks it in the fourth.
        if (hitter.tile == 901 || hitter.tile == 902) {
            hitter.velx = (int16_t)((t.velx >> 1) + (t.velx >> 2));
            hitter.angle = (int16_t)((hitter.angle - (2 * t.angle + 1024)) & 2047);
            t.angle = (int16_t)((vector_angle(wsub(t.locx, hitter.locx), wsub(t.locy, hitter.locy)) - 512) & 2047);
            if (sound_voice_count(8) < 2) sound_at(8, i);
        } else if ((rnd() & 3) != 0) {
            t.velx = 164;
            t.angle = hitter.angle;
        } else {
            spawn_glass_shards(i, -1, 3);
            delete_sprite(i);
        }
        return;
    case 908: case 910: case 951: case 978: case 990:
        // The counter makes this happen once; later heavy hits find it set.
        if (heavy_hitter(hitter.tile) && actortab[i].counter == 0) {
            actortab[i].counter = 1;
            t.cstat &= 0xFEFE;
            spawn_sprite(i, 2270);
        }
        return;
    case 911:
        if (!heavy_hitter(hitter.tile)) return;
        if (sector_in_map(t.sector))
            for (int32_t k = 0; k < 64; k++) {
                int32_t dt = rnd() & 3;
                int32_t z = wsub(t.locz, rnd() % 12288);
                int32_t angle = rnd() & 2047;
                int32_t velx = 64 + (rnd() & 63);
                int32_t velz = -(t.velz >> 2) - (rnd() & 4095);
                int16_t d = insert_actor_sprite(t.sector, t.locx, t.locy, z, (int16_t)(2408 + dt), -8, 48, 48,
                                                (int16_t)angle, (int16_t)velx, (int16_t)velz, i, STAT_EFFECT);
                spritetab[d].palette = 8;
            }
        t.tile = 939;
        t.cstat &= 0xFEFE;
        return;
    case 969:
        t.tile = 1003;
        sound_at(19, i);
        spawn_glass_shards(i, -1, 10);
        return;
    case 971: case 972: case 973: case 974: case 975:
        spawn_sprite(i, 2329);
        delete_sprite(i);
        return;
    case 981:
        t.tile = 950;
        spawn_sprite(i, 921);
        sound_at(20, i);
        return;
    case 1003:
        // The first hit lowers the sprite and clears its cstat, block bit included, so later hits
        // do nothing.
        if (t.cstat & SPRITE_BLOCK) {
            sound_at(19, i);
            t.locz += 4096;
            t.cstat = 0;
            spawn_glass_shards(i, -1, 5);
        }
        return;
    case 1025:
        sound_at(19, i);
        spawn_glass_shards(i, -1, 10);
        delete_sprite(i);
        return;
    case 1352: case 1354: case 1355: case 4943:
        // The sound and the tile come from the map: checked before use.
        if (t.lotag > 0) sound_at(t.lotag, i);
        if (t.hitag > 0 && tile_valid(t.hitag)) spawn_sprite(i, t.hitag);
        [[fallthrough]];
    case 1353:
        // The extravalue serves as remaining strength: 20 under hits of 8 goes 12, 4, -4 and
        // breaks on the third. The map's sound and sprite above come with each hit, not just the
        // last.
        t.extravalue = (int16_t)(t.extravalue - hitter.extravalue);
        if (t.extravalue > 0) return;
        // A new random angle is drawn before each of the eight shots.
        for (int16_t shot : {2296, 2298, 2297, 2299, 2296, 2298, 2297, 2299}) {
            t.angle = (int16_t)(rnd() & 2047);
            fire_weapon_shot(i, shot);
        }
        {
            int32_t p = playerlinkfirst >= 0 && playerlinkfirst < MAXPLAYERS ? playerlinkfirst : 0;
            spawn_guts_pieces(i, 2245, 1, p);
            spawn_guts_pieces(i, 2250, 2, p);
            spawn_guts_pieces(i, 2255, 3, p);
            spawn_guts_pieces(i, 2260, 4, p);
            spawn_guts_pieces(i, 2265, 1, p);
            spawn_guts_pieces(i, 2255, 6, p);
        }
        if (hook_emit_sound_global) hook_emit_sound_global(69);
        delete_sprite(i);
        return;
    case 1358:
        t.tile = 1359;
        sound_at(19, i);
        spawn_glass_shards(i, -1, 10);
        return;
    case 1359:
        for (int32_t k = 0; k < 48; k++) {
            fire_weapon_shot(i, 2296);
            // Because 333 is odd and a circle is 2048, the 48 shots leave at 48 different angles
            // without a random draw.
            t.angle = (int16_t)((t.angle + 333) & 2047);
        }
        sound_at(20, i);
        sound_at(69, i);
        sound_at(19, i);
        spawn_glass_shards(i, -1, 10);
        delete_sprite(i);
        return;
    case 1420:
        // The damage goes straight to the parent's record, bypassing the cases for the parent's
        // own tile.
        if (sprite_in_use(t.parent)) record_hit(t.parent, j);
        return;
    case 2590:
        // A width of 0 makes the sprite vanish without deleting it. The parent counts the hits in
        // actioncount and flips bit 0 of movepointer at each.
        t.xscale = 0;
        if (sprite_in_use(t.parent)) {
            actortab[t.parent].counter = 32;
            actortab[t.parent].movepointer ^= 1;
            actortab[t.parent].actioncount += 1;
        }
        spawn_sprite(i, 1890);
        return;
    default:
        record_hit(i, j);
        return;
    }
}

void handle_player_wall_contact(int16_t player, int32_t hit) {
    if (player < 0 || player >= MAXPLAYERS) return;
    playerrec& p = playertab[player];
    int16_t ps = p.spriteindex;
    if (!sprite_in_use(ps)) return;
    // The top two bits of the code tell what was touched and the low bits hold its index: 49152 +
    // 37 is sprite 37, and 32768 + 200 is wall 200.
    if ((hit & 0xC000) == 49152) {
        int32_t j = hit & 4095;
        // The limit is 8 rather than 0, and this branch does not count the timer down as the wall
        // branch does.
        if (spritetab[j].tile == 911 && p.wallcontacttimer < 8) {
            spritetab[ps].extravalue = (int16_t)(spritetab[ps].extravalue - 5);
            p.wallcontacttimer = 16;
            p.tintred = 32, p.tintgreen = 0, p.tintblue = 0;
            p.tintamount = 32;
            sound_from(211, ps);
        }
        return;
    }
    if ((hit & 0xC000) != 32768) return;
    int32_t w = hit & 8191;
    if (!wall_in_map(w)) return;
    // While the timer runs, a touch only counts it down, so leaning on a wall does not set it off
    // each tic.
    if (p.wallcontacttimer > 0) {
        p.wallcontacttimer--;
        return;
    }
    const wallrec& wal = walltab[w];
    // At least one of the bits 1, 4, 16 and 64 must be set, so a wall switched off by clearing its
    // cstat no longer reacts.
    if (!(wal.cstat & 0x55)) return;
    // Tile 230 costs no health and only sparks; the other three take 5 health, tint the screen red
    // and throw the player back against his facing.
    if (wal.overtile == 230) {
        p.wallcontacttimer = 26;
    } else if (wal.overtile >= 663 && wal.overtile <= 665) {
        spritetab[ps].extravalue = (int16_t)(spritetab[ps].extravalue - 5);
        p.wallcontacttimer = 16;
        p.tintred = 32, p.tintgreen = 0, p.tintblue = 0;
        p.tintamount = 32;
        p.velx = -256 * cosine(p.angle);
        p.vely = -256 * sine(p.angle);
        sound_at(211, ps);
    } else {
        return;
    }
    // The point handed on lies about 32 units ahead of the player, since a full cosine of 16384
    // shifted by 9 is 32. The -1 marks a touch.
    handle_wall_hit(ps, (int16_t)w, wadd(p.locx, cosine(p.angle) >> 9), wadd(p.locy, sine(p.angle) >> 9), p.locz, -1);
}
