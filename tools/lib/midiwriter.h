// Standard MIDI File writer for tests, fuzz seeds and the demo songs: tracks
// built event by event (each with its delta time), written as format 0, 1 or
// 2 with a chosen division; faults are made by editing the bytes afterwards.
//
//   midi_track t;
//   t.tempo(0, 500000);
//   t.note_on(0, 0, 60, 100);
//   t.note_off(96, 0, 60);
//   t.end(0);
//   std::vector<uint8_t> song = build_midi_file(1, 96, {t.bytes});
#pragma once
#include <cstdint>
#include <initializer_list>
#include <vector>

std::vector<uint8_t> midi_vlq(uint32_t value);

struct midi_track {
    std::vector<uint8_t> bytes;
    void delta(uint32_t ticks);
    void raw(uint32_t dt, std::initializer_list<uint8_t> event);   // delta, then the bytes as given
    void note_on(uint32_t dt, int channel, int key, int velocity);
    void note_off(uint32_t dt, int channel, int key);
    void controller(uint32_t dt, int channel, int number, int value);
    void program(uint32_t dt, int channel, int program);
    void pitch_bend(uint32_t dt, int channel, int value14);
    void tempo(uint32_t dt, uint32_t microsecondsperquarter);
    void time_signature(uint32_t dt, int beats, int unitpower);
    void meta(uint32_t dt, uint8_t type, const std::vector<uint8_t>& data);   // length as a VLQ
    void sysex(uint32_t dt, const std::vector<uint8_t>& data);               // data after F0, ending F7
    void end(uint32_t dt);
};

std::vector<uint8_t> build_midi_file(int format, uint16_t division, const std::vector<std::vector<uint8_t>>& tracks);
