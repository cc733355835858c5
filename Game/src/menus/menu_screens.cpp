// The menu state machine's dispatch and its first screens: the title menu,
// the in-game menu, episode and skill selection (which start a game), the
// help and credits pages and the quit, quit-to-title and abort confirmations.
// Called by run_menu_frame once per frame while the menu is open.
#include <cstdio>

#include "menus/menu_local.h"
#include "menus/menus.h"

#include "cache1d.h"
#include "hud/hud_layers.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "render/render.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "shell/program.h"
#include "sim/levelentry.h"
#include "sim/newgame.h"
#include "sim/pending.h"
#include "sim/waiting_calls.h"
#include "sound/soundglue.h"
#include "tables.h"
#include "timer.h"

namespace {
// These are indices into keystate. page_step and menu_yes_no share Enter, keypad Enter and Space,
// so one press can mean "next page" on one screen and "yes" on another.
constexpr uint8_t KEY_ENTER = 0x1C, KEY_KPENTER = 0x68, KEY_SPACE = 0x39, KEY_UP = 0x5A, KEY_KP8 = 0x48,
                  KEY_PGUP = 0x63, KEY_DOWN = 0x6A, KEY_KP2 = 0x50, KEY_PGDN = 0x64, KEY_LEFT = 0x6B,
                  KEY_KP4 = 0x4B, KEY_RIGHT = 0x6C, KEY_KP6 = 0x4D;
constexpr int16_t TILE_HELP1 = 3280, TILE_HELP2 = 2445;
// Indexed by the row chosen in skill_menu, so the order must follow the skill rows: row 0 plays
// 227, row 3 plays 226.
constexpr int16_t skillsounds[4] = {227, 195, 107, 226};

// The credits of the text pages (the edition without picture credits).
constexpr int CREDITPAGES = 8, CREDITLINES = 6;
// credits_pages draws all six entries of a page, so blank lines are written as "" and not left
// out: a missing initialiser would be a null pointer. Eight pages fill the menu numbers 990 to 997
// exactly; a ninth would need MENU_CREDITSLAST raised too.
constexpr const char* credits[CREDITPAGES][CREDITLINES] = {
    {"VASK3D", "", "A FIRST-PERSON ACTION GAME", "FOR ONE TO SIXTEEN PLAYERS", "", ""},
    {"ENGINE", "", "SECTORS AND PORTALS", "AN 8-BIT SOFTWARE RENDERER", "SPRITES, MIRRORS AND SKIES", ""},
    {"GAME", "", "BEHAVIOUR SCRIPTS", "ACTORS, WEAPONS AND SECTOR EFFECTS", "SAVED GAMES AND DEMOS", ""},
    {"NETWORK", "", "ITS OWN RELIABLE UDP PROTOCOL", "AND AN ENET TRANSPORT", "UP TO SIXTEEN PLAYERS", ""},
    {"SOUND AND MUSIC", "", "A VOICE MIXER WITH ECHO", "MIDI SONGS AND MUSIC FILES", "", ""},
    {"ART, MAPS AND SCRIPTS", "", "EVERY PICTURE, MAP, SOUND AND SCRIPT", "OF THE DEMO DATA SET IS DRAWN", "BY THE GAME'S OWN TOOLS", ""},
    {"THANKS", "", "TO EVERYONE WHO PLAYED,", "TESTED AND REPORTED FAULTS", "", ""},
    {"VASK3D", "", "FREE TO PLAY AND TO MODIFY", "SEE THE README FOR THE TERMS", "", "PRESS ESCAPE TO RETURN"},
};

// Reading a pressed key also clears it, so a press acts once and a later test in the same frame no
// longer sees it. Callers therefore test keys in order of priority.
bool key_taken(uint8_t k) {
    if (!keystate[k]) return false;
    keystate[k] = 0;
    return true;
}

// A network game of more than one player that is not a demo being played back.
bool network_game() { return gameoptions.gameplayercount > 1 && gameoptions.demomode != 2; }

// The clock's low seven bits times 16 give table indices 0 to 2032, so the shade runs through 2048
// table entries every 128 ticks and then repeats: clock 32 reads entry 512, clock 128 reads entry
// 0 again.
int32_t pulse_shade() { return sinelookup[((timerclock & 127) * 16) & 2047] >> 11; }

void draw_logo_if_edition() {
    if (fourth_episode_exists()) draw_menu_tile(260, 36, TILE_EDITIONLOGO, pulse_shade(), 0, MENUFLAGS);
}

// Both arrays must hold count entries, though greyed may be null, which draws every row as
// enabled. Greying is only visual: the caller has to ignore a chosen grey row itself. The position
// and spacing must match those given to menu_cursor.
void draw_rows(int32_t x, int32_t y, int32_t spacing, const char* const* rows, const bool* greyed, int32_t count) {
    for (int32_t i = 0; i < count; i++) draw_menu_text(x, y + spacing * i, greyed && greyed[i] ? 1 : 0, rows[i]);
}

void back_to_title_or_game() { select_menu(in_level() ? MENU_GAME : MENU_TITLE); }

void title_menu() {
    // with no level and no demo under it the menu stands on its own backdrop
    if (!in_level() && gameoptions.demomode != 2) draw_menu_tile(160, 100, TILE_MENUBACKDROP, 8, 0, SS_OPAQUE | MENUFLAGS);
    draw_menu_tile(160, 28, TILE_TITLEPICTURE, 0, 0, MENUFLAGS);
    draw_logo_if_edition();
    const bool restricted = restricted_player();
    // Q is tested before the cursor runs and leaves at once, so the rows are not drawn in that
    // frame.
    if (key_taken(KEY_Q)) {
        select_menu(MENU_QUITTITLE);
        return;
    }
    // The result is the chosen row, -1 for backing out, or -(row + 2) while the user only moves:
    // resting on row 2 gives -4.
    const int32_t r = menu_cursor(160, 67, 16, 6);
    if (r >= 0) menurowmain = (int16_t)r;
    switch (r) {
        case -1:
            // Backing out closes the menu only when a demo plays behind it. Otherwise there is
            // nothing to return to, so the menu stays open and its rows are drawn as usual.
            if (gameoptions.demomode == 2) {
                playertab[myconnectindex].modebits &= (uint8_t)~MODE_MENU;
                return;
            }
            break;
        case 0:
            // A restricted player's choice falls through without effect, which matches the grey
            // row drawn below.
            if (!restricted) select_menu(network_game() ? MENU_NETSETUP : MENU_EPISODE);
            break;
        case 1: select_menu(MENU_OPTIONS); break;
        case 2:
            if (!restricted) select_menu(MENU_LOAD);
            break;
        case 3:
            // page_step takes Enter and Space as "next page", so a key still down from this choice
            // would turn the first help page at once.
            clear_key_states();
            select_menu(MENU_HELP);
            break;
        case 4: select_menu(MENU_CREDITS); break;
        case 5: select_menu(MENU_QUITTITLE); break;
        default: break;
    }
    // Moving the cursor is remembered as well as choosing. The value -1 is left out, so backing
    // out keeps the row remembered before.
    if (r < -1) menurowmain = menurow;
    static const char* const rows[6] = {"NEW GAME", "OPTIONS", "LOAD GAME", "HELP", "CREDITS", "QUIT"};
    const bool grey[6] = {restricted, false, restricted, false, false, false};
    draw_rows(160, 67, 16, rows, grey, 6);
}

void ingame_menu() {
    draw_menu_tile(160, 32, TILE_TITLEPICTURE, 0, 0, MENUFLAGS);
    draw_logo_if_edition();
    const bool restricted = restricted_player();
    // Saving is barred during demo playback as well as for a restricted player, while loading is
    // barred only for the latter.
    const bool nosave = restricted || gameoptions.demomode == 2;
    const bool notitle = netplayercount >= 2;
    if (key_taken(KEY_Q)) {
        select_menu(MENU_QUITGAME);
        return;
    }
    const int32_t r = menu_cursor(160, 67, 16, 7);
    // Unlike the title menu, this stores the current row even when the user backs out, since every
    // negative result takes menurow.
    menurowingame = r >= 0 ? (int16_t)r : menurow;
    switch (r) {
        case -1: close_menu_and_resume(); return;
        case 0:
            // With a single player or a demo playing, the running game must first be given up
            // through the abort question; a network game goes to its set-up screen instead. This
            // is the reverse of the test in network_game.
            if (!restricted)
                select_menu(gameoptions.gameplayercount < 2 || gameoptions.demomode == 2 ? MENU_ABORTGAME
                                                                                          : MENU_NETSETUP);
            break;
        case 1:
            if (!nosave) select_menu(MENU_SAVEPICTURE);
            break;
        case 2:
            if (!restricted) select_menu(MENU_LOAD);
            break;
        case 3: select_menu(MENU_OPTIONS); break;
        case 4:
            clear_key_states();
            select_menu(MENU_HELP);
            break;
        case 5:
            if (!notitle) select_menu(MENU_QUITTOTITLE);
            break;
        case 6: select_menu(MENU_QUITGAME); break;
        default: break;
    }
    static const char* const rows[7] = {"NEW GAME", "SAVE GAME",     "LOAD GAME", "OPTIONS",
                                        " HELP",    "QUIT TO TITLE", "QUIT GAME"};
    const bool grey[7] = {restricted, nosave, restricted, false, false, notitle, false};
    draw_rows(160, 67, 16, rows, grey, 7);
}

// Row 3 exists when there is a fourth episode or a user map. The fourth episode takes precedence:
// with both present, row 3 starts the episode and no user map row is shown.
void episode_menu() {
    draw_menu_title("SELECT AN EPISODE");
    const bool fourth = fourth_episode_exists();
    const bool usermap = usermapname[0] != 0;
    const int32_t count = fourth || usermap ? 4 : 3;
    const int32_t r = menu_cursor(160, 60, 20, count);
    if (r == -1) {
        back_to_title_or_game();
        return;
    }
    if (r >= 0) {
        if (r == 3 && !fourth) {
            gameoptions.menuvolume = 0;   // the user map's slot of the level entry
            gameoptions.menulevel = 7;
        } else {
            // The choice is only stored here; skill_menu passes it on to start_new_game.
            gameoptions.menuvolume = r;
            gameoptions.menulevel = 0;
        }
        select_menu(MENU_SKILL);
        return;
    }
    for (int32_t i = 0; i < count; i++) {
        const char* name = i == 3 && !fourth ? "USER MAP" : volumenames[i];
        draw_menu_text(160, 60 + 20 * i, 0, name);
    }
}

void skill_menu() {
    draw_menu_title("SELECT SKILL");
    const int32_t r = menu_cursor(160, 70, 19, 4);
    if (r == -1) {
        // Without this, the Escape that left the skill list could also back out of the episode
        // list in the next frame.
        clear_key_states();
        select_menu(MENU_EPISODE);
        return;
    }
    if (r >= 0 && r < 4) {
        // Stored before the game starts, because the start of a new game waits for the sound named
        // in skillsound to finish.
        skillsound = skillsounds[r];
        menu_sound(skillsound);
        // Skills are counted from 1 in the game options, so row 0 becomes 1 and row 3 becomes 4.
        gameoptions.menuskill = r + 1;
        // Options left over from an earlier network game are reset before start_new_game, so a
        // game begun here is always for one player. Respawning monsters come only with the last
        // skill row.
        gameoptions.nomonsters = gameoptions.activenomonsters = 0;
        gameoptions.itemrespawn = gameoptions.inventoryrespawn = 0;
        gameoptions.monsterrespawn = r == 3 ? 1 : 0;
        gameoptions.gameplayercount = 1;
        start_new_game((uint8_t)gameoptions.menuvolume, (uint8_t)gameoptions.menulevel,
                       (uint8_t)gameoptions.menuskill);
        // The new game's values must be in place before the level is entered, so this follows
        // start_new_game.
        begin_level(MODE_LEVELRUNNING);
        return;
    }
    for (int32_t i = 0; i < 4; i++) draw_menu_text(160, 70 + 19 * i, 0, skillnames[i]);
}

// Paging keys of the help and credits: -1 back, 1 forward, 0 none; each press once.
int page_step() {
    static const uint8_t back[] = {KEY_LEFT, KEY_KP4, KEY_UP, KEY_KP8, KEY_PGUP};
    static const uint8_t forward[] = {KEY_PGDN, KEY_KP9, KEY_ENTER, KEY_KPENTER, KEY_RIGHT, KEY_KP6, KEY_DOWN, KEY_KP2, KEY_SPACE};
    // Back keys are scanned first and win when both directions are pressed. The scan stops at the
    // first hit, so another pressed key stays set and turns a page in a later frame.
    for (uint8_t k : back)
        if (key_taken(k)) {
            menu_sound(0);
            return -1;
        }
    for (uint8_t k : forward)
        if (key_taken(k)) {
            menu_sound(0);
            return 1;
        }
    // Bit 0 appears only in the frame of the press, since a held button is shifted up by 6;
    // holding it does not run through the pages.
    if (menubuttons & 1) {
        menu_sound(0);
        return 1;
    }
    return 0;
}

bool page_escape() { return key_taken(KEY_ESCAPE) || (menubuttons & 2); }

// The view is cleared before the opaque picture is centred on it.
void draw_full_page(int16_t tile) {
    clear_view_window();
    draw_menu_tile(160, 100, tile, 0, 0, SS_OPAQUE | MENUFLAGS);
}

void help_pages() {
    draw_full_page(shownmenu == MENU_HELP ? TILE_HELP1 : TILE_HELP2);
    if (page_escape()) {
        back_to_title_or_game();
        return;
    }
    // With only two pages, forward and back both lead to the other one. The page was drawn above,
    // so the change shows in the next frame.
    if (page_step() != 0) shownmenu = shownmenu == MENU_HELP ? MENU_HELP2 : MENU_HELP;
}

void credits_pages() {
    const bool pictures = fourth_episode_exists();
    const int32_t pages = pictures ? 3 : CREDITPAGES;
    int32_t page = shownmenu - MENU_CREDITS;
    // The picture edition has three pages but the dispatcher accepts eight numbers: 995 gives page
    // 5, which is brought back to page 0.
    if (page < 0 || page >= pages) page = 0;
    if (pictures) {
        draw_full_page((int16_t)(TILE_CREDITPAGE + page));
    } else {
        draw_menu_title("CREDITS");
        for (int32_t i = 0; i < CREDITLINES; i++)
            draw_big_text_layered(160, 50 + 12 * i, credits[page][i], i == 0 ? 0 : 8, 0x1A);
        char footer[24];
        snprintf(footer, sizeof footer, "PAGE %d OF %d", (int)page + 1, (int)pages);
        // The footer is centred by taking off two units for each character: "PAGE 1 OF 8" has 11,
        // so it starts at 160 - 22 = 138.
        draw_small_text_layered(160 - 2 * (int32_t)std::char_traits<char>::length(footer), 160, footer, 0, 0x1A);
    }
    if (page_escape()) {
        select_menu(MENU_TITLE);
        return;
    }
    const int step = page_step();
    // Adding pages before the remainder keeps the value from going negative: back from page 0 of 8
    // gives (0 - 1 + 8) % 8 = 7, the last page. With no key pressed the page is simply stored
    // again.
    shownmenu = MENU_CREDITS + (page + step + pages) % pages;
}

void draw_question(const char* line1, const char* line2 = "(Y/N)") {
    draw_menu_tile(160, 19, TILE_MENUTITLE, 16, 0, MENUFLAGS);
    draw_big_text_layered(160, 90, line1, 0, 0x1A);
    draw_big_text_layered(160, 99, line2, 0, 0x1A);
}

void quit_confirm() {
    draw_question("Are you sure you want to quit?");
    pump_sdl_events_in_frame();
    // Tested before the answer is read, so once a quit has begun, a "no" can no longer stop it
    // here.
    if (quitrequested) {   // a network quit under way: carried on until it ends or times out
        begin_program_quit();
        return;
    }
    const int answer = menu_yes_no();
    if (answer == 1) {
        begin_program_quit();
    } else if (answer == 0) {
        // A "no" clears the deadline of a network quit, then returns by the number the question
        // was opened under: MENU_QUIT closes the menu, the other two go back to the menu they came
        // from.
        quittimeout = 0;
        if (shownmenu == MENU_QUIT) close_menu_and_resume();
        else select_menu(shownmenu == MENU_QUITTITLE ? MENU_TITLE : MENU_GAME);
    }
}

void quit_to_title() {
    draw_question("Quit to Title?");
    const int answer = menu_yes_no();
    if (answer == 1) {
        clear_key_states();
        playerrec& me = playertab[myconnectindex];
        // An assignment, not an OR: all earlier mode bits are replaced, the running level's among
        // them.
        me.modebits = MODE_LEAVE;
        if (gameoptions.demomode == 1) finish_demo_recording();
        // The statistics depend on levelentered, so this must come before it is set to -1 below.
        if (gameoptions.recorddemo != 2 && levelentered >= 0 && gameoptions.gameplayercount > 1 &&
            gameoptions.matchmode != 1)
            call_show_episode_end_and_level_stats(1);
        // The level number is kept in two places, and both are cleared so that neither still names
        // the level just left.
        levelentered = -1;
        gameoptions.levelentered = -1;
        select_menu(MENU_TITLE);
    } else if (answer == 0) {
        select_menu(MENU_GAME);
        resume_single_play();
    }
}

// A "yes" ends nothing yet: it only opens the episode list, and the running game is replaced when
// skill_menu starts the new one. Backing out of that list leads to the in-game menu again.
void abort_game() {
    draw_question("ABORT this game?");
    const int answer = menu_yes_no();
    if (answer == 1) {
        clear_key_states();
        select_menu(MENU_EPISODE);
    } else if (answer == 0) {
        close_menu_and_resume();
    }
}
}  // namespace

// Decided from the base group's CRC and the script version: one CRC never has the episode, script
// version 13 has it only with either of two CRCs, and every other combination counts as having it.
// The logo, the episode list and the form of the credits all depend on this answer.
bool fourth_episode_exists() {
    const uint32_t crc = grpcrcs[0];
    if (crc == 0xBBC9CE44u) return false;
    if (scriptversion == 13 && crc != 0xF514A6ACu && crc != 0xFD3DCFF1u) return false;
    return true;
}

bool in_level() { return (playertab[myconnectindex].modebits & MODE_LEVELRUNNING) != 0; }

// Both conditions are needed, so the first player in the list is never restricted and can always
// start or load a game.
bool restricted_player() { return ticsperpacket == 4 && myconnectindex != playerlinkfirst; }

void close_menu_and_resume() {
    playertab[myconnectindex].modebits &= (uint8_t)~MODE_MENU;
    resume_single_play();
}

void draw_menu_title(std::string_view title) {
    draw_menu_tile(160, 19, TILE_MENUTITLE, 16, 0, MENUFLAGS);
    draw_menu_text(160, 24, 0, title);
}

// Returns 1 for yes, 0 for no and -1 while undecided, so callers must not treat it as a bool. Yes
// is tested first and wins if both are pressed; only "no" plays a sound here.
int menu_yes_no() {
    if (key_taken(KEY_Y) || key_taken(KEY_ENTER) || key_taken(KEY_KPENTER) || key_taken(KEY_SPACE) ||
        (menubuttons & 1))
        return 1;
    if (key_taken(KEY_N) || key_taken(KEY_ESCAPE) || (menubuttons & 2)) {
        menu_sound(243);
        return 0;
    }
    return -1;
}

void menu_reset_screen_state() {
    menu_reset_options_state();
    menu_reset_saves_state();
}

void run_menu_screen() {
    // The number is copied first, so a screen that changes shownmenu does not run a second screen
    // in the same call; the new one appears at the next.
    const int32_t m = shownmenu;
    switch (m) {
        case MENU_TITLE: title_menu(); return;
        case MENU_GAME: ingame_menu(); return;
        case MENU_EPISODE: episode_menu(); return;
        case MENU_SKILL: skill_menu(); return;
        case MENU_HELP:
        case MENU_HELP2: help_pages(); return;
        case MENU_QUIT:
        case MENU_QUITTITLE:
        case MENU_QUITGAME: quit_confirm(); return;
        case MENU_QUITTOTITLE: quit_to_title(); return;
        case MENU_ABORTGAME: abort_game(); return;
        default: break;
    }
    if (m >= MENU_CREDITS && m <= MENU_CREDITSLAST) {
        credits_pages();
        return;
    }
    // Each function reports whether the number was its own, and the chain stops at the first that
    // accepts it.
    if (run_options_screen(m) || run_saves_screen(m) || run_netsetup_screen(m)) return;
    // a number no screen owns (never opened by the menus themselves): the title menu
    select_menu(in_level() ? MENU_GAME : MENU_TITLE);
}
