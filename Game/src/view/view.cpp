// The player view (see view.h): the camera of each frame, the extra pictures
// drawn before the main view (linked rooms, the nearest mirror, the view
// screen), the rolled or low-detail view through tile 9214, the thumbnail,
// and the view window with its backdrop. Called by the frame loop once a
// frame; every picture is render_view, the sprite adjustment and the mask
// pass, one after another, never nested.
#include "view/view.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "actors/actor.h"
#include "cache1d.h"
#include "collision/hitscan.h"
#include "engine_hooks.h"
#include "fixmath.h"
#include "geometry.h"
#include "hud/hud_hooks.h"
#include "hud/hud_layers.h"
#include "hud/overlays.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "player/weapons.h"   // muzzleflashuntil
#include "render/render.h"
#include "render/screen.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "sectors/sectorops.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "sim/newgame.h"
#include "sim/prediction.h"
#include "sim/ticrunner.h"
#include "tables.h"
#include "tiles.h"
#include "timer.h"
#include "view/drawnsprites.h"
#include "world.h"

int32_t chasecamdist = 0;
int32_t chasecamclock = 0;
uint8_t drawingsecondaryview = 0;
int16_t viewscreensprite = -1;
viewcamera lastviewcamera{};

namespace {

constexpr int16_t TILE_EFFECTOR = 1;
constexpr int16_t STAT_LINKED = 15;
constexpr int32_t MENU_HELP1 = 400, MENU_HELP2 = 401;
constexpr uint8_t ROLLEDLOCK = 255, THUMBNAILLOCK = 254, SCREENLOCK = 255;
constexpr uint32_t BACKDROPFLAGS = SS_PERMANENT | SS_OPAQUE | SS_TOPLEFT | SS_NOVIEWCLIP;   // 216

// View-side state of the view screen: how many frames since its last picture,
// and which tile holds a camera picture (read again from the art when the
// screen is no longer the level's view screen). Kept here, not in the
// screen's actor record, so the drawing rate never touches the simulation.
int32_t viewscreenframes = 0;
int16_t viewscreentile = -1;
// The cache objects the view allocated for its reserved tiles.
uint8_t* rolledpixels = nullptr;
uint8_t* thumbnailpixels = nullptr;
// The rolled view's square side and the window width it is drawn back over.
int32_t rolledside = 320, rolledwindowwidth = 320;

bool valid_sprite(int32_t s) { return s >= 0 && s < MAXSPRITES; }
bool valid_player(int32_t p) { return p >= 0 && p < MAXPLAYERS; }

int32_t sine(int32_t a) { return sinelookup[a & 2047]; }

int32_t blend(int32_t from, int32_t to, int32_t ratio) {
    return from + (int32_t)(((int64_t)to - from) * ratio >> 16);
}
// The short way round from `from` to `to`.
int32_t blend_angle(int32_t from, int32_t to, int32_t ratio) {
    return from + (int32_t)(((int64_t)(((to - from + 1024) & 2047) - 1024) * ratio) >> 16);
}

bool tile_was_drawn(int16_t tile) { return (tilemarkbits[tile >> 3] >> (tile & 7)) & 1; }
void forget_tile_drawn(int16_t tile) { tilemarkbits[tile >> 3] &= (uint8_t)~(1 << (tile & 7)); }

// One picture: the opaque pass, the sprite adjustment and the mask pass.
void render_picture(int32_t x, int32_t y, int32_t z, int16_t angle, int32_t horizon, int16_t sector,
                    int32_t adjustx, int32_t adjusty, int32_t smoothratio) {
    render_view(x, y, z, angle, horizon, sector);
    adjust_drawn_sprites(adjustx, adjusty, angle, smoothratio);
    render_sprites_and_masks();
}

// A reserved tile's memory in the cache, allocated by the view when it has
// none (or only a picture of the art's). Locked at `lock` either way.
bool reserve_tile(int16_t tile, int32_t bytes, uint8_t lock, uint8_t*& ours) {
    tilelock[tile] = lock;
    if (tilepixels[tile] == nullptr || tilepixels[tile] != ours) {
        if (cachesize < bytes) return false;   // no cache (tests without art)
        allocache(&tilepixels[tile], bytes, &tilelock[tile]);
        ours = tilepixels[tile];
    }
    return tilepixels[tile] != nullptr;
}

// ---- the mirror ----
// The mirror wall nearest (x, y) by its first point; -1 when none.
int32_t nearest_mirror(int32_t x, int32_t y) {
    int32_t best = -1;
    int64_t bestdist = INT64_MAX;
    const int32_t n = mirrorcount < 0 ? 0 : mirrorcount > MAXMIRRORS ? MAXMIRRORS : mirrorcount;
    for (int32_t i = 0; i < n; i++) {
        const int32_t w = mirrorwalls[i];
        if (w < 0 || w >= wallcount) continue;
        const int64_t d = std::llabs((int64_t)walltab[w].locx - x) + std::llabs((int64_t)walltab[w].locy - y);
        if (d < bestdist) {
            bestdist = d;
            best = i;
        }
    }
    return best;
}

// Writes the mirror picture back left to right about the view's centre.
void flip_mirror_picture() {
    int32_t left = mirrorleft - 1, right = mirrorright + 1;
    if (left < 0) left = 0;
    if (right > viewwidth - 1) right = viewwidth - 1;
    int32_t top = mirrortop < 0 ? 0 : mirrortop, bottom = mirrorbottom > viewheight ? viewheight : mirrorbottom;
    if (left > right || top >= bottom) return;
    static uint8_t row[MAXXDIM];
    const int32_t count = right - left + 1;
    for (int32_t r = top; r < bottom; r++) {
        uint8_t* line = drawtarget + rowoffsets[viewtop + r] + viewleft;
        memcpy(row, line + left, (size_t)count);
        for (int32_t c = left; c <= right; c++) line[viewwidth - 1 - c] = row[c - left];
        net_sample_and_send_input();
    }
}

void draw_mirror_view(int32_t x, int32_t y, int32_t z, int16_t angle, int32_t horizon, int32_t smoothratio) {
    if (!tile_was_drawn(TILE_MIRROR)) return;
    const int32_t i = nearest_mirror(x, y);
    if (i >= 0) {
        const wallrec& w = walltab[mirrorwalls[i]];
        const int32_t sector = mirrorsectors[i];
        const int32_t next = w.nextpoint;
        if (w.overtile == TILE_MIRROR && next >= 0 && next < wallcount && sector_in_map(sector)) {
            const int64_t wx = w.locx, wy = w.locy;
            const int64_t dx = (int64_t)walltab[next].locx - wx, dy = (int64_t)walltab[next].locy - wy;
            const int64_t len2 = dx * dx + dy * dy;
            // a wall of no length reflects nothing
            if (len2 > 0) {
                const __int128 k = ((__int128)(x - wx) * dx + (__int128)(y - wy) * dy) * 2;
                const int32_t mx = (int32_t)(k * dx / len2 + 2 * wx - x);
                const int32_t my = (int32_t)(k * dy / len2 + 2 * wy - y);
                const int16_t mangle = (int16_t)((2 * vector_angle((int32_t)dx, (int32_t)dy) - angle) & 2047);
                const int32_t shade = distanceshade;
                distanceshade = (shade >> 1) + (shade >> 2);
                mirrorviewflag = 1;
                drawingsecondaryview = 1;
                render_view(mx, my, z, mangle, horizon, (int16_t)(sector + 1024));
                adjust_drawn_sprites(mx, my, mangle, smoothratio);
                drawingsecondaryview = 0;
                render_sprites_and_masks();
                if (mirrorviewflag)
                    mirrorviewflag = 0;
                else
                    flip_mirror_picture();
                distanceshade = shade;
            }
        }
    }
    forget_tile_drawn(TILE_MIRROR);
}

// ---- linked floors and ceilings ----
struct openedsector {
    int16_t sector;
    int32_t height;
    int16_t tile;
};

// The first sprite slot with tile 1, this lotag and this hitag; -1 when none.
int32_t find_anchor(int32_t lotag, int32_t hitag) {
    for (int32_t i = 0; i < MAXSPRITES; i++) {
        const spriterec& s = spritetab[i];
        if (s.status != MAXSTATUS && s.tile == TILE_EFFECTOR && s.lotag == lotag && s.hitag == hitag) return i;
    }
    return -1;
}

// Truncated toward zero to a multiple of 32768.
int32_t whole_storeys(int32_t d) {
    return d >= 0 ? d & ~32767 : wsub(0, (int32_t)((0u - (uint32_t)d) & ~32767u));
}

void draw_linked_view(int32_t link, int32_t x, int32_t y, int32_t z, int16_t angle, int32_t horizon,
                      int32_t smoothratio) {
    const spriterec& l = spritetab[link];
    const int32_t m = (l.lotag == 42 || l.lotag == 44) ? 40 : 41;
    int32_t j = find_anchor(m, l.hitag);
    if (j < 0) j = link;
    int32_t k = find_anchor(m == 40 ? 41 : 40, spritetab[j].hitag);
    if (k < 0) k = 0;
    const int32_t farlotag = spritetab[k].lotag + 2;
    const int32_t hitag = spritetab[j].hitag;

    // Open every sector that a marker names, once each: a sector named twice
    // must get its own height back, not the opened one.
    static openedsector opened[MAXSECTORS];
    static uint8_t isopen[MAXSECTORS];
    int32_t count = 0;
    for (int32_t i = 0; i < MAXSPRITES; i++) {
        const spriterec& s = spritetab[i];
        if (s.status == MAXSTATUS || s.tile != TILE_EFFECTOR || s.lotag != farlotag || s.hitag != hitag) continue;
        if (!sector_in_map(s.sector) || isopen[s.sector]) continue;
        sectorrec& sec = sectortab[s.sector];
        isopen[s.sector] = 1;
        if (m == 40) {
            opened[count++] = {s.sector, sec.ceilheight, sec.ceiltile};
            sec.ceilheight = wsub(wadd(sec.ceilheight, whole_storeys(wsub(z, sec.ceilheight))), 32768);
            sec.ceiltile = TILE_LINKEDVIEW;
        } else {
            opened[count++] = {s.sector, sec.floorheight, sec.floortile};
            sec.floorheight = wadd(wadd(sec.floorheight, whole_storeys(wsub(z, sec.floorheight))), 32768);
            sec.floortile = TILE_LINKEDVIEW;
        }
    }
    const spriterec& near = spritetab[j];
    const spriterec& far = spritetab[k];
    render_picture(wadd(wsub(x, near.locx), far.locx), wadd(wsub(y, near.locy), far.locy), z, angle, horizon, far.sector, x, y,
                   smoothratio);
    for (int32_t i = count - 1; i >= 0; i--) {
        sectorrec& sec = sectortab[opened[i].sector];
        if (m == 40) {
            sec.ceilheight = opened[i].height;
            sec.ceiltile = opened[i].tile;
        } else {
            sec.floorheight = opened[i].height;
            sec.floortile = opened[i].tile;
        }
        isopen[opened[i].sector] = 0;
    }
}

// ---- the rolled view ----
// Range (or zoom) of a view rolled by r: the rolled square must cover the window.
int32_t roll_scale(int32_t r) {
    int32_t a = r & 511;
    if (a > 256) a = 512 - a;
    return 5 * sine(a) + 8 * sine(a + 512);
}

void fill_strip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x1 > x2 || y1 > y2) return;
    for (int32_t y = y1 - (y1 % 128); y <= y2; y += 128)
        for (int32_t x = x1 - (x1 % 128); x <= x2; x += 128)
            show_screen_sprite(x << 16, y << 16, 65536, 0, TILE_BACKDROP, 8, 0, BACKDROPFLAGS, x1, y1, x2, y2);
}

}  // namespace

void reset_view_state() {
    drawingsecondaryview = 0;
    viewscreensprite = -1;
    viewscreenframes = 0;
    viewscreentile = -1;
    chasecamdist = 0;
    chasecamclock = timerclock;
    muzzleflashuntil = 0;
}

void find_sector_of_point(int32_t x, int32_t y, int32_t z, int16_t* sector) {
    auto holds = [x, y, z](int32_t s) {
        if (!sector_in_map(s) || !point_in_sector(x, y, s)) return false;
        int32_t cz, fz;
        plane_heights_at(s, x, y, &cz, &fz);
        return z >= cz && z <= fz;
    };
    const int32_t start = *sector;
    if (holds(start)) return;
    if (sector_in_map(start)) {
        const sectorrec& sec = sectortab[start];
        for (int32_t w = sec.firstwall; w < sec.firstwall + sec.walls && w < wallcount; w++) {
            const int32_t n = walltab[w].othersector;
            if (holds(n)) {
                *sector = (int16_t)n;
                return;
            }
        }
    }
    for (int32_t s = sectorcount - 1; s >= 0; s--)
        if (holds(s)) {
            *sector = (int16_t)s;
            return;
        }
    *sector = -1;
}

void place_chase_camera(playerrec* player, int32_t* x, int32_t* y, int32_t* z, int16_t* sector, int16_t angle,
                        int32_t horizon) {
    const int32_t vx = sine(angle - 512) >> 4, vy = sine(angle - 1024) >> 4;
    const int32_t vz = (horizon - 100) * 128;
    // the player's own sprite must not stop the camera
    const int32_t body = player ? player->spriteindex : -1;
    uint16_t savedcstat = 0;
    if (valid_sprite(body)) {
        savedcstat = spritetab[body].cstat;
        spritetab[body].cstat &= (uint16_t)~0x101;
    }
    find_sector_of_point(*x, *y, *z, sector);
    int16_t hitsector = -1, hitwall = -1, hitsprite = -1;
    int32_t hx = 0, hy = 0, hz = 0;
    if (*sector >= 0) {
        trace_hit_ray(*x, *y, *z, *sector, vx, vy, vz, &hitsector, &hitwall, &hitsprite, &hx, &hy, &hz, 0x01000040);
        const int64_t reach = std::llabs((int64_t)vx) + std::llabs((int64_t)vy);
        if (std::llabs((int64_t)hx - *x) + std::llabs((int64_t)hy - *y) < reach) {
            *sector = hitsector;
            const bool alongx = std::abs(vx) > std::abs(vy);
            if (hitwall >= 0 && hitwall < wallcount) {
                const int32_t wa = wall_angle(hitwall);
                const int64_t k = (int64_t)sine(wa) * vx + (int64_t)sine(wa - 512) * vy;
                if (alongx)
                    hx -= (int32_t)((k * vx) >> 28);
                else
                    hy -= (int32_t)((k * vy) >> 28);
            } else if (hitsprite < 0) {
                if (alongx)
                    hx -= vx >> 5;
                else
                    hy -= vy >> 5;
            }
            int64_t d = alongx ? (vx != 0 ? ((int64_t)(hx - *x) << 16) / vx : 0)
                               : (vy != 0 ? ((int64_t)(hy - *y) << 16) / vy : 0);
            if (d < 0) d = 0;
            if (d < chasecamdist) chasecamdist = (int32_t)d;
        }
        *x += (int32_t)(((int64_t)chasecamdist * vx) >> 16);
        *y += (int32_t)(((int64_t)chasecamdist * vy) >> 16);
        *z += (int32_t)(((int64_t)chasecamdist * vz) >> 16);
        // the camera returns to full distance at 1024 a clock tick; a clock
        // reset since the last frame counts as no time
        int64_t elapsed = (int64_t)timerclock - chasecamclock;
        if (elapsed < 0) elapsed = 0;
        chasecamdist = (int32_t)std::min<int64_t>(65536, chasecamdist + elapsed * 1024);
        chasecamclock = timerclock;
        int16_t found = *sector;
        find_sector_of_point(*x, *y, *z, &found);
        if (found >= 0) *sector = found;
    }
    if (valid_sprite(body)) spritetab[body].cstat = savedcstat;
}

void draw_linked_sector_views(int32_t x, int32_t y, int32_t z, int16_t angle, int32_t horizon, int32_t smoothratio) {
    if (!tile_was_drawn(TILE_LINKEDVIEW)) return;
    forget_tile_drawn(TILE_LINKEDVIEW);
    const int32_t here = valid_player(viewedplayer) ? playertab[viewedplayer].cursector : -1;
    int32_t guard = 0;
    for (int32_t i = statlisthead[STAT_LINKED]; i >= 0 && i < MAXSPRITES && guard < MAXSPRITES;
         i = statlistnext[i], guard++) {
        const spriterec& l = spritetab[i];
        if (l.lotag < 42 || l.lotag > 45 || l.sector != here || l.angle != 512) continue;
        draw_linked_view(i, x, y, z, angle, horizon, smoothratio);
    }
}

void render_view_screen_camera() {
    const int32_t vs = viewscreensprite;
    if (!sprite_in_use(vs)) {
        // the screen is no longer shown: its tile shows the art's picture again
        if (viewscreentile >= 0) {
            cache_tile(viewscreentile);
            viewscreentile = -1;
        }
        return;
    }
    if (viewscreenframes < VIEWSCREENPERIOD - 1) {
        viewscreenframes++;
        return;
    }
    viewscreenframes = 0;
    spriterec& screen = spritetab[vs];
    const int32_t viewed = valid_player(viewedplayer) ? viewedplayer : 0;
    const playerrec& p = playertab[viewed];
    if (p.camerasprite >= 0) {
        screen.parent = p.camerasprite;
        return;
    }
    const int32_t camera = screen.parent;
    if (!sprite_in_use(camera) || !sprite_in_use(p.spriteindex)) return;
    if (sprite_distance_3d(p.spriteindex, vs) >= VIEWSCREENRANGE) return;
    const int16_t tile = screen.tile;
    if (tile < 0 || tile >= MAXTILES || tilewidth[tile] <= 0 || tileheight[tile] <= 0) return;
    if (tilepixels[tile] == nullptr) cache_tile(tile);
    if (tilepixels[tile] == nullptr) return;
    const int16_t w = tilewidth[tile], h = tileheight[tile];
    const uint8_t lock = tilelock[tile];
    tilelock[tile] = SCREENLOCK;
    // the view is w columns by h rows and lands row by row in the tile
    if (redirect_rendering_to_tile(tile, h, w) == 0) {
        const spriterec& cam = spritetab[camera];
        drawingsecondaryview = 1;
        render_view(cam.locx, cam.locy, cam.locz, cam.angle, cam.shadelevel + 100, cam.sector);
        adjust_drawn_sprites(cam.locx, cam.locy, cam.angle, 65536);
        drawingsecondaryview = 0;
        render_sprites_and_masks();
        restore_rendering_target();
        // Row-major w x h back to the tile's column-major order, through a
        // copy so that any shape reads upright; the art's sizes stay.
        static uint8_t copy[MAXXDIM * 64];
        uint8_t* px = tilepixels[tile];
        const size_t n = (size_t)w * h;
        if (px && n <= sizeof copy) {
            memcpy(copy, px, n);
            for (int32_t c = 0; c < w; c++)
                for (int32_t r = 0; r < h; r++) px[(size_t)c * h + r] = copy[(size_t)r * w + c];
        }
        tilewidth[tile] = w;
        tileheight[tile] = h;
        tilesizelog2[tile] = (uint8_t)(tile_size_log2(w) | (tile_size_log2(h) << 4));
        viewscreentile = tile;
    }
    tilelock[tile] = lock < TILECACHELOCK ? TILECACHELOCK : lock;
}

void apply_view_window_size() {
    int32_t& size = gameoptions.screensize;
    if (size < 0) size = 0;
    if (size > 64) size = 64;
    if (size == 0) clear_screen_sprite_queue();
    const int32_t w = screenwidth, h = screenheight;
    const int32_t k = size > 8 ? size - 8 : 0;
    const int32_t x1 = (int32_t)((int64_t)w * k / 160), x2 = w - x1 - 1;
    int32_t top = 0, bottom = h;
    if ((size == 8 || size == 4) && (hudbackground || fragbarright == w))
        top = fragbarbottom;
    else if (size > 8)
        top = (int32_t)((int64_t)h * k / 200) + fragbarbottom;
    if (size == 8)
        bottom = (hudbackground || statusbarwidth == w) ? statusbartop : h;
    else if (size > 8)
        bottom = statusbartop - (int32_t)((int64_t)h * k / 200);
    set_view_window(x1, top, x2, bottom - 1);
    redrawborder = 1;
    redrawstatusbar = 1;
}

void draw_view_border() {
    clear_screen_sprite_queue();
    const int32_t w = screenwidth, h = screenheight;
    if (!inputsampling && gameoptions.demomode != 2) {
        fill_strip(0, 0, w - 1, h - 1);
        return;
    }
    if (fragbarwidth < w) {
        fill_strip(0, 0, fragbarleft - 1, fragbarbottom - 1);
        fill_strip(fragbarright, 0, w - 1, fragbarbottom - 1);
    }
    if (statusbarwidth < w) {
        fill_strip(0, statusbartop, statusbarleft - 1, h - 1);
        fill_strip(statusbarright, statusbartop, w - 1, h - 1);
    }
    if (gameoptions.screensize <= 8) return;
    fill_strip(0, fragbarbottom, w - 1, statusbartop - 1);

    const int32_t viewed = valid_player(viewedplayer) ? viewedplayer : 0;
    if (!(playertab[viewed].modebits & MODE_LEVELRUNNING) && gameoptions.demomode != 2) return;
    // The frame four pixels outside the window, kept off the frag bar and the
    // status bar. Edge pieces are 4 across and 64 along; turned by 512 the
    // width runs down and the length left of the origin, by 1024 both run
    // back, by 1536 the width runs up and the length right.
    const int32_t top = std::max(viewtop - 4, fragbarbottom), bottom = std::min(viewbottom + 4, statusbartop - 1);
    auto piece = [](int32_t x, int32_t y, int16_t angle, int16_t tile, int32_t cx1, int32_t cy1, int32_t cx2,
                    int32_t cy2) {
        show_screen_sprite(x << 16, y << 16, 65536, angle, tile, 0, 0, BACKDROPFLAGS, cx1, cy1, cx2, cy2);
    };
    const int32_t l = viewleft, r = viewright, t = viewtop, b = viewbottom;
    for (int32_t y = t; y <= b; y += 64) {
        piece(l - 4, y, 0, TILE_VIEWFRAME, l - 4, t, l - 1, b);
        piece(r + 5, y + 64, 1024, TILE_VIEWFRAME, r + 1, t, r + 4, b);
    }
    for (int32_t x = l; x <= r; x += 64) {
        piece(x + 64, t - 4, 512, TILE_VIEWFRAME, l, top, r, t - 1);
        piece(x, b + 5, 1536, TILE_VIEWFRAME, l, b + 1, r, bottom);
    }
    piece(l - 4, t - 4, 0, TILE_VIEWFRAMECORNER, l - 4, top, l - 1, t - 1);
    piece(r + 5, t - 4, 512, TILE_VIEWFRAMECORNER, r + 1, top, r + 4, t - 1);
    piece(r + 5, b + 5, 1024, TILE_VIEWFRAMECORNER, r + 1, b + 1, r + 4, bottom);
    piece(l - 4, b + 5, 1536, TILE_VIEWFRAMECORNER, l - 4, b + 1, l - 1, bottom);
}

void draw_player_view(int16_t player, int32_t smoothratio) {
    if (!valid_player(player)) return;
    playerrec& p = playertab[player];
    const int32_t screensize = gameoptions.screensize;

    // 1. the border, when something changed it
    if (redrawborder && !thumbnailwanted && hud_shown_menu() != MENU_HELP1 && hud_shown_menu() != MENU_HELP2 &&
        !hud_console_open()) {
        const bool multiplayer = gameoptions.gameplayercount > 1 && gameoptions.matchmode != 1;
        const bool preview = hud_shown_menu() == MENU_HUDSETUP &&
                             (hud_menu_row() == HUDSETUP_ROW_FRAGLAYOUT || hud_menu_row() == HUDSETUP_ROW_FRAGSIZE);
        if (screensize > 8 ||
            (hudbackground && ((screensize == 8 && statusbarwidth < screenwidth) ||
                               ((screensize == 4 || screensize == 8) && fragbarwidth < screenwidth &&
                                (multiplayer || preview)))))
            draw_view_border();
        redrawborder = 0;
    }
    // 2.
    if (gameoptions.mapmode == 2 || helppage != 0 || !sector_in_map(p.cursector)) return;

    // 3.
    distanceshade = p.visibility;
    if (smoothratio < 0) smoothratio = 0;
    if (smoothratio > 65536) smoothratio = 65536;
    if (gameoptions.gamepaused || p.heldbysprite >= 0) smoothratio = 65536;

    // 4.
    interp_blend(smoothratio);
    render_view_screen_camera();

    const int16_t viewcam = gameoptions.viewcamera;
    if (viewcam >= 0 && sprite_in_use(viewcam)) {
        // 5. a camera sprite's view
        spriterec& cam = spritetab[viewcam];
        if (cam.vely < 0)
            cam.vely = -100;
        else if (cam.vely > 199)
            cam.vely = 300;
        const actorrec& a = actortab[viewcam];
        const int16_t angle = (int16_t)blend_angle(a.savedangle, cam.angle, smoothratio);
        const int32_t camz = wsub(cam.locz, 1024);
        draw_linked_sector_views(cam.locx, cam.locy, camz, angle, cam.vely, smoothratio);
        render_picture(cam.locx, cam.locy, camz, angle, cam.vely, cam.sector, cam.locx, cam.locy,
                       smoothratio);
        lastviewcamera = {cam.locx, cam.locy, camz, angle, cam.vely, cam.sector};
    } else {
        // 6. the render target
        const int32_t roll = gameoptions.tilt ? p.viewroll : 0;
        const int32_t detail = gameoptions.detail < 0 ? 0 : gameoptions.detail > 1 ? 1 : gameoptions.detail;
        const int32_t s = 1 - detail;
        int16_t target = -1;
        if (thumbnailwanted) {
            if (reserve_tile(TILE_THUMBNAIL, THUMBNAILBYTES, THUMBNAILLOCK, thumbnailpixels) &&
                redirect_rendering_to_tile(TILE_THUMBNAIL, THUMBNAILHEIGHT, THUMBNAILWIDTH) == 0)
                target = TILE_THUMBNAIL;
        } else if ((roll & 1023) != 0 || detail == 0) {
            // The picture in the tile is the main view made smaller (same
            // range and aspect over fewer columns), so drawn back at one zoom
            // it covers the view window whatever the window's shape: a 4:3
            // design picture would leave bars at the sides of a wide window.
            const bool rolled = (roll & 1023) != 0;
            const int32_t side = 320 >> s;
            int32_t rows = side;
            if (!rolled) {
                // a window whose height is no whole number of tile rows gets a
                // row more on each side, so its edges are covered too
                const int64_t exact = (int64_t)side * viewheight;
                rows = (int32_t)std::clamp<int64_t>(exact / viewwidth + (exact % viewwidth ? 2 : 0), 1, 320);
            }
            const int32_t range = viewrange, yaspect = viewyaspect, windowwidth = viewwidth, windowheight = viewheight;
            if (reserve_tile(TILE_ROLLEDVIEW, ROLLEDVIEWBYTES, ROLLEDLOCK, rolledpixels) &&
                redirect_rendering_to_tile(TILE_ROLLEDVIEW, rows, side) == 0) {
                target = TILE_ROLLEDVIEW;
                rolledside = side;
                rolledwindowwidth = windowwidth;
                if (roll == 512) {
                    // a quarter turn shows only the middle columns of the square
                    const int32_t shown = (int32_t)std::min<int64_t>(side, (int64_t)side * windowheight / windowwidth + 2);
                    close_view_columns_outside((side - shown) / 2, (side + shown) / 2);
                }
                set_view_aspect(rolled ? (int32_t)((int64_t)range * roll_scale(roll) / 131072) : range, yaspect);
            }
        }

        // 7. the camera between the two tics
        int32_t x, y, z, horizon;
        int32_t angle;
        int16_t sector;
        if (player == myconnectindex && netplayercount > 1 && gameoptions.demomode != 2) {
            x = blend(predoldx, predx, smoothratio);
            y = blend(predoldy, predy, smoothratio);
            z = blend(predoldz, predz, smoothratio);
            angle = blend_angle(predoldang, predang, smoothratio);
            horizon = blend(predoldhoriz + predoldhorizonshift, predhoriz + predhorizonshift, smoothratio);
            sector = predsector;
        } else {
            x = blend(p.prevx, p.locx, smoothratio);
            y = blend(p.prevy, p.locy, smoothratio);
            z = blend(p.prevz, p.locz, smoothratio);
            angle = blend_angle(p.prevangle, p.angle, smoothratio);
            horizon = blend(p.prevhorizon + p.prevhorizonshift, p.horizon + p.horizonshift, smoothratio);
            sector = p.cursector;
        }
        angle += p.lookangle;

        // 8. through a security camera, or the eyes, or the chase camera
        const bool throughcamera = p.camerasprite >= 0 && sprite_in_use(p.camerasprite);
        if (throughcamera) {
            smoothratio = 65536;
            angle = p.angle + p.lookangle;
            x = p.locx;
            y = p.locy;
            z = p.locz;
            sector = spritetab[p.camerasprite].sector;
            horizon = spritetab[p.camerasprite].shadelevel + 100;
        } else if (p.chasecam == 0) {
            z = wadd(z, blend(p.prevbobheight, p.bobheight, smoothratio));
        } else {
            place_chase_camera(&p, &x, &y, &z, &sector, (int16_t)angle, horizon);
        }

        // 9. the earthquake
        if (quaketimer != 0 && p.onground) {
            z = wadd(z, (quaketimer & 1) ? -256 : 256);
            if (!(quaketimer & 2)) angle += 8;
        }
        if (valid_sprite(p.spriteindex) && spritetab[p.spriteindex].palette == 1) z = wsub(z, 4608);

        // 10. keep the eye inside the room (heights near the ends of the
        // range: compared exactly, the eye's height wraps as stored values do)
        if (!throughcamera && !p.onsprite && valid_sprite(p.spriteindex)) {
            const actorrec& a = actortab[p.spriteindex];
            if ((int64_t)z < (int64_t)p.ceilheight + 1024) z = wadd(a.ceilheight, 1024);
            if ((int64_t)z > (int64_t)p.floorheight - 1024) z = wsub(a.floorheight, 1024);
        }
        if (sector_in_map(sector)) {
            int32_t cz, fz;
            plane_heights_at(sector, x, y, &cz, &fz);
            if ((int64_t)z < (int64_t)cz + 1024) z = wadd(cz, 1024);
            if ((int64_t)z > (int64_t)fz - 1024) z = wsub(fz, 1024);
        }
        if (horizon < -99) horizon = -99;
        if (horizon > 299) horizon = 299;
        angle &= 2047;

        // 11. the pictures seen through the world: linked rooms, the mirror
        draw_linked_sector_views(x, y, z, (int16_t)angle, horizon, smoothratio);
        draw_mirror_view(x, y, z, (int16_t)angle, horizon, smoothratio);

        // 12. the main view
        render_picture(x, y, z, (int16_t)angle, horizon, sector, x, y, smoothratio);
        lastviewcamera = {x, y, z, (int16_t)angle, horizon, sector};

        // 13. back from a tile
        if (target == TILE_THUMBNAIL) {
            restore_rendering_target();
            tilelock[TILE_THUMBNAIL] = 1;
            thumbnailwanted = 0;
        } else if (target == TILE_ROLLEDVIEW) {
            restore_rendering_target();
            tileanim[TILE_ROLLEDVIEW] &= ~0x00FFFF00;
            // one tile column across 1/side of the window, more when rolled so
            // that the turned square still covers the window's corners
            const int64_t scale = (roll & 1023) != 0 ? roll_scale(roll) : 131072;
            const int32_t zoom = (int32_t)(scale * rolledwindowwidth / (2 * rolledside));
            const int32_t cx = (viewleft + viewright + 1) << 15, cy = (viewtop + viewbottom + 1) << 15;
            show_screen_sprite(cx, cy, zoom, (int16_t)(roll + 512), TILE_ROLLEDVIEW, 0, 0,
                               SS_OPAQUE | SS_YFLIP | SS_NOVIEWCLIP, viewleft, viewtop, viewright, viewbottom);
            tilelock[TILE_ROLLEDVIEW] = TILECACHELOCK;
        }
    }

    // 14.
    interp_restore();
    if (timerclock < muzzleflashuntil) {
        if (std::abs(p.visibility - defaultvisibility) > 8) p.visibility += (defaultvisibility - p.visibility) >> 2;
    } else {
        p.visibility = defaultvisibility;
    }
}
