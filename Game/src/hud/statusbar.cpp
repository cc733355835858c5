// Status bar, mini HUD, inventory bar and frag bar. Called once a frame by the
// frame overlays (sbar_draw), by the console and the HUD set-up screen (frag
// bar). The full bar compares every shown value with sbarshown and redraws
// only the parts whose mask bit is set.
#include "hud/statusbar.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "hud/hud_hooks.h"
#include "hud/hud_layers.h"
#include "hud/hud_messages.h"
#include "render/render.h"
#include "render/screen.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "tables.h"
#include "tiles.h"
#include "world.h"

// Draws the status display of the viewed player and remembers in sbarshown what the full bar last
// drew, so that a later frame repaints just the parts that differ. sbar_draw picks the form by
// screen size: below 4 no bar at all, at 4 a mini HUD, above 4 the full bar. For the full bar,
// changed_parts turns differences into a bit mask, and draw_full_bar patches the background under
// the marked parts and draws them, handing the same mask to the weapon table. The frag bar reads
// redrawstatusbar before draw_full_bar clears it, so the order of those two calls matters.
sbarshownrec sbarshown;
int16_t fragtable[MAXPLAYERS][MAXPLAYERS];

// Zero is also a value a part can really have: after this reset a part whose value is 0 compares
// as unchanged and appears only through a complete redraw, which redrawstatusbar asks for.
void sbar_reset() {
    std::memset(&sbarshown, 0, sizeof sbarshown);
    std::memset(fragtable, 0, sizeof fragtable);
}

namespace {
constexpr uint32_t SBARFLAGS = SS_DESIGNSPACE | SS_NOVIEWCLIP | SS_TOPLEFT | SS_PERMANENT;   // 0x9A

// Chooses what the right-hand corner of the full bar holds: frags when this is true, keycards for
// a lone player or in matchmode 1.
bool deathmatch() { return gameoptions.gameplayercount > 1 && gameoptions.matchmode != 1; }

// Gives null for an index outside the sprite table; callers then fall back to palette 0 or to the
// plain lasthealth.
const spriterec* player_sprite(const playerrec& p) {
    return p.spriteindex >= 0 && p.spriteindex < MAXSPRITES ? &spritetab[p.spriteindex] : nullptr;
}

// One picture on the status-bar layer at design (x, y).
void sbar_picture(int32_t x, int32_t y, int16_t tile, int32_t shade, uint8_t palette, uint32_t flags,
                  int16_t angle = 0) {
    int32_t cx1, cy1, cx2, cy2;
    hud_screen_clip(&cx1, &cy1, &cx2, &cy2);
    // The layer's aspect bits are added, not or'ed, so the flags passed in must not hold them
    // already: a bit set on both sides would carry into the next one.
    show_screen_sprite(hud_status_bar_x(x), hud_status_bar_y(y), statusbarscale, angle, tile, shade, palette,
                       flags + hud_layer_aspect(LAYER_STATUSBAR), cx1, cy1, cx2, cy2);
}

// One picture on the frag-bar layer.
void fragbar_picture(int32_t x, int32_t y, int16_t tile, uint32_t flags) {
    int32_t cx1, cy1, cx2, cy2;
    hud_screen_clip(&cx1, &cy1, &cx2, &cy2);
    show_screen_sprite(hud_frag_bar_x(x), hud_frag_bar_y(y), fragbarscale, 0, tile, 0, 0,
                       flags + hud_layer_aspect(LAYER_FRAGBAR), cx1, cy1, cx2, cy2);
}

// The base is an offset for character codes, hence the added '0': digit 7 gives 2962 + 48 + 7 =
// 3017.
int16_t small_digit(int32_t d) { return (int16_t)(SMALLDIGITS_BASE + '0' + d); }

// Raw amounts, each item in its own unit; sbar_item_percent scales them. An unknown number gives
// 0, which the inventory bar treats as not carried.
int32_t item_amount(const playerrec& p, int32_t item) {
    switch (item) {
    case 1: return p.firstaid;
    case 2: return p.steroids;
    case 3: return p.holoitem;
    case 4: return p.jetpack;
    case 5: return p.nightvision;
    case 6: return p.scuba;
    case 7: return p.boots;
    default: return 0;
    }
}

// The weapon on line n (1..9) of the table, with weapon 11 on line 6 while altweaponbits has 0x800.
int32_t line_weapon(const playerrec& p, int32_t n) { return n == 6 && (p.altweaponbits & 0x800) ? 11 : n; }

// Weapon 10 is shown with the count of weapon 5.
int32_t held_ammo_weapon(int32_t held) { return held == 10 ? 5 : held; }
}  // namespace

int32_t sbar_shown_health(const playerrec& p) {
    const spriterec* s = player_sprite(p);
    if (s && s->palette == 1 && p.lasthealth < 2) return 1;
    return p.lasthealth;
}

int32_t sbar_item_percent(const playerrec& p, int32_t item) {
    const int32_t v = item_amount(p, item);
    // Each divisor turns the item's own unit into percent: 400 of item 2, 2400 of item 3, 1600 of
    // item 4, 1200 of item 5, 6400 of item 6 and 200 of item 7 all give 100. Items 2, 4 and 6
    // round up, so a last single unit still shows 1. Items 5 and 7 round down, so 11 units of item
    // 5 show 0. Item 3 first shows 1 at 9 units, as (9 + 15) / 24 = 1.
    switch (item) {
    case 1: return v;
    case 2: return (v + 3) >> 2;
    case 3: return (v + 15) / 24;
    case 4: return (v + 15) >> 4;
    case 5: return v / 12;
    case 6: return (v + 63) >> 6;
    case 7: return v >> 1;
    default: return 0;
    }
}

// ---- numbers ----
void sbar_draw_big_number(int32_t x, int32_t value, uint32_t flags) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", (long)value);
    // the big digits hold '0'..'9' only: 2424 + '-' would be an inventory icon
    int32_t width = 0;
    // The first pass measures the number so that x can be its centre: each digit takes its tile's
    // width plus 1. A minus sign is left out here and in the drawing pass, so -5 appears as 5;
    // both passes must skip the same characters or the number is off centre.
    for (const char* c = text; *c; c++)
        if (*c >= '0' && *c <= '9') width += tilewidth[BIGDIGITS_BASE + *c] + 1;
    x -= width / 2;
    int32_t cx1, cy1, cx2, cy2;
    hud_screen_clip(&cx1, &cy1, &cx2, &cy2);
    for (const char* c = text; *c; c++) {
        if (*c < '0' || *c > '9') continue;
        const int16_t tile = (int16_t)(BIGDIGITS_BASE + *c);
        // Bit 0x1000 places the digit on the status-bar layer, with that layer's position and
        // scale; without it x and 183 are plain design coordinates at full size.
        if (flags & 0x1000)
            sbar_picture(x, 183, tile, -16, 0, flags);
        else
            show_screen_sprite(x << 16, 183 << 16, 65536, 0, tile, -16, 0, flags, cx1, cy1, cx2, cy2);
        x += tilewidth[tile] + 1;
    }
}

void sbar_draw_small_number(int32_t x, int32_t value, uint32_t flags) {
    // Only the low byte is shown, so 300 would appear as 44. The last digit stays at x + 4
    // whatever the length: 100 fills x - 4, x and x + 4, while 7 fills x + 4 alone.
    const int32_t v = value & 255;
    if (v >= 100) {
        sbar_picture(x - 4, 194, small_digit(v / 100), 0, 0, flags);
        sbar_picture(x, 194, small_digit(v / 10 % 10), 0, 0, flags);
    } else if (v >= 10) {
        sbar_picture(x, 194, small_digit(v / 10), 0, 0, flags);
    }
    sbar_picture(x + 4, 194, small_digit(v % 10), 0, 0, flags);
}

// ---- weapon table ----
namespace {
// SBARFLAGS without SS_TOPLEFT, so the coordinates of the slot pictures do not name their top left
// corners as those drawn with SBARFLAGS do.
constexpr uint32_t SLOTFLAGS = SS_DESIGNSPACE | SS_NOVIEWCLIP | SS_PERMANENT;   // 0x8A

int16_t slot_tile(int32_t slot) { return slot < 0 ? TILE_SLOTDIGIT0 : (int16_t)(TILE_SLOTDIGIT1 + slot); }

// Clamps to 0..99. A single digit goes to onex, which lets the caller choose the side it lines up
// on.
void two_digits(int32_t x, int32_t y, int32_t v, int32_t shade, int32_t onex) {
    if (v > 99) v = 99;
    if (v < 0) v = 0;
    if (v >= 10) {
        sbar_picture(x, y, small_digit(v / 10), shade, 0, SLOTFLAGS);
        sbar_picture(x + 4, y, small_digit(v % 10), shade, 0, SLOTFLAGS);
    } else {
        sbar_picture(onex, y, small_digit(v), shade, 0, SLOTFLAGS);
    }
}

// Up to three digits ending at `last`, 4 apart; above 999 the first three digits.
void three_digits(int32_t last, int32_t y, int32_t v, int32_t shade) {
    char text[16];
    std::snprintf(text, sizeof text, "%ld", (long)(v < 0 ? 0 : v));
    // The character count gives the start: 57 with last = 104 has n = 2, so '5' lands at 100 and
    // '7' at 104.
    size_t n = std::strlen(text);
    if (n > 3) n = 3;
    for (size_t i = 0; i < n; i++)
        sbar_picture(last - 4 * (int32_t)(n - 1 - i), y, (int16_t)(SMALLDIGITS_BASE + text[i]), shade, 0, SLOTFLAGS);
}
}  // namespace

void sbar_draw_weapon_slot(int32_t slot, int32_t x, int32_t y, int32_t ammo, int32_t max, int32_t shade) {
    sbar_picture(x - 7, y, slot_tile(slot), shade - 10, 7, SLOTFLAGS);
    sbar_picture(x - 3, y, TILE_SBAR_COLON, shade, 0, SLOTFLAGS);
    sbar_picture(x + 9, y, TILE_SBAR_SLASH, shade, 0, SLOTFLAGS);
    // A one-digit ammo count goes to x + 4, next to the slash on its right; a one-digit maximum
    // goes to x + 13, next to the slash on its left.
    two_digits(x, y, ammo, shade, x + 4);
    two_digits(x + 13, y, max, shade, x + 13);
}

// The first column needs room for three digits, so its positions are fixed: ammo fills 96, 100 and
// 104, the maximum 113, 117 and 121, with the slash at 109 between them.
void sbar_draw_weapon_slot_wide(int32_t slot, int32_t y, int32_t ammo, int32_t max, int32_t shade) {
    sbar_picture(89, y, slot_tile(slot), shade - 10, 7, SLOTFLAGS);
    sbar_picture(92, y, TILE_SBAR_COLON, shade, 0, SLOTFLAGS);
    sbar_picture(109, y, TILE_SBAR_SLASH, shade, 0, SLOTFLAGS);
    three_digits(104, y, ammo, shade);
    three_digits(121, y, max, shade);
}

void sbar_draw_weapon_table(int32_t player, uint32_t mask) {
    if (player < 0 || player >= MAXPLAYERS) return;
    const playerrec& p = playertab[player];
    // The old digits are patched over only in a partial redraw. With SBAR_ALL the caller has
    // already patched the whole bar, and patching again would be wasted.
    const bool clear = mask != SBAR_ALL && (hudbackground || statusbarwidth == screenwidth || gameoptions.screensize > 8);
    for (int32_t n = 1; n <= 9; n++) {
        const uint32_t bit = n == 9 ? SBAR_WEAPON9 : (2u << n);
        if (!(mask & bit)) continue;
        const int32_t row = (n - 1) % 3, col = (n - 1) / 3;
        const int32_t y = 182 + 6 * row;
        if (clear) {
            static const int32_t areax[3][2] = {{96, 108}, {135, 143}, {166, 174}};
            hud_patch_status_bar(areax[col][0], y - 4, areax[col][1], y + 2);
        }
        const int32_t w = line_weapon(p, n);
        const int32_t held = p.heldweapon;
        int32_t shade = 12;
        if (!p.ownedweapons[w]) shade += 9;
        if (n == 1) {
            shade = held == 1 ? -8 : 12;
        } else if (n == 5) {
            if (p.ammo[5] == 0 && p.ownedweapons[5]) shade += 9;
            if (held == 5 || held == 10) shade -= 19;
        } else if (held == w) {
            shade -= n == 4 ? 19 : 18;
        }
        const int32_t max = w < MAXAMMOSLOTS ? maxammo[w] : 0;
        const int32_t slot = n == 9 ? -1 : n - 1;
        if (col == 0) sbar_draw_weapon_slot_wide(slot, y, p.ammo[w], max, shade);
        else sbar_draw_weapon_slot(slot, col == 1 ? 135 : 166, y, p.ammo[w], max, shade);
    }
}

// ---- inventory bar ----
void hud_draw_inventory_icons(int32_t player) {
    if (player < 0 || player >= MAXPLAYERS) return;
    const playerrec& p = playertab[player];
    int32_t count = 0;
    for (int32_t item = 1; item <= 7; item++)
        if (item_amount(p, item) > 0) count++;
    // Each icon takes 22 units, so half of the row is 11 per item: three items start at 127 and
    // end at 193, centred on 160.
    int32_t x = 160 - 11 * count;
    // At size 4 the row moves right, less far with two or more players.
    if (gameoptions.screensize == 4) x += gameoptions.gameplayercount < 2 ? 65 : 56;
    const int32_t y = gameoptions.screensize < 5 ? 172 : 154;
    const int32_t cx1 = viewleft, cx2 = viewright;
    const int32_t cy1 = gameoptions.screensize > 8 ? (gameoptions.screensize - 4) * screenheight / 200 : 0;
    // At size 8 the icons are cut off at the top of the status bar, so they do not draw over it.
    const int32_t cy2 = gameoptions.screensize == 8 ? statusbartop : viewbottom;
    // design space onto the view window (it lies over the view, not on the bar's layer)
    const uint32_t flags = SS_DESIGNSPACE | SS_TOPLEFT | hud_layer_aspect(LAYER_STATUSBAR);
    for (int32_t item = 1; item <= 7; item++) {
        if (item_amount(p, item) <= 0) continue;
        // Small nudges for single pictures. The marker below is placed from x, not ix, so it keeps
        // the same distance from the start of each 22-unit cell.
        const int32_t ix = x + (item == 2 ? 1 : item == 3 ? 2 : 0), iy = y - (item == 7 ? 1 : 0);
        show_screen_sprite(ix << 16, iy << 16, 65536, 0, inventoryicons[item], 0, 0, flags, cx1, cy1, cx2, cy2);
        if (item == p.curinvitem)
            show_screen_sprite((x + 20) << 16, (y + 19) << 16, 65536, 1024, TILE_INV_MARKER, -32, 0, flags, cx1, cy1,
                               cx2, cy2);
        x += 22;
    }
}

// ---- frag bar ----
void hud_draw_frag_bar() {
    const int32_t m = hud_highest_player();
    const bool narrow = hud_frag_bar_preview() == 2;
    const uint32_t stripflags = SS_DESIGNSPACE | SS_NOVIEWCLIP | SS_TOPLEFT | SS_OPAQUE | SS_PERMANENT;   // 0xDA
    fragbar_picture(0, 0, TILE_FRAGSTRIP, stripflags);
    // Each strip has room for four players. The second strip lies beside the first when
    // fragbarlayout is set, otherwise 8 units below it; a narrow preview asks for it even with few
    // players.
    if (m > 3 || narrow) {
        if (fragbarlayout) fragbar_picture(320, 0, TILE_FRAGSTRIP, stripflags);
        else fragbar_picture(0, 8, TILE_FRAGSTRIP, stripflags);
    }
    if (m >= 8) fragbar_picture(0, fragbarlayout ? 8 : 16, TILE_FRAGSTRIP, stripflags);
    // In the side-by-side layout the fourth strip comes with the third, from player index 8 on, so
    // that the second row is filled too. Stacked, it waits for index 12.
    if (m > 11 || (m >= 8 && fragbarlayout)) {
        if (fragbarlayout) fragbar_picture(320, 8, TILE_FRAGSTRIP, stripflags);
        else fragbar_picture(0, 24, TILE_FRAGSTRIP, stripflags);
    }
    // A preview outside a free-for-all game ends here, with empty strips.
    if (!deathmatch()) return;
    int32_t p = hud_first_player();
    // The count n ends the walk after MAXPLAYERS steps even if hud_next_player does not return a
    // negative index.
    for (int n = 0; p >= 0 && n < MAXPLAYERS; n++, p = hud_next_player(p)) {
        // Four players to a row: index 6 is column 2 of row 1, so its name starts at 73 * 2 + 21 =
        // 167 and its score at 213, both at y = 10.
        const int32_t c = p & 3, y = 8 * (p >> 2) + 2;
        const spriterec* s = player_sprite(playertab[p]);
        const uint8_t pal = s ? s->palette : 0;
        char num[16];
        std::snprintf(num, sizeof num, "%d", (int)(playertab[p].frags - playertab[p].suicides));
        draw_small_text_layered(73 * c + 21, y, hud_player_name(p), pal, 0x209A);
        draw_small_text_layered(73 * c + 67, y, num, pal, 0x209A);
    }
}

// ---- mini HUD ----
namespace {
// SBARFLAGS without SS_PERMANENT: the mini HUD is drawn anew on each call instead of being kept
// until a value changes.
constexpr uint32_t MINIFLAGS = SS_DESIGNSPACE | SS_NOVIEWCLIP | SS_TOPLEFT;   // 0x1A

void item_switch_text(const playerrec& p, int32_t item, int32_t onx, int32_t offx, int32_t autox, uint32_t flags) {
    if (item >= 3 && item <= 5) {
        // Items 3 to 5 can be switched, items 6 and 7 read AUTO, and items 1 and 2 get no text.
        // The hologram counts as on while holosprite is above 0. The three x positions let the
        // caller line up words of different length.
        const bool on = item == 3 ? p.holosprite > 0 : item == 4 ? p.jetpackon != 0 : p.nightvisionon != 0;
        if (on) draw_small_text_layered(onx, 180, "ON", 0, flags);
        else draw_small_text_layered(offx, 180, "OFF", 2, flags);
    } else if (item >= 6) {
        draw_small_text_layered(autox, 180, "AUTO", 2, flags);
    }
}

void draw_mini_hud(const playerrec& p) {
    // the classic mini HUD lies on the status-bar layer (0x1000 chooses it for the texts and digits)
    const uint32_t flags = MINIFLAGS | 0x1000;
    // An item number outside 1..7 becomes 0, which hides the item box and keeps inventoryicons
    // from being read past its end.
    const int32_t item = p.curinvitem >= 1 && p.curinvitem <= 7 ? p.curinvitem : 0;
    if (item) sbar_picture(69, 170, TILE_MINI_ITEM, 0, 21, MINIFLAGS);
    sbar_picture(5, 172, TILE_MINI_HEALTH, 0, 21, MINIFLAGS);
    sbar_draw_big_number(20, sbar_shown_health(p), flags);
    sbar_picture(37, 172, TILE_MINI_AMMO, 0, 21, MINIFLAGS);
    const int32_t aw = held_ammo_weapon(p.heldweapon);
    sbar_draw_big_number(53, aw >= 0 && aw < MAXWEAPONS ? p.ammo[aw] : 0, flags);
    if (item) {
        sbar_picture(73, 179, inventoryicons[item], 0, 0, MINIFLAGS);
        draw_small_text_layered(104, 190, "%", 6, flags);
        sbar_draw_small_number(96, sbar_item_percent(p, item), flags);
        item_switch_text(p, item, 100, 96, 91, flags);
    }
}

void draw_extended_mini_hud(const playerrec& p) {
    char text[16];
    const int32_t aw = held_ammo_weapon(p.heldweapon);
    std::snprintf(text, sizeof text, "%d", aw >= 0 && aw < MAXWEAPONS ? (int)p.ammo[aw] : 0);
    draw_small_text_layered(31, 181, text, 23, MINIFLAGS);
    const int32_t health = sbar_shown_health(p);
    std::snprintf(text, sizeof text, "%d", (int)health);
    // The health text has palette 0 from 50 up, palette 7 from 20 to 49 and palette 10 below 20.
    draw_big_text(5, 180, text, 0, health >= 50 ? 0 : health >= 20 ? 7 : 10);
    struct gauge {
        int16_t tile;
        int32_t x, zoom, factor, shade;
        int32_t amount;
    };
    const gauge gauges[] = {
        {TILE_GAUGE_ARMOUR, 5, 20000, 2000, 0, p.armour},
        {2467, 15, 35000, 875, 0, p.jetpack},
        {2469, 24, 35000, 1750, 5, p.steroids},
        {2460, 32, 40000, 4000, 0, p.firstaid},
    };
    int32_t cx1, cy1, cx2, cy2;
    hud_screen_clip(&cx1, &cy1, &cx2, &cy2);
    for (const gauge& g : gauges) {
        // A negative amount becomes 0 before the conversion to unsigned; otherwise it would turn
        // into a huge root and zoom.
        const uint32_t amount = g.amount > 0 ? (uint32_t)g.amount : 0u;
        show_screen_sprite(g.x << 16, 188 << 16, g.zoom, 0, g.tile, amount == 0 ? 100 : 25, 0, MINIFLAGS, cx1, cy1,
                           cx2, cy2);
        // The same tile is drawn again over the dark one, at a zoom that follows the square root,
        // so its area grows in step with the amount. The factors make it cover the dark picture
        // when full: armour 100 gives 10 * 2000 = 20000, and 1600 of the jetpack gives 40 * 875 =
        // 35000.
        show_screen_sprite(g.x << 16, 188 << 16, table_sqrt(amount) * g.factor, 0, g.tile, g.shade, 0, MINIFLAGS,
                           cx1, cy1, cx2, cy2);
    }
}

// ---- full status bar ----
uint32_t changed_parts(const playerrec& p, int32_t local) {
    uint32_t mask = 0;
    // Comparing also stores the new value, so a difference is reported once. The mask returned
    // must therefore be drawn by the same call, or the change is lost until the next complete
    // redraw.
    auto check = [&mask](auto& shown, auto value, uint32_t bits) {
        if (shown != value) {
            shown = (std::remove_reference_t<decltype(shown)>)value;
            mask |= bits;
        }
    };
    check(sbarshown.frags[local], p.frags, SBAR_FRAGS);
    check(sbarshown.keycards, (int16_t)p.keycards, SBAR_KEYS);
    check(sbarshown.health, (int16_t)sbar_shown_health(p), SBAR_HEALTH);
    check(sbarshown.armour, p.armour, SBAR_ARMOUR);
    // A change of weapon marks all nine weapon lines and the ammo number, as the highlight moves
    // from one line to another.
    check(sbarshown.heldweapon, p.heldweapon, 0x107FCu);
    for (int32_t m = 1; m <= 9; m++) {
        const uint32_t bits = (m == 9 ? SBAR_WEAPON9 : (2u << m)) | SBAR_AMMO;
        const int32_t w = line_weapon(p, m);
        check(sbarshown.ammo[m], p.ammo[w], bits);
        check(sbarshown.owned[m], p.ownedweapons[w], bits);
    }
    // 0x3800 joins SBAR_ITEM, SBAR_ITEMPICTURE and SBAR_ITEMAMOUNT; 0x3000 is the last two,
    // because the ON and OFF text is drawn with the picture.
    check(sbarshown.invitem, p.curinvitem, 0x3800u);
    check(sbarshown.holosprite, p.holosprite, 0x3000u);
    check(sbarshown.jetpackon, p.jetpackon, 0x3000u);
    check(sbarshown.nightvisionon, p.nightvisionon, 0x3000u);
    for (int32_t i = 0; i < 7; i++) check(sbarshown.amounts[i], (int16_t)item_amount(p, i + 1), SBAR_ITEMAMOUNT);
    return mask;
}

void draw_full_bar(const playerrec& p) {
    const int32_t local = hud_local_player();
    bool complete = false;
    // Runs before the test for a complete redraw, so sbarshown is brought up to date in that case
    // too.
    uint32_t mask = changed_parts(p, local);
    // With no background and a bar narrower than the screen at size 8, the whole bar is repainted
    // on each call, whether or not a value changed.
    if (redrawstatusbar || (hudbackground == 0 && statusbarwidth < screenwidth && gameoptions.screensize == 8)) {
        complete = true;
        mask = SBAR_ALL;
        redrawstatusbar = 0;
    }
    if (mask == 0) return;
    if (complete) {
        hud_patch_status_bar(0, 0, 320, 200);
        if (deathmatch()) sbar_picture(277, 173, TILE_FRAGFRAME, 0, 0, SBARFLAGS);
    }
    // New digits may be narrower than the old ones, so a partial redraw first restores the bar
    // picture under each changed part.
    const bool clear = !complete && (hudbackground || statusbarwidth == screenwidth || gameoptions.screensize > 8);
    if (clear) {
        if (mask & SBAR_KEYS) hud_patch_status_bar(275, 182, 299, 194);
        if (mask & SBAR_FRAGS) hud_patch_status_bar(276, 183, 299, 193);
        if (mask & SBAR_HEALTH) hud_patch_status_bar(20, 183, 43, 193);
        if (mask & SBAR_ARMOUR) hud_patch_status_bar(52, 183, 75, 193);
        if (mask & SBAR_AMMO) hud_patch_status_bar(196, 183, 219, 193);
        // The amount lies inside the picture's area, so the larger patch covers both.
        if (mask & SBAR_ITEMPICTURE) hud_patch_status_bar(231, 179, 265, 197);
        else if (mask & SBAR_ITEMAMOUNT) hud_patch_status_bar(250, 190, 261, 195);
    }
    if (!deathmatch()) {
        if (mask & SBAR_KEYS) {
            if (p.keycards & 4) sbar_picture(275, 182, TILE_KEYCARD, 0, 23, SBARFLAGS);
            if (p.keycards & 2) sbar_picture(288, 182, TILE_KEYCARD, 0, 21, SBARFLAGS);
            if (p.keycards & 1) sbar_picture(281, 189, TILE_KEYCARD, 0, 0, SBARFLAGS);
        }
    } else if (mask & SBAR_FRAGS) {
        // A negative score shows as 0, since the big digits would drop the minus sign and show -3
        // as 3.
        const int32_t f = p.frags - p.suicides;
        sbar_draw_big_number(287, f > 0 ? f : 0, 0x109A);
    }
    // Any of the nine weapon lines. The index is found by pointer distance, so p has to refer to
    // an element of playertab, not to a copy.
    if (mask & 0x103FCu) sbar_draw_weapon_table((int32_t)(&p - playertab), mask);
    if (mask & SBAR_HEALTH) sbar_draw_big_number(32, sbar_shown_health(p), 0x109A);
    if (mask & SBAR_ARMOUR) sbar_draw_big_number(64, p.armour, 0x109A);
    // With weapon 0 in hand no number is drawn; the patch above has already removed the old one.
    if ((mask & SBAR_AMMO) && p.heldweapon != 0) {
        const int32_t aw = held_ammo_weapon(p.heldweapon);
        if (aw > 0 && aw < MAXWEAPONS) sbar_draw_big_number(208, p.ammo[aw], 0x109A);
    }
    const int32_t item = p.curinvitem >= 1 && p.curinvitem <= 7 ? p.curinvitem : 0;
    if ((mask & 0x3800u) && item) {
        if (mask & SBAR_ITEMPICTURE) {
            sbar_picture(231, 179, inventoryicons[item], 0, 0, SBARFLAGS);
            draw_small_text_layered(262, 190, "%", 6, 0x109A);
            item_switch_text(p, item, 258, 254, 249, 0x109A);
        }
        if (mask & SBAR_ITEMAMOUNT) sbar_draw_small_number(254, sbar_item_percent(p, item), SLOTFLAGS);
    }
}
}  // namespace

void sbar_draw() {
    const int32_t vp = hud_viewed_player();
    const playerrec& p = playertab[vp];
    if (p.invbartimer > 0) hud_draw_inventory_icons(vp);
    int32_t x = 3, y = 3, step = 6;
    hud_draw_fps_and_level(&x, &y, &step);
    // Below size 4 there is no bar of any kind; the inventory icons and the text above are still
    // drawn.
    if (gameoptions.screensize < 4) return;
    if (deathmatch() || hud_frag_bar_preview()) {
        const int32_t local = hud_local_player();
        bool fragschanged = false;
        int32_t q = hud_first_player();
        for (int n = 0; q >= 0 && n < MAXPLAYERS; n++, q = hud_next_player(q))
            if (playertab[q].frags != sbarshown.frags[q]) fragschanged = true;
        // As with the full bar: when no background surrounds a narrower frag bar, it is drawn on
        // each call.
        const bool overview = hudbackground == 0 && fragbarright < screenwidth &&
                              (gameoptions.screensize == 8 || gameoptions.screensize == 4);
        // Has to stay ahead of draw_full_bar, which clears redrawstatusbar; after it the frag bar
        // would miss the request.
        if (!hud_console_open() && (redrawstatusbar || overview || fragschanged)) hud_draw_frag_bar();
        // The local player's entry is left alone because changed_parts compares against it
        // afterwards; storing it here would hide the change from the full bar.
        for (int32_t i = 0; i < MAXPLAYERS; i++)
            if (i != local) sbarshown.frags[i] = playertab[i].frags;
    }
    if (gameoptions.screensize == 4) {
        if (gameoptions.extscreensize > 0) draw_extended_mini_hud(p);
        else draw_mini_hud(p);
        return;
    }
    draw_full_bar(p);
}
