// Fuzz target: argument vectors (words separated by NUL bytes) through the
// command line. A switch that ends the program returns here through the
// fatal hook; the options are reset before each run. Switches that read the
// console or open group files are left out (they would wait on the fuzzer's
// input or keep files open).
#include <strings.h>

#include <csetjmp>
#include <cstdint>
#include <string>
#include <vector>

#include "cache1d.h"
#include "engine_hooks.h"
#include "shell/commandline.h"
#include "shell/gameoptions.h"

namespace {
std::jmp_buf ended;
void quiet_log(const char*) {}
[[noreturn]] void back_fatal(int, const char*) { std::longjmp(ended, 1); }
[[noreturn]] void back_quit(const char*) { std::longjmp(ended, 1); }
const gameoptionsrec startoptions = gameoptions;
std::vector<std::string> words;
std::vector<char*> argv;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    engine_hooks h{};
    h.log = quiet_log;
    h.fatal = back_fatal;
    h.quit = back_quit;
    engine_set_hooks(h);
    words.assign(1, "vask3d");
    std::string w;
    for (size_t i = 0; i <= size && words.size() < 64; i++) {
        if (i == size || data[i] == 0) {
            const bool skipped = strncasecmp(w.c_str(), "/g", 2) == 0 || strcasecmp(w.c_str(), "/disableautoaim") == 0;
            if (!skipped) words.push_back(w);
            w.clear();
        } else {
            w += (char)data[i];
        }
    }
    argv.clear();
    for (std::string& s : words) argv.push_back(s.data());
    argv.push_back(nullptr);
    gameoptions = startoptions;
    gamedir[0] = 0;
    if (setjmp(ended) == 0) parse_command_line((int)words.size(), argv.data());
    const gameoptionsrec& o = gameoptions;
    // what the rest of the program indexes with
    if (o.gameplayercount < 0 || o.gameplayercount > 16 || o.skill < 0 || o.skill > 4) __builtin_trap();
    if (startmode == 1 && (o.gamelevel < 0 || o.gamelevel > 10 || o.gamevolume < 0 || o.gamevolume > 3)) __builtin_trap();
    if (ticsperpacket != 1 && ticsperpacket != 2 && ticsperpacket != 4) __builtin_trap();
    gamedir[0] = 0;
    return 0;
}
