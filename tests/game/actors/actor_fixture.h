// Shared set-up of the actor library and movement tests: math tables in
// memory, generated maps loaded into the world, sprites created with a fresh
// actor record the way spawning makes them, a player, and recorders for the
// entry points into modules still to come.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "actors/actor.h"
#include "actors/actor_hooks.h"
#include "actors/actor_move.h"
#include "collision/clipmove.h"
#include "geometry.h"
#include "mapbuild.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "shell/gameoptions.h"
#include "tables.h"
#include "testtables.h"
#include "tiles.h"
#include "world.h"

namespace actor_test {

// The generator's state after n draws from `state`.
inline uint32_t lcg_after(uint32_t state, int n) {
    for (int i = 0; i < n; i++) state = state * 27584621u + 1u;
    return state;
}
// The next n random values from `state`, as engine_random gives them.
inline std::vector<int32_t> draws(uint32_t state, int n) {
    std::vector<int32_t> v;
    for (int i = 0; i < n; i++) {
        state = state * 27584621u + 1u;
        v.push_back((int32_t)(state >> 16));
    }
    return v;
}

// What the entry points into later modules were asked to do.
struct hookcalls {
    std::vector<int32_t> sounds;                           // at a sprite, or 10000 + n global
};
inline hookcalls calls;

inline void install_recorders() {
    calls = hookcalls{};
    hook_emit_sound_at_sprite = [](int32_t n, int16_t) {
        calls.sounds.push_back(n);
        return 1;
    };
    hook_emit_sound_global = [](int32_t n) {
        calls.sounds.push_back(10000 + n);
        return 1;
    };
    hook_emit_sound_from = [](int32_t n, int16_t, int32_t, int32_t, int32_t) {
        calls.sounds.push_back(n);
        return 1;
    };
}

class ActorWorld : public ::testing::Test {
protected:
    void SetUp() override {
        fill_math_tables_from_generator();
        for (int t = 0; t < MAXTILES; t++) tilewidth[t] = tileheight[t] = 0, tileanim[t] = 0;
        memset(actortab, 0, sizeof actortab);
        memset(playertab, 0, sizeof playertab);
        memset(tileactortype, 0, sizeof tileactortype);
        memset(scriptcode, 0, sizeof scriptcode);
        reset_script_data();
        net_reset_single_player();
        interp_reset();
        reset_body_ring();
        gameoptions.skill = 1;
        gameoptions.gameplayercount = 1;
        gameoptions.matchmode = 0;
        gameoptions.friendlyfire = 0;
        invulnerable = 0;
        gamerandstate = 12345;
        install_recorders();
    }
    void TearDown() override { reset_actor_hooks(); }

    // Loads the built map; fails the test when the loader refuses it.
    void load(const mapbuilder& b) { ASSERT_EQ(b.load_into_world(), 0) << maploaderror; }

    // A sprite with a fresh actor record, as spawning makes one: previous
    // position its own, no hit pending, floor and ceiling of its sector.
    int16_t add(int sector, int32_t x, int32_t y, int32_t z, int16_t tile, int status) {
        int s = alloc_sprite_in_status(status);
        EXPECT_GE(s, 0);
        alloc_sprite_in_sector(sector);
        spriterec& spr = spritetab[s];
        spr = spriterec{};
        spr.sector = (int16_t)sector;
        spr.status = (int16_t)status;
        spr.locx = x, spr.locy = y, spr.locz = z;
        spr.tile = tile;
        spr.xscale = spr.yscale = 32;
        spr.clipdist = 32;
        spr.parent = -1;
        actorrec& a = actortab[s];
        a = actorrec{};
        a.pendingdamage = -1;
        a.homesector = -1;
        a.hitby = -1;
        a.prevx = x, a.prevy = y, a.prevz = z;
        a.floorheight = sectortab[sector].floorheight;
        a.ceilheight = sectortab[sector].ceilheight;
        return (int16_t)s;
    }

    // Player 0 standing at (x, y) with its sprite.
    int16_t add_player(int sector, int32_t x, int32_t y, int32_t z) {
        int16_t s = add(sector, x, y, z, 1405, 10);
        spritetab[s].vely = 0;
        spritetab[s].extravalue = 100;
        playerrec& p = playertab[0];
        p.spriteindex = s;
        p.locx = x, p.locy = y, p.locz = z;
        p.prevx = x, p.prevy = y, p.prevz = z;
        p.cursector = (int16_t)sector;
        p.camerasprite = -1;
        p.holosprite = -1;
        p.stomptarget = -1;
        return s;
    }

    // A move record of the given speeds at script address 1.
    static int32_t set_move(int32_t speed, int32_t vspeed) {
        scriptcode[0] = 16;
        scriptcode[1] = speed;
        scriptcode[2] = vspeed;
        return 1;
    }
};

}  // namespace actor_test
