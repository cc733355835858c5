// The FX front of the sound library: device open and close by device type,
// levels, echo, the priority test, looped and placed starts and halts, each
// forwarded to the mixer with the FX layer's own error code. Main thread; each
// call costs what its mixer call costs.
#include "fx_man.h"

#include <algorithm>
#include <mutex>

#include "audio_driver.h"
#include "multivoc.h"

// Callers choose fxdevicetype, open the device, then start and halt voices by handle. Open and
// close both test the type before the mixer is touched, and fxinstalled records whether a
// successful open still awaits its close. Failures return FX_Error or FX_Warning and leave the
// reason in fxerror, which FX_DescribeError turns into text. Successful starts and halts leave
// fxerror alone; an open resets it.
int32_t fxdevicetype = 8;
int32_t fxerror = FX_Ok;
int32_t fxinstalled = 0;
int32_t fxmixrate = 44100;

namespace {

bool accepted_device(int32_t type) {
    switch (type) {
    case 0: case 1: case 2: case 6: case 8: case 9: case 10: case 11: return true;
    default: return false;
    }
}

// The pan entry and volume of a placed start.
void place(int32_t angle, int32_t distance, int32_t* volume, int32_t* left, int32_t* right) {
    // Widened to 64 bits so that negating the lowest 32-bit distance cannot overflow.
    int64_t d = distance;
    if (d < 0) {   // behind: the mirror angle
        angle += 16;
        d = -d;
    }
    const panrec pan = mvpantable[angle & 31][(std::min<int64_t>(d, 255) * 64) >> 8];
    *left = pan.left;
    *right = pan.right;
    *volume = int32_t(std::max<int64_t>(0, 255 - d));
}

int32_t started_or_error(int32_t handle) {
    if (handle < 1) {
        fxerror = FX_MultiVocError;
        return FX_Warning;
    }
    return handle;
}

}  // namespace

int FX_OpenDevice(int32_t voices, int32_t channels, int32_t bits, int32_t mixrate) {
    if (fxinstalled) FX_CloseDevice();
    // Reset after the close above, so an error from closing the old device does not survive into
    // the new open.
    fxerror = FX_Ok;
    if (!accepted_device(fxdevicetype)) {
        fxerror = FX_InvalidCard;
        return FX_Error;
    }
    fxmixrate = mixrate;
    // Set before MV_Startup, which is not handed the rate as an argument.
    mvmixrate = mixrate;
    if (MV_Startup(fxdevicetype, voices, channels, bits) != MV_Ok) {
        fxerror = FX_MultiVocError;
        return FX_Error;
    }
    fxinstalled = 1;
    return FX_Ok;
}

int FX_CloseDevice() {
    if (!fxinstalled) return FX_Ok;
    int status = FX_Ok;
    if (!accepted_device(fxdevicetype)) {
        fxerror = FX_InvalidCard;
        status = FX_Error;
    } else if (MV_Teardown() != MV_Ok) {
        fxerror = FX_MultiVocError;
        status = FX_Error;
    }
    // Cleared even when the teardown failed, so a second close returns FX_Ok without trying again.
    fxinstalled = 0;
    return status;
}

void FX_SetMasterLevel(int32_t level) {
    // The audio thread's feed holds the same mutex while it renders and copies, so the level
    // cannot change in the middle of a fill.
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    mastervolume = std::clamp(level, 0, 255);
}

void FX_SetSwapChannels(int32_t flag) {
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    swapstereo = flag;
}

void FX_SetEchoLevel(int32_t level) {
    std::lock_guard<std::recursive_mutex> lock(soundmutex);
    // Scales 0..255 down to 0..63: level 128 gives 32, and with mastervolume 128 the next line
    // makes echolevel 32 * 128 / 255 = 16.
    echoactive = level < 0 ? 0 : level < 255 ? level >> 2 : 63;
    echolevel = echoactive * mastervolume / 255;
    // Only an exact 0 frees the echo; levels 1 to 3 also scale to 0 but do not come here.
    if (level == 0) MV_FreeEcho();
}

int FX_PriorityFits(int32_t priority) { return MV_PriorityFits(priority); }

int32_t FX_StartVocLooping(std::span<const uint8_t> image, int32_t loopstart, int32_t loopend, int32_t pitch,
                           int32_t volume, int32_t left, int32_t right, int32_t priority, int32_t callervalue) {
    return started_or_error(
        MV_StartVocVoice(image, loopstart, loopend, pitch, volume, left, right, priority, callervalue));
}

int32_t FX_StartWavLooping(std::span<const uint8_t> image, int32_t loopstart, int32_t loopend, int32_t pitch,
                           int32_t volume, int32_t left, int32_t right, int32_t priority, int32_t callervalue) {
    return started_or_error(
        MV_StartWavVoice(image, loopstart, loopend, pitch, volume, left, right, priority, callervalue));
}

int32_t FX_StartVocPlaced(std::span<const uint8_t> image, int32_t pitch, int32_t angle, int32_t distance,
                          int32_t priority, int32_t callervalue) {
    int32_t volume, left, right;
    place(angle, distance, &volume, &left, &right);
    return started_or_error(MV_StartVocVoice(image, -1, 0, pitch, volume, left, right, priority, callervalue));
}

int32_t FX_StartWavPlaced(std::span<const uint8_t> image, int32_t pitch, int32_t angle, int32_t distance,
                          int32_t priority, int32_t callervalue) {
    int32_t volume, left, right;
    place(angle, distance, &volume, &left, &right);
    return started_or_error(MV_StartWavVoice(image, -1, 0, pitch, volume, left, right, priority, callervalue));
}

int FX_HaltVoice(int32_t handle) {
    if (MV_StopHandle(handle) != MV_Ok) {
        fxerror = FX_MultiVocError;
        return FX_Warning;
    }
    return FX_Ok;
}

int FX_HaltAllVoices() {
    if (MV_StopAllVoices() != MV_Ok) {
        fxerror = FX_MultiVocError;
        return FX_Warning;
    }
    return FX_Ok;
}

const char* FX_DescribeError(int32_t code) {
    if (code == FX_Error || code == FX_Warning) {
        code = fxerror;
        // Stops here if fxerror itself holds one of the two generic codes, as there is no further
        // reason to look up.
        if (code == FX_Error || code == FX_Warning) return "Unknown Fx error code.\n";
    }
    switch (code) {
    case FX_Ok: return "Fx ok\n";
    case FX_ASSVersion:
        return "Orvale Sound System Version 1.12\n"
               "Sound mixer, resampling and echo for vask3d.\n";
    case FX_SoundCardError: return audio_driver_error_text(audiodriverstatus);
    case FX_InvalidCard: return "Invalid Sound Fx device.\n";
    case FX_MultiVocError: return MV_DescribeError(MV_Error);
    case FX_DPMI_Error: return "DPMI Error in FX_MAN.\n";
    default: return "Unknown Fx error code.\n";
    }
}
