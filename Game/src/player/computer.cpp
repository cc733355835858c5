// Computer players (see computer.h): prey choice, first aid, dodging, the
// attack with its kept distance and weaving, the path search over sectors and
// transporters, the item hunt and unblocking. Called by the input sampling;
// every trial (a ray, a move) works on copies, and the only world value it
// touches is its own sprite's blocking bits, restored before it returns.
#include "player/computer.h"

#include <cstring>

#include "actors/spawn.h"
#include "collision/clipmove.h"
#include "collision/hitscan.h"
#include "fixmath.h"
#include "geometry.h"
#include "net/mmulti.h"
#include "platform/platform.h"
#include "render/screen.h"
#include "script/script_data.h"
#include "shell/inputrec.h"
#include "sim/ticrunner.h"
#include "tables.h"
#include "timer.h"
#include "world.h"

// Builds a player's input record from the state of the world, as if keys had been pressed. Each
// call settles on a prey, adds sidesteps away from nearby shots, and then either attacks a prey in
// view or walks on. Walking follows a breadth-first search over sectors toward the prey, or heads
// for an item when there is no path, with a trial move to detect being stuck. Prey, goal and
// blocked count last from call to call in the cpu arrays, while the search arrays are scratch
// space shared by all players. Velocities add up in wide integers and are clamped once, when
// stored.
int16_t cpuenemy[MAXPLAYERS];
// The next sector on the way to the prey. -1 means no path, and then the item hunt supplies the
// goal point.
int16_t cpugoalsect[MAXPLAYERS];
int16_t cpugoalwall[MAXPLAYERS];
// The item being walked to, -1 for none. A new path takes over the goal point and therefore clears
// this.
int16_t cpugoalsprite[MAXPLAYERS];
// One goal point shared by path and item hunt. It keeps its last value when neither finds anything
// new, so the player goes on toward the old point.
int32_t cpugoalx[MAXPLAYERS], cpugoaly[MAXPLAYERS], cpugoalz[MAXPLAYERS];
// Counts the calls in a row whose trial move was blocked.
int32_t cpublocked[MAXPLAYERS];

// The distance to keep, with the own weapon as the row and the prey's as the column. attack raises
// anything below 128, so -1 acts as 128.
const int32_t weapondistance[MAXWEAPONS][MAXWEAPONS] = {
    {128, -1, -1, -1, 128, -1, -1, -1, 128, -1, 128, -1},
    {1024, 1024, 1024, 1024, 2560, 128, 2560, 2560, 1024, 2560, 2560, 2560},
    {512, 512, 512, 512, 2560, 128, 2560, 2560, 1024, 2560, 2560, 2560},
    {512, 512, 512, 512, 2560, 128, 2560, 2560, 1024, 2560, 2560, 2560},
    {2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560},
    {512, 512, 512, 512, 2048, 512, 2560, 2560, 512, 2560, 2560, 2560},
    {128, 128, 128, 128, 2560, 128, 2560, 2560, 128, 128, 128, 128},
    {1536, 1536, 1536, 1536, 2560, 1536, 1536, 1536, 1536, 1536, 1536, 1536},
    {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    {128, 128, 128, 128, 2560, 128, 2560, 2560, 128, 128, 128, 128},
    {2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560, 2560},
    {128, 128, 128, 128, 2560, 128, 2560, 2560, 128, 128, 128, 128},
};

namespace {

// ---- the shared search space (program state, rewritten by every search) ----
int16_t cpusearchsect[MAXSECTORS];   // queue of reached sectors
// Links point to earlier entries, so following them back from the goal ends at the start's -1.
int16_t cpusearchfrom[MAXSECTORS];   // queue index each entry was reached from, -1 for the start
int16_t cpusearchvia[MAXSECTORS];    // the transporter an entry was reached through, -1 for a wall
// One bit per sector: the sectors reached during a search, afterwards those on the path found.
uint8_t cpusearchmark[MAXSECTORS / 8];

// ---- the random source: not the world's generator, so a computer player's
// choices never change what a tic does except through its record ----
uint32_t cpurandstate = 0;
bool cpuseeded = false;

int32_t cpu_rand() {
    // Without an explicit seed the first draw takes one from the clock, so a repeatable run has to
    // call seed_computer_players beforehand.
    if (!cpuseeded) seed_computer_players((uint32_t)plat_counter_ns());
    cpurandstate = cpurandstate * 1103515245u + 12345u;
    // Uses the upper bits, giving 0 to 32767, because the low bits of such a generator repeat
    // after short periods.
    return (int32_t)((cpurandstate >> 16) & 0x7FFF);
}

constexpr int32_t SIGHTRAISE = 12288;
// Keeps turns within the signed byte of the input record.
constexpr int32_t TURNLIMIT = 127;

// A full circle is 2048 steps and the table's unit is 16384. The mask makes negative and oversized
// angles valid.
int32_t sin_of(int32_t a) { return sinelookup[a & 2047]; }
int32_t cos_of(int32_t a) { return sinelookup[(a + 512) & 2047]; }
// An angle difference as a signed 11-bit value, -1024..1023.
int32_t signed_angle(int32_t d) { return (int32_t)(((uint32_t)d + 1024u) & 2047u) - 1024; }
int64_t clamp64to(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo : v > hi ? hi : v; }

// Exact integer square root of a 128-bit value (squared map distances need 67 bits).
int64_t isqrt128(unsigned __int128 v) {
    // Works digit by digit in base 4 and rounds down. For 10 the first bit is 4, leaving 6 with r
    // at 4; then 6 is at least 4 + 1, which leaves 1 and makes r 3.
    unsigned __int128 r = 0, bit = (unsigned __int128)1 << 126;
    while (bit > v) bit >>= 2;
    while (bit) {
        if (v >= r + bit) {
            v -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
        bit >>= 2;
    }
    return (int64_t)r;
}
int64_t distance_2d(int64_t dx, int64_t dy) {
    return isqrt128((unsigned __int128)((int128_t)dx * dx) + (unsigned __int128)((int128_t)dy * dy));
}

// The sum of four sines a computer player weaves by, from the clock and its number.
int32_t weave_sum(int16_t p) {
    // The player's number shifts the phase, so several computer players do not weave in step. The
    // four waves repeat every 256, 128, 64 and 32 clock ticks, and their sum stays within 65536
    // either way.
    const uint32_t t = (uint32_t)timerclock + (uint32_t)p * 13468u;
    return sin_of((int32_t)(t * 8 + 552)) + sin_of((int32_t)((t - 39) * 16)) + sin_of((int32_t)((t + 21) * 32)) +
           sin_of((int32_t)((t & 31) * 64));
}

// A player's sprite, -1 when it has none in the world.
int16_t sprite_of(int32_t p) {
    if (p < 0 || p >= MAXPLAYERS) return -1;
    int16_t s = playertab[p].spriteindex;
    return sprite_in_use(s) && sector_in_map(spritetab[s].sector) ? s : (int16_t)-1;
}
bool linked(int32_t q) {
    int guard = 0;
    // The guard ends the walk after MAXPLAYERS links, even if the chain should form a loop.
    for (int32_t p = playerlinkfirst; p >= 0 && p < MAXPLAYERS && guard < MAXPLAYERS; p = playerlinknext[p], guard++)
        if (p == q) return true;
    return false;
}

bool sees(const spriterec& a, const spriterec& b, int32_t raise) {
    return line_of_sight(a.locx, a.locy, wsub(a.locz, raise), a.sector, b.locx, b.locy, wsub(b.locz, raise),
                         b.sector) != 0;
}

// The player's own sprite neither blocks nor takes the rays of its trials.
struct own_sprite_hidden {
    int16_t s;
    uint16_t cstat;
    explicit own_sprite_hidden(int16_t sprite) : s(sprite), cstat(spritetab[sprite].cstat) {
        spritetab[s].cstat = (uint16_t)(cstat & ~(SPRITE_BLOCK | SPRITE_HITSCAN));
    }
    // Restoring in the destructor covers each way out of the scope. Copying is forbidden because a
    // second object would write the saved bits back again at a later time.
    ~own_sprite_hidden() { spritetab[s].cstat = cstat; }
    own_sprite_hidden(const own_sprite_hidden&) = delete;
    own_sprite_hidden& operator=(const own_sprite_hidden&) = delete;
};

// The velocity, turn and buttons being made, wide until they are stored.
struct making {
    int64_t vx = 0, vy = 0;
    int32_t turn = 0, horiz = 0;
    uint32_t buttons = 0;
    // Adds speed at right angles to the given angle. At angle 0 with w of 8192, vy grows by 8192 *
    // 16384 / 131072 = 1024 and vx stays as it is.
    void weave(int32_t w, int32_t angle) {
        vx += (int64_t)w * -sin_of(angle) / 131072;
        vy += (int64_t)w * cos_of(angle) / 131072;
    }
    // Adds a velocity of length 2047 toward the offset: 300 by 400 has distance 500 and gives 1228
    // by 1637. The clamps keep the products within 64 bits.
    void toward(int64_t dx, int64_t dy) {
        int64_t d = distance_2d(dx, dy);
        if (d < 1) d = 1;   // standing exactly on the goal point
        vx += (int64_t)clamp64to(dx, -(1ll << 40), 1ll << 40) * 2047 / d;
        vy += (int64_t)clamp64to(dy, -(1ll << 40), 1ll << 40) * 2047 / d;
    }
    // Clamps and does not cut off bits, since a sum wrapped to 16 bits could reverse the direction
    // of the run.
    void store(inputrec* r) const {
        r->xvel = (int16_t)clamp64to(vx, INT16_MIN, INT16_MAX);
        r->yvel = (int16_t)clamp64to(vy, INT16_MIN, INT16_MAX);
        r->turn = (int8_t)clamp64to(turn, -TURNLIMIT, TURNLIMIT);
        r->horizchange = (int8_t)clamp64to(horiz, -TURNLIMIT, TURNLIMIT);
        r->buttons = buttons;
    }
};

int32_t turn_toward(int32_t target, int32_t a, int32_t divisor) {
    // Turns the short way round: from 2000 to 100 the difference of -1900 becomes 148, which a
    // divisor of 8 makes a turn of 18.
    return (int32_t)clamp64to(signed_angle(target - a) / divisor, -TURNLIMIT, TURNLIMIT);
}

// ---- 2. prey ----
void choose_prey(int16_t p, const spriterec& me) {
    // The player's own number stands for having no prey.
    int16_t& e = cpuenemy[p];
    if (e < 0 || e >= MAXPLAYERS || !linked(e) || sprite_of(e) < 0) e = p;
    // On every eighth frame a prey out of sight is given up, which leads to a fresh choice below.
    if ((framecounter & 7) == 0 && e != p && !sees(me, spritetab[sprite_of(e)], SIGHTRAISE)) e = p;
    // A living prey is kept even if another player has come nearer, so the target does not flicker
    // between two.
    if (e != p && playertab[e].deathroll == 0) return;
    int64_t best = INT64_MAX;
    int guard = 0;
    for (int32_t q = playerlinkfirst; q >= 0 && q < MAXPLAYERS && guard < MAXPLAYERS; q = playerlinknext[q], guard++) {
        int16_t qs = sprite_of(q);
        if (q == p || qs < 0) continue;
        const spriterec& o = spritetab[qs];
        int64_t d = distance_2d((int64_t)o.locx - me.locx, (int64_t)o.locy - me.locy);
        // Being out of sight doubles the distance: an unseen player at 600 counts as 1200 and
        // loses to a visible one at 1000. Dead players are not skipped, so the caller has to check
        // before attacking.
        if (!sees(me, o, SIGHTRAISE)) d *= 2;
        if (d < best) best = d, e = (int16_t)q;
    }
}

// ---- 4. dodging ----
// Where a projectile's flight ends, kept for the other computer players of
// the same sampling: the trace depends only on the projectile and the world,
// and the world cannot change while the same game tic is being sampled.
struct flightend {
    int32_t x, y, z, generation, tics;
    int16_t sector, angle, velx, velz;
    int32_t endx, endy, endz;
};
flightend flightends[MAXSPRITES];
// Starts at 1 while the table is filled with zeros, so an unused entry cannot match.
int32_t flightgeneration = 1;   // a new value forgets every kept end

void flight_end(int32_t i, int64_t* ex, int64_t* ey, int64_t* ez) {
    const spriterec& shot = spritetab[i];
    flightend& f = flightends[i];
    // Slots go by sprite number and a later shot may reuse one, so everything the trace depends on
    // is compared as well as the tic.
    if (f.generation == flightgeneration && f.tics == gametics && f.x == shot.locx && f.y == shot.locy &&
        f.z == shot.locz && f.sector == shot.sector && f.angle == shot.angle && f.velx == shot.velx &&
        f.velz == shot.velz) {
        *ex = f.endx, *ey = f.endy, *ez = f.endz;
        return;
    }
    // A shot with no horizontal speed or without a valid sector ends where it is.
    int32_t hx = shot.locx, hy = shot.locy, hz = shot.locz;
    if (sector_in_map(shot.sector)) {
        const int32_t vx = (int32_t)((int64_t)cos_of(shot.angle) * shot.velx / 256);
        const int32_t vy = (int32_t)((int64_t)sin_of(shot.angle) * shot.velx / 256);
        if (vx || vy) {
            int16_t hs = -1, hw = -1, hsp = -1;
            // The horizontal speeds were scaled by 16384 / 256 = 64, so velz takes the same factor
            // to keep the slope.
            trace_hit_ray(shot.locx, shot.locy, shot.locz, shot.sector, vx, vy, shot.velz * 64, &hs, &hw, &hsp, &hx,
                          &hy, &hz, CLIPMASK_SHOT);
        }
    }
    f = flightend{shot.locx, shot.locy, shot.locz, flightgeneration, gametics, shot.sector, shot.angle, shot.velx,
                  shot.velz, hx, hy, hz};
    *ex = hx, *ey = hy, *ez = hz;
}

// One point of a projectile's flight: too close, p steps aside.
void dodge_point(making& m, const spriterec& me, const spriterec& shot, int64_t px, int64_t py, int64_t pz,
                 int32_t strength) {
    // The limits keep the sum of the three squares below the 64-bit maximum: each term is at most
    // 2 to the 60th.
    int64_t dx = clamp64to(me.locx - px, -(1ll << 30), 1ll << 30);
    int64_t dy = clamp64to(me.locy - py, -(1ll << 30), 1ll << 30);
    // Heights are 16 times finer than map units and are brought to the same scale before the
    // squares are added.
    int64_t dz = clamp64to(me.locz - pz, -(1ll << 34), 1ll << 34) / 16;
    // Points farther away than about 2508 units are ignored, as 3072 * 2048 = 6291456 is the limit
    // for the squared distance.
    if ((dx * dx + dy * dy + dz * dz) / 2048 >= 3072) return;
    const int32_t a = shot.angle;
    // The sign tells on which side of the shot's line the player stands, and the push leads
    // farther out on that side. For a shot at angle 0 and a player at dy 100, side is 512 and vy
    // grows by 64 per unit of strength.
    int32_t side = (int128_t)cos_of(a) * dy < (int128_t)sin_of(a) * dx ? -512 : 512;
    side *= strength;
    m.vx -= (int64_t)sin_of(a) * side / 131072;
    m.vy += (int64_t)cos_of(a) * side / 131072;
}

void dodge_projectiles(making& m, const spriterec& me) {
    int guard = 0;
    for (int32_t i = statlisthead[STAT_PROJECTILE]; i >= 0 && i < MAXSPRITES && guard < MAXSPRITES;
         i = statlistnext[i], guard++) {
        const spriterec& shot = spritetab[i];
        // Just these four tiles are dodged, two of them four times as hard as the others.
        int32_t strength = (shot.tile == 1641 || shot.tile == 1647) ? 4 : (shot.tile == 1646 || shot.tile == 2605) ? 16 : 0;
        if (!strength) continue;
        const int64_t stepx = (int64_t)cos_of(shot.angle) * shot.velx / 16384 * 4;
        const int64_t stepy = (int64_t)sin_of(shot.angle) * shot.velx / 16384 * 4;
        const int64_t stepz = (int64_t)shot.velz * 4;
        int64_t x = shot.locx, y = shot.locy, z = shot.locz;
        // Tests the present position and seven more along the path, each four velocity steps on,
        // reaching 28 steps ahead. The pushes add up, so a shot passing close at several points
        // weighs more.
        for (int k = 0; k < 8; k++) {
            dodge_point(m, me, shot, x, y, z, strength);
            x += stepx, y += stepy, z += stepz;
        }
        // where its flight ends, counted twice
        int64_t ex, ey, ez;
        flight_end(i, &ex, &ey, &ez);
        dodge_point(m, me, shot, ex, ey, ez, strength);
        dodge_point(m, me, shot, ex, ey, ez, strength);
    }
}

// ---- 5. attack ----
int16_t weapon_index(int32_t w) { return (int16_t)(w >= 0 && w < MAXWEAPONS ? w : 0); }

// Tries several heights, since an obstacle may hide the lower line and leave a higher one free.
bool sees_at_some_height(const spriterec& me, const spriterec& o) {
    return sees(me, o, 0) || sees(me, o, 6144) || sees(me, o, SIGHTRAISE);
}

// A rocket fired now would burst within 2560 of the shooter.
bool wall_too_close(int16_t ms, const playerrec& pl) {
    const spriterec& me = spritetab[ms];
    int16_t hs = -1, hw = -1, hsp = -1;
    int32_t hx = me.locx, hy = me.locy, hz = me.locz;
    {
        own_sprite_hidden hide(ms);
        // A horizon of 100 without shift makes the ray level; a larger one tilts it upward, as z
        // grows downward.
        trace_hit_ray(me.locx, me.locy, wsub(me.locz, 9728), me.sector, cos_of(me.angle), sin_of(me.angle),
                      (100 - pl.horizonshift - pl.horizon) * 32, &hs, &hw, &hsp, &hx, &hy, &hz, CLIPMASK_SHOT);
    }
    return distance_2d((int64_t)hx - me.locx, (int64_t)hy - me.locy) < 2560;
}

// The caller must have checked that the prey has a sprite, because it is indexed here without a
// test.
void attack(making& m, int16_t p, int16_t ms, const playerrec& pl, int16_t prey) {
    const spriterec& me = spritetab[ms];
    const spriterec& o = spritetab[sprite_of(prey)];
    const playerrec& op = playertab[prey];
    const int16_t own = weapon_index(pl.heldweapon);
    bool fire = true;
    // With weapon 5 the fire button is let go in about one call out of eight.
    if (own == 5 && (cpu_rand() & 7) == 0) fire = false;
    // Puts a random number from 0 to 11 into the weapon field, so weapon 8 is soon exchanged for
    // another.
    if (own == 8) m.buttons |= (uint32_t)(cpu_rand() % 12) << CPU_WEAPONSHIFT;
    if (own == 4 && wall_too_close(ms, pl)) fire = false;

    const int64_t dx = (int64_t)o.locx - me.locx, dy = (int64_t)o.locy - me.locy;
    int64_t d = distance_2d(dx, dy);
    if (d < 1) d = 1;
    // The prey's velocity is added to the offset, which aims a little ahead of a moving target.
    const int32_t aim = vector_angle(clamp32(dx + op.velx / 16384), clamp32(dy + op.vely / 16384));
    // The slope to the prey, positive when it stands higher: 4096 higher at a distance of 1024
    // gives 32.
    const int64_t v = ((int64_t)me.locz - o.locz) * 8 / d;

    int64_t k = weapondistance[own][weapon_index(op.heldweapon)];
    if (k < 128) k = 128;
    // A large difference in height widens the distance kept. A prey 32768 above or below gives
    // 2048, which replaces any smaller k.
    int64_t above = ((int64_t)o.locz - me.locz) / 16;
    if (above < 0) above = -above;
    if (above > k) k = above;
    // A prey that is shrunk or has palette 1 is run into and not shot at: with k at 0 the goal is
    // the prey itself, and the weaving is skipped.
    if (o.yscale <= 31 || o.palette == 1) fire = false, k = 0;
    if (fire) m.buttons |= CPU_FIRE;
    if (d < 256) m.buttons |= CPU_KICK;

    // run toward the point at distance k from the prey
    m.vx += (k * -dx / d + dx) * 2047 / d;
    // At dx 1000, dy 0 and k 512, the speed along x is 998 toward the prey; with k 2560 it becomes
    // -3193, a retreat.
    m.vy += (k * -dy / d + dy) * 2047 / d;
    if (k != 0) {
        // Picks the side that circles toward the prey's back. If the prey faces along x and the
        // shooter is 1000 ahead and 10 to positive y, s is -8192 and, with aim at 1024, adds 1024
        // to vy, away from the line of fire.
        const int32_t s = (int128_t)cos_of(o.angle) * ((int64_t)me.locy - o.locy) <
                                  (int128_t)sin_of(o.angle) * ((int64_t)me.locx - o.locx)
                              ? 8192
                              : -8192;
        m.weave(s + weave_sum(p), aim);
    }
    m.turn = turn_toward(aim, me.angle, 2);
    // Closes half the gap between the present horizon and 100 + v. From level with v at 32, that
    // is a change of 16.
    m.horiz = (int32_t)clamp64to((v - pl.horizon + 100) / 2, -TURNLIMIT, TURNLIMIT);
    m.buttons |= CPU_MOUSEAIM;
}

// ---- 6, 7. path search ----
bool marked(int32_t s) { return seen_bit(cpusearchmark, s); }
void mark(int32_t s) { set_seen_bit(cpusearchmark, s); }

bool wall_whole(int32_t w) {
    return w >= 0 && w < wallcount && walltab[w].nextpoint >= 0 && walltab[w].nextpoint < wallcount;
}
int32_t wall_mid(int32_t a, int32_t b) { return (int32_t)(((int64_t)a + b) / 2); }
// Left squared, which is enough for comparing lengths and stays exact.
unsigned __int128 wall_length2(int32_t w) {
    const wallrec& a = walltab[w];
    const wallrec& b = walltab[a.nextpoint];
    int128_t dx = (int64_t)b.locx - a.locx, dy = (int64_t)b.locy - a.locy;
    return (unsigned __int128)(dx * dx) + (unsigned __int128)(dy * dy);
}

// Breadth-first over portals a player can pass and transporters, from `from`
// to `to`: the queue index where `to` was reached, or -1.
int32_t search_sectors(int16_t from, int16_t to) {
    memset(cpusearchmark, 0, sizeof cpusearchmark);
    int32_t head = 0, tail = 0;
    // A sector is marked when it is queued, not when it is taken out, so it enters once and the
    // queue cannot outgrow MAXSECTORS.
    cpusearchsect[tail] = from, cpusearchfrom[tail] = -1, cpusearchvia[tail] = -1, tail++;
    mark(from);
    if (from == to) return 0;
    while (head < tail) {
        const int16_t s = cpusearchsect[head];
        const sectorrec& sec = sectortab[s];
        // queues ns; its queue index when it is the goal, else -1
        auto reach = [&](int16_t ns, int16_t via) -> int32_t {
            mark(ns);
            cpusearchsect[tail] = ns, cpusearchfrom[tail] = (int16_t)head, cpusearchvia[tail] = via;
            tail++;
            return ns == to ? tail - 1 : -1;
        };
        for (int32_t w = sec.firstwall; w < sec.firstwall + sec.walls; w++) {
            // A broken wall ends the scan of this sector; walls after it are not followed.
            if (!wall_whole(w)) break;
            const wallrec& wal = walltab[w];
            const int16_t ns = wal.othersector;
            if (!sector_in_map(ns) || marked(ns)) continue;
            // The opening is measured at the middle of the shared wall, since sloped floors and
            // ceilings differ along it.
            const int32_t mx = wall_mid(wal.locx, walltab[wal.nextpoint].locx);
            const int32_t my = wall_mid(wal.locy, walltab[wal.nextpoint].locy);
            int32_t fc, ff;
            plane_heights_at(ns, mx, my, &fc, &ff);
            // Needs a height of 7168 to fit through, but sectors with lotag 15 to 22 pass whatever
            // their present height.
            const bool tall = (int64_t)ff - fc >= 7168 || (sectortab[ns].lotag >= 15 && sectortab[ns].lotag <= 22);
            // Limits the climb to 18432. A drop makes the difference negative, so any depth is
            // accepted.
            const bool climbable = (int64_t)floor_height_at(s, mx, my) - ff <= 18432;
            if (tall && climbable) {
                int32_t at = reach(ns, -1);
                if (at >= 0) return at;
            }
        }
        int guard = 0;
        for (int32_t j = sectlisthead[s]; j >= 0 && j < MAXSPRITES && guard < MAXSPRITES; j = sectlistnext[j], guard++) {
            const spriterec& t = spritetab[j];
            // The parent is the far end of the transporter; one that points at itself or at no
            // live sprite leads nowhere.
            if (t.lotag != 7 || t.status != STAT_TRANSPORTER || t.parent == j || !sprite_in_use(t.parent)) continue;
            const int16_t ns = spritetab[t.parent].sector;
            if (!sector_in_map(ns) || marked(ns)) continue;
            int32_t at = reach(ns, (int16_t)j);
            if (at >= 0) return at;
        }
        head++;
    }
    return -1;
}

// The wall of sector `s` that leads into `goal` along the line from (x, y)
// to the goal's centre, else the longest that leads into it; for a step
// through a transporter (`anywall`), the longest of all.
int16_t leaving_wall(int16_t s, int16_t goal, int32_t x, int32_t y, bool anywall) {
    const sectorrec& sec = sectortab[s];
    const sectorrec& gs = sectortab[goal];
    // The centre is taken as the average of the goal sector's wall points.
    int64_t cx = 0, cy = 0, n = 0;
    for (int32_t w = gs.firstwall; w < gs.firstwall + gs.walls && wall_whole(w); w++)
        cx += walltab[w].locx, cy += walltab[w].locy, n++;
    if (n) cx /= n, cy /= n;
    int16_t longest = -1;
    unsigned __int128 longest2 = 0;
    for (int32_t w = sec.firstwall; w < sec.firstwall + sec.walls && wall_whole(w); w++) {
        const wallrec& a = walltab[w];
        if (!anywall && a.othersector != goal) continue;
        if (!anywall && n) {
            const wallrec& b = walltab[a.nextpoint];
            // The two cross products have different signs when the wall's ends lie on opposite
            // sides of the line to the centre, so the line passes through the wall. Zero counts as
            // passing too, and the first such wall is taken.
            int128_t s1 = wide_cross(cx - x, (int64_t)a.locy - y, cy - y, (int64_t)a.locx - x);
            int128_t s2 = wide_cross(cx - x, (int64_t)b.locy - y, cy - y, (int64_t)b.locx - x);
            if ((s1 <= 0 && s2 >= 0) || (s1 >= 0 && s2 <= 0)) return (int16_t)w;
        }
        unsigned __int128 l2 = wall_length2(w);
        if (longest < 0 || l2 > longest2) longest = (int16_t)w, longest2 = l2;
    }
    return longest;
}

void find_path(int16_t p, const spriterec& me, int16_t prey) {
    // Cleared first, so each early return leaves the player without a path.
    cpugoalsect[p] = cpugoalwall[p] = -1;
    const int16_t to = spritetab[sprite_of(prey)].sector;
    int32_t at = search_sectors(me.sector, to);
    // 0 means that both are in the same sector and there is no portal to cross. Like -1, it hands
    // the walking over to the item hunt.
    if (at <= 0) return;
    // the path alone keeps its marks; its first step is the entry reached from the start
    memset(cpusearchmark, 0, sizeof cpusearchmark);
    int32_t first = at;
    // Walks back from the goal to find the first step. If entry 5 was reached from 2, and 2 from
    // the start at 0, first ends as 2.
    for (int32_t e = at; e >= 0; e = cpusearchfrom[e]) {
        mark(cpusearchsect[e]);
        if (cpusearchfrom[e] == 0) first = e;
    }
    const int16_t goal = cpusearchsect[first];
    const int16_t via = cpusearchvia[first];
    const int16_t w = leaving_wall(me.sector, goal, me.locx, me.locy, via >= 0);
    cpugoalsect[p] = goal;
    cpugoalwall[p] = w;
    if (via >= 0) {
        // walking onto the transporter is the way into the goal sector
        cpugoalx[p] = spritetab[via].locx;
        cpugoaly[p] = spritetab[via].locy;
    } else if (w >= 0) {
        const wallrec& a = walltab[w];
        const wallrec& b = walltab[a.nextpoint];
        const int32_t wa = wall_angle(w);
        // The goal lies 64 units beyond the middle of the portal, so the player walks through and
        // does not stop on the threshold.
        cpugoalx[p] = clamp32((int64_t)wall_mid(a.locx, b.locx) + sin_of(wa) / 256);
        cpugoaly[p] = clamp32((int64_t)wall_mid(a.locy, b.locy) - cos_of(wa) / 256);
    }
    cpugoalz[p] = wsub(sectortab[goal].floorheight, 8192);
    cpugoalsprite[p] = -1;
}

// ---- 8. item hunt ----
bool item_wanted(int16_t p, int32_t j) {
    // The rating serves as a plain yes or no here; a higher value brings no preference.
    if (!sprite_in_use(j)) return false;
    const spriterec& s = spritetab[j];
    return s.xscale != 0 && s.yscale != 0 && !(s.cstat & SPRITE_INVISIBLE) && sector_in_map(s.sector) &&
           rate_item_for_computer_player(p, s.tile) > 0;
}

void hunt_items(int16_t p, const spriterec& me) {
    // a goal taken (or hidden to come back) by now is no goal
    if (cpugoalsprite[p] >= 0 && !item_wanted(p, cpugoalsprite[p])) cpugoalsprite[p] = -1;
    // A goal still valid is kept. The sector count is tested because it is the divisor of the
    // random choice below.
    if (cpugoalsprite[p] != -1 || sectorcount <= 0) return;
    // Looks into four random sectors per call, so an unlucky search goes on in the next call at
    // little cost.
    for (int tries = 0; tries < 4; tries++) {
        const int32_t s = cpu_rand() % sectorcount;
        int guard = 0;
        for (int32_t j = sectlisthead[s]; j >= 0 && j < MAXSPRITES && guard < MAXSPRITES; j = sectlistnext[j], guard++) {
            if (!item_wanted(p, j)) continue;
            const spriterec& it = spritetab[j];
            // The item must be visible now, because it is approached in a straight line without a
            // path search.
            if (!line_of_sight(me.locx, me.locy, wsub(me.locz, 8192), me.sector, it.locx, it.locy,
                               wsub(it.locz, 1024), it.sector))
                continue;
            cpugoalsprite[p] = (int16_t)j;
            cpugoalx[p] = it.locx, cpugoaly[p] = it.locy, cpugoalz[p] = it.locz;
            return;
        }
    }
}

// ---- 9. unblocking ----
void unblock(making& m, int16_t p, int16_t ms, const playerrec& pl) {
    const spriterec& me = spritetab[ms];
    if (!sector_in_map(pl.cursector)) return;
    int32_t hit;
    {
        own_sprite_hidden hide(ms);
        int32_t x = pl.locx, y = pl.locy;
        int16_t s = pl.cursector;
        // Tries the move with the player's present velocity on copies. The second try, 6144 lower,
        // catches low obstacles that the first passes over.
        hit = move_with_clipping(&x, &y, pl.locz, &s, pl.velx, pl.vely, 164, 1024, 1024, CLIPMASK_MOVE);
        if (!hit) {
            x = pl.locx, y = pl.locy, s = pl.cursector;
            hit = move_with_clipping(&x, &y, wadd(pl.locz, 6144), &s, pl.velx, pl.vely, 164, 1024, 1024,
                                     CLIPMASK_MOVE);
        }
    }
    if (!hit) {
        cpublocked[p] = 0;
        return;
    }
    cpublocked[p]++;
    // The default is the direction to the goal. After hitting a wall the wall's own angle replaces
    // it, so the weave pushes to and fro across the wall.
    int32_t dir = vector_angle(clamp32((int64_t)cpugoalx[p] - me.locx), clamp32((int64_t)cpugoaly[p] - me.locy));
    if (hit_kind(hit) == HIT_WALL && wall_whole(hit_index(hit))) {
        const int32_t w = hit_index(hit);
        dir = wall_angle(w);
        const int16_t ns = walltab[w].othersector;
        if (sector_in_map(ns)) {
            int32_t fc, ff;
            plane_heights_at(ns, pl.locx, pl.locy, &fc, &ff);
            // Jumps when the floor beyond is high enough to be a step, and just on the fourth
            // blocked call in a row, so the button is not held down.
            if ((int64_t)ff <= (int64_t)pl.locz + 6144 && cpublocked[p] == 4) m.buttons |= CPU_JUMP;
            if ((int64_t)fc >= (int64_t)pl.locz - 6144) m.buttons |= CPU_CROUCH;
        }
    } else if (hit_kind(hit) == HIT_SPRITE && cpublocked[p] == 4) {
        m.buttons |= CPU_JUMP;
    }
    m.weave(weave_sum(p), dir);
    // The open key is pressed on the second blocked call and the kick on the seventeenth, to get
    // past doors and breakable things.
    if ((cpublocked[p] & 31) == 2) m.buttons |= CPU_OPEN;
    if ((cpublocked[p] & 31) == 17) m.buttons |= CPU_KICK;
    // On the 33rd blocked call in a row all goals are dropped and the count starts again, so a
    // goal that cannot be reached does not hold the player for good.
    if (cpublocked[p] > 32) {
        cpugoalsect[p] = cpugoalwall[p] = -1;
        cpublocked[p] = 0;
        cpugoalsprite[p] = -1;
    }
}

}  // namespace

void seed_computer_players(uint32_t seed) {
    cpurandstate = seed;
    cpuseeded = true;
}

void reset_computer_players() {
    // Forgets the kept flight ends without clearing the table, since old entries carry another
    // number.
    flightgeneration++;
    for (int p = 0; p < MAXPLAYERS; p++) {
        cpuenemy[p] = (int16_t)p;
        cpugoalsect[p] = cpugoalwall[p] = cpugoalsprite[p] = -1;
        cpugoalx[p] = cpugoaly[p] = cpugoalz[p] = 0;
        cpublocked[p] = 0;
    }
}

// Rates an item by what the player lacks; 0 means it is not worth the way. The tiles without a
// condition are wanted even when the player is fully stocked.
int32_t rate_item_for_computer_player(int16_t player, int16_t tile) {
    if (player < 0 || player >= MAXPLAYERS) return 0;
    const playerrec& pl = playertab[player];
    auto short_of = [&](int w) { return pl.ammo[w] < maxammo[w]; };
    int16_t s = pl.spriteindex;
    // Without a live sprite health counts as 0, so the health items all rate above 0.
    const int32_t health = sprite_in_use(s) ? spritetab[s].extravalue : 0;
    switch (tile) {
    case 21: return 5;
    case 22: case 27: return 50;
    case 23: return 200;
    case 24: return 25;
    case 25: return 80;
    case 26: return 60;
    case 28: case 29: return 120;
    case 37: return short_of(9) ? 10 : 0;
    case 40: return short_of(2) ? 10 : 0;
    case 41: return short_of(3) ? 20 : 0;
    case 42: return short_of(7) ? 25 : 0;
    case 44: return short_of(4) ? 50 : 0;
    case 46: return short_of(6) ? 10 : 0;
    case 47: return short_of(5) ? 30 : 0;
    case 49: return short_of(2) ? 25 : 0;
    case 51: return health < 100 ? 10 : 0;
    case 52: return health < 100 ? 30 : 0;
    case 53: return pl.firstaid < 100 ? 100 : 0;
    case 54: return pl.armour < 100 ? 50 : 0;
    case 55: return pl.steroids < 400 ? 30 : 0;
    case 56: return pl.scuba < 6400 ? 30 : 0;
    case 57: return pl.jetpack < 1600 ? 100 : 0;
    case 59: return pl.nightvision < 1200 ? 10 : 0;
    case 60: return 1;
    case 61: return pl.boots < 200 ? 50 : 0;
    case 100: return health < maxplayerhealth ? 50 : 0;
    case 1348: return pl.holoitem < 2400 ? 30 : 0;
    default: return 0;
    }
}

void make_computer_player_input(int16_t p, inputrec* record) {
    if (!record) return;
    // 1.
    *record = inputrec{};
    const int16_t ms = sprite_of(p);
    // The record has been cleared by now, so a player without a sprite sends an empty one.
    if (ms < 0) return;
    const playerrec& pl = playertab[p];
    const spriterec& me = spritetab[ms];
    making m;
    // Goals come from earlier calls and may no longer fit the map, so they are checked before
    // anything is indexed with them.
    if (cpugoalsect[p] >= 0 && !sector_in_map(cpugoalsect[p])) cpugoalsect[p] = -1;
    if (cpugoalwall[p] >= 0 && !wall_whole(cpugoalwall[p])) cpugoalwall[p] = -1;
    if (cpugoalsprite[p] >= MAXSPRITES) cpugoalsprite[p] = -1;

    // 2.
    choose_prey(p, me);
    const int16_t prey = cpuenemy[p];

    // 3.
    if (pl.deathroll != 0 || me.extravalue <= 0) {
        // A dead player holds the open key and does nothing else.
        m.buttons |= CPU_OPEN;
        m.store(record);
        return;
    }
    if (pl.firstaid > 0 && pl.lasthealth < maxplayerhealth) m.buttons |= CPU_FIRSTAID;

    // 4.
    dodge_projectiles(m, me);

    // 5.
    if (prey != p && playertab[prey].deathroll == 0 && spritetab[sprite_of(prey)].extravalue > 0 &&
        sees_at_some_height(me, spritetab[sprite_of(prey)])) {
        // Attacking ends the call here, so the path, the item goal and the blocked count stay as
        // they were for when the prey is out of sight again.
        attack(m, p, ms, pl, prey);
        m.store(record);
        return;
    }

    // 6, 7.
    if (prey != p) find_path(p, me, prey);
    else cpugoalsect[p] = cpugoalwall[p] = -1;

    // 8.
    if (cpugoalsect[p] < 0) {
        // Also reached when prey and player share a sector without a line of sight. If no item
        // turns up, the old goal point is still approached.
        hunt_items(p, me);
        const int64_t dx = (int64_t)cpugoalx[p] - me.locx, dy = (int64_t)cpugoaly[p] - me.locy;
        m.toward(dx, dy);
        m.turn = turn_toward(vector_angle(clamp32(dx), clamp32(dy)), me.angle, 8);
    }

    // 9.
    unblock(m, p, ms, pl);

    // 10.
    if (cpugoalsect[p] >= 0) {
        // Comes after unblock, which may have just given up the path; then this step is skipped.
        const int64_t dx = (int64_t)cpugoalx[p] - me.locx, dy = (int64_t)cpugoaly[p] - me.locy;
        m.toward(dx, dy);
        int32_t target = vector_angle(clamp32(dx), clamp32(dy));
        // Near the portal the player turns to face straight through it. Adding 1536 equals going
        // back a quarter circle of 512, the same direction in which find_path moved the goal point
        // off the wall.
        if (distance_2d(dx, dy) <= 4095 && cpugoalwall[p] >= 0) target = wall_angle(cpugoalwall[p]) + 1536;
        m.turn = turn_toward(target, me.angle, 8);
    }
    m.store(record);
}
