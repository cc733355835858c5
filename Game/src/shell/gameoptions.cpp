// Storage of the game options and start options (see gameoptions.h).
#include "shell/gameoptions.h"

// Gives the options their starting values: a zeroed record, then -1 where 0 would read as a real
// sprite or level count, messages on, and skill 2 both in force and in the menu.
gameoptionsrec gameoptions = [] {
    gameoptionsrec o{};
    o.viewcamera = -1;
    o.levelentered = -1;
    o.showmessages = 1;
    o.skill = o.menuskill = 2;
    return o;
}();

int32_t startmode = 0;
uint8_t invulnerable = 0;
uint8_t cashcheat = 0;
int32_t fraglimit = 0;
int32_t matchwinner = -1;
char scriptfilename[STARTFILENAMELEN] = "GAME.CON";
char demofilename[STARTFILENAMELEN] = "";
char usermapname[USERMAPNAMELEN] = "";
uint8_t nettopology = 255;
uint8_t ticsperpacket = 1;
uint8_t uart8250flag = 0;
int16_t stunmode = 0;
uint8_t autoaimauth = 0;
int32_t musicoff = 0, soundoff = 0, heaplog = 0;
