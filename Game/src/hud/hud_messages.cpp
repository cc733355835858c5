// The message queue, the quote rules and the HUD text lines (level and frame
// rate, weapon icon, debug coordinates, winner). Called by packets, chat,
// local keys and the tic runner (push, tick), the scripts and the player tic
// (quotes), the frame overlays and the status bar (drawing). A few string
// copies and glyphs per call.
#include "hud/hud_messages.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "engine_hooks.h"
#include "geometry.h"
#include "hud/hud_hooks.h"
#include "hud/hud_layers.h"
#include "player/player.h"
#include "render/screen.h"
#include "script/script_data.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "timer.h"
#include "world.h"

// Line i and messagetimers[i] belong together: a push shifts both arrays in step, so index 0 stays
// the newest line and a timer of 0 marks an empty slot.
char messagelines[MESSAGELINES][MESSAGELEN];
int16_t messagetimers[MESSAGELINES];
// Drawing sets the goal and the tic runner moves the row towards it, so the slide keeps game speed
// whatever the frame rate.
int32_t messagebottomrow = 0, messagebottomgoal = 0;
// Clock readings of the last sixteen measurements; the slot at fpsringindex is the oldest and the
// next to be overwritten.
int32_t fpsclockring[16];
int32_t fpsringindex = 0, fpsaverage = 0, fpsshown = 0;
uint8_t fpsholdflag = 0;

void hud_reset_messages() {
    std::memset(messagelines, 0, sizeof messagelines);
    std::memset(messagetimers, 0, sizeof messagetimers);
    messagebottomrow = messagebottomgoal = 0;
    std::memset(fpsclockring, 0, sizeof fpsclockring);
    fpsringindex = fpsaverage = fpsshown = 0;
    fpsholdflag = 0;
}

// Null counts as an empty line. The copy runs from the last slot down so that no line is
// overwritten before it has moved. The text must not point into messagelines, because the shift
// happens before it is read.
void hud_push_message(const char* text) {
    if (!text) text = "";
    for (int i = MESSAGELINES - 1; i > 0; i--) {
        std::memcpy(messagelines[i], messagelines[i - 1], MESSAGELEN);
        messagetimers[i] = messagetimers[i - 1];
    }
    std::snprintf(messagelines[0], MESSAGELEN, "%s", text);
    messagetimers[0] = MESSAGETICS;
    redrawborder = 1;
    // the text may come from a peer: it is an argument, never the format
    console_log("%s\n", messagelines[0]);
}

// A refusal changes nothing. A nonzero force gets a quote past the message setting only; a running
// kill quote still blocks it.
int player_set_quote(int32_t quote, int32_t player, int32_t force) {
    // quote numbers come from scripts and saved games
    if (quote < 0 || quote >= MAXQUOTES || player < 0 || player >= MAXPLAYERS) return 0;
    if (gameoptions.showmessages != 1 && force == 0) return 0;
    playerrec& p = playertab[player];
    if (p.quotetimer > 0 && (p.quotenumber == QUOTE_KILLEDBY || p.quotenumber == QUOTE_KILLED) &&
        quote != QUOTE_KILLEDBY && quote != QUOTE_KILLED)
        return 0;
    // The timer restarts before the same-number test, so a quote repeated every tic stays up
    // without asking for redraws. Quote 26 goes on to request them even when repeated.
    p.quotetimer = QUOTETICS;
    if (quote == p.quotenumber && quote != QUOTE_ALWAYSREDRAW) return 1;
    p.quotenumber = (int16_t)quote;
    redrawborder = 1;
    redrawstatusbar = 1;
    return 1;
}

void hud_tick_messages() {
    for (int16_t& t : messagetimers)
        if (t != 0 && --t == 0) redrawborder = 1;
    const int32_t d = messagebottomgoal - messagebottomrow;
    // Large distances snap: after a reset the row is 0 and the goal about 189, which would take
    // 189 tics to slide. The 8-row move for typing takes 8 tics, or none above screen size 8.
    if (d > 16 || d < -16 || gameoptions.screensize > 8) messagebottomrow = messagebottomgoal;
    else if (d > 0) messagebottomrow++;
    else if (d < 0) messagebottomrow--;
}

namespace {
// Fading flags of a text with t tics left on one anchor of the messages layer.
uint32_t fading_flags(int32_t t, uint32_t anchor) {
    // A line of 180 tics uses the first set for 176 tics, then gains bit 0x01 at 4 tics left and
    // bit 0x20 at 2.
    if (t > 4) return anchor | 0x1A;
    if (t > 2) return anchor | 0x1B;
    return anchor | 0x3B;
}
}  // namespace

void hud_draw_messages() {
    const int32_t base = gameoptions.screensize > 0 ? 189 : 192;
    if (messagebottomrow > base) messagebottomrow = base;
    const playerrec& local = playertab[hud_local_player()];
    // Only the goal moves here, 8 rows up while the local player types; hud_tick_messages brings
    // the row after it.
    messagebottomgoal = (local.modebits & MODE_TYPING) ? base - 8 : base;
    int shown = 0;
    // All timers age together and a push starts at the full time, so older lines run out first and
    // the first empty timer ends the queue. The count also places a kill quote below.
    for (; shown < MESSAGELINES && messagetimers[shown] > 0; shown++)
        draw_big_text_layered(160, messagebottomrow - 8 * shown, messagelines[shown], 0,
                              fading_flags(messagetimers[shown], HUD_MESSAGES_BOTTOM));
    const playerrec& v = playertab[hud_viewed_player()];
    // The quote belongs to the viewed player, while typing was tested on the local one. It is no
    // longer drawn in its last tic.
    if (v.quotetimer > 1 && v.quotenumber >= 0 && v.quotenumber < MAXQUOTES) {
        const char* text = quotetexts[v.quotenumber];
        // Kill quotes sit above the queue: with two lines shown and the bottom row at 189, the
        // quote goes to 189 - 16 - 4 = 169.
        if (v.quotenumber == QUOTE_KILLEDBY || v.quotenumber == QUOTE_KILLED)
            draw_big_text_layered(160, messagebottomrow - 8 * shown - 4, text, 0,
                                  fading_flags(v.quotetimer, HUD_MESSAGES_BOTTOM));
        else
            draw_big_text_layered(160, 0, text, 0, fading_flags(v.quotetimer, HUD_MESSAGES_TOP));
    }
}

namespace {
// dx and dy are design units added to a common corner, so that icons of different sizes line up;
// zoom is 16.16.
struct weaponicon {
    int16_t tile;
    int32_t zoom;
    int16_t dx, dy;
};
// by weapon number; tile 0 = no icon
constexpr weaponicon weaponicons[MAXWEAPONS] = {
    {0, 0, 0, 0},      {21, 60000, 8, 7},  {28, 45000, -1, 9}, {22, 45000, -1, 9},
    {23, 45000, 4, 9}, {26, 20000, 16, 13}, {25, 30000, 6, 14}, {29, 45000, 3, 9},
    {27, 75000, 10, 12}, {24, 45000, 1, 6}, {0, 0, 0, 0},      {32, 30000, 6, 4},
};
static_assert(std::size(weaponicons) == MAXWEAPONS);

void level_label(char* out, size_t size) {
    const char* usermap = hud_user_map_name();
    // A user map is named by its file name up to the first dot, or whole without one. Other levels
    // count from 0 inside, so volume 0, level 6 reads "e1l7".
    if (usermap[0] && gameoptions.menulevel == 7 && gameoptions.menuvolume == 0) {
        size_t n = std::strcspn(usermap, ".");
        std::snprintf(out, size, "%.*s", (int)n, usermap);
    } else {
        std::snprintf(out, size, "e%dl%d", (int)gameoptions.gamevolume + 1, (int)gameoptions.gamelevel + 1);
    }
}

// Compares the clock with its reading sixteen measurements ago. An unchanged clock skips the
// update, which would otherwise divide by zero, but the ring still advances.
void measure_frame_rate() {
    const int32_t c = timerclock;
    int32_t& old = fpsclockring[fpsringindex];
    if (c < old) {
        // the clock was set back (end screens, loads): start the ring again
        for (int32_t& r : fpsclockring) r = c;
    } else if (c != old) {
        const int32_t ticks = c - old;
        old = c;
        // The new rate gets a quarter of the weight. With a tickrate of 120, 32 ticks for 16
        // frames give 60, and an old average of 40 becomes (120 + 60) * 4 >> 4 = 45.
        fpsaverage = (int32_t)(((3 * (int64_t)fpsaverage + (int64_t)tickrate * 16 / ticks) * 4) >> 4);
    }
    fpsringindex = (fpsringindex + 1) & 15;
}
}  // namespace

void hud_draw_fps_and_level(int32_t* x, int32_t* y, int32_t* step) {
    // showfps is a bit mask: 1 draws this line, 2 the checksum table. The rate is measured only
    // while the line is on.
    if (gameoptions.showfps & 1) {
        char label[64], line[96];
        level_label(label, sizeof label);
        measure_frame_rate();
        if (gameoptions.screensize <= 8) {
            fpsshown = fpsaverage;
        } else if (timerclock % 64 >= 32) {
            // Above screen size 8 the number changes once per 64 clock ticks, which keeps border
            // redraws rare. The second half of each period arms the flag, and the first frame of
            // the next half period copies the average.
            fpsholdflag = 1;
        } else {
            if (fpsholdflag) {
                fpsshown = fpsaverage;
                redrawborder = 1;
            }
            fpsholdflag = 0;
        }
        std::snprintf(line, sizeof line, "%s %ld", label, (long)fpsshown);
        draw_small_text_layered(*x, *y, line, 23, 0x609A);
        *y += *step;
    }
    if (gameoptions.showfps & 2) net_draw_map_crc_table();
    if (gameoptions.hideweapon) {
        const playerrec& v = playertab[hud_viewed_player()];
        const int32_t w = v.heldweapon;
        if (w >= 0 && w < MAXWEAPONS && weaponicons[w].tile != 0) {
            const weaponicon& ic = weaponicons[w];
            // Weapon 1 with offsets 8 and 7 lands at 138, 177 up to screen size 4, and 30 rows
            // higher above it.
            const int32_t ix = 130 + ic.dx, iy = ic.dy + (gameoptions.screensize <= 4 ? 170 : 140);
            int32_t cx1, cy1, cx2, cy2;
            hud_screen_clip(&cx1, &cy1, &cx2, &cy2);
            show_screen_sprite(ix << 16, iy << 16, ic.zoom, 0, ic.tile, 0, 0, SS_DESIGNSPACE | SS_NOVIEWCLIP | SS_TOPLEFT,
                               cx1, cy1, cx2, cy2);
        }
    }
}

void draw_map_crc_backdrop(int32_t rows) {
    constexpr int32_t BOTTOM = 94;   // the warning text starts at row 95
    if (rows < 1) return;
    // Both ends count: 57 rows give a top of 38 and a centre of 66, 77 rows a top of 18 and a
    // centre of 56.
    const int32_t top = BOTTOM - rows + 1;
    int32_t cx1, cy1, cx2, cy2;
    hud_screen_clip(&cx1, &cy1, &cx2, &cy2);
    // the panel's rows in screen pixels
    const int32_t y1 = hud_messages_y(top, 'C') >> 16, y2 = (hud_messages_y(BOTTOM + 1, 'C') >> 16) - 1;
    // The oversized tile is cut to the panel's rows by the clip rectangle, which may only shrink
    // from the full screen; an empty one draws nothing.
    if (y1 > cy1) cy1 = y1;
    if (y2 < cy2) cy2 = y2;
    if (cy1 > cy2) return;
    // 32 times the layer's zoom: one small panel tile covers the whole table
    const int64_t zoom = (int64_t)messagesscale * 32;
    show_screen_sprite(hud_messages_x(160, 'C'), hud_messages_y((top + BOTTOM) / 2, 'C'),
                       (int32_t)(zoom > INT32_MAX ? INT32_MAX : zoom), 0, TILE_DARKPANEL, 8, 0,
                       SS_DESIGNSPACE | SS_NOVIEWCLIP | hud_layer_aspect(LAYER_MESSAGES), cx1, cy1, cx2, cy2);
}

// Outside match mode 1 the table moves down 8 rows for two to four players and 16 for more, so
// with three players the SEED row is 64 + 8 = 72.
void debug_draw_coordinates() {
    const int32_t n = gameoptions.gameplayercount;
    int32_t r = 0;
    if (gameoptions.matchmode != 1) {
        if (n >= 2 && n <= 4) r = 8;
        else if (n >= 5) r = 16;
    }
    const playerrec& p = playertab[hud_viewed_player()];
    const long lotag = p.cursector >= 0 && p.cursector < sectorcount ? (long)sectortab[p.cursector].lotag : 0L;
    struct line {
        const char* fmt;
        long value;
        int32_t row;
    };
    // Every value is widened to long because one shared snprintf call formats them all with %ld.
    const line lines[] = {
        {"X= %ld", (long)p.locx, 0},          {"Y= %ld", (long)p.locy, 7},
        {"Z= %ld", (long)p.locz, 14},         {"A= %ld", (long)p.angle, 21},
        {"ZV= %ld", (long)p.velz, 28},        {"OG= %ld", (long)p.onground, 35},
        {"AM= %ld", (long)p.ammo[11], 43},    {"LFW= %ld", (long)p.pendingweapon, 50},
        {"SECTL= %ld", lotag, 57},            {"SEED= %ld", (long)gamerandstate, 64},
        {"THOLD= %ld", (long)p.controllock, 71},
    };
    char text[64];
    for (const line& l : lines) {
        std::snprintf(text, sizeof text, l.fmt, l.value);
        draw_tiny_text_direct(200, r + l.row, text);
    }
}

void format_winner_message(int32_t player, char* buffer) {
    if (!buffer) return;
    char name[64];
    const char* src = player >= 0 && player < MAXPLAYERS ? hud_player_name(player) : "";
    if (src[0]) {
        size_t i = 0;
        for (; i < 63 && src[i]; i++) {
            // The unsigned type matters: bytes from 128 up would be negative in a signed char.
            // Control and non-ASCII bytes become spaces.
            unsigned char c = (unsigned char)src[i];
            name[i] = c >= 32 && c <= 126 ? (char)c : ' ';
        }
        name[i] = 0;
    } else {
        // Without a name the player's number counts from 1, so player 2 reads "3"; a negative
        // index reads "1".
        std::snprintf(name, sizeof name, "%d", player < 0 ? 1 : (int)player + 1);
    }
    std::snprintf(buffer, WINNERMESSAGELEN, "Player %s has won the match.", name);
}
