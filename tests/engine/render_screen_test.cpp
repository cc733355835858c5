// Screen sprites and the frame end: placement, zoom, rotation, clipping to the
// rectangle, the view and the frame, pixel modes, shades and palettes.
#include "render/screen.h"

#include "render/render_local.h"
#include "render2_fixture.h"

using namespace r2test;

namespace {

constexpr int TEX = 100;      // a 16 x 16 coordinate tile: texel = 16 u + v (255 at u = v = 15)
constexpr int SOLID = 101;    // 8 x 8, colour 40
constexpr int HOLES = 102;    // 4 x 4: colour 255 on the left half, 60 on the right
constexpr int ODD = 103;      // 5 x 3 coordinate tile: texel = 10 u + v
constexpr uint8_t BG = 7;

uint8_t coord16(int u, int v) { return (uint8_t)(u * 16 + v); }

class ScreenSprites : public ::testing::Test {
protected:
    testtiles tiles;
    memframe frame;
    void SetUp() override {
        init_tables();
        tiles.clear();
        tiles.set(TEX, 16, 16, coord16);
        tiles.uniform(SOLID, 8, 8, 40);
        tiles.set(HOLES, 4, 4, [](int u, int) { return (uint8_t)(u < 2 ? 255 : 60); });
        tiles.set(ODD, 5, 3, [](int u, int v) { return (uint8_t)(u * 10 + v); });
        frame.bind(320, 200, BG);
        install_poll_counter();
    }
    void TearDown() override {
        EXPECT_TRUE(frame.guards_intact());
        engine_reset_hooks();
    }
    void draw(int32_t x, int32_t y, int32_t zoom, int16_t angle, int16_t tile, int32_t shade, uint8_t pal,
              uint32_t flags, int32_t cx1 = 0, int32_t cy1 = 0, int32_t cx2 = -1, int32_t cy2 = -1) {
        if (cx2 < 0) cx2 = frame.w - 1;
        if (cy2 < 0) cy2 = frame.h - 1;
        show_screen_sprite(x, y, zoom, angle, tile, shade, pal, flags, cx1, cy1, cx2, cy2);
    }
};

constexpr uint32_t PLAIN = SS_ASPECT1 | SS_TOPLEFT | SS_OPAQUE;

TEST_F(ScreenSprites, TopLeftPictureLandsTexelForTexel) {
    draw(10 << 16, 20 << 16, 65536, 0, TEX, 0, 0, PLAIN);
    for (int u = 0; u < 16; u++)
        for (int v = 0; v < 16; v++) ASSERT_EQ(frame.get(10 + u, 20 + v), coord16(u, v)) << u << "," << v;
    int x1, y1, x2, y2;
    ASSERT_TRUE(frame.bbox(BG, x1, y1, x2, y2));
    EXPECT_EQ(x1, 10); EXPECT_EQ(y1, 20); EXPECT_EQ(x2, 25); EXPECT_EQ(y2, 35);
    EXPECT_GT(poll_count(), 0);   // long drawing keeps polling input
}

TEST_F(ScreenSprites, CentredPictureUsesAnimationOffsets) {
    draw(100 << 16, 100 << 16, 65536, 0, SOLID, 0, 0, SS_ASPECT1);
    int x1, y1, x2, y2;
    ASSERT_TRUE(frame.bbox(BG, x1, y1, x2, y2));
    EXPECT_EQ(x1, 96); EXPECT_EQ(x2, 103); EXPECT_EQ(y1, 96); EXPECT_EQ(y2, 103);
    // a 16 x 16 tile centred on (100, 100) covers columns 92..107
    frame.fill(BG);
    draw(100 << 16, 100 << 16, 65536, 0, TEX, 0, 0, SS_ASPECT1 | SS_OPAQUE);
    ASSERT_TRUE(frame.bbox(BG, x1, y1, x2, y2));
    EXPECT_EQ(x1, 92); EXPECT_EQ(x2, 107);
    // picture offsets of the animation word (x +3, y -2) move the centre the other way
    frame.fill(BG);
    tileanim[SOLID] = (3 << 8) | ((uint8_t)-2 << 16);
    draw(100 << 16, 100 << 16, 65536, 0, SOLID, 0, 0, SS_ASPECT1);
    ASSERT_TRUE(frame.bbox(BG, x1, y1, x2, y2));
    EXPECT_EQ(x1, 93); EXPECT_EQ(y1, 98);
}

TEST_F(ScreenSprites, ZoomSamplesEverySecondTexelOrRepeatsThem) {
    draw(0, 0, 32768, 0, TEX, 0, 0, PLAIN);
    for (int x = 0; x < 8; x++)
        for (int y = 0; y < 8; y++) ASSERT_EQ(frame.get(x, y), coord16(2 * x + 1, 2 * y + 1)) << x << "," << y;
    EXPECT_EQ(frame.get(8, 0), BG);
    EXPECT_EQ(frame.get(0, 8), BG);
    frame.fill(BG);
    draw(0, 0, 131072, 0, TEX, 0, 0, PLAIN);
    for (int x = 0; x < 32; x++)
        for (int y = 0; y < 32; y++) ASSERT_EQ(frame.get(x, y), coord16(x / 2, y / 2)) << x << "," << y;
    EXPECT_EQ(frame.get(32, 0), BG);
}

// Rotations by quarter turns map each texel to one pixel; expected position per texel (u, v)
// for a top-left anchor at (100, 50).
struct turncase {
    int16_t angle;
    int (*px)(int u, int v);
    int (*py)(int u, int v);
};
const turncase turns[] = {
    {0, [](int u, int) { return 100 + u; }, [](int, int v) { return 50 + v; }},
    {512, [](int, int v) { return 99 - v; }, [](int u, int) { return 50 + u; }},
    {1024, [](int u, int) { return 99 - u; }, [](int, int v) { return 49 - v; }},
    {1536, [](int, int v) { return 100 + v; }, [](int u, int) { return 49 - u; }},
};

TEST_F(ScreenSprites, QuarterTurnsMoveEveryTexel) {
    for (const turncase& t : turns) {
        frame.fill(BG);
        draw(100 << 16, 50 << 16, 65536, t.angle, ODD, 0, 0, PLAIN);
        int drawn = 0;
        for (int u = 0; u < 5; u++)
            for (int v = 0; v < 3; v++) {
                EXPECT_EQ(frame.get(t.px(u, v), t.py(u, v)), u * 10 + v) << "angle " << t.angle << " texel " << u << "," << v;
                drawn++;
            }
        EXPECT_EQ(frame.count(BG), frame.w * frame.h - drawn) << "angle " << t.angle;
    }
}

TEST_F(ScreenSprites, FreeRotationCoversTheTurnedSquare) {
    // a 45-degree turn of a uniform 8 x 8 picture: the pixels drawn lie within the
    // turned square and fill about its area
    draw(160 << 16, 100 << 16, 8 * 65536, 256, SOLID, 0, 0, SS_ASPECT1 | SS_OPAQUE);
    int n = frame.count(40);
    EXPECT_NEAR(n, 64 * 64, 64 * 4);
    for (int y = 0; y < frame.h; y++)
        for (int x = 0; x < frame.w; x++)
            if (frame.get(x, y) == 40) {
                double dx = x + 0.5 - 160, dy = y + 0.5 - 100;
                double a = (dx + dy) / std::sqrt(2.0), b = (dy - dx) / std::sqrt(2.0);
                ASSERT_LE(std::fabs(a), 32 + 1.5) << x << "," << y;
                ASSERT_LE(std::fabs(b), 32 + 1.5) << x << "," << y;
            }
}

TEST_F(ScreenSprites, YFlipMirrorsRows) {
    draw(10 << 16, 40 << 16, 65536, 0, ODD, 0, 0, PLAIN | SS_YFLIP);
    // with the flip the anchor is the bottom-left corner: rows 37..39
    for (int u = 0; u < 5; u++)
        for (int v = 0; v < 3; v++) EXPECT_EQ(frame.get(10 + u, 39 - v), u * 10 + v);
}

TEST_F(ScreenSprites, ClipRectangleIsInclusiveAndEmptyRectanglesDrawNothing) {
    draw(10 << 16, 20 << 16, 65536, 0, TEX, 0, 0, PLAIN, 12, 22, 17, 30);
    int x1, y1, x2, y2;
    ASSERT_TRUE(frame.bbox(BG, x1, y1, x2, y2));
    EXPECT_EQ(x1, 12); EXPECT_EQ(y1, 22); EXPECT_EQ(x2, 17); EXPECT_EQ(y2, 30);
    EXPECT_EQ(frame.get(12, 22), coord16(2, 2));
    EXPECT_EQ(frame.get(17, 30), coord16(7, 10));
    frame.fill(BG);
    draw(10 << 16, 20 << 16, 65536, 0, TEX, 0, 0, PLAIN, 18, 22, 17, 30);
    draw(10 << 16, 20 << 16, 65536, 0, TEX, 0, 0, PLAIN, 12, 31, 17, 30);
    draw(10 << 16, 20 << 16, 16, 0, TEX, 0, 0, PLAIN);
    EXPECT_EQ(frame.count(BG), frame.w * frame.h);
}

TEST_F(ScreenSprites, RectangleBeyondTheFrameIsCutToIt) {
    // a huge picture with a rectangle far outside the frame writes only inside it
    draw(-100 << 16, -100 << 16, 40 * 65536, 300, SOLID, 0, 0, SS_ASPECT1 | SS_TOPLEFT | SS_NOVIEWCLIP,
         -5000, -5000, 5000, 5000);
    EXPECT_TRUE(frame.guards_intact());
    EXPECT_GT(frame.count(40), 0);
    draw(310 << 16, 195 << 16, 65536, 0, TEX, 0, 0, PLAIN | SS_NOVIEWCLIP, 0, 0, 400, 300);
    EXPECT_TRUE(frame.guards_intact());
    EXPECT_EQ(frame.get(319, 199), coord16(9, 4));
}

TEST_F(ScreenSprites, PixelModes) {
    frame.fill(50);
    struct modecase {
        uint32_t flags;
        uint8_t left, right;   // expected over screen colour 50: texel 255 on the left, 60 right
    };
    const modecase cases[] = {
        {SS_ASPECT1 | SS_TOPLEFT, 50, 60},                                       // masked
        {SS_ASPECT1 | SS_TOPLEFT | SS_OPAQUE, 255, 60},                          // opaque: shade[255]
        {SS_ASPECT1 | SS_TOPLEFT | SS_TRANSLUCENT, 50, blend_of(50, 60)},        // blend(screen, new)
        {SS_ASPECT1 | SS_TOPLEFT | SS_TRANSLUCENT | SS_TRANSREVERSE, 50, blend_of(60, 50)},
        {SS_ASPECT1 | SS_TOPLEFT | SS_TRANSLUCENT | SS_OPAQUE, 50, blend_of(50, 60)},  // 0x1 wins over 0x40
    };
    for (const modecase& m : cases) {
        frame.fill(50);
        draw(0, 0, 65536, 0, HOLES, 0, 0, m.flags);
        EXPECT_EQ(frame.get(0, 0), m.left) << std::hex << m.flags;
        EXPECT_EQ(frame.get(1, 3), m.left) << std::hex << m.flags;
        EXPECT_EQ(frame.get(2, 0), m.right) << std::hex << m.flags;
        EXPECT_EQ(frame.get(3, 3), m.right) << std::hex << m.flags;
        EXPECT_EQ(frame.get(4, 0), 50);
    }
}

TEST_F(ScreenSprites, ShadesArePinnedAndPalettesFallBack) {
    struct shadecase {
        int32_t shade;
        uint8_t palette;
        uint8_t expect;   // for texel 40 of SOLID
    };
    const shadecase cases[] = {
        {0, 0, 40}, {5, 0, 45}, {31, 0, 71}, {200, 0, 71}, {100, 0, 71}, {-10, 0, 40},
        {3, 1, 203},   // palette 1's own tables
        {3, 7, 43},    // palette 7 has no tables: palette 0's
    };
    for (const shadecase& c : cases) {
        frame.fill(BG);
        draw(0, 0, 65536, 0, SOLID, c.shade, c.palette, PLAIN);
        EXPECT_EQ(frame.get(3, 3), c.expect) << (int)c.shade << " pal " << (int)c.palette;
    }
}

TEST_F(ScreenSprites, BadTilesDrawNothing) {
    tiles.set(104, 0, 8, coord16);
    const int16_t bad[] = {-1, 9216, 32000, 104, 105 /* never set */};
    for (int16_t t : bad) draw(0, 0, 65536, 0, t, 0, 0, PLAIN);
    EXPECT_EQ(frame.count(BG), frame.w * frame.h);
}

TEST_F(ScreenSprites, AnimatedTileShowsItsFrame) {
    tiles.uniform(SOLID + 1, 8, 8, 41);
    tiles.uniform(SOLID + 2, 8, 8, 42);
    tileanim[SOLID] = 0x80 | 2;   // forward, 2 frames, speed 0
    int frame_of_clock[3] = {40, 41, 42};
    for (int clock = 0; clock < 3; clock++) {
        animclock = clock;
        frame.fill(BG);
        draw(0, 0, 65536, 0, SOLID, 0, 0, PLAIN);
        EXPECT_EQ(frame.get(0, 0), frame_of_clock[clock]) << clock;
    }
    // a frame beyond the last tile keeps the base tile
    tiles.uniform(9215, 8, 8, 90);
    tileanim[9215] = 0x80 | 5;
    animclock = 3;
    draw(0, 0, 65536, 0, 9215, 0, 0, PLAIN);
    EXPECT_EQ(frame.get(0, 0), 90);
    animclock = 0;
}

TEST_F(ScreenSprites, ViewColumnLimitsApplyUnlessFlag8) {
    set_view_window(40, 30, 79, 69);
    draw(30 << 16, 20 << 16, 65536, 0, TEX, 0, 0, PLAIN);
    int x1, y1, x2, y2;
    ASSERT_TRUE(frame.bbox(BG, x1, y1, x2, y2));
    EXPECT_EQ(x1, 40); EXPECT_EQ(y1, 30); EXPECT_EQ(x2, 45); EXPECT_EQ(y2, 35);
    frame.fill(BG);
    draw(30 << 16, 20 << 16, 65536, 0, TEX, 0, 0, PLAIN | SS_NOVIEWCLIP);
    ASSERT_TRUE(frame.bbox(BG, x1, y1, x2, y2));
    EXPECT_EQ(x1, 30); EXPECT_EQ(y1, 20);
}

TEST_F(ScreenSprites, DesignSpaceMatchesTheScreenAt320x200) {
    // full-screen design space with the fixed 1:1 pair: design pixels are screen pixels
    draw(10 << 16, 20 << 16, 65536, 0, TEX, 0, 0, SS_DESIGNSPACE | SS_NOVIEWCLIP | PLAIN);
    for (int u = 0; u < 16; u++)
        for (int v = 0; v < 16; v++) ASSERT_EQ(frame.get(10 + u, 20 + v), coord16(u, v)) << u << "," << v;
}

TEST_F(ScreenSprites, DesignSpaceFillsLargerScreens) {
    struct sizecase {
        int w, h;
        uint32_t flags;
    };
    // a 32 x 20 tile zoomed by 10 is the whole 320 x 200 design space
    tiles.uniform(110, 32, 20, 77);
    const sizecase cases[] = {
        {640, 480, SS_DESIGNSPACE},                                   // the view window, default aspect
        {640, 480, SS_DESIGNSPACE | SS_NOVIEWCLIP},                   // the whole screen
        {640, 400, SS_DESIGNSPACE | SS_NOVIEWCLIP | SS_ASPECT1},      // fixed aspect onto a 16:10 screen
        {320, 200, SS_DESIGNSPACE | SS_NOVIEWCLIP | SS_ASPECT1},
    };
    for (const sizecase& c : cases) {
        frame.bind(c.w, c.h, BG);
        draw(0, 0, 10 * 65536, 0, 110, 0, 0, c.flags | SS_TOPLEFT | SS_OPAQUE);
        EXPECT_EQ(frame.count(77), c.w * c.h) << c.w << "x" << c.h << " flags " << std::hex << c.flags;
    }
}

TEST_F(ScreenSprites, ClipQuadKeepsThePartInside) {
    const int32_t sq[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; i++) { screenquadx[i] = sq[i][0]; screenquady[i] = sq[i][1]; }
    EXPECT_EQ(clip_quad_to_rect(-5, -5, 20, 20), 4);
    for (int i = 0; i < 4; i++) { screenquadx[i] = sq[i][0]; screenquady[i] = sq[i][1]; }
    EXPECT_EQ(clip_quad_to_rect(5, 5, 20, 20), 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_GE(screenquadx[i], 5);
        EXPECT_GE(screenquady[i], 5);
    }
    for (int i = 0; i < 4; i++) { screenquadx[i] = sq[i][0]; screenquady[i] = sq[i][1]; }
    EXPECT_EQ(clip_quad_to_rect(20, 0, 30, 10), 0);
    // a diamond cut by a corner rectangle gains points
    const int32_t dm[4][2] = {{10, 0}, {20, 10}, {10, 20}, {0, 10}};
    for (int i = 0; i < 4; i++) { screenquadx[i] = dm[i][0]; screenquady[i] = dm[i][1]; }
    EXPECT_EQ(clip_quad_to_rect(2, 2, 18, 18), 8);
}

TEST_F(ScreenSprites, FinishFrameCountsAndMarksThePageShown) {
    const int32_t before = framecounter;
    pageshown = 0;
    finish_frame();
    EXPECT_EQ(framecounter, before + 1);
    EXPECT_EQ(pageshown, 1);
    EXPECT_GE(poll_count(), 1);
    clear_screen_sprite_queue();
}

}  // namespace
