// Script commands that change players, spawn sprites and deal damage, play
// sounds and act on the world. Called by execute_script_op for the current
// actor; most are a few field writes, the spawning ones insert N sprites.
//
// Every number a script gives is checked before it indexes a table or is
// stored: weapons against 0..11, sounds against 0..449, quotes against
// 0..191, tiles against the tile tables, players against `playertab`,
// amounts against the width of the field that keeps them. A command whose
// number is out of range does nothing (its words are still skipped), so a
// modder's mistake never writes outside a record. Spawn counts are capped by
// the free sprite slots, keeping a reserve, so no script can fill the world
// and end the program. Random draws are steps of `gamerandstate` in the
// order each command defines.
#include "actors/actor.h"
#include "actors/actor_hooks.h"
#include "actors/spawn.h"
#include "collision/hitscan.h"
#include "engine_hooks.h"
#include "fixmath.h"
#include "geometry.h"
#include "hud/hud_messages.h"
#include "player/player.h"
#include "player/items.h"
#include "player/weapons.h"
#include "player/playertic.h"
#include "script/interp_hooks.h"
#include "script/interp_local.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "script/script_keywords.h"
#include "sectors/sectorops.h"
#include "sectors/switches.h"
#include "shell/gameoptions.h"
#include "sim/newgame.h"
#include "sim/ticrunner.h"
#include "tiles.h"
#include "timer.h"
#include "view/view.h"

#include <algorithm>
#include "weapons/shots.h"

// The pick-up tile each weapon leaves when a player drops it (`tossweapon`),
// and the tiles that the pieces of a tile-3400 object leave where they land
// (`debris` 2400 from a 3400). Both are the game's own choice of tiles.
extern const int16_t weaponpickuptiles[MAXWEAPONS];
extern const int16_t debrisvelytable[14];
const int16_t weaponpickuptiles[MAXWEAPONS] = {0, 21, 22, 23, 24, 25, 27, 28, 29, 37, 41, 42};
const int16_t debrisvelytable[14] = {2296, 2297, 2298, 2299, 952, 2296, 2297,
                                     2298, 2299, 952, 2296, 2297, 2298, 2299};

namespace {

constexpr int16_t PLAYERTILE = 1405;

spriterec& me() { return *curspriteptr; }

bool weapon_ok(int32_t w) { return w >= 0 && w < MAXWEAPONS; }
bool sound_ok(int32_t s) { return s >= 0 && s < MAXSOUNDDEFS; }
bool tile_ok(int32_t t) { return t >= 0 && t < MAXTILES; }
bool in_sector() { return sector_in_map(me().sector); }

int16_t to_int16(int64_t v) { return (int16_t)std::clamp<int64_t>(v, INT16_MIN, INT16_MAX); }

bool done(int words) {
    scriptip += words;
    return false;
}

void sound_at(int32_t sound, int16_t sprite) {
    if (hook_emit_sound_at_sprite) hook_emit_sound_at_sprite(sound, sprite);
}

bool voice_playing(int32_t sound) { return hook_sound_is_playing && hook_sound_is_playing(sound); }


// How many of `wanted` sprites may be spawned: no more than the free slots,
// so a huge count fills the world instead of ending the program.
int32_t spawn_budget(int32_t wanted) {
    if (wanted <= 0) return 0;
    int32_t freeslots = 0;
    for (int16_t i = statlisthead[MAXSTATUS]; i >= 0 && freeslots < MAXSPRITES; i = statlistnext[i]) freeslots++;
    return std::clamp(wanted, 0, freeslots);
}

// ---- player changes ----

void add_ammo(int32_t w, int32_t amount) {
    playerrec* p = script_player();
    if (!p || !weapon_ok(w)) return;
    if (p->ammo[w] < maxammo[w]) {
        give_player_ammo((int16_t)w, curplayer, amount);
        if (p->heldweapon == 0 && p->ownedweapons[w]) give_player_weapon(curplayer, (int16_t)w);
    } else {
        scriptstop = SCRIPT_HALT;
    }
}

void add_weapon(int32_t w, int32_t amount) {
    playerrec* p = script_player();
    if (!p || !weapon_ok(w)) return;
    if (!p->ownedweapons[w]) {
        give_player_weapon(curplayer, (int16_t)w);
        give_player_ammo((int16_t)w, curplayer, amount);
    } else if (p->ammo[w] < maxammo[w]) {
        give_player_ammo((int16_t)w, curplayer, amount);
    } else {
        scriptstop = SCRIPT_HALT;
    }
    if (p->heldweapon == 0) give_player_weapon(curplayer, (int16_t)w);
}

void add_inventory(int32_t item, int32_t amount) {
    playerrec* p = script_player();
    if (!p) return;
    // item amounts are counts of tics or charges: never below 0
    const int16_t a = to_int16(std::max<int64_t>(amount, 0));
    switch (item) {
    case 0: p->steroids = a; p->curinvitem = 2; break;
    case 1: {
        int64_t v = (int64_t)p->armour + amount;
        p->armour = to_int16(std::clamp<int64_t>(v, 0, std::max(maxplayerhealth, 0)));
        break;
    }
    case 2: p->scuba = a; p->curinvitem = 6; break;
    case 3: p->holoitem = a; p->curinvitem = 3; break;
    case 4: p->jetpack = a; p->curinvitem = 4; break;
    case 6:
        switch (me().palette) {
        case 0: p->keycards |= 0x1; break;
        case 21: p->keycards |= 0x2; break;
        case 23: p->keycards |= 0x4; break;
        default: break;
        }
        break;
    case 7: p->nightvision = a; p->curinvitem = 5; break;
    case 9: p->firstaid = a; p->curinvitem = 1; break;
    case 10: p->boots = a; p->curinvitem = 7; break;
    default: break;
    }
}

void add_player_health(int32_t n) {
    playerrec* p = script_player();
    spriterec* ps = script_player_sprite();
    if (!p || !ps) return;
    player_leave_camera_view(curplayer);
    const int64_t cap = maxplayerhealth;
    int64_t h = ps->extravalue;
    if (me().tile != 100) {
        if (h > cap && n > 0) return;
        if (h > 0) {
            h += n;
            if (n > 0 && h > cap) h = cap;
        }
    } else if (h > 0) {
        h += n;
        if (h > 2 * cap) h = 2 * cap;
    }
    if (h < 0) h = 0;
    if (invulnerable) return;
    if (n > 0) {
        if (h - n < cap / 4 && h >= cap / 4) sound_at(229, (int16_t)script_player_sprite_index());
        p->lasthealth = to_int16(h);
    }
    ps->extravalue = to_int16(h);
}

void kick() {
    if (me().tile == PLAYERTILE) {
        // a player sprite kicks its opponent, and only in a game of several
        if (gameoptions.gameplayercount < 2) return;
        if (playerspritetarget < 0 || playerspritetarget >= MAXPLAYERS) return;
        playerrec& t = playertab[playerspritetarget];
        if (t.quickkickcounter == 0) t.quickkickcounter = 14;
        return;
    }
    playerrec* p = script_player();
    if (p && p->quickkickcounter == 0) p->quickkickcounter = 14;
}

void stomp() {
    playerrec* p = script_player();
    spriterec* ps = script_player_sprite();
    if (!p || !ps || p->stompcounter != 0 || ps->xscale < 40) return;
    if (!sector_in_map(p->cursector)) return;
    if (!line_of_sight(me().locx, me().locy, wsub(me().locz, 1024), me().sector, p->locx, p->locy,
                       wadd(p->locz, 4096), p->cursector))
        return;
    p->stompcounter = 1;
    if (p->weaponchange == 0) p->weaponchange = -1;
    p->stomptarget = cursprite;
}

void wack() {
    playerrec* p = script_player();
    if (!p) return;
    p->horizon = wadd(p->horizon, 64);
    p->recentertimer = 9;
    int32_t r = engine_random() & 255;
    p->lookangle = p->viewroll = (int16_t)((128 - r) >> 1);
}

void end_of_game(int32_t n) {
    playerrec* p = script_player();
    script_set_game_end();
    if (!p) return;
    p->endgametimer = to_int16(n);
    p->endgamesound = -1;
}

// The player whose number the running sprite keeps in `vely` drops the weapon in hand.
void toss_weapon() {
    const int32_t pn = me().vely;
    if (pn < 0 || pn >= MAXPLAYERS) return;
    const playerrec& p = playertab[pn];
    const int16_t ps = p.spriteindex;
    if (!sprite_in_use(ps) || !sector_in_map(spritetab[ps].sector)) return;
    const int32_t w = p.heldweapon;
    if (w < 1 || w >= MAXWEAPONS) return;
    if (engine_random() & 1) spawn_sprite(ps, weaponpickuptiles[w]);
    else if (w == 4 || w == 5) spawn_sprite(ps, 1890);
}

void reset_player() {
    playerrec* p = script_player();
    if (!p) return;
    if (gameoptions.gameplayercount < 2) {
        if (script_last_loaded_slot() >= 0 && gameoptions.demomode != 2) {
            p->modebits = MODE_MENU;
            script_open_load_menu(curplayer);
        } else {
            p->modebits = MODE_RESTART;
        }
        scriptstop = SCRIPT_HALT;
        pick_player_view_palette(curplayer);
        return;
    }
    const int16_t psi = (int16_t)script_player_sprite_index();
    // A start to come back at; without one (a map whose starts all belong
    // to another match mode) the player stays where it fell.
    int32_t start = -1;
    const int32_t count = std::min<int32_t>(playerstartcount, MAXPLAYERSTARTS);
    if (count > 0) {
        if (gameoptions.matchmode == 1) start = curplayer < count ? curplayer : -1;
        else start = (int32_t)(engine_random() % count);
    }
    if (start >= 0) {
        const playerstartrec& st = playerstarts[start];
        p->locx = p->prevx = p->stepfromx = st.x;
        p->locy = p->prevy = p->stepfromy = st.y;
        p->locz = p->prevz = st.z;
        p->angle = st.angle;
        p->cursector = st.sector;
        find_point_sector(p->locx, p->locy, &p->cursector);
        if (psi >= 0) move_sprite_to(psi, p->locx, p->locy, wadd(p->locz, 9728));
    }
    if (psi >= 0) {
        curstate->prevx = spritetab[psi].locx;
        curstate->prevy = spritetab[psi].locy;
        curstate->prevz = spritetab[psi].locz;
        spriterec& s = spritetab[psi];
        s.cstat = 0x101;
        s.shadelevel = -12;
        s.clipdist = 64;
        s.xscale = 42;
        s.yscale = 36;
        s.parent = psi;
        s.xshift = 0;
        s.palette = p->playerpal;
        s.extravalue = to_int16(maxplayerhealth);
        actorrec& a = actortab[psi];
        a.pendingdamage = -1;
        a.floorchecktimer = 0;
        a.moveresult = 0;
        a.savedangle = 0;
        a.aux16 = 0;
        a.homesector = -1;
        a.hitby = psi;
    }
    p->lasthealth = to_int16(maxplayerhealth);
    p->queuedweapon = -1;
    p->horizon = 100;
    p->heldbysprite = -1;
    p->lastattacker = curplayer;
    p->horizonshift = 0;
    p->prevbobheight = 0;
    p->lasthitsprite = -1;
    p->armour = to_int16(startarmour);
    p->viewroll = 0;
    // alive again: the next death is a first dead tic again (its frag, its
    // tint, its roll), and the computer players see a living player
    p->deathroll = 0;
    p->tintamount = 0;
    p->footprintcount = 0;
    p->gotweapononcecount = 0;
    p->quotetimer = p->quotenumber = 0;
    p->velx = p->vely = 0;
    p->fallcounter = 0;
    reset_player_inventory(curplayer);
    reset_player_weapons(curplayer);
    // the chase camera starts again (view state, never read by a tic)
    chasecamdist = 0;
    chasecamclock = timerclock;
    pick_player_view_palette(curplayer);
}

// ---- spawning ----

// Paper-like pieces (mail, paper): three draws each, as money pieces make.
void paper_pieces(int16_t tile, int32_t count) {
    if (!in_sector()) return;
    count = spawn_budget(count);
    const spriterec& s = me();
    for (int32_t k = 0; k < count; k++) {
        int32_t angle = engine_random() & 2047;
        int32_t z = wsub(s.locz, engine_random() % 12032);
        int16_t i = insert_actor_sprite(s.sector, s.locx, s.locy, z, tile, -32, 8, 8, (int16_t)angle, 0, 0, 0,
                                        STAT_EFFECT);
        spritetab[i].cstat = (uint16_t)(engine_random() & 0xC);
    }
}

void lots_of_glass(int32_t n) {
    if (!in_sector()) return;
    n = spawn_budget(n);
    const spriterec& s = me();
    for (int32_t k = n; k >= 1; k--) {
        int32_t angle = engine_random() & 2047;
        int32_t z = wsub(s.locz, (engine_random() & 16) << 8);
        int32_t velz = -512 - (engine_random() & 2047);
        int32_t velx = 32 + (engine_random() & 63);
        int32_t shade = engine_random() & 15;
        int16_t i = insert_actor_sprite(s.sector, s.locx, s.locy, z, (int16_t)(1031 + k % 3), (int8_t)shade, 36, 36,
                                        (int16_t)angle, (int16_t)velx, (int16_t)velz, cursprite, STAT_EFFECT);
        spritetab[i].palette = s.palette;
    }
}

void debris(int32_t t, int32_t n) {
    if (!in_sector() || !tile_ok(t) || !tile_ok(t + 2)) return;
    n = spawn_budget(n);
    const spriterec& s = me();
    const bool table = s.tile == 3400 && t == 2400;
    for (int32_t j = n - 1; j >= 0; j--) {
        int32_t tile = table ? t : t + (int32_t)(engine_random() % 3);
        int32_t velx = 32 + (engine_random() & 127);
        int32_t yoff = engine_random() & 255;
        int32_t xsize = engine_random() & 15;
        int32_t xoff = engine_random() & 255;
        int32_t velz = -(engine_random() & 2047);
        int32_t angle = engine_random() & 2047;
        int32_t ysize = engine_random() & 15;
        int32_t zoff = engine_random() & 8191;
        int16_t i = insert_actor_sprite(s.sector, wadd(wsub(s.locx, 128), xoff), wadd(wsub(s.locy, 128), yoff),
                                        wsub(wsub(s.locz, 2048), zoff), (int16_t)tile, s.shadelevel,
                                        (uint8_t)(32 + xsize), (uint8_t)(32 + ysize), (int16_t)angle, (int16_t)velx,
                                        (int16_t)velz, cursprite, STAT_EFFECT);
        spritetab[i].vely = table ? debrisvelytable[j % 14] : -1;
        spritetab[i].palette = s.palette;
    }
}

// ---- sounds ----

void global_sound(int32_t sound) {
    if (curplayer != viewedplayer && gameoptions.matchmode != 1) return;
    if (viewedplayer < 0 || viewedplayer >= MAXPLAYERS) return;
    int16_t vs = playertab[viewedplayer].spriteindex;
    if (sprite_in_use(vs)) sound_at(sound, vs);
}

// ---- world ----

void operate_ahead() {
    const spriterec& s = me();
    if (sectortab[s.sector].lotag != 0) return;
    find_nearest_tagged(s.locx, s.locy, wsub(s.locz, 8192), s.sector, s.angle, 768, TAG_LOTAG);
    const int16_t sect = nearhitsector;
    if (!sector_in_map(sect)) return;
    const sectorrec& t = sectortab[sect];
    const uint16_t lotag = (uint16_t)t.lotag;
    if (!sector_type_operable_nearby(lotag)) return;
    if ((lotag & 0xFF) != 23 && t.floorheight != t.ceilheight) return;
    if (lotag & (SECTOR_LOCKED | SECTOR_OPEN)) return;
    for (int16_t k = sectlisthead[sect]; k >= 0; k = sectlistnext[k])
        if (spritetab[k].tile == 2) return;
    operate_sector(sect, cursprite);
}

bool respawn_tag_in_vely(int16_t tile) {
    switch (tile) {
    case 603: case 753: case 1294: case 1312: case 1317: case 1321: case 1323: case 1325: case 1334: case 1336:
    case 1395: case 3450: case 4864:
        return true;
    default:
        return false;
    }
}

void respawn_by_tag() {
    const spriterec& s = me();
    if (respawn_tag_in_vely(s.tile)) {
        if (s.vely != 0) operate_respawn_markers(s.vely);
    } else if (s.hitag >= 0) {
        operate_respawn_markers(s.hitag);
    }
}

}  // namespace

bool execute_world_command(int32_t op) {
    switch (op) {
    // ---- players ----
    case OP_ADDAMMO: add_ammo(script_param(1), script_param(2)); return done(3);
    case OP_ADDWEAPON: add_weapon(script_param(1), script_param(2)); return done(3);
    case OP_ADDINVENTORY: add_inventory(script_param(1), script_param(2)); return done(3);
    case OP_ADDPHEALTH: add_player_health(script_param(1)); return done(2);
    case OP_ADDKILLS:
        if (playerrec* p = script_player()) p->kills = (uint8_t)(p->kills + script_param(1));
        curstate->homesector = -1;
        return done(2);
    case OP_PALFROM:
        // always four parameter words in code
        if (playerrec* p = script_player()) {
            p->tintamount = script_param(1);
            p->tintred = (uint8_t)script_param(2);
            p->tintgreen = (uint8_t)script_param(3);
            p->tintblue = (uint8_t)script_param(4);
        }
        return done(5);
    case OP_QUOTE: {
        int32_t q = script_param(1);
        if (q >= 0 && q < MAXQUOTES && script_player()) player_set_quote(q, curplayer, 0);
        return done(2);
    }
    case OP_TIP:
        if (playerrec* p = script_player()) p->tiptimer = 26;
        return done(1);
    case OP_PKICK: kick(); return done(1);
    case OP_PSTOMP: stomp(); return done(1);
    case OP_WACKPLAYER: wack(); return done(1);
    case OP_ENDOFGAME: end_of_game(script_param(1)); return done(2);
    case OP_TOSSWEAPON: toss_weapon(); return done(1);
    case OP_RESETPLAYER: reset_player(); return done(1);
    // ---- spawning and damage ----
    case OP_SPAWN: {
        int32_t t = script_param(1);
        if (in_sector() && tile_ok(t) && spawn_budget(1) == 1) spawn_sprite(cursprite, (int16_t)t);
        return done(2);
    }
    case OP_SHOOT: {
        int32_t t = script_param(1);
        if (in_sector() && tile_ok(t)) fire_weapon_shot(cursprite, (int16_t)t);
        return done(2);
    }
    case OP_HITRADIUS:
        blast_damage(cursprite, script_param(1), script_param(2), script_param(3), script_param(4), script_param(5));
        return done(6);
    case OP_GUTS: {
        int32_t t = script_param(1);
        if (in_sector() && tile_ok(t))
            spawn_guts_pieces(cursprite, (int16_t)t, spawn_budget(script_param(2)), curplayer);
        return done(3);
    }
    case OP_MONEY:
        if (in_sector()) spawn_money_pieces(cursprite, spawn_budget(script_param(1)));
        return done(2);
    case OP_MAIL: paper_pieces(4410, script_param(1)); return done(2);
    case OP_PAPER: paper_pieces(4460, script_param(1)); return done(2);
    case OP_LOTSOFGLASS: lots_of_glass(script_param(1)); return done(2);
    case OP_DEBRIS: debris(script_param(1), script_param(2)); return done(3);
    // ---- sounds ----
    case OP_SOUND: {
        int32_t s = script_param(1);
        if (sound_ok(s)) sound_at(s, cursprite);
        return done(2);
    }
    case OP_SOUNDONCE: {
        int32_t s = script_param(1);
        if (sound_ok(s) && !voice_playing(s)) sound_at(s, cursprite);
        return done(2);
    }
    case OP_STOPSOUND: {
        int32_t s = script_param(1);
        if (sound_ok(s) && voice_playing(s) && hook_halt_sound) hook_halt_sound(s);
        return done(2);
    }
    case OP_GLOBALSOUND: {
        int32_t s = script_param(1);
        if (sound_ok(s)) global_sound(s);
        return done(2);
    }
    case OP_MIKESND: {
        int32_t s = me().vely;
        if (sound_ok(s) && !voice_playing(s)) sound_at(s, cursprite);
        return done(1);
    }
    // ---- world ----
    case OP_OPERATE:
        if (in_sector()) operate_ahead();
        return done(1);
    case OP_RESPAWNHITAG: respawn_by_tag(); return done(1);
    case OP_DEBUG:
        console_log("%ld\n", (long)script_param(1));
        return done(2);
    case OP_NULLOP: return done(1);
    default:
        // every other word of this class is handled above; an unknown one
        // is skipped by its table width
        return done(1 + std::max<int>(scriptkeywords[op].params, 0));
    }
}
