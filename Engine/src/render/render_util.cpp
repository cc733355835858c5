// Tile and shade-table access shared by the renderer's passes: the drawn tile
// after animation and range checks, the cache lock and precache mark, palettes
// without shade tables, and texel buffers that never read past a tile's end.
#include <cstring>

#include "render_local.h"
#include "tables.h"
#include "tiles.h"

int16_t resolve_draw_tile(int32_t tile) {
    if (tile < 0 || tile >= RENDER_MAXTILES) return 0;
    if (tileanim[tile] & 63) {
        tile += tile_anim_offset(tile);
        if (tile < 0 || tile >= RENDER_MAXTILES) return 0;
    }
    return (int16_t)tile;
}

const uint8_t* prepare_draw_tile(int16_t tile) {
    if (tile < 0 || tile >= RENDER_MAXTILES) return nullptr;
    if (tilelock[tile] < 200) tilelock[tile] = 199;
    set_seen_bit(tilemarkbits, tile);
    if (tilewidth[tile] <= 0 || tileheight[tile] <= 0) return nullptr;
    if (tilepixels[tile] == nullptr) cache_tile(tile);
    return tilepixels[tile];
}

const uint8_t* palette_shade_tables(int32_t palette) {
    const uint8_t* t = (palette >= 0 && palette < 256) ? shadetables[palette] : nullptr;
    return t != nullptr ? t : shadetables[0];
}

const uint8_t* shade_row(int32_t palette, int32_t s) {
    const uint8_t* t = palette_shade_tables(palette);
    if (t == nullptr) return nullptr;
    int32_t maxshade = shadecount > 0 ? shadecount - 1 : 0;
    s = s < 0 ? 0 : s > maxshade ? maxshade : s;
    return t + 256 * s;
}

int32_t tile_height_bits(int16_t tile) {
    int32_t l = tilesizelog2[tile] >> 4;
    if (l < 1) l = 1;
    return l + ((1 << l) != tileheight[tile]);
}

namespace {
// The end of the current wall texture followed by its wrap: at most twice the
// largest vertical repeat (2^15 rows).
uint8_t walltail[2 << 15];
// A flat read through 2^(xb+yb) texels that is smaller than that (a side of 1).
uint8_t flatwrap[1 << 16];
}  // namespace

int setup_wall_texture(walltexture& t, int16_t tile) {
    const uint8_t* px = prepare_draw_tile(tile);
    if (px == nullptr) return 0;
    t.pixels = px;
    t.width = tilewidth[tile];
    t.height = tileheight[tile];
    t.hbits = tile_height_bits(tile);
    int64_t rows = (int64_t)1 << t.hbits;
    int64_t total = (int64_t)t.width * t.height;
    // column c reads rows c*height .. c*height + 2^h - 1 of the tile's data
    int64_t safe = total >= rows ? (total - rows) / t.height + 1 : 0;
    t.safecolumns = (int32_t)(safe > t.width ? t.width : safe);
    t.tail = nullptr;
    t.tailstart = 0;
    if (t.safecolumns < t.width) {
        int64_t start = (int64_t)t.safecolumns * t.height;
        int64_t len = (int64_t)(t.width - 1) * t.height + rows - start;
        if (len > (int64_t)sizeof walltail) return 0;  // cannot happen: len < 2 * 2^h
        int64_t own = total - start;
        memcpy(walltail, px + start, (size_t)own);
        // the wrap repeats the tile from its start, whole copies at a time
        for (int64_t k = own; k < len; k += total)
            memcpy(walltail + k, px, (size_t)(len - k < total ? len - k : total));
        t.tail = walltail;
        t.tailstart = (int32_t)start;
    }
    return 1;
}

const uint8_t* flat_texels(const uint8_t* pixels, int32_t width, int32_t height, int32_t xb, int32_t yb) {
    int64_t need = (int64_t)1 << (xb + yb), total = (int64_t)width * height;
    if (need <= total || total <= 0 || need > (int64_t)sizeof flatwrap) return pixels;
    for (int64_t k = 0; k < need; k += total)
        memcpy(flatwrap + k, pixels, (size_t)(need - k < total ? need - k : total));
    return flatwrap;
}
