// Frame overlays and weapon drawing in memory: which picture covers which
// (weapon under the status bar, the crosshair blended over the weapon, the
// help page alone), the weapon's look and weapon-change shifts, hidden and
// dead-player cases, Escape and the menu sounds, and the palette fade
// reaching its colour in the written steps without leaving 6-bit colours.
#include "hud_fixture.h"

#include <vector>

#include "hud/overlays.h"
#include "hud/statusbar.h"
#include "hud/weapon_draw.h"
#include "shell/pacing.h"
#include "sim/ticrunner.h"
#include "tables.h"

using namespace hudtest;

namespace {

constexpr uint8_t BG = 5;
constexpr uint8_t PISTOL = 60, HEAVY = 61, SHOTGUN = 62, FOOT = 64, DETONATOR = 65, HAND = 66, BAR = 90, CROSS = 91,
                  HELP = 92;

class Overlays : public ::testing::Test {
protected:
    testtiles tiles;
    memframe frame;
    void SetUp() override {
        r2test::init_tables();
        tiles.clear();
        tiles.uniform(2613, 40, 60, PISTOL);
        tiles.uniform(2544, 40, 60, HEAVY);
        tiles.uniform(2536, 40, 60, SHOTGUN);
        tiles.uniform(2537, 10, 10, SHOTGUN);
        tiles.uniform(2522, 30, 30, FOOT);
        tiles.uniform(2521, 30, 30, FOOT);
        tiles.uniform(2570, 30, 60, DETONATOR);
        tiles.uniform(TILE_HAND, 30, 140, HAND);   // hands come up from below the screen
        tiles.uniform(TILE_STATUSBAR, 320, 34, BAR);
        tiles.uniform(TILE_CROSSHAIR, 8, 8, CROSS);
        tiles.uniform(TILE_HELPPAGE1, 320, 200, HELP);
        reset_game_state();
        sbar_reset();
        reset_overlay_state();
        helppage = 0;
        menuopensoundindex = 0;
        set_screen(frame, 320, 240, BG, 1);
        playertab[0].spriteindex = 0;
        spritetab[0] = spriterec{};
        spritetab[0].extravalue = 100;
        spritetab[0].xscale = 40;
        playertab[0].cursector = -1;
        playertab[0].heldweapon = 2;
    }
    playerrec& pl() { return playertab[0]; }
    bool box(uint8_t colour, int& x1, int& y1, int& x2, int& y2) {
        x1 = y1 = INT32_MAX;
        x2 = y2 = -1;
        for (int y = 0; y < frame.h; y++)
            for (int x = 0; x < frame.w; x++)
                if (frame.get(x, y) == colour) {
                    x1 = std::min(x1, x); y1 = std::min(y1, y);
                    x2 = std::max(x2, x); y2 = std::max(y2, y);
                }
        return x2 >= 0;
    }
};

TEST_F(Overlays, WeaponFollowsLookAndWeaponChange) {
    struct shift {
        const char* what;
        int16_t weapon, lookangle, change;
        uint8_t colour;
        int dx, dy;   // design units against the same weapon at rest
    };
    const shift shifts[] = {
        {"look left", 2, 64, 0, PISTOL, -32, 7},         // half the look angle left, a ninth down
        {"heavy gun does not move sideways", 4, 64, 0, HEAVY, 0, 14},
        {"weapon change 9 drops 81", 2, 0, 9, PISTOL, 0, 81},
    };
    for (const shift& s : shifts) {
        int ax1, ay1, ax2, ay2, bx1, by1, bx2, by2;
        pl().heldweapon = s.weapon;
        pl().lookangle = 0;
        pl().weaponchange = 0;
        frame.fill(BG);
        draw_held_weapon(0);
        ASSERT_TRUE(box(s.colour, ax1, ay1, ax2, ay2)) << s.what;
        // pixels per design unit, from the picture's size
        const double sx = (ax2 - ax1 + 1) / 40.0, sy = (ay2 - ay1 + 1) / 60.0;
        pl().lookangle = s.lookangle;
        pl().weaponchange = s.change;
        frame.fill(BG);
        draw_held_weapon(0);
        ASSERT_TRUE(box(s.colour, bx1, by1, bx2, by2)) << s.what;
        EXPECT_NEAR(bx1 - ax1, s.dx * sx, 1.0) << s.what;
        if (by2 < frame.h - 1) EXPECT_NEAR(by1 - ay1, s.dy * sy, 1.0) << s.what;
        else EXPECT_GT(by1 - ay1, 0) << s.what;
    }
}

TEST_F(Overlays, WhatIsDrawnForHiddenDeadAndShrunkPlayers) {
    struct drawcase {
        const char* what;
        int16_t weapon, frame;
        int32_t hide, health;
        uint8_t xscale;
        uint8_t colour;
        bool shown;
    };
    const drawcase cases[] = {
        {"shotgun", 3, 0, 0, 100, 40, SHOTGUN, true},
        {"hidden shotgun", 3, 0, 1, 100, 40, SHOTGUN, false},
        {"hidden: the kicking foot still shows", 0, 6, 1, 100, 40, FOOT, true},
        {"hidden: the detonator still shows", 10, 0, 1, 100, 40, DETONATOR, true},
        {"detonator frames past its table", 10, 9, 0, 100, 40, DETONATOR, true},
        {"dead player", 2, 0, 0, 0, 40, PISTOL, false},
        {"shrunk player sees hands", 2, 0, 0, 100, 39, HAND, true},
        {"shrunk player's weapon gone", 2, 0, 0, 100, 39, PISTOL, false},
    };
    for (const drawcase& c : cases) {
        frame.fill(BG);
        pl().heldweapon = c.weapon;
        pl().weaponframe = c.frame;
        gameoptions.hideweapon = c.hide;
        spritetab[0].extravalue = (int16_t)c.health;
        spritetab[0].xscale = c.xscale;
        draw_held_weapon(0);
        EXPECT_EQ(frame.count(c.colour) > 0, c.shown) << c.what;
    }
    // splats of a damaged count stay within the arrays (the sanitizers watch this)
    spritetab[0].xscale = 40;
    pl().screensplattimer = 5;
    pl().screensplatcount = 5000;
    draw_held_weapon(0);
}

TEST_F(Overlays, KickingFootFramesShowTheirPictures) {
    // weapon 1's firing frames 1..4 step through 2525, 2526, then back to 2524
    const uint8_t colour[3] = {70, 71, 72};
    for (int k = 0; k < 3; k++) tiles.uniform((int16_t)(2524 + k), 30, 30, colour[k]);
    pl().heldweapon = 1;
    const int expect[5] = {0, 1, 2, 0, 0};
    for (int f = 0; f < 5; f++) {
        frame.fill(BG);
        pl().weaponframe = (int16_t)f;
        draw_held_weapon(0);
        for (int k = 0; k < 3; k++) EXPECT_EQ(frame.count(colour[k]) > 0, k == expect[f]) << "frame " << f << " tile " << 2524 + k;
    }
}

TEST_F(Overlays, TheWeaponShiftsWithTheTicsTurn) {
    // the hand gesture moves right by the turn byte / 16
    tiles.uniform(2576, 30, 30, 70);
    pl().tiptimer = 12;
    int left[2];
    const int8_t turns[2] = {0, 112};
    for (int i = 0; i < 2; i++) {
        ticinputs[0] = inputrec{};
        ticinputs[0].turn = turns[i];
        frame.fill(BG);
        draw_held_weapon(0);
        int x1, y1, x2, y2;
        ASSERT_TRUE(frame.bbox(BG, x1, y1, x2, y2));
        left[i] = x1;
    }
    ticinputs[0] = inputrec{};
    EXPECT_EQ(left[1] - left[0], 112 >> 4);
}

TEST_F(Overlays, DrawingOrder) {
    // a weapon reaching into the status bar and under the crosshair
    tiles.uniform(2613, 320, 240, PISTOL);
    redrawstatusbar = 1;
    draw_frame_overlays(65536);
    int x1, y1, x2, y2;
    // the bar covers the weapon at the bottom
    const uint8_t bar = BAR + 4;   // the backdrop is drawn with shade 4
    ASSERT_TRUE(box(bar, x1, y1, x2, y2));
    EXPECT_EQ(y2, frame.h - 1);
    EXPECT_EQ(frame.get(160, frame.h - 2), bar);
    // the crosshair is blended over the weapon (drawn after it, translucent)
    EXPECT_GT(frame.count(r2test::blend_of(PISTOL, CROSS)), 0);
    EXPECT_EQ(frame.count(CROSS), 0);
    // a message lies over the bar
    for (int c = 33; c <= 126; c++) tiles.uniform(BIGFONT_BASE + c, 4, 6, 100);
    hud_push_message("!!!");
    messagebottomrow = 189;
    redrawstatusbar = 1;
    draw_frame_overlays(65536);
    ASSERT_TRUE(box(100, x1, y1, x2, y2));
    EXPECT_GT(y1, frame.h * 3 / 4);
    // a help page shows alone
    frame.fill(BG);
    helppage = 1;
    draw_frame_overlays(65536);
    EXPECT_GT(frame.count(HELP), 0);
    EXPECT_EQ(frame.count(PISTOL), 0);
    EXPECT_EQ(frame.count(bar), 0);
}

TEST_F(Overlays, EscapeOpensTheMenuWithItsSounds) {
    static std::vector<int32_t> sounds;
    static std::vector<int32_t> menus;
    sounds.clear();
    menus.clear();
    hud_hooks h{};
    h.play_sound = [](int32_t s) {
        sounds.push_back(s);
        return int32_t{0};
    };
    h.select_menu = [](int32_t m) { menus.push_back(m); };
    hud_set_hooks(h);
    // while a help page shows Escape closes it and opens nothing
    helppage = 2;
    keystate[KEY_ESCAPE] = 1;
    draw_frame_overlays(65536);
    EXPECT_EQ(helppage, 0);
    EXPECT_FALSE(pl().modebits & MODE_MENU);
    // while typing a chat line: no menu
    keystate[KEY_ESCAPE] = 1;
    pl().modebits |= MODE_TYPING;
    draw_frame_overlays(65536);
    EXPECT_FALSE(pl().modebits & MODE_MENU);
    pl().modebits &= (uint8_t)~MODE_TYPING;
    // eighteen openings: the sounds in turn, the first again at the end
    for (int i = 0; i < 18; i++) {
        pl().modebits &= (uint8_t)~MODE_MENU;
        keystate[KEY_ESCAPE] = 1;
        draw_frame_overlays(65536);
        EXPECT_TRUE(pl().modebits & MODE_MENU);
        EXPECT_EQ(keystate[KEY_ESCAPE], 0);
    }
    ASSERT_EQ(sounds.size(), 18u);
    EXPECT_EQ(sounds[0], 17);
    EXPECT_EQ(sounds[1], 38);
    EXPECT_EQ(sounds[17], 17);
    EXPECT_EQ(menus[0], MENU_INGAME);
}

TEST_F(Overlays, EscapeQuitsEveryTimeWhileNoMenuIsBuilt) {
    // the press arriving before the overlays (pumped by the tic's control
    // read) or after them (pumped while the frame is shown, so seen by the
    // next frame): either way the game quits and nothing is paused
    for (int arrival = 0; arrival < 2; arrival++) {
        pl().modebits = MODE_LEVELRUNNING;
        inputsampling = 1;
        if (arrival == 0) keystate[KEY_ESCAPE] = 1;
        draw_frame_overlays(65536);
        if (arrival == 1) {
            EXPECT_FALSE(pl().modebits & MODE_QUIT);
            keystate[KEY_ESCAPE] = 1;
            draw_frame_overlays(65536);
        }
        EXPECT_TRUE(pl().modebits & MODE_QUIT) << arrival;
        EXPECT_FALSE(pl().modebits & MODE_MENU) << arrival;
        EXPECT_EQ(inputsampling, 1) << arrival;
        keystate[KEY_ESCAPE] = 0;
    }
}

TEST_F(Overlays, FadeReachesItsColourInTheWrittenSteps) {
    uint8_t pal[PALETTEBYTES], out[PALETTEBYTES];
    for (int i = 0; i < PALETTEBYTES; i++) pal[i] = (uint8_t)(i * 7 % 64);
    // fading to black by 0, 7, ..., 63 and 64: each step closer, 64 exactly black
    int prev = 1 << 30;
    for (int a = 0; a <= 64; a += (a == 63 ? 1 : 7)) {
        blend_palette_toward_color(pal, 0, 0, 0, a, out);
        int sum = 0;
        for (uint8_t c : out) sum += c;
        if (prev > 0) {
            EXPECT_LT(sum, prev) << a;
        } else {
            EXPECT_EQ(sum, 0) << a;
        }
        prev = sum;
        if (a == 0) {
            EXPECT_EQ(std::memcmp(out, pal, PALETTEBYTES), 0);
        }
    }
    EXPECT_EQ(prev, 0);
    // toward a colour: 64 reaches it; bit 0x80 of the amount changes nothing
    blend_palette_toward_color(pal, 10, 20, 30, 64 | 0x80, out);
    for (int i = 0; i < PALETTEBYTES; i++) ASSERT_EQ(out[i], (i % 3 == 0 ? 10 : i % 3 == 1 ? 20 : 30)) << i;
    // weight 1 of 64 moves a far colour by its 64th
    pal[0] = 0;
    blend_palette_toward_color(pal, 63, 0, 0, 1, out);
    EXPECT_EQ(out[0], 0);   // 63 / 64 rounds down
    // overshoot and targets past 6 bits stay 6-bit colours
    blend_palette_toward_color(pal, 255, 200, 64, 127, out);
    for (uint8_t c : out) EXPECT_LE(c, 63);
    // a tint installs a palette and marks it; the next frame without one takes the player's own back
    for (int i = 0; i < PALETTEBYTES; i++) basepalette[i] = (uint8_t)(i % 64);
    for (int l = 0; l < 16; l++)
        for (int c = 0; c < 64; c++) brightnesstable[l][c] = (uint8_t)c;
    pl().tintamount = 1;
    pl().tintred = 63;
    draw_frame_overlays(65536);
    EXPECT_EQ(palettetinted, 1);
    pl().tintamount = 0;
    draw_frame_overlays(65536);
    EXPECT_EQ(palettetinted, 0);
    EXPECT_EQ(brightnesspalette[2], basepalette[0]);   // red of colour 0, base palette again
}

}  // namespace
