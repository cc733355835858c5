// Entry points into game modules still to come (see actor_hooks.h), with
// their defaults. Called by the actor library and movement; each call costs
// one pointer test.
#include "actors/actor_hooks.h"

#include "collision/hitscan.h"
#include "multivoc.h"
#include "sound/soundglue.h"
#include "tables.h"
#include "world.h"

namespace {

// The shots module's probe: a level ray along the facing direction (from 10240
// higher for a player sprite) through hit-scan walls and sprites; the
// distance is the probes' approximation of |dx|, |dy| to the hit point.
int32_t probe_distance_default(int16_t sprite) {
    if (sprite < 0 || sprite >= MAXSPRITES) return 0;
    const spriterec& s = spritetab[sprite];
    if (s.sector < 0 || s.sector >= sectorcount) return 0;
    int32_t z = s.locz - (s.tile == 1405 ? 10240 : 0);
    int16_t hs, hw, hsp;
    int32_t hx, hy, hz;
    trace_hit_ray(s.locx, s.locy, z, s.sector, sinelookup[(s.angle + 512) & 2047], sinelookup[s.angle & 2047],
                  0, &hs, &hw, &hsp, &hx, &hy, &hz, 0x01000040);
    int64_t dx = (int64_t)hx - s.locx, dy = (int64_t)hy - s.locy;
    if (dx < 0) dx = -dx;
    if (dy < 0) dy = -dy;
    int64_t mx = dx > dy ? dx : dy, mn = dx > dy ? dy : dx;
    int64_t m = mn + (mn >> 1);
    int64_t d = mx - (mx >> 7) - (mx >> 5) + (m >> 2) + (m >> 6);
    return d > INT32_MAX ? INT32_MAX : (int32_t)d;
}

bool sound_is_playing(int32_t sound) { return sound_voice_count(sound) > 0; }

// Every voice stops and the sound cache is unlocked (a level's ending countdown).
void stop_all_sounds() {
    MV_StopAllVoices();
    unlock_sound_cache();
}

}  // namespace

bool (*hook_handle_ceiling_hit)(int16_t) = nullptr;
void (*hook_handle_wall_hit)(int16_t, int16_t, int32_t, int32_t, int32_t, int16_t) = nullptr;
void (*hook_handle_sprite_hit)(int16_t, int16_t) = nullptr;
int32_t (*hook_probe_sprite_hit_distance)(int16_t) = probe_distance_default;
int32_t (*hook_emit_sound_at_sprite)(int32_t, int16_t) = emit_sound_at_sprite;
int32_t (*hook_emit_sound_from)(int32_t, int16_t, int32_t, int32_t, int32_t) = emit_sound_from;
int32_t (*hook_emit_sound_global)(int32_t) = emit_sound_global;
void (*hook_halt_sound_of_sprite)(int32_t, int16_t) = halt_sound_of_sprite;
void (*hook_halt_sound)(int32_t) = halt_sound;
bool (*hook_sound_is_playing)(int32_t) = sound_is_playing;
void (*hook_stop_all_sounds)() = stop_all_sounds;

void reset_actor_hooks() {
    hook_handle_ceiling_hit = nullptr;
    hook_handle_wall_hit = nullptr;
    hook_handle_sprite_hit = nullptr;
    hook_probe_sprite_hit_distance = probe_distance_default;
    hook_emit_sound_at_sprite = emit_sound_at_sprite;
    hook_emit_sound_from = emit_sound_from;
    hook_emit_sound_global = emit_sound_global;
    hook_halt_sound_of_sprite = halt_sound_of_sprite;
    hook_halt_sound = halt_sound;
    hook_sound_is_playing = sound_is_playing;
    hook_stop_all_sounds = stop_all_sounds;
}
