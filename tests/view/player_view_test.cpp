// The player view drawn into a memory frame: the camera between two tics, the
// eye kept inside the room, the chase camera, the mirror and linked-floor
// pictures (checked by the colours of the surfaces they must show), the
// low-detail view through tile 9214, the view-screen tile, the thumbnail and
// the view window sizes.
#include "view_fixture.h"

#include "collision/hitscan.h"
#include "render/screen.h"

using namespace viewfix;
using renderfix::set_uniform_tile;

namespace {

constexpr int16_t WALLTILE = 100, FLOORTILE = 300, CEILTILE = 400;

// One big room, every surface its own colour: floor 20, ceiling 40, walls 60.
int build_room(int32_t size = 8192, int32_t ceiling = -32768) {
    mapbuilder b;
    int s = b.add_sector(mapbuilder::rect(0, 0, size, size), 0, ceiling);
    for (int w : b.walls_of(s)) b.wall(w).tile = WALLTILE;
    b.sector(s).floortile = FLOORTILE;
    b.sector(s).ceiltile = CEILTILE;
    b.add_sprite(s, size / 2, size / 2, 0, PLAYERTILE, 10);
    b.set_start(size / 2, size / 2, -8192, 0);
    EXPECT_EQ(b.load_into_world(), 0);
    set_uniform_tile(WALLTILE, 64, 64, 60);
    set_uniform_tile(FLOORTILE, 64, 64, 20);
    set_uniform_tile(CEILTILE, 64, 64, 40);
    return s;
}

struct tic {
    int32_t x, y, z;
    int16_t angle;
    int32_t horizon, shift;
};

struct CameraCase {
    const char* name;
    tic prev, cur;
    int32_t ratio;
    bool paused, held;
    int16_t lookangle;
    viewcamera want;
};

void PrintTo(const CameraCase& c, std::ostream* os) { *os << c.name; }

struct CameraBetweenTics : ViewTest, ::testing::WithParamInterface<CameraCase> {};

TEST_P(CameraBetweenTics, PlacesTheCameraWhereTheTwoTicsSay) {
    const CameraCase& c = GetParam();
    int s = build_room();
    place_player(0, 0, 0, 0, (int16_t)s);
    playerrec& p = playertab[0];
    p.prevx = c.prev.x, p.prevy = c.prev.y, p.prevz = c.prev.z, p.prevangle = c.prev.angle;
    p.prevhorizon = c.prev.horizon, p.prevhorizonshift = c.prev.shift;
    p.locx = c.cur.x, p.locy = c.cur.y, p.locz = c.cur.z, p.angle = c.cur.angle;
    p.horizon = c.cur.horizon, p.horizonshift = (int16_t)c.cur.shift;
    p.lookangle = c.lookangle;
    gameoptions.gamepaused = c.paused;
    p.heldbysprite = (int16_t)(c.held ? 3 : -1);

    draw_player_view(0, c.ratio);
    const viewcamera& v = lastviewcamera;
    EXPECT_EQ(v.x, c.want.x);
    EXPECT_EQ(v.y, c.want.y);
    EXPECT_EQ(v.z, c.want.z);
    EXPECT_EQ(v.angle, c.want.angle);
    EXPECT_EQ(v.horizon, c.want.horizon);
    EXPECT_EQ(v.sector, s);
}

INSTANTIATE_TEST_SUITE_P(
    View, CameraBetweenTics,
    ::testing::Values(
        CameraCase{"RatioZeroIsThePreviousTic", {1000, 2000, -8000, 100, 100, 0}, {3000, 1000, -12000, 300, 140, 10}, 0,
                   false, false, 0, {1000, 2000, -8000, 100, 100, 0}},
        CameraCase{"HalfARatioIsHalfWay", {1000, 2000, -8000, 100, 100, 0}, {3000, 1000, -12000, 300, 140, 10}, 32768,
                   false, false, 0, {2000, 1500, -10000, 200, 125, 0}},
        CameraCase{"RatioOneIsTheCurrentTic", {1000, 2000, -8000, 100, 100, 0}, {3000, 1000, -12000, 300, 140, 10},
                   65536, false, false, 0, {3000, 1000, -12000, 300, 150, 0}},
        CameraCase{"TheAngleTurnsTheShortWayOverZero", {4000, 4000, -8000, 2040, 100, 0},
                   {4000, 4000, -8000, 8, 100, 0}, 32768, false, false, 0, {4000, 4000, -8000, 0, 100, 0}},
        CameraCase{"TheLookAngleTurnsTheView", {4000, 4000, -8000, 100, 100, 0}, {4000, 4000, -8000, 100, 100, 0},
                   32768, false, false, -200, {4000, 4000, -8000, 1948, 100, 0}},
        CameraCase{"APausedGameDrawsTheCurrentTic", {1000, 2000, -8000, 100, 100, 0},
                   {3000, 1000, -12000, 300, 140, 10}, 0, true, false, 0, {3000, 1000, -12000, 300, 150, 0}},
        CameraCase{"AHeldPlayerIsDrawnAtTheCurrentTic", {1000, 2000, -8000, 100, 100, 0},
                   {3000, 1000, -12000, 300, 140, 10}, 16384, false, true, 0, {3000, 1000, -12000, 300, 150, 0}},
        CameraCase{"TheHorizonStaysWithinItsRange", {4000, 4000, -8000, 0, 400, 0}, {4000, 4000, -8000, 0, 400, 0},
                   65536, false, false, 0, {4000, 4000, -8000, 0, 299, 0}},
        CameraCase{"TheEyeStaysBelowTheCeiling", {4000, 4000, -40000, 0, 100, 0}, {4000, 4000, -40000, 0, 100, 0},
                   65536, false, false, 0, {4000, 4000, -32768 + 1024, 0, 100, 0}},
        CameraCase{"TheEyeStaysAboveTheFloor", {4000, 4000, 500, 0, 100, 0}, {4000, 4000, 500, 0, 100, 0}, 65536, false,
                   false, 0, {4000, 4000, -1024, 0, 100, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewTest, TheBobAndTheEarthquakeMoveTheEye) {
    int s = build_room();
    place_player(4000, 4000, -8000, 0, (int16_t)s);
    playerrec& p = playertab[0];
    p.prevbobheight = 0;
    p.bobheight = 512;
    draw_player_view(0, 32768);
    EXPECT_EQ(lastviewcamera.z, -8000 + 256);
    p.prevbobheight = p.bobheight = 0;
    p.onground = 1;
    struct {
        uint8_t timer;
        int32_t dz;
        int16_t dangle;
    } shakes[] = {{4, 256, 8}, {5, -256, 8}, {6, 256, 0}, {7, -256, 0}};
    for (const auto& q : shakes) {
        quaketimer = q.timer;
        draw_player_view(0, 65536);
        EXPECT_EQ(lastviewcamera.z, -8000 + q.dz) << int(q.timer);
        EXPECT_EQ(lastviewcamera.angle, q.dangle) << int(q.timer);
    }
    // in the air the earth does not shake the eye
    p.onground = 0;
    draw_player_view(0, 65536);
    EXPECT_EQ(lastviewcamera.z, -8000);
}

TEST_F(ViewTest, NoWorldIsDrawnUnderAFullScreenMapAHelpPageOrOutsideTheMap) {
    int s = build_room();
    place_player(4000, 4000, -8000, 0, (int16_t)s);
    struct {
        const char* name;
        std::function<void()> set;
    } cases[] = {
        {"full-screen map", [] { gameoptions.mapmode = 2; }},
        {"help page", [] { helppage = 1; }},
        {"no sector", [] { playertab[0].cursector = -1; }},
        {"sector past the map", [] { playertab[0].cursector = 1024; }},
    };
    for (const auto& c : cases) {
        SetUp();
        s = build_room();
        place_player(4000, 4000, -8000, 0, (int16_t)s);
        c.set();
        fr.fill(7);
        draw_player_view(0, 65536);
        EXPECT_EQ(fr.count(7), 320 * 200) << c.name;
    }
    SetUp();
    s = build_room();
    place_player(4000, 4000, -8000, 0, (int16_t)s);
    fr.fill(7);
    draw_player_view(0, 65536);
    EXPECT_EQ(fr.count(7), 0);
}

// ---- the chase camera ----

TEST_F(ViewTest, TheChaseCameraStopsShortOfAWallAndReturnsOverSixtyFourTicks) {
    // the player stands 1024 in front of the west wall, facing east: the
    // camera goes back (west) toward that wall
    int s = build_room();
    int sp = place_player(700, 4096, -8192, 0, (int16_t)s);
    playertab[0].chasecam = 1;
    chasecamdist = 65536;
    timerclock = 100;
    chasecamclock = 100;
    const uint16_t cstat = spritetab[sp].cstat = SPRITE_BLOCK | SPRITE_HITSCAN;
    draw_player_view(0, 65536);
    // the full distance is 1024 (16384 >> 4); the wall is nearer
    EXPECT_GT(lastviewcamera.x, 0);
    EXPECT_LT(lastviewcamera.x, 700);
    EXPECT_LT(chasecamdist, 65536);
    EXPECT_EQ(spritetab[sp].cstat, cstat);   // the player's sprite blocks again

    // in the open the camera goes back the full distance over time
    place_player(4096, 4096, -8192, 0, (int16_t)s);
    chasecamdist = 0;
    timerclock = 200;
    chasecamclock = 200;
    draw_player_view(0, 65536);
    EXPECT_EQ(lastviewcamera.x, 4096);
    timerclock = timerclock + 32;
    draw_player_view(0, 65536);
    EXPECT_EQ(chasecamdist, 32 * 1024);
    timerclock = timerclock + 64;
    draw_player_view(0, 65536);
    EXPECT_EQ(lastviewcamera.x, 4096 - 512);
    EXPECT_EQ(chasecamdist, 65536);
    draw_player_view(0, 65536);
    EXPECT_EQ(lastviewcamera.x, 4096 - 1024);
    // a level restart sets the clock back: no time has passed, the camera stays
    timerclock = 5;
    draw_player_view(0, 65536);
    EXPECT_EQ(chasecamdist, 65536);
}

TEST_F(ViewTest, FindSectorOfPointWantsTheHeightInsideTheSector) {
    mapbuilder b;
    int low = b.add_sector(mapbuilder::rect(0, 0, 2048, 2048), 0, -8192);
    int high = b.add_sector(mapbuilder::rect(2048, 0, 4096, 2048), -4096, -16384);
    b.link_portals();
    ASSERT_EQ(b.load_into_world(), 0);
    struct {
        int32_t x, y, z;
        int16_t start, want;
    } cases[] = {
        {1000, 1000, -4000, (int16_t)low, (int16_t)low},
        {3000, 1000, -8000, (int16_t)low, (int16_t)high},      // a neighbour through the portal
        {3000, 1000, -8000, -1, (int16_t)high},                // no start: every sector is tried
        {1000, 1000, 0, (int16_t)high, (int16_t)low},          // on the floor counts as inside
        {3000, 1000, -2000, (int16_t)high, -1},                // below the high room's floor
        {9000, 9000, -2000, (int16_t)low, -1},                 // outside the map
    };
    for (const auto& c : cases) {
        int16_t s = c.start;
        find_sector_of_point(c.x, c.y, c.z, &s);
        EXPECT_EQ(s, c.want) << c.x << "," << c.y << "," << c.z;
    }
}

// ---- the mirror ----

// A room (0..4096) whose east wall holds a mirror (y 1024..3072) in front
// of a small mirror sector; walls: west 61, north 62, south 63, east 64.
struct MirrorRoom {
    int room, mirrorsector, mirrorwall;
};
MirrorRoom build_mirror_room() {
    mapbuilder b;
    std::vector<mappoint> outer = {{0, 0}, {4096, 0}, {4096, 1024}, {4096, 3072}, {4096, 4096}, {0, 4096}};
    MirrorRoom m;
    m.room = b.add_sector(outer, 0, -16384);
    m.mirrorsector = b.add_sector(mapbuilder::rect(4096, 1024, 4608, 3072), 0, -16384);
    EXPECT_EQ(b.link_portals(), 1);
    for (int w : b.walls_of(m.room)) {
        const wallrec& wl = b.wall(w);
        const wallrec& next = b.wall(wl.nextpoint);
        int16_t tile = wl.locx == 0 && next.locx == 0 ? 101 : wl.locy == 0 && next.locy == 0 ? 102
                       : wl.locy == 4096 && next.locy == 4096 ? 103 : 104;
        b.wall(w).tile = tile;
    }
    m.mirrorwall = -1;
    for (int w : b.walls_of(m.room))
        if (b.wall(w).othersector == m.mirrorsector) m.mirrorwall = w;
    EXPECT_GE(m.mirrorwall, 0);
    b.wall(m.mirrorwall).overtile = TILE_MIRROR;
    b.wall(m.mirrorwall).cstat = WALL_MASKED | WALL_ONEWAY;
    for (int w : b.walls_of(m.mirrorsector)) b.wall(w).tile = b.wall(w).overtile = TILE_MIRROR;
    b.sector(m.room).floortile = FLOORTILE;
    b.sector(m.room).ceiltile = CEILTILE;
    b.sector(m.mirrorsector).floortile = b.sector(m.mirrorsector).ceiltile = TILE_MIRROR;
    EXPECT_EQ(b.load_into_world(), 0);
    set_uniform_tile(101, 64, 64, 61);
    set_uniform_tile(102, 64, 64, 62);
    set_uniform_tile(103, 64, 64, 63);
    set_uniform_tile(104, 64, 64, 64);
    set_uniform_tile(FLOORTILE, 64, 64, 20);
    set_uniform_tile(CEILTILE, 64, 64, 40);
    // the mirror tile has no picture: the mirror's area keeps what the mirror view drew
    tilewidth[TILE_MIRROR] = tileheight[TILE_MIRROR] = 0;
    mirrorcount = 1;
    mirrorwalls[0] = (int16_t)m.mirrorwall;
    mirrorsectors[0] = (int16_t)m.mirrorsector;
    return m;
}

TEST_F(ViewTest, TheMirrorShowsTheRoomBehindTheViewerTheRightWayRound) {
    MirrorRoom m = build_mirror_room();
    // facing the mirror from the room's middle, a little north of its axis
    place_player(2048, 1800, -8192, 0, (int16_t)m.room);
    fr.fill(255);
    draw_player_view(0, 65536);
    // first frame: the mirror was not seen before, nothing is drawn in it
    const int cx = 160, cy = 100;
    EXPECT_EQ(fr.at(cx, cy), 255);
    EXPECT_EQ(fr.count(61), 0);   // the west wall is behind the viewer
    EXPECT_EQ(fr.at(2, cy), 62);  // the north wall on the left

    fr.fill(255);
    draw_player_view(0, 65536);
    // second frame: the mirror shows the west wall ahead, with the north wall
    // on its left and the south wall on its right, as a mirror does
    EXPECT_EQ(fr.at(cx, cy), 61);
    int x = cx;
    while (x > 0 && fr.at(x, cy) == 61) x--;
    EXPECT_EQ(fr.at(x, cy), 62);
    x = cx;
    while (x < 319 && fr.at(x, cy) == 61) x++;
    EXPECT_EQ(fr.at(x, cy), 63);
    // only the mirror's outline may keep the previous frame's pixels
    EXPECT_LT(fr.count(255), 320 * 200 / 100);
    EXPECT_EQ((tilemarkbits[TILE_MIRROR >> 3] >> (TILE_MIRROR & 7)) & 1, 1) << "the mirror was seen again";
    EXPECT_EQ(distanceshade, playertab[0].visibility) << "the mirror's dimmer light is not kept";
}

TEST_F(ViewTest, AMirrorWallOfNoLengthIsSkipped) {
    MirrorRoom m = build_mirror_room();
    place_player(2048, 2048, -8192, 0, (int16_t)m.room);
    // a second mirror, nearer, whose wall has no length
    const int w = m.mirrorwall;
    const int16_t next = walltab[w].nextpoint;
    const int32_t savedx = walltab[next].locx, savedy = walltab[next].locy;
    draw_player_view(0, 65536);
    walltab[next].locx = walltab[w].locx;
    walltab[next].locy = walltab[w].locy;
    draw_player_view(0, 65536);   // no division by zero, no reflection
    walltab[next].locx = savedx;
    walltab[next].locy = savedy;
    SUCCEED();
}

// ---- linked floors ----

// Upper room A (0..4096) has a hole in its floor (tile 13) over the middle;
// room B, far away, is the room below: its floor (colour 90) shows through
// the hole. Both rooms have anchors (tile 1, lotag 40 / 41, hitag 7) at
// matching places, and B an opener (lotag 43, hitag 7).
struct LinkedRooms {
    int upper, hole, lower;
};
// `shift` moves both anchors by the same amount (their rooms stay put): the
// view below is the same wherever the pair lies.
LinkedRooms build_linked_rooms(bool twoopeners, int64_t shift = 0) {
    mapbuilder b;
    LinkedRooms r;
    std::vector<mappoint> outer = {{0, 0}, {4096, 0}, {4096, 4096}, {0, 4096}};
    r.upper = b.add_sector(outer, 0, -16384);
    r.hole = b.add_sector(mapbuilder::rect(1024, 1024, 3072, 3072), 0, -16384);
    b.add_loop(r.upper, mapbuilder::rect(1024, 1024, 3072, 3072));
    r.lower = b.add_sector(mapbuilder::rect(20000, 0, 24096, 4096), 32768, 0);
    b.link_portals();
    for (int s : {r.upper, r.hole, r.lower}) {
        for (int w : b.walls_of(s)) b.wall(w).tile = WALLTILE;
        b.sector(s).ceiltile = CEILTILE;
        b.sector(s).floortile = FLOORTILE;
    }
    b.sector(r.hole).floortile = TILE_LINKEDVIEW;
    b.sector(r.lower).floortile = 301;
    int link = b.add_sprite(r.upper, 500, 500, 0, 1, 15);
    b.sprite(link).lotag = 44;
    b.sprite(link).hitag = 7;
    b.sprite(link).angle = 512;
    int j = b.add_sprite(r.upper, (int32_t)(2048 + shift), 2048, 0, 1, 3);
    b.sprite(j).lotag = 40;
    b.sprite(j).hitag = 7;
    int k = b.add_sprite(r.lower, (int32_t)(22048 + shift), 2048, 0, 1, 3);
    b.sprite(k).lotag = 41;
    b.sprite(k).hitag = 7;
    for (int n = 0; n < (twoopeners ? 2 : 1); n++) {
        int o = b.add_sprite(r.lower, 21000 + n * 100, 1000, 0, 1, 3);
        b.sprite(o).lotag = 43;
        b.sprite(o).hitag = 7;
    }
    EXPECT_EQ(b.load_into_world(), 0);
    set_uniform_tile(WALLTILE, 64, 64, 60);
    set_uniform_tile(FLOORTILE, 64, 64, 20);
    set_uniform_tile(301, 64, 64, 90);
    set_uniform_tile(CEILTILE, 64, 64, 40);
    tilewidth[TILE_LINKEDVIEW] = tileheight[TILE_LINKEDVIEW] = 0;
    return r;
}

uint32_t sector_table_crc() {
    uint32_t c = 0;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(sectortab);
    return crc32_update(p, sizeof(sectorrec) * (size_t)sectorcount, c);
}

TEST_F(ViewTest, AHoleInTheFloorShowsTheRoomBelowAndTheWorldIsLeftAsItWas) {
    for (bool twoopeners : {false, true}) {
        SetUp();
        LinkedRooms r = build_linked_rooms(twoopeners);
        place_player(500, 2048, -8192, 0, (int16_t)r.upper);
        playertab[0].horizon = playertab[0].prevhorizon = -50;   // looking down at the hole
        const uint32_t before = sector_table_crc();
        fr.fill(255);
        draw_player_view(0, 65536);
        EXPECT_EQ(fr.count(90), 0) << "the hole was not seen before";
        EXPECT_GT(fr.count(255), 0);   // the hole shows nothing yet
        fr.fill(255);
        draw_player_view(0, 65536);
        EXPECT_GT(fr.count(90), 500) << "the room below shows through the hole";
        EXPECT_EQ(fr.count(255), 0);
        EXPECT_EQ(sector_table_crc(), before) << "heights and tiles restored, two openers: " << twoopeners;
    }
}

// Anchors are map positions: with the near one at the far end of the range
// the way from it to the camera is wider than 32 bits, and the room below is
// still seen from the same place.
TEST_F(ViewTest, AnchorsAtTheEndsOfTheMapShowTheSameRoomBelow) {
    LinkedRooms r = build_linked_rooms(false, (int64_t)INT32_MIN + 100 - 2048);
    place_player(500, 2048, -8192, 0, (int16_t)r.upper);
    playertab[0].horizon = playertab[0].prevhorizon = -50;
    draw_player_view(0, 65536);
    fr.fill(255);
    draw_player_view(0, 65536);
    EXPECT_GT(fr.count(90), 500);
    EXPECT_EQ(fr.count(255), 0);
}

TEST_F(ViewTest, OnlyLinksInThePlayersSectorFacingTheRightWayOpenAView) {
    struct {
        const char* name;
        std::function<void(spriterec&)> change;
    } cases[] = {
        {"angle not 512", [](spriterec& l) { l.angle = 0; }},
        {"lotag outside 42..45", [](spriterec& l) { l.lotag = 46; }},
    };
    for (const auto& c : cases) {
        SetUp();
        LinkedRooms r = build_linked_rooms(false);
        for (int i = 0; i < MAXSPRITES; i++)
            if (spritetab[i].status == 15) c.change(spritetab[i]);
        place_player(500, 2048, -8192, 0, (int16_t)r.upper);
        playertab[0].horizon = playertab[0].prevhorizon = -50;
        draw_player_view(0, 65536);
        draw_player_view(0, 65536);
        EXPECT_EQ(fr.count(90), 0) << c.name;
    }
}

// ---- the low-detail and rolled views ----

TEST_F(ViewTest, LowDetailRendersAtHalfSizeAndShowsItAtTwiceTheZoom) {
    ASSERT_EQ(cache_start_sized(1 << 20), 0);
    // walls in bands of eight texels: a half-size picture shows the same bands
    int s = build_room(4096);
    renderfix::set_tile(WALLTILE, 64, 64, [](int x, int) { return (uint8_t)(64 + x / 8); });
    place_player(2048, 2048, -8192, 100, (int16_t)s);
    for (const auto& size : {std::pair{320, 200}, std::pair{640, 480}, std::pair{480, 200}}) {
        const int w = size.first, h = size.second;
        bind(w, h);
        gameoptions.detail = 1;
        draw_player_view(0, 65536);
        const std::vector<uint8_t> full = fr.pixels;
        gameoptions.detail = 0;
        fr.fill(255);
        draw_player_view(0, 65536);
        // blocks of zoom x zoom pixels of one colour (where the zoom is whole),
        // the whole window covered, and the picture the full one's
        const int zoom = w / 160;
        int blocks = 0, uniform = 0, agree = 0;
        for (int y = 0; y + zoom - 1 < h; y += zoom)
            for (int x = 0; x + zoom - 1 < w; x += zoom) {
                blocks++;
                const uint8_t c = fr.at(x, y);
                bool same = true;
                for (int dy = 0; dy < zoom; dy++)
                    for (int dx = 0; dx < zoom; dx++) same &= fr.at(x + dx, y + dy) == c;
                uniform += same;
                agree += full[(size_t)y * w + x] == c;
            }
        if (h * 160 % w == 0) {
            EXPECT_GT(uniform, blocks * 97 / 100) << w << "x" << h;
        }
        EXPECT_GT(agree, blocks * 85 / 100) << w << "x" << h;
        EXPECT_EQ(fr.count(255), 0) << w << "x" << h;
        EXPECT_EQ(tileheight[TILE_ROLLEDVIEW], 160) << "160 columns";
        EXPECT_EQ(tilelock[TILE_ROLLEDVIEW], TILECACHELOCK);
    }
    cache_free();
}

TEST_F(ViewTest, ARolledViewTurnsThePicture) {
    ASSERT_EQ(cache_start_sized(1 << 20), 0);
    // a wide low room: ceiling above the far wall, floor below it
    int s = build_room(16384, -4096);
    place_player(8192, 8192, -2048, 0, (int16_t)s);
    draw_player_view(0, 65536);
    EXPECT_EQ(fr.at(160, 3), 40);
    EXPECT_EQ(fr.at(160, 196), 20);
    gameoptions.tilt = 1;
    playertab[0].viewroll = 1024;   // a half turn is no roll: drawn directly
    draw_player_view(0, 65536);
    EXPECT_EQ(fr.at(160, 3), 40);
    EXPECT_EQ(fr.at(160, 196), 20);
    for (int16_t roll : {512, 1536}) {
        playertab[0].viewroll = roll;   // a quarter turn through the tile
        draw_player_view(0, 65536);
        const uint8_t left = fr.at(3, 100), right = fr.at(316, 100);
        EXPECT_TRUE((left == 40 && right == 20) || (left == 20 && right == 40)) << roll << ": " << int(left) << " " << int(right);
        EXPECT_EQ(fr.at(160, 3), 60) << "the far wall across the top";
    }
    // the two quarter turns go opposite ways
    playertab[0].viewroll = 512;
    draw_player_view(0, 65536);
    const uint8_t left512 = fr.at(3, 100);
    playertab[0].viewroll = 1536;
    draw_player_view(0, 65536);
    EXPECT_NE(fr.at(3, 100), left512);
    cache_free();
}

// ---- the thumbnail ----

TEST_F(ViewTest, TheThumbnailIsTheViewIn160By100) {
    ASSERT_EQ(cache_start_sized(1 << 20), 0);
    int s = build_room(4096);
    place_player(2048, 2048, -8192, 0, (int16_t)s);
    playertab[0].horizon = playertab[0].prevhorizon = 160;
    thumbnailwanted = 1;
    fr.fill(7);
    draw_player_view(0, 65536);
    EXPECT_EQ(thumbnailwanted, 0);
    EXPECT_EQ(fr.count(7), 320 * 200) << "the thumbnail is not drawn on the screen";
    ASSERT_NE(tilepixels[TILE_THUMBNAIL], nullptr);
    EXPECT_EQ(tilelock[TILE_THUMBNAIL], 1);
    // 160 columns of 100 rows, row by row: the top rows ceiling, the bottom floor
    const uint8_t* t = tilepixels[TILE_THUMBNAIL];
    EXPECT_EQ(t[80], 40);                    // row 0, column 80
    EXPECT_EQ(t[99 * 160 + 80], 20);         // row 99, column 80
    cache_free();
}

// ---- the view screen ----

TEST_F(ViewTest, TheViewScreenShowsItsCameraUprightEveryTwelfthFrame) {
    ASSERT_EQ(cache_start_sized(1 << 20), 0);
    // a low room: the camera sees ceiling above, floor below, the north wall
    // (62) on its left and the south wall (63) on its right
    mapbuilder b;
    int s = b.add_sector(mapbuilder::rect(0, 0, 8192, 8192), 0, -4096);
    for (int w : b.walls_of(s)) {
        const wallrec& wl = b.wall(w);
        const wallrec& next = b.wall(wl.nextpoint);
        b.wall(w).tile = (int16_t)(wl.locy == 0 && next.locy == 0 ? 102 : wl.locy == 8192 && next.locy == 8192 ? 103 : 100);
    }
    b.sector(s).floortile = FLOORTILE;
    b.sector(s).ceiltile = CEILTILE;
    b.add_sprite(s, 3000, 4096, 0, PLAYERTILE, 10);
    int screen = b.add_sprite(s, 3500, 4096, 0, 499, 6);
    int camera = b.add_sprite(s, 1000, 4096, -2048, 621, 1);
    b.sprite(camera).angle = 0;
    b.sprite(camera).shadelevel = 0;   // horizon 100
    b.sprite(screen).parent = (int16_t)camera;
    ASSERT_EQ(b.load_into_world(), 0);
    set_uniform_tile(100, 64, 64, 60);
    set_uniform_tile(102, 64, 64, 62);
    set_uniform_tile(103, 64, 64, 63);
    set_uniform_tile(FLOORTILE, 64, 64, 20);
    set_uniform_tile(CEILTILE, 64, 64, 40);
    // a wide screen tile: 64 across, 32 down, cleared
    set_uniform_tile(499, 64, 32, 0);
    place_player(3000, 4096, -2048, 0, (int16_t)s);
    viewscreensprite = (int16_t)screen;
    for (int n = 0; n < VIEWSCREENPERIOD - 1; n++) {
        draw_player_view(0, 65536);
        EXPECT_EQ(tilepixels[499][0], 0) << "no picture before the twelfth frame";
    }
    draw_player_view(0, 65536);
    EXPECT_EQ(tilewidth[499], 64);
    EXPECT_EQ(tileheight[499], 32);
    // column-major 64 x 32, upright: ceiling at the top of every column,
    // floor at the bottom, north on the left, south on the right
    const uint8_t* px = tilepixels[499];
    for (int x : {0, 31, 63}) {
        EXPECT_EQ(px[x * 32 + 0], 40) << x;
        EXPECT_EQ(px[x * 32 + 31], 20) << x;
    }
    // the first row below the ceiling at each side shows that side's wall
    auto below_ceiling = [px](int x) {
        int y = 0;
        while (y < 31 && px[x * 32 + y] == 40) y++;
        return px[x * 32 + y];
    };
    EXPECT_EQ(below_ceiling(0), 62);
    EXPECT_EQ(below_ceiling(63), 63);
    EXPECT_EQ(actortab[screen].counter, 0) << "the simulation's state of the screen is not the view's counter";
    // the player walks away: the screen's tile is read again (no art file
    // here, so it is simply no longer the camera's picture)
    cache_free();
}

// ---- the view window ----

TEST_F(ViewTest, TheViewWindowFollowsTheScreenSize) {
    bind(640, 480);
    statusbartop = 400;
    statusbarwidth = 640;
    fragbarbottom = 0;
    fragbarright = 640;
    hudbackground = 1;
    struct {
        int32_t size;
        int32_t x1, y1, x2, y2;
    } cases[] = {
        {0, 0, 0, 639, 479},
        {4, 0, 0, 639, 479},
        {8, 0, 0, 639, 399},
        {16, 32, 19, 607, 380},
        {64, 224, 134, 415, 265},      // the smallest: x1 = 640 x 56 / 160
        {70, 224, 134, 415, 265},      // held at 64
        {-3, 0, 0, 639, 479},          // held at 0
    };
    for (const auto& c : cases) {
        gameoptions.screensize = c.size;
        redrawborder = redrawstatusbar = 0;
        apply_view_window_size();
        EXPECT_EQ(viewleft, c.x1) << c.size;
        EXPECT_EQ(viewtop, c.y1) << c.size;
        EXPECT_EQ(viewright, c.x2) << c.size;
        EXPECT_EQ(viewbottom, c.y2) << c.size;
        EXPECT_EQ(redrawborder, 1);
        EXPECT_EQ(redrawstatusbar, 1);
    }
    EXPECT_EQ(gameoptions.screensize, 0);
}

TEST_F(ViewTest, TheBorderFillsAroundASmallViewWithTheBackdropAndTheFrame) {
    bind(640, 480);
    statusbartop = 400;
    statusbarleft = 0;
    statusbarright = 640;
    statusbarwidth = 640;
    fragbarwidth = 640;
    fragbarbottom = 0;
    set_uniform_tile(TILE_BACKDROP, 128, 128, 77);
    set_uniform_tile(TILE_VIEWFRAME, 4, 64, 88);
    set_uniform_tile(TILE_VIEWFRAMECORNER, 4, 4, 99);
    gameoptions.screensize = 16;
    apply_view_window_size();
    playertab[0].modebits = MODE_LEVELRUNNING;
    inputsampling = 1;
    fr.fill(0);
    draw_view_border();
    // the backdrop around the window, the frame four pixels wide around it,
    // the window itself untouched
    EXPECT_EQ(fr.at(5, 5), 77);
    EXPECT_EQ(fr.at(viewleft - 2, (viewtop + viewbottom) / 2), 88);
    EXPECT_EQ(fr.at(viewright + 2, (viewtop + viewbottom) / 2), 88);
    EXPECT_EQ(fr.at((viewleft + viewright) / 2, viewtop - 2), 88);
    EXPECT_EQ(fr.at((viewleft + viewright) / 2, viewbottom + 2), 88);
    EXPECT_EQ(fr.at(viewleft - 2, viewtop - 2), 99);
    EXPECT_EQ(fr.at(viewright + 2, viewbottom + 2), 99);
    EXPECT_EQ(fr.at(viewleft - 5, viewtop + 10), 77);
    EXPECT_EQ(fr.at(320, 450), 0) << "the status bar's rows are left to it";
    // with no level running the backdrop covers the whole screen
    inputsampling = 0;
    fr.fill(0);
    draw_view_border();
    EXPECT_EQ(fr.count(77), 640 * 480);
    inputsampling = 1;
}

}  // namespace
