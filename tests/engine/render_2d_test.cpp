// 2D lines, the tiny debug text and the textured overhead map: exact pixels,
// clipping to the view window, and no write outside the frame.
#include <array>

#include "render/render_local.h"
#include "render/screen.h"
#include "render2_fixture.h"
#include "world.h"

using namespace r2test;

namespace {

// Must differ from the colours the tests count: 60 to 65, 99, 31, 120, 126, 130 and 136. The
// patterned floor tile does hold a 7, so with that tile a pixel equal to BG may still have been
// drawn.
constexpr uint8_t BG = 7;

class Lines : public ::testing::Test {
protected:
    // SetUp fills the frame with BG, so a changed pixel was drawn. TearDown repeats the guard
    // check for each test of the fixture, even one that looks only at pixels inside.
    memframe frame;
    void SetUp() override {
        init_tables();
        frame.bind(320, 200, BG);
    }
    void TearDown() override { EXPECT_TRUE(frame.guards_intact()); }
    // Line coordinates are in 1/4096 of a pixel: px(10.5) is 43008, the middle of row 10. Pixel
    // values up to about 524287 fit in 32 bits; the largest used here, 4e5, gives 1638400000.
    static int32_t px(double p) { return (int32_t)std::lround(p * 4096); }
};

TEST_F(Lines, HorizontalLineSetsItsRowWithoutTheEndPoint) {
    draw_line_2d(px(0), px(10.5), px(20), px(10.5), 60);
    for (int x = 0; x < 20; x++) EXPECT_EQ(frame.get(x, 10), 60) << x;
    EXPECT_EQ(frame.get(20, 10), BG);
    EXPECT_EQ(frame.count(60), 20);
}

TEST_F(Lines, ColourGoesThroughPaletteZeroRowZero) {
    // shadetables[0] points into this storage, so the change takes effect at once: entry 0 * 256 +
    // 60 now gives 99. The next SetUp rebuilds the table.
    shade_storage()[60] = 99;
    draw_line_2d(px(0), px(10.5), px(20), px(10.5), 60);
    EXPECT_EQ(frame.get(5, 10), 99);
}

TEST_F(Lines, SteepLineSetsOnePixelPerRow) {
    // The line moves 10 columns over 80 rows, an eighth of a pixel per row. Row 90 holds the end
    // point and stays clear, which leaves rows 10 to 89.
    draw_line_2d(px(50.5), px(10), px(60.5), px(90), 61);
    EXPECT_EQ(frame.count(61), 80);
    for (int y = 10; y < 90; y++) {
        int n = 0;
        for (int x = 0; x < 320; x++) n += frame.get(x, y) == 61;
        EXPECT_EQ(n, 1) << y;
    }
    EXPECT_EQ(frame.get(50, 10), 61);
}

TEST_F(Lines, LinesOutsideTheWindowDrawNothing) {
    // Both corners belong to the window, which is therefore 100 x 100 pixels. The crossing test
    // below relies on this when it expects columns 100 and 199 to be set and 200 to be clear.
    set_view_window(100, 50, 199, 149);
    draw_line_2d(px(10), px(60), px(90), px(140), 62);      // wholly left
    draw_line_2d(px(120), px(10), px(180), px(40), 62);     // wholly above
    draw_line_2d(px(250), px(10), px(300), px(190), 62);    // wholly right
    EXPECT_EQ(frame.count(62), 0);
}

TEST_F(Lines, CrossingLineIsCutAtTheWindowEdges) {
    set_view_window(100, 50, 199, 149);
    draw_line_2d(px(0), px(100.5), px(320), px(100.5), 63);
    EXPECT_EQ(frame.count(63), 100);
    EXPECT_EQ(frame.get(100, 100), 63);
    EXPECT_EQ(frame.get(199, 100), 63);
    EXPECT_EQ(frame.get(99, 100), BG);
    EXPECT_EQ(frame.get(200, 100), BG);
    // diagonal through a corner: nothing outside the window
    draw_line_2d(px(50), px(0), px(300), px(250), 64);
    int x1, y1, x2, y2;
    // Clears the row of colour 63 and the earlier diagonal, since the bounding box takes in any
    // pixel that is not BG. The diagonal follows y = x - 50, so it enters at (100, 50) and leaves
    // at (199, 149), both corners of the window.
    frame.fill(BG);
    draw_line_2d(px(50), px(0), px(300), px(250), 64);
    ASSERT_TRUE(frame.bbox(BG, x1, y1, x2, y2));
    EXPECT_GE(x1, 100); EXPECT_LE(x2, 199); EXPECT_GE(y1, 50); EXPECT_LE(y2, 149);
}

TEST_F(Lines, LinesToTheFrameEdgesStayInside) {
    // The ends far outside test the clipping arithmetic. From -3e5 to 4e5 is 2867200000 units,
    // more than a signed 32-bit difference holds, although each end fits. The last entry has no
    // length. The count afterwards covers the six lines together, not each one.
    const std::array<std::array<double, 4>, 6> lines{{
        {0, 0, 320, 200}, {320, 0, 0, 200}, {319.9, -50, 319.9, 400}, {-1e5, 199.9, 1e5, 199.9},
        {-3e5, -2e5, 4e5, 3e5}, {0, 0, 0, 0},
    }};
    for (const auto& l : lines) draw_line_2d(px(l[0]), px(l[1]), px(l[2]), px(l[3]), 65);
    EXPECT_TRUE(frame.guards_intact());
    EXPECT_GT(frame.count(65), 0);
}

// ---- tiny text ----

struct updaterect {
    int32_t x, y, w, h;
};
// Global because the hook is a plain function pointer and cannot carry a fixture with it. SetUp
// empties it, so the indices used in a test follow the order of that test's own draw calls.
std::vector<updaterect> updates;
void record_update(int32_t x, int32_t y, int32_t w, int32_t h) { updates.push_back({x, y, w, h}); }

class TinyText : public ::testing::Test {
protected:
    memframe frame;
    // The hook outlives the test, so TearDown puts the old one back; otherwise later tests would
    // go on recording here.
    void (*saved)(int32_t, int32_t, int32_t, int32_t) = nullptr;
    void SetUp() override {
        init_tables();
        frame.bind(320, 200, BG);
        for (int j = 0; j < 8; j++) {
            // Bits 0x40 down to 0x08 are the four columns from left to right, so 0x78 sets them
            // all. init_tables has blanked the font, so this must come after it.
            tinyfont['A' * 8 + j] = 0x78;                           // a full 4 x 8 block
            tinyfont['B' * 8 + j] = (uint8_t)(j & 1 ? 0x40 : 0x08); // left and right columns alternating
        }
        tinyfont[('A' | 128) * 8 % 1024] = tinyfont['A' * 8];
        saved = tinytext_update_rect;
        tinytext_update_rect = record_update;
        updates.clear();
    }
    void TearDown() override {
        tinytext_update_rect = saved;
        EXPECT_TRUE(frame.guards_intact());
    }
};

TEST_F(TinyText, TextLiesInsideTheRectangleItShows) {
    draw_tiny_text_direct(10, 20, "AB");
    int x1, y1, x2, y2;
    ASSERT_TRUE(frame.bbox(BG, x1, y1, x2, y2));
    // A covers columns 10 to 13 and B columns 14 to 17. A gives 4 x 8 = 32 pixels and B one in
    // each of its 8 rows, hence the 40 below.
    EXPECT_EQ(x1, 10); EXPECT_EQ(x2, 17); EXPECT_EQ(y1, 20); EXPECT_EQ(y2, 27);
    EXPECT_EQ(frame.count(31), 32 + 8);
    EXPECT_EQ(frame.get(14, 21), 31);   // B, odd row: bit 0x40 = its first column
    EXPECT_EQ(frame.get(17, 20), 31);   // B, even row: bit 0x08 = its last column
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].x, 10); EXPECT_EQ(updates[0].y, 20);
    EXPECT_EQ(updates[0].w, 8); EXPECT_EQ(updates[0].h, 8);
}

TEST_F(TinyText, TextAtTheFrameEdgesIsClipped) {
    draw_tiny_text_direct(0, 0, "A");
    EXPECT_EQ(frame.get(0, 0), 31);
    draw_tiny_text_direct(-2, -3, "AAA");
    draw_tiny_text_direct(316, 196, "AAAA");
    // Steps of 6 rows make the 8-row glyphs overlap and bring the last calls over the bottom edge:
    // at y = 198 just two rows are left inside.
    for (int y = 0; y < 200; y += 6) draw_tiny_text_direct(0, y, "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    EXPECT_TRUE(frame.guards_intact());
    for (const updaterect& r : updates) {
        EXPECT_GE(r.x, 0); EXPECT_GE(r.y, 0);
        EXPECT_LE(r.x + r.w, 320); EXPECT_LE(r.y + r.h, 200);
    }
    // The third call starts at (316, 196) and would be 16 x 8 pixels; the frame has room for 4 x
    // 4. The rectangle shown must shrink with the text.
    EXPECT_EQ(updates[2].x, 316); EXPECT_EQ(updates[2].w, 4); EXPECT_EQ(updates[2].h, 4);
}

TEST_F(TinyText, HighCharactersUseTheLow128Glyphs) {
    // The code is 65 + 128 = 193, which is negative where char is signed. Used directly as a glyph
    // index it would miss the table; its low seven bits give 65 again.
    const char text[] = {(char)('A' | 128), 0};
    draw_tiny_text_direct(50, 50, text);
    EXPECT_EQ(frame.get(50, 50), 31);
    draw_tiny_text_direct(60, 60, "");
    // An empty text still reports a rectangle, of width 0, so there are two updates and not one.
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[1].w, 0);
}

// ---- overhead map ----

constexpr int FLOORTILE = 300;   // 64 x 64: texel = 16 (u & 15) + (v & 15)
constexpr int SPRITEA = 301, SPRITEB = 302;
// The column sits in the high four bits and the row in the low four, so a drawn pixel tells which
// texel it came from, modulo 16: (18, 5) gives 2 * 16 + 5 = 37.
uint8_t floortexel(int u, int v) { return (uint8_t)((u & 15) * 16 + (v & 15)); }

class OverheadMap : public ::testing::Test {
protected:
    testtiles tiles;
    memframe frame;
    void SetUp() override {
        init_tables();
        tiles.clear();
        tiles.set(FLOORTILE, 64, 64, floortexel);
        tiles.uniform(SPRITEA, 16, 16, 120);
        tiles.uniform(SPRITEB, 16, 16, 130);
        frame.bind(320, 200, BG);
        // add_sector appends at sectorcount and wallcount, so the world must be emptied first for
        // a test's first sector to be number 0.
        reset_world();
    }
    void TearDown() override { EXPECT_TRUE(frame.guards_intact()); }
    // a sector from a clockwise loop of points (interior on each wall's front side)
    int add_sector(const std::vector<std::array<int32_t, 2>>& pts, int16_t floortile = FLOORTILE) {
        const int s = sectorcount++;
        sectorrec& S = sectortab[s];
        S = sectorrec{};
        S.firstwall = wallcount;
        S.walls = (int16_t)pts.size();
        S.floortile = floortile;
        S.ceilheight = -8192; S.floorheight = 8192;
        for (size_t i = 0; i < pts.size(); i++) {
            wallrec& w = walltab[wallcount + i];
            w = wallrec{};
            w.locx = pts[i][0]; w.locy = pts[i][1];
            // The modulo closes the loop: with four points from wall 0, wall 3 leads back to wall
            // 0. wallcount must stay unchanged until the loop ends, as it is the base of these
            // indices.
            w.nextpoint = (int16_t)(wallcount + (i + 1) % pts.size());
            w.otherwall = w.othersector = -1;
        }
        wallcount += (int16_t)pts.size();
        // The map leaves out sectors without this bit. A test that wants an unseen sector has to
        // clear it after this call.
        set_seen_bit(sectorseenbits, s);
        return s;
    }
    int add_floor_sprite(int sector, int32_t x, int32_t y, int32_t z, int16_t tile, uint16_t extra = 0) {
        const int i = alloc_sprite_in_sector(sector);
        EXPECT_GE(i, 0);
        // Fields are set one at a time, not by replacing the record, so that whatever the
        // allocation stored in it is kept.
        spriterec& sp = spritetab[i];
        sp.locx = x; sp.locy = y; sp.locz = z;
        sp.cstat = SPRITE_FLOOR | extra;
        sp.tile = tile;
        sp.xscale = sp.yscale = 64;
        sp.angle = 0;
        return i;
    }
};

// world point under the centre of screen pixel (c, r) at angle 0 (world x up, world y right)
void pixel_to_world(int c, int r, int32_t camx, int32_t camy, int32_t zoom, double& wx, double& wy) {
    // One column is 16384 / zoom world units, about 6.83 at zoom 2400; a row is that divided by
    // the vertical aspect. The constants 160 and 100 are the middle of a full 320 x 200 view, so
    // this does not hold for a smaller window.
    const double Z = zoom * 256.0;
    wy = camy + (c + 0.5 - 160) * 4096.0 * 65536.0 / (64.0 * Z);
    wx = camx - (r + 0.5 - 100) * 4096.0 * 65536.0 / (64.0 * Z * viewyaspect / 65536.0);
}

int circular_distance(int a, int b, int period) {
    // The remainder keeps the sign of a - b, so the period is added before the second one. Texels
    // 15 and 0 are neighbours: the plain difference is 15, the result 1.
    int d = ((a - b) % period + period) % period;
    return std::min(d, period - d);
}

TEST_F(OverheadMap, NoSeenSectorDrawsNothingAndClearsTheBits) {
    add_sector({{{0, 0}}, {{1024, 0}}, {{1024, 1024}}, {{0, 1024}}});
    std::memset(sectorseenbits, 0, sizeof(sectorseenbits));
    // Starts with all bits set, so that the zeros found afterwards must come from the draw call.
    std::memset(sectordrawnbits, 0xFF, sizeof(sectordrawnbits));
    draw_overhead_floor_map(512, 512, 2400, 0);
    EXPECT_EQ(frame.count(BG), 320 * 200);
    for (uint8_t b : sectordrawnbits) EXPECT_EQ(b, 0);
    EXPECT_EQ(pageshown, 0);
}

TEST_F(OverheadMap, FloorTextureFollowsTheWorld) {
    add_sector({{{0, 0}}, {{1024, 0}}, {{1024, 1024}}, {{0, 1024}}});
    draw_overhead_floor_map(512, 512, 2400, 0);
    EXPECT_TRUE(seen_bit(sectordrawnbits, 0));
    int checked = 0;
    for (int r = 0; r < 200; r++)
        for (int c = 0; c < 320; c++) {
            double wx, wy;
            pixel_to_world(c, r, 512, 512, 2400, wx, wy);
            // Pixels within 20 world units of an edge, about three columns, are in neither group,
            // because rounding decides whether they are filled.
            const bool inside = wx > 20 && wx < 1004 && wy > 20 && wy < 1004;
            const bool outside = wx < -20 || wx > 1044 || wy < -20 || wy > 1044;
            if (outside) {
                ASSERT_EQ(frame.get(c, r), BG) << c << "," << r;
            }
            if (!inside) continue;
            const uint8_t t = frame.get(c, r);
            // A texel covers 16 world units, and rows run against world y: wy = 8 gives
            // floor(-0.5) = -1, which is row 15. One texel of error is allowed for the drawer's
            // stepping.
            const int col = (int)std::floor(wx / 16), row = (int)std::floor(-wy / 16);
            ASSERT_LE(circular_distance(t >> 4, col & 15, 16), 1) << c << "," << r;
            ASSERT_LE(circular_distance(t & 15, row & 15, 16), 1) << c << "," << r;
            checked++;
        }
    // Keeps the test from passing with few or no pixels compared; roughly 144 x 173 lie inside the
    // margins.
    EXPECT_GT(checked, 10000);
}

TEST_F(OverheadMap, DrawsOnlyInsideTheViewWindow) {
    add_sector({{{-100000, -100000}}, {{100000, -100000}}, {{100000, 100000}}, {{-100000, 100000}}});
    set_view_window(40, 30, 279, 169);
    draw_overhead_floor_map(0, 0, 2400, 300);
    int x1, y1, x2, y2;
    ASSERT_TRUE(frame.bbox(BG, x1, y1, x2, y2));
    // the fill ends its spans at the crossing column and its rows at the lowest
    // row, so the window's last column and row stay as they were
    EXPECT_EQ(x1, 40); EXPECT_EQ(y1, 30); EXPECT_EQ(x2, 278); EXPECT_EQ(y2, 168);
}

TEST_F(OverheadMap, ParallaxFloorsAndZeroLengthAlignedWallsDrawNoFloorButKeepSprites) {
    // The repeated first point makes a first wall of no length, which gives the texture no
    // direction to align to.
    const int a = add_sector({{{0, 0}}, {{0, 0}}, {{1024, 0}}, {{1024, 1024}}, {{0, 1024}}});
    sectortab[a].floorflags = SECTOR_ALIGNFIRSTWALL;
    add_floor_sprite(a, 512, 512, 0, SPRITEA);
    const int b = add_sector({{{0, 2000}}, {{1024, 2000}}, {{1024, 3024}}, {{0, 3024}}});
    sectortab[b].floorflags = SECTOR_PARALLAX;
    // Camera and zoom bring both sectors into view; otherwise the missing floors would prove
    // nothing.
    draw_overhead_floor_map(512, 1500, 1200, 0);
    EXPECT_TRUE(seen_bit(sectordrawnbits, a));
    EXPECT_TRUE(seen_bit(sectordrawnbits, b));
    const int sprite = frame.count(126);   // colour 120 through shade 0 + 0 + 6
    EXPECT_GT(sprite, 0);
    // Background and sprite pixels together fill the frame, so no floor pixel was drawn in either
    // sector.
    EXPECT_EQ(frame.count(BG) + sprite, 320 * 200);
}

TEST_F(OverheadMap, HigherFloorSpritesCoverLowerOnesAndFlaggedOnesAreSkipped) {
    const int s = add_sector({{{0, 0}}, {{1024, 0}}, {{1024, 1024}}, {{0, 1024}}});
    // A parallax floor is not drawn, so the sprites are all that can change the frame.
    sectortab[s].floorflags = SECTOR_PARALLAX;
    add_floor_sprite(s, 500, 500, -100, SPRITEB);    // higher (lesser z)
    add_floor_sprite(s, 520, 520, 200, SPRITEA);     // lower, partly under it
    const int none = add_floor_sprite(s, 200, 200, 0, SPRITEA);
    spritetab[none].xscale = 0;
    add_floor_sprite(s, 800, 800, 0, SPRITEA, SPRITE_ONESIDED | SPRITE_YFLIP);
    draw_overhead_floor_map(512, 512, 2400, 0);
    // pixel under both sprites' overlap: the higher one's colour
    int wx, wy;
    const int nb = frame.count(136), na = frame.count(126);   // shade 6 added
    EXPECT_GT(nb, 0);
    EXPECT_GT(na, 0);
    // Both sprites have the same tile size and scale, so their counts would be about equal if
    // neither hid the other.
    EXPECT_LT(na, nb);   // A is partly covered
    // the skipped sprites lie far from the two drawn ones: nothing drawn there
    for (int r = 0; r < 200; r++)
        for (int c = 0; c < 320; c++) {
            double x, y;
            pixel_to_world(c, r, 512, 512, 2400, x, y);
            wx = (int)x; wy = (int)y;
            if ((std::abs(wx - 200) < 150 && std::abs(wy - 200) < 150) || (std::abs(wx - 800) < 150 && std::abs(wy - 800) < 150)) {
                ASSERT_EQ(frame.get(c, r), BG) << c << "," << r;
            }
        }
}

TEST_F(OverheadMap, TranslucentFloorSpriteBlendsWithTheFloor) {
    const int s = add_sector({{{0, 0}}, {{1024, 0}}, {{1024, 1024}}, {{0, 1024}}});
    // A single floor colour gives a single blend result. blend_of(10, 126) is 913 & 255 = 145,
    // while swapped operands would give 193, so the count also checks their order.
    tiles.uniform(FLOORTILE, 64, 64, 10);
    add_floor_sprite(s, 512, 512, 0, SPRITEA, SPRITE_TRANSLUCENT);
    draw_overhead_floor_map(512, 512, 2400, 0);
    // sector shade 0 + sprite shade 0 + 6: colour 126 blended over the floor's 10
    EXPECT_GT(frame.count(blend_of(10, 126)), 100);
    EXPECT_EQ(frame.count(126), 0);
}

TEST_F(OverheadMap, CombWithManyCrossingsPerRowFills) {
    // 30 teeth pointing down in world y: each screen row crosses 60 edges
    std::vector<std::array<int32_t, 2>> pts;
    for (int i = 0; i < 30; i++) {
        // Each tooth is 32 units wide with a gap of 32 after it. The last two points add the base,
        // from y = 1000 to 1100, that joins the teeth.
        pts.push_back({{i * 64, 0}});
        pts.push_back({{i * 64 + 32, 0}});
        pts.push_back({{i * 64 + 32, 1000}});
        pts.push_back({{i * 64 + 64, 1000}});
    }
    pts.push_back({{30 * 64, 1100}});
    pts.push_back({{0, 1100}});
    add_sector(pts);
    tiles.uniform(FLOORTILE, 64, 64, 10);
    // Angle 512 is a quarter turn, which lays world y along the screen's height so that rows cut
    // across the teeth. The camera is at the middle of the 1920 x 1100 shape, which takes about
    // 188 x 129 pixels and so fits whole.
    draw_overhead_floor_map(960, 550, 1600, 512);
    // the teeth and the base: 30 x 32 x 1000 + 1920 x 100 world units, at
    // (1600 / 16384)^2 x 1.2 pixels per unit (the vertical aspect)
    const double area = (30.0 * 32 * 1000 + 1920.0 * 100) * (1600.0 / 16384) * (1600.0 / 16384) * 78643 / 65536;
    // The area comes to about 13184 pixels. The 8 percent allows for rounding at the edges, which
    // are many here for the area they enclose.
    EXPECT_NEAR(frame.count(10), area, area * 0.08);
    EXPECT_TRUE(frame.guards_intact());
}

}  // namespace
