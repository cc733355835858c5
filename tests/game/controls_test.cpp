// Local controls: which device bindings make a game function active, the
// velocities rotated into world axes, the turn and look remainders carried
// from tic to tic, the turn keys' ramp, the button bits, and the cases in
// which the local record carries no movement.
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "config/config.h"
#include "engine/render2_fixture.h"
#include "menus/menus.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "player/playertic.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "sim/ticrunner.h"
#include "timer.h"
#include "world.h"

namespace {
// The record is packed: its fields are compared through copies.
template <typename T>
T field(T v) {
    return v;
}
// The devices as the test sets them.
int32_t mousex = 0, mousey = 0;
uint32_t mousebits = 0;
joystickstate stick{};
int consoleopen = 0;

class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        r2test::init_tables();   // the sine table
        net_reset_single_player();
        memset(playertab, 0, sizeof playertab);
        playertab[0].modebits = MODE_LEVELRUNNING;
        gameoptions = gameoptionsrec{};
        gameoptions.autoaimmode = 2;
        memset(keymap, 0, sizeof keymap);
        clear_key_states();
        for (int32_t& f : mousebuttonfuncs) f = -1;
        for (auto& a : digitalaxisfuncs) a[0] = a[1] = -1;
        for (int32_t& f : joybuttonfuncs) f = -1;
        for (auto& h : joyhatfuncs)
            for (int32_t& f : h) f = -1;
        for (int a = 0; a < NUMJOYAXES; a++) {
            joyaxiskinds[a] = JOYAXIS_NONE;
            joyaxisscales[a] = 1.0f;
            joyaxisdeadzones[a] = 0;
        }
        controllertype = CONTROLLER_MOUSE;
        joystickenabled = 0;
        mouseaimingmode = mouseaimactive = 0;
        mousesensitivityx = mousesensitivityy = 1;
        conveyorpushx = conveyorpushy = 0;
        mapfollowoff = 0;
        quitrequested = 0;
        netsavestate = 0;
        mousex = mousey = 0;
        mousebits = 0;
        stick = {};
        consoleopen = 0;
        controls_set_devices({[](int32_t* dx, int32_t* dy, uint32_t* b) {
                                  *dx = mousex * 4;   // as the driver's reader scales it
                                  *dy = mousey * 4;
                                  *b = mousebits;
                                  mousex = mousey = 0;   // motion is consumed
                              },
                              [](joystickstate* s) { *s = stick; }});
        display_hooks h{};
        h.console_open = [] { return consoleopen; };
        display_set_hooks(h);
        timerclock = 1000;
        reset_local_controls();
    }
    void TearDown() override {
        controls_set_devices({});
        display_reset_hooks();
        clear_key_states();
    }
    static void bind(int32_t f, uint8_t key) { input_bind_function_keys(f, key, 0); }
    // One tic later.
    static void tic() {
        timerclock = timerclock + 4;
        read_local_controls();
    }
};
}  // namespace

TEST_F(Controls, EveryDeviceKindDrivesItsFunctions) {
    struct devicecase {
        const char* name;
        int32_t type;         // ControllerType
        int32_t joystick;     // joystickenabled
        std::function<void()> press;
        bool active;
    };
    const devicecase cases[] = {
        {"first key", 1, 0, [] { input_bind_function_keys(GF_FIRE, 0x1D, 0x66), keystate[0x1D] = 1; }, true},
        {"second key", 1, 0, [] { input_bind_function_keys(GF_FIRE, 0x1D, 0x66), keystate[0x66] = 1; }, true},
        {"a key of no function: key 0 is no key", 1, 0, [] { keystate[0] = 1; }, false},
        {"mouse button", 1, 0, [] { mousebuttonfuncs[2] = GF_FIRE, mousebits = 4; }, true},
        {"mouse button with a joystick type", 2, 1, [] { mousebuttonfuncs[2] = GF_FIRE, mousebits = 4; }, false},
        {"mouse button, joystick and mouse", 7, 1, [] { mousebuttonfuncs[0] = GF_FIRE, mousebits = 1; }, true},
        {"mouse left", 1, 0, [] { digitalaxisfuncs[0][0] = GF_FIRE, mousex = -3; }, true},
        {"mouse right", 1, 0, [] { digitalaxisfuncs[0][1] = GF_FIRE, mousex = 2; }, true},
        {"mouse up", 1, 0, [] { digitalaxisfuncs[1][0] = GF_FIRE, mousey = -1; }, true},
        {"mouse down", 1, 0, [] { digitalaxisfuncs[1][1] = GF_FIRE, mousey = 1; }, true},
        {"mouse still", 1, 0, [] { digitalaxisfuncs[1][1] = GF_FIRE; }, false},
        {"joystick button", 2, 1,
         [] { joybuttonfuncs[31] = GF_FIRE, stick.present = 1, stick.buttons = 1u << 31; }, true},
        {"joystick button, mouse type", 1, 1,
         [] { joybuttonfuncs[0] = GF_FIRE, stick.present = 1, stick.buttons = 1; }, false},
        {"joystick button, stick not enabled", 2, 0,
         [] { joybuttonfuncs[0] = GF_FIRE, stick.present = 1, stick.buttons = 1; }, false},
        {"joystick hat", 2, 1, [] { joyhatfuncs[5][7] = GF_FIRE, stick.present = 1, stick.hats[5] = 0x80; }, true},
        {"joystick hat, joystick and mouse", 7, 1,
         [] { joyhatfuncs[0][0] = GF_FIRE, stick.present = 1, stick.hats[0] = 1; }, true},
        {"gamepad type reads no device mask", 4, 0, [] { mousebuttonfuncs[0] = GF_FIRE, mousebits = 1; }, false},
    };
    for (const devicecase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        controllertype = c.type;
        joystickenabled = c.joystick;
        c.press();
        controlrec r;
        input_read_controls(&r);
        EXPECT_EQ(input_function_active(GF_FIRE), c.active ? 1 : 0);
        EXPECT_EQ(input_function_active(GF_JUMP), 0);
    }

    // presses and releases of buttons and hats; a cleared function waits for a new press
    SetUp();
    controllertype = CONTROLLER_JOYSTICK_MOUSE;
    joystickenabled = 1;
    mousebuttonfuncs[1] = GF_JUMP;
    joyhatfuncs[2][3] = GF_OPEN;
    stick.present = 1;
    controlrec r;
    mousebits = 2;
    stick.hats[2] = 8;
    input_read_controls(&r);
    EXPECT_TRUE(input_function_active(GF_JUMP) && input_function_active(GF_OPEN));
    input_clear_function(GF_JUMP);
    input_read_controls(&r);   // still held: no new press
    EXPECT_FALSE(input_function_active(GF_JUMP));
    mousebits = 0;
    stick.hats[2] = 0;
    input_read_controls(&r);
    EXPECT_FALSE(input_function_active(GF_OPEN));
    mousebits = 2;
    input_read_controls(&r);
    EXPECT_TRUE(input_function_active(GF_JUMP));
}

TEST_F(Controls, VelocitiesTurnIntoWorldAxes) {
    struct rotationcase {
        int16_t angle;
        bool forward, strafeleft, run;
        int16_t xvel, yvel;
    };
    const rotationcase cases[] = {
        {0, true, false, false, 1280, 0},     // 16384 x 40 >> 9
        {512, true, false, false, 0, 1280},
        {1024, true, false, false, -1280, 0},
        {1536, true, false, false, 0, -1280},
        {256, true, false, false, 905, 905},  // 11585 x 40 >> 9
        {0, false, true, false, 0, -1280},    // left of +x is -y
        {512, false, true, false, 1280, 0},
        {0, true, true, true, 2560, -2560},   // a diagonal: 80 on each axis before turning
        {1792, true, true, false, -1, -1812},   // each product floors on its own
    };
    bind(GF_MOVE_FORWARD, 0x48);
    bind(GF_STRAFE_LEFT, 0x33);
    bind(GF_RUN, 0x2A);
    for (const rotationcase& c : cases) {
        SCOPED_TRACE(c.angle);
        playertab[0].angle = c.angle;
        keystate[0x48] = c.forward;
        keystate[0x33] = c.strafeleft;
        keystate[0x2A] = c.run;
        tic();
        EXPECT_EQ(field(localinput.xvel), c.xvel);
        EXPECT_EQ(field(localinput.yvel), c.yvel);
    }
    // the conveyor's push is added after the turn
    conveyorpushx = 7;
    conveyorpushy = -3;
    playertab[0].angle = 0;
    keystate[0x33] = keystate[0x2A] = 0;
    tic();
    EXPECT_EQ(field(localinput.xvel), 1287);
    EXPECT_EQ(field(localinput.yvel), -3);
}

TEST_F(Controls, TurnAndLookRemaindersCarryOver) {
    struct step {
        int32_t mousex, mousey;
        bool strafe;
        int8_t turn, horiz;
        int32_t turnrest, lookrest;
    };
    // sensitivity 1: turn = 4 x motion; look = 4 x motion x 2
    mouseaimactive = 1;
    bind(GF_STRAFE, 0x38);
    const step steps[] = {
        {10, 0, false, 0, 1, 40, 0},       // 40: below one unit of 64; a still look gives 1
        {10, 0, false, 1, 1, 16, 0},       // 40 + 40 = 80: one unit, 16 left
        {-30, 0, false, -1, 1, -40, 0},    // 16 - 120 = -104: toward zero
        {20, 0, true, 0, 1, 40, 0},        // with Strafe held the turn is dropped, its rest kept
        {0, 30, false, 0, 2, 40, 54},      // 240: one unit of 186, 54 left, q + 1
        {0, 20, false, 0, 2, 40, 28},      // 54 + 160 = 214
        {0, -40, false, 0, -1, 40, -106},  // 28 - 320 = -292: -1 toward zero
    };
    for (size_t i = 0; i < std::size(steps); i++) {
        const step& s = steps[i];
        SCOPED_TRACE(i);
        mousex = s.mousex;
        mousey = s.mousey;
        keystate[0x38] = s.strafe;
        tic();
        EXPECT_EQ(localinput.turn, s.turn);
        EXPECT_EQ(turnremainder, s.turnrest);
        EXPECT_EQ(localinput.horizchange, s.horiz);
        EXPECT_EQ(lookremainder, s.lookrest);
    }
    // flipped: the unit's sign turns
    gameoptions.mouseaimingflipped = 1;
    lookremainder = 0;
    mousey = 30;
    tic();
    EXPECT_EQ(localinput.horizchange, -1);
    // without aiming the vertical motion walks: backward for a pull toward the player
    mouseaimactive = 0;
    mousey = 20;
    tic();
    EXPECT_EQ(localinput.horizchange, 0);
    EXPECT_EQ(field(localinput.xvel), (16384 * -3) >> 9);
}

TEST_F(Controls, TurnKeysTurnSlowlyWhenTapped) {
    bind(GF_TURN_LEFT, 0x6B);
    bind(GF_TURN_RIGHT, 0x6C);
    bind(GF_RUN, 0x2A);
    keystate[0x6B] = 1;
    const int8_t want[] = {-5, -5, -5, -15, -15};   // held below 15 ticks, then the full step
    for (int8_t w : want) {
        tic();
        EXPECT_EQ(localinput.turn, w);
    }
    keystate[0x2A] = 1;
    tic();
    EXPECT_EQ(localinput.turn, -30);
    keystate[0x6B] = 0;
    keystate[0x2A] = 0;
    tic();
    EXPECT_EQ(localinput.turn, 0);
    keystate[0x6C] = 1;   // released in between: the ramp starts again
    tic();
    EXPECT_EQ(localinput.turn, 5);
}

TEST_F(Controls, ButtonBits) {
    const struct {
        int32_t function;
        uint32_t bit;
    } keys[] = {
        {GF_JUMP, BIT_JUMP},           {GF_CROUCH, BIT_CROUCH},         {GF_FIRE, BIT_FIRE},
        {GF_AIM_UP, BIT_AIM_UP},       {GF_AIM_DOWN, BIT_AIM_DOWN},     {GF_RUN, BIT_RUN},
        {GF_STEROIDS, BIT_STEROIDS},   {GF_LOOK_UP, BIT_LOOK_UP},       {GF_LOOK_DOWN, BIT_LOOK_DOWN},
        {GF_NIGHTVISION, BIT_NIGHTVISION}, {GF_MEDKIT, BIT_MEDKIT},     {GF_CENTER_VIEW, BIT_CENTER_VIEW},
        {GF_HOLSTER_WEAPON, BIT_HOLSTER}, {GF_INVENTORY_LEFT, BIT_INVENTORY_LEFT},
        {GF_QUICK_KICK, BIT_QUICK_KICK}, {GF_HOLO_VASK, BIT_HOLO},      {GF_JETPACK, BIT_JETPACK},
        {GF_INVENTORY_RIGHT, BIT_INVENTORY_RIGHT}, {GF_TURNAROUND, BIT_TURNAROUND},
        {GF_OPEN, BIT_OPEN},           {GF_INVENTORY, BIT_INVENTORY},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(gamefuncnames[k.function]);
        memset(keymap, 0, sizeof keymap);
        clear_key_states();
        bind(k.function, 0x10);
        keystate[0x10] = 1;
        tic();
        EXPECT_EQ(field(localinput.buttons) & ~BIT_AUTOAIM, k.bit);
    }
    clear_key_states();
    memset(keymap, 0, sizeof keymap);

    // the weapon number: the last held in the order 1..6, previous, next, 7..10
    const int32_t weaponfuncs[] = {GF_WEAPON_1, GF_WEAPON_6, GF_PREVIOUS_WEAPON, GF_NEXT_WEAPON, GF_WEAPON_7, GF_WEAPON_10};
    for (int i = 0; i < 6; i++) bind(weaponfuncs[i], uint8_t(0x02 + i));
    keystate[0x02] = keystate[0x03] = 1;       // weapon 1 and weapon 6
    tic();
    EXPECT_EQ((field(localinput.buttons) & WEAPONBITS) >> WEAPONBITSHIFT, 6u);
    keystate[0x04] = keystate[0x05] = 1;       // previous and next: next comes later
    tic();
    EXPECT_EQ((field(localinput.buttons) & WEAPONBITS) >> WEAPONBITSHIFT, 12u);
    keystate[0x07] = 1;                        // weapon 10 is last of all
    tic();
    EXPECT_EQ((field(localinput.buttons) & WEAPONBITS) >> WEAPONBITSHIFT, 10u);
    clear_key_states();

    // settings and states
    gameoptions.weaponautoswitch = 1;
    keystate[KEY_PAUSE] = keystate[KEY_ESCAPE] = 1;
    quitrequested = 1;
    tic();
    EXPECT_EQ(field(localinput.buttons), BIT_AUTOAIM | BIT_WEAPONAUTOSWITCH | BIT_PAUSE | BIT_QUIT | BIT_ESCAPE);
    gameoptions.autoaimmode = 1;
    clear_key_states();
    quitrequested = 0;
    gameoptions.weaponautoswitch = 0;
    tic();
    EXPECT_EQ(field(localinput.buttons), 0u);

    // MedKit with GitDatMdk: only when hurt and holding a first-aid kit
    bind(GF_MEDKIT, 0x32);
    keystate[0x32] = 1;
    gameoptions.gitdatmdk = 1;
    maxplayerhealth = 100;
    playertab[0].spriteindex = 5;
    spritetab[5].extravalue = 100;
    playertab[0].firstaid = 10;
    tic();
    EXPECT_EQ(field(localinput.buttons) & BIT_MEDKIT, 0u);
    spritetab[5].extravalue = 40;
    tic();
    EXPECT_EQ(field(localinput.buttons) & BIT_MEDKIT, BIT_MEDKIT);
    playertab[0].firstaid = 0;
    tic();
    EXPECT_EQ(field(localinput.buttons) & BIT_MEDKIT, 0u);

    // a network save request is a record of its own: slot, save flag, nothing else
    bind(GF_FIRE, 0x1D);
    keystate[0x1D] = 1;
    netsavestate = 1;
    netsaveop = 1;
    netsaveslot = 7;
    tic();
    EXPECT_EQ(field(localinput.buttons), BIT_NETSAVE | (1u << NETSAVEOPSHIFT) | (7u << NETSAVESLOTSHIFT));
    EXPECT_EQ(netsavestate, 0);
}

TEST_F(Controls, NoMovementInMenusConsoleOrPause) {
    bind(GF_MOVE_FORWARD, 0x48);
    bind(GF_FIRE, 0x1D);
    keystate[0x48] = keystate[0x1D] = 1;
    const struct {
        const char* name;
        std::function<void()> set;
        uint32_t buttons;
    } cases[] = {
        {"menu", [] { playertab[0].modebits |= MODE_MENU; }, 0},
        {"typing", [] { playertab[0].modebits |= MODE_TYPING; }, 0},
        {"paused", [] { gameoptions.gamepaused = 1; }, 0},
        {"console: the held fire key does not keep firing", [] { consoleopen = 1; }, 0},
        {"menu with a quit asked for", [] { playertab[0].modebits |= MODE_MENU, quitrequested = 1; }, BIT_QUIT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        playertab[0].modebits = MODE_LEVELRUNNING;
        gameoptions.gamepaused = 0;
        consoleopen = 0;
        quitrequested = 0;
        tic();
        ASSERT_NE(field(localinput.xvel), 0);
        c.set();
        tic();
        EXPECT_EQ(field(localinput.xvel), 0);
        EXPECT_EQ(field(localinput.yvel), 0);
        EXPECT_EQ(localinput.turn, 0);
        EXPECT_EQ(field(localinput.buttons), c.buttons);
    }
    // paused, the Pause key held: the record is made as usual
    playertab[0].modebits = MODE_LEVELRUNNING;
    consoleopen = 0;
    quitrequested = 0;
    gameoptions.gamepaused = 1;
    keystate[KEY_PAUSE] = 1;
    tic();
    EXPECT_NE(field(localinput.xvel), 0);
}

TEST_F(Controls, OverheadMapScrollsInsteadOfMoving) {
    bind(GF_MOVE_FORWARD, 0x48);
    bind(GF_TURN_RIGHT, 0x6C);
    keystate[0x48] = keystate[0x6C] = 1;
    gameoptions.mapmode = 2;
    mapfollowoff = 1;
    tic();
    EXPECT_EQ(gameoptions.mapscrollspeed, 40);
    EXPECT_EQ(gameoptions.mapscrollturn, 5);
    EXPECT_EQ(field(localinput.xvel), 0);
    EXPECT_EQ(localinput.turn, 0);
    mapfollowoff = 0;   // a map that follows the player lets the player move
    tic();
    EXPECT_EQ(field(localinput.xvel), 1280);
}

TEST_F(Controls, AimingAndHidingTogglesTakeOneKeyPress) {
    bind(GF_MOUSE_AIMING, 0x16);
    bind(GF_AUTO_AIM, 0x2F);
    bind(GF_HIDE_WEAPON, 0x1F);
    gameoptions.showmessages = 1;
    keystate[0x16] = 1;
    tic();
    EXPECT_EQ(mouseaimactive, 1);
    EXPECT_EQ(field(localinput.buttons) & BIT_MOUSEAIM, BIT_MOUSEAIM);
    EXPECT_EQ(playertab[0].quotenumber, 45);
    tic();   // still held: no second toggle
    EXPECT_EQ(mouseaimactive, 1);
    keystate[0x16] = 0;
    tic();
    keystate[0x16] = 1;
    tic();
    EXPECT_EQ(mouseaimactive, 0);
    mouseaimingmode = 1;   // aim only while held
    tic();
    EXPECT_EQ(mouseaimactive, 1);
    keystate[0x16] = 0;
    tic();
    EXPECT_EQ(mouseaimactive, 0);

    keystate[0x2F] = 1;
    gameoptions.autoaimmode = 2;
    tic();
    EXPECT_EQ(gameoptions.autoaimmode, 1);
    EXPECT_STREQ(quotetexts[103], "AUTOAIM BULLET ONLY");
    EXPECT_EQ(playertab[0].quotenumber, 103);
    EXPECT_EQ(keystate[0x2F], 0);   // released: one change per press
    autoaimauth = 1;                // the host took auto-aim away
    keystate[0x2F] = 1;
    tic();
    EXPECT_EQ(gameoptions.autoaimmode, 1);
    autoaimauth = 0;

    keystate[0x1F] = 1;
    tic();
    EXPECT_EQ(gameoptions.hideweapon, 1);
    tic();
    EXPECT_EQ(gameoptions.hideweapon, 1);
}

// A key, click or stick button pressed and released between two tics
// (frames go by, no tic runs) still acts for one tic, unless the game took it
// or a screen cleared the keys first.
TEST_F(Controls, PressesBetweenTwoTicsActForOneTic) {
    init_keyboard_tables();
    build_keysym_scancodes();
    auto event = [](uint8_t type, int code) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_KEYDOWN || type == SDL_KEYUP)
            e.key.keysym.sym = SDLKey(code);
        else if (type == SDL_JOYBUTTONDOWN || type == SDL_JOYBUTTONUP)
            e.jbutton.button = uint8_t(code);
        else if (type == SDL_JOYHATMOTION)
            e.jhat.hat = 5, e.jhat.value = uint8_t(code);
        else
            e.button.button = uint8_t(code);
        process_one_event(e);
    };
    enum device { KEY, MOUSE, STICK, HAT };
    enum taking { NONE, FUNCTION, SCREEN, MENU };
    const struct {
        const char* what;
        device from;
        taking taken;
        bool acts;
    } cases[] = {
        {"key", KEY, NONE, true},
        {"mouse button", MOUSE, NONE, true},
        {"joystick button", STICK, NONE, true},
        {"joystick hat", HAT, NONE, true},
        {"key the game took", KEY, FUNCTION, false},
        {"click before a screen cleared the keys", MOUSE, SCREEN, false},
        {"key pressed on the single-player menu", KEY, MENU, false},
        {"click on the single-player menu", MOUSE, MENU, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clear_key_states();
        switch (c.from) {
        case KEY:
            bind(GF_FIRE, 0x24);   // J
            event(SDL_KEYDOWN, SDLK_j);
            event(SDL_KEYUP, SDLK_j);
            break;
        case MOUSE:
            controls_set_devices({nullptr, [](joystickstate* s) { *s = stick; }});   // the driver's mouse
            mouseready = 1;
            mousebuttonfuncs[0] = GF_FIRE;
            event(SDL_MOUSEBUTTONDOWN, 1);
            event(SDL_MOUSEBUTTONUP, 1);
            break;
        case STICK:
            controllertype = CONTROLLER_JOYSTICK;
            joystickenabled = 1;
            stick.present = 1;   // polled with the button up again
            joybuttonfuncs[3] = GF_FIRE;
            event(SDL_JOYBUTTONDOWN, 3);
            event(SDL_JOYBUTTONUP, 3);
            break;
        case HAT:
            controllertype = CONTROLLER_JOYSTICK;
            joystickenabled = 1;
            stick.present = 1;
            joyhatfuncs[5][2] = GF_FIRE;   // down
            event(SDL_JOYHATMOTION, SDL_HAT_DOWN);
            event(SDL_JOYHATMOTION, SDL_HAT_CENTERED);
            break;
        }
        for (int frame = 0; frame < 3; frame++) pump_sdl_events();
        ASSERT_EQ(keystate[0x24], 0);
        ASSERT_EQ(mousebuttons, 0);
        if (c.taken == FUNCTION) input_clear_function(GF_FIRE);
        if (c.taken == SCREEN) clear_key_states();
        if (c.taken == MENU) resume_single_play();
        tic();
        EXPECT_EQ((field(localinput.buttons) & BIT_FIRE) != 0, c.acts);
        tic();
        EXPECT_EQ(field(localinput.buttons) & BIT_FIRE, 0u);
        mousebuttonfuncs[0] = joybuttonfuncs[3] = joyhatfuncs[5][2] = -1;
        memset(keymap, 0, sizeof keymap);
        controllertype = CONTROLLER_MOUSE;
        joystickenabled = 0;
        stick = {};
    }
    mouseready = 0;
}

// One press is one action, whatever the order of the events and the polls.
// The stick is polled once a tic, and SDL posts an event for each change a
// poll's update finds, so a press may reach the controls by the poll first and
// by its event later. The fake stick below does what SDL's does: each update
// (the event pump's, and the poll's own) reads the device's changes, posts
// their events and keeps the state the poll returns.
namespace {
constexpr uint8_t STICKBUTTON = 3, STICKHAT = 5;
struct stickchange {
    bool hat, down;
};
std::vector<stickchange> stickwaiting;   // device changes no update has read yet
uint32_t stickbuttons = 0;               // as the last update found them
uint8_t stickhat = 0;

void stick_update() {
    for (const stickchange& c : stickwaiting) {
        SDL_Event e{};
        if (c.hat) {
            stickhat = c.down ? SDL_HAT_DOWN : SDL_HAT_CENTERED;
            e.type = e.jhat.type = SDL_JOYHATMOTION;
            e.jhat.hat = STICKHAT;
            e.jhat.value = stickhat;
        } else {
            stickbuttons = c.down ? 1u << STICKBUTTON : 0;
            e.type = e.jbutton.type = uint8_t(c.down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP);
            e.jbutton.button = STICKBUTTON;
            e.jbutton.state = c.down ? SDL_PRESSED : SDL_RELEASED;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 0);
    }
    stickwaiting.clear();
}
}  // namespace

TEST_F(Controls, OnePressIsOneActionWhateverTheOrderOfEventsAndPolls) {
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();   // the event queue
    enum device { KEY, MOUSE, WHEEL, STICK, HAT };
    const char* const devicenames[] = {"key", "mouse button", "wheel notch", "joystick button", "joystick hat"};
    // Steps: P press, R release, . a frame (the pump, with the stick's update),
    // T a tic (read_local_controls), x another reader's poll (the menus, the
    // local keys in demo playback), k the local keys taking the function.
    // Actions: rising edges of the function in the tics' records, toggles the
    // tic makes itself (Hide_Weapon), and what k takes. Each P is one action.
    // The stick's Jump is also counted in tics: a press lasts from the first
    // poll that saw it to the first that saw it up, however it was seen.
    const struct {
        const char* what;
        const char* steps;
        int stickticson;   // tics whose record holds the stick's Jump
    } timelines[] = {
        {"held over three tics", ".P.T.T.T.R.T.T", 3},
        {"pressed between a tic's pump and its poll", "PT.T.TR.T.T", 3},
        {"tapped between a tic's pump and its poll", "PTR.T.T", 1},
        {"tapped between two tics", ".TP.R..T.T", 1},
        {"pressed and released within one frame", ".PR.T.T", 1},
        {"two tics in one frame", ".PTT.R.TT.T", 2},
        {"two presses", ".P.T.TR.T.P.TR.T.T", 3},
        {"another reader polls between the tics", ".PTx.xTR.x.T.T", 2},
        {"released before another reader polls", "PTRx.T.T", 1},
        {"demo playback: held", ".P.k.k.k.R.k.k", 0},
        {"demo playback: two presses", ".P.k.kR.k.k.P.kR.k.k", 0},
        {"demo playback: tapped within one frame", ".PR.k.k.P.R.k", 0},
    };
    init_keyboard_tables();
    build_keysym_scancodes();
    for (int32_t function : {GF_JUMP, GF_HIDE_WEAPON}) {
        for (device d : {KEY, MOUSE, WHEEL, STICK, HAT}) {
            for (const auto& t : timelines) {
                SCOPED_TRACE(std::string(devicenames[d]) + ", " + gamefuncnames[function] + ": " + t.what);
                SetUp();
                pump_sdl_events();
                clear_key_states();
                stickwaiting.clear();
                stickbuttons = stickhat = 0;
                controllertype = CONTROLLER_JOYSTICK_MOUSE;
                joystickenabled = 1;
                mouseready = 1;
                controls_set_devices({nullptr, [](joystickstate* s) {
                                          stick_update();
                                          *s = {};
                                          s->present = 1;
                                          s->buttons = stickbuttons;
                                          s->hats[STICKHAT] = stickhat;
                                      }});
                if (d == KEY) bind(function, 0x24);   // J
                if (d == MOUSE) mousebuttonfuncs[0] = function;
                if (d == WHEEL) mousebuttonfuncs[4] = function;   // wheel down
                if (d == STICK) joybuttonfuncs[STICKBUTTON] = function;
                if (d == HAT) joyhatfuncs[STICKHAT][2] = function;   // down
                auto change = [d](bool down) {
                    SDL_Event e{};
                    if (d == KEY) {
                        e.type = e.key.type = uint8_t(down ? SDL_KEYDOWN : SDL_KEYUP);
                        e.key.keysym.sym = SDLK_j;
                    } else if (d == MOUSE || d == WHEEL) {
                        e.type = e.button.type = uint8_t(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP);
                        e.button.button = d == MOUSE ? SDL_BUTTON_LEFT : SDL_BUTTON_WHEELDOWN;
                    } else {
                        stickwaiting.push_back({d == HAT, down});
                        return;
                    }
                    ASSERT_EQ(SDL_PushEvent(&e), 0);
                };
                int presses = 0, actions = 0, ticson = 0;
                bool wason = false;
                for (const char* s = t.steps; *s; s++) {
                    switch (*s) {
                    case 'P': presses++, change(true); break;
                    case 'R': change(false); break;
                    case '.':
                        stick_update();
                        pump_sdl_events();
                        break;
                    case 'T': {
                        const int32_t hidden = gameoptions.hideweapon;
                        tic();
                        const bool on = (field(localinput.buttons) & BIT_JUMP) != 0;
                        actions += (on && !wason) + (gameoptions.hideweapon != hidden);
                        ticson += on;
                        wason = on;
                        break;
                    }
                    case 'x': {
                        controlrec r;
                        input_read_controls(&r);
                        break;
                    }
                    case 'k': {
                        controlrec r;
                        input_read_controls(&r);
                        if (input_function_active(function)) actions++, input_clear_function(function);
                        break;
                    }
                    }
                }
                EXPECT_EQ(actions, presses);
                if ((d == STICK || d == HAT) && function == GF_JUMP) {
                    EXPECT_EQ(ticson, t.stickticson);
                }
            }
        }
    }
    mouseready = 0;
    stickwaiting.clear();
    clear_key_states();
    SDL_Quit();
}

// A mouse direction bound to a function is a button: one stroke is one
// action, also for a function the game takes (Hide_Weapon), which must not act
// again every tic the mouse keeps moving.
TEST_F(Controls, OneMouseStrokeIsOneAction) {
    const struct {
        const char* what;
        int axis, direction;            // digitalaxisfuncs[axis][direction]
        std::vector<int32_t> motion;    // the mouse's motion along the axis, one a tic
        int actions;
    } cases[] = {
        {"left over three tics", 0, 0, {-3, -3, -3, 0, 0}, 1},
        {"two strokes left", 0, 0, {-3, -2, 0, -4, 0}, 2},
        {"down over three tics", 1, 1, {2, 5, 1, 0}, 1},
        {"the other way", 0, 1, {-3, -3, 0}, 0},
        {"still", 0, 0, {0, 0, 0}, 0},
    };
    for (int32_t function : {GF_JUMP, GF_HIDE_WEAPON}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(gamefuncnames[function]) + ": " + c.what);
            SetUp();
            digitalaxisfuncs[c.axis][c.direction] = function;
            int actions = 0;
            bool wason = false;
            for (int32_t m : c.motion) {
                (c.axis == 0 ? mousex : mousey) = m;
                const int32_t hidden = gameoptions.hideweapon;
                tic();
                const bool on = (field(localinput.buttons) & BIT_JUMP) != 0;
                actions += (on && !wason) + (gameoptions.hideweapon != hidden);
                wason = on;
            }
            EXPECT_EQ(actions, c.actions);
        }
    }
}

TEST_F(Controls, LookKeysAreWrittenForThePlayerTicEveryRead) {
    bind(GF_LOOK_LEFT, 0x4B);
    bind(GF_LOOK_RIGHT, 0x4D);
    const struct {
        uint8_t left, right;
    } cases[] = {{1, 0}, {0, 1}, {1, 1}, {0, 0}};
    for (const auto& c : cases) {
        keystate[0x4B] = c.left;
        keystate[0x4D] = c.right;
        read_local_controls();
        EXPECT_EQ(locallookleft, c.left);
        EXPECT_EQ(locallookright, c.right);
    }
}

TEST_F(Controls, AutoAimQuoteShowsWithMessagesOffButNotOverAKillMessage) {
    bind(GF_AUTO_AIM, 0x2F);
    const struct {
        const char* name;
        int32_t showmessages, quote, timer, shown;
    } cases[] = {
        {"messages on", 1, 0, 0, 103},
        {"messages off", 0, 0, 0, 103},
        {"over another quote", 0, 44, 50, 103},
        {"a kill message showing", 0, 115, 50, 115},
        {"the other kill message", 1, 116, 50, 116},
        {"a kill message whose time is up", 0, 116, 0, 103},
    };
    for (const auto& c : cases) {
        gameoptions.showmessages = c.showmessages;
        playertab[0].quotenumber = (int16_t)c.quote;
        playertab[0].quotetimer = c.timer;
        keystate[0x2F] = 1;
        tic();
        EXPECT_EQ(playertab[0].quotenumber, c.shown) << c.name;
        EXPECT_GT(playertab[0].quotetimer, 0) << c.name;
    }
}

// The axis scale comes from the setup file: one that is not a number or is
// huge must give a defined value (the controls and the console's joystick
// overlay both read axes through it).
TEST(AxisScale, SetupScalesGiveDefinedValues) {
    struct row {
        int32_t v;
        float scale;
        int32_t want;
    } const rows[] = {
        {1000, 1.0f, 1000},          {1000, 0.5f, 500},          {-1000, 2.5f, -2500},
        {32767, 1e30f, INT32_MAX},   {-32768, 1e30f, -INT32_MAX}, {100, __builtin_nanf(""), 0},
        {0, __builtin_inff(), 0},   // 0 times infinity is not a number
    };
    for (const row& r : rows) EXPECT_EQ(scaled_axis(r.v, r.scale), r.want) << r.v << " " << r.scale;
}
