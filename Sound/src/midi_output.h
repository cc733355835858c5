// MIDI output: the device list, the operation table the song player calls,
// and the stream of timed events packed into six 512-byte buffers that are
// handed to a sink as they fill. Main thread, except midi_out_buffer_done,
// which the sink calls (on the audio thread for the synthesizer) to hand a
// played buffer back.
//
// Invariants:
//  1. A buffer whose fill count is 0 is free; only the main thread writes into
//     a free buffer, and only the sink (through midi_out_buffer_done) sets a
//     submitted buffer's count back to 0.
//  2. midiqueued counts the submitted buffers the sink still holds.
//  3. Event deltas are measured on midistreamtick, which only grows while a
//     stream is open (a song's rewind does not reset it), so the first event
//     after a loop or of a new song never gets a wrapped delta.
#pragma once
#include <atomic>
#include <cstdint>
#include <span>

inline constexpr int MIDI_MAXDEVICES = 10;
inline constexpr int MIDI_BUFFERS = 6;
inline constexpr int MIDI_BUFFERBYTES = 512;
inline constexpr int MIDI_SHORTEVENTBYTES = 12;   // delta, stream id, event word
inline constexpr int MIDI_DEVICE_DEFAULT = -1;    // the system's default output
inline constexpr int MIDI_DEVICE_NONE = 13;       // the MusicDevice value for "no music"
inline constexpr int MIDI_SYSEXMAX = 128;         // 0xF0 and at most 127 data bytes
inline constexpr uint32_t MIDI_EVENT_LONG = 0x80000000u;
inline constexpr uint32_t MIDI_EVENT_TEMPO = 0x01000000u;   // low 24 bits: microseconds per quarter note
static_assert(MIDI_BUFFERBYTES / MIDI_SHORTEVENTBYTES == 42, "a buffer takes 42 short events");

// A sink plays the submitted buffers' events at the stream's division and
// tempo and hands each buffer back when its last event has been played.
// Swappable: the synthesizer, the timed silent sink (headless runs, no
// device), and recording sinks in tests.
struct midisink {
    const char* name;
    int (*open)(int direct);                           // 0, or -1 when it cannot play
    void (*close)();
    void (*send_now)(const uint8_t* bytes, int count);  // direct mode: at once
    void (*set_division)(int32_t ticksperquarter);
    void (*set_tempo)(int32_t microsecondsperquarter);
    void (*queue)(int buffer, const uint8_t* events, int32_t bytes);
    void (*restart)();                                  // start or resume playing
    void (*stop)();                                     // pause: notes off, time stands
    void (*poll)();                                     // main thread, once per feed
};

// ---- device list, program state (init_midi_output_devices) ----
extern char mididevicenames[MIDI_MAXDEVICES][64];
extern int32_t mididevicecount;
extern int32_t midiselecteddevice;   // the MusicDevice setting in force
extern const midisink* mididevicesinks[MIDI_MAXDEVICES];

// ---- stream state ----
extern uint8_t midibuffers[MIDI_BUFFERS][MIDI_BUFFERBYTES];
extern std::atomic<int32_t> midibufferfill[MIDI_BUFFERS];
extern std::atomic<int32_t> midiqueued;
extern int32_t midifillbuffer;        // the buffer being filled
extern uint32_t midistreamtick;       // grows by one per song tick while a stream is open
extern uint32_t midilasteventtick;
extern int32_t mididirectmode;
extern int32_t midistreamopen;
extern int32_t mididroppedevents;     // events dropped because all six buffers were busy

// The output operation table (note off .. pitch bend; the last four stay empty,
// so the song player scales channel volumes itself and scans no patches).
struct mididriverops_t {
    void (*note_off)(int32_t channel, int32_t key, int32_t velocity);
    void (*note_on)(int32_t channel, int32_t key, int32_t velocity);
    void (*poly_pressure)(int32_t channel, int32_t key, int32_t pressure);
    void (*control_change)(int32_t channel, int32_t number, int32_t value);
    void (*program_change)(int32_t channel, int32_t program);
    void (*channel_pressure)(int32_t channel, int32_t pressure);
    void (*pitch_bend)(int32_t channel, int32_t low, int32_t high);
    void (*finish)();
    void (*load_patch)(int32_t number);
    void (*set_volume)(int32_t volume);
    int32_t (*get_volume)();
};
extern mididriverops_t mididriverops;

// Registers the outputs this machine has, in device order (the synthesizer
// first). Called once before init_midi_output_devices; tests register theirs.
void midi_register_device(const char* name, const midisink* sink);
void midi_clear_devices();

// The device songs open from the next start on (-1: the system's default).
void midi_select_device(int32_t device);
// Lists the devices on the console, checks *musicdevice against them (an out
// of range value becomes -1), installs the operation table and returns the
// sink that will play songs (nullptr when no device exists: songs then run
// through the player with nothing sounding).
const midisink* midi_list_devices(int32_t* musicdevice);
// The sink in use (the silent timed sink when no device was found).
const midisink* midi_active_sink();

int midi_out_open_port(int32_t device);   // 0 or -1
void midi_out_close_port();
void midi_out_note_off(int32_t channel, int32_t key, int32_t velocity);
void midi_out_note_on(int32_t channel, int32_t key, int32_t velocity);
void midi_out_poly_pressure(int32_t channel, int32_t key, int32_t pressure);
void midi_out_control_change(int32_t channel, int32_t number, int32_t value);
void midi_out_program_change(int32_t channel, int32_t program);
void midi_out_channel_pressure(int32_t channel, int32_t pressure);
void midi_out_pitch_bend(int32_t channel, int32_t low, int32_t high);
// A short message (count 1..3) or a system-exclusive message.
void midi_out_put_message(const uint8_t* bytes, int32_t count);
// A tempo change at this point of the stream (microseconds per quarter note).
void midi_out_put_tempo(int32_t microsecondsperquarter);
void midi_out_submit_buffer();
// Submits a partly filled buffer and continues in a free one (when there is
// one): events written a while ago then play without waiting for more.
void midi_out_hand_over();
// The sink's hand-back of a played buffer (any thread).
void midi_out_buffer_done(int32_t buffer);

// Stream properties and control, passed to the sink.
void midi_stream_set_division(int32_t ticksperquarter);
void midi_stream_set_tempo(int32_t microsecondsperquarter);
void midi_stream_restart();
void midi_stream_stop();
void midi_stream_poll();

// ---- the timed silent sink ----
// Plays nothing; keeps the stream's time on the platform clock and hands
// buffers back when their time has passed, so songs run headless.
extern const midisink midinullsink;

// ---- stream walking, shared by the sinks ----
// Walks queued buffers in order and dispatches each event when its time has
// come. Time is given in frames at a rate (samples for a synthesizer,
// microseconds for the silent sink). Not thread-safe by itself: each sink
// calls it from one thread, with queue() and the properties under the sink's
// own lock.
struct midistreamwalker {
    int32_t division = 96;
    int32_t tempo = 500000;                 // microseconds per quarter note
    int32_t order[MIDI_BUFFERS] = {};       // submitted buffers, oldest first
    int32_t bytes[MIDI_BUFFERS] = {};
    const uint8_t* data[MIDI_BUFFERS] = {};
    int32_t count = 0;
    int32_t offset = 0;                     // within order[0]
    uint64_t ticksdue = 0;                  // whole ticks elapsed since the last event
    uint64_t fraction = 0;                  // part of a tick, in frames x division x 1e6
};
void midi_walker_reset(midistreamwalker& w);
void midi_walker_queue(midistreamwalker& w, int buffer, const uint8_t* events, int32_t bytes);
// Hands every queued buffer back unplayed (stream closed).
void midi_walker_release_all(midistreamwalker& w);
// Advances time by `frames` at `rate`; each due event goes to dispatch (short
// message as a 32-bit word, long message as bytes, tempo changes are applied)
// and render(n) is called for the frames between events. Played buffers go
// back through midi_out_buffer_done.
void midi_walker_advance(midistreamwalker& w, uint64_t frames, uint32_t rate,
                         void (*dispatch)(uint32_t word, const uint8_t* bytes, int32_t count, void* user),
                         void (*render)(uint32_t frames, void* user), void* user);
