// The line editor from typed keys: characters upper-cased up to the limit,
// Backspace, both Enter keys and Escape, and a length left past the text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/shell/shell_keys.h"
#include "shell/textentry.h"

using namespace shellkeys;

namespace {
struct editor {
    char line[8] = "";
    int32_t limit = 5;
    int16_t last = 0;
    void key(int sym, unsigned mod = 0) {
        press(sym, [&] { last = text_entry_line(100, line, limit, 0); }, mod);
    }
};
}  // namespace

TEST(TextEntry, TypedKeysEditTheLine) {
    start_display();
    struct row {
        const char* what;
        std::vector<int> keys;
        const char* line;
        int16_t result;
    } const rows[] = {
        {"letters upper-cased", {SDLK_a, SDLK_b, SDLK_1}, "AB1", 0},
        {"backspace removes the last", {SDLK_a, SDLK_b, SDLK_BACKSPACE}, "A", 0},
        {"backspace on nothing", {SDLK_BACKSPACE, SDLK_x}, "X", 0},
        {"limit holds", {SDLK_a, SDLK_b, SDLK_c, SDLK_d, SDLK_e, SDLK_f, SDLK_g}, "ABCDE", 0},
        {"space and punctuation", {SDLK_h, SDLK_SPACE, SDLK_PERIOD}, "H .", 0},
        {"keys without a character", {SDLK_F5, SDLK_LEFT, SDLK_q}, "Q", 0},
        {"enter finishes", {SDLK_o, SDLK_k, SDLK_RETURN}, "OK", 1},
        {"keypad enter finishes", {SDLK_o, SDLK_KP_ENTER}, "O", 1},
        {"escape abandons", {SDLK_n, SDLK_ESCAPE}, "N", -1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        clear_keys();
        typedlength = 0;
        editor e;
        for (int k : r.keys) e.key(k);
        EXPECT_STREQ(e.line, r.line);
        EXPECT_EQ(e.last, r.result);
        EXPECT_EQ(typedlength, (int16_t)strlen(r.line));
    }
}

TEST(TextEntry, ShiftedKeysAndTheCallersLength) {
    start_display();
    clear_keys();
    editor e;
    strcpy(e.line, "AB");
    typedlength = 40;   // past the text: the editor goes on from its end
    e.key(SDLK_1, KMOD_LSHIFT);
    EXPECT_STREQ(e.line, "AB1");   // the shift key itself was not held in the key states
    push_key(SDLK_LSHIFT, true);
    e.key(SDLK_2);
    push_key(SDLK_LSHIFT, false);
    pump_sdl_events();
    EXPECT_STREQ(e.line, "AB1@");
    // nothing typed this frame: still typing, nothing changes
    EXPECT_EQ(text_entry_line(100, e.line, e.limit, TEXTENTRY_NODRAW), 0);
    EXPECT_EQ(text_entry_line(100, e.line, e.limit, TEXTENTRY_PASSWORD), 0);
    EXPECT_STREQ(e.line, "AB1@");
}
