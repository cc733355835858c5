// Storage of the transport's player count, index and link list (see mmulti.h).
#include "net/mmulti.h"

int16_t myconnectindex = 0;
int16_t netplayercount = 1;
int16_t playerlinkfirst = 0;
int16_t playerlinknext[MAXNETPLAYERS] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

void net_reset_single_player() {
    myconnectindex = 0;
    netplayercount = 1;
    playerlinkfirst = 0;
    for (int16_t& n : playerlinknext) n = -1;
}
