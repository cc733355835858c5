// Demos: the recorder (header, blocks of whole tics, the count at the end),
// the reader with its checks, and the attract loop. Called by level entry,
// the tic runner, the program's outer loop and the command line. Recording
// costs one compressed block per 2520 records; playback one decoded block.
//
// Design:
//  1. States: demomode 0 (none) -> 1 by start_demo_recording (header written)
//     -> 0 by finish_demo_recording (last block, count at offset 0, closed);
//     demomode 0 -> 2 by the attract loop after open_demo_for_playback
//     accepted a file -> 0 by close_demo_playback at its end or when a game
//     starts.
//  2. A block always holds whole tics: element size players x 10, at most
//     2520 / players tics, so player counts that do not divide 2520 (11, 13,
//     16) keep their framing; the reader takes blocks of the same size.
//  3. A demo file is outside input: its version, data CRCs, player count,
//     episode, level, skill, mode, names and user map name are checked before
//     any setting takes them; a block that does not decode ends the demo.
#include "saves/demo.h"

#include <cstring>

#include "cache1d.h"
#include "compress.h"
#include "engine_hooks.h"
#include "hud/hud_hooks.h"
#include "hud/hud_messages.h"
#include "hud/hud_layers.h"
#include "hud/overlays.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "player/player.h"
#include "render/screen.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "shell/cheats.h"
#include "shell/gameoptions.h"
#include "shell/controls.h"
#include "shell/grpsearch.h"
#include "shell/pacing.h"
#include "shell/program.h"
#include "shell/localkeys.h"
#include "shell/startup_calls.h"
#include "sim/levelentry.h"
#include "sim/newgame.h"
#include "sim/pending.h"
#include "sim/ticrunner.h"
#include "sound/soundglue.h"
#include "tables.h"
#include "timer.h"
#include "view/view.h"

// The attract loop steps this from 1 to 9 and round again. Number 1 stands for demofilename when
// that is set, otherwise for demo1.dmo.
uint8_t demonumber = 1;
int32_t demorecordsleft = 0;
// Cleared at each open. It stays empty when no file was found and holds a text when a file was
// found but refused.
char demoerror[400];

namespace {
FILE* demofile = nullptr;         // the demo being recorded
int demoplaybackslot = -1;        // file-layer slot of the demo being played
int32_t demoplayers = 1;          // players of the demo being played
inputrec demoreadbuffer[DEMOBUFFERRECORDS];
int32_t demoreadpos = 0, demoreadfill = 0;   // records given out / decoded in the buffer
int16_t lastdemocamera = -1;       // `lastviewcamera` of the attract loop
int32_t camerachangeclock = 0;
uint8_t menuwasshown = 0;

constexpr uint32_t CRC13SHAREWARE = 0x983AD923, CRC13FULL = 0xBBC9CE44, CRC14 = 0xF514A6AC, CRC15 = 0xFD3DCFF1;

void put16(uint8_t* p, int32_t v) {
    // Low byte first by explicit shifts, so the file is the same whatever the machine's byte
    // order.
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}
// The cast to int16_t restores the sign: bytes FF FF read as -1, which the player count check then
// rejects.
int32_t get16(const uint8_t* p) { return (int16_t)(p[0] | p[1] << 8); }
int32_t get32(const uint8_t* p) { return (int32_t)((uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24); }

// Whole tics per block for n players, as records.
int32_t block_records(int32_t players) { return (DEMOBUFFERRECORDS / players) * players; }

bool base_is_13d() {
    // A known checksum settles the question at once. For other data the script version decides,
    // unless the checksum is one of the two known for other editions.
    if (grpcrcs[0] == CRC13SHAREWARE || grpcrcs[0] == CRC13FULL) return true;
    return scriptversion == 13 && grpcrcs[0] != CRC14 && grpcrcs[0] != CRC15;
}

// A name from a file: printable characters only, ends within its field.
bool plain_text(const uint8_t* p, int32_t size) {
    // A field without a zero byte fails even if all its characters are printable, so whatever
    // passes can be used as a C string.
    for (int32_t i = 0; i < size; i++) {
        if (p[i] == 0) return true;
        if (p[i] < 32 || p[i] > 126) return false;
    }
    return false;
}

// A user map name from a demo: a bare file name (no folder, no "..").
bool bare_file_name(const char* s) {
    // Needs a terminated string, so the caller runs plain_text first. An empty name passes and
    // means that no user map is used.
    if (strchr(s, '/') || strchr(s, '\\') || strstr(s, "..")) return false;
    return true;
}

// Console keys, the menus unless the console is open, the console drawn.
void run_console_menus_and_draw() {
    if (hudhooks.run_console_keys) hudhooks.run_console_keys();
    if (!hud_console_open() && hudhooks.run_menu_frame) hudhooks.run_menu_frame();
    if (hudhooks.draw_console) hudhooks.draw_console();
}

void refuse(const char* name, const char* what) {
    // The name is cut at 300 characters so that the reason after it still fits the 400-byte
    // buffer.
    snprintf(demoerror, sizeof demoerror, "%.300s: %s", name, what);
    console_log("%s\n", demoerror);
}
}  // namespace

int write_demo_header(FILE* f) {
    const int32_t players = gameoptions.gameplayercount;
    if (players < 1 || players > MAXPLAYERS) return -1;
    uint8_t h[DEMOHEADERSIZE + MAXPLAYERS * DEMOPLAYERBYTES];
    // Fields shorter than their slots rely on this: names are copied as 31 bytes into 32-byte
    // slots, and the zero left behind is the terminator that plain_text looks for when the demo is
    // read.
    memset(h, 0, sizeof h);
    // The record count is unknown until the end. finish_demo_recording writes it over these four
    // bytes; until then the file reads as a demo with no records.
    put32(h + 0, 0);
    h[4] = DEMOVERSION;
    for (int i = 0; i < 4; i++) put32(h + 5 + 4 * i, grpcrcs[i]);
    h[21] = (uint8_t)gameoptions.gamevolume;
    h[22] = (uint8_t)gameoptions.gamelevel;
    h[23] = (uint8_t)gameoptions.skill;
    h[24] = (uint8_t)gameoptions.matchmodesel;
    h[25] = (uint8_t)gameoptions.friendlyfiresel;
    put16(h + 26, players);
    put16(h + 28, gameoptions.nomonsters);
    put32(h + 30, (uint32_t)gameoptions.monsterrespawn);
    put32(h + 34, (uint32_t)gameoptions.itemrespawn);
    put32(h + 38, (uint32_t)gameoptions.inventoryrespawn);
    put32(h + 42, (uint32_t)gameoptions.computerplayers);
    // All slots are written whatever the player count, which keeps the later offsets fixed; player
    // 2's name, for example, starts at 46 + 64 = 110.
    for (int p = 0; p < MAXPLAYERS; p++) memcpy(h + 46 + 32 * p, playernames[p], 31);
    put32(h + 558, (uint32_t)gameoptions.runmode);
    memcpy(h + 562, usermapname, USERMAPNAMELEN - 1);
    uint8_t* q = h + DEMOHEADERSIZE;
    for (int p = 0; p < players; p++) {
        *q++ = (uint8_t)playertab[p].mouseaim;
        // Each player takes 49 bytes: one for mouseaim and 12 weapon entries of 4 bytes. Just the
        // players in the game are written, so the header's length varies with their count.
        for (int k = 0; k < 12; k++, q += 4) put32(q, (uint32_t)gameoptions.weaponorder[p][k]);
    }
    const size_t n = (size_t)(q - h);
    return fwrite(h, 1, n, f) == n ? 0 : -1;
}

void start_demo_recording() {
    // A demo being played or an unfinished recording is closed first, so neither its slot nor its
    // file handle is lost when the new file is opened.
    if (gameoptions.demomode == 2) close_demo_playback();
    if (demofile) {
        fclose(demofile);
        demofile = nullptr;
    }
    char path[300];
    int n = gamedir[0] ? snprintf(path, sizeof path, "%s/%s", gamedir, DEMORECORDNAME)
                       : snprintf(path, sizeof path, "%s", DEMORECORDNAME);
    // A path cut short by snprintf counts as a failure, since opening it would create a file under
    // another name.
    if (n < 0 || (size_t)n >= sizeof path || !(demofile = fopen(path, "wb"))) {
        console_log("Cannot create %s: the game is not recorded\n", DEMORECORDNAME);
        gameoptions.demomode = 0;
        return;
    }
    if (write_demo_header(demofile) != 0) {
        console_log("Cannot write %s: the game is not recorded\n", DEMORECORDNAME);
        fclose(demofile);
        demofile = nullptr;
        gameoptions.demomode = 0;
        return;
    }
    // demorecordtotal ends up as the count in the header, and demorecordcount is the number of
    // records waiting in the write buffer, so both must start from zero for each recording.
    demorecordtotal = 0;
    gameoptions.demorecordcount = 0;
}

void demo_write_block(const void* records, int32_t elementsize, int32_t count) {
    // After a failed write the file is closed and the pointer cleared, so later calls stop at this
    // test and the game itself carries on.
    if (!demofile || count <= 0) return;
    if (write_compressed(records, elementsize, count, demofile) != 0) {
        console_log("Cannot write %s: recording stops\n", DEMORECORDNAME);
        fclose(demofile);
        demofile = nullptr;
        gameoptions.demomode = 0;
        gameoptions.recorddemo = 0;
    }
}

void finish_demo_recording() {
    if (gameoptions.demomode != 1) return;
    const int32_t n = gameoptions.gameplayercount > 0 ? gameoptions.gameplayercount : 1;
    // The remaining records go out as whole tics: 24 records of 4 players become 6 elements of 4
    // records each. This must come before the count is written, because it still appends at the
    // end of the file.
    if (gameoptions.demorecordcount >= n)
        demo_write_block(demowritebuffer, n * (int32_t)sizeof(inputrec), gameoptions.demorecordcount / n);
    gameoptions.demorecordcount = 0;
    if (demofile) {
        uint8_t count[4];
        put32(count, (uint32_t)demorecordtotal);
        // Back to offset 0 to replace the placeholder from write_demo_header with the real count.
        bool ok = fseek(demofile, 0, SEEK_SET) == 0 && fwrite(count, 1, 4, demofile) == 4;
        // fclose stands first so that the file is closed even if the count failed, and buffered
        // data that cannot be written at closing also counts as an error.
        ok = fclose(demofile) == 0 && ok;
        if (!ok) console_log("Cannot write %s: the demo is incomplete\n", DEMORECORDNAME);
        demofile = nullptr;
    }
    gameoptions.recorddemo = 0;
    gameoptions.demomode = 0;
}

void close_demo_playback() {
    // The slot is set to -1 after closing, so a second call closes nothing. demomode is left to
    // the callers.
    if (demoplaybackslot >= 0) file_close(demoplaybackslot);
    demoplaybackslot = -1;
    demorecordsleft = 0;
    demoreadpos = demoreadfill = 0;
    gameoptions.demoversion = 0;
}

// Reads the header into local variables and checks it there. The game's settings change after the
// last check has passed, so a refused file leaves them as they were; a demo already open is closed
// either way.
bool open_demo_for_playback() {
    demoerror[0] = 0;
    char name[STARTFILENAMELEN + 16];
    if (demonumber == 1 && demofilename[0])
        snprintf(name, sizeof name, "%s", demofilename);
    else
        snprintf(name, sizeof name, "demo%d.dmo", demonumber % 10);
    close_demo_playback();
    int slot = open_game_file(name, 0);
    if (slot < 0) return false;

    uint8_t h[DEMOHEADERSIZE + MAXPLAYERS * DEMOPLAYERBYTES];
    memset(h, 0, sizeof h);
    // The first 5 bytes, count and version, have the same place in both layouts. The version then
    // tells how long the rest is.
    if (file_read(slot, h, 5) != 5) {
        refuse(name, "too short for a demo");
        file_close(slot);
        return false;
    }
    const int32_t count = get32(h);
    const int version = h[4];
    console_log("%s has version = %d\n", name, version);
    bool accepted = version == DEMOVERSION;
    // Older versions are accepted according to the data in use: 27 to 29 with a 1.3d base, 116 to
    // 118 with any other.
    if (!accepted && base_is_13d()) {
        accepted = version == 27 || version == 28 || version == 29;
        if (!accepted)
            console_log("%s is a demo version %d. We want v. %d, %d, %d or %d (1.3d versions)\n", name, version, 27,
                        28, 29, 119);
    } else if (!accepted) {
        accepted = version == 116 || version == 117 || version == 118;
        if (!accepted)
            console_log("%s is a demo version %d. We want v. %d, %d, %d, or %d (1.5 Vireon versions)\n", name,
                        version, 116, 117, 118, 119);
    }
    if (!accepted) {
        snprintf(demoerror, sizeof demoerror, "%.300s is a demo version %d", name, version);
        file_close(slot);
        return false;
    }
    // the rest of the fixed header: offsets 16 bytes smaller without the CRC field
    const int32_t shift = version == DEMOVERSION ? 0 : DEMOOLDCRCBYTES;
    // Older headers lack the four checksums, so their fixed part is 16 bytes shorter and the later
    // fields lie that much earlier.
    const int32_t fixed = DEMOHEADERSIZE - shift;
    if (file_read(slot, h + 5, fixed - 5) != fixed - 5) {
        refuse(name, "too short for a demo");
        file_close(slot);
        return false;
    }
    // Older files carry no checksums, so there is nothing to compare for them. For the current
    // version one differing group is enough to refuse the demo, as the same inputs would play out
    // differently on other data.
    if (version == DEMOVERSION) {
        for (int i = 0; i < 4; i++) {
            if (get32(h + 5 + 4 * i) == (int32_t)grpcrcs[i]) continue;
            for (int k = 0; k <= i; k++) {
                const uint32_t theirs = (uint32_t)get32(h + 5 + 4 * k);
                console_log("You have GRP #%d:  %s (CRC32=%X)\nthis demo expects %s (CRC32=%X)\n", k,
                            grp_edition_name(grpcrcs[k]), grpcrcs[k], grp_edition_name(theirs), theirs);
            }
            snprintf(demoerror, sizeof demoerror, "%.300s was recorded with other data (group %d)", name, i);
            file_close(slot);
            return false;
        }
    }
    // For older headers this is h + 5 instead of h + 21, so the offsets from b below serve both
    // layouts.
    const uint8_t* b = h + 21 - shift;   // the fields from the episode on
    // These are unsigned bytes, so the checks below need an upper limit and no test for negative
    // values.
    const int episode = b[0], level = b[1], skill = b[2], mode = b[3], friendly = b[4];
    const int32_t players = get16(b + 5);
    char usermap[USERMAPNAMELEN];
    memcpy(usermap, b + 541, USERMAPNAMELEN);
    bool namesok = true;
    // Unused slots are checked too, since all of them are copied into playernames further down.
    for (int p = 0; p < MAXPLAYERS; p++) namesok = namesok && plain_text(b + 25 + 32 * p, 32);
    const char* bad = nullptr;
    // The first failing check names the problem. The player count has to pass before the next
    // read, because it sets how many bytes go into the rest of h.
    if (players < 1 || players > MAXPLAYERS) bad = "player count";
    else if (episode >= MAXVOLUMES) bad = "episode";
    else if (level >= LEVELSPERVOLUME) bad = "level";
    else if (skill > 4) bad = "skill";
    else if (mode > 2) bad = "game mode";
    else if (count < 0) bad = "record count";
    else if (!namesok) bad = "player names";
    else if (!plain_text((const uint8_t*)usermap, USERMAPNAMELEN) || !bare_file_name(usermap)) bad = "user map name";
    // Older demos store a single byte per player, mouseaim, and have no weapon order.
    const int32_t perplayer = version == DEMOVERSION ? DEMOPLAYERBYTES : 1;
    uint8_t* q = h + fixed;
    // Skipped once anything is bad, so an out-of-range player count cannot size this read.
    if (!bad && file_read(slot, q, players * perplayer) != players * perplayer) bad = "player settings";
    if (!bad && version == DEMOVERSION)
        for (int p = 0; p < players && !bad; p++)
            for (int k = 0; k < 12; k++) {
                int32_t w = get32(q + p * perplayer + 1 + 4 * k);
                if (w < 0 || w > 9) bad = "weapon order";
            }
    if (bad) {
        char what[80];
        snprintf(what, sizeof what, "the demo's %s is out of range", bad);
        refuse(name, what);
        file_close(slot);
        return false;
    }

    // From here on nothing can refuse the demo, so the checked values are put into the game.
    gameoptions.demoversion = (uint8_t)version;
    gameoptions.matchmodesel = mode;
    gameoptions.friendlyfiresel = friendly;
    gameoptions.gameplayercount = players;
    gameoptions.nomonsters = get16(b + 7);
    gameoptions.monsterrespawn = get32(b + 9);
    gameoptions.itemrespawn = get32(b + 13);
    gameoptions.inventoryrespawn = get32(b + 17);
    gameoptions.computerplayers = get32(b + 21);
    for (int p = 0; p < MAXPLAYERS; p++) {
        memcpy(playernames[p], b + 25 + 32 * p, 32);
        playernames[p][NETNAMELEN - 1] = 0;
    }
    memcpy(usermapname, usermap, USERMAPNAMELEN);
    int startepisode = episode, startlevel = level;
    // A user map is started as episode 0, level 7, whatever numbers the header holds.
    if (usermapname[0]) startepisode = 0, startlevel = 7;
    // the demo's players in link order 0..n-1, as they were recorded
    playerlinkfirst = 0;
    // With 3 players the links run 0, 1, 2 and then -1. demo_feed_tic follows this chain to hand
    // out the records, so it has to match the order in which they were stored.
    for (int p = 0; p < MAXNETPLAYERS; p++) playerlinknext[p] = (int16_t)(p + 1 < players ? p + 1 : -1);
    for (int p = 0; p < players; p++) {
        playertab[p].mouseaim = q[p * perplayer];
        if (version == DEMOVERSION)
            for (int k = 0; k < 12; k++) gameoptions.weaponorder[p][k] = get32(q + p * perplayer + 1 + 4 * k);
    }
    // The slot now belongs to the playback state and close_demo_playback releases it. Up to this
    // point each refusal had to close it itself.
    demoplaybackslot = slot;
    demoplayers = players;
    demorecordsleft = count;
    demoreadpos = demoreadfill = 0;

    // Playback runs the game again from the recorded inputs, so pause, cheats and map mode left
    // over from an earlier game must not influence it.
    gameoptions.gamepaused = 0;
    gameendflag = 0;
    cashcheat = 0;
    invulnerable = 0;
    gameoptions.mapmode = 0;
    mapfollowoff = 0;
    noclipping = 0;
    // Comes last because the new game has to start with the settings taken from the demo.
    start_new_game((uint8_t)startepisode, (uint8_t)startlevel, (uint8_t)skill);
    return true;
}

bool demo_feed_tic() {
    // Fewer records than players cannot make a whole tic. Setting the count to 0 tells playback
    // that the demo is over.
    if (demoplaybackslot < 0 || demorecordsleft < demoplayers) {
        demorecordsleft = 0;
        return false;
    }
    if (demoreadpos >= demoreadfill) {
        // Takes a full block or what is left, in whole tics. With 13 players a full block is 193
        // tics, or 2509 records; with 3 players and 10 records left, 9 are read and the last one
        // is dropped by the next call.
        int32_t n = demorecordsleft < block_records(demoplayers) ? demorecordsleft : block_records(demoplayers);
        n -= n % demoplayers;
        if (read_compressed(demoreadbuffer, demoplayers * (int32_t)sizeof(inputrec), n / demoplayers,
                            demoplaybackslot) < 0) {
            // A block that does not decode ends the demo instead of feeding stale buffer contents
            // to the game.
            console_log("The demo's records are damaged: playback ends\n");
            demorecordsleft = 0;
            return false;
        }
        demoreadpos = 0;
        demoreadfill = n;
    }
    for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p]) {
        if (demoreadpos >= demoreadfill) break;
        int32_t t = inputringend[p];
        // Each player has a write position that keeps growing, and the mask turns it into a ring
        // index. The position is raised after the record is stored.
        inputring[t & (INPUTRINGSIZE - 1)][p] = demoreadbuffer[demoreadpos++];
        inputringend[p] = t + 1;
        demorecordsleft--;
    }
    return true;
}

// Returns 1 when a demo ran out with no menu up, and 0 when a game, a quit or a waiting start
// takes over, or when input is already being sampled. The outer loop picks demos one after
// another, and the inner one draws a frame per pass.
int playback() {
    playerrec& me = playertab[myconnectindex];
    if (inputsampling) return 0;
    for (;;) {
        // 2. a cycle starts
        redrawborder = redrawstatusbar = 1;
        clear_screen_sprite_queue();
        // Remembered before begin_level runs, so that a menu which was open can be put back on top
        // of the new demo.
        menuwasshown = me.modebits & MODE_MENU;
        bool demo = false;
        if (netplayercount == 1 && gameoptions.fakeplayercount < 2) demo = open_demo_for_playback();
        // A missing or refused demo above number 1 restarts the series. At number 1 the loop goes
        // on without a demo, so it cannot spin here when there are no files.
        if (!demo && demonumber > 1) {
            demonumber = 1;
            continue;
        }
        if (!demo) {
            for (int32_t a = 0; a <= 56; a += 7) fade_palette_toward_color(0, 0, 0, a);
            draw_view_border();
            run_console_menus_and_draw();
            apply_brightness(gameoptions.screengamma / 4, basepalette);
            finish_frame();
            for (int32_t a = 63; a >= 7; a -= 7) fade_palette_toward_color(0, 0, 0, a);
        } else {
            // Moved on before the demo plays, so the next cycle or the next call to playback takes
            // the following number.
            demonumber = (uint8_t)(demonumber >= 9 ? 1 : demonumber + 1);
            gameoptions.demomode = 2;
            begin_level(LEVEL_DEMOPLAYBACK);
            if (menuwasshown || anykeyflag || netplayercount != 1) {
                stop_voices_and_unlock_sounds();
                me.modebits |= MODE_MENU;
            }
        }
        inputsampling = 0;
        pump_sdl_events();
        clear_key_states();   // presses still waiting in the latch are dropped too

        // 6. one frame per pass
        bool newcycle = false;
        while (!newcycle) {
            // Reached at the end of a demo, and on each pass when there is none. With the menu
            // open the next demo follows; without it the caller gets control back. Without a demo
            // just the border is drawn behind the menus.
            if (demorecordsleft <= 0) {
                if (demo) {
                    close_demo_playback();
                    gameoptions.demomode = 0;
                    if (!(me.modebits & MODE_MENU)) return 1;
                    newcycle = true;
                    break;
                }
                draw_view_border();
            } else {
                poll_timer();
                // At least 1, because step is a divisor below and a step of 0 would also keep the
                // catch-up loop running.
                const int32_t step = ticclockticks() > 0 ? ticclockticks() : 1;
                // Runs the tics the clock has already passed, so a slow frame is followed by
                // several tics before the next draw.
                while (demorecordsleft > 0 && gametics + step <= timerclock) {
                    // A failed feed has set demorecordsleft to 0, so the next pass takes the
                    // end-of-demo branch.
                    if (!demo_feed_tic()) break;
                    run_game_tic();
                }
                if (!hud_console_open()) handle_local_keys();
                // How far the clock is into the current tic, from 0 to 65536. With a step of 4 and
                // the clock 3 past gametics it is 3 * 16384 = 49152, three quarters. The 64-bit
                // product and the clamp cover a clock that is far ahead or behind.
                int64_t ratio = ((int64_t)timerclock - gametics) * (65536 / step);
                ratio = ratio < 0 ? 0 : ratio > 65536 ? 65536 : ratio;
                draw_player_view(viewedplayer, (int32_t)ratio);
                draw_frame_overlays((int32_t)ratio);
            }
            // A level end with the menu open starts a new cycle; the demo is closed below the
            // inner loop.
            if ((me.modebits & (MODE_MENU | MODE_LEVELENDED)) == (MODE_MENU | MODE_LEVELENDED)) {
                console_log("playback(1) :: goto RECHECK:\n");
                newcycle = true;
                break;
            }
            if (!(me.modebits & MODE_TYPING)) run_console_menus_and_draw();
            hud_draw_messages();
            if (gameoptions.viewcamera != lastdemocamera) {
                lastdemocamera = gameoptions.viewcamera;
                camerachangeclock = timerclock + 2 * tickrate;
            }
            net_receive_game_packets();
            finish_frame();
            // Assigned, not added as a bit, because the exit test below compares the whole of
            // modebits.
            if (program_interrupted()) me.modebits = MODE_QUIT;
            // a peer's start waits for the frame loop: the title leaves for it
            if (me.modebits == MODE_QUIT || me.modebits == MODE_LEVELRUNNING || net_deferred_start_waiting()) {
                if (demo) close_demo_playback();
                gameoptions.demomode = 0;
                return 0;
            }
        }
        // The end-of-demo branch may have closed it already; the second call then finds slot -1
        // and just resets the counters again.
        if (demo) close_demo_playback();
    }
}
