// Shared set-up of the interpreter tests, benchmark and fuzz target: a small
// generated world (a plain room and one sector of each kind the conditions
// tell apart), a compiled script, actors initialised from their headers, a
// player, and a minimal actor pass that runs every scripted sprite of status
// lists 1 and 6 once per tic, fetching the next sprite before it runs one.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/actor_hooks.h"
#include "engine_hooks.h"
#include "geometry.h"
#include "mapbuild.h"
#include "player/player.h"
#include "script/interp.h"
#include "script/interp_hooks.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "shell/gameoptions.h"
#include "sound/soundglue.h"
#include "testtables.h"
#include "tiles.h"
#include "world.h"
#include "sim/ticrunner.h"

namespace interptest {

inline std::string logged;
inline void capture_log(const char* text) { logged += text; }
[[noreturn]] inline void fatal_to_stderr(int code, const char* text) {
    fputs(text, stderr);
    exit(code);
}

// Script files end their lines with CR LF.
inline std::string crlf(const std::string& lf) {
    std::string out;
    for (char c : lf) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The numbers `debug` logged since the last clear, in order.
inline std::vector<long> debug_values() {
    std::vector<long> out;
    const char* p = logged.c_str();
    while (*p) {
        char* end;
        long v = strtol(p, &end, 10);
        if (end != p && *end == '\n') out.push_back(v);
        const char* nl = strchr(p, '\n');
        if (!nl) break;
        p = nl + 1;
    }
    return out;
}

// Sectors of the probe world. Each is a separate square of 4096, floor z 0
// unless said otherwise; the player stands in `room`.
struct probeworld {
    int room;          // ceiling -16384
    int water;         // lotag 1 (a water surface)
    int underwater;    // lotag 2
    int sky;           // parallax ceiling, tile 5
    int spaceceil;     // parallax ceiling showing tile 80 at palette 0
    int spacefloor;    // parallax floor showing tile 84 at palette 0
    int low;           // floor to ceiling 2048
    int lowish;        // floor to ceiling 6144
    int lotag23;       // floor to ceiling 2048, lotag 23
    int walled;        // a room split by a wall with no opening: east half `walledeast`
    int walledeast;
};

inline constexpr int16_t PLAYERTILE = 1405;

inline constexpr int32_t CELL = 4096;

// Origin (x) of sector cell n.
inline int32_t cellx(int n) { return n * (CELL + 1024); }

inline probeworld build_probe_world(mapbuilder& b) {
    probeworld w{};
    auto square = [&](int n, int32_t floorz, int32_t ceilz) {
        return b.add_sector(mapbuilder::rect(cellx(n), 0, cellx(n) + CELL, CELL), floorz, ceilz);
    };
    w.room = square(0, 0, -16384);
    w.water = square(1, 0, -16384);
    b.sector(w.water).lotag = 1;
    w.underwater = square(2, 0, -16384);
    b.sector(w.underwater).lotag = 2;
    w.sky = square(3, 0, -16384);
    b.sector(w.sky).ceilflags = SECTOR_PARALLAX;
    b.sector(w.sky).ceiltile = 5;
    w.spaceceil = square(4, 0, -16384);
    b.sector(w.spaceceil).ceilflags = SECTOR_PARALLAX;
    b.sector(w.spaceceil).ceiltile = 80;
    w.spacefloor = square(5, 0, -16384);
    b.sector(w.spacefloor).floorflags = SECTOR_PARALLAX;
    b.sector(w.spacefloor).floortile = 84;
    w.low = square(6, 0, -2048);
    w.lowish = square(7, 0, -6144);
    w.lotag23 = square(8, 0, -2048);
    b.sector(w.lotag23).lotag = 23;
    // two halves of one square, joined by a solid wall: sight is blocked
    int32_t x0 = cellx(9);
    w.walled = b.add_sector(mapbuilder::rect(x0, 0, x0 + CELL / 2, CELL), 0, -16384);
    w.walledeast = b.add_sector(mapbuilder::rect(x0 + CELL / 2, 0, x0 + CELL, CELL), 0, -16384);
    return w;
}

// Actor record and sprite fields as spawning sets them for a scripted tile:
// strength, action, move and move flags from the actor's header.
inline void init_actor(int i) {
    spriterec& s = spritetab[i];
    actorrec& a = actortab[i];
    memset(&a, 0, sizeof a);
    a.pendingdamage = -1;
    a.homesector = -1;
    a.hitby = (int16_t)i;
    a.hittile = s.tile;
    a.floorheight = sectortab[s.sector].floorheight;
    a.ceilheight = sectortab[s.sector].ceilheight;
    a.prevx = s.locx;
    a.prevy = s.locy;
    a.prevz = s.locz;
    if (s.tile < 0 || s.tile >= MAXACTORTILES || tileactorentry[s.tile] == 0) return;
    const int32_t* h = scriptcode + tileactorentry[s.tile];
    if (s.extravalue == 0) s.extravalue = (int16_t)h[HEADER_STRENGTH];
    a.actionpointer = h[HEADER_ACTION];
    a.movepointer = h[HEADER_MOVE];
    s.hitag = (int16_t)h[HEADER_MOVEFLAGS];
}

class InterpTest : public ::testing::Test {
protected:
    mapbuilder b;
    probeworld w{};
    int playersprite = -1;

    void SetUp() override {
        logged.clear();
        engine_hooks h{};
        h.log = capture_log;
        h.fatal = fatal_to_stderr;
        engine_set_hooks(h);
        reset_state();
    }
    void TearDown() override {
        reset_script_hooks();
        reset_actor_hooks();
        engine_reset_hooks();
    }

    // Tables, records and options as at the start of a test; an empty probe world to build on.
    void reset_state() {
        fill_math_tables_from_generator();
        for (int t = 0; t < MAXTILES; t++) tilewidth[t] = tileheight[t] = 0;
        tilewidth[PLAYERTILE] = 32;
        tileheight[PLAYERTILE] = 64;
        memset(playertab, 0, sizeof playertab);
        memset(actortab, 0, sizeof actortab);
        memset(soundslots, 0, sizeof soundslots);
        memset(soundvoices, -1, sizeof soundvoices);
        reset_sprite_sound_account();
        for (playerrec& p : playertab) {
            p.spriteindex = -1;
            p.holosprite = -1;
            p.stomptarget = -1;
            p.camerasprite = -1;
        }
        memset(ticinputs, 0, sizeof ticinputs);
        gameoptions.gameplayercount = 1;
        gameoptions.matchmode = 0;
        gameoptions.showmessages = 1;
        gameoptions.activemonsterrespawn = gameoptions.activeitemrespawn = gameoptions.activeinventoryrespawn = 0;
        gameoptions.skill = 1;
        reset_script_hooks();
        reset_actor_hooks();
        playerspritetarget = 0;
        gamerandstate = 12345;
        b = mapbuilder();
        w = build_probe_world(b);
        logged.clear();
    }

    // Compiles a script written with LF line ends; fails the test on errors.
    void compile(const std::string& lf) {
        int r = compile_script_text("GAME.CON", crlf(lf), 0);
        ASSERT_EQ(r, SCRIPT_OK) << logged;
        logged.clear();
    }

    // The player's sprite in the room, facing east.
    int add_player(int32_t x = 512, int32_t y = 2048) {
        int s = b.add_sprite(w.room, x, y, 0, PLAYERTILE, 10);
        b.sprite(s).extravalue = 100;
        b.sprite(s).xscale = 42;
        b.sprite(s).yscale = 36;
        b.sprite(s).cstat = SPRITE_BLOCK | SPRITE_HITSCAN;
        return s;
    }

    // Loads the built map; sets up every sprite's actor and player 0.
    void load(int player = -1) {
        ASSERT_EQ(b.load_into_world(), 0) << maploaderror;
        for (int i = 0; i < MAXSPRITES; i++)
            if (spritetab[i].status < MAXSTATUS) init_actor(i);
        playersprite = player;
        if (player >= 0) {
            playerrec& p = playertab[0];
            const spriterec& s = spritetab[player];
            p.spriteindex = (int16_t)player;
            p.locx = s.locx;
            p.locy = s.locy;
            p.locz = s.locz - 9728;
            p.prevx = p.locx, p.prevy = p.locy, p.prevz = p.locz;
            p.cursector = s.sector;
            p.angle = s.angle;
            p.onground = 1;
            spritetab[player].vely = 0;
        }
    }

    // Distance from the sprite to player 0, as a pass measures it.
    static int32_t player_distance(int i) {
        const playerrec& p = playertab[0];
        return std::abs(p.locx - spritetab[i].locx) + std::abs(p.locy - spritetab[i].locy);
    }

    // One tic of the actor pass over lists 1 and 6.
    static void run_actor_pass() {
        for (int list : {1, 6}) {
            for (int i = statlisthead[list]; i >= 0;) {
                int next = statlistnext[i];
                run_actor_script(i, 0, player_distance(i));
                // a script may have taken the next sprite off this list
                if (next >= 0 && spritetab[next].status != list) break;
                i = next;
            }
        }
    }
};

}  // namespace interptest
