// Program entry: start-up order, the frame loop, and the two ways out
// (quit_program and fatal_error_exit). Runs on the main thread only.
#include "shell/program.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SDL.h"
#include "cache1d.h"
#include "engine_hooks.h"
#include "hud/hud_layers.h"
#include "hud/overlays.h"
#include "platform/platform.h"
#include "render/render.h"
#include "render/screen.h"
#include "screens/screenshot.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "hud/hud_hooks.h"
#include "shell/chat.h"
#include "shell/cheats.h"
#include "shell/commandline.h"
#include "shell/localkeys.h"
#include "shell/rts.h"
#include "shell/console.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "sim/levelentry.h"
#include "sim/newgame.h"
#include "sim/ticrunner.h"
#include "tables.h"
#include "tiles.h"
#include "timer.h"
#include "shell/grpsearch.h"
#include "shell/startup.h"
#include "shell/startup_calls.h"
#include "shell/wiring.h"
#include "sim/levelentry.h"
#include "config/config.h"
#include "config/scriplib.h"
#include "net/mmulti.h"
#include "shell/gameoptions.h"
#include "shell/levelentry_shell.h"
#include <strings.h>
#include "sim/waiting_calls.h"
#include "sound/music.h"
#include "view/view.h"
#include "world.h"
#include "menus/menus.h"
#include "player/player.h"
#include "sim/pending.h"
#include "sound/soundglue.h"

void (*exithook)() = nullptr;
int16_t levelentered = -1;
uint8_t startplayercount = 0;
uint32_t programcrc = 0;
char supportaddress[128] = "the project's issue tracker";
int quitexitcode = 0;

int programargc = 0;
char** programargv = nullptr;

namespace {
volatile sig_atomic_t interrupted = 0;

void on_interrupt(int) { interrupted = 1; }
}  // namespace

[[noreturn]] void shell_fatal(int code, const char* text) {
    SDL_Quit();
    if (code == 1)
        printf("ERROR: Please copy that screen and visit %s for report:\n", supportaddress);
    else
        printf("%s\n", supportaddress);
    fputs(text, stdout);
    printf("Press any key to continue...\n");
    fflush(stdout);
    plat_console_getkey();   // returns at once when standard input is closed
    exit(code != 0 ? code : quitexitcode);   // a code-0 text whose end an error caused exits 1
}

[[noreturn]] void shell_quit(const char* message) {
    char copy[QUITMESSAGELEN];
    snprintf(copy, sizeof copy, "%s", message ? message : "");
    if (netplayercount > 1 && !quickexit) net_shutdown();
    run_exit_hook_once();
    if (copy[0]) {
        close_video();
        if (copy[0] == ' ' && copy[1] == 0) copy[0] = 0;
    }
    // The message on lines of its own: without its leading new lines, ending in one.
    const char* text = copy;
    while (*text == '\n') text++;
    char line[QUITMESSAGELEN + 1];
    snprintf(line, sizeof line, "%s%s", text, text[0] && text[strlen(text) - 1] != '\n' ? "\n" : "");
    close_group_files();
    remove("vask3d.tmp");
    // An error's cause goes after the fatal header, where the reader looks for it.
    if (quitexitcode != 0) fatal_error_exit(quitexitcode, "%s", line);
    if (line[0]) printf("\n%s", line);
    fatal_error_exit(0, "%s", "");
}

void quit_program_error(const char* message) {
    quitexitcode = 1;
    quit_program(message);
}

void fatal_code0_as_error(const char* fmt, ...) {
    char text[1024];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    quitexitcode = 1;
    fatal_error_exit(0, "%s", text);
}

void run_exit_hook_once() {
    void (*hook)() = exithook;
    exithook = nullptr;
    if (hook) hook();
}

bool file_is_accessible(const char* path) {
    // A path that does not fit is refused rather than cut: a cut path would be
    // tested here while the full one is opened later.
    if (!path || strlen(path) > 255) return false;
    return plat_file_exists_rw(path);
}

void read_file_in_chunks(int fd, void* buffer, size_t count) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        size_t piece = count < 32768 ? count : 32768;
        ssize_t n = read(fd, p, piece);
        if (n != (ssize_t)piece) fatal_error_exit(1, "File read failure reading %ld bytes", (long)count);
        p += piece;
        count -= piece;
    }
}

uint32_t compute_program_crc(const char* argv0) {
    // /proc/self/exe names the running file itself; argv[0] may be found
    // through PATH or name another file in the current folder.
    int fd = open("/proc/self/exe", O_RDONLY);
    if (fd < 0 && argv0) fd = open(argv0, O_RDONLY);
    if (fd < 0) return 0;
    static uint8_t buf[65536];
    uint32_t crc = 0;
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            crc = 0;
            break;
        }
        if (n == 0) break;
        crc = crc32_update(buf, (size_t)n, crc);
    }
    close(fd);
    return crc;
}

void draw_game_frame(int32_t ratio) {
    draw_player_view(viewedplayer, ratio);
    draw_frame_overlays(ratio);
}

int32_t frame_smoothing_ratio() {
    const playerrec& me = playertab[myconnectindex];
    if (gameoptions.gameplayercount < 2 && gameoptions.demomode != 2 && ((me.modebits & MODE_MENU) || helppage))
        return 65536;
    const int64_t ticks = ticclockticks() > 0 ? ticclockticks() : 1;
    const int64_t r = (((int64_t)timerclock - lastticclock) * 65536 + tick_fraction()) / ticks;
    return (int32_t)(r < 0 ? 0 : r > 65536 ? 65536 : r);
}

void set_start_video_mode(int32_t width, int32_t height) {
    console_log("Loading palette/lookups.\n");
    if (change_video_mode(width, height) < 0) {
        console_log("\nVESA driver for ( %i * %i ) not found/supported!\n", (int)screenwidth, (int)screenheight);
        setupscreenwidth = 320;
        setupscreenheight = 200;
        change_video_mode(320, 200);
    }
}

bool program_interrupted() { return interrupted != 0; }

bool program_argument_given(const char* word) {
    for (int i = 1; i < programargc; i++)
        if (programargv[i] && strcasecmp(programargv[i], word) == 0) return true;
    return false;
}

namespace {
// "Fullscreen" of the setup file, read before the display starts; the rest of
// the file is read by the subsystems' start-up.
void read_fullscreen_setting() {
    char name[SETUPFILENAMELEN];
    int n = gamedir[0] ? snprintf(name, sizeof name, "%s/%s", gamedir, SETUPFILENAME)
                       : snprintf(name, sizeof name, "%s", SETUPFILENAME);
    if (n < 0 || size_t(n) >= sizeof name) return;
    int32_t h = scriplib_load_file(name);
    if (h < 0) return;
    scriplib_read_number(h, "Screen Setup", "Fullscreen", &fullscreen);
    scriplib_free_handle(h);
}

}  // namespace

void enter_first_level() {
    start_new_game(0, 0, (uint8_t)gameoptions.skill);
    begin_level(MODE_LEVELRUNNING);
}

int program_main(int argc, char** argv) {
    programargc = argc;
    programargv = argv;
    wire_program_modules();
    signal(SIGINT, on_interrupt);
    signal(SIGTERM, on_interrupt);

    console_free_history();
    console_register_commands();
    console_run_startup_file();
    console_log("*** xVask v%d.%d ***\n\n", 19, 8);
    identify_operating_system();
    if (program_argument_given("/?") || program_argument_given("?") || program_argument_given("-?")) {
        print_command_line_help(argv);
        fatal_error_exit(0, "%s", "");
    }

    gameoptions.gameplayercount = 1;
    find_and_identify_base_group();
    programcrc = compute_program_crc(argc > 0 ? argv[0] : nullptr);
    parse_command_line(argc, argv);
    config_set_arguments(argc, argv);

    read_fullscreen_setting();
    driver_startup(argc, argv);
    exithook = shutdown_subsystems;
    init_game_subsystems();

    if (uart8250flag && netplayercount > 1 && musicdevice != FXDEVICE_NONE) {
        static const char* const lines[] = {
            "\n=========================================================================",
            "WARNING: 8250 UART detected.",
            "Music is being disabled and lower quality sound is being set.  We apologize",
            "for this, but it is necessary to maintain high frame rates while trying to",
            "play the game on an 8250.  We suggest upgrading to a 16550 or better UART",
            "for maximum performance.  Press any key to continue.",
            "=========================================================================\n",
        };
        for (const char* l : lines) console_log("%s\n", l);
        // No window exists yet to deliver a key: the key is read on the console,
        // where the text stands (and end of input counts as the key).
        plat_console_getkey();
    }
    if (stunmode) waitforeverybody();
    if (netplayercount > 1) {
        gameoptions.gameplayercount = netplayercount;
    } else if (usermapname[0]) {
        gameoptions.menulevel = 7;
        gameoptions.menuvolume = 0;
        startmode = 1;
    }
    exchange_versions_with_peers();
    startplayercount = (uint8_t)(gameoptions.gameplayercount > 1 ? gameoptions.gameplayercount : 0);
    levelentered = -1;
    start_remote_sounds();

    set_start_video_mode(setupscreenwidth, setupscreenheight);
    genspriteremaps();
    apply_brightness(gameoptions.screengamma / 4, palette_for_palptr(playertab[myconnectindex].palptr));
    pump_sdl_events();
    if (keystate[0x01]) quit_program(" ");   // Escape held through the start-up log
    call_stop_voices_and_unlock_sounds();

    if (startmode >= 2 && startmode <= 11 && gameoptions.gameplayercount == 1) {
        clear_view_window();
        playertab[myconnectindex].palptr = PALPTR_BASE;
        apply_brightness(gameoptions.screengamma / 4, basepalette);
        clear_view_window();
        show_screen_sprite(160 << 16, 100 << 16, 65536, 0, 3281, 0, 0, 74, 0, 0, screenwidth - 1, screenheight - 1);
        draw_menu_text(160, 105, 0, "LOADING SAVED GAME...");
        finish_frame();
        if (load_saved_game(startmode - 2) != 0) startmode = 0;
    }
    run_outer_loop();
}

namespace {
// A network game's start from the outer loop: respawn switches by game type,
// the barrier, every player's weapons and inventory reset.
void prepare_network_start() {
    gameoptions.itemrespawn = gameoptions.activeitemrespawn = gameoptions.matchmodesel == 0 ? 1 : 0;
    gameoptions.inventoryrespawn = gameoptions.activeinventoryrespawn = gameoptions.matchmodesel == 2 ? 0 : 1;
    gameoptions.monsterrespawn = gameoptions.activemonsterrespawn = gameoptions.menuskill == 4 ? 1 : 0;
    waitforeverybody();
    for (int16_t p = playerlinkfirst; p >= 0 && p < MAXPLAYERS; p = playerlinknext[p]) {
        reset_player_weapons(p);
        reset_player_inventory(p);
    }
}

void start_menu_game() {
    start_new_game((uint8_t)gameoptions.menuvolume, (uint8_t)gameoptions.menulevel, (uint8_t)gameoptions.menuskill);
    begin_level(MODE_LEVELRUNNING);
}

// The frame loop: tics from the local controls, then the viewed player's view
// between the last two tics and the HUD over it. Returns when the local
// player leaves the level for the outer loop.
void run_frame_loop() {
    lastticclock = timerclock;
    for (;;) {
        playerrec& me = playertab[myconnectindex];
        if (interrupted) me.modebits |= MODE_QUIT;
        if (me.modebits & MODE_QUIT) quit_program(" ");
        soundtrack_pump();
        poll_timer();
        net_sample_and_send_input();
        // a start or load sent by a peer, received in whatever loop, runs here
        if (net_run_deferred_start()) continue;
        if ((me.modebits & MODE_LEVELRUNNING) &&
            (gameoptions.demomode == 2 || gameoptions.gameplayercount > 1 || (!(me.modebits & MODE_MENU) && !helppage)))
            if (run_pending_tics()) continue;   // a saved game was loaded: draw from the next pass
        if (me.modebits & (MODE_LEVELENDED | MODE_RESTART)) {
            if (me.modebits & MODE_LEVELENDED) {
                finish_demo_recording();
                inputsampling = 0;
                const int32_t size = gameoptions.screensize;
                gameoptions.screensize = 0;
                apply_view_window_size();
                gameoptions.screensize = size;
                call_show_episode_end_and_level_stats(0);
                if (gameendflag) {
                    // a finished game: the main menu, or a network game starts again
                    gameendflag = 0;
                    if (netplayercount < 2) {
                        me.modebits = MODE_MENU;
                        menurowmain = 0;
                        select_menu(MENU_TITLE);
                        return;
                    }
                    gameoptions.menulevel = gameoptions.gamelevel = 0;
                }
            }
            inputsampling = 0;
            // a peer's start or load received during the end screens replaces the next level
            if (net_run_deferred_start()) continue;
            if (netplayercount > 1) me.modebits = MODE_LEVELRUNNING;
            begin_level(me.modebits);
            continue;
        }
        handle_cheat_typing();
        if (!console_is_open()) handle_local_keys();
        draw_game_frame(frame_smoothing_ratio());
        if (cachedebugshown && !(me.modebits & MODE_LEAVE)) debug_draw_locked_resources();
        net_check_sync();
        if (me.modebits & MODE_LEAVE) return;
        finish_frame();   // presents the frame and handles pending events
    }
}
}  // namespace

void run_outer_loop() {
    for (;;) {
        playerrec& me = playertab[myconnectindex];
        if (startmode == 0) {
            if (netplayercount > 1 && usermapname[0]) {
                gameoptions.gamevolume = gameoptions.menuvolume;
                gameoptions.menulevel = gameoptions.gamelevel = 7;
                gameoptions.skill = gameoptions.menuskill;
                prepare_network_start();
                start_menu_game();
            } else {
                play_intro_sequence();
            }
        } else if (startmode == 1) {
            if (netplayercount > 1) prepare_network_start();
            start_menu_game();
        } else {
            apply_view_window_size();
        }
        if (interrupted) quit_program(" ");   // Ctrl-C during the intro
        if (startmode == 0 && !(me.modebits & MODE_LEVELRUNNING)) {
            // no game yet: the title menu stands over the attract loop
            me.modebits = MODE_MENU;
            select_menu(MENU_TITLE);
            if (playback() != 0) {
                stop_voices_and_unlock_sounds();
                introseen = 1;
                continue;
            }
        }
        startmode = 0;
        run_frame_loop();
    }
}
