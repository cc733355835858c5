// Data keywords of the behaviour script: the tables they fill, their text
// rules (upper-casing, the CR of the line end, limits) and their errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/script_test_util.h"
#include "script/script_data.h"

using namespace scripttest;
using strings = std::vector<std::string>;

namespace {

// Compiles short scripts of data keywords and checks the returned status, the diagnostics and the
// global tables they fill. Most texts go through compile(), which turns LF into CR LF; where the
// line ends themselves matter, compile_script_text is called directly. The fixture resets the
// tables before each test, but compiles inside one test share them, because a compile writes only
// what its script names. The order of compiles within a test therefore matters, while messages()
// shows the diagnostics of the latest compile alone.
class ScriptData : public ScriptTest {};

TEST_F(ScriptData, SoundDefinitions) {
    // The five numbers after the file name are low pitch, high pitch, priority, flags and volume
    // bias, in that order. PRIO stands where a number is expected, so the label must resolve to
    // 200.
    ASSERT_EQ(compile("define PRIO 200\n"
                      "definesound 5 SHOT.VOC -200 300 PRIO 6 -512\n"
                      "definesound 308 HUM.WAV 0 0 10 0 0\n"
                      "definesound 449 ABCDEFGH.VOC 1 2 3 130 5\n"
                      "definesound 6 TWELVECHARSX 0 0 0 0 0\n"),
              SCRIPT_OK)
        << logged;
    EXPECT_STREQ(soundfilenames[5], "SHOT.VOC");
    EXPECT_EQ(soundpitchlow[5], -200);
    EXPECT_EQ(soundpitchhigh[5], 300);
    EXPECT_EQ(soundpriority[5], 200);
    EXPECT_EQ(soundflags[5], 6);
    EXPECT_EQ(soundvolbias[5], -512);
    // The script gives flags 0 for this sound, so the 1 comes from the compiler and not from the
    // text.
    EXPECT_EQ(soundflags[308], 1) << "sound 308 always loops";
    // 449 is the last valid sound number.
    EXPECT_STREQ(soundfilenames[449], "ABCDEFGH.VOC");
    // 130 is above the range of a signed byte; stored in one it would read back as -126.
    EXPECT_EQ(soundflags[449], 130);
    // Twelve characters are the longest name that fits, as the limit of 13 includes the
    // terminator.
    EXPECT_STREQ(soundfilenames[6], "TWELVECHARSX");
}

TEST_F(ScriptData, SoundErrors) {
    EXPECT_EQ(compile("definequote 1 X\n"
                      "definesound 450 A.VOC 1 2 3 4 5\n"
                      "definesound -1 B.VOC 1 2 3 4 5\n"
                      "definesound 7 THIRTEENCHARS 1 2 3 4 5\n"),
              SCRIPT_ERRORS);
    // A limit of 450 allows 0 to 449, and a negative number gets the same message as one that is
    // too large.
    EXPECT_EQ(messages(), (strings{"  * ERROR!(L2) Exceeded sound limit of 450.\n",
                                   "  * ERROR!(L3) Exceeded sound limit of 450.\n",
                                   "  * ERROR!(L4) Sound filename exceeded limit of 13 characters.\n"}));
    // the name read so far is printed before the message
    EXPECT_NE(logged.find("THIRTEENCHARS\n  * ERROR!(L4) Sound"), std::string::npos);
    // the numbers after a bad name are still read; nothing was written for 450 or -1
    EXPECT_EQ(soundpitchlow[7], 1);
    EXPECT_EQ(soundvolbias[7], 5);
    // Names are empty after the reset, so a non-empty one here would be a stray write. Entry 7 is
    // left out because its line did reach the table.
    for (int n = 0; n < MAXSOUNDDEFS; n++) {
        if (n == 7) continue;
        ASSERT_EQ(soundfilenames[n][0], 0) << n;
    }
}

TEST_F(ScriptData, LevelNamesAndTimes) {
    struct lcase {
        std::string line;
        // Index into the flat level tables: volume * 11 + level, so volume 1 level 2 is 13 and
        // volume 3 level 10 is 43.
        int entry;
        const char* file;
        // Times are stored in ticks, 26 to the second: 02:30 is 150 * 26 = 3900. Digits are not
        // checked, only reduced by '0', so 1x:y0 gives ((10 + 72) * 60 + 73 * 10) * 26 = 146900.
        // Each time has a fixed width of five characters, which is why 05:0001:00 splits into two
        // times without a blank.
        int32_t par, designer;
        const char* name;
    } cases[] = {
        {"definelevelname 0 0 T1.MAP 01:00 00:30 Mixed Case Name\n", 0, "T1.MAP", 1560, 780, "MIXED CASE NAME"},
        {"definelevelname 1 2 E2L3.MAP 02:30 1x:y0 X\n", 13, "E2L3.MAP", 3900, 146900, "X"},
        {"definelevelname 3 10 LAST.MAP   05:0001:00 Far End\n", 43, "LAST.MAP", 7800, 1560, "FAR END"},
        {"definelevelname 0 1 B.MAP 00:01 00:02 " + std::string(31, 'q') + "\n", 1, "B.MAP", 26, 52,
         "QQQQQQQQQQQQQQQQQQQQQQQQQQQQQQQ"},
    };
    for (const lcase& c : cases) {
        SCOPED_TRACE(c.line);
        // The actor line keeps the tested line from being the last of the text; the end of the
        // text has its own cases in the next test.
        ASSERT_EQ(compile(c.line + "actor 1 enda\n"), SCRIPT_OK) << logged;
        EXPECT_STREQ(levelfilenames[c.entry], c.file);
        EXPECT_EQ(levelpartimes[c.entry], c.par);
        EXPECT_EQ(leveldesignertimes[c.entry], c.designer);
        EXPECT_STREQ(levelnames[c.entry], c.name);
    }
}

// A reader that drops the last character on the assumption that it is a CR would store "AB" for
// "abc" here. compile() cannot be used for this, since it would add the CR.
TEST_F(ScriptData, NamesKeepTheirLastLetterWithoutCrLf) {
    // LF line ends, and a last line without any line end
    ASSERT_EQ(compile_script_text("T.CON",
                                  "definelevelname 0 0 A.MAP 01:00 00:30 abc\ndefinevolumename 1 vol\n"
                                  "defineskillname 2 skill\ndefinequote 4 quote\n",
                                  0),
              SCRIPT_OK);
    EXPECT_STREQ(levelnames[0], "ABC");
    EXPECT_STREQ(volumenames[1], "VOL");
    EXPECT_STREQ(skillnames[2], "SKILL");
    // With no CR in the text there is none in the quote; compare the quotes of a CR LF script,
    // which end in one.
    EXPECT_STREQ(quotetexts[4], "quote");
    ASSERT_EQ(compile_script_text("T.CON", "definevolumename 0 end", 0), SCRIPT_OK);
    EXPECT_STREQ(volumenames[0], "END");
    // an empty name at the end of a line
    ASSERT_EQ(compile("definelevelname 0 0 A.MAP 01:00 00:30\nactor 1 enda\n"), SCRIPT_OK) << logged;
    // The entry held "ABC" from the first compile, so the empty string shows that it was
    // overwritten and that the next line was not taken as the name.
    EXPECT_STREQ(levelnames[0], "");
}

TEST_F(ScriptData, VolumeSkillAndQuoteTexts) {
    ASSERT_EQ(compile("definevolumename 0 test episode\n"
                      "defineskillname 3 hard Going\n"
                      "definequote 0 Hello There\n"
                      "definequote 191   spaced  text\n"
                      "actor 1 enda\n"),
              SCRIPT_OK)
        << logged;
    EXPECT_STREQ(volumenames[0], "TEST EPISODE");
    EXPECT_STREQ(volumenames[1], "COLD ORBIT") << "names the script leaves alone keep their defaults";
    EXPECT_STREQ(skillnames[3], "HARD GOING");
    EXPECT_STREQ(quotetexts[0], "Hello There\r") << "a quote keeps its case and the CR";
    // Blanks before the text are skipped, those inside it are kept.
    EXPECT_STREQ(quotetexts[191], "spaced  text\r");
}

TEST_F(ScriptData, TextLimits) {
    // Longest fitting and first failing lengths. A name of 31 plus the terminator fills 32; a
    // quote also stores its CR, so 62 + CR + terminator fills 64.
    std::string n31(31, 'a'), n32(32, 'a'), q62(62, 'q'), q63(63, 'q');
    EXPECT_EQ(compile("definevolumename 2 " + n31 + "\ndefinequote 9 " + q62 + "\nactor 1 enda\n"), SCRIPT_OK);
    EXPECT_EQ(std::string(volumenames[2]), std::string(31, 'A'));
    EXPECT_EQ(std::string(quotetexts[9]), q62 + "\r");

    EXPECT_EQ(compile("definevolumename 2 " + n32 + "\ndefineskillname 1 " + n32 + "\n" +
                      "definelevelname 0 0 A.MAP 01:00 00:30 " + n32 + "\ndefinequote 9 " + q63 + "\n" +
                      "definelevelname 0 1 " + std::string(128, 'f') + " 01:00 00:30 N\n"),
              SCRIPT_ERRORS);
    // One message for each line: text that is too long is cut, and the rest of it is not read as
    // further key words.
    EXPECT_EQ(messages(), (strings{"  * ERROR!(L1) Volume name exceeds character size limit of 32.\n",
                                   "  * ERROR!(L2) Skill name exceeds character size limit of 32.\n",
                                   "  * ERROR!(L3) Level name exceeds character size limit of 32.\n",
                                   "  * ERROR!(L4) Quote exceeds character size limit of 64.\n",
                                   "  * ERROR!(L5) Level file name exceeds character size limit of 128.\n"}));
    EXPECT_EQ(std::string(volumenames[2]), std::string(31, 'A'));
    EXPECT_EQ(std::string(skillnames[1]), std::string(31, 'A'));
    EXPECT_EQ(std::string(levelnames[0]), std::string(31, 'A'));
    // The 63 characters fill the buffer up to the terminator, so it is the CR that gets lost.
    EXPECT_EQ(std::string(quotetexts[9]), q63);
    EXPECT_EQ(std::string(levelfilenames[1]), std::string(127, 'f'));
    EXPECT_EQ(levelpartimes[1], 1560) << "the times after a long file name are still read";
    EXPECT_STREQ(levelnames[1], "N");
}

TEST_F(ScriptData, IndexErrors) {
    EXPECT_EQ(compile("definequote 192 too far\n"
                      "definequote -1 before\n"
                      "definevolumename 4 X\n"
                      "defineskillname -2 Y\n"
                      "definelevelname 4 0 A.MAP 01:00 00:30 Z\n"
                      "definelevelname 0 11 A.MAP 01:00 00:30 Z\n"
                      "music 5 A.MID\n"
                      "actor 1 enda\n"),
              SCRIPT_ERRORS);
    // Valid numbers start at 0 and end one below the limit named. A rejected line must still
    // consume its text, or words such as 'too' and 'far' would be reported as unknown key words.
    EXPECT_EQ(messages(), (strings{"  * ERROR!(L1) Quote amount exceeds limit of 192 characters.\n",
                                   "  * ERROR!(L2) Quote amount exceeds limit of 192 characters.\n",
                                   "  * ERROR!(L3) Exceeded volume limit of 4.\n",
                                   "  * ERROR!(L4) Exceeded skill limit of 4.\n",
                                   "  * ERROR!(L5) Exceeded volume limit of 4.\n",
                                   "  * ERROR!(L6) Exceeded level limit of 11.\n",
                                   "  * ERROR!(L7) Exceeded music volume limit of 5.\n"}));
    // Level 11 of volume 0 would compute to entry 11, which is inside the table but belongs to
    // volume 1 level 0. The level number therefore needs its own check, not just the sum.
    for (int i = 0; i < MAXLEVELENTRIES; i++) ASSERT_EQ(levelnames[i][0], 0) << i;
    for (int i = 0; i < MAXQUOTES; i++) ASSERT_EQ(quotetexts[i][0], 0) << i;
}

TEST_F(ScriptData, MusicLists) {
    std::string twelve = "music 2";
    // Twelve names, one more than the eleven a volume holds.
    for (int i = 1; i <= 12; i++) twelve += " L" + std::to_string(i) + ".MID";
    EXPECT_EQ(compile("music 0 intro.mid menu.mid\nmusic 4 a.mid\n" + twelve + "\n"), SCRIPT_ERRORS);
    // Music 0 fills the special songs and music n fills volume n - 1, so music 4 lands in
    // volumesongs[3]. File names keep their case.
    EXPECT_STREQ(specialsongs[0], "intro.mid");
    EXPECT_STREQ(specialsongs[1], "menu.mid");
    EXPECT_STREQ(volumesongs[3][0], "a.mid");
    EXPECT_STREQ(volumesongs[1][10], "L11.MID");
    // the twelfth name is read as the next statement
    EXPECT_EQ(messages(), (strings{"  * ERROR!(L3) Expecting key word, but found 'L12.MID'.\n"}));

    EXPECT_EQ(compile("music 1 ABCDEFGHIJKL.MID\n"), SCRIPT_ERRORS);
    EXPECT_EQ(messages(), (strings{"  * ERROR!(L1) Music filename exceeded limit of 13 characters.\n"}));
    // The name is cut to the 12 characters that fit before the terminator.
    EXPECT_STREQ(volumesongs[0][0], "ABCDEFGHIJKL");
}

TEST_F(ScriptData, GamestartupLayouts) {
    // Each number equals its position in the list, so an expected value below tells which position
    // feeds the variable.
    std::string n26 = "gamestartup", n30;
    for (int i = 1; i <= 26; i++) n26 += " " + std::to_string(i);
    n30 = n26 + " 27 28 29 30";

    // The number count selects the layout, so it must come out as 26 both before another key word
    // and at the end of the text. These cases have to run before the 30-number one, whose values
    // would otherwise remain in the variables that the short layout does not set.
    for (const std::string& text : {n26 + "\nactor 1 enda\n", n26 + "\n"}) {
        SCOPED_TRACE(text);
        ASSERT_EQ(compile(text), SCRIPT_OK) << logged;
        EXPECT_EQ(scriptversion, 13);
        EXPECT_EQ(defaultvisibility, 1);
        EXPECT_EQ(impactdamage, 2);
        EXPECT_EQ(maxplayerhealth, 3);
        EXPECT_EQ(startarmour, 4);
        EXPECT_EQ(itemrespawntime, 6);
        EXPECT_EQ(runningspeed, 7);
        // The short layout has no gravity, so the default stays; the same holds for maxammo[11],
        // bodyringsize and tile2567style below.
        EXPECT_EQ(gravity, 176);
        EXPECT_EQ(blastradius2605, 8);
        EXPECT_EQ(blastradius26, 9);
        EXPECT_EQ(blastradius1646, 10);
        EXPECT_EQ(standingblastradius, 11);
        EXPECT_EQ(blastradius1650, 12);
        EXPECT_EQ(blastradius940, 13);
        EXPECT_EQ(standingblastradius2, 14);
        for (int w = 1; w <= 9; w++) EXPECT_EQ(maxammo[w], 14 + w);
        EXPECT_EQ(maxammo[0], 0);
        EXPECT_EQ(maxammo[10], 0);
        EXPECT_EQ(maxammo[11], 50);
        EXPECT_EQ(tile621takeshits, 24);
        EXPECT_EQ(shot1641vely, 25);
        EXPECT_EQ(ownshotshurt, 26);
        EXPECT_EQ(bodyringsize, 64);
        EXPECT_EQ(tile2567style, 0);
    }

    // The long layout inserts gravity at position 8 and maxammo[11] at 25, and appends two
    // numbers. Values after the first insertion move by one and those after the second by two:
    // ownshotshurt goes from 26 to 28.
    ASSERT_EQ(compile(n30 + "\nactor 1 enda\n"), SCRIPT_OK) << logged;
    EXPECT_EQ(scriptversion, 15);
    EXPECT_EQ(runningspeed, 7);
    EXPECT_EQ(gravity, 8);
    EXPECT_EQ(blastradius2605, 9);
    EXPECT_EQ(standingblastradius2, 15);
    for (int w = 1; w <= 9; w++) EXPECT_EQ(maxammo[w], 15 + w);
    EXPECT_EQ(maxammo[11], 25);
    EXPECT_EQ(tile621takeshits, 26);
    EXPECT_EQ(shot1641vely, 27);
    EXPECT_EQ(ownshotshurt, 28);
    EXPECT_EQ(bodyringsize, 29);
    EXPECT_EQ(tile2567style, 30);

    // the ring size is clamped to 0..1024
    ASSERT_EQ(compile(n26 + " 27 28 5000 30\n"), SCRIPT_OK);
    EXPECT_EQ(bodyringsize, 1024);
    ASSERT_EQ(compile(n26 + " 27 28 -5 30\n"), SCRIPT_OK);
    EXPECT_EQ(bodyringsize, 0);

    // fewer than 26 numbers: the keyword that follows is taken as a number
    EXPECT_EQ(compile("gamestartup 1 2 3\nactor 1 enda\n"), SCRIPT_ERRORS);
    // Only the first message is compared, because the misread key word upsets what follows it.
    EXPECT_EQ(messages()[0], "  * ERROR!(L2) Parameter 'actor' is undefined.\n");
    EXPECT_EQ(compile("gamestartup 1 2 3\n"), SCRIPT_ERRORS);
    // Many numbers are missing, but the end of the text is reported once.
    EXPECT_EQ(messages(), (strings{"  * ERROR!(L1) Expecting a parameter, but found the end of the text.\n"}));
}

TEST_F(ScriptData, BetanameAndLineCounting) {
    // data keywords read raw text; the line numbers after them stay right
    EXPECT_EQ(compile("betaname {x ignored 5\n"
                      "definelevelname 0 0 A.MAP 01:00 00:30 NAME\n"
                      "definequote 1 text\n"
                      "definesound 1 A.VOC 0 0 0 0 0\n"
                      "music 1 A.MID\n"
                      "definevolumename 0 V\n"
                      "nothing\n"),
              SCRIPT_ERRORS);
    // The key words above end their lines in different ways: ignored text, names, numbers, a file
    // list. A line end missed or counted twice by one of them would change the 7, and a second
    // message would mean that part of a line was left over.
    EXPECT_EQ(messages(), (strings{"  * ERROR!(L7) Expecting key word, but found 'nothing'.\n"}));
}

TEST_F(ScriptData, ACompileWritesOnlyWhatItsScriptNames) {
    ASSERT_EQ(compile("definequote 1 first\ndefinevolumename 0 mine\ngamestartup 1 2 3 4 5 6 7 8 9 10 11 12 13 14 "
                      "15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30\n"),
              SCRIPT_OK);
    ASSERT_EQ(compile("definequote 2 second\nactor 1 enda\n"), SCRIPT_OK);
    EXPECT_STREQ(quotetexts[1], "first\r") << "kept from the first compile";
    EXPECT_STREQ(quotetexts[2], "second\r");
    EXPECT_STREQ(volumenames[0], "MINE");
    EXPECT_EQ(gravity, 8);
    // The first compile had 30 numbers and so set 15. Without a gamestartup the second goes back
    // to 13, although the gravity from the first is kept.
    EXPECT_EQ(scriptversion, 13) << "the version is the compile's own";
    // the program's one reset, at start
    reset_script_data();
    // Quotes have no default text, whereas volume names do. The numbers checked below were all
    // overwritten by the first compile, for example itemrespawntime with 6, so their defaults can
    // only come from the reset.
    EXPECT_STREQ(quotetexts[1], "");
    EXPECT_STREQ(volumenames[0], "FIRST CONTACT");
    EXPECT_EQ(gravity, 176);
    EXPECT_EQ(itemrespawntime, 768);
    EXPECT_EQ(shot1641vely, 3);
    EXPECT_EQ(bodyringsize, 64);
}

}  // namespace
