// Setup file: defaults without a file and the file written at exit, every key
// read back the same after a write, the rules applied after reading, key and
// device bindings, "-name" and "-map", the password digest and failed writes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "config/config.h"
#include "config/scriplib.h"
#include "configseeds.h"
#include "engine_hooks.h"
#include "hud/hud_layers.h"
#include "net/enetnet.h"
#include "player/player.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"

namespace fs = std::filesystem;

namespace {
// Collects what the program logs through the hook. It only grows until something clears it, and
// `read()` does not, so a search in it can also find messages of an earlier read in the same test.
std::string logtext;
void capture(const char* text) { logtext += text; }

// Each test gets its own folder and a program state set back by hand, because the settings are
// globals shared by the whole test process. A test puts a file in place, calls CONFIG_ReadSetup or
// CONFIG_WriteSetup, and looks at the globals, the log and the file.
class Config : public ::testing::Test {
protected:
    fs::path dir;
    std::vector<std::string> args{"vask3d"};
    // Points into the strings of `args`. Both are members, so the pointers given to
    // config_set_arguments stay valid until the test is over.
    std::vector<char*> argv;
    void SetUp() override {
        // The process id in the name keeps test processes running at the same time out of each
        // other's folder; the removal clears leftovers of an earlier process with the same id.
        dir = fs::temp_directory_path() / ("vask_config_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        snprintf(setupfilename, sizeof setupfilename, "%s", (dir / "vask3d.cfg").c_str());
        engine_hooks h{};
        h.log = capture;
        engine_set_hooks(h);
        logtext.clear();
        fresh_program();
    }
    void TearDown() override {
        scriplib_reset();
        engine_reset_hooks();
        // Drops the argument pointers before the fixture's strings go away, so the next test
        // starts without options.
        config_set_arguments(0, nullptr);
        fs::remove_all(dir);
    }
    // The state of a program that has not read its setup file yet.
    void fresh_program() {
        scriplib_reset();
        // -1 means no setup file is loaded. A successful read leaves 0 here, and a write puts it
        // back to -1.
        setuphandle = -1;
        setupread = 0;
        // An order that is already set wins over the file, as a rule case below shows. Without
        // this clearing, the weapon order of one read would hide the WeaponChoice keys of the
        // next.
        memset(gameoptions.weaponchoice, 0, sizeof gameoptions.weaponchoice);
        gameoptions.showmessages = 1;
        gameoptions.mouseaimingflipped = 0;
        mouseaimingmode = mouseaimactive = joystickenabled = 0;
        maxfps = 0;
        midiport = 0;
        memset(keymap, 0, sizeof keymap);
        // -1 stands for "no function", since 0 could be mistaken for the number of a real one.
        for (int32_t& f : joybuttonfuncs) f = -1;
        for (auto& h : joyhatfuncs)
            for (int32_t& f : h) f = -1;
        for (int32_t& k : joyaxiskinds) k = -1;
        for (float& s : joyaxisscales) s = 1;
        memset(joyaxisdeadzones, 0, sizeof joyaxisdeadzones);
    }
    // The stream is a temporary, so it is flushed and closed before the function returns and the
    // reader sees the whole text. An existing file is replaced. Binary mode keeps line ends as
    // written.
    void put(const std::string& text) { std::ofstream(setupfilename, std::ios::binary) << text; }
    // Gives the whole setup file as it is on disk, or an empty string if it cannot be opened.
    std::string file() {
        std::ifstream in(setupfilename, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void arguments(std::initializer_list<const char*> extra) {
        args.assign({"vask3d"});
        for (const char* a : extra) args.push_back(a);
        argv.clear();
        // Pointers are taken only once `args` is complete: a later push_back could move the
        // strings and leave earlier pointers dangling.
        for (std::string& a : args) argv.push_back(a.data());
        config_set_arguments(int(argv.size()), argv.data());
    }
    // Reads `text` as a newly started program would. Options set through `arguments()` stay in
    // force, so that call has to come first.
    void read(const std::string& text) {
        fresh_program();
        put(text);
        CONFIG_ReadSetup();
    }
};
}  // namespace

TEST_F(Config, MissingFileGivesDefaultsAndIsWrittenAtExit) {
    CONFIG_ReadSetup();
    EXPECT_NE(logtext.find("vask3d.cfg does not exist. Don't forget to set it up!"), std::string::npos);
    // The read itself already creates the file; the write at exit then fills it.
    EXPECT_TRUE(fs::exists(setupfilename));
    EXPECT_EQ(setuphandle, 0);
    EXPECT_EQ(gameoptions.executions, 1);
    EXPECT_STREQ(setupplayername, "XVASK");
    EXPECT_STREQ(combatmacros[9], "AARRRGHHHHH!!!");
    EXPECT_EQ(controllertype, 1);
    EXPECT_EQ(mousebuttonfuncs[0], -1);
    const int32_t order[] = {3, 4, 5, 7, 9, 8, 6, 0, 2, 1};
    for (int i = 0; i < 10; i++) EXPECT_EQ(gameoptions.weaponchoice[i], order[i]);
    // default bindings, key names ignoring case ("KPad6"), the tabs of MedKit naming no key
    EXPECT_EQ(keymap[GF_MOVE_FORWARD].key1, 0x5A);
    EXPECT_EQ(keymap[GF_MOVE_FORWARD].key2, 0x48);
    EXPECT_EQ(keymap[GF_TURN_RIGHT].key2, 0x4D);
    EXPECT_EQ(keymap[GF_MEDKIT].key1, 0x32);
    EXPECT_EQ(keymap[GF_MEDKIT].key2, 0);
    EXPECT_EQ(keymap[GF_CONSOLE].key1, 0x29);
    EXPECT_EQ(keymap[GF_CONSOLE].bound, 1);

    CONFIG_WriteSetup();
    std::string text = file();
    // The comparison below is strict, so even the first section must not stand at offset 0. This
    // agrees with the newline expected before "[Screen Setup]" further down.
    size_t at = 0;
    for (const char* section : {"[Screen Setup]", "[Sound Setup]", "[Misc]", "[Controls]", "[KeyDefinitions]",
                                "[Comm Setup]"}) {
        size_t next = text.find(section);
        // Stops the test here, because a missing section would put npos into `at` and make the
        // following sections look out of order.
        ASSERT_NE(next, std::string::npos) << section << "\n" << text;
        EXPECT_GT(next, at) << section << " out of order";
        at = next;
    }
    // The first text spans several lines and so also fixes the order of the keys within the
    // section. WeaponChoice9 = 1 is the last entry of `order` above. "CommbatMacro" is the key's
    // spelling in the file and must stay so.
    for (const char* line : {"\n[Screen Setup]\nShadows = 1\nPassword = \"\"\nDetail = 1\n", "ScreenWidth = 640\n",
                             "Executions = 1\n", "MouseButton6 = \"\"\n", "Move_Forward = \"Up\" \"Kpad8\"\n",
                             "Turn_Right = \"Right\" \"Kpad6\"\n", "MedKit = \"M\" \"\"\n", "Console = \"`\" \"\"\n",
                             "WeaponChoice9 = 1\n", "CommbatMacro#9 = \"AARRRGHHHHH!!!\"\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(setuphandle, -1);
    EXPECT_EQ(cfgopencount, 0);
}

TEST_F(Config, EveryKeyReadsBackTheSameAfterAWrite) {
    read(full_setup_file_text());
    // a few values, to see that the file was taken at all
    EXPECT_EQ(gameoptions.detail, 0);
    EXPECT_EQ(controllertype, 7);
    EXPECT_EQ(joystickenabled, 1);
    EXPECT_EQ(fxdevice, 13);
    EXPECT_STREQ(setupplayername, "Ralf Smith");
    EXPECT_EQ(mousebuttonfuncs[0], GF_FIRE);
    EXPECT_EQ(joyaxiskinds[2], JOYAXIS_MOVING);
    EXPECT_EQ(joyaxiskinds[4], JOYAXIS_TURNING);
    EXPECT_EQ(joyaxiskinds[5], JOYAXIS_NONE);
    // 2.25 and 0.25 have exact binary forms, so comparing the floats for equality is sound.
    EXPECT_EQ(joyaxisscales[2], 2.25f);
    EXPECT_EQ(joyaxisscales[0], 0.25f);
    EXPECT_EQ(keymap[GF_MOVE_FORWARD].key1, 0x11);
    EXPECT_EQ(keymap[GF_FIRE].key1, 0);
    EXPECT_EQ(gameoptions.executions, 42);
    EXPECT_TRUE(lock_password_is_digest(lockpassword));
    // Taken before the write, as the text that the second read has to reproduce.
    std::string first = setup_settings_text();

    CONFIG_WriteSetup();
    EXPECT_EQ(file().find("secret"), std::string::npos) << "the password is kept as its digest only";
    fresh_program();
    CONFIG_ReadSetup();
    EXPECT_EQ(gameoptions.executions, 43);
    // Every read counts Executions up by one: the 42 that was written came back as 43. It is set
    // back so that the comparison covers all the other settings.
    gameoptions.executions = 42;
    EXPECT_EQ(setup_settings_text(), first);
}

TEST_F(Config, RulesAppliedAfterReading) {
    // One setup text with the state before it and the checks after it. `before` may be left empty;
    // `check` is called without a test and must be given.
    struct rulecase {
        const char* name;
        std::string text;
        std::function<void()> before;   // state the command line or the program left
        std::function<void()> check;
    };
    // `before` also sets what fresh_program leaves alone. Both NetTimeout cases put
    // enetpeertimeout back to its default, or the 90000 of the first would still stand in the
    // second.
    const rulecase cases[] = {
        {"MaxFPS 5 gives 15", "[Screen Setup]\nMaxFPS = 5\n", [] { framedeadline = 9; },
         [] {
             // A positive MaxFPS is brought into 15..1000, so 5 gives 15 and 5000 gives 1000,
             // while 0 and -1 both give 0. Taking a new value also clears the running frame
             // deadline, here from 9 to 0.
             EXPECT_EQ(maxfps, 15);
             EXPECT_EQ(framedeadline, 0);
         }},
        {"MaxFPS 0", "[Screen Setup]\nMaxFPS = 0\n", [] { maxfps = 60; }, [] { EXPECT_EQ(maxfps, 0); }},
        {"MaxFPS -1", "[Screen Setup]\nMaxFPS = -1\n", [] { maxfps = 60; }, [] { EXPECT_EQ(maxfps, 0); }},
        {"MaxFPS 5000", "[Screen Setup]\nMaxFPS = 5000\n", {}, [] { EXPECT_EQ(maxfps, 1000); }},
        {"MaxFPS of another kind counts as 0", "[Screen Setup]\nMaxFPS = 0x3C\n", [] { maxfps = 60; },
         [] { EXPECT_EQ(maxfps, 0); }},
        {"MaxFPS missing", "[Screen Setup]\n", [] { maxfps = 77, framedeadline = 5; },
         [] {
             // Without the key neither the limit nor the deadline is touched, so a limit set
             // earlier survives the read.
             EXPECT_EQ(maxfps, 77);
             EXPECT_EQ(framedeadline, 5);
         }},
        {"AutoAim 0", "[Misc]\nAutoAim = 0\n", {}, [] { EXPECT_EQ(gameoptions.autoaimmode, 2); }},
        {"AutoAim 3", "[Misc]\nAutoAim = 3\n", {}, [] { EXPECT_EQ(gameoptions.autoaimmode, 2); }},
        {"AutoAim 1", "[Misc]\nAutoAim = 1\n", {}, [] { EXPECT_EQ(gameoptions.autoaimmode, 1); }},
        {"FXDevice 0", "[Sound Setup]\nFXDevice = 0\n", {}, [] { EXPECT_EQ(fxdevice, 8); }},
        {"FXDevice 13", "[Sound Setup]\nFXDevice = 13\n", {}, [] { EXPECT_EQ(fxdevice, 13); }},
        {"ShowFPS 3", "[Screen Setup]\nShowFPS = 3\n", {}, [] { EXPECT_EQ(gameoptions.showfps, 1); }},
        {"sensitivities out of range",
         "[Controls]\nMouseSensitivity_X_Quorin = 65\nMouseSensitivity_Y_Quorin = -1\n", {},
         [] {
             // Values out of range are replaced by a fixed value for each axis instead of being
             // moved to the nearest limit: 65 gives 4 and -1 gives 8.
             EXPECT_EQ(mousesensitivityx, 4);
             EXPECT_EQ(mousesensitivityy, 8);
         }},
        {"numbers in hexadecimal or float are not taken", "[Screen Setup]\nShadows = 0x0\nTilt = 0f\n", {},
         [] {
             // The file asks for 0 in both keys, so the 1 found here shows that the defaults
             // stayed.
             EXPECT_EQ(gameoptions.shadows, 1);
             EXPECT_EQ(gameoptions.tilt, 1);
         }},
        {"Detail used as a shift is refused outside 0..1", "[Screen Setup]\nDetail = 5\n", {},
         [] {
             EXPECT_EQ(gameoptions.detail, 1);
             EXPECT_NE(logtext.find("Detail = 5 is out of range (0..1), 1 is used"), std::string::npos);
         }},
        {"a weapon choice outside 0..9 is refused", "[Misc]\nWeaponChoice3 = 12\nWeaponChoice4 = 0\n", {},
         [] {
             // 12 is refused and slot 3 keeps its default, 7. The 0 in slot 4 is a valid choice,
             // although 0 is also what a cleared slot holds.
             EXPECT_EQ(gameoptions.weaponchoice[3], 7);
             EXPECT_EQ(gameoptions.weaponchoice[4], 0);
         }},
        {"the order of the command line wins", "[Misc]\nWeaponChoice0 = 9\n",
         [] { gameoptions.weaponchoice[0] = 1, gameoptions.weaponchoice[1] = 2; },
         [] { EXPECT_EQ(gameoptions.weaponchoice[0], 1); }},
        {"Executions does not overflow", "[Misc]\nExecutions = 2147483647\n", {},
         [] { EXPECT_EQ(gameoptions.executions, INT32_MAX); }},
        {"gamepad: buttons 0..6 bind mouse buttons, 7..31 nothing",
         "[Controls]\nControllerType = 4\nJoystickButton3 = \"Fire\"\nJoystickButton9 = \"Jump\"\n"
         "GamePadDigitalAxes1_0 = \"Look_Up\"\n",
         {},
         [] {
             // With this controller type JoystickButton3 lands in the mouse button table, and the
             // joystick table stays empty even for button 9.
             EXPECT_EQ(mousebuttonfuncs[3], GF_FIRE);
             for (int32_t f : joybuttonfuncs) EXPECT_EQ(f, -1);
             EXPECT_EQ(digitalaxisfuncs[1][0], GF_LOOK_UP);
         }},
        {"joystick scales: missing, 0.0, decimal and not a number give 1.0",
         "[Controls]\nControllerType = 2\nJoystickAnalogScale1 = 0.0f\nJoystickAnalogScale2 = 3\n"
         "JoystickAnalogScale3 = nanf\nJoystickAnalogScale4 = -0.5f\nJoystickAnalogDeadzone4 = 900\n"
         "JoystickHat5_7 = \"jetpack\"\nJoystickButton31 = \"Open\"\n",
         {},
         [] {
             EXPECT_EQ(joystickenabled, 1);
             // Axis 0 has no key, 1 is 0.0f, 2 is the decimal 3 and 3 is not a number; all four
             // end at 1.0. The negative scale of axis 4 is valid and kept.
             for (int a = 0; a < 4; a++) EXPECT_EQ(joyaxisscales[a], 1.0f) << a;
             EXPECT_EQ(joyaxisscales[4], -0.5f);
             EXPECT_EQ(joyaxisdeadzones[4], 900);
             EXPECT_EQ(joyhatfuncs[5][7], GF_JETPACK);
             EXPECT_EQ(joybuttonfuncs[31], GF_OPEN);
             EXPECT_EQ(mousebuttonfuncs[0], -1);
         }},
        {"mouse functions by name ignoring case", "[Controls]\nMouseButton0 = \"fire\"\nMouseButton1 = \"NoSuch\"\n"
         "MouseButton2 = 3\nMouseDigitalAxes0_1 = \"TURN_RIGHT\"\n",
         {},
         [] {
             EXPECT_EQ(mousebuttonfuncs[0], GF_FIRE);
             EXPECT_EQ(mousebuttonfuncs[1], -1);
             // A plain number is not taken as a function's index; only a quoted name binds.
             EXPECT_EQ(mousebuttonfuncs[2], -1);
             EXPECT_EQ(digitalaxisfuncs[0][1], GF_TURN_RIGHT);
         }},
        {"NetTimeout reaches the network transport in milliseconds", "[Comm Setup]\nNetTimeout = 90\n",
         [] { enetpeertimeout = ENET_DEFAULT_PEER_TIMEOUT_MS; }, [] { EXPECT_EQ(enetpeertimeout, 90000); }},
        {"NetTimeout below ENet's own is refused", "[Comm Setup]\nNetTimeout = 2\n",
         [] { enetpeertimeout = ENET_DEFAULT_PEER_TIMEOUT_MS; },
         [] { EXPECT_EQ(enetpeertimeout, ENET_DEFAULT_PEER_TIMEOUT_MS); }},
        {"texts longer than their room are cut", "[Comm Setup]\nCommbatMacro#0 = \"" + std::string(60, 'm') + "\"\n",
         {}, [] { EXPECT_EQ(std::string(combatmacros[0]), std::string(39, 'm')); }},
    };
    for (const rulecase& c : cases) {
        SCOPED_TRACE(c.name);
        // The order matters: `before` has to follow the reset, or its values would be wiped, and
        // precede the read that is meant to meet them.
        fresh_program();
        logtext.clear();
        if (c.before) c.before();
        put(c.text);
        CONFIG_ReadSetup();
        c.check();
    }
}

TEST_F(Config, NumbersOfAnotherKindAreReplacedByDecimals) {
    read("[Screen Setup]\nShadows = 0x0\nTilt = 2.5f\n");
    CONFIG_WriteSetup();
    std::string text = file();
    // The write puts out the value in use, not the text that was refused, so 0x0 becomes the
    // default 1.
    EXPECT_NE(text.find("Shadows = 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Tilt = 1\n"), std::string::npos) << text;
}

TEST_F(Config, KeyDefinitions) {
    read("[KeyDefinitions]\n"
         "Fire = \"Escape\" \"Escape\"\n"        // only the first Escape is refused
         "Open = \"Space\" \"Escape\"\n"
         "Jump = \"Space\"\n"                    // a single text: no keys
         "Crouch = 5\n"                          // a number: no keys
         "move_forward = \"kpad8\" \"UP\"\n"     // names ignoring case
         "Strafe = \"NoKey\" \"Z\"\n"
         "No_Function = \"Q\" \"E\"\n");
    // Only the first Escape in a line is dropped, wherever it stands. Fire loses key1 and keeps
    // Escape (0x01) as key2; Open, with Space first, loses its key2.
    EXPECT_EQ(keymap[GF_FIRE].key1, 0);
    EXPECT_EQ(keymap[GF_FIRE].key2, 0x01);
    EXPECT_EQ(keymap[GF_FIRE].bound, 1);
    EXPECT_EQ(keymap[GF_OPEN].key1, 0x39);
    EXPECT_EQ(keymap[GF_OPEN].key2, 0);
    EXPECT_NE(logtext.find("Discarding ESCAPE key for function : Fire\n"), std::string::npos);
    EXPECT_EQ(keymap[GF_JUMP].bound, 0);
    EXPECT_EQ(keymap[GF_CROUCH].bound, 0);
    EXPECT_EQ(keymap[GF_MOVE_FORWARD].key1, 0x48);
    EXPECT_EQ(keymap[GF_MOVE_FORWARD].key2, 0x5A);
    // An unknown key name leaves its own slot at 0; the second key is not moved up to fill it.
    EXPECT_EQ(keymap[GF_STRAFE].key1, 0);
    EXPECT_EQ(keymap[GF_STRAFE].key2, 0x2C);
    EXPECT_EQ(keymap[GF_TURN_LEFT].key1, 0x6B);   // not named in the file: the default
    CONFIG_WriteSetup();
    std::string text = file();
    EXPECT_NE(text.find("Jump = \"\" \"\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Crouch = \"\" \"\"\n"), std::string::npos);
    EXPECT_NE(text.find("No_Function = \"Q\" \"E\"\n"), std::string::npos);   // kept as it stood
}

TEST_F(Config, NameAndMapOptions) {
    // `args` does not own its strings' array. That array lives as long as `cases` because the list
    // is initialised in place; copying these records into a container would leave it dangling.
    struct optioncase {
        std::initializer_list<const char*> args;
        const char* name;
        const char* map;
    };
    // Option names ignore case and the first occurrence wins, so "-NAME Ann" beats "-name Cy". An
    // option without a value is ignored. A map name without a dot gets ".map"; "a.b" stays as it
    // is.
    const optioncase cases[] = {
        {{"-name", "Bob"}, "Bob", ""},
        {{"/l2", "-NAME", "Ann", "-name", "Cy"}, "Ann", ""},
        {{"-name"}, "FromFile", ""},
        {{"-map", "foo"}, "FromFile", "foo.map"},
        {{"-MAP", "a.b", "-map", "c"}, "FromFile", "a.b"},
        {{"-map"}, "FromFile", ""},
    };
    for (const optioncase& c : cases) {
        arguments(c.args);
        read("[Comm Setup]\nPlayerName = \"FromFile\"\n");
        EXPECT_STREQ(setupplayername, c.name);
        // fresh_program does not clear usermapname, so the last case, coming after "a.b", also
        // shows that an old map name does not linger.
        EXPECT_STREQ(usermapname, c.map);
        if (c.map[0]) {
            EXPECT_NE(logtext.find(std::string("Using level: '") + c.map + "'.\n"), std::string::npos);
        }
    }
    std::string longmap(200, 'm');
    arguments({"-map", longmap.c_str()});
    read("");
    EXPECT_STREQ(usermapname, "");
    EXPECT_NE(logtext.find("is too long"), std::string::npos);
}

TEST_F(Config, PasswordDigest) {
    read("[Screen Setup]\nPassword = \"secret\"\n");
    EXPECT_TRUE(lock_password_is_digest(lockpassword)) << lockpassword;
    EXPECT_TRUE(lock_password_matches("SECRET", lockpassword));
    EXPECT_TRUE(lock_password_matches("secret", lockpassword));
    EXPECT_FALSE(lock_password_matches("SECRE", lockpassword));
    EXPECT_FALSE(lock_password_matches("", lockpassword));
    // Copied, because the next read overwrites `lockpassword`.
    std::string digest = lockpassword;
    // a digest is kept as it stands; the salt differs from one digest to the next
    read("[Screen Setup]\nPassword = \"" + digest + "\"\n");
    EXPECT_EQ(std::string(lockpassword), digest);
    char other[LOCKPASSWORDLEN];
    // The same password in capitals gives a different text because of the salt, yet it still
    // matches "secret" below.
    lock_password_digest("SECRET", other, sizeof other);
    EXPECT_NE(std::string(other), digest);
    EXPECT_TRUE(lock_password_matches("secret", other));
    // no password
    read("");
    EXPECT_STREQ(lockpassword, "");
    EXPECT_TRUE(lock_password_matches("", lockpassword));
    EXPECT_FALSE(lock_password_matches("X", lockpassword));
    // the digest itself: SHA-256 of "abc"
    uint8_t h[32];
    sha256(reinterpret_cast<const uint8_t*>("abc"), 3, h);
    EXPECT_EQ(h[0], 0xba);
    EXPECT_EQ(h[31], 0xad);
}

TEST_F(Config, FailedWritesAreLoggedAndLoseNothing) {
    read("[Misc]\nRunMode = 0\n");
    fs::remove_all(dir);   // the folder is gone at exit
    CONFIG_WriteSetup();
    EXPECT_NE(logtext.find("Could not write the setup file"), std::string::npos) << logtext;

    // a file that could not be read at start-up is not written
    fresh_program();
    logtext.clear();
    snprintf(setupfilename, sizeof setupfilename, "%s", (dir / "none" / "vask3d.cfg").c_str());
    CONFIG_ReadSetup();
    EXPECT_EQ(setuphandle, -1);
    // The read at the top of this test left runmode at 0, so 1 shows that defaults are applied
    // even when no file can be read or created.
    EXPECT_EQ(gameoptions.runmode, 1);
    CONFIG_WriteSetup();
    EXPECT_NE(logtext.find("the settings are not saved"), std::string::npos) << logtext;
    EXPECT_FALSE(fs::exists(dir / "none"));

    // a read-only file is left as the player made it; the write is logged.
    // Root may write any file, so as root the run drops to an ordinary user.
    fs::create_directories(dir);
    // Anyone may write in the folder, so the file's own read-only mode is the only thing that can
    // hold the child's write back.
    fs::permissions(dir, fs::perms::all);
    snprintf(setupfilename, sizeof setupfilename, "%s", (dir / "vask3d.cfg").c_str());
    read("[Misc]\nRunMode = 0\n");
    const std::string before = file();
    fs::permissions(setupfilename, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    logtext.clear();
    // Dropping root cannot be undone, so it happens in a child and the parent keeps its rights.
    // The child's log and globals are its own copies, which is why the child checks the log itself
    // and reports by exit code.
    const pid_t child = fork();
    if (child == 0) {
        // The group goes first, since after setuid the process may no longer change it. _exit
        // leaves without running the test program's exit handlers a second time.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        CONFIG_WriteSetup();
        _exit(file() != before ? 1 : logtext.find("is not writable") == std::string::npos ? 2 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The printed status is the raw wait status: on Linux exit code 1 shows as 256 and 2 as 512.
    // Code 3 means the change of user failed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "1 replaced, 2 not logged: " << status;
    EXPECT_EQ(file(), before);
    // The mode is checked as well, because a file rewritten with equal contents would pass the
    // comparison above.
    EXPECT_EQ(fs::status(setupfilename).permissions() & fs::perms::owner_write, fs::perms::none);
    fs::permissions(setupfilename, fs::perms::owner_write, fs::perm_options::add);

    // nothing at all before the file was read
    fresh_program();
    logtext.clear();
    // The handle is -1 here just as after the failed read above, but no read was tried, so the
    // write has to stay silent instead of logging that nothing is saved.
    CONFIG_WriteSetup();
    EXPECT_EQ(logtext, "");
}
