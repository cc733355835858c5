// The game's sound requests, placement and re-panning, and the bookkeeping of
// recorded voices (see soundglue.h). Called by the simulation, the shell and
// the tic runner on the main thread; a start costs a line of sight and a
// distance, a re-pan the same per recorded voice.
#include "sound/soundglue.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <span>

#include "actors/actor.h"
#include "cache1d.h"
#include "collision/hitscan.h"
#include "config/config.h"
#include "fixmath.h"
#include "fx_man.h"
#include "geometry.h"
#include "multivoc.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "shell/gameoptions.h"
#include "sim/ticrunner.h"
#include "world.h"

soundslotrec soundslots[MAXSOUNDDEFS];
soundvoicerec soundvoices[MAXSOUNDDEFS][MAXSOUNDVOICES];
int32_t soundlength[MAXSOUNDDEFS];
int32_t ambientvoices = 0;

namespace {

// Ended voices waiting to be booked off on the main thread. Only voices the
// glue started are queued, and every start empties the queue first, so it
// never holds more than the mixer has voices.
constexpr int ENDEDQUEUE = 2 * MAXVOICES;
struct endedrec {
    int32_t sound, handle;
};
endedrec endedqueue[ENDEDQUEUE];
int32_t endedcount = 0;

constexpr int32_t SOUNDOFFSET20 = 20;   // 16-bit word the looped start takes as its loop start

struct listenerrec {
    int32_t x, y, z;
    int16_t sector;
    int32_t angle;
};

bool valid_sound(int32_t n) { return uint32_t(n) < uint32_t(MAXSOUNDDEFS); }
bool valid_sprite(int32_t i) { return uint32_t(i) < uint32_t(MAXSPRITES); }

const playerrec& local_player() { return playertab[uint32_t(myconnectindex) < MAXPLAYERS ? myconnectindex : 0]; }
int16_t viewed() { return uint32_t(viewedplayer) < MAXPLAYERS ? viewedplayer : 0; }

// The viewed player at its start-of-tic position, facing its angle plus its
// look angle; for the re-pan, a camera being viewed instead.
listenerrec player_listener() {
    const playerrec& p = playertab[viewed()];
    return {p.prevx, p.prevy, p.prevz, p.cursector, p.angle + p.lookangle};
}
listenerrec repan_listener() {
    const int16_t cam = gameoptions.viewcamera;
    if (cam != -1 && valid_sprite(cam)) {
        const spriterec& s = spritetab[cam];
        return {s.locx, s.locy, s.locz, s.sector, s.angle};
    }
    return player_listener();
}

bool is_ambient_sprite(int16_t i) { return spritetab[i].tile == AMBIENTSOUNDTILE; }
bool is_viewed_player_sprite(int16_t i) {
    return spritetab[i].tile == PLAYERSPRITETILE && spritetab[i].vely == viewed();
}

// Listener distance to (x, y, z); an ambient sprite's own sounds are scaled
// by its range (hitag) when its sector's lotag is a plain one.
int32_t listener_distance(const listenerrec& l, int32_t n, int16_t i, int32_t x, int32_t y, int32_t z) {
    int64_t d = approx_distance_3d(wsub(l.x, x), wsub(l.y, y), wsub(l.z, z) >> 4);
    const spriterec& s = spritetab[i];
    if (s.tile == AMBIENTSOUNDTILE && s.lotag < 999 && !(soundflags[n] & SOUND_NOATTENUATION) &&
        sector_in_map(s.sector) && (sectortab[s.sector].lotag & 0xFF) < 9)
        d = d * 16384 / std::max<int64_t>(1, int64_t(s.hitag) + 1);   // a negative range counts as 0
    return int32_t(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
}

bool sees(const listenerrec& l, int16_t i, int32_t x, int32_t y, int32_t z) {
    return line_of_sight(l.x, l.y, wsub(l.z, 6144), l.sector, x, y, wsub(z, 6144), spritetab[i].sector) != 0;
}

// Clockwise angle from the listener's facing to the source: the pan table
// puts 8 (a quarter turn clockwise, the right-hand side) in the right channel.
int32_t source_angle(const listenerrec& l, int32_t x, int32_t y) {
    return (vector_angle(wsub(x, l.x), wsub(y, l.y)) - l.angle) & 2047;
}

bool listener_under_water(const listenerrec& l) { return sector_in_map(l.sector) && sectortab[l.sector].lotag == 2; }

int32_t random_pitch(int32_t n) {
    const int32_t lo = soundpitchlow[n], hi = soundpitchhigh[n];
    if (lo == hi) return lo;
    return std::min(lo, hi) + std::rand() % std::abs(hi - lo);
}

void raise_lock(int32_t n) {
    uint8_t& lock = soundslots[n].lock;
    lock = lock < CACHELOCKFIXED ? CACHELOCKFIXED : uint8_t(std::min(lock + 1, 255));
}
// Never to 0: a free cache object may be reused without clearing its owner,
// which would leave `sample` pointing at another object (a lock already
// lowered to 199 by unlock_sound_cache and aged by the cache can get here).
void lower_lock(int32_t n) {
    if (soundslots[n].lock > 1) soundslots[n].lock--;
}

// The sample in the cache with its lock raised for one more voice; false when it cannot be loaded.
bool take_sample(int32_t n) {
    if (soundslots[n].sample) {
        raise_lock(n);
        return true;
    }
    return load_sound_sample(n) == 1;
}

std::span<const uint8_t> sample_of(int32_t n) {
    return {soundslots[n].sample, size_t(std::max(soundlength[n], 0))};
}
bool is_voc(int32_t n) { return soundlength[n] > 0 && soundslots[n].sample[0] == 0x43; }
int32_t loop_start_word(int32_t n) {
    return soundlength[n] >= SOUNDOFFSET20 + 2
               ? int32_t(soundslots[n].sample[SOUNDOFFSET20] | soundslots[n].sample[SOUNDOFFSET20 + 1] << 8)
               : 0;
}

// Levels of a voice at distance v (already at least MINSOUNDDISTANCE) and angle.
void placed_levels(int32_t v, int32_t angle, int32_t* volume, int32_t* left, int32_t* right) {
    const panrec pan = mvpantable[(angle >> 6) & 31][std::min(v >> 6, 255) >> 2];
    *volume = std::max(0, 255 - (v >> 6));
    *left = pan.left;
    *right = pan.right;
}

int32_t start_looped(int32_t n, int32_t pitch, int32_t volume, int32_t left, int32_t right) {
    const int32_t h = loop_start_word(n);
    const int32_t end = h + soundlength[n];
    return is_voc(n) ? FX_StartVocLooping(sample_of(n), h, end, pitch, volume, left, right, soundpriority[n], n)
                     : FX_StartWavLooping(sample_of(n), h, end, pitch, volume, left, right, soundpriority[n], n);
}

int32_t start_placed(int32_t n, int32_t pitch, int32_t angle, int32_t distance) {
    return is_voc(n) ? FX_StartVocPlaced(sample_of(n), pitch, angle, distance, soundpriority[n], n)
                     : FX_StartWavPlaced(sample_of(n), pitch, angle, distance, soundpriority[n], n);
}

void stop_handle(int32_t handle) {
    if (MV_StopHandle(handle) != MV_Ok) fxerror = FX_MultiVocError;
}

// Books off one ended voice: its own recorded entry (later entries move up, so
// the start order stays), the ambient sprite's playing flag, and one lock level.
void book_off(int32_t n, int32_t handle) {
    soundslotrec& slot = soundslots[n];
    for (int32_t k = 0; k < slot.voicecount; k++) {
        if (soundvoices[n][k].handle != handle) continue;
        const int16_t s = soundvoices[n][k].sprite;
        if (!(soundflags[n] & SOUND_NOATTENUATION) && valid_sprite(s) && is_ambient_sprite(s) &&
            sector_in_map(spritetab[s].sector) && sectortab[spritetab[s].sector].lotag < 3)
            actortab[s].counter = 0;
        for (int32_t j = k; j + 1 < slot.voicecount; j++) soundvoices[n][j] = soundvoices[n][j + 1];
        slot.voicecount--;
        soundvoices[n][slot.voicecount] = {-1, 0, 0};
        break;
    }
    lower_lock(n);
}

}  // namespace

void (*hook_unlock_remote_sounds)() = nullptr;

void on_sound_voice_done(int32_t n, int32_t handle) {
    if (!valid_sound(n)) return;   // remote sounds and other callers' voices
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    if (endedcount < ENDEDQUEUE) endedqueue[endedcount++] = {n, handle};
}

void process_ended_sound_voices() {
    endedrec ended[ENDEDQUEUE];
    int32_t count;
    {
        std::lock_guard<std::recursive_mutex> lock(soundmutex);
        count = endedcount;
        std::copy(endedqueue, endedqueue + count, ended);
        endedcount = 0;
    }
    for (int32_t e = 0; e < count; e++) book_off(ended[e].sound, ended[e].handle);
}

int32_t emit_sound_from(int32_t n, int16_t i, int32_t x, int32_t y, int32_t z) {
    process_ended_sound_voices();
    // sound numbers and sprites come from scripts and saved games
    if (!valid_sound(n) || !valid_sprite(i)) return -1;
    account_sprite_sound(n, i);
    const playerrec& local = local_player();
    if (fxdevice == FX_NODEVICE || ((soundflags[n] & SOUND_PARENTAL) && gameoptions.parentallock) || !soundtoggle ||
        soundslots[n].voicecount >= MAXSOUNDVOICES || !FX_PriorityFits(soundpriority[n]) ||
        (local.endgametimer > 0 && local.endgametimer < 79) || (local.modebits & MODE_MENU))
        return -1;
    if (soundflags[n] & SOUND_GLOBAL) {
        emit_sound_global(n);
        return 0;
    }
    const bool voiceline = soundflags[n] & SOUND_VOICELINE;
    if (voiceline) {
        if (!voicetoggle) return -1;
        if (gameoptions.gameplayercount > 1 && spritetab[i].tile == PLAYERSPRITETILE && spritetab[i].vely != viewed() &&
            !opponentsoundtoggle)
            return -1;
        for (int32_t k = 0; k < MAXSOUNDDEFS; k++)   // one voice line at a time
            if (soundslots[k].voicecount > 0 && (soundflags[k] & SOUND_VOICELINE)) return -1;
    }
    const listenerrec l = player_listener();
    const bool ambient = is_ambient_sprite(i);
    int32_t d = listener_distance(l, n, i, x, y, z);
    int32_t pitch = random_pitch(n);
    d = int32_t(std::max<int64_t>(0, int64_t(d) + soundvolbias[n]));
    if (d > 0 && !ambient && !sees(l, i, x, y, z)) d += d >> 5;
    if (n == 9 || n == 14 || n == 17) {
        d = std::min(d, 6144);
        if (listener_under_water(l)) pitch -= 1024;
    } else {
        if (listener_under_water(l) && !voiceline) pitch = -768;
        if (d > MAXSOUNDDISTANCE && !ambient) return -1;
    }
    const soundslotrec& slot = soundslots[n];
    if (slot.voicecount > 0 && !ambient &&
        (soundvoices[n][0].sprite == i || slot.voicecount >= 2 ||
         (sprite_is_enemy(spritetab[i]) && spritetab[i].extravalue < 1)))
        halt_sound(n);
    int32_t angle = 0;
    if (is_viewed_player_sprite(i)) d = 0;
    else angle = source_angle(l, x, y);
    if (!take_sample(n)) return 0;
    const int32_t v = std::max((soundflags[n] & SOUND_NOATTENUATION) ? 0 : d, MINSOUNDDISTANCE);
    int32_t handle;
    if (soundflags[n] & SOUND_LOOP) {
        if (slot.voicecount > 0) {
            lower_lock(n);
            return -1;
        }
        // placed levels from the start (re-panning keeps them up to date)
        int32_t volume, left, right;
        placed_levels(v, angle, &volume, &left, &right);
        handle = start_looped(n, pitch, volume, left, right);
    } else {
        handle = start_placed(n, pitch, angle >> 6, v >> 6);
    }
    if (handle > 0) soundvoices[n][soundslots[n].voicecount++] = {i, 0, handle};
    else lower_lock(n);
    return handle;
}

int32_t emit_sound_at_sprite(int32_t n, int16_t i) {
    if (!valid_sound(n) || !valid_sprite(i)) return -1;
    return emit_sound_from(n, i, spritetab[i].locx, spritetab[i].locy, spritetab[i].locz);
}

int32_t emit_sound_global(int32_t n) {
    process_ended_sound_voices();
    if (!valid_sound(n) || fxdevice == FX_NODEVICE || !soundtoggle) return 0;
    if (((soundflags[n] & SOUND_VOICELINE) && !voicetoggle) || ((soundflags[n] & SOUND_PARENTAL) && gameoptions.parentallock))
        return 0;
    if (!FX_PriorityFits(soundpriority[n])) return 0;
    const int32_t pitch = random_pitch(n);
    if (!take_sample(n)) return 0;
    const int32_t handle = (soundflags[n] & SOUND_LOOP) ? start_looped(n, pitch, 150, 150, 150) : start_placed(n, pitch, 0, 105);
    if (handle <= 0) {
        lower_lock(n);
        return 0;
    }
    return handle;
}

void halt_sound(int32_t n) {
    process_ended_sound_voices();
    if (!valid_sound(n) || soundslots[n].voicecount <= 0) return;
    stop_handle(soundvoices[n][soundslots[n].voicecount - 1].handle);
    process_ended_sound_voices();
}

void halt_sound_of_sprite(int32_t n, int16_t i) {
    if (i >= 0 && i < MAXSPRITES) spritesoundend[i] = 0;
    process_ended_sound_voices();
    if (!valid_sound(n)) return;
    for (int32_t k = 0; k < soundslots[n].voicecount; k++)
        if (soundvoices[n][k].sprite == i) {
            stop_handle(soundvoices[n][k].handle);
            break;
        }
    process_ended_sound_voices();
}

void refresh_sound_panning() {
    process_ended_sound_voices();
    ambientvoices = 0;
    const listenerrec l = repan_listener();
    for (int32_t n = 0; n < MAXSOUNDDEFS; n++) {
        int32_t count = soundslots[n].voicecount;
        for (int32_t k = 0; k < count; k++) {
            const soundvoicerec voice = soundvoices[n][k];
            if (!valid_sprite(voice.sprite)) continue;
            const int16_t s = voice.sprite;
            const spriterec& spr = spritetab[s];
            int32_t angle = 0, d = 0;
            if (!is_viewed_player_sprite(s)) {
                angle = source_angle(l, spr.locx, spr.locy);
                d = listener_distance(l, n, s, spr.locx, spr.locy, spr.locz);
            }
            d = int32_t(std::max<int64_t>(0, int64_t(d) + soundvolbias[n]));
            const bool ambient = is_ambient_sprite(s);
            if (ambient) {
                if (spr.lotag < 999) ambientvoices++;
            } else if (d > 0 && !sees(l, s, spr.locx, spr.locy, spr.locz)) {
                d += d >> 5;
            }
            if (n == 9 || n == 14 || n == 17) {
                d = std::min(d, 6144);
            } else if (d > MAXSOUNDDISTANCE && !ambient) {
                // the most recent voice goes; it is booked off when the pass ends
                stop_handle(soundvoices[n][count - 1].handle);
                count--;
                continue;
            }
            if (!soundslots[n].sample && !load_sound_sample(n)) continue;
            const int32_t v = std::max((soundflags[n] & SOUND_NOATTENUATION) ? 0 : d, MINSOUNDDISTANCE);
            int32_t volume, left, right;
            placed_levels(v, angle, &volume, &left, &right);
            if (MV_ChangeHandleVolumes(voice.handle, volume, left, right) != MV_Ok) fxerror = FX_MultiVocError;
        }
    }
    process_ended_sound_voices();
}

int32_t sound_voice_count(int32_t n) {
    process_ended_sound_voices();
    return valid_sound(n) ? soundslots[n].voicecount : 0;
}

bool sound_sample_in_use(int32_t n) {
    process_ended_sound_voices();
    return valid_sound(n) && soundslots[n].lock >= CACHELOCKFIXED;
}

bool sprite_has_sound(int16_t sprite) {
    process_ended_sound_voices();
    for (int32_t n = 1; n < MAXSOUNDDEFS; n++)
        if (soundslots[n].voicecount > 0 && soundvoices[n][0].sprite == sprite) return true;
    return false;
}

void quiet_sound_for_level() {
    if (MV_StopAllVoices() != MV_Ok) fxerror = FX_MultiVocError;
    unlock_sound_cache();
    MV_SwitchEchoOff();
}

// ---- the simulation's account of sounds at sprites ----

int32_t spritesoundend[MAXSPRITES];

namespace {
constexpr int32_t ACCOUNTBYTESPERSECOND = 11025;
int32_t soundfileticks[MAXSOUNDDEFS];   // 0 not measured yet, else game-clock units + 1

int32_t sound_file_ticks(int32_t n) {
    if (soundfileticks[n] == 0) {
        int32_t bytes = 0;
        const int f = file_open(soundfilenames[n], 0);
        if (f >= 0) {
            bytes = file_length(f);
            file_close(f);
        }
        // the group is the same on every machine (the handshake checks it)
        soundfileticks[n] = (int32_t)((int64_t)std::max(bytes, 0) * 120 / ACCOUNTBYTESPERSECOND) + 2;
    }
    return soundfileticks[n] - 1;
}
}  // namespace

void account_sprite_sound(int32_t n, int16_t i) {
    if (n < 1 || !valid_sound(n) || i < 0 || i >= MAXSPRITES) return;   // sound 0 never counts
    spritesoundend[i] = (soundflags[n] & SOUND_LOOP) ? INT32_MAX : (int32_t)std::min<int64_t>(
        (int64_t)gametics + sound_file_ticks(n), INT32_MAX);
}

bool sprite_sound_running(int16_t i) { return i >= 0 && i < MAXSPRITES && gametics < spritesoundend[i]; }

void reset_sprite_sound_account() {
    memset(spritesoundend, 0, sizeof spritesoundend);
}
