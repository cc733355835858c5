// The sound device's start-up and shutdown steps: the FX device opened from
// the setup file's sound settings (or the slow-link form), master level,
// stereo swap and the voice-done hook; closed in the exit hook. Called once
// each by the shell's start-up and exit hook; failures are fatal.
#include <algorithm>

#include "config/config.h"
#include "engine_hooks.h"
#include "fx_man.h"
#include "midi_synth.h"
#include "multivoc.h"
#include "net/mmulti.h"
#include "shell/gameoptions.h"
#include "sound/soundglue.h"

void open_game_sound_device() {
    fxdevicetype = fxdevice;
    int status;
    if (uart8250flag && netplayercount > 1)   // the slow serial link: a small cheap mix
        status = FX_OpenDevice(std::min(numvoices, 4), 1, 8, 8000);
    else
        status = FX_OpenDevice(numvoices, numchannels, numbits, mixrate);
    if (status != FX_Ok) fatal_error_exit(1, "%s", FX_DescribeError(FX_Error));
    FX_SetMasterLevel(std::clamp(fxvolume, 0, 255));
    if (reversestereo == 1) FX_SetSwapChannels(1);
    MV_SetVoiceDoneHook(on_sound_voice_done);
}

void close_game_sound_device() {
    midi_synth_shutdown();   // its hook goes before the device does
    if (FX_CloseDevice() != FX_Ok) fatal_error_exit(1, "%s", FX_DescribeError(FX_Error));
}

void stop_voices_and_unlock_sounds() {
    if (FX_HaltAllVoices() != FX_Ok) fxerror = FX_MultiVocError;
    unlock_sound_cache();
}
