// Music control: the replacement-file search, the MIDI song path with its
// known-song patches, and the level, halt, pause, resume and feed calls.
// Called by start-up, level entry, the player tic, the keys, the console,
// the menus and the end screens; main thread only.
#include "sound/music.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "cache1d.h"
#include "config/config.h"
#include "engine_hooks.h"
#include "midi_output.h"
#include "midi_song.h"
#include "midi_synth.h"
#include "net/mmulti.h"
#include "platform/platform.h"
#include "player/player.h"
#include "script/script_data.h"
#include "shell/gameoptions.h"

// Starts a track from a replacement audio file through SDL_mixer when one is found and plays, and
// otherwise from the named MIDI file. `mixermusic` carries that choice to the later calls: while
// it is null, halt, pause and resume act on the MIDI song. The MIDI path needs
// init_midi_output_devices to have run first, and soundtrack_pump keeps its stream fed.
Mix_Music* mixermusic = nullptr;

namespace {
std::vector<uint8_t> songimage;
bool synthreported = false;

// Search order: an earlier extension wins over a later one, whichever folder it is in.
constexpr const char* extensions[] = {".ogg", ".mp3", ".mod", ".s3m", ".it", ".xm", ".wav"};

bool slow_link() { return uart8250flag && netplayercount > 1; }

// A path that does not fit is not found (a cut path names another file).
bool build_path(char (&out)[MUSICPATHMAX + 1], const char* folder, const char* stem, const char* ext) {
    // snprintf returns the length the whole path needs, even when it had to cut it, so a result
    // above MUSICPATHMAX reveals a cut path.
    const int n = folder ? snprintf(out, sizeof out, "%s/%s%s", folder, stem, ext)
                         : snprintf(out, sizeof out, "%s%s", stem, ext);
    return n > 0 && n <= MUSICPATHMAX;
}

void report_silent_synth() {
    // Reported once per run, and not when the device list is empty.
    if (synthreported || midi_active_sink() != &midinullsink || mididevicecount == 0) return;
    synthreported = true;
    console_log("Music plays silently: %s.\n", midi_synth_error()[0] ? midi_synth_error() : "no output");
}
}  // namespace

bool music_enabled() { return musictoggle && musicdevice != MIDI_DEVICE_NONE && !slow_link(); }

// With `gamedir` set, that folder alone is searched. Otherwise both places are tried for one
// extension before the next, so x.ogg in the current folder beats tunes/x.mp3. An empty string
// means no replacement.
std::string find_music_replacement(const char* stem) {
    char path[MUSICPATHMAX + 1];
    for (const char* ext : extensions) {
        if (gamedir[0]) {
            if (build_path(path, gamedir, stem, ext) && plat_file_exists_rw(path)) return path;
            continue;
        }
        if (build_path(path, "tunes", stem, ext) && plat_file_exists_rw(path)) return path;
        if (build_path(path, nullptr, stem, ext) && plat_file_exists_rw(path)) return path;
    }
    return {};
}

void patch_known_song(uint8_t* image, int32_t length) {
    // The checksum covers the whole image, so one differing byte leaves a song unpatched. The
    // length test keeps the highest index, 4258, inside the buffer.
    if (crc32_update(image, size_t(length), 0) == 0x15EBCEC3u && length > 4258)
        for (int at : {4249, 4252, 4255, 4258}) image[at] = 110;
    if (crc32_update(image, size_t(length), 0) == 0x26B4D403u && length > 23125) image[23125] = 0;
}

void init_midi_output_devices() {
    if (musicdevice == MIDI_DEVICE_NONE || slow_link()) return;
    midi_clear_devices();
    midi_synth_register();
    midi_list_devices(&musicdevice);
    for (int i = 0; i < 128; i++) songprogrammap[i] = uint8_t(i);
    songmaxreverb = maxmidireverb;
    const int32_t v = musicvolume < 0 ? 0 : musicvolume > 255 ? 255 : musicvolume;
    // Clamped first because SDL_mixer takes a negative volume as a query and changes nothing.
    // Halving fits 0..255 to its 0..128 scale: 255 becomes 127.
    song_volume(v);
    Mix_VolumeMusic(v >> 1);
}

// Returns 0 when a track starts and also when music is disabled, so 0 does not prove that
// something plays; -1 means no track started.
int32_t start_music_track(const char* name) {
    if (!music_enabled()) return 0;
    // An empty name would match the first group entry of all.
    if (!name || !name[0]) return -1;
    char stem[MUSICPATHMAX + 1];
    snprintf(stem, sizeof stem, "%s", name);
    // Cuts at the first dot, so "song.mid" searches for "song.ogg" and so on. The MIDI file is
    // still opened by its full name.
    if (char* dot = strchr(stem, '.')) *dot = 0;

    const std::string replacement = find_music_replacement(stem);
    if (!replacement.empty()) {
        mixermusic = Mix_LoadMUS(replacement.c_str());
        if (mixermusic && Mix_PlayMusic(mixermusic, -1) == 0) return 0;
        // A file SDL_mixer cannot play leaves the song itself to play.
        console_log("Music file %s cannot play (%s); playing %s.\n", replacement.c_str(), Mix_GetError(), name);
        if (mixermusic) Mix_FreeMusic(mixermusic);
        mixermusic = nullptr;
    }

    if (!mididriverops.note_on) return -1;   // no MIDI output was set up (music off at start-up)
    const int slot = file_open(name, 0);
    if (slot < 0) return -1;
    const int32_t length = file_length(slot);
    if (length <= 0) {
        file_close(slot);
        return -1;
    }
    songimage.assign(size_t(length), 0);
    const int32_t got = file_read(slot, songimage.data(), length);
    file_close(slot);
    if (got != length) {
        console_log("Music %s: read failed.\n", name);
        songimage.clear();
        return -1;
    }
    // Must come before song_start, which is handed the patched bytes.
    patch_known_song(songimage.data(), length);
    const int32_t status = song_start(songimage);
    if (status != SONG_OK) {
        console_log("Music %s: %s\n", name, song_error_text(status));
        songimage.clear();
        return -1;
    }
    report_silent_synth();
    return 0;
}

void soundtrack_level(int32_t volume) {
    volume = volume < 0 ? 0 : volume > 255 ? 255 : volume;
    song_volume(volume);
    Mix_VolumeMusic(volume >> 1);
}

int32_t soundtrack_halt() {
    if (mixermusic && (Mix_PlayingMusic() || Mix_PausedMusic())) {
        Mix_HaltMusic();
        Mix_FreeMusic(mixermusic);
        mixermusic = nullptr;
    } else {
        if (mixermusic) Mix_FreeMusic(mixermusic);
        mixermusic = nullptr;
        // The song stops before its image is cleared.
        song_halt();
        songimage.clear();
    }
    return 0;
}

void soundtrack_pause() {
    if (mixermusic && Mix_PlayingMusic())
        Mix_PauseMusic();
    else
        song_stream_pause();
}

void soundtrack_resume() {
    if (mixermusic && Mix_PausedMusic())
        Mix_ResumeMusic();
    else
        song_stream_resume();
}

void soundtrack_pump() { song_keep_stream_fed(); }

void restart_current_music() {
    soundtrack_halt();
    // The console may have chosen another device or reverb since the songs started.
    if (musicdevice != midiselecteddevice && musicdevice >= MIDI_DEVICE_DEFAULT && musicdevice < mididevicecount)
        midi_select_device(musicdevice);
    songmaxreverb = maxmidireverb;
    const bool inlevel = (playertab[myconnectindex].modebits & MODE_LEVELRUNNING) && gameoptions.demomode != 2;
    // The quotient picks the volume's list and the remainder the song: with 11 songs a list, index
    // 13 gives volumesongs[1][2].
    if (inlevel && songindex < MUSICVOLUMES * SONGSPERLIST)
        start_music_track(volumesongs[songindex / SONGSPERLIST][songindex % SONGSPERLIST]);
    else
        start_music_track(specialsongs[0]);
    soundtrack_resume();
}

void shutdown_music() {
    // Halts playback while the synth still exists, then closes it.
    soundtrack_halt();
    midi_synth_shutdown();
}
