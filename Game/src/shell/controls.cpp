// Game-function input layer and local controls (see controls.h): function
// names and bindings, the device sampler, and the local input record of a tic.
// Main thread only. The tic pacing calls read_local_controls once per tic.
#include "shell/controls.h"

#include <SDL/SDL.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <span>

#include "config/config.h"
#include "engine_hooks.h"
#include "hud/hud_hooks.h"
#include "hud/hud_messages.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "player/playertic.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "sim/prediction.h"
#include "tables.h"
#include "timer.h"
#include "view/view.h"
#include "world.h"

const char* const gamefuncnames[NUMGAMEFUNCTIONS] = {
    "Move_Forward", "Move_Backward", "Turn_Left", "Turn_Right", "Strafe", "Fire", "Open", "Run", "AutoRun",
    "Jump", "Crouch", "Look_Up", "Look_Down", "Look_Left", "Look_Right", "Strafe_Left", "Strafe_Right",
    "Aim_Up", "Aim_Down", "Weapon_1", "Weapon_2", "Weapon_3", "Weapon_4", "Weapon_5", "Weapon_6", "Weapon_7",
    "Weapon_8", "Weapon_9", "Weapon_10", "Inventory", "Inventory_Left", "Inventory_Right", "Holo_Vask",
    "Jetpack", "NightVision", "MedKit", "TurnAround", "SendMessage", "Map", "Shrink_Screen", "Enlarge_Screen",
    "Center_View", "Holster_Weapon", "Show_Opponents_Weapon", "Map_Follow_Mode", "See_Coop_View",
    "Mouse_Aiming", "Toggle_Crosshair", "Steroids", "Quick_Kick", "Next_Weapon", "Previous_Weapon",
    "Hide_Weapon", "Auto_Aim", "Console",
};
static_assert(std::size(gamefuncnames) == NUMGAMEFUNCTIONS);

keymaprec keymap[NUMGAMEFUNCTIONS];
uint64_t mousebuttonmask = 0, mousedirectionmask = 0, joybuttonmask = 0, joyhatmask = 0;

int32_t controllertype = CONTROLLER_MOUSE;
int32_t mouseaimingmode = 0;
int32_t mouseaimactive = 0;
int32_t joystickenabled = 0;

inputrec localinput{};
int32_t turnremainder = 0;
int32_t lookremainder = 0;
int32_t lastsampleclock = 0;
int32_t turnheldtime = 0;

uint8_t quitrequested = 0;
int32_t netsavestate = 0, netsaveop = 0, netsaveslot = 0;
int32_t conveyorpushx = 0, conveyorpushy = 0;
int32_t mapfollowoff = 0;

namespace {
constexpr int32_t MOUSEBUTTONS = 7, JOYHATS = 6, JOYAXES = 6, JOYBUTTONS = 32;
constexpr uint32_t WHEELBITS = 0x18;   // the driver's wheel up and wheel down button bits
static_assert(JOYHATS <= JOYHATPRESSES, "the driver keeps hat presses for every hat read");
static_assert(MOUSEBUTTONS == NUMMOUSEBUTTONS && JOYBUTTONS == NUMJOYBUTTONS && JOYHATS == NUMJOYHATS);
constexpr int32_t TURNUNIT = 64, LOOKUNIT = 186;
constexpr int32_t QUOTE_MOUSEAIM_OFF = 44;   // 45: on
constexpr int32_t QUOTE_AUTOAIM = 103;


// Previous device states, for presses and releases.
uint32_t prevmousebuttons = 0;
uint32_t prevjoybuttons = 0;
uint32_t prevmousedirections = 0;   // bit 0 left, 1 right, 2 up, 3 down
uint8_t prevhats[JOYHATS] = {};
int32_t prevmouseaimkey = 0;

playerrec& local_player() {
    int p = myconnectindex >= 0 && myconnectindex < MAXPLAYERS ? myconnectindex : 0;
    return playertab[p];
}

void default_read_mouse(int32_t* dx, int32_t* dy, uint32_t* buttons) {
    if (!mouseready) {
        *dx = *dy = 0;
        *buttons = 0;
        return;
    }
    *dx = int16_t(mousedx * 4);
    *dy = int16_t(mousedy * 4);
    *buttons = mousebuttons | take_mouse_button_taps();   // a click between two reads counts once
    mousedx = mousedy = 0;
    // A wheel step counts once. While a menu is shown it is the menu's (one
    // notch, one row): it stays for the menu's own read of the buttons, which
    // comes later in the frame than the tic sampler's and demo playback's
    // reads, and no game function acts on it as well.
    if (local_player().modebits & MODE_MENU)
        *buttons &= ~WHEELBITS;
    else
        mousebuttons &= uint16_t(~WHEELBITS);
}

void default_read_joystick(joystickstate* s) {
    *s = {};
    if (!joystickhandle) return;
    s->present = 1;
    SDL_JoystickUpdate();
    int hats = SDL_JoystickNumHats(joystickhandle), axes = SDL_JoystickNumAxes(joystickhandle),
        buttons = SDL_JoystickNumButtons(joystickhandle);
    for (int h = 0; h < JOYHATS && h < hats; h++) s->hats[h] = SDL_JoystickGetHat(joystickhandle, h);
    for (int a = 0; a < JOYAXES && a < axes; a++) s->axes[a] = SDL_JoystickGetAxis(joystickhandle, a);
    for (int b = 0; b < JOYBUTTONS && b < buttons; b++)
        if (SDL_JoystickGetButton(joystickhandle, b)) s->buttons |= 1u << b;
}

controls_devices devices{default_read_mouse, default_read_joystick};

// Down now, or pressed and released since the last tic sample (key 0 is "no key").
bool key_held_or_tapped(uint8_t key) { return key && key < 128 && (keystate[key] || keytapped[key]); }

uint64_t function_bit(int32_t f) { return f >= 0 && f < NUMGAMEFUNCTIONS ? uint64_t(1) << f : 0; }

int32_t saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < -INT32_MAX ? -INT32_MAX : int32_t(v); }

int32_t clamp(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Device buttons act as the functions bound to them (funcs[i] for bit i): a
// function goes down when its button is pressed and up when it is let go, so
// a function the game took (input_clear_function) waits for the next press
// instead of acting again every tic the button stays down. Releases go first:
// a function bound to one button let go and another pressed in the same poll
// stays down.
void follow_buttons(uint64_t& mask, uint32_t now, uint32_t before, std::span<const int32_t> funcs) {
    for (size_t i = 0; i < funcs.size(); i++)
        if ((before & ~now) >> i & 1) mask &= ~function_bit(funcs[i]);
    for (size_t i = 0; i < funcs.size(); i++)
        if ((now & ~before) >> i & 1) mask |= function_bit(funcs[i]);
}

int32_t sine(int32_t angle) { return sinelookup[angle & 2047]; }

int32_t console_is_open() { return display_console_open(); }

void apply_view_window() { apply_view_window_size(); }
}  // namespace

int32_t scaled_axis(int32_t v, float scale) {
    float p = float(v) * scale;
    if (std::isnan(p)) return 0;
    if (p > 2147483647.0f) return INT32_MAX;
    if (p < -2147483647.0f) return -INT32_MAX;
    return int32_t(p);
}

void controls_set_devices(const controls_devices& d) {
    devices.read_mouse = d.read_mouse ? d.read_mouse : default_read_mouse;
    devices.read_joystick = d.read_joystick ? d.read_joystick : default_read_joystick;
}


int32_t input_function_active(int32_t n) {
    if (n < 0 || n >= NUMGAMEFUNCTIONS) return 0;
    // Key 0 is "no key": the keyboard layer can set its state for an unknown
    // extended code, which must not switch on every unbound function.
    const keymaprec& k = keymap[n];
    if (key_held_or_tapped(k.key1) || key_held_or_tapped(k.key2)) return 1;
    uint64_t bit = function_bit(n);
    if ((controllertype == CONTROLLER_MOUSE || controllertype == CONTROLLER_JOYSTICK_MOUSE) &&
        ((mousebuttonmask | mousedirectionmask) & bit))
        return 1;
    if ((controllertype == CONTROLLER_JOYSTICK || controllertype == CONTROLLER_JOYSTICK_MOUSE) &&
        ((joybuttonmask | joyhatmask) & bit))
        return 1;
    return 0;
}

void input_bind_function_keys(int32_t n, int32_t key1, int32_t key2) {
    if (n < 0 || n >= NUMGAMEFUNCTIONS) return;
    if (key1 < 0 || key1 > 127) key1 = 0;
    if (key2 < 0 || key2 > 127) key2 = 0;
    if (key1 == KEY_ESCAPE || key2 == KEY_ESCAPE) {
        console_log("Discarding ESCAPE key for function : %s\n", gamefuncnames[n]);
        // One Escape is refused; "Escape" "Escape" keeps the second, as the
        // setup files written with that rule hold it.
        if (key1 == KEY_ESCAPE) key1 = 0;
        else key2 = 0;
    }
    keymap[n].key1 = uint8_t(key1);
    keymap[n].key2 = uint8_t(key2);
    keymap[n].bound = (key1 || key2) ? 1 : 0;
}

void input_clear_function(int32_t n) {
    if (n < 0 || n >= NUMGAMEFUNCTIONS) return;
    for (uint8_t key : {keymap[n].key1, keymap[n].key2})
        if (key < 128) keystate[key] = keytapped[key] = 0;
    uint64_t keep = ~function_bit(n);
    mousebuttonmask &= keep;
    mousedirectionmask &= keep;
    joybuttonmask &= keep;
    joyhatmask &= keep;
}

void input_set_mouse_sensitivity_x(int32_t v) { mousesensitivityx = v; }

void input_set_mouse_sensitivity_y(int32_t v) { mousesensitivityy = v; }

void input_read_controls(controlrec* c) {
    *c = {};
    pump_sdl_events_in_frame();

    int32_t dx = 0, dy = 0;
    uint32_t buttons = 0;
    devices.read_mouse(&dx, &dy, &buttons);
    int64_t turn = int64_t(dx) * mousesensitivityx, strafe = 0, forward = 0, look = 0;
    if (controllertype != CONTROLLER_JOYSTICK) {
        int64_t v = int64_t(dy) * mousesensitivityy * 2;
        if (mouseaimactive)
            look += v;
        else
            forward += v;
    }

    follow_buttons(mousebuttonmask, buttons, prevmousebuttons, mousebuttonfuncs);
    prevmousebuttons = buttons;

    // The four directions (left, right, up, down) act as buttons: one goes
    // down when the mouse starts moving that way and up when it stops (a turn
    // from right to left keeps a function bound to both).
    const uint32_t directions = (dx < 0 ? 1u : 0u) | (dx > 0 ? 2u : 0u) | (dy < 0 ? 4u : 0u) | (dy > 0 ? 8u : 0u);
    const int32_t directionfuncs[4] = {digitalaxisfuncs[0][0], digitalaxisfuncs[0][1], digitalaxisfuncs[1][0],
                                       digitalaxisfuncs[1][1]};
    follow_buttons(mousedirectionmask, directions, prevmousedirections, directionfuncs);
    prevmousedirections = directions;

    if (joystickenabled) {
        joystickstate js{};
        devices.read_joystick(&js);
        if (js.present) {
            // SDL's update in the poll posts an event for each change it
            // found. Handled now, those presses go with this poll's state;
            // left for a later pump, they would come back to the next poll as
            // presses made since, and hold a tap for a second tic.
            pump_sdl_events_in_frame();
            // A press released since the last poll counts once, and this poll
            // takes it, whoever reads: a later read sees only the stick.
            js.buttons |= joybuttonpresses;
            joybuttonpresses = 0;
            for (int32_t h = 0; h < JOYHATS; h++) {
                js.hats[h] |= joyhatpresses[h];
                joyhatpresses[h] = 0;
            }
            for (int32_t h = 0; h < JOYHATS; h++) {
                follow_buttons(joyhatmask, js.hats[h], prevhats[h], joyhatfuncs[h]);
                prevhats[h] = js.hats[h];
            }
            for (int32_t a = 0; a < JOYAXES; a++) {
                int32_t v = js.axes[a];
                if ((v < 0 ? -v : v) < joyaxisdeadzones[a]) v = 0;
                int64_t add = scaled_axis(v, joyaxisscales[a]);
                switch (joyaxiskinds[a]) {
                case JOYAXIS_TURNING: turn += add; break;
                case JOYAXIS_STRAFING: strafe += add; break;
                case JOYAXIS_LOOKING: look += add; break;
                case JOYAXIS_MOVING: forward += add; break;
                default: break;
                }
            }
            follow_buttons(joybuttonmask, js.buttons, prevjoybuttons, joybuttonfuncs);
            prevjoybuttons = js.buttons;
        }
    }
    c->turn = saturate(turn);
    c->strafe = saturate(strafe);
    c->forward = saturate(forward);
    c->look = saturate(look);
}

void reset_local_controls() {
    localinput = {};
    turnremainder = lookremainder = 0;
    lastsampleclock = timerclock;
    turnheldtime = 0;
    mousebuttonmask = mousedirectionmask = joybuttonmask = joyhatmask = 0;
    prevmousebuttons = prevjoybuttons = prevmousedirections = 0;
    memset(prevhats, 0, sizeof prevhats);
    prevmouseaimkey = 0;
}

namespace {
// The local record of one tic (read_local_controls).
void build_local_input() {
    playerrec& p = local_player();
    controlrec c;
    input_read_controls(&c);
    // the look keys stay on this machine: the player tic reads them directly
    locallookleft = input_function_active(GF_LOOK_LEFT) ? 1 : 0;
    locallookright = input_function_active(GF_LOOK_RIGHT) ? 1 : 0;

    bool consoleopen = console_is_open() != 0;
    if ((p.modebits & (MODE_MENU | MODE_TYPING)) || (gameoptions.gamepaused && !keystate[KEY_PAUSE]) ||
        consoleopen) {
        localinput.turn = localinput.horizchange = 0;
        localinput.xvel = localinput.yvel = 0;
        // With the console open the buttons are cleared as in the menus: a
        // fire key held when the console opened must not keep firing.
        localinput.buttons = uint32_t(quitrequested ? 1 : 0) << 26;
        return;
    }

    int32_t elapsed = timerclock - lastsampleclock;
    lastsampleclock = timerclock;

    int32_t aimkey = input_function_active(GF_MOUSE_AIMING);
    if (mouseaimingmode) {
        mouseaimactive = aimkey;
    } else if (aimkey && !prevmouseaimkey) {
        mouseaimactive = !mouseaimactive;
        player_set_quote(QUOTE_MOUSEAIM_OFF + mouseaimactive, myconnectindex, 1);
    }
    prevmouseaimkey = aimkey;

    if (input_function_active(GF_AUTO_AIM) && autoaimauth == 0) {
        gameoptions.autoaimmode = (gameoptions.autoaimmode % 2) + 1;
        static const char* const modenames[] = {"OFF", "BULLET ONLY", "NORMAL (FULL)"};
        int32_t m = gameoptions.autoaimmode;
        snprintf(quotetexts[QUOTE_AUTOAIM], QUOTELEN, "AUTOAIM %s", modenames[m >= 0 && m <= 2 ? m : 0]);
        apply_view_window();
        // shown with Messages off too; a kill message keeps its time
        player_set_quote(QUOTE_AUTOAIM, hud_viewed_player(), 1);
        input_clear_function(GF_AUTO_AIM);
    }

    if (netsavestate == 1) {
        netsavestate = 0;
        localinput.buttons = BIT_NETSAVE | (uint32_t(netsaveop & 1) << NETSAVEOPSHIFT) |
                             (uint32_t(netsaveslot & 15) << NETSAVESLOTSHIFT);
        return;
    }

    uint32_t bits = 0;
    auto set = [&bits](bool on, uint32_t bit) {
        if (on) bits |= bit;
    };
    set(input_function_active(GF_JUMP), BIT_JUMP);
    set(input_function_active(GF_CROUCH), BIT_CROUCH);
    set(input_function_active(GF_FIRE), BIT_FIRE);
    set(input_function_active(GF_AIM_UP), BIT_AIM_UP);
    set(input_function_active(GF_AIM_DOWN), BIT_AIM_DOWN);
    set(input_function_active(GF_RUN), BIT_RUN);
    set(gameoptions.autoaimmode == 2, BIT_AUTOAIM);
    set(gameoptions.weaponautoswitch != 0, BIT_WEAPONAUTOSWITCH);
    // the last held in this order decides
    static constexpr struct {
        int32_t function, weapon;
    } weaponkeys[] = {
        {GF_WEAPON_1, 1}, {GF_WEAPON_2, 2}, {GF_WEAPON_3, 3}, {GF_WEAPON_4, 4}, {GF_WEAPON_5, 5},
        {GF_WEAPON_6, 6}, {GF_PREVIOUS_WEAPON, 11}, {GF_NEXT_WEAPON, 12}, {GF_WEAPON_7, 7},
        {GF_WEAPON_8, 8}, {GF_WEAPON_9, 9}, {GF_WEAPON_10, 10},
    };
    uint32_t weapon = 0;
    for (const auto& w : weaponkeys)
        if (input_function_active(w.function)) weapon = uint32_t(w.weapon);
    bits |= weapon << WEAPONBITSHIFT;
    set(input_function_active(GF_STEROIDS), BIT_STEROIDS);
    set(input_function_active(GF_LOOK_UP), BIT_LOOK_UP);
    set(input_function_active(GF_LOOK_DOWN), BIT_LOOK_DOWN);
    set(input_function_active(GF_NIGHTVISION), BIT_NIGHTVISION);
    if (input_function_active(GF_MEDKIT)) {
        bool allowed = true;
        if (gameoptions.gitdatmdk) {
            int32_t strength = p.spriteindex >= 0 && p.spriteindex < MAXSPRITES ? spritetab[p.spriteindex].extravalue : 0;
            allowed = strength < maxplayerhealth && p.firstaid != 0;
        }
        set(allowed, BIT_MEDKIT);
    }
    set(input_function_active(GF_CENTER_VIEW), BIT_CENTER_VIEW);
    set(input_function_active(GF_HOLSTER_WEAPON), BIT_HOLSTER);
    set(input_function_active(GF_INVENTORY_LEFT), BIT_INVENTORY_LEFT);
    set(keystate[KEY_PAUSE] != 0, BIT_PAUSE);
    set(input_function_active(GF_QUICK_KICK), BIT_QUICK_KICK);
    set(mouseaimactive != 0, BIT_MOUSEAIM);
    set(input_function_active(GF_HOLO_VASK), BIT_HOLO);
    set(input_function_active(GF_JETPACK), BIT_JETPACK);
    set(quitrequested != 0, BIT_QUIT);
    set(input_function_active(GF_INVENTORY_RIGHT), BIT_INVENTORY_RIGHT);
    set(input_function_active(GF_TURNAROUND), BIT_TURNAROUND);
    set(input_function_active(GF_OPEN), BIT_OPEN);
    set(input_function_active(GF_INVENTORY), BIT_INVENTORY);
    set(key_held_or_tapped(KEY_ESCAPE), BIT_ESCAPE);
    localinput.buttons = bits;

    if (input_function_active(GF_HIDE_WEAPON)) {
        gameoptions.hideweapon = !gameoptions.hideweapon;
        apply_view_window();
        input_clear_function(GF_HIDE_WEAPON);
    }

    bool running = input_function_active(GF_RUN) || gameoptions.runmode;
    int32_t step = running ? 80 : 40, turnstep = running ? 30 : 15;

    int32_t sum = saturate(int64_t(turnremainder) + c.turn);
    int32_t t = input_function_active(GF_STRAFE) ? 0 : sum / TURNUNIT;
    turnremainder = sum % TURNUNIT;

    int32_t s = -c.strafe >> 6;
    // Forward motion of the mouse (without aiming) and of a "moving" stick
    // axis drives walking the way the strafe field drives strafing.
    int32_t f = -c.forward >> 6;
    int32_t h = 0;

    bool lookdevice = (controllertype == CONTROLLER_JOYSTICK || controllertype == CONTROLLER_JOYSTICK_MOUSE)
                          ? joystickenabled != 0
                          : mouseaimactive != 0;
    if (lookdevice) {
        int32_t lsum = saturate(int64_t(lookremainder) + c.look);
        int32_t q = lsum / LOOKUNIT;
        if (gameoptions.mouseaimingflipped) q = -q;
        h = q >= 0 ? q + 1 : q;
        lookremainder = lsum % LOOKUNIT;
    }

    bool left = input_function_active(GF_TURN_LEFT), right = input_function_active(GF_TURN_RIGHT);
    if (input_function_active(GF_STRAFE)) {
        if (left) s += step;
        if (right) s -= step;
    } else if (left || right) {
        turnheldtime = saturate(int64_t(turnheldtime) + elapsed);
        int32_t amount = turnheldtime < tickrate / 8 ? 5 : turnstep;
        if (left) t -= amount;
        if (right) t += amount;
    } else {
        turnheldtime = 0;
    }
    if (input_function_active(GF_STRAFE_LEFT)) s += step;
    if (input_function_active(GF_STRAFE_RIGHT)) s -= step;
    if (input_function_active(GF_MOVE_FORWARD)) f += step;
    if (input_function_active(GF_MOVE_BACKWARD)) f -= step;

    f = clamp(f, -80, 80);
    s = clamp(s, -80, 80);
    t = clamp(t, -127, 127);
    h = clamp(h, -127, 127);

    if (gameoptions.mapmode && mapfollowoff) {
        gameoptions.mapscrollspeed = f;
        gameoptions.mapscrollturn = t;
        localinput.turn = localinput.horizchange = 0;
        localinput.xvel = localinput.yvel = 0;
        return;
    }

    int16_t a = netplayercount > 1 ? predang : p.angle;
    int32_t xv = ((sine(a + 512) * f) >> 9) + ((sine(a) * s) >> 9) + conveyorpushx;
    int32_t yv = ((sine(a - 512) * s) >> 9) + ((sine(a) * f) >> 9) + conveyorpushy;
    localinput.xvel = int16_t(xv);
    localinput.yvel = int16_t(yv);
    localinput.turn = int8_t(t);
    localinput.horizchange = int8_t(h);
}
}  // namespace

void read_local_controls() {
    build_local_input();
    // Every tap has had its tic, whichever way the record was built.
    clear_input_taps();
}
