// Sector operations and the floor/ceiling animation table.
// Called by the use action, switches, activators, effectors and the script
// (operate_sector) and once per tic by the tic runner (the animation pass);
// both are small linear scans over at most 63 animations.
#include "sectors/sectorops.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "actors/actor.h"
#include "actors/actor_hooks.h"
#include "fixmath.h"
#include "player/player.h"
#include "script/script_data.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "sim/prediction.h"
#include "net/mmulti.h"
#include "timer.h"
#include "world.h"

// Turns the type number in a sector's lotag into movement and sound. operate_sector strips the
// flag bits and a switch picks the routine for the type, which queues floor, ceiling or wall
// coordinates in the animation table below, sets state on effector sprites, or both.
// run_floor_ceiling_animations then steps the queued values towards their goals, carries what
// stands on a moving floor and asks for the end sound on arrival. Doors remember their state in
// the SECTOR_OPEN bit of the lotag, and the two-phase sector sound keeps its phase in the ambient
// sprite's counter.
int32_t movercount;
// These four arrays are parallel: index k in each describes one animation. Live entries fill 0 to
// movercount - 1 without gaps, so a removal has to copy the last entry into the hole in all four.
int16_t moversector[MAXMOVERS];
worldref moverpointer[MAXMOVERS];
int32_t movergoal[MAXMOVERS];
int32_t moverspeed[MAXMOVERS];
// One-shot mute: the next trigger_sector_sound call clears it and plays nothing, whichever sector
// that call is for.
uint8_t skipsectorsound;

namespace {

constexpr int TILE_EFFECTOR = 1;
constexpr int TILE_AMBIENT = 5;
constexpr int TILE_PLAYER = 1405;
constexpr int STAT_EFFECTOR = 3;

// The sound glue's calls (a null entry point plays nothing).
void start_sound(int sound, int sprite) {
    if (hook_emit_sound_at_sprite) hook_emit_sound_at_sprite(sound, (int16_t)sprite);
}
// By number: the looping voice of a door or lift was started at whoever
// operated it, and the movement's end passes the ambient sprite instead.
void stop_sound(int sound) {
    if (hook_halt_sound) hook_halt_sound(sound);
}


// Sound flags of a sound number, 0 for a number outside the table (an
// ambient sprite's lotag may be anything below 1000).
uint8_t flags_of(int sound) { return sound >= 0 && sound < MAXSOUNDDEFS ? soundflags[sound] : 0; }

// The first match in the sector's sprite list wins, so a second ambient sprite with a lotag below
// 1000 is ignored. Returns -1 when there is none, which leaves the sector silent.
int16_t ambient_sprite_of(int sector) {
    for (int i = sectlisthead[sector]; i >= 0; i = sectlistnext[i])
        if (spritetab[i].tile == TILE_AMBIENT && spritetab[i].lotag < 1000) return (int16_t)i;
    return -1;
}

// An effector of the given kind in a sector's sprite list; -1 when none.
int16_t effector_in_sector(int sector, int kind) {
    for (int i = sectlisthead[sector]; i >= 0; i = sectlistnext[i])
        if (spritetab[i].status == STAT_EFFECTOR && spritetab[i].lotag == kind) return (int16_t)i;
    return -1;
}

// The effector a sector's hitag names (types 30 and 31, rewritten by the
// effector set-up); -1 when the map left something else there.
int16_t named_effector(int sector, int kind) {
    int e = sectortab[sector].hitag;
    if (e < 0 || e >= MAXSPRITES) return -1;
    const spriterec& sp = spritetab[e];
    if (sp.status != STAT_EFFECTOR || sp.tile != TILE_EFFECTOR || sp.lotag != kind) return -1;
    return (int16_t)e;
}

// Neighbour heights: `below` = the smallest value greater than h, `above` the
// greatest value smaller than h (z grows downward); the first of equal values
// in wall order wins. Returns false when no neighbour qualifies.
bool next_height(int sector, int32_t h, bool floors, bool below, int32_t* out) {
    const sectorrec& sec = sectortab[sector];
    bool found = false;
    int32_t best = 0;
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) {
        int o = walltab[w].othersector;
        if (!sector_in_map(o)) continue;
        int32_t v = floors ? sectortab[o].floorheight : sectortab[o].ceilheight;
        // The comparison is strict, so a neighbour level with h never qualifies. With h = 4096 and
        // neighbours at 0, 8192 and 12288, below gives 8192 and above gives 0.
        if (below ? v > h : v < h) {
            if (!found || (below ? v < best : v > best)) best = v, found = true;
        }
    }
    if (found) *out = best;
    return found;
}

// The sector's extravalue is its speed in z units per clock tick; start_floor_ceiling_animation
// adds the direction.
int32_t speed_of(int sector) { return sectortab[sector].extravalue; }

void toggle_open(int sector) { sectortab[sector].lotag = (int16_t)((uint16_t)sectortab[sector].lotag ^ SECTOR_OPEN); }
bool is_open(int sector) { return ((uint16_t)sectortab[sector].lotag & SECTOR_OPEN) != 0; }

// Types 16 and 17: floor lift.
void operate_floor_lift(int s, int sprite) {
    if (find_animation_slot(floorz_ref(s)) >= 0) return;
    int32_t goal;
    if (!next_height(s, sectortab[s].floorheight, true, true, &goal) &&
        !next_height(s, sectortab[s].floorheight, true, false, &goal))
        return;
    start_floor_ceiling_animation((int16_t)s, floorz_ref(s), goal, speed_of(s));
    trigger_sector_sound((int16_t)s, (int16_t)sprite);
}

// Types 18 and 19: elevator, floor and ceiling together.
void operate_elevator(int s, int sprite) {
    if (find_animation_slot(floorz_ref(s)) >= 0) return;
    int32_t goal;
    int32_t floor = sectortab[s].floorheight;
    if (!next_height(s, floor, true, false, &goal) && !next_height(s, floor, true, true, &goal)) return;
    // The ceiling gets the same offset as the floor, which keeps the car's height constant. A
    // floor going from 8192 to 0 gives -8192, so a ceiling at -16384 is sent to -24576. Both run
    // at one speed.
    int32_t delta = wsub(goal, floor);
    start_floor_ceiling_animation((int16_t)s, floorz_ref(s), goal, speed_of(s));
    start_floor_ceiling_animation((int16_t)s, ceilz_ref(s), wadd(sectortab[s].ceilheight, delta), speed_of(s));
    trigger_sector_sound((int16_t)s, (int16_t)sprite);
}

// Shared end of types 20 and 29. Callers must work out the goal first, because their choice
// depends on the open bit that is flipped here.
void ceiling_tail(int s, int sprite, int32_t goal) {
    toggle_open(s);
    start_floor_ceiling_animation((int16_t)s, ceilz_ref(s), goal, speed_of(s));
    trigger_sector_sound((int16_t)s, (int16_t)sprite);
}

// Type 20: ceiling door.
void operate_ceiling_door(int s, int sprite) {
    int32_t goal;
    // A closed door rises to the nearest higher neighbour ceiling. An open one, or one without
    // such a neighbour, takes the z of a kind-9 effector in the sector as its goal, or the
    // sector's own floor when there is no such effector.
    if (is_open(s) || !next_height(s, sectortab[s].ceilheight, false, false, &goal)) {
        int e = effector_in_sector(s, 9);
        goal = e >= 0 ? spritetab[e].locz : sectortab[s].floorheight;
    }
    ceiling_tail(s, sprite, goal);
}

// Type 21: floor door.
void operate_floor_door(int s, int sprite) {
    int32_t ceil = sectortab[s].ceilheight;
    int k = find_animation_slot(floorz_ref(s));
    if (k >= 0) {
        if (movergoal[k] == ceil) {
            int32_t g;
            if (next_height(s, ceil, true, true, &g)) movergoal[k] = g;
        } else {
            movergoal[k] = ceil;
        }
        return;
    }
    int32_t goal = ceil;
    // A floor that touches the ceiling is shut, so its goal becomes the nearest neighbour floor
    // below that height. Without one the function returns before the open bit changes. From any
    // other height the goal stays the ceiling.
    if (sectortab[s].floorheight == ceil && !next_height(s, ceil, true, true, &goal)) return;
    toggle_open(s);
    if (start_floor_ceiling_animation((int16_t)s, floorz_ref(s), goal, speed_of(s)) >= 0)
        trigger_sector_sound((int16_t)s, (int16_t)sprite);
}

// Type 22: split floor and ceiling door.
void operate_split_door(int s, int sprite) {
    sectorrec& sec = sectortab[s];
    if (is_open(s)) {
        // Floor and ceiling close on their midpoint: a ceiling at -8192 and a floor at 0 meet at
        // -4096. The sum is taken in 64 bits so that two large heights cannot overflow.
        int32_t mid = (int32_t)(((int64_t)sec.ceilheight + sec.floorheight) >> 1);
        start_floor_ceiling_animation((int16_t)s, floorz_ref(s), mid, speed_of(s));
        start_floor_ceiling_animation((int16_t)s, ceilz_ref(s), mid, speed_of(s));
    } else {
        int32_t g;
        // Each half opens on its own: the floor sinks to the nearest lower neighbour floor and the
        // ceiling rises to the nearest higher neighbour ceiling. A half without such a neighbour
        // is not queued.
        if (next_height(s, sec.floorheight, true, true, &g))
            start_floor_ceiling_animation((int16_t)s, floorz_ref(s), g, speed_of(s));
        if (next_height(s, sec.ceilheight, false, false, &g))
            start_floor_ceiling_animation((int16_t)s, ceilz_ref(s), g, speed_of(s));
    }
    toggle_open(s);
    trigger_sector_sound((int16_t)s, (int16_t)sprite);
}

// Type 9: split sliding door. The two door walls are those whose point lies on
// a centre line; a door wall whose point is the centre itself is closed.
void operate_sliding_split_door(int s, int sprite) {
    const sectorrec& sec = sectortab[s];
    if (sec.walls <= 0) return;
    int64_t sx = 0, sy = 0;
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) sx += walltab[w].locx, sy += walltab[w].locy;
    // The centre is the average of the sector's wall points, not of its bounding box, so adding a
    // point on one side of the door shifts it and can change which walls count as door walls.
    int32_t cx = (int32_t)(sx / sec.walls), cy = (int32_t)(sy / sec.walls);
    int first = -1, last = -1;
    for (int w = sec.firstwall; w < sec.firstwall + sec.walls; w++) {
        // Only the first and the last match are kept; matches in between are overwritten. With
        // fewer than two the door does nothing.
        if (walltab[w].locx != cx && walltab[w].locy != cy) continue;
        if (first < 0) first = w; else last = w;
    }
    if (first < 0 || last < 0) return;
    // Wall coordinates move at a sixteenth of the sector's speed because z units are sixteen times
    // finer than x and y units. A speed of 256 slides the walls by 16 per clock tick.
    int32_t v = speed_of(s) >> 4;
    for (int w : {first, last}) {
        // The previous point is taken by index, wrapping from the first wall to the last. This
        // relies on the sector being a single loop whose walls are stored in order.
        int p = w == sec.firstwall ? sec.firstwall + sec.walls - 1 : w - 1;
        int n = walltab[w].nextpoint;
        int nn = walltab[n].nextpoint;
        const wallrec &W = walltab[w], &P = walltab[p], &N = walltab[n], &NN = walltab[nn];
        bool started = false;
        // Queues three points on one axis: the door point and its two neighbours, which together
        // form the end of one door half and must move at the same speed to keep its shape.
        auto slide = [&](bool alongx, int32_t wgoal, int32_t pngoal_p, int32_t pngoal_n) {
            auto ref = alongx ? wallx_ref : wally_ref;
            start_floor_ceiling_animation((int16_t)s, ref(w), wgoal, v);
            start_floor_ceiling_animation((int16_t)s, ref(p), pngoal_p, v);
            start_floor_ceiling_animation((int16_t)s, ref(n), pngoal_n, v);
            started = true;
        };
        // Closed half, so open it. The side on which the neighbours' midpoint lies gives the axis,
        // and the half travels until N reaches NN. With W.x = 512, P.x = N.x = 576 and NN.x = 964,
        // d is 388: W goes to 900, P and N to 964.
        if (W.locx == cx && W.locy == cy) {
            if (((int32_t)(((int64_t)P.locx + N.locx) >> 1)) != W.locx) {
                int32_t d = wsub(NN.locx, N.locx);
                slide(true, wadd(W.locx, d), wadd(P.locx, d), wadd(N.locx, d));
            } else if (((int32_t)(((int64_t)P.locy + N.locy) >> 1)) != W.locy) {
                int32_t d = wsub(NN.locy, N.locy);
                slide(false, wadd(W.locy, d), wadd(P.locy, d), wadd(N.locy, d));
            }
        } else {
            // Open half, so close it. dx is how far the neighbours lie behind the door point, and
            // it is kept while the point goes to the centre. With cx = 512, W.x = 900 and P.x =
            // N.x = 964, dx is 64: W goes to 512, P and N to 576.
            int32_t dx = wsub((int32_t)(((int64_t)N.locx + P.locx) >> 1), W.locx);
            int32_t dy = wsub((int32_t)(((int64_t)N.locy + P.locy) >> 1), W.locy);
            if (dx != 0) slide(true, cx, wadd(cx, dx), wadd(cx, dx));
            else if (dy != 0) slide(false, cy, wadd(cy, dy), wadd(cy, dy));
        }
        if (started) trigger_sector_sound((int16_t)s, (int16_t)sprite);
    }
}

// Type 15: an elevator that a player rides or calls.
void operate_ridden_elevator(int s, int sprite) {
    // Only a player sprite can work this type; calls made on behalf of other sprites end here.
    if (!sprite_in_use(sprite) || spritetab[sprite].tile != TILE_PLAYER) return;
    int16_t e = -1;
    for (int i = sectlisthead[s]; i >= 0; i = sectlistnext[i])
        if (spritetab[i].tile == TILE_EFFECTOR && spritetab[i].lotag == 17) { e = (int16_t)i; break; }
    if (e < 0) return;
    if (spritetab[sprite].sector == s) {
        // activate_linked_elevators returns true when it found nowhere to go, so a true result for
        // -1 means trying the other direction.
        if (activate_linked_elevators(e, -1)) {
            activate_linked_elevators(e, 1);
            return;
        }
        // Direction -1 has started by now. If 1 is possible too, this call overwrites it and 1
        // wins; if not, -1 is set again.
        if (activate_linked_elevators(e, 1)) activate_linked_elevators(e, -1);
    } else {
        // A caller outside the car picks the direction by height: 1 when this sector's floor is at
        // or above the effector's z (z grows downward), otherwise -1.
        activate_linked_elevators(e, sectortab[s].floorheight <= spritetab[e].locz ? 1 : -1);
    }
}

// Type 23: swinging doors (kind-11 effectors).
void operate_swinging_doors(int s) {
    int f = -1;
    // A nonzero actionpointer marks a door already swinging. If this sector has no idle kind-11
    // effector, the use is ignored.
    for (int i = statlisthead[STAT_EFFECTOR]; i >= 0; i = statlistnext[i])
        if (spritetab[i].lotag == 11 && spritetab[i].sector == s && actortab[i].actionpointer == 0) { f = i; break; }
    if (f < 0) return;
    // The halves that move are those in the state this door was in when used:
    // once a half in this sector has toggled it, a half of a partner sector
    // must still be compared with the old state, whatever the list order.
    const bool wasopen = is_open(s);
    bool sounded = false;
    for (int l = statlisthead[STAT_EFFECTOR]; l >= 0; l = statlistnext[l]) {
        const spriterec& sp = spritetab[l];
        if (sp.lotag != 11 || sp.hitag != spritetab[f].hitag || actortab[l].actionpointer != 0) continue;
        // This also makes a sector with two matching effectors toggle only once: after the first,
        // its state no longer equals wasopen and the second is passed over.
        if (!sector_in_map(sp.sector) || is_open(sp.sector) != wasopen) continue;
        toggle_open(sp.sector);
        actortab[l].actionpointer = 1;                              // w4
        actortab[l].actionframe = wsub(0, actortab[l].actionframe); // w3
        if (!sounded) trigger_sector_sound((int16_t)s, (int16_t)l), sounded = true;
    }
}

// Type 25: sliding doors (kind-15 effectors).
void operate_sliding_doors(int s) {
    int f = -1;
    for (int i = statlisthead[STAT_EFFECTOR]; i >= 0; i = statlistnext[i])
        if (spritetab[i].lotag == 15 && spritetab[i].sector == s) { f = i; break; }
    if (f < 0) return;
    for (int m = statlisthead[STAT_EFFECTOR]; m >= 0; m = statlistnext[m]) {
        spriterec& sp = spritetab[m];
        if (sp.lotag != 15 || sp.hitag != spritetab[f].hitag || !sector_in_map(sp.sector)) continue;
        // Angles run from 0 to 2047, so adding 1024 turns the effector right round and reverses
        // the slide: 512 becomes 1536, and 1536 becomes 512 again.
        sp.angle = (int16_t)((sp.angle + 1024) & 2047);
        toggle_open(sp.sector);
        // Each sound call flips the ambient sprite's phase. A door used again while moving gets
        // two calls, one to finish the running phase and one to begin the new one.
        if (actortab[m].actionpointer != 0) trigger_sector_sound(sp.sector, (int16_t)m);
        trigger_sector_sound(sp.sector, (int16_t)m);
        // Read after the toggle: 1 stands for opening, 2 for closing.
        actortab[m].actionpointer = is_open(sp.sector) ? 1 : 2;
    }
}

void operate_type(int s, int sprite, int type);

// Type 26: a split door that also slides apart.
void operate_split_sliding(int s, int sprite) {
    // A ceiling still in motion blocks the call, so the two halves of the operation cannot drift
    // out of step.
    if (find_animation_slot(ceilz_ref(s)) >= 0) return;
    // Swallows the sound request of operate_split_door, leaving the ones the sliding part makes.
    skipsectorsound = 1;
    auto set_low = [&](int low) {
        sectortab[s].lotag = (int16_t)(((uint16_t)sectortab[s].lotag & 0xFF00) | low);
    };
    // The sector poses as type 22 during both calls, which stops trigger_sector_sound from
    // advancing the phase of an ambient sprite in it. Only the low byte is swapped; the high byte
    // passes through. Type 26 must be back before the animations end, since type 22 gets no end
    // sound.
    set_low(22);
    operate_split_door(s, sprite);
    operate_sliding_split_door(s, sprite);
    set_low(26);
}

void operate_type(int s, int sprite, int type) {
    switch (type) {
    case 9: operate_sliding_split_door(s, sprite); break;
    case 15: operate_ridden_elevator(s, sprite); break;
    case 16: case 17: operate_floor_lift(s, sprite); break;
    case 18: case 19: operate_elevator(s, sprite); break;
    case 20: operate_ceiling_door(s, sprite); break;
    case 21: operate_floor_door(s, sprite); break;
    case 22: operate_split_door(s, sprite); break;
    case 23: operate_swinging_doors(s); break;
    case 25: operate_sliding_doors(s); break;
    case 26: operate_split_sliding(s, sprite); break;
    case 27: {
        int e = -1;
        for (int i = statlisthead[STAT_EFFECTOR]; i >= 0; i = statlistnext[i])
            if (spritetab[i].lotag == 20 && spritetab[i].sector == s) { e = i; break; }
        if (e < 0) return;
        toggle_open(s);
        // Set from the state after the toggle: 1 for opening, 2 for closing.
        actortab[e].counter = is_open(s) ? 1 : 2;                // w0
        trigger_sector_sound((int16_t)s, (int16_t)sprite);
        break;
    }
    case 28: {
        int src = -1;
        for (int i = sectlisthead[s]; i >= 0; i = sectlistnext[i])
            if (spritetab[i].status == STAT_EFFECTOR && (spritetab[i].lotag & 0xFF) == 21) { src = i; break; }
        if (src < 0) return;
        int c = spritetab[src].hitag;
        // Starts every effector on the same hitag channel whose low lotag byte is 21, wherever it
        // is on the map. Those with a nonzero counter are already under way and are left alone.
        for (int j = statlisthead[STAT_EFFECTOR]; j >= 0; j = statlistnext[j])
            if ((spritetab[j].lotag & 0xFF) == 21 && spritetab[j].hitag == c && actortab[j].counter == 0)
                actortab[j].counter = 1;
        trigger_sector_sound((int16_t)s, (int16_t)sprite);
        break;
    }
    case 29: {
        // The goal starts as the present ceiling, so a missing neighbour means no travel. An open
        // sector closes down to the nearest neighbour floor below its ceiling; a closed one rises
        // to the nearest higher neighbour ceiling.
        int32_t goal = sectortab[s].ceilheight;
        if (is_open(s)) next_height(s, sectortab[s].ceilheight, true, true, &goal);
        else next_height(s, sectortab[s].ceilheight, false, false, &goal);
        for (int j = statlisthead[STAT_EFFECTOR]; j >= 0; j = statlistnext[j]) {
            if (spritetab[j].lotag != 22 || spritetab[j].hitag != sectortab[s].hitag) continue;
            int js = spritetab[j].sector;
            // Reverses the speed of each sector holding a linked kind-22 effector, so these change
            // direction with every use.
            if (sector_in_map(js)) sectortab[js].extravalue = (int16_t)-sectortab[js].extravalue;
            // The counter receives the number of the operated sector here, not a flag as in types
            // 27 and 28.
            actortab[j].counter = s;                              // w0
            actortab[j].movepointer = 1;                          // w1
        }
        ceiling_tail(s, sprite, goal);
        break;
    }
    case 30: {
        int e = named_effector(s, 0);
        if (e < 0) return;
        // The sound is requested only while savedangle is 0 or 256; the switch of extravalue below
        // happens regardless.
        if (actortab[e].savedangle == 0 || actortab[e].savedangle == 256) trigger_sector_sound((int16_t)s, (int16_t)sprite);
        spritetab[e].extravalue = spritetab[e].extravalue == 1 ? 3 : 1;
        break;
    }
    case 31: {
        int e = named_effector(s, 30);
        if (e < 0) return;
        if (actortab[e].actionpointer == 0) actortab[e].actionpointer = 1;   // w4: leave
        trigger_sector_sound((int16_t)s, (int16_t)sprite);
        break;
    }
    default: break;
    }
}

}  // namespace

void clear_floor_ceiling_animations() {
    movercount = 0;
    memset(moversector, 0, sizeof moversector);
    memset(moverpointer, 0, sizeof moverpointer);
    memset(movergoal, 0, sizeof movergoal);
    memset(moverspeed, 0, sizeof moverspeed);
    skipsectorsound = 0;
}

// Finds at most one slot, as start_floor_ceiling_animation reuses the slot of a value that is
// already moving. Callers also use it to ask whether something is in motion.
int32_t find_animation_slot(worldref ref) {
    for (int k = movercount - 1; k >= 0; k--)
        if (moverpointer[k] == ref) return k;
    return -1;
}

// Queues a value or retargets the slot it already has. Returns the slot, or -1 when the reference
// does not resolve or the table is full. Speed is passed as a magnitude and stored with the
// direction: going from 8192 to 0 at 256 stores -256.
int32_t start_floor_ceiling_animation(int16_t sector, worldref ref, int32_t goal, int32_t speed) {
    int32_t* value = worldref_value(ref);
    if (!value || movercount >= MAXMOVERS - 1) return -1;
    int32_t k = find_animation_slot(ref);
    if (k < 0) k = movercount++;
    moversector[k] = sector;
    moverpointer[k] = ref;
    movergoal[k] = goal;
    moverspeed[k] = goal < *value ? -speed : speed;
    interp_track(ref);
    return k;
}

void run_floor_ceiling_animations() {
    const int32_t ticstep = ticclockticks();
    // Runs from the top down so that removal is simple: the last entry, copied into the freed
    // slot, has already been handled in this pass.
    for (int k = movercount - 1; k >= 0; k--) {
        int32_t* value = worldref_value(moverpointer[k]);
        int s = moversector[k];
        if (!value || !sector_in_map(s)) {            // a slot no level can hold: drop it
            moversector[k] = moversector[movercount - 1];
            moverpointer[k] = moverpointer[movercount - 1];
            movergoal[k] = movergoal[movercount - 1];
            moverspeed[k] = moverspeed[movercount - 1];
            movercount--;
            continue;
        }
        int32_t goal = movergoal[k];
        // Arrival is noticed on the pass after the value reached its goal, so the end sound comes
        // one tic after the last movement.
        if (*value == goal) {
            worldref ref = moverpointer[k];
            interp_untrack(ref);
            movercount--;
            moversector[k] = moversector[movercount];
            moverpointer[k] = moverpointer[movercount];
            movergoal[k] = movergoal[movercount];
            moverspeed[k] = moverspeed[movercount];
            int lotag = sectortab[s].lotag;
            // An elevator has two animations but should make one end sound, so its ceiling
            // finishes silently and its floor speaks for both. Type 22 gets no end sound at all.
            bool elevatorceiling = (lotag == 18 || lotag == 19) && ref == ceilz_ref(s);
            if (!elevatorceiling && (lotag & 0xFF) != 22) trigger_sector_sound((int16_t)s, -1);
            continue;
        }
        int32_t step = (int32_t)clamp32((int64_t)ticstep * moverspeed[k]);
        int64_t next = (int64_t)*value + step;
        // Clamps the last step to the goal. With a value of 1000, a goal of 1300, speed 100 and a
        // tic step of 4, next would be 1400 and becomes 1300. Moved is then 300, not 400, so
        // riders shift by what the floor really travelled.
        if (step < 0 ? next < goal : next > goal) next = goal;
        int32_t moved = (int32_t)(next - *value);
        if (moverpointer[k] == floorz_ref(s)) {
            int32_t floor = sectortab[s].floorheight;
            for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p]) {
                playerrec& pl = playertab[p];
                // Players ride only while their z is less than 16384 above the floor; higher up
                // they count as airborne and are left alone.
                if (pl.cursector != s || (int64_t)floor - pl.locz >= 16384) continue;
                int ps = pl.spriteindex;
                if (ps < 0 || ps >= MAXSPRITES || spritetab[ps].parent < 0) continue;
                pl.locz = wadd(pl.locz, moved);
                pl.velz = 0;
                if (p == myconnectindex) {
                    // the local prediction rides along, so the check after the
                    // tic finds it where the floor put the player
                    predz = wadd(predz, moved);
                    predvelz = 0;
                    // The newest entry of the prediction ring is the one before the play index.
                    // The unsigned cast makes index 0 minus 1 wrap to the last slot under the
                    // mask.
                    predringz[(uint32_t)(inputringplay - 1) & (PREDRINGSIZE - 1)] = pl.locz;
                }
            }
            for (int i = sectlisthead[s]; i >= 0; i = sectlistnext[i]) {
                // Effectors stay where they are because their z serves as a reference height, for
                // instance as the closing height of a ceiling door. Other sprites in the sector
                // shift with the floor, whatever their height above it.
                if (spritetab[i].status == STAT_EFFECTOR) continue;
                actortab[i].prevz = spritetab[i].locz;
                spritetab[i].locz = wadd(spritetab[i].locz, moved);
                actortab[i].floorheight = wadd(floor, moved);
            }
        }
        *value = (int32_t)next;
    }
}

// Alternates between two sounds: with counter 0 it starts the ambient sprite's lotag sound and
// stops its hitag sound, with counter 1 the reverse. Returns the lotag, or -1 when muted or when
// the sector has no ambient sprite.
int16_t trigger_sector_sound(int16_t sector, int16_t sprite) {
    if (skipsectorsound) {
        skipsectorsound = 0;
        return -1;
    }
    if (!sector_in_map(sector)) return -1;
    int16_t a = ambient_sprite_of(sector);
    if (a < 0) return -1;
    // The sound comes from the operating sprite if there is one; the -1 passed at the end of a
    // movement falls back to the ambient sprite.
    int16_t at = sprite_in_use(sprite) ? sprite : a;
    const spriterec& amb = spritetab[a];
    int lo = amb.lotag, hi = amb.hitag;
    if (actortab[a].counter == 0) {
        if (flags_of(lo) & 0x10) return (int16_t)lo;
        if (lo > 0 && lo < MAXSOUNDDEFS) {
            start_sound(lo, at);
            if (hi != 0 && hi != lo && hi > 0 && hi < MAXSOUNDDEFS) stop_sound(hi);
        }
        // Type 22 keeps the counter at 0, since no end sound follows to bring it back, and so
        // plays its lotag sound on each use.
        if (!sector_in_map(amb.sector) || (sectortab[amb.sector].lotag & 0xFF) != 22) actortab[a].counter = 1;
    } else if (hi < MAXSOUNDDEFS) {
        if (hi > 0) start_sound(hi, at);
        if (lo >= 0 && lo < MAXSOUNDDEFS && ((flags_of(lo) & 0x1) || (hi != 0 && hi != lo))) stop_sound(lo);
        actortab[a].counter = 0;
    }
    return (int16_t)lo;
}

// Sends every kind-17 effector with e's hitag in direction d. Mind the result: false means they
// were started, true means nothing was done, either because e is unusable or because no stop lies
// that way.
bool activate_linked_elevators(int16_t e, int16_t d) {
    if (!sprite_in_use(e) || !sector_in_map(spritetab[e].sector)) return true;
    const spriterec& es = spritetab[e];
    const sectorrec& esec = sectortab[es.sector];
    bool found = false;
    for (int j = statlisthead[STAT_EFFECTOR]; j >= 0 && !found; j = statlistnext[j]) {
        const spriterec& js = spritetab[j];
        if (js.lotag != 17 || js.hitag != es.hitag || !sector_in_map(js.sector)) continue;
        int64_t gap = (int64_t)esec.floorheight - actortab[e].actioncount;     // e's w2
        // The sector hitag numbers the stops: from stop 3, d = 1 looks for stop 2 and d = -1 for
        // stop 4. A car whose floor is further than vely from the height in actioncount passes
        // without that match.
        if ((gap < 0 ? -gap : gap) > js.vely || sectortab[js.sector].hitag == esec.hitag - d) found = true;
    }
    if (!found) return true;
    if (hook_emit_sound_from) hook_emit_sound_from(d != 0 ? 71 : 73, e, es.locx, es.locy, es.locz);
    for (int j = statlisthead[STAT_EFFECTOR]; j >= 0; j = statlistnext[j])
        if (spritetab[j].lotag == 17 && spritetab[j].hitag == es.hitag)
            actortab[j].counter = actortab[j].movepointer = d;          // w0, w1
    return false;
}

void operate_sector(int16_t sector, int16_t sprite) {
    if (!sector_in_map(sector)) return;
    // Drops the top two bits, so a lotag of 0x8014 runs as type 20. Bits 8 to 13 stay in, and a
    // lotag with one of them set matches no case.
    operate_type(sector, sprite, (uint16_t)sectortab[sector].lotag & 0x3FFF);
}

bool is_door_tile(int16_t tile) {
    if (tile >= 150 && tile <= 159) return true;
    switch (tile) {
    case 395: case 447: case 448: case 449: case 717: case 781: case 1102:
    case 1144: case 1169: case 1178: case 1179: case 4391: return true;
    default: return false;
    }
}

bool sector_type_operable_inside(uint16_t lotag) {
    switch (lotag & 0xFF) {
    case 15: case 16: case 17: case 18: case 19: case 22: case 26: return true;
    default: return false;
    }
}

// Covers the types operate_type handles except 27, 28, 30 and 31.
bool sector_type_operable_nearby(uint16_t lotag) {
    int t = lotag & 0xFF;
    return t == 9 || (t >= 15 && t <= 23) || t == 25 || t == 26 || t == 29;
}

// Estimates the distance with shifts instead of a square root. For dx = dy = 1024 it gives 1024 +
// 24 + 384 - 8 - 32 + 1 = 1393, where the exact value is about 1448. Two sprites at the same spot
// give 1, not 0.
int32_t sprite_distance_2d(int a, int b) {
    int32_t dx = klabs(wsub(spritetab[a].locx, spritetab[b].locx));
    int32_t dy = klabs(wsub(spritetab[a].locy, spritetab[b].locy));
    int32_t M = dx > dy ? dx : dy, m = dx > dy ? dy : dx;
    int32_t m2 = wadd(m, m >> 1);
    return wadd(wsub(wsub(wadd(wadd(M, m2 >> 6), m2 >> 2), M >> 7), M >> 5), 1);
}

int32_t sprite_distance_3d(int a, int b) {
    int32_t x = klabs(wsub(spritetab[a].locx, spritetab[b].locx));
    int32_t y = klabs(wsub(spritetab[a].locy, spritetab[b].locy));
    // Brings z to the scale of x and y before the three are compared.
    int32_t z = klabs(wsub(spritetab[a].locz, spritetab[b].locz) >> 4);
    int32_t mxy = x > y ? x : y, mnxy = x > y ? y : x;
    // X is the largest of the three differences and s the sum of the other two. For 1024, 512 and
    // 256 (z already scaled) the result is 1024 + 96 + 192 - 64 = 1248.
    int32_t X = mxy > z ? mxy : z;
    int32_t s = wadd(mnxy, mxy < z ? mxy : z);
    return wsub(wadd(wadd(X, s >> 3), s >> 2), X >> 4);
}

int16_t find_nearest_player(int sprite, int32_t* distance) {
    const spriterec& sp = spritetab[sprite];
    auto dist = [&](int p) {
        const playerrec& pl = playertab[p];
        // Sums the three axis differences instead of taking a straight line, and measures from the
        // player's previous position. The sum is 64-bit and capped, so far-apart points cannot
        // turn negative.
        int64_t d = (int64_t)klabs(wsub(pl.prevx, sp.locx)) + klabs(wsub(pl.prevy, sp.locy)) +
                    (klabs(wadd(wsub(pl.prevz, sp.locz), 7168)) >> 4);
        return (int32_t)(d > INT32_MAX ? INT32_MAX : d);
    };
    if (gameoptions.gameplayercount <= 1) {
        *distance = dist(myconnectindex);
        return myconnectindex;
    }
    int16_t best = 0;
    int32_t bestd = INT32_MAX;
    for (int p = playerlinkfirst; p >= 0; p = playerlinknext[p]) {
        int ps = playertab[p].spriteindex;
        // Players whose sprite has no extravalue left are passed over. If that leaves nobody, the
        // function returns player 0 with a distance of INT32_MAX. On equal distances the earlier
        // player in the link order wins.
        if (ps < 0 || ps >= MAXSPRITES || spritetab[ps].extravalue <= 0) continue;
        int32_t d = dist(p);
        if (d < bestd) bestd = d, best = (int16_t)p;
    }
    *distance = bestd;
    return best;
}
