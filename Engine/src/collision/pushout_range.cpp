// Push-out of blocking walls and the floor and ceiling range around a point.
// Called by the game's player and actor movement every tic and by prediction.
#include "collision/clipmove.h"
#include "collision/collision_local.h"

using namespace collision;

namespace {

constexpr int MAXPUSHES = 32;        // pushes in one call before the point counts as stuck
constexpr int MAXPUSHSTEPS = 16;     // 8-unit steps away from one wall

// The point of the wall nearest to (x, y).
void nearest_wall_point(const segment& s, int32_t x, int32_t y, int32_t* qx, int32_t* qy) {
    // Differences are taken in 64 bits because two 32-bit coordinates can lie further apart than
    // an int32_t holds; the products of those differences then need 128 bits.
    int64_t dx = (int64_t)s.x2 - s.x1, dy = (int64_t)s.y2 - s.y1;
    int128_t t = wide_mul((int64_t)x - s.x1, dx) + wide_mul((int64_t)y - s.y1, dy);
    int128_t ll = wide_mul(dx, dx) + wide_mul(dy, dy);
    // A wall of zero length has t = ll = 0 and ends here at its first point, so the division below
    // never sees a zero divisor.
    if (t <= 0) {
        *qx = s.x1;
        *qy = s.y1;
    } else if (t >= ll) {
        *qx = s.x2;
        *qy = s.y2;
    } else {
        // The position along the wall as a 30-bit fraction. With dx = 100, dy = 0 and a point 25
        // along, t = 2500 and ll = 10000, so f = 2^28 and qx = x1 + 25.
        int64_t f = (int64_t)wide_div(t << 30, ll);   // 0 <= f < 2^30
        *qx = clamp32w(s.x1 + (wide_mul(dx, f) >> 30));
        *qy = clamp32w(s.y1 + (wide_mul(dy, f) >> 30));
    }
}

}  // namespace

// Repeats passes over the nearby walls until one pushes nothing, then returns 0. Gives -1 for an
// invalid sector or when the pushes run out; in the second case *x, *y and *sector keep the moves
// made so far.
int push_out_of_walls(int32_t* x, int32_t* y, int32_t z, int16_t* sector, int32_t walldist,
                      int32_t ceildist, int32_t floordist) {
    (void)ceildist;   // the ceiling rule uses 1023
    if (!sector_valid(*sector)) return -1;
    int32_t r = wsub(walldist, 4);
    int dir = 1;
    int stuck = MAXPUSHES;
    bool pushed;
    do {
        pushed = false;
        // Each pass searches afresh from *sector, since a push may have changed it.
        search_reset(*sector);
        // The list grows while it is walked: open portals append their neighbours below, so the
        // count must be read again each time.
        for (int32_t i = 0; i < sectorsearchcount; i++) {
            int sect = sectorsearchlist[i];
            const sectorrec& sec = sectortab[sect];
            for (int k = 0; k < sec.walls; k++) {
                // The walls are taken in ascending order in one pass and descending in the next,
                // so the same wall does not always push first.
                int w = dir > 0 ? sec.firstwall + k : sec.firstwall + sec.walls - 1 - k;
                if (wall_touches_box(*x, *y, w, r) != 1) continue;
                const wallrec& wal = walltab[w];
                segment s = wall_segment(w);
                bool blocks = (wal.cstat & WALL_BLOCK) || wal.othersector < 0;
                if (!blocks) {
                    int32_t qx, qy;
                    // The step through the portal is judged at the wall's nearest point, not at
                    // the mover's own position. othersector is known to be non-negative here.
                    nearest_wall_point(s, *x, *y, &qx, &qy);
                    blocks = portal_step_blocks(sect, wal.othersector, qx, qy, z, floordist);
                }
                if (!blocks) {
                    search_add(wal.othersector);
                    continue;
                }
                // step 8 units at a time along the wall's normal, towards its front
                int32_t a = vector_angle(wsub(s.x2, s.x1), wsub(s.y2, s.y1));
                // This is (-sin a, cos a), the wall's direction turned a quarter turn, at 2048
                // angle units to the circle.
                int32_t stepx = sine(a - 1024) >> 11, stepy = sine(a + 512) >> 11;
                for (int n = 1; n <= MAXPUSHSTEPS; n++) {
                    *x = wadd(*x, stepx);
                    *y = wadd(*y, stepy);
                    // Pushing starts only on a result of 1 but goes on until the result is 0. The
                    // last step ends it even if the wall is still touched; the next pass then
                    // finds it again.
                    if (n == MAXPUSHSTEPS || wall_touches_box(*x, *y, w, r) == 0) break;
                }
                pushed = true;
                // the sector follows the point before a stuck return too, so the
                // caller never gets a position and a sector that disagree
                find_point_sector(*x, *y, sector);
                // The budget is shared by all passes, and the push that uses it up returns -1 even
                // if it cleared the wall.
                if (--stuck == 0) return -1;
            }
        }
        dir = -dir;
    } while (pushed);
    return 0;
}

// Starts from the sector's own planes, narrows them by portals in reach, then by blocking sprites.
// z grows downwards, so the nearest ceiling is the greatest value and the nearest floor the least.
void find_floor_ceiling_range(int32_t x, int32_t y, int32_t z, int16_t sector, int32_t* ceilz,
                              int32_t* ceilhit, int32_t* florz, int32_t* florhit,
                              int32_t walldist, uint32_t clipmask) {
    (void)clipmask;   // walls and sprites count by their cstat bit 0x1
    if (!sector_valid(sector)) {
        *ceilz = INT32_MIN;
        *ceilhit = -1;
        *florz = INT32_MAX;
        *florhit = -1;
        return;
    }
    // The search reaches 1024 further than the heights do, so sprites of more distant sectors are
    // still considered. A walldist of 164 searches to 1189 but takes heights to 165.
    int64_t r = (int64_t)walldist + 1025;
    plane_heights_at(sector, x, y, ceilz, florz);
    *ceilhit = *florhit = sector + HIT_SECTOR;

    search_reset(sector);
    for (int32_t i = 0; i < sectorsearchcount; i++) {
        const sectorrec& sec = sectortab[sectorsearchlist[i]];
        for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) {
            const wallrec& wal = walltab[w];
            int other = wal.othersector;
            if (other < 0) continue;
            segment s = wall_segment(w);
            if (!segment_reaches_box(s, x, y, x, y, r)) continue;
            if (wal.cstat & WALL_BLOCK) continue;
            const sectorrec& o = sectortab[other];
            // z must lie more than 768 inside the neighbour's planes, parallax ones excepted. With
            // a ceiling at -8192, z = -7424 is refused and -7423 passes.
            if (!(o.ceilflags & SECTOR_PARALLAX) && (int64_t)z <= (int64_t)o.ceilheight + 768) continue;
            if (!(o.floorflags & SECTOR_PARALLAX) && (int64_t)z >= (int64_t)o.floorheight - 768) continue;
            search_add((int16_t)other);
            // only portals within walldist + 1 lend their heights
            if (!segment_reaches_box(s, x, y, x, y, r - 1024)) continue;
            int32_t c, f;
            plane_heights_at(other, x, y, &c, &f);
            // Strict comparisons keep the earlier hit on a tie, so the starting sector wins over a
            // neighbour of equal height.
            if (c > *ceilz) {
                *ceilz = c;
                *ceilhit = other + HIT_SECTOR;
            }
            if (f < *florz) {
                *florz = f;
                *florhit = other + HIT_SECTOR;
            }
        }
    }

    // Runs after the portal loop because it needs the finished sector list.
    for (int32_t i = 0; i < sectorsearchcount; i++) {
        // the dense array rather than the links, as in clipped movement
        for (const spriterec* sp : sprites_in_sector(sectorsearchlist[i])) {
            const spriterec& spr = *sp;
            if (!(spr.cstat & SPRITE_BLOCK)) continue;
            int64_t top = 0, bottom = 0;
            bool counts = false;
            switch (spr.cstat & SPRITE_KINDMASK) {
            case SPRITE_FACE: {
                // Half the side of a square around the sprite: walldist 164 and clipdist 32 give
                // 165 + 128 = 293.
                int64_t k = (int64_t)walldist + 1 + 4 * spr.clipdist;
                int64_t dx = (int64_t)spr.locx - x, dy = (int64_t)spr.locy - y;
                if ((dx < 0 ? -dx : dx) <= k && (dy < 0 ? -dy : dy) <= k) {
                    sprite_z_extent(spr, &top, &bottom);
                    counts = true;
                }
                break;
            }
            case SPRITE_WALL: {
                segment e = wall_sprite_ends(spr);
                if (touches_box(x, y, e.x1, e.y1, e.x2, e.y2, (int64_t)walldist + 1) != 0) {
                    sprite_z_extent(spr, &top, &bottom);
                    counts = true;
                }
                break;
            }
            case SPRITE_FLOOR: {
                if (!floor_sprite_faces(spr, z)) break;
                int64_t px[4], py[4];
                floor_sprite_corners(spr, px, py);
                int64_t wd = (int64_t)walldist + 4;
                // a and b push each corner outwards along its diagonal by wd. At angle 0 and
                // walldist 164, wd is 168 and each corner moves about 119 on both axes.
                // Subtracting x and y puts the point at the origin for the test.
                int64_t a = ((int64_t)sine(spr.angle + 256) * wd) >> 14;
                int64_t b = ((int64_t)sine(spr.angle - 256) * wd) >> 14;
                int64_t qx[4] = {px[0] + a - x, px[1] - b - x, px[2] - a - x, px[3] + b - x};
                int64_t qy[4] = {py[0] + b - y, py[1] + a - y, py[2] - b - y, py[3] - a - y};
                if (origin_in_quad(qx, qy)) {
                    top = bottom = spr.locz;
                    counts = true;
                }
                break;
            }
            default:
                break;
            }
            if (!counts) continue;
            const int32_t j = (int32_t)(sp - spritetab);
            // A sprite counts as ceiling only if wholly above z and as floor only if wholly below.
            // One spanning -4096 to 0 around z = -2000 changes neither.
            if (bottom < z && bottom > *ceilz) {
                *ceilz = clamp32(bottom);
                *ceilhit = j + HIT_SPRITE;
            }
            if (top > z && top < *florz) {
                *florz = clamp32(top);
                *florhit = j + HIT_SPRITE;
            }
        }
    }
}
