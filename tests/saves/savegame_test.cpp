// Saved games through the simulation harness: a save at tic K loaded back
// gives the world of tic K and the same tics after it as a run that never
// saved (both demo levels, several K, one load in a fresh process); damaged
// files from the test writer are refused with the world unchanged; file
// names, slot titles, the header, and a save that cannot be written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "cache1d.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "saves/savegame.h"
#include "savewriter.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "sectors/sectorops.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "sim/ticrunner.h"
#include "saves_fixture.h"
#include "sim_harness.h"
#include "world.h"

namespace {

// Walks, turns, fires and jumps through the first tics, so actors wake,
// shots and projectiles fly and doors move while the save is made.
inputrec busy_record(int tic, int) {
    inputrec r{};
    r.xvel = (int16_t)((tic / 40) % 2 ? 1800 : 2560);
    r.yvel = (int16_t)((tic / 25) % 3 == 1 ? 1200 : 0);
    r.turn = (int8_t)((tic / 30) % 4 == 2 ? 9 : 0);
    r.buttons = (tic % 7 < 3 ? 0x4u : 0u) | ((tic % 50) == 10 ? 0x1u : 0u) | ((tic % 90) == 45 ? 0x20000000u : 0u);
    return r;
}

int curtic = 0;
void feed_by_tic() {
    sim_set_inputs([](int, int p) { return busy_record(curtic, p); });
}
void run_tics(int n, std::vector<uint64_t>* hashes) {
    for (int i = 0; i < n; i++) {
        sim_run(1);
        curtic++;
        if (hashes) hashes->push_back(sim_game_state_hash());
    }
}

struct roundtripcase {
    int level;
    int k;
};

class SavedGameRoundTrip : public ::testing::TestWithParam<roundtripcase> {};

TEST_P(SavedGameRoundTrip, LoadGivesTheSavedWorldAndTheSameTicsAfter) {
    const roundtripcase c = GetParam();
    const int tail = 60;
    gamefolder dir;
    simsetup s;
    s.level = c.level;

    // the run that never saves
    ASSERT_EQ(sim_start(s), 0) << simerror;
    curtic = 0;
    feed_by_tic();
    std::vector<uint64_t> plain;
    run_tics(c.k + tail, &plain);

    // the run that saves at tic K, goes on, and loads
    ASSERT_EQ(sim_start(s), 0) << simerror;
    curtic = 0;
    feed_by_tic();
    run_tics(c.k, nullptr);
    ASSERT_EQ(sim_game_state_hash(), plain[c.k - 1]);
    // something is in flight: actors run scripts, and the save must carry them
    int scripted = 0;
    for (int i = 0; i < MAXSPRITES; i++)
        if (sprite_in_use(i) && spritetab[i].tile < MAXACTORTILES && tileactorentry[spritetab[i].tile] &&
            actortab[i].actionpointer)
            scripted++;
    EXPECT_GT(scripted, 0);
    ASSERT_EQ(save_game(0), 0) << savemessage;
    run_tics(45, nullptr);
    ASSERT_NE(sim_game_state_hash(), plain[c.k - 1]);

    ASSERT_EQ(load_saved_game(0), 0) << savemessage;
    EXPECT_EQ(sim_game_state_hash(), plain[c.k - 1]) << "the world of tic " << c.k;
    curtic = c.k;
    std::vector<uint64_t> again;
    run_tics(tail, &again);
    for (int t = 0; t < tail; t++) ASSERT_EQ(again[t], plain[c.k + t]) << "tic " << c.k + t + 1 << " after the load";
}

INSTANTIATE_TEST_SUITE_P(BothDemoLevels, SavedGameRoundTrip,
                         ::testing::Values(roundtripcase{0, 1}, roundtripcase{0, 37}, roundtripcase{0, 151},
                                           roundtripcase{0, 300}, roundtripcase{1, 2}, roundtripcase{1, 99},
                                           roundtripcase{1, 240}),
                         [](const auto& info) {
                             return "level" + std::to_string(info.param.level) + "_tic" + std::to_string(info.param.k);
                         });

// A height animation that ended leaves its old target in the slot past the
// count (the game never reads it); the file carries it and the load must put
// it back, or the loaded world differs from the saved one.
TEST(SavedGameHeightAnimations, AnEndedOneLeavesTheLoadedWorldWhole) {
    gamefolder dir;
    simsetup s;
    ASSERT_EQ(sim_start(s), 0) << simerror;
    sim_set_inputs(nullptr);
    ASSERT_GE(sectorcount, 2);
    const int base = movercount;
    const int32_t near = sectortab[0].floorheight, far = sectortab[1].floorheight;
    ASSERT_GE(start_floor_ceiling_animation(0, floorz_ref(0), near + 512, 256), 0);
    ASSERT_GE(start_floor_ceiling_animation(1, floorz_ref(1), far + 8192, 256), 0);
    for (int t = 0; t < 200 && movercount == base + 2; t++) sim_run(1);
    ASSERT_EQ(movercount, base + 1) << "the short animation ended, the long one runs on";
    ASSERT_NE(moverpointer[movercount], 0u) << "the ended one's slot keeps a target";
    const uint64_t before = sim_game_state_hash();
    ASSERT_EQ(save_game(0), 0) << savemessage;
    sim_run(3);
    ASSERT_EQ(load_saved_game(0), 0) << savemessage;
    EXPECT_EQ(sim_game_state_hash(), before);
}

// ---- a load in a fresh process ----
// The child: started by the test below with VASK_SAVE_CHILD naming the
// folder. It starts a different level, loads the slot, runs on and writes
// its hashes.
TEST(SavedGameFreshProcess, Child) {
    const char* folder = getenv("VASK_SAVE_CHILD");
    if (!folder) GTEST_SKIP() << "run by SavedGameFreshProcess.MatchesTheSavingProcess";
    snprintf(gamedir, sizeof gamedir, "%s", folder);
    if (cacnum == 0 && cache_start_sized(8 << 20) != 0) abort();
    simsetup s;
    s.level = 1;   // another level than the saved one: the file must carry the whole world
    ASSERT_EQ(sim_start(s), 0) << simerror;
    ASSERT_EQ(load_saved_game(0), 0) << savemessage;
    std::ofstream out(std::string(folder) + "/child_hashes.txt");
    out << sim_game_state_hash() << "\n";
    curtic = atoi(getenv("VASK_SAVE_TIC"));
    feed_by_tic();
    for (int t = 0; t < 60; t++) {
        sim_run(1);
        curtic++;
        out << sim_game_state_hash() << "\n";
    }
    gamedir[0] = 0;
}

TEST(SavedGameFreshProcess, MatchesTheSavingProcess) {
    gamefolder dir;
    simsetup s;
    ASSERT_EQ(sim_start(s), 0) << simerror;
    curtic = 0;
    feed_by_tic();
    const int k = 140;
    run_tics(k, nullptr);
    std::vector<uint64_t> expected{sim_game_state_hash()};
    ASSERT_EQ(save_game(0), 0) << savemessage;
    // what follows tic K in a run that never saved
    ASSERT_EQ(sim_start(s), 0) << simerror;
    curtic = 0;
    feed_by_tic();
    std::vector<uint64_t> plain;
    run_tics(k + 60, &plain);
    ASSERT_EQ(plain[k - 1], expected[0]);
    expected.insert(expected.end(), plain.begin() + k, plain.end());

    std::string cmd = "VASK_SAVE_CHILD='" + dir.path + "' VASK_SAVE_TIC=" + std::to_string(k) +
                      " '" + self_path() + "' --gtest_filter=SavedGameFreshProcess.Child > '" + dir.path + "/child.log' 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << "the child failed:\n" << read_text(dir.file("child.log"));
    std::ifstream in(dir.file("child_hashes.txt"));
    std::vector<uint64_t> got;
    for (uint64_t h; in >> h;) got.push_back(h);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(got[i], expected[i]) << "tic " << k + i;
}

// ---- damaged files ----
struct damagecase {
    const char* name;
    std::function<void(std::vector<saveitem>&)> damage;
    int16_t quote;   // the quote the refusal shows
};

void set_word(saveitem& it, size_t index, int64_t v) { set_item_int(it, v, index * (size_t)it.size); }

const damagecase damages[] = {
    {"cut after the player count", [](auto& it) { it.resize(2); }, 114},
    {"cut after the sectors", [](auto& it) { it.resize(11); }, 114},
    {"cut after the script code", [](auto& it) { it.resize(41); }, 114},
    {"cut before the last item", [](auto& it) { it.resize(74); }, 114},
    {"version 118", [](auto& it) { set_item_int(it[0], 118); }, 114},
    {"two players saved, one playing", [](auto& it) { set_item_int(it[1], 2); }, 124},
    {"wall count past its table", [](auto& it) { set_item_int(it[7], 9000); }, 114},
    {"sector count past its table", [](auto& it) { set_item_int(it[9], 2000); }, 114},
    {"sector count 0", [](auto& it) { set_item_int(it[9], 0); }, 114},
    {"a wall's first link outside the map", [](auto& it) { set_item_int(it[8], 30000, 8); }, 114},
    {"a sector's walls past the wall count", [](auto& it) { set_item_int(it[10], 8190, 0); }, 114},
    {"light cycler count past its table", [](auto& it) { set_item_int(it[18], 300); }, 114},
    {"animated wall count past its table", [](auto& it) { set_item_int(it[22], 600); }, 114},
    {"an animated wall outside the map",
     [](auto& it) {
         set_item_int(it[22], 1);
         set_item_int(it[23], 8000, 0);
     },
     114},
    {"body ring size past its table",
     [](auto& it) {
         set_item_int(it[27], 5000);
         it[28].count = 5000;
         it[28].bytes.assign(10000, 0);
     },
     114},
    {"body ring entry outside the sprites", [](auto& it) { set_word(it[28], 0, 9000); }, 114},
    {"mirror count past its table", [](auto& it) { set_item_int(it[29], 65); }, 114},
    {"cloud count past its table", [](auto& it) { set_item_int(it[35], 500); }, 114},
    {"height animation count 1000", [](auto& it) { set_item_int(it[47], 1000); }, 114},
    {"a height animation aimed past the sectors",
     [](auto& it) {
         set_item_int(it[47], 1);
         set_word(it[48], 0, 0);
         set_word(it[49], 0, 1023 * 40 + 8);
     },
     114},
    {"a height animation aimed at a wall field",
     [](auto& it) {
         set_item_int(it[47], 1);
         set_word(it[48], 0, 0);
         set_word(it[49], 0, 12);
     },
     114},
    {"a script address outside the code",
     [](auto& it) {
         it[39].bytes[5] = 1;
         set_word(it[40], 5, 20460 * 4);
     },
     114},
    {"a script address not on a word",
     [](auto& it) {
         it[39].bytes[5] = 1;
         set_word(it[40], 5, 41);
     },
     114},
    {"a script mark other than 0 or 1", [](auto& it) { it[39].bytes[9] = 7; }, 114},
    {"the code's length word past the code", [](auto& it) { set_word(it[40], 0, 90000); }, 114},
    {"a tile entry without room for its header", [](auto& it) { set_word(it[41], 1, (20460 - 2) * 4); }, 114},
    {"a tile entry outside the code", [](auto& it) { set_word(it[41], 1, 100000); }, 114},
    {"an actor pointer outside the code",
     [](auto& it) {
         it[42].bytes[3] = 2;
         set_item_int(it[43], 9 << 20, 3 * 72 + 64);
     },
     114},
    {"an actor with unknown pointer marks", [](auto& it) { it[42].bytes[3] = 0x40; }, 114},
    {"a sprite's sector past the sector count", [](auto& it) { set_item_int(it[11], 1000, 0 * 44 + 24); }, 114},
    {"a sector list link outside the sprites", [](auto& it) { set_word(it[14], 0, 5000); }, 114},
    {"a status list head outside the sprites", [](auto& it) { set_word(it[15], 0, 4096); }, 114},
    {"status lists that do not agree with the sprites", [](auto& it) { set_word(it[15], 10, -1); }, 114},
    {"player links in a circle", [](auto& it) { set_item_int(it[69], 0, 0); }, 114},
    {"first player outside 0..15", [](auto& it) { set_item_int(it[68], 40); }, 114},
    {"a player's sprite outside the sprites",
     [](auto& it) {
         it[20].bytes[734] = 0x88;
         it[20].bytes[735] = 0x13;
     },
     114},
    {"episode past the level table", [](auto& it) { set_item_int(it[3], 9); }, 114},
    {"view screen outside the sprites", [](auto& it) { set_item_int(it[67], 4096); }, 114},
};

TEST(SavedGameRefusals, EveryDamagedFileIsRefusedAndTheWorldStays) {
    gamefolder dir;
    simsetup s;
    ASSERT_EQ(sim_start(s), 0) << simerror;
    curtic = 0;
    feed_by_tic();
    run_tics(50, nullptr);
    ASSERT_EQ(save_game(3), 0) << savemessage;
    const std::vector<uint8_t> good = read_bytes(dir.file("game3.sav"));
    std::vector<saveitem> items;
    ASSERT_EQ(split_save_file(good, &items), 0);
    ASSERT_EQ(items.size(), (size_t)SAVEITEMCOUNT);
    ASSERT_EQ(join_save_items(items), good) << "the test writer codes items as the game does";
    run_tics(20, nullptr);

    const uint64_t before = sim_game_state_hash();
    const int32_t codesize = scriptcode[0];
    for (const damagecase& d : damages) {
        std::vector<saveitem> bad = items;
        d.damage(bad);
        write_bytes(dir.file("game3.sav"), join_save_items(bad));
        playerrec& me = playertab[myconnectindex];
        const int16_t quote = me.quotenumber, timer = me.quotetimer;
        me.quotenumber = 0;
        EXPECT_EQ(load_saved_game(3), 1) << d.name;
        EXPECT_EQ(me.quotenumber, d.quote) << d.name << ": " << savemessage;
        me.quotenumber = quote;   // the refusal's quote is the one change it makes
        me.quotetimer = timer;
        EXPECT_EQ(sim_game_state_hash(), before) << d.name << ": the world changed (" << savemessage << ")";
        EXPECT_EQ(scriptcode[0], codesize) << d.name;
        EXPECT_EQ(inputsampling, 1) << d.name << ": the game must go on";
    }
    // the undamaged file still loads afterwards
    write_bytes(dir.file("game3.sav"), good);
    EXPECT_EQ(load_saved_game(3), 0) << savemessage;
    EXPECT_EQ(load_saved_game(7), -1) << "a missing slot";
}

// ---- writing ----
TEST(SavedGameWriting, AFailedWriteKeepsTheOldSaveAndShowsNoGameSaved) {
    gamefolder dir;
    simsetup s;
    ASSERT_EQ(sim_start(s), 0) << simerror;
    snprintf(savetitles[2], sizeof savetitles[2], "FIRST");
    ASSERT_EQ(save_game(2), 0) << savemessage;
    EXPECT_STREQ(quotetexts[122], "GAME SAVED");
    std::vector<uint8_t> first = read_bytes(dir.file("game2.sav"));
    sim_run(10);

    // a read-only folder: the new file cannot be created
    playertab[myconnectindex].quotenumber = 0;
    chmod(dir.path.c_str(), 0500);
    const bool enforced = access(dir.path.c_str(), W_OK) != 0;   // root ignores the mode
    int rc = save_game(2);
    chmod(dir.path.c_str(), 0700);
    if (enforced) {
        EXPECT_EQ(rc, -1);
        EXPECT_NE(playertab[myconnectindex].quotenumber, 122);
        EXPECT_EQ(read_bytes(dir.file("game2.sav")), first);
    }
    first = read_bytes(dir.file("game2.sav"));

    // a disk that fills up part way: writes past 4 KB fail
    playertab[myconnectindex].quotenumber = 0;
    sim_run(5);
    signal(SIGXFSZ, SIG_IGN);
    rlimit old{}, small{4096, 4096};
    getrlimit(RLIMIT_FSIZE, &old);
    small.rlim_max = old.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    rc = save_game(2);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(rc, -1);
    EXPECT_NE(playertab[myconnectindex].quotenumber, 122);
    EXPECT_EQ(read_bytes(dir.file("game2.sav")), first);
    EXPECT_NE(access(dir.file("game2.sav.new").c_str(), F_OK), 0) << "the cut file is removed";

    // a full disk: /dev/full takes no byte; the slot's name is a link to it
    // only for the new file, which must not follow links
    playertab[myconnectindex].quotenumber = 0;
    ASSERT_EQ(symlink("/dev/full", dir.file("game2.sav.new").c_str()), 0);
    EXPECT_EQ(save_game(2), -1) << "a link in place of the new file is not followed";
    EXPECT_NE(playertab[myconnectindex].quotenumber, 122);
    EXPECT_EQ(read_bytes(dir.file("game2.sav")), first);
    unlink(dir.file("game2.sav.new").c_str());
}

TEST(SavedGameWriting, ThumbnailScratchFileIsNotWrittenThroughALink) {
    gamefolder dir;
    char old[512];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    uint8_t pixels[SAVETHUMBBYTES];
    for (int i = 0; i < SAVETHUMBBYTES; i++) pixels[i] = (uint8_t)i;
    EXPECT_EQ(write_thumbnail_temp(pixels), 0);
    struct stat st{};
    ASSERT_EQ(stat(THUMBNAILTEMPNAME, &st), 0);
    EXPECT_EQ(st.st_size, SAVETHUMBBYTES);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // a planted link to another file: refused, the target untouched
    unlink(THUMBNAILTEMPNAME);
    write_bytes(dir.file("victim"), {1, 2, 3});
    ASSERT_EQ(symlink(dir.file("victim").c_str(), THUMBNAILTEMPNAME), 0);
    EXPECT_EQ(write_thumbnail_temp(pixels), -1);
    EXPECT_EQ(read_bytes(dir.file("victim")), (std::vector<uint8_t>{1, 2, 3}));
    ASSERT_EQ(chdir(old), 0);
}

// ---- names, titles, header ----
TEST(SavedGameNames, SingleAndNetworkNames) {
    char n[16];
    single_save_name(0, n);
    EXPECT_STREQ(n, "game0.sav");
    single_save_name(9, n);
    EXPECT_STREQ(n, "game9.sav");
    network_save_name(1, 3, 4, n);
    EXPECT_STREQ(n, "gameB_03.sav");
    network_save_name(1, 12, 12, n);
    EXPECT_STREQ(n, "gameB_12.sav");
    network_save_name(9, 7, 10, n);
    EXPECT_STREQ(n, "gameJ_07.sav");

    // a network request names the file by this machine's player, whoever asked
    const int16_t oldcount = netplayercount, oldme = myconnectindex;
    netplayercount = 4;
    myconnectindex = 2;
    netsavestate = 2;
    char path[300];
    gamedir[0] = 0;
    netsaveplayer = 0;
    ASSERT_TRUE(save_file_name(4, path, sizeof path));
    std::string asked_by_0 = path;
    netsaveplayer = 3;
    ASSERT_TRUE(save_file_name(4, path, sizeof path));
    EXPECT_EQ(asked_by_0, path);
    EXPECT_EQ(asked_by_0, "gameE_02.sav");
    // the player who picks a slot from the menu outside a level loads with no
    // request under way: the same file as the machines its packet reaches
    netsavestate = 0;
    ASSERT_TRUE(save_file_name(4, path, sizeof path));
    EXPECT_EQ(asked_by_0, path);
    netplayercount = 1;
    ASSERT_TRUE(save_file_name(4, path, sizeof path));
    EXPECT_STREQ(path, "game4.sav");
    EXPECT_FALSE(save_file_name(10, path, sizeof path));
    EXPECT_FALSE(save_file_name(-1, path, sizeof path));
    netplayercount = oldcount;
    myconnectindex = oldme;
}

TEST(SavedGameNames, NetworkRequestIsPostedNotCarriedOut) {
    netsavestate = 0;
    EXPECT_EQ(save_game(~4), -1);
    EXPECT_EQ(netsavestate, 1);
    EXPECT_EQ(netsaveop, 1);
    EXPECT_EQ(netsaveslot, 4);
    EXPECT_EQ(load_saved_game(~7), -1);
    EXPECT_EQ(netsaveop, 0);
    EXPECT_EQ(netsaveslot, 7);
    netsavestate = 0;
}

TEST(SavedGameTitles, TitlesAndHeaderOfSlots) {
    gamefolder dir;
    simsetup s;
    s.skill = 3;
    ASSERT_EQ(sim_start(s), 0) << simerror;
    for (auto& t : savetitles) t[0] = 0;
    snprintf(savetitles[1], sizeof savetitles[1], "THE VESTIBULE");
    ASSERT_EQ(save_game(1), 0);
    // an older version's title is listed, but it cannot be loaded
    std::vector<saveitem> items;
    ASSERT_EQ(split_save_file(read_bytes(dir.file("game1.sav")), &items), 0);
    set_item_int(items[0], 116);
    memcpy(items[2].bytes.data(), "OLD ONE\0", 8);
    write_bytes(dir.file("game5.sav"), join_save_items(items));
    set_item_int(items[0], 50);
    memcpy(items[2].bytes.data(), "FOREIGN\0", 8);
    write_bytes(dir.file("game6.sav"), join_save_items(items));

    for (auto& t : savetitles) t[0] = 0;
    snprintf(savetitles[8], sizeof savetitles[8], "KEPT");
    read_save_slot_titles();
    EXPECT_STREQ(savetitles[1], "THE VESTIBULE");
    EXPECT_STREQ(savetitles[5], "OLD ONE");
    EXPECT_STREQ(savetitles[6], "");
    EXPECT_STREQ(savetitles[8], "KEPT") << "a slot without a file keeps its title";
    EXPECT_EQ(load_saved_game(5), 1);
    EXPECT_EQ(playertab[myconnectindex].quotenumber, 114);

    EXPECT_EQ(read_save_header(1), 0);
    EXPECT_EQ(headerplayers, 1);
    EXPECT_EQ(headerskill, 3);
    EXPECT_EQ(headervolume, 0);
    EXPECT_STREQ(saveheadertitle, "THE VESTIBULE");
    EXPECT_EQ(read_save_header(6), 1);
    EXPECT_EQ(read_save_header(2), -1);

    // A network game lists this machine's network saves, the files its loads
    // open, and not the single-player saves beside them.
    ASSERT_EQ(rename(dir.file("game1.sav").c_str(), dir.file("gameD_01.sav").c_str()), 0);
    const int16_t oldcount = netplayercount, oldme = myconnectindex;
    netplayercount = 2;
    myconnectindex = 1;
    for (auto& t : savetitles) t[0] = 0;
    read_save_slot_titles();
    const int headernetwork = read_save_header(3), headersingle = read_save_header(5);
    netplayercount = oldcount;
    myconnectindex = oldme;
    EXPECT_STREQ(savetitles[3], "THE VESTIBULE");
    EXPECT_STREQ(savetitles[5], "");
    EXPECT_EQ(headernetwork, 0);
    EXPECT_EQ(headersingle, -1);
}

}  // namespace
