// A MIDI output that plays nothing and hands every buffer back at once, with
// sleeps skipped: songs run as fast as the player can sequence them. Used by
// the music benchmark and the song fuzz target.
#pragma once

struct midisink;

extern const midisink instantmidisink;
// Makes `sink` the only device and the one songs open, sleeps skipped, the
// program map as the device reset leaves it.
void use_only_midi_output(const midisink* sink);
inline void use_instant_midi_output() { use_only_midi_output(&instantmidisink); }
