// Setup file: the player's settings between runs. CONFIG_ReadSetup sets every
// default and reads vask3d.cfg (and the "-name" and "-map" options) at
// start-up; CONFIG_WriteSetup puts the settings back into the same tree and
// rewrites the file at exit. Also the settings that live nowhere else (sound,
// device bindings, names, macros) and the parental-lock password digest.
// Callers: start-up, the exit hook, the menus, the input layer, the sound glue.
// Cost: one read and one write of a small text file per run.
#pragma once
#include <cstddef>
#include <cstdint>

#include "shell/gameoptions.h"   // usermapname

inline constexpr const char* SETUPFILENAME = "vask3d.cfg";
inline constexpr int32_t SETUPFILENAMELEN = 256;
inline constexpr int32_t PLAYERNAMELEN = 2048;
inline constexpr int32_t RTSNAMELEN = 128;
inline constexpr int32_t NUMCOMBATMACROS = 10;
inline constexpr int32_t COMBATMACROLEN = 40;        // 39 characters and the terminator
inline constexpr int32_t LOCKPASSWORDLEN = 128;      // holds the digest text
inline constexpr int32_t NUMMOUSEBUTTONS = 7;
inline constexpr int32_t NUMJOYBUTTONS = 32, NUMJOYAXES = 6, NUMJOYHATS = 6, NUMHATDIRECTIONS = 8;
inline constexpr int32_t FXDEVICE_NONE = 13, FXDEVICE_DEFAULT = 8;
inline constexpr int32_t MAXMOUSESENSITIVITY = 64;

// What each joystick analog axis drives.
inline constexpr int32_t JOYAXIS_NONE = -1, JOYAXIS_TURNING = 0, JOYAXIS_STRAFING = 1, JOYAXIS_LOOKING = 2,
                         JOYAXIS_MOVING = 5;

// ---- state of the setup file (program lifetime) ----
extern char setupfilename[SETUPFILENAMELEN];
extern int32_t setuphandle;   // the loaded tree (the library's writes change it), -1 none
extern int32_t setupread;     // CONFIG_ReadSetup ran to its end; CONFIG_WriteSetup does nothing before

// ---- settings kept here ----
extern char setupplayername[PLAYERNAMELEN];
extern char rtsfilename[RTSNAMELEN];
extern char combatmacros[NUMCOMBATMACROS][COMBATMACROLEN];
extern char lockpassword[LOCKPASSWORDLEN]; // the parental-lock password's digest text, "" none
extern int32_t setupscreenwidth, setupscreenheight;
extern int32_t midiport;
extern int32_t mousesensitivityx, mousesensitivityy;   // 0..64
// Game-function bindings of the devices; -1 none.
extern int32_t mousebuttonfuncs[NUMMOUSEBUTTONS];
extern int32_t digitalaxisfuncs[2][2];   // [axis: 0 horizontal, 1 vertical][0 negative, 1 positive direction]
extern int32_t joybuttonfuncs[NUMJOYBUTTONS];
extern int32_t joyaxiskinds[NUMJOYAXES];
extern float joyaxisscales[NUMJOYAXES];
extern int32_t joyaxisdeadzones[NUMJOYAXES];
extern int32_t joyhatfuncs[NUMJOYHATS][NUMHATDIRECTIONS];
// Sound settings (read by the sound layer and its glue).
extern int32_t fxdevice, musicdevice, fxvolume, musicvolume, maxmidireverb;
extern int32_t soundtoggle, musictoggle, voicetoggle, ambiencetoggle, opponentsoundtoggle;
extern int32_t numvoices, numchannels, numbits, mixrate, reversestereo;

// The program's arguments, for "-name" and "-map" (set by program entry).
void config_set_arguments(int argc, char** argv);

void CONFIG_ReadSetup();
void CONFIG_WriteSetup();
// Name of game function n (0..54), null for any other n.
const char* CONFIG_GameFunctionName(int32_t n);
void CONFIG_LoadKeyBindings();
void CONFIG_LoadMouseSettings();
void CONFIG_LoadGamepadSettings();
void CONFIG_LoadJoystickSettings();

// Game function named by text (ignoring case), -1 for none.
int32_t config_function_number(const char* text);
// Key number named by text in the keyboard layer's names (ignoring case), 0 for none.
int32_t config_key_number(const char* text);

// ---- the parental-lock password ----
// The file keeps a salted one-way digest, "$s1$" + 16 hex digits of salt + "$"
// + 64 hex digits of SHA-256(salt bytes + password in upper case): the line
// editor types upper case only, so a password matches whatever case a file
// held. Writes the digest text of `password` with a fresh salt into out.
void lock_password_digest(const char* password, char* out, size_t outsize);
// True when `text` is in the digest form above.
bool lock_password_is_digest(const char* text);
// True when the typed password matches the stored digest text (an empty
// stored text matches only the empty password).
bool lock_password_matches(const char* typed, const char* stored);
// SHA-256 of a byte string into 32 bytes.
void sha256(const uint8_t* data, size_t size, uint8_t digest[32]);
