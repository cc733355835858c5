// Storage of the player records.
#include "player/player.h"

playerrec playertab[MAXPLAYERS];
