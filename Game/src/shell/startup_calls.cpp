// Entry points of start-up into Parts still to come (see startup_calls.h).
// The comment beside each names the callee.
#include "shell/startup_calls.h"

#include "net/mmulti.h"
#include "screens/cutscene.h"
#include "shell/gameoptions.h"
#include "shell/program.h"
#include "sound/soundglue.h"


void call_run_startup_commands() {}               // console_register_commands, console_execute_line
void call_exchange_versions_with_peers() {}         // exchange_versions_with_peers
void call_start_remote_sounds() {}                  // the remote-sound start-up step and RTS_LoadLumpFile
void call_read_save_slot_titles() {}             // read_save_slot_titles
void call_start_network_transport() { net_start_transport(programargc, programargv, stunmode); }
void call_open_sound_device() { open_game_sound_device(); }
void call_close_sound_device() { close_game_sound_device(); }
void call_init_midi_output_devices() {}          // init_midi_output_devices
void call_stop_music() {}                        // Mix_HaltMusic / the MIDI song's halt
void call_stop_voices_and_unlock_sounds() { stop_voices_and_unlock_sounds(); }
void call_start_intro_song() {}                  // the script's first song through the music control
void call_emit_sound_global(int32_t sound) { emit_sound_global(sound); }
void call_play_logo_animation() { play_logo_animation(); }
void call_free_console_history() {}              // the console's input history

