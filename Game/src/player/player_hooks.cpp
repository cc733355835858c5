// Defaults of the player tic's entry points (see player_hooks.h).
#include "player/player_hooks.h"

bool (*hook_player_item_timers)(int16_t) = nullptr;
void (*hook_player_weapon_sequence)(int16_t) = nullptr;
void (*hook_give_player_weapon)(int16_t, int16_t) = nullptr;

void reset_player_hooks() {
    hook_player_item_timers = nullptr;
    hook_player_weapon_sequence = nullptr;
    hook_give_player_weapon = nullptr;
}
