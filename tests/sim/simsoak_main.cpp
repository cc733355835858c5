// simsoak: the long save/load and demo soak of the simulation harness
// (scripts/sim_soak.sh runs it; check.sh never does). One match of a scripted
// player and computer players is run three times from the same start:
//   plain  tic by tic;
//   saved  saved and at once loaded back every K tics: after every tic the
//          game state must be the plain run's;
//   demo   recorded as a demo and played back: after every tic the playback
//          must hold the recorded run's world.
//   simsoak [--map NAME] [--level N] [--players N] [--tics T] [--every K] [--seed S]
// Prints a line per part; exits 1 at the first tic that differs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine_hooks.h"
#include "geometry.h"
#include "actors/actor.h"
#include "player/player.h"
#include "sim_harness.h"
#include "world.h"

namespace {
// The world a demo's playback must rebuild, tic for tic: the map, the sprites
// in use and their actors, the random state and the players of the game. Left
// out: what the harness's stand-in start sets apart from a level entry and no
// tic reads back into the world (unused sprite and player slots, the frame
// loop's mode bits, the level start's screen tint).
int soakplayers = 1;
uint64_t playback_hash() {
    simhasher x;
    x.bytes(sectortab, sizeof(sectorrec) * (size_t)sectorcount);
    x.bytes(walltab, sizeof(wallrec) * (size_t)wallcount);
    for (int i = 0; i < MAXSPRITES; i++)
        if (sprite_in_use(i)) {
            x.value(i);
            x.value(spritetab[i]);
            x.value(actortab[i]);
        }
    x.value(gamerandstate);
    for (int p = 0; p < soakplayers; p++) {
        playerrec r = playertab[p];
        r.modebits = 0;
        r.tintred = r.tintgreen = r.tintblue = 0;
        x.value(r);
    }
    return x.h;
}

std::vector<uint64_t> playbackhashes;
// The game state for the saved run, the playback's world on the side.
uint64_t tic_hash() {
    playbackhashes.push_back(playback_hash());
    return sim_game_state_hash();
}

// The first tic where two lists differ, or 0.
size_t first_difference(const std::vector<uint64_t>& a, const std::vector<uint64_t>& b, size_t from, size_t count) {
    for (size_t t = 0; t < count; t++)
        if (from + t >= b.size() || a[t] != b[from + t]) return t + 1;
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    simscript s;
    s.name = "soak";
    s.map = "level2";
    s.level = 1;
    s.players = 8;
    s.computer = 1;
    s.tics = 18000;
    int every = 250;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string k = argv[i];
        const long v = strtol(argv[i + 1], nullptr, 10);
        if (k == "--map") s.map = argv[i + 1];
        else if (k == "--level") s.level = (int)v;
        else if (k == "--players") s.players = (int)v;
        else if (k == "--tics") s.tics = (int)v;
        else if (k == "--every") every = (int)v;
        else if (k == "--seed") s.seed = (uint32_t)v;
        else {
            fprintf(stderr, "simsoak: unknown option %s\n", k.c_str());
            return 2;
        }
    }
    if (s.players < 1 || s.players > 16 || s.tics < 1 || every < 1) {
        fprintf(stderr, "simsoak: players 1..16, tics and every at least 1\n");
        return 2;
    }
    soakplayers = s.players;
    s.computer = s.players > 1;
    // the scripted player: rounds of walking and firing, turning, pressing open
    s.inputs.assign(1, {});
    const inputrec moves[4] = {{6, 0, 2200, 0, 0x4}, {0, 0, 0, 0, 0x20000000}, {-4, 0, -1800, 900, 0x4},
                               {0, 0, 0, 0, 0x20000000}};
    const int lengths[4] = {200, 50, 200, 50};
    for (int k = 0; (int)s.inputs[0].size() < s.tics; k = (k + 1) % 4)
        for (int n = 0; n < lengths[k]; n++) s.inputs[0].push_back(moves[k]);
    simtichash = tic_hash;

    std::vector<uint64_t> plain, saved, demo;
    if (sim_run_script(s, &plain) != 0) {
        fprintf(stderr, "simsoak: plain run: %s\n", simerror.c_str());
        return 1;
    }
    const std::vector<uint64_t> plainworld = playbackhashes;
    printf("plain: %d players, %d tics on %s\n", s.players, s.tics, s.map.c_str());

    simscript withsaves = s;
    for (int t = every; t < s.tics; t += every) {
        withsaves.saveload.push_back({t, 's'});
        withsaves.saveload.push_back({t, 'l'});
    }
    if (sim_run_script(withsaves, &saved) != 0) {
        fprintf(stderr, "simsoak: saved run: %s\n", simerror.c_str());
        return 1;
    }
    if (size_t t = first_difference(plain, saved, 0, (size_t)s.tics)) {
        printf("FAIL saved: the game state differs from the plain run's after tic %zu\n", t);
        return 1;
    }
    printf("ok saved: saved and loaded %zu times, the game state equal every tic\n", withsaves.saveload.size() / 2);

    simscript recorded = s;
    recorded.demo = 1;
    playbackhashes.clear();
    if (sim_run_script(recorded, &demo) != 0) {
        fprintf(stderr, "simsoak: demo: %s\n", simerror.c_str());
        return 1;
    }
    if (size_t t = first_difference(plain, demo, 0, (size_t)s.tics)) {
        printf("FAIL demo: recording changed the game after tic %zu\n", t);
        return 1;
    }
    if (size_t t = first_difference(plainworld, playbackhashes, (size_t)s.tics, (size_t)s.tics)) {
        printf("FAIL demo: the playback's world differs from the recorded one after tic %zu\n", t);
        return 1;
    }
    printf("ok demo: recorded and played back, the world equal every tic\n");
    engine_reset_hooks();
    return 0;
}
