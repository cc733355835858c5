// World arrays, the sprite lists by sector and by status, and the map loader.
// Everything in the engine and the game reads these records; only the list
// operations here change a sprite's `sector`/`status` field or the lists.
//
// Invariants (check_sprite_lists tests them):
//  1. Every slot 0..4095 is in exactly one sector list or the sector free list
//     (head 1024), and in exactly one status list or the status free list; its
//     `sector`/`status` field names that list, 1024 meaning the free list.
//  2. A head has prev -1, a tail next -1; prev and next agree.
//  3. The two free lists hold the same slots in the same order: every unlink
//     pushes the slot on the head of its free list, and every allocation takes
//     the head, so status-then-sector allocation and unlink-then-allocate both
//     return the same slot.
//  4. sectorsprites[L] holds the sprites of sector list L in list order: the
//     sector family's allocation and unlink change both together.
#include "world.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "cache1d.h"
#include "engine_hooks.h"
#include "geometry.h"

static_assert(std::endian::native == std::endian::little, "map records are copied byte for byte");

sectorrec sectortab[MAXSECTORS];
wallrec walltab[MAXWALLS];
spriterec spritetab[MAXSPRITES];
int16_t sectorcount, wallcount;
uint32_t wallgeneration = 1;

int16_t sectlisthead[MAXSECTORS + 1], sectlistprev[MAXSPRITES], sectlistnext[MAXSPRITES];
int16_t statlisthead[MAXSTATUS + 1], statlistprev[MAXSPRITES], statlistnext[MAXSPRITES];

uint8_t sectorseenbits[MAXSECTORS / 8];
uint8_t wallseenbits[MAXWALLS / 8];
uint8_t spriteseenbits[MAXSPRITES / 8];
uint16_t mapchecksum;
char maploaderror[160];

namespace {
void (*spriteslotreused)(int sprite);

// Level state, derived from the sector lists (invariant 4). A vector per
// sector: most hold a few sprites, a hall may hold hundreds; capacity is kept
// once grown, so a running level does not allocate. It holds the records'
// addresses: a scan then needs no index arithmetic per sprite, and a sprite's
// number is its distance from the start of spritetab.
std::vector<const spriterec*> sectorsprites[MAXSECTORS];
}

namespace {
constexpr int FREELIST = 1024;   // head index of the free list, and the field value of a free slot
static_assert(FREELIST == MAXSECTORS && FREELIST == MAXSTATUS);
static_assert(MAXSPRITES <= INT16_MAX && MAXWALLS <= INT16_MAX, "list links and wall indices are int16");

constexpr size_t MAPHEADERSIZE = 20;   // version, x, y, z, angle, sector
// The largest map that can be held: nothing after the sprites is read.
constexpr size_t MAXMAPBYTES = MAPHEADERSIZE + 2 + sizeof(sectorrec) * MAXSECTORS + 2 +
                               sizeof(wallrec) * MAXWALLS + 2 + sizeof(spriterec) * MAXSPRITES;

// One family of lists (by sector or by status): the algorithms are identical.
struct listfamily {
    int16_t* head;
    int16_t* prev;
    int16_t* next;
    int16_t spriterec::*field;
};
const listfamily sectlists{sectlisthead, sectlistprev, sectlistnext, &spriterec::sector};
const listfamily statlists{statlisthead, statlistprev, statlistnext, &spriterec::status};

bool valid_sprite(int s) { return s >= 0 && s < MAXSPRITES; }

bool is_sector_family(const listfamily& f) { return f.head == sectlisthead; }

int list_alloc(const listfamily& f, int list) {
    if (list < 0 || list >= FREELIST) return -1;
    int s = f.head[FREELIST];
    if (s < 0) return -1;
    f.head[FREELIST] = f.next[s];
    if (f.head[FREELIST] >= 0) f.prev[f.head[FREELIST]] = -1;
    f.prev[s] = -1;
    f.next[s] = f.head[list];
    if (f.head[list] >= 0) f.prev[f.head[list]] = (int16_t)s;
    f.head[list] = (int16_t)s;
    spritetab[s].*f.field = (int16_t)list;
    // the new head goes first; moving the rest up is a copy of a few hundred bytes at most
    if (is_sector_family(f)) sectorsprites[list].insert(sectorsprites[list].begin(), &spritetab[s]);
    return s;
}

int list_unlink(const listfamily& f, int s) {
    if (!valid_sprite(s)) return -1;
    int l = spritetab[s].*f.field;
    if (l < 0 || l >= FREELIST) return -1;   // free, or a field no list operation wrote
    if (is_sector_family(f)) {
        std::vector<const spriterec*>& v = sectorsprites[l];
        auto at = std::find(v.begin(), v.end(), &spritetab[s]);
        if (at != v.end()) v.erase(at);
    }
    if (f.head[l] == s) f.head[l] = f.next[s];
    if (f.prev[s] >= 0) f.next[f.prev[s]] = f.next[s];
    if (f.next[s] >= 0) f.prev[f.next[s]] = f.prev[s];
    if (f.head[FREELIST] >= 0) f.prev[f.head[FREELIST]] = (int16_t)s;
    f.next[s] = f.head[FREELIST];
    f.prev[s] = -1;
    f.head[FREELIST] = (int16_t)s;
    spritetab[s].*f.field = FREELIST;
    return 0;
}

int list_relink(const listfamily& f, int s, int list) {
    if (!valid_sprite(s)) return -1;
    if (list < 0 || list >= FREELIST || spritetab[s].*f.field == FREELIST) return -1;
    if (spritetab[s].*f.field == list) return 0;
    if (list_unlink(f, s) != 0) return -1;
    list_alloc(f, list);   // gets slot s back: it is the head of the free list now
    return 0;
}

void reset_lists() {
    for (int i = 0; i < FREELIST; i++) sectlisthead[i] = statlisthead[i] = -1;
    sectlisthead[FREELIST] = statlisthead[FREELIST] = 0;
    for (int i = 0; i < MAXSPRITES; i++) {
        sectlistprev[i] = statlistprev[i] = (int16_t)(i - 1);
        sectlistnext[i] = statlistnext[i] = (int16_t)(i + 1);
        spritetab[i].sector = spritetab[i].status = FREELIST;
    }
    sectlistnext[MAXSPRITES - 1] = statlistnext[MAXSPRITES - 1] = -1;
    for (std::vector<const spriterec*>& v : sectorsprites) v.clear();
    memset(sectorseenbits, 0, sizeof sectorseenbits);
    memset(wallseenbits, 0, sizeof wallseenbits);
    memset(spriteseenbits, 0, sizeof spriteseenbits);
}

// Walks one list family; 0 when it is consistent, else a code (base + n).
int check_family(const listfamily& f, int base) {
    std::vector<int8_t> seen(MAXSPRITES, 0);
    for (int l = 0; l <= FREELIST; l++) {
        int prev = -1, steps = 0;
        for (int s = f.head[l]; s != -1; s = f.next[s]) {
            if (!valid_sprite(s)) return base + 1;         // link out of range
            if (seen[s]) return base + 2;                  // in two lists, or a cycle
            seen[s] = 1;
            if (f.prev[s] != prev) return base + 3;        // prev and next disagree
            if (spritetab[s].*f.field != l) return base + 4;   // field names another list
            prev = s;
            if (++steps > MAXSPRITES) return base + 2;
        }
    }
    for (int s = 0; s < MAXSPRITES; s++)
        if (!seen[s]) return base + 5;                     // in no list
    return 0;
}

// ---- map image checks ----

struct mapreader {
    const uint8_t* data;
    size_t size, pos;
    bool take(void* out, size_t n) {
        if (size - pos < n) return false;
        memcpy(out, data + pos, n);
        pos += n;
        return true;
    }
};

[[gnu::format(printf, 1, 2)]] int refuse_map(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(maploaderror, sizeof maploaderror, fmt, ap);
    va_end(ap);
    return -1;
}

// Checks every index a map carries before any of it is used; the arrays are
// not touched. Returns 0 or -1 with maploaderror set. Two things that look
// odd are safe to hold and load with a note: a sector with no walls (every
// loop over its walls does nothing; its first wall still lies in the table,
// for the plane queries that read it) and a sprite whose sector is at or past
// the sector count (every sector 0..1023 has a list head).
int check_map_records(int s, const sectorrec* sectors, int w, const wallrec* walls, int p,
                      const spriterec* sprites) {
    for (int i = 0; i < s; i++) {
        const sectorrec& sec = sectors[i];
        if (sec.walls == 0) {
            if (sec.firstwall < 0 || sec.firstwall > w || sec.firstwall >= MAXWALLS)
                return refuse_map("sector %d: first wall %d outside the %d walls", i, sec.firstwall, w);
            continue;
        }
        if (sec.firstwall < 0 || sec.walls < 0 || sec.firstwall + sec.walls > w)
            return refuse_map("sector %d: walls %d..%d outside the %d walls", i, sec.firstwall,
                              sec.firstwall + sec.walls - 1, w);
        for (int j = sec.firstwall; j < sec.firstwall + sec.walls; j++)
            if (walls[j].nextpoint < sec.firstwall || walls[j].nextpoint >= sec.firstwall + sec.walls)
                return refuse_map("wall %d: nextpoint %d outside its sector %d", j, walls[j].nextpoint, i);
    }
    for (int j = 0; j < w; j++) {
        const wallrec& wl = walls[j];
        if (wl.nextpoint < 0 || wl.nextpoint >= w)
            return refuse_map("wall %d: nextpoint %d outside the %d walls", j, wl.nextpoint, w);
        if ((wl.otherwall == -1) != (wl.othersector == -1))
            return refuse_map("wall %d: otherwall %d and othersector %d do not pair", j, wl.otherwall,
                              wl.othersector);
        if (wl.otherwall < -1 || wl.otherwall >= w)
            return refuse_map("wall %d: otherwall %d outside the %d walls", j, wl.otherwall, w);
        if (wl.othersector < -1 || wl.othersector >= s)
            return refuse_map("wall %d: othersector %d outside the %d sectors", j, wl.othersector, s);
    }
    for (int i = 0; i < p; i++) {
        if (sprites[i].sector < 0 || sprites[i].sector >= MAXSECTORS)
            return refuse_map("sprite %d: sector %d outside 0..1023", i, sprites[i].sector);
        if (sprites[i].status < 0 || sprites[i].status >= MAXSTATUS)
            return refuse_map("sprite %d: status %d outside 0..1023", i, sprites[i].status);
    }
    return 0;
}

// The console lines for the odd records of a map that loads (see check_map_records).
void note_odd_records(int s, const sectorrec* sectors, int p, const spriterec* sprites) {
    for (int i = 0; i < s; i++)
        if (sectors[i].walls == 0) console_log("Map note: sector %d has no walls\n", i);
    for (int i = 0; i < p; i++)
        if (sprites[i].sector >= s)
            console_log("Map note: sprite %d is in sector %d, at or past the %d sectors\n", i, sprites[i].sector, s);
}
}  // namespace

void reset_world() {
    memset(sectortab, 0, sizeof sectortab);
    memset(walltab, 0, sizeof walltab);
    memset(spritetab, 0, sizeof spritetab);
    sectorcount = wallcount = 0;
    wallgeneration++;
    reset_lists();
    mapchecksum = 0;
}

int load_map_from_memory(const uint8_t* data, size_t size, int32_t* x, int32_t* y, int32_t* z,
                         int16_t* angle, int16_t* sector) {
    maploaderror[0] = 0;
    if (!data) size = 0;
    mapreader r{data, size, 0};
    int32_t version;
    if (!r.take(&version, 4)) return refuse_map("truncated: no version number");
    if (version != MAPVERSION) return refuse_map("version %d (expected 7)", version);
    int32_t sx, sy, sz;
    int16_t sang, ssect;
    if (!r.take(&sx, 4) || !r.take(&sy, 4) || !r.take(&sz, 4) || !r.take(&sang, 2) || !r.take(&ssect, 2))
        return refuse_map("truncated in the start position");

    // The records are checked where they lie in the image; the world is
    // replaced only when the whole map is sound.
    int16_t s, w, p;
    if (!r.take(&s, 2)) return refuse_map("truncated before the sector count");
    if (s < 0 || s > MAXSECTORS) return refuse_map("sector count %d outside 0..1024", s);
    const size_t sectorpos = r.pos;
    if (size - r.pos < sizeof(sectorrec) * s) return refuse_map("truncated in the %d sectors", s);
    r.pos += sizeof(sectorrec) * s;
    if (!r.take(&w, 2)) return refuse_map("truncated before the wall count");
    if (w < 0 || w > MAXWALLS) return refuse_map("wall count %d outside 0..8192", w);
    const size_t wallpos = r.pos;
    if (size - r.pos < sizeof(wallrec) * w) return refuse_map("truncated in the %d walls", w);
    r.pos += sizeof(wallrec) * w;
    if (!r.take(&p, 2)) return refuse_map("truncated before the sprite count");
    if (p < 0 || p > MAXSPRITES) return refuse_map("sprite count %d outside 0..4096", p);
    const size_t spritepos = r.pos;
    if (size - r.pos < sizeof(spriterec) * p) return refuse_map("truncated in the %d sprites", p);

    // The image may be unaligned: copy the records out before looking at them.
    std::vector<sectorrec> sectors(s);
    std::vector<wallrec> walls(w);
    std::vector<spriterec> sprites(p);
    if (s) memcpy(sectors.data(), data + sectorpos, sizeof(sectorrec) * s);
    if (w) memcpy(walls.data(), data + wallpos, sizeof(wallrec) * w);
    if (p) memcpy(sprites.data(), data + spritepos, sizeof(spriterec) * p);
    if (check_map_records(s, sectors.data(), w, walls.data(), p, sprites.data()) != 0) return -1;
    note_odd_records(s, sectors.data(), p, sprites.data());

    reset_world();
    if (s) memcpy(sectortab, sectors.data(), sizeof(sectorrec) * s);
    if (w) memcpy(walltab, walls.data(), sizeof(wallrec) * w);
    sectorcount = s;
    wallcount = w;
    for (int i = 0; i < p; i++) {
        spritetab[i] = sprites[i];
        // The free lists start in order, so sprite i gets slot i.
        alloc_sprite_in_status(sprites[i].status);
        alloc_sprite_in_sector(sprites[i].sector);
    }

    find_point_sector(sx, sy, &ssect);
    if (x) *x = sx;
    if (y) *y = sy;
    if (z) *z = sz;
    if (angle) *angle = sang;
    if (sector) *sector = ssect;

    mapchecksum = (uint16_t)(crc16_block(walltab, sizeof(wallrec) * w) +
                             crc16_block(sectortab, sizeof(sectorrec) * s) +
                             crc16_block(spritetab, sizeof(spriterec) * p));
    return 0;
}

int load_map_file(const char* name, int32_t* x, int32_t* y, int32_t* z, int16_t* angle, int16_t* sector) {
    maploaderror[0] = 0;
    int slot = file_open(name, 0);
    if (slot < 0) return refuse_map("not found");
    int32_t len = file_length(slot);
    size_t want = len < 0 ? 0 : (size_t)len < MAXMAPBYTES ? (size_t)len : MAXMAPBYTES;
    std::vector<uint8_t> image(want);
    int32_t got = want ? file_read(slot, image.data(), (int32_t)want) : 0;
    file_close(slot);
    image.resize(got > 0 ? (size_t)got : 0);
    return load_map_from_memory(image.data(), image.size(), x, y, z, angle, sector);
}

int alloc_sprite_in_sector(int sector) { return list_alloc(sectlists, sector); }
int alloc_sprite_in_status(int status) {
    int s = list_alloc(statlists, status);
    if (s >= 0 && spriteslotreused) spriteslotreused(s);
    return s;
}

void set_sprite_slot_reused_hook(void (*hook)(int sprite)) { spriteslotreused = hook; }
int unlink_sprite_from_sector(int sprite) { return list_unlink(sectlists, sprite); }
int unlink_sprite_from_status(int sprite) { return list_unlink(statlists, sprite); }

void remove_sprite(int sprite) {
    unlink_sprite_from_status(sprite);
    unlink_sprite_from_sector(sprite);
}

int relink_sprite_sector(int sprite, int sector) { return list_relink(sectlists, sprite, sector); }
int relink_sprite_status(int sprite, int status) { return list_relink(statlists, sprite, status); }

int move_sprite_to(int sprite, int32_t x, int32_t y, int32_t z) {
    if (!valid_sprite(sprite)) return -1;
    spriterec& spr = spritetab[sprite];
    spr.locx = x;
    spr.locy = y;
    spr.locz = z;
    int16_t sect = spr.sector;
    find_point_sector(x, y, &sect);
    if (sect < 0) return -1;
    if (sect != spr.sector && spr.sector != FREELIST) {
        unlink_sprite_from_sector(sprite);
        alloc_sprite_in_sector(sect);
    }
    return 0;
}

std::span<const spriterec* const> sector_sprites(int sector) {
    if (sector < 0 || sector >= MAXSECTORS) return {};
    return sectorsprites[sector];
}

void rebuild_sector_sprite_index() {
    for (int l = 0; l < MAXSECTORS; l++) {
        std::vector<const spriterec*>& v = sectorsprites[l];
        v.clear();
        for (int s = sectlisthead[l]; valid_sprite(s) && v.size() < (size_t)MAXSPRITES; s = sectlistnext[s])
            v.push_back(&spritetab[s]);
    }
}

int check_sprite_lists() {
    if (int e = check_family(sectlists, 10)) return e;
    if (int e = check_family(statlists, 20)) return e;
    // the two free lists hold the same slots in the same order
    int a = sectlisthead[FREELIST], b = statlisthead[FREELIST];
    for (int steps = 0; a != -1 || b != -1; steps++) {
        if (a != b || steps > MAXSPRITES) return 30;
        a = sectlistnext[a];
        b = statlistnext[b];
    }
    // each sector's array is its list (the lists are sound by now)
    for (int l = 0; l < MAXSECTORS; l++) {
        size_t n = 0;
        for (int s = sectlisthead[l]; s != -1; s = sectlistnext[s], n++)
            if (n >= sectorsprites[l].size() || sectorsprites[l][n] != &spritetab[s]) return 40;
        if (n != sectorsprites[l].size()) return 40;
    }
    return 0;
}
