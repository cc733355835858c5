// The program's end-to-end run: the real demo level at the default skill,
// player 0 steered from its start to the exit by input records computed each
// tic from its position toward the next waypoint of a short route, using the
// doors, the lift, the key card, the far door's switch and the exit button on
// the way. The level's enemies are in: whenever one that is awake stands in
// sight the player stops, turns to it and fires until it falls, then goes on.
// The level must end with the player's health left.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/spawn.h"
#include "geometry.h"
#include "collision/hitscan.h"
#include "demolevel.h"
#include "player/player.h"
#include "sectors/sectorops.h"
#include "shell/controls.h"
#include "sim_harness.h"
#include "tiles.h"
#include "world.h"

namespace {

using namespace demolevel;

constexpr int32_t RADIUS = 128;      // a waypoint is reached this near
constexpr int STUCK_TICS = 400;      // a step taking longer fails the run (fights not counted)
constexpr int FIGHT_TICS = 3000;     // all the fights of the run together
constexpr int32_t SIGHT = 10000;     // enemies farther away are left alone
constexpr int16_t EAST = 0, NORTH = 512, SOUTH = 1536;
constexpr int16_t NOFACE = -1;

int16_t sector_at(int32_t x, int32_t y) {
    int16_t s = -1;
    find_point_sector(x, y, &s);
    return s;
}

const playerrec& me() { return playertab[0]; }

// One step of the route: walk to (x, y); then, when `face` is given, turn to
// it, and when `use` is set press the use key once; the step ends when
// `done` holds (default: at once).
struct step {
    const char* name;
    int32_t x, y;
    int16_t face;
    bool use;
    std::function<bool()> done;
};

// The demo level's way from the start to the exit.
std::vector<step> demo_route() {
    const int16_t switchroom = sector_at(3072, -2560), floordoor = sector_at(FLOORDOOR_X + 128, -2560);
    const int16_t lift = sector_at(LIFT_X + 256, -2560), keydoor = sector_at(KEYDOOR_X + 128, -2560);
    const int16_t splitdoor = sector_at(SPLITDOOR_X + 128, -2560), fardoor = sector_at(FARDOOR_X + 128, -2560);
    const int16_t slider = sector_at(SLIDER_X + 64, -2560), swinger = sector_at(SWINGHINGE_X, -2560);
    auto open = [](int16_t s) { return sectortab[s].floorheight > sectortab[s].ceilheight; };
    // A moving panel is done when no effector of its sector still has a command.
    auto panel_still = [](int16_t s) {
        for (int i = sectlisthead[s]; i >= 0; i = sectlistnext[i])
            if (spritetab[i].status == STAT_EFFECTOR && actortab[i].actionpointer != 0) return false;
        return true;
    };
    auto panel_moved = [](int16_t s, int32_t x, int32_t y) {
        const wallrec& w = walltab[sectortab[s].firstwall];
        return w.locx != x || w.locy != y;
    };
    const int32_t sliderx = walltab[sectortab[slider].firstwall].locx;
    const int32_t slidery = walltab[sectortab[slider].firstwall].locy;
    const int32_t swingerx = walltab[sectortab[swinger].firstwall].locx;
    const int32_t swingery = walltab[sectortab[swinger].firstwall].locy;
    return {
        {"onto the hall's transporter pad", 3584, 512, NOFACE, false,
         [=] { return me().cursector == switchroom; }},
        {"off the pad, before the floor door", 3700, -2560, EAST, true,
         [=] { return sectortab[floordoor].floorheight == 0; }},
        {"onto the lift", LIFT_X + 256, -2560, EAST, true, [=] { return sectortab[lift].floorheight == UPPER; }},
        {"off the lift, to the key card", KEYCARD_X, KEYCARD_Y, NOFACE, false,
         [] { return (me().keycards & 1) != 0; }},
        {"to the far door's switch", FARSWITCH_X, -3700, SOUTH, true, [=] { return open(fardoor); }},
        {"to the card reader", KEYDOOR_X - 320, READER_Y, EAST, true,
         [=] { return sectortab[keydoor].ceilheight < UPPER - 8192; }},
        {"before the key-card door", KEYDOOR_X - 256, -2560, NOFACE, false, nullptr},
        {"through it, before the split door", SPLITDOOR_X - 300, -2560, EAST, true,
         [=] { return sectortab[splitdoor].floorheight == UPPER; }},
        {"through it, before the sliding door", SLIDER_X - 320, -2560, EAST, true,
         [=] { return panel_moved(slider, sliderx, slidery) && panel_still(slider); }},
        {"past the slid panel", SLIDER_X + 64, BAND_N - 256, NOFACE, false, nullptr},
        {"before the swinging door", SWINGHINGE_X - 320, -2560, EAST, true,
         [=] { return panel_moved(swinger, swingerx, swingery) && panel_still(swinger); }},
        {"past the swung panel", SWINGHINGE_X + 400, BAND_N - 400, NOFACE, false, nullptr},
        {"through the far door to the exit button", EXITROOM_END - 360, -2560, EAST, true,
         [] { return (me().modebits & MODE_LEVELENDED) != 0; }},
    };
}

// The input toward (x, y): full speed far away, slower near, in one of 32
// directions and in steps of 64, so that runs of equal records are long.
inputrec walk_toward(int32_t x, int32_t y) {
    inputrec r{};
    const double dx = x - me().locx, dy = y - me().locy, dist = std::sqrt(dx * dx + dy * dy);
    if (dist <= RADIUS) return r;
    const double speed = std::min(2560.0, std::max(512.0, std::floor(dist * 3 / 512) * 512));
    const double a = std::round(std::atan2(dy, dx) / (M_PI / 16)) * (M_PI / 16);
    r.xvel = (int16_t)(std::lround(speed * std::cos(a) / 64) * 64);
    r.yvel = (int16_t)(std::lround(speed * std::sin(a) / 64) * 64);
    return r;
}

// The turn toward an angle (the player tic doubles it); 0 when facing it.
int8_t turn_toward(int16_t face) {
    const int diff = ((face - me().angle + 1024) & 2047) - 1024;
    return (int8_t)std::clamp(diff / 2, -127, 127);
}

// The nearest awake enemy in sight of the player's eye, or -1.
int16_t nearest_threat() {
    int16_t best = -1;
    double bestd = SIGHT;
    for (int i : sim_status_sprites(STAT_ACTOR)) {
        const spriterec& e = spritetab[i];
        if (!sprite_is_enemy(e) || e.extravalue <= 0 || (e.cstat & SPRITE_INVISIBLE)) continue;
        const double d = std::hypot((double)e.locx - me().locx, (double)e.locy - me().locy);
        if (d >= bestd) continue;
        if (!line_of_sight(me().locx, me().locy, me().locz, me().cursector, e.locx, e.locy, e.locz - 2048, e.sector))
            continue;
        best = (int16_t)i;
        bestd = d;
    }
    return best;
}

// The pitch (horizon) whose level shot passes through the middle of the
// sprite: a shot without a target climbs (104 - horizon) x 32 per 256 ahead.
int32_t horizon_toward(const spriterec& e) {
    const double d = std::max(256.0, std::hypot((double)e.locx - me().locx, (double)e.locy - me().locy));
    const double mid = e.locz - (double)tileheight[e.tile] * e.yscale * 2;
    const double eye = (double)me().locz + me().bobheight + 1024;
    return std::clamp((int32_t)std::lround(104 - (mid - eye) * 8 / d), -90, 290);
}

// The record of one tic of a fight: stand, turn and pitch the view to the
// enemy, fire every other tic while facing it.
inputrec fight(int16_t enemy, int tic) {
    inputrec r{};
    const spriterec& e = spritetab[enemy];
    const int16_t face = (int16_t)(vector_angle(e.locx - me().locx, e.locy - me().locy) & 2047);
    r.turn = turn_toward(face);
    const int32_t pitch = horizon_toward(e);
    if (me().horizon < pitch - 6) r.buttons |= BIT_AIM_UP;
    else if (me().horizon > pitch + 6) r.buttons |= BIT_AIM_DOWN;
    const int diff = ((face - me().angle + 1024) & 2047) - 1024;
    if (std::abs(diff) < 32 && (tic & 1) == 0) r.buttons |= BIT_FIRE;
    return r;
}

int health() { return spritetab[me().spriteindex].extravalue; }

std::string where() {
    char text[96];
    snprintf(text, sizeof text, "player at (%d, %d, %d) in sector %d", me().locx, me().locy, me().locz,
             me().cursector);
    return text;
}

// The scenario lines (see sim_harness.h) of player 0's records.
std::string as_scenario(const std::vector<inputrec>& records) {
    std::string out = "scenario demo-playthrough\nmap demo\n";
    char line[96];
    for (size_t k = 0; k < records.size();) {
        size_t n = 1;
        const inputrec& r = records[k];
        while (k + n < records.size() && memcmp(&records[k + n], &r, sizeof r) == 0) n++;
        snprintf(line, sizeof line, "input 0 %zu %d %d %d %d 0x%x\n", n, r.turn, r.horizchange, r.xvel, r.yvel,
                 r.buttons);
        out += line;
        k += n;
    }
    snprintf(line, sizeof line, "tics %zu\nend\n", records.size());
    return out + line;
}

}  // namespace

TEST(Playthrough, DemoLevelFromStartToExit) {
    simsetup s;   // the default skill, enemies in
    ASSERT_EQ(sim_start(s), 0) << simerror;
    const bool tell = getenv("VASK_PRINT_PLAYTHROUGH") != nullptr;
    int fighttics = 0, kills = 0;
    const std::vector<step> route = demo_route();
    std::vector<inputrec> records;
    inputrec next{};
    sim_set_inputs([&](int, int) { return next; });

    for (const step& st : route) {
        enum { WALK, TURN, PRESS, RELEASE, WAIT } phase = WALK;
        int tics = 0;
        for (;;) {
            ASSERT_LT(tics, STUCK_TICS) << "stuck at the step \"" << st.name << "\" (toward " << st.x << ", "
                                        << st.y << "): " << where();
            ASSERT_GT(health(), 0) << "dead at the step \"" << st.name << "\": " << where();
            next = inputrec{};
            if (const int16_t enemy = nearest_threat(); enemy >= 0) {
                ASSERT_LT(fighttics, FIGHT_TICS) << "the fights take too long: " << where();
                if (tell && fighttics % 50 == 0)
                    fprintf(stderr, "tic %d: fighting tile %d (health %d) at the step \"%s\", health %d, ammo %d\n",
                            sim_tic(), spritetab[enemy].tile, spritetab[enemy].extravalue, st.name, health(),
                            me().ammo[1]);
                next = fight(enemy, fighttics++);
                records.push_back(next);
                sim_run(1);
                if (spritetab[enemy].status != STAT_ACTOR || spritetab[enemy].extravalue <= 0) kills++;
                continue;
            }
            if (!st.use && st.done && st.done()) break;   // reached by other means (a transporter, a pick-up)
            if (phase == WALK) {
                next = walk_toward(st.x, st.y);
                if (next.xvel == 0 && next.yvel == 0 && me().velx == 0 && me().vely == 0)
                    phase = st.face != NOFACE ? TURN : WAIT;
                else if (next.xvel == 0 && next.yvel == 0 && st.face == NOFACE)
                    phase = WAIT;   // a passing point: no need to stand still
            }
            if (me().horizon != 100) next.buttons |= BIT_CENTER_VIEW;   // level again after a fight
            if (phase == TURN) {
                next.turn = turn_toward(st.face);
                if (next.turn == 0) phase = st.use ? PRESS : WAIT;
            }
            if (phase == PRESS) {
                next.buttons = BIT_OPEN;
                phase = RELEASE;
            } else if (phase == RELEASE) {
                phase = WAIT;
            } else if (phase == WAIT && (!st.done || st.done())) {
                break;
            }
            records.push_back(next);
            sim_run(1);
            tics++;
        }
    }
    EXPECT_NE(me().modebits & MODE_LEVELENDED, 0);
    EXPECT_GT(health(), 0);
    EXPECT_GE(kills, 1) << "the route met no enemy";
    if (tell) {
        fprintf(stderr, "the exit at tic %d: health %d, ammo %d, %d tics of fighting\n", sim_tic(), health(),
                me().ammo[1], fighttics);
        printf("%s", as_scenario(records).c_str());
    }

    // Behind the player the doors with closers have shut again by themselves
    // (the far door's closer waits longer than this).
    next = inputrec{};
    sim_run(400);
    for (int32_t x : {FLOORDOOR_X + 128, SPLITDOOR_X + 128}) {
        const sectorrec& door = sectortab[sector_at(x, -2560)];
        EXPECT_EQ(door.floorheight, door.ceilheight) << "the door at x " << x << " is still open";
    }
    const sectorrec& panel = sectortab[sector_at(SWINGHINGE_X, -2560)];
    EXPECT_EQ(walltab[panel.firstwall].locx, SWINGHINGE_X - 64) << "the swinging door is still open";
    EXPECT_EQ(walltab[panel.firstwall].locy, BAND_S + 96);
}

// The demo script's player: a hit costs health, a dead player waits a second
// for the open key, and then (alone) the level starts again.
TEST(Playthrough, ADownedPlayerStartsTheLevelAgainOnTheOpenKey) {
    simsetup s;
    ASSERT_EQ(sim_start(s), 0) << simerror;
    inputrec next{};
    sim_set_inputs([&](int, int) { return next; });
    sim_run(2);
    actortab[me().spriteindex].pendingdamage = 20;   // a hit from somewhere
    actortab[me().spriteindex].hittile = 2595;
    sim_run(1);
    EXPECT_EQ(health(), 80);
    spritetab[me().spriteindex].extravalue = 0;   // down
    sim_run(1);
    EXPECT_EQ(me().quotenumber, 135);
    next.buttons = BIT_OPEN;   // held at once: too soon
    sim_run(10);
    EXPECT_EQ(me().modebits & MODE_RESTART, 0);
    next.buttons = 0;
    sim_run(30);
    next.buttons = BIT_OPEN;
    sim_run(1);
    EXPECT_NE(me().modebits & MODE_RESTART, 0);
}

// The route's record in the scenario file (replayed by both builds for the
// world-hash comparison) still ends the level: when the level or the game
// changes the way, the record is written again from the steered run.
TEST(Playthrough, TheScenarioFilesRecordStillReachesTheExit) {
    simscript route;
    std::string err;
    ASSERT_EQ(sim_named_script("demo-playthrough", &route, &err), 0) << err;
    ASSERT_EQ(sim_run_script(route, nullptr), 0) << simerror;
    EXPECT_NE(me().modebits & MODE_LEVELENDED, 0)
        << "the recorded route no longer reaches the exit (" << where()
        << "); run playthrough_test with VASK_PRINT_PLAYTHROUGH=1 and put its scenario in the file";
}
