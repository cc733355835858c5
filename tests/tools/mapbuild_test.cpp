// Map builder: loop winding, wall renumbering when loops are added, portal
// linking, the serialized layout and its faults, and the checksum it predicts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "geometry.h"
#include "mapbuild.h"
#include "world.h"

namespace {
// Every wall of every loaded sector has the sector's interior on its front side.
void expect_interior_in_front() {
    for (int s = 0; s < sectorcount; s++) {
        for (int w = sectortab[s].firstwall; w < sectortab[s].firstwall + sectortab[s].walls; w++) {
            const wallrec& a = walltab[w];
            const wallrec& b = walltab[a.nextpoint];
            double dx = b.locx - a.locx, dy = b.locy - a.locy, len = std::hypot(dx, dy);
            double mx = (a.locx + b.locx) / 2.0, my = (a.locy + b.locy) / 2.0;
            int32_t fx = (int32_t)std::lround(mx - 4 * dy / len), fy = (int32_t)std::lround(my + 4 * dx / len);
            int32_t bx = (int32_t)std::lround(mx + 4 * dy / len), by = (int32_t)std::lround(my - 4 * dx / len);
            EXPECT_EQ(point_in_sector(fx, fy, s), 1) << "front of wall " << w;
            EXPECT_EQ(point_in_sector(bx, by, s), 0) << "back of wall " << w;
        }
    }
}
}  // namespace

TEST(MapBuilder, LoopsAreWoundWithTheInteriorInFront) {
    mapbuilder b;
    // outer loop given clockwise, hole given counter-clockwise: both get turned
    int s = b.add_sector(std::vector<mappoint>{{0, 0}, {0, 4096}, {4096, 4096}, {4096, 0}}, 0, -8192);
    b.add_loop(s, mapbuilder::rect(1024, 1024, 2048, 2048));
    b.add_sector(mapbuilder::regular(10000, 0, 3000, 7), 0, -8192);
    EXPECT_EQ(b.wall(0).locx, 0);   // first point kept first
    EXPECT_EQ(b.wall(0).locy, 0);
    EXPECT_EQ(b.wall(1).locx, 4096);
    EXPECT_EQ(b.wall(4).locx, 1024);
    EXPECT_EQ(b.wall(4).locy, 1024);
    ASSERT_EQ(b.load_into_world(), 0);
    expect_interior_in_front();
    EXPECT_EQ(point_in_sector(1500, 1500, 0), 0);   // inside the hole
    EXPECT_EQ(point_in_sector(500, 1500, 0), 1);
}

TEST(MapBuilder, LoopsOnEarlierSectorsRenumberLaterWalls) {
    mapbuilder b;
    int a = b.add_sector(mapbuilder::rect(0, 0, 1024, 1024), 0, -8192);
    int c = b.add_sector(mapbuilder::rect(1024, 0, 2048, 1024), 0, -8192);
    EXPECT_EQ(b.link_portals(), 1);
    int w = b.find_wall(c, 1024, 1024);   // c's portal wall back to a
    int other = b.wall(w).otherwall;
    EXPECT_EQ(b.add_loop(a, mapbuilder::regular(500, 500, 200, 5)), 4);
    EXPECT_EQ(b.sector(c).firstwall, 9);
    EXPECT_EQ(b.walls_of(a), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(b.find_wall(c, 1024, 1024), w + 5);
    EXPECT_EQ(b.wall(w + 5).otherwall, other);   // still the wall of a, which did not move
    EXPECT_EQ(b.wall(other).otherwall, w + 5);
    EXPECT_EQ(b.wall(other).othersector, c);
    ASSERT_EQ(b.load_into_world(), 0);
    expect_interior_in_front();
}

TEST(MapBuilder, PortalsLinkMatchingEdgesOnly) {
    mapbuilder b;
    b.add_sector(mapbuilder::rect(0, 0, 1024, 1024), 0, -8192);
    b.add_sector(mapbuilder::rect(1024, 0, 2048, 1024), 0, -8192);
    b.add_sector(mapbuilder::rect(0, 1024, 2048, 2048), 0, -8192);   // overlaps two edges without sharing points
    EXPECT_EQ(b.link_portals(), 1);
    EXPECT_EQ(b.link_portals(), 0);   // linked walls are left alone
    int w = b.find_wall(0, 1024, 0);
    EXPECT_EQ(b.wall(w).othersector, 1);
    EXPECT_EQ(b.wall(b.wall(w).otherwall).otherwall, w);
    EXPECT_EQ(b.wall(b.find_wall(2, 2048, 2048)).othersector, -1);
}

TEST(MapBuilder, SerializedLayoutFaultsAndChecksum) {
    mapbuilder b;
    int s = b.add_sector(mapbuilder::rect(0, 0, 1024, 1024), 256, -8192);
    b.set_floor_slope(s, 512);
    EXPECT_EQ(b.sector(s).floorflags & SECTOR_SLOPED, SECTOR_SLOPED);
    b.set_ceiling_slope(s, -64);
    b.set_ceiling_slope(s, 0);
    EXPECT_EQ(b.sector(s).ceilflags & SECTOR_SLOPED, 0);
    EXPECT_EQ(b.add_sprite(-1, 100, 200, 300, 55, 6), 0);
    EXPECT_EQ(b.add_sprite(-1, 5000, 200, 300, 55, 6), -1);   // in no sector
    b.set_start(10, 20, 30, 40);
    std::vector<uint8_t> img = b.serialize();
    ASSERT_EQ(img.size(), 26u + 40 + 4 * 32 + 44);
    int32_t v;
    int16_t h;
    memcpy(&v, &img[0], 4);
    EXPECT_EQ(v, 7);
    memcpy(&v, &img[8], 4);
    EXPECT_EQ(v, 20);
    memcpy(&h, &img[18], 2);
    EXPECT_EQ(h, 0);   // the start sector found from the point
    memcpy(&h, &img[20], 2);
    EXPECT_EQ(h, 1);

    map_faults f;
    f.version = 6;
    f.wallcount = 9;
    f.truncate = 100;
    std::vector<uint8_t> bad = b.serialize(f);
    EXPECT_EQ(bad.size(), 100u);
    memcpy(&v, &bad[0], 4);
    EXPECT_EQ(v, 6);
    memcpy(&h, &bad[62], 2);
    EXPECT_EQ(h, 9);

    int32_t x, y, z;
    int16_t ang, sect;
    ASSERT_EQ(b.load_into_world(&x, &y, &z, &ang, &sect), 0);
    EXPECT_EQ(mapchecksum, b.checksum());
    EXPECT_EQ(spritetab[0].tile, 55);
    EXPECT_EQ(spritetab[0].status, 6);
    EXPECT_EQ(ang, 40);

    // the same map written to a file loads the same way
    std::string path = (std::filesystem::temp_directory_path() / ("vask_mapbuild_" + std::to_string(getpid()) + ".map")).string();
    ASSERT_TRUE(b.write(path));
    EXPECT_EQ(load_map_file(path.c_str(), &x, &y, &z, &ang, &sect), 0);
    EXPECT_EQ(mapchecksum, b.checksum());
    std::filesystem::remove(path);
}

TEST(MapBuilder, WallRepeatsFollowTheWallLength) {
    struct {
        int32_t width, height;   // a rectangle: two walls of each length
        uint8_t yscale;
        uint8_t wantlong, wantshort;
    } cases[] = {
        {4096, 100, 8, 32, 1},      // four 1024-unit repeats of 64 texels; at least 1
        {30000, 1024, 8, 234, 8},   // 30000 * 8 / 1024; a 1024 wall keeps the default
        {30000, 1536, 16, 255, 24}, // at most 255; a taller repeat keeps the texel square
    };
    for (const auto& c : cases) {
        mapbuilder b;
        int s = b.add_sector(mapbuilder::rect(0, 0, c.width, c.height), 0, -8192);
        for (int w : b.walls_of(s)) {
            b.wall(w).yscale = c.yscale;
            EXPECT_EQ(b.wall(w).xscale, 8) << "the default until fitted";
        }
        b.fit_wall_repeats();
        for (int w : b.walls_of(s)) {
            const wallrec& a = b.wall(w);
            const bool horizontal = a.locy == b.wall(a.nextpoint).locy;
            EXPECT_EQ(a.xscale, horizontal ? c.wantlong : c.wantshort) << c.width << " x " << c.height;
        }
    }
}
