// Tic pacing (see pacing.h for the invariants): the sampler, the lag and
// depth bookkeeping, the clock correction and the sync check. Called from the
// frame loop and every drawing and waiting loop; one call does at most one
// tic's work (a few hundred bytes of copies), so it is cheap to call often.
#include "shell/pacing.h"

#include <cstdio>
#include <cstring>

#include "engine_hooks.h"
#include "hud/hud_messages.h"
#include "net/netgame.h"
#include "player/computer.h"
#include "player/player.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "sim/pending.h"
#include "sim/ticrunner.h"
#include "timer.h"
#include "world.h"

inputrec inputring[INPUTRINGSIZE][MAXNETPLAYERS];
int32_t inputringend[MAXNETPLAYERS];
int32_t inputringplay = 0;
uint8_t syncrings[MAXNETPLAYERS][SYNCRINGSIZE];
int32_t syncringend[MAXNETPLAYERS];
int32_t syncsent = 0;
int32_t syncchecked = 0;
uint8_t outofsync = 0;
int32_t accxvel = 0, accyvel = 0, accturn = 0, acchorizchange = 0;
uint32_t accbuttons = 0;
int32_t ticbufferdepth = 1;
int32_t peerminlag[MAXNETPLAYERS];
int32_t peermaxlag = 0;
int32_t clockcorrection = 0;
int32_t mastersendpos = 0;
uint8_t playeractive[MAXNETPLAYERS] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
int32_t mapcrcs[MAXNETPLAYERS];

int32_t lastticclock = 0;
uint8_t inputsampling = 0;
uint8_t quickexit = 0;

namespace {
control_reader_fn controlreader = nullptr;
// A save or load request sampled within the current packet. Its slot and kind
// share bits 18..22 with buttons, so it is kept apart from `accbuttons`: OR-ed
// with a held Center_View it would turn a load into a save, with Holster and
// the rest change the slot, on every machine.
uint32_t accrequest = 0;

void read_controls() {
    if (controlreader)
        controlreader();
    else
        read_local_controls();
}

int32_t packet_tics() {
    // 1, 2 or 4 from the command line; anything else would divide by zero or
    // desynchronise the averaging, so it counts as 1
    return (ticsperpacket == 2 || ticsperpacket == 4) ? ticsperpacket : 1;
}

void store_computer_players_records() {
    if (gameoptions.gameplayercount <= 1) return;
    for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p]) {
        if (p == myconnectindex) continue;
        if (gameoptions.computerplayers)
            make_computer_player_input((int16_t)p, &inputring[inputringend[p] & (INPUTRINGSIZE - 1)][p]);
        inputringend[p] += 1;
    }
}

// Step of the clock correction: large gaps close by half, small ones by one
// tic, the last two tics are left alone.
int32_t correction_step(int64_t gap) {
    int64_t a = gap < 0 ? -gap : gap;
    if (a > 8) return (int32_t)(gap >> 1);
    if (a > 2) return gap < 0 ? -1 : 1;
    return 0;
}
}  // namespace

void pacing_clear_rings() {
    memset(ticinputs, 0, sizeof ticinputs);
    syncsent = syncchecked = 0;
    outofsync = 0;
    mastersendpos = 0;
    inputringplay = 0;
    accxvel = accyvel = accturn = acchorizchange = 0;
    accbuttons = 0;
    accrequest = 0;
    peermaxlag = 0;
    clockcorrection = 0;
    localinput = inputrec{};
    memset(inputring, 0, sizeof inputring);
    memset(inputringend, 0, sizeof inputringend);
    memset(syncringend, 0, sizeof syncringend);
    memset(peerminlag, 0, sizeof peerminlag);
    ticbufferdepth = 1;
}

int32_t ticksperframe = TICKSPERFRAME;

int32_t ticclockticks() {
    // a tic lasts at least one clock tick, whatever the two settings hold
    const int32_t t = ticksperframe > 0 ? tickrate / ticksperframe : 0;
    return t > 0 ? t : 1;
}

void pacing_set_control_reader(control_reader_fn fn) { controlreader = fn; }

void check_quick_exit_chord() {
    if (!quickexit && keystate[KEY_LEFTCTRL] && keystate[KEY_LEFTALT] && keystate[KEY_DELETE]) {
        quickexit = 1;
        quit_program("Quick Exit.");
    }
}

void pacing_sample_and_send_input() {
    // 1. the quick-exit chord, taken once
    check_quick_exit_chord();
    // 2. one tic of clock time per call
    const int32_t tictime = ticclockticks();
    if (!inputsampling || (int64_t)timerclock < (int64_t)lastticclock + tictime) return;
    lastticclock += tictime;
    // 3.
    net_receive_game_packets();
    // 4. stall while another player is far behind
    const int me = myconnectindex;
    for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p])
        if (p != me && inputringend[p] < inputringend[me] - STALLTICS) return;
    if (netplayercount > 1 && inputringend[me] - inputringplay >= OWNLEADTICS) return;
    // 5.
    read_controls();
    accxvel += localinput.xvel;
    accyvel += localinput.yvel;
    accturn += localinput.turn;
    acchorizchange += localinput.horizchange;
    if (localinput.buttons & BUTTON_NETSAVE) {
        if (!accrequest) accrequest = localinput.buttons & BUTTON_NETSAVEBITS;
        accbuttons |= localinput.buttons & ~BUTTON_NETSAVEBITS;
    } else {
        accbuttons |= localinput.buttons;
    }
    // 6. one record per ticsperpacket tics; the tics between repeat it
    const int32_t perpacket = packet_tics();
    int32_t e = inputringend[me];
    inputrec& rec = inputring[e & (INPUTRINGSIZE - 1)][me];
    if (e % perpacket != 0) {
        rec = inputring[(e - 1) & (INPUTRINGSIZE - 1)][me];
        rec.buttons = repeated_buttons(rec.buttons);
        inputringend[me] = e + 1;
        // Computer players on this machine get a record for every local tic,
        // else they fall behind and the game stops for good.
        if (netplayercount < 2) store_computer_players_records();
        return;
    }
    // the request's field is its own: the other buttons of the packet keep the rest
    rec.buttons = accrequest ? (accbuttons & ~BUTTON_NETSAVEBITS) | accrequest : accbuttons;
    rec.xvel = (int16_t)(accxvel / perpacket);
    rec.yvel = (int16_t)(accyvel / perpacket);
    rec.turn = (int8_t)(accturn / perpacket);
    rec.horizchange = (int8_t)(acchorizchange / perpacket);
    accxvel = accyvel = accturn = acchorizchange = 0;
    accbuttons = 0;
    accrequest = 0;
    e += 1;
    inputringend[me] = e;
    // 7. one machine: computer players, if any
    if (netplayercount < 2) {
        store_computer_players_records();
        return;
    }
    // 8. lags of the other players
    for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p]) {
        if (p == me) continue;
        int32_t lag = e - inputringend[p] - 1;
        if (lag < peerminlag[p]) peerminlag[p] = lag;
        if (lag > peermaxlag) peermaxlag = lag;
    }
    const bool windowend = ((e - 1) % LAGWINDOW) == 0;
    const int first = playerlinkfirst;
    if (windowend) {
        // 9. depth follows the largest lag of the window
        int32_t d = peermaxlag - ticbufferdepth;
        peermaxlag = 0;
        if (d > 0) ticbufferdepth += (d + 3) >> 2;
        if (d < 0) ticbufferdepth -= (1 - d) >> 2;
        if (ticbufferdepth > MAXBUFFERDEPTH) ticbufferdepth = MAXBUFFERDEPTH;
        // 10. every machine but the first nudges its clock toward the first
        if (me != first && first >= 0) {
            int32_t i = correction_step((int64_t)peerminlag[first] - clockcorrection);
            clockcorrection += i;
            timerclock = (int32_t)((uint32_t)timerclock - (uint32_t)(i * tictime));
            peerminlag[first] -= i;
            for (int32_t& lag : peerminlag) lag = NOLAG;
        }
    }
    // 11. sending
    net_send_input_packets(e - 1);
    if (windowend && me == first && nettopology == 1)
        for (int32_t& lag : peerminlag) lag = NOLAG;   // sent with the packet, a new window starts
}

void net_check_sync() {
    int players = 0;
    bool allnew = true;
    for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p]) {
        players++;
        if (syncringend[p] == syncchecked) allnew = false;
    }
    if (allnew && players > 0) {
        outofsync = 0;
        const int first = playerlinkfirst;
        int32_t pos = syncchecked;
        for (;; pos++) {
            bool reached = false;
            for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p])
                if (syncringend[p] <= pos) reached = true;
            if (reached) break;
            uint8_t want = syncrings[first][pos & (SYNCRINGSIZE - 1)];
            for (int p = playerlinknext[first]; p >= 0; p = playerlinknext[p])
                if (syncrings[p][pos & (SYNCRINGSIZE - 1)] != want) outofsync = 1;
        }
        syncchecked = pos;
    }
    if (players < 2) {
        outofsync = 0;
        return;
    }
    if (!outofsync) return;
    draw_sync_text(21, 95, "Out Of Sync - Please restart game", 0);
    for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p]) {
        if (mapcrcs[p] == mapcrcs[playerlinkfirst]) {
            draw_sync_text(21, 102, "Verify the con files. Close your P2P if any", 0);
        } else {
            draw_sync_text(21, 102, "Map CRC mismatching. Please use exactly the same map.", 0);
            net_draw_map_crc_table();
        }
    }
}

void net_draw_map_crc_table() {
    int players = 0;
    for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p]) players++;
    draw_map_crc_backdrop(players <= 4 ? 57 : 77);
    for (int r = playerlinkfirst; r >= 0; r = playerlinknext[r]) {
        int32_t x = (r & 3) * 73 + 21;
        int32_t y = 41 + ((r & 4) ? 20 : 0);
        int16_t s = playertab[r].spriteindex;
        int32_t pal = (s >= 0 && s < MAXSPRITES) ? spritetab[s].palette : 0;
        draw_sync_text(x, y, playernames[r], pal);
        char line[32];
        if (playertab[r].computerplayer)
            snprintf(line, sizeof line, "MAP CRC: (bot)");
        else
            snprintf(line, sizeof line, "MAP CRC: %X", (unsigned)mapcrcs[r]);
        draw_sync_text(x, y + 7, line, 0);
    }
}
