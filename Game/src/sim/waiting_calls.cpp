// Bodies of the calls that wait for Parts not in the program yet (see
// waiting_calls.h). Each says what it becomes; most do nothing meanwhile.
#include "sim/waiting_calls.h"

#include "net/mmulti.h"
#include "player/player.h"
#include "script/script_data.h"
#include "shell/pacing.h"
#include "timer.h"
#include "shell/gameoptions.h"
#include "sound/soundglue.h"
#include "view/view.h"

// ---- sector operations ----
void call_reset_sector_operation_state() {}          // gameendflag (effector pass)

// ---- sound and music ----
void call_wait_for_skill_sound() {}                  // skillsound wait, skillsound = -1
void call_soundtrack_halt() {}                       // soundtrack_halt
void call_start_level_music(int32_t) {}              // start_music_track(volumesongs[...])
int32_t call_start_music_track(const char*) { return -1; }   // start_music_track
void call_soundtrack_resume() {}                      // soundtrack_resume
int32_t call_song_index() {                           // songindex
    return gameoptions.gamevolume * LEVELSPERVOLUME + gameoptions.gamelevel;
}
void call_set_song_index(int32_t) {}                  // songindex = index
int32_t call_midi_device_count() { return 0; }        // the MIDI output's device count
const char* call_midi_device_name(int32_t) { return ""; }   // mididevicenames[device]

// ---- shell screens, view and HUD ----
void call_show_episode_end_and_level_stats(int32_t) {}   // show_episode_end_and_level_stats
void call_play_volume4_cutscenes() {}                // play_cutscene_anm of the three animations

// ---- demos and network ----
void call_start_demo_recording() {}                  // start_demo_recording
int call_player_sent_version(int16_t) { return 1; }  // versionrecs[p][0] != 0
void call_net_send_to_player(int16_t player, const uint8_t* data, int32_t length) {
    net_send_to_player(player, data, length);
}
void call_net_send_leave_notice() { net_send_leave_notice(); }

// ---- menus, saved games and screenshots (the local keys) ----
void call_open_menu_from_key(int32_t, int16_t) {   // open_menu_from_key
    stop_voices_and_unlock_sounds();
    playertab[myconnectindex].modebits |= MODE_MENU;
    if (gameoptions.gameplayercount < 2 && gameoptions.demomode != 2) {
        inputsampling = 0;
        timerclock = lastticclock;
    }
}
int32_t call_save_menu_row() { return 0; }           // menurowsaves
int32_t call_last_save_slot() { return -1; }         // lastsaveslot
const char* call_save_slot_title(int32_t) { return ""; }   // the slot titles
void call_write_thumbnail_temp() {}                  // write_thumbnail_temp(tile 9215)
void call_save_screenshot_bmp() {}                   // save_screenshot_bmp
