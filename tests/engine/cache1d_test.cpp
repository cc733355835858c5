// File layer and checksums: lookup order, entry reads, the directory checks on
// damaged group files, and the CRC check values.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cache1d.h"
#include "engine_hooks.h"
#include "grpwriter.h"

namespace fs = std::filesystem;

namespace {
// Filled by capture_log through the log hook. SetUp empties it, and a test clears it again before
// a step whose messages it checks, so that older messages cannot satisfy the search.
std::string logged;
void capture_log(const char* text) { logged += text; }
// Must not return, because the caller cannot go on after a fatal error. It passes the code on to
// exit, so a death test can check both the exit status and the message.
[[noreturn]] void fatal_to_stderr(int code, const char* text) {
    fputs(text, stderr);
    exit(code);
}

// Byte i is seed + 7 * i modulo 256: pattern(5, 1) is 1, 8, 15, 22, 29. As 7 is odd, the values
// repeat only after 256 bytes, so a read from a slightly wrong offset gives different bytes.
std::vector<uint8_t> pattern(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; i++) v[i] = (uint8_t)(seed + i * 7);
    return v;
}

// Reads on from the slot's current position until file_read gives 0 or less. A failed read
// therefore ends the loop just as the end of the file does, and shows as a result that is too
// short.
std::vector<uint8_t> read_all(int slot) {
    std::vector<uint8_t> out;
    uint8_t buf[37];   // odd piece size: several reads per entry
    for (int32_t n; (n = file_read(slot, buf, sizeof buf)) > 0;) out.insert(out.end(), buf, buf + n);
    return out;
}

// Each test runs in its own empty folder so loose-file lookups see only its fixtures.
class FileLayer : public ::testing::Test {
protected:
    fs::path dir, oldcwd;
    void SetUp() override {
        oldcwd = fs::current_path();
        // The process id and the test's name keep the folders of tests running side by side apart.
        dir = fs::temp_directory_path() / ("vask_cache1d_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        logged.clear();
        engine_hooks h{};
        h.log = capture_log;
        h.fatal = fatal_to_stderr;   // death tests read standard error
        engine_set_hooks(h);
    }
    void TearDown() override {
        // Slots, groups, the game folder, the access log switch, the injected failure and the
        // hooks are all state of the process, so what one test left behind would reach the next
        // one. Every slot number is closed, whether or not the test used it.
        for (int s = 0; s < MAXOPENFILES; s++) file_close(s);
        close_group_files();
        gamedir[0] = 0;
        debugfileaccess = 0;
        file_inject_read_failure(0);
        engine_reset_hooks();
        // The process leaves the folder before it is removed, and the next SetUp finds a working
        // directory that exists.
        fs::current_path(oldcwd);
        fs::remove_all(dir);
    }
    // Without faults the group is written sound. EXPECT is used because an ASSERT cannot stand in
    // a function that returns a value; a failed write then shows again when the test loads the
    // file.
    std::string write_group(const char* name, const std::vector<grp_entry>& e, const grp_faults& f = {}) {
        std::string p = (dir / name).string();
        EXPECT_TRUE(write_group_file(p, e, f));
        return p;
    }
};
}  // namespace

TEST(Checksums, KnownValues) {
    struct {
        const char* text;
        uint16_t crc16;
        uint32_t crc32;
    } cases[] = {
        {"", 0, 0},
        {"abc", 0x259E, 0x352441C2},
        {"123456789", 0x6E90, 0xCBF43926},
    };
    // The empty text checks that zero bytes leave the starting value 0 as it is.
    for (auto& c : cases) {
        EXPECT_EQ(crc16_block(c.text, strlen(c.text)), c.crc16) << c.text;
        EXPECT_EQ(crc32_update(c.text, strlen(c.text), 0), c.crc32) << c.text;
    }
    // continuing from a previous value equals one pass over the whole
    EXPECT_EQ(crc32_update("56789", 5, crc32_update("1234", 4, 0)), 0xCBF43926u);
}

// Each fixture has its own length and seed, so the bytes read tell which copy was opened. DUP.DAT,
// for example, has 10 and 11 bytes in the first group and 12 in the second.
TEST_F(FileLayer, LookupOrderAcrossLooseFilesGroupsAndEntries) {
    std::vector<grp_entry> g1 = {{"PALETTE.DAT", pattern(50, 1)},
                                 {"A.DAT", pattern(120, 2)},
                                 {"DUP.DAT", pattern(10, 3)},
                                 {"DUP.DAT", pattern(11, 4)},
                                 {"TWELVECHARS1", pattern(5, 5)}};
    std::vector<grp_entry> g2 = {{"DUP.DAT", pattern(12, 6)}, {"ONLY2.DAT", pattern(3, 7)}};
    ASSERT_GE(load_group_file(write_group("one.grp", g1).c_str()), 0);
    // The order of the two loads matters: DUP.DAT is expected from this group because it is opened
    // last.
    ASSERT_GE(load_group_file(write_group("two.grp", g2).c_str()), 0);
    EXPECT_EQ(groupcount, 2);
    // Written in small letters while the look-up asks for PALETTE.DAT, so finding it proves that
    // loose names are matched without case.
    ASSERT_TRUE(write_file_bytes((dir / "palette.dat").string(), pattern(9, 8)));
    EXPECT_NE(logged.find("Loading "), std::string::npos);

    struct {
        const char* name;
        int groupsonly;
        std::vector<uint8_t> want;
        bool loose;
    } cases[] = {
        {"PALETTE.DAT", 0, pattern(9, 8), true},    // loose file beats the group, found without case
        {"PALETTE.DAT", 1, pattern(50, 1), false},  // unless only groups are asked for
        {"palette.dat", 1, pattern(50, 1), false},  // directory names compare without case
        {"PALE", 1, pattern(50, 1), false},         // a prefix finds the name
        {"DUP.DAT", 0, pattern(12, 6), false},      // the group opened later wins
        {"a.dat", 0, pattern(120, 2), false},
        {"TWELVECHARS1", 0, pattern(5, 5), false},  // 12-character name without terminator
        {"ONLY2.DAT", 0, pattern(3, 7), false},
    };
    for (auto& c : cases) {
        logged.clear();
        int slot = file_open(c.name, c.groupsonly);
        ASSERT_GE(slot, 0) << c.name;
        EXPECT_EQ(file_length(slot), (int32_t)c.want.size()) << c.name;
        EXPECT_EQ(read_all(slot), c.want) << c.name;
        // The message must appear for a loose file and must be absent for a group entry, which is
        // why the log is cleared before each open.
        EXPECT_EQ(logged.find("Reading external") != std::string::npos, c.loose) << c.name;
        file_close(slot);
    }
    EXPECT_EQ(file_open("TWELVECHARS1X", 0), -1);   // 13 characters never match
    EXPECT_EQ(file_open("MISSING.DAT", 0), -1);
    // A prefix works in one direction only: PALE finds PALETTE.DAT, but a request longer than the
    // stored name A.DAT does not match it.
    EXPECT_EQ(file_open("A.DATX", 0), -1);

    // within one group the later entry wins
    close_group_files();
    // The second group has to be gone first, since its DUP.DAT would win. Now only the copies of
    // 10 and 11 bytes are left to choose from.
    ASSERT_GE(load_group_file(write_group("one.grp", g1).c_str()), 0);
    int slot = file_open("DUP.DAT", 0);
    EXPECT_EQ(read_all(slot), pattern(11, 4));
}

TEST_F(FileLayer, EntryReadsStopAtTheEndAndSeekOnlyWhenNeeded) {
    std::vector<grp_entry> g = {{"FIRST.DAT", pattern(300, 9)}, {"A.DAT", pattern(120, 2)},
                                {"B.DAT", pattern(200, 3)}};
    ASSERT_GE(load_group_file(write_group("g.grp", g).c_str()), 0);

    // The first read after loading must seek back from the end of the CRC pass.
    int first = file_open("FIRST.DAT", 0);
    // Taken after the open, so only the reads are counted. The 300 bytes arrive as eight pieces of
    // 37, one of 4 and a final read of 0, and only the first of these may seek.
    int64_t seeks = filelayerseeks;
    EXPECT_EQ(read_all(first), pattern(300, 9));
    EXPECT_EQ(filelayerseeks - seeks, 1);   // one seek for a whole entry read in pieces

    int a = file_open("A.DAT", 0);
    EXPECT_EQ(file_seek_relative(a, 90), 90);
    uint8_t buf[100];
    // From 90 only 30 of the 120 bytes are left. The entry's length must bound the read, because
    // the group file itself goes on with the bytes of B.DAT.
    EXPECT_EQ(file_read(a, buf, 100), 30);
    EXPECT_EQ(0, memcmp(buf, pattern(120, 2).data() + 90, 30));
    EXPECT_EQ(file_read(a, buf, 100), 0);
    EXPECT_EQ(file_tell(a), 120);
    EXPECT_EQ(file_seek_relative(a, -121), -1);   // before the start: refused, position kept
    // Counts from 120, as the refused seek left the position alone: 120 - 20 = 100.
    EXPECT_EQ(file_seek_relative(a, -20), 100);
    EXPECT_EQ(file_read(a, buf, 100), 20);
    EXPECT_EQ(file_seek_relative(a, 50), 170);    // past the end reads nothing
    EXPECT_EQ(file_read(a, buf, 10), 0);

    // Alternating reads of two entries of one group
    int x = file_open("A.DAT", 0), y = file_open("B.DAT", 0);
    std::vector<uint8_t> ax, bx;
    // Twelve rounds of 17 bytes offer 204, enough for both entries. A.DAT gives its last byte in
    // round 8 and 0 from then on, while B.DAT ends with 13 bytes in round 12.
    for (int i = 0; i < 12; i++) {
        uint8_t piece[17];
        int32_t n = file_read(x, piece, sizeof piece);
        ax.insert(ax.end(), piece, piece + n);
        n = file_read(y, piece, sizeof piece);
        bx.insert(bx.end(), piece, piece + n);
    }
    EXPECT_EQ(ax, pattern(120, 2));
    EXPECT_EQ(bx, pattern(200, 3));
}

TEST_F(FileLayer, ReadErrorsReturnShortAndTheNextReadSeeks) {
    std::vector<grp_entry> g = {{"A.DAT", pattern(120, 2)}};
    ASSERT_GE(load_group_file(write_group("g.grp", g).c_str()), 0);
    int a = file_open("A.DAT", 0);
    uint8_t buf[60];
    file_inject_read_failure(1);
    EXPECT_EQ(file_read(a, buf, 60), 0);
    // The position moves only by the bytes delivered. After the failed read it is still 0, so the
    // same call repeated must return the first 60 bytes of the entry, wherever the failure left
    // the underlying file.
    EXPECT_EQ(file_tell(a), 0);
    EXPECT_EQ(file_read(a, buf, 60), 60);
    EXPECT_EQ(0, memcmp(buf, pattern(120, 2).data(), 60));
}

TEST_F(FileLayer, LooseFilesReadSeekAndMeasure) {
    ASSERT_TRUE(write_file_bytes((dir / "Loose.Bin").string(), pattern(64, 5)));
    int s = file_open("LOOSE.BIN", 0);
    ASSERT_GE(s, 0);
    EXPECT_EQ(file_length(s), 64);
    EXPECT_EQ(file_seek_relative(s, 60), 60);
    uint8_t buf[10];
    // Only 4 of the 64 bytes follow position 60. The short read ends at 64, so the seek by -64
    // below lands exactly on the start, the lowest position allowed.
    EXPECT_EQ(file_read(s, buf, 10), 4);
    EXPECT_EQ(file_seek_relative(s, -64), 0);
    EXPECT_EQ(file_read(s, buf, 10), 10);
    // The flag for groups only hides the loose file, and no group is loaded that could supply the
    // name.
    EXPECT_EQ(file_open("LOOSE.BIN", 1), -1);
    file_close(s);
    file_close(-1);   // ignored
    EXPECT_EQ(file_read(s, buf, 10), 0);   // a free slot reads nothing
}

TEST_F(FileLayer, DamagedGroupsAreRefusedWithAReason) {
    // Sound, this group has a 16-byte header, two directory records of 16 bytes and 20 + 30 data
    // bytes, 98 in all. The truncations below cut into each of these parts in turn.
    std::vector<grp_entry> e = {{"A.DAT", pattern(20, 1)}, {"B.DAT", pattern(30, 2)}};
    // Each make function sets one kind of damage, and reason is a piece of the message it must
    // lead to. The large values aim at 32-bit overflow: 0x10000001 records of 16 bytes would wrap
    // to 16 bytes, and two sizes of INT32_MAX would add up to -2.
    struct {
        const char* what;
        void (*make)(grp_faults&);
        const char* reason;
    } cases[] = {
        {"bad magic", [](grp_faults& f) { f.badmagic = true; }, "bad magic"},
        {"negative count", [](grp_faults& f) { f.overridecount = true, f.count = -1; }, "entry count"},
        {"huge count", [](grp_faults& f) { f.overridecount = true, f.count = 0x10000001; }, "entry count"},
        {"count past the end", [](grp_faults& f) { f.overridecount = true, f.count = 7; }, "entry count"},
        {"negative size", [](grp_faults& f) { f.sizeoverride = {{0, -5}}; }, "past the end"},
        {"size past the end", [](grp_faults& f) { f.sizeoverride = {{1, 31}}; }, "past the end"},
        {"sizes overflowing", [](grp_faults& f) { f.sizeoverride = {{0, INT32_MAX}, {1, INT32_MAX}}; }, "past the end"},
        {"truncated data", [](grp_faults& f) { f.truncate = 16 + 32 + 49; }, "past the end"},
        {"truncated directory", [](grp_faults& f) { f.truncate = 16 + 20; }, "entry count"},
        {"truncated header", [](grp_faults& f) { f.truncate = 10; }, "header"},
        {"empty file", [](grp_faults& f) { f.truncate = 0; }, "header"},
    };
    for (auto& c : cases) {
        // Fresh for every case, so that the damage of one does not carry over to the next.
        grp_faults f;
        c.make(f);
        std::string p = write_group("bad.grp", e, f);
        EXPECT_EQ(load_group_file(p.c_str()), -1) << c.what;
        // A refused group must not take a place in the list, or the later cases would no longer
        // start from 0.
        EXPECT_EQ(groupcount, 0) << c.what;
        // The message has to name the file as well as the reason.
        EXPECT_NE(strstr(grouperror, p.c_str()), nullptr) << c.what << ": " << grouperror;
        EXPECT_NE(strstr(grouperror, c.reason), nullptr) << c.what << ": " << grouperror;
    }
    EXPECT_EQ(load_group_file((dir / "missing.grp").c_str()), -1);
    EXPECT_EQ(groupcount, 0);
    EXPECT_NE(strstr(grouperror, "cannot be opened (No such file or directory)"), nullptr) << grouperror;

    // Trailing bytes after the data are allowed, and an empty group is valid.
    grp_faults tail;
    tail.tail = {1, 2, 3, 4};
    std::vector<uint8_t> bytes = build_group(e, tail);
    ASSERT_TRUE(write_file_bytes((dir / "tail.grp").string(), bytes));
    ASSERT_GE(load_group_file((dir / "tail.grp").c_str()), 0);
    // The checksum covers the whole file, including the four bytes behind the data, and not just
    // the part the directory describes.
    EXPECT_EQ(grpcrcs[0], crc32_update(bytes.data(), bytes.size(), 0));
    // Loaded second, so it has index 1 while tail.grp keeps index 0 for the checks below.
    ASSERT_GE(load_group_file(write_group("empty.grp", {}).c_str()), 0);
    EXPECT_EQ(group_entry_count(1), 0);
    EXPECT_EQ(group_entry_count(0), 2);
    EXPECT_STREQ(group_entry_name(0, 1), "B.DAT");
    EXPECT_EQ(group_entry_size(0, 1), 30);
    // The last entry has index 1; the first index past the end gives a null pointer.
    EXPECT_EQ(group_entry_name(0, 2), nullptr);
}

TEST_F(FileLayer, AtMostFourGroups) {
    std::string p = write_group("g.grp", {{"A.DAT", pattern(5, 1)}});
    // Loading the same file again is allowed, and each load takes a place of its own. The fifth is
    // refused with -1 and leaves the four in place.
    for (int i = 0; i < 4; i++) ASSERT_GE(load_group_file(p.c_str()), 0);
    EXPECT_EQ(load_group_file(p.c_str()), -1);
    EXPECT_EQ(groupcount, 4);
}

TEST_F(FileLayer, ClosingGroupsLeavesOpenEntriesReadingNothing) {
    ASSERT_GE(load_group_file(write_group("g.grp", {{"A.DAT", pattern(5, 1)}}).c_str()), 0);
    int s = file_open("A.DAT", 0);
    close_group_files();
    EXPECT_EQ(groupcount, 0);
    uint8_t b[5];
    EXPECT_EQ(file_read(s, b, 5), 0);
    EXPECT_EQ(file_open("A.DAT", 0), -1);
    // A new group in the same place does not revive the old slot.
    ASSERT_GE(load_group_file(write_group("h.grp", {{"B.DAT", pattern(5, 1)}}).c_str()), 0);
    // The new group has the same index, and its first entry has the same size and bytes as the old
    // one. A slot that remembered only those numbers would read 5 bytes here.
    EXPECT_EQ(file_read(s, b, 5), 0);
    file_close(s);
}

TEST_F(FileLayer, SixtyFifthOpenFileIsFatal) {
    ASSERT_GE(load_group_file(write_group("g.grp", {{"A.DAT", pattern(5, 1)}}).c_str()), 0);
    std::vector<int> slots;
    for (int i = 0; i < MAXOPENFILES; i++) slots.push_back(file_open("A.DAT", 0));
    EXPECT_EQ(slots.front(), MAXOPENFILES - 1);   // the highest free slot first
    EXPECT_EQ(slots.back(), 0);
    // With the table full, this is the only free slot, so the next open must return 17. That fills
    // the table again for the death test, which runs its open in a child process.
    file_close(17);
    EXPECT_EQ(file_open("A.DAT", 0), 17);
    EXPECT_EXIT(file_open("A.DAT", 0), ::testing::ExitedWithCode(1), "Too Many files open!");
}

TEST_F(FileLayer, GameFolderFirstAndTheAccessLog) {
    fs::create_directories(dir / "mod");
    ASSERT_TRUE(write_file_bytes((dir / "mod" / "USER.MAP").string(), pattern(7, 1)));
    ASSERT_TRUE(write_file_bytes((dir / "user.map").string(), pattern(8, 2)));
    // Both folders hold a map of this name, with 7 and 8 bytes, so the contents show which one was
    // opened.
    snprintf(gamedir, sizeof gamedir, "%s", (dir / "mod").c_str());
    debugfileaccess = 1;
    logged.clear();
    int s = open_game_file("user.map", 0);
    ASSERT_GE(s, 0);
    EXPECT_EQ(read_all(s), pattern(7, 1));
    // The log gives the path as it is spelled on disk, USER.MAP, and not as it was asked for. The
    // text stops before the clock value, which is not fixed here.
    EXPECT_NE(logged.find("FILE ACCESS: [read] File: (" + (dir / "mod" / "USER.MAP").string() + ") Result: " +
                          std::to_string(s) + ", clock: "),
              std::string::npos)
        << logged;
    file_close(s);
    // An empty game folder turns that first look-up off, and the map in the working directory is
    // found instead.
    gamedir[0] = 0;
    s = open_game_file("user.map", 0);
    EXPECT_EQ(read_all(s), pattern(8, 2));
}
