// Sector operations: each door and lift type opens and closes to the heights
// its neighbours give, over the number of tics its speed gives; riders follow
// the floor; a full animation table refuses; tags that name nothing are
// harmless. Animated walls step as their tiles say.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "actors/actor.h"
#include "geometry.h"
#include "mapbuild.h"
#include "sectors/animwalls.h"
#include "sectors/sectorops.h"
#include "sectors/switches.h"
#include "actors/actor_hooks.h"
#include "player/player.h"
#include "script/script_data.h"
#include "shell/gameoptions.h"
#include "sim/newgame.h"
#include "sim/prediction.h"
#include "shell/pacing.h"
#include "net/mmulti.h"
#include "world.h"

namespace {

constexpr int32_t FLOOR = 0, CEIL = -16384;

// A room with a door sector east of it: the room is sector 0, the door sector 1.
struct doormap {
    mapbuilder b;
    int room, door;
    doormap(int16_t lotag, int32_t doorfloor, int32_t doorceil, int16_t speed = 64) {
        // the room's east side carries the door's corners, so the shared edge is a portal
        room = b.add_sector(std::vector<mappoint>{{0, 0}, {2048, 0}, {2048, 512}, {2048, 1536}, {2048, 2048}, {0, 2048}},
                            FLOOR, CEIL);
        door = b.add_sector(mapbuilder::rect(2048, 512, 2560, 1536), doorfloor, doorceil);
        EXPECT_EQ(b.link_portals(), 1);
        b.sector(door).lotag = lotag;
        b.sector(door).extravalue = speed;
    }
    void load() {
        ASSERT_EQ(b.load_into_world(), 0);
        std::memset(actortab, 0, sizeof(actortab));
        clear_floor_ceiling_animations();
        interp_reset();
    }
};

// Runs the animation pass until nothing moves; returns the tics it took.
int run_until_still(int limit = 1000) {
    int tics = 0;
    while (movercount > 0 && tics < limit) {
        run_floor_ceiling_animations();
        tics++;
    }
    return tics;
}

bool open_bit(int s) { return ((uint16_t)sectortab[s].lotag & SECTOR_OPEN) != 0; }

}  // namespace

TEST(SectorOps, DoorsAndLiftsReachTheirNeighbourHeights) {
    struct row {
        const char* name;
        int16_t lotag;
        int32_t floor, ceil;          // door sector at the start
        int32_t wantfloor, wantceil;  // after one operation has run out
        bool opens;                   // the open bit after the operation
        int tics;                     // tics of the pass until still (the last is the goal check)
    };
    // speed 64 moves 4 * 64 = 256 units a tic
    const row rows[] = {
        {"ceiling door opens to the room's ceiling", 20, FLOOR, FLOOR, FLOOR, CEIL, true, 65},
        {"floor door drops to the room's floor", 21, CEIL, CEIL, FLOOR, CEIL, true, 65},
        {"split door opens both ways", 22, -8192, -8192, FLOOR, CEIL, true, 33},
        {"floor lift goes down to the next floor", 16, -4096, CEIL, FLOOR, CEIL, false, 17},
        {"elevator rises with its ceiling", 18, 4096, CEIL + 4096, FLOOR, CEIL, false, 17},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        doormap m(r.lotag, r.floor, r.ceil);
        m.load();
        operate_sector((int16_t)m.door, -1);
        EXPECT_EQ(open_bit(m.door), r.opens);
        EXPECT_EQ(run_until_still(), r.tics);
        EXPECT_EQ(sectortab[m.door].floorheight, r.wantfloor);
        EXPECT_EQ(sectortab[m.door].ceilheight, r.wantceil);
    }
}

TEST(SectorOps, CeilingDoorClosesToItsFloorOrEffectorHeight) {
    for (bool effector : {false, true}) {
        doormap m(20, FLOOR, FLOOR);
        if (effector) {
            int e = m.b.add_sprite(m.door, 2300, 1000, -2048, 1, 3);
            m.b.sprite(e).lotag = 9;
        }
        m.load();
        operate_sector((int16_t)m.door, -1);
        run_until_still();
        ASSERT_EQ(sectortab[m.door].ceilheight, CEIL);
        operate_sector((int16_t)m.door, -1);
        EXPECT_FALSE(open_bit(m.door));
        run_until_still();
        EXPECT_EQ(sectortab[m.door].ceilheight, effector ? -2048 : FLOOR);
    }
}

TEST(SectorOps, FloorDoorReversesWhileMoving) {
    doormap m(21, CEIL, CEIL);
    m.load();
    operate_sector((int16_t)m.door, -1);
    run_floor_ceiling_animations();
    run_floor_ceiling_animations();
    int32_t mid = sectortab[m.door].floorheight;
    ASSERT_GT(mid, CEIL);
    operate_sector((int16_t)m.door, -1);   // goal was the floor below: it turns back to the ceiling
    run_until_still();
    EXPECT_EQ(sectortab[m.door].floorheight, CEIL);
}

TEST(SectorOps, LiftWithNoNeighbourDoesNothing) {
    mapbuilder b;
    int s = b.add_sector(mapbuilder::rect(0, 0, 1024, 1024), FLOOR, CEIL);
    b.sector(s).lotag = 16;
    b.sector(s).extravalue = 64;
    ASSERT_EQ(b.load_into_world(), 0);
    clear_floor_ceiling_animations();
    operate_sector((int16_t)s, -1);
    EXPECT_EQ(movercount, 0);
}

TEST(SectorOps, SpritesAndPlayersRideALift) {
    doormap m(16, -4096, CEIL);
    int rider = m.b.add_sprite(m.door, 2300, 1000, -4096, 100, 0);
    int eff = m.b.add_sprite(m.door, 2400, 1000, -4096, 1, 3);
    m.load();
    operate_sector((int16_t)m.door, -1);
    run_floor_ceiling_animations();
    EXPECT_EQ(sectortab[m.door].floorheight, -4096 + 256);
    EXPECT_EQ(spritetab[rider].locz, -4096 + 256);
    EXPECT_EQ(actortab[rider].prevz, -4096);
    EXPECT_EQ(actortab[rider].floorheight, -4096 + 256);
    EXPECT_EQ(spritetab[eff].locz, -4096);   // effectors stay
    run_until_still();
    EXPECT_EQ(spritetab[rider].locz, FLOOR);
}

TEST(SectorOps, PlayersAndTheLocalPredictionRideALift) {
    doormap m(16, -4096, CEIL);
    int me = m.b.add_sprite(m.door, 2300, 1000, -4096 - 10240, 1405, 10);
    int other = m.b.add_sprite(m.door, 2400, 1000, -4096 - 10240, 1405, 10);
    m.b.sprite(me).parent = (int16_t)me;   // a live player's sprite
    m.b.sprite(other).parent = (int16_t)other;
    m.load();
    std::memset(playertab, 0, sizeof(playertab));
    playerlinkfirst = 0;
    playerlinknext[0] = 1;
    playerlinknext[1] = -1;
    myconnectindex = 1;
    for (int p : {0, 1}) {
        playertab[p].spriteindex = (int16_t)(p == 0 ? me : other);
        playertab[p].cursector = (int16_t)m.door;
        playertab[p].locz = -4096 - 10240;
        playertab[p].velz = 300;
    }
    inputringplay = 41;   // the tic just run is 40
    predz = -4096 - 10240;
    predvelz = 300;
    predringz[40] = 7;
    operate_sector((int16_t)m.door, -1);
    run_floor_ceiling_animations();
    for (int p : {0, 1}) {
        EXPECT_EQ(playertab[p].locz, -4096 - 10240 + 256) << p;
        EXPECT_EQ(playertab[p].velz, 0) << p;
    }
    EXPECT_EQ(predz, -4096 - 10240 + 256);
    EXPECT_EQ(predvelz, 0);
    EXPECT_EQ(predringz[40], playertab[1].locz);
    playerlinkfirst = 0;
    playerlinknext[0] = -1;
    myconnectindex = 0;
}

TEST(SectorOps, FullAnimationTableRefusesEvenRetargets) {
    doormap m(20, FLOOR, FLOOR);
    m.load();
    for (int i = 0; i < MAXMOVERS - 1; i++)
        ASSERT_EQ(start_floor_ceiling_animation(0, wallx_ref(i), 100, 1), i);
    EXPECT_EQ(start_floor_ceiling_animation(0, floorz_ref(0), 100, 1), -1);
    EXPECT_EQ(start_floor_ceiling_animation(0, wallx_ref(0), 5, 1), -1);
    EXPECT_EQ(movergoal[0], 100);
    operate_sector((int16_t)m.door, -1);
    EXPECT_EQ(movercount, MAXMOVERS - 1);
}

TEST(SectorOps, TagsThatNameNothingAreHarmless) {
    for (int16_t lotag : {9, 15, 23, 25, 27, 28, 30, 31, 10, 24, 0x3FFF}) {
        SCOPED_TRACE(lotag);
        doormap m(lotag, FLOOR, CEIL);
        m.b.sector(m.door).hitag = 4000;   // types 30 and 31: no effector has this number
        m.load();
        operate_sector((int16_t)m.door, 0);
        operate_sector((int16_t)m.door, -1);
        run_until_still();
        EXPECT_EQ(sectortab[m.door].floorheight, FLOOR);
        EXPECT_EQ(sectortab[m.door].ceilheight, CEIL);
    }
    operate_sector(-1, -1);
    operate_sector(MAXSECTORS, -1);
}

TEST(SectorOps, BothHalvesOfASwingingDoorPairOpen) {
    // Each half is its own sector with its own swinging effector; using either
    // half swings both, whichever effector comes first in the list.
    for (int used : {0, 1}) {
        SCOPED_TRACE(used);
        mapbuilder b;
        int half[2], eff[2];
        for (int k = 0; k < 2; k++) {
            half[k] = b.add_sector(mapbuilder::rect(1024 * k, 0, 1024 * k + 1024, 1024), FLOOR, CEIL);
            b.sector(half[k]).lotag = 23;
            eff[k] = b.add_sprite(half[k], 1024 * k + 512, 512, FLOOR, 1, 3);
            b.sprite(eff[k]).lotag = 11;
            b.sprite(eff[k]).hitag = 7;
        }
        ASSERT_EQ(b.load_into_world(), 0);
        std::memset(actortab, 0, sizeof(actortab));
        for (int k = 0; k < 2; k++) actortab[eff[k]].actionframe = 1;   // w3: swing direction
        clear_floor_ceiling_animations();
        operate_sector((int16_t)half[used], -1);
        for (int k = 0; k < 2; k++) {
            EXPECT_TRUE(open_bit(half[k])) << k;
            EXPECT_EQ(actortab[eff[k]].actionpointer, 1) << k;   // w4: swinging
            EXPECT_EQ(actortab[eff[k]].actionframe, -1) << k;
        }
    }
}

TEST(SectorOps, AmbientSoundToggleKeepsItsFlagInSplitDoors) {
    for (int16_t lotag : {20, 22}) {
        doormap m(lotag, FLOOR, FLOOR);
        int a = m.b.add_sprite(m.door, 2300, 1000, 0, 5, 0);
        m.b.sprite(a).lotag = 0;
        m.load();
        EXPECT_EQ(trigger_sector_sound((int16_t)m.door, -1), 0);
        EXPECT_EQ(actortab[a].counter, lotag == 22 ? 0 : 1);
        skipsectorsound = 1;
        EXPECT_EQ(trigger_sector_sound((int16_t)m.door, -1), -1);
        EXPECT_EQ(skipsectorsound, 0);
    }
}

// A door's looping sound starts at whoever opened it; when the movement ends
// the pass hands over the ambient sprite, so the loop is stopped by its number.
std::vector<int> haltednumbers;
TEST(SectorOps, ALoopingDoorSoundStopsWhenTheDoorStops) {
    doormap m(20, FLOOR, FLOOR);
    int a = m.b.add_sprite(m.door, 2300, 1000, 0, 5, 0);
    m.b.sprite(a).lotag = 77;   // the loop while it moves
    m.b.sprite(a).hitag = 0;
    int opener = m.b.add_sprite(m.room, 1000, 1000, 0, 1405, 0);
    m.load();
    const uint8_t savedflags = soundflags[77];
    soundflags[77] |= 0x1;
    haltednumbers.clear();
    hook_halt_sound = [](int32_t n) { haltednumbers.push_back(n); };
    hook_halt_sound_of_sprite = [](int32_t, int16_t) {};
    operate_sector((int16_t)m.door, (int16_t)opener);
    EXPECT_EQ(actortab[a].counter, 1);
    run_until_still();
    EXPECT_EQ(actortab[a].counter, 0);
    EXPECT_EQ(haltednumbers, std::vector<int>{77});
    soundflags[77] = savedflags;
    reset_actor_hooks();
}

TEST(SectorOps, SmallQueries) {
    for (int16_t t : {150, 159, 395, 4391, 1179}) EXPECT_TRUE(is_door_tile(t)) << t;
    for (int16_t t : {149, 160, 0, 4390}) EXPECT_FALSE(is_door_tile(t)) << t;
    EXPECT_TRUE(sector_type_operable_inside(0x8000 | 22));
    EXPECT_FALSE(sector_type_operable_inside(20));
    EXPECT_TRUE(sector_type_operable_nearby(0x4000 | 9));
    EXPECT_FALSE(sector_type_operable_nearby(24));

    mapbuilder b;
    int s = b.add_sector(mapbuilder::rect(-100000, -100000, 100000, 100000), 0, -16384);
    int a = b.add_sprite(s, 0, 0, 0, 100);
    int c = b.add_sprite(s, 3000, 4000, 16000, 100);
    ASSERT_EQ(b.load_into_world(), 0);
    // M 4000, m 3000, m' 4500: 4000 + 70 + 1125 - 31 - 125 + 1
    EXPECT_EQ(sprite_distance_2d(a, c), 5040);
    // X 4000, s = 3000 + 1000: 4000 + 500 + 1000 - 250
    EXPECT_EQ(sprite_distance_3d(a, c), 5250);
}

TEST(AnimatedWalls, ScreensStaticAndForceFields) {
    mapbuilder b;
    int s = b.add_sector(mapbuilder::rect(0, 0, 1024, 1024), 0, -16384);
    ASSERT_EQ(b.load_into_world(), 0);
    (void)s;
    walltab[0].tile = 268;   // static from the start
    walltab[1].tile = 269;   // static over a screen that comes back
    walltab[2].tile = 100;   // a plain wall keeps its record and is left alone
    walltab[3].cstat = WALL_MASKED | WALL_BLOCK;
    walltab[3].overtile = 663;
    animwallcount = 4;
    animwalls[0] = {0, 0, -1};
    animwalls[1] = {1, 0, 263};
    animwalls[2] = {2, 0, 7};
    animwalls[3] = {3, 0, 1024};
    gamerandstate = 1;
    animate_wall_tiles();
    EXPECT_EQ(walltab[0].tile, 269);
    EXPECT_EQ(walltab[1].tile, 263);
    EXPECT_EQ(walltab[2].tile, 100);
    EXPECT_EQ(animwalls[2].state, 7);
    EXPECT_EQ(walltab[3].xpan, 255);   // 1024 >> 10 = 1, wrapped
    EXPECT_EQ(animwalls[3].state, 1152);
    EXPECT_EQ(walltab[3].overtile, 663);   // bit 7 of 1152 set
    for (int i = 0; i < 2; i++) animate_wall_tiles();
    EXPECT_EQ(walltab[0].tile, 268);       // 269, 270, 268: never a picture again
    walltab[3].extravalue = 1;             // a hit asks for a reset
    animate_wall_tiles();
    EXPECT_EQ(animwalls[3].state, 0);
    EXPECT_EQ(walltab[3].overtile, 664);
    EXPECT_EQ(walltab[3].extravalue, 0);
}

namespace {

// Sounds the switches ask for, in order.
std::vector<std::pair<int, int>> heard;   // {sound, sprite}
int32_t hear_at(int32_t sound, int16_t sprite) {
    heard.push_back({sound, sprite});
    return 1;
}
int32_t hear_from(int32_t sound, int16_t sprite, int32_t, int32_t, int32_t) { return hear_at(sound, sprite); }

// A room with a door sector, a player sprite and the player record set up.
struct switchmap : doormap {
    int playersprite;
    switchmap() : doormap(20, FLOOR, FLOOR) {
        playersprite = b.add_sprite(room, 512, 512, 0, 1405, 10);
    }
    void load() {
        doormap::load();
        std::memset(playertab, 0, sizeof(playertab));
        playertab[0].spriteindex = (int16_t)playersprite;
        playertab[0].cardtargetsprite = -1;
        animwallcount = 0;
        cyclercount = 0;
        heard.clear();
        hook_emit_sound_at_sprite = hear_at;
        hook_emit_sound_from = hear_from;
    }
    ~switchmap() { reset_actor_hooks(); }
};

}  // namespace

TEST(Switches, KeyCardLocksAskForTheirKey) {
    struct row { uint8_t pal; uint16_t key; int quote; };
    for (row r : {row{0, 0x1, 70}, row{21, 0x2, 71}, row{23, 0x4, 72}}) {
        SCOPED_TRACE(r.pal);
        switchmap m;
        int w = m.b.find_wall(m.room, 0, 0);
        m.load();
        walltab[w].tile = 130;
        walltab[w].lotag = 7;
        walltab[w].palette = r.pal;
        EXPECT_FALSE(activate_switch(0, (int16_t)w, 0));
        EXPECT_EQ(playertab[0].quotenumber, r.quote);
        EXPECT_EQ(playertab[0].cardanimcounter, 0);
        EXPECT_TRUE(heard.empty());
        playertab[0].keycards = r.key;
        EXPECT_FALSE(activate_switch(0, (int16_t)w, 0));
        EXPECT_EQ(playertab[0].cardanimcounter, 1);
        EXPECT_EQ(playertab[0].cardtargetwall, w);
        EXPECT_EQ(walltab[w].tile, 130);   // the switch acts only when the animation calls again
        EXPECT_TRUE(activate_switch(0, (int16_t)w, 0));
        EXPECT_EQ(walltab[w].tile, 131);
    }
}

TEST(Switches, ChannelFlipsPicturesAndOperatesActivators) {
    switchmap m;
    int sw = m.b.add_sprite(m.room, 100, 100, 0, 132, 0);
    m.b.sprite(sw).lotag = 9;
    int other = m.b.add_sprite(m.room, 200, 100, 0, 141, 0);   // an on switch of the channel: back to 140
    m.b.sprite(other).lotag = 9;
    int act = m.b.add_sprite(m.door, 2300, 1000, 0, 2, 8);
    m.b.sprite(act).lotag = 9;
    int w = m.b.find_wall(m.room, 0, 0);
    m.b.wall(w).tile = 140;   // a wall of tile 140 keeps its picture
    m.b.wall(w).lotag = 9;
    m.load();
    EXPECT_TRUE(activate_switch(0, (int16_t)sw, 1));
    EXPECT_EQ(spritetab[sw].tile, 133);
    EXPECT_EQ(spritetab[other].tile, 140);
    EXPECT_EQ(walltab[w].tile, 140);
    EXPECT_TRUE(((uint16_t)sectortab[m.door].lotag & SECTOR_OPEN) != 0);   // the door opens
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.back().first, 76);   // no sound of its own: the switch sound
    // while the door moves, the activator is busy and the switch does nothing
    EXPECT_TRUE(activator_is_busy(9));
    EXPECT_FALSE(activate_switch(0, (int16_t)sw, 1));
    EXPECT_EQ(spritetab[sw].tile, 133);
}

TEST(Switches, CombinationCompletesOnlyWithEveryPartRight) {
    switchmap m;
    int a = m.b.add_sprite(m.room, 100, 100, 0, 162, 0);
    int b2 = m.b.add_sprite(m.room, 200, 100, 0, 162, 0);
    m.b.sprite(a).lotag = m.b.sprite(b2).lotag = 5;
    m.b.sprite(a).hitag = 1;    // right when on
    m.b.sprite(b2).hitag = 1;
    int act = m.b.add_sprite(m.door, 2300, 1000, 0, 2, 8);
    m.b.sprite(act).lotag = 5;
    m.load();
    EXPECT_FALSE(activate_switch(0, (int16_t)a, 1));   // b2 is still off
    EXPECT_EQ(spritetab[a].tile, 163);
    EXPECT_EQ(heard.back().first, 76);
    EXPECT_EQ(movercount, 0);
    EXPECT_TRUE(activate_switch(0, (int16_t)b2, 1));   // now both are on
    EXPECT_EQ(heard.back().first, 83);
    EXPECT_EQ(movercount, 1);
}

TEST(Switches, LevelEndChannelWrapsByVolume) {
    struct row { int volume, level, returnlevel, want; };
    for (row r : {row{0, 4, 0, 5}, row{0, 5, 0, 0}, row{1, 9, 0, 10}, row{1, 10, 0, 0}, row{0, 7, 3, 3}}) {
        switchmap m;
        int sw = m.b.add_sprite(m.room, 100, 100, 0, 132, 0);
        m.b.sprite(sw).lotag = -1;
        m.load();
        gameoptions.gamevolume = r.volume;
        gameoptions.gamelevel = r.level;
        gameoptions.returnlevel = (int16_t)r.returnlevel;
        EXPECT_TRUE(activate_switch(0, (int16_t)sw, 1));
        EXPECT_EQ(gameoptions.gamelevel, r.want);
        EXPECT_EQ(gameoptions.menulevel, r.want);
        EXPECT_EQ(gameoptions.returnlevel, 0);
        EXPECT_EQ(playertab[0].modebits, MODE_LEVELENDED);
    }
    gameoptions.gamevolume = gameoptions.gamelevel = 0;
}

TEST(Switches, TwoActivatorsInASplitDoorStartItsSoundOnce) {
    switchmap m;
    m.b.sector(m.door).lotag = 22;
    m.b.sector(m.door).floorheight = m.b.sector(m.door).ceilheight = -8192;
    int amb = m.b.add_sprite(m.door, 2300, 700, 0, 5, 0);
    m.b.sprite(amb).lotag = 40;
    for (int i = 0; i < 2; i++) {
        int act = m.b.add_sprite(m.door, 2300, 900 + 100 * i, 0, 2, 8);
        m.b.sprite(act).lotag = 3;
    }
    m.load();
    operate_activators_by_tag(3, -1);
    int starts = 0;
    for (auto [snd, spr] : heard) starts += snd == 40;
    // the first activator starts it; the operations themselves (type 22 keeps the flag at 0) start it again once each
    EXPECT_EQ(starts, 3);
    EXPECT_EQ(actortab[amb].counter, 0);
}

TEST(Switches, ForceFieldsToggleAndLocksToggle) {
    switchmap m;
    int w = m.b.find_wall(m.room, 0, 0);
    m.b.wall(w).lotag = 6;
    m.b.wall(w).overtile = 663;
    m.b.wall(w).cstat = 85;
    int lock = m.b.add_sprite(m.door, 2300, 1000, 0, 4, 8);
    m.b.sprite(lock).lotag = 6;
    m.load();
    animwallcount = 1;
    animwalls[0] = {(int16_t)w, 0, 900};
    toggle_force_fields_by_tag(-1, 6);
    EXPECT_EQ(walltab[w].cstat, 0);
    EXPECT_EQ(animwalls[0].state, 0);
    toggle_force_fields_by_tag(-1, -1);
    EXPECT_EQ(walltab[w].cstat, 85);
    gameoptions.showmessages = 1;
    operate_activators_by_tag(6, 0);
    EXPECT_TRUE(((uint16_t)sectortab[m.door].lotag & SECTOR_LOCKED) != 0);
    EXPECT_EQ(playertab[0].quotenumber, 4);
    operate_activators_by_tag(6, -1);   // no player: no quote
    EXPECT_FALSE(((uint16_t)sectortab[m.door].lotag & SECTOR_LOCKED) != 0);
    EXPECT_EQ(playertab[0].quotenumber, 4);
}
