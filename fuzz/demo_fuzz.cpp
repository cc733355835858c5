// Fuzzes the demo reader: an input is a demo file (header and blocks). A
// demo the reader accepts starts its game and gives out its records (the
// tics are not run: the records are any the fuzzer makes).
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine_hooks.h"
#include "fuzz_demo_game.h"
#include "fuzz_game_folder.h"
#include "net/mmulti.h"
#include "saves/demo.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"

namespace {
std::jmp_buf refused;
[[noreturn]] void back_fatal(int, const char*) { std::longjmp(refused, 1); }
[[noreturn]] void back_quit(const char*) { std::longjmp(refused, 1); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::string path;
    if (path.empty()) {
        path = fuzz_game_folder() + "/demo2.dmo";
        if (cacnum == 0 && cache_start_sized(4 << 20) != 0) abort();
        fuzz_prepare_demo_game("FUZZ.MAP");
    }
    engine_hooks h{};
    h.log = [](const char*) {};
    h.fatal = back_fatal;
    h.quit = back_quit;
    engine_set_hooks(h);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) abort();
    fwrite(data, 1, size, f);
    fclose(f);
    net_reset_single_player();
    demonumber = 2;
    if (setjmp(refused) == 0 && open_demo_for_playback()) {
        if (gameoptions.gameplayercount < 1 || gameoptions.gameplayercount > 16) abort();
        for (int tic = 0; tic < 20000 && demo_feed_tic(); tic++) inputringplay = inputringend[playerlinkfirst];
    }
    close_demo_playback();
    return 0;
}
