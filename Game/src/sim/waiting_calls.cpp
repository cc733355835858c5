// Bodies of the calls that wait for Parts not in the program yet (see
// waiting_calls.h). Each says what it becomes; most do nothing meanwhile.
#include "sim/waiting_calls.h"

#include "cache1d.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "script/script_compiler.h"
#include "saves/demo.h"
#include "sound/soundglue.h"
#include "screens/cutscene.h"
#include "screens/end_screens.h"
#include "view/view.h"

// ---- sector operations ----
void call_reset_sector_operation_state() {}          // gameendflag (effector pass)

// ---- sound and music ----
void call_soundtrack_halt() {}                       // soundtrack_halt
void call_start_level_music(int32_t) {}              // start_music_track(volumesongs[...])
void call_resume_menu_music() {}                     // the level's or the title song, resumed
void call_set_music_volume(int32_t) {}               // the music level

// ---- shell screens, view and HUD ----
void call_show_episode_end_and_level_stats(int32_t totalsonly) { show_episode_end_and_level_stats((uint8_t)totalsonly); }
void call_play_volume4_cutscenes() { play_volume4_cutscenes(); }

// ---- demos and network ----
void call_start_demo_recording() { start_demo_recording(); }
int call_player_sent_version(int16_t) { return 1; }  // versionrecs[p][0] != 0
void call_net_send_to_player(int16_t player, const uint8_t* data, int32_t length) {
    net_send_to_player(player, data, length);
}
void call_send_text_to_peers(const char*) {}         // send_text_to_peers
int call_net_agree_on_load(int result) { return result; }   // game packets: the results exchanged

// ---- menus and remote sounds ----
bool call_fourth_episode_exists() {                  // fourth_episode_exists (menus)
    const uint32_t crc = grpcrcs[0];
    if (crc == 0xBBC9CE44u) return false;
    return !(scriptversion == 13 && crc != 0xF514A6ACu && crc != 0xFD3DCFF1u);
}
int32_t call_remote_sound_lock(int32_t) { return 0; }   // the remote-sound file's lock of sound n
