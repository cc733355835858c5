// The options menu and its set-up screens (menus 200 and 700..707): game
// options, sound and music, mouse with its buttons and digital axes, key
// bindings of the 55 game functions, video (resolution with a pending apply,
// full screen, detail, screen size, brightness, frame cap) and the HUD layer
// presets. Most changes apply at once; the setup file writes them at exit.
// Called by the menu dispatch once per frame while one of these menus shows.
#include <cstdio>
#include <cstring>

#include "menus/menu_local.h"
#include "menus/menus.h"

#include "config/config.h"
#include "fx_man.h"
#include "hud/hud_layers.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "shell/startup_calls.h"
#include "sim/levelentry.h"
#include "sim/pending.h"
#include "sim/waiting_calls.h"
#include "sound/soundglue.h"
#include "tables.h"
#include "timer.h"
#include "view/view.h"

// Index into menumodes of the resolution shown in the video menu. While menumodepending is 1 it
// may differ from the running mode; find_current_mode brings it back in step.
int32_t menumodeindex = 0;
int32_t menumodepending = 0;
// Key column under the cursor on the keyboard screen: 0 edits key1 of a keymap entry, 1 edits
// key2.
int32_t keycolumn = 0;
// The function waiting for its new key, stored as its number plus one, so 0 can mean that none
// waits. Function 0 is held as 1.
int32_t keywaiting = 0;
// The last frame cap above 0, kept so that Enter on the frame cap row can switch the cap off and
// later bring the same value back.
int32_t maxfpsremembered = 240;

namespace {
constexpr uint8_t KEY_LEFT = 0x6B, KEY_KP4 = 0x4B, KEY_RIGHT = 0x6C,
                  KEY_KP6 = 0x4D, KEY_DEL = 0x5F;
constexpr int32_t ROWX = 40, ROWY = 43, ROWSPACING = 16, VALUEX = 240, PROBEX = 46;
// Must stay in ascending order, with 0 (no cap) first: video_menu takes the first larger entry for
// a right press and the last smaller one for a left press.
constexpr int32_t fpssteps[] = {0, 30, 60, 75, 100, 120, 144, 165, 200, 240, 300, 360, 500, 1000};
constexpr int32_t FPSSTEPS = sizeof fpssteps / sizeof fpssteps[0];

// Row 3 lies at 43 + 16 * 3 = 91. The sliders of the sound and mouse menus pass such heights as
// plain numbers, so a change of ROWY or ROWSPACING must reach them too.
int32_t row_y(int32_t row) { return ROWY + ROWSPACING * row; }
void row(int32_t r, const char* label, bool grey = false) { draw_menu_text(ROWX, row_y(r), grey ? 1 : 0, label); }
void value(int32_t r, const char* text, bool grey = false, int32_t x = VALUEX) {
    draw_menu_text(x, row_y(r), grey ? 1 : 0, text);
}
const char* onoff(bool on) { return on ? "ON" : "OFF"; }
void hint(const char* text, int32_t y = 158) { draw_big_text_layered(160, y, text, 0, 0x1A); }

// A left or right press this frame, taken: -1, 1 or 0.
int side_press() {
    // Both keys of a direction are cleared together, so one press counts once, and a second call
    // in the same frame sees nothing more of it. Left is tested first; with both directions down,
    // right stays set for a later call.
    if (keystate[KEY_LEFT] || keystate[KEY_KP4]) {
        keystate[KEY_LEFT] = keystate[KEY_KP4] = 0;
        return -1;
    }
    if (keystate[KEY_RIGHT] || keystate[KEY_KP6]) {
        keystate[KEY_RIGHT] = keystate[KEY_KP6] = 0;
        return 1;
    }
    return 0;
}

// Demo mode 2 does not count as a network game, even with more than one player.
bool network_game() { return gameoptions.gameplayercount > 1 && gameoptions.demomode != 2; }
bool mouse_controller() { return controllertype == CONTROLLER_MOUSE || controllertype == CONTROLLER_JOYSTICK_MOUSE; }

// The row is set after select_menu, so the row asked for stands whatever select_menu does with
// menurow.
void back_to(int32_t menu, int16_t r) {
    select_menu(menu);
    menurow = r;
}

// ---- 200: options ----
void find_current_mode() {
    // Index 0 is the fallback when no listed mode has the screen's size. The loop runs to the end,
    // so the last of several equal sizes wins.
    menumodeindex = 0;
    for (int32_t i = 0; i < menumodecount; i++)
        if (menumodes[i].width == screenwidth && menumodes[i].height == screenheight) menumodeindex = i;
}

void options_menu() {
    draw_menu_title("OPTIONS");
    const bool level = in_level();
    // Inside a level the record row can do no more than end a running recording, so it is grey
    // unless one runs. Outside a level the same row flips recorddemo for later.
    const bool recordgrey = level && gameoptions.demomode != 1;
    menusideways = 0;
    // menu_cursor gives -1 to leave the menu or the number of a chosen row; other answers fall to
    // the default and just redraw. The other screens here read it the same way.
    const int32_t r = menu_cursor(PROBEX, ROWY, ROWSPACING, 6);
    switch (r) {
        case -1: select_menu(level ? MENU_GAME : MENU_TITLE); return;
        case 0: select_menu(MENU_GAMEOPTIONS); return;
        // The keyboard list shows seven functions on either side of the cursor, so opening on row
        // 7 fills the window from function 0 to 14.
        case 1: back_to(MENU_KEYBOARD, 7); return;
        case 2: select_menu(MENU_MOUSE); return;
        case 3: select_menu(MENU_SOUND); return;
        case 4:
            // The lists are rebuilt first because find_current_mode searches them. Clearing the
            // pending flag drops a choice left unapplied on an earlier visit.
            make_mode_lists();
            menumodepending = 0;
            find_current_mode();
            select_menu(MENU_VIDEO);
            return;
        case 5:
            if (level) {
                if (gameoptions.demomode == 1) finish_demo_recording();
            } else {
                gameoptions.recorddemo = gameoptions.recorddemo == 1 ? 0 : 1;
            }
            break;
        default: break;
    }
    static const char* const rows[6] = {"GAME OPTIONS", "SETUP KEYBOARD", "SETUP MOUSE",
                                        "SETUP SOUND",  "SETUP VIDEO",    "RECORD"};
    for (int32_t i = 0; i < 6; i++) row(i, rows[i], i == 5 && recordgrey);
    value(5, onoff(gameoptions.recorddemo == 1), recordgrey);
}

// ---- 702: game options ----
void game_options() {
    draw_menu_title("GAME OPTIONS");
    menusideways = 0;
    const int32_t r = menu_cursor(PROBEX, ROWY, ROWSPACING, 7);
    gameoptionsrec& o = gameoptions;
    switch (r) {
        case -1: back_to(MENU_OPTIONS, 0); return;
        case 0: o.shadows = !o.shadows; break;
        // A tilt of 2, shown as FULL, goes to 0 on the first press; after that the row switches
        // between 0 and 1. This row does not set 2.
        case 1: o.tilt = o.tilt ? 0 : 1; break;
        case 2: o.showcinematics = !o.showcinematics; break;
        case 3:
            o.hideweapon = !o.hideweapon;
            apply_view_window_size();
            break;
        case 4: o.weaponautoswitch = !o.weaponautoswitch; break;
        case 5:
            // Steps between 1 and 2: 0 gives 0 % 2 + 1 = 1, 1 gives 2, and 2 gives 1 again. A
            // nonzero autoaimauth locks the row and greys it.
            if (autoaimauth == 0) o.autoaimmode = (o.autoaimmode % 2) + 1;
            break;
        case 6: select_menu(MENU_LOCK); return;
        default: break;
    }
    row(0, "SHADOWS");
    value(0, onoff(o.shadows));
    row(1, "SCREEN TILTING");
    value(1, o.tilt == 2 ? "FULL" : onoff(o.tilt));
    row(2, "CINEMATICS");
    value(2, onoff(o.showcinematics));
    row(3, "WEAPON MODEL");
    // The field holds the opposite of the label, so hideweapon 0 shows ON. The weapon switch row
    // below is reversed in the same way.
    value(3, onoff(o.hideweapon == 0));
    row(4, "WEAPON SWITCH");
    value(4, onoff(o.weaponautoswitch == 0));
    const char* aim = o.autoaimmode == 1   ? "AUTOAIM BULLET ONLY"
                      : o.autoaimmode == 2 ? "AUTOAIM REGULAR FULL"
                                           : "AUTOAIM DISABLED BY HOST";
    row(5, aim, autoaimauth != 0);
    row(6, "PARENTAL LOCK");
}

// ---- 700: sound ----
void sound_menu() {
    draw_menu_title("SETUP SOUNDS");
    const bool nodevice = fxdevice == FXDEVICE_NONE;
    // Worked out before the cursor runs. Switching the sound off shows OFF on its own row in this
    // frame, while the rows that depend on it turn grey in the next.
    const bool soundon = !nodevice && soundtoggle;
    // Music is also blocked by uart8250flag during a network game, even when a music device is
    // present.
    const bool musicblocked = musicdevice == FXDEVICE_NONE || (uart8250flag && network_game());
    const bool musicon = !musicblocked && musictoggle;
    // Set before menu_cursor, from the row the cursor was on, so that left and right go to a
    // slider that is in use. Rows 2 and 3 have no case in the switch, since draw_menu_slider
    // changes their values.
    menusideways = (int16_t)((menurow == 2 && soundon) || (menurow == 3 && musicon));
    const int32_t r = menu_cursor(PROBEX, ROWY, ROWSPACING, 8);
    switch (r) {
        case -1: back_to(MENU_OPTIONS, 3); return;
        case 0:
            if (!nodevice) {
                soundtoggle = !soundtoggle;
                // Clearing the flag alone would leave voices that are already playing, so they are
                // stopped here.
                if (!soundtoggle) stop_voices_and_unlock_sounds();
            }
            break;
        case 1:
            if (!musicblocked) {
                musictoggle = !musictoggle;
                if (musictoggle) call_resume_menu_music();
                else call_stop_music();
            }
            break;
        case 4:
            if (soundon) voicetoggle = !voicetoggle;
            break;
        case 5:
            if (soundon) ambiencetoggle = !ambiencetoggle;
            break;
        case 6:
            if (soundon) {
                reversestereo = !reversestereo;
                // The flag is handed to the sound library at once, so the change is heard without
                // a restart of the sound.
                FX_SetSwapChannels(reversestereo);
            }
            break;
        case 7:
            if (soundon) opponentsoundtoggle = !opponentsoundtoggle;
            break;
        default: break;
    }
    // The slider works in quarters of the volume: 255 becomes 63, and a move to 62 stores 248.
    int32_t v = fxvolume / 4;
    draw_menu_slider(247, 75, &v, 4, menurow == 2 && soundon, soundon ? 0 : 1);
    // Compares with the volume rounded down to a multiple of 4, not with the volume itself. At 255
    // both sides are 252 while the slider rests, so merely drawing the menu does not turn 255 into
    // 252.
    if (v * 4 != fxvolume / 4 * 4) {
        fxvolume = v * 4;
        FX_SetMasterLevel(fxvolume);
    }
    v = musicvolume / 4;
    draw_menu_slider(247, 91, &v, 4, menurow == 3 && musicon, musicon ? 0 : 1);
    if (v * 4 != musicvolume / 4 * 4) {
        musicvolume = v * 4;
        call_set_music_volume(musicvolume);
    }
    row(0, "SOUND", nodevice);
    value(0, onoff(soundtoggle), nodevice);
    row(1, "MUSIC", musicblocked);
    value(1, onoff(musictoggle), musicblocked);
    row(2, "SOUND VOLUME", !soundon);
    row(3, "MUSIC VOLUME", !musicon);
    row(4, "VASK TALK", !soundon);
    value(4, onoff(voicetoggle), !soundon);
    row(5, "AMBIENCE", !soundon);
    value(5, onoff(ambiencetoggle), !soundon);
    row(6, "FLIP STEREO", !soundon);
    value(6, onoff(reversestereo), !soundon);
    row(7, "OPPONENT SOUND", !soundon);
    value(7, onoff(opponentsoundtoggle), !soundon);
}

// ---- 701: mouse ----
void mouse_menu() {
    draw_menu_title("SETUP MOUSE");
    const bool mouse = mouse_controller();
    // The two sensitivity rows are sliders and need left and right for themselves.
    menusideways = (int16_t)(menurow == 0 || menurow == 1);
    const int32_t r = menu_cursor(PROBEX, ROWY, ROWSPACING, 8);
    switch (r) {
        case -1: back_to(MENU_OPTIONS, 2); return;
        case 2:
            if (mouse) {
                mouseaimingmode = !mouseaimingmode;
                // Going from HELD to TOGGLE starts with aiming off; otherwise the state left by
                // the held button would stay on as if it had been toggled.
                if (!mouseaimingmode) mouseaimactive = 0;
            }
            break;
        case 3:
            // Aiming can be switched here in TOGGLE mode alone. In HELD mode the row is grey and a
            // press on it does nothing.
            if (mouse && !mouseaimingmode) mouseaimactive = !mouseaimactive;
            break;
        case 4:
            if (mouse) gameoptions.mouseaimingflipped = !gameoptions.mouseaimingflipped;
            break;
        case 5: set_input_grab(!inputgrabbed); break;
        case 6: select_menu(MENU_MOUSEBUTTONS); return;
        case 7: select_menu(MENU_DIGITALAXES); return;
        default: break;
    }
    // The slider moves a copy, and the setter is called when the copy comes back changed, so a
    // resting slider does not set the sensitivity again in each frame.
    int32_t v = mousesensitivityx;
    draw_menu_slider(247, 43, &v, 1, menurow == 0, 0);
    if (v != mousesensitivityx) input_set_mouse_sensitivity_x(v);
    v = mousesensitivityy;
    draw_menu_slider(247, 59, &v, 1, menurow == 1, 0);
    if (v != mousesensitivityy) input_set_mouse_sensitivity_y(v);
    row(0, "X SENSITIVITY");
    row(1, "Y SENSITIVITY");
    row(2, "MOUSE AIM TYPE", !mouse);
    value(2, mouseaimingmode ? "HELD" : "TOGGLE", !mouse);
    row(3, "MOUSE AIMING", !mouse || mouseaimingmode);
    value(3, onoff(mouseaimactive), !mouse || mouseaimingmode);
    row(4, "MOUSE AIMING FLIP", !mouse);
    value(4, onoff(gameoptions.mouseaimingflipped), !mouse);
    row(5, "MOUSE CURSOR");
    value(5, inputgrabbed ? "TAKEN" : "FREE'D");
    row(6, "BUTTON SETUP...");
    row(7, "DIGITAL AXES SETUP...");
    if (menurow == 5) hint("*** SHORTCUT: ALT-M ***");
}

// ---- the dark panel of the binding screens ----
void draw_key_panel() {
    int32_t cx1, cy1, cx2, cy2;
    // The left and right limits come from the screen clip; the upper and lower ones are worked out
    // from the design rows, to cut the tile down to the height of the list.
    hud_screen_clip(&cx1, &cy1, &cx2, &cy2);
    // design rows 30..164 in screen rows
    const int64_t top = ((int64_t)hud_menu_y(30) * screenheight / 200) >> 16;
    // The product needs 64 bits: a 16.16 value of 164 is 10747904, and times 1080 rows it passes
    // the 32-bit range. Divided by 200 and shifted, that case gives row 885.
    const int64_t bottom = ((int64_t)hud_menu_y(164) * screenheight / 200) >> 16;
    show_screen_sprite(hud_menu_x(160), hud_menu_y(100), mul_div_64(menuscale, 32, 1), 0, TILE_KEYPANEL, 8, 0,
                       MENUFLAGS | hud_layer_aspect(LAYER_MENU), cx1, (int32_t)top, cx2, (int32_t)bottom);
}

// A game function's name as the menus show it ("Move_Forward" -> "MOVE FORWARD").
void function_label(int32_t f, char* out, size_t size) {
    // Numbers outside the table, such as the -1 of an unbound button, give "..." instead of
    // reading past its ends.
    const char* name = f >= 0 && f < NUMGAMEFUNCTIONS ? gamefuncnames[f] : "...";
    size_t i = 0;
    // Stops one character early to keep room for the closing zero, so a long name is cut short.
    // The size must be at least 1.
    for (; name[i] && i + 1 < size; i++) {
        const char c = name[i] == '_' ? ' ' : name[i];
        out[i] = c >= 'a' && c <= 'z' ? (char)(c - 32) : c;
    }
    out[i] = 0;
}

const char* key_label(uint8_t key) {
    // Key 0 means that no key is bound. A key without a name shows the same dots.
    const char* n = key ? key_name_for_scancode(key) : nullptr;
    return n ? n : "...";
}

// Passes both keys of the function to the input code. It has to follow each change of keymap, or
// the screen would show a key that the game does not yet use.
void rebind(int32_t f) { input_bind_function_keys(f, keymap[f].key1, keymap[f].key2); }

// ---- 703: keyboard ----
void keyboard_menu() {
    draw_menu_title("SETUP KEYBOARD");
    draw_key_panel();
    // While a key is awaited menu_cursor is not called, so Enter, the arrows and Escape reach the
    // capture below instead of moving or closing the menu.
    if (keywaiting) {
        const int32_t f = keywaiting - 1;
        if (anykeyflag) {
            anykeyflag = 0;
            const uint8_t k = lastscancode;
            // A code of 0x80 or more is refused before it can index keystate, and the key must
            // still be down. If either test fails, the wait goes on until the next key event.
            if (k < 0x80 && keystate[k]) {
                // Escape ends the wait and leaves the old binding, so it cannot be bound on this
                // screen.
                if (k != KEY_ESCAPE) {
                    if (keycolumn == 0) keymap[f].key1 = k;
                    else keymap[f].key2 = k;
                    rebind(f);
                    menu_sound(0);
                }
                keywaiting = 0;
                // Without this the key just bound would also act as a menu key in the next frame:
                // a newly bound Enter would start another wait.
                clear_key_states();
            }
        }
    } else {
        menusideways = 1;
        // The cursor stands at x 200 for the first key column and at 262 for the second, matching
        // the columns drawn below.
        const int32_t r = menu_cursor_scaled(200 + 62 * keycolumn, 97, 0, NUMGAMEFUNCTIONS, 20000);
        if (r == -1) {
            menusideways = 0;
            back_to(MENU_OPTIONS, 1);
            return;
        }
        // Delete is tested before the cursor's answer and unbinds the marked column alone; the
        // function's other key stays.
        if (keystate[KEY_DEL]) {
            keystate[KEY_DEL] = 0;
            if (keycolumn == 0) keymap[menurow].key1 = 0;
            else keymap[menurow].key2 = 0;
            rebind(menurow);
            menu_sound(243);
        } else if (r >= 0) {
            // With menusideways set, a chosen row can come from a left or right press as well as
            // from Enter. side_press tells them apart: a side key changes column, no side key
            // means Enter and starts the wait.
            if (side_press() != 0) {
                keycolumn ^= 1;
            } else {
                keywaiting = r + 1;
                // The Enter that began the wait must be gone before the next frame, or it would be
                // taken at once as the new key.
                clear_key_states();
                anykeyflag = 0;
            }
        }
    }
    // A window of 15 functions with the cursor's row fixed at y 87, from 31 at the top to 143 at
    // the bottom. Near either end of the list the missing rows stay blank, so the list moves and
    // the cursor does not.
    for (int32_t d = -7; d <= 7; d++) {
        const int32_t f = menurow + d;
        if (f < 0 || f >= NUMGAMEFUNCTIONS) continue;
        const int32_t y = 87 + 8 * d;
        char label[40];
        function_label(f, label, sizeof label);
        const int32_t shade = d == 0 ? 0 : 12;
        draw_big_text_layered(5, y, label, shade, 0x1A);
        for (int32_t c = 0; c < 2; c++) {
            // The awaited key blinks: it is left out while bit 64 of the clock is set, which is 64
            // of every 128 ticks.
            const bool blinkoff = d == 0 && keywaiting && c == keycolumn && (timerclock & 64);
            if (blinkoff) continue;
            draw_big_text_layered(200 + 62 * c, y, key_label(c == 0 ? keymap[f].key1 : keymap[f].key2),
                                  d == 0 && c == keycolumn ? 0 : shade, 0x1A);
        }
    }
    hint(keywaiting ? "*** HIT A NEW KEY ***" : "*** HIT ENTER OR DEL KEY ***", 155);
}

// ---- 704, 705: mouse buttons and digital axes ----
void step_function(int32_t* f, int step) {
    // The choices form a ring from -1 (none) to the last function: one step left from -1 gives the
    // last function, and one step right from the last gives -1.
    int32_t v = *f + step;
    if (v < -1) v = NUMGAMEFUNCTIONS - 1;
    if (v >= NUMGAMEFUNCTIONS) v = -1;
    *f = v;
}

void device_binding_menu(bool buttons) {
    draw_menu_title(buttons ? "SETUP MOUSE" : "DIGITAL AXES");
    draw_key_panel();
    static const char* const buttonnames[NUMMOUSEBUTTONS] = {" Left",      " Right",   " Middle", " Wheel up",
                                                             " Wheel down", " (Extra)", " (Extra)"};
    static const char* const axisnames[4] = {"X left", "X right", "Y up", "Y down"};
    const int32_t rows = buttons ? NUMMOUSEBUTTONS : 4;
    // Gives the place where a row's function number is stored, so both screens share the code
    // below. For the axes, row 3 ("Y down") is axis 3 / 2 = 1, direction 3 % 2 = 1.
    auto binding = [&](int32_t r) -> int32_t* {
        return buttons ? &mousebuttonfuncs[r] : &digitalaxisfuncs[r / 2][r % 2];
    };
    menusideways = 1;
    const int32_t r = menu_cursor_scaled(19, 53, 8, rows, 32768);
    if (r == -1) {
        menusideways = 0;
        back_to(MENU_MOUSE, buttons ? 6 : 7);
        return;
    }
    if (keystate[KEY_DEL]) {
        keystate[KEY_DEL] = 0;
        *binding(menurow) = -1;
        menu_sound(243);
    } else if (r >= 0) {
        const int step = side_press();
        // Enter gives no step and changes nothing here; functions are picked with left and right
        // alone.
        if (step != 0) step_function(binding(r), step);
    }
    for (int32_t i = 0; i < rows; i++) {
        char label[24];
        // The names carry their own leading space, so button 3 reads "3 Wheel up".
        if (buttons) snprintf(label, sizeof label, "%d%s", (int)i, buttonnames[i]);
        else snprintf(label, sizeof label, "%s", axisnames[i]);
        const int32_t y = 47 + 8 * i;
        const int32_t shade = i == menurow ? 0 : 12;
        draw_big_text_layered(15, y, label, shade, 0x1A);
        char fname[40];
        function_label(*binding(i), fname, sizeof fname);
        draw_big_text_layered(136, y, *binding(i) < 0 ? "..." : fname, shade, 0x1A);
    }
    hint("*** USE ARROWS OR DEL KEY ***", buttons ? 111 : 87);
}

// ---- 706: video ----
// The screen-size slider's places: 0, 4 with the extended bar, 4, 8, 12, ...
int32_t size_place() {
    // Size 4 takes two places, 1 with the extended bar and 2 without, so larger sizes move up by
    // one: 8 is place 3, 12 is place 4 and 64 is place 17. set_size_place is the reverse.
    const int32_t s = gameoptions.screensize;
    if (s <= 0) return 0;
    if (s == 4) return gameoptions.extscreensize ? 1 : 2;
    return s / 4 + 1;
}
void set_size_place(int32_t p) {
    if (p < 0) p = 0;
    if (p > 17) p = 17;   // size 64
    if (p == 0) {
        gameoptions.screensize = 0;
    } else if (p <= 2) {
        gameoptions.screensize = 4;
        // The extended bar flag is written at places 1 and 2 alone; at the other places it keeps
        // its last value.
        gameoptions.extscreensize = p == 1 ? 1 : 0;
    } else {
        gameoptions.screensize = (p - 1) * 4;
    }
}

// Run after a change of mode or of full screen: it sizes the view again, sets the brightness again
// with the player's own palette, and asks for the border and status bar to be redrawn.
void after_mode_change() {
    apply_view_window_size();
    apply_brightness(gameoptions.screengamma >> 2, palette_for_palptr(playertab[myconnectindex].palptr));
    redrawborder = redrawstatusbar = 1;
}

void video_menu() {
    draw_menu_title("VIDEO SETUP");
    if (menumodecount == 0) make_mode_lists();
    if (menumodeindex >= menumodecount) menumodeindex = menumodecount - 1;
    if (menumodeindex < 0) menumodeindex = 0;
    const bool lowres = screenheight <= 200;
    menusideways = (int16_t)(menurow == 0 || menurow == 3 || menurow == 4 || menurow == 6);
    const int32_t r = menu_cursor(PROBEX, ROWY, ROWSPACING, 8);
    const int side = r == 0 || r == 3 || r == 6 ? side_press() : 0;   // the brightness slider reads its own keys
    switch (r) {
        case -1: back_to(MENU_OPTIONS, 4); return;
        case 0:
            if (menumodecount > 0 && side != 0) {
                // Adding the count keeps the sum from going below zero: with 10 modes, left from
                // index 0 gives (0 - 1 + 10) % 10 = 9. The screen itself does not change until
                // Enter.
                menumodeindex = (menumodeindex + side + menumodecount) % menumodecount;
                menumodepending = 1;
            } else if (side == 0 && menumodecount > 0) {
                const menumoderec& m = menumodes[menumodeindex];
                // Enter applies the shown mode if it is usable and differs from the running one. A
                // negative answer means the mode was not entered, so the follow-up work is
                // skipped; the pending mark goes in either case.
                if (m.usable && (m.width != screenwidth || m.height != screenheight) &&
                    enter_video_mode(m.width, m.height) >= 0) {
                    after_mode_change();
                    // The index is found again from the real screen size, since the mode now
                    // running may not be the entry that was picked.
                    find_current_mode();
                }
                menumodepending = 0;
            }
            break;
        case 1:
            flip_fullscreen_mode();
            after_mode_change();
            find_current_mode();
            break;
        case 2: gameoptions.detail = !gameoptions.detail; break;
        case 3:
            if (side != 0) {
                // the slider is reversed: right makes the view bigger (a smaller size)
                set_size_place(size_place() - side);
                hud_layout_frag_bar();
                apply_view_window_size();
                redrawborder = redrawstatusbar = 1;
            }
            break;
        case 5:
            // Flips bit 0 and leaves the other bits of showfps as they are; the row shows that bit
            // alone.
            gameoptions.showfps ^= 1;
            apply_view_window_size();
            break;
        case 6:
            if (side == 0) {
                // Enter switches the cap off and remembers it, or brings the remembered one back,
                // with 240 as the fallback.
                if (maxfps > 0) {
                    maxfpsremembered = maxfps;
                    set_frame_rate_limit(0);
                } else {
                    set_frame_rate_limit(maxfpsremembered > 0 ? maxfpsremembered : 240);
                }
            } else {
                // Right takes the next larger step: 144 gives 165, and a value between steps such
                // as 90 gives 100. Above 1000 nothing is found and next stays 0, which switches
                // the cap off.
                int32_t next = 0;
                if (side > 0) {
                    for (int32_t i = 0; i < FPSSTEPS; i++)
                        if (fpssteps[i] > maxfps) {
                            next = fpssteps[i];
                            break;
                        }
                } else {
                    // Left from no cap starts at 1000. Otherwise it takes the next smaller step,
                    // so 90 gives 75 and 30 gives 0, the cap switched off.
                    next = 1000;
                    if (maxfps > 0)
                        for (int32_t i = FPSSTEPS - 1; i >= 0; i--)
                            if (fpssteps[i] < maxfps) {
                                next = fpssteps[i];
                                break;
                            }
                }
                set_frame_rate_limit(next);
                if (next > 0) maxfpsremembered = next;
                menu_sound(0);
            }
            break;
        case 7:
            if (!lowres) select_menu(MENU_HUD);
            return;
        default: break;
    }
    if (r == 4 || menurow == 4) {
        int32_t g = gameoptions.screengamma;
        // The slider is live only with the cursor on its row; the other branch draws it without
        // taking keys. The value is applied when it changes, at a quarter of its scale, so 40 sets
        // brightness 10.
        draw_menu_slider(247, row_y(4), &g, 8, menurow == 4, 0);
        if (g != gameoptions.screengamma) {
            gameoptions.screengamma = g;
            apply_brightness(g >> 2, palette_for_palptr(playertab[myconnectindex].palptr));
        }
    } else {
        int32_t g = gameoptions.screengamma;
        draw_menu_slider(247, row_y(4), &g, 8, false, 0);
    }
    // A copy made for drawing: the slider is inactive and its result is dropped, because case 3
    // above changes the size. Larger sizes are drawn as 64, the end of the scale.
    int32_t size = gameoptions.screensize > 64 ? 64 : gameoptions.screensize;
    draw_menu_slider(247, row_y(3), &size, -4, false, 0);

    char text[48];
    row(0, "RESOLUTION");
    const bool differs = menumodecount > 0 && (menumodes[menumodeindex].width != screenwidth ||
                                                menumodes[menumodeindex].height != screenheight);
    if (menumodecount > 0)
        snprintf(text, sizeof text, "%d x %d", (int)menumodes[menumodeindex].width,
                 (int)menumodes[menumodeindex].height);
    else
        snprintf(text, sizeof text, "%ld x %ld", (long)screenwidth, (long)screenheight);
    // An unapplied choice blinks, left out for 32 of every 64 ticks. Once the choice is back at
    // the running size, it shows steadily although the pending flag is still set.
    if (!(menumodepending && differs && (timerclock & 32))) value(0, text, false, 190);
    row(1, "FULLSCREEN");
    value(1, onoff(fullscreen != 0));
    row(2, "DETAIL");
    value(2, gameoptions.detail ? "HIGH" : "LOW");
    row(3, "SCREEN SIZE");
    row(4, "BRIGHTNESS");
    row(5, "SHOW FPS");
    value(5, onoff(gameoptions.showfps & 1));
    row(6, "MAX FPS LIMIT");
    if (maxfps > 0) snprintf(text, sizeof text, "%d", (int)maxfps);
    else snprintf(text, sizeof text, "OFF");
    value(6, text);
    row(7, "HUD/MENU SETUP", lowres);
    switch (menurow) {
        case 0:
            if (menumodepending && differs) hint("*** HIT ENTER TO APPLY RESOLUTION ***");
            else if (lowres) hint("N/A WHEN SCREEN RESOLUTION IS 320x200");
            else if (menumodecount > 0) hint(menumodes[menumodeindex].name);
            break;
        case 1: hint("*** SHORTCUT: ALT-ENTER ***"); break;
        case 5: hint("*** SHORTCUT: TYPE VTRATE ***"); break;
        case 6: hint("*** ARROWS: SET FPS  ENTER: ON/OFF ***"); break;
        case 7:
            if (lowres) hint("N/A WHEN SCREEN RESOLUTION IS 320x200");
            break;
        default: break;
    }
}

// ---- 707: HUD and menu layers ----
struct layerrow {
    const char* label;
    // Points at the layer's own setting, so step_layer writes the new preset where the layout code
    // reads it.
    int32_t* preset;
    void (*layout)();
};
// The order matters twice: hud_menu maps its rows 3 to 7 onto entries 0 to 4, and linked stepping
// runs from the chosen entry down to 0.
const layerrow layerrows[5] = {
    {"STATUSBAR", &statusbarpreset, hud_layout_status_bar}, {"CROSSHAIR", &crosshairpreset, hud_layout_crosshair},
    {"FRAGBAR", &fragbarpreset, hud_layout_frag_bar},        {"MESSAGES", &messagespreset, hud_layout_messages},
    {"MENU", &menupreset, hud_layout_menu},
};

void step_layer(int32_t layer, int step) {
    const layerrow& l = layerrows[layer];
    int32_t p = *l.preset + step;
    // Presets stop at the ends and do not wrap. The caller must make sure that hudpresetcount is
    // above 0, or the second limit would give -1.
    if (p < 0) p = 0;
    if (p > hudpresetcount - 1) p = hudpresetcount - 1;
    *l.preset = p;
    // Run after the new preset is stored, because the layout function takes no argument.
    l.layout();
}

void hud_menu() {
    draw_menu_title("HUD/MENU SETUP");
    menusideways = (int16_t)(menurow >= 3);
    const int32_t r = menu_cursor(PROBEX, ROWY, ROWSPACING, 8);
    // The background matters when at least one of the bars is narrower than the screen and leaves
    // part of the width free.
    const bool bgusable = statusbarwidth < screenwidth || fragbarwidth < screenwidth;
    // Two frag bars fit beside each other when the screen is at least twice as wide as one: a bar
    // 640 wide needs 1280.
    const bool twobars = screenwidth >= 2 * fragbarwidth;
    switch (r) {
        case -1: back_to(MENU_VIDEO, 7); return;
        case 0:
            // With menusideways 0 the press counts without a look at the side keys; otherwise it
            // counts only if no side key was down.
            if (menusideways == 0 || side_press() == 0) {
                resolutioncontrol = (resolutioncontrol + 1) % 3;
                // Back at 0 the layers follow the screen resolution again, so their layouts are
                // worked out anew at once. Modes 1 and 2 keep the present layouts until a preset
                // is stepped.
                if (resolutioncontrol == 0) hud_update_layouts();
            }
            break;
        case 1:
            if (bgusable) {
                hudbackground = !hudbackground;
                redrawborder = redrawstatusbar = 1;
            }
            break;
        case 2:
            if (twobars) {
                fragbarlayout = !fragbarlayout;
                hud_layout_frag_bar();
            }
            break;
        default:
            if (r >= 3 && r <= 7) {
                const int step = side_press();
                // Nothing moves while the layers follow the screen, or when there are no presets.
                // The side key has been taken by then, so it does not reach other code.
                if (step != 0 && resolutioncontrol != 0 && hudpresetcount > 0) {
                    const int32_t layer = r - 3;
                    if (resolutioncontrol == 1) {
                        // linked: the chain runs menu, messages, frag bar, crosshair, status bar
                        for (int32_t l = layer; l >= 0; l--) step_layer(l, step);
                    } else {
                        step_layer(layer, step);
                    }
                    redrawborder = redrawstatusbar = 1;
                    menu_sound(2);
                }
            }
            break;
    }
    static const char* const controls[3] = {"SCREEN RES", "LINKED", "INDIVIDUAL"};
    row(0, "RES CONTROL");
    value(0, controls[resolutioncontrol >= 0 && resolutioncontrol < 3 ? resolutioncontrol : 0], false, 190);
    row(1, "BACKGROUND", !bgusable);
    value(1, hudbackground ? "ENABLED" : "DISABLED", !bgusable, 190);
    row(2, "FBAR LAYOUT", !twobars);
    value(2, fragbarlayout ? "SIDE BY SIDE" : "ORIGINAL", !twobars, 190);
    for (int32_t l = 0; l < 5; l++) {
        const bool grey = resolutioncontrol == 0;
        row(3 + l, layerrows[l].label, grey);
        const int32_t p = *layerrows[l].preset;
        // A preset outside the table shows dots instead of being used as an index.
        value(3 + l, p >= 0 && p < hudpresetcount ? hudpresets[p].name : "...", grey, 190);
    }
    switch (menurow) {
        case 0: {
            static const char* const hints[3] = {"ALL HUD/MENU RES STUCK TO SCREEN RES",
                                                 "ONE COMMON HUD/MENU RES CHOICE ALLOWED",
                                                 "DIFFERENT HUD/MENU RES CHOICE ALLOWED"};
            hint(hints[resolutioncontrol >= 0 && resolutioncontrol < 3 ? resolutioncontrol : 0]);
            break;
        }
        case 1:
            hint(!bgusable        ? "OPTION N/A WHEN MAXIMUM S&F BARS WIDTH"
                 : hudbackground ? "GREEN BACKGROUND WITH REDUCED S/F BAR"
                                 : "BETTER VISIBILITY WITH REDUCED S/F BAR");
            break;
        case 2:
            hint(!twobars         ? "FBAR WIDTH MUST BE AT LEAST HALF SCREEN"
                 : fragbarlayout ? "ALTERNATE SIDE-BY-SIDE FBARS LAYOUT"
                                 : "ORIGINAL TOP-TO-BOTTOM FBARS LAYOUT");
            break;
        default:
            if (resolutioncontrol == 0) hint("HUD/MENU RES CONTROLLED BY SCREEN RES");
            break;
    }
}
}  // namespace

void menu_reset_options_state() {
    menumodeindex = 0;
    menumodepending = 0;
    keycolumn = 0;
    keywaiting = 0;
    maxfpsremembered = 240;
}

// Runs one frame of the given menu and returns true, or returns false with nothing drawn when the
// number is not one of these screens.
bool run_options_screen(int32_t menu) {
    switch (menu) {
        case MENU_OPTIONS: options_menu(); return true;
        case MENU_GAMEOPTIONS: game_options(); return true;
        case MENU_SOUND: sound_menu(); return true;
        case MENU_MOUSE: mouse_menu(); return true;
        case MENU_KEYBOARD: keyboard_menu(); return true;
        case MENU_MOUSEBUTTONS: device_binding_menu(true); return true;
        case MENU_DIGITALAXES: device_binding_menu(false); return true;
        case MENU_VIDEO: video_menu(); return true;
        case MENU_HUD: hud_menu(); return true;
        default: return false;
    }
}
