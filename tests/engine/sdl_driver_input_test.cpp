// The keyboard layer, window chords, mouse and joystick: SDL events are pushed
// into SDL's queue and pumped through the driver as the frame loop does.
#include <SDL/SDL.h>

#include <algorithm>
#include <vector>

#include "engine/sdl_driver_test_util.h"
#include "sdl_driver.h"

using namespace drivertest;

namespace {
int consoleopen = 0;

void push_key(int sym, bool down, unsigned mod = 0) {
    SDL_Event e{};
    e.type = e.key.type = uint8_t(down ? SDL_KEYDOWN : SDL_KEYUP);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDLKey(sym);
    e.key.keysym.mod = SDLMod(mod);
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}
void push_button(int button, bool down) {
    SDL_Event e{};
    e.type = e.button.type = uint8_t(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
    e.button.button = uint8_t(button);
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}
void push_motion(int dx, int dy) {
    SDL_Event e{};
    e.type = e.motion.type = SDL_MOUSEMOTION;
    e.motion.xrel = int16_t(dx);
    e.motion.yrel = int16_t(dy);
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

class Input : public ::testing::Test {
protected:
    static inline std::filesystem::path dir;
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        dir = temp_dir("input");
        setenv("STRUX_SDLDEBUG", (dir / "sdl.log").c_str(), 1);
        capture_console();
        driver_startup(0, nullptr);
        display_hooks h{};
        h.console_open = [] { return consoleopen; };
        display_set_hooks(h);
        ASSERT_EQ(change_video_mode(640, 480), 0);
    }
    static void TearDownTestSuite() {
        display_reset_hooks();
        close_joystick();
        close_video();
        SDL_Quit();
        engine_reset_hooks();
        std::filesystem::remove_all(dir);
    }
    void SetUp() override {
        init_keyboard_tables();
        pump_sdl_events();
        clear_key_states();
        mousebuttons = 0;
        mousedx = mousedy = 0;
        shiftreturnheld = 0;
        consoleopen = 0;
        if (!inputgrabbed) capture_mouse();
    }
};
}  // namespace

TEST_F(Input, KeysBecomePcScancodesAndKeyStates) {
    struct c {
        const char* what;
        int sym;
        uint8_t pressbyte;   // last byte handed to the byte handler on the press
        uint8_t key;         // key number that goes down
    } cases[] = {
        {"letter", SDLK_a, 0x1E, 0x1E},          {"escape", SDLK_ESCAPE, 0x01, 0x01},
        {"right arrow", SDLK_RIGHT, 0x4D, 0x6C}, {"up arrow", SDLK_UP, 0x48, 0x5A},
        {"keypad enter", SDLK_KP_ENTER, 0x1C, 0x68}, {"keypad slash", SDLK_KP_DIVIDE, 0x35, 0x67},
        {"keypad 7", SDLK_KP7, 0x47, 0x47},      {"home", SDLK_HOME, 0x47, 0x61},
        {"delete", SDLK_DELETE, 0x53, 0x5F},     {"right ctrl", SDLK_RCTRL, 0x1D, 0x66},
        {"right alt", SDLK_RALT, 0x38, 0x65},    {"left alt", SDLK_LALT, 0x38, 0x38},
        {"print", SDLK_PRINT, 0x37, 0x69},       {"sysreq", SDLK_SYSREQ, 0x37, 0x69},
        {"keypad star", SDLK_KP_MULTIPLY, 0x37, 0x37}, {"F11", SDLK_F11, 0x57, 0x57},
        {"page down", SDLK_PAGEDOWN, 0x51, 0x64}, {"insert", SDLK_INSERT, 0x52, 0x5E},
    };
    for (const c& k : cases) {
        clear_key_states();
        push_key(k.sym, true);
        pump_sdl_events();
        EXPECT_EQ(lastrawscancode, k.pressbyte) << k.what;
        EXPECT_EQ(keystate[k.key], 1) << k.what;
        EXPECT_EQ(lastscancode, k.key) << k.what;
        EXPECT_EQ(anykeyflag, 1) << k.what;
        EXPECT_EQ(extendedprefix, 0) << k.what;
        anykeyflag = 0;
        push_key(k.sym, false);
        pump_sdl_events();
        EXPECT_EQ(lastrawscancode, k.pressbyte | 0x80) << k.what;
        EXPECT_EQ(keystate[k.key], 0) << k.what;
        EXPECT_EQ(anykeyflag, 0) << k.what;   // a release leaves it alone
    }
}

TEST_F(Input, KeysWithoutAScancodeAreIgnored) {
    for (int sym : {int(SDLK_F13), int(SDLK_MENU), int(SDLK_CLEAR), int(SDLK_KP_EQUALS), int(SDLK_LSUPER)}) {
        push_key(sym, true);
        pump_sdl_events();
    }
    EXPECT_EQ(anykeyflag, 0);
    EXPECT_EQ(std::count(keystate, keystate + 128, 1), 0);
    // a keysym beyond the table must not be read from it
    SDL_Event e{};
    e.type = e.key.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLKey(KEYSYMCOUNT + 40);
    EXPECT_EQ(process_one_event(e), 0);
    EXPECT_EQ(anykeyflag, 0);
}

TEST_F(Input, PauseIsAPressWithoutRelease) {
    push_key(SDLK_PAUSE, true);
    pump_sdl_events();
    EXPECT_EQ(keystate[0x59], 1);
    EXPECT_EQ(lastscancode, 0x59);
    SDL_Event e{};
    e.type = e.key.type = SDL_KEYUP;
    e.key.keysym.sym = SDLK_PAUSE;
    EXPECT_EQ(process_one_event(e), 1);
    EXPECT_EQ(keystate[0x59], 1);
}

TEST_F(Input, ShiftReturnIsKeypadEnterUntilReleased) {
    push_key(SDLK_LSHIFT, true);
    push_key(SDLK_RETURN, true, KMOD_LSHIFT);
    push_key(SDLK_LSHIFT, false);
    pump_sdl_events();
    EXPECT_EQ(keystate[0x68], 1);
    EXPECT_EQ(keystate[0x1C], 0);
    push_key(SDLK_RETURN, false);   // Shift already up
    pump_sdl_events();
    EXPECT_EQ(keystate[0x68], 0);
    EXPECT_EQ(shiftreturnheld, 0);
    push_key(SDLK_RETURN, true);
    pump_sdl_events();
    EXPECT_EQ(keystate[0x1C], 1);
}

TEST_F(Input, AltEnterTogglesTheWindowAndLeavesNoAltHeld) {
    int32_t before = fullscreen;
    push_key(SDLK_LALT, true, KMOD_LALT);
    push_key(SDLK_RALT, true, KMOD_LALT | KMOD_RALT);
    push_key(SDLK_RETURN, true, KMOD_LALT | KMOD_RALT);
    pump_sdl_events();
    EXPECT_EQ(fullscreen, !before);
    EXPECT_EQ(keystate[0x1C], 0);
    EXPECT_EQ(SDL_GetModState(), KMOD_NONE);
    ASSERT_NE(screensurface, nullptr);
    EXPECT_EQ(screenwidth, 640);
    pump_sdl_events();   // the Alt keys went down in the chord's window: their releases follow it
    EXPECT_EQ(keystate[0x38], 0);
    EXPECT_EQ(keystate[0x65], 0);
    push_key(SDLK_KP_ENTER, true, KMOD_RALT);
    pump_sdl_events();
    EXPECT_EQ(fullscreen, before);
    EXPECT_EQ(keystate[0x68], 0);
}

TEST_F(Input, CtrlMTogglesTheGrabAndMotionCountsOnlyWhileGrabbed) {
    ASSERT_EQ(inputgrabbed, 1);
    push_motion(5, -3);
    push_motion(7, 1);
    pump_sdl_events();
    EXPECT_EQ(mousedx, 12);
    EXPECT_EQ(mousedy, -2);
    push_key(SDLK_m, true, KMOD_LCTRL);
    pump_sdl_events();
    EXPECT_EQ(inputgrabbed, 0);
    EXPECT_EQ(keystate[0x32], 0);   // the chord is not a key press
    push_motion(4, 4);
    pump_sdl_events();
    EXPECT_EQ(mousedx, 0);
    EXPECT_EQ(mousedy, 0);
    push_key(SDLK_m, true, KMOD_RCTRL);
    pump_sdl_events();
    EXPECT_EQ(inputgrabbed, 1);
    // a plain m is a key
    push_key(SDLK_m, true);
    pump_sdl_events();
    EXPECT_EQ(keystate[0x32], 1);
}

TEST_F(Input, MouseButtonsMapToBits) {
    struct c {
        int button;
        uint16_t bit;
        bool releaseclears;
    } cases[] = {
        {1, 0x0001, true}, {3, 0x0002, true}, {2, 0x0004, true},   // right and middle exchanged
        {4, 0x0008, false}, {5, 0x0010, false},                    // wheel: the input layer clears them
        {6, 0x0020, true}, {15, 0x4000, true},
    };
    for (const c& k : cases) {
        mousebuttons = 0;
        push_button(k.button, true);
        pump_sdl_events();
        EXPECT_EQ(mousebuttons, k.bit) << k.button;
        push_button(k.button, false);
        pump_sdl_events();
        EXPECT_EQ(mousebuttons, k.releaseclears ? 0 : k.bit) << k.button;
    }
    mousebuttons = 0;
    push_button(16, true);
    push_button(0, true);
    pump_sdl_events();
    EXPECT_EQ(mousebuttons, 0);
}

TEST_F(Input, ReleaseWithoutItsPressLeavesTheButtonUp) {
    // the press happened before the grab, or was queued across a mode change
    push_button(1, false);
    pump_sdl_events();
    EXPECT_EQ(mousebuttons, 0);
    push_button(1, true);
    push_button(1, false);
    push_button(1, false);
    pump_sdl_events();
    EXPECT_EQ(mousebuttons, 1);   // the click is seen for one window
    pump_sdl_events();
    EXPECT_EQ(mousebuttons, 0);
}

// Presses shorter than a frame: a key or button that goes down stays down
// until the game has had a whole read window (pump to pump) to see it.
TEST_F(Input, TapsShorterThanAPumpAreSeenForOneWindow) {
    struct c {
        const char* what;
        int sym;
        uint8_t key;
        uint8_t releasebyte;   // the last byte of the release
    } cases[] = {
        {"letter", SDLK_a, 0x1E, 0x9E},
        {"extended key (0xE0 pair)", SDLK_RIGHT, 0x6C, 0xCD},
        {"keypad enter", SDLK_KP_ENTER, 0x68, 0x9C},
        {"modifier", SDLK_LCTRL, 0x1D, 0x9D},
    };
    for (const c& k : cases) {
        SCOPED_TRACE(k.what);
        clear_key_states();
        push_key(k.sym, true);
        push_key(k.sym, false);
        pump_sdl_events();
        EXPECT_EQ(keystate[k.key], 1);
        EXPECT_EQ(lastscancode, k.key);
        EXPECT_EQ(anykeyflag, 1);
        pump_sdl_events_in_frame();   // a reader inside the frame: still down
        EXPECT_EQ(keystate[k.key], 1);
        pump_sdl_events();
        EXPECT_EQ(keystate[k.key], 0);
        EXPECT_EQ(lastrawscancode, k.releasebyte);
        EXPECT_EQ(extendedprefix, 0);
    }
    // A press fetched inside a frame may come after that frame's first readers:
    // it stays down through the next whole window.
    push_key(SDLK_b, true);
    push_key(SDLK_b, false);
    pump_sdl_events_in_frame();
    EXPECT_EQ(keystate[0x30], 1);
    pump_sdl_events();
    EXPECT_EQ(keystate[0x30], 1);
    pump_sdl_events();
    EXPECT_EQ(keystate[0x30], 0);

    const struct {
        int button;
        uint16_t bit;
    } buttons[] = {{1, 0x0001}, {3, 0x0002}, {6, 0x0020}};
    for (const auto& b : buttons) {
        push_button(b.button, true);
        push_button(b.button, false);
        pump_sdl_events();
        EXPECT_EQ(mousebuttons, b.bit) << b.button;
        pump_sdl_events();
        EXPECT_EQ(mousebuttons, 0) << b.button;
    }
}

TEST_F(Input, HeldKeysAndKeysTheGameClears) {
    // held: down through any number of pumps, up at the first pump after its release
    push_key(SDLK_w, true);
    for (int i = 0; i < 3; i++) {
        pump_sdl_events();
        EXPECT_EQ(keystate[0x11], 1);
    }
    push_key(SDLK_w, false);
    pump_sdl_events();
    EXPECT_EQ(keystate[0x11], 0);

    // a tapped key the game took (cleared) does not come back with its release
    push_key(SDLK_F2, true);
    push_key(SDLK_F2, false);
    pump_sdl_events();
    ASSERT_EQ(keystate[0x3C], 1);
    keystate[0x3C] = 0;
    pump_sdl_events();
    pump_sdl_events();
    EXPECT_EQ(keystate[0x3C], 0);

    // tapped twice before one pump: two presses, one window each
    push_key(SDLK_F2, true);
    push_key(SDLK_F2, false);
    push_key(SDLK_F2, true);
    push_key(SDLK_F2, false);
    int taken = 0;
    for (int i = 0; i < 5; i++) {
        pump_sdl_events();
        if (keystate[0x3C]) taken++, keystate[0x3C] = 0;
    }
    EXPECT_EQ(taken, 2);

    // clearing the key states forgets presses still waiting
    push_key(SDLK_a, true);
    push_key(SDLK_b, true);
    pump_sdl_events();
    ASSERT_EQ(keystate[0x1E], 1);
    ASSERT_EQ(keystate[0x30], 0);   // one key a window
    clear_key_states();
    pump_sdl_events();
    EXPECT_EQ(keystate[0x30], 0);
    EXPECT_EQ(anykeyflag, 0);

    // a button release waiting when the keys are cleared is applied, not lost
    push_button(1, true);
    push_button(1, false);
    pump_sdl_events();
    clear_key_states();
    EXPECT_EQ(mousebuttons, 0);

    // a press another reader cleared is still there, once, for take_key_press;
    // clearing the key states forgets it
    push_key(SDLK_v, true);
    push_key(SDLK_v, false);
    pump_sdl_events();
    keystate[0x2F] = 0;
    EXPECT_TRUE(take_key_press(0x2F));
    EXPECT_FALSE(take_key_press(0x2F));
    push_key(SDLK_c, true);
    pump_sdl_events();
    clear_key_states();
    EXPECT_FALSE(take_key_press(0x2E));

    // clearing only the keys down keeps the presses still waiting
    push_key(SDLK_a, true);
    push_key(SDLK_b, true);
    pump_sdl_events();
    ASSERT_EQ(keystate[0x1E], 1);
    clear_keys_down();
    EXPECT_EQ(keystate[0x1E], 0);
    EXPECT_EQ(anykeyflag, 0);
    EXPECT_FALSE(take_key_press(0x1E));
    pump_sdl_events();
    EXPECT_EQ(keystate[0x30], 1);
    EXPECT_EQ(anykeyflag, 1);
    EXPECT_EQ(lastscancode, 0x30);
}

// Keys typed faster than the frames come out one a window, in order, so the
// last-key readers (text entry, the console) get every character.
TEST_F(Input, KeysTypedBetweenPumpsComeInOrder) {
    const struct {
        int sym;
        bool down;
    } typed[] = {
        {SDLK_h, true},      {SDLK_h, false},     {SDLK_LSHIFT, true}, {SDLK_i, true},  {SDLK_i, false},
        {SDLK_LSHIFT, false}, {SDLK_RIGHT, true}, {SDLK_1, true},      {SDLK_RIGHT, false}, {SDLK_1, false},
    };
    for (const auto& t : typed) push_key(t.sym, t.down);
    std::vector<uint8_t> seen;
    for (int i = 0; i < 8; i++) {
        pump_sdl_events();
        if (anykeyflag) seen.push_back(lastscancode < 0x80 && (keystate[0x2A] || keystate[0x36])
                                           ? scancodeasciishift[lastscancode]
                                           : scancodeascii[lastscancode]);
        anykeyflag = 0;
    }
    // the Shift press went down with the I, in one window
    EXPECT_EQ(seen, (std::vector<uint8_t>{'h', 'I', 255, '1'}));
    for (uint8_t key : {0x23, 0x17, 0x2A, 0x6C, 0x02}) EXPECT_EQ(keystate[key], 0) << int(key);

    // more changes than the latch holds, fed without a pump: the oldest go
    // through unlatched, and the keyboard still ends with every key up
    for (int i = 0; i < 700; i++) {
        SDL_Event e{};
        e.type = e.key.type = uint8_t(i % 2 ? SDL_KEYUP : SDL_KEYDOWN);
        e.key.keysym.sym = SDLKey(SDLK_a + (i / 2) % 26);
        process_one_event(e);
    }
    for (int i = 0; i < 400; i++) pump_sdl_events();
    EXPECT_EQ(std::count(keystate, keystate + 128, 1), 0);
}

// The tic sampler reads the keys once per game tic, perhaps frames apart: a
// press released before it looked is kept for it as a tap.
TEST_F(Input, TapsWaitForTheTicSampler) {
    push_key(SDLK_j, true);
    push_key(SDLK_j, false);
    push_button(1, true);
    push_button(1, false);
    for (int i = 0; i < 3; i++) pump_sdl_events();   // frames without a tic
    EXPECT_EQ(keystate[0x24], 0);
    EXPECT_EQ(mousebuttons, 0);
    EXPECT_EQ(keytapped[0x24], 1);
    EXPECT_EQ(mousebuttonstapped, 1);
    clear_input_taps();
    EXPECT_EQ(keytapped[0x24], 0);
    EXPECT_EQ(mousebuttonstapped, 0);

    // seen down by the sampler, or cleared by the game: no tap
    push_key(SDLK_j, true);
    push_key(SDLK_k, true);
    pump_sdl_events();
    pump_sdl_events();
    ASSERT_EQ(keystate[0x24], 1);
    ASSERT_EQ(keystate[0x25], 1);
    clear_input_taps();   // the sampler read J down
    push_key(SDLK_j, false);
    pump_sdl_events();
    EXPECT_EQ(keytapped[0x24], 0);
    push_key(SDLK_l, true);
    push_key(SDLK_l, false);
    pump_sdl_events();
    keystate[0x26] = 0;   // the game took L
    pump_sdl_events();
    EXPECT_EQ(keytapped[0x26], 0);
    clear_key_states();
    push_key(SDLK_k, false);
    pump_sdl_events();
    EXPECT_EQ(keytapped[0x25], 0);

    // typed as text: the character was the key's use
    push_key(SDLK_z, true);
    push_key(SDLK_z, false);
    EXPECT_EQ(wait_for_key_ascii(), 'z');
    pump_sdl_events();
    ASSERT_EQ(keystate[0x2C], 0);
    EXPECT_EQ(keytapped[0x2C], 0);
}

TEST_F(Input, CaptureDropsOnlyPendingMotion) {
    push_key(SDLK_w, true);
    pump_sdl_events();
    ASSERT_EQ(keystate[0x11], 1);
    push_key(SDLK_w, false);   // released while a mode change is under way
    push_motion(50, 50);
    push_button(1, true);
    EXPECT_EQ(capture_mouse(), 1);
    pump_sdl_events();
    EXPECT_EQ(keystate[0x11], 0);
    EXPECT_EQ(mousedx, 0);
    EXPECT_EQ(mousebuttons, 1);
}

TEST_F(Input, JoystickBallReplacesTheMotion) {
    push_motion(3, 3);
    SDL_Event e{};
    e.type = e.jball.type = SDL_JOYBALLMOTION;
    e.jball.xrel = 250;
    e.jball.yrel = -199;
    ASSERT_EQ(SDL_PushEvent(&e), 0);
    pump_sdl_events();
    EXPECT_EQ(mousedx, 2);
    EXPECT_EQ(mousedy, -1);
}

TEST_F(Input, EventKindsReportedToTheMenus) {
    SDL_Event e{};
    e.type = SDL_ACTIVEEVENT;
    EXPECT_EQ(process_one_event(e), 1);
    e.type = SDL_VIDEOEXPOSE;
    EXPECT_EQ(process_one_event(e), 1);
    e = SDL_Event{};
    e.type = e.jbutton.type = SDL_JOYBUTTONDOWN;
    EXPECT_EQ(process_one_event(e), 0);
    e = SDL_Event{};
    e.type = e.key.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_b;
    EXPECT_EQ(process_one_event(e), 0);
    EXPECT_EQ(keystate[0x30], 1);
}

TEST_F(Input, WaitForKeyGivesTheCharacter) {
    push_key(SDLK_a, true);
    EXPECT_EQ(wait_for_key_ascii(), 'a');
    EXPECT_EQ(anykeyflag, 0);
    push_key(SDLK_LSHIFT, true);
    push_key(SDLK_a, true);
    EXPECT_EQ(wait_for_key_ascii(), 'A');
    push_key(SDLK_SPACE, true);
    EXPECT_EQ(wait_for_key_ascii(), 255);   // nothing for Shift+Space
    push_key(SDLK_2, true);
    EXPECT_EQ(wait_for_key_ascii(), '@');
    push_key(SDLK_LSHIFT, false);
    push_key(SDLK_EQUALS, true);
    EXPECT_EQ(wait_for_key_ascii(), '+');
    push_key(SDLK_RSHIFT, true);
    push_key(SDLK_BACKQUOTE, true);
    EXPECT_EQ(wait_for_key_ascii(), '~');
    // with the console open the last key is read at once
    consoleopen = 1;
    anykeyflag = 0;
    EXPECT_EQ(wait_for_key_ascii(), '~');
}

TEST_F(Input, PollAndClearForgetsHeldKeys) {
    push_key(SDLK_s, true);
    poll_and_clear_keys();
    EXPECT_EQ(keystate[0x1F], 0);
    EXPECT_EQ(anykeyflag, 0);
}

TEST_F(Input, ClosingTheWindowEndsTheProgram) {
    fatal_to_stderr();
    EXPECT_EXIT(
        {
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
            pump_sdl_events();
        },
        ::testing::ExitedWithCode(0), "Exit through SDL");
}

TEST_F(Input, JoystickStartUpLogsAndHonoursNone) {
    open_joystick();
    std::string log = read_file(dir / "sdl.log");
    EXPECT_TRUE(contains(log, "STRUXSDL: Initializing SDL joystick subsystem...\n"));
    EXPECT_TRUE(contains(log, "STRUXSDL:  (export environment variable STRUX_SDLJOYSTICK=none to skip)\n"));
    EXPECT_TRUE(contains(log, "STRUXSDL: SDL sees 0 joysticks.\n"));
    EXPECT_EQ(joystickhandle, nullptr);
    setenv("STRUX_SDLJOYSTICK", "none", 1);
    open_joystick();
    unsetenv("STRUX_SDLJOYSTICK");
    log = read_file(dir / "sdl.log");
    EXPECT_TRUE(contains(log, "STRUXSDL: Skipping joystick detection/initialization at user request\n"));
}

TEST(Joystick, ChoiceIsTheLastExactNameElseTheFirstStick) {
    const char* names[] = {"Pad A", "Stick", "pad a", "Stick", nullptr};
    struct c {
        const char* wanted;
        int32_t stick;
    } cases[] = {{nullptr, 0}, {"Stick", 3}, {"pad a", 2}, {"Pad A", 0}, {"PAD A", 0}, {"", 0}};
    for (const c& k : cases) EXPECT_EQ(choose_joystick(names, k.wanted), k.stick) << (k.wanted ? k.wanted : "unset");
}

TEST(KeyTables, NamesAndCharacters) {
    init_keyboard_tables();
    int n = 0;
    while (keynames[n].name) n++;
    EXPECT_EQ(n, 102);
    struct c {
        int32_t key;
        const char* name;
    } cases[] = {{0x0D, "="}, {0x68, "KpdEnt"}, {0x2B, "\\"}, {0x1E, "A"}, {0x59, "Pause"}, {0x5F, "Delete"}};
    for (const c& k : cases) EXPECT_STREQ(key_name_for_scancode(k.key), k.name);
    EXPECT_EQ(key_name_for_scancode(0x70), nullptr);
    EXPECT_EQ(scancodeascii[0x0D], '+');
    EXPECT_EQ(scancodeascii[0x1C], 13);
    EXPECT_EQ(scancodeasciishift[0x1C], 255);
    EXPECT_EQ(scancodeasciishift[0x28], '"');
    EXPECT_EQ(scancodeascii[0x3B], 255);
    int mapped = 0;
    build_keysym_scancodes();
    for (int32_t code : keysymscancodes) mapped += code != 0;
    EXPECT_EQ(mapped, 102);
}

TEST(KeyTables, ByteHandlerEdgeCases) {
    init_keyboard_tables();
    for (uint8_t b : {uint8_t(0xE1), uint8_t(0x1D), uint8_t(0x45)}) {   // a Pause make sequence of a real keyboard
        lastrawscancode = b;
        apply_key_scancode();
    }
    EXPECT_EQ(keystate[0x1D], 1);
    EXPECT_EQ(keystate[0x45], 1);
    lastrawscancode = 0xE0;
    apply_key_scancode();
    lastrawscancode = 0x2A;   // not an extended key: lands on number 0, not on left Shift
    apply_key_scancode();
    EXPECT_EQ(extendedprefix, 0);
    EXPECT_EQ(keystate[0x2A], 0);
}
