// Program entry's exits and helpers: the quit and fatal paths end with the
// right text and status and run the exit hook once; the console log keeps its
// lines; the file helpers refuse what they must.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine_hooks.h"
#include "shell/console.h"
#include "shell/grpsearch.h"
#include "shell/program.h"
#include "shell/wiring.h"

namespace fs = std::filesystem;

namespace {
// In the child of a death test: messages to standard error (where the test
// matches them) and no console to wait on.
void child_setup() {
    dup2(2, 1);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    wire_program_modules();
}
// Each death test runs in its own child process, so a child counts from 0 and the parent's copy
// stays 0.
int hookruns = 0;
// The child's memory is lost to the parent, so the count is printed to standard error, where the
// pattern can see it.
void count_hook() {
    hookruns++;
    fprintf(stderr, "hook ran %d\n", hookruns);
}
}  // namespace

TEST(ShellExit, QuitAndFatalEndWithTheirTextAndStatus) {
    // The text is a regular expression looked for anywhere in the output, which is why the star of
    // the file name is escaped. In the fatal rows the exit status is the code passed in. A
    // refusal's leading new line is dropped, so its message follows "for report:" directly.
    struct exitcase {
        const char* name;
        void (*run)();
        int status;
        const char* text;
    } const cases[] = {
        {"ordinary quit", [] { quit_program(" "); }, 0, "the project's issue tracker\nPress any key to continue"},
        {"quit with a message", [] { quit_program("Bye now"); }, 0, "\nBye now\nthe project's issue tracker\n"},
        {"quit for an error", [] { quit_program_error("Internal Map X not found!\n"); }, 1,
         "ERROR: Please copy that screen and visit the project's issue tracker for report:\nInternal Map X not "
         "found!\nPress any key"},
        {"a refusal's leading new line", [] { quit_program_error("\nNo player start in this map."); }, 1,
         "for report:\nNo player start in this map.\nPress any key"},
        {"fatal code 1", [] { fatal_error_exit(1, "Too Many files open!\n"); }, 1,
         "ERROR: Please copy that screen and visit the project's issue tracker for report:\nToo Many files open!\nPress any key"},
        {"fatal code 0", [] { fatal_error_exit(0, "Can't find %s\n", "vask3d*.grp"); }, 0,
         "the project's issue tracker\nCan't find vask3d\\*.grp\nPress any key"},
    };
    for (const exitcase& c : cases)
        EXPECT_EXIT(
            {
                child_setup();
                c.run();
            },
            testing::ExitedWithCode(c.status), c.text)
            << c.name;
}

TEST(ShellExit, ExitHookRunsOnceEvenWhenQuitIsReached) {
    // The hook has already run when quit_program is reached, which must still go on to its closing
    // prompt.
    EXPECT_EXIT(
        {
            child_setup();
            exithook = count_hook;
            run_exit_hook_once();
            quit_program(" ");
        },
        testing::ExitedWithCode(0), "hook ran 1\n(.|\n)*Press any key");
    // Here nothing has run the hook beforehand, so quit_program has to do it.
    EXPECT_EXIT(
        {
            child_setup();
            exithook = count_hook;
            quit_program(" ");
        },
        testing::ExitedWithCode(0), "hook ran 1");
}

TEST(ShellFiles, AccessAndChunkedReads) {
    fs::path dir = fs::temp_directory_path() / ("vask_shell_files_" + std::to_string(getpid()));
    fs::create_directories(dir);
    fs::path f = dir / "data.bin";
    {
        std::ofstream out(f, std::ios::binary);
        // Each byte is its position times 7, cut to eight bits: byte 997 holds 6979 & 255 = 67.
        for (int i = 0; i < 70000; i++) out.put(char(i * 7));
    }
    EXPECT_TRUE(file_is_accessible(f.c_str()));
    EXPECT_FALSE(file_is_accessible((dir / "missing").c_str()));
    // a path that does not fit is refused rather than cut
    std::string longpath = dir.string() + "/" + std::string(300, 'a');
    EXPECT_FALSE(file_is_accessible(longpath.c_str()));

    std::vector<uint8_t> buf(70000);
    int fd = open(f.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    read_file_in_chunks(fd, buf.data(), buf.size());   // three pieces: 32768, 32768, 4464
    close(fd);
    for (int i = 0; i < 70000; i += 997) ASSERT_EQ(buf[i], uint8_t(i * 7));

    std::string path = f.string();
    // The file has 70000 bytes and 80000 are asked for. After two pieces of 32768 the last request
    // is for 14464 bytes, of which 4464 exist; the short read ends the program, and the message
    // names the size requested.
    EXPECT_EXIT(
        {
            child_setup();
            int h = open(path.c_str(), O_RDONLY);
            std::vector<uint8_t> big(80000);
            read_file_in_chunks(h, big.data(), big.size());
        },
        testing::ExitedWithCode(1), "File read failure reading 14464 bytes");
    // The child above opens the file again, so the folder goes only after it has ended.
    fs::remove_all(dir);
}

TEST(ShellConsole, LogKeepsLinesOfSixtyNineCharactersAndFollowsNewOutput) {
    console_clear_output();
    console_log_text("first line\n");
    std::string longline(100, 'x');
    console_log_text(longline.c_str());
    ASSERT_EQ(console_output_count(), 2);
    // consoleoutput is the newest line and older leads back through the earlier ones. The 100
    // characters are cut to 69, while a new line at the end of a short text is kept.
    EXPECT_EQ(strlen(consoleoutput->text), 69u);
    EXPECT_STREQ(consoleoutput->older->text, "first line\n");
    EXPECT_EQ(consolescroll, consoleoutput);   // the view follows new output
    consolescroll = consoleoutput->older;      // scrolled back: stays put
    console_log_text("third\n");
    EXPECT_STREQ(consolescroll->text, "first line\n");
    // Clearing must reset the view as well, since consolescroll still points at one of the lines
    // being removed.
    console_clear_output();
    EXPECT_EQ(consoleoutput, nullptr);
    EXPECT_EQ(consolescroll, nullptr);
}

TEST(ShellGroups, EditionNamesByCrc) {
    // The names are padded with blanks at the end, and the comparison includes them.
    EXPECT_STREQ(grp_edition_name(0xBBC9CE44u), "Vask Torvo 3D Full Version v1.3D          ");
    EXPECT_STREQ(grp_edition_name(0xFD3DCFF1u), "Vask Torvo 3D v1.5 - Vireon Edition       ");
    // A checksum that is not in the table, 0 included, gets the fallback name instead of a null
    // pointer.
    EXPECT_STREQ(grp_edition_name(0x12345678u), "HACK/UNKNOWN  ");
    EXPECT_STREQ(grp_edition_name(0), "HACK/UNKNOWN  ");
    EXPECT_EQ(grp_edition_index(DEMOGRPCRC), 4);
}
