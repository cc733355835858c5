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

void net_receive_game_packets() {}
void predict_local_player_tic() {}
int load_saved_game(int32_t) { return -1; }
int save_game(int32_t) { return -1; }
void finish_demo_recording() {}
void make_computer_player_input(int16_t, inputrec*) {}

char savetitles[10][SAVETITLELEN];
int16_t lastsaveslot = -1;
int32_t headerplayers = 0, headervolume = 0, headerlevel = 0, headerskill = 0;
int read_save_header(int32_t) { return -1; }
void write_thumbnail_temp(const uint8_t*) {}

// The attract loop without demos: the menus over the empty view, one frame a
// pass, until a game starts (mode bits exactly 0x04) or the quit bit is set.
int playback() {
    if (inputsampling) return 0;
    redrawborder = redrawstatusbar = 1;
    clear_screen_sprite_queue();
    for (;;) {
        playerrec& me = playertab[myconnectindex];
        if (me.modebits == MODE_LEVELRUNNING || me.modebits == MODE_QUIT || program_interrupted()) return 0;
        poll_timer();
        clear_view_window();
        draw_view_border();
        if (hudhooks.run_console_keys) hudhooks.run_console_keys();
        if (!hud_console_open() && hudhooks.run_menu_frame) hudhooks.run_menu_frame();
        if (hudhooks.draw_console) hudhooks.draw_console();
        hud_draw_messages();
        net_receive_game_packets();
        if (playertab[myconnectindex].modebits == MODE_LEVELRUNNING) return 0;
        finish_frame();
    }
}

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

void tic_reseed_prediction() {}
void tic_refresh_sound_panning() { refresh_sound_panning(); }
void demo_write_block(const void*, int32_t, int32_t) {}
void net_send_input_packets(int32_t) {}
void draw_sync_text(int32_t x, int32_t y, const char* text, int32_t palette) {
    draw_small_text_shaded(x, y, text, 23, (uint8_t)palette, 0x401a);
}
