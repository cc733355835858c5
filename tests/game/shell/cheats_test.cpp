// Cheats from typed key sequences: the prefix keys, the word matched as it is
// typed, and what each cheat changes in the local player's record and the
// game's toggles; the refusals (hardest skill, a network game, wrong keys).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "actors/actorpass.h"
#include "game/shell/shell_keys.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "script/interp_hooks.h"
#include "script/script_data.h"
#include "shell/cheats.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "sim_harness.h"
#include "world.h"

using namespace shellkeys;

namespace {
void frame() { handle_cheat_typing(); }

int key_of(char c) {
    if (c >= '0' && c <= '9') return SDLK_0 + (c - '0');
    if (c == ' ') return SDLK_SPACE;
    if (c == '.') return SDLK_PERIOD;
    return SDLK_a + (c - 'a');
}

// The prefix (V, then T) and the word, one key a frame.
void type_cheat(const std::string& word) {
    push_key(SDLK_v, true);
    pump_sdl_events();
    frame();
    push_key(SDLK_v, false);
    push_key(SDLK_t, true);
    pump_sdl_events();
    frame();
    push_key(SDLK_t, false);
    pump_sdl_events();
    for (char c : word) press(key_of(c), frame);
}

class Cheats : public ::testing::Test {
protected:
    void SetUp() override {
        start_display();
        simsetup s;
        ASSERT_EQ(sim_start(s), 0) << simerror;
        clear_keys();
        invulnerable = 0;
        noclipping = fullmapshown = cachedebugshown = 0;
        cashcheat = 0;
        enemymode = 0;
        gameoptions.skill = 2;
        gameoptions.demomode = 0;
        playertab[0].quotenumber = -1;
        playertab[0].quotetimer = 0;
    }
    void TearDown() override {
        noclipping = fullmapshown = cachedebugshown = cashcheat = invulnerable = enemymode = 0;
        net_reset_single_player();
    }
};
}  // namespace

TEST_F(Cheats, TypedWordsRunTheirCheat) {
    struct row {
        const char* typed;
        int16_t quote;   // -1: no quote
        std::function<void(const playerrec&)> check;
    } const rows[] = {
        {"blomp", 5, [](const playerrec& p) {
             for (int w = 1; w <= 9; w++) EXPECT_EQ(p.ownedweapons[w], 1) << w;
             EXPECT_EQ(p.ammo[1], maxammo[1]);
             EXPECT_EQ(p.ammo[11], 50);
             EXPECT_EQ(p.steroids, 400);
             EXPECT_EQ(p.keycards, 7);
             EXPECT_EQ(p.curinvitem, 1);
         }},
        {"zepharind", 17, [](const playerrec& p) {
             EXPECT_EQ(invulnerable, 1);
             EXPECT_EQ(spritetab[p.spriteindex].cstat, 257);
             EXPECT_EQ(spritetab[p.spriteindex].extravalue, maxplayerhealth);
         }},
        {"vulm", 18, [](const playerrec& p) { EXPECT_EQ(invulnerable, 0); EXPECT_EQ(p.lasthealth, maxplayerhealth); }},
        {"plinko107", -1, [](const playerrec& p) { EXPECT_EQ(p.modebits & MODE_RESTART, 0); }},
        {"plinko211", -1, [](const playerrec& p) {
             EXPECT_NE(p.modebits & MODE_RESTART, 0);
             EXPECT_EQ(gameoptions.gamevolume, 1);
             EXPECT_EQ(gameoptions.gamelevel, 10);
         }},
        {"hardo4", -1, [](const playerrec&) { EXPECT_EQ(gameoptions.skill, 3); }},
        {"phaz", 113, [](const playerrec&) { EXPECT_EQ(noclipping, 1); EXPECT_TRUE(script_noclipping()); }},
        {"phaz", 112, [](const playerrec&) { EXPECT_FALSE(script_noclipping()); }},
        {"critterz", -1, [](const playerrec&) { EXPECT_EQ(enemymode, 1); }},
        {"glimpse", 111, [](const playerrec&) { EXPECT_EQ(fullmapshown, 1); EXPECT_EQ(sectorseenbits[0], 0xFF); }},
        {"lokz", 121, [](const playerrec& p) { EXPECT_EQ(p.keycards, 7); }},
        {"zoomy", 37, [](const playerrec& p) { EXPECT_EQ(p.steroids, 399); }},
        {"dolvrin", -1, [](const playerrec&) { EXPECT_EQ(cashcheat, 1); }},
        {"gavlet", -1, [](const playerrec&) { EXPECT_EQ(gameoptions.showcoordinates, 1); }},
        {"snoop", -1, [](const playerrec&) { EXPECT_EQ(cachedebugshown, 1); }},
        {"pram", 105, nullptr},
        {"wemb", 99, nullptr},
        {"gurth", 79, nullptr},
        {"armanto", 119, nullptr},
        {"stockpile", 120, [](const playerrec& p) { EXPECT_EQ(p.keycards, 7); }},   // kept from lokz
        {"brandu", 100, nullptr},
        {"tusk", -1, [](const playerrec& p) { EXPECT_EQ(p.chasecam, 1); }},
        {"ploy", -1, nullptr},
        {"pulz", -1, [](const playerrec&) { EXPECT_EQ(gameoptions.showfps & 1, 1); }},
        // words that end the typing without a cheat
        {"blom ", -1, [](const playerrec& p) { EXPECT_EQ(p.cheatstate, 0); }},
        {"xyz", -1, [](const playerrec& p) { EXPECT_EQ(p.cheatstate, 0); }},
        {"plinkoa", -1, [](const playerrec& p) { EXPECT_EQ(p.cheatstate, 0); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.typed);
        playerrec& p = playertab[0];
        p.modebits &= (uint8_t)~MODE_RESTART;
        p.quotenumber = -1;
        p.quotetimer = 0;
        type_cheat(r.typed);
        EXPECT_EQ(p.cheatstate, 0);
        EXPECT_EQ(p.quotenumber, r.quote);
        if (r.check) r.check(p);
    }
}

TEST_F(Cheats, PrefixMachine) {
    playerrec& p = playertab[0];
    // the first key alone does nothing beyond remembering it
    press(SDLK_v, frame);
    EXPECT_EQ(p.cheatstate, -1);
    press(SDLK_t, frame);
    EXPECT_EQ(p.cheatstate, 1);
    press(SDLK_SPACE, frame);   // a blank ends the typing at once
    EXPECT_EQ(p.cheatstate, 0);
    // the second key without the first resets nothing
    press(SDLK_t, frame);
    EXPECT_EQ(p.cheatstate, 0);
    // more than eleven characters end the typing
    type_cheat("zephzephzeph");
    EXPECT_EQ(p.cheatstate, 0);
    // the hardest skill refuses
    gameoptions.skill = 4;
    type_cheat("");
    EXPECT_EQ(p.cheatstate, 0);
    EXPECT_EQ(p.quotenumber, 22);
    gameoptions.skill = 2;
    // a network game or a demo takes no cheats
    netplayercount = 2;
    type_cheat("");
    EXPECT_EQ(p.cheatstate, 0);
    net_reset_single_player();
    gameoptions.demomode = 2;
    type_cheat("");
    EXPECT_EQ(p.cheatstate, 0);
    gameoptions.demomode = 0;
    // the menu open or a message typed: nothing happens
    p.modebits |= MODE_MENU;
    press(SDLK_v, frame);
    EXPECT_EQ(p.cheatstate, 0);
    p.modebits &= (uint8_t)~MODE_MENU;
}

// V is also auto-aim, and the frame runs the tic sampler before the cheat
// typing: the sampler toggles auto-aim and clears the key, whether the press
// came in at the last frame's end or at the sampler's own fetch. The prefix
// must still count (and auto-aim still toggle), and no letter typed after the
// prefix may be lost, however many keys a slow frame finds waiting.
TEST_F(Cheats, PrefixAndWordSurviveTheTicSamplerAndSlowFrames) {
    input_bind_function_keys(GF_AUTO_AIM, CHEATKEY_FIRST, 0);
    const auto sampler_then_cheats = [] {
        read_local_controls();
        handle_cheat_typing();
    };
    enum arrival { AT_FRAME_END, AT_SAMPLER_FETCH, ALL_IN_ONE_FRAME };
    const struct {
        const char* what;
        arrival when;
    } cases[] = {
        {"each key pressed before the last frame's end", AT_FRAME_END},
        {"each key pressed just before the sampler's fetch", AT_SAMPLER_FETCH},
        {"the whole cheat typed during one slow frame", ALL_IN_ONE_FRAME},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        playerrec& p = playertab[0];
        p.quotenumber = -1;
        p.quotetimer = 0;
        const int32_t aim = gameoptions.autoaimmode;
        for (int sym : {SDLK_v, SDLK_t, SDLK_w, SDLK_e, SDLK_m, SDLK_b}) {
            push_key(sym, true);
            if (c.when == AT_FRAME_END) pump_sdl_events();
            if (c.when != ALL_IN_ONE_FRAME) sampler_then_cheats();
            push_key(sym, false);
            if (c.when != ALL_IN_ONE_FRAME) pump_sdl_events();
        }
        // the latch lets the presses out one a window
        for (int frames = 0; frames < 16; frames++) {
            pump_sdl_events();
            sampler_then_cheats();
        }
        EXPECT_NE(gameoptions.autoaimmode, aim);
        EXPECT_EQ(p.cheatstate, 0);
        EXPECT_EQ(p.quotenumber, 99);
    }
}

TEST(CheatWords, MatchAsTheyAreTyped) {
    struct row {
        const char* typed;
        int32_t n;
        bool complete;
    } const rows[] = {
        {"z", 0, false}, {"zoomy", 12, true}, {"plinko1", 2, false}, {"plinko123", 2, true},
        {"hardo", 10, false}, {"hardo9", 10, true}, {"<res", -1, false}, {"q", -1, false}, {"vulm", 18, true},
    };
    for (const row& r : rows) {
        bool complete = true;
        EXPECT_EQ(cheat_match(r.typed, (int32_t)strlen(r.typed), &complete), r.n) << r.typed;
        EXPECT_EQ(complete, r.complete) << r.typed;
    }
}
