// The sector search list and the sprite and portal geometry shared by clipped
// movement, push-out, the floor and ceiling range and the ray queries.
#include "collision/clipmove.h"
#include "collision/collision_local.h"

#include <cstdio>
#include <cstdlib>

// Keeps the one sector list that the collision and ray queries walk, and works out where sprites
// and portal steps lie. A query calls search_reset, then loops over the list by index while
// search_add appends newly reached sectors, so the walk ends when nothing new is added. The sprite
// functions turn a record into a height range, a segment or four corners for the overlap tests.
int16_t sectorsearchlist[MAXSECTORS];
int32_t sectorsearchcount;

namespace collision {

// A bit is set exactly while its sector is in the current list; sector 13 is bit 5 of byte 1.
static uint8_t listedbits[MAXSECTORS / 8];

// Clears only what the previous walk set, so it needs the old list and count intact. An invalid
// start leaves the list empty.
void search_reset(int16_t start) {
    for (int32_t i = 0; i < sectorsearchcount; i++) {
        int s = sectorsearchlist[i];
        listedbits[s >> 3] = 0;   // whole byte: every listed sector's byte is cleared
    }
    sectorsearchcount = 0;
    search_add(start);
}

bool search_add(int16_t sector) {
    if (!sector_valid(sector) || sectorsearchcount >= MAXSECTORS) return false;
    if (listedbits[sector >> 3] & (1 << (sector & 7))) return false;
    listedbits[sector >> 3] |= (uint8_t)(1 << (sector & 7));
    sectorsearchlist[sectorsearchcount++] = sector;
    return true;
}

std::span<const spriterec* const> sprites_in_sector(int sect) {
    std::span<const spriterec* const> v = sector_sprites(sect);
#ifdef VASK_CHECK_COLLISION_INDEXES
    bool same = true;
    size_t n = 0;
    for (int j = sectlisthead[sect]; j >= 0 && same; j = sectlistnext[j], n++)
        same = n < v.size() && v[n] == &spritetab[j];
    if (!same || n != v.size()) {
        fprintf(stderr, "sprite array of sector %d out of date: its list changed without the list operations\n", sect);
        abort();
    }
#endif
    return v;
}

bool search_holds(int16_t sector) {
    if (sector < 0 || sector >= MAXSECTORS) return false;
    return (listedbits[sector >> 3] >> (sector & 7)) & 1;
}

// The box test on 64-bit inputs: the corners of floor sprites and the sizes of
// large moves may leave the int32 range before they are compared.
int touches_box(int64_t cx, int64_t cy, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                int64_t r) {
    // Shifts the square to [0, 2r] on both axes. With r = 10 around 0, a vertical segment at x =
    // -10 stays in play, one at x = 10 is rejected.
    int64_t r2 = 2 * r;
    x1 += r - cx;
    x2 += r - cx;
    if (x1 < 0 && x2 < 0) return 0;
    if (x1 >= r2 && x2 >= r2) return 0;
    y1 += r - cy;
    y2 += r - cy;
    if (y1 < 0 && y2 < 0) return 0;
    if (y1 >= r2 && y2 >= r2) return 0;
    int64_t dx = x2 - x1, dy = y2 - y1;
    if (wide_mul(r - y1, dx) >= wide_mul(r - x1, dy)) {
        // The corner furthest behind the line must be strictly behind it. With r = 10 around (0,
        // 0), (-50, -5)-(50, -5) gives -500 < 0, so 1; reversed, the branch below gives 500 >= 0,
        // so 2.
        int128_t a = dx > 0 ? -wide_mul(y1, dx) : wide_mul(r2 - y1, dx);
        int128_t b = dy > 0 ? wide_mul(r2 - x1, dy) : -wide_mul(x1, dy);
        return a < b ? 1 : 0;
    }
    int128_t a = dx > 0 ? wide_mul(r2 - y1, dx) : -wide_mul(y1, dx);
    int128_t b = dy > 0 ? -wide_mul(x1, dy) : wide_mul(r2 - x1, dy);
    return a >= b ? 2 : 0;
}

void sprite_z_extent(const spriterec& s, int64_t* top, int64_t* bottom) {
    // Heights grow downwards. A tile 64 high at yscale 64 spans 16384; an invalid tile gives top =
    // bottom = locz.
    int64_t k = (int64_t)tile_h(s.tile) * s.yscale * 4;
    int64_t b = s.locz;
    if (s.cstat & SPRITE_CENTRED) b += k / 2;
    int32_t yoff = tile_yoff(s.tile);
    if (yoff != 0) b -= (int64_t)yoff * s.yscale * 4;
    *bottom = b;
    *top = b - k;
}

segment wall_sprite_ends(const spriterec& s) {
    int64_t s1 = (int64_t)sine(s.angle) * s.xscale;
    int64_t s2 = (int64_t)sine(s.angle - 512) * s.xscale;
    int32_t w = tile_w(s.tile);
    int64_t o = tile_xoff(s.tile) + s.xshift;
    if (s.cstat & SPRITE_XFLIP) o = -o;
    // Added after the flip, so mirroring moves only the picture offset and a sprite without one
    // keeps its span.
    o += w / 2;
    int64_t x1 = s.locx - ((o * s1) >> 16);
    int64_t y1 = s.locy - ((o * s2) >> 16);
    int64_t x2 = x1 + ((w * s1) >> 16);
    int64_t y2 = y1 + ((w * s2) >> 16);
    return {clamp32(x1), clamp32(y1), clamp32(x2), clamp32(y2)};
}

void floor_sprite_corners(const spriterec& s, int64_t px[4], int64_t py[4]) {
    int64_t cosa = sine(s.angle + 512), sina = sine(s.angle);
    int32_t w = tile_w(s.tile), h = tile_h(s.tile);
    int64_t xo = tile_xoff(s.tile) + s.xshift;
    int64_t yo = tile_yoff(s.tile) + s.yshift;
    if (s.cstat & SPRITE_XFLIP) xo = -xo;
    if (s.cstat & SPRITE_YFLIP) yo = -yo;
    xo += w / 2;
    yo += h / 2;
    int64_t dax = xo * s.xscale, day = yo * s.yscale;
    px[0] = s.locx + ((sina * dax + cosa * day) >> 16);
    py[0] = s.locy + ((sina * day - cosa * dax) >> 16);
    // P0 to P1 runs along the width, P1 to P2 along the height; a 64 by 64 tile at scale 64 has
    // sides of 1024.
    int64_t ww = (int64_t)s.xscale * w, hh = (int64_t)s.yscale * h;
    px[1] = px[0] - ((sina * ww) >> 16);
    py[1] = py[0] + ((cosa * ww) >> 16);
    px[2] = px[1] - ((cosa * hh) >> 16);
    py[2] = py[1] - ((sina * hh) >> 16);
    px[3] = px[0] - ((cosa * hh) >> 16);
    py[3] = py[0] - ((sina * hh) >> 16);
}

bool origin_in_quad(const int64_t qx[4], const int64_t qy[4]) {
    bool inside = false;
    for (int i = 0; i < 4; i++) {
        int j = (i + 1) & 3;
        int64_t x1 = qx[i], y1 = qy[i], x2 = qx[j], y2 = qy[j];
        if ((y1 < 0) == (y2 < 0)) continue;   // both on one side of the x axis
        if ((x1 < 0) != (x2 < 0)) {
            // crossing x = (x1 y2 - x2 y1) / (y2 - y1); the origin's own column counts
            int128_t num = wide_cross(x1, y2, x2, y1);
            int64_t den = y2 - y1;
            // The signs replace a division: (-2, -1)-(4, 1) gives num 2 and den 2, a crossing
            // right of the origin.
            if (num == 0 || (num > 0) == (den > 0)) inside = !inside;
        } else if (x1 >= 0) {
            inside = !inside;
        }
    }
    return inside;
}

bool portal_step_blocks(int sect, int other, int32_t px, int32_t py, int32_t z, int32_t floordist) {
    int32_t c1, f1, c2, f2;
    plane_heights_at(sect, px, py, &c1, &f1);
    plane_heights_at(other, px, py, &c2, &f2);
    const sectorrec& o = sectortab[other];
    // With f1 = 8192, f2 = 4096 and floordist 1024, the step blocks from z = 3073 downwards.
    if ((int64_t)f2 < (int64_t)f1 - 256 && !(o.floorflags & SECTOR_PARALLAX) &&
        (int64_t)z >= (int64_t)f2 - floordist + 1)
        return true;
    if ((int64_t)c2 > (int64_t)c1 + 256 && !(o.ceilflags & SECTOR_PARALLAX) &&
        (int64_t)z <= (int64_t)c2 + 1023)
        return true;
    return false;
}

}  // namespace collision
