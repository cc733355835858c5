// SDL audio output through SDL_mixer channel 0. Called by the mixer's
// start-up and teardown (main thread) and by SDL's audio thread (the feed).
// The feed costs one block render per 256 frames plus a copy.
#include "audio_driver.h"

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine_hooks.h"
#include "multivoc.h"

int32_t audiooutput = AUDIO_OUTPUT_SDL;
int32_t audiodriverstatus = 0;

namespace {

constexpr int CARRIERBYTES = 4096;
int32_t started = 0;
int32_t blocksize = 0;
int32_t unreadbytes = 0;   // bytes of the current block not yet copied out
uint8_t silencevalue = 0;
uint8_t* carrierbuffer = nullptr;
Mix_Chunk* carrier = nullptr;

}  // namespace

int32_t audio_driver_chunk_frames(int32_t rate) {
    const int32_t c = rate * 5 / 100;
    return std::max<int32_t>(MIXBLOCKFRAMES, (c + MIXBLOCKFRAMES - 1) / MIXBLOCKFRAMES * MIXBLOCKFRAMES);
}

int audio_driver_init() {
    if (audiooutput == AUDIO_OUTPUT_NONE) return 0;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO | SDL_INIT_NOPARACHUTE) < 0) {
        audiodriverstatus = 1;
        console_log("%s (%s)\n", audio_driver_error_text(1), SDL_GetError());
        return -1;
    }
    return 0;
}

int audio_driver_open(int32_t* rate, int32_t bits, int32_t channels, int32_t blockbytes, uint8_t silence) {
    if (started) {
        audiodriverstatus = 2;
        return -1;
    }
    blocksize = blockbytes;
    unreadbytes = 0;
    silencevalue = silence;
    audiodriverstatus = 0;
    if (audiooutput == AUDIO_OUTPUT_NONE) {
        started = 1;
        return 0;
    }
    const Uint16 format = bits == 16 ? AUDIO_S16SYS : AUDIO_U8;
    if (Mix_OpenAudio(*rate, format, channels, audio_driver_chunk_frames(*rate)) < 0) {
        audiodriverstatus = 3;
        console_log("%s (%s)\n", audio_driver_error_text(3), Mix_GetError());
        // as closing does, so that a later start tries the device afresh
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return -1;
    }
    // The effect writes the mixer's own samples: the device must take them
    // as they are (a rate of its own is fine, the mixer follows it).
    int gotrate = 0, gotchannels = 0;
    Uint16 gotformat = 0;
    Mix_QuerySpec(&gotrate, &gotformat, &gotchannels);
    if (gotformat != format || gotchannels != channels || gotrate < MINMIXRATE || gotrate > MAXMIXRATE) {
        Mix_CloseAudio();
        audiodriverstatus = 3;
        console_log("%s (the device offers format 0x%x, %d channels, %d Hz)\n", audio_driver_error_text(3),
                    unsigned(gotformat), gotchannels, gotrate);
        return -1;
    }
    *rate = gotrate;
    Mix_RegisterEffect(0, audio_driver_stream_fill, nullptr, nullptr);
    carrierbuffer = static_cast<uint8_t*>(calloc(CARRIERBYTES, 1));
    carrier = carrierbuffer ? Mix_QuickLoad_RAW(carrierbuffer, CARRIERBYTES) : nullptr;
    if (!carrier) {
        free(carrierbuffer);
        carrierbuffer = nullptr;
        Mix_CloseAudio();
        audiodriverstatus = 3;
        return -1;
    }
    started = 1;
    Mix_PlayChannelTimed(0, carrier, -1, -1);
    return 0;
}

void audio_driver_close() {
    const bool sdl = audiooutput != AUDIO_OUTPUT_NONE;
    if (started && sdl && carrier) Mix_HaltChannel(0);
    if (carrier) Mix_FreeChunk(carrier);   // a quick-loaded chunk leaves its buffer to us
    carrier = nullptr;
    free(carrierbuffer);
    carrierbuffer = nullptr;
    if (started && sdl) Mix_CloseAudio();
    started = 0;
    unreadbytes = 0;
}

void audio_driver_stream_fill(int channel, void* stream, int length, void* udata) {
    (void)channel;
    (void)udata;
    uint8_t* out = static_cast<uint8_t*>(stream);
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    while (length > 0) {
        if (unreadbytes == 0) {
            MV_RenderNextBlock();
            if (!MV_CurrentBlock() || blocksize <= 0) break;
            unreadbytes = blocksize;
        }
        const int n = std::min(unreadbytes, length);
        memcpy(out, MV_CurrentBlock() + (blocksize - unreadbytes), size_t(n));
        unreadbytes -= n;
        out += n;
        length -= n;
    }
    if (length > 0) memset(out, silencevalue, size_t(length));
}

const char* audio_driver_error_text(int32_t code) {
    if (code == -1 || code == -2) code = audiodriverstatus;
    switch (code) {
    case 0: return "SDL Driver ok.";
    case 1: return "SDL Audio initialization failed.";
    case 2: return "SDL Mixer already initialized.";
    case 3: return "SDL Mixer initialization failed.";
    default: return "Unknown SDL Driver error.";
    }
}
