// Weapon, hand and foot pictures over the view, and the splats and mask.
// Called by the frame overlays once a frame. The random jitter of some
// weapons uses the run-time library's generator: it decides pictures only,
// never a step of the simulation.
#include "hud/weapon_draw.h"

#include <cstdlib>

#include "hud/hud_hooks.h"
#include "hud/hud_layers.h"
#include "player/player.h"
#include "render/render.h"
#include "render/screen.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "tables.h"
#include "tiles.h"
#include "world.h"

// Draws what the viewed player holds or does over the 3D view: one weapon picture set per weapon
// number, or a hand, foot or gesture in its place, then splats and the diving mask.
// draw_held_weapon gathers the shared offsets once with make_view and tries the cases in order of
// precedence; several of them return, so a later case shows only if the earlier ones do not apply.
// The per-weapon functions turn an animation frame into tiles and offsets, and those that shift
// the weapon work on their own copy of the view. handswingphase is the one value kept between
// calls, so the hands of a small player swing on smoothly.
int16_t handswingphase = 0;

namespace {
constexpr int16_t idlehand[11] = {0, 1, 2, 2, 3, 3, 3, 2, 2, 1, 0};
// The stomp uses entries 0..11; the hand gesture and access card all 21. The
// gesture counter starts at 26: counters past the table hold its last entry.
constexpr int16_t raisetable[21] = {0, -8, -16, -32, -64, -84, -108, -108, -108, -108, -108,
                                    -108, -108, -108, -108, -108, -96, -72, -64, -32, -16};
// Clamps the index at both ends, so a counter of 26 reads entry 20, which is -16.
int32_t raise_at(int32_t i) { return raisetable[i < 0 ? 0 : i > 20 ? 20 : i]; }

// A full circle is 2048 units; the mask wraps larger and negative angles. The cosine is the same
// table a quarter circle, 512, further on.
int32_t sine(int32_t a) { return sinelookup[a & 2047]; }
int32_t cosine(int32_t a) { return sinelookup[(a + 512) & 2047]; }
int32_t iabs(int32_t v) { return v < 0 ? -v : v; }

// An index outside the sector table gives palette 0 instead of a read past its end.
uint8_t sector_floor_palette(int16_t sect) {
    return sect >= 0 && sect < sectorcount ? sectortab[sect].floorpalette : 0;
}

// The common terms of one frame's drawing.
struct weaponview {
    const playerrec* p;
    const spriterec* s;
    // gq is a height and is subtracted from y, so a larger gq puts the picture higher on the
    // screen, while a larger drop puts it lower.
    int32_t S, la2, drop, turn, hz, bob, gx, gq, health;
    uint8_t P, P2;
    bool frozen;   // the player's sprite has palette 1
    // a weapon picture placed at (a, b)
    void at(int32_t a, int32_t b, int16_t tile, int32_t shade, uint32_t orient, uint8_t pal) const {
        draw_weapon_tile(gx - la2 + a, drop - gq + b, tile, shade, orient, pal);
    }
    // Random offset of 0..mask, where mask is a power of two less one. A frozen player gets 0, so
    // the picture stands still.
    int32_t jitter(int32_t mask) const { return frozen ? 0 : (std::rand() & mask); }
};

weaponview make_view(int32_t player) {
    weaponview v{};
    const playerrec& p = playertab[player];
    // Stands in for a missing sprite, so v.s can be read without a null check; its health is 0,
    // which makes draw_held_weapon return.
    static const spriterec none{};
    v.p = &p;
    v.s = p.spriteindex >= 0 && p.spriteindex < MAXSPRITES ? &spritetab[p.spriteindex] : &none;
    v.S = v.s->shadelevel > 24 ? 24 : v.s->shadelevel;
    v.la2 = p.lookangle >> 1;
    v.drop = iabs(p.lookangle) / 9;
    v.turn = hud_turn_input(player) >> 4;
    v.hz = (p.horizon - p.horizonshift) >> 4;
    v.frozen = v.s->palette == 1;
    const uint8_t floorpal = sector_floor_palette(p.cursector);
    // Frozen wins over the floor's palette. P2 differs from P only over a floor with palette 0,
    // where it takes the player's own colour; the foot pictures use it.
    v.P = v.frozen ? 1 : floorpal;
    v.P2 = v.frozen ? 1 : floorpal == 0 ? p.playerpal : floorpal;
    // A small player bobs through a full circle in 512 units of weaponsway instead of 4096, so
    // eight times as fast, and with twice the height.
    v.bob = v.s->xscale < 32 ? sine((p.weaponsway & 511) * 4) >> 9 : sine(p.weaponsway >> 1) >> 10;
    v.gx = 12 - cosine(p.weaponsway >> 1) / 1536;
    // The weapon sinks with the square of weaponchange: 2 lowers it by 4 units, 8 by 64. The bob's
    // absolute value is subtracted, so both halves of the swing lower the weapon.
    v.gq = 80 - p.weaponchange * p.weaponchange - iabs(v.bob) - 8 * p.landdip;
    v.health = v.s->extravalue;
    return v;
}

void draw_splats(const weaponview& v) {
    const playerrec& p = *v.p;
    const int32_t T = p.screensplattimer;
    if (T == 0) return;
    // the count comes from saved games: never past the arrays
    const int32_t n = p.screensplatcount < 0 ? 0 : p.screensplatcount > MAXSPLATS ? MAXSPLATS : p.screensplatcount;
    int32_t cx1, cy1, cx2, cy2;
    hud_screen_clip(&cx1, &cy1, &cx2, &cy2);
    for (int32_t i = 0; i < n; i++) {
        // Adding i to the timer gives each splat its own phase, so they do not sway together.
        const int32_t x = p.screensplatx[i] + (sine((T + i) * 64) >> 10) - hud_turn_input((int32_t)(&p - playertab));
        // A smaller timer places the splat lower: at T = 10 it is 160 below its stored y, at T = 1
        // it is 196 below. The zoom comes to 512 * T + 4096 + 256 * i, so it shrinks with the
        // timer as well.
        const int32_t y = p.screensplaty[i] - 4 * T + 200;
        const int32_t zoom = (T + i + 8) * 512 - 256 * i;
        const int16_t angle = (int16_t)(256 - (iabs(sine((T + i) * 32)) >> 5));
        show_screen_sprite((int32_t)((int64_t)x << 16), (int32_t)((int64_t)y << 16), zoom, angle, TILE_SPLAT, 0, 0,
                           SS_DESIGNSPACE, cx1, cy1, cx2, cy2);
    }
}

void draw_weapon1(const weaponview& v, int32_t f) {
    // from frame 5 on the pictures leave out the sway in x
    auto nx = [&](int32_t a, int32_t b, int16_t tile) {
        draw_weapon_tile(a - v.la2, v.drop - v.gq + b, tile, v.S, 0, v.P);
    };
    static constexpr int16_t frames1[5] = {0, 1, 2, 0, 0};
    if (f == 0) v.at(183, 244, 2524, v.S, 0, v.P);
    else if (f <= 4) v.at(f == 2 ? 180 : 183, 244, (int16_t)(2524 + frames1[f]), v.S, 0, v.P);
    else if (f <= 9) nx(194, 230, 2528);
    else if (f <= 14) {
        // From frame 10 to 14 picture 2530 moves left and down, from y = 290 to 354 before the
        // view offsets; from 15 to 19 it comes back up, from 310 to 278. It is drawn first, so
        // 2529 covers it where they overlap. Past frame 26 nothing is drawn.
        draw_weapon_tile(244 - v.la2 - 8 * f, v.drop - v.gq + 130 + 16 * f, 2530, v.S, 0, v.P);
        nx(224, 220, 2529);
    } else if (f <= 19) {
        draw_weapon_tile(124 + 2 * f - v.la2, v.drop - v.gq + 430 - 8 * f, 2530, v.S, 0, v.P);
        nx(224, 220, 2529);
    } else if (f <= 22) {
        nx(184, 235, 2532);
        nx(224, 210, 2529);
    } else if (f <= 24) {
        nx(164, 245, 2532);
        nx(224, 220, 2529);
    } else if (f <= 26) {
        nx(194, 235, 2529);
    }
}

void draw_weapon2(const weaponview& v, int32_t f) {
    auto rest = [&] { v.at(138, 202, 2613, v.S, 0, v.P); };
    // The tests narrow the range step by step, so their order matters: frames 6 to 8 must be taken
    // before the later upper bounds, and 9 to 12 before f <= 15. Picture 2615 is drawn first and
    // so lies behind the next one.
    if (f == 0 || (f >= 6 && f <= 8)) rest();
    else if (f <= 2) {
        v.at(160, 201, 2615, -128, 0, v.P);
        rest();
    } else if (f <= 4) {
        v.at(190, 234, 2615, -128, 0, v.P);
        v.at(170, 260, 2616, v.S, 0, v.P);
    } else if (f == 5 || (f >= 9 && f <= 12)) v.at(150, 220, 2616, v.S, 0, v.P);
    else if (f <= 15) v.at(190, 210, 2617, v.S, 0, v.P);
    else if (f <= 19 || (f >= 24 && f <= 27)) v.at(226, 196, 2618, v.S, 0, v.P);
    else if (f <= 23) v.at(232, 196, 2619, v.S, 0, v.P);
    else if (f <= 30) v.at(180, 206, 2617, v.S, 0, v.P);
}

void draw_weapon3(weaponview v, int32_t f) {
    if (f == 0) {
        v.at(168, 260, 2536, v.S, 0, v.P);
        v.at(178, 233, 2537, v.S, 0, v.P);
        return;
    }
    // The view is a copy, so these shifts end with this call. The half sine lowers the weapon up
    // to frame 4 and brings it back by frame 8.
    v.gq -= sine(128 * f) >> 12;
    if (!v.frozen) v.gx += 1 - (std::rand() & 3);
    v.at(168, 260, 2536, v.S, 0, v.P);
    // The two side flashes run from frame 5 to 11 and the middle one up to frame 7, so they
    // overlap. The division picks the tile: (8 - 4) / 5 = 0 gives 2541, (9 - 4) / 5 = 1 gives
    // 2542.
    if (f >= 5 && f <= 11) {
        const int16_t flash = (int16_t)(2541 + (f - 4) / 5);
        int32_t r = v.jitter(7);
        v.at(136 + r, 208 + r - f / 2, flash, v.S, 0, v.P);
        r = v.jitter(7);
        v.at(180 + r, 208 + r - f / 2, flash, v.S, 0, v.P);
    }
    if (f <= 7) {
        const int32_t r = v.jitter(7);
        v.at(158 + r, 208 + r - f / 2, (int16_t)(2541 + (f - 2) / 5), v.S, 0, v.P);
        v.at(178, 233, (int16_t)(2537 + (f >> 1)), v.S, 0, v.P);
    } else {
        v.at(178, 233, 2537, v.S, 0, v.P);
    }
}

void draw_weapon4(const weaponview& v, int32_t f) {
    // The sine passes zero at frame 2 (8 * 128 = 1024), so the weapon starts up and to the left of
    // its middle position and then kicks down and to the right.
    const int32_t m = sine((f + 6) * 128) >> 11;
    const int32_t x = v.gx - m + 164, y = 2 * v.drop - v.gq - m + 176;   // no look shift in x
    draw_weapon_tile(x, y, 2544, v.S, 0, v.P);
    if (f >= 1 && f <= 7) draw_weapon_tile(x, y, (int16_t)(2544 + (f >> 1)), v.S, 0, v.P);
}

void draw_weapon5(weaponview v, int32_t f) {
    if (f == 0) {
        v.at(190, 260, 2573, v.S, 0, v.P);
        return;
    }
    // The three ranges join up: frame 6 lowers the weapon by 60 and so does frame 7, as 20 * (7 -
    // 10) = -60. It then rises to 20 above at frame 11, and falls from 18 above at frame 12 to 45
    // below at frame 19.
    if (f < 7) v.gq -= 10 * f;
    else if (f <= 11) v.gq += 20 * (f - 10);
    else if (f <= 19) v.gq += 9 * (14 - f);
    v.at(190, 250, (int16_t)(2573 + (f < 5 ? 0 : f <= 11 ? 1 : 2)), v.S, 0, v.P);
}

void draw_weapon6(weaponview v, int32_t f, bool alt) {
    const uint8_t pal = alt ? 2 : 0;
    if (f == 0) {
        // At rest the shade of the rear picture follows a sine of weaponanimclock, so it pulses.
        // When firing, its tile steps through 2559..2562 with the frame number instead.
        v.at(212, 258, 2558, 16 - (sine(v.p->weaponanimclock) >> 10), 0, pal);
        v.at(216, 258, alt ? 2554 : 2556, v.S, 0, v.P);
        return;
    }
    v.gx += v.jitter(3);
    v.gq += v.jitter(3);
    v.at(212, 258, (int16_t)(2559 + (f & 3)), -32, 0, pal);
    v.at(216, 258, alt ? 2555 : 2557, v.S, 0, v.P);
}

void draw_weapon7(const weaponview& v, int32_t f) {
    static constexpr int32_t dtab[7] = {0, 4, 12, 24, 12, 4, 0};
    if (f == 0) {
        v.at(268, 238, 2510, v.S, 0, v.P);
        v.at(30, 240, 2510, v.S, 4, v.P);
        return;
    }
    const int32_t d = f < 7 ? dtab[f] : 0;
    const int16_t tile = f <= 3 ? 2510 : 2511;
    // weaponaux picks the side that fires. That side moves outward by half of d and down by d, at
    // most 12 and 24 at frame 3; the other side stays at rest and is drawn second.
    if (v.p->weaponaux) {
        v.at(268 + d / 2, 238 + d, tile, -32, 0, v.P);
        v.at(30, 240, 2510, v.S, 4, v.P);
    } else {
        v.at(30 - d / 2, 240 + d, tile, -32, 4, v.P);
        v.at(268, 238, 2510, v.S, 0, v.P);
    }
}

void draw_weapon8(weaponview v, int32_t f) {
    v.gx += 8;
    v.gq -= 10;
    // The drop begins at frame 7 with 56 units at once and grows by 8 a frame, which takes the
    // weapon down out of view.
    if (f > 6) v.drop += 8 * f;
    if (f < 4) v.at(150, 244, 2566, v.S, 0, v.P);
    v.at(138, 259, (int16_t)(2563 + (f >> 2)), v.S, 0, v.P);
    v.at(160, 259, (int16_t)(2563 + (f >> 2)), v.S, 4, v.P);
}

void draw_weapon9(weaponview v, int32_t f) {
    static constexpr int16_t flash[6] = {0, 0, 1, 1, 2, 2};
    if (f == 0) {
        v.at(210, 261, 2548, v.S, 0, v.P);
        return;
    }
    v.gx += v.jitter(3);
    v.drop += v.jitter(3);
    v.at(210, 277, 2550, -32, 0, v.P);
    // Six frames make one round, two for each of the tiles 2551, 2552 and 2553.
    v.at(210, 251, (int16_t)(2551 + flash[f % 6]), -32, 0, v.P);
}

void draw_weapon10(const weaponview& v, int32_t f) {
    // the sequence runs to frame 9; frames past the table show the rest picture
    static constexpr int16_t frames10[7] = {0, 1, 1, 2, 1, 1, 0};
    const int16_t tile = (int16_t)(2570 + (f >= 0 && f < 7 ? frames10[f] : 0));
    draw_weapon_tile(102 - v.la2, v.drop - v.gq + 258, tile, v.S, 0, v.P);
}
}  // namespace

void draw_weapon_tile(int32_t x, int32_t y, int16_t tile, int32_t shade, uint32_t orientation, uint8_t palette) {
    // Orientation bit 4 also turns the picture by 1024, half a circle. Callers use it for pictures
    // that mirror those without it, such as the second hand.
    const int16_t angle = (orientation & 4) ? 1024 : 0;
    // The shift is done in 64 bits so that a large coordinate does not overflow a 32-bit shift
    // before the cast.
    show_screen_sprite((int32_t)((int64_t)x << 16), (int32_t)((int64_t)y << 16), 65536, angle, tile, shade, palette,
                       orientation | SS_DESIGNSPACE, viewleft, viewtop, viewright, viewbottom);
}

// The palette comes from the sector of the viewed player, not from a player passed in.
void draw_weapon_tile_fixed(int32_t x, int32_t y, int32_t shade, uint32_t orientation) {
    draw_weapon_tile(x, y, TILE_HAND, shade, orientation,
                     sector_floor_palette(playertab[hud_viewed_player()].cursector));
}

int draw_timed_overlay_2576(int32_t shade, int32_t player) {
    if (player < 0 || player >= MAXPLAYERS) return 0;
    const playerrec& p = playertab[player];
    const int32_t t = p.tiptimer;
    if (t == 0) return 0;
    const weaponview v = make_view(player);
    // Half the table's height is used: at t = 5 the entry -84 lifts the picture by 42, to 198
    // before the other offsets. The result 1 tells draw_held_weapon to leave out the weapon.
    const int32_t y = 240 + (raise_at(t) & ~1) / 2 + v.drop - 8 * p.landdip - v.hz;
    show_screen_sprite((170 - v.la2 + v.turn) << 16, (int32_t)((int64_t)y << 16), 65536, 0, t >= 11 ? 2576 : 2577,
                       shade, v.P, SS_DESIGNSPACE, viewleft, viewtop, viewright, viewbottom);
    return 1;
}

int draw_timed_overlay_2563(int32_t shade, int32_t player) {
    if (player < 0 || player >= MAXPLAYERS) return 0;
    const playerrec& p = playertab[player];
    const int32_t c = p.cardanimcounter;
    const weaponview v = make_view(player);
    if (c == 0 || v.health <= 0) return 0;
    // For counts 4 to 10 the tile is 2563, or 2564 from 8 on; before and after, the mirrored 2568
    // is shown.
    const bool open = c >= 4 && c <= 10;
    const int16_t tile = open ? (int16_t)(2563 + (c >> 3)) : 2568;
    const int16_t target = p.cardtargetsprite;
    const uint8_t pal = target >= 0 && target < MAXSPRITES ? spritetab[target].palette : 0;
    // The picture moves left by a quarter of what it rises: at count 5, 21 left and 84 up.
    draw_weapon_tile(170 - v.la2 + v.turn + (raise_at(c) >> 2), 266 + v.drop - 8 * p.landdip + raise_at(c) - v.hz, tile,
                     shade, open ? 0 : 4, pal);
    return 1;
}

void draw_held_weapon(int32_t player) {
    if (player < 0 || player >= MAXPLAYERS) return;
    const playerrec& p = playertab[player];
    // With a camera or the chase view active the function draws nothing, splats included.
    if (p.camerasprite >= 0 || gameoptions.viewcamera >= 0 || p.chasecam) return;
    weaponview v = make_view(player);
    // A frozen player keeps the weapon in view even with no health left.
    if (!v.frozen && v.health <= 0) return;

    if (p.levelendcounter >= 1) {
        const int32_t n = p.levelendcounter > 32 ? 32 : p.levelendcounter;
        // The counter is held at 32. At n = 8 the sine is zero and the zoom is exactly 65536; it
        // is larger after that and smaller before, within the two limits.
        int32_t zoom = 65536 - 4 * sine((n + 8) * 64);
        zoom = zoom < LEVELENDZOOM_LOW ? LEVELENDZOOM_LOW : zoom > LEVELENDZOOM_HIGH ? LEVELENDZOOM_HIGH : zoom;
        int32_t cx1, cy1, cx2, cy2;
        hud_screen_clip(&cx1, &cy1, &cx2, &cy2);
        show_screen_sprite((222 - n + v.turn) << 16, (194 + v.drop + (sine((n + 6) * 128) >> 9)) << 16, zoom, 0,
                           TILE_HAND, v.S, v.P, SS_DESIGNSPACE, cx1, cy1, cx2, cy2);
        return;
    }
    if (p.idlesequence != 0 && v.health > 0) {
        // Each idlehand entry lasts two counts: 9 gives index 4, whose entry 3 selects tile 2327.
        // Counts past the table keep the last entry.
        const int32_t i = p.idlesequence >> 1;
        draw_weapon_tile(160 - v.la2 + v.turn, 180 + v.drop - 8 * p.landdip - v.hz,
                         (int16_t)(2324 + idlehand[i < 11 ? i : 10]), v.S, 4, v.P);
        return;
    }
    // Either gesture replaces the weapon, foot and splats for this frame; the first one drawn
    // wins.
    if (draw_timed_overlay_2576(v.S, player)) return;
    if (draw_timed_overlay_2563(v.S, player)) return;

    // A lastweapon of 0 or more is drawn in place of heldweapon, and the frame number below then
    // applies to it.
    const int32_t w = p.lastweapon >= 0 ? p.lastweapon : p.heldweapon;
    // The foot does not replace the weapon: the function goes on, and what follows is drawn over
    // it.
    if (p.stompcounter >= 1 && p.stompcounter <= 11 && v.health > 0) {
        const int32_t s = p.stompcounter;
        draw_weapon_tile(105 + (raise_at(s) >> 2) - v.la2 + v.turn, 280 + v.drop - 8 * p.landdip + raise_at(s) - v.hz,
                         2521, v.S, 4, v.P2);
    }
    if (p.quickkickcounter != 0) {
        if (w >= 5 && w <= 9) v.at(144, 214, 2522, v.S, 4, v.P2);
        else v.at(80, 250, 2521, v.S, 4, v.P2);
    }
    if (v.s->xscale < 40) {
        int32_t down = 0;
        if (!p.jetpackon) {
            // The phase advances once per call by half the speed, and not at all with the jetpack
            // on. It may wrap at 16 bits without a jump, as the sine uses its low 11 bits.
            handswingphase = (int16_t)(handswingphase + (v.s->velx >> 1));
            // The hands hang 32 units low when standing and rise with speed: a velx of 40 gives 32
            // - 20 = 12.
            down = 32 - (v.s->velx >> 1);
        }
        const int32_t s = sine(handswingphase);
        // The sine enters the two hands with opposite signs, so they move apart and together, one
        // rising while the other sinks.
        draw_weapon_tile_fixed(v.gx - v.la2 + 250 + (s >> 10), v.drop + 258 - iabs(s >> 8) + down, v.S, 0);
        draw_weapon_tile_fixed(v.gx - v.la2 + 40 - (s >> 10), v.drop + 200 + iabs(s >> 8) + down, v.S, 4);
        draw_splats(v);
        return;
    }
    // Hiding the weapon does not apply to 0 and 10, which are drawn regardless.
    if (!gameoptions.hideweapon || w == 0 || w == 10) {
        const int32_t f = p.weaponframe;
        switch (w) {
        case 0:
            // Frame 0 is the rest state and shows nothing; 1 to 4 and those from 10 on use picture
            // 2521.
            if (f >= 5 && f <= 9) v.at(160, 214, 2522, v.S, 0, v.P2);
            else if (f > 0) v.at(220, 250, 2521, v.S, 0, v.P2);
            break;
        case 1: draw_weapon1(v, f); break;
        case 2: draw_weapon2(v, f); break;
        case 3: draw_weapon3(v, f); break;
        case 4: draw_weapon4(v, f); break;
        case 5: draw_weapon5(v, f); break;
        case 6: draw_weapon6(v, f, false); break;
        case 11: draw_weapon6(v, f, true); break;
        case 7: draw_weapon7(v, f); break;
        case 8: draw_weapon8(v, f); break;
        case 9: draw_weapon9(v, f); break;
        case 10: draw_weapon10(v, f); break;
        default: break;
        }
    }
    // Comes last, so the splats lie over the weapon.
    draw_splats(v);
}

void draw_mask_corner_overlay() {
    const int32_t vp = hud_viewed_player();
    const playerrec& p = playertab[vp];
    if (!p.scubaon) return;
    const spriterec* s = p.spriteindex >= 0 && p.spriteindex < MAXSPRITES ? &spritetab[p.spriteindex] : nullptr;
    const uint8_t pal = s && s->palette == 1 ? 1 : sector_floor_palette(p.cursector);
    // Puts the picture's lower edge at 200, the bottom of the design space.
    int32_t y = (200 - tileheight[TILE_SCUBAMASK]) << 16;
    const int32_t ss = gameoptions.screensize;
    if (ss > 8 || (ss == 8 && (hudbackground || statusbarwidth == screenwidth))) {
        if (statusbarwidth == screenwidth) y -= 8 << 16;
        else y -= (int32_t)(((int64_t)8 << 16) * statusbarheight / screenheight);
    }
    show_screen_sprite(43 << 16, y, 65536, 0, TILE_SCUBAMASK, 0, pal, SS_DESIGNSPACE | SS_TOPLEFT, viewleft, viewtop,
                       viewright, viewbottom);
    // The other half sits at 320 - 43 = 277; a half turn together with a vertical flip gives a
    // left-to-right mirror image, so one tile serves both sides.
    show_screen_sprite(277 << 16, y, 65536, 1024, TILE_SCUBAMASK, 0, pal, SS_DESIGNSPACE | SS_TOPLEFT | SS_YFLIP,
                       viewleft, viewtop, viewright, viewbottom);
}
