// Map builder (see mapbuild.h): polygons to sectors and walls, automatic
// portals, sprites, and the version-7 map image. Used by tests, vaskgen seeds
// and the demo data builder.
#include "mapbuild.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <cstdio>
#include <cstdlib>

#include "cache1d.h"
#include "geometry.h"
#include "grpwriter.h"

namespace {
// Twice the signed area (shoelace); positive for the outer-loop winding.
__int128 signed_area2(std::span<const mappoint> pts) {
    // 128 bits are needed because each product of two 32-bit coordinates can reach 2^62 and the
    // sum runs over many edges. The square from (0, 0) to (2048, 2048) gives 8388608, twice its
    // area.
    __int128 a = 0;
    for (size_t i = 0; i < pts.size(); i++) {
        const mappoint& p = pts[i];
        const mappoint& q = pts[(i + 1) % pts.size()];
        a += (__int128)p.x * q.y - (__int128)q.x * p.y;
    }
    return a;
}

// Misuse of the builder is a bug in the calling test or tool: stop loudly.
void require(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "mapbuilder: %s\n", what);
    abort();
}

// Appends the value's bytes as they lie in memory, so the type of the argument sets the width
// written; callers cast to int16_t where the image has a 2-byte field.
template <class T>
void put(std::vector<uint8_t>& out, const T& v) {
    const uint8_t* p = (const uint8_t*)&v;
    out.insert(out.end(), p, p + sizeof v);
}
}  // namespace

sectorrec& mapbuilder::sector(int s) {
    require(s >= 0 && s < (int)sectors.size(), "no such sector");
    return sectors[s];
}
// The reference lasts only until walls are added, since the vector may then move; the same holds
// for sector() and sprite() with their own lists.
wallrec& mapbuilder::wall(int w) {
    require(w >= 0 && w < (int)walls.size(), "no such wall");
    return walls[w];
}
spriterec& mapbuilder::sprite(int s) {
    require(s >= 0 && s < (int)sprites.size(), "no such sprite");
    return sprites[s];
}

std::vector<mappoint> mapbuilder::rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Reads each wall's current yscale and its end point through nextpoint, so call it after the
// vertical repeats are set and while every nextpoint is valid.
void mapbuilder::fit_wall_repeats() {
    for (wallrec& w : walls) {
        const wallrec& n = walls[(size_t)w.nextpoint];
        const double len = std::hypot((double)n.locx - w.locx, (double)n.locy - w.locy);
        // A wall 2048 long with yscale 8 gets 2048 * 8 / 1024 = 16. The clamp below keeps very
        // short walls from getting 0 and long ones from wrapping in the byte.
        const long r = std::lround(len * w.yscale / 1024.0);
        w.xscale = (uint8_t)(r < 1 ? 1 : r > 255 ? 255 : r);
    }
}

std::vector<mappoint> mapbuilder::regular(int32_t cx, int32_t cy, int32_t radius, int n) {
    std::vector<mappoint> pts;
    for (int i = 0; i < n; i++) {
        double a = 2 * M_PI * i / n;
        pts.push_back({cx + (int32_t)std::lround(radius * std::cos(a)), cy + (int32_t)std::lround(radius * std::sin(a))});
    }
    return pts;
}

// Shared by add_sector and add_loop: turns the loop to the wanted winding, inserts its walls at
// index `at` and renumbers the references to walls behind it. The sector's own wall count is left
// to the caller.
void mapbuilder::append_loop(std::span<const mappoint> pts, bool outer, int at) {
    require(pts.size() >= 3, "a loop needs at least 3 points");
    std::vector<mappoint> loop(pts.begin(), pts.end());
    // Reversing from the second point keeps the first in place: A B C D becomes A D C B.
    if ((signed_area2(loop) > 0) != outer) std::reverse(loop.begin() + 1, loop.end());
    const int n = (int)loop.size();
    require(walls.size() + n <= MAXWALLS, "more than 8192 walls");
    // Make room at `at`, shifting every index that points at or past it.
    for (wallrec& w : walls) {
        // With at = 4 and n = 4, a reference to wall 8 becomes 12, while one to wall 3 stays. The
        // -1 of an unlinked wall is below any `at` and is never shifted.
        if (w.nextpoint >= at) w.nextpoint = (int16_t)(w.nextpoint + n);
        if (w.otherwall >= at) w.otherwall = (int16_t)(w.otherwall + n);
    }
    for (sectorrec& s : sectors)
        if (s.firstwall >= at) s.firstwall = (int16_t)(s.firstwall + n);
    std::vector<wallrec> added(n);
    for (int i = 0; i < n; i++) {
        wallrec& w = added[i];
        w = {};
        w.locx = loop[i].x;
        w.locy = loop[i].y;
        // The modulus closes the loop: four walls placed at 4 lead to 5, 6, 7 and back to 4.
        w.nextpoint = (int16_t)(at + (i + 1) % n);
        w.otherwall = w.othersector = -1;
        w.xscale = w.yscale = 8;
    }
    walls.insert(walls.begin() + at, added.begin(), added.end());
}

int mapbuilder::add_sector(std::span<const mappoint> outer, int32_t floorz, int32_t ceilz) {
    require(sectors.size() < MAXSECTORS, "more than 1024 sectors");
    sectorrec s{};
    s.firstwall = (int16_t)walls.size();
    s.walls = (int16_t)outer.size();
    s.floorheight = floorz;
    s.ceilheight = ceilz;
    // Must run before the push: the new sector's firstwall equals `at`, so append_loop would shift
    // it past its own walls if it were already in the list.
    append_loop(outer, true, (int)walls.size());
    sectors.push_back(s);
    return (int)sectors.size() - 1;
}

int mapbuilder::add_loop(int sector, std::span<const mappoint> inner) {
    require(sector >= 0 && sector < (int)sectors.size(), "add_loop: no such sector");
    // One past the sector's last wall, so its walls stay one unbroken range.
    const int at = sectors[sector].firstwall + sectors[sector].walls;
    // The sector's own firstwall is below `at`, so only later sectors move.
    append_loop(inner, false, at);
    sectors[sector].walls = (int16_t)(sectors[sector].walls + inner.size());
    return at;
}

// Works in two passes: the first files each open wall under its end points, the second looks up
// the same edge in the opposite direction. Calling it again after adding sectors links only what
// is still open.
int mapbuilder::link_portals() {
    // Walls of sectors that fail sector_sound keep -1 and are passed over below, so the nextpoint
    // of any wall looked at lies inside the list.
    std::vector<int> owner(walls.size(), -1);
    for (size_t s = 0; s < sectors.size(); s++)
        if (sector_sound((int)s))
            for (int w = sectors[s].firstwall; w < sectors[s].firstwall + sectors[s].walls; w++) owner[w] = (int)s;
    std::map<std::array<int32_t, 4>, std::vector<int>> byedge;
    for (size_t w = 0; w < walls.size(); w++) {
        if (walls[w].otherwall != -1 || owner[w] < 0) continue;
        const wallrec& a = walls[w];
        const wallrec& b = walls[a.nextpoint];
        // The key has a direction, start point then end point. Several walls can share it, hence a
        // list.
        byedge[{a.locx, a.locy, b.locx, b.locy}].push_back((int)w);
    }
    int linked = 0;
    for (size_t w = 0; w < walls.size(); w++) {
        if (walls[w].otherwall != -1 || owner[w] < 0) continue;
        const wallrec& a = walls[w];
        const wallrec& b = walls[a.nextpoint];
        // The ends are swapped: a wall from (2048, 0) to (2048, 2048) looks for one from (2048,
        // 2048) to (2048, 0).
        auto it = byedge.find({b.locx, b.locy, a.locx, a.locy});
        if (it == byedge.end()) continue;
        for (int o : it->second) {
            // Checked again because a candidate may have been linked earlier in this pass. The
            // first open wall of another sector, in index order, is taken.
            if (walls[o].otherwall != -1 || owner[o] == owner[w]) continue;
            walls[w].otherwall = (int16_t)o;
            walls[w].othersector = (int16_t)owner[o];
            walls[o].otherwall = (int16_t)w;
            walls[o].othersector = (int16_t)owner[w];
            // Counts the pair once: when the outer loop reaches the partner, its otherwall is
            // already set.
            linked++;
            break;
        }
    }
    return linked;
}

// Confirms that the sector has walls, that they lie inside the list and that each leads to a wall
// of the same sector. Callers need this before following nextpoint.
bool mapbuilder::sector_sound(int s) const {
    const sectorrec& sec = sectors[s];
    if (sec.firstwall < 0 || sec.walls < 1 || sec.firstwall + sec.walls > (int)walls.size()) return false;
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++)
        if (walls[w].nextpoint < sec.firstwall || walls[w].nextpoint >= sec.firstwall + sec.walls) return false;
    return true;
}

int mapbuilder::find_sector(int32_t x, int32_t y) const {
    // Tests spoil records on purpose: skip sectors that cannot be walked.
    for (int s = (int)sectors.size() - 1; s >= 0; s--)
        if (sector_sound(s) && point_in_walls(walls.data(), sectors[s].firstwall, sectors[s].walls, x, y) == 1) return s;
    return -1;
}

std::vector<int> mapbuilder::walls_of(int sector) const {
    require(sector >= 0 && sector < (int)sectors.size(), "walls_of: no such sector");
    std::vector<int> v;
    for (int w = sectors[sector].firstwall; w < sectors[sector].firstwall + sectors[sector].walls; w++) v.push_back(w);
    return v;
}

// The first match in index order wins, so the outer loop is searched before inner ones.
int mapbuilder::find_wall(int sector, int32_t x, int32_t y) const {
    require(sector >= 0 && sector < (int)sectors.size(), "find_wall: no such sector");
    const sectorrec& s = sectors[sector];
    for (int w = s.firstwall; w < s.firstwall + s.walls; w++)
        if (walls[w].locx == x && walls[w].locy == y) return w;
    return -1;
}

int mapbuilder::add_sprite(int sector, int32_t x, int32_t y, int32_t z, int16_t tile, int16_t status) {
    if (sector < 0) sector = find_sector(x, y);
    // A point outside every sector adds nothing, and the -1 passes through the tagged and marker
    // variants, which therefore test it before touching the record.
    if (sector < 0) return -1;
    require(sprites.size() < MAXSPRITES, "more than 4096 sprites");
    spriterec s{};
    s.locx = x;
    s.locy = y;
    s.locz = z;
    s.tile = tile;
    s.sector = (int16_t)sector;
    s.status = status;
    s.xscale = s.yscale = 64;
    s.clipdist = 32;
    s.parent = -1;
    sprites.push_back(s);
    return (int)sprites.size() - 1;
}

int mapbuilder::add_tagged_sprite(int sector, int32_t x, int32_t y, int32_t z, int16_t tile, int16_t lotag,
                                  int16_t hitag) {
    const int s = add_sprite(sector, x, y, z, tile);
    if (s >= 0) {
        sprites[s].lotag = lotag;
        sprites[s].hitag = hitag;
    }
    return s;
}

int mapbuilder::add_marker(int sector, int32_t x, int32_t y, int32_t z, int16_t tile, int16_t lotag, int16_t hitag,
                           int16_t angle) {
    const int s = add_tagged_sprite(sector, x, y, z, tile, lotag, hitag);
    if (s >= 0) {
        sprites[s].cstat = SPRITE_INVISIBLE;
        sprites[s].angle = angle;
    }
    return s;
}

void mapbuilder::set_floor_slope(int sector, int16_t slope) {
    sectorrec& s = this->sector(sector);
    s.floorslope = slope;
    // The flag follows the slope in both directions, and the other flag bits are kept.
    s.floorflags = slope ? (uint16_t)(s.floorflags | SECTOR_SLOPED) : (uint16_t)(s.floorflags & ~SECTOR_SLOPED);
}

void mapbuilder::set_ceiling_slope(int sector, int16_t slope) {
    sectorrec& s = this->sector(sector);
    s.ceilslope = slope;
    s.ceilflags = slope ? (uint16_t)(s.ceilflags | SECTOR_SLOPED) : (uint16_t)(s.ceilflags & ~SECTOR_SLOPED);
}

// Stores the values only. The search for a sector waits until serialize, so this may be called
// before any sector exists.
void mapbuilder::set_start(int32_t x, int32_t y, int32_t z, int16_t angle, int16_t sector) {
    startx = x;
    starty = y;
    startz = z;
    startangle = angle;
    startsector = sector;
}

// Writes version, start position and then sectors, walls and sprites, each list led by its count.
// A count from the faults replaces just the stored number.
std::vector<uint8_t> mapbuilder::serialize(const map_faults& f) const {
    std::vector<uint8_t> out;
    put(out, f.version);
    put(out, startx);
    put(out, starty);
    put(out, startz);
    put(out, startangle);
    // The cast matters: the conditional yields an int, and put would otherwise write 4 bytes
    // instead of 2.
    put(out, (int16_t)(startsector >= 0 ? startsector : find_sector(startx, starty)));
    put(out, (int16_t)(f.sectorcount >= 0 ? f.sectorcount : (int32_t)sectors.size()));
    for (const sectorrec& s : sectors) put(out, s);
    put(out, (int16_t)(f.wallcount >= 0 ? f.wallcount : (int32_t)walls.size()));
    for (const wallrec& w : walls) put(out, w);
    put(out, (int16_t)(f.spritecount >= 0 ? f.spritecount : (int32_t)sprites.size()));
    for (const spriterec& s : sprites) put(out, s);
    if (f.truncate >= 0 && (size_t)f.truncate < out.size()) out.resize((size_t)f.truncate);
    return out;
}

bool mapbuilder::write(const std::string& path, const map_faults& faults) const {
    return write_file_bytes(path, serialize(faults));
}

// Adds the checksums of the three record lists and keeps the low 16 bits. The start position is
// not covered, so moving it leaves the result unchanged.
uint16_t mapbuilder::checksum() const {
    return (uint16_t)(crc16_block(walls.data(), walls.size() * sizeof(wallrec)) +
                      crc16_block(sectors.data(), sectors.size() * sizeof(sectorrec)) +
                      crc16_block(sprites.data(), sprites.size() * sizeof(spriterec)));
}

int mapbuilder::load_into_world(int32_t* x, int32_t* y, int32_t* z, int16_t* angle, int16_t* sector) const {
    // Named so that the image outlives the call that reads it; no faults are applied.
    std::vector<uint8_t> image = serialize();
    return load_map_from_memory(image.data(), image.size(), x, y, z, angle, sector);
}
