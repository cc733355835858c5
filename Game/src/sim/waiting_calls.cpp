// Bodies of the calls that wait for Parts not in the program yet (see
// waiting_calls.h). Each says what it becomes; most do nothing meanwhile.
#include "sim/waiting_calls.h"

#include "fixmath.h"
#include "player/player.h"
#include "script/script_compiler.h"
#include "world.h"

// ---- actor library ----
void call_apply_actor_gravity(int16_t) {}            // apply_actor_gravity
void call_update_actor_floor_ceiling(int16_t) {}     // update_actor_floor_ceiling
void call_queue_body_sprite(int16_t) {}              // queue_body_sprite
void call_play_enemy_sighting_sound(int16_t) {}      // play_enemy_sighting_sound
void call_interp_track(int32_t*) {}                  // interp_track
void call_interp_track_sector_walls(int16_t) {}      // interp_track_sector_walls
void call_reset_body_ring_and_smoothing() {}         // bodyringpos, bodyring, interpcount, interpkeep
void call_interp_save_all() {}                       // interpsaved from interpaddrs
void call_step_sprite_along_angle(int16_t, uint32_t) {}   // step_sprite_along_angle

// sprite_is_enemy: the built-in enemy tiles and every tile with a script type.
bool call_sprite_is_enemy(int16_t sprite) {
    if (sprite < 0 || sprite >= MAXSPRITES) return false;
    int t = spritetab[sprite].tile;
    if (t < 0 || t >= MAXACTORTILES) return false;
    if (tileactortype[t] != 0) return true;
    switch (t) {
    case 675: case 1267: case 1550: case 1680: case 1681: case 1682: case 1715: case 1725: case 1741:
    case 1742: case 1744: case 1820: case 1880: case 1920: case 1921: case 1960: case 2000: case 2001:
    case 2045: case 2120: case 2150: case 2160: case 2165: case 2360: case 2420: case 2630: case 2710:
    case 2760: case 4740:
        return true;
    default:
        return t >= 2370 && t <= 2377;
    }
}

// approx_distance_2d: M - M/128 - M/32 + 3m/2/4 + 3m/2/64 with M the larger
// and m the smaller of |dx| and |dy|, each division an arithmetic shift.
int32_t call_approx_distance_2d(int32_t dx, int32_t dy) {
    int64_t x = dx < 0 ? -(int64_t)dx : dx, y = dy < 0 ? -(int64_t)dy : dy;
    int64_t big = x > y ? x : y, small = x > y ? y : x;
    int64_t h = small + (small >> 1);
    return clamp32(big - (big >> 7) - (big >> 5) + (h >> 2) + (h >> 6));
}

// ---- sector operations ----
int32_t call_trigger_sector_sound(int16_t, int16_t) { return -1; }   // trigger_sector_sound
void call_reset_sector_operation_state() {}          // movercount, quaketimer, gameendflag, skykind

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
void call_hud_layout_frag_bar() {}                   // hud_layout_frag_bar
void call_draw_menu_text_centred(int32_t, int32_t, const char*) {}   // menu font text
void call_draw_big_text_centred(int32_t, int32_t, const char*) {}    // big font text
void call_show_quote_103(const char*) {}             // quote 103, forced
void call_reset_view_state() {}                      // viewedplayer, drawingsecondaryview, viewscreensprite

// ---- demos and network ----
void call_start_demo_recording() {}                  // start_demo_recording
int call_player_sent_version(int16_t) { return 1; }  // versionrecs[p][0] != 0
void call_net_send_to_player(int16_t, const uint8_t*, int32_t) {}   // net_send_to_player
void call_net_receive_game_packets() {}              // net_receive_game_packets
void call_record_map_crc(int16_t, uint16_t) {}       // mapcrcs[p] = crc

// ---- tic pacing ----
void call_set_input_sampling(int32_t) {}             // inputsampling
void call_clear_pacing_rings() {}                    // rings, counters, ticbufferdepth = 1
void call_reset_tic_clocks() {}                      // ticrandom, ticcounter8, gametics, lastticclock

// ---- player record resets ----
void call_reset_player_record() {}                   // reset_player_record
void call_reset_player_weapons(int16_t) {}           // reset_player_weapons
void call_reset_player_inventory(int16_t) {}         // reset_player_inventory
void call_set_player_name(int16_t, const char*) {}   // playernames[p]

// ---- level entry odds and ends ----
const char* call_player_name(int16_t) { return ""; }   // playernames[p]
void call_mark_palette_tinted() {}                   // palettetinted = 1
void call_reset_match_state() {}                     // playeractive, fragtable, cloudpanclock
void call_set_automap_marking(int32_t) {}            // automapmarking

// pick_player_view_palette of the player tic: the rule it will apply.
void call_pick_player_view_palette(int16_t player) {
    if (player < 0 || player >= MAXPLAYERS) return;
    playerrec& p = playertab[player];
    int16_t s = p.cursector;
    if (s < 0 || s >= sectorcount) {
        p.palptr = PALPTR_BASE;
        return;
    }
    int16_t ct = sectortab[s].ceiltile;
    if (p.nightvisionon || (ct >= 200 && ct <= 202)) p.palptr = PALPTR_NIGHT;
    else if (sectortab[s].lotag == 2) p.palptr = PALPTR_WATER;
    else p.palptr = PALPTR_BASE;
}
