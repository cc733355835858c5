// Status bar, mini HUD and frag bar, drawn in memory with the demo data set's
// generated HUD art: numbers are read back from the frame by matching our
// digit pictures, for a table of player states; a changed value redraws only
// its own rectangle, an unchanged bar draws nothing.
#include "hud_fixture.h"

#include <string>

#include "demohudart.h"
#include "hud/statusbar.h"
#include "palwriter.h"
#include "script/script_data.h"
#include "view/view.h"

using namespace hudtest;

namespace {

constexpr uint8_t BG = 3;

class StatusBar : public ::testing::Test {
protected:
    testtiles tiles;
    memframe frame;
    art_set art;
    void SetUp() override {
        r2test::init_tables();
        // every shade row the identity: the weapon lines' shades do not hide their digits
        for (int sh = 0; sh < r2test::SHADES; sh++)
            for (int c = 0; c < 256; c++) r2test::shade_storage()[sh * 256 + c] = (uint8_t)c;
        tiles.clear();
        tools_write_demo_hud_art(art);
        for (const auto& [n, t] : art.tiles) {
            const art_tile* src = &t;
            tiles.set(n, t.width, t.height, [src](int u, int v) { return src->pixels[(size_t)u * src->height + v]; },
                      t.anim);
        }
        reset_game_state();
        sbar_reset();
        set_screen(frame, 320, 200, BG, 1);   // the bar's design pixels are screen pixels
        for (int w = 1; w < MAXAMMOSLOTS; w++) maxammo[w] = 50 + w;
        playertab[0].spriteindex = 0;
        spritetab[0].palette = 0;
        redrawstatusbar = 1;
    }
    playerrec& pl() { return playertab[0]; }

    // Does digit picture `tile` stand with its top-left at (x, y)? Every drawn
    // texel matches and every transparent texel shows something else.
    bool digit_at(int tile, int x, int y) {
        const int w = tilewidth[tile], h = tileheight[tile];
        if (x < 0 || y < 0 || x + w > frame.w || y + h > frame.h) return false;
        for (int u = 0; u < w; u++)
            for (int v = 0; v < h; v++) {
                uint8_t t = tilepixels[tile][u * h + v], f = frame.get(x + u, y + v);
                if (t != 255 ? f != t : f == demo_colour(RAMP_RED, 14) || f == demo_colour(RAMP_GOLD, 14)) return false;
            }
        return true;
    }
    // Reads the digits whose tops stand on row y between columns x1 and x2.
    std::string read_digits(int base, int x1, int x2, int y, int* firstx = nullptr) {
        std::string s;
        for (int x = x1; x <= x2; x++)
            for (int d = 0; d <= 9; d++)
                if (digit_at(base + '0' + d, x, y)) {
                    if (s.empty() && firstx) *firstx = x;
                    s += (char)('0' + d);
                    x += tilewidth[base + '0' + d] - 1;
                    break;
                }
        return s;
    }
    std::string big_number(int centre) { return read_digits(BIGDIGITS_BASE, centre - 16, centre + 16, 183); }
    // small digits are drawn centred on their position; our art's offsets put them at (x, y - 4)
    std::string small_digits(int x1, int x2, int y) { return read_digits(SMALLDIGITS_BASE, x1, x2, y - 4); }
    bool drawn_bbox(int& x1, int& y1, int& x2, int& y2) { return frame.bbox(BG, x1, y1, x2, y2); }
};

TEST_F(StatusBar, NumbersOfATableOfPlayerStates) {
    struct state {
        const char* what;
        int16_t health, armour, held, altbits;
        int16_t ammo2, ammo5, ammo6, ammo11;
        const char *health_s, *armour_s, *ammo_s, *line2, *line5, *line6;
    };
    const state states[] = {
        {"pistol", 150, 57, 2, 0, 48, 3, 7, 9, "150", "57", "48", "48", "3", "7"},
        {"detonator shows weapon 5", 9, 0, 10, 0, 1, 12, 0, 0, "9", "0", "12", "1", "12", "0"},
        {"line 6 shows weapon 11", 100, 200, 11, 0x800, 250, 0, 7, 33, "100", "200", "33", "250", "0", "33"},
        {"ammo capped at 99", 1, 1, 5, 0, 0, 250, 0, 0, "1", "1", "250", "0", "99", "0"},
    };
    for (const state& s : states) {
        reset_game_state();
        sbar_reset();
        playertab[0].spriteindex = 0;
        frame.fill(BG);
        redrawstatusbar = 1;
        pl().lasthealth = s.health;
        pl().armour = s.armour;
        pl().heldweapon = s.held;
        pl().altweaponbits = (uint16_t)s.altbits;
        pl().ammo[2] = s.ammo2;
        pl().ammo[5] = s.ammo5;
        pl().ammo[6] = s.ammo6;
        pl().ammo[11] = s.ammo11;
        for (int w = 1; w < MAXWEAPONS; w++) pl().ownedweapons[w] = 1;
        sbar_draw();
        EXPECT_EQ(big_number(32), s.health_s) << s.what;
        EXPECT_EQ(big_number(64), s.armour_s) << s.what;
        EXPECT_EQ(big_number(208), s.ammo_s) << s.what;
        EXPECT_EQ(small_digits(96, 107, 188), s.line2) << s.what;    // wide line 2 at y 188
        EXPECT_EQ(small_digits(135, 142, 188), s.line5) << s.what;   // line 5
        EXPECT_EQ(small_digits(135, 142, 194), s.line6) << s.what;   // line 6
        // the slot digit of line 6 is a 6 whichever weapon it shows
        EXPECT_EQ(small_digits(128, 130, 194), "6") << s.what;
        EXPECT_EQ(redrawstatusbar, 0);
    }
    // a number is centred on its x: "150" (three 7-wide digits, 8 apart) starts at 32 - 24 / 2
    reset_game_state();
    sbar_reset();
    playertab[0].spriteindex = 0;
    frame.fill(BG);
    redrawstatusbar = 1;
    pl().lasthealth = 150;
    sbar_draw();
    int firstx = -1;
    EXPECT_EQ(read_digits(BIGDIGITS_BASE, 10, 50, 183, &firstx), "150");
    EXPECT_EQ(firstx, 32 - 12);
}

TEST_F(StatusBar, OnlyTheChangedPartIsRedrawn) {
    pl().lasthealth = 100;
    pl().curinvitem = 1;
    pl().firstaid = 40;
    sbar_draw();
    // nothing changed: nothing drawn
    frame.fill(BG);
    sbar_draw();
    int x1, y1, x2, y2;
    EXPECT_FALSE(drawn_bbox(x1, y1, x2, y2));
    // health changed: its rectangle only
    pl().lasthealth = 99;
    sbar_draw();
    ASSERT_TRUE(drawn_bbox(x1, y1, x2, y2));
    EXPECT_GE(x1, 20); EXPECT_LE(x2, 42); EXPECT_GE(y1, 183); EXPECT_LE(y2, 192);
    EXPECT_EQ(big_number(32), "99");
    // an item amount: only its number
    frame.fill(BG);
    pl().firstaid = 41;
    sbar_draw();
    ASSERT_TRUE(drawn_bbox(x1, y1, x2, y2));
    EXPECT_GE(x1, 250); EXPECT_LE(x2, 260); EXPECT_GE(y1, 190); EXPECT_LE(y2, 194);
    EXPECT_EQ(small_digits(250, 260, 194), "41");
    // another item chosen: the item area with its icon and "%"
    frame.fill(BG);
    pl().curinvitem = 4;
    pl().jetpack = 160;
    sbar_draw();
    ASSERT_TRUE(drawn_bbox(x1, y1, x2, y2));
    EXPECT_GE(x1, 231); EXPECT_LE(x2, 264); EXPECT_GE(y1, 179); EXPECT_LE(y2, 196);
    EXPECT_EQ(small_digits(250, 260, 194), "10");   // (160 + 15) >> 4
    // a held weapon change redraws the weapon lines and the ammunition, not the health
    frame.fill(BG);
    pl().heldweapon = 3;
    sbar_draw();
    ASSERT_TRUE(drawn_bbox(x1, y1, x2, y2));
    EXPECT_GE(x1, 85);
    EXPECT_LE(x2, 220);
}

TEST_F(StatusBar, KeysFragsAndHealthRules) {
    struct keycase {
        uint16_t cards;
        bool yellow, red, blue;
    };
    const uint8_t stripe = demo_colour(RAMP_GREY, 3);   // the card's stripe, the same under every key palette
    auto stripe_in = [&](int x, int y) {
        for (int u = 0; u < 10; u++)
            for (int v = 0; v < 6; v++)
                if (frame.get(x + u, y + v) == stripe) return true;
        return false;
    };
    for (keycase k : {keycase{0, false, false, false}, keycase{4, true, false, false}, keycase{3, false, true, true}}) {
        frame.fill(BG);
        pl().keycards = k.cards;
        redrawstatusbar = 1;
        sbar_draw();
        EXPECT_EQ(stripe_in(275, 182), k.yellow) << k.cards;
        EXPECT_EQ(stripe_in(288, 182), k.red) << k.cards;
        EXPECT_EQ(stripe_in(281, 189), k.blue) << k.cards;
    }
    // free-for-all: frags less suicides, never below 0
    gameoptions.gameplayercount = 2;
    gameoptions.matchmode = 0;
    pl().frags = 3;
    pl().suicides = 5;
    redrawstatusbar = 1;
    frame.fill(BG);
    sbar_draw();
    EXPECT_EQ(big_number(287), "0");
    pl().suicides = 1;
    redrawstatusbar = 1;   // as the player tic does on every kill
    sbar_draw();
    EXPECT_EQ(big_number(287), "2");
    // a frozen player (sprite palette 1) below 2 shows 1
    pl().lasthealth = 0;
    spritetab[0].palette = 1;
    EXPECT_EQ(sbar_shown_health(pl()), 1);
    spritetab[0].palette = 0;
    EXPECT_EQ(sbar_shown_health(pl()), 0);
    // a negative number draws its digits only, never the picture behind '-'
    frame.fill(BG);
    tiles.uniform(BIGDIGITS_BASE + '-', 5, 5, 250);
    sbar_draw_big_number(100, -7, 0x109A);
    EXPECT_EQ(frame.count(250), 0);
    EXPECT_EQ(big_number(100), "7");
}

TEST_F(StatusBar, MiniHudAndNoBarAtSmallScreenSizes) {
    gameoptions.screensize = 4;
    hud_update_layouts();
    pl().lasthealth = 75;
    pl().heldweapon = 2;
    pl().ammo[2] = 31;
    sbar_draw();
    EXPECT_EQ(big_number(20), "75");
    EXPECT_EQ(big_number(53), "31");
    // drawn again every frame
    frame.fill(BG);
    sbar_draw();
    EXPECT_EQ(big_number(20), "75");
    // below 4 nothing but the inventory bar
    gameoptions.screensize = 0;
    frame.fill(BG);
    sbar_draw();
    int x1, y1, x2, y2;
    EXPECT_FALSE(drawn_bbox(x1, y1, x2, y2));
    pl().invbartimer = 10;
    pl().firstaid = 5;
    pl().boots = 3;
    sbar_draw();
    ASSERT_TRUE(drawn_bbox(x1, y1, x2, y2));
    // two items 22 apart, centred: from 160 - 22 (the first-aid icon's box
    // starts one column in), in design space onto the view: at 320 x 200 its
    // x scales by 200 / 240 about the centre
    EXPECT_NEAR(x1, 160 + (160 - 22 + 1 - 160) * 200.0 / 240, 1.0);
}

TEST_F(StatusBar, InventoryBarLiesInTheViewAboveTheFullBar) {
    // the default screen size: the full bar under a shortened view
    gameoptions.screensize = 8;
    apply_view_window_size();
    hud_update_layouts();
    tiles.uniform(inventoryicons[1], 20, 18, 90);
    tiles.uniform(TILE_INV_MARKER, 6, 6, 91);
    pl().invbartimer = 10;
    pl().firstaid = 5;
    pl().curinvitem = 1;
    frame.fill(BG);
    hud_draw_inventory_icons(0);
    EXPECT_GT(frame.count(91), 0) << "the selection marker";
    // the icon whole (design rows 154..171 over the view), none of it on the bar
    int rows = 0, last = -1;
    for (int y = 0; y < frame.h; y++)
        if (frame.get(160 - 11 + 5, y) == 90) rows++, last = y;
    EXPECT_EQ(rows, 18) << "rows of the icon";
    EXPECT_LT(last, statusbartop);
}

TEST_F(StatusBar, FragBarShowsEveryPlayersScore) {
    gameoptions.gameplayercount = 2;
    gameoptions.matchmode = 0;
    playerlinkfirst = 0;
    playerlinknext[0] = 1;
    playerlinknext[1] = -1;
    playertab[1].frags = 3;
    playertab[1].suicides = 5;
    playertab[1].spriteindex = 1;
    spritetab[1].palette = 0;
    hud_update_layouts();
    ASSERT_EQ(fragbarrows, 8);
    frame.fill(BG);
    sbar_draw();
    // player 1's "-2" in the small font at (73 + 67, 2)
    auto glyph_at = [&](char c, int x, int y) {
        const int t = SMALLFONT_BASE + c;
        for (int u = 0; u < 3; u++)
            for (int v = 0; v < 5; v++)
                if (tilepixels[t][u * 5 + v] != 255 && frame.get(x + u, y + v) != tilepixels[t][u * 5 + v]) return false;
        return true;
    };
    EXPECT_TRUE(glyph_at('-', 73 + 67, 2));
    EXPECT_TRUE(glyph_at('2', 73 + 71, 2));
    // the frag bar is not drawn again while no score changes
    frame.fill(BG);
    sbar_draw();
    int x1, y1, x2, y2;
    EXPECT_FALSE(drawn_bbox(x1, y1, x2, y2) && y1 < 8);
    playertab[1].frags = 4;
    sbar_draw();
    EXPECT_TRUE(glyph_at('1', 73 + 71, 2));
}

}  // namespace
