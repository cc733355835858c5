// Setup-file fixtures (see configseeds.h).
#include "configseeds.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"
#include "hud/hud_layers.h"
#include "player/player.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"

namespace {
// Appends one "name=value" line. Values arrive widened to long long, so int32 and uint32 settings
// both print without changing sign. The buffer holds 159 characters; a longer line would be cut
// and lose its newline, so names must stay short.
void add(std::string& s, const char* name, long long v) {
    char line[160];
    snprintf(line, sizeof line, "%s=%lld\n", name, v);
    s += line;
}
// Appends name="text" straight to the string, so the text may have any length. Quotes inside the
// text are not escaped: the result is meant for comparing, not for reading back.
void add_text(std::string& s, const char* name, const char* text) {
    s += name;
    s += "=\"";
    s += text;
    s += "\"\n";
}
// Writes the float's bit pattern as an unsigned number instead of a rounded decimal, so two dumps
// agree only when the values are identical bit for bit. For example 1.0f gives 1065353216, and
// -0.0f gives 2147483648 where 0.0f gives 0.
void add_float(std::string& s, const char* name, float v) {
    uint32_t bits;
    memcpy(&bits, &v, 4);
    add(s, name, bits);
}
}  // namespace

// Reads the live settings globals and changes none of them, so a caller dumps once after each read
// of a setup file and compares the strings. Many lines share a name (macro, WeaponChoice, key1),
// so the order of the lines is part of the result: an entry is known by its position alone.
std::string setup_settings_text() {
    std::string s;
    const gameoptionsrec& o = gameoptions;
    for (int i = 0; i < NUMCOMBATMACROS; i++) add_text(s, "macro", combatmacros[i]);
    add_text(s, "PlayerName", setupplayername);
    add_text(s, "RTSName", rtsfilename);
    add_text(s, "usermapname", usermapname);
    add_text(s, "Password", lockpassword);
    // The values are copied into the table here, in the order they are printed. "presets" is the
    // sum of five preset variables, so that line shows their total and not which of them is set.
    const struct {
        const char* name;
        long long v;
    } numbers[] = {
        {"Shadows", o.shadows}, {"Detail", o.detail}, {"Tilt", o.tilt}, {"Messages", o.showmessages},
        {"ScreenWidth", setupscreenwidth}, {"ScreenHeight", setupscreenheight}, {"ScreenGamma", o.screengamma},
        {"ScreenSize", o.screensize}, {"ExtScreenSize", o.extscreensize}, {"Out", o.parentallock},
        {"ShowFPS", o.showfps}, {"MaxFPS", maxfps}, {"Fullscreen", fullscreen},
        {"ResolutionControl", resolutioncontrol}, {"HUDBackground", hudbackground},
        {"FragBarLayout", fragbarlayout}, {"StatusBarWidth", statusbarwidth},
        {"StatusBarHeight", statusbarheight}, {"CrosshairWidth", crosshairwidth},
        {"CrosshairHeight", crosshairheight}, {"FragBarWidth", fragbarwidth}, {"FragBarHeight", fragbarheight},
        {"MessagesWidth", messageswidth}, {"MessagesHeight", messagesheight}, {"MenuWidth", menuwidth},
        {"MenuHeight", menuheight}, {"presets", statusbarpreset + crosshairpreset + fragbarpreset + messagespreset + menupreset},
        {"RunMode", o.runmode}, {"Crosshairs", o.crosshairs}, {"ShowCinematics", o.showcinematics},
        {"WeaponAutoSwitch", o.weaponautoswitch}, {"HideWeapon", o.hideweapon}, {"ShowWeapon", o.showweapon},
        {"AutoAim", o.autoaimmode}, {"GitDatMdk", o.gitdatmdk}, {"FXDevice", fxdevice},
        {"MusicDevice", musicdevice}, {"FXVolume", fxvolume}, {"MusicVolume", musicvolume},
        {"MaxMidiReverb", maxmidireverb}, {"SoundToggle", soundtoggle}, {"MusicToggle", musictoggle},
        {"VoiceToggle", voicetoggle}, {"AmbienceToggle", ambiencetoggle},
        {"OpponentSoundToggle", opponentsoundtoggle}, {"NumVoices", numvoices}, {"NumChannels", numchannels},
        {"NumBits", numbits}, {"MixRate", mixrate}, {"MidiPort", midiport}, {"ReverseStereo", reversestereo},
        {"ControllerType", controllertype}, {"MouseAimingFlipped", o.mouseaimingflipped},
        {"MouseAiming", mouseaimingmode}, {"GameMouseAiming", playertab[0].mouseaim},
        {"AimingFlag", mouseaimactive}, {"joystickenabled", joystickenabled},
        {"MouseSensitivity_X_Quorin", mousesensitivityx}, {"MouseSensitivity_Y_Quorin", mousesensitivityy},
        {"markerssel", o.markerssel}, {"friendlyfiresel", o.friendlyfiresel}, {"mapfollowoff", mapfollowoff},
    };
    for (const auto& n : numbers) add(s, n.name, n.v);
    for (int i = 0; i < MAXWEAPONCHOICE; i++) add(s, "WeaponChoice", o.weaponchoice[i]);
    for (int f = 0; f < NUMGAMEFUNCTIONS; f++) {
        // The function's name heads a group of three lines; the key1 and key2 lines after it
        // belong to that function.
        add(s, gamefuncnames[f], keymap[f].bound);
        add(s, "key1", keymap[f].key1);
        add(s, "key2", keymap[f].key2);
    }
    for (int32_t f : mousebuttonfuncs) add(s, "MouseButton", f);
    // The outer loop runs over the axes, so all entries of one axis stay together before the next
    // axis starts.
    for (auto& axis : digitalaxisfuncs)
        for (int32_t f : axis) add(s, "DigitalAxes", f);
    for (int32_t f : joybuttonfuncs) add(s, "JoystickButton", f);
    for (int a = 0; a < NUMJOYAXES; a++) {
        add(s, "JoystickAnalogAxes", joyaxiskinds[a]);
        add_float(s, "JoystickAnalogScale", joyaxisscales[a]);
        add(s, "JoystickAnalogDeadzone", joyaxisdeadzones[a]);
    }
    for (auto& hat : joyhatfuncs)
        for (int32_t f : hat) add(s, "JoystickHat", f);
    return s;
}

// Builds the text by hand, section by section, without touching the settings globals. Lists are
// numbered in their key names, in the forms "Name3", "Name0_1" and, for the macros, "Name#3".
std::string full_setup_file_text() {
    std::string t;
    t += "; every key the reader takes, none at its default\n[Comm Setup]\n";
    for (int i = 0; i < NUMCOMBATMACROS; i++)
        t += "CommbatMacro#" + std::to_string(i) + " = \"Macro number " + std::to_string(i) + "\"\n";
    t += "PlayerName = \"Ralf Smith\"\nRTSName = \"OTHER.RTS\"\n";
    t += "\n[Screen Setup]\nShadows = 0\nPassword = \"secret\"\nDetail = 0\nTilt = 2\nMessages = 0\n"
         "ScreenWidth = 800\nScreenHeight = 600\nScreenGamma = 24\nScreenSize = 4\nExtScreenSize = 1\nOut = 1\n"
         "ShowFPS = 1\nMaxFPS = 60\nFullscreen = 0\nResolutionControl = 2\nHUDBackground = 0\nFragBarLayout = 1\n"
         "StatusBarWidth = 800\nStatusBarHeight = 600\nCrosshairWidth = 1024\nCrosshairHeight = 768\n"
         "FragBarWidth = 320\nFragBarHeight = 200\nMessagesWidth = 1280\nMessagesHeight = 960\n"
         "MenuWidth = 960\nMenuHeight = 720\n";
    t += "\n[Misc]\nExecutions = 41\nRunMode = 0\nCrosshairs = 0\nShowCinematics = 0\nWeaponAutoSwitch = 1\n"
         "HideWeapon = 1\nShowWeapon = 1\nAutoAim = 1\nGitDatMdk = 1\n";
    // The choices count down from 9 so that each slot gets a different number: slot 0 holds 9,
    // slot 3 holds 6.
    for (int i = 0; i < MAXWEAPONCHOICE; i++) t += "WeaponChoice" + std::to_string(i) + " = " + std::to_string(9 - i) + "\n";
    t += "\n[Sound Setup]\nFXDevice = 13\nMusicDevice = 0\nFXVolume = 100\nMusicVolume = 90\nMaxMidiReverb = 0\n"
         "SoundToggle = 0\nMusicToggle = 0\nVoiceToggle = 0\nAmbienceToggle = 0\nOpponentSoundToggle = 0\n"
         "NumVoices = 16\nNumChannels = 1\nNumBits = 8\nMixRate = 22050\nMidiPort = 2\nReverseStereo = 1\n";
    t += "\n[Controls]\nControllerType = 7\nMouseAimingFlipped = 1\nMouseAiming = 1\nGameMouseAiming = 1\n"
         "AimingFlag = 1\nMouseSensitivity_X_Quorin = 20\nMouseSensitivity_Y_Quorin = 30\n";
    const char* const funcs[] = {"Fire", "Open", "Jump", "Crouch", "Run", "Strafe", "Map"};
    // The bound 7 must match the number of names in funcs; a larger one would read past the array.
    for (int b = 0; b < 7; b++) t += "MouseButton" + std::to_string(b) + " = \"" + funcs[b] + "\"\n";
    t += "MouseDigitalAxes0_0 = \"Turn_Left\"\nMouseDigitalAxes0_1 = \"Turn_Right\"\n"
         "MouseDigitalAxes1_0 = \"Move_Forward\"\nMouseDigitalAxes1_1 = \"Move_Backward\"\n";
    // The names cycle through Weapon_1 to Weapon_10 over 32 buttons: button 9 gets Weapon_10,
    // button 10 starts again at Weapon_1 and button 31 gets Weapon_2.
    for (int b = 0; b < 32; b++) t += "JoystickButton" + std::to_string(b) + " = \"Weapon_" + std::to_string(b % 10 + 1) + "\"\n";
    // The fifth name repeats the first in other letter case, and the last differs from all the
    // others, so both spelling and an odd name are covered.
    const char* const axes[] = {"analog_turning", "analog_strafing", "analog_moving", "analog_lookingupanddown",
                                "Analog_Turning", "nothing"};
    for (int a = 0; a < 6; a++) {
        t += "JoystickAnalogAxes" + std::to_string(a) + " = \"" + axes[a] + "\"\n";
        // The fraction and the trailing f are plain text around the axis number, so axis 3 gives
        // exactly "3.250000f" with no float formatting involved.
        t += "JoystickAnalogScale" + std::to_string(a) + " = " + std::to_string(a) + ".250000f\n";
        t += "JoystickAnalogDeadzone" + std::to_string(a) + " = " + std::to_string(a * 1000) + "\n";
    }
    // Numbers the 48 hat entries in one run, h * 8 + d, and takes the function with that index:
    // hat 2, direction 3 gets function 19. The modulo wraps the index, so it stays inside
    // gamefuncnames even when there are fewer than 48 functions.
    for (int h = 0; h < 6; h++)
        for (int d = 0; d < 8; d++)
            t += "JoystickHat" + std::to_string(h) + "_" + std::to_string(d) + " = \"" +
                 gamefuncnames[(h * 8 + d) % NUMGAMEFUNCTIONS] + "\"\n";
    // Mixes the binding forms: two keys, an empty first or second key, and a function name that is
    // made up.
    t += "\n[KeyDefinitions]\nMove_Forward = \"W\" \"Up\"\nMove_Backward = \"S\" \"\"\nStrafe_Left = \"A\" \"Kpad4\"\n"
         "Fire = \"\" \"RCtrl\"\nConsole = \"F12\" \"`\"\nUnknown_Function = \"Q\" \"E\"\n";
    return t;
}

bool write_config_seeds(const std::string& dir) {
    std::string out = dir + "/config_fuzz";
    mkdir(out.c_str(), 0755);
    // The full file comes first, then an empty one, then small files that each bend the format:
    // unclosed quotes and brackets, hex and half-numeric values, CRLF line ends. Others go past
    // limits: 1e39f is larger than a float can hold, 200 nines overflow any integer type, and
    // JoystickButton40 lies beyond the 32 buttons of the full file.
    const std::vector<std::string> seeds = {
        full_setup_file_text(),
        "",
        "[Screen Setup]\nMaxFPS = 5\nShowFPS = 3\nDetail = 9\n[Misc]\nAutoAim = 0\nExecutions = 2147483647\n",
        "; comment\n[Misc] trailing\nRunMode = 0x1F\nCrosshairs = 5f\nShowCinematics = ~\nHideWeapon = 12abc\n"
        "[A]B]\n[noclose\n x = 1\nName=1\nName : 1\n",
        "[Comm Setup]\nPlayerName = \"Wolf   Man\"\nRTSName = \"\" \"second\"\nCommbatMacro#0 = \"open quote\n"
        "CommbatMacro#1 = \" leading blank\"\nCommbatMacro#2 = \"a\"b\"\n",
        "[KeyDefinitions]\nFire = \"Escape\" \"Escape\"\nJump = \"Space\"\nOpen = 5\nmove_forward = \"KPAD8\" \"up\"\n",
        "[Controls]\nControllerType = 2\nJoystickAnalogScale0 = nanf\nJoystickAnalogScale1 = 1e39f\n"
        "JoystickAnalogScale2 = 0.0000001f\nJoystickButton40 = \"Fire\"\n",
        "[Screen Setup]\r\nPassword = \"$s1$0011223344556677$" + std::string(64, 'a') + "\"\r\n",
        std::string("[Misc]\nRunMode = ") + std::string(200, '9') + "\n[Comm Setup]\nPlayerName = \"" +
            std::string(150, 'n') + "\"\n",
    };
    // Files are named by position, seed0.cfg to seed8.cfg, so a seed inserted in the middle
    // renames those after it; append new ones at the end.
    for (size_t i = 0; i < seeds.size(); i++) {
        std::string path = out + "/seed" + std::to_string(i) + ".cfg";
        // Binary mode keeps each seed's line ends byte for byte. Opening also creates the file, so
        // the empty seed still leaves a file of zero bytes.
        FILE* f = fopen(path.c_str(), "wb");
        if (!f) return false;
        fwrite(seeds[i].data(), 1, seeds[i].size(), f);
        // Buffered data may reach the disk only here, so a full disk can first show as a failed
        // close. The first failure ends the run and leaves the earlier seeds in place.
        if (fclose(f) != 0) return false;
    }
    return true;
}
