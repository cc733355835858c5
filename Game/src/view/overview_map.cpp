// The overhead map's lines and player pictures in their phases: boundary
// lines to unseen sectors, blocking sprites, solid walls, then the players.
// Called by the frame overlays while the map is shown. Map data is outside
// input: tile numbers are checked before the tile tables are read.
#include "view/overview_map.h"

#include <cstdlib>

#include "fixmath.h"
#include "hud/hud_hooks.h"
#include "player/player.h"
#include "render/render.h"
#include "render/screen.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "tables.h"
#include "tiles.h"
#include "timer.h"
#include "world.h"

namespace {
// Masking wraps negative and oversized angles into the 2048-step circle: -512 becomes 1536. Adding
// 512, a quarter turn, before the call gives the cosine.
int32_t sine(int32_t a) { return sinelookup[a & 2047]; }

// One bit per sector: sector 10 is bit 2 of byte 1. The range test comes first, so a bad sector
// number from the map reads as unseen and never indexes the bit array.
bool seen(int32_t s) { return s >= 0 && s < sectorcount && (sectorseenbits[s >> 3] & (1 << (s & 7))); }

bool valid_tile(int32_t t) { return t >= 0 && t < MAXTILES; }

void line(const mapprojection& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t colour) {
    int32_t sx1, sy1, sx2, sy2;
    map_project(m, x1, y1, &sx1, &sy1);
    map_project(m, x2, y2, &sx2, &sy2);
    draw_line_2d(sx1, sy1, sx2, sy2, colour);
}

// Works from the seen side only, so a line shared by two seen sectors is left out. Walls with no
// other side are skipped here and left to draw_solid_walls.
void draw_boundaries(const mapprojection& m) {
    for (int32_t s = 0; s < sectorcount; s++) {
        if (!seen(s)) continue;
        const sectorrec& sec = sectortab[s];
        for (int32_t w = sec.firstwall; w < sec.firstwall + sec.walls && w < wallcount; w++) {
            const wallrec& wall = walltab[w];
            if (wall.otherwall < 0 || wall.otherwall >= wallcount) continue;
            const int32_t k = wall.othersector;
            if (k < 0 || k >= sectorcount || seen(k)) continue;
            const sectorrec& other = sectortab[k];
            const bool differ = other.ceilheight != sec.ceilheight || other.floorheight != sec.floorheight;
            // A flag on either side is enough, so a masked or one-way wall shows even where floor
            // and ceiling heights match.
            const bool marked = ((wall.cstat | walltab[wall.otherwall].cstat) & (WALL_MASKED | WALL_ONEWAY)) != 0;
            if (!differ && !marked) continue;
            if (wall.nextpoint < 0 || wall.nextpoint >= wallcount) continue;
            const wallrec& next = walltab[wall.nextpoint];
            line(m, wall.locx, wall.locy, next.locx, next.locy, MAPCOLOUR_WALL);
        }
    }
}

// Seen from above, a wall sprite is a single line through its position. The caller has already
// checked the tile number and that xscale is not zero.
void draw_wall_sprite(const mapprojection& m, const spriterec& sp, uint8_t colour) {
    if (sp.tile != MAPTILE_WALLSPRITE) return;
    const int32_t w = tilewidth[sp.tile];
    int32_t xoff = tile_xoffset(tileanim[sp.tile]) + sp.xshift;
    if (sp.cstat & SPRITE_XFLIP) xoff = -xoff;
    // along the sprite's face, perpendicular to its angle
    const int64_t ux = sine(sp.angle), uy = -sine(sp.angle + 512);
    // The tile offset moves the ends but keeps the length. With width 64, xscale 64 and xoff 8,
    // back is 40 * 64 / 4 = 640 and ahead is 24 * 64 / 4 = 384, together 1024 map units. The shift
    // by 14 below removes the scale of the sine table.
    const int64_t back = (int64_t)(w / 2 + xoff) * sp.xscale / 4;
    const int64_t ahead = (int64_t)(w / 2 - xoff) * sp.xscale / 4;
    // wrapped, as the map's other position sums: a sprite at the end of the
    // coordinate range must not overflow
    const int32_t x1 = wsub(sp.locx, (int32_t)((ux * back) >> 14)), y1 = wsub(sp.locy, (int32_t)((uy * back) >> 14));
    const int32_t x2 = wadd(sp.locx, (int32_t)((ux * ahead) >> 14)), y2 = wadd(sp.locy, (int32_t)((uy * ahead) >> 14));
    line(m, x1, y1, x2, y2, colour);
}

// Finds one corner from the offsets and reaches the others by adding the two edge vectors, so the
// outline turns with the sprite.
void draw_floor_sprite(const mapprojection& m, const spriterec& sp, uint8_t colour) {
    const int32_t w = tilewidth[sp.tile], h = tileheight[sp.tile];
    int32_t ox = tile_xoffset(tileanim[sp.tile]) + sp.xshift;
    int32_t oy = tile_yoffset(tileanim[sp.tile]) + sp.yshift;
    if (sp.cstat & SPRITE_XFLIP) ox = -ox;
    if (sp.cstat & SPRITE_YFLIP) oy = -oy;
    const int64_t cs = sine(sp.angle + 512), sn = sine(sp.angle);
    // These products lack the division by 4 used for wall sprites; the later shift by 16 instead
    // of 14 makes up for it. At angle 0, with a 64 by 64 tile, both scales 64 and no offsets, a
    // and b are 2048, which puts corner 0 at +512, -512 from the sprite.
    const int64_t a = (int64_t)sp.xscale * (ox + w / 2), b = (int64_t)sp.yscale * (oy + h / 2);
    const int64_t W = (int64_t)w * sp.xscale, H = (int64_t)h * sp.yscale;
    int32_t cx[4], cy[4];
    cx[0] = wadd(wadd(sp.locx, (int32_t)((cs * b) >> 16)), (int32_t)((sn * a) >> 16));
    cy[0] = wsub(wadd(sp.locy, (int32_t)((sn * b) >> 16)), (int32_t)((cs * a) >> 16));
    const int32_t ex = wsub(0, (int32_t)((sn * W) >> 16)), ey = (int32_t)((cs * W) >> 16);
    const int32_t fx = wsub(0, (int32_t)((cs * H) >> 16)), fy = wsub(0, (int32_t)((sn * H) >> 16));
    cx[1] = wadd(cx[0], ex), cy[1] = wadd(cy[0], ey);
    cx[2] = wadd(cx[1], fx), cy[2] = wadd(cy[1], fy);
    // Built from corner 0, not corner 2, so that corners 0 to 3 run round the outline and the loop
    // below draws edges, not diagonals.
    cx[3] = wadd(cx[0], fx), cy[3] = wadd(cy[0], fy);
    for (int i = 0; i < 4; i++) line(m, cx[i], cy[i], cx[(i + 1) & 3], cy[(i + 1) & 3], colour);
}

void draw_blocking_sprites(const mapprojection& m) {
    // The viewed player's own sprite is left out here; draw_players handles its picture.
    const int32_t own = playertab[hud_viewed_player()].spriteindex;
    for (int32_t s = 0; s < sectorcount; s++) {
        if (!seen(s)) continue;
        int guard = 0;
        // The guard ends the walk after MAXSPRITES steps, so a sector list that loops back on
        // itself cannot hang the frame.
        for (int32_t i = sectlisthead[s]; i >= 0 && i < MAXSPRITES && guard < MAXSPRITES; i = sectlistnext[i], guard++) {
            const spriterec& sp = spritetab[i];
            if (i == own || (sp.cstat & SPRITE_INVISIBLE) || sp.cstat == 0x101 || sp.xscale == 0) continue;
            if (!(sp.cstat & (SPRITE_BLOCK | SPRITE_HITSCAN))) continue;
            // Must precede the draw calls, which index the tile tables without a check of their
            // own.
            if (!valid_tile(sp.tile)) continue;
            // A sprite with both flags gets the blocking colour.
            const uint8_t colour = (sp.cstat & SPRITE_BLOCK) ? MAPCOLOUR_BLOCKING : MAPCOLOUR_HITSCAN;
            switch (sp.cstat & SPRITE_KINDMASK) {
            case SPRITE_WALL: draw_wall_sprite(m, sp, colour); break;
            case SPRITE_FLOOR: draw_floor_sprite(m, sp, colour); break;
            default: break;   // face sprites are not drawn
            }
        }
    }
}

void draw_solid_walls(const mapprojection& m) {
    for (int32_t s = 0; s < sectorcount; s++) {
        if (!seen(s)) continue;
        const sectorrec& sec = sectortab[s];
        for (int32_t w = sec.firstwall; w < sec.firstwall + sec.walls && w < wallcount; w++) {
            const wallrec& wall = walltab[w];
            // The opposite test to the one in draw_boundaries, so no wall is drawn by both.
            if (wall.otherwall >= 0) continue;
            if (!valid_tile(wall.tile) || tilewidth[wall.tile] <= 0 || tileheight[wall.tile] <= 0) continue;
            if (wall.nextpoint < 0 || wall.nextpoint >= wallcount) continue;
            const wallrec& next = walltab[wall.nextpoint];
            line(m, wall.locx, wall.locy, next.locx, next.locy, MAPCOLOUR_WALL);
        }
    }
}

void draw_players(const mapprojection& m, int32_t zoom, int16_t angle) {
    const int32_t viewed = hud_viewed_player();
    int guard = 0;
    for (int32_t p = hud_first_player(); p >= 0 && guard < MAXPLAYERS; p = hud_next_player(p), guard++) {
        // The viewed player is skipped when mapfollowoff is set; the others are skipped unless
        // matchmode is 1.
        if (p == viewed ? mapfollowoff != 0 : gameoptions.matchmode != 1) continue;
        const playerrec& pl = playertab[p];
        if (pl.spriteindex < 0 || pl.spriteindex >= MAXSPRITES) continue;
        const spriterec& sp = spritetab[pl.spriteindex];
        int32_t x, y;
        int16_t a;
        if (p == viewed) {
            // Half the screen in 16.16: a width of 640 gives 320.0. The position is not projected,
            // so it fits only a map centred on this player and turned to its angle.
            x = screenwidth << 15;
            y = screenheight << 15;
            a = 0;
        } else {
            int32_t sx, sy;
            map_project(m, sp.locx, sp.locy, &sx, &sy);
            // The picture's 16.16 position holds +-32767 pixels; a player
            // farther out is off the screen (its position would wrap onto it).
            constexpr int32_t FAR = 1 << 27;
            if (sx <= -FAR || sx >= FAR || sy <= -FAR || sy >= FAR) continue;
            // map_project returns 12 fraction bits and the picture call takes 16, hence the shift
            // by 4.
            x = sx << 4;
            y = sy << 4;
            a = (int16_t)((sp.angle - angle) & 2047);
        }
        int16_t tile = MAPTILE_PLAYER;
        // Steps through four tiles, 16 clock counts each: a clock of 40 gives the third. A slow or
        // airborne player keeps the first.
        if (sp.velx > 16 && pl.onground) tile = (int16_t)(MAPTILE_PLAYER + ((timerclock >> 4) & 3));
        const int32_t z = map_player_zoom(pl.floorheight, pl.locz, sp.yscale, zoom);
        show_screen_sprite(x, y, z, a, tile, sp.shadelevel, sp.palette, (sp.cstat & SPRITE_TRANSLUCENT) ? 1 : 0,
                           viewleft, viewtop, viewright, viewbottom);
    }
}
}  // namespace

mapprojection map_projection(int32_t x, int32_t y, int32_t zoom, int16_t angle) {
    mapprojection m{};
    m.x = x;
    m.y = y;
    // The product keeps the sine table's 14 fraction bits and must fit 32 bits, so zoom has to
    // stay below 131072.
    m.f = (int32_t)(((int64_t)zoom * sine(-angle)));
    m.g = (int32_t)(((int64_t)zoom * sine(-angle - 512)));
    // Only the vertical screen axis uses f2 and g2, so the aspect correction never touches X.
    m.f2 = (int32_t)(((int64_t)m.f * viewyaspect) >> 16);
    m.g2 = (int32_t)(((int64_t)m.g * viewyaspect) >> 16);
    return m;
}

// Results carry 12 fraction bits, with the map centre at half the screen: width * 2048 is width /
// 2 * 4096. At angle 0, zoom 1024 and an aspect of 65536, a point 1024 units along +x lands 64
// pixels above the centre.
void map_project(const mapprojection& m, int32_t px, int32_t py, int32_t* sx, int32_t* sy) {
    const int64_t dx = (int64_t)px - m.x, dy = (int64_t)py - m.y;
    const int64_t X = (int64_t)screenwidth * 2048 + ((dx * m.f - dy * m.g) >> 16);
    const int64_t Y = (int64_t)screenheight * 2048 + ((dx * m.g2 + dy * m.f2) >> 16);
    // far points stay far (the line clips them) without wrapping around
    auto clamp = [](int64_t v) { return (int32_t)(v < -0x40000000 ? -0x40000000 : v > 0x40000000 ? 0x40000000 : v); };
    *sx = clamp(X);
    *sy = clamp(Y);
}

// The picture grows with the eye's height above the floor. A difference of 10240 gives d = 40;
// with yscale 40, zoom 1024 and an aspect of 65536 the result is 81920 before the limits apply.
int32_t map_player_zoom(int32_t floorheight, int32_t eyez, uint8_t yscale, int32_t zoom) {
    const int64_t d = std::llabs((int64_t)floorheight - eyez) >> 8;
    int64_t z = ((d + yscale) * zoom * (int64_t)viewyaspect) >> 16;
    if (z < MAPPLAYERZOOMMIN) z = MAPPLAYERZOOMMIN;
    if (z > MAPPLAYERZOOMMAX) z = MAPPLAYERZOOMMAX;
    return (int32_t)z;
}

// Later phases paint over earlier ones, so the players come last to stay on top of the lines. All
// phases share one projection and therefore line up.
void draw_overview_map(int32_t x, int32_t y, int32_t zoom, int16_t angle) {
    const mapprojection m = map_projection(x, y, zoom, angle);
    draw_boundaries(m);
    draw_blocking_sprites(m);
    draw_solid_walls(m);
    draw_players(m, zoom, angle);
}
