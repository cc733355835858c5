// The console's command table (18 commands and variables in their fixed
// order), the line executor and "startup.cfg". Called by start-up, by the
// console window for each entered line and by the fuzz target. A line is cut
// into at most ten words; numbers read from it are held within int32.
#include <strings.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "engine_hooks.h"
#include "multivoc.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "player/player.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "shell/commandline.h"
#include "shell/console.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "shell/grpsearch.h"
#include "shell/pacing.h"
#include "cache1d.h"
#include "sim/waiting_calls.h"
#include "sound/music.h"
#include "timer.h"

// Turns a typed or file-read line into a handler call. The executor cuts the line into these
// shared argument slots and a count, finds the first table entry whose name matches, and calls its
// handler with that entry. Handlers take their arguments from here, not from parameters, so they
// test the count before reading a slot: slots past it still hold words from earlier lines. The
// table has to be registered before a line can match anything.
char consoleargs[MAXCONSOLEARGS][CONSOLELINECHARS];
int32_t consoleargcount = 0;
consolecmdrec consolecmds[MAXCONSOLECMDS];
int32_t consolecmdcount = 0;

namespace {
constexpr int32_t NAMEMAX = 10;   // player names travel in packet 6 with at most 10 characters

// An index outside the player table falls back to slot 0, so the reference is valid even when no
// connection index has been set.
playerrec& local_player() { return playertab[myconnectindex >= 0 && myconnectindex < MAXPLAYERS ? myconnectindex : 0]; }

bool in_running_level() { return (local_player().modebits & MODE_LEVELRUNNING) != 0; }

// Every other player of the link list (or every one, self included).
void send_to_players(const uint8_t* data, int32_t length, bool self) {
    // The guard ends the walk after MAXPLAYERS steps, so a link list that loops back on itself
    // cannot hang the game. A negative index is the normal end.
    int guard = 0;
    for (int16_t p = playerlinkfirst; p >= 0 && p < MAXPLAYERS && guard < MAXPLAYERS; p = playerlinknext[p], guard++)
        if (self || p != myconnectindex) call_net_send_to_player(p, data, length);
}

// ---- variables ----
void variable_command(consolecmdrec* cmd) {
    // Without an argument the value is printed, otherwise the first word is stored with no range
    // check. The entry must have a non-null variable; a setting with limits needs its own handler,
    // as the tic timing has.
    if (consoleargcount == 0) {
        console_log("%s %d\n", cmd->name, (int)*cmd->variable);
        return;
    }
    *cmd->variable = read_decimal(consoleargs[0]);
}

// "tickrate" and "ticksperframe" set how long a tic lasts. Below one clock
// tick a tic (a zero or negative quotient) the pacing would divide by zero or
// run tics without end; peers of a network game must keep one pace.
void tic_timing_command(consolecmdrec* cmd) {
    // The query comes before the network test, so the value can still be read during a network
    // game.
    if (consoleargcount == 0) {
        variable_command(cmd);
        return;
    }
    if (netplayercount > 1) {
        console_log("%s cannot change during a network game\n", cmd->name);
        return;
    }
    const int32_t v = read_decimal(consoleargs[0]);
    // Builds the pair as it would be after the change: the new value for the variable being set,
    // the current one for the other. With a tickrate of 120, "ticksperframe 120" gives 120 / 120 =
    // 1 and passes, while 121 gives 0 and is refused. The test for per below 1 must stay ahead of
    // the division, or a zero would be divided by.
    const int32_t rate = cmd->variable == &tickrate ? v : tickrate;
    const int32_t per = cmd->variable == &ticksperframe ? v : ticksperframe;
    if (rate < 1 || per < 1 || rate / per < 1) {
        console_log("Invalid value %d: tickrate / ticksperframe must stay 1 or more (now %d / %d)\n", (int)v,
                    (int)tickrate, (int)ticksperframe);
        return;
    }
    *cmd->variable = v;
}

// ---- commands ----
void cmd_quit(consolecmdrec*) {
    // Inside a network level the program does not exit here: the flag travels in the local input
    // record as the quit bit. Outside a level the leave notice is sent directly, and it has to go
    // out before quit_program.
    if (netplayercount > 1) {
        if (in_running_level()) {
            quitrequested = 1;   // sent with the next input record
            consoleopen = 0;
            return;
        }
        call_net_send_leave_notice();
    }
    quit_program(" ");
}

void cmd_clear(consolecmdrec*) { console_clear_output(); }

void cmd_name(consolecmdrec*) {
    char* mine = playernames[myconnectindex >= 0 && myconnectindex < MAXPLAYERS ? myconnectindex : 0];
    // Any count but one prints the current name, so "name" with two words changes nothing and a
    // name cannot contain a blank.
    if (consoleargcount != 1) {
        console_log("Current name: %s\n", mine);
        return;
    }
    const char* name = consoleargs[0];
    // Checked before the copy, because the packet buffer below has room for just NAMEMAX
    // characters besides its two leading bytes and the terminator.
    if (strlen(name) > (size_t)NAMEMAX) {
        console_log("User name must be 10 characters or less\n");
        return;
    }
    size_t n = 0;
    // The cast keeps characters above 127 from reaching toupper as negative numbers, for which its
    // behavior is undefined. After the loop n is the name's length, which the packet size relies
    // on.
    for (; name[n]; n++) mine[n] = (char)toupper((unsigned char)name[n]);
    mine[n] = 0;
    if (netplayercount >= 2) {
        uint8_t packet[NAMEMAX + 3];
        packet[0] = 6;
        packet[1] = editionkind;
        memcpy(packet + 2, mine, n + 1);
        // The length counts the type byte, the edition byte, the name and its terminator. For
        // "bob", n is 3: four bytes are copied ("BOB" and the zero) and six are sent.
        send_to_players(packet, (int32_t)n + 3, false);
    }
}

void cmd_level(consolecmdrec*) {
    if (consoleargcount != 2) {
        console_log("Syntax: '\\level <episode> <level>'\n");
        return;
    }
    const int32_t e = read_decimal(consoleargs[0]), l = read_decimal(consoleargs[1]);
    // Numbers below 1 and episodes above 4 are dropped without a message. Past this line, episode
    // 1 takes levels 1 to 8 and the others 1 to 11.
    if (l < 1 || e < 1 || e > 4) return;
    if ((e == 1 && l > 8) || l > 11) {
        console_log("Invalid level selection\n");
        return;
    }
    const bool network = netplayercount > 1;
    // Only the master starts a level for everyone: a machine that restarted
    // alone would wait at the level's barrier for peers that never come.
    if (network && myconnectindex != playerlinkfirst) {
        console_log("Only the game's master can change the level\n");
        return;
    }
    gameoptionsrec& o = gameoptions;
    // Typed numbers count from 1 and the stored ones from 0: "level 2 11" gives volume 1 and level
    // 10. The menu copies must be set before the packet is built, since it reads them.
    o.gamevolume = o.menuvolume = e - 1;
    o.gamelevel = o.menulevel = l - 1;
    if (network) {
        const uint8_t packet[11] = {5,
                                    (uint8_t)o.menulevel,
                                    (uint8_t)o.menuvolume,
                                    (uint8_t)o.menuskill,
                                    (uint8_t)o.nomonsters,
                                    (uint8_t)o.monsterrespawn,
                                    (uint8_t)o.itemrespawn,
                                    (uint8_t)o.inventoryrespawn,
                                    (uint8_t)o.matchmodesel,
                                    (uint8_t)o.markerssel,
                                    (uint8_t)o.friendlyfiresel};
        // Sent to this machine as well, so the master gets the same start packet as its peers
        // instead of setting the restart flag itself.
        send_to_players(packet, (int32_t)sizeof packet, true);
    } else {
        local_player().modebits |= MODE_RESTART;
    }
}

void cmd_playmusic(consolecmdrec*) {
    if (consoleargcount < 1) return;
    call_soundtrack_halt();
    call_start_music_track(consoleargs[0]);
}

void restart_music_logged() {
    console_log("Restarting MIDI music playback ...\n");
    restart_current_music();
}

void cmd_maxmidireverb(consolecmdrec*) {
    // Forces the stored setting to 0 or 1 first, so the report and the comparison below work on a
    // valid value. A stored 5 becomes 1, and "maxmidireverb 1" then changes nothing.
    maxmidireverb = maxmidireverb < 0 ? 0 : maxmidireverb > 1 ? 1 : maxmidireverb;
    if (consoleargcount == 0) {
        console_log("MaxMidiReverb %d\n", (int)maxmidireverb);
        return;
    }
    const int32_t v = read_decimal(consoleargs[0]);
    if (v != 0 && v != 1) {
        console_log("Invalid value, the possible choices are:\n");
        console_log("1 = enabled (default) or 0 = disabled\n");
        return;
    }
    // An unchanged value returns here so the music is not restarted for nothing.
    if (v == maxmidireverb) return;
    maxmidireverb = v;
    restart_music_logged();
    console_log(v ? "Restarted with maximum Reverb level\n" : "Restarted with normal Reverb level\n");
}

void cmd_listmididevices(consolecmdrec*) {
    const int32_t n = call_midi_device_count();
    if (n <= 0) {
        console_log("Could not find any MIDI device available\n");
        return;
    }
    console_log("Available MIDI devices found:\n");
    // The list stops after ten devices. The printed numbers count from 0 and are the IDs that
    // selectmididevice takes.
    for (int32_t i = 0; i < n && i < 10; i++) console_log("Device %d: %s\n", (int)i, call_midi_device_name(i));
}

void cmd_selectmididevice(consolecmdrec*) {
    if (consoleargcount < 1) {
        console_log("Syntax: '\\selectmididevice <device ID>'\n");
        return;
    }
    const int32_t count = call_midi_device_count();
    if (count <= 0) {
        console_log("Could not find any MIDI device available\n");
        return;
    }
    const int32_t n = read_decimal(consoleargs[0]);
    // With three devices the accepted range is -1 to 2. Since -1 means the device selected in
    // Windows and is no list index, it is kept away from the name lookup below.
    if (n < -1 || n > count - 1) {
        console_log("The selected MIDI device is out of range\n");
        console_log("The valid range is from '-1' to '%d'\n", (int)(count - 1));
        console_log("You can use the '\\listmididevices' cmd or\n");
        console_log("to use the device selected in Windows,\n");
        console_log("type the '\\selectmididevice -1' command\n");
        return;
    }
    if (n == musicdevice) return;
    musicdevice = n;
    restart_music_logged();
    if (n == -1) console_log("Using MIDI device selected in Windows\n");
    else console_log("Using: %s\n", call_midi_device_name(n));
}

void cmd_help(consolecmdrec*) {
    if (consoleargcount != 1) {
        console_log("Syntax: '\\help <command>'\n");
        return;
    }
    // Names are compared without regard to case, as in the executor. An unknown name prints
    // nothing.
    for (int32_t i = 0; i < consolecmdcount; i++)
        if (strcasecmp(consoleargs[0], consolecmds[i].name) == 0) {
            console_log("%s\n", consolecmds[i].help);
            return;
        }
}

void cmd_cmdlist(consolecmdrec*) {
    console_log("Console commands list:\n");
    for (int32_t i = 0; i < consolecmdcount; i++) console_log("\\%s\n", consolecmds[i].name);
}

void cmd_vtrate(consolecmdrec*) {
    if (consoleargcount == 0) {
        if (maxfps < 1) console_log("Max FPS limit: OFF (unlimited). Usage: vtrate <fps> (0 = off)\n");
        else console_log("Max FPS limit: %d FPS. Usage: vtrate <fps> (0 = off)\n", (int)maxfps);
        return;
    }
    const char* a = consoleargs[0];
    if (strcasecmp(a, "off") == 0) {
        // The deadline is cleared along with the limit, so none set under the old limit remains.
        maxfps = 0;
        framedeadline = 0;
        console_log("Max FPS limit: OFF (disabled / unlimited)\n");
        return;
    }
    bool whole = *a != 0;
    int64_t v = 0;
    for (const char* s = a; *s && whole; s++) {
        whole = *s >= '0' && *s <= '9';
        // Digits stop being added once v reaches 100000, so v never exceeds 999999 and the later
        // cast to int32 cannot overflow. "12345678" ends as 123456. The remaining characters are
        // still checked, so a letter or sign anywhere rejects the word.
        if (whole && v < 100000) v = v * 10 + (*s - '0');
    }
    if (!whole) {
        console_log("Invalid value '%s'. Usage: vtrate <fps> (0 or off = disable, 15-1000)\n", a);
        return;
    }
    set_frame_rate_limit((int32_t)v);
    // The reply is taken from maxfps after the call, not from the typed number, so it reports the
    // limit actually in force.
    if (maxfps < 1) console_log("Max FPS limit: OFF (disabled / unlimited)\n");
    else console_log("Max FPS limit locked to %d FPS\n", (int)maxfps);
}

void register_command(const char* name, const char* help, int32_t* variable, consolecmdhandler handler) {
    // A full table drops the entry silently; raise MAXCONSOLECMDS when adding commands beyond it.
    // Names and help texts are cut to 63 characters.
    if (consolecmdcount >= MAXCONSOLECMDS) return;
    consolecmdrec& c = consolecmds[consolecmdcount++];
    snprintf(c.name, sizeof c.name, "%s", name);
    snprintf(c.help, sizeof c.help, "%s", help);
    c.variable = variable;
    c.handler = handler;
}
}  // namespace

void console_register_commands() {
    // Starting from zero makes a repeated call rebuild the table instead of appending duplicates.
    // The order below is the order cmdlist prints.
    consolecmdcount = 0;
    register_command("enablecubic", "Turn on/off Cubic Interpolation for VOCs", &cubicinterpolation, variable_command);
    register_command("transconsole", "Toggle the transparency of the console", &transconsole, variable_command);
    register_command("debugjoystick", "Display info on the active joystick", &debugjoystick, variable_command);
    debugactivesounds = debugallocatecalls = debugdeallocatecalls = 0;
    register_command("debugsound", "Display info on the active sounds", &debugsound, variable_command);
    register_command("debugfileaccess", "Display info on file access", &debugfileaccess, variable_command);
    register_command("tickrate", "Change the tick rate", &tickrate, tic_timing_command);
    register_command("ticksperframe", "Change the ticks per frame", &ticksperframe, tic_timing_command);
    register_command("quit", "Quit game", nullptr, cmd_quit);
    register_command("clear", "Clear the console", nullptr, cmd_clear);
    register_command("name", "Change player name", nullptr, cmd_name);
    register_command("level", "Change level: '\\level <episode> <level>'", nullptr, cmd_level);
    register_command("playmusic", "Play a music file", nullptr, cmd_playmusic);
    register_command("maxmidireverb", "Set MIDI music Reverb level to the max", nullptr, cmd_maxmidireverb);
    register_command("listmididevices", "Display list of available MIDI devices", nullptr, cmd_listmididevices);
    register_command("selectmididevice", "Select MIDI device to use for playback", nullptr, cmd_selectmididevice);
    register_command("help", "Display command description", nullptr, cmd_help);
    register_command("cmdlist", "Display list of all available commands", nullptr, cmd_cmdlist);
    register_command("vtrate", "Limit max FPS: 'vtrate <fps>' (0 or off = disable)", nullptr, cmd_vtrate);
}

void console_execute_line(const char* line) {
    consoleargcount = 0;
    if (!line || !*line) return;
    // Words end at blanks, tabs and line ends, so a line read from a file
    // does not carry its line feed into its last argument.
    static constexpr const char* delims = " \t\r\n";
    // The word is matched as it stands, so the line must begin with the bare name, without the
    // backslash shown in the syntax texts.
    const char* p = line + strspn(line, delims);
    const size_t wordlen = strcspn(p, delims);
    if (wordlen == 0) return;
    char word[CONSOLENAMELEN];
    const size_t keep = wordlen < CONSOLENAMELEN - 1 ? wordlen : CONSOLENAMELEN - 1;
    memcpy(word, p, keep);
    word[keep] = 0;
    const bool cut = wordlen != keep;   // a longer word matches no command
    p += wordlen;
    while (consoleargcount < MAXCONSOLEARGS) {
        p += strspn(p, delims);
        const size_t n = strcspn(p, delims);
        if (n == 0) break;
        // An argument keeps at most 69 characters, but p moves past the whole word, so the cut-off
        // tail does not become the next argument. "level 2 3" leaves "2" and "3" with a count of
        // 2; words after the tenth are ignored.
        const size_t k = n < CONSOLELINECHARS - 1 ? n : CONSOLELINECHARS - 1;
        memcpy(consoleargs[consoleargcount], p, k);
        consoleargs[consoleargcount][k] = 0;
        consoleargcount++;
        p += n;
    }
    if (cut) return;
    for (int32_t i = 0; i < consolecmdcount; i++)
        if (strcasecmp(word, consolecmds[i].name) == 0) {
            consolecmds[i].handler(&consolecmds[i]);
            return;
        }
}

void console_run_startup_file(const char* path) {
    FILE* f = fopen(path, "r");
    // The file is optional: if it cannot be opened, no command runs.
    if (!f) return;
    for (;;) {
        char buf[128] = {};
        // A line longer than 127 characters is read in pieces, and each piece runs as a command
        // line of its own.
        if (!fgets(buf, 128, f)) break;
        console_execute_line(buf);
    }
    fclose(f);
}
