// The load and save screens: the ten slots with their titles, the picture and
// header of the slot under the cursor, the confirmations, the title entry, the
// save picture, quick load and its hint. Loads and saves go through the saved
// games' entry points. Called by the menu dispatch once per frame.
//
// A slot's header is read once per move of the cursor (menushownslot); a slot
// whose file is missing or damaged shows as unusable, never the values of the
// slot shown before. A failed save leaves the slot's old title and the
// quick-load slot as they were.
#include <cstdio>
#include <cstring>

#include "menus/menu_local.h"
#include "menus/menus.h"

#include "hud/hud_layers.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "render/render.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "sim/levelentry.h"
#include "shell/textentry.h"
#include "sim/pending.h"
#include "sim/ticrunner.h"
#include "sim/waiting_calls.h"
#include "sound/soundglue.h"
#include "tiles.h"
#include "timer.h"
#include "view/view.h"
#include "world.h"

namespace {
constexpr int16_t TILE_SLOTPICTURE = 9213;
// The longest title. Entry writes a closing zero at this index, so SAVETITLELEN must be at least
// 20.
constexpr int32_t TITLECHARS = 19;
constexpr uint8_t PACKET_LOADSLOT = 126;

int menuslotstate = -1;                 // read_save_header's answer for menushownslot
char titlebackup[SAVETITLELEN];         // the slot's title before the entry began

bool network_game() { return gameoptions.gameplayercount > 1 && gameoptions.demomode != 2; }
// Marks a slot number as a network save or load: slot 3 becomes 252, and slots 0 to 9 become 255
// down to 246, apart from the plain numbers.
int32_t complement(int32_t slot) { return (uint8_t)~slot; }
// An empty title is what marks a slot as free, which is why title_entry refuses to save under one.
bool slot_used(int32_t slot) { return slot >= 0 && slot < SAVESLOTS && savetitles[slot][0] != 0; }

void draw_save_backdrop(const char* title) {
    draw_menu_tile(160, 100, TILE_MENUBACKDROP, 16, 0, SS_OPAQUE | MENUFLAGS);
    draw_menu_title(title);
}

// Reads the header of `slot` when the cursor has moved onto it.
void show_slot_header(int32_t slot) {
    // Makes the call cheap enough to repeat in each frame: the file is read only when the slot
    // differs from the last one. A free slot gets -1 without a read.
    if (slot == menushownslot) return;
    menushownslot = (int16_t)slot;
    menuslotstate = slot_used(slot) ? read_save_header(slot) : -1;
}

void draw_slot_picture(int16_t tile) {
    if (!tilepixels[tile] || tilewidth[tile] <= 0) return;
    draw_menu_tile(101, 97, tile, -32, 0, SS_OPAQUE | SS_YFLIP | MENUFLAGS, 512);
}

void info_lines(int32_t players, int32_t volume, int32_t level, int32_t skill) {
    char text[64];
    snprintf(text, sizeof text, "PLAYERS: %-2d                      ", (int)players);
    draw_big_text_layered(160, 158, text, 0, 0x1A);
    // Episode and level are stored from 0 and shown from 1, so volume 0 and level 2 read as
    // episode 1, level 3. The skill is shown as stored.
    snprintf(text, sizeof text, "EPISODE: %-2d / LEVEL: %-2d / SKILL: %-2d", (int)volume + 1, (int)level + 1,
             (int)skill);
    draw_big_text_layered(160, 170, text, 0, 0x1A);
}

// The picture and header lines of the slot under the cursor, or why it has none.
void draw_shown_slot(int32_t slot) {
    // Tested before the header state, because a free slot has a state of -1 too and would
    // otherwise read UNUSABLE.
    if (!slot_used(slot)) {
        draw_menu_text(69, 70, 0, "EMPTY");
        return;
    }
    if (menuslotstate != 0) {
        draw_menu_text(54, 70, 1, "UNUSABLE");
        return;
    }
    draw_slot_picture(TILE_SLOTPICTURE);
}

void draw_current_game_lines() {
    info_lines(gameoptions.gameplayercount, gameoptions.gamevolume, gameoptions.gamelevel, gameoptions.skill);
}

void draw_slot_header_lines() {
    if (menuslotstate == 0) info_lines(headerplayers, headervolume, headerlevel, headerskill);
}

void close_to_level() {
    // Assigns the whole field, so mode bits set for the menu are dropped along with the rest.
    playertab[myconnectindex].modebits = MODE_LEVELRUNNING;
    resume_single_play();
}

// ---- 300: load list ----
void load_list() {
    draw_save_backdrop("LOAD GAME");
    draw_save_slot_list();
    const int32_t r = menu_cursor(228, 54, 12, SAVESLOTS);
    menurowsaves = menurow;
    if (r == -1) {
        if (in_level()) close_menu_and_resume();
        else select_menu(MENU_TITLE);
        return;
    }
    // Must come before the choice is handled, since menuslotstate decides there between the
    // confirmation and the failure screen. Choosing a free slot does nothing.
    show_slot_header(menurow);
    if (r >= 0 && slot_used(r)) {
        select_menu(menuslotstate == 0 ? MENU_LOADCONFIRM + r : MENU_LOADFAILED);
        return;
    }
    draw_shown_slot(menurow);
    draw_slot_header_lines();
}

// ---- 351: save list ----
void begin_title_entry(int32_t slot, bool keep) {
    // The key that chose the slot or answered the question must not end up in the title.
    clear_key_states();
    // Copied before the title is blanked, so a cancelled or failed save can put it back. With keep
    // set, the old title stays as the start of the new one.
    memcpy(titlebackup, savetitles[slot], SAVETITLELEN);
    if (!keep) savetitles[slot][0] = 0;
    typedlength = (int16_t)strnlen(savetitles[slot], TITLECHARS);
    select_menu(MENU_SAVETITLE + slot);
    menurow = (int16_t)slot;
}

void save_list() {
    draw_save_backdrop("SAVE GAME");
    draw_save_slot_list();
    const int32_t r = menu_cursor(228, 54, 12, SAVESLOTS);
    menurowsaves = menurow;
    if (r == -1) {
        close_to_level();
        return;
    }
    show_slot_header(menurow);
    if (r >= 0) {
        // A used slot asks first; a free one goes straight to the title with nothing to keep.
        if (slot_used(r)) select_menu(MENU_OVERWRITE + r);
        else begin_title_entry(r, false);
        return;
    }
    draw_shown_slot(menurow);
    draw_current_game_lines();
}

// ---- 360..369: title entry ----
void title_entry(int32_t slot) {
    draw_save_backdrop("SAVE GAME");
    draw_save_slot_list();
    draw_slot_picture(TILE_THUMBNAIL);
    draw_current_game_lines();
    const int32_t len = (int32_t)strnlen(savetitles[slot], TITLECHARS);
    // The cursor stands after the last letter, 4 units for each character and 12 for each slot.
    // Its picture runs through seven tiles from 2813, one every 8 ticks.
    draw_menu_tile(227 + 4 * len, 50 + 12 * slot, (int16_t)(2813 + (timerclock >> 3) % 7), menucursorshade, 0,
                   MENUFLAGS, 0, 22528);
    // Typing changes savetitles directly, so the ways out that save nothing copy titlebackup back.
    // An answer of 1 accepts the title, -1 cancels, and others go on with the entry.
    const int16_t got = text_entry_line(50 + 12 * slot, savetitles[slot], TITLECHARS, 999);
    savetitles[slot][TITLECHARS] = 0;
    if (got == 1) {
        if (savetitles[slot][0] == 0) {
            clear_key_states();
            memcpy(savetitles[slot], titlebackup, SAVETITLELEN);
            select_menu(MENU_SAVE);
            return;
        }
        if (network_game()) {
            save_game(complement(slot));   // every player saves in the same tic
            lastsaveslot = (int16_t)slot;
        } else if (save_game(slot) == 0) {
            lastsaveslot = (int16_t)slot;
        } else {
            memcpy(savetitles[slot], titlebackup, SAVETITLELEN);   // nothing was written
        }
        close_to_level();
        // An Escape still marked as down would otherwise act again once the level runs.
        keystate[KEY_ESCAPE] = 0;
        menu_sound(243);
    } else if (got == -1) {
        memcpy(savetitles[slot], titlebackup, SAVETITLELEN);
        close_to_level();
    }
}

// ---- 350: the save picture ----
void save_picture() {
    // Chosen first, so the picture is taken in a single frame and the next one shows the save
    // list.
    select_menu(MENU_SAVE);
    // Raised around this one view alone, so that ordinary frames are not drawn as thumbnails.
    thumbnailwanted = 1;
    draw_player_view(myconnectindex, 65536);
    thumbnailwanted = 0;
    if (tilepixels[TILE_THUMBNAIL]) write_thumbnail_temp(tilepixels[TILE_THUMBNAIL]);
}

void question(const char* line1, const char* line2, const char* line3) {
    draw_big_text_layered(160, 90, line1, 0, 0x1A);
    draw_big_text_layered(160, 99, line2, 0, 0x1A);
    if (line3) draw_big_text_layered(160, 108, line3, 0, 0x1A);
}

// Single play: a load that worked closes the menu; one that failed shows why.
void single_load(int32_t slot) {
    // An answer of 0 means the game was loaded. The quick-load slot moves only then.
    if (load_saved_game(slot) == 0) {
        lastsaveslot = (int16_t)slot;
        close_to_level();
    } else {
        select_menu(MENU_LOADFAILED);
    }
}

// ---- 1000..1009: load confirmation ----
void load_confirm(int32_t slot) {
    clear_view_window();
    draw_save_backdrop("LOAD GAME");
    show_slot_header(slot);
    draw_shown_slot(slot);
    draw_save_slot_list();
    draw_slot_header_lines();
    // Room for the title with its closing zero and for the two quotes around it.
    char title[SAVETITLELEN + 4];
    snprintf(title, sizeof title, "\"%s\"", savetitles[slot]);
    question("LOAD game:", title, "(Y/N)");
    // Gives 1 for yes and 0 for no; another value means no answer yet, and the question is drawn
    // again in the next frame.
    const int answer = menu_yes_no();
    if (answer == 0) {
        select_menu(MENU_LOAD);
        return;
    }
    if (answer != 1) return;
    clear_key_states();
    // Three ways to load: in a running network game the complemented slot goes to the load call;
    // in a network game outside a level the other players are told first; single play loads
    // directly and can show a failure.
    if (network_game() && in_level()) {
        lastsaveslot = (int16_t)slot;
        load_saved_game(complement(slot));
        playertab[myconnectindex].modebits = MODE_LEVELRUNNING;
    } else if (network_game()) {
        const uint8_t packet[2] = {PACKET_LOADSLOT, (uint8_t)slot};
        // Walks the linked list of players, which ends at a negative number, and leaves out the
        // local player.
        for (int16_t p = playerlinkfirst; p >= 0 && p < MAXPLAYERS; p = playerlinknext[p])
            if (p != myconnectindex) call_net_send_to_player(p, packet, 2);
        net_receive_game_packets();
        lastsaveslot = (int16_t)slot;
        load_saved_game(slot);
    } else {
        single_load(slot);
    }
}

// ---- 1010: load failure ----
void load_failed() {
    draw_save_backdrop("LOAD GAME");
    draw_big_text_layered(160, 99, "YOU CAN'T LOAD THIS GAME", 0, 0x1A);
    draw_big_text_layered(160, 108, "EITHER A WONG VERSION", 0, 0x1A);
    draw_big_text_layered(160, 117, "OR BAD # OF PLAYERS OR...", 0, 0x1A);
    if (keystate[0x1C] || keystate[KEY_ESCAPE] || (menubuttons & 2) || (menubuttons & 1)) {
        // Both keys are cleared so that the same press does not also act on the load list that
        // follows.
        keystate[0x1C] = keystate[KEY_ESCAPE] = 0;
        menu_sound(243);
        select_menu(MENU_LOAD);
    }
}

// ---- 2000..2009: overwrite confirmation ----
void overwrite_confirm(int32_t slot) {
    clear_view_window();
    draw_save_backdrop("SAVE GAME");
    show_slot_header(slot);
    draw_shown_slot(slot);
    draw_current_game_lines();
    draw_save_slot_list();
    question("OVERWRITE previous SAVED game?", "(Y/N)", nullptr);
    const int answer = menu_yes_no();
    // Yes keeps the old title for editing, and No returns to the list with the slot untouched.
    if (answer == 1) begin_title_entry(slot, true);
    else if (answer == 0) select_menu(MENU_SAVE);
}

// ---- 15000, 15001: quick load ----
void quick_load() {
    draw_save_backdrop("LOAD GAME");
    const int32_t slot = lastsaveslot;
    // Checked before the slot is used as an index into savetitles below.
    if (slot < 0 || slot >= SAVESLOTS) {   // nothing to load: the hint instead
        select_menu(MENU_QUICKHINT);
        return;
    }
    char title[SAVETITLELEN + 4];
    snprintf(title, sizeof title, "\"%s\"", savetitles[slot]);
    question("LOAD last game:", title, "(Y/N)");
    draw_menu_tile(186 - 16, 133 - 4, (int16_t)(2813 + (timerclock >> 3) % 7), menucursorshade, 0, MENUFLAGS);
    const int answer = menu_yes_no();
    if (answer == 0) {
        const playerrec& me = playertab[myconnectindex];
        // Dead means a sprite whose extravalue is below 1; the sprite number is checked before it
        // is used. After No a dead player starts the level again, while a living one goes back to
        // the game.
        const bool dead = me.spriteindex >= 0 && me.spriteindex < MAXSPRITES && spritetab[me.spriteindex].extravalue < 1;
        if (dead) begin_level(MODE_LEVELRUNNING);
        else close_menu_and_resume();
        return;
    }
    if (answer != 1) return;
    clear_key_states();
    stop_voices_and_unlock_sounds();
    if (network_game()) {
        load_saved_game(complement(slot));
        playertab[myconnectindex].modebits = MODE_LEVELRUNNING;
    } else if (load_saved_game(slot) == 0) {
        close_to_level();
    }
}

// ---- 25000: quick-restore hint ----
void quick_hint() {
    draw_big_text_layered(160, 90, "SELECT A SAVE SPOT BEFORE", 0, 0x1A);
    draw_big_text_layered(160, 99, "YOU QUICK RESTORE.", 0, 0x1A);
    // Yes and No both close the hint; a negative value means that no key has been pressed yet.
    if (menu_yes_no() >= 0) close_menu_and_resume();
}
}  // namespace

void menu_reset_saves_state() {
    menuslotstate = -1;
    titlebackup[0] = 0;
}

// The numbered ranges carry the slot in the menu number: 1003 is the load confirmation of slot 3,
// and 1010 lies just past that range as the failure screen. False means the number belongs to none
// of these screens.
bool run_saves_screen(int32_t menu) {
    if (menu == MENU_LOAD) load_list();
    else if (menu == MENU_SAVEPICTURE) save_picture();
    else if (menu == MENU_SAVE) save_list();
    else if (menu >= MENU_SAVETITLE && menu < MENU_SAVETITLE + SAVESLOTS) title_entry(menu - MENU_SAVETITLE);
    else if (menu >= MENU_LOADCONFIRM && menu < MENU_LOADCONFIRM + SAVESLOTS) load_confirm(menu - MENU_LOADCONFIRM);
    else if (menu == MENU_LOADFAILED) load_failed();
    else if (menu >= MENU_OVERWRITE && menu < MENU_OVERWRITE + SAVESLOTS) overwrite_confirm(menu - MENU_OVERWRITE);
    else if (menu == MENU_QUICKLOAD || menu == MENU_QUICKLOAD2) quick_load();
    else if (menu == MENU_QUICKHINT) quick_hint();
    else return false;
    return true;
}
