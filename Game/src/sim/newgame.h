// New game, level scan and player starts: start_new_game records the chosen
// episode, level and skill and builds the player list; at level entry
// scan_level_for_effects reads the map's markers, sectors and walls into the
// tables below and spawns every map sprite, and place_players_at_starts puts
// each player on a start. Level state: the tables are refilled by every scan
// (and saved with games).
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int MAXCYCLERS = 256;
inline constexpr int MAXMIRRORS = 64;
inline constexpr int MAXANIMWALLS = 512;
inline constexpr int MAXCLOUDS = 128;        // saved as 128 entries; the scan lists at most 127
inline constexpr int MAXCLOUDSLISTED = 127;
inline constexpr int MAXPLAYERSTARTS = 16;
inline constexpr int MAXSWITCHCHANNELS = 64;
inline constexpr int COMPUTERHANDLES = 20;

// Flags of scan_level_for_effects and place_players_at_starts (begin_level's flags).
inline constexpr uint8_t LEVEL_DEMOPLAYBACK = 0x02, LEVEL_NEW = 0x04, LEVEL_FINISHED = 0x08,
                         LEVEL_RESTART = 0x20;

struct lightcyclerec {
    int16_t sector;
    int16_t phase;       // the marker's lotag
    int16_t lowshade;    // the marker's shade
    int16_t highshade;   // the sector's floor shade at level start
    int16_t channel;     // the marker's hitag
    int16_t on;          // 1 when the marker's angle was 1536
};
static_assert(sizeof(lightcyclerec) == 12 && offsetof(lightcyclerec, channel) == 8);

struct animwallrec {
    int16_t wall;
    int16_t spare;
    int32_t state;
};
static_assert(sizeof(animwallrec) == 8 && offsetof(animwallrec, state) == 4);

struct playerstartrec {
    int32_t x, y, z;
    int16_t angle;
    int16_t sector;
};
static_assert(sizeof(playerstartrec) == 16 && offsetof(playerstartrec, angle) == 12);

extern lightcyclerec lightcyclerecs[MAXCYCLERS];
extern int16_t cyclercount;
extern int16_t mirrorwalls[MAXMIRRORS], mirrorsectors[MAXMIRRORS];
extern int16_t mirrorcount;
extern animwallrec animwalls[MAXANIMWALLS];
extern int16_t animwallcount;
extern int16_t cloudsectors[MAXCLOUDS];
extern int16_t cloudcount;
extern playerstartrec playerstarts[MAXPLAYERSTARTS];
extern uint8_t playerstartcount;
// The level that ends now ends the game (the script's end-of-game command).
extern uint8_t gameendflag;
// The level ends and `level` of the episode comes next (menulevel follows).
// One past the episode's last level (the end countdown and the return from a
// secret level step there without a wrap) ends the game instead: the episode's
// ending, then the menu or, in a network game, level 0.
void go_to_level(int32_t level);

// The switch tiles that light their channel's kind-12 effectors at level start.
bool tile_is_on_switch(int16_t tile);
// The 20 handles of computer players (each "* " and a name).
extern const char* const computerhandles[COMPUTERHANDLES];

void start_new_game(uint8_t volume, uint8_t level, uint8_t skill);
void scan_level_for_effects(uint8_t flags);
void place_players_at_starts(uint8_t flags);
