// The player records: storage, the level-start, weapon and inventory resets,
// and the records' stored form. Called by the new game, the player-start
// placement, the script's player reset, packets, menus and saved games.
// Every call is a few hundred bytes of stores.
#include "player/player.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "script/script_data.h"
#include "shell/gameoptions.h"
#include "world.h"

// Sixteen packed records live in one table whose memory image doubles as the stored format, so
// saving is a plain copy and compile-time checks pin the layout. The resets write fields in place:
// the level-start reset works on record 0, while the weapon and inventory resets take a player
// number and ignore one outside the table. Loading copies the bytes into a staging array,
// range-checks the sixteen records there and then replaces the table, so a refused load changes
// nothing. The level-start reset reads fields that other code must have settled first, among them
// the held weapon, the steroid amount and the start sector.
playerrec playertab[MAXPLAYERS];
// Value-initialised, so both members start out null and reset_player_record runs without them
// until they are installed.
player_reset_hooks playerresethooks{};
// Written when a load is refused and emptied by the next load that succeeds.
char playerrecerror[96] = "";

// The stored layout, field by field: offset and width as saved games hold them.
#define PLAYERFIELD(name, offset, type)                                       \
    static_assert(offsetof(playerrec, name) == (offset), #name " offset");    \
    static_assert(std::is_same_v<decltype(playerrec::name), type>, #name " type")
using u8x4 = uint8_t[4];
using u8x2 = uint8_t[2];
using u8x3 = uint8_t[3];
using u8x12 = uint8_t[12];
using u8x32 = uint8_t[32];
using i16x12 = int16_t[12];
using i16x16 = int16_t[16];
using i32x64 = int32_t[64];
// A pair of checks per field: the offset, then the exact type. Inserting or widening a field moves
// what follows and stops the build. For example `screensplatx` starts at 12 and holds 64 values of
// 4 bytes, so `screensplaty` must start at 12 + 256 = 268.
PLAYERFIELD(mapzoom, 0, int32_t);
PLAYERFIELD(exitx, 4, int32_t);
PLAYERFIELD(exity, 8, int32_t);
PLAYERFIELD(screensplatx, 12, i32x64);
PLAYERFIELD(screensplaty, 268, i32x64);
PLAYERFIELD(screensplatcount, 524, int32_t);
PLAYERFIELD(screensplattimer, 528, int32_t);
PLAYERFIELD(locx, 532, int32_t);
PLAYERFIELD(locy, 536, int32_t);
PLAYERFIELD(locz, 540, int32_t);
PLAYERFIELD(horizon, 544, int32_t);
PLAYERFIELD(prevhorizon, 548, int32_t);
PLAYERFIELD(prevhorizonshift, 552, int32_t);
PLAYERFIELD(invbartimer, 556, int32_t);
PLAYERFIELD(stepfromx, 560, int32_t);
PLAYERFIELD(stepfromy, 564, int32_t);
PLAYERFIELD(prevx, 568, int32_t);
PLAYERFIELD(prevy, 572, int32_t);
PLAYERFIELD(prevz, 576, int32_t);
PLAYERFIELD(bobheight, 580, int32_t);
PLAYERFIELD(prevbobheight, 584, int32_t);
PLAYERFIELD(velx, 588, int32_t);
PLAYERFIELD(vely, 592, int32_t);
PLAYERFIELD(velz, 596, int32_t);
PLAYERFIELD(fixtureusetimer, 600, int32_t);
PLAYERFIELD(floorheight, 604, int32_t);
PLAYERFIELD(ceilheight, 608, int32_t);
PLAYERFIELD(leveltime, 612, int32_t);
PLAYERFIELD(visibility, 616, int32_t);
PLAYERFIELD(weaponswaycounter, 620, int32_t);
PLAYERFIELD(weaponsway, 624, int32_t);
PLAYERFIELD(tintamount, 628, int32_t);
PLAYERFIELD(reserved632, 632, u8x4);
PLAYERFIELD(idletimer, 636, int32_t);
PLAYERFIELD(mouseaim, 640, int32_t);
PLAYERFIELD(angle, 644, int16_t);
PLAYERFIELD(prevangle, 646, int16_t);
PLAYERFIELD(turnvel, 648, int16_t);
PLAYERFIELD(cursector, 650, int16_t);
PLAYERFIELD(lookangle, 652, int16_t);
PLAYERFIELD(lasthealth, 654, int16_t);
PLAYERFIELD(altweaponbits, 656, uint16_t);
PLAYERFIELD(ammo, 658, i16x12);
PLAYERFIELD(lasthitsprite, 682, int16_t);
PLAYERFIELD(frags, 684, int16_t);
PLAYERFIELD(suicides, 686, int16_t);
PLAYERFIELD(heldweapon, 688, int16_t);
PLAYERFIELD(lastweapon, 690, int16_t);
PLAYERFIELD(tiptimer, 692, int16_t);
PLAYERFIELD(horizonshift, 694, int16_t);
PLAYERFIELD(queuedweapon, 696, int16_t);
PLAYERFIELD(holoitem, 698, int16_t);
PLAYERFIELD(camerasprite, 700, int16_t);
PLAYERFIELD(wallcontacttimer, 702, int16_t);
PLAYERFIELD(weaponaux, 704, int16_t);
PLAYERFIELD(jumpcounter, 706, int16_t);
PLAYERFIELD(airtics, 708, int16_t);
PLAYERFIELD(stompcounter, 710, int16_t);
PLAYERFIELD(cardanimcounter, 712, int16_t);
PLAYERFIELD(quotetimer, 714, int16_t);
PLAYERFIELD(quotenumber, 716, int16_t);
PLAYERFIELD(cardtargetwall, 718, int16_t);
PLAYERFIELD(cardtargetsprite, 720, int16_t);
PLAYERFIELD(weaponframe, 722, int16_t);
PLAYERFIELD(keycards, 724, uint16_t);
PLAYERFIELD(reserved726, 726, int16_t);
PLAYERFIELD(firstaid, 728, int16_t);
PLAYERFIELD(attachedsprite, 730, int16_t);
PLAYERFIELD(heldbysprite, 732, int16_t);
PLAYERFIELD(spriteindex, 734, int16_t);
PLAYERFIELD(skysector, 736, int16_t);
PLAYERFIELD(chasecam, 738, int16_t);
PLAYERFIELD(weaponanimclock, 740, int16_t);
PLAYERFIELD(levelendcounter, 742, int16_t);
PLAYERFIELD(turnaround, 744, int16_t);
PLAYERFIELD(cheatstate, 746, int16_t);
PLAYERFIELD(wadesprite, 748, int16_t);
PLAYERFIELD(drowndamage, 750, int16_t);
PLAYERFIELD(quickkickcounter, 752, int16_t);
PLAYERFIELD(nightvision, 754, int16_t);
PLAYERFIELD(stomptarget, 756, int16_t);
PLAYERFIELD(endgametimer, 758, int16_t);
PLAYERFIELD(endgamesound, 760, int16_t);
PLAYERFIELD(gotweapononce, 762, i16x16);
PLAYERFIELD(gotweapononcecount, 794, int16_t);
PLAYERFIELD(prevactionbits, 796, int32_t);
PLAYERFIELD(viewroll, 800, int16_t);
PLAYERFIELD(deathroll, 802, int16_t);
PLAYERFIELD(weaponswitchdelay, 804, int16_t);
PLAYERFIELD(scuba, 806, int16_t);
PLAYERFIELD(jetpack, 808, int16_t);
PLAYERFIELD(steroids, 810, int16_t);
PLAYERFIELD(armour, 812, int16_t);
PLAYERFIELD(holosprite, 814, int16_t);
PLAYERFIELD(bobcounter, 816, int16_t);
PLAYERFIELD(weaponchange, 818, int16_t);
PLAYERFIELD(lastattacker, 820, int16_t);
PLAYERFIELD(controllock, 822, int16_t);
PLAYERFIELD(pendingweapon, 824, int16_t);
PLAYERFIELD(footprintshade, 826, int16_t);
PLAYERFIELD(boots, 828, int16_t);
PLAYERFIELD(reserved830, 830, u8x2);
PLAYERFIELD(fallsoundhandle, 832, int32_t);
PLAYERFIELD(modebits, 836, uint8_t);
PLAYERFIELD(teleported, 837, uint8_t);
PLAYERFIELD(footprintcount, 838, uint8_t);
PLAYERFIELD(bombsout, 839, uint8_t);
PLAYERFIELD(jumpkeyheld, 840, uint8_t);
PLAYERFIELD(firelatch, 841, uint8_t);
PLAYERFIELD(onground, 842, uint8_t);
PLAYERFIELD(reserved843, 843, u8x32);
PLAYERFIELD(curinvitem, 875, uint8_t);
PLAYERFIELD(secretexit, 876, uint8_t);
PLAYERFIELD(jetpackon, 877, uint8_t);
PLAYERFIELD(onsprite, 878, uint8_t);
PLAYERFIELD(reserved879, 879, uint8_t);
PLAYERFIELD(scubaon, 880, uint8_t);
PLAYERFIELD(footprintpal, 881, uint8_t);
PLAYERFIELD(nightvisionon, 882, uint8_t);
PLAYERFIELD(weaponholstered, 883, uint8_t);
PLAYERFIELD(fallcounter, 884, uint8_t);
PLAYERFIELD(ownedweapons, 885, u8x12);
PLAYERFIELD(reserved897, 897, u8x3);
// `ownedweapons` ends at 885 + 12 = 897; the three reserved bytes carry the layout on to 900, so
// this 32-bit field stays on a multiple of four even though the struct is packed.
PLAYERFIELD(palptr, 900, uint32_t);
PLAYERFIELD(usekeystate, 904, uint8_t);
PLAYERFIELD(idlesequence, 905, uint8_t);
PLAYERFIELD(footstepsound, 906, uint8_t);
PLAYERFIELD(playerpal, 907, uint8_t);
PLAYERFIELD(landdip, 908, uint8_t);
PLAYERFIELD(secretstotal, 909, uint8_t);
PLAYERFIELD(secretsfound, 910, uint8_t);
PLAYERFIELD(tintred, 911, uint8_t);
PLAYERFIELD(tintgreen, 912, uint8_t);
PLAYERFIELD(tintblue, 913, uint8_t);
PLAYERFIELD(enemiestotal, 914, uint8_t);
PLAYERFIELD(kills, 915, uint8_t);
PLAYERFIELD(recentertimer, 916, uint8_t);
PLAYERFIELD(reserved917, 917, u8x3);
PLAYERFIELD(autoaimreach, 920, int32_t);
PLAYERFIELD(nopickupswitch, 924, int32_t);
PLAYERFIELD(computerplayer, 928, uint8_t);
PLAYERFIELD(reserved929, 929, u8x3);
#undef PLAYERFIELD
// 929 + 3 = 932: a field added behind the last reserved bytes without its own check fails here.
static_assert(offsetof(playerrec, reserved929) + 3 == sizeof(playerrec), "no gap at the end");
// memcpy swaps no bytes, so a big-endian build would write files that other builds misread; it is
// refused at compile time instead.
static_assert(std::endian::native == std::endian::little, "the records are stored as they lie in memory");

// The ceiling test comes before the lotag test, so a sector with ceiling tile 201 and lotag 2
// gives the night palette, not the water one. pick_player_view_palette keeps the same order during
// play.
uint32_t start_palette_of_sector(int32_t sector) {
    // Must precede the table read: `cursector` may be -1 when the player stands in no sector.
    if (sector < 0 || sector >= sectorcount) return PALPTR_BASE;
    const sectorrec& s = sectortab[sector];
    if (s.ceiltile >= 200 && s.ceiltile <= 202) return PALPTR_NIGHT;
    if (s.lotag == 2) return PALPTR_WATER;
    return PALPTR_BASE;
}

// Fields not named here keep their values from the level before, for instance `frags`, `suicides`,
// `ammo`, `ownedweapons`, `heldweapon` and `armour`. Code that wants those fresh has to call the
// other two resets as well.
void reset_player_record() {
    playerrec& p = playertab[0];
    // 0
    p.screensplattimer = 0;
    p.invbartimer = 0;
    p.bobheight = p.prevbobheight = 0;
    p.velx = p.vely = p.velz = 0;
    p.fixtureusetimer = 0;
    p.leveltime = 0;
    p.weaponswaycounter = 0;
    p.weaponsway = 0;
    p.idletimer = 0;
    p.turnvel = 0;
    p.altweaponbits = 0;
    p.tiptimer = 0;
    p.horizonshift = 0;
    p.wallcontacttimer = 0;
    p.weaponaux = 0;
    p.jumpcounter = 0;
    p.stompcounter = 0;
    p.quotetimer = 0;
    p.quotenumber = 0;
    p.reserved726 = 0;
    // A count left above zero would hold the player still and, once past 42, make the tic advance
    // the level again.
    p.levelendcounter = 0;
    // The ending countdown stops at 1 (sprites' sounds stay refused) or is cut
    // short by an exit: either way a new level must not inherit it.
    p.endgametimer = 0;
    p.turnaround = 0;
    p.cheatstate = 0;
    p.drowndamage = 0;
    p.quickkickcounter = 0;
    p.viewroll = 0;
    p.deathroll = 0;
    // With the delay at 0 the tic does not hand out `pendingweapon`, so a weapon still on its way
    // when the old level ended is dropped.
    p.weaponswitchdelay = 0;
    p.bobcounter = 0;
    p.controllock = 0;
    p.pendingweapon = 0;
    p.footprintshade = 0;
    p.teleported = 0;
    p.footprintcount = 0;
    p.jumpkeyheld = 0;
    p.firelatch = 0;
    p.onground = 0;
    p.secretexit = 0;
    p.jetpackon = 0;
    p.onsprite = 0;
    p.footprintpal = 0;
    p.nightvisionon = 0;
    p.weaponholstered = 0;
    p.fallcounter = 0;
    memset(p.reserved897, 0, sizeof p.reserved897);
    p.usekeystate = 0;
    p.footstepsound = 0;
    p.landdip = 0;
    p.weaponanimclock = 0;
    p.nopickupswitch = 0;
    p.computerplayer = 0;   // the placement marks computer players afterwards
    // -1: no sprite
    p.lasthitsprite = -1;
    p.queuedweapon = -1;
    // Zero would be a real sprite number: the tic takes a value of 0 or more as a camera in use,
    // moves the eye to it and skips walking.
    p.camerasprite = -1;
    p.cardtargetsprite = -1;
    p.attachedsprite = -1;
    // The tic compares this with exactly -1 before it runs the walking step, so 0 would switch
    // that step off.
    p.heldbysprite = -1;
    p.wadesprite = -1;
    p.stomptarget = -1;
    p.holosprite = -1;
    // start values
    p.horizon = p.prevhorizon = 140;
    p.airtics = 390;
    p.weaponchange = 6;
    // Nine tics of recentring bring the start pitch of 140 down to level: 140, 127, 118, 112, 108,
    // 105, then 103, which the pitch step snaps to 100 unless mouse aim is on.
    p.recentertimer = 9;
    p.idlesequence = 1;
    p.autoaimreach = 2;
    // Weapon 1 rests on frame 5, as in reset_player_weapons; other weapons start at 0.
    // `heldweapon` must therefore be final before this call.
    p.weaponframe = p.heldweapon == 1 ? 5 : 0;
    // The view starts turned aside, to one side on odd level numbers and to the other on even
    // ones. The tic takes off a quarter at a time, 512, 384, 288 and so on, so it swings to the
    // front by itself.
    p.lookangle = (gameoptions.gamelevel & 1) ? -512 : 512;
    // 7 sets the three low bits at once, for games of two or more players outside match mode 1.
    p.keycards = (gameoptions.gameplayercount >= 2 && gameoptions.matchmode != 1) ? 7 : 0;
    // 400 marks an untouched dose: the movement code doubles speed for amounts from 1 to 399. A
    // full dose and the item selection survive the level change; a dose in use is dropped and the
    // selection cleared with it.
    if (p.steroids != 400) {
        p.steroids = 0;
        p.curinvitem = 0;
    }
    p.palptr = start_palette_of_sector(p.cursector);
    // The hooks run last, so what they install sees the finished record.
    if (playerresethooks.palette_reset) playerresethooks.palette_reset();
    if (playerresethooks.level_start_shell) playerresethooks.level_start_shell();
}

// Unlike reset_player_record this works on any of the sixteen records.
void reset_player_weapons(int16_t player) {
    if (player < 0 || player >= MAXPLAYERS) return;
    playerrec& p = playertab[player];
    for (int w = 1; w < MAXWEAPONS; w++) p.ammo[w] = 0;
    p.ammo[1] = 48;
    memset(p.ownedweapons, 0, sizeof p.ownedweapons);
    p.ownedweapons[0] = p.ownedweapons[1] = p.ownedweapons[10] = 1;
    p.heldweapon = 1;
    // -1 means no earlier weapon: when `weaponchange` has sunk to -9, the tic takes a value of 0
    // or more as a change under way.
    p.lastweapon = -1;
    p.weaponframe = 5;
    p.weaponchange = 6;
    // `pendingweapon` can keep its old value, because it is read when this delay runs out and not
    // before.
    p.weaponswitchdelay = 0;
    p.fixtureusetimer = 0;
    p.weaponholstered = 0;
}

// Clears the amounts and the switched-on flags together.
void reset_player_inventory(int16_t player) {
    if (player < 0 || player >= MAXPLAYERS) return;
    playerrec& p = playertab[player];
    p.firstaid = 0;
    p.holoitem = 0;
    p.scuba = 0;
    p.jetpack = 0;
    p.nightvision = 0;
    p.boots = 0;
    // Unconditional, so a full dose of 400 goes too, which the level-start reset would keep.
    p.steroids = 0;
    p.armour = (int16_t)startarmour;
    p.holosprite = -1;
    p.curinvitem = 0;
    // The flight code tests this flag and not the `jetpack` amount, so leaving it set would keep
    // the player in the air with nothing in stock.
    p.jetpackon = 0;
    p.scubaon = 0;
    p.nightvisionon = 0;
}

// `out` must have room for PLAYERTABBYTES bytes; the copy needs no conversion thanks to the layout
// and byte-order checks above.
void player_records_to_bytes(uint8_t* out) { memcpy(out, playertab, PLAYERTABBYTES); }

namespace {
// Both ends belong to the range.
bool in_range(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }
}  // namespace

const char* player_record_bad_field(const playerrec& p) {
    struct check {
        const char* name;
        int32_t value, lo, hi;
    };
    // Inclusive limits. -1 passes where it stands for no sector, wall or sprite; weapon, item and
    // attacker numbers must be real ones, since they are used as indices directly.
    const check checks[] = {
        {"heldweapon", p.heldweapon, 0, MAXWEAPONS - 1},
        {"curinvitem", p.curinvitem, 0, 7},
        {"cursector", p.cursector, -1, MAXSECTORS - 1},
        {"skysector", p.skysector, -1, MAXSECTORS - 1},
        {"spriteindex", p.spriteindex, -1, MAXSPRITES - 1},
        {"camerasprite", p.camerasprite, -1, MAXSPRITES - 1},
        {"holosprite", p.holosprite, -1, MAXSPRITES - 1},
        {"stomptarget", p.stomptarget, -1, MAXSPRITES - 1},
        {"wadesprite", p.wadesprite, -1, MAXSPRITES - 1},
        {"attachedsprite", p.attachedsprite, -1, MAXSPRITES - 1},
        {"heldbysprite", p.heldbysprite, -1, MAXSPRITES - 1},
        {"lasthitsprite", p.lasthitsprite, -1, MAXSPRITES - 1},
        {"cardtargetsprite", p.cardtargetsprite, -1, MAXSPRITES - 1},
        {"cardtargetwall", p.cardtargetwall, -1, MAXWALLS - 1},
        {"lastattacker", p.lastattacker, 0, MAXPLAYERS - 1},
        {"gotweapononcecount", p.gotweapononcecount, 0, MAXGOTWEAPONONCE},
        {"screensplatcount", p.screensplatcount, 0, MAXSPLATS},
    };
    // Table order decides which name is reported when several fields are bad. The names are string
    // literals, so the returned pointer stays valid after the call.
    for (const check& c : checks)
        if (!in_range(c.value, c.lo, c.hi)) return c.name;
    return nullptr;
}

int player_records_from_bytes(const uint8_t* in) {
    // Static to keep some 15 KB off the stack; two loads must not run at once.
    static playerrec incoming[MAXPLAYERS];
    memcpy(incoming, in, PLAYERTABBYTES);
    // The whole set is checked before the table is touched: a bad record 15 also keeps records 0
    // to 14 out.
    for (int i = 0; i < MAXPLAYERS; i++) {
        const char* bad = player_record_bad_field(incoming[i]);
        if (bad) {
            snprintf(playerrecerror, sizeof playerrecerror, "player %d: %s out of range", i, bad);
            // The extra -1 keeps player 0 apart from success: record 0 gives -1, record 15 gives
            // -16.
            return -1 - i;
        }
    }
    memcpy(playertab, incoming, PLAYERTABBYTES);
    playerrecerror[0] = 0;
    return 0;
}
