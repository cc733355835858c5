// The held weapon's sequences through the simulation harness: every weapon's
// frames tic by tic, its shots and ammunition, holding fire, the reloads, the
// bomb and detonator, switching away mid-sequence, the holster and the
// trip-mine spot.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "actors/spawn.h"
#include "mapbuild.h"
#include "player/items.h"
#include "player/player.h"
#include "player/weapons.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "sim_harness.h"
#include "weapons/shots.h"
#include "world.h"

namespace {

// Checks the player's weapon sequences by comparing the frame number after each tic, the shots
// made, and the ammunition and held weapon left at the end. A test calls start for a fresh game
// with one weapon in hand, adjusts the player or map if it must, then calls run with a rule saying
// on which tics fire is held. start replaces the global shot hook with a recorder that fills a
// shared list, and run turns the recorded tics into tics counted from its own beginning. Changes
// to the player or map must therefore come after start, which resets them.
struct shotrecord {
    int tic;
    int16_t tile;
};
std::vector<shotrecord> shots;

// A room with the start 200 in front of its east wall, facing it.
mapbuilder wall_map() {
    // The east wall is at x 4096 and the start at x 3896, which gives the 200. The start height of
    // -8192 is halfway between 0 and -16384, so a test that needs the player standing must first
    // let some tics pass.
    mapbuilder b;
    b.add_sector(mapbuilder::rect(0, 0, 4096, 4096), 0, -16384);
    b.set_start(3896, 2048, -8192, 0);
    return b;
}

class WeaponSequences : public ::testing::Test {
protected:
    // The hook is global and outlives the fixture, so the real function goes back in; otherwise
    // later tests would keep recording shots instead of firing them.
    void TearDown() override { hook_fire_weapon_shot = fire_weapon_shot; }

    // A fresh game with the player holding `weapon` with `ammo` rounds, ready to fire.
    static void start(int16_t weapon, int16_t ammo, bool nearwall = false) {
        // ASSERT_EQ returns from the function it stands in, so start has to return void.
        simsetup s;
        s.map = nearwall ? std::function<mapbuilder()>(wall_map) : sim_named_map("room");
        ASSERT_EQ(sim_start(s), 0) << simerror;
        shots.clear();
        // The recorder stands in for the real shot and does not call it, so whatever the real shot
        // would do, such as spending a trip mine, does not happen here.
        hook_fire_weapon_shot = [](int16_t sprite, int16_t tile) {
            EXPECT_EQ(sprite, playertab[0].spriteindex);
            shots.push_back({sim_tic(), tile});
        };
        // An all-zero row leaves no preferred weapon from an earlier case. A test that wants a
        // preference writes it after start.
        for (int i = 0; i < 12; i++) gameoptions.weaponorder[0][i] = 0;
        playerrec& pl = playertab[0];
        pl.heldweapon = weapon;
        pl.ownedweapons[weapon] = 1;
        pl.ammo[weapon] = ammo;
        pl.weaponframe = 0;
        pl.weaponchange = 0;
        pl.lastweapon = -1;
        pl.weaponanimclock = 0;
        pl.idlesequence = 0;   // the level-start voice would hold the weapon for 21 tics
    }
    // Runs tic by tic with fire held on the tics where fire(t) is true;
    // returns the frame after each tic. `between` runs before each tic.
    static std::vector<int> run(int tics, std::function<bool(int)> fire,
                                std::function<void(int)> between = nullptr) {
        // The input callback receives tic numbers counted along the input ring, so the ring's end
        // at this moment is taken as the origin and fire(0) means the first tic of this run. The
        // callback holds fire and base by value, so it does not depend on this function's locals.
        int32_t base = inputringend[0];
        sim_set_inputs([fire, base](int tic, int) {
            inputrec r{};
            if (fire(tic - base)) r.buttons = BIT_FIRE;
            return r;
        });
        std::vector<int> frames;
        int first = sim_tic();
        for (int t = 0; t < tics; t++) {
            if (between) between(t);
            sim_run(1);
            frames.push_back(playertab[0].weaponframe);
        }
        // Every record in the list is shifted, not just the new ones, so shot tics are right only
        // if no earlier run since start recorded a shot.
        for (shotrecord& s : shots) s.tic -= first;
        return frames;
    }
};

// Both ends are included: count(1, 3) gives 1, 2, 3, and a start above the end gives an empty
// list.
std::vector<int> count(int from, int to) {
    std::vector<int> v;
    for (int i = from; i <= to; i++) v.push_back(i);
    return v;
}
std::vector<int> cat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Each shot becomes "tic:tile" followed by a space, so expected strings need the trailing space,
// and no shots gives an empty string.
std::string shots_text() {
    std::string s;
    for (const shotrecord& r : shots) s += std::to_string(r.tic) + ":" + std::to_string(r.tile) + " ";
    return s;
}
std::string repeat(const std::string& one, int n) {
    std::string s;
    for (int i = 0; i < n; i++) s += one;
    return s;
}

TEST_F(WeaponSequences, EveryWeaponRunsItsFramesShotsAndAmmunition) {
    auto once = [](int t) { return t == 0; };
    auto held = [](int) { return true; };
    // The last tic is included: until(7) holds fire on tics 0 to 7, eight tics in all.
    auto until = [](int last) { return [last](int t) { return t <= last; }; };
    struct seqcase {
        const char* name;
        int16_t weapon, ammo;
        std::function<bool(int)> fire;
        std::vector<int> frames;
        std::string shots;
        int16_t ammoafter;
    };
    // The length of the frame list also sets how many tics run, so a list must reach as far as the
    // last expected shot. Entry 0 is the frame after the first tic. For example, the chaingun
    // released after tic 7 still shows frame 8 and makes its third shot on tic 8, leaving 50 - 3 =
    // 47. The shotgun makes seven shots on one tic but spends one round, and its frames skip 17,
    // 20 and 24. The pistol going from 48 to 47 stops after frame 4, while going from 13 to 12
    // runs on to frame 26.
    const seqcase cases[] = {
        {"kick, one press", 0, 0, once, cat(count(1, 13), {0}), "6:2521 ", 0},
        {"pistol, a round of a clip", 1, 48, once, {1, 2, 3, 4, 0}, "1:2595 ", 47},
        {"pistol, the clip's last round reloads", 1, 13, once, cat(count(1, 26), {0}), "1:2595 ", 12},
        {"shotgun", 2, 10, once,
         cat(cat(count(1, 16), {18, 19, 21, 22, 23}), cat(count(25, 30), {0})), repeat("3:2613 ", 7), 9},
        {"chaingun released after the third shot", 3, 50, until(7), {1, 2, 3, 4, 5, 6, 7, 8, 0},
         "2:2536 5:2536 8:2536 ", 47},
        {"chaingun held restarts past 12", 3, 50, held, cat(count(1, 12), {1, 2, 3}),
         "2:2536 5:2536 8:2536 11:2536 14:2536 ", 45},
        {"rocket launcher", 4, 5, once, cat(count(1, 19), {0}), "3:2605 ", 4},
        {"weapon 6 fires the tic after frame 11", 6, 3, once, cat(count(1, 11), {0}), "11:2556 ", 2},
        {"weapon 7 fires twice", 7, 5, once, {1, 2, 3, 4, 5, 0}, "2:2605 4:2605 ", 3},
        {"freezer, one press", 9, 5, once, {1, 2, 3, 4, 0}, "2:1641 ", 4},
        {"freezer held repeats", 9, 5, held, {1, 2, 3, 4, 1, 2, 3}, "2:1641 6:1641 ", 3},
        {"weapon 11", 11, 3, once, {1, 2, 3, 4, 0}, "4:2448 ", 2},
        {"pistol without ammunition does not start", 1, 0, held, {0, 0, 0}, "", 0},
        {"rocket launcher without ammunition does not start", 4, 0, held, {0, 0}, "", 0},
    };
    for (const seqcase& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.weapon, c.ammo);
        std::vector<int> frames = run((int)c.frames.size(), c.fire);
        EXPECT_EQ(frames, c.frames);
        EXPECT_EQ(shots_text(), c.shots);
        EXPECT_EQ(playertab[0].ammo[c.weapon], c.ammoafter);
    }
}

TEST_F(WeaponSequences, LastRoundsHandOverToThePreferredLoadedWeapon) {
    struct handcase {
        const char* name;
        int16_t weapon, ammo;
        int tics;
        int16_t heldafter;
    };
    // weaponorder row: pistol (key 2) first; the pistol is owned and loaded.
    const handcase cases[] = {
        {"chaingun's last round", 3, 1, 3, 1},
        {"rocket launcher's last rocket", 4, 1, 4, 1},
        {"freezer's last charge", 9, 1, 3, 1},
    };
    for (const handcase& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.weapon, c.ammo);
        gameoptions.weaponorder[0][0] = 2;
        playertab[0].ownedweapons[1] = 1;
        playertab[0].ammo[1] = 20;
        std::vector<int> frames = run(c.tics, [](int) { return true; });
        EXPECT_EQ(frames.back(), 0);
        EXPECT_EQ(playertab[0].heldweapon, c.heldafter);
        EXPECT_EQ(playertab[0].lastweapon, c.weapon);
        EXPECT_EQ(playertab[0].ammo[c.weapon], 0);
    }
}

TEST_F(WeaponSequences, SwitchingAwayMidSequenceTakesTheQueuedWeaponAtTheNextHandOver) {
    struct queuecase {
        const char* name;
        int16_t weapon, ammo;
        int queueat;       // tic before which the weapon key queued the pistol
        int switchtic;     // tic after which the pistol is in hand
    };
    // The chaingun and rocket launcher keep the queued weapon waiting until their shots on tics 2
    // and 3. The kick, whose shot would come on tic 6, gives way on the very tic after the key.
    const queuecase cases[] = {
        {"chaingun at its next shot", 3, 50, 1, 2},
        {"rocket launcher at its shot", 4, 5, 1, 3},
        {"kick at once", 0, 0, 2, 2},
    };
    for (const queuecase& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.weapon, c.ammo);
        playertab[0].ownedweapons[1] = 1;
        playertab[0].ammo[1] = 20;
        std::vector<int> held;
        run(c.switchtic + 2, [](int) { return true; },
            [&](int t) {
                if (t == c.queueat) playertab[0].queuedweapon = 1;
                // This runs before tic t, so it stores the weapon held after tic t - 1. Tic 0 is
                // left out because nothing has run yet, and the push after the run adds the last
                // tic, which makes held[t] the weapon after tic t.
                if (t > 0) held.push_back(playertab[0].heldweapon);
            });
        held.push_back(playertab[0].heldweapon);
        for (int t = 0; t < (int)held.size(); t++) EXPECT_EQ(held[t], t < c.switchtic ? c.weapon : 1) << "tic " << t;
        EXPECT_EQ(playertab[0].queuedweapon, -1);
        EXPECT_EQ(playertab[0].lastweapon, c.weapon);
    }
}

TEST_F(WeaponSequences, BombHoldsAtFrameSixThrowsAtTwelveAndTheDetonatorTakesItBack) {
    start(5, 3);
    // fire held for 10 tics: frame 6 holds, then the throw runs once fire is released
    std::vector<int> frames = run(16, [](int t) { return t <= 9; });
    // Tics 0 to 5 give frames 1 to 6, tics 6 to 9 repeat frame 6 while fire is still held, and the
    // release on tic 10 lets frames 7 to 12 follow.
    EXPECT_EQ(frames, cat(cat(count(1, 6), {6, 6, 6, 6}), count(7, 12)));
    const playerrec& pl = playertab[0];
    EXPECT_EQ(pl.weaponaux, 5);   // strength: frames 2..6 with fire held
    EXPECT_EQ(pl.ammo[5], 2);
    EXPECT_EQ(pl.bombsout, 1);
    int bombs = 0;
    for (int i : sim_status_sprites(1)) {
        if (spritetab[i].tile != TILE_THROWNBOMB) continue;
        bombs++;
        EXPECT_EQ(spritetab[i].parent, pl.spriteindex);
        EXPECT_EQ(spritetab[i].angle, pl.angle);
        EXPECT_EQ(spritetab[i].xscale, 9);
        // thrown at 5 x 32 + 140; the actor pass has already run its first tic on it
        EXPECT_LE(spritetab[i].velx, 5 * 32 + 140);
        // With strength 5 the throw speed is 300, so one tic of slowing may take off less than 16:
        // the accepted range is 285 to 300.
        EXPECT_GT(spritetab[i].velx, 5 * 32 + 140 - 16);
    }
    EXPECT_EQ(bombs, 1);
    frames = run(8, [](int) { return false; });
    EXPECT_EQ(frames, cat(count(13, 19), {0}));
    EXPECT_EQ(pl.heldweapon, 10);
    EXPECT_EQ(pl.weaponchange, 10);

    // the detonator comes up (10 tics), then one press: bombs blow at frame 2, the bomb returns at 10
    run(12, [](int) { return false; });
    EXPECT_EQ(playertab[0].weaponchange, 0);
    frames = run(10, [](int t) { return t == 0; });
    EXPECT_EQ(frames, cat(count(1, 9), {0}));
    EXPECT_EQ(playertab[0].bombsout, 0);
    // Two bombs are left in ammo[5], so weapon 5 comes back. The next test does the same with none
    // left.
    EXPECT_EQ(playertab[0].heldweapon, 5);
    EXPECT_EQ(playertab[0].lastweapon, 10);
}

TEST_F(WeaponSequences, DetonatorWithNoBombsLeftChoosesAnotherWeapon) {
    start(10, 0);
    playertab[0].ownedweapons[5] = 1;
    playertab[0].ammo[5] = 0;
    std::vector<int> frames = run(10, [](int t) { return t == 0; });
    EXPECT_EQ(frames, cat(count(1, 9), {0}));
    // The press runs the same ten tics as with bombs left, but weapon 5 is empty and the order row
    // is all zero, so the hand ends on weapon 0.
    EXPECT_EQ(playertab[0].heldweapon, 0);
}

TEST_F(WeaponSequences, FireLatchNeedsAFreshPressAndAHolsteredWeaponIsDrawnInsteadOfFiring) {
    start(1, 48);
    playertab[0].firelatch = 1;
    EXPECT_EQ(run(3, [](int) { return true; }), (std::vector<int>{0, 0, 0}));
    // Fire is up on tic 0, which releases the latch, and the new press on tic 1 starts the
    // sequence at frame 1.
    EXPECT_EQ(run(2, [](int t) { return t == 1; }), (std::vector<int>{0, 1}));

    start(1, 48);
    playerrec& pl = playertab[0];
    pl.weaponholstered = 1;
    pl.weaponchange = -9;
    run(1, [](int) { return true; });
    EXPECT_EQ(pl.weaponholstered, 0);
    EXPECT_EQ(pl.weaponframe, 0);
    EXPECT_EQ(pl.ammo[1], 48);
    EXPECT_EQ(pl.weaponchange, 10);   // the count-down ran earlier in the tic
}

TEST_F(WeaponSequences, TripMineStartsOnlyOnAPlainWallNearbyAndSpendsNothingWhenRefused) {
    struct minecase {
        const char* name;
        bool nearwall;
        std::function<void()> setup;
        bool starts;
    };
    // A wall runs from its own point to that of its next wall, so both points at x 4096 pick out
    // the east side. The search needs the loaded map, so the cases call it from their setup, after
    // start.
    auto eastwall = []() {
        for (int w = 0; w < wallcount; w++)
            if (walltab[w].locx == 4096 && walltab[walltab[w].nextpoint].locx == 4096) return w;
        return -1;
    };
    const minecase cases[] = {
        {"a plain wall 200 away", true, [] {}, true},
        {"no wall within 290", false, [] {}, false},
        {"a force field", true, [&] { walltab[eastwall()].overtile = 230; }, false},
        {"a masked wall", true, [&] { walltab[eastwall()].cstat |= 0x10; }, false},
        {"a sector of lotag 3", true, [] { sectortab[0].lotag = 3; }, false},
        {"a mine already there", true,
         [] {
             const playerrec& pl = playertab[0];
             // The existing mine sits 6 units in front of the wall and 100 to the side of the
             // player, so it need not be exactly at the aimed spot to block a new one.
             insert_actor_sprite(spritetab[pl.spriteindex].sector, 4090, pl.locy + 100, pl.locz, TILE_TRIPMINE, 0, 32,
                                 32, 0, 0, 0, -1, STAT_PLAIN);
         },
         false},
    };
    for (const minecase& c : cases) {
        SCOPED_TRACE(c.name);
        start(8, 2, c.nearwall);
        run(4, [](int) { return false; });   // settle on the floor
        c.setup();
        // A started sequence takes 16 frames, and the two extra tics show that it stays at 0
        // afterwards. The settling run fires nothing, so the shot tic counts from this run alone.
        std::vector<int> frames = run(18, [](int t) { return t == 0; });
        if (c.starts) {
            EXPECT_EQ(frames, cat(count(1, 16), {0, 0}));
            EXPECT_EQ(shots_text(), "3:2563 ");
            EXPECT_EQ(playertab[0].weaponchange, 10);   // -9 at the end, then the weapon comes up again
        } else {
            EXPECT_EQ(frames, std::vector<int>(18, 0));
            EXPECT_EQ(shots_text(), "");
        }
        EXPECT_EQ(playertab[0].ammo[8], 2);   // the placed mine's shot spends it, not the sequence
    }
}

}   // namespace
