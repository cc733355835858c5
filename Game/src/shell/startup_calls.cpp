// Entry points of start-up into Parts still to come (see startup_calls.h).
// The comment beside each names the callee.
#include "shell/startup_calls.h"

#include <cstdio>
#include <cstring>

#include "engine_hooks.h"
#include "hud/hud_messages.h"
#include "net/mmulti.h"
#include "screens/cutscene.h"
#include "player/player.h"
#include "saves/savegame.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "shell/program.h"
#include "sim/ticrunner.h"
#include "sound/music.h"
#include "tiles.h"
#include "view/view.h"
#include "world.h"
#include "sound/soundglue.h"


// Hands each start-up, shutdown and intro step straight on to the module that carries it out, with
// no logic or state of its own. Two calls fill in arguments as they run: the network start passes
// the program's arguments and stunmode, and the intro song passes entry 0 of specialsongs, which
// must be set by then. No result goes back to the callers.
void call_read_save_slot_titles() { read_save_slot_titles(); }
void call_start_network_transport() { net_start_transport(programargc, programargv, stunmode); }
void call_open_sound_device() { open_game_sound_device(); }
void call_close_sound_device() { close_game_sound_device(); }
void call_init_midi_output_devices() { init_midi_output_devices(); }
void call_stop_music() { soundtrack_halt(); }
void call_stop_voices_and_unlock_sounds() { stop_voices_and_unlock_sounds(); }
void call_start_intro_song() { start_music_track(specialsongs[0]); }
void call_emit_sound_global(int32_t sound) { emit_sound_global(sound); }
void call_play_logo_animation() { play_logo_animation(); }
