// HUD layers and fonts: layouts over a table of screen sizes and aspect
// ratios, design rectangles landing on the right screen rectangle of each
// layer, preset choice, frag-bar rows, and the three fonts placing glyphs by
// their width tables while skipping characters they do not hold.
#include "hud_fixture.h"

#include <algorithm>
#include <string>

#include "render/screen.h"

using namespace hudtest;

namespace {

constexpr int FULL = 4000;     // a 320 x 200 solid picture, colour 40
constexpr int SMALL = 4001;    // a 32 x 20 solid picture, colour 41
constexpr uint8_t BG = 7;

struct screencase {
    int sw, sh;       // screen
    int lw, lh;       // the largest preset: every layer's size with resolution control 0
};
// 4:3, 16:10, 16:9 and 21:9 screens from 320 x 200 up to 3840 x 2160
const screencase screens[] = {
    {320, 200, 320, 200},     {640, 480, 640, 480},     {800, 600, 800, 600},
    {1024, 768, 1024, 768},   {1280, 800, 1067, 800},   {1920, 1200, 1600, 1200},
    {1920, 1080, 1440, 1080}, {3840, 2160, 2880, 2160}, {2560, 1080, 1440, 1080},
    {3440, 1440, 1920, 1440},
};

struct rect {
    int x1, y1, x2, y2;   // inclusive
};

// Where a layer of w x h lies on the screen.
rect layer_rect(hudlayer l, int sw, int sh, int w, int h) {
    int x = (sw - w) / 2;
    switch (l) {
    case LAYER_STATUSBAR: return {x, sh - h, x + w - 1, sh - 1};
    case LAYER_FRAGBAR: return {x, 0, x + w - 1, h - 1};
    default: return {x, (sh - h) / 2, x + w - 1, (sh - h) / 2 + h - 1};
    }
}

// Draws a picture at design (x, y) through a layer's mapping.
void draw_on_layer(hudlayer l, int tile, int x, int y) {
    int32_t sx = 0, sy = 0, zoom = 0;
    switch (l) {
    case LAYER_STATUSBAR: sx = hud_status_bar_x(x); sy = hud_status_bar_y(y); zoom = statusbarscale; break;
    case LAYER_FRAGBAR: sx = hud_frag_bar_x(x); sy = hud_frag_bar_y(y); zoom = fragbarscale; break;
    case LAYER_MESSAGES: sx = hud_messages_x(x, 'C'); sy = hud_messages_y(y, 'C'); zoom = messagesscale; break;
    case LAYER_MENU: sx = hud_menu_x(x); sy = hud_menu_y(y); zoom = menuscale; break;
    default: break;
    }
    show_screen_sprite(sx, sy, zoom, 0, (int16_t)tile, 0, 0,
                       SS_DESIGNSPACE | SS_NOVIEWCLIP | SS_TOPLEFT | hud_layer_aspect(l), 0, 0, screenwidth - 1,
                       screenheight - 1);
}

void expect_near(const rect& got, const rect& want, const std::string& what) {
    EXPECT_NEAR(got.x1, want.x1, 1) << what;
    EXPECT_NEAR(got.y1, want.y1, 1) << what;
    EXPECT_NEAR(got.x2, want.x2, 1) << what;
    EXPECT_NEAR(got.y2, want.y2, 1) << what;
}

class HudLayers : public ::testing::Test {
protected:
    testtiles tiles;
    memframe frame;
    void SetUp() override {
        r2test::init_tables();
        tiles.clear();
        tiles.uniform(FULL, 320, 200, 40);
        tiles.uniform(SMALL, 32, 20, 41);
        reset_game_state();
    }
    void TearDown() override { EXPECT_TRUE(frame.guards_intact()); }
    rect drawn() {
        rect r{};
        EXPECT_TRUE(frame.bbox(BG, r.x1, r.y1, r.x2, r.y2));
        return r;
    }
};

TEST_F(HudLayers, DesignRectanglesLandOnTheirLayerOnEveryScreen) {
    const hudlayer tested[] = {LAYER_STATUSBAR, LAYER_FRAGBAR, LAYER_MESSAGES, LAYER_MENU};
    for (int rc = 0; rc <= 1; rc++)
        for (const screencase& s : screens) {
            set_screen(frame, s.sw, s.sh, BG, rc);
            // resolution control 1 keeps the asked-for 640 x 480 where it fits
            const bool fits = rc == 1 && s.sw >= 640 && s.sh >= 480;
            const int w = fits ? 640 : s.lw, h = fits ? 480 : s.lh;
            for (hudlayer l : tested) {
                const std::string what = std::to_string(s.sw) + "x" + std::to_string(s.sh) + " rc " +
                                         std::to_string(rc) + " layer " + std::to_string(l);
                const rect lr = layer_rect(l, s.sw, s.sh, w, h);
                frame.fill(BG);
                draw_on_layer(l, FULL, 0, 0);
                expect_near(drawn(), lr, what + " whole layer");
                // a small picture inside keeps the layer's scale in both directions
                frame.fill(BG);
                draw_on_layer(l, SMALL, 100, 60);
                const rect want{lr.x1 + 100 * w / 320, lr.y1 + 60 * h / 200, lr.x1 + 132 * w / 320 - 1,
                                lr.y1 + 80 * h / 200 - 1};
                const rect got = drawn();
                expect_near(got, want, what + " inner picture");
                EXPECT_GE(got.x1, 0) << what;
                EXPECT_LT(got.x2, s.sw) << what;
            }
            EXPECT_EQ(statusbarwidth, w);
            EXPECT_EQ(statusbarheight, h);
            EXPECT_EQ(messageswidth, w);
        }
}

TEST_F(HudLayers, LayoutNumbersOfTheStatusBar) {
    // a 320 x 200 screen: every mapping is the plain design value
    set_screen(frame, 320, 200, BG, 1);
    EXPECT_EQ(hudpresetcount, 1);
    EXPECT_EQ(statusbartop, 166);
    EXPECT_EQ(hud_status_bar_y(166), 166 << 16);
    EXPECT_EQ(hud_menu_x(37), 37 << 16);
    EXPECT_EQ(hud_messages_y(50, 'C'), 50 << 16);
    EXPECT_EQ(hud_layer_aspect(LAYER_STATUSBAR), 256u);
    // a 640 x 480 bar on a 1920 x 1080 screen
    set_screen(frame, 1920, 1080, BG, 1);
    EXPECT_EQ(statusbarleft, 640);
    EXPECT_EQ(statusbarright, 1280);
    EXPECT_EQ(statusbartop, 1080 - 82);   // 480 x 34 / 200 = 81.6 rounds to 82
    EXPECT_EQ(statusbarscale, 480 * 65536 / 1080);
    EXPECT_EQ(hud_layer_aspect(LAYER_STATUSBAR), 512u);
}

TEST_F(HudLayers, PresetChoice) {
    set_screen(frame, 1920, 1080, BG, 0);
    const int32_t last = hudpresetcount - 1;
    // resolution control 0: the last preset whatever the size asked for
    EXPECT_EQ(statusbarpreset, last);
    // a size larger than the screen takes the last preset even with control on
    hud_reset_layers();
    resolutioncontrol = 2;
    menuwidth = 2000;
    hud_update_layouts();
    EXPECT_EQ(menupreset, last);
    EXPECT_EQ(menuheight, hudpresets[last].height);
    // a valid index stays, an invalid one is replaced by the nearest
    statusbarpreset = 2;
    crosshairpreset = 99;
    crosshairwidth = 800;
    crosshairheight = 600;
    hud_update_layouts();
    EXPECT_EQ(statusbarpreset, 2);
    EXPECT_EQ(hudpresets[crosshairpreset].width, 800);
    // ties: the earlier preset wins (equal distance to 640 x 480 and 800 x 600)
    EXPECT_EQ(hud_nearest_preset(720, 540), hud_nearest_preset(640, 480));
    EXPECT_EQ(hud_nearest_preset(0, 480), last);
}

TEST_F(HudLayers, FragBarRowsFollowThePlayers) {
    hud_hooks h{};
    // the player list 0..highest
    auto set_players = [](int32_t highest) {
        playerlinkfirst = 0;
        for (int32_t p = 0; p < MAXNETPLAYERS; p++) playerlinknext[p] = p < highest ? (int16_t)(p + 1) : -1;
    };
    struct fragcase {
        int32_t highest, players, matchmode, layout, screenw;
        int32_t rows, layoutafter, bars;
    };
    const fragcase cases[] = {
        {0, 1, 0, 0, 1920, 0, 0, 1},      // single player: none
        {3, 4, 1, 0, 1920, 0, 0, 1},      // cooperative: none
        {1, 2, 0, 0, 1920, 8, 0, 1},
        {7, 8, 0, 0, 1920, 16, 0, 1},
        {7, 8, 0, 1, 1920, 8, 1, 2},      // side by side: two bars of 8 rows
        {7, 8, 0, 1, 1024, 8, 0, 1},      // two bars do not fit: layout off
        {11, 12, 2, 0, 1920, 24, 0, 1},
        {15, 16, 0, 0, 1920, 32, 0, 1},
        {15, 16, 0, 1, 1920, 16, 1, 2},
    };
    for (const fragcase& c : cases) {
        set_screen(frame, c.screenw, c.screenw * 9 / 16 < 480 ? 480 : c.screenw * 9 / 16, BG, 1);
        set_players(c.highest);
        gameoptions.gameplayercount = c.players;
        gameoptions.matchmode = c.matchmode;
        fragbarlayout = c.layout;
        fragbarrows = 0;
        hud_layout_frag_bar();
        EXPECT_EQ(fragbarrows, c.rows) << c.highest << " layout " << c.layout;
        EXPECT_EQ(fragbarlayout, c.layoutafter) << c.highest;
        EXPECT_EQ(fragbarright - fragbarleft, c.bars * fragbarwidth) << c.highest;
        EXPECT_EQ(fragbarbottom, (fragbarheight * c.rows * 256 / 200 + 128) / 256) << c.highest;
    }
    // the HUD set-up screen previews the rows in a single-player game
    static int32_t row;
    h.shown_menu = [] { return MENU_HUDSETUP; };
    h.menu_row = [] { return row; };
    set_players(0);
    hud_set_hooks(h);
    gameoptions.gameplayercount = 1;
    fragbarlayout = 0;
    row = HUDSETUP_ROW_FRAGSIZE;
    hud_layout_frag_bar();
    EXPECT_EQ(fragbarrows, 8);
    row = HUDSETUP_ROW_FRAGLAYOUT;
    hud_layout_frag_bar();
    EXPECT_EQ(fragbarrows, 16);
}

TEST_F(HudLayers, MessageAnchorsSitAboveTheStatusBarAndBelowTheFragBar) {
    set_screen(frame, 1920, 1080, BG, 1);
    // 'B': row 200 of the messages layer is the status bar's first row 166
    EXPECT_EQ(hud_messages_y(200, 'B'), hud_status_bar_y(166));
    gameoptions.screensize = 0;
    EXPECT_EQ(hud_messages_y(200, 'B'), hud_status_bar_y(200));
    gameoptions.screensize = 4;
    gameoptions.extscreensize = 1;
    EXPECT_EQ(hud_messages_y(200, 'B'), 166 << 16);
    // 'T': row 0 is the frag bar's bottom
    fragbarrows = 16;
    EXPECT_EQ(hud_messages_y(0, 'T'), (16 << 16) * fragbarheight / 1080);
    // 'R' is the right edge: the offset twice
    EXPECT_EQ(hud_messages_x(0, 'R'), 2 * messagesxoff);
    EXPECT_EQ(hud_messages_x(0, 'L'), 0);
    EXPECT_EQ(hud_messages_y(5, 'X'), 5 << 16);
}

TEST_F(HudLayers, BackdropPatchRedrawsOnlyItsRectangle) {
    set_screen(frame, 1920, 1080, BG, 1);
    tiles.set(TILE_STATUSBAR, 320, 34, [](int u, int v) { return (uint8_t)(50 + (u + v) % 8); });
    hud_patch_status_bar(20, 183, 44, 194);
    rect r = drawn();
    // 640 x 480 bar at x 640, rows from 600: 20..44 x 2 = 40..88, 183..194 x 2.4 = 439..466
    EXPECT_EQ(r.x1, 640 + 40);
    EXPECT_EQ(r.x2, 640 + 88 - 1);
    EXPECT_EQ(r.y1, 600 + 439);
    EXPECT_EQ(r.y2, 600 + 466 - 1);
    // the whole backdrop covers the bar's 34 rows and nothing above
    frame.fill(BG);
    hud_patch_status_bar(0, 0, 320, 200);
    r = drawn();
    EXPECT_EQ(r.x1, 640);
    EXPECT_EQ(r.x2, 1279);
    EXPECT_NEAR(r.y1, statusbartop, 1);
    EXPECT_EQ(r.y2, 1079);
}

// ---- fonts ----
class HudFonts : public HudLayers {
protected:
    void SetUp() override {
        HudLayers::SetUp();
        // big font: digits 6 wide (advance 8), other glyphs 3..7 wide, colour = character
        for (int c = 33; c <= 126; c++) {
            int w = c >= '0' && c <= '9' ? 6 : 3 + c % 5;
            tiles.uniform(BIGFONT_BASE + c, w, 9, (uint8_t)c);
            tiles.uniform(SMALLFONT_BASE + c, 3, 5, (uint8_t)c);
        }
        for (int c = 'A'; c <= 'Z'; c++) tiles.uniform(MENUFONT_LETTERS + c, 10 + c % 3, 14, (uint8_t)(c + 100));
        for (int c = '0'; c <= '9'; c++) tiles.uniform(MENUFONT_DIGITS + c, 9, 14, (uint8_t)(c + 100));
        tiles.uniform(3002, 4, 14, 200);   // '.'
        // tiles standing where characters outside the small font would point
        tiles.uniform(SMALLFONT_BASE + 0xC9, 320, 200, 250);
        tiles.uniform(SMALLFONT_BASE + 1, 16, 16, 251);
        // on a 320 x 240 screen the unscaled drawing (4:3 design space) maps
        // design x to screen x, and design y to y + 20
        set_screen(frame, 320, 240, BG, 1);
    }
    // left column of a glyph colour in the frame, -1 when absent
    int column_of(uint8_t colour, int* top = nullptr) {
        for (int x = 0; x < frame.w; x++)
            for (int y = 0; y < frame.h; y++)
                if (frame.get(x, y) == colour) {
                    if (top) *top = y;
                    return x;
                }
        return -1;
    }
};

TEST_F(HudFonts, BigFontAdvancesByItsWidthTableAndEndsAtForeignCharacters) {
    // 'A' (65) is 3 + 0 = 3 wide, 'B' 4 wide, '1' advances 8, a space 5
    int32_t end = draw_big_text(10, 20, "AB 1\tC", 0, 0);
    EXPECT_EQ(column_of('A'), 10);
    EXPECT_EQ(column_of('B'), 13);
    EXPECT_EQ(column_of('1'), 22);
    EXPECT_EQ(column_of('C'), -1);   // nothing after the tab
    EXPECT_EQ(end, 30);
    // x 160 centres the measured text: width 3 + 4 = 7
    frame.fill(BG);
    end = draw_big_text(160, 20, "AB", 0, 0);
    EXPECT_EQ(column_of('A'), 160 - 3);
    EXPECT_EQ(end, 160 - 3 + 7);
}

TEST_F(HudFonts, SmallFontUpperCasesAndSkipsCharactersItDoesNotHold) {
    const std::string text = std::string("ab c") + char(0xC9) + char(1) + "d";
    int32_t end = draw_small_text_layered(10, 50, text, 0, 0x1A);
    EXPECT_EQ(column_of('A'), 10);
    EXPECT_EQ(column_of('B'), 14);
    EXPECT_EQ(column_of('C'), 23);   // the space advances 5
    EXPECT_EQ(column_of('D'), 35);   // the two foreign characters advance but draw nothing
    EXPECT_EQ(frame.count(250), 0);
    EXPECT_EQ(frame.count(251), 0);
    EXPECT_EQ(end, 39);
    // at most 127 characters are drawn
    frame.fill(BG);
    end = draw_small_text_layered(0, 0, std::string(300, 'x'), 0, 0);
    EXPECT_EQ(end, 127 * 4);
}

TEST_F(HudFonts, SmallFontFragBarRowsMoveToTheSecondBar) {
    set_screen(frame, 1920, 1080, BG, 1);
    fragbarlayout = 1;
    gameoptions.gameplayercount = 8;
    hud_layout_frag_bar();
    ASSERT_EQ(fragbarlayout, 1);
    int top = -1;
    draw_small_text_layered(10, 26, "Q", 0, HUD_SMALL_FRAGBAR | 0x9A);
    int x = column_of('Q', &top);
    // row 26 becomes row 10 of the second bar, 320 design units right
    EXPECT_NEAR(x, fragbarleft + (330 * fragbarwidth) / 320, 1);
    EXPECT_NEAR(top, 10 * fragbarheight / 200, 1);
    // a y that is not a row draws nothing but still advances
    frame.fill(BG);
    EXPECT_EQ(draw_small_text_layered(10, 7, "QQ", 0, HUD_SMALL_FRAGBAR | 0x9A), 18);
    EXPECT_EQ(column_of('Q'), -1);
}

TEST_F(HudFonts, MenuFontCentresAndDrawsAboveItsRow) {
    // 'A' is 10 + 65 % 3 = 12 wide, '.' 4: width counted as (12 - 1) + (4 - 1) + 5 for the space
    int32_t end = draw_menu_text(160, 100, 0, "A .");
    int top = -1;
    const int x0 = (310 - 19) >> 1;
    EXPECT_EQ(column_of('A' + 100, &top), x0);
    // drawn 12 rows above y: level with a big-font glyph placed at y 88
    int reftop = -1;
    draw_big_text(300, 88, "#", 0, 0);
    column_of('#', &reftop);
    EXPECT_EQ(top, reftop);
    EXPECT_EQ(column_of(200), x0 + 12 + 5);
    EXPECT_EQ(end, x0 + 12 + 5 + 4);
    // an empty text keeps x 160; lower case uses the same glyphs
    EXPECT_EQ(draw_menu_text(160, 100, 0, ""), 160);
    EXPECT_EQ(menu_font_tile('a'), menu_font_tile('A'));
    EXPECT_EQ(menu_font_tile('@'), -1);
}

TEST_F(HudFonts, LayeredBigTextCentresOnTheMessagesLayer) {
    set_screen(frame, 1920, 1080, BG, 1);
    draw_big_text_layered(160, 100, "AB", 0, HUD_MESSAGES_CENTRE | 0x1A);
    int top = -1;
    int left = column_of('A', &top);
    int right = -1;
    for (int x = frame.w - 1; x >= 0 && right < 0; x--)
        for (int y = 0; y < frame.h; y++)
            if (frame.get(x, y) == 'B') { right = x; break; }
    // the 7-unit text is centred on the screen's middle column
    EXPECT_NEAR((left + right) / 2.0, 960, 2);
    EXPECT_NEAR(top, 300 + 100 * 480 / 200, 1);
    // the right anchor draws in palette 8 (a palette without tables draws as 0)
    frame.fill(BG);
    draw_big_text_layered(0, 100, "A", 0, HUD_MESSAGES_RIGHT | 0x1A);
    EXPECT_NEAR(column_of('A'), 2 * 640, 1);
}

}  // namespace
