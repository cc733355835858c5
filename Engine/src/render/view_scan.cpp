// render_view and the sector scan: per-view constants and persistent tables,
// the scan outward from the camera's sector through portals into projected
// walls and wall groups, and the front-to-back group loop. Called by the game's
// player view; draw_wall_group calls gather_sector_walls back for open portals.
#include <cstring>

#include "geometry.h"
#include "render_local.h"
#include "tables.h"
#include "tiles.h"
#include "timer.h"

namespace {

int32_t sine(int32_t a) { return sinelookup[a & 2047]; }
int32_t cosine(int32_t a) { return sinelookup[(a + 512) & 2047]; }

// columnangle: the arctangent of each column's slope, rebuilt when the width
// or the range changed.
void build_column_angles() {
    if (lastangleviewwidth == viewwidth && lastangleviewrange == viewrange) return;
    lastangleviewwidth = viewwidth;
    lastangleviewrange = viewrange;
    // through the truncated reciprocal 2^32 / viewwidth, not a plain division:
    // the two differ by one unit of step at some widths
    int64_t step = ((int64_t)viewrange * 320 * (((int64_t)1 << 32) / viewwidth)) >> 32;
    int64_t c = ((int64_t)640 << 16) - step * viewwidth / 2;
    for (int32_t i = 0; i < viewwidth; i++, c += step) {
        // wide screens drive the index past the table: hold it at the ends
        int64_t k = c >> 16;
        int32_t frac = (int32_t)(c & 0xffff);
        if (k < 0) k = 0, frac = 0;
        if (k > 1278) k = 1278, frac = 65535;
        int32_t a0 = arctanlookup[k], a1 = arctanlookup[k + 1];
        columnangle[i] = (int16_t)((a0 + (int32_t)(((int64_t)(a1 - a0) * frac) >> 16)) >> 6);
    }
}

// flatrowdepth and rowinverse, rebuilt when 2^32/viewyaspect changed. The row
// just above the horizon (k = 0) gets 2^29, the value its depth entry implies,
// in place of a division by zero.
void build_row_tables() {
    if (lastrowinvyaspect == invviewyaspect) return;
    lastrowinvyaspect = invviewyaspect;
    int64_t den = (int64_t)invviewyaspect * 320;
    for (int32_t i = 0; i < ROWTABLESIZE; i++) {
        int32_t k = i - (ROWTABLECENTRE - 1);
        if (k == 0) {
            rowinverse[i] = 1 << 29;
            flatrowdepth[i] = (int32_t)(((int64_t)1 << 43) / den);
        } else {
            rowinverse[i] = (1 << 28) / k;
            int64_t r = rowinverse[i] < 0 ? -(int64_t)rowinverse[i] : rowinverse[i];
            flatrowdepth[i] = (int32_t)((r << 14) / den);
        }
    }
}

bool sector_scanned(int32_t s) { return seen_bit(sectordrawnbits, s); }


// A sector's wall range and the indices its walls hold can come from a map
// that slipped past the loader's checks; the scan skips what it cannot follow.
bool valid_wall(int32_t w) { return w >= 0 && w < wallcount; }

void push_sector(int32_t s) {
    if (!sector_in_map(s) || sector_scanned(s) || scanstackcount >= SCANSTACKSIZE) return;
    // marking at push time keeps a sector reached through two near portals
    // from being scanned (and its sprites collected) twice
    set_seen_bit(sectordrawnbits, s);
    scanstack[scanstackcount++] = (int16_t)s;
}

void collect_sprites(int32_t s) {
    int32_t guard = 0;
    for (int32_t i = sectlisthead[s]; i >= 0 && i < MAXSPRITES && guard < MAXSPRITES;
         i = sectlistnext[i], guard++) {
        const spriterec& sp = spritetab[i];
        if (sp.cstat & SPRITE_INVISIBLE) continue;
        if (sp.xscale == 0 || sp.yscale == 0) continue;
        if (drawnspritecount >= MAXDRAWNSPRITES) return;
        if ((sp.cstat & SPRITE_KINDMASK) == 0) {
            int64_t d = ((int64_t)sp.locy - cameray) * viewsine + ((int64_t)sp.locx - camerax) * viewcosine;
            if (d <= 0) continue;
        }
        drawnsprites[drawnspritecount] = sp;
        drawnsprites[drawnspritecount].parent = (int16_t)i;
        drawnspritecount++;
    }
}

// Projects the walls of sector s and forms its runs into wall groups.
void project_sector_walls(int32_t s) {
    const sectorrec& sec = sectortab[s];
    int32_t first = sec.firstwall, count = sec.walls;
    if (count <= 0 || !valid_wall(first) || !valid_wall(first + count - 1)) return;
    int32_t start = projwallcount;
    int32_t loopfirst = projwallcount;  // first projected wall of the current loop
    int32_t px1 = 0, py1 = 0, px2 = 0, py2 = 0;
    int32_t prevwall = -1;
    for (int32_t i = first; i < first + count; i++) {
        const wallrec& w = walltab[i];
        int32_t np = w.nextpoint;
        bool ok = valid_wall(np);
        if (ok) {
            const wallrec& w2 = walltab[np];
            int64_t dx1 = (int64_t)w.locx - camerax, dy1 = (int64_t)w.locy - cameray;
            int64_t dx2 = (int64_t)w2.locx - camerax, dy2 = (int64_t)w2.locy - cameray;
            if (w.othersector >= 0 && !(w.cstat & WALL_ONEWAY) && sector_in_map(w.othersector) &&
                !sector_scanned(w.othersector)) {
                int128_t q = wide_cross(dx1, dy2, dy1, dx2);
                if (q >= -262144 && q < 262144) {
                    int64_t ex = dx2 - dx1, ey = dy2 - dy1;
                    if (wide_mul(ex, ex) + wide_mul(ey, ey) >= ((q * q) >> 5)) push_sector(w.othersector);
                }
            }
            if (prevwall >= 0 && walltab[prevwall].nextpoint == i) {
                px1 = px2, py1 = py2;
            } else {
                view_space_point(w.locx, w.locy, px1, py1);
            }
            view_space_point(w2.locx, w2.locy, px2, py2);
            prevwall = i;
            if (projwallcount < SPRITEWALLSLOT) {
                int32_t x1v = px1, y1v = py1, x2v = px2, y2v = py2;
                bool keep = !(y1v < NEARPLANE && y2v < NEARPLANE) &&
                            (int64_t)x1v * y2v - (int64_t)x2v * y1v < 0;
                int32_t x1 = 0, x2 = 0, z1 = 0, z2 = 0;
                if (keep) {
                    if (x1v < -y1v) {
                        int64_t den = (int64_t)y1v - y2v - x2v + x1v;
                        if (x2v < -y2v || den == 0) {
                            keep = false;
                        } else {
                            x1 = 0;
                            z1 = clamp32s(wide_mul((int64_t)y1v + x1v, (int64_t)y2v - y1v) / den + y1v);
                        }
                    } else {
                        if (x1v > y1v || y1v == 0) {
                            keep = false;
                        } else {
                            int64_t t = (int64_t)x1v * halfviewwidth / y1v + halfviewwidth;
                            if (x1v >= 0) t++;
                            x1 = (int32_t)(t > viewwidth - 1 ? viewwidth - 1 : t);
                            z1 = y1v;
                        }
                    }
                    if (keep && z1 < NEARPLANE) keep = false;
                }
                if (keep) {
                    if (x2v > y2v) {
                        int64_t den = (int64_t)y1v - x1v - y2v + x2v;
                        if (x1v > y1v || den == 0) {
                            keep = false;
                        } else {
                            x2 = viewwidth - 1;
                            z2 = clamp32s(wide_mul((int64_t)y1v - x1v, (int64_t)y2v - y1v) / den + y1v);
                        }
                    } else {
                        if (x2v < -y2v || y2v == 0) {
                            keep = false;
                        } else {
                            int64_t t = (int64_t)x2v * halfviewwidth / y2v + halfviewwidth;
                            if (x2v < 0) t--;
                            x2 = (int32_t)(t > viewwidth - 1 ? viewwidth - 1 : t);
                            z2 = y2v;
                        }
                    }
                }
                if (keep && z2 >= NEARPLANE && x1 <= x2) {
                    projwallrec& p = projwalls[projwallcount];
                    p.wall = (int16_t)i;
                    p.sector = (int16_t)s;
                    p.x1 = x1, p.x2 = x2, p.z1 = z1, p.z2 = z2;
                    p.x1v = x1v, p.y1v = y1v, p.x2v = x2v, p.y2v = y2v;
                    p.next = (int16_t)(projwallcount + 1);
                    projwallcount++;
                }
            }
        }
        // the last wall of a loop links the loop's last kept wall to its first
        if (!ok || np < i) {
            if (loopfirst < projwallcount) projwalls[projwallcount - 1].next = (int16_t)loopfirst;
            loopfirst = projwallcount;
        }
    }
    // A loop left open by a broken map must not point past the sector's walls.
    for (int32_t z = start; z < projwallcount; z++)
        if (projwalls[z].next >= projwallcount || projwalls[z].next < start) projwalls[z].next = (int16_t)z;
    // Runs: a wall continues into its next when that is its neighbour on the
    // outline and lies to its right; every other link starts a new group.
    for (int32_t z = start; z < projwallcount; z++) {
        projwallrec& p = projwalls[z];
        int32_t n = p.next;
        const projwallrec& q = projwalls[n];
        if (n == z || walltab[p.wall].nextpoint != q.wall || p.x2 >= q.x1) {
            p.next = -1;
            if (wallgroupcount < MAXWALLGROUPS) groupfirst[wallgroupcount++] = (int16_t)n;
        }
    }
}

}  // namespace

void view_space_point(int32_t px, int32_t py, int32_t& x, int32_t& y) {
    int64_t dx = (int64_t)px - camerax, dy = (int64_t)py - cameray;
    // saturated: a point 2^25 units away or more lies far outside every view
    x = clamp32s((dy * viewcosine - dx * viewsine) >> 6);
    y = clamp32s((dy * rangesine + dx * rangecosine) >> 6);
}

void gather_sector_walls(int32_t sector) {
    if (!sector_in_map(sector)) return;
    int32_t groupstart = wallgroupcount;
    push_sector(sector);
    while (scanstackcount > 0) {
        int32_t s = scanstack[--scanstackcount];
        collect_sprites(s);
        project_sector_walls(s);
    }
    // each new group's last wall: follow the run to its end
    for (int32_t g = groupstart; g < wallgroupcount; g++) {
        int32_t z = groupfirst[g];
        int32_t guard = 0;
        while (projwalls[z].next >= 0 && guard++ < MAXPROJWALLS) z = projwalls[z].next;
        grouplast[g] = (int16_t)z;
    }
}

namespace {
depthpoints wall_line(const wallrec& w) {
    const wallrec& w2 = walltab[w.nextpoint];
    return {w.locx, w.locy, w2.locx, w2.locy};
}
int64_t camera_side(const depthpoints& l) { return depth_line_side(l.x1, l.y1, l.x2, l.y2, camerax, cameray); }
}  // namespace

int compare_wall_depth(int32_t p, int32_t q) {
    const depthpoints a = wall_line(walltab[projwalls[p].wall]), b = wall_line(walltab[projwalls[q].wall]);
    return order_depth_lines(a, b, [&a] { return camera_side(a); }, [&b] { return camera_side(b); });
}

int compare_group_depth(int32_t a, int32_t b) {
    int32_t x1a = projwalls[groupfirst[a]].x1, x2b = projwalls[grouplast[b]].x2 + 1;
    if (x1a >= x2b) return -1;
    int32_t x1b = projwalls[groupfirst[b]].x1, x2a = projwalls[grouplast[a]].x2 + 1;
    if (x1b >= x2a) return -1;
    if (x1a >= x1b) {
        int32_t i = groupfirst[b];
        while (projwalls[i].x2 < x1a && projwalls[i].next >= 0) i = projwalls[i].next;
        return compare_wall_depth(groupfirst[a], i);
    }
    int32_t i = groupfirst[a];
    while (projwalls[i].x2 < x1b && projwalls[i].next >= 0) i = projwalls[i].next;
    return compare_wall_depth(i, groupfirst[b]);
}

namespace {
// The column range of each wall group, kept beside the group table while the
// group loop runs: most pairs of groups do not overlap, and this tells so
// from two small arrays instead of two projected walls each. rangedgroups
// counts the groups whose range is known; the scan of a sector beyond an
// open portal appends groups after it.
int32_t groupx1[MAXWALLGROUPS], groupx2[MAXWALLGROUPS];
int32_t rangedgroups;

void note_group_ranges() {
    for (; rangedgroups < wallgroupcount; rangedgroups++) {
        groupx1[rangedgroups] = projwalls[groupfirst[rangedgroups]].x1;
        groupx2[rangedgroups] = projwalls[grouplast[rangedgroups]].x2;
    }
}

// The last group takes the removed one's place (with its range, which may
// not have been noted yet).
void remove_group(int32_t g) {
    wallgroupcount--;
    groupfirst[g] = groupfirst[wallgroupcount];
    grouplast[g] = grouplast[wallgroupcount];
    groupx1[g] = projwalls[groupfirst[g]].x1;
    groupx2[g] = projwalls[grouplast[g]].x2;
    if (rangedgroups > wallgroupcount) rangedgroups = wallgroupcount;
}

// compare_group_depth, -1 at once for groups whose column ranges do not overlap.
int compare_ranged_groups(int32_t a, int32_t b) {
    // one branch, not two: whether two groups overlap follows the picture
    if ((groupx1[a] > groupx2[b]) | (groupx1[b] > groupx2[a])) return -1;
    return compare_group_depth(a, b);
}

int32_t nearest_group() {
    note_group_ranges();
    static uint8_t tested[MAXWALLGROUPS];
    memset(tested, 0, (size_t)wallgroupcount);
    int32_t closest = 0;
    tested[0] = 1;
    for (int32_t i = 1; i < wallgroupcount; i++) {
        int r = compare_ranged_groups(i, closest);
        if (r < 0) continue;
        tested[i] = 1;
        if (r == 0) tested[closest] = 1, closest = i;
    }
    for (int32_t i = 0; i < wallgroupcount; i++) {
        if (tested[i]) continue;
        int r = compare_ranged_groups(i, closest);
        if (r < 0) continue;
        tested[i] = 1;
        if (r == 0) tested[closest] = 1, closest = i, i = 0;
    }
    return closest;
}

void close_column(int32_t x) {
    if (columntop[x] <= columnbottom[x]) {
        columntop[x] = 1, columnbottom[x] = 0;
        opencolumns--;
    }
}

void mirror_prelude() {
    mirrorviewflag = 0;
    mirrorleft = viewwidth - 1;
    mirrorright = 0;
    for (int32_t i = 0; i < projwallcount; i++) {
        if (walltab[projwalls[i].wall].othersector < 0) continue;
        if (projwalls[i].x1 < mirrorleft) mirrorleft = projwalls[i].x1;
        if (projwalls[i].x2 > mirrorright) mirrorright = projwalls[i].x2;
    }
    for (int32_t x = 0; x < mirrorleft; x++) close_column(x);
    for (int32_t x = mirrorright + 1; x < viewwidth; x++) close_column(x);
    if (wallgroupcount > 0) {
        draw_wall_group(0);
        remove_group(0);
    }
    int32_t l = mirrorleft < viewwidth ? mirrorleft : viewwidth - 1, r = mirrorright;
    mirrortop = columntop[l] < columntop[r] ? columntop[l] : columntop[r];
    mirrorbottom = columnbottom[l] > columnbottom[r] ? columnbottom[l] : columnbottom[r];
}
}  // namespace

void render_view(int32_t x, int32_t y, int32_t z, int16_t angle, int32_t horizon, int16_t sector) {
    projwallcount = wallgroupcount = 0;
    rangedgroups = 0;
    maskedwallcount = 0;
    spriteclipcount = spriteclipfill = 0;
    drawnspritecount = 0;
    scanstackcount = 0;
    if (!renderframebound || drawtarget == nullptr) {
        mirrorviewflag = 0;  // every view clears it, drawn or not
        return;
    }

    camerax = x, cameray = y, cameraz = z;
    cameraangle = (int16_t)(angle & 2047);
    camerahorizon = horizon;
    pageshown = 0;
    viewsine = sine(cameraangle);
    viewcosine = cosine(cameraangle);
    rangesine = (int32_t)(((int64_t)viewrange * viewsine) >> 16);
    rangecosine = (int32_t)(((int64_t)viewrange * viewcosine) >> 16);
    int64_t s = ((int64_t)rowscale * (uint32_t)invviewrange) >> 16;
    int64_t hr = ((((int64_t)horizon - 100) * s) >> 16) + (viewheight >> 1);
    horizonrow = (int32_t)(hr < -(1 << 20) ? -(1 << 20) : hr > (1 << 20) ? (1 << 20) : hr);
    planetopfactor = clamp32(-((int64_t)horizonrow * invrowscale));
    planebottomfactor = clamp32(((int64_t)viewheight - horizonrow) * invrowscale);
    wallshadescale = clamp32(((int64_t)distanceshade * s) >> 16);
    spriteshadescale = clamp32(((int64_t)invviewyaspect * wallshadescale) >> 16);
    flatshadescale = clamp32(((int64_t)spriteshadescale * 320) >> 8);
    skyshadescale = clamp32(((int64_t)skyshadefactor * s) >> 16);
    build_column_angles();
    build_row_tables();
    animclock = timerclock;
    viewpixels = drawtarget + viewoffset;

    memset(sectordrawnbits, 0, (size_t)((sectorcount + 7) / 8));
    for (int32_t i = 0; i < viewwidth; i++) {
        columntop[i] = (int16_t)(columnstarttop[viewleft + i] - viewtop);
        columnbottom[i] = (int16_t)(columnstartbottom[viewleft + i] - viewtop);
    }
    opencolumns = viewwidth;

    int32_t start;
    if (sector >= 1024) {
        start = sector - 1024;
    } else {
        int16_t found = sector;
        find_point_sector(x, y, &found);
        start = found >= 0 ? found : sector;
    }
    // a camera outside every sector draws nothing; a mirror view still
    // clears its flag and reports its (empty) extents
    if (!sector_in_map(start)) {
        if (mirrorviewflag) mirror_prelude();
        return;
    }
    camerasector = (int16_t)start;
    int32_t cz, fz;
    plane_heights_at(start, x, y, &cz, &fz);
    cameraunderceiling = z >= cz;
    cameraabovefloor = z <= fz;

    gather_sector_walls(start);
    if (mirrorviewflag) mirror_prelude();
    while (wallgroupcount > 0 && opencolumns > 0) {
        int32_t g = nearest_group();
        draw_wall_group(g);
        remove_group(g);
    }
}
