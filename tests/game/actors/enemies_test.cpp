// The built-in enemies in a running game, each against a table of
// situations (player far, near, seen, unseen, hurt, dead; the clinger's
// latch, bites, throw-off, freeze and shatter) and the state it must reach
// within a number of tics. Every tic checks the sprite lists.
#include "game/actors/actorpass_fixture.h"

#include <algorithm>
#include <functional>
#include <set>

#include "actors/enemies.h"
#include "tiles.h"

using namespace passtest;

namespace {

// Adds to the pass fixture the placing of enemies with known health. The case tables below keep
// their steps in lambdas that get this object by reference, so the helpers have to stay public.
class Enemies : public PassTest {
public:
    int16_t locator(int16_t tag, int32_t x, int32_t y, int32_t z) {
        // The tag goes into lotag after the insert. The flyer looks locators up by that number, so
        // tests number them from 0 without gaps.
        int16_t l = put(TILE_LOCATOR, x, y, z, STAT_LOCATOR);
        spritetab[l].lotag = tag;
        return l;
    }
    int16_t flyer(int32_t x, int32_t y, int32_t z) {
        int16_t f = put(TILE_FLYER, x, y, z, STAT_ACTOR);
        // Replaces the health that put left. 130 is what the damage cases count on: a hit of 10
        // leaves 120, a hit of 200 kills.
        spritetab[f].extravalue = 130;
        // Makes the tour begin at the locator tagged 0.
        spritetab[f].hitag = 0;
        return f;
    }
    int16_t clinger(int32_t x, int32_t y) {
        // z 0 is the floor of the arena's sectors, so it starts on the ground.
        int16_t c = put(TILE_CLINGER, x, y, 0, STAT_ACTOR);
        spritetab[c].extravalue = 1;
        return c;
    }
    // Shots the flyer fired: each comes with its sound 127.
    int shots_of(int16_t s) {
        // The recorder is emptied by start(), so this covers the current case only.
        std::vector<int32_t> at = sounds_at(s);
        return (int)std::count(at.begin(), at.end(), 127);
    }
};

// ---- the flyer ----

struct flyercase {
    const char* name;
    std::function<int16_t(Enemies&)> setup;   // returns the flyer
    int tics;
    // `states` holds the counter values seen after each tic while the flyer was still in the
    // world, so a check can ask about a state it has already left.
    std::function<void(Enemies&, int16_t, const std::set<int32_t>& states)> check;
};

TEST_F(Enemies, TheFlyerBySituation) {
    const flyercase cases[] = {
        {"without any locator it leaves the world on its first tic",
         [](Enemies& e) { return e.flyer(STARTX + 6000, STARTY, -8192); }, 1,
         [](Enemies&, int16_t f, const std::set<int32_t>&) { EXPECT_EQ(spritetab[f].status, MAXSTATUS); }},
        {"a far player: it tours locators 0, 1, 2 and starts again from 0, never firing",
         [](Enemies& e) {
             // The locators stand 20000, 24000 and 28000 east of the player and the flyer starts
             // at 18000, so the whole tour stays far from him and inside the hall.
             for (int k = 0; k < 3; k++) e.locator((int16_t)k, STARTX + 20000 + 4000 * k, STARTY, -8192);
             return e.flyer(STARTX + 18000, STARTY, -8192);
         },
         900,
         [](Enemies& e, int16_t f, const std::set<int32_t>& states) {
             EXPECT_TRUE(alive(f, TILE_FLYER));
             EXPECT_EQ(e.shots_of(f), 0);
             // 2, 3 and 4 are the states the flyer enters only on account of a near player; the
             // next cases require 2 or 4.
             EXPECT_FALSE(states.count(2) || states.count(3) || states.count(4));
         }},
        {"a near player in sight: it stops to climb to him or fires flying on",
         [](Enemies& e) {
             // Two locators 4000 apart, both about 3000 east of the player, keep the flyer moving
             // to and fro within his sight.
             e.locator(0, STARTX + 3000, STARTY - 2000, -8192);
             e.locator(1, STARTX + 3000, STARTY + 2000, -8192);
             return e.flyer(STARTX + 2500, STARTY, -8192);
         },
         400,
         [](Enemies& e, int16_t f, const std::set<int32_t>& states) {
             // Which of the two it chooses is left open; either one shows that it noticed the
             // player.
             EXPECT_TRUE(states.count(2) || states.count(4));
             EXPECT_GT(e.shots_of(f), 0);
         }},
        {"a near player out of sight: it tries but never fires",
         [](Enemies& e) {
             // in the closed box, just within 6144 of the player by the pass's measure
             e.locator(0, STARTX - 400, 9300, -8192);
             // The box's wall is at y 9216 and the player at y 4096, so y 9300 is only 5204 away
             // from him but behind walls.
             e.locator(1, STARTX + 400, 9300, -8192);
             return e.flyer(STARTX, 9300, -8192);
         },
         500,
         [](Enemies& e, int16_t f, const std::set<int32_t>& states) {
             // Without this the case would also pass if the flyer never came near enough to try,
             // and no shots would prove nothing.
             EXPECT_TRUE(states.count(2) || states.count(4));
             EXPECT_EQ(e.shots_of(f), 0);
         }},
        {"hurt a little: a piece flies and it goes on",
         [](Enemies& e) {
             // One locator is needed even for a single tic, since a flyer that finds none leaves
             // the world at once.
             e.locator(0, STARTX + 20000, STARTY, -8192);
             int16_t f = e.flyer(STARTX + 18000, STARTY, -8192);
             // Damage is only noted here; the actor pass takes it off the health in the next tic,
             // 130 - 10 = 120.
             actortab[f].pendingdamage = 10;
             return f;
         },
         1,
         [](Enemies&, int16_t f, const std::set<int32_t>&) {
             EXPECT_EQ(spritetab[f].extravalue, 120);
             EXPECT_NE(actortab[f].counter, -1);
             EXPECT_EQ(count_range(2390, 2405), 1);
             EXPECT_EQ(sounds_at(f).front(), 128);
         }},
        {"hurt to death: it spirals down, blows up and leaves a 2000, the shooter's kill",
         [](Enemies& e) {
             e.locator(0, STARTX + 20000, STARTY, -8192);
             int16_t f = e.flyer(STARTX + 18000, STARTY, -8192);
             actortab[f].pendingdamage = 200;
             // The kill is credited through hitby, so it must name the player's sprite.
             actortab[f].hitby = e.player().spriteindex;
             return f;
         },
         60,
         [](Enemies& e, int16_t f, const std::set<int32_t>& states) {
             // -1 is the state of the fall. It is over before the 60 tics are, so only the
             // collected states can show it.
             EXPECT_TRUE(states.count(-1));
             // alive compares the tile too, so a freed slot that another sprite has taken still
             // counts as a dead flyer.
             EXPECT_FALSE(alive(f, TILE_FLYER));
             EXPECT_EQ(count(2000), 1);
             EXPECT_EQ(e.player().kills, 1);
             std::vector<int32_t> at = sounds_at(f);
             EXPECT_EQ(std::count(at.begin(), at.end(), 17), 1);   // the blow-up
         }},
    };
    for (const flyercase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh world, with sounds, kills and log back at their beginning.
        start();
        int16_t f = c.setup(*this);
        std::set<int32_t> states;
        // The ASSERT inside run returns from run alone, so the loop has to look for a fatal
        // failure itself.
        for (int t = 0; t < c.tics && !HasFatalFailure(); t++) {
            // Single tics, because a state that lasts only briefly would be missed by looking at
            // the end.
            run(1);
            if (alive(f, TILE_FLYER)) states.insert(actortab[f].counter);
        }
        c.check(*this, f, states);
    }
}

// The flyer keeps 8192 below its own sector's ceiling: a blocking sprite
// overhead lowers the looked-up ceiling but does not push it down.
TEST_F(Enemies, TheFlyerKeepsBelowItsSectorsCeilingNotAShelfAbove) {
    // z grows downwards, and the arena's ceiling of -16384 would leave no room for a flyer at
    // -20000.
    sectortab[0].ceilheight = -40000;   // a tall hall
    locator(0, STARTX + 20000, STARTY, -20000);
    int16_t f = flyer(STARTX + 18000, STARTY, -20000);
    int16_t shelf = put(1680, STARTX + 18000, STARTY, -24000, STAT_PLAIN);
    spritetab[shelf].cstat = 0x21;   // floor-aligned, blocking
    tilewidth[1680] = tileheight[1680] = 64;
    // Refreshes the looked-up ceiling now, so that the next line can prove the shelf is really
    // found before the behaviour is tested.
    update_actor_floor_ceiling(f);
    ASSERT_EQ(actortab[f].ceilheight, -24000);   // the shelf is seen
    run(1);
    // Measured from the shelf the limit would be -24000 + 8192 = -15808 and the flyer would be
    // pushed down there. From the sector's ceiling it is -40000 + 8192 = -31808, which leaves a
    // flyer near -20000 alone.
    EXPECT_LT(spritetab[f].locz, -18000);
}

// The tour's order: each arrival takes the locator tagged by `hitag`, then
// counts on; past the last it starts again from the tag in w5.
TEST_F(Enemies, TheFlyerToursItsLocatorsInOrder) {
    int16_t l[3];
    for (int k = 0; k < 3; k++) l[k] = locator((int16_t)k, STARTX + 20000 + 4000 * k, STARTY, -8192);
    int16_t f = flyer(STARTX + 18000, STARTY, -8192);
    std::vector<int16_t> visits;
    for (int t = 0; t < 1200 && visits.size() < 5; t++) {
        run(1);
        ASSERT_TRUE(alive(f, TILE_FLYER));
        // `parent` is the locator being flown to, and only changes are noted. put made the flyer
        // its own parent, so a list that starts with l[0] also requires the first locator to be
        // taken on the first tic.
        if (visits.empty() || visits.back() != spritetab[f].parent) visits.push_back(spritetab[f].parent);
    }
    // Five entries are enough to show the wrap from l[2] to l[0] and that counting goes on from
    // there.
    EXPECT_EQ(visits, (std::vector<int16_t>{l[0], l[1], l[2], l[0], l[1]}));
}

// ---- the clinger ----

struct clingercase {
    const char* name;
    std::function<int16_t(Enemies&)> setup;   // returns the clinger
    int tics;
    uint32_t buttons;                         // the player's buttons every tic
    std::function<void(Enemies&, int16_t)> check;
};

TEST_F(Enemies, TheClingerBySituation) {
    const clingercase cases[] = {
        {"far from every player it falls asleep after 1536 tics",
         [](Enemies& e) { return e.clinger(FARX, FARY); }, 1537, 0,
         [](Enemies&, int16_t c) {
             // Together with the next case, one tic shorter, this pins the limit: still awake
             // after 1536 tics, asleep after 1537.
             EXPECT_EQ(spritetab[c].status, STAT_DORMANT);
             EXPECT_EQ(actortab[c].sleeptimer, 0);
         }},
        {"not before", [](Enemies& e) { return e.clinger(FARX, FARY); }, 1536, 0,
         [](Enemies&, int16_t c) { EXPECT_EQ(spritetab[c].status, STAT_ACTOR); }},
        {"over a parallax floor it is gone at once", [](Enemies& e) { return e.clinger(SKYFLOORX, SKYFLOORY); }, 1,
         0, [](Enemies&, int16_t c) { EXPECT_EQ(spritetab[c].status, MAXSTATUS); }},
        {"a slow one near a player latches on", [](Enemies& e) { return e.clinger(STARTX + 500, STARTY); }, 1, 0,
         [](Enemies& e, int16_t c) {
             // -4 is the clinging state. The latch is recorded on both sides, here and in the
             // player's attachedsprite, and the two must agree.
             EXPECT_EQ(actortab[c].counter, -4);
             EXPECT_EQ(e.player().attachedsprite, c);
         }},
        {"clinging, it bites", [](Enemies& e) { return e.clinger(STARTX + 500, STARTY); }, 120, 0,
         [](Enemies& e, int16_t c) {
             EXPECT_EQ(actortab[c].counter, -4);
             EXPECT_LT(e.pspr().extravalue, 100);
             EXPECT_GT(std::count(sounds.begin(), sounds.end(), 34), 0);
         }},
        {"clinging, a player who fires his weapon throws it off",
         [](Enemies& e) {
             // A weapon with ammunition in hand, so that the fire button held in the counted tic
             // really fires.
             e.player().heldweapon = 1;
             e.player().ammo[1] = 20;
             int16_t c = e.clinger(STARTX + 500, STARTY);
             // Spends one tic without buttons on latching, so the case's own tic starts with the
             // clinger already attached.
             e.run(1);
             return c;
         },
         1, 1u << 2,
         [](Enemies& e, int16_t c) {
             // Given the slot's own tile, alive tests the status alone: the slot must be free.
             EXPECT_FALSE(alive(c, spritetab[c].tile));
             EXPECT_EQ(count_range(2408, 2411, STAT_EFFECT), 8);
             EXPECT_EQ(e.player().kills, 1);
             EXPECT_EQ(e.player().attachedsprite, -1);
         }},
        {"clinging, firing the bomb does not throw it off",
         [](Enemies& e) {
             e.player().heldweapon = 5;
             e.player().ammo[5] = 0;
             int16_t c = e.clinger(STARTX + 500, STARTY);
             e.run(1);
             return c;
         },
         5, 1u << 2, [](Enemies&, int16_t c) { EXPECT_EQ(actortab[c].counter, -4); }},
        {"clinging, a kick throws it off whatever the weapon",
         [](Enemies& e) {
             e.player().heldweapon = 5;
             int16_t c = e.clinger(STARTX + 500, STARTY);
             e.run(1);
             // Set after the latch and with no button pressed, so the kick alone must account for
             // the throw-off.
             e.player().quickkickcounter = 14;
             return c;
         },
         1, 0,
         [](Enemies& e, int16_t c) {
             // Status and counter are tested together, since the counter of a sprite that has left
             // the world says nothing about clinging.
             EXPECT_EQ(spritetab[c].status == STAT_ACTOR && actortab[c].counter == -4, false);
             EXPECT_EQ(e.player().kills, 1);
         }},
        {"clinging to a player who dies, it lets go and does not latch on again",
         [](Enemies& e) {
             int16_t c = e.clinger(STARTX + 500, STARTY);
             e.run(1);
             e.pspr().extravalue = 0;
             return c;
         },
         3, 0,
         [](Enemies& e, int16_t c) {
             // The clinger is still within reach of the body, so the tics after letting go would
             // show a second latch.
             EXPECT_EQ(actortab[c].counter, 0);
             EXPECT_EQ(e.player().attachedsprite, -1);
         }},
        {"hit while crawling it bursts: the player's kill",
         [](Enemies& e) {
             // 6000 away is out of latching reach, so the hit finds it crawling.
             int16_t c = e.clinger(STARTX + 6000, STARTY);
             actortab[c].pendingdamage = 5;
             actortab[c].hittile = 2595;
             return c;
         },
         1, 0,
         [](Enemies& e, int16_t c) {
             EXPECT_EQ(spritetab[c].status, MAXSTATUS);
             EXPECT_EQ(count_range(2408, 2411, STAT_EFFECT), 8);
             EXPECT_EQ(e.player().kills, 1);
         }},
        {"a freezing hit freezes it, and it thaws after 280 tics",
         [](Enemies& e) {
             int16_t c = e.clinger(STARTX + 6000, STARTY);
             actortab[c].pendingdamage = 5;
             // hittile decides the kind of hit: 1641 freezes, while 2595 in the other cases is an
             // ordinary one.
             actortab[c].hittile = 1641;
             e.run(2);
             EXPECT_EQ(actortab[c].counter, -5);
             EXPECT_EQ(spritetab[c].palette, 1);
             EXPECT_EQ(spritetab[c].tile, 2372);
             return c;
         },
         279, 0,
         [](Enemies& e, int16_t c) {
             // The first tic freezes it and 280 more thaw it, 281 in all: 2 in the setup and 279
             // here.
             EXPECT_EQ(actortab[c].counter, 0);
             EXPECT_EQ(spritetab[c].palette, 0);
             EXPECT_EQ(e.player().kills, 1);   // counted once, at the freeze
         }},
        {"frozen, another freezing hit changes nothing: the thaw comes on time",
         [](Enemies& e) {
             int16_t c = e.clinger(STARTX + 6000, STARTY);
             actortab[c].pendingdamage = 5;
             actortab[c].hittile = 1641;
             e.run(101);
             actortab[c].pendingdamage = 5;
             actortab[c].hittile = 1641;
             actortab[c].hitby = c;
             return c;
         },
         180, 0,
         [](Enemies&, int16_t c) {
             // 101 + 180 is again 281 tics. Had the second hit restarted the 280, the clinger
             // would still be frozen now.
             EXPECT_EQ(actortab[c].counter, 0);
             EXPECT_EQ(count_range(1031, 1033), 0);
         }},
        {"frozen, any other hit shatters it into 17 pieces of glass",
         [](Enemies& e) {
             int16_t c = e.clinger(STARTX + 6000, STARTY);
             actortab[c].pendingdamage = 5;
             actortab[c].hittile = 1641;
             e.run(10);
             actortab[c].pendingdamage = 5;
             actortab[c].hittile = 2595;
             return c;
         },
         1, 0,
         [](Enemies& e, int16_t c) {
             EXPECT_EQ(spritetab[c].status, MAXSTATUS);
             EXPECT_EQ(count_range(1031, 1033, STAT_EFFECT), 17);
             EXPECT_EQ(std::count(sounds.begin(), sounds.end(), 19), 1);
             // The freeze already counted the kill, so shattering must not add another.
             EXPECT_EQ(e.player().kills, 1);
         }},
    };
    for (const clingercase& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        int16_t k = c.setup(*this);
        // Some setups run tics of their own; a broken sprite list there ends the test before its
        // results are judged.
        if (HasFatalFailure()) return;
        // Only the final state matters here, so the tics run in one go with the buttons held
        // throughout.
        run(c.tics, c.buttons);
        c.check(*this, k);
    }
}

}  // namespace
