// The open key through the harness on small generated rooms: what the use
// search chooses (the nearest tagged wall, sprite or sector within reach, or
// the sector underfoot), use through an open portal, the four-position
// switch stepping its picture and its channel, one-shot sector sounds, and
// the animated walls' stepping rate.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "actors/actor_hooks.h"
#include "actors/spawn.h"
#include "mapbuild.h"
#include "player/player.h"
#include "script/script_data.h"
#include "shell/gameoptions.h"
#include "sectors/sectorops.h"
#include "shell/controls.h"
#include "sim/newgame.h"
#include "sim/ticrunner.h"
#include "sim_harness.h"
#include "tables.h"
#include "tiles.h"
#include "world.h"

namespace {

constexpr int32_t EYEX = 2048, EYEY = 2048;   // the player's start, facing east (angle 0)
constexpr int32_t FLOOR = 0, CEIL = -16384;
constexpr int16_t SWITCHOFF = 132, SWITCHON = 133, FOURWAY = 146;
constexpr int16_t WALLCHANNEL = 9, SPRITECHANNEL = 8;

// Sounds asked for at a sprite or from one, in order: {sound, sprite}.
std::vector<std::pair<int, int>> heard;
int32_t hear_at(int32_t sound, int16_t sprite) {
    heard.push_back({sound, sprite});
    return 1;
}
int32_t hear_from(int32_t sound, int16_t sprite, int32_t, int32_t, int32_t) { return hear_at(sound, sprite); }
int heard_count(int sound) {
    return (int)std::count_if(heard.begin(), heard.end(), [&](auto& h) { return h.first == sound; });
}

// The harness knows the sizes of the first tiles only; the use search tests
// a switch sprite against its picture's size.
void give_switch_tile_sizes() {
    for (int t : {132, 133, 146, 147, 148, 149, 142, 563, 569, 571, 1069, 499, 100, 1294}) {
        tilewidth[t] = 32;
        tileheight[t] = 64;
        tilesizelog2[t] = (uint8_t)(5 | 6 << 4);
    }
}

void start(const std::function<void(mapbuilder&)>& build, int players = 1, int matchmode = 0) {
    simsetup s;
    s.map = [build] {
        mapbuilder b;
        build(b);
        return b;
    };
    s.players = players;
    s.matchmode = matchmode;
    ASSERT_EQ(sim_start(s), 0) << simerror;
    give_switch_tile_sizes();
    heard.clear();
    hook_emit_sound_at_sprite = hear_at;
    hook_emit_sound_from = hear_from;
}

// The wall of a sector running along x = x (from its start point), or -1.
int wall_along_x(const mapbuilder& b, int sector, int32_t x) {
    for (int w : b.walls_of(sector)) {
        const wallrec& wl = const_cast<mapbuilder&>(b).wall(w);
        if (wl.locx == x && const_cast<mapbuilder&>(b).wall(wl.nextpoint).locx == x) return w;
    }
    return -1;
}

int switch_sprite(mapbuilder& b, int sector, int32_t x, int16_t lotag, int16_t tile = SWITCHOFF) {
    int s = b.add_sprite(sector, x, EYEY, FLOOR, tile);
    b.sprite(s).lotag = lotag;
    b.sprite(s).xscale = b.sprite(s).yscale = 64;
    return s;
}

void make_switch_wall(mapbuilder& b, int w) {
    b.wall(w).tile = SWITCHOFF;
    b.wall(w).lotag = WALLCHANNEL;
}

// One press of the open key after the player has settled; then a few tics.
void press_open(int settle = 5, int after = 5) {
    const int from = sim_tic() + settle;
    sim_set_inputs([from](int tic, int player) {
        inputrec r{};
        if (player == 0 && tic >= from && tic < from + 2) r.buttons = BIT_OPEN;
        return r;
    });
    sim_run(settle + 2 + after);
}

// One tic with the open key down (the key is up before and after), run to
// the end of that tic: what the use set is seen before the next player tic.
void press_once(int settle = 5) {
    const int at = sim_tic() + settle;
    sim_set_inputs([at](int tic, int player) {
        inputrec r{};
        if (player == 0 && tic == at) r.buttons = BIT_OPEN;
        return r;
    });
    sim_run(settle + 1);
    sim_set_inputs(nullptr);
}

int wall_with_lotag(int lotag) {
    for (int w = 0; w < wallcount; w++)
        if (walltab[w].lotag == lotag) return w;
    return -1;
}
int sprite_with_lotag(int lotag) {
    for (int s = 0; s < MAXSPRITES; s++)
        if (spritetab[s].status != MAXSTATUS && spritetab[s].lotag == lotag) return s;
    return -1;
}
bool sector_open(int s) { return ((uint16_t)sectortab[s].lotag & SECTOR_OPEN) != 0; }

}  // namespace

// The search moves its end point to each tagged thing it meets, so only the
// nearest within 1280 is used: a switch wall before a switch sprite and the
// reverse, things just within and just beyond reach, a door faced across a
// portal; and a lift or door the player stands in, which goes before a
// plain switch wall ahead but not before a tagged sector or sprite ahead. A
// tagged masked wall or a sounding mirror straight ahead ends the use first;
// a locked sector found ends it before a nearer sprite is used; a sprite of
// the stopping tiles found by the last, lower search ends it too.
TEST(UseAction, NearestTaggedThingWithinReachIsUsed) {
    enum { NONE, WALL, SPRITE, DOOR_AHEAD, UNDERFOOT, MIRROR_SOUND, BUMP };
    enum { SWITCHWALL, MASKED, MIRROR, PLAIN };
    constexpr int16_t MIRRORSOUND = 321;
    struct row {
        const char* name;
        int32_t walldist;     // the switch wall's distance ahead, 0: the room's plain east wall at 2048
        bool pillar;          // the switch wall is a pillar's face (sprites may stand behind it)
        int32_t spritedist;   // the switch sprite's distance ahead, 0: none
        int32_t doordist;     // a ceiling door's portal this far ahead, 0: none
        int16_t underfoot;    // lotag of the sector the player starts in (0: the room itself)
        int want;
        int wallkind = SWITCHWALL;   // what the wall at walldist is
        bool doorlocked = false;     // the door (or the sector underfoot) has the lock bit
        bool dooractivator = false;  // an activator stands in the door
        int16_t lowsprite = 0;       // tile of a sprite 600 ahead tagged by its hitag only
    };
    const row rows[] = {
        {"switch sprite before a switch wall", 1000, false, 600, 0, 0, SPRITE},
        {"switch wall before a switch sprite", 600, true, 1000, 0, 0, WALL},
        {"switch wall just within reach", 1250, false, 0, 0, 0, WALL},
        {"switch wall just beyond reach", 1300, false, 0, 0, 0, NONE},
        {"switch sprite just within reach", 0, false, 1250, 0, 0, SPRITE},
        {"switch sprite just beyond reach", 0, false, 1300, 0, 0, NONE},
        {"door sector faced", 0, false, 0, 800, 0, DOOR_AHEAD},
        {"door sector beyond reach", 0, false, 0, 1300, 0, NONE},
        {"switch sprite before the door", 0, false, 500, 800, 0, SPRITE},
        {"lift underfoot, nothing tagged ahead", 0, false, 0, 0, 16, UNDERFOOT},
        {"open split door underfoot", 0, false, 0, 0, (int16_t)(22 | SECTOR_OPEN), UNDERFOOT},
        {"lift underfoot before a switch wall ahead", 900, false, 0, 0, 16, UNDERFOOT},
        {"switch sprite ahead before the lift underfoot", 0, false, 900, 0, 16, SPRITE},
        {"door ahead before the lift underfoot", 0, false, 0, 900, 16, DOOR_AHEAD},
        {"tagged masked wall ahead, switch sprite before it", 1000, false, 600, 0, 0, NONE, MASKED},
        {"mirror ahead, switch sprite before it", 1000, false, 600, 0, 0, MIRROR_SOUND, MIRROR},
        {"nothing tagged, a plain wall close ahead: the bump sound", 400, false, 0, 0, 0, BUMP, PLAIN},
        {"lift underfoot, a plain wall close ahead", 400, false, 0, 0, 16, UNDERFOOT, PLAIN},
        {"locked door faced", 0, false, 0, 800, 0, NONE, SWITCHWALL, true},
        {"switch sprite before a locked door: the lock ends the use", 0, false, 500, 800, 0, NONE, SWITCHWALL, true},
        {"door faced with an activator in it", 0, false, 0, 800, 0, NONE, SWITCHWALL, false, true},
        {"locked lift underfoot", 0, false, 0, 0, (int16_t)(16 | SECTOR_LOCKED), NONE},
        {"hitag-only sprite before a switch wall", 1000, false, 0, 0, 0, WALL, SWITCHWALL, false, false, 100},
        {"hitag-only sprite of a stopping tile before a switch wall", 1000, false, 0, 0, 0, NONE, SWITCHWALL, false,
         false, 1294},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        int room = -1, door = -1, lift = -1;
        const int32_t liftfloor = (r.underfoot & 0xFF) == 16 ? -2048 : FLOOR;
        start([&](mapbuilder& b) {
            const int32_t east = r.doordist ? EYEX + r.doordist
                                 : (r.walldist && !r.pillar) ? EYEX + r.walldist
                                                             : 4096;
            if (r.doordist) {
                const mappoint pts[] = {{0, 0}, {east, 0}, {east, 1536}, {east, 2560}, {east, 4096}, {0, 4096}};
                room = b.add_sector(pts, FLOOR, CEIL);
                door = b.add_sector(mapbuilder::rect(east, 1536, east + 512, 2560), FLOOR, FLOOR);
                b.sector(door).lotag = (int16_t)(20 | (r.doorlocked ? SECTOR_LOCKED : 0));
                b.sector(door).extravalue = 64;
                if (r.dooractivator) b.add_sprite(door, east + 256, EYEY, FLOOR, 2, STAT_ACTIVATOR);
            } else {
                room = b.add_sector(mapbuilder::rect(0, 0, east, 4096), FLOOR, CEIL);
            }
            if (r.walldist && r.pillar) {
                const int32_t x0 = EYEX + r.walldist;
                b.add_loop(room, mapbuilder::rect(x0, EYEY - 256, x0 + 128, EYEY + 256));
                make_switch_wall(b, wall_along_x(b, room, x0));
            } else if (r.walldist) {
                const int ew = wall_along_x(b, room, east);
                make_switch_wall(b, ew);
                if (r.wallkind == MASKED) b.wall(ew).tile = 0, b.wall(ew).cstat = WALL_MASKED;
                if (r.wallkind == MIRROR) b.wall(ew).tile = 0, b.wall(ew).overtile = 560, b.wall(ew).lotag = MIRRORSOUND;
                if (r.wallkind == PLAIN) b.wall(ew).tile = 0, b.wall(ew).lotag = 0;
            }
            if (r.underfoot) {
                b.add_loop(room, mapbuilder::rect(EYEX - 256, EYEY - 256, EYEX + 256, EYEY + 256));
                lift = b.add_sector(mapbuilder::rect(EYEX - 256, EYEY - 256, EYEX + 256, EYEY + 256), liftfloor, CEIL);
                b.sector(lift).lotag = r.underfoot;
                b.sector(lift).extravalue = 64;
            }
            b.link_portals();
            if (r.spritedist) switch_sprite(b, room, EYEX + r.spritedist, SPRITECHANNEL);
            if (r.lowsprite) b.sprite(switch_sprite(b, room, EYEX + 600, 0, r.lowsprite)).hitag = 1;
            b.set_start(EYEX, EYEY, liftfloor - 10240, 0);
        });
        const int w = wall_with_lotag(WALLCHANNEL), s = sprite_with_lotag(SPRITECHANNEL);
        ASSERT_EQ(w >= 0, r.walldist != 0 && (r.wallkind == SWITCHWALL || r.wallkind == MASKED));
        ASSERT_EQ(s >= 0, r.spritedist != 0);
        if (r.underfoot) {
            ASSERT_EQ(playertab[0].cursector, lift);
        }
        press_open(5, 1);   // the split door turns back when its floor meets the player: look at once
        const bool wallused = w >= 0 && walltab[w].tile == SWITCHON;
        const bool spriteused = s >= 0 && spritetab[s].tile == SWITCHON;
        const bool dooropened = door >= 0 && sector_open(door);
        const bool liftmoved = lift >= 0 && sectortab[lift].floorheight != liftfloor;
        EXPECT_EQ(wallused, r.want == WALL);
        EXPECT_EQ(spriteused, r.want == SPRITE);
        EXPECT_EQ(dooropened, r.want == DOOR_AHEAD);
        EXPECT_EQ(liftmoved, r.want == UNDERFOOT);
        EXPECT_EQ(heard_count(MIRRORSOUND), r.want == MIRROR_SOUND ? 1 : 0);
        EXPECT_EQ(heard_count(207) + heard_count(209), r.want == BUMP ? 1 : 0);
    }
    reset_actor_hooks();
}

// The usable fixtures found by the search: the exit button (only against a
// wall without an over-picture, once per button), the drinking fountain (a
// point of health once per fountain), the fixture (a tenth of the health, its
// timer and the put-away weapon, then only its busy sound) and the electric
// fixture (a shock).
TEST(UseAction, UsableSpritesDoWhatTheirTileSays) {
    const int32_t& max = maxplayerhealth;   // the script's, once the game has started
    struct row {
        const char* name;
        int16_t tile;
        uint8_t palette;
        int16_t overtile;    // of the wall just behind the sprite
        int16_t below;       // the health before the first press: this much below the maximum
        std::function<void(int sprite, int health0)> first, second;
    };
    auto health = [] { return (int)spritetab[playertab[0].spriteindex].extravalue; };
    // (the button's counter runs on once pressed: its owner and the exit level tell)
    auto button_unused = [](int sp, int) {
        EXPECT_NE(spritetab[sp].parent, playertab[0].spriteindex);
        EXPECT_EQ(gameoptions.secretexitlevel, -7);
    };
    auto button_once = [](int, int) { EXPECT_EQ(gameoptions.secretexitlevel, -7); };
    const row rows[] = {
        {"exit button", 142, 0, 0, 50,
         [](int sp, int) {
             EXPECT_EQ(spritetab[sp].parent, playertab[0].spriteindex);
             EXPECT_EQ(playertab[0].secretexit, 0);
             EXPECT_EQ(gameoptions.secretexitlevel, 0);
             gameoptions.secretexitlevel = -7;
         },
         button_once},
        {"secret exit button", 142, 4, 0, 50,
         [](int sp, int) {
             EXPECT_EQ(spritetab[sp].parent, playertab[0].spriteindex);
             EXPECT_EQ(playertab[0].secretexit, 4);
             EXPECT_EQ(gameoptions.secretexitlevel, 3);   // its lotag
             gameoptions.secretexitlevel = -7;
         },
         button_once},
        {"exit button on a wall with an over-picture", 142, 0, 7, 50, button_unused, button_unused},
        {"fountain below full health", 563, 0, 0, 50,
         [&](int sp, int h0) {
             EXPECT_EQ(health(), h0 + 1);
             EXPECT_EQ(heard_count(36), 1);
             EXPECT_EQ(spritetab[sp].parent, playertab[0].spriteindex);
         },
         [&](int, int h0) {
             EXPECT_EQ(health(), h0 + 1);   // once per fountain
             EXPECT_EQ(heard_count(36), 1);
         }},
        {"fountain at full health", 563, 0, 0, 0,
         [&](int, int h0) {
             EXPECT_EQ(health(), h0);
             EXPECT_EQ(heard_count(36), 0);
         },
         nullptr},
        {"fixture", 569, 0, 0, 50,
         [&](int, int h0) {
             EXPECT_EQ(health(), h0 + max / 10);
             EXPECT_EQ(playertab[0].lasthealth, h0 + max / 10);
             EXPECT_EQ(playertab[0].fixtureusetimer, 5720);
             EXPECT_EQ(playertab[0].controllock, 58);
             EXPECT_EQ(playertab[0].weaponholstered, 1);
             EXPECT_EQ(heard_count(28), 1);
         },
         [&](int, int h0) {
             EXPECT_EQ(health(), h0 + max / 10);   // busy: only its sound
             EXPECT_EQ(heard_count(79), 1);
         }},
        {"fixture near full health tops up", 571, 0, 0, 3,
         [&](int, int) {
             EXPECT_EQ(health(), max);
             EXPECT_EQ(heard_count(28), 1);
         },
         nullptr},
        {"electric fixture", 1069, 0, 0, 50,
         [&](int, int h0) {
             EXPECT_LE(health(), h0 - 2);
             EXPECT_GE(health(), h0 - 5);
             EXPECT_EQ(playertab[0].tintamount, 32);
             EXPECT_EQ(playertab[0].tintblue, 64);
             EXPECT_EQ(heard_count(21), 1);
         },
         nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        start([&](mapbuilder& b) {
            const int32_t east = EYEX + 700;
            int room = b.add_sector(mapbuilder::rect(0, 0, east, 4096), FLOOR, CEIL);
            b.wall(wall_along_x(b, room, east)).overtile = r.overtile;
            int sp = switch_sprite(b, room, east - 20, 3, r.tile);
            b.sprite(sp).palette = r.palette;
            b.set_start(EYEX, EYEY, FLOOR - 10240, 0);
        });
        int sp = -1;
        for (int i = 0; i < MAXSPRITES; i++)
            if (spritetab[i].status != MAXSTATUS && spritetab[i].tile == r.tile) sp = i;
        ASSERT_GE(sp, 0);
        gameoptions.secretexitlevel = -7;
        sim_run(5);
        const int h0 = max - r.below;
        spritetab[playertab[0].spriteindex].extravalue = (int16_t)h0;
        playertab[0].lasthealth = (int16_t)h0;
        playertab[0].heldweapon = 1;
        press_once();
        r.first(sp, h0);
        if (r.second) {
            press_once();
            r.second(sp, h0);
        }
    }
    gameoptions.secretexitlevel = 0;
    reset_actor_hooks();
}

// With the money cheat on, every tic of the open key scatters two money
// pieces at the player, before (and whatever) the use itself does.
TEST(UseAction, MoneyCheatScattersTwoPiecesATicOfTheOpenKey) {
    for (uint8_t cheat : {0, 1}) {
        SCOPED_TRACE((int)cheat);
        start([](mapbuilder& b) {
            b.add_sector(mapbuilder::rect(0, 0, 4096, 4096), FLOOR, CEIL);
            b.set_start(EYEX, EYEY, FLOOR - 10240, 0);
        });
        reset_actor_hooks();
        cashcheat = cheat;
        const int from = sim_tic() + 5;
        sim_set_inputs([from](int tic, int) {
            inputrec r{};
            if (tic >= from && tic < from + 3) r.buttons = BIT_OPEN;
            return r;
        });
        sim_run(10);
        int pieces = 0;
        for (int i = 0; i < MAXSPRITES; i++) pieces += spritetab[i].status != MAXSTATUS && spritetab[i].tile == 1233;
        EXPECT_EQ(pieces, cheat ? 6 : 0);
        EXPECT_EQ(check_sprite_lists(), 0);
    }
    cashcheat = 0;
}

// A view screen puts the player behind its camera; he leaves it by moving
// harder than 768 either way, by the leave key, or by another open press
// (the camera is taken, so the screen finds none), and is back where he stood.
TEST(UseAction, CameraViewIsLeftByMovingTheLeaveKeyOrAnotherPress) {
    struct row {
        const char* name;
        int16_t xvel, yvel;
        uint32_t buttons;
        bool leaves;
    };
    const row rows[] = {
        {"moving forward harder than 768", 769, 0, 0, true},
        {"moving forward at 768", 768, 0, 0, false},
        {"moving sideways harder than 768", 0, -769, 0, true},
        {"the leave key", 0, 0, BIT_ESCAPE, true},
        {"the leave key with the open key", 0, 0, BIT_ESCAPE | BIT_OPEN, true},
        {"another open press", 0, 0, BIT_OPEN, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        start([](mapbuilder& b) {
            int room = b.add_sector(mapbuilder::rect(0, 0, 4096, 4096), FLOOR, CEIL);
            b.sprite(switch_sprite(b, room, EYEX + 600, 1, 499)).hitag = 5;
            b.sprite(b.add_sprite(room, 500, 3500, -12000, 621)).lotag = 5;
            b.set_start(EYEX, EYEY, FLOOR - 10240, 0);
        });
        int camera = -1;
        for (int c : sim_status_sprites(STAT_ACTOR))
            if (spritetab[c].tile == 621) camera = c;
        ASSERT_GE(camera, 0);
        press_once();
        ASSERT_EQ(playertab[0].camerasprite, camera);
        EXPECT_EQ(spritetab[camera].vely, 1);
        const int32_t x = playertab[0].prevx, y = playertab[0].prevy;
        const int at = sim_tic() + 3;
        sim_set_inputs([&r, at](int tic, int) {
            inputrec in{};
            if (tic == at) in.xvel = r.xvel, in.yvel = r.yvel, in.buttons = r.buttons;
            return in;
        });
        sim_run(5);
        EXPECT_EQ(playertab[0].camerasprite >= 0, !r.leaves);
        if (r.leaves) {
            EXPECT_EQ(spritetab[camera].vely, 0);
            EXPECT_EQ(playertab[0].locx, x);
            EXPECT_EQ(playertab[0].locy, y);
        }
    }
    reset_actor_hooks();
}

// A wall of a door picture with a channel works as a switch only when it is
// the wall straight ahead: seen as an open portal with a solid wall behind
// it, it is found by the search but the use ends without it. Its channel
// here drives an activator in a ceiling door on the north wall.
TEST(UseAction, DoorPictureWallWorksItsChannelOnlyStraightAhead) {
    constexpr int16_t DOORTILE = 150, CHANNEL = 9;
    for (bool portal : {false, true}) {
        SCOPED_TRACE(portal ? "an open portal before a solid wall" : "the solid wall straight ahead");
        int door = -1;
        start([&](mapbuilder& b) {
            const int32_t east = EYEX + 800;
            const mappoint pts[] = {{0, 0}, {east, 0}, {east, 1024}, {east, 3072}, {east, 4096},
                                    {1536, 4096}, {1024, 4096}, {0, 4096}};
            int room = b.add_sector(pts, FLOOR, CEIL);
            door = b.add_sector(mapbuilder::rect(1024, 4096, 1536, 4608), FLOOR, FLOOR);
            b.sector(door).lotag = 20;
            b.sector(door).extravalue = 256;
            b.sprite(b.add_sprite(door, 1280, 4352, FLOOR, 2, STAT_ACTIVATOR)).lotag = CHANNEL;
            if (portal) b.add_sector(mapbuilder::rect(east, 1024, east + 400, 3072), FLOOR, CEIL);
            b.link_portals();
            for (int w : b.walls_of(room)) {
                const wallrec& wl = b.wall(w);
                if (wl.locx == east && wl.locy == 1024) b.wall(w).tile = DOORTILE, b.wall(w).lotag = CHANNEL;
            }
            b.set_start(EYEX, EYEY, FLOOR - 10240, 0);
        });
        ASSERT_GE(wall_with_lotag(CHANNEL), 0);
        EXPECT_EQ(walltab[wall_with_lotag(CHANNEL)].othersector >= 0, portal);
        press_open(5, 3);
        EXPECT_EQ(sector_open(door), !portal);
        EXPECT_EQ(heard_count(76), 0);   // a door picture without a sound of its own plays nothing
    }
    reset_actor_hooks();
}

// Through an open portal the search goes on into the sector beyond: a switch
// on its far wall, a switch sprite standing in it and a door beyond it are
// all used when within reach.
TEST(UseAction, ThroughAnOpenPortal) {
    enum { WALL, SPRITE, DOOR };
    struct row {
        const char* name;
        int what;
        int32_t dist;   // from the eye; the portal is 400 ahead
        bool used;
    };
    const row rows[] = {
        {"switch on the far wall", WALL, 1100, true},
        {"switch on the far wall beyond reach", WALL, 1400, false},
        {"switch sprite beyond the portal", SPRITE, 1000, true},
        {"door beyond the next room", DOOR, 1000, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const int32_t portal = EYEX + 400, far = EYEX + r.dist;
        int door = -1;
        start([&](mapbuilder& b) {
            const mappoint pts[] = {{0, 0}, {portal, 0}, {portal, 1024}, {portal, 3072}, {portal, 4096}, {0, 4096}};
            b.add_sector(pts, FLOOR, CEIL);
            std::vector<mappoint> next = {{portal, 1024}, {far, 1024}, {far, 3072}, {portal, 3072}};
            if (r.what == DOOR) next = {{portal, 1024}, {far, 1024}, {far, 1536}, {far, 2560}, {far, 3072}, {portal, 3072}};
            int hall = b.add_sector(next, FLOOR, CEIL);
            if (r.what == DOOR) {
                door = b.add_sector(mapbuilder::rect(far, 1536, far + 512, 2560), FLOOR, FLOOR);
                b.sector(door).lotag = 20;
                b.sector(door).extravalue = 64;
            }
            b.link_portals();
            if (r.what == WALL) make_switch_wall(b, wall_along_x(b, hall, far));
            if (r.what == SPRITE) switch_sprite(b, hall, far, SPRITECHANNEL);
            b.set_start(EYEX, EYEY, FLOOR - 10240, 0);
        });
        press_open();
        bool used = false;
        if (r.what == WALL) used = walltab[wall_with_lotag(WALLCHANNEL)].tile == SWITCHON;
        if (r.what == SPRITE) used = spritetab[sprite_with_lotag(SPRITECHANNEL)].tile == SWITCHON;
        if (r.what == DOOR) used = sector_open(door);
        EXPECT_EQ(used, r.used);
    }
    reset_actor_hooks();
}

// A four-position switch: each press steps its picture 146, 147, 148, 149
// and back to 146, and drives the channel of the position it was in (its
// lotag plus the step), here four ceiling doors along the north wall, each
// with an activator on its own channel.
TEST(UseAction, FourPositionSwitchStepsPictureAndChannel) {
    constexpr int16_t BASE = 20;
    std::vector<int> doors;
    start([&](mapbuilder& b) {
        std::vector<mappoint> pts = {{0, 0}, {4096, 0}, {4096, 4096}};
        for (int k = 3; k >= 0; k--) {
            const int32_t x0 = 256 + 768 * k;
            pts.push_back({x0 + 512, 4096});
            pts.push_back({x0, 4096});
        }
        pts.push_back({0, 4096});
        const int room = b.add_sector(pts, FLOOR, CEIL);
        for (int k = 0; k < 4; k++) {
            const int32_t x0 = 256 + 768 * k;
            int d = b.add_sector(mapbuilder::rect(x0, 4096, x0 + 512, 4608), FLOOR, FLOOR);
            b.sector(d).lotag = 20;
            b.sector(d).extravalue = 256;   // 1024 units a tic: shut or open within 17 tics
            b.sprite(b.add_sprite(d, x0 + 256, 4352, FLOOR, 2, STAT_ACTIVATOR)).lotag = (int16_t)(BASE + k);
            doors.push_back(d);
        }
        b.link_portals();
        switch_sprite(b, room, EYEX + 600, BASE, FOURWAY);
        b.set_start(EYEX, EYEY, FLOOR - 10240, 0);
    });
    int sw = -1;
    for (int s : sim_status_sprites(STAT_PLAIN))
        if (spritetab[s].tile == FOURWAY) sw = s;
    ASSERT_GE(sw, 0);
    struct step { int16_t tile; bool open[4]; };
    const step steps[] = {
        {147, {true, false, false, false}},
        {148, {true, true, false, false}},
        {149, {true, true, true, false}},
        {146, {true, true, true, true}},
        {147, {false, true, true, true}},   // back at the first position: its door closes again
    };
    for (size_t k = 0; k < std::size(steps); k++) {
        SCOPED_TRACE(k);
        heard.clear();
        press_open(5, 30);
        EXPECT_EQ(spritetab[sw].tile, steps[k].tile);
        for (int d = 0; d < 4; d++) EXPECT_EQ(sector_open(doors[d]), steps[k].open[d]) << "door " << d;
        EXPECT_EQ(heard_count(76), 1);   // no sound of its own: the switch sound, once a press
    }
    reset_actor_hooks();
}

// The scripted run of the same (a wall switch, replayed by both builds for the
// hash comparison) ends with the picture one step on and the first door shut
// again.
TEST(UseAction, FourPositionScenarioEndsOneStepOn) {
    simscript sc;
    std::string err;
    ASSERT_EQ(sim_named_script("switches-four-position", &sc, &err), 0) << err;
    std::vector<uint64_t> hashes;
    ASSERT_EQ(sim_run_script(sc, &hashes), 0);
    const int w = wall_with_lotag(20);
    ASSERT_GE(w, 0);
    EXPECT_EQ(walltab[w].tile, 147);
    int open = 0, first = -1;
    for (int s = 0; s < sectorcount; s++)
        if ((sectortab[s].lotag & 0xFF) == 20) {
            open += sector_open(s);
            if (first < 0) first = s;
        }
    EXPECT_EQ(open, 3);
    EXPECT_FALSE(sector_open(first));
}

// A one-shot sound sector (lotag 10000 + sound) plays its sound once when a
// player enters it, for the viewed player or in co-operative play, and is
// spent either way: standing in it plays nothing more.
TEST(SectorChecks, OneShotSoundPlaysOnce) {
    constexpr int SOUND = 123;
    struct row {
        const char* name;
        int walker;      // the player who walks in (player 0 is viewed)
        int matchmode;
        int plays;
    };
    const row rows[] = {
        {"the viewed player", 0, 0, 1},
        {"another player, free-for-all", 1, 0, 0},
        {"another player, co-operative", 1, 1, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        int spot = -1;
        start(
            [&](mapbuilder& b) {
                const mappoint pts[] = {{0, 0}, {4096, 0}, {4096, 1024}, {4096, 3072}, {4096, 4096}, {0, 4096}};
                int room = b.add_sector(pts, FLOOR, CEIL);
                spot = b.add_sector(mapbuilder::rect(4096, 1024, 5120, 3072), FLOOR, CEIL);
                b.sector(spot).lotag = 10000 + SOUND;
                b.link_portals();
                b.set_start(3000, 1536, FLOOR - 10240, 0);
                b.add_sprite(room, 3000, 2560, FLOOR - 10240, 1405);   // player 1's start
            },
            2, r.matchmode);
        ASSERT_EQ(viewedplayer, 0);
        sim_set_inputs([&](int tic, int player) {
            inputrec in{};
            if (player == r.walker && tic < 40) in.xvel = 2560;
            return in;
        });
        sim_run(100);
        ASSERT_EQ(playertab[r.walker].cursector, spot);
        EXPECT_EQ(heard_count(SOUND), r.plays);
        EXPECT_EQ(sectortab[spot].lotag, 0);
    }
    reset_actor_hooks();
}

// The tic runner steps the animated walls on every second tic: a wall that
// shows static from the start runs 268, 269, 270, 268 at half the tic rate.
TEST(AnimatedWalls, StepEverySecondTic) {
    start([](mapbuilder& b) {
        int room = b.add_sector(mapbuilder::rect(0, 0, 4096, 4096), FLOOR, CEIL);
        b.wall(b.walls_of(room)[0]).tile = 268;
        b.set_start(EYEX, EYEY, FLOOR - 10240, 0);
    });
    reset_actor_hooks();
    ASSERT_EQ(animwallcount, 1);
    ASSERT_EQ(animwalls[0].state, -1);
    const int w = animwalls[0].wall;
    int changes = 0;
    for (int t = 0; t < 24; t++) {
        const int16_t before = walltab[w].tile;
        sim_run(1);
        const bool stepped = walltab[w].tile != before;
        changes += stepped;
        EXPECT_EQ(stepped, (ticcounter8 & 1) == 0) << t;
        if (stepped) {
            EXPECT_EQ(walltab[w].tile, before == 270 ? 268 : before + 1);
        }
    }
    EXPECT_EQ(changes, 12);
}
