// New game, level scan and player starts. Called by the menus, the network
// start packets and demo playback (start_new_game) and by level entry (the
// scan and the placement); the scan is linear in sectors, walls and sprites.
#include "sim/newgame.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "actors/actor.h"
#include "actors/spawn.h"
#include "engine_hooks.h"
#include "fixmath.h"
#include "geometry.h"
#include "net/netgame.h"
#include "shell/pacing.h"
#include "sim/ticrunner.h"
#include "view/view.h"
#include "net/mmulti.h"
#include "player/computer.h"
#include "player/player.h"
#include "render/render.h"
#include "script/script_data.h"
#include "sound/music.h"
#include "sectors/effector_setup.h"
#include "sectors/sectorops.h"
#include "shell/gameoptions.h"
#include "shell/levelentry_shell.h"
#include "shell/program.h"
#include "sim/waiting_calls.h"
#include "menus/menus.h"
#include "tiles.h"
#include "world.h"

// Prepares the state of a new game and of each level. start_new_game stores the chosen game and
// links the players; scan_level_for_effects clears the level's state and fills the tables below
// from sectors, sprites and walls; place_players_at_starts then resets the player records and ties
// each linked player to a start sprite. The steps share playertab, gameoptions and the engine's
// sprite lists, and some hold only in the written order. A full table ends in quit_program_error,
// except the cloud list, which just stops growing.
lightcyclerec lightcyclerecs[MAXCYCLERS];
int16_t cyclercount;
int16_t mirrorwalls[MAXMIRRORS], mirrorsectors[MAXMIRRORS];
int16_t mirrorcount;
animwallrec animwalls[MAXANIMWALLS];
int16_t animwallcount;
int16_t cloudsectors[MAXCLOUDS];
int16_t cloudcount;
playerstartrec playerstarts[MAXPLAYERSTARTS];
uint8_t playerstartcount;
uint8_t gameendflag;

void go_to_level(int32_t level) {
    if (level < 0 || level >= LEVELSPERVOLUME) {
        // Level 0 is stored along with the end flag, so gamelevel stays within the episode's
        // range.
        gameendflag = 1;
        level = 0;
    }
    gameoptions.gamelevel = gameoptions.menulevel = (int16_t)level;
}

const char* const computerhandles[COMPUTERHANDLES] = {
    "* RIVET", "* SPROCKET", "* GASKET", "* TOGGLE", "* SOLDER", "* BOLT",   "* PISTON",
    "* DYNAMO", "* RELAY",   "* CAPSTAN", "* WINCH", "* FLANGE", "* TAPPET", "* GIMBAL",
    "* CAM",    "* BUSHING", "* SPINDLE", "* LATCH", "* RATCHET", "* DAMPER",
};

bool tile_is_on_switch(int16_t t) {
    switch (t) {
    case 133: case 135: case 137: case 139: case 141: case 163: case 165: case 713: case 861: case 863:
    case 865: case 1112: case 1123:
        return true;
    default:
        return false;
    }
}

namespace {

// One bit per tile: tile 337 sets bit 1 of byte 42. Numbers outside the tile range are ignored.
void mark_tile(int32_t t) {
    if (t >= 0 && t < MAXTILES) tilemarkbits[t >> 3] |= (uint8_t)(1 << (t & 7));
}
// Both ends are included. Tiles whose pixels are already in memory are left unmarked.
void mark_unloaded(int32_t first, int32_t last) {
    for (int32_t t = first; t <= last; t++)
        if (t >= 0 && t < MAXTILES && !tilepixels[t]) mark_tile(t);
}

// ---- player list ----
void link_players(int16_t count) {
    // The list holds at least player 0, even for a count of zero or less.
    if (count < 1) count = 1;
    if (count > MAXPLAYERS) count = MAXPLAYERS;
    playerlinkfirst = 0;
    // A count of 3 gives the links 1, 2, -1 and then -1 for all the rest, so no link of an
    // earlier, longer list survives.
    for (int16_t p = 0; p < MAXNETPLAYERS; p++) playerlinknext[p] = p + 1 < count ? (int16_t)(p + 1) : (int16_t)-1;
}
// Next player of the link list after p, -1 at the end or on a broken link.
int16_t next_player(int16_t p) {
    int16_t n = p >= 0 && p < MAXNETPLAYERS ? playerlinknext[p] : (int16_t)-1;
    return n >= 0 && n < MAXPLAYERS ? n : (int16_t)-1;
}
int16_t first_player() { return playerlinkfirst >= 0 && playerlinkfirst < MAXPLAYERS ? playerlinkfirst : -1; }

bool single_player() { return gameoptions.gameplayercount < 2; }

// ---- level scan pieces ----
void scan_sector_skies(int16_t s) {
    sectorrec& sec = sectortab[s];
    if (sec.ceiltile == 89 && !tilepixels[89]) mark_unloaded(89, 93);
    // The offsets are shared by the whole level and cleared for each parallax sector, so the last
    // such sector scanned decides them.
    memset(skyoffsets, 0, sizeof skyoffsets);
    // A scale of 65536, once set by tile 78, is kept for later skies; only tile 89 replaces it.
    // start_new_game sets 0, which ends that hold.
    if (skyscale != 65536) skyscale = 32768;
    switch (sec.ceiltile) {
    case 78:
        skyscale = 65536;
        break;
    case 80:
        skyoffsets[1] = 2, skyoffsets[2] = 3, skyoffsets[4] = 2, skyoffsets[6] = 1;
        break;
    case 84:
        skyoffsets[2] = 4, skyoffsets[5] = 1, skyoffsets[6] = 2, skyoffsets[7] = 3;
        break;
    case 89: {
        skyscale = 17408;
        static constexpr int16_t offs[8] = {1, 2, 1, 3, 4, 0, 2, 3};
        for (int k = 0; k < 8; k++) skyoffsets[k] = offs[k];
        break;
    }
    default:
        break;
    }
    skybits = 3;
    if (sec.ceiltile == 79 && cloudcount < MAXCLOUDSLISTED) {
        // Only the first cloud sector becomes the player's skysector; the scan has set it to -1
        // before.
        if (cloudcount == 0) playertab[0].skysector = s;
        cloudsectors[cloudcount++] = s;
    }
}

void scan_sectors() {
    playerrec& p0 = playertab[0];
    for (int16_t s = 0; s < sectorcount; s++) {
        sectorrec& sec = sectortab[s];
        // The default must be in place before scan_plain_sprites, which replaces it in sectors
        // that hold a TILE_SPEED marker.
        sec.extravalue = 256;
        if (sec.lotag == 20 || sec.lotag == 22) {
            // Sets the tag's top bit and keeps the rest: 20 becomes -32748 as a signed 16-bit
            // number. The unsigned casts keep the sign out of the bit operation.
            if (sec.floorheight > sec.ceilheight) sec.lotag = (int16_t)(uint16_t)((uint16_t)sec.lotag | 0x8000u);
            // These sectors skip the sky step too, so a parallax ceiling here adds nothing to the
            // sky settings or the cloud list.
            continue;
        }
        if (sec.ceilflags & SECTOR_PARALLAX) scan_sector_skies(s);
        if (sec.lotag == 32767) {
            p0.secretstotal = (uint8_t)(p0.secretstotal + 1);
        } else if (sec.lotag == -1) {
            // The first corner of the sector stands for the exit. A later sector with this tag, or
            // a matching sprite in scan_plain_sprites, overwrites it.
            p0.exitx = walltab[sec.firstwall].locx;
            p0.exity = walltab[sec.firstwall].locy;
        }
    }
}

void scan_plain_sprites() {
    playerrec& p0 = playertab[0];
    for (int16_t i = statlisthead[STAT_PLAIN]; i >= 0;) {
        // Read before the body runs, because remove_sprite takes the sprite out of the list being
        // walked.
        const int16_t next = statlistnext[i];
        spriterec& s = spritetab[i];
        if (s.lotag == -1 && (s.cstat & 0x10)) {
            p0.exitx = s.locx;
            p0.exity = s.locy;
        }
        if (s.tile == TILE_CYCLER) {
            if (cyclercount >= MAXCYCLERS) quit_program_error("\nToo many cycling sectors.");
            lightcyclerec& c = lightcyclerecs[cyclercount++];
            c.sector = s.sector;
            c.phase = s.lotag;
            c.lowshade = s.shadelevel;
            c.highshade = sectortab[s.sector].floorshadelevel;
            c.channel = s.hitag;
            c.on = s.angle == 1536 ? 1 : 0;
            // The record now holds all that is needed from the marker, so its sprite can go before
            // anything is spawned.
            remove_sprite(i);
        } else if (s.tile == TILE_SPEED) {
            sectortab[s.sector].extravalue = s.lotag;
            remove_sprite(i);
        }
        i = next;
    }
}

// Every map sprite once, in slot order, the train cars (kind-14 effectors)
// after all others. Sprites that set-up creates are set up by their spawn
// already, so only the slots in use before the pass are visited.
void spawn_map_sprites() {
    static uint8_t inmap[MAXSPRITES];
    // A status below MAXSTATUS marks a slot in use. The snapshot is complete before the first
    // spawn, so slots filled during the pass are not taken for map sprites.
    for (int i = 0; i < MAXSPRITES; i++) inmap[i] = spritetab[i].status < MAXSTATUS;
    auto is_car = [](int i) { return spritetab[i].tile == TILE_EFFECTOR && spritetab[i].lotag == 14; };
    for (int i = 0; i < MAXSPRITES; i++)
        if (inmap[i] && spritetab[i].status < MAXSTATUS && !is_car(i)) {
            // Cleared before the spawn, so the second pass skips this slot even if the spawn turns
            // the sprite into something is_car accepts. The status is tested again in both passes
            // because an earlier spawn may have removed the sprite.
            inmap[i] = 0;
            spawn_sprite(-1, (int16_t)i);
        }
    for (int i = 0; i < MAXSPRITES; i++)
        if (inmap[i] && spritetab[i].status < MAXSTATUS && is_car(i)) spawn_sprite(-1, (int16_t)i);
}

// Collects each channel that has a lit switch and sets the counter of its kind-12 effectors to 1.
// It runs after spawn_map_sprites, so it sees the lists and counters as spawning left them.
void light_switch_channels() {
    int16_t channels[MAXSWITCHCHANNELS];
    int count = 0;
    for (int16_t i = statlisthead[STAT_PLAIN]; i >= 0; i = statlistnext[i]) {
        if (!tile_is_on_switch(spritetab[i].tile)) continue;
        const int16_t ch = spritetab[i].lotag;
        bool known = false;
        // Two switches on the same channel take one entry, so the limit applies to different
        // channels, not to switches.
        for (int k = 0; k < count; k++) known |= channels[k] == ch;
        if (known) continue;
        if (count >= MAXSWITCHCHANNELS) quit_program_error("\nToo many switches (64 max).");
        channels[count++] = ch;
        for (int16_t e = statlisthead[STAT_EFFECTOR]; e >= 0; e = statlistnext[e])
            if (spritetab[e].tile == TILE_EFFECTOR && spritetab[e].lotag == 12 && spritetab[e].hitag == ch)
                actortab[e].counter = 1;
    }
}

void record_anim_wall(int16_t w, int32_t state) {
    // Checked when a record is written: a map that fills the table exactly is
    // accepted whatever walls follow.
    if (animwallcount >= MAXANIMWALLS) quit_program_error("\nToo many 'anim' walls (max 512.)");
    animwalls[animwallcount].wall = w;
    animwalls[animwallcount].spare = 0;
    animwalls[animwallcount].state = state;
    animwallcount++;
}

void scan_walls() {
    mirrorcount = 0;
    for (int16_t w = 0; w < wallcount; w++) {
        wallrec& wl = walltab[w];
        // A mirror is a one-way wall with overlay tile 560. Such walls skip all later rules,
        // whether or not they are recorded.
        if (wl.overtile == 560 && (wl.cstat & WALL_ONEWAY)) {
            const int16_t n = wl.othersector;
            // Recording a mirror gives the sector behind it ceiling tile 560, so a second mirror
            // wall into the same sector is not listed again.
            if (n >= 0 && sectortab[n].ceiltile != 560) {
                if (mirrorcount >= MAXMIRRORS) quit_program_error("\nToo many mirrors (64 max.)");
                sectortab[n].ceiltile = sectortab[n].floortile = 560;
                mirrorwalls[mirrorcount] = w;
                mirrorsectors[mirrorcount] = n;
                mirrorcount++;
            }
            continue;
        }
        // Blanks the next free record ahead of use. With a full table there is no such record, and
        // the index would lie past the end.
        if (animwallcount < MAXANIMWALLS) animwalls[animwallcount] = animwallrec{};
        switch (wl.overtile) {
        case 230:
            record_anim_wall(w, 0);
            continue;   // force fields skip the tile rules (only 407 and 412 go on)
        case 407:
        case 412:
            // This case goes on to the tile rules, so one wall can get two records: with overlay
            // 407 and tile 263, one with state 0 and one with state 263.
            wl.cstat |= 0x41;
            record_anim_wall(w, 0);
            break;
        case 663:
        case 664:
        case 665:
            if (wl.overtile == 663) mark_unloaded(663, 665);
            if (wl.shadelevel < 32) wl.cstat |= 0x155;
            else wl.cstat = 0;
            // Only a nonzero tag is copied to the other side, so an untagged wall does not wipe
            // its partner's tag.
            if (wl.lotag != 0 && wl.otherwall >= 0) walltab[wl.otherwall].lotag = wl.lotag;
            record_anim_wall(w, 0);
            continue;
        default:
            break;
        }
        // Default for walls that reach the tile rules; the 1280 group below stores its tile number
        // here instead.
        wl.extravalue = -1;
        const int16_t t = wl.tile;
        if (t == 120 || t == 122) {
            mark_tile(t);
        } else if ((t >= 263 && t <= 267) || (t >= 271 && t <= 275) || t == 4120 || t == 4123 || t == 4125 ||
                   (t >= 4127 && t <= 4129)) {
            // The state keeps the tile number itself, unlike the fixed 0 or -1 of other groups.
            record_anim_wall(w, t);
        } else if (t >= 268 && t <= 270) {
            mark_tile(t);
            record_anim_wall(w, -1);
        } else if (t == 293 || t == 297 || t == 301 || t == 305) {
            record_anim_wall(w, 0);
        } else if (t == 336) {
            mark_unloaded(336, 338);
        } else if (t == 1280 || t == 1289 || t == 1298) {
            // Saved before the parental lock changes the tile: 1280 then shows 1293, while 1289
            // and 1298 show 268. The record's state gets the tile after that change.
            wl.extravalue = t;
            if (gameoptions.parentallock) wl.tile = t == 1280 ? 1293 : 268;
            record_anim_wall(w, wl.tile);
        }
    }
    // Done after the wall loop, since giving walls tile 560 earlier would change which rules apply
    // to those not yet visited.
    for (int m = 0; m < mirrorcount; m++) {
        const sectorrec& sec = sectortab[mirrorsectors[m]];
        for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) walltab[w].tile = walltab[w].overtile = 560;
    }
}

// ---- placement pieces ----
struct carried {
    int16_t ammo[MAXWEAPONS];
    uint8_t ownedweapons[MAXWEAPONS];
    int16_t armour, heldweapon, firstaid, steroids, holoitem, jetpack, nightvision, scuba, boots;
    uint8_t curinvitem;
};
// Copies out what must outlast the reset of the player records. A field added to carried must be
// added here and in restore_carried, or it is lost or restored with a stale value.
void save_carried(const playerrec& p, carried& c) {
    memcpy(c.ammo, p.ammo, sizeof c.ammo);
    memcpy(c.ownedweapons, p.ownedweapons, sizeof c.ownedweapons);
    c.armour = p.armour, c.heldweapon = p.heldweapon, c.curinvitem = p.curinvitem, c.firstaid = p.firstaid;
    c.steroids = p.steroids, c.holoitem = p.holoitem, c.jetpack = p.jetpack, c.nightvision = p.nightvision;
    c.scuba = p.scuba, c.boots = p.boots;
}
void restore_carried(playerrec& p, const carried& c) {
    memcpy(p.ammo, c.ammo, sizeof c.ammo);
    memcpy(p.ownedweapons, c.ownedweapons, sizeof c.ownedweapons);
    p.armour = c.armour, p.heldweapon = c.heldweapon, p.curinvitem = c.curinvitem, p.firstaid = c.firstaid;
    p.steroids = c.steroids, p.holoitem = c.holoitem, p.jetpack = c.jetpack, p.nightvision = c.nightvision;
    p.scuba = c.scuba, p.boots = c.boots;
}

void name_computer_players() {
    reset_computer_players();
    bool taken[COMPUTERHANDLES] = {};
    for (int16_t p = first_player(); p >= 0; p = next_player(p)) {
        // The player at this machine is not a computer player and keeps the name it has.
        if (p == myconnectindex) continue;
        int h;
        // Draws until it hits a free handle. The loop can end because the check below leaves as
        // soon as all are taken.
        do h = rand() % COMPUTERHANDLES;
        while (taken[h]);
        taken[h] = true;
        snprintf(playernames[p], NETNAMELEN, "%s", computerhandles[h]);
        // One more than the setting, so a setting of 0 still marks the player as computer-driven.
        playertab[p].computerplayer = (uint8_t)(gameoptions.computerplayers + 1);
        // more computer players than handles: the rest keep their names
        bool all = true;
        for (bool t : taken) all &= t;
        if (all) break;
    }
}

// Makes start sprite s the sprite of player p.
void give_start_to_player(int16_t s, int16_t p, uint8_t flags, uint8_t& palcycle) {
    spriterec& sp = spritetab[s];
    playerrec& pl = playertab[p];
    sp.parent = s;
    sp.shadelevel = 0;
    sp.xscale = 42;
    sp.yscale = 36;
    sp.cstat = 0x101;
    sp.xshift = sp.yshift = 0;
    sp.clipdist = 64;
    // Health carries over only after a finished level and only if it is not zero; otherwise the
    // player starts with full health, and lasthealth is set to match.
    if ((flags & LEVEL_FINISHED) && pl.lasthealth != 0) {
        sp.extravalue = pl.lasthealth;
    } else {
        sp.extravalue = (int16_t)maxplayerhealth;
        pl.lasthealth = (int16_t)maxplayerhealth;
    }
    // The sprite holds its player's number in vely and the player holds the sprite's in
    // spriteindex; the two must agree.
    sp.vely = p;
    // A palette set on the start sprite wins. Otherwise the player takes the next of 9 to 16,
    // after which the cycle returns to 9. The counter is the caller's, so it runs on across
    // players.
    if (sp.palette != 0) {
        pl.playerpal = sp.palette;
    } else {
        sp.palette = pl.playerpal = palcycle;
        palcycle = palcycle >= 16 ? 9 : (uint8_t)(palcycle + 1);
    }
    pl.spriteindex = s;
    // Naming the player itself means that no other player counts as the last attacker.
    pl.lastattacker = p;
    // Previous and current positions are made equal, so nothing shows a slide from where the
    // player stood before.
    pl.locx = pl.prevx = pl.stepfromx = sp.locx;
    pl.locy = pl.prevy = pl.stepfromy = sp.locy;
    pl.locz = pl.prevz = sp.locz;
    pl.angle = pl.prevangle = sp.angle;
    int16_t sect = sp.sector;
    find_point_sector(sp.locx, sp.locy, &sect);
    // If the search finds no sector for the point, the sector stored in the sprite is used.
    pl.cursector = sect >= 0 ? sect : sp.sector;
    actortab[s].hitby = s;
    actortab[s].prevx = sp.locx;
    actortab[s].prevy = sp.locy;
    actortab[s].prevz = sp.locz;
}

}  // namespace

void start_new_game(uint8_t volume, uint8_t level, uint8_t skill) {
    wait_for_skill_sound();
    waitforeverybody();
    inputsampling = 0;

    // Must run before the new level and episode are stored, while gameoptions still describes the
    // game being left.
    if (gameoptions.recorddemo != 2 && gameoptions.levelentered >= 0 && gameoptions.gameplayercount > 1 &&
        gameoptions.matchmode != 1) {
        playertab[myconnectindex].modebits &= (uint8_t)~MODE_MENU;
        call_show_episode_end_and_level_stats(1);
    }
    if (gameoptions.showcinematics && level == 0 && volume == 3 && gameoptions.gameplayercount < 2 &&
        !gameoptions.parentallock) {
        soundtrack_halt();
        start_music_track(specialsongs[1]);
        call_play_volume4_cutscenes();
    }

    gameoptions.gamelevel = level;
    gameoptions.gamevolume = volume;
    gameoptions.skill = skill;
    gameoptions.secretexitlevel = 0;
    gameoptions.returnlevel = 0;
    skyscale = 0;
    // Marks that no level has been entered yet. place_players_at_starts then carries no items over
    // from the previous game.
    gameoptions.levelentered = -1;
    levelentered = -1;
    playertab[0].mapzoom = 768;
    playertab[0].modebits = 0;

    if (gameoptions.matchmodesel != 1) {
        playerrec& p0 = playertab[0];
        p0.ownedweapons[0] = p0.ownedweapons[1] = p0.ownedweapons[10] = 1;
        p0.heldweapon = 1;
        p0.ammo[1] = 48;
        p0.lastweapon = -1;
    }

    drawingsecondaryview = 0;
    // With two or more network players the list is left as it stands. A game of 4 without a
    // network links players 0 to 3.
    if (gameoptions.gameplayercount <= 1) link_players(1);
    else if (netplayercount < 2) link_players((int16_t)gameoptions.gameplayercount);
}

void scan_level_for_effects(uint8_t flags) {
    memset(sectorseenbits, 0, sizeof sectorseenbits);
    memset(wallseenbits, 0, sizeof wallseenbits);
    memset(spriteseenbits, 0, sizeof spriteseenbits);
    reset_body_ring();
    interp_reset();

    playerrec& p0 = playertab[0];
    p0.bombsout = 0;
    p0.cheatstate = 0;
    p0.tintamount = 0;
    p0.usekeystate = 0;
    p0.secretstotal = p0.secretsfound = 0;
    p0.enemiestotal = p0.kills = 0;
    p0.gotweapononcecount = 0;
    p0.weaponswitchdelay = 0;
    p0.weaponholstered = 0;
    p0.fixtureusetimer = 0;
    p0.weaponchange = 6;
    p0.visibility = defaultvisibility;
    p0.weaponframe = 5;
    p0.lastweapon = -1;
    p0.skysector = -1;
    animwallcount = 0;
    cyclercount = 0;
    cloudcount = 0;
    skykind = 0;
    gameoptions.gamepaused = 0;
    sectorpointcount = 0;
    quaketimer = 0;
    clear_floor_ceiling_animations();
    gameendflag = 0;
    call_reset_sector_operation_state();
    viewedplayer = myconnectindex;
    reset_view_state();
    // A fixed value set before any sprite is spawned, so every scan starts from the same state.
    gamerandstate = 17;
    gameoptions.viewcamera = -1;

    // Weapons and inventory are reset for a single player who did not just finish a level, and in
    // games of several players unless matchmode is 1. A player who keeps them but holds weapon 10
    // gets weapon 5 and one more round for it.
    if ((single_player() && !(flags & LEVEL_FINISHED)) || (!single_player() && gameoptions.matchmode != 1)) {
        reset_player_weapons(0);
        reset_player_inventory(0);
    } else if (p0.heldweapon == 10) {
        p0.heldweapon = 5;
        p0.ammo[5] = (int16_t)(p0.ammo[5] + 1);
    }

    scan_sectors();
    scan_plain_sprites();
    spawn_map_sprites();
    light_switch_channels();
    scan_walls();
}

void place_players_at_starts(uint8_t flags) {
    playerrec& p0 = playertab[0];
    // The map's start is turned into a sprite before the reset below, while record 0 still holds
    // its position.
    if (p0.cursector >= 0 && p0.cursector < sectorcount) {
        insert_actor_sprite(p0.cursector, p0.locx, p0.locy, p0.locz, TILE_PLAYER, 0, 0, 0, p0.angle, 0, 0, 0,
                            STAT_PLAYER);
    } else {
        console_log("Map start (%d,%d) lies in no sector: not a player start.\n", p0.locx, p0.locy);
    }

    static int32_t mouseaim[MAXPLAYERS];
    static carried carry[MAXPLAYERS];
    // In playback neither the mouse aim setting nor items are carried over, so the values from the
    // reset stay.
    const bool playback = gameoptions.demomode == 2;
    const bool keepitems = gameoptions.gameplayercount > 1 && gameoptions.matchmode == 1 &&
                           gameoptions.levelentered >= 0;
    if (!playback)
        for (int p = 0; p < MAXPLAYERS; p++) {
            mouseaim[p] = playertab[p].mouseaim;
            if (keepitems) save_carried(playertab[p], carry[p]);
        }

    reset_player_record();
    // Every record becomes a copy of the freshly reset record 0. Whatever must survive has to be
    // saved above and put back afterwards.
    for (int p = 1; p < MAXPLAYERS; p++) playertab[p] = playertab[0];

    // In playback only the listed demo versions take the order from weaponchoice; for others
    // weaponorder is left untouched.
    if (flags & LEVEL_DEMOPLAYBACK) {
        const uint8_t v = gameoptions.demoversion;
        if ((v >= 27 && v <= 29) || (v >= 116 && v <= 118))
            for (int p = 0; p < MAXPLAYERS; p++)
                for (int k = 0; k < MAXWEAPONCHOICE; k++) gameoptions.weaponorder[p][k] = gameoptions.weaponchoice[k];
    } else if (single_player() || netplayercount < 2) {
        for (int k = 0; k < MAXWEAPONCHOICE; k++) gameoptions.weaponorder[0][k] = gameoptions.weaponchoice[k];
    }

    // Must follow the copying of record 0, which would wipe the computerplayer marks made here.
    if (netplayercount < 2 && gameoptions.gameplayercount > 1) name_computer_players();

    if (!playback)
        for (int p = 0; p < MAXPLAYERS; p++) {
            playertab[p].mouseaim = mouseaim[p];
            if (keepitems) restore_carried(playertab[p], carry[p]);
        }

    // Starts, newest first: the map's own start (just inserted) is start 0.
    uint8_t palcycle = 9;
    int16_t p = first_player();
    playerstartcount = 0;
    for (int16_t s = statlisthead[STAT_PLAYER]; s >= 0;) {
        const int16_t next = statlistnext[s];
        if (playerstartcount >= MAXPLAYERSTARTS) quit_program_error("\nToo many player sprites (max 16.)");
        const spriterec& sp = spritetab[s];
        // Every start is recorded, even after the players have run out; only its sprite is then
        // removed.
        playerstarts[playerstartcount++] = {sp.locx, sp.locy, sp.locz, sp.angle, sp.sector};
        if (p >= 0) {
            give_start_to_player(s, p, flags, palcycle);
            p = next_player(p);
        } else {
            remove_sprite(s);
        }
        s = next;
    }
    // More players than starts: the others share the starts in turn, each on
    // a sprite of its own, rather than drive another player's sprite.
    if (p >= 0 && playerstartcount == 0) quit_program_error("\nNo player start in this map.");
    for (int n = 0; p >= 0; n++, p = next_player(p)) {
        // With 3 starts and 5 players, the fourth player gets start 0 and the fifth start 1. The
        // check above rules out a division by zero.
        const playerstartrec& st = playerstarts[n % playerstartcount];
        int16_t s = insert_actor_sprite(st.sector, st.x, st.y, st.z, TILE_PLAYER, 0, 0, 0, st.angle, 0, 0, 0,
                                        STAT_PLAYER);
        give_start_to_player(s, p, flags, palcycle);
    }
}
