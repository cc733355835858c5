// Scripted runs: scenarios written in a text file (see sim_harness.h), parsed
// and run through the harness. Parsing a file is linear in its size.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "actorworld.h"
#include "sim_harness.h"

#include <cstdio>
#include <cstdlib>

#include "cache1d.h"
#include "saves/demo.h"
#include "saves/savegame.h"
#include "shell/gameoptions.h"
#include "sim/newgame.h"

namespace {
// Accepts a word only when all of it is one number from lo to hi. *out is written on success
// alone, so a refused word leaves the caller's value as it was.
bool to_int(const std::string& word, long lo, long hi, long* out, int base = 10) {
    // strtol reads an empty word as 0 and stops at its terminating zero, so without this test it
    // would pass as a valid 0.
    if (word.empty()) return false;
    char* end = nullptr;
    long v = strtol(word.c_str(), &end, base);
    // A word such as "12x" stops strtol at the x and is refused, not read as 12.
    if (*end != 0 || v < lo || v > hi) return false;
    *out = v;
    return true;
}
}  // namespace

// Appends each scenario to out when its "end" line is reached. On an error the ones completed
// before it stay in out, so callers must go by the return value, not by what the list holds.
int sim_parse_scripts(const std::string& text, std::vector<simscript>* out, std::string* err) {
    std::istringstream in(text);
    std::string line;
    int lineno = 0;
    simscript cur;
    bool open = false;
    auto fail = [&](const std::string& why) {
        if (err) *err = "line " + std::to_string(lineno) + ": " + why;
        return -1;
    };
    while (std::getline(in, line)) {
        lineno++;
        std::istringstream words(line);
        std::string key;
        // A # opens a comment only as the first character of a line's first word. After a value it
        // counts as further arguments, so "tics 100 # long" is refused.
        if (!(words >> key) || key[0] == '#') continue;
        std::vector<std::string> args;
        for (std::string w; words >> w;) args.push_back(w);
        long v = 0;
        if (key == "scenario") {
            if (open) return fail("scenario inside a scenario");
            if (args.size() != 1) return fail("scenario NAME");
            cur = simscript{};
            cur.name = args[0];
            open = true;
            continue;
        }
        if (!open) return fail("'" + key + "' outside a scenario");
        if (key == "end") {
            // Checked at the end because the map line may stand anywhere inside the scenario.
            if (!sim_named_map(cur.map)) return fail("unknown map " + cur.map);
            out->push_back(cur);
            open = false;
        } else if (key == "map" && args.size() == 1) {
            cur.map = args[0];
        } else if (key == "input" && args.size() == 7) {
            long p, count, turn, horiz, xvel, yvel, buttons;
            if (!to_int(args[0], 0, 15, &p) || !to_int(args[1], 0, 100000, &count) ||
                !to_int(args[2], -128, 127, &turn) || !to_int(args[3], -128, 127, &horiz) ||
                !to_int(args[4], -32768, 32767, &xvel) || !to_int(args[5], -32768, 32767, &yvel) ||
                !to_int(args[6], 0, 0xFFFFFFFFL, &buttons, 16))
                return fail("input P COUNT TURN HORIZ XVEL YVEL BUTTONS: a value out of range");
            // Players may come in any order: a first line for player 2 makes three lists, those of
            // 0 and 1 empty.
            if ((int)cur.inputs.size() <= p) cur.inputs.resize(p + 1);
            inputrec r{};
            r.turn = (int8_t)turn;
            r.horizchange = (int8_t)horiz;
            r.xvel = (int16_t)xvel;
            r.yvel = (int16_t)yvel;
            r.buttons = (uint32_t)buttons;
            // Lines for one player follow each other in time: counts of 10 and then 5 fill tics 0
            // to 9 and 10 to 14.
            cur.inputs[p].insert(cur.inputs[p].end(), count, r);
        } else if (args.size() == 1 && to_int(args[0], 0, 1000000, &v)) {
            if (key == "players" && v >= 1 && v <= 16) cur.players = (int)v;
            else if (key == "connected" && v >= 1 && v <= 16) cur.connected = (int)v;
            else if (key == "skill") cur.skill = (int)v;
            else if (key == "level") cur.level = (int)v;
            else if (key == "volume") cur.volume = (int)v;
            else if (key == "matchmode") cur.matchmode = (int)v;
            else if (key == "nomonsters") cur.nomonsters = (int)v;
            else if (key == "tics") cur.tics = (int)v;
            else if (key == "actors" && v <= 1) cur.actors = (int)v;
            else if (key == "save" || key == "load") cur.saveload.push_back({(int)v, key[0]});
            else if (key == "demo" && v <= 1) cur.demo = (int)v;
            else if (key == "computer" && v <= 1) cur.computer = (int)v;
            else if (key == "seed") cur.seed = (uint32_t)v;
            else return fail("unknown or out-of-range '" + key + "'");
        } else {
            return fail("cannot read '" + line + "'");
        }
    }
    if (open) return fail("scenario " + cur.name + " has no end");
    return 0;
}

int sim_load_script_file(const std::string& path, std::vector<simscript>* out, std::string* err) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (err) *err = "cannot open " + path;
        return -1;
    }
    std::stringstream text;
    text << f.rdbuf();
    return sim_parse_scripts(text.str(), out, err);
}

int sim_named_script(const std::string& name, simscript* out, std::string* err) {
    std::vector<simscript> scripts;
    // The whole file is parsed before the search, so an error in any scenario fails the lookup of
    // every name.
    if (sim_load_script_file(std::string(VASK_SOURCE_DIR) + "/tests/sim/scripted_runs.txt", &scripts, err) != 0)
        return -1;
    // With duplicate names the first one wins.
    for (const simscript& s : scripts)
        if (s.name == name) {
            *out = s;
            return 0;
        }
    if (err) *err = "no scenario " + name;
    return -1;
}

simsetup sim_setup_of(const simscript& script) {
    simsetup s;
    s.map = sim_named_map(script.map);
    s.players = script.players;
    s.connected = script.connected;
    s.skill = script.skill;
    s.level = script.level;
    s.volume = script.volume;
    s.matchmode = script.matchmode;
    s.nomonsters = script.nomonsters;
    s.computerplayers = script.computer;
    s.computerseed = script.seed;
    return s;
}

// Returns 0, or -1 with the reason in simerror. Without saves, loads or a demo the harness runs
// all the tics in one call; otherwise they are run singly, so that files can be written and read
// between them.
int sim_run_script(const simscript& script, std::vector<uint64_t>* hashes) {
    const simsetup s = sim_setup_of(script);
    if (!s.map) {
        simerror = "unknown map " + script.map;
        return -1;
    }
    if (sim_start(s) != 0) return -1;
    int tics = script.tics;
    // A negative count means as long as the longest input list: lists of 200 and 350 tics run 350.
    // A script file cannot write one, since its numbers start at 0.
    if (tics < 0) {
        tics = 0;
        for (const auto& list : script.inputs) tics = std::max(tics, (int)list.size());
    }
    if (script.saveload.empty() && !script.demo) {
        sim_set_input_table(script.inputs);
        sim_run(tics);
        if (hashes) *hashes = simhashes;
        return 0;
    }
    // saves, loads and demos: files in a folder of the run's own
    char folder[] = "/tmp/vask_simrun_XXXXXX";
    // mkdtemp replaces the X's in place, so folder holds the real name from here on.
    if (!mkdtemp(folder)) {
        simerror = "cannot make a folder for the run's files";
        return -1;
    }
    if (cacnum == 0 && cache_start_sized(8 << 20) != 0) {
        simerror = "cannot start the cache";
        return -1;
    }
    snprintf(gamedir, sizeof gamedir, "%s", folder);
    const std::vector<std::vector<inputrec>> table = script.inputs;
    sim_set_inputs([&table](int, int p) {
        const int t = sim_tic();
        // A player without a list, or past the end of it, gets an all-zero input, so lists of
        // unequal length can run together.
        if (p < 0 || p >= (int)table.size() || t < 0 || t >= (int)table[p].size()) return inputrec{};
        return table[p][t];
    });
    if (script.demo) {
        gameoptions.demomode = 1;
        start_demo_recording();
    }
    int rc = 0;
    size_t next = 0;
    for (int t = 0; t < tics && rc == 0; t++) {
        sim_run(1);
        // next only moves forward, so the entries must be in ascending tic order, counted from 1.
        // After {20, 's'} an entry {10, 'l'} would never match and would hold up all those behind
        // it. Entries of the same tic run in list order, which lets a save be loaded back at once.
        for (; next < script.saveload.size() && script.saveload[next].first == t + 1; next++) {
            const bool save = script.saveload[next].second == 's';
            if ((save ? save_game(0) : load_saved_game(0)) != 0) {
                simerror = std::string(save ? "save" : "load") + " after tic " + std::to_string(t + 1) + " failed: " +
                           savemessage;
                rc = -1;
            }
        }
    }
    // Copied now because the playback below clears simhashes.
    std::vector<uint64_t> run = simhashes;
    if (script.demo && rc == 0) {
        finish_demo_recording();
        demonumber = 1;
        // the playback's new game opens as the run's did, without the totals
        // screen of the game just played (it waits on the real clock)
        gameoptions.levelentered = -1;
        if (!open_demo_for_playback()) {
            simerror = std::string("the demo was refused: ") + demoerror;
            rc = -1;
        } else {
            gameoptions.demomode = 2;
            sim_begin_level(LEVEL_DEMOPLAYBACK);
            // Drops the recorded run's hashes, which run already holds, so that only the
            // playback's are appended.
            simhashes.clear();
            while (demo_feed_tic()) sim_run_queued_tic();
            close_demo_playback();
            gameoptions.demomode = 0;
            // The playback's hashes follow the recorded ones: after 100 recorded tics its first is
            // at index 100. The soak relies on this order when it compares the front of the list
            // with the plain run.
            run.insert(run.end(), simhashes.begin(), simhashes.end());
        }
    }
    gamedir[0] = 0;
    std::string cmd = std::string("rm -rf '") + folder + "'";
    if (system(cmd.c_str()) != 0) {}
    // Filled even when rc is -1, with the hashes gathered up to the failure.
    if (hashes) *hashes = run;
    return rc;
}
