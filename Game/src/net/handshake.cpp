// The peers' handshake at start-up: names, versions, group and script checks,
// weapon orders and mouse aim go to every peer, a barrier waits for theirs,
// and a game whose players differ in version or data stops with the lists.
// Called once by start-up (exchange_versions_with_peers); the frag line of the
// player tic goes out through send_text_to_peers.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "cache1d.h"
#include "config/config.h"
#include "engine_hooks.h"
#include "net/handshake.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "player/player.h"
#include "script/script_compiler.h"
#include "shell/gameoptions.h"
#include "shell/grpsearch.h"
#include "shell/levelentry_shell.h"
#include "shell/program.h"
#include "sim/waiting_calls.h"

namespace {
// Sent to the peers and compared with theirs; both numbers must match exactly for a game to start.
constexpr uint8_t VERSIONMAJOR = 19, VERSIONMINOR = 8;

// Walks the linked player list to its negative end mark. The limit on n also ends the walk if the
// links should form a loop.
int connected_players() {
    int n = 0;
    for (int16_t p = playerlinkfirst; p >= 0 && p < MAXNETPLAYERS && n < MAXNETPLAYERS; p = playerlinknext[p]) n++;
    return n;
}

// Writes the low byte first whatever the machine's own byte order: 0x11223344 becomes 44 33 22 11.
void put_u32(uint8_t* d, uint32_t v) {
    for (int i = 0; i < 4; i++) d[i] = (uint8_t)(v >> (8 * i));
}
}  // namespace

// Must run before net_send_handshake_packets and net_data_differs, which both read this machine's
// entries from the tables filled here.
void net_fill_local_check_values() {
    const int me = myconnectindex & 15;
    int n = 0;
    // Keeps printable ASCII only, in upper case, and n counts just the characters kept: "Bob", a
    // tab and "1" give "BOB1". The closing zero may land at index NETNAMECHARS, so an entry needs
    // one byte more than that.
    for (const char* s = setupplayername; *s && n < NETNAMECHARS; s++)
        if ((unsigned char)*s >= 0x20 && (unsigned char)*s <= 0x7e) playernames[me][n++] = (char)toupper((unsigned char)*s);
    playernames[me][n] = 0;
    versionrecs[me][0] = 1;
    versionrecs[me][1] = 2;
    versionrecs[me][2] = VERSIONMAJOR;
    versionrecs[me][3] = VERSIONMINOR;
    for (int i = 0; i < 4; i++) peergrpcrcs[me][i] = grpcrcs[i];
    peerscriptcodesize[me] = scriptcodesize;
    peerscriptcrc[me] = scriptcrc;
    peerprogramcrc[me] = programcrc;
}

bool net_versions_differ() {
    bool differ = false;
    // The whole list is checked before anything is printed, so the console list names every player
    // and not just those who differ. A matching player's record is marked with 1 in its first
    // byte.
    for (int16_t p = playerlinkfirst; p >= 0; p = playerlinknext[p]) {
        if (versionrecs[p][2] != VERSIONMAJOR || versionrecs[p][3] != VERSIONMINOR) differ = true;
        else versionrecs[p][0] = 1;
    }
    if (!differ) return false;
    console_log("\n*** One or more players do not have the same xVask version:\n\n");
    for (int16_t p = playerlinkfirst; p >= 0; p = playerlinknext[p])
        console_log("Player [%-10s] is using xVask v%d.%d\n", playernames[p], versionrecs[p][2], versionrecs[p][3]);
    return true;
}

bool net_data_differs() {
    const int me = myconnectindex & 15;
    bool differ = false;
    for (int16_t p = playerlinkfirst; p >= 0; p = playerlinknext[p]) {
        // CRCs are compared slot by slot, so the same add-ons in another order count as a
        // difference. Only these four and the script size decide the result.
        for (int i = 0; i < 4; i++) differ |= peergrpcrcs[p][i] != peergrpcrcs[me][i];
        differ |= peerscriptcodesize[p] != peerscriptcodesize[me];
    }
    if (!differ) return false;
    console_log("\n*** One or more players do not have the same GRP/CON version:\n\n");
    for (int16_t p = playerlinkfirst; p >= 0; p = playerlinknext[p]) {
        console_log("Player [%-10s] GRP (base)   : %s CRC=%X\n", playernames[p], grp_edition_name(peergrpcrcs[p][0]),
                    (unsigned)peergrpcrcs[p][0]);
        // Add-on slots end at the first zero CRC, while the base group is printed for every
        // player.
        for (int i = 1; i < 4 && peergrpcrcs[p][i]; i++)
            console_log("                    GRP (Add-on) : %s CRC=%X\n", grp_edition_name(peergrpcrcs[p][i]),
                        (unsigned)peergrpcrcs[p][i]);
        console_log("                    CON code size: %d\n\n", peerscriptcodesize[p]);
    }
    return true;
}

void net_send_handshake_packets() {
    const int me = myconnectindex & 15;
    net_send_name_packet();
    if (autoaimauth == 2) {
        // to every player, this one too: every machine stops
        uint8_t b[3 + NETNAMECHARS] = {PACKET_NOAUTOAIM};
        const size_t n = 3 + strnlen(playernames[me], NETNAMECHARS);
        for (int16_t p = playerlinkfirst; p >= 0 && p < MAXNETPLAYERS; p = playerlinknext[p])
            net_send_packet(p, {b, n});
    }
    uint8_t v[NETVERSIONLEN] = {PACKET_VERSION, 2, VERSIONMAJOR, VERSIONMINOR, 0, 0, 0, 0, 0, 0};
    net_send_packet_to_others(v);
    uint8_t w[1 + MAXWEAPONCHOICE];
    w[0] = PACKET_WEAPONORDER;
    for (int i = 0; i < MAXWEAPONCHOICE; i++) {
        int32_t c = gameoptions.weaponchoice[i];
        // A choice outside 0 to 9 is sent as 0, so 12 becomes 0. The corrected value also goes
        // into the local weapon order, so this machine and its peers hold the same list.
        w[1 + i] = (uint8_t)(c >= 0 && c <= 9 ? c : 0);
        gameoptions.weaponorder[me][i] = w[1 + i];
    }
    net_send_packet_to_others(w);
    // The 27 bytes are the packet type, four CRCs at 1, 5, 9 and 13, the script size in two bytes
    // at 17, the script CRC at 19 and the program CRC at 23.
    uint8_t c[27];
    c[0] = PACKET_DATACHECK;
    for (int i = 0; i < 4; i++) put_u32(c + 1 + 4 * i, peergrpcrcs[me][i]);
    c[17] = (uint8_t)peerscriptcodesize[me];
    c[18] = (uint8_t)((uint16_t)peerscriptcodesize[me] >> 8);
    put_u32(c + 19, peerscriptcrc[me]);
    put_u32(c + 23, peerprogramcrc[me]);
    net_send_packet_to_others(c);
    const int32_t aim = playertab[0].mouseaim;
    // The setting read from entry 0 is copied to this player's own entry, so the value kept here
    // equals the one the peers receive.
    playertab[me].mouseaim = aim;
    const uint8_t m[2] = {PACKET_MOUSEAIM, (uint8_t)aim};
    net_send_packet_to_others(m);
}

void exchange_versions_with_peers() {
    net_fill_local_check_values();
    if (connected_players() < 2 || netplayercount < 2) {
        // Without peers, a refused auto-aim is settled locally by setting the mode to 2 and
        // clearing the request; with peers it is sent to every player instead.
        if (autoaimauth == 2) {
            autoaimauth = 0;
            gameoptions.autoaimmode = 2;
        }
        return;
    }
    net_send_handshake_packets();
    // The barrier stands between sending and checking because the comparisons read the peers'
    // records, which have to arrive first. Versions are checked before data, so a version mismatch
    // stops the start without the data list.
    waitforeverybody();
    if (net_versions_differ()) fatal_error_exit(0, "%s", "");
    if (net_data_differs()) fatal_error_exit(0, "%s", "");
}

void send_text_to_peers(const char* text) {
    if (netplayercount < 2) return;
    // The length includes the closing zero, so "ABC" is sent as 4 bytes, and it never exceeds
    // NETPACKETMAX.
    const size_t n = strnlen(text, NETPACKETMAX - 1) + 1;
    call_net_send_text(text, (int32_t)n);
}
