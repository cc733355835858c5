// Actor movement: each move flag against expected angles and positions, the
// enemies' pacing, clipping into walls and steps, the home-sector and water
// rules, dodging a shot, seeking and the open-space searches.
#include "actor_fixture.h"

using namespace actor_test;

namespace {

// The room is one open sector, so a test that puts an actor well inside it meets no wall or step,
// and what changes comes from the move code. Angles run 0 to 2047: 0 is east, 512 south, 1024 west
// and 1536 north, so the player is due east of an actor at y 4096.
class Movement : public ActorWorld {
protected:
    int room = -1;
    // Sprite index of the player. The dodge and seek tests compare it with the parent field or
    // store it there.
    int16_t player = -1;
    // One large room (0,0)-(8192,8192), floor 0, ceiling -32768; player 0 at
    // (6000, 4096).
    void SetUp() override {
        ActorWorld::SetUp();
        mapbuilder b;
        room = b.add_sector(mapbuilder::rect(0, 0, 8192, 8192), 0, -32768);
        load(b);
        player = add_player(room, 6000, 4096, 0);
    }
    // Builds an actor on list 1 whose move is ready to run: the flags go into hitag, and set_move
    // supplies the address that movepointer needs for speed and vspeed. Tests that want a steady
    // speed must also set velx, because flag 0x2 eases velx toward the target speed instead of
    // jumping to it.
    int16_t actor(int16_t tile, int32_t x, int32_t y, int32_t z, int16_t angle, int32_t flags, int32_t speed,
                  int32_t vspeed) {
        int16_t i = add(room, x, y, z, tile, 1);
        spritetab[i].angle = angle;
        spritetab[i].hitag = (int16_t)flags;
        actortab[i].movepointer = set_move(speed, vspeed);
        return i;
    }
    int32_t dist(int16_t i) {
        return approx_distance_2d(playertab[0].locx - spritetab[i].locx, playertab[0].locy - spritetab[i].locy);
    }
};

// A non-enemy actor (tile 3000) at (2048, 4096), one tic.
TEST_F(Movement, EachFlagOneTic) {
    // The wobble row expects this offset on top of its starting angle of 512 after one tic.
    const int32_t wobble = sinelookup[8] >> 6;
    // velx is the speed before the tic, while speed and vspeed are the targets of the move. For
    // speed 200 from rest, half gives 100, a fifth of the remaining 100 adds 20, and a speed of
    // 120 moves the actor 60 units. The last three fields are the expected angle, x and z.
    struct row {
        const char* name;
        int32_t flags;
        int16_t angle;
        int16_t velx;
        int32_t z, speed, vspeed;
        int32_t angle1, x1, z1;
    } rows[] = {
        {"face player: a quarter of -512", 0x1, 512, 0, 0, 0, 0, 384, 2048, 0},
        {"face player: quarter -3 is no turn", 0x1, 12, 0, 0, 0, 0, 12, 2048, 0},
        {"face player: quarter +3 turns", 0x1, 2036, 0, 0, 0, 0, 2039, 2048, 0},
        {"turn toward player by 32", 0x10, 512, 0, 0, 0, 0, 480, 2048, 0},
        {"turn toward player, already facing", 0x10, 0, 0, 0, 0, 0, 0, 2048, 0},
        {"wobble", 0x20, 512, 0, 0, 0, 0, 512 + wobble, 2048, 0},
        {"ease speed: half, then a fifth of the rest", 0x2, 0, 0, 0, 200, 0, 0, 2048 + 60, 0},
        {"speed 5 counts as standing", 0x2, 0, 5, 0, 5, 0, 0, 2048, 0},
        {"speed -6 moves back", 0x2, 0, -6, 0, -6, 0, 0, 2048 - 3, 0},
        {"ease vertical speed", 0x4, 0, 0, -4096, 0, 10, 0, 2048, -4096 + 48},   // velz 80, then 96
        {"no flags: nothing moves", 0, 0, 300, 0, 200, 0, 0, 2048, 0},
    };
    for (const row& r : rows) {
        int16_t i = actor(3000, 2048, 4096, r.z, r.angle, r.flags, r.speed, r.vspeed);
        spritetab[i].velx = r.velx;
        run_actor_movement(i, 0, dist(i));
        EXPECT_EQ(spritetab[i].angle, r.angle1) << r.name;
        EXPECT_EQ(spritetab[i].locx, r.x1) << r.name;
        EXPECT_EQ(spritetab[i].locy, 4096) << r.name;
        EXPECT_EQ(spritetab[i].locz, r.z1) << r.name;
        // The counter goes up by one even in the row whose flags are 0.
        EXPECT_EQ(actortab[i].counter, 1) << r.name;
        remove_sprite(i);
    }
}

// Each tic turns by a quarter of the remaining angle. From 1536 to 0 the gap is 512, and thirty
// cuts by a quarter bring that below one unit, so only the rounding described below is left. Flag
// 0x1 aims at the player's position and 0x40 at the predicted one.
TEST_F(Movement, FacingConvergesOnThePlayerOrItsPredictedPosition) {
    playertab[0].vely = 2000 * 768;   // heading south: predicted 2000 further
    struct row {
        int32_t flags, tx, ty;
    } rows[] = {{0x1, 6000, 4096}, {0x40, 6000, 4096 + 2000}};
    for (const row& r : rows) {
        int16_t i = actor(3000, 2048, 4096, 0, 1536, r.flags, 0, 0);
        for (int t = 0; t < 30; t++) run_actor_movement(i, 0, dist(i));
        // the quarter turn rounds down and small left turns are dropped, so
        // it settles within 3 units on one side and 28 on the other
        int32_t want = vector_angle(r.tx - 2048, r.ty - 4096);
        int32_t rest = angle_difference(spritetab[i].angle, want);
        EXPECT_LE(rest, 3) << r.flags;
        EXPECT_GE(rest, -28) << r.flags;
        remove_sprite(i);
    }
}

TEST_F(Movement, JumpDuringTheFirstTicsOfAMove) {
    // 0x101 joins the jump flag 0x100 with 0x1. The actor starts 8192 above the floor at z 0.
    // Since z grows downward, rising shows as a negative velz and a smaller locz.
    int16_t i = actor(3000, 2048, 4096, -8192, 0, 0x101, 0, 0);
    int32_t z0 = spritetab[i].locz;
    run_actor_movement(i, 0, dist(i));
    EXPECT_LT(spritetab[i].velz, 0);
    EXPECT_LT(spritetab[i].locz, z0);
    actortab[i].counter = 16;               // past the jump: no more lift
    // Clears the lift left by the first tic, so a zero afterwards shows that the second tic added
    // none.
    spritetab[i].velz = 0;
    run_actor_movement(i, 0, dist(i));
    EXPECT_EQ(spritetab[i].velz, 0);
}

// An enemy walking east at speed 100 (a tic's step at s moves s / 2).
TEST_F(Movement, EnemyPacing) {
    runningspeed = 10240;
    struct row {
        const char* name;
        int16_t tile;
        int32_t skill, players;
        bool climbing, stomped;
        int32_t x[4];
    } rows[] = {
        {"every 2nd tic at 2x", 1680, 1, 1, false, false, {2048, 2148, 2148, 2248}},
        {"skill 2: every 4th tic at 4x", 1680, 2, 1, false, false, {2048, 2048, 2048, 2248}},
        {"two players: every 4th tic at 4x", 1680, 1, 2, false, false, {2048, 2048, 2048, 2248}},
        {"skill 2 while changing height: every 2nd", 1680, 2, 1, true, false, {2048, 2148, 2148, 2248}},
        {"held by the player's stomp", 1680, 1, 1, false, true, {2048, 2048, 2048, 2048}},
        {"large enemy: every tic", 1550, 2, 1, false, false, {2098, 2148, 2198, 2248}},
        {"a non-enemy: every tic", 3000, 2, 1, false, false, {2098, 2148, 2198, 2248}},
    };
    for (const row& r : rows) {
        gameoptions.skill = r.skill;
        gameoptions.gameplayercount = r.players;
        int16_t i = actor(r.tile, 2048, 4096, 0, 0, 0x2, 100, 0);
        // Starting at the target speed leaves the easing nothing to change, so the positions show
        // the pacing alone.
        spritetab[i].velx = 100;
        spritetab[i].extravalue = 10;
        // The stomp target is a sprite index, and -1 stands for none. It is set in each row so
        // that a held actor from one row can't affect the next.
        playertab[0].stomptarget = r.stomped ? i : -1;
        for (int t = 0; t < 4; t++) {
            // A prevz that differs from locz makes the actor count as changing height. It is set
            // again before each tic so that the condition holds for all four.
            actortab[i].prevz = r.climbing ? 1 : spritetab[i].locz;
            run_actor_movement(i, 0, dist(i));
            EXPECT_EQ(spritetab[i].locx, r.x[t]) << r.name << " tic " << t;
        }
        remove_sprite(i);
    }
}

TEST_F(Movement, CloseEnemyBacksOffAndSlowsThePlayer) {
    runningspeed = 8192 + 32768;            // the player keeps half its speed
    gameoptions.skill = 2;
    // The actor faces 512, south, yet is expected to move west along x: at close range the step
    // follows the direction to the player and not the facing angle. Tile 1550 moves on every tic,
    // so skill 2 doesn't delay the result.
    int16_t i = actor(1550, 5300, 4096, 0, 512, 0x2, 100, 0);
    spritetab[i].velx = 100;
    playertab[0].velx = 1000, playertab[0].vely = -1000;
    run_actor_movement(i, 0, 700);
    EXPECT_EQ(spritetab[i].locx, 5300 - 162);   // (700 - 1024) / 2 toward the player: away from it
    EXPECT_EQ(playertab[0].velx, 500);
    EXPECT_EQ(playertab[0].vely, -500);
    // The distance is the argument, not measured from the sprites: after backing off, the actor is
    // really 862 away, but 400 is what the movement code goes by.
    run_actor_movement(i, 0, 400);              // very close: the player stops
    EXPECT_EQ(playertab[0].velx, 0);
    EXPECT_EQ(playertab[0].vely, 0);
}

TEST_F(Movement, EnemyOnAMirrorFloorIsDeletedAndShadeFollowsTheSector) {
    sectortab[room].floorshadelevel = 20;
    int16_t i = actor(1680, 2048, 4096, 0, 0, 0x2, 0, 0);
    spritetab[i].shadelevel = 0;
    run_actor_movement(i, 0, dist(i));
    // The shade moves halfway per tic: from 0 toward the sector's 20 gives 10.
    EXPECT_EQ(spritetab[i].shadelevel, 10);
    sectortab[room].floortile = 560;
    run_actor_movement(i, 0, dist(i));
    // A deleted sprite has status MAXSTATUS. The tic removes it itself, so the test must not call
    // remove_sprite, and the list check confirms that the lists are still consistent.
    EXPECT_EQ(spritetab[i].status, MAXSTATUS);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// ---------------------------------------------------------------- clipped step

class ClippedStep : public ActorWorld {
protected:
    int room = -1, east = -1;
    // A room (0,0)-(4096,4096) with an opening on its east side (y 1024..3072)
    // into a second sector of the given floor and lotag.
    void build(int32_t eastfloor, int16_t eastlotag = 0) {
        mapbuilder b;
        // The east side is split at 1024 and 3072 so that its middle wall has the same end points
        // as the west wall of the second sector, which lets link_portals join the two.
        room = b.add_sector(std::vector<mappoint>{{0, 0}, {4096, 0}, {4096, 1024}, {4096, 3072}, {4096, 4096}, {0, 4096}},
                            0, -32768);
        east = b.add_sector(mapbuilder::rect(4096, 1024, 8192, 3072), eastfloor, -32768);
        b.sector(east).lotag = eastlotag;
        b.link_portals();
        load(b);
    }
};

TEST_F(ClippedStep, WallsAndSteps) {
    struct row {
        const char* name;
        int32_t eastfloor, y;
        int16_t timer;
        int32_t kind;
        int expectsector;   // 0 room, 1 east
        int16_t angle1;
    } rows[] = {
        {"into the wall: stopped, turned away", 0, 500, 0, HIT_WALL, 0, 768},
        {"into the wall with a floor check pending: not turned", 0, 500, 3, HIT_WALL, 0, 0},
        {"up a step of 256 into the next sector", -256, 2048, 0, 0, 1, 0},
        {"a step of 512 blocks an actor on the floor", -512, 2048, 0, HIT_WALL, 0, 768},
    };
    for (const row& r : rows) {
        // Each row loads a new map, because the floor of the east sector differs. That is why no
        // sprite is removed at the end of the loop.
        build(r.eastfloor);
        int16_t i = add(room, 3800, r.y, 0, 1680, 1);
        // A pending floor check keeps the actor from being turned by the wall; the step is still
        // stopped and reported as HIT_WALL.
        actortab[i].floorchecktimer = (uint8_t)r.timer;
        actortab[i].floorheight = 0;
        // Half of 1200 is moved, so a free step ends at 3800 + 600 = 4400, past the opening at
        // 4096. At y 500 the same step meets solid wall and must stop at 4096 - 192 = 3904 or
        // before.
        int32_t h = step_sprite_with_collision(i, 1200, 0, 0, CLIPMASK_MOVE);   // 600 units east
        EXPECT_EQ(hit_kind(h), r.kind) << r.name;
        EXPECT_EQ(spritetab[i].sector, r.expectsector ? east : room) << r.name;
        EXPECT_EQ(spritetab[i].angle, r.angle1) << r.name;
        if (r.kind == HIT_WALL) {
            EXPECT_LE(spritetab[i].locx, 4096 - 192) << r.name;   // an enemy clips at 192
        } else {
            EXPECT_EQ(spritetab[i].locx, 4400) << r.name;
        }
        EXPECT_EQ(check_sprite_lists(), 0) << r.name;
    }
}

// Every step would go from 4000 to 4200 and cross into the east sector at 4096. When a rule
// forbids that sector, position and sector are put back and the result names the refused sector,
// not the one the actor is in.
TEST_F(ClippedStep, HomeSectorAndWaterUndoTheStep) {
    struct row {
        const char* name;
        int16_t tile;
        uint8_t pal;
        int16_t eastlotag;
        bool home;
        int16_t velz;
        bool undone;
    } rows[] = {
        {"no home sector", 1680, 0, 0, false, 0, false},
        {"kept in its home sector", 1680, 0, 0, true, 0, true},
        {"1680 into water while not falling", 1680, 0, 1, false, 0, true},
        {"1680 into water while falling", 1680, 0, 1, false, 100, false},
        {"2120 into water", 2120, 0, 1, false, 0, true},
        {"2630 into water", 2630, 0, 1, false, 0, true},
        {"2710 at palette 0 outside lotag 3", 2710, 0, 0, false, 0, true},
        {"2710 at palette 0 into lotag 3", 2710, 0, 3, false, 0, false},
        {"2710 at palette 1", 2710, 1, 0, false, 0, false},
        {"a non-enemy in water", 3000, 0, 1, false, 0, false},
    };
    for (const row& r : rows) {
        build(0, r.eastlotag);
        int16_t i = add(room, 4000, 2048, 0, r.tile, 1);
        spritetab[i].palette = r.pal;
        // Falling is read from the sprite's own velz; the vertical step passed below is 0 in all
        // rows.
        spritetab[i].velz = r.velz;
        spritetab[i].angle = 0;
        actortab[i].counter = 2;      // no random turn on an ordinary undo
        if (r.home) actortab[i].homesector = (int16_t)room;
        // The seed is kept so the test can count random draws: one for tile 2120 turning from the
        // water, none in the other rows. An extra draw would shift every later random number.
        uint32_t seed = gamerandstate;
        int32_t h = step_sprite_with_collision(i, 400, 0, 0, CLIPMASK_MOVE);
        if (r.undone) {
            EXPECT_EQ(h, HIT_SECTOR + east) << r.name;
            EXPECT_EQ(spritetab[i].locx, 4000) << r.name;
            EXPECT_EQ(spritetab[i].sector, room) << r.name;
        } else {
            EXPECT_EQ(spritetab[i].locx, 4200) << r.name;
            EXPECT_EQ(spritetab[i].sector, east) << r.name;
        }
        bool turned = r.tile == 2120 && r.undone;   // turned at random away from the water
        EXPECT_EQ(gamerandstate, lcg_after(seed, turned ? 1 : 0)) << r.name;
        EXPECT_EQ(spritetab[i].angle, turned ? draws(seed, 1)[0] & 2047 : 0) << r.name;
        EXPECT_EQ(check_sprite_lists(), 0) << r.name;
    }
}

TEST_F(ClippedStep, VerticalStepStaysBetweenFloorAndCeiling) {
    build(0);
    int16_t i = add(room, 2000, 2000, -1000, 3000, 1);
    actortab[i].floorheight = 0;
    actortab[i].ceilheight = -32768;
    // Vertical steps are halved too: -1000 + 400 = -600. The next step would reach -600 + 1000 =
    // 400, below the floor at 0, and is dropped whole instead of being cut short at the floor.
    EXPECT_EQ(step_sprite_with_collision(i, 0, 0, 800, CLIPMASK_MOVE), 0);
    EXPECT_EQ(spritetab[i].locz, -600);
    EXPECT_EQ(step_sprite_with_collision(i, 0, 0, 2000, CLIPMASK_MOVE), HIT_SECTOR + room);   // would sink below the floor
    EXPECT_EQ(spritetab[i].locz, -600);
    // effects (list 5) move freely by the whole step
    int16_t e = add(room, 2000, 2000, 0, 3000, 5);
    EXPECT_EQ(step_sprite_with_collision(e, 400, -400, 800, CLIPMASK_MOVE), 0);
    EXPECT_EQ(spritetab[e].locx, 2400);
    EXPECT_EQ(spritetab[e].locy, 1600);
    EXPECT_EQ(spritetab[e].locz, 800);
}

// ---------------------------------------------------------------- dodging and searches

TEST_F(Movement, DodgingAShot) {
    // The shot must be in the actor's sector, in front of it, heading toward it and close to its
    // line. The limit to the side lies between 200 and 300 units. A shot that is its own parent is
    // ignored.
    struct row {
        const char* name;
        int32_t x, y;
        int16_t angle;
        bool ownparent, othersector, dodges;
    } rows[] = {
        {"in front, flying at it", 3000, 4096, 1024, false, false, true},
        {"in front, 200 to the side", 3000, 4296, 1024, false, false, true},
        {"in front, 300 to the side", 3000, 4396, 1024, false, false, false},
        {"behind, flying at it", 1000, 4096, 0, false, false, false},
        {"in front, flying away", 3000, 4096, 0, false, false, false},
        {"its own parent", 3000, 4096, 1024, true, false, false},
        {"in another sector", 3000, 4096, 1024, false, true, false},
    };
    for (const row& r : rows) {
        int16_t i = actor(1680, 2048, 4096, 0, 0, 0, 0, 0);
        int16_t shot = add(room, r.x, r.y, 0, 2605, 4);
        spritetab[shot].angle = r.angle;
        spritetab[shot].parent = r.ownparent ? shot : player;
        if (r.othersector) {
            // same place, another sector number: the test is by sector
            unlink_sprite_from_sector(shot);
            // The map has a single sector, so room + 1 serves just as a different list number. The
            // result is not kept: the step relies on getting back the slot that was just unlinked.
            alloc_sprite_in_sector(room + 1);
        }
        uint32_t seed = gamerandstate;
        EXPECT_EQ(dodge_incoming_projectile(i), r.dodges) << r.name;
        // The random bit picks the side: from angle 0 the turn is -512 or -1536, both square to
        // the shot's path. The angle is stored without wrapping, so the expected value is
        // negative.
        int16_t want = r.dodges ? (int16_t)(-512 - (draws(seed, 1)[0] & 1024)) : 0;
        EXPECT_EQ(spritetab[i].angle, want) << r.name;
        remove_sprite(shot);
        remove_sprite(i);
    }
    // the dodge flag runs it inside the movement tic
    int16_t i = actor(3000, 2048, 4096, 0, 0, 0x1000, 0, 0);
    int16_t shot = add(room, 3000, 4096, 0, 2605, 4);
    spritetab[shot].angle = 1024;
    spritetab[shot].parent = player;
    run_actor_movement(i, 0, dist(i));
    EXPECT_NE(spritetab[i].angle, 0);
}

TEST_F(Movement, FarthestOpenAngle) {
    // At x 1024 the west wall is 1024 away and the east wall 7168, while north and south are 4096
    // each, so east, angle 0, is the farthest. Off a scanning tic the answer is just the facing
    // angle plus 1024, wrapped: 100 gives 1124.
    int16_t i = actor(1680, 1024, 4096, 0, 1024, 0, 0, 0);   // near the west wall, facing it
    actortab[i].counter = 10;                                 // most tics: just turn around
    EXPECT_EQ(find_farthest_open_angle(i, 2), 0);
    spritetab[i].angle = 100;
    EXPECT_EQ(find_farthest_open_angle(i, 2), 1124);
    actortab[i].counter = 64;                                 // a scanning tic: the open side
    spritetab[i].angle = 1024;
    EXPECT_EQ(find_farthest_open_angle(i, 2), 0);
    EXPECT_EQ(find_farthest_open_angle(i, 4), 0);
    spritetab[i].locx = 7000;                                 // now the west is open
    spritetab[i].angle = 0;
    EXPECT_EQ(find_farthest_open_angle(i, 2), 1024);
}

TEST_F(Movement, DodgePointNearTheTarget) {
    int16_t i = actor(1680, 1024, 1024, 0, 0, 0, 0, 0);
    actortab[i].counter = 5;
    // The -1 values reveal whether the outputs were written: on a tic without a search they must
    // stay untouched.
    int32_t x = -1, y = -1;
    EXPECT_EQ(pick_dodge_point(i, player, &x, &y), -1);
    EXPECT_EQ(x, -1);
    actortab[i].counter = 64;
    int32_t found = pick_dodge_point(i, player, &x, &y);
    ASSERT_GE(found, 0);
    // The point found must lie nearer to the target than to the actor, measured as the sum of the
    // x and y distances.
    EXPECT_LT(std::abs(x - 6000) + std::abs(y - 4096), std::abs(x - 1024) + std::abs(y - 1024));
}

TEST_F(Movement, SeekSteering) {
    // the aim point is where the actor last saw the player: due east
    struct row {
        const char* name;
        int32_t counter;
        int16_t angle;
        int32_t probe;   // room ahead along the facing direction (the room's east wall)
        int32_t speed;
        // A list, because the random row may turn either way by 128. The results are not wrapped,
        // so 100 - 128 stays -28.
        std::vector<int16_t> angles;   // acceptable results
    } rows[] = {
        {"standing: snaps to the aim", 5, 700, 5000, 0, {0}},
        {"c 20, small difference: snaps", 20, 300, 5000, 100, {0}},
        {"c 20, large difference: a quarter", 20, 1000, 5000, 100, {1000 - 250}},
        {"c 5: no turn", 5, 300, 5000, 100, {300}},
        {"c 0, near the aim, room ahead: a random eighth", 0, 100, 5000, 100, {100 + 128, 100 - 128}},
        {"c 0, near the aim, wall ahead: turns back", 0, 100, 500, 100, {100}},
    };
    for (const row& r : rows) {
        // the east wall at 8192: the actor stands that far from it, the aim point
        // beyond it to the east
        int32_t x = 8192 - r.probe - 100;
        int16_t i = actor(1680, x, 4096, 0, r.angle, 0x200, r.speed, 0);
        spritetab[i].velx = (int16_t)r.speed;
        actortab[i].counter = r.counter;
        actortab[i].lastseenx = x + 50, actortab[i].lastseeny = 4096;
        // steering eases velx first; the seek decisions use that speed
        steer_actor_by_move_flags(i, 0, 0x200);
        bool ok = false;
        for (int16_t a : r.angles) ok |= spritetab[i].angle == a;
        EXPECT_TRUE(ok) << r.name << ": " << spritetab[i].angle;
        // Seeking makes the player the parent in every row, even where the angle doesn't change.
        EXPECT_EQ(spritetab[i].parent, player) << r.name;
        remove_sprite(i);
    }
}

TEST_F(Movement, FleeTakesTheOpenSideAndTargetsThePlayer) {
    // The same spot and facing as in the open angle test, with counter 0 as the scanning tic:
    // fleeing turns the actor from the near west wall to the open east.
    int16_t i = actor(1680, 1024, 4096, 0, 1024, 0x400, 100, 0);
    actortab[i].counter = 0;
    steer_actor_by_move_flags(i, 0, 0x400);
    EXPECT_EQ(spritetab[i].angle, 0);
    EXPECT_EQ(spritetab[i].parent, player);
}

TEST_F(Movement, ABadMoveAddressIsNoMove) {
    // Negative, zero, one past the end of the script, a low address and one far outside: each must
    // be refused before it is used to read a speed. The velx of 300 must not carry the actor along
    // either.
    for (int32_t address : {-5, 0, MAXSCRIPTSIZE, 15, 1 << 30}) {
        int16_t i = actor(3000, 2048, 4096, 0, 0, 0x2, 0, 0);
        actortab[i].movepointer = address;
        spritetab[i].velx = 300;
        run_actor_movement(i, 0, dist(i));
        EXPECT_EQ(spritetab[i].locx, 2048) << address;
        remove_sprite(i);
    }
}

}  // namespace
