// Cheat typing: the prefix machine (player's cheatstate 0 -> -1 -> 1 -> 0),
// the typed word matched against the table as each key arrives, and every
// cheat's effect on the local player. Called once a frame by the frame loop.
#include "shell/cheats.h"

#include <cctype>
#include <cstring>

#include "actors/actor.h"
#include "actors/actorpass.h"
#include "hud/hud_layers.h"
#include "hud/hud_messages.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "sectors/sectorops.h"
#include "sectors/switches.h"
#include "shell/console.h"
#include "shell/gameoptions.h"
#include "timer.h"
#include "view/view.h"
#include "world.h"

// Turns keys typed during single play into immediate changes to the local player and the game's
// options. handle_cheat_typing runs each frame: it watches for the two prefix keys, then gathers
// letters in cheattyped and asks cheat_match after each one whether a word in this table still
// fits. A finished word's table index goes to run_cheat, whose switch uses the enum below, so the
// table and the enum must keep the same order. Words with # leave their digits in cheattyped,
// where run_cheat and level_warp read them at fixed positions.
const char cheatwords[NUMCHEATWORDS][CHEATWORDLEN] = {
    "zepharind", "blomp", "plinko###", "gavlet", "tusk",  "ploy",     "brandu",     "dolvrin", "grabz",
    "pulz",      "hardo#", "pram",     "zoomy",  "critterz", "<RESERVED>", "<RESERVED>", "wemb",  "glimpse",
    "vulm",      "gurth", "phaz",      "armanto", "stockpile", "lokz",  "snoop",      "",
};
char cheattyped[CHEATTYPEDMAX + 1] = "";
uint8_t cheattypedlength = 0;
uint8_t noclipping = 0;
uint8_t cachedebugshown = 0;
uint8_t fullmapshown = 0;

namespace {
// A word inserted in the table needs its name at the same place here, or the words after it would
// run a neighbour's cheat.
enum : int32_t {
    CH_ZEPHARIND, CH_BLOMP, CH_PLINKO, CH_GAVLET, CH_TUSK, CH_PLOY, CH_BRANDU, CH_DOLVRIN, CH_GRABZ, CH_PULZ,
    CH_HARDO, CH_PRAM, CH_ZOOMY, CH_CRITTERZ, CH_RESERVED1, CH_RESERVED2, CH_WEMB, CH_GLIMPSE, CH_VULM, CH_GURTH,
    CH_PHAZ, CH_ARMANTO, CH_STOCKPILE, CH_LOKZ, CH_SNOOP,
};
constexpr int32_t LASTWEAPON = 11;

// Player 0 stands in when myconnectindex is out of range, so the result can index playertab.
int16_t local_index() { return myconnectindex >= 0 && myconnectindex < MAXPLAYERS ? myconnectindex : 0; }
playerrec& local_player() { return playertab[local_index()]; }
void quote(int32_t n) { player_set_quote(n, local_index(), 1); }

bool sprite_ok(int16_t s) { return s >= 0 && s < MAXSPRITES; }

// Sets fixed amounts instead of adding to them, so repeating the cheat does not pile items up.
void give_items(playerrec& p, bool keycards) {
    p.steroids = 400;
    p.armour = 100;
    p.nightvision = 1200;
    p.boots = 200;
    p.scuba = 6400;
    p.jetpack = 1600;
    p.holoitem = 2400;
    p.firstaid = (int16_t)maxplayerhealth;
    if (keycards) p.keycards = 7;
}

void give_weapons(playerrec& p) {
    for (int w = 1; w <= LASTWEAPON; w++) {
        p.ownedweapons[w] = 1;
        // Summed in 32 bits and cut to the maximum before narrowing: 20 held with a maximum of 50
        // gives 70, then 50.
        int32_t a = p.ammo[w] + maxammo[w];
        if (a > maxammo[w]) a = maxammo[w];
        p.ammo[w] = (int16_t)a;
    }
}

// Just raises a mode bit beside those already set; callers store the new level or skill in
// gameoptions first.
void restart_level() { local_player().modebits |= MODE_RESTART; }

// Flips the global flag. Switching on also resets the sprite's flags and tags and the actor's
// script counters and pointers; both directions end with full health and no pending damage. The
// sprite index is checked before each use because the player may have none.
void invulnerability(playerrec& p) {
    invulnerable = !invulnerable;
    const int16_t s = p.spriteindex;
    if (invulnerable) {
        if (sprite_ok(s)) {
            spriterec& spr = spritetab[s];
            spr.cstat = 257;
            spr.lotag = spr.hitag = 0;
            spr.palette = p.playerpal;
            actorrec& a = actortab[s];
            a.counter = a.movepointer = a.actioncount = a.actionframe = a.actionpointer = a.aipointer = 0;
        }
        redrawborder = redrawstatusbar = 1;
        quote(17);
    } else {
        p.lasthealth = (int16_t)maxplayerhealth;
        quote(18);
    }
    if (sprite_ok(s)) {
        spritetab[s].extravalue = (int16_t)maxplayerhealth;
        actortab[s].pendingdamage = 0;
    }
}

// "plinko###": episode 1..4, level 01..06 in episode 1 and 01..11 in the others.
void level_warp() {
    // A full word has nine characters, with the episode digit at 6 and the level digits at 7 and
    // 8. "plinko203" gives e = 2 and l = 3, stored from zero as volume 1 and level 2. Numbers out
    // of range change nothing.
    if (cheattypedlength < 9) return;
    const int32_t e = cheattyped[6] - '0';
    const int32_t l = (cheattyped[7] - '0') * 10 + (cheattyped[8] - '0');
    if (e < 1 || e > 4 || l < 1 || l > (e == 1 ? 6 : 11)) return;
    gameoptions.gamevolume = gameoptions.menuvolume = e - 1;
    gameoptions.gamelevel = gameoptions.menulevel = l - 1;
    restart_level();
}

void operate_every_sector(playerrec& p) {
    for (int32_t i = sectorcount - 1; i >= 0; i--) {
        const int16_t lotag = sectortab[i].lotag;
        // Skips the tags -1 and 32767, and those whose low 15 bits are 0, 1 or 2.
        if (lotag == -1 || lotag == 32767 || (lotag & 0x7FFF) <= 2) continue;
        // Bit 0x4000 is cleared before the sector is operated, so operate_sector finds the plain
        // tag: 0x4014 becomes 0x14.
        sectortab[i].lotag = (int16_t)(lotag & ~0x4000);
        operate_sector((int16_t)i, p.spriteindex);
    }
    toggle_force_fields_by_tag(p.spriteindex, -1);
    quote(100);
}

// Switching off clears the bits completely, so what was marked as seen before the cheat is lost
// too.
void whole_map(bool on) {
    memset(sectorseenbits, on ? 0xFF : 0, sizeof sectorseenbits);
    memset(wallseenbits, on ? 0xFF : 0, sizeof wallseenbits);
}
}  // namespace

void flip_chase_view() {
    playerrec& p = local_player();
    p.chasecam = !p.chasecam;
    if (p.chasecam) {
        chasecamdist = 0;
        chasecamclock = timerclock;
    }
}

// Compares the typed text with the beginning of each word, where # stands for one digit. "pl"
// gives the index of "plinko###" as the first fit, and "plo" moves on to "ploy". No word may be
// the beginning of another: whichever stood first in the table, one of the two could not be
// reached by typing.
int32_t cheat_match(const char* typed, int32_t length, bool* complete) {
    for (int32_t n = 0; n < NUMCHEATWORDS; n++) {
        const char* w = cheatwords[n];
        const int32_t wl = (int32_t)strlen(w);
        if (wl == 0 || length > wl) continue;
        bool match = true;
        for (int32_t i = 0; i < length && match; i++)
            match = w[i] == typed[i] || (w[i] == '#' && typed[i] >= '0' && typed[i] <= '9');
        if (!match) continue;
        *complete = length == wl;
        return n;
    }
    *complete = false;
    return -1;
}

// Whatever the cheat did, or if a digit was refused, cheatstate returns to 0, which ends the
// caller's reading loop.
void run_cheat(int32_t n) {
    playerrec& p = local_player();
    bool clearkeys = true;
    switch (n) {
    case CH_ZEPHARIND:
    case CH_VULM: invulnerability(p); break;
    case CH_BLOMP:
        give_weapons(p);
        // Has to follow give_weapons, which has just filled this slot up to its own maximum.
        p.ammo[LASTWEAPON] = 50;
        give_items(p, true);
        quote(5);
        p.curinvitem = 1;
        break;
    case CH_PLINKO: level_warp(); break;
    case CH_HARDO: {
        // "hardo3" gives d = 3 and skill 2; the digits 0 and 6 to 9 leave the game as it is.
        const int32_t d = cheattyped[5] - '0';
        if (d >= 1 && d <= 5) {
            gameoptions.skill = gameoptions.menuskill = d - 1;
            restart_level();
        }
        break;
    }
    case CH_GAVLET: gameoptions.showcoordinates = !gameoptions.showcoordinates; break;
    case CH_TUSK: flip_chase_view(); break;
    case CH_PLOY: break;
    case CH_BRANDU: operate_every_sector(p); break;
    case CH_DOLVRIN:
    case CH_GURTH:
        // These two words skip the general key clearing at the end, so other held keys stay down
        // and just the second prefix key is released.
        if (n == CH_DOLVRIN) cashcheat = !cashcheat;
        else quote(79);
        keystate[CHEATKEY_SECOND] = 0;
        clearkeys = false;
        break;
    case CH_GRABZ:
        give_items(p, true);
        quote(5);
        break;
    case CH_PULZ:
        gameoptions.showfps ^= 1;
        apply_view_window_size();
        break;
    case CH_PRAM: quote(105); break;
    case CH_ZOOMY:
        p.steroids = 399;
        p.nightvision = 1200;
        quote(37);
        break;
    // Cycles 0, 1, 2, 3 and then back to 1, so the cheat does not return to mode 0.
    case CH_CRITTERZ: enemymode = enemymode >= 3 ? 1 : (uint8_t)(enemymode + 1); break;
    case CH_WEMB: quote(99); break;
    case CH_GLIMPSE:
        fullmapshown = !fullmapshown;
        whole_map(fullmapshown != 0);
        quote(fullmapshown ? 111 : 1);
        break;
    case CH_PHAZ:
        noclipping = !noclipping;
        // The flag is 0 or 1 after the flip, which selects quote 112 for off and 113 for on.
        quote(112 + noclipping);
        break;
    case CH_ARMANTO:
        give_weapons(p);
        quote(119);
        break;
    case CH_STOCKPILE:
        give_items(p, false);
        quote(120);
        break;
    case CH_LOKZ:
        p.keycards = 7;
        quote(121);
        break;
    case CH_SNOOP: cachedebugshown = !cachedebugshown; break;
    default: break;
    }
    p.cheatstate = 0;
    if (clearkeys) poll_and_clear_keys();
}

// In cheatstate, 0 is idle, -1 means the first prefix key was seen, and 1 means a word is being
// typed.
void handle_cheat_typing() {
    playerrec& p = local_player();
    // The prefix keys' presses since the last frame, taken every frame so that
    // none is kept for later: the tic sampler runs first in the frame and
    // clears a key bound to one of its functions (V is auto-aim), often before
    // this has seen it held.
    const bool firstpressed = take_key_press(CHEATKEY_FIRST);
    const bool secondpressed = take_key_press(CHEATKEY_SECOND);
    if (p.modebits & (MODE_MENU | MODE_TYPING)) return;
    // The open console takes the keys: a V and a later T typed into its line
    // (the command "vtrate") would start a cheat that eats the line's keys and
    // leaves the player's buttons ignored once the console closes.
    if (console_is_open()) return;
    if (p.cheatstate != 1) {
        // The first key is tested before the second, so both arriving in one slow frame still
        // start the typing. The second key alone does nothing in state 0.
        if ((firstpressed || keystate[CHEATKEY_FIRST]) && p.cheatstate >= 0 && netplayercount == 1 &&
            gameoptions.demomode == 0)
            p.cheatstate = -1;
        if (secondpressed || keystate[CHEATKEY_SECOND]) {
            if (p.cheatstate == -1) {
                if (gameoptions.skill == 4) {
                    quote(22);
                    p.cheatstate = 0;
                    poll_and_clear_keys();
                } else {
                    cheattypedlength = 0;
                    cheattyped[0] = 0;
                    p.cheatstate = 1;
                    // the prefix and any key held are forgotten; the word's
                    // letters a slow frame has left waiting are kept
                    clear_keys_down();
                }
            } else if (p.cheatstate > 0) {
                p.cheatstate = 0;
                keystate[CHEATKEY_FIRST] = keystate[CHEATKEY_SECOND] = 0;
            }
        }
        return;
    }
    pump_sdl_events_in_frame();
    // Several letters may be waiting after a slow frame, so they are read until none is left or
    // the state leaves 1 through a finished word or a refused key.
    while (anykeyflag && p.cheatstate == 1) {
        const uint8_t key = wait_for_key_ascii();
        anykeyflag = 0;   // the open console's reading leaves the flag set
        const int c = key < 128 ? tolower(key) : key;
        // The length test keeps the last byte of cheattyped free for the terminator.
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) || cheattypedlength >= CHEATTYPEDMAX) {
            p.cheatstate = 0;
            break;
        }
        cheattyped[cheattypedlength++] = (char)c;
        cheattyped[cheattypedlength] = 0;
        bool complete = false;
        const int32_t n = cheat_match(cheattyped, cheattypedlength, &complete);
        // A letter that continues no word ends the typing, and the prefix has to be typed again.
        if (n < 0) {
            p.cheatstate = 0;
            break;
        }
        if (complete) run_cheat(n);
    }
    // a V or T typed in the word is a letter, not the next cheat's prefix
    take_key_press(CHEATKEY_FIRST);
    take_key_press(CHEATKEY_SECOND);
}
