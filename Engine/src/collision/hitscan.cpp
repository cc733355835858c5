// Line of sight, the hit scan, the nearest-tag search and the vertex drag:
// breadth-first walks from a start sector through the portals a ray or a
// segment really crosses. Called by shots, aiming, actor sight, the use key,
// the chase camera and moving sector effects.
#include "collision/hitscan.h"

#include "collision/clipmove.h"
#include "collision/collision_local.h"

using namespace collision;

// Follows a ray or segment from sector to sector and reports what it meets, and moves a vertex
// shared by several walls. The three queries grow the shared sector list while looping over it: a
// portal adds its neighbour only when the ray crosses it, so sectors off the path are not
// examined. The hit scan keeps its best hit in a trace_state that the plane, wall and sprite steps
// tighten in turn, while the tag search shortens its own probe and leaves its results in the
// nearhit variables. Line of sight needs no best hit, since the first blocked crossing settles it.
int16_t nearhitsector = -1, nearhitwall = -1, nearhitsprite = -1;
int32_t nearhitdist;

namespace {

inline int64_t abs64(int64_t v) { return v < 0 ? -v : v; }
inline int128_t abs128(int128_t v) { return v < 0 ? -v : v; }

// Manhattan distance from (x, y), the measure the hit scan and the tag
// search compare candidates by.
inline int64_t manhattan(int64_t hx, int64_t hy, int32_t x, int32_t y) {
    // Hits on one ray lie in the same order by this measure as by true distance, so no root is
    // needed.
    return abs64(hx - x) + abs64(hy - y);
}

// Length of a sector's first wall by the table root, as the sloped plane
// heights measure it (32-bit wrapping sum of squares).
int32_t first_wall_length(const sectorrec& sec, int32_t* wx1, int32_t* wy1, int32_t* ex,
                          int32_t* ey) {
    // Zero tells trace_hit_ray to skip the sector; the outputs are then unset.
    if (sec.walls <= 0) return 0;
    segment s = wall_segment(sec.firstwall);
    *wx1 = s.x1;
    *wy1 = s.y1;
    *ex = wsub(s.x2, s.x1);
    *ey = wsub(s.y2, s.y1);
    // Unsigned, so that the wrap on long walls is defined behaviour.
    uint32_t sq = (uint32_t)*ex * (uint32_t)*ex + (uint32_t)*ey * (uint32_t)*ey;
    return table_sqrt(sq);
}

// The velocity is not normalised. Planes count only below twice its length, while walls and
// sprites are limited only by the best hit so far.
struct ray {
    int32_t x, y, z, vx, vy, vz;
};

// The best hit so far. A sector with wall and sprite both -1 means a ceiling or floor; sector -1
// means nothing was hit.
struct trace_state {
    int16_t sector, wall, sprite;
    int32_t hx, hy, hz;
    int64_t dist;
    void take(int16_t s, int16_t w, int16_t spr, int64_t x, int64_t y, int64_t z, int64_t d) {
        sector = s;
        wall = w;
        sprite = spr;
        hx = clamp32(x);
        hy = clamp32(y);
        hz = clamp32(z);
        dist = d;
    }
};

// One plane of a sector (ceiling or floor) against the ray; a hit nearer than
// the current one and inside the sector becomes the hit.
void trace_plane(const ray& r, int sect, bool ceiling, int32_t wx1, int32_t wy1, int32_t ex,
                 int32_t ey, int32_t len, trace_state& st) {
    const sectorrec& sec = sectortab[sect];
    uint16_t flags = ceiling ? sec.ceilflags : sec.floorflags;
    int32_t height = ceiling ? sec.ceilheight : sec.floorheight;
    int16_t slope = ceiling ? sec.ceilslope : sec.floorslope;
    int128_t t;
    int64_t hz;
    if (flags & SECTOR_SLOPED) {
        // The caller must have ruled out len = 0. The plane is level along the first wall and
        // tilts across it: with a wall of length 1024 along +x and slope 4096, k is 131072 and the
        // height changes by 16 per unit of y.
        int64_t k = ((int64_t)slope * 32768) / len;
        int128_t a = -wide_mul(k, ey), b = wide_mul(k, ex);
        // num and den carry 8 extra fraction bits; their quotient is the ray parameter where ray
        // and plane meet. Zero means the ray runs parallel to the plane.
        int128_t den = (int128_t)r.vz * 256 - ((a * r.vx + b * r.vy) >> 15);
        if (den == 0) return;
        int128_t num = ((int128_t)height - r.z) * 256 +
                       ((a * ((int64_t)r.x - wx1) + b * ((int64_t)r.y - wy1)) >> 15);
        if ((num < 0) != (den < 0)) return;
        if ((abs128(num) >> 1) >= abs128(den)) return;   // only within twice the velocity
        t = (num << 30) / den;                           // |t| < 2^31
        hz = (int64_t)(r.z + ((t * r.vz) >> 30));
    } else {
        // A flat ceiling is hit only going up from below or on it, a floor only going down from
        // above or on it. This also keeps vz from being zero in the division below.
        if (ceiling ? !(r.vz < 0 && r.z >= height) : !(r.vz > 0 && r.z <= height)) return;
        int64_t diff = (int64_t)height - r.z;
        // With a height difference of 3000, vz = 1000 falls short (1500 >= 1000), while vz = 1600
        // hits at t = 1.875.
        if ((abs64(diff) >> 1) >= abs64(r.vz)) return;
        t = ((int128_t)diff << 30) / r.vz;
        hz = height;
    }
    int64_t hx = (int64_t)(r.x + ((t * r.vx) >> 30));
    int64_t hy = (int64_t)(r.y + ((t * r.vy) >> 30));
    int64_t d = manhattan(hx, hy, r.x, r.y);
    if (d >= st.dist) return;
    // A point outside the sector means that the ray left through a wall before reaching this
    // plane.
    if (point_in_sector(clamp32(hx), clamp32(hy), sect) != 1) return;
    st.take((int16_t)sect, -1, -1, hx, hy, hz, d);
}

// Either records the wall as the hit or opens its portal. Walls no nearer than the best hit are
// passed over, so the walk does not spread through portals behind something already struck.
void trace_walls(const ray& r, int sect, uint32_t clipmask, trace_state& st) {
    const sectorrec& sec = sectortab[sect];
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) {
        segment s = wall_segment(w);
        // only walls the start lies in front of or on
        if (wide_mul((int64_t)s.x1 - r.x, (int64_t)s.y2 - r.y) <
            wide_mul((int64_t)s.x2 - r.x, (int64_t)s.y1 - r.y))
            continue;
        int32_t hx, hy, hz;
        if (!ray_segment_intersect(r.x, r.y, r.z, r.vx, r.vy, r.vz, s.x1, s.y1, s.x2, s.y2, &hx,
                                   &hy, &hz))
            continue;
        int64_t d = manhattan(hx, hy, r.x, r.y);
        if (d >= st.dist) continue;
        const wallrec& wal = walltab[w];
        // Tested first because the height look-up below needs a valid neighbour. A wall caught by
        // the mask stops the ray even where its portal is open.
        if (wal.othersector < 0 || (wal.cstat & (clipmask & 0xFFFF))) {
            st.take((int16_t)sect, (int16_t)w, -1, hx, hy, hz, d);
            continue;
        }
        int32_t c, f;
        plane_heights_at(wal.othersector, hx, hy, &c, &f);
        // Touching the edge of the opening counts as hitting the wall. Only the neighbour's
        // heights matter here, as trace_plane has already tried this sector's own.
        if (hz > c && hz < f)
            search_add(wal.othersector);
        else
            st.take((int16_t)sect, (int16_t)w, -1, hx, hy, hz, d);
    }
}

// Face sprite against a ray from (x, y) along (vx, vy): the nearest point of
// the ray to the sprite's centre, when the sprite lies ahead and that point is
// within the sprite's half-width (squared, in the tile's scale). Writes the
// ray parameter as dot / n.
bool face_sprite_ahead(const spriterec& spr, int32_t x, int32_t y, int64_t vx, int64_t vy,
                       int128_t* dot, int128_t* n) {
    int64_t dx = (int64_t)spr.locx - x, dy = (int64_t)spr.locy - y;
    *dot = wide_mul(dx, vx) + wide_mul(dy, vy);
    *n = wide_mul(vx, vx) + wide_mul(vy, vy);
    // A vertical ray gives zero for both and is refused, which the later divisions by n rely on.
    return *dot > 0 && *n != 0;
}
bool face_sprite_within(const spriterec& spr, int32_t x, int32_t y, int64_t vx, int64_t vy,
                        int128_t n) {
    int64_t dx = (int64_t)spr.locx - x, dy = (int64_t)spr.locy - y;
    int128_t cross = wide_mul(dy, vx) - wide_mul(dx, vy);
    // (px, py) is as long as the distance from the sprite's centre to the ray, though turned by a
    // right angle. A tile 64 wide at xscale 64 allows 4096 * 4096 >> 7 = 131072, a distance of
    // about 362.
    int128_t px = vx * cross / n, py = vy * cross / n;
    int128_t half = (int128_t)tile_w(spr.tile) * spr.xscale;
    return px * px + py * py <= ((half * half) >> 7);
}

void trace_sprites(const ray& r, int sect, uint32_t clipmask, trace_state& st) {
    uint16_t spritemask = (uint16_t)(clipmask >> 16);
    for (int j = sectlisthead[sect]; j >= 0; j = sectlistnext[j]) {
        const spriterec& spr = spritetab[j];
        if ((spr.cstat & spritemask) == 0) continue;
        int64_t top, bottom;
        sprite_z_extent(spr, &top, &bottom);
        int64_t hx, hy, hz;
        // Inside the switch, continue drops the sprite, while break passes hx, hy and hz on to the
        // distance comparison at the end.
        switch (spr.cstat & SPRITE_KINDMASK) {
        case SPRITE_FACE: {
            int128_t dot, n;
            if (!face_sprite_ahead(spr, r.x, r.y, r.vx, r.vy, &dot, &n)) continue;
            // Height of the ray at its closest approach to the centre; this cheap test precedes
            // the width test.
            hz = clamp64(r.z + dot * r.vz / n);
            if (hz < top || hz > bottom) continue;
            if (!face_sprite_within(spr, r.x, r.y, r.vx, r.vy, n)) continue;
            hx = clamp64(r.x + r.vx * dot / n);
            hy = clamp64(r.y + r.vy * dot / n);
            break;
        }
        case SPRITE_WALL: {
            segment e = wall_sprite_ends(spr);
            // A one-sided wall sprite is skipped when the ray starts behind it, by the same side
            // test as for walls.
            if ((spr.cstat & SPRITE_ONESIDED) &&
                wide_mul((int64_t)e.y2 - r.y, (int64_t)e.x1 - r.x) <
                    wide_mul((int64_t)e.x2 - r.x, (int64_t)e.y1 - r.y))
                continue;
            int32_t ix, iy, iz;
            if (!ray_segment_intersect(r.x, r.y, r.z, r.vx, r.vy, r.vz, e.x1, e.y1, e.x2, e.y2, &ix,
                                       &iy, &iz))
                continue;
            if (!(iz > top && iz < bottom)) continue;
            hx = ix;
            hy = iy;
            hz = iz;
            break;
        }
        case SPRITE_FLOOR: {
            // A level ray cannot cross a level sprite, and vz is the divisor below.
            if (r.vz == 0) continue;
            int64_t dz = (int64_t)spr.locz - r.z;
            if ((dz < 0) != (r.vz < 0)) continue;   // the plane lies behind the ray
            if (!floor_sprite_faces(spr, r.z)) continue;
            hx = clamp64(r.x + wide_mul(r.vx, dz) / r.vz);
            hy = clamp64(r.y + wide_mul(r.vy, dz) / r.vz);
            hz = spr.locz;
            int64_t qx[4], qy[4];
            floor_sprite_corners(spr, qx, qy);
            // Moves the hit point to the origin, where origin_in_quad expects it.
            for (int i = 0; i < 4; i++) {
                qx[i] -= hx;
                qy[i] -= hy;
            }
            if (!origin_in_quad(qx, qy)) continue;
            break;
        }
        default:
            continue;
        }
        // sprites win ties with planes and walls
        int64_t d = manhattan(hx, hy, r.x, r.y);
        if (d <= st.dist) st.take((int16_t)sect, -1, (int16_t)j, hx, hy, hz, d);
    }
}

// The wall whose nextpoint is w: usually w - 1, else found around w's loop.
int wall_before(int w) {
    // Fails for the first wall of a loop, whose predecessor is stored last: for a loop of walls 4
    // to 7, wall_before(4) follows the chain round and returns 7.
    if (w > 0 && walltab[w - 1].nextpoint == w) return w - 1;
    int k = w;
    // The bound ends the search on a chain that never comes back to w; the result is then -1.
    for (int steps = 0; steps < MAXWALLS; steps++) {
        int n = walltab[k].nextpoint;
        if (n == w) return k;
        k = n;
    }
    return -1;
}

inline bool tagged(int32_t tagflags, int16_t lotag, int16_t hitag) {
    return ((tagflags & TAG_LOTAG) && lotag != 0) || ((tagflags & TAG_HITAG) && hitag != 0);
}

}  // namespace

// Solves for the ray parameter num / den and the position s / den along the segment, accepting
// either side of it. The ray has no far end. From (0, 0) with velocity (100, 0), the segment (50,
// 10)-(50, -10) gives den 2000 and num and s 1000, so t is 32768 and the hit is at x = 50.
int ray_segment_intersect(int32_t x, int32_t y, int32_t z, int32_t vx, int32_t vy, int32_t vz,
                          int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* hx, int32_t* hy,
                          int32_t* hz) {
    int64_t x21 = (int64_t)x1 - x2, y21 = (int64_t)y1 - y2;
    int128_t den = wide_cross(y21, vx, x21, vy);
    // Covers parallel lines, a segment of zero length and a ray without horizontal velocity.
    if (den == 0) return 0;
    int128_t num = wide_cross((int64_t)x1 - x, y21, (int64_t)y1 - y, x21);   // along the ray
    int128_t s = wide_cross((int64_t)y1 - y, vx, (int64_t)x1 - x, vy);      // along the segment
    if (den > 0) {
        // The first end belongs to the segment and the second does not, so a ray through the
        // corner of two consecutive walls does not count both.
        if (num < 0 || s < 0 || s >= den) return 0;
    } else {
        if (num > 0 || s > 0 || s <= den) return 0;
    }
    int128_t t = (num << 16) / den;   // 16.16
    *hx = clamp32w(x + ((t * vx) >> 16));
    *hy = clamp32w(y + ((t * vy) >> 16));
    *hz = clamp32w(z + ((t * vz) >> 16));
    return 1;
}

int line_of_sight(int32_t x1, int32_t y1, int32_t z1, int16_t sector1, int32_t x2, int32_t y2,
                  int32_t z2, int16_t sector2) {
    if (!sector_valid(sector1)) return 0;
    // Heights play no part here. No wall could be crossed, so the walk would list only sector1 and
    // give the same answer.
    if (x1 == x2 && y1 == y2) return sector1 == sector2;
    int64_t dx = (int64_t)x2 - x1, dy = (int64_t)y2 - y1, dz = (int64_t)z2 - z1;
    search_reset(sector1);
    for (int32_t i = 0; i < sectorsearchcount; i++) {
        int sect = sectorsearchlist[i];
        const sectorrec& sec = sectortab[sect];
        for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) {
            segment s = wall_segment(w);
            int64_t ex = (int64_t)s.x1 - s.x2, ey = (int64_t)s.y1 - s.y2;
            int64_t ax = (int64_t)s.x1 - x1, ay = (int64_t)s.y1 - y1;
            int128_t d = wide_cross(ex, dy, ey, dx);
            if (d <= 0) continue;   // the segment does not leave the sector here
            int128_t u = wide_cross(ax, dy, ay, dx);
            // u / d is the position along the wall, with its second end excluded.
            if (u < 0 || u >= d) continue;
            int128_t t = wide_cross(ay, ex, ey, ax);
            // t / d is the position along the line of sight; a wall at or beyond the target is not
            // crossed.
            if (t < 0 || t >= d) continue;
            const wallrec& wal = walltab[w];
            if (wal.othersector < 0 || (wal.cstat & WALL_ONEWAY)) return 0;
            int64_t f = (int64_t)((t << 24) / d);   // 0 <= f < 2^24
            int32_t cx = clamp32(x1 + ((f * dx) >> 24));
            int32_t cy = clamp32(y1 + ((f * dy) >> 24));
            int64_t cz = z1 + ((f * dz) >> 24);
            int32_t c, fl;
            // The line must pass strictly between floor and ceiling on both sides of the portal,
            // since either sector may narrow the opening.
            plane_heights_at(sect, cx, cy, &c, &fl);
            if (cz <= c || cz >= fl) return 0;
            plane_heights_at(wal.othersector, cx, cy, &c, &fl);
            if (cz <= c || cz >= fl) return 0;
            search_add(wal.othersector);
        }
    }
    // An unblocked line is not enough: the walk must also have reached sector2, so a sector number
    // that doesn't match the end point gives 0.
    return search_holds(sector2) ? 1 : 0;
}

// Returns -1 only for an invalid start sector, with the hit position left unwritten. A miss
// returns 0 with all three indexes -1 and 0x1fffffff in each coordinate.
int trace_hit_ray(int32_t x, int32_t y, int32_t z, int16_t sector, int32_t vx, int32_t vy,
                  int32_t vz, int16_t* hitsector, int16_t* hitwall, int16_t* hitsprite,
                  int32_t* hitx, int32_t* hity, int32_t* hitz, uint32_t clipmask) {
    *hitsector = *hitwall = *hitsprite = -1;
    if (!sector_valid(sector)) return -1;
    trace_state st{-1, -1, -1, 0x1fffffff, 0x1fffffff, 0x1fffffff, 0};
    // The far placeholder position sets the first limit, so hits are compared the same way from
    // the start.
    st.dist = manhattan(st.hx, st.hy, x, y);
    ray r{x, y, z, vx, vy, vz};
    search_reset(sector);
    for (int32_t i = 0; i < sectorsearchcount; i++) {
        int sect = sectorsearchlist[i];
        int32_t wx1, wy1, ex, ey;
        int32_t len = first_wall_length(sectortab[sect], &wx1, &wy1, &ex, &ey);
        if (len == 0) continue;   // a sector without a first wall has no planes to measure
        // Planes come first so that a floor or ceiling hit lowers st.dist before trace_walls
        // chooses the portals to open. Sprites come last because they accept an equal distance.
        trace_plane(r, sect, true, wx1, wy1, ex, ey, len, st);
        trace_plane(r, sect, false, wx1, wy1, ex, ey, len, st);
        trace_walls(r, sect, clipmask, st);
        trace_sprites(r, sect, clipmask, st);
    }
    *hitsector = st.sector;
    *hitwall = st.wall;
    *hitsprite = st.sprite;
    *hitx = st.hx;
    *hity = st.hy;
    *hitz = st.hz;
    return 0;
}

// Each tagged hit pulls the end of the probe back to itself, so later candidates must be nearer.
// Hits of another kind found earlier stay in their variables; nearhitdist belongs to the last one
// taken.
void find_nearest_tagged(int32_t x, int32_t y, int32_t z, int16_t sector, int16_t angle,
                         int32_t range, int32_t tagflags) {
    nearhitsector = nearhitwall = nearhitsprite = -1;
    nearhitdist = 0;
    if (!sector_valid(sector)) return;
    int64_t cosa = sine(angle + 512), sina = sine(angle);
    // At angle 0 a range of 1024 gives (1024, 0), with a cosine of 16384.
    int64_t vx = ((int64_t)range * cosa) >> 14, vy = ((int64_t)range * sina) >> 14;
    int64_t px = x + vx, py = y + vy;   // end of the probe; moves to each tagged hit
    auto distance_along = [&](int64_t hx, int64_t hy) {
        return clamp32(((hx - x) * cosa + (hy - y) * sina) >> 14);
    };
    search_reset(sector);
    for (int32_t i = 0; i < sectorsearchcount; i++) {
        int sect = sectorsearchlist[i];
        const sectorrec& sec = sectortab[sect];
        for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) {
            const wallrec& wal = walltab[w];
            int other = wal.othersector;
            int tag = 0;
            // Bit 1 marks a wanted tag on the neighbouring sector, bit 2 one on the wall itself;
            // both can apply to one wall.
            if (other >= 0 && tagged(tagflags, sectortab[other].lotag, sectortab[other].hitag))
                tag |= 1;
            if (tagged(tagflags, wal.lotag, wal.hitag)) tag |= 2;
            // Such a wall is neither a result nor a way onwards.
            if (other < 0 && tag == 0) continue;
            segment s = wall_segment(w);
            if (wide_mul((int64_t)s.x1 - x, (int64_t)s.y2 - y) <
                wide_mul((int64_t)s.x2 - x, (int64_t)s.y1 - y))
                continue;
            int64_t ex = (int64_t)s.x1 - s.x2, ey = (int64_t)s.y1 - s.y2;
            int64_t ax = (int64_t)s.x1 - x, ay = (int64_t)s.y1 - y;
            // Taken afresh for each wall because px and py move with every hit.
            int64_t qx = px - x, qy = py - y;
            int128_t d = wide_cross(ey, qx, qy, ex);
            // Here u runs along the probe and v along the wall, unlike the u in line_of_sight.
            int128_t u = wide_cross(ax, ey, ay, ex);
            int128_t v = wide_cross(ay, qx, ax, qy);
            if (d > 0) {
                if (u < 0 || u >= d || v < 0 || v >= d) continue;
            } else if (d < 0) {
                if (u > 0 || u <= d || v > 0 || v <= d) continue;
            } else {
                continue;
            }
            if (tag != 0) {
                // With a probe of 1024 and a tagged wall at 256, f is 2^22 and the probe shrinks
                // to 256, so a wall at 600 is then out of reach.
                int64_t f = (int64_t)((u << 24) / d);   // 0 <= f < 2^24
                px = x + ((f * qx) >> 24);
                py = y + ((f * qy) >> 24);
                if (tag & 1) nearhitsector = (int16_t)other;
                if (tag & 2) nearhitwall = (int16_t)w;
                nearhitdist = distance_along(px, py);
            }
            // A crossed portal is followed whatever its floor and ceiling heights; only sprites
            // are tested against z.
            if (other >= 0) search_add((int16_t)other);
        }
        for (int j = sectlisthead[sect]; j >= 0; j = sectlistnext[j]) {
            const spriterec& spr = spritetab[j];
            if (!tagged(tagflags, spr.lotag, spr.hitag)) continue;
            int64_t top, bottom;
            sprite_z_extent(spr, &top, &bottom);
            if (z < top || z > bottom) continue;
            int128_t dot, n;
            if (!face_sprite_ahead(spr, x, y, vx, vy, &dot, &n)) continue;
            if (!face_sprite_within(spr, x, y, vx, vy, n)) continue;
            int64_t hx = clamp64(x + vx * dot / n), hy = clamp64(y + vy * dot / n);
            // Compares with the shortened end, so this enforces both the range and the nearest hit
            // so far.
            if (manhattan(hx, hy, x, y) >= manhattan(px, py, x, y)) continue;
            nearhitsprite = (int16_t)j;
            px = hx;
            py = hy;
            nearhitdist = distance_along(px, py);
        }
    }
}

// Walls store only their start point, so every wall starting at this vertex must move along or the
// neighbouring sectors would come apart. The walks follow otherwall and nextpoint links, not equal
// coordinates: another vertex at the same spot stays put unless linked. An invalid index changes
// nothing.
void move_wall_vertex(int16_t wall, int32_t x, int32_t y) {
    if (wall < 0 || wall >= wallcount) return;
    wallgeneration++;
    walltab[wall].locx = x;
    walltab[wall].locy = y;
    int budget = MAXWALLS;   // bounds both walks together
    // forward: each wall's otherwall ends at the vertex; the wall after it starts there
    int cur = wall;
    // Set when the walk meets a wall without a neighbour, which leaves the walls on the other side
    // of the vertex unvisited.
    bool open = false;
    while (budget-- > 0) {
        int ow = walltab[cur].otherwall;
        if (ow < 0) {
            open = true;
            break;
        }
        cur = walltab[ow].nextpoint;
        // Back at the starting wall: the full circle is done and no second walk is needed.
        if (cur == wall) break;
        walltab[cur].locx = x;
        walltab[cur].locy = y;
    }
    // After a full circle, going backward would only repeat the same walls.
    if (!open) return;
    // backward, from a vertex on the map's outline: the wall ending at the
    // vertex has an otherwall that starts there
    cur = wall;
    while (budget-- > 0) {
        // A wall's start is its predecessor's end, and that predecessor's otherwall runs the
        // opposite way, so it starts at the vertex.
        int prev = wall_before(cur);
        if (prev < 0) break;
        int ow = walltab[prev].otherwall;
        if (ow < 0) break;
        cur = ow;
        if (cur == wall) break;
        walltab[cur].locx = x;
        walltab[cur].locy = y;
    }
}
