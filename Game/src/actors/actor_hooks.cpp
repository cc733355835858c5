// Entry points into game modules still to come (see actor_hooks.h), with
// their defaults. Called by the actor library and movement; each call costs
// one pointer test.
#include "actors/actor_hooks.h"

#include "multivoc.h"
#include "sound/soundglue.h"

namespace {

bool sound_is_playing(int32_t sound) { return sound_voice_count(sound) > 0; }

// Every voice stops and the sound cache is unlocked (a level's ending countdown).
void stop_all_sounds() {
    MV_StopAllVoices();
    unlock_sound_cache();
}

}  // namespace

int32_t (*hook_emit_sound_at_sprite)(int32_t, int16_t) = emit_sound_at_sprite;
int32_t (*hook_emit_sound_from)(int32_t, int16_t, int32_t, int32_t, int32_t) = emit_sound_from;
int32_t (*hook_emit_sound_global)(int32_t) = emit_sound_global;
void (*hook_halt_sound_of_sprite)(int32_t, int16_t) = halt_sound_of_sprite;
void (*hook_halt_sound)(int32_t) = halt_sound;
bool (*hook_sound_is_playing)(int32_t) = sound_is_playing;
void (*hook_stop_all_sounds)() = stop_all_sounds;

void reset_actor_hooks() {
    hook_emit_sound_at_sprite = emit_sound_at_sprite;
    hook_emit_sound_from = emit_sound_from;
    hook_emit_sound_global = emit_sound_global;
    hook_halt_sound_of_sprite = halt_sound_of_sprite;
    hook_halt_sound = halt_sound;
    hook_sound_is_playing = sound_is_playing;
    hook_stop_all_sounds = stop_all_sounds;
}
