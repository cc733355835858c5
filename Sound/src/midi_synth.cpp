// The FluidSynth sink. The main thread queues buffers and changes the
// stream's properties under SDL's audio lock (a few times a second at most);
// the audio thread, which holds that lock for each callback, walks the queued
// events, renders the synthesizer between them and hands played buffers back.
// FluidSynth's own API is thread-safe, so direct messages (the device reset)
// go to it at once from the main thread.
#include "midi_synth.h"

#include <fluidsynth.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "SDL.h"
#include "SDL_mixer.h"
#include "engine_hooks.h"
#include "platform/platform.h"

namespace {
// Plays timed MIDI events through one FluidSynth instance and writes the sound, in the device's
// format, into the buffer SDL_mixer hands over. Control calls arrive through the sink table
// midisynthsink and change walker and running under SDL's audio lock; in the callback, music_hook
// lets midi_walker_advance call dispatch for the events and render for the frames. Registration
// must come first, since it finds the font that start_synth loads at the first open. The
// synthesizer outlives synth_close and is freed in midi_synth_shutdown.
fluid_settings_t* settings = nullptr;
fluid_synth_t* synth = nullptr;
std::string fontpath;
char lasterror[160] = "";

midistreamwalker walker;       // under SDL's audio lock
// At 0 the queued events stay where they are while the hook goes on rendering, so a stopped stream
// can be restarted.
int running = 0;               // under SDL's audio lock
int hooked = 0;
int devicerate = 44100, devicechannels = 2;
Uint16 deviceformat = AUDIO_S16SYS;

// Scratch for formats other than 16-bit stereo: one callback's frames.
constexpr int SCRATCHFRAMES = 4096;
int16_t scratch[SCRATCHFRAMES * 2];

struct renderpos {
    Uint8* stream;
    int done;   // frames written
};

void quiet_log(int level, const char* message, void*) {
    if (level <= FLUID_ERR) console_log("Music synthesizer: %s\n", message);
}

// Sends one event to the synthesizer. When bytes is set it is a long message and word is ignored;
// otherwise word holds a short message with the status in its low byte: 0x403C90 is note on,
// channel 0, key 60, velocity 64.
void dispatch(uint32_t word, const uint8_t* bytes, int32_t count, void*) {
    if (!synth) return;
    if (bytes) {
        // FluidSynth takes a system-exclusive message without its F0 and F7
        if (count >= 2 && bytes[0] == 0xF0) {
            // Six bytes from F0 to F7 leave four to send; without the closing F7, five are sent.
            const int len = count - 1 - (bytes[count - 1] == 0xF7 ? 1 : 0);
            fluid_synth_sysex(synth, reinterpret_cast<const char*>(bytes + 1), len, nullptr, nullptr, nullptr, 0);
        }
        return;
    }
    const int status = int(word & 0xFF), d1 = int((word >> 8) & 0x7F), d2 = int((word >> 16) & 0x7F);
    const int chan = status & 15;
    switch (status >> 4) {
        case 0x8: fluid_synth_noteoff(synth, chan, d1); break;
        case 0x9:
            // In MIDI a note on with velocity 0 means note off.
            if (d2 == 0)
                fluid_synth_noteoff(synth, chan, d1);
            else
                fluid_synth_noteon(synth, chan, d1, d2);
            break;
        case 0xA: fluid_synth_key_pressure(synth, chan, d1, d2); break;
        case 0xB: fluid_synth_cc(synth, chan, d1, d2); break;
        case 0xC: fluid_synth_program_change(synth, chan, d1); break;
        case 0xD: fluid_synth_channel_pressure(synth, chan, d1); break;
        // Two 7-bit halves, low one first: d1 = 0 and d2 = 64 give 8192, the centre of the wheel.
        case 0xE: fluid_synth_pitch_bend(synth, chan, d1 | d2 << 7); break;
        default: break;
    }
}

// Renders n frames at the current place of the callback's stream, in the
// device's format.
void render(uint32_t n, void* user) {
    auto* pos = static_cast<renderpos*>(user);
    const int frames = int(n);
    if (deviceformat == AUDIO_S16SYS && devicechannels == 2) {
        auto* out = reinterpret_cast<int16_t*>(pos->stream) + pos->done * 2;
        fluid_synth_write_s16(synth, frames, out, 0, 2, out, 1, 2);
    } else {
        // pos->done moves only after the loop, so the frame index adds off: 10000 frames go in
        // pieces of 4096, 4096 and 1808.
        for (int off = 0; off < frames; off += SCRATCHFRAMES) {
            const int part = frames - off < SCRATCHFRAMES ? frames - off : SCRATCHFRAMES;
            fluid_synth_write_s16(synth, part, scratch, 0, 2, scratch, 1, 2);
            for (int i = 0; i < part; i++) {
                const int frame = pos->done + off + i;
                const int l = scratch[2 * i], r = scratch[2 * i + 1];
                if (devicechannels == 1) {
                    const int m = (l + r) / 2;
                    // The high byte runs from -128 to 127, and unsigned 8-bit sound rests at 128,
                    // so the offset turns silence into 128.
                    if (deviceformat == AUDIO_U8)
                        pos->stream[frame] = Uint8((m >> 8) + 128);
                    else if (deviceformat == AUDIO_S8)
                        pos->stream[frame] = Uint8(int8_t(m >> 8));
                    else
                        reinterpret_cast<int16_t*>(pos->stream)[frame] = int16_t(m);
                } else if (deviceformat == AUDIO_U8) {
                    pos->stream[2 * frame] = Uint8((l >> 8) + 128);
                    pos->stream[2 * frame + 1] = Uint8((r >> 8) + 128);
                } else {
                    // What is left here is signed 8-bit: 16-bit stereo took the direct path, and
                    // start_synth admits no further format.
                    pos->stream[2 * frame] = Uint8(int8_t(l >> 8));
                    pos->stream[2 * frame + 1] = Uint8(int8_t(r >> 8));
                }
            }
        }
    }
    pos->done += frames;
}

// SDL_mixer's music hook, on the audio thread with SDL's audio lock held.
void music_hook(void*, Uint8* stream, int len) {
    if (!synth) return;
    // The low byte of an SDL format is the sample size in bits: 16-bit stereo gives 4 bytes a
    // frame, so 4096 bytes are 1024 frames.
    const int framebytes = devicechannels * ((deviceformat & 0xFF) / 8);
    if (framebytes <= 0) return;
    renderpos pos{stream, 0};
    const int frames = len / framebytes;
    if (running) {
        midi_walker_advance(walker, uint64_t(frames), uint32_t(devicerate), dispatch, render, &pos);
    } else if (frames > 0) {
        render(uint32_t(frames), &pos);   // the release of the last notes plays out
    }
}

// Starts the synthesizer once, at the rate and format of the device SDL_mixer has open, so that
// device must be open first. After a failure both pointers are null, so the next synth_open tries
// afresh, and lasterror holds the reason.
bool start_synth() {
    if (synth) return true;
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&frequency, &format, &channels)) {
        snprintf(lasterror, sizeof lasterror, "no audio device is open");
        return false;
    }
    if (format != AUDIO_S16SYS && format != AUDIO_U8 && format != AUDIO_S8) {
        snprintf(lasterror, sizeof lasterror, "audio format 0x%x not supported", format);
        return false;
    }
    devicerate = frequency;
    devicechannels = channels == 1 ? 1 : 2;
    deviceformat = format;
    fluid_set_log_function(FLUID_PANIC, quiet_log, nullptr);
    fluid_set_log_function(FLUID_ERR, quiet_log, nullptr);
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
    settings = new_fluid_settings();
    if (!settings) {
        snprintf(lasterror, sizeof lasterror, "out of memory");
        return false;
    }
    fluid_settings_setnum(settings, "synth.sample-rate", double(devicerate));
    fluid_settings_setint(settings, "synth.polyphony", 96);
    fluid_settings_setint(settings, "synth.reverb.active", 1);
    fluid_settings_setint(settings, "synth.chorus.active", 1);
    fluid_settings_setint(settings, "synth.cpu-cores", 1);
    fluid_settings_setnum(settings, "synth.gain", 0.5);
    synth = new_fluid_synth(settings);
    if (!synth || fluid_synth_sfload(synth, fontpath.c_str(), 1) == FLUID_FAILED) {
        snprintf(lasterror, sizeof lasterror, "cannot load the sound font %s", fontpath.c_str());
        if (synth) delete_fluid_synth(synth);
        delete_fluid_settings(settings);
        synth = nullptr;
        settings = nullptr;
        return false;
    }
    lasterror[0] = 0;
    return true;
}

int synth_open(int direct) {
    if (!start_synth()) return -1;
    if (!direct && !hooked) {
        SDL_LockAudio();
        // The walker is reset before the hook goes in, so the first callback finds an empty stream
        // that is not running.
        midi_walker_reset(walker);
        running = 0;
        SDL_UnlockAudio();
        Mix_HookMusic(music_hook, nullptr);
        hooked = 1;
    }
    return 0;
}

// The hook comes off before the buffers are released, so no callback is left to walk them. The
// synthesizer stays loaded for the next song.
void synth_close() {
    if (hooked) {
        Mix_HookMusic(nullptr, nullptr);
        hooked = 0;
    }
    SDL_LockAudio();
    running = 0;
    midi_walker_release_all(walker);
    SDL_UnlockAudio();
}

// Up to three bytes are packed low byte first, so C0 05 becomes 0x05C0; more go on as a long
// message. Neither walker nor running is touched, so no audio lock is needed.
void synth_send_now(const uint8_t* bytes, int count) {
    if (!synth || count <= 0) return;
    uint32_t word = 0;
    if (count <= 3) {
        for (int i = 0; i < count; i++) word |= uint32_t(bytes[i]) << (8 * i);
        dispatch(word, nullptr, 0, nullptr);
    } else {
        dispatch(0, bytes, count, nullptr);
    }
}

void synth_set_division(int32_t d) {
    SDL_LockAudio();
    walker.division = d;
    SDL_UnlockAudio();
}

void synth_set_tempo(int32_t t) {
    SDL_LockAudio();
    walker.tempo = t;
    SDL_UnlockAudio();
}

void synth_queue(int buffer, const uint8_t* events, int32_t bytes) {
    SDL_LockAudio();
    midi_walker_queue(walker, buffer, events, bytes);
    SDL_UnlockAudio();
}

void synth_restart() {
    SDL_LockAudio();
    running = 1;
    SDL_UnlockAudio();
}

// Event playback stops before the notes are released; in the other order a callback could start a
// note after its channel was silenced. The hook keeps rendering, so the notes fade out.
void synth_stop() {
    SDL_LockAudio();
    running = 0;
    SDL_UnlockAudio();
    if (synth)
        for (int c = 0; c < 16; c++) fluid_synth_all_notes_off(synth, c);
}

void synth_poll() {}

bool readable(const std::string& p) { return !p.empty() && plat_file_size(p) > 0; }
}  // namespace

const midisink midisynthsink = {"software synthesizer", synth_open,      synth_close, synth_send_now,
                                synth_set_division,     synth_set_tempo, synth_queue, synth_restart,
                                synth_stop,             synth_poll};

std::string midi_synth_find_soundfont() {
    // A set variable decides alone: if its file is missing or empty, the result is empty and the
    // system folders are not searched. An empty variable counts as unset.
    if (const char* env = getenv("VASK_SOUNDFONT"); env && *env) return readable(env) ? env : std::string();
    static const char* const folders[] = {"/usr/share/sounds/sf2", "/usr/share/soundfonts", "/usr/share/sounds/sf3"};
    if (readable("/usr/share/sounds/sf2/default-GM.sf2")) return "/usr/share/sounds/sf2/default-GM.sf2";
    for (const char* folder : folders)
        for (const char* ext : {".sf2", ".sf3"})
            for (const std::string& name : plat_find_matching(folder, "", ext)) {
                std::string path = plat_join_path(folder, name);
                if (readable(path)) return path;
            }
    return {};
}

bool midi_synth_register() {
    fontpath = midi_synth_find_soundfont();
    if (fontpath.empty()) {
        snprintf(lasterror, sizeof lasterror, "no General MIDI sound font found (set VASK_SOUNDFONT)");
        return false;
    }
    midi_register_device("Software synthesizer", &midisynthsink);
    return true;
}

// synth_close takes the hook off first, so no callback renders with a deleted synthesizer. The
// synthesizer goes before the settings it was made from.
void midi_synth_shutdown() {
    synth_close();
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
    synth = nullptr;
    settings = nullptr;
}

const char* midi_synth_error() { return lasterror; }

void midi_synth_render(uint8_t* stream, int len) { music_hook(nullptr, stream, len); }
