// The command line: every switch with its effect, and the help page. Called
// once by program entry (parse_command_line) and by the "/?" test before it
// (print_command_line_help). A switch that names a file or a number refuses a
// value it cannot hold whole, so a cut name never opens another file.
#include "shell/commandline.h"

#include <strings.h>

#include <cctype>
#include <iterator>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cache1d.h"
#include "engine_hooks.h"
#include "platform/platform.h"
#include "shell/gameoptions.h"
#include "shell/program.h"

namespace {

// Turns the program's arguments into start options, kept in gameoptions and a few globals that the
// rest of the program reads. parse_command_line first resets the options it owns, then takes the
// arguments from left to right, so a later switch overrides an earlier one. Whole-word switches
// are tested before the one-letter ones, which go to slash_switch and its helpers. A wrong switch
// ends the program through help_and_exit, and a refused file name through a fatal error. Since /g
// and /x build their paths from gamedir at once, -game_dir has to stand before them.
const char* const helplines[] = {
    " ?, /?         This help message",
    " /l##          Level (1-11)",
    " /v#           Volume (1-4)",
    " /s#           Skill (1-4)",
    " /r            Record demo",
    " /dFILE        Start to play demo FILE",
    " /m            No monsters",
    " /ns           No sound",
    " /nm           No music",
    " /t#           Respawn, 1 = Monsters, 2 = Items, 3 = Inventory, x = All",
    " /c#           MP mode, 1 = VaskMatch(spawn), 2 = Coop, 3 = Vaskmatch(no spawn)",
    " /y#           Max Frag Limit (Vaskmatch only, e.g. /y10)",
    " /q#           Fake multiplayer (2-8 players)",
    " /a            Use player AI (fake multiplayer only)",
    " /i#           Network mode (1/0) (multiplayer only) (default == 1)",
    " /f#           Send fewer packets (1, 2, 4) (multiplayer only)",
    " /gFILE, /g... Use multiple group files (must be last on command line)",
    " /xFILE        Compile FILE (default GAME.CON)",
    " /u#########   User's favorite weapon order (default: 3425689071)",
    " /#            Load and run a game (slot 0-9)",
    " /z            Skip memory check",
    " -map FILE     Use a map FILE",
    " -name NAME    Foward NAME",
    " -net          Net mode game",
};
static_assert(std::size(helplines) == 24);

// Kept from parse_command_line so that a switch handler deep in the parsing can print the help
// page without being handed argv.
char** helpargv = nullptr;

// The help page, then the end: status 0 when the player asked for it, 1 when
// a switch was wrong.
[[noreturn]] void help_and_exit(bool error) {
    print_command_line_help(helpargv);
    // Has to be set before the next call, which does not return.
    if (error) quitexitcode = 1;
    fatal_error_exit(0, "%s", "");
}

bool word_is(const char* arg, const char* word) { return strcasecmp(arg, word) == 0; }

// Copies `text` into a buffer of `size` bytes; false when it does not fit.
bool copy_whole(char* out, size_t size, const char* text) {
    // snprintf returns the length the whole text needs, without the terminator. With 4 bytes,
    // "abc" gives 3 and fits, while "abcd" gives 4 and is refused, though out then holds the cut
    // text.
    int n = snprintf(out, size, "%s", text);
    return n >= 0 && size_t(n) < size;
}

// "-y N", "-yN", "/y N", "/yN": the frag limit. Returns the arguments used.
int frag_limit(int argc, char** argv, int i) {
    const char* arg = argv[i];
    const char* text = arg + 2;
    int used = 1;
    if (*text == 0) {
        // With nothing after the letter, the next argument is the value. It counts as used even if
        // it is refused below, so it is not read again as a switch.
        text = i + 1 < argc ? argv[i + 1] : "";
        if (i + 1 < argc) used = 2;
    }
    char* end = nullptr;
    // strtol reports overflow through errno but does not clear it on success, so an old ERANGE
    // would refuse a good number.
    errno = 0;
    long v = *text ? strtol(text, &end, 10) : 0;
    // The empty test comes first because end is still null when strtol was not called. Trailing
    // characters are refused too, so "10x" is not taken as 10.
    if (*text == 0 || *end != 0 || errno == ERANGE || v < 1) {
        console_log("Invalid %cy frag limit '%s' (must be >= 1).\n", arg[0], text);
        return used;
    }
    // Too large a limit is lowered, not refused: 20000 becomes 9999.
    fraglimit = (int32_t)(v > MAXFRAGLIMIT ? MAXFRAGLIMIT : v);
    console_log("Max Frag Limit set to %d (Vaskmatch only).\n", (int)fraglimit);
    return used;
}

// Adds ".grp" when the text has no dot anywhere: "maps" with the game folder "mods" opens
// "mods/maps.grp". A group that cannot be loaded is just logged and the start goes on, but a name
// too long to hold ends the program.
void extra_group_file(const char* file) {
    char name[STARTFILENAMELEN];
    const char* ext = strchr(file, '.') ? "" : ".grp";
    int n = gamedir[0] ? snprintf(name, sizeof name, "%s/%s%s", gamedir, file, ext)
                       : snprintf(name, sizeof name, "%s%s", file, ext);
    if (n < 0 || size_t(n) >= sizeof name)
        fatal_code0_as_error("Group file name too long (%d characters max): %s\n", STARTFILENAMELEN - 1, file);
    if (load_group_file(name) < 0) console_log("Could not find group file %s.\n", name);
}

// Unlike a group file, the script gets no default extension, and a missing one ends the program.
// scriptfilename changes only after both checks have passed.
void script_file(const char* file) {
    char name[STARTFILENAMELEN];
    int n = gamedir[0] ? snprintf(name, sizeof name, "%s/%s", gamedir, file) : snprintf(name, sizeof name, "%s", file);
    if (n < 0 || size_t(n) >= sizeof name)
        fatal_code0_as_error("Con file name too long (%d characters max): %s\n", STARTFILENAMELEN - 1, file);
    if (!file_is_accessible(name)) fatal_code0_as_error("Could not find con file '%s'.\n", name);
    snprintf(scriptfilename, sizeof scriptfilename, "%s", name);
    console_log("Using con file: '%s'\n", scriptfilename);
}

// The game folder is not put in front of the name, and whether the file exists is not checked
// here.
void demo_file(const char* file) {
    if (*file == 0) help_and_exit(true);
    char name[STARTFILENAMELEN];
    int n = snprintf(name, sizeof name, "%s%s", file, strchr(file, '.') ? "" : ".dmo");
    if (n < 0 || size_t(n) >= sizeof name)
        fatal_code0_as_error("Demo file name too long (%d characters max): %s\n", STARTFILENAMELEN - 1, file);
    snprintf(demofilename, sizeof demofilename, "%s", name);
    console_log("Play demo %s.\n", demofilename);
}

void fake_multiplayer(const char* text) {
    bool digits = false;
    int32_t n = read_decimal(text, &digits);
    // Without digits the count is 1. Otherwise the remainder by 17 keeps 1 to 16 as they are and
    // wraps larger numbers: 20 gives 3, while 17 gives 0 and is refused below.
    int32_t count = digits ? n % 17 : 1;
    // 0 players would divide the demo blocks by zero; a negative count sizes
    // the player list below nothing.
    if (count < 1 || count > MAXFAKEPLAYERS)
        fatal_code0_as_error("Invalid /q player count '%s' (must be 1 to %d).\n", text, MAXFAKEPLAYERS);
    console_log("Fake multiplayer mode.\n");
    gameoptionsrec& o = gameoptions;
    o.gameplayercount = o.fakeplayercount = count;
    // Both the current and the selected copies are written, so the two agree from the start.
    o.matchmode = o.matchmodesel = 0;
    o.markers = o.markerssel = 1;
    o.monsterrespawn = o.itemrespawn = o.inventoryrespawn = 1;
    o.activemonsterrespawn = o.activeitemrespawn = o.activeinventoryrespawn = 1;
}

void weapon_order(const char* digits) {
    // Without a leading digit the order already in gameoptions is kept.
    if (*digits < '0' || *digits > '9') {
        console_log("Using default weapon orders.\n");
        return;
    }
    console_log("Using favorite weapon order(s).\n");
    int i = 0;
    for (; i < MAXWEAPONCHOICE && digits[i] >= '0' && digits[i] <= '9'; i++)
        gameoptions.weaponchoice[i] = digits[i] - '0';
    // A short list is padded with 2 and its last slot set to 1: "34" gives 3, 4, then 2 up to the
    // last slot, then 1. A list that fills every slot is left alone, and digits beyond it are
    // ignored.
    for (; i < MAXWEAPONCHOICE - 1; i++) gameoptions.weaponchoice[i] = 2;
    if (i < MAXWEAPONCHOICE) gameoptions.weaponchoice[MAXWEAPONCHOICE - 1] = 1;
}

void slash_switch(const char* arg) {
    gameoptionsrec& o = gameoptions;
    // The cast matters because tolower is undefined for the negative values a plain char can have.
    const char c = (char)tolower((unsigned char)arg[1]);
    const char* rest = arg + 2;
    if (c >= '0' && c <= '9') {
        // Slots start at 2 because 0 is the reset value and 1 means a chosen level or episode:
        // "/0" gives 2 and "/9" gives 11.
        startmode = c - '0' + 2;
        return;
    }
    switch (c) {
    case 'a':
        o.computerplayers = 1;
        console_log("Other player AI.\n");
        return;
    case 'c': {
        // "/c2" gives 1, "/c3" gives 2 and anything else 0. The result also indexes texts, so it
        // must stay within 0 to 2.
        const int32_t mode = *rest == '2' ? 1 : *rest == '3' ? 2 : 0;
        o.matchmodesel = mode;
        static const char* const texts[] = {"Vaskmatch (spawn).\n", "Cooperative play.\n", "Vaskmatch (no spawn).\n"};
        console_log("%s", texts[mode]);
        return;
    }
    case 'd':
        demo_file(rest);
        return;
    case 'f':
        // Another value is ignored without a message and the setting stays.
        if (*rest == '1' || *rest == '2' || *rest == '4') ticsperpacket = uint8_t(*rest - '0');
        return;
    case 'g':
        if (*rest == 0) help_and_exit(true);
        extra_group_file(rest);
        return;
    case 'i':
        if (*rest == '0' || *rest == '1') nettopology = uint8_t(*rest - '0');
        console_log("Network Mode %d\n", (int)nettopology);
        return;
    case 'j':
        fatal_error_exit(0, "This port has a auto adaptive version system. All versions supported, simply change your vask3d.grp\n");
    case 'l': {
        const int32_t n = read_decimal(rest);
        if (n < 1) help_and_exit(true);   // (n - 1) mod 11 would be a negative level
        startmode = 1;
        // Levels wrap after 11: "/l11" gives index 10 and "/l12" gives index 0 again.
        o.gamelevel = o.menulevel = (n - 1) % 11;
        return;
    }
    case 'm':
        // An argument beginning with "/ma" has no effect here, so "/map" does not turn the
        // monsters off.
        if (tolower((unsigned char)*rest) == 'a') return;
        o.nomonsters = 1;
        // The skill is overwritten too, so a /s before this switch is lost and one after it wins.
        o.skill = o.menuskill = 0;
        console_log("Monsters off.\n");
        return;
    case 'n': {
        const char n = (char)tolower((unsigned char)*rest);
        if (n == 'm') {
            musicoff = 1;
            console_log("Music off.\n");
        } else if (n == 's') {
            soundoff = 2;
            console_log("Sound off.\n");
        } else {
            help_and_exit(true);
        }
        return;
    }
    case 'q':
        fake_multiplayer(rest);
        return;
    case 'r':
        o.recorddemo = 1;
        console_log("Demo record mode on.\n");
        return;
    case 's': {
        // The remainder is stored as it is: 4 stays 4 and also turns monster respawn on, and 7
        // becomes 2. A negative number keeps its sign in the remainder, so -3 is refused.
        const int32_t n = read_decimal(rest) % 5;
        if (n < 0) help_and_exit(true);
        o.skill = o.menuskill = n;
        if (n == 4) o.monsterrespawn = o.activemonsterrespawn = 1;
        return;
    }
    case 't':
        // Any other text, or none, turns on the three kinds together.
        if (*rest == '1')
            o.monsterrespawn = 1;
        else if (*rest == '2')
            o.itemrespawn = 1;
        else if (*rest == '3')
            o.inventoryrespawn = 1;
        else
            o.monsterrespawn = o.itemrespawn = o.inventoryrespawn = 1;
        console_log("Respawn on.\n");
        return;
    case 'u':
        weapon_order(rest);
        return;
    case 'v': {
        const int32_t n = read_decimal(rest);
        if (n < 1 || n > 4) help_and_exit(true);   // there are four episodes
        startmode = 1;
        o.gamevolume = o.menuvolume = n - 1;
        return;
    }
    case 'w':
        o.showcoordinates = 1;
        return;
    case 'x':
        if (*rest == 0) help_and_exit(true);
        script_file(rest);
        return;
    case 'z':
        heaplog = 1;
        return;
    default:
        help_and_exit(true);
    }
}

void ask_autoaim_authorisation() {
    console_log("\nThe Host used the /disableautoaim option to turn your Weapon AutoAim OFF\n"
                "Playing without AutoAim is usually extremely difficult and can make boring\n"
                "games ruining Vask's playability. Vask3D was not designed to play with\n"
                "AutoAim OFF like in modern FPS.\n\nDo you authorize the HOST to turn your AutoAim OFF (Y/N)? ");
    int c = plat_console_answer("yYnN");
    c = c < 0 ? 'n' : (c | 0x20);   // end of input or another key: refused
    console_log("%c \n", c);
    // Stores 1 for consent and 2 for refusal, so a refusal is not 0.
    autoaimauth = c == 'y' ? 1 : 2;
}

}  // namespace

// Stops at the first character that is no digit, so "12abc" gives 12. The sign is applied last,
// which lets -2147483648 come out exactly.
int32_t read_decimal(const char* s, bool* hasdigits) {
    while (*s == ' ' || *s == '\t') s++;
    bool neg = false;
    if (*s == '+' || *s == '-') neg = *s++ == '-';
    int64_t v = 0;
    bool any = false;
    while (*s >= '0' && *s <= '9') {
        any = true;
        // Once past the int32 range the value stops growing while the digits are still consumed,
        // so 64 bits cannot overflow. Eleven nines stop at 9999999999 and return 2147483647.
        if (v <= INT32_MAX) v = v * 10 + (*s - '0');
        s++;
    }
    if (hasdigits) *hasdigits = any;
    if (neg) v = -v;
    return (int32_t)(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
}

void print_command_line_help(char** argv) {
    console_log("Command line help.  %s [/flags...]\n", argv && argv[0] ? argv[0] : "vask3d");
    for (const char* line : helplines) console_log("%s\n", line);
    fflush(stdout);
}

void parse_command_line(int argc, char** argv) {
    gameoptionsrec& o = gameoptions;
    // Has to come before the loop, where a wrong switch may already need it for the help page.
    helpargv = argv;
    o.showmessages = 1;
    invulnerable = 0;
    startmode = 0;
    o.itemrespawn = o.monsterrespawn = o.inventoryrespawn = 0;
    o.skill = o.menuskill = 2;
    o.fakeplayercount = 0;
    fraglimit = 0;
    matchwinner = -1;

    console_log("Commands: ");
    for (int i = 1; i < argc; i++) console_log("%s ", argv[i]);
    console_log("\n");

    for (int i = 1; i < argc; i++) {
        const char* arg = argv[i];
        if (!arg || !*arg) continue;
        // "/net" must be caught here: in slash_switch its "e" after "/n" would count as a wrong
        // switch.
        if (word_is(arg, "-net") || word_is(arg, "/net")) {
            o.markerssel = o.markers = 1;
            i++;   // the network configuration file
        } else if (word_is(arg, "-game_dir")) {
            if (i + 1 >= argc) fatal_code0_as_error("Missing folder name after -game_dir.\n");
            if (!copy_whole(gamedir, sizeof gamedir, argv[i + 1]))
                fatal_code0_as_error("Game folder name too long (%d characters max): %s\n", (int)sizeof gamedir - 1, argv[i + 1]);
            i++;
        } else if (word_is(arg, "-map") || word_is(arg, "-name")) {
            i++;   // the setup file reads the argument; an absolute path is no slash switch
        } else if (word_is(arg, "-stun")) {
            stunmode = 1;
        } else if (word_is(arg, "/disableautoaim")) {
            // Tested before the general slash case, which would read the argument as /d and take
            // the rest as a demo name.
            ask_autoaim_authorisation();
        } else if (word_is(arg, "-8")) {
            uart8250flag = 1;
        } else if ((arg[0] == '-' || arg[0] == '/') && (arg[1] == 'y' || arg[1] == 'Y')) {
            // The loop adds one itself, so just a separately given value is skipped here. This
            // branch stands before the general ones, since slash_switch has no y and other dash
            // arguments are passed over.
            i += frag_limit(argc, argv, i) - 1;
        } else if (arg[0] == '-') {
            // read by the setup file and the transports
        } else if (arg[0] == '?' || (arg[0] == '/' && arg[1] == '?')) {
            help_and_exit(false);
        } else if (arg[0] == '/') {
            slash_switch(arg);
        }
    }
}
