// The demo data set's behaviour script compiles cleanly from the files the
// demo group carries, and sets what the game needs to start a level; the fuzz
// seeds are valid input for the target's format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "demoscript.h"
#include "game/script_test_util.h"
#include "script/script_data.h"
#include "scriptseeds.h"

using namespace scripttest;

namespace {

std::vector<demoscriptfile> demofiles;

int32_t demo_reader(const char* name, int, char* dest, int32_t capacity) {
    for (const demoscriptfile& f : demofiles) {
        if (f.name != name) continue;
        if ((int32_t)f.text.size() > capacity) return -2;
        memcpy(dest, f.text.data(), f.text.size());
        return (int32_t)f.text.size();
    }
    return -1;
}

class DemoScript : public ScriptTest {};

TEST_F(DemoScript, CompilesWithoutErrorsOrWarnings) {
    demofiles = demo_script_files();
    ASSERT_EQ(demofiles[0].name, "GAME.CON");
    for (const demoscriptfile& f : demofiles) {
        EXPECT_LE(f.name.size(), 12u) << f.name;
        EXPECT_NE(f.text.find("\r\n"), std::string::npos) << f.name;
        EXPECT_EQ(f.text.substr(f.text.size() - 2), "\r\n") << f.name;
    }
    set_script_file_reader(demo_reader);
    ASSERT_EQ(compile_script_file("GAME.CON", 0), SCRIPT_OK) << logged;
    EXPECT_EQ(compileerrors, 0);
    EXPECT_EQ(compilewarnings, 0) << logged;
    EXPECT_NE(logged.find("Including: 'DEFS.CON'.\n"), std::string::npos);
    EXPECT_NE(logged.find("Including: 'ACTORS.CON'.\n"), std::string::npos);

    // what a level start needs
    EXPECT_STREQ(levelfilenames[0], "E1L1.MAP");
    EXPECT_STREQ(levelnames[0], "FIVE ROOMS");
    EXPECT_STREQ(levelfilenames[1], "E1L2.MAP");   // finishing the first level enters the second
    EXPECT_STREQ(levelnames[1], "EFFECTS GALLERY");
    EXPECT_STREQ(levelfilenames[2], "") << "the second level is the last of the episode";
    EXPECT_STREQ(volumenames[0], "THE DEMO RUN");
    EXPECT_EQ(scriptversion, 15);
    EXPECT_EQ(maxplayerhealth, 100);
    EXPECT_GT(runningspeed, 8192);
    EXPECT_EQ(gravity, 176);
    EXPECT_STREQ(quotetexts[0], "WELCOME TO THE DEMO\r");

    // the demo actors and their sounds
    EXPECT_NE(tileactorentry[demoscript::TILE_DRONE], 0);
    EXPECT_EQ(tileactortype[demoscript::TILE_DRONE], 1);
    EXPECT_NE(tileactorentry[demoscript::TILE_BEACON], 0);
    EXPECT_NE(tileactorentry[demoscript::TILE_ORB], 0);
    std::vector<std::string> sounds = demoscript::sound_file_names();
    for (size_t i = 0; i < sounds.size(); i++) EXPECT_EQ(sounds[i], soundfilenames[i]) << i;

    // every weapon whose damage is its shot tile's strength deals some: the
    // pistol, shotgun and chaingun rounds, the kick, the spark gun, the
    // rocket, the frost shot and the enemies' shot
    for (int16_t tile : {2595, 2613, 2536, 2521, 2448, 2605, 1641, 1636}) {
        const int32_t entry = tileactorentry[tile];
        ASSERT_GT(entry, 0) << "no actor for shot tile " << tile;
        EXPECT_GT(scriptcode[entry + HEADER_STRENGTH], 0) << "shot tile " << tile;
    }
}

TEST_F(DemoScript, FuzzSeedsCompile) {
    // the first seed is the demo script in the target's format
    std::vector<std::string> seeds = script_fuzz_seeds();
    ASSERT_GE(seeds.size(), 2u);
    std::string first = seeds[0];
    EXPECT_EQ(first.substr(0, first.find('\0')), demo_script_files()[0].text);
    EXPECT_EQ(compile_script_text("GAME.CON", seeds[1], 0), SCRIPT_OK) << logged;
}

}  // namespace
