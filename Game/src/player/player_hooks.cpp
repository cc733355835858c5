// Defaults of the player tic's entry points (see player_hooks.h).
#include "player/player_hooks.h"

void (*hook_player_wall_contact)(int16_t, int32_t) = nullptr;

void reset_player_hooks() {
    hook_player_wall_contact = nullptr;
}
