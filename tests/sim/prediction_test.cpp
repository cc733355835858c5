// Local prediction: for a table of input sequences over stairs, a slope, a
// wading pool and an underwater room, the predicted position of every tic
// equals the real tic's (predicted one tic and four tics ahead); a player
// pushed by another is caught by the tic runner's check and re-seeded.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "net/mmulti.h"
#include "player/player.h"
#include "shell/controls.h"
#include "shell/levelentry_shell.h"
#include "shell/pacing.h"
#include "sim/prediction.h"
#include "sim/ticrunner.h"
#include "sim_harness.h"
#include "world.h"

namespace {

// A room with two steps up and a slope to the east, a wading pool to the
// west and an underwater room to the south; the start in the middle, facing east.
mapbuilder prediction_map() {
    mapbuilder b;
    const mappoint room[] = {{0, 0},       {1024, 0},    {3072, 0}, {4096, 0}, {4096, 1024},
                             {4096, 3072}, {4096, 4096}, {0, 4096}, {0, 3072}, {0, 1024}};
    int r = b.add_sector(room, 0, -16384);
    b.add_sector(mapbuilder::rect(4096, 1024, 4608, 3072), -1024, -16384);
    b.add_sector(mapbuilder::rect(4608, 1024, 5120, 3072), -2048, -16384);
    int ramp = b.add_sector(mapbuilder::rect(5120, 1024, 7168, 3072), -2048, -20480);
    b.set_floor_slope(ramp, -128);
    int pool = b.add_sector(mapbuilder::rect(-2048, 1024, 0, 3072), 1024, -16384);
    b.sector(pool).lotag = 1;
    int under = b.add_sector(mapbuilder::rect(1024, -2048, 3072, 0), 4096, -16384);
    b.sector(under).lotag = 2;
    b.link_portals();
    b.set_start(2048, 2048, -8192, 0);
    for (int k = 3; k >= 1; k--) b.add_sprite(r, 2048 - 768 * k, 3584, -8192, 1405);
    return b;
}

inputrec rec(int xvel, int yvel, int turn, uint32_t buttons, int horiz = 0) {
    inputrec r{};
    r.xvel = (int16_t)xvel;
    r.yvel = (int16_t)yvel;
    r.turn = (int8_t)turn;
    r.buttons = buttons;
    r.horizchange = (int8_t)horiz;
    return r;
}

struct predcase {
    const char* name;
    int tics;
    std::function<inputrec(int)> input;   // the local player's record of each tic
};

const predcase cases[] = {
    {"walk east up the steps and the slope", 90, [](int) { return rec(2560, 0, 0, 0); }},
    {"strafe north and back", 80, [](int t) { return rec(0, t < 40 ? 2048 : -2048, 0, 0); }},
    {"turn while walking", 80, [](int t) { return rec(1500, 900, t % 20 < 10 ? 12 : -7, BIT_RUN); }},
    {"jump, hold, jump again", 90,
     [](int t) { return rec(t > 30 ? 1200 : 0, 0, 0, (t % 30 < 12) ? BIT_JUMP : 0); }},
    {"crouch and walk", 60, [](int t) { return rec(t > 10 ? 1600 : 0, 0, 0, t < 45 ? BIT_CROUCH : 0); }},
    {"look and aim", 60,
     [](int t) { return rec(0, 0, 0, t < 15 ? BIT_LOOK_UP : t < 30 ? BIT_LOOK_DOWN : t < 40 ? BIT_AIM_UP | BIT_RUN : t < 45 ? BIT_CENTER_VIEW : 0); }},
    {"wade into the pool", 80, [](int t) { return rec(-2560, 0, 0, t > 50 ? BIT_JUMP : 0); }},
    {"dive into the underwater room and swim", 120,
     [](int t) { return rec(0, -2560, 0, t > 60 && t < 90 ? BIT_CROUCH : t >= 90 ? BIT_JUMP : 0); }},
    {"fall off the step", 70, [](int t) { return rec(t < 30 ? 2560 : -2560, 0, 0, 0); }},
};

class Prediction : public ::testing::Test {
protected:
    void start() {
        simsetup s;
        s.map = prediction_map;
        s.players = 2;
        s.connected = 2;
        ASSERT_EQ(sim_start(s), 0) << simerror;
        reset_local_prediction();
        predictpos = inputringplay;
    }
    void TearDown() override { net_reset_single_player(); }
    static bool predicted_equals_real(int32_t tic) {
        const playerrec& me = playertab[myconnectindex];
        const int slot = tic & (PREDRINGSIZE - 1);
        return predringx[slot] == me.locx && predringy[slot] == me.locy && predringz[slot] == me.locz &&
               predringang[slot] == me.angle && predringhoriz[slot] == me.horizon;
    }
    // Stores the local record of each tic `lead` tics ahead of the tic run,
    // predicts it at once, then runs the tic and compares.
    static int run_case(const predcase& c, int lead, std::vector<int>* mismatches,
                        const std::function<void(int32_t)>& beforetic = {}) {
        auto store = [&](int p, int32_t t) {
            inputring[t & (INPUTRINGSIZE - 1)][p] = p == myconnectindex ? c.input(t) : inputrec{};
            inputringend[p] = t + 1;
        };
        for (int32_t t = 0; t < lead; t++) store(myconnectindex, t);
        while (predictpos < inputringend[myconnectindex]) predict_local_player_tic();
        for (int32_t t = 0; t < c.tics; t++) {
            store(myconnectindex, t + lead);
            for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p])
                if (p != myconnectindex) store(p, t);
            while (predictpos < inputringend[myconnectindex]) predict_local_player_tic();
            const int32_t tic = inputringplay;
            if (beforetic) beforetic(tic);
            run_game_tic();
            if (!predicted_equals_real(tic)) mismatches->push_back(tic);
        }
        return (int)mismatches->size();
    }
};

TEST_F(Prediction, PredictedTicsEqualTheRealTics) {
    for (int lead : {0, 4}) {
        for (const predcase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " lead " + std::to_string(lead));
            start();
            std::vector<int> mismatches;
            run_case(c, lead + 1, &mismatches);
            EXPECT_TRUE(mismatches.empty()) << "first mismatch at tic " << mismatches.front();
        }
    }
}

// The cases really go where they say: up the steps, into the water, under it.
TEST_F(Prediction, CasesReachTheirPlaces) {
    struct where {
        int index;
        int32_t lotag;
        int32_t minx, maxx;
    };
    const where expect[] = {{0, 0, 5120, 7168}, {6, 1, -2048, 0}, {7, 2, 1024, 3072}};
    for (const where& w : expect) {
        SCOPED_TRACE(cases[w.index].name);
        start();
        std::vector<int> m;
        run_case(cases[w.index], 1, &m);
        const playerrec& me = playertab[myconnectindex];
        ASSERT_TRUE(me.cursector >= 0);
        EXPECT_EQ(sectortab[me.cursector].lotag, w.lotag);
        EXPECT_GE(me.locx, w.minx);
        EXPECT_LE(me.locx, w.maxx);
    }
}

// Another player's sprite in the way changes the real tic but not the
// prediction made earlier: the tic runner finds the difference and predicts
// again from the real record.
TEST_F(Prediction, DisturbedPredictionIsReseeded) {
    start();
    const int16_t other = playertab[1].spriteindex;
    // four tics after the local player set off east, the other player steps
    // into its path: the tics predicted before did not know
    const predcase walk = {"walk into the other player", 40, [](int) { return rec(2560, 0, 0, 0); }};
    auto step_in = [&](int32_t tic) {
        if (tic != 8) return;
        const playerrec& me = playertab[myconnectindex];
        playertab[1].locx = me.locx + 600;
        playertab[1].locy = me.locy;
        move_sprite_to(other, playertab[1].locx, playertab[1].locy, spritetab[playertab[0].spriteindex].locz);
    };
    std::vector<int> mismatches;
    run_case(walk, 4, &mismatches, step_in);
    ASSERT_FALSE(mismatches.empty());   // the other player blocked the real walk
    EXPECT_GE(mismatches.front(), 8);
    // re-seeded from the real record, the later predictions hold again: only
    // the tics predicted before a change can miss
    EXPECT_LT(mismatches.size(), 8u);
    EXPECT_EQ(predictpos, inputringend[myconnectindex]);
    EXPECT_LT(playertab[myconnectindex].locx, playertab[1].locx);
}

}  // namespace
