// Small helpers shared by the effector pass's files (effectors.cpp,
// effector_lights.cpp, effector_heights.cpp). Not for other modules: they go
// through effectors.h and effector_lights.h.
#pragma once
#include <cstdint>

#include "actors/actor.h"
#include "actors/spawn.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "world.h"

namespace fxlocal {

inline bool wall_ok(int32_t w) { return w >= 0 && w < wallcount; }
inline int64_t abs64(int64_t v) { return v < 0 ? -v : v; }

// The walls of a sector, clipped to the wall table (map input).
inline int32_t first_wall(const sectorrec& sec) { return sec.firstwall < 0 ? 0 : sec.firstwall; }
inline int32_t end_wall(const sectorrec& sec) {
    const int32_t end = (int32_t)sec.firstwall + (sec.walls < 0 ? 0 : sec.walls);
    return end > wallcount ? wallcount : end;
}

// Walks the sprites of a sector; the next one is read first so that the
// visit may move the sprite to another sector or remove it.
template <typename F> void each_sector_sprite(int16_t sector, F&& visit) {
    for (int16_t k = sectlisthead[sector]; k >= 0;) {
        const int16_t next = sectlistnext[k];
        visit(k);
        k = next;
    }
}

template <typename F> void each_player(F&& visit) {
    int guard = 0;
    for (int16_t p = playerlinkfirst; p >= 0 && p < MAXPLAYERS && guard < MAXPLAYERS; p = playerlinknext[p], guard++)
        visit(p);
}

// The player whose live sprite (status 10, parent >= 0) this is, or -1.
inline int live_player_of_sprite(int16_t k) {
    const spriterec& s = spritetab[k];
    if (s.status != STAT_PLAYER || s.parent < 0) return -1;
    const int p = s.vely;
    if (p < 0 || p >= MAXPLAYERS || playertab[p].spriteindex != k) return -1;
    return p;
}

// True when some player's sprite is in the sector.
inline bool player_in_sector(int16_t sector) {
    bool found = false;
    each_player([&](int16_t p) {
        const int16_t k = playertab[p].spriteindex;
        if (sprite_in_use(k) && spritetab[k].sector == sector) found = true;
    });
    return found;
}

}  // namespace fxlocal

namespace fxlocal {

// Shared pieces of the kinds (effector_lights.cpp).
// Debris of the exploding kinds: a piece at the effector, on status list 5.
void spawn_effector_debris(int16_t i);

// The height kinds (effector_heights.cpp); each is given a live effector in
// a sector of the map.
void kind13_exploding(int16_t i);
void kind16_reactor(int16_t i);
void kind17_elevator_car(int16_t i);
void kind18_rising(int16_t i);
void kind19_collapsing(int16_t i);
void kind21_dropping(int16_t i);
void kind22_following(int16_t i);
void kind25_piston(int16_t i);
void kind29_wave(int16_t i);
void kind31_floor_lift(int16_t i);
void kind32_ceiling_lift(int16_t i);
void kind35_crushing(int16_t i);
void tilt_wave_floors();

}  // namespace fxlocal
