// The player record: the whole per-player state of the game, 16 of them.
// Its layout is a stored format (saved games hold the 16 records whole), so
// every field keeps its offset and every reserved byte stays zero.
// Program state: records live for the whole program; level entry resets them.
#pragma once
#include <cstddef>
#include <cstdint>

inline constexpr int MAXPLAYERS = 16;        // player numbers 0..15, as in the input ring
inline constexpr int MAXWEAPONS = 12;        // weapon numbers 0..11
inline constexpr int MAXSPLATS = 64;
inline constexpr int MAXGOTWEAPONONCE = 16;

// Frame-loop mode bits of `modebits`.
inline constexpr uint8_t MODE_MENU = 0x01;
inline constexpr uint8_t MODE_LEAVE = 0x02;
inline constexpr uint8_t MODE_LEVELRUNNING = 0x04;
inline constexpr uint8_t MODE_LEVELENDED = 0x08;
inline constexpr uint8_t MODE_TYPING = 0x10;
inline constexpr uint8_t MODE_RESTART = 0x20;
inline constexpr uint8_t MODE_MESSAGETYPED = 0x40;
inline constexpr uint8_t MODE_QUIT = 0x80;

#pragma pack(push, 1)
struct playerrec {
    int32_t mapzoom;
    int32_t exitx, exity;                     // player 0 only
    int32_t screensplatx[MAXSPLATS];
    int32_t screensplaty[MAXSPLATS];
    int32_t screensplatcount;
    int32_t screensplattimer;
    int32_t locx, locy, locz;
    int32_t horizon;
    int32_t prevhorizon;
    int32_t prevhorizonshift;
    int32_t invbartimer;
    int32_t stepfromx, stepfromy;
    int32_t prevx, prevy, prevz;
    int32_t bobheight;
    int32_t prevbobheight;
    int32_t velx, vely, velz;
    int32_t fixtureusetimer;
    int32_t floorheight;
    int32_t ceilheight;
    int32_t leveltime;
    int32_t visibility;
    int32_t weaponswaycounter;
    int32_t weaponsway;
    int32_t tintamount;
    uint8_t reserved632[4];
    int32_t idletimer;
    int32_t mouseaim;
    int16_t angle;
    int16_t prevangle;
    int16_t turnvel;
    int16_t cursector;
    int16_t lookangle;
    int16_t lasthealth;
    uint16_t altweaponbits;
    int16_t ammo[MAXWEAPONS];
    int16_t lasthitsprite;
    int16_t frags;
    int16_t suicides;
    int16_t heldweapon;
    int16_t lastweapon;
    int16_t tiptimer;
    int16_t horizonshift;
    int16_t queuedweapon;
    int16_t holoitem;
    int16_t camerasprite;
    int16_t wallcontacttimer;
    int16_t weaponaux;
    int16_t jumpcounter;
    int16_t airtics;
    int16_t stompcounter;
    int16_t cardanimcounter;
    int16_t quotetimer;
    int16_t quotenumber;
    int16_t cardtargetwall;
    int16_t cardtargetsprite;
    int16_t weaponframe;
    uint16_t keycards;
    int16_t reserved726;
    int16_t firstaid;
    int16_t attachedsprite;
    int16_t heldbysprite;
    int16_t spriteindex;
    int16_t skysector;                        // player 0 only
    int16_t chasecam;
    int16_t weaponanimclock;
    int16_t levelendcounter;
    int16_t turnaround;
    int16_t cheatstate;
    int16_t wadesprite;
    int16_t drowndamage;
    int16_t quickkickcounter;
    int16_t nightvision;
    int16_t stomptarget;
    int16_t endgametimer;
    int16_t endgamesound;
    int16_t gotweapononce[MAXGOTWEAPONONCE];
    int16_t gotweapononcecount;
    int32_t prevactionbits;
    int16_t viewroll;
    int16_t deathroll;
    int16_t weaponswitchdelay;
    int16_t scuba;
    int16_t jetpack;
    int16_t steroids;
    int16_t armour;
    int16_t holosprite;
    int16_t bobcounter;
    int16_t weaponchange;
    int16_t lastattacker;
    int16_t controllock;
    int16_t pendingweapon;
    int16_t footprintshade;
    int16_t boots;
    uint8_t reserved830[2];
    int32_t fallsoundhandle;
    uint8_t modebits;
    uint8_t teleported;
    uint8_t footprintcount;
    uint8_t bombsout;
    uint8_t jumpkeyheld;
    uint8_t firelatch;
    uint8_t onground;
    uint8_t reserved843[32];
    uint8_t curinvitem;
    uint8_t secretexit;
    uint8_t jetpackon;
    uint8_t onsprite;
    uint8_t reserved879;
    uint8_t scubaon;
    uint8_t footprintpal;
    uint8_t nightvisionon;
    uint8_t weaponholstered;
    uint8_t fallcounter;
    uint8_t ownedweapons[MAXWEAPONS];
    uint8_t reserved897[3];
    // In memory an index, not a pointer (see palette_for_palptr): which of the
    // game's palettes this player's screen shows. Saved games keep the bytes
    // but loading chooses the palette again.
    uint32_t palptr;
    uint8_t usekeystate;
    uint8_t idlesequence;
    uint8_t footstepsound;
    uint8_t playerpal;
    uint8_t landdip;
    uint8_t secretstotal;                     // player 0 only
    uint8_t secretsfound;
    uint8_t tintred, tintgreen, tintblue;
    uint8_t enemiestotal;
    uint8_t kills;
    uint8_t recentertimer;
    uint8_t reserved917[3];
    int32_t autoaimreach;
    int32_t nopickupswitch;
    uint8_t computerplayer;
    uint8_t reserved929[3];
};
#pragma pack(pop)

static_assert(sizeof(playerrec) == 932);   // every field's offset and width: player.cpp

// `palptr` values: which palette a player's screen shows.
inline constexpr uint32_t PALPTR_BASE = 0;
inline constexpr uint32_t PALPTR_WATER = 1;
inline constexpr uint32_t PALPTR_NIGHT = 2;
inline constexpr uint32_t PALPTR_TITLE2 = 3;
inline constexpr uint32_t PALPTR_TITLE1 = 4;
inline constexpr uint32_t PALPTR_END = 5;

inline constexpr int PLAYERTABBYTES = MAXPLAYERS * (int)sizeof(playerrec);   // one saved-game element
static_assert(PLAYERTABBYTES == 14912);

extern playerrec playertab[MAXPLAYERS];

// ---- resets ----------------------------------------------------------------
// Level-start values of player 0's record (the player-start placement copies
// them over records 1..15 and places each player). Reads the level and mode in
// force (`gameoptions`), the script's start values and player 0's `cursector`
// (the map's start sector) for the palette.
void reset_player_record();
// Weapons of one player back to the start: kick, pistol with 48 rounds and
// the foot weapon owned, pistol in hand. `ammo`[0] is kept.
void reset_player_weapons(int16_t player);
// Items of one player cleared; armour = the script's starting armour.
void reset_player_inventory(int16_t player);

// The palette a player's screen takes at level start from the sector it
// stands in: night vision under ceiling tiles 200..202, water under lotag 2,
// else the base palette. A sector number outside the map gives the base palette.
uint32_t start_palette_of_sector(int32_t sector);

// Calls of reset_player_record into modules that own the view tint, the status
// bar, the conveyor push, the help page and the cheat toggle; each installs its
// member as it arrives (a null member is skipped).
struct player_reset_hooks {
    void (*palette_reset)();      // `palettetinted` = 1, status bar redraw requested
    void (*level_start_shell)();  // conveyor push x/y, help page and the cheat toggle before it cleared
};
extern player_reset_hooks playerresethooks;

// ---- stored form -------------------------------------------------------------
// The 16 records as a saved game holds them: 14912 bytes, little-endian, every
// field at its offset.
void player_records_to_bytes(uint8_t* out);
// Reads 16 records back. Fields that later code uses as table indices must lie
// in their ranges; a record that breaks one is refused: the table is left as
// it was and the result is -1 - the number of the bad record, with the field
// named in `playerrecerror`. 0 on success. `palptr` is read as stored; the
// loader chooses the palette again.
int player_records_from_bytes(const uint8_t* in);
extern char playerrecerror[96];
// The range check on one record alone: nullptr when every index field is in
// range, else the name of the first one that is not.
const char* player_record_bad_field(const playerrec& p);
