// The per-tile set-up of spawned map sprites, one case per row of the rules
// (and the variants where a row hides the sprite): a map sprite of the tile
// with the listed fields is set up under the listed game and must end on the
// written list with the written flags, size and state. Then spawns at a
// parent, the first part's wall and floor sprites, the script default and
// the two small queries.
#include <climits>
#include <vector>

#include "level_fixture.h"

using namespace leveltest;

namespace {

// Marks an expectation that is not checked. It has to be a value no row would ask for; 0 and -1
// will not do, since rows expect both.
constexpr int ANY = INT_MIN;

// A row names only what differs from a plain 64 by 64 sprite in a single-player game at skill 2.
// Designated initialisers must follow the order of the members, so inputs come before expectations
// and HIDDEN stands where status, xsize and ysize would.
struct spawncase {
    const char* row;   // the rule being read
    int16_t tile;
    // the map sprite
    uint16_t cstat = 0;
    uint8_t pal = 0;
    // For items and enemies the lotag is compared with the skill: the rows with lotag 3 at skill 2
    // end hidden.
    int16_t lotag = 0, hitag = 0, extra = 0;
    int8_t shade = 0;
    // An expected size of 64 therefore means that the set-up left the scale alone.
    uint8_t xs = 64, ys = 64;
    // The list the map itself puts the sprite on. Rows that give 6 and expect 0 show that the
    // set-up moved the sprite.
    int16_t mapstatus = 0;
    // Sector 1 is the water room, used by the rows for tiles that behave differently in water.
    int16_t sector = 0;
    // the game
    int players = 1, matchmode = 0, skill = 2, nomonsters = 0;
    // expected (ANY: not checked)
    int status = ANY, xsize = ANY, ysize = ANY, cstatis = ANY, cstathas = ANY, extrais = ANY, clip = ANY,
        shadeis = ANY, palis = ANY, lotagis = ANY, hitagis = ANY, velyis = ANY, tileis = ANY, enemies = 0;
};

// A hidden sprite: size 0 and list 5.
#define HIDDEN .status = 5, .xsize = 0, .ysize = 0

// Rows for one tile stand together and change one condition at a time. Tile 1079 is hidden at x
// scale 8 and shown at 9, which fixes the limit between them. Tile 2630 has size 80 and clip
// distance 164 with palette 0, but 40 and 80 with palette 1. Tile 255 starts with cstat 0x0E and
// ends with 0x0D: bit 2 is cleared, bit 1 is set, and 0x0C is kept.
const spawncase cases[] = {
    {.row = "2 activator", .tile = 2, .cstat = 0x11, .status = 8, .cstatis = 0x8000},
    {.row = "4 locking activator", .tile = 4, .status = 8, .cstatis = 0x8000},
    {.row = "3 floor marker", .tile = 3, .status = 6, .cstathas = 0x8000},
    {.row = "3 floor marker, palette in multiplayer", .tile = 3, .pal = 1, .players = 2, HIDDEN},
    {.row = "5 sound marker", .tile = 5, .status = 11, .cstatis = 0x8000},
    {.row = "5 sound marker, palette 1 in single player", .tile = 5, .pal = 1, HIDDEN},
    {.row = "9 respawn marker", .tile = 9, .status = 11, .cstatis = 0x8000, .extrais = 53},
    {.row = "6 locator", .tile = 6, .status = 7, .cstathas = 0x8000},
    {.row = "8 master switch", .tile = 8, .hitag = 3, .status = 6, .cstathas = 0x8000, .velyis = 0},
    {.row = "13 hidden", .tile = 13, HIDDEN},
    {.row = "21 item", .tile = 21, .lotag = 1, .status = 2, .xsize = 32, .ysize = 32, .cstatis = 0, .shadeis = -17, .palis = 0},
    {.row = "21 item above the skill", .tile = 21, .lotag = 3, .skill = 2, HIDDEN},
    {.row = "21 item with a palette in single player", .tile = 21, .pal = 2, HIDDEN},
    {.row = "21 item with a palette in multiplayer", .tile = 21, .pal = 2, .players = 2, .status = 2, .palis = 0},
    {.row = "40 item, small", .tile = 40, .status = 2, .xsize = 16, .ysize = 16},
    {.row = "100 item, translucent", .tile = 100, .status = 2, .cstathas = 0x80},
    {.row = "26 bomb", .tile = 26, .status = 2, .xsize = 9, .ysize = 9, .cstathas = 0x101, .shadeis = -17, .velyis = 4},
    {.row = "60 item, single player", .tile = 60, .status = 2, .xsize = 32},
    {.row = "60 item, free-for-all", .tile = 60, .players = 2, .matchmode = 0, HIDDEN},
    {.row = "60 item, cooperative", .tile = 60, .players = 2, .matchmode = 1, .status = 2},
    {.row = "142 level-end button", .tile = 142, .status = 5},
    {.row = "160 column", .tile = 160, .status = 6, .cstathas = 0x101, .shadeis = -12},
    {.row = "255 blocking decor", .tile = 255, .cstat = 0x0E, .mapstatus = 6, .status = 0, .cstatis = 0x0D},
    {.row = "342 prop", .tile = 342, .mapstatus = 6, .status = 0, .cstatis = 0x101, .clip = 32},
    {.row = "974 to list 0", .tile = 974, .mapstatus = 6, .status = 0},
    {.row = "499 view screen", .tile = 499, .status = 6, .extrais = 1, .lotagis = 1},
    {.row = "546 blast-proof object", .tile = 546, .status = 6, .cstathas = 0x11, .extrais = 1},
    {.row = "546 blast-proof object, palette in single player", .tile = 546, .pal = 1, HIDDEN},
    {.row = "916 canister", .tile = 916, .status = 6, .cstatis = 0x101, .extrais = 40},
    {.row = "550 footprint placed in the map", .tile = 550, .status = 5, .xsize = 32, .ysize = 32},
    {.row = "550 footprint in water keeps its size", .tile = 550, .sector = 1, .status = 5, .xsize = 64},
    {.row = "551 blocking list-5 object", .tile = 551, .status = 5, .cstathas = 0x101},
    {.row = "554 object without hits", .tile = 554, .status = 0, .cstatis = 0, .extrais = 1},
    {.row = "554 object, palette in single player", .tile = 554, .pal = 4, HIDDEN},
    {.row = "622 camera", .tile = 622, .status = 1, .extrais = 1, .tileis = 621},
    {.row = "977 palette rule only", .tile = 977, .pal = 3, .players = 2, .status = 0, .palis = 0},
    {.row = "563 fountain", .tile = 563, .status = 6, .cstatis = 0x101, .extrais = 1, .lotagis = 1},
    {.row = "908 touch target", .tile = 908, .status = 6, .cstatis = 0x101, .extrais = 1},
    {.row = "568 non-blocking", .tile = 568, .cstat = 0x101, .mapstatus = 6, .status = 0, .cstatis = 0},
    {.row = "569 object", .tile = 569, .status = 0, .cstathas = 0x101, .clip = 8, .lotagis = 1},
    {.row = "578 machine", .tile = 578, .status = 2, .cstathas = 0x101, .extrais = 10, .shadeis = -17},
    {.row = "603 dormant hittable", .tile = 603, .hitag = 7, .status = 2, .cstathas = 0x101, .clip = 32, .hitagis = -1,
     .velyis = 7},
    {.row = "1294 doubles its strength", .tile = 1294, .extra = 7, .status = 2, .extrais = 14},
    {.row = "634 lamp", .tile = 634, .xs = 20, .ys = 30, .status = 6, .velyis = 0},
    {.row = "661 bubble", .tile = 661, .status = 5, .xsize = 4, .ysize = 4},
    {.row = "662 hidden object", .tile = 662, .status = 6, .cstathas = 0x8000},
    {.row = "675 dormant enemy object", .tile = 675, .status = 2, .cstathas = 0x101, .clip = 24},
    {.row = "675 with no monsters", .tile = 675, .nomonsters = 1, HIDDEN},
    {.row = "762 list 1", .tile = 762, .hitag = 9, .status = 1, .velyis = 9},
    {.row = "901 rolling object", .tile = 901, .status = 2, .cstatis = 0x100, .clip = 8},
    {.row = "904 dormant object", .tile = 904, .status = 2, .cstathas = 0x101, .clip = 72},
    {.row = "921 standing", .tile = 921, .status = 6, .shadeis = -16},
    {.row = "940 explosive", .tile = 940, .status = 2, .xsize = 24, .ysize = 24, .cstathas = 0x101, .extrais = 40, .shadeis = -127},
    {.row = "952 debris", .tile = 952, .status = 5, .xsize = 3, .ysize = 3, .cstathas = 0x10},
    {.row = "1062 dormant object from step 1", .tile = 1062, .extra = 5, .status = 2, .extrais = 0, .clip = 72},
    {.row = "1069 standing", .tile = 1069, .status = 6, .lotagis = 9999},
    {.row = "1079 chain, small", .tile = 1079, .xs = 8, .status = 6, .xsize = 0, .cstatis = 0x8000, .extrais = 40, .shadeis = -16},
    {.row = "1079 chain, large", .tile = 1079, .xs = 9, .status = 6, .xsize = 9, .cstatis = 0x101},
    {.row = "1226 splat", .tile = 1226, .status = 5, .cstathas = 0x20},
    {.row = "1226 splat in water", .tile = 1226, .sector = 1, .status = 5, .cstatis = 0},
    {.row = "1233 money", .tile = 1233, .status = 5, .xsize = 8, .ysize = 8},
    {.row = "1250 without parent", .tile = 1250, .status = 6},
    {.row = "1255 standing", .tile = 1255, .status = 6},
    {.row = "1261 flash without parent", .tile = 1261, .status = 0, .xsize = 64},
    {.row = "1267 crawler", .tile = 1267, .status = 2, .xsize = 48, .ysize = 48, .cstatis = 0, .enemies = 0},
    {.row = "1550 large enemy", .tile = 1550, .status = 2, .xsize = 60, .clip = 40, .enemies = 0},
    {.row = "1680 enemy family", .tile = 1680, .status = 2, .xsize = 40, .cstathas = 0x101, .clip = 80, .palis = 22, .enemies = 1},
    {.row = "1680 above the skill", .tile = 1680, .lotag = 3, HIDDEN},
    {.row = "1680 with no monsters", .tile = 1680, .nomonsters = 1, HIDDEN},
    {.row = "2420 enemy", .tile = 2420, .status = 2, .cstathas = 0x181, .enemies = 1},
    {.row = "2630 boss, palette 0", .tile = 2630, .status = 2, .xsize = 80, .clip = 164, .enemies = 1},
    {.row = "2630 boss, palette 1", .tile = 2630, .pal = 1, .status = 2, .xsize = 40, .clip = 80, .palis = 1, .enemies = 1},
    {.row = "1272 standing", .tile = 1272, .status = 6, .xsize = 24},
    {.row = "1324 blocking", .tile = 1324, .status = 2, .cstathas = 0x101, .clip = 32},
    {.row = "1346 rising object", .tile = 1346, .status = 1, .cstatis = 0x101, .extrais = 1, .clip = 128},
    {.row = "1353 object", .tile = 1353, .status = 2, .extrais = 20},
    {.row = "1360 blast effect keeps its size", .tile = 1360, .status = 5, .xsize = 64},
    {.row = "1890 explosion", .tile = 1890, .status = 5, .xsize = 48, .shadeis = -127},
    {.row = "1405 start, single player", .tile = 1405, HIDDEN},
    {.row = "1405 start of mode 0 in free-for-all", .tile = 1405, .players = 4, .status = 10, .xsize = 0},
    {.row = "1405 start of mode 1 in free-for-all", .tile = 1405, .lotag = 1, .players = 4, HIDDEN},
    {.row = "1405 start of mode 1 in a cooperative game", .tile = 1405, .lotag = 1, .players = 4, .matchmode = 1, .status = 10},
    {.row = "1405 start of mode 0 in mode 2", .tile = 1405, .players = 4, .matchmode = 2, .status = 10},
    {.row = "1405 start of mode 2 in mode 2", .tile = 1405, .lotag = 2, .players = 4, .matchmode = 2, HIDDEN},
    {.row = "1420 wading marker placed in a map", .tile = 1420, HIDDEN},
    {.row = "1518 without parent, as 1346", .tile = 1518, .status = 1, .extrais = 1, .clip = 128},
    {.row = "1520 body piece", .tile = 1520, .status = 5},
    {.row = "1620 effect", .tile = 1620, .status = 5, .xsize = 16},
    {.row = "1647 beam piece", .tile = 1647, .status = 4},
    {.row = "1960 flying enemy", .tile = 1960, .status = 2, .cstathas = 0x101, .extrais = 130, .shadeis = -17, .enemies = 1},
    {.row = "1960 above the skill", .tile = 1960, .lotag = 3, HIDDEN, .enemies = 0},
    {.row = "1960 with no monsters", .tile = 1960, .nomonsters = 1, HIDDEN, .enemies = 0},
    {.row = "2200 effect", .tile = 2200, .status = 5, .xsize = 64},
    {.row = "2296 pieces", .tile = 2296, .status = 5, .cstathas = 0x10},
    {.row = "2300 beam", .tile = 2300, .status = 1, .shadeis = -12},
    {.row = "2333 standing", .tile = 2333, .status = 6, .shadeis = -127},
    {.row = "2380 standing", .tile = 2380, .status = 6, .xsize = 24},
    {.row = "2533 casing without parent", .tile = 2533, .status = 0, .xsize = 64},
    {.row = "2566 mine", .tile = 2566, .status = 2, .xsize = 4, .ysize = 5},
    {.row = "2566 mine above the skill", .tile = 2566, .lotag = 3, HIDDEN},
    {.row = "2567 beam segment", .tile = 2567, .status = 5, .xsize = 32, .ysize = 6, .cstatis = 0x10},
    {.row = "2590 burst without parent", .tile = 2590, .status = 2, .cstatis = 0x8000},
    {.row = "3190 respawn effect", .tile = 3190, .status = 1, .xsize = 24},
    {.row = "3400 object", .tile = 3400, .status = 1, .cstathas = 0x101, .clip = 128},
    {.row = "3999 copy without parent", .tile = 3999, HIDDEN},
    {.row = "4359 target", .tile = 4359, .status = 1, .cstathas = 0x101, .extrais = 1},
    {.row = "4890 lightning", .tile = 4890, .cstat = 0x101, .status = 0, .cstatis = 0x8000},
    {.row = "4893 list 1", .tile = 4893, .status = 1},
    {.row = "4900 palette rule, single player", .tile = 4900, .pal = 1, HIDDEN},
    {.row = "unknown tile keeps its map list", .tile = 5000, .mapstatus = 6, .status = 6, .xsize = 64, .cstatis = 0},
    // the first part: wall- and floor-aligned map sprites
    {.row = "wall sprite of shade 127 is left as the map has it", .tile = 21, .cstat = 0x10, .lotag = 5, .shade = 127,
     .mapstatus = 3, .status = 3, .xsize = 64, .cstatis = 0x10},
    {.row = "wall switch with a palette, single player", .tile = 132, .cstat = 0x10, .pal = 3, .lotag = 4, .hitag = 2,
     .status = 0, .xsize = 0, .ysize = 0, .cstatis = 0, .lotagis = 0, .hitagis = 0},
    {.row = "wall switch with a palette, cooperative", .tile = 132, .cstat = 0x10, .pal = 3, .players = 2, .matchmode = 1,
     .status = 0, .xsize = 0, .cstatis = 0},
    {.row = "wall switch with a palette, free-for-all", .tile = 132, .cstat = 0x10, .pal = 3, .players = 2, .status = 0,
     .xsize = 64, .cstatis = 0x111, .palis = 0},
    {.row = "wall key lock 130 keeps its palette", .tile = 130, .cstat = 0x10, .pal = 21, .status = 0, .xsize = 64,
     .cstatis = 0x111, .palis = 21},
    {.row = "floor sprite with a hitag goes to list 12", .tile = 3000, .cstat = 0x20, .hitag = 5, .status = 12,
     .cstathas = 0x101, .extrais = 10},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// spawncase. Without it a failing row would be printed as raw bytes.
void PrintTo(const spawncase& c, std::ostream* os) { *os << "tile " << c.tile << ": " << c.row; }

// The level fixture and the row parameter are joined here, so each row runs as a test of its own.
class SpawnTable : public LevelTest, public ::testing::WithParamInterface<spawncase> {};

TEST_P(SpawnTable, MapSpriteEndsAsTheRowSays) {
    const spawncase& c = GetParam();
    mapbuilder b = rooms_map();
    // The point has to lie inside the sector the sprite is given, so the water room has its own
    // position and its own z of 512.
    int32_t x = c.sector == 1 ? 9216 : 4096, y = c.sector == 1 ? 3072 : 4096;
    int s = b.add_sprite(c.sector, x, y, c.sector == 1 ? 512 : 0, c.tile, c.mapstatus);
    // The fields are written into the builder before loading. After that the world's copy in
    // spritetab counts, under the same index s.
    spriterec& m = b.sprite(s);
    m.cstat = c.cstat, m.palette = c.pal, m.lotag = c.lotag, m.hitag = c.hitag, m.extravalue = c.extra;
    m.shadelevel = c.shade, m.xscale = c.xs, m.yscale = c.ys;
    ASSERT_EQ(b.load_into_world(), 0) << maploaderror;
    // The game's settings have to stand before the spawn, because the skill, palette and monster
    // rules are decided there.
    set_players(c.players);
    gameoptions.matchmode = c.matchmode;
    gameoptions.skill = c.skill;
    gameoptions.activenomonsters = c.nomonsters;

    // With -1 as parent the second argument is the index of a sprite already in the map. It is set
    // up in place, so the same index comes back.
    EXPECT_EQ(spawn_sprite(-1, (int16_t)s), s);
    const spriterec& r = spritetab[s];
    if (c.status != ANY) { EXPECT_EQ(r.status, c.status); }
    if (c.xsize != ANY) { EXPECT_EQ(r.xscale, c.xsize); }
    if (c.ysize != ANY) { EXPECT_EQ(r.yscale, c.ysize); }
    if (c.cstatis != ANY) { EXPECT_EQ(r.cstat, c.cstatis); }
    // Only the listed bits must be set and others may be too; cstatis above compares the whole
    // word.
    if (c.cstathas != ANY) { EXPECT_EQ(r.cstat & c.cstathas, c.cstathas); }
    if (c.extrais != ANY) { EXPECT_EQ(r.extravalue, c.extrais); }
    if (c.clip != ANY) { EXPECT_EQ(r.clipdist, c.clip); }
    if (c.shadeis != ANY) { EXPECT_EQ(r.shadelevel, c.shadeis); }
    if (c.palis != ANY) { EXPECT_EQ(r.palette, c.palis); }
    if (c.lotagis != ANY) { EXPECT_EQ(r.lotag, c.lotagis); }
    if (c.hitagis != ANY) { EXPECT_EQ(r.hitag, c.hitagis); }
    if (c.velyis != ANY) { EXPECT_EQ(r.vely, c.velyis); }
    if (c.tileis != ANY) { EXPECT_EQ(r.tile, c.tileis); }
    // Checked for every row, since the default is 0 and not ANY: a hidden enemy or an ordinary
    // object must not raise the total.
    EXPECT_EQ(playertab[0].enemiestotal, c.enemies);
    // Moving a sprite between lists must leave the list links consistent, whatever the row
    // expects.
    EXPECT_EQ(check_sprite_lists(), 0);
}

// GoogleTest accepts only letters, digits and underscores in a test name, and names must differ.
// Other characters become underscores and the index keeps similar rows apart: the first row is
// named 2_activator_0. The cast is needed because isalnum is undefined for negative characters.
std::string case_name(const ::testing::TestParamInfo<spawncase>& info) {
    std::string n;
    for (const char* p = info.param.row; *p; p++) n += isalnum((unsigned char)*p) ? *p : '_';
    return n + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Rows, SpawnTable, ::testing::ValuesIn(cases), case_name);

// Tests place sprites and edit them through map first, then call load, and from then on read and
// write spritetab. A change to map after load no longer reaches the world.
class Spawn : public LevelTest {
protected:
    // The index returned for the builder is also the sprite's index in the world after load, so
    // tests use it for both.
    int16_t place(int16_t tile, int32_t x = 4096, int32_t y = 4096, int16_t sector = 0) {
        int s = map.add_sprite(sector, x, y, sector == 1 ? 512 : 0, tile);
        return (int16_t)s;
    }
    // Returns void because ASSERT_EQ needs that; a failure here leaves load but does not by itself
    // end the calling test.
    void load() { ASSERT_EQ(map.load_into_world(), 0) << maploaderror; }
    mapbuilder map = rooms_map();
};

TEST_F(Spawn, StateWordsAndDrawsFollowTheWrittenOrder) {
    int16_t drip = place(660), money = place(1233), mine = place(2566);
    map.sprite(mine).angle = 300;
    load();
    // st is a copy of the random state. Each lcg_next(st) below repeats one draw of the spawn, so
    // the expectations must be computed in the order in which the spawn draws.
    uint32_t st = gamerandstate = 1234;
    spawn_sprite(-1, drip);
    EXPECT_EQ(spritetab[drip].locz, 1024);
    EXPECT_EQ(actortab[drip].counter, 1024);
    EXPECT_EQ(actortab[drip].movepointer, lcg_next(st) & 127);
    EXPECT_EQ(spritetab[drip].xscale, 24);
    spawn_sprite(-1, money);
    // The three draws happen from left to right, as declarators in one declaration are evaluated
    // in order. Masking with 12 leaves only bits 4 and 8, so cstat becomes 0, 4, 8 or 12.
    int32_t w0 = lcg_next(st) & 2047, cs = lcg_next(st) & 12, ang = lcg_next(st) & 2047;
    EXPECT_EQ(actortab[money].counter, w0);
    EXPECT_EQ(spritetab[money].cstat, cs);
    EXPECT_EQ(spritetab[money].angle, ang);
    spawn_sprite(-1, mine);
    // The mine carries its own index as hitag and keeps the map's angle of 300 in aipointer.
    EXPECT_EQ(spritetab[mine].hitag, mine);
    EXPECT_EQ(actortab[mine].counter, 17);
    EXPECT_EQ(actortab[mine].aipointer, 300);
    // Equal states prove the number of draws as well as their values: one for the drip, three for
    // the money and none for the mine.
    EXPECT_EQ(gamerandstate, st);
}

TEST_F(Spawn, SpawnedAtAParentTheItemIsAlwaysShownAndLive) {
    int16_t parent = place(1680);
    load();
    // Skill 0 is the lowest used here, and the item must be shown even so.
    gameoptions.skill = 0;
    // With a parent the second argument is a tile, and the result is the index of a new sprite.
    int16_t item = spawn_sprite(parent, 21);
    EXPECT_NE(item, parent);
    EXPECT_EQ(spritetab[item].status, STAT_ACTOR);
    EXPECT_EQ(spritetab[item].lotag, 0);
    EXPECT_EQ(spritetab[item].xscale, 32);
    EXPECT_EQ(spritetab[item].sector, 0);
    // The new sprite remembers its origin three ways: the parent's index as parent and as hitby,
    // and the parent's tile, 1680, as hittile.
    EXPECT_EQ(spritetab[item].parent, parent);
    EXPECT_EQ(actortab[item].hitby, parent);
    EXPECT_EQ(actortab[item].hittile, 1680);
    EXPECT_EQ(check_sprite_lists(), 0);
}

TEST_F(Spawn, EnemiesAtAParentAreLiveAndTakeTheRespawnMarkersPalette) {
    int16_t marker = place(TILE_RESPAWN);
    // The marker's palette goes to the enemy spawned from it. Any palette but 0 would serve to
    // tell it from the default.
    map.sprite(marker).palette = 5;
    load();
    int16_t boss = spawn_sprite(marker, 2630);
    EXPECT_EQ(spritetab[boss].status, STAT_ACTOR);
    EXPECT_EQ(spritetab[boss].palette, 5);
    // The size follows the inherited palette: 40, as in the table's row for palette 1, and not the
    // 80 of palette 0.
    EXPECT_EQ(spritetab[boss].xscale, 40);
    EXPECT_EQ(playertab[0].enemiestotal, 1);
}

TEST_F(Spawn, FootprintsProbeTheFourCornersOfTheirSpot) {
    // A player's sprite near the room's south wall: the first corner (+84, +84)
    // lies inside, the second (-84, -84) outside every sector.
    int16_t walker = place(TILE_PLAYER, 4096, 40);
    // The fourth corner is (4100 - 84, 8152 + 84) = (4016, 8236), past the room's edge at 8192.
    // This corner does lie in a sector, unlike the walker's second one at y = 40 - 84 = -44.
    int16_t edge = place(TILE_PLAYER, 4100, 8192 - 40);   // only (x - 84, y + 84) is on the ledge
    int16_t open = place(TILE_PLAYER, 2048, 2048);
    load();
    playertab[0].footprintcount = 3;
    // The vely of a player's sprite is the player's number, so all three footprints use the count
    // of playertab[0].
    for (int16_t p : {walker, edge, open}) spritetab[p].vely = 0;
    int16_t a = spawn_sprite(walker, 550);
    // Both failures give size 0, but they end on different lists, so the status tells them apart.
    EXPECT_EQ(spritetab[a].xscale, 0);
    EXPECT_EQ(spritetab[a].status, STAT_PLAIN) << "a footprint whose corner lies in no sector stays on list 0";
    int16_t b = spawn_sprite(edge, 550);
    EXPECT_EQ(spritetab[b].xscale, 0);
    EXPECT_EQ(spritetab[b].status, STAT_EFFECT) << "the fourth corner on another floor hides it";
    int16_t c = spawn_sprite(open, 550);
    EXPECT_EQ(spritetab[c].xscale, 32);
    // 32 lays the sprite flat on the floor and 4 mirrors it; the count of 3 is odd, so both are
    // set.
    EXPECT_EQ(spritetab[c].cstat, 32 | 4) << "odd footprint count flips it";
    EXPECT_EQ(spritetab[c].status, STAT_EFFECT);
}

TEST_F(Spawn, AFootprintFromAnotherSpritesVelyNamesNoPlayer) {
    int16_t thing = place(1680);
    load();
    // Taken as a player number this would index far past playertab. The parent's tile is not the
    // player's, so the value must not be used and the footprint stays unflipped at 32.
    spritetab[thing].vely = 30000;   // a script's spawn from any actor
    int16_t f = spawn_sprite(thing, 550);
    EXPECT_EQ(spritetab[f].cstat, 32);
    EXPECT_EQ(spritetab[f].status, STAT_EFFECT);
}

TEST_F(Spawn, CasingsLeaveAPlayersSpriteAtTheWrittenHeight) {
    int16_t ps = place(TILE_PLAYER, 2048, 2048);
    load();
    // Makes the sprite belong to player 1, whose record is filled in below.
    spritetab[ps].vely = 1;
    playerrec& p = playertab[1];
    p.angle = 512, p.horizon = 100, p.horizonshift = 0, p.locz = -8192, p.bobheight = 64;
    uint32_t st = gamerandstate = 99;
    int16_t c = spawn_sprite(ps, 2535);
    // The first draw takes 0 to 63 off the player's angle of 512 and 8 is added, so a lies between
    // 457 and 520.
    int32_t a = 512 - (lcg_next(st) & 63) + 8;
    // The draws continue in the spawn's order: the second gives the counter's single bit and the
    // third, below, the vertical speed.
    EXPECT_EQ(actortab[c].counter, lcg_next(st) & 1);
    // The last two terms are the player's locz and bobheight, and the sum is -6592. The height
    // comes from the player's record, not from the sprite, which was placed at z 0.
    EXPECT_EQ(spritetab[c].locz, 3136 - 1600 - 8192 + 64);
    EXPECT_EQ(spritetab[c].velz, -(lcg_next(st) & 255));
    // A full turn is 2048 steps, so 512 more turns the sine into a cosine, and the mask keeps the
    // index inside the table.
    EXPECT_EQ(spritetab[c].locx, 2048 + (sinelookup[(a + 512) & 2047] >> 7));
    // Compared without wrapping: a - 512 runs from -55 to 8, so the stored angle may be negative.
    EXPECT_EQ(spritetab[c].angle, a - 512);
    EXPECT_EQ(spritetab[c].xscale, 4);
}

TEST_F(Spawn, CraneTakesItsPoleAndThreePointEntries) {
    // A crane finds its pole by an equal hitag. The first two share 4, while the lone crane's 8
    // matches nothing.
    int16_t pole = place(1221, 1000, 1000), crane = place(1222, 3000, 3000), lone = place(1222, 5000, 5000);
    map.sprite(pole).hitag = 4;
    map.sprite(crane).hitag = 4;
    map.sprite(lone).hitag = 8;
    load();
    spawn_sprite(-1, crane);
    // The set-up also changes the tile, from 1222 to 1224.
    EXPECT_EQ(spritetab[crane].tile, 1224);
    EXPECT_EQ(spritetab[crane].status, STAT_STANDING);
    EXPECT_EQ(sectorpointcount, 3);
    // The three entries hold the crane's position, the pole's position before it is moved, and a
    // last one that carries the pole's index in its y part and -16384 + 12288 = -4096 in its x
    // part.
    EXPECT_EQ(sectorpointdx[0], 3000);
    EXPECT_EQ(sectorpointdx[1], 1000);
    EXPECT_EQ(sectorpointdy[2], pole);
    EXPECT_EQ(sectorpointdx[2], -16384 + 12288);
    // The pole is moved to the crane, from x 1000 to 3000, so its old place survives only in the
    // second entry.
    EXPECT_EQ(spritetab[pole].locx, 3000);
    EXPECT_EQ(spritetab[pole].xscale, 48);
    // movepointer is the index of the crane's first entry, here 0 because the table was empty.
    EXPECT_EQ(actortab[crane].movepointer, 0);
    // a crane without its pole claims nothing and is hidden
    spawn_sprite(-1, lone);
    EXPECT_EQ(spritetab[lone].status, STAT_EFFECT);
    EXPECT_EQ(spritetab[lone].xscale, 0);
    // Still 3: the crane without a pole took no entries before it was hidden.
    EXPECT_EQ(sectorpointcount, 3);
}

TEST_F(Spawn, TheCraneRefusesALevelWhoseMovingPointsAreFull) {
    int16_t pole = place(1221, 1000, 1000), crane = place(1222, 3000, 3000);
    map.sprite(pole).hitag = map.sprite(crane).hitag = 1;
    load();
    // Two entries are left and a crane needs three, so it must stop before writing past the table.
    // The message gives the crane's own position.
    sectorpointcount = MAXSECTORPOINTS - 2;
    EXPECT_EXIT(spawn_sprite(-1, crane), ::testing::ExitedWithCode(1), "Too many moving sectors at \\(3000,3000\\)");
}

TEST_F(Spawn, ScriptDefaultSetsUpEnemiesAndObjectsOfTheScript) {
    // The first number of a useractor line sets its kind: 1 is an enemy, and 2 is one that also
    // keeps its home sector. The number after the tile is the strength, so 3600 starts with an
    // extravalue of 30.
    ASSERT_TRUE(compile_lf("action STILL 0 1 1 1 1\n"
                           "useractor 1 3600 30 STILL\nenda\n"
                           "useractor 2 3601 30\nenda\n"
                           "actor 3602 5\nenda\n"));
    int16_t enemy = place(3600), homer = place(3601), thing = place(3602), high = place(3600), tiny = place(3602);
    // A lotag of 3 puts this enemy above the skill, and the scale of 0 below tests the smallest
    // size.
    map.sprite(high).lotag = 3;
    map.sprite(tiny).xscale = 0;
    load();
    spawn_sprite(-1, enemy);
    EXPECT_EQ(spritetab[enemy].status, STAT_DORMANT);
    // An enemy gets a clip distance of 80 and an ordinary script object, further down, 40.
    EXPECT_EQ(spritetab[enemy].clipdist, 80);
    EXPECT_EQ(spritetab[enemy].extravalue, 30);
    // The script line names the action STILL, so the sprite must start with it and not with 0.
    EXPECT_NE(actortab[enemy].actionpointer, 0);
    spawn_sprite(-1, homer);
    EXPECT_EQ(actortab[homer].homesector, 0);
    spawn_sprite(-1, thing);
    EXPECT_EQ(spritetab[thing].status, STAT_ACTOR);
    EXPECT_EQ(spritetab[thing].clipdist, 40);
    // A map sprite has no parent, so it is recorded as its own.
    EXPECT_EQ(spritetab[thing].parent, thing);
    spawn_sprite(-1, high);
    EXPECT_EQ(spritetab[high].status, STAT_EFFECT);
    spawn_sprite(-1, tiny);
    // A scale of 0 is raised to 1 in both directions.
    EXPECT_EQ(spritetab[tiny].xscale, 1);
    EXPECT_EQ(spritetab[tiny].yscale, 1);
    EXPECT_EQ(playertab[0].enemiestotal, 2) << "two shown enemies; the one above the skill is not counted";

    // Set only now, so that the enemies above count. A spawn from a parent is hidden too when
    // monsters are off, and the total stays at 2.
    gameoptions.activenomonsters = 1;
    int16_t later = spawn_sprite(thing, 3600);
    EXPECT_EQ(spritetab[later].status, STAT_EFFECT);
    EXPECT_EQ(playertab[0].enemiestotal, 2);
}

TEST_F(Spawn, AFloorSpriteWithAHitagIgnoresItsTilesScript) {
    ASSERT_TRUE(compile_lf("useractor 1 3600 30\nenda\n"));
    int16_t f = place(3600);
    // Floor alignment together with a hitag decides the case before the tile's script is looked
    // at. Hence the strength is 10 and not the script's 30, no action is set, and the sprite goes
    // to the falling list.
    map.sprite(f).cstat = 0x20;
    map.sprite(f).hitag = 5;
    load();
    spawn_sprite(-1, f);
    EXPECT_EQ(spritetab[f].status, STAT_FALLING);
    EXPECT_EQ(spritetab[f].extravalue, 10);
    EXPECT_EQ(actortab[f].actionpointer, 0);
}

TEST_F(Spawn, SwitchTilesAndLocatorSearch) {
    // The tiles lie on both sides of the edges of the switch ranges, such as 130 and 131 or 712
    // and 714, so a range that is one too wide or too narrow shows up.
    struct {
        int16_t tile;
        bool isswitch;
    } const tiles[] = {{130, true}, {131, false}, {132, true}, {141, true}, {145, false}, {146, true},
                       {149, true}, {161, false}, {162, true}, {170, true}, {171, false}, {712, true},
                       {714, false}, {860, true}, {865, true}, {1111, true}, {1113, false}, {1122, true},
                       {1124, false}, {1142, true}, {1143, true}, {1155, true}, {1156, true}, {1157, false}};
    int16_t first = -1;
    for (const auto& t : tiles) {
        int16_t s = place(t.tile);
        // The sprites are placed one after another, so tile k of the table belongs to sprite first
        // + k.
        if (first < 0) first = s;
    }
    int16_t loc1 = place(TILE_LOCATOR, 100, 100), loc2 = place(TILE_LOCATOR, 9000, 3000, 1);
    map.sprite(loc1).lotag = 2;
    map.sprite(loc2).lotag = 2;
    load();
    for (size_t k = 0; k < std::size(tiles); k++)
        EXPECT_EQ(tile_is_switch((int16_t)(first + k)), tiles[k].isswitch) << "tile " << tiles[k].tile;
    // tile_is_switch takes a sprite index, not a tile. Both values lie just outside the sprite
    // table and must give false without reading it.
    EXPECT_FALSE(tile_is_switch(-1));
    EXPECT_FALSE(tile_is_switch(MAXSPRITES));
    // The search walks the locators' list, which the two spawns fill. loc2 comes second and so
    // stands at the front.
    spawn_sprite(-1, loc1);
    spawn_sprite(-1, loc2);
    // the list is newest first
    EXPECT_EQ(find_locator_by_tag(2, -1), loc2);
    // The second argument limits the search to one sector and -1 means any. loc2 is in sector 1,
    // so a search in sector 0 passes it and finds loc1.
    EXPECT_EQ(find_locator_by_tag(2, 0), loc1);
    EXPECT_EQ(find_locator_by_tag(3, -1), -1);
}

TEST_F(Spawn, InsertRefusesASectorOutsideTheMapAndAFullWorld) {
    load();
    // Sector 7 does not exist in this map, and the insert must refuse it before anything is linked
    // to it.
    EXPECT_EXIT(insert_actor_sprite(7, 0, 0, 0, 21, 0, 0, 0, 0, 0, 0, -1, 0), ::testing::ExitedWithCode(1),
                "outside the map");
    // One insert more than the table holds must fail however many sprites the map already has. The
    // loop runs in the child, so the parent's world does not fill up.
    EXPECT_EXIT(
        {
            for (int k = 0; k < MAXSPRITES + 1; k++) insert_actor_sprite(0, 0, 0, 0, 21, 0, 0, 0, 0, 0, 0, -1, 5);
        },
        ::testing::ExitedWithCode(1), "Too many sprites spawned");
}

TEST_F(Spawn, InsertFillsTheRecordsFromTheParentAndTheHeader) {
    // The actor line gives strength 25, action A, move M and a last number of 4, which the new
    // sprite takes as extravalue, actionpointer, movepointer and hitag.
    ASSERT_TRUE(compile_lf("action A 0 1 1 1 1\nmove M 10 0\nactor 3600 25 A M 4\nenda\n"));
    int16_t p = place(1680, 2000, 2000);
    load();
    spawn_sprite(-1, p);
    // An unusual floor height on the parent shows that the new sprite copies it from there.
    actortab[p].floorheight = 1234;
    // A sprite inserted into a sector already marked as seen must be marked as seen itself, which
    // the last check reads.
    set_seen_bit(sectorseenbits, 0);
    int16_t i = insert_actor_sprite(0, 10, 20, 30, 3600, -5, 7, 8, 100, 11, 12, p, 4);
    const spriterec& s = spritetab[i];
    // 4 is the list asked for in the last argument, so the insert itself applies no rule of the
    // tile.
    EXPECT_EQ(s.status, 4);
    EXPECT_EQ(s.sector, 0);
    EXPECT_EQ(s.extravalue, 25);
    EXPECT_EQ(s.hitag, 4);
    EXPECT_EQ(s.shadelevel, -5);
    EXPECT_EQ(actortab[i].floorheight, 1234);
    EXPECT_EQ(actortab[i].hittile, 1680);
    // -1 stands for no damage waiting and, in the next check, for no home sector; 0 would be a
    // valid sector.
    EXPECT_EQ(actortab[i].pendingdamage, -1);
    EXPECT_EQ(actortab[i].homesector, -1);
    // The previous height starts equal to the z passed in.
    EXPECT_EQ(actortab[i].prevz, 30);
    EXPECT_NE(actortab[i].actionpointer, 0);
    EXPECT_NE(actortab[i].movepointer, 0);
    EXPECT_TRUE(seen_bit(spriteseenbits, i));
}

}  // namespace
