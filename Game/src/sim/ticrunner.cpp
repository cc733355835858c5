// The tic runner and the game tic. Called once per frame by the frame loop
// (run_pending_tics) and by demo playback (run_game_tic). The order of the
// steps, of the players in the link list and of the sprites in each list is
// part of the network protocol: every machine must draw the same random
// numbers in the same order. A tic costs what its passes cost.
#include "sim/ticrunner.h"

#include <cstdio>
#include <cstring>

#include "actors/actor.h"
#include "actors/actorpass.h"
#include "actors/listpasses.h"
#include "engine_hooks.h"
#include "fixmath.h"
#include "geometry.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "player/player.h"
#include "script/script_data.h"
#include "sectors/animwalls.h"
#include "sectors/effectors.h"
#include "player/actionkeys.h"
#include "player/playertic.h"
#include "sectors/sectorops.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "sectors/standing.h"
#include "sim/pending.h"
#include "weapons/projectiles.h"
#include "sim/prediction.h"
#include "tables.h"
#include "tiles.h"
#include "view/view.h"
#include "world.h"

inputrec ticinputs[16];
int32_t gametics = 0;
uint8_t ticcounter8 = 0;
uint16_t ticrandom = 0;
uint8_t quaketimer = 0;
uint8_t rtscooldown = 0;
int16_t viewedplayer = 0;
int16_t netsaveplayer = 0;
uint8_t thumbnailwanted = 0;
inputrec demowritebuffer[DEMOBUFFERRECORDS];
int32_t demorecordtotal = 0;

namespace {
constexpr int16_t QUOTE_NETSAVE = 122;
constexpr int16_t QUOTE_KILLEDBY = 115, QUOTE_KILLED = 116;
constexpr int16_t THUMBNAILTILE = THUMBNAILVIEWTILE;
constexpr int16_t STATUS_WADE = 13;
constexpr const char* MASTERQUITMESSAGE =
    " \nThe 'MASTER/First player' just quit the game.  All\nplayers are returned from the game. This only "
    "happens in 5-8\nplayer mode as a different network scheme is used.";

bool valid_sprite(int32_t s) { return s >= 0 && s < MAXSPRITES; }
bool valid_player(int32_t p) { return p >= 0 && p < MAXPLAYERS; }

// Quote 122 on the local player after a network save or load, unless a kill
// message is still showing.
void show_net_save_quote(int16_t requester, bool loaded) {
    const char* done = loaded ? "LOADED" : "SAVED";
    if (requester == myconnectindex)
        snprintf(quotetexts[QUOTE_NETSAVE], QUOTELEN, "MULTIPLAYER GAME %s", done);
    else
        snprintf(quotetexts[QUOTE_NETSAVE], QUOTELEN, "%.31s %s A MULTIPLAYER GAME", playernames[requester], done);
    playerrec& me = playertab[myconnectindex];
    if ((me.quotenumber == QUOTE_KILLEDBY || me.quotenumber == QUOTE_KILLED) && me.quotetimer > 0) return;
    me.quotetimer = 100;
    if (me.quotenumber != QUOTE_NETSAVE) {
        me.quotenumber = QUOTE_NETSAVE;
        tic_request_status_redraw();
    }
}

// The save thumbnail, raw, for the saved game to pick up.
void write_thumbnail_file() {
    static uint8_t thumb[THUMBNAILBYTES];
    const uint8_t* pixels = tilepixels[THUMBNAILTILE];
    if (pixels && (int32_t)tilewidth[THUMBNAILTILE] * tileheight[THUMBNAILTILE] >= THUMBNAILBYTES)
        memcpy(thumb, pixels, THUMBNAILBYTES);
    else
        memset(thumb, 0, THUMBNAILBYTES);
    write_thumbnail_temp(thumb);
}

// Step 1: a request in the records of the tic just run. True after a load.
// A demo being played replays a recorded request, or one its file makes up:
// carried out, it would write over the viewer's saved game or load one into
// the demo, so playback leaves it.
bool carry_out_net_save_requests() {
    if (gameoptions.demomode == 2) return false;
    for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p]) {
        uint32_t b = ticinputs[p].buttons;
        if (!(b & BUTTON_NETSAVE)) continue;
        uint8_t slot = (uint8_t)((b >> BUTTON_NETSAVESLOTSHIFT) & 15);
        // The slot comes from a peer: slots 10..15 name no saved game.
        if (slot >= NETSAVESLOTS) continue;
        netsavestate = 2;
        netsaveop = (b & BUTTON_NETSAVEISSAVE) ? 1 : 0;
        netsaveslot = slot;
        netsaveplayer = (int16_t)p;
        if (!netsaveop) {
            int rc = load_saved_game(slot);
            netsavestate = 0;
            if (rc != 0) continue;
            show_net_save_quote((int16_t)p, true);
            return true;
        }
        thumbnailwanted = 1;
        draw_player_view(myconnectindex, 65536);
        write_thumbnail_file();
        thumbnailwanted = 0;
        save_game(slot);
        netsavestate = 0;
        show_net_save_quote((int16_t)p, false);
        break;
    }
    return false;
}

void unlink_player(int p) {
    if (playerlinkfirst == p) {
        playerlinkfirst = playerlinknext[p];
    } else {
        for (int q = playerlinkfirst; q >= 0; q = playerlinknext[q])
            if (playerlinknext[q] == p) {
                playerlinknext[q] = playerlinknext[p];
                break;
            }
    }
    playerlinknext[p] = -1;
}

// Step 5 for one player whose record carries the quit bit.
void player_leaves(int p) {
    finish_demo_recording();
    if (p == myconnectindex) quit_program(" ");
    const bool wasfirst = p == playerlinkfirst;
    const int next = playerlinknext[p];
    unlink_player(p);
    if (viewedplayer == p) viewedplayer = (int16_t)(next >= 0 ? next : playerlinkfirst);
    gameoptions.gameplayercount -= 1;
    netplayercount -= 1;
    tic_player_left_shell((int16_t)p);   // frag bar, sound, redraws, view window, message
    playerrec& pl = playertab[p];
    pl.tintred = pl.tintgreen = pl.tintblue = 48;
    pl.tintamount = 48;
    int s = pl.spriteindex;
    if (valid_sprite(s) && spritetab[s].status != MAXSTATUS) {
        spritetab[s].extravalue = 0;
        spritetab[s].cstat |= SPRITE_INVISIBLE;
        if (!invulnerable) tic_throw_player_pieces((int16_t)s);
        remove_sprite(s);
    }
    if (wasfirst && nettopology == 0) quit_program(MASTERQUITMESSAGE);
}

// Step 7: the tic's records into the demo buffer, a block out when the next
// tic's records would not fit. 2520 is no multiple of 11, 13 or 16 players, so
// waiting for exactly 2520 would run past the buffer.
void record_demo_tic() {
    int32_t n = gameoptions.gameplayercount > 0 ? gameoptions.gameplayercount : 1;
    for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p]) {
        if (gameoptions.demorecordcount >= DEMOBUFFERRECORDS) break;
        demowritebuffer[gameoptions.demorecordcount++] = ticinputs[p];
        demorecordtotal += 1;
    }
    if (gameoptions.demorecordcount + n > DEMOBUFFERRECORDS) {
        demo_write_block(demowritebuffer, n * (int32_t)sizeof(inputrec), gameoptions.demorecordcount / n);
        gameoptions.demorecordcount = 0;
    }
}

// Step 8: the wading markers follow their players.
void move_wade_sprites() {
    int i = statlisthead[STATUS_WADE];
    while (i >= 0) {
        int next = statlistnext[i];
        spriterec& spr = spritetab[i];
        int parent = spr.parent;
        int pn = valid_sprite(parent) ? spritetab[parent].vely : -1;
        playerrec* pl = valid_player(pn) ? &playertab[pn] : nullptr;
        bool wading = pl && pl->heldbysprite < 0 && sector_in_map(pl->cursector) &&
                      sectortab[pl->cursector].lotag == 1 && valid_sprite(pl->spriteindex) &&
                      spritetab[pl->spriteindex].extravalue > 0;
        if (wading) {
            if (pl->onground && pl->teleported == 1) {
                spr.cstat = 0x101;
                if (sector_in_map(spr.sector)) spr.locz = wadd(sectortab[spr.sector].ceilheight, 0x1b00);
                spr.angle = pl->angle;
                actorrec& a = actortab[i];
                a.counter = a.counter >= 8 ? 0 : a.counter + 1;
            } else if (sector_in_map(spr.sector) && sectortab[spr.sector].lotag != 2) {
                spr.locz = sectortab[spr.sector].floorheight;
                spr.cstat = SPRITE_INVISIBLE;
            } else if (!sector_in_map(spr.sector)) {
                spr.cstat = SPRITE_INVISIBLE;
            }
            move_sprite_to(i, wadd(spr.locx, wsub(pl->locx, pl->prevx)), wadd(spr.locy, wsub(pl->locy, pl->prevy)),
                           spr.locz);
        } else {
            if (pl) pl->wadesprite = -1;
            remove_sprite(i);
        }
        i = next;
    }
}

// Step 12: the cycling lights, last record first.
void cycle_lights() {
    for (int i = cyclercount - 1; i >= 0; i--) {
        lightcyclerec& r = lightcyclerecs[i];
        int32_t shade = (sinelookup[r.phase & 2047] >> 10) + r.highshade;
        int32_t low = (uint8_t)r.lowshade;
        if (shade < low) shade = low;
        if (shade > r.highshade) shade = r.highshade;
        if (!sector_in_map(r.sector)) continue;
        sectorrec& sec = sectortab[r.sector];
        r.phase = (int16_t)(r.phase + sec.extravalue);
        if (!r.on) continue;
        int first = sec.firstwall, last = sec.firstwall + sec.walls;
        for (int w = first; w < last && w < wallcount; w++) {
            if (w < 0) continue;
            wallrec& wall = walltab[w];
            if (wall.hitag == 1) continue;
            wall.shadelevel = (int8_t)shade;
            if ((wall.cstat & WALL_BOTTOMSWAP) && wall.otherwall >= 0 && wall.otherwall < wallcount)
                walltab[wall.otherwall].shadelevel = (int8_t)shade;
        }
        sec.ceilshadelevel = (int8_t)shade;
        sec.floorshadelevel = (int8_t)shade;
    }
}

bool prediction_matches(int32_t slot) {
    const playerrec& me = playertab[myconnectindex];
    return me.locx == predringx[slot] && me.locy == predringy[slot] && me.locz == predringz[slot] &&
           me.horizon == predringhoriz[slot] && me.angle == predringang[slot];
}

// Predicts the local records not yet predicted; stops if a prediction step
// does not advance (so a missing predictor cannot hang the frame).
void predict_queued_local_records() {
    while (predictpos < inputringend[myconnectindex]) {
        int32_t before = predictpos;
        predict_local_player_tic();
        if (predictpos == before) break;
    }
}

int connected_players() { return netplayercount; }
}  // namespace

uint8_t world_sync_byte() {
    uint32_t sum = gamerandstate & 255;
    for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p]) {
        const playerrec& pl = playertab[p];
        sum += (uint32_t)pl.locx & 255;
        sum += (uint32_t)pl.locy & 255;
        sum += (uint32_t)pl.locz & 255;
        sum += (uint32_t)pl.horizon & 255;
        sum += (uint32_t)(uint16_t)pl.angle & 255;
    }
    return (uint8_t)sum;
}

bool run_pending_tics() {
    const int me = myconnectindex;
    if (connected_players() >= 2) predict_queued_local_records();
    net_receive_game_packets();
    if (connected_players() < 2) ticbufferdepth = 0;
    int32_t depth = ticbufferdepth;
    while (inputringend[me] - inputringplay > depth) {
        for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p])
            if (inputringend[p] <= inputringplay) return false;
        if (run_game_tic()) return true;
        depth = ticbufferdepth;
    }
    return false;
}

void (*ticwatch)() = nullptr;

bool run_game_tic() {
    // 1. network save and load, asked for in the records of the tic just run
    if (carry_out_net_save_requests()) return true;

    // 2. counters
    gameoptions.viewcamera = -1;
    gametics += ticclockticks();
    if (quaketimer > 0) quaketimer--;
    if (rtscooldown > 0) rtscooldown--;
    tic_message_countdown();
    ticcounter8++;

    // 3. this tic's records
    for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p])
        ticinputs[p] = inputring[inputringplay & (INPUTRINGSIZE - 1)][p];
    inputringplay += 1;

    // 4.
    tic_interpolation_snapshot();

    // 5. leaving players (the next player is fetched before one is unlinked)
    for (int p = playerlinkfirst, next; p >= 0; p = next) {
        next = playerlinknext[p];
        if (ticinputs[p].buttons & BUTTON_QUIT) player_leaves(p);
    }

    // 6. sync sample
    if (connected_players() >= 2 && (inputringplay & 7) == 7) {
        int me = myconnectindex;
        syncrings[me][syncringend[me] & (SYNCRINGSIZE - 1)] = world_sync_byte();
        syncringend[me] += 1;
    }

    // 7.
    if (gameoptions.demomode == 1) record_demo_tic();

    // 8. random generator and wading markers
    const bool paused = gameoptions.gamepaused != 0;
    if (!paused) {
        gamerandstate = gamerandstate * 27584621u + 1u;
        ticrandom = (uint16_t)(gamerandstate >> 16);
        move_wade_sprites();
    }

    // 9. players
    for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p]) {
        process_player_action_keys((int16_t)p);
        if (!paused) {
            process_player_tic((int16_t)p);
            check_player_sector_and_use((int16_t)p);
        }
    }

    // 10. the status-list passes, in this order
    if (!paused) {
        wake_dormant_actors();
        tick_projectiles();
        tick_transporters();
        tick_player_sprites();
        tick_falling_objects();
        tick_effect_sprites();
        tick_actors();
        tick_sector_effectors();
        tick_standing_objects();
        run_floor_ceiling_animations();
        tick_ambient_sprites();
    }

    // 11. prediction check
    if (connected_players() >= 2) {
        int32_t slot = (inputringplay - 1) & (PREDRINGSIZE - 1);
        if (!prediction_matches(slot)) {
            tic_reseed_prediction();
            predictpos = inputringplay;
            predict_queued_local_records();
        }
    }

    // 12. every second tic
    if ((ticcounter8 & 1) == 0) {
        animate_wall_tiles();
        cycle_lights();
        tic_refresh_sound_panning();
    }
    if (ticwatch) ticwatch();
    return false;
}
