// Moving-sector fixtures: islands of sector effectors placed in a room of a
// map being built, and the many-movers world. Used by the effector tests,
// the scripted runs and the tic benchmark; a few walls and sprites per mover.
#include "movermap.h"

namespace {

// Negative z is up, so the ceiling lies above the floor at 0.
constexpr int32_t FLOORZ = 0, CEILZ = -16384;
constexpr int16_t TILE_EFFECTOR = 1, TILE_LOCATOR = 6, TILE_SPEED = 10;

// The effector's kind goes in the lotag. The sprite's index is returned, which add_mover keeps so
// that callers can find the effector later.
int effector(mapbuilder& b, int sector, int32_t x, int32_t y, int16_t kind, int16_t hitag, int16_t angle) {
    int e = b.add_sprite(sector, x, y, FLOORZ, TILE_EFFECTOR);
    b.sprite(e).lotag = kind;
    b.sprite(e).hitag = hitag;
    b.sprite(e).angle = angle;
    return e;
}

// A speed marker: level entry sets its sector's extravalue to the lotag.
void speed(mapbuilder& b, int sector, int32_t x, int32_t y, int16_t value) {
    int m = b.add_sprite(sector, x, y, FLOORZ, TILE_SPEED);
    b.sprite(m).lotag = value;
}

// The lotag numbers the stop along its track, counting from 0. The hitag stays 0 except at the
// train's station.
void locator(mapbuilder& b, int sector, int32_t x, int32_t y, int16_t number, int16_t hitag = 0) {
    int l = b.add_sprite(sector, x, y, FLOORZ, TILE_LOCATOR);
    b.sprite(l).lotag = number;
    b.sprite(l).hitag = hitag;
}

// An island sector of `room` with the given outline.
int island(mapbuilder& b, int room, const std::vector<mappoint>& outline) {
    // The outline is used twice: as a loop in the enclosing room and as the border of the new
    // sector. The two are only joined when link_portals runs.
    b.add_loop(room, outline);
    return b.add_sector(outline, FLOORZ, CEILZ);
}

// `half` is half the side, so 256 makes a 512 by 512 sector centred on (x, y).
int square(mapbuilder& b, int room, int32_t x, int32_t y, int32_t half) {
    return island(b, room, mapbuilder::rect(x - half, y - half, x + half, y + half));
}

}  // namespace

// Each case cuts an island, tags its sector if the kind needs that, and places the effector. The
// indices stay -1 until the case fills them in. Only turning, slidingdoor, swingingdoor, lift and
// conveyor put `channel` in a hitag; the other kinds ignore it. The returned x and y are the cell
// centre, which for trains and lifts is not where the moving sector stands.
moverplaced add_mover(mapbuilder& b, int room, moverkind kind, int32_t x, int32_t y, int16_t channel, bool sky) {
    moverplaced m{kind, -1, -1, x, y};
    switch (kind) {
    case moverkind::turning:
        m.sector = square(b, room, x, y, 256);
        b.sector(m.sector).floorflags |= 0x40;
        speed(b, m.sector, x - 128, y - 128, 64);
        m.effector = effector(b, m.sector, x + 64, y, 0, channel, 512);   // angle 512: onto the pivot
        // The pivot pairs with the effector above through the shared hitag, which is why two
        // turning movers must not use the same channel. Only the kind 0 sprite is reported in the
        // result.
        effector(b, m.sector, x, y, 1, channel, 0);
        break;
    case moverkind::slidingwalls:
        m.sector = square(b, room, x, y, 256);
        b.sector(m.sector).lotag = 27;
        speed(b, m.sector, x - 128, y - 128, 256);
        // 200 east of the centre is still inside the island, 56 units short of its east wall.
        m.effector = effector(b, m.sector, x + 200, y, 20, 0, 0);
        break;
    case moverkind::slidingdoor:
        m.sector = square(b, room, x, y, 256);
        b.sector(m.sector).lotag = 25;
        speed(b, m.sector, x - 128, y - 128, 256);
        m.effector = effector(b, m.sector, x, y, 15, channel, 0);
        break;
    case moverkind::steps:
        m.sector = square(b, room, x, y, 256);
        m.effector = effector(b, m.sector, x, y, 26, 0, 0);
        break;
    case moverkind::swingingdoor:
        m.sector = island(b, room, mapbuilder::rect(x - 32, y - 256, x + 32, y + 256));
        b.sector(m.sector).lotag = 23;
        speed(b, m.sector, x, y, 256);
        // The door is 64 wide and 512 long, and the hinge sprite sits 16 units inside its low-y
        // end so that it still belongs to the door's sector.
        m.effector = effector(b, m.sector, x, y - 240, 11, channel, 0);
        break;
    case moverkind::train: {
        // The track is 3600 across, leaving 248 units on each side within a 4096 cell, so tracks
        // in neighbouring cells don't touch. The locators mark a square 1024 out from the centre,
        // numbered in order around it.
        const int track = square(b, room, x, y, 1800);
        locator(b, track, x + 1024, y - 1024, 0);
        locator(b, track, x + 1024, y + 1024, 1);
        locator(b, track, x - 1024, y + 1024, 2, 1);   // a station
        locator(b, track, x - 1024, y - 1024, 3);
        // Engine and car are islands of the track, not of the room. Both start on the line between
        // locators 3 and 0. The engine spans x-600 to x-200 and the car x-1200 to x-800, so 200
        // units separate them.
        m.sector = square(b, track, x - 400, y - 1024, 200);
        if (sky) b.sector(m.sector).floorflags |= 0x1;
        speed(b, m.sector, x - 500, y - 1024, 32);
        m.effector = effector(b, m.sector, x - 400, y - 1024, 6, 0, 0);
        // The car's sector and sprite are not in the result, and `sky` does not change its floor.
        const int car = square(b, track, x - 1000, y - 1024, 200);
        speed(b, car, x - 1100, y - 1024, 32);
        effector(b, car, x - 1000, y - 1024, 14, 0, 0);
        break;
    }
    case moverkind::lift: {
        // The car starts centred on locator 0 and its other stop is 2800 units east. With a half
        // side of 256 it reaches 1656 from the centre, inside the track's 2000.
        const int track = island(b, room, mapbuilder::rect(x - 2000, y - 600, x + 2000, y + 600));
        locator(b, track, x - 1400, y, 0);
        locator(b, track, x + 1400, y, 1);
        m.sector = square(b, track, x - 1400, y, 256);
        m.effector = effector(b, m.sector, x - 1400, y, 30, channel, 0);
        break;
    }
    case moverkind::flying:
        m.sector = square(b, room, x, y, 256);
        m.effector = effector(b, m.sector, x, y, 5, 0, 0);
        break;
    case moverkind::conveyor:
        // Twice the side of the other small movers, which leaves room for the barrel that
        // mover_world_map puts 200 units off centre.
        m.sector = square(b, room, x, y, 512);
        speed(b, m.sector, x - 128, y - 128, 128);
        m.effector = effector(b, m.sector, x, y, 24, channel, 0);
        break;
    case moverkind::earthquake:
        m.sector = square(b, room, x, y, 256);
        // This hitag is a fixed 30, not the channel.
        m.effector = effector(b, m.sector, x, y, 2, 30, 0);
        break;
    }
    return m;
}

// The hall is added first because the movers are cut into it as islands. Portals are linked once,
// after the last mover, in either branch at the end. Without extras the fourth row stays empty
// hall.
mapbuilder mover_world_map(std::vector<moverplaced>* placed, bool extras) {
    mapbuilder b;
    const int hall = b.add_sector(mapbuilder::rect(0, 0, MOVERWORLDW, MOVERWORLDH), FLOORZ, CEILZ);
    std::vector<moverplaced> out;
    // cell kinds in row order: T train, S train under the sky, L lift, m four small movers
    const char layout[] = "TSLm" "mmTL" "mSmm";
    // smallnext runs on from cell to cell, so four movers per cell still cycle through five kinds.
    // The six m cells hold 24 movers: five of each kind, but four swinging doors.
    const moverkind small[] = {moverkind::turning, moverkind::slidingwalls, moverkind::slidingdoor, moverkind::steps,
                               moverkind::swingingdoor};
    // Increased for each mover, even for kinds that ignore it, so no two movers share a channel.
    int16_t channel = 1;
    int smallnext = 0;
    for (int c = 0; c < 12; c++) {
        // Cells run row by row, four to a row. Cell 6, a train, is column 2 of row 1, centred at
        // (10240, 6144).
        const int32_t x = (c % 4) * MOVERTRACKCELL + MOVERTRACKCELL / 2, y = (c / 4) * MOVERTRACKCELL + MOVERTRACKCELL / 2;
        switch (layout[c]) {
        case 'T': out.push_back(add_mover(b, hall, moverkind::train, x, y, channel++)); break;
        case 'S': out.push_back(add_mover(b, hall, moverkind::train, x, y, channel++, true)); break;
        case 'L': out.push_back(add_mover(b, hall, moverkind::lift, x, y, channel++)); break;
        default:
            for (int k = 0; k < 4; k++) {
                // Bit 0 of k picks west or east and bit 1 the row, which centres each small mover
                // in its own 2048 quarter of the cell.
                const int32_t sx = x + (k & 1 ? 1024 : -1024), sy = y + (k & 2 ? 1024 : -1024);
                out.push_back(add_mover(b, hall, small[smallnext++ % 5], sx, sy, channel++));
            }
            break;
        }
    }
    if (extras) {
        const int32_t y = 3 * MOVERTRACKCELL + MOVERTRACKCELL / 2;
        out.push_back(add_mover(b, hall, moverkind::flying, MOVERTRACKCELL / 2, y, channel++));
        // Kept in a local because the barrel sprite needs the conveyor's sector.
        moverplaced c = add_mover(b, hall, moverkind::conveyor, MOVERTRACKCELL + MOVERTRACKCELL / 2, y, channel++);
        b.add_sprite(c.sector, c.x, c.y + 200, FLOORZ, 1228);
        out.push_back(c);
        out.push_back(add_mover(b, hall, moverkind::earthquake, 2 * MOVERTRACKCELL + MOVERTRACKCELL / 2, y, channel++));
        const int32_t x = 3 * MOVERTRACKCELL + MOVERTRACKCELL / 2;
        out.push_back(add_mover(b, hall, moverkind::slidingdoor, x + 900, y, channel++));
        // the sliding wall pair and the swinging door answer activators, worked
        // by switches in front of them
        moverplaced w = add_mover(b, hall, moverkind::slidingwalls, x, y - 900, channel);
        // The channel must not advance until the switch has it too: activator and switch find each
        // other by equal lotags. The activator stands inside the moving sector, the switch in the
        // hall.
        int act = b.add_sprite(w.sector, x - 128, y - 900 + 128, FLOORZ, 2);
        b.sprite(act).lotag = channel;
        // The sliding wall island ends at y - 644, so the switch hangs 44 units in front of it,
        // between the walls and the start.
        int sw = b.add_sprite(hall, x, y - 600, -4096, 132);
        b.sprite(sw).lotag = channel++;
        out.push_back(w);
        moverplaced d = add_mover(b, hall, moverkind::swingingdoor, x - 700, y, channel);
        act = b.add_sprite(d.sector, x - 700, y + 128, FLOORZ, 2);
        b.sprite(act).lotag = channel;
        sw = b.add_sprite(hall, x - 400, y, -4096, 132);
        // The channel moves on only here, once both the activator and the switch of the door carry
        // it.
        b.sprite(sw).lotag = channel++;
        out.push_back(d);
        b.link_portals();
        b.set_start(x, y, -1024, 0);
    } else {
        // The first cell is a train centred at (2048, 2048), so the start set below is (1648,
        // 1024), the centre of its engine. It has to follow add_mover's engine offsets if those
        // change.
        b.link_portals();
        // on the first train's engine
        b.set_start(MOVERTRACKCELL / 2 - 400, MOVERTRACKCELL / 2 - 1024, -1024, 0);
    }
    // The caller's list is replaced, not appended to.
    if (placed) *placed = out;
    return b;
}
