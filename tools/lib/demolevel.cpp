// The demo level's rooms, things and pictures (see demolevel.h). Used by the
// demo map builder; everything here is our own design.
#include "demolevel.h"

#include <cmath>
#include <cstdlib>

#include "demodata.h"
#include "demoenemies.h"
#include "demoscript.h"
#include "palwriter.h"

using namespace demolevel;

namespace {
constexpr uint8_t CLEAR = DEMO_TRANSPARENT;

// The wall of the sector between the two points, in either direction; -1
// (which the builder refuses) when there is none.
int edge_wall(mapbuilder& b, int sector, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int w = b.find_wall(sector, x1, y1), v = b.find_wall(sector, x2, y2);
    if (w >= 0 && v >= 0) {
        if (b.wall(w).nextpoint == v) return w;
        if (b.wall(v).nextpoint == w) return v;
    }
    return -1;
}

void tile_walls(mapbuilder& b, int sector, int16_t tile) {
    for (int w : b.walls_of(sector)) b.wall(w).tile = tile;
}

// A switch or button on a wall, facing into the room.
int add_wall_plate(mapbuilder& b, int sector, int32_t x, int32_t y, int32_t z, int16_t tile, int16_t lotag,
                   int16_t facing) {
    int s = b.add_tagged_sprite(sector, x, y, z, tile, lotag);
    b.sprite(s).cstat = SPRITE_WALL | SPRITE_ONESIDED;
    b.sprite(s).angle = facing;
    b.sprite(s).xscale = b.sprite(s).yscale = 32;
    return s;
}

// The east wing's sectors, in the order the way to the exit passes them.
struct eastwing {
    int floordoor, liftroom, lift, gallery, keydoor, splitroom, splitdoor, slideroom, slider, swingroom, swinger,
        fardoor, exitroom;
};

// A door sector across the band, shut: floor and ceiling at `z`.
int band_door(mapbuilder& b, int32_t x0, int32_t x1, int32_t z) {
    return b.add_sector(mapbuilder::rect(x0, BAND_S, x1, BAND_N), z, z);
}

// The wing's geometry; portals are linked by the caller with the rest. Every
// room's edge toward a band door lists the band's corners so the portals pair.
eastwing add_east_wing(mapbuilder& b) {
    eastwing e{};
    constexpr int32_t low = 0, high = UPPER, roof = -20480, tall = -24576;
    // A floor door (shut: its floor up at its ceiling) out of the switch room.
    e.floordoor = band_door(b, FLOORDOOR_X, LIFTROOM_X, -16384);
    // The lift room: tall, with the lift in a recess of its east wall whose
    // far side opens onto the gallery, UPPER above the room's floor.
    const mappoint liftroom[] = {{LIFTROOM_X, -4096}, {GALLERY_X, -4096}, {GALLERY_X, LIFT_S}, {LIFT_X, LIFT_S},
                                 {LIFT_X, LIFT_N},    {GALLERY_X, LIFT_N}, {GALLERY_X, -1024}, {LIFTROOM_X, -1024},
                                 {LIFTROOM_X, BAND_N}, {LIFTROOM_X, BAND_S}};
    e.liftroom = b.add_sector(liftroom, low, tall);
    e.lift = b.add_sector(mapbuilder::rect(LIFT_X, LIFT_S, GALLERY_X, LIFT_N), low, tall);
    const mappoint gallery[] = {{GALLERY_X, -4096}, {KEYDOOR_X, -4096}, {KEYDOOR_X, BAND_S}, {KEYDOOR_X, BAND_N},
                                {KEYDOOR_X, -1024}, {GALLERY_X, -1024}, {GALLERY_X, LIFT_N}, {GALLERY_X, LIFT_S}};
    e.gallery = b.add_sector(gallery, high, tall);
    // The key-card door: a ceiling door, shut.
    e.keydoor = band_door(b, KEYDOOR_X, SPLITROOM_X, high);
    e.splitroom = b.add_sector(mapbuilder::rect(SPLITROOM_X, BAND_S, SPLITDOOR_X, BAND_N), high, roof);
    // The split door: floor and ceiling meet half way up.
    e.splitdoor = band_door(b, SPLITDOOR_X, SLIDEROOM_X, (high + roof) / 2);
    // The sliding door's room: a pocket in its south wall takes the panel.
    constexpr int32_t pocketw = SLIDER_X - 64, pockete = SLIDER_X + 192;
    const mappoint slideroom[] = {{SLIDEROOM_X, BAND_S}, {pocketw, BAND_S}, {pocketw, BAND_S - 512},
                                  {pockete, BAND_S - 512}, {pockete, BAND_S}, {SWINGROOM_X, BAND_S},
                                  {SWINGROOM_X, BAND_N}, {SLIDEROOM_X, BAND_N}};
    e.slideroom = b.add_sector(slideroom, high, roof);
    // The panels stand in their rooms as solid sectors (floor at ceiling),
    // leaving gaps at their ends too narrow for anyone to pass.
    const auto slider = mapbuilder::rect(SLIDER_X, BAND_S + 32, SLIDER_X + 128, BAND_N - 32);
    b.add_loop(e.slideroom, slider);
    e.slider = b.add_sector(slider, high, high);
    e.swingroom = b.add_sector(mapbuilder::rect(SWINGROOM_X, BAND_S, FARDOOR_X, BAND_N), high, roof);
    const auto swinger = mapbuilder::rect(SWINGHINGE_X - 64, BAND_S + 96, SWINGHINGE_X + 64, BAND_N - 32);
    b.add_loop(e.swingroom, swinger);
    e.swinger = b.add_sector(swinger, high, high);
    // The far door (a ceiling door the gallery's switch opens) and the exit room.
    e.fardoor = band_door(b, FARDOOR_X, EXITROOM_X, high);
    e.exitroom = b.add_sector(mapbuilder::rect(EXITROOM_X, BAND_S, EXITROOM_END, BAND_N), high, roof);
    return e;
}

// Tags, pictures and things of the wing (after the portals are linked).
void furnish_east_wing(mapbuilder& b, const eastwing& e) {
    for (int s : {e.floordoor, e.liftroom, e.lift, e.gallery, e.keydoor, e.splitroom, e.splitdoor, e.slideroom,
                  e.slider, e.swingroom, e.swinger, e.fardoor, e.exitroom}) {
        b.sector(s).floortile = demotile::FLOOR;
        b.sector(s).ceiltile = demotile::CEILING;
        tile_walls(b, s, demotile::METAL);
    }
    for (int s : {e.liftroom, e.gallery}) tile_walls(b, s, demotile::STONE);
    for (int s : {e.floordoor, e.keydoor, e.splitdoor, e.slider, e.swinger, e.fardoor}) {
        tile_walls(b, s, DOORTILE);
        b.sector(s).floortile = b.sector(s).ceiltile = demotile::METAL;
    }
    // Each door's faces: the walls of the rooms on both of its sides.
    const struct {
        int room;
        int32_t x;
    } faces[] = {{b.find_sector(3072, -2560), FLOORDOOR_X}, {e.liftroom, LIFTROOM_X}, {e.gallery, KEYDOOR_X},
                 {e.splitroom, SPLITROOM_X},                {e.splitroom, SPLITDOOR_X}, {e.slideroom, SLIDEROOM_X},
                 {e.swingroom, FARDOOR_X},                  {e.exitroom, EXITROOM_X}};
    for (const auto& f : faces) b.wall(edge_wall(b, f.room, f.x, BAND_S, f.x, BAND_N)).tile = DOORTILE;
    for (int s : {e.slideroom, e.swingroom})   // the panels' own outlines as the rooms see them
        for (int w : b.walls_of(s))
            if (b.wall(w).othersector == e.slider || b.wall(w).othersector == e.swinger) b.wall(w).tile = DOORTILE;
    b.sector(e.lift).floortile = demotile::METAL;
    for (int w : b.walls_of(e.lift)) b.wall(w).tile = demotile::METAL;
    b.sector(e.gallery).floortile = demotile::WOOD;
    b.sector(e.exitroom).ceiltile = demotile::LIGHT;

    // Sector types. Every door closes again by itself some seconds after it
    // opened (a closer with its delay in tics), except the key-card door (its
    // reader works once: closed again it would stay shut for good) and the
    // sliding door (a solid panel that moves aside never counts as open).
    b.sector(e.floordoor).lotag = 21;
    b.sector(e.lift).lotag = 17;
    b.sector(e.keydoor).lotag = 20 | 0x4000;   // locked until its reader takes the card
    b.sector(e.splitdoor).lotag = 22;
    b.sector(e.slider).lotag = 25;
    b.sector(e.swinger).lotag = 23;
    b.sector(e.fardoor).lotag = 20;
    b.add_marker(e.floordoor, FLOORDOOR_X + 128, -2560, 0, 1, 10, 240);
    b.add_marker(e.splitdoor, SPLITDOOR_X + 128, -2560, UPPER, 1, 10, 240);
    b.add_marker(e.swinger, SWINGHINGE_X, -2560, UPPER, 1, 10, 300);
    b.add_marker(e.fardoor, FARDOOR_X + 128, -2560, UPPER, 1, 10, 900);   // time to come from the switch
    // The sliding panel moves south along its pocket (its effector faces
    // north: the first command turns it round); the swinging one turns a
    // quarter about its south end, away from the player coming from the west.
    int slide = b.add_marker(e.slider, SLIDER_X + 64, -2560, UPPER, 1, 15, 30);
    b.sprite(slide).angle = 512;
    // (An effector must stay inside its panel as it moves: one on the panel's
    // edge would be found in the room and drive the room's walls.)
    int hinge = b.add_marker(e.swinger, SWINGHINGE_X, BAND_S + 144, UPPER, 1, 11, 31);
    b.sprite(hinge).angle = 1536;

    // The key-card door: a lock and an activator of the reader's channel.
    b.add_marker(e.keydoor, KEYDOOR_X + 128, -2816, UPPER, 4, KEYCHANNEL, 0);
    b.add_marker(e.keydoor, KEYDOOR_X + 128, -2304, UPPER, 2, KEYCHANNEL, 0);
    add_wall_plate(b, e.gallery, KEYDOOR_X - 2, READER_Y, UPPER - 6144, CARDREADER, KEYCHANNEL, 1024);
    // Along the way: ammunition and a medkit in the lift room, a medkit in
    // the gallery, a clip past the key-card door.
    b.add_tagged_sprite(e.liftroom, 5120, -2560, 0, ITEMSMALL);
    b.add_tagged_sprite(e.liftroom, 5120, -2304, 0, ITEMHEALTH);
    b.add_tagged_sprite(e.gallery, 6400, -2560, UPPER, ITEMHEALTH);
    b.add_tagged_sprite(e.splitroom, SPLITROOM_X + 512, -2560, UPPER, ITEMSMALL);
    // The gallery's guard: the big enemy, met alone when the lift comes up.
    int guard = b.add_tagged_sprite(e.gallery, 7040, -3712, UPPER, ENEMYB);
    b.sprite(guard).angle = 1024;
    // The gallery: the key card, and the switch that opens the far door.
    b.add_tagged_sprite(e.gallery, KEYCARD_X, KEYCARD_Y, UPPER, KEYCARD);
    add_wall_plate(b, e.gallery, FARSWITCH_X, -4094, UPPER - 6144, SWITCHOFF, FARCHANNEL, 512);
    b.add_marker(e.fardoor, FARDOOR_X + 128, -2304, UPPER, 2, FARCHANNEL, 0);
    // The exit room's button, on its east wall.
    add_wall_plate(b, e.exitroom, EXITROOM_END - 2, -2560, UPPER - 4096, EXITBUTTON, -1, 1024);
}
}  // namespace

void add_demo_level(mapbuilder& b) {
    const int hall = b.find_sector(2048, 2048);
    // Vestibule along the hall's whole south wall; its own south wall carries
    // the door's two corners.
    const mappoint vestibule[] = {{0, VESTIBULE_Y}, {1536, VESTIBULE_Y}, {2560, VESTIBULE_Y}, {4096, VESTIBULE_Y},
                                  {4096, 0},        {0, 0}};
    const int vest = b.add_sector(vestibule, 0, -12288);
    // The door: a ceiling door (lotag 20) shut (ceiling on the floor) between
    // the vestibule and the switch room.
    const int door = b.add_sector(mapbuilder::rect(1536, DOOR_Y, 2560, VESTIBULE_Y), 0, 0);
    // The switch room, with openings for the secret alcove (west) and the exit (east).
    const mappoint roompts[] = {{0, ROOM_Y},      {4096, ROOM_Y},  {4096, -3072}, {4096, -2048}, {4096, DOOR_Y},
                                {2560, DOOR_Y},   {1536, DOOR_Y},  {0, DOOR_Y},   {0, -2048},    {0, -3072}};
    const int room = b.add_sector(roompts, 0, -16384);
    const int secret = b.add_sector(mapbuilder::rect(-1024, -3072, 0, -2048), 0, -8192);
    const eastwing wing = add_east_wing(b);
    // Each transporter stands on a pad of its own: what stands in the pad's
    // sector is carried, not everything in the room around it.
    int pads[2];
    const mappoint padcentres[] = {{3584, 512}, {3584, -3584}};
    for (int k = 0; k < 2; k++) {
        const int around = k == 0 ? hall : room;
        const mappoint c = padcentres[k];
        b.add_loop(around, mapbuilder::rect(c.x - 256, c.y - 256, c.x + 256, c.y + 256));
        pads[k] = b.add_sector(mapbuilder::rect(c.x - 256, c.y - 256, c.x + 256, c.y + 256), 0,
                               b.sector(around).ceilheight);
        b.sector(pads[k]).floortile = b.sector(pads[k]).ceiltile = demotile::PAD;
    }
    b.link_portals();

    for (int s : {vest, door, room, secret}) {
        b.sector(s).floortile = demotile::FLOOR;
        b.sector(s).ceiltile = demotile::CEILING;
    }
    tile_walls(b, vest, demotile::STONE);
    tile_walls(b, door, demotile::METAL);
    tile_walls(b, room, demotile::BRICK);
    tile_walls(b, secret, demotile::WOOD);
    // The door's faces: the walls above the shut door on both sides.
    b.wall(edge_wall(b, vest, 1536, VESTIBULE_Y, 2560, VESTIBULE_Y)).tile = DOORTILE;
    b.wall(edge_wall(b, room, 1536, DOOR_Y, 2560, DOOR_Y)).tile = DOORTILE;
    b.sector(door).lotag = 20;
    b.sector(door).ceiltile = demotile::METAL;
    b.sector(room).floortile = demotile::STONE;
    b.sector(secret).lotag = 32767;
    b.sector(secret).floortile = demotile::GRASS;

    // The door closes again 4 seconds after it opened; the switch room's wall
    // switch opens it through an activator of its channel.
    b.add_marker(door, 2048, -768, 0, 1, 10, 120);
    b.add_marker(door, 1800, -768, 0, 2, SWITCHCHANNEL, 0);
    int sw = b.add_tagged_sprite(room, 1024, ROOM_Y + 2, -6144, SWITCHOFF, SWITCHCHANNEL);
    b.sprite(sw).cstat = SPRITE_WALL | SPRITE_ONESIDED;
    b.sprite(sw).angle = 512;   // facing north, into the room
    b.sprite(sw).xscale = b.sprite(sw).yscale = 32;

    // Things in the switch room: an enemy of the game's tiles, items, two
    // locators, a cycling light and a light effector. A player arriving by
    // the transporter finds ammunition beside the pad and meets the enemy;
    // the big one waits alone in the gallery.
    b.add_tagged_sprite(room, 1024, -2048, 0, ENEMYA);
    b.add_tagged_sprite(room, 3712, -3072, 0, ITEMBOX);
    b.add_tagged_sprite(room, 3584, -1536, 0, ITEMBOX);
    b.add_tagged_sprite(room, 3584, -1792, 0, ITEMSMALL);
    b.add_tagged_sprite(room, 512, -3584, 0, ITEMGADGET);
    b.add_tagged_sprite(room, 512, -1536, 0, ITEMBOX, 3);   // only at the hardest skill
    b.add_marker(room, 1024, -3584, 0, 6, 0, 0);
    b.add_marker(room, 3072, -1536, 0, 6, 1, 0);
    int cycler = b.add_marker(room, 2048, -2560, 0, 7, 2, 0);
    b.sprite(cycler).angle = 1536;
    b.sprite(cycler).shadelevel = 20;
    b.add_marker(room, 2560, -2560, 0, 1, 12, SWITCHCHANNEL);

    // The secret alcove holds a health item.
    b.add_tagged_sprite(secret, -512, -2560, 0, ITEMHEALTH);
    furnish_east_wing(b, wing);

    // A transporter pair: a pad in the hall's south-east corner and one in the switch room.
    b.add_marker(pads[0], 3584, 512, 0, 1, 7, TRANSPORTCHANNEL);
    b.add_marker(pads[1], 3584, -3584, 0, 1, 7, TRANSPORTCHANNEL);
    // A humming ambient sound in the courtyard (sound 7 of the demo script).
    b.add_marker(b.find_sector(1024, 5120), 1024, 5120, 512, 5, 7, 0);

    // Starts of players 1..3 beside the map's own start (512, 1536); the
    // placement walks them newest first, so the farthest comes first.
    for (int k = 3; k >= 1; k--) b.add_tagged_sprite(hall, 512, 1536 + 512 * k, -8192, PLAYERTILE);
    add_demo_enemies(b);
}

// ---- pictures ----
namespace {

// A figure of the players: head, body, legs, in the brick ramp (remapped by
// each player's palette).
art_tile player_figure() {
    return make_tile(32, 64, [](int32_t x, int32_t y) -> uint8_t {
        double dx = x - 15.5;
        if (y < 12) return dx * dx + (y - 6) * (y - 6) < 30 ? demo_colour(RAMP_SKIN, 11) : CLEAR;
        if (y < 40) return std::abs(dx) < 10 - (y - 12) / 8 ? demo_colour(RAMP_BRICK, 10 - (int)std::abs(dx) / 3) : CLEAR;
        return (std::abs(dx) > 2 && std::abs(dx) < 8) ? demo_colour(RAMP_STEEL, 6) : CLEAR;
    });
}

// An enemy of the game's own tiles: a hunched shape with two eyes.
art_tile brute(int ramp) {
    return make_tile(48, 64, [ramp](int32_t x, int32_t y) -> uint8_t {
        double dx = x - 23.5, dy = y - 36.0;
        double r = std::sqrt(dx * dx * 0.8 + dy * dy * 0.6);
        if (y > 20 && y < 26 && (std::abs(dx - 6) < 2 || std::abs(dx + 6) < 2)) return demo_colour(RAMP_GOLD, 15);
        if (r < 22) return demo_colour(ramp, 12 - (int)(r / 3));
        if (y > 56 && std::abs(std::abs(dx) - 10) < 4) return demo_colour(ramp, 5);
        return CLEAR;
    });
}

art_tile crate(int ramp, int size) {
    return make_tile(size, size, [ramp, size](int32_t x, int32_t y) -> uint8_t {
        bool edge = x < 2 || y < 2 || x >= size - 2 || y >= size - 2 || x == y || x == size - 1 - y;
        return demo_colour(ramp, edge ? 14 : 8 + ((x / 4 + y / 4) & 1));
    });
}

art_tile health_cross() {
    return make_tile(24, 24, [](int32_t x, int32_t y) -> uint8_t {
        bool bar = (std::abs(x - 12) < 4 && y > 2 && y < 21) || (std::abs(y - 12) < 4 && x > 2 && x < 21);
        if (bar) return demo_colour(RAMP_RED, 13);
        return std::abs(x - 12) < 11 && std::abs(y - 12) < 11 ? demo_colour(RAMP_GREY, 15) : CLEAR;
    });
}

art_tile gadget() {
    return make_tile(24, 16, [](int32_t x, int32_t y) -> uint8_t {
        if (y < 3 && std::abs(x - 12) < 3) return demo_colour(RAMP_CYAN, 15);
        return y >= 3 ? demo_colour(RAMP_STEEL, 5 + (x + y) % 4) : CLEAR;
    });
}

// A wall switch: a plate with a lever down (off) or up (on).
art_tile wall_switch(bool on) {
    return make_tile(32, 48, [on](int32_t x, int32_t y) -> uint8_t {
        if (x < 2 || y < 2 || x > 29 || y > 45) return demo_colour(RAMP_STEEL, 12);
        bool lever = std::abs(x - 15.5) < 3 && (on ? (y > 8 && y < 24) : (y > 24 && y < 40));
        if (lever) return demo_colour(on ? RAMP_GRASS : RAMP_RED, 13);
        return demo_colour(RAMP_STEEL, 6);
    });
}

art_tile exit_button() {
    return make_tile(32, 32, [](int32_t x, int32_t y) -> uint8_t {
        double dx = x - 15.5, dy = y - 15.5, r = std::sqrt(dx * dx + dy * dy);
        if (r < 9) return demo_colour(RAMP_RED, 15 - (int)r);
        if (r < 15) return demo_colour(RAMP_GOLD, 9);
        return demo_colour(RAMP_STEEL, 5);
    });
}

// A door: vertical planks with two iron bands.
art_tile door_panel() {
    return make_tile(64, 128, [](int32_t x, int32_t y) -> uint8_t {
        if ((y > 20 && y < 28) || (y > 100 && y < 108)) return demo_colour(RAMP_STEEL, 7 + ((x >> 3) & 1));
        if (x % 16 == 0) return demo_colour(RAMP_WOOD, 3);
        return demo_colour(RAMP_WOOD, 8 + ((x * 7 + y / 5) % 3));
    });
}

// A key card: a blue card with a stripe and a chip (palettes 21 and 23 turn
// it red and yellow, as they do its status bar icon).
art_tile key_card() {
    return make_tile(24, 16, [](int32_t x, int32_t y) -> uint8_t {
        if (x < 1 || y < 1 || x > 22 || y > 14) return CLEAR;
        if (y > 3 && y < 6) return demo_colour(RAMP_GREY, 3);
        if (x > 3 && x < 9 && y > 7 && y < 12) return demo_colour(RAMP_GOLD, 14);
        return demo_colour(RAMP_SKY, 9 + (x + y) % 2);
    });
}

// A card reader: a slot over a lamp, red while locked, green once opened.
art_tile card_reader(bool open) {
    return make_tile(32, 48, [open](int32_t x, int32_t y) -> uint8_t {
        if (x < 2 || y < 2 || x > 29 || y > 45) return demo_colour(RAMP_STEEL, 12);
        if (y > 10 && y < 14 && x > 6 && x < 25) return demo_colour(RAMP_GREY, 1);
        double dx = x - 15.5, dy = y - 30.0;
        if (dx * dx + dy * dy < 30) return demo_colour(open ? RAMP_GRASS : RAMP_RED, 14);
        return demo_colour(RAMP_SKY, 5);
    });
}

void put_missing(art_set& set, int32_t tile, const art_tile& t) {
    if (!set.tiles.count(tile)) set.tiles[tile] = t;
}
}  // namespace

void tools_write_demo_level_art(art_set& set) {
    tools_write_demo_enemy_art(set);
    put_missing(set, PLAYERTILE, player_figure());
    put_missing(set, ENEMYA, brute(RAMP_BRICK));
    put_missing(set, ENEMYB, brute(RAMP_MOSS));
    put_missing(set, ITEMBOX, crate(RAMP_OLIVE, 32));
    put_missing(set, ITEMSMALL, crate(RAMP_GOLD, 16));
    put_missing(set, ITEMHEALTH, health_cross());
    put_missing(set, ITEMGADGET, gadget());
    put_missing(set, SWITCHOFF, wall_switch(false));
    put_missing(set, SWITCHON, wall_switch(true));
    put_missing(set, EXITBUTTON, exit_button());
    put_missing(set, DOORTILE, door_panel());
    put_missing(set, KEYCARD, key_card());
    put_missing(set, CARDREADER, card_reader(false));
    put_missing(set, CARDREADER + 1, card_reader(true));
}
