// Menu pictures of the demo data set (see demomenuart.h): panels in the demo
// palette's ramps with bevels and gold rims, lettering from our tiny font
// scaled up with outlines and a vertical gradient, a spinning star cursor in
// seven frames. Called by the demo data set builder.
#include "demomenuart.h"

#include <cmath>
#include <cstring>

#include "democanvas.h"
#include "palwriter.h"

namespace {
using namespace democanvas;

// Lettering: each bit of the tiny font's glyph becomes an sx x sy block,
// shaded from `top` to `bottom` level of a ramp down the glyph's height.
void lettering(canvas& cv, const char* text, int x, int y, int sx, int sy, int ramp, int top, int bottom,
               int spacing = -1) {
    // A negative spacing stands for one font bit at this scale, so the letter pitch becomes 4 *
    // sx: at sx 2 the letters start 8 pixels apart. Zero is kept as given and makes the letters
    // touch.
    if (spacing < 0) spacing = sx;
    for (int i = 0; text[i]; i++) {
        const int gx = x + i * (3 * sx + spacing);
        for (int r = 0; r < 5; r++)
            for (int k = 0; k < 3; k++) {
                if (!demo_glyph_bit(text[i], r, k)) continue;
                for (int yy = 0; yy < sy; yy++) {
                    const int row = r * sy + yy;
                    // row counts down the whole scaled glyph, 0 to 5 * sy - 1, so the first row
                    // gets exactly top and the last exactly bottom. For the logo (sy 9, 15 to 8)
                    // row 22 gives 15 - 7 * 22 / 44 = 12 after truncation, and row 44 gives 8.
                    const int level = top + (bottom - top) * row / (5 * sy - 1);
                    for (int xx = 0; xx < sx; xx++) cv.set(gx + k * sx + xx, y + row, demo_colour(ramp, level));
                }
            }
    }
}
int text_width(const char* text, int sx, int spacing) {
    const int n = (int)std::strlen(text);
    // The last letter carries no gap after it, so one spacing comes off: DEMO at sx 2 and spacing
    // 2 is 4 * 8 - 2 = 30 pixels. Empty text is 0 wide; without the test it would come out as
    // minus one spacing.
    return n ? n * (3 * sx + spacing) - spacing : 0;
}
// Centred lettering.
void lettering_centred(canvas& cv, const char* text, int cx, int y, int sx, int sy, int ramp, int top, int bottom) {
    // The width is measured with a spacing of sx because lettering falls back to sx when no
    // spacing is passed. If one of the two changes alone, the text drifts off centre.
    lettering(cv, text, cx - text_width(text, sx, sx) / 2, y, sx, sy, ramp, top, bottom);
}

// A dark backdrop with a soft diagonal weave, brighter in the middle.
void backdrop(canvas& cv, int ramp, int base) {
    for (int y = 0; y < cv.h; y++)
        for (int x = 0; x < cv.w; x++) {
            const double dx = (x - cv.w / 2.0) / (cv.w / 2.0), dy = (y - cv.h / 2.0) / (cv.h / 2.0);
            // dx and dy run from -1 to 1 whatever the canvas size, so the glow fits its shape. It
            // adds 3 in the middle, 1 at the middle of an edge and -1 in the corners: with base 2,
            // level 5 fades to 1.
            int level = base + (int)std::lround(3 * (1 - (dx * dx + dy * dy) * 0.6));
            // Adding 1000 keeps x - y above zero; otherwise the division would truncate towards
            // zero and the stripe along the diagonal would come out nearly twice as wide. Where
            // two stripes cross, the level still drops by only 1.
            if (((x + y) / 4) % 8 == 0 || ((x - y + 1000) / 4) % 8 == 0) level -= 1;
            cv.set(x, y, demo_colour(ramp, level));
        }
}

// A gold rim one pixel wide with a darker line inside it.
void rim(canvas& cv, int x1, int y1, int x2, int y2) {
    for (int x = x1; x <= x2; x++) {
        cv.set(x, y1, demo_colour(RAMP_GOLD, 13));
        cv.set(x, y2, demo_colour(RAMP_GOLD, 7));
        cv.set(x, y1 + 1, demo_colour(RAMP_GOLD, 4));
        cv.set(x, y2 - 1, demo_colour(RAMP_GOLD, 3));
    }
    for (int y = y1; y <= y2; y++) {
        cv.set(x1, y, demo_colour(RAMP_GOLD, 12));
        cv.set(x2, y, demo_colour(RAMP_GOLD, 7));
        cv.set(x1 + 1, y, demo_colour(RAMP_GOLD, 4));
        cv.set(x2 - 1, y, demo_colour(RAMP_GOLD, 3));
    }
}

art_tile with_offsets(art_tile t, int xoff, int yoff) {
    t.anim = anim_word(0, 0, xoff, yoff);
    return t;
}

art_tile menu_backdrop() {
    canvas cv(320, 200);
    backdrop(cv, RAMP_STEEL, 2);
    rim(cv, 0, 0, 319, 199);
    return cv.tile();
}

art_tile title_bar() {
    canvas cv(300, 34);
    for (int y = 0; y < cv.h; y++)
        for (int x = 0; x < cv.w; x++) {
            // Brightest around row 12, above the middle, so the bar looks lit from above. The
            // division makes bands: row 0 gives 7 - 3 = 4 and row 33 gives 7 - 5 = 2.
            const int level = 7 - std::abs(y - 12) / 4;
            cv.set(x, y, demo_colour(RAMP_BRICK, level));
        }
    rim(cv, 0, 0, 299, 33);
    // rivets in the corners
    for (int cx : {6, 293})
        for (int cy : {6, 27}) cv.ellipse(cx + 0.5, cy + 0.5, 2, 2, RAMP_GOLD, 11);
    return cv.tile();
}

art_tile title_logo() {
    canvas cv(252, 52);
    // a banner behind the name
    for (int y = 8; y < 44; y++)
        for (int x = 0; x < cv.w; x++) {
            // The cut at each end is the distance from row 26: 18 pixels at row 8, none at row 26,
            // which gives the banner a point at either side.
            const int taper = std::abs(y - 26) * 2;
            if (x < taper / 2 || x >= cv.w - taper / 2) continue;
            cv.set(x, y, demo_colour(RAMP_RED, 4 + (y < 26 ? 2 : 0)));
        }
    lettering_centred(cv, "VASK3D", 126, 4, 9, 9, RAMP_GOLD, 15, 8);
    cv.outline(demo_colour(RAMP_GREY, 0));
    return cv.tile();
}

art_tile edition_badge() {
    canvas cv(52, 22);
    cv.ellipse(26, 11, 26, 11, RAMP_PURPLE, 7);
    lettering_centred(cv, "DEMO", 26, 6, 2, 2, RAMP_GOLD, 15, 10);
    return cv.tile();
}

// One frame of the spinning four-pointed star, turned by `turn` of a quarter.
art_tile cursor_frame(double turn) {
    constexpr int size = 13;
    canvas cv(size, size);
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            const double dx = x - c, dy = y - c;
            const double r = std::sqrt(dx * dx + dy * dy);
            const double a = std::atan2(dy, dx) - turn * M_PI / 2;
            // The star's radius swings from 2.2 between the points to 6.5 at their tips, and the
            // high power keeps the points thin. It repeats every quarter turn, so a turn of 1
            // would look the same as 0.
            const double arm = 2.2 + 4.3 * std::pow(std::fabs(std::cos(2 * a)), 6);
            if (r > arm) continue;
            const int level = 15 - (int)(r * 1.4);
            cv.set(x, y, demo_colour(r < 2 ? RAMP_GOLD : RAMP_ORANGE, level));
        }
    cv.outline(demo_colour(RAMP_GREY, 0));
    return cv.tile();
}

art_tile slider_bar() {
    canvas cv(72, 10);
    cv.panel(0, 0, 71, 9, RAMP_GREY, 3);
    for (int x = 3; x < 69; x++) cv.set(x, 5, demo_colour(RAMP_GREY, 0));
    for (int k = 0; k <= 8; k++) cv.rect(3 + 8 * k, 7, 3 + 8 * k, 8, demo_colour(RAMP_GOLD, 9));
    // the bar's left end stands 2 design units left of the knob's first place
    return with_offsets(cv.tile(), -12, -4);
}

art_tile slider_knob() {
    canvas cv(6, 12);
    cv.panel(0, 0, 5, 11, RAMP_GOLD, 10);
    cv.rect(2, 3, 3, 8, demo_colour(RAMP_ORANGE, 14));
    return cv.tile();
}

art_tile slot_frame() {
    canvas cv(84, 11);
    cv.panel(0, 0, 83, 10, RAMP_STEEL, 3);
    cv.rect(2, 2, 81, 8, demo_colour(RAMP_STEEL, 1));
    return with_offsets(cv.tile(), -12, 5);
}

// The picture frame's sides (upright) and its top and bottom (drawn turned).
art_tile frame_piece(int width, int height) {
    // The level depends on x alone: for width 5 it runs 8, 10, 12, 10, 8. It falls by width - 1 at
    // the edges, so a width above 13 would ask for a level below 0.
    canvas cv(width, height);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) cv.set(x, y, demo_colour(RAMP_GOLD, 12 - std::abs(2 * x - width + 1)));
    return cv.tile();
}

art_tile key_panel() {
    canvas cv(16, 16);
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) cv.set(x, y, demo_colour(RAMP_STEEL, 1 + ((x * 7 + y * 3) % 5 == 0 ? 1 : 0)));
    return cv.tile();
}

// A full-screen page with a title and lines of text in two columns.
struct pageline {
    const char* left;
    const char* right;
};
art_tile text_page(int ramp, const char* title, const pageline* lines, int count, const char* footer) {
    canvas cv(320, 200);
    backdrop(cv, ramp, 2);
    rim(cv, 0, 0, 319, 199);
    lettering_centred(cv, title, 160, 10, 4, 4, RAMP_GOLD, 15, 9);
    for (int i = 0; i < count; i++) {
        // Letters are 10 pixels high on a pitch of 12. Eleven rows end at 42 + 120 + 9 = 171; a
        // twelfth would still clear the footer at 184, a thirteenth would not.
        const int y = 42 + 12 * i;
        lettering(cv, lines[i].left, 24, y, 2, 2, RAMP_GOLD, 13, 10);
        lettering(cv, lines[i].right, 176, y, 2, 2, RAMP_GREY, 15, 12);
    }
    if (footer) lettering_centred(cv, footer, 160, 184, 1, 2, RAMP_GREY, 12, 10);
    cv.outline(demo_colour(RAMP_GREY, 0));
    return cv.tile();
}

art_tile help_page() {
    static const pageline lines[] = {
        {"MOVE", "ARROWS"},        {"STRAFE", "ALT + ARROWS"}, {"RUN", "SHIFT"},
        {"FIRE", "CTRL"},          {"OPEN / USE", "SPACE"},    {"JUMP / CROUCH", "A / Z"},
        {"WEAPONS", "1 TO 0"},     {"INVENTORY", "ENTER [ ]"}, {"MAP", "TAB"},
        {"SAVE / LOAD", "F2 / F3"}, {"MENU", "ESCAPE"},
    };
    return text_page(RAMP_SKY, "HELP", lines, (int)(sizeof lines / sizeof lines[0]), "PAGE DOWN: MORE   ESCAPE: BACK");
}

art_tile keys_page() {
    static const pageline lines[] = {
        {"LOOK UP / DOWN", "PGUP / PGDN"}, {"AIM UP / DOWN", "HOME / END"}, {"CENTRE VIEW", "KP 5"},
        {"QUICK KICK", "`"},              {"MEDKIT", "M"},              {"NIGHT VISION", "N"},
        {"SCREEN SIZE", "- / ="},         {"SOUND MENU", "F4"},         {"QUICK SAVE", "F6"},
        {"QUICK LOAD", "F9"},             {"QUIT", "F10"},
    };
    return text_page(RAMP_PURPLE, "KEYS", lines, (int)(sizeof lines / sizeof lines[0]), "PAGE UP: BACK   ESCAPE: MENU");
}

art_tile credits_picture(int page) {
    static const pageline p0[] = {{"GAME", "VASK3D"}, {"ENGINE", "SECTORS + PORTALS"}, {"RENDERER", "8-BIT SOFTWARE"},
                                  {"SCRIPTS", "OUR OWN LANGUAGE"}};
    static const pageline p1[] = {{"NETWORK", "UDP AND ENET"}, {"SOUND", "VOICE MIXER"}, {"MUSIC", "MIDI SONGS"},
                                  {"SAVES", "AND DEMOS"}};
    static const pageline p2[] = {{"ART", "DRAWN BY TOOLS"}, {"MAPS", "BUILT BY TOOLS"}, {"THANKS", "TO OUR PLAYERS"},
                                  {"", ""}};
    // page must be 0, 1 or 2, as it indexes both tables directly. Each page must also hold four
    // rows, since the count passed below is fixed; that is why the last one ends in an empty pair.
    const pageline* pages[3] = {p0, p1, p2};
    static const int ramps[3] = {RAMP_BRICK, RAMP_OLIVE, RAMP_SKY};
    return text_page(ramps[page], "CREDITS", pages[page], 4, "ARROWS: PAGE   ESCAPE: BACK");
}

art_tile loading_page() {
    canvas cv(320, 200);
    backdrop(cv, RAMP_STEEL, 1);
    rim(cv, 0, 0, 319, 199);
    return cv.tile();
}
}  // namespace

// Assigns without looking at what the set holds. The end-screen generator fills the backdrop, logo
// and edition tiles only where they are absent, so these pictures win whichever of the two runs
// first.
void tools_write_demo_menu_art(art_set& set) {
    set.tiles[menutile::BACKDROP] = menu_backdrop();
    set.tiles[menutile::TITLEBAR] = title_bar();
    set.tiles[menutile::LOGO] = title_logo();
    set.tiles[menutile::EDITION] = edition_badge();
    // The last frame stops at 6 / 7 of a quarter turn, because a full quarter would repeat frame 0
    // and make the loop stall. Tile CURSOR + 7 is CURSORWIDTH, so an eighth frame would be
    // overwritten by the next line.
    for (int f = 0; f < 7; f++) set.tiles[menutile::CURSOR + f] = cursor_frame(f / 7.0);
    set.tiles[menutile::CURSORWIDTH] = cursor_frame(0);
    set.tiles[menutile::SLIDERBAR] = slider_bar();
    set.tiles[menutile::SLIDERKNOB] = slider_knob();
    set.tiles[menutile::SLOT] = slot_frame();
    set.tiles[menutile::FRAMESIDE] = frame_piece(5, 106);
    set.tiles[menutile::FRAMEEDGE] = frame_piece(5, 166);
    set.tiles[menutile::KEYPANEL] = key_panel();
    set.tiles[menutile::HELP1] = help_page();
    set.tiles[menutile::HELP2] = keys_page();
    for (int p = 0; p < 3; p++) set.tiles[menutile::CREDITS + p] = credits_picture(p);
    set.tiles[menutile::LOADING] = loading_page();
}
