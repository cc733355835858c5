// Fuzz helper: the demo data set's tables, script and tile sizes once per
// process, for targets that enter levels, load saved games or play demos.
#pragma once
#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "artwriter.h"
#include "demoscript.h"
#include "demosprites.h"
#include "demotextures.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "testtables.h"
#include "tiles.h"

inline std::vector<demoscriptfile>& fuzz_script_files() {
    static std::vector<demoscriptfile> files;
    return files;
}

inline int32_t fuzz_read_include(const char* name, int, char* dest, int32_t capacity) {
    for (const demoscriptfile& f : fuzz_script_files()) {
        if (strcasecmp(f.name.c_str(), name) != 0) continue;
        if ((int32_t)f.text.size() > capacity) return -2;
        memcpy(dest, f.text.data(), f.text.size());
        return (int32_t)f.text.size();
    }
    return -1;
}

// Math tables, the demo script compiled, the demo art's tile sizes; level
// slot 0 of episode 0 named `mapname`.
inline void fuzz_prepare_demo_game(const char* mapname) {
    fill_math_tables_from_generator();
    fuzz_script_files() = demo_script_files();
    set_script_file_reader(fuzz_read_include);
    reset_script_data();
    const demoscriptfile& main = fuzz_script_files()[0];
    if (compile_script_text(main.name.c_str(), main.text, 0) != SCRIPT_OK) abort();
    set_script_file_reader(nullptr);
    art_set art;
    tools_write_demo_textures(art);
    tools_write_demo_sprites(art);
    for (auto& [n, t] : art.tiles) {
        if (n < 0 || n >= MAXTILES) continue;
        tilewidth[n] = t.width;
        tileheight[n] = t.height;
        tileanim[n] = t.anim;
        tilesizelog2[n] = (uint8_t)(tile_size_log2(t.width) | tile_size_log2(t.height) << 4);
    }
    snprintf(levelfilenames[0], LEVELFILENAMELEN, "%s", mapname);
}
