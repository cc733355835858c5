// Map builder: makes version-7 maps from polygons for tests, fuzz seeds and the
// demo data set. Sectors come from an outer loop plus inner loops (pillars,
// holes); portals are linked wherever two sectors share an edge; everything
// else is the plain world records, reachable for any field.
//
// Usage:
//   mapbuilder b;
//   int room = b.add_sector(mapbuilder::rect(0, 0, 2048, 2048), 0, -16384);   // floor z, ceiling z
//   b.add_loop(room, mapbuilder::rect(900, 900, 1100, 1100));               // a pillar
//   int hall = b.add_sector(mapbuilder::rect(2048, 512, 4096, 1536), 4096, -12288);
//   b.link_portals();                          // joins room and hall along x = 2048, y 512..1536
//   b.sector(hall).floortile = 12;             // any field of the records
//   b.set_floor_slope(hall, 256);              // sets the 0x2 flag too
//   b.wall(b.find_wall(room, 0, 0)).tile = 3;  // wall starting at (0, 0)
//   for (int w : b.walls_of(hall)) b.wall(w).tile = 5;
//   int s = b.add_sprite(room, 512, 512, 0, 1405, 10);
//   b.sprite(s).cstat = SPRITE_BLOCK;
//   b.set_start(1024, 1024, -8192, 512);       // start sector found from the point
//   std::vector<uint8_t> bytes = b.serialize();
//   b.write("/tmp/x/E1L1.MAP");
//   b.load_into_world();                       // fills sectortab, walltab, spritetab and the lists
//   uint16_t sum = b.checksum();               // equals mapchecksum after loading
//
// Conventions the builder keeps (those of the loader and renderer):
//  - z grows downward: a ceiling is above its floor when ceilz < floorz.
//  - A loop may be given in either winding. Outer loops are stored with the
//    interior on each wall's front side, (py - y1) dx - (px - x1) dy > 0 (for
//    y up: counter-clockwise); inner loops the other way. A loop that must be
//    turned is reversed keeping its first point first.
//  - The sector's first wall is the outer loop's first edge in stored order;
//    it is the hinge of sloped planes (level along it; z changes by
//    slope / 256 per unit of distance into the sector, so a positive floor
//    slope goes down) and the texture anchor of plane flag 0x40.
//  - Misuse (a loop of fewer than 3 points, an index out of range, more than
//    the map maxima) prints "mapbuilder: ..." and aborts: it is a bug in the
//    calling test or tool, never a map property.
//  - Portals: link_portals pairs a wall A->B of one sector with a wall B->A of
//    another (same end points, opposite direction). Edges that only overlap
//    must be split by giving the shared points in both polygons. Walls that
//    already have a portal are left alone.
//  - Defaults: walls xscale = yscale = 8; sprites xscale = yscale = 64,
//    clipdist 32, parent -1; every other field 0. Wall and sector indices stay stable
//    except that add_loop on an earlier sector shifts the walls after it.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "world.h"

struct mappoint {
    int32_t x, y;
};

// Faults built into a serialized map, for the loader's negative tests.
struct map_faults {
    int32_t version = MAPVERSION;
    int32_t sectorcount = -1;   // stored counts when >= 0 (the records written stay as built)
    int32_t wallcount = -1;
    int32_t spritecount = -1;
    int64_t truncate = -1;      // cut the image to this many bytes when >= 0
};

class mapbuilder {
public:
    // Axis-aligned rectangle in the outer-loop winding.
    static std::vector<mappoint> rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Regular polygon of n corners around (cx, cy), outer-loop winding.
    static std::vector<mappoint> regular(int32_t cx, int32_t cy, int32_t radius, int n);

    // New sector from its outer loop (at least 3 points); returns its index.
    int add_sector(std::span<const mappoint> outer, int32_t floorz, int32_t ceilz);
    // Inner loop (pillar or hole) of a sector; returns the index of its first wall.
    int add_loop(int sector, std::span<const mappoint> inner);
    // Pairs every matching edge of different sectors; returns the pairs linked.
    int link_portals();

    // Sprite in a sector; -1 for the sector finds it from (x, y) (none: -1 returned).
    int add_sprite(int sector, int32_t x, int32_t y, int32_t z, int16_t tile, int16_t status = 0);
    // A sprite with its tags; a marker of the game (effector, activator,
    // locator, plate...), which is invisible in play.
    int add_tagged_sprite(int sector, int32_t x, int32_t y, int32_t z, int16_t tile, int16_t lotag = 0,
                          int16_t hitag = 0);
    int add_marker(int sector, int32_t x, int32_t y, int32_t z, int16_t tile, int16_t lotag, int16_t hitag,
                   int16_t angle = 0);

    // Sets every wall's horizontal repeat from its length, as map editors do:
    // a texel as wide as it is high (at a vertical repeat of 8 both cover 16
    // units, so xscale = length * yscale / 1024, within 1..255). Walls keep
    // the default of 8 until this is called.
    void fit_wall_repeats();
    void set_floor_slope(int sector, int16_t slope);     // 0 clears the sloped flag
    void set_ceiling_slope(int sector, int16_t slope);
    // Start position; sector -1 finds the sector from the point when serializing.
    void set_start(int32_t x, int32_t y, int32_t z, int16_t angle, int16_t sector = -1);

    // Direct access to the records; an index out of range stops the program.
    sectorrec& sector(int s);
    wallrec& wall(int w);
    spriterec& sprite(int s);
    int sector_count() const { return (int)sectors.size(); }
    int wall_count() const { return (int)walls.size(); }
    int sprite_count() const { return (int)sprites.size(); }
    // Every wall of the sector (outer loop, then inner loops), for loops like
    //   for (int w : b.walls_of(s)) b.wall(w).tile = 7;
    std::vector<int> walls_of(int sector) const;
    // Wall of the sector that starts at (x, y), or -1.
    int find_wall(int sector, int32_t x, int32_t y) const;
    // The sector whose loops hold (x, y), highest index first as the engine searches; -1 if none.
    int find_sector(int32_t x, int32_t y) const;

    std::vector<uint8_t> serialize(const map_faults& faults = {}) const;
    bool write(const std::string& path, const map_faults& faults = {}) const;
    // The 16-bit map checksum the loader will compute for this map.
    uint16_t checksum() const;
    // Loads the map into the world arrays through load_map_from_memory;
    // returns its result (0, or -1 with maploaderror set).
    int load_into_world(int32_t* x = nullptr, int32_t* y = nullptr, int32_t* z = nullptr,
                        int16_t* angle = nullptr, int16_t* sector = nullptr) const;

private:
    bool sector_sound(int s) const;
    void append_loop(std::span<const mappoint> pts, bool outer, int at);
    std::vector<sectorrec> sectors;
    std::vector<wallrec> walls;
    std::vector<spriterec> sprites;
    int32_t startx = 0, starty = 0, startz = 0;
    int16_t startangle = 0, startsector = -1;
};
