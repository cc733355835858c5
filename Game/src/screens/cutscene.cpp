// The cutscene player: file into the cache behind the decoder state, palette,
// paced frames drawn as the kind's reserved tile, the kinds' sounds, and the
// key and damage rules. Called by the intro (logo), new game (the fourth
// episode's openings) and the end screens. Costs one decoded record and one
// full-screen screen sprite per frame.
#include "screens/cutscene.h"

#include <cstring>

#include "cache1d.h"
#include "engine_hooks.h"
#include "multivoc.h"
#include "fx_man.h"
#include "render/render.h"
#include "render/screen.h"
#include "screens/anim_decoder.h"
#include "screens/screen_wait.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "shell/pacing.h"
#include "sound/soundglue.h"
#include "tiles.h"
#include "timer.h"

int32_t cutsceneframesshown = 0;
int32_t cutscenelastend = CUTSCENE_DONE;

namespace {
int16_t anmtile = -1;        // tile of the last allocation
int64_t anmallocated = 0;    // bytes of the file image the allocation holds

struct framesound {
    int16_t frame;
    int16_t sound;   // -1: every voice stopped
};
// Per kind (index kind - 1): ticks per frame (0: by episode), keys cleared at
// the start, sounds (0 for the kinds whose sounds go by episode).
struct kindrec {
    int16_t ticks;
    bool clearkeys;
    bool soundsbyepisode;
    framesound sounds[5];
};
constexpr kindrec kinds[ANMKINDS] = {
    {0, true, true, {}},                                                    // 1 "cineov2.anm"
    {0, true, true, {}},                                                    // 2 "cineov3.anm"
    {0, true, true, {}},                                                    // 3 "TWNLOGO.ANM"
    {0, true, false, {}},                                                   // 4 "VASKTEAM.ANM"
    {9, true, false, {{1, 244}, {19, 14}}},                                 // 5 "logo.anm"
    {14, true, false, {{1, 363}, {7, 365}, {12, 364}, {26, 366}}},          // 6 "vol41a.anm"
    {18, false, false, {{1, 392}, {12, 21}, {18, 367}, {34, 21}}},          // 7 "vol42a.anm"
    {0, true, false, {{3, 48}, {35, 384}}},                                 // 8 "vol4e1.anm"
    {10, false, false, {{10, 368}}},                                        // 9 "vol43a.anm"
    {14, false, false, {{11, 48}, {20, 384}, {39, 385}, {50, -1}}},         // 10 "vol4e2.anm"
    {0, false, false, {{1, 370}, {40, 384}, {40, 48}, {50, 393}}},          // 11 "vol4e3.anm"
};
static_assert(sizeof kinds / sizeof kinds[0] == ANMKINDS);

constexpr framesound episode2sounds[] = {{1, 91},    {26, 295},  {36, 296},  {54, 158}, {62, 297},
                                         {75, 298},  {81, 299},  {115, 300}, {124, 301}};
constexpr framesound episode3sounds[] = {{1, 308}, {98, 38}, {102, 158}, {102, 69}, {124, 30}, {134, 29}, {158, 14}};

void stop_all_voices() {
    if (MV_StopAllVoices() != MV_Ok) fxerror = FX_MultiVocError;
}

void play_frame_sounds(int32_t kind, int32_t frame) {
    int32_t s[8];
    const int32_t n = cutscene_frame_sounds(kind, frame, s);
    for (int32_t i = 0; i < n; i++) {
        if (s[i] < 0)
            stop_all_voices();
        else
            emit_sound_global(s[i]);
    }
}

void end_animation(int16_t tile) {
    anmready = 0;
    tilelock[tile] = 1;
    // Nothing else draws the reserved tile: leave it empty, not pointing into
    // memory the cache may hand to someone else.
    tilepixels[tile] = nullptr;
    tilewidth[tile] = tileheight[tile] = 0;
}
}  // namespace

int32_t cutscene_frame_ticks(int32_t kind) {
    if (kind < 1 || kind > ANMKINDS) return 10;
    if (kinds[kind - 1].ticks) return kinds[kind - 1].ticks;
    return gameoptions.gamevolume == 1 ? 18 : 10;
}

int32_t cutscene_frame_sounds(int32_t kind, int32_t frame, int32_t* out) {
    if (kind < 1 || kind > ANMKINDS) return 0;
    const kindrec& k = kinds[kind - 1];
    const framesound* list = k.sounds;
    size_t count = sizeof k.sounds / sizeof k.sounds[0];
    if (k.soundsbyepisode) {
        if (gameoptions.gamevolume == 1) {
            list = episode2sounds;
            count = sizeof episode2sounds / sizeof episode2sounds[0];
        } else if (gameoptions.gamevolume == 2) {
            list = episode3sounds;
            count = sizeof episode3sounds / sizeof episode3sounds[0];
        } else {
            return 0;
        }
    }
    int32_t n = 0;
    for (size_t i = 0; i < count && n < 4; i++)
        if (list[i].frame == frame && list[i].frame != 0) out[n++] = list[i].sound;
    return n;
}

void play_cutscene_anm(const char* name, int32_t kind) {
    cutsceneframesshown = 0;
    cutscenelastend = CUTSCENE_DONE;
    if (kind < 1 || kind > ANMKINDS || !name) return;
    const int16_t tile = (int16_t)(ANMTILEBASE - kind);

    // 1. keys
    if (kinds[kind - 1].clearkeys) poll_and_clear_keys();
    pump_sdl_events();
    if (anykeyflag) {
        stop_all_voices();
        cutscenelastend = CUTSCENE_KEY;
        end_animation(tile);
        return;
    }

    // 2. the file
    const int slot = open_game_file(name, 0);
    if (slot < 0) {
        cutscenelastend = CUTSCENE_MISSING;
        return;
    }
    const int64_t length = file_length(slot);
    const int64_t need = length + (int64_t)sizeof(anmstaterec);
    if (length < ANMPAGESOFFSET || length > ANMMAXFILE || need > cachesize) {
        console_log("%s: not an animation this program can play (%lld bytes)\n", name, (long long)length);
        file_close(slot);
        cutscenelastend = CUTSCENE_DAMAGED;
        return;
    }

    // 3. the cache: the kind's allocation is reused while the cache keeps it
    // and the file fits; otherwise it is given back before a new one is made,
    // so an old object can never clear the owner pointer of the new one.
    tilelock[tile] = (uint8_t)(ANMLOCKBASE + kind);
    if (!anmstate || anmtile != tile || anmallocated < length) {
        if (anmstate) cache_release(anmstate);
        anmstate = nullptr;
        allocache(&anmstate, need, &tilelock[tile]);
        anmallocated = length;
        anmtile = tile;
    }
    tilewidth[tile] = 200;
    tileheight[tile] = 320;

    // 4. the whole file behind the state
    uint8_t* image = reinterpret_cast<uint8_t*>(anmstate + 1);
    const int32_t got = file_read(slot, image, (int32_t)length);
    file_close(slot);
    anmstaterec& s = *anmstate;

    // 5. state
    anmready = 1;
    if (got != length || anm_load_image(s, {image, (size_t)length}) < 0) {
        console_log("%s: damaged animation (%s)\n", name, got != length ? "short read" : s.error);
        cutscenelastend = CUTSCENE_DAMAGED;
        end_animation(tile);
        return;
    }
    anm_require_ready("NumFrames");

    // 6. palette (6-bit) and a clear view
    uint8_t pal[256 * 4];
    for (int i = 0; i < 256; i++) {
        pal[4 * i] = (uint8_t)(s.palette[3 * i + 2] >> 2);
        pal[4 * i + 1] = (uint8_t)(s.palette[3 * i + 1] >> 2);
        pal[4 * i + 2] = (uint8_t)(s.palette[3 * i] >> 2);
        pal[4 * i + 3] = 0;
    }
    upload_palette(pal);
    clear_view_window();

    // 7., 8. frames; the next frame's time is kept in lastticclock so the tic
    // pacing does not catch up on the animation's time afterwards.
    poll_timer();
    lastticclock = timerclock + 10;
    const int32_t frames = s.recordcount;
    for (int32_t frame = 1; frame < frames; frame++) {
        if (screen_wait_until(lastticclock)) {
            cutscenelastend = CUTSCENE_KEY;
            break;
        }
        lastticclock += cutscene_frame_ticks(kind);
        anm_require_ready("DrawFrame");
        if (anm_advance_to(s, frame) < 0) {
            console_log("%s: damaged animation (%s)\n", name, s.error);
            cutscenelastend = CUTSCENE_DAMAGED;
            break;
        }
        tilepixels[tile] = s.frameimage;
        show_screen_sprite(0, 0, 65536, 512, tile, 0, 0, 0x5E, 0, 0, screenwidth - 1, screenheight - 1);
        finish_frame();
        cutsceneframesshown++;
        play_frame_sounds(kind, frame);
    }
    // 10.
    end_animation(tile);
}

void play_logo_animation() { play_cutscene_anm("logo.anm", 5); }

// The new game has already stopped the soundtrack and started the second
// special song, which plays under the animations.
void play_volume4_cutscenes() {
    clear_screen_sprite_queue();
    set_view_window(0, 0, screenwidth - 1, screenheight - 1);
    clear_view_window();
    play_cutscene_anm("vol41a.anm", 6);
    clear_view_window();
    play_cutscene_anm("vol42a.anm", 7);
    clear_view_window();
    play_cutscene_anm("vol43a.anm", 9);
    clear_view_window();
    stop_all_voices();
}
