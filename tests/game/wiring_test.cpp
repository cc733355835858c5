// The program's own wiring: wire_program_modules (the function program_main
// runs) installs every hook whose target module is built, each pointing at its
// real target. A module that fills a hook adds one line to the table below.
#include <gtest/gtest.h>

#include "engine_hooks.h"
#include "hud/hud_hooks.h"
#include "hud/hud_layers.h"
#include "hud/overlays.h"
#include "menus/menus.h"
#include "net/netgame.h"
#include "script/interp_hooks.h"
#include "player/player.h"
#include "screens/end_screens.h"
#include "sdl_driver.h"
#include "shell/chat.h"
#include "shell/console.h"
#include "shell/controls.h"
#include "shell/levelentry_shell.h"
#include "shell/pacing.h"
#include "shell/program.h"
#include "shell/rts.h"
#include "shell/wiring.h"
#include "sound/soundglue.h"
#include "view/view.h"

#include <cstdlib>

namespace {

// One row per installed hook: where the program reads it, and its target.
// `installed` is read after the wiring ran.
struct wirerow {
    const char* hook;
    const void* (*installed)();
    const void* target;
};

template <typename F>
const void* address(F* f) {
    return reinterpret_cast<const void*>(f);
}
#define WIRED(where, target) \
    wirerow { #where, [] { return address(where); }, address(&target) }

const wirerow wiring[] = {
    // engine upward calls
    WIRED(engine_get_hooks().log, console_log_text),
    WIRED(engine_get_hooks().fatal, shell_fatal),
    WIRED(engine_get_hooks().quit, shell_quit),
    WIRED(engine_get_hooks().sample_input, pacing_sample_and_send_input),
    // display driver into the HUD
    WIRED(display_get_hooks().hud_update_layouts, hud_update_layouts),
    WIRED(display_get_hooks().apply_view_window_size, apply_view_window_size),
    WIRED(display_get_hooks().console_open, hud_console_open),
    // player record resets
    WIRED(playerresethooks.palette_reset, hud_request_palette_reset),
    WIRED(playerresethooks.level_start_shell, reset_shell_level_state),
    // HUD into the shell
    WIRED(hudhooks.play_sound, emit_sound_global),
    WIRED(hudhooks.console_open, console_is_open),
    WIRED(hudhooks.run_console_keys, console_handle_keys),
    WIRED(hudhooks.draw_console, console_draw),
    WIRED(hudhooks.run_chat_frame, chat_type_and_send),
    // sound glue into the remote sounds
    WIRED(hook_unlock_remote_sounds, rts_unlock_sounds),
    // end screens
    WIRED(endscreens_send_text, send_text_to_peers),
    WIRED(endscreens_random, std::rand),
    // the frame overlays into the menus
    WIRED(hudhooks.shown_menu, menu_shown),
    WIRED(hudhooks.menu_row, menu_row_shown),
    WIRED(hudhooks.run_menu_frame, run_menu_frame),
    WIRED(hudhooks.select_menu, select_menu),
    // the script's player reset into the saved games and the menus (defaults, reset by reset_script_hooks)
    WIRED(hook_script_open_load_menu, open_load_menu_for_player),
};

TEST(Wiring, EveryBuiltHookPointsAtItsTarget) {
    // from nothing installed, so a hook the wiring forgets shows as null
    engine_reset_hooks();
    display_reset_hooks();
    playerresethooks = player_reset_hooks{};
    hud_set_hooks(hud_hooks{});
    hook_unlock_remote_sounds = nullptr;
    endscreens_send_text = nullptr;
    endscreens_random = nullptr;
    wire_program_modules();
    for (const wirerow& w : wiring) EXPECT_EQ(w.installed(), w.target) << w.hook;
    // the display driver's five layer presets are the HUD's
    int32_t* const presets[] = {&statusbarpreset, &crosshairpreset, &fragbarpreset, &messagespreset, &menupreset};
    for (int i = 0; i < 5; i++) EXPECT_EQ(display_get_hooks().layerpreset[i], presets[i]) << "preset " << i;
    engine_reset_hooks();
}

TEST(Wiring, LevelStartResetClearsTheShellsState) {
    wire_program_modules();
    conveyorpushx = 5;
    conveyorpushy = -3;
    helppage = 2;
    reset_player_record();
    EXPECT_EQ(conveyorpushx, 0);
    EXPECT_EQ(conveyorpushy, 0);
    EXPECT_EQ(helppage, 0);
    engine_reset_hooks();
}

}  // namespace
