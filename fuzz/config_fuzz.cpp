// libFuzzer target: the setup file on arbitrary bytes. Reads it (the text
// library and every reader of the setup file), writes it back, reads the
// written file again: every setting must come out the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "config/config.h"
#include "config/scriplib.h"
#include "configseeds.h"
#include "fuzz_game_folder.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"
#include "sdl_driver.h"

namespace {
// What a program that has not read its setup file holds.
void fresh_program() {
    scriplib_reset();
    setuphandle = -1;
    setupread = 0;
    memset(gameoptions.weaponchoice, 0, sizeof gameoptions.weaponchoice);
    gameoptions.showmessages = 1;
    gameoptions.mouseaimingflipped = 0;
    mouseaimingmode = mouseaimactive = joystickenabled = 0;
    maxfps = 0;
    midiport = 0;
    memset(keymap, 0, sizeof keymap);
    for (int32_t& f : joybuttonfuncs) f = -1;
    for (auto& h : joyhatfuncs)
        for (int32_t& f : h) f = -1;
    for (int32_t& k : joyaxiskinds) k = -1;
    for (float& s : joyaxisscales) s = 1;
    memset(joyaxisdeadzones, 0, sizeof joyaxisdeadzones);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string dir = fuzz_game_folder();
    snprintf(setupfilename, sizeof setupfilename, "%s/vask3d.cfg", dir.c_str());
    fuzz_put_file("vask3d.cfg", data, size);

    fresh_program();
    CONFIG_ReadSetup();
    int32_t executions = gameoptions.executions;
    std::string first = setup_settings_text();
    CONFIG_WriteSetup();

    fresh_program();
    CONFIG_ReadSetup();
    // Executions counts the starts: one more, unless it could not grow.
    int64_t want = executions == INT32_MAX ? executions : int64_t(executions) + 1;
    if (gameoptions.executions != want) abort();
    gameoptions.executions = executions;
    if (setup_settings_text() != first) abort();
    CONFIG_WriteSetup();
    return 0;
}
