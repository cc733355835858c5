// Frame presentation, palette upload and the frame-rate cap.
// present_frame is called once per finished frame by the engine's frame end;
// upload_palette by the brightness code and the animation player.
#include <SDL/SDL.h>

#include <cstring>

#include "engine_hooks.h"
#include "platform/platform.h"
#include "sdl_driver.h"
#include "timer.h"

int32_t maxfps = 0;
int64_t framedeadline = 0;
uint8_t hallofmirrorscolour = 0;
int32_t framespersecondcount = 0;

namespace {
constexpr int32_t MINCAPFPS = 15, MAXCAPFPS = 1000;

inline void cpu_pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void wait_for_frame_deadline() {
    if (maxfps <= 0 || qpcfrequency <= 0) return;
    int64_t period = int64_t(double(qpcfrequency) / double(maxfps) + 0.5);
    if (period <= 0) return;
    int64_t spin = qpcfrequency * 2 / 1000;
    int64_t now = int64_t(plat_counter_ns());
    if (framedeadline == 0 || now > framedeadline + 2 * period) {
        framedeadline = now + period;   // more than two frames late: start again from now
        return;
    }
    while (now < framedeadline) {
        int64_t remaining = framedeadline - now;
        poll_timer();
        net_sample_and_send_input();
        if (remaining > spin)
            plat_sleep_ms(1);
        else
            cpu_pause();
        now = int64_t(plat_counter_ns());
    }
    framedeadline += period;
    if (now > framedeadline + period) framedeadline = now + period;
}
}  // namespace

void upload_palette(const uint8_t* palette) {
    SDL_Color colours[256];
    for (int i = 0; i < 256; i++) {
        const uint8_t* e = palette + i * 4;
        // 6-bit values; a larger value (file input) is taken as full intensity
        auto widen = [](uint8_t v) {
            float f = float(v > 63 ? 63 : v);
            return uint8_t(double(f) / 63.0 * 255.0);
        };
        colours[i].b = widen(e[0]);
        colours[i].g = widen(e[1]);
        colours[i].r = widen(e[2]);
        colours[i].unused = e[3];
    }
    if (screensurface) SDL_SetColors(screensurface, colours, 0, 256);
}

void set_frame_rate_limit(int32_t fps) {
    if (fps >= MINCAPFPS)
        maxfps = fps < MAXCAPFPS ? fps : MAXCAPFPS;
    else if (fps > 0)
        maxfps = MINCAPFPS;
    else
        maxfps = 0;
    framedeadline = 0;
}

void present_frame() {
    pump_sdl_events();
    // The pump may have set a new mode (Alt+Enter): read the surface afterwards.
    SDL_Surface* s = screensurface;
    if (s) SDL_UpdateRect(s, 0, 0, 0, 0);
    framespersecondcount++;
    if (hallofmirrors && videomodemarker == VIDEOMODE_3D && s && frameplace) {
        // whole lines including the padding past the width, so no stale bytes remain
        memset(frameplace, hallofmirrorscolour, size_t(s->pitch) * size_t(s->h));
        hallofmirrorscolour++;
    }
    wait_for_frame_deadline();
}
