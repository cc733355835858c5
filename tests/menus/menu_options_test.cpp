// The options screens through their keys: a key bound in the keyboard screen
// (and Escape while waiting leaving it alone), the screen size and the frame
// cap changed in the video screen, all read back from the setup file written
// at exit; the frame cap's steps at both ends; a 320 x 200 screen greying the
// HUD set-up; linked HUD presets moving together; the sound screen without a
// device; mouse buttons stepping through the functions.
#include "menu_fixture.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "config/config.h"
#include "config/scriplib.h"
#include "engine_hooks.h"

using namespace menutest;
namespace fs = std::filesystem;

namespace {

constexpr uint8_t DOWN = 0x6A, ENTER = 0x1C, RIGHT = 0x6C, LEFT = 0x6B, ESC = 0x01, DEL = 0x5F, KEY_X = 0x2D;

class MenuOptions : public MenuTest {
protected:
    std::unique_ptr<tempsetup> setup;
    void SetUp() override {
        MenuTest::SetUp();
        setup = std::make_unique<tempsetup>("vask_menuoptions_");
        menumodecount = 0;
    }
    void TearDown() override {
        set_frame_rate_limit(0);
        setup.reset();
        MenuTest::TearDown();
    }
    // A key arriving from the keyboard layer (pressed, with its any-key flag).
    void press_new_key(uint8_t key) {
        keystate[key] = 1;
        lastscancode = key;
        anykeyflag = 1;
        frame_once();
        keystate[key] = 0;
        frame_once();
    }
};

TEST_F(MenuOptions, BindingsScreenSizeAndFrameCapReachTheSetupFile) {
    // options -> SETUP KEYBOARD
    open(MENU_OPTIONS);
    tap(DOWN);
    tap(ENTER);
    ASSERT_EQ(shownmenu, MENU_KEYBOARD);
    menurow = GF_JUMP;
    tap(ENTER);
    EXPECT_EQ(keywaiting, GF_JUMP + 1);
    press_new_key(ESC);   // Escape while waiting: the binding stays, the screen stays
    EXPECT_EQ(keywaiting, 0);
    EXPECT_EQ(shownmenu, MENU_KEYBOARD);
    const uint8_t before = keymap[GF_JUMP].key1;
    EXPECT_NE(before, KEY_X);
    tap(ENTER);
    press_new_key(KEY_X);
    EXPECT_EQ(keymap[GF_JUMP].key1, KEY_X);
    tap(RIGHT);   // the second column, cleared with Delete
    EXPECT_EQ(keycolumn, 1);
    tap(DEL);
    EXPECT_EQ(keymap[GF_JUMP].key2, 0);
    tap(ESC);
    EXPECT_EQ(shownmenu, MENU_OPTIONS);
    EXPECT_EQ(menurow, 1);

    // the video screen: screen size one step bigger (a smaller size), the frame cap
    make_menu_mode_list(0, 1024, 768);
    select_menu(MENU_VIDEO);
    gameoptions.screensize = 8;
    menurow = 3;
    tap(RIGHT);
    EXPECT_EQ(gameoptions.screensize, 4);
    EXPECT_EQ(gameoptions.extscreensize, 0);
    tap(RIGHT);
    EXPECT_EQ(gameoptions.screensize, 4) << "size 4 walks through the extended bar first";
    EXPECT_EQ(gameoptions.extscreensize, 1);
    tap(RIGHT);
    EXPECT_EQ(gameoptions.screensize, 0);
    tap(LEFT);
    tap(LEFT);
    EXPECT_EQ(gameoptions.screensize, 4);
    EXPECT_EQ(gameoptions.extscreensize, 0);
    menurow = 6;
    set_frame_rate_limit(0);
    tap(LEFT);
    EXPECT_EQ(maxfps, 1000) << "left from off";
    tap(RIGHT);
    EXPECT_EQ(maxfps, 0) << "right from 1000";
    tap(RIGHT);
    tap(RIGHT);
    EXPECT_EQ(maxfps, 60);
    tap(ENTER);
    EXPECT_EQ(maxfps, 0) << "Enter turns the cap off";
    tap(ENTER);
    EXPECT_EQ(maxfps, 60) << "and back on at the value it had";
    tap(ESC);
    EXPECT_EQ(shownmenu, MENU_OPTIONS);
    EXPECT_EQ(menurow, 4);

    CONFIG_WriteSetup();
    const std::string text = setup->text();
    EXPECT_NE(text.find("Jump = \"X\" \"\""), std::string::npos) << text;
    EXPECT_NE(text.find("ScreenSize = 4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("MaxFPS = 60\n"), std::string::npos) << text;
}

TEST_F(MenuOptions, LowResolutionGreysTheHudSetup) {
    open(MENU_VIDEO);
    make_menu_mode_list(0, 1024, 768);
    menurow = 7;
    tap(ENTER);
    EXPECT_EQ(shownmenu, MENU_VIDEO) << "no HUD set-up at 320 x 200";
}

TEST_F(MenuOptions, LinkedPresetsMoveTogetherFromTheMenuRow) {
    hudtest::set_screen(frame, 1280, 960, 0, 1);
    ASSERT_GT(hudpresetcount, 2);
    int32_t* presets[5] = {&statusbarpreset, &crosshairpreset, &fragbarpreset, &messagespreset, &menupreset};
    for (int32_t* p : presets) *p = 1;
    open(MENU_HUD);
    menurow = 7;   // MENU: every layer moves
    tap(RIGHT);
    for (int i = 0; i < 5; i++) EXPECT_EQ(*presets[i], 2) << "layer " << i;
    menurow = 3;   // STATUSBAR: only itself
    tap(LEFT);
    EXPECT_EQ(statusbarpreset, 1);
    EXPECT_EQ(crosshairpreset, 2);
    resolutioncontrol = 2;   // individual
    menurow = 5;
    tap(RIGHT);
    EXPECT_EQ(fragbarpreset, 3);
    EXPECT_EQ(crosshairpreset, 2);
    resolutioncontrol = 0;   // every layer follows the screen: nothing moves
    tap(RIGHT);
    EXPECT_EQ(fragbarpreset, 3);
}

TEST_F(MenuOptions, SoundWithoutADeviceDoesNothing) {
    fxdevice = FXDEVICE_NONE;
    soundtoggle = 1;
    open(MENU_SOUND);
    tap(ENTER);
    EXPECT_EQ(soundtoggle, 1);
    fxdevice = FXDEVICE_DEFAULT;
}

TEST_F(MenuOptions, MouseButtonsStepThroughTheFunctionsWithWrap) {
    open(MENU_MOUSEBUTTONS);
    mousebuttonfuncs[0] = 0;
    tap(LEFT);
    EXPECT_EQ(mousebuttonfuncs[0], -1);
    tap(LEFT);
    EXPECT_EQ(mousebuttonfuncs[0], NUMGAMEFUNCTIONS - 1);
    tap(RIGHT);
    EXPECT_EQ(mousebuttonfuncs[0], -1);
    tap(RIGHT);
    EXPECT_EQ(mousebuttonfuncs[0], 0);
    mousebuttonfuncs[0] = 5;
    tap(DEL);
    EXPECT_EQ(mousebuttonfuncs[0], -1);
    tap(ESC);
    EXPECT_EQ(shownmenu, MENU_MOUSE);
    EXPECT_EQ(menurow, 6);
}

}  // namespace
