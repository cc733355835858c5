// The MIDI song player: reads a Standard MIDI File held in memory into
// tracks and plays it as a sequencer, one song tick per song_tick call, into
// the MIDI output's timed event stream (midi_output.h), running at most four
// buffers ahead of what the sink has played. Controllers 110 to 126 are song
// commands: track selection, program and volume overrides, loop points and
// context jumps. Main thread only.
//
// States: no song -> playing (song_start) -> paused (song_stream_pause) ->
// playing (song_stream_resume) -> no song (song_halt). Songs always loop.
#pragma once
#include <cstdint>
#include <span>

inline constexpr int SONG_CONTEXTS = 7;     // slot 0: loop point; 1..6: controller 114
inline constexpr int SONG_QUEUEAHEAD = 4;   // buffers kept queued on the stream
inline constexpr int SONG_MAXTRACKS = 256;  // more than any real song; bounds the table

// song_start's results
enum : int32_t {
    SONG_OK = 0, SONG_NO_OUTPUT = 1, SONG_NOT_MIDI = 2, SONG_BAD_FORMAT = 3, SONG_NO_TRACKS = 4,
    SONG_BAD_TRACK = 5, SONG_NO_MEMORY = 6,
};

// The song position: what a loop point or a context saves and restores.
struct songclock {
    int32_t songtime = 0;        // sum of tick steps (65536 a second)
    int32_t tickstep = 0;
    int32_t tick = 0;            // within the beat
    int32_t beat = 1;
    int32_t measure = 1;
    int32_t beatspermeasure = 4;
    int32_t ticksperbeat = 96;
    int32_t beatunit = 4;
};

struct songcontext {
    int32_t position = -1;       // offset into the song image; -1 = not set
    int32_t delay = 0;           // the track's delay when saved (song-wide loop points)
    int16_t runningstatus = 0;
    int16_t loopcount = 0;       // -1 = for ever
    songclock clock;
};

struct songtrack {
    int32_t start = 0, end = 0;  // the track's events: [start, end) of the image
    int32_t position = 0;
    int32_t delay = 0;
    int16_t active = 0;
    int16_t runningstatus = 0;
    int16_t context = 0;
    songcontext slots[SONG_CONTEXTS];
    uint8_t programoverride = 0, volumeoverride = 0, include = 1;
};

// ---- song state, cleared by song_halt ----
extern songtrack songtracks[SONG_MAXTRACKS];
extern int32_t songtrackcount, songactivetracks, songdivision;
extern int32_t songplaying, songloaded, songloop, songstreamrunning;
extern int32_t songvolume;                 // 0..255
extern uint8_t songchannelvolume[16];      // 100 after a reset
extern uint8_t songprogrammap[128];        // identity
extern uint32_t songtickcount;             // since the start of the song; 0 at rewind
extern songclock songpos;
extern int32_t songcontextindex;           // the context controller 115 jumps to (0 while playing)
// ---- settings ----
extern int32_t songmaxreverb;              // MaxMidiReverb
extern int32_t songdevicereset;            // 1 once the device was reset since the last song

int32_t song_start(std::span<const uint8_t> image);
void song_halt();
void song_tick();
void song_keep_stream_fed();
void song_volume(int32_t volume);
void song_channel_volume(int32_t channel, int32_t volume);
void song_device_reset();
// Pause and resume of the stream (the pause key, the console, the menus).
void song_stream_pause();
void song_stream_resume();
const char* song_error_text(int32_t code);

// The steps of the player (exposed for tests).
void song_rewind_tracks();
void song_clock_step();
void song_scan_markers();
