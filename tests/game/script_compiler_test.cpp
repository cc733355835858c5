// Behaviour-script compiler: the code words of every keyword, records, labels,
// jumps and their relocation flags, the per-tile tables, the messages with
// their line numbers, the main file's line-end cut, and the limits.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "cache1d.h"
#include "game/script_test_util.h"
#include "script/script_data.h"
#include "script/script_keywords.h"

using namespace scripttest;
using words = std::vector<int32_t>;

namespace {

// Feeds short script texts through the compiler and compares the emitted words, labels, relocation
// flags and log lines with values worked out by hand. Results land in globals such as scriptcode,
// scriptrelocflags and the label tables, and a later compile replaces them, so checks must come
// before the next compile. code() starts at scriptcode[1], because word 0 holds the end of the
// code; item i of an expected list is therefore word i + 1, and jumps or record addresses inside
// those lists are word numbers. The opcode tables do double duty: they drive the tests and also
// feed a check that no keyword was left out.
class ScriptCompiler : public ScriptTest {};

// Opcodes whose words RecordsLabelsAndTheirAddresses, UserActorAndHeaderForms
// and IncludeIsAKeywordWithoutCode check (the tables below cover the rest).
const int recordandheaderops[] = {1, 4, 7, 17, 18, 19, 24, 32, 55, 98};

// ---- every keyword ----

// Plain commands and ifs, with their opcode and parameter count typed from the
// language reference (not from the compiler's table).
struct plaincase {
    const char* kw;
    int op;
    // Counts only the numbers written in the script. The jump word of an if comes on top of these
    // and is added by the test.
    int params;
    bool isif;
};
const plaincase plaincases[] = {
    {"addammo", 2, 2, false},         {"ifrnd", 3, 1, true},          {"ifcansee", 5, 0, true},
    {"ifhitweapon", 6, 0, true},      {"ifpdistl", 8, 1, true},       {"ifpdistg", 9, 1, true},
    {"strength", 11, 1, false},       {"break", 12, 0, false},        {"shoot", 13, 1, false},
    {"sound", 15, 1, false},          {"fall", 16, 0, false},         {"ifai", 21, 1, true},
    {"killit", 22, 0, false},         {"addweapon", 23, 2, false},    {"addphealth", 25, 1, false},
    {"ifdead", 26, 0, true},          {"ifsquished", 27, 0, true},    {"sizeto", 28, 2, false},
    {"spawn", 31, 1, false},          {"ifwasweapon", 33, 1, true},   {"ifaction", 34, 1, true},
    {"ifactioncount", 35, 1, true},   {"resetactioncount", 36, 0, false}, {"debris", 37, 2, false},
    {"pstomp", 38, 0, false},         {"cstat", 40, 1, false},        {"ifmove", 41, 1, true},
    {"resetplayer", 42, 0, false},    {"ifonwater", 43, 0, true},     {"ifinwater", 44, 0, true},
    {"ifcanshoottarget", 45, 0, true}, {"ifcount", 46, 1, true},      {"resetcount", 47, 0, false},
    {"addinventory", 48, 2, false},   {"ifactornotstayput", 49, 0, true}, {"hitradius", 50, 5, false},
    {"count", 52, 1, false},          {"ifactor", 53, 1, true},       {"ifstrength", 56, 1, true},
    {"guts", 58, 2, false},           {"ifspawnedby", 59, 1, true},   {"wackplayer", 61, 0, false},
    {"ifgapzl", 62, 1, true},         {"ifhitspace", 63, 0, true},    {"ifoutside", 64, 0, true},
    {"ifmultiplayer", 65, 0, true},   {"operate", 66, 0, false},      {"ifinspace", 67, 0, true},
    {"debug", 68, 1, false},          {"endofgame", 69, 1, false},    {"ifbulletnear", 70, 0, true},
    {"ifrespawn", 71, 0, true},       {"iffloordistl", 72, 1, true},  {"ifceilingdistl", 73, 1, true},
    {"spritepal", 74, 1, false},      {"ifpinventory", 75, 2, true},  {"cactor", 77, 1, false},
    {"ifphealthl", 78, 1, true},      {"quote", 80, 1, false},        {"ifinouterspace", 81, 0, true},
    {"ifnotmoving", 82, 0, true},     {"respawnhitag", 83, 0, false}, {"tip", 84, 0, false},
    {"ifspritepal", 85, 1, true},     {"money", 86, 1, false},        {"soundonce", 87, 1, false},
    {"addkills", 88, 1, false},       {"stopsound", 89, 1, false},    {"ifawayfromwall", 90, 0, true},
    {"ifcanseetarget", 91, 0, true},  {"globalsound", 92, 1, false},  {"lotsofglass", 93, 1, false},
    {"ifgotweaponce", 94, 1, true},   {"getlastpal", 95, 0, false},   {"pkick", 96, 0, false},
    {"mikesnd", 97, 0, false},        {"sizeat", 99, 2, false},       {"addstrength", 100, 1, false},
    {"cstator", 101, 1, false},       {"mail", 102, 1, false},        {"paper", 103, 1, false},
    {"tossweapon", 104, 0, false},    {"sleeptime", 105, 1, false},   {"nullop", 106, 0, false},
    {"ifnosounds", 109, 0, true},     {"clipdist", 110, 1, false},    {"ifangdiffl", 111, 1, true},
};

// Builds one small actor per keyword and works out the expected words alongside the text. The four
// leading zeros are the actor header, since nothing but the tile number is given, so the keyword's
// opcode lands at word 5.
TEST_F(ScriptCompiler, EveryPlainCommandAndIfCompilesToItsWords) {
    for (const plaincase& c : plaincases) {
        SCOPED_TRACE(c.kw);
        std::string text = std::string("actor 7\n") + c.kw;
        words expect = {0, 0, 0, 0, c.op};
        for (int p = 0; p < c.params; p++) {
            // Each parameter gets a different value (101, 102, ...), so swapped or dropped
            // parameters show up in the comparison. Plain numbers also serve where a script would
            // normally name a record, so no labels have to be defined first.
            text += " " + std::to_string(101 + p);
            expect.push_back(101 + p);
        }
        if (c.isif) {
            // An if needs a statement after it; nullop is the shortest one, a single word.
            text += " nullop";
            // The list has no entry for word 0, so its size plus one is the word number the jump
            // will get. For ifrnd the list holds 6 words here: the jump is word 7 and holds 9,
            // with nullop at word 8 and enda at word 9.
            int32_t jumpat = 1 + (int32_t)expect.size();
            expect.push_back(jumpat + 2);   // just past the nullop
            expect.push_back(106);
        }
        text += "\nenda\n";
        expect.push_back(4);
        // ASSERT leaves the whole test at the first keyword that fails to compile, as the words
        // left behind would mean nothing; the trace names that keyword.
        ASSERT_EQ(compile(text), SCRIPT_OK) << logged;
        EXPECT_EQ(code(), expect);
        if (c.isif) {
            // The list now ends with jump, nullop, enda. The jump is at list position size - 3,
            // which is word size - 2: for ifrnd 9 - 2 = 7.
            EXPECT_EQ(scriptrelocflags[expect.size() - 2], 1) << "jump word is an address";
        }
        // The opcode is also the keyword's index in the compiler's table, so moving a table entry
        // changes the compiled code.
        EXPECT_EQ(find_script_keyword(c.kw), c.op);
    }
}

struct wcase {
    const char* text;
    words expect;
    // The keyword this case counts for in EveryKeywordHasACase, not always the first opcode in the
    // list: the two brace cases count for 29 and 30, and the comment cases for keywords that emit
    // nothing.
    int op;
};
const wcase widercases[] = {
    // palfrom takes 1 to 4 numbers; the missing ones are 0
    {"actor 7 palfrom 9 enda", {0, 0, 0, 0, 14, 9, 0, 0, 0, 4}, 14},
    {"actor 7 palfrom 9 8 7 6 enda", {0, 0, 0, 0, 14, 9, 8, 7, 6, 4}, 14},
    // ifp ORs every number up to the next keyword into one word
    {"actor 7 ifp 1 2 16 killit enda", {0, 0, 0, 0, 51, 19, 9, 22, 4}, 51},
    {"actor 7 ifp 4 { killit } enda", {0, 0, 0, 0, 51, 4, 11, 29, 22, 30, 4}, 51},
    // else: opcode and a jump just past the else-statement
    {"actor 7 ifrnd 16 killit else fall enda", {0, 0, 0, 0, 3, 16, 9, 22, 10, 12, 16, 4}, 10},
    // blocks stay in the code
    {"actor 7 { nullop } enda", {0, 0, 0, 0, 29, 106, 30, 4}, 29},
    {"actor 7 { } enda", {0, 0, 0, 0, 29, 30, 4}, 30},
    // comments leave nothing, also between an if and its statement
    {"actor 7 ifdead // why\n /* and\n this */ killit enda", {0, 0, 0, 0, 26, 8, 22, 4}, 20},
    {"actor 7 /* x */ enda", {0, 0, 0, 0, 4}, 39},
    // a comment after else is the else-statement: the jump passes only the
    // comment, so what follows runs every time
    {"actor 7 ifdead killit else // then\n fall enda", {0, 0, 0, 0, 26, 8, 22, 10, 10, 16, 4}, 10},
    {"actor 1 ifrnd 5 killit else /* note */ nullop enda", {0, 0, 0, 0, 3, 5, 9, 22, 10, 11, 106, 4}, 10},
    {"actor 1 ifrnd 5 killit else { // note\n nullop } enda", {0, 0, 0, 0, 3, 5, 9, 22, 10, 14, 29, 106, 30, 4}, 10},
};

// Covers commands whose word count differs from the numbers given, plus else, blocks and comments.
// In the plain else case the if's jump holds 9, the word of the else opcode itself, while the
// else's own jump at word 10 holds 12, the enda after fall.
TEST_F(ScriptCompiler, WiderAndFlagCommands) {
    for (const wcase& c : widercases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(compile(c.text), SCRIPT_OK) << logged;
        EXPECT_EQ(code(), c.expect);
    }
}

// Compiles one script using each record type and follows every word. The numbers beside the text
// are word positions, which the label values, the tile entry and the relocation flags below must
// agree with. Adding or removing a word early in the text shifts all later positions and the
// addresses that refer to them.
TEST_F(ScriptCompiler, RecordsLabelsAndTheirAddresses) {
    const char* text =
        "define TILEA 1200\n"
        "action AWALK 1 4 5 1 12\n"   // words 1..5
        "action ASHORT 3\n"           // 6..10
        "move MFAST 200 -40\n"        // 11..12
        "move MNONE\n"                // 13..14
        "ai AIHUNT AWALK MFAST 4 16\n"   // 15..17
        "ai AIBARE\n"                 // 18..20
        "state sgrowl\n"              // 21
        "  sound 5\n"                 // 21, 22
        "ends\n"                      // 23
        "actor TILEA 100 AWALK MFAST 1 2\n"   // header 24..27
        "  action ASHORT\n"           // 28, 29
        "  move MFAST 1 8\n"          // 30, 31, 32
        "  move MNONE\n"              // 33, 34, 35
        "  ai AIHUNT\n"               // 36, 37
        "  state sgrowl\n"            // 38, 39
        "  ifaction AWALK nullop\n"   // 40, 41, 42, 43
        "enda\n";                     // 44
    ASSERT_EQ(compile(text), SCRIPT_OK) << logged;
    // Trailing flags are ORed into one word: 4 and 16 of AIHUNT give 20, 1 and 2 of the actor
    // header give 3, and 1 and 8 after MFAST give 9. Values left out become 0, so ASHORT still
    // takes five words and MNONE two.
    words expect = {1,  4,  5,  1,  12, 3,  0, 0, 0, 0, 200, -40, 0, 0, 1,  11, 20, 0,  0,  0,  15, 5,
                    18, 100, 1, 11, 3,  7,  6, 32, 11, 9, 32, 13, 0, 24, 15, 17, 21, 34, 1,  44, 106, 4};
    EXPECT_EQ(code(), expect);
    EXPECT_EQ(scriptcodesize, 44);
    // Word 0 holds the index just past the last word, so it is one more than the code size.
    EXPECT_EQ(scriptcode[0], 45);

    struct lcase {
        const char* name;
        int32_t value;
        uint8_t kind;
    } labels[] = {{"TILEA", 1200, LABEL_DEFINE}, {"AWALK", 1, LABEL_ACTION}, {"ASHORT", 6, LABEL_ACTION},
                  {"MFAST", 11, LABEL_MOVE},    {"MNONE", 13, LABEL_MOVE},  {"AIHUNT", 15, LABEL_AI},
                  {"AIBARE", 18, LABEL_AI},     {"sgrowl", 21, LABEL_STATE}};
    ASSERT_EQ(labelcount, 8);
    for (const lcase& l : labels) {
        int i = find_script_label(l.name);
        ASSERT_GE(i, 0) << l.name;
        EXPECT_EQ(labelvalues[i], l.value) << l.name;
        EXPECT_EQ(labelkinds[i], l.kind) << l.name;
        // A plain number given to a define is not an address, while action, move, ai and state
        // labels hold word positions and must be marked as such.
        EXPECT_EQ(labeladdress[i], l.kind != LABEL_DEFINE) << l.name;
    }

    EXPECT_EQ(tileactorentry[1200], 24);
    EXPECT_EQ(tileactortype[1200], 0);
    // words holding script addresses: the ai's action and move, the header's
    // action and move, the command parameters naming records, the state call,
    // the jump, and word 0
    std::set<int> addresses = {0, 15, 16, 25, 26, 29, 31, 34, 37, 39, 41, 42};
    // Checks the unflagged words too. AIBARE names no action or move, so its words 18 and 19 are
    // plain zeros and stay unflagged, as do ordinary numbers that happen to equal a valid
    // position, like the 1 in word 1.
    for (int w = 0; w <= 44; w++) EXPECT_EQ(scriptrelocflags[w], addresses.count(w) ? 1 : 0) << "word " << w;
}

// Shows how the header is filled from what follows the tile: strength, action, move, then flags
// ORed together. In the third case useractor takes type 3 and tile 77, then strength 10, two
// zeros, and 1 and 4 combined to 5.
TEST_F(ScriptCompiler, UserActorAndHeaderForms) {
    struct hcase {
        const char* text;
        int tile;
        words expect;
        uint8_t type;
    } cases[] = {
        // a keyword right after the tile leaves a header of zeros
        {"actor 1234 killit enda", 1234, {0, 0, 0, 0, 22, 4}, 0},
        {"actor 5 30 enda", 5, {30, 0, 0, 0, 4}, 0},
        {"useractor 3 77 10 0 0 1 4 enda", 77, {10, 0, 0, 5, 4}, 3},
        {"useractor 258 78 enda", 78, {0, 0, 0, 0, 4}, 2},   // type keeps its low 8 bits
    };
    for (const hcase& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(compile(c.text), SCRIPT_OK) << logged;
        EXPECT_EQ(code(), c.expect);
        // The actor is the first thing compiled, so its header begins at word 1, right after the
        // end word.
        EXPECT_EQ(tileactorentry[c.tile], 1);
        EXPECT_EQ(tileactortype[c.tile], c.type);
    }
}

struct ccase {
    const char* text;
    int op;
};
const ccase compiletimecases[] = {
    {"definelevelname 0 0 A.MAP 01:00 00:30 NAME\n", 0},
    {"define X 5\n", 19},
    {"// note\n", 20},
    {"/* note */\n", 39},
    {"music 1 A.MID B.MID\n", 54},
    {"definesound 5 A.VOC 0 0 0 0 0\n", 57},
    {"gamestartup 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26\n", 60},
    {"betaname anything at all\n", 76},
    {"definequote 3 HELLO\n", 79},
    {"definevolumename 0 NAME\n", 107},
    {"defineskillname 0 NAME\n", 108},
};

TEST_F(ScriptCompiler, CompileTimeKeywordsLeaveNoCode) {
    for (const ccase& c : compiletimecases) {
        SCOPED_TRACE(c.text);
        // The table texts end in a newline because the actor follows directly. Without it the //
        // case would swallow the actor line as part of the comment.
        ASSERT_EQ(compile(std::string(c.text) + "actor 9 enda\n"), SCRIPT_OK) << logged;
        // The extra parentheses keep the preprocessor from splitting the braced list at its commas
        // into several macro arguments.
        EXPECT_EQ(code(), (words{0, 0, 0, 0, 4}));
    }
}

// Replaces the file reader with one that ignores the requested name and hands back a fixed text.
// The label defined there must then be usable as a tile number in the including text, which proves
// the included text was really compiled.
TEST_F(ScriptCompiler, IncludeIsAKeywordWithoutCode) {
    // the include itself is tested with files; here only that it adds no word
    set_script_file_reader([](const char*, int, char* dest, int32_t cap) -> int32_t {
        const char t[] = "define FROMINC 3\n";
        // Asks for room for the terminating zero as well, although only the characters before it
        // are copied and counted in the returned length.
        if (cap < (int32_t)sizeof t) return -2;
        memcpy(dest, t, sizeof t - 1);
        return (int32_t)sizeof t - 1;
    });
    ASSERT_EQ(compile("include OTHER.CON\nactor FROMINC enda\n"), SCRIPT_OK) << logged;
    EXPECT_EQ(code(), (words{0, 0, 0, 0, 4}));
    EXPECT_EQ(tileactorentry[3], 1);
}

// Gathers the opcodes of all four tables and looks for gaps from 0 to the last keyword. A new
// keyword fails here until a table names it; for recordandheaderops, listing the number is only a
// promise that another test checks the words.
TEST_F(ScriptCompiler, EveryKeywordHasACase) {
    std::set<int> covered(std::begin(recordandheaderops), std::end(recordandheaderops));
    for (const plaincase& c : plaincases) covered.insert(c.op);
    for (const wcase& c : widercases) covered.insert(c.op);
    for (const ccase& c : compiletimecases) covered.insert(c.op);
    for (int op = 0; op < NUMSCRIPTKEYWORDS; op++) EXPECT_TRUE(covered.count(op)) << scriptkeywords[op].name;
}

// ---- values, names and lookups ----

TEST_F(ScriptCompiler, ParameterValues) {
    // A parameter starting with a digit or '-' is read as a number and never looked up as a label,
    // so "5abc" gives 5 and "-x" gives 0 instead of an undefined-parameter error. Values beyond 32
    // bits stop at the nearest limit and do not wrap.
    struct vcase {
        const char* param;
        int32_t value;
    } cases[] = {
        {"5abc", 5}, {"-12", -12}, {"-", 0}, {"007", 7}, {"-x", 0}, {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
        {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
    };
    for (const vcase& c : cases) {
        SCOPED_TRACE(c.param);
        ASSERT_EQ(compile(std::string("actor 1 count ") + c.param + " enda"), SCRIPT_OK) << logged;
        EXPECT_EQ(code(), (words{0, 0, 0, 0, 52, c.value, 4}));
    }
}

TEST_F(ScriptCompiler, LabelNameQuirks) {
    // a tab does not end a label name: the tab and the next word join it
    ASSERT_EQ(compile("define FOO\t5 7\n"), SCRIPT_OK) << logged;
    EXPECT_EQ(labelcount, 1);
    EXPECT_STREQ(labelnames[0], "FOO\t5");
    EXPECT_EQ(labelvalues[0], 7);

    // names start at the first letter or digit; parameters are looked up whole
    EXPECT_EQ(compile("define _X 1\nactor 1 count _X enda\n"), SCRIPT_ERRORS);
    // Defining _X stores the name X, but the use of _X is looked up with its underscore and finds
    // nothing.
    EXPECT_STREQ(labelnames[0], "X");
    EXPECT_EQ(messages(), (std::vector<std::string>{"  * ERROR!(L2) Parameter '_X' is undefined.\n"}));

    // duplicates: the first definition wins, also for states, which are never checked
    ASSERT_EQ(compile("state s1 nullop ends\nstate s1 fall ends\nactor 1 state s1 enda\n"), SCRIPT_OK);
    // The second s1 still emits its body at words 3 and 4 and adds a second label. The call at
    // word 9 holds 1, the start of the first body, because the lookup returns the earlier label.
    EXPECT_EQ(code(), (words{106, 18, 16, 18, 0, 0, 0, 0, 17, 1, 4}));
    EXPECT_EQ(labelcount, 2);

    // a define may name a record: the value stays an address
    ASSERT_EQ(compile("move M1 5\ndefine ALIAS M1\nactor 1 move ALIAS enda\n"), SCRIPT_OK);
    EXPECT_EQ(code(), (words{5, 0, 0, 0, 0, 0, 32, 1, 0, 4}));
    // The flag follows the value and not the kind of label: word 8 holds 1, the position of M1, so
    // it is relocated although the script names it through a define.
    EXPECT_EQ(scriptrelocflags[8], 1);

    // a state calls itself: the label exists before the body
    ASSERT_EQ(compile("state loop state loop ends\n"), SCRIPT_OK);
    // The call in word 2 points to word 1, where the state itself begins.
    EXPECT_EQ(code(), (words{17, 1, 18}));
}

// A duplicate is reported and its name keeps the first meaning, yet its record is still written to
// the code. Positions after it therefore depend on the ignored records too.
TEST_F(ScriptCompiler, DuplicatesWarnAndKeepTheirWords) {
    ASSERT_EQ(compile("define A 1\ndefine A 2\naction B 1\naction B 2\nai C\nai C\nmove D\nmove D\n"
                      "actor 1 count A action B enda\n"),
              SCRIPT_OK)
        << logged;
    EXPECT_EQ(messages(), (std::vector<std::string>{"  * WARNING.(L2) Duplicate definition 'A' ignored.\n",
                                                    "  * WARNING.(L4) Duplicate action 'B' ignored.\n",
                                                    "  * WARNING.(L6) Duplicate ai 'C' ignored.\n",
                                                    "  * WARNING.(L8) Duplicate move 'D' ignored.\n"}));
    EXPECT_EQ(compilewarnings, 4);
    // The terms are the two actions, the two ais, the two moves, the actor header, count A, action
    // B and enda, 29 words in all. Both defines add nothing.
    EXPECT_EQ(scriptcodesize, 5 + 5 + 3 + 3 + 2 + 2 + 4 + 2 + 2 + 1);
    // The records fill words 1 to 20 and the header 21 to 24, so the value of count is word 26 and
    // that of action is word 28.
    EXPECT_EQ(scriptcode[20 + 4 + 2], 1);   // count A: the first value
    EXPECT_EQ(scriptcode[20 + 4 + 4], 1);   // action B: the first record
    EXPECT_NE(logged.find("Found 4 warning(s), 0 error(s).\n"), std::string::npos);
}

TEST_F(ScriptCompiler, StatesAndElseAcrossNesting) {
    // nested ifs, blocks and else; each jump points just past its statement
    ASSERT_EQ(compile("actor 1\n"
                      "ifpdistl 100 { ifcount 5 killit else { fall } }\n"
                      "else nullop\n"
                      "enda\n"),
              SCRIPT_OK)
        << logged;
    // The outer if jumps to 19, the outer else, whose own jump goes to 22, the enda. Inside, the
    // if jumps to 13, the inner else, whose jump goes to 18, the closing brace of the outer block.
    // Braces take words as well, so leaving one out would move every later target.
    EXPECT_EQ(code(), (words{0, 0, 0, 0, 8, 100, 19, 29, 46, 5, 13, 22, 10, 18, 29, 16, 30, 30, 10, 22, 106, 4}));
}

TEST_F(ScriptCompiler, SuccessLogLines) {
    ASSERT_EQ(compile("define A 1\nactor 1 nullop enda\n"), SCRIPT_OK);
    // Four header words, nullop and enda make 6 words of 4 bytes, hence 24; word 0 is not counted.
    EXPECT_EQ(logged, "Compiling: 'TEST.CON'.\nCode Size:24 bytes(1 labels).\nCon version: Looks like v13\n");
    EXPECT_EQ(scriptversion, 13);
}

// ---- errors and warnings ----

struct errcase {
    const char* text;
    std::vector<std::string> expect;
};

TEST_F(ScriptCompiler, ErrorMessagesWithLineNumbers) {
    // A rejected name is consumed but the rest of its line is not: in "define actor 5" the 5 is
    // then read as the next statement and causes the second error. An unclosed comment is reported
    // on the line where it opens, not at the end of the text.
    const errcase cases[] = {
        {"actor 1 nullop\n{x\nenda\n", {"  * ERROR!(L2) Expecting a SPACE or CR between '{' and 'x'.\n"}},
        {"\n\n}x\n", {"  * ERROR!(L3) Expecting a SPACE or CR between '}' and 'x'.\n"}},
        {"//x\n", {"  * ERROR!(L1) Expecting a SPACE between '//' and 'x'.\n"}},
        {"/*x\n", {"  * ERROR!(L1) Expecting a SPACE between '/*' and 'x'.\n"}},
        {"*/x\n", {"  * ERROR!(L1) Expecting a SPACE between '*/' and 'x'.\n"}},
        {"nullop\nkilit\n", {"  * ERROR!(L2) Expecting key word, but found 'kilit'.\n"}},
        {"*/\n", {"  * ERROR!(L1) Expecting key word, but found '*/'.\n"}},
        {"define actor 5\n",
         {"  * ERROR!(L1) Symbol 'actor' is a key word.\n", "  * ERROR!(L1) Expecting key word, but found '5'.\n"}},
        {"action enda 1\n", {"  * ERROR!(L1) Symbol 'enda' is a key word.\n",
                             "  * ERROR!(L1) Expecting key word, but found '1'.\n"}},
        {"ends\n", {"  * ERROR!(L1) Found 'ends' with no 'state'.\n"}},
        {"state s\n{\nends\n", {"  * ERROR!(L3) Found more '{' than '}' before 'ends'.\n"}},
        {"state s ifrnd 1 }\nends\n", {"  * ERROR!(L1) Found more '}' than '{'.\n",
                                      "  * ERROR!(L2) Found more '}' than '{' before 'ends'.\n"}},
        {"actor 1\nstate nowhere\nenda\n", {"  * ERROR!(L2) State 'nowhere' not found.\n"}},
        {"actor 1\nstate enda\nenda\n", {"  * ERROR!(L2) Symbol 'enda' is a key word.\n"}},
        {"state s\nactor 1 enda\nends\n", {"  * ERROR!(L2) Found 'actor' within 'state'.\n"}},
        {"actor 1\nactor 2\nenda\n", {"  * ERROR!(L2) Found 'actor' within 'actor'.\n"}},
        {"state s\nuseractor 1 2 enda\nends\n", {"  * ERROR!(L2) Found 'useritem' within 'state'.\n"}},
        {"actor 1\nuseractor 1 2\nenda\n", {"  * ERROR!(L2) Found 'useritem' within 'actor'.\n"}},
        {"nullop\nenda\n", {"  * ERROR!(L2) Found 'enda' without defining 'actor'.\n"}},
        {"actor 1\n{\nenda\n", {"  * ERROR!(L3) Found more '{' than '}' before 'enda'.\n"}},
        // the brace count is checked also when no actor or state is open
        {"{\nenda\n}\n", {"  * ERROR!(L2) Found 'enda' without defining 'actor'.\n",
                           "  * ERROR!(L2) Found more '{' than '}' before 'enda'.\n"}},
        {"{\nends\n}\n", {"  * ERROR!(L2) Found 'ends' with no 'state'.\n",
                           "  * ERROR!(L2) Found more '{' than '}' before 'ends'.\n"}},
        {"actor 1\n}\nenda\n", {"  * ERROR!(L2) Found more '}' than '{'.\n"}},
        {"actor 1\nelse killit\nenda\n", {"  * ERROR!(L2) Found 'else' with no 'if'.\n"}},
        {"define A 1\n/* open\nstill\n", {"  * ERROR!(L2) Found '/*' with no '*/'.\n"}},
        {"actor 1\ncount abc\nenda\n", {"  * ERROR!(L2) Parameter 'abc' is undefined.\n"}},
        {"actor 1\ncount\n", {"  * ERROR!(L2) Expecting a parameter, but found the end of the text.\n"}},
        {"actor 9216 enda\n", {"  * ERROR!(L1) Exceeded tile limit of 9216.\n"}},
        {"actor -1 enda\n", {"  * ERROR!(L1) Exceeded tile limit of 9216.\n"}},
        {"useractor 1 100000 enda\n", {"  * ERROR!(L1) Exceeded tile limit of 9216.\n"}},
    };
    for (const errcase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(compile(c.text), SCRIPT_ERRORS);
        // Compares the full list, so an extra follow-on error fails the case just as a missing one
        // does.
        EXPECT_EQ(messages(), c.expect);
        EXPECT_EQ(compileerrors, (int)c.expect.size());
        char summary[80];
        snprintf(summary, sizeof summary, "Found 0 warning(s), %d error(s).\n", (int)c.expect.size());
        EXPECT_NE(logged.find(summary), std::string::npos);
        // The size line belongs to successful compiles, so a failed one must not log it.
        EXPECT_EQ(logged.find("Code Size"), std::string::npos);
    }
}

// Tries a tile one past the end and a negative one, through both actor forms. Reporting the error
// is not enough: both per-tile tables must still be all zero afterwards.
TEST_F(ScriptCompiler, OutOfRangeTilesAreNeverWritten) {
    EXPECT_EQ(compile("actor 9216 enda\nuseractor 7 -5 enda\n"), SCRIPT_ERRORS);
    for (int t = 0; t < MAXACTORTILES; t++) ASSERT_EQ(tileactorentry[t], 0) << t;
    for (int t = 0; t < MAXACTORTILES; t++) ASSERT_EQ(tileactortype[t], 0) << t;
}

TEST_F(ScriptCompiler, MoreThanTwelveErrorsStop) {
    std::string text;
    for (int i = 0; i < 20; i++) text += "nosuchword\n";
    EXPECT_EQ(compile(text), SCRIPT_ERRORS);
    EXPECT_EQ(compileerrors, 13);
    EXPECT_EQ(scriptdiags[12].line, 13);
    EXPECT_NE(logged.find("  * ERROR! Too many warnings or errors.\nFound 0 warning(s), 13 error(s).\n"),
              std::string::npos);
}

TEST_F(ScriptCompiler, ManyWarningsAloneSucceed) {
    std::string text = "define A 1\n";
    for (int i = 0; i < 300; i++) text += "define A 2\n";   // more than 255: the count must not wrap
    EXPECT_EQ(compile(text), SCRIPT_OK);
    EXPECT_EQ(compilewarnings, 300);
    // Passing the limit logs the same message as too many errors, but with no errors the compile
    // still succeeds and the size line follows the summary.
    EXPECT_NE(logged.find("  * ERROR! Too many warnings or errors.\nFound 300 warning(s), 0 error(s).\nCode Size"),
              std::string::npos);
}

// ---- the main file's final line end ----

TEST_F(ScriptCompiler, OnlyTheFinalLineEndIsCut) {
    // Local type that hides the ccase of the compile-time table inside this test.
    struct ccase {
        const char* raw;
        words expect;
    } cases[] = {
        {"actor 1 enda\r\n", {0, 0, 0, 0, 4}},
        {"actor 1 enda\n", {0, 0, 0, 0, 4}},    // LF only: "enda" keeps its last letter
        {"actor 1 enda", {0, 0, 0, 0, 4}},      // no final line end
        {"actor 1 enda\r\n\r\n", {0, 0, 0, 0, 4}},
        {"", {}},
        {"\n", {}},
        {"x", {}},
    };
    for (const ccase& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(compile_script_text("T.CON", c.raw, 0), SCRIPT_OK) << logged;
        EXPECT_EQ(code(), c.expect);
    }
    // the checksum covers the raw text, line end included
    compile_script_text("T.CON", "actor 1 enda\r\n", 0);
    // The text has 12 characters plus CR and LF, which makes 14 bytes. A checksum taken after the
    // line end was cut would differ.
    EXPECT_EQ(scriptcrc, crc32_update("actor 1 enda\r\n", 14, 0));
}

// ---- limits ----

TEST_F(ScriptCompiler, CodeAreaLimit) {
    // 4 header words + n nullops + enda: exactly full at 20459 code words
    std::string full = "actor 1\n";
    // One word goes to the end marker in word 0 and five to the header and enda, which leaves
    // 20454 nullops.
    for (int i = 0; i < MAXSCRIPTSIZE - 1 - 5; i++) full += "nullop\n";
    // Prints only the number of messages on failure.
    EXPECT_EQ(compile(full + "enda\n"), SCRIPT_OK) << messages().size();
    EXPECT_EQ(scriptcodesize, MAXSCRIPTSIZE - 1);
    EXPECT_EQ(scriptcode[0], MAXSCRIPTSIZE);

    EXPECT_EQ(compile(full + "nullop\nenda\n"), SCRIPT_ERRORS);
    EXPECT_EQ(messages(), (std::vector<std::string>{"  * ERROR!(L20457) Exceeded code size limit of 20460 words.\n"}));
    // a record that does not fit stops at the end of the area as well
    EXPECT_EQ(compile(full + "enda\naction A 1 2 3\n"), SCRIPT_ERRORS);
    EXPECT_EQ(compileerrors, 1);
}

TEST_F(ScriptCompiler, LabelTableLimit) {
    std::string text;
    for (int i = 0; i < MAXLABELS; i++) text += "define L" + std::to_string(i) + " " + std::to_string(i) + "\n";
    EXPECT_EQ(compile(text), SCRIPT_OK);
    EXPECT_EQ(labelcount, MAXLABELS);
    // Looks up the very last slot, to show that the full table is searched.
    EXPECT_EQ(labelvalues[find_script_label("L2815")], 2815);
    EXPECT_EQ(compile(text + "define ONEMORE 1\nstate another ends\n"), SCRIPT_ERRORS);
    EXPECT_EQ(messages(), (std::vector<std::string>{"  * ERROR!(L2817) Exceeded label limit of 2816.\n",
                                                    "  * ERROR!(L2818) Exceeded label limit of 2816.\n"}));
}

TEST_F(ScriptCompiler, LabelNameLimit) {
    // The limit of 64 includes the terminating zero, so 63 letters is the longest name accepted.
    std::string name63(63, 'n'), name64(64, 'n');
    EXPECT_EQ(compile("define " + name63 + " 4\nactor 1 count " + name63 + " enda\n"), SCRIPT_OK);
    EXPECT_EQ(code(), (words{0, 0, 0, 0, 52, 4, 4}));
    EXPECT_EQ(compile("define " + name64 + " 4\n"), SCRIPT_ERRORS);
    EXPECT_EQ(messages(), (std::vector<std::string>{"  * ERROR!(L1) Label name exceeds character size limit of 64.\n"}));
    EXPECT_EQ(std::string(labelnames[0]), name63);
}

TEST_F(ScriptCompiler, NestingLimit) {
    std::string ok = "actor 1\n", deep = "actor 1\n";
    // 200 open blocks stay under the depth limit of 256 and must compile.
    for (int i = 0; i < 200; i++) ok += "{ ";
    for (int i = 0; i < 200; i++) ok += "} ";
    EXPECT_EQ(compile(ok + "enda\n"), SCRIPT_OK);
    // far deeper than any script needs: an error, not a stack overflow
    for (int i = 0; i < 1000; i++) deep += "ifrnd 1 ";
    EXPECT_EQ(compile(deep + "killit\nenda\n"), SCRIPT_ERRORS);
    // One message for 1000 nested ifs: the compile gives up at the limit and does not report each
    // deeper level or the words after it.
    EXPECT_EQ(messages(), (std::vector<std::string>{"  * ERROR!(L2) Statements nested deeper than 256.\n"}));
}

TEST_F(ScriptCompiler, MainTextLimit) {
    // One byte over the limit fails and exactly the limit passes. The message has no line number
    // because the size is refused as a whole; the text that fits is all spaces and so compiles
    // without any code.
    std::string big(SCRIPTTEXTSIZE + 1, ' ');
    EXPECT_EQ(compile_script_text("BIG.CON", big, 0), SCRIPT_ERRORS);
    EXPECT_EQ(messages(), (std::vector<std::string>{"  * ERROR! Script text exceeds buffer size limit of 294912 bytes.\n"}));
    std::string fits(SCRIPTTEXTSIZE, ' ');
    EXPECT_EQ(compile_script_text("FITS.CON", fits, 0), SCRIPT_OK);
}

// ---- the compiled area as a saved game hands it back ----

TEST_F(ScriptCompiler, AreaCheck) {
    ASSERT_EQ(compile("action A 1\nstate S nullop ends\nactor 1 0 A ifrnd 1 state S enda\n"), SCRIPT_OK);
    EXPECT_EQ(check_script_area(), 0);
    struct acase {
        const char* what;
        void (*spoil)();
    } cases[] = {
        {"end past the area", [] { scriptcode[0] = MAXSCRIPTSIZE + 1; }},
        {"end 0", [] { scriptcode[0] = 0; }},
        {"jump past the end", [] { scriptcode[14] = 100; }},
        {"state target 0", [] { scriptcode[16] = 0; }},
        {"flag on a word past the end", [] { scriptrelocflags[500] = 1; }},
        {"flag not 0 or 1", [] { scriptrelocflags[2] = 7; }},
        {"header without room", [] { tileactorentry[9] = scriptcode[0] - 3; }},
        {"negative entry", [] { tileactorentry[9] = -4; }},
    };
    for (const acase& c : cases) {
        SCOPED_TRACE(c.what);
        // Compiles again so that each case damages a newly built area.
        compile("action A 1\nstate S nullop ends\nactor 1 0 A ifrnd 1 state S enda\n");
        // Confirms that words 14 and 16 are still the jump and the state address. If the layout
        // changed, the cases would otherwise spoil unrelated words.
        ASSERT_EQ(scriptrelocflags[14], 1);
        ASSERT_EQ(scriptrelocflags[16], 1);
        c.spoil();
        EXPECT_EQ(check_script_area(), -1);
    }
}

// ---- version ----

TEST_F(ScriptCompiler, VersionFromGamestartupAndSize) {
    const std::string v15 = "gamestartup 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30\n";
    // 1794 labels and 16208 code words with a 30-number gamestartup read as version 14
    auto build = [&](int labels, int words) {
        std::string t = v15;
        for (int i = 0; i < labels; i++) t += "define D" + std::to_string(i) + " 1\n";
        t += "actor 1\n";
        for (int i = 0; i < words - 5; i++) t += "nullop\n";
        return t + "enda\n";
    };
    ASSERT_EQ(compile(build(1794, 16208)), SCRIPT_OK);
    EXPECT_EQ(scriptversion, 14);
    EXPECT_NE(logged.find("Con version: Looks like v14\n"), std::string::npos);
    // One label fewer, and below one word more, must each give 15: both counts have to match
    // exactly for 14.
    ASSERT_EQ(compile(build(1793, 16208)), SCRIPT_OK);
    EXPECT_EQ(scriptversion, 15);
    ASSERT_EQ(compile(build(1794, 16209)), SCRIPT_OK);
    EXPECT_EQ(scriptversion, 15);
    // the same size with the 26-number layout stays 13, and each compile starts from 13
    ASSERT_EQ(compile(build(1794, 16208).substr(v15.size()) + "gamestartup 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 "
                                                                "18 19 20 21 22 23 24 25 26\n"),
              SCRIPT_OK);
    EXPECT_EQ(scriptversion, 13);
}

}  // namespace
