// Shared set-up of the HUD tests: decodable engine tables and tiles held in
// test memory (from the renderer's fixture), a memory frame standing in for
// the screen, and the HUD state reset to a single-player game at the chosen
// screen size with the driver's preset list.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "engine/render2_fixture.h"
#include "hud/hud_hooks.h"
#include "hud/hud_layers.h"
#include "hud/hud_messages.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "player/player.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "sim/ticrunner.h"

namespace hudtest {

using r2test::memframe;
using r2test::testtiles;

// Binds a memory frame of w x h as the screen, builds the driver's presets
// for it and lays the HUD out (every layer 640 x 480 asked for).
inline void set_screen(memframe& frame, int w, int h, uint8_t fill = 0, int32_t rescontrol = 0) {
    frame.bind(w, h, fill);
    screenwidth = w;
    screenheight = h;
    make_hud_preset_list_for(w, h);
    hud_reset_layers();
    resolutioncontrol = rescontrol;
    hud_update_layouts();
}

// A single-player game in a level, full status bar, messages on.
inline void reset_game_state() {
    std::memset(playertab, 0, sizeof playertab);
    for (playerrec& p : playertab) {
        p.lastweapon = -1;
        p.camerasprite = -1;
        p.cardtargetsprite = -1;
    }
    playertab[0].modebits = MODE_LEVELRUNNING;
    gameoptions = gameoptionsrec{};
    gameoptions.viewcamera = -1;
    gameoptions.showmessages = 1;
    gameoptions.screensize = 8;
    gameoptions.gameplayercount = 1;
    gameoptions.crosshairs = 1;
    matchwinner = -1;
    hud_set_hooks(hud_hooks{});
    std::memset(playernames, 0, sizeof playernames);
    net_reset_single_player();
    viewedplayer = 0;
    hud_reset_messages();
}

}  // namespace hudtest
