// Fuzzes the demo reader and demo playback: an input is a demo file (header
// and blocks), or, after a first byte 0xFF (no demo file starts so: that is a
// negative record count), a player count byte, an options byte and the raw
// records, which the harness codes into a demo file, so the fuzzer changes
// records without breaking their compression. A demo the reader accepts is played as the game plays it: its
// level (the demo map, whatever the header names) is entered and its records
// drive up to 200 tics of every player it names, so records no keyboard can
// make (any velocity, turn, aim and button bits) reach the player tic. The
// sprite lists must stay whole.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demodata.h"
#include "engine_hooks.h"
#include "fuzz_demo_game.h"
#include "fuzz_game_folder.h"
#include "net/mmulti.h"
#include "saves/demo.h"
#include "savewriter.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "shell/program.h"
#include "sim/levelentry.h"
#include "sim/newgame.h"
#include "sim/ticrunner.h"
#include "world.h"

namespace {
std::jmp_buf refused;
std::vector<uint8_t> mapimage;
[[noreturn]] void back_fatal(int, const char*) { std::longjmp(refused, 1); }
[[noreturn]] void back_quit(const char*) { std::longjmp(refused, 1); }
int load_demo_map(const char*, int32_t* x, int32_t* y, int32_t* z, int16_t* angle, int16_t* sector) {
    return load_map_from_memory(mapimage.data(), mapimage.size(), x, y, z, angle, sector);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path;
    if (path.empty()) {
        path = fuzz_game_folder() + "/demo2.dmo";
        if (cacnum == 0 && cache_start_sized(4 << 20) != 0) abort();
        fuzz_prepare_demo_game("FUZZ.MAP");
        mapimage = build_demo_map().serialize();
        levelmaploader = load_demo_map;
    }
    engine_hooks h{};
    h.log = [](const char*) {};
    h.fatal = back_fatal;
    h.quit = back_quit;
    engine_set_hooks(h);
    std::vector<uint8_t> file(data, data + size);
    if (size >= 3 && data[0] == 0xFF) {
        demospec d;
        d.players = (int16_t)(data[1] % 16 + 1);
        d.mode = (uint8_t)(data[2] % 3);
        d.skill = (uint8_t)(data[2] >> 2 & 3);
        d.friendlyfire = data[2] >> 4 & 1;
        d.nomonsters = data[2] >> 5 & 1;
        d.records.assign(data + 3, data + size);
        d.records.resize(d.records.size() / (10 * d.players) * 10 * d.players);
        file = build_demo_file(d);
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
    net_reset_single_player();
    gameoptions.recorddemo = 0;
    // from the title, as the attract loop starts: no scores screen of the last
    // demo's game with its real-time waits
    gameoptions.levelentered = -1;
    levelentered = -1;
    demonumber = 2;
    if (setjmp(refused) == 0 && open_demo_for_playback()) {
        if (gameoptions.gameplayercount < 1 || gameoptions.gameplayercount > 16) abort();
        gameoptions.demomode = 2;
        begin_level(LEVEL_DEMOPLAYBACK);
        for (int tic = 0; tic < 200 && demo_feed_tic(); tic++) run_game_tic();
        if (check_sprite_lists() != 0) abort();
    }
    close_demo_playback();
    gameoptions.demomode = 0;
    return 0;
}
