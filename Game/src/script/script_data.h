// Tables that the behaviour script fills at compile time and the rest of the
// program reads: sound definitions, volume/skill/level names, level files and
// times, quotes, song lists and the `gamestartup` game constants.
// Program state: reset to their initial contents once at program start
// (reset_script_data); every compile then writes only the entries its script
// names, so a second compile (the edition prompt's reload) keeps the rest.
#pragma once
#include <cstdint>

inline constexpr int MAXSOUNDDEFS = 450;          // sound numbers 0..449
inline constexpr int SOUNDNAMELEN = 14;           // file names of at most 12 characters
inline constexpr int MAXVOLUMES = 4;              // episodes 0..3
inline constexpr int MAXSKILLS = 4;
inline constexpr int LEVELSPERVOLUME = 11;        // levels 0..10
inline constexpr int MAXLEVELENTRIES = MAXVOLUMES * LEVELSPERVOLUME;   // index volume * 11 + level
inline constexpr int LEVELFILENAMELEN = 128;      // 127 characters and the terminator
inline constexpr int SHORTNAMELEN = 33;           // volume, skill and level names: 31 characters kept
inline constexpr int MAXQUOTES = 192;
inline constexpr int QUOTELEN = 64;               // 63 characters and the terminator
inline constexpr int MUSICVOLUMES = 4;            // music 1..4 fill volumesongs; music 0 fills specialsongs
inline constexpr int SONGSPERLIST = 11;
inline constexpr int SONGNAMELEN = 13;            // 12 characters and the terminator
inline constexpr int MAXAMMOSLOTS = 12;
inline constexpr int MAXBODYRING = 1024;

// ---- sound definitions (read by the sound glue) ----
extern char soundfilenames[MAXSOUNDDEFS][SOUNDNAMELEN];
extern int16_t soundpitchlow[MAXSOUNDDEFS];
extern int16_t soundpitchhigh[MAXSOUNDDEFS];
extern uint8_t soundpriority[MAXSOUNDDEFS];
extern uint8_t soundflags[MAXSOUNDDEFS];       // bit0 loop (always set for sound 308), bit1..bit7 see the sound glue
extern int16_t soundvolbias[MAXSOUNDDEFS];

// ---- names, levels, quotes, songs (read by the shell) ----
extern char volumenames[MAXVOLUMES][SHORTNAMELEN];
extern char skillnames[MAXSKILLS][SHORTNAMELEN];
extern char levelfilenames[MAXLEVELENTRIES][LEVELFILENAMELEN];
extern char levelnames[MAXLEVELENTRIES][SHORTNAMELEN];
extern int32_t levelpartimes[MAXLEVELENTRIES];        // tics at 26 a second
extern int32_t leveldesignertimes[MAXLEVELENTRIES];
extern char quotetexts[MAXQUOTES][QUOTELEN];
extern char volumesongs[MUSICVOLUMES][SONGSPERLIST][SONGNAMELEN];
extern char specialsongs[SONGSPERLIST][SONGNAMELEN];

// ---- gamestartup constants (read by the simulation) ----
extern int32_t defaultvisibility;
extern int32_t impactdamage;
extern int32_t maxplayerhealth;
extern int32_t startarmour;
extern int32_t itemrespawntime;        // initial 768
extern int32_t runningspeed;
extern int32_t gravity;                // 176 unless a 30-number gamestartup sets it
extern int32_t blastradius2605;
extern int32_t blastradius26;
extern int32_t blastradius1646;
extern int32_t standingblastradius;
extern int32_t blastradius1650;
extern int32_t blastradius940;
extern int32_t standingblastradius2;
extern int32_t maxammo[MAXAMMOSLOTS];  // [1..9] and [11] set by the script, [0] and [10] stay 0
extern uint8_t tile621takeshits;
extern int32_t shot1641vely;           // initial 3
extern uint8_t ownshotshurt;
extern int16_t bodyringsize;           // initial 64, clamped 0..1024
extern uint8_t tile2567style;

// Restores every table above to its initial contents (default volume and skill
// names, the stated initial constants, everything else empty or 0).
void reset_script_data();
