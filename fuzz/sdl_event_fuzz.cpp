// Fuzzes the driver's event handling: the input is a run of raw SDL event
// records (any type, any field) handed to process_one_event as the frame
// loop's pump does, with a video mode set through the dummy driver; the last
// byte of each record picks what follows it (nothing, a pump, a pump inside
// the frame, a clear), so the press latch's waiting changes are replayed and
// dropped in every order. The key table must stay a table of 0 and 1, the
// mouse buttons within their bits.
#include <SDL/SDL.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine_hooks.h"
#include "sdl_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        engine_hooks h{};
        h.log = [](const char*) {};
        engine_set_hooks(h);
        driver_startup(0, nullptr);
        if (change_video_mode(320, 200) != 0) abort();
        init_keyboard_tables();
        ready = true;
    }
    // each input starts from released keys and a still mouse
    clear_key_states();
    mousedx = mousedy = 0;
    mousebuttons = 0;
    extendedprefix = 0;
    shiftreturnheld = 0;
    for (size_t at = 0; at + sizeof(SDL_Event) <= size; at += sizeof(SDL_Event)) {
        SDL_Event ev;
        memcpy(&ev, data + at, sizeof ev);
        if (ev.type == SDL_QUIT) continue;   // the window's close button ends the program by design
        int r = process_one_event(ev);
        if (r != 0 && r != 1) abort();
        for (uint8_t k : keystate)
            if (k > 1) abort();
        if (lastscancode >= 128) abort();
        if (mousebuttons >> 15) abort();
        switch (data[at + sizeof ev - 1] & 3) {
        case 1: pump_sdl_events(); break;
        case 2: pump_sdl_events_in_frame(); break;
        case 3: clear_key_states(); break;
        default: break;
        }
        for (uint8_t k : keytapped)
            if (k > 1) abort();
    }
    return 0;
}
