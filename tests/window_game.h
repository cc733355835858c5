// What the tests that compare the real program's window with a frame drawn in
// memory share: the demo data loaded in process as the program loads it, tics
// run from one record, a paletted frame turned into the window's RGB, and the
// program started in a private X server's display.
#pragma once
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cache1d.h"
#include "config/config.h"
#include "hud/hud_layers.h"
#include "render/render.h"
#include "sdl_driver.h"
#include "shell/gameoptions.h"
#include "shell/program.h"
#include "view/view.h"
#include "demodata.h"
#include "net/mmulti.h"
#include "script/script_compiler.h"
#include "script/script_data.h"
#include "shell/pacing.h"
#include "sim/levelentry.h"
#include "sim/ticrunner.h"
#include "tables.h"
#include "tiles.h"
#include "xvfb_util.h"

namespace windowgame {

// The programs a window test drives. `skip` says what is not installed (the
// test skips), `missing` what must be there (the test fails).
struct windowtools {
    std::string xvfb, xwd, xdotool, game, skip, missing;
};
inline windowtools find_window_tools() {
    windowtools t;
    t.xvfb = xvfbtest::find_program("Xvfb");
    if (t.xvfb.empty()) t.skip = "Xvfb is not installed";
    t.xwd = xvfbtest::find_program("xwd"), t.xdotool = xvfbtest::find_program("xdotool");
    const char* bindir = getenv("VASK_BIN_DIR");
    if (t.xwd.empty()) t.missing = "xwd (x11-apps) is missing; scripts/install_deps.sh installs it";
    else if (t.xdotool.empty()) t.missing = "xdotool is missing; scripts/install_deps.sh installs it";
    else if (!bindir) t.missing = "VASK_BIN_DIR is not set";
    else t.game = std::string(bindir) + "/vask3d";
    return t;
}
namespace fs = std::filesystem;

// The settings file, the group, the script and the tables, in the program's order.
inline bool load_demo_in_process(const fs::path& dir) {
    // the settings the program reads (shadows, detail, the HUD's background)
    snprintf(setupfilename, sizeof setupfilename, "%s", (dir / "vask3d.cfg").c_str());
    CONFIG_ReadSetup();
    const std::string grp = (dir / DEMOGRPNAME).string();
    if (load_group_file(grp.c_str()) < 0) return false;
    reset_script_data();   // the script's numbers (maximum ammunition) show on the status bar
    compile_game_script("GAME.CON", 0);
    if (init_math_tables() < 0 || read_palette_file() < 0 || load_art_files() < 0) return false;
    genspriteremaps();
    return true;
}

// n game tics of the local player with the record `rec`.
inline void run_tics(int n, const inputrec& rec) {
    for (int t = 0; t < n; t++) {
        inputring[inputringplay & (INPUTRINGSIZE - 1)][myconnectindex] = rec;
        inputringend[myconnectindex] = inputringplay + 1;
        run_game_tic();
    }
}

// The window's pixels for a paletted frame: the default ScreenGamma (16)
// gives brightness level 16 / 4, and each 6-bit channel goes through that row.
inline std::vector<uint32_t> frame_rgb(const std::vector<uint8_t>& frame) {
    const uint8_t* ramp = brightnesstable[16 / 4];
    std::vector<uint32_t> rgb(frame.size());
    for (size_t i = 0; i < frame.size(); i++) {
        const uint8_t* c = &basepalette[frame[i] * 3];
        rgb[i] = xvfbtest::expand6(ramp[c[0] & 63]) << 16 | xvfbtest::expand6(ramp[c[1] & 63]) << 8 |
                 xvfbtest::expand6(ramp[c[2] & 63]);
    }
    return rgb;
}

// The program at `game` started in `dir` on the X display with the command
// line `args`, its output in dir/game.log; the child's pid, or -1.
inline pid_t start_game_window(const std::string& game, const fs::path& dir, const std::string& display,
                               const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open((dir / "game.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("SDL_VIDEODRIVER");   // the driver chooses x11 because DISPLAY is set
    unsetenv("STRUX_USERSCREENRES");
    std::vector<char*> argv{const_cast<char*>("vask3d")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(game.c_str(), argv.data());
    _exit(127);
}

// The same; `firstlevel` starts the first level at once; without it the
// program opens on its title menu.
inline pid_t start_game_window(const std::string& game, const fs::path& dir, const std::string& display,
                               bool firstlevel = true) {
    return start_game_window(game, dir, display, firstlevel ? std::vector<std::string>{"/l1"} : std::vector<std::string>{});
}

// The start view of the first level (skill 2) after the player has settled,
// drawn in memory with the HUD as the program lays it out at w x h; empty when
// the data does not load.
inline std::vector<uint32_t> start_view_frame(const fs::path& dir, int w, int h) {
    std::vector<uint32_t> rgb;
    if (!load_demo_in_process(dir)) return rgb;
    // the level entered as the program enters it; the view from the local player's place
    enter_first_level();
    // the window has run many tics with no input by the time it is read: the
    // player has settled on its feet and the level's note has gone
    run_tics(150, inputrec{});
    if (playertab[myconnectindex].cursector < 0) return rgb;
    // the HUD as the program lays it out and shows it by default
    screenwidth = w;
    screenheight = h;
    make_hud_preset_list_for(w, h);
    hud_reset_layers();
    hud_update_layouts();
    gameoptions.screensize = 8;
    gameoptions.crosshairs = 1;
    std::vector<uint8_t> frame(size_t(w) * h, 0);
    if (set_render_frame(frame.data(), w, h, w) < 0) return rgb;
    apply_view_window_size();   // as the level entry does
    draw_game_frame(65536);
    return frame_rgb(frame);
}

inline std::string game_log(const fs::path& dir) {
    std::ifstream f(dir / "game.log");
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Pixels of `shot` that differ from `want` (both w wide), with the first one described in *why.
inline size_t compare_frames(const std::vector<uint32_t>& shot, const std::vector<uint32_t>& want, int w,
                             std::string* why) {
    size_t mismatches = 0, first = 0;
    for (size_t i = want.size(); i-- > 0;)
        if (i >= shot.size() || shot[i] != want[i]) {
            mismatches++;
            first = i;
        }
    char detail[160];
    snprintf(detail, sizeof detail, " pixels differ from the frame drawn in memory; first at (%zu, %zu): %06X, want %06X",
             first % size_t(w), first / size_t(w), first < shot.size() ? shot[first] : 0u,
             first < want.size() ? want[first] : 0u);
    if (why) *why = std::to_string(mismatches) + detail;
    return mismatches;
}
}  // namespace windowgame
