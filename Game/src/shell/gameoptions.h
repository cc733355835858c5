// The game options and modes (`gameoptions`) and the other start options:
// reset by the command line, filled by the setup file, changed by menus and
// packets; the simulation reads the copies in force (set at level entry).
// Program state.
#pragma once
#include <cstdint>

inline constexpr int MAXWEAPONCHOICE = 10;
inline constexpr int STARTFILENAMELEN = 256;
inline constexpr int USERMAPNAMELEN = 128;

struct gameoptionsrec {
    uint8_t mapmode;              // 0 off, 1 lines over the view, 2 full-screen map
    int16_t gamepaused;
    int16_t returnlevel;          // level to continue with after a secret level, 0 none
    int16_t viewcamera;           // sprite whose camera view is shown, -1 none
    int16_t levelentered;         // -1 before the first game; level + 1 at each level entry
    int16_t secretexitlevel;
    int32_t defaultvisibility;
    int32_t mapscrollspeed, mapscrollturn, mapscrollx, mapscrolly, mapscrollangle;
    int32_t demorecordcount;
    int32_t tilt, shadows, showmessages, executions, runmode;
    int32_t showcoordinates, showfps;
    int32_t matchmodesel, matchmode;   // 0 free-for-all with spawn, 1 co-operative, 2 free-for-all without spawn
    int32_t screensize, extscreensize, parentallock, crosshairs, showweapon;
    int32_t weaponchoice[MAXWEAPONCHOICE];
    int32_t weaponorder[16][12];
    int32_t computerplayers;
    int32_t activemonsterrespawn, activeitemrespawn, activeinventoryrespawn;
    int32_t demomode;             // 0 none, 1 recording, 2 playing back
    int32_t activenomonsters;
    int32_t screengamma;          // 0..15
    int32_t itemrespawn, monsterrespawn, inventoryrespawn;
    int32_t recorddemo;
    int32_t nomonsters;
    int32_t detail;
    int32_t friendlyfiresel, friendlyfire;
    int32_t menuskill, menulevel, menuvolume;
    int32_t gameplayercount;      // computer players included
    int32_t fakeplayercount;
    int32_t skill, gamelevel, gamevolume;   // level and episode 0-based
    int32_t markerssel, markers;
    int32_t mouseaimingflipped;
    int32_t showcinematics, hideweapon, autoaimmode;
    int32_t gitdatmdk;
    int32_t weaponautoswitch;
    uint8_t demoversion;
};

extern gameoptionsrec gameoptions;

// Other start options.
extern int32_t startmode;         // how the game begins (program entry)
extern uint8_t invulnerable;
extern uint8_t cashcheat;          // the money cheat: the open key scatters money
extern int32_t fraglimit;         // 0 none
extern int32_t matchwinner;       // -1 none
// The -game_dir folder is the file layer's `gamedir` (cache1d.h).
extern char scriptfilename[STARTFILENAMELEN];
extern char demofilename[STARTFILENAMELEN];
extern char usermapname[USERMAPNAMELEN];   // "-map" or a peer's user map; "" none
extern uint8_t nettopology;       // 0 master/slave, 1 peer-to-peer; 255 until start-up chooses
extern uint8_t ticsperpacket;     // 1, 2 or 4
extern uint8_t uart8250flag;
extern int16_t stunmode;
extern uint8_t autoaimauth;
extern int32_t musicoff, soundoff, heaplog;
