// Messages, quotes and HUD text lines: the four-line queue (push, cut, time-out,
// slide), the fading of the last tics, the quote rules with their refusals,
// the frame-rate average and the winner text.
#include "hud_fixture.h"

#include <cstdio>
#include <string>

#include "script/script_data.h"
#include "timer.h"

using namespace hudtest;

namespace {

constexpr uint8_t BG = 7;

class HudMessages : public ::testing::Test {
protected:
    testtiles tiles;
    memframe frame;
    void SetUp() override {
        r2test::init_tables();
        tiles.clear();
        for (int c = 33; c <= 126; c++) tiles.uniform(BIGFONT_BASE + c, 4, 6, (uint8_t)c);
        reset_game_state();
        set_screen(frame, 320, 200, BG, 1);
    }
};

TEST_F(HudMessages, QueueKeepsFourLinesCutToTheirRoom) {
    for (int i = 1; i <= 5; i++) hud_push_message(("line " + std::to_string(i)).c_str());
    EXPECT_STREQ(messagelines[0], "line 5");
    EXPECT_STREQ(messagelines[3], "line 2");   // line 1 was pushed out
    for (int16_t t : messagetimers) EXPECT_EQ(t, MESSAGETICS);
    EXPECT_EQ(redrawborder, 1);
    const std::string longtext(200, 'x');
    hud_push_message(longtext.c_str());
    EXPECT_EQ(std::string(messagelines[0]), std::string(127, 'x'));
    // a peer's text with format directives is shown as it stands
    hud_push_message("%s%n%d");
    EXPECT_STREQ(messagelines[0], "%s%n%d");
}

TEST_F(HudMessages, LinesTimeOutAndTheBottomRowSlides) {
    hud_push_message("a");
    messagetimers[0] = 2;
    redrawborder = 0;
    hud_tick_messages();
    EXPECT_EQ(messagetimers[0], 1);
    EXPECT_EQ(redrawborder, 0);
    hud_tick_messages();
    EXPECT_EQ(messagetimers[0], 0);
    EXPECT_EQ(redrawborder, 1);
    // one row a tic toward a near goal, a jump to a far one or on a reduced view
    struct slide {
        int32_t row, goal, screensize, after;
    };
    const slide slides[] = {{189, 181, 8, 188}, {181, 189, 8, 182}, {150, 189, 8, 189}, {181, 189, 12, 189}};
    for (const slide& s : slides) {
        messagebottomrow = s.row;
        messagebottomgoal = s.goal;
        gameoptions.screensize = s.screensize;
        hud_tick_messages();
        EXPECT_EQ(messagebottomrow, s.after) << s.row << " -> " << s.goal;
    }
}

TEST_F(HudMessages, LastTicsOfALineAreDrawnTranslucent) {
    // the same glyph drawn over the background with 10, 3 and 1 tics left
    struct fade {
        int16_t timer;
        uint8_t expected;
    };
    const uint8_t c = '#';
    const fade fades[] = {{10, c}, {3, r2test::blend_of(BG, c)}, {1, r2test::blend_of(c, BG)}};
    for (const fade& f : fades) {
        frame.fill(BG);
        hud_reset_messages();
        hud_push_message("#");
        messagetimers[0] = f.timer;
        messagebottomrow = 189;
        hud_draw_messages();
        EXPECT_GT(frame.count(f.expected), 0) << f.timer;
        EXPECT_EQ(frame.count(BG) + frame.count(f.expected), 320 * 200) << f.timer;
    }
    // typing a chat line lifts the goal by a line
    playertab[0].modebits |= MODE_TYPING;
    hud_draw_messages();
    EXPECT_EQ(messagebottomgoal, 181);
}

TEST_F(HudMessages, QuoteRules) {
    struct quotecase {
        const char* what;
        int32_t showmessages, current, timer, quote, force;
        int taken;
        int16_t after;
        uint8_t redraw;
    };
    const quotecase cases[] = {
        {"plain", 1, 0, 0, 9, 0, 1, 9, 1},
        {"messages off", 0, 0, 0, 9, 0, 0, 0, 0},
        {"messages off, forced", 0, 0, 0, 9, 1, 1, 9, 1},
        {"kill message stays", 1, 115, 50, 9, 0, 0, 115, 0},
        {"kill message replaced by the other", 1, 115, 50, 116, 0, 1, 116, 1},
        {"kill message over", 1, 115, 0, 9, 0, 1, 9, 1},
        {"repeat only restarts", 1, 9, 20, 9, 0, 1, 9, 0},
        {"quote 26 always redraws", 1, 26, 20, 26, 0, 1, 26, 1},
        {"number too large", 1, 0, 0, MAXQUOTES, 1, 0, 0, 0},
        {"negative number", 1, 0, 0, -1, 1, 0, 0, 0},
    };
    for (const quotecase& c : cases) {
        reset_game_state();
        gameoptions.showmessages = c.showmessages;
        playertab[1].quotenumber = (int16_t)c.current;
        playertab[1].quotetimer = (int16_t)c.timer;
        redrawstatusbar = redrawborder = 0;
        EXPECT_EQ(player_set_quote(c.quote, 1, c.force), c.taken) << c.what;
        EXPECT_EQ(playertab[1].quotenumber, c.after) << c.what;
        EXPECT_EQ(playertab[1].quotetimer, c.taken ? QUOTETICS : c.timer) << c.what;
        EXPECT_EQ(redrawstatusbar, c.redraw) << c.what;
    }
    EXPECT_EQ(player_set_quote(9, MAXPLAYERS, 1), 0);
    EXPECT_EQ(player_set_quote(9, -1, 1), 0);
}

TEST_F(HudMessages, QuotesDrawAtTheTopOrAboveTheLines) {
    std::snprintf(quotetexts[9], QUOTELEN, "!");
    std::snprintf(quotetexts[115], QUOTELEN, "$");
    playertab[0].quotenumber = 9;
    playertab[0].quotetimer = 50;
    hud_draw_messages();
    int x1, y1, x2, y2;
    ASSERT_TRUE(frame.bbox(BG, x1, y1, x2, y2));
    const int top9 = y1;
    // a damaged quote number draws nothing and reads nothing
    frame.fill(BG);
    playertab[0].quotenumber = 5000;
    hud_draw_messages();
    EXPECT_FALSE(frame.bbox(BG, x1, y1, x2, y2));
    // a kill message stands above the message lines, low on the screen
    playertab[0].quotenumber = 115;
    hud_push_message("a");
    messagebottomrow = 189;
    hud_draw_messages();
    int qy = -1;
    for (int y = 0; y < frame.h && qy < 0; y++)
        for (int x = 0; x < frame.w; x++)
            if (frame.get(x, y) == '$') { qy = y; break; }
    EXPECT_GT(qy, 100);
    EXPECT_LT(top9, 20);
}

TEST_F(HudMessages, ShowFpsBit1DrawsTheMapChecksumTableOnItsPanel) {
    tiles.uniform(TILE_DARKPANEL, 8, 8, 77);
    for (int c = 33; c <= 126; c++) tiles.uniform(SMALLFONT_BASE + c, 3, 5, 200);
    int32_t x = 3, y = 3, step = 6;
    gameoptions.showfps = 0;
    hud_draw_fps_and_level(&x, &y, &step);
    int x1, y1, x2, y2;
    EXPECT_FALSE(frame.bbox(BG, x1, y1, x2, y2));
    // one player: the panel's 57 rows end above the warning line at row 95,
    // centred, with the player's checksum line on it
    gameoptions.showfps = 2;
    hud_draw_fps_and_level(&x, &y, &step);
    ASSERT_TRUE(frame.bbox(BG, x1, y1, x2, y2));
    EXPECT_EQ(y1, 95 - 57);
    EXPECT_EQ(y2, 94);
    int left = -1, right = -1;   // the panel alone on row 90
    for (int px = 0; px < 320; px++)
        if (frame.get(px, 90) != BG) {
            if (left < 0) left = px;
            right = px;
        }
    EXPECT_EQ(left + right, 319);
    EXPECT_EQ(right - left + 1, 8 * 32);   // 32 times the layer's zoom
    int text = 0;   // "MAP CRC: 0" over the panel
    for (int px = 21; px < 70; px++) text += frame.get(px, 48 + 2) != frame.get(100, 48 + 2);
    EXPECT_GT(text, 10);
}

TEST_F(HudMessages, FrameRateAveragesTheRingAndHoldsOnReducedViews) {
    gameoptions.showfps = 1;
    int32_t x = 3, y = 3, step = 6;
    // 16 frames 16 ticks apart: 120 x 16 / 16 = 120 frames a second enters the average
    timerclock = 16;
    hud_draw_fps_and_level(&x, &y, &step);
    EXPECT_EQ(fpsaverage, ((3 * 0 + 120 * 16 / 16) * 4) >> 4);
    EXPECT_EQ(y, 9);
    // the clock set back restarts the ring instead of a negative rate
    const int32_t before = fpsaverage;
    timerclock = 0;
    for (int i = 0; i < 16; i++) hud_draw_fps_and_level(&x, &y, &step);
    EXPECT_EQ(fpsaverage, before);
    EXPECT_GE(fpsaverage, 0);
    // on a reduced view the shown value changes only in the first half of a 64-tick period
    gameoptions.screensize = 12;
    fpsshown = 1;
    fpsaverage = 50;
    timerclock = 40;
    fpsclockring[fpsringindex] = 40;
    hud_draw_fps_and_level(&x, &y, &step);
    EXPECT_EQ(fpsshown, 1);
    EXPECT_EQ(fpsholdflag, 1);
    timerclock = 64;
    for (int32_t& r : fpsclockring) r = 64;
    redrawborder = 0;
    hud_draw_fps_and_level(&x, &y, &step);
    EXPECT_EQ(fpsshown, 50);
    EXPECT_EQ(redrawborder, 1);
}

TEST_F(HudMessages, WinnerText) {
    static const char* names[MAXPLAYERS] = {"ALPHA", "", "", "B\x01\xFFZ"};
    for (int p = 0; p < MAXPLAYERS; p++) snprintf(playernames[p], NETNAMELEN, "%s", names[p] ? names[p] : "");
    char buf[WINNERMESSAGELEN];
    format_winner_message(0, buf);
    EXPECT_STREQ(buf, "Player ALPHA has won the match.");
    format_winner_message(2, buf);
    EXPECT_STREQ(buf, "Player 3 has won the match.");
    format_winner_message(3, buf);
    EXPECT_STREQ(buf, "Player B  Z has won the match.");
    format_winner_message(-4, buf);
    EXPECT_STREQ(buf, "Player 1 has won the match.");
    format_winner_message(0, nullptr);
}

}  // namespace
