// Cache allocator: the one block of memory that holds tiles, sounds, remote
// sounds, animations, remap tables and the stream work buffers. Started by the
// art loader, aged by finish_frame, freed by engine_shutdown.
//
// Invariants:
//  1. cacheobjects[0..cacnum) cover [cachebase, cachebase + cachesize) in
//     address order without gaps; every length is a positive multiple of 16.
//  2. A free object's lock points at freelock (which stays 0).
//  3. For an object whose lock byte is non-zero, *owner points at it (at its
//     start, unless its owner once released it with lock 0 and took it back).
// allocache keeps 1-3 (it evicts by clearing owners, never moves objects);
// agecache only lowers lock bytes.
#include "cache1d.h"

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine_hooks.h"
#include "timer.h"

uint8_t* cachebase = nullptr;
int32_t cachesize = 0;
cacheobjectrec cacheobjects[MAXCACHEOBJECTS];
int32_t cacnum = 0;
int32_t lockweights[200];
int32_t agecount = 0, lastageclock = 0;
uint8_t freelock = 0;
void (*cache_fatal_close_video)() = nullptr;

namespace {

void* cachememory = nullptr;   // what malloc returned; cachebase is it rounded up to 16

constexpr int32_t NOCOST = 0x7FFFFFFF;

// Dumps the object list and ends the program (exit code 1).
[[noreturn]] void cache_fatal(const char* message) {
    if (cache_fatal_close_video) cache_fatal_close_video();
    int64_t sum = 0;
    for (int32_t i = 0; i < cacnum; i++) {
        const cacheobjectrec& c = cacheobjects[i];
        uintptr_t ptr = c.lock == &freelock ? 0 : (uintptr_t)*c.owner;
        console_log("%ld- ", (long)i);
        console_log("ptr: 0x%lx, ", (unsigned long)ptr);
        console_log("leng: %ld, ", (long)c.length);
        console_log("lock: %d\n", (int)*c.lock);
        sum += c.length;
    }
    console_log("Cachesize = %ld\n", (long)cachesize);
    console_log("Cacnum = %ld\n", (long)cacnum);
    console_log("Cache length sum = %ld\n", (long)sum);
    console_log("ERROR: %s", message);
    fatal_error_exit(1, "%s", "");
}

// Cost of evicting an object of lock 1..199: the high 32 bits of the product.
int64_t evict_cost(int32_t length, uint8_t lock) {
    return ((int64_t)length + 65536) * lockweights[lock] >> 32;
}

// Cost of the run of objects from z upward that overlaps [o, o + n); NOCOST
// when a fixed object is in it. Stops once the sum reaches `best`.
int64_t run_cost(int32_t z, int32_t o, int32_t n, int64_t best) {
    int64_t sum = 0;
    int64_t start = o;
    for (int32_t zz = z; zz < cacnum && start < (int64_t)o + n; zz++) {
        uint8_t lk = *cacheobjects[zz].lock;
        if (lk >= CACHELOCKFIXED) return NOCOST;
        if (lk != 0) sum += evict_cost(cacheobjects[zz].length, lk);
        if (sum >= best) return sum;
        start += cacheobjects[zz].length;
    }
    return sum;
}

void list_insert(int32_t at, const cacheobjectrec& rec) {
    if (cacnum >= MAXCACHEOBJECTS) cache_fatal("Too many objects in cache! (cacnum > MAXCACHEOBJECTS)\n");
    memmove(&cacheobjects[at + 1], &cacheobjects[at], sizeof(cacheobjectrec) * (size_t)(cacnum - at));
    cacheobjects[at] = rec;
    cacnum++;
}

}  // namespace

void allocache(void** owner, int64_t bytes, uint8_t* lock) {
    // Rounded in 64 bits: a size from a file near 2^31 must not wrap to a
    // small or negative request. A request of 0 still takes one unit.
    int64_t n64 = bytes <= 0 ? (bytes == 0 ? 16 : -1) : (bytes + 15) & ~(int64_t)15;
    if (n64 < 0 || n64 > cachesize) {
        console_log("Cachesize: %ld\n", (long)cachesize);
        console_log("*Newhandle: 0x%lx, Newbytes: %ld, *Newlock: %d\n", (unsigned long)(uintptr_t)owner,
                    (long)n64, (int)*lock);
        cache_fatal("BUFFER TOO BIG TO FIT IN CACHE!\n");
    }
    if (*lock == 0) cache_fatal("ALLOCACHE CALLED WITH LOCK OF 0!\n");
    const int32_t n = (int32_t)n64;

    // Walk down from the top; ties keep the higher run found first.
    int64_t best = NOCOST;
    int32_t bestz = -1, besto = 0;
    int32_t o = cachesize;
    for (int32_t z = cacnum - 1; z >= 0; z--) {
        o -= cacheobjects[z].length;
        if ((int64_t)o + n > cachesize) continue;
        int64_t cost = run_cost(z, o, n, best);
        if (cost < best) {
            best = cost;
            bestz = z;
            besto = o;
            if (cost == 0) break;
        }
    }
    if (bestz < 0) cache_fatal("CACHE SPACE ALL LOCKED UP!\n");

    // Evict the objects the run covers.
    int64_t taken = 0;
    int32_t end = bestz;
    while (taken < n) {
        assert(end < cacnum);
        cacheobjectrec& c = cacheobjects[end];
        if (*c.lock != 0) *c.owner = nullptr;
        taken += c.length;
        end++;
    }
    cacheobjects[bestz] = {owner, n, lock};
    *owner = cachebase + besto;
    int32_t removed = end - bestz - 1;
    if (removed > 0) {
        memmove(&cacheobjects[bestz + 1], &cacheobjects[end], sizeof(cacheobjectrec) * (size_t)(cacnum - end));
        cacnum -= removed;
    }

    int32_t rest = (int32_t)(taken - n);
    if (rest == 0) return;
    if (bestz == cacnum - 1) {
        list_insert(cacnum, {nullptr, rest, &freelock});
    } else if (*cacheobjects[bestz + 1].lock == 0) {
        cacheobjects[bestz + 1].length += rest;   // it now starts `rest` bytes earlier
    } else {
        list_insert(bestz + 1, {nullptr, rest, &freelock});
    }
}

void cache_release(const void* object) {
    const uint8_t* at = cachebase;
    for (int32_t i = 0; i < cacnum; i++) {
        cacheobjectrec& c = cacheobjects[i];
        if (at == object && c.lock != &freelock) {
            c.owner = nullptr;
            c.lock = &freelock;
            return;
        }
        at += c.length;
    }
}

void agecache() {
    if (cacnum <= 0) return;   // not started: nothing to age
    if (timerclock >= lastageclock + 8 || timerclock < lastageclock) {
        lastageclock = timerclock;
    } else {
        return;
    }
    if (agecount >= cacnum) agecount = cacnum - 1;
    assert(agecount >= 0);
    for (int32_t i = (cacnum >> 4) + 1; i > 0; i--) {
        uint8_t* lk = cacheobjects[agecount].lock;
        if (*lk >= 2 && *lk < CACHELOCKFIXED) (*lk)--;
        agecount--;
        if (agecount < 0) agecount = cacnum - 1;
    }
}

void cache_free() {
    for (int32_t i = 0; i < cacnum; i++) {
        cacheobjectrec& c = cacheobjects[i];
        if (c.lock != &freelock && *c.lock != 0) *c.owner = nullptr;
    }
    free(cachememory);
    cachememory = nullptr;
    cachebase = nullptr;
    cachesize = 0;
    cacnum = 0;
    agecount = 0;
}

namespace {
int cache_take(void* mem, int32_t size) {
    for (int L = 1; L < 200; L++) lockweights[L] = 0x10000000 / (200 - L);
    lockweights[0] = 0;
    cachememory = mem;
    uintptr_t addr = (uintptr_t)mem;
    uintptr_t aligned = (addr + 15) & ~(uintptr_t)15;
    cachebase = (uint8_t*)aligned;
    cachesize = (int32_t)((size - (int32_t)(aligned - addr)) & ~15);
    cacheobjects[0] = {nullptr, cachesize, &freelock};
    cacnum = 1;
    agecount = 0;
    lastageclock = timerclock;
    return 0;
}
}  // namespace

int cache_start_sized(int32_t bytes) {
    cache_free();
    if (bytes < 16) return -1;
    void* mem = malloc((size_t)bytes);
    if (!mem) return -1;
    return cache_take(mem, bytes);
}

int cache_start(int64_t need) {
    cache_free();
    // The cache size is an int32; art whose sizes add up past that gets the most we can address.
    int64_t size = need < CACHEMINSIZE ? CACHEMINSIZE : need;
    if (size > 0x7FFF0000) size = 0x7FFF0000;
    size &= ~(int64_t)15;
    for (; size >= CACHESTEP; size -= CACHESTEP) {
        void* mem = malloc((size_t)size);
        if (mem) return cache_take(mem, (int32_t)size);
    }
    return -1;
}
