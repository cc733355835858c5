// Fuzz target: the remote-sound file reader. The input is written as a file
// of the process's own folder, loaded, and every lump read through the cache;
// a damaged file returns here through the fatal hook.
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <string>

#include "cache1d.h"
#include "engine_hooks.h"
#include "fuzz_game_folder.h"
#include "shell/rts.h"

namespace {
std::jmp_buf ended;
void quiet_log(const char*) {}
[[noreturn]] void back_fatal(int, const char*) { std::longjmp(ended, 1); }
[[noreturn]] void back_quit(const char*) { std::longjmp(ended, 1); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz_game_folder() + "/FUZZ.RTS";
    static bool started = false;
    if (!started) {
        cache_start_sized(1 << 22);
        started = true;
    }
    engine_hooks h{};
    h.log = quiet_log;
    h.fatal = back_fatal;
    h.quit = back_quit;
    engine_set_hooks(h);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    fwrite(data, 1, size, f);
    fclose(f);
    if (setjmp(ended) == 0) {
        RTS_LoadLumpFile(path.c_str());
        for (int32_t n = 0; n + 1 < numlumps; n++) {
            if (rtslumps[n + 1].size > (1 << 20)) continue;   // larger than the test cache wants
            const uint8_t* p = RTS_GetSound(n);
            volatile uint8_t sum = 0;
            for (int32_t i = 0; i < rtslumps[n + 1].size; i++) sum = (uint8_t)(sum + p[i]);
        }
        rts_unlock_sounds();
    }
    rts_reset();
    return 0;
}
