// Shots, hit effects, projectiles and transporters through the simulation
// harness: a generated arena, sprites placed by the test, shots fired from the
// player or an enemy and the projectile and transporter passes run tic by tic.
#include <gtest/gtest.h>

#include <functional>

#include "actors/actor.h"
#include "actors/spawn.h"
#include "fixmath.h"
#include "geometry.h"
#include "player/player.h"
#include "script/script_data.h"
#include "shell/gameoptions.h"
#include "sim_harness.h"
#include "weapons/hiteffects.h"
#include "weapons/projectiles.h"
#include "weapons/shots.h"
#include "tables.h"
#include "tiles.h"
#include "world.h"

namespace {

// A hall 8192 x 4096 (floor 0, ceiling -16384) with a pillar in its east half
// and two transporter pads (512 square) near its south-west and north-west corners.
constexpr int32_t PADA_X = 768, PADA_Y = 768, PADB_X = 768, PADB_Y = 3328;
// Both kinds of index are set as a side effect of building the map in arena(), so they hold -1
// until the simulation has been started with it.
int hall = -1, pada = -1, padb = -1;

// Cuts three rectangular holes into the hall, then fills two of them with pad sectors of exactly
// the same rectangles, so that link_portals can pair the shared edges. The pillar's hole gets no
// sector and stays solid. With a half-width of 256, pad A covers 512 to 1024 in x and y, and pad B
// covers 3072 to 3584 in y.
mapbuilder arena() {
    mapbuilder b;
    hall = b.add_sector(mapbuilder::rect(0, 0, 8192, 4096), 0, -16384);
    b.add_loop(hall, mapbuilder::rect(6000, 1800, 6400, 2300));
    b.add_loop(hall, mapbuilder::rect(PADA_X - 256, PADA_Y - 256, PADA_X + 256, PADA_Y + 256));
    b.add_loop(hall, mapbuilder::rect(PADB_X - 256, PADB_Y - 256, PADB_X + 256, PADB_Y + 256));
    pada = b.add_sector(mapbuilder::rect(PADA_X - 256, PADA_Y - 256, PADA_X + 256, PADA_Y + 256), 0, -16384);
    padb = b.add_sector(mapbuilder::rect(PADB_X - 256, PADB_Y - 256, PADB_X + 256, PADB_Y + 256), 0, -16384);
    b.link_portals();
    // From here a level shot east runs along y 2048 and meets the pillar, which covers y 1800 to
    // 2300, at x 6000. Tests that need a free path to the east wall move the player to y 1000.
    b.set_start(2048, 2048, -8192, 0);   // facing east
    return b;
}

class Shots : public ::testing::Test {
protected:
    // Runs before each test, and ShotsAndDebrisAtTheEndsOfTheRange calls it again for every row to
    // get a new world.
    void SetUp() override {
        simsetup s;
        s.map = arena;
        s.players = 2;
        ASSERT_EQ(sim_start(s), 0) << simerror;
        // the second player out of the way, behind the first
        move_player(1, 300, 2048);
        autoaimauth = 0;
        tilewidth[1680] = tileheight[1680] = 64;   // the enemies need a body to be hit
    }
    void TearDown() override { autoaimauth = 0; }

    // Sets the previous position along with the current one, so the jump does not look like
    // movement within a tic. The sprite follows at its old height. The player's cursector is left
    // as it was, so a test that moves a player into another sector must set that itself.
    static void move_player(int p, int32_t x, int32_t y) {
        playertab[p].locx = playertab[p].prevx = x;
        playertab[p].locy = playertab[p].prevy = y;
        int16_t s = playertab[p].spriteindex;
        move_sprite_to(s, x, y, spritetab[s].locz);
    }
    static int16_t me() { return playertab[0].spriteindex; }
    // The search for the sector starts from the hall, which also remains the sector passed on if
    // the search leaves it unchanged. The caller owns the sprite and removes it where a later row
    // must not meet it.
    static int16_t enemy(int32_t x, int32_t y, int32_t z = 0, int16_t tile = 1680) {
        int16_t sect = hall;
        find_point_sector(x, y, &sect);
        int16_t i = insert_actor_sprite(sect, x, y, z, tile, 0, 40, 40, 1024, 0, 0, -1, STAT_ACTOR);
        spritetab[i].cstat = 0x0101;
        spritetab[i].extravalue = 30;
        // Damage is added on top of -1, which stands for no hit yet: a hit of 7 leaves 6. Tests
        // below therefore add 1 before comparing with a shot's damage.
        actortab[i].pendingdamage = -1;
        return i;
    }
    static int count_tile(int status, int tile) {
        int n = 0;
        for (int i : sim_status_sprites(status)) n += spritetab[i].tile == tile;
        return n;
    }
};

// ---------------------------------------------------------------- auto-aim

TEST_F(Shots, AutoAimChoosesAmongCandidates) {
    // All distances are seen from the player at (2048, 2048) facing east. The enemy at x 2400 is
    // 352 ahead, under the 512 minimum; the one at (3000, 3400) is 952 ahead but 1352 to the side,
    // so it falls outside the cone.
    struct row {
        const char* what;
        int32_t ax, ay;   // first candidate (-1: none)
        int32_t bx, by;   // second candidate (-1: none)
        int allowed;
        int expect;       // 0 first, 1 second, -1 none
        int weapon = 0;
    } rows[] = {
        {"straight ahead", 4000, 2048, -1, -1, 1, 0},
        {"the nearer of two", 5000, 2048, 3500, 2100, 1, 1},
        {"outside the 48-unit cone", 3000, 3400, -1, -1, 1, -1},
        {"within 512 ahead: too near", 2400, 2048, -1, -1, 1, -1},
        {"behind the pillar: no line of sight", 7000, 2048, -1, -1, 1, -1},
        {"behind the pillar, one in the open", 7000, 2048, 4500, 2300, 1, 1},
        {"auto-aim off", 4000, 2048, -1, -1, 0, -1},
        {"shrinker: too small to target", 4000, 2048, -1, -1, 1, -1, 6},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        playertab[0].heldweapon = (int16_t)r.weapon;
        int16_t a = r.ax >= 0 ? enemy(r.ax, r.ay) : -1;
        int16_t b = r.bx >= 0 ? enemy(r.bx, r.by) : -1;
        // Half the scale of 40 that enemy() gives; the same position with weapon 0 and full size
        // is a valid target in the first row.
        if (r.weapon == 6) spritetab[a].xscale = 20;
        int16_t got = find_autoaim_target(me(), r.allowed);
        // Without a candidate a and b are -1 as well, so the comparison stays valid for rows that
        // place one enemy.
        EXPECT_EQ(got, r.expect == 0 ? a : r.expect == 1 ? b : -1);
        // A candidate left behind would compete with those of the next row.
        if (a >= 0) remove_sprite(a);
        if (b >= 0) remove_sprite(b);
    }
    playertab[0].heldweapon = 0;
}

TEST_F(Shots, AutoAimPrefersPlayersAndHonoursTheHostAndCoop) {
    int16_t e = enemy(3000, 2048);
    // The player is 3952 ahead and the enemy 952, so distance alone would pick the enemy. At y
    // 1750 the line of sight passes just beside the pillar, whose edge is at 1800.
    move_player(1, 6000, 1750);   // farther, still within the cone
    int16_t other = playertab[1].spriteindex;
    spritetab[other].cstat = 0x0101;
    spritetab[other].xscale = 42;
    spritetab[other].extravalue = 100;
    EXPECT_EQ(find_autoaim_target(me(), 1), other);
    gameoptions.matchmode = 1;   // co-operative: never at another player
    EXPECT_EQ(find_autoaim_target(me(), 1), e);
    gameoptions.matchmode = 0;
    autoaimauth = 1;             // the host asked for no auto-aim
    EXPECT_EQ(find_autoaim_target(me(), 1), -1);
    // demos of the oldest versions aim whatever the host or the caller asks
    gameoptions.demomode = 2;
    // Each version is tried with one switch off at a time: first the host forbids aiming while the
    // caller allows it, then the reverse. For version 29 either switch alone is enough to give -1,
    // while the other four ignore both.
    for (uint8_t version : {27, 28, 116, 117, 29}) {
        SCOPED_TRACE((int)version);
        gameoptions.demoversion = version;
        const int16_t expect = version == 29 ? -1 : other;
        EXPECT_EQ(find_autoaim_target(me(), 1), expect);
        autoaimauth = 0;
        EXPECT_EQ(find_autoaim_target(me(), 0), expect);
        // Puts the host's refusal back for the next version's first check.
        autoaimauth = 1;
    }
    // TearDown restores only autoaimauth, so the demo settings are put back here.
    gameoptions.demomode = 0;
    gameoptions.demoversion = 0;
}

// ---------------------------------------------------------------- hit scans

TEST_F(Shots, BulletsOntoWallsCeilingsAndSprites) {
    // The east wall is the one with both ends at x 8192. The wall's index is looked up, not
    // assumed, because it depends on how the map builder orders the loops.
    const int16_t east = (int16_t)[&] {
        for (int w = sectortab[hall].firstwall; w < sectortab[hall].firstwall + sectortab[hall].walls; w++)
            if (walltab[w].locx == 8192 && walltab[walltab[w].nextpoint].locx == 8192) return w;
        return -1;
    }();
    ASSERT_GE(east, 0);
    enum { NONE, WALLGLASS, MIRRORWALL, CEILLIGHT, SKY, ENEMY, FLOOR };
    struct row {
        const char* what;
        int kind;
        int32_t horizon;    // 100 level; more looks up
        int16_t tile;
    } rows[] = {
        {"glass wall breaks, hole and impact", WALLGLASS, 100, 2595},
        {"a mirror ignores bullets", MIRRORWALL, 100, 2536},
        {"light ceiling breaks", CEILLIGHT, 299, 2595},
        {"sky ceiling: the impact is hidden", SKY, 299, 2613},
        {"enemy takes the impact's damage", ENEMY, 100, 2595},
        {"the floor takes the impact", FLOOR, -500, 2595},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Impacts are expected to number exactly one per row, so those of the previous row must go
        // first.
        for (int i : sim_status_sprites(STAT_PROJECTILE)) remove_sprite(i);
        int16_t e = -1;
        // Earlier rows leave broken tiles behind, such as 363 on the wall or 121 on the ceiling,
        // and these would change what the next shot meets.
        walltab[east].tile = 0, walltab[east].overtile = 0;
        sectortab[hall].ceiltile = 0, sectortab[hall].ceilflags = 0;
        // a low ceiling for the shots that climb (a view looks up at most 199 above level)
        sectortab[hall].ceilheight = r.kind == CEILLIGHT || r.kind == SKY ? -9000 : -16384;
        if (r.kind == WALLGLASS) walltab[east].tile = 293;
        if (r.kind == MIRRORWALL) walltab[east].overtile = 560;
        if (r.kind == CEILLIGHT) sectortab[hall].ceiltile = 120;
        if (r.kind == SKY) sectortab[hall].ceilflags = SECTOR_PARALLAX;
        if (r.kind == ENEMY) e = enemy(4000, 1000);
        autoaimauth = 1;   // level shots: the rows choose what they meet by the view's pitch
        playertab[0].horizon = r.horizon;
        playertab[0].locy = 1000;   // beside the pillar's row
        fire_weapon_shot(me(), r.tile);
        std::vector<int> impacts;
        // The impact sprite has tile 2595 whichever bullet was fired, including the rows that fire
        // 2536 and 2613.
        for (int i : sim_status_sprites(STAT_PROJECTILE))
            if (spritetab[i].tile == 2595) impacts.push_back(i);
        ASSERT_EQ(impacts.size(), 1u);
        int16_t k = (int16_t)impacts[0];
        switch (r.kind) {
        case WALLGLASS:
            EXPECT_EQ(walltab[east].tile, 363);
            EXPECT_GE(spritetab[k].locx, 8100);
            // Effects are not cleared between rows, so the count of exactly one hole relies on
            // this row coming first in the table.
            EXPECT_EQ(count_tile(STAT_EFFECT, 952), 1);
            break;
        case MIRRORWALL:
            EXPECT_EQ(walltab[east].overtile, 560);
            break;
        case CEILLIGHT:
            EXPECT_EQ(sectortab[hall].ceiltile, 121);
            // Up is negative: the impact must lie at -8744 or higher, that is, no more than 256
            // below the lowered ceiling.
            EXPECT_LE(spritetab[k].locz, -9000 + 256);
            break;
        case SKY:
            // The impact sprite still exists, as the size check above requires, but at scale 0
            // nothing of it is drawn.
            EXPECT_EQ(spritetab[k].xscale, 0);
            break;
        case ENEMY:
            EXPECT_EQ(actortab[e].hittile, 2595);
            // The enemy started at -1, so adding 1 gives the damage actually taken, which must
            // match what the impact carries.
            EXPECT_EQ(actortab[e].pendingdamage + 1, spritetab[k].extravalue);
            break;
        case FLOOR:
            EXPECT_GT(spritetab[k].locz, -256);
            break;
        }
        if (e >= 0) remove_sprite(e);
        playertab[0].locy = 2048;
    }
}

// Each bullet that strikes a wall leaves a puff whose script ends it; a long
// match (sixteen players, some ten thousand tics) filled the sprite table
// with the puffs when the demo data's script left them alone.
TEST_F(Shots, ImpactPuffsGoAwayInTheDemoData) {
    // Scans the whole sprite table instead of one status list, so a puff is counted whatever list
    // it is in.
    auto puffs = [] {
        int n = 0;
        for (int i = 0; i < MAXSPRITES; i++) n += sprite_in_use(i) && spritetab[i].tile == 2329;
        return n;
    };
    playertab[0].horizon = 100;
    int most = 0;
    for (int t = 0; t < 150; t++) {
        // One shot every third tic gives 50 shots in 150 tics. With a limit of 10 puffs at once, a
        // puff may last for roughly 30 tics before the peak check fails.
        if (t % 3 == 0) fire_weapon_shot(me(), 2595);
        sim_run(1);
        most = std::max(most, puffs());
    }
    EXPECT_GT(most, 0) << "the bullets struck the wall";
    EXPECT_LE(most, 10) << "fifty shots, a puff each";
    // With no more shots fired, 30 tics must be enough for the last puffs to end.
    sim_run(30);
    EXPECT_EQ(puffs(), 0);
}

TEST_F(Shots, BulletHolesKeepTheirDistance) {
    playertab[0].horizon = 100;
    // The aim stays the same for all 40 shots, so the bullets land close together and holes too
    // near an existing one have to be left out.
    for (int n = 0; n < 40; n++) fire_weapon_shot(me(), 2595);
    std::vector<int> holes;
    for (int i : sim_status_sprites(STAT_EFFECT))
        if (spritetab[i].tile == 952) holes.push_back(i);
    // An empty list would let the pair loop below pass without checking anything.
    ASSERT_FALSE(holes.empty());
    for (size_t a = 0; a < holes.size(); a++)
        for (size_t b = a + 1; b < holes.size(); b++) {
            const spriterec &p = spritetab[holes[a]], &q = spritetab[holes[b]];
            // Height is in units 16 times finer than x and y, hence the shift by 4 before the
            // three differences are combined.
            EXPECT_GE(approx_distance_3d(p.locx - q.locx, p.locy - q.locy, (p.locz - q.locz) >> 4), 12);
        }
}

TEST_F(Shots, UnknownTilesAndBadShootersDoNothing) {
    // The random state is compared as well as the sprite count: a call that draws a number before
    // it rejects its arguments would shift all later draws.
    uint32_t r = gamerandstate;
    int32_t before = (int32_t)sim_status_sprites(STAT_PROJECTILE).size();
    for (int16_t tile : {-1, 0, 9999, 2594}) fire_weapon_shot(me(), tile);
    for (int16_t shooter : {-1, 4095, 5000}) fire_weapon_shot(shooter, 2595);
    // A player's sprite keeps the player's index in vely, which is how a shot finds the player
    // record. It is set back to 0 afterwards, as this sprite belongs to player 0.
    spritetab[me()].vely = 99;   // a player sprite naming no player
    fire_weapon_shot(me(), 2595);
    spritetab[me()].vely = 0;
    EXPECT_EQ(gamerandstate, r);
    EXPECT_EQ((int32_t)sim_status_sprites(STAT_PROJECTILE).size(), before);
}

// ---------------------------------------------------------------- projectiles

TEST_F(Shots, RocketFliesExplodesAndDamageFallsWithDistance) {
    playertab[0].horizon = 100;
    playertab[0].autoaimreach = 1;
    playertab[0].locy = 1000;   // clear of the pillar
    // The first stands 300 from the east wall on the rocket's own line; the second is 1100 from
    // the wall and 500 to the side, so the blast reaches it more weakly.
    int16_t nearer = enemy(8192 - 300, 1000), farther = enemy(8192 - 1100, 1500);
    spritetab[nearer].cstat = spritetab[farther].cstat = 0;   // not in the way of the rocket
    fire_weapon_shot(me(), 2605);
    std::vector<int> rockets;
    for (int i : sim_status_sprites(STAT_PROJECTILE))
        if (spritetab[i].tile == 2605) rockets.push_back(i);
    ASSERT_EQ(rockets.size(), 1u);
    int16_t rk = (int16_t)rockets[0];
    int32_t x0 = spritetab[rk].locx;
    tick_projectiles();
    EXPECT_GT(spritetab[rk].locx, x0 + 250);   // 644 speed units: about 322 a tic
    // The flight is 6144 units at about 322 a tic, so roughly 19 tics. The limit of 40 keeps a
    // rocket that never hits from looping forever.
    for (int t = 0; t < 40 && spritetab[rk].status == STAT_PROJECTILE; t++) tick_projectiles();
    // MAXSTATUS marks a sprite slot that has been freed.
    EXPECT_EQ(spritetab[rk].status, MAXSTATUS);
    // The explosion may be in any of these three lists, so their counts are added up.
    EXPECT_GE(count_tile(STAT_EFFECT, 1890) + count_tile(STAT_ACTOR, 1890) + count_tile(STAT_PLAIN, 1890), 1);
    EXPECT_GT(actortab[nearer].pendingdamage, actortab[farther].pendingdamage);
    // Both enemies began at -1, so 0 or more proves that the farther one was hit too, by at least
    // 1.
    EXPECT_GE(actortab[farther].pendingdamage, 0);
}

// Positions are the map's: an enemy more than 2^31 units from the player it
// aims at (a bullet of the aiming kind, a rocket) takes the wrapped difference
// of the two positions, never an overflow.
TEST_F(Shots, EnemiesAtTheFarEndOfTheMapAimWithoutOverflow) {
    for (int16_t tile : {int16_t{2595}, int16_t{2605}}) {
        SCOPED_TRACE(tile);
        // From here to the player at x 2048 the difference is 2^31 + 1048, which does not fit in a
        // signed 32-bit number. The sprite is linked to the hall although its position is far
        // outside it.
        int16_t e = insert_actor_sprite((int16_t)hall, INT32_MIN + 1000, 2048, -4096, 2630, 0, 40, 40, 0, 0, 0, -1,
                                        STAT_ACTOR);
        ASSERT_GE(e, 0);
        fire_weapon_shot(e, tile);
        EXPECT_TRUE(sprite_in_use(e));
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// Sprites at the ends of the coordinate range (a map may place them there):
// shots, their trails, the debris of a hit and the aim's checks take wrapped
// sums and differences, never an overflow.
TEST_F(Shots, ShotsAndDebrisAtTheEndsOfTheRangeKeepTheirNumbersDefined) {
    // Kept 100 units from the limits, so adding any offset larger than that towards the limit
    // already wraps.
    constexpr int32_t LOW = INT32_MIN + 100, HIGH = INT32_MAX - 100;
    struct row {
        const char* what;
        std::function<void()> run;
    };
    const row rows[] = {
        {"an enemy's trailing projectile, flying",
         [] {
             int16_t e = insert_actor_sprite((int16_t)hall, HIGH, HIGH, LOW, 1680, 0, 40, 40, 0, 0, 0, -1, STAT_ACTOR);
             fire_weapon_shot(e, 1625);
             for (int t = 0; t < 8; t++) tick_projectiles();
         }},
        {"an enemy's lobbed shot",
         [] {
             int16_t e = insert_actor_sprite((int16_t)hall, HIGH, HIGH, HIGH, 1680, 0, 40, 40, 0, 0, 0, -1, STAT_ACTOR);
             fire_weapon_shot(e, 940);
         }},
        {"the player's aim at an enemy at the top of the range",
         [] {
             int16_t e = enemy(4096, 2048, LOW);
             (void)e;
             fire_weapon_shot(me(), 2595);
         }},
        {"debris of a hit object at the top of the range",
         [] {
             int16_t t = insert_actor_sprite((int16_t)hall, LOW, LOW, LOW, 407, 0, 32, 32, 0, 0, 0, -1, STAT_PLAIN);
             int16_t h = insert_actor_sprite((int16_t)hall, 2048, 2048, 0, 2595, 0, 8, 8, 0, 0, 0, me(), STAT_PROJECTILE);
             handle_sprite_hit(t, h);
         }},
        {"the distance a sprite at the top of the range sees ahead",
         [] {
             int16_t e = insert_actor_sprite((int16_t)hall, 2048, 2048, LOW, 1680, 0, 40, 40, 0, 0, 0, -1, STAT_ACTOR);
             probe_sprite_hit_distance(e);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Every row moves or adds sprites at extreme positions, so each starts in a rebuilt world;
        // the first row merely repeats the set-up already done.
        SetUp();
        r.run();
        // Zero means the sprite lists are still consistent, the one result that can be checked
        // alike for all rows.
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// Weapon 7's rocket: the sprite is inserted first (its damage draw), then the
// spread takes its draws, and the barrel's offset follows the aimed angle.
TEST_F(Shots, TwinRocketDrawsInOrderAndLeavesTheBarrelAlongTheAim) {
    playerrec& p = playertab[0];
    p.heldweapon = 7;
    p.weaponaux = 0;
    p.angle = 300;
    const uint32_t seed = 12345;
    gamerandstate = seed;
    // Replays the generator ahead of the shot: the first draw is thrown away, the second is kept
    // as the spread, and the seed is then restored so the shot takes the same two numbers. A
    // changed order of draws shows up as a wrong angle below.
    engine_random();                        // the damage
    const int32_t spread = engine_random(); // the angle
    gamerandstate = seed;
    fire_weapon_shot(me(), 2605);
    int16_t r = -1;
    for (int i : sim_status_sprites(STAT_PROJECTILE))
        if (spritetab[i].tile == 2605) r = (int16_t)i;
    ASSERT_GE(r, 0);
    // The mask wraps the index into one turn of 2048 steps, also for negative angles: 300 - 512 =
    // -212 becomes 1836.
    auto sn = [](int32_t a) { return (int32_t)sinelookup[a & 2047]; };
    // The masked spread runs from 0 to 31, so the rocket's angle lies between 285 and 316.
    EXPECT_EQ(spritetab[r].angle, (300 + 16 - (spread & 31)) & 2047);
    // The offset is computed from the player's angle of 300, without the random spread.
    EXPECT_EQ(spritetab[r].locx, p.locx + sn(300 + 860) / 448 + sn(300) / 256);
    EXPECT_EQ(spritetab[r].locy, p.locy + sn(300 + 348) / 448 + sn(300 - 512) / 256);
    EXPECT_EQ(spritetab[r].xscale, 7);
}

TEST_F(Shots, ShotIntoTheSkyVanishes) {
    sectortab[hall].ceilflags = SECTOR_PARALLAX;
    sectortab[hall].ceilpalette = 0;
    playertab[0].horizon = 600;   // steeply up
    playertab[0].autoaimreach = 1;
    fire_weapon_shot(me(), 2605);
    for (int t = 0; t < 60; t++) tick_projectiles();
    // Both checks are needed: this one shows the rocket is gone, the next that it went without
    // leaving an explosion.
    EXPECT_EQ(count_tile(STAT_PROJECTILE, 2605), 0);
    EXPECT_EQ(count_tile(STAT_EFFECT, 1890) + count_tile(STAT_ACTOR, 1890) + count_tile(STAT_PLAIN, 1890), 0);
}

TEST_F(Shots, FreezerBouncesAndAMirrorTurnsAShot) {
    playertab[0].horizon = 100;
    playertab[0].autoaimreach = 1;
    fire_weapon_shot(me(), 1641);
    std::vector<int> shots = sim_status_sprites(STAT_PROJECTILE);
    ASSERT_FALSE(shots.empty());
    int16_t f = (int16_t)shots.back();
    ASSERT_EQ(spritetab[f].tile, 1641);
    // On a freezer shot vely counts the bounces left. The loop below stops at the first change, so
    // exactly one bounce is examined: one fewer left, and the damage halved.
    int16_t damage = spritetab[f].extravalue, bounces = spritetab[f].vely;
    for (int t = 0; t < 40 && spritetab[f].vely == bounces; t++) tick_projectiles();
    ASSERT_EQ(spritetab[f].status, STAT_PROJECTILE);
    EXPECT_EQ(spritetab[f].vely, bounces - 1);
    EXPECT_EQ(spritetab[f].extravalue, damage >> 1);
    // The shot flew east along y 2048 into the pillar's west face. West is 1024, and the range
    // from 512 to 1536 covers every direction with a westward part.
    EXPECT_GT(spritetab[f].angle, 512);   // turned back west
    EXPECT_LT(spritetab[f].angle, 1536);

    // a 1625 shot meets a mirror: it turns and becomes its own parent
    for (int w = 0; w < wallcount; w++) walltab[w].overtile = 560;
    int16_t shooter = enemy(7000, 1000);
    spritetab[shooter].angle = 0;
    // Starts 392 units short of the east wall, heading straight at it with a speed of 840. The
    // parent is the shooter, so the loop can tell the reflection by the change of parent.
    int16_t s = insert_actor_sprite(hall, 7800, 1000, -4096, 1625, -127, 18, 18, 0, 840, 0, shooter, STAT_PROJECTILE);
    for (int t = 0; t < 10 && spritetab[s].parent == shooter; t++) tick_projectiles();
    EXPECT_EQ(spritetab[s].parent, s);
    EXPECT_EQ(spritetab[s].angle, 1024);
}

TEST_F(Shots, ReflectOffAFlatFloorTurnsTheVerticalSpeed) {
    // The last numbers before the parent are angle 0, forward speed 400 and vertical speed 300.
    // Positive is down, so the shot is 100 above the floor and moving towards it.
    int16_t s = insert_actor_sprite(hall, 4000, 1000, -100, 1641, 0, 7, 7, 0, 400, 300, me(), STAT_PROJECTILE);
    update_actor_floor_ceiling(s);
    reflect_off_slope(s);
    EXPECT_EQ(spritetab[s].velz, -300);
    EXPECT_NEAR(spritetab[s].velx, 400, 8);
    EXPECT_EQ(spritetab[s].angle, 0);
}

// ---------------------------------------------------------------- transporters

TEST_F(Shots, TransportersCarryObjectsAndPlayersToTheirPartner) {
    int16_t a = insert_actor_sprite(pada, PADA_X, PADA_Y, 0, TILE_EFFECTOR, 0, 0, 0, 0, 0, 0, -1, STAT_TRANSPORTER);
    int16_t b = insert_actor_sprite(padb, PADB_X, PADB_Y, 0, TILE_EFFECTOR, 0, 0, 0, 512, 0, 0, -1, STAT_TRANSPORTER);
    // Each marker names its partner through parent, so the pair must point at each other for
    // travel to work both ways.
    spritetab[a].parent = b, spritetab[b].parent = a;
    spritetab[a].palette = spritetab[b].palette = 1;   // no flash
    actortab[a].actionpointer = actortab[b].actionpointer = 1;   // floor transporters
    actortab[a].counter = actortab[b].counter = 0;

    // Placed off the marker's centre to show that the offset is kept: (868, 718) on pad A must
    // become (868, 3278) on pad B. The angle, however, is taken from the marker at the far end.
    int16_t box = insert_actor_sprite(pada, PADA_X + 100, PADA_Y - 50, 0, 3001, 0, 32, 32, 0, 0, 0, -1, STAT_ACTOR);
    tick_transporters();
    EXPECT_EQ(spritetab[box].sector, padb);
    EXPECT_EQ(spritetab[box].locx, PADB_X + 100);
    EXPECT_EQ(spritetab[box].locy, PADB_Y - 50);
    EXPECT_EQ(spritetab[box].angle, 512);
    EXPECT_EQ(actortab[a].counter, 13);

    // the player walks onto the pad once the cool-down is over
    remove_sprite(box);
    // The counter was set to 13 by the box's trip, so 13 passes run it down. The box is removed
    // first, leaving the player as the sole traveller.
    for (int t = 0; t < 13; t++) tick_transporters();
    move_player(0, PADA_X, PADA_Y);
    playertab[0].onground = 1;
    playertab[0].controllock = 0;
    playertab[0].jumpcounter = 0;
    playertab[0].jetpackon = 0;
    // move_player changes coordinates only, so the sprite's sector list and the player's cursector
    // are both set to pad A by hand to agree with the new position.
    relink_sprite_sector(me(), pada);
    playertab[0].cursector = (int16_t)pada;
    tick_transporters();
    EXPECT_EQ(playertab[0].locx, PADB_X);
    EXPECT_EQ(playertab[0].locy, PADB_Y);
    EXPECT_EQ(playertab[0].cursector, padb);
    EXPECT_EQ(playertab[0].controllock, 13);
    EXPECT_EQ(playertab[0].angle, 512);
}

// Transporter markers are map sprites and may stand anywhere in int32 space:
// the carried player's offset is taken with wrapping arithmetic (the
// sanitizer build reports an overflow here otherwise).
TEST_F(Shots, TransporterPairsFarApartCarryWithoutOverflow) {
    constexpr int32_t FAR = 2000000000;
    int16_t a = insert_actor_sprite(pada, -FAR, PADA_Y, 0, TILE_EFFECTOR, 0, 0, 0, 0, 0, 0, -1, STAT_TRANSPORTER);
    int16_t b = insert_actor_sprite(padb, FAR, PADB_Y, 0, TILE_EFFECTOR, 0, 0, 0, 512, 0, 0, -1, STAT_TRANSPORTER);
    spritetab[a].parent = b, spritetab[b].parent = a;
    spritetab[a].palette = spritetab[b].palette = 1;
    actortab[a].actionpointer = actortab[b].actionpointer = 0;   // ceiling-to-floor kind: the offset is kept
    actortab[a].counter = actortab[b].counter = 0;
    move_player(0, PADA_X, PADA_Y);
    spritetab[a].locz = playertab[0].locz;
    playertab[0].controllock = 0;
    playertab[0].jumpcounter = 0;
    playertab[0].jetpackon = 0;
    relink_sprite_sector(me(), pada);
    playertab[0].cursector = (int16_t)pada;
    tick_transporters();
    EXPECT_EQ(playertab[0].cursector, padb);
    // The markers are 4,000,000,000 apart, which wraps to -294,967,296; added to 768, the player
    // ends at -294,966,528. The sector still has to be pad B, whatever the coordinate.
    EXPECT_EQ(playertab[0].locx, wadd(PADA_X, wsub(FAR, -FAR)));
}

// ---------------------------------------------------------------- hit effects

TEST_F(Shots, HitEffectsBySpriteTile) {
    struct row {
        int16_t tile;
        int16_t hitter;
        int16_t newtile;   // -1: removed
        int pieces = -1;   // shards and debris thrown (-1: not counted)
    } rows[] = {
        {342, 2595, 341}, {595, 2595, 596}, {969, 2595, 1003, 10}, {1025, 2595, -1, 10},
        {981, 2595, 950}, {1358, 2595, 1359, 10}, {908, 2605, 908},
        // the small breakables: eight shards each, more for the glass ones
        {551, 2595, -1, 8}, {567, 2595, -1, 8}, {716, 2595, -1, 8}, {753, 2595, -1, 48},
        {765, 2595, -1, 48}, {768, 2595, -1, 8}, {769, 2595, -1, 8}, {774, 2595, -1, 8},
        {779, 2595, -1, 8}, {792, 2595, -1, 8}, {869, 2595, -1, 48}, {954, 2595, -1, 8},
        {957, 2595, -1, 8}, {1012, 2595, -1, 8}, {1014, 2595, -1, 8}, {1157, 2595, -1},
        {1158, 2595, -1, 8}, {1166, 2595, -1, 8},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.tile);
        int16_t i = insert_actor_sprite(hall, 3000, 3000, 0, r.tile, 0, 32, 32, 0, 0, 0, -1, STAT_PLAIN);
        spritetab[i].cstat = 0x0101;
        int16_t j = insert_actor_sprite(hall, 2900, 3000, 0, r.hitter, 0, 8, 8, 0, 0, 0, me(), STAT_PROJECTILE);
        // Only the growth of the effect list is counted, so sprites that were there before the hit
        // do not matter.
        size_t before = sim_status_sprites(STAT_EFFECT).size();
        handle_sprite_hit(i, j);
        const size_t thrown = sim_status_sprites(STAT_EFFECT).size() - before;
        if (r.pieces >= 0) {
            EXPECT_EQ(thrown, (size_t)r.pieces);
        }
        if (r.tile == 1157) {
            // This tile has no exact count in the table, just a lower bound of 8 shards plus 4
            // pieces of money.
            EXPECT_GE(thrown, 8u + 4u);   // shards and money
        }
        // Clears the debris so that it does not pile up over the rows.
        for (int k : sim_status_sprites(STAT_EFFECT)) remove_sprite((int16_t)k);
        if (r.newtile < 0) {
            EXPECT_EQ(spritetab[i].status, MAXSTATUS);
        } else {
            EXPECT_EQ(spritetab[i].tile, r.newtile);
            remove_sprite(i);
        }
        remove_sprite(j);
    }
}

TEST_F(Shots, WadingMarkerPassesTheHitToItsOwnerAndDormantEnemiesWake) {
    int16_t owner = enemy(3000, 3000);
    relink_sprite_status(owner, STAT_DORMANT);
    // The marker's parent is the dormant enemy, and that link is what the hit follows.
    int16_t wade = insert_actor_sprite(hall, 3000, 3000, 0, 1420, 0, 8, 8, 0, 0, 0, owner, STAT_EFFECT);
    actortab[wade].pendingdamage = -1;
    int16_t j = insert_actor_sprite(hall, 2900, 3000, 0, 2595, 0, 8, 8, 0, 0, 0, me(), STAT_PROJECTILE);
    spritetab[j].extravalue = 7;
    handle_sprite_hit(wade, j);
    EXPECT_EQ(actortab[wade].pendingdamage, -1);
    EXPECT_EQ(spritetab[owner].status, STAT_ACTOR);
    EXPECT_EQ(actortab[owner].sleeptimer, 1536);
    // The marker itself stays at -1 while its owner goes from -1 to 6, so the damage is passed on,
    // not shared.
    EXPECT_EQ(actortab[owner].pendingdamage, -1 + 7);
    // The culprit recorded is the projectile's parent, the player's sprite, and not the
    // projectile.
    EXPECT_EQ(actortab[owner].hitby, me());
}

TEST_F(Shots, ForceFieldSparkSizeAndPlayerContact) {
    // a portal wall between the hall and pad A carries a force field
    int16_t w = -1;
    // The search does not stop at the first match, so w ends as the last wall of the pad that
    // borders the hall; any of them would do.
    for (int k = sectortab[pada].firstwall; k < sectortab[pada].firstwall + sectortab[pada].walls; k++)
        if (walltab[k].othersector == hall) w = (int16_t)k;
    ASSERT_GE(w, 0);
    walltab[w].overtile = 230;
    walltab[w].cstat |= 0x40;
    int32_t x = (walltab[w].locx + walltab[walltab[w].nextpoint].locx) / 2;
    int32_t y = (walltab[w].locy + walltab[walltab[w].nextpoint].locy) / 2;
    handle_wall_hit(me(), w, x, y, -4096, 2595);
    // The same spot is struck a second time with -1 in place of a weapon tile. The bullet's spark
    // has size 32 and this one 8.
    handle_wall_hit(me(), w, x, y, -4096, -1);
    std::vector<int> sizes;
    for (int i : sim_status_sprites(STAT_EFFECT))
        if (spritetab[i].tile == 1671) sizes.push_back(spritetab[i].xscale);
    EXPECT_EQ(sizes, (std::vector<int>{8, 32}));   // newest first

    playertab[0].wallcontacttimer = 0;
    // A wall is passed as 32768 plus its index. The first contact finds the timer at 0 and starts
    // it at 26; the second finds it running and only takes it down by one.
    handle_player_wall_contact(0, 32768 + w);
    EXPECT_EQ(playertab[0].wallcontacttimer, 26);
    handle_player_wall_contact(0, 32768 + w);
    EXPECT_EQ(playertab[0].wallcontacttimer, 25);
    handle_player_wall_contact(99, 32768 + w);   // no such player: nothing
}

}  // namespace
