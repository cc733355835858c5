// The software mixer: a fixed pool of voices playing VOC and WAV images held by
// the caller, mixed by priority into 256-frame blocks of 8- or 16-bit output.
// Called by the FX layer (fx_man) on the main thread and by the audio output on
// its own thread; every voice change is made under `soundmutex`.
#pragma once
#include <cstdint>
#include <mutex>
#include <span>

// Voices are a fixed table. A sound's cache lock rises by one per extra voice
// from 200, so the pool stays small enough that it never passes 255.
inline constexpr int MAXVOICES = 48;
inline constexpr int MIXBLOCKFRAMES = 256;                 // frames rendered per block
inline constexpr int OUTPUTRINGBYTES = 8192;               // the first half holds the blocks
inline constexpr int OUTPUTBLOCKBYTES = 4096;
inline constexpr uint32_t MAXRUNSAMPLES = 0x8000;          // keeps 16.16 positions below 2^31
inline constexpr int32_t MINMIXRATE = 1000, MAXMIXRATE = 192000;
static_assert(200 + MAXVOICES <= 255, "a cache lock byte counts the voices of one sound");

// Error codes of the mixer (MV_DescribeError gives their texts).
enum : int32_t {
    MV_Warning = -2, MV_Error = -1, MV_Ok = 0, MV_UnsupportedCard = 1, MV_NotInstalled = 2,
    MV_NoVoices = 3, MV_NoMem = 4, MV_VoiceNotFound = 5, MV_DriverError = 6, MV_DPMI_Error = 10,
    MV_InvalidVOCFile = 11, MV_InvalidWAVFile = 12, MV_InvalidMixMode = 13, MV_SoundSourceFailure = 14,
    MV_IrqFailure = 15, MV_DMAFailure = 16, MV_DMA16Failure = 17, MV_NullRecordFunction = 18,
};

// The voice-done hook receives the caller value the voice was started with and
// its handle (so the game can book off exactly the voice that ended). It runs
// with `soundmutex` held, on whichever thread ended the voice, and must not
// wait for anything the audio thread produces.
using voicedonefunc = void (*)(int32_t callervalue, int32_t handle);

// The one lock of the sound library (recursive: the done hook may be reached
// from a stop on the main thread). The audio thread holds it for each block.
// Lock order: the audio thread holds the device's lock, then this one; so the
// main thread never calls into the audio device while holding it.
extern std::recursive_mutex soundmutex;

// ---- settings, program state (fixed at MV_Startup unless noted) ----
extern int32_t mvmixrate;           // set by the caller before MV_Startup
extern int32_t mvchannels, mvbits, mvframebytes, mvblockbytes, mvblockcount;
extern int32_t mvmaxvoices;
extern int32_t mastervolume;        // 0..255; read when levels are applied
extern int32_t swapstereo;          // read when levels are applied
extern int32_t echoactive;          // 0..63; changed under soundmutex
extern int32_t echolevel;           // -1 until the echo is first set
extern int32_t cubicinterpolation;  // console "enablecubic"; read per block
extern int32_t mverror;             // last mixer error
// Counters for the console's sound debug page (reset by the console).
extern int32_t debugactivesounds, debugallocatecalls, debugdeallocatecalls;

// Pan table: [angle 0..31][distance 0..63] -> left and right levels.
struct panrec {
    uint8_t left, right;
};
extern panrec mvpantable[32][64];

// ---- calls ----
int MV_Startup(int32_t devicetype, int32_t voices, int32_t channels, int32_t bits);
int MV_Teardown();
int32_t MV_StartVocVoice(std::span<const uint8_t> image, int32_t loopstart, int32_t loopend, int32_t pitch,
                         int32_t volume, int32_t left, int32_t right, int32_t priority, int32_t callervalue);
int32_t MV_StartWavVoice(std::span<const uint8_t> image, int32_t loopstart, int32_t loopend, int32_t pitch,
                         int32_t volume, int32_t left, int32_t right, int32_t priority, int32_t callervalue);
int MV_StopHandle(int32_t handle);
int MV_StopAllVoices();
int MV_ChangeHandleVolumes(int32_t handle, int32_t volume, int32_t left, int32_t right);
const char* MV_DescribeError(int32_t code);
void MV_SetVoiceDoneHook(voicedonefunc hook);
int MV_Installed();
// 1 when a free voice exists or the lowest playing priority is not above
// `priority` (the FX layer's priority test); 0 otherwise or when not started.
int MV_PriorityFits(int32_t priority);

// Audio thread: renders the next output block (voices, echo, conversion).
void MV_RenderNextBlock();
// The block the last render wrote (mvblockbytes bytes), for the output feed.
const uint8_t* MV_CurrentBlock();

// Pitch offset in cents -> 16.16 rate factor.
uint32_t MV_PitchScale(int32_t pitch);
// Echo: prepares the buffer for the current mix rate (under soundmutex), and
// frees it (echo switched off: level 0, level entry, saved-game load).
void MV_SetupEcho();
void MV_FreeEcho();
// Echo off as level entry, saved-game loads and the end screens do it:
// `echoactive` 0, `echolevel` 0 and the buffer freed, all under soundmutex.
void MV_SwitchEchoOff();
extern int32_t echosize;            // doubles in the echo buffer, 0 = none
