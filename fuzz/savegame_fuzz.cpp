// Fuzzes the saved-game loader. The process enters the demo level once, plays
// a few tics and saves it: that file, split into its 75 items, is the base.
// An input is either a whole file (first byte 0) or a list of edits to the
// base's items (item, offset, bytes), coded again, so the fuzzer reaches the
// checks behind the compressed items. A file the loader accepts is played
// for 30 tics; the sprite lists must stay whole either way.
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
#include "player/player.h"
#include "saves/savegame.h"
#include "savewriter.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "sim/levelentry.h"
#include "sim/newgame.h"
#include "sim/ticrunner.h"
#include "world.h"

namespace {
std::jmp_buf refused;
std::vector<uint8_t> mapimage;
std::vector<saveitem> base;
std::vector<std::vector<uint8_t>> basecoded;   // each base item coded alone: most inputs edit a few
std::string savepath;

[[noreturn]] void back_fatal(int, const char*) { std::longjmp(refused, 1); }
[[noreturn]] void back_quit(const char*) { std::longjmp(refused, 1); }
int load_demo_map(const char*, int32_t* x, int32_t* y, int32_t* z, int16_t* angle, int16_t* sector) {
    return load_map_from_memory(mapimage.data(), mapimage.size(), x, y, z, angle, sector);
}

void run_tics(int n) {
    for (int tic = 0; tic < n; tic++) {
        for (int16_t p = playerlinkfirst; p >= 0 && p < MAXNETPLAYERS; p = playerlinknext[p]) {
            int32_t t = inputringend[p];
            inputrec r{};
            r.xvel = 2000;
            r.buttons = tic & 4;
            inputring[t & (INPUTRINGSIZE - 1)][p] = r;
            inputringend[p] = t + 1;
        }
        run_game_tic();
    }
}

void prepare() {
    std::string dir = fuzz_game_folder();
    if (cacnum == 0 && cache_start_sized(4 << 20) != 0) abort();
    fuzz_prepare_demo_game("FUZZ.MAP");
    mapimage = build_demo_map().serialize();
    gameoptions.gameplayercount = 1;
    gameoptions.recorddemo = gameoptions.demomode = 0;
    net_reset_single_player();
    levelmaploader = load_demo_map;
    if (setjmp(refused) != 0) abort();
    start_new_game(0, 0, 2);
    begin_level(LEVEL_NEW);
    run_tics(40);
    if (save_game(0) != 0) abort();
    savepath = dir + "/game0.sav";
    FILE* f = fopen(savepath.c_str(), "rb");
    std::vector<uint8_t> bytes;
    for (int c; f && (c = fgetc(f)) != EOF;) bytes.push_back((uint8_t)c);
    if (f) fclose(f);
    if (split_save_file(bytes, &base) != 0) abort();
    std::vector<uint8_t> joined;
    for (const saveitem& it : base) {
        basecoded.push_back(join_save_items({it}));
        joined.insert(joined.end(), basecoded.back().begin(), basecoded.back().end());
    }
    if (joined != join_save_items(base)) abort();   // items are coded independently
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool ready = false;
    if (!ready) {
        prepare();
        ready = true;
    }
    engine_hooks h{};
    h.log = [](const char*) {};
    h.fatal = back_fatal;
    h.quit = back_quit;
    engine_set_hooks(h);
    if (size < 1) return 0;
    std::vector<uint8_t> file;
    if (data[0] == 0) {
        file.assign(data + 1, data + size);
    } else {
        std::vector<saveitem> items = base;
        std::vector<bool> edited(items.size());
        size_t i = 1;
        while (i + 4 <= size) {
            const size_t item = data[i] % items.size();
            if (data[i] == 0xFF) {   // cut the file after this item
                items.resize(item + 1);
                break;
            }
            std::vector<uint8_t>& b = items[item].bytes;
            edited[item] = true;
            size_t at = (size_t)(data[i + 1] | data[i + 2] << 8) * 4 % b.size();
            size_t n = data[i + 3] % 16;
            i += 4;
            for (size_t k = 0; k < n && i < size; k++, i++) b[(at + k) % b.size()] = data[i];
        }
        for (size_t k = 0; k < items.size(); k++) {
            const std::vector<uint8_t> coded = edited[k] ? join_save_items({items[k]}) : basecoded[k];
            file.insert(file.end(), coded.begin(), coded.end());
        }
    }
    FILE* f = fopen(savepath.c_str(), "wb");
    if (!f) abort();
    fwrite(file.data(), 1, file.size(), f);
    fclose(f);
    if (setjmp(refused) == 0) {
        if (load_saved_game(0) == 0) run_tics(30);
        if (check_sprite_lists() != 0) abort();
    }
    return 0;
}
