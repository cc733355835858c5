// Cost of one game tic on the demo map, on a level of 300 awake actors (with
// the share of each pass), with 16 computer players on a level of 256
// sectors (with their input making's share), and of sampling the local controls into an input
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
#include "render/screen.h"
#include "timer.h"
#include "sim/ticrunner.h"
#include "actors/actorpass.h"
#include "actors/listpasses.h"
#include "player/actionkeys.h"
#include "player/computer.h"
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
    s.map = [=] { return crowd_hall_map(withmovers, placed); };
    if (sim_start(s) != 0) {
        state.SkipWithError(simerror.c_str());
        return false;
    }
    wake_all_dormant();
    invulnerable = 1;   // the fight goes on: a dead player would send the enemies back to sleep
    return true;
}

// The whole game tic on the fight level. Target: within 1% of the tic's
// 33.3 ms (0.33 ms), so that 16 computer players fit in 2% of the whole.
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
    state.counters["target_percent"] = 1.0;
    state.counters["actors_awake"] = tic >= 64 ? awake / (double)(tic & ~63) : 0.0;
}
BENCHMARK(BM_GameTicThreeHundredActors)->Unit(benchmark::kMicrosecond);

// The 300-actor tic with 50 moving sectors: trains (one firing under an open
// sky), lifts called back and forth, turning floors, sliding wall pairs,
// sliding and swinging doors worked every 150 tics, moving steps. Target:
// the whole tic within 1% of the tic's 33.3 ms (0.33 ms).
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
    state.counters["target_percent"] = 1.0;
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

// The tic's player steps and status-list passes in the tic runner's order,
// for the benchmarks that time each one.
struct ticstep {
    const char* name;
    void (*run)();
    double us;
};
const ticstep ticpasses[] = {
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

// One tic of the steps, each timed into its own total, with the tic's own
// bookkeeping (random state, eighth-tic counter) as the tic runner does it.
void run_timed_passes(std::vector<ticstep>& steps) {
    gamerandstate = gamerandstate * 27584621u + 1u;
    ticcounter8++;
    for (ticstep& s : steps) {
        clock::time_point t0 = clock::now();
        s.run();
        s.us += std::chrono::duration<double, std::micro>(clock::now() - t0).count();
    }
}
// Each step's share in percent of their sum, and the sum per tic.
void report_shares(benchmark::State& state, const std::vector<ticstep>& steps) {
    double total = 0;
    for (const ticstep& s : steps) total += s.us;
    for (const ticstep& s : steps)
        state.counters[std::string("share_") + s.name] = total > 0 ? s.us * 100.0 / total : 0.0;
    state.counters["us_per_tic"] = state.iterations() ? total / (double)state.iterations() : 0.0;
}

// The same level, the tic's player steps and status-list passes called one
// by one in the tic runner's order (the tic's own bookkeeping left out), to
// show the share of each in percent of their sum.
void BM_GameTicShareOfEachPass(benchmark::State& state) {
    if (!start_fight(state)) return;
    std::vector<ticstep> steps(std::begin(ticpasses), std::end(ticpasses));
    int32_t tic = 0;
    for (auto _ : state) {
        ticinputs[0] = fight_input(tic);
        run_timed_passes(steps);
        tic++;
    }
    report_shares(state, steps);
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

// ---- computer players ----
// The computer players' level: a grid of 16 x 16 rooms of 2048 (256 sectors
// joined by portals, every fifth room raised by a step of 1024 and every
// seventh lowered), a transporter pair between two corners, 300 actors of the
// fight level's kinds, and 16 players, every one driven by the computer
// players' input. Each holds the rocket launcher with its ammunition kept up,
// so rockets are always in flight and dodged.
constexpr int GRIDROOMS = 16;
constexpr int32_t GRIDCELL = 2048;

mapbuilder computer_grid_map() {
    mapbuilder b;
    for (int gy = 0; gy < GRIDROOMS; gy++)
        for (int gx = 0; gx < GRIDROOMS; gx++) {
            const int n = gy * GRIDROOMS + gx;
            const int32_t floor = n % 5 == 4 ? -1024 : n % 7 == 6 ? 1024 : 0;
            b.add_sector(mapbuilder::rect(gx * GRIDCELL, gy * GRIDCELL, (gx + 1) * GRIDCELL, (gy + 1) * GRIDCELL),
                         floor, -16384);
        }
    b.link_portals();
    b.add_marker(0, 512, 512, 0, 1, 7, 3);
    b.add_marker(GRIDROOMS * GRIDROOMS - 1, GRIDROOMS * GRIDCELL - 512, GRIDROOMS * GRIDCELL - 512, 0, 1, 7, 3);
    add_crowd_actors(b, -1, 300, 300, GRIDROOMS * GRIDCELL - 600, GRIDROOMS * GRIDCELL - 600, 31);
    b.set_start(GRIDCELL / 2, GRIDCELL / 2, -9728, 0);
    return b;
}

bool start_computer_match(benchmark::State& state) {
    simsetup s;
    s.map = computer_grid_map;
    s.players = MAXPLAYERS;
    s.computerplayers = 1;
    s.computerseed = 31;
    if (sim_start(s) != 0) {
        state.SkipWithError(simerror.c_str());
        return false;
    }
    wake_all_dormant();
    // the players spread over the grid, one to every fourth room of a row of four
    for (int p = 0; p < MAXPLAYERS; p++) {
        playerrec& pl = playertab[p];
        const int32_t x = (p % 4) * 4 * GRIDCELL + GRIDCELL + 700, y = (p / 4) * 4 * GRIDCELL + GRIDCELL + 300;
        int16_t sect = 0;
        find_point_sector(x, y, &sect);
        if (sect < 0) continue;
        pl.locx = pl.prevx = x;
        pl.locy = pl.prevy = y;
        pl.locz = pl.prevz = sectortab[sect].floorheight - 9728;
        pl.cursector = sect;
        move_sprite_to(pl.spriteindex, x, y, sectortab[sect].floorheight);
    }
    return true;
}

// Rocket launchers for all, ammunition kept up; spent effects and debris are
// swept when their lists pass 128, so a long run never fills the sprite table.
void arm_computer_players() {
    for (int16_t list : {STAT_EFFECT, STAT_FALLING}) {
        int32_t n = 0;
        for (int i = statlisthead[list]; i >= 0; i = statlistnext[i]) n++;
        if (n > 128)
            for (int i = statlisthead[list]; i >= 0;) {
                int next = statlistnext[i];
                remove_sprite(i);
                i = next;
            }
    }
    for (int p = 0; p < MAXPLAYERS; p++) {
        playerrec& pl = playertab[p];
        pl.ownedweapons[4] = 1;
        pl.ammo[4] = 50;
        if (pl.heldweapon != 4 && pl.weaponframe == 0) pl.queuedweapon = 4, pl.heldweapon = 4;
    }
}

// Every player's record for the next tic, from the computer players, with
// the frame counter and the clock they read moving on.
void make_computer_records(int32_t tic) {
    framecounter = tic;
    timerclock = tic * 4;
    for (int p = 0; p < MAXPLAYERS; p++) {
        int32_t t = inputringend[p];
        make_computer_player_input((int16_t)p, &inputring[t & (INPUTRINGSIZE - 1)][p]);
        inputringend[p] = t + 1;
    }
}

// The whole game tic with 16 computer players (their input making included)
// and 300 actors on a level of 256 sectors, rockets in flight. Target:
// within 2% of the tic's 33.3 ms (0.66 ms).
void BM_GameTicSixteenComputerPlayers(benchmark::State& state) {
    if (!start_computer_match(state)) return;
    int32_t tic = 0;
    double inputus = 0, rockets = 0;
    clock::time_point began = clock::now();
    for (auto _ : state) {
        arm_computer_players();
        clock::time_point t0 = clock::now();
        make_computer_records(tic);
        inputus += std::chrono::duration<double, std::micro>(clock::now() - t0).count();
        run_game_tic();
        tic++;
        if ((tic & 15) == 0) {
            state.PauseTiming();
            for (int i = statlisthead[STAT_PROJECTILE]; i >= 0; i = statlistnext[i]) rockets += spritetab[i].tile == 2605;
            state.ResumeTiming();
        }
    }
    report(state, began);
    state.counters["target_us"] = 660;
    state.counters["computer_input_us"] = state.iterations() ? inputus / (double)state.iterations() : 0.0;
    state.counters["rockets_in_flight"] = tic >= 16 ? rockets / (double)(tic / 16) : 0.0;
    int32_t frags = 0;
    for (int p = 0; p < MAXPLAYERS; p++) frags += playertab[p].frags;
    state.counters["frags"] = frags;
    state.counters["sectors"] = sectorcount;
}
BENCHMARK(BM_GameTicSixteenComputerPlayers)->Unit(benchmark::kMicrosecond);

// The same match, the computer players' input making and then each of the
// tic's passes timed on its own: the share of each in percent of their sum.
int32_t computertic = 0;
void BM_ComputerPlayersShareOfEachPass(benchmark::State& state) {
    if (!start_computer_match(state)) return;
    std::vector<ticstep> steps(std::begin(ticpasses), std::end(ticpasses));
    computertic = 0;
    steps.insert(steps.begin(), ticstep{"computerinput", [] {
                                            make_computer_records(computertic++);
                                            for (int p = 0; p < MAXPLAYERS; p++)
                                                ticinputs[p] = inputring[(inputringend[p] - 1) & (INPUTRINGSIZE - 1)][p];
                                        }, 0});
    for (auto _ : state) {
        arm_computer_players();
        run_timed_passes(steps);
    }
    report_shares(state, steps);
}
BENCHMARK(BM_ComputerPlayersShareOfEachPass)->Unit(benchmark::kMicrosecond);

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
