// Sector-effector set-up: each kind's starting state, the partner searches,
// the moving-sector wall points, and the levels a missing partner or a full
// point table refuses (with the map position in the message).
#include <climits>

#include "level_fixture.h"

using namespace leveltest;

namespace {

// Sector 0 (the driven sector): 2048 x 2048 from the origin, floor 0,
// ceiling -8192, four walls. Sector 1 east of it: floor 1024, ceiling
// -12288 (a locator sector: hitag 0, lotag 0). Sector 2 north: floor -2048,
// ceiling -4096, parallaxed.
class Effector : public LevelTest {
protected:
    // Building in the constructor gives every test the same three sectors. A test can still edit
    // the map before load(), or call build() again for a clean one.
    Effector() { build(); }
    // Starts from an empty map, so a second call leaves no sprites or edits behind. Portals are
    // linked only after all three sectors exist, because a shared edge such as (2048,0) to
    // (2048,2048) needs the walls of both sides.
    void build() {
        map = {};
        const mappoint a[] = {{0, 0}, {2048, 0}, {2048, 2048}, {0, 2048}};
        const mappoint b[] = {{2048, 0}, {4096, 0}, {4096, 2048}, {2048, 2048}};
        const mappoint c[] = {{0, 2048}, {2048, 2048}, {2048, 4096}, {0, 4096}};
        map.add_sector(a, 0, -8192);
        map.add_sector(b, 1024, -12288);
        map.add_sector(c, -2048, -4096);
        map.link_portals();
        map.sector(2).ceilflags = SECTOR_PARALLAX;
    }
    // Returns the map sprite's number. The tests use the same number for spritetab and actortab
    // after load(), so sprites must be added before loading. The kind goes in lotag and the
    // channel for partner searches in hitag.
    int16_t effector(int16_t kind, int16_t hitag = 0, int32_t x = 512, int32_t y = 512, int16_t sector = 0) {
        int s = map.add_sprite(sector, x, y, 0, TILE_EFFECTOR);
        map.sprite(s).lotag = kind;
        map.sprite(s).hitag = hitag;
        return (int16_t)s;
    }
    // Map edits count only before this call, and edits to sectortab, walltab and spritetab only
    // after it. A failed ASSERT here leaves load() alone, so the calling test is marked failed but
    // runs on.
    void load() { ASSERT_EQ(map.load_into_world(), 0) << maploaderror; }
    mapbuilder map;
};

TEST_F(Effector, EveryKindHidesItsMarkerAndGoesToItsList) {
    struct {
        int16_t kind;
        int16_t list;
    } const kinds[] = {{1, 3}, {3, 3}, {4, 3}, {8, 3}, {9, 3}, {10, 3}, {12, 3}, {18, 3}, {19, 3}, {21, 3},
                       {22, 3}, {24, 3}, {28, 3}, {33, 3}, {34, 3}, {36, 3}, {40, 15}, {41, 15}, {42, 3},
                       {43, 15}, {44, 15}, {45, 15}, {23, 9}, {99, 3}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        // Each kind gets a fresh map with a single effector, so no earlier kind's changes to the
        // sector can reach the next check.
        build();
        int16_t e = effector(k.kind);
        map.sprite(e).cstat = 0x1;
        load();
        // Set after loading and before the spawn, which copies it into vely. Kind 24 doubles it,
        // so 300 becomes 600.
        sectortab[0].extravalue = 300;
        spawn_sprite(-1, e);
        EXPECT_EQ(spritetab[e].status, k.list);
        EXPECT_EQ(spritetab[e].xscale, 0);
        // Kind 23 goes to list 9 and is left out of the hidden-bit and speed checks that the other
        // kinds share.
        if (k.kind != 23) {
            EXPECT_EQ(spritetab[e].cstat & 0x8000, 0x8000);
            EXPECT_EQ(spritetab[e].vely, k.kind == 24 ? 600 : 300);
        }
    }
}

TEST_F(Effector, LightAndHeightKindsStartFromTheSector) {
    int16_t e3 = effector(3), e9 = effector(9), e12 = effector(12), e18 = effector(18), e31 = effector(31);
    load();
    sectorrec& s = sectortab[0];
    // All five effectors sit in sector 0 and each spawn changes it, so this restores the values
    // before the next one. Wall shades become 0, 4, 8 and 12, which makes a changed or kept shade
    // easy to tell apart. Wall cstat bits are not restored.
    auto fresh = [&]() {
        s.floorshadelevel = 5, s.ceilshadelevel = 7, s.floorpalette = 2, s.ceilpalette = 3, s.lotag = 20;
        s.floorheight = 0, s.ceilheight = -8192;
        for (int w = 0; w < 4; w++) walltab[w].shadelevel = (int8_t)(w * 4), walltab[w].hitag = 0;
    };

    fresh();
    walltab[1].hitag = 1;           // keeps its shade
    walltab[2].cstat = WALL_BOTTOMSWAP;   // passes it to the wall behind
    spritetab[e3].shadelevel = 20;
    spawn_sprite(-1, e3);
    EXPECT_EQ(actortab[e3].actionframe, 5);
    EXPECT_EQ(s.floorshadelevel, 20);
    EXPECT_EQ(s.ceilshadelevel, 20);
    // Both palettes are packed into one number, ceiling in the high byte and floor in the low: 3 *
    // 256 + 2 = 770.
    EXPECT_EQ(spritetab[e3].parent, (3 << 8) | 2);
    EXPECT_EQ(walltab[0].shadelevel, 20);
    EXPECT_EQ(walltab[1].shadelevel, 4);
    EXPECT_EQ(walltab[walltab[1].otherwall].shadelevel, 0) << "no bottom swap: the wall behind keeps its shade";
    EXPECT_EQ(walltab[walltab[2].otherwall].shadelevel, 20);

    fresh();
    spritetab[e9].locz = -4096;     // ceiling 4096 away: the door starts open
    spawn_sprite(-1, e9);
    // The cast compares the bits as unsigned. 20 | 0x8000 is 32788, which a signed 16-bit lotag
    // would give as -32748.
    EXPECT_EQ((uint16_t)s.lotag, 20 | 0x8000);
    EXPECT_EQ(actortab[e9].counter, 5);
    EXPECT_EQ(actortab[e9].movepointer, 7);
    EXPECT_EQ(actortab[e9].actioncount, 12) << "largest wall shade";
    EXPECT_EQ(actortab[e9].actionframe, 1);

    fresh();
    spawn_sprite(-1, e12);
    // Kind 12 keeps the floor shade in movepointer and the ceiling shade in actioncount, while
    // kind 9 above uses counter and movepointer for the same pair.
    EXPECT_EQ(actortab[e12].movepointer, 5);
    EXPECT_EQ(actortab[e12].actioncount, 7);

    fresh();
    spritetab[e18].angle = 512;
    spritetab[e18].palette = 1;
    spritetab[e18].locz = -6000;
    spritetab[e18].hitag = 10;
    spawn_sprite(-1, e18);
    // The old ceiling height is saved before the ceiling moves to the sprite's own height, so
    // -8192 is still known once the sector reads -6000.
    EXPECT_EQ(actortab[e18].movepointer, -8192);
    EXPECT_EQ(s.ceilheight, -6000);
    EXPECT_EQ(spritetab[e18].hitag, 40);

    fresh();
    walltab[3].hitag = 7;
    spritetab[e31].locz = 300;
    spawn_sprite(-1, e31);
    EXPECT_EQ(actortab[e31].movepointer, 0);
    EXPECT_EQ(s.floorheight, 300);
    // Walls with hitag 0 are marked 9999, while a wall that already has a tag, like wall 3 with 7,
    // keeps it.
    EXPECT_EQ(walltab[0].hitag, 9999);
    EXPECT_EQ(walltab[3].hitag, 7);
}

TEST_F(Effector, TurningSectorFindsItsPivotAndRecordsItsWallPoints) {
    int16_t pivot = effector(1, 6, 1000, 1200);
    int16_t turner = effector(0, 6, 300, 400);
    int16_t onpivot = effector(0, 6, 700, 800);
    map.sector(0).lotag = 30;
    load();
    // Angle 512 makes this effector move onto its pivot when spawned. The turner keeps its default
    // angle and so stays at (300, 400).
    spritetab[onpivot].angle = 512;
    spritetab[turner].palette = 2;
    spawn_sprite(-1, pivot);
    EXPECT_EQ(actortab[pivot].counter, 1);
    EXPECT_EQ(spritetab[pivot].parent, -1);
    spawn_sprite(-1, turner);
    EXPECT_EQ(spritetab[turner].parent, pivot);
    EXPECT_EQ(spritetab[turner].locx, 300) << "other angles keep their place";
    EXPECT_EQ(spritetab[turner].clipdist, 1);
    EXPECT_EQ(sectortab[0].hitag, turner);
    // movepointer is where this effector's run starts in the shared sectorpointdx and
    // sectorpointdy tables. The first run takes entries 0 to 3, so the next one starts at 4.
    EXPECT_EQ(actortab[turner].movepointer, 0);
    const int32_t wx[4] = {0, 2048, 2048, 0}, wy[4] = {0, 0, 2048, 2048};
    for (int k = 0; k < 4; k++) {
        // Points are stored relative to the effector, not as map positions: wall 1 at x 2048
        // becomes 2048 - 300 = 1748.
        EXPECT_EQ(sectorpointdx[k], wx[k] - 300);
        EXPECT_EQ(sectorpointdy[k], wy[k] - 400);
    }
    // a second effector on the same sector records a second run, from the pivot
    spawn_sprite(-1, onpivot);
    // The move to the pivot has to come before the points are recorded, since the offsets below
    // are measured from (1000, 1200) and not from (700, 800).
    EXPECT_EQ(spritetab[onpivot].locx, 1000);
    EXPECT_EQ(spritetab[onpivot].locy, 1200);
    EXPECT_EQ(actortab[onpivot].movepointer, 4);
    EXPECT_EQ(sectorpointcount, 8);
    EXPECT_EQ(sectorpointdx[4], -1000);
    // Entry 6 is the third wall of the second run, the corner (2048, 2048), giving 848.
    EXPECT_EQ(sectorpointdy[6], 2048 - 1200);
}

TEST_F(Effector, ALonelyTurningSectorRefusesTheLevel) {
    int16_t e = effector(0, 9, 321, 654);
    effector(1, 8);   // a pivot of another channel
    load();
    // EXPECT_EXIT runs the spawn in a child process, so the exit does not end the test program.
    // The pattern is a regular expression, hence the escaped brackets.
    EXPECT_EXIT(spawn_sprite(-1, e), ::testing::ExitedWithCode(1),
                "Found lonely Sector Effector \\(lotag 0\\) at \\(321,654\\)");
}

TEST_F(Effector, TrainsAndCarsFindTheirLocatorSector) {
    int16_t train = effector(6, 2), car = effector(14, 2), lift = effector(30, 0), flyer = effector(5, 4);
    load();
    spawn_sprite(-1, train);
    EXPECT_EQ(actortab[train].counter, 1) << "the east neighbour holds the locators";
    EXPECT_EQ(spritetab[train].parent, -1);
    EXPECT_EQ(actortab[train].actionframe, 2);
    EXPECT_EQ(spritetab[train].extravalue, 1) << "the sector had no effector of its own (hitag 0)";
    EXPECT_EQ(sectortab[0].hitag, train);
    EXPECT_EQ(actortab[train].lastseenx, 75) << "no sector sound: the rolling sound";
    spawn_sprite(-1, car);
    EXPECT_EQ(actortab[car].counter, 1);
    spawn_sprite(-1, lift);
    EXPECT_EQ(actortab[lift].actionframe, 0) << "a lift car keeps w3";
    // With -1 in the sector's hitag the flyer gets extravalue 0, where the train, spawned on hitag
    // 0, got 1.
    sectortab[0].hitag = -1;
    spawn_sprite(-1, flyer);
    EXPECT_EQ(spritetab[flyer].extravalue, 0);
    // Four effectors each recorded the sector's four walls, even though they share the sector.
    EXPECT_EQ(sectorpointcount, 16);
}

TEST_F(Effector, ATrainWithoutALocatorSectorRefusesTheLevel) {
    map.sector(1).hitag = 3;   // the only neighbour with the right lotag is taken
    map.sector(2).lotag = 5;   // the other is not a plain sector
    int16_t e = effector(6, 0, 77, 88);
    load();
    EXPECT_EXIT(spawn_sprite(-1, e), ::testing::ExitedWithCode(1),
                "Subway found no zero'd sectors with locators\nat \\(77,88\\)");
}

TEST_F(Effector, MovingPointsAreRefusedPastTheTableNotBefore) {
    int16_t e = effector(15, 0, 10, 20);
    load();
    sectorpointcount = MAXSECTORPOINTS - 4;   // exactly room for the four walls
    spawn_sprite(-1, e);
    EXPECT_EQ(sectorpointcount, MAXSECTORPOINTS);
    // Three free entries take the first three walls, and the fourth, at (0, 2048), is refused. The
    // message therefore names that wall point and not the effector's place at (10, 20).
    sectorpointcount = MAXSECTORPOINTS - 3;
    EXPECT_EXIT(spawn_sprite(-1, e), ::testing::ExitedWithCode(1), "Too many moving sectors at \\(0,2048\\)");
}

TEST_F(Effector, TransportersFindTheirPartner) {
    int16_t a = effector(7, 5), b = effector(7, 5, 3000, 500, 1), lone = effector(7, 6), self = effector(23, 6);
    load();
    spritetab[a].locz = 0;   // at the floor: a pad
    spawn_sprite(-1, a);
    EXPECT_EQ(spritetab[a].parent, b);
    EXPECT_EQ(spritetab[a].status, STAT_TRANSPORTER);
    EXPECT_EQ(spritetab[a].cstat, 0);
    EXPECT_EQ(actortab[a].actionpointer, 1);
    // Sector 1's floor is at 1024, so this height is off the floor and actionpointer stays 0,
    // unlike the pad above.
    spritetab[b].locz = -500;
    spawn_sprite(-1, b);
    EXPECT_EQ(spritetab[b].parent, a);
    EXPECT_EQ(actortab[b].actionpointer, 0);
    spawn_sprite(-1, lone);
    EXPECT_EQ(spritetab[lone].parent, self) << "kind 23 of the same hitag is a partner too";
    spawn_sprite(-1, self);
    // The search runs one way: kind 23 keeps itself as parent although a kind 7 with the same
    // hitag exists.
    EXPECT_EQ(spritetab[self].parent, self);
}

TEST_F(Effector, ATransporterWithoutPartnerKeepsItsOwnParent) {
    int16_t lone = effector(7, 9);
    load();
    spawn_sprite(-1, lone);
    // A missing partner is no error here, unlike for a turning sector: the sprite points at itself
    // and still joins the transporter list.
    EXPECT_EQ(spritetab[lone].parent, lone);
    EXPECT_EQ(spritetab[lone].status, STAT_TRANSPORTER);
}

TEST_F(Effector, ExplodingFloorTakesTheNearerPlane) {
    map.sector(0).ceilflags = SECTOR_PARALLAX;
    map.sector(1).ceiltile = 77;
    int16_t ceil = effector(13), floor = effector(13);
    load();
    spritetab[ceil].angle = 512;
    // 1192 units from the ceiling at -8192 against 7000 from the floor at 0, so the ceiling is the
    // plane that moves.
    spritetab[ceil].locz = -7000;   // nearer the ceiling
    spawn_sprite(-1, ceil);
    EXPECT_EQ(spritetab[ceil].parent, 1);
    // Holds the ceiling height from before the move to -7000.
    EXPECT_EQ(actortab[ceil].counter, -8192);
    EXPECT_EQ(sectortab[0].ceilheight, -7000);
    EXPECT_EQ(sectortab[0].floorheight, 0);
    EXPECT_EQ(sectortab[0].ceilflags & SECTOR_PARALLAX, 0);
    EXPECT_EQ(actortab[ceil].actionframe, 1);
    EXPECT_EQ(sectortab[0].ceiltile, 77) << "the first unparallaxed neighbour lends its ceiling";

    // The ceiling effector cleared this flag, so it is set again to show what the floor effector
    // does with it.
    sectortab[0].ceilflags = SECTOR_PARALLAX;
    spritetab[floor].angle = 512;
    spritetab[floor].locz = -500;   // nearer the floor
    spawn_sprite(-1, floor);
    EXPECT_EQ(spritetab[floor].parent, 0);
    EXPECT_EQ(sectortab[0].floorheight, -500);
    EXPECT_EQ(actortab[floor].actionframe, 0);
    EXPECT_EQ(sectortab[0].ceilflags & SECTOR_PARALLAX, SECTOR_PARALLAX) << "a floor effector restores the sky";
}

TEST_F(Effector, ElevatorCarsFindTheirStopsOrKeepTheirOwnHeight) {
    int16_t car = effector(17);
    load();
    spawn_sprite(-1, car);
    EXPECT_EQ(actortab[car].actioncount, 0);
    // Heights grow downward, so of the neighbour ceilings -12288 and -4096 the lowest is -4096.
    // Likewise -2048 is the higher of the floors 1024 and -2048.
    EXPECT_EQ(actortab[car].actionframe, -4096) << "lowest neighbour ceiling above the floor";
    EXPECT_EQ(actortab[car].actionpointer, -2048) << "highest neighbour floor below the ceiling";

    // no neighbours at all: the car keeps its own heights
    map = {};
    const mappoint lone[] = {{0, 0}, {1024, 0}, {1024, 1024}, {0, 1024}};
    map.add_sector(lone, 100, -900);
    int16_t e = effector(17, 0, 100, 100);
    load();
    spawn_sprite(-1, e);
    EXPECT_EQ(actortab[e].actionframe, -900);
    EXPECT_EQ(actortab[e].actionpointer, 100);
}

TEST_F(Effector, SlidingWallsTakeTheTwoNearestWallPoints) {
    int16_t e = effector(20, 0, 1900, 100);
    load();
    spawn_sprite(-1, e);
    // The result is a wall number: wall 1 starts at (2048, 0), only 148 across and 100 up from the
    // effector.
    EXPECT_EQ(actortab[e].movepointer, 1) << "(2048, 0) is nearest";
    EXPECT_EQ(actortab[e].actioncount, 0) << "then (0, 0): 1900 away against (2048, 2048)";
}

TEST_F(Effector, OtherKindsStartingState) {
    int16_t quake = effector(2), swing = effector(11), reactor = effector(16), steps = effector(26),
            piston = effector(25), lightning = effector(28), crusher = effector(35), lift = effector(32, 12);
    // All eight share sector 0 and are spawned in a fixed order, so later checks see what earlier
    // spawns left behind.
    load();
    sectortab[0].floorslope = 77;
    spawn_sprite(-1, quake);
    // The floor slope is moved into the effector and the floor is left flat.
    EXPECT_EQ(actortab[quake].aipointer, 77);
    EXPECT_EQ(sectortab[0].floorslope, 0);
    spritetab[swing].angle = 1500;
    spawn_sprite(-1, swing);
    EXPECT_EQ(actortab[swing].actionframe, 2);
    spawn_sprite(-1, reactor);
    EXPECT_EQ(actortab[reactor].actionframe, -8192);
    spritetab[steps].shadelevel = sectortab[0].floorshadelevel;
    spawn_sprite(-1, steps);
    EXPECT_EQ(spritetab[steps].velz, -256);
    EXPECT_EQ(actortab[steps].actionframe, 512);
    EXPECT_EQ(actortab[steps].actionpointer, 512);
    spritetab[piston].locz = -3000;
    spawn_sprite(-1, piston);
    // The original ceiling is remembered before the piston brings it to its own height of -3000.
    EXPECT_EQ(actortab[piston].actionframe, -8192);
    EXPECT_EQ(actortab[piston].actionpointer, 1);
    EXPECT_EQ(sectortab[0].ceilheight, -3000);
    spawn_sprite(-1, lightning);
    EXPECT_EQ(actortab[lightning].aipointer, 65);
    spritetab[lift].angle = 1536;
    spawn_sprite(-1, lift);
    // This is the ceiling the piston left, not the map's -8192, so the lift must be spawned after
    // the piston.
    EXPECT_EQ(actortab[lift].movepointer, -3000);
    EXPECT_EQ(actortab[lift].actioncount, 12);
    EXPECT_EQ(sectortab[0].ceilheight, -3000) << "angle 1536 leaves the ceiling";
    spritetab[crusher].locz = -2000;
    spawn_sprite(-1, crusher);
    EXPECT_EQ(sectortab[0].ceilheight, -2000);
    EXPECT_EQ(sectorpointcount, 16) << "2, 11, 16 and 26 record their walls";
}

TEST_F(Effector, ADemoCameraShowsOnlyWhileRecording) {
    int16_t cam = effector(27);
    load();
    gameoptions.demomode = 1;
    spawn_sprite(-1, cam);
    // Nonzero size and a clear 0x8000 bit are the reverse of the hidden state checked for the
    // other kinds at the top.
    EXPECT_EQ(spritetab[cam].xscale, 64);
    EXPECT_EQ(spritetab[cam].cstat & 0x8000, 0);
}

}  // namespace
