// HUD layer sizes, preset choice, layouts, design-space mappings and the
// status-bar backdrop patch. Called by the display driver after every mode
// change (hud_update_layouts), by level start and the menus (frag bar), and by
// every HUD drawing. All integer; divisions are 64-bit and truncate.
#include "hud/hud_layers.h"

#include <cstdlib>

#include "hud/hud_hooks.h"
#include "player/player.h"
#include "render/screen.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "view/view.h"

// Layer sizes in pixels. take_preset_size overwrites a pair with its preset's size, so they are
// results as well as settings.
int32_t statusbarwidth = 640, statusbarheight = 480, crosshairwidth = 640, crosshairheight = 480,
        fragbarwidth = 640, fragbarheight = 480, messageswidth = 640, messagesheight = 480, menuwidth = 640,
        menuheight = 480;
// Indexes into hudpresets; -1 means none chosen yet, and hud_update_layouts replaces it.
int32_t statusbarpreset = -1, crosshairpreset = -1, fragbarpreset = -1, messagespreset = -1, menupreset = -1;
// Left, right and top are screen pixels; the offsets are 16.16 design units (320 x 200 for the
// screen) and the scale is a 16.16 zoom.
int32_t statusbarleft, statusbarright, statusbartop, statusbarxoff, statusbaryoff, statusbarscale;
int32_t crosshairscale;
// The row count is in design rows, while bottom, left and right are pixels.
int32_t fragbarrows, fragbarbottom, fragbarleft, fragbarright, fragbarxoff, fragbarscale;
int32_t messagesxoff, messagesyoff, messagesscale;
int32_t menuxoff, menuyoff, menuscale;
// While this is 0, hud_update_layouts puts each layer on the last preset.
int32_t resolutioncontrol = 0;
// Must be 0 or 1: hud_layout_frag_bar tests it as a flag and also adds it to the bar count.
int32_t fragbarlayout = 0;
int32_t hudbackground = 1;
uint8_t redrawstatusbar = 0, redrawborder = 0;

// Restores the start values above. Scales and offsets stay 0 until hud_update_layouts runs again,
// so do that before drawing.
void hud_reset_layers() {
    statusbarwidth = crosshairwidth = fragbarwidth = messageswidth = menuwidth = 640;
    statusbarheight = crosshairheight = fragbarheight = messagesheight = menuheight = 480;
    statusbarpreset = crosshairpreset = fragbarpreset = messagespreset = menupreset = -1;
    statusbarleft = statusbarright = statusbartop = statusbarxoff = statusbaryoff = statusbarscale = 0;
    crosshairscale = 0;
    fragbarrows = fragbarbottom = fragbarleft = fragbarright = fragbarxoff = fragbarscale = 0;
    messagesxoff = messagesyoff = messagesscale = 0;
    menuxoff = menuyoff = menuscale = 0;
    resolutioncontrol = 0;
    fragbarlayout = 0;
    hudbackground = 1;
    redrawstatusbar = redrawborder = 0;
}

namespace {
struct layerref {
    int32_t* width;
    int32_t* height;
    int32_t* preset;
};
// The order must follow the hudlayer values, since the table is indexed by them.
const layerref layers[HUDLAYERS] = {
    {&statusbarwidth, &statusbarheight, &statusbarpreset},
    {&crosshairwidth, &crosshairheight, &crosshairpreset},
    {&fragbarwidth, &fragbarheight, &fragbarpreset},
    {&messageswidth, &messagesheight, &messagespreset},
    {&menuwidth, &menuheight, &menupreset},
};

// a / b truncating toward zero, in 64 bits, 0 for b = 0
int32_t div64(int64_t a, int64_t b) { return b != 0 ? (int32_t)(a / b) : 0; }

// round(a / b) as the layout rule has it: trunc(v) plus bit 7 of trunc(v x 256)
int32_t round_div(int64_t a, int64_t b) {
    if (b == 0) return 0;
    // 480 x 34 / 200 is 81.6: t is 20889, the whole part 81, and bit 7 (the half) is set, giving
    // 82.
    int64_t t = a * 256 / b;
    return (int32_t)(t / 256 + ((t >> 7) & 1));
}

// The layer's size from its preset (stored into the layer); without a preset
// list the layer keeps its size, limited to the screen.
void take_preset_size(hudlayer l, int32_t* w, int32_t* h) {
    const layerref& r = layers[l];
    int32_t p = *r.preset;
    // A preset's size is taken as it is, without the screen limit of the other branch.
    if (p >= 0 && p < hudpresetcount) {
        *r.width = hudpresets[p].width;
        *r.height = hudpresets[p].height;
    } else {
        if (*r.width > screenwidth || *r.width <= 0) *r.width = screenwidth;
        if (*r.height > screenheight || *r.height <= 0) *r.height = screenheight;
    }
    *w = *r.width;
    *h = *r.height;
}

// (v << 16) x size / screen, the plain design value when size equals the screen
int32_t scale_design(int32_t v, int32_t size, int32_t screen) {
    // On a 1280 wide screen a 640 wide layer turns 160 into 80 << 16. The product is formed in 64
    // bits because it overflows 32.
    int64_t d = (int64_t)(int16_t)v << 16;
    if (size == screen) return (int32_t)d;
    return div64(d * size, screen);
}

// Splits the space left over evenly on both sides. A 640 x 480 layer on a 1280 x 960 screen gets
// offsets of 80 and 50 design units (in 16.16) and a scale of 32768.
void centred_layout(hudlayer l, int32_t* xoff, int32_t* yoff, int32_t* scale) {
    int32_t w, h;
    take_preset_size(l, &w, &h);
    *xoff = div64((int64_t)((screenwidth - w) / 2) * 320 * 65536, screenwidth);
    *yoff = div64((int64_t)((screenheight - h) / 2) * 200 * 65536, screenheight);
    *scale = div64((int64_t)h * 65536, screenheight);
}
}  // namespace

// The preset's kind serves as sprite flag bits. The 16-bit cast keeps a negative kind from filling
// the upper flags; without a valid preset nothing is added.
uint32_t hud_layer_aspect(hudlayer layer) {
    int32_t p = *layers[layer].preset;
    return p >= 0 && p < hudpresetcount ? (uint32_t)(uint16_t)hudpresets[p].kind : 0u;
}

// Asks the local player, not the viewed one, so watching somebody else does not change the answer.
bool hud_menu_open() { return (playertab[hud_local_player()].modebits & MODE_MENU) != 0; }

// A nonzero answer makes hud_layout_frag_bar lay out the bar outside a deathmatch too, so the
// setup menu can show it; 2 also forces the two-row form.
int hud_frag_bar_preview() {
    if (hud_shown_menu() != MENU_HUDSETUP) return 0;
    int32_t row = hud_menu_row();
    if (row == HUDSETUP_ROW_FRAGLAYOUT) return 2;
    if (row == HUDSETUP_ROW_FRAGSIZE) return 1;
    return 0;
}

int32_t hud_nearest_preset(int32_t w, int32_t h) {
    // With an empty list 0 is no valid index either; the readers check against hudpresetcount and
    // fall back to the layer's own size.
    if (hudpresetcount <= 0) return 0;
    const int32_t last = hudpresetcount - 1;
    if (w <= 0 || h <= 0 || w > screenwidth || h > screenheight) return last;
    int32_t best = 0;
    int64_t bestd = -1;
    for (int32_t i = 0; i < hudpresetcount; i++) {
        // Distance is the sum of both differences: 800 x 600 is 280 away from 640 x 480 but 392
        // from 1024 x 768. The strict comparison below keeps the earlier preset on a tie.
        int64_t d = std::llabs((int64_t)h - hudpresets[i].height) + std::llabs((int64_t)w - hudpresets[i].width);
        if (bestd < 0 || d < bestd) {
            best = i;
            bestd = d;
        }
    }
    return best;
}

// Presets are settled for all layers first, because the layout functions read them through
// take_preset_size.
void hud_update_layouts() {
    const int32_t last = hudpresetcount > 0 ? hudpresetcount - 1 : 0;
    for (const layerref& r : layers) {
        if (*r.width <= screenwidth && *r.height <= screenheight && resolutioncontrol != 0) {
            // A preset already in range is kept; the nearest one is looked up only for an unset or
            // outdated index.
            if (*r.preset < 0 || *r.preset > last) *r.preset = hud_nearest_preset(*r.width, *r.height);
        } else {
            *r.preset = last;
        }
    }
    hud_layout_status_bar();
    hud_layout_crosshair();
    hud_layout_frag_bar();
    hud_layout_messages();
    hud_layout_menu();
}

void hud_layout_status_bar() {
    int32_t w, h;
    take_preset_size(LAYER_STATUSBAR, &w, &h);
    statusbarleft = (screenwidth - w) / 2;
    statusbarright = statusbarleft + w;
    // For a height of 480 this is 82 pixels above the bottom edge.
    statusbartop = screenheight - round_div((int64_t)h * 34, 200);   // the bar is 34 design rows high
    statusbarxoff = div64((int64_t)statusbarleft * 320 * 65536, screenwidth);
    // The bar sits at the bottom, so the whole spare height goes above it, not half as in
    // centred_layout.
    statusbaryoff = div64((int64_t)(screenheight - h) * 200 * 65536, screenheight);
    statusbarscale = div64((int64_t)h * 65536, screenheight);
}

void hud_layout_crosshair() {
    int32_t w, h;
    take_preset_size(LAYER_CROSSHAIR, &w, &h);
    crosshairscale = div64((int64_t)h * 65536, screenheight);
}

void hud_layout_frag_bar() {
    // Rows follow the highest player number, not the number of players, so a gap in the list still
    // leaves room for the last one.
    const int32_t m = hud_highest_player();
    const int preview = hud_frag_bar_preview();
    const bool narrow = preview == 2;
    const bool deathmatch = gameoptions.gameplayercount > 1 && gameoptions.matchmode != 1;
    if (gameoptions.screensize <= 0 || (!deathmatch && !preview)) {
        fragbarrows = 0;
    } else if (m >= 1 || preview) {
        fragbarrows = 8;
        // One row of 8 holds four players: highest number 3 gives 8, 4 gives 16, 8 gives 24 and 12
        // gives 32.
        if (m >= 4 || narrow) {
            fragbarrows = 16;
            if (m >= 8) fragbarrows = m >= 12 ? 32 : 24;
        }
    }
    // A highest number of 9 needs 24 rows, which become 16 here; 5 needs 16, which become 8.
    if (fragbarlayout) {
        // two bars side by side each hold two rows of players
        if (fragbarrows > 16) fragbarrows = 16;
        else if (fragbarrows > 8) fragbarrows = 8;
    }
    int32_t w, h;
    take_preset_size(LAYER_FRAGBAR, &w, &h);
    // Clears the setting itself, as draw_small_text_layered reads the same variable to choose a
    // bar.
    if (fragbarlayout && 2 * w > screenwidth) fragbarlayout = 0;
    // Up to four players fit one bar, so the second appears from player number 4 on, or in the
    // layout preview.
    const int32_t n = (m >= 4 || narrow) ? fragbarlayout + 1 : 1;
    fragbarleft = (screenwidth - n * w) / 2;
    fragbarright = fragbarleft + n * w;
    fragbarbottom = round_div((int64_t)h * fragbarrows, 200);
    fragbarxoff = div64((int64_t)fragbarleft * 320 * 65536, screenwidth);
    fragbarscale = div64((int64_t)h * 65536, screenheight);
}

void hud_layout_messages() { centred_layout(LAYER_MESSAGES, &messagesxoff, &messagesyoff, &messagesscale); }
void hud_layout_menu() { centred_layout(LAYER_MENU, &menuxoff, &menuyoff, &menuscale); }

// ---- mappings ----
int32_t hud_status_bar_x(int32_t x) {
    // At screen size 4 the offset is left out, which puts the bar at the left edge;
    // hud_patch_status_bar follows the same rule.
    return scale_design(x, statusbarwidth, screenwidth) + (gameoptions.screensize == 4 ? 0 : statusbarxoff);
}

int32_t hud_status_bar_y(int32_t y) {
    if (statusbarheight == screenheight) return (int32_t)((int64_t)(int16_t)y << 16);
    return scale_design(y, statusbarheight, screenheight) + statusbaryoff;
}

// The offset keeps the centre in place: at half size 160 maps to 80 + 80 = 160.
int32_t hud_menu_x(int32_t x) { return scale_design(x, menuwidth, screenwidth) + menuxoff; }
int32_t hud_menu_y(int32_t y) { return scale_design(y, menuheight, screenheight) + menuyoff; }

int32_t hud_messages_x(int32_t x, char anchor) {
    int32_t t = scale_design(x, messageswidth, screenwidth);
    if (anchor == 'L') return t;
    // Twice the centring offset is the full spare width: at half size 320 maps to 160 + 160, the
    // right screen edge.
    if (anchor == 'R') return t + 2 * messagesxoff;
    return t + messagesxoff;
}

int32_t hud_messages_y(int32_t y, char anchor) {
    const int64_t d = (int64_t)(int16_t)y << 16;
    switch (anchor) {
    case 'C':
        return scale_design(y, messagesheight, screenheight) + messagesyoff;
    case 'T': {
        // Top messages start below the frag bar, whose rows are scaled by its own height and not
        // by the messages' height.
        int32_t f = scale_design(fragbarrows, fragbarheight, screenheight);
        return f + scale_design(y, messagesheight, screenheight);
    }
    case 'B': {
        // Bottom messages are measured upward from the status bar's top, or from row 200 when
        // screensize is 0 or less. At full size y 190 lies 10 rows up, at 156 above the bar.
        const int32_t up = scale_design(200 - (int16_t)y, messagesheight, screenheight);
        if (gameoptions.extscreensize != 0 && gameoptions.screensize == 4) return (166 << 16) - up;
        const int32_t b = hud_status_bar_y(gameoptions.screensize > 0 ? 166 : 200);
        return b - up;
    }
    default:
        return (int32_t)d;
    }
}

int32_t hud_frag_bar_x(int32_t x) { return scale_design(x, fragbarwidth, screenwidth) + fragbarxoff; }
// No offset is added, because the bar hangs from the top edge.
int32_t hud_frag_bar_y(int32_t y) { return scale_design(y, fragbarheight, screenheight); }

void hud_screen_clip(int32_t* cx1, int32_t* cy1, int32_t* cx2, int32_t* cy2) {
    *cx1 = 0;
    *cy1 = 0;
    *cx2 = screenwidth - 1;
    *cy2 = screenheight - 1;
}

// ---- status-bar backdrop ----
void hud_patch_status_bar(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Redraws part of the bar by drawing the whole backdrop tile with the clip set to the wanted
    // rectangle, given in 320 x 200 design units of the layer.
    const int32_t w = statusbarwidth, h = statusbarheight;
    const int32_t px1 = div64((int64_t)w * x1, 320), py1 = div64((int64_t)h * y1, 200);
    // The far edges round while the near ones truncate, so a fraction does not leave a gap. At
    // width 640, x 10 to 20 covers pixels 20 to 39 of the layer; the clip is inclusive, hence the
    // - 1 below.
    const int32_t px2 = round_div((int64_t)w * x2, 320), py2 = round_div((int64_t)h * y2, 200);
    const int32_t x = (w == screenwidth || gameoptions.screensize == 4) ? 0 : statusbarxoff;
    const int32_t y = h == screenheight ? 166 << 16 : div64((int64_t)166 * 65536 * h, screenheight) + statusbaryoff;
    // Moves the clip from layer to screen pixels: centred across, bottom-aligned down.
    const int32_t c = (screenwidth - w) / 2, r = screenheight - h;
    show_screen_sprite(x, y, statusbarscale, 0, TILE_STATUSBAR, 4, 0,
                       SS_DESIGNSPACE | SS_NOVIEWCLIP | SS_TOPLEFT | SS_OPAQUE | SS_PERMANENT |
                           hud_layer_aspect(LAYER_STATUSBAR),
                       px1 + c, py1 + r, px2 - 1 + c, py2 - 1 + r);
}

// The presets are handed over by address, so the display driver works on the variables themselves,
// not on a snapshot.
void hud_install_display_hooks() {
    display_hooks h{};
    h.layerpreset[LAYER_STATUSBAR] = &statusbarpreset;
    h.layerpreset[LAYER_CROSSHAIR] = &crosshairpreset;
    h.layerpreset[LAYER_FRAGBAR] = &fragbarpreset;
    h.layerpreset[LAYER_MESSAGES] = &messagespreset;
    h.layerpreset[LAYER_MENU] = &menupreset;
    h.hud_update_layouts = hud_update_layouts;
    h.apply_view_window_size = apply_view_window_size;
    h.console_open = hud_console_open;
    display_set_hooks(h);
}
