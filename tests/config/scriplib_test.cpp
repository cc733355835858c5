// Configuration text library: every value form of an entry line, the line
// rules of a loaded file (comments, headers, pieces of 127 characters,
// duplicates), look-ups, changes, the written text and the handle limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/config.h"
#include "config/scriplib.h"

namespace fs = std::filesystem;

namespace {
class Scriplib : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        scriplib_reset();
        setuphandle = -1;
        dir = fs::temp_directory_path() / ("vask_scriplib_" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        scriplib_reset();
        setuphandle = -1;
        fs::remove_all(dir);
    }
    std::string put(const std::string& text, const char* name = "t.cfg") {
        fs::path p = dir / name;
        std::ofstream(p, std::ios::binary) << text;
        return p.string();
    }
    static std::string written(const cfgnoderec* root) {
        FILE* f = tmpfile();
        scriplib_write_tree(root, f);
        std::string s(size_t(ftell(f)), '\0');
        rewind(f);
        size_t n = fread(s.data(), 1, s.size(), f);
        fclose(f);
        s.resize(n);
        return s;
    }
};

struct entrycase {
    const char* line;
    int32_t kind;   // -1: dropped
    int32_t number;
    float real;
    const char* text;
    const char* text2;
};
}  // namespace

TEST_F(Scriplib, EntryLinesGiveTheirKindAndValue) {
    const entrycase cases[] = {
        {"V = 0x1F", CFG_HEX, 31, 0, nullptr, nullptr},
        {"V = 0xffffffff", CFG_HEX, -1, 0, nullptr, nullptr},
        {"V = 0x1f", CFG_HEX, 31, 0, nullptr, nullptr},         // hexadecimal before the float rule
        {"V = 0X1F", CFG_DECIMAL, 0, 0, nullptr, nullptr},      // capital X: a decimal 0
        {"V = 5f", CFG_FLOAT, 0, 5.0f, nullptr, nullptr},
        {"V = -2.5f", CFG_FLOAT, 0, -2.5f, nullptr, nullptr},
        {"V = -7", CFG_DECIMAL, -7, 0, nullptr, nullptr},
        {"V = ~", CFG_DECIMAL, -1, 0, nullptr, nullptr},
        {"V = 12abc", CFG_DECIMAL, 12, 0, nullptr, nullptr},
        {"V = 99999999999", CFG_DECIMAL, INT32_MAX, 0, nullptr, nullptr},   // clamped, not wrapped
        {"V = -99999999999", CFG_DECIMAL, INT32_MIN, 0, nullptr, nullptr},
        {"V = -x", -1, 0, 0, nullptr, nullptr},
        {"V = abc", -1, 0, 0, nullptr, nullptr},
        {"V =", -1, 0, 0, nullptr, nullptr},
        {"V=5", -1, 0, 0, nullptr, nullptr},
        {"V == 5", -1, 0, 0, nullptr, nullptr},
        {"V : 5", -1, 0, 0, nullptr, nullptr},
        {"V = \"two   words\"", CFG_TEXT, 0, 0, "two words", nullptr},
        {"V\t=\t\"tabs\"\r\n", CFG_TEXT, 0, 0, "tabs", nullptr},
        {"V = \"\"", CFG_TEXT, 0, 0, "", nullptr},
        {"V = \"a\" \"b c\"", CFG_TWOTEXTS, 0, 0, "a", "b c"},
        {"V = \"a\" word \"b\"", CFG_TEXT, 0, 0, "a", nullptr},
        {"V = \"a\"b\"", CFG_TEXT, 0, 0, "a", nullptr},          // up to the next quote
        // texts whose first word ends in 'f' stay texts
        {"V = \"Wolf Man\"", CFG_TEXT, 0, 0, "Wolf Man", nullptr},
        {"V = \"stuff\"", CFG_TEXT, 0, 0, "stuff", nullptr},
        // a text may begin with a blank: the opening quote alone does not close it
        {"V = \" lead\"", CFG_TEXT, 0, 0, " lead", nullptr},
        {"V = \" \"", CFG_TEXT, 0, 0, " ", nullptr},
        {"V = \"", CFG_TEXT, 0, 0, "", nullptr},
        // a text still open at the line's end runs to the end
        {"V = \"open to the end", CFG_TEXT, 0, 0, "open to the end", nullptr},
        {"V = \"a\" \"open", CFG_TWOTEXTS, 0, 0, "a", "open"},
    };
    for (const entrycase& c : cases) {
        SCOPED_TRACE(c.line);
        cfgnoderec* n = scriplib_new_node();
        int32_t r = scriplib_parse_entry(c.line, n);
        if (c.kind < 0) {
            EXPECT_EQ(r, -1);
        } else {
            ASSERT_EQ(r, 0);
            EXPECT_STREQ(n->name, "V");
            EXPECT_EQ(n->kind, c.kind);
            if (c.kind == CFG_HEX || c.kind == CFG_DECIMAL) {
                EXPECT_EQ(n->value.number, c.number);
            }
            if (c.kind == CFG_FLOAT) {
                EXPECT_EQ(n->value.real, c.real);
            }
            if (c.text) {
                EXPECT_STREQ(n->value.text, c.text);
            }
            if (c.text2) {
                EXPECT_STREQ(n->text2, c.text2);
            }
        }
        scriplib_free_node(n);
    }
}

TEST_F(Scriplib, FileLinesAndLookUps) {
    std::string longname(130, 'L');
    std::string text =
        "Before = 1\n"                      // no section yet: ignored
        "[Misc] ; a comment after the header\n"
        "; Comment = 2\n"
        " Indented = 3\n"
        "9Digit = 4\n"
        "Value = 5\n"
        "Value = 6\n"                       // duplicate: kept, the first is found
        "Name = \"text\"\n"
        "[A]B]\n"
        "X = 7\n"
        "[noclose\n"
        "Y = 8\n"
        "[Misc]\n"
        "Other = 9\n" +
        longname + " = 1\n"                 // cut at 127: the rest "LLL = 1" is a line of its own
        "[Long]\n"
        "P = \"" + std::string(140, 'p') + "\"\n";
    int32_t h = scriplib_load_file(put(text).c_str());
    ASSERT_EQ(h, 0);
    int32_t v = -100;
    EXPECT_EQ(scriplib_read_number(h, "Misc", "Before", &v), 0);
    EXPECT_EQ(scriplib_read_number(h, "Misc", "Comment", &v), 0);
    EXPECT_EQ(scriplib_read_number(h, "Misc", "Indented", &v), 0);
    EXPECT_EQ(scriplib_read_number(h, "Misc", "Value", &v), 1);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(scriplib_read_number(h, "Misc", "value", &v), 0);   // names compare exactly
    EXPECT_EQ(scriplib_read_number(h, "A]B", "X", &v), 1);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(scriplib_read_number(h, "", "Y", &v), 1);
    EXPECT_EQ(v, 8);
    // the second [Misc] is a section of its own; look-ups stop at the first
    EXPECT_EQ(scriplib_read_number(h, "Misc", "Other", &v), 0);
    EXPECT_EQ(scriplib_read_number(h, "Misc", "LLL", &v), 0);
    cfgnoderec* second = cfghandles[h]->firstchild->nextsibling->nextsibling->nextsibling;
    ASSERT_STREQ(second->name, "Misc");
    EXPECT_NE(scriplib_find_child(second, "LLL"), nullptr);
    // a text cut at the piece's end keeps what the piece held
    char buf[200] = "unchanged";
    scriplib_read_string(h, "Long", "P", buf, sizeof buf);
    EXPECT_EQ(std::string(buf), std::string(127 - 5, 'p'));

    // a number look-up on a text entry: found, default kept; a text look-up on a number: unchanged
    v = -100;
    EXPECT_EQ(scriplib_read_number(h, "Misc", "Name", &v), 1);
    EXPECT_EQ(v, -100);
    snprintf(buf, sizeof buf, "unchanged");
    scriplib_read_string(h, "Misc", "Value", buf, sizeof buf);
    EXPECT_STREQ(buf, "unchanged");
    scriplib_read_string(h, "Misc", "Name", buf, 3);   // cut to the destination
    EXPECT_STREQ(buf, "te");
    scriplib_read_string(-1, "Misc", "Name", buf, sizeof buf);
    scriplib_read_string(7, "Misc", "Name", buf, sizeof buf);
    EXPECT_STREQ(buf, "te");
}

TEST_F(Scriplib, ChangesAndTheWrittenText) {
    int32_t h = scriplib_load_file(put("[S]\nHex = 0x1F\nTxt = \"abc\"\nNum = 3\nF = 5f\nTwo = \"a\" \"b\"\n").c_str());
    ASSERT_EQ(h, 0);
    // without the setup handle the writes change nothing
    scriplib_write_number("S", "Num", 9);
    int32_t v = 0;
    scriplib_read_number(h, "S", "Num", &v);
    EXPECT_EQ(v, 3);

    setuphandle = h;
    scriplib_write_number("S", "Hex", 4);        // hexadecimal becomes decimal
    scriplib_write_string("S", "Num", "now text");
    scriplib_write_number("S", "Txt", -2);
    scriplib_write_string("S", "Two", "one");    // two texts become one
    scriplib_write_number("S", "New", 1);        // appended to its section
    scriplib_write_string("T", "Fresh", "x");    // a new section at the end
    EXPECT_EQ(written(cfghandles[h]),
              "\n[S]\nHex = 4\nTxt = -2\nNum = \"now text\"\nF = 5.000000f\nTwo = \"one\"\nNew = 1\n"
              "\n[T]\nFresh = \"x\"\n");
}

TEST_F(Scriplib, WrittenTreesReadBackTheSame) {
    const char* text =
        "[Screen Setup]\nA = 0x7FFFFFFF\nB = -5\nC = 0.0000001f\nD = 0.1234567f\nE = 1e30f\nF = \"Wolf Man\"\n"
        "G = \" lead and trail \"\nH = \"x\" \"\"\nI = 5f\n[Empty]\n";
    int32_t h = scriplib_load_file(put(text).c_str());
    ASSERT_EQ(h, 0);
    std::string first = written(cfghandles[h]);
    int32_t h2 = scriplib_load_file(put(first, "again.cfg").c_str());
    ASSERT_EQ(h2, 1);
    EXPECT_EQ(written(cfghandles[h2]), first);
    // floats keep their value through the text, in the six-decimal form when that suffices
    EXPECT_NE(first.find("I = 5.000000f\n"), std::string::npos) << first;
    cfgnoderec* s = scriplib_find_child(cfghandles[h2], "Screen Setup");
    EXPECT_EQ(scriplib_find_child(s, "C")->value.real, 0.0000001f);
    EXPECT_EQ(scriplib_find_child(s, "D")->value.real, 0.1234567f);
    EXPECT_EQ(scriplib_find_child(s, "E")->value.real, 1e30f);
    EXPECT_STREQ(scriplib_find_child(s, "G")->value.text, " lead and trail ");
}

TEST_F(Scriplib, FiveHandlesInAProcess) {
    std::string f = put("[S]\nA = 1\n");
    EXPECT_EQ(scriplib_load_file((dir / "missing.cfg").c_str()), -1);
    for (int32_t i = 0; i < MAXCFGHANDLES; i++) {
        ASSERT_EQ(scriplib_load_file(f.c_str()), i);
        scriplib_free_handle(i);
    }
    EXPECT_EQ(cfgopencount, 0);
    EXPECT_EQ(scriplib_load_file(f.c_str()), -1);   // freed trees do not give their numbers back
    int32_t v = 0;
    EXPECT_EQ(scriplib_read_number(2, "S", "A", &v), 0);   // a freed handle finds nothing
}

TEST_F(Scriplib, ProgrammingErrorsEndTheProgram) {
    // the message goes to standard output; the death test reads standard error
    EXPECT_EXIT(
        {
            dup2(2, 1);
            scriplib_free_node(nullptr);
        },
        testing::ExitedWithCode(1), "node != NULL, file Game/src/config/scriplib");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            scriplib_append_sibling(scriplib_new_node(), nullptr);
        },
        testing::ExitedWithCode(1), "sibling != NULL");
}
