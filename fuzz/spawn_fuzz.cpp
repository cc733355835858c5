// Fuzzes level set-up and play with maps from anyone: an input is two option
// bytes (players and match mode; skill, no-monsters and respawn switches)
// and a map image. A map the loader accepts is entered through a new game
// and level entry (every sprite spawned by its tile, effectors set up,
// players placed) and then played for 100 tics with empty input records.
// A level the game refuses ends through its quit path, which returns here.
//
// The quit and fatal hooks jump back to the entry point: set-up and the tic
// hold no heap objects in the frames they leave, and this is the only way a
// refused level can end without ending the fuzzer.
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "artwriter.h"
#include "demodata.h"
#include "demoscript.h"
#include "demosprites.h"
#include "demotextures.h"
#include "engine_hooks.h"
#include "fuzz_demo_game.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "shell/gameoptions.h"
#include "shell/levelentry_shell.h"
#include "shell/pacing.h"
#include "shell/program.h"
#include "sim/levelentry.h"
#include "sim/newgame.h"
#include "sim/ticrunner.h"
#include "testtables.h"
#include "tiles.h"
#include "world.h"

namespace {
std::jmp_buf refused;
const uint8_t* mapdata;
size_t mapsize;

void quiet_log(const char*) {}
[[noreturn]] void back_fatal(int, const char*) { std::longjmp(refused, 1); }
[[noreturn]] void back_quit(const char*) { std::longjmp(refused, 1); }

int load_fuzz_map(const char*, int32_t* x, int32_t* y, int32_t* z, int16_t* angle, int16_t* sector) {
    return load_map_from_memory(mapdata, mapsize, x, y, z, angle, sector);
}

// Once per process: tables, the demo script and the demo art's tile sizes.
void prepare() { fuzz_prepare_demo_game("FUZZ.MAP"); }

void choose_options(uint8_t a, uint8_t b) {
    const int players = 1 + (a & 3);
    gameoptions.gameplayercount = players;
    gameoptions.matchmodesel = (a >> 4) % 3;
    gameoptions.nomonsters = (b >> 6) & 1;
    gameoptions.monsterrespawn = gameoptions.itemrespawn = gameoptions.inventoryrespawn = (b >> 7) & 1;
    gameoptions.recorddemo = gameoptions.demomode = 0;
    gameoptions.showcinematics = 0;
    gameoptions.computerplayers = 0;
    gameoptions.menulevel = gameoptions.menuvolume = 0;
    // a new game from the menu: no scores screen of the last input's network
    // game, with its real-time waits
    gameoptions.levelentered = -1;
    levelentered = -1;
    usermapname[0] = 0;
    net_reset_single_player();
    memset(playertab, 0, sizeof playertab);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        prepare();
        ready = true;
    }
    engine_hooks h{};
    h.log = quiet_log;
    h.fatal = back_fatal;
    h.quit = back_quit;
    engine_set_hooks(h);
    if (size < 2) return 0;
    mapdata = data + 2;
    mapsize = size - 2;
    int32_t x, y, z;
    int16_t angle, sector;
    if (load_map_from_memory(mapdata, mapsize, &x, &y, &z, &angle, &sector) != 0) return 0;

    choose_options(data[0], data[1]);
    levelmaploader = load_fuzz_map;
    if (setjmp(refused) == 0) {
        start_new_game(0, 0, (uint8_t)(data[1] & 3));
        begin_level(LEVEL_NEW);
        if (check_sprite_lists() != 0) abort();
        for (int tic = 0; tic < 100; tic++) {
            for (int16_t p = playerlinkfirst; p >= 0 && p < MAXNETPLAYERS; p = playerlinknext[p]) {
                int32_t t = inputringend[p];
                inputring[t & (INPUTRINGSIZE - 1)][p] = inputrec{};
                inputringend[p] = t + 1;
            }
            run_game_tic();
        }
        if (check_sprite_lists() != 0) abort();
    }
    levelmaploader = nullptr;
    return 0;
}
