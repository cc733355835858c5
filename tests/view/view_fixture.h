// Fixture of the player-view tests: the renderer fixture's decodable tables
// and a memory frame, an empty game state (one player, no script, default
// options) and a helper that places player 0 with its sprite in a built map.
#pragma once
#include <gtest/gtest.h>

#include <cstring>

#include "actors/actor.h"
#include "cache1d.h"
#include "engine/render_fixture.h"
#include "hud/hud_layers.h"
#include "hud/overlays.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "player/weapons.h"
#include "render/render.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "sim/newgame.h"
#include "sim/prediction.h"
#include "sim/ticrunner.h"
#include "view/drawnsprites.h"
#include "view/view.h"

namespace viewfix {

inline constexpr int16_t PLAYERTILE = 1405;
inline constexpr int32_t SPRITEBELOWEYE = 10240;   // a player's sprite stands this far below its eye

struct ViewTest : ::testing::Test {
    renderfix::frame fr;

    void SetUp() override {
        renderfix::reset_renderer_fixture();
        memset(playertab, 0, sizeof playertab);
        memset(actortab, 0, sizeof actortab);
        memset(tileactorentry, 0, sizeof tileactorentry);
        memset(tileactortype, 0, sizeof tileactortype);
        scriptcode[0] = 1;
        gameoptions = gameoptionsrec{};
        gameoptions.viewcamera = -1;
        gameoptions.detail = 1;
        gameoptions.markers = 1;
        gameoptions.gameplayercount = 1;
        myconnectindex = 0;
        netplayercount = 1;
        viewedplayer = 0;
        playerlinkfirst = 0;
        playerlinknext[0] = -1;
        defaultvisibility = 512;
        quaketimer = 0;
        thumbnailwanted = 0;
        helppage = 0;
        mirrorcount = 0;
        redrawborder = 0;
        palettetinted = 0;
        muzzleflashuntil = 0;
        timerclock = 0;
        interp_reset();
        reset_view_state();
        bind(320, 200);
    }

    void bind(int32_t w, int32_t h) {
        fr.bind(w, h);
        screenwidth = w;
        screenheight = h;
    }

    // Player 0 at eye (x, y, z) facing `angle`, its sprite below the eye in
    // `sector`, both tics at the same place; the sector's floor and ceiling
    // are its floor and ceiling. Returns the sprite.
    static int place_player(int32_t x, int32_t y, int32_t z, int16_t angle, int16_t sector) {
        playerrec& p = playertab[0];
        p.locx = p.prevx = x;
        p.locy = p.prevy = y;
        p.locz = p.prevz = z;
        p.angle = p.prevangle = angle;
        p.horizon = p.prevhorizon = 100;
        p.cursector = sector;
        p.camerasprite = -1;
        p.heldbysprite = -1;
        p.visibility = 512;
        p.ceilheight = sectortab[sector].ceilheight;
        p.floorheight = sectortab[sector].floorheight;
        int s = -1;
        for (int i = 0; i < MAXSPRITES; i++)
            if (spritetab[i].status == 10 && spritetab[i].tile == PLAYERTILE && spritetab[i].vely == 0) s = i;
        if (s >= 0) {
            p.spriteindex = (int16_t)s;
            actorrec& a = actortab[s];
            a.ceilheight = p.ceilheight;
            a.floorheight = p.floorheight;
            a.prevx = spritetab[s].locx;
            a.prevy = spritetab[s].locy;
            a.prevz = spritetab[s].locz;
        } else {
            p.spriteindex = -1;
        }
        return s;
    }
};

// Tile numbers of the fixtures' uniform colours.
inline void colour_tile(int16_t tile, uint8_t colour, int w = 64, int h = 64) {
    renderfix::set_uniform_tile(tile, w, h, colour);
}

}  // namespace viewfix
