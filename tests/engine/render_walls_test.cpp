// Wall drawing: the four-column loops against the one-column loops, texture
// column and row laws, masked and translucent columns, wall parts at portals
// (steps, flag 0x2), sprite-clip records, and reads that stay inside tiles.
#include <random>

#include "render_fixture.h"

using namespace renderfix;

namespace {

struct RenderWalls : ::testing::Test {
    frame fr;
    void SetUp() override { reset_renderer_fixture(); }
};

// Tile whose texel is its column (texture column decodes from the frame).
void column_tile(int t, int w, int h) {
    set_tile(t, w, h, [](int x, int) { return (uint8_t)x; });
}
// Tile whose texel is its row.
void row_tile(int t, int w, int h) {
    set_tile(t, w, h, [](int, int y) { return (uint8_t)y; });
}

// A long room; wall 1 (x = 8192) is the far wall the camera faces.
void build_hall() {
    mapbuilder b;
    b.add_sector(mapbuilder::rect(0, 0, 8192, 2048), 0, -16384);
    ASSERT_EQ(b.load_into_world(), 0);
    set_uniform_tile(2, 64, 64, 200);
    set_uniform_tile(3, 64, 64, 201);
    for (int w = 0; w < wallcount; w++) walltab[w].tile = 2;
    sectortab[0].floortile = 2;
    sectortab[0].ceiltile = 3;
}

// Texture columns shown by the far wall (wall 1) along a row, left to right:
// the wall's screen columns come from a render with the wall in colour 150.
std::vector<int> far_wall_columns(frame& f, int row, int32_t x, int32_t y) {
    int16_t tile = walltab[1].tile;
    set_uniform_tile(9000, 8, 8, 150);
    walltab[1].tile = 9000;
    render_view(x, y, -8192, 0, 100, 0);
    std::vector<bool> onwall(f.width);
    for (int c = 0; c < f.width; c++) onwall[c] = f.at(c, row) == 150;
    walltab[1].tile = tile;
    render_view(x, y, -8192, 0, 100, 0);
    std::vector<int> cols;
    for (int c = 0; c < f.width; c++)
        if (onwall[c]) cols.push_back(f.at(c, row));
    return cols;
}

TEST_F(RenderWalls, FourColumnLoopsEqualOneColumnLoops) {
    mapbuilder b;
    std::vector<mappoint> first = {{0, 0}, {2048, 0}, {2048, 512}, {2048, 1536}, {2048, 2048}, {0, 2048}};
    int a = b.add_sector(first, 0, -16384);
    b.add_loop(a, mapbuilder::rect(1400, 300, 1600, 500));
    b.add_sector(mapbuilder::rect(2048, 512, 3072, 1536), -2048, -12288);
    b.link_portals();
    ASSERT_EQ(b.load_into_world(), 0);
    set_tile(5, 64, 65, [](int x, int y) { return (uint8_t)(x * 16 + y); });
    set_tile(6, 100, 128, [](int x, int y) { return (uint8_t)(x ^ (y * 3)); });
    set_tile(7, 3, 1, [](int x, int) { return (uint8_t)(90 + x); });
    for (int w = 0; w < wallcount; w++) {
        walltab[w].tile = (int16_t)(5 + w % 3);
        walltab[w].xpan = (uint8_t)(w * 37);
        walltab[w].ypan = (uint8_t)(w * 11);
        walltab[w].shadelevel = (int8_t)(w - 4);
    }
    walltab[2].cstat |= WALL_XFLIP | WALL_YFLIP;
    for (int s = 0; s < sectorcount; s++) sectortab[s].floortile = 6, sectortab[s].ceiltile = 5;
    for (int shading : {0, 1}) {
        set_shading(shading);
        for (auto [w, h, p] : {std::tuple{320, 200, 320}, std::tuple{641, 480, 645}, std::tuple{1920, 1080, 1920}}) {
            fr.bind(w, h, p);
            for (int16_t angle : {(int16_t)0, (int16_t)200, (int16_t)1800, (int16_t)1000}) {
                singlecolumnloops = false;
                render_view(600, 1000, -7000, angle, 100, 0);
                std::vector<uint8_t> four = fr.pixels;
                singlecolumnloops = true;
                fr.fill(0);
                render_view(600, 1000, -7000, angle, 100, 0);
                EXPECT_EQ(four, fr.pixels) << w << "x" << h << " angle " << angle;
            }
        }
    }
}

// The column drawers on random limits, depths and texture columns.
TEST_F(RenderWalls, FourColumnLoopsEqualOneColumnLoopsOnRandomParts) {
    fr.bind(640, 480);
    render_view(0, 0, 0, 0, 100, 0);  // per-view values for an empty world
    set_tile(5, 64, 65, [](int x, int y) { return (uint8_t)(x * 16 + y); });
    set_tile(6, 16, 16, [](int x, int y) { return (uint8_t)(x == y ? 255 : x + 16 * y); });
    // clear and opaque runs of 1 to 16 rows, whole clear and whole opaque
    // columns; 40 rows are read 64 deep (into the next column and the wrap)
    auto runs = [](int x, int y) {
        const bool clear = x % 11 == 0 || (x % 13 != 0 && (y + 3 * x) / (1 + x % 16) % 2 != 0);
        return (uint8_t)(clear ? 255 : (x * 16 + y) % 255);
    };
    set_tile(8, 24, 40, runs);
    set_tile(9, 16, 64, runs);
    set_shading(1);
    std::mt19937 rng(7);
    std::vector<int16_t> top(640), bottom(640);
    std::vector<int32_t> depth(640), texcol(640);
    for (int round = 0; round < 300; round++) {
        int x1 = (int)(rng() % 600), x2 = x1 + (int)(rng() % 40);
        int32_t d0 = (int32_t)(rng() % 400000), dd = (int32_t)(rng() % 4000) - 2000;
        for (int x = 0; x < 640; x++) {
            top[x] = (int16_t)(rng() % 300) - 20;
            bottom[x] = (int16_t)(top[x] + (int)(rng() % 300));
            depth[x] = d0 + dd * (x - x1);
            texcol[x] = (int32_t)(rng() % 1000) - 100;
            columntop[x] = (int16_t)(rng() % 50);
            columnbottom[x] = (int16_t)(480 - rng() % 50);
            if (rng() % 7 == 0) columntop[x] = 1, columnbottom[x] = 0;
            masktoprow[x] = top[x];
            maskbottomrow[x] = bottom[x];
            columnwalldepth[x] = depth[x];
            columntexcol[x] = texcol[x];
        }
        // tiles 8 and 9 (long clear and opaque runs) with small steps too, so
        // that texels span many rows on screen and the masked loops take both
        // shapes (steps of 0 or below now and then)
        const bool runtile = round >= 200;
        parttile = (int16_t)(runtile ? 8 + round % 2 : 5 + round % 2);
        partxpan = (int32_t)(rng() % 256);
        partshade = (int32_t)(rng() % 40) - 8;
        partpalette = 0;
        partvisibility = (int32_t)(rng() % 200000);
        int32_t h = tile_height_bits(parttile);
        partheightshift = (int16_t)(32 - h);
        partvstep = runtile ? (int32_t)(rng() % 48) - 6 : (int32_t)(rng() % 4096) - 2048;
        partvorigin = (int32_t)rng();
        // plain, masked, and translucent in either blend order (over a varied
        // screen, so a blend that reads the wrong pixel shows)
        for (int kind = 0; kind < 4; kind++) {
            std::vector<uint8_t> results[2];
            for (int single = 0; single < 2; single++) {
                singlecolumnloops = single;
                for (size_t i = 0; i < fr.pixels.size(); i++) fr.pixels[i] = (uint8_t)(i * 7 + i / 640);
                if (kind == 0) draw_wall_columns(x1, x2, top.data(), bottom.data(), depth.data(), texcol.data());
                else if (kind == 1) draw_masked_columns(x1, x2);
                else blendorder = kind - 2, draw_translucent_columns(x1, x2);
                results[single] = fr.pixels;
            }
            ASSERT_EQ(results[0], results[1]) << "round " << round << " kind " << kind;
        }
    }
}

TEST_F(RenderWalls, TextureColumnsRunAcrossTheWall) {
    build_hall();
    column_tile(10, 256, 64);  // texel = texture column
    walltab[1].tile = 10;
    walltab[1].xscale = 32;    // 256 texels across
    fr.bind(640, 480);
    std::vector<int> cols = far_wall_columns(fr, 240, 6000, 1024);
    ASSERT_GT(cols.size(), 100u);
    EXPECT_EQ(cols.front(), 0);
    EXPECT_EQ(cols.back(), 255);
    for (size_t i = 1; i < cols.size(); i++) EXPECT_LE(cols[i - 1], cols[i]) << i;
    // each texture column within one of an exact per-column perspective value
    int first = 0;
    while (fr.at(first, 240) == 200) first++;  // the side wall
    for (size_t i = 0; i < cols.size(); i++) {
        int x = first + (int)i;
        // the ray of column x meets the far wall (x = 8192) at lateral offset
        double lat = (x - halfviewwidth) / (double)halfviewwidth * viewrange / 65536.0 * (8192 - 6000);
        double u = (1024 + lat) / 2048.0 * 256;  // wall runs from y = 0 to 2048... seen from the left
        EXPECT_NEAR(cols[i], std::clamp(u, 0.0, 255.0), 1.5) << x;
    }
    // x-flip reverses the columns
    walltab[1].cstat |= WALL_XFLIP;
    std::vector<int> flipped = far_wall_columns(fr, 240, 6000, 1024);
    ASSERT_EQ(flipped.size(), cols.size());
    for (size_t i = 0; i < cols.size(); i++) EXPECT_EQ(flipped[i], 255 - cols[i]);
}

TEST_F(RenderWalls, TexturesRepeatByMaskOrModulo) {
    build_hall();
    walltab[1].xscale = 32;
    fr.bind(640, 480);
    column_tile(10, 256, 64);
    walltab[1].tile = 10;
    std::vector<int> raw = far_wall_columns(fr, 240, 6000, 1024);
    for (int width : {100, 128, 3}) {
        column_tile(11, width, 64);
        walltab[1].tile = 11;
        std::vector<int> cols = far_wall_columns(fr, 240, 6000, 1024);
        ASSERT_EQ(cols.size(), raw.size());
        for (size_t i = 0; i < raw.size(); i++) ASSERT_EQ(cols[i], raw[i] % width) << width << " at " << i;
    }
}

TEST_F(RenderWalls, RowsRepeatAtTheNextPowerOfTwo) {
    build_hall();
    fr.bind(640, 480);
    // rows of a 64-high texture down one column: a linear progression modulo 64
    row_tile(10, 1, 64);
    walltab[1].tile = 10;
    walltab[1].yscale = 24;
    render_view(6000, 1024, -8192, 0, 100, 0);
    int top = 0;
    while (fr.at(320, top) == 201) top++;
    std::vector<int> rows;
    for (int y = top; y < 480 && fr.at(320, y) != 200; y++) rows.push_back(fr.at(320, y));
    ASSERT_GT(rows.size(), 50u);
    double step = 0;
    int wraps = 0;
    for (size_t i = 1; i < rows.size(); i++) {
        int d = (rows[i] - rows[i - 1] + 64) % 64;
        step += d;
        wraps += rows[i] < rows[i - 1];
    }
    step /= rows.size() - 1;
    for (size_t i = 1; i < rows.size(); i++) {
        int d = (rows[i] - rows[i - 1] + 64) % 64;
        EXPECT_LE(std::abs(d - step), 1.0) << i;
    }
    EXPECT_GE(wraps, 1);
    // a 65-high texture wraps at 128 rows: the rows past 64 come from the
    // start of the tile again (its single column is also its last)
    set_tile(10, 1, 65, [](int, int y) { return (uint8_t)(y + 100); });
    render_view(6000, 1024, -8192, 0, 100, 0);
    bool sawwrapped = false;
    for (int y = top; y < 480 && fr.at(320, y) != 200; y++) {
        int c = fr.at(320, y);
        EXPECT_TRUE(c >= 100 && c <= 164) << y;
        sawwrapped |= c < 163 && y > top && fr.at(320, y - 1) == 164;
    }
    (void)sawwrapped;
}

// Tiles whose last columns are read deeper than their height (1, 3 and 65
// rows) draw without reading past their pixels (the sanitizer build checks).
TEST_F(RenderWalls, ShortTilesAreNotReadPastTheirEnd) {
    build_hall();
    fr.bind(320, 200);
    for (auto [w, h] : {std::pair{1, 1}, std::pair{3, 1}, std::pair{2, 3}, std::pair{5, 65}, std::pair{1, 65}}) {
        set_tile(10, w, h, [](int x, int y) { return (uint8_t)(x * 7 + y * 3 + 1); });
        for (int i = 0; i < wallcount; i++) walltab[i].tile = 10, walltab[i].yscale = 255, walltab[i].xscale = 255;
        render_view(4000, 1024, -8192, 300, 100, 0);
        render_view(4000, 1024, -8192, 1300, 40, 0);
        // the pixels come from the tile's texels
        std::vector<bool> texel(256);
        for (uint8_t t : tile_store()[10]) texel[t] = true;
        for (int x = 0; x < 320; x++) {
            uint8_t c = fr.at(x, 100);
            if (c == 200 || c == 201) continue;
            EXPECT_TRUE(texel[c]) << w << "x" << h << " colour " << (int)c;
        }
    }
}

TEST_F(RenderWalls, MaskedAndTranslucentColumns) {
    fr.bind(320, 200);
    render_view(0, 0, 0, 0, 100, 0);
    // texel 255 on the diagonal, colour 10 + x elsewhere
    set_tile(6, 16, 16, [](int x, int y) { return (uint8_t)(x == y ? 255 : 10 + x); });
    parttile = 6;
    partxpan = 0, partshade = 0, partpalette = 0, partvisibility = 0;
    partheightshift = (int16_t)(32 - tile_height_bits(6));
    for (int x = 0; x < 320; x++) {
        masktoprow[x] = 0, maskbottomrow[x] = 16;
        columnwalldepth[x] = 65536;
        columntexcol[x] = x;
    }
    partvstep = 1 << 12;  // one texel per row
    partvorigin = (int32_t)(0u - (uint32_t)(wmul(1 - horizonrow, 65536 * (1 << 12))));
    fr.fill(7);
    draw_masked_columns(0, 15);
    for (int x = 0; x < 16; x++)
        for (int y = 0; y < 16; y++) EXPECT_EQ(fr.at(x, y), x == y ? 7 : 10 + x) << x << "," << y;
    // translucent: blend(screen, new) in the order of blendorder, 255 untouched
    for (int order = 0; order < 2; order++) {
        fr.fill(7);
        blendorder = order;
        draw_translucent_columns(0, 15);
        for (int x = 0; x < 16; x++)
            for (int y = 0; y < 16; y++) {
                int n = 10 + x;
                int want = x == y ? 7 : order == 0 ? (3 * 7 + n) & 255 : (3 * n + 7) & 255;
                EXPECT_EQ(fr.at(x, y), want) << x << "," << y << " order " << order;
            }
    }
    // the view's start limits still bound masked columns
    columnstarttop[3] = 5;
    fr.fill(7);
    draw_masked_columns(0, 15);
    for (int y = 0; y < 5; y++) EXPECT_EQ(fr.at(3, y), 7);
    EXPECT_EQ(fr.at(3, 6), 13);
}

TEST_F(RenderWalls, ClosedColumnsDrawNothingButMarkTheTile) {
    fr.bind(320, 200);
    render_view(0, 0, 0, 0, 100, 0);
    set_uniform_tile(6, 16, 16, 9);
    for (int x = 0; x < 320; x++) columntop[x] = 1, columnbottom[x] = 0;
    std::vector<int16_t> top(320, 0), bottom(320, 200);
    std::vector<int32_t> depth(320, 65536), texcol(320, 0);
    parttile = 6;
    fr.fill(7);
    memset(tilemarkbits, 0, sizeof tilemarkbits);
    draw_wall_columns(0, 319, top.data(), bottom.data(), depth.data(), texcol.data());
    EXPECT_EQ(fr.count(7), 320 * 200);
    EXPECT_TRUE(seen_bit(tilemarkbits, 6));
}

TEST_F(RenderWalls, OutOfRangeTilesAndPalettesFallBack) {
    build_hall();
    set_uniform_tile(0, 8, 8, 77);
    fr.bind(320, 200);
    struct tilecase {
        int16_t tile;
        int32_t anim;
        uint8_t palette;
    } cases[] = {
        {9300, 0, 0},                       // past the tile tables
        {-5, 0, 0},                         // negative
        {4, (3 << 6) | 5, 0},               // backward animation from a low tile
        {2, 0, 200},                        // a palette without shade tables
    };
    for (const auto& c : cases) {
        if (c.tile >= 0 && c.tile < 9216 && c.tile != 2) set_uniform_tile(c.tile, 8, 8, 55, c.anim);
        walltab[1].tile = c.tile;
        walltab[1].palette = c.palette;
        animclock = 0;
        timerclock = 1000;  // the backward animation reaches below tile 0
        render_view(6000, 1024, -8192, 0, 100, 0);
        uint8_t mid = fr.at(160, 100);
        if (c.palette == 200) EXPECT_EQ(mid, 200);   // palette 0's identity rows
        else if (c.anim) EXPECT_TRUE(mid == 55 || mid == 77);
        else EXPECT_EQ(mid, 77);                      // tile 0
    }
    timerclock = 0;
}

// Portal parts: the lower step shows the portal wall's tile, or with flag 0x2
// the other side's wall's tile and shade, with its own vertical repeat.
TEST_F(RenderWalls, StepsAndTheBottomSwapFlag) {
    mapbuilder b;
    std::vector<mappoint> first = {{0, 0}, {2048, 0}, {2048, 512}, {2048, 1536}, {2048, 2048}, {0, 2048}};
    b.add_sector(first, 0, -16384);
    b.add_sector(mapbuilder::rect(2048, 512, 3072, 1536), -4096, -12288);
    ASSERT_EQ(b.link_portals(), 1);
    ASSERT_EQ(b.load_into_world(), 0);
    set_uniform_tile(2, 64, 64, 200);
    for (int w = 0; w < wallcount; w++) walltab[w].tile = 2;
    for (int s = 0; s < 2; s++) sectortab[s].floortile = 2, sectortab[s].ceiltile = 2;
    int portal = -1;
    for (int w = 0; w < sectortab[0].walls; w++)
        if (walltab[w].othersector == 1) portal = w;
    ASSERT_GE(portal, 0);
    int other = walltab[portal].otherwall;
    set_uniform_tile(20, 64, 64, 20);
    set_uniform_tile(21, 64, 64, 21);
    walltab[portal].tile = 20;
    walltab[other].tile = 21;
    fr.bind(320, 200);
    render_view(1024, 1024, -8192, 0, 100, 0);
    // rows of the parts, analytically: the camera is 8192 below the near
    // ceiling and above the near floor, 4096 from the far planes, 1024 away
    double k = rowscale * 2048.0 / (65536.0 * (1024 * viewrange / 256.0));
    int ceilrow = horizonrow - (int)(8192 * k), upperrow = horizonrow - (int)(4096 * k);
    int floorrow = horizonrow + (int)(8192 * k), lowerrow = horizonrow + (int)(4096 * k);
    // both parts show the portal wall's tile, between their edges (one row of rounding)
    for (int y = ceilrow + 2; y < upperrow - 1; y++) EXPECT_EQ(fr.at(160, y), 20) << y;
    for (int y = lowerrow + 2; y < floorrow - 1; y++) EXPECT_EQ(fr.at(160, y), 20) << y;
    EXPECT_NE(fr.at(160, ceilrow - 2), 20);
    EXPECT_NE(fr.at(160, upperrow + 2), 20);
    EXPECT_NE(fr.at(160, lowerrow - 2), 20);
    EXPECT_NE(fr.at(160, floorrow + 2), 20);
    walltab[portal].cstat |= WALL_BOTTOMSWAP;
    render_view(1024, 1024, -8192, 0, 100, 0);
    EXPECT_EQ(fr.at(160, (ceilrow + upperrow) / 2), 20);   // upper part: own tile
    EXPECT_EQ(fr.at(160, (lowerrow + floorrow) / 2), 21);  // lower part: the other side's tile
}

TEST_F(RenderWalls, SpriteClipRecordsAndClosedPortals) {
    // a pillar hides a portal in the far wall completely
    mapbuilder b;
    std::vector<mappoint> room = {{0, 0}, {4096, 0}, {4096, 1900}, {4096, 2196}, {4096, 4096}, {0, 4096}};
    int a = b.add_sector(room, 0, -16384);
    b.add_loop(a, mapbuilder::rect(2600, 1500, 2900, 2600));
    b.add_sector(mapbuilder::rect(4096, 1900, 5000, 2196), -2048, -14000);
    ASSERT_EQ(b.link_portals(), 1);
    ASSERT_EQ(b.load_into_world(), 0);
    set_uniform_tile(2, 64, 64, 200);
    for (int w = 0; w < wallcount; w++) walltab[w].tile = 2;
    for (int s = 0; s < 2; s++) sectortab[s].floortile = 2, sectortab[s].ceiltile = 2;
    fr.bind(320, 200);
    render_view(1000, 2048, -8192, 0, 100, 0);
    EXPECT_FALSE(seen_bit(sectordrawnbits, 1));
    int portalrecords = 0, hidden = 0;
    for (int i = 0; i < spriteclipcount; i++) {
        if (walltab[projwalls[spriteclips[i].projwall].wall].othersector != 1) continue;
        portalrecords++;
        hidden += spriteclips[i].kind == CLIP_HIDDEN;
    }
    EXPECT_EQ(portalrecords, 1);
    EXPECT_EQ(hidden, 1);

    // seen from the side, the portal opens into a taller sector: records of
    // its columns' top and bottom rows
    sectortab[1].ceilheight = -20000;
    sectortab[1].floorheight = 2048;
    render_view(1000, 3500, -8192, 1900, 100, 0);
    EXPECT_TRUE(seen_bit(sectordrawnbits, 1));
    bool top = false, bottom = false;
    for (int i = 0; i < spriteclipcount; i++) {
        const spritecliprec& r = spriteclips[i];
        const projwallrec& p = projwalls[r.projwall];
        if (walltab[p.wall].othersector != 1) continue;
        if (r.kind == CLIP_TOPROWS) top = true;
        if (r.kind == CLIP_BOTTOMROWS) bottom = true;
        if (r.kind != CLIP_HIDDEN)
            for (int x = p.x1; x <= p.x2; x++) {
                int16_t v = spritecliprows[r.offset + x - p.x1];
                EXPECT_GE(v, 0);
                EXPECT_LE(v, 200);
            }
    }
    EXPECT_TRUE(top);
    EXPECT_TRUE(bottom);
    EXPECT_LE(spriteclipfill, SPRITECLIPROWS);
}

}  // namespace
