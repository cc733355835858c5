// Bodies of the calls that wait for Parts not in the program yet (see
// waiting_calls.h). Each says what it becomes; most do nothing meanwhile.
#include "sim/waiting_calls.h"

#include "midi_output.h"
#include "menus/menus.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "player/player.h"
#include "saves/demo.h"
#include "screens/cutscene.h"
#include "screens/end_screens.h"
#include "screens/screenshot.h"
#include "shell/rts.h"
#include "sound/music.h"
#include "sound/soundglue.h"
#include "view/view.h"

// ---- sector operations ----
void call_reset_sector_operation_state() {}          // gameendflag (effector pass)

// ---- sound and music ----
void call_soundtrack_halt() { soundtrack_halt(); }
void call_start_level_music(int32_t index) {
    songindex = uint8_t(index);
    if (index >= 0 && index < MUSICVOLUMES * SONGSPERLIST)
        start_music_track(volumesongs[index / SONGSPERLIST][index % SONGSPERLIST]);
}
int32_t call_start_music_track(const char* name) { return start_music_track(name); }
void call_soundtrack_resume() { soundtrack_resume(); }
int32_t call_song_index() { return songindex; }
void call_set_song_index(int32_t index) { songindex = uint8_t(index); }
int32_t call_midi_device_count() { return mididevicecount; }
const char* call_midi_device_name(int32_t device) {
    return device >= 0 && device < mididevicecount ? mididevicenames[device] : "";
}
void call_resume_menu_music() { restart_current_music(); }
void call_set_music_volume(int32_t volume) { soundtrack_level(volume); }

// ---- shell screens, view and HUD ----
void call_show_episode_end_and_level_stats(int32_t totalsonly) { show_episode_end_and_level_stats((uint8_t)totalsonly); }
void call_play_volume4_cutscenes() { play_volume4_cutscenes(); }

// ---- demos and network ----
void call_start_demo_recording() { start_demo_recording(); }
// Through the game packets' sender, so every packet of the menus, console and
// keys leaves by one path (that tests can watch).
void call_net_send_to_player(int16_t player, const uint8_t* data, int32_t length) {
    if (length > 0) net_send_packet(player, {data, (size_t)length});
}
void call_net_send_leave_notice() { net_send_leave_notice(); }
int call_net_agree_on_load(int result) { return net_agree_on_load(result); }
// The UDP transport's text command (5) carries nothing to the peers, so the
// end screens' "stats" lines stay on this machine.
void call_net_send_text(const char*, int32_t) {}

// ---- screenshots, remote sounds, music (the local keys, packets, end screens) ----
void call_save_screenshot_bmp() { save_screenshot_bmp(); }
int32_t call_remote_sound_lump_count() { return numlumps; }
void call_play_remote_sound(int32_t n) { play_remote_sound_packet(n); }
int32_t call_remote_sound_lock(int32_t n) { return n >= 0 && n < numlumps ? rtslocks[n] : 0; }
void call_feed_music_stream() { soundtrack_pump(); }
bool call_fourth_episode_exists() { return fourth_episode_exists(); }
