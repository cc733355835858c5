// A player's weapons and items: the weapon chosen by the preference order,
// taking and giving weapons and ammunition (with out-of-range numbers from
// scripts and peers), and the item timers counting down and ending.
#include <gtest/gtest.h>

#include <vector>

#include "actors/actor_hooks.h"
#include "player/items.h"
#include "player/player.h"
#include "player/weapons.h"
#include "script/script_data.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "sim_harness.h"
#include "weapons/shots.h"
#include "world.h"

namespace {

// Both lists sit outside the fixture because the hook lambdas capture nothing and can reach only
// static storage.
std::vector<int> sounds;
std::vector<int16_t> shottiles;

class PlayerItems : public ::testing::Test {
protected:
    // Tests that walk a table of cases call this again by hand before each case, so it has to put
    // back everything that a case changes in the weapon record and the preference row.
    void SetUp() override {
        ASSERT_EQ(sim_start(simsetup{}), 0) << simerror;
        sounds.clear();
        shottiles.clear();
        hook_emit_sound_at_sprite = [](int32_t sound, int16_t) -> int32_t {
            sounds.push_back(sound);
            return 0;
        };
        // The real shot is replaced, so a kick leaves only its tile number here and creates
        // nothing in the world.
        hook_fire_weapon_shot = [](int16_t, int16_t tile) { shottiles.push_back(tile); };
        playerrec& pl = playertab[0];
        // Weapon 0, the kick, stays as the only weapon owned, and nothing has ammunition. Each
        // test adds just what it needs.
        for (int w = 0; w < MAXWEAPONS; w++) pl.ownedweapons[w] = 0, pl.ammo[w] = 0;
        pl.ownedweapons[0] = 1;
        pl.heldweapon = 0;
        pl.queuedweapon = -1;
        pl.weaponholstered = 0;
        pl.idlesequence = 0;
        pl.idletimer = 0;
        for (int i = 0; i < 12; i++) gameoptions.weaponorder[0][i] = 0;
    }
    // The shot hook is put back by name, so that tests run later in the same program fire real
    // shots and do not write to shottiles.
    void TearDown() override {
        reset_actor_hooks();
        hook_fire_weapon_shot = fire_weapon_shot;
    }
    static bool heard(int sound) {
        for (int s : sounds)
            if (s == sound) return true;
        return false;
    }
};

TEST_F(PlayerItems, PreferenceOrderSkipsMissingAndEmptyWeaponsAndBadEntries) {
    struct ordercase {
        const char* name;
        // A key is the weapon number plus one: key 5 stands for weapon 4 and key 1 for the kick.
        // Key 0 stands for weapon 9.
        std::vector<int32_t> order;              // weapon keys
        std::vector<int16_t> owned, loaded;      // weapons owned / with ammunition
        // A queued value of -1 means that no weapon is waiting.
        int16_t held, queued;
        int16_t want;
    };
    // In the third case, key 5 gives weapon 4, owned but empty, so the walk goes on to key 4 and
    // takes weapon 3. In the last case ten keys of 7 name weapon 6, which is not owned. The
    // eleventh entry would give weapon 2, so a result of 0 shows that the walk stopped after ten.
    const ordercase cases[] = {
        {"all zeros: weapon 9 when owned and loaded", {}, {9}, {9}, 1, -1, 9},
        {"all zeros: the kick without weapon 9", {}, {9}, {}, 1, -1, 0},
        {"first owned and loaded of the row", {5, 4, 3}, {2, 3, 4}, {2, 3}, 1, -1, 3},
        {"a missing weapon is passed over", {5, 4, 3}, {2}, {2, 3, 4}, 1, -1, 2},
        {"key 1 ends the walk with the kick", {5, 1, 3}, {2}, {2}, 1, -1, 0},
        {"a loaded held weapon stays", {5, 4}, {1, 3, 4}, {1, 3, 4}, 1, -1, 1},
        {"a queued loaded weapon is taken", {5}, {1, 2, 3, 4}, {1, 2, 3, 4}, 1, 2, 2},
        {"a queued empty weapon falls back to the row", {5}, {3, 4}, {4}, 1, 2, 4},
        {"entries outside the keys are skipped", {-5, 99, 13, 0x7fffffff, 3}, {2}, {2}, 1, -1, 2},
        {"the eleventh entry is never read", {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 3}, {2}, {2}, 1, -1, 0},
    };
    for (const ordercase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        playerrec& pl = playertab[0];
        for (size_t i = 0; i < c.order.size(); i++) gameoptions.weaponorder[0][i] = c.order[i];
        for (int16_t w : c.owned) pl.ownedweapons[w] = 1;
        // Ammunition is set apart from ownership, so a case can have rounds for a weapon the
        // player lacks, as "a missing weapon is passed over" does with 3 and 4.
        for (int16_t w : c.loaded) pl.ammo[w] = 5;
        pl.heldweapon = c.held;
        pl.queuedweapon = c.queued;
        switch_to_usable_weapon(0);
        EXPECT_EQ(pl.heldweapon, c.want);
        // The queue must be empty afterwards whether the queued weapon was taken, refused or
        // absent.
        EXPECT_EQ(pl.queuedweapon, -1);
        // Only a real change of weapon has to remember the old one and restart the animation. When
        // the held weapon stays, neither field is checked.
        if (c.want != c.held) {
            EXPECT_EQ(pl.lastweapon, c.held);
            EXPECT_EQ(pl.weaponframe, 0);
        }
    }
}

TEST_F(PlayerItems, GivingWeaponsAndAmmunition) {
    playerrec& pl = playertab[0];
    // This is the ceiling that the ammunition cases at the end of the test run into.
    maxammo[3] = 200;

    // pick-up without switching: owned, not in hand, sound still plays
    pl.heldweapon = 1;
    pl.nopickupswitch = 1;
    EXPECT_EQ(give_player_weapon(0, 3), 0);
    EXPECT_EQ(pl.ownedweapons[3], 1);
    EXPECT_EQ(pl.heldweapon, 1);
    EXPECT_TRUE(heard(219));

    // with switching, and weapon 6 brings weapon 11
    pl.nopickupswitch = 0;
    give_player_weapon(0, 6);
    EXPECT_EQ(pl.heldweapon, 6);
    EXPECT_EQ(pl.lastweapon, 1);
    EXPECT_EQ(pl.weaponchange, -1);
    EXPECT_EQ(pl.ownedweapons[11], 1);

    // a holstered weapon is drawn again
    pl.weaponholstered = 1;
    give_player_weapon(0, 3);
    // Drawing from the holster leaves other marks than a plain switch: weaponchange is 10 and not
    // -1, and lastweapon is -1 although weapon 6 was in hand.
    EXPECT_EQ(pl.weaponholstered, 0);
    EXPECT_EQ(pl.weaponchange, 10);
    EXPECT_EQ(pl.lastweapon, -1);

    // numbers from scripts and peers are checked before they index the record
    playerrec before = pl;
    // The values are one below the first weapon, one past the last, and the largest an int16_t
    // holds. Mind the argument order: give_player_weapon takes the player first, give_player_ammo
    // the weapon first.
    for (int16_t w : {-1, 12, 32767}) {
        EXPECT_EQ(give_player_weapon(0, w), -1);
        EXPECT_EQ(give_player_ammo(w, 0, 10), -1);
    }
    EXPECT_EQ(give_player_weapon(16, 1), -1);
    EXPECT_EQ(give_player_ammo(1, -1, 10), -1);
    // Comparing the whole record shows that the refused calls wrote nothing to it, not just that
    // they returned -1.
    EXPECT_EQ(memcmp(&before, &pl, sizeof pl), 0);

    struct ammocase {
        int16_t start;
        int32_t amount;
        int16_t want;
    };
    // 190 + 50 would be 240 and stops at 200, and 10 - 50 would be -40 and stops at 0. Adding
    // 0x7fffffff to 10 does not fit in 32 bits, yet must still end at the ceiling.
    const ammocase ammo[] = {{10, 50, 60}, {190, 50, 200}, {10, 0x7fffffff, 200}, {10, -50, 0}};
    for (const ammocase& c : ammo) {
        pl.ammo[3] = c.start;
        give_player_ammo(3, 0, c.amount);
        EXPECT_EQ(pl.ammo[3], c.want) << c.start << " + " << c.amount;
    }
}

TEST_F(PlayerItems, TimersCountDownAndEnd) {
    playerrec& pl = playertab[0];
    struct timercase {
        const char* name;
        void (*set)(playerrec&);
        int tics;                         // calls of the item timers
        bool (*ended)(const playerrec&);  // true after `tics`, false one tic before
    };
    const timercase cases[] = {
        {"speed item 399", [](playerrec& p) { p.steroids = 399; }, 399, [](const playerrec& p) { return p.steroids == 0; }},
        {"night vision", [](playerrec& p) { p.nightvision = 5, p.nightvisionon = 1; }, 5,
         [](const playerrec& p) { return p.nightvisionon == 0; }},
        {"jetpack", [](playerrec& p) { p.jetpack = 3, p.jetpackon = 1; }, 3,
         [](const playerrec& p) { return p.jetpackon == 0; }},
        {"hologram", [](playerrec& p) { p.holoitem = 4, p.holosprite = 7; }, 4,
         [](const playerrec& p) { return p.holosprite == -1; }},
        {"breathing gear", [](playerrec& p) { p.scuba = 6, p.scubaon = 1; }, 6,
         [](const playerrec& p) { return p.scubaon == 0; }},
        {"idle timer starts the voice", [](playerrec& p) { p.idletimer = 3; }, 3,
         [](const playerrec& p) { return p.idlesequence == 2 && p.idletimer == 777; /* started; its first step ran */ }},
        {"key card animation", [](playerrec& p) { p.cardanimcounter = 1, p.cardtargetwall = -1; }, 20,
         [](const playerrec& p) { return p.cardanimcounter == 0 && p.weaponchange == 10; }},
    };
    for (const timercase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // With first aid in stock there is something to select once the item being tested is used
        // up.
        pl.firstaid = 3;   // the item selected when one runs out
        pl.curinvitem = 0;
        pl.weaponchange = 0;
        c.set(pl);
        // Stopping one call short pins the exact length: a timer that ends early fails the first
        // check, and one that ends late fails the second.
        for (int t = 0; t < c.tics - 1; t++) tick_player_item_timers(0);
        EXPECT_FALSE(c.ended(pl));
        tick_player_item_timers(0);
        EXPECT_TRUE(c.ended(pl));
        // The idle voice and the key card use up no inventory item, so no new selection is
        // expected. They are picked out by their names, so renaming a case can change what is
        // checked.
        if (std::string(c.name).find("idle") == std::string::npos &&
            std::string(c.name).find("card") == std::string::npos) {
            EXPECT_EQ(pl.curinvitem, ITEM_FIRSTAID);
        }
    }

    // the speed item at 400 is untouched
    SetUp();
    // The count itself tells an unused item from one in use: 399 runs down to 0 in the first case,
    // while 400 stands still.
    pl.steroids = 400;
    for (int t = 0; t < 50; t++) tick_player_item_timers(0);
    EXPECT_EQ(pl.steroids, 400);
}

TEST_F(PlayerItems, QuickKickFiresFiveTicsAfterThePressAndTheVoiceHoldsTheWeapon) {
    playerrec& pl = playertab[0];
    pl.quickkickcounter = 14;
    std::vector<int> firedat;
    for (int t = 1; t <= 14; t++) {
        tick_player_item_timers(0);
        // Clearing after each shot makes firedat hold one entry per tic that fired, so a second
        // kick would show up as a second number.
        if (!shottiles.empty()) firedat.push_back(t), shottiles.clear();
    }
    // The counter loses one a tic, so the sixth call, the one that takes it from 9 to 8, is the
    // one that fires.
    EXPECT_EQ(firedat, std::vector<int>{6});   // the press's own tic counts 14 -> 13
    EXPECT_EQ(pl.quickkickcounter, 0);

    pl.idlesequence = 1;
    int busy = 0;
    while (tick_player_item_timers(0)) busy++;
    // The timers return nonzero while the voice keeps the weapon busy. The call that returns zero
    // ends the loop and is not counted.
    EXPECT_EQ(busy, 21);
    EXPECT_TRUE(heard(215));
}

TEST_F(PlayerItems, DeadPlayerWithAKeyCardOperatesItAtOnceAndLosesTheCard) {
    playerrec& pl = playertab[0];
    // No health left is what makes the player dead here.
    spritetab[pl.spriteindex].extravalue = 0;
    pl.keycards = 7;
    pl.cardanimcounter = 1;
    // With no target sprite, the card is used on wall 0.
    pl.cardtargetsprite = -1;
    pl.cardtargetwall = 0;
    walltab[0].palette = 21;
    tick_player_item_timers(0);
    EXPECT_EQ(pl.cardanimcounter, 12);
    // Palette 21 on the wall asks for the card with bit 2, so 7 becomes 5 and the other two cards
    // stay.
    EXPECT_EQ(pl.keycards, 7 & ~2);
}

TEST_F(PlayerItems, UnderWaterTheGearGoesOnElseAirRunsOutAndDrowningGrows) {
    playerrec& pl = playertab[0];
    // Lotag 2 marks the sector as under water.
    sectortab[pl.cursector].lotag = 2;
    pl.scuba = 100;
    tick_player_item_timers(0);
    EXPECT_EQ(pl.scubaon, 1);
    EXPECT_EQ(pl.curinvitem, ITEM_SCUBA);

    // Both fields are cleared because the first half left the gear on, and the player must now
    // breathe from airtics.
    pl.scuba = 0;
    pl.scubaon = 0;
    pl.airtics = 2;
    pl.drowndamage = 0;
    for (int t = 0; t < 2; t++) tick_player_item_timers(0);
    EXPECT_EQ(pl.airtics, 0);
    // The two tics that use up the air do no harm. Damage starts with the third and stands at 96
    // after the fifth.
    EXPECT_EQ(pl.drowndamage, 0);
    for (int t = 0; t < 3; t++) tick_player_item_timers(0);
    EXPECT_EQ(pl.drowndamage, 96);
}

}   // namespace
