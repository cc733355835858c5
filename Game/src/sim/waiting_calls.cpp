// Bodies of the calls that wait for Parts not in the program yet (see
// waiting_calls.h). Each says what it becomes; most do nothing meanwhile.
#include "sim/waiting_calls.h"

#include "net/mmulti.h"
#include "player/player.h"
#include "saves/demo.h"
#include "sound/soundglue.h"
#include "view/view.h"

// ---- sector operations ----
void call_reset_sector_operation_state() {}          // gameendflag (effector pass)

// ---- sound and music ----
void call_soundtrack_halt() {}                       // soundtrack_halt
void call_start_level_music(int32_t) {}              // start_music_track(volumesongs[...])
void call_resume_menu_music() {}                     // the level's or the title song, resumed
void call_set_music_volume(int32_t) {}               // the music level

// ---- shell screens, view and HUD ----
void call_show_episode_end_and_level_stats(int32_t) {}   // show_episode_end_and_level_stats
void call_play_volume4_cutscenes() {}                // play_cutscene_anm of the three animations

// ---- demos and network ----
void call_start_demo_recording() { start_demo_recording(); }
void call_net_send_to_player(int16_t player, const uint8_t* data, int32_t length) {
    net_send_to_player(player, data, length);
}
int call_net_agree_on_load(int result) { return result; }   // game packets: the results exchanged

// ---- level entry odds and ends ----
void call_set_automap_marking(int32_t) {}            // automapmarking
void call_net_send_text(const char*, int32_t) {}     // the UDP transport's text command
int32_t call_remote_sound_lump_count() { return 0; }   // numlumps: no remote sounds loaded
void call_play_remote_sound(int32_t) {}             // RTS_GetSound(n - 1) through the FX layer's placed start
void call_feed_music_stream() {}                     // the MIDI stream feed
