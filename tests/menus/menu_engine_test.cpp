// The menu engine with a hand-driven clock and injected keys: key scripts
// with times against the rows chosen (first move at once, repeat after 50
// ticks then every 10, wraps both ways, confirm and back), sideways rows, a
// held mouse button confirming once, the wheel, the slider's ends and
// reversal, remembered rows and the network quit's time-out.
#include "menu_fixture.h"

#include <string>

#include "shell/controls.h"

using namespace menutest;

namespace {

constexpr uint8_t DOWN = 0x6A, UP = 0x5A, ENTER = 0x1C, RIGHT = 0x6C, LEFT = 0x6B, ESC = 0x01, PGDN = 0x64;

struct keyevent {
    int32_t time;
    uint8_t key;
    bool down;
};
struct move {
    int32_t time;
    int16_t row;
};
struct cursorcase {
    std::string name;
    int32_t rows;
    int16_t startrow;
    bool sideways;
    std::vector<keyevent> script;
    int32_t until;                 // last tick run (one probe a tick)
    std::vector<move> moves;       // every change of the row, in order
    int32_t result;                // the probe's result on the last tick that gave one >= -1, else -(row+2)
    std::vector<int32_t> wantsounds;
};

class MenuCursor : public MenuTest {};

TEST_F(MenuCursor, KeyScriptsAgainstRowsChosen) {
    const std::vector<cursorcase> cases = {
        {"held down repeats after 50 then every 10", 6, 0, false, {{0, DOWN, true}}, 100,
         {{0, 1}, {50, 2}, {60, 3}, {70, 4}, {80, 5}, {90, 0}, {100, 1}}, -3, {0, 0, 0, 0, 0, 0, 0}},
        {"release and press again moves at once", 6, 0, false, {{0, DOWN, true}, {5, DOWN, false}, {10, DOWN, true}},
         30, {{0, 1}, {10, 2}}, -4, {0, 0}},
        {"a repeat delay starts again at 50 after a release", 6, 0, false,
         {{0, DOWN, true}, {55, DOWN, false}, {56, DOWN, true}}, 110, {{0, 1}, {50, 2}, {56, 3}, {106, 4}}, -6,
         {0, 0, 0, 0}},
        {"up on the first row wraps to the last", 6, 0, false, {{3, UP, true}}, 10, {{3, 5}}, -7, {0}},
        {"down on the last row wraps to the first", 4, 3, false, {{0, PGDN, true}}, 2, {{0, 0}}, -2, {0}},
        {"enter confirms the row", 6, 2, false, {{4, ENTER, true}}, 4, {}, 2, {2}},
        {"escape backs out", 6, 2, false, {{4, ESC, true}}, 4, {}, -1, {243}},
        {"left on a plain row does nothing", 6, 2, false, {{4, LEFT, true}}, 4, {}, -4, {}},
        {"right on a sideways row gives the row without a sound", 6, 2, true, {{4, RIGHT, true}}, 4, {}, 2, {}},
    };
    for (const cursorcase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_menus_for_test();
        open(MENU_OPTIONS);
        menurow = c.startrow;
        menusideways = c.sideways;
        std::vector<move> moves;
        int32_t result = 0;
        for (int32_t t = 0; t <= c.until; t++) {
            timerclock = t;
            for (const keyevent& e : c.script)
                if (e.time == t) keystate[e.key] = e.down;
            const int16_t before = menurow;
            result = menu_cursor(40, 43, 16, c.rows);
            if (menurow != before) moves.push_back({t, menurow});
            if (result >= -1) break;
        }
        ASSERT_EQ(moves.size(), c.moves.size());
        for (size_t i = 0; i < moves.size(); i++) {
            EXPECT_EQ(moves[i].time, c.moves[i].time) << "move " << i;
            EXPECT_EQ(moves[i].row, c.moves[i].row) << "move " << i;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(sounds, c.wantsounds);
        if (c.sideways && result >= 0) {
            EXPECT_TRUE(keystate[RIGHT]) << "the screen reads the side key itself";
        }
        clear_key_states();
    }
}

TEST_F(MenuCursor, HeldLeftButtonConfirmsOnce) {
    controllertype = CONTROLLER_MOUSE;
    controls_set_devices({[](int32_t* dx, int32_t* dy, uint32_t* b) { *dx = *dy = 0, *b = 0; }, nullptr});
    open(MENU_OPTIONS);
    mousebuttons = 1;   // held for ten frames
    int confirms = 0;
    for (int f = 0; f < 10; f++) {
        menu_latch_mouse_buttons();
        if (menu_cursor(40, 43, 16, 6) >= 0) confirms++;
    }
    EXPECT_EQ(confirms, 1);
    mousebuttons = 0;
    menu_latch_mouse_buttons();
    EXPECT_LT(menu_cursor(40, 43, 16, 6), -1);
    mousebuttons = 1;   // a new press confirms again
    menu_latch_mouse_buttons();
    EXPECT_EQ(menu_cursor(40, 43, 16, 6), 0);
    mousebuttons = 0;
    controls_set_devices({});
}

TEST_F(MenuCursor, WheelAndMotionMoveTheRow) {
    controllertype = CONTROLLER_MOUSE;
    static int32_t motion = 0;
    controls_set_devices({[](int32_t* dx, int32_t* dy, uint32_t* b) {
                              *dx = 0, *dy = motion, *b = 0;
                              motion = 0;
                          },
                          nullptr});
    open(MENU_OPTIONS);
    mousebuttons = 0x10;   // wheel down: one step
    menu_latch_mouse_buttons();
    menu_cursor(40, 43, 16, 6);
    EXPECT_EQ(menurow, 1);
    EXPECT_EQ(mousebuttons & 0x18, 0) << "a wheel step counts once";
    for (int f = 0; f < 3; f++) {
        timerclock = timerclock + 4;
        menu_latch_mouse_buttons();
        menu_cursor(40, 43, 16, 6);
    }
    EXPECT_EQ(menurow, 1);
    motion = 200;   // enough vertical motion for one row, then it is used up
    menu_latch_mouse_buttons();
    menu_cursor(40, 43, 16, 6);
    EXPECT_EQ(menurow, 2);
    EXPECT_EQ(menumousey, 0);
    controls_set_devices({});
}

// The menu reads the wheel later in the frame than the game reads the mouse
// (the tic sampler of a network game, the local keys in demo playback behind
// the title menu): one notch is one row whoever reads first, and no game
// function bound to the wheel acts on it as well.
TEST_F(MenuCursor, OneWheelNotchIsOneRowWhoeverReadsTheMouseFirst) {
    controllertype = CONTROLLER_MOUSE;
    mouseready = 1;
    mousebuttonfuncs[4] = GF_SHRINK_SCREEN;   // wheel down
    const struct {
        const char* what;
        void (*read)();
    } readers[] = {
        {"the menu alone", [] {}},
        {"the tic sampler first", [] { read_local_controls(); }},
        {"demo playback's local keys first", [] {
             controlrec c;
             input_read_controls(&c);
         }},
    };
    for (const auto& r : readers) {
        SCOPED_TRACE(r.what);
        open(MENU_OPTIONS);
        menurow = 0;
        mousebuttons |= 0x10;   // the driver's wheel-down press
        for (int f = 0; f < 3; f++) {
            timerclock = timerclock + 4;
            r.read();
            menu_latch_mouse_buttons();
            menu_cursor(40, 43, 16, 6);
            EXPECT_EQ(input_function_active(GF_SHRINK_SCREEN), 0);
        }
        EXPECT_EQ(menurow, 1);
        EXPECT_EQ(mousebuttons & 0x18, 0);
    }
    // with the menu closed the notch is the game's, once
    playertab[myconnectindex].modebits = MODE_LEVELRUNNING;
    mousebuttons |= 0x10;
    int actions = 0;
    for (int f = 0; f < 3; f++) {
        controlrec c;
        input_read_controls(&c);
        actions += input_function_active(GF_SHRINK_SCREEN);
    }
    EXPECT_EQ(actions, 1);
    mousebuttonfuncs[4] = -1;
    mouseready = 0;
}

TEST_F(MenuCursor, SliderEndsStepsAndReversal) {
    struct slidercase {
        int32_t start, step;
        uint8_t key;
        int32_t want;
    } cases[] = {
        {60, 8, RIGHT, 64}, {4, 8, LEFT, 0}, {32, 4, RIGHT, 36}, {32, 4, LEFT, 28}, {32, -4, LEFT, 36}, {32, -4, RIGHT, 28},
    };
    for (const slidercase& c : cases) {
        int32_t v = c.start;
        keystate[c.key] = 1;
        draw_menu_slider(247, 75, &v, c.step, true, 0);
        EXPECT_EQ(v, c.want) << c.start << " step " << c.step;
        EXPECT_EQ(keystate[c.key], 0) << "each press acts once";
        draw_menu_slider(247, 75, &v, c.step, true, 0);
        EXPECT_EQ(v, c.want);
    }
    int32_t v = 20;
    keystate[RIGHT] = 1;
    draw_menu_slider(247, 75, &v, 8, false, 0);
    EXPECT_EQ(v, 20) << "an inactive slider does not move";
}

TEST_F(MenuCursor, SelectMenuRemembersRows) {
    menurowmain = 3;
    menurowingame = 5;
    menurowsaves = 7;
    struct rowcase {
        int32_t menu;
        int16_t row;
    } cases[] = {{MENU_TITLE, 3}, {MENU_GAME, 5}, {MENU_SKILL, 1}, {MENU_LOAD, 7}, {MENU_SAVE, 7}, {MENU_OPTIONS, 0}};
    for (const rowcase& c : cases) {
        menushownslot = 4;
        select_menu(c.menu);
        EXPECT_EQ(shownmenu, c.menu);
        EXPECT_EQ(menurow, c.row) << c.menu;
        EXPECT_EQ(menushownslot, -1);
    }
    menurow = 4;
    menushownslot = 2;
    select_menu(MENU_LOADCONFIRM + 2);
    EXPECT_EQ(menurow, 4) << "the confirmations keep the row";
    EXPECT_EQ(menushownslot, 2);
}

TEST_F(MenuCursor, NetworkQuitInALevelTimesOut) {
    netplayercount = 2;
    playertab[myconnectindex].modebits = MODE_MENU | MODE_LEVELRUNNING;
    timerclock = 1000;
    begin_program_quit();
    EXPECT_EQ(quitrequested, 1);
    EXPECT_EQ(quittimeout, 1120);
    EXPECT_EQ(sounds, std::vector<int32_t>{21});
    timerclock = 1120;
    begin_program_quit();   // not yet past the time-out: still waiting
    EXPECT_EQ(quitrequested, 1);
    net_reset_single_player();
}

}  // namespace
