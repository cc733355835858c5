// The demo level as the game enters it: four players on starts of their own,
// the secret, the exit, enemies of the script and of the game's tiles, the
// door and its switch; every picture the level shows is drawn by the demo
// art, and every palette number it shows has a remap in its lookup.dat.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "actors/spawn.h"
#include "artwriter.h"
#include "demodata.h"
#include "demohudart.h"
#include "demolevel.h"
#include "demosprites.h"
#include "demotextures.h"
#include "hud/statusbar.h"
#include "palwriter.h"
#include "player/player.h"
#include "sim/levelentry.h"
#include "sim/newgame.h"
#include "sim_harness.h"
#include "world.h"

namespace {

TEST(DemoLevel, FourPlayersEnterWithEverythingInPlace) {
    simsetup s;
    s.players = 4;
    ASSERT_EQ(sim_start(s), 0) << simerror;
    std::set<int> sprites;
    for (int p = 0; p < 4; p++) {
        const int16_t sp = playertab[p].spriteindex;
        ASSERT_GE(sp, 0);
        EXPECT_EQ(spritetab[sp].tile, demolevel::PLAYERTILE);
        EXPECT_EQ(spritetab[sp].status, STAT_PLAYER);
        sprites.insert(sp);
    }
    EXPECT_EQ(sprites.size(), 4u) << "one start per player";
    EXPECT_EQ(playerstartcount, 4);
    const playerrec& p0 = playertab[0];
    EXPECT_EQ(p0.secretstotal, 1);
    EXPECT_GE(p0.exitx, demolevel::EXITROOM_X);   // the exit button's wall
    EXPECT_LE(p0.exitx, demolevel::EXITROOM_END);
    EXPECT_EQ(cyclercount, 1);
    EXPECT_GE(p0.enemiestotal, 3);
    int enemiesofgame = 0, transporters = 0, keycards = 0;
    std::map<int, int> effectorkinds;
    for (int i = 0; i < MAXSPRITES; i++) {
        const spriterec& sp = spritetab[i];
        if (sp.status == MAXSTATUS) continue;
        if (sp.tile == demolevel::ENEMYA) {
            enemiesofgame++;
            EXPECT_EQ(sp.palette, 22);
        }
        if (sp.tile == TILE_EFFECTOR && sp.status == STAT_TRANSPORTER) transporters++;
        if (sp.tile == TILE_EFFECTOR && sp.status == STAT_EFFECTOR) effectorkinds[sp.lotag]++;
        keycards += sp.tile == demolevel::KEYCARD;
    }
    EXPECT_EQ(enemiesofgame, 1);
    EXPECT_EQ(transporters, 2);
    EXPECT_EQ(keycards, 1);
    // Sector types (open and locked bits aside): the ceiling doors of the
    // vestibule, the key card and the far switch, then a floor, a split, a
    // swinging and a sliding door and a floor lift; one of them locked.
    std::map<int, int> types;
    int locked = 0;
    for (int s2 = 0; s2 < sectorcount; s2++) {
        const uint16_t lotag = (uint16_t)sectortab[s2].lotag;
        if (lotag == 32767 || (lotag & 0x3FFF) < 9 || (lotag & 0x3FFF) > 31) continue;   // the secret, plain rooms
        types[lotag & 0x3FFF]++;
        locked += (lotag & 0x4000) != 0;
    }
    EXPECT_EQ(types, (std::map<int, int>{{17, 1}, {20, 3}, {21, 1}, {22, 1}, {23, 1}, {25, 1}}));
    EXPECT_EQ(locked, 1);
    // closers of five doors, the swinging and the sliding door's effectors, a light
    EXPECT_EQ(effectorkinds, (std::map<int, int>{{10, 5}, {11, 1}, {12, 1}, {15, 1}}));
    // the vestibule door's, the key-card door's lock and activator, the far door's
    EXPECT_EQ(sim_status_sprites(STAT_ACTIVATOR).size(), 4u);
    EXPECT_EQ(sim_status_sprites(STAT_LOCATOR).size(), 2u);
    EXPECT_EQ(check_sprite_lists(), 0);
}

TEST(DemoLevel, EveryPictureAndPaletteItShowsIsInTheDataSet) {
    simsetup s;
    s.players = 4;
    ASSERT_EQ(sim_start(s), 0) << simerror;
    art_set art;
    tools_write_demo_textures(art);
    tools_write_demo_sprites(art);
    tools_write_demo_hud_art(art);
    tools_write_demo_level_art(art);
    std::set<int> palettes;
    auto drawn = [&](int tile, const char* what, int index) {
        EXPECT_TRUE(art.tiles.count(tile)) << what << " " << index << " shows tile " << tile;
    };
    for (int w = 0; w < wallcount; w++) {
        drawn(walltab[w].tile, "wall", w);
        if (walltab[w].cstat & (WALL_MASKED | WALL_ONEWAY)) drawn(walltab[w].overtile, "wall overtile", w);
        palettes.insert(walltab[w].palette);
    }
    for (int k = 0; k < sectorcount; k++) {
        drawn(sectortab[k].floortile, "floor", k);
        drawn(sectortab[k].ceiltile, "ceiling", k);
        palettes.insert(sectortab[k].floorpalette);
        palettes.insert(sectortab[k].ceilpalette);
    }
    for (int i = 0; i < MAXSPRITES; i++) {
        const spriterec& sp = spritetab[i];
        if (sp.status == MAXSTATUS || !sp.xscale || !sp.yscale || (sp.cstat & SPRITE_INVISIBLE)) continue;
        drawn(sp.tile, "sprite", i);
        palettes.insert(sp.palette);
    }
    std::vector<uint8_t> lookup = demo_lookup_dat();
    std::set<int> remapped = {0};
    for (int e = 0; e < lookup[0]; e++) remapped.insert(lookup[1 + e * 257]);
    for (int p : palettes) EXPECT_TRUE(remapped.count(p)) << "palette " << p << " has no remap";
    EXPECT_EQ(load_lookup_image(lookup.data(), lookup.size()), 0) << lookuperror;
}

// The transporters stand on pads that look like pads, and a key card shows
// the colour of its key in the world and as its status bar icon, for each of
// the three key palettes (0 blue, 21 red, 23 yellow, as the locks' quotes say).
TEST(DemoLevel, TransporterPadsAndKeyCardsLookWhatTheyAre) {
    simsetup s;
    ASSERT_EQ(sim_start(s), 0) << simerror;
    int pads = 0;
    for (int i = 0; i < MAXSPRITES; i++) {
        const spriterec& sp = spritetab[i];
        if (sp.status != STAT_TRANSPORTER) continue;
        pads++;
        EXPECT_EQ(sectortab[sp.sector].floortile, demotile::PAD) << "transporter " << i;
        EXPECT_EQ(sectortab[sp.sector].ceiltile, demotile::PAD) << "transporter " << i;
    }
    EXPECT_EQ(pads, 2);

    art_set art;
    tools_write_demo_hud_art(art);
    tools_write_demo_level_art(art);
    const std::vector<uint8_t> lookup = demo_lookup_dat();
    // the ramp most of a tile's pixels show under palette `pal`
    auto ramp_of = [&](int tile, int pal) {
        const uint8_t* remap = nullptr;
        for (int e = 0; e < lookup[0]; e++)
            if (lookup[1 + e * 257] == pal) remap = &lookup[2 + e * 257];
        std::map<int, int> count;
        for (uint8_t c : art.tiles.at(tile).pixels)
            if (c != DEMO_TRANSPARENT) count[(remap ? remap[c] : c) / 16]++;
        int best = -1;
        for (auto [ramp, n] : count)
            if (best < 0 || n > count[best]) best = ramp;
        return best;
    };
    const struct { int pal, ramp; } keys[] = {{0, RAMP_SKY}, {21, RAMP_RED}, {23, RAMP_GOLD}};
    for (auto k : keys) {
        EXPECT_EQ(ramp_of(demolevel::KEYCARD, k.pal), k.ramp) << "card in the world, palette " << k.pal;
        EXPECT_EQ(ramp_of(TILE_KEYCARD, k.pal), k.ramp) << "status bar icon, palette " << k.pal;
    }
}

}  // namespace
