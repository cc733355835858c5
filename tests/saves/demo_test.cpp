// Demos through the simulation harness: a scripted run recorded, then played
// back in a fresh process tic for tic (1, 4 and 16 players); the header
// bytes; whole-tic blocks for player counts that do not divide 2520; and the
// refusals of other versions, other data and damaged headers; save and load
// requests in a played demo's records left undone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cache1d.h"
#include "compress.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "player/player.h"
#include "saves/demo.h"
#include "saves/savegame.h"
#include "savewriter.h"
#include "shell/cheats.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "sim/ticrunner.h"
#include "saves_fixture.h"
#include "sim_harness.h"

namespace {

int32_t le32(const std::vector<uint8_t>& b, size_t o) {
    return (int32_t)(b[o] | b[o + 1] << 8 | b[o + 2] << 16 | (uint32_t)b[o + 3] << 24);
}

// The world hash of what a demo reproduces: every player's mode bits are left
// out (they are the shell's: a recording game holds "level running", the
// attract loop the menu bit; no tic reads them), and so are the records of
// players who are not in the game (whatever an earlier game left there).
uint64_t hash_without_mode_bits() {
    static playerrec kept[MAXPLAYERS];
    memcpy(kept, playertab, sizeof kept);
    bool linked[MAXPLAYERS] = {};
    for (int p = playerlinkfirst; p >= 0 && p < MAXPLAYERS; p = playerlinknext[p]) linked[p] = true;
    for (int p = 0; p < MAXPLAYERS; p++) {
        playertab[p].modebits = 0;
        if (!linked[p]) memset(&playertab[p], 0, sizeof(playerrec));
    }
    uint64_t h = sim_game_state_hash();
    memcpy(playertab, kept, sizeof kept);
    return h;
}

inputrec demo_record(int tic, int player) {
    inputrec r{};
    r.xvel = (int16_t)(((tic / 30 + player) % 3) * 1100);
    r.yvel = (int16_t)((tic / 45) % 2 ? -900 * (player % 3) : 0);
    r.turn = (int8_t)((tic / 20 + player) % 5 == 1 ? 7 : 0);
    r.buttons = (tic + player) % 9 < 2 ? 0x4u : 0u;
    return r;
}

// Records `tics` tics of `players` players into demo1.dmo; the hashes of the run.
std::vector<uint64_t> record(int players, int tics, int level = 0) {
    simsetup s;
    s.players = players;
    s.level = level;
    if (sim_start(s) != 0) {
        ADD_FAILURE() << simerror;
        return {};
    }
    sim_set_inputs(demo_record);
    gameoptions.demomode = 1;
    start_demo_recording();
    std::vector<uint64_t> hashes;
    for (int t = 0; t < tics; t++) {
        sim_run(1);
        hashes.push_back(hash_without_mode_bits());
    }
    finish_demo_recording();
    return hashes;
}

// The child: plays demo1.dmo of the folder in VASK_DEMO_CHILD and writes its hashes.
TEST(DemoFreshProcess, Child) {
    const char* folder = getenv("VASK_DEMO_CHILD");
    if (!folder) GTEST_SKIP() << "run by DemoFreshProcess.PlaybackMatchesTheRecording";
    snprintf(gamedir, sizeof gamedir, "%s", folder);
    if (cacnum == 0 && cache_start_sized(8 << 20) != 0) abort();
    simsetup s;   // the harness's data set; the demo's own options replace the game's
    ASSERT_EQ(sim_start(s), 0) << simerror;
    demonumber = 1;
    ASSERT_TRUE(open_demo_for_playback()) << demoerror;
    gameoptions.demomode = 2;
    sim_begin_level(LEVEL_DEMOPLAYBACK);
    std::ofstream out(std::string(folder) + "/child_hashes.txt");
    while (demo_feed_tic()) {
        sim_run_queued_tic();
        out << hash_without_mode_bits() << "\n";
    }
    close_demo_playback();
}

class DemoFreshProcess : public ::testing::TestWithParam<int> {};

TEST_P(DemoFreshProcess, PlaybackMatchesTheRecording) {
    const int players = GetParam();
    gamefolder dir;
    const int tics = players == 16 ? 170 : 400;   // 16 players: past one block of 157 tics
    std::vector<uint64_t> expected = record(players, tics);
    ASSERT_EQ((int)expected.size(), tics);
    const std::vector<uint8_t> file = read_bytes(dir.file("demo1.dmo"));
    ASSERT_GT(file.size(), (size_t)DEMOHEADERSIZE);
    EXPECT_EQ(le32(file, 0), tics * players) << "the record count";

    std::string cmd = "VASK_DEMO_CHILD='" + dir.path + "' '" + self_path() + "' --gtest_filter=DemoFreshProcess.Child > '" +
                      dir.path + "/child.log' 2>&1";
    ASSERT_EQ(system(cmd.c_str()), 0) << "the child failed:\n" << read_text(dir.file("child.log"));
    std::ifstream in(dir.file("child_hashes.txt"));
    std::vector<uint64_t> got;
    for (uint64_t h; in >> h;) got.push_back(h);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t t = 0; t < got.size(); t++) ASSERT_EQ(got[t], expected[t]) << "tic " << t + 1;
}

INSTANTIATE_TEST_SUITE_P(Players, DemoFreshProcess, ::testing::Values(1, 4, 16));

TEST(DemoRecording, HeaderBytesAndWholeTicBlocks) {
    gamefolder dir;
    snprintf(playernames[0], NETNAMELEN, "ALPHA");
    snprintf(playernames[2], NETNAMELEN, "GAMMA");
    gameoptions.weaponorder[1][3] = 7;
    record(3, 900);   // 2520 / 3 = 840 tics in the first block, 60 in the second
    const std::vector<uint8_t> b = read_bytes(dir.file("demo1.dmo"));
    ASSERT_GT(b.size(), 690u + 3 * 49);
    EXPECT_EQ(le32(b, 0), 2700);
    EXPECT_EQ(b[4], 119);
    for (int i = 0; i < 4; i++) EXPECT_EQ((uint32_t)le32(b, 5 + 4 * i), grpcrcs[i]);
    EXPECT_EQ(b[21], 0);   // episode
    EXPECT_EQ(b[22], 0);   // level
    EXPECT_EQ(b[23], 2);   // skill
    EXPECT_EQ(b[26] | b[27] << 8, 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[46]), "ALPHA");
    EXPECT_STREQ(reinterpret_cast<const char*>(&b[46 + 64]), playernames[2]);
    EXPECT_EQ(b[562], 0) << "no user map";
    EXPECT_EQ(le32(b, 690 + 49 + 1 + 3 * 4), 7) << "player 1's weapon order";

    // the blocks: 840 tics of 30 bytes, then 60
    FILE* f = fopen(dir.file("demo1.dmo").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fseek(f, 690 + 3 * 49, SEEK_SET);
    std::vector<inputrec> first(2520), second(180);
    EXPECT_GE(read_compressed_stream(first.data(), 30, 840, f), 0);
    EXPECT_GE(read_compressed_stream(second.data(), 30, 60, f), 0);
    EXPECT_EQ(fgetc(f), EOF) << "nothing after the last block";
    fclose(f);
    // copies: the records are packed, their fields unaligned
    const int16_t xvel = first[3 * 100 + 1].xvel;
    const uint32_t buttons = second[3 * 59 + 2].buttons;
    const inputrec want1 = demo_record(100, 1), want2 = demo_record(899, 2);
    const int16_t wantxvel = want1.xvel;
    const uint32_t wantbuttons = want2.buttons;
    EXPECT_EQ(xvel, wantxvel);
    EXPECT_EQ(buttons, wantbuttons);
    playernames[0][0] = playernames[2][0] = 0;
    gameoptions.weaponorder[1][3] = 0;
}

TEST(DemoRecording, SixteenPlayersKeepWholeTicsInEveryBlock) {
    gamefolder dir;
    record(16, 320);   // blocks of 157 tics (2512 records), the buffer never runs past 2520
    const std::vector<uint8_t> b = read_bytes(dir.file("demo1.dmo"));
    EXPECT_EQ(le32(b, 0), 320 * 16);
    FILE* f = fopen(dir.file("demo1.dmo").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    fseek(f, 690 + 16 * 49, SEEK_SET);
    std::vector<inputrec> recs(2520);
    for (int tics : {157, 157, 6}) ASSERT_GE(read_compressed_stream(recs.data(), 160, tics, f), 0) << tics;
    EXPECT_EQ(fgetc(f), EOF);
    fclose(f);
    const int16_t xvel = recs[16 * 5 + 9].xvel;
    const inputrec want = demo_record(319, 9);
    const int16_t wantxvel = want.xvel;
    EXPECT_EQ(xvel, wantxvel);
}

TEST(DemoRecording, FinishIsSafeWhenNotRecording) {
    gameoptions.demomode = 0;
    finish_demo_recording();
    EXPECT_EQ(gameoptions.demomode, 0);
}

// ---- refusals ----
struct refusalcase {
    const char* name;
    void (*change)(demospec&);
    const char* logged;   // text the refusal logs
};

const refusalcase refusals[] = {
    {"version 50", [](demospec& d) { d.version = 50; }, "is a demo version 50. We want v. 116, 117, 118, or 119"},
    {"version 27 without a 1.3D base", [](demospec& d) { d.version = 27; }, "is a demo version 27"},
    {"other data at group 2", [](demospec& d) { d.crcs[2] = 0x1234; }, "You have GRP #2"},
    {"player count 0", [](demospec& d) { d.players = 0; }, "player count is out of range"},
    {"player count 17", [](demospec& d) { d.players = 17; }, "player count is out of range"},
    {"episode 9", [](demospec& d) { d.episode = 9; }, "episode is out of range"},
    {"level 200", [](demospec& d) { d.level = 200; }, "level is out of range"},
    {"skill 9", [](demospec& d) { d.skill = 9; }, "skill is out of range"},
    {"game mode 5", [](demospec& d) { d.mode = 5; }, "game mode is out of range"},
    {"negative record count", [](demospec& d) { d.recordcount = -5; }, "record count is out of range"},
    {"a user map with a folder", [](demospec& d) { d.usermap = "../../etc/passwd"; }, "user map name is out of range"},
    {"an unterminated name", [](demospec& d) { d.names[3] = std::string(40, 'X'); }, "player names is out of range"},
    {"a weapon order past 9", [](demospec& d) { d.weaponorder = 12; }, "weapon order is out of range"},
};

TEST(DemoReader, RefusesOtherVersionsOtherDataAndBadHeaders) {
    gamefolder dir;
    simsetup s;
    ASSERT_EQ(sim_start(s), 0) << simerror;
    for (const refusalcase& c : refusals) {
        demospec d;
        for (int i = 0; i < 4; i++) d.crcs[i] = grpcrcs[i];
        d.records.assign(10 * 20, 0);
        c.change(d);
        if (d.crcs[2] == 0x1234) d.crcs[0] = grpcrcs[0];
        write_bytes(dir.file("demo3.dmo"), build_demo_file(d));
        demonumber = 3;
        simlog.clear();
        EXPECT_FALSE(open_demo_for_playback()) << c.name;
        EXPECT_NE(simlog.find(c.logged), std::string::npos) << c.name << ": logged\n" << simlog;
        if (d.crcs[2] == 0x1234) {
            EXPECT_NE(simlog.find("You have GRP #0"), std::string::npos) << "one pair per index up to the difference";
            EXPECT_NE(simlog.find("You have GRP #1"), std::string::npos);
            EXPECT_EQ(simlog.find("You have GRP #3"), std::string::npos);
        }
    }
    demonumber = 4;
    EXPECT_FALSE(open_demo_for_playback()) << "a missing demo";

    // an accepted file whose blocks are damaged ends at the damage, without harm
    demospec d;
    for (int i = 0; i < 4; i++) d.crcs[i] = grpcrcs[i];
    d.records.assign(10 * 50, 0);
    std::vector<uint8_t> bytes = build_demo_file(d);
    bytes.resize(bytes.size() - 3);
    write_bytes(dir.file("demo3.dmo"), bytes);
    demonumber = 3;
    // a demo starts without the cheats of the game before it
    noclipping = 1;
    cashcheat = 1;
    invulnerable = 1;
    ASSERT_TRUE(open_demo_for_playback()) << demoerror;
    EXPECT_EQ(noclipping, 0);
    EXPECT_EQ(cashcheat, 0);
    EXPECT_EQ(invulnerable, 0);
    EXPECT_FALSE(demo_feed_tic());
    close_demo_playback();
}

// A record asking to save or load (as a recorded network game holds it, or as
// any demo file can) is replayed, not carried out: the viewer's saved games
// stay as they are and the demo goes on playing.
TEST(DemoPlayback, RecordsAskingToSaveOrLoadTouchNoSavedGame) {
    gamefolder dir;
    simsetup s;
    ASSERT_EQ(sim_start(s), 0) << simerror;
    sim_run(5);
    ASSERT_EQ(save_game(2), 0) << savemessage;
    const std::vector<uint8_t> kept = {'k', 'e', 'e', 'p'};
    write_bytes(dir.file("game3.sav"), kept);
    const std::vector<uint8_t> slot2 = read_bytes(dir.file("game2.sav"));

    demospec d;
    for (int i = 0; i < 4; i++) d.crcs[i] = grpcrcs[i];
    d.records.assign(10 * 30, 0);
    auto ask = [&](int tic, uint32_t buttons) {
        for (int k = 0; k < 4; k++) d.records[10 * tic + 6 + k] = (uint8_t)(buttons >> 8 * k);
    };
    ask(5, BUTTON_NETSAVE | BUTTON_NETSAVEISSAVE | 3u << BUTTON_NETSAVESLOTSHIFT);
    ask(12, BUTTON_NETSAVE | 2u << BUTTON_NETSAVESLOTSHIFT);
    write_bytes(dir.file("demo3.dmo"), build_demo_file(d));
    demonumber = 3;
    ASSERT_TRUE(open_demo_for_playback()) << demoerror;
    gameoptions.demomode = 2;
    sim_begin_level(LEVEL_DEMOPLAYBACK);
    int tics = 0;
    while (demo_feed_tic()) {
        sim_run_queued_tic();
        tics++;
        ASSERT_EQ(gameoptions.demomode, 2) << "a saved game was loaded into the demo at tic " << tics;
    }
    close_demo_playback();
    gameoptions.demomode = 0;
    EXPECT_EQ(tics, 30);
    EXPECT_EQ(read_bytes(dir.file("game3.sav")), kept) << "the demo wrote over a saved game";
    EXPECT_EQ(read_bytes(dir.file("game2.sav")), slot2);
}

}  // namespace
