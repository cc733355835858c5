// Script commands that change players, spawn sprites and deal damage, play
// sounds and act on the world. Called by execute_script_op for the current
// actor. Only `debug` and `nullop` are built so far: every other command of
// this set is skipped word for word (the actor goes on with the next
// command) until the module that gives it its effect fills it in here:
//   players:  addammo, addweapon, addinventory, addphealth, addkills, palfrom,
//             quote, tip, pkick, pstomp, wackplayer, endofgame, tossweapon,
//             resetplayer
//   spawning: spawn, shoot, hitradius, guts, money, mail, paper, lotsofglass,
//             debris
//   sounds:   sound, soundonce, stopsound, globalsound, mikesnd
//   world:    operate, respawnhitag
#include "engine_hooks.h"
#include "script/interp_local.h"
#include "script/script_keywords.h"

bool execute_world_command(int32_t op) {
    switch (op) {
    case OP_DEBUG:
        console_log("%ld\n", (long)script_param(1));
        scriptip += 2;
        return false;
    case OP_NULLOP:
        scriptip += 1;
        return false;
    case OP_PALFROM:
        scriptip += 5;   // always four parameter words in code
        return false;
    default:
        scriptip += 1 + scriptkeywords[op].params;
        return false;
    }
}
