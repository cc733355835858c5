// Bodies of the calls that wait for Parts not in the program yet (see
// waiting_calls.h). Each says what it becomes; most do nothing meanwhile.
#include "sim/waiting_calls.h"

#include <cstdio>

#include "net/mmulti.h"
#include "net/netgame.h"
#include "player/player.h"
#include "shell/pacing.h"
#include "sim/pending.h"
#include "sim/ticrunner.h"

// ---- sector operations ----
void call_reset_sector_operation_state() {}          // quaketimer, gameendflag, skykind (effector pass)

// ---- sound and music ----
void call_wait_for_skill_sound() {}                  // skillsound wait, skillsound = -1
void call_quiet_sound_for_level() {}                 // MV_StopAllVoices, locks to 199, echo off
void call_precache_level_sounds() {}                 // sound half of the level precache
void call_soundtrack_halt() {}                       // soundtrack_halt
void call_start_level_music(int32_t) {}              // start_music_track(volumesongs[...])

// ---- shell screens, view and HUD ----
void call_show_episode_end_and_level_stats(int32_t) {}   // show_episode_end_and_level_stats
void call_play_volume4_cutscenes() {}                // play_cutscene_anm of the three animations
void call_fade_palette_toward_color(int32_t, int32_t, int32_t, int32_t) {}   // fade_palette_toward_color
void call_apply_view_window_size() {}                // apply_view_window_size
void call_draw_view_border() {}                      // draw_view_border
void call_reset_view_state() { viewedplayer = myconnectindex; }   // and drawingsecondaryview, viewscreensprite

// ---- demos and network ----
void call_start_demo_recording() {}                  // start_demo_recording
int call_player_sent_version(int16_t) { return 1; }  // versionrecs[p][0] != 0
void call_net_send_to_player(int16_t, const uint8_t*, int32_t) {}   // net_send_to_player
void call_net_receive_game_packets() { net_receive_game_packets(); }
void call_record_map_crc(int16_t p, uint16_t crc) {
    if (p >= 0 && p < MAXNETPLAYERS) mapcrcs[p] = crc;
}

// ---- tic pacing ----
void call_set_input_sampling(int32_t on) { inputsampling = on ? 1 : 0; }
void call_clear_pacing_rings() { pacing_clear_rings(); }
void call_reset_tic_clocks() {
    ticrandom = 0;
    ticcounter8 = 0;
    gametics = 0;
    lastticclock = 0;
}

// ---- names ----
void call_set_player_name(int16_t p, const char* name) {
    if (p >= 0 && p < MAXNETPLAYERS) snprintf(playernames[p], NETNAMELEN, "%s", name ? name : "");
}

// ---- level entry odds and ends ----
const char* call_player_name(int16_t p) { return p >= 0 && p < MAXNETPLAYERS ? playernames[p] : ""; }
void call_mark_palette_tinted() {}                   // palettetinted = 1
void call_reset_match_state() {}                     // playeractive, fragtable, cloudpanclock
void call_set_automap_marking(int32_t) {}            // automapmarking

// pick_player_view_palette of the player tic: the rule it will apply.
void call_pick_player_view_palette(int16_t player) {
    if (player < 0 || player >= MAXPLAYERS) return;
    playerrec& p = playertab[player];
    p.palptr = p.nightvisionon ? PALPTR_NIGHT : start_palette_of_sector(p.cursector);
}
