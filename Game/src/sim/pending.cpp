// Stubs of the calls into modules still to come (see pending.h): each does
// nothing, or reports failure where the caller reads a result.
#include "sim/pending.h"

#include <cstdio>

#include "actors/actor.h"
#include "hud/hud_hooks.h"
#include "player/player.h"
#include "render/render.h"
#include "render/screen.h"
#include "sdl_driver.h"
#include "shell/pacing.h"
#include "shell/program.h"
#include "timer.h"
#include "hud/hud_layers.h"
#include "hud/hud_messages.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "sim/waiting_calls.h"
#include "sound/soundglue.h"
#include "view/view.h"


char sharedtext[SHAREDTEXTLEN];

void tic_message_countdown() { hud_tick_messages(); }
void tic_interpolation_snapshot() { interp_save_previous(); }
// The pieces' parent is the game's first player on every machine: a piece
// copies its parent's floor and ceiling, so this machine's own player would
// make the pieces differ between peers.
void tic_throw_player_pieces(int16_t sprite) { spawn_guts_pieces(sprite, 2286, 8, playerlinkfirst); }
void tic_request_status_redraw() { redrawstatusbar = redrawborder = 1; }

void tic_player_left_shell(int16_t player) {
    hud_layout_frag_bar();
    if (netplayercount < 2) emit_sound_global(177);
    redrawborder = redrawstatusbar = 1;
    apply_view_window_size();
    char text[NETNAMELEN + 16];
    snprintf(text, sizeof text, "%s is history!", player >= 0 && player < 16 ? playernames[player] : "");
    hud_push_message(text);
}

void tic_refresh_sound_panning() { refresh_sound_panning(); }
void draw_sync_text(int32_t x, int32_t y, const char* text, int32_t palette) {
    draw_small_text_shaded(x, y, text, 23, (uint8_t)palette, 0x401a);
}
