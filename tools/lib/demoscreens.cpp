// End-screen art, map arrows and short animations of the demo data set (see
// demoscreens.h). Each animation is a still backdrop with a bright disc
// moving across it and its words appearing letter by letter, coded by the
// animation writer; a few kilobytes each.
#include "demoscreens.h"

#include <cmath>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "anmwriter.h"
#include "demopicture.h"
#include "palwriter.h"

namespace {
uint8_t col(int ramp, int level) { return demo_colour(ramp, level < 0 ? 0 : level > 15 ? 15 : level); }

demo_picture gradient(int w, int h, int ramp, int from, int to) {
    // Row 0 gets from and the last row gets to; since the division truncates, a climb from 2 to 6
    // over 200 rows reaches 6 in row 199 alone. A picture one row high divides by 1 instead of 0.
    demo_picture p(w, h, 0);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) p.set(x, y, col(ramp, from + (to - from) * y / (h > 1 ? h - 1 : 1)));
    return p;
}

void frame_border(demo_picture& p, int ramp) {
    for (int x = 0; x < p.w; x++) p.set(x, 0, col(ramp, 14)), p.set(x, p.h - 1, col(ramp, 4));
    for (int y = 0; y < p.h; y++) p.set(0, y, col(ramp, 14)), p.set(p.w - 1, y, col(ramp, 4));
}

// A face of our own: eyes open or shut, mouth shut or open.
demo_picture face(int ramp, bool eyesopen, bool mouthopen) {
    demo_picture p(100, 100, DEMO_TRANSPARENT);
    for (int y = 0; y < 100; y++)
        for (int x = 0; x < 100; x++) {
            // Half a pixel is added so that distances are taken at pixel centres and the disc is
            // symmetric about 50. The level falls from 12 in the middle to 12 - 5 = 7 at the rim.
            const double d = std::hypot(x + 0.5 - 50, y + 0.5 - 50);
            if (d < 46) p.set(x, y, col(ramp, 12 - (int)(d / 8)));
        }
    for (int e = 0; e < 2; e++) {
        const int cx = e ? 66 : 34;
        if (eyesopen)
            p.fill_rect(cx - 6, 32, cx + 6, 44, col(RAMP_GREY, 15)), p.fill_rect(cx - 2, 36, cx + 2, 42, col(RAMP_GREY, 0));
        else
            p.fill_rect(cx - 7, 38, cx + 7, 40, col(RAMP_GREY, 1));
    }
    if (mouthopen)
        p.fill_rect(34, 62, 66, 80, col(RAMP_RED, 3));
    else
        p.fill_rect(34, 68, 66, 72, col(RAMP_RED, 5));
    return p;
}

demo_picture statistics_backdrop(int ramp, const char* word) {
    demo_picture p = gradient(320, 200, ramp, 2, 6);
    p.fill_rect(6, 60, 190, 150, col(ramp, 1));   // the rows' panel
    p.fill_rect(196, 28, 302, 134, col(ramp, 8));  // the frame the pictures stand in
    // Leaves a border 3 pixels wide and an opening of exactly 100 x 100, the size face draws.
    // Change one and the other has to follow.
    p.fill_rect(199, 31, 299, 131, col(ramp, 1));
    // Centred on 245, the word has space for twelve letters: 12 * 12 - 3 = 141 pixels, from 175 to
    // 315. A thirteenth would run past column 319 and be cut.
    p.text(word, 245, 150, 3, 3, col(ramp, 12), col(RAMP_GREY, 0));
    return p;
}

demo_picture final_picture(int ramp, const char* line1, const char* line2) {
    demo_picture p = gradient(320, 200, ramp, 1, 9);
    for (int y = 120; y < 200; y++)
        for (int x = 0; x < 320; x++)
            if ((x / 16 + y / 16) % 2) p.set(x, y, col(RAMP_GREY, 2));
    p.text(line1, 160, 40, 8, 7, col(RAMP_GOLD, 14), col(RAMP_BRICK, 2));
    p.text(line2, 160, 96, 3, 3, col(RAMP_SAND, 13), col(RAMP_GREY, 1));
    return p;
}

// The first episode's scene: a door in steps (table A) and a lamp (table B).
demo_picture door_step(int open) {
    demo_picture p(80, 64, DEMO_TRANSPARENT);
    p.fill_rect(0, 0, 80, 64, col(RAMP_STEEL, 4));
    // open runs from 0 to 5: the leaf narrows from 72 pixels to 12 and darkens from level 8 to 3.
    // At 6 both edges would meet at 40 and no leaf be drawn. The border comes after it because the
    // leaf reaches the bottom row.
    p.fill_rect(4 + open * 6, 4, 76 - open * 6, 64, col(RAMP_WOOD, 8 - open));
    frame_border(p, RAMP_STEEL);
    return p;
}

demo_picture lamp(bool lit) {
    demo_picture p(64, 48, DEMO_TRANSPARENT);
    for (int y = 0; y < 48; y++)
        for (int x = 0; x < 64; x++)
            if (std::hypot(x + 0.5 - 32, y + 0.5 - 24) < 20) p.set(x, y, col(lit ? RAMP_GOLD : RAMP_GREY, lit ? 14 : 4));
    return p;
}

// The map's player arrow pointing up; frames 1..3 swing its tail.
demo_picture arrow(int frame) {
    demo_picture p(16, 16, DEMO_TRANSPARENT);
    for (int y = 0; y < 8; y++)
        for (int x = 8 - y; x < 8 + y; x++) p.set(x, y, col(RAMP_GOLD, 15));
    // Frames 0 and 2 have the tail in the middle, so playing 0 to 3 in a loop swings it left,
    // back, right and back.
    const int swing = frame == 1 ? -2 : frame == 3 ? 2 : 0;
    p.fill_rect(6 + swing, 8, 10 + swing, 16, col(RAMP_GOLD, 11));
    return p;
}

void set_if_absent(art_set& set, int32_t tile, const demo_picture& p) {
    // count looks without inserting; reading through the brackets would add an empty tile and make
    // it seem drawn.
    if (!set.tiles.count(tile)) set.tiles[tile] = p.tile();
}

struct animspec {
    const char* name;
    const char* words;
    int ramp, frames;
};
constexpr animspec animations[] = {
    {"logo.anm", "VASK 3D", RAMP_GOLD, 30},        {"cineov2.anm", "THE STREETS ARE QUIET", RAMP_SKY, 24},
    {"cineov3.anm", "DOWN BELOW", RAMP_MOSS, 24},  {"TWNLOGO.ANM", "TARNWELL", RAMP_ORANGE, 20},
    {"VASKTEAM.ANM", "THE TEAM", RAMP_PURPLE, 20}, {"vol41a.anm", "FAR SIGNAL", RAMP_CYAN, 24},
    {"vol42a.anm", "A CALL", RAMP_STEEL, 20},      {"vol43a.anm", "ANSWERED", RAMP_STEEL, 16},
    {"vol4e1.anm", "SIGNAL LOST", RAMP_RED, 24},   {"vol4e2.anm", "SILENCE", RAMP_RED, 24},
    {"vol4e3.anm", "THE END", RAMP_GOLD, 24},
};

std::vector<uint8_t> build_animation(const animspec& a) {
    const palette_dat pal = demo_palette();
    std::vector<uint8_t> pal8(768);
    // Widens 6-bit colour values to 8 bits: 63 becomes 252. Anything above 63 would lose its top
    // bits in the cast.
    for (int i = 0; i < 768; i++) pal8[i] = (uint8_t)(pal.palette[i] << 2);
    const demo_picture back = gradient(320, 200, a.ramp, 1, 7);
    std::vector<std::vector<uint8_t>> frames;
    const int letters = (int)strlen(a.words);
    for (int f = 0; f < a.frames; f++) {
        demo_picture p = back;
        // t reaches exactly 1 in the last frame, which puts the disc at x 30 first and 290 last;
        // with its radius of 18 it stays inside the picture. A single frame is held at 0 to avoid
        // dividing by zero.
        const double t = a.frames > 1 ? (double)f / (a.frames - 1) : 0;
        const int cx = 30 + (int)(260 * t), cy = 150 + (int)(25 * std::sin(t * 6.283));
        for (int y = cy - 18; y <= cy + 18; y++)
            for (int x = cx - 18; x <= cx + 18; x++) {
                const double d = std::hypot(x - cx, y - cy);
                if (d < 18) p.set(x, y, col(RAMP_GOLD, 15 - (int)(d / 3)));
            }
        // At least one letter shows from the first frame on. For ANSWERED, 8 letters over 16
        // frames, frame 0 gives 8 / 16 + 1 = 1 and frame 13 gives 7 + 1 = 8, so the word stands
        // complete for the last three frames. The last frame gives 9, and the next line cuts that
        // back so that the copy does not read past the text.
        const int shown = letters * (f + 1) / a.frames + 1;
        std::string part(a.words, (size_t)(shown < letters ? shown : letters));
        p.text(part.c_str(), 160, 50, 5, 5, col(a.ramp, 15), col(RAMP_GREY, 0));
        frames.push_back(p.px);
    }
    return anm_build_file(pal8, frames);
}
}  // namespace

void tools_write_demo_screen_art(art_set& set) {
    // statistics: backdrop, waiting pictures (eyes), closing pictures (mouth); a second set for episode 2
    set.tiles[3240] = statistics_backdrop(RAMP_STEEL, "WELL DONE").tile();
    set.tiles[3241] = face(RAMP_SKIN, true, false).tile();
    set.tiles[3242] = face(RAMP_SKIN, false, false).tile();
    set.tiles[3243] = face(RAMP_SKIN, true, true).tile();
    set.tiles[3244] = face(RAMP_SKIN, true, false).tile();
    set.tiles[3245] = statistics_backdrop(RAMP_SKY, "STREETS DONE").tile();
    set.tiles[3246] = face(RAMP_MOSS, true, false).tile();
    set.tiles[3247] = face(RAMP_MOSS, false, false).tile();
    set.tiles[3248] = face(RAMP_MOSS, true, true).tile();
    set.tiles[3249] = face(RAMP_MOSS, true, false).tile();
    // the first episode's ending: backdrop (drawn from row 50), lamp (table B), door (table A)
    demo_picture scene = gradient(320, 150, RAMP_STEEL, 1, 5);
    scene.text("THE DEMO RUN IS OVER", 160, 110, 3, 3, col(RAMP_GOLD, 14), col(RAMP_GREY, 0));
    set.tiles[3260] = scene.tile();
    set.tiles[3261] = lamp(true).tile();
    set.tiles[3262] = lamp(false).tile();
    for (int i = 0; i < 6; i++) set.tiles[3263 + i] = door_step(i).tile();
    set.tiles[3292] = final_picture(RAMP_PURPLE, "THE END", "THANK YOU FOR PLAYING").tile();
    set.tiles[3293] = final_picture(RAMP_SKY, "THE END", "THE STREETS ARE QUIET").tile();
    // the totals' pictures, unless the menus' art drew them
    set_if_absent(set, 2456, gradient(320, 200, RAMP_STEEL, 1, 4));
    demo_picture title(200, 40, DEMO_TRANSPARENT);
    title.text("VASK 3D", 100, 6, 6, 5, col(RAMP_GOLD, 14), col(RAMP_BRICK, 2));
    set_if_absent(set, 2499, title);
    demo_picture edition(60, 16, DEMO_TRANSPARENT);
    edition.text("DEMO", 30, 3, 3, 2, col(RAMP_CYAN, 14), col(RAMP_GREY, 0));
    set_if_absent(set, 2503, edition);
    for (int f = 0; f < 4; f++) set.tiles[1400 + f] = arrow(f).tile();
}

std::vector<grp_entry> demo_animation_files() {
    std::vector<grp_entry> files;
    for (const animspec& a : animations) files.push_back({a.name, build_animation(a)});
    return files;
}

// The name has to match in case as well, since the table mixes names such as logo.anm and
// TWNLOGO.ANM. Only the matching one is built.
std::vector<uint8_t> demo_animation(const char* name) {
    for (const animspec& a : animations)
        if (std::strcmp(a.name, name) == 0) return build_animation(a);
    return {};
}

bool write_anim_seeds(const std::string& dir) {
    const std::string sub = dir + "/anim_fuzz";
    // The result is ignored because the directory may already exist. mkdir makes one level, so dir
    // itself must be there.
    mkdir(sub.c_str(), 0755);
    int n = 0;
    auto put = [&](const std::vector<uint8_t>& bytes) {
        return write_file_bytes(sub + "/seed" + std::to_string(n++), bytes);
    };
    if (!put(demo_animation("vol43a.anm")) || !put(demo_animation("TWNLOGO.ANM"))) return false;
    // one small record per code form, and a flagged record with extra bytes
    std::vector<uint8_t> codes;
    const uint8_t some[3] = {1, 2, 3};
    // Fills and skips each come with a large and a small count, 300 or 200 against 5, to bring out
    // their different forms. The end code goes last and closes the record.
    anm_code_copy(codes, some);
    anm_code_fill(codes, 300, 4);
    anm_code_skip(codes, 200);
    anm_code_fill(codes, 5, 6);
    anm_code_skip(codes, 5);
    anm_code_end(codes);
    const uint8_t extra[3] = {9, 9, 9};
    std::vector<std::vector<uint8_t>> records = {anm_make_record(codes), anm_make_record(codes, 1, extra),
                                                 anm_make_record(codes)};
    if (!put(anm_pack_file({}, records))) return false;
    anm_layout one;
    // The same three records again, now one to a page, so that a reader has to step from page to
    // page.
    one.maxrecordsperpage = 1;
    return put(anm_pack_file({}, records, one));
}
