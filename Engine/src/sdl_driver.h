// SDL 1.2 display driver: start-up, video modes and the three size lists
// (sdl_driver_modes.cpp), frame presentation, palette and frame cap
// (sdl_driver_present.cpp), events, keyboard layer, mouse and joystick
// (sdl_driver_input.cpp). The polled 120 Hz clock lives in timer.h.
// Called by the shell's start-up and frame loop, the menus and the engine.
#pragma once
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <span>

#include "render/render.h"   // drawtarget, bytesperline, rowoffsets, set_render_frame

struct SDL_Surface;
union SDL_Event;
struct _SDL_Joystick;

// ---- limits ------------------------------------------------------------------
inline constexpr int32_t MAXVALIDMODES = 256;
inline constexpr int32_t MAXMENUMODES = 128;
inline constexpr int32_t MAXHUDPRESETS = 32;
inline constexpr int32_t MINSCREENWIDTH = 320, MAXSCREENWIDTH = 4096;
inline constexpr int32_t MINSCREENHEIGHT = 200, MAXSCREENHEIGHT = 2160;
inline constexpr int32_t KEYSYMCOUNT = 323;   // SDLK_LAST of SDL 1.2
inline constexpr uint32_t SDLMODE_HWPALETTE = 0x20000000u;
inline constexpr uint32_t SDLMODE_FULLSCREEN = 0x80000000u;
inline constexpr int32_t VIDEOMODE_3D = 200;   // `videomodemarker` once a mode is fully set

// ---- records -------------------------------------------------------------------
// In-memory only (built per mode, never stored).
struct hudpresetrec {
    int32_t width;
    int32_t height;
    int16_t kind;    // 256 classic 320 x 200 HUD, 512 every 4:3 and native preset
    char name[64];
};
struct menumoderec {
    int32_t width;
    int32_t height;
    int16_t aspectclass;   // 1024 5:4, 512 4:3, 256 16:10, 2048 wider
    int32_t usable;
    char name[64];
};

// ---- driver state (program lifetime) ---------------------------------------------
extern SDL_Surface* screensurface;   // null until a mode is set and after close_video
extern int32_t fullscreen;           // setup file "Fullscreen"; initial 1
extern uint32_t sdlmodeflags;
extern int32_t transportmode;        // 0 UDP, 1 ENet ("-netmode_stable")
extern FILE* driverlogfile;          // STRUX_SDLDEBUG; null when unset
extern int32_t hallofmirrors;        // STRUX_HALLOFMIRRORS is set
extern int32_t desktopwidth, desktopheight;
extern int32_t validmodecnt;
extern int32_t validmodewidth[MAXVALIDMODES], validmodeheight[MAXVALIDMODES];
extern menumoderec menumodes[MAXMENUMODES];
extern int32_t menumodecount;
extern hudpresetrec hudpresets[MAXHUDPRESETS];
extern int32_t hudpresetcount;
extern int32_t keysymscancodes[KEYSYMCOUNT];

// ---- the engine's frame (reset by every mode set) -----------------------------------
// `frameplace` is the screen surface's pixels. Every new surface is bound to
// the renderer with set_render_frame, which points `drawtarget`, `bytesperline`
// (the pitch, which may exceed the width) and `rowoffsets` at it.
extern uint8_t* frameplace;
extern int32_t screenwidth, screenheight;
extern int32_t videomodemarker;   // surface height after a new surface, VIDEOMODE_3D once set up
extern int32_t videomodekind;     // 1 linear frame of the surface's size; 2 and 6 force 320 x 200

// ---- calls into other modules ---------------------------------------------------
// A mode change re-lays the HUD and the view; the game installs these entry
// points (the engine cannot call the game). A null member is skipped.
struct display_hooks {
    int32_t* layerpreset[5];                     // statusbar, crosshair, fragbar, messages, menu preset
    void (*hud_update_layouts)();
    void (*apply_view_window_size)();
    int (*console_open)();                       // the in-game console is open
};
void display_set_hooks(const display_hooks& hooks);
void display_reset_hooks();
const display_hooks& display_get_hooks();   // the entry points in force
int display_console_open();   // through the hook; 0 without one
// Test seam: replaces SDL_SetVideoMode (null restores it).
using display_setmode_fn = SDL_Surface* (*)(int width, int height, int bpp, uint32_t flags);
void display_set_setmode_hook(display_setmode_fn fn);

// ---- start-up, modes and size lists ---------------------------------------------
void driver_startup(int argc, char** argv);
int32_t change_video_mode(int32_t width, int32_t height);
void flip_fullscreen_mode();
void make_mode_lists();
void make_hud_preset_list();
void init_new_res_vars();
void close_video();
[[gnu::format(printf, 1, 2)]] void driver_log(const char* fmt, ...);
void log_video_surface_info();

// The list builders on explicit inputs (make_mode_lists feeds them from SDL).
struct modesize {
    int32_t width, height;
};
// Valid list: `physical` is SDL's full-screen list; `anysize` when SDL gave none
// or answered that any size will do. Reads STRUX_USERSCREENRES and
// STRUX_MAXSCREENRES through the two strings (null = unset).
void make_valid_mode_list(std::span<const modesize> physical, bool anysize, int32_t deskw,
                          int32_t deskh, const char* userres, const char* maxres);
void make_menu_mode_list(int32_t isfullscreen, int32_t deskw, int32_t deskh);
void make_hud_preset_list_for(int32_t width, int32_t height);
// "WxH", decimal, both sides above 1, nothing after the height. 0 ok, -1 bogus.
int parse_screen_res(const char* text, int32_t* width, int32_t* height);
int16_t menu_aspect_class(int32_t width, int32_t height);
const char* menu_aspect_name(int32_t width, int32_t height);
// Index of the usable menu entry nearest to w x h (or the desktop entry in full
// screen); -1 for an empty list.
int32_t menu_substitute_mode(int32_t width, int32_t height, int32_t isfullscreen);
void build_keysym_scancodes();

// ---- presentation, palette, frame cap ---------------------------------------------
extern int32_t maxfps;               // 0 off, else 15..1000
extern int64_t framedeadline;        // counter value of the next frame; 0 = not set
extern uint8_t hallofmirrorscolour;
extern int32_t framespersecondcount; // frames shown since the last mode set
// 256 entries {blue, green, red, pad}, colour values 0..63.
void upload_palette(const uint8_t* palette);
void set_frame_rate_limit(int32_t fps);
void present_frame();

// ---- events, keyboard, mouse, joystick -------------------------------------------
extern uint8_t lastrawscancode;
extern uint8_t extendedprefix;
extern uint8_t keystate[128];
extern uint8_t lastscancode;
extern uint8_t anykeyflag;
extern int32_t shiftreturnheld;
extern uint16_t mousebuttons;   // bit0 left, 1 right, 2 middle, 3 wheel up, 4 wheel down, 5..14 buttons 6..15
extern int32_t mousedx, mousedy;
extern uint8_t mouseready;
extern _SDL_Joystick* joystickhandle;   // the opened stick, read by the input layer; null when none
extern int32_t inputgrabbed;    // the driver's own record of the grab (SDL's query is unreliable)
extern uint8_t scancodeascii[128], scancodeasciishift[128];
extern uint8_t extendedkeymap[128];
// Presses the tic sampler has not seen: the key (or button) went down and up
// again since it last read, and the game did not clear it. The sampler reads
// them as held once, then calls clear_input_taps.
extern uint8_t keytapped[128];
// Whether `key` went down since the last take_key_press of it (or the last
// clear_key_states), however soon another reader cleared its `keystate`;
// the record is cleared.
bool take_key_press(uint8_t key);
extern uint16_t mousebuttonstapped;
// The mouse buttons tapped since the last call, cleared: the input layer's
// read of the mouse takes them (a button down now counts as seen).
uint16_t take_mouse_button_taps();
extern uint32_t joybuttonpresses;   // joystick buttons 0..31 pressed since the input layer's last poll
inline constexpr int32_t JOYHATPRESSES = 6;   // the hats the input layer reads
extern uint8_t joyhatpresses[JOYHATPRESSES];   // hat direction bits pressed since then
struct keynamerec {
    const char* name;
    uint8_t key;
};
extern const keynamerec keynames[];   // ended by a null name

// Key and button presses are latched: a key that goes down stays down in
// `keystate` until a whole read window (pump_sdl_events to pump_sdl_events)
// has passed, however soon it is released; see sdl_driver_input.cpp.
// pump_sdl_events starts a new window: the frame's end (present_frame) and
// every wait loop's pass. Readers inside a frame (the tic sampler, text entry,
// a menu's own check) fetch with pump_sdl_events_in_frame, which never
// releases a press the frame's other readers have not had a chance to see.
int pump_sdl_events();
int pump_sdl_events_in_frame();
void clear_input_taps();   // the tic sampler has read the keys
int process_one_event(const SDL_Event& event);
void apply_key_scancode();
uint8_t wait_for_key_ascii();
void poll_and_clear_keys();
void clear_key_states();
// The keys down now forgotten (states, taps, the typed-key flag); the key
// changes still waiting in the latch, typed after them, are kept.
void clear_keys_down();
const char* key_name_for_scancode(int32_t key);
void init_keyboard_tables();
int capture_mouse();
// Takes the mouse (pointer hidden) or frees it (pointer shown); no-op without SDL video.
void set_input_grab(int on);
void open_joystick();
void close_joystick();
// The stick chosen among `names`: the last equal to `wanted`, else 0.
int32_t choose_joystick(std::span<const char* const> names, const char* wanted);
