// Entry points of start-up into Parts still to come (see startup_calls.h).
// The comment beside each names the callee.
#include "shell/startup_calls.h"

#include <cstdio>
#include <cstring>

#include "engine_hooks.h"
#include "hud/hud_messages.h"
#include "net/mmulti.h"
#include "screens/cutscene.h"
#include "player/player.h"
#include "saves/savegame.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "shell/program.h"
#include "sim/ticrunner.h"
#include "tiles.h"
#include "view/view.h"
#include "world.h"
#include "sound/soundglue.h"


void call_run_startup_commands() {}               // console_register_commands, console_execute_line
void call_exchange_versions_with_peers() {}         // exchange_versions_with_peers
void call_start_remote_sounds() {}                  // the remote-sound start-up step and RTS_LoadLumpFile
void call_read_save_slot_titles() { read_save_slot_titles(); }
void call_start_network_transport() { net_start_transport(programargc, programargv, stunmode); }
void call_open_sound_device() { open_game_sound_device(); }
void call_close_sound_device() { close_game_sound_device(); }
void call_init_midi_output_devices() {}          // init_midi_output_devices
void call_stop_music() {}                        // Mix_HaltMusic / the MIDI song's halt
void call_stop_voices_and_unlock_sounds() { stop_voices_and_unlock_sounds(); }
void call_start_intro_song() {}                  // the script's first song through the music control
void call_emit_sound_global(int32_t sound) { emit_sound_global(sound); }
void call_play_logo_animation() { play_logo_animation(); }
void call_free_console_history() {}              // the console's input history


// handle_local_keys; meanwhile its quick save (F6) and quick load (F9) of
// the last slot used (slot 0 at first), without the title-entry menu.
void call_handle_local_keys() {
    playerrec& me = playertab[myconnectindex];
    if (!(me.modebits & MODE_LEVELRUNNING)) return;
    const int32_t slot = lastsaveslot >= 0 && lastsaveslot < SAVESLOTS ? lastsaveslot : 0;
    const bool network = netplayercount > 1;
    if (keystate[0x40]) {   // F6
        keystate[0x40] = 0;
        if (!sprite_in_use(me.spriteindex) || spritetab[me.spriteindex].extravalue <= 0) {
            player_set_quote(118, myconnectindex, 1);
            return;
        }
        thumbnailwanted = 1;
        draw_player_view(myconnectindex, 65536);
        thumbnailwanted = 0;
        static uint8_t thumb[THUMBNAILBYTES];
        const uint8_t* pixels = tilepixels[TILE_THUMBNAIL];
        if (pixels && (int32_t)tilewidth[TILE_THUMBNAIL] * tileheight[TILE_THUMBNAIL] >= THUMBNAILBYTES)
            memcpy(thumb, pixels, THUMBNAILBYTES);
        write_thumbnail_temp(thumb);
        if (!savetitles[slot][0]) snprintf(savetitles[slot], sizeof savetitles[slot], "QUICK SAVE %d", slot);
        save_game(network ? ~slot : slot);
        lastsaveslot = (int16_t)slot;
    }
    if (keystate[0x43]) {   // F9
        keystate[0x43] = 0;
        if (load_saved_game(network ? ~slot : slot) == 0) me.modebits = MODE_LEVELRUNNING;
    }
}
