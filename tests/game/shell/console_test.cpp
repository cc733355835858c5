// The console as tables: command lines against what they print and change,
// the "level" validity table, the tic-timing refusals, and the window's keys
// (typing, Enter, history, Escape, scrolling) from typed keys; the output
// list's cap and "startup.cfg".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "config/config.h"
#include "engine_hooks.h"
#include "game/shell/shell_keys.h"
#include "hud/hud_hooks.h"
#include "multivoc.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "player/player.h"
#include "sdl_driver.h"
#include "shell/cheats.h"
#include "shell/console.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "timer.h"

using namespace shellkeys;

namespace {
// Holds everything the log hook has received since the last clear. It sits at namespace scope
// because the hook lambda captures nothing and can only reach globals.
std::string logged;

// Each logged text goes two ways: into `logged` for exact comparison, and on to console_log_text,
// so a test can check both the printed text and the console's own output list.
void capture() {
    engine_hooks h{};
    h.log = [](const char* t) {
        logged += t;
        console_log_text(t);
    };
    engine_set_hooks(h);
}

// The console, player and timing state are all globals, so the fixture gives each test the same
// start and puts back the settings that command lines change.
class Console : public ::testing::Test {
protected:
    void SetUp() override {
        // This runs before each test, so registration repeats within one process, and the
        // "cmdlist" check still expects each name once.
        console_register_commands();
        console_clear_output();
        console_free_history();
        capture();
        // Comes after the hook is installed, so that nothing printed during setup can reach a
        // test's first comparison.
        logged.clear();
        consoleopen = 0;
        consoleinput[0] = 0;
        net_reset_single_player();
        gameoptions.gameplayercount = 1;
        // A plain assignment, not an OR: it also drops a MODE_RESTART or MODE_TYPING left by an
        // earlier test.
        playertab[0].modebits = MODE_LEVELRUNNING;
        tickrate = 120;
        ticksperframe = TICKSPERFRAME;
    }
    void TearDown() override {
        // The hook goes first, so nothing logged by the later resets is recorded. The frame rate
        // limit is not among the values restored here, so a test that changes it must put it back
        // itself.
        engine_reset_hooks();
        net_reset_single_player();
        tickrate = 120;
        ticksperframe = TICKSPERFRAME;
        cubicinterpolation = 0;
        transconsole = 1;
        debugsound = 0;
    }
};
}  // namespace

// The rows run in order and share state: "name" prints the BOB set two rows above it, and "vtrate"
// the 15 that "vtrate 5" was raised to. The timing rule is an integer division: 120 / 30 gives 4
// and 240 / 26 gives 9, while 120 / 121 and 25 / 26 give 0 and are refused with the old value
// kept. A new row must fit the state left by those before it.
TEST_F(Console, LinesPrintAndChangeWhatTheirCommandSays) {
    struct row {
        const char* line;
        const char* printed;   // whole log of the line
        // Runs after the text is compared. Some checks also put a timing value back, because later
        // rows expect 120 / 26 in their messages.
        std::function<void()> check;
    } const rows[] = {
        {"HELP LEVEL", "Change level: '\\level <episode> <level>'\n", nullptr},
        {"help", "Syntax: '\\help <command>'\n", nullptr},
        {"help nothing", "", nullptr},
        {"TransConsole", "transconsole 1\n", nullptr},
        {"transconsole 0", "", [] { EXPECT_EQ(transconsole, 0); }},
        {"transconsole 1\r\n", "", [] { EXPECT_EQ(transconsole, 1); }},
        {"enablecubic 1", "", [] { EXPECT_EQ(cubicinterpolation, 1); }},
        {"debugsound 3x", "", [] { EXPECT_EQ(debugsound, 3); }},
        {"debugsound x", "", [] { EXPECT_EQ(debugsound, 0); }},
        {"tickrate", "tickrate 120\n", nullptr},
        {"ticksperframe 30", "", [] { EXPECT_EQ(ticksperframe, 30); EXPECT_EQ(ticclockticks(), 4); ticksperframe = 26; }},
        {"ticksperframe 0", "Invalid value 0: tickrate / ticksperframe must stay 1 or more (now 120 / 26)\n",
         [] { EXPECT_EQ(ticksperframe, 26); }},
        {"ticksperframe 121", "Invalid value 121: tickrate / ticksperframe must stay 1 or more (now 120 / 26)\n",
         [] { EXPECT_EQ(ticksperframe, 26); }},
        {"tickrate 25", "Invalid value 25: tickrate / ticksperframe must stay 1 or more (now 120 / 26)\n",
         [] { EXPECT_EQ(tickrate, 120); }},
        {"tickrate -5", "Invalid value -5: tickrate / ticksperframe must stay 1 or more (now 120 / 26)\n", nullptr},
        {"tickrate 240", "", [] { EXPECT_EQ(ticclockticks(), 9); tickrate = 120; }},
        {"name BOB", "", [] { EXPECT_STREQ(playernames[0], "BOB"); }},
        {"name", "Current name: BOB\n", nullptr},
        {"name ABCDEFGHIJK", "User name must be 10 characters or less\n", [] { EXPECT_STREQ(playernames[0], "BOB"); }},
        {"vtrate 5", "Max FPS limit locked to 15 FPS\n", [] { EXPECT_EQ(maxfps, 15); }},
        {"vtrate", "Max FPS limit: 15 FPS. Usage: vtrate <fps> (0 = off)\n", nullptr},
        {"vtrate 12x", "Invalid value '12x'. Usage: vtrate <fps> (0 or off = disable, 15-1000)\n", nullptr},
        {"vtrate 99999999999", "Max FPS limit locked to 1000 FPS\n", nullptr},
        {"vtrate OFF", "Max FPS limit: OFF (disabled / unlimited)\n", [] { EXPECT_EQ(maxfps, 0); }},
        {"vtrate 0", "Max FPS limit: OFF (disabled / unlimited)\n", nullptr},
        {"listmididevices", "Could not find any MIDI device available\n", nullptr},
        {"selectmididevice", "Syntax: '\\selectmididevice <device ID>'\n", nullptr},
        {"selectmididevice 1", "Could not find any MIDI device available\n", nullptr},
        {"maxmidireverb 2", "Invalid value, the possible choices are:\n1 = enabled (default) or 0 = disabled\n", nullptr},
        {"level 1 2 3 4 5 6 7 8 9 10 11 12", "Syntax: '\\level <episode> <level>'\n", nullptr},
        {"nosuchcommand 1 2", "", nullptr},
        {"", "", nullptr},
        {"clear", "", [] { EXPECT_EQ(console_output_count(), 0); EXPECT_EQ(consoleoutput, nullptr); }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.line);
        logged.clear();
        console_execute_line(r.line);
        EXPECT_EQ(logged, r.printed);
        // Rows with nullptr hold an empty std::function, and calling one would throw.
        if (r.check) r.check();
    }
    logged.clear();
    console_execute_line("cmdlist");
    // The whole list is compared, order included, so a command that is added, removed or
    // registered in another place changes this text.
    EXPECT_EQ(logged,
              "Console commands list:\n\\enablecubic\n\\transconsole\n\\debugjoystick\n\\debugsound\n"
              "\\debugfileaccess\n\\tickrate\n\\ticksperframe\n\\quit\n\\clear\n\\name\n\\level\n\\playmusic\n"
              "\\maxmidireverb\n\\listmididevices\n\\selectmididevice\n\\help\n\\cmdlist\n\\vtrate\n");
    set_frame_rate_limit(0);
}

TEST_F(Console, TicTimingCannotChangeInANetworkGame) {
    netplayercount = 2;
    // Both values would pass the division rule alone (240 / 26 and 120 / 13 are each 9), so only
    // the network game can be the reason for the refusal.
    console_execute_line("tickrate 240");
    console_execute_line("ticksperframe 13");
    EXPECT_EQ(tickrate, 120);
    EXPECT_EQ(ticksperframe, 26);
    EXPECT_EQ(logged, "tickrate cannot change during a network game\nticksperframe cannot change during a network game\n");
}

// There are two kinds of refusal. A level past the end of an existing episode prints a message, as
// 1 9 and 2 12 do; an episode outside 1 to 4, or a level below 1, is refused silently.
TEST_F(Console, LevelCommandValidity) {
    struct row {
        // Numbers as typed, counted from 1. The game options count from 0, so "level 2 11" must
        // leave volume 1 and level 10.
        int e, l;
        bool taken;
        const char* printed;
    } const rows[] = {
        {1, 1, true, ""},  {1, 8, true, ""},   {1, 9, false, "Invalid level selection\n"},
        {2, 11, true, ""}, {4, 5, true, ""},   {2, 12, false, "Invalid level selection\n"},
        {0, 1, false, ""}, {5, 1, false, ""},  {1, 0, false, ""},
        {3, -2, false, ""},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.e << " " << r.l);
        gameoptions.gamevolume = gameoptions.gamelevel = 0;
        // Clears the MODE_RESTART that an accepted row leaves behind; without this the next
        // refused row would look accepted.
        playertab[0].modebits = MODE_LEVELRUNNING;
        logged.clear();
        char line[40];
        snprintf(line, sizeof line, "level %d %d", r.e, r.l);
        console_execute_line(line);
        EXPECT_EQ(logged, r.printed);
        // For "level 1 1" this bit is the only sign of success, since the chosen volume and level
        // are both 0, the same as the reset values.
        EXPECT_EQ((playertab[0].modebits & MODE_RESTART) != 0, r.taken);
        if (r.taken) {
            EXPECT_EQ(gameoptions.gamevolume, r.e - 1);
            EXPECT_EQ(gameoptions.menulevel, r.l - 1);
        }
    }
    // A player who is not the master of a network game cannot restart alone.
    netplayercount = 2;
    // The local player becomes number 1 in the chain 0, 1, end (-1). Player 0 heads the chain, so
    // the local player is not the master, and the restart bit is checked on playertab[1].
    myconnectindex = 1;
    playerlinkfirst = 0;
    playerlinknext[0] = 1;
    playerlinknext[1] = -1;
    playertab[1].modebits = MODE_LEVELRUNNING;
    gameoptions.gamelevel = 0;
    logged.clear();
    console_execute_line("level 2 3");
    EXPECT_EQ(logged, "Only the game's master can change the level\n");
    EXPECT_EQ(gameoptions.gamelevel, 0);
    EXPECT_EQ(playertab[1].modebits & MODE_RESTART, 0);
}

TEST_F(Console, OutputListIsCappedAndFollowsNewLines) {
    for (int i = 0; i < MAXCONSOLELINES + 500; i++) console_log("line %d\n", i);
    EXPECT_EQ(console_output_count(), MAXCONSOLELINES);
    EXPECT_EQ(consolescroll, consoleoutput);
    EXPECT_STREQ(consoleoutput->text, "line 1499\n");
    // scrolled back to the oldest line: the view keeps a live line as lines go
    consolelinerec* oldest = consoleoutput;
    while (oldest->older) oldest = oldest->older;
    EXPECT_STREQ(oldest->text, "line 500\n");
    consolescroll = oldest;
    console_log("one more\n");
    EXPECT_STREQ(consolescroll->text, "line 501\n");
    console_clear_output();
}

TEST_F(Console, StartupFileRunsEachLine) {
    auto dir = std::filesystem::temp_directory_path() / ("console_cfg_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the console reads it. The third line is 130 characters long, to run an overlong
    // line through the reader.
    std::ofstream(dir / "startup.cfg") << "transconsole 0\nenablecubic 1\n" << std::string(130, 'x') << "\n";
    console_run_startup_file((dir / "startup.cfg").c_str());
    EXPECT_EQ(transconsole, 0);
    EXPECT_EQ(cubicinterpolation, 1);
    // A file that does not exist must simply return; the settings were already checked above.
    console_run_startup_file((dir / "missing.cfg").c_str());
    std::filesystem::remove_all(dir);
}

namespace {
void frame() { console_handle_keys(); }
// The frame loop's order: cheat typing, then the overlays' console keys.
void game_frame() {
    // Cheat typing sees each key before the console does, so it has to leave the keys alone by
    // itself while the console is open.
    handle_cheat_typing();
    console_handle_keys();
}
// Presses one key per character and runs `each` for it. Letters must be lower case, because the
// key code is an offset from SDLK_a; the console shows them in upper case.
void type(const char* text, void (*each)() = frame) {
    for (const char* c = text; *c; c++)
        press(*c == ' '    ? SDLK_SPACE
              : *c == '/'  ? SDLK_SLASH
              : *c == '\\' ? SDLK_BACKSLASH
                           : SDLK_a + (*c - 'a'),
              each);
}
// The display reads the console's state; the console key is the one left of 1.
void console_keys_ready() {
    start_display();
    // Drops key state left by an earlier test, which would otherwise be handled in the first
    // frame.
    clear_keys();
    display_hooks dh{};
    dh.console_open = console_is_open;
    display_set_hooks(dh);
    input_bind_function_keys(GF_CONSOLE, 0x29, 0);
}
}  // namespace

// One long session in which each step builds on the last: the history, the output list and the
// scroll position carry over, so moving or removing a step changes what later ones expect.
TEST_F(Console, KeysTypeBrowseScrollAndClose) {
    console_keys_ready();

    press(SDLK_BACKQUOTE, frame);
    EXPECT_EQ(consoleopen, 1);
    EXPECT_EQ(gameoptions.gamepaused, 1);
    frame();   // the opening key left alone types nothing
    EXPECT_STREQ(consoleinput, "");

    type("help quit");
    EXPECT_STREQ(consoleinput, "HELP QUIT");
    logged.clear();
    press(SDLK_RETURN, frame);
    EXPECT_EQ(logged, "]HELP QUIT\nQuit game\n");
    EXPECT_STREQ(consoleinput, "");
    EXPECT_STREQ(consolelastline, "HELP QUIT");

    // a line whose first word is no command goes to the chat
    type("hello there");
    press(SDLK_KP_ENTER, frame);
    EXPECT_NE(playertab[0].modebits & MODE_TYPING, 0);
    // No chat code runs in this test to end the typing mode, so the bit is cleared by hand.
    playertab[0].modebits &= ~MODE_TYPING;

    // history: Up twice goes back two lines, Down forward again
    press(SDLK_UP, frame);
    EXPECT_STREQ(consoleinput, "HELLO THERE");
    press(SDLK_UP, frame);
    EXPECT_STREQ(consoleinput, "HELP QUIT");
    // A third Up has nothing older to show and stays on the oldest line.
    press(SDLK_UP, frame);
    EXPECT_STREQ(consoleinput, "HELP QUIT");
    press(SDLK_DOWN, frame);
    EXPECT_STREQ(consoleinput, "HELLO THERE");
    press(SDLK_BACKSPACE, frame);
    EXPECT_STREQ(consoleinput, "HELLO THER");

    // the line holds 30 characters, and the chat's copy keeps its terminator
    type("abcdefghijklmnopqrstuvwxyzabcdefgh");
    EXPECT_EQ(strlen(consoleinput), 30u);
    press(SDLK_RETURN, frame);
    EXPECT_EQ(strlen(consolelastline), 30u);
    playertab[0].modebits &= ~MODE_TYPING;

    // scrolling: one line, a page with Shift, the oldest, the newest
    for (int i = 0; i < 40; i++) console_log("row %d\n", i);
    consolepagelines = 9;
    press(SDLK_PAGEUP, frame);
    EXPECT_STREQ(consolescroll->text, "row 38\n");
    // Shift is pushed and pumped on its own, so it is already down when the page key arrives. With
    // consolepagelines at 9 the view moves ten lines, from row 38 to row 28.
    push_key(SDLK_LSHIFT, true);
    pump_sdl_events();
    press(SDLK_PAGEUP, frame);
    push_key(SDLK_LSHIFT, false);
    pump_sdl_events();
    EXPECT_STREQ(consolescroll->text, "row 28\n");
    console_log("new line\n");   // scrolled back: the view stays
    EXPECT_STREQ(consolescroll->text, "row 28\n");
    press(SDLK_PAGEDOWN, frame);
    EXPECT_STREQ(consolescroll->text, "row 29\n");
    press(SDLK_HOME, frame);
    EXPECT_EQ(consolescroll->older, nullptr);
    press(SDLK_END, frame);
    EXPECT_EQ(consolescroll, consoleoutput);

    // a slash or a backslash before the command word: the line is echoed whole
    type("/help quit");
    logged.clear();
    press(SDLK_RETURN, frame);
    EXPECT_EQ(logged, "]/HELP QUIT\nQuit game\n");
    type("\\clear");
    press(SDLK_RETURN, frame);
    // The count is 0 even though the entered line is echoed, so the echo is cleared along with the
    // rest.
    EXPECT_EQ(console_output_count(), 0);

    // Escape clears a typed line first, then closes
    type("ab");
    press(SDLK_ESCAPE, frame);
    EXPECT_STREQ(consoleinput, "");
    EXPECT_EQ(consoleopen, 1);
    press(SDLK_ESCAPE, frame);
    EXPECT_EQ(consoleopen, 0);
    EXPECT_EQ(gameoptions.gamepaused, 0);
    // Five lines were entered: HELP QUIT, HELLO THERE, the 30-character line, /HELP QUIT and
    // \CLEAR. The "AB" wiped by Escape was never entered and does not count.
    EXPECT_EQ(console_history_count(), 5);
    // The fixture's TearDown resets only the engine hooks, so the display hooks must be dropped
    // here.
    display_reset_hooks();
}

// The open console takes the keys: the cheat prefix typed into a line (the
// command "vtrate", or a V and later a T) must not start a cheat that eats
// the rest of the line.
TEST_F(Console, CheatPrefixLettersTypeIntoTheOpenConsole) {
    console_keys_ready();
    gameoptions.demomode = 0;
    gameoptions.skill = 2;
    playertab[0].cheatstate = 0;
    press(SDLK_BACKQUOTE, game_frame);
    ASSERT_EQ(consoleopen, 1);
    game_frame();
    // Each key goes through both handlers in the frame loop's order. If the cheat code took the V
    // and T as its prefix, letters would be missing from the input line.
    type("vtrate", game_frame);
    EXPECT_STREQ(consoleinput, "VTRATE");
    type(" level quit", game_frame);
    EXPECT_STREQ(consoleinput, "VTRATE LEVEL QUIT");
    EXPECT_EQ(playertab[0].cheatstate, 0);
    // The first Escape only clears the typed line; the second closes the console.
    press(SDLK_ESCAPE, game_frame);
    press(SDLK_ESCAPE, game_frame);
    EXPECT_EQ(consoleopen, 0);
    display_reset_hooks();
}
