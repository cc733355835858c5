// Script commands on the running actor's own state (action, ai, move, counters,
// strength, looks, size, fall) and every condition of the language.
// Called by execute_script_op for the current actor; most commands are a few
// field writes, the sight and shot conditions run line-of-sight queries.
//
// Every number a script gives is checked before it indexes a table: tiles
// against the tile tables, players against `playertab`, sprites against
// `spritetab`, record addresses through script_record. Random draws are
// steps of `gamerandstate` in the order the commands define.
#include "actors/actor.h"
#include "actors/actor_move.h"
#include "actors/spawn.h"
#include "collision/clipmove.h"
#include "collision/hitscan.h"
#include "fixmath.h"
#include "geometry.h"
#include "hud/hud_messages.h"
#include "player/player.h"
#include "script/interp_hooks.h"
#include "script/interp_local.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "script/script_keywords.h"
#include "shell/gameoptions.h"
#include "sound/soundglue.h"
#include "sim/ticrunner.h"
#include "tiles.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Runs one actor command at a time on the sprite and actor records of the shared context, reached
// through me() and my(). A state command changes fields and steps over its words with done(); a
// condition is worked out first and handed to branch(), which may run the nested statement before
// it returns. Parameters therefore have to be read before either call, and code placed after
// branch() sees whatever the nested statement changed. Both helpers give false, so the enclosing
// block carries on.
constexpr int16_t PLAYERTILE = 1405;
constexpr int16_t SQUISHTILE = 2595;   // pseudo hit tile of a squish and a hard landing

// Inventory-respawn tiles of ifrespawn.
constexpr int16_t inventorytiles[] = {53, 55, 56, 57, 59, 61, 1348};

bool is_player_sprite(const spriterec& s) { return s.tile == PLAYERTILE; }

spriterec& me() { return *curspriteptr; }
actorrec& my() { return *curstate; }


// One command of `words` words (opcode included): scriptip moves past it.
bool done(int words) {
    scriptip += words;
    return false;
}

// An if-command with `params` parameter words: scriptip goes to the last one.
bool branch(int params, bool condition) {
    // With the opcode at word 100 and one parameter, scriptip becomes 101: the jump word is then
    // 102 and the nested statement starts at 103. Without parameters it stays at 100, with the
    // jump word at 101.
    scriptip += params;
    branch_on_condition(condition);
    return false;
}

// Switches action, move and move flags together from one record and restarts the counters, so
// later ifcount and ifactioncount tests measure from this point. The address is stored even when
// the record is refused, so ifai still matches it.
void set_ai(int32_t address) {
    my().aipointer = address;
    const int32_t* ai = script_record(address, AIRECWORDS);
    // an address that is no record inside the code gives an empty ai
    my().actionpointer = ai ? ai[AI_ACTION] : 0;
    my().movepointer = ai ? ai[AI_MOVE] : 0;
    me().hitag = (int16_t)(ai ? ai[AI_MOVEFLAGS] : 0);
    my().actionframe = 0;
    my().actioncount = 0;
    my().counter = 0;
    // Flag 8 gives a random heading from 0 to 2047. The draw is made only with the flag set, so
    // the flag also affects the order of later random numbers.
    if (me().hitag & 8) me().angle = (int16_t)(engine_random() & 2047);
}

// Moves each scale at most one step per call, so a script has to repeat the command to reach the
// size. Shrinking needs no test; growing in height does.
void size_to(int32_t x, int32_t y) {
    spriterec& s = me();
    if (s.xscale < x) s.xscale++;
    else if (s.xscale > x) s.xscale--;
    if (s.yscale > y) {
        s.yscale--;
        return;
    }
    if (s.yscale == y) return;
    int32_t height = s.tile >= 0 && s.tile < MAXTILES ? tileheight[s.tile] : 0;
    int64_t room = (int64_t)my().floorheight - my().ceilheight;
    // Growth needs headroom: a tile 56 high at yscale 40 takes (56 + 8) * 40 * 4 = 10240, so the
    // room must exceed that. A player sprite below 36 grows regardless, so a low ceiling can't
    // hold it under that size.
    if ((is_player_sprite(s) && s.yscale < 36) || (int64_t)(height + 8) * s.yscale * 4 < room) s.yscale++;
}

// One tic of gravity: choose the pull for the sector, refresh the floor height when due, then
// either move the sprite by its speed or set it down 256 units above the floor. Heights grow
// downward, so a positive velz is a fall.
void fall() {
    spriterec& s = me();
    actorrec& a = my();
    s.xshift = 0;
    s.yshift = 0;
    const sectorrec& sect = sectortab[s.sector];
    int32_t g = gravity;
    // The floor's space tile is tested first and wins with no gravity at all; a space ceiling or
    // sector tag 2 leaves a sixth.
    if (floor_shows_space_tile(s.sector)) g = 0;
    else if (ceiling_shows_space_tile(s.sector) || sect.lotag == 2) g = gravity / 6;

    // After a measurement the stored heights serve six more calls while the timer runs from 6 to
    // 0. A sloped floor is measured on each call, because its height depends on where the sprite
    // stands.
    if (a.floorchecktimer != 0 && !(sect.floorflags & SECTOR_SLOPED)) {
        a.floorchecktimer--;
    } else {
        update_actor_floor_ceiling(cursprite);
        a.floorchecktimer = 6;
    }

    if ((int64_t)s.locz < (int64_t)a.floorheight - 256) {
        int32_t v = wadd(s.velz, g);
        s.locz = wadd(s.locz, v);
        // The cap applies to the stored speed, not to this move: a speed of 6300 moves the sprite
        // 6300 units now and leaves 6144 for the next call. It also keeps a fast fall within 16
        // bits.
        s.velz = (int16_t)std::min<int32_t>(v, 6144);
        return;
    }
    s.locz = wsub(a.floorheight, 256);
    if (sprite_is_enemy(s) || (is_player_sprite(s) && s.parent >= 0)) {
        // Landing faster than 3084 counts as a hit only at strength 1 or less; stronger actors
        // take the branch below, with a push and a sound.
        if (s.velz > 3084 && s.extravalue <= 1) {
            // A player sprite with strength exactly 1 can get here still alive, and is then spared
            // the gore.
            if (s.palette != 1 && s.tile != 1880 && !(is_player_sprite(s) && s.extravalue > 0)) {
                spawn_guts_pieces(cursprite, 2286, 15, curplayer);
                emit_sound_at_sprite(69, cursprite);
                spawn_sprite(cursprite, 1226);
            }
            // The landing is recorded as a hit instead of lowering strength here, so ifwasweapon
            // can match tile 2595 afterwards.
            a.hittile = SQUISHTILE;
            a.pendingdamage = 1;
            s.velz = 0;
        } else if (s.velz > 2048 && sectortab[s.sector].lotag != 1) {
            // The push works on a copy of the sector. The sprite's own field is left to
            // relink_sprite_sector, called only for a valid and different sector, so that field
            // and the sector lists change together.
            int16_t sector = s.sector;
            push_out_of_walls(&s.locx, &s.locy, s.locz, &sector, 128, 4 << 8, 4 << 8);
            if (sector >= 0 && sector != s.sector) relink_sprite_sector(cursprite, sector);
            emit_sound_at_sprite(158, cursprite);
        }
    }
    // The sector is looked up again because the push may have changed it. With tag 1 the sprite
    // sinks to 6144 - 256 = 5888 units below the floor height, and velz is not reset here.
    if (sectortab[s.sector].lotag == 1 && s.tile != 1820 && s.tile != 1880 && s.tile != 1920)
        s.locz = wadd(s.locz, 6144);
    else
        s.velz = 0;
}

// ---- conditions ----

bool squished() {
    spriterec& s = me();
    if (is_player_sprite(s) && script_noclipping()) return false;
    const sectorrec& sect = sectortab[s.sector];
    if (sect.lotag == 23) return false;
    int64_t h = (int64_t)sect.floorheight - sect.ceilheight;
    // Palette 1 is caught at a larger gap than the rest: a gap of 5000 squishes it but spares
    // other actors. A negative sector tag exempts palette 1 only.
    bool squish = s.palette == 1 ? h < 8192 && sect.lotag >= 0 : h < 3072;
    if (!squish) return false;
    // quote 10 unless a kill message is on the player's screen (player_set_quote's own rule)
    player_set_quote(10, curplayer, 0);
    if (sprite_is_enemy(s)) s.velx = 0;
    // With palette 1 the squish becomes a recorded hit and the condition is false, so the script's
    // squish statement is not run, although the quote was requested.
    if (s.palette == 1) {
        my().hittile = SQUISHTILE;
        my().pendingdamage = 1;
        return false;
    }
    return true;
}

// Tests four diagonal points 108 units away on both axes. A point in a neighbouring sector fails
// like one behind a wall, even where the border is open.
bool away_from_wall() {
    const spriterec& s = me();
    static constexpr int32_t d[4][2] = {{108, 108}, {-108, -108}, {108, -108}, {-108, 108}};
    for (const auto& o : d) {
        // A fresh copy for each point, since the call can overwrite it and the comparison needs
        // the actor's own sector.
        int16_t sect = s.sector;
        find_point_sector(wadd(s.locx, o[0]), wadd(s.locy, o[1]), &sect);
        if (sect != s.sector) return false;
    }
    return true;
}

// Tries the player's decoy first and the player only when no decoy is in view. On success
// lastseenx and lastseeny hold a point to head for: the target's position or a dodge point.
bool can_see() {
    spriterec& s = me();
    playerrec* p = script_player();
    if (!p) return false;
    int target = -1;
    if (p->holosprite >= 0) {
        // the decoy's draw is made only when there is a decoy
        int32_t raise = engine_random() & 8191;
        if (sprite_in_use(p->holosprite)) {
            const spriterec& h = spritetab[p->holosprite];
            if (line_of_sight(s.locx, s.locy, wsub(s.locz, raise), s.sector, h.locx, h.locy, h.locz, h.sector))
                target = p->holosprite;
        }
    }
    if (target < 0) target = script_player_sprite_index();
    if (target < 0) return false;
    const spriterec& t = spritetab[target];
    // The mask gives multiples of 256 from 0 to 3840 or from 8192 to 12032, not an even spread.
    // Subtracting it raises the eye.
    int32_t raise = engine_random() & 0x2F00;
    bool visible = line_of_sight(s.locx, s.locy, wsub(s.locz, raise), s.sector, t.locx, t.locy, wsub(t.locz, 6144),
                                 t.sector) != 0;
    bool found = visible;
    if (visible) {
        my().lastseenx = t.locx;
        my().lastseeny = t.locy;
    } else {
        // A blocked view still counts as seeing when a dodge point is found, so true does not
        // prove a clear line.
        found = pick_dodge_point(cursprite, (int16_t)target, &my().lastseenx, &my().lastseeny) >= 0;
    }
    // Restarts the sleep countdown: 1536 tics are about 59 seconds at 26 tics a second.
    if (found && (s.status == 1 || s.status == 6)) my().sleeptimer = 1536;
    return found;
}

// Unlike can_see, this ignores the decoy, offers no dodge point and aims at the player record's
// position, not the sprite's.
bool can_see_target() {
    spriterec& s = me();
    playerrec* p = script_player();
    spriterec* ps = script_player_sprite();
    if (!p || !ps) return false;
    // The mask 41 keeps bits 1, 8 and 32, so the raise takes one of eight values from 0 to 41 *
    // 256 = 10496.
    int32_t raise = (engine_random() & 41) << 8;
    return line_of_sight(s.locx, s.locy, wsub(s.locz, raise), s.sector, p->locx, p->locy, p->locz, ps->sector) != 0;
}

// One shot probe along the sprite's angle turned by `turn`: passes when it
// travels beyond `reach` without meeting a sprite of the actor's own tile.
bool probe_passes(int turn, int32_t reach, bool* metnothing) {
    spriterec& s = me();
    int16_t angle = s.angle;
    // The probe takes no angle of its own, so the sprite is turned for the call and must be turned
    // back before any return.
    s.angle = (int16_t)(angle + turn);
    int16_t hit = -1;
    int32_t dist = script_probe_sprite_hit_target(cursprite, &hit);
    s.angle = angle;
    if (dist < 0) return false;   // no probe available: never shoot blind
    if (metnothing) *metnothing = hit < 0;
    bool sametile = sprite_in_use(hit) && spritetab[hit].tile == s.tile;
    return dist > reach && !sametile;
}

// Close range passes without a probe. Further away, a straight probe that meets no sprite settles
// it; otherwise the straight line and one to either side must all pass, which stops an actor from
// firing into its own kind. The side probes run only while the earlier ones pass.
bool can_shoot_target() {
    if (curplayerdist <= 1024) return true;
    const spriterec& s = me();
    bool big = sprite_is_enemy(s) && s.xscale > 56;
    int32_t reach = big ? 3084 : 768;
    int offset = big ? 48 : 16;
    bool metnothing = false;
    bool first = probe_passes(0, reach, &metnothing);
    // Here the distance does not matter: with no sprite in the way the answer is true even if the
    // probe stopped short.
    if (metnothing) return true;
    return first && probe_passes(offset, reach, nullptr) && probe_passes(-offset, 768, nullptr);
}

bool input_bit(int bit) {
    return curplayer >= 0 && curplayer < MAXPLAYERS && (ticinputs[curplayer].buttons >> bit) & 1;
}

// f is a set of tests joined by "or": the first one requested that holds gives true. The walking
// tests use the running actor's velx, not a speed from the player record. With f = 3, velx 10 and
// input bit 5 clear, the 0x1 test fails and 0x2 holds.
bool player_flags(int32_t f) {
    playerrec* p = script_player();
    spriterec* ps = script_player_sprite();
    if (!p) return false;
    const spriterec& s = me();
    int32_t speed = s.velx;
    bool run = input_bit(5);
    // Without a player sprite, size and health read 0, which would look shrunk and dead; the tests
    // that use them therefore also ask for ps.
    int32_t psize = ps ? ps->xscale : 0;
    int32_t phealth = ps ? ps->extravalue : 0;
    if ((f & 0x8) && p->onground && input_bit(1)) return true;
    if ((f & 0x10) && p->jumpcounter == 0 && !p->onground && p->velz > 2048) return true;
    if ((f & 0x20) && p->jumpcounter > 348) return true;
    if ((f & 0x1) && speed >= 0 && speed <= 7) return true;
    if ((f & 0x2) && speed >= 8 && !run) return true;
    if ((f & 0x4) && speed >= 8 && run) return true;
    // Smaller z is higher, so this holds when the player is more than 12288 units above the actor.
    if ((f & 0x40) && (int64_t)p->locz < (int64_t)s.locz - 12288) return true;
    if ((f & 0x80) && speed <= -8 && !run) return true;
    if ((f & 0x100) && speed <= -8 && run) return true;
    if ((f & 0x200) && (p->quickkickcounter > 0 || (p->heldweapon == 0 && p->weaponframe > 0))) return true;
    if ((f & 0x400) && ps && psize < 32) return true;
    if ((f & 0x800) && p->jetpackon) return true;
    if ((f & 0x1000) && p->steroids > 0 && p->steroids < 400) return true;
    if ((f & 0x2000) && p->onground) return true;
    // A size of exactly 32 meets neither this test nor the one for 0x400.
    if ((f & 0x4000) && ps && psize > 32 && phealth > 0 && p->endgametimer == 0) return true;
    if ((f & 0x8000) && ps && phealth <= 0) return true;
    if (f & 0x10000) {
        // observer: the player, or the opponent when a player sprite runs this in a match
        const playerrec* observer = p;
        int32_t x = s.locx, y = s.locy;
        if (is_player_sprite(s) && gameoptions.gameplayercount > 1) {
            if (playerspritetarget < 0 || playerspritetarget >= MAXPLAYERS) return false;
            observer = &playertab[playerspritetarget];
            x = p->locx;
            y = p->locy;
        }
        int32_t toward = vector_angle(wsub(x, observer->locx), wsub(y, observer->locy));
        int32_t d = angle_difference(observer->angle, (int16_t)toward);
        // 127 of 2048 angle steps is about 22 degrees to either side of the observer's view.
        if (d >= -127 && d <= 127) return true;
    }
    return false;
}

// For most items true means that the amount held differs from the one asked, not that the player
// has the item. Item 6 works the other way: true when the player holds the key card for the
// actor's palette.
bool player_inventory(int32_t item, int32_t amount) {
    playerrec* p = script_player();
    if (!p) return false;
    switch (item) {
    case 0: return p->steroids != amount;
    case 1: return p->armour != maxplayerhealth;   // the amount is not used
    case 2: return p->scuba != amount;
    case 3: return p->holoitem != amount;
    case 4: return p->jetpack != amount;
    case 6:
        switch (me().palette) {
        case 0: return p->keycards & 0x1;
        case 21: return p->keycards & 0x2;
        case 23: return p->keycards & 0x4;
        default: return false;
        }
    case 7: return p->nightvision != amount;
    case 9: return p->firstaid != amount;
    case 10: return p->boots != amount;
    default: return false;
    }
}

// With n = 0 this asks whether the tile is already on the player's list; any other n adds the tile
// without looking for a duplicate. Either way a true result also needs a map-placed item. Outside
// a match of several players it is false and records nothing.
bool got_weapon_once(int32_t n) {
    playerrec* p = script_player();
    if (!p || gameoptions.matchmode < 1 || gameoptions.gameplayercount <= 1) return false;
    const spriterec& s = me();
    bool placed = s.parent == cursprite;   // an item the map placed is its own parent
    // The clamp keeps both the search and the write inside the array whatever the stored count is.
    int count = std::clamp<int>(p->gotweapononcecount, 0, MAXGOTWEAPONONCE);
    if (n == 0) {
        for (int i = 0; i < count; i++)
            if (p->gotweapononce[i] == s.tile) return placed;
        return false;
    }
    // a full list records nothing more but the condition still branches
    if (count < MAXGOTWEAPONONCE) {
        p->gotweapononce[count] = s.tile;
        p->gotweapononcecount = (int16_t)(count + 1);
    }
    return placed;
}

bool respawns() {
    const spriterec& s = me();
    // Enemies are sorted out first; tiles in neither group fall under the item option.
    if (sprite_is_enemy(s)) return gameoptions.activemonsterrespawn != 0;
    if (std::find(std::begin(inventorytiles), std::end(inventorytiles), s.tile) != std::end(inventorytiles))
        return gameoptions.activeinventoryrespawn != 0;
    return gameoptions.activeitemrespawn != 0;
}

// After ifpdistl / ifpdistg: a far player puts an actor that would never sleep on the sleep count.
void far_player_sleep() {
    // A timer of 0 means no countdown, as run_actor_script acts only on 1 and above; a running
    // countdown is left alone.
    if (curplayerdist > 16384 && my().sleeptimer == 0) my().sleeptimer = 1536;
}

}  // namespace

bool execute_actor_command(int32_t op) {
    spriterec& s = me();
    actorrec& a = my();
    switch (op) {
    // ---- actor state ----
    case OP_ACTION: {
        int32_t v = script_param(1);
        a.actioncount = 0;
        a.actionframe = 0;
        // 2048 is stored as 0, which advance_action_timing treats as no action, so a later
        // ifaction matches 0 and not 2048.
        a.actionpointer = v == 2048 ? 0 : v;
        return done(2);
    }
    case OP_AI:
        set_ai(script_param(1));
        return done(2);
    case OP_MOVE: {
        int32_t m = script_param(1), f = script_param(2);
        // Resets the counter only; the current action and its frame keep running, unlike with ai.
        a.counter = 0;
        a.movepointer = m;
        s.hitag = (int16_t)f;
        if (f & 8) s.angle = (int16_t)(engine_random() & 2047);
        return done(3);
    }
    case OP_COUNT:
        a.counter = (int16_t)script_param(1);
        return done(2);
    case OP_RESETCOUNT:
        a.counter = 0;
        return done(1);
    case OP_RESETACTIONCOUNT:
        a.actioncount = 0;
        return done(1);
    case OP_SLEEPTIME:
        a.sleeptimer = (int16_t)script_param(1);
        return done(2);
    case OP_STRENGTH:
        s.extravalue = (int16_t)script_param(1);
        return done(2);
    case OP_ADDSTRENGTH:
        s.extravalue = (int16_t)wadd(s.extravalue, script_param(1));
        return done(2);
    case OP_CSTAT:
        s.cstat = (uint16_t)script_param(1);
        return done(2);
    case OP_CSTATOR:
        s.cstat |= (uint16_t)script_param(1);
        return done(2);
    case OP_CLIPDIST:
        s.clipdist = (uint8_t)script_param(1);
        return done(2);
    case OP_CACTOR: {
        // a tile outside the tile tables would index them later: refused
        int32_t t = script_param(1);
        if (t >= 0 && t < MAXTILES) s.tile = (int16_t)t;
        return done(2);
    }
    case OP_SPRITEPAL:
        // savedangle doubles as the store for the previous palette. Two spritepal commands in a
        // row keep the palette set by the first, not the one before it.
        if (!is_player_sprite(s)) a.savedangle = s.palette;
        s.palette = (uint8_t)script_param(1);
        return done(2);
    case OP_GETLASTPAL:
        if (is_player_sprite(s)) {
            // A player sprite keeps its player number in vely, so its colour comes from the player
            // record and needs no saved copy.
            if (s.vely >= 0 && s.vely < MAXPLAYERS) s.palette = playertab[s.vely].playerpal;
        } else {
            s.palette = (uint8_t)a.savedangle;
        }
        a.savedangle = 0;
        return done(1);
    case OP_SIZEAT:
        s.xscale = (uint8_t)script_param(1);
        s.yscale = (uint8_t)script_param(2);
        return done(3);
    case OP_SIZETO:
        size_to(script_param(1), script_param(2));
        return done(3);
    case OP_FALL:
        fall();
        return done(1);

    // ---- conditions on the actor ----
    case OP_IFAI: return branch(1, a.aipointer == script_param(1));
    case OP_IFACTION: return branch(1, a.actionpointer == script_param(1));
    case OP_IFACTIONCOUNT: return branch(1, a.actioncount >= script_param(1));
    case OP_IFMOVE: return branch(1, a.movepointer == script_param(1));
    case OP_IFCOUNT: return branch(1, a.counter >= script_param(1));
    case OP_IFACTOR: return branch(1, s.tile == script_param(1));
    case OP_IFSTRENGTH: return branch(1, s.extravalue <= script_param(1));
    case OP_IFSPRITEPAL: return branch(1, s.palette == script_param(1));
    // A player sprite is dead at strength 0, other actors only below 0.
    case OP_IFDEAD: return branch(0, is_player_sprite(s) ? s.extravalue <= 0 : s.extravalue < 0);
    case OP_IFHITWEAPON: return branch(0, take_pending_hit(cursprite) >= 0);
    case OP_IFWASWEAPON:
    // Both commands read hittile, so a hit recorded later replaces the spawner's tile there.
    case OP_IFSPAWNEDBY: return branch(1, a.hittile == script_param(1));
    case OP_IFNOTMOVING: return branch(0, (a.moveresult & HIT_KINDMASK) > HIT_SECTOR);
    case OP_IFACTORNOTSTAYPUT: return branch(0, a.homesector == -1);
    case OP_IFBULLETNEAR: return branch(0, dodge_incoming_projectile(cursprite));
    case OP_IFRND: {
        int32_t n = script_param(1);
        // A larger n passes more often: 128 needs an upper part of at least 127, and 255 accepts
        // 0. The 64-bit subtraction can't overflow for extreme n.
        return branch(1, (engine_random() >> 8) >= 255 - (int64_t)n);
    }
    case OP_IFRESPAWN: return branch(0, respawns());
    case OP_IFSQUISHED: return branch(0, squished());

    // ---- conditions on the place ----
    case OP_IFONWATER: {
        const sectorrec& sect = sectortab[s.sector];
        // The 8192 margin covers the 5888 units that fall() sinks an actor into a flat floor with
        // this tag.
        return branch(0, sect.lotag == 1 && std::abs((int64_t)s.locz - sect.floorheight) < 8192);
    }
    case OP_IFINWATER: return branch(0, sectortab[s.sector].lotag == 2);
    case OP_IFOUTSIDE: return branch(0, (sectortab[s.sector].ceilflags & SECTOR_PARALLAX) != 0);
    case OP_IFINSPACE: return branch(0, ceiling_shows_space_tile(s.sector));
    case OP_IFINOUTERSPACE: return branch(0, floor_shows_space_tile(s.sector));
    case OP_IFFLOORDISTL:
        // Script distances count in steps of 256 units, so 8 means 2048, and the exact distance
        // still passes.
        return branch(1, (int64_t)a.floorheight - s.locz <= (int64_t)script_param(1) * 256);
    case OP_IFCEILINGDISTL:
        return branch(1, (int64_t)s.locz - a.ceilheight <= (int64_t)script_param(1) * 256);
    // This limit is strict: a gap of 4096 units is 16 steps, which fails for 16 and passes for 17.
    case OP_IFGAPZL: return branch(1, (((int64_t)a.floorheight - a.ceilheight) >> 8) < script_param(1));
    case OP_IFAWAYFROMWALL: return branch(0, away_from_wall());

    // ---- conditions on the player ----
    case OP_IFPDISTL:
    case OP_IFPDISTG: {
        int32_t n = script_param(1);
        // The nested statement runs first, so a sleep time it sets is kept. The sleep rule follows
        // whichever way the branch went.
        branch(1, op == OP_IFPDISTL ? curplayerdist < n : curplayerdist > n);
        far_player_sleep();
        return false;
    }
    case OP_IFPHEALTHL: {
        spriterec* ps = script_player_sprite();
        // Without a valid player sprite the condition is false, not a health of 0.
        return branch(1, ps && ps->extravalue < script_param(1));
    }
    case OP_IFANGDIFFL: {
        playerrec* p = script_player();
        int32_t n = script_param(1);
        return branch(1, p && std::abs((int32_t)angle_difference(p->angle, s.angle)) <= n);
    }
    case OP_IFMULTIPLAYER: return branch(0, gameoptions.gameplayercount > 1);
    case OP_IFHITSPACE: return branch(0, input_bit(29));
    case OP_IFNOSOUNDS: return branch(0, !sprite_sound_running(cursprite));
    case OP_IFCANSEE: return branch(0, can_see());
    case OP_IFCANSEETARGET: {
        bool visible = can_see_target();
        branch(0, visible);
        // Set after the nested statement, so it replaces any sleep time given there; unlike
        // can_see, no status list is checked.
        if (visible) my().sleeptimer = 1536;
        return false;
    }
    case OP_IFCANSHOOTTARGET: return branch(0, can_shoot_target());
    case OP_IFP: return branch(1, player_flags(script_param(1)));
    case OP_IFPINVENTORY: return branch(2, player_inventory(script_param(1), script_param(2)));
    case OP_IFGOTWEAPONCE: return branch(1, got_weapon_once(script_param(1)));
    }
    // not an actor command: the dispatcher's table and this switch disagree
    scriptstop = SCRIPT_DELETE;
    return false;
}
