#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "cache1d.h"
#include "demodata.h"
#include "geometry.h"
#include "world.h"

namespace fs = std::filesystem;

// The generated demo group must open in the file layer, be identified by its
// forged CRC, and hold a first map that loads with every check passing.
TEST(DemoData, GroupLoadsWithForgedCrcAndPlayableMap) {
    // a folder of this process alone: other builds may run the same test at once
    fs::path dir = fs::temp_directory_path() / ("vask_demodata_test_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::string err;
    ASSERT_TRUE(write_demo_data(dir.string(), &err)) << err;
    std::string grp = (dir / DEMOGRPNAME).string();
    ASSERT_GE(load_group_file(grp.c_str()), 0) << grouperror;
    EXPECT_EQ(grpcrcs[groupcount - 1], DEMOGRPCRC);
    EXPECT_EQ(grp_edition_index(grpcrcs[groupcount - 1]), 4);

    int32_t x, y, z;
    int16_t ang, sect;
    ASSERT_EQ(load_map_file("E1L1.MAP", &x, &y, &z, &ang, &sect), 0) << maploaderror;
    EXPECT_GE(sect, 0);
    EXPECT_GE(sectorcount, 5);
    EXPECT_EQ(check_sprite_lists(), 0);
    // every portal is paired both ways
    int portals = 0;
    for (int w = 0; w < wallcount; w++) {
        if (walltab[w].othersector < 0) continue;
        portals++;
        EXPECT_EQ(walltab[walltab[w].otherwall].otherwall, w);
    }
    EXPECT_GE(portals, 8);
    close_group_files();
    fs::remove_all(dir);
}
