// Every condition of the script language against a table of situations. Each
// row compiles a one-line probe actor, `if<condition> debug 1 else debug 0`,
// places it in the probe world, runs it for one tic and reads its answer
// from the log; some rows then check what the condition changed.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "game/interp_fixture.h"
#include "hud/hud_layers.h"
#include "shell/inputrec.h"
#include "sound/soundglue.h"

using namespace interptest;

namespace {

// Selects the tile and the script head of the probe. ENEMY uses the same tile as PLAIN and differs
// only in being compiled as a useractor.
enum probekind { PLAIN, ENEMY, PLAYERSPRITE, INVENTORY };

// What a row's setup and check work on. The accessors read the global tables at each call, so one
// context serves both before and after the run.
struct probectx {
    int s;      // the probe sprite
    int ps;     // the player's sprite
    // Gives rows the sector numbers of the world, as the decoy row needs to place a further sprite
    // in the room.
    const probeworld& w;
    spriterec& spr() const { return spritetab[s]; }
    actorrec& act() const { return actortab[s]; }
    // Fixed to player 0, the player that run_case passes to the script.
    playerrec& player() const { return playertab[0]; }
    spriterec& pspr() const { return spritetab[ps]; }
};
using probefn = std::function<void(probectx&)>;

// One row of a table. Name, condition and expected answer are enough for a plain actor in the
// room; the other fields have defaults.
struct probecase {
    std::string name;
    std::string cond;
    // Selects the branch that must log: 1 for the condition's own branch, 0 for its else.
    bool expected;
    probefn setup = nullptr;
    probefn check = nullptr;
    probekind kind = PLAIN;
    // Names a member of probeworld; run_case turns it into a sector number and derives the probe's
    // position from it.
    int probeworld::*sector = &probeworld::room;
    // Passed to the script as the player's distance, whatever the real positions are, so a row can
    // test a distance limit without moving a sprite.
    int32_t dist = 5000;
};

// Records and labels that the probes name.
const char* const probedefs =
    "action AACT 0 1 1 1 1\n"
    "move MMOV 100 0\n"
    "ai AIA AACT MMOV 0\n";

// ENEMY falls to the default on purpose: tile 3100 becomes an enemy through its useractor head,
// not through its number.
int16_t probe_tile(probekind k) {
    switch (k) {
    case PLAYERSPRITE: return 1405;
    case INVENTORY: return 53;
    default: return 3100;
    }
}

// Valid only once the row's script is compiled and only for names in probedefs, since the found
// index is used unchecked.
int32_t label(const char* name) { return labelvalues[find_script_label(name)]; }

// Supplies the row runner; the tests below differ only in their tables and in how some of them
// build their rows.
class Conditions : public InterpTest {
protected:
    // Compiles the probe, builds its world, runs one tic and compares the logged answer. Both
    // branches log something, so a script that stops early fails instead of passing as false.
    void run_case(const probecase& c) {
        SCOPED_TRACE(c.name + " [" + c.cond + "]");
        // Hooks, options and inputs changed by one row must not reach the next, which shares this
        // fixture object.
        reset_state();
        int16_t tile = probe_tile(c.kind);
        std::string head = c.kind == ENEMY ? "useractor 1 " : "actor ";
        // The condition text already contains its "if". The 10 is the probe's strength, on which
        // the ifstrength and ifhitweapon rows depend.
        compile(std::string(probedefs) + head + std::to_string(tile) + " 10 " + c.cond +
                " debug 1 else debug 0 enda\n");
        int sect = w.*c.sector;
        // Sectors numbered below walled sit in the cell of their own number; from walled on they
        // are placed in cell 9.
        int32_t x = cellx(sect < w.walled ? sect : 9) + 2048;
        // The two walled sectors share cell 9, one on each side of a wall, so their probes stand
        // at 1024 and 3072 instead of the middle at 2048.
        if (sect == w.walled) x = cellx(9) + 1024;
        if (sect == w.walledeast) x = cellx(9) + 3072;
        // Added before the player, so the probe gets slot 0 and the player's sprite slot 1.
        // CanShootTarget asserts both numbers.
        int s = b.add_sprite(sect, x, 2048, 0, tile, 1);
        int ps = add_player();
        load(ps);
        probectx ctx{s, ps, w};
        // Setup has to follow load, so that its changes are made to the world the script will see.
        if (c.setup) c.setup(ctx);
        // Drops whatever compiling, loading or setup logged, leaving only the answer of the run.
        logged.clear();
        run_actor_script(s, 0, c.dist);
        // Comparing the whole list also catches a missing answer or a second one.
        EXPECT_EQ(debug_values(), std::vector<long>{c.expected ? 1 : 0});
        if (c.check) c.check(ctx);
        // Some rows allocate or remove sprites, so the lists are verified after each of them.
        EXPECT_EQ(check_sprite_lists(), 0);
    }
};

// Moves the player (record and sprite) to (x, y) at floor level in its sector.
void place_player(probectx& c, int32_t x, int32_t y) {
    // The sprite is put at floor height 0, while the player record below gets a height of its own.
    move_sprite_to(c.ps, x, y, 0);
    c.player().locx = x;
    c.player().locy = y;
    // The record's height lies above the floor: up is negative, and 9728 is 38 * 256.
    c.player().locz = -9728;
    // Taken from the sprite after it has moved, so record and sprite agree on the sector.
    c.player().cursector = c.pspr().sector;
}

// Conditions answered from the actor's own record, the game options or the random generator. Where
// a limit matters, rows stand on both sides of it: ifcount 5 holds at 5 and fails at 4, ifstrength
// 10 holds at 10 and fails at 11.
TEST_F(Conditions, OnTheActor) {
    // For ifnotmoving the top two bits of moveresult decide: 0x4000 is a mere change of sector and
    // counts as moving, while 0x8000 (wall) and 0xC000 (sprite) do not. A homesector of 0 is a
    // real home, so "no home" cannot be tested as zero.
    const probecase cases[] = {
        {"ai set", "ifai AIA", true, [](probectx& c) { c.act().aipointer = label("AIA"); }},
        {"ai other", "ifai AIA", false, [](probectx& c) { c.act().aipointer = 0; }},
        {"no ai", "ifai 0", true},
        {"action set", "ifaction AACT", true, [](probectx& c) { c.act().actionpointer = label("AACT"); }},
        {"no action", "ifaction 0", true},
        {"move set", "ifmove MMOV", true, [](probectx& c) { c.act().movepointer = label("MMOV"); }},
        {"move other", "ifmove MMOV", false},
        {"action count reached", "ifactioncount 3", true, [](probectx& c) { c.act().actioncount = 3; }},
        {"action count below", "ifactioncount 3", false, [](probectx& c) { c.act().actioncount = 2; }},
        {"count reached", "ifcount 5", true, [](probectx& c) { c.act().counter = 5; }},
        {"count above", "ifcount 5", true, [](probectx& c) { c.act().counter = 900; }},
        {"count below", "ifcount 5", false, [](probectx& c) { c.act().counter = 4; }},
        {"own tile", "ifactor 3100", true},
        {"other tile", "ifactor 3101", false},
        {"strength equal", "ifstrength 10", true},
        {"strength below", "ifstrength 10", true, [](probectx& c) { c.spr().extravalue = -5; }},
        {"strength above", "ifstrength 10", false, [](probectx& c) { c.spr().extravalue = 11; }},
        {"palette", "ifspritepal 21", true, [](probectx& c) { c.spr().palette = 21; }},
        {"other palette", "ifspritepal 21", false},
        {"enemy at 0 is not dead", "ifdead", false, [](probectx& c) { c.spr().extravalue = 0; },
         nullptr, ENEMY},
        {"enemy below 0 is dead", "ifdead", true, [](probectx& c) { c.spr().extravalue = -1; }, nullptr, ENEMY},
        {"player sprite at 0 is dead", "ifdead", true, [](probectx& c) { c.spr().extravalue = 0; }, nullptr,
         PLAYERSPRITE},
        {"player sprite at 1 lives", "ifdead", false, [](probectx& c) { c.spr().extravalue = 1; }, nullptr,
         PLAYERSPRITE},
        {"pending hit is taken", "ifhitweapon", true,
         [](probectx& c) {
             // Four of the ten points of strength, so the check expects 6.
             c.act().pendingdamage = 4;
             c.act().hittile = 1670;
         },
         [](probectx& c) {
             EXPECT_EQ(c.spr().extravalue, 6);
             // Back at -1, the value for no pending hit, so the same hit is not taken again in the
             // next tic.
             EXPECT_EQ(c.act().pendingdamage, -1);
         }},
        {"no pending hit", "ifhitweapon", false, nullptr,
         [](probectx& c) { EXPECT_EQ(c.spr().extravalue, 10); }},
        {"hit tile", "ifwasweapon 1670", true, [](probectx& c) { c.act().hittile = 1670; }},
        {"other hit tile", "ifwasweapon 1670", false, [](probectx& c) { c.act().hittile = 2605; }},
        {"spawned by", "ifspawnedby 3001", true, [](probectx& c) { c.act().hittile = 3001; }},
        {"moved freely", "ifnotmoving", false, [](probectx& c) { c.act().moveresult = 0; }},
        {"only changed sector", "ifnotmoving", false, [](probectx& c) { c.act().moveresult = 0x4000 + 3; }},
        {"hit a wall", "ifnotmoving", true, [](probectx& c) { c.act().moveresult = (int16_t)(0x8000 + 7); }},
        {"hit a sprite", "ifnotmoving", true, [](probectx& c) { c.act().moveresult = (int16_t)(0xC000 + 9); }},
        {"no home sector", "ifactornotstayput", true},
        {"home sector", "ifactornotstayput", false, [](probectx& c) { c.act().homesector = 0; }},
        {"rnd 255 always", "ifrnd 255", true},
        {"rnd -1 never", "ifrnd -1", false},
        {"enemy respawns with monsters", "ifrespawn", true,
         [](probectx&) { gameoptions.activemonsterrespawn = 1; }, nullptr, ENEMY},
        {"enemy ignores item respawn", "ifrespawn", false,
         [](probectx&) { gameoptions.activeitemrespawn = gameoptions.activeinventoryrespawn = 1; }, nullptr,
         ENEMY},
        {"inventory respawns with inventory", "ifrespawn", true,
         [](probectx&) { gameoptions.activeinventoryrespawn = 1; }, nullptr, INVENTORY},
        {"inventory ignores item respawn", "ifrespawn", false, [](probectx&) { gameoptions.activeitemrespawn = 1; },
         nullptr, INVENTORY},
        {"item respawns with items", "ifrespawn", true, [](probectx&) { gameoptions.activeitemrespawn = 1; }},
        {"item ignores monster respawn", "ifrespawn", false,
         [](probectx&) { gameoptions.activemonsterrespawn = 1; }},
    };
    for (const probecase& c : cases) run_case(c);
}

TEST_F(Conditions, RandomDrawsOneNumberPerTest) {
    // the answer for every value of the top byte, and the generator stepped once
    for (uint32_t seed : {1u, 777u, 123456789u, 0xFFFFFFFFu}) {
        // The same step the generator makes, wrapping at 32 bits. Seed 0xFFFFFFFF wraps to
        // 4267382676.
        uint32_t next = seed * 27584621u + 1u;
        // The top byte of the state, 0 to 255. Seed 1 gives 27584622, whose top byte is 1; seed
        // 0xFFFFFFFF gives 254.
        int top = (int)((next >> 16) >> 8);
        // The first two values straddle the limit: 255 - top is the smallest number that passes
        // and 254 - top just fails. For top 1 these are 254 and 253. The ends 0 and 255 are added
        // to them.
        for (int n : {255 - top, 254 - top, 0, 255}) {
            // With top 1 and n 254 this is 1 >= 1, true; with n 253 it is 1 >= 2, false.
            bool expected = top >= 255 - n;
            // The seed is set in setup, right before the run, so nothing earlier in run_case can
            // use up a number. The check then finds exactly one step taken.
            probecase c{"seed " + std::to_string(seed), "ifrnd " + std::to_string(n), expected,
                        [seed](probectx&) { gamerandstate = seed; },
                        [next](probectx&) { EXPECT_EQ(gamerandstate, next); }};
            run_case(c);
        }
    }
}

// The answer depends on the height of the sector, and being squished has side effects: a quote for
// the player and a full stop for an enemy. The row with clipping follows the one that hooks it
// off, so it relies on run_case undoing that hook.
TEST_F(Conditions, Squished) {
    const probecase cases[] = {
        {"low sector", "ifsquished", true, nullptr,
         [](probectx& c) {
             // A squished actor shows its player quote 10 for 100 counts.
             EXPECT_EQ(c.player().quotenumber, 10);
             EXPECT_EQ(c.player().quotetimer, 100);
             EXPECT_EQ(redrawstatusbar, 1);   // the quote changed
         },
         PLAIN, &probeworld::low},
        {"tall room", "ifsquished", false, nullptr,
         [](probectx& c) { EXPECT_EQ(c.player().quotenumber, 0); }},
        {"low sector of lotag 23", "ifsquished", false, nullptr, nullptr, PLAIN, &probeworld::lotag23},
        {"enemy stops", "ifsquished", true, [](probectx& c) { c.spr().velx = 300; },
         [](probectx& c) { EXPECT_EQ(c.spr().velx, 0); }, ENEMY, &probeworld::low},
        {"palette 1 under 8192 takes a hit instead", "ifsquished", false,
         [](probectx& c) { c.spr().palette = 1; },
         [](probectx& c) {
             // At palette 1 the lower limit becomes a pending hit; the condition itself still
             // answers false.
             EXPECT_EQ(c.act().hittile, 2595);
             EXPECT_EQ(c.act().pendingdamage, 1);
         },
         PLAIN, &probeworld::lowish},
        {"palette 0 under 8192 is fine", "ifsquished", false, nullptr,
         [](probectx& c) { EXPECT_EQ(c.act().pendingdamage, -1); }, PLAIN, &probeworld::lowish},
        {"kill message stays", "ifsquished", true,
         [](probectx& c) {
             // Quote 115 with its time partly run down: a new quote would change the number to 10
             // and the timer to 100.
             c.player().quotenumber = 115;
             c.player().quotetimer = 40;
         },
         [](probectx& c) {
             EXPECT_EQ(c.player().quotenumber, 115);
             EXPECT_EQ(c.player().quotetimer, 40);
         },
         PLAIN, &probeworld::low},
        {"no quote with messages off", "ifsquished", true, [](probectx&) { gameoptions.showmessages = 0; },
         [](probectx& c) { EXPECT_EQ(c.player().quotenumber, 0); }, PLAIN, &probeworld::low},
        {"player sprite walking through walls", "ifsquished", false,
         [](probectx&) { hook_script_noclipping = [] { return true; }; }, nullptr, PLAYERSPRITE, &probeworld::low},
        {"player sprite with clipping", "ifsquished", true, nullptr, nullptr, PLAYERSPRITE, &probeworld::low},
    };
    for (const probecase& c : cases) {
        // Both flags are globals, cleared before the row so that the 1 expected by the first row
        // can only come from its own run.
        redrawstatusbar = redrawborder = 0;
        run_case(c);
    }
}

TEST_F(Conditions, OnThePlace) {
    // Distances in the script count in units of 256. iffloordistl 4 reaches 4 * 256 = 1024 and
    // includes it, so -1025 fails. ifgapzl is strict: the room's 16384 / 256 = 64 is not below 64.
    // The water's reach ends just short of 8192.
    const probecase cases[] = {
        {"on a water surface", "ifonwater", true, nullptr, nullptr, PLAIN, &probeworld::water},
        {"high over a water surface", "ifonwater", false, [](probectx& c) { c.spr().locz = -8192; }, nullptr,
         PLAIN, &probeworld::water},
        {"just within reach of the water", "ifonwater", true, [](probectx& c) { c.spr().locz = -8191; }, nullptr,
         PLAIN, &probeworld::water},
        {"dry floor", "ifonwater", false},
        {"under water", "ifinwater", true, nullptr, nullptr, PLAIN, &probeworld::underwater},
        {"not under water", "ifinwater", false, nullptr, nullptr, PLAIN, &probeworld::water},
        {"sky ceiling", "ifoutside", true, nullptr, nullptr, PLAIN, &probeworld::sky},
        {"plain ceiling", "ifoutside", false},
        {"space ceiling", "ifinspace", true, nullptr, nullptr, PLAIN, &probeworld::spaceceil},
        {"sky of another tile", "ifinspace", false, nullptr, nullptr, PLAIN, &probeworld::sky},
        {"space tile at another palette", "ifinspace", false,
         [](probectx& c) { sectortab[c.spr().sector].ceilpalette = 3; }, nullptr, PLAIN, &probeworld::spaceceil},
        {"space floor", "ifinouterspace", true, nullptr, nullptr, PLAIN, &probeworld::spacefloor},
        {"space ceiling is not a space floor", "ifinouterspace", false, nullptr, nullptr, PLAIN,
         &probeworld::spaceceil},
        {"floor within 4", "iffloordistl 4", true, [](probectx& c) { c.spr().locz = -1024; }},
        {"floor beyond 4", "iffloordistl 4", false, [](probectx& c) { c.spr().locz = -1025; }},
        {"ceiling within 4", "ifceilingdistl 4", true, [](probectx& c) { c.spr().locz = -16384 + 1024; }},
        {"ceiling beyond 4", "ifceilingdistl 4", false, [](probectx& c) { c.spr().locz = -16384 + 1025; }},
        {"gap of 64 is not below 64", "ifgapzl 64", false},
        {"gap below 64", "ifgapzl 64", true, nullptr, nullptr, PLAIN, &probeworld::low},
        {"gap from the actor's heights", "ifgapzl 9", true,
         [](probectx& c) {
             // The gap is taken from the actor's stored heights, not from the sector: 2048 / 256 =
             // 8, which is below 9, though the room itself is 64 high.
             c.act().floorheight = 0;
             c.act().ceilheight = -2048;
         }},
        {"far from walls", "ifawayfromwall", true},
        {"near a wall", "ifawayfromwall", false, [](probectx& c) { move_sprite_to(c.s, 100, 2048, 0); }},
    };
    for (const probecase& c : cases) run_case(c);
}

// Both distance conditions are strict, so at exactly 1000 neither holds. As a side effect a
// distance above 16384 starts a sleep count of 1536 unless one is already running; the tic then
// takes one off, hence 1535.
TEST_F(Conditions, OnThePlayer) {
    // ifangdiffl includes its limit: with the player at angle 0, 100 passes and 101 fails.
    // ifhitspace looks at bit 29 of player 0's input only.
    const probecase cases[] = {
        {"nearer than", "ifpdistl 1000", true, nullptr, nullptr, PLAIN, &probeworld::room, 999},
        {"not nearer than", "ifpdistl 1000", false, nullptr, nullptr, PLAIN, &probeworld::room, 1000},
        {"farther than", "ifpdistg 1000", true, nullptr, nullptr, PLAIN, &probeworld::room, 1001},
        {"not farther than", "ifpdistg 1000", false, nullptr, nullptr, PLAIN, &probeworld::room, 1000},
        {"a far player starts the sleep count", "ifpdistl 1000", false, nullptr,
         [](probectx& c) { EXPECT_EQ(c.act().sleeptimer, 1535); },   // and the tic's sleep step
         PLAIN, &probeworld::room, 16385},
        {"a running sleep count stays", "ifpdistg 1000", true, [](probectx& c) { c.act().sleeptimer = 20; },
         [](probectx& c) { EXPECT_EQ(c.act().sleeptimer, 19); }, PLAIN, &probeworld::room, 20000},
        {"at 16384 no sleep count", "ifpdistg 1000", true, nullptr,
         [](probectx& c) { EXPECT_EQ(c.act().sleeptimer, 0); }, PLAIN, &probeworld::room, 16384},
        {"player health below", "ifphealthl 50", true, [](probectx& c) { c.pspr().extravalue = 49; }},
        {"player health not below", "ifphealthl 50", false, [](probectx& c) { c.pspr().extravalue = 50; }},
        {"angle within", "ifangdiffl 100", true, [](probectx& c) { c.spr().angle = 100; }},
        {"angle beyond", "ifangdiffl 100", false, [](probectx& c) { c.spr().angle = 101; }},
        {"angle within across 0", "ifangdiffl 100", true,
         [](probectx& c) {
             // The short way round crosses 0: 2048 - 2000 + 50 = 98, within 100. A plain
             // subtraction would give 1950 and fail.
             c.player().angle = 2000;
             c.spr().angle = 50;
         }},
        {"angle beyond, the other way", "ifangdiffl 100", false, [](probectx& c) { c.spr().angle = 1900; }},
        {"two players", "ifmultiplayer", true, [](probectx&) { gameoptions.gameplayercount = 2; }},
        {"one player", "ifmultiplayer", false},
        {"use pressed", "ifhitspace", true, [](probectx&) { ticinputs[0].buttons = 1u << 29; }},
        {"other buttons", "ifhitspace", false, [](probectx&) { ticinputs[0].buttons = ~(1u << 29); }},
        {"use pressed by another player", "ifhitspace", false, [](probectx&) { ticinputs[1].buttons = 1u << 29; }},
        {"no sound playing", "ifnosounds", true},
        // the simulation's own account of sounds, never this machine's voices
        {"a sound started at the sprite", "ifnosounds", false,
         [](probectx& c) { account_sprite_sound(40, (int16_t)c.s); }},
        {"a sound started at another sprite", "ifnosounds", true,
         [](probectx& c) { account_sprite_sound(40, (int16_t)c.ps); }},
        {"the sprite's sound halted", "ifnosounds", true,
         [](probectx& c) {
             account_sprite_sound(40, (int16_t)c.s);
             // Halting must take the sound out of the account again; without it this row would
             // match the first sound row and answer false.
             halt_sound_of_sprite(40, (int16_t)c.s);
         }},
        {"a voice of the sprite on this machine only", "ifnosounds", true,
         [](probectx& c) {
             // The voice is entered by hand, bypassing account_sprite_sound. The answer must not
             // depend on it, since which voices play can differ between machines running the same
             // game.
             soundslots[40].voicecount = 1;
             soundvoices[40][0].sprite = (int16_t)c.s;
         }},
        {"sound 0 does not count", "ifnosounds", true,
         [](probectx& c) { account_sprite_sound(0, (int16_t)c.s); }},
    };
    for (const probecase& c : cases) run_case(c);
}

// Being seen has effects beyond the answer: the actor stores where it saw its target and its sleep
// count is started. Rows that do not see check that the count stays at 0.
TEST_F(Conditions, Sight) {
    const probecase cases[] = {
        {"sees the player", "ifcansee", true, nullptr,
         [](probectx& c) {
             // The position stored is that of the player's sprite, here the thing that was seen.
             EXPECT_EQ(c.act().lastseenx, c.pspr().locx);
             EXPECT_EQ(c.act().lastseeny, c.pspr().locy);
             EXPECT_EQ(c.act().sleeptimer, 1535);   // set, then the tic's sleep step
         }},
        {"a wall between, no search this tic", "ifcansee", false,
         [](probectx& c) {
             // The probe stands in the east half of cell 9, and this puts the player in the west
             // half, behind the wall.
             place_player(c, cellx(9) + 1024, 2048);
             c.act().counter = 5;   // the dodge-point search runs only when counter & 63 is 0
         },
         [](probectx& c) { EXPECT_EQ(c.act().sleeptimer, 0); }, PLAIN, &probeworld::walledeast},
        {"sees the decoy", "ifcansee", true,
         [](probectx& c) {
             // A sprite joins the sector list and the status list through separate calls, and the
             // second result is not kept. Both calls must therefore hand out the same slot for the
             // decoy to be complete.
             int d = alloc_sprite_in_sector(c.w.room);
             alloc_sprite_in_status(5);
             spritetab[d].locx = 3000;
             spritetab[d].locy = 3000;
             spritetab[d].locz = -4096;
             // From here on the decoy is what the actor looks for, so the stored position must be
             // 3000, 3000 and not the player's.
             c.player().holosprite = (int16_t)d;
         },
         [](probectx& c) {
             EXPECT_EQ(c.act().lastseenx, 3000);
             EXPECT_EQ(c.act().lastseeny, 3000);
         }},
        {"a decoy slot out of range falls back to the player", "ifcansee", true,
         [](probectx& c) { c.player().holosprite = 5000; },
         [](probectx& c) { EXPECT_EQ(c.act().lastseenx, c.pspr().locx); }},
        {"no player sprite", "ifcansee", false, [](probectx& c) { c.player().spriteindex = -1; }},
        {"the player's sprite slot is free", "ifcanseetarget", false, [](probectx& c) { remove_sprite(c.ps); }},
        {"target in sight", "ifcanseetarget", true, nullptr,
         [](probectx& c) { EXPECT_EQ(c.act().sleeptimer, 1535); }},
        {"target behind a wall", "ifcanseetarget", false,
         [](probectx& c) { place_player(c, cellx(9) + 1024, 2048); },
         [](probectx& c) { EXPECT_EQ(c.act().sleeptimer, 0); }, PLAIN, &probeworld::walledeast},
        {"point-blank", "ifcanshoottarget", true, nullptr, nullptr, PLAIN, &probeworld::room, 1024},
        {"without a shot probe: never beyond point-blank", "ifcanshoottarget", false,
         [](probectx&) { hook_script_probe_sprite_hit_target = nullptr; }, nullptr, PLAIN, &probeworld::room, 1025},
    };
    for (const probecase& c : cases) run_case(c);
}

// The shot probe: distance and met sprite per call, in call order.
struct proberesult {
    // Returned by the probe as the distance to what it met.
    int32_t dist;
    // The sprite that was met, or -1 for none.
    int16_t hit;
};
// Answers still to be given, used up from the front, one per call.
std::vector<proberesult> probes;
// The angle the sprite had at each call, which shows how many probes were made and in which
// directions.
std::vector<int16_t> probeangles;
// Takes the place of the game's probe through its hook. It gives prepared answers in order and
// keeps its state in the two globals above, because its arguments are just the sprite and the hit.
int32_t recorded_probe(int16_t sprite, int16_t* hit) {
    // The angle has to be noted during the call, since the condition turns the sprite for a side
    // probe and turns it back afterwards.
    probeangles.push_back(spritetab[sprite].angle);
    // When the answers run out it returns -1 and no sprite. The angle is already recorded, so an
    // unplanned extra call still shows up in the comparison.
    proberesult r = probes.empty() ? proberesult{-1, -1} : probes.front();
    if (!probes.empty()) probes.erase(probes.begin());
    *hit = r.hit;
    return r.dist;
}

TEST_F(Conditions, CanShootTarget) {
    // In the probe world the probe is sprite 0 (its own tile) and the player's sprite is sprite 1.
    constexpr int16_t OWN = 0, PLAYER = 1, NOTHING = -1;
    // Describes one exchange with the probe: the answers it gives, the outcome, and the angles at
    // which it must be asked.
    struct shotcase {
        const char* name;
        probekind kind;
        // Together with the kind this decides the size: only an enemy above 56 counts as large.
        uint8_t xscale;
        std::vector<proberesult> results;   // straight, +offset, -offset
        bool expected;
        std::vector<int16_t> angles;        // the angles probed (the sprite faces 512)
    };
    // Small shooters probe 16 to each side (528 and 496), large enemies 48 (560 and 464). A probe
    // stopped at 768 or less fails, but a large enemy's straight probe needs more than 3084.
    // Meeting nothing straight ahead ends the test with true, and meeting the shooter's own tile
    // ends it with false at any distance.
    const shotcase cases[] = {
        {"straight probe meets nothing", PLAIN, 32, {{400, NOTHING}}, true, {512}},
        {"all clear beyond 768", PLAIN, 32, {{800, PLAYER}, {800, PLAYER}, {800, PLAYER}}, true, {512, 528, 496}},
        {"straight probe too short", PLAIN, 32, {{768, PLAYER}}, false, {512}},
        {"a friend in the way", PLAIN, 32, {{5000, OWN}}, false, {512}},
        {"side probe short", PLAIN, 32, {{800, PLAYER}, {700, NOTHING}}, false, {512, 528}},
        {"a friend to the other side", PLAIN, 32, {{800, PLAYER}, {800, PLAYER}, {9000, OWN}}, false,
         {512, 528, 496}},
        {"large enemy needs 3084 straight", ENEMY, 57, {{3000, PLAYER}}, false, {512}},
        {"large enemy, third probe held to 768", ENEMY, 57, {{3085, PLAYER}, {3085, PLAYER}, {769, PLAYER}}, true,
         {512, 560, 464}},
        {"enemy at 56 is small", ENEMY, 56, {{800, PLAYER}, {800, PLAYER}, {800, PLAYER}}, true, {512, 528, 496}},
        {"large plain actor is small", PLAIN, 57, {{800, PLAYER}, {800, PLAYER}, {800, PLAYER}}, true,
         {512, 528, 496}},
    };
    for (const shotcase& sc : cases) {
        // Refilled for each row, which also drops answers the previous row left over.
        probes = sc.results;
        probeangles.clear();
        // The lambdas hold the row by reference; that works because run_case calls them before
        // this turn of the loop ends.
        probecase c{sc.name, "ifcanshoottarget", sc.expected,
                    [&sc](probectx& ctx) {
                        // The OWN and PLAYER answers are fixed slot numbers and mean nothing
                        // unless the sprites really have them. A failed ASSERT leaves only this
                        // lambda, so the script still runs after it.
                        ASSERT_EQ(ctx.s, 0);
                        ASSERT_EQ(ctx.ps, 1);
                        ctx.spr().xscale = sc.xscale;
                        // The facing from which the expected angles are counted.
                        ctx.spr().angle = 512;
                        // Hooked here and not before the loop, because run_case resets the state
                        // first.
                        hook_script_probe_sprite_hit_target = recorded_probe;
                    },
                    [&sc](probectx& ctx) {
                        // Compares number, order and direction of the probes, so a test that
                        // should stop early is caught if it goes on.
                        EXPECT_EQ(probeangles, sc.angles);
                        EXPECT_EQ(ctx.spr().angle, 512);   // restored after each probe
                    },
                    sc.kind, &probeworld::room, 5000};
        // The distance of 5000 is beyond the point-blank 1024, so the condition has to ask the
        // probe.
        run_case(c);
    }
}

// ifp takes flag bits and holds if any of the given flags applies. The speed flags read velx of
// the sprite that runs the script, not of the player's sprite, so those rows set it on the probe.
TEST_F(Conditions, PlayerFlags) {
    // Limits are tested on both sides: a jump counts from 349, walking starts at speed 8 and
    // "above" needs more than 48 * 256 = 12288. The value 384 asks for both backward flags, 128
    // and 256, at once.
    const probecase cases[] = {
        {"crouching on the ground", "ifp 8", true, [](probectx&) { ticinputs[0].buttons = 1u << 1; }},
        {"crouch key in the air", "ifp 8", false,
         [](probectx& c) {
             ticinputs[0].buttons = 1u << 1;
             // The crouch button is held, as in the row before, so the false answer is due to
             // being off the ground.
             c.player().onground = 0;
         }},
        {"falling fast", "ifp 16", true,
         [](probectx& c) {
             // Falling needs both: off the ground and a speed above 2048.
             c.player().onground = 0;
             c.player().velz = 2049;
         }},
        {"falling slowly", "ifp 16", false,
         [](probectx& c) {
             c.player().onground = 0;
             c.player().velz = 2048;
         }},
        {"jumping", "ifp 32", true, [](probectx& c) { c.player().jumpcounter = 349; }},
        {"early in a jump", "ifp 32", false, [](probectx& c) { c.player().jumpcounter = 348; }},
        {"standing: speed 0", "ifp 1", true},
        {"standing: speed 7", "ifp 1", true, [](probectx& c) { c.spr().velx = 7; }},
        {"standing: speed 8 walks", "ifp 1", false, [](probectx& c) { c.spr().velx = 8; }},
        {"standing: speed -1 is not standing", "ifp 1", false, [](probectx& c) { c.spr().velx = -1; }},
        {"walking", "ifp 2", true, [](probectx& c) { c.spr().velx = 8; }},
        {"walking with run held runs", "ifp 2", false,
         [](probectx& c) {
             c.spr().velx = 8;
             // Bit 5 is the run button. At the same speed it turns walking into running, so flag 2
             // no longer applies.
             ticinputs[0].buttons = 1u << 5;
         }},
        {"running", "ifp 4", true,
         [](probectx& c) {
             c.spr().velx = 200;
             ticinputs[0].buttons = 1u << 5;
         }},
        {"player above", "ifp 64", true, [](probectx& c) { c.player().locz = -12289; }},
        {"player not far enough above", "ifp 64", false, [](probectx& c) { c.player().locz = -12288; }},
        {"walking backward", "ifp 128", true, [](probectx& c) { c.spr().velx = -8; }},
        {"running backward", "ifp 256", true,
         [](probectx& c) {
             c.spr().velx = -8;
             ticinputs[0].buttons = 1u << 5;
         }},
        {"backward at -7", "ifp 384", false, [](probectx& c) { c.spr().velx = -7; }},
        {"kicking", "ifp 512", true, [](probectx& c) { c.player().quickkickcounter = 1; }},
        {"punching", "ifp 512", true,
         [](probectx& c) {
             // Flag 512 covers the kick and weapon 0 in use. The next row changes only the weapon,
             // to 1, and the flag is gone.
             c.player().heldweapon = 0;
             c.player().weaponframe = 1;
         }},
        {"firing another weapon", "ifp 512", false,
         [](probectx& c) {
             c.player().heldweapon = 1;
             c.player().weaponframe = 1;
         }},
        {"shrunk", "ifp 1024", true, [](probectx& c) { c.pspr().xscale = 31; }},
        {"not shrunk at 32", "ifp 1024", false, [](probectx& c) { c.pspr().xscale = 32; }},
        {"lift pack on", "ifp 2048", true, [](probectx& c) { c.player().jetpackon = 1; }},
        {"adrenaline running", "ifp 4096", true, [](probectx& c) { c.player().steroids = 399; }},
        {"adrenaline full", "ifp 4096", false, [](probectx& c) { c.player().steroids = 400; }},
        {"on the ground", "ifp 8192", true},
        {"in the air", "ifp 8192", false, [](probectx& c) { c.player().onground = 0; }},
        {"alive and big", "ifp 16384", true},
        {"big but at the end", "ifp 16384", false, [](probectx& c) { c.player().endgametimer = 1; }},
        {"big but dead", "ifp 16384", false, [](probectx& c) { c.pspr().extravalue = 0; }},
        {"dead", "ifp 32768", true, [](probectx& c) { c.pspr().extravalue = 0; }},
        {"alive", "ifp 32768", false},
        {"facing the sprite", "ifp 65536", true},   // player at x 512 faces east, the probe is east of it
        {"facing away", "ifp 65536", false, [](probectx& c) { c.player().angle = 1024; }},
        {"facing just within 127", "ifp 65536", true, [](probectx& c) { c.player().angle = 2048 - 127; }},
        {"facing at 128 is not facing", "ifp 65536", false, [](probectx& c) { c.player().angle = 128; }},
        {"any flag of several", "ifp 1 2048", true},
        {"none of several", "ifp 2 4 2048", false},
        {"a player sprite in a match watches its opponent face it", "ifp 65536", true,
         [](probectx& c) {
             gameoptions.gameplayercount = 2;
             // For a player sprite in a match the other player is asked, so this picks whose
             // facing is judged.
             playerspritetarget = 1;
             playertab[1].locx = c.player().locx + 4000;
             playertab[1].locy = c.player().locy;
             // Player 1 stands 4000 to the east and looks back west, so he faces player 0.
             playertab[1].angle = 1024;   // looks west at player 0
             // Player 0 looks away; if his angle were used, the answer would be false.
             c.player().angle = 1024;     // player 0 looks away
         },
         nullptr, PLAYERSPRITE},
        {"an opponent number out of range", "ifp 65536", false,
         [](probectx&) {
             gameoptions.gameplayercount = 2;
             // A number that fits no player must give false and not index playertab.
             playerspritetarget = 99;
         },
         nullptr, PLAYERSPRITE},
    };
    for (const probecase& c : cases) run_case(c);
}

// For most items the condition means "the amount differs from the given one". Armour is compared
// with maxplayerhealth instead, key cards are tested by the sprite's palette, and item numbers
// without an amount give false.
TEST_F(Conditions, PlayerInventory) {
    // Without a setup the amounts are those of a fresh player: the breather and goggles rows hold
    // because their amounts differ from 100 and 1, and the decoy row fails because its amount is
    // 0.
    const probecase cases[] = {
        {"adrenaline differs", "ifpinventory 0 400", true, [](probectx& c) { c.player().steroids = 399; }},
        {"adrenaline equal", "ifpinventory 0 400", false, [](probectx& c) { c.player().steroids = 400; }},
        {"armour below the cap", "ifpinventory 1 0", true, [](probectx& c) { c.player().armour = 99; }},
        {"armour at the cap, amount ignored", "ifpinventory 1 5", false,
         [](probectx& c) { c.player().armour = (int16_t)maxplayerhealth; }},
        {"breather", "ifpinventory 2 100", true},
        {"decoy", "ifpinventory 3 0", false},
        {"lift pack", "ifpinventory 4 7", true, [](probectx& c) { c.player().jetpack = 8; }},
        {"goggles", "ifpinventory 7 1", true},
        {"medkit", "ifpinventory 9 0", true, [](probectx& c) { c.player().firstaid = 1; }},
        {"boots", "ifpinventory 10 3", false, [](probectx& c) { c.player().boots = 3; }},
        {"blue card held", "ifpinventory 6 0", true, [](probectx& c) { c.player().keycards = 0x1; }},
        {"blue card missing", "ifpinventory 6 0", false, [](probectx& c) { c.player().keycards = 0x6; }},
        {"red card held", "ifpinventory 6 0", true,
         [](probectx& c) {
             c.spr().palette = 21;
             // The sprite's palette chooses the card bit: 0 asks for bit 0x1, 21 for 0x2 and 23
             // for 0x4.
             c.player().keycards = 0x2;
         }},
        {"yellow card held", "ifpinventory 6 0", true,
         [](probectx& c) {
             c.spr().palette = 23;
             c.player().keycards = 0x4;
         }},
        {"a card of another palette", "ifpinventory 6 0", false,
         [](probectx& c) {
             c.spr().palette = 5;
             // All bits are set, so the false answer comes from palette 5 naming no card at all.
             c.player().keycards = 0xFFFF;
         }},
        {"item 5", "ifpinventory 5 1", false},
        {"item 8", "ifpinventory 8 1", false},
        {"item 11", "ifpinventory 11 1", false},
        {"negative item", "ifpinventory -1 1", false},
    };
    for (const probecase& c : cases) run_case(c);
}

// The condition holds only in a match of several players, with a match mode set, for a sprite
// placed by the map whose tile is in the player's list. Each false row breaks one of these and
// keeps the rest. With argument 1 it records the tile instead of looking it up.
TEST_F(Conditions, GotWeaponOnce) {
    // Sets up what the true rows have in common. Rows call it first and then change single values,
    // so their own settings win.
    auto match = [](probectx& c) {
        gameoptions.matchmode = 1;
        gameoptions.gameplayercount = 2;
        // A sprite that is its own parent counts as placed by the map; any other parent means that
        // someone dropped it.
        c.spr().parent = (int16_t)c.s;
    };
    const probecase cases[] = {
        {"single player", "ifgotweaponce 0", false,
         [](probectx& c) {
             c.spr().parent = (int16_t)c.s;
             // The tile is listed and the sprite placed by the map, so only the missing second
             // player makes this false.
             c.player().gotweapononce[0] = 3100;
             c.player().gotweapononcecount = 1;
         }},
        {"match mode 0", "ifgotweaponce 0", false,
         [](probectx& c) {
             gameoptions.gameplayercount = 2;
             c.spr().parent = (int16_t)c.s;
             c.player().gotweapononce[0] = 3100;
             c.player().gotweapononcecount = 1;
         }},
        {"listed and placed by the map", "ifgotweaponce 0", true,
         [match](probectx& c) {
             match(c);
             // Index 2 is the last entry that a count of 3 covers.
             c.player().gotweapononce[2] = 3100;
             c.player().gotweapononcecount = 3;
         }},
        {"listed beyond the count", "ifgotweaponce 0", false,
         [match](probectx& c) {
             match(c);
             // Index 3 is just past the count of 3, so the entry must be ignored although the tile
             // matches.
             c.player().gotweapononce[3] = 3100;
             c.player().gotweapononcecount = 3;
         }},
        {"listed but dropped by someone", "ifgotweaponce 0", false,
         [match](probectx& c) {
             match(c);
             // Overrides the parent that match has just set, so it has to come after that call.
             c.spr().parent = 77;
             c.player().gotweapononce[0] = 3100;
             c.player().gotweapononcecount = 1;
         }},
        {"a count out of range reads the 16 entries", "ifgotweaponce 0", true,
         [match](probectx& c) {
             match(c);
             // The last of the 16 entries: it is found only if the whole list is read, while the
             // count of 300 must not lead beyond it.
             c.player().gotweapononce[15] = 3100;
             c.player().gotweapononcecount = 300;
         }},
        {"recording appends", "ifgotweaponce 1", true, match,
         [](probectx& c) {
             // The list was empty, so the tile goes into entry 0 and the count rises to 1.
             EXPECT_EQ(c.player().gotweapononcecount, 1);
             EXPECT_EQ(c.player().gotweapononce[0], 3100);
         }},
        {"a full list records nothing and still branches", "ifgotweaponce 1", true,
         [match](probectx& c) {
             match(c);
             // The count says that all 16 places are taken, while the entries themselves stay 0,
             // so any write into the list can be seen.
             c.player().gotweapononcecount = 16;
         },
         [](probectx& c) {
             EXPECT_EQ(c.player().gotweapononcecount, 16);
             // Goes over the whole list, so overwriting an old entry would be noticed as well as
             // appending.
             for (int16_t t : c.player().gotweapononce) EXPECT_EQ(t, 0);
         }},
    };
    for (const probecase& c : cases) run_case(c);
}

}  // namespace
