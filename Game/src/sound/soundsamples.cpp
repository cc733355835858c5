// The game's sound samples in the engine cache: loading a sample whole under
// a lock, lowering the locks at level entry, and the level's sound precache.
// Main thread; a load costs one file read of the sample.
#include <cstdio>

#include "cache1d.h"
#include "config/config.h"
#include "engine_hooks.h"
#include "fx_man.h"
#include "hud/hud_messages.h"
#include "net/mmulti.h"
#include "shell/gameoptions.h"
#include "net/netgame.h"
#include "sim/pending.h"
#include "sound/soundglue.h"

namespace {

constexpr int32_t QUOTE_SOUNDMISSING = 113;
constexpr int32_t PRECACHEMAXBYTES = 0x2FFF;
constexpr uint8_t PRECACHELOCK = 2;
// Sounds of the first level that are precached whatever their size.
constexpr int32_t firstlevelsounds[] = {17, 99, 189, 232, 233};

void report_missing(int32_t n) {
    snprintf(quotetexts[QUOTE_SOUNDMISSING], QUOTELEN, "Sound %s(#%d) not found.", soundfilenames[n], int(n));
    player_set_quote(QUOTE_SOUNDMISSING, myconnectindex, 1);
}

// Opens sound n's file; -1 when it has none. An undefined sound has an empty
// name, which the group search would match against any entry.
int open_sound_file(int32_t n) {
    if (soundfilenames[n][0] == 0) return -1;
    return open_game_file(soundfilenames[n], 0);
}

// Reads the open file whole into the cache under `lock`; false on a short read
// (the sample is then given up: evictable and not counted as cached).
bool read_into_cache(int32_t n, int slot, int32_t length, uint8_t lock) {
    soundlength[n] = length;
    soundslots[n].lock = lock;
    allocache(&soundslots[n].sample, length, &soundslots[n].lock);
    if (file_read(slot, soundslots[n].sample, length) != length) {
        console_log("Sound %s(#%d) could not be read whole.\n", soundfilenames[n], int(n));
        soundslots[n].lock = 1;
        soundslots[n].sample = nullptr;
        return false;
    }
    return true;
}

}  // namespace

int load_sound_sample(int32_t n) {
    if (uint32_t(n) >= uint32_t(MAXSOUNDDEFS) || !soundtoggle || fxdevice == FX_NODEVICE) return 0;
    if (soundfilenames[n][0] == 0) return 0;   // not defined by the script: silent, nothing to report
    const int slot = open_sound_file(n);
    const int32_t length = slot >= 0 ? file_length(slot) : 0;
    if (slot < 0 || length <= 0) {
        if (slot >= 0) file_close(slot);
        report_missing(n);
        return 0;
    }
    const bool ok = read_into_cache(n, slot, length, CACHELOCKFIXED);
    file_close(slot);
    return ok ? 1 : 0;
}

void unlock_sound_cache() {
    process_ended_sound_voices();
    for (soundslotrec& s : soundslots)
        if (s.lock >= CACHELOCKFIXED) s.lock = CACHELOCKFIXED - 1;
    if (hook_unlock_remote_sounds) hook_unlock_remote_sounds();
}

void precache_level_sounds() {
    if (fxdevice == FX_NODEVICE) return;
    const bool firstlevel = gameoptions.gamevolume == 0 && gameoptions.gamelevel == 0;
    int32_t uncached = 0;
    for (int32_t n = 0; n < MAXSOUNDDEFS; n++) {
        if (soundslots[n].sample) continue;
        if ((uncached++ & 7) == 0) net_receive_game_packets();
        if (!soundtoggle) continue;
        const int slot = open_sound_file(n);
        if (slot < 0) continue;
        const int32_t length = file_length(slot);
        bool big = false;
        for (int32_t k : firstlevelsounds) big |= firstlevel && k == n;
        soundlength[n] = length;
        if (length > 0 && (length <= PRECACHEMAXBYTES || big)) read_into_cache(n, slot, length, PRECACHELOCK);
        file_close(slot);
    }
}
