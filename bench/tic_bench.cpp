// Cost of one game tic on the demo map, on a level of 300 awake actors (with
// the share of each pass), and of sampling the local controls into an input
// record, per tic, with the share of the 33.3 ms a tic lasts at 30 tics a
// second (counters us_per_tic and budget_percent).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "../tests/sim/sim_harness.h"
#include "actorworld.h"
#include "movermap.h"
#include "geometry.h"
#include "demoscript.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "sim/ticrunner.h"
#include "actors/actorpass.h"
#include "actors/listpasses.h"
#include "player/actionkeys.h"
#include "player/playertic.h"
#include "sectors/sectorops.h"
#include "sectors/effectors.h"
#include "sectors/standing.h"
#include "weapons/projectiles.h"
#include "actors/actor.h"
#include "actors/spawn.h"
#include "player/player.h"
#include "weapons/shots.h"
#include "world.h"

namespace {

constexpr double TICBUDGETUS = 1000000.0 / 30.0;

using clock = std::chrono::steady_clock;

// Microseconds per call and their share of a tic, from the loop's own wall time.
void report(benchmark::State& state, clock::time_point began) {
    double us = std::chrono::duration<double, std::micro>(clock::now() - began).count();
    double per = state.iterations() ? us / (double)state.iterations() : 0.0;
    state.counters["us_per_tic"] = per;
    state.counters["budget_percent"] = per * 100.0 / TICBUDGETUS;
}

void BM_GameTicDemoMapOnePlayer(benchmark::State& state) {
    simsetup s;
    if (sim_start(s) != 0) {
        state.SkipWithError(simerror.c_str());
        return;
    }
    int32_t tic = 0;
    clock::time_point began = clock::now();
    for (auto _ : state) {
        // walk back and forth, turning, firing every eighth tic
        int32_t t = inputringend[0];
        inputrec& r = inputring[t & (INPUTRINGSIZE - 1)][0];
        r.xvel = (int16_t)((tic & 63) < 32 ? 2560 : -2560);
        r.turn = 8;
        r.buttons = (tic & 7) == 0 ? 4u : 0u;
        inputringend[0] = t + 1;
        run_game_tic();
        tic++;
    }
    report(state, began);
}
BENCHMARK(BM_GameTicDemoMapOnePlayer)->Unit(benchmark::kMicrosecond);

// The fight level: a hall 24576 x 16384 with pillars, the player in its
// middle, and 300 actors around him, all within reach of his sight: drones
// and rovers of the demo script, the game's flyers touring eight locators,
// clingers and crawlers. Every one is awake at the start; the clingers and
// flyers stay near enough never to fall asleep again.
// With movers, a second hall of the same size beside it (not joined: the
// actors stay in theirs) holds 50 moving sectors in 16 of its 4096-square
// cells: 4 trains with a car each (one under an open sky), 2 lifts and 10
// cells of four small movers (turning floors, sliding wall pairs, sliding and
// swinging doors, moving steps).
mapbuilder fight_map(bool withmovers = false, std::vector<moverplaced>* placed = nullptr) {
    mapbuilder b;
    int hall = b.add_sector(mapbuilder::rect(0, 0, 24576, 16384), 0, -24576);
    for (int32_t x = 4096; x < 24576; x += 8192)
        for (int32_t y = 4096; y < 16384; y += 8192) b.add_loop(hall, mapbuilder::rect(x, y, x + 512, y + 512));
    for (int k = 0; k < 8; k++) {
        int s = b.add_sprite(hall, 2048 + 2816 * k, k & 1 ? 12288 : 4096, -12288, 6);
        b.sprite(s).lotag = (int16_t)k;
    }
    if (withmovers) {
        constexpr int32_t top = -512 - 4 * MOVERTRACKCELL;
        const int annex = b.add_sector(mapbuilder::rect(0, top, 24576, -512), 0, -24576);
        const moverkind small[] = {moverkind::turning, moverkind::slidingwalls, moverkind::slidingdoor,
                                   moverkind::steps, moverkind::swingingdoor};
        int smallnext = 0;
        int16_t channel = 100;
        for (int cell = 0; cell < 16; cell++) {
            const int32_t x = (cell % 6) * MOVERTRACKCELL + MOVERTRACKCELL / 2;
            const int32_t y = top + (cell / 6) * MOVERTRACKCELL + MOVERTRACKCELL / 2;
            std::vector<moverplaced> got;
            if (cell < 4) {
                got.push_back(add_mover(b, annex, moverkind::train, x, y, channel++, cell == 0));
            } else if (cell < 6) {
                got.push_back(add_mover(b, annex, moverkind::lift, x, y, channel++));
            } else {
                for (int k = 0; k < 4; k++)
                    got.push_back(add_mover(b, annex, small[smallnext++ % 5], x + (k & 1 ? 1024 : -1024),
                                            y + (k & 2 ? 1024 : -1024), channel++));
            }
            if (placed) placed->insert(placed->end(), got.begin(), got.end());
        }
        b.link_portals();
    }
    const int16_t kinds[10] = {demoscript::TILE_DRONE, demoscript::TILE_DRONE, demoscript::TILE_DRONE,
                               demoscript::TILE_ROVER, demoscript::TILE_ROVER, demoscript::TILE_ROVER,
                               1960, 2370, 1267, 1960};
    uint32_t r = 11;
    for (int n = 0; n < 300; n++) {
        r = r * 1103515245u + 12345u;
        int32_t x = 600 + (int32_t)((r >> 8) % 23376);
        r = r * 1103515245u + 12345u;
        int32_t y = 600 + (int32_t)((r >> 8) % 15184);
        if ((x % 8192) >= 3800 && (x % 8192) <= 4900 && (y % 8192) >= 3800 && (y % 8192) <= 4900) x += 1200;
        int16_t t = kinds[n % 10];
        int32_t z = t == 1960 ? -12288 : t == demoscript::TILE_DRONE ? -4096 : 0;
        int s = b.add_sprite(hall, x, y, z, t);
        b.sprite(s).angle = (int16_t)((r >> 4) & 2047);
    }
    b.set_start(12288, 8192, -9728, 0);
    return b;
}

// The player's records: walking back and forth, turning, firing now and then.
inputrec fight_input(int32_t tic) {
    inputrec r{};
    r.xvel = (int16_t)((tic & 127) < 64 ? 1500 : -1500);
    r.turn = 4;
    r.buttons = (tic & 15) == 0 ? 4u : 0u;
    return r;
}

bool start_fight(benchmark::State& state, bool withmovers = false, std::vector<moverplaced>* placed = nullptr) {
    simsetup s;
    s.map = [=] { return fight_map(withmovers, placed); };
    if (sim_start(s) != 0) {
        state.SkipWithError(simerror.c_str());
        return false;
    }
    wake_all_dormant();
    invulnerable = 1;   // the fight goes on: a dead player would send the enemies back to sleep
    return true;
}

// The whole game tic on the fight level. Target: within 2% of the tic's
// 33.3 ms (0.66 ms).
void BM_GameTicThreeHundredActors(benchmark::State& state) {
    if (!start_fight(state)) return;
    int32_t tic = 0;
    double awake = 0;
    clock::time_point began = clock::now();
    for (auto _ : state) {
        int32_t t = inputringend[0];
        inputring[t & (INPUTRINGSIZE - 1)][0] = fight_input(tic);
        inputringend[0] = t + 1;
        run_game_tic();
        tic++;
        if ((tic & 63) == 0) {
            state.PauseTiming();
            awake += (double)sim_status_sprites(1).size() * 64;
            state.ResumeTiming();
        }
    }
    report(state, began);
    invulnerable = 0;
    state.counters["target_percent"] = 2.0;
    state.counters["actors_awake"] = tic >= 64 ? awake / (double)(tic & ~63) : 0.0;
}
BENCHMARK(BM_GameTicThreeHundredActors)->Unit(benchmark::kMicrosecond);

// The 300-actor tic with 50 moving sectors: trains (one firing under an open
// sky), lifts called back and forth, turning floors, sliding wall pairs,
// sliding and swinging doors worked every 150 tics, moving steps. Target:
// the whole tic within 2% of the tic's 33.3 ms (0.66 ms).
void BM_GameTicFiftyMoversAndThreeHundredActors(benchmark::State& state) {
    std::vector<moverplaced> placed;
    if (!start_fight(state, true, &placed)) return;
    int32_t tic = 0;
    clock::time_point began = clock::now();
    for (auto _ : state) {
        if (tic % 150 == 0) {
            for (const moverplaced& m : placed)
                if (m.kind == moverkind::slidingwalls || m.kind == moverkind::slidingdoor ||
                    m.kind == moverkind::swingingdoor)
                    operate_sector((int16_t)m.sector, playertab[0].spriteindex);
            for (int e = statlisthead[STAT_EFFECTOR]; e >= 0; e = statlistnext[e])
                if (spritetab[e].lotag == 30 && actortab[e].actionpointer == 0 && spritetab[e].velx == 0)
                    actortab[e].actionpointer = 1;
        }
        int32_t t = inputringend[0];
        inputring[t & (INPUTRINGSIZE - 1)][0] = fight_input(tic);
        inputringend[0] = t + 1;
        run_game_tic();
        tic++;
    }
    report(state, began);
    invulnerable = 0;
    state.counters["target_percent"] = 2.0;
    state.counters["moving_sectors"] = (double)placed.size() + 4;   // each train's car too
    state.counters["actors_awake"] = (double)sim_status_sprites(1).size();
}
BENCHMARK(BM_GameTicFiftyMoversAndThreeHundredActors)->Unit(benchmark::kMicrosecond);

// The effector pass alone on that level, run as the only pass (the actors
// stand still; the sky train's rockets are held back with monsters off, as
// no projectile pass would move them).
void BM_EffectorPassFiftyMovers(benchmark::State& state) {
    std::vector<moverplaced> placed;
    if (!start_fight(state, true, &placed)) return;
    gameoptions.activenomonsters = 1;
    int32_t tic = 0;
    for (auto _ : state) {
        if (tic % 150 == 0) {
            for (const moverplaced& m : placed)
                if (m.kind == moverkind::slidingwalls || m.kind == moverkind::slidingdoor ||
                    m.kind == moverkind::swingingdoor)
                    operate_sector((int16_t)m.sector, playertab[0].spriteindex);
        }
        tick_sector_effectors();
        tic++;
    }
    gameoptions.activenomonsters = 0;
    invulnerable = 0;
}
BENCHMARK(BM_EffectorPassFiftyMovers)->Unit(benchmark::kMicrosecond);

// The same level, the tic's player steps and status-list passes called one
// by one in the tic runner's order (the tic's own bookkeeping left out), to
// show the share of each in percent of their sum.
void BM_GameTicShareOfEachPass(benchmark::State& state) {
    if (!start_fight(state)) return;
    struct step {
        const char* name;
        void (*run)();
        double us;
    };
    step steps[] = {
        {"players", [] {
             for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p]) {
                 process_player_action_keys((int16_t)p);
                 process_player_tic((int16_t)p);
                 check_player_sector_and_use((int16_t)p);
             }
         }, 0},
        {"dormant", wake_dormant_actors, 0},
        {"projectiles", tick_projectiles, 0},
        {"transporters", tick_transporters, 0},
        {"playersprites", tick_player_sprites, 0},
        {"falling", tick_falling_objects, 0},
        {"effects", tick_effect_sprites, 0},
        {"actors", tick_actors, 0},
        {"effectors", tick_sector_effectors, 0},
        {"standing", tick_standing_objects, 0},
        {"animations", run_floor_ceiling_animations, 0},
        {"ambient", tick_ambient_sprites, 0},
    };
    int32_t tic = 0;
    for (auto _ : state) {
        ticinputs[0] = fight_input(tic);
        gamerandstate = gamerandstate * 27584621u + 1u;
        ticcounter8++;
        for (step& s : steps) {
            clock::time_point t0 = clock::now();
            s.run();
            s.us += std::chrono::duration<double, std::micro>(clock::now() - t0).count();
        }
        tic++;
    }
    double total = 0;
    for (const step& s : steps) total += s.us;
    for (const step& s : steps)
        state.counters[std::string("share_") + s.name] = total > 0 ? s.us * 100.0 / total : 0.0;
    state.counters["us_per_tic"] = state.iterations() ? total / (double)state.iterations() : 0.0;
    invulnerable = 0;
}
BENCHMARK(BM_GameTicShareOfEachPass)->Unit(benchmark::kMicrosecond);

// The 300-actor tic in a firefight: 64 enemy shots (tile 1636, falling) kept in
// flight by actors firing at the player, and a chaingun burst from the player
// every tic (hit scans onto walls, floors and actors, each leaving an impact
// that the projectile pass runs). Spent effects are swept when list 5 grows
// past 128 (smoke and holes of about the last sixty shots) so the sprite
// table never fills over a long run.
void BM_GameTicFirefight(benchmark::State& state) {
    simsetup s;
    s.map = [] {
        actorworldsetup a;
        a.tiles = {demoscript::TILE_ROVER, demoscript::TILE_DRONE, demoscript::TILE_ROVER, demoscript::TILE_BEACON,
                   demoscript::TILE_ORB};
        a.count = 300;
        a.seed = 11;
        return actor_world_map(a);
    };
    if (sim_start(s) != 0) {
        state.SkipWithError(simerror.c_str());
        return;
    }
    setup_map_sprites();
    int32_t tic = 0, flying = 0;
    clock::time_point began = clock::now();
    for (auto _ : state) {
        int32_t t = inputringend[0];
        inputrec& r = inputring[t & (INPUTRINGSIZE - 1)][0];
        r.xvel = (int16_t)((tic & 127) < 64 ? 1500 : -1500);
        r.turn = 4;
        inputringend[0] = t + 1;
        run_game_tic();
        wake_all_dormant();
        flying = 0;
        for (int i = statlisthead[STAT_PROJECTILE]; i >= 0; i = statlistnext[i]) flying += spritetab[i].tile == 1636;
        for (int i = statlisthead[STAT_ACTOR]; i >= 0 && flying < 64; i = statlistnext[i]) {
            fire_weapon_shot((int16_t)i, 1636);
            flying++;
        }
        // the demo script has no actor for the bullet impact yet: it leaves after
        // its tic here, as a script's killit would take it
        for (int i = statlisthead[STAT_PROJECTILE]; i >= 0;) {
            int next = statlistnext[i];
            if (spritetab[i].tile == 2595) remove_sprite(i);
            i = next;
        }
        fire_weapon_shot(playertab[0].spriteindex, 2536);
        int32_t effects = 0;
        for (int i = statlisthead[STAT_EFFECT]; i >= 0; i = statlistnext[i]) effects++;
        if (effects > 128)
            for (int i = statlisthead[STAT_EFFECT]; i >= 0;) {
                int next = statlistnext[i];
                remove_sprite(i);
                i = next;
            }
        tic++;
    }
    report(state, began);
    state.counters["shots_in_flight"] = (double)flying;
    state.counters["list4"] = (double)sim_status_sprites(STAT_PROJECTILE).size();
    state.counters["list5"] = (double)sim_status_sprites(STAT_EFFECT).size();
}
BENCHMARK(BM_GameTicFirefight)->Unit(benchmark::kMicrosecond);

// A moving mouse and no joystick: the whole sampling road but the SDL event pump's real events.
void BM_ReadLocalControls(benchmark::State& state) {
    controls_devices d{};
    d.read_mouse = [](int32_t* dx, int32_t* dy, uint32_t* buttons) {
        *dx = 24;
        *dy = -8;
        *buttons = 1;
    };
    d.read_joystick = [](joystickstate* j) { *j = joystickstate{}; };
    controls_set_devices(d);
    reset_local_controls();
    memset(keystate, 0, sizeof keystate);
    keystate[0x11] = 1;   // W held
    clock::time_point began = clock::now();
    for (auto _ : state) {
        read_local_controls();
        benchmark::DoNotOptimize(localinput);
    }
    report(state, began);
    controls_set_devices(controls_devices{});
}
BENCHMARK(BM_ReadLocalControls)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
