// Storage of the network layer's shared tables (see netgame.h).
#include "net/netgame.h"

char playernames[16][NETNAMELEN];
