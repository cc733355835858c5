// The simulation harness: a game in process on generated data, driven tic by
// tic from input records, with a hash of everything a tic can change.
//
//   simsetup s;                          // demo map, demo script, one player
//   s.players = 2;
//   ASSERT_EQ(sim_start(s), 0) << simerror;
//   sim_set_inputs([](int tic, int player) {      // records per tic and player
//       inputrec r{};
//       r.xvel = tic < 10 ? 2560 : 0;
//       return r;
//   });
//   sim_run(30);                          // 30 game tics through run_game_tic
//   EXPECT_EQ(playertab[0].locx, ...);    // read the world directly
//   EXPECT_EQ(sim_status_sprites(10).size(), 2u);
//   uint64_t h = simhashes.back();        // world hash after each tic
//
// Everything lives in the game's global tables, so one game runs at a time;
// sim_start wipes the previous one. Nothing reads the clock, the keyboard or a
// file: the map, the script and the tile sizes are built in memory.
//
// Scripted runs (sim_load_script_file, sim_run_script) describe scenarios in
// a text file so the same runs can be replayed by another build (simhash).
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "demoscript.h"
#include "mapbuild.h"
#include "shell/inputrec.h"

struct simsetup {
    // The map; empty: the demo data set's first map. The builder's start is
    // the start of player 0; further players stand beside it.
    std::function<mapbuilder()> map;
    // Behaviour script files, GAME.CON first; empty: the demo script.
    std::vector<demoscriptfile> script;
    int players = 1;         // players on this machine (1..16), all driven by the harness
    int connected = 1;       // netplayercount: 2 or more takes the network paths (sync bytes, prediction check)
    int myconnectindex = 0;
    int volume = 0, level = 0, skill = 2;
    int matchmode = 0;       // 0 free-for-all, 1 co-operative, 2 free-for-all without spawn
    int nomonsters = 0;      // 1: the game's "no monsters" option (enemies are left out at level entry)
    // 1: the game's computer-player option; with several players on one
    // machine, every player but myconnectindex is then a computer player and
    // sim_run takes its records from make_computer_player_input (the input
    // function is not asked for them), with the frame counter at the tic
    // number and the clock at 4 ticks a tic.
    int computerplayers = 0;
    uint32_t computerseed = 1;   // the computer players' random source at the start
};

extern std::string simerror;   // why sim_start failed
extern std::string simlog;     // everything the game logged since sim_start

// The stand-in new game: data set, map, players placed, rings empty, random
// state as at level entry. 0, or -1 with simerror set.
int sim_start(const simsetup& setup);

// The records each player gets per tic; null gives empty records.
using sim_input_fn = std::function<inputrec(int tic, int player)>;
void sim_set_inputs(sim_input_fn fn);
// Tic by tic from a table: table[player][tic]; a player or tic beyond the table gets an empty record.
void sim_set_input_table(std::vector<std::vector<inputrec>> table);

// Runs n tics: stores every linked player's record for the next tic in the
// input ring and runs run_game_tic. Appends the world hash after each tic to
// simhashes and the tic's sync byte to simsyncbytes. Returns the last hash.
uint64_t sim_run(int tics);
extern std::vector<uint64_t> simhashes;
extern std::vector<uint8_t> simsyncbytes;
int sim_tic();   // tics run since sim_start
// Called after every game tic, before its hash: a scenario's stand-in for a
// pass the tic runner does not run yet. sim_start clears it.
extern std::function<void()> simaftertic;
// When set, the hash simhashes gets after each tic instead of the world hash
// (a soak's own); sim_start leaves it as it is.
extern std::function<uint64_t()> simtichash;

// 64-bit FNV-1a over 8-byte little-endian words (a short tail byte by byte);
// the stored records have no padding, so every byte is state. The world hash
// and the soaks fold with it.
struct simhasher {
    uint64_t h = 0xcbf29ce484222325ull;
    void bytes(const void* data, size_t n) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        while (n >= 8) {
            uint64_t w;
            memcpy(&w, p, 8);
            h = (h ^ w) * 0x100000001b3ull;
            h ^= h >> 29;
            p += 8;
            n -= 8;
        }
        while (n-- > 0) h = (h ^ *p++) * 0x100000001b3ull;
    }
    template <typename T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
};
static_assert(std::endian::native == std::endian::little, "words are read as they lie in memory");

// Hash of everything a tic can change (see sim_hash.cpp for the list).
uint64_t sim_world_hash();
// The same without the drawing's smoothing list (which values are blended
// between tics, in the order they were listed): a loaded game rebuilds that
// list in its own order, and no tic reads it.
uint64_t sim_game_state_hash();

// begin_level(flags) on the harness's map (as a demo's playback enters its level).
void sim_begin_level(uint8_t flags);
// Runs one tic from the records already in the input ring (a demo's), with
// the hash and sync byte appended as sim_run does.
uint64_t sim_run_queued_tic();

// Sprites of a status list, in list order.
std::vector<int> sim_status_sprites(int status);
// Sprites of a sector, in list order.
std::vector<int> sim_sector_sprites(int sector);

// ---- named maps for scripted runs ----
// "demo" (the demo data set's map), "room" (one 4096-square room), "water"
// (a room beside a wading pool, lotag 1), "actors" (five rooms of different
// kinds with forty of the demo script's actors), "doors" (a room, a shut ceiling
// door, a room, a secret sector and an exit sector along x). Later scenarios add their maps to
// the table in sim_maps.cpp. Empty function for an unknown name.
std::function<mapbuilder()> sim_named_map(const std::string& name);

// ---- scripted runs ----
// A file of scenarios:
//   # comment
//   scenario NAME            starts a scenario
//   map NAME                 a named map (default demo)
//   players N                players on this machine (default 1)
//   connected N              netplayercount (default 1)
//   skill N / level N / volume N / matchmode N / nomonsters N
//   tics N                   tics to run (default: the longest input list)
//   actors 1                 kept for older scenario files: the game's own
//                            passes run every actor in the tic
//   input P COUNT TURN HORIZ XVEL YVEL BUTTONS
//                            COUNT more tics of player P with this record
//                            (BUTTONS in hex, 0x optional)
//   save T / load T          after tic T the game is saved to / loaded from
//                            slot 0 (a folder of the run's own); the input
//                            table goes on by tics run, not by ring position
//   demo 1                   the run is recorded as a demo and then played
//                            back: the playback's hashes follow the run's
//   computer 1               every player but player 0 is a computer player
//   seed N                   the computer players' random source (default 1)
//   end
struct simscript {
    std::string name;
    std::string map = "demo";
    int players = 1, connected = 1, skill = 2, level = 0, volume = 0, matchmode = 0, nomonsters = 0;
    int tics = -1;
    int actors = 0;
    std::vector<std::vector<inputrec>> inputs;   // [player][tic]
    std::vector<std::pair<int, char>> saveload;  // (after tic, 's' save or 'l' load), in tic order
    int demo = 0;
    int computer = 0;
    uint32_t seed = 1;
};
// 0, or -1 with *err naming the line.
int sim_parse_scripts(const std::string& text, std::vector<simscript>* out, std::string* err);
int sim_load_script_file(const std::string& path, std::vector<simscript>* out, std::string* err);
// The scenario NAME of the project's scripted-runs file (tests/sim/scripted_runs.txt);
// 0, or -1 with *err saying why (the file's error, or no such scenario).
int sim_named_script(const std::string& name, simscript* out, std::string* err);
// The harness set-up a scenario starts from.
simsetup sim_setup_of(const simscript& script);
// Runs one scenario from a fresh start; the per-tic hashes go to *hashes.
int sim_run_script(const simscript& script, std::vector<uint64_t>* hashes);
