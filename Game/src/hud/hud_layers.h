// HUD layers: every shell picture is designed for 320 x 200 and drawn on one
// of five layers (status bar, crosshair, frag bar, messages, menu), each with a
// size of its own taken from the display driver's HUD presets. This module
// owns the layer sizes and presets, the layout numbers derived from them, the
// design-space mappings, the status-bar backdrop patch and the three fonts.
// Program state: the sizes live as long as the program (setup file); layouts
// are recomputed on every mode change. Layout is a few divisions; text is one
// screen sprite per glyph.
#pragma once
#include <cstdint>
#include <string_view>

// ---- layer state ----
enum hudlayer : int { LAYER_STATUSBAR, LAYER_CROSSHAIR, LAYER_FRAGBAR, LAYER_MESSAGES, LAYER_MENU, HUDLAYERS };

// Setup-file sizes (640 x 480 until the setup file says otherwise); a layout
// overwrites them with its preset's size, so the setup file writes back the sizes in force.
extern int32_t statusbarwidth, statusbarheight, crosshairwidth, crosshairheight, fragbarwidth, fragbarheight,
    messageswidth, messagesheight, menuwidth, menuheight;
// Indices into hudpresets; -1 not chosen yet (the setup file sets all five to -1).
extern int32_t statusbarpreset, crosshairpreset, fragbarpreset, messagespreset, menupreset;
// Derived: left/right/top/bottom in screen pixels, offsets 16.16 design units, scales 16.16 zooms.
extern int32_t statusbarleft, statusbarright, statusbartop, statusbarxoff, statusbaryoff, statusbarscale;
extern int32_t crosshairscale;
extern int32_t fragbarrows, fragbarbottom, fragbarleft, fragbarright, fragbarxoff, fragbarscale;
extern int32_t messagesxoff, messagesyoff, messagesscale;
extern int32_t menuxoff, menuyoff, menuscale;

// Settings kept by the setup file.
extern int32_t resolutioncontrol;   // 0 every layer follows the screen, 1 one preset for all, 2 one per layer
extern int32_t fragbarlayout;       // 0 one frag bar, 1 two side by side
extern int32_t hudbackground;       // 1 the status bar backdrop fills the screen's width

// Set by whatever changes the status bar or the view border, cleared by their redraws.
extern uint8_t redrawstatusbar, redrawborder;

// The HUD set-up screen shows the frag-bar preview on these rows.
inline constexpr int32_t MENU_HUDSETUP = 707;
inline constexpr int32_t HUDSETUP_ROW_FRAGLAYOUT = 2, HUDSETUP_ROW_FRAGSIZE = 5;

// ---- screen-sprite flags the HUD passes (layer bits above the engine's) ----
inline constexpr uint32_t HUD_MESSAGES_BOTTOM = 0x1000;   // big font: messages layer above the status bar
inline constexpr uint32_t HUD_MESSAGES_TOP = 0x2000;      // below the frag bar
inline constexpr uint32_t HUD_MESSAGES_CENTRE = 0x4000;
inline constexpr uint32_t HUD_MESSAGES_RIGHT = 0x8000;
inline constexpr uint32_t HUD_MESSAGES_LEFT = 0xC000;
inline constexpr uint32_t HUD_SMALL_STATUSBAR = 0x1000;   // small font layers
inline constexpr uint32_t HUD_SMALL_FRAGBAR = 0x2000;
inline constexpr uint32_t HUD_SMALL_MESSAGES = 0x4000;
inline constexpr uint32_t HUD_SMALL_MESSAGES_LEFT = 0x6000;

// Tiles.
inline constexpr int16_t TILE_STATUSBAR = 2462;
inline constexpr int16_t BIGFONT_BASE = 2789;     // + character code, 33..126
inline constexpr int16_t SMALLFONT_BASE = 3039;   // + upper-cased character code
inline constexpr int16_t MENUFONT_LETTERS = 2875, MENUFONT_DIGITS = 2882;

// ---- layout ----
void hud_update_layouts();
int32_t hud_nearest_preset(int32_t width, int32_t height);
void hud_layout_status_bar();
void hud_layout_crosshair();
void hud_layout_frag_bar();
void hud_layout_messages();
void hud_layout_menu();
// The preset's aspect flag (256 or 512) of a layer; 0 without a valid preset.
uint32_t hud_layer_aspect(hudlayer layer);
// The frag-bar preview of the HUD set-up screen: 0 none, 1 wide, 2 narrow (layout row).
int hud_frag_bar_preview();
// The menu is open for the local player (mode bit 0x01).
bool hud_menu_open();

// ---- mappings from design coordinates to 16.16 screen-sprite coordinates ----
int32_t hud_status_bar_x(int32_t x);   // with the offset left out at screen size 4
int32_t hud_status_bar_y(int32_t y);
int32_t hud_menu_x(int32_t x);
int32_t hud_menu_y(int32_t y);
int32_t hud_messages_x(int32_t x, char anchor);   // 'L', 'R', else centred
int32_t hud_messages_y(int32_t y, char anchor);   // 'B', 'C', 'T'
int32_t hud_frag_bar_x(int32_t x);
int32_t hud_frag_bar_y(int32_t y);

// ---- drawing ----
// Redraws the status-bar backdrop inside the design rectangle (x2, y2 exclusive).
void hud_patch_status_bar(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The whole screen as a clip rectangle.
void hud_screen_clip(int32_t* cx1, int32_t* cy1, int32_t* cx2, int32_t* cy2);

// Fonts; each returns the design x after the text.
int32_t draw_big_text_layered(int32_t x, int32_t y, std::string_view text, int32_t shade, uint32_t flags);
int32_t draw_big_text(int32_t x, int32_t y, std::string_view text, int32_t shade, uint8_t palette);
int32_t draw_small_text_layered(int32_t x, int32_t y, std::string_view text, uint8_t palette, uint32_t flags);
int32_t draw_small_text_shaded(int32_t x, int32_t y, std::string_view text, int32_t shade, uint8_t palette,
                               uint32_t flags);
int32_t draw_menu_text(int32_t x, int32_t y, uint8_t palette, std::string_view text);
// The menu font's glyph of a character, -1 for none.
int16_t menu_font_tile(char c);

// The display driver's calls into the HUD: the five preset indices and the
// re-layout after every mode change (the console hook answers through hudhooks).
void hud_install_display_hooks();
// Program start values (sizes 640 x 480, presets -1, derived values 0).
void hud_reset_layers();
