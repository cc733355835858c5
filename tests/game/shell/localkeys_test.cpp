// Local keys and chat from typed keys: the screen-size cycle, the function
// keys' toggles and quotes, brightness and map modes, chat packets' bytes and
// the recipient prompt, and remote-sound keys for lumps the file lacks.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "cache1d.h"
#include "config/config.h"
#include "engine_hooks.h"
#include "game/shell/shell_keys.h"
#include "grpwriter.h"
#include "hud/hud_messages.h"
#include "hud/overlays.h"
#include "menus/menus.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "player/player.h"
#include "rtswriter.h"
#include "saves/savegame.h"
#include "script/script_data.h"
#include "shell/chat.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "shell/localkeys.h"
#include "shell/pacing.h"
#include "shell/rts.h"
#include "shell/textentry.h"
#include "sim/ticrunner.h"
#include "sim_harness.h"
#include "sound/music.h"
#include "timer.h"

using namespace shellkeys;

namespace {
void keys() { handle_local_keys(); }

class LocalKeys : public ::testing::Test {
protected:
    void SetUp() override {
        start_display();
        simsetup s;
        ASSERT_EQ(sim_start(s), 0) << simerror;
        clear_keys();
        playertab[0].quotenumber = -1;
        playertab[0].quotetimer = 0;
    }
    void TearDown() override {
        net_reset_single_player();
        gameoptions.gameplayercount = 1;
    }
};
}  // namespace

TEST(ScreenSize, EnlargeAndShrinkCycle) {
    struct row {
        int32_t size, ext, direction, newsize, newext;
    } const rows[] = {
        {8, 0, 1, 4, 0},  {4, 0, 1, 4, 1},   {4, 1, 1, 0, 1},  {0, 1, 1, 0, 1},  {0, 1, -1, 4, 1},
        {4, 1, -1, 4, 0}, {4, 0, -1, 8, 0},  {8, 0, -1, 12, 0}, {64, 0, -1, 64, 0}, {12, 0, 1, 8, 0},
    };
    for (const row& r : rows) {
        gameoptions.screensize = r.size;
        gameoptions.extscreensize = r.ext;
        step_screen_size(r.direction);
        EXPECT_EQ(gameoptions.screensize, r.newsize) << r.size << " " << r.ext << " " << r.direction;
        EXPECT_EQ(gameoptions.extscreensize, r.newext) << r.size << " " << r.ext << " " << r.direction;
    }
}

TEST_F(LocalKeys, FunctionKeysToggleWithTheirQuotes) {
    playerrec& p = playertab[0];
    const int32_t chase = p.chasecam;
    press(SDLK_F7, keys);
    EXPECT_EQ(p.chasecam, !chase);
    EXPECT_EQ(p.quotenumber, 109 + p.chasecam);
    const int32_t messages = gameoptions.showmessages;
    press(SDLK_F8, keys);
    EXPECT_EQ(gameoptions.showmessages, !messages);
    EXPECT_EQ(p.quotenumber, gameoptions.showmessages ? 23 : 24);
    // brightness steps by 8 and wraps past 56
    gameoptions.screengamma = 48;
    press(SDLK_F11, keys);
    EXPECT_EQ(gameoptions.screengamma, 56);
    EXPECT_EQ(p.quotenumber, 98);
    press(SDLK_F11, keys);
    EXPECT_EQ(gameoptions.screengamma, 0);
    EXPECT_EQ(p.quotenumber, 29);
    push_key(SDLK_LSHIFT, true);
    pump_sdl_events();
    press(SDLK_F11, keys, KMOD_LSHIFT);
    push_key(SDLK_LSHIFT, false);
    pump_sdl_events();
    EXPECT_EQ(gameoptions.screengamma, 56);
    // help pages: F1 twice shows both, a third closes them
    press(SDLK_F1, keys);
    EXPECT_EQ(helppage, 1);
    press(SDLK_F1, keys);
    press(SDLK_F1, keys);
    EXPECT_EQ(helppage, 0);
    // map modes 0, 1, 2, 0
    input_bind_function_keys(GF_MAP, 0x0F, 0);   // Tab
    gameoptions.mapmode = 0;
    lastmapmode = 0;
    for (int want : {1, 2, 0}) {
        press(SDLK_TAB, keys);
        EXPECT_EQ(gameoptions.mapmode, want);
    }
    // Escape closes a shown map and remembers its mode for the map key
    press(SDLK_TAB, keys);
    press(SDLK_TAB, keys);
    EXPECT_EQ(gameoptions.mapmode, 2);
    press(SDLK_ESCAPE, keys);
    EXPECT_EQ(gameoptions.mapmode, 0);
    press(SDLK_TAB, keys);
    EXPECT_EQ(gameoptions.mapmode, 2);
    gameoptions.mapmode = 0;
}

TEST_F(LocalKeys, RemoteSoundKeysOnlyForLumpsTheFileHas) {
    const auto dir = std::filesystem::temp_directory_path() / ("vask_keys_rts_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::vector<rts_lump> lumps = demo_rts_lumps();
    lumps.resize(5);   // lumps 0..4: Alt+F5 and up have no sound
    const std::string path = (dir / "SHORT.RTS").string();
    ASSERT_TRUE(write_file_bytes(path, build_rts(lumps)));
    cache_start_sized(1 << 21);
    rts_reset();
    RTS_LoadLumpFile(path.c_str());
    soundtoggle = voicetoggle = 1;
    gameoptions.parentallock = 0;
    rtscooldown = 0;
    push_key(SDLK_LALT, true);
    pump_sdl_events();
    press(SDLK_F5, keys, KMOD_LALT);   // would have ended the program
    EXPECT_EQ(rtscooldown, 0);
    press(SDLK_F4, keys, KMOD_LALT);
    EXPECT_EQ(rtscooldown, RTSCOOLDOWNTICS);
    push_key(SDLK_LALT, false);
    pump_sdl_events();
    rts_reset();
    std::filesystem::remove_all(dir);
}

TEST_F(LocalKeys, ChatPacketsAndRecipients) {
    snprintf(playernames[0], NETNAMELEN, "%s", "BOB");
    uint8_t packet[64];
    const int32_t n = chat_packet("HELLO", packet, sizeof packet);
    EXPECT_EQ(std::string((const char*)packet, n), std::string("\x04" "BOB: HELLO"));

    // two players: no prompt, the line is also shown here
    netplayercount = 2;
    gameoptions.gameplayercount = 2;
    playerlinkfirst = 0;
    playerlinknext[0] = 1;
    playerlinknext[1] = -1;
    playerrec& p = playertab[0];
    input_bind_function_keys(GF_SENDMESSAGE, 0x14, 0);   // T
    press(SDLK_t, keys);
    ASSERT_NE(p.modebits & MODE_TYPING, 0);
    auto chat = [] { chat_type_and_send(); };
    press(SDLK_h, chat);
    press(SDLK_i, chat);
    press(SDLK_RETURN, chat);
    EXPECT_EQ(p.modebits & (MODE_TYPING | MODE_MESSAGETYPED), 0);
    EXPECT_STREQ(messagelines[0], "BOB: HI");

    // three players: the recipient prompt takes a player's digit; Escape abandons
    netplayercount = 3;
    gameoptions.gameplayercount = 3;
    playerlinknext[1] = 2;
    playerlinknext[2] = -1;
    for (int abandon = 0; abandon < 2; abandon++) {
        messagelines[0][0] = 0;
        p.modebits |= MODE_TYPING;
        typedlength = 0;
        chatline[0] = 0;
        press(SDLK_y, chat);
        press(SDLK_RETURN, chat);
        EXPECT_NE(p.modebits & MODE_MESSAGETYPED, 0);
        chat();   // the prompt waits for a key
        EXPECT_EQ(chattarget, -1);
        press(abandon ? SDLK_ESCAPE : SDLK_2, chat);
        EXPECT_EQ(p.modebits & (MODE_TYPING | MODE_MESSAGETYPED), 0);
        EXPECT_EQ(chattarget, -1);
        EXPECT_STREQ(messagelines[0], "");   // to one player, or nobody: no local line
    }
}

// The function keys that open a screen: each opens its menu through the menu
// engine's entry point (menu bit set, single play held); F2 while dead shows
// quote 118 and opens nothing; F6 with a slot used opens that slot's title
// with its title typed.
TEST_F(LocalKeys, MenuKeysOpenTheirMenus) {
    // a folder of its own: the save keys write the thumbnail file into the current folder
    const auto old = std::filesystem::current_path();
    const auto dir = std::filesystem::temp_directory_path() / ("vask_keys_menus_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
    playerrec& p = playertab[0];
    snprintf(savetitles[3], SAVETITLELEN, "%s", "MY GAME");
    fxdevice = FXDEVICE_DEFAULT;
    struct row {
        int sym;
        int16_t saveslot;
        bool dead;
        int32_t menu;   // -1: no menu opens
        int32_t quote;
    } const rows[] = {
        {SDLK_F2, -1, false, MENU_SAVEPICTURE, -1}, {SDLK_F2, -1, true, -1, 118},
        {SDLK_F3, -1, false, MENU_LOAD, -1},        {SDLK_F4, -1, false, MENU_SOUND, -1},
        {SDLK_F6, -1, false, MENU_SAVEPICTURE, -1}, {SDLK_F6, 3, false, MENU_SAVETITLE + 3, -1},
        {SDLK_F6, 3, true, -1, 118},                {SDLK_F9, -1, false, MENU_QUICKHINT, -1},
        {SDLK_F9, 3, false, MENU_QUICKLOAD2, -1},   {SDLK_F10, -1, false, MENU_QUIT, -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "key " << r.sym << " slot " << r.saveslot << " dead " << r.dead);
        clear_keys();
        p.modebits = MODE_LEVELRUNNING;
        p.quotenumber = -1;
        p.quotetimer = 0;
        shownmenu = 0;
        typedlength = 0;
        lastsaveslot = r.saveslot;
        inputsampling = 1;
        spritetab[p.spriteindex].extravalue = r.dead ? 0 : 100;
        press(r.sym, keys);
        if (r.menu < 0) {
            EXPECT_EQ(p.modebits & MODE_MENU, 0);
            EXPECT_EQ(shownmenu, 0);
        } else {
            EXPECT_NE(p.modebits & MODE_MENU, 0);
            EXPECT_EQ(shownmenu, r.menu);
            EXPECT_EQ(inputsampling, 0);   // single play is held
        }
        if (r.quote >= 0) {
            EXPECT_EQ(p.quotenumber, r.quote);
        }
        if (r.menu == MENU_SAVETITLE + 3) {
            EXPECT_EQ(typedlength, 7);
        }
    }
    EXPECT_TRUE(std::filesystem::exists(THUMBNAILTEMPNAME));
    p.modebits = MODE_LEVELRUNNING;
    lastsaveslot = -1;
    inputsampling = 1;
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

// Shift+F5 changes the song while the song quote shows, else sends macro 5;
// with the map shown the enlarge key zooms the map, not the screen.
TEST_F(LocalKeys, ShiftF5AndMapZoom) {
    playerrec& p = playertab[0];
    p.modebits = MODE_LEVELRUNNING;
    snprintf(combatmacros[4], COMBATMACROLEN, "%s", "MACRO FIVE");
    messagelines[0][0] = 0;
    auto shift_f5 = [] {
        push_key(SDLK_LSHIFT, true);
        pump_sdl_events();
        press(SDLK_F5, keys, KMOD_LSHIFT);
        push_key(SDLK_LSHIFT, false);
        pump_sdl_events();
    };
    shift_f5();
    EXPECT_STREQ(messagelines[0], "MACRO FIVE");
    const int32_t song = songindex;
    player_set_quote(QUOTE_ALWAYSREDRAW, 0, 1);
    messagelines[0][0] = 0;
    shift_f5();
    EXPECT_STREQ(messagelines[0], "");
    EXPECT_EQ(songindex, song + 1);
    EXPECT_EQ(strncmp(quotetexts[QUOTE_ALWAYSREDRAW], "PLAYING ", 8), 0);

    input_bind_function_keys(GF_ENLARGE_SCREEN, 0x0D, 0);   // =
    gameoptions.mapmode = 1;
    gameoptions.screensize = 8;
    p.mapzoom = 512;
    maplastclock = timerclock - 64;
    press(SDLK_EQUALS, keys);
    EXPECT_EQ(p.mapzoom, 1024);
    EXPECT_EQ(gameoptions.screensize, 8);
    gameoptions.mapmode = 0;
}
