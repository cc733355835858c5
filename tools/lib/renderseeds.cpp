// Seeds for render_fuzz (see renderseeds.h).
#include "renderseeds.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "mapbuild.h"

namespace {

// A room with a pillar, a sky, a masked and a translucent portal, a sloped
// hall beyond, a wedge, and face, wall (one crossing a wall) and floor sprites.
mapbuilder render_map() {
    // Tile numbers used below pick the sizes head() writes: the hall walls' tile 2 is 3 x 200, the
    // room's sky tile 4 is 256 x 128.
    mapbuilder b;
    // The east side is split at y 1024 and 3072 so that the room has a wall with exactly the end
    // points of the hall's west side; one long wall there would have no equal partner.
    int room = b.add_sector(std::vector<mappoint>{{0, 0}, {4096, 0}, {4096, 1024}, {4096, 3072}, {4096, 4096}, {0, 4096}},
                            0, -32768);
    b.add_loop(room, mapbuilder::rect(1000, 1000, 1400, 1500));
    int hall = b.add_sector(mapbuilder::rect(4096, 1024, 6144, 3072), -512, -20000);
    b.set_floor_slope(hall, -40);
    b.set_ceiling_slope(hall, 60);
    int wedge = b.add_sector(std::vector<mappoint>{{6144, 1024}, {9000, 2048}, {6144, 3072}}, 2048, -40000);
    b.link_portals();
    b.sector(room).ceilflags = SECTOR_PARALLAX;
    b.sector(room).ceiltile = 4;
    b.sector(room).floortile = 3;
    b.sector(wedge).floorflags = SECTOR_SWAPXY | SECTOR_XFLIP | SECTOR_ALIGNFIRSTWALL;
    b.sector(wedge).ceilflags = SECTOR_DOUBLESCALE;
    b.sector(wedge).visfactor = 200;
    for (int w : b.walls_of(room)) b.wall(w).tile = 0;
    for (int w : b.walls_of(hall)) b.wall(w).tile = 2;
    int portal = b.find_wall(room, 4096, 1024);
    b.wall(portal).cstat = WALL_MASKED | WALL_TRANSLUCENT;
    b.wall(portal).overtile = 1;
    int back = b.find_wall(hall, 6144, 3072);
    if (back >= 0) b.wall(back).cstat = WALL_MASKED | WALL_XFLIP | WALL_YFLIP;
    const uint16_t kinds[] = {SPRITE_FACE, SPRITE_WALL, SPRITE_FLOOR, SPRITE_WALL | SPRITE_ONESIDED,
                              SPRITE_FLOOR | SPRITE_TRANSLUCENT, SPRITE_FACE | SPRITE_CENTRED | SPRITE_XFLIP};
    for (int i = 0; i < 6; i++) {
        // The last sprite (i = 5) sits at x 3500, z -10240, still inside the room and clear of the
        // pillar.
        int s = b.add_sprite(room, 2000 + 300 * i, 2500, -2048 * i, (int16_t)(i % 4), 0);
        b.sprite(s).cstat = kinds[i];
        b.sprite(s).angle = (int16_t)(300 * i);
    }
    // a wall sprite through the room's east wall: half of it lies behind the wall
    int cross = b.add_sprite(room, 4096, 2000, -4096, 0, 0);
    b.sprite(cross).cstat = SPRITE_WALL;
    b.sprite(cross).angle = 0;
    b.sprite(cross).xscale = 128;
    b.set_start(500, 2048, -8192, 0);
    return b;
}

// A one-sector map with a corner or a sprite at the ends of the coordinate range.
mapbuilder extreme_map(int which) {
    mapbuilder b;
    std::vector<mappoint> pts = {{0, 0}, {4096, 0}, {4096, 4096}, {0, 4096}};
    // Moving one corner stretches only the two walls that meet there; the other two corners stay
    // at ordinary coordinates.
    if (which == 0) pts[2].y = 2046820352;
    if (which == 1) pts[0].x = INT32_MIN;
    b.add_sector(pts, 0, -16384);
    // The sprite belongs to sector 0 although its x is far outside the square, so sector and
    // position disagree on purpose.
    if (which == 2) b.add_sprite(0, INT32_MIN + 10, 2048, 0, 0, 0);
    // Present in every variant: it shares y 2048 with the start point at x 1024.
    b.add_sprite(0, 3000, 2048, 0, 1, 0);
    b.set_start(1024, 2048, -4096, 0, 0);
    return b;
}

renderfuzzhead head(uint16_t width, uint16_t height) {
    renderfuzzhead q;
    // Clears every field first, since the struct is written out byte for byte; callers rely on
    // angle, flags and window being 0 unless they set them.
    memset(&q, 0, sizeof q);
    // Stored less one, as the header's fields expect: 320 x 200 becomes 319 and 199.
    q.width = (uint16_t)(width - 1);
    q.height = (uint16_t)(height - 1);
    q.horizon = 100;
    q.skyscale = 65536;
    q.distanceshade = 512;
    q.skyshade = 512;
    q.szoom = 65536;
    q.sx = 160 << 16, q.sy = 100 << 16;
    q.sflags = 0x2;
    // clip[0] and clip[1] keep the 0 from memset, so the rectangle covers the whole frame, 0, 0 to
    // 319, 199 for 320 x 200.
    q.clip[2] = width - 1, q.clip[3] = height - 1;
    // Each pair is a size less one: {63, 63} is a 64 x 64 tile, {2, 199} a 3 x 200 one.
    const uint16_t sizes[6][2] = {{63, 63}, {31, 127}, {2, 199}, {127, 15}, {255, 127}, {99, 159}};
    memcpy(q.tilesize, sizes, sizeof sizes);
    q.sky = 2;
    return q;
}

bool write_seed(const std::string& path, const renderfuzzhead& q, const std::vector<uint8_t>& map) {
    std::vector<uint8_t> out(sizeof q);
    memcpy(out.data(), &q, sizeof q);
    out.insert(out.end(), map.begin(), map.end());
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose stands first so that the file is closed even after a short write, and an error while
    // flushing also counts as failure.
    return fclose(f) == 0 && ok;
}

}  // namespace

bool write_render_seeds(const std::string& dir) {
    const std::string d = dir + "/render_fuzz";
    // The result is ignored because the directory may already exist; if it is really missing, the
    // fopen in write_seed fails. The parent must exist.
    mkdir(d.c_str(), 0755);
    std::vector<uint8_t> map = render_map().serialize();
    bool ok = true;
    renderfuzzhead q = head(320, 200);
    // &= keeps going after a failure, so the remaining seeds are still written and the result only
    // reports it.
    ok &= write_seed(d + "/plain.bin", q, map);
    // Each seed starts from a fresh head(), so no setting carries over from the one before.
    q = head(800, 300);   // wide: the view-range factor matters
    q.angle = 30;
    q.horizon = 160;
    q.flags = 64;
    ok &= write_seed(d + "/wide.bin", q, map);
    q = head(160, 400);
    q.flags = 2 | 4;      // a mirror view in a window
    // Lies within the 160 x 400 frame, so the modulo leaves it as given.
    q.window[0] = 10, q.window[1] = 20, q.window[2] = 150, q.window[3] = 300;
    q.tileanim = 0x43;
    ok &= write_seed(d + "/mirror.bin", q, map);
    q = head(320, 240);
    q.flags = 8 | 32;     // into a tile, with an aspect of its own
    q.range = 90000, q.yaspect = 50000;
    // The offset has 8 fraction bits: from the start (500, 2048) the camera moves to (3500, 2348),
    // close to the portal at x 4096.
    q.dx = 3000 << 8, q.dy = 300 << 8;
    ok &= write_seed(d + "/tile.bin", q, map);
    for (int which = 0; which < 3; which++) {
        q = head(640, 480);
        ok &= write_seed(d + "/extreme" + std::to_string(which) + ".bin", q, extreme_map(which).serialize());
    }
    return ok;
}
