// The big, small and menu fonts: tile ranges drawn glyph by glyph on a HUD
// layer, unscaled, or on the menu layer while the menu is open. Called by the
// messages, status bar, overlays and menus; one screen sprite per glyph.
// Characters outside a font's range never reach the tile table: the big font
// ends there, the small and menu fonts skip them.
#include <cctype>
#include <cstring>

#include "hud/hud_hooks.h"
#include "hud/hud_layers.h"
#include "render/screen.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "tiles.h"

namespace {
// How the glyphs of one text land: a design position maps to 16.16 screen-sprite coordinates.
struct textplace {
    // Selects the mapping pair used by x() and y(). The anchors matter for MESSAGES alone; the
    // other mappings ignore them.
    enum kind { UNSCALED, MESSAGES, MENU, STATUSBAR, FRAGBAR } how = UNSCALED;
    char xanchor = 'C', yanchor = 'C';
    // A 16.16 factor: 65536 draws a glyph at its own size, 32768 at half. The layer scales copied
    // into it use the same unit.
    int32_t zoom = 65536;
    uint32_t flags = 0;
    uint8_t palette = 0;
    int32_t x(int32_t dx) const {
        switch (how) {
        case MESSAGES: return hud_messages_x(dx, xanchor);
        case MENU: return hud_menu_x(dx);
        case STATUSBAR: return hud_status_bar_x(dx);
        case FRAGBAR: return hud_frag_bar_x(dx);
        // Unscaled design units become 16.16 by a shift, so 160 gives 10485760. The cast keeps the
        // low 16 bits, which limits a position to -32768..32767.
        default: return (int32_t)((int64_t)(int16_t)dx << 16);
        }
    }
    int32_t y(int32_t dy) const {
        switch (how) {
        case MESSAGES: return hud_messages_y(dy, yanchor);
        case MENU: return hud_menu_y(dy);
        case STATUSBAR: return hud_status_bar_y(dy);
        case FRAGBAR: return hud_frag_bar_y(dy);
        default: return (int32_t)((int64_t)(int16_t)dy << 16);
        }
    }
    // Clips to the whole screen rather than to the text's layer, so a long line may run past the
    // layer's edge.
    void draw(int32_t dx, int32_t dy, int16_t tile, int32_t shade) const {
        int32_t cx1, cy1, cx2, cy2;
        hud_screen_clip(&cx1, &cy1, &cx2, &cy2);
        show_screen_sprite(x(dx), y(dy), zoom, 0, tile, shade, palette, flags, cx1, cy1, cx2, cy2);
    }
};

// The aspect bits are added, not or-ed, so flags must not carry them already. The scale is copied
// at the time of the call, so the layout has to be computed first. The palette stays 0 until the
// caller sets it.
textplace on_messages(char xanchor, char yanchor, uint32_t flags) {
    textplace p;
    p.how = textplace::MESSAGES;
    p.xanchor = xanchor;
    p.yanchor = yanchor;
    p.zoom = messagesscale;
    p.flags = flags + hud_layer_aspect(LAYER_MESSAGES);
    return p;
}

textplace on_menu(uint32_t flags) {
    textplace p;
    p.how = textplace::MENU;
    p.zoom = menuscale;
    p.flags = flags + hud_layer_aspect(LAYER_MENU);
    return p;
}

textplace on_status_bar(uint32_t flags) {
    textplace p;
    p.how = textplace::STATUSBAR;
    p.zoom = statusbarscale;
    p.flags = flags + hud_layer_aspect(LAYER_STATUSBAR);
    return p;
}

// ---- big font ----
bool big_glyph(unsigned char c) { return c >= 33 && c <= 126; }

// Advance of one character, -1 where the text ends.
int32_t big_advance(unsigned char c) {
    if (c == ' ') return 5;
    if (!big_glyph(c)) return -1;
    // A fixed 8 for digits keeps a changing number of the same length at one width, whatever the
    // digit tiles measure.
    if (c >= '0' && c <= '9') return 8;
    return tilewidth[BIGFONT_BASE + c];
}

// Stops at the same character as draw_big, so text behind a tab or a byte above 126 does not shift
// the centring.
int32_t big_width(std::string_view text) {
    int32_t w = 0;
    for (char ch : text) {
        int32_t a = big_advance((unsigned char)ch);
        if (a < 0) break;
        w += a;
    }
    return w;
}

int32_t draw_big(int32_t x, int32_t y, std::string_view text, int32_t shade, const textplace& place) {
    // An x of exactly 160 asks for centring: a text 50 wide starts at 160 - 25 = 135. Other values
    // are taken as the left edge.
    if (x == 160) x = 160 - (big_width(text) >> 1);
    for (char ch : text) {
        const unsigned char c = (unsigned char)ch;
        int32_t a = big_advance(c);
        if (a < 0) break;
        if (c != ' ') place.draw(x, y, (int16_t)(BIGFONT_BASE + c), shade);
        x += a;
    }
    return x;
}

// ---- small font ----
constexpr size_t SMALLTEXTMAX = 127;

// The pitch is fixed: 5 for a space and 4 for other characters, skipped ones included, so "AB C"
// advances 4 + 4 + 5 + 4 = 17. With drawn false nothing is shown, but the end position is still
// worked out.
int32_t draw_small(int32_t x, int32_t y, std::string_view text, int32_t shade, const textplace& place,
                   bool drawn = true) {
    // Characters past the limit are neither drawn nor counted in the returned position.
    const size_t n = text.size() < SMALLTEXTMAX ? text.size() : SMALLTEXTMAX;
    for (size_t i = 0; i < n; i++) {
        // The inner cast is needed because toupper is undefined for negative values other than
        // EOF, which a signed char can hold.
        const unsigned char c = (unsigned char)std::toupper((unsigned char)text[i]);
        if (c == 0) break;
        if (c == ' ') {
            x += 5;
            continue;
        }
        // the font holds '!'..'~'; other codes would name unrelated tiles
        if (drawn && c >= 33 && c <= 126) place.draw(x, y, (int16_t)(SMALLFONT_BASE + c), shade);
        x += 4;
    }
    return x;
}
}  // namespace

int32_t draw_big_text_layered(int32_t x, int32_t y, std::string_view text, int32_t shade, uint32_t flags) {
    textplace place;
    // Four flag bits choose the layer and its anchors; the whole flags value still goes on to the
    // sprite call.
    switch (flags & 0xF000) {
    case HUD_MESSAGES_BOTTOM: place = on_messages('C', 'B', flags); break;
    case HUD_MESSAGES_TOP: place = on_messages('C', 'T', flags); break;
    case HUD_MESSAGES_CENTRE: place = on_messages('C', 'C', flags); break;
    case HUD_MESSAGES_RIGHT:
        place = on_messages('R', 'C', flags);
        place.palette = 8;
        break;
    case HUD_MESSAGES_LEFT: place = on_messages('L', 'C', flags); break;
    default:
        // With the menu open the text follows the menu layer's size; otherwise it is drawn
        // unscaled, with the caller's flags and no aspect bits.
        if (hud_menu_open()) {
            place = on_menu(flags);
        } else {
            place.flags = flags;
        }
        break;
    }
    return draw_big(x, y, text, shade, place);
}

// Consults neither the layers nor the menu, so this text stays unscaled even while the menu is
// open.
int32_t draw_big_text(int32_t x, int32_t y, std::string_view text, int32_t shade, uint8_t palette) {
    textplace place;
    place.flags = SS_DESIGNSPACE | SS_NOVIEWCLIP | SS_TOPLEFT;
    place.palette = palette;
    return draw_big(x, y, text, shade, place);
}

int32_t draw_small_text_layered(int32_t x, int32_t y, std::string_view text, uint8_t palette, uint32_t flags) {
    textplace place;
    switch (flags & 0x7000) {
    case HUD_SMALL_STATUSBAR: place = on_status_bar(flags); break;
    case HUD_SMALL_FRAGBAR: {
        place.how = textplace::FRAGBAR;
        place.zoom = fragbarscale;
        place.flags = flags + hud_layer_aspect(LAYER_FRAGBAR);
        place.palette = palette;
        int32_t row = y, shift = 0;
        // Player rows are 8 apart. Another y shows nothing, yet returns the end position that
        // drawn text would have.
        if (row != 2 && row != 10 && row != 18 && row != 26) return draw_small(x, y, text, 0, place, false);
        if (fragbarlayout) {
            // two bars side by side: rows 10 and 26 move to the second bar
            if (row == 10) { row = 2; shift = 320; }
            else if (row == 18) { row = 10; }
            else if (row == 26) { row = 10; shift = 320; }
        }
        // 320 design units are one bar width once scaled, which lands the text on the second bar.
        // Taking the shift off again answers in the caller's coordinates: three letters at x 10
        // return 22, not 342.
        return draw_small(x + shift, row, text, 0, place) - shift;
    }
    case HUD_SMALL_MESSAGES: place = on_messages('C', 'C', flags); break;
    case HUD_SMALL_MESSAGES_LEFT: place = on_messages('L', 'T', flags); break;
    default:
        if (hud_menu_open()) place = on_menu(flags);
        else place.flags = flags;
        break;
    }
    place.palette = palette;
    return draw_small(x, y, text, 0, place);
}

// Bit 0x2000 is masked out, so flags that differ only there pick the same layer. Unlike
// draw_small_text_layered, it has no menu case and no frag bar rows.
int32_t draw_small_text_shaded(int32_t x, int32_t y, std::string_view text, int32_t shade, uint8_t palette,
                               uint32_t flags) {
    textplace place;
    if ((flags & 0x5000) == HUD_SMALL_STATUSBAR) place = on_status_bar(flags);
    else if ((flags & 0x5000) == HUD_SMALL_MESSAGES) place = on_messages('C', 'C', flags);
    else place.flags = flags;
    place.palette = palette;
    return draw_small(x, y, text, shade, place);
}

// ---- menu font ----
int16_t menu_font_tile(char ch) {
    const unsigned char c = (unsigned char)ch;
    // Lower case shares the capitals' tiles: 'b' becomes 66, the code of 'B'.
    if (c >= 'a' && c <= 'z') return (int16_t)(MENUFONT_LETTERS + (c - 'a' + 'A'));
    if (c >= 'A' && c <= 'Z') return (int16_t)(MENUFONT_LETTERS + c);
    if (c >= '0' && c <= '9') return (int16_t)(MENUFONT_DIGITS + c);
    switch (c) {
    case '!': return 3004;
    case '%': return 3009;
    case '\'': return 3022;
    case ',': return 3003;
    case '-': return 2929;
    case '.': return 3002;
    case '/': return 3008;
    case ':': return 3007;
    case ';': return 3006;
    case '?': return 3005;
    // Covers the space too; draw_menu_text turns -1 into a gap of 5.
    default: return -1;
    }
}

int32_t draw_menu_text(int32_t x, int32_t y, uint8_t palette, std::string_view text) {
    if (x == 160) {
        int32_t w = 0;
        for (char ch : text) {
            if (ch == 0) break;
            int16_t t = menu_font_tile(ch);
            w += t >= 0 ? tilewidth[t] - 1 : 5;
        }
        // Three glyphs 11 wide count 10 each, so w is 30 and x becomes (310 - 30) / 2 = 140. An
        // empty text keeps 160.
        if (w != 0) x = (310 - w) >> 1;
    }
    textplace place;
    // The open menu is tested before the pause, so a paused game with its menu up uses the menu
    // layer's scale.
    if (hud_menu_open()) {
        place = on_menu(SS_DESIGNSPACE | SS_NOVIEWCLIP | SS_TOPLEFT);
    } else if (gameoptions.gamepaused == 1) {
        place = on_messages('C', 'C', SS_DESIGNSPACE | SS_NOVIEWCLIP | SS_TOPLEFT);
    } else {
        place.flags = SS_DESIGNSPACE | SS_NOVIEWCLIP | SS_TOPLEFT;
    }
    place.palette = palette;
    for (char ch : text) {
        if (ch == 0) break;
        int16_t t = menu_font_tile(ch);
        if (t < 0) {
            x += 5;
            continue;
        }
        // Glyphs are placed 12 rows above the given y: a y of 20 draws at row 8.
        place.draw(x, y - 12, t, 0);
        x += tilewidth[t];
    }
    return x;
}
