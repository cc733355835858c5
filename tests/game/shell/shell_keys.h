// What the shell's key tests share: the display driver started once on SDL's
// dummy video driver with a 320 x 200 window, and keys typed as SDL events
// that the frame's handler then reads, one key a frame as in the game.
#pragma once
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "sdl_driver.h"

namespace shellkeys {
inline void start_display() {
    static bool started = false;
    if (started) return;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    driver_startup(0, nullptr);
    ASSERT_EQ(change_video_mode(320, 200), 0);
    init_keyboard_tables();
    started = true;
}

inline void push_key(int sym, bool down, unsigned mod = 0) {
    SDL_Event e{};
    e.type = e.key.type = uint8_t(down ? SDL_KEYDOWN : SDL_KEYUP);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = SDLKey(sym);
    e.key.keysym.mod = SDLMod(mod);
    ASSERT_EQ(SDL_PushEvent(&e), 0);
}

// A clean keyboard: no key held, nothing pending.
inline void clear_keys() {
    pump_sdl_events();
    clear_key_states();
    lastscancode = 0;
}

// One frame with `sym` pressed: the key goes down, `frame` runs, the key goes up.
template <class F>
inline void press(int sym, F frame, unsigned mod = 0) {
    push_key(sym, true, mod);
    pump_sdl_events();
    frame();
    push_key(sym, false, mod);
    pump_sdl_events();
}
}  // namespace shellkeys
