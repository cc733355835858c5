// The player record's stored form and its three resets. The resets are
// checked byte by byte against the written lists: a record filled with a
// pattern must come out changed at exactly the listed offsets, to the listed
// values, so a missed field and a stray store both fail.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <vector>

#include "player/player.h"
#include "script/script_data.h"
#include "shell/gameoptions.h"
#include "world.h"

namespace {

// One expected store: the low `width` bytes of value, placed at offset. A width of 3, as at offset
// 897, covers three neighbouring bytes at once.
struct field {
    int offset, width;
    int64_t value;
};

// The pattern is not zero, so a field reset to 0 shows as changed. Read as a signed 16-bit number
// it is -23131, which is no valid sector or weapon, and the expected level-start values rely on
// that.
constexpr uint8_t PATTERN = 0xA5;

// The raw memory is read, so the offsets in the lists are also the offsets within the struct.
std::vector<uint8_t> bytes_of(const playerrec& p) {
    const uint8_t* b = reinterpret_cast<const uint8_t*>(&p);
    return std::vector<uint8_t>(b, b + sizeof p);
}

// Expected bytes: the pattern with each listed field stored little-endian.
std::vector<uint8_t> expected_after(const std::vector<field>& fields) {
    std::vector<uint8_t> out(sizeof(playerrec), PATTERN);
    // The lowest byte goes first: 390 in two bytes becomes 0x86, 0x01. The cast to unsigned comes
    // before the shift so that -1 gives 0xFF in every byte.
    for (const field& f : fields)
        for (int i = 0; i < f.width; i++) out[f.offset + i] = (uint8_t)((uint64_t)f.value >> (8 * i));
    return out;
}

// Bytes are compared one at a time so that a failure names its offset, which can then be looked up
// in the field lists.
void expect_same_bytes(const std::vector<uint8_t>& got, const std::vector<uint8_t>& want) {
    for (size_t i = 0; i < got.size(); i++)
        EXPECT_EQ(got[i], want[i]) << "byte at offset " << i;
}

class PlayerRecord : public ::testing::Test {
protected:
    void SetUp() override {
        // All records get the pattern, not just the one under test, so a store into a neighbour's
        // record can be seen too.
        memset(playertab, PATTERN, sizeof playertab);
        gameoptions.gamelevel = 0;
        gameoptions.gameplayercount = 1;
        gameoptions.matchmode = 0;
        // This value turns up again as the 30 at offset 812 in the inventory list.
        startarmour = 30;
        reset_world();
        // Clearing the hooks keeps a test from calling one left by an earlier test, whose counter
        // was a local variable that is gone by then.
        playerresethooks = {};
    }
};

// The level-start values, at their stored offsets.
const std::vector<field> levelstartfields = {
    // 0
    {528, 4, 0}, {556, 4, 0}, {580, 4, 0}, {584, 4, 0}, {588, 4, 0}, {592, 4, 0}, {596, 4, 0}, {600, 4, 0},
    {612, 4, 0}, {620, 4, 0}, {624, 4, 0}, {636, 4, 0}, {648, 2, 0}, {656, 2, 0}, {692, 2, 0}, {694, 2, 0},
    {702, 2, 0}, {704, 2, 0}, {706, 2, 0}, {710, 2, 0}, {714, 2, 0}, {716, 2, 0}, {726, 2, 0}, {742, 2, 0},
    {744, 2, 0}, {746, 2, 0}, {750, 2, 0}, {752, 2, 0}, {800, 2, 0}, {802, 2, 0}, {804, 2, 0}, {816, 2, 0},
    {822, 2, 0}, {824, 2, 0}, {826, 2, 0}, {837, 1, 0}, {838, 1, 0}, {840, 1, 0}, {841, 1, 0}, {842, 1, 0},
    {876, 1, 0}, {877, 1, 0}, {878, 1, 0}, {881, 1, 0}, {882, 1, 0}, {883, 1, 0}, {884, 1, 0}, {897, 3, 0},
    {904, 1, 0}, {906, 1, 0}, {908, 1, 0}, {740, 2, 0}, {924, 4, 0}, {928, 1, 0},
    {758, 2, 0},   // the level-ending countdown: no level inherits the last one's
    // -1
    {682, 2, -1}, {696, 2, -1}, {700, 2, -1}, {720, 2, -1}, {730, 2, -1}, {732, 2, -1}, {748, 2, -1},
    {756, 2, -1}, {814, 2, -1},
    // start values
    {544, 4, 140}, {548, 4, 140}, {708, 2, 390}, {818, 2, 6}, {916, 1, 9}, {905, 1, 1}, {920, 4, 2},
    // with the pattern: weapon in hand is not 1, steroids not 400, sector not on the map, level 0, one player
    {722, 2, 0}, {652, 2, 512}, {724, 2, 0}, {810, 2, 0}, {875, 1, 0}, {900, 4, PALPTR_BASE},
};

TEST_F(PlayerRecord, LevelStartResetSetsExactlyTheWrittenFields) {
    int hookcalls = 0;
    // A lambda without captures can reach a static but not a local, so the static pointer leads it
    // to this run's hookcalls.
    static int* counter;
    counter = &hookcalls;
    playerresethooks.palette_reset = [] { (*counter)++; };
    reset_player_record();
    expect_same_bytes(bytes_of(playertab[0]), expected_after(levelstartfields));
    EXPECT_EQ(hookcalls, 1);
    // the other records are the placement's to fill
    std::vector<uint8_t> untouched(sizeof(playerrec), PATTERN);
    // The reset takes no player number and works on record 0 alone.
    for (int p = 1; p < MAXPLAYERS; p++) EXPECT_EQ(bytes_of(playertab[p]), untouched) << "player " << p;
}

TEST_F(PlayerRecord, LevelStartValuesThatDependOnTheGame) {
    struct gamecase {
        const char* what;
        // The fields down to lotag are the situation set up before the reset, and those from
        // weaponframe on are the results wanted after it.
        int level, players, matchmode;
        int16_t held, steroids;
        uint8_t invitem;
        int16_t ceiltile, lotag;
        int16_t weaponframe, lookangle, keycards, steroidsafter;
        uint8_t invitemafter;
        uint32_t palptr;
    };
    // The pistol, weapon 1, starts at frame 5 and other weapons at 0. Odd levels turn lookangle to
    // -512. Keycards become 7 only with more than one player and a matchmode other than 1. A speed
    // item at exactly 400 is kept together with the selected item, while 399 clears both.
    const gamecase cases[] = {
        {"pistol in hand, even level", 0, 1, 0, 1, 0, 3, 0, 0, 5, 512, 0, 0, 0, PALPTR_BASE},
        {"odd level", 3, 1, 0, 2, 0, 0, 0, 0, 0, -512, 0, 0, 0, PALPTR_BASE},
        {"unused speed item survives", 0, 1, 0, 1, 400, 2, 0, 0, 5, 512, 0, 400, 2, PALPTR_BASE},
        {"used speed item is cleared", 0, 1, 0, 1, 399, 2, 0, 0, 5, 512, 0, 0, 0, PALPTR_BASE},
        {"free-for-all keeps all cards", 0, 2, 0, 1, 0, 0, 0, 0, 5, 512, 7, 0, 0, PALPTR_BASE},
        {"free-for-all without spawn", 0, 4, 2, 1, 0, 0, 0, 0, 5, 512, 7, 0, 0, PALPTR_BASE},
        {"co-operative starts without cards", 0, 2, 1, 1, 0, 0, 0, 0, 5, 512, 0, 0, 0, PALPTR_BASE},
        {"night ceiling", 0, 1, 0, 1, 0, 0, 201, 0, 5, 512, 0, 0, 0, PALPTR_NIGHT},
        {"under water", 0, 1, 0, 1, 0, 0, 0, 2, 5, 512, 0, 0, 0, PALPTR_WATER},
        {"night ceiling wins over water", 0, 1, 0, 1, 0, 0, 202, 2, 5, 512, 0, 0, 0, PALPTR_NIGHT},
        {"ceiling 203 is no night ceiling", 0, 1, 0, 1, 0, 0, 203, 0, 5, 512, 0, 0, 0, PALPTR_BASE},
    };
    for (const gamecase& c : cases) {
        SCOPED_TRACE(c.what);
        reset_world();
        // Two sectors put sector 1 on the map, so its ceiling and lotag count. In the test above,
        // the sector number is off the map and the plain palette is expected.
        sectorcount = 2;
        sectortab[1].ceiltile = c.ceiltile;
        sectortab[1].lotag = c.lotag;
        gameoptions.gamelevel = c.level;
        gameoptions.gameplayercount = c.players;
        gameoptions.matchmode = c.matchmode;
        // The record keeps what the last case left, so each case sets the fields its results
        // depend on. This also means the co-operative case must clear the 7 cards left by the
        // free-for-all before it.
        playerrec& p = playertab[0];
        p.cursector = 1;
        p.heldweapon = c.held;
        p.steroids = c.steroids;
        p.curinvitem = c.invitem;
        reset_player_record();
        EXPECT_EQ(p.weaponframe, c.weaponframe);
        EXPECT_EQ(p.lookangle, c.lookangle);
        EXPECT_EQ(p.keycards, c.keycards);
        EXPECT_EQ(p.steroids, c.steroidsafter);
        EXPECT_EQ(p.curinvitem, c.invitemafter);
        EXPECT_EQ(p.palptr, c.palptr);
    }
}

TEST_F(PlayerRecord, WeaponAndInventoryResetsSetExactlyTheWrittenFields) {
    // Ammunition starts at offset 658 with two bytes a weapon, so weapon 1 lies at 660 and gets
    // 48. The entry for weapon 0 only repeats the pattern and so changes nothing in the expected
    // bytes.
    std::vector<field> weapons = {{658, 2, PATTERN | PATTERN << 8}, {660, 2, 48}};   // ammo[0] kept
    for (int w = 2; w < 12; w++) weapons.push_back({658 + 2 * w, 2, 0});
    // The ownership flags take one byte each from offset 885, and weapons 0, 1 and 10 are owned at
    // the start.
    for (int w = 0; w < 12; w++) weapons.push_back({885 + w, 1, (w == 0 || w == 1 || w == 10) ? 1 : 0});
    for (field f : std::vector<field>{{688, 2, 1}, {690, 2, -1}, {722, 2, 5}, {818, 2, 6}, {804, 2, 0},
                                      {600, 4, 0}, {883, 1, 0}})
        weapons.push_back(f);
    // The two resets work on different records, so a stray store by one cannot be hidden by the
    // other.
    reset_player_weapons(5);
    expect_same_bytes(bytes_of(playertab[5]), expected_after(weapons));

    const std::vector<field> inventory = {{728, 2, 0}, {698, 2, 0}, {806, 2, 0}, {808, 2, 0}, {754, 2, 0},
                                          {828, 2, 0}, {810, 2, 0}, {812, 2, 30}, {814, 2, -1}, {875, 1, 0},
                                          {877, 1, 0}, {880, 1, 0}, {882, 1, 0}};
    reset_player_inventory(9);
    expect_same_bytes(bytes_of(playertab[9]), expected_after(inventory));

    // nobody else is touched, and a player number out of range is refused
    reset_player_weapons(16);
    // The two refused numbers lie just outside the table on either side, at 16 and -1.
    reset_player_inventory(-1);
    std::vector<uint8_t> untouched(sizeof(playerrec), PATTERN);
    for (int p = 0; p < MAXPLAYERS; p++) {
        if (p == 5 || p == 9) continue;
        EXPECT_EQ(bytes_of(playertab[p]), untouched) << "player " << p;
    }
}

// Index fields within range for every record, other bytes arbitrary.
void fill_valid_records(uint32_t seed) {
    uint8_t* b = reinterpret_cast<uint8_t*>(playertab);
    for (int i = 0; i < PLAYERTABBYTES; i++) {
        // A fixed seed gives the same bytes on every run. The unsigned arithmetic wraps by rule,
        // and the byte is taken from bits 16 to 23 because the low bits of such a generator repeat
        // after short runs.
        seed = seed * 1103515245u + 12345u;
        b[i] = (uint8_t)(seed >> 16);
    }
    // The index fields are overwritten after the random fill, since loading would refuse most
    // random values. The formulas touch the edges of the ranges.
    for (int i = 0; i < MAXPLAYERS; i++) {
        playerrec& p = playertab[i];
        p.heldweapon = (int16_t)(i % 12);
        p.curinvitem = (uint8_t)(i % 8);
        // Player 0 gets -1, which is accepted as no sector, and player 15 gets 899, below the
        // limit of 1024.
        p.cursector = p.skysector = (int16_t)(i * 60 - 1);
        p.spriteindex = p.camerasprite = p.holosprite = p.stomptarget = p.wadesprite = (int16_t)(i * 255 - 1);
        // 4095 is the highest sprite number allowed, as loading refuses 4096.
        p.attachedsprite = p.heldbysprite = p.lasthitsprite = p.cardtargetsprite = (int16_t)(4095 - i);
        p.cardtargetwall = (int16_t)(i * 511);
        p.lastattacker = (int16_t)(15 - i);
        p.gotweapononcecount = (int16_t)i;
        p.screensplatcount = i * 4;
    }
}

TEST_F(PlayerRecord, AllSixteenRecordsRoundTripThroughTheirStoredBytes) {
    fill_valid_records(7);
    std::vector<uint8_t> stored(PLAYERTABBYTES);
    player_records_to_bytes(stored.data());
    // fields lie at their stored offsets, little-endian
    EXPECT_EQ(stored[3 * 932 + 644], (uint8_t)playertab[3].angle);
    // Each record takes 932 bytes, so this reads offset 928 of the last record, at byte 14908.
    EXPECT_EQ(stored[15 * 932 + 929 - 1], playertab[15].computerplayer);
    EXPECT_EQ(memcmp(stored.data() + 7 * 932 + 532, &playertab[7].locx, 12), 0);

    // The table is wiped first, so the second save can match the first only if loading brought the
    // contents back.
    memset(playertab, 0, sizeof playertab);
    ASSERT_EQ(player_records_from_bytes(stored.data()), 0) << playerrecerror;
    std::vector<uint8_t> back(PLAYERTABBYTES);
    player_records_to_bytes(back.data());
    EXPECT_EQ(back, stored);
}

TEST_F(PlayerRecord, StoredRecordsWithAnIndexOutOfRangeAreRefused) {
    struct badcase {
        int player;
        void (*spoil)(playerrec&);
        const char* field;
    };
    // Most cases step just past a limit. The lower end differs by field: -1 is refused for
    // heldweapon, but holosprite is spoiled with -2 because -1 there means none.
    const badcase cases[] = {
        {0, [](playerrec& p) { p.heldweapon = 12; }, "heldweapon"},
        {1, [](playerrec& p) { p.heldweapon = -1; }, "heldweapon"},
        {2, [](playerrec& p) { p.curinvitem = 8; }, "curinvitem"},
        {3, [](playerrec& p) { p.cursector = 1024; }, "cursector"},
        {4, [](playerrec& p) { p.spriteindex = 4096; }, "spriteindex"},
        {5, [](playerrec& p) { p.holosprite = -2; }, "holosprite"},
        {6, [](playerrec& p) { p.cardtargetwall = 8192; }, "cardtargetwall"},
        {7, [](playerrec& p) { p.gotweapononcecount = 17; }, "gotweapononcecount"},
        {8, [](playerrec& p) { p.screensplatcount = 65; }, "screensplatcount"},
        {15, [](playerrec& p) { p.lastattacker = 16; }, "lastattacker"},
    };
    for (const badcase& c : cases) {
        SCOPED_TRACE(c.field);
        // Refilling undoes both the last case's spoiled field and the 0x5A bytes, leaving one bad
        // field in the whole table.
        fill_valid_records(11);
        c.spoil(playertab[c.player]);
        std::vector<uint8_t> stored(PLAYERTABBYTES);
        // Saving does not check the fields, so the bad value reaches the stored bytes and it is
        // loading that has to refuse it.
        player_records_to_bytes(stored.data());
        memset(playertab, 0x5A, sizeof playertab);
        // The result names the record: -1 for player 0, down to -16 for player 15. The extra one
        // keeps player 0 apart from the 0 that means success.
        EXPECT_EQ(player_records_from_bytes(stored.data()), -1 - c.player);
        EXPECT_NE(strstr(playerrecerror, c.field), nullptr) << playerrecerror;
        // With player 15 spoiled, the fifteen records before it are good and still must not be
        // loaded. Loading therefore has to check the whole table before it writes any of it.
        for (int p = 0; p < MAXPLAYERS; p++) EXPECT_EQ(playertab[p].heldweapon, 0x5A5A);   // table kept
    }
}

}  // namespace
