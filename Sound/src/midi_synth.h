// The software synthesizer output: a General MIDI synthesizer (FluidSynth
// with a sound font from the system's sound-font folder) that plays the MIDI
// stream's events and renders on SDL's audio thread through SDL_mixer's
// music hook, so songs share the one audio device with the effects.
#pragma once
#include <string>

#include "midi_output.h"

extern const midisink midisynthsink;

// The sound font to use: $VASK_SOUNDFONT when set, else the system's default
// General MIDI font, else the first .sf2 file of the sound-font folders;
// empty when there is none.
std::string midi_synth_find_soundfont();
// Registers the synthesizer as a MIDI device when a sound font exists
// (the synthesizer itself starts at the first song). Returns true if registered.
bool midi_synth_register();
// Frees the synthesizer (at shutdown, after the last song halted).
void midi_synth_shutdown();
// Pulls `len` bytes of the synthesizer's output as SDL's audio thread does
// (benchmarks and tests, with the music hook taken off).
void midi_synth_render(uint8_t* stream, int len);
// The last reason the synthesizer could not play ("" when it can).
const char* midi_synth_error();
