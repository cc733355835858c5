// Level entry: lookup.dat read into the shade tables and palettes (and
// refused, naming the fault, when an entry or palette is bad), the precache
// marking exactly the tiles the rules name, and begin_level's road into a
// map from a game folder (mode bits, notes, bare-handed starts, lift cars,
// refused level files, no level-ending countdown carried in).
#include <unistd.h>

#include <array>
#include <functional>
#include <filesystem>
#include <set>

#include "cache1d.h"
#include "grpwriter.h"
#include "level_fixture.h"
#include "palwriter.h"
#include "shell/levelentry_shell.h"
#include "sim/levelentry.h"
#include "sim/newgame.h"
#include "sim/prediction.h"
#include "shell/pacing.h"
#include "sim/ticrunner.h"

using namespace leveltest;

namespace {

// ---- lookup.dat ----

class Lookup : public LevelTest {
protected:
    // Runs the common set-up first, then puts the fixture's own array in shadetables[0]. With
    // tables 1 and up nulled, a non-null one later can only have come from a load.
    void SetUp() override {
        LevelTest::SetUp();
        // A base shade table of 4 rows: row s maps colour c to (c + s) & 255.
        for (int s = 0; s < 4; s++)
            for (int c = 0; c < 256; c++) base[s * 256 + c] = (uint8_t)(c + s);
        // The loader works on globals that outlive the test, so TearDown puts these three back.
        // Otherwise shadetables[0] would still point into a destroyed fixture.
        savedbase = shadetables[0];
        savedcount = shadecount;
        savedloaded = paletteloaded;
        shadetables[0] = base;
        shadecount = 4;
        paletteloaded = 1;
        for (int p = 1; p < MAXPALOOKUPS; p++) shadetables[p] = nullptr;
        // The fill values are markers. 40 in basepalette shows whether colour 255 was blackened,
        // and 0 in the other two differs from the 10 and 40 that a good image brings.
        for (int k = 0; k < PALETTEBYTES; k++) basepalette[k] = 40;
        memset(waterpalette, 0, sizeof waterpalette);
        memset(titlepalette1, 0, sizeof titlepalette1);
    }
    void TearDown() override {
        shadetables[0] = savedbase;
        shadecount = savedcount;
        paletteloaded = savedloaded;
        for (int p = 1; p < MAXPALOOKUPS; p++) shadetables[p] = nullptr;
        LevelTest::TearDown();
    }
    // Palette 3 reverses the colours, palette 7 maps all to colour 9; the
    // five palettes hold 10, 20, 30, 40, 50 everywhere.
    std::vector<uint8_t> good() {
        // Image layout: one count byte, then per entry a palette number and 256 remap bytes, then
        // five palettes of 768 bytes. Two entries give 1 + 2 * 257 + 5 * 768 = 4355 bytes, the
        // size the truncation message names.
        lookup_remap a{3, {}}, b{7, {}};
        for (int c = 0; c < 256; c++) a.remap[c] = (uint8_t)(255 - c), b.remap[c] = 9;
        std::array<std::vector<uint8_t>, 5> pals;
        for (int k = 0; k < 5; k++) pals[k] = std::vector<uint8_t>(768, (uint8_t)(10 * (k + 1)));
        return build_lookup_dat({a, b}, pals);
    }
    uint8_t base[4 * 256];
    uint8_t* savedbase;
    int16_t savedcount;
    uint8_t savedloaded;
};

// Palette 5 has no entry in the image, so its table must stay null while 3 and 7 are built.
TEST_F(Lookup, RemapsBuildShadeTablesAndThePalettesAreRead) {
    std::vector<uint8_t> img = good();
    ASSERT_EQ(load_lookup_image(img.data(), img.size()), 0) << lookuperror;
    ASSERT_NE(shadetables[3], nullptr);
    ASSERT_NE(shadetables[7], nullptr);
    EXPECT_EQ(shadetables[5], nullptr);
    // A built row is the base row read through the remap: table[s][c] = base[s][remap[c]]. For
    // palette 3 with c = 0 and s = 1 that is base[1][255], which wraps from 256 to 0, hence the
    // cast. Palette 7 reaches at most 9 + 3 = 12 and needs none.
    for (int s = 0; s < 4; s++)
        for (int c : {0, 1, 100, 255}) {
            EXPECT_EQ(shadetables[3][s * 256 + c], (uint8_t)(255 - c + s));
            EXPECT_EQ(shadetables[7][s * 256 + c], 9 + s);
        }
    EXPECT_EQ(shadetables[0], base);
    EXPECT_EQ(base[1 * 256 + 5], 6) << "the base table is not touched";
    // These five checks fix the order of the palettes in the file: water, night, titlepalette2,
    // titlepalette1, end. The second title palette comes before the first.
    EXPECT_EQ(waterpalette[0], 10);
    EXPECT_EQ(nightpalette[0], 20);
    EXPECT_EQ(titlepalette2[0], 30);
    EXPECT_EQ(titlepalette1[0], 40);
    EXPECT_EQ(endpalette[0], 50);
    // Bytes 765 to 767 are the three components of colour 255. They held 40, 10 and 20 from the
    // set-up or the image, so zero here is the loader's doing. titlepalette1 keeps its 40, so not
    // every palette is treated this way.
    for (const uint8_t* pal : {basepalette, waterpalette, nightpalette})
        EXPECT_EQ(pal[765] | pal[766] | pal[767], 0) << "colour 255 is black";
    EXPECT_EQ(titlepalette1[767], 40);
    EXPECT_EQ(palette_for_palptr(PALPTR_NIGHT), nightpalette);
    // A number that names no palette falls back to the base palette.
    EXPECT_EQ(palette_for_palptr(99), basepalette);
}

// Each case spoils a fresh good image in one place and gives a piece of the message it must cause.
// The pieces are searched for as plain text, so a case may quote just the telling part.
TEST_F(Lookup, BadFilesAreRefusedWithTheirFaultAndChangeNothing) {
    struct bad {
        const char* fault;
        std::function<void(std::vector<uint8_t>&)> spoil;
    } const bads[] = {
        {"empty file", [](std::vector<uint8_t>& v) { v.clear(); }},
        {"truncated: 2 remap entries and five palettes need 4355 bytes, the file has 300",
         [](std::vector<uint8_t>& v) { v.resize(300); }},
        {"the file has 4354", [](std::vector<uint8_t>& v) { v.pop_back(); }},
        {"truncated: 200 remap entries", [](std::vector<uint8_t>& v) { v[0] = 200; }},
        {"remap entry 1 is for palette 0", [](std::vector<uint8_t>& v) { v[1 + 257] = 0; }},
        {"night palette: colour 2 has the value 64", [](std::vector<uint8_t>& v) { v[1 + 2 * 257 + 768 + 7] = 64; }},
    };
    // The offsets follow the image layout. 1 + 257 is the palette number of entry 1. 1 + 2 * 257 +
    // 768 skips the entries and the water palette, and byte 7 of the night palette belongs to
    // colour 7 / 3 = 2. A count of 200 would need 55241 bytes.
    for (const bad& b : bads) {
        SCOPED_TRACE(b.fault);
        std::vector<uint8_t> img = good();
        b.spoil(img);
        EXPECT_EQ(load_lookup_image(img.data(), img.size()), -1);
        EXPECT_NE(std::string(lookuperror).find(b.fault), std::string::npos) << lookuperror;
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the file name.
        EXPECT_EQ(std::string(lookuperror).rfind("LOOKUP.DAT: ", 0), 0u);
        // All checking must come before the first write. In the night palette case the remaps and
        // the water palette ahead of the fault are good, yet neither may have been stored. The
        // unchanged state also lets all cases share one set-up.
        EXPECT_EQ(shadetables[3], nullptr);
        EXPECT_EQ(waterpalette[0], 0);
        EXPECT_EQ(basepalette[767], 40);
    }
}

// A second load must write into the table already held for a palette. A new allocation would
// change the pointer and leave other holders of the old one with stale data.
TEST_F(Lookup, AReadAgainReusesItsTables) {
    std::vector<uint8_t> img = good();
    ASSERT_EQ(load_lookup_image(img.data(), img.size()), 0);
    uint8_t* first = shadetables[3];
    ASSERT_EQ(load_lookup_image(img.data(), img.size()), 0);
    EXPECT_EQ(shadetables[3], first);
}

// Adds a real folder for the loader that opens the file itself. The process id in the folder name
// keeps test processes running side by side apart.
class LookupFile : public Lookup {
protected:
    void SetUp() override {
        Lookup::SetUp();
        dir = std::filesystem::temp_directory_path() / ("vask_lookup_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        snprintf(gamedir, sizeof gamedir, "%s", dir.string().c_str());
    }
    // gamedir is cleared so that later tests don't look in a folder that is about to be deleted.
    void TearDown() override {
        gamedir[0] = 0;
        std::filesystem::remove_all(dir);
        Lookup::TearDown();
    }
    std::filesystem::path dir;
};

// The order matters: the missing file is tried before anything is written to the folder.
// EXPECT_EXIT runs its statement in a child process, so the failed loads leave this process's
// tables alone, and only the last, direct call fills them.
TEST_F(LookupFile, AMissingOrBadFileEndsTheProgramWithItsName) {
    EXPECT_EXIT(genspriteremaps(), ::testing::ExitedWithCode(1), "\nERROR: File 'LOOKUP.DAT' not found.");
    std::vector<uint8_t> img = good();
    // Byte 1 is the palette number of the first entry, right after the count.
    img[1] = 0;
    ASSERT_TRUE(write_file_bytes((dir / "LOOKUP.DAT").string(), img));
    EXPECT_EXIT(genspriteremaps(), ::testing::ExitedWithCode(1),
                "ERROR: LOOKUP.DAT: remap entry 0 is for palette 0");
    img = good();
    ASSERT_TRUE(write_file_bytes((dir / "LOOKUP.DAT").string(), img));
    genspriteremaps();
    EXPECT_NE(shadetables[7], nullptr);
}

// ---- precache ----

class Precache : public LevelTest {
protected:
    // The faked entries point at a member of this fixture, so they must be nulled before it is
    // destroyed.
    void TearDown() override {
        for (int t : loadedtiles) tilepixels[t] = nullptr;
        LevelTest::TearDown();
    }
    // Pretends a tile is in the cache.
    void loaded(int t) {
        // A non-null pixel pointer is what counts as loaded. One dummy byte is enough because
        // these tests never read the pixels of such a tile.
        tilepixels[t] = &dummy;
        loadedtiles.push_back(t);
    }
    // Unpacks the mark bits, eight tiles to a byte with the lowest bit first. Tile 923 is bit 3 of
    // byte 115.
    std::set<int> marked() const {
        std::set<int> out;
        for (int t = 0; t < MAXTILES; t++)
            if ((tilemarkbits[t >> 3] >> (t & 7)) & 1) out.insert(t);
        return out;
    }
    // Both ends are included, so 100 to 113 adds 14 tiles.
    static void add_range(std::set<int>& s, int a, int b) {
        for (int t = a; t <= b; t++) s.insert(t);
    }
    // The fixed tiles of every level, none loaded.
    static std::set<int> fixed() {
        // Some entries overlap, such as 550 alone and 550 to 552. The set absorbs the repeats.
        std::set<int> s = {502, 952, 550};
        const int r[][2] = {{2822, 2915}, {550, 552},   {2940, 3021}, {2270, 2283}, {2310, 2323}, {2324, 2327},
                            {2524, 2526}, {1890, 1910}, {2528, 2535}, {2245, 2269}, {2400, 2418}, {2329, 2332}};
        for (auto& x : r) add_range(s, x[0], x[1]);
        return s;
    }
    uint8_t dummy = 0;
    std::vector<int> loadedtiles;
};

// Compares whole sets, so a tile marked without cause fails the test just as a forgotten one does.
// Every wall, floor and ceiling gets its own tile here, which keeps the default tile 0 out of the
// result.
TEST_F(Precache, MarksExactlyTheTilesOfTheLevel) {
    mapbuilder b;
    int s0 = b.add_sector(mapbuilder::rect(0, 0, 4096, 4096), 0, -8192);
    b.sector(s0).floortile = 40;
    b.sector(s0).ceiltile = 41;
    for (int w : b.walls_of(s0)) b.wall(w).tile = 42, b.wall(w).overtile = 43;
    b.wall(b.walls_of(s0)[1]).tile = 44;   // loaded: its overtile is left alone
    b.wall(b.walls_of(s0)[1]).overtile = 45;
    // Places a sprite that is visible and has a size unless told otherwise, so the cases below
    // differ from a plain one only in what they pass.
    auto put = [&](int16_t tile, uint16_t cstat = 0, uint8_t size = 32) {
        int s = b.add_sprite(s0, 1000, 1000, 0, tile);
        b.sprite(s).cstat = cstat;
        b.sprite(s).xscale = b.sprite(s).yscale = size;
        return s;
    };
    put(100);              // 14 frames
    put(569);              // 615 always, 921..924 when not loaded
    put(1405);             // one player: nothing of its own
    put(1680);             // the family's frames
    put(2120);             // 80 frames and 2201..2211
    put(300, 0x8000);      // invisible
    put(301, 0, 0);        // no size
    put(302);              // loaded
    put(303);              // one frame
    ASSERT_EQ(b.load_into_world(), 0);
    // 44 keeps its wall's overtile 45 out, and 302 keeps its sprite's tile out. 615 is marked
    // although loaded, while 922 drops out of 921 to 924, leaving 921, 923 and 924.
    loaded(44);
    loaded(302);
    loaded(615);
    loaded(922);
    loaded(2831);          // a fixed tile already in the cache

    precache_level_sounds_and_tiles();

    std::set<int> want = fixed();
    // Being loaded also exempts a tile of the fixed ranges.
    want.erase(2831);
    for (int t : {40, 41, 42, 43, 303, 615, 921, 923, 924}) want.insert(t);
    add_range(want, 100, 113);
    add_range(want, 1680, 1751);
    add_range(want, 1768, 1778);
    add_range(want, 2120, 2199);
    add_range(want, 2201, 2211);
    want.insert(569);
    EXPECT_EQ(marked(), want);
}

// Sprite tile 1405 added nothing with one player. With two it brings in its frames, and the gap
// from 1410 to 1419 must stay unmarked.
TEST_F(Precache, MultiplayerAndTheStatusBarAddTheirTiles) {
    mapbuilder b;
    int s0 = b.add_sector(mapbuilder::rect(0, 0, 4096, 4096), 0, -8192);
    int p = b.add_sprite(s0, 100, 100, 0, 1405);
    b.sprite(p).xscale = b.sprite(p).yscale = 42;
    ASSERT_EQ(b.load_into_world(), 0);
    gameoptions.gameplayercount = 2;
    gameoptions.screensize = 8;
    precache_level_sounds_and_tiles();
    std::set<int> want = fixed();
    want.insert(0);   // the walls', floor's and ceiling's tile
    want.insert(2462);
    want.insert(2465);
    add_range(want, 3072, 3134);
    add_range(want, 1405, 1409);
    add_range(want, 1420, 1525);
    EXPECT_EQ(marked(), want);
}

// The sprite is visible and has a size, so only the option can keep its tile out. The test sets
// activenomonsters, the value in force, directly because begin_level, which takes it from
// nomonsters, is not run here.
TEST_F(Precache, NoMonstersLeavesEnemiesOut) {
    mapbuilder b;
    int s0 = b.add_sector(mapbuilder::rect(0, 0, 4096, 4096), 0, -8192);
    int e = b.add_sprite(s0, 100, 100, 0, 1820);
    b.sprite(e).xscale = b.sprite(e).yscale = 40;
    ASSERT_EQ(b.load_into_world(), 0);
    gameoptions.activenomonsters = 1;
    precache_level_sounds_and_tiles();
    EXPECT_FALSE(marked().count(1820));
    load_marked_tiles();
    EXPECT_TRUE(marked().empty()) << "reading clears the marks";
}

// ---- begin_level ----

class BeginLevel : public LevelTest {
protected:
    // Prepares a game folder and slot 0 of the level table, but leaves the map unwritten so that
    // each test can alter it first. The folder name carries the test's name as well as the process
    // id. Maximum health is set by hand because no script is compiled, and the players need to
    // start alive.
    void SetUp() override {
        LevelTest::SetUp();
        dir = std::filesystem::temp_directory_path() /
              ("vask_begin_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        snprintf(gamedir, sizeof gamedir, "%s", dir.string().c_str());
        snprintf(levelfilenames[0], LEVELFILENAMELEN, "E1L1.MAP");
        snprintf(levelnames[0], SHORTNAMELEN, "FIRST");
        maxplayerhealth = 100;
        // one room with a start, a second room whose floor is bare-handed tile 859
        room = map.add_sector(mapbuilder::rect(0, 0, 2048, 2048), 0, -8192);
        bare = map.add_sector(mapbuilder::rect(2048, 0, 4096, 2048), 0, -8192);
        // Needs both sectors in place: it joins them along their common edge at x = 2048.
        map.link_portals();
        map.set_start(1024, 1024, -4096, 0);
    }
    void TearDown() override {
        gamedir[0] = 0;
        std::filesystem::remove_all(dir);
        LevelTest::TearDown();
    }
    // Saves the builder's present state, so changes made to the map afterwards don't reach the
    // file. A failed ASSERT_TRUE leaves only this helper, not the calling test.
    void write(const char* name = "E1L1.MAP") { ASSERT_TRUE(map.write((dir / name).string())); }
    std::filesystem::path dir;
    mapbuilder map;
    int room, bare;
};

// New, finished and restarted levels replace the local player's mode bits, with 0x04 for play or
// 0x02 when a restart is part of demo playback. Playback alone leaves them as they were, here
// 0x10.
TEST_F(BeginLevel, EntersTheLevelAndSetsTheLocalModeByTheFlags) {
    write();
    struct {
        uint8_t flags;
        int32_t demomode;
        uint8_t before, after;
    } const cases[] = {
        {LEVEL_NEW, 0, 0x01, 0x04},
        {LEVEL_FINISHED, 0, 0x08, 0x04},
        {LEVEL_RESTART, 0, 0x20, 0x04},
        {LEVEL_RESTART | LEVEL_DEMOPLAYBACK, 2, 0x20, 0x02},
        {LEVEL_DEMOPLAYBACK, 2, 0x10, 0x10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << +c.flags);
        // Set again on every pass, since each begin_level leaves its own result behind for the
        // next case.
        gameoptions.demomode = c.demomode;
        playertab[0].modebits = c.before;
        begin_level(c.flags);
        EXPECT_EQ(playertab[0].modebits, c.after & ~0x01);
        EXPECT_EQ(gameoptions.levelentered, 1);
        // An ASSERT, because the next line uses the value as an index.
        ASSERT_GE(playertab[0].spriteindex, 0);
        EXPECT_EQ(spritetab[playertab[0].spriteindex].tile, TILE_PLAYER);
        EXPECT_EQ(playertab[0].locx, 1024);
        EXPECT_STREQ(quotetexts[103], "xVask v19.8");
        // Entering a level must also read the tiles it marked, and reading them clears the marks.
        for (uint8_t m : tilemarkbits) EXPECT_EQ(m, 0);
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// The notes share quote 103, and each one overwrites the one before. The autoaim note therefore
// hides the version text, and the host's refusal in turn hides the autoaim setting.
TEST_F(BeginLevel, OptionsComeIntoForceAndTheLastNoteWins) {
    write();
    gameoptions.nomonsters = 1;
    gameoptions.matchmodesel = 1;
    gameoptions.recorddemo = 2;
    gameoptions.autoaimmode = 1;
    begin_level(LEVEL_NEW);
    EXPECT_EQ(gameoptions.activenomonsters, 1);
    EXPECT_EQ(gameoptions.matchmode, 1);
    EXPECT_EQ(gameoptions.demomode, 0) << "recording mode 2 is not a demo mode";
    EXPECT_STREQ(quotetexts[103], "Autoaim set to Bullet only");
    EXPECT_EQ(playertab[0].quotenumber, 103);
    autoaimauth = 1;
    begin_level(LEVEL_NEW);
    // Put back at once, before the check, so the setting can't leak into later tests.
    autoaimauth = 0;
    EXPECT_STREQ(quotetexts[103], "Autoaim disabled by host");
}

// x = 3000 lies in the second room, which spans 2048 to 4096, so the start is over tile 859. Slot
// 0 stays owned while slot 1 loses both weapon and ammo. firstaid starts at 3 so that the final 0
// shows a reset.
TEST_F(BeginLevel, PlayersStartingOnABareHandedFloorHoldNothing) {
    map.sector(bare).floortile = 859;
    map.set_start(3000, 1000, -4096, 0);
    write();
    playertab[0].firstaid = 3;
    begin_level(LEVEL_NEW);
    const playerrec& p = playertab[0];
    EXPECT_EQ(p.heldweapon, 0);
    EXPECT_EQ(p.ownedweapons[1], 0);
    EXPECT_EQ(p.ammo[1], 0);
    EXPECT_EQ(p.weaponframe, 0);
    EXPECT_EQ(p.ownedweapons[0], 1);
    EXPECT_EQ(p.firstaid, 0);
}

TEST_F(BeginLevel, LinkedLiftCarsTakeTheHeightsOfTheBrightOne) {
    int a = map.add_sprite(room, 500, 500, 0, TILE_EFFECTOR), b = map.add_sprite(bare, 2500, 500, 0, TILE_EFFECTOR);
    // Equal lotag 17 and equal hitag 3 make the two sprites a linked pair. The shade of 20 on the
    // first one makes its room the source of the heights, and the other room must give up its own
    // 0 and -8192.
    map.sprite(a).lotag = map.sprite(b).lotag = 17;
    map.sprite(a).hitag = map.sprite(b).hitag = 3;
    map.sprite(a).shadelevel = 20;
    map.sector(room).floorheight = 1000;
    map.sector(room).ceilheight = -7000;
    write();
    begin_level(LEVEL_NEW);
    EXPECT_EQ(sectortab[bare].floorheight, 1000);
    EXPECT_EQ(sectortab[bare].ceilheight, -7000);
}

// The two files differ only in their start, so locx tells which one was read: 1500 for the user
// map, 500 for the level's own. A user map name alone is not enough; menulevel must be 7 as well.
TEST_F(BeginLevel, UserMapsAreEnteredOnlyFromTheUserMapSlot) {
    map.set_start(1500, 1500, -4096, 0);
    write("MINE.MAP");
    map.set_start(500, 500, -4096, 0);
    write();
    snprintf(usermapname, USERMAPNAMELEN, "MINE.MAP");
    gameoptions.menulevel = 3;
    begin_level(LEVEL_NEW);
    EXPECT_EQ(playertab[0].locx, 500) << "another menu level plays the level's own map";
    gameoptions.menulevel = 7;
    begin_level(LEVEL_NEW);
    EXPECT_EQ(playertab[0].locx, 1500);
}

// No map is written in this test. Each begin_level dies in a child process, so the options changed
// between the checks are the only state carried along. Volume and level count from 0 but are
// reported from 1: volume 4 is named as episode 5.
TEST_F(BeginLevel, MissingMapsAndLevelsOutsideTheTableEndTheProgram) {
    snprintf(levelfilenames[0], LEVELFILENAMELEN, "NOPE.MAP");
    EXPECT_EXIT(begin_level(LEVEL_NEW), ::testing::ExitedWithCode(1),
                "Internal Map NOPE.MAP not found! Not using the right grp file\\?");
    gameoptions.gamevolume = 4;
    EXPECT_EXIT(begin_level(LEVEL_NEW), ::testing::ExitedWithCode(1), "Episode 5 level 1 is not a level");
    gameoptions.gamevolume = 0;
    // the level after the script's last one (its table slot is empty), as a finished last level asks for
    levelfilenames[1][0] = 0;
    gameoptions.gamelevel = 1;
    EXPECT_EXIT(begin_level(LEVEL_NEW), ::testing::ExitedWithCode(1), "Episode 1 level 2 is not a level");
    // Back to slot 0, which still names NOPE.MAP. The message must name GONE.MAP instead, which
    // shows that the user map slot was used.
    gameoptions.gamelevel = 0;
    snprintf(usermapname, USERMAPNAMELEN, "GONE.MAP");
    gameoptions.menulevel = 7;
    EXPECT_EXIT(begin_level(LEVEL_NEW), ::testing::ExitedWithCode(1), "User Map GONE.MAP not found!");
}

// The level-ending countdown belongs to the level that started it. Left over,
// a count stopped at the end (2) falls to 1, where every sound a sprite makes
// is refused for the rest of the game; one cut short by stepping on the exit
// (40) ends the next level a second in.
TEST_F(BeginLevel, NoLevelEndingCountdownIsCarriedIntoTheNextLevel) {
    write();
    for (const int16_t left : {int16_t(2), int16_t(40)})
        for (const uint8_t flags : {LEVEL_NEW, LEVEL_FINISHED}) {
            SCOPED_TRACE(testing::Message() << "countdown " << left << ", flags " << +flags);
            playertab[0].endgametimer = left;
            begin_level(flags);
            // Without this a dead player would let the checks below pass for the wrong reason.
            ASSERT_GT(playertab[0].lasthealth, 0) << "the countdown runs only for a living player";
            // 60 tics outlast the longer leftover count of 40, so a count that survived would have
            // run out inside the loop.
            for (int t = 0; t < 60; t++) {
                // Gives each tic one empty input: it goes into the slot about to be played, and
                // the end is set just past it. The mask wraps the running counter into the ring,
                // which works only for a power of two size.
                inputring[inputringplay & (INPUTRINGSIZE - 1)][myconnectindex] = inputrec{};
                inputringend[myconnectindex] = inputringplay + 1;
                run_game_tic();
            }
            EXPECT_EQ(playertab[0].modebits & MODE_LEVELENDED, 0) << "the new level ended by itself";
            EXPECT_EQ(playertab[0].endgametimer, 0);
        }
}

// The predicted view must begin as a copy of the real player at rest. Values left from an earlier
// level would show the player somewhere else at first.
TEST_F(BeginLevel, PredictionStartsAtThePlayersPlace) {
    write();
    begin_level(LEVEL_NEW);
    EXPECT_EQ(predx, 1024);
    EXPECT_EQ(predoldy, 1024);
    EXPECT_EQ(predsector, playertab[0].cursector);
    EXPECT_EQ(predhoriz, playertab[0].horizon);
    EXPECT_EQ(predvelx, 0);
}

}  // namespace
