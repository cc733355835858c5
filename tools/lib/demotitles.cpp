// Title pictures of the demo data set (see demotitles.h): gradients, a sun
// and hills for the first screen, a grid under stars for the second, and
// words in the tiny font's glyphs scaled up with a shadow. Called by the demo
// data set builder; five tiles, at most 320 x 200 each.
#include "demotitles.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "demopicture.h"
#include "palwriter.h"

namespace {
using picture = demo_picture;

picture first_title() {
    picture p(320, 200, 0);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) {
            // sky from deep purple to orange toward the horizon at row 130
            int level = y < 130 ? 2 + y * 10 / 130 : 3;
            int ramp = y < 70 ? RAMP_PURPLE : y < 130 ? RAMP_ORANGE : RAMP_MOSS;
            p.set(x, y, demo_colour(ramp, y < 130 ? level : 6 - (y - 130) / 14));
        }
    // the sun, half below the horizon
    for (int y = 70; y < 130; y++)
        for (int x = 110; x < 210; x++) {
            double d = std::hypot(x + 0.5 - 160, y + 0.5 - 130);
            if (d < 48) p.set(x, y, demo_colour(RAMP_GOLD, 15 - (int)(d / 8)));
        }
    // hills
    for (int x = 0; x < 320; x++) {
        int top = 118 + (int)std::lround(8 * std::sin(x / 23.0) + 5 * std::sin(x / 9.0 + 1));
        for (int y = top; y < 135; y++) p.set(x, y, demo_colour(RAMP_OLIVE, 3 + (y - top) / 5));
    }
    p.text("VASK 3D", 160, 18, 7, 6, demo_colour(RAMP_GOLD, 14), demo_colour(RAMP_BRICK, 2));
    p.text("A GENERATED DEMO", 160, 160, 2, 2, demo_colour(RAMP_SAND, 13), demo_colour(RAMP_GREY, 1));
    return p;
}

picture second_title() {
    picture p(320, 200, 0);
    for (int y = 0; y < 200; y++)
        for (int x = 0; x < 320; x++) p.set(x, y, demo_colour(RAMP_SKY, 1 + y * 4 / 140));
    // a floor grid in perspective below row 140: a row is a line where the
    // floor's distance passes a whole step, a column where its offset does
    for (int y = 140; y < 200; y++) {
        int step = 1024 / (y - 136) / 16, prev = 1024 / (y - 137) / 16;
        bool across = step != prev && y > 141;
        double depth = 1.0 / (y - 136);
        for (int x = 0; x < 320; x++) {
            double u = (x + 0.5 - 160) * depth * 0.5;
            bool along = std::fabs(u - std::round(u)) < depth * 0.5;
            p.set(x, y, across || along ? demo_colour(RAMP_CYAN, 12) : demo_colour(RAMP_SKY, 2));
        }
    }
    // stars from a fixed sequence
    uint32_t seed = 12345;
    for (int i = 0; i < 160; i++) {
        seed = seed * 1103515245u + 12345u;
        int x = (int)(seed >> 8) % 320, y = (int)(seed >> 20) % 130;
        p.set(x, y, demo_colour(RAMP_GREY, 10 + (int)(seed & 5)));
    }
    return p;
}

picture word(const char* s, int sx, int sy, int ramp) {
    int n = (int)strlen(s);
    picture p(n * 4 * sx + sx + 2, 5 * sy + sy + 2, DEMO_TRANSPARENT);
    p.text(s, p.w / 2 - sx / 2, 1, sx, sy, demo_colour(ramp, 14), demo_colour(RAMP_GREY, 0));
    return p;
}
}  // namespace

void tools_write_demo_titles(art_set& set) {
    set.tiles[titletile::TITLE1] = first_title().tile();
    set.tiles[titletile::TITLE2] = second_title().tile();
    set.tiles[titletile::WORD1] = word("VASK", 12, 8, RAMP_GOLD).tile();
    set.tiles[titletile::WORD2] = word("TORVO 3D", 5, 4, RAMP_RED).tile();
    set.tiles[titletile::EDITION] = word("DEMO EDITION", 3, 3, RAMP_CYAN).tile();
}
