// The simulation harness's game: data set in memory, the stand-in new game,
// input records per tic and the tic loop. Used by every simulation test and
// by simhash. A start costs a script compile (skipped when the script is the
// one compiled last) and a map load; a tic costs run_game_tic plus a hash.
#include "sim_harness.h"

#include "net/netgame.h"

#include <cstring>

#include "actors/actor.h"
#include "artwriter.h"
#include "demodata.h"
#include "demohudart.h"
#include "demolevel.h"
#include "demosprites.h"
#include "demotextures.h"
#include "demotitles.h"
#include "engine_hooks.h"
#include "geometry.h"
#include "net/mmulti.h"
#include "player/computer.h"
#include "player/player.h"
#include "render/screen.h"
#include "timer.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "sectors/sectorops.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "shell/program.h"
#include "shell/levelentry_shell.h"
#include "sim/levelentry.h"
#include "sim/newgame.h"
#include "sim/prediction.h"
#include "sim/ticrunner.h"
#include "testtables.h"
#include "tiles.h"
#include "world.h"

std::string simerror;
std::string simlog;
std::vector<uint64_t> simhashes;
std::vector<uint8_t> simsyncbytes;

namespace {
sim_input_fn inputsource;
int ticsrun = 0;
const std::vector<demoscriptfile>* includefiles = nullptr;
std::string compiledscript;   // every file's name and text, of the script compiled last

void log_to_string(const char* text) { simlog += text; }

int32_t read_include(const char* name, int, char* dest, int32_t capacity) {
    if (!includefiles) return -1;
    for (const demoscriptfile& f : *includefiles) {
        if (strcasecmp(f.name.c_str(), name) != 0) continue;
        if ((int32_t)f.text.size() > capacity) return -2;
        memcpy(dest, f.text.data(), f.text.size());
        return (int32_t)f.text.size();
    }
    return -1;
}

// Tile sizes and animation words of the demo art, without pixels: the
// simulation reads sizes, never pictures. Built once per process.
void load_demo_tile_headers() {
    static std::vector<std::pair<int32_t, art_tile>> headers;
    if (headers.empty()) {
        art_set art;   // the writers of the data set, in its order: the same tile sizes as the program's
        tools_write_demo_textures(art);
        tools_write_demo_sprites(art);
        tools_write_demo_hud_art(art);
        tools_write_demo_titles(art);
        tools_write_demo_level_art(art);
        for (auto& [n, t] : art.tiles) headers.push_back({n, art_tile{t.width, t.height, t.anim, {}}});
    }
    for (int t = 0; t < MAXTILES; t++) {
        tilewidth[t] = tileheight[t] = 0;
        tileanim[t] = 0;
        tilesizelog2[t] = 0;
    }
    for (const auto& [n, t] : headers) {
        if (n < 0 || n >= MAXTILES) continue;
        tilewidth[n] = t.width;
        tileheight[n] = t.height;
        tileanim[n] = t.anim;
        tilesizelog2[n] = (uint8_t)(tile_size_log2(t.width) | tile_size_log2(t.height) << 4);
    }
}

int compile_script(const std::vector<demoscriptfile>& files) {
    std::string key;
    for (const demoscriptfile& f : files) key += f.name + '\0' + f.text + '\0';
    if (key == compiledscript) return 0;
    static std::vector<demoscriptfile> held;
    held = files;
    includefiles = &held;
    set_script_file_reader(read_include);
    int rc = compile_script_text(held[0].name.c_str(), held[0].text, 0);
    set_script_file_reader(nullptr);
    if (rc != SCRIPT_OK) {
        compiledscript.clear();
        simerror = "the script did not compile:\n" + simlog;
        return -1;
    }
    compiledscript = key;
    return 0;
}

// The map of the scenario, which level entry reads from memory instead of a file.
std::vector<uint8_t> simmapimage;
int load_sim_map(const char*, int32_t* x, int32_t* y, int32_t* z, int16_t* angle, int16_t* sector) {
    return load_map_from_memory(simmapimage.data(), simmapimage.size(), x, y, z, angle, sector);
}

// A new game and level entry as the program starts them: the options the
// menus would choose, the player list the transport would build, then
// start_new_game and begin_level on the scenario's map.
int start_game(const simsetup& setup) {
    gameoptions.matchmodesel = setup.matchmode;
    gameoptions.gameplayercount = setup.players;
    gameoptions.recorddemo = 0;
    gameoptions.demomode = 0;
    gameoptions.demorecordcount = 0;
    gameoptions.computerplayers = setup.computerplayers;
    gameoptions.showcinematics = 0;
    gameoptions.monsterrespawn = gameoptions.itemrespawn = gameoptions.inventoryrespawn = 0;
    gameoptions.nomonsters = setup.nomonsters;
    gameoptions.menulevel = gameoptions.menuvolume = 0;
    usermapname[0] = 0;
    myconnectindex = (int16_t)setup.myconnectindex;
    netplayercount = (int16_t)setup.connected;
    playerlinkfirst = 0;
    for (int p = 0; p < MAXNETPLAYERS; p++) playerlinknext[p] = (int16_t)(p + 1 < setup.players ? p + 1 : -1);
    // Connected peers have always reached the barrier already.
    memset(playerready, 0, sizeof playerready);
    if (setup.connected > 1)
        for (int p = 0; p < MAXNETPLAYERS; p++)
            if (p != setup.myconnectindex) playerready[p] = 255;
    // ... and have sent their version records in the handshake.
    for (int p = 0; p < MAXNETPLAYERS; p++) versionrecs[p][0] = 1;
    memset(playertab, 0, sizeof playertab);
    // as in a program just started: no level entered before, so a game of
    // several players opens without the last game's totals screen (which
    // waits on the real clock) and carries nothing over
    gameoptions.levelentered = -1;
    levelentered = -1;

    start_new_game((uint8_t)setup.volume, (uint8_t)setup.level, (uint8_t)setup.skill);
    levelmaploader = load_sim_map;
    begin_level(LEVEL_NEW);
    levelmaploader = nullptr;

    seed_computer_players(setup.computerseed);

    // state of modules whose level-entry steps are still to come
    rtscooldown = 0;
    netsavestate = 0;
    demorecordtotal = 0;
    return 0;
}
}  // namespace

int sim_start(const simsetup& setup) {
    simerror.clear();
    simlog.clear();
    simhashes.clear();
    simsyncbytes.clear();
    ticsrun = 0;
    inputsource = nullptr;
    simaftertic = nullptr;
    engine_hooks h{};
    h.log = log_to_string;
    h.sample_input = pacing_sample_and_send_input;   // as the program installs it
    engine_set_hooks(h);
    if (setup.players < 1 || setup.players > MAXPLAYERS || setup.connected < 1 || setup.connected > MAXPLAYERS ||
        setup.myconnectindex < 0 || setup.myconnectindex >= setup.players) {
        simerror = "players, connected or myconnectindex out of range";
        return -1;
    }

    fill_math_tables_from_generator();
    load_demo_tile_headers();
    if (compile_script(setup.script.empty() ? demo_script_files() : setup.script) != 0) return -1;

    mapbuilder map = setup.map ? setup.map() : build_demo_map();
    // every game starts as in a program just started: the records of free
    // slots keep nothing from an earlier game (the hash covers them)
    memset(actortab, 0, sizeof actortab);
    memset(animwalls, 0, sizeof animwalls);
    memset(lightcyclerecs, 0, sizeof lightcyclerecs);
    simmapimage = map.serialize();
    int32_t sx = 0, sy = 0, sz = 0;
    int16_t sang = 0, ssect = -1;
    if (load_sim_map(nullptr, &sx, &sy, &sz, &sang, &ssect) != 0) {
        simerror = std::string("the map did not load: ") + maploaderror;
        return -1;
    }
    if (ssect < 0) {
        simerror = "the map's start is outside every sector";
        return -1;
    }
    if (!level_file_name(setup.volume, setup.level)) {
        simerror = "volume or level outside the level table";
        return -1;
    }
    return start_game(setup);
}

std::function<void()> simaftertic;
std::function<uint64_t()> simtichash;

void sim_set_inputs(sim_input_fn fn) { inputsource = std::move(fn); }

void sim_set_input_table(std::vector<std::vector<inputrec>> table) {
    if (table.empty()) {
        inputsource = nullptr;
        return;
    }
    inputsource = [t = std::move(table)](int tic, int player) {
        if (player < 0 || player >= (int)t.size() || tic < 0 || tic >= (int)t[player].size()) return inputrec{};
        return t[player][tic];
    };
}

namespace {
// A computer player's record, as the input sampling makes it, with the frame
// counter and the clock it reads set from the tic count.
void make_computer_record(int p, inputrec* r) {
    const int32_t frames = framecounter, clock = timerclock;
    framecounter = ticsrun;
    timerclock = ticsrun * 4;
    make_computer_player_input((int16_t)p, r);
    framecounter = frames;
    timerclock = clock;
}
}  // namespace

uint64_t sim_run(int tics) {
    for (int n = 0; n < tics; n++) {
        for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p]) {
            int32_t t = inputringend[p];
            inputrec& r = inputring[t & (INPUTRINGSIZE - 1)][p];
            if (gameoptions.computerplayers && playertab[p].computerplayer && p != myconnectindex &&
                netplayercount < 2)
                make_computer_record(p, &r);
            else
                r = inputsource ? inputsource(t, p) : inputrec{};
            inputringend[p] = t + 1;
        }
        run_game_tic();
        if (simaftertic) simaftertic();
        ticsrun++;
        simsyncbytes.push_back(world_sync_byte());
        simhashes.push_back(simtichash ? simtichash() : sim_world_hash());
    }
    return simhashes.empty() ? 0 : simhashes.back();
}

int sim_tic() { return ticsrun; }

void sim_begin_level(uint8_t flags) {
    levelmaploader = load_sim_map;
    begin_level(flags);
    levelmaploader = nullptr;
}

uint64_t sim_run_queued_tic() {
    run_game_tic();
    if (simaftertic) simaftertic();
    ticsrun++;
    simsyncbytes.push_back(world_sync_byte());
    simhashes.push_back(simtichash ? simtichash() : sim_world_hash());
    return simhashes.back();
}

std::vector<int> sim_status_sprites(int status) {
    std::vector<int> out;
    if (status < 0 || status >= MAXSTATUS) return out;
    for (int i = statlisthead[status]; i >= 0 && (int)out.size() <= MAXSPRITES; i = statlistnext[i]) out.push_back(i);
    return out;
}

std::vector<int> sim_sector_sprites(int sector) {
    std::vector<int> out;
    if (sector < 0 || sector >= MAXSECTORS) return out;
    for (int i = sectlisthead[sector]; i >= 0 && (int)out.size() <= MAXSPRITES; i = sectlistnext[i]) out.push_back(i);
    return out;
}
