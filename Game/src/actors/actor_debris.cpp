// Debris spawners of the actor library: money, guts, generic pieces and
// glass shards, all thrown onto status list 5. Called by the script, the hit
// code, effectors and the player tic. Each piece costs a few random draws and
// one sprite insertion; the draw order is part of the behaviour (every
// machine of a game draws alike).
#include "actors/actor.h"
#include "actors/actor_hooks.h"
#include "actors/spawn.h"
#include "fixmath.h"
#include "geometry.h"
#include "net/mmulti.h"
#include "player/player.h"

namespace {

bool sprite_slot(int32_t s) { return s >= 0 && s < MAXSPRITES; }

int16_t insert_piece(int16_t sector, int32_t x, int32_t y, int32_t z, int32_t tile, uint8_t size, int32_t angle,
                     int32_t velx, int32_t velz, int16_t parent) {
    return insert_actor_sprite(sector, x, y, z, (int16_t)tile, -32, size, size, (int16_t)angle, (int16_t)velx,
                               (int16_t)velz, parent, 5);
}

// Guts and generic pieces start 2048 above the sprite or the floor under it,
// whichever is higher, and a tall enemy's 6144 higher again.
int32_t piece_base_z(const spriterec& spr) {
    int32_t floorz = floor_height_at(spr.sector, spr.locx, spr.locy);
    int32_t z = wsub(spr.locz < floorz ? spr.locz : floorz, 2048);
    if (spr.tile == 1920) z = wsub(z, 6144);
    return z;
}

uint8_t piece_size(const spriterec& spr) { return sprite_is_enemy(spr) && spr.xscale < 16 ? 8 : 32; }

// The sprite of the first player of the game. Pieces whose parent the game
// only needs to be some player take this one, so every machine of a network
// game makes the same pieces (this machine's own player would differ).
int16_t first_player_sprite() {
    int p = playerlinkfirst >= 0 && playerlinkfirst < MAXPLAYERS ? playerlinkfirst : 0;
    return playertab[p].spriteindex;
}

bool around_sprite(int32_t wall) { return wall < 0 || (wall & 0x8000) || wall >= wallcount; }

// Shards along a wall: count points evenly spaced along it, each placed in
// whichever sector holds it; tinted shards start on the wall itself.
void shards_along_wall(int16_t sprite, int32_t wall, int32_t count, bool tinted) {
    const spriterec& spr = spritetab[sprite];
    const wallrec& w = walltab[wall];
    int32_t next = w.nextpoint;
    if (next < 0 || next >= wallcount || count <= 0) return;
    int64_t vx = (int64_t)walltab[next].locx - w.locx, vy = (int64_t)walltab[next].locy - w.locy;
    int64_t x = w.locx, y = w.locy;
    if (!tinted) {
        x -= vy > 0 ? 1 : vy < 0 ? -1 : 0;
        y += vx > 0 ? 1 : vx < 0 ? -1 : 0;
    }
    vx /= (int64_t)count + 1;
    vy /= (int64_t)count + 1;
    int16_t sect = spr.sector;
    for (int32_t k = count; k > 0; k--) {
        x += vx;
        y += vy;
        find_point_sector((int32_t)x, (int32_t)y, &sect);
        if (sect < 0) continue;
        const sectorrec& sec = sectortab[sect];
        int32_t z = wsub(sec.floorheight, klabs(wsub(sec.ceilheight, sec.floorheight)) & engine_random());
        if (z < -8192 || z > 8192) z = wadd(wsub(spr.locz, 8192), engine_random() & 16383);
        int32_t velz = tinted ? -(engine_random() & 2047) : -(engine_random() & 1023);
        int32_t velx = 32 + (engine_random() & 63);
        int16_t i = insert_piece(spr.sector, (int32_t)x, (int32_t)y, z, 1031 + k % 3, 36, spr.angle - 1024, velx,
                                 velz, sprite);
        if (tinted) {
            int32_t pal = engine_random() & 7;
            if (i >= 0) spritetab[i].palette = (uint8_t)pal;
        }
    }
}

}  // namespace

void spawn_money_pieces(int16_t sprite, int32_t count) {
    if (!sprite_slot(sprite) || !sector_in_map(spritetab[sprite].sector)) return;
    const spriterec& spr = spritetab[sprite];
    for (int32_t k = 0; k < count; k++) {
        int32_t angle = engine_random() & 2047;
        int32_t z = wsub(spr.locz, engine_random() % 12032);
        int16_t i = insert_piece(spr.sector, spr.locx, spr.locy, z, 1233, 8, angle, 0, 0, 0);
        int32_t cstat = engine_random() & 0xC;
        if (i >= 0) spritetab[i].cstat = (uint16_t)cstat;
    }
}

void spawn_guts_pieces(int16_t sprite, int16_t tile, int32_t count, int32_t player) {
    if (!sprite_slot(sprite) || !sector_in_map(spritetab[sprite].sector)) return;
    const spriterec& spr = spritetab[sprite];
    const int32_t base = piece_base_z(spr);
    const uint8_t size = piece_size(spr);
    const int16_t parent = player >= 0 && player < MAXPLAYERS ? playertab[player].spriteindex : sprite;
    const bool tinted = sprite_is_enemy(spr) && spr.palette == 6;
    for (int32_t k = 0; k < count; k++) {
        int32_t angle = engine_random() & 2047;
        int32_t velz = -512 - (engine_random() & 2047);
        int32_t velx = 48 + (engine_random() & 31);
        int32_t z = wsub(base, engine_random() & 8191);
        int32_t y = wadd(wsub(spr.locy, 128), engine_random() & 255);
        int32_t x = wadd(wsub(spr.locx, 128), engine_random() & 255);
        int16_t i = insert_piece(spr.sector, x, y, z, tile, size, angle, velx, velz, parent);
        if (i < 0) continue;
        if (tile == 2250) {
            spritetab[i].xscale >>= 2;
            spritetab[i].yscale >>= 2;
        }
        if (tinted) spritetab[i].palette = 6;
    }
}

void spawn_tile_2286_pieces(int16_t sprite, int32_t count) {
    if (!sprite_slot(sprite) || !sector_in_map(spritetab[sprite].sector)) return;
    const spriterec& spr = spritetab[sprite];
    const int32_t base = piece_base_z(spr);
    const uint8_t size = piece_size(spr);
    const int16_t parent = first_player_sprite();
    for (int32_t k = 0; k < count; k++) {
        int32_t angle = engine_random() & 2047;
        int32_t velz = -512 - (engine_random() & 2047);
        int32_t velx = 256 + (engine_random() & 127);
        insert_piece(spr.sector, spr.locx, spr.locy, base, 2286, size, angle, velx, velz, parent);
    }
}

void spawn_glass_shards(int16_t sprite, int32_t wall, int32_t count) {
    if (!sprite_slot(sprite) || !sector_in_map(spritetab[sprite].sector)) return;
    const spriterec& spr = spritetab[sprite];
    if (!around_sprite(wall)) {
        shards_along_wall(sprite, wall, count, false);
        return;
    }
    for (int32_t k = count - 1; k >= 0; k--) {
        int32_t angle = spr.angle + 768 + (engine_random() & 511);
        int32_t velz = 1024 - (engine_random() & 1023);
        int32_t velx = 32 + (engine_random() & 63);
        insert_piece(spr.sector, spr.locx, spr.locy, spr.locz, 1031 + k % 3, 36, angle, velx, velz, sprite);
    }
}

void spawn_tinted_glass_shards(int16_t sprite, int32_t wall, int32_t count) {
    if (!sprite_slot(sprite) || !sector_in_map(spritetab[sprite].sector)) return;
    const spriterec& spr = spritetab[sprite];
    if (!around_sprite(wall)) {
        shards_along_wall(sprite, wall, count, true);
        return;
    }
    for (int32_t k = count - 1; k >= 0; k--) {
        int32_t angle = engine_random() & 2047;
        int32_t velx = 32 + (engine_random() & 63);
        int32_t velz = 1024 - (engine_random() & 2047);
        int32_t z = wsub(spr.locz, engine_random() & 0x3F00);
        int16_t i = insert_piece(spr.sector, spr.locx, spr.locy, z, 1031 + k % 3, 36, angle, velx, velz, sprite);
        int32_t pal = engine_random() & 15;
        if (i >= 0) spritetab[i].palette = (uint8_t)pal;
    }
}
