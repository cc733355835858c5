// The parental lock through its screens (lock and unlock without a password,
// a password set, a wrong one refused, the right one restoring the walls; the
// setup file holding the digest only; nothing typed left behind) and the load
// and save lists (empty slots, a slot whose file is missing or damaged shown
// as unusable and refused, a save that cannot be written keeping the old title
// and the quick-load slot, an empty title going back, quick load without a
// slot showing the hint).
#include "menu_fixture.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "cache1d.h"
#include "config/config.h"
#include "config/scriplib.h"
#include "engine_hooks.h"
#include "saves/savegame.h"
#include "savewriter.h"
#include "sim/newgame.h"
#include "sim_harness.h"
#include "world.h"

using namespace menutest;
namespace fs = std::filesystem;

namespace {

constexpr uint8_t DOWN = 0x6A, ENTER = 0x1C, ESC = 0x01, KEY_Y = 0x15;

// Characters reach the line editor as the keyboard layer delivers them: the
// key's state, the last key and the any-key flag. With the console hook
// answering "open" the editor reads the key without a window.
class LineEditorTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        init_keyboard_tables();
        display_hooks h{};
        h.console_open = [] { return 1; };
        display_set_hooks(h);
    }
    void TearDown() override {
        display_reset_hooks();
        MenuTest::TearDown();
    }
    void type(const char* text) {
        for (const char* c = text; *c; c++) {
            uint8_t code = 0;
            for (int k = 0; k < 128; k++)
                if (scancodeascii[k] == (uint8_t)(*c >= 'A' && *c <= 'Z' ? *c + 32 : *c)) {
                    code = (uint8_t)k;
                    break;
                }
            ASSERT_NE(code, 0) << "no key types '" << *c << "'";
            key(code);
        }
    }
    void key(uint8_t code) {
        keystate[code] = 1;
        lastscancode = code;
        anykeyflag = 1;
        frame_once();
        keystate[code] = 0;
        frame_once();
    }
};

class ParentalLock : public LineEditorTest {
protected:
    std::unique_ptr<tempsetup> setup;
    void SetUp() override {
        LineEditorTest::SetUp();
        setup = std::make_unique<tempsetup>("vask_menulock_", "");
        lockpassword[0] = 0;
        gameoptions.parentallock = 0;
        // four animated walls: two censorable pictures, a door picture that stays, one without its own tile
        wallcount = 4;
        const int16_t tiles[4] = {1280, 1289, 358, 1298};
        const int16_t own[4] = {1280, 1289, 1280, -1};
        for (int i = 0; i < 4; i++) {
            walltab[i] = wallrec{};
            walltab[i].tile = tiles[i];
            walltab[i].extravalue = own[i];
            animwalls[i].wall = (int16_t)i;
        }
        animwallcount = 4;
    }
    void TearDown() override {
        animwallcount = 0;
        wallcount = 0;
        gameoptions.parentallock = 0;
        lockpassword[0] = 0;
        setup.reset();
        LineEditorTest::TearDown();
    }
    std::vector<int16_t> wall_tiles() {
        std::vector<int16_t> t;
        for (int i = 0; i < 4; i++) t.push_back(walltab[i].tile);
        return t;
    }
};

TEST_F(ParentalLock, WithoutAPasswordLocksAndUnlocksAtOnce) {
    open(MENU_LOCK);
    tap(ENTER);
    EXPECT_EQ(gameoptions.parentallock, 1);
    EXPECT_EQ(wall_tiles(), (std::vector<int16_t>{1293, 268, 358, 268}));
    tap(ENTER);
    EXPECT_EQ(gameoptions.parentallock, 0);
    EXPECT_EQ(wall_tiles(), (std::vector<int16_t>{1280, 1289, 358, 268}))
        << "a wall's own tile comes back; doors and walls without one stay";
    tap(ESC);
    EXPECT_EQ(shownmenu, MENU_GAMEOPTIONS);
    EXPECT_EQ(menurow, 6);
}

TEST_F(ParentalLock, PasswordSetWrongRefusedRightUnlocks) {
    open(MENU_LOCK);
    tap(DOWN);
    tap(ENTER);   // ENTER PASSWORD
    ASSERT_EQ(shownmenu, MENU_LOCKPASSWORD);
    type("Secret7");
    key(ENTER);
    EXPECT_EQ(shownmenu, MENU_LOCK);
    EXPECT_TRUE(lock_password_is_digest(lockpassword)) << lockpassword;
    EXPECT_EQ(sharedtext[0], 0) << "the typed text is not kept";

    menurow = 0;
    tap(ENTER);   // lock
    ASSERT_EQ(gameoptions.parentallock, 1);
    tap(ENTER);   // unlocking asks for the password
    ASSERT_EQ(shownmenu, MENU_LOCKPASSWORD);
    type("WRONG");
    key(ENTER);
    EXPECT_EQ(gameoptions.parentallock, 1);
    EXPECT_EQ(shownmenu, MENU_LOCK);
    EXPECT_EQ(sharedtext[0], 0) << "a wrong try is not kept either";
    EXPECT_EQ(walltab[0].tile, 1293);

    tap(ENTER);
    type("secret7");   // the editor types upper case: any case matches
    key(ENTER);
    EXPECT_EQ(gameoptions.parentallock, 0);
    EXPECT_EQ(walltab[0].tile, 1280);

    CONFIG_WriteSetup();
    const std::string text = setup->text();
    EXPECT_NE(text.find("Password = \"$s1$"), std::string::npos) << text;
    EXPECT_EQ(text.find("SECRET7"), std::string::npos);
    EXPECT_EQ(text.find("Secret7"), std::string::npos);
}

TEST_F(ParentalLock, EscapeDuringTheEntryLeavesNothingTyped) {
    open(MENU_LOCK);
    menurow = 1;
    tap(ENTER);
    type("HALF");
    key(ESC);
    EXPECT_EQ(sharedtext[0], 0);
    EXPECT_EQ(lockpassword[0], 0);
    EXPECT_NE(shownmenu, MENU_LOCKPASSWORD);
}

class SaveMenus : public LineEditorTest {
protected:
    fs::path dir;
    void SetUp() override {
        LineEditorTest::SetUp();
        dir = fs::temp_directory_path() / ("vask_menusaves_" + std::to_string(getpid()));
        fs::remove_all(dir);
        // a game folder that does not exist: nothing can be written or read there
        snprintf(gamedir, sizeof gamedir, "%s", (dir / "missing").string().c_str());
        std::memset(savetitles, 0, sizeof savetitles);
        lastsaveslot = -1;
    }
    void TearDown() override {
        gamedir[0] = 0;
        std::memset(savetitles, 0, sizeof savetitles);
        lastsaveslot = -1;
        LineEditorTest::TearDown();
    }
};

TEST_F(SaveMenus, EmptyAndUnreadableSlotsInTheLoadList) {
    snprintf(savetitles[1], SAVETITLELEN, "GONE");   // a title whose file is missing
    open(MENU_LOAD);
    tap(ENTER);   // slot 0 is empty: nothing happens
    EXPECT_EQ(shownmenu, MENU_LOAD);
    tap(DOWN);
    EXPECT_EQ(menushownslot, 1) << "the header of the slot under the cursor is read";
    tap(ENTER);
    EXPECT_EQ(shownmenu, MENU_LOADFAILED) << "an unusable slot is refused with the failure text";
    tap(ENTER);
    EXPECT_EQ(shownmenu, MENU_LOAD);
    EXPECT_EQ(menurowsaves, 1);
    tap(ESC);
    EXPECT_EQ(shownmenu, MENU_TITLE) << "outside a level the load list goes back to the title";
}

TEST_F(SaveMenus, AFailedSaveKeepsTheOldTitleAndQuickLoadSlot) {
    open(MENU_SAVE, MODE_LEVELRUNNING);
    menurow = 2;
    tap(ENTER);
    ASSERT_EQ(shownmenu, MENU_SAVETITLE + 2);
    key(ENTER);   // an empty title goes back without saving
    EXPECT_EQ(shownmenu, MENU_SAVE);
    menurow = 2;
    tap(ENTER);
    type("MY GAME");
    EXPECT_STREQ(savetitles[2], "MY GAME");
    key(ENTER);
    EXPECT_EQ(lastsaveslot, -1) << "quick load never points at a slot that was not written";
    EXPECT_EQ(savetitles[2][0], 0) << "the slot stays empty";
    EXPECT_EQ(playertab[myconnectindex].modebits, MODE_LEVELRUNNING);
}

TEST_F(SaveMenus, QuickLoadWithoutASlotShowsTheHint) {
    open(MENU_QUICKLOAD2, MODE_LEVELRUNNING);
    frame_once();
    EXPECT_EQ(shownmenu, MENU_QUICKHINT);
    tap(ENTER);
    EXPECT_EQ(playertab[myconnectindex].modebits, MODE_LEVELRUNNING);
}

}  // namespace

// ---- with real save files ----
namespace {

std::vector<uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void write_file(const fs::path& p, const std::vector<uint8_t>& bytes) {
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

class SaveLoadFiles : public LineEditorTest {
protected:
    fs::path dir;
    void SetUp() override {
        LineEditorTest::SetUp();
        dir = fs::temp_directory_path() / ("vask_menusavefiles_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (cacnum == 0) {
            ASSERT_EQ(cache_start_sized(8 << 20), 0);   // the stream coder's buffers
        }
        simsetup s;
        ASSERT_EQ(sim_start(s), 0) << simerror;
        snprintf(gamedir, sizeof gamedir, "%s", dir.string().c_str());
        std::memset(savetitles, 0, sizeof savetitles);
        lastsaveslot = -1;
        playertab[myconnectindex].modebits = MODE_LEVELRUNNING;
    }
    void TearDown() override {
        gamedir[0] = 0;
        std::memset(savetitles, 0, sizeof savetitles);
        lastsaveslot = -1;
        fs::remove_all(dir);
        LineEditorTest::TearDown();
    }
};

TEST_F(SaveLoadFiles, SaveThroughTheMenusThenLoadValidWrongVersionAndWrongPlayers) {
    // save into slot 0 from the save list with a typed title
    open(MENU_SAVE, MODE_LEVELRUNNING);
    menurow = 0;
    tap(ENTER);
    type("FIRST");
    key(ENTER);
    ASSERT_TRUE(fs::exists(dir / "game0.sav"));
    EXPECT_EQ(lastsaveslot, 0);
    EXPECT_EQ(playertab[myconnectindex].modebits, MODE_LEVELRUNNING);

    // slot 3: an older version; slot 4: saved by two players
    std::vector<saveitem> items;
    ASSERT_EQ(split_save_file(read_file(dir / "game0.sav"), &items), 0);
    set_item_int(items[0], 116);
    write_file(dir / "game3.sav", join_save_items(items));
    set_item_int(items[0], 119);
    set_item_int(items[1], 2);
    write_file(dir / "game4.sav", join_save_items(items));
    read_save_slot_titles();
    ASSERT_STREQ(savetitles[3], "FIRST");
    ASSERT_STREQ(savetitles[4], "FIRST");

    open(MENU_LOAD, MODE_LEVELRUNNING);
    menurow = 5;
    tap(ENTER);
    EXPECT_EQ(shownmenu, MENU_LOAD) << "an empty slot does nothing";
    menurow = 3;
    tap(ENTER);
    EXPECT_EQ(shownmenu, MENU_LOADFAILED) << "a slot of another version is refused";
    tap(ESC);
    menurow = 4;
    frame_once();
    EXPECT_EQ(menushownslot, 4);
    EXPECT_EQ(headerplayers, 2);
    tap(ENTER);
    ASSERT_EQ(shownmenu, MENU_LOADCONFIRM + 4);
    tap(KEY_Y);
    EXPECT_EQ(shownmenu, MENU_LOADFAILED) << "two players' save in a game of one";
    EXPECT_EQ(lastsaveslot, 0) << "quick load still points at the slot that loads";
    tap(ENTER);
    menurow = 0;
    tap(ENTER);
    ASSERT_EQ(shownmenu, MENU_LOADCONFIRM);
    tap(KEY_Y);
    EXPECT_EQ(playertab[myconnectindex].modebits, MODE_LEVELRUNNING) << "loaded, the menu closed";
    EXPECT_EQ(lastsaveslot, 0);
}

}  // namespace
