// The game's sounds: requests for sound n (0..449) from a sprite turned into
// placed voices of the FX layer (refusals, listener distance with biases and
// occlusion, random and under-water pitch, angle and distance), the voices
// recorded per sound and re-panned every second tic, the samples loaded into
// the engine cache under locks, and the level's sound precache.
// Main thread only; the mixer's done hook (any thread) only queues the ended
// voice, and the queue is applied on the main thread at the start of every
// call here, so the simulation's records are never written by the audio thread.
#pragma once
#include <cstdint>

#include "script/script_data.h"
#include "world.h"

inline constexpr int MAXSOUNDVOICES = 4;            // recorded voices of one sound
inline constexpr int16_t AMBIENTSOUNDTILE = 5;      // ambient-sound sprites
inline constexpr int16_t PLAYERSPRITETILE = 1405;
inline constexpr int32_t MAXSOUNDDISTANCE = 31444;  // farther sounds are refused
inline constexpr int32_t MINSOUNDDISTANCE = 6720;   // placement distance never below this
// sound flags (soundflags)
inline constexpr uint8_t SOUND_LOOP = 0x01, SOUND_AMBIENT = 0x02, SOUND_VOICELINE = 0x04, SOUND_PARENTAL = 0x08,
                         SOUND_NOATTENUATION = 0x10, SOUND_GLOBAL = 0x80;

// Per sound: the cached sample (the cache's owner pointer, null when not
// cached), its cache lock (0 not locked, 199 evictable, 200 and up in use,
// one more for each extra voice) and the number of recorded voices.
struct soundslotrec {
    uint8_t* sample;
    uint8_t lock;
    uint8_t spare[3];
    int32_t unused;
    int32_t voicecount;
};
struct soundvoicerec {
    int16_t sprite;   // -1 in an emptied entry
    int16_t spare;
    int32_t handle;
};

extern soundslotrec soundslots[MAXSOUNDDEFS];
extern soundvoicerec soundvoices[MAXSOUNDDEFS][MAXSOUNDVOICES];   // in start order
extern int32_t soundlength[MAXSOUNDDEFS];                         // bytes of the loaded file
extern int32_t ambientvoices;                                     // recounted by every re-pan

// The voice handle (> 0); 0 when the sample cannot be loaded or the sound went
// to emit_sound_global; -1 when refused.
int32_t emit_sound_from(int32_t sound, int16_t sprite, int32_t x, int32_t y, int32_t z);
int32_t emit_sound_at_sprite(int32_t sound, int16_t sprite);
// Unplaced at a fixed level, not recorded; the handle, or 0 when none started.
int32_t emit_sound_global(int32_t sound);
void halt_sound(int32_t sound);                       // its most recent recorded voice
void halt_sound_of_sprite(int32_t sound, int16_t sprite);
// Every second tic (tic runner): recorded voices re-levelled for where the
// listener and their sprites are now; voices gone out of range stopped.
void refresh_sound_panning();
// The mixer's voice-done hook (install with MV_SetVoiceDoneHook after the FX
// device opens). Caller values outside 0..449 (remote sounds) are ignored.
void on_sound_voice_done(int32_t sound, int32_t handle);
// Books off the voices that ended since the last call (the done hook's queue).
void process_ended_sound_voices();
int load_sound_sample(int32_t sound);                 // 1 when the sample is in the cache
// Locks of 200 and up become 199 (sounds, and remote sounds through the hook below).
void unlock_sound_cache();

// ---- for other modules ----
// Voices recorded for a sound (0 for numbers outside 0..449).
int32_t sound_voice_count(int32_t sound);
// True while the sound's sample is locked in use (lock 200 and up): a voice of
// it is playing. The skill-sound wait polls this.
bool sound_sample_in_use(int32_t sound);
// True when one of sounds 1..449 has `sprite` as the source of its first
// recorded voice (this machine's voices: never a condition of the tic).
bool sprite_has_sound(int16_t sprite);

// ---- the simulation's own account of sounds at sprites ----
// Every machine starts the same sounds at the same sprites in the same tic,
// but whether a voice plays, and for how long, is this machine's affair
// (sound off, no device, voices cut short). The script's `ifnosounds` reads
// this account instead: a sound started at a sprite lasts the length of its
// file at 11025 bytes a second (a looping one until it is halted), counted in
// game-clock units; halting a sprite's sound ends it. Level state: emptied
// at level entry (reset_sprite_sound_account).
extern int32_t spritesoundend[MAXSPRITES];   // `gametics` when the sprite's last sound ends
void account_sprite_sound(int32_t sound, int16_t sprite);
bool sprite_sound_running(int16_t sprite);    // the script's `ifnosounds` is its negation
void reset_sprite_sound_account();
// Level entry's sound half of the precache: every defined sound not cached is
// loaded with lock 2 when small (at most 12287 bytes), or on the first level of
// the first episode when it is one of the few big ones used there.
void precache_level_sounds();
// Level entry's quieting: every voice stopped, locks lowered, echo off.
void quiet_sound_for_level();
// Start-up: the FX device opened from the sound settings (with -8 in a network
// game: at most 4 voices, mono, 8 bits, 8000 Hz), the master level from
// FXVolume, the stereo swap from ReverseStereo, and this module's voice-done
// hook. A failure is fatal with the FX layer's text.
void open_game_sound_device();
void close_game_sound_device();   // exit hook; fatal on failure
// Every voice stopped (a failure sets fxerror) and the locks lowered.
void stop_voices_and_unlock_sounds();
// The remote-sound file's locks: its module installs the lowering of its
// locks above 199 to 199 here (null: no remote sounds yet).
extern void (*hook_unlock_remote_sounds)();
