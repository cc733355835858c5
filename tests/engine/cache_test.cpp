// Cache allocator: placement, eviction, remainders, ageing and the fatal dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "cache1d.h"
#include "engine_hooks.h"
#include "timer.h"

namespace {

// Death tests match standard error, so the dump is logged there.
void log_to_stderr(const char* text) { fputs(text, stderr); }
// Fills in the log hook alone and leaves the others null. The death tests still expect exit code 1
// without a fatal hook.
void use_stderr_log() {
    engine_hooks h{};
    h.log = log_to_stderr;
    engine_set_hooks(h);
}

// Both markers are negative, so they cannot be confused with a lock byte of 0 to 255.
constexpr int FREE = -1;      // a free object in a layout
constexpr int RELEASED = -2;  // an owned object whose owner wrote 0 into its lock

struct owner_slot {
    void* ptr = nullptr;
    uint8_t lock = 0;
};
// The cache keeps the addresses of these pointers and locks, so they must outlive the layouts that
// use them. A layout may have at most 64 objects.
owner_slot owners[64];

// Used both to build a cache and to compare it afterwards. The stream operator lets a failed
// comparison print the lists in readable form.
struct objdesc {
    int32_t length;
    int lock;   // FREE, RELEASED or 1..255
    bool operator==(const objdesc&) const = default;
    friend std::ostream& operator<<(std::ostream& os, const objdesc& d) {
        return os << "{" << d.length << ", " << d.lock << "}";
    }
};

// Lays the cache out as the given objects, bottom up; owner i owns object i.
void layout(const std::vector<objdesc>& objs) {
    int32_t total = 0;
    for (auto& o : objs) total += o.length;
    ASSERT_EQ(cache_start_sized(total + 16), 0);   // malloc may not be 16-aligned: one spare unit
    // Cuts the cache back to the exact sum of the objects, so that the last one ends at the
    // cache's end and the spare unit is out of reach.
    cachesize = total;
    // The list is written by hand instead of through allocache, so a case can start from any order
    // of sizes and locks.
    cacnum = 0;
    int32_t off = 0;
    for (size_t i = 0; i < objs.size(); i++) {
        owners[i] = {};
        cacheobjectrec& c = cacheobjects[cacnum++];
        c.length = objs[i].length;
        if (objs[i].lock == FREE) {
            c.owner = nullptr;
            // A free object is known by the address of this shared lock, not by its value. That is
            // how dump tells it from a released object, whose own lock also reads 0.
            c.lock = &freelock;
        } else {
            owners[i].lock = objs[i].lock == RELEASED ? 0 : (uint8_t)objs[i].lock;
            // A released owner gets its pointer too, so a test can see that the cache leaves it
            // alone.
            owners[i].ptr = cachebase + off;
            c.owner = &owners[i].ptr;
            c.lock = &owners[i].lock;
        }
        off += objs[i].length;
    }
}

// Reads the list back in the form of layout. A released object comes out with lock 0, not
// RELEASED.
std::vector<objdesc> dump() {
    std::vector<objdesc> v;
    for (int32_t i = 0; i < cacnum; i++) {
        const cacheobjectrec& c = cacheobjects[i];
        int lk = c.lock == &freelock ? FREE : *c.lock;
        v.push_back({c.length, lk});
    }
    return v;
}

struct placement_case {
    const char* name;
    std::vector<objdesc> before;
    int64_t request;
    std::vector<objdesc> after;      // the new object has lock 100
    int32_t newoffset;
    std::vector<int> evicted;        // owners whose pointer must now be null
};

}  // namespace

TEST(Cache, PlacementEvictionAndRemainders) {
    // In the merging case, 48 bytes are taken from the object of 64 with lock 1. The 16 left over
    // join the free 32 behind them, which gives 48 with lock 100 and 48 free, and owner 0 loses
    // its pointer.
    const placement_case cases[] = {
        {"one byte takes 16", {{128, FREE}}, 1, {{16, 100}, {112, FREE}}, 0, {}},
        {"zero bytes take 16", {{32, FREE}}, 0, {{16, 100}, {16, FREE}}, 0, {}},
        {"free run above wins, nothing evicted",
         {{64, FREE}, {32, 1}, {64, FREE}}, 48, {{64, FREE}, {32, 1}, {48, 100}, {16, FREE}}, 96, {}},
        {"whole cache evicts every evictable object",
         {{32, 1}, {32, 199}, {64, FREE}}, 128, {{128, 100}}, 0, {0, 1}},
        {"remainder merges into the free object behind",
         {{64, 1}, {32, FREE}}, 48, {{48, 100}, {48, FREE}}, 0, {0}},
        {"remainder inserted before a fixed object",
         {{64, 1}, {32, 200}}, 48, {{48, 100}, {16, FREE}, {32, 200}}, 0, {0}},
        {"remainder appended at the end", {{64, 1}}, 48, {{48, 100}, {16, FREE}}, 0, {0}},
        {"lower lock is cheaper (top)", {{32, 199}, {32, 1}}, 32, {{32, 199}, {32, 100}}, 32, {1}},
        {"lower lock is cheaper (bottom)", {{32, 1}, {32, 199}}, 32, {{32, 100}, {32, 199}}, 0, {0}},
        {"ties keep the higher run", {{32, 5}, {32, 5}}, 32, {{32, 5}, {32, 100}}, 32, {1}},
        {"a run over several cheap objects beats one dear one",
         {{16, 1}, {16, 1}, {16, 1}, {16, 199}}, 48, {{48, 100}, {16, 199}}, 0, {0, 1, 2}},
        {"run skips fixed objects",
         {{32, 1}, {32, 250}, {32, 1}}, 32, {{32, 1}, {32, 250}, {32, 100}}, 64, {2}},
        {"shorter evictable object beats a longer one at the same lock",
         {{256, 10}, {16, 10}, {240, 200}}, 16, {{256, 10}, {16, 100}, {240, 200}}, 256, {1}},
        {"released object costs nothing and keeps its owner pointer",
         {{32, RELEASED}, {32, 200}}, 32, {{32, 100}, {32, 200}}, 0, {}},
    };
    void* mine = nullptr;   // outlives the loop: the cache keeps pointing at it
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        layout(tc.before);
        // Noted before the request, because an owner that is not evicted must keep exactly this
        // value, even if its object was released and its space is now used by another.
        std::vector<void*> prior;
        for (size_t i = 0; i < tc.before.size(); i++) prior.push_back(owners[i].ptr);
        static uint8_t mylock;
        // Set before the call, as a lock of 0 is fatal. The value 100 marks the new object in the
        // expected lists. The variable is static because the cache goes on pointing at it.
        mylock = 100;
        allocache(&mine, tc.request, &mylock);
        EXPECT_EQ(dump(), tc.after);
        EXPECT_EQ(mine, cachebase + tc.newoffset);
        for (size_t i = 0; i < tc.before.size(); i++) {
            bool ev = std::find(tc.evicted.begin(), tc.evicted.end(), (int)i) != tc.evicted.end();
            if (ev)
                EXPECT_EQ(owners[i].ptr, nullptr) << "owner " << i;
            else
                EXPECT_EQ(owners[i].ptr, prior[i]) << "owner " << i;
        }
        // the list still covers the cache without gaps
        int64_t sum = 0;
        // Splitting and merging may only move borders between objects, so the lengths must still
        // add up to the whole cache.
        for (int32_t i = 0; i < cacnum; i++) sum += cacheobjects[i].length;
        EXPECT_EQ(sum, cachesize);
    }
    cache_free();
}

TEST(Cache, StartRulesAndFree) {
    ASSERT_EQ(cache_start(1000), 0);
    EXPECT_EQ(cachesize, CACHEMINSIZE);   // at least 1 MB
    EXPECT_EQ((uintptr_t)cachebase % 16, 0u);
    EXPECT_EQ(cacnum, 1);
    // The weight grows with the lock and reaches its full value at 199; lock 1 gets a 199th of it,
    // rounded down.
    EXPECT_EQ(lockweights[1], 0x10000000 / 199);
    EXPECT_EQ(lockweights[199], 0x10000000);
    ASSERT_EQ(cache_start(CACHEMINSIZE + 0x12345), 0);
    // The size is rounded down to a multiple of 16, so the extra 0x12345 counts as 0x12340.
    EXPECT_EQ(cachesize, (CACHEMINSIZE + 0x12345) & ~15);

    uint8_t* p = nullptr;
    uint8_t lk = 199;
    // The cache stores the addresses of p and lk, not just their values. This is what lets
    // cache_free set p to null later.
    allocache(&p, 100, &lk);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, cachebase);
    cache_free();   // clears the owners still in the cache
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(cacnum, 0);
    agecache();     // an unstarted cache is not aged (no negative sweep position)
}

TEST(Cache, FillsUpwardAndReusesReleasedSpace) {
    ASSERT_EQ(cache_start_sized(16 * 8), 0);
    void* p[8] = {};
    uint8_t lk[8];
    for (int i = 0; i < 8; i++) {
        lk[i] = 150;
        allocache(&p[i], 16, &lk[i]);
        // Each request is cut from the lower end of the free space that is left, so the objects
        // follow one another from the base without gaps.
        EXPECT_EQ(p[i], cachebase + 16 * i);
    }
    EXPECT_EQ(cacnum, 8);
    // Writing the lock byte is all it takes, as the cache reads it through the stored address at
    // the next request. The other seven objects still have lock 150, so number 3 at 3 * 16 = 48 is
    // the cheapest place.
    lk[3] = 0;   // owner gives its object up
    void* q = nullptr;
    uint8_t ql = 200;
    allocache(&q, 16, &ql);
    EXPECT_EQ(q, cachebase + 48);
    EXPECT_EQ(p[3], cachebase + 48);   // a released owner is not cleared
    cache_free();
}

TEST(Cache, AgeingLowersASixteenthPerSweep) {
    constexpr int N = 100;
    ASSERT_EQ(cache_start_sized(16 * N), 0);
    void* p[N] = {};
    uint8_t lk[N];
    for (int i = 0; i < N; i++) {
        lk[i] = 199;
        allocache(&p[i], 16, &lk[i]);
    }
    ASSERT_EQ(cacnum, N);
    // Changed through the owners' bytes once all objects are placed: one lock at the lowest value
    // that ageing leaves, one in the fixed range.
    lk[50] = 1;
    lk[51] = 230;
    // The sweep depends on these three globals, so they are set by hand: 1000 ticks have passed,
    // and the sweep starts at object 0.
    timerclock = 1000;
    lastageclock = 0;
    agecount = 0;
    agecache();
    // (100 >> 4) + 1 = 7 objects: 0, then wrapping to 99 down to 94
    std::vector<int> lowered;
    for (int i = 0; i < N; i++)
        if (lk[i] == 198) lowered.push_back(i);
    EXPECT_EQ(lowered, (std::vector<int>{0, 94, 95, 96, 97, 98, 99}));
    // The sweep runs downward and ended with 94, so the next one begins at 93.
    EXPECT_EQ(agecount, 93);
    EXPECT_EQ(lastageclock, 1000);

    timerclock = 1007;   // under 8 ticks: no sweep
    agecache();
    EXPECT_EQ(agecount, 93);
    timerclock = 3;      // clock reset: sweeps
    agecache();
    // Seven more objects, 93 down to 87, were aged although the clock went from 1000 back to 3.
    // Waiting for it to pass 1008 would have stopped the ageing for a long time.
    EXPECT_EQ(agecount, 86);
    EXPECT_EQ(lk[93], 198);

    // lock 1 stays, fixed locks are untouched
    agecount = 51;
    timerclock = 100;
    agecache();
    EXPECT_EQ(lk[50], 1);
    EXPECT_EQ(lk[51], 230);
    // The clock is shared with other tests in the process, so it is put back to 0.
    timerclock = 0;
    cache_free();
}

TEST(CacheDeath, FatalReports) {
    struct fatal_case {
        const char* name;
        std::vector<objdesc> before;
        int64_t request;
        uint8_t lock;
        // A regular expression, which is why the literal asterisks in the dump are escaped.
        const char* report;   // what standard error must hold
    };
    // The first request of 129 bytes is rounded up to 144, more than the 128 there are. For
    // 0x7FFFFFF9 the same rounding would pass the largest 32-bit number. The last case needs all
    // 128 bytes and so cannot avoid the object with lock 200.
    const fatal_case cases[] = {
        {"too big, with the dump and its totals", {{32, 7}, {96, FREE}}, 129, 9,
         "Cachesize: 128\n\\*Newhandle: 0x[0-9a-f]+, Newbytes: 144, \\*Newlock: 9\n"
         "0- ptr: 0x[0-9a-f]+, leng: 32, lock: 7\n1- ptr: 0x0, leng: 96, lock: 0\n"
         "Cachesize = 128\nCacnum = 2\nCache length sum = 128\nERROR: BUFFER TOO BIG TO FIT IN CACHE!\n"},
        {"a size near 2^31 is refused, not wrapped", {{128, FREE}}, 0x7FFFFFF9, 9,
         "ERROR: BUFFER TOO BIG TO FIT IN CACHE!"},
        {"a negative size", {{128, FREE}}, -5, 9, "ERROR: BUFFER TOO BIG TO FIT IN CACHE!"},
        {"lock 0 even with room", {{128, FREE}}, 16, 0, "ERROR: ALLOCACHE CALLED WITH LOCK OF 0!"},
        {"everything in reach fixed", {{32, 1}, {32, 200}, {64, FREE}}, 128, 9, "ERROR: CACHE SPACE ALL LOCKED UP!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The block runs in a child process, so neither the hook nor the layout reaches the next
        // case.
        EXPECT_EXIT(
            {
                use_stderr_log();
                layout(c.before);
                void* p = nullptr;
                uint8_t lk = c.lock;
                allocache(&p, c.request, &lk);
            },
            testing::ExitedWithCode(1), c.report);
    }
    // the object list is full
    EXPECT_EXIT(
        {
            use_stderr_log();
            cache_start_sized(16 * (MAXCACHEOBJECTS + 1) + 16);
            cachesize = 16 * (MAXCACHEOBJECTS + 1);
            cacheobjects[0].length = cachesize;
            static void* p[MAXCACHEOBJECTS];
            static uint8_t lk[MAXCACHEOBJECTS];
            for (int i = 0; i < MAXCACHEOBJECTS; i++) {
                // Lock 200 is fixed, so nothing is evicted and every request adds an object. The
                // space is one unit larger than the list can describe: the last request would need
                // MAXCACHEOBJECTS entries plus one for the free rest, so the list runs out before
                // the memory does.
                lk[i] = 200;
                allocache(&p[i], 16, &lk[i]);
            }
        },
        testing::ExitedWithCode(1), "ERROR: Too many objects in cache! \\(cacnum > MAXCACHEOBJECTS\\)");
}
