// Action keys and the use action of one player in one tic, on the simulation
// thread; a handful of nearest-tag searches and list scans per open press.
#include "player/actionkeys.h"

#include "actors/actor.h"
#include "actors/actor_hooks.h"
#include "actors/spawn.h"
#include "cache1d.h"
#include "collision/hitscan.h"
#include "fixmath.h"
#include "geometry.h"
#include "hud/hud_layers.h"
#include "hud/hud_messages.h"
#include "multivoc.h"
#include "net/mmulti.h"
#include "player/items.h"
#include "player/player.h"
#include "player/playertic.h"
#include "script/interp_hooks.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "sectors/sectorops.h"
#include "sectors/switches.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "sim/newgame.h"
#include "shell/grpsearch.h"
#include "sim/ticrunner.h"
#include "config/config.h"
#include "sound/music.h"
#include "sound/soundglue.h"
#include "tables.h"
#include "weapons/shots.h"
#include "world.h"

namespace {

// Works on one player's record and sprite, in two separate passes. The key pass reduces the
// buttons to fresh presses by comparing them with the bits kept from the tic before. A press can
// add further bits to that same set, as the inventory key does for the selected item and a weapon
// key does for a holstered weapon, so the order of the checks matters. The use pass handles the
// tag of the sector underfoot, searches for the nearest tagged object and hands it to open_rule or
// use_sprite, which can both fall back on own_sector_rule. Search results arrive in shared nearhit
// globals that the next search overwrites.
constexpr int16_t TILE_PLAYER = 1405, TILE_CAMERA = 621, TILE_BOMB = 26;


// Without an installed hook or a live sprite the sound is dropped silently, so callers need no
// checks of their own.
void sound_at(int sound, int sprite) {
    if (hook_emit_sound_at_sprite && sprite_in_use(sprite)) hook_emit_sound_at_sprite(sound, (int16_t)sprite);
}
bool sound_playing(int sound) { return hook_sound_is_playing && hook_sound_is_playing(sound); }
// Takes the player first and the quote second, the reverse of player_set_quote.
void quote(int p, int q) { player_set_quote(q, p, 0); }
// Unlike quote, this one stays silent when showmessages is off.
void message_quote(int p, int q) {
    if (gameoptions.showmessages) player_set_quote(q, p, 0);
}

// Gives items 1 to 7 as references to the player's own counters. Other numbers get a shared dummy
// that is set to 0 at each call, so they read as not held and a write to them does not reach the
// player.
int16_t& item_amount(playerrec& pl, int item) {
    static int16_t none;
    switch (item) {
    case 1: return pl.firstaid;
    case 2: return pl.steroids;
    case 3: return pl.holoitem;
    case 4: return pl.jetpack;
    case 5: return pl.nightvision;
    case 6: return pl.scuba;
    case 7: return pl.boots;
    default: none = 0; return none;
    }
}

// Sprites with these tiles end the use action: if the low search in check_player_sector_and_use
// meets one first, nothing behind it is opened.
bool is_enemy_stop_tile(int t) {
    switch (t) {
    case 603: case 753: case 1294: case 1312: case 1317: case 1321: case 1323: case 1325: case 1334: case 1336:
    case 1395: case 3450: case 4864: case 4866: return true;
    default: return false;
    }
}

// A bomb of this player in the world (for the detonator).
bool bomb_in_world(const playerrec& pl) {
    for (int i = statlisthead[STAT_ACTOR]; i >= 0; i = statlistnext[i])
        if (spritetab[i].tile == TILE_BOMB && spritetab[i].parent == pl.spriteindex) return true;
    return false;
}

// The oldest editions' rule: the quick kick starts even in the middle of a
// kick of weapon 0 (with a base group of those editions, or their script
// version on a base group of neither later edition).
bool kick_interrupts_kick() {
    int row = grp_edition_index(grpcrcs[0]);
    return row == 0 || row == 1 || (scriptversion == 13 && row != 2 && row != 3);
}

// The weapon must be at rest: no switch delay, animation, kick, card or stomp running, and a
// sprite wider than an xscale of 32. A running change blocks too, except -9 with the weapon
// holstered, the state from which it can be drawn again. A fixture sets fixtureusetimer to 5720,
// so the keys stay refused until it has come down by 52.
bool weapon_keys_allowed(const playerrec& pl) {
    return pl.fixtureusetimer <= 5668 && pl.weaponswitchdelay == 0 && pl.weaponframe == 0 &&
           pl.quickkickcounter == 0 && sprite_in_use(pl.spriteindex) && spritetab[pl.spriteindex].xscale > 32 &&
           pl.cardanimcounter == 0 && pl.stompcounter == 0 &&
           (pl.weaponchange == 0 || (pl.weaponholstered && pl.weaponchange == -9));
}

// The range test comes first, so any number may be passed without reading outside the arrays.
bool owned_with_ammo(const playerrec& pl, int w) { return w >= 0 && w < MAXWEAPONS && pl.ownedweapons[w] && pl.ammo[w] > 0; }

// Previous (-1) or next (+1) weapon with ammunition; the kick (0) when none
// has any. -1 (nothing taken) from a weapon outside the cycle: the detonator,
// or the alternate without its bit.
int cycle_weapon(playerrec& pl, int dir) {
    bool alt = (pl.altweaponbits & 0x800) != 0;
    int w = pl.heldweapon;
    if (w == 11 && alt) w = 6;   // from the alternate the steps go on from 6: to 7 forward, 5 back
    if (w < 0 || w > 9) return -1;
    // Ten steps visit slots 0 to 9 once each and end on the starting one. From 3 forward they run
    // 4 to 9, then 0 to 3, so a weapon that alone has ammunition is returned itself and
    // take_weapon then finds nothing to change.
    for (int steps = 0; steps < 10; steps++) {
        w += dir;
        if (w > 9) w = 0;
        if (w < 0) w = 9;
        // Weapons 6 and 11 share slot 6, and bit 0x800 says which of them the slot stands for.
        int real = (w == 6 && alt) ? 11 : w;
        if (owned_with_ammo(pl, real)) return real;
        // If the weapon named by the bit is empty, its partner is tried before the slot is given
        // up, and the bit is flipped so that it agrees with the weapon returned. With the bit set,
        // 11 empty and 6 loaded, the bit is cleared and 6 comes back.
        if (real == 11 && owned_with_ammo(pl, 6)) {
            pl.altweaponbits &= (uint16_t)~0x800;
            return 6;
        }
        if (real == 6 && pl.ammo[11] > 0 && pl.ownedweapons[11]) {
            pl.altweaponbits |= 0x800;
            return 11;
        }
    }
    return 0;
}

void take_weapon(int16_t p, int w, uint32_t* newpresses) {
    playerrec& pl = playertab[p];
    // Also catches the -1 of cycle_weapon.
    if (w < 0 || w >= MAXWEAPONS) return;
    // A weapon key on a holstered weapon just draws the old one; the number asked for is dropped.
    // The added bit takes effect later in the same tic, when process_player_action_keys reaches
    // its holster step and finds weaponchange at -9.
    if (pl.weaponholstered) {
        pl.weaponchange = -9;
        *newpresses |= BIT_HOLSTER;
        return;
    }
    if (!pl.ownedweapons[w] || w == pl.heldweapon) return;
    // Weapons 5 and 8 are refused when empty, while the other empty ones can still be raised
    // below.
    if ((w == 5 || w == 8) && pl.ammo[w] <= 0) return;
    // An empty weapon is raised for a while: the one held now is remembered in pendingweapon, and
    // the delay of 32 makes weapon_keys_allowed refuse further weapon keys until it has run out.
    // Weapon 0 needs no ammunition and skips this.
    if (pl.ammo[w] <= 0 && w != 0) {
        if (pl.weaponswitchdelay != 0) return;
        pl.pendingweapon = pl.heldweapon;
        pl.weaponswitchdelay = 32;
    }
    give_player_weapon(p, (int16_t)w);
}

// key counts from 1, so 1 to 10 name weapons 0 to 9, while 11 and 12 ask for the previous and the
// next weapon.
void weapon_key(int16_t p, int key, uint32_t* newpresses) {
    playerrec& pl = playertab[p];
    int w = key - 1;
    // During a weapon animation the request is stored, because the check below refuses any key
    // while weaponframe is not 0. Previous and next are stored as 10 and 11; a request for weapon
    // 0 is not stored.
    if (pl.weaponframe > 0 && w != 0) pl.queuedweapon = (int16_t)w;
    if (!weapon_keys_allowed(pl)) return;
    if (w == 10 || w == 11) {
        w = cycle_weapon(pl, w == 11 ? 1 : -1);
    } else if (w == 5 && pl.ammo[5] <= 0) {
        // With no bombs left but one still lying in the world, the key goes straight to the
        // detonator, weapon 10, without passing through take_weapon. With none lying there,
        // take_weapon refuses the empty 5 unless it has a holstered weapon to draw.
        if (bomb_in_world(pl)) {
            pl.ownedweapons[5] = 1;
            pl.heldweapon = 10;
            pl.lastweapon = -1;
            pl.weaponchange = 10;
            return;
        }
    } else if (w == 6) {
        if (p == viewedplayer) redrawstatusbar = 1;
        // Pressing the key again while 6 or 11 is held swaps the two and moves the bit along with
        // them.
        if (pl.heldweapon == 6) {
            w = 11;
            pl.altweaponbits |= 0x800;
        } else if (pl.heldweapon == 11) {
            w = 6;
            // Coming from another weapon, the bit decides as long as 11 has ammunition, except
            // that an empty 6 yields to 11. With ammo[6] at 0, ammo[11] at 5 and the bit clear,
            // the result is 11 with the bit set.
            pl.altweaponbits &= (uint16_t)~0x800;
        } else if (pl.ammo[11] > 0) {
            if (pl.altweaponbits & 0x800) w = 11;
            else if (pl.ammo[6] > 0) w = 6;
            else w = 11, pl.altweaponbits |= 0x800;
        } else {
            // With 11 empty the choice is 6, but the bit is cleared just when 6 has ammunition;
            // with both empty the old preference survives.
            w = 6;
            if (pl.ammo[6] > 0) pl.altweaponbits &= (uint16_t)~0x800;
        }
    }
    take_weapon(p, w, newpresses);
}

void choose_next_item(playerrec& pl, int dir) {
    pl.invbartimer = 52;
    int item = pl.curinvitem;
    // The items form a ring of 1 to 7, so eight steps reach each of them even from 0, where
    // forward starts at 1 and backward at 7. A single held item is found again and stays selected;
    // with none held the selection becomes 0.
    for (int steps = 0; steps < 8; steps++) {
        item += dir;
        if (item > 7) item = 1;
        if (item < 1) item = 7;
        if (item_amount(pl, item) > 0) {
            pl.curinvitem = (uint8_t)item;
            return;
        }
    }
    pl.curinvitem = 0;
}

void hologram_key(int16_t p) {
    playerrec& pl = playertab[p];
    // The key is a toggle. Switching off plays the sound at the hologram first, since its index is
    // lost once holosprite is -1.
    if (sprite_in_use(pl.holosprite)) {
        sound_at(70, pl.holosprite);
        pl.holosprite = -1;
        quote(p, 48);
        return;
    }
    if (pl.holoitem <= 0) {
        quote(p, 49);
        return;
    }
    pl.curinvitem = 3;
    if (!sector_in_map(pl.cursector)) return;
    // The copy is set 7680 beneath the player's own position, as z grows downward.
    int16_t h = insert_actor_sprite(pl.cursector, pl.locx, pl.locy, wadd(pl.locz, 7680), TILE_PLAYER, -64, 0, 0,
                                    pl.angle, 0, 0, -1, STAT_PLAYER);
    // If the sprite could not be made, holosprite stays empty and the next press tries again.
    if (!sprite_in_use(h)) return;
    // The sprite keeps its player's number in vely and the player keeps the sprite in holosprite,
    // so each can be found from the other.
    spritetab[h].vely = p;
    spritetab[h].extravalue = 0;
    actortab[h].actionpointer = 0;
    actortab[h].actionframe = 0;
    pl.holosprite = h;
    quote(p, 47);
    sound_at(70, h);
}

void first_aid_key(int16_t p) {
    playerrec& pl = playertab[p];
    // Indexes the sprite table directly and relies on the caller having checked spriteindex.
    spriterec& spr = spritetab[pl.spriteindex];
    if (pl.firstaid <= 0 || spr.extravalue >= maxplayerhealth) return;
    int32_t need = maxplayerhealth - spr.extravalue;
    // With a maximum of 100 and health at 70 the need is 30: a kit of 50 fills health to 100 and
    // keeps 20, a kit of 20 lifts it to 90 and is used up. A kit of exactly 30 counts as used up
    // too, and then another held item is selected.
    if (pl.firstaid > need) {
        spr.extravalue = (int16_t)maxplayerhealth;
        pl.firstaid = (int16_t)(pl.firstaid - need);
        pl.curinvitem = 1;
    } else {
        spr.extravalue = (int16_t)(spr.extravalue + pl.firstaid);
        pl.firstaid = 0;
        select_first_held_item(p);
    }
    sound_at(216, pl.spriteindex);
}

void jetpack_key(int16_t p) {
    playerrec& pl = playertab[p];
    // Applies to switching off as well as on: without fuel the key does nothing but show the
    // quote.
    if (pl.jetpack <= 0) {
        quote(p, 50);
        return;
    }
    pl.jetpackon = !pl.jetpackon;
    if (!pl.jetpackon) {
        pl.landdip = 0;
        pl.velz = 0;
        sound_at(51, pl.spriteindex);
        if (hook_halt_sound) hook_halt_sound(50), hook_halt_sound(49);
        quote(p, 53);
    } else {
        pl.curinvitem = 4;
        // A running fall sound is ended before the jetpack's own begins, and its handle is cleared
        // so that it is not halted a second time.
        if (pl.fallsoundhandle && hook_halt_sound) hook_halt_sound(245), pl.fallsoundhandle = 0;
        sound_at(49, pl.spriteindex);
        quote(p, 52);
    }
}

// The wall straight ahead of the eye and its distance (INT32_MAX without one).
int32_t wall_ahead(const playerrec& pl, int16_t* wall) {
    // The player number is worked out from the record's place in playertab, so pl must be an
    // element of that table and not a copy.
    int32_t d = probe_player_wall_distance((int16_t)(&pl - playertab), wall);
    return *wall >= 0 ? d : INT32_MAX;
}

// A sector holding a sprite of tile 2 or 8 is not operated by hand. Both callers still treat the
// press as dealt with and try nothing else.
bool has_activator(int sector) {
    for (int i = sectlisthead[sector]; i >= 0; i = sectlistnext[i])
        if (spritetab[i].tile == 2 || spritetab[i].tile == 8) return true;
    return false;
}

// The cast keeps a negative lotag from being sign-extended before the bit is tested.
bool locked(int sector) { return ((uint16_t)sectortab[sector].lotag & SECTOR_LOCKED) != 0; }

// Last resort of the use action: operates the sector the player stands in if its type allows that
// from inside, otherwise tries the wall as a switch. A locked sector stops both.
void own_sector_rule(int16_t p, int16_t wall) {
    playerrec& pl = playertab[p];
    int s = pl.cursector;
    if (!sector_in_map(s) || locked(s)) return;
    if (sector_type_operable_inside((uint16_t)sectortab[s].lotag)) {
        if (!has_activator(s)) operate_sector((int16_t)s, pl.spriteindex);
        return;
    }
    if (wall >= 0) activate_switch(p, wall, 0);
}

// The open rule (and what follows it) of the use action.
void open_rule(int16_t p, bool found_nothing, int16_t wall, int16_t sector) {
    playerrec& pl = playertab[p];
    if (pl.camerasprite >= 0) {
        leave_camera_view(p);
        return;
    }
    // Applies to a press whose search found nothing at all: a hit closer than 512 is answered with
    // one of two sounds, and the player's own sector is not tried.
    if (found_nothing && probe_sprite_hit_distance(pl.spriteindex) < 512) {
        sound_at((engine_random() >> 8) < 16 ? 207 : 209, pl.spriteindex);
        return;
    }
    // A tagged door wall works only if the ray ahead meets that very wall or none, so a door
    // cannot be used through another wall. Either way the press ends here.
    if (wall >= 0 && walltab[wall].lotag > 0 && is_door_tile(walltab[wall].tile)) {
        int16_t ahead;
        wall_ahead(pl, &ahead);
        if (ahead == wall || ahead < 0) activate_switch(p, wall, 0);
        return;
    }
    if (sector >= 0 && sector_in_map(sector) && !locked(sector) &&
        sector_type_operable_nearby((uint16_t)sectortab[sector].lotag)) {
        if (!has_activator(sector)) operate_sector(sector, pl.spriteindex);
        return;
    }
    own_sector_rule(p, wall);
}

void use_sprite(int16_t p, int16_t j, int16_t wall) {
    playerrec& pl = playertab[p];
    spriterec& spr = spritetab[pl.spriteindex];
    // Switches are left to activate_switch; the cases below see what it declined.
    if (activate_switch(p, j, 1)) return;
    spriterec& t = spritetab[j];
    switch (t.tile) {
    case 142: {
        int16_t ahead;
        wall_ahead(pl, &ahead);
        if (ahead < 0 || walltab[ahead].overtile != 0) return;
        // The counter is a latch: it is set on the first use, and further presses do nothing while
        // it is not 0.
        if (actortab[j].counter != 0) return;
        actortab[j].counter = 1;
        t.parent = pl.spriteindex;
        // A palette other than 0 marks a secret exit and takes lotag as its level; palette 0
        // leaves both at 0.
        pl.secretexit = t.palette;
        gameoptions.secretexitlevel = (int16_t)(t.palette ? t.lotag : 0);
        return;
    }
    case 499: case 502: {
        // Picks the first camera with the screen's tag that is not yet marked by vely. If cameras
        // A and B share the tag, the first press shows A, the second B, and the third finds none
        // left and returns to the player's own eyes, which clears the marks.
        for (int c = statlisthead[STAT_ACTOR]; c >= 0; c = statlistnext[c]) {
            spriterec& cam = spritetab[c];
            if (cam.tile != TILE_CAMERA || cam.vely != 0 || cam.lotag != t.hitag) continue;
            cam.vely = 1;
            sound_at(212, j);
            t.parent = (int16_t)c;
            t.vely = 1;
            // The camera's sector stands in for the player's during this one call, so the palette
            // suits the view while the player's own place is kept.
            int16_t keep = pl.cursector;
            pl.cursector = cam.sector;
            pick_player_view_palette(p);
            pl.cursector = keep;
            pl.camerasprite = (int16_t)c;
            return;
        }
        leave_camera_view(p);
        return;
    }
    case 563:
        if (actortab[j].counter != 0) return;
        actortab[j].counter = 1;
        t.parent = pl.spriteindex;
        if (spr.extravalue < maxplayerhealth) {
            spr.extravalue++;
            sound_at(36, pl.spriteindex);
        }
        return;
    case 569: case 571:
        // While the timer runs, a press at most starts sound 79, and not on top of itself.
        if (pl.fixtureusetimer > 0) {
            if (!sound_playing(79)) sound_at(79, pl.spriteindex);
            return;
        }
        if (!gameoptions.parentallock) sound_at(28, pl.spriteindex);
        pl.fixtureusetimer = 5720;
        pl.controllock = 58;
        if (pl.heldweapon > 0) pl.weaponholstered = 1, pl.weaponchange = -1;
        // Heals a tenth of the maximum without passing it. With a maximum of 100, health 85
        // becomes 95, 90 becomes 100, and 95 takes the second branch and becomes 100.
        if (spr.extravalue <= maxplayerhealth - maxplayerhealth / 10) {
            spr.extravalue = (int16_t)(spr.extravalue + maxplayerhealth / 10);
            pl.lasthealth = spr.extravalue;
        } else if (spr.extravalue < maxplayerhealth) {
            spr.extravalue = (int16_t)maxplayerhealth;
        }
        return;
    case 1069:
        sound_at(21, pl.spriteindex);
        pl.tintred = 48, pl.tintgreen = 48, pl.tintblue = 64, pl.tintamount = 32;
        // Costs 2 to 5 health, and the press then still goes on to the player's own sector.
        spr.extravalue = (int16_t)(spr.extravalue - 2 - (engine_random() & 3));
        own_sector_rule(p, wall);
        return;
    default:
        own_sector_rule(p, wall);
        return;
    }
}

}  // namespace

void select_first_held_item(int16_t p) {
    playerrec& pl = playertab[p];
    pl.curinvitem = 0;
    for (int i = 1; i <= 7; i++)
        if (item_amount(pl, i) > 0) {
            pl.curinvitem = (uint8_t)i;
            return;
        }
}

void leave_camera_view(int16_t p) {
    if (p < 0 || p >= MAXPLAYERS) return;
    playerrec& pl = playertab[p];
    // During a camera view the prev fields hold the player's own place. They must be back before
    // the sector is looked up, and the sector must be known before the palette is picked.
    pl.locz = pl.prevz;
    pl.locx = pl.prevx;
    pl.locy = pl.prevy;
    pl.angle = pl.prevangle;
    pl.camerasprite = -1;
    find_point_sector(pl.locx, pl.locy, &pl.cursector);
    pick_player_view_palette(p);
    // Clears the mark on each camera in the actor list, not just the one being watched, so the
    // next use of a screen starts from its first camera.
    for (int c = statlisthead[STAT_ACTOR]; c >= 0; c = statlistnext[c])
        if (spritetab[c].tile == TILE_CAMERA) spritetab[c].vely = 0;
    // Keeps the Escape press that ended the view from being read once more as another command.
    keystate[KEY_ESCAPE] = 0;
}

void process_player_action_keys(int16_t p) {
    if (p < 0 || p >= MAXPLAYERS) return;
    playerrec& pl = playertab[p];
    if (!sprite_in_use(pl.spriteindex) || spritetab[pl.spriteindex].status != STAT_PLAYER) return;
    if (pl.cheatstate == 1) return;
    uint32_t b = ticinputs[p].buttons;

    bool aim = (b & BIT_MOUSEAIM) != 0;
    // Recentring starts on release, seen as a change from the state kept in the tic before.
    if (pl.mouseaim && !aim) pl.recentertimer = 9;
    pl.mouseaim = aim;

    // Reads the held button and not the fresh press, so holding it kicks again as soon as the
    // counter is back at 0.
    if ((b & BIT_QUICK_KICK) && pl.quickkickcounter == 0 &&
        (!(pl.heldweapon == 0 && pl.weaponframe > 0) || kick_interrupts_kick())) {
        pl.quickkickcounter = 14;
        quote(p, 80);
    }

    uint32_t masked = b & ACTIONBITS;
    uint32_t newp;
    // Demos of these versions need a coarser latch, in which one held action button hides all
    // others. Holding one button and then pressing a second gives nothing here, while the normal
    // rule below reports the second.
    bool oldlatch = gameoptions.demomode == 2 && (gameoptions.demoversion == 27 || gameoptions.demoversion == 28 ||
                                                 gameoptions.demoversion == 116 || gameoptions.demoversion == 117);
    if (oldlatch) {
        newp = pl.prevactionbits ? 0 : masked;
        pl.prevactionbits = masked ? 1 : 0;
    } else {
        newp = masked & ~(uint32_t)pl.prevactionbits;
        pl.prevactionbits = (int32_t)masked;
    }
    // Comes after the latch has been updated, so prevactionbits stays right in tics that end here.
    if (!newp || (b & BIT_NETSAVE)) return;

    if (newp & BIT_PAUSE) {
        keystate[KEY_PAUSE] = 0;
        if (gameoptions.gamepaused) {
            gameoptions.gamepaused = 0;
            if (musictoggle) soundtrack_resume();
            redrawborder = redrawstatusbar = 1;
        } else {
            gameoptions.gamepaused = (b & BIT_RUN) ? 2 : 1;
            soundtrack_pause();
            // Voices are stopped before the cache is unlocked, so none is still reading sound data
            // that may then be discarded.
            MV_StopAllVoices();
            unlock_sound_cache();
        }
    }
    // Stands after the toggle, so the press that ends a pause gets through while all later actions
    // wait.
    if (gameoptions.gamepaused) return;
    if (spritetab[pl.spriteindex].extravalue < 1) return;

    if ((newp & BIT_INVENTORY) && pl.camerasprite < 0) {
        static constexpr uint32_t itembits[6] = {0, BIT_MEDKIT, BIT_STEROIDS, BIT_HOLO, BIT_JETPACK, BIT_NIGHTVISION};
        // The use-item key becomes the selected item's own key, handled by the checks below. Items
        // 6 and 7 have no key and are left alone.
        if (pl.curinvitem >= 1 && pl.curinvitem <= 5) newp |= itembits[pl.curinvitem];
    }
    if ((newp & BIT_NIGHTVISION) && pl.nightvision > 0) {
        pl.nightvisionon = !pl.nightvisionon;
        pick_player_view_palette(p);
        pl.curinvitem = 5;
        sound_at(213, pl.spriteindex);
        quote(p, pl.nightvisionon ? 106 : 107);
    }
    // Only a full 400 can be started; dropping to 399 marks it as begun and blocks a second start.
    // The return also discards the later actions pressed in this tic.
    if (newp & BIT_STEROIDS) {
        if (pl.steroids == 400) {
            pl.steroids = 399;
            sound_at(217, pl.spriteindex);
            pl.curinvitem = 2;
            quote(p, 12);
        }
        return;
    }
    if ((newp & (BIT_INVENTORY_LEFT | BIT_INVENTORY_RIGHT)) && pl.camerasprite < 0) {
        choose_next_item(pl, (newp & BIT_INVENTORY_RIGHT) ? 1 : -1);
        static constexpr int itemquotes[8] = {0, 3, 90, 91, 88, 101, 89, 6};
        if (pl.curinvitem) quote(p, itemquotes[pl.curinvitem]);
    }
    // The fresh bits tell that something changed, but the number comes from the full field. Going
    // from 1 to 3 leaves just bit 2 fresh, which alone would read as 2.
    int key = (newp & WEAPONBITS) ? (int)((b & WEAPONBITS) >> WEAPONBITSHIFT) : 0;
    if (key) weapon_key(p, key, &newp);
    // Must follow weapon_key, which may have added the holster bit. Lowering starts at -1, and
    // drawing waits until weaponchange has reached -9.
    if ((newp & BIT_HOLSTER) && pl.heldweapon > 0 && weapon_keys_allowed(pl)) {
        if (pl.weaponchange == 0 && !pl.weaponholstered) {
            pl.weaponholstered = 1;
            pl.weaponchange = -1;
            quote(p, 73);
        } else if (pl.weaponholstered && pl.weaponchange == -9) {
            pl.weaponholstered = 0;
            pl.weaponchange = 10;
            quote(p, 74);
        }
    }
    if ((newp & BIT_HOLO) && pl.camerasprite < 0) hologram_key(p);
    if (newp & BIT_MEDKIT) first_aid_key(p);
    if ((newp & BIT_JETPACK) && pl.camerasprite < 0) jetpack_key(p);
    // -1024 is half of the 2048-step circle; a press during a running turn is ignored.
    if ((newp & BIT_TURNAROUND) && pl.turnaround == 0) pl.turnaround = -1024;
}

void check_player_sector_and_use(int16_t p) {
    if (p < 0 || p >= MAXPLAYERS) return;
    playerrec& pl = playertab[p];
    if (!sprite_in_use(pl.spriteindex) || spritetab[pl.spriteindex].status != STAT_PLAYER) return;
    if (!sector_in_map(pl.cursector)) return;
    sectorrec& sec = sectortab[pl.cursector];
    int lotag = sec.lotag;
    // The special tags handled here are set to 0 when used, so each fires once, for whichever
    // player arrives first.
    if (lotag == -2) {
        sec.lotag = 0;
        pl.endgametimer = 208;
        pl.endgamesound = sec.hitag;
        return;
    }
    if (lotag == -1) {
        for (int q = playerlinkfirst; q >= 0; q = playerlinknext[q]) playertab[q].modebits = MODE_LEVELENDED;
        sec.lotag = 0;
        if (gameoptions.returnlevel) {
            go_to_level(gameoptions.returnlevel);
            gameoptions.returnlevel = 0;
        } else {
            // Levels count from 0: in volume 0, level 5 would become 6, which is past the limit of
            // 5 and wraps to 0. A set returnlevel takes precedence over this step.
            gameoptions.gamelevel++;
            if (gameoptions.gamelevel > (gameoptions.gamevolume == 0 ? 5 : 10)) gameoptions.gamelevel = 0;
        }
        gameoptions.menulevel = gameoptions.gamelevel;
        return;
    }
    if (lotag == 32767) {
        sec.lotag = 0;
        message_quote(p, 9);
        pl.secretsfound++;
        return;
    }
    // The sound number is the tag less 10000, so 10042 plays sound 42. Outside match mode 1 it is
    // heard for the viewed player alone, but the tag is used up whoever walks in.
    if (lotag >= 10000 && lotag <= 16382) {
        if (p == viewedplayer || gameoptions.matchmode == 1) sound_at(lotag - 10000, pl.spriteindex);
        sec.lotag = 0;
    }

    if ((pl.modebits & MODE_TYPING) || spritetab[pl.spriteindex].extravalue < 1) return;
    const inputrec& in = ticinputs[p];
    if (cashcheat && (in.buttons & BIT_OPEN)) spawn_money_pieces(pl.spriteindex, 2);
    if (pl.camerasprite >= 0 && (in.xvel > 768 || in.xvel < -768 || in.yvel > 768 || in.yvel < -768))
        leave_camera_view(p);

    uint32_t b = in.buttons;
    // usekeystate allows one use per press; both keys must be up before the next one counts.
    if (!(b & (BIT_OPEN | BIT_ESCAPE))) {
        pl.usekeystate = 0;
        return;
    }
    if (pl.usekeystate) return;
    if (b & BIT_ESCAPE) {
        if (pl.camerasprite >= 0) leave_camera_view(p);
        return;
    }

    pl.usekeystate = 1;
    nearhitsprite = -1;
    int16_t ahead;
    // The wall straight ahead is checked before the tag search, because it can end the press: one
    // with overtile 560 plays the sound in its lotag, and a tagged masked wall blocks whatever
    // lies behind it.
    if (wall_ahead(pl, &ahead) < 1280 && ahead >= 0) {
        const wallrec& w = walltab[ahead];
        if (w.overtile == 560 && w.lotag > 0) {
            if (p == viewedplayer && !sound_playing(w.lotag)) sound_at(w.lotag, pl.spriteindex);
            return;
        }
        if ((w.cstat & WALL_MASKED) && w.lotag != 0) return;
    }

    bool camera = pl.camerasprite >= 0;
    if (camera) {
        // In a camera view the loc fields do not hold the player's own place, so the search starts
        // from the prev fields and the sprite's sector.
        find_nearest_tagged(pl.prevx, pl.prevy, pl.prevz, spritetab[pl.spriteindex].sector, pl.prevangle, 1280,
                            TAG_LOTAG);
    } else {
        // Searches at three heights, each 2048 lower than the one before, and stops at the first
        // with any result.
        for (int32_t dz : {0, 2048, 4096}) {
            find_nearest_tagged(pl.locx, pl.locy, wadd(pl.locz, dz), pl.cursector, pl.prevangle, 1280, TAG_LOTAG);
            if (nearhitsprite >= 0 || nearhitwall >= 0 || nearhitsector >= 0) break;
        }
        // The second search also accepts hitags and serves just the stop-tile test. It overwrites
        // the nearhit globals, so the first results are saved and put back.
        int16_t ks = nearhitsector, kw = nearhitwall, kp = nearhitsprite;
        find_nearest_tagged(pl.locx, pl.locy, wadd(pl.locz, 4096), pl.cursector, pl.prevangle, 1280,
                            TAG_LOTAG | TAG_HITAG);
        if (nearhitsprite >= 0 && is_enemy_stop_tile(spritetab[nearhitsprite].tile)) return;
        nearhitsector = ks, nearhitwall = kw, nearhitsprite = kp;
    }
    int16_t sector = nearhitsector, wall = nearhitwall, sprite = nearhitsprite;

    if (!camera && sprite < 0 && sector < 0) {
        if (wall >= 0) {
            open_rule(p, false, wall, sector);
            return;
        }
        // With nothing found, the player's own sector is used if it can be operated from inside;
        // open_rule then no longer counts the press as having found nothing.
        if (sector_type_operable_inside((uint16_t)sectortab[pl.cursector].lotag)) sector = pl.cursector;
    }
    if (sector >= 0 && sector_in_map(sector) && locked(sector)) return;
    if (sprite < 0) {
        if (wall >= 0) {
            open_rule(p, false, wall, sector);
            return;
        }
        // In a sector with lotag 2, a sprite hit straight ahead within 1280 is accepted even
        // though the tag search missed it.
        if (sectortab[pl.cursector].lotag == 2) {
            int16_t hit = -1;
            int32_t d = script_probe_sprite_hit_target(pl.spriteindex, &hit);
            if (hit >= 0 && d >= 0 && d < 1280) sprite = hit;
        }
        if (sprite < 0) {
            open_rule(p, sector < 0 && wall < 0, wall, sector);
            return;
        }
    }
    if (!sprite_in_use(sprite)) return;
    use_sprite(p, sprite, wall);
}
