// The game tic through the simulation harness: the random generator and the
// counters, pause, sync bytes, network save requests, leaving players, the
// wading markers, the light cyclers and the demo buffer.
#include <gtest/gtest.h>

#include "cache1d.h"
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "actors/actor.h"
#include "geometry.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "player/player.h"
#include "script/script_data.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "sim/ticrunner.h"
#include "sim_harness.h"
#include "tables.h"
#include "world.h"

namespace {

// Recomputes the expected generator state apart from the game code. The unsigned product wraps
// modulo 2^32, which is part of the sequence, and n = 0 returns the state unchanged.
uint32_t lcg_steps(uint32_t state, int n) {
    for (int i = 0; i < n; i++) state = state * 27584621u + 1u;
    return state;
}

// Runs in a folder of its own: a network save writes vask3d.tmp into the current folder.
class TicRunner : public ::testing::Test {
protected:
    std::filesystem::path olddir, dir;
    void SetUp() override {
        olddir = std::filesystem::current_path();
        // The process id and the test's name keep test processes that run side by side out of each
        // other's folders.
        dir = std::filesystem::temp_directory_path() /
              ("vask_tics_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        // Files left by an earlier run under the same name would upset the checks for files that
        // must not exist yet.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        std::filesystem::current_path(dir);
        // The cache outlives a single test: once cacnum is above 0, later tests in the same
        // process reuse it instead of starting it again.
        if (cacnum == 0 && cache_start_sized(8 << 20) != 0) abort();   // saved games code through cache buffers
    }
    void TearDown() override {
        // Step out first, so that the folder being removed is no longer the current one.
        std::filesystem::current_path(olddir);
        std::filesystem::remove_all(dir);
    }
    // The fatal gtest assertion returns from the enclosing function, so it needs a void one. A
    // failed start is recorded with simerror and leaves only this helper.
    static void start(simsetup s = {}) { ASSERT_EQ(sim_start(s), 0) << simerror; }
};

TEST_F(TicRunner, RandomStateAndCountersAdvancePerTicAndStopWhilePaused) {
    struct pausecase {
        int16_t paused;
        uint32_t randafter10;
    };
    // The state is 17 after a start. Ten running tics step it ten times, while ten paused tics
    // must leave it at 17.
    const pausecase cases[] = {{0, lcg_steps(17, 10)}, {1, 17}};
    // a room without actors: the tic itself draws one number, the passes none
    simsetup s;
    s.map = sim_named_map("room");
    for (const pausecase& c : cases) {
        SCOPED_TRACE(c.paused);
        start(s);
        gameoptions.gamepaused = c.paused;
        sim_run(10);
        EXPECT_EQ(gamerandstate, c.randafter10);
        if (!c.paused) {
            // The tic's random number is the upper 16 bits of the 32-bit state after the last
            // draw. It is compared only when running, because a paused tic draws nothing.
            EXPECT_EQ(ticrandom, (uint16_t)(c.randafter10 >> 16));
        }
        // the clocks run either way
        EXPECT_EQ(gametics, 40);
        EXPECT_EQ(ticcounter8, 10);
        EXPECT_EQ(inputringplay, 10);
    }
}

TEST_F(TicRunner, SameInputsGiveTheSameWorldEveryTicAndTheHashSeesEveryRecord) {
    simsetup s;
    s.players = 3;
    // The inputs depend on the tic and the player alone, so both runs are fed the same values. At
    // tic 39 player 2 gets xvel 39 * 37 + 2 = 1445 and turn 4.
    auto inputs = [](int tic, int player) {
        inputrec r{};
        r.xvel = (int16_t)(tic * 37 + player);
        r.turn = (int8_t)(tic % 5);
        return r;
    };
    start(s);
    sim_set_inputs(inputs);
    sim_run(40);
    // A copy, because the second run fills simhashes anew. Comparing the whole list checks every
    // tic, so worlds that part and meet again still fail.
    std::vector<uint64_t> first = simhashes;
    start(s);
    sim_set_inputs(inputs);
    sim_run(40);
    EXPECT_EQ(simhashes, first);

    // a change of one byte anywhere a tic can write changes the hash
    struct poke {
        const char* what;
        void (*change)();
    };
    // Several entries touch records that are out of use, such as player 15 in a game of three. The
    // hash therefore has to cover whole tables and not just the live part.
    const poke pokes[] = {
        {"sector", [] { sectortab[0].floorshadelevel ^= 1; }},
        {"wall", [] { walltab[wallcount - 1].xpan ^= 1; }},
        {"free sprite slot", [] { spritetab[MAXSPRITES - 1].lotag ^= 1; }},
        {"status list", [] { statlistnext[MAXSPRITES - 1] ^= 1; }},
        {"sector list", [] { sectlistprev[7] ^= 1; }},
        {"actor", [] { actortab[4000].actionframe ^= 1; }},
        {"player", [] { playertab[15].reserved929[2] ^= 1; }},
        {"random state", [] { gamerandstate ^= 1; }},
        {"light cycler", [] { lightcyclerecs[255].channel ^= 1; }},
        {"animated wall", [] { animwalls[511].state ^= 1; }},
        {"smoothing list", [] { interpprev[2047] ^= 1; }},
        {"body ring", [] { bodyring[1023] ^= 1; }},
    };
    for (const poke& p : pokes) {
        uint64_t before = sim_world_hash();
        p.change();
        EXPECT_NE(sim_world_hash(), before) << p.what;
        // Flipping the same bit again restores the world. The hash must return to its old value,
        // which shows it depends on state alone, and the next entry starts from an unchanged
        // world.
        p.change();
        EXPECT_EQ(sim_world_hash(), before) << p.what;
    }
}

TEST_F(TicRunner, SyncBytesDifferFromTheSampleAfterAPlayerMovedAndNeverWhenRunsAreEqual) {
    simsetup s;
    s.players = 2;
    s.connected = 2;
    // Runs 40 tics from a fresh start and returns the samples taken. The player is nudged by one
    // unit just before tic moveattic; -1 matches no tic and gives the undisturbed run.
    auto run = [&](int moveattic) {
        start(s);
        for (int t = 0; t < 40; t++) {
            if (t == moveattic) playertab[1].locy += 1;
            sim_run(1);
        }
        // In 40 tics those are tics 7, 15, 23, 31 and 39, hence five samples.
        EXPECT_EQ(syncringend[0], 5);   // samples after the tics that leave inputringplay & 7 == 7
        return std::vector<uint8_t>(syncrings[0], syncrings[0] + syncringend[0]);
    };
    std::vector<uint8_t> plain = run(-1);
    EXPECT_EQ(run(-1), plain);
    std::vector<uint8_t> moved = run(12);   // between the samples of tics 7 and 15
    ASSERT_EQ(moved.size(), plain.size());
    EXPECT_EQ(moved[0], plain[0]);
    // Sample 0 was taken after tic 7, before the nudge at tic 12, so it still agrees. Samples 1 to
    // 4 come later, and the difference must persist in each of them.
    for (size_t i = 1; i < moved.size(); i++) EXPECT_NE(moved[i], plain[i]) << "sample " << i;
    // one connected player takes no samples
    s.connected = 1;
    // There are still two players in the game, and 16 tics would give two samples if both were
    // connected.
    start(s);
    sim_run(16);
    EXPECT_EQ(syncringend[0], 0);
}

bool file_exists(const char* name) { return std::filesystem::exists(name); }

TEST_F(TicRunner, NetworkSaveRequestRunsAtTheStartOfTheNextTic) {
    simsetup s;
    s.players = 2;
    start(s);
    snprintf(playernames[1], NETNAMELEN, "ROBIN");
    struct reqcase {
        const char* what;
        uint32_t buttons;
        bool quitsalso;
        bool saved;
    };
    // The slot number sits in the button word above BUTTON_NETSAVESLOTSHIFT. Without
    // BUTTON_NETSAVEISSAVE the request is a load, and a row that sets no slot bits asks for slot
    // 0.
    const reqcase cases[] = {
        {"save to slot 3", BUTTON_NETSAVE | BUTTON_NETSAVEISSAVE | 3u << BUTTON_NETSAVESLOTSHIFT, false, true},
        {"slot 10 names no saved game", BUTTON_NETSAVE | BUTTON_NETSAVEISSAVE | 10u << BUTTON_NETSAVESLOTSHIFT,
         false, false},
        {"the requester quits in the same tic", BUTTON_NETSAVE | BUTTON_NETSAVEISSAVE | BUTTON_QUIT, true, false},
        {"a load that fails leaves the game going", BUTTON_NETSAVE | 2u << BUTTON_NETSAVESLOTSHIFT, false, false},
    };
    for (const reqcase& c : cases) {
        SCOPED_TRACE(c.what);
        start(s);
        snprintf(playernames[1], NETNAMELEN, "ROBIN");
        // The quote and the file are cleared for each row, otherwise the first row's successful
        // save would show through in the rows that must save nothing.
        quotetexts[122][0] = 0;
        std::filesystem::remove("vask3d.tmp");
        uint32_t b = c.buttons;
        sim_set_inputs([b](int tic, int player) {
            inputrec r{};
            // Only player 1 asks, and only in tic 4, so the message and netsaveplayer must name a
            // player other than player 0.
            if (tic == 4 && player == 1) r.buttons = b;
            return r;
        });
        // These are tics 0 to 4. The request is taken in during the last of them but must not be
        // carried out yet; the sixth tic does that.
        sim_run(5);
        EXPECT_FALSE(file_exists("vask3d.tmp"));
        sim_run(1);
        EXPECT_EQ(file_exists("vask3d.tmp"), c.saved);
        EXPECT_EQ(netsavestate, 0);
        if (c.saved) {
            EXPECT_EQ(std::filesystem::file_size("vask3d.tmp"), 16000u);
            EXPECT_TRUE(file_exists("game3.sav")) << "every machine saves";
            EXPECT_STREQ(quotetexts[122], "ROBIN SAVED A MULTIPLAYER GAME");
            EXPECT_EQ(playertab[0].quotenumber, 122);
            EXPECT_EQ(playertab[0].quotetimer, 99);   // shown at the tic's start, counted by its player tic
            EXPECT_EQ(netsaveslot, 3);
            EXPECT_EQ(netsaveplayer, 1);
        } else {
            EXPECT_STREQ(quotetexts[122], "");
        }
        // Six tics have been played in every row: neither a save, a refused slot, a failed load
        // nor the quit costs the game a tic.
        EXPECT_EQ(inputringplay, 6);
    }
}

TEST_F(TicRunner, APlayerWhoQuitsLeavesTheLinkListAndTheWorld) {
    simsetup s;
    s.players = 4;
    s.connected = 4;
    start(s);
    nettopology = 1;
    // Viewing the player who is about to quit forces the view to move on, here to player 3, the
    // next one in the link list.
    viewedplayer = 2;
    // Noted while the player is still in the game, so that the sprite can be checked after he has
    // left.
    int sprite = playertab[2].spriteindex;
    sim_set_inputs([](int tic, int player) {
        inputrec r{};
        if (tic == 3 && player == 2) r.buttons = BUTTON_QUIT;
        return r;
    });
    // Tics 0 to 2 come before the quit, so player 1 still links to player 2. The next tic carries
    // the quit and must unlink him at once.
    sim_run(3);
    EXPECT_EQ(playerlinknext[1], 2);
    sim_run(1);
    // The list now runs 0, 1, 3 and ends with -1: player 1's link skips over the one who left.
    EXPECT_EQ(playerlinkfirst, 0);
    EXPECT_EQ(playerlinknext[0], 1);
    EXPECT_EQ(playerlinknext[1], 3);
    EXPECT_EQ(playerlinknext[3], -1);
    EXPECT_EQ(netplayercount, 3);
    EXPECT_EQ(gameoptions.gameplayercount, 3);
    EXPECT_EQ(viewedplayer, 3);
    EXPECT_EQ(playertab[2].tintred, 48);
    EXPECT_EQ(playertab[2].tintamount, 48);
    EXPECT_EQ(spritetab[sprite].status, MAXSTATUS);   // out of its lists
    EXPECT_EQ(spritetab[sprite].extravalue, 0);
    EXPECT_EQ(sim_status_sprites(10).size(), 3u);
    EXPECT_EQ(check_sprite_lists(), 0);
    // the game goes on without the player's records
    sim_run(5);
    // 3 + 1 + 5 tics: the game does not stall waiting for input from the player who left.
    EXPECT_EQ(inputringplay, 9);
}

TEST_F(TicRunner, MasterLeavingAMasterSlaveGameEndsTheProgram) {
    simsetup s;
    s.players = 3;
    s.connected = 3;
    s.myconnectindex = 1;
    // The statement runs in a child process, so the exit ends only that process and its changes to
    // the globals do not reach later tests. Exit code 0 means an orderly end, not a crash.
    EXPECT_EXIT(
        {
            start(s);
            nettopology = 0;
            sim_set_inputs([](int, int player) {
                inputrec r{};
                // Player 0 is the one who quits, while this machine plays as player 1. With
                // nettopology 0 his leaving ends the program here too, unlike the quit of player 2
                // under topology 1.
                if (player == 0) r.buttons = BUTTON_QUIT;
                return r;
            });
            sim_run(1);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(TicRunner, WadingMarkersFollowTheirPlayerWhileItWades) {
    struct wadecase {
        const char* what;
        bool inpool, alive, held;
        uint8_t onground, teleported;
        bool kept;
        uint16_t cstat;
    };
    const wadecase cases[] = {
        {"wading: at the pool's floor, hidden", true, true, false, 0, 0, true, SPRITE_INVISIBLE},
        {"teleported on the ground: shown", true, true, false, 1, 1, true, 0x101},
        {"out of the pool: deleted", false, true, false, 0, 0, false, 0},
        {"dead: deleted", true, false, false, 0, 0, false, 0},
        {"held by an object: deleted", true, true, true, 0, 0, false, 0},
    };
    for (const wadecase& c : cases) {
        SCOPED_TRACE(c.what);
        simsetup s;
        s.map = sim_named_map("water");
        start(s);
        const int pool = 1;
        playerrec& pl = playertab[0];
        int ps = pl.spriteindex;
        int w = alloc_sprite_in_sector(pool);
        // A sprite is on a sector list and a status list at once. The two allocations are separate
        // calls, so they must yield the same slot for w to be one whole sprite.
        ASSERT_EQ(alloc_sprite_in_status(13), w);
        spritetab[w].locx = 5000;
        spritetab[w].locy = 2000;
        spritetab[w].locz = 0;
        spritetab[w].parent = (int16_t)ps;
        // An arbitrary pattern: the kept rows expect an exact cstat afterwards, so any bit left
        // over from it fails the test.
        spritetab[w].cstat = 0x1234;
        pl.wadesprite = (int16_t)w;
        // Only the sector number is changed and the player's coordinates stay where they were.
        // Without this he remains in his starting sector, which is the out-of-pool row.
        if (c.inpool) pl.cursector = pool;
        if (!c.alive) spritetab[ps].extravalue = 0;
        if (c.held) pl.heldbysprite = 5;
        pl.onground = c.onground;
        pl.teleported = c.teleported;
        pl.prevx = pl.locx - 100;   // the player moved 100 east this tic
        pl.prevy = pl.locy + 30;
        sim_run(1);
        if (!c.kept) {
            EXPECT_EQ(spritetab[w].status, MAXSTATUS);
            EXPECT_EQ(pl.wadesprite, -1);
            continue;
        }
        EXPECT_EQ(spritetab[w].status, 13);
        // The marker moves by the player's own step, locx - prevx = 100 and locy - prevy = -30:
        // 5000 + 100 = 5100 and 2000 - 30 = 1970.
        EXPECT_EQ(spritetab[w].locx, 5100);
        EXPECT_EQ(spritetab[w].locy, 1970);
        EXPECT_EQ(spritetab[w].cstat, c.cstat);
        // The shown marker ends at -9472 and the hidden one at 1024. Heights grow downwards, so
        // the shown one is the higher of the two.
        EXPECT_EQ(spritetab[w].locz, c.cstat == 0x101 ? -16384 + 6912 : 1024);
        EXPECT_EQ(pl.wadesprite, w);
    }
}

TEST_F(TicRunner, LightCyclersShadeOnEvenTicsAndTheirPhaseRunsWhenOff) {
    simsetup s;
    s.map = sim_named_map("water");
    start(s);
    // A sector's extravalue is the amount its cycler's phase advances on each even tic, here 512 +
    // 256 = 768.
    sectortab[1].extravalue = 256;
    walltab[sectortab[1].firstwall].hitag = 1;   // a wall that keeps its shade
    cyclercount = 2;
    lightcyclerecs[0] = {1, 512, 3, 20, 0, 1};   // sine 16384 >> 10 = 16 above 20: clamped to 20
    lightcyclerecs[1] = {0, 0, 0, 10, 0, 0};     // off
    int8_t keep = walltab[sectortab[1].firstwall].shadelevel;
    sim_run(1);   // ticcounter8 1: odd, nothing
    EXPECT_EQ(lightcyclerecs[0].phase, 512);
    EXPECT_EQ(sectortab[1].floorshadelevel, 0);
    sim_run(1);   // even
    // The shade is the high shade plus the scaled sine, held between the low and high shades.
    // Phase 512 is used for it first and only then advanced to 768.
    EXPECT_EQ(sectortab[1].floorshadelevel, 20);
    EXPECT_EQ(sectortab[1].ceilshadelevel, 20);
    EXPECT_EQ(walltab[sectortab[1].firstwall + 1].shadelevel, 20);
    EXPECT_EQ(walltab[sectortab[1].firstwall].shadelevel, keep);
    EXPECT_EQ(lightcyclerecs[0].phase, 768);
    // This phase started at 0, so one step leaves it equal to the sector's extravalue even though
    // the record is off.
    EXPECT_EQ(lightcyclerecs[1].phase, (int16_t)sectortab[0].extravalue);
    EXPECT_EQ(sectortab[0].floorshadelevel, 0);   // the off record shades nothing
    // at phase 1536 the sine is -16: 10 - 16 below the low shade 3, raised to it
    lightcyclerecs[0].phase = 1536;
    lightcyclerecs[0].highshade = 10;
    // Two tics hold exactly one even tic, so the cycler is applied once, with the phase just set.
    sim_run(2);
    EXPECT_EQ(sectortab[1].floorshadelevel, 3);
}

TEST_F(TicRunner, DemoBufferIsWrittenBeforeItOverflowsForAnyPlayerCount) {
    for (int players : {3, 11, 16}) {
        SCOPED_TRACE(players);
        simsetup s;
        s.players = players;
        start(s);
        gameoptions.demomode = 1;
        // The largest multiple of the player count that fits, by integer division: a buffer of,
        // say, 100 records would hold 99 for 11 players. A tic's records are thus never split
        // between two blocks.
        int perblock = DEMOBUFFERRECORDS / players * players;
        int maxcount = 0;
        int flushes = 0;
        // Long enough to fill two blocks for each of these player counts, with a few tics to spare
        // but too few to fill a third.
        for (int t = 0; t < 2 * DEMOBUFFERRECORDS / players + 3; t++) {
            sim_run(1);
            maxcount = std::max(maxcount, gameoptions.demorecordcount);
            // The tic that completes a block also writes it and resets the count. A full block is
            // therefore never seen from here, and the highest count is one tic's records short of
            // it.
            if (gameoptions.demorecordcount == 0) flushes++;
        }
        EXPECT_EQ(maxcount, perblock - players);
        EXPECT_EQ(flushes, 2);
        EXPECT_EQ(demorecordtotal % players, 0);
    }
}

TEST(ScriptedRuns, TheFileParsesAndEveryScenarioRepeatsTicForTic) {
    std::vector<simscript> scripts;
    std::string err;
    ASSERT_EQ(sim_load_script_file(std::string(VASK_SOURCE_DIR) + "/tests/sim/scripted_runs.txt", &scripts, &err), 0)
        << err;
    // Without this an empty script file would pass, since the loop below would check nothing.
    ASSERT_FALSE(scripts.empty());
    for (const simscript& sc : scripts) {
        std::vector<uint64_t> a, b;
        ASSERT_EQ(sim_run_script(sc, &a), 0) << sc.name << ": " << simerror;
        ASSERT_EQ(sim_run_script(sc, &b), 0) << sc.name << ": " << simerror;
        // Two empty lists would compare equal, so a scenario that ran no tics has to be caught
        // separately.
        EXPECT_FALSE(a.empty()) << sc.name;
        EXPECT_EQ(a, b) << sc.name;
    }
}

TEST(ScriptedRuns, BadLinesAreReportedWithTheirNumber) {
    struct badcase {
        const char* text;
        const char* error;
    };
    const badcase cases[] = {
        {"players 2\n", "line 1: 'players' outside a scenario"},
        {"scenario a\nmap nowhere\nend\n", "line 3: unknown map nowhere"},
        {"scenario a\ninput 16 1 0 0 0 0 0\nend\n", "line 2: input P COUNT TURN HORIZ XVEL YVEL BUTTONS: a value out of range"},
        {"scenario a\ninput 0 1 200 0 0 0 0\nend\n", "line 2: input P COUNT TURN HORIZ XVEL YVEL BUTTONS: a value out of range"},
        {"scenario a\nplayers 17\nend\n", "line 2: unknown or out-of-range 'players'"},
        {"scenario a\n", "line 1: scenario a has no end"},
        {"scenario a\nscenario b\n", "line 2: scenario inside a scenario"},
    };
    for (const badcase& c : cases) {
        std::vector<simscript> out;
        std::string err;
        EXPECT_EQ(sim_parse_scripts(c.text, &out, &err), -1) << c.text;
        EXPECT_EQ(err, c.error) << c.text;
    }
    std::vector<simscript> out;
    std::string err;
    // A valid script with a remark line, negative values and hexadecimal buttons. COUNT 3 expands
    // into three equal records for player 1.
    ASSERT_EQ(sim_parse_scripts("# two players walking\nscenario w\nmap room\nplayers 2\n"
                                "input 1 3 -5 2 100 -100 0x40\ntics 4\nend\n",
                                &out, &err),
              0)
        << err;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].players, 2);
    EXPECT_EQ(out[0].tics, 4);
    // There is one input list per player, including player 0, for whom the script gives no input
    // line.
    ASSERT_EQ(out[0].inputs.size(), 2u);
    ASSERT_EQ(out[0].inputs[1].size(), 3u);
    // The last of the three records is examined, which shows that the values were repeated and not
    // just stored in the first.
    EXPECT_EQ(out[0].inputs[1][2].turn, -5);
    EXPECT_EQ(out[0].inputs[1][2].yvel, -100);
    EXPECT_EQ((uint32_t)out[0].inputs[1][2].buttons, 0x40u);
}

}  // namespace
