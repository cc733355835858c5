// Shared set-up of the menu tests: the HUD's memory frame and tiles, a
// single-player game state with the menus reset, sounds recorded instead of
// played, the clock and the keys driven by hand, and frames run one tick at a
// time.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/scriplib.h"
#include "engine_hooks.h"

#include "hud/hud_fixture.h"
#include "menus/menus.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/pacing.h"
#include "sim/pending.h"
#include "sound/soundglue.h"
#include "timer.h"

namespace menutest {

// A setup file of the test's own in a fresh folder, read as the program reads
// it at start (keys, not the mouse, drive the cases); removed with the folder.
struct tempsetup {
    std::filesystem::path dir;
    explicit tempsetup(const char* name, const char* text = "[Misc]\nShowCinematics = 0\n") {
        dir = std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        snprintf(setupfilename, sizeof setupfilename, "%s", (dir / "vask3d.cfg").c_str());
        engine_hooks h{};
        h.log = [](const char*) {};
        engine_set_hooks(h);
        scriplib_reset();
        setuphandle = -1;
        setupread = 0;
        std::ofstream(setupfilename) << text;
        CONFIG_ReadSetup();
        controllertype = 0;
    }
    ~tempsetup() {
        scriplib_reset();
        engine_reset_hooks();
        std::filesystem::remove_all(dir);
    }
    std::string text() const {
        std::ifstream in(setupfilename);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

inline std::vector<int32_t> sounds;

inline void reset_menus_for_test() {
    hudtest::reset_game_state();
    reset_menu_state();
    clear_key_states();
    sounds.clear();
    menusoundhook = [](int32_t n) {
        sounds.push_back(n);
        return 1;
    };
    controllertype = 0;   // keyboard only unless a case asks for the mouse
    mousebuttons = 0;
    timerclock = 0;
    lastticclock = 0;
}

class MenuTest : public ::testing::Test {
protected:
    hudtest::testtiles tiles;
    hudtest::memframe frame;
    void SetUp() override {
        r2test::init_tables();
        tiles.clear();
        for (int t = 2813; t <= 2820; t++) tiles.uniform(t, 12, 12, 40);
        tiles.uniform(2457, 300, 34, 41);
        tiles.uniform(2489, 72, 10, 42);
        tiles.uniform(2490, 6, 12, 43);
        reset_menus_for_test();
        hudtest::set_screen(frame, 320, 200, 0);
    }
    void TearDown() override {
        menusoundhook = emit_sound_global;
        clear_key_states();
    }
    // The local player with the menu open on `menu`.
    void open(int32_t menu, uint8_t extra = 0) {
        playertab[myconnectindex].modebits = (uint8_t)(MODE_MENU | extra);
        select_menu(menu);
    }
    // One menu frame at the current clock.
    void frame_once() { run_menu_frame(); }
    // Presses a key for one frame, then a frame with it released.
    void tap(uint8_t key) {
        keystate[key] = 1;
        frame_once();
        keystate[key] = 0;
        timerclock = timerclock + 4;
        frame_once();
        timerclock = timerclock + 4;
    }
};

}  // namespace menutest
