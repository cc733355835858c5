// The script commands on players, spawning, sounds and the world, each
// against a table of situations; numbers out of range from a modder's script
// are refused or clamped and never written outside a record; the draw order
// of the spawning commands; and the door that `operate` opens.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/interp_fixture.h"
#include "sectors/sectorops.h"
#include "sim/newgame.h"

using namespace interptest;

namespace {

// Passed to the setup and check functions. The accessors return references into the live tables,
// so a setup can write through them although they are const.
struct worldctx {
    int s;    // the running sprite
    int ps;   // the player's sprite
    spriterec& spr() const { return spritetab[s]; }
    playerrec& player() const { return playertab[0]; }
    spriterec& pspr() const { return spritetab[ps]; }
};
using worldfn = std::function<void(worldctx&)>;

// One situation for run_case. setup changes the live tables after the load and before the script,
// check looks at them afterwards, and either may be null.
struct worldcase {
    std::string name;
    std::string commands;   // run between `debug 1` and `debug 2`
    worldfn setup;
    worldfn check;
    // The trace is then expected to be {1} instead of {1, 2}.
    bool halts = false;     // the command ends the script for the tic: `debug 2` is not reached
    // Cases name another tile when the command looks at the running sprite's tile, such as 100 for
    // the doubled health cap.
    int16_t tile = 3100;
};

// What the entry points were asked to do.
std::vector<int32_t> sounds;                         // sound numbers emitted at sprites
// The recorders below are lambdas without captures, so what they note has to live at namespace
// level.
int endofgames = 0, loadmenus = 0;
// -1 stands for no saved game, which decides between a restart and the load menu in resetplayer.
int32_t lastslot = -1;

// Repeats the game's generator so that tests can predict it. Unsigned arithmetic wraps at 32 bits:
// from 12345 one step gives 1229729862. With n = 0 the state comes back unchanged.
uint32_t rand_after(uint32_t state, int n) {
    while (n-- > 0) state = state * 27584621u + 1u;
    return state;
}
// The n-th draw counted from 1, taken from the upper 16 bits: the first draw after 12345 is
// 1229729862 >> 16 = 18764. The worked numbers below start from it.
int32_t draw_after(uint32_t state, int n) { return (int32_t)(rand_after(state, n) >> 16); }

// Free slots are skipped by status, since a removed sprite's record may still carry its old tile.
int count_tile(int16_t tile) {
    int n = 0;
    for (const spriterec& s : spritetab)
        if (s.status < MAXSTATUS && s.tile == tile) n++;
    return n;
}

// The result is in slot order, which need not be the order of spawning. Tests that care about that
// order walk a status list instead.
std::vector<int> sprites_of(int16_t tile) {
    std::vector<int> out;
    for (int i = 0; i < MAXSPRITES; i++)
        if (spritetab[i].status < MAXSTATUS && spritetab[i].tile == tile) out.push_back(i);
    return out;
}

// run_case carries a case from a clean state to the last check, so the tables below hold nothing
// but situations and expected values.
class WorldCommands : public InterpTest {
protected:
    // Clears the notes of the previous case as well as setting the hooks, so counts such as
    // endofgames == 1 refer to one case.
    void install_recorders() {
        sounds.clear();
        endofgames = loadmenus = 0;
        lastslot = -1;
        hook_emit_sound_at_sprite = [](int32_t n, int16_t) {
            sounds.push_back(n);
            return 1;
        };
        hook_script_set_game_end = [] { endofgames++; };
        hook_script_open_load_menu = [](int16_t) { loadmenus++; };
        hook_script_last_loaded_slot = [] { return lastslot; };
    }

    // The order matters: the script and both sprites must exist before load(), and setup must come
    // after it, because it edits the live records. The final list check applies to every case,
    // also those without a check function.
    void run_case(const worldcase& c) {
        SCOPED_TRACE(c.name + " [" + c.commands + "]");
        reset_state();
        install_recorders();
        // The expected values in the tables rest on these limits: health 100, no starting armour
        // and 50 rounds for each weapon.
        maxplayerhealth = 100;
        startarmour = 0;
        invulnerable = 0;
        for (int w = 0; w < MAXWEAPONS; w++) maxammo[w] = 50;
        // The command stands between two debug numbers. Reaching debug 2 shows that the
        // interpreter stepped over exactly the command's own words and that the actor was not
        // stopped.
        compile("actor " + std::to_string(c.tile) + " 10 debug 1 " + c.commands + " debug 2 enda\n");
        int s = b.add_sprite(w.room, 2048, 2048, 0, c.tile, 1);
        int ps = add_player();
        load(ps);
        // A known weapon in hand, so that a change of weapon, or its absence, can be recognised.
        playertab[0].heldweapon = 1;
        worldctx ctx{s, ps};
        if (c.setup) c.setup(ctx);
        run_actor_script(s, 0, 2000);
        std::vector<long> want = c.halts ? std::vector<long>{1} : std::vector<long>{1, 2};
        EXPECT_EQ(debug_values(), want);
        if (c.check) c.check(ctx);
        EXPECT_EQ(check_sprite_lists(), 0);
    }
};

TEST_F(WorldCommands, PlayerHealthArmourAndItemsStayInTheirRanges) {
    // The amounts are chosen to cross the limits. 70000 and -70000 do not fit a 16-bit field, so
    // the sum has to be limited before it is stored. A health of 150 lies above the cap already
    // and must not be pulled down to it.
    const worldcase cases[] = {
        {"a dead player stays dead", "addphealth 30", [](worldctx& c) { c.pspr().extravalue = 0; },
         [](worldctx& c) { EXPECT_EQ(c.pspr().extravalue, 0); }},
        {"above the cap a gift changes nothing", "addphealth 10", [](worldctx& c) { c.pspr().extravalue = 150; },
         [](worldctx& c) { EXPECT_EQ(c.pspr().extravalue, 150); }},
        {"a gift stops at the cap", "addphealth 500", [](worldctx& c) { c.pspr().extravalue = 90; },
         [](worldctx& c) {
             EXPECT_EQ(c.pspr().extravalue, 100);
             // lasthealth follows the new value, so both are checked after a gift.
             EXPECT_EQ(c.player().lasthealth, 100);
         }},
        {"a gift beyond the 16-bit field stops at the cap", "addphealth 70000",
         [](worldctx& c) { c.pspr().extravalue = 50; }, [](worldctx& c) { EXPECT_EQ(c.pspr().extravalue, 100); }},
        {"the health item doubles the cap", "addphealth 50", [](worldctx& c) { c.pspr().extravalue = 190; },
         [](worldctx& c) { EXPECT_EQ(c.pspr().extravalue, 200); }, false, 100},
        {"a large hurt ends at 0, never below", "addphealth -70000",
         [](worldctx& c) { c.pspr().extravalue = 50; }, [](worldctx& c) { EXPECT_EQ(c.pspr().extravalue, 0); }},
        {"an invulnerable player's health is never written", "addphealth -30",
         [](worldctx& c) {
             c.pspr().extravalue = 50;
             // The flag is global. The check function sets it back to 0 so that it does not reach
             // tests that do not go through run_case.
             invulnerable = 1;
         },
         [](worldctx& c) {
             EXPECT_EQ(c.pspr().extravalue, 50);
             invulnerable = 0;
         }},
        {"climbing past a quarter of the cap sounds", "addphealth 10",
         [](worldctx& c) { c.pspr().extravalue = 20; },
         [](worldctx& c) {
             // A quarter of the cap is 25, and going from 20 to 30 crosses it, which plays sound
             // 229.
             EXPECT_EQ(c.pspr().extravalue, 30);
             EXPECT_EQ(sounds, (std::vector<int32_t>{229}));
         }},
        {"armour stops at the cap", "addinventory 1 500", nullptr,
         [](worldctx& c) { EXPECT_EQ(c.player().armour, 100); }},
        {"armour never goes below 0", "addinventory 1 -500", [](worldctx& c) { c.player().armour = 20; },
         [](worldctx& c) { EXPECT_EQ(c.player().armour, 0); }},
        {"an item amount below 0 is 0", "addinventory 0 -5", nullptr,
         [](worldctx& c) {
             // An amount of -5 is stored as 0, yet the item still becomes the selected one.
             EXPECT_EQ(c.player().steroids, 0);
             EXPECT_EQ(c.player().curinvitem, 2);
         }},
        {"an item amount beyond the field is its largest value", "addinventory 4 100000", nullptr,
         [](worldctx& c) {
             // 100000 exceeds a signed 16-bit field, so its largest value is stored instead of the
             // wrapped one.
             EXPECT_EQ(c.player().jetpack, 32767);
             EXPECT_EQ(c.player().curinvitem, 4);
         }},
        {"the key of the sprite's palette", "addinventory 6 1", [](worldctx& c) { c.spr().palette = 21; },
         [](worldctx& c) { EXPECT_EQ(c.player().keycards, 0x2); }},
        {"no key for another palette", "addinventory 6 1", [](worldctx& c) { c.spr().palette = 5; },
         [](worldctx& c) { EXPECT_EQ(c.player().keycards, 0); }},
        {"item numbers outside the list change nothing", "addinventory 11 9 addinventory -1 9 addinventory 8 9",
         [](worldctx& c) { c.player().curinvitem = 7; },
         [](worldctx& c) {
             playerrec blank = c.player();
             // The selection keeps the marker 7 from setup, so none of the three commands counted
             // as a pickup.
             EXPECT_EQ(c.player().curinvitem, 7);
             EXPECT_EQ(c.player().boots, 0);
             EXPECT_EQ(c.player().firstaid, 0);
             (void)blank;
         }},
        {"kills add and the actor stops counting as in a home sector", "addkills 3",
         [](worldctx& c) { c.player().kills = 4; },
         [](worldctx& c) {
             EXPECT_EQ(c.player().kills, 7);
             EXPECT_EQ(actortab[c.s].homesector, -1);
         }},
    };
    for (const worldcase& c : cases) run_case(c);
}

TEST_F(WorldCommands, AmmunitionAndWeaponsByNumber) {
    // A gain stops at the maximum: 10 + 80 becomes 50. When nothing can be gained, the item stays
    // in the world and the script ends for this tic, so the commands that would remove it are not
    // reached.
    const worldcase cases[] = {
        {"ammunition below the maximum is added, capped", "addammo 1 80",
         [](worldctx& c) { c.player().ammo[1] = 10; }, [](worldctx& c) { EXPECT_EQ(c.player().ammo[1], 50); }},
        {"full ammunition leaves the item and ends the tic", "addammo 1 5",
         [](worldctx& c) { c.player().ammo[1] = 50; }, [](worldctx& c) { EXPECT_EQ(c.spr().status, 1); }, true},
        {"weapon numbers outside 0..11 are refused", "addammo 12 5 addammo -1 5 addweapon 12 5 addweapon -7 5",
         [](worldctx& c) { c.player().ammo[11] = 3; },
         [](worldctx& c) {
             // Index 11 is the last valid one and 12 the first outside, so the neighbours on both
             // sides are checked for stray writes.
             EXPECT_EQ(c.player().ammo[11], 3);
             EXPECT_EQ(c.player().ammo[0], 0);
             EXPECT_EQ(c.player().heldweapon, 1);
             // the bytes after the arrays are untouched
             EXPECT_EQ(c.player().lasthitsprite, 0);
             EXPECT_EQ(c.player().reserved897[0], 0);
         }},
        {"a new weapon comes with its ammunition", "addweapon 2 7", nullptr,
         [](worldctx& c) {
             EXPECT_EQ(c.player().ownedweapons[2], 1);
             EXPECT_EQ(c.player().ammo[2], 7);
         }},
        {"an owned weapon with full ammunition ends the tic", "addweapon 2 7",
         [](worldctx& c) {
             c.player().ownedweapons[2] = 1;
             c.player().ammo[2] = 50;
         },
         nullptr, true},
        {"a kicking player takes the new ammunition's weapon in hand", "addammo 3 4",
         [](worldctx& c) {
             // Weapon 0 is the kick. The switch is tried with weapon 3 already owned, as addammo
             // brings ammunition and no weapon.
             c.player().heldweapon = 0;
             c.player().ownedweapons[3] = 1;
         },
         [](worldctx& c) { EXPECT_EQ(c.player().heldweapon, 3); }},
    };
    for (const worldcase& c : cases) run_case(c);
}

TEST_F(WorldCommands, ViewKicksQuotesAndTheEndOfTheGame) {
    const worldcase cases[] = {
        {"quote numbers outside the table are refused", "quote 192 quote -1", nullptr,
         [](worldctx& c) { EXPECT_EQ(c.player().quotetimer, 0); }},
        {"a quote shows", "quote 7", nullptr, [](worldctx& c) { EXPECT_EQ(c.player().quotenumber, 7); }},
        {"the tint keeps the low bytes", "palfrom 10 300 2 -1", nullptr,
         [](worldctx& c) {
             EXPECT_EQ(c.player().tintamount, 10);
             // Colours keep their low 8 bits: 300 - 256 = 44, and -1 becomes 255 below.
             EXPECT_EQ(c.player().tintred, 44);
             EXPECT_EQ(c.player().tintgreen, 2);
             EXPECT_EQ(c.player().tintblue, 255);
         }},
        {"a wack draws one number", "wackplayer", nullptr,
         [](worldctx& c) {
             // The first draw is 18764, whose low byte is 76, so angle and roll both become (128 -
             // 76) >> 1 = 26. One draw feeds both values.
             int32_t r = draw_after(12345, 1) & 255;
             EXPECT_EQ(gamerandstate, rand_after(12345, 1));
             EXPECT_EQ(c.player().lookangle, (128 - r) >> 1);
             EXPECT_EQ(c.player().viewroll, (128 - r) >> 1);
             EXPECT_EQ(c.player().horizon, 64);
         }},
        {"a kick starts when none runs", "pkick", nullptr,
         [](worldctx& c) { EXPECT_EQ(c.player().quickkickcounter, 14); }},
        {"a running kick goes on", "pkick", [](worldctx& c) { c.player().quickkickcounter = 5; },
         [](worldctx& c) { EXPECT_EQ(c.player().quickkickcounter, 5); }},
        {"a player sprite alone kicks nobody", "pkick", nullptr,
         [](worldctx& c) { EXPECT_EQ(c.player().quickkickcounter, 0); }, false, 1405},
        {"the end of the game", "endofgame 40", nullptr,
         [](worldctx& c) {
             EXPECT_EQ(endofgames, 1);
             // The number behind the command becomes the timer, and -1 shows that no end sound is
             // running yet.
             EXPECT_EQ(c.player().endgametimer, 40);
             EXPECT_EQ(c.player().endgamesound, -1);
         }},
        {"a weapon is dropped only by a player number in range", "tossweapon",
         [](worldctx& c) { c.spr().vely = 77; },
         [](worldctx&) {
             EXPECT_EQ(gamerandstate, 12345u);   // not even a draw
             EXPECT_EQ(count_tile(21), 0);
         }},
    };
    for (const worldcase& c : cases) run_case(c);
}

// A player alone gets a mode change and the script halts. With two players the game goes on, so
// the script continues to debug 2 and the player is restored on the spot.
TEST_F(WorldCommands, ResetPlayer) {
    const worldcase cases[] = {
        {"alone with no saved game: the level restarts", "resetplayer", nullptr,
         [](worldctx& c) {
             EXPECT_EQ(c.player().modebits, MODE_RESTART);
             EXPECT_EQ(loadmenus, 0);
         },
         true},
        {"alone with a saved game: the load menu opens", "resetplayer", [](worldctx&) { lastslot = 2; },
         [](worldctx& c) {
             EXPECT_EQ(c.player().modebits, MODE_MENU);
             EXPECT_EQ(loadmenus, 1);
         },
         true},
        {"in a network game without starts the player stays, restored", "resetplayer",
         [](worldctx& c) {
             // The number of players is global and is set back to 1 at the end of the check, or
             // later cases would count as network games.
             gameoptions.gameplayercount = 2;
             // Without starts there is nothing to choose from: the marker position 700 stays and
             // the random state is not advanced.
             playerstartcount = 0;
             c.pspr().extravalue = 0;
             c.player().locx = 700;
         },
         [](worldctx& c) {
             EXPECT_EQ(c.player().locx, 700);
             EXPECT_EQ(c.pspr().extravalue, 100);
             EXPECT_EQ(c.player().lasthealth, 100);
             EXPECT_EQ(gamerandstate, 12345u);
             gameoptions.gameplayercount = 1;
         }},
        {"in a network game the player goes to a start drawn at random", "resetplayer",
         [](worldctx&) {
             gameoptions.gameplayercount = 2;
             // Position and angle differ for each start, so the result tells which one was chosen.
             playerstartcount = 3;
             for (int k = 0; k < 3; k++)
                 playerstarts[k] = playerstartrec{1000 + 100 * k, 1500, -9728, (int16_t)(k * 512), 0};
         },
         [](worldctx& c) {
             // 18764 % 3 = 2, so the player lands at x = 1200 with angle 1024.
             int k = draw_after(12345, 1) % 3;
             EXPECT_EQ(c.player().locx, 1000 + 100 * k);
             EXPECT_EQ(c.player().angle, k * 512);
             EXPECT_EQ(c.pspr().locx, 1000 + 100 * k);
             // A start gives the height of the eye: -9728 + 9728 = 0. Larger z lies lower.
             EXPECT_EQ(c.pspr().locz, 0);   // 9728 under the eye
             gameoptions.gameplayercount = 1;
         }},
    };
    for (const worldcase& c : cases) run_case(c);
}

TEST_F(WorldCommands, SpawningChecksTilesAndCountsAndDrawsInOrder) {
    // The random state is checked along with the sprites, because an extra or swapped draw would
    // change what follows in the game. A refused or empty command must therefore draw nothing at
    // all.
    const worldcase cases[] = {
        {"tiles outside the tables are refused", "spawn 9216 spawn -1 guts 9216 2 debris 9215 3 shoot 9216",
         nullptr,
         [](worldctx&) {
             // debris picks from its tile and the two after it, so 9215 is refused although it
             // lies below 9216: the pick could reach 9217.
             EXPECT_EQ(count_tile(9215), 0);
             EXPECT_EQ(statlisthead[4], -1);   // no shot flies
             EXPECT_EQ(gamerandstate, 12345u);
         }},
        {"a shot flies from the sprite", "shoot 2605", nullptr,
         [](worldctx& c) {
             std::vector<int> rockets = sprites_of(2605);
             ASSERT_EQ(rockets.size(), 1u);
             EXPECT_EQ(spritetab[rockets[0]].status, 4);
             EXPECT_EQ(spritetab[rockets[0]].parent, c.s);
         }},
        {"a count of a million spawns what the world has room for", "money 1000000", nullptr,
         [](worldctx&) {
             // Free slots hang on list MAXSTATUS. An empty list shows that the spawning used up
             // the room and then stopped, instead of writing beyond the table.
             int freeslots = 0;
             for (int i = statlisthead[MAXSTATUS]; i >= 0; i = statlistnext[i]) freeslots++;
             EXPECT_EQ(freeslots, 0);
             EXPECT_GT(count_tile(1233), 3000);
         }},
        {"a count below 1 spawns nothing", "money -5 mail 0 lotsofglass -3 debris 2390 -2", nullptr,
         [](worldctx&) {
             EXPECT_EQ(count_tile(1233) + count_tile(4410) + count_tile(1031) + count_tile(2390), 0);
             EXPECT_EQ(gamerandstate, 12345u);
         }},
        {"mail: three draws a piece", "mail 3", nullptr,
         [](worldctx& c) {
             EXPECT_EQ(count_tile(4410), 3);
             EXPECT_EQ(gamerandstate, rand_after(12345, 9));
             for (int i : sprites_of(4410)) {
                 EXPECT_EQ(spritetab[i].parent, 0);
                 EXPECT_EQ(spritetab[i].status, 5);
                 EXPECT_LE(spritetab[i].locz, c.spr().locz);
             }
         }},
        {"glass: tiles by count-down number, five draws a shard", "lotsofglass 4", nullptr,
         [](worldctx& c) {
             // Four shards with five draws each make 20. The shards count down k = 4, 3, 2, 1,
             // which gives the tiles 1032, 1031, 1033, 1032 by k % 3.
             EXPECT_EQ(gamerandstate, rand_after(12345, 20));
             EXPECT_EQ(count_tile(1031) + count_tile(1032) + count_tile(1033), 4);
             EXPECT_EQ(count_tile(1032), 2);   // k = 4 and 1
             // the first shard (k = 4) was inserted first, so it ends list 5:
             // angle, z raise, velz, velx, shade
             int first = -1;
             // New sprites go to the head of the list, so the walk ends on the oldest one; -1
             // remains if the list is empty.
             for (int i = statlisthead[5]; i >= 0; i = statlistnext[i]) first = i;
             ASSERT_GE(first, 0);
             EXPECT_EQ(spritetab[first].tile, 1032);
             // These checks fix which draw feeds which field, so the numbers 1 to 5 must not be
             // exchanged. The speed lies in 32..95, and the angle from the first draw is 18764 &
             // 2047 = 332.
             EXPECT_EQ(spritetab[first].velx, 32 + (draw_after(12345, 4) & 63));
             EXPECT_EQ(spritetab[first].angle, draw_after(12345, 1) & 2047);
             // Bit 16 shifted by 8 is 4096, so the shard starts either level with the sprite or
             // 4096 higher.
             EXPECT_EQ(spritetab[first].locz, c.spr().locz - ((draw_after(12345, 2) & 16) << 8));
             EXPECT_EQ(spritetab[first].velz, -512 - (draw_after(12345, 3) & 2047));
             EXPECT_EQ(spritetab[first].shadelevel, draw_after(12345, 5) & 15);
         }},
        {"debris: one tile draw and eight more a piece", "debris 2390 3", nullptr,
         [](worldctx&) {
             // Nine draws for each of three pieces, one of them for the tile, make 27.
             EXPECT_EQ(gamerandstate, rand_after(12345, 27));
             int n = 0;
             for (int t = 2390; t <= 2392; t++)
                 for (int i : sprites_of((int16_t)t)) {
                     EXPECT_EQ(spritetab[i].vely, -1);
                     n++;
                 }
             EXPECT_EQ(n, 3);
         }},
        {"debris of tile 2400 from a 3400 takes the tabled tiles", "debris 2400 4", nullptr,
         [](worldctx&) {
             EXPECT_EQ(gamerandstate, rand_after(12345, 32));   // no tile draw
             std::vector<int> pieces = sprites_of(2400);
             ASSERT_EQ(pieces.size(), 4u);
             // pieces j = 3..0 were inserted in that order; each inserted one heads the lists
             std::vector<int16_t> velys;
             // Read from the head, the last piece comes first: j = 0 has 2296 and j = 3 has 2299,
             // so vely is 2296 + j.
             for (int i = statlisthead[5]; i >= 0; i = statlistnext[i]) velys.push_back(spritetab[i].vely);
             EXPECT_EQ(velys, (std::vector<int16_t>{2296, 2297, 2298, 2299}));
         },
         false, 3400},
    };
    for (const worldcase& c : cases) run_case(c);
}

TEST_F(WorldCommands, SoundsByNumber) {
    // The recorder notes a number when a sound is really asked for, so an empty list means the
    // command was refused. mikesnd takes its number from the sprite's vely, which the map
    // supplies, so it passes the same range check.
    const worldcase cases[] = {
        {"sound numbers outside 0..449 are refused", "sound 450 sound -1 soundonce 600 globalsound 9999 stopsound -4",
         nullptr, [](worldctx&) { EXPECT_TRUE(sounds.empty()); }},
        {"a sound plays at the sprite", "sound 5", nullptr,
         [](worldctx&) { EXPECT_EQ(sounds, (std::vector<int32_t>{5})); }},
        {"once: not while a voice of it plays", "soundonce 5", [](worldctx&) { soundslots[5].voicecount = 1; },
         [](worldctx&) { EXPECT_TRUE(sounds.empty()); }},
        {"the map's sound number is checked", "mikesnd", [](worldctx& c) { c.spr().vely = 9999; },
         [](worldctx&) { EXPECT_TRUE(sounds.empty()); }},
        {"the map's sound plays", "mikesnd", [](worldctx& c) { c.spr().vely = 7; },
         [](worldctx&) { EXPECT_EQ(sounds, (std::vector<int32_t>{7})); }},
        {"a global sound for the viewed player", "globalsound 8", [](worldctx&) { viewedplayer = 0; },
         [](worldctx&) { EXPECT_EQ(sounds, (std::vector<int32_t>{8})); }},
    };
    for (const worldcase& c : cases) run_case(c);
}

// If a command took one word too few, its own number would be run as the next command; one too
// many would swallow debug 2. Either way the trace of run_case would differ from {1, 2}.
TEST_F(WorldCommands, EveryCommandMovesPastItsOwnWords) {
    // with its numbers in range and nothing that ends the tic
    const char* const all[] = {
        "addammo 1 10", "addweapon 2 5", "addinventory 3 1", "addphealth 5", "addkills 1", "palfrom 10 1 2 3",
        "palfrom 10", "quote 5", "tip", "pkick", "pstomp", "wackplayer", "endofgame 5", "tossweapon",
        "spawn 21", "shoot 1", "hitradius 1 2 3 4 5", "guts 1 2", "money 3", "mail 3", "paper 3",
        "lotsofglass 3", "debris 1 2", "sound 5", "soundonce 5", "stopsound 5", "globalsound 5", "mikesnd",
        "operate", "respawnhitag", "nullop",
    };
    // The command text doubles as the case name. Status 1 afterwards shows that the actor is still
    // awake and was not deleted.
    for (const char* cmd : all) run_case(worldcase{cmd, cmd, nullptr, [](worldctx& c) { EXPECT_EQ(c.spr().status, 1); }});
}

// `operate` opens a shut door ahead, unless it is locked, already open or
// holds an activator.
TEST_F(WorldCommands, OperateOpensAShutDoorAhead) {
    // This test has a map of its own and does not use run_case, as it needs a door sector between
    // two rooms.
    struct doorcase {
        const char* name;
        int16_t lotag;
        bool activator;
        bool opens;
    };
    // The cases change one thing at a time from the first: the lock bit 0x4000 added to lotag, an
    // activator sprite in the sector, and a lotag that is no door.
    const doorcase cases[] = {
        {"a shut ceiling door", 20, false, true},
        {"a locked door", 20 | 0x4000, false, false},
        {"a door that holds an activator", 20, true, false},
        {"a sector no actor may operate", 1, false, false},
    };
    for (const doorcase& d : cases) {
        SCOPED_TRACE(d.name);
        reset_state();
        compile("actor 3100 10 operate enda\n");
        b = mapbuilder();
        // The east wall is split at y = 1024 and 3072 so that its middle part matches the door's
        // edge exactly and can be linked to it.
        const mappoint room[] = {{0, 0}, {4096, 0}, {4096, 1024}, {4096, 3072}, {4096, 4096}, {0, 4096}};
        int r = b.add_sector(room, 0, -16384);
        // Floor and ceiling are both at 0, which makes the door shut; the rooms have their ceiling
        // at -16384.
        int door = b.add_sector(mapbuilder::rect(4096, 1024, 4608, 3072), 0, 0);
        b.sector(door).lotag = d.lotag;
        b.add_sector(mapbuilder::rect(4608, 1024, 6144, 3072), 0, -16384);
        // Linking comes after the last sector, when the shared edges on both sides of the door
        // exist.
        b.link_portals();
        int s = b.add_sprite(r, 3800, 2048, 0, 3100, 1);   // facing east, 296 from the door
        if (d.activator) b.add_sprite(door, 4300, 2048, 0, 2, 8);
        int ps = add_player();
        load(ps);
        // Movers are cleared after the load and just before the run, so a count above 0 can come
        // from operate alone.
        clear_floor_ceiling_animations();
        run_actor_script(s, 0, 3000);
        // An opening door is recognised by the mover that was started. The ceiling itself has not
        // been moved by a pass yet.
        EXPECT_EQ(movercount > 0, d.opens);
    }
}

}  // namespace
