// The mixer's output: SDL's audio device opened through SDL_mixer, with the
// mixer's blocks written into channel 0 by a channel effect over an endless
// silent chunk. Opened and closed by MV_Startup/MV_Teardown; the feed runs on
// SDL's audio thread. Tests choose the output "none" and pull the feed
// themselves with audio_driver_stream_fill.
#pragma once
#include <cstdint>

enum : int32_t { AUDIO_OUTPUT_SDL = 0, AUDIO_OUTPUT_NONE = 1 };
// Which output the mixer opens (program state; set before MV_Startup).
extern int32_t audiooutput;

// 0 ok, 1 SDL audio would not start, 2 already open, 3 SDL_mixer would not open.
extern int32_t audiodriverstatus;

// Starts SDL's audio subsystem: 0, or -1 with status 1.
int audio_driver_init();
// Opens the device for 256-frame blocks of `blockbytes`; *rate becomes the
// rate the device settled on. 0, or -1 with status 2 or 3.
int audio_driver_open(int32_t* rate, int32_t bits, int32_t channels, int32_t blockbytes, uint8_t silence);
void audio_driver_close();
// The channel effect: fills `length` bytes with rendered blocks, carrying a
// partly read block over to the next call.
void audio_driver_stream_fill(int channel, void* stream, int length, void* udata);
const char* audio_driver_error_text(int32_t code);
// Frames per SDL_mixer chunk for a mix rate: 5% of a second, whole blocks.
int32_t audio_driver_chunk_frames(int32_t rate);
