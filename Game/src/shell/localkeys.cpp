// The local keys (handle_local_keys), in their fixed order: screenshot,
// screen size, the coop view, weapons shown, crosshair, map follow, the
// shifted and alted function keys (chat macros, song change, remote sounds),
// the plain function keys (help, menus, quick save and load, song, chase
// view, messages), map zoom, map close, run mode, map mode, brightness.
// Called once a frame by the frame loop and demo playback.
#include "shell/localkeys.h"

#include <cstdio>
#include <cstring>

#include "cache1d.h"
#include "config/config.h"
#include "hud/hud_layers.h"
#include "hud/hud_messages.h"
#include "hud/overlays.h"
#include "menus/menus.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "render/render.h"
#include "saves/savegame.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "shell/chat.h"
#include "shell/cheats.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "shell/grpsearch.h"
#include "shell/pacing.h"
#include "shell/rts.h"
#include "shell/textentry.h"
#include "sim/levelentry.h"
#include "sim/pending.h"
#include "sim/ticrunner.h"
#include "sim/waiting_calls.h"
#include "sound/soundglue.h"
#include "tables.h"
#include "tiles.h"
#include "timer.h"
#include "view/view.h"

// Mode the map key returns to after Escape has closed the map. Escape in mode 2 stores 2 here and
// sets mapmode 0; the next map key finds a non-zero value that differs from mapmode, restores 2
// and clears this. Otherwise the key cycles 0, 1, 2, 0 and copies the new mode here, so that the
// two are equal and the following press cycles again.
uint8_t lastmapmode = 0;
int32_t maplastclock = 0;

namespace {
constexpr uint8_t K_ESCAPE = 0x01, K_ENTER = 0x1C, K_KPENTER = 0x68, K_SPACE = 0x39, K_LSHIFT = 0x2A,
                  K_RSHIFT = 0x36, K_LALT = 0x38, K_RALT = 0x65;
constexpr int32_t SOUND_SCREENSIZE = 158;

// Falls back to player 0 when myconnectindex is out of range, so playertab is never indexed
// outside its bounds; viewed_index falls back to this in turn.
int16_t local_index() { return myconnectindex >= 0 && myconnectindex < MAXPLAYERS ? myconnectindex : 0; }
playerrec& local_player() { return playertab[local_index()]; }
int16_t viewed_index() { return viewedplayer >= 0 && viewedplayer < MAXPLAYERS ? viewedplayer : local_index(); }

bool shift_down() { return keystate[K_LSHIFT] || keystate[K_RSHIFT]; }
bool alt_down() { return keystate[K_LALT] || keystate[K_RALT]; }

// A key's state taken: true when it was down (and is now cleared).
bool take_key(uint8_t key) {
    if (!keystate[key]) return false;
    keystate[key] = 0;
    return true;
}

// Counterpart of take_key for bound functions. Callers test their other conditions first, so a
// press that does not apply is left for later code: the screen-size functions stay set while the
// map is open and map_zoom reads them.
bool take_function(int32_t f) {
    if (!input_function_active(f)) return false;
    input_clear_function(f);
    return true;
}

// Demo mode 2 does not count as single play even with one player, so the help pages and menus do
// not stop its clock.
bool single_play() { return gameoptions.gameplayercount < 2 && gameoptions.demomode != 2; }

// With four tics a packet only the first player of the link list may save or load.
bool save_load_refused() { return ticsperpacket == 4 && myconnectindex != playerlinkfirst; }

void send_to_others(const uint8_t* data, int32_t length) {
    // The guard ends the walk after MAXPLAYERS steps even if the link list loops back on itself.
    int guard = 0;
    for (int16_t p = playerlinkfirst; p >= 0 && p < MAXPLAYERS && guard < MAXPLAYERS; p = playerlinknext[p], guard++)
        if (p != myconnectindex) call_net_send_to_player(p, data, length);
}

void open_menu(int32_t menu, int16_t row) { open_menu_from_key(menu, row); }

// The index is flat over all lists: list number times SONGSPERLIST plus the position in the list.
// Out of range gives an empty name.
const char* song_name(int32_t index) {
    if (index < 0 || index >= MUSICVOLUMES * SONGSPERLIST) return "";
    return volumesongs[index / SONGSPERLIST][index % SONGSPERLIST];
}

// The saved-game thumbnail: the local view drawn into tile 9215 and written out.
void save_thumbnail() {
    thumbnailwanted = 1;
    draw_player_view(local_index(), 65536);
    thumbnailwanted = 0;
    // Static, so it starts as zeros and then keeps the last picture. When the tile has no pixels
    // or is smaller than THUMBNAILBYTES, that content is written instead of reading past the tile.
    static uint8_t thumb[THUMBNAILBYTES];
    const uint8_t* pixels = tilepixels[TILE_THUMBNAIL];
    if (pixels && (int32_t)tilewidth[TILE_THUMBNAIL] * tileheight[TILE_THUMBNAIL] >= THUMBNAILBYTES)
        memcpy(thumb, pixels, THUMBNAILBYTES);
    write_thumbnail_temp(thumb);
}

void save_menu() {
    const playerrec& p = local_player();
    // A player whose sprite has extravalue 0 or less cannot save: quote 118 is shown and no menu
    // opens. quick_save applies the same test.
    if (p.spriteindex >= 0 && p.spriteindex < MAXSPRITES && spritetab[p.spriteindex].extravalue <= 0) {
        player_set_quote(118, local_index(), 1);
        return;
    }
    open_menu(MENU_SAVEPICTURE, menurowsaves);
    save_thumbnail();
}

// Opens the title entry of the last used slot directly, where save_menu opens the slot list. F6
// comes here only when lastsaveslot is not -1; the range test below also keeps savetitles from
// being indexed outside slots 0 to 9.
void quick_save() {
    poll_and_clear_keys();
    const playerrec& p = local_player();
    if (p.spriteindex >= 0 && p.spriteindex < MAXSPRITES && spritetab[p.spriteindex].extravalue <= 0) {
        player_set_quote(118, local_index(), 1);
        return;
    }
    save_thumbnail();
    const int32_t slot = lastsaveslot;
    if (slot < 0 || slot >= 10) return;
    open_menu(MENU_SAVETITLE + slot, (int16_t)slot);
    // Typing continues at the end of the slot's existing title; the bound leaves room for the
    // terminator.
    typedlength = (int16_t)strnlen(savetitles[slot], SAVETITLELEN - 1);
    set_view_window(0, 0, screenwidth - 1, screenheight - 1);
}

// "Shift": the song change on F5 while the song quote shows, else a chat macro.
void shifted_function_key(int32_t u) {
    playerrec& me = local_player();
    if (u == 5 && me.quotetimer > 0 && me.quotenumber == QUOTE_ALWAYSREDRAW) {
        const int32_t edition = grp_edition_index(grpcrcs[0]);
        // The shorter list has 33 songs, the other 44. On the short list, song 32 steps to 33,
        // which wraps to 0; on the long one the wrap comes after song 43.
        const bool short_list = edition == 1 || (scriptversion == 13 && edition != 2 && edition != 3);
        int32_t next = call_song_index() + 1;
        if (next >= (short_list ? 33 : 44)) next = 0;
        call_set_song_index(next);
        snprintf(quotetexts[QUOTE_ALWAYSREDRAW], QUOTELEN, "PLAYING %.*s", SONGNAMELEN - 1, song_name(next));
        call_soundtrack_halt();
        call_start_music_track(song_name(next));
        player_set_quote(QUOTE_ALWAYSREDRAW, local_index(), 0);
        return;
    }
    // u is 1 to 10 for F1 to F10, while the macros are indexed from 0.
    const char* macro = combatmacros[u - 1];
    hud_push_message(macro);
    if (gameoptions.gameplayercount > 1) {
        // Packet type 4 followed by the text without a terminator; the receiver gets its length
        // from the packet size, n + 1.
        uint8_t packet[1 + COMBATMACROLEN];
        packet[0] = 4;
        const size_t n = strnlen(macro, COMBATMACROLEN - 1);
        memcpy(packet + 1, macro, n);
        send_to_others(packet, (int32_t)n + 1);
    }
    redrawstatusbar = redrawborder = 1;
}

// "Alt": remote sound u, when the sounds may play. False when the key does nothing.
bool alted_function_key(int32_t u) {
    if (gameoptions.parentallock || !soundtoggle || !voicetoggle || numlumps <= 1 || rtscooldown != 0) return false;
    // A file with fewer lumps than the key's number has no such sound: the
    // key does nothing instead of ending the program.
    if (u >= numlumps) return false;
    play_remote_sound_key(u);
    redrawstatusbar = redrawborder = 1;
    return true;
}

// Each call moves one page on: 0 (closed), 1, 2, then back to 0. An open page holds a
// single-player game; closing the last one turns input sampling on again and restores the view
// window.
void help_key() {
    keystate[KEY_F1] = keystate[K_SPACE] = keystate[K_ENTER] = keystate[K_KPENTER] = 0;
    helppage++;
    if (helppage > 2) {
        helppage = 0;
        if (single_play()) inputsampling = 1;
        clear_input_taps();   // keys pressed over the help pages do not act in the level
        apply_view_window_size();
    } else {
        set_view_window(0, 0, screenwidth - 1, screenheight - 1);
        hold_single_player_game();
    }
}

// While this quote is still showing, Shift-F5 changes the song; once it has run out, the same keys
// send a chat macro.
void song_quote() {
    snprintf(quotetexts[QUOTE_ALWAYSREDRAW], QUOTELEN, "%.*s.  USE SHIFT-F5 TO CHANGE.", SONGNAMELEN - 1,
             song_name(call_song_index()));
    player_set_quote(QUOTE_ALWAYSREDRAW, local_index(), 0);
}

void map_zoom() {
    playerrec& me = local_player();
    const int32_t d = timerclock - maplastclock;
    maplastclock = timerclock;
    // The step grows with the zoom, so the change looks even, but never drops below the rate at
    // 256. With 4 clock ticks passed, zoom 512 moves by 512 * 4 / 64 = 32 and zoom 100 by 256 * 4
    // / 64 = 16. The product is 64-bit so that a long gap cannot overflow it.
    const int64_t step = (int64_t)(me.mapzoom > 256 ? me.mapzoom : 256) * d / 64;
    int64_t z = me.mapzoom;
    // The functions are read without being cleared, so zooming goes on while a key is held; both
    // together cancel out.
    if (input_function_active(GF_ENLARGE_SCREEN)) z += step;
    if (input_function_active(GF_SHRINK_SCREEN)) z -= step;
    me.mapzoom = (int32_t)(z < MINMAPZOOM ? MINMAPZOOM : z > MAXMAPZOOM ? MAXMAPZOOM : z);
}

// A refused save or load returns from here only: the keys after it in this function wait for the
// next call, while handle_local_keys carries on with the map, run and brightness keys.
void plain_function_keys() {
    playerrec& me = local_player();
    const bool levelrunning = (me.modebits & MODE_LEVELRUNNING) != 0;
    if (gameoptions.gameplayercount > 1 && take_function(GF_SENDMESSAGE)) {
        poll_and_clear_keys();
        chatline[0] = 0;
        // From the next frame this bit makes handle_local_keys return early, so typed letters do
        // not trigger the later keys.
        me.modebits |= MODE_TYPING;
        typedlength = 0;
    }
    // Space and Enter turn pages only while a help page is already open; F1 also opens the first
    // one.
    if (keystate[KEY_F1] || (helppage && (keystate[K_SPACE] || keystate[K_ENTER] || keystate[K_KPENTER])))
        help_key();
    if (gameoptions.demomode != 2 && keystate[0x3C]) {   // F2
        keystate[0x3C] = 0;
        if (save_load_refused()) return;
        save_menu();
    }
    if (take_key(0x3D)) {   // F3
        if (save_load_refused()) return;
        open_menu(MENU_LOAD, menurowsaves);
        // The view returns to the local player in case the coop view key had moved it to another.
        viewedplayer = myconnectindex;
    }
    // The key is taken before the device test, so the press is used up even without a sound
    // device. F5 behaves the same way.
    if (take_key(0x3E) && fxdevice != FXDEVICE_NONE) open_menu(MENU_SOUND, 0);   // F4
    if (levelrunning && take_key(0x40)) {                                      // F6
        if (save_load_refused()) return;
        if (lastsaveslot == -1) save_menu();
        else quick_save();
    }
    if (take_key(0x3F) && musicdevice != FXDEVICE_NONE) song_quote();   // F5
    if (take_key(0x41)) {                                                // F7
        flip_chase_view();
        player_set_quote(109 + me.chasecam, local_index(), 1);
    }
    if (take_key(0x42)) {   // F8
        gameoptions.showmessages = !gameoptions.showmessages;
        player_set_quote(gameoptions.showmessages ? 23 : 24, local_index(), 1);
    }
    if (levelrunning && take_key(0x43)) {   // F9
        if (save_load_refused()) return;
        open_menu(lastsaveslot != -1 ? MENU_QUICKLOAD2 : MENU_QUICKHINT, 0);
    }
    if (take_key(KEY_F10)) open_menu(MENU_QUIT, 0);
    if (gameoptions.mapmode != 0) map_zoom();
}
}  // namespace

void hold_single_player_game() {
    if (single_play()) {
        inputsampling = 0;
        // Drops the clock time that has built up. The sampler waits until timerclock is a full tic
        // past lastticclock, so no backlog of tics runs when the game resumes.
        timerclock = lastticclock;
    }
}

// A smaller screensize means a larger view. Size 4 has two stages, told apart by extscreensize, so
// enlarging from 8 gives 4 with 0, 4 with 1, then 0 with 1; shrinking walks the same stages
// backwards.
void step_screen_size(int32_t direction) {
    gameoptionsrec& o = gameoptions;
    if (direction > 0) {
        if (o.screensize > 0) emit_sound_global(SOUND_SCREENSIZE);
        if (o.screensize == 4) {
            if (++o.extscreensize >= 2) {
                o.extscreensize = 1;
                o.screensize = 0;
            }
        } else {
            o.screensize -= 4;
        }
    } else {
        if (o.screensize < 64) emit_sound_global(SOUND_SCREENSIZE);
        if (o.screensize == 4) {
            if (--o.extscreensize < 0) {
                o.extscreensize = 0;
                o.screensize = 8;
            }
        } else {
            o.screensize += 4;
        }
    }
    hud_layout_frag_bar();
    apply_view_window_size();
    // Keeps extscreensize at 1 below size 4 and at 0 above it, so the next step into size 4 enters
    // at the stage on that side and neither stage is skipped.
    if (o.screensize < 4) o.extscreensize = 1;
    else if (o.screensize > 4) o.extscreensize = 0;
}

void play_remote_sound_key(int32_t u) {
    play_remote_sound(u);
    // Starts the wait that alted_function_key checks before it lets another sound play.
    rtscooldown = RTSCOOLDOWNTICS;
    if (gameoptions.gameplayercount > 1) {
        // Packet type 7 with the sound's number.
        const uint8_t packet[2] = {7, (uint8_t)u};
        send_to_others(packet, 2);
    }
}

void handle_local_keys() {
    playerrec& me = local_player();
    gameoptionsrec& o = gameoptions;
    if (o.demomode == 2) {
        controlrec thrown;
        // The record is discarded: in demo mode 2 the controls are read, but do not steer the
        // player from here.
        input_read_controls(&thrown);
    }
    if (take_key(KEY_F12)) call_save_screenshot_bmp();
    // With the map open the same two functions belong to map_zoom, so they must not be taken here.
    if (!alt_down() && o.mapmode == 0) {
        if (take_function(GF_ENLARGE_SCREEN)) step_screen_size(1);
        if (take_function(GF_SHRINK_SCREEN)) step_screen_size(-1);
    }
    // Screenshot and screen size come before this test and so still work in menus and while
    // typing; everything below does not.
    if (me.cheatstate == 1 || (me.modebits & (MODE_MENU | MODE_TYPING))) return;

    if ((o.matchmode == 1 || o.demomode == 2) && take_function(GF_SEE_COOP_VIEW)) {
        int16_t next = viewed_index() < MAXPLAYERS ? playerlinknext[viewed_index()] : -1;
        // Past the end of the link list the view wraps to its first player.
        viewedplayer = next >= 0 && next < MAXPLAYERS ? next : playerlinkfirst;
        palettetinted = 1;
    }
    if (o.gameplayercount > 1 && take_function(GF_SHOW_OPPONENTS_WEAPON)) {
        o.showweapon = !o.showweapon;
        player_set_quote(o.showweapon ? 81 : 82, viewed_index(), 1);
    }
    if (take_function(GF_TOGGLE_CROSSHAIR)) {
        o.crosshairs = !o.crosshairs;
        player_set_quote(o.crosshairs ? 20 : 21, viewed_index(), 1);
    }
    if (o.mapmode != 0 && take_function(GF_MAP_FOLLOW_MODE)) {
        mapfollowoff = !mapfollowoff;
        if (mapfollowoff) {
            // Free scrolling starts from the viewed player's position and angle, so the map does
            // not jump when following is switched off.
            const playerrec& v = playertab[viewed_index()];
            o.mapscrollx = v.prevx;
            o.mapscrolly = v.prevy;
            o.mapscrollangle = v.prevangle;
        }
        player_set_quote(83 + mapfollowoff, local_index(), 1);
    }

    bool fkeydone = false;
    if (shift_down() || alt_down()) {
        int32_t u = 0;
        // Every pressed function key is taken, but only the highest acts: F3 and F7 together give
        // u = 7. With Shift and Alt both down, Shift wins.
        for (int32_t k = 0; k < 10; k++)
            if (take_key((uint8_t)(KEY_F1 + k))) u = k + 1;
        if (u) {
            if (shift_down()) {
                shifted_function_key(u);
                return;
            }
            if (alted_function_key(u)) return;
            fkeydone = true;
        }
    }
    if (!fkeydone && !shift_down() && !alt_down()) plain_function_keys();

    // Escape is left untouched while the player looks through a camera sprite.
    if (o.mapmode != 0 && me.camerasprite == -1 && take_key(K_ESCAPE)) {
        lastmapmode = (uint8_t)o.mapmode;
        o.mapmode = 0;
        mapfollowoff = 0;
        apply_view_window_size();
    }
    if (take_function(GF_AUTORUN)) {
        o.runmode = !o.runmode;
        player_set_quote(85 + o.runmode, local_index(), 1);
    }
    if (take_function(GF_MAP)) {
        if (lastmapmode != 0 && lastmapmode != o.mapmode) {
            o.mapmode = lastmapmode;
            lastmapmode = 0;
        } else {
            o.mapmode = (uint8_t)((o.mapmode + 1) % 3);
            lastmapmode = o.mapmode;
        }
        palettetinted = 1;
        apply_view_window_size();
    }
    if (take_key(KEY_F11)) {
        // Runs through 0 to 56 in steps of 8, backwards with Shift, and wraps at both ends: 56
        // goes to 0, and 0 with Shift goes to 56.
        o.screengamma += shift_down() ? -8 : 8;
        if (o.screengamma > 56) o.screengamma = 0;
        if (o.screengamma < 0) o.screengamma = 56;
        apply_brightness(o.screengamma / 4, palette_for_palptr(me.palptr));
        // The quote numbers lie in two ranges: gamma 0 to 32 gives 29 to 33, and 40 to 56 gives 96
        // to 98.
        player_set_quote(o.screengamma < 40 ? 29 + o.screengamma / 8 : 91 + o.screengamma / 8, local_index(), 1);
    }
}
