// Spawning: insert_actor_sprite, spawn_sprite with its per-tile set-up, and
// two small queries of the effectors. Called by level set-up (every map
// sprite once) and during tics; constant work per spawn except the tile-1222
// partner search, which walks list 0 once.
//
// The per-tile set-up is a table: each row names its tiles as the rules do
// ("21-25, 27-29, 37") and lists its steps in order; rows whose set-up reads
// the parent or draws random numbers in a fixed order call a named set-up
// routine. Whatever hides a sprite (size 0, list 5) ends its set-up, so a
// hidden sprite is never shown again by a later step nor counted as an enemy.
#include "actors/spawn.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "actors/actor.h"
#include "actors/actor_move.h"
#include "fixmath.h"
#include "geometry.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "sectors/effector_setup.h"
#include "shell/gameoptions.h"
#include "shell/program.h"
#include "sim/waiting_calls.h"
#include "tables.h"
#include "world.h"

namespace {

constexpr uint32_t STEPCLIPMASK = 0x10001;

spriterec& spr(int16_t i) { return spritetab[i]; }
actorrec& act(int16_t i) { return actortab[i]; }

// The actor header of a tile: its index in scriptcode, 0 when none or when
// the header would not lie inside the compiled code.
int32_t tile_header(int16_t tile) {
    if (tile < 0 || tile >= MAXACTORTILES) return 0;
    // Index 0 doubles as "no header", so callers can test the result as a plain condition. The
    // range test above has to come first, because the tile number indexes tileactorentry directly.
    int32_t h = tileactorentry[tile];
    if (h <= 0 || h + ACTORHEADERWORDS > MAXSCRIPTSIZE) return 0;
    return h;
}
uint8_t tile_type(int16_t tile) { return tile >= 0 && tile < MAXACTORTILES ? tileactortype[tile] : 0; }

// The player a sprite's vely names, or -1 when it names none.
int16_t player_of(int16_t sprite) {
    // vely holds a player number just on sprites that stand for a player; SU_BOMB, for instance,
    // stores 4 there. The callers in this file therefore check that the tile is TILE_PLAYER before
    // they ask.
    int16_t p = spritetab[sprite].vely;
    return p >= 0 && p < MAXPLAYERS ? p : -1;
}

void set_size(int16_t i, uint8_t x, uint8_t y) {
    spr(i).xscale = x;
    spr(i).yscale = y;
}
void to_status(int16_t i, int16_t list) { relink_sprite_status(i, list); }
// The slot stays allocated: the sprite is shrunk to nothing and handed to the effect list, not
// deleted here. Set-ups that call this return true so that run_row stops before a later step gives
// the sprite a size or list again.
void hide(int16_t i) {
    set_size(i, 0, 0);
    to_status(i, STAT_EFFECT);
}
// Every player's record counts the level's enemies: counted only in this
// machine's own player, the records (saved and compared) differed between peers.
void count_enemy() {
    // The guard bounds the walk to MAXPLAYERS steps, so a link table that loops back on itself
    // cannot hang the spawn. The range test on p ends the walk at the list's end and keeps a bad
    // link from indexing playertab.
    for (int p = playerlinkfirst, guard = 0; p >= 0 && p < MAXPLAYERS && guard < MAXPLAYERS; p = playerlinknext[p], guard++)
        playertab[p].enemiestotal = (uint8_t)(playertab[p].enemiestotal + 1);
}
void one_step(int16_t i) { step_sprite_along_angle(i, STEPCLIPMASK); }
// Set-ups draw from the engine's one sequence, so adding, dropping or reordering a call changes
// what later draws return. Keep the order of draws when rearranging a set-up, even where the
// assignments look independent.
int32_t rnd() { return engine_random(); }
int32_t sector_floor(int16_t i) { return sectortab[spr(i).sector].floorheight; }

// ---- the rules shared by many rows; each returns true when it hid the sprite ----
bool palette_rule(int16_t i) {
    // A non-zero palette on these sprites marks them as meant for games of two or more players.
    // With one player, palette 1 hides the sprite; with two, the mark has done its work and is
    // cleared to 0, so the sprite is not drawn in that palette.
    if (gameoptions.gameplayercount < 2 && spr(i).palette != 0) {
        hide(i);
        return true;
    }
    spr(i).palette = 0;
    return false;
}
bool skill_rule(int16_t i) {
    // lotag is the lowest skill at which the sprite appears: with skill 2, a lotag of 3 hides it
    // and a lotag of 2 keeps it. Sprites made by insert_actor_sprite start with lotag 0, so this
    // rule in practice filters what the map placed.
    if (spr(i).lotag > gameoptions.skill) {
        hide(i);
        return true;
    }
    return false;
}

// ---- named set-ups (the sub-set-ups of the rules) ----
enum setupkind : uint8_t {
    // A kind travels through the table as the v of a step and is cast back in run_row, so its
    // numeric value carries no meaning. A new kind needs its own case in run_setup; without one,
    // the step does nothing and the row goes on.
    SU_EFFECTOR, SU_ACTIVATOR, SU_FLOORMARK, SU_SOUNDMARK, SU_ITEM, SU_ITEM3, SU_BOMB, SU_PICKUP,
    SU_FOOTPRINT, SU_TAKESHITS, SU_DOUBLE1294, SU_LAMP, SU_660, SU_BUBBLE, SU_DORMANT1, SU_DORMANT2,
    SU_DORMANT3, SU_952, SU_1020, SU_CHAIN, SU_1222, SU_SPLAT, SU_MONEY, SU_1250, SU_FLASH, SU_ENEMY,
    SU_BLAST, SU_SPLASH, SU_PLAYERSTART, SU_WADE, SU_1518, SU_1620, SU_1647, SU_1960, SU_2200,
    SU_PIECES, SU_BEAM, SU_CASING, SU_MINE, SU_BEAMSEG, SU_2590, SU_3190, SU_COPY,
};

// Item set-up from step `from` (1 or 3).
bool setup_item(int16_t i, int16_t j, int from) {
    int16_t t = spr(i).tile;
    if (from == 1) {
        if (j >= 0) {
            // z grows downwards, so subtracting 8192 lifts the item above its parent and the
            // negative velz sends it further up. The lotag is cleared before skill_rule below,
            // which would otherwise judge a dropped item by a map tag.
            spr(i).locz = wsub(spr(i).locz, 8192);
            spr(i).velz = -1024;
            spr(i).lotag = 0;
            one_step(i);
            spr(i).cstat = (uint16_t)(rnd() & 4);
        } else {
            spr(i).parent = i;
            spr(i).cstat = 0;
        }
        // This is the test of palette_rule written out, because the palette must not be cleared
        // yet: an item hidden by the skill rule just below keeps its palette, while palette_rule
        // would already have set it to 0.
        if (gameoptions.gameplayercount < 2 && spr(i).palette != 0) {
            hide(i);
            return true;
        }
        if (skill_rule(i)) return true;
        spr(i).palette = 0;
    }
    if (t == 100) spr(i).cstat |= 0x80;
    // Tile 60 enters at step 3, so the toss, the palette rule and the skill rule above are skipped
    // for it. With two or more players it survives just in match mode 1.
    if (gameoptions.gameplayercount >= 2 && gameoptions.matchmode != 1 && t == 60) {
        hide(i);
        return true;
    }
    if (t == 40) set_size(i, 16, 16);
    else set_size(i, 32, 32);
    spr(i).shadelevel = -17;
    // An item with a parent goes straight to the actor list, still carrying the upward velz from
    // above. One placed in the map has no such motion, so it is dropped by gravity here and waits
    // in the dormant list.
    if (j >= 0) {
        to_status(i, STAT_ACTOR);
    } else {
        to_status(i, STAT_DORMANT);
        apply_actor_gravity(i);
    }
    return false;
}

bool pickup_closing(int16_t i) {
    // The bits go in before the palette rule, so a sprite hidden by that rule carries them too.
    // The shade and the dormant list are applied after it, since moving to the dormant list would
    // undo the hiding.
    spr(i).cstat |= 0x101;
    if (palette_rule(i)) return true;
    spr(i).shadelevel = -17;
    to_status(i, STAT_DORMANT);
    return false;
}

// The four corner probes of footprints (distance 84) and splats (108): 0
// when all pass, else the number (1..4) of the probe that failed. The fourth
// fails only on a found sector with another floor height.
int corner_probes(int16_t i, int32_t d) {
    const int32_t x = spr(i).locx, y = spr(i).locy;
    const int32_t floorz = sector_floor(i);
    // The probes visit two opposite corners, then the other two. For a sprite at (1000, 2000) with
    // d = 84 they are (1084, 2084), (916, 1916), (1084, 1916) and (916, 2084), numbered 1 to 4 in
    // the result.
    const int32_t px[4] = {wadd(x, d), wsub(x, d), wadd(x, d), wsub(x, d)};
    const int32_t py[4] = {wadd(y, d), wsub(y, d), wsub(y, d), wadd(y, d)};
    int16_t s = spr(i).sector;
    for (int k = 0; k < 4; k++) {
        // s is both input and output: it starts as the sprite's own sector, and what one probe
        // leaves in it is handed to the next. The probes are thus a chain, and reordering them can
        // change the outcome.
        find_point_sector(px[k], py[k], &s);
        if (k < 3) {
            if (s < 0 || sectortab[s].floorheight != floorz) return k + 1;
        } else if (s >= 0 && sectortab[s].floorheight != floorz) {
            return 4;
        }
    }
    return 0;
}

bool setup_footprint(int16_t i, int16_t j) {
    if (j >= 0) {
        int fail = corner_probes(i, 84);
        // Probes 1 to 3 shrink the print but leave it in the list it is in, which is list 0 for a
        // fresh spawn. Probe 4 also moves it to the effect list. Both end the row before the print
        // is queued.
        if (fail >= 1 && fail <= 3) {
            set_size(i, 0, 0);
            return true;
        }
        if (fail == 4) {
            hide(i);
            return true;
        }
        // Only a player's sprite lays footprints for a player; any other parent counts as even.
        int16_t p = spr(j).tile == TILE_PLAYER ? player_of(j) : -1;
        // Alternate prints differ in bit 4, so left and right feet follow each other: an even
        // footprintcount gives cstat 32, an odd one 36.
        spr(i).cstat = 32;
        if (p >= 0 && (playertab[p].footprintcount & 1)) spr(i).cstat |= 4;
        spr(i).angle = spr(j).angle;
    }
    spr(i).locz = sector_floor(i);
    int16_t lot = sectortab[spr(i).sector].lotag;
    // In sectors with lotag 1 or 2 the size is left alone. A spawned print was inserted with size
    // 0 and so stays invisible there, though it is still queued and moved to the effect list like
    // the others.
    if (lot != 1 && lot != 2) set_size(i, 32, 32);
    queue_body_sprite(i);
    to_status(i, STAT_EFFECT);
    return false;
}

bool setup_splat(int16_t i, int16_t j) {
    if (corner_probes(i, 108) != 0) {
        hide(i);
        return true;
    }
    // A splat in such a sector goes to the effect list without being given a size, so a spawned
    // one stays at the 0 by 0 it was inserted with.
    if (sectortab[spr(i).sector].lotag == 1) {
        to_status(i, STAT_EFFECT);
        return true;
    }
    if (j >= 0 && spr(i).tile == 1226) {
        const spriterec& p = spr(j);
        // The order of these tests decides mixed cases. A parent of tile 2200 with palette 1 gives
        // 1, with palette 6 gives 0, and just with some other palette gives 7; a parent that
        // matches nothing gives 2.
        if (p.palette == 1) spr(i).palette = 1;
        else if (p.palette == 6 || p.tile == 1227 || p.tile == 990) spr(i).palette = 0;
        else if (p.tile == 2200) spr(i).palette = 7;
        else spr(i).palette = 2;
        if (p.tile == 990) spr(i).shadelevel = 127;
    }
    spr(i).cstat |= 0x20;
    if (j >= 0) set_size(i, 1, 1);
    to_status(i, STAT_EFFECT);
    return false;
}

void setup_flash(int16_t i, int16_t j) {
    // What follows reads the parent's sector, list or angle, so a flash placed in a map is left
    // with the size, list and position it came with.
    if (j < 0) return;
    if (spr(i).tile == 1261) {
        set_size(i, 31, 1);
        // The height comes from the floor of the parent's sector, 10240 above it, rather than from
        // the parent's own z. The other flashes start at the parent's z, and the large ones are
        // lifted by 8192 when the parent is a player or an enemy.
        spr(i).locz = wsub(sectortab[spr(j).sector].floorheight, 10240);
    } else if (spr(j).status == STAT_PROJECTILE) {
        set_size(i, 8, 8);
    } else {
        set_size(i, 48, 64);
        if (spr(j).status == STAT_PLAYER || sprite_is_enemy(spr(j))) spr(i).locz = wsub(spr(i).locz, 8192);
    }
    spr(i).shadelevel = -127;
    spr(i).cstat = 0x82;
    spr(i).angle = spr(j).angle;
    // Angle and velx must be in place before one_step, which moves the sprite along its angle. The
    // list is changed first as well, so the step already runs on an effect sprite.
    spr(i).velx = 128;
    to_status(i, STAT_EFFECT);
    one_step(i);
    move_sprite_to(i, spr(i).locx, spr(i).locy, spr(i).locz);
}

void setup_blast(int16_t i, int16_t j) {
    if (j >= 0) {
        spr(i).angle = spr(j).angle;
        spr(i).shadelevel = -64;
        spr(i).cstat = (uint16_t)((rnd() & 4) | 0x80);
    }
    switch (spr(i).tile) {
    case 1890: case 2219:
        // The bright tiles override the shade of -64 given above, so this switch has to follow the
        // parent block. That block also overwrites cstat outright, which would lose the 0x80 set
        // here if the two were swapped.
        set_size(i, 48, 48);
        spr(i).cstat |= 0x80;
        spr(i).shadelevel = -127;
        break;
    case 1656: set_size(i, 32, 32); break;
    case 2329: set_size(i, 24, 24); break;
    case 2270: case 2310: set_size(i, 4, 4); break;
    default: break;   // 1360 keeps its size
    }
    if (j >= 0) {
        // Keeps a spawned blast at least 3072 above the floor under it. With the floor at 0 the
        // limit is -3072: a blast at -1000 is too low and is lifted to -3072, one at -5000 stays
        // where it is.
        int32_t f = wsub(floor_height_at(spr(i).sector, spr(i).locx, spr(i).locy), 3072);
        if (spr(i).locz > f) spr(i).locz = f;
    }
    to_status(i, STAT_EFFECT);
}

void setup_splash(int16_t i, int16_t j) {
    // The sector is remembered before move_sprite_to, which may put the sprite in another one. The
    // test for tile 200 near the end asks about the sector the splash was created in.
    const int16_t born = spr(i).sector;
    int32_t s;
    if (j >= 0) {
        move_sprite_to(i, spr(j).locx, spr(j).locy, spr(j).locz);
        // A spawned splash is 8 to 15 in size, one placed in the map 16 to 31. One draw serves
        // both x and y, which keeps it square.
        s = 8 + (rnd() & 7);
    } else {
        s = 16 + (rnd() & 15);
    }
    set_size(i, (uint8_t)s, (uint8_t)s);
    spr(i).cstat |= 0x80;
    spr(i).shadelevel = -16;
    if (j >= 0) {
        int16_t lot = sectortab[spr(j).sector].lotag;
        // The parent's sector decides where the splash sits, but the height is measured in the
        // splash's own sector: 4096 below the ceiling for lotag 2, with bit 0x8 added, or right on
        // the floor for lotag 1. With other lotags it keeps the parent's z.
        if (lot == 2) {
            spr(i).locz = wadd(ceiling_height_at(spr(i).sector, spr(i).locx, spr(i).locy), 4096);
            spr(i).cstat |= 0x8;
        } else if (lot == 1) {
            spr(i).locz = floor_height_at(spr(i).sector, spr(i).locx, spr(i).locy);
        }
    }
    if (sectortab[born].floortile == 200 || sectortab[born].ceiltile == 200) spr(i).palette = 7;
    to_status(i, STAT_EFFECT);
}

void setup_660(int16_t i, int16_t j) {
    if (j >= 0) {
        // A parent on another list gives no colour, lift or drift; the sprite then receives just
        // the common size and list at the end.
        if (spr(j).status == STAT_PLAYER || spr(j).status == STAT_ACTOR) {
            spr(i).shadelevel = 32;
            if (spr(j).palette == 1) {
                spr(i).locz = wsub(spr(i).locz, 3328);
            } else {
                spr(i).palette = 2;
                spr(i).locz = wsub(spr(i).locz, 4608);
            }
            // The sprite is turned towards the first player in the link list, not the nearest one.
            // Player 0 stands in when the link is out of range, so playertab is indexed within
            // bounds.
            int16_t p = playerlinkfirst >= 0 && playerlinkfirst < MAXPLAYERS ? playerlinkfirst : 0;
            spr(i).angle = (int16_t)vector_angle(wsub(playertab[p].locx, spr(i).locx),
                                                 wsub(playertab[p].locy, spr(i).locy));
            // The speed lies between 17 and 48, since the draw takes 0 to 31 off 48. It is set
            // after the angle and before the step that uses both.
            spr(i).velx = (int16_t)(48 - (rnd() & 31));
            one_step(i);
        }
    } else {
        // The z is lowered before it is copied to counter, so counter records the resting height
        // and not the height in the map. movepointer serves here as a random number from 0 to 127,
        // not as a script address.
        spr(i).locz = wadd(spr(i).locz, 1024);
        act(i).counter = spr(i).locz;
        act(i).movepointer = rnd() & 127;
    }
    set_size(i, 24, 24);
    to_status(i, STAT_STANDING);
}

bool setup_1222(int16_t i) {
    // The pole partner is looked for first: without it the crane could only
    // be drawn and moved from a slot that does not exist, so it is hidden
    // and claims no points.
    int16_t k = statlisthead[STAT_PLAIN];
    while (k >= 0 && !(spr(k).tile == 1221 && spr(k).hitag == spr(i).hitag)) k = statlistnext[k];
    if (k < 0) {
        hide(i);
        return true;
    }
    spr(i).cstat |= 0x141;
    spr(i).tile = 1224;
    spr(i).locz = wadd(sectortab[spr(i).sector].ceilheight, 12288);
    // Three entries are claimed before anything is written. Entry n holds the crane's x and y, n +
    // 1 the pole's original x and y, and n + 2 the crane's z with the pole's sprite number.
    // actionpointer keeps n, and the count is raised by 3 once the entries are filled.
    claim_sector_points(3, spr(i).locx, spr(i).locy);
    int32_t n = sectorpointcount;
    act(i).actionpointer = n;
    sectorpointdx[n] = spr(i).locx;
    sectorpointdy[n] = spr(i).locy;
    sectorpointdx[n + 2] = spr(i).locz;
    sectorpointdy[n + 2] = k;
    set_size(k, 48, 128);
    // The pole's sector and position must be saved before move_sprite_to takes the pole to the
    // crane; read afterwards, they would describe the crane's place and the pole's own spot would
    // be lost.
    act(i).movepointer = spr(k).sector;
    sectorpointdx[n + 1] = spr(k).locx;
    sectorpointdy[n + 1] = spr(k).locy;
    move_sprite_to(k, spr(i).locx, spr(i).locy, spr(i).locz);
    spr(k).shadelevel = spr(i).shadelevel;
    spr(i).parent = -1;
    sectorpointcount += 3;
    spr(i).extravalue = 8;
    to_status(i, STAT_STANDING);
    return false;
}

void setup_casing(int16_t i, int16_t j) {
    if (j < 0) return;
    int32_t a;
    int16_t p = spr(j).tile == TILE_PLAYER ? player_of(j) : -1;
    if (p >= 0) {
        const playerrec& pl = playertab[p];
        // The casing leaves between 55 units to one side of the player's angle and 8 to the other,
        // as 0 to 63 is taken off and 8 added. This path makes three draws in order: angle,
        // counter and velz; other parents make none.
        a = pl.angle - (rnd() & 63) + 8;
        act(i).counter = rnd() & 1;
        int32_t base = spr(i).tile == 2535 ? 3136 : 2368;
        // The height follows the player's view. For tile 2533 with horizon 100 and horizonshift 0,
        // 2368 - 1600 leaves 768 below locz plus bobheight; tile 2535 gives 1536. A larger horizon
        // value raises the casing, as z grows downwards.
        int32_t z = wsub(base, shl(pl.horizonshift, 4));
        z = wsub(z, wmul(pl.horizon, 16));
        z = wadd(wadd(z, pl.locz), pl.bobheight);
        spr(i).locz = z;
        spr(i).velz = (int16_t)-(rnd() & 255);
    } else {
        a = spr(i).angle;
        spr(i).locz = wsub(spr(j).locz, 8960);
    }
    // A full turn is 2048 units and 512 is a quarter, so the first lookup is the cosine and the
    // next one the sine of the same angle. The mask wraps a negative angle or one past the end
    // back into the table.
    spr(i).locx = wadd(spr(j).locx, sinelookup[(a + 512) & 2047] >> 7);
    spr(i).locy = wadd(spr(j).locy, sinelookup[a & 2047] >> 7);
    spr(i).angle = (int16_t)(a - 512);
    spr(i).shadelevel = -8;
    spr(i).velx = 20;
    set_size(i, 4, 4);
    to_status(i, STAT_EFFECT);
}

// Dormant-object set-up from step `from` (1, 2 or 3).
bool setup_dormant(int16_t i, int16_t j, int from) {
    // The steps fall through: 1 clears the strength and goes on, 2 sets clipdist, size and parent
    // and goes on, 3 runs just the closing part. Entering at 2 keeps the strength copied from the
    // actor header.
    if (from <= 1) spr(i).extravalue = 0;
    if (from <= 2) {
        spr(i).clipdist = 72;
        if (j >= 0) {
            set_size(i, 32, 32);
            apply_actor_gravity(i);
            spr(i).parent = j;
        } else {
            apply_actor_gravity(i);
            spr(i).parent = i;
        }
    }
    if (spr(i).tile == 675) {
        // Tile 675 disappears when monsters are turned off, like an enemy. Otherwise its clipdist
        // becomes 24 here, as it enters at step 3 and has not received the 72 above.
        if (gameoptions.activenomonsters == 1) {
            hide(i);
            return true;
        }
        spr(i).clipdist = 24;
    }
    spr(i).cstat = (uint16_t)((rnd() & 4) | 0x101);
    to_status(i, STAT_DORMANT);
    return false;
}

bool setup_enemy(int16_t i, int16_t j) {
    const int16_t t = spr(i).tile;
    switch (t) {
    case 1682: case 1821: case 1921: case 2001: case 2045: case 2121: case 2631: case 4741:
        // These tiles remember the sector they start in. For the other enemy tiles homesector
        // keeps the -1 that reset_actor_record wrote.
        act(i).homesector = spr(i).sector;
        break;
    case 2370:
        spr(i).extravalue = 1;
        break;
    default:
        break;
    }
    uint8_t p = spr(i).palette;
    // p mirrors the palette through this routine, because the size choice below depends on it.
    // Tiles that receive palette 22 here are not among those sized by palette, so they still get
    // the default 40 by 40.
    if (p == 0) {
        switch (t) {
        case 1680: case 1681: case 1682: case 1715: case 1725: case 1741: case 1742: case 1744:
            spr(i).palette = p = 22;
            break;
        default:
            break;
        }
    }
    switch (t) {
    case 2630: case 2631: case 2710: case 2760: case 4740: case 4741:
        // A respawn marker's palette must be copied before the size is chosen. With palette 0
        // these tiles are 80 by 80 with clipdist 164; a marker with palette 21 would yield the 40
        // by 40 form with clipdist 80.
        if (j >= 0 && spr(j).tile == TILE_RESPAWN) spr(i).palette = p = spr(j).palette;
        if (p != 0) {
            spr(i).clipdist = 80;
            set_size(i, 40, 40);
        } else {
            set_size(i, 80, 80);
            spr(i).clipdist = 164;
        }
        break;
    case 1550:
        set_size(i, 60, 60);
        spr(i).clipdist = 40;
        break;
    default:
        set_size(i, 40, 40);
        spr(i).clipdist = 80;
        break;
    }
    if (j >= 0) spr(i).lotag = 0;
    // This test stands before count_enemy, so an enemy removed by skill or by the monster switch
    // does not add to the level's total. An enemy with a parent had its lotag cleared and is
    // stopped just by the monster switch.
    if (spr(i).lotag > gameoptions.skill || gameoptions.activenomonsters == 1) {
        hide(i);
        return true;
    }
    apply_actor_gravity(i);
    // Tile 1267 shares the enemy set-up but is not counted, and its cstat is set to 0 rather than
    // added to. Tile 1550 gets the usual bits and is also left out of the count.
    if (t == 1267) {
        set_size(i, 48, 48);
        spr(i).angle = (int16_t)(rnd() & 2047);
        spr(i).cstat = 0;
    } else {
        spr(i).cstat |= t == 2420 ? 0x181 : 0x101;
        if (t != 1550) count_enemy();
    }
    // An enemy spawned during play starts awake: it goes to the actor list and makes its sighting
    // sound at once. One placed in the map waits in the dormant list.
    if (j >= 0) {
        act(i).sleeptimer = 0;
        play_enemy_sighting_sound(i);
        to_status(i, STAT_ACTOR);
    } else {
        to_status(i, STAT_DORMANT);
    }
    if (t == 2360) spr(i).velz = 0;
    return false;
}

// These are the values of the table row for tiles 1346 and 2491, repeated for tile 1518, which
// first copies the player's looks. A change to that row has to be made here too if the tiles are
// to behave alike.
void setup_1346(int16_t i) {
    spr(i).extravalue = 1;
    spr(i).cstat = 0;
    spr(i).velx = 292;
    spr(i).velz = 360;
    // then as 3400
    spr(i).clipdist = 128;
    spr(i).cstat |= 0x101;
    to_status(i, STAT_ACTOR);
}

// Script default, for tiles without a row.
void setup_script_default(int16_t i, int16_t j) {
    const int16_t t = spr(i).tile;
    if (tile_header(t) == 0) return;
    // Just sprites placed in the map are filtered by skill; a sprite that an actor spawns appears
    // at whatever skill is chosen.
    if (j < 0 && skill_rule(i)) return;
    // Spawned sprites are inserted at size 0, which is how hidden sprites look, so they are raised
    // to 1 by 1 here. A size given in the map is kept.
    if (spr(i).xscale == 0 || spr(i).yscale == 0) set_size(i, 1, 1);
    uint8_t type = tile_type(t);
    // Either of the two low bits makes the tile an enemy: it is counted and is removed when
    // monsters are off. The second bit also ties it to its starting sector, so type 2 does both
    // and type 1 just the first.
    if (type & 3) {
        if (gameoptions.activenomonsters == 1) {
            hide(i);
            return;
        }
        apply_actor_gravity(i);
        if (type & 2) act(i).homesector = spr(i).sector;
        spr(i).clipdist = 80;
        count_enemy();
        if (j >= 0) {
            // The marker's palette goes to the sprite and, as a second copy, into savedangle,
            // which here carries a palette and not an angle.
            if (spr(j).tile == TILE_RESPAWN) {
                spr(i).palette = spr(j).palette;
                act(i).savedangle = spr(j).palette;
            }
            to_status(i, STAT_ACTOR);
        } else {
            to_status(i, STAT_DORMANT);
        }
    } else {
        spr(i).clipdist = 40;
        // A sprite that is no enemy becomes its own parent even when another sprite spawned it,
        // and goes to the actor list whether spawned or placed in the map.
        spr(i).parent = i;
        to_status(i, STAT_ACTOR);
    }
    act(i).sleeptimer = 0;
    if (j >= 0) spr(i).angle = spr(j).angle;
}

// Runs a named set-up; true when it ended the row (the sprite was hidden or
// the set-up says the row stops here).
bool run_setup(setupkind k, int16_t i, int16_t j) {
    const int16_t t = spr(i).tile;
    switch (k) {
    case SU_EFFECTOR:
        setup_sector_effector(i);
        return true;
    case SU_ACTIVATOR:
        spr(i).cstat = 0x8000;
        // The bit is added to the sector's lotag, so the tag beneath it survives: 20 becomes
        // 16404. Code that compares lotags must mask the bit off to see 20 again.
        if (t == 4) sectortab[spr(i).sector].lotag = (int16_t)(sectortab[spr(i).sector].lotag | 0x4000);
        to_status(i, STAT_ACTIVATOR);
        return false;
    case SU_FLOORMARK: {
        sectorrec& sec = sectortab[spr(i).sector];
        // The sector's floor height is saved before the marker's own z replaces it. This happens
        // ahead of the palette test, so a marker that is then hidden has already moved the floor.
        // Sectors with lotag 1 or 2 keep their height.
        act(i).actioncount = sec.floorheight;
        if (sec.lotag != 1 && sec.lotag != 2) sec.floorheight = spr(i).locz;
        // The reverse of palette_rule: here a non-zero palette hides the sprite when there are two
        // or more players.
        if (gameoptions.gameplayercount >= 2 && spr(i).palette != 0) {
            hide(i);
            return true;
        }
        spr(i).cstat |= 0x8000;
        to_status(i, STAT_STANDING);
        return false;
    }
    case SU_SOUNDMARK:
        if (t == TILE_RESPAWN) spr(i).extravalue = 53;
        // Just palette 1 is taken as the mark for larger games. Other palettes are kept, because
        // an enemy made at a respawn marker takes over the marker's palette.
        if (gameoptions.gameplayercount < 2 && spr(i).palette == 1) {
            hide(i);
            return true;
        }
        spr(i).cstat = 0x8000;
        to_status(i, STAT_AMBIENT);
        return false;
    case SU_ITEM: return setup_item(i, j, 1);
    case SU_ITEM3: return setup_item(i, j, 3);
    case SU_BOMB:
        spr(i).parent = j >= 0 ? j : i;
        set_size(i, 9, 9);
        spr(i).vely = 4;
        return pickup_closing(i);
    case SU_PICKUP: return pickup_closing(i);
    case SU_FOOTPRINT: return setup_footprint(i, j);
    case SU_TAKESHITS:
        spr(i).cstat = tile621takeshits ? 0x101 : 0;
        return false;
    case SU_DOUBLE1294:
        if (t == 1294) spr(i).extravalue = (int16_t)(spr(i).extravalue * 2);
        return false;
    case SU_LAMP:
        // The size from the map is kept in counter and movepointer, so the original can be
        // recovered after the sprite's own scale has changed.
        act(i).counter = spr(i).xscale;
        act(i).movepointer = spr(i).yscale;
        spr(i).vely = 0;
        to_status(i, STAT_STANDING);
        return false;
    case SU_660: setup_660(i, j); return false;
    case SU_BUBBLE:
        if (j >= 0 && spr(j).tile == TILE_PLAYER) spr(i).locz = wsub(spr(i).locz, 4096);
        if (j >= 0) spr(i).angle = spr(j).angle;
        set_size(i, 4, 4);
        to_status(i, STAT_EFFECT);
        return false;
    case SU_DORMANT1: return setup_dormant(i, j, 1);
    case SU_DORMANT2: return setup_dormant(i, j, 2);
    case SU_DORMANT3: return setup_dormant(i, j, 3);
    case SU_952:
        set_size(i, 3, 3);
        spr(i).cstat = (uint16_t)((rnd() & 12) | 0x10);
        queue_body_sprite(i);
        to_status(i, STAT_EFFECT);
        return false;
    case SU_1020:
        act(i).counter = spr(i).locx;
        act(i).movepointer = spr(i).locy;
        return false;
    case SU_CHAIN:
        spr(i).shadelevel = -16;
        // A link of width 8 or less is shrunk to nothing and gets 0x8000 in place of 0x101. Both
        // forms still receive strength, parent and list, so the row is not ended as hide would end
        // it.
        if (spr(i).xscale <= 8) {
            set_size(i, 0, 0);
            spr(i).cstat = 0x8000;
        } else {
            spr(i).cstat = 0x101;
        }
        spr(i).extravalue = (int16_t)(4 * impactdamage);
        spr(i).parent = i;
        to_status(i, STAT_STANDING);
        return false;
    case SU_1222: return setup_1222(i);
    case SU_SPLAT: return setup_splat(i, j);
    case SU_MONEY:
        set_size(i, 8, 8);
        act(i).counter = rnd() & 2047;
        spr(i).cstat = (uint16_t)(rnd() & 12);
        spr(i).angle = (int16_t)(rnd() & 2047);
        to_status(i, STAT_EFFECT);
        return false;
    case SU_1250:
        if (j >= 0) {
            spr(i).angle = spr(j).angle;
            spr(i).cstat = 0x92;
            set_size(i, 1, 1);
            spr(i).velx = -8;
            one_step(i);
        }
        to_status(i, STAT_STANDING);
        return false;
    case SU_FLASH: setup_flash(i, j); return false;
    case SU_ENEMY: return setup_enemy(i, j);
    case SU_BLAST: setup_blast(i, j); return false;
    case SU_SPLASH: setup_splash(i, j); return false;
    case SU_PLAYERSTART: {
        set_size(i, 0, 0);
        // Match mode 2 shares the starts of mode 0, so a start with lotag 0 serves both and one
        // with lotag 1 serves mode 1. With one player no start joins the player list here.
        int32_t mode = gameoptions.matchmode == 2 ? 0 : gameoptions.matchmode;
        if (gameoptions.gameplayercount >= 2 && spr(i).lotag == mode) {
            to_status(i, STAT_PLAYER);
        } else {
            // A start that is not used names no player: its vely is read as
            // a player number wherever a player's sprite is expected.
            spr(i).vely = 0;
            to_status(i, STAT_EFFECT);
        }
        return false;
    }
    case SU_WADE:
        if (j < 0) {
            // A wading marker follows its parent's player; placed in a map it has none.
            hide(i);
            return true;
        }
        set_size(i, spr(j).xscale, spr(j).yscale);
        spr(i).velz = 128;
        if (sectortab[spr(i).sector].lotag != 2) spr(i).cstat |= 0x8000;
        to_status(i, STAT_FOLLOWER);
        return false;
    case SU_1518:
        if (j >= 0 && spr(j).tile == TILE_PLAYER) {
            set_size(i, spr(j).xscale, spr(j).yscale);
            spr(i).shadelevel = spr(j).shadelevel;
            int16_t p = player_of(j);
            if (p >= 0) spr(i).palette = playertab[p].playerpal;
        }
        setup_1346(i);
        return false;
    case SU_1620:
        spr(i).locz = wsub(spr(i).locz, 6656);
        set_size(i, 16, 16);
        if (j >= 0 && spr(j).palette == 6) spr(i).palette = 6;
        to_status(i, STAT_EFFECT);
        return false;
    case SU_1647:
        if (j >= 0) spr(i).angle = spr(j).angle;
        spr(i).locz = wsub(spr(i).locz, 9728);
        // The two draws spread the sprite both ways: velz runs from -255 to 256 and velx from -63
        // to 64, so it may rise or sink and move forwards or backwards.
        spr(i).velz = (int16_t)(256 - (rnd() & 511));
        spr(i).velx = (int16_t)(64 - (rnd() & 127));
        to_status(i, STAT_PROJECTILE);
        return false;
    case SU_1960:
        if (skill_rule(i)) return true;
        act(i).aipointer = 0;
        if (gameoptions.activenomonsters == 1) {
            hide(i);
            return true;
        }
        count_enemy();
        spr(i).extravalue = 130;
        return pickup_closing(i);
    case SU_2200:
        if (j >= 0) set_size(i, 1, 1);
        to_status(i, STAT_EFFECT);
        return false;
    case SU_PIECES:
        spr(i).cstat |= 0x10;
        spr(i).locz = wsub(spr(i).locz, 4096);
        // Width and height are drawn separately, each from 7 to 14, so the pieces vary in shape as
        // well as in size.
        spr(i).xscale = (uint8_t)(7 + (rnd() & 7));
        spr(i).yscale = (uint8_t)(7 + (rnd() & 7));
        if (j >= 0 && spr(j).palette == 6) spr(i).palette = 6;
        queue_body_sprite(i);
        to_status(i, STAT_EFFECT);
        return false;
    case SU_BEAM: {
        spr(i).shadelevel = -12;
        if (j >= 0) {
            if (spr(j).tile == 1227) spr(i).palette = 8;
            queue_body_sprite(i);
        }
        to_status(i, STAT_ACTOR);
        // The floor and ceiling heights must be refreshed first, as the beam is stretched between
        // them. A gap of 16384 gives h = 32, so yscale is 32 and xscale 25 - 16 = 9: the taller
        // the gap, the thinner the beam.
        update_actor_floor_ceiling(i);
        int16_t h = (int16_t)(wsub(act(i).floorheight, act(i).ceilheight) >> 9);
        spr(i).yscale = (uint8_t)h;
        spr(i).xscale = (uint8_t)(25 - (h >> 1));
        spr(i).cstat |= (uint16_t)(rnd() & 4);
        return false;
    }
    case SU_CASING: setup_casing(i, j); return false;
    case SU_MINE:
        if (skill_rule(i)) return true;
        set_size(i, 4, 5);
        spr(i).parent = i;
        spr(i).hitag = i;
        spr(i).velx = 16;
        one_step(i);
        act(i).counter = 17;
        act(i).actioncount = 0;
        // The mine's angle is kept in aipointer. SU_BEAMSEG reads that field from its parent and
        // adds 512, a quarter turn, to lay a beam segment at right angles to it.
        act(i).aipointer = spr(i).angle;
        to_status(i, STAT_DORMANT);
        return false;
    case SU_BEAMSEG:
        set_size(i, 32, 6);
        // Styles 1, 0 and 2 just choose cstat. With another value the segment is shrunk to
        // nothing, but it still goes to the effect list with its angle set.
        if (tile2567style == 1) spr(i).cstat = 0x12;
        else if (tile2567style == 0 || tile2567style == 2) spr(i).cstat = 0x10;
        else set_size(i, 0, 0);
        if (j >= 0) spr(i).angle = (int16_t)(act(j).aipointer + 512);
        to_status(i, STAT_EFFECT);
        return false;
    case SU_2590:
        if (j < 0) {
            spr(i).cstat = 0x8000;
            to_status(i, STAT_DORMANT);
        } else {
            set_size(i, 1, 1);
            to_status(i, STAT_EFFECT);
        }
        return false;
    case SU_3190:
        set_size(i, 24, 24);
        if (j >= 0) spr(i).locz = act(j).floorheight;
        to_status(i, STAT_ACTOR);
        return false;
    case SU_COPY:
        if (j >= 0) {
            set_size(i, spr(j).xscale, spr(j).yscale);
            // movepointer holds the parent's tile number here, not a script address, next to the
            // size copied from the parent. Without a parent there is nothing to copy and the
            // sprite gets size 0.
            act(i).movepointer = spr(j).tile;
        } else {
            set_size(i, 0, 0);
        }
        to_status(i, STAT_EFFECT);
        return false;
    }
    return false;
}

// ---- the table ----
enum stepop : uint8_t {
    // This must stay the first value. Steps that a row leaves out are filled with zeros, and a
    // zero op is what ends the row in run_row.
    OP_END,
    OP_CSTATSET,     // cstat = v
    OP_CSTATOR,      // cstat |= v
    OP_CSTATCLEAR,   // cstat &= ~v
    OP_CSTATKEEP1,   // cstat = (cstat & v) | 0x1
    OP_CLIPDIST,
    OP_SHADE,
    OP_SIZE,         // v = x * 256 + y
    OP_EXTRA,
    OP_EXTRAIMPACT,  // extravalue = v * impactdamage
    OP_LOTAG,
    OP_HITAG,
    OP_VELX,
    OP_VELY,
    OP_VELZ,
    OP_VELYHITAG,    // vely = hitag
    OP_TILE,
    OP_PARENTSELF,
    OP_STATUS,
    OP_TOLIST0,      // to list 0 unless already there
    OP_PALRULE,
    OP_HIDE,
    OP_RANDANGLE,    // angle = r & 2047
    OP_STEP,         // one step
    OP_SETUP,        // a named set-up
    OP_SETUPEND,     // a named set-up that ends the row
};
struct step {
    uint8_t op;
    int32_t v;
};
// A row that used all eight places would have no OP_END; the loop in run_row then ends with the
// array. A ninth step does not compile, so raise this number to allow longer rows.
constexpr int ROWSTEPS = 8;
struct spawnrow {
    const char* tiles;   // "21-25, 27-29, 37": numbers and ranges as the rules list them
    step steps[ROWSTEPS];
};

constexpr step CSTAT(int32_t v) { return {OP_CSTATSET, v}; }
constexpr step CSTATOR(int32_t v) { return {OP_CSTATOR, v}; }
constexpr step CSTATCLEAR(int32_t v) { return {OP_CSTATCLEAR, v}; }
constexpr step CLIPDIST(int32_t v) { return {OP_CLIPDIST, v}; }
constexpr step SHADE(int32_t v) { return {OP_SHADE, v}; }
// Both sizes share one value: 24 by 24 becomes 6168, and run_row takes 6168 >> 8 = 24 for x and
// the low byte, 24, for y. Each must therefore fit in 0 to 255.
constexpr step SIZE(int32_t x, int32_t y) { return {OP_SIZE, x * 256 + y}; }
constexpr step EXTRA(int32_t v) { return {OP_EXTRA, v}; }
constexpr step EXTRAIMPACT(int32_t v) { return {OP_EXTRAIMPACT, v}; }
constexpr step LOTAG(int32_t v) { return {OP_LOTAG, v}; }
constexpr step HITAG(int32_t v) { return {OP_HITAG, v}; }
constexpr step VELX(int32_t v) { return {OP_VELX, v}; }
constexpr step VELY(int32_t v) { return {OP_VELY, v}; }
constexpr step VELZ(int32_t v) { return {OP_VELZ, v}; }
constexpr step TILE(int32_t v) { return {OP_TILE, v}; }
constexpr step STATUS(int32_t v) { return {OP_STATUS, v}; }
constexpr step SETUP(setupkind k) { return {OP_SETUP, k}; }
constexpr step SETUPEND(setupkind k) { return {OP_SETUPEND, k}; }
constexpr step VELY_HITAG{OP_VELYHITAG, 0}, PARENTSELF{OP_PARENTSELF, 0}, TOLIST0{OP_TOLIST0, 0},
    PALRULE{OP_PALRULE, 0}, HIDE{OP_HIDE, 0}, RANDANGLE{OP_RANDANGLE, 0}, STEP{OP_STEP, 0},
    CSTAT_KEEP_3C_OR_1{OP_CSTATKEEP1, 0x3C};

// One row per line of the set-up rules, in their order.
const spawnrow spawnrows[] = {
    {"1", {SETUPEND(SU_EFFECTOR)}},
    {"2, 4", {SETUP(SU_ACTIVATOR)}},
    {"3", {SETUP(SU_FLOORMARK)}},
    {"5, 9", {SETUP(SU_SOUNDMARK)}},
    {"6", {CSTATOR(0x8000), STATUS(7)}},
    {"8", {CSTATOR(0x8000), VELY(0), STATUS(6)}},
    {"13", {HIDE}},
    {"21-25, 27-29, 37, 40-42, 44-49, 51-57, 59, 61, 100, 1348", {SETUP(SU_ITEM)}},
    {"26", {SETUP(SU_BOMB)}},
    {"60", {SETUP(SU_ITEM3)}},
    {"142", {STATUS(5)}},
    {"160", {SHADE(-12), CSTATOR(0x101), STATUS(6)}},
    {"255, 285, 387, 391, 514, 609, 830, 913-915, 988, 1024, 1059, 1124, 1174", {CSTAT_KEEP_3C_OR_1, TOLIST0}},
    {"342, 343, 407, 516, 517, 556, 557, 595, 602, 607, 616, 618, 619, 669, 678, 680, 685, 686, 689, 694, "
     "695, 697, 716, 765, 768, 769, 774, 779, 792, 911, 939, 954-957, 971-973, 975, 979, 981, 994-996, "
     "1012-1014, 1025, 1157-1166, 1352, 1354, 1355, 1358, 1359, 4444, 4943",
     {CLIPDIST(32), CSTATOR(0x101), TOLIST0}},
    {"974", {TOLIST0}},
    {"499, 502", {PARENTSELF, LOTAG(1), EXTRA(1), STATUS(6)}},
    {"546-549", {CSTATOR(0x11), EXTRA(1), PALRULE, PARENTSELF, STATUS(6), VELX(8), STEP}},
    {"916", {CSTAT(0x101), EXTRAIMPACT(4), PALRULE, PARENTSELF, STATUS(6), VELX(8), STEP}},
    {"550, 672-674", {SETUP(SU_FOOTPRINT)}},
    {"551, 925, 926, 1007-1009, 1046", {CSTATOR(0x101), STATUS(5)}},
    {"554", {EXTRA(1), SETUP(SU_TAKESHITS), PALRULE}},
    {"621-625", {EXTRA(1), SETUP(SU_TAKESHITS), PALRULE, TILE(621), STATUS(1)}},
    {"977", {PALRULE}},
    {"563", {LOTAG(1), EXTRA(1), CSTAT(0x101), STATUS(6)}},
    {"908, 910, 951, 978, 990", {EXTRA(1), CSTAT(0x101), STATUS(6)}},
    {"568, 577", {CSTATCLEAR(0x101), STATUS(0)}},
    {"569, 571", {CLIPDIST(8), LOTAG(1), CSTATOR(0x101), PARENTSELF}},
    {"578, 1088", {EXTRAIMPACT(1), SETUP(SU_PICKUP)}},
    {"603, 753, 1294, 1312, 1317, 1321, 1323, 1325, 1334, 1336, 1395, 3450, 4864, 4866",
     {VELY_HITAG, HITAG(-1), SETUP(SU_DOUBLE1294), CSTATOR(0x101), CLIPDIST(32), STATUS(2)}},
    {"634-637, 4525-4528", {SETUP(SU_LAMP)}},
    {"660", {SETUP(SU_660)}},
    {"661", {SETUP(SU_BUBBLE)}},
    {"662", {CSTATOR(0x8000), STATUS(6)}},
    {"675", {SETUP(SU_DORMANT3)}},
    {"762", {VELY_HITAG, STATUS(1)}},
    {"901, 902", {CSTAT(0x100), CLIPDIST(8), STATUS(2)}},
    {"904, 1026, 1227-1229, 1238, 1240, 1390", {SETUP(SU_DORMANT2)}},
    {"921", {SHADE(-16), STATUS(6)}},
    {"940", {PARENTSELF, CSTATOR(0x101), EXTRAIMPACT(4), SIZE(24, 24), SHADE(-127), STATUS(2)}},
    {"952", {SETUP(SU_952)}},
    {"1020", {SETUP(SU_1020)}},
    {"1062, 1232, 4580-4582", {SETUP(SU_DORMANT1)}},
    {"1069", {LOTAG(9999), STATUS(6)}},
    {"1079, 1247", {SETUP(SU_CHAIN)}},
    {"1222", {SETUP(SU_1222)}},
    {"1226, 4389", {SETUP(SU_SPLAT)}},
    {"1233, 4410, 4460", {SETUP(SU_MONEY)}},
    {"1250", {SETUP(SU_1250)}},
    {"1255", {STATUS(6)}},
    {"1261, 1630", {SETUP(SU_FLASH)}},
    {"1267, 1550, 1680-1682, 1715, 1725, 1741, 1742, 1744, 1820, 1821, 1880, 1920, 1921, 2000, 2001, 2045, "
     "2120, 2121, 2150, 2160, 2165, 2360, 2370, 2420, 2630, 2631, 2710, 2760, 4740, 4741",
     {SETUP(SU_ENEMY)}},
    {"1272", {RANDANGLE, SIZE(24, 24), STATUS(6)}},
    {"1324", {CSTATOR(0x101), CLIPDIST(32), STATUS(2)}},
    {"1346, 2491", {EXTRA(1), CSTAT(0), VELX(292), VELZ(360), CLIPDIST(128), CSTATOR(0x101), STATUS(1)}},
    {"1353", {EXTRA(20), CSTATOR(0x101), STATUS(2)}},
    {"1360, 1656, 1890, 2219, 2270, 2310, 2329", {SETUP(SU_BLAST)}},
    {"1380", {SETUP(SU_SPLASH)}},
    {"1405", {SETUP(SU_PLAYERSTART)}},
    {"1420", {SETUP(SU_WADE)}},
    {"1518", {SETUP(SU_1518)}},
    {"1520, 1528, 1536, 1768, 1772, 1776, 2201, 2205, 2209, 2245, 2250, 2255, 2260, 2265, 2286", {STATUS(5)}},
    {"1620", {SETUP(SU_1620)}},
    {"1647", {SETUP(SU_1647)}},
    {"1960", {SETUP(SU_1960)}},
    {"2200", {SETUP(SU_2200)}},
    {"2296-2299", {SETUP(SU_PIECES)}},
    {"2300, 2309", {SETUP(SU_BEAM)}},
    {"2333", {SHADE(-127), STATUS(6)}},
    {"2380", {SIZE(24, 24), STATUS(6)}},
    {"2533, 2535", {SETUP(SU_CASING)}},
    {"2566", {SETUP(SU_MINE)}},
    {"2567", {SETUP(SU_BEAMSEG)}},
    {"2590", {SETUP(SU_2590)}},
    {"3190", {SETUP(SU_3190)}},
    {"3400", {CLIPDIST(128), CSTATOR(0x101), STATUS(1)}},
    {"3999, 4095", {SETUP(SU_COPY)}},
    {"4359, 4361, 4502", {EXTRA(1), CSTATOR(0x101), STATUS(1)}},
    {"4890", {CSTATCLEAR(0x101), CSTATOR(0x8000)}},
    {"4893", {STATUS(1)}},
    {"4900, 4909, 4912", {PALRULE}},
};
constexpr int SPAWNROWS = sizeof spawnrows / sizeof spawnrows[0];
// Row numbers are stored in a byte in which 255 means "no row", so a table that reached that
// number would be misread.
static_assert(SPAWNROWS < 255);

// Row of every tile (255 none), built from the rows' tile lists on first use.
struct rowindex {
    uint8_t row[MAXACTORTILES];
    rowindex() {
        for (uint8_t& r : row) r = 255;
        for (int k = 0; k < SPAWNROWS; k++) {
            const char* p = spawnrows[k].tiles;
            while (*p) {
                char* end;
                // For "21-25, 27" the first call reads 21 and stops at the dash; the second starts
                // behind the dash, since strtol would take it as a minus sign. A single number
                // leaves b equal to a. Text that is no number reads as tile 0 without advancing,
                // and the next turn aborts on the duplicate.
                long a = strtol(p, &end, 10), b = a;
                p = end;
                if (*p == '-') b = strtol(p + 1, &end, 10), p = end;
                for (long t = a; t <= b; t++) {
                    // a tile in two rows is a slip in the table, not a map property
                    if (t < 0 || t >= MAXACTORTILES || row[t] != 255) abort();
                    row[t] = (uint8_t)k;
                }
                while (*p == ',' || *p == ' ') p++;
            }
        }
    }
};
const rowindex& row_index() {
    // Built on the first call and kept for the rest of the run, so a faulty tile list in the table
    // aborts at the first spawn that needs a row.
    static const rowindex index;
    return index;
}

// Runs a row's steps; the sprite may be hidden on the way (that ends it).
void run_row(const spawnrow& r, int16_t i, int16_t j) {
    for (const step& s : r.steps) {
        switch (s.op) {
        case OP_END: return;
        case OP_CSTATSET: spr(i).cstat = (uint16_t)s.v; break;
        case OP_CSTATOR: spr(i).cstat |= (uint16_t)s.v; break;
        case OP_CSTATCLEAR: spr(i).cstat &= (uint16_t)~s.v; break;
        case OP_CSTATKEEP1: spr(i).cstat = (uint16_t)((spr(i).cstat & s.v) | 0x1); break;
        case OP_CLIPDIST: spr(i).clipdist = (uint8_t)s.v; break;
        case OP_SHADE: spr(i).shadelevel = (int8_t)s.v; break;
        case OP_SIZE: set_size(i, (uint8_t)(s.v >> 8), (uint8_t)s.v); break;
        case OP_EXTRA: spr(i).extravalue = (int16_t)s.v; break;
        // The product is formed when the row runs, so it follows the current impactdamage instead
        // of being frozen in the table.
        case OP_EXTRAIMPACT: spr(i).extravalue = (int16_t)wmul(s.v, impactdamage); break;
        case OP_LOTAG: spr(i).lotag = (int16_t)s.v; break;
        case OP_HITAG: spr(i).hitag = (int16_t)s.v; break;
        case OP_VELX: spr(i).velx = (int16_t)s.v; break;
        case OP_VELY: spr(i).vely = (int16_t)s.v; break;
        case OP_VELZ: spr(i).velz = (int16_t)s.v; break;
        case OP_VELYHITAG: spr(i).vely = spr(i).hitag; break;
        // The row was picked by the old tile, so its later steps still run after the change. That
        // is how tiles 621 to 625 share one row and end up as 621.
        case OP_TILE: spr(i).tile = (int16_t)s.v; break;
        case OP_PARENTSELF: spr(i).parent = i; break;
        case OP_STATUS: to_status(i, (int16_t)s.v); break;
        case OP_TOLIST0:
            // A sprite spawned by another is inserted on list 0 already; the test spares it a
            // needless relink and acts just on sprites that sit elsewhere.
            if (spr(i).status != STAT_PLAIN) to_status(i, STAT_PLAIN);
            break;
        case OP_PALRULE:
            if (palette_rule(i)) return;
            break;
        case OP_HIDE: hide(i); return;
        case OP_RANDANGLE: spr(i).angle = (int16_t)(rnd() & 2047); break;
        case OP_STEP: one_step(i); break;
        case OP_SETUP:
            if (run_setup((setupkind)s.v, i, j)) return;
            break;
        case OP_SETUPEND: run_setup((setupkind)s.v, i, j); return;
        }
    }
}

bool is_switch_tile(int32_t t) {
    return t == 130 || (t >= 132 && t <= 141) || (t >= 146 && t <= 149) || (t >= 162 && t <= 170) || t == 712 ||
           t == 713 || (t >= 860 && t <= 865) || t == 1111 || t == 1112 || t == 1122 || t == 1123 || t == 1142 ||
           t == 1143 || t == 1155 || t == 1156;
}

}  // namespace

void reset_actor_record(int16_t i, int16_t hitby, int16_t hittile, int32_t floorz, int32_t ceilz) {
    actorrec& a = actortab[i];
    // The whole record is cleared first, because slots are reused and the last sprite's values
    // would linger. The position is then read from the sprite, so callers must have written locx,
    // locy and locz before calling.
    a = actorrec{};
    const spriterec& s = spritetab[i];
    a.prevx = s.locx;
    a.prevy = s.locy;
    a.prevz = s.locz;
    a.hitby = hitby;
    a.hittile = hittile;
    // Sector 0 is a real sector, so "no home" needs -1 rather than the zero left by the clearing
    // above.
    a.homesector = -1;
    a.pendingdamage = -1;
    a.floorheight = floorz;
    a.ceilheight = ceilz;
}

bool tile_is_switch(int16_t sprite) {
    if (sprite < 0 || sprite >= MAXSPRITES) return false;
    return is_switch_tile(spritetab[sprite].tile);
}

int16_t find_locator_by_tag(int16_t tag, int16_t sector) {
    // The first match in list order wins when several locators share a tag. A sector of -1 accepts
    // a locator wherever it lies.
    for (int16_t i = statlisthead[STAT_LOCATOR]; i >= 0; i = statlistnext[i])
        if (spritetab[i].lotag == tag && (sector == -1 || spritetab[i].sector == sector)) return i;
    return -1;
}

int16_t insert_actor_sprite(int16_t sector, int32_t x, int32_t y, int32_t z, int16_t tile, int8_t shade,
                            uint8_t xscale, uint8_t yscale, int16_t angle, int16_t velx, int16_t velz,
                            int16_t parent, int8_t status) {
    // The sector is checked before a slot is taken: the two free lists must
    // stay in step, and a sprite outside the map could never be drawn or moved.
    if (!sector_in_map(sector)) {
        char msg[96];
        snprintf(msg, sizeof msg, " Sprite of tile %d spawned outside the map (sector %d).", tile, sector);
        quit_program_error(msg);
    }
    // A negative status is turned into a failed allocation and ends in the same error as a full
    // table. The code below uses i as an index unchecked and so relies on quit_program_error not
    // returning.
    int i = status >= 0 ? alloc_sprite_in_status(status) : -1;
    if (i < 0)
        quit_program_error(" Too many sprites spawned. This may happen (for any vask port) if you have hacked the "
                           "steroids trail in the *.con files. If so, delete your *.con files to use the internal "
                           "ones and try again.");
    // The two free lists hold the same slots in the same order, so the
    // sector family hands out the same slot.
    int k = alloc_sprite_in_sector(sector);
    // If one family of lists were ever changed without the other, the sprite would be linked under
    // two different numbers. The assert catches that in debug builds; the cast keeps k used when
    // asserts are compiled out.
    assert(k == i);
    (void)k;
    spriterec& s = spritetab[i];
    s.locx = x;
    s.locy = y;
    s.locz = z;
    s.tile = tile;
    s.shadelevel = shade;
    s.xscale = xscale;
    s.yscale = yscale;
    s.angle = angle;
    s.velx = velx;
    s.velz = velz;
    s.parent = parent;
    // A slot keeps what its last sprite left in it, so the fields that are not parameters are
    // cleared one by one. A field added to spriterec needs its own line here.
    s.cstat = 0;
    s.palette = 0;
    s.clipdist = 0;
    s.xshift = s.yshift = 0;
    s.vely = 0;
    s.lotag = 0;

    // With a live parent the new record starts with the parent's tile and its floor and ceiling
    // heights. Without one, the tile is 0 and the heights are the sector's, so neither table is
    // indexed with an unusable number.
    const bool p = sprite_in_use(parent);
    reset_actor_record((int16_t)i, parent, p ? spritetab[parent].tile : 0,
                       p ? actortab[parent].floorheight : sectortab[sector].floorheight,
                       p ? actortab[parent].ceilheight : sectortab[sector].ceilheight);
    // The header supplies the starting strength, action, move and move flags. They are written
    // before spawn_sprite runs the row, so a row can override them, as OP_EXTRA does with the
    // strength.
    if (int32_t h = tile_header(tile)) {
        s.extravalue = (int16_t)scriptcode[h + HEADER_STRENGTH];
        actortab[i].actionpointer = scriptcode[h + HEADER_ACTION];
        actortab[i].movepointer = scriptcode[h + HEADER_MOVE];
        s.hitag = (int16_t)scriptcode[h + HEADER_MOVEFLAGS];
    } else {
        s.extravalue = 0;
        actortab[i].actionpointer = 0;
        actortab[i].movepointer = 0;
        s.hitag = 0;
    }
    // The new sprite takes over whether its sector has been seen. The bits are packed eight to a
    // byte: sprite 13 is bit 5 of byte 1. The else branch clears a bit that an earlier sprite in
    // this slot may have left set.
    if (seen_bit(sectorseenbits, sector)) set_seen_bit(spriteseenbits, i);
    else spriteseenbits[i >> 3] &= (uint8_t)~(1 << (i & 7));
    return (int16_t)i;
}

// t has two meanings. With j at 0 or above it is the tile of a new sprite made at sprite j; with j
// negative it is the number of an existing map sprite to be set up. The result is the sprite's
// number in both cases.
int16_t spawn_sprite(int16_t j, int16_t t) {
    int16_t i;
    if (j >= 0) {
        if (!sprite_in_use(j)) {
            char msg[96];
            snprintf(msg, sizeof msg, " Spawn of tile %d at sprite %d, which is not in use.", t, j);
            quit_program_error(msg);
        }
        const spriterec& p = spritetab[j];
        // Size, shade, angle and speed start at 0, on list 0. A spawned sprite thus stays
        // invisible until its row, the script default or the caller gives it a size.
        i = insert_actor_sprite(p.sector, p.locx, p.locy, p.locz, t, 0, 0, 0, 0, 0, 0, j, 0);
        actortab[i].hittile = spritetab[j].tile;
    } else {
        i = t;
        if (!sprite_in_use(i)) return i;
        spriterec& s = spritetab[i];
        // A map sprite has no spawner, so it is recorded as its own hitter and parent and starts
        // with its sector's heights.
        reset_actor_record(i, i, s.tile, sectortab[s.sector].floorheight, sectortab[s.sector].ceilheight);
        s.parent = i;
        switch (s.tile) {
        // These tiles skip the common preparation and go straight to their row: no switch or
        // falling test, no added 0x100 bit, and no values from an actor header.
        case 499: case 502: case 2566: case 4359: case 4361: case 4397: case 4502:
            break;
        default:
            // Sprites with one of these two bits get three early outs before the row is looked up:
            // shade 127, a switch, or a non-zero hitag. Each returns with the row not run; tiles
            // 546 to 549 are excepted so that theirs is.
            if ((s.cstat & 0x30) && !(s.tile >= 546 && s.tile <= 549)) {
                if (s.shadelevel == 127) return i;
                if (tile_is_switch(i) && (s.cstat & 0x10)) {
                    const bool keeppal = s.tile == 130 || s.tile == 170;
                    // A switch with a palette is removed in a one-player game and in match mode 1;
                    // clearing its tags leaves it nothing to trigger. Tiles 130 and 170 are exempt
                    // and keep their palette.
                    if (!keeppal && s.palette != 0 &&
                        (gameoptions.gameplayercount < 2 || gameoptions.matchmode == 1)) {
                        set_size(i, 0, 0);
                        s.cstat = 0;
                        s.lotag = 0;
                        s.hitag = 0;
                        return i;
                    }
                    s.cstat |= 0x101;
                    if (!keeppal) s.palette = 0;
                    return i;
                }
                // A non-zero hitag marks a hanging object. It joins the falling list, which
                // tick_falling_objects works through, and its strength is the current
                // impactdamage.
                if (s.hitag != 0) {
                    to_status(i, STAT_FALLING);
                    s.cstat |= 0x101;
                    s.extravalue = (int16_t)impactdamage;
                    return i;
                }
            }
            // A sprite whose cstat has bit 0x1 gets 0x100 as well, so a map value of 0x1 becomes
            // 0x101, the pair that many rows set themselves.
            if (s.cstat & 0x1) s.cstat |= 0x100;
            if (int32_t h = tile_header(s.tile)) {
                s.extravalue = (int16_t)scriptcode[h + HEADER_STRENGTH];
                actortab[i].actionpointer = scriptcode[h + HEADER_ACTION];
                actortab[i].movepointer = scriptcode[h + HEADER_MOVE];
                // A hitag set in the map wins over the header's move flags, unlike in
                // insert_actor_sprite, where the flags go in unconditionally. The strength, by
                // contrast, is replaced whatever the map says.
                if (s.hitag == 0) s.hitag = (int16_t)scriptcode[h + HEADER_MOVEFLAGS];
            }
            break;
        }
    }

    const int16_t tile = spritetab[i].tile;
    // The range test protects the lookup, and a tile out of range is treated like one without a
    // row. Both go to the script default, which leaves a tile without an actor header as it is.
    const uint8_t row = tile >= 0 && tile < MAXACTORTILES ? row_index().row[tile] : 255;
    if (row != 255) run_row(spawnrows[row], i, j);
    else setup_script_default(i, j);
    return i;
}
