// The player tic and the action keys through the harness: walking, jumping,
// crouching, falling, armour, friction, death without a sector; the use key
// opening a door once per press, secrets counted once and exits ending the
// level.
#include <gtest/gtest.h>

#include "cache1d.h"
#include "geometry.h"
#include "hud/hud_hooks.h"
#include "net/mmulti.h"
#include "player/actionkeys.h"
#include "player/player.h"
#include "player/playertic.h"
#include "script/interp_hooks.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "sectors/sectorops.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "shell/grpsearch.h"
#include "sim/newgame.h"
#include "sim/ticrunner.h"
#include "sim_harness.h"
#include "world.h"

namespace {

void start(const char* map, int players = 1) {
    simsetup s;
    s.map = sim_named_map(map);
    s.players = players;
    ASSERT_EQ(sim_start(s), 0) << simerror;
}

inputrec move(int16_t x, int16_t y, uint32_t buttons = 0) {
    inputrec r{};
    r.xvel = x;
    r.yvel = y;
    r.buttons = buttons;
    return r;
}

// The eye height the player settles at on a flat floor (before any input).
int32_t settled_eye(int32_t floorz) {
    sim_run(10);
    EXPECT_EQ(playertab[0].onground, 1);
    return playertab[0].locz - floorz;
}

int health() { return spritetab[playertab[0].spriteindex].extravalue; }

}  // namespace

TEST(PlayerTic, WalkingMovesAlongTheInputAndStopsWhenReleased) {
    struct row { int16_t x, y; int dirx, diry; };
    for (row r : {row{2560, 0, 1, 0}, row{-2560, 0, -1, 0}, row{0, 2560, 0, 1}, row{0, -2560, 0, -1}}) {
        start("room");
        sim_run(5);
        int32_t x0 = playertab[0].locx, y0 = playertab[0].locy;
        sim_set_inputs([&](int tic, int) { return tic < 15 ? move(r.x, r.y) : inputrec{}; });
        sim_run(10);
        int32_t dx = playertab[0].locx - x0, dy = playertab[0].locy - y0;
        EXPECT_GT(dx * r.dirx + dy * r.diry, 600) << r.x << "," << r.y;
        EXPECT_EQ(dx * r.diry - dy * r.dirx, 0);   // nothing sideways
        sim_run(40);
        EXPECT_EQ(playertab[0].velx, 0);
        EXPECT_EQ(playertab[0].vely, 0);
        int32_t xs = playertab[0].locx;
        sim_run(5);
        EXPECT_EQ(playertab[0].locx, xs);   // stopped dead
        EXPECT_EQ(spritetab[playertab[0].spriteindex].locx, playertab[0].locx);
    }
}

TEST(PlayerTic, WallsStopTheWalkInsideTheRoom) {
    start("room");
    sim_set_inputs([](int, int) { return move(2560, 1200); });
    sim_run(120);
    EXPECT_LT(playertab[0].locx, 4096);
    EXPECT_LT(playertab[0].locy, 4096);
    EXPECT_GT(playertab[0].locx, 3800);   // pressed against the east wall
    EXPECT_GT(playertab[0].locy, 3800);   // slid along it into the corner
    EXPECT_EQ(playertab[0].cursector, 0);
}

TEST(PlayerTic, JumpRisesAndComesBackToStandingHeight) {
    start("room");
    int32_t stand = settled_eye(0);
    sim_set_inputs([](int tic, int) { return tic == 10 ? move(0, 0, BIT_JUMP) : inputrec{}; });
    int32_t top = 0;
    bool left = false;
    for (int t = 0; t < 40; t++) {
        sim_run(1);
        int32_t h = playertab[0].locz;
        if (h < stand) left = true;
        if (h - 0 < top) top = h;
    }
    EXPECT_TRUE(left);
    EXPECT_LT(top, stand - 4096);   // a real jump
    EXPECT_EQ(playertab[0].jumpcounter, 0);
    EXPECT_EQ(playertab[0].onground, 1);
    EXPECT_NEAR(playertab[0].locz, stand, 256);
}

TEST(PlayerTic, CrouchingLowersTheEye) {
    start("room");
    int32_t stand = settled_eye(0);
    sim_set_inputs([](int, int) { return move(0, 0, BIT_CROUCH); });
    sim_run(6);
    EXPECT_GT(playertab[0].locz, stand + 2048);
    sim_set_inputs(nullptr);
    sim_run(12);
    EXPECT_NEAR(playertab[0].locz, stand, 256);
}

TEST(PlayerTic, ArmourTakesItsShareOfALoss) {
    // armour 10, a loss of 40 and a draw with r mod 30 = 0: armour 2, health down 32;
    // armour 3: armour 0 and health down 37
    struct row { int armour, wantarmour, wantloss; };
    for (row r : {row{10, 2, 32}, row{3, 0, 37}}) {
        start("room");
        sim_run(5);
        playerrec& pl = playertab[0];
        pl.armour = (int16_t)r.armour;
        pl.lasthealth = 100;
        spritetab[pl.spriteindex].extravalue = 60;
        // the first draw of the tic gives a value with r mod 30 = 0
        uint32_t st = 0;
        while ((((st * 27584621u + 1u) >> 16) % 30) != 0) st++;
        gamerandstate = st;
        ticinputs[0] = inputrec{};
        process_player_tic(0);
        EXPECT_EQ(pl.armour, r.wantarmour);
        EXPECT_EQ(health(), 100 - r.wantloss);
        EXPECT_EQ(pl.lasthealth, 100 - r.wantloss);
    }
}

TEST(PlayerTic, FallThresholds) {
    struct row { int fallcounter; const char* map; bool dies; bool hurt; };
    // the landing tic counts one more tic of fast falling first: 61 lands at 62
    for (row r : {row{61, "room", false, true}, row{62, "room", true, true}, row{8, "room", false, false},
                  row{70, "water", false, false}}) {
        SCOPED_TRACE(r.fallcounter);
        start(r.map);
        sim_run(5);
        playerrec& pl = playertab[0];
        if (std::string(r.map) == "water") {   // over the pool, lotag 1
            pl.locx = 5000;
            pl.locy = 2048;
            find_point_sector(pl.locx, pl.locy, &pl.cursector);
            ASSERT_EQ(sectortab[pl.cursector].lotag, 1);
        }
        pl.fallcounter = (uint8_t)r.fallcounter;
        pl.locz = sectortab[pl.cursector].floorheight - 10240 - 6000;
        pl.velz = 6000;
        pl.onground = 0;
        pl.velx = 256 << 14;   // drifting east as it lands
        const int32_t x0 = pl.locx;
        int before = health();
        ticinputs[0] = inputrec{};
        process_player_tic(0);
        EXPECT_EQ(health() < 1, r.dies);
        EXPECT_EQ(health() < before, r.hurt);
        // the rest of the tic runs on the death tic too: the move, the sprite following the eye
        EXPECT_GT(pl.locx, x0);
        const spriterec& spr = spritetab[pl.spriteindex];
        EXPECT_EQ(spr.locx, pl.locx);
        EXPECT_EQ(spr.locz, pl.locz + 9728);
    }
}

// The first dead tic is marked by a roll of 0; a roll drawn as 0 must not
// leave the mark, or the eye drops (and a suicide is charged) a second time.
TEST(PlayerTic, ADeathRollDrawnAsZeroIsNotTakenForTheFirstDeadTic) {
    start("room");
    sim_run(5);
    playerrec& pl = playertab[0];
    uint32_t seed = 1;
    for (;; seed++) {   // a state whose next two draws give the roll 0
        gamerandstate = seed;
        int32_t a = engine_random() & 1;
        int32_t b = engine_random() & 255;
        if (a == 0 && b == 0) break;
    }
    spritetab[pl.spriteindex].extravalue = 0;
    pl.armour = 0;
    gamerandstate = seed;
    ticinputs[0] = inputrec{};
    process_player_tic(0);
    EXPECT_NE(pl.deathroll, 0);
    EXPECT_EQ(pl.deathroll & 2047, 0);   // the same roll of the view
    const int32_t z = pl.locz;
    process_player_tic(0);
    EXPECT_LT(pl.locz - z, 4096);   // no second drop
}

// The pieces of an instant kill belong to the game's first player on every
// machine, whichever player this machine drives.
TEST(PlayerTic, InstantKillPiecesBelongToTheFirstPlayerOnEveryMachine) {
    start("room", 2);
    sim_run(2);
    const int16_t saved = myconnectindex;
    myconnectindex = 1;
    kill_player_instantly(1);
    myconnectindex = saved;
    int pieces = 0;
    for (int i : sim_status_sprites(5))
        if (spritetab[i].tile == 2286) {
            pieces++;
            EXPECT_EQ(spritetab[i].parent, playertab[playerlinkfirst].spriteindex);
        }
    EXPECT_EQ(pieces, 8);
}

TEST(PlayerTic, VelocitiesJustBelowTheStopThresholdStopDead) {
    start("room");
    sim_run(5);
    playerrec& pl = playertab[0];
    // after friction: 2047 and 2047 stop; 2048 keeps both
    int64_t f = runningspeed;
    auto before_friction = [&](int32_t v) { return (int32_t)(((int64_t)v << 16) / f) + 1; };
    for (int32_t target : {2047, 2048}) {
        pl.velx = before_friction(target);
        pl.vely = before_friction(100);
        int32_t vx = (int32_t)(((int64_t)pl.velx * f) >> 16);
        ASSERT_EQ(vx, target);
        ticinputs[0] = inputrec{};
        process_player_tic(0);
        if (target == 2047) {
            EXPECT_EQ(pl.velx, 0);
            EXPECT_EQ(pl.vely, 0);
        } else {
            EXPECT_NE(pl.velx, 0);
            EXPECT_NE(pl.vely, 0);
        }
    }
}

TEST(PlayerTic, NoSectorKillsOnceUnlessWalkingThroughWalls) {
    for (bool noclip : {false, true}) {
        start("room");
        sim_run(5);
        hook_script_noclipping = noclip ? +[]() { return true; } : nullptr;
        playertab[0].cursector = -1;
        ticinputs[0] = inputrec{};
        process_player_tic(0);
        EXPECT_EQ(health() < 1, !noclip);
        reset_script_hooks();
    }
}

// A move that ends outside every sector (here: walking through walls for the
// move only, then not) leaves the rest of the tic without a sector: the
// push-out and the sector touch find nothing to index, and the next tic
// takes the player out as any player without a sector.
int noclipcalls = 0;
TEST(PlayerTic, MoveEndingOutsideEverySectorFinishesTheTic) {
    start("room");
    sim_run(5);
    playerrec& pl = playertab[0];
    noclipcalls = 0;
    hook_script_noclipping = +[]() { return noclipcalls++ == 1; };   // the move alone
    pl.velx = 40000 << 14;   // far beyond the room's east wall
    pl.vely = 0;
    ticinputs[0] = inputrec{};
    process_player_tic(0);
    EXPECT_EQ(pl.cursector, -1);
    EXPECT_GT(health(), 0);
    reset_script_hooks();
    process_player_tic(0);
    EXPECT_LT(health(), 1);
}

TEST(ActionKeys, ItemsAndHolster) {
    start("room");
    sim_run(5);
    playerrec& pl = playertab[0];
    spritetab[pl.spriteindex].extravalue = 40;
    pl.firstaid = 80;
    ticinputs[0] = move(0, 0, BIT_MEDKIT);
    process_player_action_keys(0);
    EXPECT_EQ(health(), maxplayerhealth);
    EXPECT_EQ(pl.firstaid, 80 - (maxplayerhealth - 40));
    EXPECT_EQ(pl.curinvitem, 1);
    process_player_action_keys(0);   // still held: no new press
    EXPECT_EQ(pl.firstaid, 80 - (maxplayerhealth - 40));

    // holster: weapon 1 in hand goes away, and comes back from -9
    ticinputs[0] = inputrec{};
    process_player_action_keys(0);
    pl.weaponchange = 0;
    pl.weaponframe = 0;
    pl.heldweapon = 1;
    ticinputs[0] = move(0, 0, BIT_HOLSTER);
    process_player_action_keys(0);
    EXPECT_EQ(pl.weaponholstered, 1);
    EXPECT_EQ(pl.weaponchange, -1);
    ticinputs[0] = inputrec{};
    process_player_action_keys(0);
    pl.weaponchange = -9;
    ticinputs[0] = move(0, 0, BIT_HOLSTER);
    process_player_action_keys(0);
    EXPECT_EQ(pl.weaponholstered, 0);
    EXPECT_EQ(pl.weaponchange, 10);

    // inventory right from nothing: the first held item
    ticinputs[0] = inputrec{};
    process_player_action_keys(0);
    pl.curinvitem = 0;
    pl.firstaid = 0;
    pl.jetpack = 5;
    ticinputs[0] = move(0, 0, BIT_INVENTORY_RIGHT);
    process_player_action_keys(0);
    EXPECT_EQ(pl.curinvitem, 4);
    EXPECT_EQ(pl.invbartimer, 52);
}

TEST(ActionKeys, WeaponCycleFromOutsideTheCycleTakesNothing) {
    start("room");
    sim_run(5);
    playerrec& pl = playertab[0];
    struct row { const char* name; int16_t held; bool alt; int key; int16_t want; };
    const row rows[] = {
        {"previous while holding the detonator", 10, false, 11, 10},
        {"next while holding the detonator", 10, false, 12, 10},
        {"next from the alternate without its bit", 11, false, 12, 11},
        {"previous from the alternate with its bit: on from 6", 11, true, 11, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        ticinputs[0] = inputrec{};
        process_player_action_keys(0);
        pl.heldweapon = r.held;
        pl.altweaponbits = r.alt ? 0x800 : 0;
        pl.weaponchange = pl.weaponframe = pl.weaponswitchdelay = pl.quickkickcounter = 0;
        pl.weaponholstered = 0;
        pl.ownedweapons[1] = 1;
        pl.ammo[1] = 48;
        ticinputs[0] = move(0, 0, (uint32_t)r.key << WEAPONBITSHIFT);
        process_player_action_keys(0);
        EXPECT_EQ(pl.heldweapon, r.want);
        EXPECT_EQ(pl.weaponchange, r.want == r.held ? 0 : -1);
    }
}

TEST(ActionKeys, QuickKickInTheMiddleOfAKickOnlyByTheOldestEditionsRules) {
    start("room");
    sim_run(5);
    playerrec& pl = playertab[0];
    const uint32_t crc = grpcrcs[0];
    const uint8_t version = scriptversion;
    struct row { uint32_t basecrc; uint8_t version; bool kicks; };
    for (row r : {row{DEMOGRPCRC, 15, false}, row{0x983AD923, 15, true}, row{0xBBC9CE44, 14, true},
                  row{DEMOGRPCRC, 13, true}, row{0xFD3DCFF1, 13, false}}) {
        SCOPED_TRACE(r.basecrc);
        grpcrcs[0] = r.basecrc;
        scriptversion = r.version;
        pl.heldweapon = 0;
        pl.weaponframe = 3;   // a kick of weapon 0 running
        pl.quickkickcounter = 0;
        ticinputs[0] = move(0, 0, BIT_QUICK_KICK);
        process_player_action_keys(0);
        EXPECT_EQ(pl.quickkickcounter, r.kicks ? 14 : 0);
    }
    grpcrcs[0] = crc;
    scriptversion = version;
}

TEST(ActionKeys, UseOpensTheDoorOncePerPressThenSecretAndExit) {
    start("doors");
    gameoptions.gamevolume = 0;
    gameoptions.gamelevel = 5;
    gameoptions.returnlevel = 0;
    // walk to the shut door, hold the open key, wait, walk through to the exit
    sim_set_inputs([](int tic, int) {
        if (tic < 30) return move(2560, 0);
        if (tic < 40) return move(0, 0, BIT_OPEN);
        if (tic < 110) return inputrec{};
        return move(2560, 0);
    });
    sim_run(30);
    EXPECT_LT(playertab[0].locx, 4096);   // the shut door stopped the walk
    sim_run(10);
    const int door = 1;
    EXPECT_NE(sectortab[door].lotag & SECTOR_OPEN, 0);   // opened once, not toggled by the held key
    sim_run(70);
    EXPECT_EQ(sectortab[door].ceilheight, -16384);
    sim_run(60);
    EXPECT_GT(playertab[0].locx, 7680);
    EXPECT_EQ(playertab[0].secretsfound, 1);   // counted once
    EXPECT_EQ(sectortab[3].lotag, 0);
    EXPECT_EQ(playertab[0].modebits & MODE_LEVELENDED, MODE_LEVELENDED);
    EXPECT_EQ(gameoptions.gamelevel, 0);   // past level 5 of the first volume: level 0
    EXPECT_EQ(check_sprite_lists(), 0);
}

// The two level-end paths of the player tic. The end countdown steps to the
// next level without a wrap, and a secret level returns to the level after
// the one left: past the episode's last level the game ends (its ending, then
// the menu) instead of entering a level that is not there.
TEST(PlayerTic, LevelEndsStepToTheNextLevelOrEndTheGame) {
    struct levelcase {
        const char* name;
        bool countdown;   // the end countdown, else the level-end sequence
        int16_t level, returnlevel, secretexitlevel;
        uint8_t secretexit;
        int16_t wantlevel, wantreturn;
        uint8_t wantend;
    };
    const levelcase cases[] = {
        {"sequence: next level", false, 4, 0, 0, 0, 5, 0, 0},
        {"sequence: past the last level wraps", false, 10, 0, 0, 0, 0, 0, 0},
        {"sequence: secret exit", false, 4, 0, 9, 1, 8, 5, 0},
        {"sequence: secret exit from the last level", false, 10, 0, 9, 1, 8, 11, 0},
        {"sequence: back from a secret level", false, 8, 5, 0, 0, 5, 0, 0},
        {"sequence: back past the last level", false, 8, 11, 0, 0, 0, 0, 1},
        {"countdown: next level", true, 4, 0, 0, 0, 5, 0, 0},
        {"countdown: past the last level", true, 10, 0, 0, 0, 0, 0, 1},
        {"countdown: back from a secret level", true, 8, 5, 0, 0, 5, 0, 0},
        {"countdown: back past the last level", true, 8, 11, 0, 0, 0, 0, 1},
    };
    for (const levelcase& c : cases) {
        SCOPED_TRACE(c.name);
        start("room");
        playerrec& pl = playertab[0];
        gameoptions.gamevolume = 1;
        gameoptions.gamelevel = gameoptions.menulevel = c.level;
        gameoptions.returnlevel = c.returnlevel;
        gameoptions.secretexitlevel = c.secretexitlevel;
        pl.secretexit = c.secretexit;
        if (c.countdown) {
            pl.lasthealth = 100;
            pl.endgametimer = 3;
        } else {
            pl.levelendcounter = 42;
        }
        sim_run(1);
        EXPECT_EQ(pl.modebits & MODE_LEVELENDED, MODE_LEVELENDED);
        EXPECT_EQ(gameoptions.gamelevel, c.wantlevel);
        EXPECT_EQ(gameoptions.menulevel, c.wantlevel);
        EXPECT_EQ(gameoptions.returnlevel, c.wantreturn);
        EXPECT_EQ(gameendflag, c.wantend);
    }
    gameoptions.gamevolume = gameoptions.gamelevel = gameoptions.menulevel = gameoptions.returnlevel = 0;
    gameoptions.secretexitlevel = 0;
    gameendflag = 0;
}

TEST(PlayerTic, LookKeysTurnTheViewOnlyWhereTheyCount) {
    struct lookcase {
        const char* name;
        uint8_t left, right;    // keys held on this machine
        uint32_t buttons;       // the tic's record
        int demomode, demoversion;
        int console;
        int turn;               // -1 looks left, +1 right, 0 neither
    } const cases[] = {
        {"left key", 1, 0, 0, 0, 0, 0, -1},
        {"right key", 0, 1, 0, 0, 0, 0, 1},
        {"both keys cancel", 1, 1, 0, 0, 0, 0, 0},
        {"console open", 1, 0, 0, 0, 0, 1, 0},
        {"keys during demo playback", 1, 0, 0, 2, 118, 0, 0},
        {"old demo bit 6", 0, 0, 0x40, 2, 117, 0, -1},
        {"old demo bit 7", 0, 0, 0x80, 2, 27, 0, 1},
        {"bit 6 of a new demo is auto-aim", 0, 0, 0x40, 2, 118, 0, 0},
        {"bit 6 outside a demo", 0, 0, 0x40, 0, 117, 0, 0},
    };
    static int console = 0;
    for (const lookcase& c : cases) {
        start("room");
        sim_run(3);
        hud_hooks h{};
        h.console_open = [] { return console; };
        hud_set_hooks(h);
        console = c.console;
        gameoptions.demomode = (uint8_t)c.demomode;
        gameoptions.demoversion = (uint8_t)c.demoversion;
        locallookleft = c.left;
        locallookright = c.right;
        const uint32_t buttons = c.buttons;
        sim_set_inputs([buttons](int, int) { return move(0, 0, buttons); });
        const int16_t before = playertab[0].lookangle, roll = playertab[0].viewroll;
        sim_run(1);
        EXPECT_EQ(playertab[0].lookangle, before - before / 4 + 152 * c.turn) << c.name;
        EXPECT_EQ(playertab[0].viewroll, roll - (roll / 2 + (roll > 0) - (roll < 0)) - 24 * c.turn) << c.name;
        locallookleft = locallookright = 0;
        hud_set_hooks(hud_hooks{});
        gameoptions.demomode = 0;
    }
}
