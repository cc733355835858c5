// The menu engine: the frame around the screens, the menu selection with its
// remembered rows, the cursor probe (keys with repeat, mouse wheel, motion and
// buttons), the slider, the save-slot frame and the start of a program quit.
// Called once per drawn frame by the frame overlays and the attract loop.
#include <cstring>

#include "menus/menu_local.h"
#include "menus/menus.h"

#include "engine_hooks.h"
#include "hud/hud_layers.h"
#include "net/mmulti.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/screen.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "shell/program.h"
#include "sim/pending.h"
#include "sim/waiting_calls.h"
#include "sound/soundglue.h"
#include "tables.h"
#include "tiles.h"
#include "timer.h"
#include "view/view.h"

// Keeps the state shared by the menu screens and does the work they have in common. On a frame
// with the menu open, run_menu_frame latches the mouse buttons, then runs the screen of shownmenu.
// The screen calls menu_cursor, which moves menurow and answers with a coded result, and may then
// call draw_menu_slider, which reads the mouse motion the cursor call has just stored. Changing
// screens goes mainly through select_menu, which also picks the starting row.
int32_t shownmenu = 0;
int16_t menurow = 0;
int16_t menurowmain = 0, menurowingame = 0, menurowsaves = 0;
int16_t menushownslot = -1;
// Nonzero makes menu_cursor report left and right keys as a choice, and lets a held mouse button
// through on every frame instead of once.
int16_t menusideways = 0;
int16_t menubuttons = 0;
int16_t menucursorshade = 0;
// The clocks hold the time of the last move in each direction. menumousey adds up over frames
// until a move clears it, unlike menumousex, which starts from zero at each cursor call.
int32_t menuupclock = 0, menudownclock = 0, menuupdelay = 50, menudowndelay = 50, menumousey = 0;
int32_t quittimeout = 0;
int16_t skillsound = -1;
// Menu sounds go through this pointer, so it can be redirected; null silences them.
int32_t (*menusoundhook)(int32_t) = emit_sound_global;

int32_t menu_shown() { return shownmenu; }
int32_t menu_row_shown() { return menurow; }

void menu_sound(int32_t sound) {
    if (menusoundhook) menusoundhook(sound);
}

namespace {
// Held state of the up and down inputs: the clock alone cannot tell a press
// at timer clock 0 from a release.
bool upheld = false, downheld = false;
int32_t menumousex = 0;   // this frame's horizontal mouse motion

constexpr uint8_t KEY_ENTER = 0x1C, KEY_KPENTER = 0x68, KEY_SPACE = 0x39, KEY_UP = 0x5A, KEY_KP8 = 0x48,
                  KEY_PGUP = 0x63, KEY_DOWN = 0x6A, KEY_KP2 = 0x50, KEY_PGDN = 0x64, KEY_LEFT = 0x6B,
                  KEY_KP4 = 0x4B, KEY_RIGHT = 0x6C, KEY_KP6 = 0x4D;
constexpr int16_t TILE_CURSOR = 2813, TILE_CURSORWIDTH = 2820, TILE_SLIDERBAR = 2489, TILE_SLIDERKNOB = 2490,
                  TILE_SLOTFRAME = 2495, TILE_SLOTSIDE = 2496, TILE_SLOTEDGE = 2494;
constexpr int16_t TILE_SHOWNSAVE = 9213;

bool mouse_controller() { return controllertype == CONTROLLER_MOUSE || controllertype == CONTROLLER_JOYSTICK_MOUSE; }

// The mask wraps angles outside 0..2047, negative ones included, back into the table.
int32_t sine(int32_t a) { return sinelookup[a & 2047]; }

// One direction's key repeat: true when the held inputs move the cursor now
// (a new press at once, then after `delay` ticks: 50 after a release, 10 once
// repeating). A move clears the vertical mouse motion and plays sound 0.
bool repeat_move(bool pressed, bool& held, int32_t& clock, int32_t& delay) {
    // A release restores the long first delay, so the next press moves at once and then waits 50
    // ticks again.
    if (!pressed) {
        delay = 50;
        clock = 0;
        held = false;
        return false;
    }
    // Measured before clock is overwritten below. A key held from clock 1000 moves at 1000, 1050,
    // 1060, 1070 and so on.
    const bool repeat = held && timerclock - clock >= delay;
    if (held && !repeat) return false;
    if (repeat) delay = 10;
    // Mouse travel past the threshold counts as a press. Without this clearing it would stay
    // pressed and the cursor would run on after the mouse had stopped.
    menumousey = 0;
    menu_sound(0);
    clock = timerclock;
    held = true;
    return true;
}
}  // namespace

void reset_menu_state() {
    shownmenu = 0;
    menurow = menurowmain = menurowingame = menurowsaves = 0;
    menushownslot = -1;
    menusideways = menubuttons = menucursorshade = 0;
    menuupclock = menudownclock = 0;
    menuupdelay = menudowndelay = 50;
    menumousey = menumousex = 0;
    upheld = downheld = false;
    quitrequested = 0;
    quittimeout = 0;
    skillsound = -1;
    menu_reset_screen_state();
}

int32_t mul_div_64(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return 0;
    // The product is formed in 64 bits because two 16.16 factors overflow 32: 65536 * 65536 is
    // already 2^32. The quotient is truncated toward zero.
    return (int32_t)((int64_t)a * b / c);
}

void draw_menu_tile(int32_t x, int32_t y, int16_t tile, int32_t shade, uint8_t palette, uint32_t flags, int16_t angle,
                    int32_t zoom) {
    int32_t cx1, cy1, cx2, cy2;
    hud_screen_clip(&cx1, &cy1, &cx2, &cy2);
    // zoom is a 16.16 factor on top of menuscale: 65536 leaves menuscale as it is, 32768 halves
    // it.
    show_screen_sprite(hud_menu_x(x), hud_menu_y(y), mul_div_64(menuscale, zoom, 65536), angle, tile, shade, palette,
                       flags | hud_layer_aspect(LAYER_MENU), cx1, cy1, cx2, cy2);
}

void select_menu(int32_t menu) {
    shownmenu = menu;
    // These screens keep menurow and menushownslot, so the row and slot picked in the list survive
    // into the question about them.
    if (menu >= MENU_LOADCONFIRM && menu <= MENU_LOADFAILED) return;
    if (menu == MENU_TITLE) menurow = menurowmain;
    else if (menu == MENU_GAME) menurow = menurowingame;
    else if (menu == MENU_SKILL) menurow = 1;
    else if (menu >= 300 && menu <= 399) menurow = menurowsaves;
    else menurow = 0;
    menushownslot = -1;
}

void resume_single_play() {
    // what was pressed on the menu was the menu's: it must not act as taps in
    // the level's first tic
    clear_input_taps();
    // Single play outside demomode 2 samples input again. Setting timerclock to lastticclock
    // leaves no elapsed ticks between the two, so time spent in the menu is not counted as game
    // time.
    if (gameoptions.gameplayercount < 2 && gameoptions.demomode != 2) {
        inputsampling = 1;
        timerclock = lastticclock;
    }
}

void open_menu_from_key(int32_t menu, int16_t row) {
    stop_voices_and_unlock_sounds();
    playertab[myconnectindex].modebits |= MODE_MENU;
    if (gameoptions.gameplayercount < 2 && gameoptions.demomode != 2) {
        inputsampling = 0;
        timerclock = lastticclock;
    }
    select_menu(menu);
    // Must follow select_menu, which would otherwise overwrite the row with its own remembered or
    // default one.
    menurow = row;
    menushownslot = -1;
}

void open_load_menu_for_player(int16_t player) {
    // Other players' requests are ignored; the menu belongs to the local machine.
    if (player != myconnectindex) return;
    select_menu(MENU_QUICKLOAD);
    menurow = 0;
    // This is the space key. Left set, menu_cursor would take the same press as a confirmation of
    // row 0.
    keystate[0x39] = 0;
    menushownslot = -1;
}

void menu_latch_mouse_buttons() {
    if (mouse_controller()) {
        const int16_t bits = (int16_t)(mousebuttons & 0x7F);
        // The first frame of a press passes the raw bits. While it stays down they are shifted out
        // of reach: left button 1 becomes 64, which no menu test reads, yet the value is nonzero,
        // so the press is still known as old. A release gives 0 and arms the next press. With
        // menusideways set the raw bits pass each frame, which dragging a slider needs.
        if (menubuttons == 0 || menusideways) menubuttons = bits;
        else menubuttons = (int16_t)(bits ? bits << 6 : 0);   // a held button acts once
        mousebuttons &= (uint16_t)~0x18u;                      // a wheel step counts once
    } else {
        menubuttons = 0;
    }
}

void run_menu_frame() {
    net_receive_game_packets();
    // Must precede the screen, whose cursor reads menubuttons. It also runs with the menu closed,
    // so a button already held when the menu opens counts as old.
    menu_latch_mouse_buttons();
    playerrec& me = playertab[myconnectindex];
    if (!(me.modebits & MODE_MENU)) {
        if (tilelock[TILE_SHOWNSAVE] > 1) tilelock[TILE_SHOWNSAVE] = 1;
        return;
    }
    me.modebits &= (uint8_t)~MODE_TYPING;
    me.quotetimer = 0;
    // The angle runs from 0 to 2032 in 128 ticks, one full turn of the table, so the cursor's
    // brightness pulses smoothly around shade 4.
    menucursorshade = (int16_t)(4 - (sine((timerclock & 127) * 16) >> 11));
    apply_view_window_size();
    run_menu_screen();
    // The mode is tested again because the screen may just have closed the menu. The view window
    // is then set up anew and the chase camera restarts from the present clock.
    if (!(playertab[myconnectindex].modebits & MODE_MENU)) {
        apply_view_window_size();
        chasecamclock = timerclock;
        chasecamdist = 65536;
    }
}

int32_t menu_cursor(int32_t x, int32_t y, int32_t spacing, int32_t rows) {
    return menu_cursor_scaled(x, y, spacing, rows, 65536);
}

// Returns the chosen row (0 or more), -1 for escape, or -(row + 2) when nothing was chosen: row 0
// gives -2, row 3 gives -5. Callers recover the row with -(r + 2). A choice is tested before
// escape, and escape before the sideways keys.
int32_t menu_cursor_scaled(int32_t x, int32_t y, int32_t spacing, int32_t rows, int32_t scale) {
    // Cleared first so that a slider does not act on old motion when no mouse is in use.
    menumousex = 0;
    if (mouse_controller()) {
        controlrec c{};
        input_read_controls(&c);
        menumousey += c.forward + c.spare1;
        menumousex = c.turn;
    }
    const bool wheelup = (menubuttons & 0x08) != 0, wheeldown = (menubuttons & 0x10) != 0;
    const bool up = keystate[KEY_UP] || keystate[KEY_KP8] || keystate[KEY_PGUP] || menumousey < -1024 || wheelup;
    const bool down =
        keystate[KEY_DOWN] || keystate[KEY_KP2] || keystate[KEY_PGDN] || menumousey > 1024 || wheeldown;
    if (rows < 1) rows = 1;
    // Moving up from row 0 wraps to the last row.
    if (repeat_move(up, upheld, menuupclock, menuupdelay)) menurow = (int16_t)(menurow <= 0 ? rows - 1 : menurow - 1);
    if (!up) keystate[KEY_UP] = keystate[KEY_KP8] = keystate[KEY_PGUP] = 0;
    if (repeat_move(down, downheld, menudownclock, menudowndelay)) menurow = (int16_t)(menurow + 1);
    if (!down) keystate[KEY_DOWN] = keystate[KEY_KP2] = keystate[KEY_PGDN] = 0;
    // Wraps a move past the last row to the top, and also catches a remembered row that is too
    // large for this screen.
    if (menurow >= rows || menurow < 0) menurow = 0;

    // the spinning cursor(s)
    const int32_t zoom = scale;
    const int32_t ry = y + spacing * menurow - 4;
    const uint32_t flags = SS_DESIGNSPACE | SS_NOVIEWCLIP;
    const int32_t frame = (timerclock >> 3);
    // x 160 marks a centred screen, which gets a cursor on both sides. The right one plays its
    // seven frames backwards: at frame 1 the left shows picture 1 and the right picture 6. A frame
    // lasts 8 ticks.
    if (x == 160) {
        draw_menu_tile(270, ry, (int16_t)(TILE_CURSOR + 6 - (frame + 6) % 7), menucursorshade, 0, flags, 0, zoom);
        draw_menu_tile(50, ry, (int16_t)(TILE_CURSOR + frame % 7), menucursorshade, 0, flags, 0, zoom);
    } else {
        draw_menu_tile(x - tilewidth[TILE_CURSORWIDTH] - 4, ry, (int16_t)(TILE_CURSOR + frame % 7), menucursorshade, 0,
                       flags, 0, zoom);
    }

    if (keystate[KEY_ENTER] || keystate[KEY_KPENTER] || keystate[KEY_SPACE] || (menubuttons & 1)) {
        if (shownmenu != MENU_SKILL) menu_sound(2);
        // Cleared so that one press is not taken again by the next frame or the next screen.
        keystate[KEY_ENTER] = keystate[KEY_KPENTER] = keystate[KEY_SPACE] = 0;
        return menurow;
    }
    if (keystate[KEY_ESCAPE] || (menubuttons & 2)) {
        menusideways = 0;
        keystate[KEY_ESCAPE] = 0;
        menu_sound(243);
        return -1;
    }
    // The keys stay set here, because the caller or draw_menu_slider still has to read which way
    // to go.
    if (menusideways && (keystate[KEY_LEFT] || keystate[KEY_KP4] || keystate[KEY_RIGHT] || keystate[KEY_KP6] ||
                         ((menubuttons & 1) && (menumousex > 128 || menumousex < -128))))
        return menurow;
    return -(menurow + 2);
}

// Call it after menu_cursor in the same frame, since menumousex comes from there. The value is
// kept within 0..64, even on an inactive row.
void draw_menu_slider(int32_t x, int32_t y, int32_t* value, int32_t step, bool active, uint8_t palette) {
    if (active) {
        const bool left = keystate[KEY_LEFT] || keystate[KEY_KP4] || ((menubuttons & 1) && menumousex < -256);
        const bool right = keystate[KEY_RIGHT] || keystate[KEY_KP6] || ((menubuttons & 1) && menumousex > 256);
        if (left) {
            *value -= step;
            keystate[KEY_LEFT] = keystate[KEY_KP4] = 0;
            menu_sound(0);
        } else if (right) {
            *value += step;
            keystate[KEY_RIGHT] = keystate[KEY_KP6] = 0;
            menu_sound(0);
        }
    }
    if (*value < 0) *value = 0;
    if (*value > 64) *value = 64;
    const uint32_t flags = SS_DESIGNSPACE | SS_NOVIEWCLIP;
    draw_menu_tile(x + 22, y - 5, TILE_SLIDERBAR, 0, palette, flags);
    // A negative step mirrors the slider: value 0 sits at x + 65 and value 64 at x + 1, the
    // reverse of a positive step. Left lowers the value by step, so a negative step raises it and
    // the knob still moves left.
    const int32_t knobx = step < 0 ? x - *value + 65 : x + *value + 1;
    draw_menu_tile(knobx, y - 1, TILE_SLIDERKNOB, 0, palette, flags);
}

void draw_save_slot_list() {
    const uint32_t flags = SS_DESIGNSPACE | SS_NOVIEWCLIP;
    for (int32_t i = 0; i < SAVESLOTS; i++) draw_menu_tile(251, 56 + 12 * i, TILE_SLOTFRAME, 24, 0, flags);
    draw_menu_tile(22, 97, TILE_SLOTSIDE, 24, 0, flags);
    // The same side and edge pictures serve twice, turned by angle; 2048 is a full turn, so 1024
    // is half and 512 a quarter.
    draw_menu_tile(180, 97, TILE_SLOTSIDE, 24, 0, flags, 1024);
    draw_menu_tile(99, 50, TILE_SLOTEDGE, 24, 0, flags, 512);
    draw_menu_tile(103, 144, TILE_SLOTEDGE, 24, 0, flags, 1536);
    for (int32_t i = 0; i < SAVESLOTS; i++) draw_small_text_layered(224, 48 + 12 * i, savetitles[i], 2, 0x1A);
}

// In a network level this has to be called repeatedly: the first call files the request, later
// ones watch the timeout.
void begin_program_quit() {
    pump_sdl_events();
    clear_key_states();
    if (netplayercount < 2) quit_program(" ");
    // Outside a level there is no running game to leave in step, so the others are told and the
    // program quits directly.
    if (!(playertab[myconnectindex].modebits & MODE_LEVELRUNNING)) {
        net_send_leave_notice();
        quit_program(" ");
    }
    if (!quitrequested) {
        quitrequested = 1;
        // A request made at clock 500 is given up on the first call after 620.
        quittimeout = timerclock + 120;
        menu_sound(21);
    } else if (timerclock > quittimeout) {
        quit_program("Timed out.");
    }
}

void wait_for_skill_sound() {
    // The sound plays out before the level loads; a voice that never ends (no
    // audio progress) is given up after two seconds of real time.
    const uint64_t start = plat_counter_ns();
    while (skillsound >= 0 && sound_voice_count(skillsound) > 0 && plat_counter_ns() - start < 2000000000ull) {
        // The frame loop stands still during this wait, so ended voices and system events are
        // handled here; the sleep keeps the loop from spinning.
        process_ended_sound_voices();
        pump_sdl_events();
        plat_sleep_ms(10);
    }
    skillsound = -1;
}
