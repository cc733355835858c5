// Display start-up and video modes: environment, SDL video driver choice, the
// "STRUXSDL: " log, the keysym table, the valid/menu/HUD size lists, mode sets
// with their fallbacks, and re-pointing the engine at a new frame.
// Called by the shell's start-up, the video menu, Alt+Enter and the engine's video entry.
#include "sdl_driver.h"

#include <SDL/SDL.h>

#include <cassert>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <utility>

#include "cache1d.h"
#include "engine_hooks.h"
#include "platform/platform.h"
#include "tables.h"
#include "timer.h"

// SDL owns this surface, so nothing here frees it. It is set and cleared together with
// `frameplace`, which points into its pixels; both are null after a failed mode set and after
// close_video.
SDL_Surface* screensurface = nullptr;
int32_t fullscreen = 1;
// Flags of the current mode request. change_video_mode rebuilds them from `fullscreen`, but keeps
// the previous value first so that it can restore the old mode.
uint32_t sdlmodeflags = SDLMODE_HWPALETTE | SDLMODE_FULLSCREEN;
int32_t transportmode = 0;
FILE* driverlogfile = nullptr;
int32_t hallofmirrors = 0;
int32_t desktopwidth = 0, desktopheight = 0;
int32_t validmodecnt = 0;
// Only the first `validmodecnt` entries hold modes; after make_valid_mode_list they are unique and
// sorted by width, then height.
int32_t validmodewidth[MAXVALIDMODES], validmodeheight[MAXVALIDMODES];
menumoderec menumodes[MAXMENUMODES];
int32_t menumodecount = 0;
hudpresetrec hudpresets[MAXHUDPRESETS];
int32_t hudpresetcount = 0;
// Indexed by SDL keysym. Zero means the key has no scan code here; extended keys carry 0xE0 in the
// high byte.
int32_t keysymscancodes[KEYSYMCOUNT];

uint8_t* frameplace = nullptr;
// The size the engine draws at, which is not always the surface size: init_new_res_vars forces 320
// x 200 for video mode kinds 2 and 6.
int32_t screenwidth = 0, screenheight = 0;
int32_t videomodemarker = 0;
int32_t videomodekind = 1;

namespace {
// `sdlmodeflags` is filled from the engine's names at start and from SDL's names later, so the two
// sets of values must be the same.
static_assert(SDLMODE_HWPALETTE == SDL_HWPALETTE && SDLMODE_FULLSCREEN == SDL_FULLSCREEN);
// Keeps `keysymscancodes` large enough to be indexed by every keysym below SDLK_LAST.
static_assert(KEYSYMCOUNT == SDLK_LAST);
static_assert(MAXSCREENWIDTH <= MAXXDIM && MAXSCREENHEIGHT <= MAXYDIM, "the renderer's tables hold every mode");

constexpr const char* windowcaptiontext = "Vask Torvo 3D";
constexpr const char* windowiconcaptiontext = "Vask3D";

// Heap copies owned here; driver_startup frees and remakes them on each call.
char* windowcaption = nullptr;
char* windowiconcaption = nullptr;
int32_t windowiconset = 0;
// Once set it stays set, even across close_video, so the valid list and its two environment
// variables are read once per run.
int32_t validlistbuilt = 0;
int32_t desktopfound = 0;
int16_t validmodefirstpos[MAXVALIDMODES];   // list position each mode entered at; moves with it
int savedargc = 0;
char** savedargv = nullptr;
int32_t randomseeded = 0;

// Starts with every hook null, so each use tests its pointer before calling or writing through it.
display_hooks hooks{};
display_setmode_fn setmodehook = nullptr;

// Candidate window sizes. make_menu_mode_list offers those strictly smaller than the desktop and
// sorts the result, so the order here carries no meaning.
constexpr modesize windowedsizes[] = {{640, 480},   {800, 600},   {960, 540},   {1024, 768},
                                      {1280, 720},  {1280, 800},  {1280, 960},  {1366, 768},
                                      {1440, 900},  {1600, 900},  {1600, 1200}, {1680, 1050},
                                      {1920, 1080}, {1920, 1200}, {2560, 1440}};
static_assert(std::size(windowedsizes) == 15);
// Tried from first to last when nothing else works, so the order matters: the largest window that
// can be opened wins.
constexpr modesize windowedfallbacks[] = {{1280, 720}, {1024, 768}, {800, 600}, {640, 480}};
// All are exactly 4:3 except 2132 x 1600. On a 2560 x 1600 screen the computed full-height preset
// is 2133 x 1600, so both appear in the preset list.
constexpr modesize hudsizes43[] = {{320, 240},   {400, 300},   {512, 384},   {640, 480},
                                   {800, 600},   {960, 720},   {1024, 768},  {1152, 864},
                                   {1200, 900},  {1280, 960},  {1400, 1050}, {1440, 1080},
                                   {1600, 1200}, {1920, 1440}, {2048, 1536}, {2132, 1600},
                                   {2880, 2160}};
static_assert(std::size(hudsizes43) == 17);

// The last test, w >= h, turns away portrait sizes even when both sides are within range.
bool size_within_limits(int32_t w, int32_t h) {
    return w >= MINSCREENWIDTH && w <= MAXSCREENWIDTH && h >= MINSCREENHEIGHT &&
           h <= MAXSCREENHEIGHT && w >= h;
}

// Every mode set goes through here and asks for 8 bits per pixel, as the engine writes palette
// indices straight into the surface. An installed hook replaces the SDL call completely.
SDL_Surface* set_video_mode(int w, int h, uint32_t flags) {
    if (setmodehook) return setmodehook(w, h, 8, flags);
    return SDL_SetVideoMode(w, h, 8, flags);
}

// The caller owns the result and releases it with free(). Returns null when memory runs out.
char* heap_copy(const char* s) {
    size_t n = strlen(s) + 1;
    char* p = static_cast<char*>(malloc(n));
    if (p) memcpy(p, s, n);
    return p;
}

// ---- window icon ------------------------------------------------------------
// A 32 x 32 8-bit BMP built in memory: a ring in the game's colours on colour 0,
// which the colour key makes transparent. 2102 bytes plus one spare.
constexpr int ICONSIZE = 32;
constexpr size_t ICONBMPBYTES = 14 + 40 + 256 * 4 + ICONSIZE * ICONSIZE;
uint8_t iconbmp[ICONBMPBYTES + 1];

// Writes the low byte first whatever the host's byte order, because BMP header fields are
// little-endian.
void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, v);
    put16(p + 2, v >> 16);
}

// Fills in only the non-zero header fields; the memset supplies the rest, including the unused
// palette entries and the fourth byte of each colour.
void build_icon_bmp() {
    uint8_t* p = iconbmp;
    memset(p, 0, sizeof iconbmp);
    p[0] = 'B';
    p[1] = 'M';
    put32(p + 2, ICONBMPBYTES);
    // Offset of the pixel data: 14 + 40 + 1024 = 1078, just past the file header, info header and
    // palette.
    put32(p + 10, 14 + 40 + 256 * 4);
    put32(p + 14, 40);
    put32(p + 18, ICONSIZE);
    // A positive height means the rows are stored bottom-up. The ring is symmetric top to bottom,
    // so writing them top-down below gives the same picture.
    put32(p + 22, ICONSIZE);
    put16(p + 26, 1);
    put16(p + 28, 8);
    put32(p + 34, ICONSIZE * ICONSIZE);
    put32(p + 46, 256);
    uint8_t* pal = p + 54;
    const uint8_t colours[4][3] = {{0, 0, 0}, {40, 40, 200}, {230, 150, 30}, {250, 240, 220}};
    for (int i = 0; i < 4; i++) {
        // BMP palette entries are stored as blue, green, red, while the table above is red, green,
        // blue; hence the reversed indices.
        pal[i * 4 + 0] = colours[i][2];
        pal[i * 4 + 1] = colours[i][1];
        pal[i * 4 + 2] = colours[i][0];
    }
    uint8_t* pix = pal + 256 * 4;
    for (int y = 0; y < ICONSIZE; y++)
        for (int x = 0; x < ICONSIZE; x++) {
            // Coordinates are doubled so that the centre can lie between pixels 15 and 16.
            // Distances are therefore in half pixels: the limit of 30 is a radius of 15 pixels.
            int dx = 2 * x - 31, dy = 2 * y - 31, d = dx * dx + dy * dy;
            uint8_t c = 0;
            // Examples on row 15, where dy is -1: x = 15 gives d = 2, the centre colour 3; x = 28
            // gives d = 626, the outer band 1; x = 31 gives d = 962, outside the ring and so
            // transparent.
            if (d < 30 * 30) c = d > 20 * 20 ? 1 : (d < 8 * 8 ? 3 : 2);
            pix[y * ICONSIZE + x] = c;
        }
}

// SDL wants the icon before the first video mode is set, which is why change_video_mode calls this
// before anything else.
void set_window_icon() {
    if (windowiconset) return;
    build_icon_bmp();
    // SDL reads from `iconbmp` in place, so the buffer has to stay valid until the BMP has been
    // loaded.
    SDL_RWops* rw = SDL_RWFromMem(iconbmp, int(ICONBMPBYTES));
    // The second argument makes SDL close `rw` itself, also when loading fails, so there is no
    // separate close.
    SDL_Surface* icon = rw ? SDL_LoadBMP_RW(rw, 1) : nullptr;
    if (icon) {
        SDL_SetColorKey(icon, SDL_SRCCOLORKEY, 0);
        SDL_WM_SetIcon(icon, nullptr);
        SDL_FreeSurface(icon);
    }
    // Set even when the icon could not be made: a missing icon is not worth a retry at every mode
    // change.
    windowiconset = 1;
}

// ---- valid list -----------------------------------------------------------------
void add_valid_mode(int32_t w, int32_t h, const char* what) {
    // A full list or an unsuitable size is skipped silently. Duplicates are let in here and
    // removed later by apply_resolution_ceiling.
    if (validmodecnt >= MAXVALIDMODES || !size_within_limits(w, h)) return;
    validmodewidth[validmodecnt] = w;
    validmodeheight[validmodecnt] = h;
    validmodefirstpos[validmodecnt] = int16_t(validmodecnt);
    validmodecnt++;
    driver_log("Adding %s resolution (%dx%d).", what, w, h);
}

// Closes the gap by moving later entries down, so a caller looping over the list must look at
// index `i` again instead of advancing. The log line comes first because the shift overwrites the
// entry.
void remove_valid_mode(int32_t i, const char* why) {
    driver_log("Removing resolution #%d, %dx%d [%s].", i, validmodewidth[i], validmodeheight[i], why);
    for (int32_t j = i; j + 1 < validmodecnt; j++) {
        validmodewidth[j] = validmodewidth[j + 1];
        validmodeheight[j] = validmodeheight[j + 1];
        validmodefirstpos[j] = validmodefirstpos[j + 1];
    }
    validmodecnt--;
}

// Works in three passes: drop modes above the ceiling, drop duplicates, then sort. A null `maxres`
// leaves the engine's own limits as the ceiling.
void apply_resolution_ceiling(const char* maxres) {
    int32_t cw = MAXSCREENWIDTH, ch = MAXSCREENHEIGHT;
    if (maxres && parse_screen_res(maxres, &cw, &ch) != 0) {
        driver_log("User's resolution ceiling [%s] is bogus!", maxres);
        cw = MAXSCREENWIDTH;
        ch = MAXSCREENHEIGHT;
    }
    driver_log("Setting resolution ceiling to (%ldx%ld).", long(cw), long(ch));
    for (int32_t i = 0; i < validmodecnt;) {
        // Either side over the limit is enough: a ceiling of 1280x720 removes 1280x1024 although
        // its width fits.
        if (validmodewidth[i] > cw || validmodeheight[i] > ch)
            remove_valid_mode(i, "above resolution ceiling");
        else
            i++;
    }
    // The earlier of two equal modes survives, so a desktop size that SDL also listed stays as the
    // physical entry.
    for (int32_t i = 0; i < validmodecnt; i++)
        for (int32_t j = i + 1; j < validmodecnt;) {
            if (validmodewidth[j] == validmodewidth[i] && validmodeheight[j] == validmodeheight[i])
                remove_valid_mode(j, "duplicate");
            else
                j++;
        }
    // stable exchange sort by width, then height
    for (int32_t i = 1; i < validmodecnt; i++)
        for (int32_t j = i; j > 0; j--) {
            // Swaps only when strictly greater, which keeps the sort stable. 1280x720 goes before
            // 1280x800, and both go before 1366x768.
            bool greater = validmodewidth[j - 1] > validmodewidth[j] ||
                           (validmodewidth[j - 1] == validmodewidth[j] &&
                            validmodeheight[j - 1] > validmodeheight[j]);
            if (!greater) break;
            std::swap(validmodewidth[j - 1], validmodewidth[j]);
            std::swap(validmodeheight[j - 1], validmodeheight[j]);
            std::swap(validmodefirstpos[j - 1], validmodefirstpos[j]);
        }
}

void log_final_mode_list() {
    if (!driverlogfile) return;
    char text[256];
    size_t used = 0;
    text[0] = 0;
    for (int32_t i = 0; i < validmodecnt; i++) {
        char one[32];
        int n = snprintf(one, sizeof one, " (%ldx%ld)", long(validmodewidth[i]), long(validmodeheight[i]));
        // Stops at 251 characters so that " ..." and the terminating zero still fit: 251 + 4 + 1 =
        // 256.
        if (used + size_t(n) > 255 - 4) {
            snprintf(text + used, sizeof text - used, " ...");
            break;
        }
        memcpy(text + used, one, size_t(n) + 1);
        used += size_t(n);
    }
    driver_log("Final sorted modelist:%s", text);
}

// ---- menu list ---------------------------------------------------------------------
void add_menu_resolution(int32_t w, int32_t h, int32_t deskw, int32_t deskh) {
    if (menumodecount >= MAXMENUMODES || !size_within_limits(w, h)) return;
    // Needed for the windowed menu, where the valid list and `windowedsizes` can both supply the
    // same size.
    for (int32_t i = 0; i < menumodecount; i++)
        if (menumodes[i].width == w && menumodes[i].height == h) return;
    menumoderec& m = menumodes[menumodecount++];
    m.width = w;
    m.height = h;
    m.aspectclass = menu_aspect_class(w, h);
    m.usable = 1;
    if (w == deskw && h == deskh)
        snprintf(m.name, sizeof m.name, "%s (NATIVE)", menu_aspect_name(w, h));
    else
        snprintf(m.name, sizeof m.name, "%s", menu_aspect_name(w, h));
}

// ---- HUD presets -------------------------------------------------------------------
void add_hud_mode(int32_t w, int32_t h, int16_t kind, const char* name, int32_t sw, int32_t sh) {
    // A preset must be at least 320 x 200 and fit on the screen of sw x sh; anything else is
    // dropped without a message.
    if (hudpresetcount >= MAXHUDPRESETS || w < 320 || h < 200 || w > sw || h > sh) return;
    // The first entry of a given size keeps its name. On a 1920x1080 screen 1440x1080 comes from
    // the fixed list, so the later full-height entry of the same size is dropped.
    for (int32_t i = 0; i < hudpresetcount; i++)
        if (hudpresets[i].width == w && hudpresets[i].height == h) return;
    hudpresetrec& p = hudpresets[hudpresetcount++];
    p.width = w;
    p.height = h;
    p.kind = kind;
    snprintf(p.name, sizeof p.name, "%s", name);
}

// Index of the entry nearest to w x h by |dw| + |dh| (the first of equals) among
// those `take` accepts; -1 when none.
template <class rec, class pred>
int32_t nearest_size(const rec* list, int32_t count, int32_t w, int32_t h, pred take) {
    int32_t best = -1;
    int64_t bestd = 0;
    for (int32_t i = 0; i < count; i++) {
        if (!take(list[i])) continue;
        // Worked out in 64 bits so that extreme sizes cannot overflow the differences or their
        // sum.
        int64_t d = std::abs(int64_t(list[i].width) - w) + std::abs(int64_t(list[i].height) - h);
        if (best < 0 || d < bestd) {
            best = i;
            bestd = d;
        }
    }
    return best;
}

// Accepts every preset, so -1 comes back only when the preset list is empty.
int32_t nearest_hud_preset(int32_t w, int32_t h) {
    return nearest_size(hudpresets, hudpresetcount, w, h, [](const hudpresetrec&) { return true; });
}

void find_desktop_size() {
    // Must run before the first mode set and then never again, as SDL would afterwards report the
    // game's own mode as the current size.
    if (desktopfound) return;
    desktopfound = 1;
    // SDL reports the desktop mode as its current size until the first mode is set.
    const SDL_VideoInfo* vi = SDL_GetVideoInfo();
    int32_t w = vi ? vi->current_w : 0, h = vi ? vi->current_h : 0;
    // Also covers a driver that reports no usable size at all, so later comparisons with the
    // desktop have something sensible to work on.
    if (w < 320 || h < 200) {
        w = 640;
        h = 480;
    }
    desktopwidth = w;
    desktopheight = h;
}

const char* mode_kind_name(int32_t isfullscreen) { return isfullscreen ? "fullscreen" : "windowed"; }

// Steps after a surface exists (new, restored or fallback).
void finish_mode_set(bool restorepath, const modesize* remembered) {
    // `restorepath` rebuilds the menu list after the old mode came back; `remembered` is either
    // null or five preset sizes taken before the change.
    log_video_surface_info();
    // Has to come before the HUD list is made, since that list is built from the `screenwidth` and
    // `screenheight` set here.
    init_new_res_vars();
    if (restorepath) make_mode_lists();
    make_hud_preset_list();
    if (remembered)
        for (int i = 0; i < 5; i++) {
            // Preset indices mean something else in the rebuilt list, so each layer is matched
            // again by size. Going from 1920x1080 to 800x600, a layer that used 1440x1080 lands on
            // 800x600, the nearest preset left.
            int32_t p = nearest_hud_preset(remembered[i].width, remembered[i].height);
            if (p >= 0 && hooks.layerpreset[i]) *hooks.layerpreset[i] = p;
        }
    // Called after the layer indices are corrected, so that layouts are not computed from stale
    // ones.
    if (hooks.hud_update_layouts) hooks.hud_update_layouts();
    // Replaces the surface height that init_new_res_vars stored in the marker.
    videomodemarker = VIDEOMODE_3D;
    framedeadline = 0;
    framespersecondcount = 0;
}
}  // namespace

// The structure is copied, but the functions and the `layerpreset` integers it points to must stay
// valid until the hooks are replaced or reset.
void display_set_hooks(const display_hooks& h) { hooks = h; }
void display_reset_hooks() { hooks = display_hooks{}; }
const display_hooks& display_get_hooks() { return hooks; }
int display_console_open() { return hooks.console_open ? hooks.console_open() : 0; }
// Passing null goes back to the real SDL call.
void display_set_setmode_hook(display_setmode_fn fn) { setmodehook = fn; }

void driver_log(const char* fmt, ...) {
    // Leaves before any formatting, so log calls cost next to nothing when no log is open.
    if (!driverlogfile) return;
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    // Longer messages are cut at 1023 characters. The newline is added below, so callers leave it
    // out.
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    fprintf(driverlogfile, "STRUXSDL: %s\n", text);
    // Pushes each line out at once, so the log is complete up to the last message if the program
    // dies. Standard output needs this, as driver_startup turns off buffering only for a log file.
    fflush(driverlogfile);
}

// Accepts exactly digits, `x` or `X`, digits: "1024x768" passes, while "1024 x 768", "-640x480"
// and "1024x768x8" fail. Returns 0 on success and -1 on failure, and writes the outputs only on
// success, so callers can preload defaults.
int parse_screen_res(const char* text, int32_t* width, int32_t* height) {
    if (!text) return -1;
    int32_t v[2] = {0, 0};
    const char* p = text;
    for (int side = 0; side < 2; side++) {
        if (*p < '0' || *p > '9') return -1;
        int64_t n = 0;
        while (*p >= '0' && *p <= '9') {
            n = n * 10 + (*p++ - '0');
            // Checked after every digit, so `n` is at most INT32_MAX before the next
            // multiplication and the 64-bit value cannot overflow.
            if (n > INT32_MAX) return -1;
        }
        // Sizes of 0 and 1 are refused here; the engine's real limits are applied later by
        // add_valid_mode.
        if (n <= 1) return -1;
        v[side] = int32_t(n);
        if (side == 0) {
            if (*p != 'x' && *p != 'X') return -1;
            p++;
        }
    }
    if (*p != 0) return -1;
    *width = v[0];
    *height = v[1];
    return 0;
}

// Classes come from the ratio in thousandths: 1280x1024 gives 1250 and class 1024, 1024x768 gives
// 1333 and 512, 1280x800 gives 1600 and 256, 1920x1080 gives 1777 and 2048. A height of zero
// counts as ratio 0.
int16_t menu_aspect_class(int32_t w, int32_t h) {
    int64_t r = h > 0 ? int64_t(w) * 1000 / h : 0;
    if (r <= 1290) return 1024;
    if (r <= 1460) return 512;
    if (r <= 1680) return 256;
    return 2048;
}

// The first three limits match menu_aspect_class and must be changed together with it. The widest
// class is split further here: 2560x1080 gives 2370 and is named 21:9, 3840x1080 gives 3555 and
// gets the last name.
const char* menu_aspect_name(int32_t w, int32_t h) {
    int64_t r = h > 0 ? int64_t(w) * 1000 / h : 0;
    if (r <= 1290) return "5:4 STANDARD RESOLUTION";
    if (r <= 1460) return "4:3 STANDARD RESOLUTION";
    if (r <= 1680) return "16:10 WIDESCREEN RESOLUTION";
    if (r <= 1950) return "16:9 WIDESCREEN RESOLUTION";
    if (r <= 2600) return "21:9 ULTRAWIDE RESOLUTION";
    return "SUPER-ULTRAWIDE RESOLUTION";
}

void make_valid_mode_list(std::span<const modesize> physical, bool anysize, int32_t deskw,
                          int32_t deskh, const char* userres, const char* maxres) {
    // Starts from an empty list and returns to kind 1, in which the engine draws at the surface's
    // own size.
    validmodecnt = 0;
    videomodekind = 1;
    if (anysize || physical.empty()) {
        driver_log("Couldn't get any physical resolutions.");
    } else {
        // `physical[0]` is reported as the highest because SDL lists modes from largest to
        // smallest.
        driver_log("Highest physical resolution is (%dx%d).", physical[0].width, physical[0].height);
        for (const modesize& m : physical) add_valid_mode(m.width, m.height, "physical");
    }
    // The desktop size goes in whether or not SDL named any modes, so a driver that accepts any
    // size still yields an entry if the limits allow it.
    add_valid_mode(deskw, deskh, "desktop");
    if (userres) {
        int32_t w, h;
        if (parse_screen_res(userres, &w, &h) == 0)
            add_valid_mode(w, h, "user defined");
        else
            driver_log("User defined resolution [%s] is bogus!", userres);
    }
    // Runs after all sources have been added, so the ceiling also binds the desktop and the user's
    // own resolution.
    apply_resolution_ceiling(maxres);
    log_final_mode_list();
}

// Fullscreen offers the valid list as it is. Windowed offers only sizes smaller than the desktop
// on both sides: with a 1920x1080 desktop 1680x1050 is listed, but 1600x1200 and 1920x1080 are
// not.
void make_menu_mode_list(int32_t isfullscreen, int32_t deskw, int32_t deskh) {
    menumodecount = 0;
    if (isfullscreen) {
        for (int32_t i = 0; i < validmodecnt; i++)
            add_menu_resolution(validmodewidth[i], validmodeheight[i], deskw, deskh);
    } else {
        for (int32_t i = 0; i < validmodecnt; i++)
            if (validmodewidth[i] < deskw && validmodeheight[i] < deskh)
                add_menu_resolution(validmodewidth[i], validmodeheight[i], deskw, deskh);
        for (const modesize& m : windowedsizes)
            if (m.width < deskw && m.height < deskh) add_menu_resolution(m.width, m.height, deskw, deskh);
        // On a desktop too small for any of the sizes, 640x480 is offered so that the windowed
        // menu still has a choice.
        if (menumodecount == 0) add_menu_resolution(640, 480, deskw, deskh);
    }
    // Insertion sort by width, then height; the windowed list needs it because its entries come
    // from two sources.
    for (int32_t i = 1; i < menumodecount; i++)
        for (int32_t j = i; j > 0; j--) {
            const menumoderec& a = menumodes[j - 1];
            const menumoderec& b = menumodes[j];
            if (a.width < b.width || (a.width == b.width && a.height <= b.height)) break;
            std::swap(menumodes[j - 1], menumodes[j]);
        }
}

void make_mode_lists() {
    // The valid list is built once, but the menu list below is rebuilt on every call because it
    // depends on `fullscreen`.
    if (!validlistbuilt) {
        find_desktop_size();
        const SDL_VideoInfo* vi = SDL_GetVideoInfo();
        SDL_PixelFormat* fmt = vi ? vi->vfmt : nullptr;
        // Asks for fullscreen modes even when running in a window, and tries the windowed flags
        // only if that gives nothing.
        SDL_Rect** list = SDL_ListModes(fmt, sdlmodeflags | SDL_FULLSCREEN);
        if (!list) list = SDL_ListModes(fmt, sdlmodeflags & ~SDL_FULLSCREEN);
        // SDL returns null when no mode fits and the pointer value -1 when any size will do.
        // Neither is an array, so neither may be walked.
        bool anysize = list == nullptr || list == reinterpret_cast<SDL_Rect**>(-1);
        modesize physical[MAXVALIDMODES];
        size_t n = 0;
        if (!anysize)
            for (; list[n] && n < std::size(physical); n++) physical[n] = {list[n]->w, list[n]->h};
        // getenv gives null for a variable that is not set, which make_valid_mode_list takes as no
        // user mode and no user ceiling.
        make_valid_mode_list(std::span(physical, n), anysize, desktopwidth, desktopheight,
                             getenv("STRUX_USERSCREENRES"), getenv("STRUX_MAXSCREENRES"));
        validlistbuilt = 1;
    }
    make_menu_mode_list(fullscreen, desktopwidth, desktopheight);
}

void make_hud_preset_list_for(int32_t sw, int32_t sh) {
    hudpresetcount = 0;
    // The original resolution gets one preset of its own, with kind 256 instead of 512.
    if (sw == 320 && sh == 200) {
        add_hud_mode(320, 200, 256, "ORIGINAL 320x200 RESOLUTION", sw, sh);
        return;
    }
    for (const modesize& m : hudsizes43)
        if (m.width <= sw && m.height <= sh) add_hud_mode(m.width, m.height, 512, "4:3 PROPER ASPECT HUD", sw, sh);
    // Compares the ratio with 4:3 without dividing. 1280x1024 gives 3840 < 4096, so the screen is
    // narrower than 4:3 and the largest 4:3 area uses its full width.
    if (int64_t(sw) * 3 < int64_t(sh) * 4) {
        // Adding 2 before dividing by 4 rounds to the nearest line: a width of 1280 gives 3842 / 4
        // = 960.
        int32_t h = int32_t((int64_t(sw) * 3 + 2) / 4);
        add_hud_mode(sw, h < sh ? h : sh, 512, "4:3 PROPER ASPECT HUD", sw, sh);
    } else {
        // Rounds to the nearest column: a height of 576 gives 2305 / 3 = 768, which the fixed list
        // lacks, so 768x576 becomes a new preset.
        int32_t w = int32_t((int64_t(sh) * 4 + 1) / 3);
        add_hud_mode(w < sw ? w : sw, sh, 512, "4:3 FULL HEIGHT (PROPER ASPECT)", sw, sh);
    }
    // Sorted by height first, unlike the mode lists, which go by width.
    for (int32_t i = 1; i < hudpresetcount; i++)
        for (int32_t j = i; j > 0; j--) {
            const hudpresetrec& a = hudpresets[j - 1];
            const hudpresetrec& b = hudpresets[j];
            if (a.height < b.height || (a.height == b.height && a.width <= b.width)) break;
            std::swap(hudpresets[j - 1], hudpresets[j]);
        }
    // Reached on wide, low screens: at 400x220 no fixed size fits and the 4:3 width is 293, below
    // the minimum of 320, so the screen size itself becomes the sole preset.
    if (hudpresetcount == 0) add_hud_mode(sw, sh, 512, "NATIVE HUD", sw, sh);
}

void make_hud_preset_list() { make_hud_preset_list_for(screenwidth, screenheight); }

// Picks a listed mode for a size that is not on the menu and returns its index, or -1 when the
// list is empty. Fullscreen prefers the desktop's own size, whatever was asked for.
int32_t menu_substitute_mode(int32_t w, int32_t h, int32_t isfullscreen) {
    if (menumodecount == 0) return -1;
    if (isfullscreen)
        for (int32_t i = 0; i < menumodecount; i++)
            if (menumodes[i].width == desktopwidth && menumodes[i].height == desktopheight) return i;
    // For a 1000x700 window, 1024x768 is 24 + 68 = 92 away and 960x540 is 40 + 160 = 200 away, so
    // the former is preferred.
    return nearest_size(menumodes, menumodecount, w, h, [](const menumoderec& m) { return m.usable != 0; });
}

void build_keysym_scancodes() {
    // Keysyms missing from the table below stay 0.
    memset(keysymscancodes, 0, sizeof keysymscancodes);
    struct pair {
        int sym;
        int32_t code;
    };
    // Codes of 0xE0xx are the extended keys of the PC keyboard. The prefix keeps twins apart:
    // Return is 0x1C and keypad Enter 0xE01C, keypad period is 0x53 and Delete 0xE053.
    static constexpr pair table[] = {
        {SDLK_BACKSPACE, 0x0E}, {SDLK_TAB, 0x0F}, {SDLK_RETURN, 0x1C}, {SDLK_PAUSE, 0x59},
        {SDLK_ESCAPE, 0x01}, {SDLK_SPACE, 0x39}, {SDLK_QUOTE, 0x28}, {SDLK_COMMA, 0x33},
        {SDLK_MINUS, 0x0C}, {SDLK_PERIOD, 0x34}, {SDLK_SLASH, 0x35}, {SDLK_0, 0x0B},
        {SDLK_1, 0x02}, {SDLK_2, 0x03}, {SDLK_3, 0x04}, {SDLK_4, 0x05}, {SDLK_5, 0x06},
        {SDLK_6, 0x07}, {SDLK_7, 0x08}, {SDLK_8, 0x09}, {SDLK_9, 0x0A}, {SDLK_SEMICOLON, 0x27},
        {SDLK_EQUALS, 0x0D}, {SDLK_LEFTBRACKET, 0x1A}, {SDLK_BACKSLASH, 0x2B},
        {SDLK_RIGHTBRACKET, 0x1B}, {SDLK_BACKQUOTE, 0x29},
        {SDLK_a, 0x1E}, {SDLK_b, 0x30}, {SDLK_c, 0x2E}, {SDLK_d, 0x20}, {SDLK_e, 0x12},
        {SDLK_f, 0x21}, {SDLK_g, 0x22}, {SDLK_h, 0x23}, {SDLK_i, 0x17}, {SDLK_j, 0x24},
        {SDLK_k, 0x25}, {SDLK_l, 0x26}, {SDLK_m, 0x32}, {SDLK_n, 0x31}, {SDLK_o, 0x18},
        {SDLK_p, 0x19}, {SDLK_q, 0x10}, {SDLK_r, 0x13}, {SDLK_s, 0x1F}, {SDLK_t, 0x14},
        {SDLK_u, 0x16}, {SDLK_v, 0x2F}, {SDLK_w, 0x11}, {SDLK_x, 0x2D}, {SDLK_y, 0x15},
        {SDLK_z, 0x2C}, {SDLK_DELETE, 0xE053},
        {SDLK_KP0, 0x52}, {SDLK_KP1, 0x4F}, {SDLK_KP2, 0x50}, {SDLK_KP3, 0x51}, {SDLK_KP4, 0x4B},
        {SDLK_KP5, 0x4C}, {SDLK_KP6, 0x4D}, {SDLK_KP7, 0x47}, {SDLK_KP8, 0x48}, {SDLK_KP9, 0x49},
        {SDLK_KP_PERIOD, 0x53}, {SDLK_KP_DIVIDE, 0xE035}, {SDLK_KP_MULTIPLY, 0x37},
        {SDLK_KP_MINUS, 0x4A}, {SDLK_KP_PLUS, 0x4E}, {SDLK_KP_ENTER, 0xE01C},
        {SDLK_UP, 0xE048}, {SDLK_DOWN, 0xE050}, {SDLK_RIGHT, 0xE04D}, {SDLK_LEFT, 0xE04B},
        {SDLK_INSERT, 0xE052}, {SDLK_HOME, 0xE047}, {SDLK_END, 0xE04F}, {SDLK_PAGEUP, 0xE049},
        {SDLK_PAGEDOWN, 0xE051},
        {SDLK_F1, 0x3B}, {SDLK_F2, 0x3C}, {SDLK_F3, 0x3D}, {SDLK_F4, 0x3E}, {SDLK_F5, 0x3F},
        {SDLK_F6, 0x40}, {SDLK_F7, 0x41}, {SDLK_F8, 0x42}, {SDLK_F9, 0x43}, {SDLK_F10, 0x44},
        {SDLK_F11, 0x57}, {SDLK_F12, 0x58},
        {SDLK_NUMLOCK, 0x45}, {SDLK_CAPSLOCK, 0x3A}, {SDLK_SCROLLOCK, 0x46},
        {SDLK_RSHIFT, 0x36}, {SDLK_LSHIFT, 0x2A}, {SDLK_RCTRL, 0xE01D}, {SDLK_LCTRL, 0x1D},
        {SDLK_RALT, 0xE038}, {SDLK_LALT, 0x38}, {SDLK_PRINT, 0xE037}, {SDLK_SYSREQ, 0xE037},
    };
    // Catches a row lost or added by accident; change the count along with the table.
    static_assert(std::size(table) == 102);
    for (const pair& p : table) keysymscancodes[p.sym] = p.code;
}

// The order matters: the environment must be ready before SDL_Init reads it, and the log must be
// open before the first driver_log call. Calling it again reopens the log and remakes the
// captions.
void driver_startup(int argc, char** argv) {
    if (argc > 0 && argv) {
        savedargc = argc;
        savedargv = argv;
        // Cleared only when arguments are given, so a later call without them keeps the earlier
        // choice. The option is matched without regard to case.
        transportmode = 0;
        for (int i = 1; i < argc; i++)
            if (argv[i] && argv[i][0] == '-' && strcasecmp(argv[i], "-netmode_stable") == 0) transportmode = 1;
    }
    // Seeds once per run, so a second start-up does not restart the random sequence.
    if (!randomseeded) {
        srand(unsigned(plat_counter_ns()));
        randomseeded = 1;
    }
    // The Windows build picks its SDL driver by Windows version. Here the user's
    // SDL_VIDEODRIVER always wins; without one, X11 when a display is named, else
    // the headless driver (SDL would otherwise fall back to a terminal driver).
    if (!getenv("SDL_VIDEODRIVER")) {
        const char* display = getenv("DISPLAY");
        if (display && display[0]) {
            console_log("X display \"%s\" found, using \"x11\" ...\n", display);
            setenv("SDL_VIDEODRIVER", "x11", 1);
        } else {
            console_log("No X display found, using \"dummy\" ...\n");
            setenv("SDL_VIDEODRIVER", "dummy", 1);
        }
    }
    setenv("SDL_VIDEO_CENTERED", "1", 1);
    cache_fatal_close_video = close_video;
    const char* renderername = "RENDERER_SOFTWARE";

    // Closes the log of an earlier start-up, but leaves standard output open because the rest of
    // the program may still use it.
    if (driverlogfile) {
        if (driverlogfile != stdout) fclose(driverlogfile);
        driverlogfile = nullptr;
    }
    if (const char* logname = getenv("STRUX_SDLDEBUG")) {
        // A name of "-" sends the log to standard output; any other name is a file, emptied on
        // opening.
        if (strcmp(logname, "-") == 0) {
            driverlogfile = stdout;
        } else {
            driverlogfile = fopen(logname, "w");
            if (driverlogfile)
                setvbuf(driverlogfile, nullptr, _IONBF, 0);
            else
                console_log("STRUXSDL: -WARNING- Could not open debug file!\n");
        }
    }
    // Only the presence of the variable counts, so setting it to 0 turns this on as well.
    hallofmirrors = getenv("STRUX_HALLOFMIRRORS") != nullptr;
    free(windowcaption);
    free(windowiconcaption);
    windowcaption = heap_copy(windowcaptiontext);
    windowiconcaption = heap_copy(windowiconcaptiontext);
    // `fullscreen` must hold the wanted value before start-up for these flags to match it.
    sdlmodeflags = SDL_HWPALETTE | (fullscreen ? SDL_FULLSCREEN : 0u);
    build_keysym_scancodes();

    // An unset variable or "software" passes; another renderer name ends the program before SDL is
    // started.
    if (const char* r = getenv("STRUX_RENDERER"); r && strcmp(r, "software") != 0) {
        fprintf(stderr, "STRUXSDL: \"%s\" in the %s environment var is not available.\n", r, "STRUX_RENDERER");
        exit(1);
    }
    // SDL_INIT_NOPARACHUTE keeps SDL from installing its own handlers for fatal signals.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_NOPARACHUTE) < 0)
        fatal_error_exit(1, "STRUXSDL: SDL_Init() failed!\nSTRUXSDL: SDL_GetError() says \"%s\".\n", SDL_GetError());

    driver_log("SDL display driver for the STRUX engine initializing.");
    driver_log("Compiled %s against SDL version %d.%d.%d ...", __DATE__, SDL_MAJOR_VERSION, SDL_MINOR_VERSION,
               SDL_PATCHLEVEL);
    const SDL_version* linked = SDL_Linked_Version();
    driver_log("Linked SDL version is %d.%d.%d ...", linked->major, linked->minor, linked->patch);
    if (driverlogfile) {
        driver_log("Using STRUX renderer \"%s\".", renderername);
        char name[256];
        if (SDL_VideoDriverName(name, sizeof name))
            driver_log("Using SDL video driver \"%s\".", name);
        else
            driver_log("-WARNING- SDL_VideoDriverName() returned NULL!");
    }
    char shortname[20];
    // A missing driver name becomes an empty string, so the message below does not print an
    // uninitialised buffer.
    if (!SDL_VideoDriverName(shortname, sizeof shortname)) shortname[0] = 0;
    console_log("Using the \"%s\" video driver\n", shortname);
}

void log_video_surface_info() {
    SDL_Surface* s = screensurface;
    if (!s) {
        driver_log("-WARNING- You've got a NULL screen surface!");
        return;
    }
    driver_log("screen surface is (%dx%dx%dbpp).", s->w, s->h, s->format->BitsPerPixel);
    struct flagname {
        uint32_t flag;
        const char* name;
    };
    static constexpr flagname flags[] = {
        {SDL_HWSURFACE, " SDL_HWSURFACE"}, {SDL_ASYNCBLIT, " SDL_ASYNCBLIT"},
        {SDL_ANYFORMAT, " SDL_ANYFORMAT"}, {SDL_HWPALETTE, " SDL_HWPALETTE"},
        {SDL_DOUBLEBUF, " SDL_DOUBLEBUF"}, {SDL_FULLSCREEN, " SDL_FULLSCREEN"},
        {SDL_OPENGL, " SDL_OPENGL"},       {SDL_OPENGLBLIT, " SDL_OPENGLBLIT"},
        {SDL_RESIZABLE, " SDL_RESIZABLE"}, {SDL_NOFRAME, " SDL_NOFRAME"},
        {SDL_HWACCEL, " SDL_HWACCEL"},     {SDL_SRCCOLORKEY, " SDL_SRCCOLORKEY"},
        {SDL_RLEACCELOK, " SDL_RLEACCELOK"}, {SDL_RLEACCEL, " SDL_RLEACCEL"},
        {SDL_SRCALPHA, " SDL_SRCALPHA"},   {SDL_PREALLOC, " SDL_PREALLOC"},
    };
    char text[512];
    size_t used = 0;
    text[0] = 0;
    for (const flagname& f : flags)
        if ((s->flags & f.flag) == f.flag && used < sizeof text)
            used += size_t(snprintf(text + used, sizeof text - used, "%s", f.name));
    driver_log("New vidmode flags:%s", text);
    const SDL_VideoInfo* vi = SDL_GetVideoInfo();
    if (!vi) return;
    auto tf = [](unsigned v) { return v ? "true" : "false"; };
    driver_log("%s: {%s}", "hardware surface available", tf(vi->hw_available));
    driver_log("%s: {%s}", "window manager available", tf(vi->wm_available));
    driver_log("%s: {%s}", "accelerated hardware->hardware blits", tf(vi->blit_hw));
    driver_log("%s: {%s}", "accelerated hardware->hardware colorkey blits", tf(vi->blit_hw_CC));
    driver_log("%s: {%s}", "accelerated hardware->hardware alpha blits", tf(vi->blit_hw_A));
    driver_log("%s: {%s}", "accelerated software->hardware blits", tf(vi->blit_sw));
    driver_log("%s: {%s}", "accelerated software->hardware colorkey blits", tf(vi->blit_sw_CC));
    driver_log("%s: {%s}", "accelerated software->hardware alpha blits", tf(vi->blit_sw_A));
    driver_log("%s: {%s}", "accelerated color fills", tf(vi->blit_fill));
    // SDL gives this figure in kilobytes.
    driver_log("video memory: (%d)", int(vi->video_mem));
}

// Points the engine at the current surface. It must run after every successful mode set, since the
// pixels, size and pitch may all have changed. Without a surface it leaves everything alone.
void init_new_res_vars() {
    SDL_Surface* s = screensurface;
    if (!s) return;
    capture_mouse();
    SDL_WM_SetCaption(windowcaption, windowiconcaption);
    screenwidth = s->w;
    screenheight = s->h;
    console_log("init_new_res_vars %d %d\n", int(screenwidth), int(screenheight));
    frameplace = static_cast<uint8_t*>(s->pixels);
    videomodemarker = s->h;
    assert(videomodekind == 1 || videomodekind == 2 || videomodekind == 6);
    // These kinds draw a 320 x 200 frame into a surface that may be larger, which is why the row
    // pitch passed below is still the surface's own.
    if (videomodekind == 2 || videomodekind == 6) {
        screenwidth = 320;
        screenheight = 200;
    }
    // Clears the entire surface, including any part that a 320 x 200 frame would not cover.
    SDL_FillRect(s, nullptr, 0);
    // row table, cached view inputs, the whole screen as view window
    if (set_render_frame(frameplace, screenwidth, screenheight, s->pitch) != 0)
        fatal_error_exit(1, "STRUXSDL: The renderer cannot draw into a %dx%d frame (pitch %d).\n", int(screenwidth),
                         int(screenheight), int(s->pitch));
    // A new 8-bit surface does not carry the game's palette, so it is applied again at the current
    // brightness.
    apply_brightness(brightnesslevel, basepalette);
}

// Returns 0 when a new mode is up, which may be a substitute or a windowed fallback, and -1 when
// the old mode had to be restored. Callers that need the real size must read it afterwards.
int32_t change_video_mode(int32_t w, int32_t h) {
    set_window_icon();
    // One side over the limit replaces both, so the clamped request is the largest mode the engine
    // has, not the asked shape scaled down.
    if (w > MAXSCREENWIDTH || h > MAXSCREENHEIGHT) {
        console_log("%ld x %ld is too big. Clamped to %d x %d\n", long(w), long(h), int(MAXSCREENWIDTH),
                    int(MAXSCREENHEIGHT));
        w = MAXSCREENWIDTH;
        h = MAXSCREENHEIGHT;
    }
    make_mode_lists();
    // With an empty menu there is nothing to check against, and the requested size is tried as it
    // stands.
    if (menumodecount > 0) {
        bool listed = false;
        for (int32_t i = 0; i < menumodecount; i++)
            if (menumodes[i].usable && menumodes[i].width == w && menumodes[i].height == h) listed = true;
        if (!listed) {
            int32_t sub = menu_substitute_mode(w, h, fullscreen);
            if (sub >= 0) {
                console_log("%ld x %ld unsupported in %s mode. Using %d x %d\n", long(w), long(h),
                            mode_kind_name(fullscreen), int(menumodes[sub].width), int(menumodes[sub].height));
                w = menumodes[sub].width;
                h = menumodes[sub].height;
            }
        }
    }
    modesize remembered[5];
    // Sizes are saved instead of indices because finish_mode_set rebuilds the presets. It is all
    // or nothing: one missing pointer or out-of-range index means no layer is matched again.
    bool remember = hudpresetcount > 0;
    for (int i = 0; i < 5 && remember; i++) {
        int32_t* p = hooks.layerpreset[i];
        if (!p || *p < 0 || *p >= hudpresetcount)
            remember = false;
        else
            remembered[i] = {hudpresets[*p].width, hudpresets[*p].height};
    }
    const modesize* rememberedp = remember ? remembered : nullptr;

    bool hadsurface = screensurface != nullptr;
    // Copied out now, because SDL may release the old surface during the next mode set.
    int32_t oldw = hadsurface ? screensurface->w : 0, oldh = hadsurface ? screensurface->h : 0;
    // Taken from the last request, not from `fullscreen`, which flip_fullscreen_mode has already
    // changed by this point.
    uint32_t oldflags = sdlmodeflags;
    sdlmodeflags = SDL_HWPALETTE | (fullscreen ? SDL_FULLSCREEN : 0u);
    // Makes sure that an error printed below belongs to this attempt and not to an earlier call.
    SDL_ClearError();
    SDL_Surface* s = set_video_mode(w, h, sdlmodeflags);
    if (s) {
        screensurface = s;
        finish_mode_set(false, rememberedp);
        return 0;
    }
    console_log("STRUXSDL: Failed to set %dx%d (%s): %s\n", int(w), int(h), mode_kind_name(fullscreen), SDL_GetError());
    // SDL may already have torn down the old surface: nothing may draw into it now.
    screensurface = nullptr;
    frameplace = nullptr;
    // Skipped at the first mode set, when there is no earlier mode to go back to.
    if (hadsurface) {
        s = set_video_mode(oldw, oldh, oldflags);
        if (s) {
            sdlmodeflags = oldflags;
            screensurface = s;
            finish_mode_set(true, rememberedp);
            // `fullscreen` is left as the caller set it; flip_fullscreen_mode puts its old value
            // back on seeing -1.
            return -1;
        }
    }
    // From here on only windows are tried, and `fullscreen` is changed to agree with them. Success
    // is reported as 0, so flip_fullscreen_mode keeps this value.
    fullscreen = 0;
    sdlmodeflags = SDL_HWPALETTE;
    for (const modesize& m : windowedfallbacks) {
        s = set_video_mode(m.width, m.height, sdlmodeflags);
        if (!s) continue;
        console_log("STRUXSDL: Fell back to windowed %dx%d\n", int(m.width), int(m.height));
        screensurface = s;
        // the windowed list differs from the one the failed request was checked against
        make_mode_lists();
        finish_mode_set(false, rememberedp);
        return 0;
    }
    // Reached when every fallback has failed. No return follows, so this relies on
    // fatal_error_exit not coming back.
    fatal_error_exit(1, "STRUXSDL: Failed to set %dx%d video mode!\nSTRUXSDL: SDL_Error() says [%s].\n", int(w), int(h),
                     SDL_GetError());
}

void flip_fullscreen_mode() {
    // Uses the surface size because `screenwidth` and `screenheight` can be 320 x 200 on a larger
    // surface; they serve only when there is no surface.
    int32_t w = screensurface ? screensurface->w : screenwidth;
    int32_t h = screensurface ? screensurface->h : screenheight;
    int32_t old = fullscreen;
    // Must change before the call, since change_video_mode builds its flags and its menu list from
    // it.
    fullscreen = !fullscreen;
    // SDL's driver here does not depend on the window mode, so (as on modern
    // Windows) only the mode flags change; change_video_mode sets them.
    if (change_video_mode(w, h) != 0) fullscreen = old;
    // Runs after a failed switch too, because restoring the old mode also resets the renderer's
    // view.
    if (hooks.apply_view_window_size) hooks.apply_view_window_size();
}

void close_video() {
    // The test makes this harmless before start-up or when called twice. Only the video part of
    // SDL is shut down; other subsystems keep running.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Shutting down video releases the surface, so both pointers would otherwise be left dangling.
    screensurface = nullptr;
    frameplace = nullptr;
    // The next window is a new one and needs its icon set again.
    windowiconset = 0;
    inputgrabbed = 0;
    mouseready = 0;
}
