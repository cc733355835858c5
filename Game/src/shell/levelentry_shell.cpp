// Level entry, shell side: the player barrier, the loading screen, the ring
// reset and the prediction reset. Called at start-up, new game, level entry
// and around network saves; the barrier sleeps 1 ms per pass while it waits.
#include "shell/levelentry_shell.h"

#include <cstdio>
#include <cstring>

#include "engine_hooks.h"
#include "hud/hud_layers.h"
#include "hud/overlays.h"
#include "shell/pacing.h"
#include "net/netgame.h"
#include "sim/pending.h"
#include "net/mmulti.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "render/screen.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "sim/levelentry.h"
#include "view/view.h"
#include "sim/prediction.h"
#include "sim/waiting_calls.h"
#include "tables.h"

// Holds the players together at a barrier, draws the loading picture and clears input and
// prediction state between levels. The barrier works on counts: waitforeverybody announces itself,
// raises its own entry here, then keeps receiving packets until no linked player's entry is lower.
// The loading screen is independent of that and changes the palette and, for a while, the screen
// size.
uint8_t playerready[16];

namespace {
constexpr int16_t LOADINGTILE = 3281;
constexpr uint32_t LOADINGFLAGS = 74;   // design space, no view clip, opaque

void draw_loading_picture() {
    show_screen_sprite(160 << 16, 100 << 16, 65536, 0, LOADINGTILE, 0, 0, LOADINGFLAGS, 0, 0, framewidth - 1,
                       frameheight - 1);
}

// Compares counts rather than flags, so a player who is already ahead doesn't block: with 3 here,
// others at 3 and 4 pass, and one at 2 holds everybody.
bool everybody_ready() {
    const uint8_t mine = playerready[myconnectindex & 15];
    for (int16_t p = playerlinkfirst; p >= 0 && p < MAXNETPLAYERS; p = playerlinknext[p])
        if (playerready[p] < mine) return false;
    return true;
}
}  // namespace

void waitforeverybody() {
    if (netplayercount < 2) return;
    console_log("waitforeverybody()\n");
    const uint8_t packet = PACKET_READY;
    net_send_packet_to_others({&packet, 1});
    playerready[myconnectindex & 15]++;
    // The wait has no time limit. Receiving must stay inside the loop, since the other players'
    // counts can only catch up through it.
    for (;;) {
        if (screensurface) pump_sdl_events();
        plat_sleep_ms(1);
        net_receive_game_packets();
        if (everybody_ready()) return;
    }
}

void show_loading_screen() {
    playerrec& me = playertab[myconnectindex];
    // Demo playback gets the picture at once, without fades, level name or a change of screen
    // size.
    if (gameoptions.demomode == 2) {
        clear_view_window();
        me.palptr = PALPTR_BASE;
        apply_brightness(gameoptions.screengamma >> 2, basepalette);
        draw_loading_picture();
        draw_menu_text(160, 105, 0, "LOADING...");
        finish_frame();
        return;
    }
    me.palptr = PALPTR_BASE;
    for (int32_t a = 0; a <= 56; a += 7) fade_palette_toward_color(0, 0, 0, a);
    const int32_t screensize = gameoptions.screensize;
    // Size 0 applies only while the picture is drawn. The saved value is put back at the end, but
    // the view window is not laid out again here.
    gameoptions.screensize = 0;
    apply_view_window_size();
    clear_view_window();
    draw_loading_picture();
    if (usermapname[0] && gameoptions.menulevel == 7 && gameoptions.menuvolume == 0) {
        draw_menu_text(160, 90, 0, "ENTERING USER MAP");
        draw_big_text(160, 100, usermapname, 0, 0);
    } else {
        draw_menu_text(160, 90, 0, "ENTERING");
        const int32_t v = gameoptions.gamevolume, l = gameoptions.gamelevel;
        // Names lie in one flat table, a block per volume: volume 1, level 2 is entry
        // LEVELSPERVOLUME + 2. A level without a file name gets no title.
        if (level_file_name(v, l)) draw_menu_text(160, 114, 0, levelnames[v * LEVELSPERVOLUME + l]);
    }
    finish_frame();
    for (int32_t a = 63; a >= 7; a -= 7) fade_palette_toward_color(0, 0, 0, a);
    // Pending events are taken in before the keys are cleared, so presses made during the fades
    // don't carry over into the level.
    pump_sdl_events();
    anykeyflag = 0;
    clear_key_states();
    gameoptions.screensize = screensize;
}

void clear_input_fifos() {
    pacing_clear_rings();
    predictpos = 0;
}

void reset_local_prediction() { seed_local_prediction(true); }

void reset_shell_level_state() {
    // Without this, a push left from the previous level would still move the local player.
    conveyorpushx = conveyorpushy = 0;
    helppage = 0;
}
