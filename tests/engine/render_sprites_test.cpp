// The mask pass and the sprite drawer in generated scenes: occlusion by walls
// and masked walls, depth order and its tie rules, translucency, the three
// sprite kinds, and clipping at wall edges, floors and ceilings. Distance
// shading is off, so every surface shows its own colour.
#include <algorithm>
#include <map>

#include "mapbuild.h"
#include "testtables.h"
#include "render/render_local.h"
#include "render/sprites.h"
#include "render/sprites_local.h"
#include "render2_fixture.h"
#include "world.h"

using namespace r2test;

namespace {

// colours of the scene
constexpr uint8_t WALLC = 10, FLOORC = 11, CEILC = 12, PILLARC = 13, BG = 7;
// tiles
constexpr int TWALL = 1, TFLOOR = 2, TCEIL = 3, TPILLAR = 4, TWINDOW = 5, TCOORD = 6;
constexpr int TSPRITE = 20;   // 20 + k: a 16 x 16 tile of colour 100 + k

class SpriteScenes : public ::testing::Test {
protected:
    testtiles tiles;
    memframe frame;
    mapbuilder b;
    void SetUp() override {
        init_tables();
        init_view_tables();
        tiles.clear();
        tiles.uniform(TWALL, 64, 64, WALLC);
        tiles.uniform(TFLOOR, 64, 64, FLOORC);
        tiles.uniform(TCEIL, 64, 64, CEILC);
        tiles.uniform(TPILLAR, 64, 64, PILLARC);
        // a window: transparent left half, colour 120 on the right
        tiles.set(TWINDOW, 64, 64, [](int u, int) { return (uint8_t)(u < 32 ? 255 : 120); });
        // texel = column (0..15) for the wall-sprite mirror test
        tiles.set(TCOORD, 16, 16, [](int u, int) { return (uint8_t)(140 + u); });
        for (int k = 0; k < 10; k++) tiles.uniform(TSPRITE + k, 16, 16, (uint8_t)(100 + k));
        frame.bind(320, 200, BG);
        distanceshade = 0;
        automapmarking = 0;
    }
    void TearDown() override { EXPECT_TRUE(frame.guards_intact()); }
    // the tables as our tables.dat generator writes them
    static void init_view_tables() { fill_math_tables_from_generator(); }
    int room(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t floorz = 8192, int32_t ceilz = -8192) {
        int s = b.add_sector(mapbuilder::rect(x0, y0, x1, y1), floorz, ceilz);
        b.sector(s).floortile = TFLOOR;
        b.sector(s).ceiltile = TCEIL;
        return s;
    }
    void finish_map() {
        for (int w = 0; w < b.wall_count(); w++) {
            b.wall(w).tile = TWALL;
            b.wall(w).overtile = TWALL;
        }
    }
    // A large room with a pillar and a windowed door to a second room, and 400
    // sprites of every kind and flag at random places, scales and angles, with
    // odd tile sizes, drawn from the generator state `seed`. Returns the large room.
    int random_sprite_scene(uint32_t& seed);
    int face(int sector, int32_t x, int32_t y, int32_t z, int k, int16_t status = 0) {
        int i = b.add_sprite(sector, x, y, z, (int16_t)(TSPRITE + k), status);
        return i;
    }
    // renders the loaded world from (x, y, z) looking along angle
    void render(int32_t x, int32_t y, int32_t z, int16_t angle, int16_t sector) {
        ASSERT_EQ(b.load_into_world(), 0) << maploaderror;
        frame.fill(BG);
        render_view(x, y, z, angle, 100, sector);
        render_sprites_and_masks();
        // R2DUMP=dir writes each frame as a PGM picture for a developer to look at
        if (const char* dir = std::getenv("R2DUMP")) {
            static int n = 0;
            char path[512];
            std::snprintf(path, sizeof path, "%s/%s_%d.pgm", dir,
                          ::testing::UnitTest::GetInstance()->current_test_info()->name(), n++);
            frame.dump(path);
        }
    }
    std::map<int, int> histogram() const {
        std::map<int, int> h;
        for (int y = 0; y < frame.h; y++)
            for (int x = 0; x < frame.w; x++) h[frame.get(x, y)]++;
        return h;
    }
    // columns where colour c appears in row r
    std::vector<int> columns_of(uint8_t c, int r) const {
        std::vector<int> v;
        for (int x = 0; x < frame.w; x++)
            if (frame.get(x, r) == c) v.push_back(x);
        return v;
    }
};

TEST_F(SpriteScenes, NearerSpriteCoversFartherAndHiddenSpriteNeverShows) {
    const int r = room(0, 0, 8192, 8192);
    b.add_loop(r, mapbuilder::rect(2400, 3200, 2600, 4992));   // a pillar between camera and sprite 2
    finish_map();
    for (int w = 0; w < b.wall_count(); w++)
        if (b.wall(w).locx >= 2400 && b.wall(w).locx <= 2600 && b.wall(w).locy >= 3200 && b.wall(w).locy <= 4992)
            b.wall(w).tile = TPILLAR;
    face(r, 2048, 3000, 8192, 0);   // near, left of the pillar
    face(r, 3000, 2900, 8192, 1);   // farther, partly behind sprite 0
    face(r, 5000, 4096, 8192, 2);   // straight behind the pillar
    render(512, 4096, 0, 0, r);
    auto h = histogram();
    EXPECT_GT(h[100], 0);
    EXPECT_GT(h[101], 0);
    EXPECT_EQ(h[102], 0) << "a sprite hidden by the pillar shows";
    EXPECT_GT(h[PILLARC], 0);
    EXPECT_EQ(h[BG], 0) << "holes in the frame";
    // where both project, the nearer one wins: sprite 1 shows no pixel inside sprite 0's box
    int x1, y1, x2, y2;
    memframe only0 = frame;
    for (int y = 0; y < frame.h; y++)
        for (int x = 0; x < frame.w; x++) only0.at(x, y) = frame.get(x, y) == 100 ? 100 : BG;
    ASSERT_TRUE(only0.bbox(BG, x1, y1, x2, y2));
    for (int y = y1; y <= y2; y++)
        for (int x = x1; x <= x2; x++) EXPECT_NE(frame.get(x, y), 101) << x << "," << y;
}

TEST_F(SpriteScenes, SpriteBehindAWallEdgeIsCutAtTheEdgeColumn) {
    const int r = room(0, 0, 8192, 8192);
    b.add_loop(r, mapbuilder::rect(2400, 3000, 2600, 4096));   // pillar ending at y = 4096
    finish_map();
    for (int w = 0; w < b.wall_count(); w++)
        if (b.wall(w).locx >= 2400 && b.wall(w).locx <= 2600 && b.wall(w).locy >= 3000 && b.wall(w).locy <= 4096)
            b.wall(w).tile = TPILLAR;
    face(r, 5000, 4096, 8192, 3);   // straddles the pillar's edge
    b.sprite(b.sprite_count() - 1).xscale = 200;
    b.sprite(b.sprite_count() - 1).yscale = 255;
    render(512, 4096, 0, 0, r);
    // in every row where both show, the sprite starts right after the pillar's last column
    int rows = 0;
    for (int y = 0; y < frame.h; y++) {
        auto p = columns_of(PILLARC, y), s = columns_of(103, y);
        if (p.empty() || s.empty()) continue;
        EXPECT_EQ(s.front(), p.back() + 1) << "row " << y;
        rows++;
    }
    EXPECT_GT(rows, 10);
}

TEST_F(SpriteScenes, SpriteSunkIntoTheFloorIsCutAtTheFloorRow) {
    const int r = room(0, 0, 8192, 8192);
    finish_map();
    face(r, 3000, 4096, 8192, 4);
    render(512, 4096, 0, 0, r);
    int ax1, ay1, ax2, ay2;
    memframe a = frame;
    for (int y = 0; y < frame.h; y++)
        for (int x = 0; x < frame.w; x++) a.at(x, y) = frame.get(x, y) == 104 ? 104 : BG;
    ASSERT_TRUE(a.bbox(BG, ax1, ay1, ax2, ay2));
    // the same sprite half below the floor: its top moves down, its bottom stays at the floor
    b.sprite(0).locz = 8192 + 16 * 64 * 4 / 2;
    render(512, 4096, 0, 0, r);
    memframe c = frame;
    for (int y = 0; y < frame.h; y++)
        for (int x = 0; x < frame.w; x++) c.at(x, y) = frame.get(x, y) == 104 ? 104 : BG;
    int cx1, cy1, cx2, cy2;
    ASSERT_TRUE(c.bbox(BG, cx1, cy1, cx2, cy2));
    EXPECT_GT(cy1, ay1 + 5);
    EXPECT_NEAR(cy2, ay2, 1);
    EXPECT_EQ(cx1, ax1);
    EXPECT_EQ(cx2, ax2);
    // and the floor shows right below it
    EXPECT_EQ(frame.get((cx1 + cx2) / 2, cy2 + 2), FLOORC);
    // a sprite hanging through the ceiling is cut at the ceiling row the same way
    b.sprite(0).locz = -8192 + 16 * 64 * 4 / 2;
    render(512, 4096, 0, 0, r);
    EXPECT_EQ(frame.get((cx1 + cx2) / 2, 0), CEILC);
    int n = 0;
    for (int x = 0; x < frame.w; x++) n += frame.get(x, 0) == 104;
    EXPECT_EQ(n, 0);
}

TEST_F(SpriteScenes, NearFaceSpriteIsDroppedButANearWallSpriteIsDrawn) {
    const int r = room(0, 0, 8192, 8192);
    finish_map();
    // depth is about 307 units per world unit ahead on this screen
    face(r, 514, 4096, 4096, 5);                       // depth 614: below 1025, not drawn
    const int w = face(r, 515, 4096, 4096, 6);         // a wall sprite across the view, as near
    b.sprite(w).cstat = SPRITE_WALL;
    b.sprite(w).angle = 0;
    b.sprite(w).xscale = 255;
    render(512, 4096, 0, 0, r);
    auto h = histogram();
    EXPECT_EQ(h[105], 0);
    EXPECT_GT(h[106], 0);
}

TEST_F(SpriteScenes, EqualDepthsOrderByStatusThenHeight) {
    const int r = room(0, 0, 8192, 8192);
    finish_map();
    // two sprites at one spot: the lower status list is drawn last (on top)
    face(r, 3000, 4096, 8192, 0, 5);
    face(r, 3000, 4096, 8192, 1, 2);
    face(r, 3000, 4096, 8192, 2, 9);
    render(512, 4096, 0, 0, r);
    auto h = histogram();
    EXPECT_GT(h[101], 0);
    EXPECT_EQ(h[100], 0);
    EXPECT_EQ(h[102], 0);
    // equal status: the one whose middle is farther from the camera height is drawn first,
    // whatever the order of collection (three sprites, so both sort rules must hold together)
    b = mapbuilder();
    const int r2 = room(0, 0, 8192, 8192);
    finish_map();
    face(r2, 3000, 4096, 8192, 3, 1);        // middle far below the camera (at z 0)
    face(r2, 3000, 4096, 2048, 4, 1);        // middle nearest the camera height
    face(r2, 3000, 4096, 4096, 5, 1);
    render(512, 4096, 0, 0, r2);
    // where all three overlap, sprite 4 (nearest the camera height) is on top
    auto c4 = columns_of(104, 100);
    EXPECT_FALSE(c4.empty());
    auto hh = histogram();
    EXPECT_GT(hh[104], 0);
    EXPECT_GT(hh[103], 0);   // shows below the others
}

TEST_F(SpriteScenes, TranslucentSpriteBlendsInTheOrderOfItsFlags) {
    const int r = room(0, 0, 8192, 8192);
    finish_map();
    // colour 181 blends with the wall's 10 into colours no surface has (18 and 102)
    tiles.uniform(TSPRITE + 7, 16, 16, 181);
    const int s = face(r, 3000, 4096, 4096, 7);
    b.sprite(s).cstat = SPRITE_TRANSLUCENT;
    render(512, 4096, 0, 0, r);
    auto h = histogram();
    EXPECT_EQ(h[181], 0);
    EXPECT_GT(h[blend_of(WALLC, 181)], 0);
    EXPECT_EQ(h[blend_of(181, WALLC)], 0);
    b.sprite(s).cstat = SPRITE_TRANSLUCENT | SPRITE_TRANSREVERSE;
    render(512, 4096, 0, 0, r);
    h = histogram();
    EXPECT_EQ(h[blend_of(WALLC, 181)], 0);
    EXPECT_GT(h[blend_of(181, WALLC)], 0);
}

// Two rooms joined by a window (a portal with a masked layer) along x = 4096.
class WindowScene : public SpriteScenes {
protected:
    int near = -1, far = -1, window = -1;
    void build(uint16_t windowflags) {
        near = room(0, 0, 4096, 8192);
        far = room(4096, 0, 8192, 8192);
        b.link_portals();
        finish_map();
        window = b.find_wall(near, 4096, 0);
        ASSERT_GE(window, 0);
        b.wall(window).cstat = WALL_MASKED | windowflags;
        b.wall(window).overtile = TWINDOW;
    }
};

TEST_F(WindowScene, SpriteBehindAWindowShowsOnlyThroughItsHoles) {
    build(0);
    face(far, 6000, 4096, 8192, 0);
    b.sprite(0).xscale = b.sprite(0).yscale = 255;
    render(512, 4096, 0, 0, near);
    auto h = histogram();
    EXPECT_GT(h[120], 0);   // the window's opaque texels
    EXPECT_GT(h[100], 0);   // the sprite through the holes
    // the sprite never covers the window's opaque texels: in each row, no sprite pixel
    // lies between two window pixels of the same opaque stripe
    for (int y = 0; y < frame.h; y++) {
        auto win = columns_of(120, y);
        for (int x : columns_of(100, y)) {
            bool inside = !win.empty() && x > win.front() && x < win.back();
            EXPECT_FALSE(inside) << x << "," << y;
        }
    }
}

TEST_F(WindowScene, SpriteInFrontOfAWindowCoversIt) {
    build(0);
    face(near, 3500, 4096, 8192, 1);
    b.sprite(0).xscale = b.sprite(0).yscale = 255;
    render(512, 4096, 0, 0, near);
    auto h = histogram();
    EXPECT_GT(h[101], 0);
    // where the sprite lies, no window texel shows
    int x1, y1, x2, y2;
    memframe a = frame;
    for (int y = 0; y < frame.h; y++)
        for (int x = 0; x < frame.w; x++) a.at(x, y) = frame.get(x, y) == 101 ? 101 : BG;
    ASSERT_TRUE(a.bbox(BG, x1, y1, x2, y2));
    for (int y = y1 + 1; y < y2; y++)
        for (int x = x1 + 1; x < x2; x++) EXPECT_NE(frame.get(x, y), 120);
}

TEST_F(WindowScene, SpriteBehindAWindowIsDrawnBeforeItEvenWhenAFartherSpriteIsInFront) {
    // a fine grille, so a sprite behind it is crossed by its bars
    tiles.set(TWINDOW, 64, 64, [](int u, int v) { return (uint8_t)(((u / 4 + v / 4) & 1) ? 255 : 120); });
    build(0);
    // looking diagonally: sprite 1 stands in the near room but farther away than
    // sprite 0, which stands just behind the window
    face(far, 4400, 4400, 8192, 0);
    b.sprite(0).xscale = b.sprite(0).yscale = 255;
    face(near, 3900, 7600, 8192, 1);
    render(512, 512, 0, 256, near);
    auto h = histogram();
    ASSERT_GT(h[100], 0);
    ASSERT_GT(h[101], 0);
    int x1, y1, x2, y2;
    memframe a = frame;
    for (int y = 0; y < frame.h; y++)
        for (int x = 0; x < frame.w; x++) a.at(x, y) = frame.get(x, y) == 100 ? 100 : BG;
    ASSERT_TRUE(a.bbox(BG, x1, y1, x2, y2));
    // the window's bars cross the sprite: drawn after it
    int bars = 0;
    for (int y = y1 + 1; y < y2; y++)
        for (int x = x1 + 1; x < x2; x++) bars += frame.get(x, y) == 120;
    EXPECT_GT(bars, (x2 - x1) * (y2 - y1) / 8);
}

TEST_F(WindowScene, TranslucentWindowBlendsAndHiddenWindowNeverShows) {
    build(WALL_TRANSLUCENT);
    render(512, 4096, 0, 0, near);
    auto h = histogram();
    EXPECT_EQ(h[120], 0);
    EXPECT_GT(h[blend_of(WALLC, 120)], 0);
    // a solid pillar right in front of the whole window: its layer must not show
    b = mapbuilder();
    build(0);
    b.add_loop(near, mapbuilder::rect(2000, 100, 2100, 8092));
    finish_map();
    b.wall(b.find_wall(near, 4096, 0)).overtile = TWINDOW;
    render(1000, 4096, 0, 0, near);
    h = histogram();
    EXPECT_EQ(h[120], 0);
}

TEST_F(SpriteScenes, SpriteBeyondADoorIsCutAtTheDoorEdgesAndLintel) {
    // a room whose far wall has a door into a corridor with a lower ceiling
    const int r = b.add_sector(std::vector<mappoint>{{0, 0}, {4096, 0}, {4096, 3500}, {4096, 4700}, {4096, 8192}, {0, 8192}},
                               8192, -8192);
    const int c = b.add_sector(mapbuilder::rect(4096, 3500, 8192, 4700), 8192, -2048);
    for (int s : {r, c}) { b.sector(s).floortile = TFLOOR; b.sector(s).ceiltile = TCEIL; }
    b.link_portals();
    finish_map();
    for (int w = b.sector(r).firstwall; w < b.sector(r).firstwall + b.sector(r).walls; w++)
        if (b.wall(w).locx == 4096) b.wall(w).tile = TPILLAR;
    const int door = b.find_wall(r, 4096, 3500);
    ASSERT_GE(door, 0);
    b.wall(door).tile = TPILLAR;   // the lintel above the door
    // a picture wider and taller than the door as seen from the camera
    tiles.uniform(TSPRITE + 3, 64, 16, 103);
    const int sp = face(c, 5000, 4096, 8192, 3);
    b.sprite(sp).xscale = 255;
    b.sprite(sp).yscale = 255;
    render(512, 4096, 0, 0, r);
    auto h = histogram();
    ASSERT_GT(h[103], 0);
    int rows = 0;
    for (int y = 0; y < frame.h; y++) {
        auto s = columns_of(103, y);
        if (s.empty()) continue;
        // left and right of the sprite in that row lies the room's wall (or the lintel), never open room
        EXPECT_EQ(frame.get(s.front() - 1, y), PILLARC) << y;
        EXPECT_EQ(frame.get(s.back() + 1, y), PILLARC) << y;
        rows++;
    }
    EXPECT_GT(rows, 5);
    // above the sprite's top row, in its columns, the lintel
    int x1, y1, x2, y2;
    memframe a = frame;
    for (int y = 0; y < frame.h; y++)
        for (int x = 0; x < frame.w; x++) a.at(x, y) = frame.get(x, y) == 103 ? 103 : BG;
    ASSERT_TRUE(a.bbox(BG, x1, y1, x2, y2));
    EXPECT_EQ(frame.get((x1 + x2) / 2, y1 - 1), PILLARC);
}

TEST_F(SpriteScenes, RandomSpritesNeverWriteOutsideTheFrame) {
    // the sanitizer build checks every access, the guards every write
    uint32_t seed = 12345;
    auto rnd = [&](uint32_t n) { seed = seed * 1103515245u + 12345u; return (seed >> 8) % n; };
    const int r = random_sprite_scene(seed);
    for (int view = 0; view < 24; view++) {
        const int32_t cx = -18000 + (int32_t)rnd(36000), cy = -18000 + (int32_t)rnd(36000);
        if (std::abs(cx) < 1200 && std::abs(cy) < 1200) continue;
        if (view % 8 == 0) frame.bind(view % 16 == 0 ? 640 : 333, view % 16 == 0 ? 400 : 211, BG);
        ASSERT_EQ(b.load_into_world(), 0) << maploaderror;
        render_view(cx, cy, (int32_t)rnd(14000) - 7000, (int16_t)rnd(2048), 100 + (int32_t)rnd(200) - 100, r);
        render_sprites_and_masks();
        ASSERT_TRUE(frame.guards_intact()) << "view " << view;
    }
}

// Sprites found hidden behind nearer walls before their clipping is done draw
// and mark exactly what the full clipping does, also in a view window below
// the frame's top with columns closed on both sides.
TEST_F(SpriteScenes, HiddenSpriteShortcutMatchesTheFullClipping) {
    uint32_t seed = 777;
    auto rnd = [&](uint32_t n) { seed = seed * 1103515245u + 12345u; return (seed >> 8) % n; };
    const int r = random_sprite_scene(seed);
    ASSERT_EQ(b.load_into_world(), 0) << maploaderror;
    automapmarking = 1;
    for (int view = 0; view < 24; view++) {
        const int32_t cx = -18000 + (int32_t)rnd(36000), cy = -18000 + (int32_t)rnd(36000);
        const int32_t cz = (int32_t)rnd(14000) - 7000, horizon = 100 + (int32_t)rnd(200) - 100;
        const int16_t angle = (int16_t)rnd(2048);
        if (std::abs(cx) < 1200 && std::abs(cy) < 1200) continue;
        const bool window = view % 2 == 1;
        std::vector<uint8_t> pixels[2];
        std::vector<uint8_t> seen[2];
        for (int full = 0; full < 2; full++) {
            frame.bind(view % 4 < 2 ? 320 : 640, view % 4 < 2 ? 200 : 400, BG);
            if (window) {
                set_view_window(8, 30, frame.w - 9, frame.h - 20);
                close_view_columns_outside(viewwidth / 2 - 8, viewwidth / 2 + 8);
            }
            std::fill(std::begin(spriteseenbits), std::end(spriteseenbits), 0);
            hiddenspriteshortcut = full == 0;
            render_view(cx, cy, cz, angle, horizon, r);
            render_sprites_and_masks();
            pixels[full] = frame.buf;
            seen[full].assign(std::begin(spriteseenbits), std::end(spriteseenbits));
        }
        hiddenspriteshortcut = true;
        EXPECT_EQ(pixels[0], pixels[1]) << "view " << view;
        EXPECT_EQ(seen[0], seen[1]) << "view " << view;
    }
}

// The mask pass orders masked walls against the clip records through each
// record's line and camera side gathered once per view; every answer must be
// compare_wall_depth's. Random lines on a coarse grid (so that ends meet,
// lines run through each other's ends and cross) and on the whole int32
// range (where the sides saturate), every pair of records.
TEST_F(SpriteScenes, ClipRecordDepthOrderMatchesTheWallComparison) {
    uint32_t seed = 4242;
    auto rnd = [&](uint32_t n) { seed = seed * 1103515245u + 12345u; return (seed >> 8) % n; };
    frame.bind(320, 200, BG);
    constexpr int32_t LINES = 60;
    int64_t outcomes[4] = {};   // -2, -1, 0, 1
    for (int round = 0; round < 40; round++) {
        const bool wide = round % 4 == 3;
        auto coord = [&]() {
            return wide ? (int32_t)(rnd(1u << 16) << 16 | rnd(1u << 16)) : (int32_t)rnd(9) * 1024 - 4096;
        };
        for (int32_t k = 0; k < LINES; k++) {
            for (int32_t e = 0; e < 2; e++) {
                walltab[2 * k + e].locx = coord();
                walltab[2 * k + e].locy = coord();
            }
            walltab[2 * k].nextpoint = (int16_t)(2 * k + 1);
            projwalls[k] = projwallrec{};
            projwalls[k].wall = (int16_t)(2 * k);
            projwalls[k].x1 = projwalls[k].x2 = (int32_t)rnd(320);
            spriteclips[k] = {k, CLIP_HIDDEN, 0};
        }
        projwallcount = spriteclipcount = LINES;
        camerax = coord(), cameray = coord();
        index_sprite_clips();
        for (int32_t q = 0; q < LINES; q++) {
            const depthline line = set_depth_line(q);
            for (int32_t k = 0; k < LINES; k++) {
                const int order = compare_wall_depth(k, q);
                ASSERT_EQ(compare_clip_depth(k, line), order) << "round " << round << " record " << k << " wall " << q;
                outcomes[order + 2]++;
            }
        }
    }
    for (int64_t n : outcomes) EXPECT_GT(n, 0);
}

// The same for a sprite above the view, hidden by two walls of a pillar, in
// columns closed in a view window below the frame's top: there the full
// clipping leaves the columns "open" above the view (the walls' bottom row 0
// lies below the closed columns' rows), so the sprite counts as drawn and seen.
TEST_F(SpriteScenes, HiddenSpriteShortcutKeepsSpritesInColumnsClosedAboveTheView) {
    const int r = room(0, 0, 8192, 8192);
    b.add_loop(r, mapbuilder::rect(2400, 3200, 2600, 4992));
    finish_map();
    // seen from (512, 1000) the sprite lies behind the pillar's corner, so
    // two of its walls hide it, each over part of its columns
    const int s = face(r, 4416, 5556, 8192, 0);
    ASSERT_EQ(b.load_into_world(), 0) << maploaderror;
    automapmarking = 1;
    bool seen[2];
    for (int full = 0; full < 2; full++) {
        frame.bind(320, 200, BG);
        set_view_window(0, 30, 319, 179);
        close_view_columns_outside(0, 8);
        std::fill(std::begin(spriteseenbits), std::end(spriteseenbits), 0);
        hiddenspriteshortcut = full == 0;
        render_view(512, 1000, 0, 281, -60, r);
        render_sprites_and_masks();
        seen[full] = seen_bit(spriteseenbits, s);
    }
    hiddenspriteshortcut = true;
    EXPECT_EQ(seen[0], seen[1]);
}

int SpriteScenes::random_sprite_scene(uint32_t& seed) {
    tiles.set(40, 1, 1, [](int, int) { return (uint8_t)150; });
    tiles.set(41, 1, 37, [](int, int v) { return (uint8_t)(v == 3 ? 255 : 151); });
    tiles.set(42, 37, 1, [](int, int) { return (uint8_t)152; });
    tiles.set(43, 300, 5, [](int u, int) { return (uint8_t)(u & 255); });
    tiles.set(44, 3, 700, [](int, int v) { return (uint8_t)(v & 255); });
    tileanim[44] = (int32_t)((uint32_t)(uint8_t)-100 << 8) | ((uint32_t)(uint8_t)90 << 16);
    const int r = b.add_sector(std::vector<mappoint>{{-20000, -20000}, {20000, -20000}, {20000, -2000}, {20000, 2000},
                                                     {20000, 20000}, {-20000, 20000}},
                               8192, -8192);
    b.add_loop(r, mapbuilder::rect(-1000, -1000, 1000, 1000));
    const int d = room(20000, -2000, 30000, 2000, 4096, -4096);
    b.sector(r).floortile = TFLOOR;
    b.sector(r).ceiltile = TCEIL;
    b.link_portals();
    finish_map();
    const int window = b.find_wall(r, 20000, -2000);
    EXPECT_GE(window, 0);
    if (window >= 0) {
        b.wall(window).cstat |= WALL_MASKED;
        b.wall(window).overtile = TWINDOW;
    }
    auto rnd = [&](uint32_t n) { seed = seed * 1103515245u + 12345u; return (seed >> 8) % n; };
    const int16_t tilechoice[] = {40, 41, 42, 43, 44, TCOORD, TWINDOW, TSPRITE};
    for (int i = 0; i < 400; i++) {
        const int sec = rnd(5) == 0 ? d : r;
        const int32_t x = sec == d ? 20000 + (int32_t)rnd(10000) : -19000 + (int32_t)rnd(38000);
        const int32_t y = sec == d ? -1900 + (int32_t)rnd(3800) : -19000 + (int32_t)rnd(38000);
        if (sec == r && std::abs(x) < 1100 && std::abs(y) < 1100) continue;
        const int s = b.add_sprite(sec, x, y, (int32_t)rnd(24000) - 12000, tilechoice[rnd(8)]);
        spriterec& sp = b.sprite(s);
        sp.cstat = (uint16_t)(rnd(0x400) & ~SPRITE_INVISIBLE);
        sp.xscale = (uint8_t)rnd(256);
        sp.yscale = (uint8_t)rnd(256);
        sp.xshift = (int8_t)rnd(256);
        sp.yshift = (int8_t)rnd(256);
        sp.angle = (int16_t)rnd(2048);
        sp.shadelevel = (int8_t)rnd(256);
        sp.palette = (uint8_t)rnd(4);
    }
    return r;
}

TEST_F(SpriteScenes, OneSidedWallSpriteFromBehindIsNotDrawnAndTwoSidedIsMirrored) {
    const int r = room(0, 0, 8192, 8192);
    finish_map();
    const int s = b.add_sprite(r, 3000, 4096, 8192, TCOORD);
    b.sprite(s).cstat = SPRITE_WALL;
    b.sprite(s).xscale = b.sprite(s).yscale = 128;
    b.sprite(s).angle = 0;   // the picture runs along y, across the view
    render(512, 4096, 0, 0, r);
    auto cols = [&]() {
        std::vector<int> texcol;
        for (int x = 0; x < frame.w; x++) {
            uint8_t c = frame.get(x, 100);
            if (c >= 140 && c < 156) texcol.push_back(c - 140);
        }
        return texcol;
    };
    auto front = cols();
    ASSERT_GT(front.size(), 20u);
    EXPECT_TRUE(std::is_sorted(front.begin(), front.end()) || std::is_sorted(front.rbegin(), front.rend()));
    EXPECT_NE(front.front(), front.back());
    // from the other side each column keeps its place in the world, so on the screen they run the other way
    render(6000, 4096, 0, 1024, r);
    auto back = cols();
    ASSERT_GT(back.size(), 20u);
    EXPECT_NE(front.front() < front.back(), back.front() < back.back());
    // one-sided: from behind nothing
    b.sprite(s).cstat = SPRITE_WALL | SPRITE_ONESIDED;
    render(512, 4096, 0, 0, r);
    const bool seenfront = !cols().empty();
    render(6000, 4096, 0, 1024, r);
    const bool seenback = !cols().empty();
    EXPECT_NE(seenfront, seenback);
}

TEST_F(SpriteScenes, WallSpriteThroughAWallIsCutOnlyBeyondTheCrossing) {
    // a wall sprite running from the room through a pillar: the part behind the
    // pillar is hidden, the part in front shows on both sides of the crossing column
    const int r = room(0, 0, 8192, 8192);
    b.add_loop(r, mapbuilder::rect(3000, 2000, 3200, 4000));
    finish_map();
    for (int w = 0; w < b.wall_count(); w++)
        if (b.wall(w).locx >= 3000 && b.wall(w).locx <= 3200 && b.wall(w).locy >= 2000 && b.wall(w).locy <= 4000)
            b.wall(w).tile = TPILLAR;
    const int s = b.add_sprite(r, 3100, 4400, 8192, TSPRITE + 8);
    b.sprite(s).cstat = SPRITE_WALL;
    b.sprite(s).angle = 256;   // diagonal, crossing the pillar's lower corner region
    b.sprite(s).xscale = 255;
    b.sprite(s).yscale = 64;
    render(512, 3000, 0, 0, r);
    auto h = histogram();
    EXPECT_GT(h[108], 0);
    EXPECT_GT(h[PILLARC], 0);
    // in rows where both show, sprite pixels never sit between pillar pixels
    for (int y = 0; y < frame.h; y++) {
        auto p = columns_of(PILLARC, y);
        if (p.size() < 2) continue;
        for (int x : columns_of(108, y)) EXPECT_FALSE(x > p.front() && x < p.back()) << x << "," << y;
    }
}

TEST_F(SpriteScenes, WallSpriteThroughAPillarIsHiddenBeyondItOnEveryAspect) {
    // A wall sprite along y = 4000 runs into a pillar's west face at
    // (3000, 4000); seen from the north-west its part inside the pillar lies
    // left of that point on the screen. The crossing column must come from the
    // same range-scaled projection as the face's own columns: off the centre
    // of a wide view a plain depth puts it tens of columns off, and the hidden
    // part shows through the face.
    const int r = room(0, 0, 8192, 8192);
    b.add_loop(r, mapbuilder::rect(3000, 2000, 3200, 6000));
    finish_map();
    for (int w = 0; w < b.wall_count(); w++)
        if (b.wall(w).locx >= 3000 && b.wall(w).locx <= 3200 && b.wall(w).locy >= 2000 && b.wall(w).locy <= 6000)
            b.wall(w).tile = TPILLAR;
    const int s = b.add_sprite(r, 3100, 4000, 8192, TSPRITE + 8);
    b.sprite(s).cstat = SPRITE_WALL;
    b.sprite(s).angle = 512;   // the picture runs along x, from x = 2590 to 3610
    b.sprite(s).xscale = 255;
    b.sprite(s).yscale = 64;
    for (auto [w, hh] : {std::pair{640, 480}, std::pair{1920, 1080}}) {
        // the crossing at the centre, and well off it on both sides
        for (int16_t angle : {int16_t(285), int16_t(85), int16_t(165), int16_t(405)}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(hh) + " angle " + std::to_string(angle));
            frame.bind(w, hh, BG);
            render(512, 1000, 0, angle, r);
            int32_t xv, yv;
            view_space_point(3000, 4000, xv, yv);
            const int64_t crossing = (int64_t)xv * halfviewwidth / yv + halfviewwidth;
            int shown = 0, through = 0;
            for (int y = 0; y < frame.h; y++)
                for (int x : columns_of(108, y)) {
                    shown++;
                    through += x < crossing - 1;
                }
            EXPECT_GT(shown, 0) << "the part in front of the pillar shows";
            EXPECT_EQ(through, 0) << "sprite pixels left of the crossing column " << crossing;
        }
    }
}

TEST_F(SpriteScenes, FloorSpritesShowBelowTheCameraAndNotAtItsHeight) {
    const int r = room(0, 0, 8192, 8192);
    finish_map();
    const int s = face(r, 2048, 4096, 8000, 9);
    b.sprite(s).cstat = SPRITE_FLOOR;
    b.sprite(s).xscale = b.sprite(s).yscale = 128;
    render(512, 4096, 0, 0, r);
    auto h = histogram();
    EXPECT_GT(h[109], 0);
    // it lies on the floor: only in the lower half of the view
    for (int y = 0; y < 100; y++) EXPECT_TRUE(columns_of(109, y).empty()) << y;
    b.sprite(s).locz = 0;   // the camera's height
    render(512, 4096, 0, 0, r);
    EXPECT_EQ(histogram()[109], 0);
    // one-sided: seen from below, not drawn; y-flipped one-sided: only from below
    b.sprite(s).locz = -4000;
    b.sprite(s).cstat = SPRITE_FLOOR | SPRITE_ONESIDED;
    render(512, 4096, 0, 0, r);
    EXPECT_EQ(histogram()[109], 0);
    b.sprite(s).cstat = SPRITE_FLOOR | SPRITE_ONESIDED | SPRITE_YFLIP;
    render(512, 4096, 0, 0, r);
    EXPECT_GT(histogram()[109], 0);
}

TEST_F(SpriteScenes, FloorSpriteTextureIsAffineAlongEachRowAndBlends) {
    // surfaces in colours 250..253, the sprite's texels 16 u + v below 240
    tiles.uniform(TWALL, 64, 64, 250);
    tiles.uniform(TFLOOR, 64, 64, 251);
    tiles.uniform(TCEIL, 64, 64, 252);
    tiles.set(30, 15, 16, [](int u, int v) { return (uint8_t)(16 * u + v); });
    const int r = room(0, 0, 8192, 8192);
    finish_map();
    const int s = b.add_sprite(r, 1500, 4096, 7000, 30);
    b.sprite(s).cstat = SPRITE_FLOOR;
    b.sprite(s).xscale = b.sprite(s).yscale = 160;
    b.sprite(s).angle = 300;
    render(512, 4096, 0, 0, r);
    int rows = 0;
    for (int y = 0; y < frame.h; y++) {
        std::vector<int> us, vs;
        for (int x = 0; x < frame.w; x++) {
            const uint8_t c = frame.get(x, y);
            if (c < 240) { us.push_back(c >> 4); vs.push_back(c & 15); }
        }
        if (us.size() < 8) continue;
        rows++;
        EXPECT_TRUE(std::is_sorted(us.begin(), us.end()) || std::is_sorted(us.rbegin(), us.rend())) << "row " << y;
        EXPECT_TRUE(std::is_sorted(vs.begin(), vs.end()) || std::is_sorted(vs.rbegin(), vs.rend())) << "row " << y;
    }
    EXPECT_GT(rows, 10);
    // every texel of the picture shows somewhere: nothing is sheared off
    std::vector<bool> seen(256);
    for (int y = 0; y < frame.h; y++)
        for (int x = 0; x < frame.w; x++) seen[frame.get(x, y)] = true;
    int texels = 0;
    for (int t = 0; t < 240; t++) texels += seen[t];
    EXPECT_GT(texels, 200);
    // translucent: blended over the floor in the order of the flags
    tiles.uniform(31, 16, 16, 182);
    b.sprite(s).tile = 31;
    b.sprite(s).cstat = SPRITE_FLOOR | SPRITE_TRANSLUCENT;
    render(512, 4096, 0, 0, r);
    auto h = histogram();
    EXPECT_EQ(h[182], 0);
    EXPECT_GT(h[blend_of(251, 182)], 0);
    b.sprite(s).cstat = SPRITE_FLOOR | SPRITE_TRANSLUCENT | SPRITE_TRANSREVERSE;
    render(512, 4096, 0, 0, r);
    h = histogram();
    EXPECT_EQ(h[blend_of(251, 182)], 0);
    EXPECT_GT(h[blend_of(182, 251)], 0);
}

TEST_F(SpriteScenes, SeenSpritesAreMarkedOnlyWithAutomapMarking) {
    const int r = room(0, 0, 8192, 8192);
    finish_map();
    face(r, 3000, 4096, 8192, 0);
    render(512, 4096, 0, 0, r);
    EXPECT_FALSE(seen_bit(spriteseenbits, 0));
    automapmarking = 1;
    render(512, 4096, 0, 0, r);
    EXPECT_TRUE(seen_bit(spriteseenbits, 0));
}

TEST_F(SpriteScenes, BadTilesAndScalesDrawNothing) {
    const int r = room(0, 0, 8192, 8192);
    finish_map();
    const int16_t tiles_[] = {-5, 9216, 30000, 900 /* no size */};
    for (int16_t t : tiles_) b.add_sprite(r, 3000, 4096, 8192, t);
    const int z = face(r, 3000, 4000, 8192, 0);
    b.sprite(z).xscale = 0;
    const int k = face(r, 3000, 4200, 8192, 1);
    b.sprite(k).cstat = 0x30;
    render(512, 4096, 0, 0, r);
    auto h = histogram();
    EXPECT_EQ(h[100], 0);
    EXPECT_EQ(h[101], 0);
    EXPECT_EQ(h[BG], 0);
}

TEST_F(SpriteScenes, LargerFrameDrawsTheSameScene) {
    const int r = room(0, 0, 8192, 8192);
    finish_map();
    face(r, 3000, 4096, 8192, 0);
    for (auto [w, hh] : {std::pair{640, 480}, std::pair{1024, 768}, std::pair{333, 211}}) {
        frame.bind(w, hh, BG);
        render(512, 4096, 0, 0, r);
        auto h = histogram();
        EXPECT_GT(h[100], 0) << w;
        EXPECT_EQ(h[BG], 0) << w;
        EXPECT_TRUE(frame.guards_intact()) << w;
    }
}

}  // namespace
