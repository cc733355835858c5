// Shared set-up of the actor pass and built-in enemy tests: a game in the
// simulation harness on an arena (a long hall, a closed box that no sight
// reaches, a room over a parallax floor), the demo script with a few probe
// actors of our own, sprites placed after the start, and recorders for the
// sounds that the passes ask for. Every tic checks the lists.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/actor_hooks.h"
#include "actors/actorpass.h"
#include "actors/spawn.h"
#include "demoscript.h"
#include "geometry.h"
#include "player/player.h"
#include "script/script_data.h"
#include "sectors/sectorops.h"
#include "shell/gameoptions.h"
#include "sim/ticrunner.h"
#include "sim_harness.h"
#include "world.h"

namespace passtest {

// Arena geometry: the hall runs east from x 0 to 40960, y 0 to 8192; the
// player starts at (1024, 4096) facing east.
inline constexpr int32_t HALLEND = 40960, HALLWIDTH = 8192;
inline constexpr int32_t STARTX = 1024, STARTY = 4096;
inline constexpr int32_t BOXX = 2048, BOXY = 10240;          // inside the closed box
inline constexpr int32_t SKYFLOORX = 10240, SKYFLOORY = 10240;   // over the parallax floor
inline constexpr int32_t FARX = 62000, FARY = 2048;              // a closed room far from everything

// Probe actors: each logs its number through `debug` when its script runs.
inline constexpr int16_t PROBE7 = 3700, PROBE8 = 3701;

inline mapbuilder arena_map() {
    mapbuilder b;
    b.add_sector(mapbuilder::rect(0, 0, HALLEND, HALLWIDTH), 0, -16384);
    b.add_sector(mapbuilder::rect(0, 9216, 4096, 13312), 0, -16384);
    int sky = b.add_sector(mapbuilder::rect(8192, 9216, 12288, 13312), 0, -16384);
    b.sector(sky).floorflags = SECTOR_PARALLAX;
    b.sector(sky).floortile = 5;
    b.add_sector(mapbuilder::rect(60000, 0, 64096, 4096), 0, -16384);
    b.set_start(STARTX, STARTY, -9728, 0);
    return b;
}

inline std::vector<demoscriptfile> probe_script() {
    std::vector<demoscriptfile> files = demo_script_files();
    for (demoscriptfile& f : files)
        if (f.name == "ACTORS.CON")
            f.text += "actor 3700 5 debug 7 enda\r\n"
                      "actor 3701 5 debug 8 enda\r\n";
    return files;
}

inline std::vector<int32_t> sounds;                      // every sound asked for
inline std::vector<std::pair<int32_t, int16_t>> soundsat;   // sound, sprite

// Members are public: the test tables call them through a reference.
class PassTest : public ::testing::Test {
public:
    void SetUp() override { start(); }
    void TearDown() override {
        reset_actor_hooks();
        enemymode = 0;
    }

    void start(int players = 1) {
        simsetup s;
        s.map = arena_map;
        s.script = probe_script();
        s.players = players;
        ASSERT_EQ(sim_start(s), 0) << simerror;
        sounds.clear();
        soundsat.clear();
        hook_emit_sound_at_sprite = [](int32_t n, int16_t s) {
            sounds.push_back(n);
            soundsat.push_back({n, s});
            return 1;
        };
        hook_emit_sound_from = [](int32_t n, int16_t s, int32_t, int32_t, int32_t) {
            sounds.push_back(n);
            soundsat.push_back({n, s});
            return 1;
        };
        hook_emit_sound_global = [](int32_t n) {
            sounds.push_back(10000 + n);
            return 1;
        };
        hook_sound_is_playing = [](int32_t) { return false; };
        enemymode = 0;
        run(4);   // the player settles on the floor
        simlog.clear();
    }

    playerrec& player() { return playertab[0]; }
    spriterec& pspr() { return spritetab[playertab[0].spriteindex]; }

    // A sprite placed in the world on `status`, its own parent as a map sprite is.
    int16_t put(int16_t tile, int32_t x, int32_t y, int32_t z, int status, int16_t angle = 0) {
        int16_t sect = 0;
        find_point_sector(x, y, &sect);
        EXPECT_GE(sect, 0) << x << "," << y;
        int16_t i = insert_actor_sprite(sect, x, y, z, tile, 0, 32, 32, angle, 0, 0, -1, (int8_t)status);
        spritetab[i].parent = i;
        spritetab[i].extravalue = spritetab[i].extravalue ? spritetab[i].extravalue : 10;
        return i;
    }

    // n tics with empty input, the lists checked after each.
    void run(int n, uint32_t buttons = 0) {
        for (int t = 0; t < n; t++) {
            sim_set_inputs([buttons](int, int) {
                inputrec r{};
                r.buttons = buttons;
                return r;
            });
            sim_run(1);
            ASSERT_EQ(check_sprite_lists(), 0) << "after tic " << sim_tic();
        }
    }

    static bool alive(int16_t i, int16_t tile) { return spritetab[i].status < MAXSTATUS && spritetab[i].tile == tile; }
    static int count(int16_t tile, int status = -1) {
        int n = 0;
        for (const spriterec& s : spritetab)
            if (s.status < MAXSTATUS && s.tile == tile && (status < 0 || s.status == status)) n++;
        return n;
    }
    static int count_range(int16_t lo, int16_t hi, int status = -1) {
        int n = 0;
        for (int16_t t = lo; t <= hi; t++) n += count(t, status);
        return n;
    }
    // The numbers the probe actors logged since the start of the test.
    static std::vector<long> logged_numbers() {
        std::vector<long> out;
        const char* p = simlog.c_str();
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
    // The sounds asked for at one sprite.
    static std::vector<int32_t> sounds_at(int16_t sprite) {
        std::vector<int32_t> out;
        for (auto [n, s] : soundsat)
            if (s == sprite) out.push_back(n);
        return out;
    }
    static int times_logged(long n) {
        int k = 0;
        for (long v : logged_numbers()) k += v == n;
        return k;
    }
};

}  // namespace passtest
