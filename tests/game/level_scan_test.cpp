// New game and level scan: what the scan counts and records from a map (sky
// layouts, exits, secrets, cycling lights, speeds, switch-lit lights,
// mirrors, animated walls), the train cars' late set-up, the weapons a new
// level keeps, the map limits, and the player starts for 1 to 8 players.
#include <functional>
#include <set>

#include "level_fixture.h"
#include "render/render.h"
#include "sim/newgame.h"

using namespace leveltest;

namespace {

// Each test draws a small map in memory, loads it into the global tables, sets the game options,
// runs scan_level_for_effects and compares the tables with what the map should yield. Map edits
// must come before load(), because the scan reads the loaded tables and not the builder. Options
// and skyscale are set before the scan, which reads them or starts from them. The player start
// tests derive from this fixture and call place_players_at_starts after the scan, since it hands
// out starts from the loaded level. The limit tests run the same calls in a child process, which
// is expected to exit.
class LevelScan : public LevelTest {
public:
    // The start position and sector go straight into player 0's record. The fatal assertion leaves
    // this method only, so a test whose map fails to load still runs on.
    void load() { ASSERT_EQ(map.load_into_world(&playertab[0].locx, &playertab[0].locy, &playertab[0].locz,
                                                &playertab[0].angle, &playertab[0].cursector),
                            0)
                      << maploaderror; }
    // Heights grow downwards, so the default room has its floor at 0 and its ceiling above it at
    // -8192. Rooms are numbered from 0 in the order they are added, and the tests use those
    // numbers directly.
    int add_room(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t floorz = 0, int32_t ceilz = -8192) {
        return map.add_sector(mapbuilder::rect(x0, y0, x1, y1), floorz, ceilz);
    }
    // The returned number indexes the builder's sprite before load() and spritetab and actortab
    // after it, so the tests rely on loading to keep the sprite order.
    int16_t sprite(int sector, int32_t x, int32_t y, int16_t tile, int16_t lotag = 0, int16_t hitag = 0) {
        int s = map.add_sprite(sector, x, y, 0, tile);
        map.sprite(s).lotag = lotag;
        map.sprite(s).hitag = hitag;
        return (int16_t)s;
    }
    mapbuilder map;
};

TEST_F(LevelScan, CountsAndRecordsWhatTheMapHolds) {
    // A row of rooms, each 1024 wide, joined by portals.
    for (int k = 0; k < 12; k++) add_room(k * 1024, 0, (k + 1) * 1024, 1024);
    // Portals can be joined only once both neighbours exist. The mirror and force field cases
    // below need a wall with a sector on its other side.
    map.link_portals();
    map.set_start(512, 512, -4096, 0);
    // The scan sets the top bit of an open door's tag. Tag 20 becomes 20 | 0x8000, negative in 16
    // bits, which is why the check below casts to unsigned.
    map.sector(1).lotag = 20;                  // ceiling door, open: floor below ceiling
    map.sector(2).lotag = 22;
    map.sector(2).floorheight = map.sector(2).ceilheight = -4096;   // closed
    map.sector(3).lotag = 32767;
    map.sector(4).lotag = 32767;
    // This room is scanned before the exit sprite placed in room 10 further down, so its position
    // is recorded first and then replaced by the sprite's x of 10500.
    map.sector(5).lotag = -1;                  // exit sector
    auto sky = [&](int s, int16_t tile) {
        map.sector(s).ceilflags = SECTOR_PARALLAX;
        map.sector(s).ceiltile = tile;
    };
    sky(6, 79);
    sky(7, 80);
    sky(8, 79);
    // cycling lights, a speed marker, a switch-lit channel, a wall exit sprite
    int16_t c1 = sprite(6, 6500, 500, TILE_CYCLER, 3, 8);
    map.sprite(c1).shadelevel = 12;
    map.sprite(c1).angle = 1536;
    sprite(7, 7500, 500, TILE_CYCLER, 4, 9);
    // The marker's lotag becomes the speed of its sector, 64 for room 9. Room 0 has no marker and
    // gets 256.
    sprite(9, 9500, 500, TILE_SPEED, 64);
    sprite(9, 9600, 500, 133, 5);              // an on switch of channel 5
    // The two lights differ only in hitag. The switch of channel 5 sets this one's counter to 1,
    // while the one on channel 6 has no switch and stays at 0.
    int16_t lit = sprite(9, 9700, 500, TILE_EFFECTOR, 12, 5);
    int16_t dark = sprite(9, 9800, 500, TILE_EFFECTOR, 12, 6);
    int16_t exit = sprite(10, 10500, 500, 200, -1);
    map.sprite(exit).cstat = 0x10;
    // a mirror into sector 11; animated walls
    int w10 = map.find_wall(10, 11264, 0);      // east wall of room 10 is shared with room 11
    ASSERT_GE(w10, 0);
    map.wall(w10).overtile = 560;
    map.wall(w10).cstat = WALL_ONEWAY;
    // The recorded state depends on the tile: 263 is stored as itself, 268 as -1, and walls with
    // overtile 230 or 664 as 0 whatever their wall tile is.
    map.wall(map.find_wall(0, 0, 0)).tile = 263;
    map.wall(map.find_wall(1, 1024, 0)).tile = 268;
    map.wall(map.find_wall(2, 2048, 0)).overtile = 230;
    map.wall(map.find_wall(2, 2048, 0)).tile = 263;   // force fields skip the wall-tile rules
    // With the parental lock on, the scan replaces 1280 by 1293, records 1293 as the state and
    // keeps 1280 in the wall's extravalue.
    map.wall(map.find_wall(3, 3072, 0)).tile = 1280;
    int ff = map.find_wall(4, 5120, 0);        // east wall of room 4, a portal
    map.wall(ff).overtile = 664;
    map.wall(ff).shadelevel = 10;
    map.wall(ff).lotag = 33;
    map.wall(ff).tile = 268;
    load();
    // walltab holds this map only after load(). The far side of the force field is noted here so
    // that the copy of lotag 33 onto it can be checked.
    const int16_t otherff = walltab[ff].otherwall;
    gameoptions.parentallock = 1;
    skyscale = 0;   // as a new game leaves it

    scan_level_for_effects(0);

    const playerrec& p0 = playertab[0];
    EXPECT_EQ(p0.secretstotal, 2);
    EXPECT_EQ(p0.exitx, 10500) << "the exit sprite comes after the exit sector";
    EXPECT_EQ((uint16_t)sectortab[1].lotag, 20 | 0x8000);
    EXPECT_EQ(sectortab[2].lotag, 22) << "a closed split door starts closed";
    EXPECT_EQ(cloudcount, 2);
    EXPECT_EQ(cloudsectors[0], 6);
    EXPECT_EQ(cloudsectors[1], 8);
    EXPECT_EQ(p0.skysector, 6);
    EXPECT_EQ(skybits, 3);
    EXPECT_EQ(skyoffsets[1], 0) << "the last sky layout (79) clears the offsets of 80";
    EXPECT_EQ(skyscale, 32768);

    ASSERT_EQ(cyclercount, 2);   // list 0 is walked newest first
    EXPECT_EQ(lightcyclerecs[0].sector, 7);
    EXPECT_EQ(lightcyclerecs[0].on, 0);
    EXPECT_EQ(lightcyclerecs[1].sector, 6);
    EXPECT_EQ(lightcyclerecs[1].phase, 3);
    EXPECT_EQ(lightcyclerecs[1].lowshade, 12);
    EXPECT_EQ(lightcyclerecs[1].channel, 8);
    EXPECT_EQ(lightcyclerecs[1].on, 1);
    EXPECT_EQ(spritetab[c1].status, MAXSTATUS) << "cycling markers are removed";
    EXPECT_EQ(sectortab[9].extravalue, 64);
    EXPECT_EQ(sectortab[0].extravalue, 256);
    EXPECT_EQ(actortab[lit].counter, 1);
    EXPECT_EQ(actortab[dark].counter, 0);

    EXPECT_EQ(mirrorcount, 1);
    EXPECT_EQ(mirrorsectors[0], 11);
    EXPECT_EQ(sectortab[11].ceiltile, 560);
    for (int w = sectortab[11].firstwall; w < sectortab[11].firstwall + sectortab[11].walls; w++)
        EXPECT_EQ(walltab[w].tile, 560);

    // A set leaves the order of the records open, but it also merges equal ones, so the separate
    // count of 5 is needed to catch a wall recorded twice.
    std::set<std::pair<int, int>> anims;
    for (int k = 0; k < animwallcount; k++) anims.insert({animwalls[k].wall, animwalls[k].state});
    const int w1280 = map.find_wall(3, 3072, 0);
    EXPECT_EQ(anims, (std::set<std::pair<int, int>>{{map.find_wall(0, 0, 0), 263},
                                                    {map.find_wall(1, 1024, 0), -1},
                                                    {map.find_wall(2, 2048, 0), 0},
                                                    {w1280, 1293},
                                                    {ff, 0}}));
    EXPECT_EQ(animwallcount, 5) << "one record a wall";
    EXPECT_NE(walltab[map.find_wall(2, 2048, 0)].extravalue, -1);
    EXPECT_NE(walltab[ff].extravalue, -1);
    EXPECT_EQ(walltab[w1280].tile, 1293) << "parental lock";
    EXPECT_EQ(walltab[w1280].extravalue, 1280);
    EXPECT_EQ(walltab[ff].cstat, 0x155);
    EXPECT_EQ(walltab[otherff].lotag, 33);
    EXPECT_EQ(gamerandstate, 17u);
    // Removing the cycling markers unlinks sprites during the scan, so the lists are checked for
    // consistency afterwards.
    EXPECT_EQ(check_sprite_lists(), 0);
}

TEST_F(LevelScan, TwoMirrorsIntoOneSectorAreRecordedOnce) {
    add_room(0, 0, 1024, 1024);
    add_room(1024, 0, 2048, 1024);   // the room behind the glass
    add_room(2048, 0, 3072, 1024);
    map.link_portals();
    // The glass is the east wall of room 0 and the west wall of room 2, both opening into room 1.
    // A west wall begins at its (x0, y1) corner, hence 1024 for the second.
    for (int w : {map.find_wall(0, 1024, 0), map.find_wall(2, 2048, 1024)}) {
        ASSERT_GE(w, 0);
        map.wall(w).overtile = 560;
        map.wall(w).cstat = WALL_ONEWAY;
    }
    load();
    scan_level_for_effects(0);
    EXPECT_EQ(mirrorcount, 1);
    EXPECT_EQ(mirrorsectors[0], 1);
    // The wall of room 0 has the lower number and is met first, so the single record keeps it and
    // not the wall of room 2.
    EXPECT_EQ(mirrorwalls[0], map.find_wall(0, 1024, 0));
    EXPECT_EQ(animwallcount, 0);
}

TEST_F(LevelScan, SkyLayoutsByCeilingTile) {
    struct {
        int16_t tile;
        int32_t scale;
        int16_t offsets[8];
    } const skies[] = {
        {78, 65536, {0}},
        {80, 32768, {0, 2, 3, 0, 2, 0, 1, 0}},
        {84, 32768, {0, 0, 4, 0, 0, 1, 2, 3}},
        {89, 17408, {1, 2, 1, 3, 4, 0, 2, 3}},
    };
    for (const auto& s : skies) {
        SCOPED_TRACE(s.tile);
        map = {};
        add_room(0, 0, 1024, 1024);
        map.sector(0).ceilflags = SECTOR_PARALLAX;
        map.sector(0).ceiltile = s.tile;
        load();
        // A scale of 65536 outlasts later skies, so if the first row's value were still held here,
        // the row for tile 80 would read 65536 and not 32768.
        skyscale = 0;
        scan_level_for_effects(0);
        EXPECT_EQ(skyscale, s.scale);
        for (int k = 0; k < 8; k++) EXPECT_EQ(skyoffsets[k], s.offsets[k]) << k;
    }
    // once 65536, a later sky keeps the scale
    map = {};
    add_room(0, 0, 1024, 1024);
    add_room(1024, 0, 2048, 1024);
    map.sector(0).ceilflags = map.sector(1).ceilflags = SECTOR_PARALLAX;
    map.sector(0).ceiltile = 78;
    map.sector(1).ceiltile = 80;
    load();
    // Sectors are scanned in rising order: tile 78 in room 0 sets 65536, and tile 80 in room 1,
    // which alone would give 32768, does not lower it.
    scan_level_for_effects(0);
    EXPECT_EQ(skyscale, 65536);
}

TEST_F(LevelScan, TrainCarsAreSetUpAfterEveryOtherSprite) {
    add_room(0, 0, 1024, 1024);
    add_room(1024, 0, 2048, 1024);
    map.link_portals();
    int16_t car = sprite(0, 100, 100, TILE_EFFECTOR, 14, 1);
    int16_t engine = sprite(0, 200, 200, TILE_EFFECTOR, 6, 1);
    load();
    scan_level_for_effects(0);
    // The room has four walls. The engine's points take entries 0 to 3 and the car's begin at 4,
    // although the car was placed first.
    EXPECT_EQ(actortab[engine].movepointer, 0) << "the engine records its walls first";
    EXPECT_EQ(actortab[car].movepointer, 4);
    EXPECT_EQ(spritetab[car].extravalue, 1) << "the car finds the sector taken by the engine";
}

// One player keeps weapons only after a finished level. With two players the mode decides: mode 1
// keeps them with or without the flag, modes 0 and 2 reset them even with it.
TEST_F(LevelScan, WeaponsKeptOrResetByGameAndFlag) {
    struct {
        int players, matchmode;
        uint8_t flags;
        bool kept;
    } const games[] = {
        {1, 0, 0, false}, {1, 0, LEVEL_FINISHED, true}, {2, 1, 0, true}, {2, 1, LEVEL_FINISHED, true},
        {2, 0, LEVEL_FINISHED, false}, {2, 2, 0, false},
    };
    for (const auto& g : games) {
        // The unary plus turns the 8-bit flags into an int, which prints as a number and not as a
        // character.
        SCOPED_TRACE(testing::Message() << g.players << " players, mode " << g.matchmode << ", flags " << +g.flags);
        map = {};
        add_room(0, 0, 1024, 1024);
        load();
        set_players(g.players);
        gameoptions.matchmode = g.matchmode;
        playerrec& p = playertab[0];
        // Weapon 10 is not carried over as held: a kept set switches to weapon 5 and gains one
        // round for it, so ammo 5 goes from 3 to 4. A reset set returns to weapon 1 with no ammo
        // 5.
        p.heldweapon = 10;
        p.ammo[5] = 3;
        p.ownedweapons[7] = 1;
        p.armour = 55;
        scan_level_for_effects(g.flags);
        if (g.kept) {
            EXPECT_EQ(p.heldweapon, 5);
            EXPECT_EQ(p.ammo[5], 4);
            EXPECT_EQ(p.ownedweapons[7], 1);
            EXPECT_EQ(p.armour, 55);
        } else {
            EXPECT_EQ(p.heldweapon, 1);
            EXPECT_EQ(p.ammo[5], 0);
            EXPECT_EQ(p.ownedweapons[7], 0);
            EXPECT_EQ(p.armour, startarmour);
        }
    }
}

TEST_F(LevelScan, MapLimitsRefuseTheLevel) {
    struct limit {
        // The text is a regular expression matched against the child's error output, so literal
        // brackets are escaped.
        const char* message;
        std::function<void(LevelScan&)> build;
        bool place;   // the limit is met by the player placement
    };
    const limit limits[] = {
        {"Too many cycling sectors.",
         [](LevelScan& t) {
             t.add_room(0, 0, 4096, 4096);
             for (int k = 0; k < MAXCYCLERS + 1; k++) t.sprite(0, 100 + k * 10, 100, TILE_CYCLER);
         }, false},
        {"Too many switches \\(64 max\\).",
         [](LevelScan& t) {
             t.add_room(0, 0, 4096, 4096);
             // Each switch has a channel of its own, so shared channels cannot hold the count
             // below the limit.
             for (int k = 0; k < MAXSWITCHCHANNELS + 1; k++) t.sprite(0, 100 + k * 10, 100, 133, (int16_t)k);
         }, false},
        {"Too many mirrors \\(64 max.\\)",
         [](LevelScan& t) {
             // A sector behind several mirrors counts once, so each mirror needs its own. With a
             // limit of 64, 66 rooms in a row give 65 shared walls, each leading into a different
             // room.
             for (int k = 0; k < MAXMIRRORS + 2; k++) t.add_room(k * 256, 0, (k + 1) * 256, 256);
             t.map.link_portals();
             for (int k = 0; k < MAXMIRRORS + 1; k++) {
                 int w = t.map.find_wall(k, (k + 1) * 256, 0);
                 t.map.wall(w).overtile = 560;
                 t.map.wall(w).cstat = WALL_ONEWAY;
             }
         }, false},
        {"Too many 'anim' walls \\(max 512.\\)",
         [](LevelScan& t) {
             int s = t.map.add_sector(mapbuilder::regular(0, 0, 40000, MAXANIMWALLS + 1), 0, -8192);
             for (int w : t.map.walls_of(s)) t.map.wall(w).tile = 263;
         }, false},
        {"Too many player sprites \\(max 16.\\)",
         [](LevelScan& t) {
             t.add_room(0, 0, 4096, 4096);
             t.map.set_start(100, 100, 0, 0);
             // The map's own start takes the first entry, so this many start sprites make one too
             // many: 17 against a limit of 16.
             for (int k = 0; k < MAXPLAYERSTARTS; k++) t.sprite(0, 200 + k * 100, 200, TILE_PLAYER);
         }, true},
    };
    for (const limit& l : limits) {
        SCOPED_TRACE(l.message);
        map = {};
        l.build(*this);
        load();
        // With one player just the map's own start is recorded, so the limit on player sprites
        // needs a second player to be reached.
        set_players(2);
        // The statement runs in a child process, so its exit and its changes to the tables do not
        // reach this test. A limit that is not enforced arrives at exit(0), which fails the
        // expected code 1.
        EXPECT_EXIT(
            {
                scan_level_for_effects(0);
                if (l.place) place_players_at_starts(0);
                exit(0);
            },
            ::testing::ExitedWithCode(1), l.message);
    }
}

TEST_F(LevelScan, AnAnimWallTableFilledExactlyIsAccepted) {
    int s = map.add_sector(mapbuilder::regular(0, 0, 40000, MAXANIMWALLS + 3), 0, -8192);
    int k = 0;
    // Only the first MAXANIMWALLS walls get the animated tile and the last three stay plain. The
    // table ends exactly full, which is no error until one more record is needed.
    for (int w : map.walls_of(s))
        if (k++ < MAXANIMWALLS) map.wall(w).tile = 263;
    load();
    scan_level_for_effects(0);
    EXPECT_EQ(animwallcount, MAXANIMWALLS);
}

// ---- player starts ----

class PlayerStarts : public LevelScan {
protected:
    // The map start and two map starts of mode 0, one of mode 1.
    void build_map() {
        add_room(0, 0, 8192, 8192);
        map.set_start(1000, 1000, -4096, 256);
        // The lotag of a start sprite is the game mode it serves: 0 for these two, 1 for the one
        // below.
        starts[0] = sprite(0, 3000, 1000, TILE_PLAYER, 0);
        starts[1] = sprite(0, 5000, 1000, TILE_PLAYER, 0);
        other = sprite(0, 7000, 1000, TILE_PLAYER, 1);
        // This start alone has a palette of its own. The others keep 0, so their players are given
        // one from the cycle.
        map.sprite(starts[1]).palette = 4;
        map.sprite(starts[0]).angle = 1024;
        load();
    }
    int16_t starts[2], other;
};

TEST_F(PlayerStarts, EveryPlayerGetsASpriteOfItsOwnFromOneToEightPlayers) {
    maxplayerhealth = 100;
    for (int n = 1; n <= 8; n++) {
        SCOPED_TRACE(testing::Message() << n << " players");
        map = {};
        // The records are cleared before build_map(), because load() writes the map's start into
        // player 0's record and clearing later would lose it.
        memset(playertab, 0, sizeof playertab);
        build_map();
        set_players(n);
        // Players other than 0 are marked as computer players with this value plus one, so 2 shows
        // up as 3 in their records.
        gameoptions.computerplayers = 2;
        scan_level_for_effects(0);
        place_players_at_starts(0);

        const int startcount = n == 1 ? 1 : 3;
        ASSERT_EQ(playerstartcount, startcount);
        EXPECT_EQ(playerstarts[0].x, 1000) << "the map's own start is start 0";
        EXPECT_EQ(playerstarts[0].angle, 256);
        if (n > 1) {
            EXPECT_EQ(playerstarts[1].x, 5000) << "then the map's starts, newest first";
            EXPECT_EQ(playerstarts[2].x, 3000);
        }
        std::set<int16_t> sprites;
        for (int p = 0; p < n; p++) {
            SCOPED_TRACE(p);
            const playerrec& pl = playertab[p];
            const int16_t s = pl.spriteindex;
            ASSERT_TRUE(s >= 0 && s < MAXSPRITES);
            sprites.insert(s);
            const spriterec& sp = spritetab[s];
            EXPECT_EQ(sp.tile, TILE_PLAYER);
            EXPECT_EQ(sp.status, STAT_PLAYER);
            EXPECT_EQ(sp.vely, p);
            EXPECT_EQ(sp.xscale, 42);
            EXPECT_EQ(sp.yscale, 36);
            EXPECT_EQ(sp.cstat, 0x101);
            EXPECT_EQ(sp.clipdist, 64);
            EXPECT_EQ(sp.extravalue, 100);
            EXPECT_EQ(pl.lasthealth, 100);
            // Starts are reused in turn when players outnumber them. With three starts, player 4
            // gets 4 % 3 = 1, the start at x 5000.
            const playerstartrec& st = playerstarts[p % startcount];
            EXPECT_EQ(pl.locx, st.x);
            EXPECT_EQ(pl.locy, st.y);
            EXPECT_EQ(pl.angle, st.angle);
            EXPECT_EQ(pl.cursector, 0);
            EXPECT_EQ(pl.lastattacker, p);
            EXPECT_EQ(pl.playerpal, sp.palette);
            EXPECT_EQ(actortab[s].hitby, s);
            EXPECT_EQ(pl.computerplayer, p == 0 ? 0 : 3);
        }
        EXPECT_EQ((int)sprites.size(), n) << "no two players share a sprite";
        // Walking the status list counts sprites that belong to no player as well, which the loop
        // over the players would miss.
        int onlist = 0;
        for (int16_t s = statlisthead[STAT_PLAYER]; s >= 0; s = statlistnext[s]) onlist++;
        EXPECT_EQ(onlist, n) << "starts left over are removed";
        EXPECT_EQ(spritetab[other].status, STAT_EFFECT) << "a start of another mode is hidden";
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

TEST_F(PlayerStarts, PalettesComeFromTheStartOrTheCycle) {
    build_map();
    set_players(3);
    scan_level_for_effects(0);
    place_players_at_starts(0);
    EXPECT_EQ(playertab[0].playerpal, 9);
    EXPECT_EQ(playertab[1].playerpal, 4) << "the start's own palette";
    // The cycle moves on only when it is used: player 0 takes 9, player 1 has the start's 4, and
    // player 2 takes 10, not 11.
    EXPECT_EQ(playertab[2].playerpal, 10);
}

TEST_F(PlayerStarts, HealthCarriesOverWhenTheLevelWasFinished) {
    maxplayerhealth = 100;
    build_map();
    set_players(1);
    // The finished flag makes placement take health from this field. Without it the sprite would
    // start at maxplayerhealth, 100.
    playertab[0].lasthealth = 37;
    scan_level_for_effects(LEVEL_FINISHED);
    place_players_at_starts(LEVEL_FINISHED);
    EXPECT_EQ(spritetab[playertab[0].spriteindex].extravalue, 37);
}

TEST_F(PlayerStarts, CooperativePlayersKeepTheirItemsAcrossLevels) {
    build_map();
    set_players(2);
    gameoptions.matchmode = 1;
    gameoptions.levelentered = 1;
    playertab[1].ammo[3] = 77;
    playertab[1].firstaid = 5;
    playertab[1].mouseaim = 1;
    scan_level_for_effects(0);
    place_players_at_starts(0);
    EXPECT_EQ(playertab[1].ammo[3], 77);
    EXPECT_EQ(playertab[1].firstaid, 5);
    EXPECT_EQ(playertab[1].mouseaim, 1);
}

TEST_F(PlayerStarts, AMapWithoutAnyStartIsRefusedWhenPlayersNeedOne) {
    add_room(0, 0, 1024, 1024);
    map.set_start(5000, 5000, 0, 0, 0);   // outside the room
    load();
    // This must follow load(), which writes the start's sector into the same field. The value -1
    // means no sector.
    playertab[0].cursector = -1;
    EXPECT_EXIT(place_players_at_starts(0), ::testing::ExitedWithCode(1), "No player start in this map");
}

TEST_F(PlayerStarts, NewGameBuildsThePlayerListAndGivesTheStartWeapons) {
    gameoptions.gameplayercount = 4;
    start_new_game(1, 3, 0);
    EXPECT_EQ(gameoptions.gamevolume, 1);
    EXPECT_EQ(gameoptions.gamelevel, 3);
    EXPECT_EQ(gameoptions.skill, 0);
    EXPECT_EQ(gameoptions.levelentered, -1);
    EXPECT_EQ(skyscale, 0);
    EXPECT_EQ(playertab[0].mapzoom, 768);
    EXPECT_EQ(playertab[0].heldweapon, 1);
    EXPECT_EQ(playertab[0].ammo[1], 48);
    EXPECT_EQ(playertab[0].ownedweapons[10], 1);
    int n = 0;
    // Comparing each link with a running count checks the order 0, 1, 2, 3 as well as the length,
    // and the walk ends at -1.
    for (int16_t p = playerlinkfirst; p >= 0; p = playerlinknext[p]) EXPECT_EQ(p, n++);
    EXPECT_EQ(n, 4);

    gameoptions.gameplayercount = 1;
    gameoptions.matchmodesel = 1;
    // Weapon 3 differs from the starting weapon 1, so a reset would show.
    playertab[0].heldweapon = 3;
    start_new_game(0, 0, 2);
    EXPECT_EQ(playertab[0].heldweapon, 3) << "a cooperative game keeps what the players hold";
    // The four-player game above linked player 0 to player 1, so a game for one must rebuild the
    // list and end it at 0.
    EXPECT_EQ(playerlinknext[0], -1);
}

}  // namespace
