// The console's lists and window: console_log's output list (capped), the
// input history, the typed line, the keys that edit, browse and scroll, and
// the drawing of the debug overlays and the drop-down window. Called by every
// module (the log), the frame overlays and demo playback (keys, drawing).
// The commands and the line executor are in console_cmds.cpp.
#include "shell/console.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SDL.h"
#include "config/config.h"
#include "engine_hooks.h"
#include "hud/hud_hooks.h"
#include "hud/hud_layers.h"
#include "hud/statusbar.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "render/screen.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "sim/waiting_calls.h"
#include "multivoc.h"
#include "timer.h"

// Keeps the console's text in two linked lists, one of logged lines and one of entered lines, and
// lets the player type, browse and scroll through them. console_log_text adds a line and drops the
// oldest once the list is over its cap. console_handle_keys takes one key a call, edits
// consoleinput and hands a finished line to enter_line, which runs it as a command or offers it to
// the chat. console_draw shows the output upwards from consolescroll and measures the page size
// that the scrolling keys use. The window's state is in consoleopen.
consolelinerec* consoleoutput = nullptr;
// The line shown at the bottom of the window. While it equals consoleoutput the window follows new
// lines; it is null when the output is empty.
consolelinerec* consolescroll = nullptr;
// One less than the rows console_draw last counted; still 0 before the first drawing.
int32_t consolepagelines = 0;
consolelinerec* consolehistory = nullptr;
// The entry being browsed, or null when the next Up should start from the newest.
consolelinerec* consolehistorypos = nullptr;
char consoleinput[CONSOLELINECHARS] = "";
int32_t consoleopen = 0;
int32_t cmdlisthint = 1;
char consolelastline[CONSOLEINPUTMAX + 1] = "";
int32_t transconsole = 1, debugjoystick = 0, debugsound = 0;

namespace {
// One list of line nodes with its oldest end and a count, so the cap frees
// the oldest line at once.
struct linelist {
    // Points at the public list head instead of copying it, so both stay the same variable.
    // Changing that head without going through these functions would leave oldest and count wrong.
    consolelinerec** newest;
    consolelinerec* oldest = nullptr;
    int count = 0;
};
linelist output{&consoleoutput};
linelist history{&consolehistory};

// A new node with the first 69 characters of `text` as the list's newest.
consolelinerec* push_line(linelist& l, const char* text) {
    auto* node = static_cast<consolelinerec*>(calloc(1, sizeof(consolelinerec)));
    // When memory runs out the list is left unchanged and the caller gets null.
    if (!node) return nullptr;
    memcpy(node->text, text, strnlen(text, CONSOLELINECHARS - 1));   // zeroed: ends in 0
    node->older = *l.newest;
    if (*l.newest) (*l.newest)->newer = node;
    *l.newest = node;
    if (!l.oldest) l.oldest = node;
    l.count++;
    return node;
}

// Frees the oldest node; `keep` (a pointer into the list) moves to the newer one.
void drop_oldest(linelist& l, consolelinerec** keep) {
    consolelinerec* old = l.oldest;
    if (!old) return;
    // Has to happen before the node is freed. The newer node may be null if this was the only one,
    // which leaves the pointer empty instead of dangling.
    if (keep && *keep == old) *keep = old->newer;
    l.oldest = old->newer;
    if (l.oldest) l.oldest->older = nullptr;
    else *l.newest = nullptr;
    free(old);
    l.count--;
}

// Reads each older link before its node is freed. Other pointers into the list are not touched, so
// callers must clear theirs.
void free_list(linelist& l) {
    while (*l.newest) {
        consolelinerec* older = (*l.newest)->older;
        free(*l.newest);
        *l.newest = older;
    }
    l.oldest = nullptr;
    l.count = 0;
}

constexpr uint8_t K_ESCAPE = 0x01, K_BACKSPACE = 0x0E, K_DELETE = 0x5F, K_ENTER = 0x1C, K_KPENTER = 0x68,
                  K_UP = 0x5A, K_DOWN = 0x6A, K_HOME = 0x61, K_END = 0x62, K_PGUP = 0x63, K_PGDN = 0x64,
                  K_LSHIFT = 0x2A, K_RSHIFT = 0x36;
// Keys that type nothing into the line: Tab, both Ctrl, both Shift, both Alt,
// Caps Lock, Num Lock, the key left of 1, Insert, Print Screen, Left, Right.
constexpr uint8_t ignoredkeys[] = {0x0F, 0x1D, 0x66, 0x2A, 0x36, 0x38, 0x65, 0x3A, 0x45, 0x29, 0x5E, 0x69, 0x6B, 0x6C, 0xFF};

playerrec& local_player() { return playertab[myconnectindex >= 0 && myconnectindex < MAXPLAYERS ? myconnectindex : 0]; }

// Shared by the console key and Escape, so both ways of closing restore the same things. The pause
// set on opening in a one-player game is lifted here.
void closing_steps() {
    if (gameoptions.gameplayercount > 1 && gameoptions.matchmode != 1) hud_draw_frag_bar();
    if (gameoptions.gameplayercount == 1) {
        gameoptions.gamepaused = 0;
        if (musictoggle) call_soundtrack_resume();
    }
}

void enter_line() {
    // The line is stored before it is run, and an empty one is stored as well.
    consolelinerec* node = push_line(history, consoleinput);
    if (node && history.count > MAXCONSOLELINES) drop_oldest(history, nullptr);
    consolehistorypos = nullptr;
    // A copy outlives this function, since consoleinput is emptied at its end.
    snprintf(consolelastline, sizeof consolelastline, "%s", consoleinput);
    if (consoleinput[0] == '/' || consoleinput[0] == '\\') {
        console_log("]%s\n", consoleinput);
        // A leading slash or backslash is dropped and the rest is run without first looking the
        // name up.
        console_execute_line(consoleinput + 1);
    } else if (consoleinput[0]) {
        char word[CONSOLENAMELEN];
        size_t n = strcspn(consoleinput, " ");
        // A longer first word is cut to fit the buffer with its terminator.
        if (n > CONSOLENAMELEN - 1) n = CONSOLENAMELEN - 1;
        memcpy(word, consoleinput, n);
        word[n] = 0;
        bool found = false;
        // The comparison ignores case because typed letters are stored as capitals.
        for (int i = 0; i < consolecmdcount && !found; i++) found = strcasecmp(word, consolecmds[i].name) == 0;
        if (found) {
            console_log("]%s\n", consoleinput);
            console_execute_line(consoleinput);
        } else {
            local_player().modebits |= MODE_TYPING;   // offered to the chat as a message
        }
    }
    consoleinput[0] = 0;
}

// A history entry replaces the typed line (typed lines hold at most 30 characters).
void copy_history_entry() {
    const size_t n = strnlen(consolehistorypos->text, CONSOLEINPUTMAX);
    memcpy(consoleinput, consolehistorypos->text, n);
    consoleinput[n] = 0;
}

// Stops at either end of the list instead of running off it, and does nothing when the output is
// empty.
void scroll_by(int32_t lines, bool older) {
    for (int32_t i = 0; i < lines && consolescroll; i++) {
        consolelinerec* next = older ? consolescroll->older : consolescroll->newer;
        if (!next) break;
        consolescroll = next;
    }
}

void draw_debug_overlays() {
    char text[80];
    if (debugjoystick) {
        draw_small_text_layered(2, 2, "Debug Joystick", 17, 0x1A);
        SDL_Joystick* stick = joystickhandle;
        for (int i = 0; i < 6; i++) {
            // A missing joystick or axis reads as 0, so the rows stay in place.
            const int32_t raw = stick && i < SDL_JoystickNumAxes(stick) ? SDL_JoystickGetAxis(stick, i) : 0;
            const int32_t dead = joyaxisdeadzones[i];
            // Shows the value after the dead zone: with a dead zone of 1000, a raw -500 gives 0,
            // while -2000 goes on to be scaled.
            const int32_t used = (raw < 0 ? -raw : raw) < dead ? 0 : scaled_axis(raw, joyaxisscales[i]);
            snprintf(text, sizeof text, "Joystick Axis%d: Raw: %d  Used:%d", i, (int)raw, (int)used);
            draw_small_text_layered(2, 12 + 8 * i, text, 23, 0x1A);
        }
        for (int i = 0; i < 32; i++) {
            const int pressed = stick && i < SDL_JoystickNumButtons(stick) ? SDL_JoystickGetButton(stick, i) : 0;
            snprintf(text, sizeof text, "Button%d: %d", i, pressed ? 1 : 0);
            // Two columns of sixteen: button 16 starts the second one at the height of button 0.
            if (i < 16) draw_small_text_layered(2, 60 + 8 * i, text, 23, 0x1A);
            else draw_small_text_layered(55, 60 + 8 * (i - 16), text, 23, 0x1A);
        }
        for (int i = 0; i < 6; i++) {
            // Shows -1 without a joystick, and 0 when the joystick has no such hat.
            const int hat = stick ? (i < SDL_JoystickNumHats(stick) ? SDL_JoystickGetHat(stick, i) : 0) : -1;
            snprintf(text, sizeof text, "Hat%d: %d", i, hat);
            draw_small_text_layered(110, 60 + 8 * i, text, 23, 0x1A);
        }
    }
    if (debugsound) {
        draw_small_text_layered(2, 2, "Debug Sound", 17, 0x1A);
        snprintf(text, sizeof text, "Active sounds: %d", (int)debugactivesounds);
        draw_small_text_layered(2, 10, text, 23, 0x1A);
        snprintf(text, sizeof text, "Allocate Calls: %d", (int)debugallocatecalls);
        draw_small_text_layered(2, 18, text, 23, 0x1A);
        snprintf(text, sizeof text, "Deallocate Calls: %d", (int)debugdeallocatecalls);
        draw_small_text_layered(2, 26, text, 23, 0x1A);
    }
}
}  // namespace

// ---- the log ----

void console_log_text(const char* text) {
    // Written and flushed first, so the text gets out even if no list node can be allocated.
    fputs(text, stdout);
    fflush(stdout);
    // Must be read before the push, which moves consoleoutput. Both are null in an empty list, so
    // the first line is followed too.
    bool follow = consolescroll == consoleoutput;
    if (!push_line(output, text)) return;   // the log line on standard output is enough
    if (follow) consolescroll = consoleoutput;
    // Passing consolescroll moves the window up to the next line if it was resting on the one
    // being freed.
    if (output.count > MAXCONSOLELINES) drop_oldest(output, &consolescroll);
}

void console_clear_output() {
    free_list(output);
    // The scroll position pointed into the freed list; null also matches the empty head, so the
    // window follows the next line logged.
    consolescroll = nullptr;
}

int console_output_count() { return output.count; }
int console_history_count() { return history.count; }

void console_free_history() {
    free_list(history);
    consolehistorypos = nullptr;
}

// ---- the window ----

int console_is_open() { return consoleopen; }

void console_handle_keys() {
    if (input_function_active(GF_CONSOLE)) {
        consoleopen = !consoleopen;
        if (gameoptions.screensize > 8) redrawborder = 1;
        // Clearing the function keeps one press from toggling the window again on the next call.
        input_clear_function(GF_CONSOLE);
        if (consoleopen) {
            // Only a one-player game pauses, and demo playback runs on behind the console.
            if (gameoptions.gameplayercount == 1) gameoptions.gamepaused = gameoptions.demomode ? 0 : 1;
        } else {
            closing_steps();
        }
        return;
    }
    if (!consoleopen) return;
    const uint8_t key = lastscancode;
    if (key == 0) return;
    const size_t len = strlen(consoleinput);
    switch (key) {
    case K_ESCAPE:
        // The first Escape empties a typed line and the next one closes the window.
        if (len) {
            consoleinput[0] = 0;
        } else {
            consoleopen = 0;
            if (gameoptions.screensize > 8) redrawborder = 1;
            // Released here so that code testing this key later does not act on the same press.
            keystate[K_ESCAPE] = 0;
            closing_steps();
        }
        break;
    case K_BACKSPACE:
    case K_DELETE:
        if (len) consoleinput[len - 1] = 0;
        break;
    case K_ENTER:
    case K_KPENTER:
        enter_line();
        break;
    case K_UP:
        // The first Up picks the newest entry and further ones go back, staying at the oldest.
        if (consolehistorypos) {
            if (consolehistorypos->older) consolehistorypos = consolehistorypos->older;
        } else {
            consolehistorypos = consolehistory;
        }
        if (consolehistorypos) copy_history_entry();
        break;
    case K_DOWN:
        // At the newest entry Down does nothing, so the text stays in the line.
        if (consolehistorypos && consolehistorypos->newer) {
            consolehistorypos = consolehistorypos->newer;
            copy_history_entry();
        }
        break;
    case K_HOME:
        // The oldest line becomes the bottom row, so the rows above it are empty.
        consolescroll = output.oldest;
        break;
    case K_END:
        consolescroll = consoleoutput;
        break;
    case K_PGUP:
    case K_PGDN: {
        const bool shift = keystate[K_LSHIFT] || keystate[K_RSHIFT];
        // With Shift the step is the full row count: 10 rows drawn give a page size of 9 and a
        // step of 10.
        scroll_by(shift ? consolepagelines + 1 : 1, key == K_PGUP);
        break;
    }
    default: {
        // Checked before a character is asked for, because these keys have none to give.
        if (memchr(ignoredkeys, key, sizeof ignoredkeys)) break;
        const uint8_t c = wait_for_key_ascii();
        // Only printable ASCII is accepted, and a full line ignores further characters.
        if (c >= 32 && c <= 126 && len < CONSOLEINPUTMAX) {
            consoleinput[len] = (char)(c >= 'a' && c <= 'z' ? c - 32 : c);
            consoleinput[len + 1] = 0;
        }
        break;
    }
    }
    // Marks the key as handled, so the next call returns early unless another one has arrived.
    lastscancode = 0;
}

void console_draw() {
    // Comes before the open test, so the overlays also show while the console is closed.
    draw_debug_overlays();
    if (!consoleopen) return;
    // Logged on the first drawing of the open window, before the rows are drawn, so it is already
    // among them.
    if (cmdlisthint) {
        console_log("Type '\\cmdlist' for console command list\n");
        cmdlisthint = 0;
    }
    const int32_t half = screenheight / 2;
    const uint32_t backflags = transconsole ? 0xD9 : 0xD8;
    // Tiles the background in steps of 128 over the upper half, clipped at its last row: a height
    // of 480 gives half = 240, tiles at 0 and 128, and a last row of 237.
    for (int32_t y = 0; y < half - 2; y += 128)
        for (int32_t x = 0; x < screenwidth; x += 128)
            show_screen_sprite(x << 16, y << 16, 65536, 0, TILE_CONSOLEBACK, 8, 0, backflags, 0, 0, screenwidth - 1,
                               half - 3);
    for (int32_t x = 0; x < screenwidth; x += 160)
        show_screen_sprite(x << 16, half << 16, 65536, 1536, TILE_CONSOLEEDGE, 24, 0, transconsole ? 0x19 : 0x18, 0, 0,
                           screenwidth - 1, screenheight - 1);

    // Rows up from design row 73 while they stay on the screen; a bound keeps
    // a degenerate layer mapping from looping.
    int32_t rows = 0;
    const consolelinerec* line = consolescroll;
    // Rows are counted even after the lines run out, so the page size depends on the screen and
    // not on how much was logged.
    for (int32_t y = 73; rows < 400 && hud_messages_y(y, 'C') >= 0; y -= 8, rows++) {
        if (line) {
            draw_big_text_layered(2, y, line->text, 0, 0xC01A);
            line = line->older;
        }
    }
    consolepagelines = rows - 1;

    draw_big_text_layered(2, 81, "]", 0, 0xC01A);
    // The returned position is where the cursor goes, right after the typed text.
    const int32_t end = draw_big_text_layered(11, 81, consoleinput, 0, 0xC01A);
    draw_big_text_layered(279, 89, "v19.8", 0, 0x801A);
    // Blinks by showing the cursor for 64 of every 128 clock counts.
    if (timerclock % 128 < 64) draw_big_text_layered(end, 81, "_", 0, 0xC01A);
}
