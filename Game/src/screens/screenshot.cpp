// Screenshots (name, folder, exclusive creation, the BMP through SDL) and the
// locked-resources debug list. Player names come from peers: only letters,
// digits and " _().-" reach the file name.
#include "screens/screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "SDL.h"
#include "cache1d.h"
#include "hud/hud_hooks.h"
#include "hud/hud_messages.h"
#include "net/netgame.h"
#include "player/player.h"
#include "render/screen.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "sim/waiting_calls.h"
#include "sound/soundglue.h"

// Saving runs as one chain: take the time, build the name, create the folder, open the file
// exclusively, write the surface and show the outcome as a quote. The descriptor passes to
// write_bmp, which closes it on success and failure alike, so the caller only removes the file.
// The locked-resources list is independent of this and just reads the cache and sound locks.
time_t (*screenshotclock)() = nullptr;

namespace {
constexpr const char* SHOTFOLDER = "screenshots";

// The path separator is not in the set, so a player called "a/b" becomes "a_b" and the name stays
// a single path component.
bool safe_char(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' || c == '_' ||
           c == '(' || c == ')' || c == '.' || c == '-';
}

// Appends text to out (size bytes), each unsafe character as '_'.
void append_safe(char* out, size_t size, const char* text) {
    // out must already hold a terminated string; n + 1 < size keeps one byte for the new
    // terminator, so long text is cut.
    size_t n = strlen(out);
    for (const char* p = text; *p && n + 1 < size; p++) out[n++] = safe_char((unsigned char)*p) ? *p : '_';
    out[n] = 0;
}

void show_result(const char* text) {
    snprintf(quotetexts[QUOTE_SCREENSHOT], sizeof quotetexts[QUOTE_SCREENSHOT], "%s", text);
    player_set_quote(QUOTE_SCREENSHOT, hud_viewed_player(), 1);
}

// Writes the screen surface as a BMP into the new file `fd` (closed here).
bool write_bmp(int fd) {
    // Once fdopen succeeds the stream owns the descriptor, so later exits close f and not fd.
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        return false;
    }
    if (!screensurface) {
        fclose(f);
        return false;
    }
    SDL_RWops* rw = SDL_RWFromFP(f, 1);   // closes the file with the stream
    if (!rw) {
        fclose(f);
        return false;
    }
    return SDL_SaveBMP_RW(screensurface, rw, 1) == 0;
}
}  // namespace

void screenshot_file_name(const struct tm& when, char* out, size_t size) {
    // tm_mon counts from 0 and tm_year from 1900, hence the additions: month 0 prints as 01.
    snprintf(out, size, "xVask(v%d.%d) %.4d.%.2d.%.2d %.2dh%.2dm%.2ds", 19, 8, when.tm_year + 1900, when.tm_mon + 1,
             when.tm_mday, when.tm_hour, when.tm_min, when.tm_sec);
    if (gameoptions.gameplayercount > 1) {
        char players[1024] = " [";
        int guard = 0;
        // guard bounds the walk even if the player links form a loop.
        for (int32_t p = hud_first_player(); p >= 0 && guard < MAXPLAYERS; p = hud_next_player(p), guard++) {
            append_safe(players, sizeof players, playernames[p][0] ? playernames[p] : "NoName");
            if (gameoptions.matchmodesel == 1) {
                append_safe(players, sizeof players, " vs ");
            } else {
                char count[32];
                // 7 frags and 2 suicides print as "(5) vs ".
                snprintf(count, sizeof count, "(%d) vs ", (int)playertab[p].frags - playertab[p].suicides);
                append_safe(players, sizeof players, count);
            }
        }
        const size_t n = strlen(players);
        // Drops the separator after the last player: " [Ann vs Bob vs " has 16 characters and is
        // cut at 12. With no player listed the length is 2 and nothing is cut.
        if (n >= 4 + 2) players[n - 4] = 0;
        strncat(players, "]", sizeof players - strlen(players) - 1);
        strncat(out, players, size - strlen(out) - 1);
    }
    strncat(out, ".bmp", size - strlen(out) - 1);
}

bool screenshot_path(const struct tm& when, char* out, size_t size) {
    char name[1200];
    screenshot_file_name(when, name, sizeof name);
    char folder[512];
    int n = gamedir[0] ? snprintf(folder, sizeof folder, "%s/%s", gamedir, SHOTFOLDER)
                       : snprintf(folder, sizeof folder, "%s", SHOTFOLDER);
    if (n < 0 || (size_t)n >= sizeof folder) return false;
    // EEXIST is the usual case from the second screenshot on.
    if (mkdir(folder, 0755) != 0 && errno != EEXIST) return false;
    n = snprintf(out, size, "%s/%s", folder, name);
    // snprintf returns the length it needed, so a value of size or more means the path was cut.
    return n >= 0 && (size_t)n < size;
}

void save_screenshot_bmp() {
    const time_t now = screenshotclock ? screenshotclock() : time(nullptr);
    struct tm when {};
    localtime_r(&now, &when);
    char path[1800];
    // created exclusively: a name that is taken is never written over
    int fd = screenshot_path(when, path, sizeof path) ? open(path, O_WRONLY | O_CREAT | O_EXCL, 0644) : -1;
    // Also reached when the name is taken, as by a second shot within the same second.
    if (fd < 0) {
        show_result("CAN'T WRITE FILE!");
        return;
    }
    if (!write_bmp(fd)) {
        // Removes the partial file, which would otherwise keep its name occupied.
        unlink(path);
        show_result("CAN'T WRITE FILE!");
        return;
    }
    show_result("SCREEN SAVED");
    emit_sound_global(SOUND_SCREENSHOT);
}

void debug_draw_locked_resources() {
    char text[96];
    int32_t y = 0;
    for (int32_t i = 0; i < cacnum; i++) {
        const cacheobjectrec& c = cacheobjects[i];
        if (*c.lock < CACHELOCKFIXED) continue;
        snprintf(text, sizeof text, "Locked- %ld: Leng:%ld, Lock:%ld", (long)i, (long)c.length, (long)*c.lock);
        draw_tiny_text_direct(0, y, text);
        // Rows advance only for entries drawn, so skipped ones leave no gap.
        y += 6;
    }
    y += 6;
    for (int32_t r = 1; r <= 10; r++) {
        if (call_remote_sound_lock(r) <= 199) continue;
        snprintf(text, sizeof text, "RTS Locked %ld:", (long)r);
        draw_tiny_text_direct(0, y, text);
        y += 6;
    }
}
