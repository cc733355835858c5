// One tic of a player: floor and ceiling, armour and damage, the level-end
// countdowns, walking, falling, jumping, crouching, swimming and the jetpack,
// clipped movement, damaging floors, crushing, pitch, the stomp and death.
// Called by the tic runner once a tic per player; a few collision queries and
// list scans per call.
#include "player/playertic.h"

#include <cstdio>
#include <cstring>

#include "actors/actor.h"
#include "actors/actor_hooks.h"
#include "actors/spawn.h"
#include "collision/clipmove.h"
#include "collision/hitscan.h"
#include "engine_hooks.h"
#include "fixmath.h"
#include "geometry.h"
#include "hud/hud_hooks.h"
#include "hud/hud_layers.h"
#include "hud/hud_messages.h"
#include "hud/statusbar.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "player/items.h"
#include "player/weapons.h"
#include "script/interp_hooks.h"
#include "script/script_data.h"
#include "sound/music.h"
#include "sectors/sectorops.h"
#include "sectors/switches.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "sim/newgame.h"
#include "shell/pacing.h"
#include "sim/ticrunner.h"
#include "tables.h"
#include "world.h"
#include "weapons/hiteffects.h"

// Turns a player's input record into movement, damage, sounds and view changes. The live tic runs
// a fixed chain: find floor and ceiling, settle health, run the countdowns, then branch to the
// death tic, the camera view or normal movement, and finish with crushing, pitch and weapons.
// Prediction sends a copy of the record through the same movement helpers with `live` false, so
// both must keep the same order or the guess drifts from the result. Player records, sprites and
// the game's random numbers are shared, so adding, dropping or moving a random draw changes the
// outcome of later ones.
uint8_t installplayerpalette;
// Look keys of this machine's own player. The tic reads them outside the input record, so they
// turn the local player's view and no one else's.
uint8_t locallookleft, locallookright;

namespace {

constexpr int16_t TILE_PLAYER = 1405;
constexpr int32_t EYEABOVEFEET = 9728;   // the sprite stands this far below the eye

// A full turn is 2048 steps. The mask also wraps negative angles, which the jump relies on:
// sine(-127) reads entry 1921.
int32_t sine(int32_t a) { return sinelookup[a & 2047]; }
// A quarter turn of 512 steps ahead of the sine.
int32_t cosine(int32_t a) { return sinelookup[(a + 512) & 2047]; }
int32_t random16() { return engine_random(); }


// Without a hook this says no, so callers go on to start the sound and that call is skipped in
// turn.
bool sound_playing(int sound) { return hook_sound_is_playing && hook_sound_is_playing(sound); }
void sound_at(int sound, int sprite) {
    if (hook_emit_sound_at_sprite && sprite_in_use(sprite)) hook_emit_sound_at_sprite(sound, (int16_t)sprite);
}
void sound_global(int sound) {
    if (hook_emit_sound_global) hook_emit_sound_global(sound);
}
void sound_stop(int sound) {
    if (hook_halt_sound) hook_halt_sound(sound);
}

// The player's own sprite stands where the eye is: the queries about the
// player's surroundings must not find it (a short or empty picture would
// otherwise be a floor under the eye, and the player would climb on itself).
struct own_sprite_hidden {
    int16_t s;
    uint16_t cstat;
    // Takes the blocking bit away for the life of the object; a sprite not in use is left alone
    // here and in the destructor.
    explicit own_sprite_hidden(int16_t sprite) : s(sprite), cstat(sprite_in_use(sprite) ? spritetab[sprite].cstat : 0) {
        if (sprite_in_use(s)) spritetab[s].cstat = (uint16_t)(cstat & ~SPRITE_BLOCK);
    }
    ~own_sprite_hidden() {
        // Puts back the blocking bit alone, so other flags changed in the meantime survive.
        if (sprite_in_use(s)) spritetab[s].cstat = (uint16_t)((spritetab[s].cstat & ~SPRITE_BLOCK) | (cstat & SPRITE_BLOCK));
    }
};

// `amount` is also the duration: the tic takes one off per tic. The colour parts are cut to bytes.
void tint(playerrec& pl, int r, int g, int b, int amount) {
    pl.tintred = (uint8_t)r, pl.tintgreen = (uint8_t)g, pl.tintblue = (uint8_t)b;
    pl.tintamount = amount;
}

void show_quote(int player, int quote) {
    if (gameoptions.showmessages) player_set_quote(quote, player, 0);
}

void every_connected_player_mode(uint8_t bits) {
    // Plain assignment, not an or: the other mode bits, the running bit among them, are dropped.
    // The list ends at a negative number.
    for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p]) playertab[p].modebits = bits;
}

// Level advance at the end of the level-end sequence.
void advance_level(playerrec& pl) {
    every_connected_player_mode(MODE_LEVELENDED);
    // A non-zero `returnlevel` means the level now ending was reached by a secret exit, so its end
    // leads back whichever exit was taken.
    if (pl.secretexit || gameoptions.returnlevel) {
        if (gameoptions.returnlevel) {
            go_to_level(gameoptions.returnlevel);
            gameoptions.returnlevel = 0;
        } else {
            // Stored one up from the current level, so it cannot be mistaken for the 0 that means
            // no return. Leaving level 2 with `secretexitlevel` 10 stores 3 and goes to level 9,
            // because `secretexitlevel` counts from 1; the end of level 9 then returns to 3 and
            // clears the field.
            gameoptions.returnlevel = (int16_t)(gameoptions.gamelevel + 1);
            if (gameoptions.secretexitlevel >= 1 && gameoptions.secretexitlevel <= 11)
                gameoptions.gamelevel = gameoptions.secretexitlevel - 1;
        }
    } else {
        gameoptions.gamelevel++;
        // Levels run from 0 to 10 and wrap to the first.
        if (gameoptions.gamelevel > 10) gameoptions.gamelevel = 0;
    }
    gameoptions.menulevel = gameoptions.gamelevel;
    // Left above 42, it would advance the level again on the next tic.
    pl.levelendcounter = 0;
}

// Callers test the first character and fall back to the player number, so a bad index and an
// unnamed player look alike to them.
const char* name_of(int p) { return p >= 0 && p < 16 ? playernames[p] : ""; }

// Frags and kill messages of the first dead tic (death step 2).
void account_frag(int16_t p) {
    playerrec& pl = playertab[p];
    int k = pl.lastattacker;
    // An attacker number outside the table is charged to the victim, which keeps the index below
    // in range.
    if (k < 0 || k >= MAXPLAYERS) k = p;
    if (k == p) {
        pl.suicides++;
    } else {
        playerrec& kl = playertab[k];
        kl.frags++;
        fragtable[k][p]++;
        // Suicides count against the limit: 12 frags and 2 suicides make 10. Testing `matchwinner`
        // first keeps the first winner when others reach the limit later.
        if (fraglimit > 0 && matchwinner < 0 && gameoptions.matchmode != 1 && kl.frags - kl.suicides >= fraglimit) {
            matchwinner = k;
            char winner[WINNERMESSAGELEN];
            format_winner_message(k, winner);
            console_log("%s (%d frags)\n", winner, (int)fraglimit);
            if (music_enabled()) {
                soundtrack_halt();
                // Takes the first special song that has a name, then the second, then a fixed
                // file.
                const char* song = specialsongs[0][0] ? specialsongs[0] : specialsongs[1][0] ? specialsongs[1] : "grabbag.mid";
                start_music_track(song);
            }
        }
        // The texts are shared buffers, so they are filled in just for the player whose view this
        // machine shows: the victim here, the killer below.
        if (p == viewedplayer) {
            if (name_of(k)[0]) snprintf(quotetexts[115], QUOTELEN, "KILLED BY %s", name_of(k));
            else snprintf(quotetexts[115], QUOTELEN, "KILLED BY PLAYER %ld", (long)(k + 1));
            player_set_quote(115, p, 1);
        }
        if (k == viewedplayer) {
            if (name_of(p)[0]) snprintf(quotetexts[116], QUOTELEN, "KILLED %s", name_of(p));
            else snprintf(quotetexts[116], QUOTELEN, "KILLED PLAYER %ld", (long)(p + 1));
            player_set_quote(116, (int16_t)k, 1);
        }
    }
    // Just the machine of the first connected player sends the line, so peers do not receive one
    // copy from each machine.
    if (k != p && myconnectindex == playerlinkfirst) {
        char line[40];
        snprintf(line, sizeof line, "frag %d killed %d\n", k + 1, p + 1);
        send_text_to_peers(line);
    }
    // Back to the player's own number, so a later death with no new attacker counts as a suicide.
    pl.lastattacker = p;
    redrawstatusbar = 1;
}

// The movement of a dead player (death steps 3-8), on the real record or the
// prediction's copy (`live` false: no sprite or sound is touched).
void dead_movement(playerrec& pl, int16_t s, bool live) {
    spriterec& spr = spritetab[s];
    bool frozen = spr.palette == 1;
    // A body that has just been teleported into a water sector is lifted and sent upwards instead
    // of sinking; the sprite is written on the live path alone.
    if (sector_in_map(pl.cursector) && sectortab[pl.cursector].lotag == 2 && pl.teleported) {
        if (live) {
            spr.locz -= 512;
            spr.velz = -348;
        }
    } else if ((int64_t)pl.floorheight - pl.locz > 4864) {
        // z grows downwards, so adding lowers the eye. It sinks 348 per tic until it is within
        // 4864 of the floor.
        pl.locz = wadd(pl.locz, 348);
    }
    if (sector_in_map(pl.cursector)) {
        own_sprite_hidden hide(s);
        move_with_clipping(&pl.locx, &pl.locy, pl.locz, &pl.cursector, 0, 0, 164, 1024, 1024, 0x10001);
    }
    // The previous place is made equal to the present one, so nothing that compares the two sees
    // movement between tics.
    pl.prevz = pl.locz;
    pl.prevangle = pl.angle;
    pl.prevbobheight = pl.bobheight;
    pl.prevx = pl.locx;
    pl.prevy = pl.locy;
    pl.horizonshift = 0;
    pl.horizon = 100;
    find_point_sector(pl.locx, pl.locy, &pl.cursector);
    // The sector test is repeated because the search just above may have left the eye in no
    // sector.
    if (sector_in_map(pl.cursector)) push_out_of_walls(&pl.locx, &pl.locy, pl.locz, &pl.cursector, 128, 5120, 5120);
    if (sector_in_map(pl.cursector)) {
        int32_t cz, fz;
        plane_heights_at(pl.cursector, pl.locx, pl.locy, &cz, &fz);
        // The roll follows the eye's height, so the view turns as it sinks and stops when it
        // rests. With the floor at 8192, the eye at 4096 and a `deathroll` of 1024 it is 12288 /
        // 128 + 1024 = 1120. Spaces of 4096 or less between ceiling and floor keep the old roll.
        if ((int64_t)cz + 4096 < fz && !frozen)
            pl.viewroll = (int16_t)((((int64_t)fz + pl.locz) / 128 + pl.deathroll) & 2047);
    }
    // Cleared at the end, so the lift in water happens once for each time the flag is set.
    pl.teleported = 0;
}

void dead_tic(int16_t p) {
    playerrec& pl = playertab[p];
    int16_t s = pl.spriteindex;
    spriterec& spr = spritetab[s];
    bool frozen = spr.palette == 1;
    // `deathroll` is 0 until the first-tic steps have run. A frozen body, palette 1, keeps it at
    // 0, so this block is entered again until the palette changes, and the tint, the drop and the
    // roll wait until then.
    if (pl.deathroll == 0) {
        if (!frozen) {
            tint(pl, 63, 0, 0, 63);
            // Eye and sprite drop by the same amount, which keeps their distance.
            pl.locz = wadd(pl.locz, 4096);
            spr.locz = wadd(spr.locz, 4096);
        }
        if (!frozen) {
            // One draw picks the half turn and one the offset, giving rolls of 0 to 255 or 1024 to
            // 1279.
            int32_t a = random16() & 1;
            int32_t b = random16() & 255;
            // 0 marks the first dead tic: a draw of 0 takes 2048, the same
            // roll once masked, so the first-tic steps never run twice
            pl.deathroll = (int16_t)(a * 1024 + b == 0 ? 2048 : a * 1024 + b);
        }
        pl.jetpackon = 0;
        pl.holosprite = -1;
        sound_stop(50);
        if (pl.fallsoundhandle) sound_stop(245), pl.fallsoundhandle = 0;
        bool wasvisible = !(spr.cstat & SPRITE_INVISIBLE);
        if (!frozen && wasvisible) spr.cstat = 0;
        if (gameoptions.gameplayercount >= 2 && !frozen && wasvisible) account_frag(p);
    }
    dead_movement(pl, s, true);
}

// Footprints and the wading marker (the normal branch of step 20).
void leave_footprints(int16_t p, int32_t sectorkind, bool shrunk, int32_t fz) {
    playerrec& pl = playertab[p];
    int16_t s = pl.spriteindex;
    const sectorrec& sec = sectortab[pl.cursector];
    if (!(sectorkind == 1 || pl.onsprite)) {
        if (pl.footprintcount > 0 && pl.onground && !(sec.floorflags & SECTOR_SLOPED)) {
            bool near = false;
            // An existing print within 384 on both axes stops a new one, so a player standing
            // still does not pile them up.
            for (int j = sectlisthead[pl.cursector]; j >= 0 && !near; j = sectlistnext[j]) {
                int t = spritetab[j].tile;
                if (t != 550 && (t < 672 || t > 674)) continue;
                near = klabs(wsub(spritetab[j].locx, spritetab[s].locx)) < 384 &&
                       klabs(wsub(spritetab[j].locy, spritetab[s].locy)) < 384;
            }
            if (!near) {
                // Spent even where the sector has a tag and no print appears, so the trail ends
                // after the same number of places.
                pl.footprintcount--;
                if (sec.lotag == 0 && sec.hitag == 0) {
                    static constexpr int16_t prints[4] = {550, 672, 673, 674};
                    int16_t k = spawn_sprite(s, prints[random16() & 3]);
                    if (sprite_in_use(k)) {
                        spritetab[k].palette = pl.footprintpal;
                        spritetab[k].shadelevel = (int8_t)pl.footprintshade;
                    }
                }
            }
        }
    } else if (sectorkind == 1 && !pl.onsprite && !shrunk) {
        // In shallow water the bob comes from here; the walking bob in the tic leaves sectors with
        // lotag 1 and 2 alone.
        pl.bobcounter = (int16_t)(pl.bobcounter + 32);
        pl.bobheight = sine(pl.bobcounter) / 64;
        if ((int64_t)fz - pl.locz < 9728 && pl.onground) {
            // One marker at a time: a new one is spawned when none is remembered.
            if (pl.wadesprite < 0) pl.wadesprite = spawn_sprite(s, 1420);
            // Refilled on each wading tic, so counting starts when the player leaves the water:
            // six prints, with palette 8 when the floor was tile 200.
            pl.footprintcount = 6;
            pl.footprintpal = sec.floortile == 200 ? 8 : 0;
            pl.footprintshade = 0;
        }
    }
}

// Step 20: vertical movement by mode, on the real record or the prediction's
// copy (`live` false: no sound, sprite, damage or random number). `jetceiling`
// is the ceiling found before a standing actor above is ignored.
void vertical_movement(playerrec& pl, int16_t p, uint32_t b, int32_t sectorkind, int32_t fz, int32_t cz,
                       int32_t jetceiling, bool live) {
    int16_t s = pl.spriteindex;
    spriterec& spr = spritetab[s];
    bool shrunk = spr.yscale < 32;
    // Eye height over the floor in steps of 256: 40 gives 10240 on dry ground, 34 gives 8704 when
    // wading and 12 gives 3072 when wading shrunk. A smaller z is higher, hence the subtraction
    // below.
    int32_t h = 40;
    if (sectorkind == 1 && !pl.onsprite) h = shrunk ? 12 : 34;
    int32_t standz = wsub(fz, h * 256);

    if (sectorkind == 2) {
        pl.jumpcounter = 0;
        pl.bobcounter = (int16_t)(pl.bobcounter + 32);
        pl.bobheight = sine(pl.bobcounter) / 128;
        if (live && !sound_playing(48)) sound_at(48, s);
        // Turning round starts afresh at 348 instead of first wearing down the old speed. Rising
        // from rest goes -348, -696, -1044, -1392 and is held at -1536; crouching mirrors this,
        // and without a key the speed fades by 256 per tic without crossing zero.
        if (b & BIT_JUMP) pl.velz = pl.velz > 0 ? -348 : (pl.velz - 348 < -1536 ? -1536 : pl.velz - 348);
        else if (b & BIT_CROUCH) pl.velz = pl.velz < 0 ? 348 : (pl.velz + 348 > 1536 ? 1536 : pl.velz + 348);
        else if (pl.velz > 0) pl.velz = pl.velz > 256 ? pl.velz - 256 : 0;
        else if (pl.velz < 0) pl.velz = pl.velz < -256 ? pl.velz + 256 : 0;
        // Breaks a fast plunge. Entering at 6144 with no key held, friction leaves 5888 and this
        // halves it to 2944. Swimming itself stays within 1536.
        if (pl.velz > 2048) pl.velz >>= 1;
        pl.locz = wadd(pl.locz, pl.velz);
        // Too close to the floor, the eye is eased out by half the excess per tic, while the
        // ceiling below is a hard stop. The ceiling comes last, so it wins in a space too low for
        // both.
        if ((int64_t)pl.locz > (int64_t)fz - 3840) pl.locz = (int32_t)(pl.locz + (((int64_t)fz - 3840 - pl.locz) >> 1));
        if ((int64_t)pl.locz < (int64_t)cz + 1024) pl.locz = wadd(cz, 1024), pl.velz = 0;
        // `live` is tested first, so prediction draws no random number, and neither does a player
        // without scuba on. 8 of 256 values release a bubble.
        if (live && pl.scubaon && (random16() & 255) < 8) {
            int16_t k = spawn_sprite(s, 661);
            if (sprite_in_use(k)) {
                spriterec& bub = spritetab[k];
                bub.xscale = 3;
                bub.yscale = 2;
                // Takes one bit from `ticrandom`, which costs no further draw; the bubble appears
                // to one side or the other of the view direction.
                int32_t a = pl.angle - (ticrandom & 128);
                bub.locx = wadd(bub.locx, sine(a + 576) / 64);
                bub.locy = wadd(bub.locy, sine(a + 64) / 64);
                bub.locz = wadd(pl.locz, 2048);
            }
        }
        return;
    }
    if (pl.jetpackon) {
        // Flight replaces jumping and falling, so their counters are cleared: landing later does
        // no harm for a fall that began before take-off.
        pl.onground = 0;
        pl.jumpcounter = 0;
        pl.landdip = 0;
        pl.fallcounter = 0;
        pl.bobcounter = (int16_t)(pl.bobcounter + 32);
        pl.bobheight = sine(pl.bobcounter) / 128;
        // `jetpackon` doubles as the take-off counter. From 1 it climbs to 11, lifting the eye by
        // 256 on the first tic and 1408 on the last; at 11 the lift stops and the loop sound may
        // start.
        if (pl.jetpackon < 11) {
            pl.jetpackon++;
            pl.locz = wsub(pl.locz, pl.jetpackon << 7);
        }
        if (live && pl.jetpackon == 11 && !sound_playing(50)) sound_at(50, s);
        int32_t k = shrunk ? 512 : 2048;
        if (b & BIT_JUMP) pl.locz = wsub(pl.locz, k), pl.idletimer = 777;
        if (b & BIT_CROUCH) pl.locz = wadd(pl.locz, k), pl.idletimer = 777;
        pl.scubaon = 0;
        // Least height kept over the floor: 8192 normally, 4096 when shrunk or in a sector kind
        // other than 0. It is approached by half the gap per tic.
        int32_t m = (shrunk || sectorkind != 0) ? 4096 : 8192;
        if ((int64_t)pl.locz > (int64_t)fz - m) pl.locz = (int32_t)(pl.locz + (((int64_t)fz - m - pl.locz) >> 1));
        // Uses the ceiling with actors still counted, so a flying player stops under a standing
        // actor that a walking one ignores.
        int32_t top = wadd(jetceiling, 4608);
        if (pl.locz < top) pl.locz = top;
        return;
    }

    // Air is refilled whenever the player is neither under water nor on the jetpack, both of which
    // have returned by now.
    pl.airtics = 390;
    pl.scubaon = 0;
    if (live) leave_footprints(p, sectorkind, shrunk, fz);

    if (pl.locz < standz) {
        bool sloped = sector_in_map(pl.cursector) && (sectortab[pl.cursector].floorflags & SECTOR_SLOPED);
        // Walking down a slope leaves the eye slightly too high each tic. Gaps up to 4096 are
        // closed at once, so the player stays grounded instead of starting a short fall; jump or
        // crouch switches this off.
        if (!(b & (BIT_JUMP | BIT_CROUCH)) && pl.onground && sloped && (int64_t)standz - pl.locz <= 4096) {
            pl.locz = standz;
        } else {
            pl.onground = 0;
            pl.velz += gravity + 80;
            // Caps the fall speed, and with it the distance covered in one tic.
            if (pl.velz > 6144) pl.velz = 6144;
            if (pl.velz > 2400) {
                // Counts fast tics of falling rather than distance. The counter passes 38 once per
                // fall, so the scream starts once, and it stops at 255 to stay in its byte.
                if (pl.fallcounter < 255) pl.fallcounter++;
                if (live && pl.fallcounter == 38) pl.fallsoundhandle = hook_emit_sound_at_sprite ? hook_emit_sound_at_sprite(245, s) : 0;
            }
            // Looks ahead to where this tic's speed will take the eye, so the damage falls on the
            // landing tic while the count still stands. Sectors with lotag 1 break the fall
            // without harm.
            if (live && (int64_t)pl.locz + pl.velz >= standz && sectortab[pl.cursector].lotag != 1) {
                if (pl.fallcounter >= 63) {
                    kill_player_instantly(p);
                    sound_at(69, s);
                } else if (pl.fallcounter >= 10) {
                    // The count less 0 to 3: a count of 20 costs 17 to 20 health. From 63 on the
                    // fall kills outright, and below 10 it makes at most a sound.
                    spr.extravalue = (int16_t)(spr.extravalue - (pl.fallcounter - (random16() & 3)));
                    if (spr.extravalue > 0) sound_at(42, s), sound_at(200, s);
                    else sound_at(69, s);
                    tint(pl, 16, 0, 0, 32);
                } else if (pl.velz > 2048) {
                    sound_at(42, s);
                }
            }
        }
    } else {
        pl.fallcounter = 0;
        if (live && pl.fallsoundhandle) sound_stop(245), pl.fallsoundhandle = 0;
        // Must read `onground` before the next line sets it, so it fires on the landing tic alone.
        // Speeds from 3073 to 6144 give a dip of 3 to 6, which the pitch step plays out and which
        // stops movement meanwhile.
        if (sectorkind != 1 && !pl.onground && pl.velz > 3072) pl.landdip = (uint8_t)(pl.velz / 1024);
        pl.onground = 1;
        if (h == 40) {
            // Rises or settles by half the gap per tic, which smooths steps; a half-gap below 256
            // is left alone, so the eye does not tremble.
            int32_t d = (int32_t)(((int64_t)standz - pl.locz) / 2);
            if (klabs(d) >= 256) pl.locz = wadd(pl.locz, d);
            pl.velz = pl.velz > 768 ? pl.velz - 768 : (pl.velz > 0 ? 0 : pl.velz);
        } else if (pl.jumpcounter == 0) {
            // Wading aims at half the wading height over the floor, but the eye is kept at least
            // 4096 above it unless the player was just teleported.
            int32_t goal = wsub(fz, h * 128);
            pl.locz = (int32_t)(pl.locz + ((int64_t)goal - pl.locz) / 2);
            if (!pl.teleported && (int64_t)pl.locz > (int64_t)fz - 4096) {
                pl.locz = wsub(fz, 4096);
                pl.velz /= 2;
            }
        }
        pl.teleported = 0;
        if (b & BIT_CROUCH) pl.locz = wadd(pl.locz, 2816), pl.idletimer = 777;
        if (b & BIT_JUMP) {
            // A jump needs a fresh key press, no jump under way and more than 14336 between floor
            // and ceiling. The held flag stays set until a grounded tic without the key, so
            // holding it does not bounce the player.
            if (!pl.jumpkeyheld && pl.jumpcounter == 0 && (int64_t)fz - cz > 14336) {
                pl.jumpcounter = 1;
                pl.jumpkeyheld = 1;
            }
        } else {
            pl.jumpkeyheld = 0;
        }
    }
    if (pl.jumpcounter > 0) {
        // The counter runs 1, 181, 361 and on to 1261, giving eight tics of push along a sine arc;
        // the ninth finds 1441 and ends the rise by zeroing the speed.
        if (pl.jumpcounter > 1279) {
            pl.jumpcounter = 0;
            // Gravity takes over from a standstill, so the fall starts at the top of the arc.
            pl.velz = 0;
        } else if (sectortab[pl.cursector].lotag == 1 && pl.jumpcounter > 768) {
            pl.jumpcounter = 0;
            pl.velz = -512;
        } else {
            pl.onground = 0;
            pl.velz -= sine(pl.jumpcounter - 128) / 12;
            pl.jumpcounter = (int16_t)(pl.jumpcounter + 180);
        }
    }
    // Position changes after gravity and jump have both settled the speed, so one move per tic
    // covers them.
    pl.locz = wadd(pl.locz, pl.velz);
    if ((int64_t)pl.locz < (int64_t)cz + 1024) {
        pl.locz = wadd(cz, 1024);
        pl.jumpcounter = 0;
        // Bumping the head while rising also stops sideways motion; the small downward speed then
        // takes the player off the ceiling.
        if (pl.velz < 0) pl.velx = pl.vely = 0;
        pl.velz = 128;
    }
}

// Step 22: floors that hurt.
void damaging_floors(int16_t p, int32_t fz) {
    playerrec& pl = playertab[p];
    int16_t s = pl.spriteindex;
    spriterec& spr = spritetab[s];
    const sectorrec& sec = sectortab[pl.cursector];
    // Called after boots are used up: while some remain the selection stays on them, otherwise it
    // moves to the first item still held, or to 0 when there is none.
    auto select_first_item = [&]() {
        if (pl.boots > 0) return;
        const int16_t amounts[8] = {0, pl.firstaid, pl.steroids, pl.holoitem, pl.jetpack, pl.nightvision, pl.scuba, pl.boots};
        pl.curinvitem = 0;
        for (int i = 1; i < 8; i++)
            if (amounts[i] > 0) { pl.curinvitem = (uint8_t)i; break; }
    };
    // This tile hurts from floor or ceiling and at any height, unlike the floors further down, and
    // costs one point per tic with no random draw.
    if (sec.floortile == 4240 || sec.ceiltile == 4240) {
        if (pl.boots > 0) {
            pl.curinvitem = 7;
            pl.boots--;
            select_first_item();
        } else {
            spr.extravalue--;
            if (!sound_playing(211)) sound_at(211, s);
            tint(pl, 0, 8, 0, 32);
        }
    }
    // The remaining floors hurt when the player is grounded and the eye is less than 13824 above
    // them.
    if (!pl.onground || (int64_t)fz - pl.locz >= 13824) return;
    int t = sec.floortile;
    bool hurt = false;
    // The top byte of a draw decides: above 238 is 17 chances in 256, while the two tiles below
    // have 33 in 256. A number is drawn only when the tile matches.
    if (t == 200) hurt = (random16() >> 8) > 238, hurt ? tint(pl, 0, 8, 0, pl.tintamount) : (void)0;
    else if (t == 859) hurt = (random16() >> 8) >= 223, hurt ? (tint(pl, 64, 64, 64, pl.tintamount), sound_at(21, s)) : (void)0;
    else if (t == 1082) hurt = (random16() >> 8) > 222, hurt ? tint(pl, 8, 0, 0, pl.tintamount) : (void)0;
    if (!hurt) return;
    if (pl.boots > 0) {
        show_quote(p, 75);
        // Boots take the hit at a cost of 2, held at 0 when a single unit was left.
        pl.boots -= 2;
        if (pl.boots < 0) pl.boots = 0;
        select_first_item();
        return;
    }
    // 1 to 4 points.
    spr.extravalue = (int16_t)(spr.extravalue - ((random16() & 3) + 1));
    if (!sound_playing(211)) sound_at(211, s);
    pl.tintamount = 32;
}

// Step 27: walls whose neighbour floor or ceiling has closed in on the eye
// push it away; a player that cannot be freed is crushed when no direction
// has room.
bool push_out_and_crush(playerrec& pl) {
    // out of every sector there is no wall to be pushed from
    if (!sector_in_map(pl.cursector)) return false;
    // A push can bring the eye up against another wall, so the search starts over after each one.
    // 32 rounds without a quiet pass count as stuck.
    for (int restarts = 0; restarts < 32; restarts++) {
        bool pushed = false;
        int16_t visited[64];
        int nvisited = 0;
        visited[nvisited++] = pl.cursector;
        // `visited` grows while it is walked: neighbours behind touched walls join the end, so the
        // search spreads to the sectors within reach. It holds 64 at most, and the duplicate test
        // stops it going in circles.
        for (int vi = 0; vi < nvisited && !pushed; vi++) {
            int sct = visited[vi];
            const sectorrec& sec = sectortab[sct];
            for (int w = sec.firstwall; w < sec.firstwall + sec.walls && !pushed; w++) {
                if (!wall_touches_box(pl.locx, pl.locy, w, 160)) continue;
                int o = walltab[w].othersector;
                if (!sector_in_map(o)) continue;
                bool already = false;
                for (int k = 0; k < nvisited; k++) already |= visited[k] == o;
                if (!already && nvisited < 64) visited[nvisited++] = (int16_t)o;
                // Walls of a sector with a parallax ceiling do not push. The test comes after the
                // neighbour has been queued, so the search still passes through.
                if (sec.ceilflags & SECTOR_PARALLAX) continue;
                const sectorrec& far = sectortab[o];
                // The neighbour's floor is more than 256 higher and the eye is not clear of it by
                // 1023; the next line is the same for a ceiling that hangs lower. With neither,
                // the opening is passable and does not push.
                bool floorwall = (int64_t)sec.floorheight - far.floorheight > 256 && (int64_t)pl.locz > (int64_t)far.floorheight - 1023;
                bool ceilwall = (int64_t)far.ceilheight - sec.ceilheight > 256 && (int64_t)pl.locz < (int64_t)far.ceilheight + 1023;
                if (!floorwall && !ceilwall) continue;
                const wallrec& a = walltab[w];
                const wallrec& bnext = walltab[a.nextpoint];
                // the wall's inward normal (the sector lies on the front side)
                int32_t nx = wsub(a.locy, bnext.locy), ny = wsub(bnext.locx, a.locx);
                // Moves along the normal, 1/2048 of it per step: a part of 4096 gives 2 units, one
                // of 1000 rounds to 0 and gives 1 in its direction. Stops as soon as the wall is
                // clear, after 16 steps at most.
                for (int step = 0; step < 16 && wall_touches_box(pl.locx, pl.locy, w, 160); step++) {
                    pl.locx = wadd(pl.locx, nx / 2048 ? nx / 2048 : ksgn(nx));
                    pl.locy = wadd(pl.locy, ny / 2048 ? ny / 2048 : ksgn(ny));
                }
                pushed = true;
            }
        }
        // A pass without a push means the player is free, which is the usual way out.
        if (!pushed) return false;
    }
    // stuck: crushed when no direction of eight has room
    int32_t best = 0;
    // Eight level rays, 256 angle steps apart, cover the full turn. One that gets 512 or further
    // means there is still room.
    for (int k = 0; k < 8; k++) {
        int32_t a = k * 256;
        int16_t hs, hw, hsp;
        int32_t hx, hy, hz;
        trace_hit_ray(pl.locx, pl.locy, pl.locz, pl.cursector, cosine(a), sine(a), 0, &hs, &hw, &hsp, &hx, &hy, &hz,
                      0x10001);
        int32_t d = approx_distance_2d(wsub(hx, pl.locx), wsub(hy, pl.locy));
        if (d > best) best = d;
    }
    return best < 512;
}

// Step 31: the stomp.
void run_stomp(int16_t p) {
    playerrec& pl = playertab[p];
    pl.recentertimer = 9;
    pl.stompcounter++;
    // Repeated on each tic of the stomp, so the view tips down while the recentring timer, renewed
    // above, pulls the other way.
    pl.horizon -= 48;
    int t = pl.stomptarget;
    if (pl.stompcounter <= 15) {
        if (sprite_in_use(t)) {
            int32_t a = vector_angle(wsub(spritetab[t].locx, pl.locx), wsub(spritetab[t].locy, pl.locy));
            // Turns by a quarter of the remaining angle, so the player swings quickly and then
            // settles on the target.
            pl.angle = (int16_t)((pl.angle + angle_difference(pl.angle, a) / 4) & 2047);
        }
        return;
    }
    pl.stompcounter = 0;
    pl.weaponholstered = 0;
    // A lowered weapon has a negative value; made positive, the tic counts it back to 0 and the
    // weapon returns.
    if (pl.weaponchange < 0) pl.weaponchange = (int16_t)-pl.weaponchange;
    // The target may have gone or moved off since the stomp began, so it is tested again at the
    // moment of impact.
    if (sprite_in_use(t) && sprite_distance_3d(t, pl.spriteindex) < 1400) {
        spawn_guts_pieces((int16_t)t, 2286, 7, p);
        spawn_sprite((int16_t)t, 1226);
        sound_at(69, t);
        switch (spritetab[t].tile) {
        case 603: case 753: case 1294: case 1312: case 1317: case 1321: case 1323: case 1325: case 1334:
        case 1336: case 1395: case 3450: case 4864:
            operate_respawn_markers(spritetab[t].vely);
            break;
        default: break;
        }
        if (spritetab[t].tile == TILE_PLAYER) {
            // A player's sprite carries its player number in `vely`. The range test protects the
            // table from other values.
            int victim = spritetab[t].vely;
            if (victim >= 0 && victim < MAXPLAYERS) {
                kill_player_instantly((int16_t)victim);
                playertab[victim].lastattacker = p;
            }
        } else {
            // Read before the sprite is removed. A player's sprite is not removed at all, because
            // the death tic still works on it.
            if (sprite_is_enemy(spritetab[t])) pl.kills++;
            remove_sprite(t);
        }
    }
    pl.stomptarget = -1;
}

// What steps 3-8 found under and over the eye.
struct playerfloor {
    int32_t kind;         // 1 water surface, 2 under water, else the sector's lotag
    // Heights `cz` and `fz` come with codes `ch` and `fh` saying what was hit: the top two bits
    // are 16384 for a sector and 49152 for a sprite, and the low 14 bits hold its number.
    int32_t cz, ch, fz, fh;
    int32_t jetceiling;   // the ceiling before a standing actor above is ignored
};

// Steps 3-8: floor and ceiling, the sector kind, the slope tilt and the
// sprites under and over the eye; on the real record or the prediction's
// copy (`live` false: the actor's heights are left alone).
void player_floor_step(playerrec& pl, int16_t s, int16_t sect, bool live, playerfloor* f) {
    const spriterec& spr = spritetab[s];
    pl.onsprite = 0;
    int32_t& kind = f->kind;
    int32_t& cz = f->cz;
    int32_t& ch = f->ch;
    int32_t& fz = f->fz;
    int32_t& fh = f->fh;
    // Starting value; water far below and a sprite underfoot can turn it into 0 further down.
    kind = sectortab[sect].lotag;
    {
        own_sprite_hidden hide(s);
        find_floor_ceiling_range(pl.locx, pl.locy, pl.locz, sect, &cz, &ch, &fz, &fh, 163, 0x10001);
    }
    plane_heights_at(sect, pl.locx, pl.locy, &pl.ceilheight, &pl.floorheight);
    int64_t floordist = (int64_t)pl.locz - pl.floorheight;
    if (floordist < 0) floordist = -floordist;
    // A water surface 13825 or more away is not being waded in, so a player high above it moves as
    // over dry ground.
    if ((fh & 0xC000) == 16384 && sector_in_map(fh & 0x3FFF) && sectortab[fh & 0x3FFF].lotag == 1 && floordist >= 13825)
        kind = 0;
    if (live) {
        // Stored before `cz` is adjusted for actors; the crush test late in the tic reads these
        // heights.
        actortab[s].floorheight = fz;
        actortab[s].ceilheight = cz;
    }
    f->jetceiling = cz;

    // 5-6
    pl.prevhorizon = pl.horizon;
    pl.prevhorizonshift = pl.horizonshift;
    // Samples the floor a short way ahead and tilts the view with the slope. Mouse aim switches
    // this off.
    if (!pl.mouseaim && pl.onground && kind != 2 && (sectortab[sect].floorflags & SECTOR_SLOPED)) {
        int32_t x2 = wadd(pl.locx, cosine(pl.angle) / 32), y2 = wadd(pl.locy, sine(pl.angle) / 32);
        int16_t s2 = sect;
        find_point_sector(x2, y2, &s2);
        int32_t ahead = floor_height_at(sect, x2, y2);
        // Across a sector border the sample counts only when both floors meet within 1024 there,
        // so a ledge does not tip the view.
        bool usable = s2 == sect || (sector_in_map(s2) && klabs(wsub(floor_height_at(s2, x2, y2), ahead)) <= 1024);
        // A floor rising by 2048 over that distance adds 2048 * 160 / 65536 = 5 to the tilt. The
        // decay below takes an eighth plus one per tic, so the tilt levels out on a long slope and
        // returns to 0 on flat ground.
        if (usable) pl.horizonshift = (int16_t)(pl.horizonshift + (int32_t)(((int64_t)pl.floorheight - ahead) * 160 / 65536));
    }
    if (pl.horizonshift > 0) pl.horizonshift = (int16_t)(pl.horizonshift - (pl.horizonshift / 8 + 1));
    else if (pl.horizonshift < 0) pl.horizonshift = (int16_t)(pl.horizonshift + (-pl.horizonshift / 8 + 1));

    // 7-8
    if ((ch & 0xC000) == 49152) {
        int j = ch & 0x3FFF;
        // A living actor overhead is no ceiling: without this, walking under one would press the
        // player down. `jetceiling` was taken before this point.
        if (sprite_in_use(j) && spritetab[j].status == STAT_ACTOR && spritetab[j].extravalue >= 0) cz = pl.ceilheight;
    }
    if ((fh & 0xC000) == 49152) {
        int j = fh & 0x3FFF;
        if (sprite_in_use(j)) {
            const spriterec& js = spritetab[j];
            // A blocking sprite lying flat, bits 0x01 and 0x20, acts as a bridge: kind 0 gives
            // normal walking even when water lies below.
            if ((js.cstat & 0x21) == 0x21) {
                kind = 0;
                pl.footprintcount = 0;
                pl.onsprite = 1;
            } else if (sprite_is_enemy(js) && js.xscale > 24 && klabs(wsub(js.locz, spr.locz)) < 21504) {
                int32_t a = vector_angle(wsub(js.locx, pl.locx), wsub(js.locy, pl.locy));
                // Standing on a large enemy pushes the player away from its centre, so nobody can
                // rest on its head.
                pl.velx = wsub(pl.velx, cosine(a) * 16);
                pl.vely = wsub(pl.vely, sine(a) * 16);
            }
        }
    }
}

// Step 19: the step and sway counters and the previous position (a place
// outside the map, or a bad floor, takes the player back).
void player_walk_step(playerrec& pl, spriterec& spr, bool live) {
    // `velx` still holds the distance of the step before, since it is renewed below. While walking
    // the sway follows the step counter; otherwise it moves by 96 per tic to its rest at 1024.
    if (pl.onground && spr.velx >= 32 && pl.weaponswaycounter != 1024) {
        pl.weaponsway = pl.weaponswaycounter;
    } else {
        int32_t phase = pl.weaponsway & 2047;
        if (phase > 1120) pl.weaponsway -= 96;
        else if (phase < 928) pl.weaponsway += 96;
        else pl.weaponsway = 1024;
    }
    int32_t speed = approx_distance_2d(wsub(pl.locx, pl.stepfromx), wsub(pl.locy, pl.stepfromy));
    // The sprite's `velx` is the distance really covered, not the speed wished for, so walking
    // against a wall counts as standing. Prediction must not write it, as the sprite is shared.
    if (live) spr.velx = (int16_t)(speed > 32767 ? 32767 : speed);
    if (pl.onground) pl.weaponswaycounter = wadd(pl.weaponswaycounter, speed / 2);
    // Leaving the map or standing on floor tile 560 takes the player back to the last good place.
    // This runs before the movement of this tic, so it judges where the last one ended.
    bool badplace = !sector_in_map(pl.cursector) || sectortab[pl.cursector].floortile == 560;
    if (!script_noclipping() && badplace) {
        pl.locx = pl.prevx;
        pl.locy = pl.prevy;
    } else {
        pl.prevx = pl.locx;
        pl.prevy = pl.locy;
    }
    pl.prevbobheight = pl.bobheight;
    pl.stepfromx = pl.locx;
    pl.stepfromy = pl.locy;
    pl.prevz = pl.locz;
    pl.prevangle = pl.angle;
    // A half turn in slices: -1024 takes eight tics of 128.
    if (pl.turnaround < 0) {
        pl.turnaround = (int16_t)(pl.turnaround + 128);
        pl.angle = (int16_t)((pl.angle + 128) & 2047);
    }
}

// Step 29: pitch from the look and aim keys, the recentring and the landing dip.
void player_pitch_step(playerrec& pl, uint32_t b, const inputrec& in) {
    bool fast = b & BIT_RUN;
    if ((b & BIT_CENTER_VIEW) || pl.landdip) pl.recentertimer = 9;
    if (b & BIT_LOOK_UP) pl.recentertimer = 9, pl.horizon += fast ? 24 : 12;
    if (b & BIT_LOOK_DOWN) pl.recentertimer = 9, pl.horizon -= fast ? 24 : 12;
    if (b & BIT_AIM_UP) pl.horizon += fast ? 12 : 6;
    if (b & BIT_AIM_DOWN) pl.horizon -= fast ? 12 : 6;
    if (pl.recentertimer > 0 && !(b & (BIT_LOOK_UP | BIT_LOOK_DOWN))) {
        pl.recentertimer--;
        // Pulls towards 100 by a third of the distance: 160 becomes 160 - 53 + 33 = 140.
        // Whole-number division can stop just short, so values from 96 to 104 are snapped below
        // when mouse aim is off.
        pl.horizon = pl.horizon - pl.horizon / 3 + 33;
    }
    if (pl.landdip) {
        // A dip of 3 lowers the view by 32, 16 and 0 over three tics, against the recentring
        // started above.
        pl.horizon -= (pl.landdip - 1) * 16;
        pl.landdip--;
    }
    if (pl.mouseaim) {
        pl.horizon += in.horizchange / 2;
    } else {
        if (pl.horizon >= 96 && pl.horizon <= 104) pl.horizon = 100;
        if (pl.horizonshift >= -4 && pl.horizonshift <= 4) pl.horizonshift = 0;
    }
    // Limits come last, after keys, recentring, dip and mouse have had their say.
    if (pl.horizon < -99) pl.horizon = -99;
    if (pl.horizon > 299) pl.horizon = 299;
}

void count_down_control_lock(playerrec& pl) {
    if (pl.controllock > 0) {
        // While the teleport flag is still set the lock falls back to 2 instead of ending. 2 does
        // not stop movement, which needs more than 2, but it keeps the lock from reading as free.
        // Negative values count up to 0.
        if (--pl.controllock == 0 && pl.teleported) pl.controllock = 2;
    } else if (pl.controllock < 0) {
        pl.controllock++;
    }
}

}  // namespace

// Night vision goggles or a night ceiling win over water. The install flag is raised even when the
// choice has not changed.
void pick_player_view_palette(int16_t p) {
    if (p < 0 || p >= MAXPLAYERS) return;
    playerrec& pl = playertab[p];
    int s = pl.cursector;
    bool nightceiling = sector_in_map(s) && sectortab[s].ceiltile >= 200 && sectortab[s].ceiltile <= 202;
    if (pl.nightvisionon || nightceiling) pl.palptr = PALPTR_NIGHT;
    else if (sector_in_map(s) && sectortab[s].lotag == 2) pl.palptr = PALPTR_WATER;
    else pl.palptr = PALPTR_BASE;
    installplayerpalette = 1;
}

void kill_player_instantly(int16_t p) {
    if (p < 0 || p >= MAXPLAYERS) return;
    playerrec& pl = playertab[p];
    // The flash comes before the sprite test, so a player without a usable sprite still gets it.
    tint(pl, 48, 48, 48, 48);
    int16_t s = pl.spriteindex;
    if (!sprite_in_use(s)) return;
    // Health 0 is what sends the tic into its death branch; nothing else of the death is done
    // here.
    spritetab[s].extravalue = 0;
    spritetab[s].cstat |= SPRITE_INVISIBLE;
    // the game's first player, the same on every machine
    int32_t first = playerlinkfirst >= 0 && playerlinkfirst < MAXPLAYERS ? playerlinkfirst : 0;
    if (!invulnerable) spawn_guts_pieces(s, 2286, 8, first);
}

// The horizontal half of the movement, shared by tic and prediction. Returns the hit code of the
// clipped move, or 0 when nothing was hit or clipping is off.
int32_t player_movement_core(playerrec& pl, int16_t p, const inputrec& in, uint32_t b, int32_t sectorkind) {
    int16_t s = pl.spriteindex;
    // step 21: turning, or no movement at all
    int32_t scale = ticclockticks();
    // States in which the player must stand still. They zero the speed and the input scale but not
    // the move call, so clipping still runs. A lock of 1 or 2 does not count.
    bool locked = pl.levelendcounter || pl.controllock > 2 || pl.landdip || pl.cardanimcounter ||
                  pl.stompcounter || (pl.heldweapon == 8 && (pl.weaponframe == 2 || pl.weaponframe == 3));
    if (locked) {
        scale = 0;
        pl.velx = pl.vely = 0;
    } else if (in.turn) {
        int32_t t = in.turn;
        // Turning is an eighth slower under water: an input of 40 gives 80 on land and 70 there.
        pl.turnvel = (int16_t)(sectorkind == 2 ? 2 * t - t / 4 : 2 * t);
        pl.angle = (int16_t)((pl.angle + pl.turnvel) & 2047);
        pl.idletimer = 777;
    } else {
        pl.turnvel = 0;
    }
    // step 23: velocity
    if (pl.velx || pl.vely || in.xvel || in.yvel) pl.idletimer = 777;
    // Doubles the push while steroids are in use; 400 is a full dose not yet started.
    if (scale && pl.steroids > 0 && pl.steroids < 400 && !pl.jetpackon) scale *= 2;
    pl.velx = wadd(pl.velx, in.xvel * scale * 64);
    pl.vely = wadd(pl.vely, in.yvel * scale * 64);
    int32_t f = runningspeed;
    bool onground = pl.onground != 0;
    // `f` is a fraction of 65536 of the speed kept per tic, so 49152 would keep three quarters.
    // Crouching, a kick past frame 10 and deep water keep less, which lowers the top speed as
    // well.
    if (onground && ((b & BIT_CROUCH) || (pl.heldweapon == 0 && pl.weaponframe > 10))) f = runningspeed - 8192;
    else if (sectorkind == 2) f = runningspeed - 5120;
    pl.velx = mulscale16(pl.velx, f);
    pl.vely = mulscale16(pl.vely, f);
    // Both parts must be small before the slide is stopped; otherwise slow movement along one axis
    // would be cut off.
    if (klabs(pl.velx) < 2048 && klabs(pl.vely) < 2048) pl.velx = pl.vely = 0;
    bool shrunk = sprite_in_use(s) && spritetab[s].yscale < 32;
    if (shrunk) {
        pl.velx = mulscale16(pl.velx, runningspeed * 3 / 4);
        pl.vely = mulscale16(pl.vely, runningspeed * 3 / 4);
    }
    // step 24: the move
    int32_t hit = 0;
    // Holds until the function returns, so the player does not collide with its own sprite.
    own_sprite_hidden hide(s);
    if (script_noclipping()) {
        // Without clipping the velocity is scaled down by hand and the sector looked up
        // afterwards; here it may become -1.
        pl.locx = wadd(pl.locx, pl.velx >> 14);
        pl.locy = wadd(pl.locy, pl.vely >> 14);
        find_point_sector(pl.locx, pl.locy, &pl.cursector);
    } else if (sector_in_map(pl.cursector)) {
        // In shallow water or on a sprite the eye is lower over the floor, so the clip is asked
        // for a smaller floor distance.
        int32_t floordist = (sectorkind == 1 || pl.onsprite) ? 1024 : 5120;
        hit = move_with_clipping(&pl.locx, &pl.locy, pl.locz, &pl.cursector, pl.velx, pl.vely, 164, 1024, floordist,
                                 0x10001);
    }
    // Tests the sector reached by the move, not the one it began in.
    if (shrunk && !pl.jetpackon && sector_in_map(pl.cursector) && sectortab[pl.cursector].lotag != 1 &&
        sectortab[pl.cursector].lotag != 2)
        pl.locz = wadd(pl.locz, 8192);
    (void)p;
    return hit;
}

void process_player_tic(int16_t p) {
    if (p < 0 || p >= MAXPLAYERS) return;
    playerrec& pl = playertab[p];
    int16_t s = pl.spriteindex;
    // a player not placed in this level (no sprite on the player list) does not move
    if (!sprite_in_use(s) || spritetab[s].status != STAT_PLAYER) return;
    spriterec& spr = spritetab[s];
    const inputrec& in = ticinputs[p];

    // 1-2
    uint32_t b = pl.cheatstate > 0 ? 0 : in.buttons;
    // A living player outside every sector dies, unless clipping is off. The tic still goes on,
    // using sector 0 so that the table reads below have a valid index.
    if (pl.cursector == -1) {
        if (spr.extravalue > 0 && !script_noclipping()) {
            kill_player_instantly(p);
            sound_at(69, s);
        }
    }
    int16_t sect = sector_in_map(pl.cursector) ? pl.cursector : 0;
    if (!sector_in_map(sect)) return;   // a map with no sectors: nothing can move
    if (!sector_in_map(pl.cursector)) pl.cursector = sect;

    playerfloor flo;
    player_floor_step(pl, s, sect, true, &flo);
    // Fixed for the rest of the tic, even though the move may enter another sector.
    int32_t kind = flo.kind, cz = flo.cz, fz = flo.fz;

    // 9: health and armour
    if (spr.extravalue < 1) {
        spr.extravalue = 0;
        pl.armour = 0;
    } else {
        // `drowndamage` counts in 256ths of a point: 512 costs 2 health, and it is cleared once a
        // loss shows.
        int32_t health = spr.extravalue - (pl.drowndamage >> 8);
        // Compares with the health at the end of this step last time, so damage from any source
        // since then passes through the armour here.
        if (health < pl.lasthealth) {
            pl.drowndamage = 0;
            if (pl.armour > 0) {
                int32_t loss = pl.lasthealth - health;
                // Armour takes 20 to 49 percent. With a loss of 20 and a draw giving 30 percent it
                // takes 6 and health loses 14.
                int32_t part = loss * (20 + random16() % 30) / 100;
                int32_t armour = pl.armour - part;
                loss -= part;
                // What the armour could not cover goes back to health: with 2 left in that example
                // the loss is 14 + 4 = 18.
                if (armour < 0) loss -= armour, armour = 0;
                pl.armour = (int16_t)armour;
                health = pl.lasthealth - loss;
            }
        }
        spr.extravalue = (int16_t)health;
        pl.lasthealth = (int16_t)health;
    }

    // 10-13
    if (pl.screensplattimer > 0) pl.screensplattimer--;
    if (pl.levelendcounter) {
        pl.levelendcounter++;
        if (pl.levelendcounter == 27) {
            sound_global(14);
            tint(pl, 64, 64, 64, 48);
        }
        // Returns at once, because the level numbers have changed and the rest of the tic belongs
        // to the old level.
        if (pl.levelendcounter > 42) {
            advance_level(pl);
            return;
        }
    }
    // The countdown stands still while the player is dead.
    if (pl.endgametimer > 1 && pl.lasthealth > 0) {
        pl.endgametimer--;
        if (pl.endgametimer == 131) {
            if (hook_stop_all_sounds) hook_stop_all_sounds();
            if (pl.endgamesound >= 0) {
                sound_global(pl.endgamesound);
                // A kill message still on screen is not overwritten by the ending quote.
                bool killquote = pl.quotetimer > 0 && (pl.quotenumber == 115 || pl.quotenumber == 116);
                if (gameoptions.showmessages && !killquote) player_set_quote(102, p, 0);
            }
        }
        if (pl.endgametimer == 2) {
            every_connected_player_mode(MODE_LEVELENDED);
            // no wrap here: past the episode's last level the game ends
            go_to_level(gameoptions.returnlevel ? gameoptions.returnlevel : gameoptions.gamelevel + 1);
            gameoptions.returnlevel = 0;
            return;
        }
    }
    if (pl.tintamount > 0) pl.tintamount--;
    if (pl.quotetimer > 0 && --pl.quotetimer == 0) {
        pl.quotenumber = 0;
        // The expired quote leaves pixels over the border and status bar, so both are redrawn.
        redrawborder = redrawstatusbar = 1;
    }

    // 14: death
    if (spr.extravalue < 1) {
        // Later steps, weapons and item timers among them, do not run for the dead.
        dead_tic(p);
        return;
    }

    // 15-16
    count_down_control_lock(pl);
    if (pl.camerasprite >= 0) {
        if (sprite_in_use(pl.camerasprite)) {
            const spriterec& cam = spritetab[pl.camerasprite];
            // The eye moves to the camera while the player's sprite stays behind, since the step
            // that moves it is not reached. A camera that has gone leaves the eye where it was.
            pl.locx = cam.locx, pl.locy = cam.locy, pl.locz = cam.locz;
            pl.angle = cam.angle;
        }
        spr.velx = 0;
        pl.velx = pl.vely = 0;
        pl.lookangle = 0;
        pl.viewroll = 0;
        tick_player_item_timers(p);
        // With weapon 10 in hand the weapon sequence goes on during the camera view; other weapons
        // wait.
        if (pl.heldweapon != 10) return;
        run_player_weapon_sequence(p);
        return;
    }

    // 17-18
    pl.nopickupswitch = (b & BIT_WEAPONAUTOSWITCH) ? 1 : 0;
    pl.autoaimreach = (b & BIT_AUTOAIM) ? 2 : 1;
    // Halves the roll and takes one more, so it ends at exactly 0: 24, 11, 5, 2, 0.
    pl.viewroll = (int16_t)(pl.viewroll - (pl.viewroll / 2 + ksgn(pl.viewroll)));
    // Loses a quarter per tic. A held look key adds 152 each time, so the angle levels off near
    // 608.
    pl.lookangle = (int16_t)(pl.lookangle - pl.lookangle / 4);
    // The mask 0x15 covers menu, running and typing, of which only running may be set, so keys
    // typed elsewhere do not turn the view.
    const bool localkeys = p == myconnectindex && (pl.modebits & 0x15) == 0x04 && !gameoptions.gamepaused &&
                           !hud_console_open() && gameoptions.demomode != 2;
    // demos of the oldest editions carried the look keys in input bits 6 and 7
    const uint8_t v = gameoptions.demoversion;
    const bool lookbits = gameoptions.demomode == 2 && (v == 27 || v == 28 || v == 116 || v == 117);
    if ((localkeys && locallookleft) || (lookbits && (b & 0x40))) pl.lookangle -= 152, pl.viewroll += 24;
    if ((localkeys && locallookright) || (lookbits && (b & 0x80))) pl.lookangle += 152, pl.viewroll -= 24;

    // 19: walking
    if (pl.heldbysprite == -1) player_walk_step(pl, spr, true);

    // 20
    // a fatal fall ends nothing here: the rest of the tic runs on the death tic
    vertical_movement(pl, p, b, kind, fz, cz, flo.jetceiling, true);

    // 22 (before the movement core: it reads nothing the core changes, and keeps the draw order)
    if (!pl.onsprite) damaging_floors(p, fz);

    // 21, 23, 24
    int32_t lotag = sectortab[pl.cursector].lotag;
    if (pl.velx || pl.vely || in.xvel || in.yvel) pl.idletimer = 777;
    if ((int64_t)fz - pl.locz < 11775) {
        // Gives 0 to 3 over the rising half of the wave. Steps sound at 1 and 3.
        int32_t phase = sine(pl.weaponswaycounter) / 4096;
        // `footstepsound` is a latch: set when a step is heard and released when the phase leaves
        // 1 and 3, so one phase lasting several tics gives one sound.
        if ((phase == 1 || phase == 3) && pl.onground && !pl.onsprite && !pl.footstepsound) {
            int t = sectortab[pl.cursector].floortile;
            if ((t == 342 || t == 343) && kind == 0) {
                sound_at(43, s);
                pl.footstepsound = 1;
            } else if (lotag == 1) {
                // The result is not used directly; the test reads a bit of the random state, so
                // the draw has to come first.
                random16();
                if (!(gamerandstate & 0x10000)) {
                    sound_at(40, s);
                    pl.footstepsound = 1;
                }
            }
        } else if (phase != 1 && phase != 3 && pl.footstepsound > 0) {
            pl.footstepsound--;
        }
    }
    int32_t hit = player_movement_core(pl, p, in, b, kind);
    // Called after the move is complete, with the player already at its final place.
    if (hit) handle_player_wall_contact(p, hit);

    // 25: bob
    bool watersector = lotag == 1 || lotag == 2;
    if (!pl.jetpackon) {
        // Uses the distance covered, set in the walking step. In sectors with lotag 1 or 2 the bob
        // is left to the code that handles water.
        if (spr.velx < 17) {
            if (!watersector) pl.bobheight = 0;
        } else if (pl.onground && !watersector) {
            pl.bobcounter = (int16_t)(pl.bobcounter + 52);
            pl.bobheight = (int32_t)(klabs(spr.velx * sine(pl.bobcounter)) / 1596);
        }
    }

    // 26: the sprite follows the eye
    move_sprite_to(s, pl.locx, pl.locy, wadd(pl.locz, EYEABOVEFEET));
    // The sector's hitag names an effector sprite. While that is moving, with its counter at 0,
    // touching its sector is fatal.
    if (sector_in_map(pl.cursector) && sectortab[pl.cursector].lotag == 31) {
        int e = sectortab[pl.cursector].hitag;
        if (sprite_in_use(e) && spritetab[e].status == STAT_EFFECTOR && spritetab[e].velx != 0 && actortab[e].counter == 0) {
            kill_player_instantly(p);
            return;
        }
    }
    bool shrunk = spr.yscale < 32;
    if ((int64_t)fz - pl.locz < 9728 && pl.onground && !shrunk && lotag == 1 && !sound_playing(40)) sound_at(40, s);
    // Keeps the sprite in its sector's list; the footprint search and other list walks depend on
    // it.
    if (sector_in_map(pl.cursector) && spr.sector != pl.cursector) relink_sprite_sector(s, pl.cursector);

    // 27-28
    bool crushed = false;
    if (!script_noclipping()) {
        crushed = push_out_and_crush(pl);
        int ss = spr.sector;
        // Compares the heights stored on the actor, which include sprites and were taken at the
        // start of the tic.
        bool tight = sector_in_map(ss) && (int64_t)actortab[s].floorheight - actortab[s].ceilheight < 12288;
        if (tight || crushed) {
            // The sector is operated before the kill, so a closing door or lift is set off even
            // when it has crushed the player.
            if (sector_in_map(ss) && sector_type_operable_inside((uint16_t)sectortab[ss].lotag))
                operate_by_sector_touch((int16_t)ss, s);
            if (crushed) {
                kill_player_instantly(p);
                return;
            }
        } else if ((int64_t)fz - cz < 8192 && sector_in_map(pl.cursector) &&
                   sector_type_operable_inside((uint16_t)sectortab[pl.cursector].lotag)) {
            operate_by_sector_touch(pl.cursector, s);
        }
    }

    // 29: pitch
    player_pitch_step(pl, b, in);

    // 30: the delayed weapon
    if (pl.weaponswitchdelay > 0 && --pl.weaponswitchdelay == 0) {
        give_player_weapon(p, pl.pendingweapon);
        // Bit 0x800 is bit 11: weapon 11 sets it and weapon 6 clears it, so it records which of
        // the two was given last.
        if (pl.pendingweapon == 11) pl.altweaponbits |= 0x800;
        else if (pl.pendingweapon == 6) pl.altweaponbits &= (uint16_t)~0x800;
        // The weapon sequence does not run on the tic that hands over the weapon.
        return;
    }

    // 31-32
    if (pl.stompcounter > 0) run_stomp(p);
    if (tick_player_item_timers(p)) return;
    // `weaponchange` runs down to 0 from above, where it rests, or from below 0 down to -9. There
    // it jumps to 10 for a change under way or an unholstered weapon, and so comes down to 0
    // again; a holstered weapon stays at -9.
    if (pl.weaponchange == -9) {
        if (pl.lastweapon >= 0) {
            pl.weaponchange = 10;
            pl.lastweapon = -1;
        } else if (!pl.weaponholstered) {
            pl.weaponchange = 10;
        }
    } else if (pl.weaponchange != 0) {
        pl.weaponchange--;
    }
    run_player_weapon_sequence(p);
}

// Works on the caller's copy and follows the order of the live tic with damage, countdowns, items
// and weapons left out. A step added to the live movement has to be added here too.
void predict_player_movement(playerrec& pl, int16_t p, const inputrec& in) {
    int16_t s = pl.spriteindex;
    if (!sprite_in_use(s) || spritetab[s].status != STAT_PLAYER) return;
    spriterec& spr = spritetab[s];
    uint32_t b = pl.cheatstate > 0 ? 0 : in.buttons;
    int16_t sect = sector_in_map(pl.cursector) ? pl.cursector : 0;
    if (!sector_in_map(sect)) return;
    if (!sector_in_map(pl.cursector)) pl.cursector = sect;
    playerfloor flo;
    player_floor_step(pl, s, sect, false, &flo);
    // Health is read from the shared sprite, as the copy does not hold it. The first-tic death
    // steps are left to the live tic.
    if (spr.extravalue < 1) {
        dead_movement(pl, s, false);
        return;
    }
    count_down_control_lock(pl);
    if (pl.camerasprite >= 0) {
        if (sprite_in_use(pl.camerasprite)) {
            const spriterec& cam = spritetab[pl.camerasprite];
            pl.locx = cam.locx, pl.locy = cam.locy, pl.locz = cam.locz;
            pl.angle = cam.angle;
        }
        pl.velx = pl.vely = 0;
        return;
    }
    if (pl.heldbysprite == -1) player_walk_step(pl, spr, false);
    vertical_movement(pl, p, b, flo.kind, flo.fz, flo.cz, flo.jetceiling, false);
    player_movement_core(pl, p, in, b, flo.kind);
    // The push changes the copy's position and is wanted for that; the crushed result is dropped,
    // because prediction must not kill.
    if (!script_noclipping()) push_out_and_crush(pl);
    player_pitch_step(pl, b, in);
}
