// Art tiles: header loading across art files, pixel reads into the cache,
// refusal of bad art files, and tile animation.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "artwriter.h"
#include "cache1d.h"
#include "demotextures.h"
#include "engine_hooks.h"
#include "engine/game_folder_fixture.h"
#include "palwriter.h"
#include "tiles.h"

namespace fs = std::filesystem;

namespace {

// Builds art files whose pixels encode their own coordinates, loads them through the engine and
// checks where each byte ended up. load_art_files fills the global tile tables from the headers
// and starts the cache; cache_tile later brings in the pixels of one tile, reopening its art file
// when needed. Tests therefore write files first, load headers next and ask for pixels last. Bad
// files must be refused with a message in arterror, and the last tests cover animation offsets,
// size logarithms and the demo textures.
std::vector<art_tile> coord_tiles(std::initializer_list<std::pair<int, int>> sizes) {
    std::vector<art_tile> v;
    for (auto [w, h] : sizes) v.push_back(make_tile(w, h, coordinate_colour));
    return v;
}

// Art handle, cache and group files are process-wide, so they are released around each test.
// Teardown closes the art file before the group files because tiles may be read out of a group.
class Art : public GameFolderTest {
protected:
    void SetUp() override {
        GameFolderTest::SetUp();
        // Starts from an empty cache, since the refusal test expects cacnum to be 0 after a failed
        // load.
        cache_free();
    }
    void TearDown() override {
        close_art_file();
        cache_free();
        close_group_files();
        GameFolderTest::TearDown();
    }
    // tiles000.art: tiles 10..14; tiles001.art: tiles 13..15 (13 and 14 replaced); tiles003.art never read
    void put_two_files() {
        auto a = coord_tiles({{64, 128}, {1, 1}, {3, 3}, {0, 7}, {5, 2}});
        // Index 2 is tile 12, as this file starts at tile 10. Its negative x offset checks that
        // the packed field keeps its sign.
        a[2].anim = anim_word(5, ANIM_OSCILLATE, -3, 4, 2);
        put("tiles000.art", build_art_file(10, a));
        auto b = coord_tiles({{8, 8}, {4, 4}, {2, 16}});
        put("TILES001.ART", build_art_file(13, b));
        // There is no tiles002.art, so the search must stop before reaching this file and tile 100
        // must stay without a size.
        put("tiles003.art", build_art_file(100, coord_tiles({{9, 9}})));
    }
    // Pixels are stored by column, at x * height + y: in the 3 x 3 tile, (2, 1) is byte 7. A
    // failed ASSERT here leaves this helper only, and the calling test carries on.
    void expect_coordinates(int tile) {
        ASSERT_NE(tilepixels[tile], nullptr) << tile;
        const int w = tilewidth[tile], h = tileheight[tile];
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++)
                ASSERT_EQ(tilepixels[tile][x * h + y], coordinate_colour(x, y)) << tile << " " << x << "," << y;
    }
};

}  // namespace

TEST_F(Art, HeadersFromConsecutiveFiles) {
    put_two_files();
    ASSERT_EQ(load_art_files(), 0);
    EXPECT_NE(logged.find("Art files loaded\n"), std::string::npos);
    EXPECT_EQ(tilewidth[10], 64);
    EXPECT_EQ(tileheight[10], 128);
    EXPECT_EQ(tilewidth[12], 3);
    EXPECT_EQ(tileanim[12], anim_word(5, ANIM_OSCILLATE, -3, 4, 2));
    EXPECT_EQ(tile_xoffset(tileanim[12]), -3);
    EXPECT_EQ(tile_yoffset(tileanim[12]), 4);
    EXPECT_EQ(tile_anim_speed(tileanim[12]), 2);
    // the later file wins for 13 and 14
    EXPECT_EQ(tilewidth[13], 8);
    EXPECT_EQ(tilewidth[14], 4);
    EXPECT_EQ(tilewidth[15], 2);
    EXPECT_EQ(tileartfile[12], 0);
    EXPECT_EQ(tileartfile[13], 1);
    // a gap in the numbering ends the search
    EXPECT_EQ(tilewidth[100], 0);
    // offsets: 16 + 8c, then the sizes before
    EXPECT_EQ(tileartoffset[10], 16 + 8 * 5);
    // Tile 10 starts at 56 and takes 64 * 128 = 8192 bytes, so tile 11 starts at 8248 and tile 12
    // one byte later. Tile 15 counts within its own file: 40 + 64 + 16 = 120.
    EXPECT_EQ(tileartoffset[11], 16 + 8 * 5 + 64 * 128);
    EXPECT_EQ(tileartoffset[12], 16 + 8 * 5 + 64 * 128 + 1);
    EXPECT_EQ(tileartoffset[15], 16 + 8 * 3 + 64 + 16);
    // size nibbles
    const int log2s[][2] = {{10, 0x76}, {11, 0x11}, {12, 0x11}, {13, 0x33}, {14, 0x22}, {15, 0x41}, {0, 0x11}};
    for (auto& l : log2s) EXPECT_EQ(tilesizelog2[l[0]], l[1]) << l[0];
    EXPECT_EQ(cachesize, CACHEMINSIZE);   // small art: the 1 MB floor
    // No art file stays open after the headers are read; the first cache_tile has to open one.
    EXPECT_EQ(artfilenum, -1);
    EXPECT_EQ(artfileslot, -1);
}

TEST_F(Art, PixelsReadColumnByColumnWithoutSeekingBetweenNeighbours) {
    put_two_files();
    ASSERT_EQ(load_art_files(), 0);
    cache_tile(10);
    expect_coordinates(10);
    EXPECT_EQ(tilelock[10], TILECACHELOCK);
    EXPECT_GE(polls, 2);
    // Reading tile 10 leaves the file position exactly at tile 11, and tile 11 ends where 12
    // begins, so the count must not move.
    int64_t seeks = filelayerseeks;
    cache_tile(11);
    cache_tile(12);
    EXPECT_EQ(filelayerseeks, seeks);   // consecutive tiles: no seek
    expect_coordinates(11);
    expect_coordinates(12);
    // another file, then back with a backward seek
    cache_tile(15);
    expect_coordinates(15);
    EXPECT_EQ(artfilenum, 1);
    void* big = nullptr;   // evict every tile
    uint8_t biglock = 1;
    // A block as large as the whole cache leaves room for nothing else, so the tiles are evicted
    // and their pointers cleared through the owner addresses.
    allocache(&big, cachesize, &biglock);
    EXPECT_EQ(tilepixels[10], nullptr);
    // Releasing the lock lets the cache reclaim the big block; while it is held there is no space
    // to load tile 10 again.
    biglock = 0;
    seeks = filelayerseeks;
    cache_tile(10);
    EXPECT_GT(filelayerseeks, seeks);   // back to the start of the file
    expect_coordinates(10);
    // empty and out-of-range tiles are ignored
    cache_tile(13 - 0);
    cache_tile(-1);
    cache_tile(MAXTILES);
    cache_tile(200);
    // Tile 200 has no size in the tables, so the request leaves its pointer null.
    EXPECT_EQ(tilepixels[200], nullptr);
}

TEST_F(Art, SideOfOneIsPaddedToItsPowerOfTwoBlock) {
    // Both tiles have a side of 1, which the size table rounds up to 2. Blocks must cover that
    // larger area: 2 * 64 = 128 bytes for the first, and 32 * 2 = 64 for the second, whose 40
    // rounds down to 32.
    art_set set;
    set.tiles[0] = make_tile(1, 64, coordinate_colour);
    set.tiles[1] = make_tile(40, 1, coordinate_colour);
    for (auto& f : build_art_files(set)) put(f.name, f.data);
    ASSERT_EQ(load_art_files(), 0);
    cache_tile(0);
    cache_tile(1);
    expect_coordinates(0);
    expect_coordinates(1);
    for (int32_t i = 0; i < cacnum; i++) {
        // A cache block is recognised by the address of the pointer it serves, not by the pixel
        // address.
        if (cacheobjects[i].owner == (void**)&tilepixels[0]) {
            EXPECT_GE(cacheobjects[i].length, 2 * 64);
        }
        if (cacheobjects[i].owner == (void**)&tilepixels[1]) {
            EXPECT_GE(cacheobjects[i].length, 32 * 2);
        }
    }
    // The single column fills bytes 0..63, so byte 64 is the first one the file didn't supply.
    EXPECT_EQ(tilepixels[0][64], 0);   // padding is blank
}

TEST_F(Art, TilesFromAGroupFile) {
    art_set set;
    set.tiles[0] = make_tile(16, 16, coordinate_colour);
    set.tiles[300] = make_tile(7, 9, coordinate_colour);
    set.tiles[301] = make_tile(9, 7, coordinate_colour);
    auto files = build_art_files(set);
    // Tile 0 and tiles 300 and 301 fall into separate art files, so the reads below have to change
    // files inside the group.
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[1].name, "TILES001.ART");
    ASSERT_TRUE(write_group_file((dir / "art.grp").string(), files));
    gamedir[0] = 0;
    ASSERT_GE(load_group_file((dir / "art.grp").string().c_str()), 0);
    ASSERT_EQ(load_art_files(), 0);
    EXPECT_EQ(tileartfile[300], 1);
    // Asks for the later neighbour first, then the earlier one, then a tile of the other file, so
    // reading can't depend on ascending order.
    cache_tile(301);
    cache_tile(300);
    cache_tile(0);
    expect_coordinates(0);
    expect_coordinates(300);
    expect_coordinates(301);
}

TEST_F(Art, BadArtFilesAreRefusedWithTheirName) {
    auto tiles = coord_tiles({{4, 4}, {2, 2}});
    struct bad {
        const char* name;
        art_faults faults;
        const char* message;
    };
    // Each of these holds one departure from an otherwise valid file of tiles 50 and 51, so a
    // message can come from that fault alone.
    art_faults version, below, above, reversed, shortheader, shortpixels, negative, tiny;
    version.version = 2;
    below.overridefirst = true;
    below.first = -1;
    above.overridelast = true;
    above.last = MAXTILES;
    reversed.overridelast = true;
    // An end of 49 would mean an empty file, which is accepted, so 48 is the nearest end that must
    // be refused.
    reversed.last = 48;
    shortheader.truncate = 20;
    // The header takes 16 + 2 * 8 = 32 bytes and the pixels 16 + 4 = 20, for 52 in total; cutting
    // at 51 loses just the last pixel.
    shortpixels.truncate = 16 + 16 + 19;
    // The override is by position in the file, so 1 means tile 51.
    negative.widthoverride = {{1, -2}};
    tiny.truncate = 10;
    const bad cases[] = {
        {"version", version, "tiles001.art: version 2, expected 1"},
        {"first below 0", below, "tiles001.art: tiles -1..51 are outside 0..9215"},
        {"last past the tables", above, "tiles001.art: tiles 50..9216 are outside 0..9215"},
        {"last before first", reversed, "tiles001.art: tiles 50..48 are outside 0..9215"},
        {"header cut", shortheader, "tiles001.art: header of 2 tiles needs 32 bytes, the file has 20"},
        {"pixels cut", shortpixels, "tiles001.art: pixels of tiles 50..51 need 52 bytes, the file has 51"},
        {"negative size", negative, "tiles001.art: tile 51 has a negative size -2 x 2"},
        {"no header", tiny, "tiles001.art: 10 bytes, too short for an art header"},
    };
    put("tiles000.art", build_art_file(0, coord_tiles({{2, 2}})));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        logged.clear();
        // Overwrites the previous bad file, so the loader meets one fault per round, after the
        // good tiles000.art.
        put("tiles001.art", build_art_file(50, tiles, c.faults));
        EXPECT_EQ(load_art_files(), -1);
        EXPECT_STREQ(arterror, c.message);
        EXPECT_NE(logged.find(c.message), std::string::npos);
        EXPECT_EQ(cacnum, 0);           // the cache is not started
        EXPECT_EQ(tilewidth[0], 2);     // the good file before it is in the tables
        EXPECT_EQ(tilewidth[50], 0);    // nothing of the bad one
        EXPECT_EQ(tilewidth[51], 0);
    }
}

TEST_F(Art, EmptyArtFileKeepsTheNumberingGoing) {
    put("tiles000.art", build_art_file(0, coord_tiles({{2, 2}})));
    // An empty file is valid and still takes its number; only a missing file ends the search, so
    // tiles002.art must be found.
    put("tiles001.art", build_art_file(50, {}));   // no tiles: last = first - 1
    put("tiles002.art", build_art_file(60, coord_tiles({{4, 4}})));
    ASSERT_EQ(load_art_files(), 0) << arterror;
    EXPECT_EQ(tilewidth[0], 2);
    EXPECT_EQ(tilewidth[60], 4);
    EXPECT_EQ(tileartfile[60], 2);
    cache_tile(60);
    expect_coordinates(60);
}

TEST_F(Art, ArtFileChangedAfterStartup) {
    put("tiles000.art", build_art_file(0, coord_tiles({{8, 8}, {8, 8}})));
    ASSERT_EQ(load_art_files(), 0);
    // Loading left no handle open, so the next cache_tile has to find the file by name and fails.
    fs::remove(dir / "tiles000.art");
    cache_tile(1);
    EXPECT_EQ(tilepixels[1], nullptr);   // stays unloaded, logged once
    cache_tile(1);
    // First and last occurrence coincide when the message was logged once. They also coincide when
    // it is absent, which the next check rules out.
    EXPECT_EQ(logged.find("cannot be opened again"), logged.rfind("cannot be opened again"));
    EXPECT_NE(logged.find("tiles000.art: cannot be opened again"), std::string::npos);
    // back again (but cut short): what is there is read, the rest stays blank
    auto bytes = build_art_file(0, coord_tiles({{8, 8}, {8, 8}}));
    // Tile 1 occupies the last 64 bytes, so the cut leaves its first 54 pixels; 54..63 must read
    // as 0 and tile 0 is untouched.
    bytes.resize(bytes.size() - 10);
    put("tiles000.art", bytes);
    // An earlier failure doesn't mark the tile for good: once the file exists again, the same call
    // loads it.
    cache_tile(1);
    ASSERT_NE(tilepixels[1], nullptr);
    EXPECT_EQ(tilepixels[1][0], coordinate_colour(0, 0));
    EXPECT_EQ(tilepixels[1][63], 0);
    cache_tile(0);
    expect_coordinates(0);
}

TEST(TileAnimation, OffsetsByKindClockAndSpeed) {
    struct c {
        int32_t anim, clock, tile, offset;
    };
    // The low six bits give the last frame n, the next two the kind, and bits from 24 up shift the
    // clock down. With n = 5 and clock 7, oscillating gives 10 - 7 = 3, forward 7 % 6 = 1 and
    // backward -1. With speed 2, clock 12 becomes 3. Negative clocks keep C's negative remainder.
    // An offset that would leave the tile tables becomes 0, as for tile 0 going backward.
    const c cases[] = {
        {0x45, 7, 100, 3},        {0x85, 7, 100, 1},        {0xC5, 7, 100, -1},     {0x05, 7, 100, 0},
        {0x01000045, 7, 100, 3},  {0x45, 0, 100, 0},        {0x45, 5, 100, 5},      {0x45, 6, 100, 4},
        {0x45, 10, 100, 0},       {0x85, 5, 100, 5},        {0x85, 6, 100, 0},      {0xC5, 5, 100, -5},
        {0x85, -7, 100, -1},      {0x45, -3, 100, -3},      {0x02000085, 12, 100, 3}, {0x00, 99, 100, 0},
        {0xC5, 7, 0, 0},          {0x85, 7, MAXTILES - 1, 0}, {0xC5, 1, 1, -1},     {0xC5, 2, 1, 0},
    };
    for (const auto& k : cases) {
        tileanim[k.tile] = k.anim;
        animclock = k.clock;
        EXPECT_EQ(tile_anim_offset(k.tile), k.offset) << std::hex << k.anim << std::dec << " at " << k.clock;
        // Clears the shared entry so that later cases and tests don't inherit this animation.
        tileanim[k.tile] = 0;
    }
    EXPECT_EQ(tile_anim_offset(-1), 0);
    EXPECT_EQ(tile_anim_offset(MAXTILES), 0);
    animclock = 0;
}

TEST(TileSizes, LogOfSides) {
    // The logarithm is rounded down but never below 1: 100 gives 6, as 64 fits and 128 doesn't,
    // while 0, 1 and 3 all give 1.
    const int32_t s[][2] = {{0, 1}, {1, 1}, {3, 1}, {4, 2}, {7, 2}, {8, 3}, {64, 6}, {100, 6}, {128, 7}, {32767, 14}};
    for (auto& v : s) EXPECT_EQ(tile_size_log2(v[0]), v[1]) << v[0];
}

TEST_F(Art, DemoTexturesLoadTileAndAvoidTheTransparentColour) {
    art_set set;
    tools_write_demo_textures(set);
    ASSERT_GE(set.tiles.size(), 10u);
    for (auto& f : build_art_files(set)) put(f.name, f.data);
    ASSERT_EQ(load_art_files(), 0);
    for (const auto& [t, tile] : set.tiles) {
        SCOPED_TRACE(t);
        const int w = tilewidth[t], h = tileheight[t];
        // A power of two shares no bit with the number below it: 64 & 63 is 0, but 40 & 39 is 32.
        EXPECT_EQ(w & (w - 1), 0);   // flats and skies tile by powers of two
        EXPECT_EQ(h & (h - 1), 0);
        cache_tile(t);
        ASSERT_NE(tilepixels[t], nullptr);
        // Checks the cached bytes rather than the generated ones, so the palette index reserved
        // for transparency is ruled out after writing and reading back.
        for (int i = 0; i < w * h; i++) ASSERT_NE(tilepixels[t][i], DEMO_TRANSPARENT) << i;
    }
}
