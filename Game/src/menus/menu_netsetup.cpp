// The network game set-up (menu 600: game type, episode, level, monsters,
// markers, friendly fire; START GAME or USER MAP starts every machine with
// packet 5) and the parental lock (menus 10000 and 10001: ADULT MODE and its
// password, kept only as its salted digest). Called by the menu dispatch.
#include <cstdio>
#include <cstring>

#include "menus/menu_local.h"
#include "menus/menus.h"

#include "config/config.h"
#include "hud/hud_layers.h"
#include "hud/statusbar.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "player/player.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "sim/levelentry.h"
#include "sim/newgame.h"
#include "shell/textentry.h"
#include "sim/pending.h"
#include "sim/waiting_calls.h"
#include "world.h"

namespace {
constexpr uint8_t KEY_ENTER = 0x1C, KEY_KPENTER = 0x68, KEY_LEFT = 0x6B, KEY_KP4 = 0x4B, KEY_RIGHT = 0x6C,
                  KEY_KP6 = 0x4D;
constexpr int32_t PASSWORDCHARS = 19;

int32_t episode_count() { return fourth_episode_exists() ? 4 : 3; }
// Levels of an episode: seven in the first, eleven in the others.
int32_t level_count(int32_t episode) { return episode == 0 ? 7 : 11; }

// The chosen episode and level brought into range (the command line and
// peers' packets set them from outside).
void clamp_choice() {
    // The episode comes first because the level's range depends on it. Bad values go to 0, not to
    // the nearest valid one: level 8 of episode 0 becomes level 0.
    gameoptionsrec& o = gameoptions;
    if (o.menuvolume < 0 || o.menuvolume >= episode_count()) o.menuvolume = 0;
    if (o.menulevel < 0 || o.menulevel >= level_count(o.menuvolume)) o.menulevel = 0;
    if (o.matchmodesel < 0 || o.matchmodesel > 2) o.matchmodesel = 0;
}

void change_episode(int step) {
    const int32_t n = episode_count();
    // Adding n keeps the remainder from going negative: with three episodes, a step of -1 from 0
    // gives (0 - 1 + 3) % 3 = 2.
    gameoptions.menuvolume = (gameoptions.menuvolume + step + n) % n;
    // The new episode may be shorter: level index 9 of episode 1 does not exist in episode 0, so
    // the level returns to 0.
    if (gameoptions.menulevel >= level_count(gameoptions.menuvolume)) gameoptions.menulevel = 0;
}

void change_level(int step) {
    const int32_t n = level_count(gameoptions.menuvolume);
    gameoptions.menulevel = (gameoptions.menulevel + step + n) % n;
}

// NONE, skill 1..4, NONE ... forward (step 1) or backward (-1). Skills count
// from 1 here as everywhere in the game (0 with no monsters is NONE), so the
// skill byte of a start packet means the same from every sender.
void change_monsters(int step) {
    gameoptionsrec& o = gameoptions;
    // NONE needs both the flag and a skill below 1; the flag beside a real skill is treated as
    // that skill.
    const bool none = o.nomonsters && o.menuskill < 1;
    if (step > 0) {
        o.nomonsters = 0;
        o.menuskill = none ? 1 : o.menuskill + 1;
        // Stepping past the top skill gives NONE, and the next step forward gives skill 1.
        // Backward runs the same ring the other way.
        if (o.menuskill > MAXSKILLS) o.nomonsters = 1, o.menuskill = 0;
    } else {
        o.nomonsters = 0;
        o.menuskill = none ? MAXSKILLS : o.menuskill - 1;
        if (o.menuskill < 1) o.nomonsters = 1, o.menuskill = 0;
    }
}

// Rows are numbered as network_setup draws them. Markers change only in game type 0 and friendly
// fire only in type 1; in other types the row is drawn grey and a step does nothing.
void change_row(int32_t row, int step) {
    gameoptionsrec& o = gameoptions;
    switch (row) {
        case 0: o.matchmodesel = (o.matchmodesel + step + 3) % 3; break;
        case 1: change_episode(step); break;
        case 2: change_level(step); break;
        case 3: change_monsters(step); break;
        case 4:
            if (o.matchmodesel == 0) o.markerssel = !o.markerssel;
            break;
        case 5:
            if (o.matchmodesel == 1) o.friendlyfiresel = !o.friendlyfiresel;
            break;
        default: break;
    }
}

// Every machine starts the chosen game: packet 5 to the other players of the
// link list, each player's weapons and inventory reset, then the level.
void start_network_game() {
    gameoptionsrec& o = gameoptions;
    // Skill 0 is kept only together with nomonsters. This and the respawn flags must be settled
    // before the packet is built, or the other machines would start with different rules.
    if (o.menuskill < 0 || o.menuskill > MAXSKILLS || (o.menuskill == 0 && !o.nomonsters)) o.menuskill = 1;
    // Monsters respawn only at the highest skill, items only in game type 0.
    o.monsterrespawn = o.menuskill == MAXSKILLS ? 1 : 0;
    o.itemrespawn = o.matchmodesel == 0 ? 1 : 0;
    o.inventoryrespawn = 1;
    uint8_t packet[STARTPACKETLEN];
    build_start_packet(packet);
    // Follows the link list until a negative index ends it. The local player is reset like the
    // others but gets no packet, since this machine starts the level itself below.
    for (int16_t p = playerlinkfirst; p >= 0 && p < MAXPLAYERS; p = playerlinknext[p]) {
        reset_player_weapons(p);
        reset_player_inventory(p);
        if (p != myconnectindex) call_net_send_to_player(p, packet, STARTPACKETLEN);
    }
    start_new_game((uint8_t)o.menuvolume, (uint8_t)o.menulevel, (uint8_t)o.menuskill);
    begin_level(MODE_LEVELRUNNING);
}

// Input is handled before the rows are drawn, so a change shows in the same frame. Rows 0 to 5 are
// settings, 6 is the user map and 7 starts the game.
void network_setup() {
    gameoptionsrec& o = gameoptions;
    // Peers may have changed the choice since the last frame, and stepping relies on values in
    // range.
    clamp_choice();
    if (!in_level()) hud_draw_frag_bar();
    draw_menu_tile(160, 26, TILE_MENUTITLE, 16, 0, MENUFLAGS);
    draw_menu_text(160, 31, 0, playernames[myconnectindex]);
    menusideways = 0;
    const int32_t r = menu_cursor(40, 49, 16, 8);
    if (r == -1) {
        o.recorddemo = 0;
        select_menu(in_level() ? MENU_GAME : MENU_TITLE);
        return;
    }
    // Enter on a setting steps it forward, as the right key does.
    if (r >= 0 && r <= 5) {
        change_row(r, 1);
    } else if (r == 6) {
        // Without a user map the row is grey and choosing it does nothing.
        if (usermapname[0]) {
            // level 7 of episode 0 is the user map's slot: every machine plays the map its own -map names
            o.menulevel = o.gamelevel = 7;
            o.menuvolume = o.gamevolume = 0;
            start_network_game();
            return;
        }
    } else if (r == 7) {
        clamp_choice();
        start_network_game();
        return;
    } else if (r <= -2 && -(r + 2) <= 5) {
        // Undoes the cursor's coding for a frame without a choice: -2 is row 0, -7 is row 5. The
        // arrow keys are read here because menusideways is 0 and menu_cursor does not report them.
        const int32_t row = -(r + 2);
        int step = 0;
        if (keystate[KEY_LEFT] || keystate[KEY_KP4]) step = -1;
        else if (keystate[KEY_RIGHT] || keystate[KEY_KP6]) step = 1;
        if (step != 0) {
            // Keys are cleared so that one press makes one step. On the on/off rows both
            // directions toggle, so a second arrow left set would flip the setting back on the
            // next frame.
            if (row >= 4) keystate[KEY_LEFT] = keystate[KEY_KP4] = keystate[KEY_RIGHT] = keystate[KEY_KP6] = 0;
            else if (step < 0) keystate[KEY_LEFT] = keystate[KEY_KP4] = 0;
            else keystate[KEY_RIGHT] = keystate[KEY_KP6] = 0;
            change_row(row, step);
            menu_sound(2);
        }
    }
    // The values index the name tables below, so they are checked once more after the changes.
    clamp_choice();

    static const char* const types[3] = {"VASKMATCH (SPAWN)", "COOPERATIVE PLAY", "VASKMATCH (NO SPAWN)"};
    char text[64];
    auto label = [](int32_t y, const char* t, bool grey = false) { draw_menu_text(36, y, grey ? 1 : 0, t); };
    auto valuetext = [](int32_t y, const char* t) { draw_big_text_layered(150, y, t, 0, 0x1A); };
    label(48, "GAME TYPE");
    valuetext(41, types[o.matchmodesel]);
    snprintf(text, sizeof text, "EPISODE %ld", (long)o.menuvolume + 1);
    label(64, text);
    valuetext(57, volumenames[o.menuvolume]);
    snprintf(text, sizeof text, "LEVEL %ld", (long)o.menulevel + 1);
    label(80, text);
    // Level names lie in one flat table with LEVELSPERVOLUME entries per episode, whatever number
    // of levels the episode offers.
    valuetext(73, levelnames[o.menuvolume * LEVELSPERVOLUME + o.menulevel]);
    label(96, "MONSTERS");
    // Skills count from 1 but the names from 0: skill 3 shows skillnames[2]. An invalid skill
    // shows the first name, matching the skill 1 that start_network_game would put in its place.
    const int32_t skill = o.menuskill >= 1 && o.menuskill <= MAXSKILLS ? o.menuskill - 1 : 0;
    valuetext(89, o.nomonsters && o.menuskill < 1 ? "NONE" : skillnames[skill]);
    label(112, "MARKERS", o.matchmodesel != 0);
    if (o.matchmodesel == 0) valuetext(105, o.markerssel ? "ON" : "OFF");
    label(128, "FR. FIRE", o.matchmodesel != 1);
    if (o.matchmodesel == 1) valuetext(121, o.friendlyfiresel ? "ON" : "OFF");
    label(144, "USER MAP", usermapname[0] == 0);
    if (usermapname[0]) valuetext(137, usermapname);
    label(160, "START GAME");
}

// ---- parental lock ----
void set_lock(bool locked) {
    gameoptions.parentallock = locked ? 1 : 0;
    for (int32_t i = 0; i < animwallcount && i < MAXANIMWALLS; i++) {
        const int32_t w = animwalls[i].wall;
        if (w < 0 || w >= wallcount) continue;
        wallrec& wall = walltab[w];
        if (locked) {
            if (wall.tile == 1280) wall.tile = 1293;
            else if (wall.tile == 1289 || wall.tile == 1298) wall.tile = 268;
        } else if (wall.tile != 357 && wall.tile != 358 && wall.tile != 359 && wall.extravalue >= 0 &&
                   wall.extravalue < 9216) {
            wall.tile = wall.extravalue;   // the wall's own tile, kept by the level set-up
        }
    }
}

void wipe_typed_password() {
    // The whole buffer is cleared, not just its first character, so no part of the typed password
    // remains in it.
    std::memset(sharedtext, 0, sizeof sharedtext);
    typedlength = 0;
}

void open_password_entry() {
    wipe_typed_password();
    // Otherwise the Enter that chose the row could end the text entry at once.
    clear_key_states();
    // Set directly, not through select_menu, so the cursor stays on its row.
    shownmenu = MENU_LOCKPASSWORD;
}

// Serves both lock menus: MENU_LOCK stops after its two rows, MENU_LOCKPASSWORD goes on to the
// text entry. Escape seen by the cursor leaves either one for the game options.
void parental_lock() {
    draw_menu_title("ADULT MODE");
    menusideways = 0;
    const int32_t r = menu_cursor(46, 43, 16, 2);
    if (r == -1) {
        wipe_typed_password();
        select_menu(MENU_GAMEOPTIONS);
        menurow = 6;
        return;
    }
    draw_menu_text(40, 43, 0, "ADULT MODE");
    // The sense is reversed: adult mode is ON when the lock is 0.
    draw_menu_text(240, 43, 0, gameoptions.parentallock == 0 ? "ON" : "OFF");
    draw_menu_text(40, 59, 0, "ENTER PASSWORD");
    if (shownmenu == MENU_LOCK) {
        if (r == 0) {
            // Locking needs no password. Unlocking asks for one only if a digest is stored.
            if (gameoptions.parentallock == 1) {
                if (lockpassword[0] == 0) set_lock(false);
                else open_password_entry();
            } else {
                set_lock(true);
            }
        } else if (r == 1) {
            open_password_entry();
        }
        // A password entry opened just now is first drawn on the next frame.
        return;
    }
    draw_big_text_layered(160, 79, "ENTER PASSWORD", 0, 0x1A);
    const int16_t got = text_entry_line(91, sharedtext, PASSWORDCHARS, 998);
    if (got == 1) {
        // With the lock on and a password stored, the text is an attempt to unlock, and a wrong
        // one leaves the lock unchanged without a message. Otherwise the text becomes the new
        // password, and an empty line removes the old one.
        if (lockpassword[0] && gameoptions.parentallock == 1) {
            if (lock_password_matches(sharedtext, lockpassword)) set_lock(false);
        } else if (sharedtext[0]) {
            lock_password_digest(sharedtext, lockpassword, sizeof lockpassword);
        } else {
            lockpassword[0] = 0;
        }
        // the typed text is never kept, whatever the answer
        wipe_typed_password();
        shownmenu = MENU_LOCK;
        // The Enter that ended the entry must not also choose a row of the lock menu.
        keystate[KEY_ENTER] = keystate[KEY_KPENTER] = 0;
        clear_key_states();
    } else if (got == -1) {
        wipe_typed_password();
        shownmenu = MENU_LOCK;
        keystate[KEY_ESCAPE] = 0;
    }
}
}  // namespace

// Copies the current options into a fixed byte order that the receiver must share, so the options
// have to be final before the call. Each value is cut to one byte.
void build_start_packet(uint8_t packet[STARTPACKETLEN]) {
    const gameoptionsrec& o = gameoptions;
    packet[0] = 5;
    packet[1] = (uint8_t)o.menulevel;
    packet[2] = (uint8_t)o.menuvolume;
    packet[3] = (uint8_t)o.menuskill;   // the game's count: 1..4, 0 none
    packet[4] = (uint8_t)o.nomonsters;
    packet[5] = (uint8_t)o.monsterrespawn;
    packet[6] = (uint8_t)o.itemrespawn;
    packet[7] = (uint8_t)o.inventoryrespawn;
    packet[8] = (uint8_t)o.matchmodesel;
    packet[9] = (uint8_t)o.markerssel;
    packet[10] = (uint8_t)o.friendlyfiresel;
}

// False tells the dispatch that the menu number belongs to another file.
bool run_netsetup_screen(int32_t menu) {
    if (menu == MENU_NETSETUP) network_setup();
    else if (menu == MENU_LOCK || menu == MENU_LOCKPASSWORD) parental_lock();
    else return false;
    return true;
}
