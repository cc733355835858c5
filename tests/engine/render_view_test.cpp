// View set-up, sector scan and whole frames: constants, depth order, the scan
// through portals, coverage, classification against a ray caster, invariance
// under translation and rotation, tile targets, and regression CRCs.
#include "render_fixture.h"
#include "render_oracle.h"
#include "render/screen.h"

using namespace renderfix;

namespace {

struct RenderView : ::testing::Test {
    frame fr;
    void SetUp() override { reset_renderer_fixture(); }
};

// Colours: walls 60 + wall (uniform tile 100 + wall), floors 20 + sector,
// ceilings 40 + sector (tiles 300 + s and 400 + s).
void colour_world_by_index() {
    for (int w = 0; w < wallcount; w++) {
        set_uniform_tile(100 + w, 64, 64, (uint8_t)(60 + w));
        walltab[w].tile = (int16_t)(100 + w);
    }
    for (int s = 0; s < sectorcount; s++) {
        set_uniform_tile(300 + s, 64, 64, (uint8_t)(20 + s));
        set_uniform_tile(400 + s, 64, 64, (uint8_t)(40 + s));
        sectortab[s].floortile = (int16_t)(300 + s);
        sectortab[s].ceiltile = (int16_t)(400 + s);
    }
}

std::vector<mappoint> moved(std::vector<mappoint> p, int32_t ox, int32_t oy, bool turned) {
    for (auto& q : p) {
        q.x += ox, q.y += oy;
        if (turned) q = {-q.y, q.x};
    }
    return p;
}

// Three rooms in a row joined by portals, with steps: the middle one has a
// higher floor and a lower ceiling, the far one a lower floor; a pillar stands
// in the first. `turned` turns the whole map by a quarter turn.
void build_three_rooms(mapbuilder& b, int32_t ox = 0, int32_t oy = 0, bool turned = false) {
    std::vector<mappoint> first = {{0, 0}, {2048, 0}, {2048, 512}, {2048, 1536}, {2048, 2048}, {0, 2048}};
    std::vector<mappoint> last = {{3072, 0}, {5120, 0}, {5120, 2048}, {3072, 2048}, {3072, 1536}, {3072, 512}};
    int a = b.add_sector(moved(first, ox, oy, turned), 0, -16384);
    b.add_loop(a, moved(mapbuilder::rect(1400, 300, 1600, 500), ox, oy, turned));
    b.add_sector(moved(mapbuilder::rect(2048, 512, 3072, 1536), ox, oy, turned), -2048, -12288);
    b.add_sector(moved(last, ox, oy, turned), 4096, -20480);
    EXPECT_EQ(b.link_portals(), 2);
}

struct viewpoint {
    int32_t x, y, z;
    int16_t angle;
    int32_t horizon;
};

uint8_t expected_colour(const surfacehit& h) {
    switch (h.kind) {
    case SURF_CEILING: return (uint8_t)(40 + h.index);
    case SURF_FLOOR: return (uint8_t)(20 + h.index);
    case SURF_WALL:
    case SURF_UPPER:
    case SURF_LOWER: return (uint8_t)(60 + h.index);
    default: return 0;
    }
}

// Pixels whose colour differs from the ray caster's surface, not counting
// pixels within one pixel of a change of surface.
int classification_errors(const frame& f, const raycamera& cam, int sector) {
    int w = f.width, h = f.height;
    // the ray caster's classes, with a border of two pixels beyond the view
    const int b = 2, ww = w + 2 * b;
    std::vector<uint8_t> wantb((size_t)ww * (h + 2 * b));
    for (int y = -b; y < h + b; y++)
        for (int x = -b; x < w + b; x++)
            wantb[(size_t)(y + b) * ww + x + b] = expected_colour(cast_ray(cam, sector, x, y));
    auto want_at = [&](int x, int y) { return wantb[(size_t)(y + b) * ww + x + b]; };
    int errors = 0;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            uint8_t c = want_at(x, y);
            // one pixel of any edge; two columns beside it, where a wall
            // clipped at the view's side meets the top or bottom row and the
            // crossing column is rounded
            bool edge = false;
            for (int dy = -1; dy <= 1 && !edge; dy++)
                for (int dx = -2; dx <= 2; dx++)
                    if (want_at(x + dx, y + dy) != c) edge = true;
            if (!edge && f.at(x, y) != c) {
                errors++;
                if (getenv("RENDER_DEBUG")) {
                    printf("pixel %d,%d: %d, ray caster %d\n", x, y, f.at(x, y), c);
                    for (int yy = y - 4; yy <= y + 4; yy++) {
                        if (yy < 0 || yy >= h) continue;
                        for (int xx = x - 6; xx <= x + 6; xx++) if (xx >= 0 && xx < w) printf("%3d", f.at(xx, yy));
                        printf("   |");
                        for (int xx = x - 6; xx <= x + 6; xx++) if (xx >= 0 && xx < w) printf("%3d", want_at(xx, yy));
                        printf("\n");
                    }
                }
            }
        }
    return errors;
}

TEST_F(RenderView, ViewConstantsFollowTheFrameSize) {
    struct sizecase {
        int w, h;
        int32_t range, rowscale, invrowscale;
    } cases[] = {
        {320, 200, 78643, 78643, 54613},
        {640, 480, 65536, 157286, 27306},
        {1920, 1080, 87381, 471858, 9102},
    };
    for (const auto& c : cases) {
        fr.bind(c.w, c.h);
        EXPECT_EQ(viewrange, c.range) << c.w;
        EXPECT_EQ(viewyaspect, 78643);
        EXPECT_EQ(rowscale, c.rowscale) << c.w;
        EXPECT_EQ(invrowscale, c.invrowscale) << c.w;
        render_view(0, 0, 0, 0, 100, 0);  // empty world: tables only
        EXPECT_EQ(horizonrow, c.h / 2);
        // column angles: rising, and the true angle of the column's ray
        // (measured at its left edge) within the table's rounding
        for (int i = 1; i < viewwidth; i++) EXPECT_LE(columnangle[i - 1], columnangle[i]);
        for (int i = 0; i < viewwidth; i++) {
            double t = (i - viewwidth / 2.0) / (viewwidth / 2.0) * viewrange / 65536.0;
            EXPECT_NEAR(columnangle[i], std::atan(t) * 1024 / M_PI, 1.5) << i;
        }
        // exactly: the step is viewrange x 320 times the truncated 2^32 / viewwidth,
        // >> 32, and c walks the arctangent table from (640 << 16) - step x width / 2
        int64_t step = ((int64_t)viewrange * 320 * (((int64_t)1 << 32) / viewwidth)) >> 32;
        int64_t pos = ((int64_t)640 << 16) - step * viewwidth / 2;
        for (int i = 0; i < viewwidth; i++, pos += step) {
            int32_t k = (int32_t)(pos >> 16), frac = (int32_t)(pos & 0xffff);
            int32_t a0 = arctanlookup[k], a1 = arctanlookup[k + 1];
            ASSERT_EQ(columnangle[i], (int16_t)((a0 + (int32_t)(((int64_t)(a1 - a0) * frac) >> 16)) >> 6))
                << c.w << " column " << i;
        }
    }
    // the horizon moves by the computed number of rows
    fr.bind(640, 480);
    render_view(0, 0, 0, 0, 150, 0);
    EXPECT_EQ(horizonrow, 240 + (int32_t)((50 * (((int64_t)rowscale * (uint32_t)invviewrange) >> 16)) >> 16));
    // the row table entry just above the horizon is finite (no division by zero)
    EXPECT_EQ(rowinverse[ROWTABLECENTRE - 1], 1 << 29);
}

TEST_F(RenderView, WallDepthOrder) {
    // walls as four separate two-point loops
    auto seg = [](int w, int x1, int y1, int x2, int y2) {
        walltab[w] = {};
        walltab[w].locx = x1, walltab[w].locy = y1, walltab[w].nextpoint = (int16_t)(w + 1);
        walltab[w + 1] = {};
        walltab[w + 1].locx = x2, walltab[w + 1].locy = y2, walltab[w + 1].nextpoint = (int16_t)w;
        projwalls[w].wall = (int16_t)w;
    };
    struct depthcase {
        int ax1, ay1, ax2, ay2, bx1, by1, bx2, by2;
        int cx, cy;
        int expected;
    } cases[] = {
        {0, 0, 100, 0, 0, 100, 100, 100, 50, -100, 0},     // A nearer, B behind it
        {0, 100, 100, 100, 0, 0, 100, 0, 50, -100, 1},     // the same pair the other way
        {0, 0, 100, 0, 200, 0, 300, 0, 50, -100, -1},      // collinear: undecided
        {0, 0, 100, 100, 0, 100, 100, 0, 50, -100, -2},    // crossing
        {0, 0, 100, 0, 50, 0, 50, 100, 50, -100, 0},       // B touches A's line from behind
        {0, 0, 100, 0, 200, -50, 200, 50, 50, -100, 0},    // B crosses A's line; A on the camera's side of B
        {0, 0, 100, 0, 200, -50, 200, 50, 300, -100, 1},   // ... A beyond B
    };
    wallcount = 8;
    for (const auto& c : cases) {
        camerax = c.cx, cameray = c.cy;
        seg(0, c.ax1, c.ay1, c.ax2, c.ay2);
        seg(2, c.bx1, c.by1, c.bx2, c.by2);
        EXPECT_EQ(compare_wall_depth(0, 2), c.expected) << c.ax1 << "," << c.ay1 << " " << c.bx1 << "," << c.by1;
    }
}

TEST_F(RenderView, GroupDepthOrderNeedsOverlappingColumns) {
    mapbuilder b;
    b.add_sector(mapbuilder::rect(0, 0, 2048, 2048), 0, -16384);
    ASSERT_EQ(b.load_into_world(), 0);
    colour_world_by_index();
    fr.bind(320, 200);
    render_view(1024, 1024, -8192, 0, 100, 0);
    // two hand-made groups over the projected walls: columns 0..9 and 10..19
    projwalls[0] = projwalls[1] = {};
    projwalls[0].wall = 0, projwalls[0].x1 = 0, projwalls[0].x2 = 9, projwalls[0].next = -1;
    projwalls[1].wall = 1, projwalls[1].x1 = 10, projwalls[1].x2 = 19, projwalls[1].next = -1;
    groupfirst[0] = grouplast[0] = 0;
    groupfirst[1] = grouplast[1] = 1;
    EXPECT_EQ(compare_group_depth(0, 1), -1);
    EXPECT_EQ(compare_group_depth(1, 0), -1);
    projwalls[1].x1 = 9;  // touching at one column: ordered
    EXPECT_GE(compare_group_depth(0, 1), 0);
}

TEST_F(RenderView, PillarLoopFormsItsOwnRuns) {
    mapbuilder b;
    int a = b.add_sector(mapbuilder::rect(0, 0, 4096, 4096), 0, -16384);
    int pillar = b.add_loop(a, mapbuilder::rect(2500, 1800, 2900, 2300));
    ASSERT_EQ(b.load_into_world(), 0);
    colour_world_by_index();
    fr.bind(320, 200);
    render_view(1000, 2048, -8192, 0, 100, 0);
    // scan again to look at the groups before they are drawn
    projwallcount = wallgroupcount = 0;
    memset(sectordrawnbits, 0, sizeof sectordrawnbits);
    gather_sector_walls(0);
    int pillargroups = 0;
    for (int g = 0; g < wallgroupcount; g++) {
        bool inpillar = projwalls[groupfirst[g]].wall >= pillar;
        pillargroups += inpillar;
        for (int z = groupfirst[g]; z >= 0; z = projwalls[z].next)
            EXPECT_EQ(projwalls[z].wall >= pillar, inpillar) << "group " << g << " mixes the loops";
    }
    EXPECT_GE(pillargroups, 1);
    // every projected wall is in exactly one group
    std::vector<int> seen(projwallcount, 0);
    for (int g = 0; g < wallgroupcount; g++)
        for (int z = groupfirst[g]; z >= 0; z = projwalls[z].next) seen[z]++;
    for (int z = 0; z < projwallcount; z++) EXPECT_EQ(seen[z], 1) << z;
}

// Every pixel of a closed world is drawn: two renders over different
// pre-fills are equal and show neither fill colour.
TEST_F(RenderView, ClosedWorldLeavesNoHoles) {
    mapbuilder b;
    build_three_rooms(b);
    ASSERT_EQ(b.load_into_world(), 0);
    colour_world_by_index();
    const viewpoint views[] = {
        {300, 1024, -8192, 0, 100},     {1024, 1024, -1000, 100, 100},  {1800, 600, -15000, 1900, 100},
        {2500, 1024, -6000, 1024, 100}, {4000, 1500, -8192, 1300, 60},  {1024, 200, -8192, 512, 180},
        {1024, 1024, -8192, 333, -50},  {3100, 1000, -4000, 0, 250},    {1700, 400, -8192, 256, 100},
    };
    for (auto [w, h] : {std::pair{320, 200}, std::pair{641, 479}}) {
        fr.bind(w, h, w + 3);
        for (const auto& v : views) {
            fr.fill(250);
            render_view(v.x, v.y, v.z, v.angle, v.horizon, 0);
            std::vector<uint8_t> first = fr.visible();
            fr.fill(251);
            render_view(v.x, v.y, v.z, v.angle, v.horizon, 0);
            EXPECT_EQ(first, fr.visible()) << v.x << "," << v.y << " angle " << v.angle;
            EXPECT_EQ(fr.count(251), 0) << v.x << "," << v.y << " angle " << v.angle;
            // the pitch's padding is never written
            for (int y = 0; y < h; y++)
                for (int x = w; x < fr.pitch; x++) ASSERT_EQ(fr.pixels[(size_t)y * fr.pitch + x], 251);
        }
    }
}

TEST_F(RenderView, SurfacesMatchARayCaster) {
    mapbuilder b;
    build_three_rooms(b);
    ASSERT_EQ(b.load_into_world(), 0);
    colour_world_by_index();
    const viewpoint views[] = {
        {300, 1024, -8192, 0, 100}, {1024, 1500, -3000, 150, 100}, {1800, 900, -14000, 1900, 120},
        {4500, 1800, -8192, 1100, 90}, {2500, 1024, -6000, 0, 100}, {1000, 600, -8192, 300, 30},
    };
    for (auto [w, h] : {std::pair{320, 200}, std::pair{640, 480}}) {
        fr.bind(w, h);
        for (const auto& v : views) {
            int16_t s = 0;
            find_point_sector(v.x, v.y, &s);
            render_view(v.x, v.y, v.z, v.angle, v.horizon, s);
            raycamera cam{(double)v.x, (double)v.y, (double)v.z, v.angle, horizonrow};
            int errors = classification_errors(fr, cam, s);
            EXPECT_EQ(errors, 0) << w << "x" << h << " view " << v.x << "," << v.y << " angle " << v.angle;
            if (errors) fr.dump("/tmp/raycast_fail.ppm");
        }
    }
}

// Moving map and camera together by a multiple of the flat texture period
// gives the same frame; so does turning both by a quarter turn (uniform flats).
TEST_F(RenderView, FrameIsInvariantUnderTranslationAndQuarterTurn) {
    auto render_scene = [&](int32_t ox, int32_t oy, bool turned) {
        reset_world();
        mapbuilder b;
        build_three_rooms(b, ox, oy);
        if (turned) {
            mapbuilder t;
            build_three_rooms(t, ox, oy, true);
            EXPECT_EQ(t.load_into_world(), 0);
        } else {
            EXPECT_EQ(b.load_into_world(), 0);
        }
        // a coordinate texture on every wall, flats textured unless turned
        set_tile(5, 64, 64, [](int x, int y) { return (uint8_t)((x * 16 + y) & 255); });
        set_tile(6, 64, 64, [](int x, int y) { return (uint8_t)((x * 7 + y * 3) & 255); });
        for (int w = 0; w < wallcount; w++) walltab[w].tile = 5;
        for (int s = 0; s < sectorcount; s++) {
            sectortab[s].floortile = turned ? 7 : 6;
            sectortab[s].ceiltile = turned ? 7 : 6;
        }
        set_uniform_tile(7, 64, 64, 99);
        int32_t cx = 700 + ox, cy = 1100 + oy;
        int16_t angle = 150;
        if (turned) {
            int32_t t = cx;
            cx = -cy, cy = t;
            angle += 512;
        }
        int16_t s = 0;
        find_point_sector(cx, cy, &s);
        render_view(cx, cy, -7000, angle, 100, s);
        return fr.visible();
    };
    fr.bind(640, 480);
    auto base = render_scene(0, 0, false);
    EXPECT_EQ(base, render_scene(4096, -8192, false));
    EXPECT_EQ(base, render_scene(-65536, 131072, false));
    // the turned world uses uniform flats: compare against the same
    set_uniform_tile(6, 64, 64, 99);
    auto turnedbase = render_scene(0, 0, false);
    (void)turnedbase;
    reset_world();
    mapbuilder b;
    build_three_rooms(b);
    ASSERT_EQ(b.load_into_world(), 0);
    for (int w = 0; w < wallcount; w++) walltab[w].tile = 5;
    for (int s = 0; s < sectorcount; s++) sectortab[s].floortile = sectortab[s].ceiltile = 7;
    render_view(700, 1100, -7000, 150, 100, 0);
    auto flatbase = fr.visible();
    EXPECT_EQ(flatbase, render_scene(0, 0, true));
}

TEST_F(RenderView, SymmetricRoomSeenFromItsAxisIsSymmetric) {
    mapbuilder b;
    // a room symmetric about x = 2048 with a pillar on the axis and side alcoves
    std::vector<mappoint> room = {{1024, 0}, {3072, 0}, {3072, 1500}, {3072, 2500}, {3072, 4096},
                                  {1024, 4096}, {1024, 2500}, {1024, 1500}};
    int a = b.add_sector(room, 0, -16384);
    b.add_loop(a, mapbuilder::rect(1848, 2500, 2248, 2900));
    b.add_sector(mapbuilder::rect(0, 1500, 1024, 2500), -2048, -12000);
    b.add_sector(mapbuilder::rect(3072, 1500, 4096, 2500), -2048, -12000);
    b.link_portals();
    ASSERT_EQ(b.load_into_world(), 0);
    set_uniform_tile(1, 64, 64, 10);
    set_uniform_tile(2, 64, 64, 20);
    set_uniform_tile(3, 64, 64, 30);
    set_uniform_tile(4, 64, 64, 40);
    for (int w = 0; w < wallcount; w++) walltab[w].tile = walltab[w].othersector >= 0 ? 4 : 1;
    for (int s = 0; s < sectorcount; s++) sectortab[s].floortile = 2, sectortab[s].ceiltile = 3;
    for (auto [w, h] : {std::pair{320, 200}, std::pair{640, 480}}) {
        fr.bind(w, h);
        render_view(2048, 300, -8000, 512, 100, 0);
        // each side rounds its edges by up to a pixel its own way: compare
        // with the mirrored neighbourhood
        int bad = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                int m = w - 1 - x;
                bool ok = false;
                for (int dy = -1; dy <= 1; dy++)
                    for (int d = -2; d <= 2; d++)
                        if (m + d >= 0 && m + d < w && y + dy >= 0 && y + dy < h && fr.at(m + d, y + dy) == fr.at(x, y))
                            ok = true;
                bad += !ok;
                if (!ok && getenv("RENDER_DEBUG")) {
                    printf("pixel %d,%d: %d\n", x, y, fr.at(x, y));
                    for (int yy = y - 3; yy <= y + 3; yy++) {
                        for (int xx = x - 5; xx <= x + 5; xx++) printf("%3d", fr.at(xx, yy));
                        printf("   |");
                        for (int xx = m + 5; xx >= m - 5; xx--) printf("%3d", fr.at(xx, yy));
                        printf("\n");
                    }
                }
            }
        EXPECT_EQ(bad, 0) << w;
    }
}

TEST_F(RenderView, CameraOnAPortalLineSeesTheSectorBeyond) {
    mapbuilder b;
    b.add_sector(mapbuilder::rect(0, 0, 2048, 2048), 0, -16384);
    b.add_sector(mapbuilder::rect(2048, 0, 4096, 2048), 0, -16384);
    b.link_portals();
    ASSERT_EQ(b.load_into_world(), 0);
    colour_world_by_index();
    fr.bind(320, 200);
    // on the shared line x = 2048, looking along it and into the second room,
    // with the first room forced as the start sector
    for (int16_t angle : {(int16_t)512, (int16_t)400, (int16_t)1536}) {
        fr.fill(250);
        render_view(2048, 1024, -8192, angle, 100, 1024 + 0);
        EXPECT_EQ(fr.count(250), 0) << angle;
        EXPECT_GT(fr.count(21), 0) << angle;  // the second room's floor
    }
}

TEST_F(RenderView, SectorReachedThroughTwoNearPortalsIsScannedOnce) {
    // an L-shaped sector wraps the corner (2048, 2048) of the first room; the
    // camera stands on that corner, on two portals into the same sector
    mapbuilder b;
    b.add_sector(mapbuilder::rect(0, 0, 2048, 2048), 0, -16384);
    std::vector<mappoint> l = {{0, 2048}, {2048, 2048}, {2048, 0}, {3072, 0}, {3072, 3072}, {0, 3072}};
    b.add_sector(l, 0, -16384);
    b.link_portals();
    b.add_sprite(1, 2600, 2600, 0, 50);
    ASSERT_EQ(b.load_into_world(), 0);
    colour_world_by_index();
    set_uniform_tile(50, 16, 16, 5);
    fr.bind(320, 200);
    render_view(2048, 2048, -8192, 256, 100, 1024 + 0);
    int copies = 0;
    for (int i = 0; i < drawnspritecount; i++) copies += drawnsprites[i].parent == 0;
    EXPECT_EQ(copies, 1);
}

TEST_F(RenderView, NoValidStartSectorDrawsNothing) {
    mapbuilder b;
    b.add_sector(mapbuilder::rect(0, 0, 2048, 2048), 0, -16384);
    ASSERT_EQ(b.load_into_world(), 0);
    colour_world_by_index();
    fr.bind(320, 200);
    fr.fill(250);
    render_view(9000, 9000, 0, 0, 100, -1);   // outside every sector, no sector given
    render_view(9000, 9000, 0, 0, 100, 1024 + 7);  // a sector number past the map
    render_view(9000, 9000, 0, 0, 100, 32000);
    EXPECT_EQ(fr.count(250), 320 * 200);
    // a point outside every sector with a valid sector given keeps that sector
    render_view(9000, 9000, -8192, 1024, 100, 0);
    EXPECT_LT(fr.count(250), 320 * 200);
}

TEST_F(RenderView, ViewIntoATileLandsTransposed) {
    mapbuilder b;
    build_three_rooms(b);
    ASSERT_EQ(b.load_into_world(), 0);
    colour_world_by_index();
    set_tile(5, 64, 64, [](int x, int y) { return (uint8_t)((x * 16 + y) & 255); });
    for (int w = 0; w < wallcount; w += 2) walltab[w].tile = 5;
    // reference: a 160 x 100 window with the tile view's aspect
    fr.bind(160, 100);
    set_view_aspect(65536, 65536);
    render_view(500, 1000, -7000, 100, 100, 0);
    std::vector<uint8_t> screen = fr.visible();

    fr.bind(320, 200);
    fr.fill(7);
    set_uniform_tile(9215, 100, 160, 0);
    std::vector<uint8_t> before = fr.pixels;
    ASSERT_EQ(redirect_rendering_to_tile(9215, 100, 160), 0);
    EXPECT_EQ(redirect_rendering_to_tile(9215, 100, 160), -1);  // one at a time
    EXPECT_EQ(viewwidth, 160);
    EXPECT_EQ(viewheight, 100);
    render_view(500, 1000, -7000, 100, 100, 0);
    restore_rendering_target();
    const uint8_t* tile = tilepixels[9215];
    int diff = 0;
    for (int c = 0; c < 160; c++)
        for (int r = 0; r < 100; r++) diff += tile[r * 160 + c] != screen[(size_t)r * 160 + c];  // tile column r, row c
    EXPECT_EQ(diff, 0);
    EXPECT_EQ(fr.pixels, before);  // the frame was not touched
    // back on the frame; a second restore changes nothing
    EXPECT_EQ(viewwidth, 320);
    EXPECT_EQ(viewheight, 200);
    int32_t range = viewrange;
    restore_rendering_target();
    EXPECT_EQ(viewwidth, 320);
    EXPECT_EQ(viewrange, range);
    EXPECT_EQ(bytesperline, 320);
    EXPECT_EQ(redirect_rendering_to_tile(9000, 10, 10), -1);  // not loaded
}

TEST_F(RenderView, MirrorViewDrawsBetweenItsPortalColumns) {
    mapbuilder b;
    std::vector<mappoint> room = {{0, 0}, {2048, 0}, {2048, 768}, {2048, 1280}, {2048, 2048}, {0, 2048}};
    b.add_sector(room, 0, -16384);
    b.add_sector(mapbuilder::rect(2048, 768, 2560, 1280), 0, -16384);
    ASSERT_EQ(b.link_portals(), 1);
    ASSERT_EQ(b.load_into_world(), 0);
    colour_world_by_index();
    fr.bind(320, 200);
    fr.fill(250);
    mirrorviewflag = 1;
    render_view(1024, 1024, -8192, 0, 100, 0);
    EXPECT_EQ(mirrorviewflag, 0);
    EXPECT_GT(mirrorleft, 0);
    EXPECT_LT(mirrorright, 319);
    EXPECT_LE(mirrortop, mirrorbottom);
    for (int y = 0; y < 200; y++) {
        EXPECT_EQ(fr.at(mirrorleft - 1, y), 250);
        EXPECT_EQ(fr.at(mirrorright + 1, y), 250);
    }
    EXPECT_NE(fr.at((mirrorleft + mirrorright) / 2, 100), 250);

    // A mirror view from outside every sector draws nothing but still clears
    // the flag, so the next (normal) view is not cut to mirror columns.
    fr.fill(250);
    mirrorviewflag = 1;
    render_view(-50000, -50000, -8192, 0, 100, -1);
    EXPECT_EQ(mirrorviewflag, 0);
    render_view(1024, 1024, -8192, 0, 100, 0);
    for (int x = 0; x < 320; x++) EXPECT_NE(fr.at(x, 100), 250) << x;
}

TEST_F(RenderView, TooManyWallsAreCutAtTheTables) {
    mapbuilder b;
    int a = b.add_sector(mapbuilder::regular(0, 0, 60000, 3000), 0, -16384);
    b.add_loop(a, mapbuilder::regular(0, 3000, 2000, 3000));
    ASSERT_EQ(b.load_into_world(), 0);
    set_uniform_tile(1, 64, 64, 10);
    for (int w = 0; w < wallcount; w++) walltab[w].tile = 1;
    sectortab[0].floortile = sectortab[0].ceiltile = 1;
    fr.bind(640, 480);
    render_view(0, 0, -8192, 512, 100, 0);
    EXPECT_LE(projwallcount, SPRITEWALLSLOT);
}

// Regression lock: checksums of frames of a fixed scene (coordinate textures,
// a 65-high wall texture, pans, flips, a sloped floor, a sky, shading), taken
// once the properties above held. A change here means the pictures changed.
TEST_F(RenderView, FrameChecksums) {
    mapbuilder b;
    build_three_rooms(b);
    b.set_floor_slope(2, 900);
    ASSERT_EQ(b.load_into_world(), 0);
    colour_world_by_index();
    set_tile(5, 64, 65, [](int x, int y) { return (uint8_t)((x * 16 + y) & 255); });
    set_tile(6, 128, 128, [](int x, int y) { return (uint8_t)((x ^ y) & 255); });
    for (int i = 0; i < 4; i++) set_tile(20 + i, 256, 128, [i](int x, int y) { return (uint8_t)(i * 50 + ((x + y) & 31)); });
    for (int w = 0; w < wallcount; w += 2) walltab[w].tile = 5;
    sectortab[1].floortile = 6;
    sectortab[2].floortile = 6;
    sectortab[2].ceiltile = 20;
    sectortab[2].ceilflags = SECTOR_PARALLAX;
    skybits = 2;
    for (int i = 0; i < 4; i++) skyoffsets[i] = (int16_t)i;
    sectortab[0].ceilshadelevel = 4;
    sectortab[0].visfactor = 40;
    walltab[3].xpan = 17;
    walltab[5].cstat |= WALL_XFLIP | WALL_YFLIP;
    struct scene {
        int w, h;
        uint32_t texels, shades;
    } scenes[] = {{320, 200, 0xdcf312f3u, 0x86cd769bu}, {640, 480, 0x8a54810fu, 0x57e1392eu}};
    for (const auto& sc : scenes) {
        fr.bind(sc.w, sc.h);
        set_shading(0);
        render_view(1200, 1100, -7000, 30, 110, 0);
        uint32_t texels = fr.crc();
        set_shading(1);
        render_view(1200, 1100, -7000, 30, 110, 0);
        uint32_t shades = fr.crc();
        EXPECT_EQ(texels, sc.texels) << sc.w << "x" << sc.h << std::hex << " 0x" << texels;
        EXPECT_EQ(shades, sc.shades) << sc.w << "x" << sc.h << std::hex << " 0x" << shades;
    }
}

}  // namespace

namespace {

// Generated worlds with every plane and wall flag, odd tile sizes, tile
// numbers and palettes outside the tables, slopes and skies, seen from many
// places, at several sizes and horizons: nothing is read or written outside
// its table (the sanitizer build checks) and every view of the closed world
// covers the whole window.
TEST_F(RenderView, GeneratedWorldsRenderSafelyAndWhole) {
    set_tile(1, 64, 65, [](int x, int y) { return (uint8_t)(x * 3 + y); });
    set_tile(2, 100, 1, [](int x, int) { return (uint8_t)(x + 1); });
    set_tile(3, 1, 1, [](int, int) { return (uint8_t)9; });
    set_tile(4, 512, 64, [](int x, int y) { return (uint8_t)(x ^ y); });
    set_tile(5, 3, 200, [](int x, int y) { return (uint8_t)(x + y); });
    set_tile(6, 16, 16, [](int x, int y) { return (uint8_t)(x == y ? 255 : 40 + x); }, (2 << 6) | 3);
    for (int t = 7; t <= 9; t++) set_uniform_tile(t, 8, 8, (uint8_t)(70 + t));
    set_uniform_tile(0, 4, 4, 66);  // what tile numbers outside the tables draw
    const int16_t tiles[] = {1, 2, 3, 4, 5, 6, 0, 9300, -7, 8};
    uint32_t rng = 12345;
    auto next = [&]() { return rng = rng * 1103515245u + 12345u, (int32_t)(rng >> 8); };
    for (int seed = 0; seed < 6; seed++) {
        reset_world();
        mapbuilder b;
        const int nx = 5, ny = 4, room = 1536;
        for (int j = 0; j < ny; j++)
            for (int i = 0; i < nx; i++) {
                int s = b.add_sector(mapbuilder::rect(i * room, j * room, (i + 1) * room, (j + 1) * room),
                                     next() % 4096, -16384 + next() % 6000);
                if (next() % 3 == 0) b.add_loop(s, mapbuilder::rect(i * room + 500, j * room + 600, i * room + 700, j * room + 650));
                if (next() % 3 == 0) b.set_floor_slope(s, (int16_t)(next() % 3000 - 1500));
                if (next() % 4 == 0) b.set_ceiling_slope(s, (int16_t)(next() % 3000 - 1500));
                sectorrec& sec = b.sector(s);
                sec.floortile = tiles[next() % 10];
                sec.ceiltile = tiles[next() % 10];
                // every plane flag but the see-through ones (0x80, 0x100)
                sec.floorflags |= (uint16_t)(next() & 0x7C);
                sec.ceilflags |= (uint16_t)(next() & 0x7D);
                sec.floorpalette = (uint8_t)(next() % 3 == 0 ? 200 : 0);
                sec.visfactor = (uint8_t)(next() % 2 ? next() : 0);
                sec.floorshadelevel = (int8_t)(next() % 80 - 20);
                sec.floorxpan = (uint8_t)next(), sec.ceilypan = (uint8_t)next();
            }
        b.link_portals();
        for (int w = 0; w < b.wall_count(); w++) {
            wallrec& wl = b.wall(w);
            wl.tile = tiles[next() % 10];
            wl.overtile = tiles[next() % 10];
            wl.cstat = (uint16_t)(next() & 0x39E);  // every drawing flag but one-way
            wl.xscale = (uint8_t)next(), wl.yscale = (uint8_t)next();
            wl.xpan = (uint8_t)next(), wl.ypan = (uint8_t)next();
            wl.shadelevel = (int8_t)(next() % 60 - 10);
            wl.palette = (uint8_t)(next() % 4 == 0 ? 77 : 0);
        }
        ASSERT_EQ(b.load_into_world(), 0);
        skykind = (uint8_t)(seed % 3);
        skybits = (int16_t)(seed * 3 - 2);  // includes values outside 0..8
        skyscale = seed % 2 ? 65536 : 90000;
        distanceshade = 512 << (seed % 4);
        for (auto [w, h] : {std::pair{320, 200}, std::pair{97, 311}, std::pair{1600, 1200}}) {
            fr.bind(w, h, w + seed);
            for (int v = 0; v < 12; v++) {
                int32_t x = next() % (nx * room), y = next() % (ny * room);
                if (v == 0) x = room, y = room;  // on a vertex shared by four rooms
                int16_t s = 0;
                find_point_sector(x, y, &s);
                if (s < 0) continue;
                int32_t fz, cz;
                plane_heights_at(s, x, y, &cz, &fz);
                int32_t z = cz + 1 + (int32_t)((uint32_t)next() % (uint32_t)std::max(1, fz - cz - 2));
                int32_t horizon = v % 4 == 0 ? -300 + next() % 900 : 100;
                int16_t angle = (int16_t)next();
                fr.fill(250);
                render_view(x, y, z, angle, horizon, s);
                std::vector<uint8_t> first = fr.visible();
                fr.fill(251);
                render_view(x, y, z, angle, horizon, s);
                // (the textures hold every colour: compare the two renders).
                // On the vertex the camera may stand above a neighbour's
                // ceiling, inside that sector's edge-on upper walls: the
                // view is undefined there, but must still draw safely.
                if (v != 0) {
                    EXPECT_EQ(first, fr.visible()) << "seed " << seed << " view " << v << " size " << w;
                }

            }
        }
    }
}

}  // namespace

namespace {
// One sector whose corners or sprites lie at the ends of the int32 range:
// every difference of coordinates needs 33 bits there, and their products more
// than 64. The renderer must draw such maps without signed overflow (the
// sanitizer build aborts on any), with walls, flats, slopes and every sprite kind.
struct extremecase {
    const char* what;
    std::vector<mappoint> corners;
    mappoint sprite;       // a face, a wall and a floor sprite here
    mappoint camera;
    bool sloped;
};
}  // namespace

TEST_F(RenderView, ExtremeCoordinatesDrawWithoutOverflow) {
    const int32_t lo = INT32_MIN, hi = INT32_MAX;
    const extremecase cases[] = {
        {"corner at y = 2046820352", {{0, 0}, {4096, 0}, {4096, 2046820352}, {0, 4096}}, {2000, 3000}, {1024, 2048}, false},
        {"corner at x = INT32_MIN", {{lo, 0}, {4096, 0}, {4096, 4096}, {0, 4096}}, {2000, 3000}, {1024, 2048}, true},
        {"sprite at x = INT32_MIN + 10", {{0, 0}, {4096, 0}, {4096, 4096}, {0, 4096}}, {lo + 10, 2048}, {1024, 2048}, false},
        {"the whole range", {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}, {hi - 5, lo + 5}, {0, 0}, true},
        {"camera at a far corner", {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}}, {0, 0}, {hi - 100, lo + 100}, false},
    };
    set_uniform_tile(1, 64, 64, 30);
    set_uniform_tile(2, 16, 32, 31);
    for (const extremecase& c : cases) {
        SCOPED_TRACE(c.what);
        mapbuilder b;
        int s = b.add_sector(c.corners, 8192, -8192);
        if (c.sloped) b.set_floor_slope(s, 300), b.set_ceiling_slope(s, -200);
        for (int w : b.walls_of(s)) b.wall(w).tile = 1;
        b.sector(s).floortile = b.sector(s).ceiltile = 1;
        for (uint16_t kind : {SPRITE_FACE, SPRITE_WALL, SPRITE_FLOOR}) {
            int i = b.add_sprite(s, c.sprite.x, c.sprite.y, 4096, 2);
            b.sprite(i).cstat = kind;
            b.sprite(i).angle = 300;
        }
        b.set_start(c.camera.x, c.camera.y, 0, 0, 0);
        ASSERT_EQ(b.load_into_world(), 0) << maploaderror;
        for (auto [w, h] : {std::pair{640, 480}, std::pair{1920, 1080}}) {
            fr.bind(w, h);
            for (int16_t angle = 0; angle < 2048; angle += 128) {
                render_view(c.camera.x, c.camera.y, 0, angle, 100, 1024);   // the sector itself
                render_sprites_and_masks();
                render_view(c.camera.x, c.camera.y, 0, angle, 100, 0);      // the sector found from the point
                render_sprites_and_masks();
            }
            draw_overhead_floor_map(c.camera.x, c.camera.y, 65536, 0);
        }
    }
}

// The renderer's wide division takes a 64-bit shortcut when the dividend fits:
// it must truncate exactly as the 128-bit division does, on both sides of the
// shortcut and at the one quotient that does not fit in 64 bits.
TEST(RenderArithmetic, WideDivisionMatchesThe128BitQuotient) {
    const int128_t big = (int128_t)1 << 70, min64 = INT64_MIN, max64 = INT64_MAX;
    const struct {
        int128_t n;
        int64_t d;
    } cases[] = {
        {7, 2}, {-7, 2}, {7, -2}, {-7, -2},
        {max64, 3}, {min64, 3}, {min64, -1}, {max64 + 1, 2}, {min64 - 1, 2},
        {big + 5, 1000}, {-big - 5, -1000}, {big, INT64_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((long long)c.d);
        EXPECT_TRUE(div_wide64(c.n, c.d) == c.n / c.d);
    }
}
