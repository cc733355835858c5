// The script commands on the running actor's own state: action, ai, move,
// counters, strength, looks, size and the fall step, each against a table of
// situations.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/interp_fixture.h"

using namespace interptest;

namespace {

// Everything a row's setup and check can reach. The accessors index the global tables on each
// call, so after the script has run they show the sprite's new state, not a copy taken before.
struct cmdctx {
    // One slot number serves both tables: the sprite's record in spritetab and its actor state in
    // actortab.
    int s;
    int ps;
    spriterec& spr() const { return spritetab[s]; }
    actorrec& act() const { return actortab[s]; }
};
using cmdfn = std::function<void(cmdctx&)>;

// One row of a test table. Setup and check may be null, and a row that gives no tile or sector
// runs as plain actor 3100 in the room sector.
struct cmdcase {
    std::string name;
    std::string commands;   // the actor's statements
    cmdfn setup;
    cmdfn check;
    // The tile picks the kind of actor: 3200 is compiled as an enemy, 1405 is a player sprite, and
    // 3100 is neither.
    int16_t tile = 3100;
    // A pointer to a probeworld member, not a sector number; run_case looks the number up in the
    // world when the row runs.
    int probeworld::*sector = &probeworld::room;
};

// Compiled ahead of the actor in each row, so a row's commands can name these labels. The two
// flags of AIA, 2 and 4, combine to 6; flag 8 of AIRANDOM asks for a random angle.
const char* const cmddefs =
    "action AACT 0 1 1 1 1\n"
    "action ASECOND 2 3 1 1 4\n"
    "move MMOV 100 0\n"
    "ai AIA AACT MMOV 2 4\n"
    "ai AIRANDOM AACT MMOV 8\n";

// The result of the look-up indexes labelvalues directly, so the name must be one that cmddefs
// defines. Rows call this inside their lambdas, because the values belong to the script that was
// just compiled.
int32_t label(const char* name) { return labelvalues[find_script_label(name)]; }

// The n-th value after `state` of the game generator.
uint32_t rand_state_after(uint32_t state, int n) {
    while (n-- > 0) state = state * 27584621u + 1u;
    // The unsigned product wraps at 32 bits, which is part of the sequence. With n at 0 the state
    // comes back unchanged.
    return state;
}

// Sprites of `tile` whose parent is `parent`.
int count_children(int16_t parent, int16_t tile) {
    int n = 0;
    // The whole table is scanned. Slots whose status is MAXSTATUS or more are passed over, so a
    // leftover tile and parent in one of them cannot be counted.
    for (const spriterec& s : spritetab)
        if (s.status < MAXSTATUS && s.tile == tile && s.parent == parent) n++;
    return n;
}

// Adds the row runner to the shared fixture; each test below is a table that it walks through
// run_case.
class Commands : public InterpTest {
protected:
    // Builds a fresh script and world for the row, lets setup bend the state, runs the actor once
    // and hands over to check.
    void run_case(const cmdcase& c) {
        // Many rows share one loop, so a failure message needs the row's name and commands to be
        // traced back to it.
        SCOPED_TRACE(c.name + " [" + c.commands + "]");
        // Rows of one test share a single fixture object, so what the last row left behind has to
        // go first.
        reset_state();
        // The Fall rows are worked out from this figure: 176 per step, and 176 / 6 = 29 under
        // water or under a space ceiling.
        gravity = 176;
        // The growth limit in SizeTo depends on this height of 32.
        tileheight[3100] = 32;
        tileheight[3101] = 32;
        // "useractor 1" makes tile 3200 an enemy. The 10 compiled after the tile is the starting
        // strength, which is why addstrength -15 ends at -5.
        std::string head = c.tile == 3200 ? "useractor 1 3200" : "actor " + std::to_string(c.tile);
        // Tile 3101 gets a script of its own that logs 31, so the cactor test can tell which
        // script ran.
        compile(std::string(cmddefs) + head + " 10 " + c.commands + " enda\nactor 3101 debug 31 enda\n");
        int sect = w.*c.sector;
        // The actor is added before the player and takes slot 0, leaving slot 1 for the player's
        // sprite. The Fall row that counts guts with parent 1 relies on this order.
        int s = b.add_sprite(sect, cellx(sect) + 2048, 2048, 0, c.tile, 1);
        int ps = add_player();
        load(ps);
        cmdctx ctx{s, ps};
        // Setup comes after load, so the values a row writes are the ones the script meets.
        if (c.setup) c.setup(ctx);
        // A single run for player 0 at a distance of 5000. Steps that belong to the run itself
        // also show in the results: sleeptime 300 reads back as 299.
        run_actor_script(s, 0, 5000);
        if (c.check) c.check(ctx);
        // Checked for each row, since commands that spawn sprites must leave the sprite lists
        // consistent.
        EXPECT_EQ(check_sprite_lists(), 0);
    }
};

// Setups fill the fields with values other than the expected ones, because a fresh record could
// pass without the command doing anything. Both "action 0" and "action 2048" must end with
// actionpointer 0.
TEST_F(Commands, ActionAiAndMove) {
    const cmdcase cases[] = {
        {"action restarts", "action ASECOND",
         [](cmdctx& c) {
             // Values in mid-animation, so the zeros checked below can only come from the restart.
             c.act().actioncount = 7;
             c.act().actionframe = 2;
         },
         [](cmdctx& c) {
             EXPECT_EQ(c.act().actionpointer, label("ASECOND"));
             EXPECT_EQ(c.act().actioncount, 0);
             EXPECT_EQ(c.act().actionframe, 0);
         }},
        {"action 2048 is no action", "action 2048", [](cmdctx& c) { c.act().actionpointer = label("AACT"); },
         [](cmdctx& c) { EXPECT_EQ(c.act().actionpointer, 0); }},
        {"action 0 is no action", "action 0", [](cmdctx& c) { c.act().actionpointer = label("AACT"); },
         [](cmdctx& c) { EXPECT_EQ(c.act().actionpointer, 0); }},
        {"ai takes its record", "ai AIA",
         [](cmdctx& c) {
             c.act().counter = 9;
             c.act().actioncount = 3;
             c.act().actionframe = 1;
         },
         [](cmdctx& c) {
             // One ai command sets three pointers: its own, and the action and move named in its
             // definition.
             EXPECT_EQ(c.act().aipointer, label("AIA"));
             EXPECT_EQ(c.act().actionpointer, label("AACT"));
             EXPECT_EQ(c.act().movepointer, label("MMOV"));
             EXPECT_EQ(c.spr().hitag, 6);   // the OR of the ai's flags
             EXPECT_EQ(c.act().actioncount, 0);
             EXPECT_EQ(c.act().actionframe, 0);
         }},
        {"ai with a random angle draws once", "ai AIRANDOM", [](cmdctx&) { gamerandstate = 99; },
         [](cmdctx& c) {
             // From 99 the next state is 99 * 27584621 + 1 = 2730877480.
             uint32_t next = rand_state_after(99, 1);
             // Equality with exactly one step fails on a second draw as well as on none.
             EXPECT_EQ(gamerandstate, next);
             // The angle comes from the upper half of the state: 2730877480 >> 16 = 41669, and
             // 41669 & 2047 = 709.
             EXPECT_EQ(c.spr().angle, (int16_t)((next >> 16) & 2047));
         }},
        {"ai that is no record gives an empty ai", "ai 5000",
         [](cmdctx& c) {
             // Action, move and flags start out filled, so the check can see that an unknown ai
             // clears them.
             c.act().actionpointer = label("AACT");
             c.act().movepointer = label("MMOV");
             c.spr().hitag = 0x200;
         },
         [](cmdctx& c) {
             // The number given is kept as the ai even though no record belongs to it; only the
             // action, move and flags become empty.
             EXPECT_EQ(c.act().aipointer, 5000);
             EXPECT_EQ(c.act().actionpointer, 0);
             EXPECT_EQ(c.act().movepointer, 0);
             EXPECT_EQ(c.spr().hitag, 0);
         }},
        {"move with flags", "move MMOV 2 512", [](cmdctx& c) { c.act().counter = 40; },
         [](cmdctx& c) {
             EXPECT_EQ(c.act().movepointer, label("MMOV"));
             // Flags after the move are combined by OR: 2 | 512 = 514.
             EXPECT_EQ(c.spr().hitag, 514);
         }},
        {"move with a random angle draws once", "move MMOV 8", [](cmdctx&) { gamerandstate = 4242; },
         [](cmdctx& c) {
             // This product passes 32 bits: the state wraps to 1049845291, whose upper half 16019
             // gives the angle 16019 & 2047 = 1683.
             uint32_t next = rand_state_after(4242, 1);
             EXPECT_EQ(gamerandstate, next);
             EXPECT_EQ(c.spr().angle, (int16_t)((next >> 16) & 2047));
         }},
        {"move without flags", "move 0", [](cmdctx& c) { c.spr().hitag = 0x1001; },
         [](cmdctx& c) {
             EXPECT_EQ(c.act().movepointer, 0);
             // A move without flags replaces the old 0x1001 with 0 instead of leaving it.
             EXPECT_EQ(c.spr().hitag, 0);
         }},
    };
    for (const cmdcase& c : cases) run_case(c);
}

TEST_F(Commands, CountersStrengthAndLooks) {
    // Numbers are cut to the width of their field: count 70000 becomes 70000 - 65536 = 4464, with
    // room up to 4469 for the run's own counting. Count -1 stays negative, so ifcount 0 fails. In
    // the same way getlastpal keeps only 0x34 of 0x1234.
    const cmdcase cases[] = {
        {"count", "count 12", nullptr, [](cmdctx& c) { EXPECT_GE(c.act().counter, 12); }},
        {"count is a 16-bit number", "count 70000", nullptr,
         [](cmdctx& c) { EXPECT_GE(c.act().counter, 4464); EXPECT_LT(c.act().counter, 4470); }},
        {"count -1", "count -1 ifcount 0 debug 1 else debug 0", nullptr,
         [](cmdctx&) { EXPECT_EQ(debug_values(), std::vector<long>{0}); }},
        {"resetcount", "resetcount ifcount 1 debug 1 else debug 0", [](cmdctx& c) { c.act().counter = 50; },
         [](cmdctx&) { EXPECT_EQ(debug_values(), std::vector<long>{0}); }},
        {"resetactioncount", "resetactioncount", [](cmdctx& c) { c.act().actioncount = 8; },
         [](cmdctx& c) { EXPECT_EQ(c.act().actioncount, 0); }},
        {"sleeptime", "sleeptime 300", nullptr, [](cmdctx& c) { EXPECT_EQ(c.act().sleeptimer, 299); }},
        {"strength", "strength 55", nullptr, [](cmdctx& c) { EXPECT_EQ(c.spr().extravalue, 55); }},
        {"addstrength", "addstrength -15", nullptr, [](cmdctx& c) { EXPECT_EQ(c.spr().extravalue, -5); }},
        {"cstat", "cstat 257", [](cmdctx& c) { c.spr().cstat = 0x8000; },
         [](cmdctx& c) { EXPECT_EQ(c.spr().cstat, 257); }},
        {"cstator", "cstator 2", [](cmdctx& c) { c.spr().cstat = 0x101; },
         [](cmdctx& c) { EXPECT_EQ(c.spr().cstat, 0x103); }},
        {"clipdist", "clipdist 80", nullptr, [](cmdctx& c) { EXPECT_EQ(c.spr().clipdist, 80); }},
        {"sizeat", "sizeat 20 300", nullptr,
         [](cmdctx& c) {
             EXPECT_EQ(c.spr().xscale, 20);
             // The scale is a byte, so 300 is stored as 300 - 256 = 44.
             EXPECT_EQ(c.spr().yscale, 300 & 255);
         }},
        {"spritepal saves the palette", "spritepal 6", [](cmdctx& c) { c.spr().palette = 21; },
         [](cmdctx& c) {
             EXPECT_EQ(c.spr().palette, 6);
             // The replaced palette is kept in savedangle, where getlastpal finds it again.
             EXPECT_EQ(c.act().savedangle, 21);
         }},
        {"spritepal on a player sprite saves nothing", "spritepal 6",
         [](cmdctx& c) {
             c.spr().palette = 21;
             // A marker value: if spritepal saved the palette on a player sprite, 77 would turn
             // into 21.
             c.act().savedangle = 77;
         },
         [](cmdctx& c) {
             EXPECT_EQ(c.spr().palette, 6);
             EXPECT_EQ(c.act().savedangle, 77);
         },
         1405},
        {"getlastpal restores", "spritepal 6 getlastpal", [](cmdctx& c) { c.spr().palette = 21; },
         [](cmdctx& c) {
             EXPECT_EQ(c.spr().palette, 21);
             // The saved palette is used up by the restore.
             EXPECT_EQ(c.act().savedangle, 0);
         }},
        {"getlastpal takes the low byte", "getlastpal", [](cmdctx& c) { c.act().savedangle = 0x1234; },
         [](cmdctx& c) { EXPECT_EQ(c.spr().palette, 0x34); }},
        {"getlastpal on a player sprite takes its player's colour", "getlastpal",
         [](cmdctx& c) {
             // A player sprite carries its player's number in vely. The palette must come from
             // player 3 (11), not from the saved 5.
             c.spr().vely = 3;
             playertab[3].playerpal = 11;
             c.act().savedangle = 5;
         },
         [](cmdctx& c) {
             EXPECT_EQ(c.spr().palette, 11);
             EXPECT_EQ(c.act().savedangle, 0);
         },
         1405},
        {"getlastpal with a player number out of range", "getlastpal",
         [](cmdctx& c) {
             // No player has number 300, so the command must leave palette 4 alone instead of
             // indexing playertab with it.
             c.spr().vely = 300;
             c.spr().palette = 4;
         },
         [](cmdctx& c) { EXPECT_EQ(c.spr().palette, 4); }, 1405},
    };
    for (const cmdcase& c : cases) run_case(c);
}

TEST_F(Commands, CactorTakesAnotherScript) {
    // One tile that has a script, then one below the range and two above it. Cut to 16 bits, 70000
    // would become 4464, so the last value also shows that the full number is judged.
    for (int32_t tile : {3101, -1, 9216, 70000}) {
        cmdcase c{"cactor " + std::to_string(tile), "cactor " + std::to_string(tile), nullptr,
                  [tile](cmdctx& ctx) {
                      if (tile == 3101) {
                          EXPECT_EQ(ctx.spr().tile, 3101);
                          run_actor_script(ctx.s, 0, 5000);   // the other tile's script from the next tic
                          // A single 31 shows that the first run, which executed cactor, did not
                          // carry on into the new tile's script.
                          EXPECT_EQ(debug_values(), std::vector<long>{31});
                      } else {
                          EXPECT_EQ(ctx.spr().tile, 3100);   // a tile outside the tables is refused
                      }
                  }};
        run_case(c);
    }
}

// Each run moves a scale by one step at most. At yscale 102 the test gives 40 * 102 * 4 = 16320,
// below 16384, so it grows to 103; at 103 it gives 16480 and growth stops.
TEST_F(Commands, SizeTo) {
    // tile 3100 is 32 high: growth stops while (32 + 8) * yscale * 4 >= the room's 16384 of height
    const cmdcase cases[] = {
        {"x and y grow by one", "sizeto 20 120",
         [](cmdctx& c) {
             c.spr().xscale = 10;
             c.spr().yscale = 100;
         },
         [](cmdctx& c) {
             EXPECT_EQ(c.spr().xscale, 11);
             EXPECT_EQ(c.spr().yscale, 101);
         }},
        {"x and y shrink by one", "sizeto 10 10",
         [](cmdctx& c) {
             c.spr().xscale = 20;
             // By the growth rule 40 * 200 * 4 = 32000 would not fit under the ceiling, yet
             // shrinking goes ahead: only growth is held back by the room.
             c.spr().yscale = 200;
         },
         [](cmdctx& c) {
             EXPECT_EQ(c.spr().xscale, 19);
             EXPECT_EQ(c.spr().yscale, 199);
         }},
        {"growth stops under the ceiling", "sizeto 20 120", [](cmdctx& c) { c.spr().yscale = 103; },
         [](cmdctx& c) { EXPECT_EQ(c.spr().yscale, 103); }},
        {"last growth below the ceiling", "sizeto 20 120", [](cmdctx& c) { c.spr().yscale = 102; },
         [](cmdctx& c) { EXPECT_EQ(c.spr().yscale, 103); }},
        {"at the size nothing changes", "sizeto 64 64", nullptr,
         [](cmdctx& c) {
             // The row has no setup, so 64 is the scale the sprite was built with.
             EXPECT_EQ(c.spr().xscale, 64);
             EXPECT_EQ(c.spr().yscale, 64);
         }},
        {"a small player sprite always grows", "sizeto 42 36",
         [](cmdctx& c) {
             c.spr().yscale = 30;
             // A ceiling only 100 above the floor level of 0 would stop ordinary growth; the
             // player sprite grows from 30 to 31 regardless.
             c.act().ceilheight = -100;
         },
         [](cmdctx& c) { EXPECT_EQ(c.spr().yscale, 31); }, 1405},
    };
    for (const cmdcase& c : cases) run_case(c);
}

// Heights grow downward: the room's floor is at 0 and its ceiling at -16384. A sprite at rest lies
// 256 above the floor, at -256.
TEST_F(Commands, Fall) {
    const cmdcase cases[] = {
        {"in the air it accelerates by gravity", "fall",
         [](cmdctx& c) {
             c.spr().locz = -10000;
             c.spr().xshift = 5;
             c.spr().yshift = -3;
         },
         [](cmdctx& c) {
             EXPECT_EQ(c.spr().velz, 176);
             // Gravity is added before the move, so even the first step covers 176.
             EXPECT_EQ(c.spr().locz, -10000 + 176);
             EXPECT_EQ(c.spr().xshift, 0);
             EXPECT_EQ(c.spr().yshift, 0);
             // The floor was looked up in this run, which sets the wait before the next look-up to
             // 6.
             EXPECT_EQ(c.act().floorchecktimer, 6);
         }},
        {"the fall speed is capped after the step", "fall",
         [](cmdctx& c) {
             // Far enough up that a step of more than 6000 still ends above the floor.
             c.spr().locz = -40000;
             c.spr().velz = 6100;
         },
         [](cmdctx& c) {
             // The step uses the uncapped speed 6100 + 176 = 6276; only afterwards is the speed
             // cut to 6144.
             EXPECT_EQ(c.spr().locz, -40000 + 6276);
             EXPECT_EQ(c.spr().velz, 6144);
         }},
        {"under water a sixth of gravity", "fall", [](cmdctx& c) { c.spr().locz = -10000; },
         [](cmdctx& c) { EXPECT_EQ(c.spr().velz, 29); }, 3100, &probeworld::underwater},
        {"under a space ceiling a sixth of gravity", "fall", [](cmdctx& c) { c.spr().locz = -10000; },
         [](cmdctx& c) { EXPECT_EQ(c.spr().velz, 29); }, 3100, &probeworld::spaceceil},
        {"over a space floor no gravity", "fall", [](cmdctx& c) { c.spr().locz = -10000; },
         [](cmdctx& c) {
             // The speed stays at 0, so the sprite hangs where it is.
             EXPECT_EQ(c.spr().velz, 0);
             EXPECT_EQ(c.spr().locz, -10000);
         },
         3100, &probeworld::spacefloor},
        {"the floor look-up waits for its timer", "fall",
         [](cmdctx& c) {
             c.spr().locz = -10000;
             c.act().floorchecktimer = 3;
             c.act().floorheight = -9900;   // stale: the sprite lands on it
         },
         [](cmdctx& c) {
             EXPECT_EQ(c.act().floorchecktimer, 2);
             // With the timer running the stored floor is believed, and the sprite is set 256
             // above it, at -10156, although the real floor is far below.
             EXPECT_EQ(c.spr().locz, -9900 - 256);
         }},
        {"on a sloped floor the look-up runs every tic", "fall",
         [](cmdctx& c) {
             c.spr().locz = -10000;
             c.act().floorchecktimer = 3;
             c.act().floorheight = -9900;
             // The same stale floor as in the row above, but the slope forces a new look-up, so
             // the sprite falls on to -9824.
             sectortab[c.spr().sector].floorflags |= SECTOR_SLOPED;
         },
         [](cmdctx& c) {
             EXPECT_EQ(c.act().floorchecktimer, 6);
             EXPECT_EQ(c.spr().locz, -10000 + 176);
         }},
        {"landing", "fall", [](cmdctx& c) { c.spr().velz = 1000; },
         [](cmdctx& c) {
             EXPECT_EQ(c.spr().locz, -256);
             EXPECT_EQ(c.spr().velz, 0);
         }},
        {"landing on a water surface sinks", "fall", [](cmdctx& c) { c.spr().velz = 1000; },
         [](cmdctx& c) {
             // On water the sprite goes 6144 below the usual resting height and keeps its speed,
             // where a dry floor would set it to 0.
             EXPECT_EQ(c.spr().locz, -256 + 6144);
             EXPECT_EQ(c.spr().velz, 1000);
         },
         3100, &probeworld::water},
        {"a hard landing bursts a weak enemy", "fall",
         [](cmdctx& c) {
             c.spr().velz = 3085;
             c.spr().extravalue = 1;
         },
         [](cmdctx& c) {
             // The landing is recorded as a pending hit with its own hit tile; this run does not
             // subtract it from the strength.
             EXPECT_EQ(c.act().hittile, 2595);
             EXPECT_EQ(c.act().pendingdamage, 1);
             EXPECT_EQ(c.spr().velz, 0);
             EXPECT_EQ(count_children((int16_t)c.s, 1226), 1);   // the splat
             EXPECT_EQ(count_children(1, 2286), 15);             // guts from the player's sprite
         },
         3200},
        {"a hard landing at palette 1 only hurts", "fall",
         [](cmdctx& c) {
             c.spr().velz = 3085;
             c.spr().extravalue = 1;
             // Only the palette differs from the row before, so the missing splat is due to it
             // alone.
             c.spr().palette = 1;
         },
         [](cmdctx& c) {
             EXPECT_EQ(c.act().pendingdamage, 1);
             EXPECT_EQ(count_children((int16_t)c.s, 1226), 0);
         },
         3200},
        {"a living player sprite does not burst", "fall",
         [](cmdctx& c) {
             c.spr().velz = 3085;
             c.spr().extravalue = 1;
             // A player sprite that is its own parent is still judged and hurt, but leaves no
             // splat.
             c.spr().parent = (int16_t)c.s;
         },
         [](cmdctx& c) {
             EXPECT_EQ(c.act().pendingdamage, 1);
             EXPECT_EQ(count_children((int16_t)c.s, 1226), 0);
         },
         1405},
        {"a player sprite without a parent is not judged", "fall",
         [](cmdctx& c) {
             c.spr().velz = 3085;
             c.spr().extravalue = 1;
             c.spr().parent = -1;
         },
         [](cmdctx& c) {
             // Here -1 means that no hit is pending. The landing itself still happens, as the
             // speed of 0 shows.
             EXPECT_EQ(c.act().pendingdamage, -1);
             EXPECT_EQ(c.spr().velz, 0);
         },
         1405},
        {"a strong enemy thuds: pushed out of a near wall", "fall",
         [](cmdctx& c) {
             // The strength stays at its starting 10, so this fast landing does not hurt the
             // enemy; it only pushes it at least 128 away from the wall.
             c.spr().velz = 4000;
             c.spr().locx = 40;   // 40 from the room's west wall
         },
         [](cmdctx& c) {
             EXPECT_EQ(c.act().pendingdamage, -1);
             EXPECT_EQ(c.spr().velz, 0);
             EXPECT_GE(c.spr().locx, 128);
         },
         3200},
        {"a slow landing is no thud", "fall",
         [](cmdctx& c) {
             // The position doubles as the signal: a sprite still at 40 was not pushed, so there
             // was no thud.
             c.spr().velz = 2048;
             c.spr().locx = 40;
         },
         [](cmdctx& c) { EXPECT_EQ(c.spr().locx, 40); }, 3200},
        {"no thud on a water surface", "fall",
         [](cmdctx& c) {
             c.spr().velz = 4000;
             // The water sector lies in cell 1, so the offset of 40 from the wall is counted from
             // that cell's west edge.
             c.spr().locx = cellx(1) + 40;
         },
         [](cmdctx& c) { EXPECT_EQ(c.spr().locx, cellx(1) + 40); }, 3200, &probeworld::water},
        {"a plain actor lands softly at any speed", "fall",
         [](cmdctx& c) {
             // Faster than the thud row and with strength 0, yet neither hurt nor pushed, since
             // the tile is not an enemy.
             c.spr().velz = 5000;
             c.spr().extravalue = 0;
             c.spr().locx = 40;
         },
         [](cmdctx& c) {
             EXPECT_EQ(c.act().pendingdamage, -1);
             EXPECT_EQ(c.spr().locx, 40);
         }},
    };
    for (const cmdcase& c : cases) run_case(c);
}

}  // namespace
