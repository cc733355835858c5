// The actor library: distances and angle differences against tables, the
// smoothing list, the dead-body ring (a deleted body whose slot is reused is
// never hidden), gravity with floors and ceilings, blast damage falling with
// distance, pending hits, debris draw order, and the kind tests.
#include "actor_fixture.h"
#include "sectors/effector_setup.h"

using namespace actor_test;

namespace {

// ---------------------------------------------------------------- arithmetic

TEST(ActorArithmetic, AngleDifference) {
    // Angles run 0 to 2047 for a full turn, and the result is the shorter way from a to b. From
    // 2000 to 10 that is 48 up to the wrap plus 10, so 58. Inputs outside the circle are wrapped
    // first: 4096 + 10 counts as 10. At exactly half a turn neither way is shorter and the sign
    // depends on the operands: 0 to 1024 gives 1024, but 512 to 1536 gives -1024.
    struct row {
        int32_t a, b, want;
    } rows[] = {
        {2000, 10, 58},    {10, 2000, -58},     {0, 0, 0},        {100, 300, 200},   {300, 100, -200},
        {0, 1023, 1023},   {0, 1024, 1024},     {1024, 0, -1024}, {0, 1025, -1023},  {1025, 0, 1023},
        {2047, 0, 1},      {0, 2047, -1},       {4096 + 10, 2000, -58},               {-48, 10, 58},
        {512, 1536, -1024}, {1536, 512, 1024},
    };
    for (const row& r : rows) EXPECT_EQ(angle_difference(r.a, r.b), r.want) << r.a << " -> " << r.b;
}

TEST(ActorArithmetic, Distances) {
    // M is the larger of the two lengths and h is one and a half times the smaller. Each fraction
    // is cut to a whole number by itself, so the terms are written out one by one. For 1000 and
    // 1000 they add up to 1360, where the true distance is about 1414.
    struct row2 {
        int32_t dx, dy, want;
    } rows2[] = {
        {0, 0, 0},
        {1024, 0, 1024 - 32 - 8},                     // M - M/32 - M/128
        {0, -1024, 1024 - 32 - 8},
        {1000, 1000, 1000 - 31 - 7 + 375 + 23},       // h = 1500: h/4 + h/64
        {-3, 1, 3 - 0 - 0 + 0 + 0},
        {INT32_MIN, INT32_MIN, INT32_MAX},            // beyond 32 bits: saturated, never undefined
    };
    for (const row2& r : rows2) EXPECT_EQ(approx_distance_2d(r.dx, r.dy), r.want) << r.dx << "," << r.dy;

    // Here M is the largest of the three lengths and S the sum of the other two. The fourth row
    // gives 960 + 96 + 192 = 1248. Being a different formula, it does not agree with the flat
    // distance when dz is 0: 1024 gives 960 here and 984 there.
    struct row3 {
        int32_t dx, dy, dz, want;
    } rows3[] = {
        {0, 0, 0, 0},
        {1024, 0, 0, 1024 - 64},                      // M - M/16
        {0, 0, -1024, 1024 - 64},
        {1024, 512, 256, 1024 - 64 + 96 + 192},       // S = 768: S/8 + S/4
        {100, 100, 100, 100 - 6 + 25 + 50},
    };
    for (const row3& r : rows3)
        EXPECT_EQ(approx_distance_3d(r.dx, r.dy, r.dz), r.want) << r.dx << "," << r.dy << "," << r.dz;
}

TEST(ActorArithmetic, FixedPointHelpers) {
    // In this format 4096 stands for one, so multiplying by it returns the other factor.
    EXPECT_EQ(mul_shift12(4096, 4096), 4096);
    EXPECT_EQ(mul_shift12(INT32_MAX, 4096), INT32_MAX);   // the 64-bit product does not overflow
    EXPECT_EQ(mul_shift12(-4096, 3), -3);
    EXPECT_EQ(sign_of(-7), -1);
    EXPECT_EQ(sign_of(0), 0);
    EXPECT_EQ(abs_of(-7), 7);
    EXPECT_EQ(abs_of(INT32_MIN), INT32_MIN);              // wraps as 32-bit arithmetic does, without UB
}

// ---------------------------------------------------------------- kinds

class ActorKinds : public ActorWorld {};

TEST_F(ActorKinds, EnemyByTileOrScriptType) {
    EXPECT_TRUE(tile_is_enemy(1680));
    EXPECT_TRUE(tile_is_enemy(2373));
    EXPECT_TRUE(tile_is_enemy(4740));
    EXPECT_FALSE(tile_is_enemy(4741));   // a boss's second frame is not in the list
    EXPECT_FALSE(tile_is_enemy(1405));
    // Numbers outside the tile table must be turned away before the script types are looked up, as
    // they would index past its ends.
    EXPECT_FALSE(tile_is_enemy(-1));
    EXPECT_FALSE(tile_is_enemy(MAXACTORTILES));
    // every nonzero useractor type makes an enemy, also the types without bit 0 or 1
    for (uint8_t type : {1, 2, 3, 4}) {
        // Tile 3000 is no built-in enemy, so the answer depends on the script type alone. Setting
        // it back to 0 below confirms that.
        tileactortype[3000] = type;
        EXPECT_TRUE(tile_is_enemy(3000)) << (int)type;
    }
    tileactortype[3000] = 0;
    EXPECT_FALSE(tile_is_enemy(3000));
}

TEST_F(ActorKinds, SpaceTiles) {
    mapbuilder b;
    int s = b.add_sector(mapbuilder::rect(0, 0, 1024, 1024), 0, -8192);
    load(b);
    struct row {
        uint16_t flags;
        uint8_t pal;
        int16_t tile;
        bool want;
    } rows[] = {
        {SECTOR_PARALLAX, 0, 80, true}, {SECTOR_PARALLAX, 0, 84, true}, {SECTOR_PARALLAX, 1, 80, false},
        {0, 0, 80, false},              {SECTOR_PARALLAX, 0, 81, false},
    };
    for (const row& r : rows) {
        // A space plane needs the parallax flag, palette 0 and tile 80 or 84 together. Each row is
        // put on one plane while the other has its flags cleared, so a test that read the wrong
        // plane would give the wrong answer.
        sectortab[s].ceilflags = r.flags, sectortab[s].ceilpalette = r.pal, sectortab[s].ceiltile = r.tile;
        sectortab[s].floorflags = 0;
        EXPECT_EQ(ceiling_shows_space_tile((int16_t)s), r.want);
        EXPECT_FALSE(floor_shows_space_tile((int16_t)s));
        sectortab[s].floorflags = r.flags, sectortab[s].floorpalette = r.pal, sectortab[s].floortile = r.tile;
        sectortab[s].ceilflags = 0;
        EXPECT_EQ(floor_shows_space_tile((int16_t)s), r.want);
        EXPECT_FALSE(ceiling_shows_space_tile((int16_t)s));
    }
    // Sector numbers outside the table answer false. A sprite whose sector is -1 can thus be asked
    // about without a check beforehand.
    EXPECT_FALSE(ceiling_shows_space_tile(-1));
    EXPECT_FALSE(floor_shows_space_tile(1024));
}

TEST_F(ActorKinds, SightingSounds) {
    mapbuilder b;
    int s = b.add_sector(mapbuilder::rect(0, 0, 1024, 1024), 0, -8192);
    load(b);
    // Values above 10000 are global sounds, as the recorder marks them: 10097 is sound 97 heard
    // everywhere. The palette can pick the sound, and tile 4741 plays two in a fixed order. A
    // sprite without health, or one that is no enemy, stays silent.
    struct row {
        int16_t tile;
        uint8_t pal;
        int16_t health;
        std::vector<int32_t> want;
    } rows[] = {
        {1680, 0, 10, {111}}, {1821, 0, 10, {141}},       {1960, 0, 10, {126}},
        {2370, 0, 10, {26}},  {2630, 0, 10, {10097}},     {2710, 1, 10, {10102}},
        {2710, 0, 10, {10294}}, {4741, 1, 10, {10342, 10371}}, {4740, 0, 10, {10371}},
        {1680, 0, 0, {}},     {1405, 0, 10, {}},
    };
    for (const row& r : rows) {
        int16_t i = add(s, 100, 100, 0, r.tile, 1);
        spritetab[i].palette = r.pal;
        spritetab[i].extravalue = r.health;
        calls.sounds.clear();
        play_enemy_sighting_sound(i);
        EXPECT_EQ(calls.sounds, r.want) << r.tile;
        remove_sprite(i);
    }
}

// ---------------------------------------------------------------- smoothing list

class SmoothingList : public ActorWorld {};

TEST_F(SmoothingList, TrackUntrackBlendRestore) {
    mapbuilder b;
    int s = b.add_sector(mapbuilder::rect(0, 0, 1024, 1024), 0, -8192);
    load(b);
    // The list holds references to single world values, here one floor height. Tracking is asked
    // for whenever something starts to move, so a repeated request must not add a second entry.
    interp_track(floorz_ref(s));
    interp_track(floorz_ref(s));                    // already listed: nothing added
    interp_track(make_worldref(7, 0));              // names nothing: ignored
    interp_track(wallx_ref(MAXWALLS));              // outside the table: ignored
    ASSERT_EQ(interpcount, 1);
    // Entries below this index are permanent. Later untrack calls cannot take them out.
    interpkeep = 1;                                 // the level-start entries
    interp_track(ceilz_ref(s));
    interp_track(wallx_ref(0));
    ASSERT_EQ(interpcount, 3);

    // Saving must come before the values change, because blending runs from the saved value to the
    // current one.
    interp_save_previous();
    sectortab[s].floorheight = 1000;                // moved by 1000 during the tic
    sectortab[s].ceilheight = -8192 - 400;
    walltab[0].locx = 64;
    // The fraction is out of 65536. The floor goes from 0 to 1000, so a quarter gives 250, and the
    // wall point from 0 to 64 gives 16.
    interp_blend(16384);                            // a quarter of the way
    EXPECT_EQ(sectortab[s].floorheight, 250);
    EXPECT_EQ(sectortab[s].ceilheight, -8192 - 100);
    EXPECT_EQ(walltab[0].locx, 16);
    // Blended values are for drawing. Without this step the next tic would start from the halfway
    // positions and the movement would fall short.
    interp_restore();
    EXPECT_EQ(sectortab[s].floorheight, 1000);
    EXPECT_EQ(sectortab[s].ceilheight, -8192 - 400);
    EXPECT_EQ(walltab[0].locx, 64);

    // The list reads floor, ceiling, wall x at this point. The first request is refused, and the
    // second takes out the last entry, so the other two keep their places.
    interp_untrack(floorz_ref(s));                  // below interpkeep: stays
    interp_untrack(wallx_ref(0));                   // the last entry fills the hole
    EXPECT_EQ(interpcount, 2);
    EXPECT_EQ(interpaddrs[0], floorz_ref(s));
    EXPECT_EQ(interpaddrs[1], ceilz_ref(s));
}

TEST_F(SmoothingList, FullListIgnoresThe2049thValue) {
    mapbuilder b;
    b.add_sector(mapbuilder::rect(0, 0, 1024, 1024), 0, -8192);
    load(b);
    // Two coordinates for each of 1024 walls fill the 2048 entries exactly. The map has just four
    // walls, but a reference is accepted for any index inside the wall table, loaded or not.
    for (int w = 0; w < 1024; w++) {
        interp_track(wallx_ref(w));
        interp_track(wally_ref(w));
    }
    ASSERT_EQ(interpcount, MAXINTERP);
    interp_track(floorz_ref(0));
    EXPECT_EQ(interpcount, MAXINTERP);
    // The extra value must be dropped, not written over an entry that is already in use.
    for (int i = 0; i < interpcount; i++) ASSERT_NE(interpaddrs[i], floorz_ref(0));
}

TEST_F(SmoothingList, SectorWallsWithTheirPortalPoints) {
    mapbuilder b;
    int room = b.add_sector(mapbuilder::rect(0, 0, 2048, 2048), 0, -8192);
    int east = b.add_sector(mapbuilder::rect(2048, 0, 4096, 2048), 0, -8192);
    b.link_portals();
    load(b);
    int16_t i = add(room, 1024, 1024, 0, 1, 3);
    interp_track_sector_walls(i);
    // the room's 4 points, and the east side's portal wall with the point after it
    int portal = -1;
    // Picks out the neighbour's side of the shared edge. The rooms touch along x = 2048 only, so
    // there is one such wall.
    for (int w : b.walls_of(room))
        if (walltab[w].otherwall >= 0) portal = walltab[w].otherwall;
    ASSERT_GE(portal, 0);
    ASSERT_EQ(walltab[portal].othersector, room);
    // Four points of the room with x and y make 8 entries, and two points of the neighbour make 4
    // more. Both rooms store their own copy of the shared corners, so smoothing one side alone
    // would open a gap along the portal.
    EXPECT_EQ(interpcount, 4 * 2 + 2 * 2);
    bool found = false;
    // The neighbour's portal wall holds one end of the shared edge and the wall after it the other
    // end, so its next point must be listed too.
    for (int k = 0; k < interpcount; k++) found |= interpaddrs[k] == wallx_ref(walltab[portal].nextpoint);
    EXPECT_TRUE(found);
    (void)east;
}

// ---------------------------------------------------------------- body ring

class BodyRing : public ActorWorld {
protected:
    int room = -1;
    void SetUp() override {
        // The base set-up clears the tables and the ring and has to run before the map is loaded.
        ActorWorld::SetUp();
        mapbuilder b;
        room = b.add_sector(mapbuilder::rect(0, 0, 4096, 4096), 0, -8192);
        load(b);
    }
    // Bodies start at scale 32. Hiding one sets the scale to 0 and leaves the sprite in its lists,
    // so the tests below read the scale.
    int16_t body() { return add(room, 512, 512, 0, 1226, 5); }
};

TEST_F(BodyRing, SizeTwoHidesTheBodyQueuedTwoCallsEarlier) {
    bodyringsize = 2;
    int16_t a = body(), b = body(), c = body();
    // With two places, a takes place 0 and b place 1. Queuing c comes round to place 0 again and
    // hides a, the sprite found there.
    queue_body_sprite(a);
    queue_body_sprite(b);
    EXPECT_EQ(spritetab[a].xscale, 32);
    queue_body_sprite(c);
    EXPECT_EQ(spritetab[a].xscale, 0);
    EXPECT_EQ(spritetab[b].xscale, 32);
    EXPECT_EQ(spritetab[c].xscale, 32);
}

TEST_F(BodyRing, SizeZeroHidesAtOnceAndSize1024Wraps) {
    // With no places to wait in, the body is hidden by the very call that queues it.
    bodyringsize = 0;
    int16_t a = body();
    queue_body_sprite(a);
    EXPECT_EQ(spritetab[a].xscale, 0);
    EXPECT_EQ(spritetab[a].yscale, 0);

    bodyringsize = 1024;
    reset_body_ring();
    std::vector<int16_t> bodies;
    for (int k = 0; k < 1025; k++) bodies.push_back(body());
    for (int k = 0; k < 1024; k++) queue_body_sprite(bodies[k]);
    for (int k = 0; k < 1024; k++) ASSERT_EQ(spritetab[bodies[k]].xscale, 32);
    // After 1024 bodies the position has wrapped to 0 without hiding one, since the places were
    // empty when they were filled. The next body then pushes out the oldest and moves the position
    // to 1.
    EXPECT_EQ(bodyringpos, 0);
    queue_body_sprite(bodies[1024]);
    EXPECT_EQ(spritetab[bodies[0]].xscale, 0);
    EXPECT_EQ(spritetab[bodies[1]].xscale, 32);
    EXPECT_EQ(bodyringpos, 1);
}

TEST_F(BodyRing, DeletedBodyIsPurgedBeforeItsSlotIsReused) {
    bodyringsize = 2;
    int16_t a = body();
    queue_body_sprite(a);
    remove_sprite(a);                        // the effect pass deletes it (a footprint, a piece at the floor)
    int16_t live = add(room, 1000, 1000, 0, 1680, 1);   // the slot goes to a live enemy
    // The test rests on this: the freed slot is handed out again first, so the old ring entry
    // would now name a live enemy.
    ASSERT_EQ(live, a);
    spritetab[live].xscale = 40;
    queue_body_sprite(body());
    // The first of these two bodies takes place 1 and the second place 0, where the deleted body
    // had been queued. An entry left there would shrink the enemy to nothing.
    queue_body_sprite(body());               // the ring wraps over the old entry
    EXPECT_EQ(spritetab[live].xscale, 40);
    EXPECT_EQ(check_sprite_lists(), 0);
}

TEST_F(BodyRing, CheckAfterLoadClampsOutsideValues) {
    // These values can come straight from a saved game, so they may be anything. The position must
    // stay below the size, and the entries must be sprite numbers or -1, because queuing uses both
    // as indexes.
    bodyringsize = 5000;
    bodyringpos = 3000;
    bodyring[0] = 9999;
    bodyring[1] = -7;
    check_body_ring();
    EXPECT_EQ(bodyringsize, 1024);
    EXPECT_EQ(bodyringpos, 0);
    EXPECT_EQ(bodyring[0], -1);
    EXPECT_EQ(bodyring[1], -1);
    bodyringsize = -3;
    // With size 0 there is no valid place, and the position falls back to 0.
    bodyringpos = 1;
    check_body_ring();
    EXPECT_EQ(bodyringsize, 0);
    EXPECT_EQ(bodyringpos, 0);
}

// ---------------------------------------------------------------- gravity, floor and ceiling

class Gravity : public ActorWorld {
protected:
    int room = -1;
    // The sector fields are changed in the builder before loading. Each call loads the map anew,
    // which also clears away the sprites of the row before.
    void build(uint16_t floorflags = 0, int16_t floortile = 0, uint16_t ceilflags = 0, int16_t ceiltile = 0,
               int16_t lotag = 0) {
        mapbuilder b;
        room = b.add_sector(mapbuilder::rect(0, 0, 4096, 4096), 65536, -65536);
        b.sector(room).floorflags = floorflags;
        b.sector(room).floortile = floortile;
        b.sector(room).ceilflags = ceilflags;
        b.sector(room).ceiltile = ceiltile;
        b.sector(room).lotag = lotag;
        load(b);
    }
};

TEST_F(Gravity, FallsAcceleratingCapsAndLands) {
    build();
    gravity = 176;
    int16_t i = add(room, 2048, 2048, 0, 1226, 5);   // not a looked-up list: the sector's floor counts
    int32_t z = 0, vz = 0;
    // The loop keeps its own model of the fall and compares after each tic. The speed grows by 176
    // and is then added to the height, so after n tics the sprite has fallen 176 * n * (n + 1) /
    // 2. It comes to rest 256 above the floor, at 65280. That happens on the 27th tic, where 176 *
    // 378 = 66528 passes the limit and is pulled back with the speed set to 0.
    for (int tic = 0; tic < 200; tic++) {
        apply_actor_gravity(i);
        if (z < 65536 - 256) {
            vz = vz < 6144 ? vz + 176 : 6144;
            z += vz;
            if (z >= 65536 - 256) z = 65536 - 256, vz = 0;
        } else {
            z = 65536 - 256, vz = 0;
        }
        ASSERT_EQ(spritetab[i].locz, z) << "tic " << tic;
        ASSERT_EQ(spritetab[i].velz, vz) << "tic " << tic;
    }
    EXPECT_EQ(spritetab[i].locz, 65536 - 256);
    EXPECT_EQ(actortab[i].floorheight, 65536);
}

TEST_F(Gravity, AccelerationByPlace) {
    gravity = 180;
    // The last two numbers are the speed before and after one call. Gravity is 180, of which a
    // space ceiling or water leaves a sixth, 30, and a space floor nothing. The parallax flag
    // alone is not enough: tile 81 gets the full 180.
    struct row {
        const char* name;
        uint16_t floorflags;
        int16_t floortile;
        uint16_t ceilflags;
        int16_t ceiltile;
        int16_t lotag;
        int16_t velz0, velz1;
    } rows[] = {
        {"plain", 0, 0, 0, 0, 0, 100, 280},
        {"space floor", SECTOR_PARALLAX, 80, 0, 0, 0, 100, 100},
        {"parallax floor of another tile", SECTOR_PARALLAX, 81, 0, 0, 0, 100, 280},
        {"space ceiling", 0, 0, SECTOR_PARALLAX, 84, 0, 100, 130},
        {"under water", 0, 0, 0, 0, 2, 100, 130},
        {"under water, fast", 0, 0, 0, 0, 2, 3123, 3144 + 30},   // raised to 3144 first
        {"at the cap", 0, 0, 0, 0, 0, 6144, 6144},
    };
    for (const row& r : rows) {
        build(r.floorflags, r.floortile, r.ceilflags, r.ceiltile, r.lotag);
        int16_t i = add(room, 2048, 2048, 0, 1226, 5);
        spritetab[i].velz = r.velz0;
        apply_actor_gravity(i);
        EXPECT_EQ(spritetab[i].velz, r.velz1) << r.name;
        // The sprite starts at height 0, so one call moves it by exactly its new speed.
        EXPECT_EQ(spritetab[i].locz, r.velz1) << r.name;
    }
}

TEST_F(Gravity, SpriteStandingOnAnEnemyIsPushedOff) {
    build();
    // The fixture sets the tile sizes to 0. Without a size the enemy would have no top to stand
    // on.
    tileheight[1680] = 64, tilewidth[1680] = 32;
    int16_t enemy = add(room, 2048, 2048, 65536, 1680, 1);
    spritetab[enemy].cstat = SPRITE_BLOCK;
    spritetab[enemy].xscale = spritetab[enemy].yscale = 40;
    // The enemy stands on the floor at 65536 and is 64 * 40 * 4 = 10240 high, so the rider is
    // placed at its top, 55296. Status 6 is one of the lists for which the surroundings are really
    // probed, sprites included.
    int16_t rider = add(room, 2048, 2048, 65536 - 64 * 40 * 4, 1226, 6);
    spritetab[rider].angle = 0;
    update_actor_floor_ceiling(rider);
    // The blocking enemy's top replaces the sector floor as the height the rider stands on.
    EXPECT_EQ(actortab[rider].floorheight, 65536 - 64 * 40 * 4);
    EXPECT_EQ(actortab[rider].aux16, -4);
    EXPECT_EQ(spritetab[rider].velx, -256);
    EXPECT_LT(spritetab[rider].locx, 2048);   // stepped back along its angle

    // a frozen enemy (palette 1) can be stood on
    spritetab[rider].locx = 2048, spritetab[rider].velx = 0, actortab[rider].aux16 = 0;
    // The rider's position and speed were put back above, so values that stay unchanged show that
    // no push took place.
    spritetab[enemy].palette = 1;
    update_actor_floor_ceiling(rider);
    EXPECT_EQ(actortab[rider].aux16, 0);
    EXPECT_EQ(spritetab[rider].locx, 2048);

    // other lists take the sector's planes
    int16_t flat = add(room, 2048, 2048, 0, 1226, 5);
    // Set to 0 first, because the fixture had already filled in the sector's heights and a call
    // that did nothing would pass.
    actortab[flat].floorheight = actortab[flat].ceilheight = 0;
    update_actor_floor_ceiling(flat);
    EXPECT_EQ(actortab[flat].floorheight, 65536);
    EXPECT_EQ(actortab[flat].ceilheight, -65536);
}

// ---------------------------------------------------------------- blast damage

class Blast : public ActorWorld {
protected:
    int room = -1;
    void SetUp() override {
        ActorWorld::SetUp();
        mapbuilder b;
        // The walls are at least 8192 away from the centre, far outside the radii used by the
        // tests in this room.
        room = b.add_sector(mapbuilder::rect(-8192, -8192, 8192, 8192), 8192, -16384);
        load(b);
    }
};

// R = 2880: R/3 = 960, 2R/3 = 1920; a target straight along x at dx has
// distance dx - dx/16.
TEST_F(Blast, DamageFallsWithDistance) {
    // The blast and its targets share one height, and the targets differ in x alone, so the
    // distances can be worked out by hand.
    int16_t s = add(room, 0, 0, 0, 2605, 4);
    spritetab[s].xscale = 8;             // a small shot: no walls or ceilings
    spritetab[s].extravalue = 10;
    struct row {
        int32_t dx;
        int lo, hi;                      // expected damage range, or lo = -1: not hit
    } rows[] = {
        {1022, 30, 40},                  // 959: the near band
        {1024, 20, 30},                  // exactly R/3: the middle band
        {2048, 10, 20},                  // 1920 = 2R/3: the far band
        {3070, 10, 20},                  // 2879
        {3072, -1, -1},                  // exactly R: not hit
    };
    std::vector<int16_t> targets;
    for (const row& r : rows) {
        int16_t t = add(room, r.dx, 0, 0, 1680, 1);
        spritetab[t].extravalue = 50;
        spritetab[t].velx = -40;         // knock-back starts from 0 for a target moving back
        targets.push_back(t);
    }
    uint32_t seed = gamerandstate;
    // The four numbers after the radius are pairs for the far, middle and near bands, two to a
    // band: 10 to 20 far, 20 to 30 middle, 30 to 40 near, with shared ends. The upper end is never
    // reached.
    blast_damage(s, 2880, 10, 20, 30, 40);
    int hits = 0;
    for (size_t k = 0; k < targets.size(); k++) {
        const actorrec& a = actortab[targets[k]];
        if (rows[k].lo < 0) {
            // At exactly the radius the target is outside: no damage and no push, so its old speed
            // of -40 stays.
            EXPECT_EQ(a.pendingdamage, -1) << rows[k].dx;
            EXPECT_EQ(spritetab[targets[k]].velx, -40);
            continue;
        }
        hits++;
        EXPECT_GE(a.pendingdamage, rows[k].lo) << rows[k].dx;
        EXPECT_LT(a.pendingdamage, rows[k].hi) << rows[k].dx;
        EXPECT_EQ(a.hittile, 2605);
        EXPECT_EQ(a.hitangle, 0);
        EXPECT_EQ(spritetab[targets[k]].velx, 40);   // 4 x the blast's health
    }
    // one jitter draw, then one draw per damaged target
    EXPECT_EQ(gamerandstate, lcg_after(seed, 1 + hits));
}

TEST_F(Blast, EmptyAndReversedRangesNeverDivideByZero) {
    int16_t s = add(room, 0, 0, 0, 2605, 4);
    spritetab[s].xscale = 8;
    // Damage is the lower end plus a random value modulo the width of the range. For 10 and 4 the
    // width is -6, and since a remainder takes its sign from the dividend, the result adds 0 to 5
    // and gives 10 to 15.
    struct row {
        int32_t d1, d2;
        int lo, hi;
    } rows[] = {
        {7, 7, 7, 8},       // empty: widened to one value
        {0, -1, 0, 1},      // reversed by one (health -3 quartered): plain arithmetic, still one value
        {10, 4, 10, 16},    // reversed: the truncating remainder stays above the lower end
    };
    for (const row& r : rows) {
        // 2500 - 156 = 2344 lies between 1920 and 2880, so the first pair of damage numbers
        // applies.
        int16_t t = add(room, 2500, 0, 0, 1680, 1);   // far band
        spritetab[t].extravalue = 50;
        blast_damage(s, 2880, r.d1, r.d2, 0, 0);
        EXPECT_GE(actortab[t].pendingdamage, r.lo) << r.d1 << "," << r.d2;
        EXPECT_LT(actortab[t].pendingdamage, r.hi) << r.d1 << "," << r.d2;
        // The target is removed so that the next row meets its own target only.
        remove_sprite(t);
    }
}

TEST_F(Blast, WhoIsHitAndHow) {
    sectortab[room].ceiltile = 120;                     // a light: it would break if reached
    int16_t s = add(room, 0, 0, 0, 26, 1);            // a bomb: walls and ceilings too
    spritetab[s].extravalue = 5;
    // At 3000 in both directions the owner is about 3900 away and outside the radius of 2000. It
    // is there only to be named as the hitter.
    int16_t owner = add(room, -3000, -3000, 0, 1680, 1);
    spritetab[s].parent = owner;
    int16_t plain = add(room, 500, 0, 0, 1025, 0);      // list 0: a sprite hit (this tile shatters)
    int16_t dead = add(room, 0, 500, 0, 1680, 1);
    spritetab[dead].extravalue = -1;                    // dead: skipped
    int16_t prop = add(room, 0, -500, 0, 3000, 6);      // neither enemy nor blocking: skipped
    int16_t box = add(room, -500, 0, 0, 3001, 6);       // blocking: damaged
    spritetab[box].cstat = SPRITE_BLOCK;
    int16_t kickable = add(room, 300, 300, 0, 1353, 6); // damaged and hit at once (its strength drops)
    spritetab[kickable].extravalue = 1000;
    spritetab[kickable].cstat = SPRITE_BLOCK;
    int16_t boss = add(room, -300, 300, 0, 2630, 1);    // damaged, no knock-back
    spritetab[boss].extravalue = 100;
    blast_damage(s, 2000, 1, 2, 3, 4);

    // A status of MAXSTATUS means that the sprite has been removed and its slot is free.
    EXPECT_EQ(spritetab[plain].status, MAXSTATUS);      // the hit effect broke it
    EXPECT_EQ(actortab[dead].pendingdamage, -1);
    EXPECT_EQ(actortab[prop].pendingdamage, -1);
    EXPECT_GE(actortab[box].pendingdamage, 1);
    // The hit is credited to the bomb's parent and not to the bomb, which may be gone by the time
    // the damage is taken.
    EXPECT_EQ(actortab[box].hitby, owner);
    EXPECT_GE(actortab[kickable].pendingdamage, 1);
    // The immediate hit takes off the bomb's strength of 5, apart from the pending damage still to
    // come.
    EXPECT_EQ(spritetab[kickable].extravalue, 1000 - 5);
    // The push is four times the bomb's strength of 5.
    EXPECT_EQ(spritetab[box].velx, 20);
    EXPECT_EQ(spritetab[boss].velx, 0);
    // A bomb is recorded as hit tile 1670 and not as its own tile 26, unlike the small shot above,
    // which left its tile number 2605.
    EXPECT_EQ(actortab[boss].hittile, 1670);
    EXPECT_EQ(actortab[s].pendingdamage, -1);           // never itself
    // the room's ceiling is within reach and its corners are not
    EXPECT_EQ(sectortab[room].ceiltile, 120);
}

TEST_F(Blast, CeilingsAndWallsInReachAcrossSectors) {
    mapbuilder b;
    int a = b.add_sector(mapbuilder::rect(0, 0, 1024, 1024), 0, -4096);
    int c = b.add_sector(mapbuilder::rect(1024, 0, 2048, 1024), 0, -4096);
    b.link_portals();
    load(b);
    // light ceilings break, and a glass wall of the far sector
    sectortab[a].ceiltile = sectortab[c].ceiltile = 120;
    for (int w = 0; w < wallcount; w++) walltab[w].tile = 293;
    // The blast sits 124 units from the portal, so the corners shared by both sectors are well
    // within 1500. The far sector can be hit only if the search goes on through the portal.
    int16_t s = add(a, 900, 512, -1024, 26, 1);
    blast_damage(s, 1500, 1, 2, 3, 4);
    // both ceilings (a corner within 1500 of the blast), walls of both sectors
    EXPECT_EQ(sectortab[a].ceiltile, 121);
    EXPECT_EQ(sectortab[c].ceiltile, 121);
    // One broken wall is enough here, since what counts is that the far sector was visited. The
    // flag gathers over its walls.
    bool wallofc = false;
    for (int w = sectortab[c].firstwall; w < sectortab[c].firstwall + sectortab[c].walls; w++)
        wallofc |= walltab[w].tile == 363;
    EXPECT_TRUE(wallofc);
}

// ---------------------------------------------------------------- pending hits

class PendingHit : public ActorWorld {
protected:
    int room = -1;
    int16_t player = -1, enemy = -1, other = -1;
    void SetUp() override {
        ActorWorld::SetUp();
        mapbuilder b;
        room = b.add_sector(mapbuilder::rect(0, 0, 4096, 4096), 0, -8192);
        load(b);
        player = add_player(room, 1000, 1000, 0);
        enemy = add(room, 2000, 2000, 0, 1680, 1);
        other = add(room, 3000, 3000, 0, 1405, 10);       // a second player's sprite
        // A player sprite carries its player number in vely, and the player record points back at
        // the sprite. Both links are needed for a hit to be credited to player 1.
        spritetab[other].vely = 1;
        playertab[1].spriteindex = other;
    }
    // Fills in what a blast or shot leaves behind. A damage of -1 means that nothing is pending,
    // so 0 already counts as a hit. Angle 0 sends the push along x alone.
    void pend(int16_t i, int16_t damage, int16_t tile, int16_t by) {
        actortab[i].pendingdamage = damage;
        actortab[i].hittile = tile;
        actortab[i].hitby = by;
        actortab[i].hitangle = 0;
    }
};

TEST_F(PendingHit, NothingPendingOrAlreadyDead) {
    EXPECT_EQ(take_pending_hit(enemy), -1);
    EXPECT_EQ(actortab[enemy].pendingdamage, -1);
    spritetab[enemy].extravalue = -1;
    // A hit on a sprite that is already dead is thrown away: the result is -1 and the health
    // stays, but the pending mark is cleared so that it does not come up again.
    pend(enemy, 10, 1670, -1);
    EXPECT_EQ(take_pending_hit(enemy), -1);
    EXPECT_EQ(actortab[enemy].pendingdamage, -1);
    EXPECT_EQ(spritetab[enemy].extravalue, -1);
}

TEST_F(PendingHit, PlayerRules) {
    // In the by column 1 stands for the enemy and 2 for the other player. A refused hit returns -1
    // and leaves the damage of 10 pending, while an accepted one returns the hit tile and clears
    // it. In the last row 5 - 10 would be -5, and the health stops at 0.
    struct row {
        const char* name;
        uint8_t invuln;
        int32_t matchmode, friendlyfire;
        int16_t tile, by, health0, damage;
        int32_t result, health, pending, knockk;
    } rows[] = {
        {"plain hit", 0, 0, 0, 1670, 1, 100, 10, 1670, 90, -1, 4},
        {"weak push", 0, 0, 0, 2595, 1, 100, 10, 2595, 90, -1, 2},
        {"invulnerable keeps it", 1, 0, 0, 1670, 1, 100, 10, -1, 100, 10, 0},
        {"invulnerable shrink hit", 1, 0, 0, 1646, 1, 100, 10, 1646, 90, -1, 2},
        {"co-op, no friendly fire", 0, 1, 0, 1670, 2, 100, 10, -1, 100, 10, 0},
        {"co-op, friendly fire", 0, 1, 1, 1670, 2, 100, 10, 1670, 90, -1, 4},
        {"killed", 0, 0, 0, 1670, 2, 5, 10, 1670, 0, -1, 4},
    };
    for (const row& r : rows) {
        invulnerable = r.invuln;
        gameoptions.matchmode = r.matchmode;
        gameoptions.friendlyfire = r.friendlyfire;
        int16_t by = r.by == 1 ? enemy : other;
        spritetab[player].extravalue = r.health0;
        // The push is added to the player's speed, so it has to start from 0 in each row to be
        // compared with a fixed value.
        playertab[0].velx = playertab[0].vely = 0;
        playertab[0].lasthitsprite = playertab[0].lastattacker = -1;
        pend(player, r.damage, r.tile, by);
        EXPECT_EQ(take_pending_hit(player), r.result) << r.name;
        EXPECT_EQ(spritetab[player].extravalue, r.health) << r.name;
        EXPECT_EQ(actortab[player].pendingdamage, r.pending) << r.name;
        // A plain hit of 10 gives 16384 * 10 * 4 = 655360, a weak one half of that, and a refused
        // one leaves the speed at 0.
        EXPECT_EQ(playertab[0].velx, 16384 * r.damage * r.knockk) << r.name;   // cos(0)
    }
    // the kill credits the other player and points the hit at the victim's own sprite
    EXPECT_EQ(playertab[0].lasthitsprite, other);
    EXPECT_EQ(playertab[0].lastattacker, 1);
    EXPECT_EQ(actortab[player].hitby, player);
}

TEST_F(PendingHit, OtherSprites) {
    spritetab[enemy].extravalue = 30;
    spritetab[enemy].parent = enemy;
    pend(enemy, 12, 1670, player);
    EXPECT_EQ(take_pending_hit(enemy), 1670);
    EXPECT_EQ(spritetab[enemy].extravalue, 18);
    EXPECT_EQ(spritetab[enemy].parent, player);         // the hitter becomes its target

    // a shrink hit without damage on a small sprite stays pending
    spritetab[enemy].xscale = 20;
    // The tile alone makes this hit matter, as the damage is 0. The result is -1, but the pending
    // value stays 0 instead of going back to -1.
    pend(enemy, 0, 1646, player);
    EXPECT_EQ(take_pending_hit(enemy), -1);
    EXPECT_EQ(actortab[enemy].pendingdamage, 0);

    // a player-tile sprite without a player number is taken as a plain sprite
    spritetab[other].vely = 99;
    spritetab[other].extravalue = 50;
    pend(other, 5, 1670, enemy);
    EXPECT_EQ(take_pending_hit(other), 1670);
    EXPECT_EQ(spritetab[other].extravalue, 45);
}

// ---------------------------------------------------------------- debris

class Debris : public ActorWorld {
protected:
    int room = -1;
    void SetUp() override {
        ActorWorld::SetUp();
        mapbuilder b;
        room = b.add_sector(mapbuilder::rect(0, 0, 4096, 4096), 8192, -8192);
        load(b);
    }
    // Debris goes to status list 5, which runs newest first. Inserting at the front turns it
    // round, so the result is in order of creation and back() is the latest piece.
    std::vector<int16_t> pieces() {
        std::vector<int16_t> v;
        for (int i = statlisthead[5]; i >= 0; i = statlistnext[i]) v.insert(v.begin(), (int16_t)i);
        return v;
    }
};

TEST_F(Debris, GutsDrawOrderAndFields) {
    // The pieces name the player's sprite as their parent, so there has to be one.
    int16_t p = add_player(room, 100, 100, 8192);
    int16_t src = add(room, 2000, 2000, 4000, 1680, 1);
    spritetab[src].xscale = 12;                        // a small enemy: small pieces
    spritetab[src].palette = 6;
    // The seed is taken just before the call, and the same random values are then worked out
    // independently from it.
    uint32_t seed = gamerandstate;
    spawn_guts_pieces(src, 2250, 2, 0);
    std::vector<int32_t> r = draws(seed, 12);
    std::vector<int16_t> got = pieces();
    ASSERT_EQ(got.size(), 2u);
    for (int k = 0; k < 2; k++) {
        const spriterec& g = spritetab[got[k]];
        // Each piece uses six values in a fixed order: angle, fall speed, speed, then z, y and x.
        // The second piece starts at value 6. Position is drawn backwards, so the draws must not
        // be left to the evaluation order of a call's arguments, which C++ does not fix.
        const int32_t* d = &r[6 * k];
        EXPECT_EQ(g.angle, d[0] & 2047);
        EXPECT_EQ(g.velz, -512 - (d[1] & 2047));
        EXPECT_EQ(g.velx, 48 + (d[2] & 31));
        EXPECT_EQ(g.locz, 4000 - 2048 - (d[3] & 8191));
        EXPECT_EQ(g.locy, 2000 - 128 + (d[4] & 255));
        EXPECT_EQ(g.locx, 2000 - 128 + (d[5] & 255));
        EXPECT_EQ(g.xscale, 8 >> 2);                   // tile 2250 at a quarter
        EXPECT_EQ(g.palette, 6);
        EXPECT_EQ(g.parent, p);
        EXPECT_EQ(g.shadelevel, -32);
    }
    EXPECT_EQ(gamerandstate, lcg_after(seed, 12));
}

TEST_F(Debris, MoneyAndGenericPiecesDrawOrder) {
    add_player(room, 100, 100, 8192);
    int16_t src = add(room, 2000, 2000, 0, 1920, 1);   // a tall enemy: pieces start 6144 higher
    uint32_t seed = gamerandstate;
    spawn_money_pieces(src, 1);
    std::vector<int32_t> r = draws(seed, 3);
    int16_t m = pieces().back();
    EXPECT_EQ(spritetab[m].tile, 1233);
    EXPECT_EQ(spritetab[m].angle, r[0] & 2047);
    // The height is spread over 0 to 12031 above the enemy. The extra 6144 for a tall enemy does
    // not enter here, only in the other pieces below.
    EXPECT_EQ(spritetab[m].locz, -(r[1] % 12032));
    EXPECT_EQ(spritetab[m].cstat, r[2] & 0xC);

    // The money used three values, so the starting point is taken again.
    seed = gamerandstate;
    spawn_tile_2286_pieces(src, 1);
    r = draws(seed, 3);
    int16_t g = pieces().back();
    EXPECT_EQ(spritetab[g].tile, 2286);
    EXPECT_EQ(spritetab[g].angle, r[0] & 2047);
    EXPECT_EQ(spritetab[g].velz, -512 - (r[1] & 2047));
    EXPECT_EQ(spritetab[g].velx, 256 + (r[2] & 127));
    // The piece starts 2048 above the sprite plus 6144 for the tall tile, so at -8192.
    EXPECT_EQ(spritetab[g].locz, 0 - 2048 - 6144);
    EXPECT_EQ(spritetab[g].parent, playertab[playerlinkfirst].spriteindex);
}

TEST_F(Debris, GlassShardsAroundTheSpriteAndAlongAWall) {
    int16_t src = add(room, 2000, 2000, 0, 1, 1);
    spritetab[src].angle = 100;
    // Wall -1 means no wall, and the shards appear around the sprite. The loop inside counts down,
    // and the tile is 1031 plus the count modulo 3, which gives 0, 2, 1, 0 for counts 3 to 0.
    spawn_glass_shards(src, -1, 4);
    std::vector<int16_t> got = pieces();
    ASSERT_EQ(got.size(), 4u);
    int16_t tiles[] = {1031 + 0, 1031 + 2, 1031 + 1, 1031 + 0};   // k = 3, 2, 1, 0
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(spritetab[got[k]].tile, tiles[k]);
        EXPECT_EQ(spritetab[got[k]].xscale, 36);
        EXPECT_EQ(spritetab[got[k]].parent, src);
    }
    // along the wall from (0,0) to (4096,0): 3 points 1024 apart, one unit inside
    int w = -1;
    // Looks for the wall whose two ends both lie at y = 0, so the test does not depend on the
    // order in which the builder lays out the rectangle.
    for (int k = sectortab[room].firstwall; k < sectortab[room].firstwall + sectortab[room].walls; k++)
        if (walltab[k].locy == 0 && walltab[walltab[k].nextpoint].locy == 0) w = k;
    ASSERT_GE(w, 0);
    int32_t dir = walltab[walltab[w].nextpoint].locx > walltab[w].locx ? 1 : -1;
    spawn_glass_shards(src, w, 3);
    got = pieces();
    // The four shards from the first call are still listed, so the new ones begin at index 4.
    ASSERT_EQ(got.size(), 7u);
    for (int k = 0; k < 3; k++) {
        const spriterec& g = spritetab[got[4 + k]];
        // Three shards divide the wall into four parts, 4096 / 4 = 1024 each, and neither corner
        // gets one. The sign follows the direction in which the wall runs.
        EXPECT_EQ(g.locx, walltab[w].locx + dir * 1024 * (k + 1));
        // The angle is not wrapped: 100 - 1024 stays -924.
        EXPECT_EQ(g.angle, 100 - 1024);
        EXPECT_NE(g.locy, 0);
    }
}

}  // namespace

namespace {

// ---------------------------------------------------------------- moving sectors

class MovingSector : public ActorWorld {};

TEST_F(MovingSector, PointsFollowTheEffectorTurnedByItsAngle) {
    mapbuilder b;
    int outer = b.add_sector(mapbuilder::rect(-8192, -8192, 8192, 8192), 0, -16384);
    // The hole gets its own loop of walls in the outer sector, so each point of the car exists
    // twice and both copies must move.
    b.add_loop(outer, mapbuilder::rect(-1024, -1024, 1024, 1024));
    int car = b.add_sector(mapbuilder::rect(-1024, -1024, 1024, 1024), 0, -16384);
    b.link_portals();
    load(b);
    int16_t e = add(car, 0, 0, 0, 1, 3);
    const sectorrec& sec = sectortab[car];
    // The table holds the points as offsets from the effector. The effector stands at (0, 0), so
    // here the wall coordinates are the offsets themselves. Starting at 10 shows that the stored
    // index is used.
    for (int k = 0; k < sec.walls; k++) {
        sectorpointdx[10 + k] = walltab[sec.firstwall + k].locx;
        sectorpointdy[10 + k] = walltab[sec.firstwall + k].locy;
    }
    actortab[e].movepointer = 10;     // first offset
    actortab[e].actioncount = 512;    // a quarter turn
    spritetab[e].velx = 256;
    spritetab[e].angle = 0;
    // The effector moves first, by 256 along its angle of 0, and the points are then placed around
    // its new position.
    move_effector_sector(e);
    EXPECT_EQ(spritetab[e].locx, 256);
    EXPECT_EQ(spritetab[e].locy, 0);
    for (int k = 0; k < sec.walls; k++) {
        // (x, y) turned a quarter: (-y, x), around the moved effector
        EXPECT_EQ(walltab[sec.firstwall + k].locx, 256 - sectorpointdy[10 + k]) << k;
        EXPECT_EQ(walltab[sec.firstwall + k].locy, sectorpointdx[10 + k]) << k;
    }
    // the shared points of the surrounding sector's hole moved with them
    EXPECT_EQ(walltab[walltab[sec.firstwall].otherwall].nextpoint >= 0, true);
    int16_t other = walltab[sec.firstwall].otherwall;
    // The two sides of a portal run in opposite directions, so the start of the car's wall is the
    // end of its partner, which is the partner's next point.
    int16_t after = walltab[other].nextpoint;
    EXPECT_EQ(walltab[after].locx, walltab[sec.firstwall].locx);
    EXPECT_EQ(walltab[after].locy, walltab[sec.firstwall].locy);

    actortab[e].movepointer = MAXSECTORPOINTS - 1;   // an index from a bad saved game: stops at the table's end
    move_effector_sector(e);
    EXPECT_EQ(check_sprite_lists(), 0);
}

}  // namespace
