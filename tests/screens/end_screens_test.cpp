// The end screens on a virtual clock into a memory frame: the statistics'
// rows and times for a finished level, the keys that show every row and then
// start the closing picture, the time-out, the multiplayer totals with the
// texts sent to the peers, and the totals-only path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render2_fixture.h"
#include "hud/hud_layers.h"
#include "hud/statusbar.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "platform/platform.h"
#include "player/player.h"
#include "screens/end_screens.h"
#include "screens/screen_wait.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "shell/program.h"
#include "sim/newgame.h"
#include "sim/ticrunner.h"
#include "timer.h"

namespace {
constexpr uint64_t MS = 1000000ull;
constexpr uint8_t C_BACKDROP = 11, C_WAIT = 22, C_CLOSE1 = 33, C_CLOSE2 = 34, C_TOTALS = 55;
uint64_t fakenow = 0;
r2test::memframe* shown = nullptr;

// Keys pressed at statistics-clock times (timerclock), each once.
std::vector<int32_t> keytimes;
std::vector<int32_t> seenclosing;   // timerclock values while a closing picture shows
bool sawbackdrop = false, sawtotals = false;
int64_t keysatms = -1;               // a key at this virtual time (ms), for screens that reset the clock

std::vector<std::string> sent;

class EndScreens : public ::testing::Test {
protected:
    r2test::testtiles tiles;
    r2test::memframe frame;
    int32_t savedtimeout = 0;
    void SetUp() override {
        r2test::init_tables();
        tiles.clear();
        tiles.uniform(STATSTILE_BACKDROP, 320, 200, C_BACKDROP);
        tiles.uniform(STATSTILE_BACKDROP + 1, 100, 100, C_WAIT);
        tiles.uniform(STATSTILE_BACKDROP + 2, 100, 100, C_WAIT);
        tiles.uniform(STATSTILE_BACKDROP + 3, 100, 100, C_CLOSE1);
        tiles.uniform(STATSTILE_BACKDROP + 4, 100, 100, C_CLOSE2);
        tiles.uniform(TOTALSTILE_BACKDROP, 320, 200, C_TOTALS);
        frame.bind(640, 480, 0);   // 4:3: the design space covers the whole frame
        screenwidth = 640;
        screenheight = 480;
        shown = &frame;
        net_reset_single_player();
        memset(playertab, 0, sizeof playertab);
        gameoptions = gameoptionsrec{};
        gameoptions.gameplayercount = 1;
        gameoptions.levelentered = 2;   // level 1 (0-based) was played
        gameoptions.gamevolume = 0;
        gameoptions.skill = 2;
        startplayercount = 0;
        gameendflag = 0;
        playertab[0].modebits = MODE_LEVELENDED;
        playertab[0].leveltime = 75 * 30;   // 75 seconds of play
        playertab[0].kills = 5;
        playertab[0].enemiestotal = 8;
        playertab[0].secretsfound = 1;
        playertab[0].secretstotal = 3;
        levelpartimes[1] = 120 * 26;
        leveldesignertimes[1] = 90 * 26;
        snprintf(levelnames[1], sizeof levelnames[1], "%s", "EFFECTS GALLERY");
        fakenow = 0;
        keytimes.clear();
        seenclosing.clear();
        sawbackdrop = sawtotals = false;
        keysatms = -1;
        sent.clear();
        endscreens_send_text = [](const char* t) { sent.push_back(t); };
        savedtimeout = screenkeytimeout;
        plat_set_clock_source([] { return fakenow; });
        plat_set_sleep_hook([](uint32_t ms) {
            fakenow += ms * MS * 8;   // each pass of a screen takes about a tick
            const r2test::memframe& f = *shown;
            const uint8_t pic = f.get(498, 194);   // design (249, 81): inside the pictures' frame at (199, 31)
            if (f.get(4, 475) == C_BACKDROP) sawbackdrop = true;
            if (f.get(4, 475) == C_TOTALS + 16) sawtotals = true;   // drawn at shade 16
            if (pic == C_CLOSE1 || pic == C_CLOSE2) seenclosing.push_back((int32_t)timerclock);
            if (!keytimes.empty() && timerclock >= keytimes.front() && timerclock < 20000) {
                anykeyflag = 1;
                keytimes.erase(keytimes.begin());
            }
            if (keysatms >= 0 && int64_t(fakenow / MS) >= keysatms) {
                anykeyflag = 1;
                keysatms = -1;
            }
        });
        start_timer_clock();
    }
    void TearDown() override {
        stop_timer_clock();
        plat_set_clock_source(nullptr);
        plat_set_sleep_hook(nullptr);
        clear_key_states();
        screenkeytimeout = savedtimeout;
        tiles.clear();
    }
};

std::vector<std::string> texts(int32_t t, int32_t* state, std::vector<int32_t>* sounds = nullptr) {
    statsitem items[STATSITEMS];
    int32_t s[6], n = 0;
    const int32_t count = statistics_rows(t, state, items, s, &n);
    std::vector<std::string> out;
    for (int32_t i = 0; i < count; i++) out.push_back(items[i].text);
    if (sounds) sounds->assign(s, s + n);
    return out;
}
}  // namespace

TEST_F(EndScreens, StatisticsRowsAndTimes) {
    struct row {
        int32_t t;
        size_t items;
    } rows[] = {{180, 0}, {181, 3}, {241, 6}, {361, 8}, {421, 10}, {541, 12}, {601, 14}};
    for (const row& r : rows) {
        int32_t state = 0;
        EXPECT_EQ(texts(r.t, &state).size(), r.items) << "t " << r.t;
    }
    int32_t state = 0;
    std::vector<int32_t> sounds;
    const std::vector<std::string> all = texts(780, &state, &sounds);
    const std::vector<std::string> want = {"Your Time:",    "Par time:",     "Tarnwell' Time:", "01:15", "02:00",
                                           "01:30",         "Enemies Killed:", "Enemies Left:",  "5  ",   "3  ",
                                           "Secrets Found:", "Secrets Missed:", "1  ",           "2  "};
    EXPECT_EQ(all, want);
    // every step's sound in that one frame, and the state ready for the closing picture
    EXPECT_EQ(sounds, (std::vector<int32_t>{14, 244, 14, 14}));
    EXPECT_EQ(state, 6);
    // the hardest skill shows no enemies left; more kills than enemies shows 0
    gameoptions.skill = 4;
    state = 0;
    EXPECT_EQ(texts(780, &state)[9], "N/A");
    gameoptions.skill = 2;
    playertab[0].kills = 9;
    state = 0;
    EXPECT_EQ(texts(780, &state)[9], "0  ");
    // time units: 26 a second for par times, the game's 30 tics a second for the player
    char buf[16];
    format_level_time(59 * 60 * 26 + 59 * 26, buf, sizeof buf);
    EXPECT_STREQ(buf, "59:59");
    EXPECT_EQ(level_time_in_par_units(30 * 60), 26 * 60);
}

TEST_F(EndScreens, AKeyShowsEveryRowASecondStartsTheClosingPicture) {
    keytimes = {200, 900};
    show_level_statistics();
    ASSERT_TRUE(sawbackdrop);
    ASSERT_FALSE(seenclosing.empty()) << "the closing picture never showed";
    // the closing picture starts at the second key and runs its 320 ticks
    EXPECT_GE(seenclosing.front(), CLOSINGPICTURESTART);
    EXPECT_LT(seenclosing.back(), CLOSINGPICTURESTART + CLOSINGPICTURETICKS);
    EXPECT_LT(fakenow / MS, 20000u) << "about 900 + 320 ticks";
}

TEST_F(EndScreens, StatisticsEndWithoutAKeyAfterTheTimeOut) {
    screenkeytimeout = 3000;
    show_level_statistics();
    ASSERT_FALSE(seenclosing.empty());
    EXPECT_LT(fakenow / MS, 60000u);
}

TEST_F(EndScreens, ClearingTheLevelEndBitEndsTheScreen) {
    playertab[0].modebits = 0;
    show_level_statistics();
    EXPECT_TRUE(seenclosing.empty());
}

TEST_F(EndScreens, MultiplayerTotalsSendTheirCellsFromTheFirstPlayer) {
    netplayercount = 3;
    playerlinkfirst = 0;
    playerlinknext[0] = 1;
    playerlinknext[1] = 2;
    playerlinknext[2] = -1;
    startplayercount = 3;
    gameoptions.gameplayercount = 3;
    memset(fragtable, 0, sizeof fragtable);
    fragtable[0][1] = 4;
    fragtable[2][0] = 7;
    playertab[1].suicides = 2;
    keysatms = 500;
    show_multiplayer_totals();
    EXPECT_TRUE(sawtotals);
    ASSERT_EQ(sent.size(), 9u);
    EXPECT_EQ(sent[0], "stats 1 killed 1 0\n");
    EXPECT_EQ(sent[1], "stats 1 killed 2 4\n");
    EXPECT_EQ(sent[6], "stats 3 killed 1 7\n");
    char t[64];
    format_totals_peer_text(15, 0, -3, t, sizeof t);
    EXPECT_STREQ(t, "stats 16 killed 1 -3\n");

    // another player's machine sends nothing
    sent.clear();
    myconnectindex = 1;
    keysatms = int64_t(fakenow / MS) + 500;
    show_multiplayer_totals();
    EXPECT_TRUE(sent.empty());
    myconnectindex = 0;
    net_reset_single_player();
}

TEST_F(EndScreens, QuittingAFreeForAllShowsTheTotalsOnly) {
    netplayercount = 3;
    playerlinkfirst = 0;
    playerlinknext[0] = 1;
    playerlinknext[1] = 2;
    playerlinknext[2] = -1;
    startplayercount = 3;
    gameoptions.gameplayercount = 3;
    gameoptions.matchmode = 2;
    keysatms = 2000;
    show_episode_end_and_level_stats(1);
    EXPECT_TRUE(sawtotals);
    EXPECT_FALSE(sawbackdrop) << "no statistics after the totals";

    // a cooperative game shows neither
    sawtotals = false;
    gameoptions.matchmode = 1;
    show_episode_end_and_level_stats(1);
    EXPECT_FALSE(sawtotals);
    EXPECT_FALSE(sawbackdrop);
    net_reset_single_player();
}
