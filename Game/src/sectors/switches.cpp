// Switches and the channel they drive: key-card locks, picture flips,
// combinations, the level-end channel, effector kinds tied to a channel,
// activators and activator locks, respawn markers, master switches and
// force fields. Runs inside a tic on the simulation thread.
#include "sectors/switches.h"

#include "actors/actor.h"
#include "actors/actor_hooks.h"
#include "actors/spawn.h"
#include "hud/hud_messages.h"
#include "fixmath.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "sectors/sectorops.h"
#include "shell/gameoptions.h"
#include "sim/newgame.h"
#include "sim/ticrunner.h"
#include "world.h"

namespace {

// Turns the use of one switch into changes across the world by way of a shared number. The lotag
// of a switch is its channel, and sprites, walls, effectors, activators and light cycles carrying
// that number react to it. activate_switch checks the use, flips the pictures of the channel, then
// passes the channel to the activator, force-field and master-switch functions, which can also be
// called on their own; respawn markers are reached through the activator pass. The state lives in
// the global sprite, wall, sector and actor tables.
constexpr int16_t TILE_ACTIVATOR = 2, TILE_LOCK = 4, TILE_MASTERSWITCH = 8, TILE_RESPAWNSPARK = 1630;

// The on picture is the next tile, so 132 pairs with 133 in is_on_tile. The locks 130 and 170 have
// no partner there: once flipped to 131 or 171 they are not switch tiles any more and flipped_tile
// leaves them alone.
bool is_off_tile(int t) {
    switch (t) {
    case 130: case 132: case 134: case 136: case 138: case 140: case 164: case 168: case 170:
    case 712: case 860: case 862: case 864: case 1111: case 1122: return true;
    default: return false;
    }
}
bool is_on_tile(int t) {
    switch (t) {
    case 133: case 135: case 137: case 139: case 141: case 165: case 169: case 713:
    case 861: case 863: case 865: case 1112: case 1123: return true;
    default: return false;
    }
}
bool is_four_position(int t) { return t >= 146 && t <= 149; }
bool is_combination_off(int t) { return t == 162 || t == 166 || t == 1142; }
bool is_combination_on(int t) { return t == 163 || t == 167 || t == 1143; }
bool is_combination(int t) { return is_combination_off(t) || is_combination_on(t); }
bool is_lock(int t) { return t == 130 || t == 170; }

bool valid_player(int p) { return p >= 0 && p < MAXPLAYERS; }

void quote(int player, int q) {
    if (valid_player(player)) player_set_quote(q, player, 0);
}

int16_t player_sprite(int player) { return valid_player(player) ? playertab[player].spriteindex : -1; }

// The sound hooks may be null, and then the sound is simply dropped.
void sound_at_sprite(int sound, int sprite) {
    if (hook_emit_sound_at_sprite && sprite_in_use(sprite)) hook_emit_sound_at_sprite(sound, (int16_t)sprite);
}
void sound_from(int sound, int sprite, int32_t x, int32_t y, int32_t z) {
    if (hook_emit_sound_from && sprite_in_use(sprite)) hook_emit_sound_from(sound, (int16_t)sprite, x, y, z);
}

// The next picture of a switch part when its channel is used; the used
// combination part is the only part of a combination that changes.
int16_t flipped_tile(int t) {
    if (is_off_tile(t)) return (int16_t)(t + 1);
    if (is_on_tile(t)) return (int16_t)(t - 1);
    // The four positions run in a ring: 146, 147, 148, 149 and back to 146.
    if (is_four_position(t)) return (int16_t)(t == 149 ? 146 : t + 1);
    return (int16_t)t;
}

// Whether an effector in this sector is still moving (the activator-busy rule).
bool sector_has_moving_effector(int sector) {
    for (int i = sectlisthead[sector]; i >= 0; i = sectlistnext[i]) {
        if (spritetab[i].status != STAT_EFFECTOR) continue;
        const actorrec& a = actortab[i];
        switch (spritetab[i].lotag) {
        case 11: case 30: if (a.actionpointer != 0) return true; break;        // w4
        case 18: case 20: case 31: case 32: if (a.counter != 0) return true; break;   // w0
        default: break;
        }
    }
    return false;
}

bool sector_is_animating(int sector) {
    for (int k = 0; k < movercount; k++)
        if (moversector[k] == sector) return true;
    return false;
}

// The steps of an activator channel for one activator or lock sprite.
void end_level_by_switch() {
    // This assigns the mode bits instead of adding one, so other modes of the local player end
    // here too.
    if (valid_player(myconnectindex)) playertab[myconnectindex].modebits = MODE_LEVELENDED;
    // A pending return level goes before the normal step to the next level and is cleared after
    // use, so it works once.
    if (gameoptions.returnlevel) {
        go_to_level(gameoptions.returnlevel);
        gameoptions.returnlevel = 0;
        return;
    }
    gameoptions.gamelevel++;
    // Levels count from 0. In volume 0, level 5 steps to 6, which is past the last, and wraps to
    // 0; in other volumes the wrap comes after 10.
    int last = gameoptions.gamevolume == 0 ? 5 : 10;
    if (gameoptions.gamelevel > last) gameoptions.gamelevel = 0;
    gameoptions.menulevel = gameoptions.gamelevel;
}

}  // namespace

bool is_switch_tile(int16_t t) { return is_off_tile(t) || is_on_tile(t) || is_four_position(t) || is_combination(t); }

bool activate_switch(int16_t p, int16_t i, uint8_t is_sprite) {
    if (!valid_player(p)) return false;
    playerrec& pl = playertab[p];
    int16_t c, h, t;
    int32_t x, y;
    uint8_t pal;
    if (is_sprite) {
        if (!sprite_in_use(i)) return false;
        const spriterec& s = spritetab[i];
        c = s.lotag, h = s.hitag, t = s.tile, x = s.locx, y = s.locy, pal = s.palette;
    } else {
        if (i < 0 || i >= wallcount) return false;
        const wallrec& w = walltab[i];
        c = w.lotag, h = w.hitag, t = w.tile, x = w.locx, y = w.locy, pal = w.palette;
    }
    // Lotag 0 means no channel. Without this test the scans below would match every plain sprite
    // and wall that has no lotag.
    if (c == 0) return false;

    // A lock takes two calls. While cardanimcounter is 0 the use only looks for the card and
    // starts the animation, returning false even on success; a call made with the counter running
    // passes this block and works the lock like an off switch.
    if (is_lock(t) && pl.cardanimcounter == 0) {
        uint16_t key;
        int q;
        // The palette of the lock picks both the card bit and the quote shown when the card is
        // lacking. A lock of another palette does not react.
        switch (pal) {
        case 0: key = 0x1, q = 70; break;
        case 21: key = 0x2, q = 71; break;
        case 23: key = 0x4, q = 72; break;
        default: return false;
        }
        if (pl.keycards & key) {
            pl.cardanimcounter = 1;
            // For a wall the sprite target is set to -1, so a sprite left from an earlier lock is
            // not taken for the target.
            if (is_sprite) pl.cardtargetsprite = i;
            else pl.cardtargetwall = i, pl.cardtargetsprite = -1;
        } else {
            quote(p, q);
        }
        return false;
    }
    bool combination = is_combination(t);
    // The busy test comes before the flip, so a refused switch keeps its picture. Combination
    // parts skip it and can be set at any time.
    if (is_off_tile(t) || is_on_tile(t) || is_four_position(t)) {
        if (activator_is_busy(c)) return false;
    } else if (!combination && !is_door_tile(t)) {
        return false;
    }

    // Flip the pictures of the channel: plain sprites, then walls.
    int n = 0, m = 1;
    auto visit = [&](int16_t& tile, int16_t partsound, bool used, bool wall) {
        int pt = tile;
        if (is_combination(pt)) {
            n++;
            if (used) tile = is_combination_off(pt) ? (int16_t)(pt + 1) : (int16_t)(pt - 1);
            else if ((is_combination_off(pt) && partsound == 0) || (is_combination_on(pt) && partsound == 1)) m++;
            return;
        }
        // Walls showing 140 or 141 keep their picture, while sprites with these tiles flip.
        if (wall && (pt == 140 || pt == 141)) return;
        tile = flipped_tile(pt);
    };
    for (int j = statlisthead[STAT_PLAIN]; j >= 0; j = statlistnext[j])
        if (spritetab[j].lotag == c) visit(spritetab[j].tile, spritetab[j].hitag, is_sprite && j == i, false);
    for (int w = 0; w < wallcount; w++)
        if (walltab[w].lotag == c) visit(walltab[w].tile, walltab[w].hitag, !is_sprite && w == i, true);

    // Channel -1 is kept for ending the level, so none of the effectors or activators below run
    // for it.
    if (c == -1) {
        end_level_by_switch();
        return true;
    }

    int16_t ps = player_sprite(p);
    if (combination) {
        int snd = (t == 1142 || t == 1143) ? 272 : 76;
        if (is_sprite) sound_from(snd, i, x, y, pl.locz);
        else sound_from(snd, ps, x, y, pl.locz);
        // The used part has already changed its picture and sounded here, but the channel is
        // driven only once every part is right.
        if (n != m) return false;
        sound_at_sprite(83, ps);
    }

    // The picture t was read before the flip, so the position being left picks the channel. With c
    // = 10, a switch showing 148 drives channel 12 and now shows 149; such a switch therefore
    // takes up channels c to c + 3.
    int16_t channel = is_four_position(t) ? (int16_t)(c + (t - 146)) : c;
    for (int e = statlisthead[STAT_EFFECTOR]; e >= 0; e = statlistnext[e]) {
        spriterec& es = spritetab[e];
        if (es.hitag != channel) continue;
        actorrec& a = actortab[e];
        switch (es.lotag) {
        case 12:
            if (sector_in_map(es.sector)) sectortab[es.sector].ceilpalette = 0;
            a.counter = a.counter == 0 ? 1 : a.counter == 1 ? 3 : a.counter + 1;
            break;
        case 21:
            quote(viewedplayer, 2);
            break;
        case 24: case 25: case 34:
            // The quote is chosen from the value before the toggle: 2 if actionpointer was set, 15
            // if it was clear.
            quote(p, a.actionpointer ? 2 : 15);
            a.actionpointer = !a.actionpointer;
            break;
        default: break;
        }
    }
    operate_activators_by_tag(channel, p);
    toggle_force_fields_by_tag(ps, channel);
    operate_master_switches_by_tag(channel);

    if (combination) return true;
    // The hitag of an ordinary switch is its sound number, and 0 gives the standard sound 76,
    // except on door tiles. For a sprite the number is range-checked before it indexes soundflags.
    if (h == 0) {
        if (!is_door_tile(t)) {
            if (is_sprite) sound_from(76, i, x, y, pl.locz);
            else sound_from(76, ps, x, y, pl.locz);
        }
    } else if (!is_sprite || (h >= 0 && h < MAXSOUNDDEFS && (soundflags[h] & 0x4))) {
        sound_at_sprite(h, ps);
    } else {
        sound_from(h, i, x, y, pl.locz);
    }
    return true;
}

// Pass -1 as player when nobody should be told about a lock changing.
void operate_activators_by_tag(int16_t tag, int16_t player) {
    int cycles = cyclercount < MAXCYCLERS ? cyclercount : MAXCYCLERS;
    for (int k = 0; k < cycles; k++) {
        lightcyclerec& r = lightcyclerecs[k];
        if (r.channel != tag || !sector_in_map(r.sector)) continue;
        r.on = !r.on;
        sectorrec& sec = sectortab[r.sector];
        // The bright or dark shade of the cycle is set at once in both directions, so a light
        // switched off does not stay at whatever shade its cycle had reached.
        sec.floorshadelevel = sec.ceilshadelevel = (int8_t)r.highshade;
        for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) walltab[w].shadelevel = (int8_t)r.highshade;
    }
    bool type22sounded = false;
    for (int j = statlisthead[STAT_ACTIVATOR]; j >= 0;) {
        // The next link is read first, so the walk goes on even if the calls below relink this
        // sprite.
        int next = statlistnext[j];
        const spriterec& a = spritetab[j];
        int s = a.sector;
        if (a.lotag != tag || !sector_in_map(s)) { j = next; continue; }
        sectorrec& sec = sectortab[s];
        if (a.tile == TILE_LOCK) {
            // Each use toggles the lock bit, and the quote is picked from the new state: 4 when
            // now locked, 8 when unlocked.
            sec.lotag = (int16_t)((uint16_t)sec.lotag ^ SECTOR_LOCKED);
            if (player >= 0 && gameoptions.showmessages)
                quote(player, ((uint16_t)sec.lotag & SECTOR_LOCKED) ? 4 : 8);
        } else if (a.tile == TILE_ACTIVATOR) {
            // Equal floor and ceiling heights mean closed. An activator with hitag 1 acts only on
            // a closed sector and one with hitag 2 only on an open one, so repeating the channel
            // cannot undo the move; other hitags act both ways.
            bool closed = sec.floorheight == sec.ceilheight;
            bool acts = a.hitag == 1 ? closed : a.hitag == 2 ? !closed : true;
            if (acts) {
                if (sec.lotag < 3) {
                    for (int e = sectlisthead[s]; e >= 0; e = sectlistnext[e]) {
                        if (spritetab[e].status != STAT_EFFECTOR) continue;
                        int k = spritetab[e].lotag;
                        if (k != 18 && k != 31 && k != 32 && k != 36) continue;
                        // The counter flips between 0 and 1. For kinds 18, 31 and 32 a non-zero
                        // counter is also what makes activator_is_busy refuse further uses.
                        actortab[e].counter = 1 - actortab[e].counter;
                        trigger_sector_sound((int16_t)s, (int16_t)e);
                    }
                }
                // The mask drops the two top bits, so flags there do not hide the sector type. The
                // sound plays once per pass, however many sectors of this type share the channel.
                if (!type22sounded && (sec.lotag & 0x3FFF) == 22) {
                    type22sounded = true;
                    trigger_sector_sound((int16_t)s, (int16_t)j);
                }
                operate_sector((int16_t)s, (int16_t)j);
            }
        }
        j = next;
    }
    operate_respawn_markers(tag);
}

// A sector holding activators is worked through their channels, so linked sectors move with it.
// Without one, the sector is operated directly, and only then is the sprite argument used.
void operate_by_sector_touch(int16_t sector, int16_t sprite) {
    if (!sector_in_map(sector)) return;
    bool any = false;
    for (int i = sectlisthead[sector]; i >= 0;) {
        int next = sectlistnext[i];
        if (spritetab[i].tile == TILE_ACTIVATOR) {
            any = true;
            operate_activators_by_tag(spritetab[i].lotag, -1);
        }
        i = next;
    }
    if (!any) operate_sector(sector, sprite);
}

void operate_respawn_markers(int16_t tag) {
    for (int j = statlisthead[STAT_AMBIENT]; j >= 0;) {
        int next = statlistnext[j];
        spriterec& r = spritetab[j];
        if (r.tile == TILE_RESPAWN && r.lotag == tag) {
            int ht = r.hitag;
            // The hitag names the tile to come back, and its range is checked before it indexes
            // the tile table. Enemy markers are passed over when monsters are off.
            bool enemy = ht >= 0 && ht < MAXACTORTILES && (tile_is_enemy(ht) || tileactortype[ht] != 0);
            if (!(enemy && gameoptions.activenomonsters)) {
                int16_t k = spawn_sprite((int16_t)j, TILE_RESPAWNSPARK);
                if (sprite_in_use(k)) spritetab[k].locz = wsub(spritetab[k].locz, 8192);   // a map z may lie anywhere
                r.extravalue = 54;
            }
        }
        j = next;
    }
}

// Only a switch whose vely is 0 is started, so repeating the channel does not restart one under
// way.
void operate_master_switches_by_tag(int16_t tag) {
    for (int j = statlisthead[STAT_STANDING]; j >= 0; j = statlistnext[j])
        if (spritetab[j].tile == TILE_MASTERSWITCH && spritetab[j].lotag == tag && spritetab[j].vely == 0)
            spritetab[j].vely = 1;
}

void toggle_force_fields_by_tag(int16_t sprite, int16_t tag) {
    bool liftcar = sprite_in_use(sprite) && spritetab[sprite].tile == TILE_EFFECTOR && spritetab[sprite].lotag == 30;
    int count = animwallcount < MAXANIMWALLS ? animwallcount : MAXANIMWALLS;
    for (int k = count - 1; k >= 0; k--) {
        int w = animwalls[k].wall;
        if (w < 0 || w >= wallcount) continue;
        wallrec& wall = walltab[w];
        if (tag != -1 && wall.lotag != tag) continue;
        int o = wall.overtile;
        if (o != 230 && (o < 663 || o > 665)) continue;
        animwalls[k].state = 0;
        if (wall.cstat != 0) {
            wall.cstat = 0;
            // When the caller is an effector of kind 30, a field turned off also loses its lotag,
            // so a later call with the old channel no longer finds it.
            if (liftcar) wall.lotag = 0;
        } else {
            wall.cstat = 85;
        }
    }
}

// One moving sector is enough to make the whole channel busy. Activator locks are not looked at,
// only activators.
bool activator_is_busy(int16_t tag) {
    for (int j = statlisthead[STAT_ACTIVATOR]; j >= 0; j = statlistnext[j]) {
        if (spritetab[j].lotag != tag || spritetab[j].tile != TILE_ACTIVATOR) continue;
        int s = spritetab[j].sector;
        if (!sector_in_map(s)) continue;
        if (sector_is_animating(s) || sector_has_moving_effector(s)) return true;
    }
    return false;
}
