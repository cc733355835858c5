// Art-file writer for tests, fuzz seeds and the demo data set: tiles by
// number, written as "tilesNNN.art" files of version 1, well-formed or with a
// chosen fault. Pixels are column-major (x * height + y), as the engine reads them.
//
//   art_set set;
//   set.tiles[5] = make_tile(64, 128, [](int x, int y) { return (uint8_t)(x ^ y); });
//   std::vector<grp_entry> files = build_art_files(set);   // TILES000.ART, ...
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "grpwriter.h"

struct art_tile {
    int16_t width = 0, height = 0;
    int32_t anim = 0;              // animation word
    std::vector<uint8_t> pixels;   // width * height bytes, column after column
};

struct art_set {
    std::map<int32_t, art_tile> tiles;   // tile number -> tile
};

// Faults to build into one art file (all off by default).
struct art_faults {
    int32_t version = 1;
    bool overridelast = false;     // store `last` instead of the real last tile number
    int32_t last = 0;
    bool overridefirst = false;
    int32_t first = 0;
    std::vector<std::pair<int, int16_t>> widthoverride;   // (index in file, stored width)
    int64_t truncate = -1;         // cut the file to this many bytes when >= 0
};

art_tile make_tile(int32_t width, int32_t height, const std::function<uint8_t(int32_t x, int32_t y)>& colour,
                   int32_t anim = 0);
// Pixel (x, y) holds (x * 16 + y) & 255: tests can tell column-major order and each position.
uint8_t coordinate_colour(int32_t x, int32_t y);
// Animation word from its fields.
int32_t anim_word(int32_t frames, int32_t kind, int32_t xoffset = 0, int32_t yoffset = 0, int32_t speed = 0);

// One art file holding tiles first .. first + tiles.size() - 1.
std::vector<uint8_t> build_art_file(int32_t first, std::span<const art_tile> tiles, const art_faults& faults = {});
// The set as art files numbered from 000 without gaps: tiles are grouped by
// tile / tilesperfile, each file spans its lowest to highest tile (missing
// numbers in between are empty tiles), groups without tiles are skipped.
// Names are "TILES000.ART" and up.
std::vector<grp_entry> build_art_files(const art_set& set, int32_t tilesperfile = 256);
