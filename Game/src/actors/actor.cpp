// Storage of the actor records.
#include "actors/actor.h"

actorrec actortab[MAXACTORS];
