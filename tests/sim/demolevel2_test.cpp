// The demo's second level through the harness: it is entered without a
// refusal, every room's effector or object is in place, the moving ones
// move their sectors once started through the room's own channel, riders are
// carried, and the whole level runs with its lists whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/spawn.h"
#include "demodata.h"
#include "demolevel.h"
#include "demolevel2.h"
#include "demoscript.h"
#include "geometry.h"
#include "player/player.h"
#include "sectors/switches.h"
#include "shell/gameoptions.h"
#include "sim/newgame.h"
#include "sim/ticrunner.h"
#include "sim_harness.h"
#include "tiles.h"
#include "world.h"

using namespace demolevel2;

namespace {

void start_level2(const std::function<void(mapbuilder&)>& change = {}) {
    simsetup s;
    s.map = [change] {
        mapbuilder b = build_demo_level2_map();
        if (change) change(b);
        return b;
    };
    ASSERT_EQ(sim_start(s), 0) << simerror;
}

std::vector<int> effectors_of_kind(int kind) {
    std::vector<int> out;
    for (int s : sim_status_sprites(STAT_EFFECTOR))
        if (spritetab[s].lotag == kind) out.push_back(s);
    return out;
}

int count_tile(int status, int tile) {
    int n = 0;
    for (int s : sim_status_sprites(status)) n += spritetab[s].tile == tile;
    return n;
}

std::vector<mappoint> sector_points(int sector) {
    std::vector<mappoint> out;
    const sectorrec& sec = sectortab[sector];
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) out.push_back({walltab[w].locx, walltab[w].locy});
    return out;
}

// What the touch plate of a channel does when the player steps on it.
void start_channel(int16_t channel) {
    operate_master_switches_by_tag(channel);
    operate_activators_by_tag(channel, 0);
}

// The harness knows the sizes of the first textures and sprites only; the use
// search needs the deck objects' real sizes, which the game reads from their art.
void give_level2_tile_sizes() {
    art_set art;
    tools_write_demo_level_art(art);   // the wall switch
    tools_write_demo_level2_art(art);
    for (auto& [n, t] : art.tiles) {
        tilewidth[n] = t.width;
        tileheight[n] = t.height;
        tilesizelog2[n] = (uint8_t)(tile_size_log2(t.width) | tile_size_log2(t.height) << 4);
    }
}

const char* const refusals[] = {"lonely", "Subway", "Too many", "Could not find", "not a level", "not found"};

}  // namespace

// The level is entered like any other: no refusal in the log, and each room
// holds what it shows, each on the list its set-up gives it.
TEST(DemoLevel2, EntersWithEveryRoomInPlace) {
    start_level2();
    for (const char* r : refusals) EXPECT_EQ(simlog.find(r), std::string::npos) << r << "\n" << simlog;
    const int kinds[] = {0, 1, 2, 3, 4, 6, 8, 9, 10, 11, 13, 14, 15, 17, 18, 24, 26, 29, 30, 31, 32, 33};
    for (int k : kinds) EXPECT_FALSE(effectors_of_kind(k).empty()) << "kind " << k;
    EXPECT_EQ(effectors_of_kind(17).size(), 2u);
    struct placed { int status, tile, count; };
    const placed objects[] = {
        {STAT_STANDING, VIEWSCREEN, 1}, {STAT_STANDING, FOUNTAIN, 1}, {STAT_STANDING, CHARGE, 1},
        {STAT_STANDING, CHARGE2, 1},    {STAT_STANDING, 8, 3},        {STAT_STANDING, 3, 8},
        {STAT_FALLING, HANGING, 3},     {STAT_AMBIENT, 9, 1},         {STAT_ACTOR, CAMERA, 1},
        {STAT_LOCATOR, 6, 6},           {STAT_DORMANT, LASERMINE, 1},           {STAT_ACTIVATOR, 2, 7},
    };
    for (const placed& p : objects)
        EXPECT_EQ(count_tile(p.status, p.tile), p.count) << "tile " << p.tile << " status " << p.status;
    // the elevator's upper car starts at the lower car's heights
    const std::vector<int> cars = effectors_of_kind(17);
    EXPECT_EQ(sectortab[spritetab[cars[0]].sector].floorheight, sectortab[spritetab[cars[1]].sector].floorheight);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Each room, started through its own channel where it waits for one, changes
// its sector within the given tics (walls, heights or shades, by what it
// shows) and not before; nothing leaves the lists.
TEST(DemoLevel2, RoomsComeAliveOnceStarted) {
    enum probe { WALLS, HEIGHTS, SHADES };
    struct row {
        int kind;
        int16_t channel;   // 0: runs from the start
        int tics;
        probe what;
    };
    const row rows[] = {
        {0, 0, 10, WALLS},        {6, 0, 10, WALLS},         {14, 0, 10, WALLS},       {11, CH_DOORS, 10, WALLS},
        {15, CH_DOORS, 10, WALLS}, {30, CH_LIFT, 10, WALLS},  {2, CH_QUAKE, 30, WALLS},  {18, CH_BLAST, 30, HEIGHTS},
        {13, CH_BLAST, 120, HEIGHTS}, {4, 0, 60, SHADES},     {3, CH_LIGHTS, 90, SHADES}, {8, CH_RAMPS, 30, SHADES},
        {9, CH_RAMPS, 300, SHADES}, {29, 0, 10, HEIGHTS},     {26, 0, 10, WALLS},        {31, CH_LIFTS, 30, HEIGHTS},
        {32, CH_LIFTS, 30, HEIGHTS},
    };
    auto snapshot = [](int sector, probe what) {
        std::vector<int32_t> v;
        const sectorrec& sec = sectortab[sector];
        if (what == WALLS)
            for (const mappoint& p : sector_points(sector)) v.insert(v.end(), {p.x, p.y});
        if (what == HEIGHTS) v = {sec.floorheight, sec.ceilheight};
        if (what == SHADES) v = {sec.floorshadelevel, sec.ceilshadelevel};
        return v;
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.kind);
        start_level2();
        // the room a kind shows, not the ceiling door that drives the light ramps
        int sector = -1;
        for (int e : effectors_of_kind(r.kind))
            if ((sectortab[spritetab[e].sector].lotag & 0xFF) != 20) sector = spritetab[e].sector;
        ASSERT_GE(sector, 0);
        const std::vector<int32_t> rest = snapshot(sector, r.what);
        if (r.channel) {
            sim_run(r.tics);
            EXPECT_EQ(snapshot(sector, r.what), rest) << "changed before it was started";
            start_channel(r.channel);
        }
        bool changed = false;
        for (int t = 0; t < r.tics && !changed; t++) {
            sim_run(1);
            changed = snapshot(sector, r.what) != rest;
        }
        EXPECT_TRUE(changed);
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// The conveyor pans its floor and pushes what lies on it east.
TEST(DemoLevel2, ConveyorPushesItsLoad) {
    start_level2();
    const std::vector<int> es = effectors_of_kind(24);
    ASSERT_EQ(es.size(), 1u);
    const int belt = spritetab[es[0]].sector;
    std::vector<std::pair<int, int32_t>> load;
    for (int s : sim_sector_sprites(belt))
        if (spritetab[s].tile != 1) load.push_back({s, spritetab[s].locx});
    ASSERT_FALSE(load.empty());
    const uint8_t pan = sectortab[belt].floorxpan;
    sim_run(10);
    EXPECT_NE(sectortab[belt].floorxpan, pan);
    for (auto [s, x] : load) {
        if (spritetab[s].status == STAT_PLAIN || spritetab[s].status == STAT_ACTOR) {
            EXPECT_GT(spritetab[s].locx, x) << s;
        }
    }
}

// A player standing on the train's engine or on the lift car goes where the
// car goes (the same shift, to the unit, while the car runs straight).
TEST(DemoLevel2, RidersAreCarried) {
    struct row {
        const char* what;
        int kind;
        int16_t channel;
        int tics;
    };
    const row rows[] = {{"train", 6, 0, 20}, {"lift car", 30, CH_LIFT, 30}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // the start is put on the car before the level is entered
        mapbuilder probe = build_demo_level2_map();
        int32_t cx = 0, cy = 0;
        for (int s = 0; s < probe.sprite_count(); s++)
            if (probe.sprite(s).tile == 1 && probe.sprite(s).lotag == r.kind) {
                cx = probe.sprite(s).locx;
                cy = probe.sprite(s).locy;
            }
        ASSERT_NE(cx, 0);
        start_level2([&](mapbuilder& b) { b.set_start(cx + 128, cy + 128, -8192, 0); });
        const int e = effectors_of_kind(r.kind)[0];
        const int car = spritetab[e].sector;
        ASSERT_EQ(playertab[0].cursector, car);
        sim_run(3);   // the player settles on the car's floor
        if (r.channel) start_channel(r.channel);
        const int32_t px = playertab[0].locx, py = playertab[0].locy;
        const int32_t ex = spritetab[e].locx, ey = spritetab[e].locy;
        sim_run(r.tics);
        const int32_t mx = spritetab[e].locx - ex, my = spritetab[e].locy - ey;
        EXPECT_GT(std::abs(mx) + std::abs(my), 100) << "the car did not run";
        EXPECT_EQ(playertab[0].locx - px, mx);
        EXPECT_EQ(playertab[0].locy - py, my);
        EXPECT_EQ(playertab[0].cursector, car);
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// 300 tics of the whole level with every channel started at once keep the
// sprite lists whole and every sprite in a sector.
TEST(DemoLevel2, WholeLevelRunsWithListsWhole) {
    start_level2();
    for (int16_t c : {CH_DOORS, CH_LIGHTS, CH_RAMPS, CH_QUAKE, CH_LIFT, CH_BLAST, CH_RESPAWN, CH_LIFTS})
        start_channel(c);
    for (int k = 0; k < 10; k++) {
        sim_run(30);
        ASSERT_EQ(check_sprite_lists(), 0) << "after " << sim_tic() << " tics";
    }
    for (int s = 0; s < MAXSPRITES; s++) {
        if (spritetab[s].status != MAXSTATUS) {
            EXPECT_TRUE(spritetab[s].sector >= 0 && spritetab[s].sector < sectorcount) << s;
        }
    }
    for (const char* r : refusals) EXPECT_EQ(simlog.find(r), std::string::npos) << r;
}

// The demo group carries the second map as "E1L2.MAP"; read back from its
// bytes it loads with every portal paired both ways.
TEST(DemoLevel2, GroupHoldsTheMapThatLoads) {
    const std::vector<grp_entry> entries = demo_group_entries();
    const grp_entry* map = nullptr;
    for (const grp_entry& e : entries)
        if (e.name == "E1L2.MAP") map = &e;
    ASSERT_NE(map, nullptr);
    int32_t x, y, z;
    int16_t angle, sector;
    ASSERT_EQ(load_map_from_memory(map->data.data(), map->data.size(), &x, &y, &z, &angle, &sector), 0)
        << maploaderror;
    EXPECT_GE(sector, 0);
    EXPECT_EQ(check_sprite_lists(), 0);
    int portals = 0;
    for (int w = 0; w < wallcount; w++) {
        if (walltab[w].othersector < 0) continue;
        portals++;
        EXPECT_EQ(walltab[walltab[w].otherwall].otherwall, w) << w;
    }
    EXPECT_GE(portals, 40);
}

// The elevator: the use key in the gallery's car takes the rider up, handed
// over to the deck's car on the way, and the use key there brings him down.
TEST(DemoLevel2, ElevatorTakesItsRiderToTheDeckAndBack) {
    start_level2([](mapbuilder& b) { b.set_start(GALLERY_END + 512, GALLERY_W / 2, -8192, 0); });
    int lower = -1, upper = -1;
    for (int e : effectors_of_kind(17)) {
        const int sector = spritetab[e].sector;
        (sectortab[sector].hitag == 1 ? lower : upper) = sector;   // the stops are numbered bottom up
    }
    ASSERT_GE(lower, 0);
    ASSERT_GE(upper, 0);
    ASSERT_EQ(playertab[0].cursector, lower);
    sim_set_inputs([](int tic, int) {
        inputrec r{};
        if ((tic >= 10 && tic < 14) || (tic >= 200 && tic < 204)) r.buttons = 0x20000000;   // use
        return r;
    });
    sim_run(190);
    EXPECT_EQ(playertab[0].cursector, upper);
    EXPECT_EQ(sectortab[upper].floorheight, -20480);
    EXPECT_LT(playertab[0].locz, -20480);
    sim_run(190);
    EXPECT_EQ(playertab[0].cursector, lower);
    EXPECT_EQ(sectortab[lower].floorheight, 0);
    EXPECT_GT(playertab[0].locz, -16384);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// The level is the episode's last: its goal on the exit pad ends the game.
// A player who stands off does nothing; one who walks toward the pad sets the
// game's end (the end screens play the episode's ending) and the level ends
// some tics later with the level-end bit.
TEST(DemoLevel2, TheGoalOnTheExitPadEndsTheEpisode) {
    const int32_t padx = GALLERY_END - 4096 + 768, pady = 3072 + 768;
    start_level2([&](mapbuilder& b) { b.set_start(padx, pady + 2800, -20480 - 8192, 1536); });
    ASSERT_EQ(count_tile(STAT_DORMANT, demoscript::TILE_FINALE) + count_tile(STAT_ACTOR, demoscript::TILE_FINALE), 1);
    const int32_t level = gameoptions.gamelevel;
    sim_run(60);
    EXPECT_EQ(gameendflag, 0) << "a player 2800 units away is not at the goal";
    EXPECT_EQ(playertab[0].modebits & MODE_LEVELENDED, 0);
    sim_set_inputs([](int, int) {
        inputrec r{};
        r.yvel = -1024;   // north, toward the pad
        return r;
    });
    int endedat = -1, flaggedat = -1;
    for (int t = 0; t < 200 && endedat < 0; t++) {
        sim_run(1);
        if (gameendflag && flaggedat < 0) flaggedat = t;
        if (playertab[0].modebits & MODE_LEVELENDED) endedat = t;
    }
    ASSERT_GE(flaggedat, 0) << "the goal never ended the game";
    ASSERT_GE(endedat, 0) << "the level never ended";
    EXPECT_LT(flaggedat, endedat) << "the game's end comes before the level's";
    EXPECT_EQ(gameoptions.gamelevel, level + 1);
    EXPECT_EQ(count_tile(STAT_ACTOR, demoscript::TILE_FINALE), 0) << "the goal answers once";
}

// On the deck the use key switches the view screen to the train's camera and
// starts the fountain.
TEST(DemoLevel2, DeckScreenAndFountainAnswerTheUseKey) {
    const int32_t ux = GALLERY_END - 4096, uy1 = 7168;
    struct row {
        const char* what;
        int32_t x;
        int16_t tile;
    };
    const row rows[] = {{"view screen", ux + 2048, VIEWSCREEN}, {"fountain", ux + 512, FOUNTAIN}};
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        start_level2([&](mapbuilder& b) { b.set_start(r.x, uy1 - 800, -20480 - 8192, 512); });
        give_level2_tile_sizes();
        int object = -1, camera = -1;
        for (int s : sim_status_sprites(STAT_STANDING))
            if (spritetab[s].tile == r.tile) object = s;
        for (int s : sim_status_sprites(STAT_ACTOR))
            if (spritetab[s].tile == CAMERA) camera = s;
        ASSERT_GE(object, 0);
        ASSERT_GE(camera, 0);
        sim_set_inputs([](int tic, int) {
            inputrec r{};
            if (tic >= 5 && tic < 7) r.buttons = 0x20000000;
            return r;
        });
        sim_run(10);
        if (r.tile == VIEWSCREEN) {
            EXPECT_EQ(playertab[0].camerasprite, camera);
            EXPECT_EQ(spritetab[object].parent, camera);
        } else {
            EXPECT_GT(actortab[object].counter, 0);
            EXPECT_NE(spritetab[object].tile, FOUNTAIN);   // the jet is running
        }
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// A room's wall switch starts it again by hand: the lift hall's switch sends
// the car off and shows its other picture.
TEST(DemoLevel2, WallSwitchStartsItsRoom) {
    mapbuilder probe = build_demo_level2_map();
    int32_t sx = 0, sy = 0;
    for (int s = 0; s < probe.sprite_count(); s++)
        if (probe.sprite(s).tile == demolevel::SWITCHOFF && probe.sprite(s).lotag == CH_LIFT) {
            sx = probe.sprite(s).locx;
            sy = probe.sprite(s).locy;
        }
    ASSERT_NE(sx, 0);
    start_level2([&](mapbuilder& b) { b.set_start(sx, sy + 700, -8192, 1536); });   // facing the switch
    give_level2_tile_sizes();
    const int car = effectors_of_kind(30)[0];
    sim_set_inputs([](int tic, int) {
        inputrec r{};
        if (tic >= 5 && tic < 7) r.buttons = 0x20000000;
        return r;
    });
    sim_run(40);
    EXPECT_GT(spritetab[car].velx, 0);
    int flipped = 0;
    for (int s = 0; s < MAXSPRITES; s++)
        flipped += spritetab[s].status != MAXSTATUS && spritetab[s].tile == demolevel::SWITCHON &&
                   spritetab[s].lotag == CH_LIFT;
    EXPECT_EQ(flipped, 1);
    EXPECT_EQ(check_sprite_lists(), 0);
}

// The crane takes the crate from its pole's pad (the crate wakes when the
// player is in the room) and lets it fall at its own rest point.
TEST(DemoLevel2, CraneCarriesTheCrateToItsRestPoint) {
    mapbuilder probe = build_demo_level2_map();
    mappoint rest{0, 0}, pad{0, 0};
    for (int s = 0; s < probe.sprite_count(); s++) {
        if (probe.sprite(s).tile == CRANE) rest = {probe.sprite(s).locx, probe.sprite(s).locy};
        if (probe.sprite(s).tile == CRANELOAD) pad = {probe.sprite(s).locx, probe.sprite(s).locy};
    }
    ASSERT_NE(rest.x, 0);
    start_level2([&](mapbuilder& b) { b.set_start(rest.x, rest.y + 2048, -8192, 1536); });
    int crate = -1;
    for (int s = 0; s < MAXSPRITES; s++)
        if (spritetab[s].status != MAXSTATUS && spritetab[s].tile == CRANELOAD) crate = s;
    ASSERT_GE(crate, 0);
    EXPECT_EQ(spritetab[crate].locx, pad.x);
    sim_run(150);
    EXPECT_LT(std::abs(spritetab[crate].locx - rest.x) + std::abs(spritetab[crate].locy - rest.y), 256);
    EXPECT_GT(spritetab[crate].locz, -1024) << "it fell to the floor";
    EXPECT_EQ(check_sprite_lists(), 0);
}

// The earthquake room: its master switch starts the quake, the ground shakes
// (the quake timer runs) and the debris effector throws pieces into the room
// while it does; when the quake is over the rubble field has stopped.
TEST(DemoLevel2, EarthquakeShakesAndThrowsDebris) {
    start_level2();
    const std::vector<int> debris = effectors_of_kind(33);
    ASSERT_EQ(debris.size(), 1u);
    const int room = spritetab[debris[0]].sector;
    start_channel(CH_QUAKE);
    bool shook = false;
    int pieces = 0;
    for (int t = 0; t < 150; t++) {
        sim_run(1);
        shook = shook || quaketimer > 0;
        for (int s : sim_sector_sprites(room))
            pieces += spritetab[s].status == STAT_EFFECT && spritetab[s].tile >= 2390 && spritetab[s].tile < 2406;
    }
    EXPECT_TRUE(shook);
    EXPECT_GT(pieces, 0);
    EXPECT_TRUE(effectors_of_kind(2).empty()) << "the quake ends";
    EXPECT_EQ(check_sprite_lists(), 0);
}

// The explosives' channel: the charges go off, the hanging panels fall and
// shatter, the sealed passage blasts open. The respawn channel: the marker
// brings back its health item where it stands.
TEST(DemoLevel2, ChargesBringDownThePanelsAndTheMarkerRespawnsItsItem) {
    start_level2();
    ASSERT_EQ(count_tile(STAT_FALLING, HANGING), 3);
    start_channel(CH_BLAST);
    sim_run(150);
    EXPECT_EQ(count_tile(STAT_STANDING, CHARGE) + count_tile(STAT_STANDING, CHARGE2), 0) << "the charges went off";
    EXPECT_EQ(count_tile(STAT_FALLING, HANGING), 0) << "the panels fell";
    EXPECT_EQ(check_sprite_lists(), 0);

    start_level2();
    std::vector<int> markers;
    for (int s : sim_status_sprites(STAT_AMBIENT))
        if (spritetab[s].tile == 9) markers.push_back(s);
    ASSERT_EQ(markers.size(), 1u);
    const int32_t mx = spritetab[markers[0]].locx, my = spritetab[markers[0]].locy;
    const int16_t item = spritetab[markers[0]].hitag;
    start_channel(CH_RESPAWN);
    sim_run(20);
    EXPECT_EQ(spritetab[markers[0]].status == STAT_AMBIENT && spritetab[markers[0]].tile == 9, false);
    int back = 0;
    for (int s = 0; s < MAXSPRITES; s++)
        back += spritetab[s].status != MAXSTATUS && spritetab[s].tile == item && spritetab[s].locx == mx &&
                spritetab[s].locy == my;
    EXPECT_EQ(back, 1);
    EXPECT_EQ(check_sprite_lists(), 0);
}
