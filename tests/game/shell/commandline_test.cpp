// The command line as a table: argument vectors against the options they set,
// the lines they log and, for the switches that end the program, the text and
// the exit status.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cache1d.h"
#include "engine_hooks.h"
#include "shell/commandline.h"
#include "shell/gameoptions.h"
#include "shell/program.h"
#include "shell/wiring.h"

namespace fs = std::filesystem;

namespace {
// Filled by the log hook that run installs. It sits at namespace scope because that hook is a
// plain function pointer, and a lambda that captured a local could not become one.
std::string logged;
// Copied during start-up, before a test has parsed anything, so reset_options can put the whole
// record back at once.
const gameoptionsrec startoptions = gameoptions;

// Puts back what the switches write, so that a row starts from known values. The globals outside
// gameoptionsrec have to be listed one by one: a new switch that writes another such global needs
// its own line here, or its value carries over into the next row.
void reset_options() {
    gameoptions = startoptions;
    startmode = 0;
    fraglimit = 0;
    // The /f3 row rests on this value: 3 is not taken, so the row expects to find the 1 set here,
    // while /f4 must change it to 4.
    ticsperpacket = 1;
    nettopology = 255;
    stunmode = 0;
    uart8250flag = 0;
    musicoff = soundoff = heaplog = 0;
    gamedir[0] = 0;
    snprintf(demofilename, sizeof demofilename, "%s", "");
    snprintf(scriptfilename, sizeof scriptfilename, "%s", "GAME.CON");
    logged.clear();
}

// Parses one argument vector the way main would pass it. With capture on, log text goes to logged
// for the length of the call; with it off, the hooks are left as they are, which the rows that end
// the program need because their text is read from the child's error stream.
void run(std::vector<std::string> args, bool capture = true) {
    // The program name takes slot 0. It must go in before the pointers are collected, since
    // inserting moves the strings and may reallocate the vector.
    args.insert(args.begin(), "vask3d");
    std::vector<char*> argv;
    // These point into the strings of args, so they stay valid only until run returns.
    for (auto& a : args) argv.push_back(a.data());
    // The closing null that C promises after the last argument. It is not counted: for one switch
    // the count passed is 2 and argv holds 3 pointers.
    argv.push_back(nullptr);
    engine_hooks h{};
    h.log = [](const char* t) { logged += t; };
    if (capture) engine_set_hooks(h);
    parse_command_line((int)args.size(), argv.data());
    if (capture) engine_reset_hooks();
}

// Runs only inside the child process of an exit test, so the redirected streams and the wiring do
// not reach the other tests.
void child_setup() {
    // An exit test matches only what the child writes to standard error, so standard output is
    // sent there too.
    dup2(2, 1);
    // With the null device as input, a read meets end of file at once instead of waiting for a
    // key.
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    wire_program_modules();
}
}  // namespace

TEST(CommandLine, SwitchesSetTheirOptions) {
    // A reference to the live record, not a copy: the table is built once, before the first row
    // runs, and each check must see the values its own row has just set.
    const gameoptionsrec& o = gameoptions;
    struct row {
        std::vector<std::string> args;
        std::function<void()> check;
        // Searched for as a substring. An empty string is found in any text, so such a row says
        // nothing about the log.
        const char* log;   // a piece of the log, "" for none
    } const rows[] = {
        {{}, [&] { EXPECT_EQ(startmode, 0); EXPECT_EQ(o.skill, 2); EXPECT_EQ(matchwinner, -1); }, "Commands: \n"},
        {{"/l12"}, [&] { EXPECT_EQ(startmode, 1); EXPECT_EQ(o.gamelevel, 0); EXPECT_EQ(o.menulevel, 0); }, "Commands: /l12 \n"},
        {{"/L3", "/v2"}, [&] { EXPECT_EQ(o.gamelevel, 2); EXPECT_EQ(o.gamevolume, 1); EXPECT_EQ(o.menuvolume, 1); }, ""},
        {{"/s4"}, [&] { EXPECT_EQ(o.skill, 4); EXPECT_EQ(o.menuskill, 4); EXPECT_EQ(o.monsterrespawn, 1); EXPECT_EQ(o.activemonsterrespawn, 1); }, ""},
        {{"/s7"}, [&] { EXPECT_EQ(o.skill, 2); EXPECT_EQ(o.monsterrespawn, 0); }, ""},
        {{"/u34"}, [&] {
             // Two digits are given for ten slots: 3 and 4 land in slots 0 and 1, slots 2 to 8
             // hold 2, and slot 9 holds 1.
             const int32_t want[10] = {3, 4, 2, 2, 2, 2, 2, 2, 2, 1};
             for (int i = 0; i < 10; i++) EXPECT_EQ(o.weaponchoice[i], want[i]) << i;
         }, "Using favorite weapon order(s).\n"},
        {{"/u"}, [&] { EXPECT_EQ(o.weaponchoice[0], startoptions.weaponchoice[0]); }, "Using default weapon orders.\n"},
        {{"-y", "20000"}, [&] { EXPECT_EQ(fraglimit, 9999); }, "Max Frag Limit set to 9999 (Vaskmatch only).\n"},
        {{"/y10"}, [&] { EXPECT_EQ(fraglimit, 10); }, "Max Frag Limit set to 10 (Vaskmatch only).\n"},
        {{"/y0"}, [&] { EXPECT_EQ(fraglimit, 0); }, "Invalid /y frag limit '0' (must be >= 1).\n"},
        {{"-y5x"}, [&] { EXPECT_EQ(fraglimit, 0); }, "Invalid -y frag limit '5x' (must be >= 1).\n"},
        {{"-y99999999999"}, [&] { EXPECT_EQ(fraglimit, 9999); }, ""},
        {{"-y", "-3"}, [&] { EXPECT_EQ(fraglimit, 0); }, "Invalid -y frag limit '-3' (must be >= 1).\n"},
        {{"/ddemo5"}, [&] { EXPECT_STREQ(demofilename, "demo5.dmo"); }, "Play demo demo5.dmo.\n"},
        {{"/Ddemo5.old"}, [&] { EXPECT_STREQ(demofilename, "demo5.old"); }, ""},
        {{"/q4"}, [&] {
             // One switch sets a whole group: both player counts become 4, and markers and the
             // item and inventory respawns come on.
             EXPECT_EQ(o.gameplayercount, 4); EXPECT_EQ(o.fakeplayercount, 4); EXPECT_EQ(o.markers, 1);
             EXPECT_EQ(o.activeitemrespawn, 1); EXPECT_EQ(o.inventoryrespawn, 1); EXPECT_EQ(o.matchmode, 0);
         }, "Fake multiplayer mode.\n"},
        {{"/q"}, [&] { EXPECT_EQ(o.gameplayercount, 1); }, ""},
        {{"/q20"}, [&] { EXPECT_EQ(o.gameplayercount, 3); }, ""},
        {{"/c2"}, [&] { EXPECT_EQ(o.matchmodesel, 1); }, "Cooperative play.\n"},
        {{"/c3"}, [&] { EXPECT_EQ(o.matchmodesel, 2); }, "Vaskmatch (no spawn).\n"},
        {{"/c9"}, [&] { EXPECT_EQ(o.matchmodesel, 0); }, "Vaskmatch (spawn).\n"},
        {{"/t2"}, [&] { EXPECT_EQ(o.itemrespawn, 1); EXPECT_EQ(o.monsterrespawn, 0); EXPECT_EQ(o.inventoryrespawn, 0); }, "Respawn on.\n"},
        {{"/tx"}, [&] { EXPECT_EQ(o.itemrespawn + o.monsterrespawn + o.inventoryrespawn, 3); }, ""},
        {{"/f4"}, [&] { EXPECT_EQ(ticsperpacket, 4); }, ""},
        {{"/f3"}, [&] { EXPECT_EQ(ticsperpacket, 1); }, ""},
        {{"/i0"}, [&] { EXPECT_EQ(nettopology, 0); }, "Network Mode 0\n"},
        {{"/i7"}, [&] { EXPECT_EQ(nettopology, 255); }, "Network Mode 255\n"},
        {{"/m"}, [&] { EXPECT_EQ(o.nomonsters, 1); EXPECT_EQ(o.skill, 0); }, "Monsters off.\n"},
        {{"/ma"}, [&] { EXPECT_EQ(o.nomonsters, 0); EXPECT_EQ(o.skill, 2); }, ""},
        {{"/nm", "/NS"}, [&] { EXPECT_EQ(musicoff, 1); EXPECT_EQ(soundoff, 2); }, "Music off.\nSound off.\n"},
        {{"/r"}, [&] { EXPECT_EQ(o.recorddemo, 1); }, "Demo record mode on.\n"},
        {{"/3"}, [&] { EXPECT_EQ(startmode, 5); }, ""},
        {{"/a", "/w", "/z"}, [&] { EXPECT_EQ(o.computerplayers, 1); EXPECT_EQ(o.showcoordinates, 1); EXPECT_EQ(heaplog, 1); }, "Other player AI.\n"},
        {{"-map", "/home/u/x.map", "-name", "/ME"}, [&] { EXPECT_EQ(startmode, 0); }, ""},
        {{"-net", "/tmp/net.cfg"}, [&] { EXPECT_EQ(o.markers, 1); EXPECT_EQ(o.markerssel, 1); }, ""},
        {{"/net", "/tmp/net.cfg"}, [&] { EXPECT_EQ(o.markers, 1); }, ""},
        {{"-game_dir", "/some/dir"}, [&] { EXPECT_STREQ(gamedir, "/some/dir"); }, ""},
        {{"-stun", "-8", "-netmode_stable"}, [&] { EXPECT_EQ(stunmode, 1); EXPECT_EQ(uart8250flag, 1); }, ""},
        {{"hello"}, [&] { EXPECT_EQ(startmode, 0); }, ""},
    };
    for (const row& r : rows) {
        // Needed before each row, because several rows expect a refused value to leave the default
        // alone, as /s7 does with skill 2.
        reset_options();
        run(r.args);
        std::string what = "args:";
        for (auto& a : r.args) what += " " + a;
        SCOPED_TRACE(what);
        r.check();
        EXPECT_NE(logged.find(r.log), std::string::npos) << logged;
    }
    // The options are global to the test program, so the last row's settings must not stay behind
    // for later tests.
    reset_options();
}

TEST(CommandLine, ScriptFileMustBeThereAndIsNamedInTheGameFolder) {
    // The process number keeps test programs running at the same time out of each other's folder.
    fs::path dir = fs::temp_directory_path() / ("cmdline_x_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The unnamed stream is closed at the end of this statement, so the file is complete on disk
    // before the parser looks for it.
    std::ofstream(dir / "MY.CON") << "\n";
    reset_options();
    run({"-game_dir", dir.string(), "/xMY.CON"});
    EXPECT_EQ(std::string(scriptfilename), (dir / "MY.CON").string());
    EXPECT_NE(logged.find("Using con file: '"), std::string::npos);
    fs::remove_all(dir);
    reset_options();
}

TEST(CommandLine, HelpRefusalsAndEndingSwitches) {
    const std::string longname(300, 'a');
    struct row {
        std::vector<std::string> args;
        int status;
        // A regular expression looked for in the child's error output, hence the doubled
        // backslashes before brackets, question marks and parentheses that are meant literally.
        const char* text;
    } const rows[] = {
        {{"/?"}, 0, "Command line help.  vask3d \\[/flags...\\]\n \\?, /\\?         This help message\n"},
        {{"?"}, 0, " -net          Net mode game\n"},
        {{"/j"}, 0, "This port has a auto adaptive version system"},
        {{"/k"}, 1, "Command line help"},
        {{"/"}, 1, "Command line help"},
        {{"/home/u/x.map"}, 1, "Command line help"},
        {{"/nx"}, 1, "Command line help"},
        {{"/l0"}, 1, "Command line help"},
        {{"/v5"}, 1, "Command line help"},
        {{"/s-1"}, 1, "Command line help"},
        {{"/d"}, 1, "Command line help"},
        {{"/q0"}, 1, "Invalid /q player count '0' \\(must be 1 to 16\\)"},
        {{"/q17"}, 1, "Invalid /q player count '17'"},
        {{"/q-1"}, 1, "Invalid /q player count '-1'"},
        {{"/xmissing.con"}, 1, "Could not find con file 'missing.con'."},
        {{"-game_dir", std::string(256, 'd')}, 1, "Game folder name too long \\(255 characters max\\)"},
        {{"-game_dir"}, 1, "Missing folder name after -game_dir"},
        {{"/d" + longname}, 1, "Demo file name too long"},
        {{"/x" + longname}, 1, "Con file name too long"},
        {{"/g" + longname}, 1, "Group file name too long"},
    };
    for (const row& r : rows) {
        std::string what = "args:";
        for (auto& a : r.args) what += " " + a;
        SCOPED_TRACE(what);
        // The parser ends the process in these rows, so each runs in a child and the parent's
        // options stay untouched. If the parser returns instead, the child leaves with 77, a
        // status no row expects, and the row fails.
        EXPECT_EXIT(
            {
                child_setup();
                run(r.args, false);
                exit(77);
            },
            testing::ExitedWithCode(r.status), r.text);
    }
}

TEST(CommandLine, HelpPageWordForWord) {
    std::string out;
    engine_hooks h{};
    // A lambda without captures can use a static but not the local out. The pointer is assigned
    // separately below because a static's initialiser runs only once, while out is a new string on
    // each run of the test.
    static std::string* sink;
    sink = &out;
    h.log = [](const char* t) { *sink += t; };
    engine_set_hooks(h);
    char name[] = "vask3d";
    char* argv[] = {name, nullptr};
    print_command_line_help(argv);
    // The hook has to go before out does, or a later log line would be written through a dangling
    // pointer.
    engine_reset_hooks();
    // Compares the whole page, spaces and line ends included, so a change to the help text has to
    // be made here as well.
    EXPECT_EQ(out,
              "Command line help.  vask3d [/flags...]\n"
              " ?, /?         This help message\n"
              " /l##          Level (1-11)\n"
              " /v#           Volume (1-4)\n"
              " /s#           Skill (1-4)\n"
              " /r            Record demo\n"
              " /dFILE        Start to play demo FILE\n"
              " /m            No monsters\n"
              " /ns           No sound\n"
              " /nm           No music\n"
              " /t#           Respawn, 1 = Monsters, 2 = Items, 3 = Inventory, x = All\n"
              " /c#           MP mode, 1 = VaskMatch(spawn), 2 = Coop, 3 = Vaskmatch(no spawn)\n"
              " /y#           Max Frag Limit (Vaskmatch only, e.g. /y10)\n"
              " /q#           Fake multiplayer (2-8 players)\n"
              " /a            Use player AI (fake multiplayer only)\n"
              " /i#           Network mode (1/0) (multiplayer only) (default == 1)\n"
              " /f#           Send fewer packets (1, 2, 4) (multiplayer only)\n"
              " /gFILE, /g... Use multiple group files (must be last on command line)\n"
              " /xFILE        Compile FILE (default GAME.CON)\n"
              " /u#########   User's favorite weapon order (default: 3425689071)\n"
              " /#            Load and run a game (slot 0-9)\n"
              " /z            Skip memory check\n"
              " -map FILE     Use a map FILE\n"
              " -name NAME    Foward NAME\n"
              " -net          Net mode game\n");
}
