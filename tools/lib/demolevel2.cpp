// The demo's second level (see demolevel2.h): rooms off a long gallery, each
// showing one effect, set up through the map's own markers and tags only.
// Called by the demo group builder and the tests; builds a map of ~60 sectors.
#include "demolevel2.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "demodata.h"
#include "demolevel.h"
#include "demoscript.h"
#include "palwriter.h"

using namespace demolevel2;

namespace {
constexpr uint8_t CLEAR = DEMO_TRANSPARENT;
constexpr int32_t W = GALLERY_W;

int effector(mapbuilder& b, int sector, int32_t x, int32_t y, int32_t z, int16_t kind, int16_t hitag,
             int16_t angle = 0) {
    return b.add_marker(sector, x, y, z, 1, kind, hitag, angle);
}

// A sprite flat against a wall, facing `angle`.
int on_wall(mapbuilder& b, int sector, int32_t x, int32_t y, int32_t z, int16_t tile, int16_t angle,
            int16_t lotag = 0, int16_t hitag = 0) {
    int s = b.add_tagged_sprite(sector, x, y, z, tile, lotag, hitag);
    b.sprite(s).cstat = SPRITE_WALL | SPRITE_ONESIDED;
    b.sprite(s).angle = angle;
    b.sprite(s).xscale = b.sprite(s).yscale = 32;
    return s;
}

// A sector's speed or step: the level scan reads it from a tile-10 marker in
// the sector (the map's own field is reset at level start).
void speed(mapbuilder& b, int sector, int16_t value) {
    int32_t x = 0, y = 0;
    const std::vector<int> walls = b.walls_of(sector);
    // the middle of the outer loop's first and third points lies inside a convex loop
    x = (b.wall(walls[0]).locx + b.wall(walls[2]).locx) / 2;
    y = (b.wall(walls[0]).locy + b.wall(walls[2]).locy) / 2;
    b.add_marker(sector, x, y, b.sector(sector).floorheight, 10, value, 0);
}

void dress(mapbuilder& b, int sector, int16_t walls, int16_t floor, int16_t ceiling, int8_t shade = 0) {
    for (int w : b.walls_of(sector)) {
        b.wall(w).tile = walls;
        b.wall(w).shadelevel = shade;
    }
    b.sector(sector).floortile = floor;
    b.sector(sector).ceiltile = ceiling;
    b.sector(sector).floorshadelevel = shade;
    b.sector(sector).ceilshadelevel = shade;
}

// A room opening on the whole of its gallery side: north rooms span y
// W..W + depth, south rooms -depth..0. The gallery's outline takes the
// room's two corners so the portal pairs up.
struct gallery {
    std::vector<int32_t> north, south;   // x0, x1 pairs in the order added
};

std::vector<mappoint> room_rect(gallery& g, bool north, int32_t x0, int32_t x1, int32_t depth) {
    (north ? g.north : g.south).insert((north ? g.north : g.south).end(), {x0, x1});
    return north ? mapbuilder::rect(x0, W, x1, W + depth) : mapbuilder::rect(x0, -depth, x1, 0);
}

// A touch plate across the gallery at x0..x0 + 512: stepping on it starts
// every activator, master switch and respawn marker of its channel.
void plate(mapbuilder& b, int galleryroom, int32_t x0, int16_t channel) {
    b.add_loop(galleryroom, mapbuilder::rect(x0, 128, x0 + 512, W - 128));
    int p = b.add_sector(mapbuilder::rect(x0, 128, x0 + 512, W - 128), 0, -16384);
    dress(b, p, demotile::METAL, demotile::LIGHT, demotile::CEILING);
    b.add_marker(p, x0 + 256, W / 2, 0, 3, channel, 0);
}
}  // namespace

mapbuilder build_demo_level2_map() {
    mapbuilder b;
    gallery g;
    std::vector<int> dressed;   // sectors that keep the look they were given
    auto keep = [&](int s) { dressed.push_back(s); return s; };

    // ---- north side, west to east ----
    // Turntable: an octagon that turns about its pivot and carries what stands on it.
    const int32_t tx = 2048;
    int turnroom = b.add_sector(room_rect(g, true, tx, tx + 4096, 4096), 0, -16384);
    const mappoint tc{tx + 2048, W + 2048};
    b.add_loop(turnroom, mapbuilder::regular(tc.x, tc.y, 1280, 8));
    int table = keep(b.add_sector(mapbuilder::regular(tc.x, tc.y, 1280, 8), -512, -16384));
    dress(b, table, demotile::METAL, demotile::WOOD, demotile::CEILING);
    b.sector(table).floorflags |= SECTOR_ALIGNFIRSTWALL;   // carries what stands on it
    speed(b, table, 16);   // 2 angle units a tic
    effector(b, table, tc.x, tc.y, 0, 0, TURN_GROUP, 512);
    effector(b, table, tc.x, tc.y, 0, 1, TURN_GROUP, 0);
    b.add_tagged_sprite(table, tc.x + 768, tc.y, -512, demolevel::ITEMBOX);

    // Doors: a sliding panel and a swinging panel, each shutting a niche.
    const int32_t dx = 7168, dtop = W + 4096;
    const mappoint doorpts[] = {{dx, W},           {dx + 7168, W},    {dx + 7168, dtop}, {dx + 5632, dtop},
                                {dx + 4608, dtop}, {dx + 3072, dtop}, {dx + 2048, dtop}, {dx, dtop}};
    g.north.insert(g.north.end(), {dx, dx + 7168});
    int doorroom = b.add_sector(doorpts, 0, -16384);
    int niche1 = b.add_sector(mapbuilder::rect(dx + 2048, dtop, dx + 3072, dtop + 1024), 0, -12288);
    int niche2 = b.add_sector(mapbuilder::rect(dx + 4608, dtop, dx + 5632, dtop + 1024), 0, -12288);
    // the sliding panel stands 128 in front of its niche, 256 wider on each side
    const mappoint slide[] = {{dx + 1792, dtop - 256}, {dx + 3328, dtop - 256}, {dx + 3328, dtop - 128},
                              {dx + 1792, dtop - 128}};
    b.add_loop(doorroom, slide);
    int slider = keep(b.add_sector(slide, 0, 0));
    dress(b, slider, demolevel::DOORTILE, demotile::METAL, demotile::METAL);
    b.sector(slider).lotag = 25;
    speed(b, slider, 768);   // 96 steps of 16: it clears the niche
    // operated, it turns round first: resting facing east, it opens westward
    effector(b, slider, dx + 2560, dtop - 192, 0, 15, CH_DOORS, 0);
    b.add_marker(slider, dx + 2400, dtop - 192, 0, 2, CH_DOORS, 0);
    // the swinging panel hinges at its west end and swings into the room
    const mappoint swing[] = {{dx + 4352, dtop - 256}, {dx + 5888, dtop - 256}, {dx + 5888, dtop - 128},
                              {dx + 4352, dtop - 128}};
    b.add_loop(doorroom, swing);
    int swinger = keep(b.add_sector(swing, 0, 0));
    dress(b, swinger, demolevel::DOORTILE, demotile::WOOD, demotile::WOOD);
    b.sector(swinger).lotag = 23;
    speed(b, swinger, 64);   // 16 angle units a tic
    effector(b, swinger, dx + 4416, dtop - 192, 0, 11, CH_DOORS, 1536);
    b.add_marker(swinger, dx + 5000, dtop - 192, 0, 2, CH_DOORS, 0);
    b.add_tagged_sprite(niche1, dx + 2560, dtop + 512, 0, demolevel::ITEMHEALTH);
    b.add_tagged_sprite(niche2, dx + 5120, dtop + 512, 0, demolevel::ITEMSMALL);

    // Train: an engine and a car on a loop of four locators, a stop at the first.
    const int32_t rx = 16384, rtop = W + 8192;
    int trainroom = keep(b.add_sector(room_rect(g, true, rx, rx + 10240, 8192), 0, -20480));
    dress(b, trainroom, demotile::STONE, demotile::STONE, demotile::CEILING);
    const mappoint locs[] = {{rx + 2048, W + 2048}, {rx + 8192, W + 2048}, {rx + 8192, rtop - 2048},
                             {rx + 2048, rtop - 2048}};
    for (int k = 0; k < 4; k++) b.add_marker(trainroom, locs[k].x, locs[k].y, 0, 6, (int16_t)k, k == 0 ? 1 : 0);
    const mappoint cars[] = {{rx + 2048, W + 4096}, {rx + 2048, W + 5632}};
    for (int k = 0; k < 2; k++) {
        const mappoint c = cars[k];
        b.add_loop(trainroom, mapbuilder::rect(c.x - 512, c.y - 512, c.x + 512, c.y + 512));
        int car = keep(b.add_sector(mapbuilder::rect(c.x - 512, c.y - 512, c.x + 512, c.y + 512), -256, -20480));
        dress(b, car, demotile::METAL, demotile::METAL, demotile::CEILING);
        speed(b, car, 32);   // full speed
        effector(b, car, c.x, c.y, 0, k == 0 ? 6 : 14, TRAIN_GROUP, 1536);
    }
    // the camera of the deck's view screen watches the train from a corner
    int cam = b.add_tagged_sprite(trainroom, rx + 512, W + 512, -14336, CAMERA, CAMERA_LINK, 0);
    b.sprite(cam).angle = 256;

    // Conveyor: a belt across the room pushing east what lies on it.
    const int32_t cx = 27648;
    int beltroom = b.add_sector(room_rect(g, true, cx, cx + 4096, 4096), 0, -16384);
    b.add_loop(beltroom, mapbuilder::rect(cx + 512, W + 1536, cx + 3072, W + 2560));
    int belt = keep(b.add_sector(mapbuilder::rect(cx + 512, W + 1536, cx + 3072, W + 2560), 0, -16384));
    dress(b, belt, demotile::METAL, demotile::METAL, demotile::CEILING);
    speed(b, belt, 256);
    effector(b, belt, cx + 1792, W + 2048, 0, 24, 0, 0);
    b.add_tagged_sprite(belt, cx + 768, W + 2048, 0, demolevel::ITEMBOX);
    b.add_tagged_sprite(belt, cx + 1280, W + 1792, 0, demolevel::ITEMSMALL);

    // Waves and lifts: a pool of five strips whose floors roll in a wave, a
    // step that slides out and back, and a floor lift and a ceiling lift that
    // run a leg each time their channel fires.
    const int32_t wx = 32768;
    int waveroom = keep(b.add_sector(room_rect(g, true, wx, wx + 6144, 4096), 0, -16384));
    dress(b, waveroom, demotile::WOOD, demotile::FLOOR, demotile::CEILING);
    const int32_t px = wx + 512, py = W + 2560;
    std::vector<mappoint> pool;
    for (int k = 0; k <= 5; k++) pool.push_back({px + 512 * k, py});
    for (int k = 5; k >= 0; k--) pool.push_back({px + 512 * k, py + 1024});
    b.add_loop(waveroom, pool);
    for (int k = 0; k < 5; k++) {
        int strip = keep(b.add_sector(mapbuilder::rect(px + 512 * k, py, px + 512 * (k + 1), py + 1024), 0, -16384));
        dress(b, strip, demotile::WATER, demotile::WATER, demotile::CEILING);
        effector(b, strip, px + 512 * k + 256, py + 512, 0, 29, (int16_t)(k * 256));   // phase along the pool
    }
    b.add_loop(waveroom, mapbuilder::rect(wx + 3840, W + 512, wx + 4864, W + 1024));
    int step = keep(b.add_sector(mapbuilder::rect(wx + 3840, W + 512, wx + 4864, W + 1024), -512, -16384));
    dress(b, step, demotile::METAL, demotile::METAL, demotile::CEILING);
    effector(b, step, wx + 4352, W + 768, -512, 26, 0, 512);   // steps north and back
    b.add_loop(waveroom, mapbuilder::rect(wx + 4096, W + 2048, wx + 5120, W + 3072));
    int floorlift = keep(b.add_sector(mapbuilder::rect(wx + 4096, W + 2048, wx + 5120, W + 3072), -4096, -16384));
    dress(b, floorlift, demotile::METAL, demotile::LIGHT, demotile::CEILING);
    speed(b, floorlift, 64);
    effector(b, floorlift, wx + 4608, W + 2560, 0, 31, 30);   // rests at 0, rises 4096, pauses 30 tics
    b.add_marker(floorlift, wx + 4352, W + 2560, 0, 2, CH_LIFTS, 0);
    b.add_loop(waveroom, mapbuilder::rect(wx + 5376, W + 2048, wx + 5888, W + 3072));
    int ceillift = keep(b.add_sector(mapbuilder::rect(wx + 5376, W + 2048, wx + 5888, W + 3072), 0, -16384));
    dress(b, ceillift, demotile::METAL, demotile::FLOOR, demotile::METAL);
    speed(b, ceillift, 64);
    effector(b, ceillift, wx + 5632, W + 2560, -4096, 32, 0);   // rests low, rises to the room's ceiling
    b.add_marker(ceillift, wx + 5500, W + 2560, 0, 2, CH_LIFTS, 0);

    // ---- south side, west to east ----
    // Lights: a flickering pad, a pad that flickers once its master switch
    // fires, and a cycling light.
    const int32_t lx = 4096;
    int lightroom = keep(b.add_sector(room_rect(g, false, lx, lx + 6144, 4096), 0, -16384));
    dress(b, lightroom, demotile::BRICK, demotile::FLOOR, demotile::CEILING, 8);
    const int32_t padx[] = {lx + 512, lx + 2560, lx + 4608};
    int pads[3];
    for (int k = 0; k < 3; k++) {
        b.add_loop(lightroom, mapbuilder::rect(padx[k], -3584, padx[k] + 1024, -1024));
        pads[k] = keep(b.add_sector(mapbuilder::rect(padx[k], -3584, padx[k] + 1024, -1024), 0, -12288));
        dress(b, pads[k], demotile::METAL, demotile::LIGHT, demotile::LIGHT, 16);
    }
    int e4 = effector(b, pads[0], padx[0] + 512, -2304, 0, 4, 3);
    b.sprite(e4).shadelevel = -8;
    int e3 = effector(b, pads[1], padx[1] + 512, -2304, 0, 3, 2);
    b.sprite(e3).shadelevel = -4;
    b.add_marker(pads[1], padx[1] + 256, -2304, 0, 8, CH_LIGHTS, 30);
    int cyc = b.add_marker(pads[2], padx[2] + 512, -2304, 0, 7, 2, 0);
    b.sprite(cyc).angle = 1536;
    b.sprite(cyc).shadelevel = 24;

    // Light ramps: a ceiling door between an outer and an inner room; while
    // it opens the inner room brightens and the outer one darkens, and back.
    const int32_t ax = 11264;
    const mappoint outerpts[] = {{ax, -4096}, {ax + 2560, -4096}, {ax + 3584, -4096}, {ax + 6144, -4096},
                                 {ax + 6144, 0}, {ax, 0}};
    g.south.insert(g.south.end(), {ax, ax + 6144});
    int outer = keep(b.add_sector(outerpts, 0, -16384));
    dress(b, outer, demotile::WOOD, demotile::WOOD, demotile::CEILING, 20);
    int rampdoor = keep(b.add_sector(mapbuilder::rect(ax + 2560, -4352, ax + 3584, -4096), 0, 0));
    dress(b, rampdoor, demotile::METAL, demotile::METAL, demotile::METAL, 20);
    const mappoint innerpts[] = {{ax, -8448},      {ax + 6144, -8448}, {ax + 6144, -4352},
                                 {ax + 3584, -4352}, {ax + 2560, -4352}, {ax, -4352}};
    int inner = keep(b.add_sector(innerpts, 0, -16384));
    dress(b, inner, demotile::BRICK, demotile::GRASS, demotile::CEILING, 24);
    b.sector(rampdoor).lotag = 20;
    speed(b, rampdoor, 256);   // opens in 64 tics
    effector(b, rampdoor, ax + 3072, -4224, 0, 8, RAMP_GROUP);
    effector(b, rampdoor, ax + 2816, -4224, 0, 9, RAMP_GROUP);
    effector(b, rampdoor, ax + 3328, -4224, 0, 10, 150);   // closes it 5 seconds after opening
    b.add_marker(rampdoor, ax + 2700, -4224, 0, 2, CH_RAMPS, 0);
    int brighten = effector(b, inner, ax + 3072, -6400, 0, 8, RAMP_GROUP);
    b.sprite(brighten).shadelevel = 0;
    int darken = effector(b, outer, ax + 3072, -2048, 0, 9, RAMP_GROUP);
    b.sprite(darken).shadelevel = 0;
    b.add_tagged_sprite(inner, ax + 3072, -7168, 0, demolevel::ITEMGADGET);

    // Earthquake: a rubble field that shakes east for three seconds, tilts,
    // and throws debris while the ground trembles.
    const int32_t qx = 18432;
    int quakeroom = keep(b.add_sector(room_rect(g, false, qx, qx + 4096, 4096), 0, -16384));
    dress(b, quakeroom, demotile::STONE, demotile::STONE, demotile::CEILING);
    b.add_loop(quakeroom, mapbuilder::rect(qx + 768, -3328, qx + 2816, -1280));
    int rubble = keep(b.add_sector(mapbuilder::rect(qx + 768, -3328, qx + 2816, -1280), 0, -16384));
    dress(b, rubble, demotile::STONE, demotile::GRASS, demotile::CEILING);
    b.set_floor_slope(rubble, 256);   // the tilt it shakes into
    effector(b, rubble, qx + 1792, -2304, 0, 2, 96, 0);
    b.add_marker(rubble, qx + 1536, -2304, 0, 8, CH_QUAKE, 10);
    effector(b, quakeroom, qx + 3584, -2304, -8192, 33, 0);

    // Lift car: a platform that crosses the hall between two locators.
    const int32_t fx = 23552;
    int lifthall = keep(b.add_sector(room_rect(g, false, fx, fx + 11264, 4096), 0, -16384));
    dress(b, lifthall, demotile::BRICK, demotile::FLOOR, demotile::CEILING);
    const mappoint lc{fx + 1536, -2048};
    b.add_loop(lifthall, mapbuilder::rect(lc.x - 512, lc.y - 512, lc.x + 512, lc.y + 512));
    int liftcar = keep(b.add_sector(mapbuilder::rect(lc.x - 512, lc.y - 512, lc.x + 512, lc.y + 512), -256, -16384));
    dress(b, liftcar, demotile::METAL, demotile::METAL, demotile::CEILING);
    b.sector(liftcar).lotag = 31;
    effector(b, liftcar, lc.x, lc.y, 0, 30, 60, 0);   // leaves east, toward locator 1
    b.add_marker(liftcar, lc.x - 256, lc.y, 0, 2, CH_LIFT, 0);
    b.add_marker(lifthall, lc.x, lc.y, 0, 6, 0, 0);
    b.add_marker(lifthall, lc.x + 8192, lc.y, 0, 6, 1, 0);

    // Explosives: charges lit by a master switch blast a sealed passage open
    // and bring down the panels hanging on the wall; a platform rises.
    const int32_t ex = 35840;
    const mappoint blastpts[] = {{ex, -4096}, {ex + 2560, -4096}, {ex + 3584, -4096}, {ex + 6144, -4096},
                                 {ex + 6144, 0}, {ex, 0}};
    g.south.insert(g.south.end(), {ex, ex + 6144});
    int blastroom = keep(b.add_sector(blastpts, 0, -16384));
    dress(b, blastroom, demotile::BRICK, demotile::FLOOR, demotile::CEILING);
    int passage = keep(b.add_sector(mapbuilder::rect(ex + 2560, -4608, ex + 3584, -4096), 0, -12288));
    dress(b, passage, demotile::STONE, demotile::STONE, demotile::STONE);
    // the vault's north wall carries the passage's two corners
    const mappoint vaultpts[] = {{ex + 2048, -6656}, {ex + 4096, -6656}, {ex + 4096, -4608},
                                 {ex + 3584, -4608}, {ex + 2560, -4608}, {ex + 2048, -4608}};
    int vault = keep(b.add_sector(vaultpts, 0, -12288));
    dress(b, vault, demotile::WOOD, demotile::WOOD, demotile::CEILING);
    speed(b, passage, 8);
    effector(b, passage, ex + 3072, -4352, -6144, 13, BLAST_GROUP, 0);   // sealed at mid height
    b.add_tagged_sprite(vault, ex + 3072, -5632, 0, demolevel::ITEMHEALTH);
    // a laser mine on the vault's west wall lays its beam across the way in
    int mine = b.add_tagged_sprite(vault, ex + 2056, -5120, -2048, LASERMINE);
    b.sprite(mine).angle = 0;
    int c1 = b.add_tagged_sprite(blastroom, ex + 2304, -3584, 0, CHARGE, 0, BLAST_GROUP);
    int c2 = b.add_tagged_sprite(blastroom, ex + 3840, -3584, 0, CHARGE2, 0, BLAST_GROUP);
    for (int c : {c1, c2}) b.sprite(c).cstat = SPRITE_BLOCK | SPRITE_HITSCAN;
    b.add_marker(blastroom, ex + 3072, -2048, 0, 8, CH_BLAST, 45);
    for (int k = 0; k < 3; k++) {
        int h = on_wall(b, blastroom, ex + 1536 + 1536 * k, -4094, -12288, HANGING, 512, 0, DEBRIS_GROUP);
        b.sprite(h).cstat |= SPRITE_BLOCK;
    }
    // the rising platform in the room's east part
    b.add_loop(blastroom, mapbuilder::rect(ex + 4608, -2560, ex + 5632, -1536));
    int riser = keep(b.add_sector(mapbuilder::rect(ex + 4608, -2560, ex + 5632, -1536), 0, -16384));
    dress(b, riser, demotile::METAL, demotile::LIGHT, demotile::CEILING);
    speed(b, riser, 32);
    effector(b, riser, ex + 5120, -2048, -4096, 18, 64, 0);   // up to 4096, at most 256 tics a run
    b.add_marker(riser, ex + 4864, -2048, 0, 2, CH_BLAST, 0);
    b.add_tagged_sprite(riser, ex + 5120, -2048, 0, demolevel::ITEMGADGET);

    // Crane and respawning item: the crane lifts the crate from its pad and
    // sets it down at its rest point; a respawn marker brings back a health item.
    const int32_t kx = 42496;
    int craneroom = keep(b.add_sector(room_rect(g, false, kx, kx + 6144, 6144), 0, -28672));
    dress(b, craneroom, demotile::METAL, demotile::FLOOR, demotile::CEILING);
    b.add_loop(craneroom, mapbuilder::rect(kx + 3840, -5376, kx + 5376, -3840));
    int cranepad = keep(b.add_sector(mapbuilder::rect(kx + 3840, -5376, kx + 5376, -3840), 0, -28672));
    dress(b, cranepad, demotile::METAL, demotile::LIGHT, demotile::CEILING);
    b.add_tagged_sprite(craneroom, kx + 1536, -3072, 0, CRANE, 0, CRANE_GROUP);
    b.add_tagged_sprite(cranepad, kx + 4608, -4608, 0, CRANEPOLE, 0, CRANE_GROUP);
    // the load wakes when a player comes near, falls where it is let go, breaks when shot
    int load = b.add_tagged_sprite(cranepad, kx + 4608, -4608, 0, CRANELOAD);
    b.sprite(load).cstat = SPRITE_BLOCK | SPRITE_HITSCAN;
    b.add_marker(craneroom, kx + 1536, -1024, 0, 9, CH_RESPAWN, demolevel::ITEMHEALTH);

    // A wall switch in each room that waits for its channel, for starting it
    // again by hand (the plates start it on the way past).
    struct wallswitch { int sector; int32_t x, y; int16_t angle, channel; };
    const wallswitch switches[] = {
        {doorroom, dx + 6656, dtop - 2, 1536, CH_DOORS}, {lightroom, lx + 3072, -4094, 512, CH_LIGHTS},
        {outer, ax + 1024, -4094, 512, CH_RAMPS},        {quakeroom, qx + 3584, -4094, 512, CH_QUAKE},
        {lifthall, fx + 5632, -4094, 512, CH_LIFT},      {blastroom, ex + 512, -4094, 512, CH_BLAST},
        {craneroom, kx + 512, -6142, 512, CH_RESPAWN},   {waveroom, wx + 3072, W + 4094, 1536, CH_LIFTS},
    };
    for (const wallswitch& w : switches)
        on_wall(b, w.sector, w.x, w.y, -6144, demolevel::SWITCHOFF, w.angle, w.channel, 0);

    // ---- the gallery, the elevator car at its east end, the deck above ----
    std::vector<mappoint> gpts;
    gpts.push_back({0, 0});
    for (size_t k = 0; k < g.south.size(); k += 2) {
        gpts.push_back({g.south[k], 0});
        gpts.push_back({g.south[k + 1], 0});
    }
    gpts.push_back({GALLERY_END, 0});
    gpts.push_back({GALLERY_END, 512});
    gpts.push_back({GALLERY_END, 1536});
    gpts.push_back({GALLERY_END, W});
    for (size_t k = g.north.size(); k >= 2; k -= 2) {
        gpts.push_back({g.north[k - 1], W});
        gpts.push_back({g.north[k - 2], W});
    }
    gpts.push_back({0, W});
    int hall = b.add_sector(gpts, 0, -16384);
    plate(b, hall, 6144, CH_LIGHTS);
    plate(b, hall, 9216, CH_DOORS);
    plate(b, hall, 13312, CH_RAMPS);
    plate(b, hall, 19968, CH_QUAKE);
    plate(b, hall, 24576, CH_LIFT);
    plate(b, hall, 37888, CH_BLAST);
    plate(b, hall, 44544, CH_RESPAWN);
    plate(b, hall, 33280, CH_LIFTS);

    // Elevator: car A closes the gallery, car B stands in the deck's floor;
    // both move together (A leads), and a rider passes from one to the other.
    int carA = keep(b.add_sector(mapbuilder::rect(GALLERY_END, 512, GALLERY_END + 1024, 1536), 0, -16384));
    dress(b, carA, demotile::METAL, demotile::METAL, demotile::LIGHT);
    const int32_t ux = GALLERY_END - 4096, uy0 = 3072, uy1 = 7168;
    int deck = keep(b.add_sector(mapbuilder::rect(ux, uy0, GALLERY_END + 2048, uy1), -20480, -36864));
    dress(b, deck, demotile::WOOD, demotile::WOOD, demotile::CEILING);
    const mappoint bc{GALLERY_END + 512, 5120};
    b.add_loop(deck, mapbuilder::rect(bc.x - 512, bc.y - 512, bc.x + 512, bc.y + 512));
    int carB = keep(b.add_sector(mapbuilder::rect(bc.x - 512, bc.y - 512, bc.x + 512, bc.y + 512), -20480, -36864));
    dress(b, carB, demotile::METAL, demotile::METAL, demotile::LIGHT);
    for (int c : {carA, carB}) {
        b.sector(c).lotag = 15;
        speed(b, c, 64);   // 256 units a tic
    }
    b.sector(carA).hitag = 1;   // the stops, bottom up
    b.sector(carB).hitag = 2;
    int ea = effector(b, carA, GALLERY_END + 512, 1024, 0, 17, ELEVATOR_GROUP);
    b.sprite(ea).shadelevel = 20;   // the car whose heights the other takes at level start
    effector(b, carB, bc.x, bc.y, -20480, 17, ELEVATOR_GROUP);
    // the deck: a view screen of the train's camera, a fountain, the way out
    on_wall(b, deck, ux + 2048, uy1 - 2, -28672, VIEWSCREEN, 1536, 0, CAMERA_LINK);
    int fountain = b.add_tagged_sprite(deck, ux + 512, uy1 - 384, -20480, FOUNTAIN);
    b.sprite(fountain).angle = 1536;
    b.add_loop(deck, mapbuilder::rect(ux + 256, uy0 + 256, ux + 1280, uy0 + 1280));
    int exitpad = keep(b.add_sector(mapbuilder::rect(ux + 256, uy0 + 256, ux + 1280, uy0 + 1280), -20480, -36864));
    dress(b, exitpad, demotile::WOOD, demotile::LIGHT, demotile::LIGHT, -8);
    b.sector(exitpad).lotag = -1;
    // the episode's goal stands on the way out: coming near it ends the episode
    b.add_tagged_sprite(exitpad, ux + 768, uy0 + 768, -20480, demoscript::TILE_FINALE);

    b.link_portals();
    // every sector not dressed above: gallery, rooms, niches, plates keep theirs
    for (int s = 0; s < b.sector_count(); s++) {
        bool done = false;
        for (int d : dressed) done = done || d == s;
        if (done || b.sector(s).floortile != 0 || b.sector(s).ceiltile != 0) continue;
        dress(b, s, demotile::BRICK, demotile::FLOOR, demotile::CEILING);
    }
    for (int w : b.walls_of(hall)) b.wall(w).tile = demotile::STONE;
    b.sector(hall).floortile = demotile::STONE;
    b.fit_wall_repeats();

    // Starts: player 0 at the gallery's west end looking east; three more behind.
    for (int k = 3; k >= 1; k--) b.add_tagged_sprite(hall, 512, 256 + 512 * k, -8192, demolevel::PLAYERTILE);
    b.set_start(1024, W / 2, -8192, 0);
    return b;
}

// ---- pictures ----
namespace {
void put_missing(art_set& set, int32_t tile, const art_tile& t) {
    if (!set.tiles.count(tile)) set.tiles[tile] = t;
}

// A monitor: a steel frame round a dark screen (the camera's picture replaces the tile while shown).
art_tile monitor() {
    return make_tile(64, 48, [](int32_t x, int32_t y) -> uint8_t {
        if (x < 3 || y < 3 || x > 60 || y > 44) return demo_colour(RAMP_STEEL, 10);
        return demo_colour(RAMP_SKY, 2 + ((x + y * 3) % 5 == 0));
    });
}

// A drinking fountain: basin on a pedestal; frames 1..3 add a rising jet.
art_tile fountain(int frame) {
    return make_tile(32, 48, [frame](int32_t x, int32_t y) -> uint8_t {
        double dx = x - 15.5;
        if (y >= 24 && y < 30 && std::abs(dx) < 14) return demo_colour(RAMP_STEEL, 12);
        if (y >= 30 && std::abs(dx) < 4) return demo_colour(RAMP_STEEL, 7);
        if (frame > 0 && y < 24 && y >= 24 - 6 * frame && std::abs(dx) < 1.5 + (24 - y) / 10.0)
            return demo_colour(RAMP_CYAN, 14 - (y & 3));
        return CLEAR;
    });
}

// A camera on a bracket, its lens red.
art_tile camera() {
    return make_tile(32, 24, [](int32_t x, int32_t y) -> uint8_t {
        if (y > 18 && std::abs(x - 8) < 2) return demo_colour(RAMP_STEEL, 6);
        if (y > 4 && y < 18 && x > 4 && x < 28) {
            if (x > 22 && std::abs(y - 11) < 3) return demo_colour(RAMP_RED, 15);
            return demo_colour(RAMP_GREY, 8 + (y & 1));
        }
        return CLEAR;
    });
}

// An explosive charge: a drum with a warning band; later frames glow hotter.
art_tile charge(int frame) {
    return make_tile(32, 40, [frame](int32_t x, int32_t y) -> uint8_t {
        double dx = x - 15.5;
        if (std::abs(dx) > 13) return CLEAR;
        if (y > 14 && y < 22) return demo_colour((x / 4) & 1 ? RAMP_GOLD : RAMP_GREY, 14);
        return demo_colour(frame == 0 ? RAMP_RED : RAMP_ORANGE, 8 + frame * 2 - (int)std::abs(dx) / 4);
    });
}

// The crane: a block with a hook, open (1222, 1223) or closed (1224, 1225).
art_tile crane(bool closed) {
    return make_tile(64, 64, [closed](int32_t x, int32_t y) -> uint8_t {
        double dx = x - 31.5;
        if (y < 28) return std::abs(dx) < 28 ? demo_colour(RAMP_GOLD, 10 + (y / 7 & 1)) : CLEAR;
        if (y < 44) return std::abs(dx) < 3 ? demo_colour(RAMP_STEEL, 8) : CLEAR;
        const double spread = closed ? 6 : 14;
        return std::abs(std::abs(dx) - spread) < 3 ? demo_colour(RAMP_STEEL, 11) : CLEAR;
    });
}

art_tile pole() {
    return make_tile(8, 128, [](int32_t x, int32_t) -> uint8_t { return demo_colour(RAMP_STEEL, 5 + x % 3); });
}

// A slatted crate with a darker frame.
art_tile crate() {
    return make_tile(32, 32, [](int32_t x, int32_t y) -> uint8_t {
        const bool frame = x < 3 || y < 3 || x > 28 || y > 28;
        return demo_colour(RAMP_WOOD, frame ? 4 : 9 + ((y / 6) & 1));
    });
}

// A hanging panel: riveted plate that falls when a blast shakes it loose.
art_tile hanging_panel() {
    return make_tile(48, 32, [](int32_t x, int32_t y) -> uint8_t {
        if ((x == 3 || x == 44) && (y == 3 || y == 28)) return demo_colour(RAMP_GREY, 15);
        return demo_colour(RAMP_STEEL, 7 + ((x + y) >> 3 & 1));
    });
}

// A laser mine: a small grey box with a red eye.
art_tile mine() {
    return make_tile(16, 12, [](int32_t x, int32_t y) -> uint8_t {
        if (std::abs(x - 8) < 2 && std::abs(y - 6) < 2) return demo_colour(RAMP_RED, 15);
        return demo_colour(RAMP_GREY, 6 + ((x + y) & 1));
    });
}

// A flash where an item returns.
art_tile flash() {
    return make_tile(32, 32, [](int32_t x, int32_t y) -> uint8_t {
        double dx = x - 15.5, dy = y - 15.5, r = std::sqrt(dx * dx + dy * dy);
        if (r < 14 && (std::abs(dx) < 2 || std::abs(dy) < 2 || r < 5)) return demo_colour(RAMP_CYAN, 15 - (int)r / 2);
        return CLEAR;
    });
}

// The episode's goal: a column of light over a ring, pulsing over four frames.
art_tile finale_glow(int frame) {
    return make_tile(32, 96, [frame](int32_t x, int32_t y) -> uint8_t {
        const double dx = std::abs(x - 15.5);
        if (y >= 88) return dx < 14 ? demo_colour(RAMP_GOLD, 8 + ((x + frame) & 3)) : CLEAR;
        const double half = 3 + frame + 2 * std::sin(y * 0.2 + frame * 1.6);
        if (dx < half * 0.5) return demo_colour(RAMP_GOLD, 15);
        if (dx < half) return demo_colour(RAMP_GOLD, 11 + frame % 2);
        return CLEAR;
    });
}
}  // namespace

void tools_write_demo_level2_art(art_set& set) {
    for (int k = 0; k < 4; k++) put_missing(set, demoscript::TILE_FINALE + k, finale_glow(k));
    put_missing(set, VIEWSCREEN, monitor());
    put_missing(set, 502, monitor());
    for (int k = 0; k < 4; k++) put_missing(set, FOUNTAIN + k, fountain(k));
    put_missing(set, CAMERA, camera());
    put_missing(set, CHARGE, charge(0));
    for (int k = 0; k < 3; k++) put_missing(set, CHARGE2 + k, charge(k));
    for (int k = 0; k < 4; k++) put_missing(set, CRANE + k, crane(k >= 2));
    put_missing(set, CRANEPOLE, pole());
    put_missing(set, LASERMINE, mine());
    for (int k = 0; k < 3; k++) put_missing(set, CRANELOAD + k, crate());   // the breakable crates
    put_missing(set, HANGING, hanging_panel());
    put_missing(set, 1630, flash());
}
