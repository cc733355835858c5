// The program's one wiring place (see wiring.h): the engine's upward calls,
// the display driver's calls into the HUD, the player record's resets and the
// HUD's entry points into the shell. Called once by program_main.
#include "shell/wiring.h"

#include "engine_hooks.h"
#include "hud/hud_hooks.h"
#include "hud/hud_layers.h"
#include "hud/overlays.h"
#include "menus/menus.h"
#include "net/netgame.h"
#include "player/player.h"
#include "screens/end_screens.h"
#include "shell/chat.h"
#include "shell/console.h"
#include "shell/levelentry_shell.h"
#include "shell/pacing.h"
#include "shell/program.h"
#include "shell/rts.h"
#include "sound/soundglue.h"

#include <cstdlib>

void wire_program_modules() {
    // ---- engine: logging, the two ways out, the input poll of long loops ----
    engine_hooks engine{};
    engine.log = console_log_text;
    engine.fatal = shell_fatal;
    engine.quit = shell_quit;
    engine.sample_input = pacing_sample_and_send_input;
    engine_set_hooks(engine);

    // ---- display driver: the HUD is laid out again after every mode change ----
    hud_install_display_hooks();

    // ---- player record resets ----
    playerresethooks.palette_reset = hud_request_palette_reset;
    playerresethooks.level_start_shell = reset_shell_level_state;

    // ---- HUD: entry points into the shell ----
    hud_hooks hud{};
    hud.play_sound = emit_sound_global;
    hud.console_open = console_is_open;
    hud.run_console_keys = console_handle_keys;
    hud.draw_console = console_draw;
    hud.run_chat_frame = chat_type_and_send;
    // ---- the menus: the frame overlays open and run them ----
    hud.shown_menu = menu_shown;
    hud.menu_row = menu_row_shown;
    hud.run_menu_frame = run_menu_frame;
    hud.select_menu = select_menu;
    hud_set_hooks(hud);

    // ---- sound glue: the remote sounds' locks are lowered with the others ----
    hook_unlock_remote_sounds = rts_unlock_sounds;

    // ---- end screens: the totals' texts to the peers, the closing picture's voice ----
    endscreens_send_text = send_text_to_peers;
    endscreens_random = std::rand;
}
