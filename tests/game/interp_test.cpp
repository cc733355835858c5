// The interpreter core: control flow (ifs, else, blocks, state calls, break,
// killit), words that are no command, action timing across many tics, the
// sleep rules, deletion inside a pass with the sprite lists checked after
// every tic, and compiled code or stored actor fields that point outside the
// code.
#include <gtest/gtest.h>

#include "game/interp_fixture.h"
#include "script/interp_local.h"
#include "script/script_keywords.h"

using namespace interptest;

namespace {

// Sprites first go into the map builder b, then load() fills the live tables the interpreter works
// on. A test that loops over cases rebuilds b and w itself, because add_sprite keeps adding to the
// same builder.
class Interp : public InterpTest {
protected:
    // One actor of `tile` in the room centre, loaded with a player.
    int one_actor(int16_t tile, int16_t status = 1) {
        // The sprite must be in the builder before load() runs. The returned number is used
        // directly as the index into spritetab and actortab afterwards, so builder number and
        // table slot have to agree.
        int s = b.add_sprite(w.room, 2048, 2048, 0, tile, status);
        load(add_player());
        return s;
    }
    // Both fields must hold their end values, since a sprite hangs on a status list and on a
    // sector list. Having left one of the two does not count as deleted.
    bool deleted(int s) const { return spritetab[s].status == MAXSTATUS && spritetab[s].sector == MAXSECTORS; }
};

// One script with its expected outcome. Control flow is observed through the debug numbers, so a
// wrong jump shows as a number too many, too few or out of order.
struct flowcase {
    const char* name;
    const char* script;   // the actor is tile 3000
    // Compared whole with debug_values(), so order and repeats matter: {1, 2, 3, 2, 4} demands
    // that the inner state ran twice.
    std::vector<long> trace;
    bool deleted;
};

// ifrnd 255 serves as a condition that holds and ifrnd -1 as one that fails, so both branches can
// be forced without preparing the random state.
TEST_F(Interp, ControlFlowRunsTheRightStatements) {
    // Trace of "nested if, inner else": the outer test holds, the inner one fails and jumps to
    // debug 2, the second else skips debug 3, and debug 4 follows, giving {2, 4}. A break leaves
    // one level of call: in a state it resumes the caller, in the actor it ends the run, and the
    // blocks around it do not count as levels.
    const flowcase cases[] = {
        {"sequence", "actor 3000 debug 1 debug 2 enda", {1, 2}, false},
        {"if true, else skipped", "actor 3000 ifrnd 255 debug 1 else debug 2 debug 3 enda", {1, 3}, false},
        {"if false takes else", "actor 3000 ifrnd -1 debug 1 else debug 2 debug 3 enda", {2, 3}, false},
        {"if false without else", "actor 3000 ifrnd -1 debug 1 debug 3 enda", {3}, false},
        {"nested if, inner else", "actor 3000 ifrnd 255 ifrnd -1 debug 1 else debug 2 else debug 3 debug 4 enda",
         {2, 4}, false},
        // an else belongs to the if whose jump lands on it: here the outer one
        {"else after a nested if", "actor 3000 ifrnd -1 ifrnd 255 debug 1 else debug 2 else debug 3 debug 4 enda",
         {2, 4}, false},
        {"block as then-statement", "actor 3000 ifrnd 255 { debug 1 debug 2 } else debug 3 debug 4 enda",
         {1, 2, 4}, false},
        {"block as else-statement", "actor 3000 ifrnd -1 debug 1 else { debug 2 debug 3 } debug 4 enda",
         {2, 3, 4}, false},
        {"break ends the run", "actor 3000 debug 1 break debug 2 enda", {1}, false},
        {"break in blocks ends the run", "actor 3000 { debug 1 { debug 2 break debug 3 } debug 4 } debug 5 enda",
         {1, 2}, false},
        {"break in a block in a state returns from the state",
         "state s1 debug 1 ifrnd 255 { debug 2 break debug 3 } debug 4 ends\n"
         "actor 3000 state s1 debug 5 enda",
         {1, 2, 5}, false},
        {"state calls nest and return",
         "state inner debug 2 ends\nstate outer debug 1 state inner debug 3 ends\n"
         "actor 3000 state outer state inner debug 4 enda",
         {1, 2, 3, 2, 4}, false},
        {"killit in a state called from a block ends everything",
         "state inner debug 2 killit debug 3 ends\nstate outer { debug 1 state inner debug 4 } debug 5 ends\n"
         "actor 3000 state outer debug 6 enda",
         {1, 2}, true},
        {"killit as then-statement", "actor 3000 ifrnd 255 killit debug 1 enda", {}, true},
        {"killit skipped by a false if", "actor 3000 ifrnd -1 killit debug 1 enda", {1}, false},
        {"only enda", "actor 3000 enda", {}, false},
    };
    for (const flowcase& c : cases) {
        SCOPED_TRACE(c.name);
        // The world is built anew for each case, or the actors of earlier cases would still be in
        // the map that load() takes over.
        b = mapbuilder();
        w = build_probe_world(b);
        compile(c.script);
        int s = one_actor(3000);
        run_actor_script(s, 0, 5000);
        EXPECT_EQ(debug_values(), c.trace);
        EXPECT_EQ(deleted(s), c.deleted);
        EXPECT_EQ(check_sprite_lists(), 0);
        // Traces are compared whole, so the numbers logged by one case must not reach the next.
        logged.clear();
    }
}

// Each word is patched into compiled code in place of a nullop. The expected reaction is the same
// for all of them: what came before has run, nothing after it runs, and the actor is gone.
TEST_F(Interp, AWordThatIsNoCommandDeletesTheActor) {
    // compile-time keywords, numbers outside the table and negative numbers
    for (int32_t word : std::initializer_list<int32_t>{OP_DEFINELEVELNAME, OP_ACTOR, OP_DEFINE, OP_COMMENT, OP_BLOCKCOMMENT, OP_MUSIC, OP_INCLUDE,
                         OP_DEFINESOUND, OP_GAMESTARTUP, OP_BETANAME, OP_DEFINEQUOTE, OP_USERACTOR,
                         OP_DEFINEVOLUMENAME, OP_DEFINESKILLNAME, 112, 1000, -1, INT32_MIN}) {
        SCOPED_TRACE(word);
        b = mapbuilder();
        w = build_probe_world(b);
        compile("actor 3000 debug 1 nullop debug 2 enda");
        // The first instruction follows the actor's header. debug and its number take two words,
        // so the nullop sits at offset 2; the assertion below confirms this before the word is
        // overwritten.
        int32_t at = tileactorentry[3000] + ACTORHEADERWORDS + 2;
        ASSERT_EQ(scriptcode[at], OP_NULLOP);
        scriptcode[at] = word;
        int s = one_actor(3000);
        // A sprite at rest would keep its x in any case, so it gets a speed to make the position
        // check below mean something.
        spritetab[s].velx = 400;
        spritetab[s].hitag = 0;
        int32_t x = spritetab[s].locx;
        run_actor_script(s, 0, 5000);
        EXPECT_EQ(debug_values(), std::vector<long>{1});
        EXPECT_TRUE(deleted(s));
        EXPECT_EQ(spritetab[s].locx, x);   // deleted before it could move
        logged.clear();
    }
}

TEST_F(Interp, KillitDeletesBeforeTheActorMoves) {
    // The actor starts with a move of speed 400, so a movement step made before or after the
    // killit would show in its position.
    compile("move MFAST 400 0\nactor 3000 0 0 MFAST 2 ifrnd 255 killit enda");
    int s = one_actor(3000);
    int32_t x = spritetab[s].locx, y = spritetab[s].locy;
    // The player points at this very sprite. Slots are reused, so a number kept after the deletion
    // could later name a different sprite.
    playertab[0].stomptarget = (int16_t)s;
    run_actor_script(s, 0, 5000);
    EXPECT_TRUE(deleted(s));
    EXPECT_EQ(spritetab[s].locx, x);
    EXPECT_EQ(spritetab[s].locy, y);
    EXPECT_EQ(playertab[0].stomptarget, -1);   // a deleted stomp target is forgotten
    EXPECT_EQ(check_sprite_lists(), 0);
}

// Two sprites differ in kind: tile 3000 is a useractor of type 1, an enemy, and tile 3001 a plain
// actor. Both are removed, yet the kill count rises by 1, not 2.
TEST_F(Interp, ASpriteInNoSectorIsRemovedAndAnEnemyCountsAsKilled) {
    compile("useractor 1 3000 10 debug 1 enda\nactor 3001 debug 2 enda");
    int enemy = b.add_sprite(w.room, 1024, 1024, 0, 3000, 1);
    int thing = b.add_sprite(w.room, 3072, 1024, 0, 3001, 1);
    load(add_player());
    // only a damaged stored record can hold such a field: the sprite still
    // leaves its status list, so no pass meets it again
    spritetab[enemy].sector = MAXSECTORS + 5;
    // The two values cover both sides of the range, one above MAXSECTORS and one below 0. They are
    // written after load(), which therefore works from valid sectors.
    spritetab[thing].sector = -3;
    run_actor_script(enemy, 0, 5000);
    run_actor_script(thing, 0, 5000);
    EXPECT_EQ(playertab[0].kills, 1);
    EXPECT_TRUE(debug_values().empty());   // removed before any statement ran
    // Here the status alone is tested. deleted() would also ask for sector MAXSECTORS, a field
    // this test has spoilt by hand.
    EXPECT_EQ(spritetab[enemy].status, MAXSTATUS);
    EXPECT_EQ(spritetab[thing].status, MAXSTATUS);
}

// The script belongs to tile 3000 and the sprite is tile 3001. A sleep timer of 1 would send a
// plain actor to the dormant list at once, so an unchanged record shows that the sleep rules were
// not applied either.
TEST_F(Interp, ATileWithoutActorIsLeftAlone) {
    compile("actor 3000 debug 1 enda");
    int s = one_actor(3001);
    spritetab[s].velx = 300;
    spritetab[s].hitag = 2;
    actortab[s].sleeptimer = 1;
    // The copy is taken after the fields are set. Comparing whole records catches a change in
    // fields that this test does not name.
    spriterec before = spritetab[s];
    run_actor_script(s, 0, 5000);
    EXPECT_EQ(memcmp(&before, &spritetab[s], sizeof before), 0);
    EXPECT_EQ(actortab[s].counter, 0);   // no movement step either
}

// ---- action timing ----

struct timingcase {
    const char* name;
    // These go into the action statement in this order, with start frame 0 and view type 1 held
    // fixed around them.
    int32_t frames, increment, delay;
    std::vector<int32_t> frame;   // actionframe after each tic
    std::vector<int32_t> count;   // actioncount after each tic
    std::vector<int16_t> lotag;   // the frame tic counter after each tic
};

// The three lists describe one run together: lotag collects time, a step moves frame and count,
// and the count goes on when the frame wraps.
TEST_F(Interp, ActionTimingAcrossTics) {
    // lotag gains 4 a tic, and the tic that takes it past the delay sets it back to 0 and makes a
    // step. With delay 8 it reads 4, 8, and then 12 is past 8, so it becomes 0 and the frame 1.
    // The third step would give frame 3, which equals 3 x 1, so the frame wraps to 0 while the
    // count reaches 3. With delay 0 the first 4 is already past, hence a step every tic.
    const timingcase cases[] = {
        {"delay 8: a step every third tic, wraps after 3 frames", 3, 1, 8,
         {0, 0, 1, 1, 1, 2, 2, 2, 0, 0, 0, 1}, {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4},
         {4, 8, 0, 4, 8, 0, 4, 8, 0, 4, 8, 0}},
        {"negative increment counts down and wraps at |frames x increment|", 3, -1, 0,
         {-1, -2, 0, -1, -2, 0, -1, -2, 0, -1, -2, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"increment 2 over 2 frames", 2, 2, 4, {0, 2, 2, 0, 0, 2, 2, 0, 0, 2, 2, 0},
         {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6}, {4, 0, 4, 0, 4, 0, 4, 0, 4, 0, 4, 0}},
        {"no frames: the frame stays 0 while the count runs", 0, 1, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"negative delay steps every tic", 4, 1, -5, {1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"increment 0 never advances the frame", 5, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const timingcase& c : cases) {
        SCOPED_TRACE(c.name);
        b = mapbuilder();
        w = build_probe_world(b);
        char text[200];
        snprintf(text, sizeof text, "action ANIM 0 %d 1 %d %d\nactor 3000 0 ANIM enda", (int)c.frames,
                 (int)c.increment, (int)c.delay);
        compile(text);
        int s = one_actor(3000);
        std::vector<int32_t> frame, count;
        std::vector<int16_t> lotag;
        // The length of the frame list sets the number of tics. The other two lists must be
        // equally long, because whole vectors are compared at the end.
        for (size_t t = 0; t < c.frame.size(); t++) {
            run_actor_script(s, 0, 5000);
            frame.push_back(actortab[s].actionframe);
            count.push_back(actortab[s].actioncount);
            lotag.push_back(spritetab[s].lotag);
        }
        EXPECT_EQ(frame, c.frame);
        EXPECT_EQ(count, c.count);
        EXPECT_EQ(lotag, c.lotag);
    }
}

// The frame step comes before the statements of the same tic. On tic 2 the count reaches 2, the
// condition holds, and A2 resets frame and count, so both are recorded as 0. On tic 4 the count is
// 2 again, but ifaction A1 now fails and A2 runs on.
TEST_F(Interp, ActionCommandsRestartTheAnimation) {
    // after two frame steps the actor switches to its second action, once
    compile("action A1 0 4 1 1 0\naction A2 10 2 1 1 0\n"
            "actor 3000 0 A1 ifaction A1 ifactioncount 2 action A2 enda");
    int s = one_actor(3000);
    // An action label's value is the address of its record, the same number that actionpointer
    // holds. It can be looked up once the script is compiled.
    int32_t a2 = labelvalues[find_script_label("A2")];
    std::vector<int32_t> frames, counts;
    for (int t = 0; t < 5; t++) {
        run_actor_script(s, 0, 5000);
        frames.push_back(actortab[s].actionframe);
        counts.push_back(actortab[s].actioncount);
    }
    EXPECT_EQ(actortab[s].actionpointer, a2);
    // A2 has two frames: after the reset it shows 1, wraps to 0 at 2, and shows 1 again, while the
    // count climbs to 3.
    EXPECT_EQ(frames, (std::vector<int32_t>{1, 0, 1, 0, 1}));
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 0, 1, 2, 3}));
}

TEST_F(Interp, NoActionLeavesTheFrameCounterAlone) {
    compile("actor 3000 enda");
    int s = one_actor(3000);
    // A value other than 0 reveals both mistakes, counting on and resetting.
    spritetab[s].lotag = 7;
    for (int t = 0; t < 3; t++) run_actor_script(s, 0, 5000);
    EXPECT_EQ(spritetab[s].lotag, 7);
    EXPECT_EQ(actortab[s].actioncount, 0);
}

// ---- sleep ----

struct sleepcase {
    // One actor, the settings that decide about its sleep, and the status and timer expected after
    // a single tic. In the table status 1 is awake and 2 dormant.
    const char* name;
    int16_t tile;        // 3000 enemy (useractor 1), 3001 plain actor, 904 a standing tile that may sleep
    int16_t status;
    int16_t sleeptimer;
    uint8_t xscale;
    // Goes into extravalue; 0 marks a dead enemy.
    int16_t health;
    uint16_t cstat;
    int32_t monsterrespawn, itemrespawn;
    int16_t status_after;
    int16_t timer_after;
};

// A timer above 1 counts down, a timer of exactly 1 sends the actor to list 2, and 0 or less keeps
// it awake. The exceptions are tried at timer 1, where the actor would otherwise go dormant.
TEST_F(Interp, SleepRules) {
    // The size limit is tried on both sides: an enemy with xscale 60 sleeps, one with 61 does not.
    // It binds enemies alone, as the plain actor of 64 sleeps. Going dormant leaves the timer at 1
    // instead of counting it to 0.
    const sleepcase cases[] = {
        {"plain actor at 1 goes dormant", 3001, 1, 1, 64, 10, 0, 0, 0, 2, 1},
        {"a higher timer counts down", 3001, 1, 5, 64, 10, 0, 0, 0, 1, 4},
        {"timer 0 stays awake", 3001, 1, 0, 64, 10, 0, 0, 0, 1, 0},
        {"negative timer stays awake", 3001, 1, -4, 64, 10, 0, 0, 0, 1, -4},
        {"enemy at 1 goes dormant", 3000, 1, 1, 60, 10, 0, 0, 0, 2, 1},
        {"large enemy never sleeps", 3000, 1, 1, 61, 10, 0, 0, 0, 1, 1},
        {"dead enemy stays while monsters respawn", 3000, 1, 1, 32, 0, 0, 1, 0, 1, 1},
        {"dead enemy sleeps without respawn", 3000, 1, 1, 32, 0, 0, 0, 0, 2, 1},
        {"hidden item stays while items respawn", 3001, 1, 1, 32, 10, SPRITE_INVISIBLE, 0, 1, 1, 1},
        {"visible item sleeps while items respawn", 3001, 1, 1, 32, 10, 0, 0, 1, 2, 1},
        {"standing tile of the list sleeps", 904, 6, 1, 32, 10, 0, 0, 0, 2, 1},
        {"standing tile of the list counts down", 904, 6, 3, 32, 10, 0, 0, 0, 6, 2},
        {"other standing object never sleeps", 3001, 6, 1, 32, 10, 0, 0, 0, 6, 1},
        {"other lists never sleep", 3001, 5, 1, 32, 10, 0, 0, 0, 5, 1},
    };
    for (const sleepcase& c : cases) {
        SCOPED_TRACE(c.name);
        b = mapbuilder();
        w = build_probe_world(b);
        // All three tiles need an actor, even an empty one, because a tile without a script is
        // left alone before the sleep rules could apply.
        compile("useractor 1 3000 10 enda\nactor 3001 enda\nactor 904 enda");
        int s = one_actor(c.tile, c.status);
        actortab[s].sleeptimer = c.sleeptimer;
        spritetab[s].xscale = c.xscale;
        spritetab[s].extravalue = c.health;
        spritetab[s].cstat = c.cstat;
        // Both options are global and outlive a case, so they are written each time, zeros
        // included.
        gameoptions.activemonsterrespawn = c.monsterrespawn;
        gameoptions.activeitemrespawn = c.itemrespawn;
        run_actor_script(s, 0, 5000);
        EXPECT_EQ(spritetab[s].status, c.status_after);
        EXPECT_EQ(actortab[s].sleeptimer, c.timer_after);
        // Falling asleep moves the sprite to another status list, so the links are checked as well
        // as the status field.
        EXPECT_EQ(check_sprite_lists(), 0);
    }
}

// ---- deletion inside a pass ----

TEST_F(Interp, DeletionInsideAPassKeepsTheListsWhole) {
    // Twelve actors, by their place p in the pass: p % 4 == 0 deletes itself
    // on its third tic; p % 4 == 1 deletes the sprite just before it (already
    // run this tic) on its second tic; p % 4 == 3 deletes the sprite two
    // places after it (not run yet this tic); the rest live on. A debug number
    // 1000 + n stands for a command that removes sprite n (through the log hook).
    std::vector<int> sprites;
    // Each sprite gets its own tile, 3000 to 3011, so that each can have a script of its own.
    for (int i = 0; i < 12; i++) sprites.push_back(b.add_sprite(w.room, 256 + i * 300, 1024 + (i & 1) * 1024, 0,
                                                                 (int16_t)(3000 + i), 1));
    load(add_player());
    // The plan depends on places in the pass, and these follow the status list, not the order of
    // creation, so the order is read from the list itself.
    std::vector<int> order;
    for (int i = statlisthead[1]; i >= 0; i = statlistnext[i]) order.push_back(i);
    ASSERT_EQ(order.size(), 12u);
    // With one frame, increment 1 and delay 0 the action steps every tic, so its count serves the
    // scripts as a tic number.
    std::string script = "action ATIC 0 1 1 1 0\n";
    std::vector<bool> dies(MAXSPRITES, false);
    for (int p = 0; p < 12; p++) {
        int s = order[p];
        script += "actor " + std::to_string(spritetab[s].tile) + " 0 ATIC ";
        // On tic 2 place 1 removes 0, place 3 removes 5 and place 7 removes 9. Places 5 and 9 are
        // gone before their turn, so 4 and 8 survive that tic and delete themselves on tic 3.
        // Place 11 has no victim, as 13 is outside the list. In the end 0, 4, 5, 8 and 9 are dead
        // and seven live.
        int victim = p % 4 == 1 ? order[p - 1] : p % 4 == 3 && p + 2 < 12 ? order[p + 2] : -1;
        if (p % 4 == 0) {
            script += "ifactioncount 3 killit";
            dies[s] = true;
        } else if (victim >= 0) {
            // The condition also holds for larger counts, so the test for 3 comes first and turns
            // later tics into a nullop. The removal is thus asked for on tic 2 alone.
            script += "ifactioncount 3 nullop else ifactioncount 2 debug " + std::to_string(1000 + victim);
            dies[victim] = true;
        }
        script += " enda\n";
    }
    compile(script);
    // The world was loaded before this script was compiled, so the actors are initialised again
    // now that their tiles have scripts.
    for (int s : sprites) init_actor(s);
    engine_hooks h{};
    h.log = [](const char* text) {
        // Text without a leading number gives 0 and falls below 1000, so other log lines remove
        // nothing. The status test keeps a slot that is already free from being removed twice.
        long v = strtol(text, nullptr, 10);
        if (v >= 1000 && v < 1000 + MAXSPRITES && spritetab[v - 1000].status < MAXSTATUS) remove_sprite((int)v - 1000);
    };
    h.fatal = fatal_to_stderr;
    engine_set_hooks(h);

    for (int tic = 1; tic <= 6; tic++) {
        SCOPED_TRACE(tic);
        run_actor_pass();
        // This must stop the test on failure: a damaged chain could send the walk below round in
        // circles.
        ASSERT_EQ(check_sprite_lists(), 0);
        int onlist = 0;
        // The walk along the list and the count over the status fields are independent, so a
        // sprite that is marked live but unlinked, or the reverse, shows as a difference.
        for (int i = statlisthead[1]; i >= 0; i = statlistnext[i]) onlist++;
        int live = 0;
        for (int s : sprites) live += spritetab[s].status == 1;
        EXPECT_EQ(onlist, live);
    }
    for (int s : sprites) {
        SCOPED_TRACE(s);
        EXPECT_EQ(spritetab[s].status, dies[s] ? MAXSTATUS : 1);
        EXPECT_EQ(spritetab[s].sector, dies[s] ? MAXSECTORS : w.room);
    }
}

// A freed slot and the numbers just outside the table at both ends must return without running a
// statement or touching the lists.
TEST_F(Interp, RunningAFreedSlotDoesNothing) {
    compile("actor 3000 debug 1 enda");
    int s = one_actor(3000);
    remove_sprite(s);
    run_actor_script(s, 0, 5000);
    run_actor_script(-1, 0, 5000);
    run_actor_script(MAXSPRITES, 0, 5000);
    EXPECT_TRUE(debug_values().empty());
    EXPECT_EQ(check_sprite_lists(), 0);
}

// ---- code and stored fields that point outside the code ----

TEST_F(Interp, StoredAddressesOutsideTheCodeAreNeverFollowed) {
    // With three frames and delay 0, A1 would bring the frame to 1 after one tic. A frame of 0
    // below therefore shows that no record was read, while debug 1 shows that the script itself
    // still ran.
    compile("action A1 0 3 1 1 0\nactor 3000 0 A1 debug 1 enda");
    // Word 0 of the code holds its end. The address end - 2 lies inside, but an action's record
    // starting there would run past the end, so testing the first word alone is not enough.
    int end = scriptcode[0];
    for (int32_t bad : {-1, end, end - 2, MAXSCRIPTSIZE, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(bad);
        int s = one_actor(3000);
        actortab[s].actionpointer = bad;
        actortab[s].movepointer = bad;
        actortab[s].aipointer = bad;
        spritetab[s].hitag = 0x1ff;
        spritetab[s].lotag = 0;
        run_actor_script(s, 0, 5000);
        EXPECT_EQ(debug_values(), std::vector<long>{1});
        EXPECT_EQ(actortab[s].actionframe, 0);    // no record, no animation
        EXPECT_EQ(spritetab[s].lotag, 0);
        logged.clear();
        // The first round uses the world made by the fixture, so the rebuild stands at the end and
        // prepares the next round. The code stays compiled throughout.
        b = mapbuilder();
        w = build_probe_world(b);
    }
}

TEST_F(Interp, ScriptAddressParametersOutsideTheCode) {
    // `ai` with a number that is no record, `action` and `move` likewise:
    // stored as given (so ifai/ifaction/ifmove still compare), never read
    compile("define NOTHERE 99999\ndefine NEG -7\n"
            "actor 3000 ai NOTHERE action NEG move NOTHERE 4 ifai NOTHERE debug 1 ifaction NEG debug 2 "
            "ifmove NOTHERE debug 3 enda");
    int s = one_actor(3000);
    // From the second tic on, the actor starts with the unusable addresses already stored, so this
    // covers keeping them between tics as well as setting them.
    for (int t = 0; t < 3; t++) run_actor_script(s, 0, 5000);
    EXPECT_EQ(debug_values(), (std::vector<long>{1, 2, 3, 1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(actortab[s].aipointer, 99999);
    EXPECT_EQ(actortab[s].actionpointer, -7);
    EXPECT_EQ(actortab[s].movepointer, 99999);
    EXPECT_FALSE(deleted(s));
}

TEST_F(Interp, JumpsAndStateTargetsMustBeMarkedAddressesInsideTheCode) {
    struct jumpcase {
        const char* name;
        const char* script;
        int32_t offset;              // the word to spoil, counted from the actor's first instruction
        // The two ways of spoiling test separate rules: a new value keeps the mark but leaves the
        // valid range, and clearing the mark keeps a good address.
        int32_t value;               // new value; INT32_MIN clears the address mark instead
        std::vector<long> trace;
    };
    // Offsets count words. In "ifrnd -1" the command is 0, its number 1 and the jump 2. In the
    // else case debug 1 takes 3 and 4 and else is 5, so its jump is 6. After debug 1 the state
    // command is 2 and its target 3.
    const jumpcase cases[] = {
        {"if jump past the end", "actor 3000 ifrnd -1 debug 1 debug 2 enda", 2, 30000, {}},
        {"if jump negative", "actor 3000 ifrnd -1 debug 1 debug 2 enda", 2, -4, {}},
        {"if jump unmarked", "actor 3000 ifrnd -1 debug 1 debug 2 enda", 2, INT32_MIN, {}},
        {"else jump past the end", "actor 3000 ifrnd 255 debug 1 else debug 2 debug 3 enda", 6, 30000, {1}},
        {"state target past the end", "state s1 debug 5 ends\nactor 3000 debug 1 state s1 debug 2 enda", 3, 20459,
         {1}},
        {"state target zero", "state s1 debug 5 ends\nactor 3000 debug 1 state s1 debug 2 enda", 3, 0, {1}},
        {"state target unmarked", "state s1 debug 5 ends\nactor 3000 debug 1 state s1 debug 2 enda", 3, INT32_MIN,
         {1}},
    };
    for (const jumpcase& c : cases) {
        SCOPED_TRACE(c.name);
        b = mapbuilder();
        w = build_probe_world(b);
        compile(c.script);
        int32_t at = tileactorentry[3000] + ACTORHEADERWORDS + c.offset;
        // Confirms that the offset hits an address word; a change in code layout then fails here
        // instead of spoiling some other word.
        ASSERT_EQ(scriptrelocflags[at], 1);
        if (c.value == INT32_MIN) scriptrelocflags[at] = 0;
        else scriptcode[at] = c.value;
        int s = one_actor(3000);
        run_actor_script(s, 0, 5000);
        EXPECT_EQ(debug_values(), c.trace);
        EXPECT_TRUE(deleted(s));
        EXPECT_EQ(check_sprite_lists(), 0);
        logged.clear();
    }
}

TEST_F(Interp, ACodeAreaWithABadEndStopsTheActor) {
    compile("actor 3000 debug 1 debug 2 enda");
    // The first compile serves to find the header. The same script compiled again in the loop puts
    // the actor at the same place, so the address stays usable.
    int32_t header = tileactorentry[3000];
    for (int32_t end : {0, -5, header + 5, MAXSCRIPTSIZE + 100}) {
        SCOPED_TRACE(end);
        // Compiling again writes a proper word 0, so the bad end of one round does not carry into
        // the next.
        compile("actor 3000 debug 1 debug 2 enda");
        scriptcode[0] = end;
        int s = one_actor(3000);
        run_actor_script(s, 0, 5000);
        // a word at or past the end is no command: the actor goes
        std::vector<long> trace = debug_values();
        // Of the four values just the oversized one lies beyond header + 7. The actor's words are
        // intact there, so both numbers appear; with the smaller ends the run stops before debug
        // 2.
        if (end > header + 7) EXPECT_EQ(trace, (std::vector<long>{1, 2}));
        else EXPECT_LT(trace.size(), 2u);
        logged.clear();
        b = mapbuilder();
        w = build_probe_world(b);
    }
}

// The recursive cases grow without end in depth, while the tree is finite and at most 41 states
// deep. A limit on nesting alone may let the tree pass, so the amount of work has to be bounded
// too.
TEST_F(Interp, RunawayScriptsAreStopped) {
    struct runawaycase {
        const char* name;
        std::string script;
    };
    // a state that calls itself; a tree of states that calls its leaf 2^40 times
    std::string tree = "state t0 nullop ends\n";
    // Each state calls the one before it twice, so the calls of t0 double per level: 2 from t1, 4
    // from t2, 8 from t3.
    for (int i = 1; i <= 40; i++)
        tree += "state t" + std::to_string(i) + " state t" + std::to_string(i - 1) + " state t" +
                std::to_string(i - 1) + " ends\n";
    tree += "actor 3000 debug 1 state t40 debug 2 enda";
    const runawaycase cases[] = {
        {"recursive state", "state loop debug 7 state loop ends\nactor 3000 state loop enda"},
        {"recursive state in a block", "state loop { ifrnd 255 state loop } ends\nactor 3000 state loop enda"},
        {"exponential state tree", tree},
    };
    for (const runawaycase& c : cases) {
        SCOPED_TRACE(c.name);
        b = mapbuilder();
        w = build_probe_world(b);
        compile(c.script);
        int s = one_actor(3000);
        run_actor_script(s, 0, 5000);
        EXPECT_TRUE(deleted(s));
        // The message must name the tile. On failure only the first 200 characters are printed, as
        // a runaway state can fill the log with its own debug numbers.
        EXPECT_NE(logged.find("Script of tile 3000"), std::string::npos) << logged.substr(0, 200);
        EXPECT_EQ(check_sprite_lists(), 0);
        logged.clear();
    }
}

}  // namespace
