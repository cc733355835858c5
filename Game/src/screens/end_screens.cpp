// The end screens: sound shutdown and fades, the four episode endings, the
// multiplayer totals and the single-player statistics with their closing
// picture. Called by the frame loop at a level's end and by quitting or a new
// game with totals only. Every wait ends at a key or a time-out and sleeps.
#include "screens/end_screens.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "config/config.h"
#include "fx_man.h"
#include "hud/hud_hooks.h"
#include "hud/hud_layers.h"
#include "hud/overlays.h"
#include "hud/statusbar.h"
#include "multivoc.h"
#include "net/mmulti.h"
#include "net/netgame.h"
#include "platform/platform.h"
#include "player/player.h"
#include "render/render.h"
#include "render/screen.h"
#include "screens/cutscene.h"
#include "screens/screen_wait.h"
#include "screens/screenshot.h"
#include "script/script_data.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "shell/program.h"
#include "sim/newgame.h"
#include "sim/pending.h"
#include "sim/waiting_calls.h"
#include "sound/soundglue.h"
#include "timer.h"

// Runs the screens between a finished or abandoned level and what follows.
// show_episode_end_and_level_stats darkens the screen, then picks an episode ending, the
// multiplayer totals and the level statistics from its argument and the game options. Most screens
// are drawn while the palette is faded to black and appear through a fade-in, so the order of
// fade, draw and finish_frame matters. The screens share timerclock and set it freely as their own
// clock, which is why the entry function sets the tic pacing again at the end. Key flags are
// shared too and are cleared between steps.
void (*endscreens_send_text)(const char* text) = send_text_to_peers;
int (*endscreens_random)() = std::rand;

namespace {
constexpr uint32_t PICTURE_TOPLEFT = 0xDA;   // design space over the whole screen, top-left, opaque
constexpr uint32_t PICTURE_FULL = 0x5A;
constexpr uint32_t PICTURE_CENTRED = 0x0A;
constexpr uint32_t SMALLTEXT_FLAGS = 0x9A;
// 3600 ticks, 30 seconds at 120 ticks a second, so a sound that never reports its end cannot hold
// up the ending.
constexpr int32_t SOUNDWAITTICKS = 120 * 30;   // longest wait for one sound of a chain

// Looked up again on every call, so it follows hud_local_player() and holds no stale reference.
playerrec& local() { return playertab[hud_local_player()]; }

void fade(int32_t amount) { fade_palette_toward_color(0, 0, 0, amount); }

// Fade steps from `from` toward `to` by `step`, each shown for `ticks`.
void fade_steps(int32_t from, int32_t to, int32_t step, int32_t ticks = 1) {
    // The end value is included when the steps land on it: 63 to 0 by -7 gives ten fades, 63, 56,
    // ..., 0. The sign of `step` picks the comparison, so it must match the direction and must not
    // be zero, which would loop forever when from >= to.
    for (int32_t a = from; step > 0 ? a <= to : a >= to; a += step) {
        fade(a);
        poll_timer();
        // The result is ignored: a key press does not cancel the remaining steps, so a fade always
        // reaches its last value.
        screen_wait_until(timerclock + ticks);
    }
}
void fade_out_ten() { fade_steps(0, 63, 7, 2); }   // 0, 7, ..., 63
void fade_out_64() { fade_steps(0, 63, 1); }
void fade_in_64(int32_t last) { fade_steps(63, last, -1); }

// Takes whole design units and shifts them to 16.16 fixed point; 65536 is a scale of 1.0 in the
// same format. The clip rectangle is the whole screen, whatever view window is set.
void picture(int32_t x, int32_t y, int16_t tile, int32_t shade, uint32_t flags) {
    show_screen_sprite(x << 16, y << 16, 65536, 0, tile, shade, 0, flags, 0, 0, screenwidth - 1, screenheight - 1);
}

void whole_screen_view() { set_view_window(0, 0, screenwidth - 1, screenheight - 1); }

void stop_voices() {
    if (MV_StopAllVoices() != MV_Ok) fxerror = FX_MultiVocError;
}

// Voices stop before the locks are dropped, so none is still playing a sample that the cache is
// then free to discard.
void stop_voices_and_unlock() {
    stop_voices();
    unlock_sound_cache();
}

bool music_on() { return musictoggle && musicdevice != FXDEVICE_NOSOUND; }

// Clears the keys first, so the press that ended the previous step does not end this wait at once.
// The wait is bounded by screenkeytimeout.
void wait_key() {
    clear_key_states();
    screen_wait_for_key(screenkeytimeout);
}

// While a sound of the chain is playing (its sample locked in use).
bool sound_playing(int32_t sound) {
    // Ended voices are processed before the question is asked; otherwise a finished sound could
    // still count as in use and the chain would wait for its time-out.
    process_ended_sound_voices();
    return sound_sample_in_use(sound);
}

// ---- episode 1 ----
struct timedpicture {
    // A row is due while start < time <= end, so remainder 0 matches no row. Times are ticks
    // within the table's cycle, 390 for the first table and 120 for the second; a tile of -1 draws
    // nothing.
    int16_t start, end, tile, x, y;
};
constexpr timedpicture ep1tablea[] = {{0, 120, 3263, 86, 59},   {220, 260, 3264, 86, 59}, {260, 290, 3265, 86, 59},
                                      {290, 320, 3266, 86, 59}, {320, 350, 3267, 86, 59}, {350, 380, 3268, 86, 59}};
constexpr timedpicture ep1tableb[] = {{0, 30, 3261, 176, 59}, {30, 60, 3262, 176, 59}, {60, 90, 3261, 176, 59},
                                      {90, 120, -1, 0, 0}};
// The drawing loops use 6 and 4 as literal row counts, so a row added to a table must be added
// there as well.
static_assert(sizeof ep1tablea / sizeof ep1tablea[0] == 6 && sizeof ep1tableb / sizeof ep1tableb[0] == 4);

// Expects the palette to be dark already: the picture is drawn and shown under the fade and
// becomes visible only as the fade runs from 63 down to 1. It leaves the screen dark again after
// the key or time-out.
void final_picture(int16_t tile) {
    poll_and_clear_keys();
    local().palptr = PALPTR_BASE;
    picture(0, 0, tile, 0, PICTURE_FULL);
    finish_frame();
    fade_in_64(1);
    wait_key();
    fade_out_64();
}

// With the parental lock set, the animated part is skipped and only the final picture is shown. In
// the animated part `state` makes each sound step play once: 0 to 1 with sound 230, 1 to 2 with
// 109 and 69, 2 to 3 with 56. A step fires only from the state before it, so the order holds even
// when frames are slow.
void episode1_ending() {
    if (!gameoptions.parentallock) {
        clear_view_window();
        picture(0, 50, ENDTILE_EP1BACKDROP, 0, PICTURE_TOPLEFT);
        finish_frame();
        local().palptr = PALPTR_END;
        fade_in_64(0);
        clear_key_states();
        // The picture times below are absolute tick values, so the clock has to start from zero
        // here.
        timerclock = 0;
        int32_t state = 0;
        const int32_t start = 0;
        while (!anykeyflag) {
            clear_view_window();
            picture(0, 50, ENDTILE_EP1BACKDROP, 0, PICTURE_TOPLEFT);
            const int32_t t = timerclock;
            // One pass of the first table. At t = 651 the remainder is 261, which falls in row 2
            // (260 to 290): tile 3265 is drawn and, in state 1, sounds 109 and 69 start.
            if (t > 390 && t < 780) {
                for (int r = 0; r < 6; r++) {
                    const timedpicture& row = ep1tablea[r];
                    if (row.start < t % 390 && t % 390 <= row.end) {
                        picture(row.x, row.y, row.tile, 0, PICTURE_TOPLEFT);
                        if (r == 2 && state == 1) {
                            emit_sound_global(109);
                            emit_sound_global(69);
                            state = 2;
                        }
                    }
                }
            }
            // The second table repeats every 120 ticks before 450 and again from 750 on; between
            // them only the first table draws. Its row 1 is first due at t = 31, which starts
            // sound 230. From 750 on, tile 3268 stays up until the loop ends.
            if (t < 450 || t >= 750) {
                if (t >= 750) {
                    picture(86, 59, 3268, 0, PICTURE_TOPLEFT);
                    if (state == 2) {
                        emit_sound_global(56);
                        state = 3;
                    }
                }
                for (int r = 0; r < 4; r++) {
                    const timedpicture& row = ep1tableb[r];
                    if (row.start < t % 120 && t % 120 <= row.end) {
                        if (row.tile >= 0) picture(row.x, row.y, row.tile, 0, PICTURE_TOPLEFT);
                        if (r == 1 && state == 0) {
                            emit_sound_global(230);
                            state = 1;
                        }
                    }
                }
            }
            // Game packets are still received while this loop keeps the frame loop from running.
            net_receive_game_packets();
            finish_frame();
            pump_sdl_events();
            poll_timer();
            // Ends the loop at the time-out, and also if the clock ever falls below its start.
            if (timerclock - start >= screenkeytimeout || timerclock < start) break;
            plat_sleep_ms(1);
        }
        fade_out_64();
    }
    final_picture(ENDTILE_EP1FINAL);
    call_soundtrack_halt();
    stop_voices_and_unlock();
}

// Leaves sound 14 playing under the fade and the final picture; the voices are stopped by
// show_episode_end_and_level_stats after the ending returns.
void episode2_ending() {
    call_soundtrack_halt();
    clear_view_window();
    if (!gameoptions.parentallock) {
        play_cutscene_anm("cineov2.anm", 1);
        clear_key_states();
        clear_view_window();
    }
    emit_sound_global(14);
    fade_out_64();
    final_picture(ENDTILE_EP2FINAL);
}

// The parental lock skips the first animation and the sound chain, but the "TWNLOGO.ANM" animation
// plays either way. The "VASKTEAM.ANM" part follows only when there is no fourth episode.
void episode3_ending() {
    call_soundtrack_halt();
    clear_view_window();
    if (!gameoptions.parentallock) {
        fade_in_64(0);
        play_cutscene_anm("cineov3.anm", 2);
        clear_key_states();
        poll_timer();
        screen_wait_until(timerclock + 200);
        clear_view_window();
        stop_voices_and_unlock();
    }
    play_cutscene_anm("TWNLOGO.ANM", 3);
    bool skipped = false;
    // A key still flagged after the animation suppresses the sound chain but leaves `skipped`
    // false, so the wait for a key below still happens. Only an interruption inside the chain
    // skips that wait too.
    if (!gameoptions.parentallock && !anykeyflag) {
        for (int32_t s = 289; s <= 293 && !skipped; s++) {
            emit_sound_global(s);
            // Each sound from 289 to 293 is waited for before the next starts, so they play one
            // after another instead of together.
            if (screen_wait_while(sound_playing, s, SOUNDWAITTICKS) || anykeyflag) skipped = true;
        }
    }
    if (!skipped) {
        timerclock = 0;
        wait_key();
    }
    if (!call_fourth_episode_exists()) {
        FX_HaltAllVoices();
        unlock_sound_cache();
        emit_sound_global(288);
        clear_view_window();
        play_cutscene_anm("VASKTEAM.ANM", 4);
        wait_key();
    }
    stop_voices_and_unlock();
    clear_key_states();
    clear_view_window();
}

void episode4_ending() {
    whole_screen_view();
    call_soundtrack_halt();
    clear_view_window();
    if (!gameoptions.parentallock) {
        clear_key_states();
        play_cutscene_anm("vol4e1.anm", 8);
        clear_view_window();
        play_cutscene_anm("vol4e2.anm", 10);
        clear_view_window();
        play_cutscene_anm("vol4e3.anm", 11);
        clear_view_window();
    }
    FX_HaltAllVoices();
    unlock_sound_cache();
    emit_sound_global(288);
    clear_key_states();
    local().palptr = PALPTR_BASE;
    // Full fade before the text is drawn, so the lines are built in the dark and appear through
    // the fade-in below.
    fade(63);
    clear_view_window();
    static const struct {
        int16_t y;
        const char* text;
    } lines[] = {{60, "THANKS TO ALL OUR"},
                 {76, "FANS FOR GIVING"},
                 {92, "US BIG HEADS."},
                 {118, "LOOK FOR A VASK TORVO 3D"},
                 {134, "SEQUEL SOON."}};
    for (const auto& l : lines) draw_menu_text(160, l.y, 0, l.text);
    finish_frame();
    // Stops at 3, not 0: 21 steps from 63. The fade-out after the key starts from 0 and takes 22
    // steps to 63.
    fade_steps(63, 3, -3);
    wait_key();
    fade_steps(0, 63, 3);
    clear_view_window();
    play_cutscene_anm("VASKTEAM.ANM", 4);
    wait_key();
    clear_view_window();
    fade(63);
    stop_voices_and_unlock();
    clear_key_states();
}

// Waits for a key on a finished screen; F12 saves a screenshot and the wait goes on.
void wait_key_with_screenshots() {
    clear_key_states();
    poll_timer();
    const int32_t start = timerclock;
    for (;;) {
        // The time left is measured from the first start, so screenshots do not extend the total
        // wait.
        const int32_t left = screenkeytimeout - (timerclock - start);
        if (left <= 0 || !screen_wait_for_key(left)) return;
        if (!keystate[SCANCODE_F12]) return;
        keystate[SCANCODE_F12] = 0;
        save_screenshot_bmp();
        // Without this the flags left by the F12 press would end the next wait immediately.
        clear_key_states();
        poll_timer();
    }
}

const char* played_level_name() {
    const int32_t i = played_level_index();
    return i >= 0 ? levelnames[i] : "";
}
}  // namespace

// levelentered counts from 1, so volume 1 with levelentered 3 gives LEVELSPERVOLUME + 2. The range
// checks make -1 the answer for anything outside the level tables; callers must test for it before
// indexing.
int32_t played_level_index() {
    const int32_t v = gameoptions.gamevolume, l = gameoptions.levelentered - 1;
    if (v < 0 || v >= MAXVOLUMES || l < 0 || l >= LEVELSPERVOLUME) return -1;
    return v * LEVELSPERVOLUME + l;
}

void show_episode_ending(int32_t episode) {
    switch (episode) {
    case 0: episode1_ending(); break;
    case 1: episode2_ending(); break;
    case 2: episode3_ending(); break;
    case 3: episode4_ending(); break;
    default: break;
    }
}

// Player numbers go out counted from 1: i = 0, j = 2, frags = 5 gives "stats 1 killed 3 5" and a
// newline.
void format_totals_peer_text(int32_t i, int32_t j, int32_t frags, char* out, size_t size) {
    snprintf(out, size, "stats %ld killed %ld %ld\n", (long)(i + 1), (long)(j + 1), (long)frags);
}

// Rows are killers and columns are victims; the diagonal cell shows the player's suicides instead
// of a fragtable entry. The page is drawn completely before its fade-in, so the caller must have
// darkened the palette.
void show_multiplayer_totals() {
    if (music_on()) emit_sound_global(249);
    picture(0, 0, TOTALSTILE_BACKDROP, 16, PICTURE_FULL);
    picture(160, 34, TOTALSTILE_TITLE, 0, PICTURE_CENTRED);
    picture(260, 36, TOTALSTILE_LOGO, 0, PICTURE_CENTRED);
    draw_big_text(160, 60, "MULTIPLAYER TOTALS", 0, 0);
    draw_big_text(160, 68, played_level_name(), 0, 0);
    draw_big_text(160, 165, "PRESS ANY KEY TO CONTINUE", 0, 0);

    // Clamped because the count indexes the per-player tables. The layout limits it as well:
    // columns are 23 apart from x = 92, so a tenth would stand at 299, past the totals at 285.
    const int32_t n = startplayercount > MAXPLAYERS ? MAXPLAYERS : startplayercount;
    char text[64];
    draw_small_text_shaded(23, 80, "   NAME                                           KILLS", 0, 8, SMALLTEXT_FLAGS);
    for (int32_t j = 0; j < n; j++) {
        snprintf(text, sizeof text, "%-4ld", (long)(j + 1));
        draw_small_text_shaded(92 + 23 * j, 80, text, 0, 3, SMALLTEXT_FLAGS);
    }
    // Only the first player's machine sends, so the peers get one set of texts: one for each cell,
    // 16 with four players.
    const bool sender = hud_local_player() == hud_first_player();
    for (int32_t i = 0; i < n; i++) {
        const int32_t y = 90 + 7 * i;
        const playerrec& pi = playertab[i];
        snprintf(text, sizeof text, "%ld", (long)(i + 1));
        draw_small_text_shaded(30, y, text, 0, 0, SMALLTEXT_FLAGS);
        draw_small_text_shaded(38, y, playernames[i], 0, pi.playerpal, SMALLTEXT_FLAGS);
        int32_t total = 0;
        for (int32_t j = 0; j < n; j++) {
            const int32_t v = i == j ? pi.suicides : fragtable[i][j];
            if (i != j) total += fragtable[i][j];
            snprintf(text, sizeof text, "%-4ld", (long)v);
            draw_small_text_shaded(92 + 23 * j, y, text, 0, i == j ? 2 : 0, SMALLTEXT_FLAGS);
            if (sender) {
                format_totals_peer_text(i, j, fragtable[i][j], text, sizeof text);
                endscreens_send_text(text);
            }
        }
        // Suicides count against the row: 5 and 3 kills of others with 2 suicides show 6.
        snprintf(text, sizeof text, "%-4ld", (long)(total - pi.suicides));
        draw_small_text_shaded(285, y, text, 0, 2, SMALLTEXT_FLAGS);
    }
    draw_small_text_shaded(45, 152, "DEATHS", 0, 8, SMALLTEXT_FLAGS);
    for (int32_t j = 0; j < n; j++) {
        // Deaths are the player's own suicides plus the whole fragtable column, meaning everyone's
        // kills of that player.
        int32_t deaths = playertab[j].suicides;
        for (int32_t i = 0; i < n; i++) deaths += fragtable[i][j];
        snprintf(text, sizeof text, "%-4ld", (long)deaths);
        draw_small_text_shaded(92 + 23 * j, 152, text, 0, 2, SMALLTEXT_FLAGS);
    }
    finish_frame();
    fade_steps(63, 0, -7, 2);
    wait_key_with_screenshots();
}

// One minute is 1800 tics and becomes 1560 units. The product is taken in 64 bits because tics *
// 26 would overflow 32 bits above about 82.5 million tics.
int32_t level_time_in_par_units(int32_t tics) {
    // the game runs 30 tics a second; par and designer times count 26 a second
    return (int32_t)((int64_t)tics * 26 / 30);
}

// 1560 units make a minute and 26 a second: 3926 gives 2 minutes and 31 seconds, "02:31". Minutes
// wrap at 60, so a full hour shows "00:00"; negative values show as zero.
void format_level_time(int32_t v, char* out, size_t size) {
    if (v < 0) v = 0;
    snprintf(out, size, "%02ld:%02ld", (long)((v / 1560) % 60), (long)((v / 26) % 60));
}

// The rows depend on t alone and are rebuilt on each call; `state` only makes each sound start
// once. The steps are separate ifs in rising order, so a jump from state 0 straight to t = 780
// passes through all of them in one call, returning all 14 items and four sounds and leaving state
// 6. Thresholds must stay in that order, as each step needs the state set by the one before.
int32_t statistics_rows(int32_t t, int32_t* state, statsitem* items, int32_t* sounds, int32_t* soundcount) {
    int32_t n = 0;
    *soundcount = 0;
    auto add = [&](int32_t x, int32_t y, const char* text) {
        if (n >= STATSITEMS) return;
        items[n].x = (int16_t)x;
        items[n].y = (int16_t)y;
        snprintf(items[n].text, sizeof items[n].text, "%s", text);
        n++;
    };
    auto sound = [&](int32_t s) {
        if (*soundcount < 6) sounds[(*soundcount)++] = s;
    };
    const playerrec& p = local();
    const int32_t level = played_level_index();
    char text[32];
    if (t > 180) {
        add(10, 68, "Your Time:");
        add(10, 78, "Par time:");
        add(10, 87, "Tarnwell' Time:");
        if (*state < 1) *state = 1;
    }
    if (t > 240) {
        format_level_time(level_time_in_par_units(p.leveltime), text, sizeof text);
        add(151, 69, text);
        format_level_time(level >= 0 ? levelpartimes[level] : 0, text, sizeof text);
        add(151, 78, text);
        format_level_time(level >= 0 ? leveldesignertimes[level] : 0, text, sizeof text);
        add(151, 87, text);
        if (*state == 1) {
            sound(14);
            *state = 2;
        }
    }
    if (t > 360) {
        add(10, 103, "Enemies Killed:");
        add(10, 112, "Enemies Left:");
        if (*state == 2) {
            sound(244);
            *state = 3;
        }
    }
    if (t > 420) {
        snprintf(text, sizeof text, "%-3ld", (long)p.kills);
        add(150, 102, text);
        if (gameoptions.skill > 3) {
            add(150, 112, "N/A");
        } else {
            // Held at zero, since kills can exceed the counted total.
            const int32_t left = (int32_t)p.enemiestotal - p.kills;
            snprintf(text, sizeof text, "%-3ld", (long)(left < 0 ? 0 : left));
            add(150, 112, text);
        }
        if (*state == 3) {
            sound(14);
            *state = 4;
        }
    }
    if (t > 540) {
        add(10, 129, "Secrets Found:");
        add(10, 139, "Secrets Missed:");
        if (*state == 4) *state = 5;
    }
    if (t > 600) {
        snprintf(text, sizeof text, "%-3ld", (long)p.secretsfound);
        add(150, 129, text);
        snprintf(text, sizeof text, "%-3ld", (long)((int32_t)p.secretstotal - p.secretsfound));
        add(150, 139, text);
        if (*state == 5) {
            sound(14);
            *state = 6;
        }
    }
    return n;
}

void show_level_statistics() {
    const bool ep2 = gameoptions.gamevolume == 1;
    const int16_t backdrop = ep2 ? STATSTILE_EP2BACKDROP : STATSTILE_BACKDROP;
    // The five tiles of a set must be consecutive: the backdrop, two for the waiting animation and
    // two for the closing one. For the second episode they are 3245 to 3249.
    const int16_t wait1 = (int16_t)(backdrop + 1), wait2 = (int16_t)(backdrop + 2);
    const int16_t close1 = (int16_t)(backdrop + 3), close2 = (int16_t)(backdrop + 4);
    auto titles = [&] {
        draw_menu_text(160, 14, 0, played_level_name());
        draw_menu_text(160, 30, 0, "COMPLETED");
        draw_big_text(160, 192, "PRESS ANY KEY TO CONTINUE", 16, 0);
    };
    picture(0, 0, backdrop, 0, PICTURE_TOPLEFT);
    titles();
    if (music_on()) emit_sound_global(249);
    finish_frame();
    clear_key_states();
    fade_in_64(0);
    int32_t state = 0;
    timerclock = 0;
    poll_timer();
    // The screen's own clock goes back while it waits; the time-out counts real ticks.
    int64_t shown = 0;
    int32_t last = timerclock;
    // Each pass redraws the whole page from the clock value, so moving timerclock is how the
    // screen skips ahead or goes back.
    while (local().modebits & MODE_LEVELENDED) {
        int32_t t = timerclock;
        picture(0, 0, backdrop, 0, PICTURE_TOPLEFT);
        if (t > CLOSINGPICTURESTART && t < CLOSINGPICTURESTART + CLOSINGPICTURETICKS) {
            // Steps of 16 ticks in a cycle of 15. CLOSINGPICTURESTART itself gives m = 10, so m
            // reaches 0 after 80 ticks; the picture then shows for six steps, with the second tile
            // in steps 2 and 3.
            const int32_t m = (t >> 4) % 15;
            if (m <= 5) picture(199, 31, (m == 2 || m == 3) ? close2 : close1, 0, PICTURE_TOPLEFT);
            // m stays 0 for 16 ticks, many frames perhaps; moving on to state 7 keeps the sounds
            // to a single start.
            if (m == 0 && state == 6) {
                static constexpr int32_t voices[4] = {195, 196, 197, 199};
                emit_sound_global(169);
                // The mask keeps the index within the four entries whatever the generator returns.
                emit_sound_global(voices[endscreens_random() & 3]);
                state = 7;
            }
        } else {
            // After the closing picture's ticks the clock is far above this limit, so this is
            // where the screen ends.
            if (t > 10360) break;
            // Four phases of 32 ticks: nothing, first tile, second tile, first tile.
            const int32_t w = (t >> 5) & 3;
            if (w == 1 || w == 3) picture(199, 31, wait1, 0, PICTURE_TOPLEFT);
            else if (w == 2) picture(199, 31, wait2, 0, PICTURE_TOPLEFT);
        }
        titles();
        statsitem items[STATSITEMS];
        int32_t sounds[6], soundcount = 0;
        const int32_t n = statistics_rows(t, &state, items, sounds, &soundcount);
        for (int32_t i = 0; i < n; i++) draw_big_text(items[i].x, items[i].y, items[i].text, 0, 0);
        for (int32_t i = 0; i < soundcount; i++) emit_sound_global(sounds[i]);
        // Holds the page in a loop until a key or time-out. 1024 is past every row's threshold, so
        // no text disappears, and both 10240 and 1024 start a 128-tick animation cycle, so the
        // picture does not jump. `t` is changed too because the key handling below uses it.
        if (t > 10240 && t < 20480) timerclock = t = 1024;
        pump_sdl_events();
        const bool timedout = shown >= screenkeytimeout;
        // Keys in the first 120 ticks are ignored; a time-out acts as a key press.
        if ((anykeyflag && t > 120) || timedout) {
            if (keystate[SCANCODE_F12]) {
                keystate[SCANCODE_F12] = 0;
                save_screenshot_bmp();
            }
            // Before 780 the press only brings up all the rows, and its flags are cleared so that
            // it does not count again on the next pass. A later press sets the clock to the
            // closing picture's start. F12 saves a screenshot and then advances the screen like
            // any other key.
            if (t < 780) {
                clear_key_states();
                timerclock = 780;
            } else if (t < CLOSINGPICTURESTART) {
                timerclock = CLOSINGPICTURESTART;
            }
            // Counting starts again, so the next stage gets a full time-out of its own.
            if (timedout) shown = 0;
        }
        finish_frame();
        plat_sleep_ms(1);
        poll_timer();
        const int32_t d = timerclock - last;
        // Backward moves and leaps of 1000 ticks or more are left out, such as the return to 1024
        // or the jump to the closing picture.
        if (d > 0 && d < 1000) shown += d;
        last = timerclock;
    }
}

// With totalsonly set, the ending and the statistics are skipped, but the fade, the sound shutdown
// and the totals still apply. An episode ending also needs fewer than two net players, gameendflag
// and a return level of 0.
void show_episode_end_and_level_stats(uint8_t totalsonly) {
    playerrec& me = local();
    // 1. dark screen, sound off
    fade_out_ten();
    whole_screen_view();
    clear_view_window();
    finish_frame();
    clear_screen_sprite_queue();
    quiet_sound_for_level();

    // 2. the episode's ending
    if (!totalsonly && netplayercount < 2 && gameendflag && gameoptions.returnlevel == 0)
        show_episode_ending(gameoptions.gamevolume);

    // 3.
    me.palptr = PALPTR_BASE;
    // The ending may leave keys flagged and the clock anywhere, so both are reset before the next
    // screens.
    poll_and_clear_keys();
    timerclock = 0;
    call_soundtrack_halt();
    stop_voices_and_unlock();

    // 4. totals
    if (startplayercount > 1 && gameoptions.matchmode != 1) {
        show_multiplayer_totals();
        // The totals leave the page lit; it is darkened only when the statistics follow, since
        // they start with a fade-in.
        if (!totalsonly && gameoptions.gameplayercount <= 1) fade_out_ten();
    }
    // 5. statistics
    if (!totalsonly && gameoptions.gameplayercount <= 1) show_level_statistics();

    // The screens moved the clock; the tic pacing starts again from here.
    poll_timer();
    // The statistics can leave timerclock near 1000000000; with the old lastticclock the pacing
    // would try to catch up on that whole gap.
    lastticclock = timerclock;
    framedeadline = 0;
}
