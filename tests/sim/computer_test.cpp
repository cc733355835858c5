// Computer players through the harness: a table of situations on a small
// generated arena (one record each, made from a fixed random seed), the
// faults of the arithmetic (a goal under the player's feet, distances and
// approach speeds beyond 32 bits), and a match of one scripted player and
// seven computer players on the demo's second level.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "actors/spawn.h"
#include "geometry.h"
#include "net/mmulti.h"
#include "player/computer.h"
#include "player/player.h"
#include "script/script_data.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "sim_harness.h"
#include "world.h"

namespace {

// The arena: room A (8192 x 4096) with a transporter pad (a small sector of
// its own) at (7000, 2048) whose partner pad lies in room B, reached by
// nothing else; south of A a raised room S (a step of 8192, west) and a low
// room L (ceiling 4096 above the floor, east).
constexpr int32_t PADX = 7000, PADY = 2048, BX = 23000, BY = 2048;
int sectA = -1, sectB = -1, sectS = -1, sectL = -1, padA = -1, padB = -1;

// A's outer loop carries the points where S and L begin, so the portals link.
mapbuilder arena_map_split() {
    mapbuilder b;
    const mappoint a[] = {{0, 0}, {8192, 0}, {8192, 4096}, {4096, 4096}, {2048, 4096}, {0, 4096}};
    sectA = b.add_sector(a, 0, -16384);
    sectB = b.add_sector(mapbuilder::rect(20000, 0, 26000, 4096), 0, -16384);
    sectS = b.add_sector(mapbuilder::rect(0, 4096, 2048, 6144), -8192, -24576);
    sectL = b.add_sector(mapbuilder::rect(2048, 4096, 4096, 6144), 0, -4096);
    const auto pad = [](int32_t x, int32_t y) { return mapbuilder::rect(x - 256, y - 256, x + 256, y + 256); };
    b.add_loop(sectA, pad(PADX, PADY));
    b.add_loop(sectB, pad(21000, 2048));
    padA = b.add_sector(pad(PADX, PADY), 0, -16384);
    padB = b.add_sector(pad(21000, 2048), 0, -16384);
    b.link_portals();
    b.add_marker(padA, PADX, PADY, 0, 1, 7, 5);
    b.add_marker(padB, 21000, 2048, 0, 1, 7, 5);
    b.set_start(BX, BY, -9728, 0);
    return b;
}

void start(std::function<mapbuilder()> map, int players) {
    simsetup s;
    s.map = std::move(map);
    s.players = players;
    s.computerplayers = 1;
    ASSERT_EQ(sim_start(s), 0) << simerror;
}

// Puts player p standing at (x, y) facing `angle`, at rest.
void place(int p, int32_t x, int32_t y, int16_t angle) {
    playerrec& pl = playertab[p];
    int16_t sect = pl.cursector;
    find_point_sector(x, y, &sect);
    ASSERT_GE(sect, 0) << x << "," << y;
    const int32_t floor = sectortab[sect].floorheight;
    pl.locx = pl.prevx = x;
    pl.locy = pl.prevy = y;
    pl.locz = pl.prevz = floor - 9728;
    pl.cursector = sect;
    pl.angle = angle;
    pl.velx = pl.vely = 0;
    ASSERT_EQ(move_sprite_to(pl.spriteindex, x, y, floor), 0);
    spritetab[pl.spriteindex].angle = angle;
}

// A record's fields, unpacked (the stored record is packed, so a test's
// checks cannot bind references to its fields).
struct made {
    int32_t turn, horizchange, xvel, yvel;
    uint32_t buttons;
};

// One record of computer player p from a fresh state and a fixed seed; the
// player records and the sprites must come out as they went in.
made record_of(int p, bool fresh = true) {
    if (fresh) reset_computer_players();
    seed_computer_players(7);
    static playerrec players[MAXPLAYERS];
    static spriterec sprites[MAXSPRITES];
    memcpy(players, playertab, sizeof players);
    memcpy(sprites, spritetab, sizeof sprites);
    inputrec r{};
    make_computer_player_input((int16_t)p, &r);
    EXPECT_EQ(memcmp(players, playertab, sizeof players), 0) << "a player record changed";
    EXPECT_EQ(memcmp(sprites, spritetab, sizeof sprites), 0) << "a sprite changed";
    return made{r.turn, r.horizchange, r.xvel, r.yvel, r.buttons};
}

int16_t first_transporter_in(int sector) {
    for (int s : sim_status_sprites(STAT_TRANSPORTER))
        if (spritetab[s].sector == sector) return (int16_t)s;
    return -1;
}

void hold_weapon(int p, int w) {
    playertab[p].ownedweapons[w] = 1;
    playertab[p].ammo[w] = 10;
    playertab[p].heldweapon = (int16_t)w;
}

}  // namespace

// One record per situation: what the computer player in room A does.
TEST(ComputerPlayers, SituationsOnTheArena) {
    struct situation {
        const char* name;
        std::function<void()> arrange;   // after both players are placed: bot in A at (1000, 2048), prey in B
        std::function<void(const made&)> check;
    };
    auto visible_prey = [](int32_t x, int32_t y) { place(0, x, y, 1024); };
    const situation rows[] = {
        {"prey behind a transporter: the path's first step is the pad, 64 inside its west wall",
         [] {},
         [](const made& r) {
             EXPECT_EQ(cpuenemy[1], 0);
             EXPECT_EQ(cpugoalsect[1], padA);
             EXPECT_EQ(cpugoalx[1], PADX - 256 + 64);
             EXPECT_EQ(cpugoaly[1], PADY);
             EXPECT_GT(r.xvel, 1500);   // off toward the pad, east
             EXPECT_EQ(r.buttons & CPU_FIRE, 0u);
         }},
        {"on the pad: the next step is the partner pad's sector, and the goal the transporter",
         [] { place(1, PADX - 200, PADY + 100, 0); },
         [](const made& r) {
             EXPECT_EQ(cpugoalsect[1], padB);
             EXPECT_EQ(cpugoalx[1], PADX);
             EXPECT_EQ(cpugoaly[1], PADY);
             EXPECT_GT(r.xvel, 1500);
             EXPECT_LT(r.yvel, -300);
         }},
        {"rocket launcher facing a wall 1192 away: no fire",
         [&] { place(1, 7000, 1024, 0); visible_prey(3000, 1024); hold_weapon(1, 4); },
         [](const made& r) { EXPECT_EQ(r.buttons & CPU_FIRE, 0u); EXPECT_NE(r.buttons & CPU_MOUSEAIM, 0u); }},
        {"rocket launcher facing a wall 7000 away: fire",
         [&] { place(1, 1000, 1024, 0); visible_prey(5000, 3000); hold_weapon(1, 4); },
         [](const made& r) { EXPECT_NE(r.buttons & CPU_FIRE, 0u); }},
        {"pistol facing the near wall: fire (only rockets hold back)",
         [&] { place(1, 7000, 1024, 0); visible_prey(3000, 1024); hold_weapon(1, 1); },
         [](const made& r) { EXPECT_NE(r.buttons & CPU_FIRE, 0u); }},
        {"shrunk prey: chased straight at, never shot",
         [&] { place(1, 1000, 1024, 0); visible_prey(5000, 1024); spritetab[playertab[0].spriteindex].yscale = 24; },
         [](const made& r) {
             EXPECT_EQ(r.buttons & CPU_FIRE, 0u);
             EXPECT_GT(r.xvel, 1500);
         }},
        {"frozen prey: not shot",
         [&] { place(1, 1000, 1024, 0); visible_prey(5000, 1024); spritetab[playertab[0].spriteindex].palette = 1; },
         [](const made& r) { EXPECT_EQ(r.buttons & CPU_FIRE, 0u); }},
        {"prey at 4000 with a pistol: fire and keep 1024 away (runs in)",
         [&] { place(1, 1000, 1024, 0); visible_prey(5000, 1024); },
         [](const made& r) {
             EXPECT_NE(r.buttons & CPU_FIRE, 0u);
             EXPECT_EQ(r.buttons & CPU_KICK, 0u);
             EXPECT_GT(r.xvel, 1000);
         }},
        {"prey at 200: kick, and back off to the kept distance",
         [&] { place(1, 1000, 1024, 0); visible_prey(1200, 1024); },
         [](const made& r) {
             EXPECT_NE(r.buttons & CPU_KICK, 0u);
             EXPECT_LT(r.xvel, -1000);
         }},
        {"first aid below full health: used",
         [] { playertab[1].firstaid = 20; playertab[1].lasthealth = (int16_t)(maxplayerhealth - 1); },
         [](const made& r) { EXPECT_NE(r.buttons & CPU_FIRSTAID, 0u); }},
        {"first aid at full health: kept",
         [] { playertab[1].firstaid = 20; playertab[1].lasthealth = (int16_t)maxplayerhealth; },
         [](const made& r) { EXPECT_EQ(r.buttons & CPU_FIRSTAID, 0u); }},
        {"no first aid: nothing to use",
         [] { playertab[1].firstaid = 0; playertab[1].lasthealth = 10; },
         [](const made& r) { EXPECT_EQ(r.buttons & CPU_FIRSTAID, 0u); }},
        {"dead: presses open and nothing else",
         [] { spritetab[playertab[1].spriteindex].extravalue = 0; playertab[1].deathroll = 300; },
         [](const made& r) {
             EXPECT_EQ(r.buttons, CPU_OPEN);
             EXPECT_EQ(r.xvel, 0);
             EXPECT_EQ(r.turn, 0);
         }},
    };
    for (const situation& row : rows) {
        SCOPED_TRACE(row.name);
        start(arena_map_split, 2);
        place(1, 1000, 2048, 0);
        place(0, BX, BY, 1024);
        row.arrange();
        made r = record_of(1);
        row.check(r);
        EXPECT_GE(r.turn, -127);
        EXPECT_GE(r.horizchange, -127);
        EXPECT_EQ(r.buttons & ~CPU_BUTTONS, 0u);
    }
}

// A rocket flying at the player makes it step aside, across the flight; the
// same rocket flying away changes nothing.
TEST(ComputerPlayers, AProjectileComingIsDodged) {
    struct row {
        int16_t angle;
        bool dodge;
    };
    for (row c : {row{0, true}, row{1024, false}}) {
        SCOPED_TRACE(c.angle);
        start(arena_map_split, 2);
        place(1, 4000, 2148, 0);
        place(0, BX, BY, 1024);
        made calm = record_of(1);
        int16_t rocket = insert_actor_sprite((int16_t)sectA, 1200, 2048, -6000, 2605, 0, 32, 32, c.angle, 700, 0, -1,
                                             STAT_PROJECTILE);
        ASSERT_GE(rocket, 0);
        made r = record_of(1);
        if (c.dodge) {
            EXPECT_EQ(r.xvel, calm.xvel);          // a flight along x moves it along y only
            EXPECT_GE(r.yvel - calm.yvel, 1024);   // it stands south of the line: further south
        } else {
            EXPECT_EQ(r.xvel, calm.xvel);
            EXPECT_EQ(r.yvel, calm.yvel);
        }
    }
}

// A player walking into something it cannot pass: open at the 2nd blocked
// tic, jump at the 4th (a step or a sprite), crouch under a low opening,
// kick at the 17th, and after the 33rd its goals are forgotten.
TEST(ComputerPlayers, ABlockedPlayerTriesEveryMeansThenGivesUpItsGoal) {
    struct row {
        const char* name;
        int32_t x, y;
        bool jump, crouch, sprite;
    };
    const row rows[] = {
        {"step of 8192 into S", 1024, 3700, true, false, false},
        {"low opening into L", 3072, 3700, false, true, false},
        {"a blocking sprite", 6000, 1000, true, false, true},
    };
    for (const row& c : rows) {
        SCOPED_TRACE(c.name);
        start(arena_map_split, 2);
        place(1, c.x, c.y, 512);
        place(0, BX, BY, 1024);
        if (c.sprite) {
            int16_t s = insert_actor_sprite((int16_t)sectA, c.x, c.y + 600, 0, 21, 0, 64, 64, 0, 0, 0, -1, 0);
            spritetab[s].cstat = SPRITE_BLOCK;
            spritetab[s].clipdist = 64;
        }
        playertab[1].vely = 300 << 14;   // walking south at 300 a tic
        reset_computer_players();
        for (int tic = 1; tic <= 33; tic++) {
            SCOPED_TRACE(tic);
            made r = record_of(1, false);
            if (tic < 33) {
                EXPECT_EQ(cpublocked[1], tic);
                EXPECT_EQ(cpugoalsect[1], padA);
            }
            EXPECT_EQ((r.buttons & CPU_OPEN) != 0, tic == 2);
            EXPECT_EQ((r.buttons & CPU_JUMP) != 0, c.jump && tic == 4);
            EXPECT_EQ((r.buttons & CPU_CROUCH) != 0, c.crouch);
            EXPECT_EQ((r.buttons & CPU_KICK) != 0, tic == 17);
        }
        EXPECT_EQ(cpublocked[1], 0);
        EXPECT_EQ(cpugoalsect[1], -1);
        EXPECT_EQ(cpugoalwall[1], -1);
        EXPECT_EQ(cpugoalsprite[1], -1);
        // free again: the count starts over
        playertab[1].vely = -(300 << 14);
        record_of(1, false);
        EXPECT_EQ(cpublocked[1], 0);
    }
}

// The faults of the arithmetic: a goal point exactly under the player (item
// or path), distances whose squares need more than 32 bits, and an approach
// speed far beyond what a record holds.
TEST(ComputerPlayers, GoalsUnderfootAndDistancesBeyond32Bits) {
    {
        SCOPED_TRACE("an item goal exactly where the player stands");
        start(arena_map_split, 2);
        place(1, 1000, 2048, 0);
        place(0, BX, BY, 1024);
        spritetab[first_transporter_in(padA)].lotag = 0;   // no way to the prey
        int16_t item = insert_actor_sprite((int16_t)sectA, 1000, 2048, 0, 21, 0, 32, 32, 0, 0, 0, -1, 0);
        reset_computer_players();
        cpugoalsprite[1] = item;
        cpugoalx[1] = 1000, cpugoaly[1] = 2048;
        made r = record_of(1, false);
        EXPECT_EQ(cpugoalsect[1], -1);
        EXPECT_EQ(cpugoalsprite[1], item);
        EXPECT_EQ(r.xvel, 0);
        EXPECT_EQ(r.yvel, 0);
        // taken: it is no goal any more (else the player would stand on its spot for ever)
        remove_sprite(item);
        record_of(1, false);
        EXPECT_NE(cpugoalsprite[1], item);
    }
    {
        SCOPED_TRACE("standing on the pad its path leads to");
        start(arena_map_split, 2);
        place(1, PADX, PADY, 0);
        place(0, BX, BY, 1024);
        made r = record_of(1);
        EXPECT_EQ(cpugoalsect[1], padB);
        EXPECT_EQ(r.xvel, 0);
        EXPECT_EQ(r.yvel, 0);
    }
    {
        // 40000 and 50000 away: 50000 squared wraps negative in 32 bits
        SCOPED_TRACE("the nearer of two far players is the prey");
        start([] {
            mapbuilder b;
            b.add_sector(mapbuilder::rect(-100000, -4096, 100000, 4096), 0, -16384);
            b.set_start(0, 0, -9728, 0);
            return b;
        }, 3);
        place(1, 10000, 0, 0);
        place(0, 60000, 0, 1024);
        place(2, -30000, 0, 0);
        made r = record_of(1);
        EXPECT_EQ(cpuenemy[1], 2);
        EXPECT_EQ(r.turn, -127);   // turning round toward it
    }
    {
        // 1 apart: the approach term is about -2,000,000, stored at the record's limit
        SCOPED_TRACE("a prey 1 unit away: backing off at full speed, never a wrapped speed");
        start(arena_map_split, 2);
        place(1, 1000, 1024, 0);
        place(0, 1001, 1024, 1024);
        made r = record_of(1);
        EXPECT_EQ(r.xvel, INT16_MIN);
        EXPECT_NE(r.buttons & CPU_KICK, 0u);
    }
}

// Playing: the computer player in A walks onto the pad and comes out in B,
// where its prey is.
TEST(ComputerPlayers, TheTransporterPathIsWalked) {
    start(arena_map_split, 2);
    place(1, 1000, 2048, 0);
    place(0, BX, BY, 1024);
    int reached = -1;
    for (int tic = 0; tic < 600 && reached < 0; tic++) {
        sim_run(1);
        if (playertab[1].cursector == sectB || playertab[1].cursector == padB) reached = tic;
    }
    EXPECT_GT(reached, 10) << "still at " << playertab[1].locx << "," << playertab[1].locy;
}

// Playing: a hurt computer player with first aid in its pack takes it.
TEST(ComputerPlayers, FirstAidIsTakenWhenHurt) {
    start(arena_map_split, 2);
    place(1, 1000, 2048, 0);
    place(0, BX, BY, 1024);
    playertab[1].firstaid = 30;
    playertab[1].lasthealth = 40;
    spritetab[playertab[1].spriteindex].extravalue = 40;
    sim_run(2);
    EXPECT_EQ(spritetab[playertab[1].spriteindex].extravalue, 70);
    EXPECT_EQ(playertab[1].firstaid, 0);
}

// A player who came back after a death is alive again for the game (its death
// roll cleared): its next death is scored as the first was, and computer
// players hunt it again.
TEST(ComputerPlayers, AComebackIsAliveAndItsNextDeathIsScored) {
    simsetup s;
    s.map = arena_map_split;
    s.players = 2;
    ASSERT_EQ(sim_start(s), 0) << simerror;
    inputrec open{};
    open.buttons = CPU_OPEN;
    sim_set_inputs([&](int, int p) { return p == 1 ? open : inputrec{}; });
    for (int death = 1; death <= 2; death++) {
        SCOPED_TRACE(death);
        spritetab[playertab[1].spriteindex].extravalue = 0;
        sim_run(1);
        EXPECT_NE(playertab[1].deathroll, 0);
        EXPECT_EQ(playertab[1].suicides, death);
        sim_run(40);   // the open key brings it back after its second of waiting
        EXPECT_EQ(spritetab[playertab[1].spriteindex].extravalue, maxplayerhealth);
        EXPECT_EQ(playertab[1].deathroll, 0);
    }
}

// The match: one scripted player and seven computer players on the demo's
// second level (the scenario of the world-hash comparison). They fight (frags
// are scored), nobody leaves the map, every record is in range, and the game
// recorded as a demo plays back tic for tic.
TEST(ComputerPlayers, AMatchOnTheSecondLevel) {
    simscript match;
    std::string err;
    ASSERT_EQ(sim_named_script("computer-match-level2", &match, &err), 0) << err;
    ASSERT_EQ(match.players, 8);
    ASSERT_EQ(match.computer, 1);
    ASSERT_EQ(sim_start(sim_setup_of(match)), 0) << simerror;
    sim_set_input_table(match.inputs);
    int outside = 0, badrecords = 0;
    for (int tic = 0; tic < match.tics; tic++) {
        sim_run(1);
        for (int p = 0; p < match.players; p++) {
            const inputrec& r = inputring[(inputringend[p] - 1) & (INPUTRINGSIZE - 1)][p];
            if (p > 0 && (r.turn < -127 || r.horizchange < -127 || (r.buttons & ~CPU_BUTTONS) ||
                          ((r.buttons >> CPU_WEAPONSHIFT) & 15) > 11))
                badrecords++;
            const playerrec& pl = playertab[p];
            const spriterec& sp = spritetab[pl.spriteindex];
            int16_t holder = pl.cursector;
            find_point_sector(pl.locx, pl.locy, &holder);
            if (!sector_in_map(pl.cursector) || !sector_in_map(holder) || !sector_in_map(sp.sector)) outside++;
        }
    }
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(badrecords, 0);
    int frags = 0, fragging = 0;
    for (int p = 1; p < match.players; p++) {
        frags += playertab[p].frags;
        fragging += playertab[p].frags > 0;
    }
    EXPECT_GE(frags, 20);
    EXPECT_GE(fragging, 4) << "most computer players score";

    // the same game again, recorded and played back: the playback ends where the game did
    struct where {
        int32_t x, y, z;
        int16_t angle, frags, health;
        bool operator==(const where&) const = default;
    };
    auto positions = [&] {
        std::vector<where> w;
        for (int p = 0; p < match.players; p++) {
            const playerrec& pl = playertab[p];
            w.push_back({pl.locx, pl.locy, pl.locz, pl.angle, pl.frags, spritetab[pl.spriteindex].extravalue});
        }
        return w;
    };
    const std::vector<where> played = positions();
    ASSERT_EQ(sim_run_script(match, nullptr), 0) << simerror;
    EXPECT_TRUE(positions() == played) << "the demo's playback ends elsewhere than the game it recorded";
}
