// Shared set-up of the spawning, effector, level scan and level entry tests:
// a clean world, game options and player records as at program start, the
// math tables, an optional compiled script, and log and fatal capture.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actors/actor.h"
#include "actors/spawn.h"
#include "engine_hooks.h"
#include "geometry.h"
#include "mapbuild.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "sectors/effector_setup.h"
#include "shell/gameoptions.h"
#include "tables.h"
#include "testtables.h"
#include "tiles.h"
#include "world.h"

namespace leveltest {

inline std::string logged;
inline void capture_log(const char* text) { logged += text; }
// A fatal end prints its message on stderr (death tests match it) and exits 1.
[[noreturn]] inline void fatal_to_stderr(int, const char* text) {
    fputs(text, stderr);
    fflush(stderr);
    exit(1);
}
[[noreturn]] inline void quit_to_stderr(const char* text) {
    fputs(text ? text : "", stderr);
    fflush(stderr);
    exit(1);
}

// Script text with LF line ends, compiled as a CR LF file; true when clean.
inline bool compile_lf(const std::string& lf) {
    std::string text;
    for (char c : lf) {
        if (c == '\n') text += '\r';
        text += c;
    }
    return compile_script_text("TEST.CON", text, 0) == SCRIPT_OK;
}

// Game options as at program start, one player.
inline void reset_game_options() {
    gameoptions = gameoptionsrec{};
    gameoptions.viewcamera = -1;
    gameoptions.levelentered = -1;
    gameoptions.showmessages = 1;
    gameoptions.skill = gameoptions.menuskill = 2;
    gameoptions.gameplayercount = 1;
    usermapname[0] = 0;
}

// Players in the game: n on one machine (computer players beyond the first).
inline void set_players(int n) {
    gameoptions.gameplayercount = n;
    net_reset_single_player();
    playerlinkfirst = 0;
    for (int p = 0; p < MAXNETPLAYERS; p++) playerlinknext[p] = p + 1 < n ? (int16_t)(p + 1) : (int16_t)-1;
}

class LevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        logged.clear();
        engine_hooks h{};
        h.log = capture_log;
        h.fatal = fatal_to_stderr;
        h.quit = quit_to_stderr;
        engine_set_hooks(h);
        fill_math_tables_from_generator();
        reset_world();
        reset_script_data();
        memset(scriptcode, 0, sizeof scriptcode);
        memset(tileactorentry, 0, sizeof tileactorentry);
        memset(tileactortype, 0, sizeof tileactortype);
        memset(actortab, 0, sizeof actortab);
        memset(playertab, 0, sizeof playertab);
        memset(tilemarkbits, 0, sizeof tilemarkbits);
        reset_game_options();
        set_players(1);
        sectorpointcount = 0;
        reset_body_ring();
        interp_reset();
        gamerandstate = 17;
        impactdamage = 10;
    }
    void TearDown() override { engine_reset_hooks(); }
};

// One square room (sector 0, 8192 on a side, floor 0, ceiling -16384) with
// a water room east of it (sector 1, lotag 1), a raised ledge north of its
// west half (sector 2, floor -1024) and an annex at the room's floor height
// north of its east half (sector 3); portals between them.
inline mapbuilder rooms_map() {
    mapbuilder b;
    const mappoint room[] = {{0, 0}, {8192, 0}, {8192, 2048}, {8192, 4096}, {8192, 8192}, {4096, 8192}, {0, 8192}};
    b.add_sector(room, 0, -16384);
    const mappoint water[] = {{8192, 2048}, {10240, 2048}, {10240, 4096}, {8192, 4096}};
    int w = b.add_sector(water, 512, -16384);
    const mappoint ledge[] = {{0, 8192}, {4096, 8192}, {4096, 10240}, {0, 10240}};
    b.add_sector(ledge, -1024, -16384);
    const mappoint annex[] = {{4096, 8192}, {8192, 8192}, {8192, 10240}, {4096, 10240}};
    b.add_sector(annex, 0, -16384);
    b.link_portals();
    b.sector(w).lotag = 1;
    b.set_start(1024, 1024, -8192, 512);
    return b;
}

// Mirrors engine_random from a state: the value and the next state.
inline int32_t lcg_next(uint32_t& state) {
    state = state * 27584621u + 1u;
    return (int32_t)(state >> 16);
}

}  // namespace leveltest
