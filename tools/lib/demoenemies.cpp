// The demo's enemies (see demoenemies.h): their script, their places in the
// demo map and their pictures. Used by the demo data builders.
#include "demoenemies.h"

#include <cmath>
#include <cstdlib>

#include "palwriter.h"

using namespace demoenemies;

namespace {
constexpr uint8_t CLEAR = DEMO_TRANSPARENT;

const char* const enemiescon = R"(// The game's enemy tiles in the demo level. Each sleeps until it sees the
// player (the game wakes it), walks at him, strikes when close, rushes when
// hurt and falls apart once hurt enough. The flyer and the clinger need no
// script: the game runs them itself.

action ABRUTE 0 1 1 1 8
move MBRUTEWALK 160 0
move MBRUTERUSH 260 0
move MBRUTESTOP
ai AIBRUTESEEK ABRUTE MBRUTEWALK FACEPLAYERSLOW GETH SEEKPLAYER
ai AIBRUTERUSH ABRUTE MBRUTERUSH FACEPLAYER GETH SEEKPLAYER
ai AIBRUTESTRIKE ABRUTE MBRUTESTOP FACEPLAYER

state sbrutehit
  ifdead
  {
    sound SND_THUD
    addkills 1
    debris 2390 6
    killit
  }
  else
  {
    sound SND_GROWL
    ai AIBRUTERUSH
  }
ends

state sbrute
  fall
  ifai 0 ai AIBRUTESEEK
  ifhitweapon state sbrutehit
  else ifai AIBRUTESEEK
  {
    ifpdistl 1100 ai AIBRUTESTRIKE
  }
  else ifai AIBRUTERUSH
  {
    ifpdistl 1100 ai AIBRUTESTRIKE
  }
  else ifai AIBRUTESTRIKE
  {
    ifpdistg 1500 ai AIBRUTESEEK
    else ifcount 24
    {
      sound SND_THUD
      addphealth -6
      palfrom 24 48 0 0
      resetcount
    }
  }
ends

actor 1680 40 ABRUTE state sbrute enda
actor 1820 80 ABRUTE state sbrute enda
actor 2000 25 ABRUTE state sbrute enda
)";

// The flyer: a saucer with a dome and a row of lights.
art_tile flyer() {
    return make_tile(64, 40, [](int32_t x, int32_t y) -> uint8_t {
        double dx = x - 31.5, dy = y - 24.0;
        if (dy < 0 && dx * dx + dy * dy * 4 < 300) return demo_colour(RAMP_CYAN, 9 + (int)(-dy) / 4);
        double r = dx * dx / 1000.0 + dy * dy / 40.0;
        if (r < 1.0) return std::abs(dy) < 1.5 && (x / 6) % 2 == 0 ? demo_colour(RAMP_GOLD, 15)
                                                                    : demo_colour(RAMP_STEEL, 12 - (int)(r * 6));
        return CLEAR;
    });
}

// The clinger in frame k: a flat many-legged thing; frames 1 and 4 draw the
// legs in, 2 and 5 to 7 open its jaws.
art_tile clinger(int k) {
    return make_tile(32, 24, [k](int32_t x, int32_t y) -> uint8_t {
        double dx = x - 15.5, dy = y - 12.0;
        double body = dx * dx / 120.0 + dy * dy / 40.0;
        bool jaws = (k == 2 || k >= 5) && y < 6 && std::abs(dx) < 4 && std::abs(dx) > 1;
        if (jaws) return demo_colour(RAMP_GREY, 15);
        if (body < 1.0) return demo_colour(k == 2 ? RAMP_CYAN : RAMP_GRASS, 13 - (int)(body * 6));
        bool legs = k != 1 && k != 4 && (x % 6 == 2) && std::abs(dy) < 10;
        return legs ? demo_colour(RAMP_GRASS, 4) : CLEAR;
    });
}

art_tile glowing_ball(int size, int ramp) {
    return make_tile(size, size, [size, ramp](int32_t x, int32_t y) -> uint8_t {
        double c = (size - 1) / 2.0, dx = x - c, dy = y - c, r = std::sqrt(dx * dx + dy * dy);
        return r < c ? demo_colour(ramp, 15 - (int)(r * 10 / c)) : CLEAR;
    });
}

art_tile shard(int ramp, int k) {
    return make_tile(8, 8, [ramp, k](int32_t x, int32_t y) -> uint8_t {
        bool in = (k & 1) ? x + y < 10 : std::abs(x - 4) + std::abs(y - 4) < 4;
        return in ? demo_colour(ramp, 6 + (x + y + k) % 8) : CLEAR;
    });
}

// The walking enemy's shape (as the demo level draws its brutes), in another ramp.
art_tile small_brute() {
    return make_tile(40, 48, [](int32_t x, int32_t y) -> uint8_t {
        double dx = x - 19.5, dy = y - 28.0;
        double r = std::sqrt(dx * dx * 0.8 + dy * dy * 0.6);
        if (y > 14 && y < 19 && (std::abs(dx - 5) < 2 || std::abs(dx + 5) < 2)) return demo_colour(RAMP_RED, 15);
        if (r < 17) return demo_colour(RAMP_OLIVE, 12 - (int)(r / 3));
        if (y > 42 && std::abs(std::abs(dx) - 8) < 3) return demo_colour(RAMP_OLIVE, 5);
        return CLEAR;
    });
}

void put_missing(art_set& set, int32_t tile, const art_tile& t) {
    if (!set.tiles.count(tile)) set.tiles[tile] = t;
}

}  // namespace

std::string demo_enemies_script() { return enemiescon; }

void add_demo_enemies(mapbuilder& b) {
    // (The flyer is drawn but not placed: bullets fly level, so a flyer
    // above the eye could not be hit on the way to the exit.)
    // the clinger waits in the sloped room east of the corridor
    const int slope = b.find_sector(8192, 1024);
    if (slope >= 0) {
        int c = b.add_sprite(slope, 8192, 1024, -1024, CLINGER);
        b.sprite(c).xscale = 40;
        b.sprite(c).yscale = 16;
        b.sprite(c).angle = 1024;
    }
}

void tools_write_demo_enemy_art(art_set& set) {
    put_missing(set, FLYER, flyer());
    for (int k = 0; k < 8; k++) put_missing(set, CLINGER + k, clinger(k));
    put_missing(set, SMALL, small_brute());
    put_missing(set, 1625, glowing_ball(12, RAMP_ORANGE));   // the flyer's shot
    put_missing(set, 1890, glowing_ball(32, RAMP_GOLD));     // a blast
    for (int k = 0; k < 16; k++) put_missing(set, 2390 + k, shard(k & 1 ? RAMP_STEEL : RAMP_GREY, k));
    for (int k = 0; k < 4; k++) put_missing(set, 2408 + k, shard(RAMP_GRASS, k));
    for (int k = 0; k < 3; k++) put_missing(set, 1031 + k, shard(RAMP_CYAN, k));   // glass
}
