// The overhead map drawn into a memory frame on a generated map: boundary
// lines only toward unseen sectors of other heights, solid walls only with a
// sized tile, the blocking sprites by kind and colour, the players' pictures
// by mode, and the picture zoom's limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "mapbuild.h"
#include "shell/controls.h"
#include "view/overview_map.h"
#include "view_fixture.h"

namespace {
using namespace viewfix;

constexpr int16_t WALLTILE = 30, EMPTYTILE = 31, FLOORSPRITETILE = 40, OTHERWALLSPRITE = 41;
constexpr uint8_t ARROWCOLOUR = 99;
constexpr int32_t ZOOM = 1024;   // 1024 world units = 64 pixels

struct OverviewMap : ViewTest {
    int a = -1, b = -1, c = -1, d = -1;
    mapprojection m{};

    void SetUp() override {
        ViewTest::SetUp();
        bind(640, 480);
        set_view_window(0, 0, 639, 479);
        colour_tile(WALLTILE, 1, 64, 64);
        colour_tile(FLOORSPRITETILE, 2, 32, 32);
        colour_tile(OTHERWALLSPRITE, 3, 32, 32);
        colour_tile(MAPTILE_WALLSPRITE, 4, 32, 32);
        for (int t = 0; t < 4; t++) colour_tile((int16_t)(MAPTILE_PLAYER + t), ARROWCOLOUR, 8, 8);
        // A in the middle, B east (seen, higher floor), C west (unseen, higher floor),
        // D north (unseen, same heights)
        mapbuilder mb;
        a = mb.add_sector(mapbuilder::rect(0, 0, 1024, 1024), 0, -16384);
        b = mb.add_sector(mapbuilder::rect(1024, 0, 2048, 1024), -2048, -16384);
        c = mb.add_sector(mapbuilder::rect(-1024, 0, 0, 1024), -2048, -16384);
        d = mb.add_sector(mapbuilder::rect(0, 1024, 1024, 2048), 0, -16384);
        mb.link_portals();
        for (int w = 0; w < mb.wall_count(); w++) mb.wall(w).tile = WALLTILE;
        // B's south wall has no picture: not drawn
        mb.wall(mb.find_wall(b, 1024, 0)).tile = EMPTYTILE;
        mb.add_sprite(a, 512, 512, 0, PLAYERTILE, 10);
        ASSERT_EQ(mb.load_into_world(), 0);
        place_player(512, 512, -8192, 0, (int16_t)a);
        for (int s : {a, b}) sectorseenbits[s >> 3] |= (uint8_t)(1 << (s & 7));
        mapfollowoff = 0;
        m = map_projection(512, 512, ZOOM, 0);
    }
    void TearDown() override { mapfollowoff = 0; }

    int add_sprite(int x, int y, int16_t tile, uint16_t cstat, int16_t angle = 0) {
        const int i = alloc_sprite_in_sector(a);
        if (i < 0) return -1;
        spriterec& s = spritetab[i];
        s.locx = x, s.locy = y, s.locz = 0;
        s.tile = tile, s.cstat = cstat, s.angle = angle;
        s.xscale = s.yscale = 64;
        return i;
    }

    // The colour near the projection of a world point (3 x 3 pixels), or 0.
    uint8_t near(int32_t x, int32_t y, uint8_t want) const {
        int32_t sx, sy;
        map_project(m, x, y, &sx, &sy);
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++) {
                int px = (sx >> 12) + dx, py = (sy >> 12) + dy;
                if (px >= 0 && px < fr.width && py >= 0 && py < fr.height && fr.at(px, py) == want) return want;
            }
        return 0;
    }
};
}  // namespace

TEST_F(OverviewMap, BoundaryLinesOnlyTowardUnseenSectorsOfOtherHeights) {
    draw_overview_map(512, 512, ZOOM, 0);
    EXPECT_EQ(near(0, 512, MAPCOLOUR_WALL), MAPCOLOUR_WALL) << "A to C: unseen, other floor";
    EXPECT_EQ(near(1024, 512, MAPCOLOUR_WALL), 0) << "A to B: both seen";
    EXPECT_EQ(near(512, 1024, MAPCOLOUR_WALL), 0) << "A to D: unseen but the same heights";
    EXPECT_EQ(near(512, 0, MAPCOLOUR_WALL), MAPCOLOUR_WALL) << "A's solid south wall";
    EXPECT_EQ(near(1536, 0, MAPCOLOUR_WALL), 0) << "B's south wall has no sized tile";
    EXPECT_EQ(near(2048, 512, MAPCOLOUR_WALL), MAPCOLOUR_WALL) << "B's east wall";
    EXPECT_EQ(near(-1024, 512, MAPCOLOUR_WALL), 0) << "C is not seen";

    // a masked portal shows even toward a sector of the same heights
    fr.fill(0);
    for (int w = sectortab[a].firstwall; w < sectortab[a].firstwall + sectortab[a].walls; w++)
        if (walltab[w].othersector == d) walltab[w].cstat |= WALL_MASKED;
    draw_overview_map(512, 512, ZOOM, 0);
    EXPECT_EQ(near(512, 1024, MAPCOLOUR_WALL), MAPCOLOUR_WALL);
}

TEST_F(OverviewMap, BlockingSpritesByKind) {
    add_sprite(300, 300, FLOORSPRITETILE, SPRITE_FLOOR | SPRITE_BLOCK);     // 32 x 32 texels: 512 units
    add_sprite(800, 300, MAPTILE_WALLSPRITE, SPRITE_WALL | SPRITE_BLOCK);
    add_sprite(300, 800, OTHERWALLSPRITE, SPRITE_WALL | SPRITE_BLOCK);    // only tile 2567 is drawn
    add_sprite(800, 800, FLOORSPRITETILE, SPRITE_FLOOR | SPRITE_HITSCAN);
    add_sprite(150, 650, FLOORSPRITETILE, 0x101);   // exactly 0x101: never drawn
    draw_overview_map(512, 512, ZOOM, 0);
    // the floor sprite's rectangle: 32 texels x 64 / 4 = 512 units wide, centred on it
    EXPECT_EQ(near(300 + 256, 300, MAPCOLOUR_BLOCKING), MAPCOLOUR_BLOCKING);
    EXPECT_EQ(near(300 - 256, 300, MAPCOLOUR_BLOCKING), MAPCOLOUR_BLOCKING);
    EXPECT_EQ(near(300, 300, MAPCOLOUR_BLOCKING), 0) << "only the edges";
    // the wall sprite at angle 0 lies across the y axis through its position
    EXPECT_EQ(near(800, 300 + 200, MAPCOLOUR_BLOCKING), MAPCOLOUR_BLOCKING);
    EXPECT_EQ(near(800, 300 - 200, MAPCOLOUR_BLOCKING), MAPCOLOUR_BLOCKING);
    EXPECT_EQ(near(300, 800 + 200, MAPCOLOUR_BLOCKING), 0);
    EXPECT_EQ(near(800 + 256, 800, MAPCOLOUR_HITSCAN), MAPCOLOUR_HITSCAN) << "shots only: its own colour";
    EXPECT_EQ(near(150 + 256, 650, MAPCOLOUR_BLOCKING), 0);
    EXPECT_EQ(near(150 + 256, 650, MAPCOLOUR_HITSCAN), 0);
}

// Blocking sprites at the ends of the coordinate range (a map may place them
// there): their outlines take wrapped sums, which the sanitizer build checks;
// the map around the player still draws.
TEST_F(OverviewMap, BlockingSpritesAtTheEndsOfTheRangeDrawWithoutOverflow) {
    for (int32_t x : {INT32_MAX, INT32_MIN}) {
        for (int16_t angle : {0, 512, 1024, 1536}) {
            add_sprite(x, x, FLOORSPRITETILE, SPRITE_FLOOR | SPRITE_BLOCK, angle);
            add_sprite(x, -x - 1, MAPTILE_WALLSPRITE, SPRITE_WALL | SPRITE_BLOCK, angle);
        }
    }
    draw_overview_map(512, 512, ZOOM, 0);
    EXPECT_EQ(near(512, 0, MAPCOLOUR_WALL), MAPCOLOUR_WALL);
}

TEST_F(OverviewMap, PlayersByMode) {
    draw_overview_map(512, 512, ZOOM, 0);
    EXPECT_GT(fr.count(ARROWCOLOUR), 0) << "the viewed player at the centre";
    EXPECT_EQ(fr.at(320, 240), ARROWCOLOUR);

    fr.fill(0);
    mapfollowoff = 1;
    draw_overview_map(512, 512, ZOOM, 0);
    EXPECT_EQ(fr.count(ARROWCOLOUR), 0) << "free scrolling hides the viewed player";
    mapfollowoff = 0;

    // a second player 400 units east: drawn only in a cooperative game
    playerlinknext[0] = 1;
    playerlinknext[1] = -1;
    playertab[1] = playertab[0];
    const int other = add_sprite(912, 512, PLAYERTILE, 0);
    playertab[1].spriteindex = (int16_t)other;
    gameoptions.matchmode = 0;
    fr.fill(0);
    draw_overview_map(512, 512, ZOOM, 0);
    EXPECT_EQ(near(912, 512, ARROWCOLOUR), 0);
    gameoptions.matchmode = 1;
    fr.fill(0);
    draw_overview_map(512, 512, ZOOM, 0);
    EXPECT_EQ(near(912, 512, ARROWCOLOUR), ARROWCOLOUR);

    // far out east, 65636 pixels above the centre: off the screen, not
    // wrapped round onto it 100 pixels above the centre
    int32_t sx0, sy0, sx1, sy1;
    map_project(m, 512, 512, &sx0, &sy0);
    map_project(m, 512 + 65536, 512, &sx1, &sy1);
    const double up = double(sy0 - sy1) / 65536;   // 1/4096 pixels up per unit east
    spritetab[other].locx = 512 + (int32_t)std::lround(65636.0 * 4096 / up);
    fr.fill(0);
    draw_overview_map(512, 512, ZOOM, 0);
    int high = 0;
    for (int y = 120; y < 160; y++)
        for (int x = 300; x < 340; x++) high += fr.at(x, y) == ARROWCOLOUR;
    EXPECT_EQ(high, 0) << "a far player's picture wrapped onto the screen";
    EXPECT_EQ(fr.at(320, 240), ARROWCOLOUR) << "the viewed player stays";
}

TEST(OverviewMapZoom, PictureZoomLimits) {
    viewyaspect = 65536;
    // an eye 4096 above the floor adds 16 to the sprite's yscale
    EXPECT_EQ(map_player_zoom(0, -4096, 40, 1024), (16 + 40) * 1024);
    EXPECT_EQ(map_player_zoom(0, -4096, 40, 100000), MAPPLAYERZOOMMAX);
    EXPECT_EQ(map_player_zoom(0, 0, 1, 48), MAPPLAYERZOOMMIN);
}
