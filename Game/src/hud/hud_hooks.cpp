// The HUD's table of calls into modules still to come, with the
// single-player answers used while a member is null. Called by every HUD
// module; costs one test and one indirect call.
#include "hud/hud_hooks.h"

#include "net/mmulti.h"
#include "net/netgame.h"
#include "shell/gameoptions.h"
#include "player/player.h"
#include "shell/inputrec.h"
#include "sim/ticrunner.h"

hud_hooks hudhooks{};

void hud_set_hooks(const hud_hooks& hooks) { hudhooks = hooks; }

namespace {
bool valid_player(int32_t p) { return p >= 0 && p < MAXPLAYERS; }
}

int32_t hud_local_player() {
    return valid_player(myconnectindex) ? myconnectindex : 0;
}

int32_t hud_viewed_player() {
    return valid_player(viewedplayer) ? viewedplayer : hud_local_player();
}

int32_t hud_first_player() {
    return valid_player(playerlinkfirst) ? playerlinkfirst : -1;
}

int32_t hud_next_player(int32_t player) {
    if (!valid_player(player)) return -1;
    int32_t p = playerlinknext[player];
    return valid_player(p) ? p : -1;
}

int32_t hud_highest_player() {
    int32_t m = 0;
    // a damaged list cannot hold more than MAXPLAYERS entries: stop there
    int32_t p = hud_first_player();
    for (int n = 0; p >= 0 && n < MAXPLAYERS; n++, p = hud_next_player(p))
        if (p > m) m = p;
    return m;
}

const char* hud_player_name(int32_t player) {
    if (!valid_player(player)) return "";
    // a name filled to its last byte would run past the array when printed
    playernames[player][NETNAMELEN - 1] = 0;
    return playernames[player];
}

int hud_console_open() { return hudhooks.console_open ? hudhooks.console_open() : 0; }
int32_t hud_shown_menu() { return hudhooks.shown_menu ? hudhooks.shown_menu() : -1; }
int32_t hud_menu_row() { return hudhooks.menu_row ? hudhooks.menu_row() : 0; }

int32_t hud_turn_input(int32_t player) { return valid_player(player) ? ticinputs[player].turn : 0; }

const char* hud_user_map_name() { return usermapname; }
