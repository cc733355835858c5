// A double-precision ray caster over the world arrays, for flat (unsloped)
// sectors: which surface each pixel of a view shows, from the renderer's
// projection constants. The renderer tests compare frames against it.
#pragma once
#include <cmath>
#include <cstdint>

#include "render/render_local.h"
#include "world.h"

namespace renderfix {

enum surfacekind { SURF_NONE, SURF_CEILING, SURF_FLOOR, SURF_WALL, SURF_UPPER, SURF_LOWER };
struct surfacehit {
    surfacekind kind = SURF_NONE;
    int index = -1;  // sector for planes, wall for walls
    double t = 0;    // distance along the ray (xy units per unit of forward depth)
    double x = 0, y = 0;  // world point
};

struct raycamera {
    double x, y, z;
    int angle;
    int32_t horizonrow;  // as the renderer computed it
};

// Ray of view pixel (col, row): horizontal direction (dx, dy) per unit of
// forward depth, and z change (z units) per unit of depth.
inline void pixel_ray(const raycamera& c, double col, double row, double& dx, double& dy, double& dz) {
    double a = c.angle * 2 * M_PI / 2048;
    double fx = std::cos(a), fy = std::sin(a);
    double rx = -fy, ry = fx;  // lateral +x
    double hw = halfviewwidth;
    double kx = (col - hw) / hw * viewrange / 65536.0;
    double kz = (row - c.horizonrow) * (double)viewrange / ((double)rowscale * 8.0);
    dx = fx + kx * rx;
    dy = fy + kx * ry;
    dz = kz;
}

inline surfacehit cast_ray(const raycamera& c, int sector, double col, double row) {
    double dx, dy, dz;
    pixel_ray(c, col, row, dx, dy, dz);
    surfacehit h;
    double px = c.x, py = c.y;
    double tbase = 0;
    for (int steps = 0; steps < 64 && sector >= 0; steps++) {
        const sectorrec& s = sectortab[sector];
        // nearest wall crossing ahead
        double best = 1e30;
        int bestwall = -1;
        for (int w = s.firstwall; w < s.firstwall + s.walls; w++) {
            const wallrec& a = walltab[w];
            const wallrec& b = walltab[a.nextpoint];
            double ex = b.locx - a.locx, ey = b.locy - a.locy;
            double den = dx * ey - dy * ex;
            if (std::fabs(den) < 1e-12) continue;
            double t = ((a.locx - px) * ey - (a.locy - py) * ex) / den;
            double u = ((a.locx - px) * dy - (a.locy - py) * dx) / den;
            if (t > 1e-9 && u >= 0 && u <= 1 && t < best) best = t, bestwall = w;
        }
        if (bestwall < 0) return h;
        double tw = tbase + best;
        // a plane before the wall?
        if (dz < 0) {
            double tc = (s.ceilheight - c.z) / dz;
            if (tc < tw) {
                h.kind = SURF_CEILING, h.index = sector, h.t = tc;
                h.x = c.x + dx * tc, h.y = c.y + dy * tc;
                return h;
            }
        } else if (dz > 0) {
            double tf = (s.floorheight - c.z) / dz;
            if (tf < tw) {
                h.kind = SURF_FLOOR, h.index = sector, h.t = tf;
                h.x = c.x + dx * tf, h.y = c.y + dy * tf;
                return h;
            }
        }
        const wallrec& w = walltab[bestwall];
        double z = c.z + dz * tw;
        h.t = tw, h.index = bestwall;
        h.x = c.x + dx * tw, h.y = c.y + dy * tw;
        if (w.othersector < 0 || (w.cstat & WALL_ONEWAY)) {
            h.kind = SURF_WALL;
            return h;
        }
        const sectorrec& n = sectortab[w.othersector];
        if (z < n.ceilheight) {
            h.kind = SURF_UPPER;
            return h;
        }
        if (z > n.floorheight) {
            h.kind = SURF_LOWER;
            return h;
        }
        px = c.x + dx * tw, py = c.y + dy * tw;
        tbase = tw;
        sector = w.othersector;
    }
    return h;
}

}  // namespace renderfix
