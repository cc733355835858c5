// Start-up and shutdown of the subsystems, and the intro (see startup.h).
// Called by program entry on the main thread; steps whose subsystem is still
// to come go through the entry points of startup_calls.h.
#include "shell/startup.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "cache1d.h"
#include "config/config.h"
#include "engine_hooks.h"
#include "net/mmulti.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "render/screen.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "shell/console.h"
#include "shell/gameoptions.h"
#include "shell/grpsearch.h"
#include "shell/levelentry_shell.h"
#include "shell/pacing.h"
#include "shell/program.h"
#include "shell/startup_calls.h"
#include "net/netgame.h"
#include "sim/pending.h"
#include "hud/hud_layers.h"
#include "hud/overlays.h"
#include "tables.h"
#include "tiles.h"
#include "timer.h"

// Brings the game's subsystems up in a fixed order, takes them down at exit and shows the title
// pictures before a game. init_game_subsystems picks the setup file name before reading the setup,
// and loads tables, palette and art before it starts the network and sound; a failed load ends the
// program. program_main installs shutdown_subsystems as the exit hook just before that start-up.
// play_intro_sequence is called from the outer loop and ends at the barrier where all players
// meet. The titles are timed by the shared timerclock, while title2_pictures works out each
// picture from a tick count and the sound bits its caller keeps.
int32_t osvistaorlater = 0, osvista = 0, oswindows7 = 0;
// Stays 0 until the outer loop's playback() returns non-zero; from then on play_titles skips the
// logo animation but still shows both titles.
uint8_t introseen = 0;

namespace {
constexpr int16_t TILE_MIRROR = 560;
constexpr int32_t FADESTEPTICKS = 2;   // one fade step shows for about a 60 Hz frame
constexpr int32_t SOUND_TITLEHIT = 14, SOUND_EDITION = 244, SOUND_GAMESTART = 213;
constexpr uint32_t FULLSCREENPICTURE = SS_DESIGNSPACE | SS_NOVIEWCLIP | SS_TOPLEFT | SS_OPAQUE;   // flags 90
constexpr uint32_t CENTREDPICTURE = SS_DESIGNSPACE | SS_NOVIEWCLIP;                               // flags 10

// Falls back to player 0 when myconnectindex is outside the table, so the intro never indexes past
// either end.
playerrec& local_player() {
    return playertab[myconnectindex >= 0 && myconnectindex < MAXPLAYERS ? myconnectindex : 0];
}

void fade(int32_t amount) { fade_palette_toward_color(0, 0, 0, amount); }

// Waits `ticks` timer ticks, pumping events; the clock may be virtual (tests).
void wait_ticks(int32_t ticks) {
    // The clock is brought up to date before the start is taken; otherwise ticks already due would
    // count as part of the wait.
    poll_timer();
    int32_t start = timerclock;
    while (timerclock - start < ticks && !program_interrupted()) {
        pump_sdl_events();
        plat_sleep_ms(2);
        poll_timer();
    }
}

// Fade steps from `from` toward `to` by `step` (both ends included when the step reaches them).
void fade_steps(int32_t from, int32_t to, int32_t step) {
    // The sign of the step picks the end test, so the step must not be 0. From 63 to 7 by -7 gives
    // nine fades, each held for two ticks, 18 ticks in all.
    for (int32_t a = from; step > 0 ? a <= to : a >= to; a += step) {
        fade(a);
        wait_ticks(FADESTEPTICKS);
    }
}

void fade_out() { fade_steps(0, 63, 7); }   // 0, 7, ..., 63
void fade_in() { fade_steps(63, 7, -7); }   // 63, 56, ..., 7

bool key_is_down() {
    for (uint8_t k : keystate)
        if (k) return true;
    return false;
}

bool wait_ended() { return anykeyflag || program_interrupted(); }

void full_view_window() { set_view_window(0, 0, framewidth - 1, frameheight - 1); }

void draw_full_screen(int16_t tile) {
    show_screen_sprite(0, 0, 65536, 0, tile, 0, 0, FULLSCREENPICTURE, 0, 0, framewidth - 1, frameheight - 1);
}

// Positions become 16.16 fixed point here, so x 160 is passed as 10485760; the zoom already has
// that scale, with 65536 as natural size.
void draw_centred(const titlepicture& p) {
    show_screen_sprite(p.x << 16, p.y << 16, p.zoom, 0, p.tile, 0, 0, CENTREDPICTURE, 0, 0, framewidth - 1,
                       frameheight - 1);
}

void play_titles() {
    // A key already held when the titles begin also skips the logo.
    if (!introseen && !key_is_down()) {
        net_receive_game_packets();
        call_play_logo_animation();
        fade(63);
        clear_key_states();
    }
    clear_view_window();
    finish_frame();
    call_start_intro_song();

    // first title: until 840 ticks or a key
    fade_out();
    local_player().palptr = PALPTR_TITLE1;
    fade(63);
    draw_full_screen(TILE_TITLE1);
    finish_frame();
    fade_in();
    // Zeroed after the fade-in, so the fade does not use up the title's time and timerclock reads
    // directly as its age. run_frame_loop later takes lastticclock from the clock afresh, so the
    // reset does not upset the tics.
    timerclock = 0;
    while (timerclock < TITLE1TICKS && !wait_ended()) {
        pump_sdl_events();
        net_receive_game_packets();
        plat_sleep_ms(2);
        poll_timer();
    }
    fade_out();
    clear_view_window();
    finish_frame();

    // second title: the backdrop, the words growing onto it, until 980 ticks or a key
    clear_screen_sprite_queue();
    local_player().palptr = PALPTR_TITLE2;
    draw_full_screen(TILE_TITLE2);
    // Queued events are taken in before the key states are cleared, so presses made during the
    // first title are dropped along with them.
    pump_sdl_events();
    clear_key_states();
    finish_frame();
    fade_in();
    timerclock = 0;
    const bool edition = title_shows_edition();
    uint32_t played = 0;
    while (timerclock < TITLE2TICKS && !wait_ended()) {
        // One reading serves the whole pass: the pictures are built for it, and the inner wait
        // ends when the clock moves away from it.
        int32_t t = timerclock;
        draw_full_screen(TILE_TITLE2);
        titlepicture pics[3];
        uint32_t now = 0;
        int32_t n = title2_pictures(t, edition, pics, &played, &now);
        for (int32_t i = 0; i < n; i++) draw_centred(pics[i]);
        if (now & 1) call_emit_sound_global(SOUND_TITLEHIT);
        if (now & 2) call_emit_sound_global(SOUND_TITLEHIT);
        if (now & 4) call_emit_sound_global(SOUND_EDITION);
        if (now & 8) call_emit_sound_global(SOUND_TITLEHIT);
        net_receive_game_packets();
        finish_frame();
        // one pass per clock tick is all the pictures can change
        while (timerclock == t && !wait_ended()) {
            plat_sleep_ms(1);
            pump_sdl_events();
            poll_timer();
        }
    }
    pump_sdl_events();
    clear_key_states();
}
}  // namespace

void identify_operating_system() {
    osvistaorlater = osvista = oswindows7 = 0;
    console_log("Operating System identified as:\n");
    console_log("%s\n\n", plat_os_description().c_str());
}

// The plain name goes in first and is replaced only after the file in gamedir has been opened, so
// a missing or overlong path leaves the main config in use.
void choose_setup_file_name() {
    snprintf(setupfilename, sizeof setupfilename, "%s", SETUPFILENAME);
    if (gamedir[0]) {
        char path[SETUPFILENAMELEN];
        int n = snprintf(path, sizeof path, "%s/%s", gamedir, SETUPFILENAME);
        // a name that does not fit is taken as missing rather than cut
        FILE* f = n > 0 && size_t(n) < sizeof path ? fopen(path, "r") : nullptr;
        if (f) {
            fclose(f);
            snprintf(setupfilename, sizeof setupfilename, "%s", path);
        } else {
            console_log("Config file: %s does not exist, using main config.\n", path);
        }
    }
    console_log("Using Setup file: '%s'\n", setupfilename);
}

void init_game_subsystems() {
    init_keyboard_tables();
    choose_setup_file_name();
    plat_sleep_ms(SETUPWAITMS);
    CONFIG_ReadSetup();

    reset_script_data();   // once: a compile writes only what its script names
    compile_game_script(scriptfilename, 0);
    if (soundoff) soundtoggle = 0;
    if (musicoff) musictoggle = 0;
    open_joystick();

    if (init_math_tables() < 0) fatal_error_exit(1, "%s\n", tableserror[0] ? tableserror : "TABLES.DAT not found");
    reset_engine_tables();
    if (read_palette_file() < 0) fatal_error_exit(1, "%s\n", tableserror[0] ? tableserror : "PALETTE.DAT not found");
    timerclock = 0;
    start_timer_clock();
    console_log("Loading art header.\n");
    if (load_art_files() < 0) fatal_error_exit(1, "%s\n", arterror[0] ? arterror : "No art files found");

    // Must follow load_art_files, which fills in the tile sizes and would overwrite these zeros.
    tilewidth[TILE_MIRROR] = tileheight[TILE_MIRROR] = 0;
    reset_local_prediction();

    call_start_network_transport();
    if (netplayercount > 1) console_log("Multiplayer initialized.\n");
    // after the transport: a network game's slots are this machine's network saves
    call_read_save_slot_titles();

    local_player().palptr = PALPTR_BASE;
    if (nettopology == 255) nettopology = 1;

    console_log("Checking sound inits.\n");
    if (fxdevice != FXDEVICE_NONE) call_open_sound_device();
    console_log("Checking music inits.\n");
    call_init_midi_output_devices();

    // Tested after CONFIG_ReadSetup, so the argument has the last word over the setup file.
    if (program_argument_given("/disableautoaim")) gameoptions.autoaimmode = 0;
    console_log("loadtmb()\n");
}

// Reached through run_exit_hook_once, which clears the hook before calling it, so a quit during
// shutdown does not start it again. The music test leaves out the 8250 network case, and sound is
// closed before the timer and engine go.
void shutdown_subsystems() {
    if (musicdevice != FXDEVICE_NONE && !(uart8250flag && netplayercount > 1)) call_stop_music();
    if (fxdevice != FXDEVICE_NONE) call_close_sound_device();
    stop_timer_clock();
    engine_shutdown();
    close_joystick();
    CONFIG_WriteSetup();
    clear_key_states();
    console_clear_output();
    console_free_history();
}

// Rows 2 and 3 show the edition picture and rows 0 and 1 do not. For any other row the script
// decides: version 14 shows it, 13 does not.
bool title_shows_edition() {
    int row = grp_edition_index(grpcrcs[0]);
    bool editions14or15 = row == 2 || row == 3;
    bool editions13 = row == 0 || row == 1;
    return editions14or15 || (!editions13 && scriptversion != 13);
}

// Fills at most three entries, one per block, and returns how many. The words grow: the first is
// 1024 at tick 121 and 60416 at 179, then takes its final zoom. The edition picture shrinks
// instead, from 532480 at tick 280 to 65536 at 394.
int32_t title2_pictures(int32_t t, bool showedition, titlepicture out[3], uint32_t* played, uint32_t* now) {
    int32_t n = 0;
    *now = 0;
    // A bit enters now only the first time its picture appears, because played remembers it across
    // calls. The caller must therefore keep played for the whole title and start it at 0 to hear
    // every sound.
    auto sound = [&](uint32_t bit) {
        if (!(*played & bit)) *now |= bit;
        *played |= bit;
    };
    if (t > 120) {
        out[n++] = {TILE_TITLEWORD1, 160, 104, t < 180 ? (t - 120) * 1024 : FINALTITLEZOOM};
        sound(1);
    }
    if (t > 220) {
        out[n++] = {TILE_TITLEWORD2, 160, 129, t < 250 ? (t - 220) * 2048 : FINALTITLEZOOM};
        sound(2);
    }
    if (showedition && t >= 280) {
        if (t < 395) {
            out[n++] = {TILE_TITLEEDITION, 160, 151, (410 - t) * 4096};
            sound(4);
        } else {
            out[n++] = {TILE_TITLEEDITION, 160, 151, FINALTITLEZOOM};
            sound(8);
        }
    }
    return n;
}

void play_intro_sequence() {
    inputsampling = 0;
    pump_sdl_events();
    clear_key_states();
    full_view_window();
    clear_view_window();
    fade(63);
    clear_screen_sprite_queue();
    finish_frame();

    call_stop_music();
    call_stop_voices_and_unlock_sounds();

    if (gameoptions.showcinematics && netplayercount < 2) {
        play_titles();
    } else {
        call_start_intro_song();
        if (netplayercount >= 2) {
            local_player().palptr = PALPTR_TITLE2;
            fade_in();
            draw_full_screen(TILE_TITLE2);
            titlepicture pics[3];
            // With every bit already marked as played, no sound is due; the late tick count gives
            // the finished picture at once.
            uint32_t played = ~0u, now = 0;
            int32_t n = title2_pictures(TITLE2TICKS, true, pics, &played, &now);
            for (int32_t i = 0; i < n; i++) draw_centred(pics[i]);
            draw_big_text(160, 190, "WAITING FOR PLAYERS", 0, 0);
            finish_frame();
        }
    }

    waitforeverybody();
    clear_screen_sprite_queue();
    clear_view_window();
    finish_frame();
    local_player().palptr = PALPTR_BASE;
    call_emit_sound_global(SOUND_GAMESTART);
    // Lifts the darkening still in force: 7 after a fade-in, or the 63 set at the top when no
    // title was shown.
    fade(0);
    clear_view_window();
}
