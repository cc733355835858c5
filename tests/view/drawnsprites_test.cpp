// The drawn-sprite adjustment on hand-filled copy lists: the viewer's own
// sprite, other players' frames by angle and their weapons, shadows, the
// parental lock, mirror floors, the explosion flash, positions between tics,
// markers and effectors, and script numbers that name no tile.
#include "view_fixture.h"

using namespace viewfix;

namespace {

// Z grows downward, so the ceiling is the smaller number and the room is 32768 units high.
constexpr int32_t FLOORZ = 0, CEILZ = -32768;

// A world of one room. A test fills spritetab, actortab and playertab, lists some sprites with
// copy(), runs adjust_drawn_sprites() and reads the result from drawnsprites; the tables are the
// input, the copies the output.
struct Adjust : ViewTest {
    int room = -1;

    // Runs before each test, and tests with a table of cases call it again for each case. They
    // count on it to undo the options and player fields that the case before has set.
    void SetUp() override {
        ViewTest::SetUp();
        mapbuilder b;
        room = b.add_sector(mapbuilder::rect(0, 0, 16384, 16384), FLOORZ, CEILZ);
        ASSERT_EQ(b.load_into_world(), 0);
        // the pictures that exist: the player's views and a few more
        for (int t = PLAYERTILE; t < PLAYERTILE + 5; t++) renderfix::set_uniform_tile(t, 8, 8, 1);
        for (int t = 2000; t < 2010; t++) renderfix::set_uniform_tile(t, 8, 8, 1);
    }

    // A sprite in the room, with its actor at rest (previous tic = current).
    int sprite(int16_t tile, int32_t x, int32_t y, int32_t z, int16_t status = 1) {
        // A sprite is allocated in two steps, once into a sector's list and once into a status
        // list, and both must hand out the same index. The second call stands inside a check but
        // does real work: without it the sprite has no status.
        int i = alloc_sprite_in_sector(room);
        EXPECT_GE(i, 0);
        EXPECT_EQ(alloc_sprite_in_status(status), i);   // both free lists are in step in this world
        spriterec& s = spritetab[i];
        s.tile = tile;
        s.locx = x, s.locy = y, s.locz = z;
        // Any scale but zero will do: zero in both directions is how hidden() tells a copy that is
        // not drawn.
        s.xscale = s.yscale = 40;
        s.parent = (int16_t)i;
        actorrec& a = actortab[i];
        // Clears what an earlier use of this slot left behind, the action pointer among it, so a
        // test that wants a script action must set it after this call.
        a = actorrec{};
        // With both positions equal, every smoothing ratio gives the same place; tests of movement
        // change the previous position afterwards.
        a.prevx = x, a.prevy = y, a.prevz = z;
        a.floorheight = FLOORZ;
        a.ceilheight = CEILZ;
        return i;
    }

    // The copy list holds exactly these sprites, as the scan copies them.
    static void copy(std::initializer_list<int> sprites) {
        drawnspritecount = 0;
        for (int i : sprites) {
            drawnsprites[drawnspritecount] = spritetab[i];
            // In the copy, parent is the index of the sprite it was made from, which leads back to
            // its spritetab and actortab entries. The sprite's own parent in spritetab stays as it
            // was.
            drawnsprites[drawnspritecount++].parent = (int16_t)i;
        }
    }

    // Player p with its sprite (vely = p) standing at (x, y), eye 10240 above.
    int player(int p, int32_t x, int32_t y, int16_t angle) {
        int i = sprite(PLAYERTILE, x, y, FLOORZ, 10);
        spritetab[i].vely = (int16_t)p;
        spritetab[i].angle = angle;
        spritetab[i].extravalue = 100;
        spritetab[i].xscale = 42;
        spritetab[i].yscale = 36;
        playerrec& pl = playertab[p];
        // Current and previous values are set alike here too, so the player stands still at any
        // ratio until a test changes one of them.
        pl.locx = pl.prevx = x;
        pl.locy = pl.prevy = y;
        pl.locz = pl.prevz = FLOORZ - SPRITEBELOWEYE;
        pl.angle = pl.prevangle = angle;
        pl.cursector = (int16_t)room;
        // The link goes both ways: the player record names its sprite, and the sprite's vely names
        // the player.
        pl.spriteindex = (int16_t)i;
        // -1 means that no camera sprite is in use. This overwrites an earlier value, so a test
        // that wants a camera sets it after this call.
        pl.camerasprite = -1;
        pl.heldbysprite = -1;
        return i;
    }

    // A compiled actor for `tile` whose starting action has this start frame
    // and view kind; written straight into the code area.
    static int32_t script_actor(int16_t tile, int32_t startframe, int32_t viewkind) {
        // The action record starts at word 1 and the actor's header follows directly after it.
        // Word 0 is kept for the end of the code.
        const int32_t action = 1, header = action + ACTIONRECWORDS;
        scriptcode[action + ACTION_STARTFRAME] = startframe;
        scriptcode[action + ACTION_FRAMES] = 1;
        scriptcode[action + ACTION_VIEWKIND] = viewkind;
        scriptcode[action + ACTION_INCREMENT] = 1;
        scriptcode[action + ACTION_DELAY] = 1;
        scriptcode[header + HEADER_STRENGTH] = 10;
        scriptcode[header + HEADER_ACTION] = action;
        scriptcode[header + HEADER_MOVE] = 0;
        scriptcode[header + HEADER_MOVEFLAGS] = 0;
        // The first word after the header. A second call writes over the same words, so one
        // scripted actor exists at a time.
        scriptcode[0] = header + ACTORHEADERWORDS;
        tileactorentry[tile] = header;
        // The caller gets the action's offset, not the header's, and must store it in the actor's
        // actionpointer itself.
        return action;
    }
};

// A copy that is not to be drawn stays in the list with both scales zero, so the indices of the
// others do not move. Zero height alone does not count as hidden.
bool hidden(const spriterec& c) { return c.xscale == 0 && c.yscale == 0; }

// ---- the viewer's own sprite ----

TEST_F(Adjust, TheViewersOwnSpriteIsHiddenOnlyInItsOwnEyes) {
    struct {
        const char* name;
        std::function<void()> set;
        bool drawn, translucent;
    } cases[] = {
        {"own eyes", [] {}, false, false},
        {"chase camera", [] { playertab[0].chasecam = 1; }, true, true},
        {"mirror picture", [] { drawingsecondaryview = 1; }, true, false},
        {"through a camera", [] { playertab[0].camerasprite = 5; }, true, false},
        {"a camera sprite's view", [] { gameoptions.viewcamera = 7; }, true, false},
    };
    // Each case starts from a new world. Its setter runs after SetUp() and player(), because
    // player() puts camerasprite back to -1 and would undo the camera case.
    for (const auto& c : cases) {
        SetUp();
        int me = player(0, 4096, 4096, 0);
        // Shadows are on, so a count of 1 for the hidden viewer comes from the hiding and not from
        // the option.
        gameoptions.shadows = 1;
        c.set();
        copy({me});
        adjust_drawn_sprites(0, 4096, 0, 65536);
        // Cleared as soon as the call is done, so the mirror case does not leave the flag set for
        // what follows.
        drawingsecondaryview = 0;
        const spriterec& d = drawnsprites[0];
        EXPECT_EQ(!hidden(d), c.drawn) << c.name;
        // Hiding also makes the copy's parent negative, so both signs of a hidden copy must agree.
        EXPECT_EQ(d.parent >= 0, c.drawn) << c.name;
        EXPECT_EQ((d.cstat & SPRITE_TRANSLUCENT) != 0, c.translucent) << c.name;
        // no shadow of a sprite that is not drawn
        if (!c.drawn) {
            EXPECT_EQ(drawnspritecount, 1) << c.name;
        }
    }
}

// ---- other players ----

struct FrameCase {
    int16_t angle;
    int16_t wanttile;
    bool flipped;
};

// A full turn is 2048 and a view covers 256, counted from 1024, which faces this camera. Angle
// 1280 is one step, tile 1405 + 1; angle 0 is (0 - 1024) & 2047 = 1024, four steps, tile 1409.
// Angle 768 is seven steps, past the five pictures, so picture 8 - 7 = 1 is shown mirrored: 1406
// flipped.
TEST_F(Adjust, OtherPlayersShowTheFrameForTheAngleTheyAreSeenFrom) {
    // the script's player action: start frame 0, five views mirrored to eight
    // (view kind 5, the index toward the camera)
    const FrameCase cases[] = {
        {1024, 1405, false},   // facing the camera
        {1280, 1406, false},
        {1536, 1407, false},   // side on
        {0, 1409, false},      // back turned
        {768, 1406, true},     // the other side: mirrored pictures
        {512, 1407, true},
    };
    for (const FrameCase& c : cases) {
        SetUp();
        const int32_t action = script_actor(PLAYERTILE, 0, 5);
        player(0, 2048, 4096, 0);                   // the viewer
        int other = player(1, 6144, 4096, c.angle); // 4096 east of it
        // Set after player(), which clears the whole actor record.
        actortab[other].actionpointer = action;
        gameoptions.gameplayercount = 2;
        copy({other});
        adjust_drawn_sprites(2048, 4096, 0, 65536);
        const spriterec& d = drawnsprites[0];
        EXPECT_FALSE(hidden(d)) << c.angle;
        EXPECT_EQ(d.tile, c.wanttile) << c.angle;
        EXPECT_EQ((d.cstat & SPRITE_XFLIP) != 0, c.flipped) << c.angle;
        // The choice is also stored in the actor, the field from which a copy that follows its
        // parent's picture takes its tile.
        EXPECT_EQ(actortab[other].aux16, c.wanttile) << "the drawn tile is kept";
    }
}

// The weapon is a copy of its own, appended behind the player's. It needs the option on, more than
// one player and a weapon other than 0.
TEST_F(Adjust, OtherPlayersCarryTheirWeaponWhenWeaponsAreShown) {
    struct {
        int16_t weapon;
        int32_t showweapon, players;
        int16_t wanttile;   // 0: no weapon copy
        uint8_t size;
    } cases[] = {
        {3, 1, 2, 22, 16}, {5, 1, 2, 26, 10}, {11, 1, 2, 32, 16},
        {3, 0, 2, 0, 0},   // weapons not shown
        {3, 1, 1, 0, 0},   // one player
        {0, 1, 2, 0, 0},   // the foot
    };
    for (const auto& c : cases) {
        SetUp();
        player(0, 2048, 4096, 0);
        int other = player(1, 6144, 4096, 1024);
        playertab[1].heldweapon = c.weapon;
        gameoptions.showweapon = c.showweapon;
        gameoptions.gameplayercount = c.players;
        copy({other});
        adjust_drawn_sprites(2048, 4096, 0, 65536);
        if (c.wanttile == 0) {
            EXPECT_EQ(drawnspritecount, 1) << c.weapon;
            continue;
        }
        // Stops here if nothing was appended, since entry 1 would then hold leftovers of an
        // earlier list.
        ASSERT_EQ(drawnspritecount, 2) << c.weapon;
        const spriterec& w = drawnsprites[1];
        EXPECT_EQ(w.status, ADDEDCOPYSTATUS);
        EXPECT_EQ(w.tile, c.wanttile);
        EXPECT_EQ(w.xscale, c.size);
        // Z grows downward, so this is 3072 above the player's own position.
        EXPECT_EQ(w.locz, playertab[1].locz - 3072);
        EXPECT_EQ(w.locx, drawnsprites[0].locx);
    }
}

// The sprite's actor is at rest, so the movement seen here can come only from the player record.
// The copy's z is the smoothed eye height plus SPRITEBELOWEYE, which puts it back at the feet.
TEST_F(Adjust, APlayersSpriteIsDrawnBetweenItsTwoTics) {
    player(0, 2048, 4096, 0);
    int other = player(1, 6144, 4096, 1024);
    playerrec& q = playertab[1];
    q.prevx = 6144 - 1000;
    q.prevz = q.locz - 2000;
    struct {
        int32_t ratio, x, z;
    } cases[] = {
        {0, 6144 - 1000, q.locz - 2000 + SPRITEBELOWEYE},
        {32768, 6144 - 500, q.locz - 1000 + SPRITEBELOWEYE},
        {65536, 6144, q.locz + SPRITEBELOWEYE},
    };
    // The adjustment changes the copies and not the positions they come from, so a new copy() is
    // enough between ratios and the world need not be rebuilt.
    for (const auto& c : cases) {
        copy({other});
        adjust_drawn_sprites(2048, 4096, 0, c.ratio);
        EXPECT_EQ(drawnsprites[0].locx, c.x) << c.ratio;
        EXPECT_EQ(drawnsprites[0].locz, c.z) << c.ratio;
    }
}

// The place is previous + (current - previous) * ratio / 65536. At 16384, a quarter of the way, x
// is 4000 + 1000 / 4 = 4250, y is 6400 - 400 / 4 = 6300 and z is -1000 - 2000 / 4 = -1500.
TEST_F(Adjust, ActorsAreDrawnBetweenTheirTwoTics) {
    int i = sprite(1680, 5000, 6000, -3000, 1);
    actortab[i].prevx = 4000;
    actortab[i].prevy = 6400;
    actortab[i].prevz = -1000;
    int still = sprite(1680, 5000, 6000, -3000, 3);   // an effector's list: not interpolated
    // Would pull the copy to 4000 at ratio 0 if status 3 were smoothed; the check wants 5000 at
    // each ratio.
    actortab[still].prevx = 4000;
    struct {
        int32_t ratio, x, y, z;
    } cases[] = {{0, 4000, 6400, -1000}, {16384, 4250, 6300, -1500}, {65536, 5000, 6000, -3000}};
    for (const auto& c : cases) {
        copy({i, still});
        adjust_drawn_sprites(0, 0, 0, c.ratio);
        EXPECT_EQ(drawnsprites[0].locx, c.x) << c.ratio;
        EXPECT_EQ(drawnsprites[0].locy, c.y) << c.ratio;
        EXPECT_EQ(drawnsprites[0].locz, c.z) << c.ratio;
        EXPECT_EQ(drawnsprites[1].locx, 5000) << c.ratio;
    }
}

// ---- shadows ----

TEST_F(Adjust, AnEnemyNearTheFloorCastsAShadowSeenFromAbove) {
    struct {
        const char* name;
        int32_t shadows;
        int32_t enemyz;      // relative to the floor (z grows downward)
        int32_t viewerz;
        bool shadow;
    } cases[] = {
        {"on the floor, seen from above", 1, 0, -8192, true},
        {"flying, seen from above", 1, -6000, -8192, true},
        {"shadows off", 0, 0, -8192, false},
        {"viewer below the floor", 1, 0, 4096, false},
        {"sunk below the floor", 1, 3000, -8192, false},
    };
    for (const auto& c : cases) {
        SetUp();
        player(0, 2048, 4096, 0);
        // The viewer's height reaches the adjustment through the player record; the arguments of
        // the call are the same in all cases.
        playertab[0].locz = c.viewerz;
        int e = sprite(1680, 6000, 4096, FLOORZ + c.enemyz, 1);
        spritetab[e].extravalue = 30;
        // So thin that both roundings show: the shadow's height is 2 / 8 = 0 in whole numbers,
        // while the enemy's own copy is raised to 4.
        spritetab[e].yscale = 2;
        gameoptions.shadows = c.shadows;
        copy({e});
        adjust_drawn_sprites(2048, 4096, 0, 65536);
        ASSERT_EQ(drawnspritecount, c.shadow ? 2 : 1) << c.name;
        if (!c.shadow) continue;
        const spriterec& sh = drawnsprites[1];
        EXPECT_EQ(sh.status, ADDEDCOPYSTATUS);
        EXPECT_EQ(sh.yscale, 0);   // 2 / 8
        EXPECT_EQ(sh.shadelevel, 127);
        EXPECT_EQ(sh.palette, 4);
        EXPECT_NE(sh.cstat & SPRITE_TRANSLUCENT, 0);
        // The shadow lies on the floor also for the enemy that flies 6000 above it.
        EXPECT_EQ(sh.locz, FLOORZ);
        EXPECT_EQ(drawnsprites[0].yscale, 4) << "a thin sprite keeps some height";
    }
}

// The list holds both kinds of sprite that can bring a second copy, an enemy for the shadow and an
// armed player for the weapon, with both options on. The count must still end where it began.
TEST_F(Adjust, NoCopyIsAppendedToAFullList) {
    player(0, 2048, 4096, 0);
    gameoptions.shadows = 1;
    gameoptions.showweapon = 1;
    gameoptions.gameplayercount = 2;
    int e = sprite(1680, 6000, 4096, FLOORZ, 1);
    int other = player(1, 6144, 4096, 1024);
    playertab[1].heldweapon = 3;
    drawnspritecount = 0;
    // Filled by hand in the manner of copy(): even entries are the other player, odd ones the
    // enemy.
    for (int n = 0; n < MAXDRAWNSPRITES; n++) {
        drawnsprites[n] = spritetab[n % 2 ? e : other];
        drawnsprites[n].parent = (int16_t)(n % 2 ? e : other);
    }
    drawnspritecount = MAXDRAWNSPRITES;
    adjust_drawn_sprites(2048, 4096, 0, 65536);
    EXPECT_EQ(drawnspritecount, MAXDRAWNSPRITES);
}

// ---- what is never drawn ----

TEST_F(Adjust, ThingsHiddenByTheLockMarkersAndMirrors) {
    struct {
        const char* name;
        int16_t tile;
        // Gets the sprite in spritetab, so a case can change the sprite itself as well as the
        // global options.
        std::function<void(spriterec&)> set;
        bool drawn;
    } cases[] = {
        {"a locked tile", 2300, [](spriterec&) { gameoptions.parentallock = 1; }, false},
        {"a locked tile, lock off", 2300, [](spriterec&) {}, true},
        {"a body piece under the lock", 1520, [](spriterec&) { gameoptions.parentallock = 1; }, false},
        {"a palette-2 puddle under the lock", 1233,
         [](spriterec& s) {
             gameoptions.parentallock = 1;
             // The palette decides here: the same tile with its palette left alone is drawn under
             // the lock, as the next case shows.
             s.palette = 2;
         },
         false},
        {"another puddle under the lock", 1233, [](spriterec&) { gameoptions.parentallock = 1; }, true},
        {"blood under the lock", 2296, [](spriterec&) { gameoptions.parentallock = 1; }, false},
        {"a marker, markers off", 3190, [](spriterec&) { gameoptions.markers = 0; }, false},
        {"a marker, markers on", 3190, [](spriterec&) {}, true},
        {"an effector", 1, [](spriterec&) {}, false},
        {"an effector of kind 27 while a demo records", 1,
         [](spriterec& s) {
             s.lotag = 27;
             // Tile 1 is otherwise hidden, as the case before shows; this one sets both the kind
             // and the demo mode.
             gameoptions.demomode = 1;
         },
         true},
        {"on a mirror floor", 2000,
         [](spriterec&) { sectortab[0].floortile = TILE_MIRROR; }, false},
    };
    for (const auto& c : cases) {
        SetUp();
        int i = sprite(c.tile, 6000, 4096, FLOORZ, 5);
        // Must come before copy(), which takes the sprite as it is at that moment; a later change
        // of palette or lotag would not reach the list.
        c.set(spritetab[i]);
        copy({i});
        adjust_drawn_sprites(2048, 4096, 0, 65536);
        EXPECT_EQ(!hidden(drawnsprites[0]), c.drawn) << c.name;
    }
}

TEST_F(Adjust, AnExplosionInViewFlashesTheViewersLight) {
    timerclock = 500;
    player(0, 2048, 4096, 0);
    // A start value far from the flash's -127, so the change can be seen.
    playertab[0].visibility = 512;
    int x = sprite(1890, 6000, 4096, -4000, 5);
    copy({x});
    adjust_drawn_sprites(2048, 4096, 0, 65536);
    EXPECT_EQ(drawnsprites[0].shadelevel, -127);
    EXPECT_EQ(playertab[0].visibility, -127);
    EXPECT_EQ(palettetinted, 1);
    // The clock at the call plus 32: 500 + 32.
    EXPECT_EQ(muzzleflashuntil, 532);
}

TEST_F(Adjust, TheSectorLightsWhatKeepsNoLightOfItsOwn) {
    // Floor and ceiling get different lights, so the result tells which of them was used.
    sectortab[0].floorshadelevel = 20;
    sectortab[0].ceilshadelevel = -128;
    int plain = sprite(2000, 6000, 4096, 0, 5);
    int wallsprite = sprite(2000, 6100, 4096, 0, 5);
    spritetab[wallsprite].cstat = SPRITE_WALL;
    // A wall sprite keeps this light, so it must differ from the floor's 20.
    spritetab[wallsprite].shadelevel = -5;
    copy({plain, wallsprite});
    adjust_drawn_sprites(0, 0, 0, 65536);
    EXPECT_EQ(drawnsprites[0].shadelevel, 20);
    EXPECT_EQ(drawnsprites[1].shadelevel, -5);
    // under an open sky the ceiling's light, -128 raised to -127
    sectortab[0].ceilflags = SECTOR_PARALLAX;
    // Copied anew, because the first pass has already written the floor's light into the copy.
    copy({plain});
    adjust_drawn_sprites(0, 0, 0, 65536);
    EXPECT_EQ(drawnsprites[0].shadelevel, -127);
}

// ---- numbers that name no tile ----

TEST_F(Adjust, AScriptFrameOutsideTheTilesHidesTheCopy) {
    // Start frame and action frame are both added to the sprite's tile, 2000: 2000 + 9000 = 11000
    // is too high and 2000 - 3000 = -1000 too low. The very large values would not fit the 16-bit
    // tile field, so the sum has to be judged before it is narrowed.
    struct {
        int32_t startframe, actionframe;
    } cases[] = {{9000, 0}, {0, 8000}, {0, 1000000000}, {-3000, 0}, {0, -100000}};
    for (const auto& c : cases) {
        SetUp();
        const int32_t action = script_actor(2000, c.startframe, 1);
        int i = sprite(2000, 6000, 4096, 0, 1);
        actortab[i].actionpointer = action;
        // Set directly, as no script runs here to advance the frame.
        actortab[i].actionframe = c.actionframe;
        copy({i});
        adjust_drawn_sprites(2048, 4096, 0, 65536);
        EXPECT_TRUE(hidden(drawnsprites[0])) << c.startframe << " " << c.actionframe;
    }
}

// The frames chosen by the direction from the camera (view kinds 5 and 7)
// take the wrapped difference of the map's positions: a copy more than 2^31
// units from the camera is no overflow.
TEST_F(Adjust, FramesByDirectionFromAFarCameraDoNotOverflow) {
    for (int32_t viewkind : {5, 7}) {
        SCOPED_TRACE(viewkind);
        SetUp();
        const int32_t action = script_actor(2000, 0, viewkind);
        // From the camera at -2000 the distance in x is 2147482647 + 2000 = 2147484647, which is
        // more than an int32_t holds.
        int i = sprite(2000, INT32_MAX - 1000, 4096, 0, 1);
        actortab[i].actionpointer = action;
        copy({i});
        adjust_drawn_sprites(-2000, 4096, 0, 65536);
        EXPECT_FALSE(hidden(drawnsprites[0]));
        // The wrapped difference gives no direction worth checking, so the test asks only for a
        // tile within the views: the last of seven is 2000 + 6.
        EXPECT_GE(drawnsprites[0].tile, 2000);
        EXPECT_LE(drawnsprites[0].tile, 2006);
    }
}

TEST_F(Adjust, ACopyThatFollowsItsParentsPictureWantsARealTile) {
    int parent = sprite(2000, 6000, 4096, 0, 1);
    int follower = sprite(3999, 6000, 4096, 0, 5);
    // Set in spritetab, since copy() puts the follower's own index into the copy's parent; the
    // real parent can be found only through the sprite.
    spritetab[follower].parent = (int16_t)parent;
    spritetab[parent].palette = 3;
    struct {
        int16_t aux16;
        bool drawn;
    } cases[] = {{2005, true}, {-4, false}, {9300, false}};
    for (const auto& c : cases) {
        // Written by hand, because the parent is not in the list and so no drawn tile is stored
        // for it. A negative number and one past the tiles must both hide the follower.
        actortab[parent].aux16 = c.aux16;
        copy({follower});
        adjust_drawn_sprites(2048, 4096, 0, 65536);
        EXPECT_EQ(!hidden(drawnsprites[0]), c.drawn) << c.aux16;
        if (c.drawn) {
            EXPECT_EQ(drawnsprites[0].tile, c.aux16);
            // The palette comes from the parent as well, not from the follower.
            EXPECT_EQ(drawnsprites[0].palette, 3);
            EXPECT_NE(drawnsprites[0].cstat & SPRITE_TRANSLUCENT, 0);
        }
    }
}

}  // namespace
