// Interpreter internals shared by interp.cpp (control flow and the run),
// interp_actor.cpp (actor-state commands and every condition) and
// interp_world.cpp (the player, spawning, sound and world commands).
// Not for use outside Game/src/script.
#pragma once
#include <cstdint>

#include "script/interp.h"

// How the dispatcher treats an opcode.
enum scriptopclass : uint8_t {
    OPC_INVALID,   // no command: compile-time keywords and numbers outside 0..111
    OPC_CONTROL,   // enda, ends, break, else, braces, state calls, killit
    OPC_ACTOR,     // actor state commands and conditions (interp_actor.cpp)
    OPC_WORLD,     // player, spawning, sound and world commands (interp_world.cpp)
};
scriptopclass script_op_class(int32_t op);

// Parameter k (1 = the word after the opcode) of the instruction at scriptip.
inline int32_t script_param(int k) { return script_word(scriptip + k); }

// Each returns what execute_script_op returns for its opcode.
bool execute_actor_command(int32_t op);
bool execute_world_command(int32_t op);

// The current player's record and sprite, nullptr when curplayer or its
// sprite index is out of range or names a free slot (a level without that
// player's sprite).
struct playerrec;
playerrec* script_player();
spriterec* script_player_sprite();
int script_player_sprite_index();   // -1 when none
