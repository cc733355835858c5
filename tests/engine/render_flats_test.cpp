// Flats, skies and sloped planes: texture coordinates against the world point
// each pixel's ray meets, row progressions, scale, flips and alignment flags,
// shading by depth, sky columns and slots, sloped planes against a
// double-precision reference, and the span loops' edge cases.
#include "render_fixture.h"
#include "render_oracle.h"

#include <algorithm>
#include <set>
#include <tuple>

using namespace renderfix;

namespace {

struct RenderFlats : ::testing::Test {
    frame fr;
    void SetUp() override { reset_renderer_fixture(); }
};

// 16 x 16 flat whose texel encodes (u, v) as u * 16 + v.
void uv_tile(int t) {
    set_tile(t, 16, 16, [](int x, int y) { return (uint8_t)(x * 16 + y); });
}

// A big square room (sides short enough that their squared length fits the
// geometry queries' 32-bit products). Its first wall, the hinge of sloped
// planes, is 1024 long: the sloped-plane gradient is an integer per unit of
// that length, so a long hinge with a gentle slope loses its precision.
void build_big_room(int32_t floorz = 0, int32_t ceilz = -16384) {
    mapbuilder b;
    std::vector<mappoint> p = {{-16000, -16000}, {-14976, -16000}, {16000, -16000}, {16000, 16000}, {-16000, 16000}};
    b.add_sector(p, floorz, ceilz);
    ASSERT_EQ(b.load_into_world(), 0);
    set_uniform_tile(2, 64, 64, 255);
    for (int w = 0; w < wallcount; w++) walltab[w].tile = 2;
    uv_tile(3);
    sectortab[0].floortile = 3;
    sectortab[0].ceiltile = 3;
}

// Distance between two texel coordinates modulo the period.
int mod_distance(int a, int b, int period) {
    int d = ((a - b) % period + period) % period;
    return std::min(d, period - d);
}

// Flat texture law: a flat pixel (x, y) shows the texel of the world point
// where the ray through (x, y + 1) meets its plane: u = x / 16, v = -y / 16,
// modulo the tile (times 2 with flag 0x8). Returns the pixels off by more
// than one texel, among those the ray caster puts on `kind`.
int flat_texel_errors(const frame& f, surfacekind kind, int scale, int skipped = 255) {
    raycamera cam{(double)camerax, (double)cameray, (double)cameraz, cameraangle, horizonrow};
    int errors = 0, checked = 0;
    for (int y = 0; y < f.height; y++)
        for (int x = 0; x < f.width; x++) {
            surfacehit h = cast_ray(cam, camerasector, x, y + 1);
            surfacehit h0 = cast_ray(cam, camerasector, x, y);
            if (h.kind != kind || h0.kind != kind) continue;
            int c = f.at(x, y);
            if (c == skipped) continue;
            int u = (int)std::floor(h.x * scale / 16), v = (int)std::floor(-h.y * scale / 16);
            checked++;
            if (mod_distance(c / 16, u, 16) > 1 || mod_distance(c % 16, v, 16) > 1) errors++;
        }
    EXPECT_GT(checked, 1000);
    return errors;
}

TEST_F(RenderFlats, FlatPixelsShowTheWorldPointOfTheirRay) {
    build_big_room();
    struct view {
        int32_t x, y, z;
        int16_t angle;
        int32_t horizon;
    } views[] = {{1000, 2000, -8192, 300, 100}, {-5000, 700, -1000, 1500, 100}, {123, -4567, -15000, 900, 40},
                 {0, 0, -8192, 0, 170}};
    for (auto [w, h] : {std::pair{320, 200}, std::pair{640, 480}}) {
        fr.bind(w, h);
        for (const auto& v : views) {
            render_view(v.x, v.y, v.z, v.angle, v.horizon, 0);
            EXPECT_EQ(flat_texel_errors(fr, SURF_FLOOR, 1), 0) << w << " floor, view " << v.x;
            EXPECT_EQ(flat_texel_errors(fr, SURF_CEILING, 1), 0) << w << " ceiling, view " << v.x;
        }
    }
    // flag 0x8: coordinates one bit larger, the texture repeats twice as often
    sectortab[0].floorflags |= SECTOR_DOUBLESCALE;
    fr.bind(320, 200);
    render_view(1000, 2000, -8192, 300, 100, 0);
    EXPECT_EQ(flat_texel_errors(fr, SURF_FLOOR, 2), 0);
}

// Along one floor row the depth is constant, so u and v step by constants.
TEST_F(RenderFlats, FloorRowsStepEvenly) {
    build_big_room();
    set_tile(3, 256, 4, [](int x, int) { return (uint8_t)x; });  // texel = u
    fr.bind(640, 480);
    render_view(1000, 2000, -8192, 300, 100, 0);
    for (int y = 260; y < 480; y += 7) {
        std::vector<int> d;
        for (int x = 1; x < 640; x++) d.push_back((fr.at(x, y) - fr.at(x - 1, y) + 384) % 256 - 128);
        int lo = *std::min_element(d.begin(), d.end()), hi = *std::max_element(d.begin(), d.end());
        EXPECT_LE(hi - lo, 1) << "row " << y;
    }
}

TEST_F(RenderFlats, FlagsFlipSwapAndAlign) {
    build_big_room();
    fr.bind(320, 200);
    auto decode_centre = [&]() { return std::pair{fr.at(160, 180) / 16, fr.at(160, 180) % 16}; };
    render_view(1000, 2000, -8192, 300, 100, 0);
    auto [u, v] = decode_centre();
    sectortab[0].floorflags = SECTOR_XFLIP;
    render_view(1000, 2000, -8192, 300, 100, 0);
    EXPECT_LE(mod_distance(decode_centre().first, 15 - u, 16), 1);
    EXPECT_EQ(decode_centre().second, v);
    sectortab[0].floorflags = SECTOR_YFLIP;
    render_view(1000, 2000, -8192, 300, 100, 0);
    EXPECT_EQ(decode_centre().first, u);
    EXPECT_LE(mod_distance(decode_centre().second, 15 - v, 16), 1);
    sectortab[0].floorflags = SECTOR_SWAPXY;
    render_view(1000, 2000, -8192, 300, 100, 0);
    EXPECT_LE(mod_distance(decode_centre().first, v, 16), 1);
    EXPECT_LE(mod_distance(decode_centre().second, u, 16), 1);
}

// With flag 0x40 the texture follows the sector's first wall: turning the
// sector and the camera together by a quarter turn keeps the frame.
TEST_F(RenderFlats, AlignedFlatTurnsWithItsSector) {
    auto render_turned = [&](bool turned, uint16_t flags) {
        reset_world();
        std::vector<mappoint> p = {{-3000, -2000}, {4000, -2500}, {3500, 3000}, {-2500, 2800}};
        if (turned)
            for (auto& q : p) q = {-q.y, q.x};
        mapbuilder b;
        b.add_sector(p, 0, -16384);
        EXPECT_EQ(b.load_into_world(), 0);
        for (int w = 0; w < wallcount; w++) walltab[w].tile = 2;
        sectortab[0].floortile = sectortab[0].ceiltile = 3;
        sectortab[0].floorflags = sectortab[0].ceilflags = flags;
        int32_t x = 300, y = 200;
        int16_t a = 100;
        if (turned) {
            int32_t t = x;
            x = -y, y = t, a += 512;
        }
        render_view(x, y, -8192, a, 100, 0);
        return fr.visible();
    };
    set_uniform_tile(2, 64, 64, 255);
    uv_tile(3);
    fr.bind(640, 480);
    EXPECT_EQ(render_turned(false, SECTOR_ALIGNFIRSTWALL), render_turned(true, SECTOR_ALIGNFIRSTWALL));
    EXPECT_NE(render_turned(false, 0), render_turned(true, 0));
}

TEST_F(RenderFlats, PlanesOnTheFarSideOfTheCameraAreNotDrawn) {
    build_big_room();
    set_uniform_tile(3, 16, 16, 30);
    set_uniform_tile(4, 16, 16, 40);
    sectortab[0].ceiltile = 4;
    fr.bind(320, 200);
    fr.fill(7);
    render_view(0, 0, -20000, 0, 100, 0);  // above the ceiling
    EXPECT_EQ(fr.count(40), 0);
    EXPECT_GT(fr.count(30), 0);
    fr.fill(7);
    render_view(0, 0, 1000, 0, 100, 0);    // below the floor
    EXPECT_EQ(fr.count(30), 0);
    EXPECT_GT(fr.count(40), 0);
}

// With shade-encoding tables the frame shows shade levels: they never fall
// with depth down a floor column or across an oblique wall, visfactor 240
// turns distance shading off, and shades stay below shadecount.
TEST_F(RenderFlats, ShadeRisesWithDepth) {
    build_big_room();
    set_shading(1);
    distanceshade = 2000;
    fr.bind(640, 480);
    render_view(0, 0, -8192, 300, 100, 0);
    for (int x = 0; x < 640; x += 9)
        for (int y = 478; y > 260; y--) EXPECT_LE(fr.at(x, y + 1), fr.at(x, y)) << x << "," << y;
    // walls: the wall x = 16000 seen obliquely, depth rising to the right
    render_view(0, -12000, -8192, 200, 100, 0);
    raycamera cam{0, -12000, -8192, 200, horizonrow};
    int prev = -1, seen = 0;
    for (int x = 0; x < 640; x++) {
        surfacehit h = cast_ray(cam, 0, x, 240);
        if (h.kind != SURF_WALL || h.index != 2) continue;
        int c = fr.at(x, 240);
        if (prev >= 0) {
            EXPECT_GE(c, prev) << x;
        }
        prev = c;
        seen++;
    }
    EXPECT_GT(seen, 100);
    EXPECT_GT(prev, fr.at(0, 479));
    for (int x = 0; x < 640; x++)
        for (int y = 0; y < 480; y++) ASSERT_LT(fr.at(x, y), SHADES);
    sectortab[0].visfactor = 240;  // (240 + 16) & 255 = 0: no distance shading
    sectortab[0].floorshadelevel = 5;
    render_view(0, 0, -8192, 300, 100, 0);
    for (int x = 0; x < 640; x += 7) EXPECT_EQ(fr.at(x, 400), 5);
}

TEST_F(RenderFlats, MaskedAndTranslucentFlats) {
    build_big_room();
    set_tile(3, 16, 16, [](int x, int y) { return (uint8_t)((x + y) % 3 == 0 ? 255 : 100 + x); });
    sectortab[0].floorflags = SECTOR_MASKED;
    fr.bind(320, 200);
    fr.fill(7);
    render_view(0, 0, -8192, 300, 100, 0);
    int holes = 0, texels = 0;
    for (int x = 0; x < 320; x++) {
        int c = fr.at(x, 190);
        holes += c == 7;
        texels += c >= 100 && c < 116;
    }
    EXPECT_GT(holes, 20);
    EXPECT_GT(texels, 100);
    EXPECT_EQ(holes + texels, 320);
    for (auto [flags, order] : {std::pair{SECTOR_TRANSLUCENT, 0}, std::pair{(uint16_t)(SECTOR_TRANSLUCENT | SECTOR_MASKED), 1}}) {
        sectortab[0].floorflags = flags;
        fr.fill(7);
        render_view(0, 0, -8192, 300, 100, 0);
        for (int x = 0; x < 320; x++) {
            int c = fr.at(x, 190);
            if (c == 7) continue;
            bool ok = false;
            for (int n = 100; n < 116; n++) ok |= c == (order == 0 ? (3 * 7 + n) & 255 : (3 * n + 7) & 255);
            EXPECT_TRUE(ok) << x << " colour " << c;
        }
    }
}

// Flats wider or higher than 256 texels (negative scale shifts) and flats one
// texel wide (read through more texels than they hold).
TEST_F(RenderFlats, LargeAndThinFlatTiles) {
    build_big_room();
    fr.bind(320, 200);
    set_tile(3, 512, 1024, [](int x, int) { return (uint8_t)(x & 255); });
    render_view(1000, 2000, -8192, 300, 100, 0);
    raycamera cam{1000, 2000, -8192, 300, horizonrow};
    int errors = 0;
    for (int x = 0; x < 320; x += 3) {
        surfacehit h = cast_ray(cam, 0, x, 191);
        errors += mod_distance(fr.at(x, 190), (int)std::floor(h.x / 16), 256) > 1;
    }
    EXPECT_EQ(errors, 0);
    for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 40}, std::pair{70, 1}, std::pair{2, 2}}) {
        set_tile(3, w, h, [](int x, int y) { return (uint8_t)(x * 3 + y + 1); });
        render_view(1000, 2000, -8192, 300, 100, 0);
        std::vector<bool> texel(256);
        for (uint8_t t : tile_store()[3]) texel[t] = true;
        for (int x = 0; x < 320; x++) EXPECT_TRUE(texel[fr.at(x, 190)]) << w << "x" << h;
    }
}

// ---- sky ----

// A parallax ceiling with four slot tiles of colours 11..14.
void build_sky_room() {
    build_big_room();
    for (int i = 0; i < 4; i++) set_uniform_tile(20 + i, 256, 128, (uint8_t)(11 + i));
    sectortab[0].ceiltile = 20;
    sectortab[0].ceilflags = SECTOR_PARALLAX;
    skybits = 2;
    for (int i = 0; i < 4; i++) skyoffsets[i] = (int16_t)i;
}

TEST_F(RenderFlats, SkySlotsChangeAtTheExactColumn) {
    build_sky_room();
    fr.bind(640, 480);
    for (int kind = 0; kind < 3; kind++) {
        skykind = (uint8_t)kind;
        for (int16_t angle : {(int16_t)480, (int16_t)1000, (int16_t)2040}) {
            render_view(0, 0, -8192, angle, 100, 0);
            int64_t colstep = ((((int64_t)1 << 32) / viewwidth) * viewrange) >> 16;
            for (int x = 0; x < 640; x++) {
                int32_t a = kind == 0 ? (int32_t)((((int64_t)(x - halfviewwidth) * colstep) >> 23) + angle)
                                      : angle + columnangle[x];
                int slot = ((a & 2047) >> 1) >> 8;
                EXPECT_EQ(fr.at(x, 5), 11 + slot) << "kind " << kind << " angle " << angle << " column " << x;
            }
        }
    }
}

TEST_F(RenderFlats, SkyRowsAndCurvedHorizon) {
    build_sky_room();
    // texel = row: the tile's middle row sits on the horizon
    for (int i = 0; i < 4; i++) set_tile(20 + i, 256, 128, [](int, int y) { return (uint8_t)y; });
    sectortab[0].ceilheight = 20000;  // the sky reaches down past the horizon
    sectortab[0].floorheight = 30000;
    fr.bind(640, 480);
    skykind = 1;
    render_view(0, 0, 0, 0, 100, 0);
    EXPECT_NEAR(fr.at(320, horizonrow), 64, 1);
    int flatedge = fr.at(5, 100), flatmid = fr.at(320, 100);
    skykind = 2;  // depths scaled by the cosine of the column's angle: rows bunch at the sides
    render_view(0, 0, 0, 0, 100, 0);
    EXPECT_NEAR(fr.at(320, horizonrow), 64, 1);
    EXPECT_EQ(fr.at(320, 100), flatmid);
    EXPECT_GT(fr.at(5, 100), flatedge);
    // one-texel-high sky tiles draw (their vertical repeat is never a shift by 32)
    for (int i = 0; i < 4; i++) set_uniform_tile(20 + i, 256, 1, (uint8_t)(11 + i));
    render_view(0, 0, 0, 0, 100, 0);
    EXPECT_GE(fr.at(320, 5), 11);
    EXPECT_LE(fr.at(320, 5), 14);
}

TEST_F(RenderFlats, SkyContinuesAcrossParallaxPortals) {
    mapbuilder b;
    std::vector<mappoint> first = {{0, 0}, {2048, 0}, {2048, 512}, {2048, 1536}, {2048, 2048}, {0, 2048}};
    b.add_sector(first, 0, -16384);
    b.add_sector(mapbuilder::rect(2048, 512, 4096, 1536), 0, -8000);
    ASSERT_EQ(b.link_portals(), 1);
    ASSERT_EQ(b.load_into_world(), 0);
    set_uniform_tile(2, 64, 64, 200);
    set_uniform_tile(20, 256, 128, 11);
    for (int w = 0; w < wallcount; w++) walltab[w].tile = 2;
    for (int s = 0; s < 2; s++) {
        sectortab[s].floortile = 2;
        sectortab[s].ceiltile = 20;
        sectortab[s].ceilflags = SECTOR_PARALLAX;
    }
    skybits = 0;
    fr.bind(320, 200);
    render_view(1024, 1024, -4000, 0, 100, 0);
    // above the portal no upper wall: sky from the top down to the far room's walls
    for (int y = 0; y < 40; y++) EXPECT_EQ(fr.at(160, y), 11) << y;
}

// ---- sloped planes ----

// Height of a sloped floor at (x, y) in double precision (the geometry
// module's rule: slope / 256 per unit of distance from the first wall's line).
double sloped_height(int sector, double x, double y, bool floor) {
    const sectorrec& s = sectortab[sector];
    const wallrec& w = walltab[s.firstwall];
    const wallrec& w2 = walltab[w.nextpoint];
    double dx = w2.locx - w.locx, dy = w2.locy - w.locy;
    double len = std::sqrt(dx * dx + dy * dy);
    double j = dx * (y - w.locy) - dy * (x - w.locx);
    return (floor ? s.floorheight : s.ceilheight) + j / len * (floor ? s.floorslope : s.ceilslope) / 256.0;
}

// The world point where the ray of pixel (col, row) meets a sloped plane.
bool ray_meets_slope(const raycamera& c, int sector, double col, double row, bool floor, double& px, double& py) {
    double dx, dy, dz;
    pixel_ray(c, col, row, dx, dy, dz);
    double lo = 0, hi = 200000;
    auto f = [&](double t) { return c.z + dz * t - sloped_height(sector, c.x + dx * t, c.y + dy * t, floor); };
    double flo = f(lo), fhi = f(hi);
    if ((flo < 0) == (fhi < 0)) return false;
    for (int i = 0; i < 80; i++) {
        double m = (lo + hi) / 2, fm = f(m);
        if ((fm < 0) == (flo < 0)) lo = m, flo = fm;
        else hi = m;
    }
    px = c.x + dx * lo, py = c.y + dy * lo;
    return true;
}

TEST_F(RenderFlats, SlopedFloorMatchesARayPlaneReference) {
    for (int16_t slope : {(int16_t)-1500, (int16_t)700, (int16_t)4000}) {
        build_big_room();
        sectortab[0].floorflags = SECTOR_SLOPED;
        sectortab[0].floorslope = slope;
        sectortab[0].floorheight = 0;
        sectortab[0].ceilheight = -400000;
        fr.bind(320, 200);
        for (auto [x, y, a] : {std::tuple{1000, 2000, 300}, std::tuple{-3000, 5000, 1200}}) {
            int32_t cz = (int32_t)sloped_height(0, x, y, true) - 8192;
            render_view(x, y, cz, (int16_t)a, 100, 0);
            raycamera cam{(double)x, (double)y, (double)cz, a, horizonrow};
            int errors = 0, checked = 0;
            for (int row = 0; row < 200; row++)
                for (int col = 0; col < 320; col += 2) {
                    double px, py;
                    if (!ray_meets_slope(cam, 0, col, row + 1, true, px, py)) continue;
                    if (std::fabs(px) > 15000 || std::fabs(py) > 15000) continue;
                    double qx, qy;
                    if (!ray_meets_slope(cam, 0, col, row, true, qx, qy)) continue;
                    // nearer than 1500 units: there a pixel covers at most about a texel
                    if (std::hypot(px - x, py - y) > 1500) continue;
                    int c = fr.at(col, row);
                    checked++;
                    if (getenv("RENDER_DEBUG") && row % 30 == 0 && col % 60 == 0)
                        printf("slope %d (%d,%d): u %d v %d  want %.2f %.2f\n", slope, col, row, c / 16, c % 16,
                               std::fmod(px / 16 + 1600, 16), std::fmod(-py / 16 + 1600, 16));
                    if (mod_distance(c / 16, (int)std::floor(px / 16), 16) > 1 ||
                        mod_distance(c % 16, (int)std::floor(-py / 16), 16) > 1)
                        errors++;
                }
            EXPECT_GT(checked, 300) << "slope " << slope << " view " << x;
            EXPECT_EQ(errors, 0) << "slope " << slope << " view " << x;
        }
    }
}

TEST_F(RenderFlats, SlopedFloorShadesFollowDepth) {
    build_big_room();
    sectortab[0].floorflags = SECTOR_SLOPED;
    sectortab[0].floorslope = 2000;
    sectortab[0].ceilheight = -400000;
    set_shading(1);
    distanceshade = 3000;
    fr.bind(640, 480);
    int32_t cz = (int32_t)sloped_height(0, 0, 0, true) - 8192;
    render_view(0, 0, cz, 256, 100, 0);
    // down a column the shade falls towards the camera; never rises
    for (int x = 0; x < 640; x += 11)
        for (int y = 300; y < 479; y++) EXPECT_GE(fr.at(x, y), fr.at(x, y + 1)) << x << "," << y;
    // pixels at equal depth show equal shades: compare pixels whose rays meet
    // the plane at equal forward distance
    raycamera cam{0, 0, (double)cz, 256, horizonrow};
    std::map<int, std::set<int>> byDepth;
    for (int y = 250; y < 480; y += 2)
        for (int x = 0; x < 640; x += 2) {
            double px, py;
            if (!ray_meets_slope(cam, 0, x, y + 1, true, px, py)) continue;
            double a = 256 * 2 * M_PI / 2048;
            double depth = (px * std::cos(a) + py * std::sin(a));
            byDepth[(int)(depth / 4)].insert(fr.at(x, y));
        }
    int spread = 0;
    for (auto& [d, shades] : byDepth) spread = std::max(spread, *shades.rbegin() - *shades.begin());
    EXPECT_LE(spread, 1);
}

TEST_F(RenderFlats, SlopedFloorSeenFromBelowIsNotDrawn) {
    build_big_room();
    set_uniform_tile(3, 16, 16, 30);
    sectortab[0].floorflags = SECTOR_SLOPED;
    sectortab[0].floorslope = 1000;
    fr.bind(320, 200);
    fr.fill(7);
    int32_t below = (int32_t)sloped_height(0, 0, 0, true) + 500;
    set_uniform_tile(4, 16, 16, 40);
    sectortab[0].ceiltile = 4;
    render_view(0, 0, below, 0, 100, 0);
    EXPECT_EQ(fr.count(30), 0);
}

}  // namespace

namespace {

// The buffer routines' byte order and overlap rules (the menus rely on them).
TEST(RenderBuffers, PatternFillSteppedFillAndForwardCopy) {
    uint8_t b[7];
    fill_pattern32(b, 7, 0x44332211u);
    const uint8_t want[7] = {0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33};
    EXPECT_EQ(memcmp(b, want, 7), 0);
    int16_t s[4];
    fill_shorts_stepped(s, 4, 5 << 16, -(3 << 15));
    EXPECT_EQ(s[0], 5);
    EXPECT_EQ(s[1], 3);   // 3.5 -> 3
    EXPECT_EQ(s[2], 2);
    EXPECT_EQ(s[3], 0);   // 0.5 -> 0
    uint8_t c[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    copy_bytes_forward(c, c + 2, 6);  // overlapping forward: the first two bytes repeat
    const uint8_t wantc[8] = {1, 2, 1, 2, 1, 2, 1, 2};
    EXPECT_EQ(memcmp(c, wantc, 8), 0);
}

}  // namespace
