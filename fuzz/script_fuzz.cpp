// libFuzzer target: the behaviour-script compiler and interpreter on arbitrary
// text. The input is the main file, then for each include a NUL byte, its
// name, a line feed and its text (tools/lib/scriptseeds.h); includes are
// served from memory. Checks that a successful compile leaves every address
// inside the code, then runs the compiled actors for 200 tics on a small
// generated level (sprites of the script's actor tiles and of the game's own
// behaviours, with any fields a map may hold) through the game's actor passes
// and checks the sprite lists after every tic.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "actorworld.h"
#include "engine_hooks.h"
#include "sim/ticrunner.h"
#include "script/script_compiler.h"
#include "testtables.h"
#include "world.h"
#include "script/script_data.h"

namespace {

struct fuzzfile {
    std::string name;
    std::string_view text;
};
std::vector<fuzzfile> files;

bool same_name(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; i++)
        if ((a[i] | 32) != (b[i] | 32)) return false;
    return i == a.size() && !b[i];
}

int32_t memory_reader(const char* name, int, char* dest, int32_t capacity) {
    for (const fuzzfile& f : files) {
        if (!same_name(f.name, name)) continue;
        if (f.text.size() > (size_t)capacity) return -2;
        std::copy(f.text.begin(), f.text.end(), dest);
        return (int32_t)f.text.size();
    }
    return -1;
}

void quiet(const char*) {}

void check(bool ok) {
    if (!ok) abort();
}

constexpr int RUNTICS = 200;
constexpr int MAXFUZZACTORTILES = 8;
constexpr int FUZZSPRITES = 24;
// Tiles of the game's own behaviours, placed among the script's actors so
// the fuzzed scripts meet them (and their fields, as a map may hold them).
constexpr int16_t builtintiles[] = {1960, 2370, 1267, 940, 26, 578, 621, 901, 2590, 4359, 1346, 3190, 2300, 6};


void run_actors(const uint8_t* data, size_t size) {
    actorworldsetup setup;
    for (int t = 0; t < MAXACTORTILES && (int)setup.tiles.size() < MAXFUZZACTORTILES; t++)
        if (tileactorentry[t] != 0) setup.tiles.push_back((int16_t)t);
    if (setup.tiles.empty()) return;
    for (int16_t t : builtintiles) setup.tiles.push_back(t);
    uint32_t seed = 2166136261u;
    for (size_t i = 0; i < size; i++) seed = (seed ^ data[i]) * 16777619u;
    setup.seed = seed;
    setup.count = FUZZSPRITES;
    setup.anyfields = (seed & 1) != 0;
    setup.plainactors = true;
    fill_math_tables_from_generator();
    if (build_actor_world(setup) != 0) return;
    check(check_sprite_lists() == 0);
    for (int tic = 0; tic < RUNTICS; tic++) {
        ticinputs[0].buttons = seed * (uint32_t)(tic + 1);
        run_actor_world_tic();
        check(check_sprite_lists() == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = [] {
        engine_hooks h{};
        h.log = quiet;
        engine_set_hooks(h);
        set_script_file_reader(memory_reader);
        return true;
    }();
    (void)ready;

    std::string_view in((const char*)data, size);
    size_t cut = in.find('\0');
    std::string_view main = in.substr(0, cut);
    files.clear();
    while (cut != std::string_view::npos) {
        in = in.substr(cut + 1);
        cut = in.find('\0');
        std::string_view part = in.substr(0, cut);
        size_t nl = part.find('\n');
        if (nl == std::string_view::npos) continue;
        files.push_back({std::string(part.substr(0, nl)), part.substr(nl + 1)});
    }

    reset_script_data();   // each input as at program start
    int r = compile_script_text("GAME.CON", main, 0);
    if (r != SCRIPT_OK) return 0;
    check(scriptcodesize == scriptcode[0] - 1);
    check(check_script_area() == 0);
    run_actors(data, size);
    return 0;
}
