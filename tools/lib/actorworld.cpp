// Levels of scripted actors and the stand-in actor pass (see actorworld.h).
#include "actorworld.h"

#include <cstdlib>
#include <cstring>

#include "actors/actor.h"
#include "actors/actorpass.h"
#include "sectors/standing.h"
#include "actors/spawn.h"
#include "demoscript.h"
#include "geometry.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "script/interp.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "shell/gameoptions.h"
#include "world.h"

namespace {

// Generates small test levels, loads them into the global world tables and runs the passes that
// execute actor scripts. build_actor_world drives the usual path: a map is filled in, loaded,
// given a player, and its sprites are then set up by spawn rules or as plain actors. Setup and tic
// communicate only through shared globals such as spritetab, actortab, playertab and the status
// lists, so loading must come first and run_actor_world_tic last. Positions and fields come from
// seeded generators, so equal setups give equal maps.
constexpr int16_t PLAYERTILE = 1405;

// The low 8 bits are dropped because they repeat quickly in a generator that wraps at a power of
// two. The result has 24 bits, so a cast to int32_t is never negative. State 1 becomes 1103527590
// and returns 4310654.
uint32_t step(uint32_t* state) {
    *state = *state * 1103515245u + 12345u;
    return *state >> 8;
}

void place_player0(int32_t x, int32_t y, int32_t z, int16_t angle, int16_t sector) {
    int s = alloc_sprite_in_sector(sector);
    // The sector and status lists each hand out an index, and the sprite can be used only when
    // both give the same one.
    if (s < 0 || alloc_sprite_in_status(STAT_PLAYER) != s) return;
    spriterec& spr = spritetab[s];
    spr = spriterec{};
    // The wipe zeroed these two, so they are set again to agree with the lists the sprite was just
    // linked into.
    spr.sector = sector;
    spr.status = STAT_PLAYER;
    spr.locx = x;
    spr.locy = y;
    spr.locz = z;
    spr.tile = PLAYERTILE;
    spr.angle = angle;
    spr.parent = (int16_t)s;
    spr.xscale = 42;
    spr.yscale = 36;
    spr.cstat = 0x101;
    spr.clipdist = 64;
    // Falls back to 100 when the limit is not positive, as nearest_player's multiplayer search
    // ignores players without health.
    spr.extravalue = (int16_t)(maxplayerhealth > 0 ? maxplayerhealth : 100);
    actortab[s] = actorrec{};
    actortab[s].pendingdamage = -1;
    actortab[s].homesector = -1;
    actortab[s].hitby = (int16_t)s;

    memset(playertab, 0, sizeof playertab);
    // Zero is a valid sprite index, so after the memset these links need -1 or they would point at
    // sprite 0.
    for (playerrec& p : playertab) {
        p.spriteindex = -1;
        p.holosprite = -1;
        p.camerasprite = -1;
        p.stomptarget = -1;
        p.heldbysprite = -1;
    }
    playerrec& p = playertab[0];
    p.spriteindex = (int16_t)s;
    // Previous and current positions start equal, and nearest_player reads the previous ones, so
    // they must be valid before the first tic. z grows downward: the record sits 9728 above the
    // sprite.
    p.locx = p.prevx = x;
    p.locy = p.prevy = y;
    p.locz = p.prevz = z - 9728;
    p.angle = p.prevangle = angle;
    p.cursector = sector;
    p.onground = 1;
    p.lasthealth = spr.extravalue;
}

}  // namespace

mapbuilder actor_world_map() {
    mapbuilder b;
    // The right side is split at y 2048, 4096 and 6144 so that each side room's left edge faces
    // one whole wall of the large room.
    const mappoint big[] = {{0, 0},    {4096, 0},    {4096, 2048}, {4096, 4096},
                            {4096, 6144}, {4096, 8192}, {0, 8192}};
    b.add_sector(big, 0, -16384);
    // With z growing downward, 1024 puts the pool floor below the large room's floor at 0.
    int pool = b.add_sector(mapbuilder::rect(4096, 0, 6144, 2048), 1024, -16384);
    b.sector(pool).lotag = 1;
    int under = b.add_sector(mapbuilder::rect(4096, 2048, 6144, 4096), 0, -16384);
    b.sector(under).lotag = 2;
    b.add_sector(mapbuilder::rect(4096, 4096, 6144, 6144), 0, -4096);
    int sky = b.add_sector(mapbuilder::rect(4096, 6144, 6144, 8192), 0, -16384);
    b.sector(sky).ceilflags = SECTOR_PARALLAX;
    b.link_portals();
    b.add_loop(0, mapbuilder::rect(1800, 3800, 2300, 4300));   // a pillar to walk around
    b.set_start(512, 4096, 0, 0);
    return b;
}

// A placed sprite takes three draws (x, y, angle), and 14 more with anyfields. Adding, removing or
// reordering a draw changes every later sprite for the same seed.
mapbuilder actor_world_map(const actorworldsetup& setup) {
    mapbuilder b = actor_world_map();
    uint32_t r = setup.seed;
    // The empty test also keeps the modulo below from dividing by zero. With three tiles, sprite 4
    // gets tiles[1].
    for (int n = 0; n < setup.count && !setup.tiles.empty(); n++) {
        int16_t tile = setup.tiles[(size_t)n % setup.tiles.size()];
        // x falls in 256..5887 and y in 256..7935, a margin of at least 256 inside the outer
        // walls. Seed 1 gives a first x of 256 + 2174 = 2430.
        int32_t x = 256 + (int32_t)(step(&r) % 5632);
        int32_t y = 256 + (int32_t)(step(&r) % 7680);
        if (x > 1700 && x < 2400 && y > 3700 && y < 4400) x = 1000;   // not inside the pillar
        int sect = b.find_sector(x, y);
        // A point in no sector is dropped without a retry, so count is an upper limit.
        if (sect < 0) continue;
        int s = b.add_sprite(sect, x, y, b.sector(sect).floorheight, tile, 0);
        spriterec& spr = b.sprite(s);
        spr.angle = (int16_t)(step(&r) & 2047);
        if (!setup.anyfields) continue;
        // The casts keep just the low bits, so each field can take any value of its type; parent
        // may be negative or beyond the sprite table.
        spr.cstat = (uint16_t)step(&r);
        spr.palette = (uint8_t)step(&r);
        spr.xscale = (uint8_t)step(&r);
        spr.yscale = (uint8_t)step(&r);
        spr.lotag = (int16_t)step(&r);
        spr.hitag = (int16_t)step(&r);
        spr.extravalue = (int16_t)step(&r);
        spr.velx = (int16_t)step(&r);
        spr.vely = (int16_t)step(&r);
        spr.velz = (int16_t)step(&r);
        spr.shadelevel = (int8_t)step(&r);
        spr.clipdist = (uint8_t)step(&r);
        spr.parent = (int16_t)step(&r);
        // Lifts the sprite up to 16383 above the floor, which in the low room, only 4096 high, can
        // put it above the ceiling.
        spr.locz -= (int32_t)(step(&r) & 0x3FFF);
    }
    return b;
}

int build_actor_world(const actorworldsetup& setup) {
    mapbuilder b = actor_world_map(setup);
    int32_t sx, sy, sz;
    int16_t sang, ssect;
    if (b.load_into_world(&sx, &sy, &sz, &sang, &ssect) != 0 || ssect < 0) return -1;

    gameoptions.gameplayercount = 1;
    gameoptions.matchmode = 0;
    gameoptions.skill = 2;
    gameoptions.activenomonsters = 0;
    net_reset_single_player();
    // The player goes in before the sprites; both setup functions pass over STAT_PLAYER.
    place_player0(sx, sy, sz, sang, ssect);
    if (setup.plainactors) setup_plain_actors();
    else setup_map_sprites();
    // Set last, so that the first tic starts from the seed whatever random draws the setup made.
    gamerandstate = setup.seed;
    return 0;
}

void setup_map_sprites() {
    for (int i = 0; i < MAXSPRITES; i++) {
        const spriterec& s = spritetab[i];
        // Free slots have a status of MAXSTATUS or more. The tile test also leaves out player-tile
        // sprites that are on another list.
        if (s.status >= MAXSTATUS || s.status == STAT_PLAYER || s.tile == PLAYERTILE) continue;
        spawn_sprite(-1, (int16_t)i);
    }
    // the stand-in has no wake-up pass: dormant actors start awake
    wake_all_dormant();
}

void wake_all_dormant() {
    for (int i = statlisthead[STAT_DORMANT]; i >= 0;) {
        // Read before the relink, after which statlistnext[i] belongs to the actor list and would
        // lead this walk astray.
        int next = statlistnext[i];
        relink_sprite_status(i, STAT_ACTOR);
        i = next;
    }
}

void setup_plain_actors() {
    int n = 0;
    for (int i = 0; i < MAXSPRITES; i++) {
        spriterec& s = spritetab[i];
        if (s.status >= MAXSTATUS || s.status == STAT_PLAYER || s.tile == PLAYERTILE) continue;
        reset_actor_record((int16_t)i, (int16_t)i, s.tile, sectortab[s.sector].floorheight,
                           sectortab[s.sector].ceilheight);
        // A tile outside the table counts as having no script, and entry 0 means the same.
        int32_t h = s.tile >= 0 && s.tile < MAXACTORTILES ? tileactorentry[s.tile] : 0;
        // scriptcode[0] serves as the end limit: the whole header must lie below it before any of
        // its words are read.
        if (h > 0 && h + ACTORHEADERWORDS <= scriptcode[0]) {
            s.extravalue = (int16_t)scriptcode[h + HEADER_STRENGTH];
            actortab[i].actionpointer = scriptcode[h + HEADER_ACTION];
            actortab[i].movepointer = scriptcode[h + HEADER_MOVE];
            // A hitag already on the sprite wins over the script's flags.
            if (s.hitag == 0) s.hitag = (int16_t)scriptcode[h + HEADER_MOVEFLAGS];
        }
        // n counts the sprites set up, not table slots, so skipped slots do not disturb the
        // one-in-four share: of ten sprites, those with n 3 and 7 go to the standing list.
        // Relinking here is harmless to the loop, which goes by index.
        relink_sprite_status(i, n++ % 4 == 3 ? STAT_STANDING : STAT_ACTOR);
    }
}

int16_t nearest_player(int16_t sprite, int32_t* distance) {
    const spriterec& s = spritetab[sprite];
    auto dist = [&](int p) {
        const playerrec& pl = playertab[p];
        // Sums the axis distances, with z divided by 16, in 64 bits because differences of 32-bit
        // coordinates can overflow. For a player 300 and 400 away on the same floor, z gives
        // |-9728 + 7168| >> 4 = 160, so the distance is 860.
        int64_t d = std::llabs((int64_t)pl.prevx - s.locx) + std::llabs((int64_t)pl.prevy - s.locy) +
                    (std::llabs((int64_t)pl.prevz - s.locz + 7168) >> 4);
        return d > INT32_MAX ? INT32_MAX : (int32_t)d;
    };
    if (gameoptions.gameplayercount <= 1) {
        // With one player there is no health test, so a dead player is still returned. A connect
        // index out of range falls back to 0.
        int16_t p = myconnectindex >= 0 && myconnectindex < MAXPLAYERS ? myconnectindex : 0;
        *distance = dist(p);
        return p;
    }
    // These stay as the answer when no player in the list is alive: player 0 at distance
    // INT32_MAX. On a tie the earlier player in the list is kept.
    int16_t best = 0;
    int32_t bestdist = INT32_MAX;
    for (int p = playerlinkfirst; p >= 0 && p < MAXPLAYERS; p = playerlinknext[p]) {
        int ps = playertab[p].spriteindex;
        if (ps < 0 || ps >= MAXSPRITES || spritetab[ps].extravalue <= 0) continue;
        int32_t d = dist(p);
        if (d < bestdist) best = (int16_t)p, bestdist = d;
    }
    *distance = bestdist;
    return best;
}

void run_actor_world_tic() {
    wake_dormant_actors();
    tick_actors();
    tick_standing_objects();
}

mapbuilder crowd_hall_map(bool withmovers, std::vector<moverplaced>* placed) {
    mapbuilder b;
    int hall = b.add_sector(mapbuilder::rect(0, 0, 24576, 16384), 0, -24576);
    // Gives pillars at x 4096, 12288 and 20480 for y 4096 and 12288.
    for (int32_t x = 4096; x < 24576; x += 8192)
        for (int32_t y = 4096; y < 16384; y += 8192) b.add_loop(hall, mapbuilder::rect(x, y, x + 512, y + 512));
    for (int k = 0; k < 8; k++) {
        int s = b.add_sprite(hall, 2048 + 2816 * k, k & 1 ? 12288 : 4096, -12288, 6);
        b.sprite(s).lotag = (int16_t)k;
    }
    if (withmovers) {
        // The annex ends 512 short of the hall, so the two share no wall that link_portals could
        // join.
        constexpr int32_t top = -512 - 4 * MOVERTRACKCELL;
        const int annex = b.add_sector(mapbuilder::rect(0, top, 24576, -512), 0, -24576);
        const moverkind small[] = {moverkind::turning, moverkind::slidingwalls, moverkind::slidingdoor,
                                   moverkind::steps, moverkind::swingingdoor};
        int smallnext = 0;
        int16_t channel = 100;
        for (int cell = 0; cell < 16; cell++) {
            // Cells run six to a row, so 16 cells fill two rows and four places of a third. Cell 7
            // is column 1, row 1.
            const int32_t x = (cell % 6) * MOVERTRACKCELL + MOVERTRACKCELL / 2;
            const int32_t y = top + (cell / 6) * MOVERTRACKCELL + MOVERTRACKCELL / 2;
            std::vector<moverplaced> got;
            if (cell < 4) {
                got.push_back(add_mover(b, annex, moverkind::train, x, y, channel++, cell == 0));
            } else if (cell < 6) {
                got.push_back(add_mover(b, annex, moverkind::lift, x, y, channel++));
            } else {
                // Bit 0 of k picks the side in x and bit 1 the side in y, one mover per quarter.
                // smallnext carries on across cells, so the 40 small movers include eight of each
                // kind.
                for (int k = 0; k < 4; k++)
                    got.push_back(add_mover(b, annex, small[smallnext++ % 5], x + (k & 1 ? 1024 : -1024),
                                            y + (k & 2 ? 1024 : -1024), channel++));
            }
            if (placed) placed->insert(placed->end(), got.begin(), got.end());
        }
        b.link_portals();
    }
    // a point that falls on a pillar moves east off it
    add_crowd_actors(b, hall, 600, 600, 23376, 15184, 11, [](int32_t x, int32_t y) {
        // The remainder folds the pillars onto one at 4096..4608, widened by about 300 on each
        // side. The shift of 1200 exceeds the band's width of 1100, so a moved point always clears
        // it: 4100 becomes 5300. The lambda must stay without captures to convert to a function
        // pointer.
        const bool pillar = (x % 8192) >= 3800 && (x % 8192) <= 4900 && (y % 8192) >= 3800 && (y % 8192) <= 4900;
        return pillar ? x + 1200 : x;
    });
    b.set_start(12288, 8192, -9728, 0);
    return b;
}

void add_crowd_actors(mapbuilder& b, int sector, int32_t x0, int32_t y0, int32_t w, int32_t h, uint32_t seed,
                      int32_t (*nudge)(int32_t x, int32_t y)) {
    const int16_t kinds[10] = {demoscript::TILE_DRONE, demoscript::TILE_DRONE, demoscript::TILE_DRONE,
                               demoscript::TILE_ROVER, demoscript::TILE_ROVER, demoscript::TILE_ROVER,
                               1960, 2370, 1267, 1960};
    uint32_t r = seed;
    for (int n = 0; n < 300; n++) {
        r = r * 1103515245u + 12345u;
        // w and h must be positive, since they are divisors here.
        int32_t x = x0 + (int32_t)((r >> 8) % (uint32_t)w);
        r = r * 1103515245u + 12345u;
        const int32_t y = y0 + (int32_t)((r >> 8) % (uint32_t)h);
        if (nudge) x = nudge(x, y);
        const int16_t t = kinds[n % 10];
        const int32_t z = t == 1960 ? -12288 : t == demoscript::TILE_DRONE ? -4096 : 0;
        int s = b.add_sprite(sector, x, y, z, t);
        // Reuses the y draw, so each actor costs exactly two draws and nudge cannot shift the
        // sequence.
        b.sprite(s).angle = (int16_t)((r >> 4) & 2047);
    }
}
