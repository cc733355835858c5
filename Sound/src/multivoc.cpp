// The mixer's voice pool and block render: start-up and teardown, voices taken
// by priority (stealing the lowest), queued, stopped and re-levelled, and the
// 256-frame block mixed, echoed and converted for the output feed.
// Main thread: starts, stops, levels. Audio thread: MV_RenderNextBlock.
//
// Invariants (all under soundmutex):
//  1. Every voice of the table is on exactly one of the two circular lists.
//  2. The playing list is ordered by priority, highest first; equal
//     priorities keep their start order.
//  3. A voice on the free list has no fetch routine, so a walk that meets
//     one (or a list head) stops.
//  4. The done hook is called exactly once for every voice that leaves the
//     playing list (finished, stopped, stolen or torn down).
#include <algorithm>

#include "audio_driver.h"
#include "engine_hooks.h"
#include "multivoc_local.h"

// Keeps a fixed table of voices on a free and a playing list and mixes the playing ones, block by
// block, into a ring of output blocks. A start call parses the image, takes a voice, sets its
// levels and queues it. MV_RenderNextBlock sums the voices in the accumulator, adds echo, frees
// voices that ended and converts the result; MV_CurrentBlock hands out the block. The mutex guards
// the lists, levels and ring, and is recursive because a start that steals a voice goes through
// MV_StopHandle, which locks it again.
std::recursive_mutex soundmutex;

int32_t mvmixrate = 44100;
int32_t mvchannels = 2, mvbits = 16, mvframebytes = 4, mvblockbytes = 1024, mvblockcount = 4;
int32_t mvmaxvoices = 1;
int32_t mastervolume = 255;
int32_t swapstereo = 0;
int32_t echoactive = 0;
int32_t echolevel = -1;
int32_t mverror = MV_Ok;
int32_t debugactivesounds = 0, debugallocatecalls = 0, debugdeallocatecalls = 0;
panrec mvpantable[32][64];

namespace {

int32_t installed = 0;
voicedonefunc voicedonehook = nullptr;
voicerec voicetab[MAXVOICES];
voicerec playinghead, freehead;   // list heads: fetch is null
int32_t handlecounter = 0;
uint8_t outputring[OUTPUTRINGBYTES];
int32_t currentblock = 0;
uint8_t silencebyte = 0;
// One block of frames, plus the spare doubles that follow it.
double accumulator[2 * MIXBLOCKFRAMES + 128];

void list_empty(voicerec* head) { head->next = head->prev = head; }

void list_append(voicerec* head, voicerec* v) {
    v->prev = head->prev;
    v->next = head;
    head->prev->next = v;
    head->prev = v;
}

void list_unlink(voicerec* v) {
    if (!v->prev) console_log("(MV_StopVoice) pPrev is NULL, this could be a problem.\n");
    if (!v->next) console_log("(MV_StopVoice) pNext is NULL, this could be a problem.\n");
    if (v->prev) v->prev->next = v->next;
    if (v->next) v->next->prev = v->prev;
    v->next = v->prev = nullptr;
}

// The level falls from 255 at second index 0 to 0 at 63. One side keeps that level while the other
// ramps down in eighths. At d = 0, a = 4 gives 255 - 127 = 128, so rows 4 and 12 hold {128, 255}
// and rows 20 and 27 hold {255, 128}.
void build_pan_table() {
    for (int d = 0; d < 64; d++) {
        const int level = 255 * (63 - d) / 63;
        for (int a = 0; a <= 8; a++) {
            const uint8_t ramp = uint8_t(level - (a * level) / 8);
            const uint8_t full = uint8_t(level);
            mvpantable[a][d] = {ramp, full};
            mvpantable[16 - a][d] = {ramp, full};
            mvpantable[16 + a][d] = {full, ramp};
            mvpantable[31 - a][d] = {full, ramp};
        }
    }
}

voicerec* find_playing(int32_t handle) {
    for (voicerec* v = playinghead.next; v != &playinghead; v = v->next)
        if (v->handle == handle) return v;
    return nullptr;
}

// The comparison is strict, so among equals the voice nearest the head wins, the one that started
// first: of 90, 50, 50 it is the first 50. Null when nothing plays.
voicerec* lowest_priority_voice() {
    voicerec* lowest = nullptr;
    for (voicerec* v = playinghead.next; v != &playinghead; v = v->next)
        if (!lowest || v->priority < lowest->priority) lowest = v;
    return lowest;
}

void call_done_hook(const voicerec* v) {
    if (voicedonehook) voicedonehook(v->callervalue, v->handle);
}

// Moves the voice to the free list without reporting it, so the caller must follow with
// call_done_hook. The handle and callervalue are left intact for that call.
void MV_StopVoice(voicerec* v) {
    list_unlink(v);
    v->fetch = nullptr;
    v->playing = 0;
    list_append(&freehead, v);
    debugactivesounds--;
    debugdeallocatecalls++;
}

// With no free voice, the lowest one is stopped if the newcomer's priority is at least as high, so
// an equal newcomer replaces the oldest equal. Returns null if the playing voices all outrank it.
// The voice returned is on neither list until MV_QueueVoice, so the mutex must stay held in
// between.
voicerec* MV_TakeVoice(int32_t priority) {
    if (freehead.next == &freehead) {
        voicerec* lowest = lowest_priority_voice();
        if (lowest && priority >= lowest->priority) MV_StopHandle(lowest->handle);
    }
    if (freehead.next == &freehead) return nullptr;
    voicerec* v = freehead.next;
    list_unlink(v);
    // Handles start again at 1 after INT32_MAX, and a voice may still hold the next number, so
    // numbers in use are passed over. 0 is never given out.
    do {
        handlecounter = handlecounter >= INT32_MAX ? 1 : handlecounter + 1;
    } while (find_playing(handlecounter));
    v->handle = handlecounter;
    return v;
}

// Searches from the tail for the first voice whose priority is not lower and goes in behind it: a
// new 50 in 80, 50, 20 lands between 50 and 20. If there is none, it becomes the first.
void MV_QueueVoice(voicerec* v) {
    voicerec* at = playinghead.prev;
    while (at != &playinghead && at->priority < v->priority) at = at->prev;
    v->prev = at;
    v->next = at->next;
    at->next->prev = v;
    at->next = v;
    debugallocatecalls++;
    debugactivesounds++;
}

// Mono uses volume for both sides; stereo ignores it. Inputs of 0..255 become levels of 0..63: 200
// gives 12800 >> 8 = 50, and a master volume of 128 brings that to 25. An input below 4 becomes 0,
// and a zero level changes which mix routine fits, so the routine is picked last.
void MV_ApplyVolumes(voicerec* v, int32_t volume, int32_t left, int32_t right) {
    if (mvchannels == 1) left = right = volume;
    left = (std::clamp(left, 0, 255) * 64) >> 8;
    right = (std::clamp(right, 0, 255) * 64) >> 8;
    left = left * mastervolume / 255;
    right = right * mastervolume / 255;
    if (swapstereo) std::swap(left, right);
    v->leftlevel = left;
    v->rightlevel = right;
    MV_PickMixer(v);
}

// Takes a voice and fills it from `setup` (the image fields the reader set),
// keeping the taken voice's links and handle. Called under soundmutex.
int32_t start_voice(const voicerec& setup, int32_t pitch, int32_t volume, int32_t left, int32_t right,
                    int32_t priority, int32_t callervalue, uint32_t wavrate) {
    voicerec* v = MV_TakeVoice(priority);
    if (!v) {
        mverror = MV_NoVoices;
        return MV_Error;
    }
    // The struct copy below overwrites the handle, so it is kept here.
    const int32_t handle = v->handle;
    *v = setup;
    v->next = v->prev = nullptr;
    v->handle = handle;
    v->priority = priority;
    v->callervalue = callervalue;
    v->pitchscale = MV_PitchScale(pitch);
    mv_reset_history(v);
    if (v->kind == VOICE_WAV) mv_set_rate(v, wavrate);
    MV_ApplyVolumes(v, volume, left, right);
    MV_QueueVoice(v);
    return handle;
}

// Adds one block of the voice to the accumulator in runs: a run ends when the block is full or
// when the data is used up and fetch must supply more. A fetch result other than 1 ends the work.
// The voice stays on its list; MV_RenderNextBlock checks playing afterwards and removes it.
void MV_MixOneVoice(voicerec* v) {
    if (v->runlength == 0 && v->fetch(v) != 1) return;
    MV_PickMixer(v);
    // In stereo, a voice with no left level is mixed by a one-sided routine, so it starts at the
    // second sample of the frame.
    double* out = accumulator + ((mvchannels == 2 && v->leftlevel == 0) ? 1 : 0);
    uint32_t frames = MIXBLOCKFRAMES;
    uint64_t threshold = v->runthreshold;
    for (;;) {
        uint32_t n;
        if (v->position + threshold < v->runlength) {
            n = frames;
        } else if (v->position >= v->runlength) {
            v->fetch(v);
            return;
        } else {
            // Rounded up, so a last partial step still gives a frame: position 900, step 30 and
            // runlength 1000 give 129 / 30 = 4 frames, at 900, 930, 960 and 990.
            n = uint32_t((uint64_t(v->runlength - v->position) + v->step - 1) / v->step);
        }
        v->position = v->mix(v, v->position, v->step, n, &out);
        frames -= n;
        if (v->position >= v->runlength) {
            if (v->fetch(v) != 1 || frames == 0) return;
            MV_PickMixer(v);   // a new VOC block may change the sample width
            // The last frame still wanted lies frames - 1 steps ahead. frames is not 0 here, so
            // the subtraction cannot wrap.
            threshold = uint64_t(frames - 1) * v->step;
        } else if (frames == 0) {
            return;
        }
    }
}

}  // namespace

// Runs again for each voice in each block, so a change of cubicinterpolation reaches playing
// voices with the next block.
void MV_PickMixer(voicerec* v) {
    const int both = mvchannels == 2 && v->leftlevel != 0 && v->rightlevel != 0;
    v->mix = mv_pick_mix_routine(v->bits, both, cubicinterpolation);
}

int MV_Installed() { return installed; }

void MV_SetVoiceDoneHook(voicedonefunc hook) {
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    voicedonehook = hook;
}

// mvmixrate is read as the wanted rate, so it must be set beforehand. The done hook, echo, stereo
// swap and master volume return to their defaults, so callers set those afterwards. The output
// opens last, because the audio thread may ask for blocks from then on.
int MV_Startup(int32_t devicetype, int32_t voices, int32_t channels, int32_t bits) {
    (void)devicetype;   // the one output is the SDL device (or none, for tests)
    if (installed) MV_Teardown();
    mverror = MV_Ok;
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || mvmixrate < MINMIXRATE ||
        mvmixrate > MAXMIXRATE) {
        mverror = MV_InvalidMixMode;
        return MV_Error;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(soundmutex);
        mvmaxvoices = std::clamp(voices, 1, MAXVOICES);
        list_empty(&playinghead);
        list_empty(&freehead);
        playinghead.fetch = freehead.fetch = nullptr;
        for (int i = 0; i < mvmaxvoices; i++) {
            voicetab[i] = voicerec{};
            list_append(&freehead, &voicetab[i]);
        }
        swapstereo = 0;
    }
    if (audio_driver_init() != 0) {
        mverror = MV_DriverError;
        return MV_Error;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(soundmutex);
        installed = 1;
        voicedonehook = nullptr;
        echoactive = 0;
        echolevel = -1;
        mvchannels = channels;
        mvbits = bits;
        mvframebytes = channels * (bits / 8);
        mvblockbytes = MIXBLOCKFRAMES * mvframebytes;
        mvblockcount = OUTPUTBLOCKBYTES / mvblockbytes;
        silencebyte = bits == 16 ? 0 : 0x80;
        build_pan_table();
        mastervolume = 255;
        std::fill(std::begin(accumulator), std::end(accumulator), 0.0);
        memset(outputring, 0, sizeof outputring);
        // Unsigned 8-bit sound rests at 0x80, so zeros would not be silence there.
        memset(outputring, silencebyte, OUTPUTBLOCKBYTES);
        currentblock = 1;
    }
    // the output starts the audio thread: never open it holding soundmutex
    int32_t rate = mvmixrate;
    if (audio_driver_open(&rate, bits, channels, mvblockbytes, silencebyte) != 0) {
        MV_Teardown();
        mverror = MV_DriverError;
        return MV_Error;
    }
    // the device may have settled on another rate; voices and echo follow it
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    mvmixrate = rate;
    return MV_Ok;
}

// The voices stop while MV_StopAllVoices still accepts the call; then installed goes to 0, so a
// late block request returns at once; then the output closes. Holding soundmutex during the close
// would deadlock with an audio thread waiting for it in MV_RenderNextBlock.
int MV_Teardown() {
    if (!installed) {
        mverror = MV_NotInstalled;
        return MV_Error;
    }
    MV_StopAllVoices();
    {
        std::lock_guard<std::recursive_mutex> lock(soundmutex);
        installed = 0;
    }
    audio_driver_close();   // waits for the audio thread; soundmutex not held
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    while (playinghead.next != &playinghead) {
        voicerec* v = playinghead.next;
        MV_StopVoice(v);
        call_done_hook(v);
    }
    MV_FreeEcho();
    list_empty(&playinghead);
    list_empty(&freehead);
    mvmaxvoices = 1;
    return MV_Ok;
}

int32_t MV_StartVocVoice(std::span<const uint8_t> image, int32_t loopstart, int32_t loopend, int32_t pitch,
                         int32_t volume, int32_t left, int32_t right, int32_t priority, int32_t callervalue) {
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    if (!installed) {
        mverror = MV_NotInstalled;
        return MV_Error;
    }
    // Opened before a voice is taken, so a bad image does not cost a playing sound its voice.
    voicerec setup{};
    if (image.size() > UINT32_MAX ||
        mv_open_voc(&setup, image.data(), uint32_t(image.size()), loopstart, loopend) != MV_Ok) {
        mverror = MV_InvalidVOCFile;
        return MV_Error;
    }
    return start_voice(setup, pitch, volume, left, right, priority, callervalue, 0);
}

int32_t MV_StartWavVoice(std::span<const uint8_t> image, int32_t loopstart, int32_t loopend, int32_t pitch,
                         int32_t volume, int32_t left, int32_t right, int32_t priority, int32_t callervalue) {
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    if (!installed) {
        mverror = MV_NotInstalled;
        return MV_Error;
    }
    voicerec setup{};
    uint32_t rate = 0;
    if (image.size() > UINT32_MAX ||
        mv_open_wav(&setup, image.data(), uint32_t(image.size()), loopstart, loopend, &rate) != MV_Ok) {
        mverror = MV_InvalidWAVFile;
        return MV_Error;
    }
    return start_voice(setup, pitch, volume, left, right, priority, callervalue, rate);
}

int MV_StopHandle(int32_t handle) {
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    if (!installed) {
        mverror = MV_NotInstalled;
        return MV_Error;
    }
    voicerec* v = find_playing(handle);
    if (!v) {
        mverror = MV_VoiceNotFound;
        return MV_Error;
    }
    MV_StopVoice(v);
    call_done_hook(v);
    return MV_Ok;
}

int MV_StopAllVoices() {
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    if (!installed) {
        mverror = MV_NotInstalled;
        return MV_Error;
    }
    // Takes the first voice afresh on each pass, since stopping one relinks it into the free list
    // and the done hook may change the playing list.
    while (playinghead.next != &playinghead) {
        voicerec* v = playinghead.next;
        MV_StopVoice(v);
        call_done_hook(v);
    }
    return MV_Ok;
}

// A voice that has already ended gives MV_Warning, where MV_StopHandle gives MV_Error.
int MV_ChangeHandleVolumes(int32_t handle, int32_t volume, int32_t left, int32_t right) {
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    if (!installed) {
        mverror = MV_NotInstalled;
        return MV_Error;
    }
    voicerec* v = find_playing(handle);
    if (!v) {
        mverror = MV_VoiceNotFound;
        return MV_Warning;
    }
    MV_ApplyVolumes(v, volume, left, right);
    return MV_Ok;
}

// Applies the test of MV_TakeVoice without stealing; the answer holds until a voice starts or
// stops.
int MV_PriorityFits(int32_t priority) {
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    if (!installed) return 0;
    if (freehead.next != &freehead) return 1;
    const voicerec* lowest = lowest_priority_voice();
    return lowest && lowest->priority <= priority;
}

void MV_RenderNextBlock() {
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    if (!installed) return;
    // Moves on before rendering: with four blocks the first calls fill 2, 3, 0 and 1, because
    // start-up leaves currentblock at 1.
    currentblock = (currentblock + 1) % mvblockcount;
    const int samples = mvchannels * MIXBLOCKFRAMES;
    std::fill(accumulator, accumulator + samples, 0.0);
    for (voicerec* v = playinghead.next; v->fetch;) {
        MV_MixOneVoice(v);
        // Read before MV_StopVoice relinks v into the free list, where the walk would otherwise go
        // astray.
        voicerec* next = v->next;
        if (!v->playing) {
            MV_StopVoice(v);
            call_done_hook(v);
        }
        v = next;
    }
    if (echoactive > 0 && echolevel != -1) mv_apply_echo(accumulator, mvchannels);
    uint8_t* block = outputring + currentblock * mvblockbytes;
    if (mvbits == 16) {
        for (int i = 0; i < samples; i++) {
            // clamped as a double first: a double outside int's range has no conversion
            const double x = accumulator[i] * 32768.0;
            // 0.5 becomes 16384; 1.0 would be 32768, one too many for 16 bits, and is held at
            // 32767.
            const int16_t w = int16_t(x >= 32767.0 ? 32767 : x > -32768.0 ? int32_t(x) : -32768);
            memcpy(block + 2 * i, &w, 2);
        }
    } else {
        for (int i = 0; i < samples; i++) {
            const double scaled = accumulator[i] * 128.0;
            // out-of-range doubles are clamped before the conversion to int
            block[i] = scaled <= -128.0 ? 0 : scaled >= 128.0 ? 255 : uint8_t(int32_t(scaled) + 128);
        }
    }
}

// The pointer is used after the lock is released; its block is overwritten once the ring has come
// round, at the mvblockcount-th render from now.
const uint8_t* MV_CurrentBlock() {
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    return installed ? outputring + currentblock * mvblockbytes : nullptr;
}

const char* MV_DescribeError(int32_t code) {
    // MV_Error and MV_Warning stand for the last recorded error. If that is itself one of them, 99
    // leads to the unknown-error text.
    if (code == MV_Error || code == MV_Warning) code = (mverror == MV_Error || mverror == MV_Warning) ? 99 : mverror;
    switch (code) {
    case MV_Ok: return "Multivoc ok.\n";
    case MV_UnsupportedCard: return "Selected sound card is not supported by Multivoc.\n";
    case MV_NotInstalled: return "Multivoc not installed.\n";
    case MV_NoVoices: return "No free voices available to Multivoc.\n";
    case MV_NoMem: return "Out of memory in Multivoc.\n";
    case MV_VoiceNotFound: return "No voice with matching handle found.\n";
    case MV_DPMI_Error: return "DPMI Error in Multivoc.\n";
    case MV_InvalidVOCFile: return "Invalid VOC file passed in to Multivoc.\n";
    case MV_InvalidWAVFile: return "Invalid WAV file passed in to Multivoc.\n";
    case MV_InvalidMixMode: return "Invalid mix mode request in Multivoc.\n";
    case MV_SoundSourceFailure: return "Sound Source playback failed.\n";
    case MV_IrqFailure: return "Playback failed, possibly due to an invalid or conflicting IRQ.\n";
    case MV_DMAFailure: return "Playback failed, possibly due to an invalid or conflicting DMA channel.\n";
    case MV_DMA16Failure:
        return "Playback failed, possibly due to an invalid or conflicting DMA channel.  \n"
               "Make sure the 16-bit DMA channel is correct.\n";
    case MV_NullRecordFunction: return "Null record function passed to MV_StartRecording.\n";
    default: return "Unknown Multivoc error code.\n";
    }
}
