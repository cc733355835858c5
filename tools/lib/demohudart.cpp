// HUD pictures of the demo data set (see demohudart.h): glyphs scaled from
// the tiny font with an outline, panels and icons from rectangles and
// ellipses, weapons from a few shapes in the demo palette's ramps. Called by
// the demo data set builder; a few hundred small tiles.
#include "demohudart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "democanvas.h"
#include "palwriter.h"

namespace {
using namespace democanvas;

// ---- fonts ----
// Big font: glyphs twice the tiny font's width and height with an outline;
// digits 7 wide so they advance 8.
art_tile big_glyph(char c) {
    canvas cv(8, 12);
    cv.glyph(c, 1, 1, 2, 2, demo_colour(RAMP_GOLD, 14));
    for (int y = 6; y < 12; y++)
        for (int x = 0; x < 8; x++)
            if (cv.get(x, y) != CLEAR) cv.set(x, y, demo_colour(RAMP_ORANGE, 12));
    cv.outline(demo_colour(RAMP_GREY, 1));
    // trim empty columns on the right of narrow glyphs (not digits)
    int used = 0;
    for (int x = 0; x < 8; x++)
        for (int y = 0; y < 12; y++)
            if (cv.get(x, y) != CLEAR) used = x + 1;
    if (c >= '0' && c <= '9') used = 7;
    canvas out(std::max(used, 2), 12);
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < out.w; x++) out.set(x, y, cv.get(x, y));
    return out.tile();
}

// Small font: the tiny font's glyph as it stands, 3 x 5, light grey (palettes tint it).
art_tile small_glyph(char c, int ramp, int level) {
    canvas cv(3, 5);
    cv.glyph(c, 0, 0, 1, 1, demo_colour(ramp, level));
    return cv.tile();
}

// Menu font: three times the tiny font, red-orange with a dark outline; 11 x 17.
art_tile menu_glyph(char c) {
    canvas cv(11, 17);
    cv.glyph(c, 1, 1, 3, 3, demo_colour(RAMP_RED, 13));
    for (int y = 9; y < 17; y++)
        for (int x = 0; x < 11; x++)
            if (cv.get(x, y) != CLEAR) cv.set(x, y, demo_colour(RAMP_ORANGE, 11));
    cv.outline(demo_colour(RAMP_GREY, 0));
    return cv.tile();
}

// ---- status bar ----
art_tile status_bar() {
    canvas cv(320, 34);
    cv.panel(0, 0, 319, 33, RAMP_STEEL, 6);
    // recessed boxes: health, armour, weapon table, ammunition, item, keys
    const int boxes[][4] = {{16, 180, 48, 196}, {48, 180, 80, 196}, {85, 177, 180, 198},
                            {192, 180, 224, 196}, {228, 176, 268, 198}, {272, 178, 302, 198}};
    for (auto& b : boxes) cv.panel(b[0], b[1] - 166, b[2], b[3] - 166, RAMP_GREY, 2);
    // labels in the small glyphs above the numbers
    const char* labels[] = {"HEALTH", "ARMOR", "", "AMMO", "", ""};
    const int labelx[] = {18, 51, 0, 195, 0, 0};
    for (int i = 0; i < 6; i++)
        for (int k = 0; labels[i][k]; k++) cv.glyph(labels[i][k], labelx[i] + 4 * k, 1, 1, 1, demo_colour(RAMP_GOLD, 10));
    return cv.tile();
}

art_tile big_digit(char c) {
    canvas cv(7, 10);   // ten rows: inside the bar's number boxes from row 183
    cv.glyph(c, 1, 0, 2, 2, demo_colour(RAMP_RED, 14));
    cv.outline(demo_colour(RAMP_RED, 3));
    return cv.tile();
}

// Status-bar small digits are drawn centred on their position; the offsets
// put their top-left corner at (x, y - 4), inside the bar's number boxes.
art_tile small_digit(char c) {
    canvas cv(3, 5);
    cv.glyph(c, 0, 0, 1, 1, demo_colour(RAMP_GOLD, 14));
    return cv.tile(anim_word(0, 0, -1, 2));
}

art_tile box(int w, int h, int ramp) {
    canvas cv(w, h);
    cv.panel(0, 0, w - 1, h - 1, ramp, 7);
    return cv.tile();
}

// The card as it lies in the world, small: blue, which palettes 21 and 23
// turn red and yellow, with a grey stripe and a gold chip.
art_tile key_card() {
    canvas cv(10, 6);
    cv.panel(0, 0, 9, 5, RAMP_SKY, 9);
    cv.rect(1, 1, 8, 1, demo_colour(RAMP_GREY, 3));
    cv.rect(2, 3, 3, 4, demo_colour(RAMP_GOLD, 14));
    return cv.tile();
}

art_tile frag_frame() {
    canvas cv(28, 24);
    cv.panel(0, 0, 27, 23, RAMP_GREY, 4);
    cv.panel(3, 8, 24, 20, RAMP_GREY, 1);
    for (int k = 0; k < 5; k++) cv.glyph("FRAGS"[k], 4 + 4 * k, 2, 1, 1, demo_colour(RAMP_GOLD, 12));
    return cv.tile();
}

art_tile frag_strip() {
    canvas cv(320, 8);
    cv.panel(0, 0, 319, 7, RAMP_PURPLE, 4);
    for (int c = 1; c < 4; c++) cv.rect(73 * c + 17, 1, 73 * c + 17, 6, demo_colour(RAMP_PURPLE, 1));
    return cv.tile();
}

// Inventory icons: each a recognisable little shape.
art_tile icon(int kind) {
    canvas cv(20, 16);
    switch (kind) {
    case 1:   // first aid: white box with a red cross
        cv.panel(1, 2, 18, 14, RAMP_GREY, 13);
        cv.rect(8, 4, 11, 12, demo_colour(RAMP_RED, 12));
        cv.rect(4, 7, 15, 9, demo_colour(RAMP_RED, 12));
        break;
    case 2:   // speed item: a green flask
        cv.rect(8, 1, 11, 5, demo_colour(RAMP_GREY, 10));
        cv.ellipse(10, 10, 7, 5.5, RAMP_GRASS, 11);
        break;
    case 3:   // hologram: a cyan figure
        cv.ellipse(10, 4, 3, 3, RAMP_CYAN, 12);
        cv.rect(7, 7, 12, 15, demo_colour(RAMP_CYAN, 10));
        break;
    case 4:   // jetpack: two tanks
        cv.panel(3, 1, 8, 13, RAMP_STEEL, 9);
        cv.panel(11, 1, 16, 13, RAMP_STEEL, 9);
        cv.rect(4, 14, 7, 15, demo_colour(RAMP_ORANGE, 13));
        cv.rect(12, 14, 15, 15, demo_colour(RAMP_ORANGE, 13));
        break;
    case 5:   // night vision: goggles
        cv.ellipse(6, 8, 4.5, 4.5, RAMP_GRASS, 12);
        cv.ellipse(14, 8, 4.5, 4.5, RAMP_GRASS, 12);
        cv.rect(9, 7, 11, 8, demo_colour(RAMP_GREY, 5));
        break;
    case 6:   // breathing gear: a blue tank
        cv.panel(6, 1, 13, 15, RAMP_SKY, 9);
        cv.rect(8, 0, 11, 1, demo_colour(RAMP_GREY, 8));
        break;
    default:   // boots
        cv.panel(4, 1, 9, 11, RAMP_WOOD, 8);
        cv.panel(4, 11, 16, 15, RAMP_WOOD, 6);
        break;
    }
    return cv.tile();
}

art_tile gauge(int ramp) {
    canvas cv(16, 16);
    cv.ellipse(8, 8, 7.5, 7.5, ramp, 11);
    return cv.tile();
}

art_tile marker() {
    canvas cv(20, 6);
    for (int y = 0; y < 6; y++) cv.rect(y, y, 19 - y, y, demo_colour(RAMP_GOLD, 15 - y));
    return cv.tile();
}

art_tile crosshair() {
    canvas cv(16, 16);
    const uint8_t c = demo_colour(RAMP_GRASS, 15);
    cv.rect(7, 1, 8, 5, c);
    cv.rect(7, 10, 8, 14, c);
    cv.rect(1, 7, 5, 8, c);
    cv.rect(10, 7, 14, 8, c);
    return cv.tile();
}

art_tile weapon_icon(int n) {
    canvas cv(48, 16);
    cv.panel(4, 4, 40, 9, RAMP_STEEL, 7 + (n % 4));
    cv.panel(8, 9, 14, 15, RAMP_WOOD, 8);
    cv.glyph((char)('0' + n % 10), 30, 5, 1, 1, demo_colour(RAMP_GOLD, 15));
    return cv.tile();
}


// ---- camera overlay ----
art_tile static_noise() {
    canvas cv(64, 64);
    uint32_t s = 12345;
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            s = s * 1103515245u + 12345u;
            cv.set(x, y, demo_colour(RAMP_GREY, (int)((s >> 16) % 16)));
        }
    return cv.tile();
}

art_tile camera_corner() {
    canvas cv(16, 16);
    cv.rect(0, 0, 15, 2, demo_colour(RAMP_GREY, 14));
    cv.rect(0, 0, 2, 15, demo_colour(RAMP_GREY, 14));
    return cv.tile();
}

// ---- hands, feet and weapons ----
// A hand seen from behind: palm, four fingers and a thumb, from the skin ramp.
void draw_hand(canvas& cv, double cx, double cy, double s, bool open) {
    cv.ellipse(cx, cy, 9 * s, 11 * s, RAMP_SKIN, 10);
    for (int f = 0; f < 4; f++) {
        double fx = cx - 6 * s + f * 4 * s;
        double len = open ? 10 * s : 5 * s;
        cv.ellipse(fx, cy - 9 * s - len / 2, 1.8 * s, len / 2 + 1.5 * s, RAMP_SKIN, 11);
    }
    cv.ellipse(cx + 9 * s, cy - 2 * s, 2.5 * s, 5 * s, RAMP_SKIN, 9);
}

art_tile hand_tile(int w, int h, bool open, bool mirrored = false) {
    canvas cv(w, h);
    draw_hand(cv, w / 2.0, h * 0.6, std::min(w, h) / 30.0, open);
    if (mirrored) {
        canvas m(w, h);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) m.set(w - 1 - x, y, cv.get(x, y));
        return m.tile();
    }
    return cv.tile();
}

art_tile boot_tile(bool forward) {
    canvas cv(64, 72);
    cv.panel(20, 0, 44, 50, RAMP_WOOD, 6);
    cv.panel(forward ? 14 : 20, 46, 60, 70, RAMP_WOOD, 5);
    cv.rect(14, 66, 60, 71, demo_colour(RAMP_GREY, 2));
    return cv.tile();
}

// A gun from behind and above: a barrel pointing up into the view, a body and
// the holding hand; `flash` adds a muzzle flash at the barrel's end.
art_tile gun_tile(int w, int h, int ramp, int barrels, int recoil, bool flash) {
    canvas cv(w, h);
    const int cx = w / 2, top = 6 + recoil;
    const int bw = std::max(3, w / 10);
    for (int b = 0; b < barrels; b++) {
        int bx = cx - (barrels - 1) * bw + 2 * b * bw - bw / 2;
        cv.panel(bx, top, bx + bw, h * 2 / 3, ramp, 9);
    }
    cv.panel(cx - w / 4, h / 2 + recoil / 2, cx + w / 4, h - 1, ramp, 7);
    draw_hand(cv, cx + w / 6.0, h * 0.85, w / 60.0, false);
    if (flash) {
        cv.ellipse(cx, top - 2, w / 5.0, 7, RAMP_ORANGE, 13, false);
        cv.ellipse(cx, top - 2, w / 9.0, 4, RAMP_GOLD, 15, false);
    }
    return cv.tile();
}

art_tile flash_tile(int size) {
    canvas cv(size, size);
    cv.ellipse(size / 2.0, size / 2.0, size / 2.0, size / 2.0, RAMP_ORANGE, 12, false);
    cv.ellipse(size / 2.0, size / 2.0, size / 4.0, size / 4.0, RAMP_GOLD, 15, false);
    for (int k = 0; k < size; k++) {
        cv.set(k, size / 2, demo_colour(RAMP_GOLD, 14));
        cv.set(size / 2, k, demo_colour(RAMP_GOLD, 14));
    }
    return cv.tile();
}

art_tile splat() {
    canvas cv(32, 32);
    cv.ellipse(16, 16, 12, 10, RAMP_RED, 6, false);
    for (int k = 0; k < 6; k++) cv.ellipse(16 + 11 * std::cos(k), 16 + 11 * std::sin(k), 3, 3, RAMP_RED, 5, false);
    return cv.tile();
}

art_tile scuba_mask() {
    canvas cv(86, 60);
    cv.ellipse(86, 60, 84, 58, RAMP_GREY, 3, false);
    cv.ellipse(86, 60, 70, 46, RAMP_GREY, 0, false);
    for (int y = 0; y < 60; y++)
        for (int x = 0; x < 86; x++) {
            double dx = (x - 86) / 70.0, dy = (y - 60) / 46.0;
            if (dx * dx + dy * dy < 1) cv.set(x, y, CLEAR);
        }
    return cv.tile();
}
}  // namespace

bool demo_glyph_bit(char c, int row, int col) {
    static const std::array<uint8_t, 1024> font = tiny_font();
    const unsigned char u = (unsigned char)c;
    if (u >= 128 || row < 0 || row > 4 || col < 0 || col > 2) return false;
    return (font[u * 8 + 1 + row] & (0x40 >> col)) != 0;
}

void tools_write_demo_hud_art(art_set& set) {
    for (int c = 33; c <= 126; c++) {
        set.tiles[2789 + c] = big_glyph((char)c);
        set.tiles[3039 + c] = small_glyph((char)c, RAMP_GREY, 15);
    }
    for (int c = 'A'; c <= 'Z'; c++) set.tiles[2875 + c] = menu_glyph((char)c);
    for (int c = '0'; c <= '9'; c++) set.tiles[2882 + c] = menu_glyph((char)c);
    const struct { char c; int tile; } punct[] = {{'!', 3004}, {'%', 3009}, {'\'', 3022}, {',', 3003}, {'-', 2929},
                                                  {'.', 3002}, {'/', 3008}, {':', 3007}, {';', 3006}, {'?', 3005}};
    for (auto& p : punct) set.tiles[p.tile] = menu_glyph(p.c);

    set.tiles[2462] = status_bar();
    for (char c = '0'; c <= '9'; c++) {
        set.tiles[2424 + c] = big_digit(c);
        set.tiles[2962 + c] = small_digit(c);
    }
    set.tiles[3020] = small_digit(':');
    set.tiles[3021] = small_digit('/');
    set.tiles[2458] = frag_frame();
    set.tiles[2471] = key_card();
    set.tiles[2465] = frag_strip();
    set.tiles[30] = box(30, 24, RAMP_STEEL);
    set.tiles[31] = box(30, 24, RAMP_STEEL);
    set.tiles[33] = box(44, 28, RAMP_STEEL);
    set.tiles[20] = marker();
    set.tiles[54] = gauge(RAMP_SKY);
    const int icons[8] = {0, 2460, 2469, 2470, 2467, 2461, 2468, 2463};
    for (int i = 1; i <= 7; i++) set.tiles[icons[i]] = icon(i);
    set.tiles[2523] = crosshair();
    const int wicons[] = {21, 22, 23, 24, 25, 26, 27, 28, 29, 32};
    for (int n = 0; n < 10; n++) set.tiles[wicons[n]] = weapon_icon(n + 1);
    set.tiles[351] = static_noise();
    set.tiles[2482] = camera_corner();
    set.tiles[2483] = camera_corner();
    set.tiles[2484] = flash_tile(8);
    // the console's backdrop (its edge and the editor's cursor are menu art)
    set.tiles[1141] = box(128, 128, RAMP_STEEL);
    set.tiles[1637] = splat();
    set.tiles[2581] = scuba_mask();

    // hands and feet
    set.tiles[1640] = hand_tile(56, 140, true);   // tall: the shrunk player's hands rise from below the screen
    for (int i = 0; i < 4; i++) set.tiles[2324 + i] = hand_tile(60 + 2 * i, 70, i & 1);
    set.tiles[2576] = hand_tile(64, 80, true);
    set.tiles[2577] = hand_tile(64, 80, false);
    set.tiles[2568] = hand_tile(60, 80, false, true);
    set.tiles[2521] = boot_tile(false);
    set.tiles[2522] = boot_tile(true);
    // weapon 1: a short tool swung in frames
    for (int f = 0; f < 3; f++) set.tiles[2524 + f] = gun_tile(56, 96, RAMP_GREY, 1, 6 * f, false);
    set.tiles[2528] = hand_tile(64, 72, true);
    set.tiles[2529] = hand_tile(56, 64, false, true);
    set.tiles[2530] = gun_tile(48, 64, RAMP_OLIVE, 1, 0, false);
    set.tiles[2532] = gun_tile(48, 64, RAMP_OLIVE, 1, 8, false);
    // weapon 2: a pistol
    set.tiles[2613] = gun_tile(64, 96, RAMP_STEEL, 1, 0, false);
    set.tiles[2615] = flash_tile(32);
    for (int f = 0; f < 4; f++) set.tiles[2616 + f] = gun_tile(64, 96, RAMP_STEEL, 1, 4 + 4 * f, false);
    // weapon 3: a double-barrelled gun with its pumping hand and two flashes
    set.tiles[2536] = gun_tile(80, 104, RAMP_WOOD, 2, 0, false);
    for (int f = 0; f < 4; f++) set.tiles[2537 + f] = hand_tile(56, 56, f & 1);
    set.tiles[2541] = flash_tile(24);
    set.tiles[2542] = flash_tile(32);
    // weapon 4: a heavy gun
    for (int f = 0; f < 4; f++) set.tiles[2544 + f] = gun_tile(88, 112, RAMP_STEEL, 3, 3 * f, f > 0);
    // weapon 5: a launcher
    for (int f = 0; f < 3; f++) set.tiles[2573 + f] = gun_tile(96, 104, RAMP_OLIVE, 1, 5 * f, f == 1);
    // weapons 6 and 11: a base with a coloured top
    set.tiles[2558] = gun_tile(80, 96, RAMP_GREY, 2, 0, false);
    for (int f = 0; f < 4; f++) set.tiles[2559 + f] = gun_tile(80, 96, RAMP_GREY, 2, 2 * f, true);
    set.tiles[2554] = box(24, 20, RAMP_PURPLE);
    set.tiles[2555] = flash_tile(20);
    set.tiles[2556] = box(24, 20, RAMP_CYAN);
    set.tiles[2557] = flash_tile(20);
    // weapon 7: two throwing hands
    set.tiles[2510] = hand_tile(64, 80, false);
    set.tiles[2511] = hand_tile(64, 80, true);
    // weapon 8 (the access card hand shares 2563, 2564)
    for (int f = 0; f < 5; f++) set.tiles[2563 + f] = hand_tile(56, 72, f & 1);
    set.tiles[2566] = gun_tile(48, 64, RAMP_CYAN, 1, 0, false);
    // weapon 9: a ray gun
    set.tiles[2548] = gun_tile(72, 104, RAMP_PURPLE, 1, 0, false);
    set.tiles[2550] = gun_tile(72, 104, RAMP_PURPLE, 1, 4, false);
    for (int f = 0; f < 3; f++) set.tiles[2551 + f] = flash_tile(20 + 6 * f);
    // weapon 10: a detonator in hand
    for (int f = 0; f < 3; f++) set.tiles[2570 + f] = gun_tile(56, 80, RAMP_RED, 1, 3 * f, false);
}
