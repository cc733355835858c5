// Setup file (see config.h): defaults, the reader of every section, the device
// and key readers, and the writer that puts the settings back into the tree
// and replaces the file. Main thread only: start-up and the exit hook.
#include "config/config.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "config/scriplib.h"
#include "engine_hooks.h"
#include "platform/platform.h"
#include "hud/hud_layers.h"
#include "net/enetnet.h"
#include "net/mmulti.h"
#include "player/player.h"
#include "sdl_driver.h"
#include "shell/controls.h"
#include "shell/gameoptions.h"

// Keeps the player's settings in globals and moves them between those globals and a text file held
// as a parsed tree. CONFIG_ReadSetup sets defaults, loads the tree, lets each section override the
// defaults, binds the keys, and then picks the device readers by controllertype. CONFIG_WriteSetup
// puts the current values back into the same tree, replaces the file and frees the tree, so it
// saves once per read. Both share setuphandle and setupread. config_set_arguments has to run
// before the read, or -NAME and -MAP go unseen.
char setupfilename[SETUPFILENAMELEN] = "vask3d.cfg";
// Index into cfghandles, negative while no tree is loaded. CONFIG_ReadSetup sets it and
// CONFIG_WriteSetup returns it to -1 after freeing the tree.
int32_t setuphandle = -1;
// Becomes 1 as the last step of CONFIG_ReadSetup. Until then CONFIG_WriteSetup does nothing, so an
// exit early in start-up cannot replace the player's file with values that were never read.
int32_t setupread = 0;

char setupplayername[PLAYERNAMELEN] = "XVASK";
char rtsfilename[RTSNAMELEN] = "";
char combatmacros[NUMCOMBATMACROS][COMBATMACROLEN];
// Empty, or the digest form of the password. read_password converts plain text before it gets
// here, so the writer can store this as it stands.
char lockpassword[LOCKPASSWORDLEN] = "";
// The size asked for by the file. It is saved again only for a dimension where the running mode
// reports no size above zero.
int32_t setupscreenwidth = 640, setupscreenheight = 480;
int32_t midiport = 0;
int32_t mousesensitivityx = 4, mousesensitivityy = 8;
// Unbound (-1) until the file binds them: a table of zeros would bind every
// button and hat direction of a stick to Move_Forward.
int32_t mousebuttonfuncs[NUMMOUSEBUTTONS] = {-1, -1, -1, -1, -1, -1, -1};
// Indexed by axis, then direction. The mouse, gamepad and joystick readers all fill this one
// table, so the order in which they run decides which entry wins.
int32_t digitalaxisfuncs[2][2] = {{-1, -1}, {-1, -1}};
int32_t joybuttonfuncs[NUMJOYBUTTONS];
int32_t joyaxiskinds[NUMJOYAXES] = {-1, -1, -1, -1, -1, -1};
float joyaxisscales[NUMJOYAXES] = {1, 1, 1, 1, 1, 1};
int32_t joyaxisdeadzones[NUMJOYAXES];
int32_t joyhatfuncs[NUMJOYHATS][NUMHATDIRECTIONS];
int32_t fxdevice = FXDEVICE_DEFAULT, musicdevice = -1, fxvolume = 256, musicvolume = 256, maxmidireverb = 1;
int32_t soundtoggle = 1, musictoggle = 1, voicetoggle = 1, ambiencetoggle = 1, opponentsoundtoggle = 1;
int32_t numvoices = 32, numchannels = 2, numbits = 16, mixrate = 44100, reversestereo = 0;

namespace {
// Set by config_set_arguments. The argument array is kept by pointer, not copied, so it has to
// stay alive until CONFIG_ReadSetup has run.
int argcount = 0;
char** argvector = nullptr;

// joybuttonfuncs and joyhatfuncs have no initializer and would start as zeros, and 0 is a valid
// function number. This constant exists for the side effect of its initializer, which fills both
// with -1 before main starts.
[[maybe_unused]] const bool tablesunbound = [] {
    for (int32_t& f : joybuttonfuncs) f = -1;
    for (auto& hat : joyhatfuncs)
        for (int32_t& f : hat) f = -1;
    return true;
}();

constexpr const char* COMM = "Comm Setup";
constexpr const char* SCREEN = "Screen Setup";
constexpr const char* MISC = "Misc";
constexpr const char* SOUND = "Sound Setup";
constexpr const char* CONTROLS = "Controls";
constexpr const char* KEYDEFS = "KeyDefinitions";

constexpr const char* const defaultmacros[NUMCOMBATMACROS] = {
    "An inspiration for birth control.", "You're gonna die for that!", "It hurts to be you.",
    "Lucky Son of a Bitch.", "Hmmm....Payback time.", "You bottom dwelling scum sucker.", "Damn, you're ugly.",
    "Ha ha ha...Wasted!", "You suck!", "AARRRGHHHHH!!!",
};
// Holds each weapon number from 0 to 9 once. read_misc copies it in before reading the file, so a
// missing or refused entry falls back to the number in its own position.
constexpr int32_t defaultweaponorder[MAXWEAPONCHOICE] = {3, 4, 5, 7, 9, 8, 6, 0, 2, 1};

// Functions and keys are held by name and looked up when the bindings are loaded. Case does not
// matter in the lookup, so "Kpad8" and "KPad6" are equally good spellings, and an empty key name
// becomes 0, meaning no key.
struct defaultbinding {
    const char* function;
    const char* key1;
    const char* key2;
};
constexpr defaultbinding defaultbindings[] = {
    {"Move_Forward", "Up", "Kpad8"},     {"Move_Backward", "Down", "Kpad2"},
    {"Turn_Left", "Left", "Kpad4"},      {"Turn_Right", "Right", "KPad6"},
    {"Strafe", "LAlt", "RAlt"},          {"Fire", "LCtrl", "RCtrl"},
    {"Open", "Space", ""},               {"Run", "LShift", "RShift"},
    {"AutoRun", "CapLck", ""},           {"Jump", "A", "/"},
    {"Crouch", "Z", ""},                 {"Look_Up", "PgUp", "Kpad9"},
    {"Look_Down", "PgDn", "Kpad3"},      {"Look_Left", "Insert", "Kpad0"},
    {"Look_Right", "Delete", "Kpad."},   {"Strafe_Left", ",", ""},
    {"Strafe_Right", ".", ""},           {"Aim_Up", "Home", "KPad7"},
    {"Aim_Down", "End", "Kpad1"},        {"Weapon_1", "1", ""},
    {"Weapon_2", "2", ""},               {"Weapon_3", "3", ""},
    {"Weapon_4", "4", ""},               {"Weapon_5", "5", ""},
    {"Weapon_6", "6", ""},               {"Weapon_7", "7", ""},
    {"Weapon_8", "8", ""},               {"Weapon_9", "9", ""},
    {"Weapon_10", "0", ""},              {"Inventory", "Enter", "KpdEnt"},
    {"Inventory_Left", "[", ""},         {"Inventory_Right", "]", ""},
    {"Holo_Vask", "H", ""},              {"Jetpack", "J", ""},
    {"NightVision", "N", ""},            {"MedKit", "M", "\t\t"},
    {"TurnAround", "BakSpc", ""},        {"SendMessage", "T", ""},
    {"Map", "Tab", ""},                  {"Shrink_Screen", "-", "Kpad-"},
    {"Enlarge_Screen", "=", "Kpad+"},    {"Center_View", "KPad5", ""},
    {"Holster_Weapon", "ScrLck", ""},    {"Show_Opponents_Weapon", "W", ""},
    {"Map_Follow_Mode", "F", ""},        {"See_Coop_View", "K", ""},
    {"Mouse_Aiming", "U", ""},           {"Toggle_Crosshair", "I", ""},
    {"Steroids", "R", ""},               {"Quick_Kick", "C", ""},
    {"Next_Weapon", "'", ""},            {"Previous_Weapon", ";", ""},
    {"Hide_Weapon", "S", ""},            {"Auto_Aim", "V", ""},
    {"Console", "`", ""},
};
// Checks the number of rows only. A misspelt or doubled function name still compiles, so compare
// the names with gamefuncnames when changing the table.
static_assert(std::size(defaultbindings) == NUMGAMEFUNCTIONS);

// Numbers read as they stand (no rule), in the reader's order per section.
struct numberkey {
    const char* key;
    // Points at the live setting, so one table row can serve the reader, which stores through it,
    // and the writer, which loads from it.
    int32_t* value;
};

// Null when no tree is loaded, which includes the time after CONFIG_WriteSetup has released the
// handle.
cfgnoderec* setup_tree() {
    return setuphandle >= 0 && setuphandle < MAXCFGHANDLES ? cfghandles[setuphandle] : nullptr;
}

// Callers put a fallback into the target first and count on it staying there when the entry is
// missing. The result tells the MaxFPS step whether there was a number to act on.
int32_t read_number(const char* section, const char* key, int32_t* value) {
    return scriplib_read_number(setuphandle, section, key, value);
}

// A number whose out-of-range value would be used as an index or a shift
// count later: refused with a log line, the previous value kept.
void read_ranged(const char* section, const char* key, int32_t* value, int32_t lo, int32_t hi) {
    // Works on a copy that starts as the current value, so the setting itself never holds a
    // refused number. With Detail at 1 and "Detail = 3" in the file, v becomes 3, fails the 0..1
    // test, is logged, and Detail stays 1.
    int32_t v = *value;
    read_number(section, key, &v);
    if (v < lo || v > hi) {
        console_log("%s: %s = %d is out of range (%d..%d), %d is used\n", setupfilename, key, (int)v, (int)lo,
                    (int)hi, (int)*value);
        return;
    }
    *value = v;
}

void read_text(const char* section, const char* key, char* dest, size_t size) {
    scriplib_read_string(setuphandle, section, key, dest, size);
}

// The function a text entry names, -1 when the entry is missing or names none.
int32_t read_function(const char* section, const char* key) {
    // Starts empty so that a missing entry reaches config_function_number as "", which gives -1.
    char text[CFGWORDLEN * 2] = "";
    read_text(section, key, text, sizeof text);
    return config_function_number(text);
}

// Keeps the slot's earlier binding when the entry is missing or unknown, whereas storing the
// result of read_function directly would unbind it.
void read_function_if_named(const char* section, const char* key, int32_t* slot) {
    int32_t f = read_function(section, key);
    if (f >= 0) *slot = f;
}

bool matches_option(const char* arg, const char* option) {
    // The dash is tested first, so for an empty argument the comparison never looks beyond its
    // terminator.
    return arg[0] == '-' && strcasecmp(arg + 1, option) == 0;
}

// The argument after the first "-<option>", or null.
const char* option_argument(const char* option) {
    // Starts at 1 to pass over the program name. For the arguments "game", "-name", "Ann" the
    // option NAME matches at 1 and "Ann" is returned. An option that stands last gives null, and
    // later repeats of an option are not looked at.
    for (int i = 1; i < argcount; i++)
        if (argvector[i] && matches_option(argvector[i], option)) return i + 1 < argcount ? argvector[i + 1] : nullptr;
    return nullptr;
}

void read_password() {
    char text[LOCKPASSWORDLEN] = "";
    read_text(SCREEN, "Password", text, sizeof text);
    // Empty text and text already in digest form are copied unchanged, because digesting a digest
    // would change the password on each start. Anything else is digested here, and the next save
    // then replaces the plain text in the file.
    if (!text[0] || lock_password_is_digest(text))
        snprintf(lockpassword, sizeof lockpassword, "%s", text);
    else
        lock_password_digest(text, lockpassword, sizeof lockpassword);   // a password from an older file
}

// Has to run before the section readers, since they leave a setting alone when its entry is
// missing and these values are what remains.
void set_defaults() {
    for (int i = 0; i < NUMCOMBATMACROS; i++) snprintf(combatmacros[i], COMBATMACROLEN, "%s", defaultmacros[i]);
    snprintf(setupplayername, sizeof setupplayername, "%s", "XVASK");
    snprintf(rtsfilename, sizeof rtsfilename, "%s", "VASK.RTS");
    gameoptionsrec& o = gameoptions;
    o.shadows = 1;
    lockpassword[0] = 0;
    o.detail = 1;
    o.tilt = 1;
    setupscreenwidth = 640;
    setupscreenheight = 480;
    o.screengamma = 16;
    o.screensize = 8;
    o.extscreensize = 0;
    o.parentallock = 0;
    o.showfps = 0;
    resolutioncontrol = 0;
    hudbackground = 1;
    fragbarlayout = 0;
    statusbarwidth = crosshairwidth = fragbarwidth = messageswidth = menuwidth = 640;
    statusbarheight = crosshairheight = fragbarheight = messagesheight = menuheight = 480;
    o.executions = 0;
    o.runmode = 1;
    o.crosshairs = 1;
    o.showcinematics = 1;
    o.weaponautoswitch = 0;
    o.hideweapon = 0;
    o.showweapon = 0;
    o.autoaimmode = 2;
    o.gitdatmdk = 0;
    fxdevice = FXDEVICE_DEFAULT;
    musicdevice = -1;
    fxvolume = musicvolume = 256;
    maxmidireverb = 1;
    soundtoggle = musictoggle = voicetoggle = ambiencetoggle = opponentsoundtoggle = 1;
    numvoices = 32;
    numchannels = 2;
    numbits = 16;
    mixrate = 44100;
    reversestereo = 0;
    controllertype = CONTROLLER_MOUSE;
    mousesensitivityx = 4;
    mousesensitivityy = 8;
    playertab[0].mouseaim = 0;
    o.markerssel = 1;
    o.friendlyfiresel = 1;
    mapfollowoff = 0;
    o.demoversion = 0;
}

void read_comm_setup() {
    for (int i = 0; i < NUMCOMBATMACROS; i++) {
        char key[32];
        // The spelling "CommbatMacro#" is the key used in the file. CONFIG_WriteSetup builds the
        // same text, and changing one without the other would lose the saved macros.
        snprintf(key, sizeof key, "CommbatMacro#%d", i);
        read_text(COMM, key, combatmacros[i], COMBATMACROLEN);
    }
    read_text(COMM, "PlayerName", setupplayername, sizeof setupplayername);
    // Seconds a network connection may stay unanswered before it counts as
    // lost (a machine loading a level does not answer); read only, for the
    // rare machine that needs more than the default.
    int32_t timeout = enetpeertimeout / 1000;
    // The file counts whole seconds and enetpeertimeout counts milliseconds, so the limits are
    // divided by 1000 too. "NetTimeout = 45" within the range gives 45000. Because of the
    // division, a current value of 30500 would come back as 30000 even without an entry.
    read_ranged(COMM, "NetTimeout", &timeout, ENET_MIN_PEER_TIMEOUT_MS / 1000, ENET_MAX_PEER_TIMEOUT_MS / 1000);
    enetpeertimeout = timeout * 1000;

    // Comes after the PlayerName entry so that the command line wins. The writer saves
    // setupplayername, so the name given here also goes into the file.
    if (const char* name = option_argument("NAME")) snprintf(setupplayername, sizeof setupplayername, "%s", name);

    // Cleared first, so that no -MAP option, or a name that is refused, leaves an empty map name.
    usermapname[0] = 0;
    if (const char* map = option_argument("MAP")) {
        // A cut name would load another file: a name that does not fit is refused.
        bool dotted = strchr(map, '.') != nullptr;
        // Four more characters are needed when ".map" has to be added. "e1l1" needs 4 + 4 = 8
        // characters plus the terminator, which is why the test below refuses a length equal to
        // the buffer size. A dot anywhere in the text counts as an extension.
        size_t need = strlen(map) + (dotted ? 0 : 4);
        if (need >= sizeof usermapname) {
            console_log("The map name '%s' is too long (%d characters at most); no map is used.\n", map,
                        (int)sizeof usermapname - 1);
        } else {
            snprintf(usermapname, sizeof usermapname, "%s%s", map, dotted ? "" : ".map");
            console_log("Using level: '%s'.\n", usermapname);
        }
    }
    read_text(COMM, "RTSName", rtsfilename, sizeof rtsfilename);
}

void read_screen_setup() {
    gameoptionsrec& o = gameoptions;
    read_number(SCREEN, "Shadows", &o.shadows);
    read_password();
    read_ranged(SCREEN, "Detail", &o.detail, 0, 1);   // the view shifts by 1 - detail
    const numberkey first[] = {
        {"Tilt", &o.tilt},
        {"Messages", &o.showmessages},
        {"ScreenWidth", &setupscreenwidth},
        {"ScreenHeight", &setupscreenheight},
        {"ScreenGamma", &o.screengamma},
        {"ScreenSize", &o.screensize},
        {"ExtScreenSize", &o.extscreensize},
        {"Out", &o.parentallock},
        {"ShowFPS", &o.showfps},
    };
    for (const numberkey& k : first) read_number(SCREEN, k.key, k.value);
    // Only the lowest bit is kept, so 3 becomes 1 and 2 becomes 0. The writer applies the same
    // mask.
    o.showfps &= 1;

    int32_t fps = 0;
    // The limit is set only when the file has the entry. Otherwise the limiter is not touched,
    // rather than being called with the 0 above.
    if (read_number(SCREEN, "MaxFPS", &fps)) set_frame_rate_limit(fps);   // also clears the frame deadline

    const numberkey hud[] = {
        {"ResolutionControl", &resolutioncontrol},
        {"HUDBackground", &hudbackground},
        {"FragBarLayout", &fragbarlayout},
        {"StatusBarWidth", &statusbarwidth},
        {"StatusBarHeight", &statusbarheight},
        {"CrosshairWidth", &crosshairwidth},
        {"CrosshairHeight", &crosshairheight},
        {"FragBarWidth", &fragbarwidth},
        {"FragBarHeight", &fragbarheight},
        {"MessagesWidth", &messageswidth},
        {"MessagesHeight", &messagesheight},
        {"MenuWidth", &menuwidth},
        {"MenuHeight", &menuheight},
    };
    for (const numberkey& k : hud) read_number(SCREEN, k.key, k.value);
    // The presets have no entries in the file. They go to -1 each time the layer sizes have been
    // read.
    statusbarpreset = crosshairpreset = fragbarpreset = messagespreset = menupreset = -1;
}

void read_misc() {
    gameoptionsrec& o = gameoptions;
    read_number(MISC, "Executions", &o.executions);
    // Counts the starts: 41 in the file becomes 42 here and is written back at exit. The test
    // stops the count at the largest value, because going past it would be signed overflow.
    if (o.executions < INT32_MAX)
        o.executions++;
    else
        console_log("%s: Executions stays at %d\n", setupfilename, (int)o.executions);
    const numberkey keys[] = {
        {"RunMode", &o.runmode},
        {"Crosshairs", &o.crosshairs},
        {"ShowCinematics", &o.showcinematics},
        {"WeaponAutoSwitch", &o.weaponautoswitch},
        {"HideWeapon", &o.hideweapon},
        {"ShowWeapon", &o.showweapon},
        {"AutoAim", &o.autoaimmode},
        {"GitDatMdk", &o.gitdatmdk},
    };
    for (const numberkey& k : keys) {
        read_number(MISC, k.key, k.value);
        // The address comparison picks out the AutoAim row. Its setting has just been read, and
        // anything other than 1 or 2, including 0, becomes 2.
        if (k.value == &o.autoaimmode && o.autoaimmode != 1 && o.autoaimmode != 2) o.autoaimmode = 2;
    }

    // An order without repeats cannot have weapon 0 in both of the first two places, so two zeros
    // mean that the list has not been filled yet. An order that is already there is kept and the
    // file's entries are not read.
    if (o.weaponchoice[0] == 0 && o.weaponchoice[1] == 0) {
        // The whole default order goes in before the entries are read, because read_ranged keeps
        // the previous value on a bad number. "WeaponChoice0 = 12" is refused and leaves 3.
        for (int i = 0; i < MAXWEAPONCHOICE; i++) o.weaponchoice[i] = defaultweaponorder[i];
        for (int i = 0; i < MAXWEAPONCHOICE; i++) {
            char key[32];
            snprintf(key, sizeof key, "WeaponChoice%d", i);
            read_ranged(MISC, key, &o.weaponchoice[i], 0, MAXWEAPONCHOICE - 1);   // a weapon number
        }
    }
}

void read_sound_setup() {
    read_number(SOUND, "FXDevice", &fxdevice);
    // Every value except FXDEVICE_NONE is folded into the default device, so a device number from
    // the file does not travel further.
    if (fxdevice != FXDEVICE_NONE) fxdevice = FXDEVICE_DEFAULT;
    const numberkey keys[] = {
        {"MusicDevice", &musicdevice},
        {"FXVolume", &fxvolume},
        {"MusicVolume", &musicvolume},
        {"MaxMidiReverb", &maxmidireverb},
        {"SoundToggle", &soundtoggle},
        {"MusicToggle", &musictoggle},
        {"VoiceToggle", &voicetoggle},
        {"AmbienceToggle", &ambiencetoggle},
        {"OpponentSoundToggle", &opponentsoundtoggle},
        {"NumVoices", &numvoices},
        {"NumChannels", &numchannels},
        {"NumBits", &numbits},
        {"MixRate", &mixrate},
        {"MidiPort", &midiport},
        {"ReverseStereo", &reversestereo},
    };
    for (const numberkey& k : keys) read_number(SOUND, k.key, k.value);
}

// Sets controllertype, which CONFIG_ReadSetup switches on afterwards, so this reader has to run
// before any device reader.
void read_controls() {
    read_number(CONTROLS, "ControllerType", &controllertype);
    read_number(CONTROLS, "MouseAimingFlipped", &gameoptions.mouseaimingflipped);
    read_number(CONTROLS, "MouseAiming", &mouseaimingmode);
    read_number(CONTROLS, "GameMouseAiming", &playertab[0].mouseaim);
    read_number(CONTROLS, "AimingFlag", &mouseaimactive);
}

// The name of the first key name entry for this key number, "" for none.
const char* key_name(int32_t key) {
    // Key 0 means no key. It is written as empty text, which config_key_number turns back into 0.
    if (key <= 0) return "";
    const char* n = key_name_for_scancode(key);
    return n ? n : "";
}

// The counterpart of read_function: -1 is written as "", and "" is read back as -1, so an unbound
// button stays unbound across a save.
const char* function_name_or_empty(int32_t f) {
    const char* n = CONFIG_GameFunctionName(f);
    return n ? n : "";
}

// The entry of a section of the setup tree as a two-text entry.
void write_two_texts(cfgnoderec* section, const char* entry, const char* text1, const char* text2) {
    // An existing entry is reused so that saving again does not add a second line of the same
    // name.
    cfgnoderec* e = scriplib_find_child(section, entry);
    if (!e) {
        e = scriplib_new_node();
        e->name = scriplib_dup_string(entry);
        // A section without children has no sibling to append to, so its first entry is linked in
        // directly.
        if (section->firstchild)
            scriplib_append_sibling(section->firstchild, e);
        else
            section->firstchild = e;
    } else {
        // Only the two text kinds own a string in value. For a number, value.text is no pointer to
        // free. This test needs the old kind, so it has to come before kind is changed below.
        // text2 is freed for every kind, which relies on it being null or owned by the node.
        if (e->kind == CFG_TEXT || e->kind == CFG_TWOTEXTS) free(e->value.text);
        free(e->text2);
    }
    e->kind = CFG_TWOTEXTS;
    // The node gets its own copies, since a later save into the same entry frees them and the
    // names passed in belong to fixed tables.
    e->value.text = scriplib_dup_string(text1);
    e->text2 = scriplib_dup_string(text2);
}

void write_key_definitions() {
    cfgnoderec* root = setup_tree();
    if (!root) return;
    cfgnoderec* section = scriplib_find_child(root, KEYDEFS);
    // A new or empty file has no key section yet. It is created and linked under the root, as
    // first child when the root is empty.
    if (!section) {
        section = scriplib_new_node();
        section->kind = CFG_SECTION;
        section->name = scriplib_dup_string(KEYDEFS);
        if (root->firstchild)
            scriplib_append_sibling(root->firstchild, section);
        else
            root->firstchild = section;
    }
    for (int32_t f = 0; f < NUMGAMEFUNCTIONS; f++) {
        // Escape is kept only as the second of "Escape" "Escape": written any
        // other way it would be dropped when the file is read back
        const uint8_t k1 = keymap[f].key2 == KEY_ESCAPE && keymap[f].key1 == 0 ? uint8_t(KEY_ESCAPE) : keymap[f].key1;
        // Functions without keys are written too, with two empty texts. Without that line the next
        // start would give them their default keys again.
        write_two_texts(section, gamefuncnames[f], key_name(k1), key_name(keymap[f].key2));
    }
}

// Replaces the file through a temporary one, so a failed write (a full disk,
// a folder without write access) leaves the old settings in place.
void write_file() {
    // The rename would replace a file the player made read-only: leave it alone.
    if (plat_file_size(setupfilename) >= 0 && !plat_file_exists_rw(setupfilename)) {
        console_log("The setup file %s is not writable; the settings are not saved.\n", setupfilename);
        return;
    }
    // The extra 8 bytes leave room for ".tmp" behind the longest possible setup file name. Adding
    // to the name keeps the temporary file in the same folder, which lets rename replace the old
    // file without copying.
    char temp[SETUPFILENAMELEN + 8];
    snprintf(temp, sizeof temp, "%s.tmp", setupfilename);
    FILE* f = fopen(temp, "w");
    if (!f) {
        console_log("Could not write the setup file %s: %s\n", setupfilename, strerror(errno));
        return;
    }
    // Uses the handle unchecked, so the caller has to make sure first that setup_tree() is not
    // null.
    scriplib_write_tree(cfghandles[setuphandle], f);
    bool ok = !ferror(f);
    // Buffered text may reach the disk only at fclose, so its result counts as well. The call
    // stands left of the && so that the file is closed even after an earlier error.
    ok = (fclose(f) == 0) && ok;
    // The old file is replaced only after a complete write. On any failure it stays as it was and
    // the temporary file is removed.
    if (!ok || rename(temp, setupfilename) != 0) {
        console_log("Could not write the setup file %s: %s\n", setupfilename, strerror(errno));
        remove(temp);
    }
}
}  // namespace

void config_set_arguments(int argc, char** argv) {
    argcount = argc;
    argvector = argv;
}

// Null for any number outside the table, including the -1 of an unbound slot. Callers that need
// text go through function_name_or_empty.
const char* CONFIG_GameFunctionName(int32_t n) {
    if (n < 0 || n >= NUMGAMEFUNCTIONS) return nullptr;
    return gamefuncnames[n];
}

// Ignores case and returns the first match. Null, empty and unknown names all give -1, the value
// that the binding tables use for unbound.
int32_t config_function_number(const char* text) {
    if (!text || !text[0]) return -1;
    for (int32_t f = 0; f < NUMGAMEFUNCTIONS; f++)
        if (strcasecmp(text, gamefuncnames[f]) == 0) return f;
    return -1;
}

int32_t config_key_number(const char* text) {
    if (!text || !text[0]) return 0;
    // The table ends at an entry with a null name, not at a count. An unknown name gives 0, the
    // same as no key.
    for (const keynamerec* k = keynames; k->name; k++)
        if (strcasecmp(text, k->name) == 0) return k->key;
    return 0;
}

void CONFIG_LoadKeyBindings() {
    // Defaults are bound for every function first and the file's entries are laid over them. A
    // function the file does not mention therefore keeps its default keys, and with no key section
    // at all the defaults stand.
    for (const defaultbinding& b : defaultbindings)
        input_bind_function_keys(config_function_number(b.function), config_key_number(b.key1),
                                 config_key_number(b.key2));
    cfgnoderec* section = scriplib_find_child(setup_tree(), KEYDEFS);
    if (!section) return;
    for (cfgnoderec* e = section->firstchild; e; e = e->nextsibling) {
        int32_t f = config_function_number(e->name);
        // Entries whose name is not a known function are passed over and do not disturb the rest.
        if (f < 0) continue;
        // Both keys start at 0, so an entry that does not hold two texts unbinds the function
        // instead of leaving its default keys.
        int32_t k1 = 0, k2 = 0;
        if (e->kind == CFG_TWOTEXTS) {
            k1 = config_key_number(e->value.text);
            k2 = config_key_number(e->text2);
        }
        input_bind_function_keys(f, k1, k2);
    }
}

void CONFIG_LoadMouseSettings() {
    char key[40];
    for (int b = 0; b < NUMMOUSEBUTTONS; b++) {
        snprintf(key, sizeof key, "MouseButton%d", b);
        // Stored without a test, so a missing or unknown entry unbinds the button.
        mousebuttonfuncs[b] = read_function(CONTROLS, key);
    }
    for (int a = 0; a < 2; a++)
        for (int d = 0; d < 2; d++) {
            snprintf(key, sizeof key, "MouseDigitalAxes%d_%d", a, d);
            digitalaxisfuncs[a][d] = read_function(CONTROLS, key);
        }
    read_number(CONTROLS, "MouseSensitivity_X_Quorin", &mousesensitivityx);
    // An out-of-range number falls back to the default and is not clamped: -1 gives 4, not 0. The
    // vertical value below works the same way with 8.
    if (mousesensitivityx < 0 || mousesensitivityx > MAXMOUSESENSITIVITY) mousesensitivityx = 4;
    mousesensitivityy = 8;
    read_number(CONTROLS, "MouseSensitivity_Y_Quorin", &mousesensitivityy);
    if (mousesensitivityy < 0 || mousesensitivityy > MAXMOUSESENSITIVITY) mousesensitivityy = 8;
}

void CONFIG_LoadGamepadSettings() {
    char key[40];
    for (int b = 0; b < NUMJOYBUTTONS; b++) {
        snprintf(key, sizeof key, "JoystickButton%d", b);
        int32_t f = read_function(CONTROLS, key);
        if (f >= 0 && b < NUMMOUSEBUTTONS) mousebuttonfuncs[b] = f;
    }
    for (int a = 0; a < 2; a++)
        for (int d = 0; d < 2; d++) {
            snprintf(key, sizeof key, "GamePadDigitalAxes%d_%d", a, d);
            read_function_if_named(CONTROLS, key, &digitalaxisfuncs[a][d]);
        }
}

void CONFIG_LoadJoystickSettings() {
    char key[40];
    for (int b = 0; b < NUMJOYBUTTONS; b++) {
        snprintf(key, sizeof key, "JoystickButton%d", b);
        read_function_if_named(CONTROLS, key, &joybuttonfuncs[b]);
    }
    static constexpr struct {
        const char* name;
        int32_t kind;
    } axiskinds[] = {
        {"analog_turning", JOYAXIS_TURNING},
        {"analog_strafing", JOYAXIS_STRAFING},
        {"analog_moving", JOYAXIS_MOVING},
        {"analog_lookingupanddown", JOYAXIS_LOOKING},
    };
    cfgnoderec* controls = scriplib_find_child(setup_tree(), CONTROLS);
    for (int a = 0; a < NUMJOYAXES; a++) {
        char text[CFGWORDLEN * 2] = "";
        snprintf(key, sizeof key, "JoystickAnalogAxes%d", a);
        read_text(CONTROLS, key, text, sizeof text);
        // Starts from none, so a missing or unknown name switches the axis off instead of leaving
        // an old kind in place.
        joyaxiskinds[a] = JOYAXIS_NONE;
        for (const auto& k : axiskinds)
            if (strcasecmp(text, k.name) == 0) joyaxiskinds[a] = k.kind;
        // digitalaxisfuncs has two rows, so only axes 0 and 1 have digital entries.
        if (a < 2)
            for (int d = 0; d < 2; d++) {
                snprintf(key, sizeof key, "JoystickDigitalAxes%d_%d", a, d);
                read_function_if_named(CONTROLS, key, &digitalaxisfuncs[a][d]);
            }
        snprintf(key, sizeof key, "JoystickAnalogScale%d", a);
        cfgnoderec* scale = scriplib_find_child(controls, key);
        // Only an entry stored as a real number counts. A missing entry or one of another kind
        // gives 0, which is turned into 1.0 below.
        float s = scale && scale->kind == CFG_FLOAT ? scale->value.real : 0.0f;
        // Infinity and not-a-number would spread into every value scaled by them, so they are
        // logged and treated like a missing entry.
        if (!std::isfinite(s)) {
            console_log("%s: %s is not a finite number, 1.0 is used\n", setupfilename, key);
            s = 0.0f;
        }
        // A scale of 0 would silence the axis, so it becomes 1.0. Negative scales pass through:
        // -0.5 stays -0.5.
        joyaxisscales[a] = s == 0.0f ? 1.0f : s;
        snprintf(key, sizeof key, "JoystickAnalogDeadzone%d", a);
        // Reset before the read, so that a missing entry means no dead zone.
        joyaxisdeadzones[a] = 0;
        read_number(CONTROLS, key, &joyaxisdeadzones[a]);
    }
    for (int h = 0; h < NUMJOYHATS; h++)
        for (int d = 0; d < NUMHATDIRECTIONS; d++) {
            snprintf(key, sizeof key, "JoystickHat%d_%d", h, d);
            read_function_if_named(CONTROLS, key, &joyhatfuncs[h][d]);
        }
}

void CONFIG_ReadSetup() {
    console_log("CONFIG_ReadSetup...\n");
    if (access(setupfilename, R_OK | W_OK) != 0) {
        console_log("%s does not exist. Don't forget to set it up!\n", setupfilename);
        // Append mode creates a missing file and leaves the contents of an existing one alone, so
        // the load below has a file to open.
        if (FILE* f = fopen(setupfilename, "a")) fclose(f);
    }
    set_defaults();
    // A negative handle is kept as it is. The game can run on the defaults, and CONFIG_WriteSetup
    // later refuses to save.
    setuphandle = scriplib_load_file(setupfilename);

    read_comm_setup();
    read_screen_setup();
    read_misc();
    read_sound_setup();
    read_controls();
    CONFIG_LoadKeyBindings();
    switch (controllertype) {
    case 2:
    case 5:
    case 6:
        joystickenabled = 1;
        CONFIG_LoadJoystickSettings();
        break;
    case CONTROLLER_GAMEPAD:
        CONFIG_LoadGamepadSettings();
        break;
    case CONTROLLER_JOYSTICK_MOUSE:
        joystickenabled = 1;
        // The mouse reader has to come second here. It sets all four digitalaxisfuncs slots, also
        // to -1, so its entries replace those the joystick reader has just stored.
        CONFIG_LoadJoystickSettings();
        CONFIG_LoadMouseSettings();
        break;
    // Takes CONTROLLER_MOUSE and any number without a case of its own, so an unknown type in the
    // file still leaves a working mouse.
    default:
        CONFIG_LoadMouseSettings();
        break;
    }
    setupread = 1;
}

void CONFIG_WriteSetup() {
    if (!setupread) return;
    console_log("CONFIG_WriteSetup...\n");
    // Also stops a second call after a successful save, because the handle is -1 by then and the
    // tree is gone.
    if (setuphandle < 0) {
        console_log("The setup file %s could not be read at start-up; the settings are not saved.\n", setupfilename);
        return;
    }
    gameoptionsrec& o = gameoptions;
    auto num = [](const char* section, const char* key, int32_t v) { scriplib_write_number(section, key, v); };
    // The mode in use, or the one asked for when none was set (a run that
    // ended before its window opened keeps the player's size).
    int32_t width = screenwidth > 0 ? screenwidth : setupscreenwidth;
    int32_t height = screenheight > 0 ? screenheight : setupscreenheight;

    num(SCREEN, "Shadows", o.shadows);
    scriplib_write_string(SCREEN, "Password", lockpassword);
    num(SCREEN, "Detail", o.detail);
    num(SCREEN, "Tilt", o.tilt);
    num(SCREEN, "Messages", o.showmessages);
    num(SCREEN, "Out", o.parentallock);
    num(SCREEN, "ShowFPS", o.showfps & 1);
    num(SCREEN, "MaxFPS", maxfps);
    num(SCREEN, "ScreenWidth", width);
    num(SCREEN, "ScreenHeight", height);
    num(SCREEN, "Fullscreen", fullscreen);
    const numberkey sound[] = {
        {"FXVolume", &fxvolume},         {"MusicVolume", &musicvolume},
        {"MaxMidiReverb", &maxmidireverb}, {"FXDevice", &fxdevice},
        {"MusicDevice", &musicdevice},   {"SoundToggle", &soundtoggle},
        {"VoiceToggle", &voicetoggle},   {"AmbienceToggle", &ambiencetoggle},
        {"OpponentSoundToggle", &opponentsoundtoggle}, {"MusicToggle", &musictoggle},
        {"NumVoices", &numvoices},       {"NumChannels", &numchannels},
        {"NumBits", &numbits},           {"MixRate", &mixrate},
        {"ReverseStereo", &reversestereo},
    };
    for (const numberkey& k : sound) num(SOUND, k.key, *k.value);
    const numberkey screen[] = {
        {"ScreenSize", &o.screensize},   {"ExtScreenSize", &o.extscreensize},
        {"ScreenGamma", &o.screengamma}, {"ResolutionControl", &resolutioncontrol},
        {"HUDBackground", &hudbackground}, {"FragBarLayout", &fragbarlayout},
        {"StatusBarWidth", &statusbarwidth}, {"StatusBarHeight", &statusbarheight},
        {"CrosshairWidth", &crosshairwidth}, {"CrosshairHeight", &crosshairheight},
        {"FragBarWidth", &fragbarwidth}, {"FragBarHeight", &fragbarheight},
        {"MessagesWidth", &messageswidth}, {"MessagesHeight", &messagesheight},
        {"MenuWidth", &menuwidth},       {"MenuHeight", &menuheight},
    };
    for (const numberkey& k : screen) num(SCREEN, k.key, *k.value);
    const numberkey misc[] = {
        {"Executions", &o.executions},   {"RunMode", &o.runmode},
        {"Crosshairs", &o.crosshairs},   {"ShowCinematics", &o.showcinematics},
        {"HideWeapon", &o.hideweapon},   {"ShowWeapon", &o.showweapon},
        {"WeaponAutoSwitch", &o.weaponautoswitch},
    };
    for (const numberkey& k : misc) num(MISC, k.key, *k.value);
    // With any other autoaimauth the entry in the tree is not touched, so the file does not
    // receive the mode in use during this run.
    if (autoaimauth == 0) num(MISC, "AutoAim", o.autoaimmode);
    num(CONTROLS, "MouseAimingFlipped", o.mouseaimingflipped);
    num(CONTROLS, "MouseAiming", mouseaimingmode);
    // The reader stores mouseaim in slot 0, but during a net game the local player may sit in
    // another slot. A connect index outside the table falls back to 0.
    int32_t local = myconnectindex >= 0 && myconnectindex < MAXPLAYERS ? myconnectindex : 0;
    num(CONTROLS, "GameMouseAiming", playertab[local].mouseaim);
    num(CONTROLS, "AimingFlag", mouseaimactive);

    char key[40];
    for (int b = 0; b < NUMMOUSEBUTTONS; b++) {
        snprintf(key, sizeof key, "MouseButton%d", b);
        scriplib_write_string(CONTROLS, key, function_name_or_empty(mousebuttonfuncs[b]));
    }
    for (int a = 0; a < 2; a++)
        for (int d = 0; d < 2; d++) {
            snprintf(key, sizeof key, "MouseDigitalAxes%d_%d", a, d);
            scriplib_write_string(CONTROLS, key, function_name_or_empty(digitalaxisfuncs[a][d]));
        }
    write_key_definitions();

    for (int i = 0; i < MAXWEAPONCHOICE; i++) {
        snprintf(key, sizeof key, "WeaponChoice%d", i);
        num(MISC, key, o.weaponchoice[i]);
    }
    num(CONTROLS, "MouseSensitivity_X_Quorin", mousesensitivityx);
    num(CONTROLS, "MouseSensitivity_Y_Quorin", mousesensitivityy);
    num(CONTROLS, "ControllerType", controllertype);
    scriplib_write_string(COMM, "PlayerName", setupplayername);
    scriplib_write_string(COMM, "RTSName", rtsfilename);
    for (int i = 0; i < NUMCOMBATMACROS; i++) {
        snprintf(key, sizeof key, "CommbatMacro#%d", i);
        scriplib_write_string(COMM, key, combatmacros[i]);
    }

    // Written only after every value is in the tree, and only when there is one. The tree is freed
    // afterwards, and the handle goes to -1 so that nothing reaches the freed nodes through
    // setup_tree.
    if (setup_tree()) write_file();
    scriplib_free_handle(setuphandle);
    setuphandle = -1;
}
