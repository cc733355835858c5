// The frame overlays in their order, the camera-screen overlay, cloud
// panning, view tints and the palette fade. Called by the frame loop and demo
// playback once per drawn frame. Modules still to come (menus, console, chat)
// are reached through hudhooks.
#include "hud/overlays.h"

#include <cstring>

#include "actors/actor.h"
#include "fixmath.h"
#include "hud/hud_hooks.h"
#include "hud/hud_layers.h"
#include "hud/hud_messages.h"
#include "hud/statusbar.h"
#include "hud/weapon_draw.h"
#include "player/player.h"
#include "render/render.h"
#include "render/screen.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "sound/soundglue.h"
#include "sim/levelentry.h"
#include "sim/newgame.h"
#include "sim/prediction.h"
#include "sim/ticrunner.h"
#include "tables.h"
#include "timer.h"
#include "view/overview_map.h"
#include "view/view.h"
#include "world.h"

// 0 for none, 1 or 2 for the page shown. While a page is up, draw_frame_overlays draws nothing
// else and Escape closes the page instead of opening the menu.
uint8_t helppage = 0;
// Nonzero while the plain palette has to be reloaded; view_palette clears it after doing so.
uint8_t palettetinted = 0;
uint8_t menuopensoundindex = 0;
// Running pan positions in 1/64 of a ceiling pan step, so that slow drift adds up instead of being
// rounded away.
int16_t cloudpanx[CLOUDPANS], cloudpany[CLOUDPANS];
static_assert(CLOUDPANS == MAXCLOUDS);
int32_t cloudpanclock = 0;

void reset_overlay_state() {
    palettetinted = 0;
    std::memset(cloudpanx, 0, sizeof cloudpanx);
    std::memset(cloudpany, 0, sizeof cloudpany);
    cloudpanclock = 0;
}

// Loads nothing itself: the flag makes view_palette restore the palette in the next frame that has
// no tint to apply.
void hud_request_palette_reset() {
    palettetinted = 1;
    redrawstatusbar = 1;
}

namespace {
// A turn is 2048 units, and the mask wraps any angle, negative ones too: -1024 reads entry 1024.
int32_t sine(int32_t a) { return sinelookup[a & 2047]; }

bool single_player_game() { return gameoptions.gameplayercount < 2 && gameoptions.demomode != 2; }

// One bit per sector: sector 19 is bit 3 of byte 2.
void mark_sector_seen(int32_t s) {
    if (s >= 0 && s < sectorcount) sectorseenbits[s >> 3] |= (uint8_t)(1 << (s & 7));
}

// Marks the player's sector and its direct neighbours, not what lies beyond them. Bits are only
// added here, so the seen area grows as the player moves.
void mark_seen_sectors(const playerrec& p) {
    const int32_t s = p.cursector;
    if (s < 0 || s >= sectorcount) return;
    mark_sector_seen(s);
    const sectorrec& sec = sectortab[s];
    for (int32_t w = sec.firstwall; w < sec.firstwall + sec.walls && w < wallcount; w++) {
        const wallrec& wall = walltab[w];
        const int32_t n = wall.othersector;
        if (n < 0 || n >= sectorcount) continue;
        // A neighbour stays unseen if either side of the shared wall has one of the 0x71 bits, so
        // both walls must be tested.
        if (wall.cstat & 0x71) continue;
        if (wall.otherwall >= 0 && wall.otherwall < wallcount && (walltab[wall.otherwall].cstat & 0x71)) continue;
        // A sector whose ceiling value reaches its floor value has no open space, such as a shut
        // door; it is marked once it opens while the player is next to it.
        if (sectortab[n].lotag == 32767 || sectortab[n].ceilheight >= sectortab[n].floorheight) continue;
        mark_sector_seen(n);
    }
}

void pan_clouds(const playerrec& p) {
    // After a step at clock 100 the mark is 106: calls from 99 to 106 return and 107 steps again.
    // The lower bound lets panning go on at once when the clock has been set back, say to 50.
    if (timerclock <= cloudpanclock && timerclock >= cloudpanclock - 7) return;
    cloudpanclock = timerclock + 6;
    const int32_t n = cloudcount < 0 ? 0 : cloudcount > MAXCLOUDS ? MAXCLOUDS : cloudcount;
    for (int32_t i = 0; i < n; i++) {
        // The drift follows the player's view angle. Wrapping at 16 bits does not show: 65536 / 64
        // is 1024 pan steps, a multiple of the 256 that the sector's byte holds.
        cloudpanx[i] = (int16_t)(cloudpanx[i] + (sine(p.angle + 512) >> 9));
        cloudpany[i] = (int16_t)(cloudpany[i] + (sine(p.angle) >> 9));
        const int32_t s = cloudsectors[i];
        if (s < 0 || s >= sectorcount) continue;
        sectortab[s].ceilxpan = (uint8_t)(cloudpanx[i] >> 6);
        sectortab[s].ceilypan = (uint8_t)(cloudpany[i] >> 6);
    }
}

// Picks the map centre and angle from the first source that applies: free scrolling, the camera
// view, the local player's prediction in a network game, or the viewed player's last two
// positions. interp_blend must be paired with interp_restore, so do not return between them.
void draw_overhead(const playerrec& p, int32_t vp, int32_t ratio) {
    if (ratio < 0) ratio = 0;
    if (ratio > 65536) ratio = 65536;
    interp_blend(ratio);
    int32_t cx, cy;
    int16_t ang;
    if (mapfollowoff) {
        // Scrolling advances once per drawn frame, not per tic, and keeps its place in
        // gameoptions.
        gameoptions.mapscrollangle += gameoptions.mapscrollturn >> 3;
        gameoptions.mapscrollx += (int32_t)(((int64_t)sine(512 - gameoptions.mapscrollangle) * gameoptions.mapscrollspeed) >> 14);
        gameoptions.mapscrolly += (int32_t)(((int64_t)sine(-1024 - gameoptions.mapscrollangle) * gameoptions.mapscrollspeed) >> 14);
        cx = gameoptions.mapscrollx;
        cy = gameoptions.mapscrolly;
        ang = (int16_t)gameoptions.mapscrollangle;
    } else if (p.camerasprite >= 0) {
        cx = p.prevx;
        cy = p.prevy;
        ang = p.prevangle;
    } else if (vp == hud_local_player() && gameoptions.gameplayercount > 1 && gameoptions.demomode != 2 &&
               predx != 0) {
        // ratio is the 16.16 part of the tic gone by: from 1000 to 1400 at 32768 gives 1200. The
        // 64-bit product keeps long distances from overflowing.
        cx = wadd(predoldx, (int32_t)(((int64_t)wsub(predx, predoldx) * ratio) >> 16));
        cy = wadd(predoldy, (int32_t)(((int64_t)wsub(predy, predoldy) * ratio) >> 16));
        // The mask turns the difference into -1024..1023, so the map turns the short way. From
        // 2040 to 8 that is +16, not -2032, and half a tic later the angle is 2048, the same as 0.
        ang = (int16_t)(predoldang + (((((predang - predoldang - 1024) & 2047) - 1024) * ratio) >> 16));
    } else {
        cx = wadd(p.prevx, (int32_t)(((int64_t)wsub(p.locx, p.prevx) * ratio) >> 16));
        cy = wadd(p.prevy, (int32_t)(((int64_t)wsub(p.locy, p.prevy) * ratio) >> 16));
        ang = (int16_t)(p.prevangle + (((((p.angle - p.prevangle - 1024) & 2047) - 1024) * ratio) >> 16));
    }
    // Map mode 2 replaces the view, so the window is cleared and the floors go under the lines;
    // other modes draw the lines over the picture.
    if (gameoptions.mapmode == 2) {
        clear_view_window();
        draw_overhead_floor_map(cx, cy, p.mapzoom, ang);
    }
    draw_overview_map(cx, cy, p.mapzoom, ang);
    interp_restore();
    if (gameoptions.mapmode == 2) {
        const int32_t v = gameoptions.gamevolume, l = gameoptions.gamelevel;
        const bool low = gameoptions.screensize == 0;
        if (v >= 0 && v < MAXVOLUMES) draw_small_text_layered(1, low ? 188 : 153, volumenames[v], 0, 0x1A);
        const int32_t entry = v * LEVELSPERVOLUME + l;
        // The level is checked on its own as well: one past the end of its volume would still give
        // a valid entry, but the next volume's name.
        if (v >= 0 && l >= 0 && l < LEVELSPERVOLUME && entry < MAXLEVELENTRIES)
            draw_small_text_layered(1, low ? 194 : 159, levelnames[entry], 0, 0x1A);
    }
}

// Escape opens the menu only when nothing else has a claim to the key: the map, a help page, a
// camera view, the console, typing or a menu already open.
void open_menu_on_escape(playerrec& local) {
    if (!keystate[KEY_ESCAPE] || gameoptions.mapmode != 0 || helppage != 0 || local.camerasprite >= 0 ||
        hud_console_open() || (local.modebits & (MODE_MENU | MODE_TYPING)))
        return;
    if (!hudhooks.select_menu) {
        // no menu to open yet: Escape ends the game at the frame loop's next
        // pass, rather than stopping the input with nothing on screen
        local.modebits |= MODE_QUIT;
        return;
    }
    // Cleared before the menu gets its frame later in the same pass, so one press does not both
    // open the menu and act inside it.
    keystate[KEY_ESCAPE] = 0;
    stop_voices_and_unlock_sounds();
    if (hudhooks.play_sound) hudhooks.play_sound(menuopensounds[menuopensoundindex]);
    menuopensoundindex = (uint8_t)((menuopensoundindex + 1) % MENUOPENSOUNDS);
    local.modebits |= MODE_MENU;
    // Only a single-player game stops sampling input; in a network game the others play on.
    if (single_player_game()) inputsampling = 0;
    if (local.modebits & MODE_LEVELRUNNING) {
        if (hudhooks.menu_opened_in_level) hudhooks.menu_opened_in_level();
        if (hudhooks.select_menu) hudhooks.select_menu(MENU_INGAME);
    } else if (hudhooks.select_menu) {
        hudhooks.select_menu(MENU_MAIN);
    }
    viewedplayer = (int16_t)hud_local_player();
}

void draw_crosshair(const playerrec& v) {
    const int32_t e = screenheight == 240 ? 1 : 0;
    // Level sight gives 160, and a lookangle of 40 gives (320 - 20) / 2 = 150. The extra 1 at
    // height 240 changes only the rounding: a lookangle of 2 gives 160 instead of 159.
    const int32_t x = (320 + e - v.lookangle / 2) / 2;
    show_screen_sprite(x << 16, 100 << 16, crosshairscale, 0, TILE_CROSSHAIR, 0, 0,
                       SS_TRANSLUCENT | SS_DESIGNSPACE | hud_layer_aspect(LAYER_CROSSHAIR), viewleft, viewtop, viewright,
                       viewbottom);
}

// A tint wins only while no splat timer runs. A pending restore comes before the splat, which
// therefore starts one frame later; setting palettetinted in the splat branch would make fades and
// restores alternate.
void view_palette(const playerrec& v) {
    if (v.tintamount > 0 && v.screensplattimer == 0) {
        fade_palette_toward_color(v.tintred, v.tintgreen, v.tintblue, v.tintamount | 0x80);
        palettetinted = 1;
    } else if (palettetinted) {
        apply_brightness(gameoptions.screengamma >> 2, palette_for_palptr(v.palptr));
        palettetinted = 0;
    } else if (v.screensplattimer > 0) {
        // The blend keeps the low seven bits, so 128 adds no strength: a timer of 60 gives 158, a
        // weight of 30 out of 64.
        fade_palette_toward_color(0, 64, 0, (v.screensplattimer >> 1) + 128);
    }
}
}  // namespace

void blend_palette_toward_color(const uint8_t* palette, int32_t red, int32_t green, int32_t blue, int32_t amount,
                                uint8_t* out) {
    // Weight 64 reaches the target and larger ones overshoot, hence the clamp. From 10 towards 40,
    // weight 32 gives 25, while 127 gives 69, cut to 63.
    const int32_t w = amount & 127;
    // colours are 6-bit: a target or an overshoot past 63 would index past the brightness ramps
    auto clamp63 = [](int32_t c) { return c < 0 ? 0 : c > 63 ? 63 : c; };
    const int32_t target[3] = {clamp63(red), clamp63(green), clamp63(blue)};
    for (int i = 0; i < PALETTEBYTES; i++) {
        const int32_t c = palette[i], t = target[i % 3];
        out[i] = (uint8_t)clamp63(c + (((t - c) * w) >> 6));
    }
}

// Starts from the stored palette each time, not from the last blend, so repeated calls do not add
// up.
void fade_palette_toward_color(int32_t red, int32_t green, int32_t blue, int32_t amount) {
    uint8_t blended[PALETTEBYTES];
    blend_palette_toward_color(palette_for_palptr(playertab[hud_local_player()].palptr), red, green, blue, amount,
                               blended);
    apply_brightness(gameoptions.screengamma >> 2, blended);
}

void draw_camera_view_overlay(int16_t camera) {
    // An index outside the actor table counts as a working camera.
    const bool broken = camera >= 0 && camera < MAXACTORS && actortab[camera].counter != 0;
    auto pic = [](int32_t x, int32_t y, int16_t tile, int16_t angle, uint32_t flags) {
        show_screen_sprite(x << 16, y << 16, 65536, angle, tile, 0, 0, flags, viewleft, viewtop, viewright, viewbottom);
    };
    if (broken) {
        // The clock bits 8 and 16, doubled, become flag bits 0x10 and 0x20, so the static changes
        // its look every 8 ticks through four variants.
        const uint32_t flags = SS_DESIGNSPACE + 2 * (uint32_t)(timerclock & 0x18);
        // Seven by four tiles at 64-unit steps, 28 sprites, run past the right edge of the 320 x
        // 200 design space.
        for (int32_t x = 0; x <= 384; x += 64)
            for (int32_t y = 0; y <= 192; y += 64) pic(x, y, TILE_STATIC, 0, flags);
        return;
    }
    pic(24, 33, TILE_CAMERAFRAME, 0, SS_DESIGNSPACE);
    pic(294, 34, TILE_CAMERACORNER, 0, SS_DESIGNSPACE);
    pic(22, 163, TILE_CAMERACORNER, 512, SS_DESIGNSPACE | SS_YFLIP);
    pic(300, 163, TILE_CAMERACORNER, 512, SS_DESIGNSPACE);
    // The light is on for 16 clock ticks and off for the next 16.
    if (timerclock & 16) pic(46, 32, TILE_CAMERALIGHT, 0, SS_DESIGNSPACE);
}

// Later steps draw over earlier ones, and the key handling in between relies on the order: Escape
// is looked at before chat, console and menu get their turn. ratio matters only to the overhead
// map.
void draw_frame_overlays(int32_t ratio) {
    const int32_t vp = hud_viewed_player();
    playerrec& v = playertab[vp];
    playerrec& local = playertab[hud_local_player()];

    // 1. help pages stop everything else
    if (helppage == 1 || helppage == 2) {
        clear_view_window();
        int32_t cx1, cy1, cx2, cy2;
        hud_screen_clip(&cx1, &cy1, &cx2, &cy2);
        show_screen_sprite(hud_menu_x(160), hud_menu_y(100), menuscale, 0, helppage == 1 ? TILE_HELPPAGE1 : TILE_HELPPAGE2,
                           0, 0, SS_OPAQUE | SS_NOVIEWCLIP | SS_DESIGNSPACE | hud_layer_aspect(LAYER_MENU), cx1, cy1,
                           cx2, cy2);
        if (keystate[KEY_ESCAPE]) {
            // Cleared so that the same press does not open the menu in the next frame.
            keystate[KEY_ESCAPE] = 0;
            helppage = 0;
            // the paused time is skipped
            if (single_player_game()) {
                inputsampling = 1;
                // Without this the tics that passed while reading would all be due at once.
                timerclock = lastticclock;
            }
            clear_input_taps();   // keys pressed over the help pages do not act in the level
            apply_view_window_size();
        }
        return;
    }
    // 2. sectors the viewed player sees, for the overhead map
    mark_seen_sectors(v);
    // 3. the first-person pictures, clouds and the overhead map
    if (gameoptions.viewcamera == -1) {
        // The full map hides the first-person picture, so weapon, camera overlay and cloud panning
        // are skipped.
        if (gameoptions.mapmode != 2) {
            if (v.camerasprite >= 0) {
                draw_camera_view_overlay(v.camerasprite);
            } else {
                draw_held_weapon(vp);
                if (v.chasecam == 0) draw_mask_corner_overlay();
            }
            pan_clouds(v);
        }
        if (gameoptions.mapmode > 0) draw_overhead(v, vp, ratio);
    }
    // 4.
    sbar_draw();
    hud_draw_messages();
    // 5.
    open_menu_on_escape(local);
    // 6.
    if (local.camerasprite < 0 && gameoptions.mapmode == 0 && gameoptions.crosshairs && gameoptions.viewcamera == -1)
        draw_crosshair(v);
    // 7.
    if (local.modebits & MODE_TYPING) {
        // Chat, console and menu share the keyboard: typing shuts out the other two, and an open
        // console shuts out the menu. The console state is asked after its keys ran, so closing it
        // gives the menu this very frame.
        if (hudhooks.run_chat_frame) hudhooks.run_chat_frame();
    } else {
        if (hudhooks.run_console_keys) hudhooks.run_console_keys();
        if (!hud_console_open() && hudhooks.run_menu_frame) hudhooks.run_menu_frame();
    }
    if (hudhooks.draw_console) hudhooks.draw_console();
    // 8.
    const bool deathmatch = gameoptions.gameplayercount > 1 && gameoptions.matchmode != 1;
    if (matchwinner >= 0 && matchwinner < MAXPLAYERS && deathmatch && (local.modebits & MODE_LEVELRUNNING) &&
        !(local.modebits & MODE_MENU)) {
        char text[WINNERMESSAGELEN];
        format_winner_message(matchwinner, text);
        // With the console open the text moves down from row 88 to 126.
        const int32_t y = hud_console_open() ? 126 : 88;
        draw_big_text_layered(160, y, text, 0, 0x401A);
        draw_big_text_layered(160, y + 12, "RESTART MAP OR PRESS ESC TO EXIT", 8, 0x401A);
    }
    // 9.
    if (gameoptions.gamepaused == 1 && !(local.modebits & MODE_MENU))
        draw_menu_text(160, hud_console_open() ? 120 : 100, 0, "GAME PAUSED");
    // 10.
    if (gameoptions.showcoordinates) debug_draw_coordinates();
    // 11.
    view_palette(v);
}
