// Walks through the menu state machine with injected keys, for a three-episode
// and a four-episode script: title -> new game -> episode -> skill starts the
// level; the in-game menu, help and credits paging, the quit, quit-to-title
// and abort confirmations, a restricted player and Escape on the title menu.
#include "menu_fixture.h"

#include <filesystem>
#include <string>

#include "cache1d.h"
#include "mapbuild.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "shell/gameoptions.h"
#include "shell/program.h"
#include "sim/levelentry.h"
#include "testtables.h"

using namespace menutest;

namespace {

// Drives the menus by injected scan codes and checks which screen, row, options and mode bits
// result. Every case opens a menu with `open`, which sets the local player's mode bits, then calls
// `tap`, which runs one frame with the key down and one with it up. The set-up writes small real
// maps to a temporary folder, so that choosing a skill or START GAME can enter a level. Each case
// runs once per script fixture, and expectations that depend on the script are worked out from the
// episode count. The state is global, so cases that change more than the set-up resets put it back
// themselves.
constexpr uint8_t DOWN = 0x6A, UP = 0x5A, ENTER = 0x1C, RIGHT = 0x6C, ESC = 0x01, PGDN = 0x64, KEY_Y = 0x15,
                  KEY_N = 0x31, KEY_Q = 0x10;

// The two script fixtures: version 13 on a group of another edition has three
// episodes; any other version has four.
struct scriptfixture {
    const char* name;
    uint8_t version;
    // Used only for expectations and never written to the game state, so the menu has to arrive at
    // this count from the version.
    int32_t episodes;
};
constexpr scriptfixture fixtures[] = {{"three episodes", 13, 3}, {"four episodes", 14, 4}};

class MenuWalk : public MenuTest, public ::testing::WithParamInterface<scriptfixture> {
protected:
    std::filesystem::path dir;
    // The base set-up resets the game and menu state, so it has to run before the values assigned
    // here.
    void SetUp() override {
        MenuTest::SetUp();
        scriptversion = GetParam().version;
        // Both fixtures get the same value, which leaves the version as the only difference
        // between the two runs.
        grpcrcs[0] = 0x12345678;
        // Four names are filled in even for the three-episode script, so a list of three rows
        // there cannot be the result of a blank name.
        for (int v = 0; v < 4; v++) snprintf(volumenames[v], SHORTNAMELEN, "EPISODE %d", v + 1);
        for (int s = 0; s < 4; s++) snprintf(skillnames[s], SHORTNAMELEN, "SKILL %d", s + 1);
        // A named user map adds a fourth row to the three-episode list; UP from the first row
        // would then land on row 3 instead of row 2.
        usermapname[0] = 0;
        // The process id keeps test processes running side by side out of each other's folder.
        dir = std::filesystem::temp_directory_path() / ("vask_menuwalk_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        snprintf(gamedir, sizeof gamedir, "%s", dir.string().c_str());
        // One square room is enough to enter a level: the start point (1024, 1024) is the middle
        // of the 2048 square, and -4096 lies halfway between the heights 0 and -8192.
        mapbuilder map;
        map.add_sector(mapbuilder::rect(0, 0, 2048, 2048), 0, -8192);
        map.link_portals();
        map.set_start(1024, 1024, -4096, 0);
        for (int v = 0; v < 4; v++) {
            const std::string name = "E" + std::to_string(v + 1) + "L1.MAP";
            // Each episode takes 11 entries in the table, so the first levels sit at 0, 11, 22 and
            // 33. Episode 2 (volume 1) therefore finds E2L1.MAP at entry 11.
            snprintf(levelfilenames[v * 11], LEVELFILENAMELEN, "%s", name.c_str());
            // A failed write ends the set-up here; GoogleTest then skips the test body but still
            // runs TearDown, which removes the folder.
            ASSERT_TRUE(map.write((dir / name).string()));
        }
        maxplayerhealth = 100;
    }
    void TearDown() override {
        // Cleared before the folder goes, so that no later test is left with a path to a deleted
        // folder.
        gamedir[0] = 0;
        std::filesystem::remove_all(dir);
        MenuTest::TearDown();
    }
    uint8_t modebits() const { return playertab[myconnectindex].modebits; }
};

TEST_P(MenuWalk, TitleNewGameEpisodeSkillStartsTheLevel) {
    open(MENU_TITLE);
    tap(ENTER);
    ASSERT_EQ(shownmenu, MENU_EPISODE);
    tap(UP);   // from the first episode up to the last one of the script
    EXPECT_EQ(menurow, GetParam().episodes - 1);
    // With three episodes the cursor goes 0, 2, 0, 1; with four it goes 0, 3, 0, 1. Both runs
    // therefore choose volume 1.
    tap(DOWN);
    tap(DOWN);   // wraps to the first, then the second
    tap(ENTER);
    ASSERT_EQ(shownmenu, MENU_SKILL);
    EXPECT_EQ(gameoptions.menuvolume, 1);
    EXPECT_EQ(gameoptions.menulevel, 0);
    EXPECT_EQ(menurow, 1) << "the skill menu opens on the second skill";
    tap(DOWN);
    // Drops whatever the earlier taps recorded, so the exact comparison below sees only the sounds
    // of this Enter.
    sounds.clear();
    tap(ENTER);
    EXPECT_EQ(sounds, std::vector<int32_t>{107}) << "the third skill's sound, no confirm sound";
    // Skills count from 1 while rows count from 0: the cursor went from row 1 to row 2, which is
    // skill 3.
    EXPECT_EQ(gameoptions.menuskill, 3);
    EXPECT_EQ(gameoptions.gamevolume, 1);
    EXPECT_EQ(gameoptions.gamelevel, 0);
    EXPECT_EQ(gameoptions.monsterrespawn, 0);
    EXPECT_EQ(modebits(), MODE_LEVELRUNNING) << "in the level with the menu closed";
    EXPECT_EQ(skillsound, -1) << "the new game waited for the skill sound";
}

TEST_P(MenuWalk, UserMapIsTheFourthRowWithoutAFourthEpisode) {
    snprintf(usermapname, sizeof usermapname, "E1L1.MAP");
    open(MENU_TITLE);
    tap(ENTER);
    tap(UP);
    EXPECT_EQ(menurow, 3) << "four rows with a user map named";
    tap(ENTER);
    EXPECT_EQ(shownmenu, MENU_SKILL);
    // Row 3 means different things in the two scripts. With three episodes it is the user map,
    // started as level 7 of volume 0; with four it is the fourth episode itself, volume 3 from its
    // first level.
    if (GetParam().episodes == 3) {
        EXPECT_EQ(gameoptions.menuvolume, 0);
        EXPECT_EQ(gameoptions.menulevel, 7);
    } else {
        EXPECT_EQ(gameoptions.menuvolume, 3);
        EXPECT_EQ(gameoptions.menulevel, 0);
    }
    tap(ESC);
    EXPECT_EQ(shownmenu, MENU_EPISODE);
    tap(ESC);
    EXPECT_EQ(shownmenu, MENU_TITLE);
    usermapname[0] = 0;
}

TEST_P(MenuWalk, InGameMenuOptionsAndBack) {
    open(MENU_GAME, MODE_LEVELRUNNING);
    // Set to 0 first, so that the 1 expected at the end can only come from closing the menu.
    inputsampling = 0;
    for (int i = 0; i < 3; i++) tap(DOWN);
    tap(ENTER);
    EXPECT_EQ(shownmenu, MENU_OPTIONS);
    tap(ESC);
    EXPECT_EQ(shownmenu, MENU_GAME);
    EXPECT_EQ(menurow, 3) << "the in-game row is remembered";
    timerclock = 500;
    lastticclock = 420;
    tap(ESC);
    EXPECT_EQ(modebits(), MODE_LEVELRUNNING) << "Escape closes the in-game menu";
    EXPECT_EQ(inputsampling, 1);
}

TEST_P(MenuWalk, EscapeOnTheTitleMenuStaysOutsideDemoPlayback) {
    open(MENU_TITLE);
    tap(ESC);
    EXPECT_EQ(shownmenu, MENU_TITLE);
    EXPECT_EQ(modebits(), MODE_MENU);
    // The title menu is still open from the first Escape, so demo mode is the only thing that
    // changes. MODE_MENU was the sole bit set, and closing the menu leaves 0.
    gameoptions.demomode = 2;
    tap(ESC);
    EXPECT_EQ(modebits(), 0) << "in demo playback Escape closes the menu";
}

TEST_P(MenuWalk, QuitConfirmationsAnswerNo) {
    // One question answered with no: `bits` are added to MODE_MENU on opening, `wantbits` are the
    // mode bits expected afterwards, and `back` is the screen expected if the menu stays open.
    struct quitcase {
        int32_t menu;
        uint8_t bits;
        uint8_t key;
        int32_t back;
        uint8_t wantbits;
    } cases[] = {
        {MENU_QUITTITLE, 0, KEY_N, MENU_TITLE, MODE_MENU},
        {MENU_QUITGAME, MODE_LEVELRUNNING, ESC, MENU_GAME, MODE_MENU | MODE_LEVELRUNNING},
        {MENU_QUIT, MODE_LEVELRUNNING, KEY_N, MENU_QUIT, MODE_LEVELRUNNING},
    };
    for (const quitcase& c : cases) {
        open(c.menu, c.bits);
        tap(c.key);
        EXPECT_EQ(modebits(), c.wantbits) << c.menu;
        // The MENU_QUIT case closes the menu and returns to the level, so its `back` is not
        // compared.
        if (modebits() & MODE_MENU) {
            EXPECT_EQ(shownmenu, c.back) << c.menu;
        }
    }
    open(MENU_TITLE);
    tap(KEY_Q);
    EXPECT_EQ(shownmenu, MENU_QUITTITLE) << "Q opens the quit question";
    open(MENU_GAME, MODE_LEVELRUNNING);
    tap(KEY_Q);
    EXPECT_EQ(shownmenu, MENU_QUITGAME);
}

TEST_P(MenuWalk, QuitToTitleAndAbort) {
    open(MENU_QUITTOTITLE, MODE_LEVELRUNNING);
    // Any value other than -1 will do; it shows that leaving for the title resets the field.
    levelentered = 3;
    tap(KEY_Y);
    EXPECT_EQ(modebits(), MODE_LEAVE);
    EXPECT_EQ(shownmenu, MENU_TITLE);
    EXPECT_EQ(levelentered, -1);

    // `open` assigns the mode bits instead of adding to them, so MODE_LEAVE from the first half
    // does not carry over.
    open(MENU_GAME, MODE_LEVELRUNNING);
    tap(ENTER);   // NEW GAME in single play asks first
    EXPECT_EQ(shownmenu, MENU_ABORTGAME);
    // No here drops straight back into the level, unlike MENU_QUITGAME, where declining returns to
    // the in-game menu.
    tap(KEY_N);
    EXPECT_EQ(modebits(), MODE_LEVELRUNNING);
    open(MENU_ABORTGAME, MODE_LEVELRUNNING);
    tap(KEY_Y);
    EXPECT_EQ(shownmenu, MENU_EPISODE);
}

TEST_P(MenuWalk, HelpAndCreditsPagesWrap) {
    open(MENU_TITLE);
    menurow = 3;
    tap(ENTER);
    ASSERT_EQ(shownmenu, MENU_HELP);
    tap(PGDN);
    EXPECT_EQ(shownmenu, MENU_HELP2);
    tap(RIGHT);
    EXPECT_EQ(shownmenu, MENU_HELP) << "forward from the second page shows the first";
    tap(UP);
    EXPECT_EQ(shownmenu, MENU_HELP2);
    tap(ESC);
    EXPECT_EQ(shownmenu, MENU_TITLE);

    const int32_t pages = GetParam().episodes == 4 ? 3 : 8;
    open(MENU_CREDITS);
    // Credits pages have consecutive menu numbers, so one tap fewer than the page count reaches
    // the last: with 8 pages, 7 taps lead to MENU_CREDITS + 7.
    for (int32_t i = 1; i < pages; i++) tap(ENTER);
    EXPECT_EQ(shownmenu, MENU_CREDITS + pages - 1);
    tap(ENTER);
    EXPECT_EQ(shownmenu, MENU_CREDITS) << "the credits wrap";
    tap(0x4B);   // keypad 4: back from the first to the last
    EXPECT_EQ(shownmenu, MENU_CREDITS + pages - 1);
    tap(ESC);
    EXPECT_EQ(shownmenu, MENU_TITLE);
}

TEST_P(MenuWalk, RestrictedPlayerCannotStartOrLoad) {
    // Builds a two-player list, 0 then 1, with the local player second, so that it is not the
    // first of the list.
    ticsperpacket = 4;
    myconnectindex = 1;
    playerlinkfirst = 0;
    playerlinknext[0] = 1;
    playerlinknext[1] = -1;
    netplayercount = 2;
    gameoptions.gameplayercount = 2;
    open(MENU_TITLE);
    tap(ENTER);
    EXPECT_EQ(shownmenu, MENU_TITLE) << "NEW GAME refuses";
    menurow = 2;
    tap(ENTER);
    EXPECT_EQ(shownmenu, MENU_TITLE) << "LOAD GAME refuses";
    myconnectindex = 0;   // the first player of the list may load
    // Mode bits belong to a player, so after the change of local player the menu has to be opened
    // again for player 0.
    open(MENU_TITLE);
    menurow = 2;
    tap(ENTER);
    EXPECT_EQ(shownmenu, MENU_LOAD);
    // These globals outlive the test. The checks above are EXPECTs, which carry on after a
    // failure, so this clean-up is still reached.
    ticsperpacket = 1;
    net_reset_single_player();
}

INSTANTIATE_TEST_SUITE_P(Scripts, MenuWalk, ::testing::ValuesIn(fixtures),
                         [](const ::testing::TestParamInfo<scriptfixture>& i) {
                             // GoogleTest does not accept spaces in a parameter name, so the
                             // fixture's own `name` cannot serve as the suffix.
                             return std::string(i.param.version == 13 ? "ThreeEpisodes" : "FourEpisodes");
                         });

}  // namespace

namespace {

constexpr uint8_t LEFTKEY = 0x6B;

// Inherits the maps, the script set-up and the parameter, but is a suite of its own: the MenuWalk
// cases do not run again under it.
class NetSetup : public MenuWalk {};

TEST_P(NetSetup, RowsCycleAndStartGameSendsThePacket) {
    const int32_t episodes = GetParam().episodes;
    open(MENU_NETSETUP);
    gameoptions.matchmodesel = 0;
    gameoptions.menuvolume = 0;
    gameoptions.menulevel = 0;
    gameoptions.menuskill = 2;   // skills count from 1, as the skill menu and the command line set them
    gameoptions.nomonsters = 0;
    // game type: right from 0 is 1, left from 0 is 2
    tap(RIGHT);
    EXPECT_EQ(gameoptions.matchmodesel, 1);
    tap(LEFTKEY);
    tap(LEFTKEY);
    EXPECT_EQ(gameoptions.matchmodesel, 2);
    // Wraps from 2 back to 0. The marker row and the packet checks further down rely on mode 0.
    tap(RIGHT);
    // episode: back from the first is the last of the script
    tap(DOWN);
    tap(LEFTKEY);
    EXPECT_EQ(gameoptions.menuvolume, episodes - 1);
    tap(RIGHT);
    EXPECT_EQ(gameoptions.menuvolume, 0);
    // level: seven in the first episode; an episode change keeps the level only inside the new one
    gameoptions.menuvolume = 1;
    gameoptions.menulevel = 8;
    menurow = 1;
    tap(LEFTKEY);   // episode 2 -> 1: level 9 lies outside it
    EXPECT_EQ(gameoptions.menuvolume, 0);
    // A level outside the new episode goes back to the first one, not to the nearest valid one: 8
    // becomes 0, not 6.
    EXPECT_EQ(gameoptions.menulevel, 0);
    menurow = 2;
    // Levels run from 0 to 6, so six steps reach the last and the seventh wraps to 0.
    for (int i = 0; i < 7; i++) tap(RIGHT);
    EXPECT_EQ(gameoptions.menulevel, 0) << "seven levels in the first episode";
    // monsters: skill 2 -> 3 -> 4 -> NONE; back from NONE is skill 4
    menurow = 3;
    tap(RIGHT);
    tap(RIGHT);
    EXPECT_EQ(gameoptions.menuskill, 4);
    tap(RIGHT);
    EXPECT_EQ(gameoptions.nomonsters, 1);
    EXPECT_EQ(gameoptions.menuskill, 0);
    tap(LEFTKEY);
    EXPECT_EQ(gameoptions.nomonsters, 0);
    EXPECT_EQ(gameoptions.menuskill, 4);
    // markers change only in mode 0, friendly fire only in mode 1
    menurow = 4;
    const int32_t markers = gameoptions.markerssel;
    tap(RIGHT);
    EXPECT_NE(gameoptions.markerssel, markers);
    menurow = 5;
    const int32_t ff = gameoptions.friendlyfiresel;
    tap(RIGHT);
    EXPECT_EQ(gameoptions.friendlyfiresel, ff) << "friendly fire is grey outside co-operative play";
    // USER MAP without a map named does nothing
    menurow = 6;
    tap(ENTER);
    EXPECT_EQ(shownmenu, MENU_NETSETUP);
    menurow = 7;
    // START GAME with the fourth skill in mode 0
    tap(ENTER);
    EXPECT_EQ(playertab[myconnectindex].modebits, MODE_LEVELRUNNING);
    uint8_t packet[STARTPACKETLEN];
    build_start_packet(packet);
    // Byte 1 is the level, byte 2 the episode, byte 3 the skill counted from 1, and byte 6 the
    // item respawn, which is on in mode 0. The last two bytes are read from the options because
    // the test toggles markers from whatever value they had.
    const uint8_t want[STARTPACKETLEN] = {5, 0, 0, 4, 0, 1, 1, 1, 0, (uint8_t)gameoptions.markerssel,
                                          (uint8_t)gameoptions.friendlyfiresel};
    for (int i = 0; i < STARTPACKETLEN; i++) EXPECT_EQ(packet[i], want[i]) << "byte " << i;
    EXPECT_EQ(gameoptions.skill, 4);
}

TEST_P(NetSetup, UserMapStartsLevelSevenOfTheFirstEpisode) {
    snprintf(usermapname, sizeof usermapname, "E1L1.MAP");
    open(MENU_NETSETUP);
    gameoptions.matchmodesel = 1;
    // Deliberately not the first episode: the 0 expected in byte 2 shows that USER MAP overrides
    // the episode chosen in the menu.
    gameoptions.menuvolume = 2;
    gameoptions.menuskill = 0;
    menurow = 6;
    tap(ENTER);
    uint8_t packet[STARTPACKETLEN];
    build_start_packet(packet);
    // Level 7 comes just after the first episode's own levels 0 to 6, so the level row cannot
    // select it.
    EXPECT_EQ(packet[1], 7);
    EXPECT_EQ(packet[2], 0);
    EXPECT_EQ(packet[6], 0) << "no item respawn outside mode 0";
    EXPECT_EQ(packet[7], 1);
    usermapname[0] = 0;
}

TEST_P(NetSetup, OutOfRangeChoicesAreBroughtIntoRange) {
    // Set before the menu opens, unlike in the cases above. Episode 9 is past the end of both
    // scripts, and both numbers go to 0 instead of the nearest valid value.
    gameoptions.menuvolume = 9;   // as /v10 or a peer's packet might leave it
    gameoptions.menulevel = 40;
    gameoptions.menuskill = 7;
    open(MENU_NETSETUP);
    tap(0x39 + 0);   // a frame with an unrelated key
    EXPECT_EQ(gameoptions.menuvolume, 0);
    EXPECT_EQ(gameoptions.menulevel, 0);
    EXPECT_EQ(shownmenu, MENU_NETSETUP);
}

// NetSetup needs its own instantiation, since the one for MenuWalk does not cover derived suites
// and these cases would otherwise not run.
INSTANTIATE_TEST_SUITE_P(Scripts, NetSetup, ::testing::ValuesIn(fixtures),
                         [](const ::testing::TestParamInfo<scriptfixture>& i) {
                             return std::string(i.param.version == 13 ? "ThreeEpisodes" : "FourEpisodes");
                         });

}  // namespace
