// World records: the sprite lists and their free lists, map loading through
// the file layer and from memory, the checks on damaged maps, and the map checksum.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "cache1d.h"
#include "engine_hooks.h"
#include "geometry.h"
#include "grpwriter.h"
#include "mapbuild.h"
#include "world.h"

namespace fs = std::filesystem;

namespace {
// Two rooms side by side joined by a portal along x = 1024.
mapbuilder two_rooms() {
    // The map has eight walls, four to a room: walls 0 to 3 belong to sector 0 and walls 4 to 7 to
    // sector 1. The damaged-map cases further down count on these numbers. Heights grow downwards,
    // so the ceiling at -8192 is above the floor at 0.
    mapbuilder b;
    b.add_sector(mapbuilder::rect(0, 0, 1024, 1024), 0, -8192);
    b.add_sector(mapbuilder::rect(1024, 0, 2048, 1024), 1024, -8192);
    b.link_portals();
    b.set_start(512, 512, -4096, 0);
    return b;
}

// Walks from the head along the next links until it meets a negative index, so the result has the
// list's own order, newest first. The chain must end in -1, as a looped one would keep this
// running.
std::vector<int> list_of(const int16_t* head, const int16_t* next, int l) {
    std::vector<int> v;
    for (int s = head[l]; s >= 0; s = next[s]) v.push_back(s);
    return v;
}
}  // namespace

TEST(SpriteLists, EmptyMapLeavesBothFreeListsFull) {
    ASSERT_EQ(two_rooms().load_into_world(), 0);
    EXPECT_EQ(check_sprite_lists(), 0);
    // Index 1024 is one past the last usable sector and status, and it heads the free slots in
    // both kinds of list. Slot 0 stands first because a fresh world hands out slots from the
    // lowest upwards.
    EXPECT_EQ(sectlisthead[1024], 0);
    EXPECT_EQ(statlisthead[1024], 0);
    for (int l = 0; l < 1024; l++) ASSERT_EQ(sectlisthead[l], -1);
    for (int l = 0; l < 1024; l++) ASSERT_EQ(statlisthead[l], -1);
    // A free slot carries 1024 in both fields. The first and the last slot are looked at, which
    // catches a table filled one short.
    EXPECT_EQ(spritetab[0].sector, 1024);
    EXPECT_EQ(spritetab[4095].status, 1024);
}

// A sprite is linked in at the head of its lists. Sprites 0 and 2 share status 3 and sector 0, so
// both lists read {2, 0}, while the slot numbers still follow the order of the file.
TEST(SpriteLists, LoadedSpritesKeepFileOrderNewestFirstInLists) {
    mapbuilder b = two_rooms();
    b.add_sprite(0, 100, 100, 0, 1, 3);
    b.add_sprite(1, 1500, 100, 0, 2, 0);
    b.add_sprite(0, 200, 100, 0, 3, 3);
    ASSERT_EQ(b.load_into_world(), 0);
    EXPECT_EQ(list_of(statlisthead, statlistnext, 3), (std::vector<int>{2, 0}));
    EXPECT_EQ(list_of(statlisthead, statlistnext, 0), (std::vector<int>{1}));
    EXPECT_EQ(list_of(sectlisthead, sectlistnext, 0), (std::vector<int>{2, 0}));
    EXPECT_EQ(list_of(sectlisthead, sectlistnext, 1), (std::vector<int>{1}));
    EXPECT_EQ(spritetab[1].tile, 2);
    // Slots 0 to 2 are taken, so the free list now begins at 3.
    EXPECT_EQ(sectlisthead[1024], 3);
    EXPECT_EQ(check_sprite_lists(), 0);
}

TEST(SpriteLists, AllocUnlinkRelinkAndRefusals) {
    ASSERT_EQ(two_rooms().load_into_world(), 0);
    // creating a sprite: status then sector give the same slot
    int s = alloc_sprite_in_status(5);
    // The two allocations take from separate free lists and know nothing of each other. They agree
    // on a slot only while both lists have the same head, so they must be made in pairs, with no
    // second status allocation in between.
    EXPECT_EQ(alloc_sprite_in_sector(1), s);
    int t = alloc_sprite_in_status(5);
    EXPECT_EQ(alloc_sprite_in_sector(1), t);
    EXPECT_EQ(list_of(statlisthead, statlistnext, 5), (std::vector<int>{t, s}));
    EXPECT_EQ(check_sprite_lists(), 0);

    // Removal puts the slot at the head of both free lists, which keeps them in step for the next
    // pair of allocations.
    remove_sprite(s);
    EXPECT_EQ(spritetab[s].sector, 1024);
    EXPECT_EQ(spritetab[s].status, 1024);
    EXPECT_EQ(check_sprite_lists(), 0);
    EXPECT_EQ(alloc_sprite_in_status(7), s);   // the slot just removed comes back first
    EXPECT_EQ(alloc_sprite_in_sector(0), s);

    // relinking to its own list changes nothing; to a new one keeps the slot
    EXPECT_EQ(relink_sprite_sector(s, 0), 0);
    // The slot leaves status 7, where it was alone, so that list must end up empty rather than
    // keep a stale head.
    EXPECT_EQ(relink_sprite_status(s, 9), 0);
    EXPECT_EQ(statlisthead[9], s);
    EXPECT_EQ(list_of(statlisthead, statlistnext, 7), std::vector<int>{});
    EXPECT_EQ(relink_sprite_sector(s, 1), 0);
    EXPECT_EQ(spritetab[s].sector, 1);
    EXPECT_EQ(check_sprite_lists(), 0);

    // The calls run while this table is being filled, before the loop looks at a single result.
    // Sprite s is in sector 1 and status 9 throughout, and slot 100 has not been handed out. 1024
    // is refused as a target because it names the free list, which is reached by removal alone.
    struct {
        const char* what;
        int result;
    } refusals[] = {
        {"relink to 1024", relink_sprite_sector(s, 1024)},
        {"relink to -1", relink_sprite_sector(s, -1)},
        {"relink status -1", relink_sprite_status(s, -1)},
        {"relink a free sprite", relink_sprite_sector(100, 1)},
        {"relink sprite -1", relink_sprite_sector(-1, 1)},
        {"alloc in sector -1", alloc_sprite_in_sector(-1)},
        {"alloc in status 1024", alloc_sprite_in_status(1024)},
        {"alloc in status -5", alloc_sprite_in_status(-5)},
        {"unlink a free sprite", unlink_sprite_from_sector(100)},
        {"unlink sprite 4096", unlink_sprite_from_status(4096)},
        {"move sprite -1", move_sprite_to(-1, 0, 0, 0)},
    };
    for (auto& r : refusals) EXPECT_EQ(r.result, -1) << r.what;
    // The refused relinks must not have moved the sprite before they gave up.
    EXPECT_EQ(spritetab[s].sector, 1);
    remove_sprite(-3);   // ignored
    EXPECT_EQ(check_sprite_lists(), 0);

    // the free lists run dry after 4096 sprites
    reset_world();
    // Both lists must give slot i on round i, which holds because the reset orders them alike and
    // the loop draws from them in pairs. A drift in either list fails at the first slot that
    // differs.
    for (int i = 0; i < MAXSPRITES; i++) {
        ASSERT_EQ(alloc_sprite_in_status(0), i);
        ASSERT_EQ(alloc_sprite_in_sector(0), i);
    }
    EXPECT_EQ(alloc_sprite_in_status(0), -1);
    EXPECT_EQ(alloc_sprite_in_sector(0), -1);
    EXPECT_EQ(check_sprite_lists(), 0);
}

TEST(SpriteLists, CheckerNamesABrokenList) {
    ASSERT_EQ(two_rooms().load_into_world(), 0);
    int s = alloc_sprite_in_status(1);
    alloc_sprite_in_sector(0);
    // The links stay intact here and only the record lies, so a checker that merely walked the
    // chains would miss it.
    spritetab[s].sector = 1;   // field no longer names its list
    EXPECT_NE(check_sprite_lists(), 0);
    spritetab[s].sector = 0;
    EXPECT_EQ(check_sprite_lists(), 0);
    // Both slots are free and follow each other, so next[100] was 101 and next[101] was 102. After
    // the swap 100 skips to 102 and 101 points at itself.
    std::swap(statlistnext[100], statlistnext[101]);
    EXPECT_NE(check_sprite_lists(), 0);
}

// Each sector's dense array (what the collision queries scan) must be its list,
// head first, after every list operation; a wholesale replacement of the lists
// (a restored game) leaves it stale until it is rebuilt, and the checker says so.
TEST(SpriteLists, SectorArraysFollowEveryListOperation) {
    mapbuilder b = two_rooms();
    // Even sprites go to sector 0 and odd ones to sector 1, so the steps below start from the
    // lists {4, 2, 0} and {5, 3, 1}.
    for (int i = 0; i < 6; i++) b.add_sprite(i & 1, i & 1 ? 1500 : 100 + 100 * i, 100, 0, 1, 0);
    ASSERT_EQ(b.load_into_world(), 0);
    auto arrays_match = [](const char* what) {
        for (int l : {0, 1}) {
            std::vector<int> a;
            // The array holds pointers into spritetab, so subtracting the table's start gives the
            // slot number. Comparing whole vectors checks the order as well as the membership.
            for (const spriterec* p : sector_sprites(l)) a.push_back((int)(p - spritetab));
            EXPECT_EQ(a, list_of(sectlisthead, sectlistnext, l)) << what;
        }
        EXPECT_EQ(check_sprite_lists(), 0) << what;
    };
    arrays_match("loaded");
    // The steps run in this order on one world, each starting from the lists the one before left
    // behind. Sector 0 goes {6,4,2,0}, {6,4,0}, {4,0}, then {5,4,0} after the relink and {4,0}
    // again after the portal move. The lambdas look up the list heads when they run, so an entry
    // inserted or moved changes which sprite the later ones act on.
    const struct {
        const char* what;
        void (*run)();
    } steps[] = {
        {"alloc", [] { alloc_sprite_in_status(2), alloc_sprite_in_sector(0); }},
        {"unlink the middle", [] { unlink_sprite_from_status(2), unlink_sprite_from_sector(2); }},
        {"unlink the head", [] { remove_sprite(sectlisthead[0]); }},
        {"unlink the tail", [] { remove_sprite(list_of(sectlisthead, sectlistnext, 1).back()); }},
        {"relink", [] { relink_sprite_sector(sectlisthead[1], 0); }},
        {"relink to its own sector", [] { relink_sprite_sector(sectlisthead[0], 0); }},
        {"move across the portal", [] { move_sprite_to(sectlisthead[0], 1600, 600, 0); }},
        {"move out of the map", [] { move_sprite_to(sectlisthead[0], 9000, 600, 0); }},
        {"refused alloc", [] { alloc_sprite_in_sector(1024); }},
    };
    for (const auto& st : steps) {
        st.run();
        arrays_match(st.what);
    }
    // The free list has no array of its own, so 1024 gives an empty range just as -1 does.
    EXPECT_EQ(sector_sprites(-1).size(), 0u);
    EXPECT_EQ(sector_sprites(1024).size(), 0u);

    // The head array has one entry more than there are sectors, for the free list. Leaving it out
    // would restore chains that disagree with the free slots.
    int16_t head[MAXSECTORS + 1], prev[MAXSPRITES], next[MAXSPRITES];
    memcpy(head, sectlisthead, sizeof head), memcpy(prev, sectlistprev, sizeof prev), memcpy(next, sectlistnext, sizeof next);
    int16_t sector[MAXSPRITES], status[MAXSPRITES];
    for (int i = 0; i < MAXSPRITES; i++) sector[i] = spritetab[i].sector, status[i] = spritetab[i].status;
    // This moves sprite 4 through the normal call, so the arrays follow. Copying the old links
    // back by hand then undoes the lists but not the arrays.
    relink_sprite_sector(sectlisthead[0], 1);
    memcpy(sectlisthead, head, sizeof head), memcpy(sectlistprev, prev, sizeof prev), memcpy(sectlistnext, next, sizeof next);
    // The record fields must go back too. Otherwise the checker would report a sprite that
    // disagrees with its list instead of the stale array this test is after.
    for (int i = 0; i < MAXSPRITES; i++) spritetab[i].sector = sector[i], spritetab[i].status = status[i];
    EXPECT_EQ(check_sprite_lists(), 40);
    rebuild_sector_sprite_index();
    arrays_match("rebuilt");
}

TEST(SpriteLists, MoveSpriteFollowsTheSectorOrStaysPut) {
    mapbuilder b = two_rooms();
    b.add_sprite(0, 100, 100, 0, 1, 0);
    b.add_sprite(0, 200, 100, 0, 1, 0);
    ASSERT_EQ(b.load_into_world(), 0);
    // The new point lies in the room beyond the portal, so the sprite is relinked there and heads
    // that list.
    EXPECT_EQ(move_sprite_to(0, 1500, 500, 77), 0);
    EXPECT_EQ(spritetab[0].sector, 1);
    EXPECT_EQ(sectlisthead[1], 0);
    EXPECT_EQ(spritetab[0].locz, 77);
    // A point in no sector returns -1, yet the coordinates are still written. Only the sector link
    // stays as it was, so a caller that wants the old position back has to keep it itself.
    EXPECT_EQ(move_sprite_to(1, 5000, 5000, 1), -1);
    EXPECT_EQ(spritetab[1].locx, 5000);
    EXPECT_EQ(spritetab[1].sector, 0);
    EXPECT_EQ(sectlisthead[0], 1);
    EXPECT_EQ(check_sprite_lists(), 0);
}

TEST(MapLoad, StartSectorIsFoundFromTheStartPoint) {
    // The stored sector is no more than a hint: the answer comes from the point. In the last row
    // the hint is a valid sector number, but the point is outside both rooms, so the result is -1
    // and the load still succeeds.
    struct {
        int32_t x, y;
        int16_t stored, want;
    } cases[] = {
        {1500, 500, 1, 1},
        {1500, 500, 0, 1},     // stored sector is wrong: replaced
        {1500, 500, 900, 1},   // stored sector out of range
        {9000, 500, 0, -1},    // in no sector
    };
    for (auto& c : cases) {
        mapbuilder b = two_rooms();
        b.set_start(c.x, c.y, -1, 1536, c.stored);
        int32_t x, y, z;
        int16_t ang, sect;
        ASSERT_EQ(b.load_into_world(&x, &y, &z, &ang, &sect), 0);
        EXPECT_EQ(sect, c.want) << c.x << "," << c.stored;
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(z, -1);
        EXPECT_EQ(ang, 1536);
    }
}

TEST(MapLoad, ChecksumCoversEveryLoadedRecordByte) {
    mapbuilder b = two_rooms();
    b.add_sprite(0, 100, 100, 0, 1, 3);
    ASSERT_EQ(b.load_into_world(), 0);
    // Copied because each load overwrites the global.
    const uint16_t base = mapchecksum;
    EXPECT_EQ(base, b.checksum());
    // The sum is built from 8 walls of 32 bytes, 2 sectors of 40 and one sprite of 44. The three
    // values are added as int and can pass 65535, so the cast wraps the total to 16 bits.
    EXPECT_EQ(base, (uint16_t)(crc16_block(walltab, 8 * 32) + crc16_block(sectortab, 2 * 40) +
                               crc16_block(spritetab, 44)));
    // a change in any kind of record changes the sum
    for (int kind = 0; kind < 3; kind++) {
        // Starting from a fresh copy keeps the changes apart, so a kind that the checksum ignores
        // cannot hide behind an earlier one.
        mapbuilder c = b;
        if (kind == 0) c.wall(5).extravalue = 1;
        if (kind == 1) c.sector(1).spare = 1;
        if (kind == 2) c.sprite(0).yshift = 1;
        ASSERT_EQ(c.load_into_world(), 0);
        EXPECT_NE(mapchecksum, base) << kind;
        EXPECT_EQ(mapchecksum, c.checksum());
    }
}

TEST(MapLoad, DamagedMapsAreRefusedAndTheWorldKept) {
    // The cut points follow the file layout: 20 bytes of version and start data, then a 2-byte
    // count before each group of records. With 2 sectors of 40 bytes and 8 walls of 32, the
    // sprites start at 26 + 80 + 256. A cut at 24 + 80 + 256 therefore ends just before the sprite
    // count. Counts are read as signed 16-bit values, so 0xFFFF is reported as -1.
    struct {
        const char* what;
        void (*spoil)(mapbuilder&, map_faults&);
        const char* reason;
    } cases[] = {
        {"version 6", [](mapbuilder&, map_faults& f) { f.version = 6; }, "version 6 (expected 7)"},
        {"empty", [](mapbuilder&, map_faults& f) { f.truncate = 0; }, "truncated"},
        {"cut header", [](mapbuilder&, map_faults& f) { f.truncate = 15; }, "start position"},
        {"cut sectors", [](mapbuilder&, map_faults& f) { f.truncate = 22 + 50; }, "sectors"},
        {"cut walls", [](mapbuilder&, map_faults& f) { f.truncate = 24 + 80 + 100; }, "walls"},
        {"cut sprites", [](mapbuilder&, map_faults& f) { f.truncate = 26 + 80 + 256 + 10; }, "sprites"},
        {"no sprite count", [](mapbuilder&, map_faults& f) { f.truncate = 24 + 80 + 256; }, "sprite count"},
        {"too many sectors", [](mapbuilder&, map_faults& f) { f.sectorcount = 1025; }, "sector count 1025"},
        {"negative walls", [](mapbuilder&, map_faults& f) { f.wallcount = 0xFFFF; }, "wall count -1"},
        {"too many sprites", [](mapbuilder&, map_faults& f) { f.spritecount = 4097; }, "sprite count 4097"},
        {"firstwall negative", [](mapbuilder& b, map_faults&) { b.sector(1).firstwall = -1; }, "sector 1"},
        {"walls past the end", [](mapbuilder& b, map_faults&) { b.sector(1).walls = 5; }, "sector 1"},
        {"no walls, first wall negative", [](mapbuilder& b, map_faults&) { b.sector(0).walls = 0, b.sector(0).firstwall = -2; },
         "sector 0: first wall -2"},
        {"no walls, first wall past the walls", [](mapbuilder& b, map_faults&) { b.sector(1).walls = 0, b.sector(1).firstwall = 9; },
         "sector 1: first wall 9"},
        {"negative wall count", [](mapbuilder& b, map_faults&) { b.sector(1).walls = -1; }, "sector 1"},
        {"nextpoint elsewhere", [](mapbuilder& b, map_faults&) { b.wall(2).nextpoint = 5; },
         "wall 2: nextpoint 5 outside its sector"},
        {"nextpoint huge", [](mapbuilder& b, map_faults&) { b.wall(6).nextpoint = 9000; }, "wall 6: nextpoint 9000"},
        {"unpaired portal", [](mapbuilder& b, map_faults&) { b.wall(0).othersector = 1; }, "do not pair"},
        {"otherwall outside", [](mapbuilder& b, map_faults&) { b.wall(0).otherwall = 8, b.wall(0).othersector = 1; },
         "otherwall 8"},
        {"othersector outside", [](mapbuilder& b, map_faults&) { b.wall(0).otherwall = 4, b.wall(0).othersector = 2; },
         "othersector 2"},
        {"sprite sector free", [](mapbuilder& b, map_faults&) { b.sprite(0).sector = 1024; }, "sector 1024"},
        {"sprite sector -1", [](mapbuilder& b, map_faults&) { b.sprite(0).sector = -1; }, "sprite 0: sector -1"},
        {"sprite status 1024", [](mapbuilder& b, map_faults&) { b.sprite(0).status = 1024; }, "status 1024"},
        {"sprite status -1", [](mapbuilder& b, map_faults&) { b.sprite(0).status = -1; }, "status -1"},
    };
    // a loaded world that the refusals must leave alone
    mapbuilder good = two_rooms();
    // Tile 9 marks this world. The damaged maps give sprite 0 tile 1, so a load that wrote its
    // records before finishing the checks would show.
    good.add_sprite(1, 1500, 100, 0, 9, 2);
    ASSERT_EQ(good.load_into_world(), 0);
    const uint16_t sum = mapchecksum;
    for (auto& c : cases) {
        mapbuilder b = two_rooms();
        b.add_sprite(0, 100, 100, 0, 1, 3);
        map_faults f;
        // A case changes either the builder's records or the way the file is written, through the
        // fault settings.
        c.spoil(b, f);
        std::vector<uint8_t> image = b.serialize(f);
        // No valid result for these maps is 77, so finding it afterwards shows that a refused load
        // leaves the caller's outputs alone.
        int16_t sect = 77;
        EXPECT_EQ(load_map_from_memory(image.data(), image.size(), nullptr, nullptr, nullptr, nullptr, &sect), -1)
            << c.what;
        EXPECT_NE(strstr(maploaderror, c.reason), nullptr) << c.what << ": " << maploaderror;
        EXPECT_EQ(sect, 77) << c.what;
        EXPECT_EQ(sectorcount, 2) << c.what;
        EXPECT_EQ(spritetab[0].tile, 9) << c.what;
        EXPECT_EQ(mapchecksum, sum) << c.what;
        EXPECT_EQ(check_sprite_lists(), 0) << c.what;
    }
    EXPECT_EQ(load_map_from_memory(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr), -1);
}

TEST(MapLoad, OddRecordsThatAreSafeToHoldLoadWithANote) {
    // The log hook is a plain function pointer, so its lambda cannot capture and needs storage it
    // can reach without one.
    static std::string logged;
    struct {
        const char* what;
        void (*change)(mapbuilder&);
        const char* note;
        int spritesector;   // where sprite 0 must be listed
    } cases[] = {
        {"sector with no walls", [](mapbuilder& b) { b.sector(1).walls = 0; }, "Map note: sector 1 has no walls", 0},
        {"no walls, first wall at the wall count", [](mapbuilder& b) { b.sector(1).walls = 0, b.sector(1).firstwall = 8; },
         "sector 1 has no walls", 0},
        {"sprite in the sector past the last", [](mapbuilder& b) { b.sprite(0).sector = 2; },
         "Map note: sprite 0 is in sector 2, at or past the 2 sectors", 2},
        {"sprite in sector 1023", [](mapbuilder& b) { b.sprite(0).sector = 1023; }, "sprite 0 is in sector 1023", 1023},
    };
    engine_hooks h{};
    h.log = [](const char* t) { logged += t; };
    engine_set_hooks(h);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        logged.clear();
        mapbuilder b = two_rooms();
        b.add_sprite(0, 100, 100, 0, 1, 3);
        c.change(b);
        std::vector<uint8_t> image = b.serialize();
        ASSERT_EQ(load_map_from_memory(image.data(), image.size(), nullptr, nullptr, nullptr, nullptr, nullptr), 0)
            << maploaderror;
        EXPECT_NE(logged.find(c.note), std::string::npos) << logged;
        EXPECT_EQ(check_sprite_lists(), 0);
        // The sprite is listed under the sector number from the file even though the map has just
        // two sectors, because there is a list head for each number up to 1023.
        EXPECT_EQ(sectlisthead[c.spritesector], 0);
        // the queries pass over what they cannot use
        int16_t s = 1;
        find_point_sector(512, 512, &s);
        EXPECT_EQ(s, 0);
        // The search now starts from a sector that may be 2 or 1023, outside the map. It must
        // neither use that entry nor fail because of it.
        s = spritetab[0].sector;
        find_point_sector(1500, 500, &s);
        // A sector without walls encloses nothing, so in the first two cases the second room
        // cannot be found.
        EXPECT_EQ(s, sectortab[1].walls ? 1 : -1);
        // An ordinary move brings the sprite back into a real sector, whichever list it was
        // waiting in.
        EXPECT_EQ(move_sprite_to(0, 600, 600, 0), 0);
        EXPECT_EQ(spritetab[0].sector, 0);
        EXPECT_EQ(check_sprite_lists(), 0);
    }
    // The hooks are global, so later tests would otherwise go on logging into this string.
    engine_reset_hooks();
}

TEST(MapLoad, ThroughTheFileLayerFromAGroupOrALooseFile) {
    // The process number in the name keeps test programs running at the same time out of each
    // other's files.
    fs::path dir = fs::temp_directory_path() / ("vask_world_" + std::to_string(getpid()));
    fs::create_directories(dir);
    mapbuilder b = two_rooms();
    b.add_sprite(1, 1500, 100, 0, 9, 2);
    std::vector<uint8_t> image = b.serialize();
    image.resize(image.size() + 100, 0xEE);   // trailing bytes are never read
    std::vector<grp_entry> e = {{"E1L1.MAP", image}};
    ASSERT_TRUE(write_group_file((dir / "maps.grp").string(), e));
    ASSERT_GE(load_group_file((dir / "maps.grp").c_str()), 0);
    int32_t x;
    int16_t sect;
    // The group holds the name in capitals, so the lookup must ignore case. The checksum below
    // equals the builder's own, which shows that the 100 extra bytes did not enter it.
    EXPECT_EQ(load_map_file("e1l1.map", &x, nullptr, nullptr, nullptr, &sect), 0);
    EXPECT_EQ(x, 512);
    EXPECT_EQ(sect, 0);
    EXPECT_EQ(mapchecksum, b.checksum());
    EXPECT_EQ(load_map_file("NOPE.MAP", &x, nullptr, nullptr, nullptr, &sect), -1);
    EXPECT_STREQ(maploaderror, "not found");

    // The start point moves to the second room, so sector 1 in the result proves that the loose
    // file was read and not the group's map.
    b.set_start(1500, 500, 0, 0);
    ASSERT_TRUE(b.write((dir / "user.map").string()));
    EXPECT_EQ(load_map_file((dir / "USER.MAP").c_str(), &x, nullptr, nullptr, nullptr, &sect), 0);
    EXPECT_EQ(sect, 1);
    close_group_files();
    fs::remove_all(dir);
    // With the groups closed, no handle may still have a length. This covers the failed load as
    // well as the successful ones.
    for (int s = 0; s < MAXOPENFILES; s++) EXPECT_EQ(file_length(s), -1) << "slot left open: " << s;
}
