// A player's weapons and inventory and the item timers of the player tic.
// Called by the player tic, the weapon sequences, the action keys, the script
// and pick-ups; constant work a call.
#include "player/items.h"

#include <cstdlib>

#include "actors/actor_hooks.h"
#include "hud/hud_messages.h"
#include "player/player.h"
#include "player/playertic.h"
#include "player/weapons.h"
#include "script/script_data.h"
#include "sectors/switches.h"
#include "shell/gameoptions.h"
#include "sim/ticrunner.h"
#include "sim/waiting_calls.h"
#include "timer.h"
#include "world.h"
#include "view/view.h"

namespace {

// Callers pass player numbers straight through, so each public function that indexes by player
// tests this first and returns with nothing changed on failure.
bool player_ok(int p) { return p >= 0 && p < MAXPLAYERS; }
bool weapon_ok(int w) { return w >= 0 && w < MAXWEAPONS; }

void sound_at(int sound, int sprite) {
    // An unset hook or a sprite not in use makes the call silent. The timers below therefore pass
    // the player's sprite without testing it themselves.
    if (hook_emit_sound_at_sprite && sprite_in_use(sprite)) hook_emit_sound_at_sprite(sound, (int16_t)sprite);
}
void sound_stop_at(int sound, int sprite) {
    if (hook_halt_sound_of_sprite && sprite_in_use(sprite)) hook_halt_sound_of_sprite(sound, (int16_t)sprite);
}
bool heard_here(int p) { return p == viewedplayer || gameoptions.matchmode == 1; }

// Quotes do not cover a kill message.
void show_quote(int p, int quote) {
    const playerrec& pl = playertab[p];
    // Quotes 115 and 116 are protected only while quotetimer runs; once it reaches 0 a new quote
    // may replace them.
    bool killquote = pl.quotetimer > 0 && (pl.quotenumber == 115 || pl.quotenumber == 116);
    if (gameoptions.showmessages && !killquote) player_set_quote(quote, p, 0);
}

// The range test comes first, so the -1 from weapon_of_order_key ends here before it can index
// either array.
bool owned_and_loaded(const playerrec& pl, int w) { return weapon_ok(w) && pl.ownedweapons[w] && pl.ammo[w] > 0; }

// The demo versions recorded before picking up without switching existed.
bool demo_ignores_nopickupswitch() {
    if (gameoptions.demomode != 2) return false;
    uint8_t v = gameoptions.demoversion;
    return v == 27 || v == 28 || v == 116 || v == 117;
}

// A player whose sprite is not in use reads as health 0, which the key card step treats as dead.
int16_t health_of(const playerrec& pl) { return sprite_in_use(pl.spriteindex) ? spritetab[pl.spriteindex].extravalue : 0; }

}   // namespace

int16_t weapon_of_order_key(int32_t key) {
    // Key 0 is tested apart because the general rule would turn it into -1. For example, key 4
    // gives weapon 3.
    if (key == 0) return 9;
    if (key >= 1 && key <= MAXWEAPONS) return (int16_t)(key - 1);
    return -1;
}

int give_player_ammo(int16_t weapon, int16_t player, int32_t amount) {
    if (!player_ok(player) || !weapon_ok(weapon)) return -1;
    playerrec& pl = playertab[player];
    // The sum is 64 bits wide so a large amount cannot overflow before the limits apply. With 190
    // held, a maximum of 200 and an amount of 20, the sum 210 becomes 200. A negative amount takes
    // ammunition away and stops at 0.
    int64_t a = (int64_t)pl.ammo[weapon] + amount;
    if (a > maxammo[weapon]) a = maxammo[weapon];
    if (a > 32767) a = 32767;
    if (a < 0) a = 0;
    pl.ammo[weapon] = (int16_t)a;
    return 0;
}

int give_player_weapon(int16_t player, int16_t w) {
    if (!player_ok(player) || !weapon_ok(w)) return -1;
    playerrec& pl = playertab[player];
    // Only a weapon that was not yet owned can stay out of the hand. One already owned is always
    // taken up, whatever nopickupswitch says, and switch_to_usable_weapon relies on that for
    // queued weapons.
    bool take = true;
    if (!pl.ownedweapons[w]) {
        pl.ownedweapons[w] = 1;
        if (w == 6) pl.ownedweapons[11] = 1;
        if (pl.nopickupswitch && !demo_ignores_nopickupswitch()) take = false;
    }
    if (take) {
        pl.weaponanimclock = 0;
        if (pl.weaponholstered) {
            pl.weaponholstered = 0;
            pl.weaponchange = 10;
            pl.lastweapon = -1;
        } else {
            pl.weaponchange = -1;
            // The old weapon must be stored before heldweapon is overwritten below.
            pl.lastweapon = pl.heldweapon;
        }
        pl.weaponframe = 0;
        pl.heldweapon = w;
    }
    // The sound depends on the weapon alone, so it plays even when the weapon is not taken into
    // hand; 0, 5, 8 and 10 are silent.
    switch (w) {
    case 0: case 5: case 8: case 10: break;
    case 1: sound_at(5, pl.spriteindex); break;
    case 2: sound_at(169, pl.spriteindex); break;
    default: sound_at(219, pl.spriteindex); break;
    }
    apply_view_window_size();
    return 0;
}

void select_first_inventory_item(int16_t player) {
    if (!player_ok(player)) return;
    playerrec& pl = playertab[player];
    // The order must match the ITEM_ numbers, since the index plus one becomes curinvitem. If only
    // the jetpack and boots are held, the loop stops at index 3 and selects 4, ITEM_JETPACK.
    const int16_t amounts[7] = {pl.firstaid, pl.steroids, pl.holoitem, pl.jetpack, pl.nightvision, pl.scuba, pl.boots};
    pl.curinvitem = ITEM_NONE;
    for (int i = 0; i < 7; i++) {
        if (amounts[i] > 0) {
            pl.curinvitem = (uint8_t)(i + 1);
            return;
        }
    }
}

void switch_to_usable_weapon(int16_t player) {
    if (!player_ok(player)) return;
    playerrec& pl = playertab[player];
    if (pl.queuedweapon >= 0) {
        int16_t q = pl.queuedweapon;
        // Cleared before any test, so a queued request is tried once and then dropped, even if
        // that weapon turns out to be unowned or empty.
        pl.queuedweapon = -1;
        if (q == pl.heldweapon) return;
        if (owned_and_loaded(pl, q)) {
            give_player_weapon(player, q);
            return;
        }
    }
    // Leaving here keeps the running weapon animation and the change state untouched.
    if (owned_and_loaded(pl, pl.heldweapon)) return;
    int16_t choice = 0;
    const int32_t* order = gameoptions.weaponorder[player];
    for (int i = 0; i < 10; i++) {
        // Weapons ranked after the kick are never reached. With a row starting 3, 1, 4 and weapon
        // 2 empty, the search ends at the 1 and choice stays 0, even if weapon 3 is loaded.
        if (order[i] == 1) break;   // the kick: always usable
        int16_t w = weapon_of_order_key(order[i]);
        if (owned_and_loaded(pl, w)) {
            choice = w;
            break;
        }
    }
    pl.weaponanimclock = 0;
    pl.lastweapon = pl.heldweapon;
    pl.heldweapon = choice;
    pl.weaponframe = 0;
    if (pl.weaponholstered) {
        pl.weaponholstered = 0;
        pl.weaponchange = 10;
    } else {
        pl.weaponchange = -1;
    }
}

bool tick_player_item_timers(int16_t player) {
    if (!player_ok(player)) return false;
    playerrec& pl = playertab[player];
    int16_t s = pl.spriteindex;
    // Palette 1 holds the quick kick and key card counters still; the other timers run on.
    bool frozen = sprite_in_use(s) && spritetab[s].palette == 1;

    // 1
    pl.leveltime++;
    if (pl.invbartimer > 0) pl.invbartimer--;
    if (pl.tiptimer > 0) pl.tiptimer--;

    // 2: fixture use
    if (pl.fixtureusetimer > 0) {
        pl.fixtureusetimer--;
        // The exact comparisons make each event happen once during the countdown; the weapon comes
        // back 26 tics after the sounds.
        if (pl.fixtureusetimer == 5694) {
            sound_at(79, s);
            if (heard_here(player)) sound_at(218, s);
        }
        if (pl.fixtureusetimer == 5668) {
            pl.weaponholstered = 0;
            pl.weaponchange = 10;
        }
    }

    // 3: idle
    if (pl.idletimer > 0 && --pl.idletimer == 0) {
        // Step 11 of this same call already advances the sequence to 2. Reloading the timer makes
        // the idle sequence recur.
        pl.idlesequence = 1;
        pl.idletimer = 777;
    }

    // 4: speed item (400 is the untouched item: it does not run)
    if (pl.steroids > 0 && pl.steroids < 400) {
        pl.steroids--;
        if (pl.steroids == 0) select_first_inventory_item(player);
        // Sounds on each multiple of 8, from 392 down to and including 0.
        if ((pl.steroids & 7) == 0 && heard_here(player)) sound_at(39, s);
    }

    // 5: night vision
    if (pl.nightvisionon) {
        if (pl.nightvision > 0) pl.nightvision--;
        if (pl.nightvision <= 0) {
            // The amount is settled at 0 and the flag cleared before the next item is selected and
            // the palette picked.
            pl.nightvision = 0;
            pl.nightvisionon = 0;
            select_first_inventory_item(player);
            sound_at(213, s);
            pick_player_view_palette(player);
        }
    }

    // 6: decoy hologram
    if (pl.holosprite >= 0) {
        // A holosprite of 0 or more is what marks the item as running. When it is used up only the
        // index is dropped here; the sprite itself is not touched.
        pl.holoitem--;
        if (pl.holoitem < 1) {
            pl.holoitem = 0;
            sound_at(70, s);
            pl.holosprite = -1;
            select_first_inventory_item(player);
        }
    }

    // 7: jetpack
    if (pl.jetpackon) {
        if (pl.jetpack > 0) pl.jetpack--;
        if (pl.jetpack <= 0) {
            pl.jetpack = 0;
            pl.jetpackon = 0;
            select_first_inventory_item(player);
            sound_at(51, s);
            sound_stop_at(50, s);
            sound_stop_at(49, s);
        }
    }

    // 8: quick kick (the shot goes off 5 tics after the press that set 14)
    if (pl.quickkickcounter > 0 && !frozen) {
        pl.quickkickcounter--;
        // The counter goes on down to 0 after the shot, so one kick fires once.
        if (pl.quickkickcounter == 8) fire_player_weapon_shot(player, 2521);
    }

    // 9: key card
    if (pl.cardanimcounter > 0 && !frozen) {
        pl.cardanimcounter++;
        // A dead player skips ahead to the step that works the switch, so the use still completes:
        // a counter of 5 goes to 6, then straight to 12.
        if (health_of(pl) < 1 && pl.cardanimcounter < 12) pl.cardanimcounter = 12;
        if (pl.cardanimcounter == 12) {
            int pal = -1;
            if (pl.cardtargetsprite >= 0) {
                int16_t t = pl.cardtargetsprite;
                // The index is copied and cleared before the switch is activated. A sprite target
                // takes precedence over a wall target.
                pl.cardtargetsprite = -1;
                if (sprite_in_use(t)) {
                    // The palette is read before activation, so the key taken below depends on how
                    // the switch looked beforehand. Without a valid target pal stays -1 and no key
                    // bit is cleared.
                    pal = spritetab[t].palette;
                    activate_switch(player, t, 1);
                }
            } else if (pl.cardtargetwall >= 0 && pl.cardtargetwall < wallcount) {
                pal = walltab[pl.cardtargetwall].palette;
                activate_switch(player, pl.cardtargetwall, 0);
            }
            if (pal == 0) pl.keycards &= (uint16_t)~1u;
            else if (pal == 21) pl.keycards &= (uint16_t)~2u;
            else if (pal == 23) pl.keycards &= (uint16_t)~4u;
        }
        if (pl.cardanimcounter > 20) {
            pl.cardanimcounter = 0;
            pl.weaponchange = 10;
            pl.weaponframe = 0;
        }
    }

    // 10: air
    bool underwater = pl.cursector >= 0 && pl.cursector < sectorcount && sectortab[pl.cursector].lotag == 2;
    // Scuba gear that is on drains out of the water too; air and drowning are reached only under
    // water with no gear left.
    if (pl.scubaon || !underwater) {
        if (pl.scubaon) {
            if (pl.scuba > 0) pl.scuba--;
            if (pl.scuba <= 0) {
                pl.scuba = 0;
                pl.scubaon = 0;
                select_first_inventory_item(player);
            }
        }
    } else if (pl.scuba > 0) {
        pl.scubaon = 1;
        pl.curinvitem = ITEM_SCUBA;
        show_quote(player, 76);
    } else if (pl.airtics > 0) {
        pl.airtics--;
    } else {
        // The limit is tested before adding, so the value stops at 32767: 32750 becomes 32767
        // rather than wrapping negative.
        pl.drowndamage = (int16_t)(pl.drowndamage > 32767 - 32 ? 32767 : pl.drowndamage + 32);
        if (pl.lasthealth < maxplayerhealth / 2 && (health_of(pl) & 3) == 0) sound_at(211, s);
    }

    // 11: the idle voice sequence
    if (pl.idlesequence == 0) return false;
    pl.idlesequence++;
    if (pl.idlesequence == 10) {
        // Which of the two voices is local taste, not game state: not a game draw.
        if (timerclock > 1024 && heard_here(player)) sound_at((std::rand() & 1) ? 33 : 208, s);
        // Unlike the voice above, this sound does not depend on who is viewed.
        sound_at(215, s);
    }
    if (pl.idlesequence > 21) pl.idlesequence = 0;
    // Holding fire ends the sequence, yet this tic still returns true, so the weapon resumes on
    // the next one.
    if (player_fire_held(player)) pl.idlesequence = 0;
    return true;
}
