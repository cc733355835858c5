// Seed corpus for render_fuzz: a renderfuzzhead (frame, camera, tiles,
// settings, screen sprite) followed by a map image; maps with portals, slopes,
// skies, masked and translucent walls, every sprite kind, and corners and
// sprites at the ends of the coordinate range. Called by `vaskgen seeds`.
// Returns false when a file cannot be written.
#pragma once
#include <cstdint>
#include <string>

struct renderfuzzhead {
    int32_t dx, dy, dz;          // camera offset from the map's start (dx >> 8, dy >> 8, dz >> 4); absolute with flag 1
    int32_t horizon;
    int32_t skyscale, distanceshade, skyshade;
    int32_t window[4];           // view window (flag 4), modulo the frame
    int32_t range, yaspect;      // view aspect (flag 32)
    int32_t sx, sy, szoom;       // screen sprite position and zoom (and the overhead map's zoom)
    uint32_t sflags;
    int32_t sshade;
    int32_t clip[4];             // the screen sprite's clip rectangle
    int16_t angle, sector;       // turn from the start angle; the start sector with flag 16
    uint16_t width, height;      // frame size - 1, modulo 800 x 600
    uint16_t tilesize[6][2];     // size - 1 of tiles 0..5, modulo 512
    uint16_t tileanim;           // animation word of tile 2
    uint16_t spriteflip;         // cstat bits flipped in the first drawn sprites
    int16_t sangle, stile;
    uint8_t flags;               // 1 absolute camera, 2 mirror, 4 window, 8 into tile 5, 16 sector, 32 aspect, 64 overhead map
    uint8_t sky, skybits, skystep;
    uint8_t spalette, pad[3];
};
static_assert(sizeof(renderfuzzhead) == 136);

bool write_render_seeds(const std::string& dir);
