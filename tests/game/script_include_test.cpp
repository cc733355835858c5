// Script files through the file layer: the main file and includes as loose
// files and from a group, line numbers and the checksum across includes, the
// include guards (names, cycles, depth, text buffer), the start-up entry's
// fatal ends and the edition prompt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cache1d.h"
#include "game/script_test_util.h"
#include "grpwriter.h"
#include "script/script_data.h"
#include "shell/program.h"

namespace fs = std::filesystem;
using namespace scripttest;
using strings = std::vector<std::string>;
using words = std::vector<int32_t>;

namespace {

class ScriptFiles : public ScriptTest {
protected:
    fs::path dir, oldcwd;
    void SetUp() override {
        ScriptTest::SetUp();
        oldcwd = fs::current_path();
        dir = fs::temp_directory_path() / ("vask_script_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override {
        close_group_files();
        for (uint32_t& c : grpcrcs) c = 0;
        fs::current_path(oldcwd);
        fs::remove_all(dir);
        ScriptTest::TearDown();
    }
    // writes a script file with CR LF line ends
    static void put(const std::string& name, const std::string& lftext) {
        std::ofstream(name, std::ios::binary) << crlf(lftext);
    }
    static grp_entry entry(const std::string& name, const std::string& lftext) {
        std::string t = crlf(lftext);
        return {name, std::vector<uint8_t>(t.begin(), t.end())};
    }
};

TEST_F(ScriptFiles, IncludesAcrossLooseFiles) {
    const std::string game = "include DEFS.CON\n"
                             "actor TILE 10 AWALK\n"
                             "  state sinc\n"
                             "enda\n";
    const std::string defs = "// shared names\n"
                             "define TILE 1300\n"
                             "include MORE.CON\n"
                             "action AWALK 0 2\n";
    const std::string more = "state sinc\n"
                             "  nullop\n"
                             "ends\n";
    put("GAME.CON", game);
    put("DEFS.CON", defs);
    put("MORE.CON", more);
    ASSERT_EQ(compile_script_file("GAME.CON", 0), SCRIPT_OK) << logged;
    // sinc at 1..2, AWALK at 3..7, header at 8
    EXPECT_EQ(code(), (words{106, 18, 0, 2, 0, 0, 0, 10, 3, 0, 0, 17, 1, 4}));
    EXPECT_EQ(tileactorentry[1300], 8);
    EXPECT_NE(logged.find("Compiling: 'GAME.CON'.\n"), std::string::npos);
    size_t d = logged.find("Including: 'DEFS.CON'.\n"), m = logged.find("Including: 'MORE.CON'.\n");
    ASSERT_NE(d, std::string::npos);
    ASSERT_NE(m, std::string::npos);
    EXPECT_LT(d, m);
    // the checksum runs over the main text and each include in the order met
    std::string g = crlf(game), df = crlf(defs), mo = crlf(more);
    uint32_t crc = crc32_update(g.data(), g.size(), 0);
    crc = crc32_update(df.data(), df.size(), crc);
    crc = crc32_update(mo.data(), mo.size(), crc);
    EXPECT_EQ(scriptcrc, crc);
    EXPECT_EQ(compiletotallines, 4 + 5 + 4);
}

TEST_F(ScriptFiles, LineNumbersInsideAndAfterAnInclude) {
    put("GAME.CON", "define A 1\ninclude SUB.CON\nbadmain\n");
    put("SUB.CON", "\n\nbadsub\n");
    EXPECT_EQ(compile_script_file("GAME.CON", 0), SCRIPT_ERRORS);
    EXPECT_EQ(messages(), (strings{"  * ERROR!(L3) Expecting key word, but found 'badsub'.\n",
                                   "  * ERROR!(L3) Expecting key word, but found 'badmain'.\n"}));
    EXPECT_STREQ(scriptdiags[0].file, "SUB.CON");
    EXPECT_STREQ(scriptdiags[1].file, "GAME.CON");
}

TEST_F(ScriptFiles, IncludeRules) {
    // an else does not reach back across an include, and a '}' ends only the include
    put("ELSE.CON", "else nullop\n");
    put("BRACE.CON", " }\nnullop\n");
    put("GAME.CON", "actor 1 ifrnd 1 killit\ninclude ELSE.CON\nenda\n");
    EXPECT_EQ(compile_script_file("GAME.CON", 0), SCRIPT_ERRORS);
    EXPECT_EQ(messages(), (strings{"  * ERROR!(L1) Found 'else' with no 'if'.\n"}));

    put("GAME.CON", "include BRACE.CON\nactor 2 enda\n");
    EXPECT_EQ(compile_script_file("GAME.CON", 0), SCRIPT_ERRORS);
    EXPECT_EQ(messages(), (strings{"  * ERROR!(L1) Found more '}' than '{'.\n"}));
    EXPECT_EQ(tileactorentry[2], 2) << "the main file went on after the include";

    // an include is compiled whole: its last line end is not cut
    std::ofstream("LAST.CON", std::ios::binary) << "define LASTONE 3\nactor LASTONE enda\n";
    put("GAME.CON", "include LAST.CON\n");
    EXPECT_EQ(compile_script_file("GAME.CON", 0), SCRIPT_OK) << logged;
    EXPECT_EQ(code(), (words{0, 0, 0, 0, 4}));
}

TEST_F(ScriptFiles, IncludeGuards) {
    struct gcase {
        std::string main;
        strings expect;
    } cases[] = {
        {"include GAME.CON\n", {"  * ERROR!(L1) Include 'GAME.CON' includes itself.\n"}},
        {"include game.con\n", {"  * ERROR!(L1) Include 'game.con' includes itself.\n"}},
        {"\ninclude LOOPA.CON\n", {"  * ERROR!(L1) Include 'LOOPA.CON' includes itself.\n"}},
        {"include ../GAME.CON\n", {"  * ERROR!(L1) Include '../GAME.CON' is not a plain file name.\n"}},
        {"include sub/X.CON\n", {"  * ERROR!(L1) Include 'sub/X.CON' is not a plain file name.\n"}},
        {"include /etc/passwd\n", {"  * ERROR!(L1) Include '/etc/passwd' is not a plain file name.\n"}},
        {"include ..\n", {"  * ERROR!(L1) Include '..' is not a plain file name.\n"}},
        {"include\n", {"  * ERROR!(L1) Include '' is not a plain file name.\n"}},
        {"include D0.CON\n", {"  * ERROR!(L1) Includes nested deeper than 16.\n"}},
    };
    put("LOOPA.CON", "include LOOPB.CON\n");
    put("LOOPB.CON", "include LOOPA.CON\n");
    for (int i = 0; i < 20; i++) put("D" + std::to_string(i) + ".CON", "include D" + std::to_string(i + 1) + ".CON\n");
    for (const gcase& c : cases) {
        SCOPED_TRACE(c.main);
        put("GAME.CON", c.main);
        EXPECT_EQ(compile_script_file("GAME.CON", 0), SCRIPT_ERRORS);
        EXPECT_EQ(messages(), c.expect);
    }
    // 16 levels are allowed
    put("D15.CON", "define DEEP 1\n");
    put("GAME.CON", "include D0.CON\n");
    EXPECT_EQ(compile_script_file("GAME.CON", 0), SCRIPT_OK) << logged;
    EXPECT_GE(find_script_label("DEEP"), 0);
}

TEST_F(ScriptFiles, IncludeMissing) {
    put("GAME.CON", "define A 1\ninclude NOPE.CON\nactor 1 enda\n");
    EXPECT_EQ(compile_script_file("GAME.CON", 0), SCRIPT_INCLUDE_MISSING);
    EXPECT_NE(logged.find("  * ERROR!(ln2) Could not find 'NOPE.CON'.\nERROR: could not open (NOPE.CON)\n"),
              std::string::npos);
    EXPECT_EQ(logged.find("Found "), std::string::npos) << "the compile ends at once";
    EXPECT_EQ(compile_script_file("NOMAIN.CON", 0), SCRIPT_MAIN_MISSING);
}

TEST_F(ScriptFiles, TextBufferLimit) {
    // main text and include share the buffer; the include does not fit
    std::string pad(200000, ' ');
    put("GAME.CON", "include BIG.CON\n" + pad);
    put("BIG.CON", std::string(100000, ' '));
    EXPECT_EQ(compile_script_file("GAME.CON", 0), SCRIPT_ERRORS);
    EXPECT_EQ(messages(), (strings{"  * ERROR!(L1) Script text exceeds buffer size limit of 294912 bytes.\n"}));
    put("BIG.CON", std::string(80000, ' ') + "\ndefine FIT 1\n");
    EXPECT_EQ(compile_script_file("GAME.CON", 0), SCRIPT_OK) << logged;
    // a main file larger than the buffer
    put("GAME.CON", std::string(SCRIPTTEXTSIZE + 10, ' '));
    EXPECT_EQ(compile_script_file("GAME.CON", 0), SCRIPT_ERRORS);
}

TEST_F(ScriptFiles, GroupFilesAndGroupsOnly) {
    std::vector<grp_entry> g = {entry("GAME.CON", "include PARTS.CON\nactor 3 enda\n"),
                                entry("PARTS.CON", "define FROMGROUP 1\n")};
    ASSERT_TRUE(write_group_file("test.grp", g));
    ASSERT_GE(load_group_file("test.grp"), 0);
    // a loose file comes before the group unless the compile is groups-only
    put("GAME.CON", "include PARTS.CON\nactor 4 enda\n");
    put("PARTS.CON", "define FROMLOOSE 1\n");
    ASSERT_EQ(compile_script_file("GAME.CON", 0), SCRIPT_OK) << logged;
    EXPECT_EQ(tileactorentry[4], 1);
    EXPECT_GE(find_script_label("FROMLOOSE"), 0);
    ASSERT_EQ(compile_script_file("GAME.CON", 1), SCRIPT_OK) << logged;
    EXPECT_EQ(tileactorentry[3], 1);
    EXPECT_EQ(tileactorentry[4], 0);
    EXPECT_GE(find_script_label("FROMGROUP"), 0);
    EXPECT_LT(find_script_label("FROMLOOSE"), 0);
    // an empty name would match any group entry: it is no file
    EXPECT_EQ(compile_script_file("", 1), SCRIPT_MAIN_MISSING);
    // the main file loose, its include from the group
    fs::remove("PARTS.CON");
    ASSERT_EQ(compile_script_file("GAME.CON", 0), SCRIPT_OK) << logged;
    EXPECT_EQ(tileactorentry[4], 1);
    EXPECT_GE(find_script_label("FROMGROUP"), 0);
}

// ---- start-up entry ----

TEST_F(ScriptFiles, StartupEndsTheProgramOnFailure) {
    put("BAD.CON", "actor 1\nnonsense\nenda\n");
    put("HOLE.CON", "include NOPE.CON\n");
    EXPECT_EXIT(compile_game_script("NOPE.CON", 0), ::testing::ExitedWithCode(1), "ERROR: CON\\(NOPE.CON\\) not found.");
    EXPECT_EXIT(compile_game_script("BAD.CON", 0), ::testing::ExitedWithCode(1), "ERROR in CON\\(BAD.CON\\)");
    // a missing include quits through the orderly quit with an empty message and an error status
    EXPECT_EXIT(
        {
            engine_hooks h{};
            h.quit = [](const char* message) {
                fprintf(stderr, "quit(%s)", message);
                exit(quitexitcode);
            };
            engine_set_hooks(h);
            compile_game_script("HOLE.CON", 0);
        },
        ::testing::ExitedWithCode(1), "quit\\(\\)");
}

int keys_index;
const char* keys;
int scripted_key() {
    if (!keys[keys_index]) return -1;
    return (unsigned char)keys[keys_index++];
}

TEST_F(ScriptFiles, EditionPrompt) {
    std::string v15 = "gamestartup";
    for (int i = 1; i <= 30; i++) v15 += " " + std::to_string(i);
    std::vector<grp_entry> g = {entry("GAME.CON", v15 + "\nactor 5 enda\n")};
    ASSERT_TRUE(write_group_file("base.grp", g));
    ASSERT_GE(load_group_file("base.grp"), 0);
    put("GAME.CON", "actor 6 enda\n");   // an outside script of the older layout (version 13)
    set_script_key_reader(scripted_key);

    struct pcase {
        uint32_t basecrc, addoncrc;
        const char* keys;
        bool prompted;
        int tile;            // the actor that shows which script is in force
        uint8_t version;
    } cases[] = {
        {0xFD3DCFF1u, 0, "qY", true, 5, 15},     // answered y after a wrong key: reload from the group
        {0xFD3DCFF1u, 0, "n", true, 6, 13},
        {0xFD3DCFF1u, 0, "", true, 6, 13},       // end of input is a refusal
        {0xFD3DCFF1u, 7, "y", false, 6, 13},     // an add-on group is open: no prompt
        {0xF514A6ACu, 0, "y", true, 5, 15},
        {0x12345678u, 0, "y", false, 6, 13},     // unknown edition
    };
    for (const pcase& c : cases) {
        SCOPED_TRACE(c.keys);
        grpcrcs[0] = c.basecrc;
        grpcrcs[1] = c.addoncrc;
        keys = c.keys;
        keys_index = 0;
        logged.clear();
        compile_game_script("GAME.CON", 0);
        EXPECT_EQ(logged.find("Reload normal GRP internal *.CON files? (Y/N) : ") != std::string::npos, c.prompted);
        EXPECT_EQ(tileactorentry[c.tile], 1);
        EXPECT_EQ(scriptversion, c.version);
        if (c.prompted) {
            char answer[4] = {(char)(c.keys[0] && (c.keys[strlen(c.keys) - 1] | 32) == 'y' ? 'y' : 'n'), '\n', 0};
            EXPECT_NE(logged.find(std::string(": ") + answer), std::string::npos);
        }
    }

    // the 1.3D prompt appears for a newer outside script and keeps version 13 after the reload
    put("GAME.CON", v15 + "\nactor 6 enda\n");
    grpcrcs[0] = 0xBBC9CE44u;
    grpcrcs[1] = 0;
    keys = "y";
    keys_index = 0;
    logged.clear();
    compile_game_script("GAME.CON", 0);
    EXPECT_NE(logged.find("You are trying to use a v1.3D Shareware/Full *.GRP"), std::string::npos);
    EXPECT_EQ(tileactorentry[5], 1);
    EXPECT_EQ(scriptversion, 13);

    // a reload from the group that still does not match the edition is asked about again
    put("GAME.CON", "actor 6 enda\n");
    grpcrcs[0] = 0xF514A6ACu;
    keys = "yn";
    keys_index = 0;
    logged.clear();
    compile_game_script("GAME.CON", 0);
    const std::string prompt14 = "You are trying to use a v1.4 VIREON *.GRP";
    size_t first = logged.find(prompt14);
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(logged.find(prompt14, first + 1), std::string::npos);
    EXPECT_EQ(keys_index, 2);
    EXPECT_EQ(tileactorentry[5], 1) << "the group's script stays after the second answer";
}

TEST_F(ScriptFiles, ReloadKeepsDataEntriesOnlyTheFirstScriptSet) {
    // the group's script names quote 2 and sound 7; the outside one also
    // quote 1, sound 8 and a level name: those stay after the reload
    std::vector<grp_entry> g = {entry("GAME.CON", "definequote 2 from the group\n"
                                                  "definesound 7 GROUP.VOC 0 0 0 0 0\n"
                                                  "actor 5 enda\n")};
    ASSERT_TRUE(write_group_file("base.grp", g));
    ASSERT_GE(load_group_file("base.grp"), 0);
    put("GAME.CON", "definequote 1 outside only\n"
                    "definequote 2 outside\n"
                    "definesound 8 OUTSIDE.VOC 0 0 0 0 0\n"
                    "definelevelname 0 3 OUT.MAP 01:00 00:30 Outside\n"
                    "actor 6 enda\n");
    set_script_key_reader(scripted_key);
    grpcrcs[0] = 0xFD3DCFF1u;
    keys = "y";
    keys_index = 0;
    compile_game_script("GAME.CON", 0);
    ASSERT_EQ(tileactorentry[5], 1) << "reloaded from the group";
    EXPECT_STREQ(quotetexts[1], "outside only\r");
    EXPECT_STREQ(quotetexts[2], "from the group\r");
    EXPECT_STREQ(soundfilenames[7], "GROUP.VOC");
    EXPECT_STREQ(soundfilenames[8], "OUTSIDE.VOC");
    EXPECT_STREQ(levelfilenames[3], "OUT.MAP");
}

}  // namespace
