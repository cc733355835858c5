// Art-file writer (see artwriter.h). Used by tests, vaskgen seeds and the demo data builder.
#include "artwriter.h"

#include <cstdio>

namespace {
// Writes tile art files as little-endian bytes. make_tile fills a tile from a colour function,
// build_art_file serialises a run of consecutive tiles, and build_art_files splits a numbered set
// into such runs and names them. The faults argument lets a caller store header values, widths or
// a length that disagree with the tiles.
void put16(std::vector<uint8_t>& out, int32_t v) {
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}
void put32(std::vector<uint8_t>& out, int32_t v) {
    uint32_t u = (uint32_t)v;
    for (int i = 0; i < 4; i++) out.push_back((uint8_t)(u >> (8 * i)));
}
}  // namespace

art_tile make_tile(int32_t width, int32_t height, const std::function<uint8_t(int32_t, int32_t)>& colour,
                   int32_t anim) {
    art_tile t;
    t.width = (int16_t)width;
    t.height = (int16_t)height;
    t.anim = anim;
    t.pixels.resize((size_t)width * height);
    // Pixels are stored column by column: in a tile 8 high, (2, 3) is at 2 * 8 + 3 = 19.
    for (int32_t x = 0; x < width; x++)
        for (int32_t y = 0; y < height; y++) t.pixels[(size_t)x * height + y] = colour(x, y);
    return t;
}

// Wraps at 256, so colours repeat beyond 16 rows: (1, 0) and (0, 16) both give 16.
uint8_t coordinate_colour(int32_t x, int32_t y) { return (uint8_t)(x * 16 + y); }

int32_t anim_word(int32_t frames, int32_t kind, int32_t xoffset, int32_t yoffset, int32_t speed) {
    // Each mask keeps a value inside its own bits, so a negative offset is stored in two's
    // complement: xoffset -1 sets 0xFF00. Frames 3, kind 2 and speed 4 give 0x04000083.
    return (int32_t)(((uint32_t)frames & 63) | ((uint32_t)kind & 3) << 6 | ((uint32_t)xoffset & 255) << 8 |
                     ((uint32_t)yoffset & 255) << 16 | ((uint32_t)speed & 15) << 24);
}

std::vector<uint8_t> build_art_file(int32_t first, std::span<const art_tile> tiles, const art_faults& faults) {
    std::vector<uint8_t> out;
    const int32_t c = (int32_t)tiles.size();
    put32(out, faults.version);
    put32(out, c);
    put32(out, faults.overridefirst ? faults.first : first);
    // The last number is inclusive: 10 tiles from 256 end at 265.
    put32(out, faults.overridelast ? faults.last : first + c - 1);
    for (int32_t i = 0; i < c; i++) {
        // An override changes just the width table, not the pixels written. For a repeated index
        // the last entry wins.
        int32_t w = tiles[i].width;
        for (const auto& [idx, v] : faults.widthoverride)
            if (idx == i) w = v;
        put16(out, w);
    }
    for (const art_tile& t : tiles) put16(out, t.height);
    for (const art_tile& t : tiles) put32(out, t.anim);
    for (const art_tile& t : tiles) out.insert(out.end(), t.pixels.begin(), t.pixels.end());
    // A negative value keeps the whole file, and a value past the end does not lengthen it.
    if (faults.truncate >= 0 && (size_t)faults.truncate < out.size()) out.resize((size_t)faults.truncate);
    return out;
}

std::vector<grp_entry> build_art_files(const art_set& set, int32_t tilesperfile) {
    std::vector<grp_entry> files;
    auto it = set.tiles.begin();
    while (it != set.tiles.end()) {
        // Relies on the set iterating in ascending tile order. With 256 per file, tiles 5, 7 and
        // 300 give one file from 5 with an empty tile 6, and another starting at 300.
        int32_t chunk = it->first / tilesperfile;
        int32_t first = it->first;
        std::vector<art_tile> tiles;
        for (; it != set.tiles.end() && it->first / tilesperfile == chunk; ++it) {
            while (first + (int32_t)tiles.size() < it->first) tiles.emplace_back();   // gap: empty tile
            tiles.push_back(it->second);
        }
        char name[16];
        // Numbered by files written so far, so a block without tiles uses up no number.
        snprintf(name, sizeof name, "TILES%03d.ART", (int)files.size());
        files.push_back({name, build_art_file(first, tiles)});
    }
    return files;
}
