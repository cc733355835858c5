// Drawn-sprite adjustment: rewrites the renderer's sprite copies for one
// picture (see drawnsprites.h). Called by the player view between render_view
// and the mask pass. Tiles are classified once through tables of 9216 entries,
// so each copy costs a few look-ups, not a chain of tests.
#include "view/drawnsprites.h"

#include <algorithm>
#include <cstdlib>

#include "actors/actor.h"
#include "fixmath.h"
#include "geometry.h"
#include "hud/overlays.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "player/weapons.h"   // muzzleflashuntil
#include "render/render.h"
#include "script/interp.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "shell/gameoptions.h"
#include "sim/prediction.h"
#include "sim/ticrunner.h"
#include "tables.h"
#include "tiles.h"
#include "timer.h"
#include "view/view.h"
#include "world.h"

namespace {

constexpr int16_t TILE_EFFECTOR = 1, TILE_PLAYER = 1405, TILE_EXPLOSION = 1890;
// Heights grow downward, so this is added to an eye height to reach the sprite's own.
constexpr int32_t PLAYERSPRITEZ = 10240;   // the player's sprite stands this far below the eye

// First pass: how a copy takes its light.
enum lightkind : uint8_t {
    // Has to stay the value 0: the tables start zeroed, so a tile that no line lists falls under
    // this rule.
    LIGHT_DEFAULT,   // kept for wall sprites, live enemies and players, else the sector's
    LIGHT_KEEP127,   // kept when 127, else the sector's
    LIGHT_680,       // a frame by angle, then the sector's
    LIGHT_KEEP,
    LIGHT_2296,      // blood: lock hides, palette 6 glows
    LIGHT_16,
    LIGHT_MARKER,    // hidden unless markers are shown
    LIGHT_SECTOR,
};

// Second pass, step 5: the built-in picture of a source tile.
enum picturekind : uint8_t {
    // Also relies on being 0, like the default light.
    PIC_FLOORPALETTE,   // every tile not listed
    PIC_46,
    PIC_100,
    PIC_SCREEN,
    PIC_GLOW,           // palette 6 glows, then the palette-2 lock
    PIC_661,
    PIC_LOCK2,
    PIC_PLAYER,
    PIC_1518,
    PIC_BODYFRAME,      // hidden under the lock, palette 6 glows, then the frame
    PIC_FRAME,
    PIC_CYCLE4,         // four frames by the clock
    PIC_1960,
    PIC_2605,
    PIC_HANDHELD,       // 2270, 2310: drawn beside their player
    PIC_DONE,           // nothing more
    PIC_2590,
};

// Second pass, step 8: last changes by source tile.
enum lastkind : uint8_t {
    // 0 again, so unlisted tiles get no last change.
    LAST_NONE,
    LAST_578,
    LAST_MIRROR5,
    LAST_1360,
    LAST_1380,
    LAST_1420,
    LAST_GLOWONFLOOR,   // 2270, 2271, 2310, 2311
    LAST_2533,
    LAST_2535,
    LAST_2567,
    LAST_BRIGHT,        // shade -127; an explosion flashes the view
    LAST_FOLLOW,        // 3999, 4095: the parent's picture
};

// One byte per tile for the questions the two passes ask. `light` is looked up by the tile of the
// copy, the other four by the tile of the source sprite, so a picture changed in step 5 or 6 does
// not change which later rule applies.
struct tiletables {
    uint8_t light[MAXTILES];
    uint8_t picture[MAXTILES];
    uint8_t last[MAXTILES];
    uint8_t locked[MAXTILES];      // hidden while the parental lock is on
    uint8_t noshadow[MAXTILES];
};

// Both ends are included and nothing is checked: the caller keeps `last` below MAXTILES.
void set_range(uint8_t* table, int32_t first, int32_t last, uint8_t value) {
    for (int32_t t = first; t <= last; t++) table[t] = value;
}

// The tables are filled by the lambda on the first call and kept for the rest of the run. A tile
// may stand in several tables at once: 100 has a picture rule and a last change, 4389 a light
// rule, a picture rule but no last change.
const tiletables& tables_of_tiles() {
    static tiletables t = [] {
        tiletables k{};
        for (int32_t tile : {550, 672, 673, 674, 1226, 4389}) k.light[tile] = LIGHT_KEEP127;
        k.light[680] = LIGHT_680;
        for (int32_t tile : {925, 926, 1007, 1008, 1009, 1046}) k.light[tile] = LIGHT_KEEP;
        set_range(k.light, 2296, 2299, LIGHT_2296);
        for (int32_t tile : {546, 547, 548, 549, 952}) k.light[tile] = LIGHT_16;
        for (int32_t tile : {3190, 3200, 3210}) k.light[tile] = LIGHT_MARKER;
        set_range(k.light, 2370, 2377, LIGHT_SECTOR);

        k.picture[46] = PIC_46;
        k.picture[100] = PIC_100;
        k.picture[499] = k.picture[502] = PIC_SCREEN;
        for (int32_t tile : {550, 672, 673, 674, 1226}) k.picture[tile] = PIC_GLOW;
        k.picture[661] = PIC_661;
        for (int32_t tile : {1233, 1234, 4389, 4410, 4411, 4460, 4461}) k.picture[tile] = PIC_LOCK2;
        k.picture[TILE_PLAYER] = PIC_PLAYER;
        k.picture[1518] = PIC_1518;
        for (int32_t tile : {1520, 1528, 1536, 1768, 1772, 1776, 2201, 2205, 2209, 2245, 2250, 2255, 2260, 2265, 2286})
            k.picture[tile] = PIC_BODYFRAME;
        set_range(k.picture, 2390, 2397, PIC_FRAME);
        for (int32_t tile : {2400, 2404, 2408, 2412, 2416}) k.picture[tile] = PIC_FRAME;
        k.picture[1646] = k.picture[2448] = PIC_CYCLE4;
        k.picture[1960] = PIC_1960;
        k.picture[2605] = PIC_2605;
        k.picture[2270] = k.picture[2310] = PIC_HANDHELD;
        // Ends the second pass after the position of step 4, so this tile gets no action frame,
        // shadow or last change.
        k.picture[2566] = PIC_DONE;
        k.picture[2590] = PIC_2590;

        k.last[578] = LAST_578;
        k.last[621] = k.last[1267] = LAST_MIRROR5;
        k.last[1360] = LAST_1360;
        k.last[1380] = LAST_1380;
        k.last[1420] = LAST_1420;
        for (int32_t tile : {2270, 2271, 2310, 2311}) k.last[tile] = LAST_GLOWONFLOOR;
        k.last[2533] = LAST_2533;
        k.last[2535] = LAST_2535;
        k.last[2567] = LAST_2567;
        for (int32_t tile : {100, 1625, 1641, 1646, 1656, 1890, 2219, 2333, 2448, 2536, 2605}) k.last[tile] = LAST_BRIGHT;
        k.last[3999] = k.last[4095] = LAST_FOLLOW;

        for (int32_t tile : {568, 577, 603, 693, 753, 768, 769, 774, 779, 869, 1280, 1289, 1294, 1298, 1306, 1312, 1317,
                             1321, 1334, 1335, 1336, 1347, 1358, 1359, 1395, 2254, 3450, 4427, 4470, 4498, 4545, 4557,
                             4591, 4592, 4864, 4866, 4871, 4872, 4874, 4946, 4947, 4957})
            k.locked[tile] = 1;
        set_range(k.locked, 963, 965, 1);
        set_range(k.locked, 1323, 1325, 1);
        set_range(k.locked, 2300, 2305, 1);
        set_range(k.locked, 2307, 2309, 1);
        set_range(k.locked, 4560, 4562, 1);

        // These tiles skip the whole of step 7, so the push-off count-down and the night-vision
        // colours pass them by as well as the shadow.
        for (int32_t tile : {551, 979, 1890, 4427}) k.noshadow[tile] = 1;
        return k;
    }();
    return t;
}

bool valid_tile(int32_t t) { return t >= 0 && t < MAXTILES; }
bool valid_sprite(int32_t s) { return s >= 0 && s < MAXSPRITES; }
bool valid_player(int32_t p) { return p >= 0 && p < MAXPLAYERS; }

// A full turn is 2048 units. The mask brings negative and large angles into the table: -512 reads
// entry 1536.
int32_t sine(int32_t a) { return sinelookup[a & 2047]; }
int32_t cosine(int32_t a) { return sinelookup[(a + 512) & 2047]; }
// Positions between two tics, exact for any two map values: `from` plus the
// part `ratio` (16.16) of the way to `to`; and `now` moved back toward `prev`
// by `back` of the step from `prev` to `cur`. The results wrap as stored values do.
int32_t between(int32_t from, int32_t to, int32_t ratio) {
    // The difference is taken in 64 bits because two distant map values can differ by more than 32
    // bits hold. From 100 to 300 at ratio 32768, half of 200 is added, giving 200.
    return wadd(from, (int32_t)((((int64_t)to - from) * ratio) >> 16));
}
// With `now` 1000, `prev` 900, `cur` 1000 and `back` 16384, a quarter of the step is taken off:
// 975. When `now` is not `cur`, the offset between them is kept, which is how a player's sprite
// follows the player's movement.
int32_t toward(int32_t now, int32_t prev, int32_t cur, int32_t back) {
    return wsub(now, (int32_t)((((int64_t)cur - prev) * back) >> 16));
}

// A plain narrowing would wrap: -130 would come out as 126, turning the brightest shade into
// nearly the darkest.
int8_t clamp_shade(int32_t s) { return (int8_t)(s < -128 ? -128 : s > 127 ? 127 : s); }

// A hidden copy keeps its place in the list, so the indices of the walk stay valid and later steps
// may still run on it.
void hide(spriterec& c) { c.xscale = c.yscale = 0; }

// The light of a sector: its ceiling's when the ceiling is open sky, else its floor's.
int8_t sector_light(int32_t sector) {
    // A sector number outside the map gives the neutral shade 0.
    if (!sector_in_map(sector)) return 0;
    const sectorrec& s = sectortab[sector];
    const int32_t shade = (s.ceilflags & 1) ? s.ceilshadelevel : s.floorshadelevel;
    return (int8_t)(shade == -128 ? -127 : shade);
}

// A floor palette of 0 means no tint, and the copy then keeps the palette it has.
void floor_palette(spriterec& c) {
    if (sector_in_map(c.sector) && sectortab[c.sector].floorpalette != 0) c.palette = sectortab[c.sector].floorpalette;
}

// View indices (the copy's angle against the camera's, or against the
// direction from the camera to the copy).
int32_t eight_view(int32_t spriteangle, int32_t reference) { return ((spriteangle - reference + 3200) & 2047) >> 8; }
// The direction from the camera to the copy, so a view taken against it changes as the copy moves
// across the picture, even when the camera's facing stays the same.
int32_t angle_from_camera(const spriterec& c, int32_t camx, int32_t camy) {
    return vector_angle(wsub(c.locx, camx), wsub(c.locy, camy));
}
// Five pictures cover eight views: the views beyond 4 are the mirrored 3..1.
int32_t mirror_5_of_8(spriterec& c, int32_t k) {
    // View 6, for example, is picture 2 with the mirror bit 0x4 set.
    if (k > 4) {
        c.cstat |= 0x4;
        return 8 - k;
    }
    // The copy may arrive with the bit set from its source sprite, so the unmirrored views have to
    // clear it.
    c.cstat &= (uint16_t)~0x4;
    return k;
}
// Seven pictures cover twelve views.
int32_t mirror_7_of_12(spriterec& c, int32_t camx, int32_t camy) {
    // Twelve steps of 170 cover 2040 of the 2048 units, so the last eight angles give 12, which
    // folds to picture 0 mirrored. The result is therefore 0 to 6 for all angles.
    const int32_t k = ((c.angle - angle_from_camera(c, camx, camy) - 896) & 2047) / 170;
    if (k > 6) {
        c.cstat |= 0x4;
        return 12 - k;
    }
    c.cstat &= (uint16_t)~0x4;
    return k;
}

// The script's action record at `address`, or null when it is none.
const int32_t* action_record(int32_t address) {
    // Zero and negative addresses stand for no action; callers have to be ready for null.
    if (address <= 0) return nullptr;
    return script_record(address, ACTIONRECWORDS);
}

// The range test comes first because the actor table is indexed by MAXACTORTILES, a limit of its
// own.
bool has_script_actor(int32_t tile) { return tile >= 0 && tile < MAXACTORTILES && tileactorentry[tile] != 0; }

// The starting action of the player tile's actor header.
const int32_t* player_start_action() {
    // Null when the player tile has no script actor, its header cannot be resolved or it names no
    // action. Step 6 then leaves the picture as it is.
    if (!has_script_actor(TILE_PLAYER)) return nullptr;
    const int32_t* header = script_record(tileactorentry[TILE_PLAYER], ACTORHEADERWORDS);
    return header ? action_record(header[HEADER_ACTION]) : nullptr;
}

// A copy appended after the scan's copies; false when the list is full.
spriterec* append_copy(const spriterec& from) {
    // The new copy keeps the parent of `from`, so the second pass reaches it later, applies the
    // effector and parental-lock rules to it and stops at step 3 because of its status. The light
    // pass is over by then, so shade and palette are what the caller sets.
    if (drawnspritecount >= MAXDRAWNSPRITES) return nullptr;
    spriterec& n = drawnsprites[drawnspritecount++];
    n = from;
    n.status = ADDEDCOPYSTATUS;
    return &n;
}

// Indexed by the player's held weapon. The caller lets in 1 to MAXWEAPONS - 1, so entry 0 is a
// filler.
constexpr int16_t heldweapontiles[MAXWEAPONS] = {0, 21, 28, 22, 23, 26, 25, 29, 27, 24, 26, 32};

// ---- first pass ----
void light_copy(spriterec& c, const spriterec& s, const tiletables& k) {
    // A copy whose tile is out of range takes the default rule instead of reading past the table.
    const int32_t tile = c.tile;
    const uint8_t kind = valid_tile(tile) ? k.light[tile] : (uint8_t)LIGHT_DEFAULT;
    switch (kind) {
        case LIGHT_KEEP127:
            if (c.shadelevel != 127) c.shadelevel = sector_light(c.sector);
            break;
        case LIGHT_680:
            // The reference angle is 0, so the picture follows the sprite's own angle and not the
            // camera. Angle 0 gives (3200 & 2047) >> 8 = 4, the tile four after the source's.
            // Starting from the source tile keeps the offset from adding up.
            c.tile = (int16_t)(s.tile + mirror_5_of_8(c, eight_view(c.angle, 0)));
            c.shadelevel = sector_light(c.sector);
            break;
        case LIGHT_KEEP:
            break;
        case LIGHT_2296:
            if (gameoptions.parentallock) {
                hide(c);
                c.shadelevel = 16;
            } else {
                c.shadelevel = (int8_t)(c.palette == 6 ? -127 : 16);
            }
            break;
        case LIGHT_16:
            c.shadelevel = 16;
            break;
        case LIGHT_MARKER:
            if (!gameoptions.markers) hide(c);
            break;
        case LIGHT_SECTOR:
            c.shadelevel = sector_light(c.sector);
            break;
        default:
            // A dead enemy, with extravalue at 0 or below, loses its exemption and darkens with
            // the sector like scenery.
            if ((c.cstat & 0x10) || (sprite_is_enemy(s) && s.extravalue > 0) || c.status == 10) break;
            c.shadelevel = sector_light(c.sector);
            break;
    }
}

// What the second pass carries from the player-sprite rules to steps 6-8.
struct copystate {
    const int32_t* actionoverride = nullptr;   // the player looks through a camera: frame 0 of this action
    // Kept apart from the pointer because the override itself may be null: step 6 must then find
    // no action, not fall back on the one the actor is running.
    bool useoverride = false;
};

}  // namespace

// Runs after the scan has filled the list of copies. The first pass sets light, the second
// position, picture, shadow and last changes, appending copies as it goes. Besides the copies it
// writes `aux16` and `yshift` of the source sprites and, for an explosion, the view's flash state,
// so calling it twice for one picture is not neutral. `smoothratio` is the 16.16 share of the way
// from the previous tic to the current one.
void adjust_drawn_sprites(int32_t camx, int32_t camy, int16_t camangle, int32_t smoothratio) {
    const tiletables& k = tables_of_tiles();
    // Outside 0 to 65536 the position formulas would run past the two tics they blend.
    if (smoothratio < 0) smoothratio = 0;
    if (smoothratio > 65536) smoothratio = 65536;
    // The share still to go. At a full ratio it is 0 and sprites stand at their current positions.
    const int32_t back = 65536 - smoothratio;
    const int32_t viewed = valid_player(viewedplayer) ? viewedplayer : 0;
    const playerrec& vp = playertab[viewed];
    const int32_t cam = camangle & 2047;

    // A pass of its own, finished before the second one appends copies, so shadows and held
    // weapons keep the shade their makers give them.
    for (int32_t j = 0; j < drawnspritecount && j < MAXDRAWNSPRITES; j++) {
        spriterec& c = drawnsprites[j];
        if (!valid_sprite(c.parent)) continue;
        light_copy(c, spritetab[c.parent], k);
    }

    // The list may grow while it is walked: appended copies are visited too
    // (and left alone by step 3).
    for (int32_t j = 0; j < drawnspritecount && j < MAXDRAWNSPRITES; j++) {
        spriterec& c = drawnsprites[j];
        // Copies without a valid parent have no source to read and stay as they are. Later rules
        // use this by setting the parent to -1.
        if (!valid_sprite(c.parent)) continue;
        const int32_t si = c.parent;
        // Not a const reference: the player rule stores the drawing shift back in the source
        // sprite.
        spriterec& s = spritetab[si];
        actorrec& a = actortab[si];
        const int32_t stile = s.tile;
        const bool tileok = valid_tile(stile);

        // 1. effectors are shown only as the demo-recording marker
        if (stile == TILE_EFFECTOR) {
            // The marker swaps between its two tiles every 8 clock units.
            if (s.lotag == 27 && gameoptions.demomode == 1) {
                c.tile = (int16_t)((timerclock & 8) ? 12 : 11);
                c.cstat |= 0x80;
            } else {
                hide(c);
            }
        } else if (tileok) {
            // 2. the parental lock
            if (gameoptions.parentallock && k.locked[stile]) {
                // Leaves before step 8, so the sprite's `aux16` still holds the tile it was last
                // drawn with, or its count-down.
                hide(c);
                continue;
            }
            if (stile == 4890) c.shadelevel = -127;
        }
        // 3.
        if (c.status == ADDEDCOPYSTATUS) continue;

        // 4. position between the two tics
        const int32_t q = s.vely;
        // A player's sprite carries its player number in `vely`. With a number out of range it is
        // handled as an ordinary sprite, and the player table is not touched.
        const bool playersprite = stile == TILE_PLAYER && valid_player(q);
        if (playersprite && playertab[q].camerasprite == -1 && s.parent >= 0) {
            const playerrec& pq = playertab[q];
            // The player's step is taken back from the sprite's position, so an offset between the
            // two survives. The height is instead rebuilt from the player's eye, because the
            // sprite's own z is not used here.
            c.locx = toward(s.locx, pq.prevx, pq.locx, back);
            c.locy = toward(s.locy, pq.prevy, pq.locy, back);
            c.locz = wadd(between(pq.prevz, pq.locz, smoothratio), PLAYERSPRITEZ);
        } else {
            const int32_t st = s.status;
            // Sprites of the other statuses, and tile 1221 in status 0, stay where the scan copied
            // them.
            if ((st == 0 && stile != 1221) || st == 1 || st == 4 || st == 5 || st == 6 || st == 10) {
                // `now` and `cur` are the same value here, so this is plain blending: previous 0,
                // current 80 and a quarter of the tic still to go give 60.
                c.locx = toward(s.locx, a.prevx, s.locx, back);
                c.locy = toward(s.locy, a.prevy, s.locy, back);
                c.locz = toward(s.locz, a.prevz, s.locz, back);
            }
        }

        // 5. built-in pictures
        copystate cs;
        const uint8_t pic = tileok ? k.picture[stile] : (uint8_t)PIC_FLOORPALETTE;
        // True when the copy was hidden, which the callers store in `done`. Without the lock, or
        // with another palette, the copy goes on to the later steps.
        auto palette2_lock = [&]() {
            if (gameoptions.parentallock && s.palette == 2) {
                hide(c);
                return true;
            }
            return false;
        };
        auto frame = [&]() {
            // In this one case `vely` holds a whole tile number that replaces the picture;
            // otherwise the counter is an offset from the copy's tile. A negative `vely` is no
            // tile and falls back to the counter.
            if (stile == 2400 && a.hittile == 3400 && s.vely >= 0)
                c.tile = s.vely;
            else
                c.tile = (int16_t)(c.tile + a.counter);
            c.shadelevel = clamp_shade(c.shadelevel - 6);
            floor_palette(c);
        };
        // Once set, steps 6 to 8 are skipped, and with them the record of the drawn tile and the
        // mirror-floor test at the end.
        bool done = false;
        switch (pic) {
            case PIC_46:
                // One full sine wave lasts 128 clock units: clock 32 gives 32 * 16 = 512, a
                // quarter turn and the peak of the shade.
                c.shadelevel = (int8_t)(sinelookup[((timerclock & 127) * 16) & 2047] >> 10);
                done = true;
                break;
            case PIC_100:
                // Subtracting raises the copy.
                c.locz = wsub(c.locz, 1024);
                break;
            case PIC_SCREEN:
                if (viewscreensprite >= 0 && valid_sprite(s.parent) && actortab[s.parent].counter == 1) {
                    c.tile = TILE_STATIC;   // the screen's static
                    // only the picture depends on it: the run-time generator, not the game's
                    const int r = rand();
                    // Both flip bits are cleared first, then filled from the random number, so the
                    // static takes one of four orientations.
                    c.cstat = (uint16_t)((c.cstat & ~0xC) | (r & 0xC));
                    // The growth is on the copy, not the source sprite, so it does not build up
                    // from picture to picture.
                    c.xscale = (uint8_t)(c.xscale + 8);
                    c.yscale = (uint8_t)(c.yscale + 8);
                }
                break;
            case PIC_GLOW:
                if (c.palette == 6) c.shadelevel = -127;
                done = palette2_lock();
                break;
            case PIC_661:
                if (sector_in_map(c.sector) && sectortab[c.sector].floortile == 200)
                    c.palette = 7;
                else
                    floor_palette(c);
                break;
            case PIC_LOCK2:
                done = palette2_lock();
                break;
            case PIC_1518:
                c.locz = wadd(c.locz, 6144);
                break;
            case PIC_BODYFRAME:
                if (gameoptions.parentallock) {
                    hide(c);
                    done = true;
                    break;
                }
                // `frame` takes off 6 more, which makes -126 and stays inside the shade range.
                if (c.palette == 6) c.shadelevel = -120;
                frame();
                break;
            case PIC_FRAME:
                frame();
                break;
            case PIC_CYCLE4:
                // Steps on every 16 clock units: at clock 40, (40 >> 4) & 3 is 2, the third
                // picture.
                c.tile = (int16_t)(stile + ((timerclock >> 4) & 3));
                break;
            case PIC_1960: {
                const int32_t f = mirror_7_of_12(c, camx, camy);
                // Two sets of seven pictures, 1960 to 1966 while the action frame is within 64 of
                // zero and 1967 to 1973 beyond. View 3 at frame 10 gives 1963.
                c.tile = (int16_t)(1967 + f - (std::abs(a.actionframe) < 65 ? 7 : 0));
                break;
            }
            case PIC_2605:
                c.tile = (int16_t)(2605 + mirror_7_of_12(c, camx, camy));
                break;
            case PIC_HANDHELD: {
                // A parent that is not in the players' status leaves the copy where it stands; the
                // glow rule of step 8 still follows.
                if (!valid_sprite(s.parent) || spritetab[s.parent].status != 10) break;
                const spriterec& owner = spritetab[s.parent];
                const playerrec& pv = vp;
                // The viewed player's own one is not drawn in the first-person view.
                if (owner.vely == viewed && !drawingsecondaryview && pv.chasecam == 0) {
                    hide(c);
                    break;
                }
                // Turned to face the camera, then put a small step from the owner toward it, so
                // the copy does not share the owner's exact point.
                c.angle = (int16_t)vector_angle(wsub(camx, c.locx), wsub(camy, c.locy));
                c.locx = wadd(owner.locx, cosine(c.angle) >> 10);
                c.locy = wadd(owner.locy, sine(c.angle) >> 10);
                break;
            }
            case PIC_DONE:
                done = true;
                break;
            case PIC_2590:
                if (s.status == 5 && valid_sprite(s.parent)) {
                    const spriterec& owner = spritetab[s.parent];
                    const int32_t a1 = vector_angle(wsub(owner.locx, vp.locx), wsub(owner.locy, vp.locy));
                    const int32_t a2 = vector_angle(wsub(owner.locx, c.locx), wsub(owner.locy, c.locy));
                    // The difference is wrapped to -1024..1023 before the test. Angles 100 and
                    // 1100 give -1000: more than a quarter turn apart, so the player and the copy
                    // are on opposite sides of the owner.
                    if (std::abs(((a1 - a2 + 1024) & 2047) - 1024) >= 513) {
                        const int32_t ps = vp.spriteindex;
                        // Without a valid player sprite the distance counts as 0, which cannot
                        // exceed the other one, so the copy stays visible.
                        const int32_t dplayer = valid_sprite(ps) ? approx_distance_2d(wsub(spritetab[ps].locx, owner.locx),
                                                                                      wsub(spritetab[ps].locy, owner.locy))
                                                                 : 0;
                        const int32_t dcopy = approx_distance_2d(wsub(c.locx, owner.locx), wsub(c.locy, owner.locy));
                        if (dplayer > dcopy) hide(c);
                    }
                }
                done = true;
                break;
            case PIC_PLAYER: {
                if (!playersprite) {
                    floor_palette(c);
                    break;
                }
                playerrec& pq = playertab[q];
                if (c.palette == 1) c.locz = wsub(c.locz, 4608);
                if (pq.chasecam && pq.camerasprite == -1) {
                    c.cstat |= 0x2;
                    // the chase camera sees the local player where the prediction puts it
                    if (q == viewed && viewed == myconnectindex && netplayercount >= 2) {
                        // In a network game this replaces the position of step 4. The sector has
                        // to move along with it, because the water, floor and palette tests below
                        // read the copy's sector.
                        c.locx = between(predoldx, predx, smoothratio);
                        c.locy = between(predoldy, predy, smoothratio);
                        c.locz = wadd(between(predoldz, predz, smoothratio), PLAYERSPRITEZ);
                        // Turns the short way round. From 2040 to 8 the wrapped difference is 16,
                        // so half a tic gives 2048, which the view formulas mask back to 0.
                        c.angle = (int16_t)(predoldang +
                                            (((((predang - predoldang - 1024) & 2047) - 1024) * smoothratio) >> 16));
                        c.sector = predsector;
                    }
                }
                // The chase camera does not count as outside: one's own body in that view gets no
                // held-weapon copy.
                const bool outside = drawingsecondaryview || q != viewed || s.parent < 0;
                if (outside) {
                    const int32_t body = pq.spriteindex;
                    const bool alive = valid_sprite(body) && spritetab[body].extravalue > 0;
                    if (gameoptions.gameplayercount > 1 && gameoptions.showweapon && alive && pq.heldweapon > 0 &&
                        pq.heldweapon < MAXWEAPONS) {
                        const int16_t shade = c.shadelevel;
                        if (spriterec* w = append_copy(c)) {
                            // The copy was cloned from the body, so the body's mirroring,
                            // translucency and colours have to be taken off the weapon.
                            w->cstat = 0;
                            w->palette = 0;
                            w->shadelevel = (int8_t)shade;
                            w->tile = heldweapontiles[pq.heldweapon];
                            // Measured from the sprite for a body with no parent, from the
                            // player's eye otherwise.
                            w->locz = s.parent < 0 ? wsub(s.locz, 13056) : wsub(pq.locz, 3072);
                            w->xscale = w->yscale = (uint8_t)(pq.heldweapon == 5 ? 10 : 16);
                        }
                        if (c.yscale < 4) c.yscale = 4;
                    }
                    if (s.parent < 0) {
                        // A body without a parent gets its pictures here and not from the script:
                        // 390 tiles on in water, 60 tiles on when more than 16384 above the floor.
                        // View 2 in water is 1405 + 392 = 1797.
                        int32_t f = mirror_5_of_8(c, eight_view(c.angle, cam));
                        if (sector_in_map(c.sector) && sectortab[c.sector].lotag == 2)
                            f += 390;
                        else if ((int64_t)a.floorheight - s.locz > 16384)
                            f += 60;
                        c.tile = (int16_t)(c.tile + f);
                        c.palette = pq.playerpal;
                        floor_palette(c);
                        // Keeps step 6 from adding an action frame on top of this picture.
                        done = true;
                        break;
                    }
                }
                // the sprite's drawing height follows the floor under the player
                if (pq.heldbysprite == -1 && sector_in_map(c.sector) && (sectortab[c.sector].lotag & 2047) != 1) {
                    const int32_t body = pq.spriteindex;
                    const int32_t floorz = valid_sprite(body) ? actortab[body].floorheight : s.locz;
                    const int64_t d = (int64_t)s.locz - floorz + 768;
                    int32_t shift = 0;
                    // The size test also keeps the divisor from being 0. A depth of 4096 at yscale
                    // 40 gives 4096 / 160 = 25.
                    if (d > 1024 && s.yscale > 32 && s.extravalue > 0) shift = (int32_t)std::min<int64_t>(127, d / (4 * s.yscale));
                    // Stored in the source sprite, so it outlives this picture; the current copy
                    // keeps the shift it was made with.
                    s.yshift = (int8_t)(shift > 127 ? 127 : shift);
                }
                if (pq.camerasprite >= 0) {
                    // Set even when the action comes back null, so a player looking through a
                    // camera does not run the actor's current animation.
                    cs.useoverride = true;
                    cs.actionoverride = player_start_action();
                }
                if (gameoptions.viewcamera == -1 && pq.camerasprite < 0 && s.parent >= 0 && !drawingsecondaryview &&
                    pq.chasecam == 0 && q == viewed) {
                    hide(c);
                    // Drops the link to the source as well as the size, so code that needs a valid
                    // parent passes this copy by.
                    c.parent = -1;
                    done = true;
                    break;
                }
                floor_palette(c);
                // Lifts a small body that would reach below the floor back onto it.
                if (c.locz > a.floorheight && c.xscale < 32) c.locz = a.floorheight;
                break;
            }
            default:
                floor_palette(c);
                break;
        }
        if (done) continue;

        // 6. action frames by view
        if (has_script_actor(stile)) {
            const int32_t* action = cs.useoverride ? cs.actionoverride : action_record(a.actionpointer);
            if (action) {
                // The number of views is also the distance in tiles from one frame to the next,
                // which is why it multiplies the frame number below.
                const int32_t v = action[ACTION_VIEWKIND];
                const int32_t actionframe = cs.useoverride ? 0 : a.actionframe;
                int32_t f = 0;
                switch (v) {
                    case 2:
                        f = eight_view(c.angle, cam) & 1;
                        break;
                    case 3:
                    case 4: {
                        // The shift binds before the final `& 7`, so 16 directions fold to 8 and
                        // opposite facings share a picture. Of those, 4 to 7 are 3 to 0 mirrored:
                        // 5 becomes picture 2.
                        const int32_t k8 = ((c.angle - cam + 3200) & 2047) >> 7 & 7;
                        if (k8 > 3) {
                            c.cstat |= 0x4;
                            f = 7 - k8;
                        } else {
                            c.cstat &= (uint16_t)~0x4;
                            f = k8;
                        }
                        break;
                    }
                    case 5:
                        // Measured against the direction to the copy, unlike the views above that
                        // use the camera's facing.
                        f = mirror_5_of_8(c, eight_view(c.angle, angle_from_camera(c, camx, camy)));
                        break;
                    case 7:
                        f = mirror_7_of_12(c, camx, camy);
                        break;
                    case 8:
                        f = eight_view(c.angle, cam);
                        // All eight views have pictures of their own, so a mirror bit from the
                        // source must not survive.
                        c.cstat &= (uint16_t)~0x4;
                        break;
                    default:
                        f = 0;
                        break;
                }
                // Script numbers, computed wide: a frame that names no tile
                // hides the copy (stepping back from far beyond the tiles
                // could take a very long time).
                int64_t t = (int64_t)c.tile + (int16_t)action[ACTION_STARTFRAME] + (int64_t)actionframe * v + f;
                // Steps back over empty tiles a whole frame at a time, which keeps the view: with
                // 5 views an empty 1515 tries 1510. A count of 0 would not move and a negative one
                // would climb, so both stay out, as does a start beyond the width table.
                if (v > 0 && t < MAXTILES)
                    while (t > 0 && tilewidth[t] == 0) t -= v;
                if (t < 0 || t >= MAXTILES) {
                    hide(c);
                    continue;
                }
                c.tile = (int16_t)t;
                // A negative `aux16` is the count-down of step 7 and must not be overwritten
                // before that step has seen it.
                if (a.aux16 >= 0) a.aux16 = c.tile;
            } else if (drawingsecondaryview == 1) {
                c.cstat |= 0x4;
            }
        }

        // 7. shadows and night vision
        const bool shadowed = s.status == 13 || sprite_is_enemy(s) || (stile == TILE_PLAYER && s.parent >= 0);
        if (shadowed && !(tileok && k.noshadow[stile])) {
            if (a.aux16 < 0) {
                // Rises by one for each copy handled and skips the rest of the steps meanwhile:
                // from -3, three pictures pass before shadows and last changes apply again.
                a.aux16++;
                continue;
            }
            // Shadows stop at a limit of their own. When the list is full the append gives null,
            // and the sprite simply has no shadow.
            if (gameoptions.shadows && drawnspritecount < MAXSHADOWCOPIES && sector_in_map(c.sector)) {
                const sectorrec& sec = sectortab[c.sector];
                // The sector's floor is the starting choice; plain and water sectors use the floor
                // height kept with the actor instead, except for the statuses and tiles excluded
                // below.
                int32_t f = sec.floorheight;
                if ((sec.lotag & 255) <= 2 && s.status != 4 && s.status != 5 && stile != 1880 && stile != 1920)
                    f = a.floorheight;
                // Wants the sprite less than 2048 below that floor and the viewer's eye above it,
                // since smaller z is higher.
                if ((int64_t)s.locz - f < 2048 && vp.locz < f) {
                    const uint8_t yscale = c.yscale;
                    if (spriterec* sh = append_copy(c)) {
                        // An eighth of the body's height, laid at the floor: 40 becomes 5. The
                        // scale was saved before the append, and the body's mirroring and frame
                        // come along from the clone.
                        sh->yscale = (uint8_t)(yscale / 8);
                        sh->shadelevel = 127;
                        sh->palette = 4;
                        sh->cstat |= 0x2;
                        sh->locz = f;
                    }
                    if (c.yscale < 4) c.yscale = 4;
                }
            }
            // Comes after the light and palette rules so that it wins over them, and reaches just
            // the sprites that passed the test at the top of this step.
            if (vp.nightvision > 0 && vp.nightvisionon) {
                c.shadelevel = 0;
                c.palette = 6;
            }
        }

        // 8. last changes
        const uint8_t last = tileok ? k.last[stile] : (uint8_t)LAST_NONE;
        // The explosion test reads the copy's tile as earlier steps left it. The flash belongs to
        // the whole view, not the copy, and lasts 32 clock units.
        auto bright = [&]() {
            c.shadelevel = -127;
            if (c.tile == TILE_EXPLOSION) {
                playertab[viewed].visibility = -127;
                palettetinted = 1;
                muzzleflashuntil = timerclock + 32;
            }
        };
        switch (last) {
            case LAST_578:
                c.tile = (int16_t)(578 + (int16_t)a.actioncount);
                break;
            case LAST_MIRROR5:
                c.tile = (int16_t)(c.tile + mirror_5_of_8(c, eight_view(c.angle, cam)));
                break;
            case LAST_1360:
                c.shadelevel = -127;
                // The source's shade serves as a frame number here, two shades to a picture, while
                // the copy is drawn at full brightness. Shade 6 gives the third tile after the
                // copy's.
                c.tile = (int16_t)(c.tile + s.shadelevel / 2);
                break;
            case LAST_1380:
                // For this tile the move field is used as a plain offset into the pictures.
                c.tile = (int16_t)(1380 + a.movepointer);
                break;
            case LAST_1420: {
                const int32_t f = mirror_5_of_8(c, eight_view(c.angle, cam));
                // Tiles 1425 to 1429 while the counter is below 4, then 1420 to 1424.
                c.tile = (int16_t)(1420 + (a.counter < 4 ? 5 : 0) + f);
                if (valid_sprite(s.parent)) {
                    c.shadelevel = spritetab[s.parent].shadelevel;
                    c.palette = spritetab[s.parent].palette;
                }
                break;
            }
            case LAST_GLOWONFLOOR: {
                c.shadelevel = -127;
                const int32_t ptile = valid_sprite(s.parent) ? spritetab[s.parent].tile : -1;
                // A missing parent counts as tile -1 and so lies on the floor too; just the two
                // listed parents keep the copy at its own height.
                if (ptile != 908 && ptile != 910 && sector_in_map(c.sector)) c.locz = sectortab[c.sector].floorheight;
                break;
            }
            case LAST_2533:
                c.tile = (int16_t)(c.tile + (a.counter & 1));
                [[fallthrough]];
            case LAST_2535:
                // Both flip bits up to counter 1, 0x8 alone at 2, none from 3 on. The order
                // matters, as the later lines take away what this one sets.
                c.cstat |= 0xC;
                if (a.counter > 1) c.cstat &= (uint16_t)~0x4;
                if (a.counter > 2) c.cstat &= (uint16_t)~0xC;
                break;
            case LAST_2567:
                if (sector_in_map(c.sector) && sectortab[c.sector].lotag == 2) c.palette = 8;
                if (valid_sprite(s.parent)) c.locz = wsub(spritetab[s.parent].locz, 768);
                // Sets the height to 0 while the viewer's night vision is off; the palette and
                // glow are still applied.
                if (tile2567style == 2 && vp.nightvisionon == 0) c.yscale = 0;
                bright();
                break;
            case LAST_BRIGHT:
                bright();
                break;
            case LAST_FOLLOW:
                // A parent in status MAXSTATUS is a freed slot, whose fields no longer describe a
                // sprite.
                if (valid_sprite(s.parent) && spritetab[s.parent].status != MAXSTATUS) {
                    const spriterec& owner = spritetab[s.parent];
                    if (owner.tile == TILE_PLAYER && gameoptions.viewcamera == -1 && owner.vely == viewed &&
                        !drawingsecondaryview) {
                        c.parent = -1;
                    } else if (!(owner.cstat & 0x8000)) {
                        // Written at the end of this loop, so a parent later in the list still
                        // shows its tile from an earlier picture here.
                        const int32_t t = actortab[s.parent].aux16;
                        // the parent's last drawn tile; a push-off count-down is no tile
                        if (t < 0 || t >= MAXTILES) {
                            hide(c);
                        } else {
                            c.tile = (int16_t)t;
                            c.palette = owner.palette;
                            c.shadelevel = owner.shadelevel;
                            c.angle = owner.angle;
                            c.cstat = (uint16_t)(owner.cstat | 0x2);
                        }
                    }
                }
                break;
            default:
                break;
        }

        // What the follow rule reads. Sprites that left the loop early keep their older value.
        a.aux16 = c.tile;
        // Tested last, so no earlier rule can give the copy a size again.
        if (sector_in_map(c.sector) && sectortab[c.sector].floortile == TILE_MIRROR) hide(c);
    }
}
