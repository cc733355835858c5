// Events and the PC keyboard picture: SDL key events become set-1 scancode
// bytes fed one at a time to the byte handler, which keeps `keystate`; mouse
// motion and buttons, the window chords, joystick start and stop.
// Called by the frame loop, present_frame, wait loops, menus and the input layer.
//
// The press latch. A machine that draws slowly pumps the event queue seldom,
// and a key pressed and released between two pumps would go down and up in
// one pump: nobody would ever see it down. So key and mouse-button changes
// pass through `offer`, which applies a change at once or defers it, in
// order, to a later pump. Invariants:
//  1. The changes are applied in the order SDL delivered them: once one is
//     deferred, every later one queues behind it (`deferred`), so the key
//     state is always a state the keyboard really was in.
//  2. A read window runs from one pump_sdl_events to the next. The game has
//     had "one chance to see" a press when a whole read window has passed with
//     it applied: the frame loop and every wait loop read the keys once per
//     window (present_frame pumps at the end of each frame). A press applied by
//     pump_sdl_events may be released from the next pump_sdl_events on; one
//     applied inside a window (pump_sdl_events_in_frame: the tic sampler, text
//     entry, menus; or process_one_event) from the one after, since readers
//     earlier in that frame have already looked.
//  3. At most one key other than Shift, Ctrl and Alt goes down per window, so
//     `lastscancode` and `anykeyflag` (text entry, the console, key binding)
//     see every key typed, in order, one a window.
//  4. A key the game clears stays cleared: a deferred release finds it up, and
//     clear_key_states drops the deferred key changes and every tap (what
//     arrived before a screen took over is forgotten, as a pump and clear
//     always did). Deferred mouse-button changes are applied there instead,
//     so no button sticks.
//  5. The tic sampler reads the keys only once per game tic, which may be
//     several frames apart: a press released before the sampler saw it (and
//     not cleared by the game, nor read as a character by wait_for_key_ascii)
//     is kept in `keytapped` until the sampler calls clear_input_taps;
//     likewise `mousebuttonstapped`, and `joybuttonpresses` and
//     `joyhatpresses` for the joystick buttons and hats the input layer
//     polls. The device taps are taken by the input layer's next read of the
//     device (take_mouse_button_taps), whoever reads: a reader that polls
//     without tics (the local keys in demo playback, the menus) would
//     otherwise see the button held for ever after one click.
//  6. A reader that must see every press of a key, whoever else takes the
//     key first (the cheat prefix: the tic sampler runs earlier in the frame
//     and clears a key bound to one of its functions), takes it from
//     `keypresses` with take_key_press; clear_key_states forgets them too.
//  7. clear_keys_down forgets the keys applied so far and keeps the changes
//     still waiting, which came after: a reader that takes over the typing
//     (the cheat word after its prefix) loses none of what follows.
// pump_sdl_events advances the window; pump_sdl_events_in_frame does not;
// clear_key_states, clear_keys_down and clear_input_taps end what they name.
#include <SDL/SDL.h>

#include <cstdlib>
#include <cstring>
#include <iterator>

#include "engine_hooks.h"
#include "sdl_driver.h"

uint8_t lastrawscancode = 0;
uint8_t extendedprefix = 0;
uint8_t keystate[128];
uint8_t lastscancode = 0;
uint8_t anykeyflag = 0;
int32_t shiftreturnheld = 0;
uint16_t mousebuttons = 0;
int32_t mousedx = 0, mousedy = 0;
uint8_t mouseready = 0;
SDL_Joystick* joystickhandle = nullptr;
int32_t inputgrabbed = 0;
uint8_t scancodeascii[128], scancodeasciishift[128];
uint8_t extendedkeymap[128];
uint8_t keytapped[128];
uint16_t mousebuttonstapped = 0;
uint32_t joybuttonpresses = 0;
uint8_t joyhatpresses[JOYHATPRESSES];

const keynamerec keynames[] = {
    {",", 0x33},      {".", 0x34},      {"Enter", 0x1C},  {"Escape", 0x01}, {"Space", 0x39},
    {"BakSpc", 0x0E}, {"Tab", 0x0F},    {"LAlt", 0x38},   {"LCtrl", 0x1D},  {"CapLck", 0x3A},
    {"LShift", 0x2A}, {"RShift", 0x36}, {"F1", 0x3B},     {"F2", 0x3C},     {"F3", 0x3D},
    {"F4", 0x3E},     {"F5", 0x3F},     {"F6", 0x40},     {"F7", 0x41},     {"F8", 0x42},
    {"F9", 0x43},     {"F10", 0x44},    {"F11", 0x57},    {"F12", 0x58},    {"Kpad*", 0x37},
    {"Pause", 0x59},  {"ScrLck", 0x46}, {"NumLck", 0x45}, {"/", 0x35},      {";", 0x27},
    {"'", 0x28},      {"`", 0x29},      {"\\", 0x2B},     {"[", 0x1A},      {"]", 0x1B},
    {"1", 0x02},      {"2", 0x03},      {"3", 0x04},      {"4", 0x05},      {"5", 0x06},
    {"6", 0x07},      {"7", 0x08},      {"8", 0x09},      {"9", 0x0A},      {"0", 0x0B},
    {"-", 0x0C},      {"=", 0x0D},      {"+", 0x0D},      {"Kpad1", 0x4F},  {"Kpad2", 0x50},
    {"Kpad3", 0x51},  {"Kpad4", 0x4B},  {"Kpad5", 0x4C},  {"Kpad6", 0x4D},  {"Kpad7", 0x47},
    {"Kpad8", 0x48},  {"Kpad9", 0x49},  {"Kpad0", 0x52},  {"Kpad-", 0x4A},  {"Kpad+", 0x4E},
    {"Kpad.", 0x53},  {"A", 0x1E},      {"B", 0x30},      {"C", 0x2E},      {"D", 0x20},
    {"E", 0x12},      {"F", 0x21},      {"G", 0x22},      {"H", 0x23},      {"I", 0x17},
    {"J", 0x24},      {"K", 0x25},      {"L", 0x26},      {"M", 0x32},      {"N", 0x31},
    {"O", 0x18},      {"P", 0x19},      {"Q", 0x10},      {"R", 0x13},      {"S", 0x1F},
    {"T", 0x14},      {"U", 0x16},      {"V", 0x2F},      {"W", 0x11},      {"X", 0x2D},
    {"Y", 0x15},      {"Z", 0x2C},      {"Up", 0x5A},     {"Down", 0x6A},   {"Left", 0x6B},
    {"Right", 0x6C},  {"Insert", 0x5E}, {"Delete", 0x5F}, {"Home", 0x61},   {"End", 0x62},
    {"PgUp", 0x63},   {"PgDn", 0x64},   {"RAlt", 0x65},   {"RCtrl", 0x66},  {"Kpad/", 0x67},
    {"KpdEnt", 0x68}, {"PrtScn", 0x69}, {nullptr, 0},
};
static_assert(std::size(keynames) == 102 + 1, "102 key names and the end marker");

namespace {
constexpr int32_t CODE_RETURN = 0x1C, CODE_KPENTER = 0xE01C;
constexpr int32_t CODE_LALT = 0x38, CODE_RALT = 0xE038;
constexpr int32_t MOUSEBUTTONCOUNT = 15;   // bits 0..14 of `mousebuttons`
// A macro or a stuck queue can outrun the one-press-a-window rule; past this
// many waiting changes the oldest is applied unlatched rather than dropped.
constexpr int32_t MAXDEFERRED = 256;

enum : uint8_t { CHANGE_KEY, CHANGE_BUTTON };
struct inputchange {
    int32_t code;      // a key's PC code (0xE0xx for extended keys) or a button's bit number
    uint8_t kind;      // CHANGE_KEY or CHANGE_BUTTON
    uint8_t release;
};

// The latch's state (program lifetime; the key parts end with clear_key_states).
inputchange deferred[MAXDEFERRED];
int32_t deferredfirst = 0, deferredcount = 0;
uint64_t readwindow = 1;        // pump_sdl_events calls so far
bool inadvancingpump = false;   // inside pump_sdl_events
bool windowhadpress = false;    // a key other than Shift, Ctrl and Alt went down in this window
uint64_t keyreleasewindow[128];   // first window in which the key's release may be applied
uint64_t buttonreleasewindow[MOUSEBUTTONCOUNT];
uint8_t keyunseen[128];           // down since the tic sampler last read the keys
uint8_t keypresses[128];          // down since take_key_press last took the key
uint16_t buttonsunseen = 0;

void send_code(int32_t code, bool release) {
    if (code & 0xFF00) {
        lastrawscancode = uint8_t(code >> 8);
        apply_key_scancode();
    }
    lastrawscancode = uint8_t((code & 0xFF) + (release ? 0x80 : 0));
    apply_key_scancode();
}

// The key number the byte handler gives `code` (our codes are one byte or 0xE0 and one byte).
uint8_t key_of_code(int32_t code) { return (code & 0xFF00) ? extendedkeymap[code & 0x7F] : uint8_t(code & 0x7F); }

bool is_modifier(uint8_t key) {
    return key == 0x2A || key == 0x36 || key == 0x1D || key == 0x66 || key == 0x38 || key == 0x65;
}

uint64_t release_window_for_press() { return readwindow + (inadvancingpump ? 1 : 2); }

bool may_apply(const inputchange& c) {
    if (c.kind == CHANGE_KEY) {
        if (c.release) return readwindow >= keyreleasewindow[key_of_code(c.code)];
        return !windowhadpress;
    }
    return !c.release || readwindow >= buttonreleasewindow[c.code];
}

void apply_change(const inputchange& c) {
    if (c.kind == CHANGE_KEY) {
        const uint8_t key = key_of_code(c.code);
        if (!c.release) {
            keyreleasewindow[key] = release_window_for_press();
            keyunseen[key] = 1;
            keypresses[key] = 1;
            if (!is_modifier(key)) windowhadpress = true;
        } else if (keyunseen[key] && keystate[key]) {
            keytapped[key] = 1;
        }
        send_code(c.code, c.release);
        return;
    }
    const uint16_t bit = uint16_t(1u << c.code);
    if (!c.release) {
        mousebuttons |= bit;
        buttonreleasewindow[c.code] = release_window_for_press();
        buttonsunseen |= bit;
        return;
    }
    if ((buttonsunseen & bit) && (mousebuttons & bit)) mousebuttonstapped |= bit;
    // Cleared, not flipped: a release whose press was never seen (held
    // through a grab or a mode change) must not leave the button held.
    mousebuttons &= uint16_t(~bit);
}

void pop_deferred() {
    deferredfirst = (deferredfirst + 1) % MAXDEFERRED;
    deferredcount--;
}

void offer(const inputchange& c) {
    if (deferredcount == 0 && may_apply(c)) {
        apply_change(c);
        return;
    }
    if (deferredcount == MAXDEFERRED) {
        apply_change(deferred[deferredfirst]);
        pop_deferred();
    }
    deferred[(deferredfirst + deferredcount) % MAXDEFERRED] = c;
    deferredcount++;
}

void apply_ready_changes() {
    while (deferredcount > 0 && may_apply(deferred[deferredfirst])) {
        apply_change(deferred[deferredfirst]);
        pop_deferred();
    }
}

void offer_key(int32_t code, bool release) { offer({code, CHANGE_KEY, uint8_t(release)}); }

int drain_sdl_queue() {
    apply_ready_changes();
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) process_one_event(ev);
    return 0;
}

void set_grab(bool on) {
    SDL_WM_GrabInput(on ? SDL_GRAB_ON : SDL_GRAB_OFF);
    SDL_ShowCursor(on ? SDL_DISABLE : SDL_ENABLE);
    inputgrabbed = on;
}

// 0 when the event was one of ours (key, mouse, joystick ball or button), 1 otherwise.
int handle_key_event(const SDL_KeyboardEvent& k) {
    bool press = k.type == SDL_KEYDOWN;
    // read as plain integers: a record may hold values outside the two
    // enumerations, and loading those as the enumeration is undefined
    int32_t sym;
    uint32_t mod;
    static_assert(sizeof k.keysym.sym == sizeof sym && sizeof k.keysym.mod == sizeof mod);
    memcpy(&sym, &k.keysym.sym, sizeof sym);
    memcpy(&mod, &k.keysym.mod, sizeof mod);
    if (sym == SDLK_PAUSE && !press) return 1;
    if (press && (sym == SDLK_RETURN || sym == SDLK_KP_ENTER) && (mod & KMOD_ALT)) {
        flip_fullscreen_mode();
        // In turn with the keys still waiting: an Alt press deferred behind
        // them must not come after its release and stay down.
        offer_key(CODE_RALT, true);
        offer_key(CODE_LALT, true);
        SDL_SetModState(KMOD_NONE);
        return 0;
    }
    if (press && sym == SDLK_m && (mod & KMOD_CTRL)) {
        set_grab(!inputgrabbed);
        return 0;
    }
    int32_t code;
    if (sym == SDLK_RETURN) {
        if (press && (mod & KMOD_SHIFT)) {
            code = CODE_KPENTER;
            shiftreturnheld = 1;
        } else if (!press && shiftreturnheld) {
            code = CODE_KPENTER;
            shiftreturnheld = 0;
        } else {
            code = CODE_RETURN;
        }
    } else {
        code = sym >= 0 && sym < KEYSYMCOUNT ? keysymscancodes[sym] : 0;
    }
    if (code != 0) offer_key(code, !press);
    return 0;
}

void handle_mouse_button(const SDL_MouseButtonEvent& b) {
    int button = b.button;
    if (button < 1 || button > 15) return;
    if (button == 2)
        button = 3;
    else if (button == 3)
        button = 2;
    const bool press = b.type == SDL_MOUSEBUTTONDOWN;
    // the input layer clears the wheel bits when it reads them
    if (!press && (button == 4 || button == 5)) return;
    offer({button - 1, CHANGE_BUTTON, uint8_t(!press)});
}
}  // namespace

void apply_key_scancode() {
    uint8_t b = lastrawscancode;
    uint8_t key;
    if (b == 0xE0) {
        if (!extendedprefix) {
            extendedprefix = 1;
            return;
        }
        key = extendedkeymap[b & 0x7F];
        extendedprefix = 0;
    } else if (b == 0xE1) {
        return;
    } else if (extendedprefix) {
        key = extendedkeymap[b & 0x7F];
        extendedprefix = 0;
    } else {
        key = b & 0x7F;
    }
    if (key >= 0x80) return;
    if (!(b & 0x80)) {
        lastscancode = key;
        keystate[key] = 1;
        anykeyflag = 1;
    } else {
        keystate[key] = 0;
    }
}

int process_one_event(const SDL_Event& ev) {
    switch (ev.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        return handle_key_event(ev.key);
    case SDL_MOUSEMOTION:
        if (screensurface) {
            if (inputgrabbed) {
                mousedx += ev.motion.xrel;
                mousedy += ev.motion.yrel;
            } else {
                mousedx = mousedy = 0;
            }
        }
        return 0;
    case SDL_JOYBALLMOTION:
        if (screensurface) {
            mousedx = ev.jball.xrel / 100;
            mousedy = ev.jball.yrel / 100;
        }
        return 0;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        handle_mouse_button(ev.button);
        return 0;
    case SDL_JOYBUTTONDOWN:
        // The buttons are polled once a tic; the press is kept for that poll.
        // Only the opened stick reports events, so its index needs no check.
        if (ev.jbutton.button < 32) joybuttonpresses |= 1u << ev.jbutton.button;
        return 0;
    case SDL_JOYBUTTONUP:
        return 0;
    case SDL_JOYHATMOTION:
        // polled like the buttons; reported to the menus as not ours
        if (ev.jhat.hat < JOYHATPRESSES) joyhatpresses[ev.jhat.hat] |= ev.jhat.value;
        return 1;
    case SDL_QUIT:
        fatal_error_exit(0, "Exit through SDL\n");
    default:
        return 1;
    }
}

int pump_sdl_events() {
    readwindow++;
    windowhadpress = false;
    inadvancingpump = true;
    drain_sdl_queue();
    inadvancingpump = false;
    return 0;
}

int pump_sdl_events_in_frame() { return drain_sdl_queue(); }

void clear_keys_down() {
    anykeyflag = 0;
    memset(keystate, 0, sizeof keystate);
    memset(keytapped, 0, sizeof keytapped);
    memset(keyunseen, 0, sizeof keyunseen);
    memset(keypresses, 0, sizeof keypresses);
}

void clear_key_states() {
    clear_keys_down();
    windowhadpress = false;
    // Keys waiting are forgotten; buttons waiting are applied in order.
    const int32_t first = deferredfirst, count = deferredcount;
    deferredfirst = deferredcount = 0;
    for (int32_t i = 0; i < count; i++) {
        const inputchange& c = deferred[(first + i) % MAXDEFERRED];
        if (c.kind == CHANGE_BUTTON) apply_change(c);
    }
    // Nothing pressed before the screen took over reaches the next tic (a
    // click on a menu must not fire the first shot of the level).
    clear_input_taps();
}

uint16_t take_mouse_button_taps() {
    const uint16_t taps = mousebuttonstapped;
    mousebuttonstapped = 0;
    buttonsunseen = 0;   // what is down now has been seen
    return taps;
}

bool take_key_press(uint8_t key) {
    if (key >= std::size(keypresses) || !keypresses[key]) return false;
    keypresses[key] = 0;
    return true;
}

void clear_input_taps() {
    memset(keytapped, 0, sizeof keytapped);
    memset(keyunseen, 0, sizeof keyunseen);
    mousebuttonstapped = 0;
    buttonsunseen = 0;
    joybuttonpresses = 0;
    memset(joyhatpresses, 0, sizeof joyhatpresses);
}

void poll_and_clear_keys() {
    pump_sdl_events();
    clear_key_states();
}

uint8_t wait_for_key_ascii() {
    bool consoleopen = display_console_open();
    if (!consoleopen) {
        // Without a window no key can ever arrive: report "no character"
        // instead of waiting for ever.
        if (!screensurface) return 255;
        while (!anykeyflag) {
            pump_sdl_events();
            if (anykeyflag) break;
            SDL_Delay(1);
            if (!screensurface) return 255;
        }
        anykeyflag = 0;
    }
    if (lastscancode >= 0x80) return 255;
    // Typed text took the key: it must not act again as a tap at the next tic
    // (the last letters of a chat line typed before Enter).
    keytapped[lastscancode] = keyunseen[lastscancode] = 0;
    if (keystate[0x2A] || keystate[0x36]) return scancodeasciishift[lastscancode];
    return scancodeascii[lastscancode];
}

const char* key_name_for_scancode(int32_t key) {
    for (const keynamerec* k = keynames; k->name; k++)
        if (k->key == key) return k->name;
    return nullptr;
}

void init_keyboard_tables() {
    memset(scancodeascii, 255, sizeof scancodeascii);
    memset(scancodeasciishift, 255, sizeof scancodeasciishift);
    memset(extendedkeymap, 0, sizeof extendedkeymap);
    auto fill = [](uint8_t* table, int first, const char* chars) {
        for (int i = 0; chars[i]; i++) table[first + i] = uint8_t(chars[i]);
    };
    scancodeascii[0x01] = 27;
    fill(scancodeascii, 0x02, "1234567890-+");
    scancodeascii[0x0E] = 8;
    scancodeascii[0x0F] = 9;
    fill(scancodeascii, 0x10, "qwertyuiop[]");
    scancodeascii[0x1C] = 13;
    fill(scancodeascii, 0x1E, "asdfghjkl;'`");
    scancodeascii[0x2B] = '\\';
    fill(scancodeascii, 0x2C, "zxcvbnm,./");
    scancodeascii[0x37] = '*';
    scancodeascii[0x39] = ' ';
    scancodeascii[0x4A] = '-';
    scancodeascii[0x4E] = '+';
    scancodeascii[0x53] = '.';

    fill(scancodeasciishift, 0x02, "!@#$%^&*()_+");
    fill(scancodeasciishift, 0x10, "QWERTYUIOP{}");
    fill(scancodeasciishift, 0x1E, "ASDFGHJKL:\"~");
    scancodeasciishift[0x2B] = '|';
    fill(scancodeasciishift, 0x2C, "ZXCVBNM<>?");
    scancodeasciishift[0x37] = '*';
    scancodeasciishift[0x4A] = '-';
    scancodeasciishift[0x4E] = '+';
    scancodeasciishift[0x53] = '.';

    static constexpr uint8_t extended[][2] = {
        {0x1C, 0x68}, {0x1D, 0x66}, {0x35, 0x67}, {0x37, 0x69}, {0x38, 0x65},
        {0x47, 0x61}, {0x48, 0x5A}, {0x49, 0x63}, {0x4B, 0x6B}, {0x4D, 0x6C},
        {0x4F, 0x62}, {0x50, 0x6A}, {0x51, 0x64}, {0x52, 0x5E}, {0x53, 0x5F},
    };
    for (const auto& e : extended) extendedkeymap[e[0]] = e[1];
    clear_key_states();
    extendedprefix = 0;
    lastscancode = 0;
}

void set_input_grab(int on) { set_grab(on != 0); }

int capture_mouse() {
    if (!screensurface) return 0;
    set_grab(true);
    mousedx = mousedy = 0;
    mouseready = 1;
    // Drop the motion that grabbing and warping the pointer produce. Keys and
    // buttons stay queued: a release dropped here would leave its key held.
    SDL_Event drop[32];
    while (SDL_PeepEvents(drop, int(std::size(drop)), SDL_GETEVENT, SDL_MOUSEMOTIONMASK) > 0) {
    }
    return 1;
}

int32_t choose_joystick(std::span<const char* const> names, const char* wanted) {
    int32_t chosen = 0;
    if (!wanted) return 0;
    for (size_t i = 0; i < names.size(); i++)
        if (names[i] && strcmp(names[i], wanted) == 0) chosen = int32_t(i);
    return chosen;
}

void open_joystick() {
    if (joystickhandle) {
        driver_log("Joystick appears to be already initialized.");
        driver_log("...deinitializing for stick redetection...");
        close_joystick();
    }
    const char* wanted = getenv("STRUX_SDLJOYSTICK");
    if (wanted && strcmp(wanted, "none") == 0) {
        driver_log("Skipping joystick detection/initialization at user request");
        return;
    }
    driver_log("Initializing SDL joystick subsystem...");
    driver_log(" (export environment variable STRUX_SDLJOYSTICK=none to skip)");
    if (SDL_Init(SDL_INIT_JOYSTICK | SDL_INIT_NOPARACHUTE) != 0) {
        driver_log("SDL_Init(SDL_INIT_JOYSTICK) failed: [%s].", SDL_GetError());
        return;
    }
    int count = SDL_NumJoysticks();
    driver_log("SDL sees %d joystick%s.", count, count == 1 ? "" : "s");
    if (count <= 0) return;
    constexpr int MAXSTICKS = 64;
    const char* names[MAXSTICKS];
    int listed = count < MAXSTICKS ? count : MAXSTICKS;
    for (int i = 0; i < listed; i++) {
        names[i] = SDL_JoystickName(i);
        driver_log("Stick #%d: [%s]", i, names[i] ? names[i] : "");
    }
    int32_t stick = choose_joystick(std::span<const char* const>(names, size_t(listed)), wanted);
    driver_log("Using Stick #%d.", int(stick));
    if (!wanted && count >= 2) driver_log("Set STRUX_SDLJOYSTICK to one of the above names to change.");
    joystickhandle = SDL_JoystickOpen(stick);
    if (!joystickhandle) {
        driver_log("Joystick #%d failed to init: %s", int(stick), SDL_GetError());
        return;
    }
    driver_log("Joystick initialized. %d axes, %d buttons, %d hats, %d balls.", SDL_JoystickNumAxes(joystickhandle),
               SDL_JoystickNumButtons(joystickhandle), SDL_JoystickNumHats(joystickhandle),
               SDL_JoystickNumBalls(joystickhandle));
    SDL_JoystickEventState(SDL_QUERY);
}

void close_joystick() {
    if (!joystickhandle) return;
    driver_log("Closing joystick device...");
    SDL_JoystickClose(joystickhandle);
    driver_log("Joystick device closed. Deinitializing SDL subsystem...");
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    driver_log("SDL joystick subsystem deinitialized.");
    joystickhandle = nullptr;
}
