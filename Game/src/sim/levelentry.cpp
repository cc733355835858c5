// Level entry and the level precache. begin_level runs once per level (from
// the frame loop, menus, network start packets and demo playback); the
// precache marks tiles by walking walls, sectors and their sprites once and
// reads the marked tiles through the cache.
#include "sim/levelentry.h"

#include <cstdio>
#include <cstring>

#include "actors/actor.h"
#include "actors/spawn.h"
#include "cache1d.h"
#include "engine_hooks.h"
#include "hud/hud_layers.h"
#include "hud/hud_messages.h"
#include "hud/overlays.h"
#include "hud/statusbar.h"
#include "net/netgame.h"
#include "shell/pacing.h"
#include "sim/pending.h"
#include "sim/ticrunner.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "render/render.h"
#include "render/screen.h"
#include "render/sprites.h"
#include "script/script_data.h"
#include "sectors/effector_setup.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "shell/levelentry_shell.h"
#include "shell/program.h"
#include "player/playertic.h"
#include "sim/newgame.h"
#include "view/view.h"
#include "sound/soundglue.h"
#include "sim/waiting_calls.h"
#include "tiles.h"
#include "timer.h"
#include "world.h"

// Takes the game from the chosen options to a running level. begin_level puts the options in
// force, reads the map, scans it, places the players, loads the art, waits for the other machines
// and then zeroes clocks and scores. The art goes through one shared bitmap, tilemarkbits: the
// precache routines set a bit for a wanted tile, and load_marked_tiles reads those tiles and
// clears the map. The precache walks walls, sectors and sprites, so it has to follow the map load.
level_map_loader_fn levelmaploader = nullptr;

namespace {

// The start position, angle and sector land in player 0's record, whichever player is local. A
// negative result means the map was not read.
int read_level_map(const char* path, playerrec& p0) {
    level_map_loader_fn load = levelmaploader ? levelmaploader : load_map_file;
    return load(path, &p0.locx, &p0.locy, &p0.locz, &p0.angle, &p0.cursector);
}

bool loaded(int32_t t) { return t >= 0 && t < MAXTILES && tilepixels[t] != nullptr; }
void mark(int32_t t) {
    // One bit per tile: tile 2462 is bit 6 of byte 307. Setting a bit twice does no harm, so
    // callers need not look for duplicates.
    if (t >= 0 && t < MAXTILES) tilemarkbits[t >> 3] |= (uint8_t)(1 << (t & 7));
}
void mark_if_unloaded(int32_t t) {
    if (t >= 0 && t < MAXTILES && !loaded(t)) mark(t);
}
void mark_range_unloaded(int32_t first, int32_t last) {
    for (int32_t t = first; t <= last; t++) mark_if_unloaded(t);
}
// Has no range check of its own, so the caller must keep t within 0 to MAXTILES - 1.
bool marked(int32_t t) { return (tilemarkbits[t >> 3] >> (t & 7)) & 1; }

// The map of the level to enter: the user map, or the level table's file.
void load_level_map() {
    playerrec& p0 = playertab[0];
    char path[512];
    auto join = [&](const char* name) {
        // A path that does not fit is not tried: a cut one would name another file.
        int n = gamedir[0] ? snprintf(path, sizeof path, "%s/%s", gamedir, name)
                           : snprintf(path, sizeof path, "%s", name);
        // When the file can't be opened in the game folder, the bare name is used instead, and the
        // loader reports a failure if that is missing too.
        if (n < 0 || n >= (int)sizeof path || !file_is_accessible(path)) snprintf(path, sizeof path, "%s", name);
    };
    char msg[QUITMESSAGELEN];
    if (usermapname[0] && gameoptions.menulevel == 7 && gameoptions.menuvolume == 0) {
        join(usermapname);
        if (read_level_map(path, p0) < 0) {
            if (maploaderror[0]) console_log("%s: %s\n", path, maploaderror);
            snprintf(msg, sizeof msg, "User Map %.200s not found!\n", path);
            quit_program_error(msg);
        }
        return;
    }
    const char* name = level_file_name(gameoptions.gamevolume, gameoptions.gamelevel);
    // The code below relies on quit_program_error not returning, since join needs a real name.
    // Numbers count from 0 inside and from 1 in the message: volume 0, level 2 reads "Episode 1
    // level 3".
    if (!name) {
        snprintf(msg, sizeof msg, "Episode %d level %d is not a level of this game.\n", gameoptions.gamevolume + 1,
                 gameoptions.gamelevel + 1);
        quit_program_error(msg);
    }
    join(name);
    console_log("filename=%s\n", path);
    if (read_level_map(path, p0) < 0) {
        if (maploaderror[0]) console_log("%s: %s\n", path, maploaderror);
        snprintf(msg, sizeof msg, "Internal Map %s not found! Not using the right grp file?\n", name);
        quit_program_error(msg);
    }
}

// Lift cars linked by hitag take the heights of a car whose shade is above 16.
void link_lift_cars() {
    for (int16_t i = statlisthead[STAT_EFFECTOR]; i >= 0; i = statlistnext[i]) {
        const spriterec& a = spritetab[i];
        if (a.tile != TILE_EFFECTOR || a.lotag != 17 || a.shadelevel <= 16) continue;
        // If two cars of one hitag both have a shade above 16, the first in the list wins: its
        // heights are copied to the second, which later copies the same heights back.
        for (int16_t k = statlisthead[STAT_EFFECTOR]; k >= 0; k = statlistnext[k]) {
            const spriterec& b = spritetab[k];
            if (k == i || b.tile != TILE_EFFECTOR || b.lotag != 17 || b.hitag != a.hitag) continue;
            sectortab[b.sector].floorheight = sectortab[a.sector].floorheight;
            sectortab[b.sector].ceilheight = sectortab[a.sector].ceilheight;
        }
    }
}

void check_peer_versions() {
    for (int16_t p = playerlinkfirst; p >= 0 && p < MAXPLAYERS; p = playerlinknext[p]) {
        // An empty version record marks a peer whose version never arrived, so the records must be
        // filled before the level is entered. The local player and computer players are exempt.
        if (p == myconnectindex || versionrecs[p][0] || playertab[p].computerplayer) continue;
        fatal_error_exit(1, "Your opponent [%s] is using an unknown version of xVask.You are using v%d.%d\n",
                         playernames[p], 19, 8);
    }
}

void show_note(const char* text) {
    // Every note uses quote slot 103, so a later note replaces the text of an earlier one.
    snprintf(quotetexts[103], QUOTELEN, "%s", text);
    player_set_quote(103, myconnectindex, 1);
}

void bare_handed_starts() {
    for (int16_t p = playerlinkfirst; p >= 0 && p < MAXPLAYERS; p = playerlinknext[p]) {
        playerrec& pl = playertab[p];
        const int16_t s = pl.spriteindex;
        // Players without a live sprite are passed over before the sprite's sector is used as an
        // index.
        if (s < 0 || s >= MAXSPRITES || spritetab[s].status == MAXSTATUS) continue;
        const int16_t ft = sectortab[spritetab[s].sector].floortile;
        if (ft != 200 && ft != 859 && ft != 1082) continue;
        reset_player_weapons(p);
        // Cleared after the reset, so that nothing the reset sets for weapon 1 remains.
        pl.ownedweapons[1] = 0;
        pl.ammo[1] = 0;
        pl.heldweapon = 0;
        pl.weaponframe = 0;
        reset_player_inventory(p);
    }
}

}  // namespace

const char* level_file_name(int32_t volume, int32_t level) {
    // The table is flat, so without the check on level a number too high would pick a level of the
    // next volume.
    if (volume < 0 || volume >= MAXVOLUMES || level < 0 || level >= LEVELSPERVOLUME) return nullptr;
    // a slot the script never named is no level (an empty name would open whatever "" finds)
    const char* name = levelfilenames[volume * LEVELSPERVOLUME + level];
    return name[0] ? name : nullptr;
}

void begin_level(uint8_t flags) {
    playerrec& me = playertab[myconnectindex];
    keystate[0x59] = 0;
    matchwinner = -1;

    // The settings are copied before the map is read, because later steps use the copies:
    // precache_sprite_tiles, for one, tests activenomonsters.
    gameoptions.activemonsterrespawn = gameoptions.monsterrespawn;
    gameoptions.activeitemrespawn = gameoptions.itemrespawn;
    gameoptions.activeinventoryrespawn = gameoptions.inventoryrespawn;
    gameoptions.activenomonsters = gameoptions.nomonsters;
    gameoptions.matchmode = gameoptions.matchmodesel;
    gameoptions.markers = gameoptions.markerssel;
    gameoptions.friendlyfire = gameoptions.friendlyfiresel;
    // Playback keeps the demomode it came with. Otherwise recorddemo 2 becomes 0 and 1 stays 1,
    // which starts a recording further down.
    if (!(flags & LEVEL_DEMOPLAYBACK)) gameoptions.demomode = gameoptions.recorddemo == 2 ? 0 : gameoptions.recorddemo;

    quiet_sound_for_level();

    // The view is sized with screensize 0 for the loading screen only. The player's value must be
    // back before precache_fixed_tiles tests it and before the view is sized again after the
    // barrier.
    const int32_t screensize = gameoptions.screensize;
    gameoptions.screensize = 0;
    me.modebits &= (uint8_t)~MODE_MENU;
    show_loading_screen();
    apply_view_window_size();
    gameoptions.screensize = screensize;

    load_level_map();

    // Cleared ahead of the scan, so that marks set from here on last until load_marked_tiles.
    memset(tilemarkbits, 0, sizeof tilemarkbits);
    scan_level_for_effects(flags);
    link_lift_cars();
    report_trains_without_locators();
    place_players_at_starts(flags);
    // Players in a demo need no version record.
    if (!(flags & LEVEL_DEMOPLAYBACK)) check_peer_versions();

    automapmarking = 0;   // the frame overlays mark the seen sectors themselves
    if (gameoptions.demomode != 2) call_soundtrack_halt();
    precache_level_sounds_and_tiles();
    load_marked_tiles();
    // During playback (demomode 2) the music is neither halted above nor started here. The track
    // number is counted like the level file's index.
    if (gameoptions.demomode != 2)
        call_start_level_music((uint8_t)(gameoptions.gamevolume * LEVELSPERVOLUME + gameoptions.gamelevel));

    // LEVEL_NEW and LEVEL_FINISHED outrank LEVEL_RESTART; with none of the three, modebits stays
    // as it is. A restart also begins no new recording.
    if (flags & (LEVEL_NEW | LEVEL_FINISHED)) me.modebits = MODE_LEVELRUNNING;
    else if (flags & LEVEL_RESTART) me.modebits = gameoptions.demomode == 2 ? MODE_LEAVE : MODE_LEVELRUNNING;
    if (gameoptions.demomode == 1 && !(flags & LEVEL_RESTART)) call_start_demo_recording();

    char note[QUOTELEN];
    snprintf(note, sizeof note, "xVask v%d.%d", 19, 8);
    show_note(note);
    if (gameoptions.demomode != 2) {
        if (gameoptions.autoaimmode == 1) show_note("Autoaim set to Bullet only");
        if (autoaimauth) show_note("Autoaim disabled by host");
    }

    // Needs the players already placed, as it looks at the floor under each one's sprite.
    bare_handed_starts();

    reset_local_prediction();
    me.palptr = PALPTR_BASE;
    fade_palette_toward_color(0, 0, 0, 0);
    pick_player_view_palette(myconnectindex);

    ticrandom = 0;
    clear_screen_sprite_queue();
    ticcounter8 = 0;
    gameoptions.levelentered = (int16_t)(gameoptions.gamelevel + 1);
    levelentered = gameoptions.levelentered;
    clear_input_fifos();
    // Saving the present values as the old ones keeps the first frames from blending from
    // positions of the previous level. References that no longer resolve are skipped.
    for (int32_t k = 0; k < interpcount; k++)
        if (const int32_t* v = worldref_value(interpaddrs[k])) interpsaved[k] = *v;
    palettetinted = 1;

    // The slow loading lies before this barrier and the clock resets after it, so loading time is
    // not counted as play and the machines start from zero together.
    waitforeverybody();
    fade_palette_toward_color(0, 0, 0, 0);
    hud_layout_frag_bar();
    apply_view_window_size();
    clear_view_window();
    draw_view_border();

    for (uint8_t& a : playeractive) a = 1;
    me.chasecam = 0;
    for (playerrec& p : playertab) p.frags = p.suicides = 0;
    memset(fragtable, 0, sizeof fragtable);
    matchwinner = -1;
    timerclock = 0;
    cloudpanclock = 0;
    lastticclock = 0;
    gametics = 0;
    reset_sprite_sound_account();
    // Switched on only after the queues are emptied and the clocks zeroed, so that no input is
    // sampled against old times.
    inputsampling = 1;

    // Peers get the low 16 bits of the checksum; the local slot is filled directly below.
    if (netplayercount > 1) net_send_map_crc_packet((uint16_t)mapchecksum);
    mapcrcs[myconnectindex] = mapchecksum;
}

void precache_level_sounds_and_tiles() {
    precache_level_sounds();
    precache_fixed_tiles();
    for (int w = 0; w < wallcount; w++) {
        const wallrec& wl = walltab[w];
        if (loaded(wl.tile)) continue;
        mark(wl.tile);
        if (wl.overtile >= 0) mark_if_unloaded(wl.overtile);
    }
    for (int s = 0; s < sectorcount; s++) {
        mark_if_unloaded(sectortab[s].ceiltile);
        mark_if_unloaded(sectortab[s].floortile);
        for (int16_t i = sectlisthead[s]; i >= 0; i = sectlistnext[i]) {
            const spriterec& sp = spritetab[i];
            // Sprites with a zero scale or the invisible bit 0x8000 need no art. Marked tiles are
            // not loaded yet, so several sprites of one tile repeat the same marking, which
            // changes nothing.
            if (sp.xscale && sp.yscale && !(sp.cstat & 0x8000) && !loaded(sp.tile)) precache_sprite_tiles(i);
        }
    }
}

void load_marked_tiles() {
    int reads = 0;
    for (int32_t t = 0; t < MAXTILES; t++) {
        // The loaded test is needed because mark sets bits for tiles already in memory too.
        if (!marked(t) || loaded(t)) continue;
        cache_tile(t);
        // Packets are taken in after every eighth tile actually read, so the network is still
        // served during a long load.
        if (++reads % 8 == 0) net_receive_game_packets();
    }
    memset(tilemarkbits, 0, sizeof tilemarkbits);
}

// Here n is the length of the run that starts at the sprite's own tile, 1 unless a case changes
// it. Tile 1820 with n = 38 marks 1820 to 1857. Pictures outside that run are marked inside the
// case.
void precache_sprite_tiles(int16_t i) {
    if (i < 0 || i >= MAXSPRITES) return;
    if (gameoptions.activenomonsters && sprite_is_enemy(spritetab[i])) return;
    const int32_t t = spritetab[i].tile;
    int32_t n = 1;
    switch (t) {
    case 100: n = 14; break;
    case 569:
        mark(615);
        mark_range_unloaded(921, 924);
        break;
    case 571:
        mark(573);
        mark_range_unloaded(921, 924);
        break;
    case 981:
        mark(950);
        mark_range_unloaded(921, 924);
        break;
    case 904:
        n = 5;
        mark_range_unloaded(1026, 1029);
        break;
    case 621: case 1227: n = 5; break;
    case 921: n = 4; break;
    case 1062: n = 2; break;
    case 1079: case 1238: case 1247: n = 3; break;
    case 1280: n = 44; break;
    case TILE_PLAYER:
        if (gameoptions.gameplayercount > 1) {
            n = 5;
            mark_range_unloaded(1420, 1525);
        } else {
            // With n = 0 the last range runs from t to t - 1 and marks nothing, so a single-player
            // game does not load these tiles here.
            n = 0;
        }
        break;
    case 1550: case 2630: case 2710: case 2760: n = 30; break;
    // Whichever of these six tiles the map holds, the same two full ranges are marked, so the run
    // from the sprite's own tile is dropped.
    case 1680: case 1681: case 1715: case 1725: case 1741: case 1744:
        n = 0;
        mark_range_unloaded(1680, 1751);
        mark_range_unloaded(1768, 1778);
        break;
    case 1820: case 1821: case 1920: case 1921: n = 38; break;
    case 1880: n = 10; break;
    case 1960: n = 13; break;
    case 2000: case 2045: n = 61; break;
    case 2120: case 2150: case 2160: case 2165:
        n = 80;
        mark_range_unloaded(2201, 2211);
        break;
    case 4610: case 4611: n = 90; break;
    default: break;
    }
    mark_range_unloaded(t, t + n - 1);
}

void precache_fixed_tiles() {
    if (gameoptions.screensize > 7) {
        mark_if_unloaded(2462);
        if (gameoptions.gameplayercount > 1) {
            mark_if_unloaded(2465);
            mark_range_unloaded(3072, 3134);
        }
    }
    mark(502);
    mark(952);
    mark(550);
    // Both ends are included: {2524, 2526} is three tiles. Overlaps with the marks above are
    // harmless.
    static constexpr int32_t ranges[][2] = {
        {2822, 2915}, {550, 552},   {2940, 3021}, {2270, 2283}, {2310, 2323}, {2324, 2327},
        {2524, 2526}, {1890, 1910}, {2528, 2535}, {2245, 2269}, {2400, 2418}, {2329, 2332},
    };
    for (const auto& r : ranges) mark_range_unloaded(r[0], r[1]);
}
