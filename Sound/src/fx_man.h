// The sound library's front: open and close the device, master level, channel
// swap, echo level, the priority test, looped and placed starts, halts, and the
// error texts. Main thread; forwards to the mixer (multivoc.h), which takes
// soundmutex for its voice work.
#pragma once
#include <cstdint>
#include <span>

enum : int32_t {
    FX_Warning = -2, FX_Error = -1, FX_Ok = 0, FX_ASSVersion = 1, FX_SoundCardError = 3,
    FX_InvalidCard = 4, FX_MultiVocError = 5, FX_DPMI_Error = 6,
};
// The device value that means "no sound": the device is never opened.
inline constexpr int32_t FX_NODEVICE = 13;

extern int32_t fxdevicetype;   // the FXDevice setting; the shell sets it before FX_OpenDevice
extern int32_t fxerror;        // last FX error
extern int32_t fxinstalled;    // 1 while the device is open
extern int32_t fxmixrate;      // mix rate handed to the mixer

int FX_OpenDevice(int32_t voices, int32_t channels, int32_t bits, int32_t mixrate);
int FX_CloseDevice();
void FX_SetMasterLevel(int32_t level);
void FX_SetSwapChannels(int32_t flag);
void FX_SetEchoLevel(int32_t level);
int FX_PriorityFits(int32_t priority);
int32_t FX_StartVocLooping(std::span<const uint8_t> image, int32_t loopstart, int32_t loopend, int32_t pitch,
                           int32_t volume, int32_t left, int32_t right, int32_t priority, int32_t callervalue);
int32_t FX_StartWavLooping(std::span<const uint8_t> image, int32_t loopstart, int32_t loopend, int32_t pitch,
                           int32_t volume, int32_t left, int32_t right, int32_t priority, int32_t callervalue);
// Placed by the pan table: angle 0..31 (0 ahead, 8 right, 24 left), distance
// 0..255 (a negative distance means behind).
int32_t FX_StartVocPlaced(std::span<const uint8_t> image, int32_t pitch, int32_t angle, int32_t distance,
                          int32_t priority, int32_t callervalue);
int32_t FX_StartWavPlaced(std::span<const uint8_t> image, int32_t pitch, int32_t angle, int32_t distance,
                          int32_t priority, int32_t callervalue);
int FX_HaltVoice(int32_t handle);
int FX_HaltAllVoices();
const char* FX_DescribeError(int32_t code);
